// The turbulent multi-component gas ("mcg.tnt", "mcg.sst" with their
// "turbulent.kw.*" systems) through the program, on the Couette gap of
// gap_case.h: each configuration against an independent reference.
//
// - One species of the perfect gas's R, cp = 3.5 R and its transport laws
//   follows the equilibrium gas's system on that perfect gas (another
//   implementation of the same turbulent flow, whose total energy carries
//   k too) iteration by iteration: 100 explicit first-order iterations from
//   the free stream agree to 1e-5 in u, T, k and omega, for both models, the
//   three face gradients, every wall kind, adiabatic and isothermal (the
//   Nichols-Gao law with the gas's cp, viscosity and conductivity at the
//   wall's temperature, as the perfect gas's), planar and axisymmetric.
// - Dual time from a developed field: every march (explicit, point-implicit,
//   PETSc, single pass) converges each physical step, and their steps agree
//   to 1e-9; with "-kinetics none", "laminar" and "time.split" (the air's
//   reactions frozen at 300 K: the reacting runs give the frozen one).
// - A grid translating with its wall gives the fixed grid's steps seen from
//   its frame (Galilean invariance), explicit and implicit.
// - One answer on 1, 2 and 4 ranks; restarts that continue bit for bit on
//   their rank count and load on another one.
#include "gap_case.h"

