#pragma once
// Face and cell kernels of the structured mean-flow system (sys_str.h).
//
// Faces. A face kernel runs over faces [first, first + count) of the
// context's face direction. Its record gives the unit normal n (from cell 0
// to cell 1), the area A, the centre, its two cells and its flag word.
//   face copy         the face states: left = cell 0's expanded state,
//                     right = cell 1's (r, p, T, u, v, w, E, H and c); no
//                     reconstruction
//   convective flux   F . n per unit area from the two face states, written
//                     at out_cell + 5 (f - first): the mean flow's flux
//                     functions (HLLC with Roe or Davis speeds, plain or
//                     preconditioned, AUSM+-up, AUFSR, AUFSR+), the wall flux
//                     (0, p n, 0) with p the mean of the two pressures, zero
//   force summation   on wall faces: F += s A p n, M += (x_f - x_ref) x (s A p n),
//                     area += A, p the interior cell's pressure, s = +1 when the
//                     interior cell is cell 0 and -1 when it is cell 1 (n out
//                     of the fluid)
// The Jacobian entries (task form) write one 5 x 5 block at out_cell for the
// owner cell kernel_cell_0, the neighbour kernel_cell_1 and the owner's
// outward normal in the context: the mean flow's blocks.
//
// Cells.
//   expansion         u = ru/r, v, w, E = re/r, p, T, H and c of the cell
//   local time step   dt1 = min over the cell's faces of
//                     2 (x_f - x_c) . n' / (c + |v . n'|), n' the outward
//                     normal; ghost cells keep theirs
//   residual sums     sum of R^2 over interior cells, count of every cell
//   explicit increment  dQ = R CFL dt1 / V (interior cells; 0 on ghosts): the
//                     relaxation is the update's, applied there once
//   diagonals         1 / (CFL dt1) (pseudo time), 1.5 / dt (the physical
//                     step of dual time) on the n diagonal entries of the
//                     block of each cell at out_cell
//   point-implicit solve  per cell i of the range, in its order:
//                     [V (unsteady + pseudo-time diagonal + source) + sum_f A_f
//                     (D_conv + D_diff)] dQ_i = R_i - sum_f A_f (O_conv + O_diff)
//                     dQprev_j, j the face's other cell, solved with partial
//                     pivoting (dQprev: dQ itself for Gauss-Seidel sweeps, its
//                     Jacobi copy otherwise)
#include <cstdint>

#include "zone/zone.h"

// ---- faces ---------------------------------------------------------------------------------------
success_t sys_str_face_copy(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);

#define SYS_STR_DECLARE_FLUX(name) \
  success_t sys_str_face_rhs_conv_##name(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);
SYS_STR_DECLARE_FLUX(zero)
SYS_STR_DECLARE_FLUX(wall)
SYS_STR_DECLARE_FLUX(hllc_roe)
SYS_STR_DECLARE_FLUX(hllc_roe_preconditioned)
SYS_STR_DECLARE_FLUX(hllc_davis)
SYS_STR_DECLARE_FLUX(hllc_davis_preconditioned)
SYS_STR_DECLARE_FLUX(ausm)
SYS_STR_DECLARE_FLUX(aufsr)
SYS_STR_DECLARE_FLUX(aufsr_plus)
#undef SYS_STR_DECLARE_FLUX

// Wall, noslip and symmetry faces get the wall flux, 2d and axis faces none,
// the others the run's scheme (preconditioned when the run is); a scheme
// without a structured kernel gives null (the constructor refuses it).
zone_kernel_f sys_str_select_face_rhs_conv(zone_worker_t* ctx, std::uint64_t flags);

#define SYS_STR_DECLARE_JACOBIAN(name) success_t sys_str_face_lhs_conv_##name(zone_worker_t* ctx);
SYS_STR_DECLARE_JACOBIAN(dig_zero)
SYS_STR_DECLARE_JACOBIAN(dig_wall)
SYS_STR_DECLARE_JACOBIAN(dig_vanleer)
SYS_STR_DECLARE_JACOBIAN(odg_vanleer)
SYS_STR_DECLARE_JACOBIAN(dig_rossow_lowmach)
SYS_STR_DECLARE_JACOBIAN(odg_rossow_lowmach)
SYS_STR_DECLARE_JACOBIAN(dig_hllc_roe)
SYS_STR_DECLARE_JACOBIAN(odg_hllc_roe)
SYS_STR_DECLARE_JACOBIAN(dig_hllc_roe_preconditioned)
SYS_STR_DECLARE_JACOBIAN(odg_hllc_roe_preconditioned)
SYS_STR_DECLARE_JACOBIAN(dig_hllc_davis)
SYS_STR_DECLARE_JACOBIAN(odg_hllc_davis)
SYS_STR_DECLARE_JACOBIAN(dig_hllc_davis_preconditioned)
SYS_STR_DECLARE_JACOBIAN(odg_hllc_davis_preconditioned)
#undef SYS_STR_DECLARE_JACOBIAN

// Owner block: none for a ghost owner, zero when the neighbour is a 2d or
// axis ghost, else the run's Jacobian. Neighbour block: the run's Jacobian
// when the neighbour is an interior cell, else none. A Jacobian without a
// structured kernel gives null (the constructor refuses it).
zone_task_f sys_str_select_face_lhs_conv_dig(zone_worker_t* ctx, std::uint64_t face, std::uint64_t owner,
                                             std::uint32_t owner_type, std::uint64_t neighbour,
                                             std::uint32_t neighbour_type);
zone_task_f sys_str_select_face_lhs_conv_odg(zone_worker_t* ctx, std::uint64_t face, std::uint64_t owner,
                                             std::uint32_t owner_type, std::uint64_t neighbour,
                                             std::uint32_t neighbour_type);

// The wall faces [first, first + count) of the context's direction.
success_t sys_str_face_force_summation(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);

// ---- cells ---------------------------------------------------------------------------------------
success_t sys_str_cell_expand(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);
success_t sys_str_cell_lhs_dig(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);
success_t sys_str_cell_lhs_unsteady(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);

success_t sys_str_cell_dt(zone_worker_t* ctx, zone_range_t range);
success_t sys_str_cell_calc_residual(zone_worker_t* ctx, zone_range_t range);
success_t sys_str_cell_calc_explicit_dq(zone_worker_t* ctx, zone_range_t range);
success_t sys_str_lhs_pgs(zone_worker_t* ctx, zone_range_t range);
