/*
 * Defines the solver state shared by the layers, zeroed at start.
 */
#include "core/solver_state.h"

solver_state_t g_solver;
