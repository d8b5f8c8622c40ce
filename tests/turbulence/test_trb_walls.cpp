// The k-omega walls of the three gases through the program itself, on
// small plate grids of kavex_gridgen's layout:
// - SST over a wall heated to 350 K under a Mach 0.2 stream at 300 K, the
//   plate case's schedule (CFL 1 to 50000 over 50 iterations), second
//   order, point-implicit sweeps, resolved ("noslip.wall") or with the
//   automatic wall function: every gas runs on 1, 2 and 4 ranks, and the
//   resolved wall converges (the flow 5 decades, the turbulence 7) without
//   a CFL cut. The equilibrium gas and the mixture went non-physical within
//   a dozen iterations: the turbulence's update drove omega below zero next
//   to the wall, where its blocks did not follow the residual's flux.
// - Wall functions of the mixture at Mach 6 on a 5 um first cell (500 K,
//   20 kPa, an isothermal wall at 2000 K or an adiabatic one): the first
//   iterations run on 1, 2 and 4 ranks. The wall function's k of the first
//   iteration exceeded the cell's internal energy, which the mixture's
//   total energy had to give it (NaN at the first iteration).
// - The Nichols-Gao wall function under explicit Runge-Kutta steps at CFL 1
//   on 10 um wall cells: one answer on 1, 2 and 4 ranks (the explicit
//   updates do not depend on the partition), for the perfect gas and the
//   mixture. The turbulence took the flow's step, blind to its own sources
//   ("inf" at the second iteration).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "star_grid.h"
#include "support/run_command.h"

namespace {

enum class gas_e { perfect, equilibrium, mixture };

const char* name_of(gas_e g)
{
  switch (g) {
    case gas_e::perfect: return "perfect";
    case gas_e::equilibrium: return "equilibrium";
    case gas_e::mixture: return "mixture";
  }
  return "?";
}

// The gas's lines and its words: the equation of state to solve with and
// its schemes, and the prefix of its flow types.
struct gas_lines_t {
  std::string lines, eos, schemes, flow_type;
};

gas_lines_t gas_lines(gas_e g, double T_low, double T_high)
{
  const std::string data = KAVEX_SOURCE_DIR "/data/hype/";
  const std::string perfect = "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n";
  const std::string real_gas_schemes = "-convection.flux ausm -convection.jacobian steger";
  switch (g) {
    case gas_e::perfect: return {perfect, "air", "", "ideal.gas.mf."};
    case gas_e::equilibrium: {
      char table[256];
      std::snprintf(table, sizeof table,
                    "--tabulate -name air -type create -distribution linear\n"
                    "  -pT.all < -name p -n 41 -min 9e4 -max 1.4e5 > < -name T -n 41 -min %g -max %g >\n",
                    T_low, T_high);
      return {perfect + table + "--equation.of.state -name tab -type eos.table\n", "tab", real_gas_schemes, "eqb."};
    }
    case gas_e::mixture:
      return {"--multi.component.gas -name air -composition N2=0.767, O2=0.233, NO=0, N=0, O=0 composition.end\n"
              "  -kinetics none -thrm.db " + data + "thermo.inp -trns.db " + data + "transport.dat\n"
              "--equation.of.state -name gas -type eos.mcg\n",
              "gas", real_gas_schemes, "mcg."};
  }
  return {};
}

// One run: its status, what it printed, the residual histories of the two
// systems and, when saved, the cells' states by rank file.
struct run_t {
  kavex_test::command_result_t result;
  std::vector<double> flow, trb;
  std::string dir;
};

std::vector<double> logged(const std::string& path)
{
  std::istringstream in(kavex_test::read_file(path));
  std::vector<double> values;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    values.push_back(std::strtod(line.c_str(), nullptr));
  }
  return values;
}

double decades(const std::vector<double>& r)
{
  if (r.size() < 2 || !(r.front() > 0.0)) return NAN;
  return std::log10(r.back() / r.front());
}

bool all_finite(const std::vector<double>& r)
{
  return std::all_of(r.begin(), r.end(), [](double x) { return std::isfinite(x); });
}

class TurbulentWalls : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("walls"); }

  // The plate written and converted for `ranks` parts into its own folder,
  // then the input run there.
  run_t run(const std::string& tag, const star_test::plate_layout_t& layout, int ranks, const std::string& input)
  {
    run_t r;
    r.dir = dir_ + "/" + tag + "_np" + std::to_string(ranks);
    std::filesystem::create_directories(r.dir + "/out");
    star_test::write(star_test::plate(layout), r.dir + "/plate");
    const auto converted = kavex_test::run_kavex(ranks, {"--star2metis", "plate", std::to_string(ranks), "plate"}, r.dir);
    EXPECT_EQ(converted.status, 0) << converted.err;
    std::FILE* f = std::fopen((r.dir + "/case.inp").c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (!f) return r;
    std::fputs(input.c_str(), f);
    std::fclose(f);
    r.result = kavex_test::run_kavex(ranks, {"--def", "grid", "plate", "--f", "case.inp"}, r.dir);
    r.flow = logged(r.dir + "/flowres.log");
    r.trb = logged(r.dir + "/trbres.log");
    return r;
  }

  std::string dir_;
};

