// The example cases through the program itself: the grid written as STAR-CD
// files, converted and partitioned for the rank count, then the case's own
// input run under mpiexec. Sod's tube on 1, 2 and 4 ranks must end with
// success and save the same field: the saved states of the runs agree to
// 1e-10 whatever the partition (compared as sorted sets, since every
// conversion numbers its cells itself), and keep the tube's mass.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exact_riemann.h"
#include "star_grid.h"
#include "support/run_command.h"

namespace {

using state_t = std::array<double, 5>;

// The saved cell states of a run: every data file of the cluster "sod" and
// system "flow" in the case's folder (records: uint32 cell number, five
// doubles).
std::vector<state_t> saved_states(const std::string& dir, int ranks, const std::string& set = "sod-out/sod-flow")
{
  std::vector<state_t> states;
  for (int r = 1; r <= ranks; ++r) {
    const std::string data = kavex_test::read_file(dir + "/" + set + "@" + std::to_string(r));
    constexpr std::size_t kRecord = sizeof(std::uint32_t) + 5 * sizeof(double);
    EXPECT_EQ(data.size() % kRecord, 0u) << "rank file " << r;
    for (std::size_t at = 0; at + kRecord <= data.size(); at += kRecord) {
      state_t s;
      std::memcpy(s.data(), data.data() + at + sizeof(std::uint32_t), sizeof s);
      states.push_back(s);
    }
  }
  std::sort(states.begin(), states.end());
  return states;
}

// A case's input text written into dir as "case.inp" and run there on
// `ranks` ranks, the macro "grid" naming its grid files.
kavex_test::command_result_t run_case_text(int ranks, const std::string& dir, const std::string& text,
                                           const char* grid)
{
  const std::string input = dir + "/case.inp";
  std::FILE* f = std::fopen(input.c_str(), "w");
  EXPECT_NE(f, nullptr);
  if (!f) return {};
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return kavex_test::run_kavex(ranks, {"--def", "grid", grid, "--f", input}, dir);
}

class ExampleCases : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("cases"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) std::filesystem::remove_all(dir_, ignored);
  }

  // Writes a tube of nx x ny x nz hexahedra of the given size as the grid
  // `name` ("left", "right" and "side" its patches) and converts it for
  // `ranks` parts.
  void prepare_tube(int ranks, const std::string& dir, const std::string& name, int nx, int ny, int nz,
                    std::array<double, 3> size)
  {
    std::filesystem::create_directories(dir);
    star_test::grid_t grid = star_test::box(nx, ny, nz, star_test::shape_e::hexa, size);
    for (auto& b : grid.boundaries) b.name = b.name == "xmin" ? "left" : b.name == "xmax" ? "right" : "side";
    star_test::write(grid, dir + "/" + name);
    const auto converted = kavex_test::run_kavex(ranks, {"--star2metis", name, std::to_string(ranks), name}, dir);
    EXPECT_EQ(converted.status, 0) << converted.err;
  }

  // Writes Sod's grid and converts it for `ranks` parts, beside the
  // folders the two cases of the tube write into.
  void prepare_sod(int ranks, const std::string& dir)
  {
    for (const char* folder : {"/sod-out", "/sod-tables-out"}) std::filesystem::create_directories(dir + folder);
    prepare_tube(ranks, dir, "sod", 400, 2, 2, {1.0, 0.005, 0.005});
  }

  // The case's own input, run in dir.
  kavex_test::command_result_t run_sod(int ranks, const std::string& dir)
  {
    prepare_sod(ranks, dir);
    return kavex_test::run_kavex(ranks, {"--def", "grid", "sod", "--f", KAVEX_SOURCE_DIR "/cases/sod/sod.inp"}, dir);
  }

  // The case's input with its step count changed and extra "--solve" words,
  // written into dir and run there.
  kavex_test::command_result_t run_sod_input(int ranks, const std::string& dir, int steps, const std::string& extra,
                                             const char* input = KAVEX_SOURCE_DIR "/cases/sod/sod.inp")
  {
    std::string text = kavex_test::read_file(input);
    const std::string from = "-time.accurate.explicit 400 ";
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, from.size(), "-time.accurate.explicit " + std::to_string(steps) + " ");
    const std::string save = "-save 100000";
    const std::size_t save_at = text.find(save);
    EXPECT_NE(save_at, std::string::npos);
    text.replace(save_at, save.size(), save + " " + extra);
    // A run that continues from a restart leaves the initial domain out:
    // domains apply to a loaded field too.
    if (extra.find("-load.path") != std::string::npos) {
      const std::size_t domain = text.find("--domain");
      EXPECT_NE(domain, std::string::npos);
      text.erase(domain, text.find('\n', domain) - domain);
    }
    return run_case_text(ranks, dir, text, "sod");
  }

  std::string dir_;
};

TEST_F(ExampleCases, SodAgreesOnOneTwoAndFourRanks)
{
  std::map<int, std::vector<state_t>> fields;
  for (int ranks : {1, 2, 4}) {
    const std::string dir = dir_ + "/np" + std::to_string(ranks);
    const auto r = run_sod(ranks, dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(kavex_test::count_occurrences(r.out, "save: 400 iteration"), 1) << r.out;
    EXPECT_EQ(r.err, "");
    fields[ranks] = saved_states(dir, ranks);
    ASSERT_EQ(fields[ranks].size(), 1600u);
  }
  // Mass: half the tube at 1, half at 0.125 (cell volume 1/400 x 0.005^2 / 4).
  double mass = 0.0;
  for (const state_t& s : fields[1]) mass += s[0];
  EXPECT_NEAR(mass / 1600.0, 0.5625, 1e-12);
  for (int ranks : {2, 4}) {
    SCOPED_TRACE(ranks);
    double worst = 0.0;
    for (std::size_t i = 0; i < fields[1].size(); ++i)
      for (int k = 0; k < 5; ++k) {
        const double a = fields[1][i][k], b = fields[ranks][i][k];
        worst = std::max(worst, std::fabs(a - b) / std::max(1.0, std::fabs(a)));
      }
    EXPECT_LE(worst, 1e-10);
  }
}

}  // namespace

