#pragma once
// The two states a mean-flow face flux reads, formed inside the face batch
// kernels (no per-face scratch arrays):
//
// - first order: the expanded states of the face's two cells;
// - second order: the limited linear reconstruction of each side to the face
//   centroid, q_f = q_c + phi_c grad q_c . (x_f - x_c) for q in (r, p, u, v, w),
//   then T, E, H and c from the gas. A side whose density or pressure comes
//   out non-positive (or NaN) keeps its cell's state: a floored density
//   beside an ordinary pressure would give absurd temperatures and speeds of
//   sound.
#include <cmath>
#include <cstdint>

#include "flux/flx_gas.h"
#include "flux/flx_mf_state.h"
#include "gas/eos_ideal_gas.h"
#include "models/sys_mf.h"
#include "numerics/lanes.h"
#include "system/sys_flow_slots.h"
#include "zone/zone_stack.h"

namespace mf_face {

// The expanded values of the zone's cells, taken once per batch.
struct expanded_t {
  zone_field_t p, T, u, v, w, E, H, c;
  static expanded_t of(const zone_pack_record_t* pack)
  {
    const zone_field_t* x = pack->cell + ZONE_SLOT_EXPANDED;
    return {x[MF_X_P], x[MF_X_T], x[MF_X_U], x[MF_X_V], x[MF_X_W], x[MF_X_E], x[MF_X_H], x[MF_X_C]};
  }
  bool complete() const { return p && T && u && v && w && E && H && c; }
};

inline flx_mf_state_t state_of(const zone_set_view_t& q, const expanded_t& x, std::uint32_t i)
{
  return {q.of(i)[0], x.p[i], x.T[i], x.u[i], x.v[i], x.w[i], x.E[i], x.H[i], x.c[i]};
}

// The reconstructed variables r, p, u, v, w: their cell slots, node slots,
// gradient slots (x; y and z follow) and limiter-value slots.
inline constexpr std::uint32_t kExpanded = ZONE_SLOT_EXPANDED;
inline constexpr std::uint32_t kReconValues[5] = {ZONE_SLOT_Q, kExpanded + MF_X_P, kExpanded + MF_X_U,
                                                  kExpanded + MF_X_V, kExpanded + MF_X_W};
inline constexpr std::uint32_t kReconNodes[5] = {ZONE_NODE_R, ZONE_NODE_P, ZONE_NODE_U, ZONE_NODE_V, ZONE_NODE_W};
inline constexpr std::uint32_t kReconGradients[5] = {ZONE_SLOT_GRAD_R, ZONE_SLOT_GRAD_P, ZONE_SLOT_GRAD_U,
                                                     ZONE_SLOT_GRAD_U + 3, ZONE_SLOT_GRAD_U + 6};
inline constexpr std::uint32_t kReconPhi[5] = {ZONE_SLOT_LIMITER, ZONE_SLOT_LIMITER + 4, ZONE_SLOT_LIMITER + 1,
                                               ZONE_SLOT_LIMITER + 2, ZONE_SLOT_LIMITER + 3};

// Gradients and limiter values of the zone, taken once per batch.
struct recon_view_t {
  zone_field_t value[5];
  zone_field_t grad[5][3];
  zone_field_t phi[5];
  static recon_view_t of(const zone_pack_record_t* pack)
  {
    recon_view_t v{};
    for (int k = 0; k < 5; ++k) {
      v.value[k] = pack->cell[kReconValues[k]];
      for (int d = 0; d < 3; ++d) v.grad[k][d] = pack->cell[kReconGradients[k] + static_cast<std::uint32_t>(d)];
      v.phi[k] = pack->cell[kReconPhi[k]];
    }
    return v;
  }
  bool complete() const
  {
    for (int k = 0; k < 5; ++k)
      if (!value[k] || !grad[k][0] || !grad[k][1] || !grad[k][2] || !phi[k]) return false;
    return true;
  }
};

// The same views as rows: when the value, gradient and limiter slots lie in
// their blocks as the slot map numbers them (the density in the state block;
// p, u, v, w in the expanded block; the 15 gradients in one block from the
// density's; the 5 limiter values in one block), a cell's values are read at
// fixed offsets from four row starts.
struct recon_rows_t {
  const double* r;
  const double* x;
  const double* grad;
  const double* phi;
  std::size_t r_stride, x_stride, grad_stride, phi_stride;

