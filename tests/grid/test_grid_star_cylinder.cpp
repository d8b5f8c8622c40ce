// The whole-cylinder O-grid of the test grids (and of kavex_gridgen's
// "cylinder.whole"): closed around the turn, every cell the right way round,
// mirror-symmetric about the stagnation line, the far boundary split where
// the stream enters and leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "star_grid.h"

namespace {

star_test::whole_cylinder_layout_t layout(int theta_cells)
{
  star_test::whole_cylinder_layout_t w{};
  w.front = {theta_cells, 6, 0.02, 0.012, 0.04, 3e-6, 3e-6};
  w.back_height = 0.4;
  return w;
}

const std::array<double, 3>& at(const star_test::grid_t& g, long v) { return g.vertices[static_cast<std::size_t>(v - 1)]; }

// Signed area of the cell's base (its first four vertices, z = 0) in the x-y plane.
double base_area(const star_test::grid_t& g, const std::array<long, 8>& c)
{
  double a = 0.0;
  for (int k = 0; k < 4; ++k) {
    const auto& p = at(g, c[k]);
    const auto& q = at(g, c[(k + 1) % 4]);
    a += 0.5 * (p[0] * q[1] - q[0] * p[1]);
  }
  return a;
}

std::array<double, 2> centre_xy(const star_test::grid_t& g, const std::array<long, 4>& face)
{
  std::array<double, 2> c{};
  for (long v : face) c[0] += 0.25 * at(g, v)[0], c[1] += 0.25 * at(g, v)[1];
  return c;
}

class WholeCylinder : public testing::TestWithParam<int> {};

}  // namespace

TEST_P(WholeCylinder, ClosesTheTurnWithEveryFaceSharedOrNamed)
{
  const int n = GetParam(), nr = 6;
  const star_test::grid_t g = star_test::whole_cylinder(layout(n));
  ASSERT_EQ(g.cells.size(), static_cast<std::size_t>(n * nr));
  EXPECT_EQ(g.vertices.size(), static_cast<std::size_t>(2 * n * (nr + 1)));
  std::set<long> used;
  std::map<std::vector<long>, int> faces;
  for (const auto& c : g.cells) {
    EXPECT_GT(base_area(g, c), 0.0);
    used.insert(c.begin(), c.end());
    for (auto f : star_test::cell_faces(c)) {
      std::sort(f.begin(), f.end());
      ++faces[f];
    }
  }
  EXPECT_EQ(used.size(), g.vertices.size());
  std::map<std::string, int> named;
  for (const auto& b : g.boundaries) {
    std::vector<long> key(b.vertex.begin(), b.vertex.end());
    std::sort(key.begin(), key.end());
    EXPECT_EQ(faces[key], 1) << b.name;
    ++named[b.name];
  }
  int once = 0;
  for (const auto& [key, count] : faces) {
    EXPECT_LE(count, 2);
    once += count == 1;
  }
  EXPECT_EQ(once, static_cast<int>(g.boundaries.size()));
  EXPECT_EQ(named["wall"], n);
  EXPECT_EQ(named["inflow"] + named["outflow"], n);
  EXPECT_EQ(named["side"], 2 * n * nr);
  EXPECT_GT(named["outflow"], 0);
  EXPECT_GT(named["inflow"], named["outflow"]);
}

TEST_P(WholeCylinder, MirrorsAboutTheStagnationLineWithTheStreamEnteringAhead)
{
  const star_test::grid_t g = star_test::whole_cylinder(layout(GetParam()));
  std::set<std::array<long, 3>> points;
  const auto key = [](const std::array<double, 3>& p) {
    return std::array<long, 3>{std::lround(p[0] * 1e9), std::lround(p[1] * 1e9), std::lround(p[2] * 1e12)};
  };
  for (const auto& p : g.vertices) points.insert(key(p));
  for (const auto& p : g.vertices) EXPECT_TRUE(points.count(key({p[0], -p[1], p[2]}))) << p[0] << " " << p[1];
  // A column centred on the stagnation line, its far face 12 mm off the
  // wall, and one on the rear axis, its far face 0.4 m off.
  double nose = 0.0, rear = 0.0;
  for (const auto& b : g.boundaries) {
    const auto c = centre_xy(g, b.vertex);
    if (b.name != "inflow" && b.name != "outflow") continue;
    if (std::fabs(c[1]) < 1e-12) {
      EXPECT_EQ(b.name, c[0] < 0.0 ? "inflow" : "outflow");
      (c[0] < 0.0 ? nose : rear) += std::fabs(c[0]);
    }
    // Ahead of the shoulders the stream enters; well behind them it leaves.
    if (c[0] < 0.0) {
      EXPECT_EQ(b.name, "inflow");
    }
    if (c[0] > 0.25) {
      EXPECT_EQ(b.name, "outflow");
    }
  }
  // The chords' midpoints lie within a tenth of those heights (12 columns).
  nose -= 0.02 * std::cos(M_PI / GetParam());
  EXPECT_NEAR(nose, 0.012, 1.2e-3);
  EXPECT_NEAR(rear, 0.42, 4.2e-2);
}

INSTANTIATE_TEST_SUITE_P(Columns, WholeCylinder, testing::Values(12, 90, 180));
