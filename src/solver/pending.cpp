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

int system_time_march_is_implicit(int code) { return (code >= 6 && code <= 9) || (code >= 12 && code <= 27); }
int system_time_march_is_petsc(int code) { return code >= 22 && code <= 27; }
int system_time_march_is_petsc_single_pass(int code) { return code == 27; }

int system_time_march_rk_kind(int code)
{
  switch (code) {
    case 12:
    case 16:
      return 1;
    case 9:
    case 13:
    case 17:
    case 20:
    case 21:
    case 23:
    case 24:
    case 25:
    case 26:
      return 2;
    case 4:
    case 5:
      return 3;
    default:
      return 0;
  }
}
int system_table_init() { return 1; }
void system_table_free() {}

void system_petsc_help(std::FILE*) {}
