// The explicit marches agree the positivity of their stages once per
// iteration, in the collective of the iteration's statistics. Checked on 1,
// 2 and 4 ranks on a box of the mean flow (8 x 1 x 8 hexahedra, z slabs for
// the ranks) whose top layer holds a hot spot in the last rank's part, so
// that only that rank's update goes non-physical, at the first, second or
// third stage of an iteration (and with a second spot in the first rank's
// part, whose cells would go non-physical a stage later):
// - against the agreement at every stage (the implicit marches' form),
//   every rank's printed lines, its failure trace, the state bit for bit,
//   the flag, the step, iteration and stage the run ends at are the same;
// - without cuts left (time-accurate, or steady without
//   "-time.step.reduction", or after the cuts) the run ends on every rank
//   with message 134 and the state of the clean run one step or iteration
//   shorter;
// - the steady run with cuts left halves its CFL and repeats the
//   iteration: it is then, row for row of its log and bit for bit, the run
//   that took the cut ramp from the start;
// - an explicit iteration costs one collective (the agreement at every
//   stage one per stage and the gather).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global.h"
#include "core/init_registry.h"
#include "core/log_monitor.h"
#include "core/parallel.h"
#include "core/status.h"
#include "gas/eos_ideal_gas.h"
#include "models/bc_mf_dispatch.h"
#include "models/sys_mf.h"
#include "solver/solver.h"
#include "solver/solver_dump.h"
#include "solver/system_march.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"
#include "whole_run.h"

namespace {

// A run: its march, its hot spots and what it must end with.
struct case_t {
  const char* what;
  int steps;       // 0: steady
  int iterations;  // of a steady run
  double cfl;      // of a steady run
  double dt;       // of a time-accurate one
  std::uint32_t reductions;
  // The spots' pressures (at the density of the gas around, ten times
  // hotter per decade): the one in the top layer, in the last rank's part,
  // and the one in the bottom layer, in the first rank's (0: none).
  double top_p, bottom_p;
  // The outcome: the flag, the step or iteration and the stage it ends at,
  // the CFL cuts, and for a failed run the steps or iterations of the clean
  // run whose state it ends with.
  int status;
  std::uint32_t ends_at, stage;
  int cuts, clean;
};

// The bottom spot alone goes non-physical at the third stage: with it the
// first rank would fail a stage after the last (never, with the agreement
// at every stage).
const case_t kCases[] = {
    {"time-accurate, third stage of the eighth step", 8, 1, 1.0, 6e-5, 3, 3e6, 0.0, 0, 8, 2, 0, 7},
    {"time-accurate, first stage of the second step", 4, 1, 1.0, 1.3e-4, 3, 1e6, 0.0, 0, 2, 0, 0, 1},
    {"steady without a cut, third stage", 0, 1, 1.2, 0.0, 1, 1e6, 0.0, 0, 1, 2, 0, 0},
    {"steady, cut once at the third stage, then on", 0, 6, 1.2, 0.0, 3, 1e6, 0.0, 1, 6, 2, 1, -1},
    {"steady without a cut, second stage, two spots", 0, 1, 1.2, 0.0, 1, 1e7, 1e6, 0, 1, 1, 0, 0},
    {"steady, two spots, the cuts used up", 0, 3, 1.2, 0.0, 3, 1e7, 1e6, 0, 1, 2, 2, 0},
};

// What a run leaves on this rank.
struct outcome_t {
  int status = 0;
  std::string out, err;  // the loop's streams, the failure trace after the second
  std::vector<double> state;
  std::uint32_t step = 0, iteration = 0, stage = 0;
  double ramp = 0.0;
  std::uint64_t collectives = 0;

  std::uint32_t ends_at(bool steady) const { return steady ? iteration : step; }
};

void expect_same(const outcome_t& a, const outcome_t& b)
{
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.step, b.step);
  EXPECT_EQ(a.iteration, b.iteration);
  EXPECT_EQ(a.stage, b.stage);
  EXPECT_EQ(std::memcmp(&a.ramp, &b.ramp, sizeof(double)), 0) << a.ramp << " vs " << b.ramp;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  ASSERT_EQ(a.state.size(), b.state.size());
  EXPECT_EQ(std::memcmp(a.state.data(), b.state.data(), a.state.size() * sizeof(double)), 0);
}

// The rows of the screen log (a row starts with blanks and a digit).
std::string log_rows(const std::string& out)
{
  std::string rows;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = std::min(out.find('\n', at), out.size());
    const std::string line = out.substr(at, end - at);
    const std::size_t first = line.find_first_not_of(' ');
    if (first > 0 && first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first])))
      rows += line + "\n";
    at = end + 1;
  }
  return rows;
}

