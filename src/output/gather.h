#pragma once
// The values of every rank of the own designation on its master, rank after
// rank (empty on the other ranks). Collective; 0 after message 42 when an
// MPI call fails (the caller agrees the flag).
#include <mpi.h>

#include <vector>

#include "core/log.h"
#include "core/parallel.h"

template <typename T>
int output_gather_on_master(const std::vector<T>& mine, MPI_Datatype type, std::vector<T>* all)
{
  const int nranks = mpi_designated_comm_size();
  int count = static_cast<int>(mine.size());
  std::vector<int> counts(nranks), offsets(nranks);
  all->clear();
  if (MPI_Gather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, mpi_bcast_root_own(), g_designated_comm) != MPI_SUCCESS) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, "MPI_Gather");
    return 0;
  }
  if (parallel_is_mstr()) {
    for (int r = 1; r < nranks; ++r) offsets[r] = offsets[r - 1] + counts[r - 1];
    all->resize(static_cast<std::size_t>(offsets[nranks - 1]) + counts[nranks - 1]);
  }
  if (MPI_Gatherv(mine.data(), count, type, all->data(), counts.data(), offsets.data(), type, mpi_bcast_root_own(),
                  g_designated_comm) != MPI_SUCCESS) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, "MPI_Gatherv");
    return 0;
  }
  return 1;
}
