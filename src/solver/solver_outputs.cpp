/*
 * Carries out what the finite-volume loop needs beside its zone tasks, largely by forwarding to a
 * table of function pointers that is bound once. The wrappers turn an unbound entry into a
 * harmless default, while the code here decides when a restart save is due and clears the pending
 * requests kept in g_solver.report. The same report fields serve the finite-volume and the
 * finite-element saves. The run log and the check of log owners are collective, so their failures
 * pass through a reduction that gives every rank the same answer.
 */
#include "solver/solver_outputs.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/log_monitor.h"
#include "core/system_list.h"
#include "core/parallel.h"
#include "grid/cluster.h"
#include "solver/solver_exchange.h"
#include "system/cluster_pass.h"

namespace {

// Zeroed at start, so every service is null until bound, and each wrapper tests its pointer before
// calling.
solver_services_t g_services{};

int wall_distance_task(void*) { return cluster_exact_wall_distance(); }

}  // namespace

// Replaces the whole table: an entry left null in a later call unbinds the service bound before.
void solver_bind_services(const solver_services_t& services) { g_services = services; }
const solver_services_t& solver_services() { return g_services; }

success_t solver_exchange(solver_exchange_e what)
{
  switch (what) {
    case SOLVER_EXCHANGE_SYNC: {
      // The finite-volume maps: every halo cell, and the face neighbours of
      // the implicit sweeps.
      solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
      // Filled only while empty, so a list that is already set is kept.
      if (fv.ndesignations == 0) {
        fv.ndesignations = 2;
        fv.designations[0] = EXCHANGE_MAP_CELLS;
        fv.designations[1] = EXCHANGE_MAP_FACE_NEIGHBOURS;
        fv.designations[2] = EXCHANGE_MAP_KINDS;
      }
      return solver_send_sync();
    }
    case SOLVER_EXCHANGE_PETSC_INDEX: return solver_exchange_run(solver_exchange_petsc_idx_global, EXCHANGE_MAP_CELLS);
    case SOLVER_EXCHANGE_GEOMETRY: return solver_exchange_run(solver_exchange_geometry, EXCHANGE_MAP_CELLS);
    case SOLVER_EXCHANGE_Q: return solver_exchange_run(solver_exchange_q, EXCHANGE_MAP_CELLS);
    case SOLVER_EXCHANGE_PACKED: return solver_exchange_run(solver_exchange_packed, EXCHANGE_MAP_CELLS);
  }
  // Reached only by a value outside the enumerators, which counts as failure.
  return 0;
}

success_t solver_load_restart() { return g_services.load_restart ? g_services.load_restart() : 1; }
success_t solver_bind_outputs() { return g_services.bind_outputs ? g_services.bind_outputs() : 1; }
success_t solver_point_clouds() { return g_services.point_clouds ? g_services.point_clouds() : 1; }
bool solver_outputs_read_residual()
{
  return g_services.outputs_read_residual && g_services.outputs_read_residual() != 0;
}

namespace {

// The counter and sequence of a restart save that is due now, or false.
bool save_due(long* counter, unsigned* sequence)
{
  solver_report_t& r = g_solver.report;
  // Leaves before the report is touched, so a pending request stays pending.
  if (g_no_restart_save) return false;
  *counter = static_cast<long>(r.counter);
  // The test for a positive interval also keeps the remainder from dividing by zero. With an
  // interval of 100, counter 300 is due, while 350 is saved only on request.
  const bool due = g_save_interval > 0 && *counter % g_save_interval == 0;
  if (!due && !r.save_pending) return false;
  // The request is used up even when the next test finds this counter already saved.
  r.save_pending = 0;
  if (r.save_last >= *counter) return false;
  // Recorded before the writer runs, so a failed save is not tried again at the same counter.
  r.save_last = static_cast<std::int32_t>(*counter);
  *sequence = r.save_sequence > 0 ? static_cast<unsigned>(r.save_sequence) : 0u;
  return true;
}

}  // namespace

success_t solver_outputs()
{
  long counter = 0;
  unsigned sequence = 0;
  // save_due comes first, so the report advances even when no writer is bound.
  if (!save_due(&counter, &sequence) || !g_services.save_restart) return 1;
  return g_services.save_restart(sequence, counter, g_dual_time);
}

success_t solver_outputs_finite_elements()
{
  long counter = 0;
  unsigned sequence = 0;
  // Uses the same save_last and save_pending as solver_outputs: if both ran at one counter, only
  // the first would save.
  if (!save_due(&counter, &sequence) || !g_services.save_restart_fe) return 1;
  return g_services.save_restart_fe(sequence, counter);
}

