#pragma once
// The per-cell update operations of a finite-volume system, over a range of
// cells (the model constructors put them into the operation slots):
//
//   copies:     RKn := Q, Q := RKn, DT0 := Q, DT1 := Q, DT1 := DT0, dqJ := dq
//   zeroing:    LR := 0
//   R-based Runge-Kutta stage scaling:  RHS := c2 RHS
//   updates, c1 c2 c3 of the task's stage context (w->stage), relax the
//   system's factor:
//     Q-based (steady explicit, rk*.Q):  Q := c2 RKn + c3 Q + c1 relax dq
//     time-accurate explicit:            Q := c2 Q + c3 RKn + c1 dq,
//                                        with dq = dt R / (V w)
//     in place:                          Q := c3 Q + c1 relax dq
//   adaptive relaxation:  dq := omega dq with
//     omega = max(floor, a - log10(sqrt(|R|^2 / res_min / V^2)) / span),
//     finite and not below the floor when span or res_min is 0.
// None depends on another cell; all return 1 unless a set is missing.
#include "zone/zone.h"

success_t system_copy_Q_to_RKn(zone_worker_t* w, zone_range_t range);
success_t system_copy_RKn_to_Q(zone_worker_t* w, zone_range_t range);
success_t system_copy_Q_to_DT0(zone_worker_t* w, zone_range_t range);
success_t system_copy_Q_to_DT1(zone_worker_t* w, zone_range_t range);
success_t system_copy_DT0_to_DT1(zone_worker_t* w, zone_range_t range);
success_t system_copy_gauss_to_jacobi(zone_worker_t* w, zone_range_t range);
success_t system_zero_linres(zone_worker_t* w, zone_range_t range);
success_t system_scale_rhs_stage(zone_worker_t* w, zone_range_t range);

success_t system_forward_rk(zone_worker_t* w, zone_range_t range);
success_t system_forward_explicit(zone_worker_t* w, zone_range_t range);
success_t system_forward(zone_worker_t* w, zone_range_t range);

// The in-place update of the single-pass PETSc march, from the solution
// block of the cell in x_loc of sub-system 0 (at petsc_local x block size):
//   block:  Q[k] := c3 Q[k] + c1 relax x[k], k < neq;
//   2d_yz, 2d_xz, 2d_xy: the 4-block of a two-dimensional system with the
//     momentum of the missing direction (1, 2, 3) set to exactly 0 and the
//     other components, in order, from x[0..3].
// Own cells only (a halo cell's update is its owner's, exchanged after);
// fails with message 0 when no solution is mapped.
success_t system_forward_petsc_block(zone_worker_t* w, zone_range_t range);
// The block of `width` values of own cell `cell` in the mapped right-hand
// side (b_loc) or solution (x_loc) of sub-system 0; null when the array is
// not mapped or the cell is not an own cell.
enum system_petsc_array_e : int { SYSTEM_PETSC_RHS = 0, SYSTEM_PETSC_SOLUTION = 1 };
double* system_petsc_cell_block(const zone_worker_t* w, system_petsc_array_e which, std::uint32_t cell,
                                std::uint32_t width);
// The same array's base pointer (null when not mapped).
double* system_petsc_array(const zone_worker_t* w, system_petsc_array_e which);
success_t system_forward_petsc_block_2d_yz(zone_worker_t* w, zone_range_t range);
success_t system_forward_petsc_block_2d_xz(zone_worker_t* w, zone_range_t range);
success_t system_forward_petsc_block_2d_xy(zone_worker_t* w, zone_range_t range);

// The time-accurate increment dq := dt R / (V w), dt the physical step of
// the current step (the report's).
success_t sys_uns_cell_scale_rhs_to_dq_physical(zone_worker_t* w, zone_range_t range);

double system_cell_adaptive_omega(const zone_worker_t* w, const double* rhs, std::uint32_t n, double volume);
success_t sys_adaptive_dq_map_res_omega(zone_worker_t* w, zone_range_t range);

// Puts the update operations that fit the run's time march into the
// system's slots: the Runge-Kutta copies (for the marches that keep a start
// state), the stage scaling (R-based), the update, the time-accurate
// increment, the adaptive relaxation and the dual-time copies. A frozen
// system keeps the no-op in its update slots; sets it lacks get nothing.
void system_install_update_operations(system_t* system);
