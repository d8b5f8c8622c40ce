// The PETSc solve of the mean-flow system: block rows from the stage's
// Jacobians, the right-hand side and the increment transfer.
#include "models/sys_mf_petsc.h"

#include <cstdint>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/petsc_hooks.h"
#include "models/jac_mf_maps.h"
#include "models/sys_mf_positivity.h"
#include "system/sys_uns_residual.h"
#include "system/system_update.h"
#include "models/sys_mf_implicit.h"
#include "system/sys_uns_implicit_petsc.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

// Like the other slot wrappers around the system layer here, this ignores the range: the layer
// gets the worker and the shape. All of them ask for the same shape, so allocation, rows,
// right-hand side and increment agree on the number of unknowns per cell.
success_t sys_uns_petsc_fill_row_mf(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_petsc_fill(w, sys_mf_implicit_shape(), true);
}

success_t sys_uns_petsc_set_rhs_mf(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_petsc_rhs(w, sys_mf_implicit_shape());
}

// Differs from sys_uns_petsc_fill_row_mf in the last flag alone. The single pass puts this form in
// the store slot.
success_t sys_uns_petsc_fill_row_jac_mf(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_petsc_fill(w, sys_mf_implicit_shape(), false);
}

namespace {

// Maps the cell blocks of a mapped PETSc array in place, linearised at the
// cell's state: the block widened to five values (0 at the dropped
// momentum), mapped, and narrowed again. Own cells of the range only.
template <void (*Map)(const zone_worker_t*, const double*, double*), system_petsc_array_e Which, int Dropped>
success_t map_petsc_blocks(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t Q = zone_set_view(w, ZONE_SET_Q);
  // An array that is not mapped is an error on any rank, even for an empty range, and is logged
  // before the operation fails.
  if (!Q || !system_petsc_array(w, Which)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  // The width has to match the block size the system was allocated with: four unknowns when a
  // momentum is dropped, otherwise five.
  constexpr std::uint32_t kWidth = Dropped ? 4 : 5;
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) {
    double* block = system_petsc_cell_block(w, Which, c, kWidth);
    // No block means the cell is not an own one. The loop header still advances c, so skipping
    // keeps the stride.
    if (!block) continue;
    double v[5];
    // j moves on only for kept entries. With Dropped = 2 a block (a, b, c, d) widens to (a, b, 0,
    // c, d). The leading test of Dropped is needed because in three dimensions Dropped is 0 and
    // would otherwise match the density entry.
    for (int e = 0, j = 0; e < 5; ++e) v[e] = Dropped && e == Dropped ? 0.0 : block[j++];
    // The map is linearised at Q, so Q must still hold the state the Jacobians were built from;
    // updating the cells first would change the result.
    Map(w, Q.of(c), v);
    for (int e = 0, j = 0; e < 5; ++e)
      if (!(Dropped && e == Dropped)) block[j++] = v[e];
  }
  return 1;
}

// Both orderings keep the x, y and z components at entries 1 to 3, so one Dropped index serves
// either direction.
constexpr auto kToPrimitive = jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p;
constexpr auto kToConservative = jac_mf_dq_r_u_v_w_p_to_r_ru_rv_rw_re;

}  // namespace

success_t system_rhs_conservative_to_primitive_petsc(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToPrimitive, SYSTEM_PETSC_RHS, 0>(w, r);
}
// The suffix names the plane that remains and the template number the momentum that is missing: yz
// goes with 1, xz with 2, xy with 3.
success_t system_rhs_conservative_to_primitive_petsc_2d_yz(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToPrimitive, SYSTEM_PETSC_RHS, 1>(w, r);
}
success_t system_rhs_conservative_to_primitive_petsc_2d_xz(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToPrimitive, SYSTEM_PETSC_RHS, 2>(w, r);
}
success_t system_rhs_conservative_to_primitive_petsc_2d_xy(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToPrimitive, SYSTEM_PETSC_RHS, 3>(w, r);
}
// The way back works on the solution array, not on the right-hand side, and has to come after the
// solve and before the update reads the increment.
success_t system_dq_primitive_to_conservative_petsc(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToConservative, SYSTEM_PETSC_SOLUTION, 0>(w, r);
}
success_t system_dq_primitive_to_conservative_petsc_2d_yz(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToConservative, SYSTEM_PETSC_SOLUTION, 1>(w, r);
}
success_t system_dq_primitive_to_conservative_petsc_2d_xz(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToConservative, SYSTEM_PETSC_SOLUTION, 2>(w, r);
}
success_t system_dq_primitive_to_conservative_petsc_2d_xy(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToConservative, SYSTEM_PETSC_SOLUTION, 3>(w, r);
}

success_t sys_uns_petsc_get_dq_mf(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_petsc_dq(w, sys_mf_implicit_shape());
}

success_t sys_uns_petsc_solve_mf(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_petsc_solve(w, sys_mf_implicit_shape());
}

