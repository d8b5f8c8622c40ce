#pragma once
// Per-cell operations of the explicit marches, over a range of own cells:
//
//   local time step (fixed or moving grid; no CFL factor):
//     dt*(i) = min over the faces f of i of L_f / lambda_f, and in the
//     viscous modes also of 0.375 rho L_f^2 / mu_eff (mode 1: mu, mode 2:
//     mu + mu_t), L_f = V/A on skewed faces, else min(V/A, 2 |(x_f - x_i) . n_f|),
//     n_f pointing out of i; a cell without faces keeps DBL_MAX;
//     lambda_f = c + |(u - u_g) . n_f|, or preconditioned (U_ref =
//     g_reference_velocity):
//       Ur^2 = min(max(|u|^2, 3 U_ref^2 [, (mu_eff / (rho L_f))^2 viscous]), c^2),
//       M^2 = Ur^2 / c^2, a = (1 + M^2) / 2, b = (1 - M^2) / 2,
//       lambda_f = a |(u - u_g) . n_f| + sqrt((b u . n_f)^2 + Ur^2);
//     under a "dt." ramp law dt* = 1 (the ramp value is the step itself);
//   explicit increment: dq(i) = R(i) x tau(i) / (V(i) w(i)), the pseudo
//     step tau(i) = ramp x dt*(i); the relaxation factor is applied once, by
//     the update; the two-dimensional forms of a flow system (r, ru, rv, rw,
//     rE) set the momentum of the missing direction (x for yz, y for xz, z
//     for xy) to exactly 0; in dual time the pseudo step is bounded by the
//     physical step dt: tau / (1 + 1.5 tau / dt), below 2 dt / 3 (the
//     residual then holds -(3 Q - 4 Q0 + Q1) V / (2 dt), and an explicit
//     step of that term alone is stable only while 1.5 tau / dt stays below
//     about 2; the bound is the step that term taken implicitly would give,
//     and leaves a pseudo step much shorter than dt as it is);
//   residual norm: r2 = |R(i)|^2 into the zone's statistics of the system;
//   linear-residual norm: |LINRES(i)|^2 into the linear-residual sum and count;
//     a NaN r2 counts as largest, so the report names its cell;
//   minimal time step: the smallest dt* of the zone (ties keep the first);
//     setting it gives every cell that minimum.
#include "zone/zone.h"

// Zeroing of the right-hand side, and of the increment and the Jacobi set,
// of the range's cells.
success_t system_zero_rhs(zone_worker_t* w, zone_range_t range);
success_t system_zero_dq(zone_worker_t* w, zone_range_t range);

success_t sys_uns_cell_local_dt_mode0(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_local_dt_mode1(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_local_dt_mode2(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_local_dt_mode0_preconditioned(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_local_dt_mode1_preconditioned(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_local_dt_mode2_preconditioned(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_local_dt_unit(zone_worker_t* w, zone_range_t range);

// The local time-step operation of a flow system: the unit step under a
// "dt." ramp law (3 to 5); under a "cfl." law (0 to 2) the form of its
// viscous model (0: mode 0, 1: mode 1, 2, 3 or 5: mode 2), preconditioned
// when `preconditioned` is 1; the no-op for any other law or model.
system_op_f sys_uns_select_local_dt(int ramp_law, int viscous_model, int preconditioned);
// The time-step slots of a flow system: its local step (above, by its ramp
// law and viscous model), the search of the smallest step where the global
// step or a log asks for it and the global step where the run takes one.
void sys_uns_install_local_dt(system_t* system);
// Whether the system's time-step form is one the pack's windows may take
// (system_selectors_t::timestep_windowed): the inviscid form, which reads the
// cell's expanded sound speed and velocity, its cell and face geometry and
// face flags, and the unit form.
bool sys_uns_local_dt_windowed(const system_t* system);
success_t sys_uns_cell_scale_rhs_to_dq(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_scale_rhs_to_dq_2d_yz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_scale_rhs_to_dq_2d_xz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_scale_rhs_to_dq_2d_xy(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_scale_rhs_to_dq_dual(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_scale_rhs_to_dq_dual_2d_yz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_scale_rhs_to_dq_dual_2d_xz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_scale_rhs_to_dq_dual_2d_xy(zone_worker_t* w, zone_range_t range);
// The dual-time twin of an explicit increment form (the form itself when it
// is one already, or not one of these forms).
system_op_f sys_uns_explicit_increment_in_dual_time(system_op_f form);
// The two-dimensional form of an explicit increment form for the missing
// axis (0 x, 1 y, 2 z), in dual time or not (the form itself when it is not
// one of the three-dimensional forms).
system_op_f sys_uns_explicit_increment_in_plane(system_op_f form, int missing_axis);
success_t sys_uns_cell_residual_norm(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_linear_residual_norm(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_minimal_timestep(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_set_global_timestep(zone_worker_t* w, zone_range_t range);

// Resets the residual statistics of a zone's system record.
void sys_uns_residual_statistics_reset(kernel_array_set_t* set);

// The zone's smallest local time step and its cell (set by the search).
struct sys_uns_minimal_timestep_t {
  double value;
  std::int32_t cell;
  std::int32_t orig;
};
extern sys_uns_minimal_timestep_t g_sys_uns_minimal_timestep;
