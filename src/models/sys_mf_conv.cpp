#include "models/sys_mf_conv.h"

#include <algorithm>
#include <type_traits>

#include "core/global_settings.h"
#include "core/log.h"
#include "flux/flx_mf_aufsr.h"
#include "flux/flx_mf_ausm.h"
#include "flux/flx_mf_hllc.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "models/sys_mf_face_state.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_residual.h"

namespace {

using mf_face::expanded_t;
using mf_face::recon_view_t;

// Where the two states of a face come from.
enum class sides_e {
  cells,            // the expanded states of the two cells
  reconstructed,    // both sides reconstructed to the face centroid
  symmetry_ghost0,  // the second cell's side reconstructed, the first cell its mirror
  symmetry_ghost1,  // the first cell's side reconstructed, the second cell its mirror
};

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
  zone_field_t mass;  // the face mass flux a turbulence system reads, where one asked for it
  mf_face::recon_rows_t rows;  // valid when `by_rows`
  bool by_rows;
};

bool batch_of(const zone_worker_t* w, bool reconstructs, bool moving, batch_t* b)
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
  b->by_rows = reconstructs && mf_face::recon_rows_t::of(b->rv, &b->rows);
  return b->q && b->x.complete() && b->eos && w->out_cell && (!reconstructs || b->rv.complete()) &&
         (!moving || b->motion);
}

// One reconstructed side; `formed` stays true when the side is the
// reconstruction (not its cell's state, which it keeps when the
// reconstruction is not positive).
template <bool Rows, class Gas>
[[gnu::always_inline]] inline flx_mf_state_t side(const Gas& gas, const batch_t& b, std::uint32_t c, const double* xf,
                                                  bool* formed)
{
  if constexpr (Rows)
    return mf_face::reconstruct_side_rows(gas, b.rows, b.q, b.x, c, b.cells.of(c) + ZONE_CELL_X, xf, formed);
  *formed = false;
  return mf_face::reconstruct_side(gas, b.rv, mf_face::state_of(b.q, b.x, c), c, b.cells.of(c) + ZONE_CELL_X, xf);
}

// The two states of a face; `formed_L` and `formed_R` say whether each is
// a reconstruction.
template <sides_e Sides, bool Rows, class Gas>
[[gnu::always_inline]] inline void face_states(const Gas& gas, const batch_t& b, std::uint32_t f, const double* xf,
                                               flx_mf_state_t* L, flx_mf_state_t* R, bool* formed_L, bool* formed_R)
{
  const std::uint32_t c0 = b.cell_0[f], c1 = b.cell_1[f];
  if constexpr (Sides == sides_e::cells) {
    *L = mf_face::state_of(b.q, b.x, c0);
    *R = mf_face::state_of(b.q, b.x, c1);
    *formed_L = *formed_R = false;
  } else if constexpr (Sides == sides_e::reconstructed) {
    *L = side<Rows>(gas, b, c0, xf, formed_L);
    *R = side<Rows>(gas, b, c1, xf, formed_R);
  } else {
    // The mirror differs from the interior side only in the normal
    // velocity, which the wall flux does not read: both sides carry the
    // interior side's values.
    *L = side<Rows>(gas, b, Sides == sides_e::symmetry_ghost1 ? c0 : c1, xf, formed_L);
    *R = *L;
    *formed_R = *formed_L;
  }
}

// The fluxes, each with the run settings it reads bound once per batch.
// v_g is the face's grid velocity (zero on fixed faces), w_n = v_g . n.

