#pragma once
// What the solver tests share: the values of every rank on every rank, and
// the release of what an exchange test left behind.
#include <mpi.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/solver_state.h"
#include "solver/solver_exchange.h"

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

}  // namespace solver_test
