/*
 * Turns the corner coordinates of a cell or face into shape functions, physical gradients and
 * integration weights at the Gauss points. Hexahedra and collapsed elements share one path: nodes
 * are spread over eight corners, hexa_point evaluates each Gauss point, and the results are folded
 * back onto the nodes. The linear tetrahedron has a one-point closed form instead. Both paths
 * write into a result that fe_element_values has cleared first.
 */
#include "zone/fe.h"

#include <cmath>
#include <cstring>

#include "core/global_settings.h"


// Nodes 0 to 3 go round the face zeta = -1, with 4 to 7 above them. The quadrilateral code takes
// its corners from the first four columns, so this order fixes the face numbering too.
const double fe_hexa_nodes[3][8] = {
    {-1, +1, +1, -1, -1, +1, +1, -1},
    {-1, -1, +1, +1, -1, -1, +1, +1},
    {-1, -1, -1, -1, +1, +1, +1, +1},
};

#define FE_A FE_GAUSS_ABSCISSA
const double fe_gauss_points[3][8] = {
    {-FE_A, +FE_A, +FE_A, -FE_A, -FE_A, +FE_A, +FE_A, -FE_A},
    {-FE_A, -FE_A, +FE_A, +FE_A, -FE_A, -FE_A, +FE_A, +FE_A},
    {-FE_A, -FE_A, -FE_A, -FE_A, +FE_A, +FE_A, +FE_A, +FE_A},
};
#undef FE_A

// Each factor is 2 at node i's own coordinate and 0 at the opposite one, so the result is 1 at
// node i and 0 at the other seven.
double fe_hexa_shape(std::uint16_t i, double xi, double eta, double zeta)
{
  return (1 + xi * fe_hexa_nodes[0][i]) * (1 + eta * fe_hexa_nodes[1][i]) * (1 + zeta * fe_hexa_nodes[2][i]) / 8;
}

void fe_hexa_shape_deriv(std::uint16_t i, double out[3], double xi, double eta, double zeta)
{
  const double a = fe_hexa_nodes[0][i], b = fe_hexa_nodes[1][i], c = fe_hexa_nodes[2][i];
  out[0] = a * (1 + eta * b) * (1 + zeta * c) / 8;
  out[1] = b * (1 + xi * a) * (1 + zeta * c) / 8;
  out[2] = c * (1 + xi * a) * (1 + eta * b) / 8;
}

void fe_solve3(const double m[9], double b[3], double det)
{
  // b is both input and output, so its old values are saved before the first row overwrites them;
  // det must be nonzero.
  const double x = b[0], y = b[1], z = b[2];
  b[0] = ((m[4] * m[8] - m[5] * m[7]) * x + (m[2] * m[7] - m[1] * m[8]) * y + (m[1] * m[5] - m[2] * m[4]) * z) / det;
  b[1] = ((m[5] * m[6] - m[3] * m[8]) * x + (m[0] * m[8] - m[2] * m[6]) * y + (m[2] * m[3] - m[0] * m[5]) * z) / det;
  b[2] = ((m[3] * m[7] - m[4] * m[6]) * x + (m[1] * m[6] - m[0] * m[7]) * y + (m[0] * m[4] - m[1] * m[3]) * z) / det;
}

