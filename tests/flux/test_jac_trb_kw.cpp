// The k-omega face Jacobians against central differences of the fluxes they
// linearise, where the linearisation is exact: Steger-Warming; the advective
// HLLC and the AUSM-family blocks with their face speed; the TNT thin-layer
// diffusion at equal densities. Then the forms' own rules: the weighted HLLC
// blocks, the wall and cross terms and the diagonal bound of a row.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "flux/jac_trb_kw.h"
#include "flux_fixture.h"

namespace {

using namespace flux_test;

const eos_t kAir = ideal_gas(1.4, 287.0, 0.0);

// d flux_e / d Q_e of one side by central differences, the flow frozen: the
// variables are phi = Q / rho of each side.
struct fd_t {
  double dL[2], dR[2];
};

fd_t central(const std::function<void(const double* phi_L, const double* phi_R, double* out)>& flux, double rho_L,
             double rho_R, const double Q_L[2], const double Q_R[2])
{
  fd_t d;
  for (int e = 0; e < 2; ++e)
    for (int side = 0; side < 2; ++side) {
      const double h = 1e-2 * (side ? Q_R[e] : Q_L[e]);  // the fluxes are linear in Q
      double out_p[2], out_m[2];
      for (int sgn = -1; sgn <= 1; sgn += 2) {
        double qL[2] = {Q_L[0], Q_L[1]}, qR[2] = {Q_R[0], Q_R[1]};
        (side ? qR : qL)[e] += sgn * h;
        const double pL[2] = {qL[0] / rho_L, qL[1] / rho_L}, pR[2] = {qR[0] / rho_R, qR[1] / rho_R};
        flux(pL, pR, sgn > 0 ? out_p : out_m);
      }
      (side ? d.dR : d.dL)[e] = (out_p[e] - out_m[e]) / (2.0 * h);
    }
  return d;
}

struct pair_t {
  flx_mf_state_t L, R;
  double n[3];
  double QL[2], QR[2];
};

std::vector<pair_t> random_pairs(int count, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-700.0, 700.0), r(0.2, 3.0), p(2e4, 3e5), kq(0.01, 5.0);
  std::vector<pair_t> pairs;
  for (int i = 0; i < count; ++i) {
    pair_t c{state(kAir, r(rng), u(rng), u(rng), u(rng), p(rng)), state(kAir, r(rng), u(rng), u(rng), u(rng), p(rng))};
    for (double& x : c.n) x = u(rng);
    normalise(c.n);
    c.QL[0] = kq(rng);
    c.QL[1] = 1e3 * kq(rng);
    c.QR[0] = kq(rng);
    c.QR[1] = 1e3 * kq(rng);
    pairs.push_back(c);
  }
  return pairs;
}

void expect_near_rel(double a, double b, double rel, const char* what)
{
  EXPECT_NEAR(a, b, rel * std::fmax(std::fabs(b), 1e-3)) << what;
}

TEST(JacTrbKw, StegerBlocksAreTheExactDerivatives)
{
  for (const pair_t& c : random_pairs(200, 3)) {
    const flx_trb_mass_t m = flx_trb_mass_steger(c.L, c.R, c.n, 0.0, 0.05);
    const fd_t d = central([&](const double* a, const double* b, double* o) { flx_trb_carry<2>(m, a, b, o); }, c.L.r,
                           c.R.r, c.QL, c.QR);
    double dig[2], odg[2];
    jac_trb_kw_conv_steger(c.L, c.R, c.n, 0.0, 0.05, dig, odg);
    for (int e = 0; e < 2; ++e) {
      expect_near_rel(dig[e], d.dL[e], 1e-7, "steger dig");
      expect_near_rel(odg[e], d.dR[e], 1e-7, "steger odg");
    }
  }
}

