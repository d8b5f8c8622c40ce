// The turbulent flat plate through the program itself: the case's own input
// (cases/flatplate) on a coarse version of its grid (6 + 32 columns, 32
// rows from y1 = 2 um). 300 explicit iterations (whose updates do not
// depend on the partition) on 1, 2 and 4 ranks end with states of both
// systems that agree to 1e-10, also when 4 ranks save a restart halfway and
// continue from it. The case itself, 1500 iterations on one rank:
// on the plate u+ = y+ below y+ = 3, the log law u+ = ln(y+) / 0.41 + 5
// within 6 % for 30 <= y+ <= 150 (the friction from the first cell,
// mu u1 / y1), the skin friction at x = 0.97 within 6 % of the published
// 0.00271 (5 % low on this grid of 32 rows; the case's grid comes within
// 2 %, see its README), the same for TNT, and the
// scale-adaptive source changes nothing in this steady layer (Cf within
// 1 % of SST). The wall functions on a grid whose first cells reach
// y+ = 46 at x = 0.97: the friction force of a strip of the plate around
// x = 0.97 against the published skin friction, one answer on 1 and 4 ranks.
// The PETSc marches reach the sweeps' skin friction.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "star_grid.h"
#include "support/run_command.h"

namespace {

constexpr double kR = 287.22, kGamma = 1.4, kP = 114498.0, kT = 300.0, kMach = 0.2;
const double kRho = kP / (kR * kT);
const double kU = kMach * std::sqrt(kGamma * kR * kT);

double sutherland(double T) { return 1.458e-6 * T * std::sqrt(T) / (T + 110.4); }

const star_test::plate_layout_t kGrid{6, 32, 32, 0.33, 2.0, 1.0, 2e-3, 2e-6, 0.01};
constexpr std::size_t kCells = (6 + 32) * 32;
// First cells 0.54 mm high: their centres at y+ of about 46 at x = 0.97.
const star_test::plate_layout_t kWallFunctionGrid{6, 32, 24, 0.33, 2.0, 1.0, 2e-3, 5.4e-4, 0.01};
// The plate faces whose centres lie in this x range form the boundary
// "strip", whose friction force the wall-function runs log.
constexpr double kStripFrom = 0.9, kStripTo = 1.05;
constexpr double kPublishedCf = 0.00271;

// One saved cell: its number and its values.
struct saved_t {
  std::uint32_t cell;
  std::vector<double> values;
};

std::vector<saved_t> saved(const std::string& dir, int ranks, const std::string& set, std::size_t n)
{
  std::vector<saved_t> out;
  for (int r = 1; r <= ranks; ++r) {
    const std::string data = kavex_test::read_file(dir + "/" + set + "@" + std::to_string(r));
    const std::size_t record = sizeof(std::uint32_t) + n * sizeof(double);
    EXPECT_EQ(data.size() % record, 0u) << set << " rank file " << r;
    for (std::size_t at = 0; at + record <= data.size(); at += record) {
      saved_t s{0, std::vector<double>(n)};
      std::memcpy(&s.cell, data.data() + at, sizeof s.cell);
      std::memcpy(s.values.data(), data.data() + at + sizeof s.cell, n * sizeof(double));
      out.push_back(s);
    }
  }
  std::sort(out.begin(), out.end(), [](const saved_t& a, const saved_t& b) { return a.cell < b.cell; });
  return out;
}

// A converged field: the flow's and the turbulence's states by cell.
struct field_t {
  std::vector<saved_t> flow, trb;
  std::vector<std::array<double, 2>> centres;  // by cell number, from the lowest saved one
  double strip_cf = 0.0;                       // runs that log the strip: its mean skin friction
  bool mixture = false;                        // the flow's state is r u, r v, r w, r E and the partial densities
};

// The velocity u of a saved flow state: r u / r, r the perfect gas's first
// value or the sum of the mixture's partial densities.
double velocity(const std::vector<double>& q, bool mixture)
{
  if (!mixture) return q[1] / q[0];
  double r = 0.0;
  for (std::size_t s = 4; s < q.size(); ++s) r += q[s];
  return q[0] / r;
}

// The gas of a multi-component run: none (the perfect gas), five-species
// air (frozen, or with its reactions), or one species of the perfect gas's
// R, constant cp = 3.5 R and the perfect gas's Sutherland laws of viscosity
// and conductivity (fitted within 2e-4 from 250 to 350 K).
enum class mixture_e { none, air5, one_species };

std::string one_species_thermo()
{
  return "S000              constant cp/R = 3.5\n"
         " 1 test   N   2.00    0.00    0.00    0.00    0.00 0   28.9480538          0.000\n"
         "    200.000   1000.0007 -2.0 -1.0  0.0  1.0  2.0  3.0  4.0  0.0         8678.000\n"
         " 0.000000000D+00 0.000000000D+00 3.500000000D+00 0.000000000D+00 0.000000000D+00\n"
         " 0.000000000D+00 0.000000000D+00                 0.000000000D+00 0.000000000D+00\n";
}

// ln(mu [uP]) and ln(kappa [uW/(cm K)]) = A ln T + B / T + D: Sutherland's
// laws of the perfect gas (1.458e-6 T^1.5 / (T + 110.3), 2.495e-3 T^1.5 /
// (T + 194)) matched in value, slope and curvature at 300 K.
std::string one_species_transport()
{
  const char* v = " V  200.0     1000.0     0.57226833E+00-0.58967809E+02 0.00000000E+00 0.21509012E+01\n";
  const char* c = " C  200.0     1000.0     0.65422315E+00-0.71546821E+02 0.00000000E+00 0.20769549E+01\n";
  return std::string("S000              V1C1  the perfect gas's Sutherland laws near 300 K\n") + v + c;
}

// The plate with the faces of [kStripFrom, kStripTo] named "strip"; their
// area.
double name_strip(star_test::grid_t* grid)
{
  double area = 0.0;
  for (star_test::boundary_t& b : grid->boundaries) {
    if (b.name != "plate") continue;
    double lo = 1e30, hi = -1e30, z_lo = 1e30, z_hi = -1e30;
    for (long v : b.vertex) {
      const auto& p = grid->vertices[static_cast<std::size_t>(v - 1)];
      lo = std::min(lo, p[0]), hi = std::max(hi, p[0]), z_lo = std::min(z_lo, p[2]), z_hi = std::max(z_hi, p[2]);
    }
    const double centre = 0.5 * (lo + hi);
    if (centre < kStripFrom || centre > kStripTo) continue;
    b.name = "strip";
    area += (hi - lo) * (z_hi - z_lo);
  }
  return area;
}

// The last value of a one-column log file.
double last_logged(const std::string& path)
{
  std::istringstream in(kavex_test::read_file(path));
  std::string line;
  double last = NAN;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    last = std::strtod(line.c_str(), nullptr);
  }
  return last;
}