namespace {

void cross(const double a[3], const double b[3], double c[3])
{
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Values at Gauss point g of the hexahedron with the given corners.
void hexa_point(const double corners[24], int g, int axisymmetric, double n[8], double grad[8][3], double* weight,
                double* radius)
{
  const double xi = fe_gauss_points[0][g], eta = fe_gauss_points[1][g], zeta = fe_gauss_points[2][g];
  double dref[8][3];
  double j[3][3] = {};  // columns d x / d xi, d x / d eta, d x / d zeta
  for (int i = 0; i < 8; ++i) {
    n[i] = fe_hexa_shape(static_cast<std::uint16_t>(i), xi, eta, zeta);
    fe_hexa_shape_deriv(static_cast<std::uint16_t>(i), dref[i], xi, eta, zeta);
    for (int a = 0; a < 3; ++a)
      for (int c = 0; c < 3; ++c) j[a][c] += corners[3 * i + c] * dref[i][a];
  }
  double inv[3][3];  // rows of J^-1 times det J
  cross(j[1], j[2], inv[0]);
  cross(j[2], j[0], inv[1]);
  cross(j[0], j[1], inv[2]);
  // The two-point rule has unit weights, so det times the radius factor is the whole weight. For a
  // unit cube det is 0.125, and the eight points add up to 1. The sign is kept: a mirrored corner
  // order gives negative weights.
  const double det = dot(j[0], inv[0]);
  double y = 0;
  for (int i = 0; i < 8; ++i) {
    for (int c = 0; c < 3; ++c)
      grad[i][c] = (inv[0][c] * dref[i][0] + inv[1][c] * dref[i][1] + inv[2][c] * dref[i][2]) * (1 / det);
    y += n[i] * corners[3 * i + 1];
  }
  *radius = axisymmetric * y + 1 - axisymmetric;
  *weight = det * *radius;
}

// Corner c of the eight-corner element is taken from this node of the cell.
const int kCornerMap[FE_SHAPE_COUNT][8] = {
    {0, 1, 2, 3, 0, 1, 2, 3},  // linear tetrahedron: not an eight-corner element
    {0, 1, 2, 2, 3, 3, 3, 3},
    {0, 1, 2, 3, 4, 4, 4, 4},
    {0, 1, 2, 2, 3, 4, 5, 5},
    {0, 1, 2, 3, 4, 5, 6, 7},
    {0, 0, 0, 0, 0, 0, 0, 0},
};
const int kNodeCount[FE_SHAPE_COUNT] = {4, 4, 5, 6, 8, 0};

void eight_corner_values(int code, const double* xyz, int axisymmetric, fe_cell_values_t* out)
{
  double corners[24];
  // Repeated map entries collapse edges: a prism's corners 2 and 3 both take node 2.
  for (int c = 0; c < 8; ++c) std::memcpy(&corners[3 * c], &xyz[3 * kCornerMap[code][c]], 3 * sizeof(double));
  for (int g = 0; g < FE_GAUSS_POINTS; ++g) {
    double n[8], grad[8][3];
    hexa_point(corners, g, axisymmetric, n, grad, &out->weight[g], &out->radius[g]);
    // A node shared by several corners gathers their values.
    for (int c = 0; c < 8; ++c) {
      const int k = kCornerMap[code][c];
      // Adds to the zeros left by fe_element_values; in a pyramid, node 4 collects corners 4 to 7.
      out->shape[g][k] += n[c];
      for (int d = 0; d < 3; ++d) out->dshape[g][k][d] += grad[c][d];
    }
  }
}

// The linear tetrahedron: one Gauss point at the centroid, exact constant
// gradients. The signed volume keeps the gradients right whichever way the
// nodes turn.
void tetra_values(const double* xyz, int axisymmetric, fe_cell_values_t* out)
{
  const double* x0 = &xyz[0];
  double e[3][3];
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) e[i][c] = xyz[3 * (i + 1) + c] - x0[c];
  double c12[3];
  cross(e[1], e[2], c12);
  // Six times the signed volume: 1 for the unit corner tetrahedron, whose weight is then 1/6
  // before the radius factor.
  const double six_v = dot(e[0], c12);
  // Gradient of N_i: the other three nodes p < q < s give (X_q - X_p) x (X_s - X_p) / 6V with sign (-1)^(i+1).
  for (int i = 0; i < 4; ++i) {
    int o[3], m = 0;
    for (int k = 0; k < 4; ++k)
      if (k != i) o[m++] = k;
    double a[3], b[3], c[3];
    for (int d = 0; d < 3; ++d) {
      a[d] = xyz[3 * o[1] + d] - xyz[3 * o[0] + d];
      b[d] = xyz[3 * o[2] + d] - xyz[3 * o[0] + d];
    }
    cross(a, b, c);
    const double sign = (i % 2 == 0) ? -1.0 : 1.0;
    for (int d = 0; d < 3; ++d) out->dshape[0][i][d] = sign * c[d] / six_v;
    out->shape[0][i] = 0.25;
  }
  const double y = (xyz[1] + xyz[4] + xyz[7] + xyz[10]) / 4;
  out->radius[0] = axisymmetric * y + 1 - axisymmetric;
  out->weight[0] = std::fabs(six_v) / 6 * out->radius[0];
}

}  // namespace