  static constexpr std::uint32_t value_offset(int k) { return kReconValues[k] - kExpanded; }
  static constexpr std::uint32_t grad_offset(int k, int d)
  {
    return kReconGradients[k] - ZONE_SLOT_GRAD_R + static_cast<std::uint32_t>(d);
  }
  static constexpr std::uint32_t phi_offset(int k) { return kReconPhi[k] - ZONE_SLOT_LIMITER; }

  static bool of(const recon_view_t& rv, recon_rows_t* out)
  {
    if (!rv.complete()) return false;
    const zone_field_t r = rv.value[0], x = rv.value[1], g = rv.grad[0][0], phi = rv.phi[0];
    *out = {r.base, x.base - value_offset(1), g.base, phi.base, r.stride, x.stride, g.stride, phi.stride};
    for (int k = 0; k < 5; ++k) {
      if (k > 0 && !(rv.value[k].base == out->x + value_offset(k) && rv.value[k].stride == x.stride)) return false;
      if (!(rv.phi[k].base == out->phi + phi_offset(k) && rv.phi[k].stride == phi.stride)) return false;
      for (int d = 0; d < 3; ++d)
        if (!(rv.grad[k][d].base == out->grad + grad_offset(k, d) && rv.grad[k][d].stride == g.stride)) return false;
    }
    return true;
  }
};

// The gas of the reconstructed sides: the perfect gas with the operations
// of its equation-of-state slots inlined (which also take the sides of faces
// side by side in lanes, lanes::pair_t or lanes::four_t), or any gas through
// its slots (flux/flx_gas.h). The face kernels choose once per batch.
using ideal_gas_t = flx_perfect_gas_t;
using slot_gas_t = flx_slot_gas_t;

// One side of a face reconstructed from cell c (state `cell`, centroid xc)
// to the face centroid xf.
template <class Gas>
inline flx_mf_state_t reconstruct_side(const Gas& gas, const recon_view_t& rv, const flx_mf_state_t& cell,
                                  std::uint32_t c, const double* xc, const double* xf)
{
  const double d[3] = {xf[0] - xc[0], xf[1] - xc[1], xf[2] - xc[2]};
  double q[5];
  for (int k = 0; k < 5; ++k)
    q[k] = rv.value[k][c] +
           rv.phi[k][c] * (rv.grad[k][0][c] * d[0] + rv.grad[k][1][c] * d[1] + rv.grad[k][2][c] * d[2]);
  const double r = q[0], p = q[1];
  if (!(r > 0.0) || !(p > 0.0)) return cell;
  const double u = q[2], v = q[3], w = q[4];
  const double T = gas.T(r, p);
  const double E = gas.e(r, p, T, u * u + v * v + w * w);
  return {r, p, T, u, v, w, E, gas.h(r, p, E), gas.c(r, p, T)};
}

// The rows read in pairs: the limiter row holds r, u, v, w at consecutive
// offsets, the expanded row v and w.
static_assert(recon_rows_t::phi_offset(2) == recon_rows_t::phi_offset(0) + 1 &&
              recon_rows_t::phi_offset(3) == recon_rows_t::phi_offset(0) + 2 &&
              recon_rows_t::phi_offset(4) == recon_rows_t::phi_offset(0) + 3);
static_assert(recon_rows_t::value_offset(4) == recon_rows_t::value_offset(3) + 1);

// The reconstructed values q = value + phi (gx dx + gy dy + gz dz) of
// cell c at the offset d from its centroid, read through the rows: r and u,
// then v and w, side by side in pairs, p alone; each lane by the operations
// of reconstruct_side.
[[gnu::always_inline]] inline void reconstructed_values(const recon_rows_t& rows, std::uint32_t c, const double d[3],
                                                        double q[5])
{
  using lanes::pair;
  using R = recon_rows_t;
  const auto load = [](const double* p) { return lanes::load<lanes::pair_t>(p); };
  const double* x = rows.x + c * rows.x_stride;
  const double* g = rows.grad + c * rows.grad_stride;
  const double* phi = rows.phi + c * rows.phi_stride;
  const lanes::pair_t dx = lanes::splat(d[0]), dy = lanes::splat(d[1]), dz = lanes::splat(d[2]);
  // The pair of variables a and b.
  const auto slopes = [&](int a, int b) {
    return pair(g[R::grad_offset(a, 0)], g[R::grad_offset(b, 0)]) * dx +
           pair(g[R::grad_offset(a, 1)], g[R::grad_offset(b, 1)]) * dy +
           pair(g[R::grad_offset(a, 2)], g[R::grad_offset(b, 2)]) * dz;
  };
  const lanes::pair_t ru =
      pair(rows.r[c * rows.r_stride], x[R::value_offset(2)]) + load(phi + R::phi_offset(0)) * slopes(0, 2);
  const lanes::pair_t vw = load(x + R::value_offset(3)) + load(phi + R::phi_offset(3)) * slopes(3, 4);
  q[0] = ru[0];
  q[1] = x[R::value_offset(1)] + phi[R::phi_offset(1)] * (g[R::grad_offset(1, 0)] * d[0] +
                                                         g[R::grad_offset(1, 1)] * d[1] +
                                                         g[R::grad_offset(1, 2)] * d[2]);
  q[2] = ru[1];
  q[3] = vw[0];
  q[4] = vw[1];
}

// Whether reconstructed values q (r, p, u, v, w) make a side: r and p positive.
inline bool positive(const double q[5]) { return q[0] > 0.0 && q[1] > 0.0; }

// T, E, H and c of a side's values r, p, u, v, w from the gas; V is double,
// or lanes for the perfect gas's sides of faces side by side.
template <class V>
using formed_t = flx_formed_t<V>;
template <class Gas, class V>
[[gnu::always_inline]] inline formed_t<V> formed_values(const Gas& gas, V r, V p, V u, V v, V w)
{
  return flx_formed_values(gas, r, p, u, v, w);
}

// The side of the reconstructed values q when they are positive (then true).
template <class Gas>
[[gnu::always_inline]] inline bool formed_side(const Gas& gas, const double q[5], flx_mf_state_t* side)
{
  if (!positive(q)) return false;
  const formed_t<double> x = formed_values(gas, q[0], q[1], q[2], q[3], q[4]);
  *side = {q[0], q[1], x.T, q[2], q[3], q[4], x.E, x.H, x.c};
  return true;
}

// reconstruct_side read through the rows: the same operations in the same
// order; the cell's own state is read only when the side keeps it, and
// `formed` is then set false (it is left alone otherwise: c and H are then
// the gas's own c(r, p, T) and h(r, p, E) of the side's values).
template <class Gas>
[[gnu::always_inline]] inline flx_mf_state_t reconstruct_side_rows(const Gas& gas, const recon_rows_t& rows,
                                                                   const zone_set_view_t& state,
                                                                   const expanded_t& expanded, std::uint32_t c,
                                                                   const double* xc, const double* xf, bool* formed)
{
  const double d[3] = {xf[0] - xc[0], xf[1] - xc[1], xf[2] - xc[2]};
  double q[5];
  reconstructed_values(rows, c, d, q);
  flx_mf_state_t side;
  if (formed_side(gas, q, &side)) return side;
  *formed = false;
  return state_of(state, expanded, c);
}

inline flx_mf_state_t reconstruct(const eos_t* eos, const recon_view_t& rv, const flx_mf_state_t& cell,
                                  std::uint32_t c, const double* xc, const double* xf)
{
  return reconstruct_side(slot_gas_t{eos}, rv, cell, c, xc, xf);
}

}  // namespace mf_face
