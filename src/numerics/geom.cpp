/*
 * Computes normals, areas, centroids and volumes from node coordinates. Quadrilateral normals,
 * areas and pyramid volumes share one cross product of the diagonals, whose length is twice the
 * area; tetrahedra and polyhedra share one triple product with its sign removed. The functions
 * that take node lists with a stride read coordinates through a common lookup. Nothing is kept
 * between calls, and node numbers are taken as given.
 */
#include "numerics/geom.h"

namespace {

constexpr double kSixth = 0.16666666666666666;

// For the unit square (0,0,0), (1,0,0), (1,1,0), (0,1,0) the diagonals are (1,1,0) and (-1,1,0),
// so n = (0,0,2): twice the area, directed by the right-hand rule for the order p0 to p3.
inline void quad_diagonal_normal(const double* p0, const double* p1, const double* p2, const double* p3, double* n)
{
  double d0[3], d1[3];
  geom_difference(p2, p0, d0);
  geom_difference(p3, p1, d1);
  geom_cross(d0, d1, n);
}

// |((a - f) x (b - f)) . (c - f)| / 6: the tetrahedron (f, a, b, c).
inline double tetra_volume_at(const double* f, const double* a, const double* b, const double* c)
{
  double u[3], v[3], w[3], n[3];
  geom_difference(a, f, u);
  geom_difference(b, f, v);
  geom_difference(c, f, w);
  geom_cross(u, v, n);
  return std::fabs(geom_dot(n, w)) * kSixth;
}

inline const double* node_xyz(const double* xyz, std::size_t stride, std::uint32_t i) { return xyz + i * stride; }

void node_mean(double* out, const std::uint32_t* list, std::uint32_t count, const double* xyz, std::size_t stride)
{
  double s[3] = {0.0, 0.0, 0.0};
  for (std::uint32_t i = 0; i < count; ++i) {
    const double* p = node_xyz(xyz, stride, list[i]);
    s[0] += p[0];
    s[1] += p[1];
    s[2] += p[2];
  }
  // With count 0 this is infinite and the products below become NaN, hence the need for at least
  // one node.
  const double inv = 1.0 / count;
  out[0] = s[0] * inv;
  out[1] = s[1] * inv;
  out[2] = s[2] * inv;
}

// Two structured-grid nodes coincide when no coordinate differs.
inline bool same_node(const double* a, const double* b)
{
  // Exact comparison without tolerance: nodes a rounding error apart count as two.
  return !(std::fabs(a[0] - b[0]) > 0.0 || std::fabs(a[1] - b[1]) > 0.0 || std::fabs(a[2] - b[2]) > 0.0);
}

}  // namespace

void geom_quad_unit_normal(const double* p0, const double* p1, const double* p2, const double* p3, double* out)
{
  double n[3];
  quad_diagonal_normal(p0, p1, p2, p3, n);
  const double len = geom_norm(n);
  if (len <= 0.0) {
    out[0] = out[1] = out[2] = 0.0;
    return;
  }
  const double inv = 1.0 / len;
  out[0] = n[0] * inv;
  out[1] = n[1] * inv;
  out[2] = n[2] * inv;
}

double geom_quad_area(const double* p0, const double* p1, const double* p2, const double* p3)
{
  double n[3];
  quad_diagonal_normal(p0, p1, p2, p3, n);
  return 0.5 * geom_norm(n);
}

void geom_quad_centroid(const double* p0, const double* p1, const double* p2, const double* p3, double* out)
{
  for (int a = 0; a < 3; ++a) out[a] = (p0[a] + p1[a] + p2[a] + p3[a]) * 0.25;
}

double geom_triangle_normal_area(const double* a, const double* b, const double* c, double* out)
{
  double u[3], v[3], n[3];
  geom_difference(b, a, u);
  geom_difference(c, a, v);
  geom_cross(u, v, n);
  const double len = geom_norm(n);
  out[0] = n[0] / len;
  out[1] = n[1] / len;
  out[2] = n[2] / len;
  return 0.5 * len;
}

