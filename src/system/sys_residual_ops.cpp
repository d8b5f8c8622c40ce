/*
 * Fills a system's operation table from three independent entry points, each writing the entries
 * of its own concern. Shared operations are entered directly, while the caller's structs supply
 * those that differ by model. The grid-motion flag and the time march are read as globals at
 * installation, so both must be settled before these calls.
 */
#include "system/sys_residual_ops.h"

#include "core/global_settings.h"
#include "core/march.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_forces.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_residual.h"
#include "system/system_update.h"
#include "zone/zone_fptr.h"

namespace {

// SOLVER_CELL_SLOTS is the size of the cell table, one past its last slot, and so marks a set the
// system does not keep.
bool keeps(const system_t* system, system_set_e set) { return system->sets[set] != SOLVER_CELL_SLOTS; }

void install_right_hand_side(system_op_f* ops)
{
  ops[FPTR_SYSTEM_CELL_RHS] = sys_uns_cell_residual;
  ops[FPTR_SYSTEM_FACE_RHS] = sys_uns_face_residual;
  // On a fixed grid this entry is left as it was, not cleared.
  if (g_moving_grid) ops[FPTR_SYSTEM_CELL_GCL] = sys_uns_cell_add_rhs;
  ops[FPTR_SYSTEM_CELL_INIT_RHS] = system_zero_rhs;
  ops[FPTR_SYSTEM_CELL_INIT_DQ] = system_zero_dq;
  ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ] = sys_uns_cell_scale_rhs_to_dq;
  ops[FPTR_SYSTEM_CELL_CALC_RESIDUAL] = sys_uns_cell_residual_norm;
}

}  // namespace

void sys_install_residual_operations(system_t* system, const sys_residual_ops_t& model)
{
  system_op_f* ops = system->ops;
  ops[FPTR_SYSTEM_CELL_INIT_FUNCS] = model.cell_funcs;
  ops[FPTR_SYSTEM_NODE_INIT_FUNCS] = sys_uns_node_funcs;
  ops[FPTR_SYSTEM_FACE_INIT_FUNCS] = model.face_funcs;
  if (model.force_summation != SYSTEM_OP_NONE) {
    ops[FPTR_SYSTEM_FACE_FORCE_SUMMATION] = model.force_summation;
    ops[FPTR_SYSTEM_FACE_MASSFLOW_SUMMATION] = sys_uns_bc_surface_integrals;
  }
  if (keeps(system, SYSTEM_SET_RHS)) install_right_hand_side(ops);
}

void sys_install_positivity_check(system_t* system, const sys_positivity_checks_t& checks)
{
  const march_properties_t& march = march_properties(g_time_march);
  // A reference into the table, so each branch below installs its check directly.
  system_op_f& op = system->ops[FPTR_SYSTEM_CELL_POSITIVITY];
  // The single pass goes first because its march also has an update kind; without a check of its
  // own it falls through to the one for that kind.
  if (march.single_pass && checks.single_pass) op = checks.single_pass;
  else if (march.update == MARCH_UPDATE_FROM_START) op = checks.from_start;
  else if (march.update == MARCH_UPDATE_TIME_ACCURATE) op = checks.time_accurate;
  else op = checks.steady;
}

void sys_install_initial_states(system_t* system, const sys_initial_states_t& states, bool unsteady)
{
  system->ops[FPTR_SYSTEM_CELL_INIT_FREESTREAM] = unsteady ? states.freestream_unsteady : states.freestream;
  system->ops[FPTR_SYSTEM_CELL_INIT_DOMAIN] = unsteady ? states.domain_unsteady : states.domain;
}
