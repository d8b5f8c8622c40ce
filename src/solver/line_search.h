#pragma once
// The line search: an optional safeguard ("-line.search") on the implicit
// update of the first finite-volume system. It takes the full increment dq
// of the PETSc solve as the trial step, measures the merit f = |b|^2 / 2 of
// the first system's PETSc right-hand side at the moved state, and when the
// merit did not fall enough,
//
//   f(lambda) <= f0 + alpha lambda g,   g = -2 f0 (the slope along a Newton step),
//
// backtracks with the minimum of a quadratic (first backtrack, or
// "poly.order 2") or cubic model of f(lambda), clamped to [0.1, 0.5] times
// the last factor. It works only through the first system's relaxation
// factor, which the update multiplies into dq: each trial moves the state
// by the difference between the new and the old factor, so the state is
// always Q0 + lambda dq without a stored copy of Q0.
//
// The loop calls line_search after the positivity test of every stage,
// before its final "zone_forward", and line_search_finish after that update.
// The first iteration of each physical step uses the plain update. On
// return the first system's factor holds what the final update still has
// to add (0 after an accepted trial, the untested rest of a backtrack), and
// every other finite-volume system, held at 0 during the trials, has its own
// factor back; line_search_finish restores the first system's own factor.
#include <cstdint>

#include "core/kernel_forms.h"

// What one search needs of the run: a trial update (the state moves by the
// first system's factor times dq and the halo follows), an evaluation of
// the residual into the PETSc right-hand side, and its 2-norm over the
// designation. The real ones are zone and cluster passes; tests pass their
// own. A failed trial or evaluation skips the rest of it and the search goes
// on with whatever the right-hand side holds. A failed norm (a PETSc
// failure, reported) ends the search where the state stands and fails it.
struct line_search_ops_t {
  int (*trial)(void* user);
  int (*evaluate)(void* user);
  int (*norm)(void* user, double* value);
  void* user;
};

// The PETSc side of the evaluation: the zone task that stores the residual
// in the PETSc right-hand sides ("zone_petsc_store_rhs") and the norm of the
// first finite-volume system's right-hand side b (system_petsc_rhs_norm).
// These are bound from the start; tests bind stand-ins and put the bound
// ones back. Unbound, the line search refuses to run at set-up.
struct line_search_petsc_t {
  zone_task_f store_rhs;
  success_t (*rhs_norm)(double* norm);
};
void line_search_bind_petsc(const line_search_petsc_t& petsc);
const line_search_petsc_t& line_search_bound_petsc();

// Set-up check: "-line.search" with a march that is not a PETSc march or a
// frozen first system (message 9), with the single pass or before the PETSc
// side is bound (message 12) is refused. The same answer on every rank. 1
// when the run may go on.
success_t line_search_check_setup();

// The search with the given operations; 1 unless a norm failed (failures
// of the passes only shorten a trial). step and iteration count from 0.
success_t line_search_run(const line_search_ops_t& ops, std::uint32_t step, std::uint32_t iteration);

// The search with the real passes: "zone_forward" and the state exchange;
// "zone_PACK", the packed exchange, "zone_RHS" and the PETSc store; the
// bound norm. The two exchanges are cluster-pass callbacks, given `user`.
success_t line_search(std::uint32_t step, std::uint32_t iteration, zone_task_f state_exchange, zone_task_f packed_exchange,
                void* user);

// After the loop's final update: the first system's own factor back.
void line_search_finish();