namespace {

TEST_F(ExampleCases, RestartContinuesTheRunBitForBit)
{
  // 400 steps at once on 4 ranks, against 200 + restart + 200 on the same
  // 4 ranks: bit for bit, also with the saves numbered by sequence (the
  // second run finds the first's set through the latest header).
  const std::string whole = dir_ + "/whole";
  prepare_sod(4, whole);
  ASSERT_EQ(run_sod_input(4, whole, 400, "").status, 0);
  const std::vector<state_t> expected = saved_states(whole, 4);
  ASSERT_EQ(expected.size(), 1600u);

  struct continuation_t {
    const char* what;
    const char* extra;
    const char* final_set;
  };
  const continuation_t runs[] = {
      {"4 then 4 ranks", "", "sod-out/sod-flow"},
      {"4 then 4 ranks, sequential saves", "-save.sequential", "sod-out/sod%%400-flow"},
  };
  for (const continuation_t& c : runs) {
    SCOPED_TRACE(c.what);
    const std::string dir = dir_ + "/" + std::to_string(&c - runs);
    prepare_sod(4, dir);
    const auto first = run_sod_input(4, dir, 200, c.extra);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const auto second = run_sod_input(4, dir, 200, std::string(c.extra) + " -load.path sod-out/");
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(kavex_test::count_occurrences(second.out, "save: 400 iteration"), 1) << second.out;
    const std::vector<state_t> got = saved_states(dir, 4, c.final_set);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(state_t)), 0);
  }
}

// Sod's case in dual time, its input's steps made `steps` physical steps of
// ten times its step, iterated in pseudo time by its own march
// (explicit.rk3) at CFL 1.5 to 5 decades or 30 iterations; extra "--solve"
// words as run_sod_input takes them.
kavex_test::command_result_t run_sod_dual(int ranks, const std::string& dir, int steps, const std::string& extra)
{
  std::string text = kavex_test::read_file(KAVEX_SOURCE_DIR "/cases/sod/sod.inp");
  const std::string from = "-time.accurate.explicit 400 1.5811388300841896e-06";
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return {};
  text.replace(at, from.size(), "-dual.time " + std::to_string(steps) + " 1.5811388300841896e-05 -iterations 30 " + extra);
  const std::string system = "-type ideal.gas.mf.inviscid";
  const std::size_t system_at = text.find(system);
  EXPECT_NE(system_at, std::string::npos);
  if (system_at == std::string::npos) return {};
  text.insert(system_at + system.size(), " -time.step 1.5 1 cfl.linear 1.5 -iteration.convergence -5");
  if (extra.find("-load.path") != std::string::npos) {
    const std::size_t domain = text.find("--domain");
    EXPECT_NE(domain, std::string::npos);
    text.erase(domain, text.find('\n', domain) - domain);
  }
  return run_case_text(ranks, dir, text, "sod");
}

// Dual time with explicit.rk3 inner iterations: 16 physical steps at once
// against 8, a restart and 8 more on the same ranks, bit for bit, on 1, 2
// and 4 ranks (the restart carries the two earlier time levels).
TEST_F(ExampleCases, DualTimeExplicitRestartContinuesTheRunBitForBit)
{
  for (int ranks : {1, 2, 4}) {
    SCOPED_TRACE(ranks);
    const std::string whole = dir_ + "/dual-whole-" + std::to_string(ranks);
    prepare_sod(ranks, whole);
    const auto once = run_sod_dual(ranks, whole, 16, "");
    ASSERT_EQ(once.status, 0) << once.out << once.err;
    const std::vector<state_t> expected = saved_states(whole, ranks);
    ASSERT_EQ(expected.size(), 1600u);
    const std::string dir = dir_ + "/dual-restart-" + std::to_string(ranks);
    prepare_sod(ranks, dir);
    const auto first = run_sod_dual(ranks, dir, 8, "");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_NE(saved_states(dir, ranks), expected);
    const auto second = run_sod_dual(ranks, dir, 8, "-load.path sod-out/");
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    const std::vector<state_t> got = saved_states(dir, ranks);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(state_t)), 0);
  }
}

}  // namespace

namespace {

// The ramp case's grid (as kavex_gridgen writes it, coarser) converted for
// `ranks` parts in dir.
void prepare_ramp(int ranks, const std::string& dir)
{
  std::filesystem::create_directories(dir + "/ramp-out");
  const double slope = std::tan(15.0 * M_PI / 180.0);
  star_test::grid_t grid = star_test::box(60, 40, 1, star_test::shape_e::hexa, {1.0, 1.0, 1.0 / 40},
                                          [&](std::array<double, 3> p) {
                                            const double floor = p[0] * slope;
                                            return std::array<double, 3>{p[0], floor + p[1] * (1.0 - floor), p[2]};
                                          });
  const std::map<std::string, std::string> names = {{"xmin", "inflow"}, {"xmax", "outflow"}, {"ymin", "ramp"},
                                                    {"ymax", "top"},    {"zmin", "side"},    {"zmax", "side"}};
  for (auto& b : grid.boundaries) b.name = names.at(b.name);
  star_test::write(grid, dir + "/ramp");
  const auto converted = kavex_test::run_kavex(ranks, {"--star2metis", "ramp", std::to_string(ranks), "ramp"}, dir);
  EXPECT_EQ(converted.status, 0) << converted.err;
}

// The ramp case's input with its iteration limit and extra "--solve" words.
kavex_test::command_result_t run_ramp(int ranks, const std::string& dir, int iterations, const std::string& extra)
{
  std::string text = kavex_test::read_file(KAVEX_SOURCE_DIR "/cases/ramp/ramp.inp");
  const std::string from = "-iterations 20000";
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos);
  text.replace(at, from.size(), "-iterations " + std::to_string(iterations) + " " + extra);
  return run_case_text(ranks, dir, text, "ramp");
}

