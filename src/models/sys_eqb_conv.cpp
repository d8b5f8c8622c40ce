#include "models/sys_eqb_conv.h"

#include "core/global_settings.h"
#include "flux/flx_eqb_conv.h"
#include "gas/eos_state.h"
#include "gas/hype_table.h"
#include "gas/hype_table_lookup.h"
#include "models/sys_eqb.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_stack.h"

namespace {

// Where the two states of a face come from.
enum class sides_e {
  cells,            // the expanded states of the two cells
  reconstructed,    // both sides reconstructed to the face centroid
  symmetry_ghost0,  // the second cell's side reconstructed, the first cell its mirror
  symmetry_ghost1,  // the first cell's side reconstructed, the second cell its mirror
};

// The reconstructed variables r, epsilon, u, v, w: their cell, gradient and
// limiter slots.
constexpr std::uint32_t kValues[5] = {ZONE_SLOT_R, ZONE_SLOT_EPSILON, ZONE_SLOT_U, ZONE_SLOT_V, ZONE_SLOT_W};
constexpr std::uint32_t kGradients[5] = {ZONE_SLOT_GRAD_R, ZONE_SLOT_GRAD_EPSILON, ZONE_SLOT_GRAD_U, ZONE_SLOT_GRAD_V,
                                         ZONE_SLOT_GRAD_W};
constexpr std::uint32_t kPhi[5] = {ZONE_SLOT_LIMITER, ZONE_SLOT_LIMITER + 4, ZONE_SLOT_LIMITER + 1,
                                   ZONE_SLOT_LIMITER + 2, ZONE_SLOT_LIMITER + 3};

// 1 when (a, b) lies within the table (or there is none); NaN lies nowhere.
bool in_table(const hype_table_t* t, double a, double b)
{
  return !t || (a >= t->axis[0].first && a <= t->axis[0].last && b >= t->axis[1].first && b <= t->axis[1].last);
}

// What a batch reads, taken once.
struct batch_t {
  zone_field_t r, p, T, u, v, w, E, H, c, epsilon;
  zone_field_t value[5];
  zone_field_t grad[5][3];
  zone_field_t phi[5];
  const eos_t* eos;
  const hype_table_t* re_table;  // (density, internal energy)
  const hype_table_t* pT_table;  // (pressure, temperature)
  zone_face_geometry_t faces;
  zone_cell_geometry_t cells;
  const std::uint32_t* __restrict__ cell_0;
  const std::uint32_t* __restrict__ cell_1;
  sys_eqb_tke_t tke;  // a reconstructed side carries its cell's k
  zone_field_t mass;  // the face mass flux a turbulence system reads, where one asked for it

  static bool of(const zone_worker_t* w, bool reconstructs, batch_t* b)
  {
    const zone_field_t* f = w->pack->cell;
    b->r = f[ZONE_SLOT_R], b->p = f[ZONE_SLOT_P], b->T = f[ZONE_SLOT_T];
    b->u = f[ZONE_SLOT_U], b->v = f[ZONE_SLOT_V], b->w = f[ZONE_SLOT_W];
    b->E = f[ZONE_SLOT_E], b->H = f[ZONE_SLOT_H], b->c = f[ZONE_SLOT_C], b->epsilon = f[ZONE_SLOT_EPSILON];
    bool ok = b->r && b->p && b->T && b->u && b->v && b->w && b->E && b->H && b->c && b->epsilon;
    for (int k = 0; k < 5 && reconstructs; ++k) {
      b->value[k] = f[kValues[k]];
      b->phi[k] = f[kPhi[k]];
      ok = ok && b->value[k] && b->phi[k];
      for (int d = 0; d < 3; ++d) {
        b->grad[k][d] = f[kGradients[k] + static_cast<std::uint32_t>(d)];
        ok = ok && b->grad[k][d];
      }
    }
    b->eos = w->eos;
    b->re_table = w->eos ? w->eos->table_link[HYPE_P_REPSILON] : nullptr;
    b->pT_table = w->eos ? w->eos->table_link[HYPE_R_PT] : nullptr;
    b->faces = zone_face_geometry(w->zone);
    b->cells = zone_cell_geometry(w->zone);
    b->cell_0 = w->pack->face_cell_0;
    b->cell_1 = w->pack->face_cell_1;
    b->tke = sys_eqb_tke_t::of(w);
    b->mass = w->zone->stack.face[ZONE_FACE_MASS_FLUX];
    return ok && b->eos && w->out_cell;
  }