class Agreement : public solver_test::WholeRun {
 protected:
  Agreement() : WholeRun("agreement") {}
  void SetUp() override
  {
    WholeRun::SetUp();
    init_registry_init();
    domain_init();
    log_init();
    saved_reductions_ = g_time_step_reduction;
    saved_global_dt_ = g_global_minimal_timestep;
    // The dump test (a collective of the process's first run) stays out of
    // the counts.
    solver_dump_test_done();
  }
  void TearDown() override
  {
    g_time_step_reduction = saved_reductions_;
    g_global_minimal_timestep = saved_global_dt_;
    solver_finite_volume_agree_every_stage(false);
    log_free();
    WholeRun::TearDown();
    domain_free();
    init_registry_free();
  }
  void again()
  {
    TearDown();
    SetUp();
  }

  // The box of gas at rest at 1e5 Pa and 300 K with the hot spot in the
  // cells of its top layer between x = 0.375 and 0.625 (the last rank's
  // part); second order, HLLC, Venkatakrishnan's limiter, open sides,
  // explicit.rk3 at a constant CFL (or `ramp`). `runs` overrides the
  // case's steps or iterations; with `log` the screen log prints the
  // iteration, the CFL number, the residual, its decades and its cell.
  outcome_t run(const case_t& c, bool every_stage, int runs = -1, bool log = true, const system_ramp_t* ramp = nullptr)
  {
    outcome_t o;
    EXPECT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", -1, "--equation.of.state"), 1);
    g_eos_index = 0;
    g_spatial_order = 2;
    g_dual_time = 0;
    g_steps = c.steps > 0 && runs >= 0 ? runs : c.steps;
    g_dt = c.dt;
    g_iterations = c.steps > 0 ? 1 : runs >= 0 ? runs : c.iterations;
    g_time_step_reduction = c.reductions;
    g_time_march = static_cast<time_march_e>(system_time_march_to_time_accurate(TIME_MARCH_EXPLICIT_RK3));
    g_freestream.p = {1e5, 1};
    g_freestream.T = {300.0, 1};
    g_freestream.u = {0.0, 1}, g_freestream.v = {0.0, 1}, g_freestream.w = {0.0, 1};
    add_spots(c.top_p, c.bottom_p);
    const std::string cfl = std::to_string(c.cfl);
    system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                                "--system -type ideal.gas.mf.inviscid",
                                {"-limiter", "venka.3d", "-time.step", cfl, "0", "cfl.linear", cfl, "-inviscid"});
    EXPECT_NE(sys, nullptr);
    if (!sys) return o;
    if (ramp) sys->ramp = *ramp;
    bc_mf_install_dispatch(sys);
    if (log) add_screen_log();
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = BC_EXTRAP;
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(8, 1, 8, grid_fixture::shape::hexa), g_world_size);
    EXPECT_EQ(read(dir_ + "/box"), 1);
    solver_finite_volume_agree_every_stage(every_stage);
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    status_clear();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::uint64_t before = mpi_collective_count();
    o.status = solver_finite_volume_loop(setup);
    o.collectives = mpi_collective_count() - before;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    for (std::uint32_t k = 0; k < status_depth(); ++k) o.err += std::string("trace: ") + status_frame(k)->what + "\n";
    o.step = g_solver.report.step;
    o.iteration = g_solver.report.iteration;
    o.stage = g_solver.report.stage;
    o.ramp = sys->ramp_value;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
      for (std::uint32_t cell = 0; cell < zone->grid.uns.build.idx_last_own; ++cell)
        o.state.insert(o.state.end(), q.of(cell), q.of(cell) + 5);
    }
    return o;
  }

  // The spots' states first: a state's place is valid until the next one
  // is added.
  void add_spots(double top_p, double bottom_p)
  {
    const double p[2] = {top_p, bottom_p}, z_min[2] = {0.875, 0.0}, z_max[2] = {1.0, 0.125};
    const char* states[2] = {"top", "bottom"};
    const char* domains[2] = {"top.spot", "bottom.spot"};
    const int n = bottom_p > 0.0 ? 2 : 1;
    for (int k = 0; k < n; ++k) {
      init_registry_t hot{};
      hot.param = g_freestream;
      hot.param.p = {p[k], 1};
      hot.param.T = {300.0 * p[k] / 1e5, 1};
      ASSERT_NE(init_registry_add(unique_next_id(), states[k], &hot), nullptr);
    }
    for (int k = 0; k < n; ++k) {
      domain_t box{};
      domain_defaults(&box);
      box.init = init_registry_get(static_cast<std::uint32_t>(k));
      box.min[0] = 0.375, box.max[0] = 0.625, box.min[2] = z_min[k], box.max[2] = z_max[k];
      ASSERT_NE(domain_add(unique_next_id(), domains[k], &box), nullptr);
    }
  }

  void add_screen_log()
  {
    log_t* log = log_add(unique_next_id(), "screen", nullptr, LOG_PER_ITER, 0, 0, 1);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log_add_variable(log, 0, 2, LOG_RUN, -1, "iter", ""), 1);
    ASSERT_EQ(log_add_variable(log, 0, 5, LOG_SYSTEM, 0, "cfl", ""), 1);
    ASSERT_EQ(log_add_variable(log, 0, 44, LOG_SYSTEM, 0, "res", ""), 1);
    ASSERT_EQ(log_add_variable(log, 0, 45, LOG_SYSTEM, 0, "log", ""), 1);
    ASSERT_EQ(log_add_variable(log, 0, 47, LOG_SYSTEM, 0, "cell", ""), 1);
  }

  std::uint32_t saved_reductions_ = 0;
  decltype(g_global_minimal_timestep) saved_global_dt_{};
};