success_t sys_uns_petsc_alloc_mf(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_petsc_alloc(w, sys_mf_implicit_shape());
}

// The PETSc operations go in last, so they stand in any slot that both calls set. The braced list
// is positional and its entries share one signature: two swapped by mistake would still compile.
void sys_mf_install_petsc(system_t* system)
{
  sys_mf_install_implicit(system);
  sys_uns_install_petsc(system, {sys_uns_petsc_solve_mf, sys_uns_petsc_alloc_mf, sys_uns_petsc_fill_row_mf,
                                 sys_uns_petsc_set_rhs_mf, sys_uns_petsc_get_dq_mf});
}

namespace {

// The forms of the single pass, one per missing momentum (0: three
// dimensions; 1, 2, 3: x, y, z missing).
struct single_pass_forms_t {
  // One type for all members, so the compiler cannot catch a table row whose entries are out of
  // order.
  system_op_f face_rhs, cell_rhs, gcl, positivity, forward, rhs_transform, dq_transform;
};

// The row number is the value of sys_mf_implicit_dropped_momentum, so the order of the rows is
// fixed: on an xy grid z is missing, which picks row 3.
const single_pass_forms_t kSinglePassForms[4] = {
    {sys_uns_petsc_face_residual, sys_uns_petsc_cell_residual, sys_uns_petsc_cell_add_rhs_block,
     sys_uns_compressible_fluid_mf_cell_positivity_petsc, system_forward_petsc_block,
     system_rhs_conservative_to_primitive_petsc, system_dq_primitive_to_conservative_petsc},
    {sys_uns_petsc_face_residual_2d_yz, sys_uns_petsc_cell_residual_2d_yz, sys_uns_petsc_cell_add_rhs_2d_yz,
     sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_yz, system_forward_petsc_block_2d_yz,
     system_rhs_conservative_to_primitive_petsc_2d_yz, system_dq_primitive_to_conservative_petsc_2d_yz},
    {sys_uns_petsc_face_residual_2d_xz, sys_uns_petsc_cell_residual_2d_xz, sys_uns_petsc_cell_add_rhs_2d_xz,
     sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xz, system_forward_petsc_block_2d_xz,
     system_rhs_conservative_to_primitive_petsc_2d_xz, system_dq_primitive_to_conservative_petsc_2d_xz},
    {sys_uns_petsc_face_residual_2d_xy, sys_uns_petsc_cell_residual_2d_xy, sys_uns_petsc_cell_add_rhs_2d_xy,
     sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xy, system_forward_petsc_block_2d_xy,
     system_rhs_conservative_to_primitive_petsc_2d_xy, system_dq_primitive_to_conservative_petsc_2d_xy},
};

// Decides both transforms of the single pass together. With only one of them, the solve and the
// update would disagree on whether the increment is primitive or conservative.
bool rossow_jacobian()
{
  return g_convection_jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH ||
         g_convection_jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF;
}

}  // namespace

// Starts from the full PETSc set-up and then overrides slots, so the call to sys_mf_install_petsc
// has to stay first. The grid's dimension and absent direction, the Jacobian choice and the
// moving-grid flag are read here once; changing them later does not change the installed
// operations.
void sys_mf_install_petsc_single_pass(system_t* system)
{
  sys_mf_install_petsc(system);
  const single_pass_forms_t& f = kSinglePassForms[sys_mf_implicit_dropped_momentum()];
  system_op_f* ops = system->ops;
  // Neither sweeps, nor a stored right-hand side, nor a dq set: the pass
  // adds the residual into b_loc and the update reads x_loc.
  ops[FPTR_SYSTEM_LHS_PGS] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_PETSC_STORE] = sys_uns_petsc_fill_row_jac_mf;
  ops[FPTR_SYSTEM_PETSC_STORE_RHS] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_PETSC_RESTORE] = SYSTEM_OP_NONE;
  // Clears the linear residual slots too, including those sys_mf_install_implicit fills when the
  // linear solver test is on.
  ops[FPTR_SYSTEM_CELL_INIT_LINRES] = ops[FPTR_SYSTEM_CALC_LINRES] = ops[FPTR_SYSTEM_CELL_SUM_LINRES] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_CELL_COPY_GAUSS_TO_JACOBI] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_FACE_RHS] = f.face_rhs;
  ops[FPTR_SYSTEM_CELL_RHS] = f.cell_rhs;
  // The grid-motion term is added only when the grid moves; on a fixed grid the slot stays empty.
  ops[FPTR_SYSTEM_CELL_GCL] = g_moving_grid ? f.gcl : SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_CELL_POSITIVITY] = f.positivity;
  ops[FPTR_SYSTEM_CELL_FORWARD_DQ] = f.forward;
  ops[FPTR_SYSTEM_CELL_RHS_TRANSFORM] = rossow_jacobian() ? f.rhs_transform : SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_CELL_LHS_TRANSFORM] = rossow_jacobian() ? f.dq_transform : SYSTEM_OP_NONE;
}
