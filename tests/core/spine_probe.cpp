// The program's run sequence with one step replaced, to drive every way a
// run can end: kavex_spine_probe <scenario> [kavex arguments...].
#include <cstdio>
#include <cstring>
#include <string>

#include "core/global.h"
#include "core/main.h"
#include "core/parallel.h"

namespace {

int declare_fv_system(void*)
{
  g_solver.solver[PARALLEL_SOLVER_FV].in_use = 1;
  return 1;
}
// Stands in for the "--solve" pass: the probe runs without an equation of state.
int solve_settings_given(void*) { return 1; }
int fails_everywhere(void*) { return 0; }
// The run sequence without a grid: the cluster steps read nothing.
int no_grid(void*) { return 1; }
int help_mode(void*)
{
  // A run mode does its job on world rank 0 and stops the run with success.
  if (g_world_rank == 0) std::printf("help text\n");
  g_run.finished_early = 1;
  return 0;
}
int init_fails(int*, char***) { return 0; }
int alloc_fails_on_rank_1(int, solver_t*) { return g_world_rank == 1 ? 0 : 1; }
int refvalues_fail(std::FILE*) { return 0; }
int unique_print_fails(std::FILE*, void*) { return 0; }
int finalize_fails() { return 73; }
int solver_fails_on_last_rank(main_args_t*) { return g_world_rank == g_world_size - 1 ? 0 : 1; }
int solver_counts(main_args_t*)
{
  g_run.iteration_count = 4;
  g_run.iteration_time_sum = 2.0;
  return 1;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) return 2;
  const std::string scenario = argv[1];
  argv[1] = argv[0];
  main_ops_t ops = main_ops_default();
  ops.cluster_read = ops.cluster_split = ops.cluster_read_parts = no_grid;
  ops.passes[MAIN_OPTION_PASSES - 2].fn = solve_settings_given;
  if (scenario != "no-system") ops.passes[MAIN_OPTION_PASSES - 1].fn = declare_fv_system;
  if (scenario == "init-fails") ops.parallel_init = init_fails;
  if (scenario == "pass-fails") ops.passes[3].fn = fails_everywhere;
  if (scenario == "help-mode") ops.passes[0].fn = help_mode;
  if (scenario == "alloc-fails") ops.solver_alloc_work = alloc_fails_on_rank_1;
  if (scenario == "refvalues-fail") ops.global_print_reference_values = refvalues_fail;
  if (scenario == "unique-print-fails") ops.unique_print = unique_print_fails;
  if (scenario == "finalize-fails") ops.petsc_finalize = finalize_fails;
  if (scenario == "solver-fails") ops.solver_main_finite_volume = solver_fails_on_last_rank;
  if (scenario == "timed") ops.solver_main_finite_volume = solver_counts;
  return kavex_main(argc - 1, argv + 1, &ops);
}
