#include "output/restart.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>

#include "core/file.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "core/system_type.h"
#include "grid/cluster.h"
#include "grid/convert2metis.h"
#include "grid/uns_bin.h"
#include "output/match_pelto.h"
#include "output/restart_field.h"
#include "gas/eos.h"
#include "numerics/axis.h"
#include "system/cluster_pass.h"
#include "system/sys_uns_cnv.h"
#include "zone/movement_io.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"
#include "zone/zone_slots.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"

namespace {

std::int64_t header_bytes(std::uint32_t nsystems)
{
  return 4 * std::int64_t{RESTART_HEADER_WORDS} + 8 * std::int64_t{RESTART_HEADER_REALS} +
         8 * std::int64_t{RESTART_SYSTEM_REALS} * nsystems;
}

double finite_or_zero(double x) { return std::isfinite(x) && x >= 0.0 ? x : 0.0; }

std::uint32_t fv_systems() { return system_count(PARALLEL_SOLVER_FV); }

// Stages the header(s) on the master: under S, and when S is not 0 also under
// no number, so the latest set is found without one.
int stage_headers(unsigned sequence, long counter, restart_staged_t* staged)
{
  if (!parallel_is_mstr()) return 1;
  const restart_header_t header = restart_header_of_run(sequence, counter);
  for (unsigned s : {sequence, 0u}) {
    const std::string name = restart_header_name(global_save_path(), s);
    if (!restart_header_write(name + ".tmp", header)) return 0;
    staged->last.push_back(name);
    if (s == 0) break;
  }
  return 1;
}

// The motion history of every moving cluster, binary and text, joins the
// save's set: renamed with it and listed in its record, so that a load finds
// the history of the same step as the flow.
int stage_motion(unsigned sequence, restart_staged_t* staged)
{
  if (!parallel_is_mstr()) return 1;
  for (std::uint32_t c = 0; c < cluster_count(); ++c) {
    const cluster_t* cluster = cluster_cluster(c);
    if (!cluster->movement.ismovement) continue;
    for (int mode : {MOVEMENT_FILE_BINARY, MOVEMENT_FILE_ASCII}) {
      std::string name;
      if (!movement_stage_to(global_save_path(), cluster->name, &cluster->movement, sequence, mode, &name)) return 0;
      staged->last.push_back(name);
    }
  }
  return 1;
}

// The grid movements beside a flow (the ablation's): the finite-element
// systems that move a grid, seen from the flow's ranks, where they move the
// flow's grid in its own loop. A grid that moves as a rigid body is placed
// by its motion alone: beside it they move nothing.
std::vector<const system_t*> flow_grid_movements()
{
  std::vector<const system_t*> found;
  if (g_designation != PARALLEL_SOLVER_FV || g_moving_grid) return found;
  for (std::uint32_t s = 0; s < system_count(PARALLEL_SOLVER_FE); ++s) {
    const system_t* system = system_get(PARALLEL_SOLVER_FE, s);
    if (system->model.fe.grid_movement == 1) found.push_back(system);
  }
  return found;
}

// The grid set of every unstructured cluster moved by a grid movement
// beside the flow joins the save's set. Collective (node spans).
int stage_flow_grid(unsigned sequence, restart_staged_t* staged)
{
  int ok = 1;
  for (const system_t* system : flow_grid_movements())
    for (std::uint32_t c = 0; c < cluster_count(); ++c) {
      const cluster_t* cluster = cluster_cluster(c);
      if (cluster->type == CLUSTER_UNSTRUCTURED)
        ok = restart_stage_cluster(system, cluster, sequence, RESTART_GRID, staged) && ok;
    }
  return ok;
}

// Between steps the displacement of a node is its accumulated one: a loaded
// grid set gives both.
void accumulate_loaded_displacement(const cluster_t* cluster)
{
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (zone->grid_kind != CLUSTER_UNSTRUCTURED || zone->cluster != cluster->position) continue;
    for (std::uint32_t k = 0; k < 3; ++k) {
      const zone_field_t u = zone->stack.node[ZONE_NODE_DISPLACEMENT_INCREMENT + k];
      const zone_field_t total = zone->stack.node[ZONE_NODE_DISPLACEMENT + k];
      for (std::uint32_t n = 0; u && total && n < zone->nnodes; ++n) total[n] = u[n];
    }
  }
}

