// The time loop on a linear test system, dQ/dt = lambda Q in every cell
// (RHS = lambda V Q, unit local time step, so one explicit increment is
// z Q with z = lambda x CFL, or lambda dt in a time-accurate run): one
// iteration of each march must multiply Q by the march's stability
// polynomial, relaxation scales the step once, positivity failures restore
// the start state bit for bit and end the run or cut the CFL number, and a
// steady run stops at its convergence threshold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/global.h"
#include "core/solver_state.h"
#include "solver/solver.h"
#include "solver/system_march.h"
#include "system/sys_uns_explicit.h"
#include "system/system_update.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"

namespace {

using grid_fixture::shape;

constexpr std::int32_t kQ = 1000, kRhs = 1001, kDq = 1002, kRkn = 1003;
double g_lambda = -0.5;
int g_fail_stage = -1;     // stage whose positivity check fails (-1: none)
int g_fail_forever = 0;    // every check fails
int g_positivity_calls = 0;
int g_only_rank = -1;      // the one rank where the scripted failures happen (-1: every rank)
int g_fail_rhs_stage = -1; // stage whose right-hand side fails (-1: none)
int g_rhs_rank = -1;       // the one rank whose right-hand side fails (-1: as g_only_rank)
double g_fail_above = -1.0;  // the scripted failures happen only above this CFL number (< 0: at any)
// The first check of each iteration from g_fail_first to g_fail_last fails
// (0: none); the repeated iteration passes.
std::uint32_t g_fail_first = 0, g_fail_last = 0, g_failed_iteration = 0;
// From this iteration on (0: never) the system's lambda is g_lambda_later.
std::uint32_t g_lambda_switch = 0;
double g_lambda_later = 0.0;

double lambda_now()
{
  return g_lambda_switch > 0 && g_solver.report.iteration >= g_lambda_switch ? g_lambda_later : g_lambda;
}

bool failing_rank() { return g_only_rank < 0 || g_world_rank == g_only_rank; }
bool rhs_failing_rank() { return g_rhs_rank < 0 ? failing_rank() : g_world_rank == g_rhs_rank; }
bool fails_now(const zone_worker_t* w) { return g_fail_above < 0.0 || w->system->ramp_value > g_fail_above; }

template <typename Each>
void for_cells(zone_range_t range, Each each)
{
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) each(c);
}

success_t unit_timestep(zone_worker_t* w, zone_range_t range)
{
  const zone_field_t dt = w->pack->cell[ZONE_CELL_DT_FACTOR];
  for_cells(range, [&](std::uint32_t c) { dt[c] = 1.0; });
  return 1;
}

success_t linear_rhs(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q), rhs = zone_set_view(w, ZONE_SET_RHS);
  const zone_field_t volume = w->pack->cell[ZONE_CELL_VOLUME];
  const double lambda = lambda_now();
  for_cells(range, [&](std::uint32_t c) { rhs.of(c)[0] = lambda * volume[c] * q.of(c)[0]; });
  return !(range.count > 0 && rhs_failing_rank() && fails_now(w) &&
           static_cast<int>(g_solver.report.stage) == g_fail_rhs_stage);
}

success_t scripted_positivity(zone_worker_t* w, zone_range_t range)
{
  if (range.count == 0) return 1;
  ++g_positivity_calls;
  if (!failing_rank() || !fails_now(w)) return 1;
  if (g_fail_forever) return 0;
  const std::uint32_t it = g_solver.report.iteration;
  if (g_fail_first > 0 && it >= g_fail_first && it <= g_fail_last && g_failed_iteration != it) {
    g_failed_iteration = it;
    return 0;
  }
  return static_cast<int>(g_solver.report.stage) == g_fail_stage ? 0 : 1;
}