template <hllc_speeds_e S, bool Preconditioned>
struct hllc_t {
  static constexpr hllc_speeds_e speeds = S;
  static constexpr bool preconditioned = Preconditioned;
  flx_ideal_gas_t gas;
  double eps;
  static hllc_t of(const zone_worker_t* w)
  {
    return {flx_ideal_gas_t::of(w->eos), Preconditioned ? flx_mf_settings().precondition_eps : 0.0};
  }
  template <bool Moving>
  void apply(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], const double*, double w_n,
             double F[5]) const
  {
    flx_mf_hllc<S, Preconditioned>(gas, L, R, n, w_n, eps, F);
  }
  // Both states' c and H formed by the perfect gas's formulas: those of a
  // reconstructed side, or those `form` gives a state (what apply forms).
  static constexpr bool reads_formed = true;
  void apply_formed(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double w_n,
                    double F[5]) const
  {
    flx_mf_hllc_formed<S, Preconditioned>(gas, L, R, n, w_n, eps, F);
  }
  void form(flx_mf_state_t* s) const
  {
    s->c = gas.c_rpt(s->r, s->p, s->T);
    s->H = gas.h_rpe(s->r, s->p, s->E);
  }
};

struct ausm_t {
  flx_mf_settings_t settings;
  flx_ausm_reference_t fixed;
  static ausm_t of(const zone_worker_t*)
  {
    const flx_mf_settings_t s = flx_mf_settings();
    return {s, flx_mf_ausm_reference(s)};
  }
  template <bool Moving>
  void apply(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], const double* v_g, double w_n,
             double F[5]) const
  {
    if constexpr (Moving)
      flx_mf_ausm_up(L, R, n, w_n, flx_mf_ausm_reference_dof(settings, v_g), F);
    else
      flx_mf_ausm_up(L, R, n, w_n, fixed, F);
  }
};

template <bool Plus>
struct aufsr_t {
  flx_ideal_gas_t gas;
  static aufsr_t of(const zone_worker_t* w) { return {flx_ideal_gas_t::of(w->eos)}; }
  template <bool Moving>
  void apply(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], const double*, double w_n,
             double F[5]) const
  {
    if constexpr (Plus && Moving)
      flx_mf_aufsr_plus_moving(gas, L, R, n, w_n, F);
    else
      flx_mf_aufsr<Plus>(gas, L, R, n, w_n, F);
  }
};

struct wall_t {
  static wall_t of(const zone_worker_t*) { return {}; }
  template <bool Moving>
  void apply(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], const double*, double w_n,
             double F[5]) const
  {
    flx_mf_wall(L, R, n, w_n, F);
  }
};

// The second cell's state alone.
struct analytic_ghost_t {
  static analytic_ghost_t of(const zone_worker_t*) { return {}; }
  template <bool Moving>
  void apply(const flx_mf_state_t&, const flx_mf_state_t& R, const double n[3], const double*, double w_n,
             double F[5]) const
  {
    flx_mf_state_flux(R, n, w_n, F);
  }
};

// Whether a flux can take states whose c and H the reconstruction formed.
template <class Flux>
constexpr bool reads_formed()
{
  if constexpr (requires { Flux::reads_formed; }) return Flux::reads_formed;
  return false;
}

// The grid's normal speed w_n = v_g . n of face f (0 on fixed grids).
template <bool Moving>
[[gnu::always_inline]] inline double grid_speed(const batch_t& b, const double* g, double v_g[3])
{
  if constexpr (!Moving) return 0.0;
  movement_grid_velocity(g + ZONE_FACE_X, b.motion, v_g);
  return flx_dot(v_g, g + ZONE_FACE_NX);
}

// Whether the sides are the perfect gas's row reconstructions and the flux
// reads their c and H: those the flux would form again from the same values
// by the same operations.
template <class Flux, sides_e Sides, bool Rows, class Gas>
constexpr bool takes_formed_sides()
{
  return reads_formed<Flux>() && Rows && Sides == sides_e::reconstructed && std::is_same_v<Gas, mf_face::ideal_gas_t>;
}

