/*
 * Keeps one inverse-distance weight per node-cell entry in an array owned by the zone. The build
 * sizes the array, fills it from the current nodes and centroids and then stamps it; readers get
 * the array only while that stamp matches the geometry.
 */
#include "zone/zone_node_weights.h"

#include <cmath>
#include <cstdlib>

#include "core/log.h"
#include "zone/zone_stack.h"

namespace {

// Keeps an array of the right length for refilling, else replaces it. Zero entries succeed without
// an array, and readers then see null.
int sized(zone_t* zone, std::uint64_t entries)
{
  zone_doubles_t& w = zone->node_weights;
  if (w.count == entries && w.data) return 1;
  zone_node_weights_release(zone);
  if (entries == 0) return 1;
  w.data = static_cast<double*>(std::malloc(entries * sizeof(double)));
  if (!w.data) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               static_cast<std::size_t>(entries * sizeof(double)));
    return 0;
  }
  w.count = entries;
  return 1;
}

}  // namespace

success_t zone_node_weights_build(zone_t* zone)
{
  if (zone->grid_kind != 2) return 1;
  const uns_grid_t& g = zone->grid.uns;
  if (!sized(zone, g.node_cell.nelements)) return 0;
  const zone_cell_geometry_t centroid = zone_cell_geometry(zone);
  double* w = zone->node_weights.data;
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
    const double* xn = zone_node_xyz(zone, n);
    const uns_node_t& rec = g.node.data[n];
    for (std::uint32_t k = 0; k < rec.node_cell_count; ++k) {
      const std::uint32_t e = rec.node_cell_first + k;
      const double* xc = centroid.of(g.node_cell.data[e]) + ZONE_CELL_X;
      // A centroid offset by (3, 4, 0) from the node gives 1 / 5 = 0.2.
      w[e] = 1.0 / std::sqrt((xn[0] - xc[0]) * (xn[0] - xc[0]) + (xn[1] - xc[1]) * (xn[1] - xc[1]) +
                             (xn[2] - xc[2]) * (xn[2] - xc[2]));
    }
  }
  // Stamped last, once every entry belongs to this geometry.
  zone->node_weights_stamp = zone->geometry_stamp;
  return 1;
}

const double* zone_node_weights(const zone_t* zone)
{
  const zone_doubles_t& w = zone->node_weights;
  // The stamps alone don't suffice: release sets the weights' stamp to 0, which can equal a
  // geometry stamp that was never raised.
  if (!w.data || zone->node_weights_stamp != zone->geometry_stamp) return nullptr;
  return w.data;
}

double zone_node_weights_bytes(const zone_t* zone)
{
  return static_cast<double>(zone->node_weights.count * sizeof(double));
}

void zone_node_weights_release(zone_t* zone)
{
  std::free(zone->node_weights.data);
  zone->node_weights = {};
  zone->node_weights_stamp = 0;
}
