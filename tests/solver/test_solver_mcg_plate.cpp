// Laminar flow of one species (N2 of the shipped NASA and transport data)
// along a flat plate, a whole steady run of the multi-component system on
// 1 and 4 ranks: Mach 0.3 at 300 K, Re = 1e4 over the plate, an adiabatic
// no-slip plate behind a slip run-up, on the grid and boundaries of the
// mean flow's plate test. Second order AUSM+-up, point-implicit sweeps with
// the Steger-Warming and the laminar viscous blocks (four decades in about
// 1300 iterations: the split-flux blocks miss the AUSM+-up low-Mach
// dissipation, which the mean flow's HLLC blocks match). The converged skin
// friction
//   Cf = tau_w / (rho U^2 / 2),  tau_w = mu_1 u_1 / y_1
// (u_1 the velocity of the first cell above the plate, y_1 the height of its
// centre, mu_1 its viscosity) is Blasius's 0.664 / sqrt(Re_x), Re_x with the
// free stream's viscosity, within 2 % over the middle of the plate. The
// viscosity changes with the temperature, which the adiabatic plate raises
// by 1.5 % at Mach 0.3: rho mu, which the similarity solution holds
// constant, changes by less than 0.5 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "mcg_whole_run.h"
#include "chemistry/mcg_transport.h"
#include "models/sys_mcg_view.h"
#include "plate_grid.h"
#include "support/petsc_environment.h"

namespace {

using solver_test::given;

const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment());

constexpr double kT = 300.0, kMach = 0.3, kReynolds = 1e4, kLength = 1.0;

// The mean-flow plate's grid: 10 cells over the run-up, 36 over the plate,
// 32 up to 0.25.
const solver_test::plate_layout_t kPlate{10, 36, 32, 0.25, kLength, 0.25, 0.005, 0.0006, 0.01};

struct cell_t {
  double x, y, r, u, mu;
};

class McgPlate : public solver_test::McgWholeRun {
 protected:
  McgPlate() : McgWholeRun("mcgplate") {}
  void SetUp() override
  {
    McgWholeRun::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
    ASSERT_EQ(bc_pending_add(solver_test::kPlateRunupPatch, 0), 1);
  }

  std::vector<cell_t> gather(system_t* sys)
  {
    std::vector<double> mine;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), sys->neq, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double* Q = q.of(c);
        const double r = Q[MCG_Q_SPECIES];
        mine.insert(mine.end(), {g.of(c)[ZONE_CELL_X], g.of(c)[ZONE_CELL_X + 1], r, Q[0] / r,
                                 zone->stack.cell[MCG_CELL_MU][c]});
      }
    }
    const std::vector<double> all = solver_test::gather_all(mine);
    std::vector<cell_t> cells;
    for (std::size_t i = 0; i + 5 <= all.size(); i += 5) cells.push_back({all[i], all[i + 1], all[i + 2], all[i + 3], all[i + 4]});
    return cells;
  }
};

TEST_F(McgPlate, ImplicitSweepsReachBlasius)
{
  mcg_setup_t o;
  o.name = "nitrogen";
  o.composition = "N2=1, ";
  o.ns = 1;
  o.kinetics = MCG_KINETICS_NONE;
  const mcg_t* gas = mixture(o, true);
  ASSERT_NE(gas, nullptr);
  // The free stream: the pressure that makes Re = 1e4 over the plate.
  const double Y[1] = {1.0};
  const double R = mcg_gas_constant(gas, Y), c = std::sqrt(mcg_gamma(gas, Y, kT) * R * kT), U = kMach * c;
  const double mu = mcg_wilke_mu(gas, Y, kT, 1e4);
  const double rho = kReynolds * mu / (U * kLength), p = rho * R * kT;
  g_spatial_order = 2;
  g_convection_flux = CONVECTION_FLUX_AUSM;
  g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
  g_reference_velocity = U;
  g_time_march = TIME_MARCH_IMPLICIT_PGS;
  g_steps = 0, g_dual_time = 0, g_iterations = 1500;
  g_freestream.p = given(p), g_freestream.T = given(kT), g_freestream.mach = given(kMach);
  system_t* sys = declare("--system -type mcg.viscous", {"-time.step", "1", "50", "cfl.linear", "1000",
                                                          "-iteration.convergence", "-4", "-viscous"});
  ASSERT_NE(sys, nullptr);
  const std::map<std::string, std::int32_t> types = {
      {"xmin", BC_INLET}, {"xmax", BC_OUTLET}, {"ymin", BC_NOSLIP_WALL}, {"ymax", BC_OUTLET},
      {"zmin", BC_2D},    {"zmax", BC_2D},     {solver_test::kPlateRunupPatch, BC_SYMMETRY}};
  for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = types.at(bc_get(b)->name);
  solver_test::write_plate_grid(dir_ + "/plate", kPlate);
  const unsigned before = g_run.iteration_count;
  ASSERT_EQ(run_grid(dir_ + "/plate"), 1);
  const unsigned iterations = g_run.iteration_count - before;
  EXPECT_LT(iterations, 1500u);
  const std::vector<cell_t> cells = gather(sys);
  ASSERT_EQ(cells.size(), static_cast<std::size_t>((kPlate.runup_cells + kPlate.plate_cells) * kPlate.wall_normal_cells));
  const double q = 0.5 * rho * U * U;
  int checked = 0;
  double worst = 0.0;
  for (const cell_t& cell : cells) {
    if (cell.x <= 0.0 || cell.y >= kPlate.wall_dy) continue;
    const double re_x = rho * U * cell.x / mu;
    if (re_x < 1500.0 || re_x > 8000.0) continue;
    const double ratio = cell.mu * cell.u / cell.y / q / (0.664 / std::sqrt(re_x));
    EXPECT_NEAR(ratio, 1.0, 0.02) << "Re_x " << re_x;
    worst = std::max(worst, std::fabs(ratio - 1.0));
    ++checked;
  }
  EXPECT_GT(checked, 10);
  if (g_world_rank == 0)
    std::printf("one-species plate: %u implicit iterations, Cf within %.2f %% of Blasius (p = %.1f Pa, mu = %.3e)\n",
                iterations, 100.0 * worst, p, mu);
}

}  // namespace
