// Heating of a solid in time through the whole program: a column against
// the erfc solutions of the semi-infinite solid (fixed surface temperature,
// constant flux) at first order in the step and second order in the
// spacing; the heat a flux wall brings, sum of m_b dT_b = q A t, with the
// consistent and the lumped heat capacity, on hexahedra, tetrahedra and in
// an axisymmetric solid, and without conduction ("-lumped.heat"); the lumped step independent of the iteration
// count; 1, 2 and 4 ranks agreeing; N steps, a restart and N more equal to
// 2N steps, also on another rank count.
#include <gtest/gtest.h>

#include <cmath>

#include "solid_runs.h"

using namespace solid_test;
using star_test::shape_e;

namespace {

// Runs the whole program on generated grids and holds the node temperatures it returns against
// closed-form solutions, an integral heat balance or a second run. The column helper builds a
// grid, writes its case, runs it and leaves the grid in the fixture, where the error helper looks
// up the position of each node; an error must therefore be taken before a column of another size
// replaces that grid. The closed forms are valid for one solid only, so the diffusivity here has
// to agree with the -kappa and -rcp words of the material lines.
constexpr double kAlpha = 1e-6;  // kappa 1, rho c 1e6
constexpr double kPi = 3.14159265358979323846;

// Needs t > 0. At t = 1 s the length 2 sqrt(alpha t) is 2 mm, so at the far end of the 10 mm
// column erfc(5) leaves about 1.5e-9 K and the finite column can be compared with a semi-infinite
// solid.
double fixed_surface(double x, double t) { return 300 + 1000 * std::erfc(x / (2 * std::sqrt(kAlpha * t))); }
double constant_flux(double x, double t)
{
  // The length s is a divisor below, so t must be above 0. At x = 0 and t = 1 s the last term
  // vanishes and the surface stands at 300 + 2e5 * 5.642e-4 = 412.8 K.
  const double q = 1e5, k = 1.0, s = 2 * std::sqrt(kAlpha * t);
  return 300 + 2 * q / k * std::sqrt(kAlpha * t / kPi) * std::exp(-x * x / (s * s)) - q * x / k * std::erfc(x / s);
}

class Transient : public SolidRuns {
 protected:
  // A column [0, 0.01] of n hexahedra heated at x = 0 by `wall` for steps of dt.
  run_t column(int np, const std::string& name, int n, int steps, double dt, const std::string& wall,
               const std::string& more = "")
  {
    grid_ = star_test::box(n, 1, 1, shape_e::hexa, {0.01, 0.001, 0.001});
    case_t c;
    c.material = "-kappa 1 -rcp 1e6 -Ts 300";
    c.walls = {{"xmin", wall}};
    // std::to_string writes six decimals: 0.0025 becomes 0.002500 without loss, but a step such as
    // 1/3 would be cut and the run would end slightly off the time handed to error().
    c.solve = "-unsteady " + std::to_string(steps) + " " + std::to_string(dt) + " -iterations 4 " + more;
    c.system = "-iteration.convergence -9";
    return run(np, name, grid_, c);
  }
  template <class F>
  double error(const run_t& r, double t, F&& exact)
  {
    // The loop below visits only the nodes that the run returned, so a missing node would go
    // unnoticed without this count.
    EXPECT_EQ(r.T.size(), grid_.vertices.size());
    double e = 0.0;
    for (const auto& [n, T] : r.T) e = std::max(e, std::fabs(T - exact(grid_.vertices.at(n)[0], t)));
    return e;
  }
  star_test::grid_t grid_;
};

TEST_F(Transient, ErfcAtFirstOrderInTheStepAndSecondInTheSpacing)
{
  struct wall_case {
    const char* name;
    const char* wall;
    double (*exact)(double, double);
  };
  const wall_case walls[] = {{"ts", "-Ts 1300", fixed_surface}, {"qs", "-qs 1e5", constant_flux}};
  for (const wall_case& w : walls) {
    SCOPED_TRACE(w.name);
    double space[2], time[2];
    for (int level = 0; level < 2; ++level) {
      // Level 0 means 20 cells of 0.5 mm or 10 steps of 0.1 s, level 1 twice as many. The
      // resolution not being measured stays fine, 400 steps or 200 cells, so that its own error
      // hardly disturbs the ratio.
      const int n = 20 << level, steps = 10 << level;
      const run_t fine_steps = column(1, std::string(w.name) + "h" + std::to_string(n), n, 400, 0.0025, w.wall);
      ASSERT_EQ(fine_steps.status, 0) << fine_steps.err;
      space[level] = error(fine_steps, 1.0, w.exact);
      const run_t fine_grid = column(1, std::string(w.name) + "t" + std::to_string(steps), 200, steps, 1.0 / steps, w.wall);
      ASSERT_EQ(fine_grid.status, 0) << fine_grid.err;
      time[level] = error(fine_grid, 1.0, w.exact);
    }
    // Halving the spacing should quarter the error, log2(4) = 2, and halving the step should halve
    // it, log2(2) = 1. The bound 1.8 still asks for a factor of about 3.5.
    EXPECT_GT(std::log2(space[0] / space[1]), 1.8) << space[0] << " " << space[1];
    EXPECT_NEAR(std::log2(time[0] / time[1]), 1.0, 0.1) << time[0] << " " << time[1];
    EXPECT_LT(space[1], 3.0);
  }
}

TEST_F(Transient, OneTwoAndFourRanksAgree)
{
  run_t runs[3];
  const int ranks[3] = {1, 2, 4};
  for (int k = 0; k < 3; ++k) {
    runs[k] = column(ranks[k], "np" + std::to_string(ranks[k]), 40, 20, 0.05, "-qs 1e5");
    ASSERT_EQ(runs[k].status, 0) << runs[k].err;
  }
  EXPECT_LT(max_difference(runs[0].T, runs[1].T), 1e-9);
  EXPECT_LT(max_difference(runs[0].T, runs[2].T), 1e-9);
  // Agreement alone would also hold for three equally wrong runs, so one is checked against the
  // formula; all three used the same column, so grid_ still fits.
  EXPECT_LT(error(runs[2], 1.0, constant_flux), 1.0);
}

// The heat a node holds per kelvin: rho c int N_b over the elements around
// it, from the written grid (axis-aligned hexahedra or tetrahedra), with
// the weight y in axisymmetric runs.
std::vector<double> node_capacity(const star_test::grid_t& g, double rc, bool axisymmetric)
{
  std::vector<double> m(g.vertices.size(), 0.0);
  for (const auto& cell : g.cells) {
    // A tetrahedron is stored as a hexahedron with repeated corners; its four distinct vertices
    // are in slots 0, 1, 2 and 4. Vertex numbers in cells start at 1, hence the - 1 at each
    // lookup.
    const bool tetra = cell[2] == cell[3] && cell[4] == cell[7];
    if (tetra) {
      const long v[4] = {cell[0], cell[1], cell[2], cell[4]};
      const auto& p0 = g.vertices[v[0] - 1];
      double e[3][3];
      for (int i = 0; i < 3; ++i)
        for (int d = 0; d < 3; ++d) e[i][d] = g.vertices[v[i + 1] - 1][d] - p0[d];
      const double V = std::fabs(e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                                 e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                                 e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0])) / 6;
      // A linear shape function integrates to V / 4 over a tetrahedron. No weight y enters here,
      // so this branch holds for planar runs only.
      for (long n : v) m[n - 1] += rc * V / 4;
      continue;
    }
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (long n : cell)
      for (int d = 0; d < 3; ++d) lo[d] = std::min(lo[d], g.vertices[n - 1][d]), hi[d] = std::max(hi[d], g.vertices[n - 1][d]);
    const double hx = hi[0] - lo[0], hy = hi[1] - lo[1], hz = hi[2] - lo[2];
    for (long n : cell) {
      // Exact comparison works because lo and hi are copies of the same coordinates. The weighted
      // integral of N_b y is hy (2 y + other) / 6: for y from 0.05 to 0.055 the two ends get
      // 1.2917e-4 and 1.3333e-4, together 2.625e-4 = (0.055^2 - 0.05^2) / 2.
      const double y = g.vertices[n - 1][1], other = y == lo[1] ? hi[1] : lo[1];
      m[n - 1] += rc * (hx / 2) * (hz / 2) * (axisymmetric ? hy * (2 * y + other) / 6 : hy / 2);
    }
  }
  return m;
}

