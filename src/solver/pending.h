#pragma once
// Solver-driver services the spine calls before the solver modules are built.
// The records hold only the fields the spine and the parsers use so far; the
// solver issue completes them. The functions do nothing and succeed.
#include <cstdint>
#include <cstdio>

#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"

struct main_args_t {
  int argc;
  char** argv;
};

int solver_init();
void solver_free();
int solver_alloc_work(int value, solver_t* solver);
int solver_main_finite_volume(main_args_t* args);
int solver_main_finite_elements(main_args_t* args);

int system_init();
void system_free();

// Help printer of the "--petsc" options, called by the help texts.
void system_petsc_help(std::FILE* stream);
