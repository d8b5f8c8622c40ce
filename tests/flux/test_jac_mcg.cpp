// The multi-component Jacobian kernels against central differences of the
// fluxes they differentiate, written here from their definitions with the
// shipped NASA air species (formation enthalpies, enthalpies zero at
// 298.15 K): the Steger-Warming split with gamma, (eps c)^2 and v_gn held,
// the sum of the splits against the exact Euler flux of the mixture, the
// slip wall, the viscous thin-layer model in every turbulence form, and the
// axisymmetric source row; then the identities between the forms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_fixture.h"
#include "core/global_settings.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "flux/jac_eqb_blocks.h"
#include "flux/jac_mcg.h"
#include "flux_fixture.h"
#include "jac_check.h"
#include "numerics/axis.h"
#include "numerics/geom_face_gradient.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_trb_slots.h"

namespace {

using jac_test::central;
using jac_test::expect_blocks_near;
using vec = std::vector<double>;

const char* const kMixtures[] = {
    "N2=1, ",
    "N2=0.767, O2=0.233, ",
    "N2=0.7, O2=0.2, NO=0.1, ",
    "N2=0.6, O2=0.2, NO=0.1, N=0.1, ",
    "N2=0.6, O2=0.15, NO=0.1, N=0.1, O=0.05, ",
};

// --- The mixture's own state of a conserved vector --------------------------------

struct cell_t {
  double r, p, T, u[3], E, H, c, gamma;
  vec Y;
};

double temperature_of(const mcg_t* gas, const double* Y, double e, double T)
{
  for (int it = 0; it < 80; ++it) {
    double ee, cv;
    mcg_e_cv(gas, Y, T, &ee, &cv);
    const double dT = (ee - e) / cv;
    T -= dT;
    if (std::fabs(dT) <= 1e-14 * T) break;
  }
  return T;
}

cell_t expand(const mcg_t* gas, const double* Q, double T_guess)
{
  cell_t c;
  const std::uint32_t ns = gas->ns;
  c.Y.resize(ns);
  c.r = 0.0;
  for (std::uint32_t s = 0; s < ns; ++s) c.r += Q[4 + s];
  for (std::uint32_t s = 0; s < ns; ++s) c.Y[s] = Q[4 + s] / c.r;
  for (int i = 0; i < 3; ++i) c.u[i] = Q[i] / c.r;
  c.E = Q[3] / c.r;
  const double e = c.E - 0.5 * flx_dot(c.u, c.u);
  c.T = temperature_of(gas, c.Y.data(), e, T_guess);
  c.p = c.r * mcg_gas_constant(gas, c.Y.data()) * c.T;
  c.H = c.E + c.p / c.r;
  c.gamma = mcg_gamma(gas, c.Y.data(), c.T);
  c.c = std::sqrt(c.gamma * c.p / c.r);
  return c;
}

vec conserved(const mcg_t* gas, const vec& Y, double T, double p, const double u[3])
{
  const double r = p / (mcg_gas_constant(gas, Y.data()) * T);
  const double E = mcg_e(gas, Y.data(), T) + 0.5 * flx_dot(u, u);
  vec Q(gas->ns + 4);
  for (int i = 0; i < 3; ++i) Q[i] = r * u[i];
  Q[3] = r * E;
  for (std::uint32_t s = 0; s < gas->ns; ++s) Q[4 + s] = r * Y[s];
  return Q;
}

// Typical sizes of the variables: r (|u| + c) for the momenta, r (|E| + c^2)
// for the energy, r for the partial densities.
vec scales(const cell_t& c)
{
  vec s(c.Y.size() + 4);
  const double V = std::sqrt(flx_dot(c.u, c.u));
  for (int i = 0; i < 3; ++i) s[i] = c.r * (V + c.c);
  s[3] = c.r * (std::fabs(c.E) + c.c * c.c);
  for (std::size_t k = 4; k < s.size(); ++k) s[k] = c.r;
  return s;
}

void normalise(double n[3]) { flux_test::normalise(n); }

// --- The fluxes the blocks differentiate ------------------------------------------

// The smoothed split of one state with gamma and the smoothing term K held:
// r/(2 gamma)(2(gamma - 1) l1 a1 + l2 a2 + l3 a3), a1 = (1, u, H - c^2/(gamma - 1)),
// a2,3 = (1, u +- c n, H +- c u.n), species Y_j times the mass flux.
void split_flux(const mcg_t* gas, const double* Q, double sigma, const double n[3], double v_gn, double gamma,
                double K, double T_guess, double* F)
{
  const cell_t s = expand(gas, Q, T_guess);
  const double c = std::sqrt(gamma * s.p / s.r);
  const double un = flx_dot(s.u, n), U = un - v_gn;
  const double l[3] = {U, U + c, U - c};
  double ls[3];
  for (int k = 0; k < 3; ++k) ls[k] = 0.5 * (l[k] + sigma * std::sqrt(l[k] * l[k] + K));
  const double w = s.r / (2.0 * gamma);
  const double mass = w * (2.0 * (gamma - 1.0) * ls[0] + ls[1] + ls[2]);
  for (int i = 0; i < 3; ++i)
    F[i] = w * (2.0 * (gamma - 1.0) * ls[0] * s.u[i] + ls[1] * (s.u[i] + c * n[i]) + ls[2] * (s.u[i] - c * n[i]));
  F[3] = w * (2.0 * (gamma - 1.0) * ls[0] * (s.H - c * c / (gamma - 1.0)) + ls[1] * (s.H + c * un) +
              ls[2] * (s.H - c * un));
  for (std::uint32_t j = 0; j < gas->ns; ++j) F[4 + j] = s.Y[j] * mass;
}

// The Euler flux of the mixture through a face moving with v_gn.
void euler_flux(const mcg_t* gas, const double* Q, const double n[3], double v_gn, double T_guess, double* F)
{
  const cell_t s = expand(gas, Q, T_guess);
  const double U = flx_dot(s.u, n) - v_gn;
  for (int i = 0; i < 3; ++i) F[i] = s.r * s.u[i] * U + s.p * n[i];
  F[3] = s.r * s.H * U + s.p * v_gn;
  for (std::uint32_t j = 0; j < gas->ns; ++j) F[4 + j] = s.r * s.Y[j] * U;
}

double pressure_of(const mcg_t* gas, const double* Q, double T_guess) { return expand(gas, Q, T_guess).p; }

// --- Fixture -------------------------------------------------------------------------

class JacMcg : public kavex_test::MixtureTest {
 protected:
  void SetUp() override
  {
    MixtureTest::SetUp();
    eps_ = g_steger_eps_lhs;
    axis_ = g_axis_active;
    ctx_.pack = rec_.pack.get();
    sys_.model = sys_uns_model_defaults();
    ctx_.system = &sys_;
  }
  void TearDown() override
  {
    g_steger_eps_lhs = eps_;
    g_axis_active = axis_;
    MixtureTest::TearDown();
  }