int solver_load_restart_finite_elements() { return g_services.load_restart_fe ? g_services.load_restart_fe() : 1; }

success_t solver_print_and_table()
{
  solver_report_t& r = g_solver.report;
  int ok = 1;
  if (g_services.print_and_table)
    ok = g_services.print_and_table(static_cast<long>(r.counter), r.plot_pending, r.table_pending);
  // Cleared whatever the writer returned, and also when none is bound.
  r.plot_pending = r.table_pending = 0;
  return ok;
}

success_t solver_wall_distance()
{
  static const char* const kTitles[] = {nullptr, "Zone Quick Wall Distance", "Zone Exact (hiorder) Wall Distance",
                                        "Zone Exact (center) Wall Distance", "Zone Exact Wall Distance"};
  const int method = g_wall_distance_method;
  if (method == WALL_DISTANCE_NONE) return 1;
  // The bounds guard the title table; a method outside 1 to 4 still runs, only without a heading.
  if (method >= 1 && method <= 4) log_section(LOG_RANK_SOL, stdout, LOG_LEVEL_INF, kTitles[method]);
  return parallel_run_all_own(wall_distance_task, nullptr);
}

success_t solver_global_log(main_args_t* args)
{
  char* path = global_sequence_name(g_run.save_path, "global.log", 0);
  // A rank that fails here still joins the reduction, since the other ranks wait in the one that
  // follows the opening.
  if (!path) return mpi_and_reduce(PARALLEL_ALL, 0);
  // Only world rank 0 writes: the other ranks never open (or create) it.
  std::FILE* file = nullptr;
  int opened = 1;
  if (g_world_rank == 0) {
    // Appended, never through a link planted under its name.
    file = file_open_append_no_link(path);
    if (!file) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, path);
      opened = 0;
    }
  }
  // All ranks agree on the opening before the collective prints, so none enters them when rank 0
  // has no file.
  if (!mpi_and_reduce(PARALLEL_ALL, opened)) {
    std::free(path);
    return 0;
  }
  log_execution_time_t h_hour{"H-Hour", &g_run.start};
  log_command_line_t command{args ? args->argc : 0, args ? args->argv : nullptr};
  // Every rank makes these calls, with a null file everywhere but on world rank 0.
  int ok = parallel_print_world_mstr(log_print_version, file, nullptr, nullptr) &&
           parallel_print_world_mstr(log_print_execution_time, file, nullptr, &h_hour) &&
           parallel_print_world_mstr(log_print_command_line, file, nullptr, &command);
  if (ok) {
    log_section(LOG_RANK_SOL, stdout, LOG_LEVEL_INF, "Execution");
    if (file) log_section(LOG_RANK_ALL, file, LOG_LEVEL_INF, "Execution");
  }
  int closed = 1;
  // Buffered text may reach the disk only on closing, so a failed close fails the whole log.
  if (file && std::fclose(file) != 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 15, path);
    closed = 0;
  }
  std::free(path);
  return mpi_and_reduce(PARALLEL_ALL, ok && closed);
}

namespace {

// Collects one entry per column, the system's index or -1 for a column on another subject, and
// leaves the verdict to system_output_owner. The callers read -1 as a log for every group and -2
// as a log that mixes groups.
int log_owner(const log_t* log)
{
  std::vector<int> systems;
  for (std::uint64_t k = 0; k < log->columns.count; ++k) {
    const auto* column = static_cast<const log_variable_t*>(global_array_at(&log->columns, k));
    systems.push_back(column->subject == LOG_SYSTEM ? column->subject_index : -1);
  }
  return system_output_owner(systems.data(), systems.size());
}

}  // namespace

bool solver_log_owned(const log_t* log)
{
  const int owner = log_owner(log);
  return owner == -1 || owner == parallel_designation();
}

int solver_check_log_owners()
{
  int ok = 1;
  for (std::uint32_t i = 0; i < log_count(); ++i) {
    const log_t* log = log_get(i);
    // The loop goes on after a mixed log, so one run reports all of them.
    if (log_owner(log) != -2) continue;
    const std::string text = std::string("log '") + (log->name ? log->name : "") +
                             "' holds values of a flow and of a solid, which their own ranks write: give each its own log";
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, text.c_str());
    ok = 0;
  }
  return mpi_and_reduce_own(ok);
}
