#include "output/restart_field.h"

#include <mpi.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "core/crc32.h"
#include "core/file.h"
#include "core/global.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "output/output_file.h"
#include "grid/cluster.h"
#include "grid/convert2metis.h"
#include "grid/uns_bin.h"
#include "models/sys_eqb.h"
#include "models/sys_mf.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"
#include "zone/zone_structured.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"

namespace {

const char* const kKindNames[] = {"", "dual", "", "unsteady", "grid"};

bool node_kind(int kind) { return kind == RESTART_NODES || kind == RESTART_UNSTEADY || kind == RESTART_GRID; }

// The levels a kind stores, one after the other in every record: the cell
// sets of a finite-volume system, or for node kinds the node fields of a
// set (one per equation, from its first slot) and the node coordinates.
enum class node_level_e { solution, step_start, coordinates };

std::vector<zone_set_e> cell_sets_of(int kind)
{
  if (kind == RESTART_DUAL) return {ZONE_SET_DT0, ZONE_SET_DT1};
  return {ZONE_SET_Q};
}

std::vector<node_level_e> node_levels_of(int kind)
{
  switch (kind) {
    case RESTART_UNSTEADY: return {node_level_e::step_start};
    case RESTART_GRID: return {node_level_e::solution, node_level_e::coordinates};
    default: return {node_level_e::solution};
  }
}

std::uint32_t values_per_cell(const system_t* system, int kind)
{
  const std::size_t levels = node_kind(kind) ? node_levels_of(kind).size() : cell_sets_of(kind).size();
  return system->neq * static_cast<std::uint32_t>(levels);
}

bool zone_of_cluster(const zone_t* zone, const cluster_t* cluster)
{
  return zone->grid_kind == CLUSTER_UNSTRUCTURED && zone->cluster == cluster->position;
}

// One node level: a system's node fields, or the coordinates (x, y, z per node).
struct node_values_t {
  const zone_field_t* fields = nullptr;
  double* xyz = nullptr;
  double& at(std::uint32_t e, std::uint32_t k) const { return xyz ? xyz[3 * std::size_t{e} + k] : fields[k][e]; }
};

// The values a kind stores for the entities of one zone, level by level.
struct zone_values_t {
  bool nodes = false;
  std::uint32_t neq = 0;
  std::vector<zone_set_view_t> cell_levels;
  std::vector<node_values_t> node_levels;
  std::size_t levels() const { return nodes ? node_levels.size() : cell_levels.size(); }
  void get(std::uint32_t e, double* out) const
  {
    for (std::size_t l = 0; l < levels(); ++l)
      for (std::uint32_t k = 0; k < neq; ++k) out[l * neq + k] = nodes ? node_levels[l].at(e, k) : cell_levels[l].of(e)[k];
  }
  void put(std::uint32_t e, const double* in) const
  {
    for (std::size_t l = 0; l < levels(); ++l)
      for (std::uint32_t k = 0; k < neq; ++k) (nodes ? node_levels[l].at(e, k) : cell_levels[l].of(e)[k]) = in[l * neq + k];
  }
};

// False when the zone lacks one of the kind's levels.
bool values_of(zone_t* zone, const system_t* system, int kind, zone_values_t* values)
{
  *values = zone_values_t{};
  values->nodes = node_kind(kind);
  values->neq = system->neq;
  if (!values->nodes) {
    const kernel_array_set_t* kernels = zone_kernel_set_of(zone, system);
    for (zone_set_e set : cell_sets_of(kind)) {
      const zone_set_view_t v = kernels ? zone_set_view_of(zone, kernels, system->neq, set) : zone_set_view_t{};
      if (!v) return false;
      values->cell_levels.push_back(v);
    }
    return true;
  }
  for (node_level_e level : node_levels_of(kind)) {
    if (level == node_level_e::coordinates) {
      if (system->neq != 3 || (zone->nnodes > 0 && !zone->node_xyz)) return false;
      values->node_levels.push_back({nullptr, zone->node_xyz});
      continue;
    }
    const std::int32_t first = system->sets[level == node_level_e::step_start ? SYSTEM_NODE_SET_QN : SYSTEM_NODE_SET_Q];
    if (first < 0 || first + system->neq > ZONE_NODE_PACK_SLOTS) return false;
    for (std::uint32_t k = 0; k < system->neq; ++k)
      if (!zone->stack.node[first + k]) return false;
    values->node_levels.push_back({&zone->stack.node[first], nullptr});
  }
  return true;
}

// The entities a zone saves: its own cells, or the nodes it owns.
template <typename F>
void for_saved(const zone_t* zone, bool nodes, F&& f)
{
  const uns_grid_t& g = zone->grid.uns;
  if (!nodes) {
    for (std::uint32_t c = 0; c < g.build.idx_last_own; ++c) f(c, g.cell.data[c].orig);
    return;
  }
  for (std::uint32_t n = 0; n < zone->nnodes; ++n)
    if (g.node.data[n].flags & UNS_NODE_OWNED) f(n, g.node.data[n].orig);
}

// The entities a zone loads: its own cells, or all its nodes (the nodes it
// shares are saved by the zones that own them).
template <typename F>
void for_loaded(const zone_t* zone, bool nodes, F&& f)
{
  const uns_grid_t& g = zone->grid.uns;
  if (!nodes) {
    for (std::uint32_t c = 0; c < g.build.idx_last_own; ++c) f(c, g.cell.data[c].orig);
    return;
  }
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) f(n, g.node.data[n].orig);
}

