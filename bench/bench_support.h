#pragma once
// What the zone benchmarks share: every rank in the finite-volume group with
// the lists the grid road uses emptied, and the figure of the slowest rank.
#include <mpi.h>

#include "bc/bc.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "grid/cluster.h"
#include "solver/solver.h"
#include "zone/zone.h"

namespace bench {

inline void start_finite_volume_lists()
{
  for (int r = 0; r < g_world_size; ++r) parallel_set_rank_designation(r, PARALLEL_SOLVER_FV);
  parallel_split();
  unique_init();
  solver_init();
  system_init();
  bc_init();
  cluster_init();
  zone_init();
}

// The largest of the ranks' values.
inline double slowest(double mine)
{
  double all = 0.0;
  MPI_Allreduce(&mine, &all, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  return all;
}

}  // namespace bench
