#pragma once
// Whole runs of the turbulent flows through the program on a gap of 1 mm
// (Couette flow, two cells along the flow, one cell thick): a side "zmax"
// that imposes the free stream, a wall "zmin" of any kind, the ends "xmin"
// and "xmax" extrapolated, the thin sides "2d". Two grids: 24 rows from
// first cells of 1 um (resolved to the wall) and 10 even rows (first cells
// of 0.1 mm, y+ of about 50 at 300 m/s: the wall functions' grid); raised
// by 2 mm in z for axisymmetric runs, z being their radius.
//
// The gases: five-species air of the shipped databases (frozen or
// reacting), one species of R = 287.22 J/(kg K) with cp = 3.5 R and power
// laws of viscosity and conductivity (mu, kappa ~ T^0.5), and the perfect
// gas of that R, gamma 1.4 and those laws (Sutherland's with C2 = 0) for
// the equilibrium gas's system, whose total energy carries k as the
// mixture's does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "star_grid.h"
#include "support/run_command.h"

namespace gap_case {

constexpr double kR = 287.22, kCv = 2.5 * kR;
constexpr double kSpeed = 300.0, kT = 300.0, kP = 1e5;
constexpr double kGap = 1e-3, kWidth = 2e-3, kThickness = 5e-4, kAxisRadius = 2e-3;
// ln(mu [uP]) = 0.5 ln T + kLnMu, ln(kappa [uW/(cm K)]) = 0.5 ln T + kLnKappa.
constexpr double kLnMu = 2.3663, kLnKappa = 2.7183;

enum class gas_e { air5, one_species, perfect };
enum class grid_e { resolved, wall_function };

struct gap_t {
  gas_e gas = gas_e::air5;
  const char* model = "sst";                    // "tnt" or "sst"
  const char* wall = "noslip.wall";             // the kind of "zmin"
  double wall_T = 0.0;                          // an isothermal wall's temperature (0: adiabatic)
  const char* gradient = "diamond";             // "-face.gradient"
  bool axisymmetric = false;
  grid_e grid = grid_e::resolved;
  const char* kinetics = "none";                // "none" or "laminar"
  const char* coupling = "full";                // "full" or "time.split"
  int order = 2;
  const char* march = "explicit.rk3";
  double cfl = 0.5;
  int iterations = 100;
  int decades = -30;                            // "-iteration.convergence" of both systems
  std::string solve_words;                      // more words of "--solve"
  std::string flow_words, trb_words;            // more words of the two systems
  std::string lines;                            // more input lines (plots, tables, logs)
  std::string cluster_words;                    // more words of the "--uns" line (grid motion)
  double speed = kSpeed;                        // the free stream's u (the side's and the start's)
  double intensity = 0.02;                      // its turbulence intensity (of that u)
};

// The state of a cell: its centroid, the flow's conserved set and the
// turbulence system's (r k, r omega).
struct cell_t {
  std::array<double, 3> x;
  std::vector<double> flow;
  double rho_k, rho_omega;
};

struct run_t {
  kavex_test::command_result_t r;
  std::vector<cell_t> cells;  // sorted by centroid
};

inline std::string number(double x)
{
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

inline void write_text(const std::string& path, const std::string& text)
{
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// The gap's grid, its z rows growing from `first` (raised by `z0`).
inline star_test::grid_t gap_grid(int rows, double first, double z0)
{
  const std::vector<double> z = star_test::geometric_points(rows, kGap, first);
  return star_test::box(2, 1, rows, star_test::shape_e::hexa, {kWidth, kThickness, 1.0},
                        [&](std::array<double, 3> p) {
                          const auto k = static_cast<std::size_t>(std::lround(p[2] * rows));
                          return std::array<double, 3>{p[0], p[1], z0 + z[k]};
                        });
}

// The databases of the one species: cp = 3.5 R, mu and kappa ~ T^0.5.
inline std::string one_species_thermo()
{
  return "S000              constant cp/R = 3.5\n"
         " 1 test   N   2.00    0.00    0.00    0.00    0.00 0   28.9480538          0.000\n"
         "    200.000   6000.0007 -2.0 -1.0  0.0  1.0  2.0  3.0  4.0  0.0         8678.000\n"
         " 0.000000000D+00 0.000000000D+00 3.500000000D+00 0.000000000D+00 0.000000000D+00\n"
         " 0.000000000D+00 0.000000000D+00                 0.000000000D+00 0.000000000D+00\n";
}
inline std::string one_species_transport()
{
  return "S000              V1C1  mu, kappa ~ T^0.5\n"
         " V  200.0     6000.0     0.50000000E+00 0.00000000E+00 0.00000000E+00 0.23663000E+01\n"
         " C  200.0     6000.0     0.50000000E+00 0.00000000E+00 0.00000000E+00 0.27183000E+01\n";
}

class Gap : public testing::Test {
 protected:
  void SetUp() override
  {
    dir_ = kavex_test::make_temp_dir("gap");
    write_text(dir_ + "/one.inp", one_species_thermo());
    write_text(dir_ + "/one.dat", one_species_transport());
  }

  // The STAR-CD grid of a case, written once; its prefix.
  std::string grid_of(const gap_t& c)
  {
    const std::string name = std::string(c.grid == grid_e::resolved ? "resolved" : "wf") + (c.axisymmetric ? "_axi" : "");
    const std::string folder = dir_ + "/grid_" + name;
    if (!std::filesystem::exists(folder)) {
      std::filesystem::create_directories(folder);
      const double z0 = c.axisymmetric ? kAxisRadius : 0.0;
      star_test::write(c.grid == grid_e::resolved ? gap_grid(24, 1e-6, z0) : gap_grid(10, 1e-4, z0), folder + "/gap");
    }
    return folder + "/gap";
  }

  std::string gas_lines(const gap_t& c) const
  {
    const std::string data = KAVEX_SOURCE_DIR "/data/hype/";
    switch (c.gas) {
      case gas_e::air5: {
        std::string text = "--multi.component.gas -name air -composition N2=0.767, O2=0.233, NO=0, N=0, O=0 "
                           "composition.end\n  -thrm.db " + data + "thermo.inp -trns.db " + data +
                           "transport.dat -kinetics " + c.kinetics + " -coupling " + c.coupling;
        if (std::string(c.kinetics) != "none") text += " -eqconst gibbs -react.db " + data + "air5.dat";
        return text + "\n--equation.of.state -name gas -type eos.mcg\n";
      }
      case gas_e::one_species:
        return "--multi.component.gas -name air -composition S000=1 composition.end -kinetics none -thrm.db " + dir_ +
               "/one.inp -trns.db " + dir_ + "/one.dat\n--equation.of.state -name gas -type eos.mcg\n";
      case gas_e::perfect:
        return "--molecular -name m -type molecular.sutherland.air.1 -Mu1 " + number(std::exp(kLnMu) * 1e-7) +
               " -Mu2 0 -Ka1 " + number(std::exp(kLnKappa) * 1e-4) +
               " -Ka2 0\n--equation.of.state -name gas -type eos.ideal.gas -R 287.22 -gamma 1.4 -molecular m\n";
    }
    return "";
  }

  std::string input(const gap_t& c)
  {
    const std::string flow = std::string(c.gas == gas_e::perfect ? "eqb." : "mcg.") + c.model;
    const std::string wall_T = c.wall_T > 0.0 ? " -T " + number(c.wall_T) : "";
    const std::string state = " -p " + number(kP) + " -T " + number(kT) + " -u " + number(c.speed) + " -v 0 -w 0";
    const std::string system_words = " -face.gradient " + std::string(c.gradient) + " -time.step " + number(c.cfl) +
                                     " 1 cfl.linear " + number(c.cfl) + " -iteration.convergence " +
                                     std::to_string(c.decades);
    return gas_lines(c) + "--bc -name xmin -type extrap\n--bc -name xmax -type extrap\n--bc -name zmax -type fixed" +
           state + " -trb.intensity " + number(c.intensity) + "\n--bc -name zmin -type " + c.wall + wall_T +
           "\n--bc -name ymin -type 2d\n--bc -name ymax -type 2d\n" + c.lines + "--solve -eos gas" + state +
           " -trb.intensity " + number(c.intensity) + " -trb.mt 10 -convection.flux ausm -convection.jacobian steger" +
           (c.axisymmetric ? " -axisymmetric" : "") + " -time.march " + c.march + " -spatial.order " +
           std::to_string(c.order) + " -iterations " + std::to_string(c.iterations) + " -save 100000 " +
           c.solve_words + "\n--system -name flow -type " + flow + system_words + " " + c.flow_words +
           "\n--system -name trb -type turbulent.kw." + c.model + system_words + " " + c.trb_words +
           "\n--uns -name gap -prefix.starcd " + grid_of(c) + " " + c.cluster_words + "\n";
  }

  // The case on `ranks` ranks in the folder `tag` (made new), its saved
  // states by centroid when it ended with status 0.
  run_t run(const gap_t& c, int ranks, const std::string& tag)
  {
    run_t out;
    const std::string dir = dir_ + "/" + tag;
    std::filesystem::create_directories(dir);
    write_text(dir + "/case.inp", input(c));
    out.r = kavex_test::run_kavex(ranks, {"--f", "case.inp"}, dir);
    if (out.r.status == 0) out.cells = states(c, dir, ranks);
    return out;
  }

  // The saved sets of a run folder with the centroids of its conversion.
  std::vector<cell_t> states(const gap_t& c, const std::string& dir, int ranks)
  {
    const std::vector<std::array<double, 3>> centres = converted_centres(grid_of(c), ranks);
    const std::size_t n = c.gas == gas_e::perfect ? 5 : 4 + species(c);
    std::map<std::uint32_t, cell_t> by_number;
    for (const char* set : {"gap-flow", "gap-trb"})
      for (int r = 1; r <= ranks; ++r) {
        const bool flow = std::strcmp(set, "gap-flow") == 0;
        const std::size_t width = flow ? n : 2;
        const std::string data = kavex_test::read_file(dir + "/" + set + "@" + std::to_string(r));
        const std::size_t record = sizeof(std::uint32_t) + width * sizeof(double);
        for (std::size_t at = 0; at + record <= data.size(); at += record) {
          std::uint32_t number = 0;
          std::vector<double> v(width);
          std::memcpy(&number, data.data() + at, sizeof number);
          std::memcpy(v.data(), data.data() + at + sizeof number, width * sizeof(double));
          cell_t& cell = by_number[number];
          if (flow) {
            cell.flow = v;
          } else {
            cell.rho_k = v[0], cell.rho_omega = v[1];
          }
        }
      }
    std::vector<cell_t> cells;
    for (auto& [number, cell] : by_number) {
      EXPECT_LT(number, centres.size());
      if (number >= centres.size()) return {};
      cell.x = centres[number];
      cells.push_back(cell);
    }
    std::sort(cells.begin(), cells.end(), [](const cell_t& a, const cell_t& b) { return a.x < b.x; });
    return cells;
  }

  static std::size_t species(const gap_t& c) { return c.gas == gas_e::air5 ? 5 : 1; }

  // The cell centroids of the grid's conversion for `ranks` parts, beside
  // the grid: vertices of three doubles, cells of eight vertex numbers.
  static std::vector<std::array<double, 3>> converted_centres(const std::string& grid, int ranks)
  {
    const std::filesystem::path prefix(grid);
    const std::string tail = "~" + std::to_string(ranks) + "~gap.cel+32";
    std::string cells_file;
    for (const auto& e : std::filesystem::directory_iterator(prefix.parent_path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix.filename().string() + "#", 0) == 0 && name.size() > tail.size() &&
          name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
        cells_file = e.path().string();
    }
    EXPECT_FALSE(cells_file.empty()) << grid << " on " << ranks;
    if (cells_file.empty()) return {};
    const std::string c = kavex_test::read_file(cells_file);
    const std::string v = kavex_test::read_file(cells_file.substr(0, cells_file.size() - 6) + "vrt+32");
    std::vector<std::array<double, 3>> out;
    const std::size_t vertices = v.size() / 24;
    for (std::size_t at = 0; at + 32 <= c.size(); at += 32) {
      std::int32_t ids[8];
      std::memcpy(ids, c.data() + at, sizeof ids);
      std::array<double, 3> x{0.0, 0.0, 0.0};
      for (std::int32_t id : ids) {
        EXPECT_LT(static_cast<std::size_t>(id), vertices);
        if (id < 0 || static_cast<std::size_t>(id) >= vertices) return {};
        double p[3];
        std::memcpy(p, v.data() + 24 * static_cast<std::size_t>(id), sizeof p);
        for (int d = 0; d < 3; ++d) x[d] += 0.125 * p[d];
      }
      out.push_back(x);
    }
    return out;
  }

  std::string dir_;
};

// The largest difference of two runs of one gas, cell by cell: each value
// over the largest magnitude of its kind (momentum, energy, density for the
// partial densities; r k, r omega), the centroids equal.
inline double difference(const run_t& a, const run_t& b)
{
  if (a.cells.size() != b.cells.size() || a.cells.empty()) return HUGE_VAL;
  const std::size_t n = a.cells.front().flow.size();
  std::vector<double> scale(n + 2, 0.0);
  for (const cell_t& c : a.cells) {
    double r = 0.0;
    for (std::size_t s = 4; s < n; ++s) r += c.flow[s];
    for (std::size_t k = 0; k < n; ++k) scale[k] = std::max(scale[k], k < 4 ? std::fabs(c.flow[k]) : r);
    scale[n] = std::max(scale[n], std::fabs(c.rho_k));
    scale[n + 1] = std::max(scale[n + 1], std::fabs(c.rho_omega));
  }
  for (std::size_t k = 0; k < 3; ++k) scale[k] = std::max({scale[0], scale[1], scale[2]});
  double worst = 0.0;
  for (std::size_t i = 0; i < a.cells.size(); ++i) {
    const cell_t& p = a.cells[i];
    const cell_t& q = b.cells[i];
    if (p.x != q.x || q.flow.size() != n) return HUGE_VAL;
    for (std::size_t k = 0; k < n; ++k) worst = std::max(worst, std::fabs(p.flow[k] - q.flow[k]) / scale[k]);
    worst = std::max(worst, std::fabs(p.rho_k - q.rho_k) / scale[n]);
    worst = std::max(worst, std::fabs(p.rho_omega - q.rho_omega) / scale[n + 1]);
  }
  return worst;
}

// What a cell's state gives of its flow: density, velocity, temperature
// (of the perfect gas's cv, from the total energy less k), k and omega.
struct primitive_t {
  double r, u[3], T, k, omega;
};

inline primitive_t primitive(const cell_t& c, bool mixture)
{
  primitive_t p{};
  const std::vector<double>& q = c.flow;
  const double* m = mixture ? q.data() : q.data() + 1;
  p.r = 0.0;
  if (mixture)
    for (std::size_t s = 4; s < q.size(); ++s) p.r += q[s];
  else
    p.r = q[0];
  for (int d = 0; d < 3; ++d) p.u[d] = m[d] / p.r;
  p.k = c.rho_k / p.r, p.omega = c.rho_omega / p.r;
  const double E = m[3] / p.r;
  p.T = (E - 0.5 * (p.u[0] * p.u[0] + p.u[1] * p.u[1] + p.u[2] * p.u[2]) - p.k) / kCv;
  return p;
}

}  // namespace gap_case
