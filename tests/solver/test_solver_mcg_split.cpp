// The chemistry split from the flow ("-coupling time.split") in a steady
// run: five-species air enters a straight duct at 3 km/s, 5000 K and 1 atm
// (supersonic; the free stream is fixed at the inlet and extrapolated at
// the outlet) and dissociates as it flows, each cell's reactor integrated
// over its residence time, on 1, 2 and 4 ranks. Checked against the laws of
// steady one-dimensional flow, independent of the chemistry: the mass flux
// r u, the momentum flux r u^2 + p and the total enthalpy H are the inlet's
// in every cell; the element amounts keep the inlet's to 1e-10; and the
// reactions did run: atomic oxygen grows along the duct.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "mcg_whole_run.h"
#include "models/sys_mcg_expand.h"
#include "models/sys_mcg_view.h"
#include "solver_support.h"
#include "zone/zone_worker.h"

namespace {

using solver_test::given;

constexpr double kP = 101325.0, kT = 5000.0, kU = 3000.0, kLength = 0.2;
constexpr int kNx = 12;
enum : std::uint32_t { N2 = 0, O2, NO, N, O };

class McgSplit : public solver_test::McgWholeRun {
 protected:
  McgSplit() : McgWholeRun("mcgsplit") {}
  void SetUp() override
  {
    McgWholeRun::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  }
};

TEST_F(McgSplit, SteadyDuctKeepsTheFluxesAndElementsWhileItReacts)
{
  const mcg_t* gas = mixture(air5_reactions(MCG_KINETICS_LAMINAR, MCG_COUPLING_TIME_SPLIT), false);
  ASSERT_NE(gas, nullptr);
  g_spatial_order = 1;
  g_convection_flux = CONVECTION_FLUX_AUSM;
  g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
  g_time_march = TIME_MARCH_EXPLICIT_RK3;
  g_steps = 0, g_dual_time = 0, g_iterations = 250;
  g_freestream.p = given(kP), g_freestream.T = given(kT);
  g_freestream.u = given(kU), g_freestream.v = given(0.0), g_freestream.w = given(0.0);
  system_t* sys = declare("--system -type mcg.inviscid", {"-time.step", "0.5", "1", "cfl.linear", "0.5",
                                                          "-iteration.convergence", "-10", "-inviscid"});
  ASSERT_NE(sys, nullptr);
  for (std::uint32_t b = 0; b < bc_count(); ++b) {
    const std::string name = bc_get(b)->name;
    bc_get(b)->type = name == "xmin" ? BC_FIXED : (name == "xmax" ? BC_EXTRAP : BC_SYMMETRY);
  }
  zone_env::write_shared(dir_ + "/duct",
                         grid_fixture::make_box(kNx, 1, 1, grid_fixture::shape::hexa, {kLength, 0.01, 0.01}),
                         g_world_size);
  ASSERT_EQ(run_grid(dir_ + "/duct"), 1);

  // The inlet's fluxes and elements.
  double Y1[5];
  for (int s = 0; s < 5; ++s) Y1[s] = gas->species[s].Y;
  const double r1 = kP / (mcg_gas_constant(gas, Y1) * kT);
  const double mass = r1 * kU, momentum = r1 * kU * kU + kP;
  const double H1 = mcg_e(gas, Y1, kT) + kP / r1 + 0.5 * kU * kU;
  const double b_N = element_amount(gas, Y1, "N"), b_O = element_amount(gas, Y1, "O");
  // Every own cell: x, r u, r u^2 + p, H, the two elements, Y_O.
  std::vector<double> mine;
  for_each_expanded_zone(sys, [&](const mcg_view_t& v, const zone_cell_geometry_t& g, std::uint32_t own) {
    double Y[5];
    for (std::uint32_t c = 0; c < own; ++c) {
      for (int s = 0; s < 5; ++s) Y[s] = v.Y[s][c];
      const double r = v.rho[c], u = v.x[MCG_X_U][c], p = v.x[MCG_X_P][c];
      mine.insert(mine.end(), {g.of(c)[ZONE_CELL_X], r * u, r * u * u + p, v.x[MCG_X_H][c],
                               element_amount(gas, Y, "N"), element_amount(gas, Y, "O"), Y[O]});
    }
  });
  const std::vector<double> all = solver_test::gather_all(mine);
  std::map<double, std::vector<double>> cells;  // by x
  for (std::size_t i = 0; i + 7 <= all.size(); i += 7) cells[all[i]] = std::vector<double>(all.begin() + i + 1, all.begin() + i + 7);
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(kNx));
  double previous_O = 0.0;
  for (const auto& [x, c] : cells) {
    EXPECT_NEAR(c[0], mass, 1e-8 * mass) << "x " << x;
    EXPECT_NEAR(c[1], momentum, 1e-8 * momentum) << "x " << x;
    EXPECT_NEAR(c[2], H1, 1e-8 * std::fabs(H1)) << "x " << x;
    EXPECT_NEAR(c[3], b_N, 1e-10 * b_N) << "x " << x;
    EXPECT_NEAR(c[4], b_O, 1e-10 * b_O) << "x " << x;
    EXPECT_GE(c[5], previous_O) << "x " << x;
    previous_O = c[5];
  }
  EXPECT_GT(previous_O, 0.01);  // oxygen well on its way to dissociation
  if (g_world_rank == 0) std::printf("split duct: Y_O at the outlet %.4f\n", previous_O);
}

}  // namespace
