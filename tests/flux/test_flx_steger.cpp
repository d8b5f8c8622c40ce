// The shared Steger-Warming half flux of the real gases: the two halves of
// one state add up to the exact Euler flux for NASA air mixtures (enthalpies
// with formation enthalpies, zero at 298.15 K), for a perfect gas with a
// formation enthalpy and for a non-ideal test gas with p != (Gamma - 1) r e;
// for a calorically perfect gas with enthalpy zero at 0 K it is the classical
// split; supersonic states give the upwind flux; the classical energy
// component would miss the NASA mixtures' energy flux.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_fixture.h"
#include "flux/flx_mf_state.h"
#include "flux/flx_steger.h"

namespace {

struct flow_t {
  const char* name;
  double u[3], n[3], w_n;
};

const flow_t kFlows[] = {
    {"subsonic", {120.0, -40.0, 30.0}, {0.6, 0.8, 0.0}, 0.0},
    {"supersonic", {2500.0, 100.0, -50.0}, {1.0, 0.0, 0.0}, 0.0},
    {"reverse, moving face", {-400.0, 60.0, 20.0}, {0.0, 0.6, 0.8}, 90.0},
    {"at rest", {0.0, 0.0, 0.0}, {0.48, 0.6, 0.64}, 0.0},
    {"at rest, moving face", {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, -150.0},
};

// The Euler flux (r l1, r V l1 + p n, r H l1 + p w_n), l1 = V . n - w_n.
flx_steger_half_t euler(double r, double p, const double V[3], double H, const double n[3], double w_n)
{
  const double l1 = flx_dot(V, n) - w_n;
  flx_steger_half_t F;
  F.mass = r * l1;
  for (int i = 0; i < 3; ++i) F.momentum[i] = r * V[i] * l1 + p * n[i];
  F.energy = r * H * l1 + p * w_n;
  return F;
}

flx_steger_half_t sum_of_halves(const flx_steger_state_t& s, const double n[3], double w_n, double eps)
{
  const flx_steger_half_t a = flx_steger_half(s, 1.0, n, w_n, eps), b = flx_steger_half(s, -1.0, n, w_n, eps);
  flx_steger_half_t F;
  F.mass = a.mass + b.mass;
  for (int i = 0; i < 3; ++i) F.momentum[i] = a.momentum[i] + b.momentum[i];
  F.energy = a.energy + b.energy;
  return F;
}

// Each component against the exact one, relative to the state's flux scale
// r (|V| + c) (|H| + c^2).
void expect_flux(const flx_steger_half_t& F, const flx_steger_half_t& E, double scale, double tol,
                 const std::string& what)
{
  EXPECT_NEAR(F.mass, E.mass, tol * scale) << what << " mass";
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(F.momentum[i], E.momentum[i], tol * scale) << what << " momentum " << i;
  EXPECT_NEAR(F.energy, E.energy, tol * scale) << what << " energy";
}

double scale_of(const flx_steger_state_t& s)
{
  return s.r * (std::sqrt(flx_dot(s.V, s.V)) + s.c) * (std::fabs(s.H) + s.c * s.c + 1.0);
}

class FlxSteger : public kavex_test::MixtureTest {};

// NASA air: the halves of the multi-component layout add up to the Euler flux
// with the species fluxes Y_k r l1, for every smoothing, on fixed and moving
// faces; the classical |V|^2/2 in place of H - c^2/(gamma - 1) misses the
// energy flux of the cold states (their enthalpy is near zero, not c^2/(gamma - 1)).
TEST_F(FlxSteger, HalvesOfANasaMixtureAddUpToItsEulerFlux)
{
  const mcg_t* gas = make("N2=0.6, O2=0.15, NO=0.1, N=0.1, O=0.05, ");
  ASSERT_NE(gas, nullptr);
  const std::uint32_t ns = gas->ns;
  const std::vector<double> Y = Y0(gas);
  for (double T : {300.0, 2500.0, 5200.0}) {
    const double p = 3.0e4;
    const double R = mcg_gas_constant(gas, Y.data());
    const double r = p / (R * T), gamma = mcg_gamma(gas, Y.data(), T);
    const double c = std::sqrt(gamma * p / r);
    for (const flow_t& f : kFlows) {
      const double H = mcg_e(gas, Y.data(), T) + 0.5 * flx_dot(f.u, f.u) + p / r;
      const flx_steger_state_t s{r, {f.u[0], f.u[1], f.u[2]}, H, c, gamma};
      const flx_steger_half_t E = euler(r, p, f.u, H, f.n, f.w_n);
      for (double eps : {0.05, 0.3, 0.0}) {
        const std::string what = std::string(f.name) + " T " + std::to_string(T) + " eps " + std::to_string(eps);
        expect_flux(sum_of_halves(s, f.n, f.w_n, eps), E, scale_of(s), 1e-13, what);
        std::vector<double> out(4 + ns, 0.0);
        flx_mcg_steger_half(s, Y.data(), ns, 1.0, f.n, f.w_n, eps, out.data());
        flx_mcg_steger_half(s, Y.data(), ns, -1.0, f.n, f.w_n, eps, out.data());
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], E.momentum[i], 1e-13 * scale_of(s)) << what;
        EXPECT_NEAR(out[3], E.energy, 1e-13 * scale_of(s)) << what;
        double species = 0.0;
        for (std::uint32_t k = 0; k < ns; ++k) {
          EXPECT_NEAR(out[4 + k], Y[k] * E.mass, 1e-13 * scale_of(s)) << what << " species " << k;
          species += out[4 + k];
        }
        EXPECT_NEAR(species, E.mass, 1e-13 * scale_of(s)) << what;
      }
      if (T == 300.0 && f.w_n == 0.0 && flx_dot(f.u, f.n) != 0.0) {
        // The classical energy sum r l1 (H + c^2 + (gamma - 1)|V|^2/2)/gamma is
        // not r H l1 here.
        const double l1 = flx_dot(f.u, f.n) - f.w_n;
        const double classical = r * l1 * (H + c * c + (gamma - 1.0) * 0.5 * flx_dot(f.u, f.u)) / gamma;
        EXPECT_GT(std::fabs(classical - E.energy), 0.05 * std::fabs(E.energy) + 1.0) << f.name;
      }
    }
  }
}