// The cell centres of the converted grid (vertices: three doubles each;
// cells: eight vertex numbers from 0), in the numbering the saves use.
std::vector<std::array<double, 2>> converted_centres(const std::string& prefix)
{
  const std::string v = kavex_test::read_file(prefix + ".vrt+32");
  const std::string c = kavex_test::read_file(prefix + ".cel+32");
  std::vector<std::array<double, 2>> out;
  for (std::size_t at = 0; at + 32 <= c.size(); at += 32) {
    std::int32_t ids[8];
    std::memcpy(ids, c.data() + at, sizeof ids);
    std::array<double, 2> x{0.0, 0.0};
    for (std::int32_t id : ids) {
      double p[3];
      std::memcpy(p, v.data() + 24 * static_cast<std::size_t>(id), sizeof p);
      x[0] += 0.125 * p[0], x[1] += 0.125 * p[1];
    }
    out.push_back(x);
  }
  return out;
}

class PlateCase : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("plate"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) std::filesystem::remove_all(dir_, ignored);
  }

  // The case's input with the turbulence type, the iteration count and
  // `extra` words of the two systems (after their convergence thresholds),
  // run on the coarse grid converted for `ranks` parts.
  // With `wall` the plate (and its strip) is a wall of that kind on the
  // wall-function grid.
  field_t run(int ranks, const std::string& tag, const std::string& type, int iterations,
              const std::string& march = "implicit.pgs -sweeps 6", const std::string& extra = "",
              const std::string& wall = "")
  {
    const std::string dir = dir_ + "/" + tag;
    std::filesystem::create_directories(dir + "/flatplate-out");
    star_test::grid_t grid = star_test::plate(wall.empty() ? kGrid : kWallFunctionGrid);
    const bool strip = !wall.empty() || log_strip_;
    const double strip_area = strip ? name_strip(&grid) : 0.0;
    star_test::write(grid, dir + "/plate");
    const auto converted = kavex_test::run_kavex(ranks, {"--star2metis", "plate", std::to_string(ranks), "plate"}, dir);
    EXPECT_EQ(converted.status, 0) << converted.err;
    std::string text = kavex_test::read_file(KAVEX_SOURCE_DIR "/cases/flatplate/flatplate.inp");
    replace(&text, "-type turbulent.kw.sst ", "-type " + type + " ");
    if (type == "turbulent.kw.tnt") replace(&text, "-type ideal.gas.mf.sst ", "-type ideal.gas.mf.tnt ");
    if (equilibrium_gas_) {
      // The equilibrium gas on tables of the same air made at the start of
      // the run, with the schemes it has.
      replace(&text, "-gamma 1.4\n",
              "-gamma 1.4\n--tabulate -name air -type create -distribution linear\n"
              "  -pT.all < -name p -n 41 -min 9e4 -max 1.4e5 > < -name T -n 41 -min 280 -max 320 >\n"
              "--equation.of.state -name tab -type eos.table\n");
      replace(&text, "-eos air ", "-eos tab -convection.flux ausm -convection.jacobian steger ");
      replace(&text, "-type ideal.gas.mf.sst ", "-type eqb.sst ");
    }
    if (mixture_ != mixture_e::none) {
      replace(&text, "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n",
              mixture_lines(dir) + "--equation.of.state -name gas -type eos.mcg\n");
      replace(&text, "-eos air ", "-eos gas -convection.flux ausm -convection.jacobian steger ");
      replace(&text, "-type ideal.gas.mf.", "-type mcg.");
    }
    if (!flux_.empty()) replace(&text, "-eos air ", "-eos air -convection.flux " + flux_ + " ");
    replace(&text, "-time.march implicit.pgs -sweeps 6", "-time.march " + march);
    replace(&text, "-iterations 20000", "-iterations " + std::to_string(iterations));
    if (!solve_extra_.empty()) replace(&text, "-save 100000", "-save 100000 " + solve_extra_);
    replace(&text, "-iteration.convergence -8", "-iteration.convergence -30 " + extra);
    replace(&text, "-iteration.convergence -10", "-iteration.convergence -30 " + extra);
    if (strip) {
      const std::string kind = wall.empty() ? "noslip.wall" : wall;
      replace(&text, "--bc -name plate -type noslip.wall",
              "--log -name forces -per iter\n--bc -name plate -type " + kind + "\n--bc -name strip -type " + kind +
                  " -log forces fx.friction");
    }
    const std::string input = dir + "/case.inp";
    std::FILE* f = std::fopen(input.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    std::fputs(text.c_str(), f);
    std::fclose(f);
    const auto r = kavex_test::run_kavex(ranks, {"--def", "grid", "plate", "--f", input}, dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::size_t values = mixture_ == mixture_e::air5 ? 9 : 5;
    field_t out{saved(dir, ranks, "flatplate-out/flatplate-flow", values), saved(dir, ranks, "flatplate-out/flatplate-trb", 2),
                {}};
    out.mixture = mixture_ != mixture_e::none;
    out.centres = converted_centres(dir + "/plate");
    if (strip) out.strip_cf = last_logged(dir + "/forces.log") / (0.5 * kRho * kU * kU * strip_area);
    return out;
  }
  // The "--multi.component.gas" line of the run's mixture, its one-species
  // databases written into the run's folder.
  std::string mixture_lines(const std::string& dir) const
  {
    const std::string data = KAVEX_SOURCE_DIR "/data/hype/";
    if (mixture_ == mixture_e::air5)
      return "--multi.component.gas -name air -composition N2=0.767, O2=0.233, NO=0, N=0, O=0 composition.end\n"
             "  -kinetics none -thrm.db " + data + "thermo.inp -trns.db " + data + "transport.dat\n";
    write_text(dir + "/one.inp", one_species_thermo());
    write_text(dir + "/one.dat", one_species_transport());
    return "--multi.component.gas -name air -composition S000=1 composition.end\n"
           "  -kinetics none -thrm.db " + dir + "/one.inp -trns.db " + dir + "/one.dat\n";
  }
  static void write_text(const std::string& path, const std::string& text)
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // The case's own march on the coarse grid, run once for the tests that
  // compare with it.
  const field_t& sst_case()
  {
    static const field_t field = run(1, "sst", "turbulent.kw.sst", 1500);
    return field;
  }
  // `iterations` explicit rk3 iterations at CFL 1 on 1, 2 and 4 ranks end
  // with states of both systems that agree to 1e-10.
  void expect_one_answer_on_one_two_and_four_ranks(const std::string& tag, const std::string& type, int iterations);
  static void replace(std::string* text, const std::string& from, const std::string& to)
  {
    const std::size_t at = text->find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text->replace(at, from.size(), to);
  }

  std::string dir_;
  std::string solve_extra_;  // words added to the case's --solve options
  bool equilibrium_gas_ = false;  // "eqb.sst" on tables of the air in place of the perfect gas
  mixture_e mixture_ = mixture_e::none;  // "mcg.sst" (or "mcg.tnt") on a mixture in place of the perfect gas
  std::string flux_;        // the perfect gas's convective flux, where not its default
  bool log_strip_ = false;  // the resolved plate's strip logs its friction too
};

// The values of a set by cell centre (every conversion numbers its cells
// itself).
std::map<std::array<double, 2>, std::vector<double>> by_centre(const std::vector<saved_t>& set,
                                                               const std::vector<std::array<double, 2>>& centres)
{
  std::map<std::array<double, 2>, std::vector<double>> out;
  if (set.empty()) return out;
  const std::uint32_t base = set.front().cell;
  for (const saved_t& s : set) out[centres[s.cell - base]] = s.values;
  return out;
}

// The largest difference of two runs' values of a set, relative to 1 and
// to the value's magnitude, cell by cell at equal centres.
double difference(const field_t& a, const field_t& b, bool turbulence)
{
  const auto x = by_centre(turbulence ? a.trb : a.flow, a.centres);
  const auto y = by_centre(turbulence ? b.trb : b.flow, b.centres);
  EXPECT_EQ(x.size(), y.size());
  double worst = 0.0;
  for (const auto& [at, values] : x) {
    const auto other = y.find(at);
    if (other == y.end()) return INFINITY;
    for (std::size_t k = 0; k < values.size(); ++k)
      worst = std::max(worst, std::fabs(values[k] - other->second[k]) / std::max(1.0, std::fabs(values[k])));
  }
  return worst;
}

// The wall column nearest x: (y, u) of its cells from the wall up, and the
// friction velocity and viscosity of its first cell.
struct column_t {
  double x, u_tau, nu, cf;
  std::vector<std::array<double, 2>> yu;
};

column_t column(const field_t& f, double x_target)
{
  // A run that stopped on a failure saves no field: its column is a failure
  // of the test, never a read past an empty list.
  if (f.flow.empty() || f.centres.empty()) {
    ADD_FAILURE() << "the run saved no flow field or no cell centres";
    return {x_target, NAN, NAN, NAN, {}};
  }
  const std::vector<std::array<double, 2>>& c = f.centres;
  const std::uint32_t base = f.flow.front().cell;
  double x = 0.0, best = 1e30;
  for (const auto& p : c)
    if (p[0] > 0.0 && std::fabs(p[0] - x_target) < best) best = std::fabs(p[0] - x_target), x = p[0];
  column_t col{x, NAN, NAN, NAN, {}};
  std::vector<std::pair<double, const saved_t*>> cells;
  for (const saved_t& s : f.flow) {
    const auto& p = c[s.cell - base];
    if (p[0] == x) cells.push_back({p[1], &s});
  }
  std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [y, s] : cells) col.yu.push_back({y, velocity(s->values, f.mixture)});
  // The wall's friction from the first cell: the perfect gas's state only.
  if (f.mixture) return col;
  if (cells.empty()) {
    ADD_FAILURE() << "no saved cell in the column at x = " << x;
    return col;
  }
  const std::vector<double>& q = cells.front().second->values;
  const double p = (kGamma - 1.0) * (q[4] - 0.5 * (q[1] * q[1] + q[2] * q[2] + q[3] * q[3]) / q[0]);
  const double mu = sutherland(p / (q[0] * kR));
  const double tau = mu * col.yu[0][1] / col.yu[0][0];
  col.u_tau = std::sqrt(tau / q[0]);
  col.nu = mu / q[0];
  col.cf = tau / (0.5 * kRho * kU * kU);
  return col;
}

