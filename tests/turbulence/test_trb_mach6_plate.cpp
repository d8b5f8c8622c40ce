// The Mach 6 plate through the program itself: M 6, 220 K, 5100 Pa (frozen
// five-species air, "-kinetics none", or the perfect gas) over a plate held
// at 300 K behind a 0.05 m symmetry run-up, k-omega resolved to the wall
// (Tu 0.2 %, mu_t / mu 1), first order, implicit.pgs with 6 sweeps, the CFL
// number from 0.01 to 1000 over 200 iterations. The mixture and the
// equilibrium gas (on tables of the perfect gas made at the start, 100 to
// 2200 K) take AUSM+-up with the Steger-Warming blocks, the perfect gas
// AUSM+-up with its HLLC blocks (its sweeps have no Steger-Warming ones).
//
// - TNT across the sharp leading edge: on a small grid whose last run-up
//   cell is that of the case's coarse grid (1 mm long, 5 um high) 300
//   iterations end with status 0 and no cell refused, on 1, 2 and 4 ranks,
//   for the three gases. The node-based gradients of the run-up cells next to
//   the leading edge took the wall's velocity at the plate's first node and
//   the first plate cells' shear at the nodes above it (1.8e8 1/s in the
//   last one), and TNT's k ran away there: the mixture's temperature fell to
//   6.6 K (its energy carries k) and its residual was NaN at iteration 89,
//   the equilibrium gas's internal energy left its tables at 87, the
//   perfect gas's pressure was negative at 169.
// - The skin friction of the converged mixture, SST and TNT, on a coarse grid
//   at seven stations from x = 0.11 to 0.86 against van Driest II on the
//   Karman-Schoenherr law (written here: the compressible transformation of
//   Cf = 0.242 C_F / (0.242 + 0.8686 sqrt(C_F)), 0.242 / sqrt(C_F) =
//   log10(Re_x C_F), with a recovery factor of 0.89 and Sutherland's
//   viscosity ratio), within 5 %.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "star_grid.h"
#include "support/run_command.h"

