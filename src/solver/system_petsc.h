#pragma once
// The PETSc linear systems of a system (system_t::petsc_system): creation
// from the finite-volume row counts, the single-pass set-up, the solve with
// its statistics and dumps, the release, and the "--petsc" help.
//
// Passes (the system_pass form: context, system), collective over the
// designation they run on; every rank walks the same systems:
//   system_petsc_alloc               set-up, after solver_finite_volume_petsc_sync and the
//                                    PETSc-index exchange: runs the system's
//                                    FPTR_SYSTEM_PETSC_ALLOC operation; fails when it fails.
//                                    Reads DUMPPETSC on the designated master once and
//                                    hands it to every rank. Installs the operations of
//                                    core/petsc_hooks.h first.
//   system_petsc_single_pass_init    before the assembly of a single-pass stage: zeroes A and b,
//                                    maps b into b_loc (system->b_loc points at the table),
//                                    gives x_loc back.
//   system_petsc_solve_finite_volume assembles, dumps (DUMPPETSC), solves every active
//                                    sub-system; under the single pass b_loc is given back
//                                    first and x mapped into x_loc after. The context's user
//                                    argument may point to a system_petsc_stamp_t naming the
//                                    dumps (step, iteration); null names them 0, 0.
//   system_petsc_dealloc             destroys every active sub-system (also the operation of
//                                    FPTR_SYSTEM_PETSC_DEALLOC).
// Allocation operations for FPTR_SYSTEM_PETSC_ALLOC (system operation form,
// called once per system with an empty range; the context's system):
//   system_petsc_alloc_block     sub-system 0, block size neq
// and system_petsc_alloc_block_of, sub-system 0 of a given block size (the
// allocation the model layers reach through core/petsc_hooks.h).
//   system_petsc_alloc_scalar    sub-systems 0 .. neq - 1, scalar
// Under a march that is not a PETSc march every pass returns 1 and creates
// or destroys nothing. Every PETSc failure is message 43 on the rank and a
// failed pass (agreed by the pass). A Krylov solve that diverges other than
// at its iteration limit (a non-finite residual, a failed preconditioner, a
// breakdown) is no failure: its increment x is not-a-number, which the
// positivity control rejects, so the loop can cut the CFL and retry.
//
// Statistics of a solve: petsc_iters, the largest Krylov count over the
// sub-systems; petsc_residual, with log_petsc_residual, the largest final
// residual over |b| (0 for a zero right-hand side); under the single pass
// res = sum of |b|^2 and res_count = N; res2 = r^2 per sub-system with
// test_linear_solver.
#include <cstdint>
#include <cstdio>

#include "core/kernel_forms.h"
#include "core/system_list.h"

struct system_petsc_stamp_t {
  std::uint32_t step;
  std::uint32_t iteration;
};

success_t system_petsc_alloc(zone_worker_t* w, system_t* system);
success_t system_petsc_single_pass_init(zone_worker_t* w, system_t* system);
success_t system_petsc_solve_finite_volume(zone_worker_t* w, system_t* system);
success_t system_petsc_dealloc(zone_worker_t* w, system_t* system);

success_t system_petsc_alloc_block(zone_worker_t* w, zone_range_t range);
success_t system_petsc_alloc_block_of(zone_worker_t* w, std::uint32_t bs);
success_t system_petsc_alloc_scalar(zone_worker_t* w, zone_range_t range);
success_t system_petsc_dealloc(zone_worker_t* w, zone_range_t range);

// The finite-element systems: one scalar sub-system per equation, one row
// per node this rank owns (the numbering of solver_finite_elements_petsc_sync),
// preallocated exactly from the elements around each node. A node whose fixed
// marker is exactly 1.0, and with model.fe.decomposing_only every node of a
// cluster whose material does not decompose, is an identity row and no
// column of other rows. The allocation operation (FPTR_SYSTEM_PETSC_ALLOC)
// also installs the finite-element operations of core/petsc_hooks.h.
// The solve pass (after the assembly task): assembles A and b of every
// active sub-system, dumps them (DUMPPETSC), res = sum of |b|^2, solves the
// sub-systems whose model.fe.solve_subsystem is 1, then zeroes A and b for the
// next assembly. A system without model.fe.petsc is skipped. Every PETSc failure is
// message 43; a Krylov solve that breaks down (any divergence but the
// iteration limit) is message 173 naming the system and its reason; both
// fail the pass.
success_t system_petsc_alloc_finite_elements(zone_worker_t* w, zone_range_t range);
// The grid movement's one sub-system of three rows per owned node (x, y, z
// of row r at 3 r + c), counted alike per component: a fixed component
// (flag truncating to 1) is an identity row and no column. Made whatever
// the march (the grid movement always solves with PETSc). In the solve pass
// a grid movement whose switch (model.fe.solve_subsystem[0]) is off is skipped
// with res 0, and a diverged solve is message 43.
success_t system_petsc_alloc_finite_elements_grid(zone_worker_t* w, zone_range_t range);
success_t system_petsc_solve_finite_elements(zone_worker_t* w, system_t* system);

// The single-zone path of a PETSc march (the solve slot fills, solves and
// reads back in one zone task) serves only when every rank of the
// designation holds exactly one zone: collective, the agreed flag.
int system_petsc_every_rank_one_zone(int zones_here);

// The 2-norm of the right-hand side b of the system's PETSc sub-system 0, as
// it holds it now (collective over the designation). Message 43 and 0 on a
// PETSc failure; 0 too, after the report of an internal error, when the
// system has no active sub-system 0.
success_t system_petsc_rhs_norm(system_t* system, double* norm);

// The dump prefix the last system_petsc_alloc agreed on ("" when dumps are off).
const char* system_petsc_dump_prefix();

// Help printer of the "--petsc" options, called by the help texts.
void system_petsc_help(std::FILE* stream);