// The skin friction at x, linear between the wall columns on either side.
double skin_friction_at(const field_t& f, double x)
{
  std::vector<double> columns;
  for (const auto& p : f.centres)
    if (p[0] > 0.0) columns.push_back(p[0]);
  std::sort(columns.begin(), columns.end());
  const auto above = std::upper_bound(columns.begin(), columns.end(), x);
  const column_t a = column(f, *(above - 1)), b = column(f, *above);
  const double t = (x - a.x) / (b.x - a.x);
  return (1.0 - t) * a.cf + t * b.cf;
}

void PlateCase::expect_one_answer_on_one_two_and_four_ranks(const std::string& tag, const std::string& type,
                                                            int iterations)
{
  std::map<int, field_t> fields;
  for (int ranks : {1, 2, 4})
    fields[ranks] = run(ranks, tag + "_np" + std::to_string(ranks), type, iterations, "explicit.rk3",
                        "-time.step 1 1 cfl.linear 1");
  ASSERT_EQ(fields[1].trb.size(), kCells);
  for (int ranks : {2, 4}) {
    SCOPED_TRACE(ranks);
    EXPECT_LE(difference(fields[1], fields[ranks], false), 1e-10);
    EXPECT_LE(difference(fields[1], fields[ranks], true), 1e-10);
  }
}

