#pragma once
// Loops the implicit operations share: the cells of a range, and the faces
// of one cell with the side the cell takes on each.
#include <cstdint>

#include "zone/zone.h"

namespace sys_uns_parts {

// The cells of a range, in its order.
template <class Body>
void for_range(zone_range_t range, Body body)
{
  std::int64_t c = range.first;
  for (std::uint32_t k = 0; k < range.count; ++k, c += range.stride) body(static_cast<std::uint32_t>(c));
}

// The faces of own cell i with the side i takes (0: the face's first cell)
// and the cell on the other side.
template <class Body>
void for_cell_faces(const zone_worker_t* w, std::uint32_t i, Body body)
{
  const uns_grid_t& grid = w->zone->grid.uns;
  const uns_run_t run = uns_run_of(grid.cell_face.offset, i);
  const std::uint32_t* faces = grid.cell_face.data + run.first;
  const std::uint32_t* cell_0 = w->pack->face_cell_0;
  const std::uint32_t* cell_1 = w->pack->face_cell_1;
  for (std::uint32_t k = 0; k < run.count; ++k) {
    const std::uint32_t f = faces[k];
    const int side = cell_0[f] == i ? 0 : 1;
    body(f, side, side == 0 ? cell_1[f] : cell_0[f]);
  }
}

// The runs of the context's cell group, each cell in the run's order.
template <class Body>
void for_group(const global_array_t* group, Body body)
{
  for (std::uint64_t r = 0; r < group->count; ++r) {
    const auto* run = static_cast<const zone_cell_range_t*>(global_array_at(group, r));
    for_range({run->first, run->count, run->stride}, body);
  }
}

}  // namespace sys_uns_parts
