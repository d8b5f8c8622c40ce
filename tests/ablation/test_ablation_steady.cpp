// Steady conduction in the solid through the whole program, against exact
// solutions: linear temperatures reproduced at the nodes of distorted
// elements of every shape (the adiabatic sides have no thermal option); the
// heat flux of "-qs" leaving by radiation, T = (q / e sigma)^(1/4) at the
// radiating face and q L / k more at the heated one; a Robin face; a
// convective face whose wall enthalpy is linear in T, alone and with
// radiation, both with and without surface recession; the shell of an
// axisymmetric solid, T = A + B ln r, at second order; the surface heat flux
// items; and 1, 2 and 4 ranks agreeing. Every assembly of these runs adds
// into the exact preallocation of its matrix: PETSc stops a run whose
// insertion would allocate ("caused a malloc"), so each passing run is
// also a run whose assembly never allocated.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "cgns_grid.h"
#include "solid_runs.h"

using namespace solid_test;
using star_test::shape_e;

namespace {

constexpr double kSigma = 5.6703744e-8;
constexpr double kPi = 3.14159265358979323846;

// Moves the inner nodes of the unit cube; the six faces stay planes.
std::array<double, 3> bend(std::array<double, 3> p)
{
  const double b = 0.08 * std::sin(kPi * p[0]) * std::sin(kPi * p[1]) * std::sin(kPi * p[2]);
  return {p[0] + b, p[1] + 0.7 * b, p[2] - 0.5 * b};
}

// Every node's temperature against f(x, y, z) of its vertex.
template <class F>
double worst(const star_test::grid_t& grid, const run_t& r, F&& f)
{
  EXPECT_EQ(r.T.size(), grid.vertices.size());
  double e = 0.0;
  for (const auto& [n, T] : r.T) {
    const auto& p = grid.vertices.at(n);
    e = std::max(e, std::fabs(T - f(p[0], p[1], p[2])));
  }
  return e;
}

class Steady : public SolidRuns {};

TEST_F(Steady, LinearTemperaturesAreExactOnDistortedElementsOfEveryShape)
{
  struct shape_case {
    const char* name;
    shape_e shape;
    std::vector<int> ranks;
  };
  const shape_case shapes[] = {{"hexa", shape_e::hexa, {1, 2, 4}},
                               {"tetra", shape_e::tetra, {1}},
                               {"prism", shape_e::prism, {1}},
                               {"pyramid", shape_e::pyramid, {1}}};
  case_t c;
  c.walls = {{"xmin", "-Ts 300"}, {"xmax", "-Ts 500"}};
  for (const shape_case& s : shapes)
    for (int np : s.ranks) {
      SCOPED_TRACE(std::string(s.name) + " on " + std::to_string(np));
      const star_test::grid_t grid = star_test::box(3, 3, 3, s.shape, {1, 1, 1}, bend);
      const run_t r = run(np, std::string(s.name) + std::to_string(np), grid, c);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      // The summaries of the gas and of the system.
      EXPECT_NE(r.out.find("# Equilbirum tabulated ideal gas\n"), std::string::npos);
      EXPECT_NE(r.out.find("# Abaltion energy-equation\n"), std::string::npos);
      EXPECT_LT(worst(grid, r, [](double x, double, double) { return 300 + 200 * x; }), 1e-8);
    }
  // The same grid from a CGNS file.
  const star_test::grid_t grid = star_test::box(3, 3, 3, shape_e::hexa, {1, 1, 1}, bend);
  const std::string dir = folder("cgns", grid);
  cgns_test::write({grid}, dir + "/grid.cgns");
  c.grid = "-prefix.cgns grid";
  const run_t r = run_in(2, dir, input_of(c));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LT(worst(grid, r, [](double x, double, double) { return 300 + 200 * x; }), 1e-8);
}

TEST_F(Steady, RadiativeEquilibriumBehindAConductingSlab)
{
  const double q = 2e4, e = 0.8, k = 2.0, L = 0.05;
  case_t c;
  c.walls = {{"xmin", "-qs 2e4"}, {"xmax", "-rad.eq 0.8"}};
  c.solve = "-iterations 60 -save 100000";
  c.system = "-iteration.convergence -13";
  const star_test::grid_t grid = star_test::box(5, 1, 1, shape_e::hexa, {L, 0.01, 0.01});
  const run_t r = run(2, "radiation", grid, c);
  ASSERT_EQ(r.status, 0) << r.err;
  const double TL = std::pow(q / (e * kSigma), 0.25);
  EXPECT_LT(worst(grid, r, [&](double x, double, double) { return TL + q * (L - x) / k; }), 1e-7 * TL);
}

TEST_F(Steady, RobinFace)
{
  const double A = 50, g = 2e4, k = 2.0, L = 0.04, T0 = 400;
  case_t c;
  c.walls = {{"xmin", "-Ts 400"}, {"xmax", "-robin 50 2e4"}};
  const star_test::grid_t grid = star_test::box(4, 1, 1, shape_e::tetra, {L, 0.01, 0.01});
  const run_t r = run(1, "robin", grid, c);
  ASSERT_EQ(r.status, 0) << r.err;
  const double TL = (g + k * T0 / L) / (A + k / L);
  EXPECT_LT(worst(grid, r, [&](double x, double, double) { return T0 + (TL - T0) * x / L; }), 1e-9 * TL);
}

// A wall enthalpy h_w = 1200 T and no char consumption, at one pressure.
void write_tables(const std::string& dir)
{
  std::ofstream(dir + "/b.dat") << "/ T B'g p B'c hw\n200 0 1e5 0 240000\n5000 0 1e5 0 6000000\n";
  std::ofstream(dir + "/char.dat") << "200 1000 2e5 1 1 1 0 0\n5000 1500 9e6 1 1 1 0 0\n";
  std::ofstream(dir + "/cp.dat") << "200 1000\n5000 1000\n";
}

TEST_F(Steady, ConvectiveWallReachesTheRecoveryTemperature)
{
  const double c_h = 1200.0, Hr = 3.6e6, C = 0.05;
  // The wall balance C (Hr - c T) = e sigma (T^4 - Tinf^4), by bisection.
  const double e = 0.9, Tinf = 300;
  double lo = 300, hi = 3000;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (C * (Hr - c_h * mid) - e * kSigma * (std::pow(mid, 4) - std::pow(Tinf, 4)) > 0 ? lo : hi) = mid;
  }
  struct wall_case {
    const char* name;
    const char* walls;
    const char* solve;
    double T;
  };
  const wall_case cases[] = {
      {"conv", "-conv 0.05 -Hr 3.6e6", "-no.recession", Hr / c_h},
      {"balance", "-conv 0.05 -Hr 3.6e6", "", Hr / c_h},
      {"radiating", "-rad.eq 0.9 -conv 0.05 -Hr 3.6e6 -T.inf 300", "-no.recession", 0.5 * (lo + hi)},
  };
  for (const wall_case& w : cases) {
    SCOPED_TRACE(w.name);
    case_t c;
    c.material = "-kappa 2 -Btable b.dat -char char.dat -rs 1500 -cp.table cp.dat";
    c.walls = {{"xmin", w.walls}};
    c.solve = std::string("-iterations 60 ") + w.solve;
    c.system = "-iteration.convergence -13";
    const star_test::grid_t grid = star_test::box(3, 2, 1, shape_e::prism, {0.03, 0.02, 0.01});
    const std::string dir = folder(w.name, grid);
    write_tables(dir);
    const run_t r = run_in(2, dir, input_of(c));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(worst(grid, r, [&](double, double, double) { return w.T; }), 1e-7 * w.T);
    const bool receding = std::string(w.solve).empty();
    EXPECT_EQ(r.out.find("wrn 0173") != std::string::npos || r.err.find("wrn 0173") != std::string::npos, receding)
        << r.out << r.err;
  }
}

