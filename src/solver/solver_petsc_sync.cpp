#include "solver/solver_petsc_sync.h"

#include <mpi.h>

#include <algorithm>
#include <new>
#include <vector>

#include "core/kavex.h"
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
  seen->clear();
  *diag = 1;
  *off_diag = 0;
  for (std::uint32_t k = 0; k < cell.cell_face_count; ++k) {
    const std::uint32_t f = g.cell_face.data[cell.cell_face_first + k];
    const std::uint32_t first = zone->stack.face_cell_0[f];
    const std::uint32_t other = first == c ? zone->stack.face_cell_1[f] : first;
    if (other >= g.build.idx_last_neig || other == c) continue;
    if (std::find(seen->begin(), seen->end(), other) != seen->end()) continue;
    seen->push_back(other);
    if (g.cell.data[other].owner_rank == cell.owner_rank)
      ++*diag;
    else
      ++*off_diag;
  }
}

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
    const std::uint32_t own = n > 0 ? g.build.idx_last_own : 0;
    for (std::uint32_t c = 0; c < own; ++c, ++idx) {
      g.cell.data[c].petsc_local = idx;
      count_row(zone, c, &seen, &petsc->rank_diag[idx], &petsc->rank_off_diag[idx]);
    }
    for (std::uint32_t c = own; c < g.cell.nelements; ++c)
      g.cell.data[c].petsc_local = g.cell.data[c].petsc_global = UNS_PETSC_NONE;
  }
  kavex_assert_msg(idx == n, "idx_local == ncells");
  return 1;
}

}  // namespace

int solver_finite_volume_petsc_sync()
{
  solver_petsc_t* petsc = &g_solver.solver[PARALLEL_SOLVER_FV].petsc;
  petsc->N = 0;
  if (!mpi_and_reduce_own(number_rows(petsc))) return 0;
  // The rank's rows follow those of the ranks before it.
  std::uint32_t offset = 0, total = 0;
  const std::uint32_t mine = petsc->n;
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