TEST_F(Transient, AFluxWallBringsItsHeat)
{
  struct heat_case {
    const char* name;
    shape_e shape;
    bool axisymmetric;
    const char* system;
  };
  const heat_case cases[] = {{"hexa", shape_e::hexa, false, ""},
                             {"hexa-lumped", shape_e::hexa, false, "-lumped.mass"},
                             {"hexa-no-conduction", shape_e::hexa, false, "-lumped.heat"},
                             {"tetra", shape_e::tetra, false, ""},
                             {"tetra-lumped", shape_e::tetra, false, "-lumped.mass"},
                             {"axisymmetric", shape_e::hexa, true, ""},
                             {"axisymmetric-lumped", shape_e::hexa, true, "-lumped.mass"}};
  const double q = 1e5, rc = 1e6, t = 1.0;
  for (const heat_case& h : cases) {
    SCOPED_TRACE(h.name);
    const double y0 = h.axisymmetric ? 0.05 : 0.0;
    const star_test::grid_t grid = star_test::box(4, 2, 2, h.shape, {0.02, 0.01, 0.01}, [&](std::array<double, 3> p) {
      return std::array<double, 3>{p[0], p[1] + y0, p[2]};
    });
    case_t c;
    c.material = "-kappa 1 -rcp 1e6 -Ts 300";
    c.walls = {{"xmin", "-qs 1e5"}};
    c.solve = std::string("-unsteady 10 0.1 -iterations 6") + (h.axisymmetric ? " -axisymmetric" : "");
    c.system = std::string("-iteration.convergence -12 ") + h.system;
    const run_t r = run(2, h.name, grid, c);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<double> m = node_capacity(grid, rc, h.axisymmetric);
    double heat = 0.0;
    // One set of capacities serves both mass forms: the shape functions sum to 1, so the rows of
    // the consistent matrix add up to the lumped entries.
    for (const auto& [n, T] : r.T) heat += m.at(n) * (T - 300);
    // The axisymmetric area is per radian, the integral of y dy dz: 0.01 * (0.06^2 - 0.05^2) / 2 =
    // 5.5e-6, which makes the heat 0.55. The planar face of 1e-4 m2 takes in 10 J.
    const double area = h.axisymmetric ? 0.01 * ((y0 + 0.01) * (y0 + 0.01) - y0 * y0) / 2 : 1e-4;
    EXPECT_NEAR(heat, q * area * t, 1e-8 * q * area * t);
  }
}