std::vector<state_t> ramp_states(const std::string& dir, int ranks, const std::string& set)
{
  std::vector<state_t> states;
  for (int r = 1; r <= ranks; ++r) {
    const std::string data = kavex_test::read_file(dir + "/" + set + "@" + std::to_string(r));
    constexpr std::size_t kRecord = sizeof(std::uint32_t) + 5 * sizeof(double);
    for (std::size_t at = 0; at + kRecord <= data.size(); at += kRecord) {
      state_t s;
      std::memcpy(s.data(), data.data() + at + sizeof(std::uint32_t), sizeof s);
      states.push_back(s);
    }
  }
  std::sort(states.begin(), states.end());
  return states;
}

TEST_F(ExampleCases, SteadyRestartContinuesTheIterationsBitForBit)
{
  // 40 iterations of the ramp at once against 20 + restart + 20, on 2
  // ranks, with plain and with sequential saves.
  const std::string whole = dir_ + "/ramp-whole";
  prepare_ramp(2, whole);
  const auto straight = run_ramp(2, whole, 40, "");
  ASSERT_EQ(straight.status, 0) << straight.out << straight.err;
  const std::vector<state_t> expected = ramp_states(whole, 2, "ramp-out/mach5-ramp-flow");
  ASSERT_EQ(expected.size(), 2400u);
  for (const char* extra : {"", "-save.sequential"}) {
    SCOPED_TRACE(extra);
    const std::string dir = dir_ + "/ramp" + std::string(extra);
    prepare_ramp(2, dir);
    ASSERT_EQ(run_ramp(2, dir, 20, extra).status, 0);
    const auto second = run_ramp(2, dir, 20, std::string(extra) + " -load.path ramp-out/");
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(kavex_test::count_occurrences(second.out, "save: 40 iteration"), 1) << second.out;
    const std::vector<state_t> got =
        ramp_states(dir, 2, *extra ? "ramp-out/mach5-ramp%%40-flow" : "ramp-out/mach5-ramp-flow");
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(state_t)), 0);
  }
}

}  // namespace

namespace {

// One row of a ray table of "r p T u": the point, its distance along the ray
// and the values.
struct axis_row_t {
  double x, y, z, l, rho, p, T, u;
};

// The rows of such a table, its comments and any other line left out.
std::vector<axis_row_t> axis_rows(const std::string& path)
{
  std::vector<axis_row_t> rows;
  std::istringstream table(kavex_test::read_file(path));
  for (std::string line; std::getline(table, line);) {
    axis_row_t r;
    if (line.empty() || line[0] == '#' ||
        std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf", &r.x, &r.y, &r.z, &r.l, &r.rho, &r.p, &r.T,
                    &r.u) != 8)
      continue;
    rows.push_back(r);
  }
  return rows;
}

// The ramp case's input with extra "--solve" and "--system" words, run in
// dir on `ranks` ranks (the grid converted there by prepare_ramp).
kavex_test::command_result_t run_ramp_words(int ranks, const std::string& dir, const std::string& solve,
                                            const std::string& system)
{
  std::string text = kavex_test::read_file(KAVEX_SOURCE_DIR "/cases/ramp/ramp.inp");
  const std::string iterations = "-iterations 20000";
  std::size_t at = text.find(iterations);
  EXPECT_NE(at, std::string::npos);
  text.replace(at, iterations.size(), solve);
  const std::string convergence = "-iteration.convergence -8";
  at = text.find(convergence);
  EXPECT_NE(at, std::string::npos);
  text.replace(at, convergence.size(), convergence + " " + system);
  return run_case_text(ranks, dir, text, "ramp");
}

// The Mach 5 ramp through the program, as the two-dimensional case it is
// (blocks of 4 in PETSc): 25 iterations of the single-pass march on 2 ranks
// end with the state of 25 iterations of "implicit.petsc". The two differ
// only by rounding: a halo cell's gradients are its own under the single
// pass and its owner's otherwise, and the unconverged Krylov solves carry
// that from iteration to iteration (4.6e-10 relative after 25).
TEST_F(ExampleCases, SinglePassRampIsThePetscMarchThroughTheProgram)
{
  const std::string words = "-iterations 25 -time.march ";
  std::vector<state_t> fields[2];
  const char* marches[2] = {"implicit.petsc", "implicit.sp.petsc"};
  for (int k = 0; k < 2; ++k) {
    const std::string dir = dir_ + "/" + marches[k];
    prepare_ramp(2, dir);
    const auto r = run_ramp_words(2, dir, words + marches[k], "-time.step 1 10 cfl.linear 20");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("2D-Z"), std::string::npos) << r.out;
    fields[k] = ramp_states(dir, 2, "ramp-out/mach5-ramp-flow");
    ASSERT_EQ(fields[k].size(), 2400u);
  }
  double worst = 0.0, w = 0.0;
  for (std::size_t i = 0; i < fields[0].size(); ++i) {
    for (int k = 0; k < 5; ++k)
      worst = std::max(worst, std::fabs(fields[0][i][k] - fields[1][i][k]) / std::max(1.0, std::fabs(fields[0][i][k])));
    w = std::max(w, std::fabs(fields[1][i][3]));
  }
  EXPECT_LE(worst, 1e-8);
  EXPECT_EQ(w, 0.0);
}

// What the single pass cannot serve is refused at set-up: every rank stops
// with status 1 and the numbered message, before any iteration.
TEST_F(ExampleCases, SinglePassRefusalsStopEveryRankAtSetUp)
{
  struct refusal_t {
    const char* what;
    std::string solve, system, message;
  };
  const refusal_t cases[] = {
      {"line search", "-iterations 5 -time.march implicit.sp.petsc -line.search iters 2", "",
       "err 0012: unimplemented: -line.search with the implicit.sp.petsc time march"},
      {"adaptive relaxation", "-iterations 5 -time.march implicit.sp.petsc", "-relax.adaptive 1.0 0.5 3",
       "err 0012: unimplemented: -relax.adaptive with the implicit.sp.petsc time march"},
  };
  const std::string dir = dir_ + "/refused";
  prepare_ramp(2, dir);
  for (const refusal_t& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = run_ramp_words(2, dir, c.solve, c.system);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Load restart"), std::string::npos) << r.out;
  }
}