  // Makes the mixture of `composition` the one mixture of the run.
  const mcg_t* use(const char* composition)
  {
    if (mcg_count() > 0) {
      MixtureTest::TearDown();
      MixtureTest::SetUp();
    }
    const mcg_t* gas = make(composition);
    EXPECT_NE(gas, nullptr) << composition;
    if (gas) sys_.neq = gas->ns + 4;
    return gas;
  }

  void set_cell(std::uint32_t i, const cell_t& c)
  {
    rec_.cell(ZONE_SLOT_R)[i] = c.r;
    rec_.cell(ZONE_SLOT_P)[i] = c.p;
    rec_.cell(ZONE_SLOT_T)[i] = c.T;
    for (int k = 0; k < 3; ++k) rec_.cell(ZONE_SLOT_U + k)[i] = c.u[k];
    rec_.cell(ZONE_SLOT_E)[i] = c.E;
    rec_.cell(ZONE_SLOT_H)[i] = c.H;
    rec_.cell(ZONE_SLOT_C)[i] = c.c;
    for (std::size_t s = 0; s < c.Y.size(); ++s) rec_.cell(ZONE_SLOT_Y + s)[i] = c.Y[s];
  }

  void set_grid_velocity(const double v[3])
  {
    for (int k = 0; k < 3; ++k) rec_.cell(ZONE_SLOT_FACE_GRID_U + k)[0] = v[k];
  }

