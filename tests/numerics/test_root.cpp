/*
 * Exercises the scalar root finders: Newton, bisection, secant, Steffensen, Brent and bracketed
 * Newton. Each run hands a finder a probe_t through the void* context; f_of unpacks it, records
 * the point and calls the plain function, so a test can inspect where the finder went. The shared
 * contract is the iteration count: at most the limit on convergence, exactly one above it on
 * failure. Tables of awkward inputs check that contract together with the value returned on
 * failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "numerics/numutil_root.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kDottie = 0.7390851332151607;  // the root of cos x = x
constexpr std::uint64_t kUnset = 987654321;     // a count the finders must overwrite
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A callback context that records every point at which f was evaluated.
struct probe_t {
  double (*fn)(double);
  // May be null for finders that take no derivative; df_of calls it unchecked.
  double (*dfn)(double);
  // In order of evaluation, including points that are not iterates, such as bracket ends.
  std::vector<double> points;
  int updates = 0;
};

double f_of(void* c, double x)
{
  auto* p = static_cast<probe_t*>(c);
  // Recorded before the call, so points where fn gives NaN are kept too.
  p->points.push_back(x);
  return p->fn(x);
}

double df_of(void* c, double x) { return static_cast<probe_t*>(c)->dfn(x); }

// Keeps iterates inside [-10, 10] and counts its calls.
double clamp_update(void* c, double x)
{
  ++static_cast<probe_t*>(c)->updates;
  // A NaN passes through unchanged, since both comparisons are false.
  return x < -10.0 ? -10.0 : (x > 10.0 ? 10.0 : x);
}

double square_minus_two(double x) { return x * x - 2.0; }
double d_square_minus_two(double x) { return 2.0 * x; }
double cos_minus_x(double x) { return std::cos(x) - x; }
double d_cos_minus_x(double x) { return -std::sin(x) - 1.0; }
// Root and zero slope coincide at 0, which gives 0/0 in a Newton step.
double square(double x) { return x * x; }
double d_square(double x) { return 2.0 * x; }
double linear(double x) { return 3.0 * x - 1.5; }
double plus_one(double x) { return x * x + 1.0; }
double constant(double) { return 1.0; }
double zero(double) { return 0.0; }
// The line x - 1.5 points at a root inside the NaN region, so a finder is led straight into it.
double nan_right_of_one(double x) { return x > 1.0 ? kNaN : x - 1.5; }
double nan_at_one(double x) { return x == 1.0 ? kNaN : x - 1.2; }
double always_nan(double) { return kNaN; }
// Not a number below 0.5, while a NaN argument is clamped to 0.5 as
// std::max(0.5, x) does: such a callback turns a NaN iterate into a finite value.
double nan_below_half_clamped(double x) { return x < 0.5 ? kNaN : std::max(0.5, x) - 1.5; }
// The ends of [0, 3] give -1.5 and 1.5, a valid bracket; the trouble starts at the first point
// inside.
double nan_inside(double x) { return x > 0.5 && x < 2.5 ? kNaN : x - 1.5; }
// The root is exp(-5), about 0.0067; the logarithm is NaN for negative x and minus infinity at 0.
double log_plus_five(double x) { return std::log(x) + 5.0; }

struct equation_t {
  const char* name;
  double (*f)(double);
  double (*df)(double);
  double root;
  double lo, hi;  // a bracket
};

const equation_t kEquations[] = {
    {"x^2 - 2", square_minus_two, d_square_minus_two, kSqrt2, 0.5, 3.0},
    {"cos x - x", cos_minus_x, d_cos_minus_x, kDottie, 0.0, 2.0},
};

// Tests the raw count as well as the predicate, so a count left at kUnset does not pass as
// convergence.
bool converged(std::uint64_t count, std::uint64_t max) { return count <= max && !numutil_root_failed(count, max); }

}  // namespace

TEST(RootFailureCount, IsOneAboveTheLimit)
{
  EXPECT_EQ(numutil_root_failure_count(150), 151u);
  EXPECT_TRUE(numutil_root_failed(151, 150));
  EXPECT_FALSE(numutil_root_failed(150, 150));
  // No 64-bit value exceeds this limit, and top + 1 wraps to 0, so "count > max" cannot express
  // failure here. The two functions must still agree on it.
  const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  EXPECT_TRUE(numutil_root_failed(numutil_root_failure_count(top), top));
}

// ---------------------------------------------------------------- Newton

TEST(Newton, ConvergesOnTheReferenceEquations)
{
  for (const auto& e : kEquations) {
    probe_t p{e.f, e.df, {}};
    std::uint64_t count = kUnset;
    const double x = numutil_newton(&p, f_of, df_of, 50, &count, 1.0, 1e-14);
    EXPECT_NEAR(x, e.root, 1e-15) << e.name;
    EXPECT_TRUE(converged(count, 50)) << e.name;
    // The start 1.0 is not a root of either equation, so a count of 0 would mean no step was
    // counted.
    EXPECT_GE(count, 1u) << e.name;
  }
}

TEST(Newton, ConvergesQuadratically)
{
  // For x^2 - 2 the error obeys e' = e^2 / (2 x), so e' / e^2 tends to 1 / (2 sqrt 2).
  probe_t p{square_minus_two, d_square_minus_two, {}};
  std::uint64_t count = kUnset;
  numutil_newton(&p, f_of, df_of, 50, &count, 3.0, 1e-15);
  int checked = 0;
  // Relies on Newton evaluating f once per iterate, so that neighbouring points are successive
  // iterates.
  for (std::size_t k = 0; k + 1 < p.points.size(); ++k) {
    const double e0 = std::fabs(p.points[k] - kSqrt2), e1 = std::fabs(p.points[k + 1] - kSqrt2);
    // From 3.0 the errors run about 1.59, 0.42, 0.048, 7.8e-4, 2.2e-7, 1.7e-14. The three pairs
    // starting at 0.048, 7.8e-4 and 2.2e-7 pass this filter.
    if (e0 > 0.1 || e1 < 1e-14) continue;  // before the asymptotic range, or at rounding level
    EXPECT_NEAR(e1 / (e0 * e0), 1.0 / (2.0 * kSqrt2), 0.02) << "error " << e0;
    ++checked;
  }
  // Without this, a run in which every pair was skipped would pass unnoticed.
  EXPECT_GE(checked, 3);
}

TEST(Newton, ConvergingOnTheLastAllowedStepIsNotAFailure)
{
  probe_t p{square_minus_two, d_square_minus_two, {}};
  std::uint64_t needed = kUnset;
  // Measure the steps needed under a generous limit first; that number then serves as the exact
  // limit, and one less as a limit that must fail.
  numutil_newton(&p, f_of, df_of, 100, &needed, 3.0, 1e-12);
  ASSERT_TRUE(converged(needed, 100));
  std::uint64_t count = kUnset;
  const double x = numutil_newton(&p, f_of, df_of, needed, &count, 3.0, 1e-12);
  EXPECT_EQ(count, needed);
  EXPECT_FALSE(numutil_root_failed(count, needed));
  EXPECT_NEAR(x, kSqrt2, 1e-12);

  numutil_newton(&p, f_of, df_of, needed - 1, &count, 3.0, 1e-12);
  EXPECT_EQ(count, needed);  // one above the smaller limit
  EXPECT_TRUE(numutil_root_failed(count, needed - 1));
}

TEST(Newton, FailuresAreReportedAboveTheLimit)
{
  struct failure_case {
    const char* what;
    double (*f)(double);
    double (*df)(double);
    std::uint64_t max;
    double x0, tol;
  };
  // In the limit case x is roughly halved per step: 100, 50.01, 25.02, 12.55, still far from 1.41
  // after three. The zero-derivative case starts where f is -2, so it is no root, unlike the
  // exact-root test below.
  const failure_case cases[] = {
      {"limit", square_minus_two, d_square_minus_two, 3, 100.0, 1e-14},
      {"no steps allowed", square_minus_two, d_square_minus_two, 0, 1.0, 1e-14},
      {"zero derivative at the start", square_minus_two, d_square_minus_two, 50, 0.0, 1e-14},
      {"derivative not a number", square_minus_two, always_nan, 50, 1.0, 1e-14},
      {"value not a number", always_nan, d_square_minus_two, 50, 1.0, 1e-14},
      {"tolerance not a number", square_minus_two, d_square_minus_two, 50, 1.0, kNaN},
  };
  for (const auto& c : cases) {
    probe_t p{c.f, c.df, {}};
    std::uint64_t count = kUnset;
    const double x = numutil_newton(&p, f_of, df_of, c.max, &count, c.x0, c.tol);
    EXPECT_EQ(count, c.max + 1) << c.what;
    // Even when f, f' or the tolerance is NaN, the caller gets a finite iterate back.
    EXPECT_TRUE(std::isfinite(x)) << c.what;
  }
}

TEST(Newton, ZeroDerivativeAtAnExactRootIsConvergence)
{
  probe_t p{square, d_square, {}};
  std::uint64_t count = kUnset;
  // The value must be tested before dividing by the derivative; the count of 0 shows that no step
  // was taken.
  EXPECT_EQ(numutil_newton(&p, f_of, df_of, 50, &count, 0.0, 1e-12), 0.0);
  EXPECT_EQ(count, 0u);
}

TEST(Newton, StepThatLeavesTheNumbersKeepsTheLastFiniteIterate)
{
  // f(x) = x^2 - 2 from a point where the step overflows: f'(x) tiny.
  probe_t p{square_minus_two, [](double) { return 1e-310; }, {}};
  std::uint64_t count = kUnset;
  // The step is -1 / 1e-310, beyond the largest double (about 1.8e308), so the next iterate would
  // be infinite and 1.0 is kept.
  const double x = numutil_newton(&p, f_of, df_of, 50, &count, 1.0, 1e-12);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(count, 51u);
}

// ---------------------------------------------------------------- Bisection

TEST(Bisection, ConvergesOnTheReferenceEquationsInEitherOrder)
{
  for (const auto& e : kEquations) {
    for (bool reversed : {false, true}) {
      probe_t p{e.f, nullptr, {}};
      std::uint64_t count = kUnset;
      const double a = reversed ? e.hi : e.lo, b = reversed ? e.lo : e.hi;
      // A width of 2.5 takes 42 halvings to reach 1e-12 and a width of 2 takes 41, so the limit of
      // 200 plays no part.
      const double x = numutil_bisection(&p, f_of, 200, &count, a, b, 1e-12);
      EXPECT_NEAR(x, e.root, 1e-12) << e.name;
      // Each halving narrows the bracket by two: ceil(log2(width / tol)) of them.
      EXPECT_EQ(count, static_cast<std::uint64_t>(std::ceil(std::log2((e.hi - e.lo) / 1e-12)))) << e.name;
    }
  }
}

TEST(Bisection, ExactRootsAreReturnedAsConverged)
{
  probe_t p{linear, nullptr, {}};  // root 0.5
  std::uint64_t count = kUnset;
  // A zero at an end is accepted as the root before any halving, hence the count of 0.
  EXPECT_EQ(numutil_bisection(&p, f_of, 50, &count, 0.5, 3.0, 1e-12), 0.5);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(numutil_bisection(&p, f_of, 50, &count, -2.0, 0.5, 1e-12), 0.5);
  EXPECT_EQ(count, 0u);
  // The first midpoint of [0, 1] is the root.
  EXPECT_EQ(numutil_bisection(&p, f_of, 50, &count, 0.0, 1.0, 1e-12), 0.5);
  EXPECT_EQ(count, 1u);
}

TEST(Bisection, FailuresAreReportedAboveTheLimit)
{
  struct failure_case {
    const char* what;
    double (*f)(double);
    std::uint64_t max;
    double a, b, tol;
  };
  // nan_at_one has finite ends of opposite sign on [0, 2] and turns NaN at the first midpoint,
  // 1.0. With tolerance 0 the bracket shrinks to two neighbouring doubles after some 52 halvings
  // of [1, 2] and can get no narrower.
  const failure_case cases[] = {
      {"no sign change", plus_one, 50, -1.0, 2.0, 1e-12},
      {"limit", square_minus_two, 5, 0.0, 2.0, 1e-12},
      {"value not a number at an end", nan_right_of_one, 50, 0.0, 2.0, 1e-12},
      {"value not a number at a midpoint", nan_at_one, 50, 0.0, 2.0, 1e-12},
      {"tolerance not a number", square_minus_two, 50, 0.0, 2.0, kNaN},
      {"tolerance below the spacing of doubles", square_minus_two, 1000000, 1.0, 2.0, 0.0},
  };
  for (const auto& c : cases) {
    probe_t p{c.f, nullptr, {}};
    std::uint64_t count = kUnset;
    numutil_bisection(&p, f_of, c.max, &count, c.a, c.b, c.tol);
    EXPECT_EQ(count, c.max + 1) << c.what;
    // Shows that the finder stops once the bracket cannot shrink, instead of using up a limit of
    // 1000000.
    EXPECT_LT(p.points.size(), 100u) << c.what;
  }
  probe_t p{plus_one, nullptr, {}};
  std::uint64_t count = kUnset;
  // Without a sign change the midpoint of the interval is returned: (-1 + 2) / 2 = 0.5.
  EXPECT_EQ(numutil_bisection(&p, f_of, 50, &count, -1.0, 2.0, 1e-12), 0.5);
}

// ---------------------------------------------------------------- Secant

TEST(Secant, ConvergesOnTheReferenceEquations)
{
  for (const auto& e : kEquations) {
    probe_t p{e.f, nullptr, {}};
    std::uint64_t count = kUnset;
    const double x = numutil_secant(&p, f_of, 50, nullptr, &count, 1.0, 1.1, 1e-13);
    EXPECT_NEAR(x, e.root, 1e-13) << e.name;
    EXPECT_TRUE(converged(count, 50)) << e.name;
  }
}

TEST(Secant, LandsOnTheRootOfALinearFunctionAndConfirmsIt)
{
  probe_t p{linear, nullptr, {}};
  std::uint64_t count = kUnset;
  // f(2) = 4.5 and f(3) = 7.5, so the first step goes to 3 - 7.5 / 3 = 0.5. A second step, which
  // no longer moves, confirms it.
  EXPECT_DOUBLE_EQ(numutil_secant(&p, f_of, 50, nullptr, &count, 2.0, 3.0, 1e-12), 0.5);
  EXPECT_EQ(count, 2u);
}

TEST(Secant, PassesEveryIterateThroughTheUpdate)
{
  probe_t p{square_minus_two, nullptr, {}};
  std::uint64_t count = kUnset;
  const double x = numutil_secant(&p, f_of, 50, clamp_update, &count, 1.0, 1.1, 1e-13);
  EXPECT_NEAR(x, kSqrt2, 1e-13);
  // One update per counted step; passing the two starting points through it as well would make the
  // total larger than the count.
  EXPECT_EQ(static_cast<std::uint64_t>(p.updates), count);
}

TEST(Secant, FailuresAreReportedAboveTheLimit)
{
  struct failure_case {
    const char* what;
    double (*f)(double);
    std::uint64_t max;
    double x0, x1, tol;
  };
  // The flat secant has equal values at both points and would divide by zero. In the iterate case
  // f(0) = -1.5 and f(0.5) = -1 are finite, and the first step lands on 1.5, where f is NaN.
  const failure_case cases[] = {
      {"limit", cos_minus_x, 2, 5.0, 6.0, 1e-14},
      {"flat secant", constant, 50, 0.0, 1.0, 1e-12},
      {"value not a number", always_nan, 50, 0.0, 1.0, 1e-12},
      {"value not a number at an iterate", nan_right_of_one, 50, 0.0, 0.5, 1e-12},
      {"tolerance not a number", linear, 50, 0.0, 1.0, kNaN},
  };
  for (const auto& c : cases) {
    probe_t p{c.f, nullptr, {}};
    std::uint64_t count = kUnset;
    const double x = numutil_secant(&p, f_of, c.max, nullptr, &count, c.x0, c.x1, c.tol);
    EXPECT_EQ(count, c.max + 1) << c.what;
    EXPECT_TRUE(std::isfinite(x)) << c.what;
  }
}

TEST(Secant, TwoExactRootsAreConvergence)
{
  probe_t p{zero, nullptr, {}};
  std::uint64_t count = kUnset;
  // Equal values look like a flat secant, but both are zero, so this is convergence: the first
  // start is returned with a count of 1.
  EXPECT_EQ(numutil_secant(&p, f_of, 50, nullptr, &count, 0.0, 1.0, 1e-12), 0.0);
  EXPECT_EQ(count, 1u);
}

// ---------------------------------------------------------------- Steffensen

TEST(Steffensen, ConvergesOnTheReferenceEquations)
{
  for (const auto& e : kEquations) {
    for (double c : {1.0, 0.15}) {  // classical, and damped as the wall function runs it
      probe_t p{e.f, nullptr, {}};
      std::uint64_t count = kUnset;
      // A negative start value shows whether the finder wrote the step.
      double step = -1.0;
      const double x = numutil_steffensen(&p, f_of, 1000, &count, &step, 1.2, 1e-13, c);
      EXPECT_NEAR(x, e.root, 1e-12) << e.name << " c = " << c;
      EXPECT_TRUE(converged(count, 1000)) << e.name << " c = " << c;
      EXPECT_GE(step, 0.0);
    }
  }
}

TEST(Steffensen, StartWithinToleranceTakesOneCount)
{
  probe_t p{linear, nullptr, {}};
  std::uint64_t count = kUnset;
  double step = -1.0;
  EXPECT_EQ(numutil_steffensen(&p, f_of, 50, &count, &step, 0.5, 1e-12, 1.0), 0.5);
  EXPECT_EQ(count, 1u);
  // The reported step is above the tolerance even though the start was accepted, so callers should
  // judge success by the count, not by the step.
  EXPECT_EQ(step, 1.0 + 1e-12);
}

TEST(Steffensen, FailuresAreReportedAboveTheLimit)
{
  struct failure_case {
    const char* what;
    double (*f)(double);
    std::uint64_t max;
    double tol;
    bool gives_up;  // DBL_MAX instead of the last iterate
  };
  // At the start 0.9 the clamped function gives -0.6, which puts the probe point at 0.3, where it
  // is NaN. An iterate computed from that would be NaN too, and the clamp would turn it into the
  // finite value -1, so the probe value itself has to be checked.
  const failure_case cases[] = {
      {"limit", cos_minus_x, 2, 1e-14, false},
      {"flat function", constant, 50, 1e-12, true},
      {"value not a number", always_nan, 50, 1e-12, true},
      {"value not a number at an iterate", nan_right_of_one, 50, 1e-12, true},
      {"value not a number at the probe point only", nan_below_half_clamped, 50, 1e-12, true},
      {"tolerance not a number", linear, 50, kNaN, true},
  };
  for (const auto& c : cases) {
    probe_t p{c.f, nullptr, {}};
    std::uint64_t count = kUnset;
    double step = -1.0;
    const double x = numutil_steffensen(&p, f_of, c.max, &count, &step, 0.9, c.tol, 1.0);
    EXPECT_EQ(count, c.max + 1) << c.what;
    // The step is written on failure as well, so callers do not read an unset variable.
    EXPECT_NE(step, -1.0) << c.what;
    // DBL_MAX is finite, so isfinite alone cannot tell giving up from a usable last iterate; the
    // else branch therefore tests both.
    if (c.gives_up)
      EXPECT_EQ(x, DBL_MAX) << c.what;
    else
      EXPECT_TRUE(std::isfinite(x) && x != DBL_MAX) << c.what;
  }
}

// ---------------------------------------------------------------- Brent

TEST(Brent, ConvergesOnTheReferenceEquations)
{
  for (const auto& e : kEquations) {
    probe_t p{e.f, nullptr, {}};
    std::uint64_t count = kUnset;
    const double x = numutil_brent(&p, f_of, 100, nullptr, &count, e.lo, e.hi, 1e-14);
    EXPECT_NEAR(x, e.root, 1e-14) << e.name;
    EXPECT_TRUE(converged(count, 100)) << e.name;
    // Halving alone would take 48 steps for these widths at 1e-14, so a count below 30 shows the
    // faster steps at work.
    EXPECT_LT(count, 30u) << e.name;
  }
}

TEST(Brent, WidensAnIntervalWithoutASignChange)
{
  probe_t p{square_minus_two, nullptr, {}};
  std::uint64_t count = kUnset;
  // f is negative at both 0.1 and 0.2, so the interval has to grow before it brackets the root.
  // The clamp lets the test see that the update callback is used on the way.
  const double x = numutil_brent(&p, f_of, 100, clamp_update, &count, 0.1, 0.2, 1e-14);
  EXPECT_NEAR(x, kSqrt2, 1e-14);
  EXPECT_TRUE(converged(count, 100));
  EXPECT_GT(p.updates, 0);
}

TEST(Brent, WideningKeepsAPositiveStartPositive)
{
  // f(a) and f(b) are both positive; the root lies below a, closer to zero
  // than the width of the interval, so a is halved rather than moved by it.
  probe_t p{log_plus_five, nullptr, {}};
  std::uint64_t count = kUnset;
  // Moving a down by the width 0.1 would take it to 0, where the logarithm is minus infinity;
  // halving keeps it positive however often it is repeated.
  const double x = numutil_brent(&p, f_of, 100, nullptr, &count, 0.1, 0.2, 1e-15);
  EXPECT_NEAR(x, std::exp(-5.0), 1e-15);
  EXPECT_TRUE(converged(count, 100));
  for (double point : p.points) EXPECT_GT(point, 0.0);
}

TEST(Brent, ZeroToleranceConvergesToMachinePrecision)
{
  for (const auto& e : kEquations) {
    probe_t p{e.f, nullptr, {}};
    std::uint64_t count = kUnset;
    // A bracket cannot shrink to zero width in doubles, so the finder needs a floor of its own
    // near machine precision to finish within the limit.
    const double x = numutil_brent(&p, f_of, 200, nullptr, &count, e.lo, e.hi, 0.0);
    EXPECT_NEAR(x, e.root, 4 * DBL_EPSILON * e.root) << e.name;
    EXPECT_TRUE(converged(count, 200)) << e.name << " count " << count;
  }
}

TEST(Brent, ExactRootsAtTheEndsAreConvergenceWithTheCountWritten)
{
  probe_t p{linear, nullptr, {}};
  std::uint64_t count = kUnset;
  EXPECT_EQ(numutil_brent(&p, f_of, 100, nullptr, &count, 0.5, 0.7, 1e-12), 0.5);
  EXPECT_EQ(count, 0u);
  // Reset so that the second call has to write the count itself; the 0 left by the first would
  // hide an omission.
  count = kUnset;
  EXPECT_EQ(numutil_brent(&p, f_of, 100, nullptr, &count, 0.2, 0.5, 1e-12), 0.5);
  EXPECT_EQ(count, 0u);
}

TEST(Brent, FailuresAreReportedAboveTheLimit)
{
  struct failure_case {
    const char* what;
    double (*f)(double);
    std::uint64_t max;
    double a, b, tol;
    bool gives_up;
  };
  // Two kinds of failure are told apart. Without a usable bracket or with NaN the finder gives up
  // with DBL_MAX. In the iteration-limit case [0, 2] is a bracket from the start (f is 1 and about
  // -2.4), so a limit of 2 still leaves an iterate worth returning.
  const failure_case cases[] = {
      {"never bracketed", plus_one, 20, 1.0, 2.0, 1e-12, true},
      {"no iterations allowed", plus_one, 0, 1.0, 2.0, 1e-12, true},
      {"limit of the iteration", cos_minus_x, 2, 0.0, 2.0, 1e-15, false},
      {"value not a number", always_nan, 20, 0.0, 2.0, 1e-12, true},
      {"value not a number at an iterate", nan_right_of_one, 20, 0.0, 3.0, 1e-12, true},
      {"value not a number inside the bracket", nan_inside, 20, 0.0, 3.0, 1e-12, true},
      {"tolerance not a number", linear, 20, 0.0, 2.0, kNaN, true},
  };
  for (const auto& c : cases) {
    probe_t p{c.f, nullptr, {}};
    std::uint64_t count = kUnset;
    const double x = numutil_brent(&p, f_of, c.max, nullptr, &count, c.a, c.b, c.tol);
    EXPECT_EQ(count, c.max + 1) << c.what;
    if (c.gives_up)
      EXPECT_EQ(x, DBL_MAX) << c.what;
    else
      EXPECT_TRUE(std::isfinite(x) && x != DBL_MAX) << c.what;
  }
}

namespace {

double atan_shifted(double x) { return std::atan(x - 3.0); }
double d_atan_shifted(double x) { return 1.0 / (1.0 + (x - 3.0) * (x - 3.0)); }
// The slope vanishes at x = 1, while the root is where (x - 1)^3 = -0.001, at 0.9.
double zero_slope_cubic(double x) { return (x - 1.0) * (x - 1.0) * (x - 1.0) + 0.001; }
double d_zero_slope_cubic(double x) { return 3.0 * (x - 1.0) * (x - 1.0); }

}  // namespace

TEST(NewtonBracketed, ConvergesWherePlainNewtonDiverges)
{
  // From x0 = 10 plain Newton on atan overshoots farther each step.
  probe_t p{atan_shifted, d_atan_shifted};
  std::uint64_t count = kUnset;
  // The first step is atan(7) * 50, about 71.4, which throws x from 10 to about -61.4: from 7 away
  // from the root to 64 away.
  numutil_newton(&p, f_of, df_of, 50, &count, 10.0, 1e-12);
  EXPECT_TRUE(numutil_root_failed(count, 50));
  // Drop the points of the plain run, which left the bracket, so that the range check sees the
  // bracketed run alone.
  p.points.clear();
  const double x = numutil_newton_bracketed(&p, f_of, df_of, 150, &count, -20.0, 30.0, 10.0, 1e-12);
  EXPECT_FALSE(numutil_root_failed(count, 150));
  EXPECT_NEAR(x, 3.0, 1e-12);
  for (double q : p.points) {
    EXPECT_GE(q, -20.0);
    EXPECT_LE(q, 30.0);
  }
}

TEST(NewtonBracketed, FlatDerivativeFallsBackToBisection)
{
  // The start sits where f' = 0.
  probe_t p{zero_slope_cubic, d_zero_slope_cubic};
  std::uint64_t count = kUnset;
  // The ends are given high to low, so the finder must accept either order. At the start f is
  // 0.001 with slope 0, and a Newton step has nothing to divide by.
  const double x = numutil_newton_bracketed(&p, f_of, df_of, 150, &count, 3.0, -2.0, 1.0, 1e-13);
  EXPECT_FALSE(numutil_root_failed(count, 150));
  EXPECT_NEAR(x, 1.0 - 0.1, 1e-9);
}

TEST(NewtonBracketed, NoSignChangeOrALimitFails)
{
  probe_t p{plus_one, d_square};
  std::uint64_t count = kUnset;
  EXPECT_EQ(numutil_newton_bracketed(&p, f_of, df_of, 150, &count, -1.0, 2.0, 0.5, 1e-12), 0.5);
  EXPECT_TRUE(numutil_root_failed(count, 150));
  // One step is not enough to reach 1e-14: the bracket's midpoint.
  probe_t q{cos_minus_x, d_cos_minus_x};
  const double x = numutil_newton_bracketed(&q, f_of, df_of, 1, &count, 0.0, 1.0, 0.5, 1e-14);
  EXPECT_TRUE(numutil_root_failed(count, 1));
  EXPECT_GT(x, 0.0);
  EXPECT_LT(x, 1.0);
  // An exact root at an end.
  probe_t r{linear, nullptr};
  // The derivative pointer is null here, so the root at the end must be recognised before df_of is
  // called.
  EXPECT_EQ(numutil_newton_bracketed(&r, f_of, df_of, 10, &count, 0.5, 3.0, 1.0, 1e-12), 0.5);
  EXPECT_EQ(count, 0u);
}
