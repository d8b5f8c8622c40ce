// The line search on a one-unknown model problem whose residual F(x) is
// known in closed form: the state moves only through the first system's
// factor (x += factor * dq), the merit is F(x)^2 / 2. Every step factor is
// checked against one computed here independently: the cubic backtrack as
// the stationary point of the cubic interpolant, found by solving for its
// coefficients, not by the search's closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/global_settings.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "solver/line_search.h"

namespace {

struct model_t {
  std::function<double(double)> F;
  double x = 0.0;
  double dq = 1.0;
  double b = 0.0;  // the right-hand side as last evaluated
  int trials = 0, evaluations = 0;
  std::vector<double> others_during_trials;  // factors of the other systems seen by every trial
  std::vector<system_t*> systems;
};

int trial(void* user)
{
  auto* m = static_cast<model_t*>(user);
  ++m->trials;
  m->x += m->systems[0]->relax.omega * m->dq;
  for (std::size_t s = 1; s < m->systems.size(); ++s) m->others_during_trials.push_back(m->systems[s]->relax.omega);
  return 1;
}
int evaluate(void* user)
{
  auto* m = static_cast<model_t*>(user);
  ++m->evaluations;
  m->b = m->F(m->x);
  return 1;
}
int norm(void* user, double* value)
{
  *value = std::fabs(static_cast<model_t*>(user)->b);
  return 1;
}

// The minimum of the cubic p(l) = f0 + g l + B l^2 + A l^3 through
// (l1, f1) and (l2, f2): A and B by Cramer's rule, then the root of p' with p'' > 0.
double cubic_minimum(double f0, double g, double l1, double f1, double l2, double f2)
{
  const double r1 = f1 - f0 - g * l1, r2 = f2 - f0 - g * l2;
  // [l1^3 l1^2; l2^3 l2^2] [A; B] = [r1; r2]
  const double det = l1 * l1 * l1 * l2 * l2 - l2 * l2 * l2 * l1 * l1;
  const double A = (r1 * l2 * l2 - r2 * l1 * l1) / det;
  const double B = (l1 * l1 * l1 * r2 - l2 * l2 * l2 * r1) / det;
  const double disc = std::sqrt(4 * B * B - 12 * A * g);
  for (double l : {(-2 * B + disc) / (6 * A), (-2 * B - disc) / (6 * A)})
    if (6 * A * l + 2 * B > 0) return l;
  return NAN;
}

class LineSearch : public testing::Test {
 protected:
  system_t sys[3]{};
  model_t m;
  line_search_t saved = g_line_search;
  void SetUp() override
  {
    system_list_clear();
    const double own[3] = {0.8, 0.7, 0.3};
    for (int s = 0; s < 3; ++s) {
      system_pending_defaults(&sys[s]);
      sys[s].designation = PARALLEL_SOLVER_FV;
      sys[s].relax.omega = own[s];
      system_pending_add(&sys[s]);
      m.systems.push_back(&sys[s]);
    }
    g_line_search = {1, 1, 1, 3, 0.1, 1e-4, 1.0};
  }
  void TearDown() override
  {
    g_line_search = saved;
    system_list_clear();
  }
  // One stage: the solve left b at the start state; the search; the loop's
  // final update; then line_search_finish.
  double stage(double x0, std::uint32_t iteration = 1)
  {
    m.x = x0;
    m.b = m.F(x0);
    m.trials = m.evaluations = 0;
    EXPECT_EQ(line_search_run({trial, evaluate, norm, &m}, 0, iteration), 1);
    factor_after = sys[0].relax.omega;
    others_after = {sys[1].relax.omega, sys[2].relax.omega};
    m.x += sys[0].relax.omega * m.dq;  // the final "zone_forward"
    line_search_finish();
    return m.x;
  }
  double factor_after = 0.0;
  std::vector<double> others_after;
};

double merit(const std::function<double(double)>& F, double x) { return 0.5 * F(x) * F(x); }

TEST_F(LineSearch, FirstIterationUsesThePlainUpdate)
{
  m.F = [](double x) { return x - 3.0; };
  EXPECT_EQ(stage(0.0, 0), 0.8);  // only the final update, with the system's own factor
  EXPECT_EQ(m.evaluations, 0);
  EXPECT_EQ(sys[1].relax.omega, 0.7);
}

// A Newton step on a linear residual is accepted at once: one evaluation,
// nothing left for the final update, recompute_rhs cleared, every factor back.
TEST_F(LineSearch, FullStepAcceptedWithOneEvaluation)
{
  m.F = [](double x) { return x - 3.0; };
  m.dq = 3.0;
  EXPECT_EQ(stage(0.0), 3.0);
  EXPECT_EQ(m.evaluations, 1);
  EXPECT_EQ(factor_after, 0.0);
  EXPECT_EQ(g_line_search.recompute_rhs, 0);
  EXPECT_EQ(others_after, (std::vector<double>{0.7, 0.3}));  // all of them, not only the second
  EXPECT_EQ(sys[0].relax.omega, 0.8);
  for (double o : m.others_during_trials) EXPECT_EQ(o, 0.0);
}

// f(1) = f0 gives the quadratic step 0.5 (also the upper clamp); with one
// test the loop's final update applies it untested.
TEST_F(LineSearch, EqualMeritHalvesTheStep)
{
  m.F = [](double x) { return (x - 1.0) * (x - 1.0) + 0.5; };
  m.dq = 2.0;
  EXPECT_EQ(stage(0.0), 1.0);  // x0 + 0.5 dq
  EXPECT_EQ(m.evaluations, 1);
  EXPECT_EQ(factor_after, -0.5);
  EXPECT_EQ(g_line_search.recompute_rhs, 1);
}

// Zero iterations count as one: never the full increment twice.
TEST_F(LineSearch, ZeroIterationsCountAsOne)
{
  g_line_search.iterations = 0;
  m.F = [](double x) { return (x - 1.0) * (x - 1.0) + 0.5; };
  m.dq = 2.0;
  EXPECT_EQ(stage(0.0), 1.0);
}

// Three tests on F = -1 - 0.8 x + 5.6 x^2 + 3.1 x^3: a clamped quadratic
// backtrack to 0.1, then two cubic ones inside the clamps, the last applied
// untested by the final update.
TEST_F(LineSearch, CubicBacktracksFollowTheInterpolant)
{
  m.F = [](double x) { return -1.0 - 0.8 * x + 5.6 * x * x + 3.1 * x * x * x; };
  g_line_search.iterations = 3;
  g_line_search.min_dq = 1e-3;
  const double f0 = merit(m.F, 0.0), g = -2.0 * f0;
  const double l1 = 0.1;  // f0 / (f0 + f(1)) is below 0.1: the lower clamp
  ASSERT_LT(f0 / (f0 + merit(m.F, 1.0)), 0.1);
  const double l2 = cubic_minimum(f0, g, l1, merit(m.F, l1), 1.0, merit(m.F, 1.0));
  ASSERT_GT(l2, 0.1 * l1);
  ASSERT_LT(l2, 0.5 * l1);
  const double l3 = cubic_minimum(f0, g, l2, merit(m.F, l2), l1, merit(m.F, l1));
  ASSERT_GT(l3, 0.1 * l2);
  ASSERT_LT(l3, 0.5 * l2);
  EXPECT_NEAR(stage(0.0), l3, 1e-14);
  EXPECT_EQ(m.evaluations, 3);  // at 1, l1, l2
  EXPECT_NEAR(factor_after, l3 - l2, 1e-14);
  for (double o : m.others_during_trials) EXPECT_EQ(o, 0.0);
  EXPECT_EQ(others_after, (std::vector<double>{0.7, 0.3}));
}

// A backtrack below min.dq ends the search at once; the small step is still
// applied. Order 2 backtracks with the quadratic every time.
TEST_F(LineSearch, MinimalStepAndQuadraticOrder)
{
  m.F = [](double x) { return -1.0 - 0.8 * x + 5.6 * x * x + 3.1 * x * x * x; };
  const double f0 = merit(m.F, 0.0), g = -2.0 * f0;
  const double l2 = cubic_minimum(f0, g, 0.1, merit(m.F, 0.1), 1.0, merit(m.F, 1.0));
  g_line_search.iterations = 4;
  g_line_search.min_dq = 0.05;
  EXPECT_NEAR(stage(0.0), l2, 1e-14);
  EXPECT_EQ(m.evaluations, 2);

  g_line_search.poly_order = 2;
  g_line_search.min_dq = 1e-3;
  g_line_search.iterations = 2;
  sys[0].relax.omega = 0.8;
  const double q2 = std::fmin(0.05, std::fmax(0.01, f0 / (f0 + merit(m.F, 0.1))));
  EXPECT_NEAR(stage(0.0), q2, 1e-14);
}

// A norm that fails (a PETSc failure, reported where it happened) ends the
// search where the state stands and fails it; the other systems get their
// factors back all the same.
TEST_F(LineSearch, FailedNormEndsTheSearchWhereTheStateIs)
{
  m.F = [](double x) { return (x - 1.0) * (x - 1.0) + 0.5; };
  m.dq = 2.0;
  const auto failing = [](void* user, double* value) {
    auto* model = static_cast<model_t*>(user);
    *value = std::fabs(model->b);
    return model->evaluations == 0 ? 1 : 0;  // the norm after the first trial fails
  };
  m.x = 0.0;
  m.b = m.F(0.0);
  EXPECT_EQ(line_search_run({trial, evaluate, failing, &m}, 0, 1), 0);
  EXPECT_EQ(m.x, 2.0);                 // the full step the trial made
  EXPECT_EQ(sys[0].relax.omega, 0.0);  // the final update adds nothing
  EXPECT_EQ(sys[1].relax.omega, 0.7);
  EXPECT_EQ(sys[2].relax.omega, 0.3);
  line_search_finish();
  EXPECT_EQ(sys[0].relax.omega, 0.8);
}

}  // namespace