  double eps_;
  axis_active_t axis_;
  flux_test::slot_record_t rec_{4};
  system_t sys_{};
  zone_worker_t ctx_{};
};

// --- Steger-Warming ------------------------------------------------------------------

struct flow_t {
  const char* name;
  double T, p, u[3], n[3], v_gn;
};

const flow_t kFlows[] = {
    {"cold subsonic", 300.0, 1.0e5, {120.0, -40.0, 30.0}, {1.0, 0.3, -0.2}, 0.0},
    {"hot supersonic", 2500.0, 2.0e4, {3000.0, 200.0, -100.0}, {1.0, 0.1, 0.2}, 0.0},
    {"hot reverse", 5200.0, 5.0e4, {-800.0, 300.0, 100.0}, {0.3, 1.0, 0.4}, 0.0},
    {"moving face", 1500.0, 3.0e4, {400.0, -100.0, 50.0}, {0.6, 0.8, 0.0}, 150.0},
    {"supersonic away from a moving face", 800.0, 1.0e4, {-1500.0, 20.0, 30.0}, {1.0, -0.2, 0.1}, -200.0},
};

TEST_F(JacMcg, SplitBlocksAreTheDerivativesOfTheFrozenSplit)
{
  for (const char* mixture : kMixtures) {
    const mcg_t* gas = use(mixture);
    ASSERT_NE(gas, nullptr);
    const std::uint32_t n = gas->ns + 4;
    const vec Y = Y0(gas);
    for (const flow_t& f : kFlows) {
      double nrm[3] = {f.n[0], f.n[1], f.n[2]};
      normalise(nrm);
      const vec Q = conserved(gas, Y, f.T, f.p, f.u);
      const cell_t c = expand(gas, Q.data(), f.T);
      set_cell(0, c);
      for (double eps : {0.3, 0.0}) {
        g_steger_eps_lhs = eps;
        for (int sigma : {+1, -1}) {
          vec J(n * n), R(n * n);
          jac_mcg_conv_steger_split(sigma, &ctx_, 0, J.data(), nrm[0], nrm[1], nrm[2], f.v_gn);
          const double K = (eps * c.c) * (eps * c.c);
          central([&](const double* x, double* F) { split_flux(gas, x, sigma, nrm, f.v_gn, c.gamma, K, f.T, F); },
                  Q, scales(c), R.data());
          expect_blocks_near(J.data(), R.data(), n, scales(c), 1e-7,
                             std::string(mixture) + f.name + (sigma > 0 ? " J+" : " J-") + " eps " +
                                 std::to_string(eps));
        }
      }
    }
  }
}

// Nothing held: J+ + J- is the Jacobian of the mixture's Euler flux, on fixed
// and moving faces and for every smoothing (the energy component's
// H - c^2/(gamma - 1) makes the two split fluxes add up to the Euler flux
// with NASA enthalpies, where |u|^2/2 in its place misses it).
TEST_F(JacMcg, SplitsSumToTheEulerJacobianOfTheMixture)
{
  for (const char* mixture : {kMixtures[0], kMixtures[2], kMixtures[4]}) {
    const mcg_t* gas = use(mixture);
    ASSERT_NE(gas, nullptr);
    const std::uint32_t n = gas->ns + 4;
    const vec Y = Y0(gas);
    for (const flow_t& f : kFlows) {
      double nrm[3] = {f.n[0], f.n[1], f.n[2]};
      normalise(nrm);
      const vec Q = conserved(gas, Y, f.T, f.p, f.u);
      const cell_t c = expand(gas, Q.data(), f.T);
      set_cell(0, c);
      set_cell(1, c);
      const double vg[3] = {f.v_gn * nrm[0], f.v_gn * nrm[1], f.v_gn * nrm[2]};
      set_grid_velocity(vg);
      vec R(n * n);
      central([&](const double* x, double* F) { euler_flux(gas, x, nrm, f.v_gn, f.T, F); }, Q, scales(c),
              R.data());
      for (double eps : {0.3, 0.05, 0.0}) {
        g_steger_eps_lhs = eps;
        vec dig(n * n), odg(n * n), sum(n * n);
        jac_mcg_conv_dig_odg_steger_dof(&ctx_, 0, 1, 0, nrm, dig.data(), odg.data());
        for (std::size_t e = 0; e < sum.size(); ++e) sum[e] = dig[e] + odg[e];
        expect_blocks_near(sum.data(), R.data(), n, scales(c), 1e-7, std::string(mixture) + f.name);
      }
    }
  }
}

// The forms with one block and the fixed-grid forms are the split's blocks:
// the owner-only form reads no neighbour, and v_g . n = 0 gives the fixed
// grid's blocks.
TEST_F(JacMcg, OwnerOnlyAndMovingFormsAreTheSplitsBlocks)
{
  const mcg_t* gas = use(kMixtures[4]);
  ASSERT_NE(gas, nullptr);
  const std::uint32_t n = gas->ns + 4;
  const vec Y = Y0(gas);
  const flow_t& f0 = kFlows[0];
  const flow_t& f1 = kFlows[2];
  set_cell(0, expand(gas, conserved(gas, Y, f0.T, f0.p, f0.u).data(), f0.T));
  set_cell(1, expand(gas, conserved(gas, Y, f1.T, f1.p, f1.u).data(), f1.T));
  double nrm[3] = {0.6, 0.8, 0.0};
  const double along[3] = {100.0 * nrm[0], 100.0 * nrm[1], 0.0};
  const double across[3] = {0.0, 0.0, 30.0};  // v_g . n = 0
  vec dig(n * n), odg(n * n), one(n * n), p(n * n), m(n * n);
  set_grid_velocity(along);
  jac_mcg_conv_dig_odg_steger_dof(&ctx_, 0, 1, 0, nrm, dig.data(), odg.data());
  const double v_gn = flx_dot(along, nrm);
  jac_mcg_conv_steger_split(+1, &ctx_, 0, p.data(), nrm[0], nrm[1], nrm[2], v_gn);
  jac_mcg_conv_steger_split(-1, &ctx_, 1, m.data(), nrm[0], nrm[1], nrm[2], v_gn);
  EXPECT_EQ(dig, p);
  EXPECT_EQ(odg, m);
  jac_mcg_conv_dig_steger_dof(&ctx_, 0, 3, 0, nrm, one.data());  // cell 3 holds nothing
  EXPECT_EQ(one, dig);

  set_grid_velocity(across);
  jac_mcg_conv_dig_odg_steger_dof(&ctx_, 0, 1, 0, nrm, dig.data(), odg.data());
  jac_mcg_conv_dig_odg_steger(&ctx_, 0, 1, nrm, p.data(), m.data());
  EXPECT_EQ(dig, p);
  EXPECT_EQ(odg, m);
  jac_mcg_conv_dig_steger(&ctx_, 0, 3, nrm, one.data());
  EXPECT_EQ(one, p);
}

// For a calorically perfect species with enthalpy zero at 0 K,
// H = c^2/(gamma - 1) + |u|^2/2, and the energy row is the classical split's
// (written here from the classical energy component m(l2 (H + c u_n) +
// l3 (H - c u_n) + A |u|^2/2)).
TEST(JacMcgBlocks, EnergyRowIsTheClassicalOneForAZeroBasedPerfectGas)
{
  const double g = 1.4, r = 1.2, p = 1.0e5;
  const double c = std::sqrt(g * p / r);
  const double Y[1] = {1.0};
  struct {
    double u[3], n[3], v_gn, eps;
  } cases[] = {{{120.0, -40.0, 30.0}, {0.6, 0.8, 0.0}, 0.0, 0.3},
               {{-500.0, 100.0, 10.0}, {1.0, 0.0, 0.0}, 40.0, 0.05},
               {{700.0, 0.0, 0.0}, {0.0, 0.6, 0.8}, -30.0, 0.0}};
  for (const auto& k : cases) {
    const double q = 0.5 * flx_dot(k.u, k.u);
    const double H = c * c / (g - 1.0) + q;
    const double P[5] = {-(g - 1.0) * k.u[0], -(g - 1.0) * k.u[1], -(g - 1.0) * k.u[2], g - 1.0, (g - 1.0) * q};
    const jac_mcg_steger_state_t st{r, p, {k.u[0], k.u[1], k.u[2]}, H, c, g, Y};
    for (double sigma : {1.0, -1.0}) {
      double J[25];
      jac_mcg_steger_block(sigma, st, P, 5, k.n, k.v_gn, k.eps, J);
      // The classical energy component m((H + c u_n) l2 + (H - c u_n) l3 + 2(g - 1) l1 |u|^2/2),
      // m = r/(2g), of a perfect gas, the smoothing term held as the block holds it.
      const auto energy = [&](const double* Q, double* F) {
        const double rr = Q[4];
        const double uu[3] = {Q[0] / rr, Q[1] / rr, Q[2] / rr};
        const double qq = 0.5 * flx_dot(uu, uu);
        const double pp = (g - 1.0) * (Q[3] - rr * qq);
        const double cc = std::sqrt(g * pp / rr), HH = (Q[3] + pp) / rr;
        const double un = flx_dot(uu, k.n), U = un - k.v_gn, K = (k.eps * c) * (k.eps * c);
        const auto split = [&](double l) { return 0.5 * (l + sigma * std::sqrt(l * l + K)); };
        for (int i = 0; i < 5; ++i) F[i] = 0.0;
        F[3] = rr / (2.0 * g) *
               ((HH + cc * un) * split(U + cc) + (HH - cc * un) * split(U - cc) + 2.0 * (g - 1.0) * split(U) * qq);
      };
      const vec Q = {r * k.u[0], r * k.u[1], r * k.u[2], r * H - p, r};
      double R[25];
      const double sc = r * (std::sqrt(2.0 * q) + c);
      const vec s = {sc, sc, sc, r * (H + c * c), r};
      central(energy, Q, s, R);
      for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(J[15 + j] * s[j], R[15 + j] * s[j], 1e-7 * r * c * (H + c * c)) << "column " << j;
    }
  }
}

// "-steger.eps.lhs" 0 at rest: the zero eigenvalue has no smoothing root, and
// the block takes the unsmoothed split's slope (+0 counted positive) instead
// of dividing by zero: finite, the limit of the blocks for u . n -> 0+, and
// J+ + J- still the Euler Jacobian.
TEST_F(JacMcg, ZeroSmoothingAtRestGivesTheUnsmoothedSlope)
{
  const mcg_t* gas = use(kMixtures[2]);
  ASSERT_NE(gas, nullptr);
  const std::uint32_t n = gas->ns + 4;
  const vec Y = Y0(gas);
  g_steger_eps_lhs = 0.0;
  const double nrm[3] = {1.0, 0.0, 0.0};
  const double rest[3] = {0.0, 0.0, 0.0}, creep[3] = {1e-9, 0.0, 0.0};
  const vec Q = conserved(gas, Y, 900.0, 5.0e4, rest);
  const cell_t c = expand(gas, Q.data(), 900.0);
  set_cell(0, c);
  set_cell(1, expand(gas, conserved(gas, Y, 900.0, 5.0e4, creep).data(), 900.0));
  vec dig(n * n), odg(n * n), dig_creep(n * n), odg_creep(n * n);
  jac_mcg_conv_dig_odg_steger(&ctx_, 0, 0, nrm, dig.data(), odg.data());
  jac_mcg_conv_dig_odg_steger(&ctx_, 1, 1, nrm, dig_creep.data(), odg_creep.data());
  EXPECT_TRUE(jac_test::all_finite(dig.data(), dig.size()));
  EXPECT_TRUE(jac_test::all_finite(odg.data(), odg.size()));
  expect_blocks_near(dig.data(), dig_creep.data(), n, scales(c), 1e-6, "owner at rest");
  expect_blocks_near(odg.data(), odg_creep.data(), n, scales(c), 1e-6, "neighbour at rest");
  vec sum(n * n), R(n * n);
  for (std::size_t e = 0; e < sum.size(); ++e) sum[e] = dig[e] + odg[e];
  central([&](const double* x, double* F) { euler_flux(gas, x, nrm, 0.0, 900.0, F); }, Q, scales(c), R.data());
  expect_blocks_near(sum.data(), R.data(), n, scales(c), 1e-7, "sum at rest");
}

// A species of constant cp/R = 3.5 whose enthalpy is cp T (zero at 0 K), in
// the NASA format: one range, a3 = 3.5, every other coefficient 0.
const char* const kPerfectSpecies =
    "X                 calorically perfect test species\n"
    " 1 tpis78 N   2.00    0.00    0.00    0.00    0.00 0   28.0134000          0.000\n"
    "    200.000  20000.0007 -2.0 -1.0  0.0  1.0  2.0  3.0  4.0  0.0         8676.535\n"
    " 0.000000000D+00 0.000000000D+00 3.500000000D+00 0.000000000D+00 0.000000000D+00\n"
    " 0.000000000D+00 0.000000000D+00                 0.000000000D+00 0.000000000D+00\n";

// Without smoothing and away from zero eigenvalues the one-species split of
// that gas is the equilibrium gas's perfect-gas split, once the density moves
// from the last variable to the first.
TEST_F(JacMcg, OneCaloricallyPerfectSpeciesGivesTheEquilibriumGasSplit)
{
  mcg_set_switches(mcg_switches_t{0, 0, nullptr});
  mcg_setup_t o;
  o.id = unique_next_id();
  o.name = "x";
  o.composition = "X=1, ";
  o.ns = 1;
  o.kinetics = MCG_KINETICS_NONE;
  const std::string path = write("perfect_species.inp", kPerfectSpecies);
  o.thrm_db = path.c_str();
  ASSERT_TRUE(mcg_setup(o));
  const mcg_t* gas = mcg_get(0);
  sys_.neq = 5;
  const double Y[1] = {1.0}, R = gas->species[0].R;
  ASSERT_NEAR(mcg_gamma(gas, Y, 900.0), 1.4, 1e-14);
  ASSERT_NEAR(mcg_e(gas, Y, 900.0), 2.5 * R * 900.0, 1e-9 * R * 900.0);
  g_steger_eps_lhs = 0.0;
  const int to_eqb[5] = {1, 2, 3, 4, 0};  // r u, r v, r w, r E, r -> r, r u, r v, r w, r E
  for (const flow_t& f : kFlows) {
    if (f.v_gn != 0.0) continue;
    double nrm[3] = {f.n[0], f.n[1], f.n[2]};
    normalise(nrm);
    const vec Q = conserved(gas, vec{1.0}, f.T, f.p, f.u);
    const cell_t c = expand(gas, Q.data(), f.T);
    set_cell(0, c);
    const double q = 0.5 * flx_dot(c.u, c.u);
    const jac_eqb_state_t st{c.r, c.p, {c.u[0], c.u[1], c.u[2]}, c.H, c.c, 0.4 * q, 0.4};
    for (int sigma : {+1, -1}) {
      double J[25], E[25];
      jac_mcg_conv_steger_split(sigma, &ctx_, 0, J, nrm[0], nrm[1], nrm[2], 0.0);
      jac_eqb_steger_block(sigma, st, nrm, 0.0, E);
      const vec s = scales(c);
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
          EXPECT_NEAR(J[5 * i + j] * s[j], E[5 * to_eqb[i] + to_eqb[j]] * s[j], 1e-10 * s[3] * (c.c + 1.0))
              << f.name << " sigma " << sigma << " (" << i << ", " << j << ")";
    }
  }
}

// --- Slip wall -----------------------------------------------------------------------

TEST_F(JacMcg, WallRowsAreTheDerivativesOfThePressureFlux)
{
  for (const char* mixture : {kMixtures[0], kMixtures[4]}) {
    const mcg_t* gas = use(mixture);
    ASSERT_NE(gas, nullptr);
    const std::uint32_t n = gas->ns + 4;
    const vec Y = Y0(gas);
    for (const flow_t& f : kFlows) {
      double nrm[3] = {f.n[0], f.n[1], f.n[2]};
      normalise(nrm);
      const vec Q = conserved(gas, Y, f.T, f.p, f.u);
      const cell_t c = expand(gas, Q.data(), f.T);
      set_cell(0, c);
      const double vg[3] = {f.v_gn * nrm[0] + 10.0 * nrm[1], f.v_gn * nrm[1] - 10.0 * nrm[0], f.v_gn * nrm[2]};
      set_grid_velocity(vg);
      const double v_gn = flx_dot(vg, nrm);
      vec R(n * n);
      central(
          [&](const double* x, double* F) {
            const double p = pressure_of(gas, x, f.T);
            for (std::uint32_t i = 0; i < n; ++i) F[i] = 0.0;
            for (int i = 0; i < 3; ++i) F[i] = p * nrm[i];
            F[3] = p * v_gn;
          },
          Q, scales(c), R.data());
      vec fixed(n * n, 7.0), moving(n * n, 7.0), one(n * n, 7.0), one_moving(n * n, 7.0);
      jac_mcg_conv_wall_dig(&ctx_, 0, 3, nrm, fixed.data());
      jac_mcg_conv_wall_dig_dof(&ctx_, 0, 3, 0, nrm, moving.data());
      jac_mcg_conv_wall_dru_rv_rw_re_rs(&ctx_, 0, nrm, one.data());
      jac_mcg_conv_wall_dru_rv_rw_re_rs_dof(&ctx_, 0, 0, nrm, one_moving.data());
      EXPECT_EQ(one, fixed);
      EXPECT_EQ(one_moving, moving);
      vec expected_fixed(R), expected_moving(R);
      for (std::uint32_t i = 3; i < n; ++i)
        for (std::uint32_t j = 0; j < n; ++j) {
          expected_fixed[i * n + j] = 7.0;
          if (i > 3) expected_moving[i * n + j] = 7.0;
        }
      expect_blocks_near(fixed.data(), expected_fixed.data(), n, scales(c), 1e-7, std::string(f.name) + " fixed");
      expect_blocks_near(moving.data(), expected_moving.data(), n, scales(c), 1e-7, std::string(f.name) + " moving");
      for (std::uint32_t j = 0; j < n; ++j) EXPECT_EQ(fixed[3 * n + j], 7.0);
    }
  }
}

// --- Viscous -----------------------------------------------------------------------

enum class form_e { laminar, kw, dnu, given };

struct viscous_case_t {
  const char* name;
  int mixture;
  form_e form;
  bool two_d;  // the z axis switched off
  bool hoop;   // axisymmetric hoop term
  double mu_t, kappa_t, k0, k1;
};

const viscous_case_t kViscous[] = {
    {"laminar, five species", 4, form_e::laminar, false, false, 0.0, 0.0, 0.0, 0.0},
    {"laminar, one species", 0, form_e::laminar, false, false, 0.0, 0.0, 0.0, 0.0},
    {"k-omega, three species, 2-D", 2, form_e::kw, true, false, 3e-4, 0.4, 900.0, 1400.0},
    {"Spalart-Allmaras, four species, hoop", 3, form_e::dnu, false, true, 2e-4, 0.3, 0.0, 0.0},
    {"given values, two species, hoop", 1, form_e::given, false, true, 5e-4, 0.6, 1200.0, 0.0},
    {"k-omega, five species, hoop, 2-D", 4, form_e::kw, true, true, 1e-4, 0.2, 500.0, 700.0},
};

// The two cells and the face of the viscous tests.
struct viscous_face_t {
  vec Q[2];
  double T[2];
  double grad[3][3];  // grad u, grad v, grad w
  std::vector<std::array<double, 3>> grad_rs;
  double n[3], d[3], N[3];
  double mu_f, z_f;
};

viscous_face_t viscous_face(const mcg_t* gas, bool hoop)
{
  viscous_face_t v;
  const std::uint32_t ns = gas->ns;
  vec Y0(ns);
  for (std::uint32_t s = 0; s < ns; ++s) Y0[s] = gas->species[s].Y;
  vec Y1 = Y0;
  // A second composition: some of the first species moved to the last.
  if (ns > 1) {
    Y1[0] -= 0.05;
    Y1[ns - 1] += 0.05;
  }
  const double u0[3] = {150.0, -30.0, 20.0}, u1[3] = {90.0, 10.0, -25.0};
  v.T[0] = 1800.0;
  v.T[1] = 2300.0;
  v.Q[0] = conserved(gas, Y0, v.T[0], 4.0e4, u0);
  v.Q[1] = conserved(gas, Y1, v.T[1], 3.5e4, u1);
  const double g[3][3] = {{2.0e4, -3.0e3, 1.5e3}, {-4.0e3, 1.2e4, 2.5e3}, {3.0e3, -1.0e3, -8.0e3}};
  std::memcpy(v.grad, g, sizeof g);
  for (std::uint32_t s = 0; s < ns; ++s) v.grad_rs.push_back({0.3 - 0.1 * s, -0.2 + 0.05 * s, 0.1 * (s % 2)});
  const double n[3] = {0.8, 0.36, 0.48};
  std::memcpy(v.n, n, sizeof n);
  const double d[3] = {0.01, 0.006, 0.002};
  std::memcpy(v.d, d, sizeof d);
  jac_thin_layer_weights(v.n, v.d, v.N);
  v.mu_f = 6.0e-5;
  v.z_f = hoop ? 0.35 : 1.0;
  return v;
}

// The viscous flux of the thin-layer model as a function of the variables of
// cell `side`: every face gradient is the given one plus P (phi(Q) - phi(Q0))
// (P = -N for cell 0, +N for cell 1), u_f and T_f move with the cell, the
// transport (mu_e, kappa_e, r_f De_s), the hoop strain and r_f K_f are held
// at the given state; momentum tau n, energy (tau u_f + kappa grad T +
// sum h_s(T_f) a_s grad Y_s) . n, species a_s grad Y_s . n.
struct viscous_model_t {
  const mcg_t* gas;
  const viscous_face_t& v;
  const viscous_case_t& k;
  flx_axis_mask_t m;
  double mu_e, kappa_e, rho_k, hoop;
  vec a, gY;  // a_s = r_f De_s, gY[3 s + l] = the given grad Y_s
  cell_t c0[2];