// The nodes a rank owns are known only there: their spans come to every
// rank (the master writes them). Collective.
std::vector<std::uint32_t> node_spans(const cluster_t* cluster)
{
  std::uint32_t mine[2] = {RESTART_NO_FIRST, 0};
  for (std::uint32_t z = 0; z < zone_count(); ++z)
    if (zone_of_cluster(zone_zone(z), cluster))
      for_saved(zone_zone(z), true, [&mine](std::uint32_t, std::uint32_t n) {
        mine[0] = std::min(mine[0], n);
        mine[1] = std::max(mine[1], n);
      });
  std::vector<std::uint32_t> spans(2 * static_cast<std::size_t>(mpi_designated_comm_size()));
  MPI_Allgather(mine, 2, MPI_UINT32_T, spans.data(), 2, MPI_UINT32_T, g_designated_comm);
  return spans;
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

// The names of the system's variables whose order its model chooses; empty
// when it names none.
std::string variable_names(const system_t* system)
{
  const char* names = system->variable_names ? system->variable_names(system) : nullptr;
  return names ? names : "";
}

// The checksum of the numbering of the cluster's partition (its ".cnv"),
// which a set's cell numbers follow; false for a grid given ready-converted
// or without one. Read once per file (the master writes it at every save).
bool numbering_of(const cluster_t* cluster, restart_numbering_sum_t* sum)
{
  // By file, its length and its time: a file written anew is read again.
  using stamp_t = std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>;
  static std::map<stamp_t, restart_numbering_sum_t> taken;
  if (!bin_files_is_product(cluster->path, cluster->name)) return false;
  const std::string path = std::string(cluster->path) + UNS_SUFFIX_CNV;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  const stamp_t stamp{path, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
  const auto at = taken.find(stamp);
  if (at != taken.end()) {
    *sum = at->second;
    return true;
  }
  if (!restart_numbering_sum(path, sum)) return false;
  taken[stamp] = *sum;
  return true;
}

// What follows the pairs of a ranges file: the names of the variables (a
// mixture's species), the gas of a flow system, and for cell sets the
// checksum of their numbering; each as its tag and its bytes.
std::vector<std::pair<std::uint32_t, std::string>> trailing_records(const system_t* system, const cluster_t* cluster,
                                                                   int kind)
{
  std::vector<std::pair<std::uint32_t, std::string>> records;
  const std::string names = variable_names(system);
  if (!names.empty()) records.emplace_back(RESTART_NAMES_TAG, names);
  if (system->model.gas != SYSTEM_GAS_NONE) {
    const auto gas = static_cast<std::uint32_t>(system->model.gas);
    records.emplace_back(RESTART_GAS_TAG, std::string(reinterpret_cast<const char*>(&gas), sizeof gas));
  }
  restart_numbering_sum_t sum{};
  if (!node_kind(kind) && numbering_of(cluster, &sum)) {
    std::string bytes(sizeof sum.crc + sizeof sum.bytes, '\0');
    std::memcpy(bytes.data(), &sum.crc, sizeof sum.crc);
    std::memcpy(bytes.data() + sizeof sum.crc, &sum.bytes, sizeof sum.bytes);
    records.emplace_back(RESTART_NUMBERING_TAG, bytes);
  }
  return records;
}

// spans: for node sets, the (first, last) node number every rank saves.
int write_ranges(const std::string& path, const system_t* system, const cluster_t* cluster, int kind,
                 const std::vector<std::uint32_t>& spans)
{
  file_t* f = file_open_write_new(path.c_str(), FILE_BINARY, 4, 8, 0);
  if (!f) return report(14, path);
  const auto nranks = static_cast<std::uint32_t>(mpi_designated_comm_size());
  const std::uint32_t head[3] = {RESTART_TAG, system->neq, nranks};
  int ok = file_write_uint(f, 3, head);
  for (std::uint32_t r = 0; ok && r < nranks; ++r) {
    std::uint32_t pair[2] = {RESTART_NO_FIRST, 0};
    if (node_kind(kind)) pair[0] = spans[2 * r], pair[1] = spans[2 * r + 1];
    for (std::uint64_t p = 0; !node_kind(kind) && p < cluster->parts.count; ++p) {
      const auto* part = static_cast<const cluster_part_t*>(global_array_at(&cluster->parts, p));
      if (part->rank != static_cast<std::int32_t>(r)) continue;
      pair[0] = std::min(pair[0], part->first);
      pair[1] = std::max(pair[1], part->last);
    }
    ok = file_write_uint(f, 2, pair);
  }
  for (const auto& [tag, bytes] : trailing_records(system, cluster, kind)) {
    if (!ok) break;
    const std::uint32_t head_of_record[2] = {tag, static_cast<std::uint32_t>(bytes.size())};
    ok = file_write_uint(f, 2, head_of_record) && file_write_block(f, bytes.size(), bytes.data());
  }
  ok = file_close_checked(f) && ok;
  if (!ok) {
    std::remove(path.c_str());
    return report(17, path);
  }
  return 1;
}

// A record with a value that is not finite is never saved: message 54 with
// the system, the value, the cluster, the entity's number and its place.
bool finite_record(const zone_t* zone, const system_t* system, bool nodes, std::uint32_t e, std::uint32_t number,
                   const std::vector<double>& record)
{
  for (std::size_t k = 0; k < record.size(); ++k) {
    if (std::isfinite(record[k])) continue;
    const zone_field_t x = zone->stack.cell[ZONE_CELL_X], y = zone->stack.cell[ZONE_CELL_Y],
                       z = zone->stack.cell[ZONE_CELL_Z];
    double at[3] = {0.0, 0.0, 0.0};
    if (nodes) {
      const double* p = zone_node_xyz(zone, e);
      at[0] = p[0], at[1] = p[1], at[2] = p[2];
    } else if (x && y && z) {
      at[0] = x[e], at[1] = y[e], at[2] = z[e];
    }
    const std::string quantity = std::string(system->name) + "[" + std::to_string(k) + "]";
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 54, quantity.c_str(), record[k], cluster_cluster(zone->cluster)->name,
               static_cast<int>(number), at[0], at[1], at[2]);
    return false;
  }
  return true;
}

int write_data(const std::string& path, const system_t* system, const cluster_t* cluster, int kind)
{
  file_t* f = file_open_write_new(path.c_str(), FILE_BINARY, 4, 8, 0);
  if (!f) return report(14, path);
  int ok = 1;
  zone_values_t values;
  std::vector<double> record(values_per_cell(system, kind));
  for (std::uint32_t z = 0; ok && z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (!zone_of_cluster(zone, cluster)) continue;
    if (!values_of(zone, system, kind, &values)) {
      ok = 0;
      break;
    }
    bool finite = true;
    for_saved(zone, values.nodes, [&](std::uint32_t e, std::uint32_t number) {
      if (!ok) return;
      values.get(e, record.data());
      if (!finite_record(zone, system, values.nodes, e, number, record)) {
        finite = false;
        ok = 0;
        return;
      }
      ok = file_write_uint(f, 1, &number) && file_write_real(f, record.size(), record.data());
    });
    if (!finite) {
      (void)file_close(f);
      std::remove(path.c_str());
      return 0;
    }
  }
  ok = file_close_checked(f) && ok;
  if (!ok) {
    std::remove(path.c_str());
    return report(17, path);
  }
  return 1;
}

// ---- the record of a save being renamed into place ----

const char* const kPendingName = ".pending";

std::string prefix_text(const char* prefix) { return prefix ? prefix : ""; }

// Strips a suffix "<mark><digits>" (at least one digit); false without one.
bool strip_numbered(std::string* name, char mark)
{
  const std::size_t at = name->rfind(mark);
  if (at == std::string::npos || at + 1 == name->size()) return false;
  for (std::size_t i = at + 1; i < name->size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>((*name)[i]))) return false;
  name->erase(at);
  return true;
}