// The grid of a cluster that a grid movement beside the flow moves, from
// the grid set of the set's sequence: its displacement and coordinates. A
// restart without that set is refused (the flow was saved on a grid that
// is not known), unless the movement starts anew ("-reset"): then the
// grid stays where its files place it.
int load_flow_grid(const cluster_t* cluster, unsigned sequence)
{
  for (const system_t* system : flow_grid_movements()) {
    const std::string quoted_system = std::string("'") + system->name + "'";
    if (system->model.fe.restart_anew) {
      const std::string text = "the grid movement " + quoted_system + " of cluster '" + cluster->name +
                               "' starts anew (\"-reset\"): the grid is where its files place it";
      log_stderr(LOG_RANK_MSTR, LOG_LEVEL_WRN, 173, text.c_str());
      continue;
    }
    const std::string ranges =
        restart_load_source(restart_file_name(global_load_path(), cluster->name, sequence, system->name, RESTART_GRID, 0));
    errno = 0;
    if (!file_exists(ranges.c_str()) && errno == ENOENT) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, ranges.c_str());
      log_stderr_text(LOG_RANK_ALL, ("the restart of cluster '" + std::string(cluster->name) +
                                     "' has no grid set of its grid movement " + quoted_system +
                                     "; \"-reset\" on the line of system " + quoted_system +
                                     " starts the movement anew from the grid as its files place it\n")
                                        .c_str());
      return 0;
    }
    if (!restart_load_set(system, cluster, RESTART_GRID, sequence, nullptr)) return 0;
    accumulate_loaded_displacement(cluster);
  }
  return 1;
}

// The restart of a moving cluster from the history of the set's sequence
// (staged, when the load folder's record lists it).
int load_motion(cluster_t* cluster, unsigned sequence)
{
  std::unique_ptr<char, decltype(&std::free)> name(
      movement_file_name(global_load_path(), cluster->name, sequence, "grid_movement"), &std::free);
  if (!name) return 0;
  return movement_restart(restart_load_source(name.get()).c_str(), cluster->name, &cluster->movement,
                          g_solver.report.dualtime);
}

// The oldest time level from the loaded state, for a set without (readable)
// time levels.
void time_level_from_state(const system_t* system, const cluster_t* cluster)
{
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (zone->grid_kind != CLUSTER_UNSTRUCTURED || zone->cluster != cluster->position) continue;
    const kernel_array_set_t* kernels = zone_kernel_set_of(zone, system);
    if (!kernels) continue;
    const zone_set_view_t q = zone_set_view_of(zone, kernels, system->neq, ZONE_SET_Q);
    const zone_set_view_t dt0 = zone_set_view_of(zone, kernels, system->neq, ZONE_SET_DT0);
    if (!q || !dt0) continue;
    for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c)
      for (std::uint32_t k = 0; k < system->neq; ++k) dt0.of(c)[k] = q.of(c)[k];
  }
}

// Loads the header of the load sequence into the run; *sequence becomes the
// sequence of the field files, *counter the saved counter, *ranks the saved
// rank count (0 without a header). 0 after a message.
int load_header(unsigned* counter, unsigned* sequence, std::uint32_t* ranks)
{
  restart_header_t header;
  const std::string name = restart_header_name(global_load_path(), global_load_sequence());
  const int read = restart_header_read(restart_load_source(name), fv_systems(), &header);
  if (read == RESTART_HEADER_BAD) return 0;
  if (read == RESTART_HEADER_MISSING) {
    log_stdout(LOG_RANK_MSTR, LOG_LEVEL_WRN, 72, global_load_path());
    *ranks = 0;
    return 1;
  }
  *counter = header.counter;
  *sequence = header.sequence;
  *ranks = header.ranks;
  g_solver.report.dualtime = header.dualtime;
  for (std::uint32_t s = 0; s < fv_systems(); ++s) {
    system_t* system = system_get(PARALLEL_SOLVER_FV, s);
    system->res_ref = header.systems[s].res_ref;
    system->time = header.systems[s].time;
  }
  return 1;
}

