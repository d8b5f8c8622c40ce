#pragma once
// The convective fluxes of the face loop (models/face_flux.h), each written
// once for every gas it reaches. A flux binds the run settings it reads once
// per batch (`of(worker)`) and applies the point flux of the flux layer to
// the two sides of a face:
//
//   apply<Moving>(faces, L, R, n, v_g, w_n, F)
//
// with the bound faces of the gas (faces.species: sides with mass fractions,
// the mixture's 4 + ns components; else the five of a single fluid), the unit
// normal n, the grid velocity v_g and its normal speed w_n (zero on fixed
// faces).
//
//   hllc<S, Pre>     HLLC with Roe-Einfeldt or Davis speeds, optionally low-Mach
//                    preconditioned (the perfect gas);
//   ausm_up          AUSM+-up with the mean flow's low-Mach reference (the free
//                    stream, seen from the face on a moving grid);
//   ausm_dv          AUSM-DV (the equilibrium gas, fixed faces; the mixture);
//   aufsr<Plus>      AUFSR and AUFSR+ (the perfect gas);
//   steger           Steger-Warming, smoothing "-steger.eps.rhs";
//   wall             the pressure of the two sides' mean on the face, p n and
//                    p w_n (walls and symmetry planes);
//   analytic_ghost   the Euler flux of the second side alone (the ghost of a
//                    riemann or turkel face);
//   zero             no flux.
//
// A flux the input names carries its registration (flux/flx_schemes.h) as
// `scheme`, and `registered` at the end lists them: each gas's face loop
// takes every registered flux that reaches it (models/face_flux_registered.h).
#include <algorithm>

#include "core/global_settings.h"
#include "flux/flx_eqb_conv.h"
#include "flux/flx_mcg_conv.h"
#include "flux/flx_mf_aufsr.h"
#include "flux/flx_mf_ausm.h"
#include "flux/flx_mf_hllc.h"
#include "flux/flx_mf_state.h"
#include "flux/flx_schemes.h"
#include "zone/zone.h"

