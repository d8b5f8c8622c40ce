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

#include "core/kernel_forms.h"

struct zone_worker_t;
struct zone_t;

// The finite-element solver's axisymmetric switch is the "--solve" option's
// g_ablation_axisymmetric (core/global_settings.h).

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

// ---- the element kernels of the finite-element systems ---------------------
// Rows of the element matrices: eight nodes of up to three components.
inline constexpr int FE_ELEMENT_ROWS = 24;

// What the element kernels of a system read and write for one element: its
// nodes and finite-element values (gathered once per element from the
// zone's arrays), and the matrices and load they fill. Scalar systems use
// the first nnodes rows and columns: entry (a, b) at a * FE_ELEMENT_ROWS + b.
struct fe_element_work_t {
  std::uint32_t cell;
  std::uint32_t nnodes;
  const std::uint32_t* nodes;  // the element's zone nodes, nnodes of them
  int code;                    // shape code (FE_SHAPE_TETRA: closed forms)
  std::uint32_t equation;      // the equation the kernels fill for
  fe_cell_values_t values;
  double K[FE_ELEMENT_ROWS * FE_ELEMENT_ROWS];  // stiffness (with the grid-advection part)
  double M[FE_ELEMENT_ROWS * FE_ELEMENT_ROWS];  // mass (heat capacity) over the time step
  double J[FE_ELEMENT_ROWS * FE_ELEMENT_ROWS];  // Jacobian of the load
  double f[FE_ELEMENT_ROWS];                    // load
};
inline double& fe_entry(double* m, std::uint32_t a, std::uint32_t b) { return m[a * FE_ELEMENT_ROWS + b]; }
inline double fe_entry(const double* m, std::uint32_t a, std::uint32_t b) { return m[a * FE_ELEMENT_ROWS + b]; }

// Gathers an own or halo cell of an unstructured zone: its nodes, shape code
// and the values the cell kernels left in the zone's arrays. 0 for a cell
// that is no element (ghost) or whose arrays are missing.
int fe_element_gather(const zone_t* zone, std::uint32_t cell, fe_element_work_t* work);

// ---- kernels of a zone's cells and faces ----------------------------------
// The cell kernels write the cell's entries of the zone's finite-element
// arrays (every Gauss slot, unused slots zero) for the worker's current cell;
// the face kernels write the worker's face block for its current face.
using fe_cell_kernel_f = zone_task_f;
using fe_face_kernel_f = void (*)(zone_worker_t* worker);

// Indexed by the shape code in the type of the cell's flag word.
extern const fe_cell_kernel_f g_fe_cell_kernels[FE_SHAPE_COUNT];
// Indexed by the face's four-node bit.
extern const fe_face_kernel_f g_fe_face_kernels[2];
// The four-node bit of a face flag word (flag byte 4, bit 5).
inline constexpr std::uint64_t FE_FACE_FOUR_NODES = std::uint64_t{1} << 37;

// The shape code of an own or halo cell with that many distinct nodes, the
// code the cell flags carry; -1 for a count no element has.
int fe_shape_code_of_count(std::uint32_t nnodes);

// The kernel of the cell's code. A code beyond the table, or a cell with
// fewer nodes than its code takes, is an internal error (message 0, 0).
success_t fe_cell_shape_functions(zone_worker_t* worker);
success_t fe_cell_tetra(zone_worker_t* worker);
success_t fe_cell_tetra_collapsed(zone_worker_t* worker);
success_t fe_cell_pyramid(zone_worker_t* worker);
success_t fe_cell_prism(zone_worker_t* worker);
success_t fe_cell_hexa(zone_worker_t* worker);
// The cell's volume becomes the sum of its eight weights (the volume of
// revolution in axisymmetric runs); ghost cells, which have no element, keep theirs.
success_t fe_cell_volume_sum(zone_worker_t* worker);

void fe_face_quad_gauss(zone_worker_t* worker);
void fe_face_none(zone_worker_t* worker);
// The kernel the face's four-node bit selects.
void fe_face_shape_functions(zone_worker_t* worker);

// Rotation helpers.
void fe_rotation_axis_angle(const double k[3], double r[9], double c);
void fe_rotate_point(double p[3], const double r[9]);
void fe_quad_rotate_to_z(const double x[12], double xr[12], const double p[3], double pr[3]);
