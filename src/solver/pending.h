#pragma once
// Solver-driver services the spine calls before the solver modules are built.
// The records hold only the fields the spine and the parsers use so far; the
// solver issue completes them. The functions do nothing and succeed.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// A model constructor: reads the system's words from the collected words of
// its "--system" line (the line itself only for messages), fills the record
// and requests storage. 1, or 0 after a reported error.
using system_model_ctor_f = int (*)(system_t* system, const char* line, const std::vector<std::string>& args);

// Creates a system of row (PARALLEL_SOLVER_FV or PARALLEL_SOLVER_FE) with the
// record defaults, registers its name (kind UNIQUE_SYSTEM), runs the model
// constructor and enters the system in the lists. Null after a reported
// error (a duplicate name, a failed constructor); the record then is gone.
system_t* system_ctor(std::uint32_t id, const char* name, int row, system_model_ctor_f ctor, const char* line,
                      const std::vector<std::string>& args);

int system_init();
void system_free();

// Help printer of the "--petsc" options, called by the help texts.
void system_petsc_help(std::FILE* stream);