// An option PETSc refuses makes each rank's solver fail where it is made:
// PETSc's own handler would end every rank but the first with status 0 and
// leave that one waiting for them. Every rank reports message 43 and stops
// with status 1, and the run's lock goes with it.
TEST_F(ExampleCases, PetscOptionPetscRefusesStopsEveryRank)
{
  struct refused_t {
    int ranks;
    const char* option;
  };
  const refused_t cases[] = {{2, "-ksp_type nonsense"}, {2, "-pc_type nonsense"}, {4, "-ksp_type nonsense"}};
  for (const refused_t& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " on " + std::to_string(c.ranks));
    const std::string dir = dir_ + "/petsc" + std::to_string(c.ranks);
    if (!std::filesystem::exists(dir + "/ramp.cel")) prepare_ramp(c.ranks, dir);
    std::string text = kavex_test::read_file(KAVEX_SOURCE_DIR "/cases/ramp/ramp.inp");
    const std::string march = "-time.march explicit.rk3 -spatial.order 2 -iterations 20000";
    const std::size_t at = text.find(march);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, march.size(), "-time.march implicit.petsc -iterations 3");
    const auto r = run_case_text(c.ranks, dir, text + "--petsc " + c.option + "\n", "ramp");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(kavex_test::count_occurrences(r.err, "err 0043: Petsc error"), c.ranks) << r.err;
    EXPECT_NE(r.err.find("nonsense"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Execution finish"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir + "/kavex.lock")) << "the lock was not released";
  }
  // A run that asks PETSc to abort at an error gets that.
  const std::string dir = dir_ + "/petsc2";
  std::string text = kavex_test::read_file(dir + "/case.inp");
  const std::size_t at = text.rfind("--petsc ");
  ASSERT_NE(at, std::string::npos);
  const auto r = run_case_text(2, dir, text.substr(0, at) + "--petsc -ksp_type nonsense -on_error_abort\n", "ramp");
  EXPECT_NE(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("PetscAbortErrorHandler"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("err 0043"), std::string::npos) << r.err;
}

// Low-Mach preconditioning needs an implicit march: the explicit ones,
// steady or time-accurate, take the preconditioned (larger) steps with no
// preconditioning matrix and go non-physical (message 134 within a few
// iterations). "-precondition", and the Rossow Jacobians, which switch it
// on, are refused with them at set-up on every rank, naming the implicit
// marches; the same input marched implicitly runs.
TEST_F(ExampleCases, PreconditioningWithAnExplicitMarchIsRefusedAtSetUp)
{
  const char* kMessage =
      "err 0012: unimplemented: low-Mach preconditioning (\"-precondition\", also set by the rossow.low.mach "
      "jacobians) with an explicit march; use an implicit one (implicit.pgs, implicit.petsc)";
  struct refusal_t {
    const char* what;
    std::string solve;
  };
  const refusal_t cases[] = {
      {"steady explicit.rk3", "-iterations 5 -precondition"},
      {"steady explicit.euler", "-iterations 5 -time.march explicit.euler -precondition"},
      {"the Rossow jacobian", "-iterations 5 -convection.jacobian rossow.low.mach"},
      {"time-accurate explicit.rk3", "-iterations 5 -time.accurate.explicit 3 1e-7 -precondition"},
  };
  for (int ranks : {1, 4}) {
    const std::string dir = dir_ + "/refused" + std::to_string(ranks);
    prepare_ramp(ranks, dir);
    for (const refusal_t& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(ranks) + " ranks");
      const auto r = run_ramp_words(ranks, dir, c.solve, "");
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_NE(r.err.find(kMessage), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find("non physical"), std::string::npos) << r.out;
    }
    const auto implicit = run_ramp_words(ranks, dir, "-iterations 3 -time.march implicit.pgs -precondition", "");
    EXPECT_EQ(implicit.status, 0) << implicit.out << implicit.err;
  }
}

