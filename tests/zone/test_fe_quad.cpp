/*
 * Checks the quad face routines: squared distance to a bilinear face, shape functions with first
 * and second derivatives, interpolation weights of a point, and the rotations that lay a face flat
 * in a plane of constant z. Expected values come from simple geometry, finite differences or a
 * dense sampling of the face. Faces are twelve doubles, x, y, z per node, with the nodes in order
 * round the edge; that order fixes the direction of the normal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "zone/fe.h"

namespace {

const double kSquare[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

// Smallest squared distance from p to (n + 1)^2 evenly spaced points of the face. Both ends of r
// and s are sampled, so edges and corners are hit exactly; n must be positive.
double brute_force(const double p[3], const double x[12], int n)
{
  double best = 1e300;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const double r = -1 + 2.0 * i / n, s = -1 + 2.0 * j / n;
      double q[3] = {};
      for (std::uint16_t k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) q[c] += fe_quad_shape(k, r, s) * x[3 * k + c];
      const double d = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
      best = std::min(best, d);
    }
  return best;
}

void matvec(const double r[9], const double p[3], double out[3])
{
  for (int i = 0; i < 3; ++i) out[i] = r[3 * i] * p[0] + r[3 * i + 1] * p[1] + r[3 * i + 2] * p[2];
}

}  // namespace

TEST(FeQuadClosestPoint, UnitSquareCases)
{
  const double above[3] = {0.25, 0.75, 2};
  // The result is the squared distance: a height of 2 gives 4.
  EXPECT_NEAR(fe_quad_closest_point(above, kSquare), 4.0, 1e-14);
  const double beside[3] = {2, 0.5, 0};
  EXPECT_NEAR(fe_quad_closest_point(beside, kSquare), 1.0, 1e-14);
  const double centre[3] = {0.5, 0.5, -3};
  EXPECT_NEAR(fe_quad_closest_point(centre, kSquare), 9.0, 1e-14);
  // Beyond two edges at once, the nearest point is node 0 at the origin.
  const double corner[3] = {-1, -2, 2};
  EXPECT_NEAR(fe_quad_closest_point(corner, kSquare), 1 + 4 + 4, 1e-14);
}

TEST(FeQuadClosestPoint, AgreesWithBruteForceOnWarpedAndSkewedFaces)
{
  // The fixed seed repeats the same faces on each run, so a reported trial number can be
  // reproduced.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-0.35, 0.35), far(-2.5, 2.5);
  for (int trial = 0; trial < 60; ++trial) {
    double x[12];
    // The z values are shifted too, so the four nodes generally do not lie in one plane.
    for (int k = 0; k < 12; ++k) x[k] = kSquare[k] + jitter(rng);
    const double p[3] = {far(rng), far(rng), far(rng)};
    const double d = fe_quad_closest_point(p, x);
    const double b = brute_force(p, x, 600);
    // The sampled minimum is an upper bound a little above the exact one.
    EXPECT_LE(d, b + 1e-12) << trial;
    // Allowance for the sampling step, growing with the distance: at b = 4 the result may lie up
    // to 6e-4 below the sampled minimum.
    EXPECT_GE(d, b - 2e-4 * (1 + std::sqrt(b))) << trial;
  }
}

TEST(FeQuadShape, PartitionDerivativesAndHessian)
{
  double sum = 0, ds[2] = {};
  for (std::uint16_t k = 0; k < 4; ++k) {
    sum += fe_quad_shape(k, 0.3, -0.6);
    double d[2], h[4];
    fe_quad_shape_deriv(k, d, 0.3, -0.6);
    ds[0] += d[0];
    ds[1] += d[1];
    const double e = 1e-6;
    EXPECT_NEAR(d[0], (fe_quad_shape(k, 0.3 + e, -0.6) - fe_quad_shape(k, 0.3 - e, -0.6)) / (2 * e), 1e-9);
    // No position is passed, because the second derivatives of a bilinear function are constant.
    fe_quad_shape_hessian(k, h);
    double dp[2], dm[2];
    fe_quad_shape_deriv(k, dp, 0.3, -0.6 + e);
    fe_quad_shape_deriv(k, dm, 0.3, -0.6 - e);
    // The function is linear in r and in s, so only the mixed derivatives h[1] and h[2] can differ
    // from zero.
    EXPECT_EQ(h[0], 0.0);
    EXPECT_EQ(h[3], 0.0);
    EXPECT_NEAR(h[1], (dp[0] - dm[0]) / (2 * e), 1e-9);
    EXPECT_EQ(h[1], h[2]);
  }
  EXPECT_NEAR(sum, 1.0, 1e-15);
  EXPECT_NEAR(ds[0], 0.0, 1e-15);
  EXPECT_NEAR(ds[1], 0.0, 1e-15);
}

TEST(FeQuadPointWeights, InterpolateThePointOnPlanarFaces)
{
  // A skewed planar quadrilateral in a tilted plane.
  const double u[3] = {1, 0.2, 0.5}, v[3] = {-0.1, 1, 0.3}, o[3] = {2, -1, 4};
  // In-plane coordinates of the nodes. Opposite sides are not parallel, so the face is not just an
  // affine image of the square.
  const double uv[4][2] = {{0, 0}, {1.2, 0.1}, {1.0, 1.3}, {-0.2, 0.9}};
  double x[12];
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 3; ++c) x[3 * k + c] = o[c] + uv[k][0] * u[c] + uv[k][1] * v[c];
  for (int k = 0; k < 4; ++k) {
    double w[4];
    // A point placed on node k must give weight 1 there and 0 at the others.
    fe_quad_point_weights(&x[3 * k], x, w);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(w[j], j == k ? 1.0 : 0.0, 1e-6);
  }
  const double ab[2] = {0.4, 0.6};
  double p[3];
  for (int c = 0; c < 3; ++c) p[c] = o[c] + ab[0] * u[c] + ab[1] * v[c];
  double w[4], q[3] = {};
  fe_quad_point_weights(p, x, w);
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 3; ++c) q[c] += w[k] * x[3 * k + c];
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(q[c], p[c], 1e-6);
  // Shape functions sum to 1 at any r and s, so this holds far more tightly than the recovered
  // position.
  EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-14);
}

TEST(FeRotation, AxisAngleCases)
{
  const double z[3] = {0, 0, 1};
  double r[9];
  // The last argument is the cosine of the angle, not the angle: 0 is a quarter turn, which takes
  // the x axis to the y axis.
  fe_rotation_axis_angle(z, r, 0.0);
  double p[3] = {1, 0, 0};
  fe_rotate_point(p, r);
  EXPECT_NEAR(p[0], 0, 1e-15);
  EXPECT_NEAR(p[1], 1, 1e-15);
  // The length is sqrt(4/9 + 1/9 + 4/9) = 1, as the axis must be a unit vector.
  const double k[3] = {2.0 / 3, -1.0 / 3, 2.0 / 3};
  fe_rotation_axis_angle(k, r, 1.0);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], i % 4 == 0 ? 1 : 0, 1e-15);
  fe_rotation_axis_angle(k, r, -1.0);
  // A cosine of -1 is a half turn, whose matrix is 2 k k^T - I; the first entry is 8/9 - 1 = -1/9.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[3 * i + j], 2 * k[i] * k[j] - (i == j), 1e-15);
  // The axis itself stays put for any angle.
  fe_rotation_axis_angle(k, r, 0.3);
  double a[3];
  matvec(r, k, a);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], k[i], 1e-15);
}

TEST(FeRotation, QuadTurnedIntoAPlaneOfConstantZ)
{
  double xr[12], pr[3];
  const double p[3] = {0.3, 0.4, 2};
  // The square already faces +z, so the rotation must be the identity.
  fe_quad_rotate_to_z(kSquare, xr, p, pr);
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(xr[k], kSquare[k], 1e-15);
  EXPECT_NEAR(pr[2], 2, 1e-15);
  // Plane x = 0 with normal +x: (1, 0, 0) goes to (0, 0, 1), the y axis stays.
  const double side[12] = {0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1};
  const double ex[3] = {1, 0, 0};
  fe_quad_rotate_to_z(side, xr, ex, pr);
  EXPECT_NEAR(pr[0], 0, 1e-15);
  EXPECT_NEAR(pr[2], 1, 1e-15);
  EXPECT_NEAR(xr[4], 1, 1e-15);  // node 1 = (0, 1, 0)
  // A tilted face: equal z for all nodes, and p's z minus it is the signed distance.
  const double t[12] = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0.0};
  double tilted[12];
  for (int k = 0; k < 4; ++k) {
    tilted[3 * k] = t[3 * k];
    tilted[3 * k + 1] = t[3 * k + 1];
    // Replaces the z of t with the plane z = 0.5 x + 0.25 y + 1.
    tilted[3 * k + 2] = 0.5 * t[3 * k] + 0.25 * t[3 * k + 1] + 1;
  }
  const double q[3] = {0.1, 0.2, 3};
  fe_quad_rotate_to_z(tilted, xr, q, pr);
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(xr[3 * k + 2], xr[2], 1e-14);
  const double nn = std::sqrt(0.25 + 0.0625 + 1);
  // The vertical gap 3 - 1.1 = 1.9 divided by the length of the normal (-0.5, -0.25, 1) gives
  // about 1.658. It is positive because the nodes run anticlockwise seen from +z.
  EXPECT_NEAR(pr[2] - xr[2], (q[2] - (0.5 * q[0] + 0.25 * q[1] + 1)) / nn, 1e-14);
  // A face turned to -z is brought to +z by a proper rotation.
  const double down[12] = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
  const double u[3] = {0.2, 0.7, 1.5};
  fe_quad_rotate_to_z(down, xr, u, pr);
  // The point lay above a face whose normal points down, so it ends up behind the turned face.
  EXPECT_NEAR(pr[2], -1.5, 1e-15);
  EXPECT_NEAR(pr[0] * pr[0] + pr[1] * pr[1] + pr[2] * pr[2], 0.04 + 0.49 + 2.25, 1e-14);
  // The normal from nodes 0, 1 and 2 now points to +z.
  const double a[2] = {xr[3] - xr[0], xr[4] - xr[1]}, b[2] = {xr[6] - xr[0], xr[7] - xr[1]};
  // Mirroring z would also give -1.5 and keep the length, but would leave this cross product at
  // -1; only a true rotation makes it +1.
  EXPECT_NEAR(a[0] * b[1] - a[1] * b[0], 1, 1e-14);
}
