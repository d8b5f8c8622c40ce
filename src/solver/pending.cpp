#include "solver/pending.h"

int solver_init()
{
  g_solver = solver_state_t{};
  for (solver_t& solver : g_solver.solver) {
    for (auto& k : solver.cell_slots) k = SLOT_UNSET;
    for (auto& k : solver.node_slots) k = SLOT_UNSET;
    for (auto& k : solver.face_slots) k = SLOT_UNSET;
  }
  return 1;
}
void solver_free() {}
int solver_alloc_work(int, solver_t*) { return 1; }
int solver_main_finite_volume(main_args_t*) { return 1; }
int solver_main_finite_elements(main_args_t*) { return 1; }

int system_init()
{
  system_list_clear();
  return 1;
}
void system_free() { system_list_clear(); }


void system_petsc_help(std::FILE*) {}
