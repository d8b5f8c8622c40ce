#pragma once
// The state of the solvers that the layers below the solver read: per
// designation, the storage tables of the zone arrays and the halo exchange
// lists, and what the solver reports of the current step.
#include <cstdint>

#include "core/parallel.h"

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
// Work slots: per-entity scratch of the kernels, numbered like the cell slots.
inline constexpr int SOLVER_WORK_SLOTS = 1484;

struct solver_t {
  int in_use;  // a system running on this designation was declared
  int ndesignations;
  int designations[3];
  std::int32_t cell_slots[SOLVER_CELL_SLOTS];
  std::int32_t node_slots[SOLVER_NODE_SLOTS];
  std::int32_t face_slots[SOLVER_FACE_SLOTS];
  std::int32_t work_slots[SOLVER_WORK_SLOTS];
  int diamond;  // prepare the diamond face-gradient stencils
};

struct solver_report_t {
  double dualtime;      // physical time of the current step
  std::uint32_t stage;  // Runge-Kutta stage of the iteration, 0 first
  // Coefficients of the current stage's update, q = c2 q_RK + c1 relax dq + c3 q
  // (1, 0, 1 for a plain step).
  double stage_c1;
  double stage_c2;
  double stage_c3;
  std::uint32_t positivity_reports;  // reports of the current positivity pass on this rank
  // Outputs asked for off their intervals (the run-time control file, the
  // end of the run); the output functions clear them.
  std::int32_t table_pending;
  std::int32_t plot_pending;
  std::int32_t save_pending;
  // The counter the intervals divide (iterations of a steady run, physical
  // steps otherwise) and the number put into restart names (the counter
  // with "-save.sequential", else 0).
  std::uint32_t counter;
  std::int32_t save_sequence;
};

struct solver_state_t {
  solver_t solver[PARALLEL_MAX];
  solver_exchange_t exchange[PARALLEL_MAX];
  solver_report_t report;
};

extern solver_state_t g_solver;