  viscous_model_t(const mcg_t* g, const viscous_face_t& face, const viscous_case_t& kase)
      : gas(g), v(face), k(kase), m(flx_axis_mask())
  {
    const std::uint32_t ns = gas->ns;
    for (int i = 0; i < 2; ++i) c0[i] = expand(gas, v.Q[i].data(), v.T[i]);
    const double rf = 0.5 * (c0[0].r + c0[1].r), pf = 0.5 * (c0[0].p + c0[1].p), Tf = 0.5 * (c0[0].T + c0[1].T);
    vec Yf(ns), D(ns);
    for (std::uint32_t s = 0; s < ns; ++s) Yf[s] = 0.5 * (c0[0].Y[s] + c0[1].Y[s]);
    const bool turbulent = k.form != form_e::laminar;
    const double mu_t = turbulent ? k.mu_t : 0.0;
    mu_e = v.mu_f + mu_t;
    kappa_e = gas->ka(gas, Yf.data(), Tf, pf) + (turbulent ? k.kappa_t : 0.0);
    const double K = k.form == form_e::kw ? 0.5 * (k.k0 + k.k1) : (k.form == form_e::given ? k.k0 : 0.0);
    rho_k = rf * K;
    gas->D(gas, Yf.data(), Tf, pf, rf, v.mu_f, D.data());
    a.resize(ns);
    gY.resize(3 * ns);
    double sum[3] = {0.0, 0.0, 0.0};
    for (std::uint32_t s = 0; s < ns; ++s)
      for (int l = 0; l < 3; ++l) sum[l] += v.grad_rs[s][l];
    for (std::uint32_t s = 0; s < ns; ++s) {
      a[s] = rf * (D[s] + mu_t / (rf * gas->species[s].Sc_trb));
      for (int l = 0; l < 3; ++l) gY[3 * s + l] = (v.grad_rs[s][l] - Yf[s] * sum[l]) / rf;
    }
    const double wf = 0.5 * (c0[0].u[2] + c0[1].u[2]);
    hoop = k.hoop ? wf / v.z_f : 0.0;
  }

