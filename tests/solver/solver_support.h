#pragma once
// What the solver tests share: the values of every rank on every rank, and
// the release of what an exchange test left behind.
#include <mpi.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/solver_state.h"
#include "solver/solver_exchange.h"
#include "core/system_list.h"
#include "zone/zone_tasks.h"
#include "zone/zone_stack.h"
#include "gas/eos.h"

namespace solver_test {

// The exchange maps and the finite-volume packed-slot list.
inline void release_exchange()
{
  solver_exchange_free();
  solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FV];
  std::free(x.index[0]);
  x.index[0] = nullptr;
  x.count[0] = 0;
}

inline MPI_Datatype mpi_type_of(const std::uint32_t*) { return MPI_UINT32_T; }
inline MPI_Datatype mpi_type_of(const double*) { return MPI_DOUBLE; }

// The values of every rank, in rank order, on every rank.
template <class T>
std::vector<T> gather_all(const std::vector<T>& mine)
{
  int size = 0;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  int count = static_cast<int>(mine.size());
  std::vector<int> counts(static_cast<std::size_t>(size)), displs(counts.size() + 1, 0);
  MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD);
  for (std::size_t r = 0; r < counts.size(); ++r) displs[r + 1] = displs[r] + counts[r];
  std::vector<T> all(static_cast<std::size_t>(displs.back()));
  MPI_Allgatherv(mine.data(), count, mpi_type_of(mine.data()), all.data(), counts.data(), displs.data(),
                 mpi_type_of(all.data()), MPI_COMM_WORLD);
  return all;
}

// Per own cell of every zone, on every rank: its centroid's x and y, its
// pressure and one more value of its state, more(eos, q, p); four doubles a
// cell, in rank and zone order.
template <class More>
std::vector<double> own_cells_xy_p(system_t* sys, More more)
{
  const eos_t* eos = eos_get(0);
  std::vector<double> mine;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const double* s = q.of(c);
      const double p = eos->p_cons(eos, s[0], s[1], s[2], s[3], s[4], 0.0);
      mine.insert(mine.end(), {g.of(c)[ZONE_CELL_X], g.of(c)[ZONE_CELL_X + 1], p, more(eos, s, p)});
    }
  }
  return gather_all(mine);
}

}  // namespace solver_test
