/*
 * Carries a run from entry to exit status: kavex_main prepares the process, MPI and a shared start
 * time, run_sequence goes through the start-up steps and the solver, and shutdown reports and
 * releases. Steps return 1 for success and 0 for failure, and the first failure ends the sequence
 * but still leads to shutdown. A result known to one rank goes through mpi_and_reduce before
 * anyone leaves, since the other ranks would otherwise wait in the next collective call. Steps
 * share state through globals such as g_run, g_designation and g_axis_active. Replaceable steps
 * are reached through main_ops_t, which main_ops_default fills.
 */
#include "app/main.h"

#include <xmmintrin.h>

#include <cfloat>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "app/app_register.h"
#include "bc/bc.h"
#include "chemistry/mcg.h"
#include "core/exchange_records.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/status.h"
#include "core/parallel.h"
#include "core/run_lock.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/hype_table.h"
#include "grid/cluster.h"
#include "input/global_lib.h"
#include "input/global_macros.h"
#include "input/global_main_options.h"
#include "input/global_parse_dof.h"
#include "input/global_parse_eos_lines.h"
#include "input/global_parse_log_lines.h"
#include "input/global_parse_mcg_lines.h"
#include "input/global_parse_molecular_lines.h"
#include "input/global_parse_output_lines.h"
#include "input/global_parse_parallel_lines.h"
#include "input/global_parse_petsc_lines.h"
#include "input/global_parse_solve_lines.h"
#include "input/global_parse_system_lines.h"
#include "input/global_parse_uns.h"
#include "input/global_parse_tabulate_lines.h"
#include "input/global_parse_var_lines.h"
#include "input/global_parse_vertex_lines.h"
#include "input/global_print_reference_values.h"
#include "input/global_read_input.h"
#include "input/global_save_path.h"
#include "input/global_parse_bc_lines.h"
#include "input/global_parse_domain_lines.h"
#include "input/global_parse_init_lines.h"
#include "input/global_parse_material_lines.h"
#include "numerics/axis.h"
#include "numerics/numutil_util.h"
#include "output/output_folders.h"
#include "solver/petsc.h"
#include "zone/cluster_read.h"
#include "zone/movement_nodes.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

void sig_handler(int signal) { std::printf("sig_handler() received signal %d\n", signal); }

namespace {

// main_dimension_test picks by position: 0, 1 and 3 for a grid flat in X, Y or Z, 2 for flat in Y
// and axisymmetric, 4 for three dimensions. Reordering the names means changing those indices too.
const char* const kDimensionNames[] = {"2D-X", "2D-Y", "2D-Y Axisymmetric", "2D-Z", "3D"};

// Adapts a printer that takes a stream to the void* signature of the parallel runners. The printer
// is a template argument, so each instantiation is a plain function pointer that carries no state.
template <int (*Fn)(std::FILE*)>
int stdout_step(void*)
{
  return Fn(stdout);
}

int parallel_print_step(void*) { return parallel_print(stdout, nullptr); }

// Every rank opens the echo file that the run created, which empties it; the master
// then writes the input into it.
int write_echo_file()
{
  std::FILE* echo = log_open_echo_file();
  // The ranks agree on the open before any of them writes. If one rank fails, those that did open
  // the file close it again and all return 0 together.
  if (!mpi_and_reduce(PARALLEL_ALL, echo ? 1 : 0)) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 14, g_run.echo_path);
    if (echo) std::fclose(echo);
    return 0;
  }
  int ok = parallel_run_mstr(PARALLEL_ALL, [](void* f) { return log_print_input(static_cast<std::FILE*>(f), nullptr); },
                             echo);
  // Buffered text may reach the disk only at the close, so a full disk can show up here first; the
  // result therefore counts as much as that of the writing.
  int closed = std::fclose(echo) == 0 ? 1 : 0;
  if (!closed) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 15, g_run.echo_path);
  return mpi_and_reduce(PARALLEL_ALL, ok && closed);
}

int print_banner(char* executable)
{
  log_section(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, "Version");
  log_execution_time_t h_hour{"H-Hour", &g_run.start};
  return parallel_print_world_mstr(log_print_version, stdout, g_run.stdout_path, nullptr) &&
         parallel_print_world_mstr(log_print_executable, stdout, g_run.stdout_path, executable) &&
         parallel_print_world_mstr(log_print_execution_time, stdout, g_run.stdout_path, &h_hour);
}