  void flux(int side, const double* Q, double* F) const
  {
    const std::uint32_t ns = gas->ns, n = ns + 4;
    const cell_t c = expand(gas, Q, c0[side].T);
    const cell_t& other = c0[1 - side];
    const double sgn = side == 0 ? -1.0 : 1.0;
    double P[3];
    for (int l = 0; l < 3; ++l) P[l] = sgn * v.N[l];
    double G[3][3], uf[3], gT[3];
    for (int i = 0; i < 3; ++i) {
      uf[i] = 0.5 * (c.u[i] + other.u[i]);
      for (int l = 0; l < 3; ++l) G[i][l] = v.grad[i][l] + P[l] * (c.u[i] - c0[side].u[i]);
    }
    for (int l = 0; l < 3; ++l) gT[l] = P[l] * (c.T - c0[side].T);
    const double Tf = 0.5 * (c.T + other.T);
    const double div = G[0][0] + G[1][1] + G[2][2] + hoop;
    double tau[3][3];
    const double fd[3] = {m.x, m.y, m.z};
    for (int i = 0; i < 3; ++i) tau[i][i] = fd[i] * (2.0 * mu_e * G[i][i] - 2.0 / 3.0 * (mu_e * div + rho_k));
    tau[0][1] = tau[1][0] = m.xy * mu_e * (G[0][1] + G[1][0]);
    tau[0][2] = tau[2][0] = m.xz * mu_e * (G[0][2] + G[2][0]);
    tau[1][2] = tau[2][1] = m.yz * mu_e * (G[1][2] + G[2][1]);
    vec h(ns);
    gas->h(gas, Tf, h.data());
    for (std::uint32_t i = 0; i < n; ++i) F[i] = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int l = 0; l < 3; ++l) F[i] += tau[i][l] * v.n[l];
    F[3] = flx_dot(uf, F) + kappa_e * flx_dot(gT, v.n);
    for (std::uint32_t s = 0; s < ns; ++s) {
      double gYs[3];
      for (int l = 0; l < 3; ++l) gYs[l] = gY[3 * s + l] + P[l] * (c.Y[s] - c0[side].Y[s]);
      F[4 + s] = a[s] * flx_dot(gYs, v.n);
      F[3] += h[s] * F[4 + s];
    }
  }
};

