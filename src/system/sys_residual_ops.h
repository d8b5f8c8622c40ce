#pragma once
// The residual operations every finite-volume system installs alike, given
// what its own model differs in.
//
// sys_install_residual_operations puts into the system's slots
//   - the initialisation of the cells', nodes' and faces' functions (the
//     cells' and faces' of the model, the nodes' shared);
//   - where the model sums forces on walls, its force summation and the
//     boundaries' mass-flow integrals;
//   - where the system keeps a right-hand side: the cells' and faces'
//     residual, its geometric conservation term on a moving grid, the
//     clearing of the right-hand side and increment, the explicit increment
//     and the residual norm.
// sys_install_positivity_check puts the check of the coming update that
// fits the run's time march: the single pass's where the model has one, the
// Runge-Kutta stage's from the start state, the time-accurate step's, or the
// steady update's.
#include "core/kernel_forms.h"
struct system_t;

struct sys_residual_ops_t {
  system_op_f cell_funcs;
  system_op_f face_funcs;
  system_op_f force_summation = SYSTEM_OP_NONE;  // none: the model sums no wall forces
};

void sys_install_residual_operations(system_t* system, const sys_residual_ops_t& model);

struct sys_positivity_checks_t {
  system_op_f steady;
  system_op_f from_start;
  system_op_f time_accurate;
  system_op_f single_pass = nullptr;  // none: the single pass checks as its update kind says
};

void sys_install_positivity_check(system_t* system, const sys_positivity_checks_t& checks);

// The initial states of a model: the steady forms, or the dual-time forms
// that also fill the time levels.
struct sys_initial_states_t {
  system_op_f freestream, domain;
  system_op_f freestream_unsteady, domain_unsteady;
};

void sys_install_initial_states(system_t* system, const sys_initial_states_t& states, bool unsteady);