TEST_F(PlateCase, OneAnswerOnAnyRankCount)
{
  const std::string ramp = "-time.step 1 1 cfl.linear 1";
  std::map<int, field_t> fields;
  for (int ranks : {1, 2, 4})
    fields[ranks] = run(ranks, "np" + std::to_string(ranks), "turbulent.kw.sst", 300, "explicit.rk3", ramp);
  ASSERT_EQ(fields[1].flow.size(), kCells);
  ASSERT_EQ(fields[1].trb.size(), kCells);
  for (int ranks : {2, 4}) {
    SCOPED_TRACE(ranks);
    EXPECT_LE(difference(fields[1], fields[ranks], false), 1e-10);
    EXPECT_LE(difference(fields[1], fields[ranks], true), 1e-10);
  }
  // 150 iterations on 4 ranks, then 150 more from their restart: the loaded
  // k and omega carry on as if the run had never stopped.
  run(4, "restart", "turbulent.kw.sst", 150, "explicit.rk3", ramp);
  solve_extra_ = "-load.path flatplate-out/";
  const field_t continued = run(4, "restart", "turbulent.kw.sst", 150, "explicit.rk3", ramp);
  ASSERT_EQ(continued.trb.size(), kCells);
  EXPECT_LE(difference(fields[1], continued, false), 1e-10);
  EXPECT_LE(difference(fields[1], continued, true), 1e-10);
}

// The laws of the wall and the skin friction of a model's converged plate.
void expect_laws_of_the_wall(const field_t& f)
{
  ASSERT_EQ(f.flow.size(), kCells);
  int sublayer = 0, log_layer = 0;
  for (double x : {0.5, 0.97, 1.4}) {
    SCOPED_TRACE(x);
    const column_t c = column(f, x);
    for (const auto& [y, u] : c.yu) {
      const double y_plus = y * c.u_tau / c.nu, u_plus = u / c.u_tau;
      if (y_plus < 3.0) {
        EXPECT_NEAR(u_plus / y_plus, 1.0, 0.02) << "y+ " << y_plus;
        ++sublayer;
      }
      if (y_plus >= 30.0 && y_plus <= 150.0) {
        EXPECT_NEAR(u_plus / (std::log(y_plus) / 0.41 + 5.0), 1.0, 0.06) << "y+ " << y_plus;
        ++log_layer;
      }
    }
  }
  EXPECT_GE(sublayer, 6);
  EXPECT_GE(log_layer, 6);
  EXPECT_NEAR(skin_friction_at(f, 0.97) / kPublishedCf, 1.0, 0.06);
}

TEST_F(PlateCase, LawsOfTheWallAndTheScaleAdaptiveModel)
{
  const field_t& sst = sst_case();
  {
    SCOPED_TRACE("SST");
    expect_laws_of_the_wall(sst);
  }
  {
    SCOPED_TRACE("TNT");
    expect_laws_of_the_wall(run(1, "tnt", "turbulent.kw.tnt", 1500));
  }
  const field_t sas = run(1, "sas", "turbulent.kw.sst.sas", 1500);
  for (double x : {0.5, 0.97, 1.4}) EXPECT_NEAR(skin_friction_at(sas, x) / skin_friction_at(sst, x), 1.0, 0.01) << x;
}

// The PETSc marches (the block and scalar Krylov solves, and the single
// pass that adds the residual into PETSc's right-hand side) reach the
// point-implicit sweeps' skin friction.
TEST_F(PlateCase, ImplicitMarchesAgree)
{
  const field_t& pgs = sst_case();
  ASSERT_EQ(pgs.flow.size(), kCells);
  for (const char* march : {"implicit.petsc", "implicit.sp.petsc"}) {
    SCOPED_TRACE(march);
    const field_t f = run(1, march, "turbulent.kw.sst", 1500, march);
    for (double x : {0.5, 0.97, 1.4}) EXPECT_NEAR(skin_friction_at(f, x) / skin_friction_at(pgs, x), 1.0, 1e-3) << x;
  }
}

