// Chemical equilibrium against closed-form and independently solved
// equilibrium constants of the same polynomials, element conservation, the
// (r, e) solver against the (p, T) one, and the state callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_equilibrium.h"
#include "chemistry/mcg_transport.h"
#include "mcg_fixture.h"

namespace {

using kavex_test::MixtureTest;

constexpr double kAtm = 101325.0;

// A state with its own mass fractions.
struct state_t {
  std::vector<double> Y;
  mcg_state_t st{};
  // Y starts as ns zeros and st.Y borrows its buffer. A copy would still point into the original's
  // vector, so the tests build a state in place and do not copy it.
  explicit state_t(const mcg_t* gas) : Y(gas->ns) { st.Y = Y.data(); }
};

std::vector<double> mole_fractions(const mcg_t* gas, const double* Y)
{
  const double M = mcg_molar_mass(gas, Y);
  std::vector<double> X(gas->ns);
  for (std::uint32_t i = 0; i < gas->ns; ++i) X[i] = Y[i] * M / gas->species[i].M;
  return X;
}

// K_p of A2 <-> 2 A at the standard pressure, from g/RT of the same data.
double dissociation_constant(const mcg_t* gas, std::uint32_t molecule, std::uint32_t atom, double T)
{
  std::vector<double> g(gas->ns);
  gas->g_RT(gas, T, g.data());
  return std::exp(-(2.0 * g[atom] - g[molecule]));
}

// x_A^2 P / (1 - x_A) = K_p with P = p / p0: the positive root.
double atom_fraction(double K, double p)
{
  // The balance reads P x^2 + K x - K = 0. Its roots have the product -K/P, so exactly one is
  // positive. With K = 1 and P = 1 it is (-1 + sqrt 5) / 2 = 0.618, and 0.618^2 / 0.382 gives K
  // back.
  const double P = p / MCG_P_STANDARD;
  return (-K + std::sqrt(K * K + 4.0 * P * K)) / (2.0 * P);
}

TEST_F(MixtureTest, DissociationOfOneDiatomicGasFollowsItsEquilibriumConstant)
{
  // Every composition names the molecule first and the atom second, which the indices 0 and 1
  // below rely on. The third oxygen case starts from half atoms: it holds the same single element,
  // so the result must not depend on that start.
  const struct {
    const char* composition;
    double p, T;
  } cases[] = {{"O2=1, O=0, ", kAtm, 3500.0}, {"O2=1, O=0, ", 1e3, 2800.0},  {"O2=0.5, O=0.5, ", 1e6, 4500.0},
               {"N2=1, N=0, ", kAtm, 7000.0}, {"N2=1, N=0, ", 1e4, 6000.0}};
  for (const auto& c : cases) {
    SetUp();
    const mcg_t* gas = make(c.composition);
    ASSERT_NE(gas, nullptr);
    state_t s(gas);
    ASSERT_EQ(mcg_equilibrium_pT(gas, &s.st, c.p, c.T), 1) << c.composition << c.T;
    const std::vector<double> X = mole_fractions(gas, s.Y.data());
    const double x_atom = atom_fraction(dissociation_constant(gas, 0, 1, c.T), c.p);
    EXPECT_NEAR(X[1], x_atom, 1e-5) << c.composition << " at " << c.T;
    EXPECT_NEAR(X[0], 1.0 - x_atom, 1e-5) << c.composition << " at " << c.T;
    TearDown();
  }
}

// Air of N2, O2, NO, N, O solved in the test from the three equilibrium
// constants: unknowns ln x_N2, ln x_O2; the atoms and NO follow; Newton on
// sum x = 1 and the N/O ratio of the elements.
std::vector<double> air_by_constants(const mcg_t* gas, double p, double T)
{
  // The indices 0 to 4 stand for N2, O2, NO, N and O here, and element 0 is nitrogen, element 1
  // oxygen. A mixture listed in another order would give wrong constants without any error.
  std::vector<double> g(gas->ns);
  gas->g_RT(gas, T, g.data());
  const double P = p / MCG_P_STANDARD;
  const double K_N = std::exp(-(2.0 * g[3] - g[0])), K_O = std::exp(-(2.0 * g[4] - g[1]));
  // One N2 and one O2 give two NO, so the number of moles stays and the pressure drops out; of the
  // five fractions just the two atoms carry 1/P.
  const double K_NO = std::exp(-(2.0 * g[2] - g[0] - g[1]));
  const double ratio = gas->elements[0].b0 / gas->elements[1].b0;
  // The unknowns are logarithms, so both fractions stay positive whatever step Newton takes, and
  // the square roots stay real.
  auto fractions = [&](double a, double b) {
    const double x_N2 = std::exp(a), x_O2 = std::exp(b);
    return std::vector<double>{x_N2, x_O2, std::sqrt(K_NO * x_N2 * x_O2), std::sqrt(K_N * x_N2 / P),
                               std::sqrt(K_O * x_O2 / P)};
  };
  auto residual = [&](double a, double b, double* f) {
    const std::vector<double> x = fractions(a, b);
    f[0] = x[0] + x[1] + x[2] + x[3] + x[4] - 1.0;
    f[1] = (2.0 * x[0] + x[2] + x[3]) - ratio * (2.0 * x[1] + x[2] + x[4]);
  };
  double a = std::log(0.78), b = std::log(0.2);
  for (int k = 0; k < 100; ++k) {
    double f[2], fa[2], fb[2];
    const double h = 1e-7;
    residual(a, b, f);
    residual(a + h, b, fa);
    residual(a, b + h, fb);
    const double J[2][2] = {{(fa[0] - f[0]) / h, (fb[0] - f[0]) / h}, {(fa[1] - f[1]) / h, (fb[1] - f[1]) / h}};
    const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
    const double da = -(J[1][1] * f[0] - J[0][1] * f[1]) / det;
    const double db = -(-J[1][0] * f[0] + J[0][0] * f[1]) / det;
    // A step is cut to 2, a factor of e^2 = 7.4 in the fraction, so a poor early Jacobian cannot
    // throw the iterate far off. The stop test below uses the uncut da and db, so a cut step never
    // ends the loop.
    a += std::max(-2.0, std::min(2.0, da));
    b += std::max(-2.0, std::min(2.0, db));
    if (std::fabs(da) + std::fabs(db) < 1e-13) break;
  }
  return fractions(a, b);
}

TEST_F(MixtureTest, AirAgreesWithAnIndependentSolveOfTheEquilibriumConstants)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  for (double T : {3000.0, 4000.0, 5000.0}) {
    state_t s(gas);
    ASSERT_EQ(mcg_equilibrium_pT(gas, &s.st, kAtm, T), 1) << T;
    const std::vector<double> X = mole_fractions(gas, s.Y.data());
    const std::vector<double> ref = air_by_constants(gas, kAtm, T);
    for (std::uint32_t i = 0; i < gas->ns; ++i)
      EXPECT_NEAR(X[i], ref[i], 1e-5) << gas->species[i].name << " at " << T;
  }
}