double geom_tetra_volume(const double* p, const double* a, const double* b, const double* c)
{
  // Corner c serves as the origin; another corner would give the same volume up to rounding.
  return tetra_volume_at(c, a, b, p);
}

double geom_pyramid_volume(const double* apex, const double* q0, const double* q1, const double* q2, const double* q3)
{
  double n[3], m[3], h[3];
  quad_diagonal_normal(q0, q1, q2, q3, n);
  geom_quad_centroid(q0, q1, q2, q3, m);
  geom_difference(apex, m, h);
  // n is the unit normal times twice the base area, so |n . h| / 6 is area times height / 3: a
  // unit square base with height 3 gives 2 * 3 / 6 = 1.
  return std::fabs(geom_dot(n, h)) * kSixth;
}

double geom_polyhedron_volume(const double* c, const double* nodes, const std::uint32_t* const* face_lists,
                              const double* face_points, int nfaces, const std::uint32_t* face_counts)
{
  double volume = 0.0;
  for (int f = 0; f < nfaces; ++f) {
    const std::uint32_t* v = face_lists[f];
    const std::uint32_t k = face_counts[f];
    const double* fp = face_points + 3 * static_cast<std::size_t>(f);
    for (std::uint32_t e = 0; e < k; ++e) {
      const double* a = nodes + 3 * static_cast<std::size_t>(v[e]);
      const double* b = nodes + 3 * static_cast<std::size_t>(v[e + 1 == k ? 0 : e + 1]);
      // Each term is unsigned, so a face may list its nodes in either direction. In return c must
      // see every face from inside, since a tetrahedron reaching outside the cell adds to the sum
      // instead of cancelling.
      volume += tetra_volume_at(fp, a, b, c);
    }
  }
  return volume;
}

void geom_face_node_centroid(double* out, std::uint32_t count, const std::uint32_t* list, const double* xyz,
                             std::size_t stride)
{
  node_mean(out, list, count, xyz, stride);
}

void geom_cell_node_centroid(double* out, const std::uint32_t* list, std::uint32_t count, const double* xyz,
                             std::size_t stride)
{
  node_mean(out, list, count, xyz, stride);
}

void geom_node_bounding_box(const std::uint32_t* list, std::uint32_t count, const double* xyz, std::size_t stride,
                            double* lo, double* hi)
{
  if (count == 0) return;
  const double* p = node_xyz(xyz, stride, list[0]);
  for (int a = 0; a < 3; ++a) lo[a] = hi[a] = p[a];
  for (std::uint32_t i = 1; i < count; ++i) {
    p = node_xyz(xyz, stride, list[i]);
    for (int a = 0; a < 3; ++a) {
      // lo and hi both start at the first node, so lo <= hi holds and a value below lo cannot also
      // exceed hi.
      if (p[a] < lo[a])
        lo[a] = p[a];
      else if (p[a] > hi[a])
        hi[a] = p[a];
    }
  }
}

void geom_centroid_distinct_nodes(double* out, const double* const* nodes, std::uint32_t count, int)
{
  if (count == 0) return;
  double s[3] = {0.0, 0.0, 0.0};
  std::uint32_t distinct = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const double* p = nodes[i];
    bool seen = false;
    // Compared with the earlier entries only, so the first of several coincident nodes is the one
    // counted. Eight corners with two of them listed twice give a divisor of 6.
    for (std::uint32_t j = 0; j < i && !seen; ++j) seen = same_node(p, nodes[j]);
    if (seen) continue;
    s[0] += p[0];
    s[1] += p[1];
    s[2] += p[2];
    ++distinct;
  }
  out[0] = s[0] / distinct;
  out[1] = s[1] / distinct;
  out[2] = s[2] / distinct;
}
