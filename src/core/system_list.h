#pragma once
// The record of a system of equations and the lists of declared systems, by
// designation. The zones and the solver read them; the models fill them.
#include <cstdint>

#include "core/kernel_forms.h"

// Number of operation slots of a system; the zone layer numbers them.
inline constexpr int SYSTEM_OPERATION_SLOTS = 55;

inline constexpr int SYSTEM_VARIABLE_SETS = 18;

// Reconstruction settings of a system: the limiter kind (its entry of the
// limiter table) and the coefficients of the MLP and Venkatakrishnan
// limiters. Kernels receive a pointer to it.
struct limiter_settings_t {
  std::int32_t kind;
  double k1;
  double k2;
  double venka_k;
};

// Reference scales a system can hand to its limiter, one per limited variable.
inline constexpr int SYSTEM_REFERENCE_SCALES = 64;

struct system_t {
  void (*dimension_hook)(system_t* system);
  std::uint32_t neq;
  const char* name;
  std::int32_t designation;    // PARALLEL_SOLVER_FV or PARALLEL_SOLVER_FE
  std::uint32_t global_index;  // position among all systems: its kernel set in a zone
  system_op_f ops[SYSTEM_OPERATION_SLOTS];
  std::int32_t sets[SYSTEM_VARIABLE_SETS];  // first slots of the variable sets s0 .. s17
  std::int32_t implicit_jacobi;
  std::int32_t test_linear_solver;

  // Second-order reconstruction: the cell-gradient method (entry of the
  // gradient table), the limiter and its coefficients, the reference
  // magnitude of every limited variable and the reference length.
  std::int32_t cell_gradient;
  limiter_settings_t limiter;
  double reference_scale[SYSTEM_REFERENCE_SCALES];
  double reference_length;
};

std::uint32_t system_count_designated();
// Declared systems of a list (0 finite volume, 1 finite elements, 4 both, 5 all).
std::uint32_t system_count(int list);
system_t* system_get(int list, std::uint32_t index);
system_t* system_get_designated(std::uint32_t index);
// Until the system registry exists: enters a filled record in the lists of
// its designation and of 4 and 5, sets its global index; the caller keeps it.
void system_pending_add(system_t* system);
// Fills every operation slot with the no-op and marks every set absent.
void system_pending_defaults(system_t* system);
// Empties every list; the records stay with their owners.
void system_list_clear();
