// The air5-wedge case in the test process: five-species air at 5 km/s,
// 300 K and 10 kPa over a 30 degree wedge, inviscid, second order, steady,
// on 1, 2 and 4 ranks, frozen ("-kinetics none"): the shock angle and p2/p1
// within 0.5 % of the thermally perfect jump that the test solves from the
// same NASA data (support/oblique_shock.h), and the free stream's
// composition in every cell to 1e-10.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "mcg_whole_run.h"
#include "models/sys_mcg_expand.h"
#include "models/sys_mcg_view.h"
#include "support/oblique_shock.h"
#include "zone/zone_worker.h"

namespace {

using solver_test::given;

constexpr double kDeg = M_PI / 180.0;
constexpr double kWedge = 30.0, kLength = 10.0;
constexpr double kP1 = 1e4, kT1 = 300.0, kV1 = 5000.0;
constexpr int kNx = 80, kNy = 40;

struct cell_t {
  double x, y, p, T;
  double Y[5];
};

// The grid: a sector around the wedge's apex, nx cells along the rays
// (radius from r0 to L, growing geometrically) by ny cells across them (from
// the wedge at 30 degrees to 44 degrees, above the shock), one cell thick.
// The shock from the apex runs along a ray, so every radius sees it the same
// way and the gas between shock and wall crossed it as resolved as anywhere.
constexpr double kR0 = 0.05, kTop = 44.0;
void write_wedge(const std::string& prefix)
{
  grid_fixture::mesh_t m = grid_fixture::make_box(kNx, kNy, 1, grid_fixture::shape::hexa, {1.0, 1.0, 0.1});
  if (g_world_rank == 0) {
    (void)grid_fixture::write_grid(prefix, m, g_world_size);
    for (auto& p : m.nodes) {
      const double r = kR0 * std::pow(kLength / kR0, p[0]), phi = (kWedge + (kTop - kWedge) * p[1]) * kDeg;
      p[0] = r * std::cos(phi);
      p[1] = r * std::sin(phi);
    }
    ASSERT_TRUE(grid_fixture::write_all(prefix + ".vrt+32", m.nodes));
  }
  MPI_Barrier(MPI_COMM_WORLD);
}

class McgWedge : public solver_test::McgWholeRun {
 protected:
  McgWedge() : McgWholeRun("mcgwedge") {}
  void SetUp() override
  {
    McgWholeRun::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  }

  std::vector<cell_t> run()
  {
    if (!mixture(air5_reactions(MCG_KINETICS_NONE), false)) return {};
    g_spatial_order = 2;
    g_convection_flux = CONVECTION_FLUX_AUSM;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    g_time_march = TIME_MARCH_EXPLICIT_RK3;
    g_steps = 0;
    g_dual_time = 0;
    g_iterations = 1500;
    g_freestream.p = given(kP1);
    g_freestream.T = given(kT1);
    g_freestream.velocity_magnitude = given(kV1);
    system_t* sys = declare("--system -type mcg.inviscid", {"-time.step", "0.5", "1", "cfl.linear", "0.5",
                                                             "-iteration.convergence", "-12", "-inviscid"});
    if (!sys) return {};
    const std::map<std::string, std::int32_t> types = {{"xmin", BC_FIXED}, {"xmax", BC_EXTRAP}, {"ymin", BC_SYMMETRY},
                                                       {"ymax", BC_FIXED}, {"zmin", BC_2D},     {"zmax", BC_2D}};
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = types.at(bc_get(b)->name);
    write_wedge(dir_ + "/wedge");
    if (run_grid(dir_ + "/wedge") != 1) return {};
    return gather(sys);
  }