TEST_F(Steady, AxisymmetricShellFollowsTheLogarithm)
{
  const double r1 = 0.1, r2 = 0.3, T1 = 400, T2 = 300;
  const auto exact = [&](double, double r, double) { return T1 + (T2 - T1) * std::log(r / r1) / std::log(r2 / r1); };
  double errors[2] = {0, 0};
  for (int level = 0; level < 2; ++level) {
    const int n = 8 << level;
    const star_test::grid_t grid = star_test::box(1, n, 1, shape_e::hexa, {0.01, 1, 0.01}, [&](std::array<double, 3> p) {
      return std::array<double, 3>{p[0], r1 + (r2 - r1) * p[1], p[2]};
    });
    case_t c;
    c.walls = {{"ymin", "-Ts 400"}, {"ymax", "-Ts 300"}};
    c.solve = "-iterations 8 -axisymmetric";
    const run_t r = run(1, "shell" + std::to_string(n), grid, c);
    ASSERT_EQ(r.status, 0) << r.err;
    errors[level] = worst(grid, r, exact);
  }
  EXPECT_LT(errors[1], 0.05);
  const double order = std::log2(errors[0] / errors[1]);
  EXPECT_GT(order, 1.8) << errors[0] << " " << errors[1];
}

// The rows of a table file (x, y, z, l and the columns), one per point: a
// ray along a cell edge meets every point in each cell around it.
std::vector<std::vector<double>> table_rows(const std::string& path)
{
  std::vector<std::vector<double>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::vector<double> row;
    double v = 0;
    while (s >> v) row.push_back(v);
    if (rows.empty() || row.size() < 4 || row[3] != rows.back()[3]) rows.push_back(row);
  }
  return rows;
}

TEST_F(Steady, SurfaceHeatFluxIsTheHeatEnteringTheSolid)
{
  const double k = 2.0, L = 1.0;
  case_t c;
  c.walls = {{"xmin", "-Ts 300"}, {"xmax", "-Ts 500"}, {"ymin", "-qs 750"}};
  c.system = "-table line Ts qs";
  c.extra = "--table -name line -prefix ./line -ray 0 0 0.5 1 0 0\n";
  // Along y = 0 the flux wall ymin meets the two fixed faces: its inner
  // nodes give the imposed flux, its ends the fixed faces' balance.
  const star_test::grid_t grid = star_test::box(4, 2, 2, shape_e::hexa, {L, 0.5, 1});
  const std::string dir = folder("flux", grid);
  const run_t r = run_in(1, dir, input_of(c));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = table_rows(dir + "/line.tbl");
  ASSERT_EQ(rows.size(), 5u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 6u);
    const double x = row[0];
    if (x > 0.01 && x < 0.99) {
      EXPECT_NEAR(row[5], 750.0, 1e-6) << x;
    } else {
      EXPECT_TRUE(std::isfinite(row[5]));
    }
  }
  // Without the flux wall the fixed faces pass k dT/dx = 400: in at the hot side.
  c.walls.erase("ymin");
  const std::string plain = folder("plain", grid);
  const run_t p = run_in(1, plain, input_of(c));
  ASSERT_EQ(p.status, 0) << p.err;
  const auto lines = table_rows(plain + "/line.tbl");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NEAR(lines.front()[5], -k * 200 / L, 1e-6);
  EXPECT_NEAR(lines.back()[5], k * 200 / L, 1e-6);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i][5], 0.0);
}

}  // namespace
