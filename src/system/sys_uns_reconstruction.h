#pragma once
// A reconstruction pass over a range of cells: the gradients of a variable
// list, then their limiter values.
//
// Green-Gauss by nodes or by cells followed by venka.3d or venka.2d has a
// fused kernel: one pass over the cells in which a cell's gradients stay in
// registers for its limiter and its face list and face records are read for
// both (by cells, the face neighbours' values too), the five variables
// computed side by side in vector lanes. It serves two lists of five
// variables, each laid out as the slot map lays out its system's (below):
// the mean flow's r, p, u, v, w and the equilibrium gas's r, epsilon, u, v,
// w, and in a scalar form any list of two (the k-omega pair's k and omega);
// for any other list or layout, and for every other pair, the pass runs
// the gradient kernel and then the limiter kernel. Both forms give the same
// numbers bit for bit: the same operations in the same order per result.
//
// The layouts the fused kernel reads, relative to the first variable's slots
// (variable k in the list's order).
// The mean flow's r, p, u, v, w:
//   node values   one row per node, r, p, T, u, v, w at offsets 0 to 5 (by nodes)
//   cell values   r anywhere; p, T, u, v, w at offsets 0 to 4 of one row
//   gradients     one row of 15: r at 0, u at 3, v at 6, w at 9, p at 12 (x, y, z each)
//   limiter       one row of 5: r at 0, u at 1, v at 2, w at 3, p at 4
// The equilibrium gas's r, epsilon, u, v, w:
//   node values   one row per node, r, p, T, u, v, w, epsilon at offsets 0 to 6 (by nodes)
//   cell values   r anywhere; u, v, w at offsets 0 to 2 of one row, epsilon at 6
//   gradients     one row of 12: r at 0, u at 3, v at 6, w at 9; epsilon's
//                 x, y, z side by side anywhere
//   limiter       one row of 5: r at 0, u at 1, v at 2, w at 3, epsilon at 4
#include <cstdint>

#include "core/kernel_forms.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"

struct zone_worker_t;
struct system_t;

using reconstruction_kernel_f = success_t (*)(zone_worker_t* worker, zone_range_t cells,
                                              const gradient_list_t& gradients, const limiter_list_t& limited);

// A gradient kernel and a limiter kernel, and their fused kernel when the
// pair has one. Chosen once per batch.
struct reconstruction_pair_t {
  gradient_kernel_f gradient;
  limiter_kernel_f limiter;
  reconstruction_kernel_f fused;  // null: the two kernels one after the other

  // The gradients of `gradients`, then the limiter values of `limited`
  // (whose gradient slots are those of `gradients` where the fused kernel
  // serves them). The limiter does not run when the gradients fail.
  success_t run(zone_worker_t* worker, zone_range_t cells, const gradient_list_t& gradients,
                const limiter_list_t& limited) const
  {
    if (fused) return fused(worker, cells, gradients, limited);
    return gradient(worker, cells, gradients) && limiter(worker, cells, limited);
  }
  // The same over a range of cells of a limiter kind: the fused kernel in
  // one call (it reads back nothing it wrote), the two kernels chunk by
  // chunk as sys_uns_reconstruct_by_chunks runs them.
  success_t run_by_chunks(zone_worker_t* worker, zone_range_t cells, std::int32_t limiter_kind,
                          const gradient_list_t& gradients, const limiter_list_t& limited) const
  {
    if (fused) return fused(worker, cells, gradients, limited);
    return sys_uns_reconstruct_by_chunks(cells, limiter_kind, [&](zone_range_t chunk) {
      return gradient(worker, chunk, gradients) && limiter(worker, chunk, limited);
    });
  }
};

// The variable lists the fused kernels serve, with their layouts (above);
// two_scalars: any two variables, each value, gradient and limiter field
// with its own base and stride (the k-omega pair's k and omega), computed
// one after the other rather than in lanes.
enum class reconstruction_layout_e { mean_flow, equilibrium_gas, two_scalars };
inline constexpr int RECONSTRUCTION_LAYOUTS = 3;

// The pair of two table entries (g_gradient_table, g_limiter_table or
// g_limiter_table_stack), with the fused kernel of the pairs that have one
// for the variables of `layout`.
reconstruction_pair_t sys_uns_reconstruction_pair(gradient_kernel_f gradient, limiter_kernel_f limiter,
                                                  reconstruction_layout_e layout = reconstruction_layout_e::mean_flow);

// Whether the system's gradient and limiter (by its cell gradient and its
// limiter kind) compute each cell from the values of the cell, its face
// neighbours and its faces' nodes alone, reading back no gradient they
// wrote: the pairs that have a fused kernel. The other pairs run the limiter
// after the gradients of a chunk of cells, and some limiters read the
// gradients or node records of the cells around.
bool sys_uns_reconstruction_cellwise(const system_t* system);

// Whether the pair's run takes its fused kernel for these lists on the
// worker's zone: the pair has one and the lists' slots lie as its layout
// has them.
bool sys_uns_reconstruction_fuses(zone_worker_t* worker, const reconstruction_pair_t& pair,
                                  const gradient_list_t& gradients, const limiter_list_t& limited);