  // Every own cell's centroid, p and T, on every rank.
  std::vector<cell_t> gather(system_t* sys)
  {
    constexpr std::size_t kWidth = 9;
    std::vector<double> mine;
    for_each_expanded_zone(sys, [&](const mcg_view_t& v, const zone_cell_geometry_t& g, std::uint32_t own) {
      for (std::uint32_t c = 0; c < own; ++c) {
        mine.insert(mine.end(), {g.of(c)[ZONE_CELL_X], g.of(c)[ZONE_CELL_X + 1], v.x[MCG_X_P][c], v.x[MCG_X_T][c]});
        for (std::uint32_t s = 0; s < 5; ++s) mine.push_back(v.Y[s][c]);
      }
    });
    const std::vector<double> all = solver_test::gather_all(mine);
    std::vector<cell_t> cells;
    for (std::size_t i = 0; i + kWidth <= all.size(); i += kWidth) {
      cell_t c{all[i], all[i + 1], all[i + 2], all[i + 3], {}};
      for (int s = 0; s < 5; ++s) c.Y[s] = all[i + 4 + s];
      cells.push_back(c);
    }
    return cells;
  }
};

double radius(const cell_t& c) { return std::hypot(c.x, c.y); }
double angle(const cell_t& c) { return std::atan2(c.y, c.x); }

// The shock angle: per radial column, where the pressure crosses half-way
// from the top; averaged over the columns beyond a tenth of the wedge.
double shock_angle(const std::vector<cell_t>& cells, double p_mid)
{
  std::map<int, std::vector<cell_t>> columns;
  for (const cell_t& c : cells) columns[static_cast<int>(std::floor(std::log(radius(c) / kR0) / std::log(kLength / kR0) * kNx))].push_back(c);
  double sum = 0.0;
  int n = 0;
  for (auto& [i, column] : columns) {
    if (radius(column.front()) < 0.1 * kLength) continue;
    std::sort(column.begin(), column.end(), [](const cell_t& a, const cell_t& b) { return angle(a) > angle(b); });
    for (std::size_t k = 1; k < column.size(); ++k) {
      const cell_t &a = column[k - 1], &b = column[k];
      if (a.p < p_mid && b.p >= p_mid) {
        sum += angle(a) + (p_mid - a.p) / (b.p - a.p) * (angle(b) - angle(a));
        ++n;
        break;
      }
    }
  }
  return n > 10 ? sum / n : NAN;
}

std::vector<double> air()
{
  const mcg_t* gas = mcg_get(0);
  std::vector<double> Y(gas->ns);
  for (std::uint32_t s = 0; s < gas->ns; ++s) Y[s] = gas->species[s].Y;
  return Y;
}

TEST_F(McgWedge, FrozenFlowMeetsTheThermallyPerfectJump)
{
  const std::vector<cell_t> cells = run();
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(kNx * kNy));
  const shock_test::jump_t jump = shock_test::oblique_shock(mcg_get(0), air(), kP1, kT1, kV1, kWedge * kDeg, false);
  ASSERT_TRUE(jump.ok);
  const double beta = shock_angle(cells, 0.5 * (kP1 + jump.p));
  EXPECT_NEAR(beta, jump.beta, 0.005 * jump.beta);
  // The uniform region between the wedge and the shock, clear of both.
  double p = 0.0;
  int n = 0;
  for (const cell_t& c : cells) {
    const double across = (angle(c) - kWedge * kDeg) / (jump.beta - kWedge * kDeg);
    if (radius(c) < 0.2 * kLength || across < 0.2 || across > 0.7) continue;
    p += c.p, ++n;
  }
  ASSERT_GT(n, 20);
  EXPECT_NEAR(p / n / kP1, jump.p / kP1, 0.005 * jump.p / kP1);
  // The frozen gas keeps the free stream's composition in every cell, the
  // shock's included: every face reconstructs the cells' common mass
  // fractions, absent species (1e-12) stay absent.
  const std::vector<double> Y1 = air();
  double worst = 0.0;
  for (const cell_t& c : cells)
    for (int s = 0; s < 5; ++s) worst = std::max(worst, std::fabs(c.Y[s] - Y1[s]));
  EXPECT_LT(worst, 1e-10);
  if (g_world_rank == 0)
    std::printf("frozen wedge: beta %.3f (%.3f) deg, p2/p1 %.3f (%.3f), composition kept to %.1e\n", beta / kDeg,
                jump.beta / kDeg, p / n / kP1, jump.p / kP1, worst);
}

}  // namespace