TEST(JacTrbKw, AusmAndAusmDvBlocksWithTheirFaceSpeedAreExact)
{
  const flx_mf_settings_t s = default_settings(340.0);
  for (const pair_t& c : random_pairs(300, 5)) {
    double dig[2], odg[2], speed = 0.0;
    const flx_trb_mass_t m = flx_trb_mass_ausm(c.L, c.R, c.n, 0.0, flx_mf_ausm_reference(s));
    fd_t d = central([&](const double* a, const double* b, double* o) { flx_trb_carry<2>(m, a, b, o); }, c.L.r,
                     c.R.r, c.QL, c.QR);
    jac_trb_kw_conv_ausm(c.L, c.R, c.n, 0.0, flx_mf_ausm_reference(s), dig, odg, &speed);
    for (int e = 0; e < 2; ++e) {
      expect_near_rel(dig[e] + speed, d.dL[e], 1e-7, "ausm dig + face speed");
      expect_near_rel(odg[e], d.dR[e], 1e-7, "ausm odg");
    }
    const flx_trb_mass_t v = flx_trb_mass_ausm_dv(c.L, c.R, c.n, 0.0);
    d = central([&](const double* a, const double* b, double* o) { flx_trb_carry<2>(v, a, b, o); }, c.L.r, c.R.r,
                c.QL, c.QR);
    jac_trb_kw_conv_ausm_dv(c.L, c.R, c.n, 0.0, dig, odg, &speed);
    for (int e = 0; e < 2; ++e) {
      expect_near_rel(dig[e] + speed / 1.002, d.dL[e], 1e-7, "ausm.dv dig + face speed");
      // The neighbour block is the derivative with respect to rho_R's variables.
      expect_near_rel(odg[e], d.dR[e], 1e-7, "ausm.dv odg");
    }
  }
}

TEST(JacTrbKw, AdvectiveHllcBlocksWithTheFaceSpeedAreExactInEveryRegion)
{
  using S = hllc_speeds_e;
  const flx_ideal_gas_t gas = flx_ideal_gas_t::of(&kAir);
  int regions[4] = {0, 0, 0, 0};
  for (const pair_t& c : random_pairs(400, 9)) {
    const hllc_signal_t sig = hllc_signal_of_states<S::roe_einfeldt, false>(gas, c.L, c.R, c.n, 0.0, 0.0);
    ++regions[static_cast<int>(hllc_region(sig))];
    const flx_trb_mass_t m = flx_trb_mass_hllc(sig, c.L.r, c.R.r);
    const fd_t d = central([&](const double* a, const double* b, double* o) { flx_trb_carry<2>(m, a, b, o); }, c.L.r,
                           c.R.r, c.QL, c.QR);
    double dig[2], odg[2], speed = 0.0;
    jac_trb_kw_conv_hllc_advective(jac_trb_hllc_speed(sig, c.L.r, c.R.r), dig, odg, &speed);
    for (int e = 0; e < 2; ++e) {
      expect_near_rel(dig[e] + speed, d.dL[e], 1e-7, "hllc dig + face speed");
      expect_near_rel(odg[e], d.dR[e], 1e-7, "hllc odg");
    }
  }
  for (int r = 0; r < 4; ++r) EXPECT_GT(regions[r], 0) << "region " << r << " never met";
}