namespace {

success_t store_nothing(zone_worker_t*) { return KAVEX_SUCCESS; }
success_t no_norm(double* norm)
{
  *norm = 0.0;
  return KAVEX_SUCCESS;
}

// The search measures the PETSc right-hand side: any other march is refused
// at set-up, and so is the single pass (it keeps no right-hand side) and a
// run without the PETSc side bound; the program binds it from the start.
TEST(LineSearchSetup, OnlyPetscMarches)
{
  const line_search_t saved = g_line_search;
  const time_march_e march = g_time_march;
  const line_search_petsc_t bound = line_search_bound_petsc();
  EXPECT_NE(bound.store_rhs, nullptr);
  EXPECT_NE(bound.rhs_norm, nullptr);
  g_line_search.enabled = 0;
  g_time_march = TIME_MARCH_EXPLICIT_RK3;
  EXPECT_EQ(line_search_check_setup(), 1);
  g_line_search.enabled = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(line_search_check_setup(), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("incompatible inputs: -line.search && a time march without PETSc"), std::string::npos) << err;
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  EXPECT_EQ(line_search_check_setup(), 1);
  g_time_march = TIME_MARCH_IMPLICIT_SP_PETSC;
  testing::internal::CaptureStderr();
  EXPECT_EQ(line_search_check_setup(), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unimplemented: -line.search with the implicit.sp.petsc time march"), std::string::npos) << err;
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  line_search_bind_petsc({nullptr, nullptr});
  testing::internal::CaptureStderr();
  EXPECT_EQ(line_search_check_setup(), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unimplemented: -line.search"), std::string::npos) << err;
  line_search_bind_petsc({store_nothing, no_norm});
  EXPECT_EQ(line_search_check_setup(), 1);
  line_search_bind_petsc(bound);
  // A frozen first system has no increment to search along.
  system_list_clear();
  system_t frozen{};
  system_pending_defaults(&frozen);
  frozen.designation = PARALLEL_SOLVER_FV;
  frozen.frozen = 1;
  system_pending_add(&frozen);
  testing::internal::CaptureStderr();
  EXPECT_EQ(line_search_check_setup(), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("incompatible inputs: -line.search && -freeze of the first system"), std::string::npos) << err;
  system_list_clear();
  g_line_search = saved;
  g_time_march = march;
}

}  // namespace
