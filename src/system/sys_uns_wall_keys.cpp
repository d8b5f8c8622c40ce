/*
 * Moves wall distances between the zones and a set of key files, one per saving rank plus a
 * header. Values are filed under the cell's input number, and the two columns of the numbering
 * file translate between that and the current global number, one for each direction. Both load and
 * save let each rank do its share, then combine the outcomes, so that all ranks return the same
 * result. For that reason a local failure is carried to the next reduction instead of ending the
 * function at once.
 */
#include "system/sys_uns_wall_keys.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/file.h"
#include "core/global.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "grid/cluster.h"
#include "system/sys_uns_cnv.h"
#include "system/sys_uns_file.h"
#include "zone/zone.h"

namespace {

inline constexpr std::uint32_t kKeyMark = 32;
// Start value for the smallest first cell of a rank; it remains in the header for a rank that has
// no part, paired with a last cell of 0.
inline constexpr std::uint32_t kNoFirst = 2147483647;

// Takes over a string allocated with malloc and frees it after copying; null gives an empty
// string.
std::string owned(char* text)
{
  std::string s = text ? text : "";
  std::free(text);
  return s;
}

zone_field_t distance_of(const zone_t* zone) { return zone->stack.cell[ZONE_CELL_WALL_DISTANCE]; }

std::vector<zone_t*> zones_of(const cluster_t* cluster)
{
  std::vector<zone_t*> zones;
  for (std::uint32_t i = 0; i < zone_count(); ++i)
    if (zone_zone(i)->cluster == cluster->position && zone_zone(i)->grid_kind == 2) zones.push_back(zone_zone(i));
  return zones;
}

int designation_size()
{
  int size = 1;
  MPI_Comm_size(g_designated_comm, &size);
  return size;
}

// One column of the cluster's numbering file (the distance is computed and
// not saved without it). The load, which comes first, names a missing file
// (message 14); the save that follows stays quiet about the same file.
enum numbering_report { NUMBERING_REPORT_MISSING, NUMBERING_QUIET_WHEN_MISSING };
// The two columns are inverse tables, each with one entry per cell of the cluster. If input cell 7
// is now global cell 3, column 1 holds 3 at index 7, used by the load, and column 2 holds 7 at
// index 3, used by the save.
bool numbering(const cluster_t* cluster, int column, std::vector<std::uint32_t>* values, numbering_report report)
{
  const std::string path = sys_uns_key_cnv_path(cluster);
  if (report == NUMBERING_QUIET_WHEN_MISSING) {
    if (std::FILE* probe = file_fopen_regular(path.c_str(), "r"))
      std::fclose(probe);
    else
      return false;
  }
  values->assign(cluster->ncells, 0);
  return cnv_read(path.c_str(), column, values->data(), cluster->ncells) == 1;
}

// Separate bits, so that the causes of several zones can be collected in one value.
enum load_cause { LOAD_OK = 0, LOAD_OPEN = 1, LOAD_READ = 2, LOAD_FORMAT = 4, LOAD_INCOMPLETE = 8 };

// The zone's own cells from the files; a cause of failure or LOAD_OK.
int load_zone(const cluster_t* cluster, zone_t* zone, const std::vector<std::uint32_t>& current)
{
  const zone_field_t d = distance_of(zone);
  // DBL_MAX marks a cell as not loaded yet. A computed distance cannot be mistaken for it, since
  // the largest one, for a grid without a wall, is sqrt(DBL_MAX).
  for (std::uint32_t c = 0; c < zone->ncells; ++c) d[c] = DBL_MAX;
  const std::string header = sys_uns_wall_key_name(cluster, 0);
  sys_uns_file_ptr h(file_fopen_regular(header.c_str(), "rb"));
  if (!h) return LOAD_OPEN;
  std::uint32_t head[3];
  if (std::fread(head, 4, 3, h.get()) != 3) return LOAD_READ;
  if (head[0] != kKeyMark || head[1] != 1) return LOAD_FORMAT;
  // Reading the pairs shows that the header is complete; they do not decide which part files are
  // opened.
  std::vector<std::uint32_t> pairs(2 * std::size_t{head[2]});
  if (!pairs.empty() && std::fread(pairs.data(), 4, pairs.size(), h.get()) != pairs.size()) return LOAD_READ;
  // Own cells by global number: the cells of a part are consecutive there,
  // in whatever order the zone keeps them.
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  if (own == 0) return LOAD_OK;
  // Builds a table from global number to zone cell, offset by the smallest number. Own cells
  // numbered 10, 12 and 11 give first = 10 and the table 0, 2, 1; a number without a cell stays at
  // -1.
  std::uint32_t first = UINT32_MAX, last = 0;
  for (std::uint32_t c = 0; c < own; ++c) {
    first = std::min(first, zone->grid.uns.cell.data[c].orig);
    last = std::max(last, zone->grid.uns.cell.data[c].orig);
  }
  std::vector<std::int64_t> local(std::size_t{last - first} + 1, -1);
  for (std::uint32_t c = 0; c < own; ++c) local[zone->grid.uns.cell.data[c].orig - first] = c;
  std::uint64_t remaining = own;
  // The number of parts is that of the saving run, so parts are read in turn until every own cell
  // has its value, and the rest are left unopened.
  for (std::uint32_t k = 1; k <= head[2] && remaining > 0; ++k) {
    sys_uns_file_ptr part(file_fopen_regular(sys_uns_wall_key_name(cluster, k).c_str(), "rb"));
    if (!part) return LOAD_OPEN;
    std::uint32_t m;
    double value;
    // A file that ends early just ends the loop; the cells it lacks show up in remaining.
    while (std::fread(&m, 4, 1, part.get()) == 1 && std::fread(&value, 8, 1, part.get()) == 1) {
      if (m >= current.size()) return LOAD_FORMAT;
      const std::uint32_t g = current[m];
      // Records of cells that belong to other zones or ranks are passed over.
      if (g < first || g > last || local[g - first] < 0) continue;
      const auto c = static_cast<std::uint32_t>(local[g - first]);
      // A second record for the same cell is ignored, so the first value stands and remaining
      // drops once per cell.
      if (d[c] != DBL_MAX) continue;
      d[c] = value;
      --remaining;
    }
  }
  return remaining == 0 ? LOAD_OK : LOAD_INCOMPLETE;
}

// An incomplete set has no error of its own and shows up as the warning alone.
void report_load_failure(const cluster_t* cluster, int causes)
{
  if (causes & LOAD_OPEN) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 23);
  if (causes & LOAD_READ) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 24);
  if (causes & LOAD_FORMAT) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 25);
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 70, sys_uns_wall_key_name(cluster, 0).c_str());
}



