#pragma once
// Finite-element shape functions of the trilinear hexahedron (and of the
// elements collapsed from it), their physical gradients and the integration
// weights at the 2x2x2 Gauss points; the bilinear quadrilateral of boundary
// faces; the closest point on a quadrilateral and small rotation helpers.
//
// Weights are det J times the radius factor r = A y + 1 - A, A being the
// finite-element axisymmetric switch: the volume of revolution per radian when
// it is on, the plain volume when it is off.
#include <cstdint>

struct zone_worker_t;

// The finite-element solver's axisymmetric switch is the "--solve" option's
// g_ablation_axisymmetric (input/global_settings.h).

inline constexpr int FE_GAUSS_POINTS = 8;
inline constexpr int FE_FACE_GAUSS_POINTS = 4;
// The abscissa of the two-point rule, to the nine digits the element data use.
inline constexpr double FE_GAUSS_ABSCISSA = 0.577350269;

// Reference coordinates of the eight hexahedron nodes: rows xi, eta, zeta.
extern const double fe_hexa_nodes[3][8];
// Gauss point g lies at FE_GAUSS_ABSCISSA times node g; rows xi, eta, zeta.
extern const double fe_gauss_points[3][8];

// Shape codes of the cell kernels.
enum fe_shape_code_e : int {
  FE_SHAPE_TETRA = 0,
  FE_SHAPE_TETRA_COLLAPSED = 1,
  FE_SHAPE_PYRAMID = 2,
  FE_SHAPE_PRISM = 3,
  FE_SHAPE_HEXA = 4,
  FE_SHAPE_GHOST = 5,
  FE_SHAPE_COUNT = 6,
};

// Results of one cell, [Gauss slot][cell node]. Slots a kernel does not use
// hold zeros, so sums over all eight slots stay right.
struct fe_cell_values_t {
  int nnodes;
  double shape[FE_GAUSS_POINTS][8];
  double dshape[FE_GAUSS_POINTS][8][3];
  double weight[FE_GAUSS_POINTS];
  double radius[FE_GAUSS_POINTS];
};

double fe_hexa_shape(std::uint16_t i, double xi, double eta, double zeta);
void fe_hexa_shape_deriv(std::uint16_t i, double out[3], double xi, double eta, double zeta);
// b := M^-1 b through the adjugate of M (row-major) divided by det.
void fe_solve3(const double m[9], double b[3], double det);

// Eight-corner kernel on plain arrays: N at 8k + g, gradients at 24k + 3g + c.
void fe_hexa_gauss(const double corners[24], double n[64], double gradients[192], double weights[8],
                   double radius[8]);
void fe_hexa_gauss_axi(const double corners[24], int axisymmetric, double n[64], double gradients[192],
                       double weights[8], double radius[8]);

// Number of nodes a shape code takes from the cell (0 for a ghost cell).
int fe_shape_node_count(int code);
// Values of one cell of the given code whose node coordinates are xyz (3 per
// node, in cell-node order). Returns 1.
int fe_element_values(int code, const double* xyz, int axisymmetric, fe_cell_values_t* out);
// Sum of the eight Gauss weights in the grouping the volume of revolution uses.
double fe_weight_sum(const double w[8]);

// Bilinear face: N_k at 4k + g and the surface weight of each Gauss point.
void fe_face_quad_values(const double x[12], int axisymmetric, double shape[16], double weight[4]);

// Closest point on a bilinear quadrilateral and its shape functions.
double fe_quad_closest_point(const double p[3], const double x[12]);
double fe_quad_shape(std::uint16_t k, double r, double s);
void fe_quad_shape_deriv(std::uint16_t k, double out[2], double r, double s);
void fe_quad_shape_hessian(std::uint16_t k, double out[4]);
void fe_quad_point_weights(const double p[3], const double x[12], double w[4]);

// Rotation helpers.
void fe_rotation_axis_angle(const double k[3], double r[9], double c);
void fe_rotate_point(double p[3], const double r[9]);
void fe_quad_rotate_to_z(const double x[12], double xr[12], const double p[3], double pr[3]);
