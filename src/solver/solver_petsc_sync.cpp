/*
 * Numbers the unknowns for PETSc, by cells for finite volumes and by nodes for finite elements.
 * Both ways count rows locally, zone by zone, and shift them by an exclusive prefix sum over the
 * ranks. Cells have a known owner, so one pass suffices and also yields the row sizes for
 * preallocation. Nodes have copies in several zones and ranks, so reductions over a cluster-wide
 * key first choose an owner; after numbering, the same round runs again to carry the owner's row
 * to every copy. Nearly every step is collective, so the ranks must make the same calls in the
 * same order.
 */
#include "solver/solver_petsc_sync.h"

#include <mpi.h>

#include <algorithm>
#include <new>
#include <vector>

#include "core/kavex.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "grid/cluster.h"
#include "zone/zone.h"

namespace {

bool is_unstructured(const zone_t* zone) { return zone->grid_kind == CLUSTER_UNSTRUCTURED; }

// Counts the distinct face neighbours of own cell c into the row's diagonal
// and off-diagonal parts.
void count_row(const zone_t* zone, std::uint32_t c, std::vector<std::uint32_t>* seen, std::int32_t* diag,
               std::int32_t* off_diag)
{
  const uns_grid_t& g = zone->grid.uns;
  const uns_cell_t& cell = g.cell.data[c];
  // The caller passes one buffer for all cells; clearing it keeps its memory from row to row.
  seen->clear();
  *diag = 1;
  *off_diag = 0;
  for (std::uint32_t k = 0; k < cell.cell_face_count; ++k) {
    const std::uint32_t f = g.cell_face.data[cell.cell_face_first + k];
    const std::uint32_t first = zone->stack.face_cell_0[f];
    // A face stores its two cells in either order, so the neighbour is whichever of them is not c.
    const std::uint32_t other = first == c ? zone->stack.face_cell_1[f] : first;
    // Indices from idx_last_neig on are boundary ghosts, which have no column in the matrix.
    if (other >= g.build.idx_last_neig || other == c) continue;
    // Two cells may share several faces but only one block. A cell with two faces to one neighbour
    // on this rank, three to others on this rank and one to a cell of another rank gets diag = 1 +
    // 1 + 3 = 5 and off_diag = 1.
    if (std::find(seen->begin(), seen->end(), other) != seen->end()) continue;
    seen->push_back(other);
    // Ownership and not the zone decides, so a halo cell owned by this same rank through another
    // zone belongs to the diagonal part.
    if (g.cell.data[other].owner_rank == cell.owner_rank)
      ++*diag;
    else
      ++*off_diag;
  }
}

// Works in two passes: the first sums the own cells to size the count arrays, the second numbers
// the cells and fills the counts. When memory runs out it returns 0 with n = 0 before any cell is
// numbered.
int number_rows(solver_petsc_t* petsc)
{
  std::uint32_t n = 0;
  if (system_count(PARALLEL_SOLVER_FV) > 0)
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      if (is_unstructured(zone)) n += zone->grid.uns.build.idx_last_own;
    }
  try {
    petsc->rank_diag.assign(n, 0);
    petsc->rank_off_diag.assign(n, 0);
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               static_cast<std::size_t>(n) * 2 * sizeof(std::int32_t));
    petsc->n = 0;
    return 0;
  }
  petsc->n = n;
  std::vector<std::uint32_t> seen;
  std::uint32_t idx = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (!is_unstructured(zone)) continue;
    uns_grid_t& g = zone->grid.uns;
    // Without finite-volume systems n is 0, so no cell is numbered and the loop below marks them
    // all UNS_PETSC_NONE.
    const std::uint32_t own = n > 0 ? g.build.idx_last_own : 0;
    // idx is not reset between zones: with 100 and 50 own cells the zones get rows 0 to 99 and 100
    // to 149.
    for (std::uint32_t c = 0; c < own; ++c, ++idx) {
      g.cell.data[c].petsc_local = idx;
      count_row(zone, c, &seen, &petsc->rank_diag[idx], &petsc->rank_off_diag[idx]);
    }
    for (std::uint32_t c = own; c < g.cell.nelements; ++c)
      g.cell.data[c].petsc_local = g.cell.data[c].petsc_global = UNS_PETSC_NONE;
  }
  // The arrays were sized by the first pass, so the second must number exactly as many rows.
  kavex_assert_msg(idx == n, "idx_local == ncells");
  return 1;
}

}  // namespace

