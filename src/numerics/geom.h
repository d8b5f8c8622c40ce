#pragma once
// Geometric primitives of the zone geometry, the diamond weights, the
// structured-grid storage and the boundary kernels. Points and vectors are
// three doubles x, y, z. Outputs may alias inputs.
#include <cmath>
#include <cstddef>
#include <cstdint>

inline double geom_dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline double geom_norm(const double* a) { return std::sqrt(geom_dot(a, a)); }

inline void geom_difference(const double* a, const double* b, double* out)
{
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

inline double geom_distance(const double* a, const double* b)
{
  double d[3];
  geom_difference(a, b, d);
  return geom_norm(d);
}

inline void geom_midpoint(const double* a, const double* b, double* out)
{
  out[0] = (a[0] + b[0]) * 0.5;
  out[1] = (a[1] + b[1]) * 0.5;
  out[2] = (a[2] + b[2]) * 0.5;
}

inline void geom_cross(const double* a, const double* b, double* out)
{
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// Quadrilaterals, planar or not, through their diagonals: N = (p2 - p0) x (p3 - p1).
// The unit normal of a degenerate quadrilateral (|N| = 0) is the zero vector.
void geom_quad_unit_normal(const double* p0, const double* p1, const double* p2, const double* p3, double* out);
double geom_quad_area(const double* p0, const double* p1, const double* p2, const double* p3);
void geom_quad_centroid(const double* p0, const double* p1, const double* p2, const double* p3, double* out);

// Unit normal of (b - a) x (c - a) into out; returns the area. A degenerate
// triangle gives a non-finite normal and area 0.
double geom_triangle_normal_area(const double* a, const double* b, const double* c, double* out);

// Unsigned volumes.
double geom_tetra_volume(const double* p, const double* a, const double* b, const double* c);
double geom_pyramid_volume(const double* apex, const double* q0, const double* q1, const double* q2, const double* q3);

// Volume of a cell as the sum of the tetrahedra (inner point c, face point,
// edge) over every edge of every face. nodes and face_points hold three
// doubles per entry; face f has face_counts[f] node numbers in face_lists[f].
double geom_polyhedron_volume(const double* c, const double* nodes, const std::uint32_t* const* face_lists,
                              const double* face_points, int nfaces, const std::uint32_t* face_counts);

// Node coordinates are read from a strided array: node n has x, y, z at
// xyz[n * stride], xyz[n * stride + 1], xyz[n * stride + 2] (stride 3 for
// packed coordinates; more when the coordinates sit inside wider records).

// Mean coordinates of count >= 1 listed nodes.
void geom_face_node_centroid(double* out, std::uint32_t count, const std::uint32_t* list, const double* xyz,
                             std::size_t stride);
void geom_cell_node_centroid(double* out, const std::uint32_t* list, std::uint32_t count, const double* xyz,
                             std::size_t stride);

// Per-axis extremes of the listed nodes; an empty list writes nothing.
void geom_node_bounding_box(const std::uint32_t* list, std::uint32_t count, const double* xyz, std::size_t stride,
                            double* lo, double* hi);

// Mean of the distinct nodes among count node pointers, each pointing at a
// record that begins with x, y, z (the node records of the structured-grid
// storage), so that collapsed cells get the centre of their distinct corners.
// An empty list writes nothing; the last argument is not read.
void geom_centroid_distinct_nodes(double* out, const double* const* nodes, std::uint32_t count, int unused);
