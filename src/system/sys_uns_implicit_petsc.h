#pragma once
// The PETSc solve of a finite-volume system of n equations: the stage's
// point-implicit operator (system/sys_uns_implicit.h) as PETSc block rows,
// the right-hand side into b, the solution back into dq.
//
// Per own cell i, block row petsc_global(i), block size the kept equations
// of the shape (n, or n - 1 without the left-out one):
//   A_ii            the diagonal block,
//   A_i,nb          one block per distinct own or halo neighbour (the blocks
//                   of two faces to one neighbour summed), none for a
//                   boundary ghost,
//   b_i = R_i       unscaled, at petsc_local(i) x bs of the local array.
// The operator is assembled for the rows with whole face Jacobians: the
// damping factors relax the sweeps, not the system the stage solves. The
// face blocks go into the matrix as each kernel call gives them (add mode;
// the rank's first zone clears the matrix), the diagonal blocks after them:
// the zone keeps no face blocks. Every entry is the same sum, in the same
// order, as the stored operator's row, so the matrix is the stored
// operator's bit for bit; only where two faces join the same two cells of a
// viscous system may it differ by rounding (their convective parts are
// summed before their diffusive ones). The left-out equation's increment is
// exactly 0. Every PETSc step is checked:
// the first failure reports message 43 and the operation returns 0 at once.
#include "core/system_list.h"
#include "system/sys_uns_implicit.h"

// The rows (the operator assembled first) and, with `with_rhs`, b.
success_t sys_uns_implicit_petsc_fill(zone_worker_t* w, sys_uns_implicit_shape_t shape, bool with_rhs);
// b alone (assembled by the next solve).
success_t sys_uns_implicit_petsc_rhs(zone_worker_t* w, sys_uns_implicit_shape_t shape);
// dq of the own cells from the solution.
success_t sys_uns_implicit_petsc_dq(zone_worker_t* w, sys_uns_implicit_shape_t shape);
// Fill, solve, read back: the single-zone path of slot 30.
success_t sys_uns_implicit_petsc_solve(zone_worker_t* w, sys_uns_implicit_shape_t shape);
// The system's linear system with the shape's block size (slot 35).
success_t sys_uns_implicit_petsc_alloc(zone_worker_t* w, sys_uns_implicit_shape_t shape);

// Operation slots of a system whose operator keeps all its equations: 37
// (rows and b), 38 (b), 39 (dq), 30 (the three in one zone task), 35 and 36.
success_t sys_uns_petsc_fill_row(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_set_rhs(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_get_dq(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_solve(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_alloc(zone_worker_t* w, zone_range_t range);
success_t sys_uns_petsc_dealloc(zone_worker_t* w, zone_range_t range);

// Installs the PETSc slots 30 and 35-39 given; the others stay.
struct sys_uns_petsc_ops_t {
  system_op_f solve, alloc, fill, rhs, dq;
};
void sys_uns_install_petsc(system_t* system, const sys_uns_petsc_ops_t& ops);
