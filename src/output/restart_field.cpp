#include "output/restart_field.h"

#include <cstdio>
#include <vector>

#include "core/file.h"
#include "core/global.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "grid/cluster.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"

namespace {

const char* const kKindNames[] = {"", "dual"};

// The variable sets a kind stores, one after the other in every record.
std::vector<zone_set_e> sets_of(int kind)
{
  if (kind == RESTART_DUAL) return {ZONE_SET_DT0, ZONE_SET_DT1};
  return {ZONE_SET_Q};
}

std::uint32_t values_per_cell(const system_t* system, int kind)
{
  return system->neq * static_cast<std::uint32_t>(sets_of(kind).size());
}

bool zone_of_cluster(const zone_t* zone, const cluster_t* cluster)
{
  return zone->grid_kind == CLUSTER_UNSTRUCTURED && zone->cluster == cluster->position;
}

// The views of a zone's sets for a kind; false when one is missing.
bool views_of(zone_t* zone, const system_t* system, int kind, std::vector<zone_set_view_t>* views)
{
  views->clear();
  const kernel_array_set_t* kernels = zone_kernel_set_of(zone, system);
  if (!kernels) return false;
  for (zone_set_e set : sets_of(kind)) {
    const zone_set_view_t v = zone_set_view_of(zone, kernels, system->neq, set);
    if (!v) return false;
    views->push_back(v);
  }
  return true;
}

std::string name_of(const char* prefix, const system_t* system, const cluster_t* cluster, unsigned sequence, int kind,
                    unsigned n)
{
  return restart_file_name(prefix, cluster->name, sequence, system->name, kind, n);
}

int report(unsigned long code, const std::string& path, int kind_warning = 0)
{
  log_stderr(LOG_RANK_ALL, kind_warning ? LOG_LEVEL_WRN : LOG_LEVEL_ERR, code, path.c_str());
  return 0;
}

int write_ranges(const std::string& path, const system_t* system, const cluster_t* cluster, int kind)
{
  file_t* f = file_open_write(path.c_str(), FILE_BINARY, 4, 8, 0);
  if (!f) return report(14, path);
  const auto nranks = static_cast<std::uint32_t>(mpi_designated_comm_size());
  const std::uint32_t head[3] = {RESTART_TAG, values_per_cell(system, kind), nranks};
  int ok = file_write_uint(f, 3, head);
  for (std::uint32_t r = 0; ok && r < nranks; ++r) {
    std::uint32_t pair[2] = {RESTART_NO_FIRST, 0};
    for (std::uint64_t p = 0; p < cluster->parts.count; ++p) {
      const auto* part = static_cast<const cluster_part_t*>(global_array_at(&cluster->parts, p));
      if (part->rank != static_cast<std::int32_t>(r)) continue;
      pair[0] = std::min(pair[0], part->first);
      pair[1] = std::max(pair[1], part->last);
    }
    ok = file_write_uint(f, 2, pair);
  }
  ok = file_close_checked(f) && ok;
  if (!ok) {
    std::remove(path.c_str());
    return report(17, path);
  }
  return 1;
}

int write_data(const std::string& path, const system_t* system, const cluster_t* cluster, int kind)
{
  file_t* f = file_open_write(path.c_str(), FILE_BINARY, 4, 8, 0);
  if (!f) return report(14, path);
  int ok = 1;
  std::vector<zone_set_view_t> views;
  for (std::uint32_t z = 0; ok && z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (!zone_of_cluster(zone, cluster)) continue;
    if (!views_of(zone, system, kind, &views)) {
      ok = 0;
      break;
    }
    for (std::uint32_t c = 0; ok && c < zone_interior_cells(zone); ++c) {
      ok = file_write_uint(f, 1, &zone->grid.uns.cell.data[c].orig);
      for (const zone_set_view_t& v : views) ok = ok && file_write_real(f, system->neq, v.of(c));
    }
  }
  ok = file_close_checked(f) && ok;
  if (!ok) {
    std::remove(path.c_str());
    return report(17, path);
  }
  return 1;
}

int rename_into_place(const std::string& path)
{
  if (std::rename((path + ".tmp").c_str(), path.c_str()) != 0) return report(17, path);
  return 1;
}

// The saved ranks' ranges; 0 after a message.
struct ranges_t {
  std::uint32_t values;
  std::vector<std::uint32_t> pairs;  // first, last per saved rank
};

int read_ranges(const std::string& path, std::uint32_t expected_values, int warn, ranges_t* ranges)
{
  file_t* f = file_open_read(path.c_str(), FILE_BINARY, 4, 8, 0);
  if (!f) return report(14, path, warn);
  std::int64_t size = 0;
  std::uint32_t head[3] = {0, 0, 0};
  int ok = file_size(f, &size) && file_read_uint(f, 3, head);
  if (!ok) {
    file_close(f);
    return report(16, path, warn);
  }
  // The pairs must fill the rest of the file exactly: a count read from a
  // damaged file must not size the buffer.
  if (head[0] != RESTART_TAG || head[1] != expected_values || size != 12 + 8 * static_cast<std::int64_t>(head[2])) {
    file_close(f);
    log_stderr(LOG_RANK_ALL, warn ? LOG_LEVEL_WRN : LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(RESTART_TAG));
    return 0;
  }
  ranges->values = head[1];
  ranges->pairs.assign(2 * std::size_t{head[2]}, 0);
  ok = head[2] == 0 || file_read_uint(f, ranges->pairs.size(), ranges->pairs.data());
  file_close(f);
  if (!ok) return report(16, path, warn);
  return 1;
}

// One zone's own cells by cluster number: local index + 1, 0 for none.
struct zone_target_t {
  zone_t* zone;
  std::uint32_t lo, hi;
  std::vector<std::uint32_t> local;  // by number - lo
  std::vector<zone_set_view_t> views;
  std::uint64_t missing;
};

// Reads the records of one data file into every target they belong to.
// Numbers pass through map first (identity when empty). 0 after a message.
template <typename Map>
int read_records(const std::string& path, std::uint32_t neq, std::vector<zone_target_t>& targets, Map&& map, int warn)
{
  file_t* f = file_open_read(path.c_str(), FILE_BINARY, 4, 8, 0);
  if (!f) return 1;  // contributes nothing; a missing cell is reported after the last file
  std::int64_t size = 0;
  if (!file_size(f, &size)) {
    file_close(f);
    return report(16, path, warn);
  }
  const std::uint32_t nsets = static_cast<std::uint32_t>(targets.empty() ? 1 : targets.front().views.size());
  const std::int64_t record = 4 + 8 * static_cast<std::int64_t>(neq) * nsets;
  if (size % record != 0) {
    file_close(f);
    log_stderr(LOG_RANK_ALL, warn ? LOG_LEVEL_WRN : LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(RESTART_TAG));
    return 0;
  }
  std::vector<double> values(std::size_t{neq} * nsets);
  std::uint64_t left = 0;
  for (const zone_target_t& t : targets) left += t.missing;
  for (std::int64_t r = 0; r < size / record && left > 0; ++r) {
    std::uint32_t number = 0;
    if (!file_read_uint(f, 1, &number) || !file_read_real(f, values.size(), values.data())) {
      file_close(f);
      return report(16, path, warn);
    }
    std::uint32_t current = 0;
    if (!map(number, &current)) {
      file_close(f);
      log_stderr(LOG_RANK_ALL, warn ? LOG_LEVEL_WRN : LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(RESTART_TAG));
      return 0;
    }
    for (zone_target_t& t : targets) {
      if (current < t.lo || current > t.hi) continue;
      std::uint32_t& slot = t.local[current - t.lo];
      if (slot == 0 || slot == UINT32_MAX) continue;  // not own, or already loaded
      const std::uint32_t c = slot - 1;
      for (std::size_t s = 0; s < t.views.size(); ++s)
        for (std::uint32_t k = 0; k < neq; ++k) t.views[s].of(c)[k] = values[s * neq + k];
      slot = UINT32_MAX;
      --t.missing;
      --left;
    }
  }
  file_close(f);
  return 1;
}

int build_targets(const system_t* system, const cluster_t* cluster, int kind, std::vector<zone_target_t>* targets)
{
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (!zone_of_cluster(zone, cluster)) continue;
    zone_target_t t{zone, UINT32_MAX, 0, {}, {}, 0};
    if (!views_of(zone, system, kind, &t.views)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 22);
      return 0;
    }
    const std::uint32_t own = zone_interior_cells(zone);
    for (std::uint32_t c = 0; c < own; ++c) {
      t.lo = std::min(t.lo, zone->grid.uns.cell.data[c].orig);
      t.hi = std::max(t.hi, zone->grid.uns.cell.data[c].orig);
    }
    if (own > 0) {
      t.local.assign(std::size_t{t.hi} - t.lo + 1, 0);
      for (std::uint32_t c = 0; c < own; ++c) t.local[zone->grid.uns.cell.data[c].orig - t.lo] = c + 1;
    }
    t.missing = own;
    targets->push_back(std::move(t));
  }
  return 1;
}