TEST_F(MixtureTest, AirDissociatesOxygenFirst)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const std::vector<double> cold = Y0(gas);
  state_t s(gas);
  ASSERT_EQ(mcg_equilibrium_pT(gas, &s.st, kAtm, 300.0), 1);
  for (std::uint32_t i = 0; i < 2; ++i) EXPECT_NEAR(s.Y[i], cold[i], 1e-9);
  ASSERT_EQ(mcg_equilibrium_pT(gas, &s.st, kAtm, 4000.0), 1);
  EXPECT_LT(s.Y[1], 0.5 * cold[1]);
  EXPECT_GT(s.Y[0], 0.9 * cold[0]);
  ASSERT_EQ(mcg_equilibrium_pT(gas, &s.st, kAtm, 5000.0), 1);
  EXPECT_LT(s.Y[1], 0.1 * cold[1]);
  EXPECT_GT(s.Y[3], 1e-3);  // nitrogen atoms appear
  ASSERT_EQ(mcg_equilibrium_pT(gas, &s.st, kAtm, 6000.0), 1);
  EXPECT_LT(s.Y[0], 0.9 * cold[0]);
}

TEST_F(MixtureTest, EquilibriumKeepsTheElementsAndSumsToOne)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  for (double T : {300.0, 2500.0, 6000.0, 12000.0}) {
    state_t s(gas);
    ASSERT_EQ(mcg_equilibrium_pT(gas, &s.st, 5e4, T), 1) << T;
    double sum = 0.0;
    for (double y : s.Y) sum += y;
    EXPECT_NEAR(sum, 1.0, 1e-12) << T;
    for (std::uint32_t e = 0; e < gas->ne; ++e) {
      double b = 0.0;
      // Atoms per molecule times kmol of the species per kg gives kmol of the element per kg, the
      // same measure as b0, which was fixed at set-up.
      for (std::uint32_t j = 0; j < gas->ns; ++j) b += gas->species[j].atoms[e] * s.Y[j] / gas->species[j].M;
      EXPECT_NEAR(b, gas->elements[e].b0, gas->element_tol) << T;
    }
    // R and M of the state must belong to the solved Y, not to the composition the mixture was set
    // up with.
    EXPECT_DOUBLE_EQ(s.st.R, mcg_gas_constant(gas, s.Y.data()));
    EXPECT_NEAR(s.st.M, mcg_molar_mass(gas, s.Y.data()), 1e-12);
  }
}

