#pragma once
// Reference jumps of an attached oblique shock over a wedge in a mixture
// (the tests' own solution, independent of the flow code): the weak shock of
// deflection theta from the Rankine-Hugoniot relations of the normal velocity
// component, with the tangential component kept,
//   r1 u1 = r2 u2,  p1 + r1 u1^2 = p2 + r2 u2^2,  h1 + u1^2/2 = h2 + u2^2/2,
//   p = r R(Y) T,  h = e(Y, T) + R(Y) T (NASA enthalpies),
// for a frozen composition (Y2 = Y1, thermally perfect) or one in chemical
// equilibrium behind the shock (Y2 the equilibrium composition at (p2, T2),
// with the elements of the mixture's set-up composition).
#include <cmath>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_equilibrium.h"

namespace shock_test {

struct jump_t {
  double beta;  // shock angle [rad]
  double p, T, r;
  double speed;  // behind the shock
  std::vector<double> Y;
  bool ok = false;
};

inline double enthalpy(const mcg_t* gas, const double* Y, double T)
{
  return mcg_e(gas, Y, T) + mcg_gas_constant(gas, Y) * T;
}

// T with h(Y, T) = h by Newton on cp.
inline double temperature_of_enthalpy(const mcg_t* gas, const double* Y, double h, double T)
{
  for (int it = 0; it < 100; ++it) {
    const double dT = (enthalpy(gas, Y, T) - h) / mcg_cp(gas, Y, T);
    T -= dT;
    if (std::fabs(dT) < 1e-10 * T) break;
  }
  return T;
}

// The normal shock of normal speed u1 into (p1, T1, Y1).
inline jump_t normal_shock(const mcg_t* gas, const std::vector<double>& Y1, double p1, double T1, double u1,
                           bool equilibrium)
{
  jump_t j;
  j.Y = Y1;
  const double r1 = p1 / (mcg_gas_constant(gas, Y1.data()) * T1);
  const double h1 = enthalpy(gas, Y1.data(), T1);
  double eps = 0.2, T2 = T1 * 2.0;
  for (int it = 0; it < 500; ++it) {
    const double p2 = p1 + r1 * u1 * u1 * (1.0 - eps);
    const double h2 = h1 + 0.5 * u1 * u1 * (1.0 - eps * eps);
    // T2 and Y2 together: equilibrium composition at (p2, T2) by a few
    // substitutions.
    for (int k = 0; k < (equilibrium ? 60 : 1); ++k) {
      const double T_old = T2;
      T2 = temperature_of_enthalpy(gas, j.Y.data(), h2, T2);
      if (equilibrium) {
        mcg_state_t st{};
        st.Y = j.Y.data();
        if (!mcg_equilibrium_pT(gas, &st, p2, T2)) return j;
      }
      if (std::fabs(T2 - T_old) < 1e-10 * T2) break;
    }
    const double r2 = p2 / (mcg_gas_constant(gas, j.Y.data()) * T2);
    const double next = r1 / r2;
    const bool done = std::fabs(next - eps) < 1e-13;
    eps = 0.5 * (eps + next);
    if (done) {
      j.p = p2, j.T = T2, j.r = r2, j.speed = eps * u1, j.ok = true;
      return j;
    }
  }
  return j;
}

// The deflection of the shock at angle beta, and the jump.
inline double deflection(const mcg_t* gas, const std::vector<double>& Y1, double p1, double T1, double V1, double beta,
                         bool equilibrium, jump_t* out)
{
  const double un = V1 * std::sin(beta), ut = V1 * std::cos(beta);
  *out = normal_shock(gas, Y1, p1, T1, un, equilibrium);
  out->beta = beta;
  const double un2 = out->speed;
  out->speed = std::sqrt(un2 * un2 + ut * ut);
  return beta - std::atan2(un2, ut);
}

// The weak oblique shock of wedge angle theta: bisection on beta between the
// Mach angle and the angle of largest deflection.
inline jump_t oblique_shock(const mcg_t* gas, const std::vector<double>& Y1, double p1, double T1, double V1,
                            double theta, bool equilibrium)
{
  const double R = mcg_gas_constant(gas, Y1.data());
  const double c1 = std::sqrt(mcg_gamma(gas, Y1.data(), T1) * R * T1);
  double lo = std::asin(c1 / V1) + 1e-6, hi = lo;
  jump_t j;
  // The largest deflection lies between the Mach angle and 90 degrees; a
  // coarse scan brackets the weak branch.
  double best = -1.0;
  for (double b = lo; b < 0.5 * M_PI; b += 0.01) {
    const double d = deflection(gas, Y1, p1, T1, V1, b, equilibrium, &j);
    if (!j.ok) continue;
    if (d > best) best = d, hi = b;
  }
  if (best < theta) return jump_t{};
  for (int it = 0; it < 100; ++it) {
    const double mid = 0.5 * (lo + hi);
    if (deflection(gas, Y1, p1, T1, V1, mid, equilibrium, &j) < theta)
      lo = mid;
    else
      hi = mid;
  }
  deflection(gas, Y1, p1, T1, V1, 0.5 * (lo + hi), equilibrium, &j);
  return j;
}

}  // namespace shock_test
