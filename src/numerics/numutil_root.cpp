/*
 * Finds roots of a scalar function reached through callbacks, by derivative, secant and bracketing
 * iterations. Each solver works out the failure count first and writes either that or its own
 * progress to count, so the returned x can be taken as a root only after count is checked. Nothing
 * is kept between calls. Brent runs in two stages: the public function looks for a sign change,
 * then hands finite ends and their values to an internal iteration.
 */
#include "numerics/numutil_root.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace {

// Zero and NaN give false, so callers test for exact roots separately. Comparing signs avoids the
// product u * v, which could underflow to zero.
inline bool opposite_signs(double u, double v) { return (u < 0.0 && v > 0.0) || (u > 0.0 && v < 0.0); }

inline double apply_update(numutil_fn_f update, void* context, double x) { return update ? update(context, x) : x; }

}  // namespace

double numutil_newton(void* context, numutil_fn_f f, numutil_fn_f df, std::uint64_t max, std::uint64_t* count,
                      double x0, double tol)
{
  const std::uint64_t failed = numutil_root_failure_count(max);
  double x = x0;
  if (std::isnan(tol)) {
    *count = failed;
    return x;
  }
  double d = df(context, x);
  double step = tol + 1.0;  // infinite for an infinite tolerance, which accepts x0
  std::uint64_t i = 0;
  while (std::fabs(step) > tol) {
    if (i >= max) {
      *count = failed;
      return x;
    }
    if (d == 0.0 || !std::isfinite(d)) {
      *count = f(context, x) == 0.0 ? i : failed;
      return x;
    }
    const double next = x - f(context, x) / d;
    // A NaN or infinite f also ends here, with x still at the point before the bad step.
    if (!std::isfinite(next)) {
      *count = failed;
      return x;
    }
    step = next - x;
    x = next;
    d = df(context, x);
    ++i;
  }
  *count = i;
  return x;
}

double numutil_newton_bracketed(void* context, numutil_fn_f f, numutil_fn_f df, std::uint64_t max,
                                std::uint64_t* count, double a, double b, double x0, double tol)
{
  const std::uint64_t failed = numutil_root_failure_count(max);
  *count = 0;
  if (b < a) std::swap(a, b);
  const double fa = f(context, a);
  const double fb = f(context, b);
  if (fa == 0.0) return a;
  if (fb == 0.0) return b;
  if (!opposite_signs(fa, fb)) {
    *count = failed;
    return (a + b) * 0.5;
  }
  const bool rising = fb > 0.0;  // f < 0 on the low side of the root
  double x = (a < x0 && x0 < b) ? x0 : (a + b) * 0.5;
  for (std::uint64_t i = 1;; ++i) {
    if (i > max) {
      *count = failed;
      return (a + b) * 0.5;
    }
    const double fx = f(context, x);
    if (fx == 0.0) {
      *count = i;
      return x;
    }
    if (std::isnan(fx)) {
      *count = failed;
      return x;
    }
    // x replaces the end where f has the same sign, which keeps the sign change inside. With f
    // rising and fx = -2 the root lies above x, so a moves up.
    if ((fx < 0.0) == rising)
      a = x;
    else
      b = x;
    const double d = df(context, x);
    double next = x - fx / d;
    // x is now an end of the bracket, so the strict test refuses a step that stays on x as well as
    // one that leaves the bracket or is NaN.
    if (d == 0.0 || !std::isfinite(d) || !(a < next && next < b)) next = (a + b) * 0.5;
    const double step = next - x;
    x = next;
    if (!(std::fabs(step) > tol) || !(b - a > tol)) {
      *count = i;
      return x;
    }
  }
}

