/*
 * Checks the geometry routines against volumes, areas and centroids that can be worked out by
 * hand. The cells in kShapes feed polyhedron_volume and face_vector_sum, which turn a cell's
 * nested vectors into the raw pointers and counts the routines take. The same cells then go
 * through random affine maps and random node shifts, where the expected result is still known:
 * volume times determinant, and face vectors that cancel. The later tests use small literal
 * inputs, some with filler around the coordinates to expose a stray read.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <random>
#include <vector>

#include "numerics/geom.h"

namespace {

using point = std::array<double, 3>;

// A cell as the polyhedron routine takes it, with outward node rings.
struct cell_shape {
  const char* name;
  std::vector<point> nodes;
  // Indices into nodes. The cube's first ring {0, 2, 3, 1} starts along +y and turns to +x, so its
  // normal is y cross x = -z, out of the bottom.
  std::vector<std::vector<std::uint32_t>> faces;
  double volume;
};

const cell_shape kCube = {"cube",
                          {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}},
                          {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}},
                          1.0};
const cell_shape kTetra = {"tetrahedron",
                           {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                           {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}},
                           1.0 / 6.0};
const cell_shape kPrism = {"prism",
                           {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
                           {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {0, 3, 5, 2}},
                           0.5};
// Nodes 0 to 3 run around the base, unlike the cube's ordering, so they can be handed to
// geom_pyramid_volume as a ring.
const cell_shape kPyramid = {"pyramid",
                             {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}},
                             {{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}},
                             1.0 / 3.0};
const cell_shape* const kShapes[] = {&kCube, &kTetra, &kPrism, &kPyramid};

// A node listed twice weighs twice; an empty list gives the origin, since the division sits inside
// the loop.
point mean(const std::vector<point>& nodes, const std::vector<std::uint32_t>& list)
{
  point m{0, 0, 0};
  for (std::uint32_t i : list)
    for (int a = 0; a < 3; ++a) m[a] += nodes[i][a] / list.size();
  return m;
}

double polyhedron_volume(const cell_shape& s)
{
  std::vector<std::uint32_t> all(s.nodes.size());
  for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
  const point c = mean(s.nodes, all);
  std::vector<double> nodes, face_points;
  for (const point& p : s.nodes) nodes.insert(nodes.end(), p.begin(), p.end());
  std::vector<const std::uint32_t*> lists;
  std::vector<std::uint32_t> counts;
  for (const auto& f : s.faces) {
    const point fp = mean(s.nodes, f);
    face_points.insert(face_points.end(), fp.begin(), fp.end());
    // Points into s.faces instead of copying, so the rings must stay unchanged until the call
    // below returns.
    lists.push_back(f.data());
    counts.push_back(static_cast<std::uint32_t>(f.size()));
  }
  return geom_polyhedron_volume(c.data(), nodes.data(), lists.data(), face_points.data(),
                                static_cast<int>(s.faces.size()), counts.data());
}

// Sum of the outward area vectors of the faces: zero for any closed cell.
point face_vector_sum(const cell_shape& s)
{
  point sum{0, 0, 0};
  for (const auto& f : s.faces) {
    double n[3], area;
    const auto& v = s.nodes;
    // A ring of any length but four takes the triangle branch, which reads its first three nodes,
    // so a new shape may have triangles and quadrilaterals but nothing larger.
    if (f.size() == 4) {
      geom_quad_unit_normal(v[f[0]].data(), v[f[1]].data(), v[f[2]].data(), v[f[3]].data(), n);
      area = geom_quad_area(v[f[0]].data(), v[f[1]].data(), v[f[2]].data(), v[f[3]].data());
    } else {
      area = geom_triangle_normal_area(v[f[0]].data(), v[f[1]].data(), v[f[2]].data(), n);
    }
    // Unit normal times area: the cube's bottom gives (0, 0, -1) and its top (0, 0, 1), which
    // cancel.
    for (int a = 0; a < 3; ++a) sum[a] += n[a] * area;
  }
  return sum;
}

// p -> M p + t with a random, regular M.
struct affine_map {
  double M[3][3], t[3];
  double det() const
  {
    return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
           M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
  }
  point operator()(const point& p) const
  {
    point q;
    for (int i = 0; i < 3; ++i) q[i] = M[i][0] * p[0] + M[i][1] * p[1] + M[i][2] * p[2] + t[i];
    return q;
  }
};

affine_map random_map(std::mt19937& rng)
{
  std::uniform_real_distribution<double> u(-0.4, 0.4);
  affine_map m;
  for (int i = 0; i < 3; ++i) {
    // The diagonal stays near 1, 2, 3 and the other entries within 0.4 of zero. Dividing the
    // columns by 1, 2 and 3 leaves every row diagonally dominant (in the first row at least 0.6
    // against at most 0.2 + 0.14), which is why M cannot be singular. Widening u breaks that
    // argument.
    for (int j = 0; j < 3; ++j) m.M[i][j] = (i == j ? 1.0 + i : 0.0) + u(rng);
    m.t[i] = 10 * u(rng);
  }
  return m;
}

}  // namespace

TEST(Geom, PolyhedronVolumesOfTheUnitShapes)
{
  for (const cell_shape* s : kShapes) EXPECT_NEAR(polyhedron_volume(*s), s->volume, 1e-15) << s->name;
}

TEST(Geom, TetraAndPyramidVolumes)
{
  const auto& t = kTetra.nodes;
  // The apex goes first, then the base: area 1/2 and height 1 give 1/6.
  EXPECT_NEAR(geom_tetra_volume(t[3].data(), t[0].data(), t[1].data(), t[2].data()), 1.0 / 6.0, 1e-16);
  // Either orientation of the base.
  EXPECT_NEAR(geom_tetra_volume(t[3].data(), t[0].data(), t[2].data(), t[1].data()), 1.0 / 6.0, 1e-16);
  const auto& p = kPyramid.nodes;
  EXPECT_NEAR(geom_pyramid_volume(p[4].data(), p[0].data(), p[1].data(), p[2].data(), p[3].data()), 1.0 / 3.0,
              1e-16);
}

TEST(Geom, VolumesScaleWithTheDeterminantOfAnAffineMap)
{
  // A fixed seed makes the maps repeat from run to run with the same standard library.
  std::mt19937 rng(17);
  for (int trial = 0; trial < 10; ++trial) {
    const affine_map map = random_map(rng);
    const double det = std::fabs(map.det());
    for (const cell_shape* s : kShapes) {
      // Work on a copy because kShapes is shared by the tests. The rings carry over unchanged, and
      // an affine map keeps flat faces flat.
      cell_shape mapped = *s;
      for (point& q : mapped.nodes) q = map(q);
      // The tolerance grows with det, so the check is relative to the size of the mapped cell.
      EXPECT_NEAR(polyhedron_volume(mapped), det * s->volume, 1e-12 * det) << s->name;
    }
    const auto& t = kTetra.nodes;
    // Each map() result is a temporary that lives to the end of the full expression, long enough
    // for the routine to read through data().
    EXPECT_NEAR(geom_tetra_volume(map(t[3]).data(), map(t[0]).data(), map(t[1]).data(), map(t[2]).data()),
                det / 6.0, 1e-12 * det);
    const auto& p = kPyramid.nodes;
    EXPECT_NEAR(geom_pyramid_volume(map(p[4]).data(), map(p[0]).data(), map(p[1]).data(), map(p[2]).data(),
                                    map(p[3]).data()),
                det / 3.0, 1e-12 * det);
  }
}

TEST(Geom, FaceVectorsOfClosedCellsSumToZero)
{
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> u(-0.2, 0.2);
  for (const cell_shape* s : kShapes) {
    cell_shape distorted = *s;  // non-planar quadrilaterals included
    for (point& q : distorted.nodes)
      for (double& x : q) x += u(rng);
    // The cast gives both list entries the same pointer type; &distorted alone is non-const and
    // the list type could not be deduced.
    for (const cell_shape* c : {s, static_cast<const cell_shape*>(&distorted)}) {
      // Warped quadrilaterals cancel too when normal times area is half the cross product of the
      // diagonals, because neighbouring faces run along their shared edge in opposite directions.
      const point sum = face_vector_sum(*c);
      for (double x : sum) EXPECT_NEAR(x, 0.0, 1e-15) << s->name;
    }
  }
}

TEST(Geom, QuadrilateralAndTriangleBasics)
{
  const double p0[3] = {0, 0, 0}, p1[3] = {2, 0, 0}, p2[3] = {2, 3, 0}, p3[3] = {0, 3, 0};
  double n[3], c[3];
  geom_quad_unit_normal(p0, p1, p2, p3, n);
  EXPECT_EQ(n[0], 0.0);
  EXPECT_EQ(n[1], 0.0);
  EXPECT_EQ(n[2], 1.0);
  EXPECT_DOUBLE_EQ(geom_quad_area(p0, p1, p2, p3), 6.0);
  geom_quad_centroid(p0, p1, p2, p3, c);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], 1.5);

  geom_quad_unit_normal(p1, p1, p1, p1, n);  // degenerate: the zero vector
  EXPECT_EQ(n[0], 0.0);
  EXPECT_EQ(n[1], 0.0);
  EXPECT_EQ(n[2], 0.0);

  // Legs of 3 and 4 meet at a right angle, so the area is 6. Swapping b and d keeps the area and
  // flips the normal.
  const double a[3] = {1, 1, 1}, b[3] = {4, 1, 1}, d[3] = {1, 5, 1};
  EXPECT_DOUBLE_EQ(geom_triangle_normal_area(a, b, d, n), 6.0);
  EXPECT_EQ(n[2], 1.0);
  EXPECT_DOUBLE_EQ(geom_triangle_normal_area(a, d, b, n), 6.0);
  EXPECT_EQ(n[2], -1.0);
}

TEST(Geom, VectorHelpers)
{
  double a[3] = {1, 2, 3}, b[3] = {-2, 0, 5}, out[3];
  EXPECT_EQ(geom_dot(a, b), 13.0);
  EXPECT_DOUBLE_EQ(geom_norm(a), std::sqrt(14.0));
  EXPECT_DOUBLE_EQ(geom_distance(a, b), std::sqrt(9.0 + 4.0 + 4.0));
  // The order is first minus second: 1 - (-2) = 3.
  geom_difference(a, b, out);
  EXPECT_EQ(out[0], 3.0);
  geom_midpoint(a, b, out);
  EXPECT_EQ(out[0], -0.5);
  EXPECT_EQ(out[2], 4.0);
  // The routine must read its inputs before storing: with a[0] already 10, the second component
  // would come out as 3 * -2 - 10 * 5 = -56 instead of -11.
  geom_cross(a, b, a);  // the output may be an input
  EXPECT_EQ(a[0], 10.0);
  EXPECT_EQ(a[1], -11.0);
  EXPECT_EQ(a[2], 4.0);
  EXPECT_EQ(geom_dot(a, b), 0.0);
}

TEST(Geom, NodeListRoutinesReadTheCurrentCoordinates)
{
  // Coordinates inside records of seven doubles, two before and two after
  // them; everything but the coordinates must not be read.
  constexpr std::size_t kStride = 7, kAt = 2;
  std::vector<double> records(5 * kStride);
  // All bits set is a NaN, so a stray read spreads into the result and fails EXPECT_EQ.
  std::memset(records.data(), 0xff, records.size() * sizeof(double));
  // Node 4 is not in the list below; reading it would shift the centroid and stretch the box.
  const double xyz[5][3] = {{0, 0, 0}, {4, 0, -1}, {4, 2, 3}, {0, 2, 1}, {9, 9, 9}};
  for (int i = 0; i < 5; ++i)
    for (int a = 0; a < 3; ++a) records[i * kStride + kAt + a] = xyz[i][a];
  // Starts at the first x, so node i lies at coordinates + 7 * i.
  const double* coordinates = records.data() + kAt;
  const std::uint32_t list[4] = {0, 1, 2, 3};
  double c[3], lo[3], hi[3];
  geom_face_node_centroid(c, 4, list, coordinates, kStride);
  EXPECT_EQ(c[0], 2.0);
  EXPECT_EQ(c[1], 1.0);
  EXPECT_EQ(c[2], 0.75);
  // Here the list comes before the count, the reverse of the face routine. Nodes 2 and 3 give z =
  // (3 + 1) / 2 = 2.
  geom_cell_node_centroid(c, list + 2, 2, coordinates, kStride);
  EXPECT_EQ(c[0], 2.0);
  EXPECT_EQ(c[2], 2.0);

  geom_node_bounding_box(list, 4, coordinates, kStride, lo, hi);
  EXPECT_EQ(lo[0], 0.0);
  EXPECT_EQ(hi[0], 4.0);
  EXPECT_EQ(lo[2], -1.0);
  EXPECT_EQ(hi[2], 3.0);
  const std::uint32_t single = 4;
  // lo and hi still hold the previous box, so the routine has to start afresh instead of extending
  // them.
  geom_node_bounding_box(&single, 1, coordinates, kStride, lo, hi);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(lo[a], 9.0);
    EXPECT_EQ(hi[a], 9.0);
  }

  // Packed coordinates (stride 3) give the same centroid.
  const std::uint32_t packed_list[2] = {1, 3};
  geom_face_node_centroid(c, 2, packed_list, &xyz[0][0], 3);
  EXPECT_EQ(c[0], 2.0);
  EXPECT_EQ(c[1], 1.0);
  EXPECT_EQ(c[2], 0.0);
}

TEST(Geom, CentroidOfDistinctNodesOfACollapsedHexahedron)
{
  // Node records: x, y, z first, then values the centroid must not read.
  const double corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 1, 1}};
  double storage[8][5];
  const double* ptr[8];
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 5; ++k) storage[i][k] = -100.0;
    for (int k = 0; k < 3; ++k) storage[i][k] = corners[i][k];
    // Corners 2 and 3, like 6 and 7, coincide but have separate storage, so equal coordinates
    // identify them, not equal pointers.
    ptr[i] = storage[i];
  }
  double c[3];
  // Six distinct nodes remain, giving (2/6, 2/6, 3/6); a plain mean over all eight would give
  // (2/8, 4/8, 4/8).
  geom_centroid_distinct_nodes(c, ptr, 8, 0);
  EXPECT_DOUBLE_EQ(c[0], 2.0 / 6.0);
  EXPECT_DOUBLE_EQ(c[1], 2.0 / 6.0);
  EXPECT_DOUBLE_EQ(c[2], 3.0 / 6.0);
}
