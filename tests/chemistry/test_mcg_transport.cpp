// Wilke transport of the shipped CEA fits against published properties of
// air, the one-species limit, and the conservation identities of the
// diffusion fluxes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_nasa.h"
#include "chemistry/mcg_transport.h"
#include "mcg_fixture.h"

namespace {

using kavex_test::MixtureTest;

// Evaluates one range of a CEA transport fit, exp(c0 ln T + c1/T + c2/T^2 + c3), in the fit's own
// units. The tests scale the result by 1e-7 for viscosity and by 1e-4 for conductivity to compare
// it with the SI values of the library.
double fit(const mcg_range_t& r, double T)
{
  return std::exp(r.c[0] * std::log(T) + r.c[1] / T + r.c[2] / (T * T) + r.c[3]);
}

// With one species the Wilke factor is (1 + 1)^2 / sqrt(8 * 2) = 1, so the mixture value must
// reduce to the value of the species at each temperature.
TEST_F(MixtureTest, OneSpeciesGivesItsOwnViscosityAndConductivity)
{
  const mcg_t* gas = make("O2=1, ");
  ASSERT_NE(gas, nullptr);
  const double Y[1] = {1.0};
  for (double T : {250.0, 1000.0, 3000.0, 8000.0}) {
    EXPECT_NEAR(gas->mu(gas, Y, T, 1e5) / mcg_specie_mu(&gas->species[0], T), 1.0, 1e-14) << T;
    EXPECT_NEAR(gas->ka(gas, Y, T, 1e5) / mcg_specie_ka(&gas->species[0], T), 1.0, 1e-14) << T;
  }
}

// Air at 300 K and 1 atm: 1.846e-5 Pa s and 0.0262 W/(m K) (Incropera).
TEST_F(MixtureTest, AirAtRoomTemperature)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const std::vector<double> Y = Y0(gas);
  // Dividing by the reference makes the tolerance relative: 2 percent here, 3 percent for the
  // conductivity, which is about 0.0008 W/(m K).
  EXPECT_NEAR(gas->mu(gas, Y.data(), 300.0, 101325.0) / 1.846e-5, 1.0, 0.02);
  EXPECT_NEAR(gas->ka(gas, Y.data(), 300.0, 101325.0) / 0.0262, 1.0, 0.03);
}

TEST_F(MixtureTest, RangesOfTheFitsAndTheirFloor)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const mcg_specie_t* n2 = &gas->species[0];
  // The limit of 1000 K belongs to the upper range: 1000 K takes range 1, while 999 K still takes
  // range 0.
  EXPECT_NEAR(mcg_specie_mu(n2, 1000.0) / (1e-7 * fit(n2->mu_range[1], 1000.0)), 1.0, 1e-13);
  EXPECT_NEAR(mcg_specie_mu(n2, 999.0) / (1e-7 * fit(n2->mu_range[0], 999.0)), 1.0, 1e-13);
  EXPECT_NEAR(mcg_specie_ka(n2, 20000.0) / (1e-4 * fit(n2->ka_range[2], 20000.0)), 1.0, 1e-13);
  // Below 10 K the fit is taken at 10 K, the range chosen with T itself.
  EXPECT_NEAR(mcg_specie_mu(n2, 5.0) / (1e-7 * fit(n2->mu_range[0], 10.0)), 1.0, 1e-13);
  // N has no range below 1000 K: its first range serves.
  const mcg_specie_t* n = &gas->species[3];
  // Only the choice of range falls back. The temperature is not raised to 1000 K, so the fit is
  // evaluated at 500 K itself.
  EXPECT_NEAR(mcg_specie_ka(n, 500.0) / (1e-4 * fit(n->ka_range[0], 500.0)), 1.0, 1e-13);
}

// Recomputes the viscosity independently as the sum over i of X_i mu_i / S_i, where S_i is the sum
// over j of X_j phi_ij.
TEST_F(MixtureTest, MixingRuleMatchesTheTextbookForm)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const double Y[5] = {0.6, 0.1, 0.1, 0.1, 0.1};
  const double T = 4000.0;
  const double M = mcg_molar_mass(gas, Y);
  double mu_mix = 0.0;
  for (int i = 0; i < 5; ++i) {
    const mcg_specie_t& si = gas->species[i];
    double S = 0.0;
    for (int j = 0; j < 5; ++j) {
      const mcg_specie_t& sj = gas->species[j];
      // phi is not symmetric: the viscosity ratio is i over j, the mass ratio under the fourth
      // root is j over i, and the one in the denominator is i over j again. For i equal to j it is
      // 1.
      const double phi = std::pow(1.0 + std::sqrt(mcg_specie_mu(&si, T) / mcg_specie_mu(&sj, T)) *
                                            std::pow(sj.M / si.M, 0.25),
                                  2.0) /
                         std::sqrt(8.0 * (1.0 + si.M / sj.M));
      // Y_j M / M_j is the mole fraction of j; the rule weighs by moles, not by mass.
      S += Y[j] * M / sj.M * phi;
    }
    mu_mix += Y[i] * M / si.M * mcg_specie_mu(&si, T) / S;
  }
  EXPECT_NEAR(gas->mu(gas, Y, T, 1e5) / mu_mix, 1.0, 1e-13);
}

