#pragma once
// The grid-cache keys that world rank 0 registered while converting,
// given to every other rank, as the start-up broadcasts them.
#include <cstdint>

#include "core/parallel.h"
#include "grid/cluster.h"

namespace star_test {

inline void spread_cache_keys()
{
  std::uint32_t count = cluster_name_count();
  mpi_bcast_uint(PARALLEL_ALL, &count, 1, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    cluster_name_t entry{};
    if (g_world_rank == 0) entry = *cluster_name_entry(i);
    mpi_bcast_uint(PARALLEL_ALL, &entry.id, 1, 0);
    mpi_bcast_char(PARALLEL_ALL, entry.name, CLUSTER_NAME_LENGTH, 0);
    if (g_world_rank != 0) cluster_name_set(entry.id, entry.name);
  }
}

}  // namespace star_test
