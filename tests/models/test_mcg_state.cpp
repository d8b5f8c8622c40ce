// The state of the multi-component system on a zone: the expansion of the
// conserved set (recomposition to rounding, the temperature that built the
// energy, the perfect gas of one species of constant heat capacity), the
// free-stream state (flight directions, given components, equilibrium, the
// inviscid system's viscosity), and dp/dQ against central differences of
// p(Q) through the real temperature inversion.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chemistry/mcg_equilibrium.h"
#include "mcg_env.h"
#include "models/sys_mcg_freestream.h"
#include "system/cluster_pass.h"

namespace {

using grid_fixture::shape;
using mcg_env::conserved;
using mcg_env::primitive_t;

// Each test rebuilds the expected state from the gas functions and compares it with what the
// system wrote. Expansion tests need a fixed order: mixture, system, grid, worker, then conserved
// values into the ZONE_SET_Q view, the expansion kernel, and the results through mcg_view_t.
// Free-stream tests use no zone, only a zeroed worker holding the system and the equation of
// state. The pressure derivatives also start from an expanded cell, but their reference inverts
// the energy for the temperature at perturbed conserved values.
class McgState : public mcg_env::Fixture {};

// Random air states: every species present, T from 250 to 6000 K.
std::vector<primitive_t> random_states(const mcg_t* gas, int count, unsigned seed)
{
  // The caller's seed repeats the same states from run to run. The standard leaves the
  // distribution's mapping to the library, so another library may draw other states.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<primitive_t> out;
  for (int i = 0; i < count; ++i) {
    primitive_t s;
    s.r = 0.01 + 2.0 * unit(rng);
    for (double& u : s.u) u = -800.0 + 1600.0 * unit(rng);
    s.T = 250.0 + 5750.0 * unit(rng);
    double sum = 0.0;
    s.Y.resize(gas->ns);
    // The assignment stores the draw and adds it to the sum in one step. The floor of 0.01 keeps
    // each fraction positive after the division: with five species the smallest is at least 0.01 /
    // (0.01 + 4 * 1.01), about 0.0025.
    for (double& y : s.Y) sum += (y = 0.01 + unit(rng));
    for (double& y : s.Y) y /= sum;
    out.push_back(s);
  }
  return out;
}

TEST_F(McgState, ExpansionRecomposesTheStateAndFindsItsTemperature)
{
  const mcg_t* gas = mixture();
  ASSERT_NE(gas, nullptr);
  ASSERT_EQ(declare({}), 1);
  ASSERT_EQ(build(shape::hexa, 3, 2, 2), 1);
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone);
  const std::uint32_t cells = zone->grid.uns.build.idx_last_neig;
  // The cell count is an exclusive bound, so one state is drawn for each cell that the loops fill,
  // expand and check.
  const std::vector<primitive_t> states = random_states(gas, static_cast<int>(cells), 7);
  const zone_set_view_t q = view(zone, ZONE_SET_Q);
  for (std::uint32_t c = 0; c < cells; ++c) {
    const std::vector<double> Q = conserved(gas, states[c]);
    // The conserved order is three momenta, the total energy, then one partial density per species
    // from index 4.
    for (std::uint32_t k = 0; k < sys_->neq; ++k) q.of(c)[k] = Q[k];
  }
  ASSERT_EQ(sys_mcg_expand_cells_viscous(&w, 0, cells), 1);
  const mcg_view_t v = mcg_view_t::of(&w);
  for (std::uint32_t c = 0; c < cells; ++c) {
    SCOPED_TRACE(c);
    const double* Q = q.of(c);
    const double r = v.rho[c];
    // The bound scales with the mixture density, not the partial one, so a scarce species may
    // carry the same absolute rounding error as an abundant one.
    for (std::uint32_t s = 0; s < gas->ns; ++s) EXPECT_NEAR(r * v.Y[s][c], Q[4 + s], 1e-15 * r);
    // The added 1e-14 keeps the bound usable when a momentum component lies near zero.
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(r * v.x[MCG_X_U + a][c], Q[a], 1e-14 * std::fabs(Q[a]) + 1e-14);
    EXPECT_NEAR(r * v.x[MCG_X_E][c], Q[3], 1e-14 * std::fabs(Q[3]));
    EXPECT_NEAR(v.x[MCG_X_T][c], states[c].T, 1e-6);
    // The view is indexed by species and then cell, while the gas functions want one cell's
    // fractions side by side, hence the copy. The array limits this test to five species.
    double Y[5];
    for (std::uint32_t s = 0; s < gas->ns; ++s) Y[s] = v.Y[s][c];
    const double T = v.x[MCG_X_T][c], p = v.x[MCG_X_P][c];
    EXPECT_DOUBLE_EQ(p, r * mcg_gas_constant(gas, Y) * T);
    // The stored energy includes the kinetic part, as its product with the density gives Q[3], so
    // this is the total enthalpy.
    EXPECT_NEAR(v.x[MCG_X_H][c], v.x[MCG_X_E][c] + p / r, 1e-9 * std::fabs(v.x[MCG_X_H][c]));
    const double cp = mcg_cp(gas, Y, T);
    const double gamma = cp / (cp - mcg_gas_constant(gas, Y));
    EXPECT_NEAR(v.x[MCG_X_C][c], std::sqrt(gamma * p / r), 1e-12 * v.x[MCG_X_C][c]);
    EXPECT_DOUBLE_EQ(v.mu[c], gas->mu(gas, Y, T, p));
  }
}

