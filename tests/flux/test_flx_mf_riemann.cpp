// Each convective scheme, and the HLLC fluxes as faces near a strong shock
// take them, drives a first-order one-dimensional finite-volume loop written
// here: Sod's shock tube against its exact solution on 200, 400 and 800
// cells, and a stationary Mach-10 normal shock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "flux_fixture.h"

namespace {

using namespace flux_test;

constexpr double kGamma = 1.4;
const eos_t kGas = ideal_gas(kGamma, 1.0, 0.0);

struct cons_t {
  double r, m, e;  // density, x-momentum, total energy per volume
};

flx_mf_state_t primitive(const cons_t& q)
{
  const double u = q.m / q.r;
  const double p = (kGamma - 1.0) * (q.e - 0.5 * q.m * u);
  return state(kGas, q.r, u, 0.0, 0.0, p);
}

cons_t conserved(double r, double u, double p) { return {r, r * u, p / (kGamma - 1.0) + 0.5 * r * u * u}; }

// First-order Godunov-type loop with the scheme's flux along x; the end cells
// keep their initial states as boundary values. Returns the cell densities
// and pressures at time t.
void march(const scheme_t& scheme, std::vector<cons_t>& q, double dx, double t_end, double cfl)
{
  const std::size_t n = q.size();
  const double normal[3] = {1.0, 0.0, 0.0}, rest[3] = {0.0, 0.0, 0.0};
  const flx_mf_settings_t settings = default_settings(1.0);
  std::vector<flx_mf_state_t> w(n);
  std::vector<double> f((n + 1) * 5);
  double t = 0.0;
  while (t < t_end) {
    double smax = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      w[i] = primitive(q[i]);
      smax = std::fmax(smax, std::fabs(w[i].u) + w[i].c);
    }
    const double dt = std::fmin(cfl * dx / smax, t_end - t);
    for (std::size_t i = 1; i < n; ++i) scheme.flux(kGas, w[i - 1], w[i], normal, rest, settings, &f[i * 5]);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double* a = &f[i * 5];
      const double* b = &f[(i + 1) * 5];
      q[i].r -= dt / dx * (b[0] - a[0]);
      q[i].m -= dt / dx * (b[1] - a[1]);
      q[i].e -= dt / dx * (b[4] - a[4]);
    }
    t += dt;
  }
}

// The exact solution of a Riemann problem of the perfect gas (Toro, ch. 4).
struct riemann_t {
  double rL, uL, pL, rR, uR, pR;
  double p_star = 0.0, u_star = 0.0;

  double f(double p, double r, double pk, double& df) const
  {
    const double c = std::sqrt(kGamma * pk / r);
    if (p > pk) {
      const double A = 2.0 / ((kGamma + 1.0) * r), B = (kGamma - 1.0) / (kGamma + 1.0) * pk;
      const double s = std::sqrt(A / (p + B));
      df = s * (1.0 - 0.5 * (p - pk) / (B + p));
      return (p - pk) * s;
    }
    const double e = (kGamma - 1.0) / (2.0 * kGamma);
    df = 1.0 / (r * c) * std::pow(p / pk, -(kGamma + 1.0) / (2.0 * kGamma));
    return 2.0 * c / (kGamma - 1.0) * (std::pow(p / pk, e) - 1.0);
  }

  void solve()
  {
    double p = 0.5 * (pL + pR);
    for (int it = 0; it < 100; ++it) {
      double dL, dR;
      const double g = f(p, rL, pL, dL) + f(p, rR, pR, dR) + uR - uL;
      const double next = std::fmax(1e-12, p - g / (dL + dR));
      if (std::fabs(next - p) < 1e-15 * p) break;
      p = next;
    }
    double dL, dR;
    p_star = p;
    u_star = 0.5 * (uL + uR) + 0.5 * (f(p, rR, pR, dR) - f(p, rL, pL, dL));
  }

  // Density at x / t = s (left rarefaction, right shock: Sod's pattern).
  double density(double s) const
  {
    const double g = kGamma, cL = std::sqrt(g * pL / rL);
    const double c_starL = cL * std::pow(p_star / pL, (g - 1.0) / (2.0 * g));
    if (s < uL - cL) return rL;
    if (s < u_star - c_starL) {
      const double c = 2.0 / (g + 1.0) * (cL + 0.5 * (g - 1.0) * (uL - s));
      return rL * std::pow(c / cL, 2.0 / (g - 1.0));
    }
    if (s < u_star) return rL * std::pow(p_star / pL, 1.0 / g);
    const double ratio = p_star / pR, k = (g - 1.0) / (g + 1.0);
    const double r_starR = rR * (ratio + k) / (k * ratio + 1.0);
    const double cR = std::sqrt(g * pR / rR);
    const double shock = uR + cR * std::sqrt((g + 1.0) / (2.0 * g) * ratio + (g - 1.0) / (2.0 * g));
    return s < shock ? r_starR : rR;
  }
};

std::vector<scheme_t> tested_schemes()
{
  std::vector<scheme_t> schemes = fixed_schemes();
  for (auto& s : near_shock_schemes()) schemes.push_back(s);
  return schemes;
}