// The equilibrium-gas layout takes Gamma = r c^2 / p of its state: the halves
// add up to the Euler flux for a perfect gas with a formation enthalpy and
// for a non-ideal gas p = (g - 1) r e + a r^2, neither of which has
// p = (Gamma - 1) r e.
TEST(FlxStegerEqb, HalvesAddUpToTheEulerFluxOfGasesWithOffsetEnergies)
{
  struct gas_t {
    const char* name;
    double g, h_f, a;  // p = (g - 1) r (e - h_f) + a r^2
  } gases[] = {{"perfect", 1.4, 0.0, 0.0}, {"formation enthalpy", 1.4, 2.0e6, 0.0}, {"non-ideal", 1.3, 0.0, 4.0e4}};
  for (const gas_t& g : gases) {
    const double r = 0.8, e = 3.0e5 + g.h_f;
    const double p = (g.g - 1.0) * r * (e - g.h_f) + g.a * r * r;
    // c^2 = dp/dr|e + p/r^2 dp/de|r
    const double c = std::sqrt((g.g - 1.0) * (e - g.h_f) + 2.0 * g.a * r + p / (r * r) * (g.g - 1.0) * r);
    const double Gamma = r * c * c / p;
    if (g.h_f != 0.0 || g.a != 0.0) EXPECT_GT(std::fabs(p - (Gamma - 1.0) * r * e), 0.01 * p) << g.name;
    for (const flow_t& f : kFlows) {
      if (f.w_n != 0.0) continue;
      const double H = e + 0.5 * flx_dot(f.u, f.u) + p / r;
      for (double eps : {0.05, 0.0}) {
        double out[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
        flx_eqb_steger_half(r, p, f.u, H, c, 1.0, f.n, eps, out);
        flx_eqb_steger_half(r, p, f.u, H, c, -1.0, f.n, eps, out);
        const flx_steger_half_t E = euler(r, p, f.u, H, f.n, 0.0);
        const double scale = scale_of({r, {f.u[0], f.u[1], f.u[2]}, H, c, Gamma});
        const std::string what = std::string(g.name) + " " + f.name;
        EXPECT_NEAR(out[0], E.mass, 1e-13 * scale) << what;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[1 + i], E.momentum[i], 1e-13 * scale) << what;
        EXPECT_NEAR(out[4], E.energy, 1e-13 * scale) << what;
      }
    }
  }
}

