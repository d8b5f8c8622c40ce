#pragma once
// What the k-omega kernels read of their flow system, by the slots every
// flow model keeps: density, molecular viscosity, the velocity gradient,
// the third velocity component (the radial one of axisymmetric runs), the
// wall distance and the cell centroids.
#include <cstdint>

#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "zone/zone_stack.h"

struct trb_kw_flow_view_t {
  zone_field_t rho, mu, wall_distance, velocity_w;
  zone_field_t grad_u[9];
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
    for (int k = 0; k < 9; ++k) g[k] = grad_u[k][c];
  }
  double z(std::uint32_t c) const { return cells.of(c)[ZONE_CELL_Z]; }
  double hoop(std::uint32_t c) const { return hoop_of(velocity_w[c], z(c)); }
};
