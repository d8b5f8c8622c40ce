/*
 * Tests segments against planes and rays against triangles, and measures point-to-segment
 * distance, all through dot and cross products of difference vectors. The functions keep no state
 * and do not call one another; results leave through the return value and caller-owned pointers,
 * which an early exit can leave unwritten.
 */
#include "numerics/numutil_intersect.h"

#include <cfloat>
#include <cmath>

#include "numerics/geom.h"

int numutil_segment_plane_intersect(const double* p0, const double* p1, const double* q, const double* n, double* t)
{
  double u[3], w[3];
  geom_difference(p1, p0, u);
  geom_difference(p0, q, w);
  const double g = geom_dot(n, u);
  const double c = geom_dot(n, w);
  if (std::fabs(g) < DBL_EPSILON) return std::fabs(c) < DBL_EPSILON ? 1 : 0;
  // With unit n, p0 one above the plane and p1 three below it, c is 1 and g is -4, so s is 0.25.
  const double s = -c / g;
  *t = s;
  return s >= 0.0 && s <= 1.0 ? 2 : 0;
}

int numutil_ray_triangle_intersect(const double* o, const double* dir, const double* k0, const double* k1,
                                   const double* k2, double* hit, double* t)
{
  constexpr double kOnePlusEps = 1.0000000000000002;
  double e1[3], e2[3], normal[3], w0[3];
  geom_difference(k1, k0, e1);
  geom_difference(k2, k0, e2);
  geom_cross(e1, e2, normal);
  const double den = geom_dot(dir, normal);
  if (std::fabs(den) < DBL_EPSILON) return 0;
  geom_difference(o, k0, w0);
  const double s_ray = -geom_dot(normal, w0) / den;
  *t = s_ray;
  // Every test is written as the condition of a hit, so that a value that is
  // not a number (from a degenerate or corrupt input) is a miss.
  if (!(s_ray >= -DBL_EPSILON)) return 0;
  for (int a = 0; a < 3; ++a) hit[a] = o[a] + s_ray * dir[a];

  double w[3];
  geom_difference(hit, k0, w);
  const double uu = geom_dot(e1, e1), vv = geom_dot(e2, e2), uv = geom_dot(e1, e2);
  const double wu = geom_dot(w, e1), wv = geom_dot(w, e2);
  // Solves w.e1 and w.e2 for s and r in hit = k0 + s e1 + r e2. With uu = vv = 4, uv = 0, wu = 2
  // and wv = 1, inv is -1/16, so s = 0.5 and r = 0.25: a hit.
  const double inv = 1.0 / (uv * uv - uu * vv);
  const double s = (uv * wv - vv * wu) * inv;
  const double r = (uv * wu - uu * wv) * inv;
  if (!(s >= -DBL_EPSILON && s <= kOnePlusEps)) return 0;
  if (!(r >= -DBL_EPSILON && s + r <= kOnePlusEps)) return 0;
  return 1;
}

double numutil_point_segment_distance2(const double* p, const double* a, const double* b)
{
  double u[3], v[3];
  geom_difference(p, a, u);
  geom_difference(b, a, v);
  const double c = geom_dot(u, v);
  if (c <= 0.0) return geom_dot(u, u);
  const double vv = geom_dot(v, v);
  double d[3];
  if (c >= vv) {
    geom_difference(p, b, d);
    return geom_dot(d, d);
  }
  // Here 0 < c < vv, so vv is not zero; coincident a and b gave c = 0 and returned above.
  const double f = c / vv;
  for (int i = 0; i < 3; ++i) d[i] = a[i] + f * v[i] - p[i];
  return geom_dot(d, d);
}