// A one-species mixture with cp/R = 3.5 and a zero-based enthalpy.
constexpr const char* kPerfectAir =
    "AIR               constant cp/R = 3.5\n"
    " 1 test   N   2.00    0.00    0.00    0.00    0.00 0   28.9480259          0.000\n"
    "    200.000   1000.0007 -2.0 -1.0  0.0  1.0  2.0  3.0  4.0  0.0         8678.000\n"
    " 0.000000000D+00 0.000000000D+00 3.500000000D+00 0.000000000D+00 0.000000000D+00\n"
    " 0.000000000D+00 0.000000000D+00                 0.000000000D+00 0.000000000D+00\n";

TEST_F(McgState, OneSpeciesOfConstantHeatCapacityExpandsAsThePerfectGas)
{
  {
    std::FILE* f = std::fopen("perfect_air.inp", "w");
    ASSERT_NE(f, nullptr);
    std::fputs(kPerfectAir, f);
    // Closing flushes the buffered text, so it must come before the mixture reads the file, and a
    // failed write may only show here.
    ASSERT_EQ(std::fclose(f), 0);
  }
  const mcg_t* gas = mixture("AIR=1, ", false, "perfect_air.inp");
  ASSERT_NE(gas, nullptr);
  ASSERT_EQ(declare({}, "-inviscid"), 1);
  ASSERT_EQ(build(shape::hexa, 2, 1, 1), 1);
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone);
  const zone_set_view_t q = view(zone, ZONE_SET_Q);
  // The ratio follows from the database entry: 3.5 / (3.5 - 1) = 1.4.
  const double R = gas->species[0].R, gamma = 1.4;
  // The perfect gas of the same state: e = R T / (gamma - 1).
  const double r = 0.8, u[3] = {120.0, -40.0, 15.0}, p = 9.0e4;
  // Here p / r = 112500, so the internal energy is 281250 and the kinetic part 8112.5, giving E =
  // 289362.5 J/kg. The temperature is about 392 K, inside the entry's 200 to 1000 K range.
  const double T = p / (r * R), E = R * T / (gamma - 1.0) + 0.5 * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const double Q[5] = {r * u[0], r * u[1], r * u[2], r * E, r};
  for (int k = 0; k < 5; ++k) q.of(0)[k] = Q[k];
  ASSERT_EQ(sys_mcg_expand_cells_inviscid(&w, 0, 1), 1);
  const mcg_view_t v = mcg_view_t::of(&w);
  EXPECT_NEAR(v.x[MCG_X_P][0] / p, 1.0, 1e-12);
  EXPECT_NEAR(v.x[MCG_X_T][0] / T, 1.0, 1e-12);
  EXPECT_NEAR(v.x[MCG_X_C][0] / std::sqrt(gamma * p / r), 1.0, 1e-12);
  // The last two terms leave the kinetic energy: 393750 + 289362.5 - 281250 = 401862.5 J/kg.
  EXPECT_NEAR(v.x[MCG_X_H][0] / (gamma / (gamma - 1.0) * p / r + E - p / (r * (gamma - 1.0))), 1.0, 1e-12);
}

