// Mach 5 over a 15 degree ramp from the leading edge, steady explicit.rk3
// at second order to convergence (120 x 80 cells, one cell thick), through the whole finite-volume run on 1, 2 and 4 ranks:
// the oblique shock must stand at the angle of the theta-beta-Mach relation
// and the uniform region behind it must hold the Rankine-Hugoniot pressure
// and temperature ratios (gamma 1.4: beta = 24.322 deg, p2 / p1 = 4.7808,
// T2 / T1 = 1.7363), within 0.5 degree and 1 percent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/global.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/bc_mf_dispatch.h"
#include "models/sys_mf.h"
#include "solver/solver.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"

#include "solver_support.h"
#include "whole_run.h"
#include "wedge_grid.h"

namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr double kRamp = 15.0, kBeta = 24.322, kPressureRatio = 4.7808, kTemperatureRatio = 1.7363;
constexpr int kNx = 120, kNy = 80;
constexpr double kP1 = 1e4, kT1 = 300.0;

// The theta-beta-Mach relation, solved for the weak shock by bisection: an
// independent check of the published angle.
double weak_shock_angle(double mach, double theta, double gamma)
{
  auto f = [&](double b) {
    const double m2 = mach * mach * std::sin(b) * std::sin(b);
    return std::tan(theta) - 2.0 / std::tan(b) * (m2 - 1.0) / (mach * mach * (gamma + std::cos(2.0 * b)) + 2.0);
  };
  double lo = std::asin(1.0 / mach) + 1e-9, hi = 64.0 * kDeg;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (f(lo) * f(mid) <= 0.0 ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

struct cell_t {
  double x, y, p, T;
};

class RampFlow : public solver_test::WholeRun {
 protected:
  RampFlow() : WholeRun("ramp") {}

  std::vector<cell_t> run()
  {
    EXPECT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", -1, "--equation.of.state"), 1);
    g_eos_index = 0;
    g_spatial_order = 2;
    g_steps = 0;
    g_iterations = 20000;
    g_time_march = TIME_MARCH_EXPLICIT_RK3;
    g_freestream.p = {kP1, 1};
    g_freestream.T = {kT1, 1};
    g_freestream.mach = {5.0, 1};
    const std::vector<std::string> args = {"-time.step", "1.5", "1", "cfl.linear", "1.5", "-iteration.convergence", "-8",
                                           "-inviscid"};
    system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                                "--system -type ideal.gas.mf.inviscid", args);
    EXPECT_NE(sys, nullptr);
    if (!sys) return {};
    bc_mf_install_dispatch(sys);
    const std::map<std::string, std::int32_t> types = {{"xmin", BC_FIXED}, {"xmax", BC_EXTRAP}, {"ymin", BC_IMPERMEABLE_WALL},
                                                       {"ymax", BC_EXTRAP}, {"zmin", BC_2D},     {"zmax", BC_2D}};
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = types.at(bc_get(b)->name);
    solver_test::write_wedge_grid(dir_ + "/ramp", kNx, kNy, kRamp);
    EXPECT_EQ(read(dir_ + "/ramp"), 1);
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    EXPECT_EQ(solver_finite_volume_loop(setup), 1);
    return gather(sys);
  }

  // Every own cell's centroid, pressure and temperature, on every rank.
  std::vector<cell_t> gather(system_t* sys)
  {
    const std::vector<double> all = solver_test::own_cells_xy_p(
        sys, [](const eos_t* eos, const double* s, double p) { return eos->T(eos, s[0], p); });
    std::vector<cell_t> cells;
    for (std::size_t i = 0; i + 3 < all.size(); i += 4) cells.push_back({all[i], all[i + 1], all[i + 2], all[i + 3]});
    return cells;
  }

};

TEST(ObliqueShock, PublishedAngleFollowsFromTheThetaBetaMachRelation)
{
  EXPECT_NEAR(weak_shock_angle(5.0, kRamp * kDeg, 1.4) / kDeg, kBeta, 1e-3);
  const double mn2 = std::pow(5.0 * std::sin(kBeta * kDeg), 2);
  EXPECT_NEAR(1.0 + 2.8 / 2.4 * (mn2 - 1.0), kPressureRatio, 1e-3);
}

TEST_F(RampFlow, ShockAngleAndJumpMatchTheObliqueShockRelations)
{
  const std::vector<cell_t> cells = run();
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(kNx * kNy));
  const double slope = std::tan(kRamp * kDeg), shock = std::tan(kBeta * kDeg);
  const double p_mid = 0.5 * kP1 * (1.0 + kPressureRatio);

  // The shock: per column of cells, where the pressure crosses half-way,
  // searched down from the top; its angle from the leading edge.
  std::map<int, std::vector<cell_t>> columns;
  for (const cell_t& c : cells) columns[static_cast<int>(std::floor(c.x * kNx))].push_back(c);
  double sum_angle = 0.0;
  int n_angle = 0;
  for (auto& [i, column] : columns) {
    const double x = (i + 0.5) / kNx;
    if (x < 0.4) continue;
    std::sort(column.begin(), column.end(), [](const cell_t& a, const cell_t& b) { return a.y > b.y; });
    for (std::size_t k = 1; k < column.size(); ++k) {
      const cell_t &a = column[k - 1], &b = column[k];
      if (a.p < p_mid && b.p >= p_mid) {
        const double y = a.y + (p_mid - a.p) / (b.p - a.p) * (b.y - a.y);
        sum_angle += std::atan2(y, a.x);
        ++n_angle;
        break;
      }
    }
  }
  ASSERT_GT(n_angle, 10);
  const double beta = sum_angle / n_angle / kDeg;
  EXPECT_NEAR(beta, kBeta, 0.5);

  // The uniform region between the ramp and the shock: its part near the
  // shock, clear of the smeared shock (two cells) and of the entropy layer
  // that the leading edge leaves along the wall (hotter by up to 3 %).
  double p = 0.0, T = 0.0;
  int n = 0;
  for (const cell_t& c : cells) {
    const double across = (c.y - c.x * slope) / (c.x * (shock - slope));
    if (c.x < 0.5 || across < 0.6 || across > 0.85) continue;
    p += c.p, T += c.T, ++n;
  }
  ASSERT_GT(n, 15);
  EXPECT_NEAR(p / n / kP1, kPressureRatio, 0.01 * kPressureRatio);
  EXPECT_NEAR(T / n / kT1, kTemperatureRatio, 0.01 * kTemperatureRatio);
  if (g_world_rank == 0)
    std::printf("ramp: beta %.3f deg, p2/p1 %.4f, T2/T1 %.4f (%d cells)\n", beta, p / n / kP1, T / n / kT1, n);
}

}  // namespace
