#include "numerics/numutil_dense.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "numerics/scratch.h"

namespace {

// One column of the elimination: rows below k lose their multiple of row k.
// The entries left of the diagonal are neither zeroed nor kept as multipliers.
template <typename N>
inline void eliminate_column(N n, N k, double* A, double* b)
{
  const double* rk = A + static_cast<std::size_t>(k) * n;
  const double inverse = 1.0 / rk[k];
  for (N i = k + 1; i < n; ++i) {
    double* ri = A + static_cast<std::size_t>(i) * n;
    const double factor = ri[k] * inverse;
    for (N j = k + 1; j < n; ++j) ri[j] -= factor * rk[j];
    b[i] -= factor * b[k];
  }
}

// Upper-triangular solve from the last row up; y may be b itself.
template <typename N>
inline void back_substitute(N n, const double* A, const double* b, double* y)
{
  for (N i = n; i-- > 0;) {
    const double* ri = A + static_cast<std::size_t>(i) * n;
    double sum = 0.0;
    for (N j = i + 1; j < n; ++j) sum += ri[j] * y[j];
    y[i] = (b[i] - sum) * (1.0 / ri[i]);  // the reciprocal is off the chain of dependent rows
  }
}

// The fixed sizes work on a local copy, which the compiler keeps in
// registers and fully unrolls, free of aliasing between A, b and x; the
// eliminated system is stored back as the general form leaves it.
template <int N>
inline void solve_fixed(double* x, double* A, double* b)
{
  double a[N * N], y[N];
#pragma GCC unroll 32
  for (int i = 0; i < N * N; ++i) a[i] = A[i];
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i) y[i] = b[i];
#pragma GCC unroll 8
  for (int k = 0; k < N - 1; ++k) eliminate_column(N, k, a, y);
  double z[N];
  back_substitute(N, a, y, z);
#pragma GCC unroll 32
  for (int i = 0; i < N * N; ++i) A[i] = a[i];
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i) {
    b[i] = y[i];
    x[i] = z[i];
  }
}

void swap_rows_from(std::size_t n, double* A, std::size_t r, std::size_t s, std::size_t from)
{
  double* a = A + r * n;
  double* c = A + s * n;
  for (std::size_t j = from; j < n; ++j) std::swap(a[j], c[j]);
}

void swap_columns(std::size_t n, double* A, std::size_t c, std::size_t d)
{
  for (std::size_t i = 0; i < n; ++i) std::swap(A[i * n + c], A[i * n + d]);
}

// Largest magnitude of rows and columns k .. n-1, scanned row by row from the
// diagonal entry; only a strictly larger magnitude replaces the candidate.
void find_full_pivot(std::size_t n, const double* A, std::size_t k, std::size_t* p, std::size_t* q)
{
  *p = k;
  *q = k;
  double best = std::fabs(A[k * n + k]);
  for (std::size_t i = k; i < n; ++i)
    for (std::size_t j = k; j < n; ++j) {
      const double v = std::fabs(A[i * n + j]);
      if (v > best) {
        best = v;
        *p = i;
        *q = j;
      }
    }
}

// Row and column exchanges of step k; perm follows the columns.
template <typename P>
void apply_full_pivot(std::size_t n, double* A, double* y, P* perm, std::size_t k, std::size_t p, std::size_t q)
{
  if (p != k) {
    std::swap(y[k], y[p]);
    swap_rows_from(n, A, k, p, k);
  }
  if (q != k) {
    std::swap(perm[k], perm[q]);
    swap_columns(n, A, k, q);
  }
}

// A usable pivot: finite division ahead. NaN fails as well as a tiny value.
inline bool pivot_usable(double v) { return std::fabs(v) >= DBL_MIN; }

