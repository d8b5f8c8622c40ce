#pragma once
// Cell gradients of a system's variables, and the face-sum divergence.
//
// A gradient kernel takes a range of cells and a variable list: for every
// variable k its cell slot, its node slot and the slot of the x component of
// its gradient (y and z follow in the next two slots). The caller keeps a
// system's gradients in one block, 3 n doubles per cell, so that a cell's
// gradients share cache lines with each other.
//
//   Green-Gauss by cells   grad q_c = 1/V_c  sum_f s_f A_f n_f (q_c + q_m) / 2
//   Green-Gauss by nodes   grad q_c = 1/V_c  sum_f s_f A_f n_f (mean of the face's node values)
//   least squares          grad q_c = M^-1 sum_m w_m d_m (q_m - q_c),  M = sum_m w_m d_m d_m^T,
//                          d_m = x_m - x_c,  w_m = |d_m|^-2, |d_m|^-3 or |d_m|^-4
//
// s_f is +1 when c is the face's first cell, m the cell across f (a ghost
// at a boundary face, sitting at the mirror image of c's centroid) or a
// vertex neighbour of c. The component along a switched-off axis of a
// two-dimensional run is stored as exactly 0.
//
// The least-squares matrix depends on the geometry alone: its inverse is
// kept per cell by sys_uns_gradient_least_square_setup, which runs at set-up
// and after every grid motion. A cell whose stencil is singular, or was not
// built because no least-squares method was chosen when the grid was read,
// is reported once and takes Green-Gauss by cells.
//
// A wall-edge cell (CELL_FLAG_WALL_EDGE, system/sys_uns_flags.h: a cell
// beside the node where a no-slip wall meets another boundary, the columns
// of cells on both sides of a plate's leading edge) takes Green-Gauss by
// cells under every method: the node values there (the wall's velocity at
// the plate's first node, the first wall cells' shear at the nodes above it)
// and the vertex neighbours across the edge give the run-up's cells a strain
// of order U / y1, which no cell of the outer stream has.
#include <cstdint>

#include "core/kernel_forms.h"

struct zone_worker_t;
struct zone_t;

// Most variables one call handles (the scratch lives on the call stack).
inline constexpr std::uint32_t RECONSTRUCTION_VARIABLES_MAX = 64;

enum gradient_method_e : std::int32_t {
  GRADIENT_GREEN_GAUSS_CELL = 0,
  GRADIENT_LEAST_SQUARE_1 = 1,
  GRADIENT_LEAST_SQUARE_1_5 = 2,
  GRADIENT_LEAST_SQUARE_2 = 3,
  GRADIENT_GREEN_GAUSS_NODE = 4,
  GRADIENT_METHODS = 5,
};

// The variables of a gradient call, n of each list, in one order.
struct gradient_list_t {
  std::uint32_t n;
  const std::uint32_t* slots;           // cell slot of each variable (the node methods do not read it)
  const std::uint32_t* node_slots;      // node slot of each variable (read by the node methods only)
  const std::uint32_t* gradient_slots;  // slot of the x component of each gradient; y, z follow
};

using gradient_kernel_f = success_t (*)(zone_worker_t* worker, zone_range_t cells, const gradient_list_t& list);

// Ten entries indexed by a system's cell_gradient: 0 to 4 read the cell
// values through the context's value arrays, 5 to 9 from the zone's own
// stack; the node methods (4, 9) read node values only.
extern const gradient_kernel_f g_gradient_table[2 * GRADIENT_METHODS];

success_t sys_uns_gradient_green_gauss_cell(zone_worker_t* worker, zone_range_t cells, const gradient_list_t& list);
success_t sys_uns_gradient_least_square_1(zone_worker_t* worker, zone_range_t cells, const gradient_list_t& list);
success_t sys_uns_gradient_least_square_1_5(zone_worker_t* worker, zone_range_t cells, const gradient_list_t& list);
success_t sys_uns_gradient_least_square_2(zone_worker_t* worker, zone_range_t cells, const gradient_list_t& list);
success_t sys_uns_gradient_green_gauss_node(zone_worker_t* worker, zone_range_t cells, const gradient_list_t& list);
success_t sys_uns_gradient_green_gauss_cell_zone(zone_worker_t* worker, zone_range_t cells,
                                                 const gradient_list_t& list);
success_t sys_uns_gradient_least_square_1_zone(zone_worker_t* worker, zone_range_t cells, const gradient_list_t& list);
success_t sys_uns_gradient_least_square_1_5_zone(zone_worker_t* worker, zone_range_t cells,
                                                 const gradient_list_t& list);
success_t sys_uns_gradient_least_square_2_zone(zone_worker_t* worker, zone_range_t cells, const gradient_list_t& list);
success_t sys_uns_gradient_green_gauss_node_zone(zone_worker_t* worker, zone_range_t cells,
                                                 const gradient_list_t& list);

// The least-squares gradient of least.square.1 after printing, per cell, every
// neighbour ("cell: ..." with its index plus 1, centroid and offset) and its
// values ("{r=...}") on standard output. A diagnostic: no table holds it.
success_t sys_uns_gradient_least_square_1_print(zone_worker_t* worker, zone_range_t cells, const gradient_list_t& list);

// Zone task: keeps, for the least-squares method of the context's system, the
// inverse matrix of every cell of the zone (a no-op for the other methods).
// Run it after the geometry and after every grid motion. A cell without a
// usable stencil is reported once and falls back to Green-Gauss by cells.
success_t sys_uns_gradient_least_square_setup(zone_worker_t* worker);
// Releases the inverses of every zone.
void sys_uns_gradient_least_square_release();
// Cells of a zone whose least-squares stencil falls back, for a method 1 to 3.
std::uint32_t sys_uns_gradient_least_square_fallbacks(const zone_t* zone, std::int32_t method);

// The Green-Gauss divergence of n vector fields at one cell, each field given
// by the stack slots of its x, y and z components (read from the zone's own
// stack): divergence[k] = 1/V_c sum_f s_f A_f n_f . (F_c + F_m) / 2.
success_t sys_uns_divergence_green_gauss(zone_worker_t* worker, std::uint32_t cell, std::uint32_t n,
                                         const std::uint32_t (*fields)[3], double* divergence);