// A subsonic tube between an "inlet" (velocity and temperature given) and
// an "outlet" (the pressure given), whose answer is the free stream itself:
// started from a slower, warmer, compressed slug, every march ends on the
// uniform Mach 0.5 flow. The implicit operator holds each ghost as it moves
// with its cell (the inlet's with the interior pressure, the outlet's with
// the interior velocity and temperature); it held them fixed, and the
// PETSc solves took 103 (HLLC), 181 (van Leer, whose far-field faces now
// take HLLC blocks), 152 (the equilibrium gas's Steger-Warming) and 144 (the
// mixture's) iterations where they take 30, 100, 51 and 30. The equilibrium
// gas's ghost block read pressure derivatives no expansion had stored in
// the ghost (zeros): its PETSc solves took 51 iterations on 1, 2 and 4
// ranks and take 33. The sweeps of the split-flux blocks need far more than
// the default six here (the sound the two ends reflect into each other; with
// six they stall, held or moved): with 60, van Leer, the equilibrium gas and
// the mixture took 201 to 207, 170 to 179 and 163 to 171 iterations on 1 to
// 4 ranks, and take 94 to 116, 53 to 70 and 56 to 72. The AUSM+-up flux
// with the HLLC blocks limit-cycled from CFL 20 on, under the PETSc solves
// too (the residual stalled some two decades up); with its own blocks the
// PETSc solves take 31 iterations on 1, 2 and 4 ranks.
TEST_F(ExampleCases, SubsonicInletOutletTubeReachesTheFreeStream)
{
  struct case_t {
    const char* what;
    std::string gas, solve, system;
    int most;  // iterations
  };
  // The free stream's speed in the perfect gas (the mixture's sound speed
  // comes from its own tables).
  const double kSpeed = 0.5 * std::sqrt(1.4 * 287.22 * 300.0);
  const std::string kPerfectGas = "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n";
  const std::string data = KAVEX_SOURCE_DIR "/data/hype/";
  const std::string kMixture =
      "--multi.component.gas -name air -composition N2=0.767, O2=0.233 composition.end -kinetics none\n"
      "  -thrm.db " + data + "thermo.inp -trns.db " + data + "transport.dat\n"
      "--equation.of.state -name gas -type eos.mcg\n";
  const case_t cases[] = {
      {"hllc.roe, implicit.petsc", kPerfectGas, "-eos air -time.march implicit.petsc", "ideal.gas.mf.inviscid", 50},
      {"hllc.roe, implicit.pgs", kPerfectGas, "-eos air -time.march implicit.pgs", "ideal.gas.mf.inviscid", 450},
      {"van.leer, implicit.petsc", kPerfectGas, "-eos air -time.march implicit.petsc -convection.jacobian van.leer",
       "ideal.gas.mf.inviscid", 140},
      {"equilibrium gas, steger, implicit.petsc", kPerfectGas,
       "-eos air -time.march implicit.petsc -convection.flux steger -convection.jacobian steger", "eqb.inviscid", 45},
      {"mixture, steger, implicit.petsc", kMixture,
       "-eos gas -time.march implicit.petsc -convection.flux steger -convection.jacobian steger", "mcg.inviscid", 60},
      {"ausm, implicit.petsc", kPerfectGas, "-eos air -time.march implicit.petsc -convection.flux ausm",
       "ideal.gas.mf.inviscid", 50},
      {"van.leer, implicit.pgs, 60 sweeps", kPerfectGas,
       "-eos air -time.march implicit.pgs -sweeps 60 -convection.jacobian van.leer", "ideal.gas.mf.inviscid", 150},
      {"equilibrium gas, steger, implicit.pgs, 60 sweeps", kPerfectGas,
       "-eos air -time.march implicit.pgs -sweeps 60 -convection.flux steger -convection.jacobian steger",
       "eqb.inviscid", 150},
      {"mixture, steger, implicit.pgs, 60 sweeps", kMixture,
       "-eos gas -time.march implicit.pgs -sweeps 60 -convection.flux steger -convection.jacobian steger",
       "mcg.inviscid", 150},
  };
  for (int ranks : {1, 2, 4}) {
    const std::string dir = dir_ + "/tube" + std::to_string(ranks);
    prepare_tube(ranks, dir, "tube", 40, 4, 1, {1.0, 0.1, 0.025});
    for (const case_t& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(ranks) + " ranks");
      const std::string text =
          c.gas +
          "--bc -name side -type symmetry\n--bc -name left -type inlet\n--bc -name right -type outlet\n"
          "--init -name slug -p 1.002e5 -T 301 -u 170 -v 0 -w 0\n"
          "--domain -name middle -init slug -type box x.min 0.3 x.max 0.6\n"
          "--log -name stdout -per iter\n"
          "--table -name axis -prefix ./axis -ray 0.0125 0.05 0.0125 1 0 0 -interval 100000\n"
          "--solve -p 1e5 -T 300 -Mach 0.5 -spatial.order 1 -iterations 600 -save 100000 " + c.solve + "\n"
          "--system -name flow -type " + c.system + " -time.step 1 20 cfl.linear 100 -iteration.convergence -8 "
          "-log stdout residual log.residual -table axis r p T u\n"
          "--uns -name tube -prefix $grid\n";
      const auto r = run_case_text(ranks, dir, text, "tube");
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_NE(r.out.find("convergence criterion met"), std::string::npos) << r.out;
      const std::size_t at = r.out.find("save: ");
      ASSERT_NE(at, std::string::npos) << r.out;
      const int iterations = std::atoi(r.out.c_str() + at + 6);
      EXPECT_LT(iterations, c.most);
      // Every cell along the axis holds the free stream: its pressure and
      // temperature, and one velocity (the inlet's).
      const std::vector<axis_row_t> rows = axis_rows(dir + "/axis.tbl");
      for (const axis_row_t& row : rows) {
        EXPECT_NEAR(row.u / rows.front().u, 1.0, 1e-6) << "x " << row.x;
        if (c.gas == kPerfectGas) {
          EXPECT_NEAR(row.u / kSpeed, 1.0, 1e-6) << "x " << row.x;
        }
        EXPECT_NEAR(row.p / 1e5, 1.0, 1e-6) << "x " << row.x;
        EXPECT_NEAR(row.T / 300.0, 1.0, 1e-6) << "x " << row.x;
      }
      EXPECT_GE(rows.size(), 40u);
      if (ranks == 1) {
        std::printf("inlet/outlet tube, %s: %d iterations\n", c.what, iterations);
        std::fflush(stdout);
      }
    }
  }
}