// With partial-density gradients G_i = r grad Y_i + Y_i grad r the fluxes are
// -free of the density gradient: J_i = r c grad Y_i, and they sum to zero.
TEST_F(MixtureTest, DiffusionFluxesOfPartialDensityGradients)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const double Y[5] = {0.70, 0.20, 0.04, 0.03, 0.03};
  // Each column sums to zero, as gradients of mass fractions that add up to 1 must; the check of
  // the flux sum below relies on it.
  const double gradY[5][3] = {{-0.3, 0.1, 0.05}, {0.2, -0.15, 0.0}, {0.05, 0.02, -0.1}, {0.03, 0.0, 0.02},
                              {0.02, 0.03, 0.03}};
  const double r = 0.8, grad_r[3] = {2.0, -1.0, 0.5};
  double G[5][3];
  for (int i = 0; i < 5; ++i)
    for (int a = 0; a < 3; ++a) G[i][a] = r * gradY[i][a] + Y[i] * grad_r[a];
  // The temperature gradient is nonzero on purpose: q is expected to equal the enthalpy carried by
  // the species alone, so a conduction term in it would fail the test.
  const double T = 3000.0, p = 1e5, mu = gas->mu(gas, Y, T, p), grad_T[3] = {1.0, 2.0, 3.0};
  std::vector<double> h(5);
  gas->h(gas, T, h.data());
  for (double mu_t : {0.0, 5.0 * mu}) {
    double q[3], J[5][3];
    gas->diffusion_fluxes(gas, Y, G, grad_T, q, J, T, p, mu, mu_t, r);
    // The laminar part is divided by the Schmidt number and the turbulent part is not. With Sc =
    // 0.7 and mu_t = 5 mu, r c is about 6.43 mu.
    const double c = mu / (r * gas->Sc) + mu_t / r;
    for (int a = 0; a < 3; ++a) {
      double sum = 0.0, heat = 0.0;
      for (int i = 0; i < 5; ++i) {
        // For species 0 along x, G is 0.8 * -0.3 + 0.7 * 2 = 1.16, yet only the -0.24 from the
        // mass fraction may reach the flux.
        EXPECT_NEAR(J[i][a], r * c * gradY[i][a], 1e-14 * mu) << i << " " << a;
        sum += J[i][a];
        heat += h[i] * J[i][a];
      }
      EXPECT_NEAR(sum, 0.0, 1e-18);
      EXPECT_NEAR(q[a], heat, 1e-9 * std::fabs(heat));
    }
  }
}

TEST_F(MixtureTest, SchmidtDiffusivitiesAreEqual)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  std::vector<double> D(5), Y = Y0(gas);
  // One Schmidt number serves all five species, so each coefficient is 1.8e-5 / (1.2 * 0.7), about
  // 2.14e-5, and the returned value equals the first.
  const double d = gas->D(gas, Y.data(), 300.0, 1e5, 1.2, 1.8e-5, D.data());
  for (double Di : D) EXPECT_DOUBLE_EQ(Di, 1.8e-5 / (1.2 * 0.7));
  EXPECT_DOUBLE_EQ(d, D[0]);
  EXPECT_DOUBLE_EQ(mcg_diffusion_coefficient(1.2, 1.8e-5, 0.7), D[0]);
}

TEST_F(MixtureTest, MoleFractionGradientsSumToZero)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const double Y[5] = {0.5, 0.2, 0.1, 0.1, 0.1};
  // These gradients need not balance: the first column sums to 2.8. Mole fractions add up to 1
  // whatever the partial densities do, so their gradients must still cancel.
  const double G[5][3] = {{1, -2, 3}, {0.5, 0.1, -7}, {2, 2, 2}, {-1, 0, 4}, {0.3, 0.9, -0.2}};
  double X[5][3];
  mcg_mole_fraction_gradients(gas, Y, G, X, 1.7);
  for (int a = 0; a < 3; ++a) {
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) sum += X[i][a];
    EXPECT_NEAR(sum, 0.0, 1e-14);
  }
}

TEST(DiffusionFluxCorrection, BalancedFluxesStayAndOthersAreBalanced)
{
  const double Y[3] = {0.5, 0.3, 0.2};
  // Each column already sums to zero, so the correction has nothing to remove.
  const double F[3][3] = {{1, -2, 0.5}, {-0.4, 1.5, -0.5}, {-0.6, 0.5, 0.0}};
  double out[3][3];
  mcg_diffusion_flux_correction(Y, F, 3, out);
  for (int i = 0; i < 3; ++i)
    for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(out[i][a], F[i][a]);
  // The columns sum to 3, 1 and 4; after the correction each must sum to zero.
  const double U[3][3] = {{1, 1, 1}, {2, 0, 0}, {0, 0, 3}};
  mcg_diffusion_flux_correction(Y, U, 3, out);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(out[0][a] + out[1][a] + out[2][a], 0.0, 1e-15);
}

}  // namespace
