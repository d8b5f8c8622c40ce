#pragma once
// What the zone tests need around them on real ranks: every rank in the
// finite-volume group, the registries the grid road uses emptied, the
// boundary conditions of the fixture's patches, and a grid written once by
// world rank 0 into a directory every rank sees.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bc/bc.h"
#include "core/global_settings.h"
#include "core/kavex.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "grid/cluster.h"
#include "grid_fixture.h"
#include "numerics/axis.h"
#include "solver/solver.h"
#include "support/run_command.h"
#include "zone/cluster_read.h"
#include "zone/movement_nodes.h"
#include "zone/zone.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace zone_env {

inline void designate_all_fv()
{
  if (g_designated_comm != MPI_COMM_WORLD) MPI_Comm_free(&g_designated_comm);
  g_designated_comm = MPI_COMM_WORLD;
  g_designation = PARALLEL_MAX;
  for (int r = 0; r < g_world_size; ++r) {
    parallel_set_rank_designation(r, PARALLEL_SOLVER_FV);
    parallel_set_rank_parts(r, -1);
    parallel_set_rank_threads(r, 1);
    parallel_set_rank_load(r, 1.0);
  }
  parallel_split();
}

// A directory made by world rank 0, its name known to every rank.
inline std::string shared_dir(const std::string& tag)
{
  char name[512] = {0};
  if (g_world_rank == 0) std::snprintf(name, sizeof(name), "%s", kavex_test::make_temp_dir(tag).c_str());
  MPI_Bcast(name, sizeof(name), MPI_CHAR, 0, MPI_COMM_WORLD);
  return name;
}

inline transform_t identity()
{
  transform_t t;
  numutil_affine_identity(&t);
  return t;
}

// World rank 0 writes the grid; the others wait for it.
inline grid_fixture::written_t write_shared(const std::string& prefix, const grid_fixture::mesh_t& mesh, int nparts)
{
  grid_fixture::written_t w;
  if (g_world_rank == 0) w = grid_fixture::write_grid(prefix, mesh, nparts);
  std::uint32_t counts[4] = {w.ncells, w.nbnd, w.nnodes, w.nfaces};
  MPI_Bcast(counts, 4, MPI_UINT32_T, 0, MPI_COMM_WORLD);
  w.ncells = counts[0], w.nbnd = counts[1], w.nnodes = counts[2], w.nfaces = counts[3];
  return w;
}

inline void* geom_flags(unsigned flags) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(flags)); }

class Env : public testing::Test {
 protected:
  void SetUp() override
  {
    designate_all_fv();
    unique_init();
    solver_init();
    system_init();
    bc_init();
    for (const char* p : grid_fixture::kPatches) bc_pending_add(p, 0);
    cluster_init();
    zone_init();
    g_time_march = TIME_MARCH_EXPLICIT_EULER;
    g_dry_run = 0;
    g_tolerance_2d = 1e-9;
    g_axisymmetric = 0;
    g_least_squares_gradient = 0;
    g_solver.report.stage = 0;
    for (int a = 0; a < 3; ++a) g_axis_active.axis[a] = 1;
  }
  void TearDown() override
  {
    zone_free();
    cluster_free();
    bc_free();
    system_free();
    unique_free();
  }

  // Adds the cluster at prefix and runs the start-up steps from "Cluster
  // Read" to the geometry; the agreed flag.
  int read(const std::string& prefix, const transform_t& t = identity(), const char* name = "box")
  {
    return read_clusters({{name, prefix}}, t);
  }

  struct cluster_source_t {
    std::string name, prefix;
  };

  // Adds every cluster, then runs those start-up steps once over all of them,
  // as the program does (it reads each cluster's parts once).
  int read_clusters(const std::vector<cluster_source_t>& clusters, const transform_t& t = identity())
  {
    int ok = 1;
    for (const cluster_source_t& c : clusters)
      ok = ok && cluster_add(1, c.name.c_str(), c.prefix.c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr,
                             nullptr, PARALLEL_SOLVER_FV) != nullptr;
    if (!mpi_and_reduce(PARALLEL_ALL, ok)) return 0;
    if (!parallel_run_world_mstr_first(cluster_read, nullptr)) return 0;
    if (!parallel_run_world_all(cluster_split, nullptr)) return 0;
    if (!parallel_run_world_all(cluster_read_parts, nullptr)) return 0;
    if (!ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr)) return 0;
    return ZONE_WORKER_RUN(g_designation, zone_geom, geom_flags(ZONE_GEOM_ALL));
  }

  // The same for one cluster moving by `motion` (kept by the caller), its
  // nodes and cell centres saved as read (the program's start-up).
  int read_moving(const std::string& prefix, movement_t* motion, const char* name = "box")
  {
    const transform_t t = identity();
    const int ok = cluster_add(1, name, prefix.c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, motion, nullptr,
                               PARALLEL_SOLVER_FV) != nullptr;
    if (!mpi_and_reduce(PARALLEL_ALL, ok)) return 0;
    if (!parallel_run_world_mstr_first(cluster_read, nullptr)) return 0;
    if (!parallel_run_world_all(cluster_split, nullptr)) return 0;
    if (!parallel_run_world_all(cluster_read_parts, nullptr)) return 0;
    movement_prepare();
    if (!(ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr) &&
          ZONE_WORKER_RUN(g_designation, movement_backup_nodes, nullptr) &&
          ZONE_WORKER_RUN(g_designation, movement_backup_cells, nullptr)))
      return 0;
    movement_prepare();
    return ZONE_WORKER_RUN(g_designation, zone_geom, geom_flags(ZONE_GEOM_ALL)) &&
           ZONE_WORKER_RUN(g_designation, movement_backup_nodes, nullptr) &&
           ZONE_WORKER_RUN(g_designation, movement_backup_cells, nullptr);
  }
};

}  // namespace zone_env