success_t solver_finite_volume_petsc_sync()
{
  solver_petsc_t* petsc = &g_solver.solver[PARALLEL_SOLVER_FV].petsc;
  // Cleared first, so N stays 0 on every early return.
  petsc->N = 0;
  // The ranks agree here so that none enters the sums below while another has given up.
  if (!mpi_and_reduce_own(number_rows(petsc))) return 0;
  // The rank's rows follow those of the ranks before it.
  std::uint32_t offset = 0, total = 0;
  const std::uint32_t mine = petsc->n;
  // With 100, 150 and 80 rows on three ranks, the offsets are 0, 100 and 250 and the total is 330.
  if (MPI_Exscan(&mine, &offset, 1, MPI_UINT32_T, MPI_SUM, g_designated_comm) != MPI_SUCCESS ||
      MPI_Allreduce(&mine, &total, 1, MPI_UINT32_T, MPI_SUM, g_designated_comm) != MPI_SUCCESS) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, "solver_finite_volume_petsc_sync");
    return 0;
  }
  if (mpi_designated_comm_rank() == 0) offset = 0;  // MPI leaves rank 0's scan undefined
  petsc->N = total;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (!is_unstructured(zone)) continue;
    uns_grid_t& g = zone->grid.uns;
    for (std::uint32_t c = 0; c < g.build.idx_last_own; ++c)
      if (g.cell.data[c].petsc_local != UNS_PETSC_NONE) g.cell.data[c].petsc_global = offset + g.cell.data[c].petsc_local;
  }
  return 1;
}

namespace {

// The largest 32-bit value, so in the minimum over ranks it loses to any real claim.
constexpr std::uint32_t kUnowned = 0xFFFFFFFFu;
constexpr int kMaxUnownedReports = 24;

// Node keys: each cluster's nodes follow those of the clusters before it.
std::vector<std::uint32_t> cluster_node_offsets(std::uint32_t* total)
{
  const int own = parallel_designation();
  std::vector<std::uint32_t> offset;
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < cluster_count_of(own); ++i) {
    offset.push_back(sum);
    // Clusters of 10, 20 and 5 nodes get the offsets 0, 10 and 30 and a total of 35, so offset +
    // orig is unique across clusters.
    sum += cluster_of(own, i)->nnodes;
  }
  *total = sum;
  return offset;
}

// A copy may be claimed when the zone may own it and it touches an own cell.
bool claimable(const uns_grid_t& g, const uns_node_t& node)
{
  if (!(node.flags & UNS_NODE_COMPLETE)) return false;
  for (std::uint32_t k = 0; k < node.node_cell_count; ++k)
    if (g.node_cell.data[node.node_cell_first + k] < g.build.idx_last_own) return true;
  return false;
}

int allreduce(std::vector<std::uint32_t>* v, MPI_Op op)
{
  // The vectors must have the same length on every rank, so an empty one is skipped by all of them
  // alike.
  if (v->empty()) return 1;
  return MPI_Allreduce(MPI_IN_PLACE, v->data(), static_cast<int>(v->size()), MPI_UINT32_T, op, g_designated_comm) ==
         MPI_SUCCESS;
}

// The first 24 keys without an owner, on the master; 0 when there is one.
int report_unowned(const std::vector<std::uint32_t>& owner_rank, const std::vector<std::uint32_t>& offset)
{
  int reported = 0;
  const int own = parallel_designation();
  for (std::size_t key = 0; key < owner_rank.size(); ++key) {
    if (owner_rank[key] != kUnowned) continue;
    // Keys past the limit are still counted but no longer printed. Every rank scans the same
    // reduced array and so reaches the same result.
    if (reported++ >= kMaxUnownedReports) continue;
    if (mpi_designated_comm_rank() != 0) continue;
    // The cluster is the last one whose offset is not above the key: with offsets 0, 10 and 30,
    // key 12 gives cluster 1 and node 2.
    const std::size_t c = static_cast<std::size_t>(std::upper_bound(offset.begin(), offset.end(), key) - offset.begin()) - 1;
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 2, cluster_of(own, static_cast<std::uint32_t>(c))->path,
               static_cast<unsigned long>(key - offset[c]));
  }
  return reported == 0;
}