// The run's k-omega system: the first system after the flow whose type is
// one of "turbulent.kw"; null without one.
const system_t* k_omega_system()
{
  for (std::uint32_t s = 1; s < fv_systems(); ++s) {
    const system_t* system = system_get(PARALLEL_SOLVER_FV, s);
    if (system->type && std::strncmp(system->type->keyword, "turbulent.kw", 12) == 0) return system;
  }
  return nullptr;
}

// The sister solver's flow field mapped onto the cluster (the flow of the
// perfect, equilibrium or multi-component gas and a k-omega system's k and
// omega), then the oldest time level from it.
int sister_solution(zone_worker_t* w)
{
  const system_t* k_omega = k_omega_system();
  if (fv_systems() != (k_omega ? 2u : 1u)) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 12, "-pelto.prefix with Spalart-Allmaras systems");
    return 0;
  }
  const system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
  const pelto_options_t options{g_axis_active.axis[0] && g_axis_active.axis[1] && g_axis_active.axis[2],
                                g_axisymmetric != 0, system_flow_gas() == SYSTEM_GAS_EQUILIBRIUM, system_flow_gas() == SYSTEM_GAS_MIXTURE, w->eos,
                                global_save_path(), k_omega};
  if (!options.equilibrium && !options.mixture && (!w->eos || !w->eos->T || !w->eos->e)) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 12, "-pelto.prefix without an equation of state");
    return 0;
  }
  if (!match_pelto_to_kavex(w->cluster, flow, options)) return 0;
  if (g_dual_time) {
    time_level_from_state(flow, w->cluster);
    if (k_omega) time_level_from_state(k_omega, w->cluster);
  }
  return 1;
}

}  // namespace

std::string restart_header_name(const char* prefix, unsigned sequence)
{
  std::unique_ptr<char, decltype(&std::free)> name(global_sequence_name(prefix, "restart", sequence), &std::free);
  return name ? name.get() : std::string();
}

std::string restart_header_name_fe(const char* prefix, unsigned sequence)
{
  std::unique_ptr<char, decltype(&std::free)> name(global_sequence_name(prefix, "restart.fe", sequence), &std::free);
  return name ? name.get() : std::string();
}

int restart_header_write(const std::string& path, const restart_header_t& header)
{
  // Nothing that is not finite is ever saved: a later run would start from it.
  std::vector<std::pair<std::string, double>> values{{"dualtime", header.dualtime}};
  for (std::size_t s = 0; s < header.systems.size(); ++s) {
    values.emplace_back("res_ref[" + std::to_string(s) + "]", header.systems[s].res_ref);
    values.emplace_back("time[" + std::to_string(s) + "]", header.systems[s].time);
  }
  for (const auto& [quantity, value] : values)
    if (!std::isfinite(value)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 54, quantity.c_str(), value, "restart", -1, 0.0, 0.0, 0.0);
      return 0;
    }
  file_owner_t f(file_open_write_new(path.c_str(), FILE_BINARY, 4, 8, 0), path);
  if (!f) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, path.c_str());
    return 0;
  }
  const std::uint32_t words[RESTART_HEADER_WORDS] = {header.counter, header.sequence, header.ranks, header.designation,
                                                     0};
  const double reals[RESTART_HEADER_REALS] = {header.dualtime, 0.0, 0.0, 0.0, 0.0};
  int ok = file_write_uint(f.get(), RESTART_HEADER_WORDS, words) && file_write_real(f.get(), RESTART_HEADER_REALS, reals);
  for (const restart_system_values_t& s : header.systems) {
    const double values[RESTART_SYSTEM_REALS] = {s.res_ref, s.time, 0.0, 0.0, 0.0};
    ok = ok && file_write_real(f.get(), RESTART_SYSTEM_REALS, values);
  }
  ok = f.close() && ok;
  if (!ok) {
    std::remove(path.c_str());
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, path.c_str());
  }
  return ok;
}

