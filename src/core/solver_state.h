#pragma once
// The state of the solvers that the layers below the solver read: per
// designation, the storage tables of the zone arrays and the halo exchange
// lists, and what the solver reports of the current step.
#include <cstdint>
#include <vector>

#include "core/parallel.h"

inline constexpr int SOLVER_EXCHANGE_LISTS = 10;

struct solver_exchange_t {
  std::uint64_t count[SOLVER_EXCHANGE_LISTS];
  std::uint32_t* index[SOLVER_EXCHANGE_LISTS];
};

// Slot kinds of the storage tables: no array, an array of the zone's own
// (-2 and -1 alike), or k >= 0 to share the array of slot k.
inline constexpr std::int32_t SLOT_UNSET = -4;
// The union of the packed and the expanded values of every system: the last
// 104 hold the multi-component conserved set (system/sys_mcg_slots.h).
inline constexpr int SOLVER_CELL_SLOTS = 1588;
inline constexpr int SOLVER_NODE_SLOTS = 185;
inline constexpr int SOLVER_FACE_SLOTS = 11;
// Work slots: per-entity values of the kernels beyond the packed ones,
// numbered like the cell slots. A claim says per which entity the slot holds
// its doubles: one per node or one per face (an alias k >= 0 shares slot k's).
inline constexpr int SOLVER_WORK_SLOTS = SOLVER_CELL_SLOTS;
inline constexpr std::int32_t SLOT_WORK_PER_NODE = -5;
inline constexpr std::int32_t SLOT_WORK_PER_FACE = -6;

// The PETSc rows of a designation: N global and n local block rows (one per
// own cell of the finite-volume zones) and, per local row, the number of
// distinct column blocks on this rank (the row's own block included) and on
// other ranks, from which the matrices are preallocated exactly.
struct solver_petsc_t {
  std::uint32_t N;
  std::uint32_t n;
  std::vector<std::int32_t> rank_diag;
  std::vector<std::int32_t> rank_off_diag;
};

struct solver_t {
  int in_use;  // a system running on this designation was declared
  int ndesignations;
  int designations[3];
  solver_petsc_t petsc;
  std::int32_t cell_slots[SOLVER_CELL_SLOTS];
  std::int32_t node_slots[SOLVER_NODE_SLOTS];
  std::int32_t face_slots[SOLVER_FACE_SLOTS];
  std::int32_t work_slots[SOLVER_WORK_SLOTS];
  int diamond;  // prepare the diamond face-gradient stencils
};

struct solver_report_t {
  // Counters of the time loop: the 1-based iteration (a steady run adds the
  // loaded sequence) and physical step (a run with physical steps adds it).
  std::uint32_t iteration;
  std::uint32_t step;
  std::int32_t save_last;  // counter of the last restart save
  double dt;               // physical step size of the current step, copied at its start
  // Smallest local time step of the iteration and where it is (zonal cell,
  // input-grid cell, zone), and the largest eddy viscosity likewise.
  double timestep_min;
  std::int32_t timestep_min_cell;
  std::int32_t timestep_min_orig;
  std::int32_t timestep_min_zone;
  double mut_max;
  std::int32_t mut_max_cell;
  std::int32_t mut_max_orig;
  std::int32_t mut_max_zone;
  // Surface sums of the iteration over every rank: totals and one record of
  // 25 per boundary condition.
  double sums[25];
  std::vector<double> bc_sums;
  double petsc_mem_usage;
  double petsc_mem_malloc;
  double dualtime;      // physical time of the current step
  // Runge-Kutta stage of the iteration, 0 first (its coefficients are the
  // stage context of core/march.h).
  std::uint32_t stage;
  std::uint32_t positivity_reports;  // reports of the current positivity pass on this rank
  std::uint32_t positivity_scaled;   // cells of the pass whose increment a share of it replaced (this rank)
  // 1 while the start of a steady PETSc march at second order takes
  // first-order face states at its shocks (the limiters' values there are
  // 0, system/sys_uns_limiter.h); the same on every rank.
  std::int32_t shocks_first_order;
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