// The same tube started from a slug of compressed, warmer gas at rest
// (1.2e5 Pa and 320 K in 0.4 < x < 0.6) under a preconditioned march at CFL
// 50 from its first iteration. The preconditioned HLLC speeds and time steps
// took sqrt(3) U_ref = 39.8 m/s beside the slug, where its pressure jump
// moves at 124 m/s: every march stopped with message 134 at its first or
// second iteration (the PETSc solves and the sweeps alike, a 5 % slug too).
// With the jump's own speed in both they reach the free stream. The
// point-implicit sweeps of the preconditioned HLLC blocks hold only a small
// CFL number (their dissipation is the preconditioned one, the couplings
// carry the sound), so they ramp from CFL 5 and run on one rank here.
TEST_F(ExampleCases, PreconditionedMarchesStartBesideAPressureJump)
{
  struct case_t {
    const char* what;
    std::string solve, ramp;
    int most;  // iterations
    bool every_rank_count;
  };
  const case_t cases[] = {
      {"hllc.roe, implicit.petsc", "-time.march implicit.petsc", "50 1 cfl.linear 50", 40, true},
      {"hllc.davis, implicit.petsc", "-time.march implicit.petsc -convection.flux hllc.davis -convection.jacobian hllc.davis",
       "50 1 cfl.linear 50", 40, true},
      {"hllc.davis flux, hllc.roe blocks, implicit.petsc", "-time.march implicit.petsc -convection.flux hllc.davis",
       "5 20 cfl.linear 50", 50, true},
      {"hllc.roe, implicit.pgs", "-time.march implicit.pgs", "5 20 cfl.linear 50", 300, false},
  };
  const double kSpeed = 0.5 * std::sqrt(1.4 * 287.22 * 300.0);
  for (int ranks : {1, 2, 4}) {
    const std::string dir = dir_ + "/jump" + std::to_string(ranks);
    prepare_tube(ranks, dir, "tube", 40, 4, 1, {1.0, 0.1, 0.025});
    for (const case_t& c : cases) {
      if (ranks > 1 && !c.every_rank_count) continue;
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(ranks) + " ranks");
      const std::string text =
          "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n"
          "--bc -name side -type symmetry\n--bc -name left -type inlet\n--bc -name right -type outlet\n"
          "--init -name slug -p 1.2e5 -T 320 -u 0 -v 0 -w 0\n"
          "--domain -name middle -init slug -type box x.min 0.4 x.max 0.6\n"
          "--log -name stdout -per iter\n"
          "--table -name axis -prefix ./axis -ray 0.0125 0.05 0.0125 1 0 0 -interval 100000\n"
          "--solve -eos air -p 1e5 -T 300 -Mach 0.5 -spatial.order 1 -iterations 400 -save 100000 -precondition " +
          c.solve +
          "\n"
          "--system -name flow -type ideal.gas.mf.inviscid -time.step " + c.ramp + " -iteration.convergence -8 "
          "-log stdout residual log.residual -table axis r p T u\n"
          "--uns -name tube -prefix $grid\n";
      const auto r = run_case_text(ranks, dir, text, "tube");
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_NE(r.out.find("convergence criterion met"), std::string::npos) << r.out;
      const std::size_t at = r.out.find("save: ");
      ASSERT_NE(at, std::string::npos) << r.out;
      const int iterations = std::atoi(r.out.c_str() + at + 6);
      EXPECT_LT(iterations, c.most);
      const std::vector<axis_row_t> rows = axis_rows(dir + "/axis.tbl");
      for (const axis_row_t& row : rows) {
        EXPECT_NEAR(row.u / kSpeed, 1.0, 1e-6) << "x " << row.x;
        EXPECT_NEAR(row.p / 1e5, 1.0, 1e-6) << "x " << row.x;
        EXPECT_NEAR(row.T / 300.0, 1.0, 1e-6) << "x " << row.x;
      }
      EXPECT_GE(rows.size(), 40u);
      if (ranks == 1) {
        std::printf("preconditioned tube beside a jump, %s: %d iterations\n", c.what, iterations);
        std::fflush(stdout);
      }
    }
  }
}

// The inlet/outlet tube one cell thick (40 x 1 x 1) under the van Leer
// sweeps. At CFL 100 a forward-backward sweep pair of those blocks grows an
// error by 1.075 at the free stream itself, so no number of sweeps solves
// the linear systems: 8 sweeps diverged, and 20 or 40 ended each iteration
// next to a zero increment, where the tube stood at 0.34 decades below its
// first residual (to 13 digits) for 2000 iterations and ended with status 0.
// Such a march now stops with a message naming the system, status 1. At
// CFL 50 (0.77 per pair) 20 sweeps reach the free stream on every rank
// count, as the README advises.
TEST_F(ExampleCases, VanLeerSweepsThatNoLongerMoveTheTubeStopWithAMessage)
{
  const double kSpeed = 0.5 * std::sqrt(1.4 * 287.22 * 300.0);
  const auto input = [](const std::string& cfl) {
    return std::string(
               "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n"
               "--bc -name side -type symmetry\n--bc -name left -type inlet\n--bc -name right -type outlet\n"
               "--init -name slug -p 1.002e5 -T 301 -u 170 -v 0 -w 0\n"
               "--domain -name middle -init slug -type box x.min 0.3 x.max 0.6\n"
               "--log -name stdout -per iter\n"
               "--table -name axis -prefix ./axis -ray 0.0125 0.0125 0.0125 1 0 0 -interval 100000\n"
               "--solve -eos air -p 1e5 -T 300 -Mach 0.5 -spatial.order 1 -iterations 600 -save 100000 "
               "-time.march implicit.pgs -sweeps 20 -convection.jacobian van.leer\n"
               "--system -name flow -type ideal.gas.mf.inviscid -time.step 1 20 cfl.linear ") +
           cfl +
           " -iteration.convergence -8 -log stdout residual log.residual -table axis r p T u\n"
           "--uns -name tube -prefix $grid\n";
  };
  for (int ranks : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(ranks) + " ranks");
    const std::string dir = dir_ + "/thin" + std::to_string(ranks);
    prepare_tube(ranks, dir, "tube", 40, 1, 1, {1.0, 0.025, 0.025});
    // CFL 100: converged, or stopped with a numbered message and status 1;
    // on one rank the march stands still.
    const auto fast = run_case_text(ranks, dir, input("100"), "tube");
    if (fast.out.find("convergence criterion met") == std::string::npos) {
      EXPECT_EQ(fast.status, 1) << fast.out << fast.err;
      EXPECT_TRUE(fast.err.find("err 0173") != std::string::npos || fast.out.find("err 0134") != std::string::npos)
          << fast.out << fast.err;
    }
    if (ranks == 1) {
      EXPECT_EQ(fast.status, 1);
      EXPECT_NE(fast.err.find("err 0173: the residual of system 'flow' has stood at"), std::string::npos) << fast.err;
      EXPECT_NE(fast.err.find("the march no longer moves the flow"), std::string::npos) << fast.err;
    }
    // CFL 50: the free stream.
    const auto held = run_case_text(ranks, dir, input("50"), "tube");
    ASSERT_EQ(held.status, 0) << held.out << held.err;
    EXPECT_NE(held.out.find("convergence criterion met"), std::string::npos) << held.out;
    const std::size_t at = held.out.find("save: ");
    ASSERT_NE(at, std::string::npos) << held.out;
    EXPECT_LT(std::atoi(held.out.c_str() + at + 6), 100);
    const std::vector<axis_row_t> rows = axis_rows(dir + "/axis.tbl");
    for (const axis_row_t& row : rows) {
      EXPECT_NEAR(row.u / kSpeed, 1.0, 1e-6) << "x " << row.x;
      EXPECT_NEAR(row.p / 1e5, 1.0, 1e-6) << "x " << row.x;
    }
    EXPECT_GE(rows.size(), 40u);
  }
}

}  // namespace