int restart_header_read(const std::string& path, std::uint32_t nsystems, restart_header_t* header,
                        std::uint32_t designation)
{
  file_owner_t f(file_open_read(path.c_str(), FILE_BINARY, 4, 8, 0), path);
  if (!f && file_open_read_message() == 16) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path.c_str());
    return RESTART_HEADER_BAD;
  }
  if (!f) return RESTART_HEADER_MISSING;
  std::int64_t size = 0;
  if (!file_size(f.get(), &size) || size < header_bytes(nsystems)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path.c_str());
    return RESTART_HEADER_BAD;
  }
  if (size != header_bytes(nsystems)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(size));
    return RESTART_HEADER_BAD;
  }
  std::uint32_t words[RESTART_HEADER_WORDS] = {};
  double reals[RESTART_HEADER_REALS] = {};
  std::vector<double> systems(std::size_t{RESTART_SYSTEM_REALS} * nsystems);
  const int ok = file_read_uint(f.get(), RESTART_HEADER_WORDS, words) &&
                 file_read_real(f.get(), RESTART_HEADER_REALS, reals) &&
                 (systems.empty() || file_read_real(f.get(), systems.size(), systems.data()));
  if (!ok) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path.c_str());
    return RESTART_HEADER_BAD;
  }
  if (words[3] != designation) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(words[3]));
    return RESTART_HEADER_BAD;
  }
  if (!std::isfinite(reals[0])) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(RESTART_HEADER_WORDS));
    return RESTART_HEADER_BAD;
  }
  *header = restart_header_t{words[0], words[1], words[2], words[3], reals[0], {}};
  for (std::uint32_t s = 0; s < nsystems; ++s)
    header->systems.push_back({finite_or_zero(systems[RESTART_SYSTEM_REALS * s]),
                               finite_or_zero(systems[RESTART_SYSTEM_REALS * s + 1])});
  return RESTART_HEADER_READ;
}

restart_header_t restart_header_of_run(unsigned sequence, long counter)
{
  restart_header_t header{static_cast<std::uint32_t>(counter), sequence,
                          static_cast<std::uint32_t>(mpi_designated_comm_size()), 0, g_solver.report.dualtime, {}};
  for (std::uint32_t s = 0; s < fv_systems(); ++s) {
    const system_t* system = system_get(PARALLEL_SOLVER_FV, s);
    header.systems.push_back({system->res_ref, system->time});
  }
  return header;
}

int solver_restart_save(unsigned sequence, long counter, int dual)
{
  restart_staged_t staged;
  int ok = restart_stage_all(sequence, dual, &staged);
  ok = stage_flow_grid(sequence, &staged) && ok;
  // The headers come last: renamed after everything they stand for.
  ok = stage_motion(sequence, &staged) && ok;
  ok = stage_headers(sequence, counter, &staged) && ok;
  if (!mpi_and_reduce_own(ok)) {
    restart_discard(staged);
    return 0;
  }
  if (!restart_publish(staged)) return 0;
  log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 138, counter);
  return 1;
}

int restart_numbering_build(const cluster_t* cluster, std::uint32_t saved_ranks, const restart_numbering_sum_t* saved_sum,
                            std::vector<std::uint32_t>* saved_input, std::vector<std::uint32_t>* input_current)
{
  const std::string current = std::string(cluster->path ? cluster->path : "") + UNS_SUFFIX_CNV;
  const int parts = static_cast<int>(saved_ranks);
  const std::vector<std::string> own =
      bin_files_candidates(cluster->path, cluster->name, parts, global_load_path(), cluster->source);
  // A set that records the sum of its numbering takes the file of that sum,
  // under whatever key: a case copied elsewhere converts its grid again
  // under a key of its own, while the save folder it brought holds the
  // numbering under the saving run's key.
  const std::vector<std::string> any_key =
      bin_files_products_of_any_key(cluster->path, cluster->name, parts, global_load_path(), cluster->source, UNS_SUFFIX_CNV);
  const auto is_saved = [saved_sum](const std::string& cnv) {
    restart_numbering_sum_t sum{};
    return file_exists(cnv.c_str()) && (!saved_sum || (restart_numbering_sum(cnv, &sum) && sum == *saved_sum));
  };
  std::string saved;
  for (const auto* list : {&own, &any_key}) {
    for (const std::string& c : *list)
      if (saved.empty() && is_saved(c + UNS_SUFFIX_CNV)) saved = c + UNS_SUFFIX_CNV;
    if (!saved_sum) break;
  }
  // The file that is missing: the saved one where the cache would keep it,
  // or the current one.
  std::string missing;
  if (saved.empty() && !own.empty()) missing = own.back() + UNS_SUFFIX_CNV;
  if (saved.empty() && own.size() > 1) missing = own[own.size() - 2] + UNS_SUFFIX_CNV;
  if (!file_exists(current.c_str())) missing = current;
  saved_input->assign(cluster->ncells, 0);
  input_current->assign(cluster->ncells, 0);
  int ok = 0;
  if (!saved.empty() && missing.empty())
    ok = sys_uns_read_cnv(saved.c_str(), current.c_str(), saved_input->data(), input_current->data(), cluster->ncells);
  else if (!missing.empty())
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 14, missing.c_str());
  if (!ok) log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 73, "-crc.version", "-crc.sections");
  // Which file to bring: the numberings of the grid for the saved rank count
  // that lie about, none of them the one the restart records.
  if (!ok && saved.empty() && missing != current) {
    std::string found;
    for (const std::string& c : any_key) found += (found.empty() ? "'" : ", '") + c + UNS_SUFFIX_CNV + "'";
    const std::string text =
        std::string(saved_sum ? "no numbering of " + std::to_string(parts) + " parts here is the one the restart was saved with"
                              : "the restart does not record its numbering") +
        (found.empty() ? "; none was found" : " (found: " + found + ")") +
        "; copy the .cnv the saving run converted (beside its grid or in its save folder) to '" + missing + "'\n";
    log_stderr_text(LOG_RANK_MSTR, text.c_str());
  }
  return ok;
}