// One face of the loop: its two states, then the flux into F. Where the
// flux takes formed sides, a side that keeps its cell's state is given the
// flux's own c and H.
template <class Flux, sides_e Sides, bool Moving, bool Rows, class Gas>
[[gnu::always_inline]] inline void conv_face(const Flux& flux, const batch_t& b, const Gas& gas, std::uint32_t f,
                                             double F[5])
{
  constexpr bool kFormed = takes_formed_sides<Flux, Sides, Rows, Gas>();
  const double* g = b.faces.of(f);
  const double* n = g + ZONE_FACE_NX;
  flx_mf_state_t L, R;
  bool formed_L = true, formed_R = true;
  face_states<Sides, Rows>(gas, b, f, g + ZONE_FACE_X, &L, &R, &formed_L, &formed_R);
  double v_g[3] = {0.0, 0.0, 0.0};
  const double w_n = grid_speed<Moving>(b, g, v_g);
  if constexpr (kFormed) {
    if (!formed_L) flux.form(&L);
    if (!formed_R) flux.form(&R);
    flux.apply_formed(L, R, n, w_n, F);
  } else {
    flux.template apply<Moving>(L, R, n, v_g, w_n, F);
  }
}

// The HLLC faces of the perfect gas go a block at a time, in three sweeps:
// both sides of every face, the cells' states or reconstructed; then faces
// side by side in lanes, the sides' remaining values, the signal velocities
// and the flux of each lane's region; then the faces with a side that keeps
// its cell's state, by conv_face itself. Each lane takes the operations of
// conv_face, so every flux has its bits. The lanes are pairs, or fours in
// the AVX2 form.
constexpr std::uint32_t kBlock = 32;  // faces, a multiple of the widest lanes

template <class Flux, sides_e Sides, bool Rows, class Gas>
constexpr bool goes_in_blocks()
{
  return reads_formed<Flux>() && std::is_same_v<Gas, mf_face::ideal_gas_t> &&
         (Sides == sides_e::cells || (Rows && Sides == sides_e::reconstructed));
}

struct hllc_block_t {
  // The sides' values, side 0 of the first cell, side 1 of the second (E
  // the cells' own only).
  alignas(32) double r[2][kBlock], p[2][kBlock], u[2][kBlock], v[2][kBlock], w[2][kBlock], E[2][kBlock];
  alignas(32) double n[3][kBlock], w_n[kBlock];
  bool kept[kBlock];
};

// Sweep 1: faces [f, f + count) into the block's first count places; up to
// the next multiple of `width` the last face repeats, so the lanes read values.
template <sides_e Sides, bool Moving>
[[gnu::always_inline]] inline void sides_block(const batch_t& b, std::uint32_t f, std::uint32_t count,
                                               std::uint32_t width, hllc_block_t* k)
{
  for (std::uint32_t i = 0; i < count; ++i) {
    const double* g = b.faces.of(f + i);
    const std::uint32_t c[2] = {b.cell_0[f + i], b.cell_1[f + i]};
    bool kept = false;
    for (int s = 0; s < 2; ++s) {
      if constexpr (Sides == sides_e::cells) {
        const flx_mf_state_t x = mf_face::state_of(b.q, b.x, c[s]);
        k->r[s][i] = x.r, k->p[s][i] = x.p, k->u[s][i] = x.u, k->v[s][i] = x.v, k->w[s][i] = x.w, k->E[s][i] = x.E;
      } else {
        const double* xc = b.cells.of(c[s]) + ZONE_CELL_X;
        const double d[3] = {g[ZONE_FACE_X] - xc[0], g[ZONE_FACE_Y] - xc[1], g[ZONE_FACE_Z] - xc[2]};
        double q[5];
        mf_face::reconstructed_values(b.rows, c[s], d, q);
        kept = kept || !mf_face::positive(q);
        k->r[s][i] = q[0], k->p[s][i] = q[1], k->u[s][i] = q[2], k->v[s][i] = q[3], k->w[s][i] = q[4];
      }
    }
    k->kept[i] = kept;
    for (int a = 0; a < 3; ++a) k->n[a][i] = g[ZONE_FACE_NX + a];
    double v_g[3] = {0.0, 0.0, 0.0};
    k->w_n[i] = grid_speed<Moving>(b, g, v_g);
  }
  for (std::uint32_t i = count; i % width != 0; ++i) {
    for (int s = 0; s < 2; ++s) {
      k->r[s][i] = k->r[s][i - 1], k->p[s][i] = k->p[s][i - 1], k->u[s][i] = k->u[s][i - 1];
      k->v[s][i] = k->v[s][i - 1], k->w[s][i] = k->w[s][i - 1], k->E[s][i] = k->E[s][i - 1];
    }
    for (int a = 0; a < 3; ++a) k->n[a][i] = k->n[a][i - 1];
    k->w_n[i] = k->w_n[i - 1];
  }
}