int linear_ctor(system_t* system, const char*, const std::vector<std::string>&)
{
  solver_t& solver = g_solver.solver[PARALLEL_SOLVER_FV];
  for (std::int32_t slot : {kQ, kRhs, kDq, kRkn, std::int32_t{ZONE_CELL_DT_FACTOR}}) solver.cell_slots[slot] = -1;
  system->neq = 1;
  system->sets[SYSTEM_SET_Q] = kQ;
  system->sets[SYSTEM_SET_RHS] = kRhs;
  system->sets[SYSTEM_SET_DQ] = kDq;
  system->sets[SYSTEM_SET_JACOBI] = kDq;
  system->sets[SYSTEM_SET_RKN] = kRkn;
  system->ops[FPTR_SYSTEM_CELL_DT] = unit_timestep;
  system->ops[FPTR_SYSTEM_CELL_INIT_RHS] = system_zero_rhs;
  system->ops[FPTR_SYSTEM_CELL_RHS] = linear_rhs;
  system->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ] = sys_uns_cell_scale_rhs_to_dq;
  system->ops[FPTR_SYSTEM_CELL_CALC_RESIDUAL] = sys_uns_cell_residual_norm;
  system->ops[FPTR_SYSTEM_CELL_POSITIVITY] = scripted_positivity;
  system_install_update_operations(system);
  return 1;
}

class LinearSystemLoop : public zone_env::Env {
 protected:
  void SetUp() override
  {
    Env::SetUp();
    saved_ = {g_time_march, g_steps, g_dt, g_iterations, g_time_step_reduction, g_dual_time};
    g_lambda = -0.5, g_fail_stage = -1, g_fail_forever = 0, g_positivity_calls = 0;
    g_only_rank = -1, g_fail_rhs_stage = -1, g_rhs_rank = -1, g_fail_above = -1.0;
    g_fail_first = g_fail_last = g_failed_iteration = 0;
    g_lambda_switch = 0, g_lambda_later = 0.0;
    solver_finite_volume_agree_every_stage(false);
    dir_ = zone_env::shared_dir("loop");
    // The run log goes into the test's folder.
    save_path_ = dir_ + "/";
    g_run.save_path = save_path_.data();
  }
  void TearDown() override
  {
    std::tie(g_time_march, g_steps, g_dt, g_iterations, g_time_step_reduction, g_dual_time) = saved_;
    solver_finite_volume_agree_every_stage(false);
    g_run.save_path = nullptr;
    Env::TearDown();
    MPI_Barrier(MPI_COMM_WORLD);
    std::error_code ignored;
    if (g_world_rank == 0) std::filesystem::remove_all(dir_, ignored);
  }

  // The march, steps and step size as the "--solve" parser leaves them.
  void march(int code, int steps = 0, double dt = 0.0, int iterations = 1)
  {
    g_steps = steps;
    g_dt = dt;
    g_dual_time = 0;
    g_iterations = iterations;
    g_time_march = static_cast<time_march_e>(code);
    g_time_march = static_cast<time_march_e>(system_time_march_to_time_accurate(g_time_march));
  }

  system_t* build(double cfl, double relax = 1.0)
  {
    system_t* s = system_ctor(unique_next_id(), "linear", PARALLEL_SOLVER_FV, linear_ctor, "--system", {});
    if (!s) return nullptr;
    s->ramp = {1, cfl, cfl, 0};
    s->relax.omega = relax;
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(2 * g_world_size, 2, 2, shape::hexa), g_world_size);
    if (!read(dir_ + "/box")) return nullptr;
    return s;
  }

  // Q := q0 in every own cell, after the set-up.
  void fill(const system_t* s, double q0)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, s), 1, ZONE_SET_Q);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) q.of(c)[0] = q0;
    }
  }

  // Every own cell's Q must equal expected (bit for bit when exact).
  void expect_q(const system_t* s, double expected, double tolerance)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, s), 1, ZONE_SET_Q);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        if (tolerance == 0.0)
          ASSERT_EQ(std::memcmp(&q.of(c)[0], &expected, sizeof(double)), 0) << q.of(c)[0] << " vs " << expected;
        else
          ASSERT_NEAR(q.of(c)[0], expected, tolerance) << "cell " << c;
      }
    }
  }

  int run(const system_t* s, double q0)
  {
    const int setup = solver_finite_volume_setup(nullptr);
    fill(s, q0);
    return solver_finite_volume_loop(setup);
  }

  std::string dir_;
  std::string save_path_;
  std::tuple<time_march_e, std::int32_t, double, std::int32_t, std::uint32_t, std::int32_t> saved_;
};

