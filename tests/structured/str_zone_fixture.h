#pragma once
// A zone of grid kind 1 built as a run would build one: a cluster of type
// structured, zone_new (which makes the structured storage through the
// installed zone operations), a block of nodes, the boundary conditions of
// the block's six sides on its ghost cells, the zone's storage
// (zone_alloc_stack, from the slot claims of the systems declared before)
// and its geometry (zone_geom).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "core/parallel.h"
#include "grid/cluster.h"
#include "structured/p3d.h"
#include "structured/str_grid.h"
#include "structured/str_zone.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace str_fixture {

using point_f = std::function<p3d_point_t(int, int, int)>;

inline std::vector<p3d_point_t> points_of(int ni, int nj, int nk, const point_f& at)
{
  std::vector<p3d_point_t> p;
  for (int k = 0; k < nk; ++k)
    for (int j = 0; j < nj; ++j)
      for (int i = 0; i < ni; ++i) p.push_back(at(i, j, k));
  return p;
}

// Registers the structured cluster and makes its zone on this rank; null
// after a failure (reported by the test).
inline zone_t* structured_zone(const char* name = "block")
{
  cluster_t* c = cluster_register(PARALLEL_SOLVER_FV);
  if (!c) return nullptr;
  c->type = CLUSTER_STRUCTURED;
  c->name = strdup(name);
  const std::uint32_t z = zone_new(c->position, 0, 0);
  return z == ZONE_NONE ? nullptr : zone_zone(z);
}

// Fills the zone with the block, its sides' conditions, its storage and its
// geometry; 1 when every step succeeded.
inline int fill(zone_t* zone, int ni, int nj, int nk, const point_f& at, const std::int32_t sides[6])
{
  const std::vector<p3d_point_t> p = points_of(ni, nj, nk, at);
  if (!str_grid_set_block(zone->str, ni, nj, nk, p.data())) return 0;
  str_zone_adopt_block(zone);
  str_zone_set_sides(zone, sides);
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  w.cluster = cluster_cluster(zone->cluster);
  if (!zone_alloc_stack(&w)) return 0;
  w.user = reinterpret_cast<void*>(static_cast<std::uintptr_t>(ZONE_GEOM_ALL));
  return zone_geom(&w);
}

}  // namespace str_fixture
