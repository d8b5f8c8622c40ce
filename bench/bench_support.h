#pragma once
// What the zone benchmarks share: every rank in the finite-volume group with
// the lists the grid road uses emptied, and the figure of the slowest rank.
#include <malloc.h>
#include <mpi.h>

#include <fstream>
#include <string>

#include "bc/bc.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "grid/cluster.h"
#include "solver/solver.h"
#include "numerics/numutil_affine.h"
#include "zone/cluster_read.h"
#include "zone/zone.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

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

// Adds the converted grid at prefix as cluster `name` and runs the start-up
// from "Cluster Read" to the geometry; 1 on every rank or 0.
inline int read_cluster(const char* name, const std::string& prefix)
{
  transform_t t;
  numutil_affine_identity(&t);
  int ok = cluster_add(1, name, prefix.c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr, nullptr,
                       PARALLEL_SOLVER_FV) != nullptr;
  ok = ok && parallel_run_world_mstr_first(cluster_read, nullptr) && parallel_run_world_all(cluster_split, nullptr);
  ok = ok && parallel_run_world_all(cluster_read_parts, nullptr);
  return ok && ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr) &&
         ZONE_WORKER_RUN(g_designation, zone_geom, reinterpret_cast<void*>(std::uintptr_t{ZONE_GEOM_ALL}));
}

// The process's peak resident set starts again from its present size
// (Linux: "5" to clear_refs), the heap's free memory given back first, so a
// later peak_resident_bytes() leaves out what a set-up before this call
// held and freed. false where the kernel does not offer it.
inline bool restart_peak_resident()
{
  malloc_trim(0);
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return out.good();
}

// The process's peak resident set since it started or since the last
// restart_peak_resident(), in bytes (VmHWM); 0 when unknown.
inline double peak_resident_bytes()
{
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  return 0.0;
}

// The largest of the ranks' values.
inline double slowest(double mine)
{
  double all = 0.0;
  MPI_Allreduce(&mine, &all, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  return all;
}

// The mean of the ranks' values.
inline double mean_over_ranks(double mine)
{
  double sum = 0.0;
  MPI_Allreduce(&mine, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  int ranks = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  return sum / ranks;
}

}  // namespace bench
