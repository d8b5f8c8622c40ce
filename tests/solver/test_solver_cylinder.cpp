// The Mach 8 blunt body through the program itself: the case's own input
// (cases/cylinder) on coarse versions of its grid, converted and run on 1, 2
// and 4 ranks with the default flux, hllc.roe: at first order (81 x 32
// cells, 4 um at the wall) and at second order as the input stands (61 x 32
// cells). Each run must meet its convergence criterion; the wall pressure on
// the stagnation line must be the Rayleigh pitot pressure of Mach 8 within
// 1 %, the wall pressures mirror about the stagnation line to 1e-6, and the
// three rank counts give one wall within 1e-6. The wall heat fluxes (from
// the wall cells' own temperatures) mirror to 1e-6 too, and at second order
// the stagnation point's is Fay and Riddell's within 10 % (first order's
// lies 13 % above it on the coarse grid).
//
// On such a grid, aligned with the bow shock, the HLLC flux alone lets the
// shock's cells decouple along it: the stagnation region settled 6.8 %
// below the pitot pressure (its peak off the stagnation line), and on the
// case's grid turned asymmetric with a jet of 60 m/s beside the line. At
// second order with the Venkatakrishnan limiter unsmoothed (K = 5 for a
// body of 2 cm) this coarse grid cycled between two states 4.5 decades
// down, and the case's grid converged to a state asymmetric by 0.6 % in
// wall pressure and 22 % in heat flux.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_nasa.h"
#include "core/unique.h"
#include "star_grid.h"
#include "support/mcg_mixture.h"
#include "support/oblique_shock.h"
#include "support/run_command.h"

