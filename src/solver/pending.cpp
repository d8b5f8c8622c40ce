#include "solver/pending.h"

solver_state_t g_solver;

int solver_init()
{
  g_solver = solver_state_t{};
  return 1;
}
void solver_free() {}
int solver_alloc_work(int, solver_t*) { return 1; }
int solver_main_finite_volume(main_args_t*) { return 1; }
int solver_main_finite_elements(main_args_t*) { return 1; }

int system_init() { return 1; }
void system_free() {}
std::uint32_t system_count_designated() { return 0; }
std::uint32_t system_count(int) { return 0; }
system_t* system_get_designated(std::uint32_t) { return nullptr; }
int system_table_init() { return 1; }
void system_table_free() {}

int petsc_init(int, char**) { return 0; }
int petsc_finalize() { return 0; }

void system_petsc_help(std::FILE*) {}