TEST_F(MixtureTest, DensityAndEnergyOfAnEquilibriumStateReturnItsTemperature)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  for (double T : {800.0, 3500.0, 6000.0}) {
    state_t pT(gas);
    ASSERT_EQ(mcg_equilibrium_pT(gas, &pT.st, kAtm, T), 1);
    // The density comes from the ideal gas law with R of the solved composition. Dissociation
    // changes R, so the set-up value would describe another state.
    const double r = kAtm / (pT.st.R * T);
    const double e = mcg_e(gas, pT.Y.data(), T);
    state_t re(gas);
    // This lies away from all three targets, so a solver that left T as it found it would fail the
    // check.
    re.st.T = 2000.0;
    ASSERT_EQ(mcg_equilibrium_re(gas, &re.st, r, e), 1) << T;
    EXPECT_NEAR(re.st.T / T, 1.0, 1e-4) << T;
    for (std::uint32_t i = 0; i < gas->ns; ++i) EXPECT_NEAR(re.Y[i], pT.Y[i], 1e-4) << T;
  }
}

TEST_F(MixtureTest, OneSpeciesIsItsOwnEquilibrium)
{
  const mcg_t* gas = make("N2=1, ");
  ASSERT_NE(gas, nullptr);
  state_t s(gas);
  ASSERT_EQ(mcg_equilibrium_pT(gas, &s.st, kAtm, 3000.0), 1);
  EXPECT_DOUBLE_EQ(s.Y[0], 1.0);
  const double e = mcg_e(gas, s.Y.data(), 3000.0);
  // The 3000 K of the first solve is overwritten, so the check sees a temperature that the second
  // solve has found. The energy of one species depends on T alone here, which leaves the density
  // 0.1 a free choice.
  s.st.T = 1000.0;
  ASSERT_EQ(mcg_equilibrium_re(gas, &s.st, 0.1, e), 1);
  EXPECT_NEAR(s.st.T, 3000.0, 0.3);
}

TEST_F(MixtureTest, FailedSolvesLeaveTheSetUpComposition)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  state_t s(gas);
  // A failed solve has to return 0 and leave a consistent state: Y is the set-up composition, R
  // belongs to that Y, and T is still the value given before the call.
  s.st.T = 5.0;
  EXPECT_EQ(mcg_equilibrium_re(gas, &s.st, 1.0, 1e6), 0);
  EXPECT_EQ(s.Y, Y0(gas));
  EXPECT_DOUBLE_EQ(s.st.T, 5.0);
  EXPECT_DOUBLE_EQ(s.st.R, mcg_gas_constant(gas, s.Y.data()));
  s.st.T = 3000.0;
  EXPECT_EQ(mcg_equilibrium_re(gas, &s.st, 1.0, 1e11), 0);  // far above 20000 K
  EXPECT_EQ(s.Y, Y0(gas));
}

// ---- callbacks ---------------------------------------------------------------------