struct march_case_t {
  int code;       // the word's code before the time-accurate conversion
  int steps;      // 0: steady
  const char* what;
  double (*amplification)(double z);
};

const march_case_t kMarches[] = {
    {0, 0, "steady explicit.euler: 1 + z", [](double z) { return 1 + z; }},
    {1, 0, "steady explicit.rk3: 1 + z + 0.4 z^2 + 0.06 z^3", [](double z) { return 1 + z + 0.4 * z * z + 0.06 * z * z * z; }},
    {2, 0, "steady explicit.rk4: Taylor polynomial of order 4",
     [](double z) { return 1 + z + z * z / 2 + z * z * z / 6 + z * z * z * z / 24; }},
    {3, 0, "steady explicit.rk5: nested 1 + z(1 + .44 z(1 + .24 z(1 + .126 z(1 + .05 z))))",
     [](double z) { return 1 + z * (1 + 0.44 * z * (1 + 0.24 * z * (1 + 0.126 * z * (1 + 0.05 * z)))); }},
    {0, 1, "time-accurate explicit.euler: 1 + z", [](double z) { return 1 + z; }},
    {1, 1, "time-accurate explicit.rk3 (SSP): Taylor polynomial of order 3",
     [](double z) { return 1 + z + z * z / 2 + z * z * z / 6; }},
};

TEST_F(LinearSystemLoop, OneIterationMultipliesByTheStabilityPolynomial)
{
  for (const march_case_t& m : kMarches) {
    SCOPED_TRACE(m.what);
    TearDown();
    SetUp();
    // Steady: z = lambda CFL; time-accurate: z = lambda dt (the CFL plays no part).
    const double lambda = -0.8, cfl = 0.9, dt = 0.7;
    g_lambda = lambda;
    march(m.code, m.steps, dt);
    system_t* s = build(cfl);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(run(s, 2.0), 1);
    const double z = m.steps ? lambda * dt : lambda * cfl;
    expect_q(s, 2.0 * m.amplification(z), 1e-14);
    EXPECT_EQ(g_solver.report.iteration, 1u);
  }
}

TEST_F(LinearSystemLoop, RelaxationHalvesTheStepOnce)
{
  march(0);
  g_lambda = -1.0;
  system_t* s = build(0.6, 0.5);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(run(s, 1.0), 1);
  expect_q(s, 1.0 - 0.5 * 0.6, 1e-15);
}

TEST_F(LinearSystemLoop, StageFailureRestoresTheStartStateBitwiseAndStops)
{
  march(1, 0, 0.0, 5);
  g_fail_stage = 1;
  system_t* s = build(0.9);
  ASSERT_NE(s, nullptr);
  const double q0 = 1.2345678901234567;
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(s, q0), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  expect_q(s, q0, 0.0);
  if (g_world_rank == 0) {
    EXPECT_NE(out.find("non physical values encountered, flow-field restored to previous available solution"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("attempting cfl reduction"), std::string::npos) << out;
  }
  EXPECT_EQ(g_solver.report.iteration, 1u) << "the run ends with the failing iteration";
}

// Failures on one rank only: every rank must take the same branch. A
// positivity failure restores the start state everywhere; a failed
// right-hand side (whose flag the loop agrees later, with the stage's
// positivity check) ends the run on every rank after that iteration.
TEST_F(LinearSystemLoop, OneRanksFailureStopsEveryRank)
{
  struct failure_t {
    const char* what;
    int positivity_stage, rhs_stage;
    bool restored;
  };
  const failure_t kFailures[] = {
      {"positivity at stage 1", 1, -1, true},
      {"right-hand side at stage 0", -1, 0, false},
      {"right-hand side at stage 2", -1, 2, false},
  };
  for (const failure_t& f : kFailures) {
    SCOPED_TRACE(f.what);
    TearDown();
    SetUp();
    march(1, 0, 0.0, 5);
    g_only_rank = g_world_size - 1;
    g_fail_stage = f.positivity_stage;
    g_fail_rhs_stage = f.rhs_stage;
    system_t* s = build(0.9);
    ASSERT_NE(s, nullptr);
    const double q0 = 1.2345678901234567;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(s, q0), 0);
    (void)testing::internal::GetCapturedStdout();
    if (f.restored) expect_q(s, q0, 0.0);
    EXPECT_EQ(g_solver.report.iteration, 1u) << "every rank ends with the failing iteration";
  }
}