// Settles ownership through arrays indexed by node key. Each rank enters its claims, a minimum
// picks the winning rank, and sums spread the winner's zone, index and row. Nodes are written only
// after all of this has succeeded.
int node_owners()
{
  std::uint32_t nkeys = 0;
  const std::vector<std::uint32_t> offset = cluster_node_offsets(&nkeys);
  const auto me = static_cast<std::uint32_t>(mpi_designated_comm_rank());
  // This rank's claims: the first claimable copy of every key, zones in order.
  std::vector<std::uint32_t> owner_rank(nkeys, kUnowned), owner_zone(nkeys, 0), owner_index(nkeys, 0),
      value(nkeys, 0);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    if (!is_unstructured(zone) || zone->cluster >= offset.size()) continue;
    const uns_grid_t& g = zone->grid.uns;
    for (std::uint32_t n = 0; n < g.node.nelements; ++n) {
      const uns_node_t& node = g.node.data[n];
      const std::uint32_t key = offset[zone->cluster] + node.orig;
      // The first claim on this rank stands, so the order of zones and nodes breaks ties within a
      // rank.
      if (key >= nkeys || owner_rank[key] != kUnowned || !claimable(g, node)) continue;
      owner_rank[key] = me;
      owner_zone[key] = z;
      owner_index[key] = n;
      // A row of -1 travels as 0xFFFFFFFF and turns back into -1 in the cast when the nodes are
      // written.
      value[key] = static_cast<std::uint32_t>(node.fe_global_row);
    }
  }
  // The lowest claiming rank owns the key; only it keeps its claim.
  std::vector<std::uint32_t> winner = owner_rank;
  if (!allreduce(&winner, MPI_MIN)) return 0;
  // With all losers at zero, the sums simply carry the winner's values. If ranks 1 and 3 claim a
  // key, rank 3 clears its entries and every rank receives those of rank 1.
  for (std::uint32_t key = 0; key < nkeys; ++key)
    if (winner[key] != me) owner_zone[key] = owner_index[key] = value[key] = 0;
  if (!allreduce(&owner_zone, MPI_SUM) || !allreduce(&owner_index, MPI_SUM) || !allreduce(&value, MPI_SUM)) return 0;
  if (!mpi_and_reduce_own(report_unowned(winner, offset))) return 0;

  std::uint32_t owned = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (!is_unstructured(zone) || zone->cluster >= offset.size()) continue;
    uns_grid_t& g = zone->grid.uns;
    for (std::uint32_t n = 0; n < g.node.nelements; ++n) {
      uns_node_t& node = g.node.data[n];
      const std::uint32_t key = offset[zone->cluster] + node.orig;
      node.owner_rank = winner[key];
      node.owner_zone = owner_zone[key];
      node.owner_index = owner_index[key];
      node.fe_global_row = static_cast<std::int32_t>(value[key]);
      // Rank alone is not enough, since several zones of this rank may hold copies of the node.
      const bool mine = winner[key] == me && owner_zone[key] == z && owner_index[key] == n;
      // Losing copies have the flag cleared, so a repeated call leaves no stale owner behind.
      node.flags = static_cast<std::uint8_t>(mine ? node.flags | UNS_NODE_OWNED : node.flags & ~UNS_NODE_OWNED);
      owned += mine;
    }
  }
  solver_petsc_t& petsc = g_solver.solver[PARALLEL_SOLVER_FE].petsc;
  petsc.N = nkeys;
  petsc.n = owned;
  return 1;
}