// Every rank prints, keeps and ends with what the agreement at every stage
// gives; only the last rank's cells go non-physical, at the case's stage.
TEST_F(Agreement, OneRanksFailureEndsAsWithTheAgreementAtEveryStage)
{
  for (const case_t& c : kCases) {
    SCOPED_TRACE(c.what);
    const outcome_t every = run(c, true);
    again();
    const outcome_t once = run(c, false);
    again();
    expect_same(once, every);
    EXPECT_EQ(once.status, c.status);
    EXPECT_EQ(once.ends_at(c.steps == 0), c.ends_at);
    EXPECT_EQ(once.stage, c.stage);
    // The last rank's cells go non-physical; the first rank's never do
    // where there are two ranks or more.
    const bool warned = once.err.find("wrn 0054") != std::string::npos;
    if (g_world_rank == g_world_size - 1) {
      EXPECT_TRUE(warned) << once.err;
    } else if (g_world_rank == 0) {
      EXPECT_FALSE(warned) << once.err;
    }
    if (g_world_rank != 0) continue;
    EXPECT_EQ(kavex_test::count_occurrences(once.out, "attempting cfl reduction for system: flow"), c.cuts) << once.out;
    EXPECT_EQ(kavex_test::count_occurrences(once.out, "err 0134: non physical values encountered, flow-field restored"),
              c.status ? 0 : 1)
        << once.out;
  }
}

// A failed iteration leaves its start state: the end state of the clean
// run one step or iteration shorter.
TEST_F(Agreement, FailedIterationLeavesItsStartState)
{
  for (const case_t& c : kCases) {
    if (c.clean < 0) continue;
    SCOPED_TRACE(c.what);
    const outcome_t failed = run(c, false);
    again();
    const outcome_t clean = run(c, false, c.clean);
    again();
    EXPECT_EQ(clean.status, 1);
    ASSERT_EQ(failed.state.size(), clean.state.size());
    EXPECT_EQ(std::memcmp(failed.state.data(), clean.state.data(), clean.state.size() * sizeof(double)), 0);
  }
}

// After the cut the run is the one that took the cut ramp from the start
// (half the CFL at the first iteration, its end value from the second on):
// the same rows of the log, the same state bit for bit.
TEST_F(Agreement, CutRunIsTheRunOfTheCutRamp)
{
  const case_t& c = kCases[3];
  const outcome_t cut = run(c, false);
  again();
  const system_ramp_t halved = {2, 0.5 * c.cfl, c.cfl, 0};
  const outcome_t started = run(c, false, -1, true, &halved);
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(started.status, 1);
  EXPECT_EQ(log_rows(cut.out), log_rows(started.out));
  if (g_world_rank == 0) {
    EXPECT_EQ(kavex_test::count_occurrences(log_rows(cut.out), "\n"), 6);
  }
  EXPECT_EQ(started.err.find("wrn"), std::string::npos) << started.err;
  ASSERT_EQ(cut.state.size(), started.state.size());
  EXPECT_EQ(std::memcmp(cut.state.data(), started.state.data(), cut.state.size() * sizeof(double)), 0);
}