void fe_hexa_gauss_axi(const double corners[24], int axisymmetric, double n[64], double gradients[192],
                       double weights[8], double radius[8])
{
  for (int g = 0; g < FE_GAUSS_POINTS; ++g) {
    double ng[8], grad[8][3];
    hexa_point(corners, g, axisymmetric, ng, grad, &weights[g], &radius[g]);
    for (int k = 0; k < 8; ++k) {
      // hexa_point works per Gauss point, while the output is grouped by node: node 2 at Gauss
      // point 5 goes to n[21] and to gradients[63] through gradients[65].
      n[8 * k + g] = ng[k];
      for (int c = 0; c < 3; ++c) gradients[24 * k + 3 * g + c] = grad[k][c];
    }
  }
}

void fe_hexa_gauss(const double corners[24], double n[64], double gradients[192], double weights[8],
                   double radius[8])
{
  fe_hexa_gauss_axi(corners, g_ablation_axisymmetric, n, gradients, weights, radius);
}

int fe_shape_node_count(int code) { return kNodeCount[code]; }

int fe_element_values(int code, const double* xyz, int axisymmetric, fe_cell_values_t* out)
{
  // The tetrahedron fills only slot 0, the eight-corner path adds into the arrays, and a ghost
  // cell gets no values at all, so all three need the zeros.
  std::memset(out, 0, sizeof(*out));
  out->nnodes = kNodeCount[code];
  if (code == FE_SHAPE_TETRA)
    tetra_values(xyz, axisymmetric, out);
  else if (code != FE_SHAPE_GHOST)
    eight_corner_values(code, xyz, axisymmetric, out);
  return 1;
}

// Floating-point addition is not associative: another grouping can change the last bits of the
// volume.
double fe_weight_sum(const double w[8]) { return ((w[0] + w[1]) + (w[2] + w[3])) + ((w[4] + w[5]) + (w[6] + w[7])); }

void fe_face_quad_values(const double x[12], int axisymmetric, double shape[16], double weight[4])
{
  for (int g = 0; g < FE_FACE_GAUSS_POINTS; ++g) {
    // The first four Gauss points share one zeta, so their xi and eta rows serve as the 2x2 rule
    // of the quadrilateral.
    const double xi = fe_gauss_points[0][g], eta = fe_gauss_points[1][g];
    double t_xi[3] = {}, t_eta[3] = {}, y = 0;
    for (int k = 0; k < 4; ++k) {
      const double a = fe_hexa_nodes[0][k], b = fe_hexa_nodes[1][k];
      const double n = (1 + xi * a) * (1 + eta * b) / 4;
      shape[4 * k + g] = n;
      y += n * x[3 * k + 1];
      for (int c = 0; c < 3; ++c) {
        t_xi[c] += x[3 * k + c] * a * (1 + eta * b) / 4;
        t_eta[c] += x[3 * k + c] * b * (1 + xi * a) / 4;
      }
    }
    double nrm[3];
    // The normal's length is the area per unit of reference area, whichever way the nodes turn. A
    // unit square has tangents of length 0.5, so each point weighs 0.25.
    cross(t_xi, t_eta, nrm);
    weight[g] = std::sqrt(dot(nrm, nrm)) * (axisymmetric * y + 1 - axisymmetric);
  }
}