TEST_F(Transient, TheLumpedStepDoesNotDependOnTheIterations)
{
  run_t runs[2];
  for (int k = 0; k < 2; ++k) {
    grid_ = star_test::box(6, 2, 1, shape_e::prism, {0.01, 0.004, 0.002});
    case_t c;
    c.material = "-kappa 1 -rcp 1e6 -Ts 300";
    c.walls = {{"xmin", "-qs 1e5"}, {"xmax", "-Ts 300"}};
    c.solve = k == 0 ? "-unsteady 20 0.02 -iterations 1" : "-unsteady 20 0.02 -iterations 5";
    c.system = "-lumped.mass";
    runs[k] = run(1, "lumped" + std::to_string(k), grid_, c);
    ASSERT_EQ(runs[k].status, 0) << runs[k].err;
  }
  EXPECT_LT(max_difference(runs[0].T, runs[1].T), 1e-9);
  double rise = 0.0;
  for (const auto& [n, T] : runs[0].T) rise = std::max(rise, T - 300);
  // Two runs that never left 300 K would agree as well; this makes sure the flux really heated the
  // solid.
  EXPECT_GT(rise, 10.0);
}

TEST_F(Transient, StepsThenARestartThenStepsEqualTheWholeRun)
{
  const run_t whole = column(1, "whole", 16, 10, 0.1, "-qs 1e5");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const int pairs[3][2] = {{1, 1}, {2, 4}, {4, 1}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::to_string(p[0]) + " then " + std::to_string(p[1]));
    const std::string name = "restart" + std::to_string(p[0]) + std::to_string(p[1]);
    const run_t first = column(p[0], name, 16, 5, 0.1, "-qs 1e5");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string dir = root_ + "/" + name;
    std::filesystem::create_directories(dir + "/again");
    case_t c;
    c.material = "-kappa 1 -rcp 1e6 -Ts 300";
    c.walls = {{"xmin", "-qs 1e5"}};
    c.solve = "-unsteady 5 0.1 -iterations 4 -load.path out/";
    c.system = "-iteration.convergence -9";
    std::string text = input_of(c);
    // The second half loads from out/ and must save elsewhere, or its files would mix with those
    // it started from. The 15 characters replaced are exactly "-save.path out/"; were they absent,
    // replace() would throw.
    text.replace(text.find("-save.path out/"), 15, "-save.path again/");
    std::ofstream(dir + "/case.inp") << text;
    const auto r = kavex(p[1], dir, {"--f", "case.inp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto T = saved_nodes(dir + "/again", "block-solid", p[1]);
    EXPECT_LT(max_difference(whole.T, T), 1e-9);
    // The iteration count carries on through the restart, 5 + 5, instead of beginning again at 1.
    EXPECT_NE(r.out.find("save: 10 iteration"), std::string::npos) << r.out;
  }
}

}  // namespace
