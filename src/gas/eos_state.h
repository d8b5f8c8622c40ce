#pragma once
// The state of a gas at density r and internal energy per unit mass epsilon,
// in the two forms the equilibrium-gas kernels choose between once per
// batch:
//
// - eos_slot_form_t: any gas, through the operation slots of its record
//   (p_repsilon, T_repsilon, c_repsilon, dpdr_repsilonV2, dpdre_repsilon);
// - eos_table_form_t: the tabulated gas whose (r, epsilon) tables share one
//   grid: the point is bracketed once and every table interpolated at it,
//   bitwise the values of the slots (which look each table up alone);
// - eos_ideal_form_t: the perfect gas whose slots are its closed formulas
//   (gas/eos_ideal_gas.h): the same formulas, operation for operation, in
//   line instead of five calls through the slots.
//
// state():     p, T and the speed of sound c;
// expansion(): the same and the pressure's derivatives in the conserved
//              variables, dp/dr (momenta and r E held) and dp/d(r E), at the
//              squared speed V2 and turbulent kinetic energy k.
#include <cmath>

#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/eos_table.h"
#include "gas/hype_table.h"
#include "gas/hype_table_lookup.h"

struct eos_re_state_t {
  double p, T, c;
};

struct eos_re_expansion_t {
  double p, T, c, dpdr, dpdre;
};

struct eos_slot_form_t {
  const eos_t* eos;
  static eos_slot_form_t of(const eos_t* eos) { return {eos}; }
  eos_re_state_t state(double r, double epsilon) const
  {
    return {eos->p_repsilon(eos, r, epsilon), eos->T_repsilon(eos, r, epsilon), eos->c_repsilon(eos, r, epsilon)};
  }
  eos_re_expansion_t expansion(double r, double epsilon, double V2, double k) const
  {
    const eos_re_state_t s = state(r, epsilon);
    return {s.p, s.T, s.c, eos->dpdr_repsilonV2(eos, r, epsilon, V2, k), eos->dpdre_repsilon(eos, r, epsilon)};
  }
};

struct eos_table_form_t {
  const hype_table_t* p;
  const hype_table_t* T;
  const hype_table_t* c;
  const hype_table_t* P_r;  // dp/dr at constant epsilon
  const hype_table_t* P_e;  // dp/d(epsilon) at constant r

  static eos_table_form_t of(const eos_t* eos)
  {
    const hype_table_t* const* t = eos->table_link;
    return {t[HYPE_P_REPSILON], t[HYPE_T_REPSILON], t[HYPE_C_REPSILON], t[HYPE_DPDR_REPSILON],
            t[HYPE_DPDEPSILON_REPSILON]};
  }
  // The tabulated gas with its own lookups in the five slots and the five
  // tables on one grid.
  static bool serves(const eos_t* eos)
  {
    if (!eos_is_table(eos) || eos->p_repsilon != eos_read_table_p_repsilon ||
        eos->T_repsilon != eos_read_table_T_repsilon || eos->c_repsilon != eos_read_table_c_repsilon ||
        eos->partial_dpdr_repsilon != eos_read_table_partial_dpdr_repsilon ||
        eos->partial_dpdepsilon_repsilon != eos_read_table_partial_dpdepsilon_repsilon ||
        eos->dpdr_repsilonV2 != eos_read_table_dpdr_repsilonV2 || eos->dpdre_repsilon != eos_read_table_dpdre_repsilon)
      return false;
    const eos_table_form_t f = of(eos);
    return hype_table_same_grid_2d(f.p, f.T) && hype_table_same_grid_2d(f.p, f.c) &&
           hype_table_same_grid_2d(f.p, f.P_r) && hype_table_same_grid_2d(f.p, f.P_e);
  }
  eos_re_state_t state(double r, double epsilon) const
  {
    const hype_point_2d_t at = hype_table_point_2d(p, r, epsilon);
    return {hype_table_at_2d(p, at), hype_table_at_2d(T, at), hype_table_at_2d(c, at)};
  }
  eos_re_expansion_t expansion(double r, double epsilon, double V2, double k) const
  {
    const hype_point_2d_t at = hype_table_point_2d(p, r, epsilon);
    const double pr = hype_table_at_2d(P_r, at), pe = hype_table_at_2d(P_e, at);
    return {hype_table_at_2d(p, at), hype_table_at_2d(T, at), hype_table_at_2d(c, at),
            eos_dpdr_conserved(pr, pe, r, epsilon, V2, k), eos_dpdre_conserved(pe, r)};
  }
};