// ---- free stream ----------------------------------------------------------------------

struct flight_case_t {
  const char* what;
  double mach;      // < 0: not given
  // In degrees; the test converts them to radians.
  double alpha, beta;
  double u[3];
  // The expected values branch on the first flag alone, so a case must set all three alike.
  bool given[3];
};

TEST_F(McgState, FreeStreamDirectionsAndSpeedFollowTheBlock)
{
  const mcg_t* gas = mixture();
  ASSERT_NE(gas, nullptr);
  ASSERT_EQ(declare({}, "-inviscid"), 1);
  // The digits matter: at 10 degrees this constant gives an angle about 3e-15 below that of the
  // full pi / 180, more than the 1e-15 allowed for the lift direction.
  const double deg = 0.017453292519943;
  const flight_case_t cases[] = {
      {"Mach 0.5 at 10 degrees", 0.5, 10.0, 0.0, {0, 0, 0}, {false, false, false}},
      {"u = 100 given", 0.5, 0.0, 0.0, {100.0, 0.0, 0.0}, {true, true, true}},
      {"side slip from v", -1.0, 0.0, 0.0, {100.0, 10.0, 0.0}, {true, true, true}},
      {"at rest keeps its angles", -1.0, 7.0, 3.0, {0.0, 0.0, 0.0}, {true, true, true}},
  };
  zone_worker_t w{};
  w.system = sys_;
  w.eos = eos_get(static_cast<std::uint32_t>(g_eos_index));
  for (const flight_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh block per case is needed because the call writes the speed and Mach number back into
    // it.
    bc_param_t block{};
    block.p = {101325.0, 1};
    block.T = {300.0, 1};
    if (c.mach >= 0.0) block.mach = {c.mach, 1};
    block.alpha = {c.alpha, 1};
    block.beta = {c.beta, 1};
    bc_value_t* comp[3] = {&block.u, &block.v, &block.w};
    for (int a = 0; a < 3; ++a)
      if (c.given[a]) *comp[a] = {c.u[a], 1};
    // Negative markers cannot be mistaken for a computed viscosity, so any write to either place
    // shows up below.
    block.mu = -7.0;
    std::vector<double> state(CLUSTER_STATE_DOUBLES, 0.0);
    state[MCG_CELL_MU] = -5.0;
    ASSERT_EQ(sys_uns_compressible_fluid_mcg_init_freestream(&w, &block, state.data(), nullptr, 1), 1);
    std::vector<double> Y(gas->ns);
    for (std::uint32_t k = 0; k < gas->ns; ++k) Y[k] = gas->species[k].Y;
    const double R = mcg_gas_constant(gas, Y.data());
    const double r = 101325.0 / (R * 300.0);
    const double cp = mcg_cp(gas, Y.data(), 300.0);
    const double sound = std::sqrt(cp / (cp - R) * R * 300.0);
    EXPECT_NEAR(state[MCG_CELL_RHO], r, 1e-12 * r);
    EXPECT_NEAR(block.c, sound, 1e-9);
    const double* u = state.data() + MCG_CELL_U;
    double alpha = c.alpha * deg, beta = c.beta * deg;
    double V = 0.0, want[3];
    // Given components win over a given Mach number: the second case expects a speed of 100 and a
    // Mach number of 100 / sound, not 0.5.
    if (c.given[0]) {
      for (int a = 0; a < 3; ++a) want[a] = c.u[a];
      V = std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
      // The angles are recovered from the velocity: v = 10 with u = 100 gives beta = asin(-10 /
      // 100.5), about -5.7 degrees. At rest the division would be 0 / 0, so the block's own angles
      // stand.
      if (V > 0.0) alpha = std::atan2(want[2], want[0]), beta = std::asin(-want[1] / V);
    } else {
      V = c.mach * sound;
      // A positive beta gives a negative v, matching the inverse above. Mach 0.5 at 10 degrees
      // gives u = 0.492 and w = 0.087 times the speed of sound.
      want[0] = V * std::cos(alpha) * std::cos(beta), want[1] = -V * std::sin(beta);
      want[2] = V * std::sin(alpha) * std::cos(beta);
    }
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(u[a], want[a], 1e-9);
    EXPECT_NEAR(block.velocity_magnitude.value, V, 1e-9);
    EXPECT_NEAR(block.mach.value, V / sound, 1e-12);
    // Lift is normal to the stream in the x-z plane and depends on alpha alone, so it is defined
    // even at rest.
    EXPECT_NEAR(block.lift_direction[0], -std::sin(alpha), 1e-15);
    EXPECT_NEAR(block.lift_direction[2], std::cos(alpha), 1e-15);
    if (V > 0.0) {
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(block.drag_direction[a], want[a] / V, 1e-14);
    }
    const double e = mcg_e(gas, Y.data(), 300.0), E = e + 0.5 * V * V;
    EXPECT_NEAR(state[MCG_CELL_E], E, 1e-9 * std::fabs(E) + 1e-9);
    EXPECT_NEAR(state[MCG_CELL_H], E + 101325.0 / r, 1e-9 * std::fabs(E + 101325.0 / r));
    EXPECT_NEAR(state[MCG_SLOT_Q + 3], r * E, 1e-9 * std::fabs(r * E) + 1e-12);
    for (std::uint32_t s = 0; s < gas->ns; ++s) EXPECT_NEAR(state[MCG_SLOT_Q + 4 + s], r * Y[s], 1e-15 * r);
    EXPECT_NEAR(block.q, 0.5 * r * V * V, 1e-9 * (1.0 + block.q));
    // An inviscid system leaves the viscosity alone.
    EXPECT_EQ(state[MCG_CELL_MU], -5.0);
    EXPECT_EQ(block.mu, -7.0);
    EXPECT_EQ(block.reference_pressure.value, 101325.0);
  }
}