// run_sequence calls this between reading the clusters and splitting them, so the cluster table
// comes before the distribution over the ranks. The chain stops at the first summary that fails.
int run_summaries()
{
  return parallel_run_world_all(parallel_print_step, nullptr) &&
         parallel_run_world_all(stdout_step<eos_print>, nullptr) &&
         parallel_run_world_all(stdout_step<hype_table_print>, nullptr) &&
         parallel_run_world_all(stdout_step<mcg_print>, nullptr) &&
         parallel_run_world_all(stdout_step<bc_print>, nullptr) &&
         parallel_run_world_all(stdout_step<cluster_table>, nullptr);
}

// Stores the same flags in three forms: two integer copies and a 0.0 or 1.0 factor. They can
// differ later: an axisymmetric case zeroes factors in as_double and leaves the integer flags as
// they are.
void set_axis_flags(const int active[3])
{
  for (int a = 0; a < 3; ++a) {
    g_axis_active.axis[a] = static_cast<std::int8_t>(active[a]);
    g_axis_active.as_double[a] = active[a] ? 1.0 : 0.0;
    g_axis_active.axis_copy[a] = static_cast<std::int8_t>(active[a]);
  }
}

// Finds the axes the grid spans from the bounding box over the ranks. An axis is active when its
// extent is strictly greater than the tolerance: with a tolerance of 1e-6, extents of 2.0, 0.0 and
// 0.5 give the flags 1, 0, 1.
int span_pass_and_flags(int active[3])
{
  zone_span_reset();
  int ok = ZONE_WORKER_RUN(g_designation, zone_geom_span, nullptr);
  // Both reductions run even after a failed span pass, as the other ranks are taking part in them;
  // the failure is only remembered in ok.
  if (!mpi_allreduce_double_own(g_zone_span.min, 3, MPI_REDUCE_MIN)) ok = 0;
  if (!mpi_allreduce_double_own(g_zone_span.max, 3, MPI_REDUCE_MAX)) ok = 0;
  const double tolerance = global_2d_tolerance();
  for (int a = 0; a < 3; ++a) {
    const double extent = g_zone_span.max[a] - g_zone_span.min[a];
    active[a] = (extent < 0 ? -extent : extent) > tolerance ? 1 : 0;
  }
  set_axis_flags(active);
  return ok;
}

}  // namespace

// Computes the zone geometry and, on ranks other than the finite-element ones, settles which axes
// the case spans and adapts the systems to it. The result holds for this rank alone, so
// run_sequence reduces it over all ranks.
int main_dimension_test()
{
  // The selection travels by value inside the pointer argument of the zone worker; it is not an
  // address and must not be dereferenced.
  void* const all = reinterpret_cast<void*>(static_cast<std::uintptr_t>(ZONE_GEOM_ALL));
  // Finite-element ranks stop here, so this function leaves their axis flags, limiters and
  // dimension hooks untouched.
  if (g_designation == PARALLEL_SOLVER_FE) return ZONE_WORKER_RUN(g_designation, zone_geom, all);
  if (!ZONE_WORKER_RUN(g_designation, zone_geom, all)) return 0;
  // run_sequence made both backups once before the geometry pass; they are taken again now that it
  // has run.
  int ok = ZONE_WORKER_RUN(g_designation, movement_backup_nodes, nullptr);
  ok = ZONE_WORKER_RUN(g_designation, movement_backup_cells, nullptr) && ok;

  int active[3];
  ok = span_pass_and_flags(active) && ok;
  if (!(active[0] && active[1] && active[2])) {
    if (!ZONE_WORKER_RUN(g_designation, zone_geom_2d_width, nullptr)) return 0;
    // The flags are read back because the width pass runs between setting and using them; what
    // g_axis_active holds after it decides the rest of this function.
    for (int a = 0; a < 3; ++a) active[a] = g_axis_active.axis[a];
  }
  // A plane counts as active only when both of its axes are: flags 1, 0, 1 give xy = 0, xz = 1, yz
  // = 0.
  g_axis_active.xy = static_cast<std::int8_t>(active[0] * active[1]);
  g_axis_active.xz = static_cast<std::int8_t>(active[0] * active[2]);
  g_axis_active.yz = static_cast<std::int8_t>(active[1] * active[2]);

  const bool three_d = active[0] && active[1] && active[2];
  for (std::uint32_t i = 0; i < system_count_designated(); ++i) {
    system_t* system = system_get_designated(i);
    if (!system) continue;
    // The hooks run once the axis and plane flags are set, so they can read them, but before the
    // axisymmetric case below clears its factors.
    if (system->dimension_hook) system->dimension_hook(system);
    if (!three_d && system->limiter.kind == 6) system->limiter.kind = 5;
  }

  const int axisymmetric = global_axisymmetric();
  // Only the floating-point factors of Y and Z are cleared. The integer flags still describe the
  // grid, and the test on active[1] relies on that to refuse a grid that spans Y.
  if (axisymmetric == 1) {
    g_axis_active.as_double[1] = 0.0;
    g_axis_active.as_double[2] = 0.0;
    if (active[1]) {
      log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3,
                 "An axisymmetric simulation requires a 2D grid in the X-Z plane and a single cell width in the Y "
                 "direction");
      return 0;
    }
  }
  // The "2d" and "axis" boundaries need the grid they close.
  if (!sys_uns_check_side_boundaries()) return 0;
  const char* name = kDimensionNames[4];
  // The first flat axis decides the name, so a grid flat in both X and Y is reported as 2D-X.
  if (!active[0])
    name = kDimensionNames[0];
  else if (!active[1])
    name = axisymmetric == 1 ? kDimensionNames[2] : kDimensionNames[1];
  else if (!active[2])
    name = kDimensionNames[3];
  log_stdout(LOG_RANK_SOL, LOG_LEVEL_INF, 160, name);
  return ok;
}

