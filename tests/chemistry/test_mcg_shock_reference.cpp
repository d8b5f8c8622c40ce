// The tests' oblique-shock reference against the calorically perfect
// theta-beta-M relation (a one-species mixture of constant cp/R = 3.5 with
// its enthalpy zero at 0 K), and its equilibrium jump against the
// equilibrium composition and the conservation relations it must satisfy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "chemistry/mcg_fixture.h"
#include "support/oblique_shock.h"

namespace {

std::string constant_species()
{
  return "S000              constant cp/R = 3.5\n"
         " 1 test   N   2.00    0.00    0.00    0.00    0.00 0   28.9480259          0.000\n"
         "    200.000   1000.0007 -2.0 -1.0  0.0  1.0  2.0  3.0  4.0  0.0         8678.000\n"
         " 0.000000000D+00 0.000000000D+00 3.500000000D+00 0.000000000D+00 0.000000000D+00\n"
         " 0.000000000D+00 0.000000000D+00                 0.000000000D+00 0.000000000D+00\n";
}

class ShockReference : public kavex_test::MixtureTest {};

// Mach 5 over 15 degrees, gamma = 1.4: beta = 24.322 degrees, p2/p1 = 4.7808,
// T2/T1 = 1.7363 (NACA 1135 relations).
TEST_F(ShockReference, PerfectGasGivesTheThetaBetaMachRelation)
{
  mcg_setup_t o;
  const std::string thermo = write("constant.inp", constant_species());
  o.id = unique_next_id();
  o.name = "perfect";
  o.composition = "S000=1, ";
  o.ns = 1;
  o.kinetics = MCG_KINETICS_NONE;
  o.thrm_db = thermo.c_str();
  mcg_set_switches(mcg_switches_t{0, 0, nullptr});
  ASSERT_TRUE(mcg_setup(o));
  const mcg_t* gas = mcg_get(0);
  const std::vector<double> Y{1.0};
  const double T1 = 300.0, p1 = 1e4, c1 = std::sqrt(1.4 * mcg_gas_constant(gas, Y.data()) * T1);
  const shock_test::jump_t j = shock_test::oblique_shock(gas, Y, p1, T1, 5.0 * c1, 15.0 * M_PI / 180.0, false);
  ASSERT_TRUE(j.ok);
  EXPECT_NEAR(j.beta * 180.0 / M_PI, 24.322, 2e-3);
  EXPECT_NEAR(j.p / p1, 4.7808, 2e-4);
  EXPECT_NEAR(j.T / T1, 1.7363, 2e-4);
}

// Five-species air at 5 km/s over 30 degrees: the frozen jump is hotter than
// the equilibrium one, whose composition is the equilibrium at (p2, T2) and
// whose elements are those upstream; both conserve mass, momentum and
// energy across the normal component.
TEST_F(ShockReference, EquilibriumJumpConservesAndDissociates)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const std::vector<double> Y = Y0(gas);
  const double theta = 30.0 * M_PI / 180.0;
  const shock_test::jump_t frozen = shock_test::oblique_shock(gas, Y, 1e4, 300.0, 5000.0, theta, false);
  const shock_test::jump_t eq = shock_test::oblique_shock(gas, Y, 1e4, 300.0, 5000.0, theta, true);
  ASSERT_TRUE(frozen.ok && eq.ok);
  // The vibrational energy of the NASA data takes the frozen jump to about
  // 3700 K (4500 K with a constant gamma of 1.4); dissociation cools it
  // further.
  EXPECT_GT(frozen.T, 3500.0);
  EXPECT_LT(eq.T, frozen.T - 300.0);
  std::printf("frozen: beta %.4f deg, p %.6g, T %.6g; equilibrium: beta %.4f deg, p %.6g, T %.6g, Y_O %.4g\n",
              frozen.beta * 180.0 / M_PI, frozen.p, frozen.T, eq.beta * 180.0 / M_PI, eq.p, eq.T, eq.Y[4]);
  EXPECT_GT(eq.Y[4], 0.01);  // atomic oxygen behind the shock
  for (const shock_test::jump_t* j : {&frozen, &eq}) {
    const double r1 = 1e4 / (mcg_gas_constant(gas, Y.data()) * 300.0);
    const double u1 = 5000.0 * std::sin(j->beta), ut = 5000.0 * std::cos(j->beta);
    const double u2 = std::sqrt(j->speed * j->speed - ut * ut);
    EXPECT_NEAR(r1 * u1, j->r * u2, 1e-9 * r1 * u1);
    EXPECT_NEAR(1e4 + r1 * u1 * u1, j->p + j->r * u2 * u2, 1e-9 * j->p);
    EXPECT_NEAR(shock_test::enthalpy(gas, Y.data(), 300.0) + 0.5 * u1 * u1,
                shock_test::enthalpy(gas, j->Y.data(), j->T) + 0.5 * u2 * u2, 1e-8 * 0.5 * u1 * u1);
    EXPECT_NEAR(std::atan2(u2, ut), j->beta - theta, 1e-9);
  }
  std::vector<double> Yeq = eq.Y;
  mcg_state_t st{};
  st.Y = Yeq.data();
  ASSERT_TRUE(mcg_equilibrium_pT(gas, &st, eq.p, eq.T));
  for (std::uint32_t s = 0; s < gas->ns; ++s) EXPECT_NEAR(Yeq[s], eq.Y[s], 1e-8) << s;
}

}  // namespace