  flx_mf_state_t cell_state(std::uint32_t i) const { return {r[i], p[i], T[i], u[i], v[i], w[i], E[i], H[i], c[i]}; }

  // Message 68 for the first of (a, b) outside the table of `kind`, at cell i.
  void report(std::uint32_t i, int kind, const char* name_a, const char* name_b, double a, double b_) const
  {
    hype_table_check_bounds(static_cast<std::int32_t>(i), eos, cells.of(i) + ZONE_CELL_X, kind, name_a, name_b, a, b_);
  }

  // Side of cell i reconstructed to the face centroid xf; false when it
  // leaves a table.
  template <class Form>
  bool side(const Form& gas, std::uint32_t i, const double* xf, flx_mf_state_t* out) const
  {
    const double* xc = cells.of(i) + ZONE_CELL_X;
    const double d[3] = {xf[0] - xc[0], xf[1] - xc[1], xf[2] - xc[2]};
    double q[5];
    for (int k = 0; k < 5; ++k)
      q[k] = value[k][i] + phi[k][i] * (grad[k][0][i] * d[0] + grad[k][1][i] * d[1] + grad[k][2][i] * d[2]);
    const double rs = q[0], es = q[1];
    if (!in_table(re_table, rs, es)) {
      report(i, HYPE_P_REPSILON, "density", "internal energy", rs, es);
      return false;
    }
    const eos_re_state_t g = gas.state(rs, es);
    if (!in_table(pT_table, g.p, g.T)) {
      report(i, HYPE_R_PT, "pressure", "temperature", g.p, g.T);
      return false;
    }
    if (!(rs > 0.0) || !(g.p > 0.0)) {
      *out = cell_state(i);
      return true;
    }
    const double us = q[2], vs = q[3], ws = q[4];
    const double Es = es + 0.5 * (us * us + vs * vs + ws * ws) + tke.k(i, r[i]);
    *out = {rs, g.p, g.T, us, vs, ws, Es, Es + g.p / rs, g.c};
    return true;
  }

  template <sides_e Sides, class Form>
  bool face_states(const Form& gas, std::uint32_t f, flx_mf_state_t* L, flx_mf_state_t* R) const
  {
    const std::uint32_t c0 = cell_0[f], c1 = cell_1[f];
    if constexpr (Sides == sides_e::cells) {
      *L = cell_state(c0);
      *R = cell_state(c1);
      return true;
    } else if constexpr (Sides == sides_e::reconstructed) {
      const double* xf = faces.of(f) + ZONE_FACE_X;
      return side(gas, c0, xf, L) && side(gas, c1, xf, R);
    } else {
      // The mirror differs from the interior side only in the normal
      // velocity, which the wall flux does not read.
      if (!side(gas, Sides == sides_e::symmetry_ghost1 ? c0 : c1, faces.of(f) + ZONE_FACE_X, L)) return false;
      *R = *L;
      return true;
    }
  }
};

// The fluxes, each with the run settings it reads bound once per batch.
struct ausm_t {
  flx_ausm_reference_t reference;
  static ausm_t of() { return {flx_mf_ausm_reference(flx_mf_settings())}; }
  void apply(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double F[5]) const
  {
    flx_eqb_conv_ausm(L, R, n, reference, F);
  }
};
struct ausm_dv_t {
  static ausm_dv_t of() { return {}; }
  void apply(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double F[5]) const
  {
    flx_eqb_conv_ausm_dv(L, R, n, F);
  }
};
struct steger_t {
  double eps;
  static steger_t of() { return {g_steger_eps_rhs}; }
  void apply(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double F[5]) const
  {
    flx_eqb_conv_steger(L, R, n, eps, F);
  }
};
struct wall_t {
  static wall_t of() { return {}; }
  void apply(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double F[5]) const
  {
    flx_eqb_conv_wall(L, R, n, F);
  }
};

template <class Flux, sides_e Sides, class Form>
success_t conv_loop(zone_worker_t* w, const batch_t& b, const Form& gas, std::uint32_t first, std::uint32_t count)
{
  const Flux flux = Flux::of();
  double* __restrict__ out = w->out_cell;
  for (std::uint32_t f = first; f < first + count; ++f) {
    flx_mf_state_t L, R;
    if (!b.face_states<Sides>(gas, f, &L, &R)) return 0;
    double* F = out + 5 * static_cast<std::size_t>(f - first);
    flux.apply(L, R, b.faces.of(f) + ZONE_FACE_NX, F);
    if (b.mass) b.mass[f] = F[0];
  }
  return 1;
}

// The reconstruction's gas form is chosen once per batch.
template <class Flux, sides_e Sides>
success_t conv_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  batch_t b;
  if (!batch_t::of(w, Sides != sides_e::cells, &b)) return 0;
  return eos_with_state_form(b.eos, [&](const auto& gas) { return conv_loop<Flux, Sides>(w, b, gas, first, count); });
}

}  // namespace