TEST_F(McgState, EquilibriumCompositionOfABoundaryAndItsFailure)
{
  const mcg_t* gas = mixture();
  ASSERT_NE(gas, nullptr);
  ASSERT_EQ(declare({}), 1);
  zone_worker_t w{};
  w.system = sys_;
  w.eos = eos_get(static_cast<std::uint32_t>(g_eos_index));
  bc_param_t block{};
  block.p = {1.0e4, 1};
  block.T = {4500.0, 1};
  block.mach = {0.3, 1};
  block.cy_eq = 1;
  std::vector<double> state(CLUSTER_STATE_DOUBLES, 0.0);
  ASSERT_EQ(sys_uns_compressible_fluid_mcg_init_freestream(&w, &block, state.data(), nullptr, 0), 1);
  std::vector<double> Y(gas->ns);
  mcg_state_t eq{};
  eq.Y = Y.data();
  // The reference comes from calling the equilibrium solver directly at the same pressure and
  // temperature. The test therefore shows that the boundary's composition is this solver's result,
  // not that the chemistry itself is right.
  ASSERT_EQ(mcg_equilibrium_pT(gas, &eq, 1.0e4, 4500.0), 1);
  double sum = 0.0;
  for (std::uint32_t s = 0; s < gas->ns; ++s) {
    EXPECT_DOUBLE_EQ(state[MCG_CELL_Y + s], Y[s]);
    sum += state[MCG_CELL_Y + s];
  }
  EXPECT_NEAR(sum, 1.0, 1e-12);
  EXPECT_GT(state[MCG_CELL_Y + 4], 0.05);  // oxygen dissociated at 4500 K
  EXPECT_NEAR(state[MCG_CELL_MU], gas->mu(gas, Y.data(), 4500.0, 1.0e4), 1e-18);
  // No equilibrium at a temperature that is not a number: the hook fails.
  block.T = {std::nan(""), 1};
  // Capture has to start before the failing call, or the message would go to the log and the
  // searches below would find nothing.
  testing::internal::CaptureStderr();
  EXPECT_EQ(sys_uns_compressible_fluid_mcg_init_freestream(&w, &block, state.data(), nullptr, 0), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("err 0173"), std::string::npos) << err;
  EXPECT_NE(err.find("chemical equilibrium"), std::string::npos) << err;
}

