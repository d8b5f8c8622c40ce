// The k-omega model functions: blending functions at their limits, the eddy
// viscosity in a simple shear, the diffusive fluxes' coefficients, the
// sources against hand-computed decay and shear values, and the source
// Jacobians' signs and limits, the scale-adaptive part against central
// differences of its production.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "flux/flx_trb_kw.h"

namespace {

constexpr double kRho = 1.2, kMu = 1.8e-5;

// A cell at rest with k = 0.06 and omega = 500 (mu_t = rho k / omega).
trb_kw_cell_t cell_at_rest(double k = 0.06, double w = 500.0)
{
  trb_kw_cell_t c{};
  c.rho = kRho;
  c.mu = kMu;
  c.k = k;
  c.w = w;
  c.rho_k = kRho * k;
  c.rho_w = kRho * w;
  c.mu_t = kRho * k / w;
  return c;
}

TEST(TrbKwBlending, LimitsFarFromAndNearTheWall)
{
  const double gk[3] = {1.0, 0.0, 0.0}, gw[3] = {2.0, 0.0, 0.0};
  EXPECT_LT(sst_blending_f1(gk, gw, kRho, kMu, 0.06, 500.0, 1e5), 1e-12);
  EXPECT_LT(sst_blending_f2(kRho, kMu, 0.06, 500.0, 1e5), 1e-12);
  EXPECT_DOUBLE_EQ(sst_blending_f1(gk, gw, kRho, kMu, 0.06, 500.0, 1e-6), 1.0);
  EXPECT_DOUBLE_EQ(sst_blending_f2(kRho, kMu, 0.06, 500.0, 1e-6), 1.0);
}

TEST(TrbKwBlending, NegativeCrossDiffusionLeavesTheFirstTwoArguments)
{
  // grad k . grad omega <= 0: the third argument is huge, G1 = max(a1, a2).
  const double gk[3] = {1.0, 0.0, 0.0}, gw[3] = {-2.0, 0.0, 0.0};
  const double k = 0.06, w = 50.0, d = 0.05;
  const double a1 = std::sqrt(k) / (0.09 * w * d), a2 = 500.0 * kMu / (kRho * w * d * d);
  const double g = std::fmax(a1, a2);
  EXPECT_NEAR(sst_blending_f1(gk, gw, kRho, kMu, k, w, d), std::tanh(g * g * g * g), 1e-15);
}

TEST(TrbKwBlending, F2DoublesTheFirstArgumentAndSquares)
{
  // With a2 <= a1 <= a3: F1 = tanh(a1^4), F2 = tanh(4 a1^2).
  const double gk[3] = {0.0, 0.0, 0.0}, gw[3] = {0.0, 0.0, 0.0};
  const double k = 0.06, w = 50.0, d = 0.2;
  const double a1 = std::sqrt(k) / (0.09 * w * d);
  ASSERT_GT(a1, 500.0 * kMu / (kRho * w * d * d));
  EXPECT_NEAR(sst_blending_f1(gk, gw, kRho, kMu, k, w, d), std::tanh(std::pow(a1, 4.0)), 1e-15);
  EXPECT_NEAR(sst_blending_f2(kRho, kMu, k, w, d), std::tanh(4.0 * a1 * a1), 1e-15);
}

TEST(TrbKwEddyViscosity, SimpleShearAndTheLimiter)
{
  const double k = 0.06, w = 50.0;
  double g[9] = {};
  // No strain: rho k / omega.
  EXPECT_DOUBLE_EQ(trb_kw_eddy_viscosity_sst(kRho, kMu, k, w, 1e-3, g, 0.0), kRho * k / w);
  // Simple shear du/dy = G: S = G.
  g[1] = 2000.0;
  EXPECT_NEAR(trb_kw_strain_rate(g, 0.0), 2000.0, 1e-12);
  // Near the wall F2 = 1 and 0.31 rho k / G < rho k / omega.
  EXPECT_NEAR(trb_kw_eddy_viscosity_sst(kRho, kMu, k, w, 1e-6, g, 0.0), 0.31 * kRho * k / 2000.0, 1e-15);
  // Far from it F2 = 0 and the limiter is off.
  EXPECT_DOUBLE_EQ(trb_kw_eddy_viscosity_sst(kRho, kMu, k, w, 1e6, g, 0.0), kRho * k / w);
  EXPECT_DOUBLE_EQ(trb_kw_eddy_viscosity_tnt(kRho, k, w), kRho * k / w);
  // The hoop strain enters S_yy.
  double h[9] = {};
  EXPECT_NEAR(trb_kw_strain_rate(h, 300.0), std::sqrt(2.0) * 300.0, 1e-12);
}

TEST(TrbKwDiffusion, CoefficientsOfTheModels)
{
  const double gk[3] = {1.0, 2.0, -1.0}, gw[3] = {-3.0, 0.5, 4.0}, n[3] = {0.6, 0.8, 0.0};
  const double gkn = 0.6 + 1.6, gwn = -1.8 + 0.4;
  const double mu_t = 3e-4;
  double out[2];
  flx_trb_kw_diff_tnt(kMu, mu_t, gk, gw, n, out);
  EXPECT_NEAR(out[0], (kMu + 2.0 / 3.0 * mu_t) * gkn, 1e-15);
  EXPECT_NEAR(out[1], (kMu + 0.5 * mu_t) * gwn, 1e-15);
  // SST next to the wall (F1 = 1) and in the free stream (F1 = 0).
  flx_trb_kw_diff_sst(kMu, mu_t, kRho, 0.06, 500.0, 1e-7, gk, gw, n, out);
  EXPECT_NEAR(out[0], (kMu + 0.85 * mu_t) * gkn, 1e-15);
  EXPECT_NEAR(out[1], (kMu + 0.5 * mu_t) * gwn, 1e-15);
  flx_trb_kw_diff_sst(kMu, mu_t, kRho, 0.06, 500.0, 1e4, gk, gw, n, out);
  EXPECT_NEAR(out[0], (kMu + 1.0 * mu_t) * gkn, 1e-15);
  EXPECT_NEAR(out[1], (kMu + 0.856 * mu_t) * gwn, 1e-15);
  // Gradients along the face carry nothing.
  const double along[3] = {-0.8, 0.6, 5.0};
  flx_trb_kw_diff_tnt(kMu, mu_t, along, along, n, out);
  EXPECT_NEAR(out[0], 0.0, 1e-18);
  EXPECT_NEAR(out[1], 0.0, 1e-18);
  // nu~ with nu~ = 0: 1.5 mu grad . n.
  EXPECT_NEAR(flx_trb_dnu_diff(kMu, kRho, 0.0, gk, n), 1.5 * kMu * gkn, 1e-18);
  EXPECT_NEAR(flx_trb_dnu_diff(kMu, kRho, 2e-4, gk, n), (kMu + kRho * 2e-4) * 1.5 * gkn, 1e-15);
}

TEST(TrbKwSources, DecayAtRestFollowsTheModelsRates)
{
  // Without gradients: d(rho k)/dt = -0.09 rho k omega, d(rho omega)/dt = -beta rho omega^2.
  const trb_kw_cell_t c = cell_at_rest();
  double out[2];
  flx_trb_kw_sorc_tnt(c, out);
  EXPECT_NEAR(out[0], -0.09 * c.rho_k * c.w, 1e-12);
  EXPECT_NEAR(out[1], -0.075 * c.rho_w * c.w, 1e-9);
  // SST far from walls: F1 = 0, beta = 0.0828.
  flx_trb_kw_sorc_sst(c, 1e4, 10.0, out);
  EXPECT_NEAR(out[0], -0.09 * c.rho_k * c.w, 1e-12);
  EXPECT_NEAR(out[1], -0.0828 * c.rho_w * c.w, 1e-9);
  // Next to a wall F1 = 1, beta = 0.075.
  flx_trb_kw_sorc_sst(c, 1e-7, 10.0, out);
  EXPECT_NEAR(out[1], -0.075 * c.rho_w * c.w, 1e-9);
}

TEST(TrbKwSources, ShearProductionAndItsLimit)
{
  trb_kw_cell_t c = cell_at_rest();
  c.grad_u[1] = 100.0;  // du/dy: S2 = 100^2, div = 0
  double out[2];
  flx_trb_kw_sorc_tnt(c, out);
  const double P = c.mu_t * 1e4;
  EXPECT_NEAR(out[0], P - 0.09 * c.rho_k * c.w, 1e-12);
  EXPECT_NEAR(out[1], c.w * (0.5531667 * P / c.k - 0.075 * c.rho_w), 1e-9);
  // SST in the free stream: gamma 0.44, production below the limit.
  flx_trb_kw_sorc_sst(c, 1e4, 10.0, out);
  EXPECT_NEAR(out[0], P - 0.09 * c.rho_k * c.w, 1e-12);
  EXPECT_NEAR(out[1], c.rho * 0.44 * P / c.mu_t - 0.0828 * c.w * c.rho_w, 1e-9);
  // Strong shear: P is capped at 10 D_k in both equations.
  c.grad_u[1] = 1e5;
  const double Dk = 0.09 * c.rho_k * c.w;
  flx_trb_kw_sorc_sst(c, 1e4, 10.0, out);
  EXPECT_NEAR(out[0], 9.0 * Dk, 1e-9 * Dk);
  EXPECT_NEAR(out[1], c.rho * 0.44 * 10.0 * Dk / c.mu_t - 0.0828 * c.w * c.rho_w, 1e-9 * c.rho_w * c.w);
  // The production limiter is a parameter.
  flx_trb_kw_sorc_sst(c, 1e4, 20.0, out);
  EXPECT_NEAR(out[0], 19.0 * Dk, 1e-9 * Dk);
}

TEST(TrbKwSources, ExpansionClipsTheProductionAndCrossDiffusionIsOneSided)
{
  trb_kw_cell_t c = cell_at_rest();
  // Pure expansion: mu_t S2 = mu_t (2 * 3 a^2 - 2/3 * 9 a^2) = 0 < 2/3 div rho k: P = 0.
  c.grad_u[0] = c.grad_u[4] = c.grad_u[8] = 10.0;
  double out[2];
  flx_trb_kw_sorc_tnt(c, out);
  EXPECT_NEAR(out[0], -0.09 * c.rho_k * c.w, 1e-12);
  // Cross diffusion only where grad k . grad omega > 0.
  trb_kw_cell_t d = cell_at_rest();
  d.grad_k[0] = 2.0;
  d.grad_w[0] = 300.0;
  double with[2], without[2];
  flx_trb_kw_sorc_tnt(d, with);
  d.grad_w[0] = -300.0;
  flx_trb_kw_sorc_tnt(d, without);
  EXPECT_NEAR(with[1] - without[1], 0.5 * d.rho / d.w * 600.0, 1e-9);
  EXPECT_NEAR(without[1], -0.075 * d.rho_w * d.w, 1e-9);
}

TEST(TrbKwSources, ScaleAdaptiveTermAddsOnlyToOmega)
{
  trb_kw_cell_t c = cell_at_rest();
  c.grad_u[1] = 50.0;
  double sst[2], sas[2];
  flx_trb_kw_sorc_sst(c, 0.1, 10.0, sst);
  // A linear velocity field: no Laplacian, Q <= 0, SAS = SST.
  const double none[3] = {0.0, 0.0, 0.0};
  flx_trb_kw_sorc_sst_sas(c, 0.1, 10.0, none, sas);
  EXPECT_EQ(sas[0], sst[0]);
  EXPECT_EQ(sas[1], sst[1]);
  // A curved profile adds rho k 28.5366 |L|^2 / omega^2 (no k or omega gradients).
  const double L[3] = {4e4, 0.0, 0.0};
  flx_trb_kw_sorc_sst_sas(c, 0.1, 10.0, L, sas);
  EXPECT_EQ(sas[0], sst[0]);
  EXPECT_NEAR(sas[1] - sst[1], c.rho_k * 28.536585365853657 * 1.6e9 / (c.w * c.w), 1e-9 * std::fabs(sas[1]));
}

TEST(TrbKwSourceJacobians, RestAndProductionLimits)
{
  trb_kw_cell_t c = cell_at_rest();
  double out[2];
  jac_trb_kw_sorc_tnt(c, out);
  // S2 = 0, P = 0: k row 0.09 Q_k / mu_t + 0.09 omega; omega row 2 beta omega.
  EXPECT_NEAR(out[0], 0.09 * c.rho_k / c.mu_t + 0.09 * c.w, 1e-12);
  EXPECT_NEAR(out[1], 2.0 * 0.075 * c.w, 1e-12);
  // Production above destruction: the second part of the k row is 0.
  c.grad_u[1] = 1e4;
  jac_trb_kw_sorc_tnt(c, out);
  EXPECT_NEAR(out[0], 0.09 * c.rho_k / c.mu_t, 1e-12);
  // SST caps P first: with the default limit the second part is max(0.09 w (1 - 10), 0) = 0.
  jac_trb_kw_sorc_sst(c, 1e4, 10.0, out);
  EXPECT_NEAR(out[0], 0.09 * c.rho_k / c.mu_t, 1e-12);
  // A limit below 1 leaves 0.09 omega (1 - c) on the k row.
  jac_trb_kw_sorc_sst(c, 1e4, 0.5, out);
  EXPECT_NEAR(out[0], 0.09 * c.rho_k / c.mu_t + 0.09 * c.w * 0.5, 1e-12);
}

// The omega row of SST-SAS: the SST value plus -d Q / d(rho omega) of the
// scale-adaptive production, by central differences where only its first
// part depends on omega (no k or omega gradients), and nothing where Q <= 0.
TEST(TrbKwSourceJacobians, ScaleAdaptivePartIsTheProductionsSlope)
{
  trb_kw_cell_t c = cell_at_rest();
  c.grad_u[1] = 50.0;
  const double L[3] = {4e4, -1e4, 2e3}, none[3] = {0.0, 0.0, 0.0};
  double sst[2], sas[2];
  jac_trb_kw_sorc_sst(c, 0.1, 10.0, sst);
  jac_trb_kw_sorc_sst_sas(c, 0.1, 10.0, none, sas);
  EXPECT_EQ(sas[0], sst[0]);
  EXPECT_EQ(sas[1], sst[1]);
  jac_trb_kw_sorc_sst_sas(c, 0.1, 10.0, L, sas);
  EXPECT_EQ(sas[0], sst[0]);
  const auto production = [&](double rho_w) {
    trb_kw_cell_t d = c;
    d.rho_w = rho_w;
    d.w = rho_w / d.rho;
    return trb_kw_sas_production(d, L);
  };
  const double h = 1e-6 * c.rho_w;
  const double slope = (production(c.rho_w + h) - production(c.rho_w - h)) / (2.0 * h);
  EXPECT_GT(production(c.rho_w), 0.0);
  EXPECT_NEAR(sas[1] - sst[1], -slope, 1e-7 * std::fabs(slope));
  // Large omega gradients outweigh the Laplacians: Q = 0, no part.
  c.grad_w[0] = 1e9;
  jac_trb_kw_sorc_sst(c, 0.1, 10.0, sst);
  jac_trb_kw_sorc_sst_sas(c, 0.1, 10.0, L, sas);
  EXPECT_EQ(trb_kw_sas_production(c, L), 0.0);
  EXPECT_EQ(sas[1], sst[1]);
}

TEST(TrbKwSourceJacobians, NeverNegative)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> g(-500.0, 500.0), pos(0.01, 10.0);
  for (int i = 0; i < 500; ++i) {
    trb_kw_cell_t c = cell_at_rest(pos(rng), 100.0 * pos(rng));
    c.mu_t *= pos(rng);
    for (double& x : c.grad_u) x = g(rng);
    for (int j = 0; j < 3; ++j) {
      c.grad_k[j] = g(rng) * 1e-3;
      c.grad_w[j] = g(rng);
    }
    c.hoop = g(rng) * 0.1;
    double tnt[2], sst[2];
    jac_trb_kw_sorc_tnt(c, tnt);
    jac_trb_kw_sorc_sst(c, 0.01 * pos(rng), 10.0, sst);
    for (int e = 0; e < 2; ++e) {
      EXPECT_GE(tnt[e], 0.0);
      EXPECT_GE(sst[e], 0.0);
    }
  }
}