namespace face_fluxes {

template <hllc_speeds_e S, bool Preconditioned>
struct hllc {
  static constexpr hllc_speeds_e speeds = S;
  static constexpr bool preconditioned = Preconditioned;
  // The preconditioned forms are the run's "-precondition" of the same words.
  static constexpr flx_scheme_t scheme =
      S == hllc_speeds_e::roe_einfeldt
          ? flx_scheme_t{CONVECTION_FLUX_HLLC_ROE, "hllc.roe", "HLLC, Roe-Einfeldt wave speeds", FLX_GAS_PERFECT,
                         FLX_GAS_PERFECT, FLX_MASS_JACOBIAN_HLLC}
          : flx_scheme_t{CONVECTION_FLUX_HLLC_DAVIS, "hllc.davis", "HLLC, Davis wave speeds", FLX_GAS_PERFECT,
                         FLX_GAS_PERFECT, FLX_MASS_JACOBIAN_HLLC};
  flx_ideal_gas_t gas;
  double eps;
  static hllc of(const zone_worker_t* w)
  {
    return {flx_ideal_gas_t::of(w->eos), Preconditioned ? flx_mf_settings().precondition_eps : 0.0};
  }
  template <bool Moving, class Faces>
  void apply(const Faces&, const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], const double*,
             double w_n, double F[5]) const
  {
    static_assert(!Faces::species);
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

using hllc_roe = hllc<hllc_speeds_e::roe_einfeldt, false>;
using hllc_roe_preconditioned = hllc<hllc_speeds_e::roe_einfeldt, true>;
using hllc_davis = hllc<hllc_speeds_e::davis, false>;
using hllc_davis_preconditioned = hllc<hllc_speeds_e::davis, true>;

struct ausm_up {
  static constexpr flx_scheme_t scheme{CONVECTION_FLUX_AUSM, "ausm", "AUSM+-up",
                                       FLX_GAS_PERFECT | FLX_GAS_EQUILIBRIUM | FLX_GAS_MIXTURE,
                                       FLX_GAS_PERFECT | FLX_GAS_MIXTURE, FLX_MASS_JACOBIAN_AUSM};
  flx_mf_settings_t settings;
  flx_ausm_reference_t fixed;
  static ausm_up of(const zone_worker_t*)
  {
    const flx_mf_settings_t s = flx_mf_settings();
    return {s, flx_mf_ausm_reference(s)};
  }
  template <bool Moving>
  flx_ausm_reference_t reference(const double* v_g) const
  {
    if constexpr (Moving) return flx_mf_ausm_reference_dof(settings, v_g);
    return fixed;
  }
  template <bool Moving, class Faces>
  void apply(const Faces& s, const typename Faces::side_t& L, const typename Faces::side_t& R, const double n[3],
             const double* v_g, double w_n, double* F) const
  {
    if constexpr (Faces::species)
      flx_mcg_ausm_up(s.mixture(L), s.mixture(R), s.ns, n, w_n, reference<Moving>(v_g), F);
    else
      flx_mf_ausm_up(L, R, n, w_n, reference<Moving>(v_g), F);
  }
};

// The equilibrium gas's second word for AUSM+-up.
struct ausm_up_word : ausm_up {
  static constexpr flx_scheme_t scheme{CONVECTION_FLUX_AUSM_UP, "ausm.up", "AUSM+-up", FLX_GAS_EQUILIBRIUM,
                                       FLX_GAS_NONE, FLX_MASS_JACOBIAN_NONE};
  static ausm_up_word of(const zone_worker_t* w) { return {ausm_up::of(w)}; }
};

struct ausm_dv {
  static constexpr flx_scheme_t scheme{CONVECTION_FLUX_AUSM_DV, "ausm.dv", "AUSM-DV",
                                       FLX_GAS_EQUILIBRIUM | FLX_GAS_MIXTURE, FLX_GAS_MIXTURE,
                                       FLX_MASS_JACOBIAN_AUSM_DV};
  static ausm_dv of(const zone_worker_t*) { return {}; }
  template <bool Moving, class Faces>
  void apply(const Faces& s, const typename Faces::side_t& L, const typename Faces::side_t& R, const double n[3],
             const double*, double w_n, double* F) const
  {
    if constexpr (Faces::species) {
      flx_mcg_ausm_dv(s.mixture(L), s.mixture(R), s.ns, n, w_n, F);
    } else {
      static_assert(!Moving, "the single-fluid AUSM-DV has no moving form");
      flx_eqb_conv_ausm_dv(L, R, n, F);
    }
  }
};

template <bool Plus>
struct aufsr {
  static constexpr flx_scheme_t scheme{Plus ? CONVECTION_FLUX_AUFSR_PLUS : CONVECTION_FLUX_AUFSR,
                                       Plus ? "aufsr+" : "aufsr", Plus ? "AUFSR+" : "AUFSR", FLX_GAS_PERFECT,
                                       FLX_GAS_PERFECT, FLX_MASS_JACOBIAN_AUSM};
  flx_ideal_gas_t gas;
  static aufsr of(const zone_worker_t* w) { return {flx_ideal_gas_t::of(w->eos)}; }
  template <bool Moving, class Faces>
  void apply(const Faces&, const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], const double*,
             double w_n, double F[5]) const
  {
    static_assert(!Faces::species);
    if constexpr (Plus && Moving)
      flx_mf_aufsr_plus_moving(gas, L, R, n, w_n, F);
    else
      flx_mf_aufsr<Plus>(gas, L, R, n, w_n, F);
  }
};

using aufsr_plain = aufsr<false>;
using aufsr_plus = aufsr<true>;

struct steger {
  static constexpr flx_scheme_t scheme{CONVECTION_FLUX_STEGER, "steger", "Steger-Warming, smoothed by -steger.eps.rhs",
                                       FLX_GAS_EQUILIBRIUM | FLX_GAS_MIXTURE, FLX_GAS_MIXTURE,
                                       FLX_MASS_JACOBIAN_STEGER};
  double eps;
  static steger of(const zone_worker_t*) { return {g_steger_eps_rhs}; }
  template <bool Moving, class Faces>
  void apply(const Faces& s, const typename Faces::side_t& L, const typename Faces::side_t& R, const double n[3],
             const double*, double w_n, double* F) const
  {
    if constexpr (Faces::species) {
      flx_mcg_steger(s.mixture(L), s.mixture(R), s.ns, n, w_n, eps, F);
    } else {
      static_assert(!Moving, "the single-fluid Steger-Warming flux has no moving form");
      flx_eqb_conv_steger(L, R, n, eps, F);
    }
  }
};

struct wall {
  static wall of(const zone_worker_t*) { return {}; }
  template <bool Moving, class Faces>
  void apply(const Faces& s, const typename Faces::side_t& L, const typename Faces::side_t& R, const double n[3],
             const double*, double w_n, double* F) const
  {
    if constexpr (Faces::species)
      flx_mcg_wall(L.p, R.p, s.ns, n, w_n, F);
    else
      flx_mf_wall(L, R, n, w_n, F);
  }
};

// The second side's state alone.
struct analytic_ghost {
  static analytic_ghost of(const zone_worker_t*) { return {}; }
  template <bool Moving, class Faces>
  void apply(const Faces&, const flx_mf_state_t&, const flx_mf_state_t& R, const double n[3], const double*,
             double w_n, double F[5]) const
  {
    static_assert(!Faces::species);
    flx_mf_state_flux(R, n, w_n, F);
  }
};

struct zero {
  static zero of(const zone_worker_t*) { return {}; }
  template <bool Moving, class Faces>
  void apply(const Faces&, const flx_mf_state_t&, const flx_mf_state_t&, const double*, const double*, double,
             double F[5]) const
  {
    static_assert(!Faces::species);
    std::fill(F, F + 5, 0.0);
  }
};

template <class... Fluxes>
struct list {};

// The fluxes the input names, in the order of its help.
using registered = list<hllc_roe, hllc_davis, ausm_up, ausm_up_word, ausm_dv, aufsr_plain, aufsr_plus, steger>;

}  // namespace face_fluxes
