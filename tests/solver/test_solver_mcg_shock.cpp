// A reacting normal shock standing in a tube, on 1, 2 and 4 ranks:
// five-species air at 4 km/s, 1 kPa and 300 K enters through a fixed inflow,
// the outlet holds the pressure of the equilibrium jump, and the point-
// implicit sweeps start from the frozen jump behind the middle of the tube
// (the shock as the flow first meets it, before any chemistry). The gas
// relaxes behind the shock, the shock moves a few cells to where the
// relaxed gas stands against the outlet, and where it enters a new cell the
// increment of the cell ahead may leave the physical states (a kinetic
// energy above the total: no temperature has what is left): the run halves
// its CFL number, climbs back and goes on. Checked against the jumps solved
// here from the same NASA data (support/oblique_shock.h and the equilibrium
// jump below):
//   - the run ends with status 1, the shock inside the tube, the free
//     stream well ahead of it, the last cell at the equilibrium jump's
//     pressure, temperature and velocity (within 1 %);
//   - the relaxation zone is there: the gas behind the shock is hotter than
//     the equilibrium;
//   - every cell keeps the free stream's elements.
// (A shock in a tube of constant section stands anywhere: the PETSc solve
// of the AUSM+-up residual moved it out at the outlet, so the test takes the
// sweeps.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mcg_implicit_run.h"
#include "mcg_relaxation.h"
#include "support/oblique_shock.h"

namespace {

using namespace mcg_implicit;

constexpr double kP1 = 1000.0, kT1 = 300.0, kU1 = 4000.0;
constexpr int kCells = 60;
constexpr double kLength = 0.06, kThickness = 0.001;

void write_tube(const std::string& prefix)
{
  zone_env::write_shared(prefix, grid_fixture::make_box(kCells, 1, 1, grid_fixture::shape::hexa,
                                                       {kLength, kThickness, kThickness}),
                         g_world_size);
}

struct state_t {
  double p, T, u;
  std::vector<double> Y;
};

state_t state_of(const mcg_t* gas, const field_t& f, const std::vector<double>& c)
{
  const double* Q = c.data() + 3;
  double r = 0.0;
  for (std::uint32_t s = 4; s < f.n; ++s) r += Q[s];
  state_t st{c[3 + f.n], 0.0, Q[0] / r, {}};
  for (std::uint32_t s = 4; s < f.n; ++s) st.Y.push_back(Q[s] / r);
  st.T = st.p / (r * mcg_gas_constant(gas, st.Y.data()));
  return st;
}

// The conserved set of the jump's state moving at u along x.
void set_state(const mcg_t* gas, const shock_test::jump_t& j, double* Q)
{
  Q[0] = j.r * j.speed, Q[1] = Q[2] = 0.0;
  Q[3] = j.r * (mcg_e(gas, j.Y.data(), j.T) + 0.5 * j.speed * j.speed);
  for (std::size_t s = 0; s < j.Y.size(); ++s) Q[4 + s] = j.r * j.Y[s];
}

TEST_F(McgImplicit, ReactingNormalShockStartsFromTheFrozenJumpAndStands)
{
  // The fluxes of the residual: the Steger-Warming split, which the blocks
  // differentiate, converges; AUSM+-up, whose blocks are the split's, keeps
  // failing near the shock at a few CFL and ends its iterations unconverged
  // but at the relaxed state (its elements there to 1e-4).
  struct flux_t {
    const char* flux;
    double elements;
  };
  const flux_t fluxes[] = {{"steger", 1e-12}, {"ausm", 1e-4}};
  for (const flux_t& fx : fluxes) {
    SCOPED_TRACE(fx.flux);
    const case_t reacting{"laminar", kP1, kT1, kU1, fx.flux, 1, "-6"};
    const mcg_t* gas = air(reacting);
    ASSERT_NE(gas, nullptr);
    std::vector<double> Y1(gas->ns);
    for (std::uint32_t s = 0; s < gas->ns; ++s) Y1[s] = gas->species[s].Y;
    const shock_test::jump_t frozen = shock_test::normal_shock(gas, Y1, kP1, kT1, kU1, false);
    const shock_test::jump_t relaxed = relaxation_test::equilibrium_jump(gas, Y1, kP1, kT1, kU1);
    ASSERT_TRUE(frozen.ok);
    ASSERT_TRUE(relaxed.ok);
    EXPECT_GT(relaxed.p, frozen.p);  // the relaxing gas slows on and its pressure rises
    EXPECT_LT(relaxed.T, 0.8 * frozen.T);
    std::vector<double> b1(gas->ne);
    for (std::uint32_t e = 0; e < gas->ne; ++e) b1[e] = gas->elements[e].b0;
    g_tube_outlet_p = relaxed.p;
    restart();  // the runs make their own gas

    // The start: the free stream, then the frozen jump behind x = L / 2.
    const march_t one{"explicit.euler", TIME_MARCH_EXPLICIT_EULER, {"0.1", "1", "cfl.linear", "0.1"}};
    field_t start = run(reacting, one, 1, write_tube, tube_boundaries);
    ASSERT_EQ(start.cells.size(), static_cast<std::size_t>(kCells));
    gas = air(reacting);
    for (auto& c : start.cells)
      if (c[0] > 0.5 * kLength) set_state(gas, frozen, c.data() + 3);
    restart();

    g_time_step_reduction = 100;
    const field_t f = run(reacting, {"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, {"1", "50", "cfl.linear", "50"}}, 4000,
                          write_tube, tube_boundaries, &start);
    ASSERT_EQ(f.status, 1);
    ASSERT_EQ(f.cells.size(), static_cast<std::size_t>(kCells));
    gas = air(reacting);
    // The shock: the first cell, from the inflow, slower than 3 km/s.
    std::size_t shock = 0;
    while (shock < f.cells.size() && state_of(gas, f, f.cells[shock]).u > 3000.0) ++shock;
    ASSERT_GT(shock, 2u);
    ASSERT_LT(shock, f.cells.size() - 10);
    const state_t ahead = state_of(gas, f, f.cells[shock / 2]);
    EXPECT_NEAR(ahead.p, kP1, 1e-4 * kP1);
    EXPECT_NEAR(ahead.u, kU1, 1e-6 * kU1);
    const state_t end = state_of(gas, f, f.cells.back());
    EXPECT_NEAR(end.p, relaxed.p, 0.01 * relaxed.p);
    EXPECT_NEAR(end.T, relaxed.T, 0.01 * relaxed.T);
    EXPECT_NEAR(end.u, relaxed.speed, 0.01 * relaxed.speed);
    double hottest = 0.0, drift = 0.0;
    for (const auto& c : f.cells) {
      const state_t s = state_of(gas, f, c);
      hottest = std::max(hottest, s.T);
      for (std::uint32_t e = 0; e < gas->ne; ++e)
        drift = std::max(drift, std::fabs(element_amount(gas, s.Y.data(), gas->elements[e].name) / b1[e] - 1.0));
    }
    EXPECT_GT(hottest, 1.1 * relaxed.T);
    EXPECT_LT(drift, fx.elements);
    if (g_world_rank == 0)
      std::printf("reacting shock, %s: %u iterations, shock at cell %zu, end p %.1f (%.1f) T %.1f (%.1f) u %.2f "
                  "(%.2f), hottest %.0f K, elements to %.1e\n",
                  fx.flux, f.iterations, shock, end.p, relaxed.p, end.T, relaxed.T, end.u, relaxed.speed, hottest,
                  drift);
    restart();
  }
}

}  // namespace