// The temporary names of the header (part 0) and of a rank's records.
std::string temporary_key_name(const cluster_t* cluster, long part)
{
  return cnv_temporary_name(sys_uns_wall_key_name(cluster, part));
}

// The writers create their temporaries new (file_fopen_new): a link planted
// under such a name is refused with message 14 and left as it is, with the
// file it points at. `made` tells the caller there is a file of ours to
// remove when the save is abandoned.

// The header under its temporary name (master only).
int write_header(const cluster_t* cluster, int ranks, bool* made)
{
  const std::string path = temporary_key_name(cluster, 0);
  sys_uns_file_ptr f(file_fopen_new(path.c_str(), "wb"));
  if (!f) return sys_uns_fail(14, path);
  *made = true;
  std::vector<std::uint32_t> fields = {kKeyMark, 1, static_cast<std::uint32_t>(ranks)};
  for (int r = 0; r < ranks; ++r) {
    // Merges all parts of a rank into one range. With two ranks, where rank 0 has the parts 0..99
    // and 100..199 and rank 1 has none, the pairs are 0, 199 and 2147483647, 0.
    std::uint32_t first = kNoFirst, last = 0;
    for (std::uint64_t p = 0; p < cluster->parts.count; ++p) {
      const auto* part = static_cast<const cluster_part_t*>(global_array_at(&cluster->parts, p));
      if (part->rank != r) continue;
      first = std::min(first, part->first);
      last = std::max(last, part->last);
    }
    fields.push_back(first);
    fields.push_back(last);
  }
  if (!sys_uns_write_all(f.get(), fields.data(), 4, fields.size())) return sys_uns_fail(17, path);
  // Buffered data may fail to reach the disk only at closing, so the result counts. release()
  // gives up the handle first, which prevents a second close.
  if (std::fclose(f.release()) != 0) return sys_uns_fail(17, path);
  return 1;
}

// This rank's records under the part's temporary name.
int write_part(const cluster_t* cluster, const std::vector<std::uint32_t>& input, bool* made)
{
  const std::string path = temporary_key_name(cluster, g_designated_rank + 1);
  sys_uns_file_ptr f(file_fopen_new(path.c_str(), "wb"));
  if (!f) return sys_uns_fail(14, path);
  *made = true;
  // A rank without zones still leaves an empty file, because a load may open every part the header
  // counts.
  for (zone_t* zone : zones_of(cluster)) {
    const zone_field_t d = distance_of(zone);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const std::uint32_t g = zone->grid.uns.cell.data[c].orig;
      if (g >= input.size()) return sys_uns_fail(17, path);
      const std::uint32_t m = input[g];
      const double value = d[c];
      // Number and value are written separately, giving 12 bytes per record without the padding a
      // struct would add; the load reads them the same way.
      if (!sys_uns_write_all(f.get(), &m, 4, 1) || !sys_uns_write_all(f.get(), &value, 8, 1)) return sys_uns_fail(17, path);
    }
  }
  if (std::fclose(f.release()) != 0) return sys_uns_fail(17, path);
  return 1;
}

