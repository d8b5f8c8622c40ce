// The decomposing solid and its pyrolysis gas through the whole program, on
// an isothermal column (every enthalpy of the tables 0, so the solid's
// temperature stays where it starts), against exact solutions:
// - psi = 1: each step's first iteration gives rc + (rho^n - rc) / (1 + dt k),
//   k = A exp(-T_a / T), so N steps give rc + (rv - rc) (1 + dt k)^-N, which
//   converges at first order to rc + (rv - rc) exp(-k t); the node-local
//   form ("-no.recession") and the finite-element form agree;
// - psi != 1: first order towards u^(1 - psi) = u0^(1 - psi) + (psi - 1) A
//   rv^(1 - psi) exp(-T_a / T) t, u = rho - rc;
// - below the reaction temperature nothing changes and the gas rests at the
//   wall's pressure;
// - a uniform gas generation gives the parabola of the pressure, exact at the
//   nodes of hexahedra, and the gas leaving through the pressure wall (from
//   the parabola) integrated over the steps equals the mass the solid lost;
// - on tetrahedra a linear pressure gives the mass flux -lambda grad P.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "solid_runs.h"
#include "solid_tables.h"

using namespace solid_test;
using star_test::shape_e;

namespace {

constexpr double kL = 0.01, kW = 0.001;
constexpr double kRv = 1000.0, kRc = 400.0, kA = 0.5, kTa = 1000.0, kT0 = 1000.0, kGamma = 1.0;
constexpr double kPorosity = 0.2, kK = 1e-12, kNu = 1e-5, kPw = 1e5;
const double kRate = kA * std::exp(-kTa / kT0);

std::string number(double x)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

class Decomposition : public SolidRuns {
 protected:
  // A column of n hexahedra (or tetrahedra) along x at T0 with a pressure
  // wall at x = 0; `system` the decomposition's further words.
  run_t column(int np, const std::string& name, const std::string& solve, double psi = 1.0, double T0 = kT0,
               shape_e shape = shape_e::hexa, int n = 10, const std::string& more = "")
  {
    grid_ = star_test::box(n, 1, 1, shape, {kL, kW, kW});
    case_t c;
    c.material = "-Ts " + number(T0) + " " + solid_tables::table_words() + "-perm.v " + number(kK) + " -perm.c " +
                 number(kK) + " -porosity.v 0.2 -porosity.c 0.2 " +
                 solid_tables::component(kRv, kRc, kA, kTa, 300.0, psi, kGamma);
    c.walls = {{"xmin", "-Pg 1e5"}};
    c.solve = solve;
    c.extra = "--system -name decomposition -type ablation.decomposition\n--system -name gas -type ablation.gas " + more +
              "\n";
    dir_ = folder(name, grid_);
    solid_tables::write_isenthalpic(dir_, kNu);
    run_t r = run_in(np, dir_, input_of(c));
    return r;
  }
  // The node densities of the last save.
  std::map<std::uint32_t, double> densities(int np = 1) { return saved_nodes(dir_ + "/out", "block-decomposition", np); }
  std::map<std::uint32_t, double> pressures(int np = 1) { return saved_nodes(dir_ + "/out", "block-gas", np); }

