// Realizability bounds against closed forms: zero and pure shear; a pure
// stretching whose strain is diagonal; and the strain bound's invariance
// under a rotation of the gradient (S:S is invariant), with the eigen bound
// never above three times the largest eigenvalue of S.
#include <gtest/gtest.h>

#include <cmath>

#include "system/phys_table.h"
#include "turbulence/trb_realizability.h"

namespace {

constexpr double kStrainFactor = 1.8073573644196992;

TEST(TrbRealizability, ZeroAndPureShear)
{
  const double zero[9] = {};
  EXPECT_EQ(trb_realizability_eigen_bound(zero, 0.3, 2.0, sys_uns_hoop_zero), 0.0);
  EXPECT_EQ(trb_realizability_strain_bound(zero, 0.3, 2.0, sys_uns_hoop_zero), 0.0);
  EXPECT_NEAR(kStrainFactor, std::sqrt(3.0) * 24.0 / 23.0, 1e-14);
  for (const double g : {4.0, -2.5}) {
    const double shear[9] = {0, g, 0, 0, 0, 0, 0, 0, 0};  // du/dy only
    EXPECT_DOUBLE_EQ(trb_realizability_eigen_bound(shear, 0, 0, sys_uns_hoop_zero), 1.5 * std::fabs(g));
    EXPECT_DOUBLE_EQ(trb_realizability_strain_bound(shear, 0, 0, sys_uns_hoop_zero), kStrainFactor * std::fabs(g));
  }
}

// du/dx = a, dv/dy = b, dw/dz = c: S is diagonal with a - D/3, ...; the
// eigen bound is three times its largest entry (or 0), the strain bound
// sqrt(3) 24/23 sqrt(2 sum S_ii^2).
TEST(TrbRealizability, PureStretching)
{
  const double cases[][3] = {{1, 2, 3}, {-1, -1, 2}, {0.5, 0.5, 0.5}, {-3, 1, 1}};
  for (const auto& c : cases) {
    const double g[9] = {c[0], 0, 0, 0, c[1], 0, 0, 0, c[2]};
    const double d = (c[0] + c[1] + c[2]) / 3.0;
    const double s[3] = {c[0] - d, c[1] - d, c[2] - d};
    EXPECT_NEAR(trb_realizability_eigen_bound(g, 0, 0, sys_uns_hoop_zero), 3.0 * std::max({0.0, s[0], s[1], s[2]}), 1e-13);
    EXPECT_NEAR(trb_realizability_strain_bound(g, 0, 0, sys_uns_hoop_zero),
                kStrainFactor * std::sqrt(2.0 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2])), 1e-13);
  }
}

TEST(TrbRealizability, StrainBoundIsInvariantUnderRotation)
{
  const double g[9] = {0.3, 1.2, -0.7, 0.4, -0.9, 2.1, -1.5, 0.6, 0.2};
  const double t = 0.7, cs = std::cos(t), sn = std::sin(t);
  const double r[9] = {cs, -sn, 0, sn, cs, 0, 0, 0, 1};  // about z
  double rg[9] = {}, rgr[9] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) rg[3 * i + j] += r[3 * i + k] * g[3 * k + j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) rgr[3 * i + j] += rg[3 * i + k] * r[3 * j + k];
  EXPECT_NEAR(trb_realizability_strain_bound(g, 0, 0, sys_uns_hoop_zero), trb_realizability_strain_bound(rgr, 0, 0, sys_uns_hoop_zero), 1e-12);
  // Three times the largest eigenvalue of S, by the power method, bounds the estimate from above.
  const double sm[9] = {g[0] - (g[0] + g[4] + g[8]) / 3, (g[1] + g[3]) / 2, (g[2] + g[6]) / 2,
                        (g[1] + g[3]) / 2, g[4] - (g[0] + g[4] + g[8]) / 3, (g[5] + g[7]) / 2,
                        (g[2] + g[6]) / 2, (g[5] + g[7]) / 2, g[8] - (g[0] + g[4] + g[8]) / 3};
  double v[3] = {1, 1, 1}, lambda = 0;
  const double shift = 10.0;  // S + 10 I is positive definite: its top eigenvector is S's
  for (int it = 0; it < 500; ++it) {
    double nv[3] = {};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) nv[i] += (sm[3 * i + k] + (i == k ? shift : 0.0)) * v[k];
    const double norm = std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]);
    for (int i = 0; i < 3; ++i) v[i] = nv[i] / norm;
    lambda = norm - shift;
  }
  const double eigen = trb_realizability_eigen_bound(g, 0, 0, sys_uns_hoop_zero);
  EXPECT_GT(eigen, 0.0);
  EXPECT_LE(eigen, 3.0 * lambda + 1e-9);
}

}  // namespace