void fill_nan(std::size_t n, double* v)
{
  for (std::size_t i = 0; i < n; ++i) v[i] = std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

void numutil_solve_5x5(double* x, double* A, double* b) { solve_fixed<5>(x, A, b); }

void numutil_solve_4x4(double* x, double* A, double* b) { solve_fixed<4>(x, A, b); }

void numutil_solve_nxn(std::uint32_t n, double* A, double* b)
{
  if (n == 0) return;
  const std::size_t m = n;
  for (std::size_t k = 0; k + 1 < m; ++k) eliminate_column(m, k, A, b);
  back_substitute(m, A, b, b);
}

void numutil_solve_partial_pivot(std::uint32_t n, double* A, double* b)
{
  if (n == 0) return;
  const std::size_t m = n;
  for (std::size_t k = 0; k + 1 < m; ++k) {
    std::size_t p = k;
    double best = std::fabs(A[k * m + k]);
    for (std::size_t r = k + 1; r < m; ++r) {
      const double v = std::fabs(A[r * m + k]);
      if (v > best) {
        best = v;
        p = r;
      }
    }
    if (p != k) {
      std::swap(b[k], b[p]);
      swap_rows_from(m, A, k, p, k);
    }
    eliminate_column(m, k, A, b);
  }
  back_substitute(m, A, b, b);
}

void numutil_solve_full_pivot_inplace(std::uint32_t n, double* A, double* b)
{
  if (n == 0) return;
  const std::size_t m = n;
  numutil_scratch<std::uint32_t, NUMUTIL_INLINE_VECTOR> perm(m);
  numutil_scratch<double, NUMUTIL_INLINE_VECTOR> y(m);
  if (!perm.data() || !y.data()) {
    fill_nan(m, b);
    return;
  }
  for (std::size_t i = 0; i < m; ++i) {
    perm[i] = static_cast<std::uint32_t>(i);
    y[i] = b[i];
  }
  for (std::size_t k = 0; k + 1 < m; ++k) {
    std::size_t p, q;
    find_full_pivot(m, A, k, &p, &q);
    apply_full_pivot(m, A, y.data(), perm.data(), k, p, q);
    eliminate_column(m, k, A, y.data());
  }
  back_substitute(m, A, y.data(), y.data());
  for (std::size_t i = 0; i < m; ++i) b[perm[i]] = y[i];
}

int numutil_solve_full_pivot(std::int64_t n, double* x, double* A, double* b)
{
  if (n < 1) return 1;
  const std::size_t m = static_cast<std::size_t>(n);
  numutil_scratch<std::int64_t, NUMUTIL_INLINE_VECTOR> perm(m);
  if (!perm.data()) return 0;
  for (std::size_t i = 0; i < m; ++i) perm[i] = static_cast<std::int64_t>(i);

  for (std::size_t k = 0; k + 1 < m; ++k) {
    std::size_t p, q;
    find_full_pivot(m, A, k, &p, &q);
    apply_full_pivot(m, A, b, perm.data(), k, p, q);
    if (!pivot_usable(A[k * m + k])) return 0;
    eliminate_column(m, k, A, b);
  }
  for (std::size_t i = m; i-- > 0;) {
    const double* ri = A + i * m;
    if (!pivot_usable(ri[i])) return 0;
    double sum = 0.0;
    for (std::size_t j = i + 1; j < m; ++j) sum += ri[j] * b[j];
    b[i] = (b[i] - sum) / ri[i];
    if (!std::isfinite(b[i])) return 0;
  }
  for (std::size_t i = 0; i < m; ++i) x[perm[i]] = b[i];
  return 1;
}

void numutil_lu_factor(std::uint32_t n, double* A, int* piv)
{
  const std::size_t m = n;
  for (std::size_t k = 0; k < m; ++k) {
    std::size_t p = k;
    for (std::size_t i = k + 1; i < m; ++i)
      if (std::fabs(A[i * m + k]) > std::fabs(A[p * m + k])) p = i;
    piv[k] = static_cast<int>(p);
    if (p != k)
      for (std::size_t j = 0; j < m; ++j) std::swap(A[k * m + j], A[p * m + j]);
    const double inverse = 1.0 / A[k * m + k];
    for (std::size_t i = k + 1; i < m; ++i) {
      const double l = A[i * m + k] * inverse;
      A[i * m + k] = l;
      for (std::size_t j = k + 1; j < m; ++j) A[i * m + j] -= l * A[k * m + j];
    }
  }
}

void numutil_lu_solve(std::uint32_t n, const double* A, const int* piv, double* b)
{
  const std::size_t m = n;
  // The stored multipliers sit in the rows where the later exchanges left
  // them, so every exchange comes before the forward solve: interleaving
  // them would pair a multiplier with the wrong entry of b.
  for (std::size_t k = 0; k < m; ++k) std::swap(b[k], b[static_cast<std::size_t>(piv[k])]);
  for (std::size_t k = 0; k < m; ++k)
    for (std::size_t i = k + 1; i < m; ++i) b[i] -= A[i * m + k] * b[k];
  back_substitute(m, A, b, b);
}