TEST_F(LinearSystemLoop, ReductionsHalveTheCflThenTheRunStops)
{
  march(0, 0, 0.0, 10);
  g_time_step_reduction = 3;
  g_fail_forever = 1;
  system_t* s = build(0.8);
  ASSERT_NE(s, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(s, 1.5), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  expect_q(s, 1.5, 0.0);
  EXPECT_EQ(g_positivity_calls, 3);
  if (g_world_rank == 0) {
    EXPECT_EQ(kavex_test::count_occurrences(out, "attempting cfl reduction for system: linear; cfl=   0.400"), 1) << out;
    EXPECT_EQ(kavex_test::count_occurrences(out, "attempting cfl reduction for system: linear; cfl=   0.200"), 1) << out;
    EXPECT_EQ(kavex_test::count_occurrences(out, "flow-field restored to previous available solution"), 1) << out;
    EXPECT_LT(out.find("cfl=   0.200"), out.find("flow-field restored"));
  }
}

// A steady explicit.rk3 iteration whose positivity check fails at one
// stage on the last rank while the right-hand side fails at one stage on
// the first, both at the first attempt only (above the halved CFL): the
// CFL is halved and the iteration repeated, every rank ends with the
// stability polynomial at the halved CFL, and the failed right-hand side
// fails the run only where the check at every stage agrees it, at a stage
// up to the failed one; after it the stages never ran. The same with the
// agreement at every stage and once per iteration.
TEST_F(LinearSystemLoop, DeferredFailureCountsUpToTheFailedStage)
{
  struct case_t {
    int positivity_stage, rhs_stage;
    int status;
  };
  const case_t kCases[] = {{1, 0, 0}, {1, 1, 0}, {1, 2, 1}, {0, 1, 1}, {0, 0, 0}, {2, 2, 0}};
  const double cfl = 0.8, q0 = 1.5;
  for (const case_t& c : kCases)
    for (const bool every_stage : {true, false}) {
      SCOPED_TRACE("positivity at stage " + std::to_string(c.positivity_stage) + ", right-hand side at stage " +
                   std::to_string(c.rhs_stage) + (every_stage ? ", every stage" : ", once"));
      TearDown();
      SetUp();
      march(1, 0, 0.0, 1);
      g_time_step_reduction = 2;
      g_only_rank = g_world_size - 1;
      g_rhs_rank = 0;
      g_fail_stage = c.positivity_stage;
      g_fail_rhs_stage = c.rhs_stage;
      g_fail_above = 0.5 * cfl;
      solver_finite_volume_agree_every_stage(every_stage);
      system_t* s = build(cfl);
      ASSERT_NE(s, nullptr);
      testing::internal::CaptureStdout();
      EXPECT_EQ(run(s, q0), c.status);
      const std::string out = testing::internal::GetCapturedStdout();
      const double z = g_lambda * 0.5 * cfl;
      expect_q(s, q0 * kMarches[1].amplification(z), 1e-15);
      EXPECT_EQ(g_solver.report.iteration, 1u);
      if (g_world_rank == 0)
        EXPECT_EQ(kavex_test::count_occurrences(out, "attempting cfl reduction for system: linear; cfl=   0.400"), 1)
            << out;
    }
}

TEST_F(LinearSystemLoop, CfLReductionReshapesTheRampLinearly)
{
  // Iteration 1 fails once and is repeated at half the CFL; the ramp then
  // reaches its end value at n' = M + M / 10 + 1.
  march(0, 0, 0.0, 1);
  g_time_step_reduction = 2;
  g_fail_stage = 0;
  system_t* s = build(1.0);
  ASSERT_NE(s, nullptr);
  s->ramp = {10, 0.5, 2.0, 2};
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(s, 1.0), 0);
  (void)testing::internal::GetCapturedStdout();
  EXPECT_EQ(s->ramp.steps, 12);  // M = 10
  EXPECT_EQ(s->ramp.law, 0);
  EXPECT_DOUBLE_EQ(solver_ramp_value(0, 12, s->ramp.start, s->ramp.end, 1.0), 0.25);
  EXPECT_DOUBLE_EQ(solver_ramp_value(0, 12, s->ramp.start, s->ramp.end, 12.0), 2.0);
}

