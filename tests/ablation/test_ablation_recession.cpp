// The receding surface and the grid that follows it, through the whole
// program:
// - with a constant B'c the surface recedes by r dt each step (r = B'c C_H /
//   rho), the column's interior follows linearly (uniaxial strain between
//   sliding sides and a fixed back) and the total after N steps is N r dt;
//   with no heat entering the wall a uniform temperature stays uniform on
//   the moving grid;
// - a node on the edge of two receding faces moves by the mean of their
//   recessions, a node where a receding face meets a fixed wall with the
//   receding face;
// - a pyrolysing solid with all four systems gives the same fields on 1, 2
//   and 4 ranks, and N steps, a restart and N more steps (on another rank
//   count) equal 2N steps, the grid included.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "solid_runs.h"
#include "solid_tables.h"

using namespace solid_test;
using star_test::shape_e;

namespace {

constexpr double kL = 0.01, kW = 0.001;
constexpr double kCh = 0.2, kBc = 0.1, kRho = 1000.0, kHw = 1e6;
constexpr double kRate = kBc * kCh / kRho;  // [m/s]

// A wall that recedes at kRate and takes no heat (H_r = (1 + B'c) h_w, h_c = 0).
std::string receding() { return "-conv 0.2 -Hr 1.1e6"; }

class Recession : public SolidRuns {
 protected:
  // Sides "symmetry" unless named in `walls`; "ymin".."zmax" by default.
  static void slide(case_t* c, std::initializer_list<const char*> sides)
  {
    for (const char* s : sides) c->kinds[s] = "symmetry";
  }

  run_t solid(int np, const std::string& name, const star_test::grid_t& grid, case_t c)
  {
    dir_ = folder(name, grid);
    solid_tables::write_isenthalpic(dir_, 1e-5, kBc, kHw);
    return run_in(np, dir_, input_of(c));
  }

  std::map<std::uint32_t, std::vector<double>> grid_set(const std::string& set, int np)
  {
    return saved_values(dir_ + "/out", set, np > 0 ? np : 1, 3);
  }

  std::string dir_;
};

case_t inert_column(int steps, double dt)
{
  case_t c;
  c.material = "-kappa 1 -rcp 1e6 -Ts 1000 -char char.tbl -Btable bprime.tbl " +
               solid_tables::component(kRho, kRho, 1.0, 1000.0, 300.0, 1.0, 1.0);
  c.walls = {{"xmin", receding()}};
  c.solve = "-unsteady " + std::to_string(steps) + " " + std::to_string(dt) + " -iterations 8";
  c.system = "-iteration.convergence -8";
  c.extra = "--system -name grid -type ablation.grid.movement -iteration.convergence -8\n";
  return c;
}

TEST_F(Recession, ConstantRateRecedesBySumOfRDtAndTheInteriorFollowsLinearly)
{
  const int steps = 4;
  const double dt = 0.5;
  const star_test::grid_t grid = star_test::box(8, 1, 1, shape_e::hexa, {kL, kW, kW});
  case_t c = inert_column(steps, dt);
  slide(&c, {"ymin", "ymax", "zmin", "zmax"});
  const run_t r = solid(0, "column", grid, c);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto total = grid_set("block-grid", 0), last = grid_set("block-grid+unsteady", 0);
  ASSERT_EQ(total.size(), grid.vertices.size());
  const double step = kRate * dt;
  for (const auto& [n, u] : total) {
    const double x = grid.vertices.at(n)[0];
    SCOPED_TRACE(x);
    EXPECT_NEAR(u[0], steps * step * (1 - x / kL), 1e-5 * steps * step);
    EXPECT_NEAR(u[1], 0.0, 1e-5 * steps * step);
    EXPECT_NEAR(u[2], 0.0, 1e-5 * steps * step);
    EXPECT_NEAR(last.at(n)[0], step * (1 - x / kL), 1e-5 * step);
  }
  // The moving grid carries a uniform temperature along unchanged.
  for (const auto& [n, T] : r.T) EXPECT_NEAR(T, 1000.0, 1e-9);
  EXPECT_NE(r.out.find("Ablation grid-movement"), std::string::npos);
}

TEST_F(Recession, AnEdgeNodeMovesByTheMeanOfItsTwoFaces)
{
  const double dt = 0.5, step = kRate * dt;
  const star_test::grid_t grid = star_test::box(4, 4, 1, shape_e::hexa, {0.004, 0.004, 0.001});
  case_t c = inert_column(1, dt);
  c.walls["ymin"] = receding();
  slide(&c, {"zmin", "zmax"});
  const run_t r = solid(0, "edge", grid, c);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto u = grid_set("block-grid+unsteady", 0);
  ASSERT_EQ(u.size(), grid.vertices.size());
  int edge = 0;
  for (const auto& [n, d] : u) {
    const auto& p = grid.vertices.at(n);
    const bool x0 = p[0] < 1e-9, y0 = p[1] < 1e-9;
    if (!x0 && !y0) continue;
    SCOPED_TRACE(std::to_string(p[0]) + " " + std::to_string(p[1]));
    const double expected[3] = {x0 ? (y0 ? step / 2 : step) : 0.0, y0 ? (x0 ? step / 2 : step) : 0.0, 0.0};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], expected[k], 1e-6 * step);
    edge += x0 && y0;
  }
  EXPECT_EQ(edge, 2);
}

