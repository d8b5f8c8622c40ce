/*
 * Exchanges list lengths first, so ranks may hold different or zero amounts, then gathers the
 * values; both steps are collective, so every rank of MPI_COMM_WORLD must call it.
 */
#pragma once
// The values of every rank, in rank order, on every rank.
#include <mpi.h>

#include <cstdint>
#include <vector>

namespace solver_test {

inline std::vector<std::uint32_t> gather_all(const std::vector<std::uint32_t>& mine)
{
  int size = 0;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  int count = static_cast<int>(mine.size());
  std::vector<int> counts(static_cast<std::size_t>(size)), displs(counts.size() + 1, 0);
  MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD);
  // Counts 2, 0, 3 give displs 0, 2, 2, 5: the extra last entry is the total that sizes the
  // result.
  for (std::size_t r = 0; r < counts.size(); ++r) displs[r + 1] = displs[r] + counts[r];
  std::vector<std::uint32_t> all(static_cast<std::size_t>(displs.back()));
  MPI_Allgatherv(mine.data(), count, MPI_UINT32_T, all.data(), counts.data(), displs.data(), MPI_UINT32_T,
                 MPI_COMM_WORLD);
  return all;
}

}  // namespace solver_test
