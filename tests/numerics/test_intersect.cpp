/*
 * Pins down the return codes and outputs of the segment-plane, ray-triangle and point-segment
 * routines. Hand-computed cases fix the codes: for a plane 0 is a miss, 1 a segment lying in it
 * and 2 a crossing; for a triangle 1 is a hit. Seeded random cases then compare the routines with
 * a target built from known barycentric coordinates and with a dense sampling of the segment. The
 * last tests cover rounding-size offsets and NaN input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "numerics/numutil_intersect.h"

TEST(SegmentPlane, AnalyticCases)
{
  // The normal has length 2 on purpose, as t must not depend on it: from a to b, t = (1 * 2) / (4
  // * 2) = 0.25.
  const double q[3] = {0, 0, 1}, n[3] = {0, 0, 2};
  const double a[3] = {1, 1, 0}, b[3] = {1, 1, 4}, c[3] = {1, 1, 1}, d[3] = {5, 5, 1}, e[3] = {1, 1, 0.5};
  double t = -9;
  EXPECT_EQ(numutil_segment_plane_intersect(a, b, q, n, &t), 2);
  EXPECT_DOUBLE_EQ(t, 0.25);
  EXPECT_EQ(numutil_segment_plane_intersect(a, c, q, n, &t), 2);  // ends on the plane
  EXPECT_DOUBLE_EQ(t, 1.0);
  // t is written even on this miss: the plane is 1 above a and the segment rises 0.5, so t = 2.
  EXPECT_EQ(numutil_segment_plane_intersect(a, e, q, n, &t), 0);  // would cross beyond its end
  EXPECT_DOUBLE_EQ(t, 2.0);
  // Parallel segments must leave t alone, so it is reset to a value that no case here produces.
  t = -9;
  EXPECT_EQ(numutil_segment_plane_intersect(c, d, q, n, &t), 1);  // lies in the plane
  EXPECT_EQ(t, -9);
  const double f[3] = {1, 1, 3}, g[3] = {4, 4, 3};
  EXPECT_EQ(numutil_segment_plane_intersect(f, g, q, n, &t), 0);  // parallel, off the plane
  EXPECT_EQ(t, -9);
}

TEST(RayTriangle, AnalyticCases)
{
  const double k0[3] = {0, 0, 0}, k1[3] = {2, 0, 0}, k2[3] = {0, 2, 0};
  const double down[3] = {0, 0, -1};
  double hit[3], t = -9;
  const double above[3] = {0.5, 0.5, 3};
  EXPECT_EQ(numutil_ray_triangle_intersect(above, down, k0, k1, k2, hit, &t), 1);
  EXPECT_DOUBLE_EQ(t, 3.0);
  EXPECT_DOUBLE_EQ(hit[0], 0.5);
  EXPECT_DOUBLE_EQ(hit[2], 0.0);

  // Border points belong to the triangle, so a ray through k1 itself hits.
  const double over_k1[3] = {2, 0, 1};
  EXPECT_EQ(numutil_ray_triangle_intersect(over_k1, down, k0, k1, k2, hit, &t), 1);  // through a vertex
  const double on[3] = {0.5, 0.5, 0};
  EXPECT_EQ(numutil_ray_triangle_intersect(on, down, k0, k1, k2, hit, &t), 1);  // origin on the triangle
  EXPECT_EQ(t, 0.0);

  const double up[3] = {0, 0, 1};
  t = -9;
  // The plane lies 3 behind the origin; t reports that as -3 although the result is a miss.
  EXPECT_EQ(numutil_ray_triangle_intersect(above, up, k0, k1, k2, hit, &t), 0);  // pointing away
  EXPECT_DOUBLE_EQ(t, -3.0);

  const double sideways[3] = {1, 0, 0};
  t = -9;
  EXPECT_EQ(numutil_ray_triangle_intersect(above, sideways, k0, k1, k2, hit, &t), 0);  // parallel
  EXPECT_EQ(t, -9);

  // Inside means x + y <= 2 here, and this point has 3.
  const double outside[3] = {1.5, 1.5, 3};
  EXPECT_EQ(numutil_ray_triangle_intersect(outside, down, k0, k1, k2, hit, &t), 0);
}

TEST(RayTriangle, SampledPointsInsideHitAndOutsideMiss)
{
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> u(-3.0, 3.0), w(0.0, 1.0);
  for (int trial = 0; trial < 500; ++trial) {
    double k[3][3], o[3], dir[3], target[3];
    for (auto& p : k)
      for (double& x : p) x = u(rng);
    // A target point of known barycentric coordinates (s, r), a ray from an
    // origin towards it.
    const double s = w(rng) * 1.4 - 0.2, r = w(rng) * 1.4 - 0.2;
    for (int a = 0; a < 3; ++a) {
      target[a] = k[0][a] + s * (k[1][a] - k[0][a]) + r * (k[2][a] - k[0][a]);
      o[a] = u(rng);
      // Not normalised: the ray reaches the target at exactly one length of dir, hence the
      // expected t of 1.
      dir[a] = target[a] - o[a];
    }
    const bool inside = s >= 0 && r >= 0 && s + r <= 1;
    // Within 1e-6 of an edge, rounding may decide hit or miss, so such samples are skipped.
    const bool near_edge = std::fabs(s) < 1e-6 || std::fabs(r) < 1e-6 || std::fabs(s + r - 1) < 1e-6;
    if (near_edge) continue;
    double hit[3], t;
    const int result = numutil_ray_triangle_intersect(o, dir, k[0], k[1], k[2], hit, &t);
    // A correct miss has no hit point to compare. The assertion below still catches a miss inside
    // and a hit outside.
    if (result == 0 && !inside) continue;
    ASSERT_EQ(result, inside ? 1 : 0) << "trial " << trial;
    EXPECT_NEAR(t, 1.0, 1e-6);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(hit[a], target[a], 1e-6);
  }
}

TEST(PointSegment, SquaredDistanceAgainstSampling)
{
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int trial = 0; trial < 200; ++trial) {
    double p[3], a[3], b[3];
    for (int i = 0; i < 3; ++i) {
      p[i] = u(rng);
      a[i] = u(rng);
      b[i] = u(rng);
    }
    // Above any possible value: points in a cube of side 4 are at most 48 apart, squared.
    double best = 1e300;
    const int samples = 20000;
    for (int k = 0; k <= samples; ++k) {
      const double s = static_cast<double>(k) / samples;
      double d2 = 0;
      for (int i = 0; i < 3; ++i) {
        const double x = a[i] + s * (b[i] - a[i]) - p[i];
        d2 += x * x;
      }
      best = std::fmin(best, d2);
    }
    const double got = numutil_point_segment_distance2(p, a, b);
    // Each sample lies on the segment, so the true minimum cannot exceed the best one, apart from
    // rounding.
    EXPECT_LE(got, best + 1e-12);
    // A segment is at most 6.93 long, so the nearest sample is within 6.93 / 40000, about 1.7e-4,
    // of the closest point.
    EXPECT_NEAR(std::sqrt(got), std::sqrt(best), 1e-3);
  }
}

TEST(PointSegment, EndsAndDegenerateSegment)
{
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  const double beyond[3] = {3, 1, 0}, before[3] = {-2, 0, 0}, mid[3] = {0.5, 2, 0};
  // The nearest point is clamped to b: 2 * 2 + 1 * 1 = 5.
  EXPECT_EQ(numutil_point_segment_distance2(beyond, a, b), 5.0);
  EXPECT_EQ(numutil_point_segment_distance2(before, a, b), 4.0);
  EXPECT_EQ(numutil_point_segment_distance2(mid, a, b), 4.0);
  // A segment of zero length acts as the point a: 0.25 + 4 = 4.25, with no division by the length.
  EXPECT_EQ(numutil_point_segment_distance2(mid, a, a), 4.25);
}

TEST(SegmentPlane, CrossingAtTheStartAndNearlyParallelSegments)
{
  const double q[3] = {0, 0, 0}, n[3] = {0, 0, 1};
  const double on[3] = {2, 3, 0}, above[3] = {2, 3, 4};
  double t = -9;
  EXPECT_EQ(numutil_segment_plane_intersect(on, above, q, n, &t), 2);  // starts on the plane
  EXPECT_EQ(t, 0.0);

  // A rise below DBL_EPSILON along n is parallel: in the plane or off it,
  // never a crossing far beyond the segment.
  const double near[3] = {2, 3, 1e-17}, tilted[3] = {5, 3, 2e-17};
  t = -9;
  EXPECT_EQ(numutil_segment_plane_intersect(near, tilted, q, n, &t), 1);
  EXPECT_EQ(t, -9);
  // The rise is 1e-17, so a plain quotient would put the crossing at t = -1e14.
  const double off0[3] = {0, 0, 1e-3}, off1[3] = {5, 0, 1e-3 + 1e-17};
  EXPECT_EQ(numutil_segment_plane_intersect(off0, off1, q, n, &t), 0);
  EXPECT_EQ(t, -9);
}

TEST(RayTriangle, OriginJustBehindThePlaneStillHits)
{
  const double k0[3] = {0, 0, 0}, k1[3] = {1, 0, 0}, k2[3] = {0, 1, 0};
  // The origin is 1e-17 past the plane, so t comes out slightly negative on a hit; callers must
  // not take t >= 0 for granted.
  const double o[3] = {0.25, 0.25, -1e-17}, down[3] = {0, 0, -1};
  double hit[3], t = 9;
  EXPECT_EQ(numutil_ray_triangle_intersect(o, down, k0, k1, k2, hit, &t), 1);
  EXPECT_LT(t, 0.0);
}

TEST(Intersections, NotANumberIsNeverAHit)
{
  // Comparisons with NaN are false, so a routine that rejects by "if outside, return" would let it
  // through as a hit. NaN is fed in through the origin, the direction and two vertices, then
  // through the segment, the plane point and the normal.
  const double nan = std::nan("");
  const double k0[3] = {0, 0, 0}, k1[3] = {2, 0, 0}, k2[3] = {0, 2, 0}, bad[3] = {nan, 0, 0};
  const double above[3] = {0.5, 0.5, 3}, down[3] = {0, 0, -1};
  const double nan_origin[3] = {0.5, nan, 3}, nan_dir[3] = {0, nan, -1};
  double hit[3], t;
  EXPECT_EQ(numutil_ray_triangle_intersect(nan_origin, down, k0, k1, k2, hit, &t), 0);
  EXPECT_EQ(numutil_ray_triangle_intersect(above, nan_dir, k0, k1, k2, hit, &t), 0);
  EXPECT_EQ(numutil_ray_triangle_intersect(above, down, bad, k1, k2, hit, &t), 0);
  EXPECT_EQ(numutil_ray_triangle_intersect(above, down, k0, k1, bad, hit, &t), 0);

  const double q[3] = {0, 0, 1}, n[3] = {0, 0, 1}, a[3] = {0, 0, 0}, b[3] = {0, 0, 4};
  const double nan_n[3] = {0, 0, nan};
  EXPECT_EQ(numutil_segment_plane_intersect(bad, b, q, n, &t), 0);
  EXPECT_EQ(numutil_segment_plane_intersect(a, b, bad, n, &t), 0);
  EXPECT_EQ(numutil_segment_plane_intersect(a, b, q, nan_n, &t), 0);
}
