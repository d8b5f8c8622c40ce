#pragma once
// The multi-component system's view of a zone: the arrays its kernels read
// and write, taken once per batch (system/sys_mcg_slots.h names them), and
// the one mixture.
//
//   const mcg_view_t v = mcg_view_t::of(w);
//   if (!v) return 0;
//   for (c ...) { v.q.of(c)[MCG_Q_SPECIES + s] ... v.x[MCG_X_P][c] ... v.Y[s][c] }
#include <cstddef>
#include <cstdint>

#include "chemistry/mcg.h"
#include "core/system_list.h"
#include "system/sys_mcg_slots.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

struct mcg_view_t {
  const mcg_t* gas = nullptr;
  std::uint32_t ns = 0;
  std::uint32_t n = 0;  // 4 + ns
  zone_set_view_t q{nullptr, 0};
  zone_field_t rho{};
  zone_field_t mu{};
  const zone_field_t* x = nullptr;  // the expanded values, MCG_X_P .. MCG_X_C
  const zone_field_t* Y = nullptr;  // ns mass fractions

  static mcg_view_t of(const zone_worker_t* w)
  {
    mcg_view_t v;
    v.gas = mcg_get(0);
    if (!v.gas || !w->zone) return v;
    const zone_field_t* cell = w->pack ? w->pack->cell : w->zone->stack.cell;
    v.ns = v.gas->ns;
    v.n = 4 + v.ns;
    v.q = zone_set_view(w, ZONE_SET_Q);
    v.rho = cell[MCG_CELL_RHO];
    v.mu = cell[MCG_CELL_MU];
    v.x = cell + MCG_CELL_P;
    v.Y = cell + MCG_CELL_Y;
    return v;
  }
  // The system's state, the density, the expanded values and every mass
  // fraction have their arrays.
  explicit operator bool() const
  {
    if (!gas || !q || q.n != n || !rho) return false;
    for (std::uint32_t k = 0; k < MCG_X_COUNT; ++k)
      if (!x[k]) return false;
    for (std::uint32_t s = 0; s < ns; ++s)
      if (!Y[s]) return false;
    return true;
  }
  double partial_density(std::uint32_t c, std::uint32_t s) const { return q.of(c)[MCG_Q_SPECIES + s]; }
};

// The gradients and limiter values of the reconstruction and the viscous
// fluxes, taken once per batch. Any array may be missing (a first-order
// inviscid run keeps none).
struct mcg_recon_view_t {
  zone_field_t grad_u[3][3];  // [velocity component][direction]
  zone_field_t grad_p[3];
  zone_field_t grad_T[3];
  zone_field_t grad_r[3];
  const zone_field_t* grad_species = nullptr;  // 3 per species, x, y, z side by side
  zone_field_t phi_u[3];
  zone_field_t phi_p{};
  zone_field_t phi_r{};
  zone_field_t phi_Y{};  // one for all mass fractions

  static mcg_recon_view_t of(const zone_worker_t* w)
  {
    const zone_field_t* cell = w->pack ? w->pack->cell : w->zone->stack.cell;
    mcg_recon_view_t v;
    for (int a = 0; a < 3; ++a)
      for (int d = 0; d < 3; ++d) v.grad_u[a][d] = cell[MCG_GRAD_U + 3 * a + d];
    for (int d = 0; d < 3; ++d) {
      v.grad_p[d] = cell[MCG_GRAD_P + d];
      v.grad_T[d] = cell[MCG_GRAD_T + d];
      v.grad_r[d] = cell[MCG_GRAD_R + d];
      v.phi_u[d] = cell[MCG_LIMITER_U + d];
    }
    v.phi_p = cell[MCG_LIMITER_P];
    v.phi_r = cell[MCG_LIMITER_R];
    v.phi_Y = cell[MCG_LIMITER_Y];
    v.grad_species = cell + MCG_GRAD_SPECIES;
    return v;
  }
  // The reconstruction of r, p, u, v, w and every mass fraction has its
  // gradients and limiter values.
  bool reconstructs(std::uint32_t ns) const
  {
    for (int d = 0; d < 3; ++d) {
      if (!grad_p[d] || !grad_r[d] || !phi_u[d]) return false;
      for (int a = 0; a < 3; ++a)
        if (!grad_u[a][d]) return false;
    }
    if (!phi_p || !phi_r || !phi_Y) return false;
    for (std::uint32_t s = 0; s < ns; ++s)
      if (!grad_species[3 * s] || !grad_species[3 * s + 1] || !grad_species[3 * s + 2]) return false;
    return true;
  }
};
