#pragma once
// Two doubles side by side, for kernels whose values come in pairs that
// undergo the same operations (one SSE2 register on the x86-64 baseline).
// GCC's vector extension: every operation rounds each lane exactly as the
// scalar operation would, so a pair gives the bits of its two scalar
// computations in any build. Loads and stores take any alignment.
#include <cmath>
#include <cstring>
#include <type_traits>

namespace lanes {

using pair_t = double __attribute__((vector_size(16)));

inline pair_t load(const double* p)
{
  pair_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store(double* p, pair_t v) { std::memcpy(p, &v, sizeof v); }
inline pair_t pair(double a, double b) { return pair_t{a, b}; }
inline pair_t splat(double a) { return pair_t{a, a}; }

// The square root of one value or of each lane.
inline double sqrt(double x) { return std::sqrt(x); }
inline pair_t sqrt(pair_t x)
{
#if defined(__SSE2__)
  return __builtin_ia32_sqrtpd(x);
#else
  return pair_t{std::sqrt(x[0]), std::sqrt(x[1])};
#endif
}

// x in every lane of V (double or pair_t).
template <class V>
inline V broadcast(double x)
{
  if constexpr (std::is_same_v<V, double>)
    return x;
  else
    return splat(x);
}

}  // namespace lanes