// A name of a save set relative to the save path: a header ("restart" or
// "restart.fe", numbered in front or not) or a set of a cluster and a
// system ("<cluster>[%%n]-<system>[+kind][@n]"), and never a path that
// leaves the save folder (no component empty, "." or "..", none absolute).
bool save_set_name(std::string name)
{
  if (name.empty() || name.front() == '/') return false;
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  const std::size_t digits = name.find_first_not_of("0123456789");
  const std::string header = name.substr(digits);
  if (header == "restart" || header == "restart.fe") return true;
  strip_numbered(&name, '@');
  for (const char* kind : kKindNames) {
    const std::string suffix = std::string("+") + kind;
    if (*kind && name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      name.erase(name.size() - suffix.size());
      break;
    }
  }
  const std::size_t dash = name.find('-');
  return dash != std::string::npos && dash > 0 && dash + 1 < name.size();
}

// What a record lists: the names (relative to its prefix), or the first
// line that names no file of a save set.
struct pending_t {
  std::vector<std::string> names;
  long bad_line = 0;
};

// False when there is no record.
bool read_pending(const std::string& record, pending_t* pending)
{
  std::string text;
  if (!file_read_whole(record.c_str(), &text)) return false;
  *pending = pending_t{};
  long line = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string name = text.substr(start, end - start);
    ++line;
    if (!name.empty() && !save_set_name(name) && pending->bad_line == 0) pending->bad_line = line;
    if (!name.empty()) pending->names.push_back(name);
    start = end + 1;
  }
  return true;
}

