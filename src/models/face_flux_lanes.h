#pragma once
// The perfect gas's HLLC faces a block at a time, in three sweeps: both
// sides of every face, the cells' states or reconstructed; then faces side
// by side in lanes, the sides' remaining values, the signal velocities and
// the flux of each lane's region; then the faces with a side that keeps its
// cell's state, by the face loop's own face_flux_one. Each lane takes the
// operations of face_flux_one, so every flux has its bits. The lanes are
// pairs, or fours in the AVX2 form (chosen once per processor); no lane form
// contracts a product and a sum into one operation.
//
// The bound faces are the mean flow's (models/sys_mf_face_state.h): the
// state view q, the expanded values x, the reconstruction rows, the cell
// geometry and the perfect gas. A translation unit that instantiates these
// forms is compiled with -Wno-psabi: the four-lane values are inlined into
// templates also compiled for the baseline, where GCC notes their ABI; they
// never cross a call there.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "flux/flx_mf_hllc.h"
#include "models/face_flux.h"
#include "models/sys_mf_face_state.h"
#include "numerics/lanes.h"

namespace face_flux_blocks {

constexpr std::uint32_t kBlock = 32;  // faces, a multiple of the widest lanes

struct block_t {
  // The sides' values, side 0 of the first cell, side 1 of the second (E
  // the cells' own only).
  alignas(32) double r[2][kBlock], p[2][kBlock], u[2][kBlock], v[2][kBlock], w[2][kBlock], E[2][kBlock];
  alignas(32) double n[3][kBlock], w_n[kBlock];
  bool kept[kBlock];
};

// Sweep 1: faces [f, f + count) into the block's first count places; up to
// the next multiple of `width` the last face repeats, so the lanes read values.
template <face_sides_e Sides, bool Moving, class Faces>
[[gnu::always_inline]] inline void sides_block(const Faces& s, std::uint32_t f, std::uint32_t count,
                                               std::uint32_t width, block_t* k)
{
  for (std::uint32_t i = 0; i < count; ++i) {
    const double* g = s.faces.of(f + i);
    const std::uint32_t c[2] = {s.cell_0[f + i], s.cell_1[f + i]};
    bool kept = false;
    for (int side = 0; side < 2; ++side) {
      if constexpr (Sides == face_sides_e::cells) {
        const flx_mf_state_t x = mf_face::state_of(s.q, s.x, c[side]);
        k->r[side][i] = x.r, k->p[side][i] = x.p, k->u[side][i] = x.u, k->v[side][i] = x.v, k->w[side][i] = x.w,
        k->E[side][i] = x.E;
      } else {
        const double* xc = s.cells.of(c[side]) + ZONE_CELL_X;
        const double d[3] = {g[ZONE_FACE_X] - xc[0], g[ZONE_FACE_Y] - xc[1], g[ZONE_FACE_Z] - xc[2]};
        double q[5];
        mf_face::reconstructed_values(s.rows, c[side], d, q);
        kept = kept || !mf_face::positive(q);
        k->r[side][i] = q[0], k->p[side][i] = q[1], k->u[side][i] = q[2], k->v[side][i] = q[3], k->w[side][i] = q[4];
      }
    }
    k->kept[i] = kept;
    for (int a = 0; a < 3; ++a) k->n[a][i] = g[ZONE_FACE_NX + a];
    double v_g[3] = {0.0, 0.0, 0.0};
    k->w_n[i] = face_grid_speed<Moving>(s, f + i, g, v_g);
  }
  for (std::uint32_t i = count; i % width != 0; ++i) {
    for (int side = 0; side < 2; ++side) {
      k->r[side][i] = k->r[side][i - 1], k->p[side][i] = k->p[side][i - 1], k->u[side][i] = k->u[side][i - 1];
      k->v[side][i] = k->v[side][i - 1], k->w[side][i] = k->w[side][i - 1], k->E[side][i] = k->E[side][i - 1];
    }
    for (int a = 0; a < 3; ++a) k->n[a][i] = k->n[a][i - 1];
    k->w_n[i] = k->w_n[i - 1];
  }
}

// Sweep 2: the fluxes of the first count places into out, 5 per face. A
// cell's side has the flux's own c and H (what apply forms), a
// reconstructed side the gas's T, E, H and c.
template <class V, face_sides_e Sides, class Flux>
[[gnu::always_inline]] inline void flux_lanes(const Flux& flux, const mf_face::ideal_gas_t& gas, std::uint32_t count,
                                              const block_t& k, double* out)
{
  constexpr std::uint32_t W = lanes::width<V>;
  for (std::uint32_t i = 0; i < count; i += W) {
    flx_mf_state_of_t<V> side[2];
    for (int s = 0; s < 2; ++s) {
      const V r = lanes::load<V>(&k.r[s][i]), p = lanes::load<V>(&k.p[s][i]);
      const V u = lanes::load<V>(&k.u[s][i]), v = lanes::load<V>(&k.v[s][i]), w = lanes::load<V>(&k.w[s][i]);
      if constexpr (Sides == face_sides_e::cells) {
        const V E = lanes::load<V>(&k.E[s][i]);
        const V T{};  // not read by the perfect gas
        side[s] = {r, p, T, u, v, w, E, flux.gas.h_rpe(r, p, E), flux.gas.c_rpt(r, p, T)};
      } else {
        const mf_face::formed_t<V> x = mf_face::formed_values(gas, r, p, u, v, w);
        side[s] = {r, p, x.T, u, v, w, x.E, x.H, x.c};
      }
    }
    const flx_mf_state_of_t<V>&L = side[0], &R = side[1];
    const V n[3] = {lanes::load<V>(&k.n[0][i]), lanes::load<V>(&k.n[1][i]), lanes::load<V>(&k.n[2][i])};
    const V w_n = lanes::load<V>(&k.w_n[i]);
    const V v_L[3] = {L.u, L.v, L.w}, v_R[3] = {R.u, R.v, R.w};
    hllc_signal_of_t<V> sig;
    hllc_signal_of_speeds<Flux::speeds, Flux::preconditioned>(flux.gas, v_L, v_R, n, L.r, L.p, L.c, L.H, R.r, R.p,
                                                              R.c, R.H, w_n, flux.eps, &sig);
    V F[5];
    flx_mf_hllc_lanes(sig, L, R, n, w_n, F);
    const std::uint32_t here = std::min(W, count - i);
    for (std::uint32_t l = 0; l < here; ++l)
      for (int c = 0; c < 5; ++c) out[5 * std::size_t{i + l} + c] = F[c][l];
  }
}

template <class V, class Flux, face_sides_e Sides, bool Moving, class Faces>
[[gnu::always_inline]] inline void blocks(const Flux& flux, const Faces& s, std::uint32_t first, std::uint32_t count,
                                          double* out)
{
  block_t k;
  for (std::uint32_t at = 0; at < count; at += kBlock) {
    const std::uint32_t n = std::min(kBlock, count - at);
    double* F = out + 5 * std::size_t{at};
    sides_block<Sides, Moving>(s, first + at, n, lanes::width<V>, &k);
    flux_lanes<V, Sides>(flux, s.gas, n, k, F);
    // Sweep 3: the faces with a kept side again, as the face loop forms them.
    if constexpr (Sides == face_sides_e::reconstructed)
      for (std::uint32_t i = 0; i < n; ++i)
        if (k.kept[i]) [[unlikely]]
          face_flux_one<Flux, Sides, Moving>(flux, s, first + at + i, F + 5 * std::size_t{i});
  }
  if (s.mass)
    for (std::uint32_t i = 0; i < count; ++i) s.mass[first + i] = out[5 * std::size_t{i}];
}

template <class Flux, face_sides_e Sides, bool Moving, class Faces>
void blocks_in_pairs(const Flux& flux, const Faces& s, std::uint32_t first, std::uint32_t count, double* out)
{
  blocks<lanes::pair_t, Flux, Sides, Moving>(flux, s, first, count, out);
}

template <class Flux, face_sides_e Sides, bool Moving, class Faces>
__attribute__((target("avx2"))) void blocks_in_fours(const Flux& flux, const Faces& s, std::uint32_t first,
                                                     std::uint32_t count, double* out)
{
  blocks<lanes::four_t, Flux, Sides, Moving>(flux, s, first, count, out);
}

}  // namespace face_flux_blocks

template <class Flux, face_sides_e Sides, bool Moving, class Faces>
void face_flux_lanes(const Flux& flux, const Faces& s, std::uint32_t first, std::uint32_t count, double* out)
{
  if (lanes::avx2_forms())
    face_flux_blocks::blocks_in_fours<Flux, Sides, Moving>(flux, s, first, count, out);
  else
    face_flux_blocks::blocks_in_pairs<Flux, Sides, Moving>(flux, s, first, count, out);
}
