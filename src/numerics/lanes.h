#pragma once
// Doubles side by side, for kernels whose values come in groups that
// undergo the same operations: two in a pair (one SSE2 register on the
// x86-64 baseline), four in a four (one AVX register in a kernel's AVX2
// form). GCC's vector extension: every operation rounds each lane exactly
// as the scalar operation would, so the lanes give the bits of their scalar
// computations in any build and either form. Loads and stores take any
// alignment.
//
// A four's operations are meant for functions compiled for AVX2 (their
// values are passed in registers only there): a kernel's AVX2 form
// (target "avx2", which brings no FMA, so no product is contracted) inlines
// them, its baseline form works in pairs. Every function a kernel's AVX2 form
// calls with fours or that returns them is forced inline
// ([[gnu::always_inline]], lambdas included, never through a pointer): one
// compiled out of line is baseline code, which takes and returns fours in
// memory where the AVX2 caller passes them in registers, and the lanes come
// back as garbage (in builds without optimisation, or wherever the
// compiler's own choice, moved by a change as small as a local static,
// leaves a call). tests/cmake/check_lanes_inlined.cmake checks it.
#include <cmath>
#include <cstring>
#include <type_traits>

namespace lanes {

using pair_t = double __attribute__((vector_size(16)));
using four_t = double __attribute__((vector_size(32)));

template <class V>
inline constexpr unsigned width = sizeof(V) / sizeof(double);

template <class V>
[[gnu::always_inline]] inline V load(const double* p)
{
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
[[gnu::always_inline]] inline void store(double* p, V v)
{
  std::memcpy(p, &v, sizeof v);
}
inline pair_t pair(double a, double b) { return pair_t{a, b}; }

// x in every lane of V (double, pair_t or four_t).
template <class V>
[[gnu::always_inline]] inline V broadcast(double x)
{
  if constexpr (std::is_same_v<V, double>)
    return x;
  else if constexpr (std::is_same_v<V, pair_t>)
    return pair_t{x, x};
  else
    return four_t{x, x, x, x};
}
inline pair_t splat(double x) { return broadcast<pair_t>(x); }

// The square root of one value or of each lane (a four as two pairs: the
// baseline's instruction).
inline double sqrt(double x) { return std::sqrt(x); }
[[gnu::always_inline]] inline pair_t sqrt(pair_t x)
{
#if defined(__SSE2__)
  return __builtin_ia32_sqrtpd(x);
#else
  return pair_t{std::sqrt(x[0]), std::sqrt(x[1])};
#endif
}
// (Compiled for the baseline too, where GCC notes how a four would be
// returned; it is only ever inlined.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
[[gnu::always_inline]] inline four_t sqrt(four_t x)
{
  const pair_t lo = sqrt(pair_t{x[0], x[1]}), hi = sqrt(pair_t{x[2], x[3]});
  return four_t{lo[0], lo[1], hi[0], hi[1]};
}
#pragma GCC diagnostic pop

// Whether the kernels that have an AVX2 form run it: the processor's
// answer, asked once (the processor's features read before any constructor
// has run, so also right when the first call comes from one). A test sets it
// false to run the baseline forms.
inline bool& avx2_forms()
{
#if defined(__x86_64__) && defined(__GNUC__)
  static bool on = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#else
  static bool on = false;
#endif
  return on;
}

}  // namespace lanes