// Master: every final name of the staged save, relative to the save path;
// the data files of every rank follow their ranges file's name.
int write_pending(const restart_staged_t& staged)
{
  const std::string prefix = prefix_text(global_save_path());
  const int nranks = mpi_designated_comm_size();
  std::string text;
  for (const std::string& ranges : staged.ranges) {
    const std::string name = ranges.substr(prefix.size());
    text += name + "\n";
    for (int r = 1; r <= nranks; ++r) text += name + "@" + std::to_string(r) + "\n";
  }
  for (const std::string& last : staged.last) text += last.substr(prefix.size()) + "\n";
  output_file_t f(restart_pending_name(prefix.c_str()), FILE_ASCII, 4, 8, 0);
  if (!f.ok()) return 0;
  if (!file_write_text(f.stream(), text.c_str())) f.fail();
  return f.commit();
}

// The record of the load path, read once per load path.
struct pending_cache_t {
  bool read = false;
  std::string prefix;
  std::set<std::string> names;
};
pending_cache_t g_pending;

const std::set<std::string>& pending_of_load_path(const std::string& prefix)
{
  if (!g_pending.read || g_pending.prefix != prefix) {
    pending_t pending;
    g_pending = pending_cache_t{true, prefix, {}};
    if (read_pending(restart_pending_name(prefix.c_str()), &pending))
      g_pending.names.insert(pending.names.begin(), pending.names.end());
  }
  return g_pending.names;
}

// The saved ranks' ranges and what follows them; 0 after a message.
struct ranges_t {
  std::uint32_t values;
  std::vector<std::uint32_t> pairs;  // first, last per saved rank
  bool named = false;                // the set names its variables
  std::string names;
  bool gas_recorded = false;  // the set says which gas saved it (earlier versions did not)
  system_gas_e gas = SYSTEM_GAS_NONE;
  bool numbering_recorded = false;  // the checksum of the numbering of its cells
  restart_numbering_sum_t numbering{};
};

// The records that follow the pairs, when the file holds more than them:
// each its tag, its length and its bytes, filling the rest exactly, each tag
// at most once. False for a damaged file (or a record of no known tag).
bool read_trailing_records(file_t* f, std::int64_t rest, ranges_t* ranges)
{
  std::set<std::uint32_t> seen;
  while (rest > 0) {
    std::uint32_t head[2] = {0, 0};
    if (rest < 8 || !file_read_uint(f, 2, head) || rest - 8 < std::int64_t{head[1]} || !seen.insert(head[0]).second)
      return false;
    rest -= 8 + std::int64_t{head[1]};
    std::string bytes(head[1], '\0');
    if (head[1] > 0 && !file_read_block(f, head[1], bytes.data())) return false;
    if (head[0] == RESTART_NAMES_TAG) {
      ranges->named = true;
      ranges->names = bytes;
    } else if (head[0] == RESTART_GAS_TAG) {
      std::uint32_t gas = 0;
      if (bytes.size() != sizeof gas) return false;
      std::memcpy(&gas, bytes.data(), sizeof gas);
      if (gas > SYSTEM_GAS_MIXTURE) return false;
      ranges->gas_recorded = true;
      ranges->gas = static_cast<system_gas_e>(gas);
    } else if (head[0] == RESTART_NUMBERING_TAG) {
      restart_numbering_sum_t& sum = ranges->numbering;
      if (bytes.size() != sizeof sum.crc + sizeof sum.bytes) return false;
      std::memcpy(&sum.crc, bytes.data(), sizeof sum.crc);
      std::memcpy(&sum.bytes, bytes.data() + sizeof sum.crc, sizeof sum.bytes);
      ranges->numbering_recorded = true;
    } else {
      return false;
    }
  }
  return true;
}

const char* gas_text(system_gas_e gas)
{
  switch (gas) {
    case SYSTEM_GAS_PERFECT: return "the perfect gas";
    case SYSTEM_GAS_EQUILIBRIUM: return "the equilibrium gas";
    case SYSTEM_GAS_MIXTURE: return "the multi-component gas";
    default: return "no gas";
  }
}

