/*
 * Creates the systems, owns their records and walks them. Both constructors go through
 * make_system, which registers the name, runs the model constructor and then enters the record in
 * the lists, taking the name back if the constructor fails. g_owned_systems owns the storage while
 * the lists point into it, so both are cleared together and grow in step. system_install_march
 * comes later, once the march is known, and system_pass runs a callback over one designation.
 */
#include "solver/system.h"

#include "core/log.h"
#include "core/parallel.h"
#include "core/status.h"
#include "core/global_settings.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "system/phys_table.h"
#include "system/system_update.h"
#include "zone/zone.h"

namespace {

// The records of the declared systems and the names they point to; a record
// is allocated once and never moves.
struct owned_system_t {
  system_t record;
  std::string name;
  std::uint32_t id;  // the id of its unique-name entry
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
  // The lists go first because they point into the records that the next line destroys.
  system_list_clear();
  g_owned_systems.clear();
}

namespace {

system_t* make_system(std::uint32_t id, const char* name, int row, const system_type_t* type,
                      system_model_ctor_f ctor, const char* line, const std::vector<std::string>& args)
{
  auto owned = std::make_unique<owned_system_t>();
  owned->record = system_t{};
  owned->name = name;
  owned->id = id;
  system_t* system = &owned->record;
  system_pending_defaults(system);
  // The flow model set by the pending defaults is kept across the reset of the whole model.
  const system_flow_model_t flow = system->model.flow;
  system->model = sys_uns_model_defaults();
  system->model.flow = flow;
  system->type = type;
  system->name = owned->name.c_str();
  system->designation = row;
  // The constructor names the system in the plot, table and log columns it
  // adds: its index among all systems, as system_pending_add sets it.
  system->global_index = system_count(PARALLEL_ALL);
  // The entry stores the index the record will take in g_owned_systems at the push_back below.
  if (!unique_add(id, static_cast<std::uint32_t>(g_owned_systems.size()), UNIQUE_SYSTEM, owned->name.c_str()))
    return nullptr;
  if (!ctor(system, line, args)) {
    (void)unique_remove(owned->name.c_str());
    // Returning here destroys the record along with owned, so a failing constructor must not leave
    // its address anywhere.
    return nullptr;
  }
  system_pending_add(system);
  g_owned_systems.push_back(std::move(owned));
  return system;
}

}  // namespace

system_t* system_ctor(std::uint32_t id, const char* name, const system_type_t* type, const char* line,
                      const std::vector<std::string>& args)
{
  system_t* system = make_system(id, name, type->row, type, type->ctor, line, args);
  if (system && type->install_boundary) type->install_boundary(system);
  return system;
}

system_t* system_ctor(std::uint32_t id, const char* name, int row, system_model_ctor_f ctor, const char* line,
                      const std::vector<std::string>& args)
{
  return make_system(id, name, row, system_type_of_ctor(ctor), ctor, line, args);
}

void system_install_march(system_t* system)
{
  const system_type_t* type = system->type;
  if (type && type->install_march)
    type->install_march(system);
  else
    system_install_update_operations(system);
  // Boundary operations go in after the march's own; for a system built from a registered type
  // this is a repeat run.
  if (type && type->install_boundary) type->install_boundary(system);
}

success_t system_pass(const char* file, long line, int designation, system_pass_f callback, void* user)
{
  zone_worker_t w{};
  w.designation = designation;
  w.user = user;
  int ok = 1;
  const std::uint32_t n = system_count(designation);
  for (std::uint32_t i = 0; i < n; ++i) {
    system_t* system = system_get(designation, i);
    w.system = system;
    // With no equation of state selected, both context pointers are null and the callback has to
    // cope.
    w.eos = g_eos_index >= 0 ? eos_get(static_cast<std::uint32_t>(g_eos_index)) : nullptr;
    w.molecular = w.eos && w.eos->molecular >= 0 ? molecular_get(static_cast<std::uint32_t>(w.eos->molecular)) : nullptr;
    if (!callback(&w, system)) {
      if (ok) status_push(file, line, __func__, "system pass", 1);
      ok = 0;
    }
  }
  return mpi_and_reduce_own(ok);
}

int system_print_summary(std::FILE* stream)
{
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  log_section(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, "SYSTEM");
  const std::uint32_t n = system_count(PARALLEL_SOLVER_ANY);
  for (std::uint32_t i = 0; i < n; ++i) {
    const system_t* system = system_get(PARALLEL_SOLVER_ANY, i);
    // The global index doubles as the position in g_owned_systems because make_system takes it
    // just before appending; out of range, the id shows as 0.
    const std::uint32_t id = system->global_index < g_owned_systems.size() ? g_owned_systems[system->global_index]->id : 0;
    log_fprintf_local(stream, LOG_LEVEL_INF, 98, static_cast<long>(i), system->name, static_cast<long>(id));
    if (system->print_summary) (void)system->print_summary(system, stream);
  }
  return 1;
}