namespace {

// The last row of a monitor log file, as numbers.
std::vector<double> last_log_row(const std::string& path)
{
  const std::string text = kavex_test::read_file(path);
  std::vector<double> row;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] != '#') {
      row.clear();
      const char* at = line.c_str();
      char* next = nullptr;
      for (double x = std::strtod(at, &next); next != at; x = std::strtod(at, &next)) {
        row.push_back(x);
        at = next;
      }
    }
    start = end + 1;
  }
  return row;
}

// The Mach 5 ramp run to convergence with a monitor log "forces": the ramp
// wall's forces, moment, pressure centre, lift and drag; the mass flow
// through the inflow; the run-wide x-force and net mass flow of the cluster.
// `placement` words turn the grid (cluster options), `solve` the free stream.
std::vector<double> ramp_force_log(int ranks, const std::string& dir, const std::string& placement,
                                   const std::string& solve)
{
  std::string text = kavex_test::read_file(KAVEX_SOURCE_DIR "/cases/ramp/ramp.inp");
  const auto append = [&](const std::string& after, const std::string& words) {
    const std::size_t at = text.find(after);
    EXPECT_NE(at, std::string::npos) << after;
    if (at != std::string::npos) text.insert(at + after.size(), words);
  };
  append("--log -name stdout -per iter", "\n--log -name forces -prefix ./");
  append("--bc -name ramp -type impermeable.wall", " -log forces fx fy fz wet.surface lift drag cl cd mz p.center.x fx.pressure fy.friction");
  append("--bc -name inflow -type fixed", " -log forces mass.flow");
  append("-Mach 5", " " + solve);
  append("--uns -name mach5-ramp -prefix $grid", " " + placement + " -log forces fx mass.flow");
  prepare_ramp(ranks, dir);
  const auto r = run_case_text(ranks, dir, text, "ramp");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("convergence criterion met"), std::string::npos) << r.out;
  return last_log_row(dir + "/forces.log");
}

// The log's columns, as it sorts them: the cluster's, then the conditions'
// in the order of the input, each by quantity code.
enum ramp_log_e {
  UNS_FX, UNS_MASS, WET, PCX, CL, CD, LIFT, DRAG, FX, FY, FZ, MZ, FX_PRESSURE, FY_FRICTION, INFLOW, RAMP_LOG_COLUMNS
};

// Behind the oblique shock the ramp carries p2 = 4.7808 p1 uniformly: on a
// ramp of length 1 / cos 15 deg and width w = 1 / 40, with the reference
// pressure p1, the force on the wall is (p2 - p1) w (tan 15 deg, -1), its
// moment about the origin -(p2 - p1) w (1 + tan^2) / 2 and its pressure
// centre x = 1/2; the inflow (x = 0, height 1) takes rho1 V1 w. On this grid
// (60 x 40) the forces fall short by 0.7 % at the leading edge and the load
// sits 2.6 % further back (0.8 % on 120 x 80). Turned by 90 deg about x (the
// ramp's normal force along z) and by -10 deg about y, with the free stream
// at 10 deg angle of attack, lift and drag are the unturned normal and axial
// forces (to 1e-4: the limited reconstruction is not quite invariant under
// rotation) and the coefficients divide them by q1 A.
TEST_F(ExampleCases, RampForceLogsMatchTheObliqueShock)
{
  constexpr double kP1 = 1e4, kT1 = 300.0, kR = 287.22, kGamma = 1.4, kMach = 5.0, kWidth = 1.0 / 40.0;
  const double t = std::tan(15.0 * M_PI / 180.0), dp = (4.7808 - 1.0) * kP1;
  const double rho1 = kP1 / (kR * kT1), v1 = kMach * std::sqrt(kGamma * kR * kT1);
  const double q1 = 0.5 * rho1 * v1 * v1;  // reference area 1
  for (int ranks : {1, 4}) {
    SCOPED_TRACE(ranks);
    const std::vector<double> flat = ramp_force_log(ranks, dir_ + "/forces-flat" + std::to_string(ranks), "", "");
    ASSERT_EQ(flat.size(), static_cast<std::size_t>(RAMP_LOG_COLUMNS));
    EXPECT_NEAR(flat[FX], dp * kWidth * t, 0.01 * dp * kWidth * t);
    EXPECT_NEAR(flat[FY], -dp * kWidth, 0.01 * dp * kWidth);
    EXPECT_EQ(flat[FZ], 0.0);
    EXPECT_EQ(flat[FX_PRESSURE], flat[FX]);  // an inviscid wall: pressure alone
    EXPECT_EQ(flat[FY_FRICTION], 0.0);
    EXPECT_NEAR(flat[WET], kWidth * std::sqrt(1.0 + t * t), 1e-12);
    EXPECT_NEAR(flat[MZ], -dp * kWidth * (1.0 + t * t) / 2.0, 0.03 * dp * kWidth);
    EXPECT_NEAR(flat[PCX], 0.5, 0.015);
    // Flow along x: drag is the x-force, lift the z-force (none).
    EXPECT_EQ(flat[DRAG], flat[FX]);
    EXPECT_EQ(flat[LIFT], 0.0);
    EXPECT_NEAR(flat[CD], flat[FX] / q1, 1e-9 * std::fabs(flat[FX] / q1));
    // Into the domain through the inflow; the run-wide sums are the wall's
    // force and the net flow, a leading-edge cell's share of the inflow.
    EXPECT_NEAR(flat[INFLOW], -rho1 * v1 * kWidth, 0.01 * rho1 * v1 * kWidth);
    EXPECT_EQ(flat[UNS_FX], flat[FX]);
    EXPECT_LT(std::fabs(flat[UNS_MASS]), 0.01 * std::fabs(flat[INFLOW]));

    const std::vector<double> turned = ramp_force_log(ranks, dir_ + "/forces-turned" + std::to_string(ranks),
                                                      "rotate.x.deg 90 rotate.y.deg -10", "-alpha 10");
    ASSERT_EQ(turned.size(), static_cast<std::size_t>(RAMP_LOG_COLUMNS));
    EXPECT_NEAR(turned[LIFT], flat[FY], 1e-4 * std::fabs(flat[FY]));
    EXPECT_NEAR(turned[DRAG], flat[FX], 1e-4 * std::fabs(flat[FX]));
    EXPECT_NEAR(turned[CL], flat[FY] / q1, 1e-4 * std::fabs(flat[FY] / q1));
    EXPECT_NEAR(turned[CD], flat[FX] / q1, 1e-4 * std::fabs(flat[FX] / q1));
    EXPECT_NEAR(turned[WET], flat[WET], 1e-12);
    EXPECT_NEAR(turned[INFLOW], flat[INFLOW], 1e-4 * std::fabs(flat[INFLOW]));
  }
}

}  // namespace

