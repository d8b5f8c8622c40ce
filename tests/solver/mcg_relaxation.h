#pragma once
// The tests' own reference of a reacting normal shock in a mixture: the jump
// to chemical equilibrium, and the steady relaxation zone behind the frozen
// jump. Behind the shock the steady one-dimensional Euler equations keep
// three fluxes,
//   m = r u,  P = p + r u^2,  H = h + u^2 / 2,
// and every species is carried at its production rate,
//   dY_s / dx = omega_s(r Y, T) / m,
// so that for a composition Y the state follows from the fluxes: p = r R T
// and the momentum flux give r(T) on the subsonic branch,
//   r = (P + sqrt(P^2 - 4 R T m^2)) / (2 R T),
// and T solves h(Y, T) + (m / r(T))^2 / 2 = H, whose left side rises with T.
// The composition is integrated in x by an embedded Runge-Kutta pair (5th
// order with 4th-order error control) from the frozen jump at x = 0. The
// production rates are the mixture's (chemistry/mcg_kinetics.h); nothing
// of the flow code is used.
#include <algorithm>
#include <cmath>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_equilibrium.h"
#include "chemistry/mcg_kinetics.h"
#include "support/oblique_shock.h"

namespace relaxation_test {

// The normal shock into (p1, T1, Y1) at u1 with the gas in chemical
// equilibrium behind it: for a density ratio eps the momentum and energy
// balances give p2 and h2, the equilibrium composition at (p2, T) gives h at
// T, which rises with T, so T2 by bisection; then eps = r1 / r2 again, to a
// fixed point.
inline shock_test::jump_t equilibrium_jump(const mcg_t* gas, const std::vector<double>& Y1, double p1, double T1,
                                           double u1)
{
  shock_test::jump_t j;
  j.Y = Y1;
  const double r1 = p1 / (mcg_gas_constant(gas, Y1.data()) * T1);
  const double h1 = shock_test::enthalpy(gas, Y1.data(), T1);
  const auto h_of = [&](double p, double T, std::vector<double>& Y) {
    mcg_state_t st{};
    st.Y = Y.data();
    if (!mcg_equilibrium_pT(gas, &st, p, T)) return std::nan("");
    return shock_test::enthalpy(gas, Y.data(), T);
  };
  double eps = 0.1;
  for (int it = 0; it < 200; ++it) {
    const double p2 = p1 + r1 * u1 * u1 * (1.0 - eps);
    const double h2 = h1 + 0.5 * u1 * u1 * (1.0 - eps * eps);
    double lo = 500.0, hi = 20000.0;
    for (int k = 0; k < 80; ++k) {
      const double mid = 0.5 * (lo + hi);
      const double h = h_of(p2, mid, j.Y);
      if (std::isnan(h)) return j;
      (h < h2 ? lo : hi) = mid;
    }
    const double T2 = 0.5 * (lo + hi);
    if (std::isnan(h_of(p2, T2, j.Y))) return j;
    const double r2 = p2 / (mcg_gas_constant(gas, j.Y.data()) * T2);
    const double next = r1 / r2;
    if (std::fabs(next - eps) < 1e-12) {
      j.p = p2, j.T = T2, j.r = r2, j.speed = next * u1, j.ok = true;
      return j;
    }
    eps = 0.5 * (eps + next);
  }
  return j;
}

// One point of the relaxation zone.
struct point_t {
  double x;  // behind the shock [m]
  double r, p, T, u;
  std::vector<double> Y;
};

class relaxation_t {
 public:
  relaxation_t(const mcg_t* gas, const std::vector<double>& Y1, double p1, double T1, double u1)
      : gas_(gas), ns_(gas->ns), Y1_(Y1)
  {
    const double r1 = p1 / (mcg_gas_constant(gas, Y1.data()) * T1);
    m_ = r1 * u1;
    P_ = p1 + r1 * u1 * u1;
    H_ = shock_test::enthalpy(gas, Y1.data(), T1) + 0.5 * u1 * u1;
    T_ = shock_test::normal_shock(gas, Y1, p1, T1, u1, false).T;
    Y_ = Y1;
    frozen_ = state(Y_.data());
  }

