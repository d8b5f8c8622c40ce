/*
 * Puts the structured storage behind the zone operations that create, release, measure and bound a
 * zone. str_zone_install hands over the four functions; once the storage holds a block,
 * str_zone_adopt_block takes its counts into the zone, which the geometry operation needs before
 * it can copy cell centres and volumes into the zone's slots.
 */
#include "structured/str_zone.h"

#include <cfloat>
#include <new>

#include "core/log.h"
#include "structured/str_grid.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"
#include "zone/zone_structured.h"

namespace {

int create(zone_t* zone)
{
  zone->str = new (std::nothrow) str_grid_t{};
  if (!zone->str) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), sizeof(str_grid_t));
    return 0;
  }
  return str_grid_init(zone->str);
}

void release(zone_t* zone)
{
  str_grid_free(zone->str);
  delete zone->str;
  zone->str = nullptr;
}

// The kernels of the other layers read a cell's centre and volume from the
// zone's geometry slots: the storage's metrics are copied there.
void copy_cell_geometry(zone_t* zone)
{
  const zone_field_t* f = zone->stack.cell;
  // Without the centre slots, or before str_zone_adopt_block has made the counts agree, nothing is
  // copied and geometry still reports success.
  if (!f[ZONE_CELL_X] || zone->ncells != zone->str->cells.count) return;
  for (std::uint32_t c = 0; c < zone->ncells; ++c) {
    const str_cell_t& cell = zone->str->cells[c];
    f[ZONE_CELL_X][c] = cell.x;
    f[ZONE_CELL_Y][c] = cell.y;
    f[ZONE_CELL_Z][c] = cell.z;
    f[ZONE_CELL_VOLUME][c] = cell.volume;
    if (f[ZONE_CELL_VOLUME_WEIGHT]) f[ZONE_CELL_VOLUME_WEIGHT][c] = 1.0;
  }
}

int geometry(zone_t* zone)
{
  if (!str_grid_metrics(nullptr, zone->str, 0)) return 0;
  copy_cell_geometry(zone);
  return 1;
}

int bounds(const zone_t* zone, double lo[3], double hi[3])
{
  // A block without nodes returns these reversed bounds.
  for (int a = 0; a < 3; ++a) lo[a] = DBL_MAX, hi[a] = -DBL_MAX;
  for (const str_node_t& n : zone->str->nodes.data) {
    const double x[3] = {n.x, n.y, n.z};
    for (int a = 0; a < 3; ++a) {
      if (x[a] < lo[a]) lo[a] = x[a];
      if (x[a] > hi[a]) hi[a] = x[a];
    }
  }
  return 1;
}

}  // namespace

void str_zone_install() { zone_structured_install({create, release, geometry, bounds}); }

void str_zone_adopt_block(zone_t* zone)
{
  zone->ncells = zone->str->cells.count;
  zone->nnodes = zone->str->nodes.count;
  zone->nfaces = 0;
  zone->nface_passes = 1;
}

void str_zone_set_sides(zone_t* zone, const std::int32_t bc[6])
{
  str_grid_t* g = zone->str;
  const std::uint32_t interior = str_grid_interior_cells(g);
  for (int d = 0; d < 3; ++d)
    for (const str_face_t& f : g->faces[d].data) {
      // Low sides lie at cell_0 and high sides at cell_1: for d = 1 a ghost at cell_0 takes bc[2],
      // one at cell_1 takes bc[3].
      if (f.cell_0 != STR_NONE && f.cell_0 >= interior) g->cells[f.cell_0].bc = bc[2 * d];
      if (f.cell_1 != STR_NONE && f.cell_1 >= interior) g->cells[f.cell_1].bc = bc[2 * d + 1];
    }
}
