// A Mach 5 stream over a 15 degree compression corner, marched
// point-implicitly to a steady state on a structured block: the oblique
// shock leaves the corner at the angle of the exact solution, 24.322
// degrees, within what the grid resolves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/bc_mf.h"
#include "system/sys_flow_slots.h"
#include "str_system_fixture.h"

namespace {

using str_system::primitive_t;

constexpr double kPi = 3.14159265358979323846;
constexpr double kWedge = 15.0 * kPi / 180.0;
constexpr int kNi = 56, kNj = 40;

// x from -0.4 to 1.0 with the corner at node 16, the wall rising at 15
// degrees behind it, the top at y = 1; one cell across z.
p3d_point_t wedge(int i, int j, int k)
{
  const double x = -0.4 + 1.4 * i / kNi;
  const double wall = x > 0.0 ? x * std::tan(kWedge) : 0.0;
  return {x, wall + (1.0 - wall) * j / kNj, 0.05 * k};
}

class StructuredWedge : public str_system::Env {};

TEST_F(StructuredWedge, ConvergesPointImplicitlyToTheObliqueShockAngle)
{
  g_time_march = TIME_MARCH_IMPLICIT_PGS;
  g_freestream.mach = {5.0, 1};
  const std::int32_t in = add_bc("in", BC_FIXED), out = add_bc("out", BC_EXTRAP), wall = add_bc("wall", BC_IMPERMEABLE_WALL),
                     top = add_bc("top", BC_FIXED), side = add_bc("side", BC_SYMMETRY);
  const std::int32_t sides[6] = {in, out, wall, top, side, side};
  ASSERT_NE(declare(), nullptr);
  ASSERT_EQ(build(kNi + 1, kNj + 1, 2, wedge, sides), 1);
  const double* f = w_.cluster->freestream[0].values;
  const primitive_t stream{f[ZONE_SLOT_R], f[ZONE_SLOT_U], f[ZONE_SLOT_V], f[ZONE_SLOT_W], f[ZONE_SLOT_P]};
  ASSERT_NEAR(stream.u / std::sqrt(1.4 * stream.p / stream.r), 5.0, 1e-9);
  fill([&](double, double, double) { return stream; });

  const std::uint32_t n = interior();
  const zone_set_view_t rhs = view(ZONE_SET_RHS);
  double first = 0.0, last = 0.0;
  int iterations = 0;
  for (; iterations < 300; ++iterations) {
    ASSERT_EQ(residual(), 1);
    double norm = 0.0;
    for (std::uint32_t k = 0; k < 5 * n; ++k) norm += rhs.of(0)[k] * rhs.of(0)[k];
    norm = std::sqrt(norm);
    ASSERT_TRUE(std::isfinite(norm));
    if (iterations == 0) first = norm;
    last = norm;
    if (norm < 1e-8 * first) break;
    ASSERT_EQ(time_steps(), 1);
    sys_->ramp_value = std::min(100.0, 2.0 * std::pow(1.3, iterations));
    ASSERT_EQ(sys_->ops[FPTR_SYSTEM_CELL_INIT_DQ](&w_, {0, zone_->ncells, 1}), 1);
    ASSERT_EQ(sys_->ops[FPTR_SYSTEM_LHS_PGS](&w_, {0, n, 1}), 1);
    ASSERT_EQ(sys_->ops[FPTR_SYSTEM_LHS_PGS](&w_, {n - 1, n, -1}), 1);
    ASSERT_EQ(sys_->ops[FPTR_SYSTEM_CELL_FORWARD_DQ](&w_, {0, n, 1}), 1);
  }
  EXPECT_LT(last, 1e-8 * first) << "after " << iterations << " iterations";

  // Where the pressure, down each column behind the corner, passes midway
  // between the stream's and the exact post-shock pressure.
  const double beta = 24.322 * kPi / 180.0, mn = 5.0 * std::sin(beta);
  const double jump = 1.0 + 2.0 * 1.4 / 2.4 * (mn * mn - 1.0);
  const double level = 0.5 * (1.0 + jump) * stream.p;
  const zone_field_t p = zone_->stack.cell[ZONE_SLOT_P];
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int points = 0;
  for (int i = 0; i < kNi; ++i) {
    const str_cell_t& bottom = grid().cells.at(i, 0, 0);
    if (bottom.x < 0.3 || bottom.x > 0.95) continue;
    for (int j = kNj - 1; j > 0; --j) {
      const std::uint32_t a = static_cast<std::uint32_t>(grid().cells.index(i, j, 0));
      const std::uint32_t b = static_cast<std::uint32_t>(grid().cells.index(i, j - 1, 0));
      if (p[a] < level && p[b] >= level) {
        const double ya = grid().cells[a].y, yb = grid().cells[b].y;
        const double y = ya + (level - p[a]) / (p[b] - p[a]) * (yb - ya);
        sx += bottom.x, sy += y, sxx += bottom.x * bottom.x, sxy += bottom.x * y;
        ++points;
        break;
      }
    }
  }
  ASSERT_GT(points, 20);
  const double slope = (points * sxy - sx * sy) / (points * sxx - sx * sx);
  const double angle = std::atan(slope) * 180.0 / kPi;
  // A cell's height over the fitted length, as an angle: what the grid resolves.
  const double resolution = std::atan(1.0 / kNj / 0.65) * 180.0 / kPi;
  EXPECT_NEAR(angle, 24.322, resolution) << "resolution " << resolution;
  // The pressure on the wall behind the shock is the exact jump.
  const std::uint32_t behind = static_cast<std::uint32_t>(grid().cells.index(kNi - 10, 0, 0));
  EXPECT_NEAR(p[behind] / stream.p, jump, 0.03 * jump);
}

}  // namespace