namespace {

constexpr double kGamma = 1.4, kMach = 8.0, kPressure = 1000.0;

// The pitot pressure behind a normal shock (Rayleigh's formula).
double rayleigh_pitot(double gamma, double mach, double p)
{
  const double m2 = mach * mach;
  const double a = (gamma + 1.0) * (gamma + 1.0) * m2 / (4.0 * gamma * m2 - 2.0 * (gamma - 1.0));
  return p * std::pow(a, gamma / (gamma - 1.0)) * (1.0 - gamma + 2.0 * gamma * m2) / (gamma + 1.0);
}

// Fay and Riddell's heat flux at the stagnation point of a cylinder of
// radius `radius` (the two-dimensional constant 0.57, the Newtonian velocity
// gradient, Pr = 0.72, Sutherland's viscosity of air) behind the pitot
// pressure p_e at the stagnation temperature, the wall at T_w.
double fay_riddell_cylinder(double gamma, double R, double mach, double p, double T, double radius, double T_w)
{
  const auto sutherland = [](double t) { return 1.458e-6 * t * std::sqrt(t) / (t + 110.4); };
  const double cp = gamma * R / (gamma - 1.0), prandtl = 0.72;
  const double p_e = rayleigh_pitot(gamma, mach, p);
  const double T_e = T * (1.0 + 0.5 * (gamma - 1.0) * mach * mach);
  const double rho_e = p_e / (R * T_e), rho_w = p_e / (R * T_w);
  const double velocity_gradient = std::sqrt(2.0 * (p_e - p) / rho_e) / radius;
  return 0.57 * std::pow(prandtl, -0.6) * std::pow(rho_e * sutherland(T_e), 0.4) *
         std::pow(rho_w * sutherland(T_w), 0.1) * std::sqrt(velocity_gradient) * cp * (T_e - T_w);
}

// The stagnation point of the Mach 8 stream of 1 kPa and 200 K in the frozen
// five-species air of the shipped data (thermally perfect, 0.767 N2 and
// 0.233 O2 by mass): the pitot pressure from the normal shock of that gas
// (support/oblique_shock.h) and the isentropic compression at the frozen
// composition to rest, s(T0, p0) = s(T2, p2), h(T0) = h2 + u2^2 / 2; and Fay
// and Riddell's heat flux as for the perfect gas (Sutherland's viscosity,
// Pr = 0.72, the Newtonian velocity gradient) with the enthalpy difference
// h(T0) - h(T_w) of the gas in place of cp (T0 - T_w). Only the species'
// NASA functions of the mixture are used.
struct stagnation_t {
  double p, q;
};

stagnation_t frozen_air5_stagnation(double radius, double T_w)
{
  setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  unique_init();
  mcg_init();
  mcg_specie_init();
  mcg_set_switches(mcg_switches_t{0, 0, nullptr});
  stagnation_t st{NAN, NAN};
  if (const mcg_t* gas = kavex_test::frozen_mixture("N2=0.767, O2=0.233, NO=0, N=0, O=0, ")) {
    const std::vector<double> Y = kavex_test::setup_mass_fractions(gas);
    const double R = mcg_gas_constant(gas, Y.data()), T1 = 200.0, p1 = kPressure;
    const double cp1 = mcg_cp(gas, Y.data(), T1);
    const double u1 = kMach * std::sqrt(cp1 / (cp1 - R) * R * T1);
    const shock_test::jump_t j = shock_test::normal_shock(gas, Y, p1, T1, u1, false);
    const auto h = [&](double T) { return shock_test::enthalpy(gas, Y.data(), T); };
    const auto s = [&](double T) {
      double sum = 0.0;
      for (std::uint32_t i = 0; i < gas->ns; ++i) sum += Y[i] * mcg_specie_s(&gas->species[i], T);
      return sum;
    };
    const double T0 = shock_test::temperature_of_enthalpy(gas, Y.data(), h(j.T) + 0.5 * j.speed * j.speed, j.T);
    const double p0 = j.p * std::exp((s(T0) - s(j.T)) / R);
    const auto sutherland = [](double t) { return 1.458e-6 * t * std::sqrt(t) / (t + 110.4); };
    const double rho_e = p0 / (R * T0), rho_w = p0 / (R * T_w);
    const double velocity_gradient = std::sqrt(2.0 * (p0 - p1) / rho_e) / radius;
    const double q = 0.57 * std::pow(0.72, -0.6) * std::pow(rho_e * sutherland(T0), 0.4) *
                     std::pow(rho_w * sutherland(T_w), 0.1) * std::sqrt(velocity_gradient) * (h(T0) - h(T_w));
    if (j.ok) st = {p0, q};
  }
  mcg_dealloc();
  mcg_specie_dealloc();
  unique_free();
  mcg_set_switches(mcg_switches_t{});
  return st;
}

// The wall table of a run: the pressure and heat flux at each wall node (x, y).
struct node_t {
  double x, y, p, q;
};
using wall_t = std::vector<node_t>;

// The node of the wall at (x, y), to round-off of the grid's coordinates.
const node_t* node_at(const wall_t& wall, double x, double y)
{
  for (const node_t& n : wall)
    if (std::fabs(n.x - x) < 1e-12 && std::fabs(n.y - y) < 1e-12) return &n;
  return nullptr;
}

wall_t read_wall(const std::string& path)
{
  wall_t wall;
  std::FILE* f = std::fopen(path.c_str(), "r");
  EXPECT_NE(f, nullptr) << path;
  if (!f) return wall;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '#') continue;
    double x, y, z, p, T, q;
    if (std::sscanf(line, "%lf %lf %lf %lf %lf %lf", &x, &y, &z, &p, &T, &q) == 6) wall.push_back({x, y, p, q});
  }
  std::fclose(f);
  return wall;
}

// The input text on the grid of `layout` converted for `ranks` parts, in
// dir/np<ranks> (the grid named "cylinder", "--def grid cylinder"); its wall.
wall_t run_cylinder(const std::string& root, const star_test::cylinder_layout_t& layout, const std::string& text,
                    int ranks)
{
  const std::string dir = root + "/np" + std::to_string(ranks);
  std::filesystem::create_directories(dir + "/cylinder-out");
  star_test::write(star_test::cylinder(layout), dir + "/cylinder");
  const auto converted =
      kavex_test::run_kavex(ranks, {"--star2metis", "cylinder", std::to_string(ranks), "cylinder"}, dir);
  EXPECT_EQ(converted.status, 0) << converted.err;
  const std::string input = dir + "/case.inp";
  std::FILE* f = std::fopen(input.c_str(), "w");
  EXPECT_NE(f, nullptr);
  if (!f) return {};
  std::fputs(text.c_str(), f);
  std::fclose(f);
  const auto r = kavex_test::run_kavex(ranks, {"--def", "grid", "cylinder", "--f", input}, dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("convergence criterion met"), std::string::npos)
      << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  return read_wall(dir + "/cylinder-out/cylinder-wall.tbl");
}

