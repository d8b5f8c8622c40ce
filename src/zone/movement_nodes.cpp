#include "zone/movement_nodes.h"

#include "core/global_settings.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/solver_state.h"
#include "grid/cluster.h"
#include "zone/zone.h"

namespace {

constexpr std::size_t kNodeStride = 3;

double* node_coordinates(zone_t* zone) { return zone->node_xyz; }

// The zone's backup arrays, or false when the layout gave it none.
bool backups_of(zone_t* zone, zone_field_t b[3])
{
  for (int a = 0; a < 3; ++a) b[a] = zone->stack.node[ZONE_NODE_BACKUP + a];
  return b[0] && b[1] && b[2];
}

int internal_error(long line)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, line);
  return 0;
}

}  // namespace

int movement_prepare()
{
  if (g_moving_grid != 1) return 1;
  for (std::uint32_t a = 0; a < 3; ++a) g_solver.solver[PARALLEL_SOLVER_FV].node_slots[ZONE_NODE_BACKUP + a] = -2;
  return 1;
}

// Zones of a layout without backups (the finite-element side) have no node
// motion to start from; only the node update needs them.
success_t movement_backup_nodes(zone_worker_t* worker)
{
  if (worker->cluster->movement.ismovement != LG_TRUE) return 1;
  zone_t* zone = worker->zone;
  zone_field_t b[3];
  if (zone->nnodes == 0 || !backups_of(zone, b)) return 1;
  movement_backup_points(zone->nnodes, node_coordinates(zone), kNodeStride, b[0], b[1], b[2]);
  return 1;
}

success_t movement_backup_cells(zone_worker_t* worker)
{
  zone_t* zone = worker->zone;
  for (int a = 0; a < 3; ++a) zone->centroid_backup[a] = zone->stack.cell[ZONE_CELL_X + a];
  return 1;
}

success_t movement_update_nodes(zone_worker_t* worker)
{
  const movement_t& motion = worker->cluster->movement;
  if (!motion.ismovement) return 1;
  // The state and the solver's time part ways only through a fault; placing
  // the grid at another time would go on silently with a wrong geometry.
  if (g_solver.report.dualtime != motion.states[0].time) return internal_error(__LINE__);
  zone_t* zone = worker->zone;
  if (zone->nnodes == 0) return 1;
  zone_field_t b[3];
  if (!backups_of(zone, b)) return internal_error(__LINE__);
  movement_place_points(&motion, zone->nnodes, b[0], b[1], b[2], node_coordinates(zone), kNodeStride);
  return 1;
}


void movement_backup_points(std::size_t n, const double* xyz, std::size_t stride, zone_field_t bx, zone_field_t by,
                            zone_field_t bz)
{
  for (std::size_t i = 0; i < n; ++i) {
    const double* p = xyz + stride * i;
    bx[static_cast<std::uint32_t>(i)] = p[0];
    by[static_cast<std::uint32_t>(i)] = p[1];
    bz[static_cast<std::uint32_t>(i)] = p[2];
  }
}

void movement_place_points(const movement_t* movement, std::size_t n, zone_field_t bx, zone_field_t by,
                           zone_field_t bz, double* xyz, std::size_t stride)
{
  for (std::size_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::uint32_t>(i);
    const double b[3] = {bx[k], by[k], bz[k]};
    movement_place_point(movement, 0, b, xyz + stride * i);
  }
}

void fe_grid_zero(std::uint32_t n, const zone_field_t inc[3])
{
  for (int a = 0; a < 3; ++a)
    for (std::uint32_t i = 0; i < n; ++i) inc[a][i] = 0.0;
}

void fe_grid_load(std::uint32_t n, double* xyz, std::size_t stride, const zone_field_t inc[3], const zone_field_t acc[3])
{
  for (std::uint32_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) {
      xyz[stride * i + a] += inc[a][i];
      acc[a][i] += inc[a][i];
    }
}

void fe_grid_update(std::uint32_t n, double* xyz, std::size_t stride, const zone_field_t inc[3],
                    const zone_field_t acc[3])
{
  for (std::uint32_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) {
      xyz[stride * i + a] += inc[a][i];
      acc[a][i] += inc[a][i];
      inc[a][i] = acc[a][i];
    }
}

void fe_grid_apply_masks(std::uint32_t n, const zone_field_t mask[3], const zone_field_t inc[3])
{
  for (int a = 0; a < 3; ++a)
    for (std::uint32_t i = 0; i < n; ++i)
      if (mask[a][i] == 1.0) inc[a][i] = 0.0;
}