class JacMcgViscous : public JacMcg {
 protected:
  // Sets both cells, the face slots and the case's switches.
  void set_face(const mcg_t* gas, const viscous_face_t& v, const viscous_case_t& k)
  {
    for (int i = 0; i < 2; ++i) set_cell(i, expand(gas, v.Q[i].data(), v.T[i]));
    rec_.cell(ZONE_SLOT_FACE_MU)[0] = v.mu_f;
    rec_.cell(ZONE_SLOT_FACE_MU_T)[0] = k.mu_t;
    rec_.cell(ZONE_SLOT_FACE_K_T)[0] = k.kappa_t;
    rec_.cell(ZONE_SLOT_K)[0] = k.k0;
    rec_.cell(ZONE_SLOT_K)[1] = k.k1;
    rec_.face_geometry(ZONE_FACE_Z)[0] = v.z_f;
    ctx_.face = 0;
    g_axis_active = axis_;
    if (k.two_d) {
      g_axis_active.axis[2] = 0;
      g_axis_active.xz = g_axis_active.yz = 0;
    }
    sys_.model.phys.hoop = k.hoop ? sys_uns_axisymmetric_ratio : sys_uns_hoop_zero;
  }

  // The owner and neighbour blocks of the case's form.
  void blocks(const viscous_face_t& v, const viscous_case_t& k, double* dig, double* odg)
  {
    const auto* gs = reinterpret_cast<const double(*)[3]>(v.grad_rs.data());
    switch (k.form) {
      case form_e::laminar:
        jac_mcg_diff_dig_laminar(&ctx_, 0, 1, v.grad[0], v.grad[1], v.grad[2], v.N[0], v.N[1], v.N[2], gs, v.n, dig);
        jac_mcg_diff_odg_laminar(&ctx_, 0, 1, v.grad[0], v.grad[1], v.grad[2], v.N[0], v.N[1], v.N[2], gs, v.n, odg);
        break;
      case form_e::kw:
        jac_mcg_diff_dig_trb_kw(&ctx_, 0, 1, 0, v.grad[0], v.grad[1], v.grad[2], v.N[0], v.N[1], v.N[2], gs, v.n,
                                dig);
        jac_mcg_diff_odg_trb_kw(&ctx_, 0, 1, 0, v.grad[0], v.grad[1], v.grad[2], v.N[0], v.N[1], v.N[2], gs, v.n,
                                odg);
        break;
      case form_e::dnu:
        jac_mcg_diff_dig_trb_dnu(&ctx_, 0, 1, 0, v.grad[0], v.grad[1], v.grad[2], v.N[0], v.N[1], v.N[2], gs, v.n,
                                 dig);
        jac_mcg_diff_odg_trb_dnu(&ctx_, 0, 1, 0, v.grad[0], v.grad[1], v.grad[2], v.N[0], v.N[1], v.N[2], gs, v.n,
                                 odg);
        break;
      case form_e::given:
        jac_mcg_diff_dig_trb(&ctx_, 0, 1, v.grad[0], v.grad[1], v.grad[2], v.N[0], v.N[1], v.N[2], k.mu_t,
                             k.kappa_t, k.k0, gs, v.n, dig);
        break;
    }
  }
};