namespace {

// Runs the passes in table order and stops at the first failure, so a later pass can count on the
// earlier ones having succeeded.
int run_option_passes(const main_ops_t* ops)
{
  for (const main_pass_t& pass : ops->passes)
    if (!parallel_run_world_mstr_first(pass.fn, nullptr)) return 0;
  return 1;
}

int run_input_phase(main_args_t* args)
{
  return parallel_run_world_mstr_first(global_read_input, args) &&
         parallel_run_world_mstr_first(global_parse_def_lines, nullptr) &&
         parallel_run_world_mstr_first(global_expand_macros, nullptr) &&
         parallel_run_world_mstr_first(global_parse_save_path_lines, nullptr);
}

// The same parser is used twice, told apart by the flag it receives: 0 in the first phase and 1 in
// the second, which is entered only if the first succeeded.
int run_petsc_phases()
{
  int collect = 0, start = 1;
  return parallel_run_world_mstr(global_parse_petsc_lines, &collect) &&
         parallel_run_world_all(global_parse_petsc_lines, &start);
}

// The order matters: the names found by the first parse must be spread before the remaining ranks
// parse the same lines. The spread returns a verdict per rank, hence the reduction around it.
int run_cluster_phase()
{
  if (!parallel_run_world_mstr(global_parse_uns_lines, nullptr)) return 0;
  if (!mpi_and_reduce(PARALLEL_ALL, main_spread_cluster_names(cluster_name_set))) return 0;
  return parallel_run_world_others(global_parse_uns_lines, nullptr);
}

// Steps 1 to 23 of the start-up. Returns 1 when the solver succeeded.
int run_sequence(main_args_t* args, const main_ops_t* ops)
{
  if (!numutil_return_true()) return 0;
  if (!global_init()) return 0;
  if (!run_input_phase(args)) return 0;
  if (!log_claim_run_files()) return 0;
  if (!print_banner(args->argv[0])) return 0;
  if (!write_echo_file()) return 0;
  if (!parallel_run_world_mstr_first(global_check_main_options, nullptr)) return 0;
  if (!parallel_run_world_mstr_first(global_parse_commands_lines, nullptr)) return 0;
  if (!parallel_print_world_mstr(log_print_none, nullptr, g_run.stdout_path, nullptr)) return 0;
  if (!run_option_passes(ops)) return 0;

  if (!mpi_and_reduce(PARALLEL_ALL, ops->parallel_set_default_designation())) return 0;
  if (!parallel_run_world_mstr_first(global_parse_parallel_lines, nullptr)) return 0;
  if (!mpi_and_reduce(PARALLEL_ALL, parallel_split())) return 0;
  global_clear_exchange_lists();
  if (!parallel_run_world_all(global_solve_time_accurate_march, nullptr)) return 0;
  if (!run_petsc_phases()) return 0;
  if (!run_cluster_phase()) return 0;
  if (!parallel_run_world_mstr_first(global_parse_init_lines, nullptr)) return 0;
  if (!parallel_run_world_mstr_first(global_parse_domain_lines, nullptr)) return 0;

  log_section(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, "Cluster Read");
  if (!parallel_run_world_mstr_first(ops->cluster_read, nullptr)) return 0;
  if (!parallel_run_world_all(global_sort_log_variables, nullptr)) return 0;
  if (!run_summaries()) return 0;

  log_section(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, "Cluster Read Distributed");
  if (!parallel_run_world_all(ops->cluster_split, nullptr)) return 0;
  if (!parallel_run_world_all(ops->cluster_read_parts, nullptr)) return 0;

  // Allocation fails on one rank at a time: agree before anyone stops.
  if (!mpi_and_reduce(PARALLEL_ALL, ops->solver_alloc_work(1, &g_solver.solver[g_designation]))) return 0;

  movement_prepare();
  // The chain may stop early on one rank, so the result is kept in ok and reduced below instead of
  // returning from here.
  int ok = ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr) &&
           ZONE_WORKER_RUN(g_designation, movement_backup_nodes, nullptr) &&
           ZONE_WORKER_RUN(g_designation, movement_backup_cells, nullptr);
  movement_prepare();
  if (!mpi_and_reduce(PARALLEL_ALL, ok)) return 0;