int refuse_set(const std::string& path, const system_t* system, const std::string& saved, const std::string& mine,
               int warn)
{
  log_stderr(LOG_RANK_ALL, warn ? LOG_LEVEL_WRN : LOG_LEVEL_ERR, 22);
  const std::string text = "'" + path + "' " + saved + "; this run's " + system->name + " " + mine + "\n";
  log_stderr_text(LOG_RANK_ALL, text.c_str());
  return 0;
}

// A set loads only into a system of the gas that saved it, and a set that
// names its variables only into the same names in the same order: message
// 22 with what the set holds and what the run has. A set of an earlier
// version records no gas: it loads as before, except into a mixture of one
// species (whose equation count a perfect or equilibrium gas shares) when it
// names no species either, for then nothing tells its values apart.
int check_model(const std::string& path, const system_t* system, const ranges_t& ranges, int warn)
{
  const system_gas_e gas = system->model.gas;
  if (ranges.gas_recorded && ranges.gas != gas)
    return refuse_set(path, system, std::string("was saved by ") + gas_text(ranges.gas), std::string("solves ") + gas_text(gas),
                      warn);
  const std::string mine = variable_names(system);
  if (ranges.named && ranges.names != mine)
    return refuse_set(path, system, "holds the species " + ranges.names, "has " + (mine.empty() ? std::string("none") : mine),
                      warn);
  const bool one_species = system->neq == static_cast<std::uint32_t>(MF_EQUATIONS) ||
                           system->neq == static_cast<std::uint32_t>(EQB_EQUATIONS);
  if (gas == SYSTEM_GAS_MIXTURE && !ranges.gas_recorded && !ranges.named && one_species)
    return refuse_set(path, system, "records neither its gas nor its species (a set of a perfect or equilibrium gas, or one "
                                    "saved before restarts recorded them)",
                      "has the species " + mine, warn);
  return 1;
}

// The equation count must be the system's; files of the time levels saved
// by earlier versions hold the values per record (twice the count) there.
int read_ranges(const std::string& path, const system_t* system, int kind, int warn, ranges_t* ranges)
{
  file_t* f = file_open_read(path.c_str(), FILE_BINARY, 4, 8, 0);
  if (!f) return report(file_open_read_message(), path, warn);
  std::int64_t size = 0;
  std::uint32_t head[3] = {0, 0, 0};
  int ok = file_size(f, &size) && file_read_uint(f, 3, head);
  if (!ok) {
    file_close(f);
    return report(16, path, warn);
  }
  // The pairs (and the names) must fill the rest of the file exactly: a
  // count read from a damaged file must not size the buffer.
  const std::int64_t pairs_end = 12 + 8 * static_cast<std::int64_t>(head[2]);
  if (head[0] != RESTART_TAG || size < pairs_end) {
    file_close(f);
    log_stderr(LOG_RANK_ALL, warn ? LOG_LEVEL_WRN : LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(RESTART_TAG));
    return 0;
  }
  ranges->values = head[1];
  ranges->pairs.assign(2 * std::size_t{head[2]}, 0);
  ok = head[2] == 0 || file_read_uint(f, ranges->pairs.size(), ranges->pairs.data());
  const bool records = ok && read_trailing_records(f, size - pairs_end, ranges);
  file_close(f);
  if (!ok) return report(16, path, warn);
  if (!records) {
    log_stderr(LOG_RANK_ALL, warn ? LOG_LEVEL_WRN : LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(RESTART_TAG));
    return 0;
  }
  if (!check_model(path, system, *ranges, warn)) return 0;
  const bool equations = head[1] == system->neq || head[1] == values_per_cell(system, kind);
  if (!equations) {
    log_stderr(LOG_RANK_ALL, warn ? LOG_LEVEL_WRN : LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(RESTART_TAG));
    return 0;
  }
  return 1;
}

// One zone's entities by cluster number: local index + 1, 0 for none.
struct zone_target_t {
  zone_t* zone;
  std::uint32_t lo, hi;
  std::vector<std::uint32_t> local;  // by number - lo
  zone_values_t values;
  std::uint64_t missing;
};

// The name of variable k of a system's densities: the species of a
// mixture, "density" for a single gas.
std::string density_name(const system_t* system, std::uint32_t k)
{
  const std::string names = variable_names(system);
  std::size_t start = 0;
  for (std::uint32_t i = system->model.densities.first; i < k && start != std::string::npos; ++i) {
    start = names.find(' ', start);
    if (start != std::string::npos) ++start;
  }
  if (names.empty() || start == std::string::npos) return "density";
  return "partial density of " + names.substr(start, names.find(' ', start) - start);
}