// The lines of a plate run: the gas, the boundaries (the plate's kind
// given), the residual logs, the solve words and the two systems' types and
// words.
std::string plate_input(const gas_lines_t& gas, const std::string& plate, const std::string& far_field,
                        const std::string& solve, const std::string& model, const std::string& flow_words,
                        const std::string& trb_words)
{
  return gas.lines + far_field + "--bc -name plate -type " + plate +
         "\n--bc -name runup -type symmetry\n--bc -name side -type 2d\n"
         "--log -name flowres -per iter\n--log -name trbres -per iter\n"
         "--solve -eos " + gas.eos + " " + gas.schemes + " " + solve + " -save 100000 -save.path out/\n"
         "--system -name flow -type " + gas.flow_type + model + " " + flow_words + " -log flowres residual\n"
         "--system -name trb -type turbulent.kw." + model + " " + trb_words + " -log trbres residual\n"
         "--uns -name flatplate -prefix $grid\n";
}

// ---- SST over a heated isothermal wall -------------------------------------------------

// kavex_gridgen plate 3 12 12 0.33 2 1 5e-4 1e-5: 15 columns, 12 rows from
// a 10 um wall cell.
const star_test::plate_layout_t kHeatedPlate{3, 12, 12, 0.33, 2.0, 1.0, 5e-4, 1e-5, 1e-5};

// With `converge` the flow stops at 5 decades and the turbulence at 7.
std::string heated_wall_input(gas_e g, const std::string& wall, int iterations, bool converge = false)
{
  const std::string far = "--bc -name inflow -type inlet\n--bc -name outflow -type outlet\n--bc -name top -type outlet\n";
  const std::string solve = "-p 114498 -T 300 -Mach 0.2 -trb.intensity 3.873e-4 -trb.mt 0.009 "
                            "-time.march implicit.pgs -sweeps 6 -spatial.order 2 -iterations " +
                            std::to_string(iterations);
  const std::string ramp = "-time.step 1 50 cfl.linear 50000";
  return plate_input(gas_lines(g, 280.0, 360.0), wall, far, solve, "sst",
                     "-limiter none " + ramp + (converge ? " -iteration.convergence -5" : ""),
                     "-limiter mlp.2d " + ramp + (converge ? " -iteration.convergence -7" : ""));
}

struct heated_case_t {
  gas_e gas;
  const char* wall;
};

TEST_F(TurbulentWalls, SstOverAHeatedWallRunsForEveryGasOnOneTwoAndFourRanks)
{
  const heated_case_t cases[] = {{gas_e::perfect, "noslip.wall -T 350"},
                                 {gas_e::equilibrium, "noslip.wall -T 350"},
                                 {gas_e::mixture, "noslip.wall -T 350"},
                                 {gas_e::equilibrium, "automatic.wall.function -T 350"},
                                 {gas_e::mixture, "automatic.wall.function -T 350"}};
  for (const heated_case_t& c : cases)
    for (int ranks : {1, 2, 4}) {
      const std::string tag = std::string(name_of(c.gas)) + (std::strncmp(c.wall, "noslip", 6) ? "_wf" : "");
      SCOPED_TRACE(tag + " on " + std::to_string(ranks));
      const run_t r = run(tag, kHeatedPlate, ranks, heated_wall_input(c.gas, c.wall, 40));
      EXPECT_EQ(r.result.status, 0) << r.result.out << r.result.err;
      EXPECT_EQ(kavex_test::count_occurrences(r.result.out + r.result.err, "cfl reduction"), 0);
      ASSERT_EQ(r.trb.size(), 40u);
      EXPECT_TRUE(all_finite(r.flow) && all_finite(r.trb));
      // Through the ramp the turbulence's residual falls (it rose by ten
      // decades in seven iterations).
      EXPECT_LT(r.trb.back(), r.trb.front());
    }
}

TEST_F(TurbulentWalls, SstOverAHeatedWallConvergesForEveryGas)
{
  for (gas_e g : {gas_e::perfect, gas_e::equilibrium, gas_e::mixture}) {
    SCOPED_TRACE(name_of(g));
    constexpr std::size_t kCap = 6000;
    const run_t r = run(std::string("converged_") + name_of(g), kHeatedPlate, 1,
                        heated_wall_input(g, "noslip.wall -T 350", kCap, true));
    ASSERT_EQ(r.result.status, 0) << r.result.out << r.result.err;
    EXPECT_EQ(kavex_test::count_occurrences(r.result.out + r.result.err, "cfl reduction"), 0);
    EXPECT_EQ(kavex_test::count_occurrences(r.result.out, "convergence criterion met"), 1);
    ASSERT_FALSE(r.flow.empty());
    EXPECT_LT(r.flow.size(), kCap);
    EXPECT_LE(decades(r.flow), -5.0);
    EXPECT_LE(decades(r.trb), -7.0);
    std::printf("[ measured ] %s: %zu iterations, flow %.2f decades, turbulence %.2f decades\n", name_of(g),
                r.flow.size(), decades(r.flow), decades(r.trb));
    std::fflush(stdout);
  }
}