// The collectives of an iteration, counted by the core layer's wrappers:
// the difference between runs of 2 and 5 steps or iterations that do not
// fail (a mild spot, no log). One with the agreement per iteration; with
// the agreement at every stage one per stage and the gather, and a steady
// run's time split per stage besides. The global minimal time step adds
// the pass that finds it, its reduction, the broadcast of its place and the
// pass that sets it; every rank then holds the place of the spot's cell,
// where the sound is fastest.
TEST_F(Agreement, AnExplicitIterationCostsOneCollective)
{
  struct counted_t {
    case_t march;
    bool every_stage, global_dt;
    std::uint64_t per_iteration;
  };
  const case_t time_accurate{"time-accurate", 1, 1, 1.0, 2e-5, 3, 2e5, 0.0, 1, 0, 2, 0, -1};
  const case_t steady{"steady", 0, 1, 0.5, 0.0, 3, 2e5, 0.0, 1, 0, 2, 0, -1};
  const counted_t kCounted[] = {
      {time_accurate, false, false, 1},
      {time_accurate, true, false, 4},
      {steady, false, false, 1},
      {steady, true, false, 7},
      {steady, false, true, 5},
  };
  for (const counted_t& k : kCounted) {
    SCOPED_TRACE(std::string(k.march.what) + (k.every_stage ? ", every stage" : ", once") +
                 (k.global_dt ? ", global minimal time step" : ""));
    g_global_minimal_timestep = k.global_dt;
    const outcome_t two = run(k.march, k.every_stage, 2, false);
    again();
    g_global_minimal_timestep = k.global_dt;
    const outcome_t five = run(k.march, k.every_stage, 5, false);
    const solver_report_t r = g_solver.report;
    again();
    EXPECT_EQ(two.status, 1);
    EXPECT_EQ(five.status, 1);
    EXPECT_EQ(five.collectives - two.collectives, 3 * k.per_iteration) << two.collectives << " and " << five.collectives;
    if (!k.global_dt) continue;
    std::int32_t place[4] = {r.timestep_min_orig, r.timestep_min_cell, r.timestep_min_zone, 0};
    std::int32_t lowest[4], highest[4];
    MPI_Allreduce(place, lowest, 4, MPI_INT32_T, MPI_MIN, MPI_COMM_WORLD);
    MPI_Allreduce(place, highest, 4, MPI_INT32_T, MPI_MAX, MPI_COMM_WORLD);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lowest[i], highest[i]) << i;
    EXPECT_TRUE(place[0] == 59 || place[0] == 60) << place[0];
  }
}

// The control file's instruction travels with the iteration's statistics:
// taken before its gather, carried out where the loop reads it, with the
// same lines as with a collective of its own (a steady run of three
// iterations of a mild spot; the file is there from the start).
TEST_F(Agreement, TheControlFileTravelsWithTheStatistics)
{
  struct control_case_t {
    const char* line;
    std::uint32_t iterations;  // run
    const char* cfl_after;     // the CFL of the rows after the first
    const char* out;           // on the master's stdout after the first row
    const char* err;           // on the master's stderr
  };
  const control_case_t kControls[] = {
      {"time.step 0.25", 3, "0.250", "received time.step instruction for: flow; 0.250000", ""},
      {"stop", 1, "", "received stop instruction", ""},
      {"dt fast", 3, "0.500", "", "not a finite number above 0"},
  };
  const case_t mild{"steady", 0, 3, 0.5, 0.0, 3, 2e5, 0.0, 1, 3, 2, 0, -1};
  const std::filesystem::path home = std::filesystem::current_path();
  for (const control_case_t& k : kControls) {
    SCOPED_TRACE(k.line);
    outcome_t runs[2];
    for (const bool every_stage : {true, false}) {
      again();
      MPI_Barrier(MPI_COMM_WORLD);
      if (g_world_rank == 0) std::ofstream(dir_ + "/kavex.ins") << k.line << "\n";
      MPI_Barrier(MPI_COMM_WORLD);
      std::filesystem::current_path(dir_);
      runs[every_stage] = run(mild, every_stage);
      std::filesystem::current_path(home);
      EXPECT_FALSE(std::filesystem::exists(dir_ + "/kavex.ins"));
    }
    expect_same(runs[0], runs[1]);
    const outcome_t& o = runs[0];
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.iteration, k.iterations);
    if (g_world_rank != 0) {
      EXPECT_EQ(o.out, "");
      continue;
    }
    const std::string rows = log_rows(o.out);
    EXPECT_EQ(kavex_test::count_occurrences(rows, "\n"), static_cast<int>(k.iterations)) << rows;
    EXPECT_NE(rows.find("1      0.500"), std::string::npos) << rows;
    if (k.iterations > 1) {
      EXPECT_NE(rows.find("2      " + std::string(k.cfl_after)), std::string::npos) << rows;
    }
    if (*k.out) {
      const std::size_t said = o.out.find(k.out);
      EXPECT_NE(said, std::string::npos) << o.out;
      EXPECT_GT(said, o.out.find("1      0.500")) << "after the first row";
      if (k.iterations > 1) {
        EXPECT_LT(said, o.out.find("2      ")) << "before the second";
      }
    }
    if (*k.err) {
      EXPECT_NE(o.err.find(k.err), std::string::npos) << o.err;
    }
  }
}

}  // namespace