// Every part's smallest and largest owned node number, from the part's rank.
int share_node_spans()
{
  const int own = parallel_designation();
  const auto me = static_cast<std::int32_t>(mpi_designated_comm_rank());
  for (std::uint32_t i = 0; i < cluster_count_of(own); ++i) {
    cluster_t* c = cluster_of(own, i);
    for (std::uint64_t k = 0; k < c->parts.count; ++k) {
      auto* part = static_cast<cluster_part_t*>(global_array_at(&c->parts, k));
      // An empty span. A part without owned nodes keeps it and ends with node_min = -1 and
      // node_max = 0.
      std::uint32_t span[2] = {kUnowned, 0};
      if (part->rank == me && part->zone >= 0 && static_cast<std::uint32_t>(part->zone) < zone_count()) {
        const uns_grid_t& g = zone_zone(static_cast<std::uint32_t>(part->zone))->grid.uns;
        for (std::uint32_t n = 0; n < g.node.nelements; ++n)
          if (g.node.data[n].flags & UNS_NODE_OWNED) {
            span[0] = std::min(span[0], g.node.data[n].orig);
            span[1] = std::max(span[1], g.node.data[n].orig);
          }
      }
      // One broadcast per part from the part's rank, so every rank must walk clusters and parts in
      // the same order.
      if (MPI_Bcast(span, 2, MPI_UINT32_T, part->rank, g_designated_comm) != MPI_SUCCESS) return 0;
      part->node_min = static_cast<std::int32_t>(span[0]);
      part->node_max = static_cast<std::int32_t>(span[1]);
    }
  }
  return 1;
}

}  // namespace

int solver_finite_elements_node_owners()
{
  if (system_count(PARALLEL_SOLVER_FE) == 0) return 1;
  int ok = 0;
  try {
    ok = node_owners();
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::size_t{0});
  }
  return mpi_and_reduce_own(ok);
}

int solver_finite_elements_petsc_sync()
{
  if (!system_time_march_is_petsc(g_time_march)) return 1;
  return solver_finite_elements_number_rows();
}

// Runs the ownership round twice. The first settles who owns each node, and the rows it carries
// are overwritten below; the second makes the same choice, as the claims do not depend on rows,
// and copies the new global rows to the other copies.
int solver_finite_elements_number_rows()
{
  solver_petsc_t& petsc = g_solver.solver[PARALLEL_SOLVER_FE].petsc;
  petsc.N = petsc.n = 0;
  if (!solver_finite_elements_node_owners()) return 0;
  std::uint32_t running = 0, rows = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (!is_unstructured(zone)) continue;
    uns_grid_t& g = zone->grid.uns;
    for (std::uint32_t n = 0; n < g.node.nelements; ++n) {
      uns_node_t& node = g.node.data[n];
      node.fe_global_row = -1;
      // fe_index counts every node and fe_owned_row only the owned ones: for owned, copy, owned
      // they are 0, 1, 2 and 0, -1, 1.
      node.fe_index = running++;
      node.fe_owned_row = (node.flags & UNS_NODE_OWNED) ? static_cast<std::int32_t>(rows++) : -1;
    }
  }
  std::uint32_t offset = 0;
  if (MPI_Exscan(&rows, &offset, 1, MPI_UINT32_T, MPI_SUM, g_designated_comm) != MPI_SUCCESS) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, "solver_finite_elements_petsc_sync");
    return mpi_and_reduce_own(0);
  }
  // The exclusive scan leaves the first rank's result undefined, so it is set by hand.
  if (mpi_designated_comm_rank() == 0) offset = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (!is_unstructured(zone)) continue;
    uns_grid_t& g = zone->grid.uns;
    for (std::uint32_t n = 0; n < g.node.nelements; ++n)
      if (g.node.data[n].fe_owned_row >= 0)
        g.node.data[n].fe_global_row = static_cast<std::int32_t>(offset) + g.node.data[n].fe_owned_row;
  }
  // The second round hands the owners' rows to the copies.
  if (!solver_finite_elements_node_owners()) return 0;
  // Comes last because the spans are read from the final UNS_NODE_OWNED flags.
  return mpi_and_reduce_own(share_node_spans());
}