// First x (between cell centres, linearly) where the density crosses `level`
// going right from x_from.
double crossing(const std::vector<cons_t>& q, double dx, double level, double x_from)
{
  for (std::size_t i = 0; i + 1 < q.size(); ++i) {
    const double x0 = (i + 0.5) * dx;
    if (x0 < x_from) continue;
    const double a = q[i].r - level, b = q[i + 1].r - level;
    if (a == 0.0) return x0;
    if ((a > 0) != (b > 0)) return x0 + dx * a / (a - b);
  }
  return NAN;
}

TEST(FlxMfRiemann, ExactSodSolutionHasItsPublishedStarState)
{
  riemann_t sod{1.0, 0.0, 1.0, 0.125, 0.0, 0.1};
  sod.solve();
  EXPECT_NEAR(sod.p_star, 0.30313, 1e-5);
  EXPECT_NEAR(sod.u_star, 0.92745, 1e-5);
}

TEST(FlxMfRiemann, SodConvergesToTheExactSolutionForEveryScheme)
{
  riemann_t sod{1.0, 0.0, 1.0, 0.125, 0.0, 0.1};
  sod.solve();
  const double contact = 0.5 + sod.u_star * 0.2;  // 0.68549
  const double r_starL = sod.density(sod.u_star - 1e-9);
  const double r_starR = sod.density(sod.u_star + 1e-9);
  for (const auto& scheme : tested_schemes()) {
    if (scheme.name.find("preconditioned") != std::string::npos) continue;  // = plain at U_ref >> c
    std::vector<double> l1, contact_error, shock_error;
    for (int cells : {200, 400, 800}) {
      const double dx = 1.0 / cells;
      std::vector<cons_t> q(cells);
      for (int i = 0; i < cells; ++i) q[i] = (i + 0.5) * dx < 0.5 ? conserved(1.0, 0.0, 1.0) : conserved(0.125, 0.0, 0.1);
      march(scheme, q, dx, 0.2, 0.5);
      double err = 0.0;
      for (int i = 0; i < cells; ++i) err += std::fabs(q[i].r - sod.density(((i + 0.5) * dx - 0.5) / 0.2)) * dx;
      l1.push_back(err);
      const double x_contact = crossing(q, dx, 0.5 * (r_starL + r_starR), 0.55);
      const double x_shock = crossing(q, dx, 0.5 * (r_starR + 0.125), 0.75);
      contact_error.push_back(std::fabs(x_contact - contact));
      shock_error.push_back(std::fabs(x_shock - 0.85043));
    }
    EXPECT_LT(l1[1], 0.8 * l1[0]) << scheme.name;
    EXPECT_LT(l1[2], 0.8 * l1[1]) << scheme.name;
    EXPECT_LT(l1[2], 0.01) << scheme.name;
    EXPECT_LT(contact_error[2], 0.5 * contact_error[0]) << scheme.name;
    EXPECT_LT(shock_error[2], 0.5 * shock_error[0]) << scheme.name;
    EXPECT_LT(contact_error[2], 0.004) << scheme.name;
    EXPECT_LT(shock_error[2], 0.0015) << scheme.name;
  }
  EXPECT_NEAR(contact, 0.68549, 1e-5);
}

TEST(FlxMfRiemann, StationaryMachTenShockKeepsItsPlaceAndJump)
{
  const double M = 10.0, g = kGamma;
  const double r1 = 1.0, p1 = 1.0, c1 = std::sqrt(g * p1 / r1), u1 = M * c1;
  const double p2 = p1 * (1.0 + 2.0 * g / (g + 1.0) * (M * M - 1.0));
  const double r2 = r1 * (g + 1.0) * M * M / ((g - 1.0) * M * M + 2.0);
  const double u2 = u1 * r1 / r2;
  ASSERT_NEAR(p2 / p1, 116.5, 1e-12);
  ASSERT_NEAR(r2 / r1, 5.714, 1e-3);
  const int cells = 100;
  const double dx = 1.0 / cells;
  for (const auto& scheme : tested_schemes()) {
    std::vector<cons_t> q(cells);
    for (int i = 0; i < cells; ++i) q[i] = i < cells / 2 ? conserved(r1, u1, p1) : conserved(r2, u2, p2);
    // Long enough for the slowest wave behind the shock to cross half the grid.
    march(scheme, q, dx, 4.0 / (u1 + c1), 0.4);
    const double x = crossing(q, dx, 0.5 * (r1 + r2), 0.0);
    EXPECT_NEAR(x, 0.5, 1.5 * dx) << scheme.name;
    const flx_mf_state_t up = primitive(q[10]), down = primitive(q[cells - 10]);
    EXPECT_NEAR(down.r / up.r, r2 / r1, 1e-3 * r2) << scheme.name;
    EXPECT_NEAR(down.p / up.p, p2 / p1, 1e-3 * p2) << scheme.name;
    EXPECT_NEAR(up.u, u1, 1e-6 * u1) << scheme.name;
  }
}

}  // namespace
