// The program's run sequence with one step replaced, to drive every way a
// run can end: kavex_spine_probe <scenario> [kavex arguments...].
#include <unistd.h>
#include <xmmintrin.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/main.h"
#include "core/global.h"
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
// Rank-local failures: the other ranks must stop with the failing one.
int refvalues_fail_on_last_rank(std::FILE*) { return g_world_rank == g_world_size - 1 ? 0 : 1; }
int unique_print_fails_on_last_rank(std::FILE*, void*) { return g_world_rank == g_world_size - 1 ? 0 : 1; }
int finalize_fails() { return 73; }
int solver_fails_on_last_rank(main_args_t*) { return g_world_rank == g_world_size - 1 ? 0 : 1; }
int solver_counts(main_args_t*)
{
  g_run.iteration_count = 4;
  g_run.iteration_time_sum = 2.0;
  return 1;
}

// The ranks other than world rank 0 start more than a second later, as on a
// loaded machine: they must still name their run files after rank 0's start.
int late_start(int* argc, char*** argv)
{
  if (!parallel_init(argc, argv)) return 0;
  if (g_world_rank != 0) usleep(1300000);
  return 1;
}
// The solver runs with flush-to-zero and denormals-are-zero switched on.
int solver_checks_fpu(main_args_t*) { return (_mm_getcsr() & 0x8040) == 0x8040 ? 1 : 0; }

// "trace": every replaceable step announces itself on world rank 0, so that
// the test sees the order in which the run sequence calls them.
main_ops_t g_traced;

void trace(const char* step)
{
  if (g_world_rank == 0) {
    std::printf("trace: %s\n", step);
    std::fflush(stdout);
  }
}

template <std::size_t I>
int traced_pass(void* arg)
{
  trace(g_traced.passes[I].name);
  return g_traced.passes[I].fn(arg);
}

template <std::size_t... I>
void trace_passes(main_ops_t* ops, std::index_sequence<I...>)
{
  ((ops->passes[I].fn = traced_pass<I>), ...);
}

void trace_steps(main_ops_t* ops)
{
  g_traced = *ops;
  ops->parallel_init = [](int* c, char*** v) {
    const int ok = g_traced.parallel_init(c, v);
    trace("parallel_init");
    return ok;
  };
  ops->parallel_set_default_designation = [] {
    trace("parallel_set_default_designation");
    return g_traced.parallel_set_default_designation();
  };
  ops->cluster_read = [](void* a) {
    trace("cluster_read");
    return g_traced.cluster_read(a);
  };
  ops->cluster_split = [](void* a) {
    trace("cluster_split");
    return g_traced.cluster_split(a);
  };
  ops->cluster_read_parts = [](void* a) {
    trace("cluster_read_parts");
    return g_traced.cluster_read_parts(a);
  };
  ops->solver_alloc_work = [](int v, solver_t* s) {
    trace("solver_alloc_work");
    return g_traced.solver_alloc_work(v, s);
  };
  ops->global_print_reference_values = [](std::FILE* f) {
    trace("global_print_reference_values");
    return g_traced.global_print_reference_values(f);
  };
  ops->unique_print = [](std::FILE* f, void* a) {
    trace("unique_print");
    return g_traced.unique_print(f, a);
  };
  ops->solver_main_finite_volume = [](main_args_t* a) {
    trace("solver_main_finite_volume");
    return g_traced.solver_main_finite_volume(a);
  };
  ops->petsc_finalize = [] {
    trace("petsc_finalize");
    return g_traced.petsc_finalize();
  };
  trace_passes(ops, std::make_index_sequence<MAIN_OPTION_PASSES>{});
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) return 2;
  const std::string scenario = argv[1];
  argv[1] = argv[0];
  main_ops_t ops = main_ops_default();
  ops.cluster_read = ops.cluster_split = ops.cluster_read_parts = no_grid;
  // The spine is under test, not the time loop: the probe's solvers succeed.
  ops.solver_main_finite_volume = ops.solver_main_finite_elements = [](main_args_t*) { return 1; };
  ops.passes[MAIN_OPTION_PASSES - 2].fn = solve_settings_given;
  if (scenario != "no-system") ops.passes[MAIN_OPTION_PASSES - 1].fn = declare_fv_system;
  if (scenario == "init-fails") ops.parallel_init = init_fails;
  if (scenario == "pass-fails") ops.passes[3].fn = fails_everywhere;
  if (scenario == "help-mode") ops.passes[0].fn = help_mode;
  if (scenario == "alloc-fails") ops.solver_alloc_work = alloc_fails_on_rank_1;
  if (scenario == "refvalues-fail") ops.global_print_reference_values = refvalues_fail;
  if (scenario == "unique-print-fails") ops.unique_print = unique_print_fails;
  if (scenario == "unique-print-fails-on-one-rank") ops.unique_print = unique_print_fails_on_last_rank;
  if (scenario == "refvalues-fail-on-one-rank") ops.global_print_reference_values = refvalues_fail_on_last_rank;
  if (scenario == "late-start") ops.parallel_init = late_start;
  if (scenario == "fpu") ops.solver_main_finite_volume = solver_checks_fpu;
  if (scenario == "trace") trace_steps(&ops);
  if (scenario == "finalize-fails") ops.petsc_finalize = finalize_fails;
  if (scenario == "solver-fails") ops.solver_main_finite_volume = solver_fails_on_last_rank;
  if (scenario == "timed") ops.solver_main_finite_volume = solver_counts;
  return kavex_main(argc - 1, argv + 1, &ops);
}