struct eos_ideal_form_t {
  double gamma, gm1, R, h_f;

  static eos_ideal_form_t of(const eos_t* eos) { return {eos->gamma, eos->gamma - 1.0, eos->R, eos->h_f}; }
  // The perfect gas with its own formulas in every slot the forms read
  // (dpdre and dpdr reach the partial derivatives through their slots).
  static bool serves(const eos_t* eos)
  {
    return eos->p_repsilon == eos_ideal_gas_p_repsilon && eos->T_repsilon == eos_ideal_gas_T_repsilon &&
           eos->c_repsilon == eos_ideal_gas_c_repsilon && eos->dpdr_repsilonV2 == eos_ideal_gas_dpdr_repsilonV2 &&
           eos->dpdre_repsilon == eos_ideal_gas_dpdre_repsilon &&
           eos->partial_dpdr_repsilon == eos_ideal_gas_partial_dpdr_repsilon &&
           eos->partial_dpdepsilon_repsilon == eos_ideal_gas_partial_dpdepsilon_repsilon;
  }
  eos_re_state_t state(double r, double epsilon) const
  {
    const double e = epsilon - h_f;
    return {gm1 * r * e, gm1 * e / R, std::sqrt(gamma * gm1 * e)};
  }
  eos_re_expansion_t expansion(double r, double epsilon, double V2, double k) const
  {
    const eos_re_state_t s = state(r, epsilon);
    const double P_r = gm1 * (epsilon - h_f), P_e = gm1 * r;  // at constant epsilon, at constant r
    return {s.p, s.T, s.c, eos_dpdr_conserved(P_r, P_e, r, epsilon, V2, k), eos_dpdre_conserved(P_e, r)};
  }
};

// The density and internal energy of a gas at pressure p and temperature T
// (r(p, T), epsilon_pT(p, T)): for a tabulated gas whose two (p, T) tables
// share one grid and whose slots are its own lookups, one bracket for both
// (bitwise the slots' values); else the two slots.
struct eos_pT_pair_t {
  const eos_t* eos;
  const hype_table_t* r = nullptr;  // both null: the slots
  const hype_table_t* epsilon = nullptr;

  static eos_pT_pair_t of(const eos_t* eos)
  {
    eos_pT_pair_t f{eos};
    if (!eos_is_table(eos) || eos->r != eos_read_table_r || eos->epsilon_pT != eos_read_table_epsilon_pT) return f;
    const hype_table_t* r = eos->table_link[HYPE_R_PT];
    const hype_table_t* e = eos->table_link[HYPE_EPSILON_PT];
    if (hype_table_same_grid_2d(r, e)) f.r = r, f.epsilon = e;
    return f;
  }
  void at(double p, double T, double* r_out, double* epsilon_out) const
  {
    if (!r) {
      *r_out = eos->r(eos, p, T);
      *epsilon_out = eos->epsilon_pT(eos, p, T);
      return;
    }
    const hype_point_2d_t point = hype_table_point_2d(r, p, T);
    *r_out = hype_table_at_2d(r, point);
    *epsilon_out = hype_table_at_2d(epsilon, point);
  }
};

// Calls body(form) with the fastest form that serves the gas.
template <class Body>
auto eos_with_state_form(const eos_t* eos, Body&& body)
{
  if (eos_table_form_t::serves(eos)) return body(eos_table_form_t::of(eos));
  if (eos_ideal_form_t::serves(eos)) return body(eos_ideal_form_t::of(eos));
  return body(eos_slot_form_t::of(eos));
}
