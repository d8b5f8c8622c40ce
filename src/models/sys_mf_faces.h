#pragma once
// The mean flow's faces as the face loop reads them (models/face_flux.h):
// the cells' expanded states and their reconstructions
// (models/sys_mf_face_state.h), the views taken once per batch and the gas
// of the reconstructed sides chosen once per batch: the perfect gas read
// through the reconstruction rows (its HLLC faces go in lanes,
// models/face_flux_lanes.h), the perfect gas through the slot views, or
// any gas through its slots. Moving faces take the cluster's rigid motion at
// the face centroid.
#include <cstdint>

#include "grid/cluster.h"
#include "grid/movement.h"
#include "flux/flx_schemes.h"
#include "models/face_flux.h"
#include "models/sys_mf_face_state.h"
#include "zone/zone_stack.h"

namespace mf_face {

// What a batch reads, taken once.
struct batch_t {
  zone_set_view_t q;
  expanded_t x;
  recon_view_t rv;
  const eos_t* eos;
  zone_face_geometry_t faces;
  zone_cell_geometry_t cells;
  const std::uint32_t* __restrict__ cell_0;
  const std::uint32_t* __restrict__ cell_1;
  const movement_t* motion;
  zone_field_t mass;     // the face mass flux a turbulence system reads, where one asked for it
  recon_rows_t rows;     // valid when `by_rows`
  bool by_rows;

  static bool of(const zone_worker_t* w, bool reconstructs, bool moving, batch_t* b)
  {
    b->q = zone_set_view(w, ZONE_SET_Q);
    b->x = expanded_t::of(w->pack);
    b->rv = reconstructs ? recon_view_t::of(w->pack) : recon_view_t{};
    b->eos = w->eos;
    b->faces = zone_face_geometry(w->zone);
    b->cells = zone_cell_geometry(w->zone);
    b->cell_0 = w->pack->face_cell_0;
    b->cell_1 = w->pack->face_cell_1;
    b->motion = moving && w->cluster ? &w->cluster->movement : nullptr;
    b->mass = w->zone->stack.face[ZONE_FACE_MASS_FLUX];
    b->by_rows = reconstructs && recon_rows_t::of(b->rv, &b->rows);
    return b->q && b->x.complete() && b->eos && w->out_cell && (!reconstructs || b->rv.complete()) &&
           (!moving || b->motion);
  }
};

// The bound faces of a batch: the batch's views and the gas of its
// reconstructed sides, read through the rows when `Rows`.
template <class Gas, bool Rows>
struct faces_t : batch_t {
  using side_t = flx_mf_state_t;
  static constexpr bool species = false;
  static constexpr bool lanes = std::is_same_v<Gas, ideal_gas_t>;
  static constexpr bool formed_sides = lanes && Rows;
  Gas gas;

  static constexpr std::uint32_t components() { return 5; }
  [[gnu::always_inline]] void cell(std::uint32_t c, side_t* s) const { *s = state_of(q, x, c); }
  // Where a reconstructed side keeps its cell's state `formed` turns false
  // (through the rows; always false through the slot views).
  [[gnu::always_inline]] bool side(std::uint32_t c, std::uint32_t, const double* xf, side_t* s, bool* formed) const
  {
    if constexpr (Rows) {
      *s = reconstruct_side_rows(gas, rows, q, x, c, cells.of(c) + ZONE_CELL_X, xf, formed);
    } else {
      *formed = false;
      *s = reconstruct_side(gas, rv, state_of(q, x, c), c, cells.of(c) + ZONE_CELL_X, xf);
    }
    return true;
  }
  [[gnu::always_inline]] void grid_velocity(std::uint32_t, const double* g, double v_g[3]) const
  {
    movement_grid_velocity(g + ZONE_FACE_X, motion, v_g);
  }
  static double mass_of(const double* F) { return F[0]; }
};

}  // namespace mf_face

// The mean flow's gas of the face loop.
struct sys_mf_faces_t {
  static constexpr flx_gas_e gas = FLX_GAS_PERFECT;
  template <face_sides_e Sides, bool Moving, class Body>
  static success_t bind(const zone_worker_t* w, Body body)
  {
    using namespace mf_face;
    batch_t b;
    if (!batch_t::of(w, face_sides_reconstruct(Sides), Moving, &b)) return 0;
    const bool ideal = Sides == face_sides_e::cells || ideal_gas_t::serves(b.eos);
    if (ideal && b.by_rows) return body(faces_t<ideal_gas_t, true>{b, ideal_gas_t::of(b.eos)});
    if (ideal) return body(faces_t<ideal_gas_t, false>{b, ideal_gas_t::of(b.eos)});
    return body(faces_t<slot_gas_t, false>{b, slot_gas_t::of(b.eos)});
  }
};