// A record that holds a value that is not finite, or a density below 0 (a
// state no run of the system takes: a later clipping would lose mass), is
// refused: false after message 18 with the data file and the number, and a
// line that names the value.
bool physical_record(const std::string& path, const system_t* system, bool nodes, std::uint32_t number,
                     const std::vector<double>& values, int warn)
{
  const std::uint32_t neq = system->neq;
  const system_densities_t& densities = system->model.densities;
  std::string what;
  for (std::size_t i = 0; i < values.size() && what.empty(); ++i) {
    const auto k = static_cast<std::uint32_t>(i % neq);
    char value[32];
    std::snprintf(value, sizeof value, "%+.14e", values[i]);
    if (!std::isfinite(values[i]))
      what = std::string(value) + " as value " + std::to_string(k) + " of " + std::to_string(neq);
    else if (values[i] < 0.0 && k >= densities.first && k < densities.first + densities.count)
      what = "the " + density_name(system, k) + " " + value;
  }
  if (what.empty()) return true;
  log_stderr(LOG_RANK_ALL, warn ? LOG_LEVEL_WRN : LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(number));
  const std::string text = "'" + path + "': " + (nodes ? "node " : "cell ") + std::to_string(number) + " of " + system->name + " holds " + what + "\n";
  log_stderr_text(LOG_RANK_ALL, text.c_str());
  return false;
}

// Reads the records of one data file into every target they belong to.
// Numbers pass through map first (identity when empty). 0 after a message.
template <typename Map>
int read_records(const std::string& path, const system_t* system, std::vector<zone_target_t>& targets, Map&& map, int warn)
{
  const std::uint32_t neq = system->neq;
  file_t* f = file_open_read(path.c_str(), FILE_BINARY, 4, 8, 0);
  // A missing file contributes nothing (a missing cell is reported after
  // the last file); one that is not a regular file is never read.
  if (!f) return file_open_read_message() == 16 ? report(16, path, warn) : 1;
  std::int64_t size = 0;
  if (!file_size(f, &size)) {
    file_close(f);
    return report(16, path, warn);
  }
  const std::uint32_t nsets = static_cast<std::uint32_t>(targets.empty() ? 1 : targets.front().values.levels());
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
      if (slot == 0) continue;  // not an own entity of this zone
      if (slot == UINT32_MAX) {
        // A second record of one entity: the set is damaged, whichever came first.
        file_close(f);
        log_stderr(LOG_RANK_ALL, warn ? LOG_LEVEL_WRN : LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(number));
        return 0;
      }
      if (!physical_record(path, system, t.values.nodes, number, values, warn)) {
        file_close(f);
        return 0;
      }
      t.values.put(slot - 1, values.data());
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
    if (!values_of(zone, system, kind, &t.values)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 22);
      return 0;
    }
    for_loaded(zone, t.values.nodes, [&t](std::uint32_t, std::uint32_t number) {
      t.lo = std::min(t.lo, number);
      t.hi = std::max(t.hi, number);
      ++t.missing;
    });
    if (t.missing > 0) {
      t.local.assign(std::size_t{t.hi} - t.lo + 1, 0);
      for_loaded(zone, t.values.nodes, [&t](std::uint32_t e, std::uint32_t number) { t.local[number - t.lo] = e + 1; });
    }
    targets->push_back(std::move(t));
  }
  return 1;
}

// The cells (or nodes) of the saved grid: one past the largest number a
// saved rank held.
std::uint64_t saved_entities(const ranges_t& ranges)
{
  std::uint64_t count = 0;
  for (std::size_t r = 0; r + 1 < ranges.pairs.size(); r += 2)
    if (ranges.pairs[r] != RESTART_NO_FIRST) count = std::max<std::uint64_t>(count, std::uint64_t{ranges.pairs[r + 1]} + 1);
  return count;
}

// Message 22 and the line that says what is wrong with the set at path.
int refuse_set(const std::string& path, const std::string& reason, int warn)
{
  log_stderr(LOG_RANK_ALL, warn ? LOG_LEVEL_WRN : LOG_LEVEL_ERR, 22);
  log_stderr_text(LOG_RANK_ALL, ("'" + path + "' " + reason + "\n").c_str());
  return 0;
}

const char* entities_word(int kind) { return node_kind(kind) ? "nodes" : "cells"; }

// absent: the first data file of the set that was needed and is not there.
// A set that leaves entities without values fails even where it is only a
// time level: message 22 at error level.
int all_loaded(const std::vector<zone_target_t>& targets, const std::string& ranges, const std::string& absent,
               const cluster_t* cluster, int kind)
{
  std::uint64_t missing = 0;
  for (const zone_target_t& t : targets) missing += t.missing;
  if (missing == 0) return 1;
  if (!absent.empty()) return refuse_set(absent, "is missing", 0);
  return refuse_set(ranges,
                    "lacks records: " + std::to_string(missing) + " " + entities_word(kind) + " of cluster '" +
                        cluster->name + "' on this rank are in none of its data files",
                    0);
}