// Sweep 2: the fluxes of the first count places into out, 5 per face. A
// cell's side has the flux's own c and H (what apply forms), a
// reconstructed side the gas's T, E, H and c.
template <class V, sides_e Sides, class Flux>
[[gnu::always_inline]] inline void flux_lanes(const Flux& flux, const mf_face::ideal_gas_t& gas, std::uint32_t count,
                                              const hllc_block_t& k, double* out)
{
  constexpr std::uint32_t W = lanes::width<V>;
  const auto load = [](const double* p) { return lanes::load<V>(p); };
  for (std::uint32_t i = 0; i < count; i += W) {
    flx_mf_state_of_t<V> side[2];
    for (int s = 0; s < 2; ++s) {
      const V r = load(&k.r[s][i]), p = load(&k.p[s][i]);
      const V u = load(&k.u[s][i]), v = load(&k.v[s][i]), w = load(&k.w[s][i]);
      if constexpr (Sides == sides_e::cells) {
        const V E = load(&k.E[s][i]);
        const V T{};  // not read by the perfect gas
        side[s] = {r, p, T, u, v, w, E, flux.gas.h_rpe(r, p, E), flux.gas.c_rpt(r, p, T)};
      } else {
        const mf_face::formed_t<V> x = mf_face::formed_values(gas, r, p, u, v, w);
        side[s] = {r, p, x.T, u, v, w, x.E, x.H, x.c};
      }
    }
    const flx_mf_state_of_t<V>&L = side[0], &R = side[1];
    const V n[3] = {load(&k.n[0][i]), load(&k.n[1][i]), load(&k.n[2][i])};
    const V w_n = load(&k.w_n[i]);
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

template <class V, class Flux, sides_e Sides, bool Moving>
[[gnu::always_inline]] inline void hllc_blocks(const Flux& flux, const batch_t& b, const mf_face::ideal_gas_t& gas,
                                               std::uint32_t first, std::uint32_t count, double* out)
{
  hllc_block_t k;
  for (std::uint32_t at = 0; at < count; at += kBlock) {
    const std::uint32_t n = std::min(kBlock, count - at);
    double* F = out + 5 * std::size_t{at};
    sides_block<Sides, Moving>(b, first + at, n, lanes::width<V>, &k);
    flux_lanes<V, Sides>(flux, gas, n, k, F);
    // Sweep 3: the faces with a kept side again, as the face loop forms them.
    if constexpr (Sides == sides_e::reconstructed)
      for (std::uint32_t i = 0; i < n; ++i)
        if (k.kept[i]) [[unlikely]]
          conv_face<Flux, Sides, Moving, true>(flux, b, gas, first + at + i, F + 5 * std::size_t{i});
  }
  if (b.mass)
    for (std::uint32_t i = 0; i < count; ++i) b.mass[first + i] = out[5 * std::size_t{i}];
}

template <class Flux, sides_e Sides, bool Moving>
void hllc_blocks_in_pairs(const Flux& flux, const batch_t& b, const mf_face::ideal_gas_t& gas, std::uint32_t first,
                          std::uint32_t count, double* out)
{
  hllc_blocks<lanes::pair_t, Flux, Sides, Moving>(flux, b, gas, first, count, out);
}

template <class Flux, sides_e Sides, bool Moving>
__attribute__((target("avx2"))) void hllc_blocks_in_fours(const Flux& flux, const batch_t& b,
                                                          const mf_face::ideal_gas_t& gas, std::uint32_t first,
                                                          std::uint32_t count, double* out)
{
  hllc_blocks<lanes::four_t, Flux, Sides, Moving>(flux, b, gas, first, count, out);
}

template <class Flux, sides_e Sides, bool Moving, bool Rows, class Gas>
void conv_loop(zone_worker_t* w, const batch_t& b, const Gas& gas, std::uint32_t first, std::uint32_t count)
{
  const Flux flux = Flux::of(w);
  double* __restrict__ out = w->out_cell;
  if constexpr (goes_in_blocks<Flux, Sides, Rows, Gas>()) {
    if (lanes::avx2_forms())
      hllc_blocks_in_fours<Flux, Sides, Moving>(flux, b, gas, first, count, out);
    else
      hllc_blocks_in_pairs<Flux, Sides, Moving>(flux, b, gas, first, count, out);
  } else {
    for (std::uint32_t f = first; f < first + count; ++f) {
      double* F = out + 5 * static_cast<std::size_t>(f - first);
      conv_face<Flux, Sides, Moving, Rows>(flux, b, gas, f, F);
      if (b.mass) b.mass[f] = F[0];
    }
  }
}

// The reconstruction's gas is chosen once per batch.
template <class Flux, sides_e Sides, bool Moving>
success_t conv_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  batch_t b;
  if (!batch_of(w, Sides != sides_e::cells, Moving, &b)) return 0;
  const bool ideal = Sides == sides_e::cells || mf_face::ideal_gas_t::serves(b.eos);
  if (ideal && b.by_rows)
    conv_loop<Flux, Sides, Moving, true>(w, b, mf_face::ideal_gas_t::of(b.eos), first, count);
  else if (ideal)
    conv_loop<Flux, Sides, Moving, false>(w, b, mf_face::ideal_gas_t::of(b.eos), first, count);
  else
    conv_loop<Flux, Sides, Moving, false>(w, b, mf_face::slot_gas_t::of(b.eos), first, count);
  return 1;
}

using hllc_roe_t = hllc_t<hllc_speeds_e::roe_einfeldt, false>;
using hllc_roe_preconditioned_t = hllc_t<hllc_speeds_e::roe_einfeldt, true>;
using hllc_davis_t = hllc_t<hllc_speeds_e::davis, false>;
using hllc_davis_preconditioned_t = hllc_t<hllc_speeds_e::davis, true>;
using aufsr_plain_t = aufsr_t<false>;
using aufsr_plus_t = aufsr_t<true>;

}  // namespace

