// The convective fluxes of the multi-component gas over one table of NASA
// air states, normals and grid speeds: equal states give the exact flux for
// every scheme (NASA enthalpies are zero at 298.15 K and carry formation
// enthalpies, which the classical Steger-Warming energy term misses); states
// swapped with the normal reversed negate the flux; rotations commute;
// species fluxes sum to the mass flux; contacts and supersonic states give
// the upwind flux; AUSM+-up is the mean flow's AUSM+-up with its mass flux
// shared out over the species.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_fixture.h"
#include "flux/flx_mcg_conv.h"

namespace {

// A state of the table: composition, p, T and velocity.
struct air_t {
  const char* name;
  double Y[5];  // N2, O2, NO, N, O
  double p, T;
  double V[3];
};

const air_t kStates[] = {
    {"cold air", {0.767, 0.233, 0.0, 0.0, 0.0}, 1.0e5, 300.0, {120.0, -40.0, 30.0}},
    {"air at rest", {0.767, 0.233, 0.0, 0.0, 0.0}, 1.0e4, 250.0, {0.0, 0.0, 0.0}},
    {"hot, partly dissociated", {0.70, 0.05, 0.08, 0.07, 0.10}, 9.0e5, 4500.0, {1800.0, 600.0, -200.0}},
    {"supersonic cold jet", {0.767, 0.233, 0.0, 0.0, 0.0}, 1.0e4, 300.0, {-2500.0, 300.0, 100.0}},
    {"dissociated", {0.60, 0.0, 0.05, 0.15, 0.20}, 3.0e4, 7000.0, {-300.0, 90.0, 1500.0}},
};

struct face_t {
  const char* name;
  double n[3];
  double w_n;
};

const face_t kFaces[] = {
    {"x", {1.0, 0.0, 0.0}, 0.0},
    {"oblique", {0.48, 0.6, 0.64}, 0.0},
    {"oblique, moving", {0.0, -0.6, 0.8}, 140.0},
    {"receding", {0.6, 0.0, -0.8}, -310.0},
};

enum class scheme_e { ausm_up, ausm_dv, steger, steger_smooth };
const scheme_e kSchemes[] = {scheme_e::ausm_up, scheme_e::ausm_dv, scheme_e::steger, scheme_e::steger_smooth};
const char* name_of(scheme_e s)
{
  switch (s) {
    case scheme_e::ausm_up: return "AUSM+-up";
    case scheme_e::ausm_dv: return "AUSM-DV";
    case scheme_e::steger: return "Steger-Warming";
    default: return "Steger-Warming eps 0.3";
  }
}

// Low-Mach reference of a free stream at Mach 0.3, slower than no reference
// velocity: the plain AUSM+-up.
const flx_ausm_reference_t kReference{0.09, 0.0};

// A complete side: r = p / (R T), E = e + V^2/2, H = E + p/r, c^2 = gamma p / r.
struct side_store_t {
  flx_mf_state_t s;
  std::vector<double> Y;
  flx_mcg_side_t side() const { return {s, Y.data()}; }
};

side_store_t make_side(const mcg_t* gas, const air_t& a)
{
  side_store_t out;
  out.Y.assign(a.Y, a.Y + gas->ns);
  const double R = mcg_gas_constant(gas, out.Y.data());
  const double r = a.p / (R * a.T);
  const double E = mcg_e(gas, out.Y.data(), a.T) + 0.5 * (a.V[0] * a.V[0] + a.V[1] * a.V[1] + a.V[2] * a.V[2]);
  const double c = std::sqrt(mcg_gamma(gas, out.Y.data(), a.T) * a.p / r);
  out.s = {r, a.p, a.T, a.V[0], a.V[1], a.V[2], E, E + a.p / r, c};
  return out;
}

std::vector<double> flux(scheme_e scheme, const flx_mcg_side_t& L, const flx_mcg_side_t& R, std::uint32_t ns,
                         const double n[3], double w_n)
{
  std::vector<double> F(4 + ns, 1e300);  // every component must be written
  switch (scheme) {
    case scheme_e::ausm_up: flx_mcg_ausm_up(L, R, ns, n, w_n, kReference, F.data()); break;
    case scheme_e::ausm_dv: flx_mcg_ausm_dv(L, R, ns, n, w_n, F.data()); break;
    case scheme_e::steger: flx_mcg_steger(L, R, ns, n, w_n, 0.0, F.data()); break;
    case scheme_e::steger_smooth: flx_mcg_steger(L, R, ns, n, w_n, 0.3, F.data()); break;
  }
  return F;
}

// The exact flux, written out: m = r (V . n - w_n); (m V + p n, m H + p w_n, m Y).
std::vector<double> exact(const side_store_t& K, const double n[3], double w_n)
{
  const flx_mf_state_t& s = K.s;
  const double m = s.r * (s.u * n[0] + s.v * n[1] + s.w * n[2] - w_n);
  std::vector<double> F{m * s.u + s.p * n[0], m * s.v + s.p * n[1], m * s.w + s.p * n[2], m * s.H + s.p * w_n};
  for (double y : K.Y) F.push_back(m * y);
  return F;
}

// The flux scale of a pair of states: r (|V| + c) (|H| + c^2).
double scale(const side_store_t& a, const side_store_t& b)
{
  const auto one = [](const flx_mf_state_t& s) {
    return s.r * (std::sqrt(s.u * s.u + s.v * s.v + s.w * s.w) + s.c) * (std::fabs(s.H) + s.c * s.c);
  };
  return std::fmax(one(a.s), one(b.s));
}

void expect_near(const std::vector<double>& F, const std::vector<double>& E, double tol, const std::string& what)
{
  ASSERT_EQ(F.size(), E.size());
  for (std::size_t k = 0; k < F.size(); ++k) EXPECT_NEAR(F[k], E[k], tol) << what << " component " << k;
}

class FlxMcgConv : public kavex_test::MixtureTest {
 protected:
  void SetUp() override
  {
    MixtureTest::SetUp();
    gas = make(kavex_test::kAir5);
    ASSERT_NE(gas, nullptr);
    ASSERT_EQ(gas->ns, 5u);
    for (const air_t& a : kStates) sides.push_back(make_side(gas, a));
  }
  const mcg_t* gas = nullptr;
  std::vector<side_store_t> sides;
};

TEST_F(FlxMcgConv, EqualStatesGiveTheExactFluxForEveryScheme)
{
  for (scheme_e scheme : kSchemes)
    for (const side_store_t& s : sides)
      for (const face_t& f : kFaces) {
        const std::string what = std::string(name_of(scheme)) + ", " + f.name;
        expect_near(flux(scheme, s.side(), s.side(), 5, f.n, f.w_n), exact(s, f.n, f.w_n), 1e-13 * scale(s, s),
                    what);
      }
  // The state flux of the characteristic boundaries is that same flux.
  for (const side_store_t& s : sides)
    for (const face_t& f : kFaces) {
      std::vector<double> F(9, 1e300);
      flx_mcg_state_flux(s.side(), 5, f.n, f.w_n, F.data());
      expect_near(F, exact(s, f.n, f.w_n), 1e-14 * scale(s, s), f.name);
    }
}

// With the classical |V|^2/2 in place of H - c^2/(gamma - 1) the energy flux
// of cold NASA air is off by about r q (h - c^2/(gamma - 1)) (gamma - 1)/gamma.
TEST_F(FlxMcgConv, StegerWarmingEnergyOfColdAirIsNotTheClassicalOne)
{
  const side_store_t& s = sides[0];
  const double n[3] = {1.0, 0.0, 0.0};
  const double gamma = s.s.r * s.s.c * s.s.c / s.s.p;
  const double V2 = s.s.u * s.s.u + s.s.v * s.s.v + s.s.w * s.s.w;
  const double q = s.s.u, m = s.s.r * q;
  const double classical = m * (s.s.H + s.s.c * s.s.c + (gamma - 1.0) * 0.5 * V2) / gamma;
  const std::vector<double> F = flux(scheme_e::steger_smooth, s.side(), s.side(), 5, n, 0.0);
  EXPECT_NEAR(F[FLX_MCG_ENERGY], m * s.s.H, 1e-13 * scale(s, s));
  EXPECT_GT(std::fabs(classical - F[FLX_MCG_ENERGY]), 0.1 * std::fabs(m * s.s.H));
}

TEST_F(FlxMcgConv, SwappedStatesWithTheNormalReversedNegateTheFlux)
{
  for (scheme_e scheme : kSchemes)
    for (std::size_t a = 0; a < sides.size(); ++a)
      for (std::size_t b = 0; b < sides.size(); ++b)
        for (const face_t& f : kFaces) {
          const double m[3] = {-f.n[0], -f.n[1], -f.n[2]};
          std::vector<double> F = flux(scheme, sides[a].side(), sides[b].side(), 5, f.n, f.w_n);
          const std::vector<double> G = flux(scheme, sides[b].side(), sides[a].side(), 5, m, -f.w_n);
          for (double& x : F) x = -x;
          expect_near(G, F, 1e-12 * scale(sides[a], sides[b]),
                      std::string(name_of(scheme)) + " " + std::to_string(a) + "|" + std::to_string(b) + " " + f.name);
        }
}

TEST_F(FlxMcgConv, RotationsCommute)
{
  // A rotation by 0.7 rad about (1, 2, 2)/3.
  const double ax[3] = {1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0}, t = 0.7, c = std::cos(t), s = std::sin(t);
  double Q[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double cross = (i == j) ? 0.0 : ((j == (i + 1) % 3) ? -1.0 : 1.0) * ax[3 - i - j];
      Q[i][j] = (i == j ? c : 0.0) + (1.0 - c) * ax[i] * ax[j] + s * cross;
    }
  const auto rotate = [&Q](const double v[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = Q[i][0] * v[0] + Q[i][1] * v[1] + Q[i][2] * v[2];
  };
  const auto rotated = [&](const side_store_t& x) {
    side_store_t y = x;
    const double v[3] = {x.s.u, x.s.v, x.s.w};
    double w[3];
    rotate(v, w);
    y.s.u = w[0], y.s.v = w[1], y.s.w = w[2];
    return y;
  };
  for (scheme_e scheme : kSchemes)
    for (std::size_t a = 0; a < sides.size(); ++a)
      for (const face_t& f : kFaces) {
        const side_store_t& L = sides[a];
        const side_store_t& R = sides[(a + 2) % sides.size()];
        double rn[3];
        rotate(f.n, rn);
        const std::vector<double> F = flux(scheme, L.side(), R.side(), 5, f.n, f.w_n);
        const side_store_t rL = rotated(L), rR = rotated(R);
        const std::vector<double> G = flux(scheme, rL.side(), rR.side(), 5, rn, f.w_n);
        std::vector<double> expected = F;
        rotate(F.data(), expected.data());
        expect_near(G, expected, 1e-12 * scale(L, R), std::string(name_of(scheme)) + " " + f.name);
      }
}

// A contact (equal velocity and pressure, another density, temperature and
// composition) is carried exactly by both AUSM schemes: the upwind state's
// flux. Supersonic states give the upwind flux for every scheme without
// smoothing.
TEST_F(FlxMcgConv, ContactsAndSupersonicStatesGiveTheUpwindFlux)
{
  const double n[3] = {0.48, 0.6, 0.64};
  for (double q : {150.0, -220.0}) {
    air_t a = kStates[0], b = kStates[2];
    b.p = a.p;
    for (int i = 0; i < 3; ++i) a.V[i] = b.V[i] = q * n[i] + (i == 0 ? 80.0 : 0.0) - 80.0 * n[0] * n[i];
    const side_store_t L = make_side(gas, a), R = make_side(gas, b);
    const side_store_t& up = q > 0.0 ? L : R;
    for (scheme_e scheme : {scheme_e::ausm_up, scheme_e::ausm_dv})
      expect_near(flux(scheme, L.side(), R.side(), 5, n, 0.0), exact(up, n, 0.0), 1e-12 * scale(L, R),
                  std::string(name_of(scheme)) + " contact q " + std::to_string(q));
  }
  for (double sign : {1.0, -1.0}) {
    air_t a = kStates[0], b = kStates[4];
    for (int i = 0; i < 3; ++i) a.V[i] = b.V[i] = sign * 4000.0 * n[i];
    b.V[0] += 200.0;
    const side_store_t L = make_side(gas, a), R = make_side(gas, b);
    const side_store_t& up = sign > 0.0 ? L : R;
    for (scheme_e scheme : {scheme_e::ausm_up, scheme_e::ausm_dv, scheme_e::steger})
      expect_near(flux(scheme, L.side(), R.side(), 5, n, 0.0), exact(up, n, 0.0), 1e-12 * scale(L, R),
                  std::string(name_of(scheme)) + " supersonic " + std::to_string(sign));
  }
}

// Species fluxes sum to the mass flux: for AUSM+-up the mass flux of the mean
// flow's AUSM+-up, whose momentum and energy it shares.
TEST_F(FlxMcgConv, SpeciesFluxesSumToTheMassFlux)
{
  for (std::size_t a = 0; a < sides.size(); ++a)
    for (std::size_t b = 0; b < sides.size(); ++b)
      for (const face_t& f : kFaces) {
        const side_store_t &L = sides[a], &R = sides[b];
        const std::string what = std::to_string(a) + "|" + std::to_string(b) + " " + f.name;
        double M[5];
        flx_mf_ausm_up(L.s, R.s, f.n, f.w_n, kReference, M);
        const std::vector<double> F = flux(scheme_e::ausm_up, L.side(), R.side(), 5, f.n, f.w_n);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(F[i], M[1 + i], 1e-13 * scale(L, R)) << what;
        double sum = 0.0;
        for (int k = 0; k < 5; ++k) sum += F[4 + k];
        EXPECT_NEAR(sum, M[0], 1e-13 * scale(L, R)) << what;
        // The other schemes: the species share one mass flux in proportion
        // to the upwind side's (AUSM-DV) or each half's (Steger) fractions,
        // so with equal fractions on both sides they are that proportion.
      }
  side_store_t L = sides[0], R = sides[2];
  R.Y = L.Y;  // one composition on both sides, other thermodynamic states
  for (scheme_e scheme : kSchemes)
    for (const face_t& f : kFaces) {
      const std::vector<double> F = flux(scheme, L.side(), R.side(), 5, f.n, f.w_n);
      double sum = 0.0;
      for (int k = 0; k < 5; ++k) sum += F[4 + k];
      for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(F[4 + k], L.Y[k] * sum, 1e-13 * scale(L, R)) << name_of(scheme) << " " << f.name;
    }
}

// AUSM-DV: without a pressure jump the momentum is the mean of the AUSM-V and
// AUSM-D forms; with a jump of at least 10 % the AUSM-V form alone.
TEST_F(FlxMcgConv, AusmDvSwitchesByThePressureJump)
{
  const double n[3] = {1.0, 0.0, 0.0};
  for (double ratio : {1.0, 1.25}) {
    air_t a = kStates[0], b = kStates[0];
    b.T = 450.0;
    b.p = ratio * a.p;
    b.V[0] = 60.0;
    const side_store_t L = make_side(gas, a), R = make_side(gas, b);
    const std::vector<double> F = flux(scheme_e::ausm_dv, L.side(), R.side(), 5, n, 0.0);
    // Rebuild both forms from the split velocities.
    const double c_m = std::fmax(L.s.c, R.s.c), prL = L.s.p / L.s.r, prR = R.s.p / R.s.r;
    const flx_ausm_dv_split_t plus = flx_ausm_dv_split(L.s.u, L.s.p, 2.0 * prL / (prL + prR), c_m, 1.0);
    const flx_ausm_dv_split_t minus = flx_ausm_dv_split(R.s.u, R.s.p, 2.0 * prR / (prL + prR), c_m, -1.0);
    const double m12 = L.s.r * plus.u + R.s.r * minus.u;
    const double V = plus.u * L.s.r * L.s.v + minus.u * R.s.r * R.s.v;  // y-momentum, n_y = 0
    const double D = 0.5 * (m12 * (L.s.v + R.s.v) - std::fabs(m12) * (R.s.v - L.s.v));
    const double expected = ratio == 1.0 ? 0.5 * (V + D) : V;
    EXPECT_NEAR(F[1], expected, 1e-12 * std::fabs(expected)) << ratio;
  }
}

// One species: its flux is the mass flux.
TEST_F(FlxMcgConv, OneSpeciesCarriesTheWholeMassFlux)
{
  const double n[3] = {0.6, 0.8, 0.0};
  const side_store_t& L = sides[0];
  const side_store_t& R = sides[2];
  const double one = 1.0;
  for (scheme_e scheme : kSchemes) {
    const flx_mcg_side_t l{L.s, &one}, r{R.s, &one};
    std::vector<double> F(5, 1e300);
    std::vector<double> G = flux(scheme, L.side(), R.side(), 5, n, 0.0);
    switch (scheme) {
      case scheme_e::ausm_up: flx_mcg_ausm_up(l, r, 1, n, 0.0, kReference, F.data()); break;
      case scheme_e::ausm_dv: flx_mcg_ausm_dv(l, r, 1, n, 0.0, F.data()); break;
      case scheme_e::steger: flx_mcg_steger(l, r, 1, n, 0.0, 0.0, F.data()); break;
      case scheme_e::steger_smooth: flx_mcg_steger(l, r, 1, n, 0.0, 0.3, F.data()); break;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(F[i], G[i]) << name_of(scheme);
    if (scheme != scheme_e::steger && scheme != scheme_e::steger_smooth) {
      double sum = 0.0;
      for (int k = 0; k < 5; ++k) sum += G[4 + k];
      EXPECT_NEAR(F[4], sum, 1e-13 * scale(L, R)) << name_of(scheme);
    }
  }
}

// The wall flux: the mean pressure on the momentum, its work on a moving
// face, nothing on the species.
TEST(FlxMcgWall, CarriesTheMeanPressureOnly)
{
  const double n[3] = {0.0, 0.6, 0.8};
  double F[7];
  flx_mcg_wall(1.0, 3.0, 3, n, 0.0, F);
  const double fixed[7] = {0.0, 1.2, 1.6, 0.0, 0.0, 0.0, 0.0};
  for (int k = 0; k < 7; ++k) EXPECT_DOUBLE_EQ(F[k], fixed[k]) << k;
  flx_mcg_wall(1.0, 3.0, 3, n, 5.0, F);
  EXPECT_DOUBLE_EQ(F[3], 10.0);
}

}  // namespace
