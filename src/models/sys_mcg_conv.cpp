#include "models/sys_mcg_conv.h"

#include "core/global_settings.h"
#include "flux/flx_mcg_conv.h"
#include "models/sys_mcg_expand.h"
#include "models/sys_mcg_recon.h"
#include "zone/zone_slots.h"
#include "zone/zone_stack.h"

namespace {

flx_mcg_side_t side_of(const mcg_face_state_t& s) { return {{s.r, s.p, s.T, s.u, s.v, s.w, s.E, s.H, s.c}, s.Y}; }

// The fluxes, each with the run settings it reads bound once per batch.
struct wall_t {
  static wall_t of() { return {}; }
  void apply(const mcg_face_state_t& L, const mcg_face_state_t& R, std::uint32_t ns, const double n[3],
             const double*, double w_n, double* F) const
  {
    flx_mcg_wall(L.p, R.p, ns, n, w_n, F);
  }
};

struct ausm_t {
  flx_mf_settings_t settings;
  flx_ausm_reference_t fixed;
  static ausm_t of()
  {
    const flx_mf_settings_t s = flx_mf_settings();
    return {s, flx_mf_ausm_reference(s)};
  }
  void apply(const mcg_face_state_t& L, const mcg_face_state_t& R, std::uint32_t ns, const double n[3],
             const double* v_g, double w_n, double* F) const
  {
    flx_mcg_ausm_up(side_of(L), side_of(R), ns, n, w_n, v_g ? flx_mf_ausm_reference_dof(settings, v_g) : fixed, F);
  }
};

struct ausm_dv_t {
  static ausm_dv_t of() { return {}; }
  void apply(const mcg_face_state_t& L, const mcg_face_state_t& R, std::uint32_t ns, const double n[3],
             const double*, double w_n, double* F) const
  {
    flx_mcg_ausm_dv(side_of(L), side_of(R), ns, n, w_n, F);
  }
};

struct steger_t {
  double eps;
  static steger_t of() { return {g_steger_eps_rhs}; }
  void apply(const mcg_face_state_t& L, const mcg_face_state_t& R, std::uint32_t ns, const double n[3],
             const double*, double w_n, double* F) const
  {
    flx_mcg_steger(side_of(L), side_of(R), ns, n, w_n, eps, F);
  }
};

bool carries_turbulence(const zone_worker_t* w)
{
  constexpr int kTnt = 2, kSst = 3;
  return w->system && (w->system->viscous_model == kTnt || w->system->viscous_model == kSst);
}

// The mass flux of a face: the sum of its species' fluxes.
double mass_flux(const double* F, std::uint32_t ns)
{
  double m = 0.0;
  for (std::uint32_t s = 0; s < ns; ++s) m += F[FLX_MCG_SPECIES + s];
  return m;
}

template <class Flux, bool Moving>
success_t conv_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const mcg_face_view_t fv = mcg_face_view_t::of(w);
  double* __restrict__ out = w->out_cell;
  if (!fv.v || !out || (Moving && !w->cluster)) return 0;
  const Flux flux = Flux::of();
  const std::uint32_t ns = fv.v.ns, n_eq = fv.v.n;
  const int order = g_spatial_order;
  // The face mass flux a k-omega system carries its variables on, where it asked for it.
  const zone_field_t mass = carries_turbulence(w) ? w->zone->stack.face[ZONE_FACE_MASS_FLUX] : zone_field_t{};
  mcg_face_state_t L, R;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const mcg_face_kind_e kind = sys_mcg_face_kind(fv.flags ? fv.flags[f] : 0, order);
    if (!fv.serves(kind)) return 0;
    sys_mcg_face_states(fv, kind, f, &L, &R);
    const double* n = fv.faces.of(f) + ZONE_FACE_NX;
    double v_g[3] = {0.0, 0.0, 0.0};
    if constexpr (Moving) sys_mcg_face_grid_velocity(w, f, v_g);
    const double w_n = Moving ? v_g[0] * n[0] + v_g[1] * n[1] + v_g[2] * n[2] : 0.0;
    double* F = out + static_cast<std::size_t>(n_eq) * (f - first);
    flux.apply(L, R, ns, n, Moving ? v_g : nullptr, w_n, F);
    if (mass) mass[f] = mass_flux(F, ns);
  }
  return 1;
}

}  // namespace

#define SYS_MCG_DEFINE_CONV(name, flux)                                                                 \
  success_t sys_uns_flx_mcg_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count)     \
  {                                                                                                     \
    return conv_faces<flux, false>(w, first, count);                                                    \
  }                                                                                                     \
  success_t sys_uns_dof_flx_mcg_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count) \
  {                                                                                                     \
    return conv_faces<flux, true>(w, first, count);                                                     \
  }

SYS_MCG_DEFINE_CONV(wall, wall_t)
SYS_MCG_DEFINE_CONV(ausm, ausm_t)
SYS_MCG_DEFINE_CONV(ausm_dv, ausm_dv_t)
SYS_MCG_DEFINE_CONV(steger, steger_t)
#undef SYS_MCG_DEFINE_CONV