int all_loaded(const std::vector<zone_target_t>& targets)
{
  for (const zone_target_t& t : targets)
    if (t.missing > 0) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 22);
      return 0;
    }
  return 1;
}

int load(const system_t* system, const cluster_t* cluster, int kind, bool mapped,
         std::span<const std::uint32_t> into_current, std::span<const std::uint32_t> through)
{
  const int warn = kind == RESTART_DUAL;
  const char* path = global_load_path();
  const unsigned sequence = global_load_sequence();
  ranges_t ranges;
  if (!read_ranges(name_of(path, system, cluster, sequence, kind, 0), values_per_cell(system, kind), warn, &ranges))
    return 0;
  std::vector<zone_target_t> targets;
  if (!build_targets(system, cluster, kind, &targets)) return 0;
  auto identity = [](std::uint32_t n, std::uint32_t* out) {
    *out = n;
    return true;
  };
  auto converted = [&](std::uint32_t n, std::uint32_t* out) {
    if (n >= through.size() || through[n] >= into_current.size()) return false;
    *out = into_current[through[n]];
    return true;
  };
  const std::uint32_t nsaved = static_cast<std::uint32_t>(ranges.pairs.size() / 2);
  for (std::uint32_t r = 0; r < nsaved; ++r) {
    bool needed = false;
    for (const zone_target_t& t : targets)
      needed = needed || (t.missing > 0 && (mapped || (t.hi >= ranges.pairs[2 * r] && ranges.pairs[2 * r + 1] >= t.lo)));
    if (!needed) continue;
    const std::string data = name_of(path, system, cluster, sequence, kind, r + 1);
    const int ok = mapped ? read_records(data, system->neq, targets, converted, warn)
                          : read_records(data, system->neq, targets, identity, warn);
    if (!ok) return 0;
  }
  return all_loaded(targets);
}

}  // namespace