int load(const system_t* system, const cluster_t* cluster, int kind, unsigned sequence, bool mapped,
         std::span<const std::uint32_t> into_current, std::span<const std::uint32_t> through)
{
  const int warn = kind == RESTART_DUAL;  // the caller falls back to the current state
  const char* path = global_load_path();
  ranges_t ranges;
  if (!read_ranges(restart_load_source(name_of(path, system, cluster, sequence, kind, 0)), system, kind, warn, &ranges))
    return 0;
  // A set saved from a grid of another size fits no cell by its numbers,
  // even where the names of cluster and system match.
  const std::uint32_t entities = node_kind(kind) ? cluster->nnodes : cluster->ncells;
  const std::string ranges_name = restart_load_source(name_of(path, system, cluster, sequence, kind, 0));
  if (saved_entities(ranges) != entities)
    return refuse_set(ranges_name,
                      "was saved from a grid of " + std::to_string(saved_entities(ranges)) + " " + entities_word(kind) +
                          "; cluster '" + cluster->name + "' has " + std::to_string(entities),
                      warn);
  std::vector<zone_target_t> targets;
  if (!build_targets(system, cluster, kind, &targets)) return 0;
  // A number beyond the cluster's entities is a damaged record, whether or
  // not some zone of this rank would have taken it.
  auto identity = [entities](std::uint32_t n, std::uint32_t* out) {
    *out = n;
    return n < entities;
  };
  auto converted = [&](std::uint32_t n, std::uint32_t* out) {
    if (n >= through.size() || through[n] >= into_current.size()) return false;
    *out = into_current[through[n]];
    return *out < entities;
  };
  const std::uint32_t nsaved = static_cast<std::uint32_t>(ranges.pairs.size() / 2);
  std::string absent;
  for (std::uint32_t r = 0; r < nsaved; ++r) {
    bool needed = false;
    for (const zone_target_t& t : targets)
      needed = needed || (t.missing > 0 && (mapped || (t.hi >= ranges.pairs[2 * r] && ranges.pairs[2 * r + 1] >= t.lo)));
    if (!needed) continue;
    const std::string data = restart_load_source(name_of(path, system, cluster, sequence, kind, r + 1));
    if (absent.empty() && !file_exists(data.c_str())) absent = data;
    const int ok = mapped ? read_records(data, system, targets, converted, warn)
                          : read_records(data, system, targets, identity, warn);
    if (!ok) return 0;
  }
  return all_loaded(targets, ranges_name, absent, cluster, kind);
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
  if (*kKindNames[kind]) s += std::string("+") + kKindNames[kind];
  if (n > 0) s += "@" + std::to_string(n);
  return s;
}

int restart_stage_cluster(const system_t* system, const cluster_t* cluster, unsigned sequence, int kind,
                          restart_staged_t* staged)
{
  const char* path = global_save_path();
  const std::string ranges = name_of(path, system, cluster, sequence, kind, 0);
  const std::string data =
      name_of(path, system, cluster, sequence, kind, static_cast<unsigned>(mpi_designated_comm_rank()) + 1);
  std::vector<std::uint32_t> spans;
  if (node_kind(kind)) spans = node_spans(cluster);
  int ok = 1;
  if (parallel_is_mstr()) {
    ok = write_ranges(ranges + ".tmp", system, cluster, kind, spans);
    if (ok) staged->ranges.push_back(ranges);
  }
  if (write_data(data + ".tmp", system, cluster, kind))
    staged->data.push_back(data);
  else
    ok = 0;
  return ok;
}

void restart_discard(const restart_staged_t& staged)
{
  for (const auto* list : {&staged.data, &staged.ranges, &staged.last}) output_remove_staged(*list);
}

int restart_publish(const restart_staged_t& staged)
{
  const std::string record = restart_pending_name(global_save_path());
  if (!mpi_and_reduce_own(parallel_is_mstr() ? write_pending(staged) : 1)) {
    restart_discard(staged);
    return 0;
  }
  // Data files first, then the ranges files, then what must come last: a
  // ranges file in place always has its data beside it. A failure keeps
  // the record and what is still staged: loads read the save from them.
  for (const auto* list : {&staged.data, &staged.ranges, &staged.last})
    if (!mpi_and_reduce_own(output_rename_staged(*list))) return 0;
  int removed = 1;
  if (parallel_is_mstr() && std::remove(record.c_str()) != 0) removed = report(17, record);
  return mpi_and_reduce_own(removed);
}

std::string restart_pending_name(const char* prefix)
{
  // Each designation saves a set of its own (headers "restart", "restart.fe").
  return prefix_text(prefix) + (g_designation == PARALLEL_SOLVER_FE ? "restart.fe" : "restart") + kPendingName;
}