// The wall's values at the node nearest the stagnation line (the point
// (-0.02, 0)) and its largest mirror differences about the line.
struct wall_summary_t {
  const node_t* stagnation = nullptr;
  double asymmetry = 0.0, heat_asymmetry = 0.0;
  bool mirrored = true;
};

wall_summary_t summarize(const wall_t& wall)
{
  wall_summary_t s;
  double nearest = INFINITY;
  for (const node_t& n : wall) {
    const double d = std::hypot(n.x + 0.02, n.y);
    if (d < nearest) nearest = d, s.stagnation = &n;
    const node_t* mirror = node_at(wall, n.x, -n.y);
    if (!mirror) {
      s.mirrored = false;
      continue;
    }
    s.asymmetry = std::fmax(s.asymmetry, std::fabs(mirror->p - n.p) / n.p);
    s.heat_asymmetry = std::fmax(s.heat_asymmetry, std::fabs(mirror->q - n.q) / std::fabs(n.q));
  }
  return s;
}

// A coarse version of the case: its grid, its order and the decades its runs
// must converge (the input's own -8 at second order).
struct blunt_case_t {
  const char* name;
  int theta_cells, radial_cells;
  int order;
  int decades;
};

class BluntBody : public testing::TestWithParam<blunt_case_t> {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("cylinder"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) std::filesystem::remove_all(dir_, ignored);
  }

  static void replace(std::string* text, const std::string& from, const std::string& to)
  {
    const std::size_t at = text->find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text->replace(at, from.size(), to);
  }

  // The case on the coarse grid converted for `ranks` parts; its wall.
  wall_t run(const blunt_case_t& c, int ranks)
  {
    std::string text = kavex_test::read_file(KAVEX_SOURCE_DIR "/cases/cylinder/cylinder.inp");
    replace(&text, "-spatial.order 2", "-spatial.order " + std::to_string(c.order));
    replace(&text, "-iteration.convergence -8", "-iteration.convergence -" + std::to_string(c.decades));
    return run_cylinder(dir_, {c.theta_cells, c.radial_cells, 0.02, 0.016, 0.045, 4e-6, 4e-6}, text, ranks);
  }

  std::string dir_;
};

TEST_P(BluntBody, Mach8CylinderMeetsThePitotPressureSymmetricallyOnAnyRankCount)
{
  const blunt_case_t& c = GetParam();
  const double pitot = rayleigh_pitot(kGamma, kMach, kPressure);
  EXPECT_NEAR(pitot, 82870.0, 5.0);  // the tables' value
  const double fay_riddell = fay_riddell_cylinder(kGamma, 287.22, kMach, kPressure, 200.0, 0.02, 300.0);
  EXPECT_NEAR(fay_riddell, 1.30e6, 0.01e6);  // the case's README
  std::map<int, wall_t> walls;
  for (int ranks : {1, 2, 4}) {
    SCOPED_TRACE(ranks);
    const wall_t wall = run(c, ranks);
    ASSERT_FALSE(wall.empty());
    const wall_summary_t w = summarize(wall);
    ASSERT_TRUE(w.mirrored);
    const node_t* stagnation = w.stagnation;
    const double asymmetry = w.asymmetry, heat_asymmetry = w.heat_asymmetry;
    std::printf("[ measured ] order %d, %d ranks: stagnation pressure %.1f Pa, %+.3f %% of the pitot pressure; "
                "heat flux %.4g W/m2, %+.2f %% of Fay-Riddell's; asymmetry %.1e (p), %.1e (q)\n",
                c.order, ranks, stagnation->p, 100.0 * (stagnation->p / pitot - 1.0), stagnation->q,
                100.0 * (stagnation->q / fay_riddell - 1.0), asymmetry, heat_asymmetry);
    std::fflush(stdout);
    EXPECT_NEAR(stagnation->p / pitot, 1.0, 0.01);
    EXPECT_LE(asymmetry, 1e-6);
    EXPECT_LE(heat_asymmetry, 1e-6);
    if (c.order == 2) {
      EXPECT_NEAR(stagnation->q / fay_riddell, 1.0, 0.1);
    }
    walls[ranks] = wall;
  }
  for (int ranks : {2, 4}) {
    ASSERT_EQ(walls[ranks].size(), walls[1].size());
    double worst = 0.0;
    for (const node_t& n : walls[1]) {
      const node_t* other = node_at(walls[ranks], n.x, n.y);
      ASSERT_NE(other, nullptr);
      worst = std::fmax(worst, std::fabs(other->p - n.p) / n.p);
    }
    EXPECT_LE(worst, 1e-6) << ranks << " ranks";
  }
}