  // The state of composition Y under the three fluxes (T from the last one
  // as the first guess).
  point_t state(const double* Y)
  {
    point_t s;
    s.x = x_;
    s.Y.assign(Y, Y + ns_);
    const double R = mcg_gas_constant(gas_, Y);
    const auto rho = [&](double T) {
      const double d = std::max(P_ * P_ - 4.0 * R * T * m_ * m_, 0.0);
      return (P_ + std::sqrt(d)) / (2.0 * R * T);
    };
    const auto f = [&](double T) {
      const double u = m_ / rho(T);
      return shock_test::enthalpy(gas_, Y, T) + 0.5 * u * u - H_;
    };
    // Newton with a difference quotient, bracketed.
    double T = T_, lo = 200.0, hi = 30000.0;
    for (int it = 0; it < 100; ++it) {
      const double fT = f(T);
      (fT < 0.0 ? lo : hi) = T;
      const double dT = 1e-6 * T;
      const double slope = (f(T + dT) - fT) / dT;
      double next = T - fT / slope;
      if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
      const bool done = std::fabs(next - T) < 1e-12 * T;
      T = next;
      if (done) break;
    }
    T_ = T;
    s.T = T;
    s.r = rho(T);
    s.u = m_ / s.r;
    s.p = s.r * R * T;
    return s;
  }

  const point_t& frozen() const { return frozen_; }

  // The state at distance x behind the shock; x must not decrease from one
  // call to the next.
  point_t at(double x)
  {
    while (x_ < x) {
      const double step = std::min(h_, x - x_);
      double error = 0.0;
      std::vector<double> next = advance(step, &error);
      if (error <= 1.0) {
        x_ += step;
        Y_ = next;
      }
      h_ = step * std::clamp(0.9 * std::pow(std::max(error, 1e-10), -0.2), 0.2, 5.0);
    }
    return state(Y_.data());
  }

 private:
  void rate(const double* Y, double* dYdx)
  {
    const point_t s = state(Y);
    std::vector<double> rho(ns_), Rf(gas_->nr), Rb(gas_->nr), omega(ns_);
    for (std::uint32_t k = 0; k < ns_; ++k) rho[k] = s.r * Y[k];
    mcg_kinetics_rates(gas_, rho.data(), s.T, nullptr, Rf.data(), Rb.data(), nullptr, nullptr);
    mcg_kinetics_production(gas_, Rf.data(), Rb.data(), omega.data());
    for (std::uint32_t k = 0; k < ns_; ++k) dYdx[k] = omega[k] / m_;
  }

  // Dormand-Prince 5(4): the fifth-order step and its error against the
  // tolerance (1 = at the tolerance).
  std::vector<double> advance(double h, double* error)
  {
    static const double a[7][6] = {{0, 0, 0, 0, 0, 0},
                                   {1.0 / 5, 0, 0, 0, 0, 0},
                                   {3.0 / 40, 9.0 / 40, 0, 0, 0, 0},
                                   {44.0 / 45, -56.0 / 15, 32.0 / 9, 0, 0, 0},
                                   {19372.0 / 6561, -25360.0 / 2187, 64448.0 / 6561, -212.0 / 729, 0, 0},
                                   {9017.0 / 3168, -355.0 / 33, 46732.0 / 5247, 49.0 / 176, -5103.0 / 18656, 0},
                                   {35.0 / 384, 0, 500.0 / 1113, 125.0 / 192, -2187.0 / 6784, 11.0 / 84}};
    static const double b5[7] = {35.0 / 384, 0, 500.0 / 1113, 125.0 / 192, -2187.0 / 6784, 11.0 / 84, 0};
    static const double b4[7] = {5179.0 / 57600,    0, 7571.0 / 16695, 393.0 / 640, -92097.0 / 339200, 187.0 / 2100,
                                 1.0 / 40};
    std::vector<std::vector<double>> k(7, std::vector<double>(ns_));
    std::vector<double> y(ns_);
    for (int i = 0; i < 7; ++i) {
      for (std::uint32_t s = 0; s < ns_; ++s) {
        y[s] = Y_[s];
        for (int j = 0; j < i; ++j) y[s] += h * a[i][j] * k[j][s];
      }
      rate(y.data(), k[i].data());
    }
    std::vector<double> out(ns_);
    double worst = 0.0;
    for (std::uint32_t s = 0; s < ns_; ++s) {
      double y5 = Y_[s], y4 = Y_[s];
      for (int i = 0; i < 7; ++i) y5 += h * b5[i] * k[i][s], y4 += h * b4[i] * k[i][s];
      out[s] = y5;
      worst = std::max(worst, std::fabs(y5 - y4) / (kAbsolute + kRelative * std::fabs(y5)));
    }
    *error = worst;
    return out;
  }

  static constexpr double kAbsolute = 1e-13, kRelative = 1e-10;
  const mcg_t* gas_;
  std::uint32_t ns_;
  std::vector<double> Y1_, Y_;
  double m_ = 0.0, P_ = 0.0, H_ = 0.0, T_ = 0.0;
  double x_ = 0.0, h_ = 1e-9;
  point_t frozen_;
};

}  // namespace relaxation_test
