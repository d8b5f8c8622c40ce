/*
 * Keeps six lists of pointers to the declared systems, from which the other functions count, fetch
 * and classify them. A record first gets its defaults, then its designation and its other
 * settings, and only then enters the lists through system_pending_add. That call puts the same
 * pointer into three lists, so a change to a record shows through each of them.
 */
#include "core/system_list.h"

#include <cfloat>
#include <vector>

#include "core/parallel.h"
#include "core/solver_state.h"

namespace {

std::vector<system_t*> g_pending_systems[6];

}  // namespace

void system_list_clear()
{
  for (auto& list : g_pending_systems) list.clear();
}

std::uint32_t system_count(int list)
{
  // A list number outside 0 to 5 counts as empty, so a loop bounded by this count never reaches
  // system_get, which checks neither the list nor the index.
  return list >= 0 && list < 6 ? static_cast<std::uint32_t>(g_pending_systems[list].size()) : 0;
}
system_t* system_get(int list, std::uint32_t index) { return g_pending_systems[list][index]; }
int system_output_owner(const int* systems, std::size_t n)
{
  int owner = -1;
  for (std::size_t k = 0; k < n; ++k) {
    // Indices that name no system have no vote: {-1, 2} is decided by system 2 alone.
    if (systems[k] < 0 || static_cast<std::uint32_t>(systems[k]) >= system_count(PARALLEL_ALL)) continue;
    const int d = system_get(PARALLEL_ALL, static_cast<std::uint32_t>(systems[k]))->designation;
    // The owner is -1 until the first valid index sets it; designations 0, 0, 1 keep 0 twice and
    // then return -2.
    if (owner >= 0 && owner != d) return -2;
    owner = d;
  }
  if (owner >= 0) return owner;
  if (system_count(PARALLEL_SOLVER_FV) > 0) return PARALLEL_SOLVER_FV;
  return system_count(PARALLEL_SOLVER_FE) > 0 ? PARALLEL_SOLVER_FE : -1;
}

std::uint32_t system_count_designated() { return system_count(parallel_designation()); }
system_t* system_get_designated(std::uint32_t index) { return system_get(parallel_designation(), index); }

void system_pending_add(system_t* system)
{
  // Both positions are list sizes read before the pushes; read afterwards they would be one too
  // high. After one finite-volume and one finite-element system, a second finite-volume one gets
  // global_index 2 and designation_index 1.
  system->global_index = static_cast<std::uint32_t>(g_pending_systems[PARALLEL_ALL].size());
  system->designation_index = static_cast<std::uint32_t>(g_pending_systems[system->designation].size());
  g_pending_systems[system->designation].push_back(system);
  g_pending_systems[PARALLEL_SOLVER_ANY].push_back(system);
  g_pending_systems[PARALLEL_ALL].push_back(system);
}

void system_pending_defaults(system_t* system)
{
  system->type = nullptr;
  // Clears the whole model block, so the flow values set further down must stay after it; an
  // energy_component left at 0 would name a real component instead of none.
  system->model = system_model_t{};
  system->init_state = nullptr;
  system->cluster_setup = nullptr;
  system->update_iteration = nullptr;
  system->variable_names = nullptr;
  for (auto& op : system->ops) op = system_fptr_dummy_f;
  for (auto& set : system->sets) set = SOLVER_CELL_SLOTS;
  system->cell_gradient = 4;             // Green-Gauss by nodes
  system->limiter = {8, 5.0, 5.0, 5.0};  // venka.3d
  for (double& s : system->reference_scale) s = 1.0;
  system->reference_length = 1.0;
  system->select = {};
  system->b_loc = nullptr;
  system->damp_convection = 1.0;
  system->closed_totals = 0;
  system->frozen = 0;
  system->viscous_model = -1;
  system->model.flow.wall_convection_diagonal = 2;
  system->model.flow.energy_component = -1;
  system->face_gradient = 1;  // diamond
  system->damp_diffusion = 1.0;
  system->relax = {1.0, 0, 1.0, 1.0, 0};
  // No finite residual lies below this threshold, so a system that sets none of its own cannot
  // meet it.
  system->convergence = -DBL_MAX;
  system->res_ref = 0.0;
  system->time = 0.0;
  system->dt = 0.0;
  system->res = 0.0;
  system->res_count = 0;
  system->res_max = 0.0;
  system->res_min = DBL_MAX;
  for (int k = 0; k < 3; ++k) system->res_max_where[k] = system->res_min_where[k] = 0;
  system->linres = 0.0;
  system->linres_count = 0;
  system->relax_adaptive_floor = 0.0;
  system->relax_adaptive_span = 0.0;
  system->model.flow.rossow_delta = 0.02;
  system->ramp = {1, 1.0, 1.0, 0};
  system->ramp_value = 1.0;
  system->log_petsc_residual = 0;
  // Overwrites the handles without destroying PETSc objects, so the record must not hold live ones
  // here.
  for (petsc_system_t& p : system->petsc_system) p = petsc_system_t{};
  for (double*& b : system->b_loc_table) b = nullptr;
  system->petsc_active = 0;
  system->petsc_iters = 0;
  system->petsc_residual = 0.0;
  system->petsc_rhs2 = 0.0;
  system->first_slot = 0;
  system->node_slot = SOLVER_NODE_SLOTS;
  system->relax_map_slot = SOLVER_CELL_SLOTS;
  system->print_summary = nullptr;
  system->complete_state = nullptr;
}

system_gas_e system_flow_gas()
{
  system_gas_e gas = SYSTEM_GAS_PERFECT;
  for (std::uint32_t i = 0; i < system_count(PARALLEL_SOLVER_FV); ++i) {
    const system_gas_e own = system_get(PARALLEL_SOLVER_FV, i)->model.gas;
    // Systems without a gas leave the earlier choice standing: gases 2, -1 in declaration order
    // give 2.
    if (own != SYSTEM_GAS_NONE) gas = own;
  }
  return gas;
}
