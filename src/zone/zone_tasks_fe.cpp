// The zone tasks of the finite-element solver: fixed sequences of sweeps over
// the numbered node operations and kernels, the shape functions of the
// cells, and the displacement steps of the grid movement. Every step runs
// even after an earlier one failed; the task returns the AND of all.
#include "core/global_settings.h"
#include "core/log.h"
#include "core/solver_state.h"
#include "zone/fe.h"
#include "zone/movement_nodes.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"

namespace {

#define SWEEP(sweep, ...) sweep(__FILE__, __LINE__, w, __VA_ARGS__)

constexpr std::size_t kNodeStride = 3;

// The three arrays of a node storage triple, or false when any is absent.
bool node_triple(zone_t* zone, std::uint32_t slot, zone_field_t out[3])
{
  for (std::uint32_t a = 0; a < 3; ++a) out[a] = zone->stack.node[slot + a];
  return out[0] && out[1] && out[2];
}

double* node_coordinates(zone_t* zone) { return zone->node_xyz; }

int internal_error(long line)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, line);
  return 0;
}

// The increments (and the accumulated displacements when asked) of a zone:
// a zone without nodes has nothing to move; one whose storage lacks them was
// given a grid step without the grid-movement system's storage.
enum class grid_arrays { none, ready, missing };

grid_arrays displacement_arrays(zone_t* zone, zone_field_t inc[3], zone_field_t acc[3])
{
  if (zone->nnodes == 0) return grid_arrays::none;
  if (!node_triple(zone, ZONE_NODE_DISPLACEMENT_INCREMENT, inc)) return grid_arrays::missing;
  if (acc && !node_triple(zone, ZONE_NODE_DISPLACEMENT, acc)) return grid_arrays::missing;
  if (acc && !node_coordinates(zone)) return grid_arrays::missing;
  return grid_arrays::ready;
}

// Increments along axes the surface may not recede on are dropped. A zone
// whose systems keep no masks has nothing to drop.
void apply_recession_masks(zone_t* zone)
{
  zone_field_t mask[3];
  zone_field_t inc[3];
  if (zone->nnodes == 0 || !node_triple(zone, ZONE_NODE_RECESSION_MASK, mask) ||
      !node_triple(zone, ZONE_NODE_DISPLACEMENT_INCREMENT, inc))
    return;
  fe_grid_apply_masks(zone->nnodes, mask, inc);
}

}  // namespace

success_t zone_initialize_ablation(zone_worker_t* w) { return SWEEP(zone_sweep_nodes, {FPTR_SYSTEM_NODE_INIT}); }

success_t zone_finite_elements_bc_init(zone_worker_t* w) { return SWEEP(zone_sweep_faces, {FPTR_SYSTEM_FACEF_INIT_BC}); }

success_t zone_calc_shape_functions(zone_worker_t* w)
{
  int ok = SWEEP(zone_sweep_all_cells_fn, fe_cell_shape_functions);
  if (g_ablation_axisymmetric == 1) ok = SWEEP(zone_sweep_all_cells_fn, fe_cell_volume_sum) && ok;
  return ok;
}

success_t zone_PACK_finite_elements(zone_worker_t* w)
{
  int ok = SWEEP(zone_sweep_node_kernels, {FPTR_NODE_XPND});
  ok = SWEEP(zone_sweep_cell_kernels, {FPTR_CELL_XPND}) && ok;
  ok = SWEEP(zone_sweep_node_kernels, {FPTR_NODE_PACK}) && ok;
  return SWEEP(zone_sweep_cell_kernels, {FPTR_CELL_PACK}) && ok;
}