#define SYS_MF_DEFINE_CONV(name, flux, sides_2nd)                                                          \
  success_t sys_uns_flx_mf_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count)        \
  {                                                                                                       \
    return conv_faces<flux, sides_e::cells, false>(w, first, count);                                      \
  }                                                                                                       \
  success_t sys_uns_flx_mf_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count)  \
  {                                                                                                       \
    return conv_faces<flux, sides_2nd, false>(w, first, count);                                           \
  }                                                                                                       \
  success_t sys_uns_dof_flx_mf_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count)    \
  {                                                                                                       \
    return conv_faces<flux, sides_e::cells, true>(w, first, count);                                       \
  }                                                                                                       \
  success_t sys_uns_dof_flx_mf_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count) \
  {                                                                                                       \
    return conv_faces<flux, sides_2nd, true>(w, first, count);                                            \
  }

SYS_MF_DEFINE_CONV(hllc_roe, hllc_roe_t, sides_e::reconstructed)
SYS_MF_DEFINE_CONV(hllc_davis, hllc_davis_t, sides_e::reconstructed)
SYS_MF_DEFINE_CONV(hllc_davis_preconditioned, hllc_davis_preconditioned_t, sides_e::reconstructed)
SYS_MF_DEFINE_CONV(ausm, ausm_t, sides_e::reconstructed)
SYS_MF_DEFINE_CONV(aufsr, aufsr_plain_t, sides_e::reconstructed)
SYS_MF_DEFINE_CONV(aufsr_plus, aufsr_plus_t, sides_e::reconstructed)
SYS_MF_DEFINE_CONV(symmetry_ghost0, wall_t, sides_e::symmetry_ghost0)
SYS_MF_DEFINE_CONV(symmetry_ghost1, wall_t, sides_e::symmetry_ghost1)
#undef SYS_MF_DEFINE_CONV