double numutil_bisection(void* context, numutil_fn_f f, std::uint64_t max, std::uint64_t* count, double a, double b,
                         double tol)
{
  const std::uint64_t failed = numutil_root_failure_count(max);
  *count = 0;
  if (b < a) std::swap(a, b);
  double fa = f(context, a);
  const double fb = f(context, b);
  if (fa == 0.0) return a;
  if (fb == 0.0) return b;
  if (!opposite_signs(fa, fb)) {
    *count = failed;
    return (a + b) * 0.5;
  }
  std::uint64_t i = 0;
  // From [0, 1] with tol = 0.1 the widths are 0.5, 0.25, 0.125 and 0.0625, so count is 4 unless a
  // midpoint is an exact root.
  while (!(b - a <= tol)) {
    const double m = (a + b) * 0.5;
    // The limit, or a bracket too narrow to halve again before reaching tol.
    if (i >= max || !(a < m && m < b)) {
      *count = failed;
      return m;
    }
    ++i;
    const double fm = f(context, m);
    if (fm == 0.0) {
      *count = i;
      return m;
    }
    if (std::isnan(fm)) {
      *count = failed;
      return m;
    }
    // fm is neither zero nor NaN here, so the other branch means it shares the sign of fa.
    if (opposite_signs(fa, fm)) {
      b = m;
    } else {
      a = m;
      fa = fm;
    }
  }
  *count = i;
  return (a + b) * 0.5;
}

double numutil_secant(void* context, numutil_fn_f f, std::uint64_t max, numutil_fn_f update, std::uint64_t* count,
                      double x0, double x1, double tol)
{
  const std::uint64_t failed = numutil_root_failure_count(max);
  double previous = x0;
  double current = x1;
  double f_previous = f(context, x0);
  double f_current = f(context, x1);
  double dx = x1 - x0;
  double df = f_current - f_previous;
  if (std::isnan(tol) || !std::isfinite(f_previous) || !std::isfinite(f_current)) {
    *count = failed;
    return previous;
  }
  if (!(tol + 1.0 > tol)) {  // an infinite tolerance accepts x0
    *count = 0;
    return previous;
  }
  std::uint64_t i = 0;
  for (;;) {
    if (i >= max) {
      *count = failed;
      return previous;
    }
    ++i;
    if (df == 0.0 || !std::isfinite(df)) {
      // A flat secant is only convergence when both points are exact roots.
      *count = f_current == 0.0 && f_previous == 0.0 ? i : failed;
      return previous;
    }
    // For x*x - 2 started from 1 and 2, f is -1 and 2, df is 3 and the step is -2/3, which leads
    // to 4/3.
    const double step = -(f_current / df) * dx;
    if (!std::isfinite(step)) {
      *count = failed;
      return previous;
    }
    // The pair moves on before the new point is checked, so a failure below returns the last point
    // with a finite f.
    previous = current;
    f_previous = f_current;
    const double next = apply_update(update, context, current + step);
    if (!std::isfinite(next)) {
      *count = failed;
      return previous;
    }
    const double f_next = f(context, next);
    if (!std::isfinite(f_next)) {
      *count = failed;
      return previous;
    }
    df = f_next - f_previous;
    dx = step;
    current = next;
    f_current = f_next;
    if (!(std::fabs(next - previous) > tol)) break;
  }
  *count = i;
  return previous;
}

double numutil_steffensen(void* context, numutil_fn_f f, std::uint64_t max, std::uint64_t* count, double* step,
                          double x0, double tol, double c)
{
  const std::uint64_t failed = numutil_root_failure_count(max);
  double x = x0;
  double d = tol + 1.0;
  double fx = f(context, x);
  *step = d;
  if (std::isnan(tol) || !std::isfinite(fx)) {
    *count = failed;
    return DBL_MAX;
  }
  if (!(d > tol)) {  // an infinite tolerance accepts x0
    *count = 0;
    return x;
  }
  std::uint64_t i = 0;
  while (d > tol) {
    if (i >= max) {
      *count = failed;
      *step = d;
      return x;
    }
    ++i;
    // Testing the residual first keeps fx = 0 out of the division below when tol is zero or more.
    // i is already raised, so an x0 that passes gives a count of 1.
    if (std::fabs(fx) <= tol) break;
    // w approximates the derivative from a probe at distance fx. For x*x - 2 at 1.5, fx is 0.25
    // and f(1.75) is 1.0625, so w is 3.25 and, with c = 1, next is about 1.423.
    const double w = f(context, x + fx) / fx - 1.0;
    const double next = x - (c / w) * fx;
    if (w == 0.0 || !std::isfinite(w) || !std::isfinite(next)) {
      *count = failed;
      *step = d;
      return DBL_MAX;
    }
    d = std::fabs(next - x);
    fx = f(context, next);
    x = next;
    if (!std::isfinite(fx)) {
      *count = failed;
      *step = d;
      return DBL_MAX;
    }
  }
  *step = d;
  *count = i;
  return x;
}