std::string restart_file_name(const char* prefix, const char* cluster, unsigned sequence, const char* system,
                              int kind, unsigned n)
{
  std::string s = prefix ? prefix : "";
  s += cluster;
  if (sequence > 0) s += "%%" + std::to_string(sequence);
  s += "-";
  s += system;
  if (kind > RESTART_SOLUTION) s += std::string("+") + kKindNames[kind];
  if (n > 0) s += "@" + std::to_string(n);
  return s;
}

int restart_save_cluster(const system_t* system, const cluster_t* cluster, unsigned sequence, int kind)
{
  const char* path = global_save_path();
  const std::string ranges = name_of(path, system, cluster, sequence, kind, 0);
  const std::string data =
      name_of(path, system, cluster, sequence, kind, static_cast<unsigned>(mpi_designated_comm_rank()) + 1);
  int ok = 1;
  if (parallel_is_mstr()) ok = write_ranges(ranges + ".tmp", system, cluster, kind);
  ok = write_data(data + ".tmp", system, cluster, kind) && ok;
  if (!mpi_and_reduce_own(ok)) {
    std::remove((data + ".tmp").c_str());
    if (parallel_is_mstr()) std::remove((ranges + ".tmp").c_str());
    return 0;
  }
  // Data files first: a ranges file in place always has its data beside it.
  ok = rename_into_place(data);
  if (!mpi_and_reduce_own(ok)) return 0;
  if (parallel_is_mstr()) ok = rename_into_place(ranges);
  return mpi_and_reduce_own(ok);
}

int restart_save_all(unsigned sequence, long counter, int dual)
{
  for (std::uint32_t c = 0; c < cluster_count(); ++c) {
    const cluster_t* cluster = cluster_cluster(c);
    if (cluster->type != CLUSTER_UNSTRUCTURED) continue;
    for (std::uint32_t s = 0; s < system_count(PARALLEL_SOLVER_FV); ++s) {
      const system_t* system = system_get(PARALLEL_SOLVER_FV, s);
      if (!restart_save_cluster(system, cluster, sequence, RESTART_SOLUTION)) return 0;
      if (dual && !restart_save_cluster(system, cluster, sequence, RESTART_DUAL)) return 0;
    }
  }
  log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 138, counter);
  return 1;
}

int restart_load_cluster(const system_t* system, const cluster_t* cluster, int kind)
{
  return load(system, cluster, kind, false, {}, {});
}

int restart_load_cluster_mapped(const system_t* system, const cluster_t* cluster,
                                std::span<const std::uint32_t> into_current, std::span<const std::uint32_t> through)
{
  return load(system, cluster, RESTART_SOLUTION, true, into_current, through);
}
