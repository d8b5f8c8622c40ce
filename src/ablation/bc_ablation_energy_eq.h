#pragma once
// The boundaries of an ablating solid: the thermal kind of each boundary
// condition, the per-boundary wall files, the set-up of the boundary faces
// (fixed temperatures, receding faces, nearest file point of each node), the
// face integrals of the shape functions and the kernels of the nine kinds
// that add the faces' heat to the energy equation.
//
// Kinds (the last thermal option of the "--bc" line decides; "-rad.eq"
// keeps a "-conv" wall convective):
//   0 "-Ts"               node temperatures := Ts (fixed nodes)
//   1 "-Ts.from.file"     node temperatures := the file's at the nearest point (fixed nodes)
//   2 "-qs"               b_i += qs w_i
//   3 "-qs.from.file"     b_i += q_i w_i
//   4 "-robin" A g        A T + k dT/dn = g: b_i += g w_i - sum_j A M_ij T_j, A_ij += A M_ij
//   5 "-robin.from.file"  the same with g_i = A T_file + q_file at the nearest point
//   6 "-rad.eq" e         b_i -= e sigma T_i^4 w_i, A_ii += 4 e sigma T_i^3 w_i
//   7 "-conv" C_H         q = C_H (H_r - h_w(T_f, p)) - e sigma (T_f^4 - T_inf^4)
//   8 "-conv" with surface recession on: the B' balance with char blowing
//     q = C_H (H_r + B'c h_c - (1 + B'c) h_w) - radiation, and the face's recession rate
// with w_i the face integral of N_i and M_ij that of N_i N_j (radius-weighted
// in axisymmetric runs), b the heat entering the node. A face whose
// condition gives no thermal option, and every symmetry, 2d, axis or halo
// face, gets no kernel: it is adiabatic.
#include <cstdint>

#include "core/bc_list.h"
#include "core/kernel_forms.h"

struct zone_t;
struct zone_worker_t;
struct ablation_material_t;

inline constexpr int ABLATION_BC_KINDS = 9;
enum ablation_bc_kind_e : int {
  ABLATION_BC_NONE = -1,
  ABLATION_BC_TS = 0,
  ABLATION_BC_TS_FROM_FILE = 1,
  ABLATION_BC_QS = 2,
  ABLATION_BC_QS_FROM_FILE = 3,
  ABLATION_BC_ROBIN = 4,
  ABLATION_BC_ROBIN_FROM_FILE = 5,
  ABLATION_BC_RAD_EQ = 6,
  ABLATION_BC_CONV = 7,
  ABLATION_BC_SURFACE_BALANCE = 8,
};

// Stefan-Boltzmann constant [W/(m2 K4)].
inline constexpr double ABLATION_SIGMA = 5.6703744e-8;

// The kind a boundary condition gives the solid's faces; ABLATION_BC_NONE
// without a thermal option.
int bc_ablation_energy_eq_kind(const bc_t* bc);

// The face integrals of one boundary face: its nodes, w_i = int N_i and
// M_ij = int N_i N_j (2 x 2 Gauss points on a quadrilateral, exact on a
// triangle; times the radius y in axisymmetric runs), and A = sum of w_i.
struct ablation_face_t {
  std::uint32_t face;
  std::uint32_t n;
  std::uint32_t nodes[4];
  double w[4];
  double mass[4][4];
  double area;
};
void ablation_face_integrals(zone_worker_t* w, std::uint32_t face, ablation_face_t* out);

// Selector of the face role FPTR_FACE_BOUNDARY_CONDITION: the kernel of the
// condition's kind on a boundary face of a cluster with a material, else none.
zone_kernel_f sys_uns_ablation_energy_eq_face_boundary_condition_(zone_worker_t* w, std::uint64_t flags,
                                                                  std::uint32_t type, int bc, int moving);
// The kernels of the nine kinds, by kind.
extern const zone_kernel_f g_bc_ablation_energy_eq_table[ABLATION_BC_KINDS];

// FPTR_SYSTEM_FACEF_INIT_BC: on each boundary face with a kind, fixes the
// nodes of kinds 0 and 1 (marker 1, the temperature), counts the receding
// faces of each node (kind 8), and finds each node's nearest wall-file point
// (kinds 1, 3, 5; the earlier line on ties).
success_t bc_ablation_energy_eq_face_init(zone_worker_t* w, zone_range_t range);

// The wall files of every condition that names one: lines of five numbers
// (x, y, z, T, q) separated by blanks or tabs; '#' and empty lines skipped.
// The temperatures of a "-Ts.from.file" file, and of a "-robin.from.file"
// file with a coefficient above 0, must lie above 0 K. 1, or 0 after
// message 6, 14, 16 (not a regular file) or 18 (file and line): every table
// is released then. The release frees them all; 1.
int bc_ablation_energy_eq_read_bc_tables();
int bc_ablation_energy_eq_free_bc_tables();
// Rows of a condition's wall file (0 when it has none).
std::uint32_t bc_ablation_energy_eq_table_rows(std::uint32_t bc);

// The boundary condition of a boundary face of a zone (its ghost cell's),
// or -1; and whether that ghost is of a physical condition (not a halo, a
// connector, a symmetry, 2d or axis condition).
int bc_ablation_energy_eq_face_bc(const zone_t* zone, std::uint32_t face);
bool bc_ablation_energy_eq_face_physical(const zone_t* zone, std::uint32_t face);
// The ghost cell's flag word of a boundary face.
std::uint64_t bc_ablation_energy_eq_face_ghost_flags(const zone_t* zone, std::uint32_t face);

// The gas pressure of the pyrolysis-gas system on walls that give "-Pg":
// FPTR_SYSTEM_FACEF_INIT_BC marks the nodes of such faces fixed (marker of
// the context's system) at that pressure, in clusters whose material
// pyrolyses; the face kernel puts them back to it in every right-hand-side
// pass; its selector chooses it for such faces only.
success_t bc_ablation_energy_eq_face_mark_pressure(zone_worker_t* w, zone_range_t range);
success_t bc_ablation_energy_eq_face_fixed_pressure(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
zone_kernel_f bc_ablation_energy_eq_select_pressure_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type, int bc,
                                                     int moving);

// The recession rate [m/s] a surface-balance face computed last.
double bc_ablation_energy_eq_recession_rate(const zone_t* zone, std::uint32_t face);

// The checks of the walls of a cluster with material m: in a steady run one
// wall at least must impose the temperature or exchange heat with it (a
// "-Ts" or "-conv" wall, a "-robin" one with A > 0, "-rad.eq" with e > 0),
// or the solid has no steady temperature; the convective walls against the
// data they need: a B' table ("missing B table for ablation simulation"), a
// gas pressure for a B' table of several pressures, and for the surface
// balance a char table and the solid's density. Collective over the
// designation (the conditions in use are gathered); every failure is
// reported by the designated master, message 3. The agreed flag.
int bc_ablation_energy_eq_check_walls(zone_worker_t* w, const ablation_material_t* m);

// The solid density a surface-balance face divides by, without a
// decomposition system: the virgin density of the components, else the
// density that multiplies a heat-capacity table; 0 when the material has none.
double bc_ablation_energy_eq_wall_density(const ablation_material_t* m);