// The blunt body at second order from the free stream, venka.2d: the
// perfect gas with its default flux (hllc.roe) and the default K = 5 on 61 x
// 48 cells (4 um at the wall) on 1, 2 and 4 ranks; with AUSM+-up ("ausm") and
// the input's K = 500 on 91 x 96 cells (2.5 um) on 4 ranks, and on 61 x 48
// cells on 1, 2 and 4 ranks, where before the bow shock's cells went to first
// order it cycled 3.6 decades down, mirrored to 3e-3; the same air on
// property tables ("eqb.viscous", AUSM-DV with the Steger-Warming blocks) and
// K = 5 on 61 x 48 cells on 1 and 4 ranks; CFL 1 to 200. Each run must
// converge eight decades within 6000 iterations, the wall mirror about the
// stagnation line to 1e-6, the stagnation pressure be the pitot pressure
// within 1 % and the heat flux Fay and Riddell's within 10 %, and the rank
// counts agree to 1e-6. Before the limiter's lag the perfect gas with K = 5
// cycled 4.5 decades down on 61 x 48 cells; before AUSM+-up gave way to HLL
// near the shock as HLLC does, its shock's cells decoupled and its heat flux
// at the stagnation point came out 47 % above Fay and Riddell's. The tables
// converged on this grid before too; their row keeps the lag of the
// equilibrium gas to the same answers. The frozen five-species air
// ("mcg.viscous", AUSM-DV, K = 500) on 61 x 48 cells on 4 ranks, its
// stagnation point its own gas's (frozen_air5_stagnation): while its
// species' energy fell from just below their data's 200 K to 200 K, its free
// stream cells ahead of the shock flipped between two temperatures every
// iteration and the run stood still 4.24 decades down.
struct gas_case_t {
  const char* name;
  const char* gas;     // "pg", "eqb" or "mcg"
  const char* flux;    // -convection.flux
  double fay_riddell;  // 0: the perfect gas's
  int theta_cells, radial_cells;
  double wall_dy;
  const char* venka_k;  // -venka.k
  std::vector<int> ranks;
};

std::string gas_input(const gas_case_t& c)
{
  std::string eos, type, jacobian;
  std::string text;
  if (std::string(c.gas) == "pg") {
    text = "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n";
    eos = "air", type = "ideal.gas.mf.viscous";
  } else if (std::string(c.gas) == "eqb") {
    text = "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n"
           "--tabulate -name air -type create -distribution log\n"
           "  -pT.all < -name p -n 141 -min 10 -max 1e6 > < -name T -n 241 -min 30 -max 6000 >\n"
           "--equation.of.state -name tab -type eos.table\n";
    eos = "tab", type = "eqb.viscous", jacobian = " -convection.jacobian steger";
  } else {
    text = "--multi.component.gas -name air -composition N2=0.767, O2=0.233, NO=0, N=0, O=0 composition.end "
           "-kinetics none\n"
           "--equation.of.state -name gas -type eos.mcg\n";
    eos = "gas", type = "mcg.viscous", jacobian = " -convection.jacobian steger";
  }
  return text +
         "--bc -name inflow -type fixed\n--bc -name outflow -type extrap\n"
         "--bc -name wall -type noslip.wall -T 300\n--bc -name side -type 2d\n"
         "--log -name stdout -per iter\n"
         "--table -name walls -prefix cylinder-out/cylinder-wall -bc wall -interval 100000\n"
         "--solve -eos " +
         eos + " -p 1000 -T 200 -Mach 8 -convection.flux " + c.flux + jacobian +
         "\n  -time.march implicit.pgs -sweeps 6 -spatial.order 2 -iterations 6000 -save 100000"
         " -save.path cylinder-out/\n"
         "--system -name flow -type " +
         type +
         " -limiter venka.2d -venka.k " + c.venka_k +
         "\n"
         "  -time.step 1 400 cfl.linear 200 -iteration.convergence -8 -log stdout residual -table walls p T qflux\n"
         "--uns -name cylinder -prefix cylinder\n";
}

INSTANTIATE_TEST_SUITE_P(Orders, BluntBody,
                         testing::Values(blunt_case_t{"FirstOrder", 81, 32, 1, 10},
                                         blunt_case_t{"SecondOrder", 61, 32, 2, 8}),
                         [](const testing::TestParamInfo<blunt_case_t>& info) { return info.param.name; });


