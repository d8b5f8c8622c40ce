#pragma once
// Solver-driver services the spine calls before the solver modules are built.
// The records hold only the fields the spine and the parsers use so far; the
// solver issue completes them. The functions do nothing and succeed.
#include <cstdint>
#include <cstdio>

#include "core/kernel_forms.h"
#include "core/parallel.h"
#include "zone/zone_fptr.h"

struct zone_worker_t;

struct main_args_t {
  int argc;
  char** argv;
};

inline constexpr int SOLVER_EXCHANGE_LISTS = 10;

struct solver_exchange_t {
  std::uint64_t count[SOLVER_EXCHANGE_LISTS];
  std::uint32_t* index[SOLVER_EXCHANGE_LISTS];
};

// Slot kinds of the storage tables: no array, an array of the zone's own
// (-2 and -1 alike), or k >= 0 to share the array of slot k.
inline constexpr std::int32_t SLOT_UNSET = -4;
inline constexpr int SOLVER_CELL_SLOTS = 1484;
inline constexpr int SOLVER_NODE_SLOTS = 185;
inline constexpr int SOLVER_FACE_SLOTS = 8;

struct solver_t {
  int in_use;  // a system running on this designation was declared
  int ndesignations;
  int designations[3];
  std::int32_t cell_slots[SOLVER_CELL_SLOTS];
  std::int32_t node_slots[SOLVER_NODE_SLOTS];
  std::int32_t face_slots[SOLVER_FACE_SLOTS];
};

struct solver_report_t {
  double dualtime;      // physical time of the current step
  std::uint32_t stage;  // Runge-Kutta stage of the iteration, 0 first
};

struct solver_state_t {
  solver_t solver[PARALLEL_MAX];
  solver_exchange_t exchange[PARALLEL_MAX];
  solver_report_t report;
};

extern solver_state_t g_solver;


inline constexpr int SYSTEM_VARIABLE_SETS = 18;

struct system_t {
  void (*dimension_hook)(system_t* system);
  int limiter;
  std::uint32_t neq;
  const char* name;
  std::int32_t designation;    // PARALLEL_SOLVER_FV or PARALLEL_SOLVER_FE
  std::uint32_t global_index;  // position among all systems: its kernel set in a zone
  system_op_f ops[FPTR_SYSTEM_MAX];
  std::int32_t sets[SYSTEM_VARIABLE_SETS];  // first slots of the variable sets s0 .. s17
  std::int32_t implicit_jacobi;
  std::int32_t test_linear_solver;
};


// What a time-march code of the solve options implies.
int system_time_march_is_implicit(int code);
int system_time_march_is_petsc(int code);
int system_time_march_is_petsc_single_pass(int code);
int system_time_march_rk_kind(int code);

int solver_init();
void solver_free();
int solver_alloc_work(int value, solver_t* solver);
int solver_main_finite_volume(main_args_t* args);
int solver_main_finite_elements(main_args_t* args);

int system_init();
void system_free();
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
int system_table_init();
void system_table_free();

// Help printer of the "--petsc" options, called by the help texts.
void system_petsc_help(std::FILE* stream);