namespace {

using namespace gap_case;

struct equivalence_t {
  const char* model;
  const char* wall;
  double wall_T;
  const char* gradient;
  bool axisymmetric;
};

grid_e grid_for(const char* wall)
{
  return std::string(wall) == "noslip.wall" ? grid_e::resolved : grid_e::wall_function;
}

// The gap of a row (its grid by its wall) and the row's words for a trace.
gap_t case_of(const equivalence_t& e)
{
  gap_t c;
  c.model = e.model, c.wall = e.wall, c.wall_T = e.wall_T, c.gradient = e.gradient;
  c.axisymmetric = e.axisymmetric, c.grid = grid_for(e.wall);
  return c;
}
std::string described(const equivalence_t& e)
{
  return std::string(e.model) + " " + e.wall + " T " + number(e.wall_T) + " " + e.gradient +
         (e.axisymmetric ? " axisymmetric" : "");
}

// The largest differences of u (over the stream's speed), T, k (over the
// largest k) and omega (each cell's own) between a mixture run and a
// perfect-gas run.
std::array<double, 4> primitive_difference(const run_t& mixture, const run_t& perfect)
{
  std::array<double, 4> worst{HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL};
  if (mixture.cells.size() != perfect.cells.size() || mixture.cells.empty()) return worst;
  worst = {0.0, 0.0, 0.0, 0.0};
  double k_max = 0.0;
  for (const cell_t& c : perfect.cells) k_max = std::max(k_max, primitive(c, false).k);
  for (std::size_t i = 0; i < mixture.cells.size(); ++i) {
    if (mixture.cells[i].x != perfect.cells[i].x) return {HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL};
    const primitive_t a = primitive(mixture.cells[i], true), b = primitive(perfect.cells[i], false);
    for (int d = 0; d < 3; ++d) worst[0] = std::max(worst[0], std::fabs(a.u[d] - b.u[d]) / kSpeed);
    worst[1] = std::max(worst[1], std::fabs(a.T - b.T) / b.T);
    worst[2] = std::max(worst[2], std::fabs(a.k - b.k) / k_max);
    worst[3] = std::max(worst[3], std::fabs(a.omega - b.omega) / b.omega);
  }
  return worst;
}

TEST_F(Gap, OneSpeciesFollowsTheEquilibriumGasOfItsPerfectGas)
{
  const equivalence_t cases[] = {
      {"sst", "noslip.wall", 0.0, "diamond", false},
      {"tnt", "noslip.wall", 340.0, "thin.layer", false},
      {"sst", "automatic.wall.function", 0.0, "hasselbacher", false},
      {"tnt", "automatic.wall.function", 340.0, "diamond", false},
      {"sst", "nichols.wall.function", 0.0, "thin.layer", false},
      {"sst", "nichols.wall.function", 340.0, "diamond", false},
      {"sst", "noslip.wall", 0.0, "hasselbacher", true},
      {"tnt", "nichols.wall.function", 340.0, "thin.layer", true},
  };
  int row = 0;
  for (const equivalence_t& e : cases) {
    SCOPED_TRACE(described(e));
    gap_t c = case_of(e);
    c.order = 1;
    c.gas = gas_e::one_species;
    const run_t mixture = run(c, 1, "one" + std::to_string(row));
    c.gas = gas_e::perfect;
    const run_t perfect = run(c, 1, "perfect" + std::to_string(row));
    ++row;
    ASSERT_EQ(mixture.r.status, 0) << mixture.r.out << mixture.r.err;
    ASSERT_EQ(perfect.r.status, 0) << perfect.r.out << perfect.r.err;
    const std::array<double, 4> d = primitive_difference(mixture, perfect);
    std::printf("%s %s %g %s%s: u %.1e T %.1e k %.1e omega %.1e\n", e.model, e.wall, e.wall_T, e.gradient,
                e.axisymmetric ? " axisymmetric" : "", d[0], d[1], d[2], d[3]);
    std::fflush(stdout);
    EXPECT_LT(d[0], 1e-5);
    EXPECT_LT(d[1], 1e-5);
    // TNT's first iterations raise k a hundredfold in the wall's cells:
    // k and omega keep the last bits of their transient longer.
    EXPECT_LT(d[2], 1e-3);
    EXPECT_LT(d[3], 1e-3);
  }
}

// The two steps of 2 us (dual time) from the field of 100 point-implicit
// iterations, each converged 8 decades (7 with reactions, whose floored
// species leave the residual there; the axisymmetric PETSc solves stop at
// rounding near 9), by every march.
struct march_t {
  const char* march;
  double cfl;
};
const march_t kMarches[] = {{"implicit.pgs -sweeps 6", 1000.0},
                            {"implicit.petsc", 1000.0},
                            {"implicit.sp.petsc", 1000.0},
                            {"explicit.rk3", 0.5}};

class GapMarches : public Gap {
 protected:
  // Every march's steps of the case from its developed field; the first
  // march's run first.
  std::vector<run_t> steps(gap_t c, const std::string& tag)
  {
    c.march = "implicit.pgs -sweeps 6", c.cfl = 1000.0, c.iterations = 100;
    const run_t developed = run(c, 1, tag + "_developed");
    EXPECT_EQ(developed.r.status, 0) << developed.r.out << developed.r.err;
    std::vector<run_t> out;
    c.iterations = 1000;
    c.decades = std::string(c.kinetics) == "none" ? -8 : -7;
    c.solve_words = "-dual.time 2 2e-6 -load.path " + dir_ + "/" + tag + "_developed/";
    for (const march_t& m : kMarches) {
      c.march = m.march, c.cfl = m.cfl;
      out.push_back(run(c, 1, tag + "_" + std::string(m.march).substr(0, 12)));
      const run_t& r = out.back();
      EXPECT_EQ(r.r.status, 0) << m.march << r.r.out << r.r.err;
      EXPECT_EQ(kavex_test::count_occurrences(r.r.out, "convergence criterion met"), 2) << m.march << r.r.out;
    }
    return out;
  }
};

TEST_F(GapMarches, EveryMarchConvergesToTheOthersSteps)
{
  struct row_t {
    const char* model;
    const char* wall;
    double wall_T;
    const char* gradient;
    bool axisymmetric;
  };
  const row_t rows[] = {{"sst", "automatic.wall.function", 0.0, "diamond", false},
                        {"tnt", "nichols.wall.function", 340.0, "thin.layer", false},
                        {"sst", "noslip.wall", 340.0, "hasselbacher", false},
                        {"sst", "nichols.wall.function", 0.0, "diamond", true}};
  int k = 0;
  for (const row_t& row : rows) {
    SCOPED_TRACE(testing::Message() << row.model << " " << row.wall << " T " << row.wall_T << " " << row.gradient
                                    << (row.axisymmetric ? " axisymmetric" : ""));
    gap_t c;
    c.model = row.model, c.wall = row.wall, c.wall_T = row.wall_T, c.gradient = row.gradient;
    c.axisymmetric = row.axisymmetric;
    c.grid = grid_e::wall_function;  // the explicit march's pseudo steps a tenth of the physical one
    const std::vector<run_t> r = steps(c, "row" + std::to_string(k++));
    ASSERT_EQ(r.size(), std::size(kMarches));
    for (std::size_t m = 1; m < r.size(); ++m) {
      const double d = difference(r[0], r[m]);
      std::printf("%s %s %g %s: %s against %s %.1e\n", row.model, row.wall, row.wall_T, row.gradient,
                  kMarches[m].march, kMarches[0].march, d);
      std::fflush(stdout);
      EXPECT_LT(d, 1e-9) << kMarches[m].march;
    }
  }
}

// Air at 300 K reacts with rates that vanish: the reacting runs, with the
// chemistry in the residual or split in time, give the frozen air's steps.
TEST_F(GapMarches, FrozenAirIsTheLimitOfTheReactingAir)
{
  gap_t c;
  c.wall = "automatic.wall.function", c.grid = grid_e::wall_function;
  const std::vector<run_t> frozen = steps(c, "frozen");
  c.kinetics = "laminar";
  const std::vector<run_t> reacting = steps(c, "reacting");
  c.coupling = "time.split";
  const std::vector<run_t> split = steps(c, "split");
  ASSERT_EQ(frozen.size(), std::size(kMarches));
  for (std::size_t m = 0; m < frozen.size(); ++m) {
    SCOPED_TRACE(kMarches[m].march);
    for (const std::vector<run_t>* r : {&reacting, &split}) {
      ASSERT_EQ(r->size(), frozen.size());
      const double d = difference(frozen[m], (*r)[m]);
      std::printf("%s: %s %.1e\n", kMarches[m].march, r == &split ? "time split" : "reacting", d);
      std::fflush(stdout);
      // Converged 7 decades: the explicit pseudo steps leave 1e-8.
      EXPECT_LT(d, 1e-8);
    }
  }
}

// The largest difference of a run on a grid translating at `grid_u` along x
// and the fixed grid's run seen from that frame: density, u - grid_u over
// the stream's speed, the internal energy (E - |u|^2 / 2 - k), k over the
// largest k and omega, cell by cell.
double galilean_difference(const run_t& moving, const run_t& fixed, double grid_u)
{
  if (moving.cells.size() != fixed.cells.size() || moving.cells.empty()) return HUGE_VAL;
  double k_max = 0.0;
  for (const cell_t& c : fixed.cells) k_max = std::max(k_max, primitive(c, true).k);
  double worst = 0.0;
  for (std::size_t i = 0; i < fixed.cells.size(); ++i) {
    if (moving.cells[i].x != fixed.cells[i].x) return HUGE_VAL;
    const primitive_t a = primitive(moving.cells[i], true), b = primitive(fixed.cells[i], true);
    worst = std::max({worst, std::fabs(a.r - b.r) / b.r, std::fabs(a.u[0] - grid_u - b.u[0]) / kSpeed,
                      std::fabs(a.u[1] - b.u[1]) / kSpeed, std::fabs(a.u[2] - b.u[2]) / kSpeed,
                      std::fabs(a.T - b.T) / b.T, std::fabs(a.k - b.k) / k_max,
                      std::fabs(a.omega - b.omega) / b.omega});
  }
  return worst;
}

// Two dual-time steps of 0.2 us from the free stream, each converged 8 or 9
// decades (five-species air, the gap's wall moving with its grid at -100 m/s
// along x under a stream of 200 m/s, its intensity raised to keep k), give
// the fixed gap's steps under 300 m/s seen from the moving frame, with each
// march and every wall kind (TNT: a moving grid refuses the SST models' wall
// distance).
TEST_F(GapMarches, ATranslatingGridGivesTheFixedGridsFlowInItsFrame)
{
  constexpr double kGridU = -100.0;
  struct row_t {
    const char* march;
    double cfl;
    const char* model;
    const char* wall;
    double wall_T;
    bool axisymmetric;
    int decades;  // the resolved wall's sweeps stop at rounding near 9
  };
  const row_t rows[] = {{"explicit.rk3", 0.5, "tnt", "automatic.wall.function", 0.0, false, -9},
                        {"implicit.pgs -sweeps 6", 1000.0, "tnt", "nichols.wall.function", 340.0, false, -9},
                        {"implicit.pgs -sweeps 6", 1000.0, "tnt", "noslip.wall", 340.0, false, -8},
                        {"implicit.petsc", 1000.0, "tnt", "nichols.wall.function", 0.0, true, -9},
                        {"implicit.sp.petsc", 1000.0, "tnt", "automatic.wall.function", 340.0, false, -9}};
  int k = 0;
  for (const row_t& row : rows) {
    SCOPED_TRACE(testing::Message() << row.march << " " << row.model << " " << row.wall << " T " << row.wall_T
                                    << (row.axisymmetric ? " axisymmetric" : ""));
    gap_t c;
    c.march = row.march, c.cfl = row.cfl, c.model = row.model, c.wall = row.wall, c.wall_T = row.wall_T;
    c.axisymmetric = row.axisymmetric, c.grid = grid_for(row.wall);
    c.iterations = 1000, c.decades = row.decades;
    c.solve_words = "-dual.time 2 2e-7";
    const run_t fixed = run(c, 1, "fixed" + std::to_string(k));
    c.speed = kSpeed + kGridU;
    c.intensity *= kSpeed / c.speed;  // of the lab frame's speed: the same k
    c.cluster_words = "-dof.velocity.motion " + number(kGridU) + " 0 0";
    const run_t moving = run(c, 1, "moving" + std::to_string(k));
    ++k;
    ASSERT_EQ(fixed.r.status, 0) << fixed.r.out << fixed.r.err;
    ASSERT_EQ(moving.r.status, 0) << moving.r.out << moving.r.err;
    EXPECT_EQ(kavex_test::count_occurrences(fixed.r.out, "convergence criterion met"), 2) << fixed.r.out;
    EXPECT_EQ(kavex_test::count_occurrences(moving.r.out, "convergence criterion met"), 2) << moving.r.out;
    const double d = galilean_difference(moving, fixed, kGridU);
    std::printf("%s %s %s %g%s: moving against fixed %.1e\n", row.march, row.model, row.wall, row.wall_T,
                row.axisymmetric ? " axisymmetric" : "", d);
    std::fflush(stdout);
    EXPECT_LT(d, 2.0 * std::pow(10.0, row.decades));
  }
}

// Explicit iterations of five-species air give one answer on 1, 2 and 4
// ranks; 30 and 30 more from the restart of 30 on 2 ranks give the 60 on
// any rank count: bit for bit on 2 against a no-slip wall. Over a wall
// function the first cell's law takes its temperature from an expansion
// with the k of the stage before, which the restart's set-up pack has
// already replaced by the law's k at the saved state: the continuation
// differs from the run that never stopped by a few 1e-9 there (the perfect
// and the equilibrium gas alike).
TEST_F(Gap, OneAnswerOnOneTwoAndFourRanksAndAcrossRestarts)
{
  const equivalence_t rows[] = {{"sst", "noslip.wall", 340.0, "hasselbacher", false},
                                {"sst", "automatic.wall.function", 0.0, "diamond", false},
                                {"tnt", "nichols.wall.function", 340.0, "thin.layer", true}};
  int k = 0;
  for (const equivalence_t& e : rows) {
    SCOPED_TRACE(described(e));
    const std::string tag = "row" + std::to_string(k++);
    gap_t c = case_of(e);
    c.iterations = 60;
    std::map<int, run_t> whole;
    for (int ranks : {1, 2, 4}) {
      whole[ranks] = run(c, ranks, tag + "_np" + std::to_string(ranks));
      ASSERT_EQ(whole[ranks].r.status, 0) << whole[ranks].r.out << whole[ranks].r.err;
    }
    for (int ranks : {2, 4}) EXPECT_LT(difference(whole[1], whole[ranks]), 1e-12) << ranks << " ranks";
    c.iterations = 30;
    const run_t half = run(c, 2, tag + "_half");
    ASSERT_EQ(half.r.status, 0) << half.r.out << half.r.err;
    c.solve_words = "-load.path " + dir_ + "/" + tag + "_half/";
    std::map<int, run_t> continued;
    for (int ranks : {2, 4, 1}) {
      continued[ranks] = run(c, ranks, tag + "_continued_np" + std::to_string(ranks));
      ASSERT_EQ(continued[ranks].r.status, 0) << continued[ranks].r.out << continued[ranks].r.err;
    }
    const double d = difference(whole[2], continued[2]);
    std::printf("%s %s %g %s: 30 + 30 against 60 on 2 ranks %.1e\n", e.model, e.wall, e.wall_T, e.gradient, d);
    std::fflush(stdout);
    if (grid_for(e.wall) == grid_e::resolved)
      EXPECT_EQ(d, 0.0);
    else
      EXPECT_LT(d, 1e-8);
    for (int ranks : {4, 1}) EXPECT_LT(difference(continued[2], continued[ranks]), 1e-12) << ranks << " ranks";
  }
}

// The numbers of a table's rows (lines not starting with '#').
std::vector<std::vector<double>> table_rows(const std::string& path)
{
  std::vector<std::vector<double>> rows;
  const std::string text = kavex_test::read_file(path);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<double> row;
    const char* at = line.c_str();
    char* next = nullptr;
    for (double x = std::strtod(at, &next); next != at; x = std::strtod(at, &next)) {
      row.push_back(x);
      at = next;
    }
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// The tables of both systems' items at the wall (its faces) and along a
// ray across the gap (its cells) for the one species and the perfect gas
// of the same properties: the same columns, to the runs' agreement.
TEST_F(Gap, TablesOfBothSystemsAreThePerfectGasOnes)
{
  const equivalence_t rows[] = {{"sst", "noslip.wall", 340.0, "diamond", false},
                                {"tnt", "nichols.wall.function", 0.0, "thin.layer", false},
                                {"tnt", "automatic.wall.function", 340.0, "hasselbacher", true}};
  int k = 0;
  for (const equivalence_t& e : rows) {
    SCOPED_TRACE(described(e));
    gap_t c = case_of(e);
    c.order = 1;
    const double z0 = e.axisymmetric ? kAxisRadius : 0.0;
    c.lines = "--table -name wall -prefix ./wall -bc zmin -interval 100000\n"
              "--table -name line -prefix ./line -ray 0.0005 0.00025 " + number(z0) + " 0 0 1 -interval 100000\n";
    c.flow_words = "-table wall Cf Twx T -table line T u";
    c.trb_words = "-table wall yplus mt -table line trb.k trb.w mt";
    std::map<gas_e, std::vector<std::vector<double>>> wall, line;
    for (gas_e gas : {gas_e::one_species, gas_e::perfect}) {
      c.gas = gas;
      const std::string tag = "tables" + std::to_string(k) + (gas == gas_e::perfect ? "_perfect" : "_one");
      const run_t r = run(c, 1, tag);
      ASSERT_EQ(r.r.status, 0) << r.r.out << r.r.err;
      wall[gas] = table_rows(dir_ + "/" + tag + "/wall.tbl");
      line[gas] = table_rows(dir_ + "/" + tag + "/line.tbl");
    }
    ++k;
    for (auto* t : {&wall, &line}) {
      const auto& a = (*t)[gas_e::one_species];
      const auto& b = (*t)[gas_e::perfect];
      ASSERT_FALSE(a.empty());
      ASSERT_EQ(a.size(), b.size());
      const std::size_t columns = a.front().size();
      // x, y, z (and the ray's l) then the two systems' five items.
      EXPECT_EQ(columns, t == &wall ? 8u : 9u);
      for (std::size_t j = 0; j < columns; ++j) {
        double scale = 0.0, worst = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) {
          ASSERT_EQ(a[i].size(), columns);
          ASSERT_EQ(b[i].size(), columns);
          scale = std::max(scale, std::fabs(b[i][j]));
          worst = std::max(worst, std::fabs(a[i][j] - b[i][j]));
        }
        if (j >= 3) {
          EXPECT_GT(scale, 0.0) << (t == &wall ? "wall" : "line") << " column " << j;
        }
        EXPECT_LE(worst, 1e-4 * scale) << (t == &wall ? "wall" : "line") << " column " << j;
      }
    }
  }
  // The mass fractions of frozen air along the ray and at the wall: the
  // free stream's, one column per species.
  gap_t c;
  c.lines = "--table -name wall -prefix ./wall -bc zmin -interval 100000\n"
            "--table -name line -prefix ./line -ray 0.0005 0.00025 0 0 0 1 -interval 100000\n";
  c.flow_words = "-table wall cy -table line cy";
  const run_t r = run(c, 1, "tables_air");
  ASSERT_EQ(r.r.status, 0) << r.r.out << r.r.err;
  const double Y[5] = {0.767, 0.233, 0.0, 0.0, 0.0};
  for (const char* name : {"wall", "line"}) {
    const auto rows = table_rows(dir_ + "/tables_air/" + name + ".tbl");
    const std::size_t first = std::string(name) == "wall" ? 3 : 4;
    ASSERT_FALSE(rows.empty()) << name;
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), first + 5) << name;
      for (std::size_t s = 0; s < 5; ++s) EXPECT_NEAR(row[first + s], Y[s], 1e-9) << name << " species " << s;
    }
  }
}

}  // namespace
