// The k-omega face Jacobians against central differences of the fluxes they
// linearise, where the linearisation is exact: the convective blocks of the
// mass flux at first order, with their face speeds; the TNT thin-layer
// diffusion at equal densities. Then the forms' own rules: at second order
// the convective rows reproduce the face flux as a linear form, a row's
// diagonal bounds its convective off-diagonals and the linearised
// convection keeps a cell positive; the wall and cross terms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "flux/jac_trb_kw.h"
#include "flux_fixture.h"

namespace {

using namespace flux_test;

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

void expect_near_rel(double a, double b, double rel, const char* what)
{
  EXPECT_NEAR(a, b, rel * std::fmax(std::fabs(b), 1e-3)) << what;
}

// A face of mass flux m (out of L) with the two sides' densities, cell
// values and face values of k and omega.
struct carried_face_t {
  double m;
  jac_trb_kw_carried_t L, R;
};

// Random faces; at second order the face values lie within a factor 3 of
// the cells' (the limited reconstructions of steep layers), at first order
// they are the cells'.
std::vector<carried_face_t> random_faces(int count, unsigned seed, bool second)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> mass(-400.0, 400.0), r(0.2, 3.0), kq(0.01, 5.0), ratio(1.0 / 3.0, 3.0);
  std::vector<carried_face_t> faces;
  for (int i = 0; i < count; ++i) {
    carried_face_t c{mass(rng), {r(rng), {kq(rng), 1e3 * kq(rng)}, {}}, {r(rng), {kq(rng), 1e3 * kq(rng)}, {}}};
    for (jac_trb_kw_carried_t* s : {&c.L, &c.R})
      for (int e = 0; e < 2; ++e) s->face[e] = second ? s->cell[e] * ratio(rng) : s->cell[e];
    faces.push_back(c);
  }
  return faces;
}

// The residual's flux of a face: m times the upwind side's face values.
void carried_flux(const carried_face_t& c, double out[2])
{
  const jac_trb_kw_carried_t& K = c.m > 0.0 ? c.L : c.R;
  for (int e = 0; e < 2; ++e) out[e] = c.m * K.face[e];
}

TEST(JacTrbKw, FirstOrderConvectiveBlocksWithTheirFaceSpeedsAreExact)
{
  int inflow = 0, outflow = 0;
  for (const carried_face_t& c : random_faces(300, 5, false)) {
    (c.m > 0.0 ? outflow : inflow) += 1;
    const double QL[2] = {c.L.rho * c.L.cell[0], c.L.rho * c.L.cell[1]};
    const double QR[2] = {c.R.rho * c.R.cell[0], c.R.rho * c.R.cell[1]};
    const flx_trb_mass_t m = flx_trb_upwind(c.m, c.m > 0.0);
    const fd_t d = central([&](const double* a, const double* b, double* o) { flx_trb_carry<2>(m, a, b, o); }, c.L.rho,
                           c.R.rho, QL, QR);
    double dig[2], odg[2], speed[2];
    jac_trb_kw_conv_mass(c.m, c.L, c.R, dig, odg, speed);
    for (int e = 0; e < 2; ++e) {
      expect_near_rel(dig[e] + speed[e], d.dL[e], 1e-7, "dig + face speed");
      expect_near_rel(odg[e], d.dR[e], 1e-7, "odg");
    }
  }
  EXPECT_GT(inflow, 0);
  EXPECT_GT(outflow, 0);
}

TEST(JacTrbKw, SecondOrderConvectiveRowsReproduceTheFlux)
{
  for (const carried_face_t& c : random_faces(300, 7, true)) {
    const double QL[2] = {c.L.rho * c.L.cell[0], c.L.rho * c.L.cell[1]};
    const double QR[2] = {c.R.rho * c.R.cell[0], c.R.rho * c.R.cell[1]};
    double dig[2], odg[2], speed[2], flux[2];
    jac_trb_kw_conv_mass(c.m, c.L, c.R, dig, odg, speed);
    carried_flux(c, flux);
    for (int e = 0; e < 2; ++e) {
      EXPECT_NEAR((dig[e] + speed[e]) * QL[e] + odg[e] * QR[e], flux[e], 1e-12 * std::fabs(flux[e]));
      EXPECT_LE(odg[e], 0.0);
    }
  }
  // A cell value that is not positive carries at |m| / rho.
  const carried_face_t zero{-2.0, {1.0, {1.0, 1.0}, {1.0, 1.0}}, {2.0, {0.0, -1.0}, {1e-20, 1e-20}}};
  double dig[2], odg[2], speed[2];
  jac_trb_kw_conv_mass(zero.m, zero.L, zero.R, dig, odg, speed);
  EXPECT_DOUBLE_EQ(odg[0], -1.0);
  EXPECT_DOUBLE_EQ(odg[1], -1.0);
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

TEST(JacTrbKw, AssembledConvectiveRowsBoundTheirOffDiagonalsAndKeepACellPositive)
{
  // A cell L of six faces, each with its area, at second order: per
  // equation D = sum A dig + max(sum A face_speed, 0) is at least sum A
  // |odg|, and with the residual R = -sum A flux the linearised update's
  // right-hand side R + D Q_L + sum A odg Q_R, the value the update gives
  // the cell when every neighbour keeps its own, is not negative.
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> area(0.1, 2.0);
  const std::vector<carried_face_t> faces = random_faces(600, 13, true);
  for (int cell = 0; cell < 100; ++cell) {
    const jac_trb_kw_carried_t own = faces[6 * cell].L;
    const double Q[2] = {own.rho * own.cell[0], own.rho * own.cell[1]};
    for (int e = 0; e < 2; ++e) {
      double D = 0.0, S = 0.0, off = 0.0, R = 0.0, coupled = 0.0;
      for (int f = 0; f < 6; ++f) {
        carried_face_t c = faces[6 * cell + f];
        c.L.rho = own.rho, c.L.cell[e] = own.cell[e];
        const double A = area(rng);
        double dig[2], odg[2], speed[2], flux[2];
        jac_trb_kw_conv_mass(c.m, c.L, c.R, dig, odg, speed);
        carried_flux(c, flux);
        D += A * dig[e];
        S += A * speed[e];
        off += A * std::fabs(odg[e]);
        R -= A * flux[e];
        coupled += A * odg[e] * c.R.rho * c.R.cell[e];
      }
      D += std::fmax(S, 0.0);
      EXPECT_GE(D, off * (1.0 - 1e-14));
      EXPECT_GE(R + D * Q[e] + coupled, -1e-12 * D * Q[e]);
    }
  }
}

}  // namespace
