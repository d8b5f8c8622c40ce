#pragma once
// What the k-omega kernels read of their flow system, by the slots every
// flow model keeps: density, molecular viscosity, the velocity gradient,
// the third velocity component (the radial one of axisymmetric runs), the
// wall distance and the cell centroids.
#include <cstddef>
#include <cstdint>

#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "zone/zone_stack.h"

struct trb_kw_flow_view_t {
  zone_field_t rho, mu, wall_distance, velocity_w;
  zone_field_t grad_u[9];
  // The velocity gradient's row when its nine components lie side by side
  // (the flow's storage), else null.
  const double* grad_u_row;
  std::size_t grad_u_stride;
  zone_cell_geometry_t cells;
  phys_hoop_f hoop_of;

  static trb_kw_flow_view_t of(const zone_worker_t* w)
  {
    const zone_field_t* c = w->pack->cell;
    trb_kw_flow_view_t v{};
    v.rho = c[ZONE_SLOT_R];
    v.mu = c[ZONE_SLOT_MU];
    v.wall_distance = c[ZONE_CELL_WALL_DISTANCE];
    v.velocity_w = c[ZONE_SLOT_W];
    for (std::uint32_t k = 0; k < 9; ++k) v.grad_u[k] = c[ZONE_SLOT_GRAD_U + k];
    const zone_field_t* const components[9] = {&v.grad_u[0], &v.grad_u[1], &v.grad_u[2], &v.grad_u[3], &v.grad_u[4],
                                               &v.grad_u[5], &v.grad_u[6], &v.grad_u[7], &v.grad_u[8]};
    const bool row = v.grad_u[0] && zone_fields_side_by_side(components, 9);
    v.grad_u_row = row ? v.grad_u[0].base : nullptr;
    v.grad_u_stride = row ? v.grad_u[0].stride : 0;
    v.cells = zone_cell_geometry(w->zone);
    v.hoop_of = w->system->model.phys.hoop;
    return v;
  }
  // What every kernel needs; the SST kernels also the viscosity and the wall distance.
  bool complete(bool sst) const
  {
    for (const zone_field_t& g : grad_u)
      if (!g) return false;
    return rho && velocity_w && (!sst || (mu && wall_distance));
  }
  void velocity_gradient(std::uint32_t c, double g[9]) const
  {
    if (grad_u_row) {
      const double* row = grad_u_row + c * grad_u_stride;
      for (int k = 0; k < 9; ++k) g[k] = row[k];
      return;
    }
    for (int k = 0; k < 9; ++k) g[k] = grad_u[k][c];
  }
  double z(std::uint32_t c) const { return cells.of(c)[ZONE_CELL_Z]; }
  // A run without hoop strain takes its 0 without a call per cell.
  double hoop(std::uint32_t c) const { return hoop_of == sys_uns_hoop_zero ? 0.0 : hoop_of(velocity_w[c], z(c)); }
};