  star_test::grid_t grid_;
  std::string dir_;
};

double worst(const std::map<std::uint32_t, double>& field, double exact)
{
  double e = field.empty() ? INFINITY : 0.0;
  for (const auto& [n, v] : field) e = std::max(e, std::fabs(v - exact));
  return e;
}

TEST_F(Decomposition, FirstOrderRateBothFormsAgreeAndEachStepsFirstIterationIsExact)
{
  // The finite-element form's Jacobian lumps the source's derivative on the
  // diagonal, so its iterations converge linearly, and PETSc's absolute
  // tolerance stops them at about 1e-6 of the density on these small elements.
  struct form_case {
    const char* name;
    const char* words;
    int steps;
    double dt;
    double tolerance;
  };
  const form_case forms[] = {
      {"local", "-no.recession -iterations 4", 4, 0.5, 1e-9},
      {"local-one-iteration", "-no.recession -iterations 1", 4, 0.5, 1e-9},
      {"local-half", "-no.recession -iterations 4", 8, 0.25, 1e-9},
      {"elements", "-iterations 12", 4, 0.5, 1e-5},
  };
  double error[4];
  int k = 0;
  for (const form_case& f : forms) {
    SCOPED_TRACE(f.name);
    const run_t r = column(0, f.name, std::string(f.words) + " -unsteady " + std::to_string(f.steps) + " " + number(f.dt));
    ASSERT_EQ(r.status, 0) << r.err;
    const double discrete = kRc + (kRv - kRc) * std::pow(1 + f.dt * kRate, -f.steps);
    const auto rho = densities();
    ASSERT_EQ(rho.size(), grid_.vertices.size());
    EXPECT_LT(worst(rho, discrete), f.tolerance * kRv);
    // The temperature did not move.
    EXPECT_LT(worst(r.T, kT0), 1e-9 * kT0);
    error[k++] = worst(rho, kRc + (kRv - kRc) * std::exp(-kRate * f.steps * f.dt));
  }
  EXPECT_NEAR(std::log2(error[0] / error[2]), 1.0, 0.1) << error[0] << " " << error[2];
}

TEST_F(Decomposition, NonLinearExponentConvergesAtFirstOrder)
{
  const double psi = 2.0, t = 2.0;
  const double k = kA * std::pow(kRv, 1 - psi) * std::exp(-kTa / kT0);
  const double u = std::pow(std::pow(kRv - kRc, 1 - psi) + (psi - 1) * k * t, 1 / (1 - psi));
  double error[2];
  for (int level = 0; level < 2; ++level) {
    const int steps = 4 << level;
    const run_t r = column(0, "psi" + std::to_string(level),
                           "-no.recession -iterations 8 -unsteady " + std::to_string(steps) + " " + number(t / steps), psi);
    ASSERT_EQ(r.status, 0) << r.err;
    error[level] = worst(densities(), kRc + u);
  }
  EXPECT_NEAR(std::log2(error[0] / error[1]), 1.0, 0.1) << error[0] << " " << error[1];
  EXPECT_LT(error[1], 0.01 * (kRv - kRc));
}

TEST_F(Decomposition, BelowTheReactionTemperatureNothingDecomposes)
{
  for (const char* form : {"-no.recession", ""}) {
    SCOPED_TRACE(form);
    const run_t r = column(0, std::string("cold") + (*form ? "local" : "fe"),
                           std::string(form) + " -iterations 3 -unsteady 3 0.5", 1.0, 250.0);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(worst(densities(), kRv), 0.0);
    EXPECT_LT(worst(pressures(), kPw), 1e-9 * kPw);
  }
}

TEST_F(Decomposition, UniformGenerationGivesTheParabolaAndTheGasCarriesTheLostMass)
{
  const int steps = 4;
  const double dt = 0.5;
  const run_t r = column(0, "conservation",
                         "-no.recession -iterations 6 -save 1 -save.sequential -unsteady " + std::to_string(steps) + " " + number(dt));
  ASSERT_EQ(r.status, 0) << r.err;
  const double lambda = kK / kNu, area = kW * kW;
  double carried = 0.0;
  for (int s = 1; s <= steps; ++s) {
    SCOPED_TRACE(s);
    const auto P = saved_nodes(dir_ + "/out", "block%%" + std::to_string(s) + "-gas", 1);
    ASSERT_EQ(P.size(), grid_.vertices.size());
    double end = 0.0;
    for (const auto& [n, p] : P)
      if (grid_.vertices.at(n)[0] > kL * (1 - 1e-9)) end = p;
    ASSERT_GT(end - kPw, 1e3);
    for (const auto& [n, p] : P) {
      const double x = grid_.vertices.at(n)[0] / kL;
      EXPECT_NEAR(p - kPw, (end - kPw) * (2 * x - x * x), 1e-9 * (end - kPw)) << x;
    }
    // The parabola's flux at the wall: lambda A P'(0) = 2 lambda A (P(L) - Pw) / L.
    carried += dt * 2 * lambda * area * (end - kPw) / kL;
  }
  const auto rho = saved_nodes(dir_ + "/out", "block%%" + std::to_string(steps) + "-decomposition", 1);
  ASSERT_EQ(rho.size(), grid_.vertices.size());
  double lost = 0.0;
  for (const auto& [n, v] : rho) lost += (kRv - v) / rho.size();
  lost *= kGamma * (1 - kPorosity) * area * kL;
  EXPECT_NEAR(carried, lost, 1e-9 * lost);
}

// x and the last column of a table's rows.
std::vector<std::pair<double, double>> table_rows(const std::string& path)
{
  std::vector<std::pair<double, double>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::vector<double> v;
    double x;
    while (s >> x) v.push_back(x);
    if (v.size() >= 2) rows.emplace_back(v.front(), v.back());
  }
  return rows;
}

TEST_F(Decomposition, LinearPressureOnTetrahedraGivesTheDarcyFlux)
{
  const double Pe = 2e5;
  grid_ = star_test::box(6, 2, 2, shape_e::tetra, {kL, kW, kW});
  case_t c;
  c.material = "-Ts 250 " + solid_tables::table_words() + "-perm.v 1e-12 -perm.c 1e-12 -porosity.v 0.2 -porosity.c 0.2 " +
               solid_tables::component(kRv, kRc, kA, kTa, 300.0, 1.0, kGamma);
  c.walls = {{"xmin", "-Pg 1e5"}, {"xmax", "-Pg 2e5"}};
  c.solve = "-iterations 4 -unsteady 1 0.1";
  c.extra = "--table -name t -prefix ./t -ray 0 0.0005 0.0005 1 0 0 -interval 100000\n"
            "--system -name decomposition -type ablation.decomposition\n"
            "--system -name gas -type ablation.gas -table t Pg mg.x\n";
  dir_ = folder("tetra", grid_);
  solid_tables::write_isenthalpic(dir_, kNu);
  const run_t r = run_in(0, dir_, input_of(c));
  ASSERT_EQ(r.status, 0) << r.err;
  // The grid's text file carries the coordinates to some nine digits.
  for (const auto& [n, p] : pressures()) EXPECT_NEAR(p, kPw + (Pe - kPw) * grid_.vertices.at(n)[0] / kL, 1e-9 * Pe);
  const auto rows = table_rows(dir_ + "/t.tbl");
  ASSERT_GE(rows.size(), 4u);
  const double flux = -(kK / kNu) * (Pe - kPw) / kL;
  for (const auto& [x, m] : rows) EXPECT_NEAR(m, flux, 1e-9 * std::fabs(flux)) << x;
}

}  // namespace
