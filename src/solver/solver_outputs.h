#pragma once
// What the finite-volume loop calls beside its zone tasks: the halo
// exchanges, restart loads and saves, plots, tables and point clouds, the
// wall distance and the run log.
//
// The writers and readers live in layers above the solver; the program
// binds them once at start-up (solver_bind_services). An unbound service
// has nothing to do (no plot, no table, no point cloud), except a restart
// load, which is refused at set-up without a reader.
#include <cstdio>

#include "core/status.h"
#include "solver/solver.h"

enum solver_exchange_e : int {
  SOLVER_EXCHANGE_SYNC = 0,         // build the exchange maps (once, at set-up)
  SOLVER_EXCHANGE_PETSC_INDEX = 1,  // the halo cells' PETSc indices
  SOLVER_EXCHANGE_GEOMETRY = 2,     // volumes and wall distances
  SOLVER_EXCHANGE_Q = 3,            // every system's state
  SOLVER_EXCHANGE_PACKED = 4,       // the packed values (gradients, limiters)
};

struct solver_services_t {
  // Loads the restart named by the load path; sets the run's load sequence.
  int (*load_restart)();
  // Saves the restart set of the finite-volume systems.
  int (*save_restart)(unsigned sequence, long counter, int dual);
  // Plots and tables due at counter (or pending); 1 when nothing is due.
  int (*print_and_table)(long counter, int plot_pending, int table_pending);
  // Binds the plot and table variables once the storage is known.
  int (*bind_outputs)();
  // Whether a plot or table item reads a right-hand side (the residual).
  int (*outputs_read_residual)();
  int (*point_clouds)();
  // The restart of the finite-element systems (their node sets): the save
  // of the set at a counter, and the load by the set-up of the
  // finite-element run (sets the run's load sequence).
  int (*save_restart_fe)(unsigned sequence, long counter);
  int (*load_restart_fe)();
};

void solver_bind_services(const solver_services_t& services);
const solver_services_t& solver_services();

// The halo exchange of the designation (collective; the agreed flag).
success_t solver_exchange(solver_exchange_e what);
success_t solver_load_restart();
success_t solver_bind_outputs();
success_t solver_point_clouds();

// The restart save when due: at a multiple of the save interval or when
// asked (the report's save_pending), once per counter, never with
// "--no.restart.save". Collective; the agreed flag.
success_t solver_outputs();
// The same for the finite-element run: its restart set when due.
success_t solver_outputs_finite_elements();
// The finite-element restart load of the set-up (nothing without a reader
// or without a load path).
int solver_load_restart_finite_elements();
// Whether a plot or table reads a right-hand side: the right-hand side at
// an iteration's end must then be that of its last stage.
bool solver_outputs_read_residual();
// Plots and tables when due; the pending requests are cleared.
success_t solver_print_and_table();
// The wall distance by the solve options' method (none: nothing to do).
success_t solver_wall_distance();
// Appends the run's header to "global.log" under the save path (world rank
// 0 writes; collective over every rank of the world). 0 after message 14.
success_t solver_global_log(main_args_t* args);

// A log written by a flow's and a solid's ranks side by side belongs to
// the group whose systems it shows (core/system_list.h): the others skip
// it. A log that shows both is refused (message 3). The check agrees its
// flag; solver_log_owned is this rank's answer.
struct log_t;
bool solver_log_owned(const log_t* log);
int solver_check_log_owners();