  log_section(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, "Zone Geometric Properties");
  if (!mpi_and_reduce(PARALLEL_ALL, main_dimension_test())) return 0;

  if (!mpi_and_reduce(PARALLEL_ALL, ops->global_print_reference_values(stdout))) return 0;
  if (!mpi_and_reduce(PARALLEL_ALL, ops->unique_print(stdout, nullptr))) return 0;

  // A missing output folder stops the run before its first iteration, and
  // a second run saving under the same path before it writes anything.
  if (!output_check_folders()) return 0;
  if (!run_lock_take(global_save_path())) return 0;
  // A rank whose designation is neither finite volume nor finite element runs no solver; starting
  // from 1 keeps it from failing the reduction below.
  int solved = 1;
  if (g_designation == PARALLEL_SOLVER_FV)
    solved = ops->solver_main_finite_volume(args);
  else if (g_designation == PARALLEL_SOLVER_FE)
    solved = ops->solver_main_finite_elements(args);
  if (!mpi_and_reduce(PARALLEL_ALL, solved != 0 ? 1 : 0)) return 0;
  return mpi_barrier(PARALLEL_ALL);
}

// The counts are tested because a run that stops before its first iteration or step would
// otherwise divide by zero.
void print_average_times()
{
  if (g_run.iteration_count > 0)
    log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 171, "iteration", g_run.iteration_time_sum / g_run.iteration_count);
  if (g_run.step_count > 0)
    log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 171, "step", g_run.step_time_sum / g_run.step_count);
}

// A run mode that did its whole job on world rank 0 stops the run early
// with success; every rank learns it here.
int agreed_finished_early()
{
  // The maximum over the ranks is nonzero as soon as one rank set its flag. If the reduction
  // itself fails, the run counts as not finished early.
  int mine = g_run.finished_early, any = 0;
  if (MPI_Allreduce(&mine, &any, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD) != MPI_SUCCESS) return 0;
  return any;
}

int shutdown(int succeeded, const main_ops_t* ops)
{
  print_average_times();
  // The reduction in agreed_finished_early is reached only when succeeded is 0, so all ranks must
  // arrive with the same value; a rank that skipped it would leave the others waiting.
  const int status = (succeeded || agreed_finished_early()) ? 0 : 1;
  if (status != 0) status_print_trace();
  g_run.finish = std::time(nullptr);
  log_execution_time_t finish{"finish", &g_run.finish};
  parallel_print_world_mstr(log_print_execution_time, stdout, g_run.stdout_path, &finish);
  run_lock_release();
  // The object lists are released while PETSc and MPI are still running, because PETSc objects
  // cannot be destroyed after its finalization. MPI comes last for the same reason: PETSc depends
  // on it.
  global_free();
  if (ops->petsc_finalize() != 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 43, __FILE__, __LINE__, "petsc_finalize", "");
    return 1;
  }
  parallel_finalize();
  return status;
}

// Every rank names its run files after world rank 0's start time, so that
// ranks starting on different seconds still share one set of files.
int agree_start_time()
{
  // The time is sent as long long because MPI has no datatype for time_t. If rank 0 reads 100 and
  // rank 3 reads 101, both continue with 100.
  long long start = static_cast<long long>(std::time(nullptr));
  if (MPI_Bcast(&start, 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD) != MPI_SUCCESS) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, "MPI_Bcast");
    return 0;
  }
  g_run.start = static_cast<std::time_t>(start);
  return 1;
}

}  // namespace

