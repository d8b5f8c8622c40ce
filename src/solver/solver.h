#pragma once
// The solver driver: the solver state's set-up and release, and the runs of
// the two solver designations.
#include <climits>
#include <cstdint>
#include <cstdio>

#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "solver/system.h"

struct main_args_t {
  int argc;
  char** argv;
};

// The initial solver state (slot tables unset, report counters at their
// start values).
int solver_init();
void solver_free();
// Sizes the report's per-boundary-condition sums. 1, or 0 after message 6.
int solver_alloc_work(int count, solver_t* solver);
// Binds the loop's counters and quantities (iteration, step, time, CFL,
// residuals, minimal time step) as the sources of the monitor logs.
void solver_bind_log_sources();

// The whole run of a finite-volume rank: set-up, then the time loop. 1 for
// success. Collective over the designation.
int solver_main_finite_volume(main_args_t* args);
// The whole run of a finite-element rank (the solid of an ablation case):
// set-up, physical steps, iterations, convergence, logs, outputs and
// restarts of the finite-element systems. 1 for success. Collective over
// the designation.
int solver_main_finite_elements(main_args_t* args);
// Its pieces, for callers that time them: the set-up (0 when the run must
// end at once; *success the agreed flag of the rest), one iteration's
// numerical work (properties, exchanges, boundary rows, assembly, solve,
// read-back, update, the systems' iteration hooks and the residuals; the
// agreed flag) and the end (the tables and PETSc objects released; success
// and that release).
int solver_finite_elements_setup(main_args_t* args, int* success);
int solver_finite_elements_iterate();
int solver_finite_elements_finish(int success);

// What the finite-element run calls of the layer that owns the systems of
// the solid: the check of the clusters first (the same data on every rank;
// 0 after a message), the per-boundary wall files, loaded after
// "zone_initialize_ablation" (this rank's flag; the run agrees it), and
// their release with the default property tables at the end of the run.
struct solver_fe_hooks_t {
  int (*check)();
  int (*load_tables)();
  void (*free_tables)();
};
void solver_bind_finite_element_hooks(const solver_fe_hooks_t& hooks);

// The grid movement of a flow (a grid-movement system beside flow systems):
// on the flow's ranks the movement of the flow's zones, solved inside the
// flow loop by the finite-element passes of the movement system alone.
// 1 when the flow's grid moves (on a flow rank).
int solver_flow_grid_moves();
// Its set-up, before the flow's PETSc systems are made: the element values
// and node rows of the flow's zones, the held components (a component held
// nowhere is refused with message 3 naming it), the node maps and the
// movement's PETSc system. Collective; the agreed flag.
int solver_finite_elements_flow_setup();
// One movement solve of the flow's grid and the new geometry; the grid does
// not move when anything fails (message 43 for a failed or not-a-number
// solve). Collective; the agreed flag.
int solver_finite_elements_subsolve();
// The release of the movement's PETSc system.
int solver_finite_elements_flow_finish();
// 1 when the restart placed the flow's grid where its save left it (the
// grid set of the movement was loaded: a restart that does not start the
// movement anew, of a grid that does not move as a rigid body). The grid
// of a steady run then has moved already.
int solver_flow_grid_restarted();
// The geometry and element values of a grid the restart placed. Collective;
// the agreed flag.
int solver_finite_elements_flow_restart();

// The two halves of the finite-volume run, for callers that prepare the
// zones themselves: the set-up (from the kernel choice to the last halo
// synchronisation) and the loop over physical steps, iterations and stages,
// which starts from the set-up's flag and returns the run's.
success_t solver_finite_volume_setup(main_args_t* args);
success_t solver_finite_volume_loop(success_t success);
// The explicit marches agree the positivity of their stages once per
// iteration, in the collective of the iteration's statistics; with
// `every_stage` they agree it at every stage, as the implicit marches do
// (the form the tests compare the other with). Once per iteration unless
// set.
void solver_finite_volume_agree_every_stage(bool every_stage);

// The ramp value at iteration `it` (1-based, as a double) of a ramp from
// start to end over n iterations by law (0 cfl.linear, 1 cfl.exponential,
// 2 cfl.tangential, 3 dt.linear, 4 dt.exponential, 5 dt.tangential; another
// law gives 0 between the ends).
double solver_ramp_value(std::uint32_t law, double n, double start, double end, double it);
// The counters of iteration m (from 0) of step `step` (from 0), every
// finite-volume system's ramp value at m + 1, and the largest eddy
// viscosity cleared.
void solver_iteration_start(std::uint32_t m, std::uint32_t step);

// End-of-iteration statistics: surface sums, residual norms and their
// extrema gathered over the zones and reduced over the designation, then
// (after the systems' iteration hooks) the residual roots and the
// linear-residual line, and the pseudo time of a steady run. Collective:
// 0 on every rank when a reduction failed. The gather agrees `mine`, a flag
// of this rank, in the same collective: `everywhere` is its AND over the
// designation (0 after a failed reduction).
success_t solver_statistics_gather(success_t mine, success_t* everywhere);

// What the iteration's one collective agrees besides the statistics (the
// gather above is this with only the flag). In: this rank's values; out:
// the agreed ones, the same on every rank.
inline constexpr std::int32_t SOLVER_AGREED_NONE = INT32_MAX;
struct solver_agreement_t {
  // The first stage whose positivity check failed (SOLVER_AGREED_NONE:
  // none); agreed, the first over the ranks. When it names a stage, the
  // statistics are not taken: the zones, the systems and the report keep
  // what they held, for the gather that follows the stages run again.
  std::int32_t positivity_failed = SOLVER_AGREED_NONE;
  // The first agreement point at which a deferred flag failed (the stage
  // whose check agrees it; SOLVER_AGREED_NONE: none); agreed, the first
  // over the ranks, and 0 after a failed reduction.
  std::int32_t deferred_failed = SOLVER_AGREED_NONE;
  // The control file's instruction as the master's three words (zeros on
  // the other ranks); agreed, the master's.
  double control[3] = {0.0, 0.0, 0.0};
};
success_t solver_statistics_agree(solver_agreement_t* agreement);
success_t solver_statistics_finish(int steady_and_positive);
