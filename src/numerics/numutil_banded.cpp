/*
 * Solves small dense, tridiagonal, cyclic and block tridiagonal systems directly, overwriting the
 * right-hand side with the solution. The dense solvers factor A into L and U, then substitute; the
 * block solver runs the same elimination on blocks, with Gauss or Crout factors chosen by template
 * argument. Rows are not exchanged and pivots not tested, so the matrices must be solvable in the
 * given order. Where scratch storage is unavailable, the result is filled with NaN, the only sign
 * of failure.
 */
#include "numerics/numutil_banded.h"

#include <cstddef>
#include <limits>

#include "numerics/scratch.h"

namespace {

using matrix_scratch = numutil_scratch<double, NUMUTIL_INLINE_MATRIX>;
using vector_scratch = numutil_scratch<double, NUMUTIL_INLINE_VECTOR>;

constexpr std::size_t kStride12 = 12;

void fill_nan(std::size_t n, double* v)
{
  for (std::size_t i = 0; i < n; ++i) v[i] = std::numeric_limits<double>::quiet_NaN();
}

// Crout substitution of one right-hand side whose entries are stride apart.
void crout_substitute_strided(std::size_t n, const double* L, const double* U, double* b, std::size_t stride)
{
  // L's diagonal holds reciprocals, so the forward pass multiplies by it instead of dividing.
  for (std::size_t i = 0; i < n; ++i) {
    double sum = b[i * stride];
    for (std::size_t j = 0; j < i; ++j) sum -= L[i * n + j] * b[j * stride];
    b[i * stride] = sum * L[i * n + i];
  }
  // U's unit diagonal is implied and not read, so the last entry is already final and the pass
  // starts at n - 2. n must be at least 1, as n - 1 would wrap for zero.
  for (std::size_t i = n - 1; i-- > 0;) {
    double sum = b[i * stride];
    for (std::size_t j = i + 1; j < n; ++j) sum -= U[i * n + j] * b[j * stride];
    b[i * stride] = sum;
  }
}

// Diagonal-block factorisations of the block solvers: factor(D) once, then
// solve(x, stride) for each right-hand side.
struct gauss_block {
  std::size_t n;
  double* D;  // becomes the unit-lower multipliers and the upper triangle
  bool ok() const { return true; }
  void factor()
  {
    for (std::size_t k = 0; k + 1 < n; ++k) {
      const double pivot = D[k * n + k];
      for (std::size_t i = k + 1; i < n; ++i) {
        const double f = D[i * n + k] / pivot;
        D[i * n + k] = f;
        for (std::size_t j = k + 1; j < n; ++j) D[i * n + j] -= f * D[k * n + j];
      }
    }
  }
  void solve(double* x, std::size_t stride) const
  {
    for (std::size_t i = 1; i < n; ++i) {
      double sum = x[i * stride];
      for (std::size_t j = 0; j < i; ++j) sum -= D[i * n + j] * x[j * stride];
      x[i * stride] = sum;
    }
    for (std::size_t i = n; i-- > 0;) {
      double sum = x[i * stride];
      for (std::size_t j = i + 1; j < n; ++j) sum -= D[i * n + j] * x[j * stride];
      x[i * stride] = sum / D[i * n + i];
    }
  }
};

struct crout_block {
  std::size_t n;
  double* D;
  // Sized from n, which must therefore stay declared before the scratch members.
  matrix_scratch L{n * n};
  matrix_scratch U{n * n};
  bool ok() { return L.data() && U.data(); }
  void factor() { numutil_crout_decompose(static_cast<std::uint32_t>(n), D, L.data(), U.data()); }
  void solve(double* x, std::size_t stride) { crout_substitute_strided(n, L.data(), U.data(), x, stride); }
};

// out -= A B for bs x bs A and B, with B's columns (or a vector) m wide.
void subtract_product(std::size_t bs, std::size_t m, const double* A, const double* B, double* out)
{
  for (std::size_t i = 0; i < bs; ++i)
    for (std::size_t k = 0; k < bs; ++k) {
      const double a = A[i * bs + k];
      for (std::size_t j = 0; j < m; ++j) out[i * m + j] -= a * B[k * m + j];
    }
}

// Block Thomas algorithm. Row i: reduce its diagonal block and right-hand
// side by the previous row, factor the reduced block, and keep the reduced
// super-diagonal block in place of the diagonal one.
template <typename Block>
void block_tridiagonal(std::uint32_t nb, std::uint32_t bs, const double* sub, double* diag, const double* super,
                       double* rhs)
{
  if (nb == 0 || bs == 0) return;
  const std::size_t n = bs, nn = n * n;
  matrix_scratch W(nn);
  if (!W.data()) {
    fill_nan(static_cast<std::size_t>(nb) * n, rhs);
    return;
  }
  for (std::size_t i = 0; i < nb; ++i) {
    double* D = diag + i * nn;
    double* r = rhs + i * n;
    if (i > 0) {
      // The previous diagonal block now holds that row's solved super-diagonal block, so
      // subtracting sub times it removes the coupling to the previous row.
      subtract_product(n, n, sub + i * nn, diag + (i - 1) * nn, D);
      subtract_product(n, 1, sub + i * nn, rhs + (i - 1) * n, r);
    }
    Block block{n, D};
    if (!block.ok()) {
      // Rows already reduced are overwritten too, so a failure cannot pass for a partial solution.
      fill_nan(static_cast<std::size_t>(nb) * n, rhs);
      return;
    }
    block.factor();
    block.solve(r, 1);
    if (i + 1 == nb) break;
    for (std::size_t j = 0; j < nn; ++j) W[j] = super[i * nn + j];
    // Solved column by column in W because gauss_block keeps its factors in D: writing there
    // before the last column is done would destroy them.
    for (std::size_t c = 0; c < n; ++c) block.solve(W.data() + c, n);
    for (std::size_t j = 0; j < nn; ++j) D[j] = W[j];
  }
  // The last row's rhs is already its solution; each earlier row subtracts its reduced
  // super-diagonal block times the solution below it.
  for (std::size_t i = nb - 1; i-- > 0;) subtract_product(n, 1, diag + i * nn, rhs + (i + 1) * n, rhs + i * n);
}

}  // namespace