// Both wall functions at y+ of about 46, under SST and TNT: the strip's skin
// friction within 10 % of the published value (with the wall cells'
// resolved strain, their wall nodes at rest, the SST limiter cut the eddy
// viscosity above them and the friction came out 12 to 14 % low); the
// automatic one gives one answer on 1 and 4 ranks.
TEST_F(PlateCase, WallFunctionsNearYPlus50)
{
  struct wall_case_t {
    const char* type;
    const char* wall;
  };
  for (const wall_case_t& w : {wall_case_t{"turbulent.kw.sst", "automatic.wall.function"},
                               wall_case_t{"turbulent.kw.sst", "nichols.wall.function"},
                               wall_case_t{"turbulent.kw.tnt", "automatic.wall.function"}}) {
    SCOPED_TRACE(std::string(w.type) + " " + w.wall);
    const std::string tag = std::string(w.type).substr(13) + "-" + w.wall;
    const field_t f = run(1, tag, w.type, 1500, "implicit.pgs -sweeps 6", "", w.wall);
    ASSERT_EQ(f.flow.size(), static_cast<std::size_t>((6 + 32) * 24));
    EXPECT_NEAR(f.strip_cf / kPublishedCf, 1.0, 0.10) << f.strip_cf;
    std::printf("%s %s: Cf %.6f (%+.1f %%)\n", w.type, w.wall, f.strip_cf, 100.0 * (f.strip_cf / kPublishedCf - 1.0));
    std::fflush(stdout);
    const column_t c = column(f, 0.97);
    const double y_plus = c.yu[0][0] * std::sqrt(0.5 * f.strip_cf) * kU / c.nu;
    EXPECT_GT(y_plus, 30.0);
    EXPECT_LT(y_plus, 70.0);
  }
  const std::string ramp = "-time.step 1 1 cfl.linear 1";
  const field_t one = run(1, "wf1", "turbulent.kw.sst", 200, "explicit.rk3", ramp, "automatic.wall.function");
  const field_t four = run(4, "wf4", "turbulent.kw.sst", 200, "explicit.rk3", ramp, "automatic.wall.function");
  EXPECT_LE(difference(one, four, false), 1e-10);
  EXPECT_LE(difference(one, four, true), 1e-10);
  EXPECT_NEAR(four.strip_cf / one.strip_cf, 1.0, 1e-10);
}

// The velocity profiles of two fields' wall columns at x = 0.5, 0.97 and
// 1.4, cell by cell within tolerance times the free stream's speed.
void expect_same_profiles(const field_t& a, const field_t& b, double tolerance)
{
  for (double x : {0.5, 0.97, 1.4}) {
    SCOPED_TRACE(x);
    const column_t p = column(a, x), q = column(b, x);
    ASSERT_EQ(p.yu.size(), q.yu.size());
    for (std::size_t k = 0; k < p.yu.size(); ++k) EXPECT_NEAR(p.yu[k][1], q.yu[k][1], tolerance * kU) << p.yu[k][0];
  }
}

// The equilibrium gas on tables of the case's air ("eqb.sst"): the same
// boundary layer as the perfect gas. Its total energy carries k, whose
// diffusion its energy flux carries too, and its flux is AUSM with the
// Steger-Warming Jacobian; the point-implicit sweeps bring its turbulence
// to the perfect gas's in twice the iterations (3000: 0.1 % apart at x =
// 0.97, 5e-5 when both are converged). Its skin friction within 2 % of the
// perfect gas's, the velocity profiles of the wall columns within 2 % of
// the free stream, the laws of the wall; one answer on 1, 2 and 4 ranks.
TEST_F(PlateCase, EquilibriumGasOnTablesGivesThePerfectGasLayer)
{
  const field_t& mf = sst_case();
  equilibrium_gas_ = true;
  const field_t eqb = run(1, "eqb", "turbulent.kw.sst", 3000);
  ASSERT_EQ(eqb.flow.size(), kCells);
  expect_laws_of_the_wall(eqb);
  for (double x : {0.5, 0.97, 1.4}) EXPECT_NEAR(skin_friction_at(eqb, x) / skin_friction_at(mf, x), 1.0, 0.02) << x;
  expect_same_profiles(eqb, mf, 0.02);
  expect_one_answer_on_one_two_and_four_ranks("eqb", "turbulent.kw.sst", 200);
}

// The same with the scale-adaptive model ("eqb.sst" with
// "turbulent.kw.sst.sas"): the perfect gas's SST-SAS layer, its skin
// friction within 2 % and its profiles within 2 % of the free stream; one
// answer on 1, 2 and 4 ranks. The start from the free stream, whose k fills
// the boundary layer, makes the scale-adaptive production there enormous
// for some iterations; without its part in the implicit operator omega rose
// to 1e23 and the run stopped with the density out of its tables after 25
// iterations.
TEST_F(PlateCase, EquilibriumGasScaleAdaptiveOnTablesGivesThePerfectGasLayer)
{
  const field_t mf = run(1, "mf_sas", "turbulent.kw.sst.sas", 1500);
  equilibrium_gas_ = true;
  const field_t eqb = run(1, "eqb_sas", "turbulent.kw.sst.sas", 3000);
  ASSERT_EQ(eqb.flow.size(), kCells);
  ASSERT_EQ(mf.flow.size(), kCells);
  for (double x : {0.5, 0.97, 1.4}) EXPECT_NEAR(skin_friction_at(eqb, x) / skin_friction_at(mf, x), 1.0, 0.02) << x;
  expect_same_profiles(eqb, mf, 0.02);
  expect_one_answer_on_one_two_and_four_ranks("eqb_sas", "turbulent.kw.sst.sas", 100);
}