success_t sys_uns_flx_mf_conv_hllc_roe_preconditioned(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<hllc_roe_preconditioned_t, sides_e::cells, false>(w, first, count);
}
success_t sys_uns_flx_mf_conv_hllc_roe_preconditioned_2nd(zone_worker_t* w, std::uint32_t first,
                                                          std::uint32_t count)
{
  return conv_faces<hllc_roe_preconditioned_t, sides_e::reconstructed, false>(w, first, count);
}
success_t sys_uns_flx_mf_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<wall_t, sides_e::cells, false>(w, first, count);
}
success_t sys_uns_dof_flx_mf_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<wall_t, sides_e::cells, true>(w, first, count);
}
success_t sys_uns_flx_mf_conv_analytic_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<analytic_ghost_t, sides_e::cells, false>(w, first, count);
}
success_t sys_uns_dof_flx_mf_conv_analytic_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<analytic_ghost_t, sides_e::cells, true>(w, first, count);
}

namespace {

// The four kernels of a scheme: fixed and moving, first and second order.
struct scheme_kernels_t {
  zone_kernel_f fixed[2];
  zone_kernel_f moving[2];
};

#define SYS_MF_SCHEME(name)                                                  \
  scheme_kernels_t                                                           \
  {                                                                          \
    {sys_uns_flx_mf_conv_##name, sys_uns_flx_mf_conv_##name##_2nd},          \
    {                                                                        \
      sys_uns_dof_flx_mf_conv_##name, sys_uns_dof_flx_mf_conv_##name##_2nd   \
    }                                                                        \
  }

const scheme_kernels_t kHllcRoe = SYS_MF_SCHEME(hllc_roe);
const scheme_kernels_t kHllcDavis = SYS_MF_SCHEME(hllc_davis);
const scheme_kernels_t kHllcDavisPreconditioned = SYS_MF_SCHEME(hllc_davis_preconditioned);
const scheme_kernels_t kAusm = SYS_MF_SCHEME(ausm);
const scheme_kernels_t kAufsr = SYS_MF_SCHEME(aufsr);
const scheme_kernels_t kAufsrPlus = SYS_MF_SCHEME(aufsr_plus);
const scheme_kernels_t kSymmetryGhost0 = SYS_MF_SCHEME(symmetry_ghost0);
const scheme_kernels_t kSymmetryGhost1 = SYS_MF_SCHEME(symmetry_ghost1);
// The preconditioned Roe-Einfeldt speeds have no moving form.
const scheme_kernels_t kHllcRoePreconditioned{
    {sys_uns_flx_mf_conv_hllc_roe_preconditioned, sys_uns_flx_mf_conv_hllc_roe_preconditioned_2nd},
    {SYS_UNS_UNSUPPORTED, SYS_UNS_UNSUPPORTED}};
#undef SYS_MF_SCHEME

const scheme_kernels_t* scheme_of_run()
{
  const bool pre = g_precondition == 1;
  switch (g_convection_flux) {
    case CONVECTION_FLUX_HLLC_ROE: return pre ? &kHllcRoePreconditioned : &kHllcRoe;
    case CONVECTION_FLUX_HLLC_DAVIS: return pre ? &kHllcDavisPreconditioned : &kHllcDavis;
    case CONVECTION_FLUX_AUSM: return &kAusm;
    case CONVECTION_FLUX_AUFSR: return &kAufsr;
    case CONVECTION_FLUX_AUFSR_PLUS: return &kAufsrPlus;
    default: return nullptr;  // refused by the constructor
  }
}

zone_kernel_f pick(const scheme_kernels_t& k, bool moving, bool second)
{
  return (moving ? k.moving : k.fixed)[second ? 1 : 0];
}

// The analytic-ghost flux reads the second cell: the grid reader stores the
// ghost there. A face stored the other way round is a fault of the set-up.
zone_kernel_f ghost_not_second()
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
  return SYS_UNS_UNSUPPORTED;
}

}  // namespace

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_conv_(zone_worker_t*, std::uint64_t flags)
{
  const bool moving = (flags & FACE_FLAG_MOVING) != 0;
  const bool second = g_spatial_order >= 2;
  const bool boundary = (flags & FACE_FLAG_BOUNDARY) != 0 && !(flags & BCF_CONNECTOR);
  if (boundary) {
    if (flags & (BCF_IMPERMEABLE | BCF_NOSLIP)) return moving ? sys_uns_dof_flx_mf_conv_wall : sys_uns_flx_mf_conv_wall;
    if (flags & BCF_SYMMETRY)
      return pick((flags & FACE_FLAG_GHOST_IS_CELL_1) ? kSymmetryGhost1 : kSymmetryGhost0, moving, second);
    if (flags & BCF_2D_AXIS) return ZONE_KERNEL_NONE;  // the driver's zeroed block: no flux
    if (flags & (BCF_RIEMANN | BCF_TURKEL)) {
      if (!(flags & FACE_FLAG_GHOST_IS_CELL_1)) return ghost_not_second();
      return moving ? sys_uns_dof_flx_mf_conv_analytic_ghost : sys_uns_flx_mf_conv_analytic_ghost;
    }
  }
  const scheme_kernels_t* scheme = scheme_of_run();
  if (!scheme) return SYS_UNS_UNSUPPORTED;
  // Other boundary faces take their cells' states at every order.
  return pick(*scheme, moving, second && !boundary);
}