// ---- dp/dQ --------------------------------------------------------------------------

// p(Q) through the real inversion.
double pressure_of(const mcg_t* gas, const std::vector<double>& Q)
{
  // The density is the sum of the partial densities, so a step in one species also shifts the
  // fractions and the specific energy, as the full derivative requires.
  double r = 0.0;
  for (std::uint32_t s = 0; s < gas->ns; ++s) r += Q[4 + s];
  std::vector<double> Y(gas->ns);
  for (std::uint32_t s = 0; s < gas->ns; ++s) Y[s] = Q[4 + s] / r;
  const double e = Q[3] / r - 0.5 * (Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2]) / (r * r);
  return r * mcg_gas_constant(gas, Y.data()) * eos_mcg_T_from_e(nullptr, Y.data(), e);
}

TEST_F(McgState, PressureDerivativesAgainstCentralDifferences)
{
  const mcg_t* gas = mixture();
  ASSERT_NE(gas, nullptr);
  ASSERT_EQ(declare({}), 1);
  ASSERT_EQ(build(shape::hexa, 2, 1, 1), 1);
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone);
  const zone_set_view_t q = view(zone, ZONE_SET_Q);
  // All six states pass through cell 0 in turn, so each must be expanded again before its
  // derivatives are taken.
  for (const primitive_t& s : random_states(gas, 6, 11)) {
    const std::vector<double> Q = conserved(gas, s);
    for (std::uint32_t k = 0; k < sys_->neq; ++k) q.of(0)[k] = Q[k];
    ASSERT_EQ(sys_mcg_expand_cells_viscous(&w, 0, 1), 1);
    std::vector<double> dp(sys_->neq);
    sys_uns_compressible_fluid_mcg_cell_dpdq(0, zone->stack.cell, dp.data());
    for (std::uint32_t k = 0; k < sys_->neq; ++k) {
      // The step is relative with a floor, so a zero momentum still moves by 1e-6. A partial
      // density of 0.002 moves by only 3e-9 and stays positive.
      const double h = 1e-6 * (std::fabs(Q[k]) + (k < 3 ? 1.0 : 1e-3));
      std::vector<double> a = Q, b = Q;
      a[k] += h, b[k] -= h;
      const double fd = (pressure_of(gas, a) - pressure_of(gas, b)) / (2.0 * h);
      // The absolute part covers derivatives near zero, such as that of a momentum component whose
      // velocity is small.
      EXPECT_NEAR(dp[k], fd, 1e-5 * std::fabs(fd) + 1e-4) << "T " << s.T << " component " << k;
    }
  }
}

}  // namespace
