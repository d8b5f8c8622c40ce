#pragma once
// Solver-driver services the spine calls before the solver modules are built.
// The records hold only the fields the spine and the parsers use so far; the
// solver issue completes them. The functions do nothing and succeed.
#include <cstdint>
#include <cstdio>

#include "core/parallel.h"

struct main_args_t {
  int argc;
  char** argv;
};

inline constexpr int SOLVER_EXCHANGE_LISTS = 10;

struct solver_exchange_t {
  std::uint64_t count[SOLVER_EXCHANGE_LISTS];
  std::uint32_t* index[SOLVER_EXCHANGE_LISTS];
};

struct solver_t {
  int in_use;  // a system running on this designation was declared
  int ndesignations;
  int designations[3];
};

struct solver_state_t {
  solver_t solver[PARALLEL_MAX];
  solver_exchange_t exchange[PARALLEL_MAX];
};

extern solver_state_t g_solver;

struct system_t {
  void (*dimension_hook)(system_t* system);
  int limiter;
  std::uint32_t neq;
};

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
system_t* system_get_designated(std::uint32_t index);
int system_table_init();
void system_table_free();

int petsc_init(int argc, char** argv);
int petsc_finalize();

// Help printer of the "--petsc" options, called by the help texts.
void system_petsc_help(std::FILE* stream);