success_t solver_cluster_load_restart(zone_worker_t* w)
{
  const cluster_t* cluster = w->cluster;
  if (global_load_path()) {
    unsigned counter = global_load_sequence(), sequence = counter;
    std::uint32_t ranks = 0;
    if (!load_header(&counter, &sequence, &ranks)) return KAVEX_FAILURE;
    // Without a header the ranges file still tells who saved the set: cells
    // numbered by another partition are never taken by their numbers. It
    // also names the conversion that numbered them.
    std::uint32_t set_ranks = 0;
    restart_numbering_sum_t saved_sum{};
    bool numbering_recorded = false;
    if (cluster->type == CLUSTER_UNSTRUCTURED && fv_systems() > 0 &&
        !restart_saved_numbering(system_get(PARALLEL_SOLVER_FV, 0), cluster, RESTART_SOLUTION, sequence, &set_ranks,
                                 &saved_sum, &numbering_recorded))
      return KAVEX_FAILURE;
    if (ranks == 0) ranks = set_ranks;
    std::vector<std::uint32_t> saved_input, input_current;
    const bool renumber = ranks != 0 && ranks != static_cast<std::uint32_t>(mpi_designated_comm_size());
    if (renumber && !restart_numbering_build(cluster, ranks, numbering_recorded ? &saved_sum : nullptr, &saved_input,
                                             &input_current))
      return KAVEX_FAILURE;
    const restart_numbering_t numbering{input_current, saved_input};
    const restart_numbering_t* map = renumber ? &numbering : nullptr;
    if (cluster->type == CLUSTER_UNSTRUCTURED) {
      for (std::uint32_t s = 0; s < fv_systems(); ++s) {
        const system_t* system = system_get(PARALLEL_SOLVER_FV, s);
        if (!restart_load_set(system, cluster, RESTART_SOLUTION, sequence, map)) return KAVEX_FAILURE;
        if (g_dual_time && !restart_load_set(system, cluster, RESTART_DUAL, sequence, map))
          time_level_from_state(system, cluster);
      }
      // Node sets carry the grid's node numbers, the same on any rank count.
      if (!load_flow_grid(cluster, sequence)) return KAVEX_FAILURE;
    }
    if (cluster->movement.ismovement && !load_motion(w->cluster, sequence)) return KAVEX_FAILURE;
    g_run.loaded_iteration = static_cast<int>(counter);
  }
  if (cluster->load_paths.count > 0 && !sister_solution(w)) return KAVEX_FAILURE;
  return KAVEX_SUCCESS;
}

int solver_restart_load()
{
  restart_pending_forget();
  g_run.loaded_iteration = static_cast<int>(g_run.load_sequence);
  if (!cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, solver_cluster_load_restart, nullptr)) return 0;
  g_run.load_sequence = static_cast<unsigned>(g_run.loaded_iteration);
  return 1;
}

