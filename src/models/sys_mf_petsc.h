#pragma once
// The PETSc solve of the mean-flow system: the system layer's block rows,
// right-hand side and increment transfer (system/sys_uns_implicit_petsc.h)
// with the mean flow's shape (models/sys_mf_implicit.h): block size 5, or 4
// on a two-dimensional grid, where the momentum of the absent direction is
// left out and its increment is exactly 0.
//
// A stage of a PETSc march, on every rank of the designation, whatever its
// zone count: slot 37 per zone (rows and b), one solve per system
// (system_petsc_solve_finite_volume: assembly, dumps, Krylov), slot 39 per
// zone. When every rank agrees it holds one zone, slot 30 does the three in
// one zone task. Every PETSc step is checked: the first failure reports
// message 43 and the operation returns 0 at once.
#include "core/system_list.h"

// Slot 37: the rows and the right-hand side of the context's zone.
success_t sys_uns_petsc_fill_row_mf(zone_worker_t* w, zone_range_t range);
// Slot 37 of the single-pass march: the rows alone (the pass has already
// added the right-hand side into the mapped b).
success_t sys_uns_petsc_fill_row_jac_mf(zone_worker_t* w, zone_range_t range);
// Slot 38: the right-hand side alone into the local array of b (assembled by
// the next solve).
success_t sys_uns_petsc_set_rhs_mf(zone_worker_t* w, zone_range_t range);
// Slot 39: dq of the own cells from the solution.
success_t sys_uns_petsc_get_dq_mf(zone_worker_t* w, zone_range_t range);
// Slot 30 on the single-zone path: fill, solve, read back.
success_t sys_uns_petsc_solve_mf(zone_worker_t* w, zone_range_t range);
// Slot 35: block size 5, or 4 on a two-dimensional grid (slot 36 releases,
// sys_uns_petsc_dealloc of system/sys_uns_implicit_petsc.h).
success_t sys_uns_petsc_alloc_mf(zone_worker_t* w, zone_range_t range);

// Installs the operator's kernels (as the point-implicit march) and the
// PETSc slots 30 and 35-39.
void sys_mf_install_petsc(system_t* system);

// The Rossow low-Mach Jacobians under the single pass: slot 26 maps each
// own cell's block of the mapped b to primitive form, slot 27 its block of
// the mapped solution back to a conservative increment, both at the cell's
// state (the block widened with 0 at the dropped momentum of a
// two-dimensional grid, which stays out of the block).
success_t system_rhs_conservative_to_primitive_petsc(zone_worker_t* w, zone_range_t range);
success_t system_rhs_conservative_to_primitive_petsc_2d_yz(zone_worker_t* w, zone_range_t range);
success_t system_rhs_conservative_to_primitive_petsc_2d_xz(zone_worker_t* w, zone_range_t range);
success_t system_rhs_conservative_to_primitive_petsc_2d_xy(zone_worker_t* w, zone_range_t range);
success_t system_dq_primitive_to_conservative_petsc(zone_worker_t* w, zone_range_t range);
success_t system_dq_primitive_to_conservative_petsc_2d_yz(zone_worker_t* w, zone_range_t range);
success_t system_dq_primitive_to_conservative_petsc_2d_xz(zone_worker_t* w, zone_range_t range);
success_t system_dq_primitive_to_conservative_petsc_2d_xy(zone_worker_t* w, zone_range_t range);

// The single-pass march ("implicit.sp.petsc"): the operator's kernels and
// PETSc slots as above, then the PETSc residual drivers of slots 32/33 (and
// 31 on a moving grid), the row fill without right-hand side in slot 37, the
// positivity check and the update from the mapped solution and, with a
// Rossow Jacobian, the transforms of b and x; each in the form of the
// grid's dimension (block of 5, or of 4 without the missing momentum).
void sys_mf_install_petsc_single_pass(system_t* system);