// A failure in every iteration from 3 to 22, each recovered at half the
// CFL number: every reduction restarts the ramp from the run's own (10
// iterations), so after the last one it climbs back by iteration 25 = 22 +
// 2 + 1. Measured from the ramp the reduction before had stretched, the end
// would move out by a tenth with every failure (to iteration 64 here), and
// a run failing often would all but stop climbing.
TEST_F(LinearSystemLoop, RecoveredFailuresLetTheRampClimbBack)
{
  march(0, 0, 0.0, 30);
  g_time_step_reduction = 2;
  g_fail_first = 3, g_fail_last = 22;
  system_t* s = build(1.0);
  ASSERT_NE(s, nullptr);
  s->ramp = {10, 1.0, 1.0, 0};
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(s, 1.0), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  if (g_world_rank == 0) {
    EXPECT_EQ(kavex_test::count_occurrences(out, "attempting cfl reduction for system: linear"), 20);
  }
  EXPECT_EQ(s->ramp.steps, 25);
  EXPECT_LT(solver_ramp_value(0, 25, s->ramp.start, s->ramp.end, 22.0), 0.5);
  EXPECT_DOUBLE_EQ(solver_ramp_value(0, 25, s->ramp.start, s->ramp.end, 25.0), 1.0);
  EXPECT_DOUBLE_EQ(s->ramp_value, 1.0);  // the end value again at iteration 30
}

// A residual that keeps growing (dQ/dt = Q at CFL 0.1: a tenth more each
// iteration) passes three decades above the first iteration's at iteration
// 74 and is still there, not falling, 200 iterations later: the run stops
// there as a divergence, with message 134 and status 1.
TEST_F(LinearSystemLoop, ResidualStayingDecadesAboveItsStartIsDivergence)
{
  march(0, 0, 0.0, 1000);
  g_lambda = 1.0;
  system_t* s = build(0.1);
  ASSERT_NE(s, nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(s, 1.0), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_solver.report.iteration, 274u);
  if (g_world_rank == 0) {
    EXPECT_EQ(kavex_test::count_occurrences(out, "flow-field restored to previous available solution"), 1) << out;
    EXPECT_NE(err.find("err 0173: the residual of system 'linear' has stayed more than 3 decades above that of the "
                       "first iteration for 200 iterations without falling: the march diverges"),
              std::string::npos)
        << err;
  }
}

// Six decades up in twenty iterations (Q doubles), then falling slowly (2 %
// an iteration, under a decade in 100 iterations but more than one in
// 200): above three decades for 300 iterations, but falling, so the run
// goes on to its end.
TEST_F(LinearSystemLoop, ResidualFallingFromDecadesAboveItsStartGoesOn)
{
  march(0, 0, 0.0, 320);
  g_lambda = 1.0;
  g_lambda_switch = 21, g_lambda_later = -0.02;
  system_t* s = build(1.0);
  ASSERT_NE(s, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(s, 1.0), 1);
  (void)testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_solver.report.iteration, 320u);
}

