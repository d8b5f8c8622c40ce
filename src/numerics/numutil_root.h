#pragma once
// Scalar root finders for the per-cell and per-face inversions (temperature
// from energy, friction velocity of the wall functions). They share one
// calling style: an opaque context handed to every callback, an iteration
// limit max, a count output and a tolerance. They never print.
//
// The count is always written. A count at most max means the iteration met
// its tolerance (or landed on an exact root); a failure, whether the limit,
// a vanishing or non-finite derivative, a bracket without a sign change or a
// value that is not a number, reports numutil_root_failure_count(max), one
// above the limit, so that callers testing "count < max" and callers testing
// numutil_root_failed() both see it.
#include <cstdint>
#include <limits>

// f(context, x), f'(context, x), or the point an iteration is to use instead
// of x (a hook to clamp iterates; null stands for the identity).
using numutil_fn_f = double (*)(void* context, double x);

inline constexpr std::uint64_t numutil_root_failure_count(std::uint64_t max)
{
  return max == std::numeric_limits<std::uint64_t>::max() ? max : max + 1;
}

inline constexpr bool numutil_root_failed(std::uint64_t count, std::uint64_t max)
{
  return count > max || count == std::numeric_limits<std::uint64_t>::max();
}

// Newton: x = x - f(x)/f'(x) until |step| <= tol; returns the last iterate,
// or the last finite one when the iteration failed. A zero derivative at an
// exact root counts as convergence.
double numutil_newton(void* context, numutil_fn_f f, numutil_fn_f df, std::uint64_t max, std::uint64_t* count,
                      double x0, double tol);

// Newton kept inside a bracket [a, b] (either order) over which f changes
// sign: a step that would leave the bracket, a derivative that vanishes or is
// not finite, halves the bracket instead; every new point narrows it. Stops
// when a step, or the bracket, is at most tol; returns the last point. Fails
// without a sign change over [a, b], or at the limit (then returns the
// bracket's midpoint, still within the bracket of the root).
double numutil_newton_bracketed(void* context, numutil_fn_f f, numutil_fn_f df, std::uint64_t max,
                                std::uint64_t* count, double a, double b, double x0, double tol);

// Bisection of the bracket [a, b] (either order) until its width is at most
// tol; returns its midpoint, or the exact root met at an end or midpoint.
// Without a sign change it fails and returns (a + b) / 2.
double numutil_bisection(void* context, numutil_fn_f f, std::uint64_t max, std::uint64_t* count, double a, double b,
                         double tol);

// Secant from x0 and x1 until two iterates are within tol; returns the
// iterate from which the last step started.
double numutil_secant(void* context, numutil_fn_f f, std::uint64_t max, numutil_fn_f update, std::uint64_t* count,
                      double x0, double x1, double tol);

// Steffensen with relaxation c: x = x - c f / (f(x + f) / f - 1) until
// |f| <= tol or |step| <= tol; step receives the last step size. Returns the
// last iterate, or DBL_MAX when the iteration cannot continue.
double numutil_steffensen(void* context, numutil_fn_f f, std::uint64_t max, std::uint64_t* count, double* step,
                          double x0, double tol, double c);

// Brent's method on [a, b], widening the interval first when f(a) and f(b)
// have the same sign. Returns the root estimate, or DBL_MAX when no bracket
// was found or a value was not finite.
double numutil_brent(void* context, numutil_fn_f f, std::uint64_t max, numutil_fn_f update, std::uint64_t* count,
                     double a, double b, double tol);