// ---- wall functions of the mixture at Mach 6 ------------------------------------------------

// kavex_gridgen plate 4 16 16 0.05 1 0.1 5e-4 5e-6: a 5 um first cell.
const star_test::plate_layout_t kMach6Plate{4, 16, 16, 0.05, 1.0, 0.1, 5e-4, 5e-6, 5e-6};

std::string mach6_input(gas_e g, const std::string& wall, int iterations)
{
  const std::string far = "--bc -name inflow -type fixed\n--bc -name outflow -type extrap\n--bc -name top -type fixed\n";
  const std::string solve = "-p 20000 -T 500 -Mach 6 -trb.intensity 0.002 -trb.mt 1 "
                            "-time.march implicit.pgs -sweeps 6 -spatial.order 1 -iterations " +
                            std::to_string(iterations);
  gas_lines_t gas = gas_lines(g, 0.0, 0.0);
  // The perfect gas with the AUSM+-up flux too, its own HLLC blocks.
  if (g == gas_e::perfect) gas.schemes = "-convection.flux ausm";
  const std::string ramp = "-time.step 0.01 20 cfl.exponential 100";
  return plate_input(gas, wall, far, solve, "sst", ramp, ramp);
}

TEST_F(TurbulentWalls, MixtureWallFunctionsAtMach6RunOnOneTwoAndFourRanks)
{
  const heated_case_t cases[] = {{gas_e::mixture, "automatic.wall.function -T 2000"},
                                 {gas_e::mixture, "nichols.wall.function -T 2000"},
                                 {gas_e::mixture, "automatic.wall.function"},
                                 {gas_e::perfect, "automatic.wall.function -T 2000"}};
  int n = 0;
  for (const heated_case_t& c : cases) {
    ++n;
    for (int ranks : {1, 2, 4}) {
      SCOPED_TRACE(std::string(name_of(c.gas)) + " " + c.wall + " on " + std::to_string(ranks));
      const run_t r = run("mach6_" + std::to_string(n), kMach6Plate, ranks, mach6_input(c.gas, c.wall, 10));
      EXPECT_EQ(r.result.status, 0) << r.result.out << r.result.err;
      EXPECT_EQ(kavex_test::count_occurrences(r.result.out + r.result.err, "cfl reduction"), 0);
      ASSERT_EQ(r.flow.size(), 10u);
      EXPECT_TRUE(all_finite(r.flow) && all_finite(r.trb));
    }
  }
}

// ---- the Nichols-Gao wall function under explicit steps -----------------------------------------

// kavex_gridgen plate 6 32 32 0.33 2 1 5e-4 1e-5: 10 um wall cells.
const star_test::plate_layout_t kExplicitPlate{6, 32, 32, 0.33, 2.0, 1.0, 5e-4, 1e-5, 1e-5};

std::string nichols_explicit_input(gas_e g, int iterations)
{
  const std::string far = "--bc -name inflow -type inlet\n--bc -name outflow -type outlet\n--bc -name top -type outlet\n";
  const std::string solve = "-p 114498 -T 300 -Mach 0.2 -trb.intensity 3.873e-4 -trb.mt 0.009 "
                            "-time.march explicit.rk3 -spatial.order 2 -iterations " +
                            std::to_string(iterations);
  const std::string ramp = "-time.step 1 1 cfl.linear 1";
  return plate_input(gas_lines(g, 0.0, 0.0), "nichols.wall.function", far, solve, "sst", "-limiter none " + ramp,
                     "-limiter mlp.2d " + ramp);
}

// The largest difference of two residual histories relative to their values.
double history_difference(const std::vector<double>& a, const std::vector<double>& b)
{
  if (a.size() != b.size()) return INFINITY;
  double worst = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]) / std::fabs(a[i]));
  return worst;
}

TEST_F(TurbulentWalls, NicholsWallFunctionUnderExplicitStepsAtCfl1GivesOneAnswerOnAnyRankCount)
{
  for (gas_e g : {gas_e::perfect, gas_e::mixture}) {
    SCOPED_TRACE(name_of(g));
    std::map<int, run_t> runs;
    for (int ranks : {1, 2, 4}) {
      runs[ranks] = run(std::string("nichols_") + name_of(g), kExplicitPlate, ranks, nichols_explicit_input(g, 60));
      EXPECT_EQ(runs[ranks].result.status, 0) << runs[ranks].result.out << runs[ranks].result.err;
    }
    ASSERT_EQ(runs[1].trb.size(), 60u);
    EXPECT_TRUE(all_finite(runs[1].flow) && all_finite(runs[1].trb));
    // The turbulence falls from the start's jump at the wall (the first
    // iteration's wall function sets the law's k next to the free stream's).
    EXPECT_LT(runs[1].trb.back(), 1e-2 * runs[1].trb.front());
    for (int ranks : {2, 4}) {
      SCOPED_TRACE(ranks);
      EXPECT_LE(history_difference(runs[1].flow, runs[ranks].flow), 1e-9);
      EXPECT_LE(history_difference(runs[1].trb, runs[ranks].trb), 1e-9);
    }
  }
}

}  // namespace
