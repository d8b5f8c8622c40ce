// The implicit marches of the multi-component system in whole runs, on 1 and
// 4 ranks: the point-implicit sweeps ("implicit.pgs") and the PETSc solve
// ("implicit.petsc") with the Steger-Warming blocks, the slip-wall blocks
// and the chemistry's Jacobian reach the field the explicit march
// converges to, within 1e-6 of each conserved quantity's scale, in far
// fewer iterations:
//   - the air5-box case: reacting air at rest in a closed box relaxing to
//     chemical equilibrium (Steger-Warming fluxes: at rest the AUSM+-up
//     pressure diffusion is far stiffer than the split-flux blocks, and the
//     sweeps stand no CFL number above 1 with it);
//   - the air5-wedge case at first order on a coarse sector, frozen (the
//     single pass "implicit.sp.petsc" too);
//   - the same wedge reacting, on a sector of 0.2 m where the chemistry
//     behind the shock is resolved: the two implicit marches reach one
//     field, and the explicit march started there keeps it; the field keeps
//     the free stream's elements in every cell, and downstream along the
//     wall the gas has relaxed to the equilibrium oblique shock's pressure
//     and temperature (within 2 %).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mcg_implicit_run.h"
#include "support/oblique_shock.h"

namespace {

using namespace mcg_implicit;

// ---- the box ------------------------------------------------------------------------------------

// The case's AUSM+-up for the explicit march; the same state at rest is
// steady under the Steger-Warming fluxes of the implicit marches.
const case_t kBox{"laminar", 101325.0, 6000.0, 0.0, "ausm", 1, "-7"};
const case_t kBoxSplit{"laminar", 101325.0, 6000.0, 0.0, "steger", 1, "-8"};

void write_box(const std::string& prefix)
{
  zone_env::write_shared(prefix, grid_fixture::make_box(2 * g_world_size, 1, 1, grid_fixture::shape::hexa,
                                                       {0.01 * g_world_size, 0.005, 0.005}),
                         g_world_size);
}

std::int32_t all_symmetry(const std::string&) { return BC_SYMMETRY; }

TEST_F(McgImplicit, BoxReachesTheExplicitEquilibriumInFewIterations)
{
  const march_t explicit_march{"explicit.euler", TIME_MARCH_EXPLICIT_EULER, {"0.02", "1", "cfl.linear", "0.02"}};
  const field_t reference = run(kBox, explicit_march, 20000, write_box, all_symmetry);
  ASSERT_EQ(reference.status, 1);
  ASSERT_EQ(reference.cells.size(), static_cast<std::size_t>(2 * g_world_size));
  ASSERT_LT(reference.iterations, 20000u);
  // The box did react: O2 largely dissociated.
  const std::vector<double>& cell = reference.cells.front();
  double r = 0.0;
  for (int s = 0; s < 5; ++s) r += cell[7 + s];
  EXPECT_GT(cell[7 + 4] / r, 0.1);
  const march_t implicit[] = {
      {"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, {"1", "20", "cfl.linear", "10"}, 100},
      {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, {"1", "20", "cfl.linear", "10"}},
  };
  for (const march_t& m : implicit) {
    const field_t f = run(kBoxSplit, m, 2000, write_box, all_symmetry);
    ASSERT_EQ(f.status, 1) << m.name;
    EXPECT_LT(f.iterations, reference.iterations / 20) << m.name;
    EXPECT_LT(difference(f, reference), 1e-6) << m.name;
    if (g_world_rank == 0)
      std::printf("air5 box %s: %u iterations (explicit %u), difference %.2e\n", m.name, f.iterations,
                  reference.iterations, difference(f, reference));
  }
}

// ---- the wedge ----------------------------------------------------------------------------------

TEST_F(McgImplicit, FrozenWedgeReachesTheExplicitFieldInFewIterations)
{
  const case_t frozen{"none", 1e4, 300.0, 5000.0, "ausm", 1, "-10"};
  const auto grid = sector_writer({40, 20, 0.05, 10.0, 0.1});
  const field_t reference = explicit_sector(frozen, grid, 800);
  ASSERT_FALSE(HasFailure());
  expect_reached(reference, frozen,
                 {{"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, kImplicitRamp},
                  {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, kImplicitRamp},
                  {"implicit.sp.petsc", TIME_MARCH_IMPLICIT_SP_PETSC, kImplicitRamp}},
                 grid, "frozen wedge");
}

// The state of one cell of a gathered field of the five-species air.
struct cell_state_t {
  double radius, angle;  // from the apex, in the plane
  double p, T;
  std::vector<double> Y;
};

cell_state_t state_of(const mcg_t* gas, const field_t& f, const std::vector<double>& c)
{
  cell_state_t s{std::hypot(c[0], c[1]), std::atan2(c[1], c[0]), c[3 + f.n], 0.0, {}};
  double r = 0.0;
  for (std::uint32_t k = 4; k < f.n; ++k) r += c[3 + k];
  for (std::uint32_t k = 4; k < f.n; ++k) s.Y.push_back(c[3 + k] / r);
  s.T = s.p / (r * mcg_gas_constant(gas, s.Y.data()));
  return s;
}

TEST_F(McgImplicit, ReactingWedgeMarchesAgreeAndTheExplicitMarchKeepsTheirField)
{
  const case_t reacting{"laminar", 1e4, 300.0, 5000.0, "ausm", 1, "-10"};
  const sector_t sector{40, 20, 0.002, 0.2, 0.005};
  const auto grid = sector_writer(sector);
  const field_t pgs = run(reacting, {"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, kImplicitRamp}, 1000, grid, wedge_boundaries);
  ASSERT_EQ(pgs.status, 1);
  ASSERT_EQ(pgs.cells.size(), 800u);
  EXPECT_LT(pgs.iterations, 400u);
  const field_t petsc =
      run(reacting, {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, kImplicitRamp}, 1000, grid, wedge_boundaries);
  ASSERT_EQ(petsc.status, 1);
  EXPECT_LT(petsc.iterations, 400u);
  EXPECT_LT(difference(pgs, petsc), 1e-6);
  // The gas reacted: NO and atoms behind the shock.
  double largest_no = 0.0;
  for (const auto& c : petsc.cells) {
    double r = 0.0;
    for (int s = 0; s < 5; ++s) r += c[7 + s];
    largest_no = std::max(largest_no, c[7 + 2] / r);
  }
  EXPECT_GT(largest_no, 1e-3);
  const field_t kept = run(reacting, {"explicit.euler", TIME_MARCH_EXPLICIT_EULER, {"0.005", "1", "cfl.linear", "0.005"}},
                           100, grid, wedge_boundaries, &petsc);
  ASSERT_EQ(kept.status, 1);
  EXPECT_LT(difference(kept, petsc), 1e-6);
  if (g_world_rank == 0)
    std::printf("reacting wedge: pgs %u iterations, petsc %u, difference %.2e; explicit from there moved %.2e\n",
                pgs.iterations, petsc.iterations, difference(pgs, petsc), difference(kept, petsc));

  // The physics of the field, against the mixture's own data (the runs'
  // gas is gone with them).
  const mcg_t* gas = air(reacting);
  ASSERT_NE(gas, nullptr);
  std::vector<double> Y1(gas->ns);
  for (std::uint32_t s = 0; s < gas->ns; ++s) Y1[s] = gas->species[s].Y;
  // The chemistry conserves the elements: every cell holds the free
  // stream's amount of N and O per kilogram (relative to it, stricter than
  // the element mass fractions' 1e-10).
  double drift = 0.0;
  for (const field_t* f : {&pgs, &petsc}) {
    for (const auto& c : f->cells) {
      const cell_state_t cell = state_of(gas, *f, c);
      for (std::uint32_t e = 0; e < gas->ne; ++e)
        drift = std::max(drift, std::fabs(element_amount(gas, cell.Y.data(), gas->elements[e].name) /
                                              gas->elements[e].b0 -
                                          1.0));
    }
  }
  EXPECT_LT(drift, 1e-10);
  // Along the wall the gas crossed the shock at the apex frozen, then
  // relaxed: near the apex it is far hotter than the equilibrium jump (the
  // frozen one is 15 % hotter); on the outer half of the sector the wall
  // pressure and temperature are those of the equilibrium oblique shock.
  const shock_test::jump_t jump = shock_test::oblique_shock(gas, Y1, reacting.p, reacting.T, reacting.speed,
                                                            sector.from * kDeg, true);
  ASSERT_TRUE(jump.ok);
  double apex_T = 0.0, worst_p = 0.0, worst_T = 0.0;
  int wall = 0;
  double nearest = HUGE_VAL;
  for (const auto& c : petsc.cells) {
    const cell_state_t cell = state_of(gas, petsc, c);
    if (cell.angle > (sector.from + sector.span / sector.ny) * kDeg) continue;
    if (cell.radius < nearest) nearest = cell.radius, apex_T = cell.T;
    if (cell.radius < 0.5 * sector.length) continue;
    ++wall;
    if (std::fabs(cell.p / jump.p - 1.0) > std::fabs(worst_p)) worst_p = cell.p / jump.p - 1.0;
    if (std::fabs(cell.T / jump.T - 1.0) > std::fabs(worst_T)) worst_T = cell.T / jump.T - 1.0;
  }
  EXPECT_EQ(wall, 6);
  EXPECT_GT(apex_T, 1.1 * jump.T);
  EXPECT_LT(std::fabs(worst_p), 0.02);
  EXPECT_LT(std::fabs(worst_T), 0.02);
  if (g_world_rank == 0)
    std::printf("reacting wedge: elements uniform to %.1e; equilibrium jump p %.5g Pa, T %.5g K; outer wall p %+.2f %%, "
                "T %+.2f %%; at the apex T %+.1f %%\n",
                drift, jump.p, jump.T, 100.0 * worst_p, 100.0 * worst_T, 100.0 * (apex_T / jump.T - 1.0));
}

}  // namespace