success_t zone_RHS_finite_elements(zone_worker_t* w)
{
  if (g_solver.report.stage == 0) zone_reset_residual_statistics(w->zone, w->designation);
  int ok = SWEEP(zone_sweep_nodes, {FPTR_SYSTEM_NODE_INIT_RHS});
  ok = SWEEP(zone_sweep_nodes, {FPTR_SYSTEM_NODE_INIT_RESIDUAL}) && ok;
  ok = SWEEP(zone_sweep_nodes, {FPTR_SYSTEM_NODE_INIT_DQ}) && ok;
  if (g_recession == 1) apply_recession_masks(w->zone);
  ok = SWEEP(zone_sweep_node_kernels, {FPTR_NODE_RHS_SORC}) && ok;
  ok = SWEEP(zone_sweep_cell_kernels, {FPTR_CELL_RHS_SORC}) && ok;
  return SWEEP(zone_sweep_face_kernels, {FPTR_FACE_BOUNDARY_CONDITION}) && ok;
}

success_t zone_petsc_finite_elements_assemble(zone_worker_t* w)
{
  return SWEEP(zone_sweep_systems, {FPTR_SYSTEM_FE_ASSEMBLE});
}

success_t zone_petsc_finite_elements_get_solution(zone_worker_t* w)
{
  return SWEEP(zone_sweep_systems, {FPTR_SYSTEM_GET_SOLUTION});
}

success_t zone_LHS_finite_elements_explicit(zone_worker_t* w)
{
  return SWEEP(zone_sweep_node_kernels, {FPTR_NODE_LHS_EXPLICIT});
}

success_t zone_LHS_finite_elements_sweep(zone_worker_t* w) { return SWEEP(zone_sweep_node_kernels, {FPTR_NODE_LHS_PGS}); }

success_t zone_node_linres(zone_worker_t* w)
{
  zone_reset_linear_residuals(w->zone, w->designation, false);
  return SWEEP(zone_sweep_nodes, {FPTR_SYSTEM_NODE_SUM_LINRES});
}

success_t zone_node_copy_gauss_to_jacobi(zone_worker_t* w)
{
  return SWEEP(zone_sweep_node_kernels, {FPTR_NODE_COPY_GAUSS_TO_JACOBI});
}

success_t zone_finite_elements_calc_residual(zone_worker_t* w)
{
  return SWEEP(zone_sweep_nodes, {FPTR_SYSTEM_NODE_CALC_RESIDUAL});
}

success_t zone_node_forward(zone_worker_t* w) { return SWEEP(zone_sweep_nodes, {FPTR_SYSTEM_NODE_FORWARD_DQ}); }

success_t zone_node_copy_Q_to_RKn(zone_worker_t* w)
{
  return SWEEP(zone_sweep_nodes, {FPTR_SYSTEM_NODE_COPY_SOLUTION_RKN});
}

success_t zone_node_zero_grid(zone_worker_t* w)
{
  zone_field_t inc[3];
  switch (displacement_arrays(w->zone, inc, nullptr)) {
    case grid_arrays::none: return 1;
    case grid_arrays::missing: return internal_error(__LINE__);
    case grid_arrays::ready: break;
  }
  fe_grid_zero(w->zone->nnodes, inc);
  return 1;
}

success_t zone_node_load_grid(zone_worker_t* w)
{
  zone_field_t inc[3], acc[3];
  switch (displacement_arrays(w->zone, inc, acc)) {
    case grid_arrays::none: return 1;
    case grid_arrays::missing: return internal_error(__LINE__);
    case grid_arrays::ready: break;
  }
  fe_grid_load(w->zone->nnodes, node_coordinates(w->zone), kNodeStride, inc, acc);
  return 1;
}

success_t zone_node_update_grid(zone_worker_t* w)
{
  zone_field_t inc[3], acc[3];
  switch (displacement_arrays(w->zone, inc, acc)) {
    case grid_arrays::none: return 1;
    case grid_arrays::missing: return internal_error(__LINE__);
    case grid_arrays::ready: break;
  }
  fe_grid_update(w->zone->nnodes, node_coordinates(w->zone), kNodeStride, inc, acc);
  return 1;
}
