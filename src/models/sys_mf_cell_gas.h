#pragma once
// The gas of the mean flow's cell passes (the expansion of the state, the
// positivity check): the ideal gas with the formulas of its equation-of-state
// slots inlined, the same operations in the same order, or any gas through
// its slots. A pass chooses once per batch (mf_cell::with_gas), so a cell
// costs no indirect call.
#include <cmath>

#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"

namespace mf_cell {

struct ideal_gas_t {
  double gm1;  // gamma - 1
  double R, gamma;
  double h_k;  // k + h_f with k = 0, as the slot adds them
  static bool serves(const eos_t* eos)
  {
    return eos->p_cons == eos_ideal_gas_p_cons && eos->T == eos_ideal_gas_T && eos->cRPT == eos_ideal_gas_cRPT;
  }
  static ideal_gas_t of(const eos_t* eos) { return {eos->gamma - 1.0, eos->R, eos->gamma, 0.0 + eos->h_f}; }
  // The pressure of the conserved state q = (r, r u, r v, r w, r E), no
  // turbulent energy.
  double p(const double q[5]) const
  {
    return gm1 * (q[4] - (q[1] * q[1] + q[2] * q[2] + q[3] * q[3]) / (2.0 * q[0]) - q[0] * h_k);
  }
  double T(double r, double p) const { return p / (r * R); }
  double c(double r, double p, double) const { return std::sqrt(gamma * p / r); }
};

struct slot_gas_t {
  const eos_t* eos;
  double p(const double q[5]) const { return eos->p_cons(eos, q[0], q[1], q[2], q[3], q[4], 0.0); }
  double T(double r, double p) const { return eos->T(eos, r, p); }
  double c(double r, double p, double T) const { return eos->cRPT(eos, r, p, T); }
};

// f(gas) with the batch's gas form.
template <class F>
auto with_gas(const eos_t* eos, F&& f)
{
  return ideal_gas_t::serves(eos) ? f(ideal_gas_t::of(eos)) : f(slot_gas_t{eos});
}

}  // namespace mf_cell