TEST_F(LinearSystemLoop, SteadyRunStopsAtItsConvergenceThreshold)
{
  // Each iteration multiplies the residual by 1 + z = 0.5: three decades
  // take ten iterations (0.5^10 < 1e-3 < 0.5^9), reported from iteration 2 on.
  march(0, 0, 0.0, 100);
  g_lambda = -1.0;
  system_t* s = build(0.5);
  ASSERT_NE(s, nullptr);
  s->convergence = -3.0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(s, 1.0), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_solver.report.iteration, 11u);
  expect_q(s, std::pow(0.5, 11), 1e-15);
  if (g_world_rank == 0) EXPECT_EQ(kavex_test::count_occurrences(out, "convergence criterion met"), 1) << out;
}

TEST_F(LinearSystemLoop, NonFiniteResidualIsDivergence)
{
  // The positivity check passes (scripted), but the residual is not a
  // number: the run must end like a positivity failure, state restored.
  march(0, 0, 0.0, 5);
  g_lambda = std::nan("");
  system_t* s = build(0.5);
  ASSERT_NE(s, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(s, 0.75), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  expect_q(s, 0.75, 0.0);
  EXPECT_EQ(g_solver.report.iteration, 1u);
  if (g_world_rank == 0)
    EXPECT_EQ(kavex_test::count_occurrences(out, "flow-field restored to previous available solution"), 1) << out;
}

TEST(Ramp, ValuesOfTheLaws)
{
  // Linear and tangential laws meet at the middle; the ends hold outside.
  EXPECT_DOUBLE_EQ(solver_ramp_value(0, 11, 1.0, 3.0, 6.0), 2.0);
  EXPECT_NEAR(solver_ramp_value(2, 11, 1.0, 3.0, 6.0), 2.0, 1e-15);
  EXPECT_NEAR(solver_ramp_value(1, 3, 1.0, 4.0, 2.0), 2.0, 1e-15);  // geometric mean
  EXPECT_EQ(solver_ramp_value(0, 11, 1.0, 3.0, 1.0), 1.0);
  EXPECT_EQ(solver_ramp_value(0, 11, 1.0, 3.0, 11.0), 3.0);
  // Ramps of zero or one step: the start at iteration 1, the end from 2 on.
  for (double n : {0.0, 1.0})
    for (std::uint32_t law : {0u, 1u, 2u, 3u}) {
      EXPECT_EQ(solver_ramp_value(law, n, 1.0, 3.0, 1.0), 1.0) << n << " " << law;
      EXPECT_EQ(solver_ramp_value(law, n, 1.0, 3.0, 2.0), 3.0) << n << " " << law;
      EXPECT_EQ(solver_ramp_value(law, n, 1.0, 3.0, 7.0), 3.0) << n << " " << law;
    }
  EXPECT_EQ(solver_ramp_value(6, 11, 1.0, 3.0, 5.0), 0.0);
  EXPECT_NEAR(solver_ramp_value(2, 11, 1.0, 3.0, 11.0 - 1e-12), 3.0, 1e-9);
}

}  // namespace

namespace {

// The single pass fills PETSc rows through every system's slot 37: a
// system without one is refused at set-up, on every rank, before anything
// is computed; frozen, the same system solves nothing and is accepted.
TEST_F(LinearSystemLoop, SinglePassRefusesASystemThatFillsNoRows)
{
  for (const int frozen : {0, 1}) {
    SCOPED_TRACE(frozen);
    TearDown();
    SetUp();
    march(TIME_MARCH_IMPLICIT_SP_PETSC);
    system_t* s = build(0.9);
    ASSERT_NE(s, nullptr);
    s->frozen = frozen;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int setup = solver_finite_volume_setup(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    (void)testing::internal::GetCapturedStdout();
    const std::string message =
        "err 0012: unimplemented: the implicit.sp.petsc time march for system linear (it fills no PETSc rows)";
    if (frozen) {
      EXPECT_EQ(err.find(message), std::string::npos) << err;
      continue;
    }
    EXPECT_EQ(setup, 0);
    if (g_world_rank == 0) EXPECT_NE(err.find(message), std::string::npos) << err;
  }
}

}  // namespace