void numutil_crout_decompose(std::uint32_t n, const double* A, double* L, double* U)
{
  const std::size_t m = n;
  // Entries of L above the diagonal and of U on or below it are left unwritten, and the
  // substitution does not read them.
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      double sum = A[i * m + j];
      for (std::size_t k = 0; k < j; ++k) sum -= L[i * m + k] * U[k * m + j];
      L[i * m + j] = sum;
    }
    // Inverted before row i of U is formed, which multiplies by it. For A = (4 2; 2 3): L00 = 1/4,
    // U01 = 1/4 * 2 = 0.5, L10 = 2 and L11 = 1 / (3 - 2 * 0.5) = 0.5.
    L[i * m + i] = 1.0 / L[i * m + i];
    for (std::size_t j = i + 1; j < m; ++j) {
      double sum = A[i * m + j];
      for (std::size_t k = 0; k < i; ++k) sum -= L[i * m + k] * U[k * m + j];
      U[i * m + j] = L[i * m + i] * sum;
    }
  }
}

void numutil_crout_substitute(std::uint32_t n, const double* L, const double* U, double* b)
{
  if (n == 0) return;
  crout_substitute_strided(n, L, U, b, 1);
}

void numutil_crout_substitute_columns(std::uint32_t n, const double* L, const double* U, double* B)
{
  for (std::size_t c = 0; c < n; ++c) crout_substitute_strided(n, L, U, B + c, n);
}

void numutil_crout_solve(std::uint32_t n, const double* A, double* b)
{
  if (n == 0) return;
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  matrix_scratch L(nn), U(nn);
  if (!L.data() || !U.data()) {
    fill_nan(n, b);
    return;
  }
  numutil_crout_decompose(n, A, L.data(), U.data());
  crout_substitute_strided(n, L.data(), U.data(), b, 1);
}

