#pragma once
// Central differences of a vector function of n variables and the scaled
// comparison of two n x n blocks, for the real-gas Jacobian tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace jac_test {

using fn_t = std::function<void(const double* x, double* out)>;

// Column j = (f(x + h_j e_j) - f(x - h_j e_j)) / (2 h_j), h_j = rel * scale[j].
inline void central(const fn_t& f, const std::vector<double>& x, const std::vector<double>& scale, double* J,
                    double rel = 1e-6)
{
  const std::size_t n = x.size();
  std::vector<double> xp(x), xm(x), fp(n), fm(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double h = rel * scale[j];
    xp[j] = x[j] + h;
    xm[j] = x[j] - h;
    f(xp.data(), fp.data());
    f(xm.data(), fm.data());
    for (std::size_t i = 0; i < n; ++i) J[i * n + j] = (fp[i] - fm[i]) / (2.0 * h);
    xp[j] = xm[j] = x[j];
  }
}

// |J_ij - R_ij| scale_j / max_k |R_ik| scale_k <= tol for every entry: the
// error of the change of flux i by a change of variable j of its typical
// size, relative to the largest such change of flux i. A row of R that is
// zero must be zero in J.
inline void expect_blocks_near(const double* J, const double* R, std::size_t n, const std::vector<double>& scale,
                               double tol, const std::string& what)
{
  for (std::size_t i = 0; i < n; ++i) {
    double fs = 0.0;
    for (std::size_t k = 0; k < n; ++k) fs = std::max(fs, std::fabs(R[i * n + k]) * scale[k]);
    for (std::size_t j = 0; j < n; ++j) {
      const double err = std::fabs(J[i * n + j] - R[i * n + j]) * scale[j];
      if (fs == 0.0)
        EXPECT_LE(err, 1e-300) << what << " entry (" << i << ", " << j << ") of a zero row: " << J[i * n + j];
      else
        EXPECT_LE(err / fs, tol) << what << " entry (" << i << ", " << j << "): " << J[i * n + j] << " against "
                                 << R[i * n + j];
    }
  }
}

// The largest scaled difference of two blocks (for the tests that show a
// difference exists).
inline double scaled_gap(const double* J, const double* R, std::size_t n, const std::vector<double>& scale)
{
  double gap = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double fs = 0.0;
    for (std::size_t k = 0; k < n; ++k) fs = std::max(fs, std::fabs(R[i * n + k]) * scale[k]);
    if (fs == 0.0) continue;
    for (std::size_t j = 0; j < n; ++j) gap = std::max(gap, std::fabs(J[i * n + j] - R[i * n + j]) * scale[j] / fs);
  }
  return gap;
}

inline bool all_finite(const double* J, std::size_t count)
{
  for (std::size_t e = 0; e < count; ++e)
    if (!std::isfinite(J[e])) return false;
  return true;
}

}  // namespace jac_test