TEST_F(JacMcgViscous, BlocksAreTheDerivativesOfTheThinLayerModel)
{
  for (const viscous_case_t& k : kViscous) {
    const mcg_t* gas = use(kMixtures[k.mixture]);
    ASSERT_NE(gas, nullptr);
    const std::uint32_t n = gas->ns + 4;
    const viscous_face_t v = viscous_face(gas, k.hoop);
    set_face(gas, v, k);
    const viscous_model_t model(gas, v, k);
    vec dig(n * n, 7.0), odg(n * n, 7.0);
    blocks(v, k, dig.data(), odg.data());
    for (int side = 0; side < (k.form == form_e::given ? 1 : 2); ++side) {
      vec R(n * n);
      const vec s = scales(model.c0[side]);
      central([&](const double* x, double* F) { model.flux(side, x, F); }, v.Q[side], s, R.data());
      expect_blocks_near(side == 0 ? dig.data() : odg.data(), R.data(), n, s, 1e-7,
                         std::string(k.name) + (side == 0 ? " owner" : " neighbour"));
    }
  }
}

// With mu_t = kappa_t = K = 0 every turbulent form is the laminar one; the
// form with given values reproduces the k-omega owner block (K the cells'
// mean) and the Spalart-Allmaras one (K = 0); the fused form equals the two
// single forms; the blocks differ once the turbulence values are not zero.
TEST_F(JacMcgViscous, TurbulentFormsReduceToTheLaminarOneAndGivenValuesReproduceThem)
{
  const mcg_t* gas = use(kMixtures[4]);
  ASSERT_NE(gas, nullptr);
  const std::uint32_t n = gas->ns + 4;
  const viscous_face_t v = viscous_face(gas, true);
  const auto* gs = reinterpret_cast<const double(*)[3]>(v.grad_rs.data());
  const auto& G = v.grad;
  const double* N = v.N;
  const viscous_case_t quiet{"quiet", 4, form_e::kw, false, true, 0.0, 0.0, 0.0, 0.0};
  set_face(gas, v, quiet);
  vec lam_d(n * n), lam_o(n * n), d(n * n), o(n * n);
  jac_mcg_diff_dig_laminar(&ctx_, 0, 1, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, lam_d.data());
  jac_mcg_diff_odg_laminar(&ctx_, 0, 1, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, lam_o.data());
  jac_mcg_diff_dig_trb_kw(&ctx_, 0, 1, 0, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, d.data());
  jac_mcg_diff_odg_trb_kw(&ctx_, 0, 1, 0, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, o.data());
  EXPECT_EQ(d, lam_d);
  EXPECT_EQ(o, lam_o);
  jac_mcg_diff_dig_trb_dnu(&ctx_, 0, 1, 0, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, d.data());
  jac_mcg_diff_odg_trb_dnu(&ctx_, 0, 1, 0, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, o.data());
  EXPECT_EQ(d, lam_d);
  EXPECT_EQ(o, lam_o);
  jac_mcg_diff_dig_trb(&ctx_, 0, 1, G[0], G[1], G[2], N[0], N[1], N[2], 0.0, 0.0, 0.0, gs, v.n, d.data());
  EXPECT_EQ(d, lam_d);
  jac_mcg_diff_dig_odg_laminar(&ctx_, 0, 1, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, d.data(), o.data());
  EXPECT_EQ(d, lam_d);
  EXPECT_EQ(o, lam_o);

  const viscous_case_t loud{"loud", 4, form_e::kw, false, true, 4e-4, 0.5, 800.0, 1200.0};
  set_face(gas, v, loud);
  vec kw_d(n * n), kw_o(n * n), dnu_d(n * n), dnu_o(n * n), given(n * n);
  jac_mcg_diff_dig_trb_kw(&ctx_, 0, 1, 0, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, kw_d.data());
  jac_mcg_diff_odg_trb_kw(&ctx_, 0, 1, 0, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, kw_o.data());
  jac_mcg_diff_dig_trb_dnu(&ctx_, 0, 1, 0, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, dnu_d.data());
  jac_mcg_diff_odg_trb_dnu(&ctx_, 0, 1, 0, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, dnu_o.data());
  jac_mcg_diff_dig_trb(&ctx_, 0, 1, G[0], G[1], G[2], N[0], N[1], N[2], 4e-4, 0.5, 1000.0, gs, v.n, given.data());
  EXPECT_EQ(given, kw_d);
  jac_mcg_diff_dig_trb(&ctx_, 0, 1, G[0], G[1], G[2], N[0], N[1], N[2], 4e-4, 0.5, 0.0, gs, v.n, given.data());
  EXPECT_EQ(given, dnu_d);
  jac_mcg_diff_dig_odg_trb_kw(&ctx_, 0, 1, 0, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, d.data(), o.data());
  EXPECT_EQ(d, kw_d);
  EXPECT_EQ(o, kw_o);
  jac_mcg_diff_dig_odg_trb(&ctx_, 0, 1, G[0], G[1], G[2], N[0], N[1], N[2], 4e-4, 0.5, 1000.0, gs, v.n, d.data(),
                           o.data());
  EXPECT_EQ(d, kw_d);
  EXPECT_EQ(o, kw_o);
  jac_mcg_diff_dig_odg_trb_dnu(&ctx_, 0, 1, 0, G[0], G[1], G[2], N[0], N[1], N[2], gs, v.n, d.data(), o.data());
  EXPECT_EQ(d, dnu_d);
  EXPECT_EQ(o, dnu_o);
  EXPECT_GT(jac_test::scaled_gap(kw_d.data(), lam_d.data(), n, vec(n, 1.0)), 1e-3);
  // K reaches the energy row only, and not its r E column.
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t j = 0; j < n; ++j)
      if (i != 3 || j == 3) EXPECT_EQ(kw_d[i * n + j], dnu_d[i * n + j]) << i << ", " << j;
}