// The equilibrium gas's automatic wall function at y+ of about 46 (the
// wall-function fluxes with the diffusion of k in the energy): the strip's
// friction that of the perfect gas's wall function within 2 %.
TEST_F(PlateCase, EquilibriumGasWallFunctionGivesThePerfectGasFriction)
{
  const char* wall = "automatic.wall.function";
  const field_t mf = run(1, "mf_wf", "turbulent.kw.sst", 1500, "implicit.pgs -sweeps 6", "", wall);
  equilibrium_gas_ = true;
  const field_t eqb = run(1, "eqb_wf", "turbulent.kw.sst", 3000, "implicit.pgs -sweeps 6", "", wall);
  EXPECT_NEAR(eqb.strip_cf / mf.strip_cf, 1.0, 0.02) << eqb.strip_cf << " " << mf.strip_cf;
}

// The multi-component gas ("mcg.sst" with "turbulent.kw.sst", AUSM+-up with
// the Steger-Warming Jacobian): its total energy carries k and its energy
// flux the diffusion of k, as the equilibrium gas's; its sweeps bring the
// turbulence up in about twice the perfect gas's iterations.
//
// One species of the perfect gas's R, cp = 3.5 R and Sutherland laws: the
// perfect gas's layer under the same AUSM+-up flux, the strip's friction
// within 0.5 % and every wall column's velocity within 0.5 % of the free
// stream.
TEST_F(PlateCase, MixtureOfThePerfectGasGivesItsLayer)
{
  flux_ = "ausm";
  log_strip_ = true;
  const field_t mf = run(1, "mf_ausm", "turbulent.kw.sst", 1500);
  flux_.clear();
  mixture_ = mixture_e::one_species;
  const field_t mcg = run(1, "mcg_one", "turbulent.kw.sst", 3000);
  ASSERT_EQ(mcg.flow.size(), kCells);
  std::printf("one species: strip Cf %.6f, perfect gas %.6f\n", mcg.strip_cf, mf.strip_cf);
  EXPECT_NEAR(mcg.strip_cf / mf.strip_cf, 1.0, 0.005);
  expect_same_profiles(mcg, mf, 0.005);
}

// The scale-adaptive model beside the mixture ("mcg.sst" with
// "turbulent.kw.sst.sas"): one species of the perfect gas's properties
// gives the perfect gas's SST-SAS layer under the same AUSM+-up flux, the
// strip's friction within 0.5 % and every wall column's velocity within
// 0.5 % of the free stream, as the SST model does.
TEST_F(PlateCase, MixtureScaleAdaptiveGivesThePerfectGasLayer)
{
  flux_ = "ausm";
  log_strip_ = true;
  const field_t mf = run(1, "mf_ausm_sas", "turbulent.kw.sst.sas", 1500);
  flux_.clear();
  mixture_ = mixture_e::one_species;
  const field_t mcg = run(1, "mcg_one_sas", "turbulent.kw.sst.sas", 3000);
  ASSERT_EQ(mcg.flow.size(), kCells);
  std::printf("one species, SST-SAS: strip Cf %.6f, perfect gas %.6f\n", mcg.strip_cf, mf.strip_cf);
  EXPECT_NEAR(mcg.strip_cf / mf.strip_cf, 1.0, 0.005);
  expect_same_profiles(mcg, mf, 0.005);
}

// Frozen five-species air at 300 K (N2 and O2 of the shipped databases):
// the perfect gas's skin friction within 2 % (0.04 % apart), the published
// SST value 0.00271 within 6 % as the perfect gas's (5 % low on this grid
// of 32 rows) and the Coles-Fernholz law, Cf = 0.455 / ln^2(0.06 Re_x),
// within 12 % over the strip (the published value lies 6 % below it); the
// wall columns' velocities within 2 % of the free stream; one answer on 1,
// 2 and 4 ranks, and a restart on 4 ranks that continues bit for bit.
TEST_F(PlateCase, MixtureFrozenAirGivesThePerfectGasLayer)
{
  log_strip_ = true;
  const field_t mf = run(1, "mf_strip", "turbulent.kw.sst", 1500);
  mixture_ = mixture_e::air5;
  const field_t air = run(1, "air5", "turbulent.kw.sst", 3000);
  ASSERT_EQ(air.flow.size(), kCells);
  const double re_x = kRho * kU * 0.5 * (kStripFrom + kStripTo) / sutherland(kT);
  const double coles_fernholz = 0.455 / std::pow(std::log(0.06 * re_x), 2.0);
  std::printf("air5: strip Cf %.6f, perfect gas %.6f, Coles-Fernholz %.6f\n", air.strip_cf, mf.strip_cf,
              coles_fernholz);
  EXPECT_NEAR(air.strip_cf / mf.strip_cf, 1.0, 0.02);
  EXPECT_NEAR(air.strip_cf / kPublishedCf, 1.0, 0.06);
  EXPECT_NEAR(air.strip_cf / coles_fernholz, 1.0, 0.12);
  expect_same_profiles(air, mf, 0.02);
  const std::string ramp = "-time.step 1 1 cfl.linear 1";
  std::map<int, field_t> fields;
  for (int ranks : {1, 2, 4})
    fields[ranks] = run(ranks, "air5_np" + std::to_string(ranks), "turbulent.kw.sst", 200, "explicit.rk3", ramp);
  ASSERT_EQ(fields[1].trb.size(), kCells);
  for (int ranks : {2, 4}) {
    SCOPED_TRACE(ranks);
    EXPECT_LE(difference(fields[1], fields[ranks], false), 1e-10);
    EXPECT_LE(difference(fields[1], fields[ranks], true), 1e-10);
  }
  run(4, "air5_restart", "turbulent.kw.sst", 100, "explicit.rk3", ramp);
  solve_extra_ = "-load.path flatplate-out/";
  const field_t continued = run(4, "air5_restart", "turbulent.kw.sst", 100, "explicit.rk3", ramp);
  EXPECT_EQ(difference(fields[4], continued, false), 0.0);
  EXPECT_EQ(difference(fields[4], continued, true), 0.0);
}