// The inline larger and smaller give the library's std::fmax and std::fmin
// bit for bit: signed zeros, infinities, denormals, NaN operands and ties
// among them, and random pairs.
TEST(TrbKwFormulas, InlineFmaxFminAreTheLibrarysBitForBit)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double odd[] = {0.0, -0.0, 1.0, -1.0, inf, -inf, std::nan(""), 5e-324, -5e-324, 1e308, 1e-10};
  const auto same = [](double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
  };
  // Through pointers the compiler cannot see through, so that the library's
  // functions run (the compiler's own expansion may break ties otherwise).
  double (*volatile fmax_of)(double, double) = &::fmax;
  double (*volatile fmin_of)(double, double) = &::fmin;
  const auto library_max = [&](double a, double b) { return fmax_of(a, b); };
  const auto library_min = [&](double a, double b) { return fmin_of(a, b); };
  for (const double a : odd)
    for (const double b : odd) {
      EXPECT_TRUE(same(trb_fmax(a, b), library_max(a, b))) << a << " " << b;
      EXPECT_TRUE(same(trb_fmin(a, b), library_min(a, b))) << a << " " << b;
    }
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < 10000; ++i) {
    const double a = u(rng), b = i % 3 ? u(rng) : a;
    ASSERT_TRUE(same(trb_fmax(a, b), library_max(a, b)));
    ASSERT_TRUE(same(trb_fmin(a, b), library_min(a, b)));
  }
}

