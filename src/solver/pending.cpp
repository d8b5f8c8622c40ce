#include "solver/pending.h"

#include <vector>

solver_state_t g_solver;

namespace {

std::vector<system_t*> g_pending_systems[6];

}  // namespace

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
  for (auto& list : g_pending_systems) list.clear();
  return 1;
}
void system_free()
{
  for (auto& list : g_pending_systems) list.clear();
}
std::uint32_t system_count(int list)
{
  return list >= 0 && list < 6 ? static_cast<std::uint32_t>(g_pending_systems[list].size()) : 0;
}
system_t* system_get(int list, std::uint32_t index) { return g_pending_systems[list][index]; }
std::uint32_t system_count_designated() { return system_count(parallel_designation()); }
system_t* system_get_designated(std::uint32_t index) { return system_get(parallel_designation(), index); }

void system_pending_add(system_t* system)
{
  system->global_index = static_cast<std::uint32_t>(g_pending_systems[PARALLEL_ALL].size());
  g_pending_systems[system->designation].push_back(system);
  g_pending_systems[PARALLEL_SOLVER_ANY].push_back(system);
  g_pending_systems[PARALLEL_ALL].push_back(system);
}

void system_pending_defaults(system_t* system)
{
  for (auto& op : system->ops) op = system_fptr_dummy_f;
  for (auto& set : system->sets) set = SOLVER_CELL_SLOTS;
}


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