// A wall-function face of each kind under frozen air, at y+ of about 46:
// the automatic and the Nichols-Gao law, on an adiabatic wall and on one
// held at the free stream's 300 K; the strip's friction that of the perfect
// gas's wall function of the same kind within 2 %.
class MixtureWallFunction : public PlateCase {
 protected:
  void expect_the_perfect_gas_friction(const std::string& law)
  {
    for (const char* temperature : {"", " -T 300"}) {
      const std::string wall = law + temperature;
      SCOPED_TRACE(wall);
      const std::string tag = law.substr(0, 5) + (*temperature ? "_T" : "");
      mixture_ = mixture_e::none;
      const field_t mf = run(1, "mf_" + tag, "turbulent.kw.sst", 1500, "implicit.pgs -sweeps 6", "", wall);
      mixture_ = mixture_e::air5;
      const field_t air = run(1, "air5_" + tag, "turbulent.kw.sst", 3000, "implicit.pgs -sweeps 6", "", wall);
      std::printf("%s: strip Cf %.6f, perfect gas %.6f\n", wall.c_str(), air.strip_cf, mf.strip_cf);
      EXPECT_NEAR(air.strip_cf / mf.strip_cf, 1.0, 0.02);
    }
  }
};

TEST_F(MixtureWallFunction, AutomaticGivesThePerfectGasFriction)
{
  expect_the_perfect_gas_friction("automatic.wall.function");
}

TEST_F(MixtureWallFunction, NicholsGaoGivesThePerfectGasFriction)
{
  expect_the_perfect_gas_friction("nichols.wall.function");
}

// ---- the reacting hypersonic plate (cases/air5-plate) ----------------------------------------

// van Driest's second transformation for a perfect gas of gamma 1.4 at
// Mach Me and temperature Te over a wall at Tw (recovery factor 0.89,
// Sutherland's viscosity), in White's closed form on the incompressible law
// Cf = 0.455 / ln^2(0.06 Re_x):
//   Cf = 0.455 / (S^2 ln^2(0.06 / S Re_x mu_e / mu_w sqrt(Te / Tw))),
//   S^2 = (Taw / Te - 1) / (asin A + asin B)^2, with a^2 = r m Te / Tw,
//   b = Taw / Tw - 1, A = (2 a^2 - b) / sqrt(b^2 + 4 a^2), B = b / sqrt(b^2 + 4 a^2),
//   m = (gamma - 1) / 2 Me^2 (at Me -> 0 the incompressible law itself).
double van_driest_ii(double Me, double Te, double Tw, double re_x)
{
  const double r = 0.89, m = 0.2 * Me * Me;
  const double a2 = r * m * Te / Tw, b = (1.0 + r * m) * Te / Tw - 1.0;
  const double root = std::sqrt(b * b + 4.0 * a2);
  const double angles = std::asin((2.0 * a2 - b) / root) + std::asin(b / root);
  const double S = std::sqrt(r * m) / angles;
  const double ln = std::log(0.06 / S * re_x * sutherland(Te) / sutherland(Tw) * std::sqrt(Te / Tw));
  return 0.455 / (S * S * ln * ln);
}

// The case's input on a coarse grid (6 + 32 columns over 1.2 m, 48 rows
// from 1e-5 m, one cell of 1e-5 m thick as kavex_gridgen makes it: on a
// slab 0.01 thick, a thousand times the first cells' height, the elements'
// proportions drifted by 1.5e-10, round-off on such flat cells), run
// on one rank to six decades; with `strip` the plate's
// faces over [kStripFrom, kStripTo] form a wall of their own that logs its
// friction. The run's output, its flow states and the strip's skin friction.
struct air_plate_t {
  kavex_test::command_result_t run;
  std::vector<saved_t> flow;
  double strip_cf = NAN;
};

constexpr double kAirMach = 10.0, kAirT = 500.0, kAirWallT = 2000.0, kAirP = 20000.0;
const double kAirMass[5] = {28.0134, 31.9988, 30.0061, 14.0067, 15.9994};  // N2, O2, NO, N, O
const double kAirR = 8314.46 * (0.767 / kAirMass[0] + 0.233 / kAirMass[1]);
const double kAirRho = kAirP / (kAirR * kAirT), kAirU = kAirMach * std::sqrt(1.4 * kAirR * kAirT);

// The case runs at second order. With `lean` on `ranks` ranks, capped at
// 2000 iterations, its turbulence's criterion six decades and its flow's
// four; else its criteria six decades both and a cap of 2500.
air_plate_t run_air_plate(bool strip, int ranks = 1, bool lean = false)
{
  air_plate_t out;
  const std::string dir = kavex_test::make_temp_dir("air5-plate");
  std::filesystem::create_directories(dir + "/air5-plate-out");
  star_test::grid_t grid = star_test::plate({6, 32, 48, 0.05, 1.2, 0.1, 2e-3, 1e-5, 1e-5});
  const double strip_area = strip ? name_strip(&grid) : 0.0;
  star_test::write(grid, dir + "/plate");
  const auto converted = kavex_test::run_kavex(ranks, {"--star2metis", "plate", std::to_string(ranks), "plate"}, dir);
  EXPECT_EQ(converted.status, 0) << converted.err;
  std::string text = kavex_test::read_file(KAVEX_SOURCE_DIR "/cases/air5-plate/air5-plate.inp");
  const auto replace = [&text](const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  };
  EXPECT_NE(text.find("-spatial.order 2"), std::string::npos);
  if (lean) {
    replace("-iterations 6000", "-iterations 2000");
    replace("-iteration.convergence -8", "-iteration.convergence -4");
    replace("-iteration.convergence -8", "-iteration.convergence -6");
  } else {
    replace("-iterations 6000", "-iterations 2500");
    for (int system = 0; system < 2; ++system) replace("-iteration.convergence -8", "-iteration.convergence -6");
  }
  if (strip)
    replace("--bc -name plate -type noslip.wall -T 2000",
            "--log -name forces -per iter\n--bc -name plate -type noslip.wall -T 2000\n"
            "--bc -name strip -type noslip.wall -T 2000 -log forces fx.friction");
  const std::string input = dir + "/case.inp";
  std::FILE* f = std::fopen(input.c_str(), "w");
  EXPECT_NE(f, nullptr);
  if (!f) return out;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  const std::string data = KAVEX_SOURCE_DIR "/data";
  setenv("VONTAR_DATA", data.c_str(), 1);
  out.run = kavex_test::run_kavex(ranks, {"--def", "grid", "plate", "--def", "data", data, "--f", input}, dir);
  out.flow = saved(dir, ranks, "air5-plate-out/air5-plate-flow", 9);
  if (strip) out.strip_cf = last_logged(dir + "/forces.log") / (0.5 * kAirRho * kAirU * kAirU * strip_area);
  std::error_code ignored;
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir, ignored);
  return out;
}

