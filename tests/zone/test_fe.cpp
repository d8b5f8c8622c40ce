/*
 * Checks the volume element, quad face and 3x3 solver kernels of the finite element code against
 * results known in closed form. Several tests send the reference elements of kElements through one
 * affine map, which multiplies volumes by det A and carries centroids along, so the expected
 * numbers stay exact on skewed shapes. Other tables and fixed indices refer to kElements by
 * position, so its order must be kept. One test turns on a global axisymmetric switch and has to
 * turn it off again, because the tests share one process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/global_settings.h"
#include "zone/fe.h"

namespace {

// The coordinates hold x, y, z for each node in turn, so the node count is the vector's size
// divided by three.
struct element_case {
  const char* name;
  int code;
  std::vector<double> xyz;  // reference element
  double volume;
  // Used only to cross-check the y column of the centroid table in the axisymmetric test.
  double centroid_y;
};

// Reference elements whose volumes and centroids are known exactly.
const element_case kElements[] = {
    {"tetra", FE_SHAPE_TETRA, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, 1.0 / 6, 0.25},
    {"collapsed tetra", FE_SHAPE_TETRA_COLLAPSED, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, 1.0 / 6, 0.25},
    {"pyramid", FE_SHAPE_PYRAMID, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5, 0.5, 1}, 1.0 / 3, 0.5},
    {"prism", FE_SHAPE_PRISM, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1}, 0.5, 1.0 / 3},
    {"hexa", FE_SHAPE_HEXA, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}, 1.0, 0.5},
};

// x -> A x + b with det A > 0; y stays positive for the axisymmetric checks.
const double kA[9] = {1.2, 0.3, -0.2, 0.1, 0.9, 0.25, -0.3, 0.2, 1.4};
// The y row 0.1, 0.9, 0.25 with offset 2 takes reference coordinates between 0 and 1 to y between
// 2 and 3.25.
const double kB[3] = {0.5, 2.0, -1.0};

// Row-major determinant, expanded along the first row. For kA it is 1.452 - 0.0645 - 0.058 =
// 1.3295, the factor between reference and mapped volumes.
double det3(const double m[9])
{
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

std::vector<double> mapped(const std::vector<double>& xyz)
{
  std::vector<double> out(xyz.size());
  for (std::size_t n = 0; n < xyz.size() / 3; ++n)
    for (int i = 0; i < 3; ++i)
      out[3 * n + i] = kA[3 * i] * xyz[3 * n] + kA[3 * i + 1] * xyz[3 * n + 1] + kA[3 * i + 2] * xyz[3 * n + 2] + kB[i];
  return out;
}

// The linear tetra has constant gradients and fills one slot; the eight-corner elements, collapsed
// ones included, fill one slot per Gauss point.
int used_slots(int code) { return code == FE_SHAPE_TETRA ? 1 : 8; }

}  // namespace

TEST(FeShape, HexaShapeFunctionsPartitionUnityAndDerivativesMatchFiniteDifferences)
{
  // The samples include the centre and a corner, (-1, 1, -1), besides two general points.
  const double pts[][3] = {{0, 0, 0}, {0.3, -0.7, 0.2}, {-1, 1, -1}, {0.9, 0.1, -0.5}};
  for (const auto& p : pts) {
    double sum = 0, dsum[3] = {};
    for (std::uint16_t i = 0; i < 8; ++i) {
      sum += fe_hexa_shape(i, p[0], p[1], p[2]);
      double d[3];
      fe_hexa_shape_deriv(i, d, p[0], p[1], p[2]);
      const double h = 1e-6;
      for (int a = 0; a < 3; ++a) {
        double hp[3] = {p[0], p[1], p[2]}, hm[3] = {p[0], p[1], p[2]};
        hp[a] += h;
        hm[a] -= h;
        // Each shape function is linear in any single coordinate, so the central difference has no
        // truncation error. What remains is rounding of about 1e-16 / 1e-6 = 1e-10, which the 1e-9
        // tolerance covers.
        const double fd = (fe_hexa_shape(i, hp[0], hp[1], hp[2]) - fe_hexa_shape(i, hm[0], hm[1], hm[2])) / (2 * h);
        EXPECT_NEAR(d[a], fd, 1e-9);
        dsum[a] += d[a];
      }
    }
    EXPECT_NEAR(sum, 1.0, 1e-15);
    // The functions add up to the constant 1, so their derivatives must cancel.
    for (double d : dsum) EXPECT_NEAR(d, 0.0, 1e-15);
  }
  // Node i is 1 at its own corner and 0 at the others.
  for (std::uint16_t i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      EXPECT_EQ(fe_hexa_shape(i, fe_hexa_nodes[0][j], fe_hexa_nodes[1][j], fe_hexa_nodes[2][j]), i == j ? 1.0 : 0.0);
}

TEST(FeShape, Solve3InvertsTheMatrix)
{
  const double b0[3] = {1, -2, 0.5};
  double b[3] = {b0[0], b0[1], b0[2]};
  // The solver overwrites the right-hand side with the solution and takes the determinant from the
  // caller. Multiplying back by kA must return b0.
  fe_solve3(kA, b, det3(kA));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(kA[3 * i] * b[0] + kA[3 * i + 1] * b[1] + kA[3 * i + 2] * b[2], b0[i], 1e-14);
}

TEST(FeElement, PartitionOfUnityLinearFieldsAndVolumes)
{
  const double g[3] = {0.7, -1.3, 2.1}, c = 0.4;  // u = c + g . x
  for (const auto& e : kElements) {
    SCOPED_TRACE(e.name);
    const std::vector<double> xyz = mapped(e.xyz);
    const int n = static_cast<int>(xyz.size() / 3);
    // An assertion rather than an expectation, since the loops below index nodes up to n.
    ASSERT_EQ(fe_shape_node_count(e.code), n);
    fe_cell_values_t v;
    ASSERT_EQ(fe_element_values(e.code, xyz.data(), 0, &v), 1);
    EXPECT_EQ(v.nnodes, n);
    double wsum = 0;
    for (int s = 0; s < 8; ++s) wsum += v.weight[s];
    // The quadrature uses a nine-digit abscissa p, for which 3 p^2 misses 1 by about 7e-10.
    // Elements with a quadratic Jacobian, such as the pyramid, inherit that error, hence 1e-8
    // instead of rounding level.
    EXPECT_NEAR(wsum, e.volume * det3(kA), 1e-8);
    EXPECT_NEAR(fe_weight_sum(v.weight), wsum, 1e-15);
    for (int s = 0; s < used_slots(e.code); ++s) {
      double nsum = 0, dsum[3] = {}, grad[3] = {};
      for (int k = 0; k < n; ++k) {
        nsum += v.shape[s][k];
        // Sampling a linear field at the mapped nodes and summing u times the gradients must give
        // g back in physical coordinates, which fails if the derivatives are left in reference
        // coordinates.
        const double u = c + g[0] * xyz[3 * k] + g[1] * xyz[3 * k + 1] + g[2] * xyz[3 * k + 2];
        for (int d = 0; d < 3; ++d) {
          dsum[d] += v.dshape[s][k][d];
          grad[d] += u * v.dshape[s][k][d];
        }
      }
      EXPECT_NEAR(nsum, 1.0, 1e-14);
      for (int d = 0; d < 3; ++d) {
        EXPECT_NEAR(dsum[d], 0.0, 1e-12);
        EXPECT_NEAR(grad[d], g[d], 1e-12);
      }
      // Without the axisymmetric switch the radius is a neutral factor of 1.
      EXPECT_EQ(v.radius[s], 1.0);
    }
    // Unused slots and nodes hold zeros.
    for (int s = used_slots(e.code); s < 8; ++s) {
      EXPECT_EQ(v.weight[s], 0.0);
      EXPECT_EQ(v.radius[s], 0.0);
      for (int k = 0; k < 8; ++k) EXPECT_EQ(v.shape[s][k] + v.dshape[s][k][0], 0.0);
    }
    for (int k = n; k < 8; ++k) EXPECT_EQ(v.shape[0][k], 0.0);
  }
}

TEST(FeElement, AxisymmetricWeightsIntegrateTheRadius)
{
  for (const auto& e : kElements) {
    SCOPED_TRACE(e.name);
    const std::vector<double> xyz = mapped(e.xyz);
    fe_cell_values_t v;
    fe_element_values(e.code, xyz.data(), 1, &v);
    // An affine map keeps centroids: the integral of y is V times the mapped centroid's y.
    const double ref_centroid[5][3] = {{0.25, 0.25, 0.25}, {0.25, 0.25, 0.25}, {0.5, 0.5, 0.25}, {1.0 / 3, 1.0 / 3, 0.5},
                                       {0.5, 0.5, 0.5}};
    // The element's index is its distance from the start of the array, so e must be a reference
    // and the centroid rows must follow the order of kElements.
    const double* rc = ref_centroid[&e - kElements];
    EXPECT_NEAR(rc[1], e.centroid_y, 1e-15);
    // Only the y row of the map is needed. For the hexa it gives 0.05 + 0.45 + 0.125 + 2 = 2.625,
    // so the weights should add up to 1.3295 * 2.625, with no factor of 2 pi.
    const double yc = kA[3] * rc[0] + kA[4] * rc[1] + kA[5] * rc[2] + kB[1];
    EXPECT_NEAR(fe_weight_sum(v.weight), e.volume * det3(kA) * yc, 1e-8);
  }
}

TEST(FeElement, UnitCube)
{
  const auto& cube = kElements[4].xyz;
  fe_cell_values_t v;
  fe_element_values(FE_SHAPE_HEXA, cube.data(), 0, &v);
  // The unit volume is shared equally by eight Gauss points.
  for (int s = 0; s < 8; ++s) EXPECT_DOUBLE_EQ(v.weight[s], 0.125);
  fe_element_values(FE_SHAPE_HEXA, cube.data(), 1, &v);
  for (int s = 0; s < 8; ++s) {
    // The radius is the point's y. The reference range -1 to 1 maps to 0 to 1, so the two levels
    // lie near 0.2113 and 0.7887.
    EXPECT_NEAR(v.radius[s], 0.5 + 0.5 * fe_gauss_points[1][s], 1e-15);
    EXPECT_NEAR(v.weight[s], 0.125 * v.radius[s], 1e-15);
  }
  // Points at +p and -p cancel around the mean radius 0.5, so the rounded abscissa does no harm
  // and the tolerance can be tight.
  EXPECT_NEAR(fe_weight_sum(v.weight), 0.5, 1e-15);
  // Nodes 0 to 3 turned the other way: negative weights.
  std::vector<double> flipped(cube);
  // Offsets 3 and 9 are nodes 1 and 3, 15 and 21 are nodes 5 and 7. Swapping both pairs mirrors
  // the whole cube without twisting it, so every Jacobian changes sign and the weights keep that
  // sign.
  for (int c = 0; c < 3; ++c) {
    std::swap(flipped[3 + c], flipped[9 + c]);
    std::swap(flipped[15 + c], flipped[21 + c]);
  }
  fe_element_values(FE_SHAPE_HEXA, flipped.data(), 0, &v);
  for (int s = 0; s < 8; ++s) EXPECT_LT(v.weight[s], 0.0);
}

TEST(FeElement, PyramidApexGathersTheTopCorners)
{
  const auto& pyr = kElements[2].xyz;
  fe_cell_values_t v;
  fe_element_values(FE_SHAPE_PYRAMID, pyr.data(), 0, &v);
  for (int s = 0; s < 8; ++s) {
    double top = 0;
    // Hexa corners 4 to 7 all coincide at the apex, so node 4 receives the sum of their four
    // functions.
    for (std::uint16_t c = 4; c < 8; ++c)
      top += fe_hexa_shape(c, fe_gauss_points[0][s], fe_gauss_points[1][s], fe_gauss_points[2][s]);
    EXPECT_NEAR(v.shape[s][4], top, 1e-15);
  }
}

TEST(FeElement, LinearTetraGradientsWhicheverWayTheNodesTurn)
{
  // The reference tetrahedron and the same one with two nodes swapped.
  const double ref[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  fe_cell_values_t v;
  fe_element_values(FE_SHAPE_TETRA, ref, 0, &v);
  // The gradient of node 0 is minus the sum of the other three, as the functions sum to 1.
  const double expect[4][3] = {{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k = 0; k < 4; ++k)
    for (int d = 0; d < 3; ++d) EXPECT_DOUBLE_EQ(v.dshape[0][k][d], expect[k][d]);
  EXPECT_DOUBLE_EQ(v.weight[0], 1.0 / 6);
  const double swapped[12] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1};
  fe_element_values(FE_SHAPE_TETRA, swapped, 0, &v);
  // Node k of the swapped element is node order[k] of the reference one, and its gradient moves
  // with it. The weight stays +1/6, unlike the hexa, whose weights turn negative when mirrored.
  const int order[4] = {0, 2, 1, 3};
  for (int k = 0; k < 4; ++k)
    for (int d = 0; d < 3; ++d) EXPECT_DOUBLE_EQ(v.dshape[0][k][d], expect[order[k]][d]);
  EXPECT_DOUBLE_EQ(v.weight[0], 1.0 / 6);
}

TEST(FeElement, GhostCellWritesNothing)
{
  fe_cell_values_t v;
  // A ghost cell counts as success and is given no coordinates; zero nodes and zero weight make it
  // contribute nothing to a sum.
  EXPECT_EQ(fe_element_values(FE_SHAPE_GHOST, nullptr, 0, &v), 1);
  EXPECT_EQ(v.nnodes, 0);
  EXPECT_EQ(fe_weight_sum(v.weight), 0.0);
}

TEST(FeElement, PlainArrayKernelMatchesTheCellValues)
{
  const std::vector<double> xyz = mapped(kElements[4].xyz);
  double n[64], grad[192], w[8], r[8];
  // The plain array kernel has no axisymmetric argument and is steered by this global. It goes
  // back to 0 straight after the call so that later tests do not inherit it.
  g_ablation_axisymmetric = 1;
  fe_hexa_gauss(xyz.data(), n, grad, w, r);
  g_ablation_axisymmetric = 0;
  fe_cell_values_t v;
  fe_element_values(FE_SHAPE_HEXA, xyz.data(), 1, &v);
  for (int g = 0; g < 8; ++g) {
    EXPECT_EQ(w[g], v.weight[g]);
    EXPECT_EQ(r[g], v.radius[g]);
    for (int k = 0; k < 8; ++k) {
      // The plain arrays run over nodes first and Gauss points second, the cell values the other
      // way round. Node 2 at point 5 is n[21], and its gradient starts at grad[63].
      EXPECT_EQ(n[8 * k + g], v.shape[g][k]);
      for (int d = 0; d < 3; ++d) EXPECT_EQ(grad[24 * k + 3 * g + d], v.dshape[g][k][d]);
    }
  }
}

TEST(FeFace, QuadWeightsIntegrateAreaAndRadius)
{
  const double square[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  double shape[16], w[4];
  fe_face_quad_values(square, 0, shape, w);
  for (int g = 0; g < 4; ++g) {
    EXPECT_DOUBLE_EQ(w[g], 0.25);
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += shape[4 * k + g];
    EXPECT_NEAR(sum, 1.0, 1e-15);
  }
  // A tilted parallelogram in space: area |a x b|; with the switch, the integral of y.
  const double a[3] = {2, 0.5, 0}, b[3] = {0.3, 1, 1.5}, o[3] = {1, 3, -2};
  double q[12];
  for (int c = 0; c < 3; ++c) {
    // The corners go round the edge, o, o+a, o+a+b, o+b; any other order would cross the sides
    // over.
    q[c] = o[c];
    q[3 + c] = o[c] + a[c];
    q[6 + c] = o[c] + a[c] + b[c];
    q[9 + c] = o[c] + b[c];
  }
  const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  fe_face_quad_values(q, 0, shape, w);
  EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], area, 1e-13);
  fe_face_quad_values(q, 1, shape, w);
  // The mean of y over a parallelogram is its value at the centre, here 3 + 0.75 = 3.75, times the
  // area sqrt(12.985).
  EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], area * (o[1] + (a[1] + b[1]) / 2), 1e-8);
}

// The collapsed elements take their eight corners from the cell's nodes by
// fixed maps, and the Gauss points are the nine-digit abscissa times the
// reference nodes in node order. Partition of unity, linear fields and
// volumes hold for any collapse of the same element, so only the values
// themselves tell the maps apart.
TEST(FeElement, CornerMapsAndGaussPointsAreTheElementTables)
{
  const double nodes[3][8] = {{-1, +1, +1, -1, -1, +1, +1, -1},
                              {-1, -1, +1, +1, -1, -1, +1, +1},
                              {-1, -1, -1, -1, +1, +1, +1, +1}};
  for (int d = 0; d < 3; ++d)
    for (int g = 0; g < 8; ++g) {
      EXPECT_EQ(fe_hexa_nodes[d][g], nodes[d][g]);
      // Exact equality pins the abscissa itself: a more precise 1/sqrt(3) would fail here.
      EXPECT_EQ(fe_gauss_points[d][g], 0.577350269 * nodes[d][g]);
    }
  const struct {
    int code;
    int map[8];
  } maps[] = {{FE_SHAPE_TETRA_COLLAPSED, {0, 1, 2, 2, 3, 3, 3, 3}},
              {FE_SHAPE_PYRAMID, {0, 1, 2, 3, 4, 4, 4, 4}},
              {FE_SHAPE_PRISM, {0, 1, 2, 2, 3, 4, 5, 5}},
              {FE_SHAPE_HEXA, {0, 1, 2, 3, 4, 5, 6, 7}}};
  // Runs parallel to maps and leaves out kElements[0], the linear tetra, which has no corner map.
  const element_case* reference[] = {&kElements[1], &kElements[2], &kElements[3], &kElements[4]};
  for (std::size_t e = 0; e < 4; ++e) {
    SCOPED_TRACE(reference[e]->name);
    const std::vector<double> xyz = mapped(reference[e]->xyz);
    fe_cell_values_t v;
    fe_element_values(maps[e].code, xyz.data(), 0, &v);
    double corners[24], n[64], grad[192], w[8], r[8];
    for (int c = 0; c < 8; ++c)
      for (int d = 0; d < 3; ++d) corners[3 * c + d] = xyz[3 * maps[e].map[c] + d];
    fe_hexa_gauss_axi(corners, 0, n, grad, w, r);
    for (int g = 0; g < 8; ++g) {
      EXPECT_EQ(v.weight[g], w[g]);
      for (int k = 0; k < v.nnodes; ++k) {
        double value = 0, gradient[3] = {};
        for (int c = 0; c < 8; ++c)
          if (maps[e].map[c] == k) {
            // A node's function is the sum over the corners that collapse onto it: prism node 2
            // collects corners 2 and 3, and node 5 collects 6 and 7.
            value += n[8 * c + g];
            for (int d = 0; d < 3; ++d) gradient[d] += grad[24 * c + 3 * g + d];
          }
        EXPECT_NEAR(v.shape[g][k], value, 1e-15) << "slot " << g << " node " << k;
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(v.dshape[g][k][d], gradient[d], 1e-12) << "slot " << g << " node " << k;
      }
    }
  }
}