#define SYS_EQB_DEFINE_CONV(name, flux, sides_2nd)                                                        \
  success_t sys_uns_flx_eqb_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count)       \
  {                                                                                                       \
    return conv_faces<flux, sides_e::cells>(w, first, count);                                             \
  }                                                                                                       \
  success_t sys_uns_flx_eqb_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count) \
  {                                                                                                       \
    return conv_faces<flux, sides_2nd>(w, first, count);                                                  \
  }
SYS_EQB_DEFINE_CONV(ausm, ausm_t, sides_e::reconstructed)
SYS_EQB_DEFINE_CONV(ausm_dv, ausm_dv_t, sides_e::reconstructed)
SYS_EQB_DEFINE_CONV(steger, steger_t, sides_e::reconstructed)
SYS_EQB_DEFINE_CONV(symmetry_ghost0, wall_t, sides_e::symmetry_ghost0)
SYS_EQB_DEFINE_CONV(symmetry_ghost1, wall_t, sides_e::symmetry_ghost1)
#undef SYS_EQB_DEFINE_CONV

success_t sys_uns_flx_eqb_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<wall_t, sides_e::cells>(w, first, count);
}

success_t sys_eqb_face_states(zone_worker_t* w, std::uint32_t f, flx_mf_state_t* left, flx_mf_state_t* right)
{
  batch_t b;
  double dummy[5];
  double* saved = w->out_cell;
  w->out_cell = dummy;
  const bool ready = batch_t::of(w, true, &b);
  w->out_cell = saved;
  if (!ready) return 0;
  return eos_with_state_form(b.eos, [&](const auto& gas) {
    return b.face_states<sides_e::reconstructed>(gas, f, left, right) ? 1 : 0;
  });
}

namespace {

struct scheme_kernels_t {
  zone_kernel_f first, second;
};

const scheme_kernels_t* scheme_of_run()
{
  static const scheme_kernels_t kAusm{sys_uns_flx_eqb_conv_ausm, sys_uns_flx_eqb_conv_ausm_2nd};
  static const scheme_kernels_t kAusmDv{sys_uns_flx_eqb_conv_ausm_dv, sys_uns_flx_eqb_conv_ausm_dv_2nd};
  static const scheme_kernels_t kSteger{sys_uns_flx_eqb_conv_steger, sys_uns_flx_eqb_conv_steger_2nd};
  switch (g_convection_flux) {
    case CONVECTION_FLUX_AUSM:
    case CONVECTION_FLUX_AUSM_UP: return &kAusm;
    case CONVECTION_FLUX_AUSM_DV: return &kAusmDv;
    case CONVECTION_FLUX_STEGER: return &kSteger;
    default: return nullptr;  // refused by the constructor
  }
}

}  // namespace

zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_conv_(zone_worker_t*, std::uint64_t flags)
{
  if (flags & FACE_FLAG_MOVING) return SYS_UNS_UNSUPPORTED;
  const bool second = g_spatial_order >= 2;
  const bool boundary = (flags & FACE_FLAG_BOUNDARY) != 0 && !(flags & BCF_CONNECTOR);
  if (boundary) {
    if (flags & (BCF_IMPERMEABLE | BCF_NOSLIP)) return sys_uns_flx_eqb_conv_wall;
    if (flags & BCF_SYMMETRY) {
      const bool ghost1 = (flags & FACE_FLAG_GHOST_IS_CELL_1) != 0;
      if (!second) return sys_uns_flx_eqb_conv_wall;
      return ghost1 ? sys_uns_flx_eqb_conv_symmetry_ghost1_2nd : sys_uns_flx_eqb_conv_symmetry_ghost0_2nd;
    }
    if (flags & BCF_2D_AXIS) return ZONE_KERNEL_NONE;  // the driver's zeroed block: no flux
    if (flags & (BCF_RIEMANN | BCF_TURKEL)) return SYS_UNS_UNSUPPORTED;
  }
  const scheme_kernels_t* scheme = scheme_of_run();
  if (!scheme) return SYS_UNS_UNSUPPORTED;
  // Other boundary faces take their cells' states at every order.
  return second && !boundary ? scheme->second : scheme->first;
}