// The largest relative spread of the two elements' (N, O) moles per unit
// mass over the saved cells, with the largest O and NO mass fractions.
struct air_elements_t {
  double spread = 0.0, most_O = 0.0, most_NO = 0.0;
};

air_elements_t air_elements(const std::vector<saved_t>& flow)
{
  const double* M = kAirMass;
  double b_lo[2] = {INFINITY, INFINITY}, b_hi[2] = {0.0, 0.0};
  air_elements_t e;
  for (const saved_t& cell : flow) {
    const std::vector<double>& q = cell.values;
    double rho = 0.0, Y[5];
    for (int s = 0; s < 5; ++s) rho += q[4 + s];
    for (int s = 0; s < 5; ++s) Y[s] = q[4 + s] / rho;
    const double b[2] = {2.0 * Y[0] / M[0] + Y[2] / M[2] + Y[3] / M[3], 2.0 * Y[1] / M[1] + Y[2] / M[2] + Y[4] / M[4]};
    for (int k = 0; k < 2; ++k) b_lo[k] = std::min(b_lo[k], b[k]), b_hi[k] = std::max(b_hi[k], b[k]);
    e.most_O = std::max(e.most_O, Y[4]), e.most_NO = std::max(e.most_NO, Y[2]);
  }
  e.spread = std::max(b_hi[0] / b_lo[0] - 1.0, b_hi[1] / b_lo[1] - 1.0);
  return e;
}

// The case itself: it meets its convergence, the elements keep their
// proportions in every cell to 1e-10 (one Schmidt number for every species;
// at second order the mass fractions' one limiter value keeps a face's
// composition a mixture of its cell's), and its air reacts in the layer (O and NO next to the wall).
TEST(AirPlateCase, ReactingHypersonicLayerConservesTheElements)
{
  const air_plate_t r = run_air_plate(false);
  ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
  EXPECT_NE(r.run.out.find("convergence criterion met"), std::string::npos) << r.run.out;
  ASSERT_EQ(r.flow.size(), static_cast<std::size_t>((6 + 32) * 48));
  const air_elements_t e = air_elements(r.flow);
  std::printf("air5-plate: largest Y_O %.3e, Y_NO %.3e, elements within %.1e\n", e.most_O, e.most_NO, e.spread);
  EXPECT_LE(e.spread, 1e-10);
  EXPECT_GT(e.most_O, 1e-5);
  EXPECT_GT(e.most_NO, 1e-7);
}

// The strip's skin friction against van Driest II at its centre, within 10 %
// (5.4 % high).
TEST(AirPlateCase, ReactingHypersonicLayerGivesVanDriestsFriction)
{
  const air_plate_t r = run_air_plate(true);
  ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
  const double re_x = kAirRho * kAirU * 0.5 * (kStripFrom + kStripTo) / sutherland(kAirT);
  const double reference = van_driest_ii(kAirMach, kAirT, kAirWallT, re_x);
  std::printf("air5-plate: strip Cf %.4e, van Driest II %.4e (Re_x %.3e)\n", r.strip_cf, reference, re_x);
  EXPECT_NEAR(r.strip_cf / reference, 1.0, 0.10);
}

// At second order the run's turbulence converges with its flow. The
// plate's second wall cell (x = 3.2 mm) took a limiter value of its normal
// velocity that swung between 0 and 0.15 every other iteration, the
// half-way rise of the limiter's lag never damping it; its omega, 800 nu /
// y^2 at the wall, followed, and the turbulence's residual stood 4.5
// decades down from iteration 600 on. Cells at the layer's edge beside the
// outflow carried out several times their own k, emptied and froze, and
// the flow stood 3.2 decades down from iteration 1200. Now six decades of
// the turbulence and four of the flow by iteration 2000 (about 1520), on
// 1, 2 and 4 ranks, and the elements kept to 1e-10 in every cell.
TEST(AirPlateCase, SecondOrderTurbulenceConverges)
{
  for (const int ranks : {1, 2, 4}) {
    SCOPED_TRACE("on " + std::to_string(ranks) + " ranks");
    const air_plate_t r = run_air_plate(false, ranks, true);
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    EXPECT_NE(r.run.out.find("convergence criterion met"), std::string::npos) << r.run.out;
    ASSERT_EQ(r.flow.size(), static_cast<std::size_t>((6 + 32) * 48));
    EXPECT_LE(air_elements(r.flow).spread, 1e-10);
  }
}

}  // namespace