// The cluster names and grid signatures found by world rank 0 reach the
// other ranks before they parse the same "--uns" lines. A rank that cannot
// store an entry still takes part in every broadcast that follows, so that
// all ranks leave together and agree on the failure afterwards.
int main_spread_cluster_names(int (*store)(std::uint32_t id, const char* name))
{
  std::uint32_t count = cluster_name_count();
  if (!mpi_bcast_uint(PARALLEL_ALL, &count, 1, 0)) return 0;
  int stored = 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    cluster_name_t entry{};
    // An index without an entry on rank 0 goes out with this all-ones id and an empty name, so the
    // number of broadcasts stays equal to count on every rank.
    entry.id = static_cast<std::uint32_t>(-1);
    if (g_world_rank == 0) {
      if (const cluster_name_t* mine = cluster_name_entry(i)) entry = *mine;
    }
    if (!mpi_bcast_uint(PARALLEL_ALL, &entry.id, 1, 0)) return 0;
    if (!mpi_bcast_char(PARALLEL_ALL, entry.name, CLUSTER_NAME_LENGTH, 0)) return 0;
    // After a first failure nothing more is stored, but the loop goes on: with five names and a
    // failure at the second, the rank still receives the last three and then returns 0.
    if (g_world_rank != 0 && stored && !store(entry.id, entry.name)) stored = 0;
  }
  return stored;
}

// Sets the flush-to-zero and denormals-are-zero bits of the SSE control register, so denormal
// numbers are treated as zero instead of slowing the arithmetic. The OR keeps the rounding mode
// and exception masks. The register belongs to the thread, so the call comes early in kavex_main.
void main_set_fpu() { _mm_setcsr(_mm_getcsr() | 0x8040); }

void main_ignore_file_size_signal()
{
  // A write beyond the file-size limit then fails with EFBIG, which every
  // writer reports as a failed write, instead of killing the rank.
  std::signal(SIGXFSZ, SIG_IGN);
}

// Releases both exchange lists of each designation this rank's solver entry names. run_sequence
// calls it right after parallel_split. An out-of-range g_designation falls back to entry 0, at
// most three designations are visited, and those outside the valid range are skipped.
int global_clear_exchange_lists()
{
  const solver_t& solver = g_solver.solver[g_designation < PARALLEL_MAX ? g_designation : 0];
  for (int i = 0; i < solver.ndesignations && i < 3; ++i) {
    const int d = solver.designations[i];
    if (d < 0 || d >= PARALLEL_MAX) continue;
    for (int k = 0; k < 2; ++k) global_release_exchange_list(&g_solver.exchange[d], k);
  }
  return 1;
}

// The initializer is positional, so its entries must keep the member order of main_ops_t. The
// order of the passes is also their execution order in run_option_passes; a new pass belongs after
// those whose results it reads.
main_ops_t main_ops_default()
{
  return main_ops_t{
      parallel_init,
      parallel_set_default_designation,
      solver_alloc_work,
      global_print_reference_values,
      unique_print,
      petsc_finalize,
      solver_main_finite_volume,
      solver_main_finite_elements,
      cluster_read,
      cluster_split,
      cluster_read_parts,
      {
          {"global_parse_lib_lines", global_parse_lib_lines},
          {"global_scan_dof_motion", global_scan_dof_motion},
          {"global_scan_system_types", global_scan_system_types},
          {"global_parse_mcg_lines", global_parse_mcg_lines},
          {"global_parse_tabulate_lines", global_parse_tabulate_lines},
          {"global_parse_material_lines", global_parse_material_lines},
          {"global_parse_var_lines", global_parse_var_lines},
          {"global_parse_vertex_lines", global_parse_vertex_lines},
          {"global_parse_molecular_lines", global_parse_molecular_lines},
          {"global_parse_eos_lines", global_parse_eos_lines},
          {"global_parse_log_lines", global_parse_log_lines},
          {"global_parse_bc_lines", global_parse_bc_lines},
          {"global_parse_table_lines", global_parse_table_lines},
          {"global_parse_plot_lines", global_parse_plot_lines},
          {"global_parse_pcd_lines", global_parse_pcd_lines},
          {"global_parse_solve_lines", global_parse_solve_lines},
          {"global_parse_system_lines", global_parse_system_lines},
      },
  };
}

// Registration comes first because global_init, early in run_sequence, works on the registered
// subsystems. A failed parallel_init returns directly, since shutdown makes MPI calls.
int kavex_main(int argc, char** argv, const main_ops_t* ops)
{
  app_register_subsystems();
  main_set_fpu();
  main_ignore_file_size_signal();
  if (!ops->parallel_init(&argc, &argv)) return 1;
  if (!agree_start_time()) {
    // Other ranks may have received the time and moved on to the next collective call; aborting
    // ends them too, where a plain return would leave them waiting.
    MPI_Abort(MPI_COMM_WORLD, 1);
    return 1;
  }
  log_set_run_file_names();
  // Built after parallel_init, which receives the addresses of argc and argv and may change them.
  main_args_t args{argc, argv};
  const int succeeded = run_sequence(&args, ops);
  return shutdown(succeeded, ops);
}
