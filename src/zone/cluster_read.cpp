/*
 * Reads the cell, ghost, node and face counts of unstructured clusters, then loads the calling
 * rank's parts into zones and labels their cells with owners. The two passes share the cluster
 * records: cluster_read fills the counts, cluster_split turns them into the parts table and
 * creates the zones, and cluster_read_parts depends on both. Owner numbering looks cells up in
 * that table by their cluster-wide number, so it also works for cells whose owner is on another
 * rank.
 */
#include "zone/cluster_read.h"

#include <climits>
#include <string>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "grid/uns_bin.h"
#include "zone/uns_input.h"
#include "zone/zone.h"

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

cluster_part_t* part_at(cluster_t* c, std::uint64_t k) { return static_cast<cluster_part_t*>(global_array_at(&c->parts, k)); }
const cluster_part_t* part_at(const cluster_t* c, std::uint64_t k)
{
  return static_cast<const cluster_part_t*>(global_array_at(&c->parts, k));
}

}  // namespace

// The order of the tests matters: the single-pass march gets 4 layers even when finite-element
// systems exist too.
std::uint32_t cluster_halo_levels()
{
  if (system_time_march_is_petsc_single_pass(static_cast<int>(g_time_march))) return 4;
  if (system_count(PARALLEL_SOLVER_FE) != 0) return 3;
  return 2;
}

int cluster_read(void*)
{
  const std::uint32_t n = cluster_count();
  if (n == 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 45);
    return 0;
  }
  int ok = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    cluster_t* c = cluster_cluster(i);
    if (c->type != CLUSTER_UNSTRUCTURED) continue;
    if (!uns_read_bin_counts(c->path, &c->ncells, &c->nghosts, &c->nnodes, &c->nfaces)) {
      // A failed file does not end the loop, so the remaining clusters are still tried before 0 is
      // returned.
      ok = 0;
      continue;
    }
    if (parallel_is_mstr())
      log_fprintf_local(stdout, LOG_LEVEL_INF, 113, c->name, static_cast<long>(c->ncells), static_cast<long>(c->nghosts),
                        static_cast<long>(c->nnodes));
  }
  return ok;
}

// Binary search for the last part whose first cell is not above the cell;
// the parts are sorted and cover every cell, so it is the part holding it.
std::uint32_t cluster_part_of_cell(const cluster_t* cluster, std::uint32_t cell)
{
  // The answer stays in [lo, hi). With parts starting at 0, 100 and 200, cell 150 moves lo to 1,
  // then hi to 2, and gives 1. An empty table also gives 0, so callers need at least one part.
  std::uint64_t lo = 0, hi = cluster->parts.count;
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (cell < part_at(cluster, mid)->first)
      hi = mid;
    else
      lo = mid;
  }
  return static_cast<std::uint32_t>(lo);
}

namespace {

int read_cluster_parts(cluster_t* c, std::uint32_t rank)
{
  int ok = 1;
  for (std::uint64_t k = 0; k < c->parts.count; ++k) {
    const cluster_part_t* p = part_at(c, k);
    // The zone position of another rank's part counts in that rank's zone list, so it must not be
    // looked up here.
    if (p->rank != static_cast<std::int32_t>(rank)) continue;
    zone_t* zone = zone_zone(static_cast<std::uint32_t>(p->zone));
    log_fprintf(LOG_RANK_ALL, stdout, LOG_LEVEL_INF, 112, c->name, static_cast<long>(k) + 1,
                static_cast<long>(zone->index) + 1, static_cast<long>(rank) + 1);
    if (c->type != CLUSTER_UNSTRUCTURED) continue;
    if (!uns_input_subgrid(c->path, zone, static_cast<std::uint32_t>(k), p->first, p->last, cluster_halo_levels(),
                           &c->transform)) {
      ok = 0;
      continue;
    }
    zone->ncells = static_cast<std::uint32_t>(zone->grid.uns.cell.nelements);
    zone->nnodes = static_cast<std::uint32_t>(zone->grid.uns.node.nelements);
    zone->nface_passes = 1;
  }
  return ok;
}

void set_owner(uns_cell_t* cell, std::uint32_t index, std::uint32_t zone, std::uint32_t rank)
{
  cell->owner_index = index;
  cell->owner_zone = zone;
  cell->owner_rank = rank;
}

// Every cell the zone holds names its owner: its index in the owner zone,
// that zone and its rank. A ghost cell belongs to the owner of the cell
// behind its boundary face.
int number_owners(const cluster_t* c, zone_t* zone, std::uint32_t rank)
{
  uns_grid_t* grid = &zone->grid.uns;
  // Clearing every cell first leaves kNone in those that none of the loops below reaches.
  for (std::uint64_t i = 0; i < grid->cell.nelements; ++i) set_owner(&grid->cell.data[i], kNone, kNone, kNone);
  for (std::uint32_t i = 0; i < grid->build.idx_last_own; ++i) set_owner(&grid->cell.data[i], i, zone->index, rank);
  for (std::uint32_t i = grid->build.idx_last_own; i < grid->build.idx_last_neig; ++i) {
    uns_cell_t* cell = &grid->cell.data[i];
    const cluster_part_t* p = part_at(c, cluster_part_of_cell(c, cell->orig));
    // In a part starting at cell 100, cluster cell 130 gets index 30. This agrees with the owner's
    // numbering above only while a zone keeps its own cells first, in cluster order.
    set_owner(cell, cell->orig - p->first, static_cast<std::uint32_t>(p->zone), static_cast<std::uint32_t>(p->rank));
  }
  for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
    const std::uint32_t ghost = zone->stack.face_cell_1[f];
    if (ghost < grid->build.idx_last_neig) continue;
    const std::uint32_t orig = grid->cell.data[zone->stack.face_cell_0[f]].orig;
    const cluster_part_t* p = part_at(c, cluster_part_of_cell(c, orig));
    // A ghost takes only zone and rank; its index stays kNone.
    set_owner(&grid->cell.data[ghost], kNone, static_cast<std::uint32_t>(p->zone), static_cast<std::uint32_t>(p->rank));
  }
  // The zone named for a cell of this rank must exist here.
  for (std::uint32_t i = 0; i < grid->build.idx_last_neig; ++i) {
    const uns_cell_t& cell = grid->cell.data[i];
    // Only this rank's zones can be checked, as zone_count() says nothing about other ranks.
    if (cell.owner_rank == rank && cell.owner_zone >= zone_count()) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
      return 0;
    }
  }
  return 1;
}

}  // namespace

int cluster_read_parts(void*)
{
  const auto rank = static_cast<std::uint32_t>(mpi_designated_comm_rank());
  for (std::uint32_t i = 0; i < cluster_count(); ++i) {
    cluster_t* c = cluster_cluster(i);
    if (!read_cluster_parts(c, rank)) return 0;
    if (c->type != CLUSTER_UNSTRUCTURED) continue;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      // Numbering waits until all of this rank's parts of the cluster are read, and skips zones
      // belonging to other clusters, whose cell numbers refer to a different parts table.
      if (zone->cluster == c->position && !number_owners(c, zone, rank)) return 0;
    }
  }
  return 1;
}