int restart_pending_complete()
{
  int ok = 1;
  pending_t pending;
  const std::string prefix = prefix_text(global_save_path()), record = restart_pending_name(prefix.c_str());
  if (parallel_is_mstr() && read_pending(record, &pending)) {
    // A record that names anything but a file of a save set under the save
    // path is no record of ours: nothing it lists is renamed.
    if (pending.bad_line > 0) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, record.c_str(), pending.bad_line);
      return mpi_and_reduce_own(0);
    }
    std::vector<std::string> staged;
    for (const std::string& name : pending.names)
      if (file_exists((prefix + name + ".tmp").c_str())) staged.push_back(prefix + name);
    ok = output_rename_staged(staged);
    // A record left in place would send a load to the staged files of a
    // later save.
    if (ok && std::remove(record.c_str()) != 0) ok = report(17, record);
  }
  return mpi_and_reduce_own(ok);
}

std::string restart_load_source(const std::string& path)
{
  const std::string prefix = prefix_text(global_load_path());
  if (path.compare(0, prefix.size(), prefix) != 0) return path;
  const std::set<std::string>& pending = pending_of_load_path(prefix);
  if (pending.count(path.substr(prefix.size())) && file_exists((path + ".tmp").c_str())) return path + ".tmp";
  return path;
}

void restart_pending_forget() { g_pending = pending_cache_t{}; }

int restart_save_cluster(const system_t* system, const cluster_t* cluster, unsigned sequence, int kind)
{
  if (!restart_pending_complete()) return 0;
  restart_staged_t staged;
  const int ok = restart_stage_cluster(system, cluster, sequence, kind, &staged);
  if (!mpi_and_reduce_own(ok)) {
    restart_discard(staged);
    return 0;
  }
  return restart_publish(staged);
}

int restart_stage_all(unsigned sequence, int dual, restart_staged_t* staged)
{
  // What an interrupted save left is completed before this one stages a file.
  if (!restart_pending_complete()) return 0;
  int ok = 1;
  for (std::uint32_t c = 0; c < cluster_count(); ++c) {
    const cluster_t* cluster = cluster_cluster(c);
    if (cluster->type == CLUSTER_STRUCTURED) ok = zone_structured_refuse("restart saves");
    if (cluster->type != CLUSTER_UNSTRUCTURED) continue;
    for (std::uint32_t s = 0; s < system_count(PARALLEL_SOLVER_FV); ++s) {
      const system_t* system = system_get(PARALLEL_SOLVER_FV, s);
      // Every rank stages every set, so that the collective parts meet.
      ok = restart_stage_cluster(system, cluster, sequence, RESTART_SOLUTION, staged) && ok;
      if (dual) ok = restart_stage_cluster(system, cluster, sequence, RESTART_DUAL, staged) && ok;
    }
  }
  return ok;
}

int restart_save_all(unsigned sequence, long counter, int dual)
{
  restart_staged_t staged;
  const int ok = restart_stage_all(sequence, dual, &staged);
  if (!mpi_and_reduce_own(ok)) {
    restart_discard(staged);
    return 0;
  }
  if (!restart_publish(staged)) return 0;
  log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 138, counter);
  return 1;
}

int restart_load_cluster(const system_t* system, const cluster_t* cluster, int kind)
{
  return load(system, cluster, kind, global_load_sequence(), false, {}, {});
}

int restart_load_cluster_mapped(const system_t* system, const cluster_t* cluster,
                                std::span<const std::uint32_t> into_current, std::span<const std::uint32_t> through)
{
  return load(system, cluster, RESTART_SOLUTION, global_load_sequence(), true, into_current, through);
}

int restart_saved_numbering(const system_t* system, const cluster_t* cluster, int kind, unsigned sequence,
                            std::uint32_t* ranks, restart_numbering_sum_t* sum, bool* recorded)
{
  ranges_t ranges;
  if (!read_ranges(restart_load_source(name_of(global_load_path(), system, cluster, sequence, kind, 0)), system, kind, 0,
                   &ranges))
    return 0;
  *ranks = static_cast<std::uint32_t>(ranges.pairs.size() / 2);
  *sum = ranges.numbering;
  *recorded = ranges.numbering_recorded;
  return 1;
}

int restart_numbering_sum(const std::string& path, restart_numbering_sum_t* sum)
{
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::vector<unsigned char> block(CRC32_FILE_BLOCK);
  std::uint32_t crc = crc32_init();
  std::uint64_t bytes = 0;
  for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), f)) > 0;) {
    crc = crc32_update(crc, block.data(), n);
    bytes += n;
  }
  const int ok = !std::ferror(f);
  std::fclose(f);
  *sum = {crc32_final(crc), bytes};
  return ok;
}

int restart_load_set(const system_t* system, const cluster_t* cluster, int kind, unsigned sequence,
                     const restart_numbering_t* numbering)
{
  if (!numbering) return load(system, cluster, kind, sequence, false, {}, {});
  return load(system, cluster, kind, sequence, true, numbering->into_current, numbering->through);
}
