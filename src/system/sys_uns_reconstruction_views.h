#pragma once
// Views the gradient and limiter kernels take once per call: the values of a
// variable list, the gradient and limiter outputs, the grid lists of an
// unstructured zone and the axis mask. Internal to the system folder.
#include <cstddef>
#include <cstdint>

#include "numerics/axis.h"
#include "system/sys_uns_gradient.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

namespace reconstruction {

// Where a kernel reads cell values: the context's value arrays (first table
// row) or the zone's own stack (second row).
enum class source { values, zone };

inline const zone_pack_record_t& values_of(const zone_worker_t* w, source from)
{
  return (from == source::values && w->pack) ? *w->pack : w->zone->stack;
}

// n per-cell quantities read as base[cell * stride].
struct fields_t {
  const double* base[RECONSTRUCTION_VARIABLES_MAX];
  std::uint32_t stride[RECONSTRUCTION_VARIABLES_MAX];
  double at(std::uint32_t k, std::uint32_t c) const { return base[k][static_cast<std::size_t>(c) * stride[k]]; }
  // Whether the first n quantities share one stride: then an entity's
  // position is computed once for all of them.
  bool one_stride(std::uint32_t n) const
  {
    for (std::uint32_t k = 1; k < n; ++k)
      if (stride[k] != stride[0]) return false;
    return true;
  }
};

inline void take_fields(const zone_field_t* table, std::uint32_t n, const std::uint32_t* slots, fields_t* out)
{
  for (std::uint32_t k = 0; k < n; ++k) {
    out->base[k] = table[slots[k]].base;
    out->stride[k] = table[slots[k]].stride;
  }
}

// n per-cell outputs.
struct outputs_t {
  double* base[RECONSTRUCTION_VARIABLES_MAX];
  std::uint32_t stride[RECONSTRUCTION_VARIABLES_MAX];
  double& at(std::uint32_t k, std::uint32_t c) const { return base[k][static_cast<std::size_t>(c) * stride[k]]; }
};

inline void take_outputs(zone_t* zone, std::uint32_t n, const std::uint32_t* slots, std::uint32_t offset,
                         outputs_t* out)
{
  for (std::uint32_t k = 0; k < n; ++k) {
    const zone_field_t& f = zone->stack.cell[slots[k] + offset];
    out->base[k] = f.base;
    out->stride[k] = f.stride;
  }
}

// The three components of n gradients.
struct gradients_t {
  outputs_t x, y, z;
  // Whether the three components of the first n gradients share one stride.
  bool one_stride(std::uint32_t n) const
  {
    for (std::uint32_t k = 0; k < n; ++k)
      if (x.stride[k] != x.stride[0] || y.stride[k] != x.stride[0] || z.stride[k] != x.stride[0]) return false;
    return true;
  }
};

inline void take_gradients(zone_t* zone, std::uint32_t n, const std::uint32_t* slots, gradients_t* g)
{
  take_outputs(zone, n, slots, 0, &g->x);
  take_outputs(zone, n, slots, 1, &g->y);
  take_outputs(zone, n, slots, 2, &g->z);
}

// The connectivity of an unstructured zone as plain arrays.
struct grid_t {
  const uns_cell_t* __restrict__ cell;
  const uns_node_t* __restrict__ node;
  const std::uint32_t* __restrict__ cell_face;
  const std::uint32_t* __restrict__ cell_face_offset;  // the faces of cell c: uns_run_of(cell_face_offset, c)
  const std::uint32_t* __restrict__ cell_cell;
  const std::uint32_t* __restrict__ cell_node;
  const std::uint32_t* __restrict__ node_cell;
  const std::uint32_t* __restrict__ node_cell_offset;  // the cells around node n: uns_run_of(node_cell_offset, n)
  const std::uint32_t* __restrict__ face_cell_0;
  const std::uint32_t* __restrict__ face_cell_1;
  const std::uint32_t* __restrict__ face_node_offset;
  const std::uint32_t* __restrict__ face_node;
  const double* __restrict__ node_xyz;
  zone_cell_geometry_t cells;
  zone_face_geometry_t faces;
};

inline grid_t grid_of(const zone_t* zone)
{
  const uns_grid_t& g = zone->grid.uns;
  return {g.cell.data,
          g.node.data,
          g.cell_face.data,
          g.cell_face.offset,
          g.cell_cell.data,
          g.cell_node.data,
          g.node_cell.data,
          g.node_cell.offset,
          zone->stack.face_cell_0,
          zone->stack.face_cell_1,
          zone->stack.face_node_offset,
          zone->face_node_list,
          zone->node_xyz,
          zone_cell_geometry(zone),
          zone_face_geometry(zone)};
}

// The components along a switched-off axis are selected away, not multiplied
// by 0.0, so they are exactly zero even for values that are not finite.
struct axis_mask_t {
  bool on[3];
};

inline axis_mask_t axis_mask()
{
  return {{g_axis_active.axis[0] != 0, g_axis_active.axis[1] != 0, g_axis_active.axis[2] != 0}};
}

inline void store_masked(const axis_mask_t& m, const gradients_t& g, std::uint32_t k, std::uint32_t c, double x,
                         double y, double z)
{
  g.x.at(k, c) = m.on[0] ? x : 0.0;
  g.y.at(k, c) = m.on[1] ? y : 0.0;
  g.z.at(k, c) = m.on[2] ? z : 0.0;
}

// Cells of a range in the order the range gives them.
template <typename F>
inline void for_each_cell(zone_range_t r, F&& body)
{
  std::uint32_t c = r.first;
  for (std::uint32_t i = 0; i < r.count; ++i, c += static_cast<std::uint32_t>(r.stride)) body(c);
}

}  // namespace reconstruction