// A calorically perfect gas with enthalpy zero at 0 K: the classical split
// (energy m((H + c q) l2 + (H - c q) l3 + A |V|^2/2)) written out here.
TEST(FlxStegerEqb, ZeroBasedPerfectGasGivesTheClassicalSplit)
{
  const double g = 1.4, r = 1.1, p = 9.0e4;
  const double c = std::sqrt(g * p / r);
  for (const flow_t& f : kFlows) {
    const double H = c * c / (g - 1.0) + 0.5 * flx_dot(f.u, f.u);
    for (double s : {1.0, -1.0}) {
      const double eps = 0.05;
      const double q = flx_dot(f.u, f.n), l1 = q - f.w_n, K = (eps * c) * (eps * c);
      const auto split = [&](double l) { return 0.5 * (l + s * std::sqrt(l * l + K)); };
      const double m = r / (2.0 * g), A = 2.0 * (g - 1.0) * split(l1), B = split(l1 + c) + split(l1 - c);
      const double D = split(l1 + c) - split(l1 - c);
      const flx_steger_half_t F = flx_steger_half({r, {f.u[0], f.u[1], f.u[2]}, H, c, g}, s, f.n, f.w_n, eps);
      const double scale = r * (std::sqrt(flx_dot(f.u, f.u)) + c) * (H + c * c);
      EXPECT_NEAR(F.mass, m * (A + B), 1e-14 * scale) << f.name;
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(F.momentum[i], m * (f.u[i] * (A + B) + D * c * f.n[i]), 1e-14 * scale);
      EXPECT_NEAR(F.energy,
                  m * ((H + c * q) * split(l1 + c) + (H - c * q) * split(l1 - c) + A * 0.5 * flx_dot(f.u, f.u)),
                  1e-14 * scale)
          << f.name;
    }
  }
}

// Without smoothing a state supersonic along n gives all of its flux to the
// positive half and nothing to the negative one, and the reverse.
TEST(FlxStegerEqb, SupersonicStatesAreUpwind)
{
  const double g = 1.3, r = 0.5, p = 2.0e4, c = std::sqrt(g * p / r);
  const double n[3] = {0.0, 0.6, 0.8};
  for (double sign : {1.0, -1.0}) {
    const double V[3] = {100.0, sign * 3.0 * c * 0.6, sign * 3.0 * c * 0.8};
    const double H = 4.0e5 + 0.5 * flx_dot(V, V) + p / r;
    const flx_steger_state_t s{r, {V[0], V[1], V[2]}, H, c, g};
    const flx_steger_half_t up = flx_steger_half(s, sign, n, 0.0, 0.0);
    const flx_steger_half_t down = flx_steger_half(s, -sign, n, 0.0, 0.0);
    const flx_steger_half_t E = euler(r, p, V, H, n, 0.0);
    expect_flux(up, E, scale_of(s), 1e-14, "upwind half");
    EXPECT_EQ(down.mass, 0.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(down.momentum[i], 0.0);
    EXPECT_EQ(down.energy, 0.0);
  }
}

}  // namespace