// A pyrolysing column with a receding wall and all four systems.
case_t pyrolysing(int steps, double dt)
{
  case_t c;
  c.material = "-Ts 1500 " + solid_tables::table_words() +
               "-perm.v 1e-12 -perm.c 1e-11 -porosity.v 0.1 -porosity.c 0.4 " +
               solid_tables::component(1200.0, 600.0, 2.0, 2000.0, 500.0, 1.5, 1.0);
  c.walls = {{"xmin", "-conv 0.2 -Hr 3e6 -Pg 1e5"}};
  c.kinds = {{"ymin", "symmetry"}, {"ymax", "symmetry"}, {"zmin", "symmetry"}, {"zmax", "symmetry"}};
  c.solve = "-unsteady " + std::to_string(steps) + " " + std::to_string(dt) + " -iterations 40 -Pg 1e5 -Ts 1500";
  c.system = "-iteration.convergence -9";
  c.extra =
      "--system -name decomposition -type ablation.decomposition -iteration.convergence -9\n"
      "--system -name gas -type ablation.gas -iteration.convergence -9\n"
      "--system -name grid -type ablation.grid.movement -iteration.convergence -9\n";
  return c;
}

struct fields_t {
  std::map<std::uint32_t, double> T, rho, P;
  std::map<std::uint32_t, std::vector<double>> u;
};

fields_t fields_in(const std::string& out, int np)
{
  const int ranks = np > 0 ? np : 1;
  return {saved_nodes(out, "block-solid", ranks), saved_nodes(out, "block-decomposition", ranks),
          saved_nodes(out, "block-gas", ranks), saved_values(out, "block-grid", ranks, 3)};
}

// The largest relative difference of every field.
void expect_close(const fields_t& a, const fields_t& b, double tolerance)
{
  EXPECT_LT(max_difference(a.T, b.T), tolerance * 1500);
  EXPECT_LT(max_difference(a.rho, b.rho), tolerance * 1200);
  EXPECT_LT(max_difference(a.P, b.P), tolerance * 1e5);
  double du = a.u.size() == b.u.size() ? 0.0 : INFINITY, scale = 0.0;
  for (const auto& [n, v] : a.u)
    for (int k = 0; k < 3; ++k) {
      scale = std::max(scale, std::fabs(v[k]));
      du = std::max(du, b.u.count(n) ? std::fabs(v[k] - b.u.at(n)[k]) : INFINITY);
    }
  EXPECT_GT(scale, 0.0);
  EXPECT_LT(du, tolerance * scale);
}

TEST_F(Recession, PyrolysingSolidAgreesOnOneTwoAndFourRanks)
{
  const star_test::grid_t grid = star_test::box(8, 2, 2, shape_e::hexa, {kL, 2 * kW, 2 * kW});
  fields_t first;
  for (int np : {1, 2, 4}) {
    SCOPED_TRACE(np);
    const run_t r = solid(np, "ranks" + std::to_string(np), grid, pyrolysing(3, 0.2));
    ASSERT_EQ(r.status, 0) << r.err;
    const fields_t f = fields_in(dir_ + "/out", np);
    ASSERT_EQ(f.rho.size(), grid.vertices.size());
    // The solid decomposed and the surface receded.
    double lowest = INFINITY;
    for (const auto& [n, v] : f.rho) lowest = std::min(lowest, v);
    EXPECT_LT(lowest, 1199.0);
    if (np == 1)
      first = f;
    else
      expect_close(first, f, 1e-6);
  }
}

TEST_F(Recession, StepsThenARestartThenStepsEqualTheWholeRun)
{
  const star_test::grid_t grid = star_test::box(8, 2, 2, shape_e::hexa, {kL, 2 * kW, 2 * kW});
  const run_t whole = solid(0, "whole", grid, pyrolysing(4, 0.2));
  ASSERT_EQ(whole.status, 0) << whole.err;
  const fields_t all = fields_in(dir_ + "/out", 0);
  const int pairs[2][2] = {{0, 0}, {2, 1}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::to_string(p[0]) + " then " + std::to_string(p[1]));
    const std::string name = "restart" + std::to_string(p[0]) + std::to_string(p[1]);
    const run_t first = solid(p[0], name, grid, pyrolysing(2, 0.2));
    ASSERT_EQ(first.status, 0) << first.err;
    std::filesystem::create_directories(dir_ + "/again");
    case_t c = pyrolysing(2, 0.2);
    c.solve += " -load.path out/";
    std::string text = input_of(c);
    text.replace(text.find("-save.path out/"), 15, "-save.path again/");
    std::ofstream(dir_ + "/case.inp") << text;
    const auto r = kavex(p[1], dir_, {"--f", "case.inp"});
    ASSERT_EQ(r.status, 0) << r.err;
    expect_close(all, fields_in(dir_ + "/again", p[1]), 1e-6);
  }
}

}  // namespace
