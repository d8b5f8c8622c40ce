#pragma once
// Residual assembly drivers: operation slot 33 over faces and slot 32 over
// own cells. They hold no physics; they call the kernels each entity chose
// (one call per batch, clipped to chunks of the range), scale the results by
// the geometry and accumulate them. The right-hand side is minus the
// residual: a face adds
//
//   K = A wf (F_diff - F_conv)
//
// to its first cell and subtracts it from its second (the normal points
// from the first to the second), and an own cell adds V wv (src + dual + axi).
//
// Kernel contract of the roles they call. Before a kernel runs over faces
// or cells [first, first + count), the driver points `out_cell` at count
// blocks of n zeroed doubles (n = the system's equations; 5 for the
// two-dimensional forms) and sets the context's face or cell to first; the
// kernel writes entity e's values at out_cell + (e - first) n:
//   FPTR_FACE_RHS_CONV, FPTR_FACE_RHS_DIFF: flux per unit area along the normal;
//   FPTR_CELL_RHS_SORC, FPTR_CELL_RHS_DUAL, FPTR_CELL_RHS_AXI_SORC: source per unit volume.
// A role with no batch adds nothing. The drivers AND every kernel's result
// into their own and still finish the range, so the right-hand side is
// complete even when they report a failure.
//
// Two families: the own form adds into the RHS set of the zone stack, every
// cell of a face (own, halo or ghost); the PETSc forms of the single-pass
// march add into the system's mapped right-hand sides `b_loc` at the cell's
// local PETSc index, own cells only:
//   block: n values at n x index of b_loc[0];
//   5: the same for a five-equation system;
//   2d_yz, 2d_xz, 2d_xy: 4 of the 5 components (the momentum of the missing
//     direction dropped) at 4 x index of b_loc[0];
//   scalar: component k at index of b_loc[k].
#include "zone/zone.h"

success_t sys_uns_face_residual(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_face_residual_block(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_face_residual(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_face_residual_2d_yz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_face_residual_2d_xz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_face_residual_2d_xy(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_face_residual_scalar(zone_worker_t* w, zone_range_t range);

success_t sys_uns_cell_residual(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_cell_residual_block(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_cell_residual(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_cell_residual_2d_yz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_cell_residual_2d_xz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_cell_residual_2d_xy(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_cell_residual_scalar(zone_worker_t* w, zone_range_t range);

// Geometric conservation term of moving grids (slot 31), per own cell c:
// G(c) Q(k, c) added to the right-hand side, in the same families as the
// residual drivers (the PETSc forms through b_loc too).
success_t sys_uns_cell_add_rhs(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_cell_add_rhs_block(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_cell_add_rhs_2d_yz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_cell_add_rhs_2d_xz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_cell_add_rhs_2d_xy(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_cell_add_rhs_scalar(zone_worker_t* w, zone_range_t range);

// Runs another system's face kernels of one role over the faces [first,
// first + count) of the context's zone, as that system chose them, into out
// (n doubles per face from first, zeroed by the caller): the context's
// system, kernel set, face and output block are the other system's while
// they run and restored after. 0 when the other system has no kernel set in
// the zone or a kernel fails.
struct system_t;
success_t sys_uns_run_face_role(zone_worker_t* w, system_t* other, int role, std::uint32_t first, std::uint32_t count,
                                std::uint32_t n, double* out);
