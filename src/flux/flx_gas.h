#pragma once
// The gases as the face fluxes and the ghost states see them: one small
// value type per gas, bound once per batch, whose members complete a face
// side (or a ghost) from the values that define it. A side is the nine
// values of flx_mf_state_t (r, p, T, u, v, w, E, H, c); the mixture's also
// carries its mass fractions.
//
//   flx_perfect_gas_t      the perfect gas, its closed forms inlined (T, e, h,
//                          c of r, p and T; V is double or lanes of faces
//                          side by side): the results of the ideal-gas slots
//                          up to rounding;
//   flx_slot_gas_t         any gas through the operation slots of its record;
//   flx_table_gas_t<Form>  the equilibrium gas: p, T and c of (r, epsilon)
//                          from one of the state forms of gas/eos_state.h,
//                          and the bounds of its (r, epsilon) and (p, T)
//                          tables (none: unbounded);
//   flx_mixture_gas_t      the mixture of mcg_get(0): R, e and gamma of the
//                          mass fractions and the temperature.
//
// Each completes a side in its own operations and order; where two gases
// share a formula they still keep their own expression (the face fluxes'
// bits are those of each gas's own arithmetic).
#include <cmath>
#include <cstdint>

#include "chemistry/mcg.h"
#include "flux/flx_mf_state.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/eos_mcg.h"
#include "gas/eos_state.h"
#include "gas/hype_table.h"
#include "numerics/lanes.h"

// T, E, H and c of a side whose r, p and velocity are known; V is double,
// or lanes for the perfect gas's sides of faces side by side.
template <class V>
struct flx_formed_t {
  V T, E, H, c;
};

// A side of r, p and velocity, completed by a gas with members T, e, h, c:
// T(r, p), E = e(r, p, T, |V|^2), H = h(r, p, E), c(r, p, T).
template <class Gas, class V>
[[gnu::always_inline]] inline flx_formed_t<V> flx_formed_values(const Gas& gas, V r, V p, V u, V v, V w)
{
  const V T = gas.T(r, p);
  const V E = gas.e(r, p, T, u * u + v * v + w * w);
  return {T, E, gas.h(r, p, E), gas.c(r, p, T)};
}

struct flx_perfect_gas_t {
  double R, gamma, h_f;
  // The perfect gas whose slots are its own closed forms.
  static bool serves(const eos_t* eos) { return eos->T == eos_ideal_gas_T && eos->e == eos_ideal_gas_e; }
  static flx_perfect_gas_t of(const eos_t* eos) { return {eos->R, eos->gamma, eos->h_f}; }
  template <class V>
  [[gnu::always_inline]] V T(V r, V p) const
  {
    return p / (r * R);
  }
  template <class V>
  [[gnu::always_inline]] V e(V, V, V T, V V2) const
  {
    return R * T / (gamma - 1.0) + h_f + 0.5 * V2;
  }
  template <class V>
  [[gnu::always_inline]] V h(V r, V p, V E) const
  {
    return p / r + E;
  }
  template <class V>
  [[gnu::always_inline]] V c(V r, V p, V) const
  {
    return lanes::sqrt(gamma * p / r);
  }
};

struct flx_slot_gas_t {
  const eos_t* eos;
  static flx_slot_gas_t of(const eos_t* eos) { return {eos}; }
  double T(double r, double p) const { return eos->T(eos, r, p); }
  double e(double r, double p, double T, double V2) const { return eos->e(eos, r, p, T, V2, 0.0); }
  double h(double r, double p, double E) const { return eos->h_rpe(eos, r, p, E); }
  double c(double r, double p, double T) const { return eos->cRPT(eos, r, p, T); }
};

// 1 when (a, b) lies within the table (or there is none); NaN lies nowhere.
inline bool flx_in_table(const hype_table_t* t, double a, double b)
{
  return !t || (a >= t->axis[0].first && a <= t->axis[0].last && b >= t->axis[1].first && b <= t->axis[1].last);
}

template <class Form>
struct flx_table_gas_t {
  Form form;
  const hype_table_t* re_table;  // (density, internal energy), or null
  const hype_table_t* pT_table;  // (pressure, temperature), or null

  static flx_table_gas_t of(const eos_t* eos, const Form& form)
  {
    return {form, eos->table_link[HYPE_P_REPSILON], eos->table_link[HYPE_R_PT]};
  }
  bool in_re_table(double r, double epsilon) const { return flx_in_table(re_table, r, epsilon); }
  bool in_pT_table(double p, double T) const { return flx_in_table(pT_table, p, T); }
  eos_re_state_t state(double r, double epsilon) const { return form.state(r, epsilon); }
  // The side of density r and internal energy epsilon whose p, T and c are
  // g, with velocity (u, v, w) and turbulent kinetic energy k:
  // E = epsilon + |V|^2 / 2 + k, H = E + p / r.
  static flx_mf_state_t side(double r, double epsilon, const eos_re_state_t& g, double u, double v, double w,
                             double k)
  {
    const double E = epsilon + 0.5 * (u * u + v * v + w * w) + k;
    return {r, g.p, g.T, u, v, w, E, E + g.p / r, g.c};
  }
};

struct flx_mixture_gas_t {
  const mcg_t* mixture;
  std::uint32_t ns;

  static flx_mixture_gas_t of(const mcg_t* mixture) { return {mixture, mixture ? mixture->ns : 0u}; }
  // T, E, H and c of a side of density r, pressure p, velocity (u, v, w),
  // mass fractions Y and turbulent kinetic energy k: T = p / r / R(Y),
  // E = e(Y, T) + |V|^2 / 2 + k, H = E + p / r, c = sqrt(gamma(Y, T) p / r).
  flx_formed_t<double> formed(double r, double p, double u, double v, double w, const double* Y, double k) const
  {
    const double T = eos_mcg_T_rpR(nullptr, r, p, mcg_gas_constant(mixture, Y));
    const double E = eos_mcg_E_epsilon(nullptr, mcg_e(mixture, Y, T), u * u + v * v + w * w, k);
    return {T, E, eos_mcg_h_rpe(nullptr, r, p, E), eos_mcg_c_rpgamma(nullptr, r, p, T, mcg_gamma(mixture, Y, T))};
  }
};
