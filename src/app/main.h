#pragma once
// The run sequence of the program: start-up, the solver of the rank's
// designation, and the shutdown.
#include <cstdint>
#include <cstdio>

#include "solver/solver.h"

// One option pass of the start-up, run in table order.
struct main_pass_t {
  const char* name;
  int (*fn)(void* arg);
};

inline constexpr int MAIN_OPTION_PASSES = 17;

// The steps of the run sequence that end it in their own way, and the option
// passes in their fixed order. main_ops_default() fills the table with the
// program's own operations; kavex_main reads it once per step.
struct main_ops_t {
  int (*parallel_init)(int* argc, char*** argv);
  int (*parallel_set_default_designation)();
  int (*solver_alloc_work)(int value, solver_t* solver);
  int (*global_print_reference_values)(std::FILE* stream);
  int (*unique_print)(std::FILE* stream, void* unused);
  int (*petsc_finalize)();
  int (*solver_main_finite_volume)(main_args_t* args);
  int (*solver_main_finite_elements)(main_args_t* args);
  int (*cluster_read)(void* unused);
  int (*cluster_split)(void* unused);
  int (*cluster_read_parts)(void* unused);
  main_pass_t passes[MAIN_OPTION_PASSES];
};

main_ops_t main_ops_default();

// Runs the whole program and returns the process exit status: 0 for a run,
// help, listing or conversion that succeeded, 1 for any failure.
int kavex_main(int argc, char** argv, const main_ops_t* ops);

int global_clear_exchange_lists();
// Start-up: world rank 0's cluster names and grid signatures, stored on every
// other rank with store. Collective over the world; 1 when every rank stored
// every entry (the caller agrees the flag).
int main_spread_cluster_names(int (*store)(std::uint32_t id, const char* name));
void main_set_fpu();
// Lets writes beyond the file-size limit fail (EFBIG) instead of ending the process.
void main_ignore_file_size_signal();

// Start-up: the geometry of every zone, the run's bounding box and from it
// the dimension of the case (message 160). 1 on success.
int main_dimension_test();