void numutil_crout_inverse(std::uint32_t n, const double* A, double* X)
{
  if (n == 0) return;
  const std::size_t m = n, nn = m * m;
  matrix_scratch L(nn), U(nn);
  vector_scratch e(m);
  if (!L.data() || !U.data() || !e.data()) {
    fill_nan(nn, X);
    return;
  }
  numutil_crout_decompose(n, A, L.data(), U.data());
  for (std::size_t c = 0; c < m; ++c) {
    for (std::size_t i = 0; i < m; ++i) e[i] = i == c ? 1.0 : 0.0;
    crout_substitute_strided(m, L.data(), U.data(), e.data(), 1);
    for (std::size_t i = 0; i < m; ++i) X[i * m + c] = e[i];
  }
}

void numutil_solve_tridiagonal(std::uint32_t n, const double* a, double* b, const double* c, double* r)
{
  if (n == 0) return;
  // a[0] and c[n - 1] lie outside the matrix and are not read.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double m = a[i + 1] / b[i];
    b[i + 1] -= m * c[i];
    r[i + 1] -= m * r[i];
  }
  r[n - 1] /= b[n - 1];
  for (std::size_t i = n - 1; i-- > 0;) r[i] = (r[i] - c[i] * r[i + 1]) / b[i];
}

void numutil_solve_cyclic_tridiagonal(std::uint32_t n, double* a, double* b, double* c, double* r)
{
  if (n == 0) return;
  if (n == 1) {  // a[0] and c[0] both couple x[0] to itself
    r[0] /= a[0] + b[0] + c[0];
    return;
  }
  const std::size_t last = n - 1;
  auto divide_row = [&](std::size_t i) {
    const double d = b[i];
    r[i] /= d;
    c[i] /= d;
    a[i] /= d;
    b[i] = 1.0;
  };
  divide_row(0);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    r[i] -= a[i] * r[i - 1];
    b[i] -= a[i] * c[i - 1];
    // Eliminating x[i - 1] brings in the previous row's coupling to x[last]. a[i] has served its
    // purpose in the two lines above, so it now carries that coupling; a[0] starts as exactly that
    // through the wrap-around.
    a[i] = -a[i] * a[i - 1];
    divide_row(i);
  }
  // The super-diagonal entry of row last - 1 already multiplies x[last], so it joins that column.
  // For n = 2 this merges row 0's two couplings to x[1].
  a[last - 1] += c[last - 1];
  for (std::size_t i = last - 1; i-- > 0;) {
    r[i] -= c[i] * r[i + 1];
    a[i] -= c[i] * a[i + 1];
  }
  // Each earlier row now reads x[i] = r[i] - a[i] * x[last]. Putting rows 0 and last - 1 into the
  // last row, still in its input form, leaves one equation in x[last].
  const double x_last =
      (r[last] - c[last] * r[0] - a[last] * r[last - 1]) / (b[last] - a[last] * a[last - 1] - a[0] * c[last]);
  for (std::size_t i = last; i-- > 0;) r[i] -= a[i] * x_last;
  r[last] = x_last;
}

void numutil_solve_block_tridiagonal(std::uint32_t nb, std::uint32_t bs, const double* sub, double* diag,
                                     const double* super, double* rhs)
{
  block_tridiagonal<gauss_block>(nb, bs, sub, diag, super, rhs);
}

void numutil_solve_block_tridiagonal_crout(std::uint32_t nb, std::uint32_t bs, const double* sub, double* diag,
                                           const double* super, double* rhs)
{
  block_tridiagonal<crout_block>(nb, bs, sub, diag, super, rhs);
}

void numutil_matrix_to_stride12(double* dst, std::uint32_t n, const double* src)
{
  // Only the leading n columns of each row are written: with n = 5, row 1 fills dst[12] to
  // dst[16], while dst[5] to dst[11] keep their values. Above n = 12 the rows would overlap.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) dst[i * kStride12 + j] = src[i * n + j];
}

void numutil_matrix_from_stride12(std::uint32_t n, double* dst, const double* src)
{
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) dst[i * n + j] = src[i * kStride12 + j];
}