bool sys_mf_face_rhs_windowed(const system_t* system, zone_kernel_f kernel)
{
  if (system->ops[FPTR_SYSTEM_CELL_INIT_RHS] != system_zero_rhs ||
      system->ops[FPTR_SYSTEM_FACE_RHS] != sys_uns_face_residual)
    return false;
  for (zone_kernel_f fixed :
       {sys_uns_flx_mf_conv_hllc_roe, sys_uns_flx_mf_conv_hllc_roe_2nd, sys_uns_flx_mf_conv_hllc_davis,
        sys_uns_flx_mf_conv_hllc_davis_2nd, sys_uns_flx_mf_conv_hllc_davis_preconditioned,
        sys_uns_flx_mf_conv_hllc_davis_preconditioned_2nd, sys_uns_flx_mf_conv_hllc_roe_preconditioned,
        sys_uns_flx_mf_conv_hllc_roe_preconditioned_2nd, sys_uns_flx_mf_conv_ausm, sys_uns_flx_mf_conv_ausm_2nd,
        sys_uns_flx_mf_conv_aufsr, sys_uns_flx_mf_conv_aufsr_2nd, sys_uns_flx_mf_conv_aufsr_plus,
        sys_uns_flx_mf_conv_aufsr_plus_2nd, sys_uns_flx_mf_conv_symmetry_ghost0,
        sys_uns_flx_mf_conv_symmetry_ghost0_2nd, sys_uns_flx_mf_conv_symmetry_ghost1,
        sys_uns_flx_mf_conv_symmetry_ghost1_2nd, sys_uns_flx_mf_conv_wall, sys_uns_flx_mf_conv_analytic_ghost})
    if (kernel == fixed) return true;
  return false;
}
