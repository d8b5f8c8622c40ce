/*
 * Decides from the function pointers in a system's operation slots whether a one-pass window may
 * run its right-hand side and its explicit stage. Both predicates read the slots and change
 * nothing, so an answer holds for the operations installed at the time of the call. An operation
 * that is not listed gives false.
 */
#include "system/sys_uns_windowed.h"

#include <algorithm>

#include "core/system_list.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_residual.h"
#include "system/system_update.h"
#include "zone/zone_fptr.h"

namespace {

bool one_of(system_op_f op, std::span<const system_op_f> forms)
{
  return std::find(forms.begin(), forms.end(), op) != forms.end();
}

}  // namespace

bool sys_uns_face_residual_windowed(const system_t* system)
{
  return system->ops[FPTR_SYSTEM_CELL_INIT_RHS] == system_zero_rhs &&
         system->ops[FPTR_SYSTEM_FACE_RHS] == sys_uns_face_residual;
}

bool sys_uns_stage_cells_windowed(const system_t* system, std::span<const system_op_f> checks,
                                  std::span<const system_op_f> realizability)
{
  const system_op_f* ops = system->ops;
  static constexpr system_op_f kIncrements[] = {
      sys_uns_cell_scale_rhs_to_dq,            sys_uns_cell_scale_rhs_to_dq_2d_yz,
      sys_uns_cell_scale_rhs_to_dq_2d_xz,      sys_uns_cell_scale_rhs_to_dq_2d_xy,
      sys_uns_cell_scale_rhs_to_dq_dual,       sys_uns_cell_scale_rhs_to_dq_dual_2d_yz,
      sys_uns_cell_scale_rhs_to_dq_dual_2d_xz, sys_uns_cell_scale_rhs_to_dq_dual_2d_xy,
      sys_uns_cell_scale_rhs_to_dq_physical};
  // The updates from a PETSc solution array are not listed, so a system that uses one answers
  // false.
  static constexpr system_op_f kUpdates[] = {system_forward_rk, system_forward_explicit, system_forward};
  const system_op_f realize = ops[FPTR_SYSTEM_CELL_REALIZABILITY];
  // Realizability may be an empty slot or a listed operation. With the default empty span one_of
  // finds no match, so just the empty slot passes.
  return ops[FPTR_SYSTEM_CELL_RHS] == sys_uns_cell_residual && ops[FPTR_SYSTEM_CELL_RHS_TRANSFORM] == SYSTEM_OP_NONE &&
         one_of(ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ], kIncrements) &&
         ops[FPTR_SYSTEM_CELL_CALC_RESIDUAL] == sys_uns_cell_residual_norm &&
         ops[FPTR_SYSTEM_CELL_LHS_TRANSFORM] == SYSTEM_OP_NONE && ops[FPTR_SYSTEM_CELL_ADAPTIVE_DQ] == SYSTEM_OP_NONE &&
         one_of(ops[FPTR_SYSTEM_CELL_POSITIVITY], checks) && one_of(ops[FPTR_SYSTEM_CELL_FORWARD_DQ], kUpdates) &&
         (realize == SYSTEM_OP_NONE || one_of(realize, realizability));
}
