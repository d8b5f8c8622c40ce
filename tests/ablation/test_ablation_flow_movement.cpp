// The grid movement beside a flow, through the whole program: walls that
// give "-node_y" f move their nodes by f y in the flow loop's sub-solve
// (once, after the first iteration of a steady run), the interior follows
// the pseudo-elastic solve, and the steady flow then converges to the flow
// of a run started on the deformed grid. On a diverging channel whose
// upper wall takes u_y = 0.1 y and u_x = 0 the exact movement is the affine
// y -> 1.1 y, so the deformed grid is known: both steady flows agree on 1,
// 2 and 4 ranks. A displacement component that no boundary holds is
// refused at set-up.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "solid_runs.h"

using namespace solid_test;
using star_test::shape_e;

namespace {

star_test::grid_t channel(double stretch)
{
  return star_test::box(12, 6, 1, shape_e::hexa, {1, 0.5, 0.1}, [stretch](std::array<double, 3> p) {
    return std::array<double, 3>{p[0], stretch * p[1] * (1 + 0.3 * p[0]), p[2]};
  });
}

std::string input(const std::string& bcs, bool moves)
{
  std::string text = "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n" + bcs +
                     "--solve -eos air -p 1e4 -T 300 -Mach 2 -time.march implicit.petsc -iterations 300 "
                     "-save.path out/ -save 100000\n"
                     "--table -name t -prefix ./t -ray 0 0.3 0.05 1 0 0 -interval 100000\n"
                     "--system -name flow -type ideal.gas.mf.inviscid -time.step 1 50 cfl.linear 50 "
                     "-iteration.convergence -11 -table t p u v\n"
                     "--uns -name tube -prefix.starcd grid\n";
  if (moves) text += "--system -name grid -type ablation.grid.movement\n";
  return text;
}

const char* const kHeld =
    "--bc -name xmin -type fixed -node_x 0\n--bc -name xmax -type extrap -node_x 0\n"
    "--bc -name ymin -type impermeable.wall -node_y 0\n--bc -name ymax -type impermeable.wall -node_x 0 -node_y 0.1\n"
    "--bc -name zmin -type symmetry -node_z 0\n--bc -name zmax -type symmetry -node_z 0\n";

// The rows of the table along the ray: x, y, z, l, p, u, v.
std::vector<std::vector<double>> rows_of(const std::string& path)
{
  std::vector<std::vector<double>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::vector<double> v;
    double x;
    while (s >> x) v.push_back(x);
    rows.push_back(v);
  }
  return rows;
}

// The largest difference of the flow columns of two tables, relative to the
// pressure and to the free-stream speed.
double difference(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b)
{
  if (a.size() != b.size() || a.empty()) return INFINITY;
  double d = 0.0;
  for (std::size_t r = 0; r < a.size(); ++r) {
    if (a[r].size() != 7 || b[r].size() != 7) return INFINITY;
    d = std::max(d, std::fabs(a[r][4] - b[r][4]) / 1e4);
    for (int k : {5, 6}) d = std::max(d, std::fabs(a[r][k] - b[r][k]) / 700.0);
  }
  return d;
}

class FlowMovement : public SolidRuns {};

TEST_F(FlowMovement, SteadyFlowOnTheMovedGridEqualsTheFlowStartedThere)
{
  const run_t started = run_in(0, folder("deformed", channel(1.1)), input(kHeld, false));
  ASSERT_EQ(started.status, 0) << started.err;
  const auto expected = rows_of(root_ + "/deformed/t.tbl");
  ASSERT_GE(expected.size(), 10u);
  for (int np : {1, 2, 4}) {
    SCOPED_TRACE(np);
    const std::string dir = folder("moving" + std::to_string(np), channel(1.0));
    const run_t moved = run_in(np, dir, input(kHeld, true));
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_NE(moved.out.find("Ablation grid-movement"), std::string::npos);
    EXPECT_LT(difference(rows_of(dir + "/t.tbl"), expected), 1e-8);
  }
  // Without the movement the flow differs: the channel diverges less.
  const run_t fixed = run_in(0, folder("fixed", channel(1.0)), input(kHeld, false));
  ASSERT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_GT(difference(rows_of(root_ + "/fixed/t.tbl"), expected), 1e-3);
}

TEST_F(FlowMovement, AComponentHeldNowhereIsRefused)
{
  const char* const bcs =
      "--bc -name xmin -type fixed\n--bc -name xmax -type extrap\n"
      "--bc -name ymin -type impermeable.wall -node_y 0\n--bc -name ymax -type impermeable.wall -node_y 0.1\n"
      "--bc -name zmin -type symmetry -node_z 0\n--bc -name zmax -type symmetry -node_z 0\n";
  for (int np : {0, 2}) {
    SCOPED_TRACE(np);
    const run_t r = run_in(np, folder("free" + std::to_string(np), channel(1.0)), input(bcs, true));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("holds no x component anywhere: give a boundary -node_x"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("holds no y component"), std::string::npos) << r.err;
  }
}

}  // namespace
