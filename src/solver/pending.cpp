#include "solver/pending.h"

#include <memory>

#include "core/log.h"
#include "core/unique.h"

int solver_init()
{
  g_solver = solver_state_t{};
  g_solver.report.stage_c1 = 1.0;
  g_solver.report.stage_c3 = 1.0;
  for (solver_t& solver : g_solver.solver) {
    for (auto& k : solver.cell_slots) k = SLOT_UNSET;
    for (auto& k : solver.node_slots) k = SLOT_UNSET;
    for (auto& k : solver.face_slots) k = SLOT_UNSET;
    for (auto& k : solver.work_slots) k = SLOT_UNSET;
  }
  return 1;
}
void solver_free() {}
int solver_alloc_work(int, solver_t*) { return 1; }
// The time loops are not built yet: a run that reaches them stops with a
// message and status 1 on every rank instead of ending as if it had computed.
int solver_main_finite_volume(main_args_t*)
{
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 12, "the finite-volume time loop (no flow can be computed yet)");
  return 0;
}

int solver_main_finite_elements(main_args_t*)
{
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 12, "the finite-element time loop");
  return 0;
}

namespace {

// The records of the declared systems and the names they point to.
struct owned_system_t {
  system_t record;
  std::string name;
};
std::vector<std::unique_ptr<owned_system_t>> g_owned_systems;

}  // namespace

int system_init()
{
  system_list_clear();
  g_owned_systems.clear();
  return 1;
}
void system_free()
{
  system_list_clear();
  g_owned_systems.clear();
}

system_t* system_ctor(std::uint32_t id, const char* name, int row, system_model_ctor_f ctor, const char* line,
                      const std::vector<std::string>& args)
{
  auto owned = std::make_unique<owned_system_t>();
  owned->record = system_t{};
  owned->name = name;
  system_t* system = &owned->record;
  system_pending_defaults(system);
  system->name = owned->name.c_str();
  system->designation = row;
  // The constructor names the system in the plot, table and log columns it
  // adds: its index among all systems, as system_pending_add sets it.
  system->global_index = system_count(PARALLEL_ALL);
  if (!unique_add(id, static_cast<std::uint32_t>(g_owned_systems.size()), UNIQUE_SYSTEM, owned->name.c_str()))
    return nullptr;
  if (!ctor(system, line, args)) {
    (void)unique_remove(owned->name.c_str());
    return nullptr;
  }
  system_pending_add(system);
  g_owned_systems.push_back(std::move(owned));
  return system;
}