int rename_done(const std::string& path)
{
  if (std::rename(cnv_temporary_name(path).c_str(), path.c_str()) != 0) return sys_uns_fail(17, path);
  return 1;
}

}  // namespace

void sys_uns_wall_distance_to_ghosts(zone_t* zone)
{
  const zone_field_t d = distance_of(zone);
  const std::uint32_t first_ghost = zone->grid.uns.build.idx_last_neig;
  // Faces whose second cell is an own or halo cell are left alone; only numbers from first_ghost
  // on are ghosts.
  for (std::uint32_t f = 0; f < zone->nfaces; ++f)
    if (zone->stack.face_cell_1[f] >= first_ghost) d[zone->stack.face_cell_1[f]] = d[zone->stack.face_cell_0[f]];
}

std::string sys_uns_key_cnv_path(const cluster_t* cluster)
{
  std::string base = cluster->path ? cluster->path : "";
  const std::size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  // Keeps what stands between the last slash and the first '#': "grids/wing#2" becomes "wing".
  // Without a '#' the whole name is kept.
  base = base.substr(0, base.find('#'));
  char signature[CLUSTER_NAME_SIZE];
  const char* key = cluster_name_get(cluster->id, signature);
  const std::string dir = global_save_path() ? global_save_path() : ".";
  return owned(unique_cache_path(dir.c_str(), base.c_str(), cluster->name, static_cast<int>(cluster->parts.count), key)) +
         ".cnv";
}

std::string sys_uns_wall_key_name(const cluster_t* cluster, long part)
{
  return owned(global_stamped_name(part, cluster->key, cluster->name, "wall.distance", nullptr, 0));
}

int sys_uns_wall_distance_load(cluster_t* cluster)
{
  std::vector<std::uint32_t> current;
  int causes = LOAD_OK;
  const bool mapped = numbering(cluster, 1, &current, NUMBERING_REPORT_MISSING);
  // Without the numbering the zones are left untouched, but the rank still joins the reduction,
  // where it makes all ranks compute.
  if (mapped)
    for (zone_t* zone : zones_of(cluster)) causes |= load_zone(cluster, zone, current);
  const int loaded = mpi_and_reduce_own(mapped && causes == LOAD_OK);
  if (loaded) {
    for (zone_t* zone : zones_of(cluster)) sys_uns_wall_distance_to_ghosts(zone);
    log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 146, sys_uns_wall_key_name(cluster, 0).c_str());
    return 1;
  }
  // A rank whose own cells were all found says nothing here, even though it has to compute as
  // well.
  if (mapped && causes != LOAD_OK) report_load_failure(cluster, causes);
  return 0;
}

int sys_uns_wall_distance_save(cluster_t* cluster)
{
  std::vector<std::uint32_t> input;
  // One rank without a numbering file is enough to skip the save everywhere, and this counts as
  // success.
  if (!mpi_and_reduce_own(numbering(cluster, 2, &input, NUMBERING_QUIET_WHEN_MISSING))) return 1;
  const int ranks = designation_size();
  bool part_made = false, header_made = false;
  int ok = write_part(cluster, input, &part_made);
  // write_header stands before ok, so the master attempts the header even if its part has failed.
  if (g_designated_rank == 0) ok = write_header(cluster, ranks, &header_made) && ok;
  if (!mpi_and_reduce_own(ok)) {
    // Each rank removes just the temporaries it created itself; a file that was already there
    // under that name is not touched.
    if (part_made) std::remove(temporary_key_name(cluster, g_designated_rank + 1).c_str());
    if (header_made) std::remove(temporary_key_name(cluster, 0).c_str());
    return 0;
  }
  // The parts first, the header last: a header names complete parts only.
  if (!mpi_and_reduce_own(rename_done(sys_uns_wall_key_name(cluster, g_designated_rank + 1)))) return 0;
  // The other ranks contribute 1, so the outcome rests on the master's rename alone.
  int header = 1;
  if (g_designated_rank == 0) header = rename_done(sys_uns_wall_key_name(cluster, 0));
  if (!mpi_and_reduce_own(header)) return 0;
  log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 147, sys_uns_wall_key_name(cluster, 0).c_str());
  return 1;
}