namespace {

// The classical iteration on a bracket [a, b] with f(a) f(b) < 0: inverse
// quadratic interpolation or a secant step where it stays well inside the
// bracket, bisection otherwise.
double brent_iterate(void* context, numutil_fn_f f, std::uint64_t max, numutil_fn_f update, std::uint64_t* count,
                     double a, double b, double fa, double fb, double tol)
{
  const std::uint64_t failed = numutil_root_failure_count(max);
  // b is the current estimate, c the end across the root and a the previous b. Starting c on b
  // gives equal signs, so the first pass sets c to a.
  double c = b, fc = fb;
  double d = b - a, e = d;
  for (std::uint64_t i = 0; i < max; ++i) {
    if ((fb > 0.0 && fc > 0.0) || (fb < 0.0 && fc < 0.0)) {
      c = a;
      fc = fa;
      e = d = b - a;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol1 = 4.440892098500626e-16 * std::fabs(b) + 0.5 * tol;
    const double xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0.0) {
      *count = i;
      return b;
    }
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const double s = fb / fa;
      double p, q;
      // With only two distinct points this is a secant step: b = 2, fb = 1, a = c = 0 and fa = -4
      // give a step of -0.4, to 1.6.
      if (a == c) {
        p = 2.0 * xm * s;
        q = 1.0 - s;
      } else {
        const double qa = fa / fc;
        const double r = fb / fc;
        p = s * (2.0 * xm * qa * (qa - r) - (b - a) * (r - 1.0));
        q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
      }
      // Moves the sign into q, so that a step pointing away from c makes min1 negative and is
      // refused.
      if (p > 0.0) q = -q;
      p = std::fabs(p);
      const double min1 = 3.0 * xm * q - std::fabs(tol1 * q);
      const double min2 = std::fabs(e * q);
      // Accepts p / q only if it covers less than three quarters of the way to c and less than
      // half of e, the earlier step.
      if (2.0 * p < (min1 < min2 ? min1 : min2)) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    // A step no longer than tol1 is replaced by tol1 towards c, so the iteration does not stall on
    // tiny moves.
    b = apply_update(update, context, std::fabs(d) > tol1 ? b + d : b + std::copysign(tol1, xm));
    fb = f(context, b);
    if (!std::isfinite(b) || !std::isfinite(fb)) {
      *count = failed;
      return DBL_MAX;
    }
  }
  *count = failed;
  return b;
}

}  // namespace

double numutil_brent(void* context, numutil_fn_f f, std::uint64_t max, numutil_fn_f update, std::uint64_t* count,
                     double a, double b, double tol)
{
  const std::uint64_t failed = numutil_root_failure_count(max);
  double fa = f(context, a);
  double fb = f(context, b);
  if (std::isnan(tol)) {
    *count = failed;
    return DBL_MAX;
  }
  // Widen the interval until it brackets a sign change.
  const double width = std::fabs(b - a);
  std::uint64_t i = 0;
  while (!opposite_signs(fa, fb)) {
    if (fa == 0.0) {
      *count = i;
      return a;
    }
    if (fb == 0.0) {
      *count = i;
      return b;
    }
    if (i >= max || std::isnan(fa) || std::isnan(fb)) {
      *count = failed;
      return DBL_MAX;
    }
    // Both ends move out by the initial width, but a is halved when subtracting would take it to
    // zero or below: 5 and 6 become 4 and 7, while 1 and 2 become 0.5 and 3.
    a = apply_update(update, context, width < a ? a - width : a * 0.5);
    b = apply_update(update, context, b + width);
    fa = f(context, a);
    fb = f(context, b);
    ++i;
  }
  // Infinite values of opposite sign pass the loop's test, so they are stopped here, before the
  // interpolation.
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(fa) || !std::isfinite(fb)) {
    *count = failed;
    return DBL_MAX;
  }
  // The iteration starts its own count with the full max, so widenings are not included.
  return brent_iterate(context, f, max, update, count, a, b, fa, fb, tol);
}