// Two equal cells: the momentum and species rows of the neighbour block are
// those of the owner block negated.
TEST_F(JacMcgViscous, EqualStatesNegateTheMomentumAndSpeciesRows)
{
  const mcg_t* gas = use(kMixtures[3]);
  ASSERT_NE(gas, nullptr);
  const std::uint32_t n = gas->ns + 4;
  viscous_face_t v = viscous_face(gas, false);
  v.Q[1] = v.Q[0];
  v.T[1] = v.T[0];
  const viscous_case_t k{"equal", 3, form_e::kw, false, false, 3e-4, 0.4, 900.0, 900.0};
  set_face(gas, v, k);
  vec dig(n * n), odg(n * n);
  blocks(v, k, dig.data(), odg.data());
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i == 3) continue;
    for (std::uint32_t j = 0; j < n; ++j) EXPECT_DOUBLE_EQ(odg[i * n + j], -dig[i * n + j]) << i << ", " << j;
  }
}

// On the axis (z_f = 0) of an axisymmetric run the hoop hook is finite, and so
// are the blocks; the thin-layer weights are the flux's guarded divisor, also
// where the centre line lies in the face plane.
TEST_F(JacMcgViscous, AxisFacesAndInPlaneCentresGiveFiniteBlocks)
{
  const mcg_t* gas = use(kMixtures[4]);
  ASSERT_NE(gas, nullptr);
  const std::uint32_t n = gas->ns + 4;
  viscous_face_t v = viscous_face(gas, true);
  v.z_f = 0.0;
  const double in_plane[3] = {-0.36, 0.8, 0.0};  // n . d = 0
  jac_thin_layer_weights(v.n, in_plane, v.N);
  const viscous_case_t k{"axis", 4, form_e::kw, false, true, 3e-4, 0.4, 900.0, 1000.0};
  set_face(gas, v, k);
  vec dig(n * n), odg(n * n);
  blocks(v, k, dig.data(), odg.data());
  EXPECT_TRUE(jac_test::all_finite(dig.data(), dig.size()));
  EXPECT_TRUE(jac_test::all_finite(odg.data(), odg.size()));

  struct {
    double d[3];
  } offsets[] = {{{0.01, 0.006, 0.002}}, {{-0.36, 0.8, 0.0}}, {{0.001, 0.3, -0.2}}};
  for (const auto& o : offsets) {
    double N[3], G[3];
    jac_thin_layer_weights(v.n, o.d, N);
    const double one = 1.0;
    double* out[1] = {G};
    geom_face_normal_scaled(v.n, o.d, 1, &one, out);
    for (int l = 0; l < 3; ++l) EXPECT_DOUBLE_EQ(N[l], G[l]) << o.d[0] << " " << o.d[1] << " " << o.d[2];
  }
}

// --- Axisymmetric source ---------------------------------------------------------------

TEST_F(JacMcg, AxisymmetricRowsDifferentiateTheRadialSource)
{
  for (const char* mixture : {kMixtures[0], kMixtures[4]}) {
    const mcg_t* gas = use(mixture);
    ASSERT_NE(gas, nullptr);
    const std::uint32_t n = gas->ns + 4;
    const double u[3] = {300.0, 0.0, -70.0};
    const vec Q = conserved(gas, Y0(gas), 2200.0, 3.0e4, u);
    const cell_t c = expand(gas, Q.data(), 2200.0);
    set_cell(0, c);
    const double mu = 7e-5, mu_t = 3e-4, r_c = 0.04;
    rec_.cell(ZONE_SLOT_MU)[0] = mu;
    rec_.cell(ZONE_SLOT_MU_T)[0] = mu_t;
    rec_.cell(ZONE_CELL_Z)[0] = r_c;
    struct {
      const char* name;
      void (*fn)(zone_worker_t*, std::uint32_t, double*);
      double mu_e;
    } forms[] = {{"inviscid", jac_mcg_axi_sorc_inviscid, 0.0},
                 {"laminar", jac_mcg_axi_sorc_laminar, mu},
                 {"turbulent", jac_mcg_axi_sorc_trb, mu + mu_t}};
    for (const auto& f : forms) {
      vec J(n * n, 7.0), R(n * n);
      f.fn(&ctx_, 0, J.data());
      central(
          [&](const double* x, double* F) {
            const cell_t s = expand(gas, x, 2200.0);
            for (std::uint32_t i = 0; i < n; ++i) F[i] = 0.0;
            F[2] = s.p - 4.0 / 3.0 * f.mu_e * s.u[2] / r_c;
          },
          Q, scales(c), R.data());
      for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = 0; j < n; ++j)
          if (i != 2) R[i * n + j] = 7.0;
      expect_blocks_near(J.data(), R.data(), n, scales(c), 1e-7, f.name);
    }
  }
}

// --- Zero blocks ---------------------------------------------------------------------

TEST(JacZeroBlocks, WriteExactlyTheirEntries)
{
  double block[40];
  for (double& b : block) b = 3.0;
  jac_5x5_zero(nullptr, 0, 1, nullptr, block + 7);
  for (int e = 0; e < 40; ++e) EXPECT_EQ(block[e], (e >= 7 && e < 32) ? 0.0 : 3.0) << e;
  for (double& b : block) b = 3.0;
  jac_1x2_zero(nullptr, 0, 1, nullptr, block + 1);
  jac_1x1_zero(nullptr, 0, 1, nullptr, block + 5);
  for (int e = 0; e < 8; ++e) EXPECT_EQ(block[e], (e == 1 || e == 2 || e == 5) ? 0.0 : 3.0) << e;
  for (double& b : block) b = 3.0;
  testing::internal::CaptureStderr();
  const int ok = jac_12x12_zero(nullptr, 0, 1, nullptr, block);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ok, 0);
  EXPECT_NE(err.find("incompatible inputs: jac && jac_12x12_zero"), std::string::npos) << err;
  for (double b : block) EXPECT_EQ(b, 3.0);
}

}  // namespace
