#pragma once
// Crossings of grid edges with sampling planes, the foot of a perpendicular
// on a wall triangle and the distance to a wall edge. Points and vectors are
// three doubles; the tolerance is DBL_EPSILON throughout.

// Segment p0-p1 against the plane through q with normal n (any length):
// 2 when it crosses the plane at p0 + t (p1 - p0) with 0 <= t <= 1; 1 when
// it lies in the plane (t not written); 0 otherwise (t written unless the
// segment is parallel to the plane).
int numutil_segment_plane_intersect(const double* p0, const double* p1, const double* q, const double* n, double* t);

// Ray o + t dir against the triangle k0 k1 k2: 1 for a hit, edges and
// vertices included, with hit and t written; 0 otherwise. t is written
// whenever the ray is not parallel to the triangle's plane, hit only when t
// is not behind the origin.
int numutil_ray_triangle_intersect(const double* o, const double* dir, const double* k0, const double* k1,
                                   const double* k2, double* hit, double* t);

// Squared distance from p to the segment a-b.
double numutil_point_segment_distance2(const double* p, const double* a, const double* b);