class BluntBodyGas : public testing::TestWithParam<gas_case_t> {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("cylinder-gas"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) std::filesystem::remove_all(dir_, ignored);
  }
  std::string dir_;
};

TEST_P(BluntBodyGas, SecondOrderConvergesEightDecadesSymmetricallyAtThePitotPressure)
{
  const gas_case_t& c = GetParam();
  setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  // The frozen mixture's stagnation point is its own gas's; the others' the
  // perfect gas's.
  const bool mixture = std::string(c.gas) == "mcg";
  const stagnation_t frozen = mixture ? frozen_air5_stagnation(0.02, 300.0) : stagnation_t{NAN, NAN};
  if (mixture) {
    // The pitot pressure of this thermally perfect air lies 1.3 % above the
    // perfect gas's; its heat flux 0.4 % below.
    EXPECT_NEAR(frozen.p, 83958.0, 5.0);
    EXPECT_NEAR(frozen.q, 1.295e6, 0.005e6);
  }
  const double pitot = mixture ? frozen.p : rayleigh_pitot(kGamma, kMach, kPressure);
  const double fay_riddell = c.fay_riddell > 0.0 ? c.fay_riddell
                             : mixture
                                 ? frozen.q
                                 : fay_riddell_cylinder(kGamma, 287.22, kMach, kPressure, 200.0, 0.02, 300.0);
  std::map<int, wall_t> walls;
  for (int ranks : c.ranks) {
    SCOPED_TRACE(ranks);
    const wall_t wall = run_cylinder(
        dir_, {c.theta_cells, c.radial_cells, 0.02, 0.012, 0.04, c.wall_dy, c.wall_dy}, gas_input(c), ranks);
    ASSERT_FALSE(wall.empty());
    const wall_summary_t w = summarize(wall);
    ASSERT_TRUE(w.mirrored);
    std::printf("[ measured ] %s, %d ranks: stagnation pressure %+.3f %% of the pitot pressure; heat flux %.4g W/m2, "
                "%+.2f %% of Fay-Riddell's; asymmetry %.1e (p), %.1e (q)\n",
                c.name, ranks, 100.0 * (w.stagnation->p / pitot - 1.0), w.stagnation->q,
                100.0 * (w.stagnation->q / fay_riddell - 1.0), w.asymmetry, w.heat_asymmetry);
    std::fflush(stdout);
    EXPECT_NEAR(w.stagnation->p / pitot, 1.0, 0.01);
    EXPECT_NEAR(w.stagnation->q / fay_riddell, 1.0, 0.1);
    EXPECT_LE(w.asymmetry, 1e-6);
    EXPECT_LE(w.heat_asymmetry, 1e-6);
    walls[ranks] = wall;
  }
  for (const auto& [ranks, wall] : walls) {
    if (ranks == c.ranks.front()) continue;
    const wall_t& first = walls[c.ranks.front()];
    ASSERT_EQ(wall.size(), first.size());
    double worst = 0.0;
    for (const node_t& n : first) {
      const node_t* other = node_at(wall, n.x, n.y);
      ASSERT_NE(other, nullptr);
      worst = std::fmax(worst, std::fabs(other->p - n.p) / n.p);
    }
    EXPECT_LE(worst, 1e-6) << ranks << " ranks";
  }
}

INSTANTIATE_TEST_SUITE_P(Gases, BluntBodyGas,
                         testing::Values(gas_case_t{"PerfectGasHllc", "pg", "hllc.roe", 0.0, 61, 48, 4e-6, "5",
                                                    {1, 2, 4}},
                                         gas_case_t{"PerfectGasAusm", "pg", "ausm", 0.0, 91, 96, 2.5e-6, "500", {4}},
                                         gas_case_t{"PerfectGasAusmCoarse", "pg", "ausm", 0.0, 61, 48, 4e-6, "500",
                                                    {1, 2, 4}},
                                         gas_case_t{"EquilibriumGasTables", "eqb", "ausm.dv", 0.0, 61, 48, 4e-6, "5",
                                                    {1, 4}},
                                         gas_case_t{"FrozenAir5", "mcg", "ausm.dv", 0.0, 61, 48, 4e-6, "500", {4}}),
                         [](const testing::TestParamInfo<gas_case_t>& info) { return info.param.name; });

}  // namespace