// The (p, T) node of a viscous table: r, e, cp, mu and ka.
void complete_pT_node(const mcg_t* gas, mcg_state_t* st)
{
  mcg_state_r(gas, st);
  mcg_state_e(gas, st);
  mcg_state_cp(gas, st);
  mcg_state_mu(gas, st);
  mcg_state_ka(gas, st);
}

// The (r, e) node of a table: p, the derivatives and the speed of sound.
void complete_re_node(const mcg_t* gas, mcg_state_t* st)
{
  mcg_state_none(gas, st);
  mcg_state_p(gas, st);
  mcg_state_derivatives_r(gas, st);
  mcg_state_derivatives_e(gas, st);
  mcg_state_c(gas, st);
}

TEST_F(MixtureTest, OneSpeciesStateHasItsFrozenSoundSpeedAndConductivity)
{
  const mcg_t* gas = make("N2=1, ");
  ASSERT_NE(gas, nullptr);
  state_t s(gas);
  const double T = 1500.0, p = 2e5;
  ASSERT_EQ(mcg_equilibrium_pT(gas, &s.st, p, T), 1);
  complete_pT_node(gas, &s.st);
  EXPECT_NEAR(s.st.ka, gas->ka(gas, s.Y.data(), T, p), 1e-12);
  EXPECT_DOUBLE_EQ(s.st.cv, s.st.cp - s.st.R);
  ASSERT_EQ(mcg_equilibrium_re(gas, &s.st, s.st.r, s.st.e), 1);
  complete_re_node(gas, &s.st);
  // With one species the composition cannot shift, so the equilibrium speed of sound must fall
  // back to the frozen sqrt(gamma p / r).
  const double gamma = mcg_gamma(gas, s.Y.data(), T);
  EXPECT_NEAR(s.st.c / std::sqrt(gamma * p / s.st.r), 1.0, 1e-4);
}

TEST_F(MixtureTest, DissociatingAirIsSlowerAndConductsMoreThanFrozen)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  state_t s(gas);
  const double T = 4000.0, p = kAtm;
  ASSERT_EQ(mcg_equilibrium_pT(gas, &s.st, p, T), 1);
  complete_pT_node(gas, &s.st);
  // Atoms that diffuse into colder gas recombine there and give off their heat, which adds to the
  // frozen conduction. At 4000 K the test asks for at least half as much again.
  EXPECT_GT(s.st.ka, 1.5 * gas->ka(gas, s.Y.data(), T, p));
  ASSERT_EQ(mcg_equilibrium_re(gas, &s.st, s.st.r, s.st.e), 1);
  complete_re_node(gas, &s.st);
  const double frozen = std::sqrt(mcg_gamma(gas, s.Y.data(), s.st.T) * p / s.st.r);
  // The composition shifts as the gas is compressed and takes up part of the energy, so the
  // equilibrium speed lies below the frozen one. The bound of 0.7 catches a value that is far too
  // low.
  EXPECT_LT(s.st.c, 0.99 * frozen);
  EXPECT_GT(s.st.c, 0.7 * frozen);
  std::vector<double> dYdT(gas->ns);
  mcg_equilibrium_dYdT(gas, &s.st, dYdT.data());
  EXPECT_LT(dYdT[1], 0.0);  // oxygen molecules fall with temperature
  EXPECT_GT(dYdT[4], 0.0);
}

// A derivative whose perturbed equilibria all fail is not a number, never
// the set-up composition taken as a result.
TEST_F(MixtureTest, DerivativesWithoutAnyEquilibriumAreNotANumber)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  state_t s(gas);
  // The state is filled by hand, not solved. Its e = 1e12 is ten times the energy that
  // FailedSolvesLeaveTheSetUpComposition already finds out of reach, so small shifts of r or e
  // reach no equilibrium either.
  s.st.r = 1.0;
  s.st.e = 1e12;
  s.st.T = 3000.0;
  s.st.p = 1e5;
  mcg_state_derivatives_r(gas, &s.st);
  mcg_state_derivatives_e(gas, &s.st);
  EXPECT_TRUE(std::isnan(s.st.dTdr));
  EXPECT_TRUE(std::isnan(s.st.dpdr));
  EXPECT_TRUE(std::isnan(s.st.dTde));
  EXPECT_TRUE(std::isnan(s.st.dpde));
}

}  // namespace