namespace {

std::uint32_t fe_systems() { return system_count(PARALLEL_SOLVER_FE); }

int stage_headers_fe(unsigned sequence, long counter, restart_staged_t* staged)
{
  if (!parallel_is_mstr()) return 1;
  restart_header_t header{static_cast<std::uint32_t>(counter), sequence,
                          static_cast<std::uint32_t>(mpi_designated_comm_size()), PARALLEL_SOLVER_FE,
                          g_solver.report.dualtime, {}};
  for (std::uint32_t s = 0; s < fe_systems(); ++s) {
    const system_t* system = system_get(PARALLEL_SOLVER_FE, s);
    header.systems.push_back({system->res_ref, system->time});
  }
  for (unsigned s : {sequence, 0u}) {
    const std::string name = restart_header_name_fe(global_save_path(), s);
    if (!restart_header_write(name + ".tmp", header)) return 0;
    staged->last.push_back(name);
    if (s == 0) break;
  }
  return 1;
}

}  // namespace

int solver_restart_save_fe(unsigned sequence, long counter)
{
  // What an interrupted save left is completed before this one stages a file.
  if (!restart_pending_complete()) return 0;
  restart_staged_t staged;
  int ok = 1;
  for (std::uint32_t c = 0; c < cluster_count(); ++c) {
    const cluster_t* cluster = cluster_cluster(c);
    if (cluster->type != CLUSTER_UNSTRUCTURED) continue;
    for (std::uint32_t s = 0; s < fe_systems(); ++s) {
      const system_t* system = system_get(PARALLEL_SOLVER_FE, s);
      ok = restart_stage_cluster(system, cluster, sequence, RESTART_NODES, &staged) && ok;
      if (system->model.fe.restart_step_level)
        ok = restart_stage_cluster(system, cluster, sequence, RESTART_UNSTEADY, &staged) && ok;
    }
  }
  ok = stage_headers_fe(sequence, counter, &staged) && ok;
  if (!mpi_and_reduce_own(ok)) {
    restart_discard(staged);
    return 0;
  }
  if (!restart_publish(staged)) return 0;
  log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 138, counter);
  return 1;
}

success_t solver_cluster_load_restart_fe(zone_worker_t* w)
{
  const cluster_t* cluster = w->cluster;
  if (!global_load_path()) return KAVEX_SUCCESS;
  unsigned counter = global_load_sequence(), sequence = counter;
  restart_header_t header;
  const std::string name = restart_header_name_fe(global_load_path(), global_load_sequence());
  const int read = restart_header_read(restart_load_source(name), fe_systems(), &header, PARALLEL_SOLVER_FE);
  if (read == RESTART_HEADER_BAD) return KAVEX_FAILURE;
  if (read == RESTART_HEADER_READ) {
    counter = header.counter;
    sequence = header.sequence;
    g_solver.report.dualtime = header.dualtime;
    for (std::uint32_t s = 0; s < fe_systems(); ++s) {
      system_t* system = system_get(PARALLEL_SOLVER_FE, s);
      system->res_ref = header.systems[s].res_ref;
      system->time = header.systems[s].time;
    }
  } else {
    log_stdout(LOG_RANK_MSTR, LOG_LEVEL_WRN, 72, global_load_path());
  }
  if (cluster->type == CLUSTER_UNSTRUCTURED)
    for (std::uint32_t s = 0; s < fe_systems(); ++s) {
      const system_t* system = system_get(PARALLEL_SOLVER_FE, s);
      if (!restart_load_set(system, cluster, RESTART_NODES, sequence, nullptr)) return KAVEX_FAILURE;
      if (system->model.fe.restart_step_level && !restart_load_set(system, cluster, RESTART_UNSTEADY, sequence, nullptr))
        return KAVEX_FAILURE;
    }
  g_run.loaded_iteration = static_cast<int>(counter);
  return KAVEX_SUCCESS;
}

int solver_restart_load_fe()
{
  restart_pending_forget();
  g_run.loaded_iteration = static_cast<int>(g_run.load_sequence);
  if (!cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FE, solver_cluster_load_restart_fe, nullptr))
    return 0;
  g_run.load_sequence = static_cast<unsigned>(g_run.loaded_iteration);
  return 1;
}
