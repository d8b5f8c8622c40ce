// Zone tasks of the geometry: "zone_geom", "zone_geom_span" and
// "zone_geom_2d_width".
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/kavex.h"
#include "core/log.h"
#include "grid/cluster.h"
#include "numerics/axis.h"
#include "zone/uns_zone_geometry.h"
#include "zone/zone_structured.h"
#include "zone/zone_tasks.h"

zone_span_t g_zone_span;
double g_zone_2d_width = 1.0;

// Inverted extremes let the first box that zone_geom_span folds in replace them on every axis, so
// the reset has to come before that pass. Until a box is folded in, min stays above max.
void zone_span_reset()
{
  for (int a = 0; a < 3; ++a) {
    g_zone_span.min[a] = DBL_MAX;
    g_zone_span.max[a] = -DBL_MAX;
  }
}

namespace {

// A cell without volume cannot be solved on: name it by its record in the
// cell file of its cluster. Each cell is checked by the zone that owns it.
int check_volumes(const zone_t* zone, const cluster_t* cluster)
{
  const zone_field_t& volume = zone->stack.cell[ZONE_CELL_VOLUME];
  int ok = 1;
  for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
    // Testing for a good volume rather than a bad one also catches NaN, which fails the comparison
    // with zero. The loop goes on after a hit, so each bad cell gets its own message.
    if (volume[c] > 0.0 && std::isfinite(volume[c])) continue;
    const std::string path = std::string(cluster->path) + ".cel+32";
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(zone->grid.uns.cell.data[c].orig) + 1);
    ok = 0;
  }
  return ok;
}

}  // namespace

success_t zone_geom(zone_worker_t* worker)
{
  // The flags travel in the value of the user pointer itself, which must not be dereferenced.
  const auto flags = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(worker->user));
  cluster_t* cluster = worker->cluster;
  // With the moving-only flag, a cluster at rest keeps the geometry it has and the task counts as
  // a success.
  if ((flags & ZONE_GEOM_MOVING_ONLY) && cluster->movement.ismovement != LG_TRUE) return 1;
  zone_t* zone = worker->zone;
  switch (zone->grid_kind) {
    case CLUSTER_UNSTRUCTURED:
      if (!uns_zone_geometry(cluster->name, zone, 0, flags & 0xff)) return 0;
      return (flags & ZONE_GEOM_CELL_VOLUMES) ? check_volumes(zone, cluster) : 1;
    case CLUSTER_STRUCTURED:
      return zone_structured_geometry(zone);
    case 0:
      return uni_grid_geom(zone);
    default:
      return 1;
  }
}

success_t zone_geom_span(zone_worker_t* worker)
{
  zone_t* zone = worker->zone;
  if (zone->grid_kind == CLUSTER_STRUCTURED) {
    double lo[3], hi[3];
    if (!zone_structured_bounds(zone, lo, hi)) return 0;
    for (int a = 0; a < 3; ++a) {
      if (lo[a] < g_zone_span.min[a]) g_zone_span.min[a] = lo[a];
      if (hi[a] > g_zone_span.max[a]) g_zone_span.max[a] = hi[a];
    }
    return 1;
  }
  kavex_assert_msg(zone->grid_kind == CLUSTER_UNSTRUCTURED, "(0)");
  if (!uns_zone_bounding_box(zone)) return 0;
  // A zone without own cells has no extent; its zero box must not widen the run's.
  if (zone->grid.uns.build.idx_last_own == 0) return 1;
  for (int a = 0; a < 3; ++a) {
    if (zone->grid.uns.span_min[a] < g_zone_span.min[a]) g_zone_span.min[a] = zone->grid.uns.span_min[a];
    if (zone->grid.uns.span_max[a] > g_zone_span.max[a]) g_zone_span.max[a] = zone->grid.uns.span_max[a];
  }
  return 1;
}

// Takes the extent of the zone's first cell along the first inactive axis as the width: nodes at 0
// and 0.1 there give 0.1. Each call overwrites the global, so the last zone visited decides it.
success_t zone_geom_2d_width(zone_worker_t* worker)
{
  const zone_t* zone = worker->zone;
  int axis = -1;
  for (int a = 0; a < 3 && axis < 0; ++a)
    if (!g_axis_active.axis[a]) axis = a;
  // With three active axes there is no flat direction to measure.
  if (axis < 0) {
    g_zone_2d_width = 1.0;
    return 1;
  }
  double lo = DBL_MAX, hi = -DBL_MAX;
  const uns_grid_t& grid = zone->grid.uns;
  if (zone->grid_kind == CLUSTER_UNSTRUCTURED && grid.cell.nelements > 0) {
    const uns_cell_t& first = grid.cell.data[0];
    for (std::uint32_t k = 0; k < first.cell_node_count; ++k) {
      // Coordinates lie as x, y, z per node: node 5 on axis 2 is entry 17.
      const double x = grid.node_xyz[3 * std::size_t{grid.cell_node.data[first.cell_node_first + k]} + axis];
      if (x < lo) lo = x;
      if (x > hi) hi = x;
    }
  }
  g_zone_2d_width = hi - lo;
  return 1;
}