TEST(JacTrbKw, WeightedHllcBlocks)
{
  // Region R* with equal Q: dig = |v| / 2, odg = -|v| / 2.
  const double Q[2] = {0.5, 400.0};
  double dig[2], odg[2];
  jac_trb_kw_conv_hllc_weighted({-6.0, false}, Q, Q, dig, odg);
  for (int e = 0; e < 2; ++e) {
    EXPECT_DOUBLE_EQ(dig[e], 3.0);
    EXPECT_DOUBLE_EQ(odg[e], -3.0);
  }
  // Upwind from the owner: dig = max(v, 0), odg = 0.
  jac_trb_kw_conv_hllc_weighted({4.0, true}, Q, Q, dig, odg);
  EXPECT_DOUBLE_EQ(dig[0], 4.0);
  EXPECT_DOUBLE_EQ(odg[1], 0.0);
  // The entries of k and omega differ when the ratios do; the row sum is 0.
  const double QL[2] = {0.5, 100.0}, QR[2] = {1.5, 100.0};
  jac_trb_kw_conv_hllc_weighted({-2.0, false}, QL, QR, dig, odg);
  EXPECT_NE(dig[0], dig[1]);
  for (int e = 0; e < 2; ++e) EXPECT_NEAR(dig[e] + odg[e], 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(dig[0], 1.5 * 2.0 / 2.0);
}

TEST(JacTrbKw, ThinLayerDiffusionAtEqualDensitiesIsExact)
{
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> pos(0.1, 2.0);
  const double xL[3] = {0.0, 0.0, 0.0}, xR[3] = {0.02, 0.003, -0.001}, xf[3] = {0.011, 0.001, 0.0};
  double n[3] = {1.0, 0.1, 0.0};
  normalise(n);
  const double l = jac_trb_thin_layer_weight(n, xf, xL, xR);
  EXPECT_NEAR(l, 1.0 / std::fabs(n[0] * 0.02 + n[1] * 0.003), 1e-12);
  for (int i = 0; i < 50; ++i) {
    const double rho = pos(rng), mu = 1.8e-5 * pos(rng), mu_t = 1e-3 * pos(rng);
    const double QL[2] = {pos(rng), 1e3 * pos(rng)}, QR[2] = {pos(rng), 1e3 * pos(rng)};
    // The thin-layer flux: D (phi_R - phi_L) l.
    const trb_kw_diffusivity_t D = trb_kw_diffusivity_tnt(mu, mu_t);
    auto flux = [&](const double* a, const double* b, double* o) {
      o[0] = D.k * (b[0] - a[0]) * l;
      o[1] = D.w * (b[1] - a[1]) * l;
    };
    const fd_t d = central(flux, rho, rho, QL, QR);
    const jac_trb_kw_side_t L{rho, QL[0] / rho, QL[1] / rho}, R{rho, QR[0] / rho, QR[1] / rho};
    double dig[2], odg[2];
    jac_trb_kw_diff_dig(D, L, R, l, dig);
    jac_trb_kw_diff_odg(D, L, l, odg);
    for (int e = 0; e < 2; ++e) {
      expect_near_rel(dig[e], d.dL[e], 1e-7, "diffusion dig");
      expect_near_rel(odg[e], d.dR[e], 1e-7, "diffusion odg");
    }
    // TNT's coefficients are those of the flux.
    EXPECT_NEAR(D.k, mu + 2.0 / 3.0 * mu_t, 1e-15);
    EXPECT_NEAR(D.w, mu + 0.5 * mu_t, 1e-15);
  }
}

TEST(JacTrbKw, DensityVariationWallAndCrossTerms)
{
  const trb_kw_diffusivity_t D{2e-3, 3e-3};
  const double l = 50.0;
  double dig[2], odg[2];
  // rho_R < rho_L: no density-variation term.
  jac_trb_kw_diff_dig(D, {2.0, 1.0, 100.0}, {1.0, 3.0, 50.0}, l, dig);
  EXPECT_DOUBLE_EQ(dig[0], -l * D.k / 2.0);
  // rho_R > rho_L: the owner entries grow by l D (-a) phi_R / phi_L / rho_L.
  jac_trb_kw_diff_dig(D, {1.0, 1.0, 100.0}, {2.0, 3.0, 50.0}, l, dig);
  const double a = (0.5 - 1.0) * 2.0;
  EXPECT_DOUBLE_EQ(dig[0], -l * D.k * (1.0 - a * 3.0));
  EXPECT_DOUBLE_EQ(dig[1], -l * D.w * (1.0 - a * 0.5));
  jac_trb_kw_diff_odg(D, {1.0, 1.0, 100.0}, l, odg);
  EXPECT_DOUBLE_EQ(odg[0], l * D.k);
  // A wall: -2 mu l / rho_L in both entries.
  jac_trb_kw_diff_dig_wall(1.8e-5, 1.2, l, dig);
  EXPECT_DOUBLE_EQ(dig[0], -2.0 * 1.8e-5 * l / 1.2);
  EXPECT_DOUBLE_EQ(dig[1], dig[0]);
  // Cross term: nothing when the face gradient is the two-point one, only
  // negative parts otherwise.
  const double n[3] = {1.0, 0.0, 0.0};
  const jac_trb_kw_side_t L{1.2, 0.5, 300.0}, R{1.2, 0.7, 200.0};
  const double two_k[3] = {l * 0.2, 0.0, 0.0}, two_w[3] = {l * -100.0, 0.0, 0.0};
  double base[2] = {-1.0, -2.0};
  jac_trb_kw_diff_dig_cross(1.8e-5, 1e-3, L, R, two_k, two_w, l, n, base);
  EXPECT_EQ(base[0], -1.0);
  EXPECT_EQ(base[1], -2.0);
  const double more_k[3] = {l * 0.2 + 3.0, 0.0, 0.0}, less_w[3] = {l * -100.0 - 40.0, 7.0, 0.0};
  jac_trb_kw_diff_dig_cross(1.8e-5, 1e-3, L, R, more_k, less_w, l, n, base);
  EXPECT_EQ(base[0], -1.0);
  EXPECT_NEAR(base[1], -2.0 - 40.0 * (1.8e-5 + 0.5e-3) / (1.2 * 300.0), 1e-15);
}

TEST(JacTrbKw, SstDiffusivitiesFollowTheBlend)
{
  const jac_trb_kw_side_t L{1.2, 0.06, 500.0}, R{1.2, 0.06, 500.0};
  const double g[3] = {0.0, 0.0, 0.0};
  const trb_kw_diffusivity_t near = jac_trb_kw_diffusivity_sst(1.8e-5, 1e-3, L, R, g, g, 1e-7);
  EXPECT_NEAR(near.k, 1.8e-5 + 0.85e-3, 1e-15);
  EXPECT_NEAR(near.w, 1.8e-5 + 0.5e-3, 1e-15);
  const trb_kw_diffusivity_t far = jac_trb_kw_diffusivity_sst(1.8e-5, 1e-3, L, R, g, g, 1e4);
  EXPECT_NEAR(far.k, 1.8e-5 + 1.0e-3, 1e-15);
  EXPECT_NEAR(far.w, 1.8e-5 + 0.856e-3, 1e-15);
}

TEST(JacTrbKw, AssembledDiagonalBoundsTheConvectiveOffDiagonals)
{
  // A cell's faces, each with its area: D = sum A dig + max(sum A face_speed, 0)
  // never falls below sum A |odg| for the AUSM and advective HLLC blocks.
  const flx_mf_settings_t s = default_settings(340.0);
  const flx_ideal_gas_t gas = flx_ideal_gas_t::of(&kAir);
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> area(0.1, 2.0);
  const std::vector<pair_t> pairs = random_pairs(600, 13);
  for (int cell = 0; cell < 100; ++cell)
    for (int scheme = 0; scheme < 2; ++scheme) {
      double D = 0.0, S = 0.0, off = 0.0;
      for (int f = 0; f < 6; ++f) {
        const pair_t& c = pairs[6 * cell + f];
        const double A = area(rng);
        double dig[2], odg[2], speed = 0.0;
        if (scheme == 0)
          jac_trb_kw_conv_ausm(c.L, c.R, c.n, 0.0, flx_mf_ausm_reference(s), dig, odg, &speed);
        else
          jac_trb_kw_conv_hllc_advective(
              jac_trb_hllc_speed(hllc_signal_of_states<hllc_speeds_e::roe_einfeldt, false>(gas, c.L, c.R, c.n, 0.0, 0.0),
                                 c.L.r, c.R.r),
              dig, odg, &speed);
        D += A * dig[0];
        S += A * speed;
        off += A * std::fabs(odg[0]);
      }
      EXPECT_GE(D + std::fmax(S, 0.0), off * (1.0 - 1e-14));
    }
}

}  // namespace