namespace {

constexpr double kMach = 6.0, kT = 220.0, kP = 5100.0, kWallT = 300.0;

enum class gas_e { mixture, equilibrium, perfect };
const char* name(gas_e g) { return g == gas_e::mixture ? "mixture" : g == gas_e::equilibrium ? "equilibrium gas" : "perfect gas"; }

// The mixture's gas constant and ratio of heat capacities at 220 K (the
// run's summary: frozen air of N2 0.767 and O2 0.233), or the perfect gas's.
double gas_constant(gas_e g) { return g == gas_e::mixture ? 8314.46 * (0.767 / 28.0134 + 0.233 / 31.9988) : 287.22; }
double gas_gamma(gas_e g) { return g == gas_e::mixture ? 1.398774 : 1.4; }

double sutherland(double T) { return 1.458e-6 * T * std::sqrt(T) / (T + 110.4); }

// Karman-Schoenherr's local skin friction at Re_x: C_F of 0.242 / sqrt(C_F)
// = log10(Re_x C_F) by Newton's method, then cf = 0.242 C_F / (0.242 +
// 0.8686 sqrt(C_F)) (d(Re_x C_F) / d Re_x).
double karman_schoenherr(double re_x)
{
  double C = 0.003;
  for (int i = 0; i < 60; ++i) {
    const double f = 0.242 / std::sqrt(C) - std::log10(re_x * C);
    const double df = -0.121 / (C * std::sqrt(C)) - 1.0 / (C * std::log(10.0));
    C -= f / df;
  }
  return 0.242 * C / (0.242 + 0.8686 * std::sqrt(C));
}

// van Driest II: Cf = cf_inc(Re_x F_Rx) / F_c with m = (gamma - 1) / 2 M^2,
// A^2 = r m Te / Tw, B = (1 + r m) Te / Tw - 1, F_c = r m / (asin a + asin
// b)^2, a = (2 A^2 - B) / sqrt(B^2 + 4 A^2), b = B / sqrt(B^2 + 4 A^2),
// F_Rx = (mu_e / mu_w) / F_c.
double van_driest_ii(double M, double Te, double Tw, double gamma, double re_x)
{
  const double r = 0.89, m = 0.5 * (gamma - 1.0) * M * M;
  const double A2 = r * m * Te / Tw, B = (1.0 + r * m) * Te / Tw - 1.0;
  const double root = std::sqrt(B * B + 4.0 * A2);
  const double angles = std::asin((2.0 * A2 - B) / root) + std::asin(B / root);
  const double Fc = r * m / (angles * angles);
  return karman_schoenherr(re_x * sutherland(Te) / sutherland(Tw) / Fc) / Fc;
}

// A plate face named for the friction it logs, its centre and area.
struct station_t {
  std::string name;
  double x = 0.0, area = 0.0;
};

// The plate face whose centre lies nearest each x (one face per x: the
// grid is one cell thick) becomes "s1", "s2", ... in that order.
std::vector<station_t> name_stations(star_test::grid_t* grid, const std::vector<double>& at)
{
  std::vector<station_t> out;
  for (std::size_t n = 0; n < at.size(); ++n) {
    star_test::boundary_t* best = nullptr;
    double best_d = INFINITY, best_x = 0.0, best_area = 0.0;
    for (star_test::boundary_t& b : grid->boundaries) {
      if (b.name != "plate") continue;
      double lo = 1e30, hi = -1e30, z_lo = 1e30, z_hi = -1e30;
      for (long v : b.vertex) {
        const auto& p = grid->vertices[static_cast<std::size_t>(v - 1)];
        lo = std::min(lo, p[0]), hi = std::max(hi, p[0]), z_lo = std::min(z_lo, p[2]), z_hi = std::max(z_hi, p[2]);
      }
      const double centre = 0.5 * (lo + hi);
      if (std::fabs(centre - at[n]) < best_d) best_d = std::fabs(centre - at[n]), best = &b, best_x = centre,
                                              best_area = (hi - lo) * (z_hi - z_lo);
    }
    if (!best) break;
    best->name = "s" + std::to_string(n + 1);
    out.push_back({best->name, best_x, best_area});
  }
  return out;
}

// The last line of a log of numbers.
std::vector<double> last_logged(const std::string& path)
{
  std::istringstream in(kavex_test::read_file(path));
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') last = line;
  std::vector<double> out;
  std::istringstream values(last);
  for (double v; values >> v;) out.push_back(v);
  return out;
}

struct run_t {
  kavex_test::command_result_t result;
  std::vector<station_t> stations;
  std::vector<double> friction;  // the stations' last logged friction forces
};

// The case's input for a gas and a model ("tnt" or "sst"), `iterations`
// iterations on `ranks` ranks of the plate `layout`; with `stations` those
// plate faces log their friction.
run_t run(gas_e gas, const std::string& model, int ranks, int iterations, const star_test::plate_layout_t& layout,
          const std::vector<double>& stations = {})
{
  run_t out;
  const std::string dir = kavex_test::make_temp_dir("mach6-" + model);
  std::filesystem::create_directories(dir + "/out");
  star_test::grid_t grid = star_test::plate(layout);
  out.stations = name_stations(&grid, stations);
  star_test::write(grid, dir + "/plate");
  const auto converted = kavex_test::run_kavex(ranks, {"--star2metis", "plate", std::to_string(ranks), "plate"}, dir);
  EXPECT_EQ(converted.status, 0) << converted.err;
  const bool mixture = gas == gas_e::mixture, equilibrium = gas == gas_e::equilibrium;
  std::ostringstream in;
  if (mixture)
    in << "--multi.component.gas -name air -composition N2=0.767, O2=0.233, NO=0, N=0, O=0 composition.end\n"
          "  -kinetics none -thrm.db " KAVEX_SOURCE_DIR "/data/hype/thermo.inp -trns.db " KAVEX_SOURCE_DIR
          "/data/hype/transport.dat\n"
          "--equation.of.state -name gas -type eos.mcg\n";
  else if (equilibrium)
    in << "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n"
          "--tabulate -name air -type create -distribution linear\n"
          "  -pT.all < -name p -n 121 -min 1e3 -max 6e4 > < -name T -n 121 -min 100 -max 2200 >\n"
          "--equation.of.state -name gas -type eos.table\n";
  else
    in << "--equation.of.state -name gas -type eos.ideal.gas -R 287.22 -gamma 1.4\n";
  in << "--bc -name inflow -type fixed\n--bc -name outflow -type extrap\n--bc -name top -type fixed\n"
        "--log -name forces -per iter\n--bc -name plate -type noslip.wall -T 300\n";
  for (const station_t& s : out.stations) in << "--bc -name " << s.name << " -type noslip.wall -T 300 -log forces fx.friction\n";
  in << "--bc -name runup -type symmetry\n--bc -name side -type 2d\n--log -name stdout -per iter\n"
        "--solve -eos gas -p 5100 -T 220 -Mach 6 -trb.intensity 0.002 -trb.mt 1\n"
        "  -convection.flux ausm "
     << (gas == gas_e::perfect ? "" : "-convection.jacobian steger ")
     << "-time.march implicit.pgs -sweeps 6 -spatial.order 1 -iterations " << iterations
     << " -save 100000 -save.path out/ -log stdout iter\n"
        "--system -name flow -type "
     << (mixture ? "mcg." : equilibrium ? "eqb." : "ideal.gas.mf.") << model
     << " -time.step 0.01 200 cfl.exponential 1000 -iteration.convergence -30 -log stdout residual log.residual\n"
        "--system -name trb -type turbulent.kw."
     << model
     << " -time.step 0.01 200 cfl.exponential 1000 -iteration.convergence -30 -log stdout residual log.residual\n"
        "--uns -name m6 -prefix plate\n";
  const std::string input = dir + "/case.inp";
  std::FILE* f = std::fopen(input.c_str(), "w");
  EXPECT_NE(f, nullptr);
  if (!f) return out;
  std::fputs(in.str().c_str(), f);
  std::fclose(f);
  out.result = kavex_test::run_kavex(ranks, {"--f", input}, dir);
  if (!out.stations.empty()) out.friction = last_logged(dir + "/forces.log");
  return out;
}

// The last run-up cell is the coarse case grid's: 1 mm by 5 um.
const star_test::plate_layout_t kSmall{4, 24, 32, 0.05, 1.0, 0.25, 1e-3, 5e-6, 5e-6};

TEST(Mach6Plate, TntCrossesTheSharpLeadingEdge)
{
  for (const gas_e gas : {gas_e::mixture, gas_e::equilibrium, gas_e::perfect})
    for (const int ranks : {1, 2, 4}) {
      SCOPED_TRACE(std::string(name(gas)) + " on " + std::to_string(ranks));
      const run_t r = run(gas, "tnt", ranks, 300, kSmall);
      EXPECT_EQ(r.result.status, 0) << r.result.out << r.result.err;
      EXPECT_EQ(kavex_test::count_occurrences(r.result.err, "non physical"), 0) << r.result.err;
      EXPECT_EQ(kavex_test::count_occurrences(r.result.out, "nan"), 0);
    }
}

// A grid of 20 x 32 cells, 2 mm at the leading edge and 5 um at the wall:
// the stations' friction within 5 % of van Driest II once converged.
const star_test::plate_layout_t kCoarse{4, 16, 32, 0.05, 1.0, 0.25, 2e-3, 5e-6, 5e-6};
const std::vector<double> kStations = {0.11, 0.16, 0.23, 0.32, 0.44, 0.62, 0.86};

TEST(Mach6Plate, MixtureFrictionIsVanDriestsII)
{
  const double R = gas_constant(gas_e::mixture), gamma = gas_gamma(gas_e::mixture);
  const double rho = kP / (R * kT), U = kMach * std::sqrt(gamma * R * kT);
  for (const char* model : {"sst", "tnt"}) {
    SCOPED_TRACE(model);
    const run_t r = run(gas_e::mixture, model, 1, 2000, kCoarse, kStations);
    ASSERT_EQ(r.result.status, 0) << r.result.out << r.result.err;
    EXPECT_EQ(kavex_test::count_occurrences(r.result.err, "non physical"), 0) << r.result.err;
    ASSERT_EQ(r.friction.size(), r.stations.size());
    for (std::size_t n = 0; n < r.stations.size(); ++n) {
      const station_t& s = r.stations[n];
      const double cf = r.friction[n] / (0.5 * rho * U * U * s.area);
      const double reference = van_driest_ii(kMach, kT, kWallT, gamma, rho * U * s.x / sutherland(kT));
      std::printf("%s %s x %.3f: Cf %.4e, van Driest II %.4e (%+.2f %%)\n", model, s.name.c_str(), s.x, cf, reference,
                  100.0 * (cf / reference - 1.0));
      std::fflush(stdout);
      EXPECT_NEAR(cf / reference, 1.0, 0.05) << s.name << " at x = " << s.x;
    }
  }
}

}  // namespace