// The lane forms of the blending functions and the SST eddy viscosity give
// each lane the bits of the one-value form: the NaN, signed-zero and tie
// cases of the larger and smaller, and random faces over many decades with
// either branch of each min and max (two different faces in the two lanes).
TEST(TrbKwFormulas, LaneFormsAreTheOneValueFormsBitForBit)
{
  using v2_t = lanes::pair_t;
  const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
  const double inf = std::numeric_limits<double>::infinity();
  const double odd[] = {0.0, -0.0, 1.0, -1.0, inf, -inf, std::nan(""), 5e-324, 1e308, 1e-10};
  for (const double a : odd)
    for (const double b : odd) {
      const v2_t x = {a, b}, y = {b, a};
      const v2_t most = trb_lanes_fmax<v2_t>(x, y), least = trb_lanes_fmin<v2_t>(x, y);
      EXPECT_EQ(bits(most[0]), bits(trb_fmax(a, b))) << a << " " << b;
      EXPECT_EQ(bits(most[1]), bits(trb_fmax(b, a))) << a << " " << b;
      EXPECT_EQ(bits(least[0]), bits(trb_fmin(a, b))) << a << " " << b;
      EXPECT_EQ(bits(least[1]), bits(trb_fmin(b, a))) << a << " " << b;
    }
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const auto decades = [&](double low, double high) { return std::pow(10.0, low + (high - low) * 0.5 * (u(rng) + 1.0)); };
  for (int i = 0; i < 4000; ++i) {
    double rho[2], mu[2], k[2], w[2], d[2], hoop[2], g[2][9], gk[2][3], gw[2][3];
    for (int l = 0; l < 2; ++l) {
      rho[l] = decades(-3.0, 1.0);
      mu[l] = decades(-6.0, -4.0);
      k[l] = i % 7 == 0 ? 0.0 : decades(-8.0, 3.0);
      w[l] = decades(0.0, 8.0);
      d[l] = decades(-7.0, 1.0);
      hoop[l] = i % 2 ? 0.0 : decades(-2.0, 4.0) * u(rng);
      for (double& c : g[l]) c = decades(-2.0, 5.0) * u(rng);
      for (int c = 0; c < 3; ++c) {
        gk[l][c] = decades(-4.0, 4.0) * u(rng);
        gw[l][c] = decades(-2.0, 8.0) * u(rng);
      }
    }
    v2_t lane_g[9], lane_gk[3], lane_gw[3];
    for (int c = 0; c < 9; ++c) lane_g[c] = v2_t{g[0][c], g[1][c]};
    for (int c = 0; c < 3; ++c) {
      lane_gk[c] = v2_t{gk[0][c], gk[1][c]};
      lane_gw[c] = v2_t{gw[0][c], gw[1][c]};
    }
    const v2_t R = {rho[0], rho[1]}, M = {mu[0], mu[1]}, K = {k[0], k[1]}, W = {w[0], w[1]}, D = {d[0], d[1]},
               H = {hoop[0], hoop[1]};
    const v2_t f1 = sst_blending_f1_of<v2_t>(lane_gk, lane_gw, R, M, K, W, D);
    const v2_t f2 = sst_blending_f2_of<v2_t>(R, M, K, W, D);
    const v2_t strain = trb_kw_strain_rate_of<v2_t>(lane_g, H);
    const v2_t mu_t = trb_kw_eddy_viscosity_sst_of<v2_t>(R, M, K, W, D, lane_g, H);
    for (int l = 0; l < 2; ++l) {
      ASSERT_EQ(bits(f1[l]), bits(sst_blending_f1(gk[l], gw[l], rho[l], mu[l], k[l], w[l], d[l]))) << i;
      ASSERT_EQ(bits(f2[l]), bits(sst_blending_f2(rho[l], mu[l], k[l], w[l], d[l]))) << i;
      ASSERT_EQ(bits(strain[l]), bits(trb_kw_strain_rate(g[l], hoop[l]))) << i;
      ASSERT_EQ(bits(mu_t[l]), bits(trb_kw_eddy_viscosity_sst(rho[l], mu[l], k[l], w[l], d[l], g[l], hoop[l]))) << i;
    }
  }
}

}  // namespace