namespace {

// The Sod case on tables made in the same run, by the equilibrium-gas system:
// it ends with success on 1, 2 and 4 ranks, the saved fields agree to 1e-10
// whatever the partition, the tube holds its mass, and the densities match
// the exact solution's at the cell centres (compared as sorted sets, which
// only lowers their mean distance; the in-process tests compare by place).
TEST_F(ExampleCases, SodOnTablesMadeInTheRunAgreesOnOneTwoAndFourRanks)
{
  const exact_riemann::solution_t exact({1.0, 0.0, 1e5}, {0.125, 0.0, 1e4}, 1.4);
  const double end = 0.2 / std::sqrt(1e5);
  std::vector<double> want;
  for (int i = 0; i < 400; ++i)
    for (int k = 0; k < 4; ++k) want.push_back(exact.density(((i + 0.5) / 400.0 - 0.5) / end));
  std::sort(want.begin(), want.end());
  std::map<int, std::vector<state_t>> fields;
  for (int ranks : {1, 2, 4}) {
    SCOPED_TRACE(ranks);
    const std::string dir = dir_ + "/tables" + std::to_string(ranks);
    prepare_sod(ranks, dir);
    const auto r = kavex_test::run_kavex(
        ranks, {"--def", "grid", "sod", "--f", KAVEX_SOURCE_DIR "/cases/sod-tables/sod-tables.inp"}, dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(kavex_test::count_occurrences(r.out, "save: 400 iteration"), 1) << r.out;
    EXPECT_EQ(r.err, "");
    fields[ranks] = saved_states(dir, ranks, "sod-tables-out/sod-tables-flow");
    ASSERT_EQ(fields[ranks].size(), 1600u);
  }
  double mass = 0.0, distance = 0.0;
  for (std::size_t i = 0; i < fields[1].size(); ++i) {
    mass += fields[1][i][0];
    distance += std::fabs(fields[1][i][0] - want[i]);
  }
  // The initial densities are the tables' at (p, T): within their
  // interpolation error of the exact ones (the run keeps its own mass to
  // round-off, which the in-process tests check).
  EXPECT_NEAR(mass / 1600.0, 0.5625, 1e-5);
  EXPECT_LT(distance / 1600.0, 3e-3);
  for (int ranks : {2, 4}) {
    SCOPED_TRACE(ranks);
    double worst = 0.0;
    for (std::size_t i = 0; i < fields[1].size(); ++i)
      for (int k = 0; k < 5; ++k) {
        const double a = fields[1][i][k], b = fields[ranks][i][k];
        worst = std::max(worst, std::fabs(a - b) / std::max(1.0, std::fabs(a)));
      }
    EXPECT_LE(worst, 1e-10);
  }
}

// The case on tables continues from its restart bit for bit: 400 steps at
// once against 200 + restart + 200 on 2 ranks (each run makes its tables).
TEST_F(ExampleCases, SodOnTablesRestartContinuesTheRunBitForBit)
{
  const char* input = KAVEX_SOURCE_DIR "/cases/sod-tables/sod-tables.inp";
  const std::string whole = dir_ + "/whole", split = dir_ + "/split";
  prepare_sod(2, whole);
  const auto at_once = run_sod_input(2, whole, 400, "", input);
  ASSERT_EQ(at_once.status, 0) << at_once.out << at_once.err;
  const std::vector<state_t> expected = saved_states(whole, 2, "sod-tables-out/sod-tables-flow");
  ASSERT_EQ(expected.size(), 1600u);
  prepare_sod(2, split);
  const auto first = run_sod_input(2, split, 200, "", input);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const auto second = run_sod_input(2, split, 200, "-load.path sod-tables-out/", input);
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_EQ(kavex_test::count_occurrences(second.out, "save: 400 iteration"), 1) << second.out;
  const std::vector<state_t> got = saved_states(split, 2, "sod-tables-out/sod-tables-flow");
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(state_t)), 0);
}

}  // namespace
