// The initial flow field of the mean-flow systems whose model has no cell
// initialisation of its own yet: the free stream everywhere, then the
// initial domains in the order they were declared.
#include <algorithm>
#include <cmath>

#include "bc/bc_mf.h"
#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "gas/eos.h"
#include "models/sys_mf_freestream.h"
#include "grid/cluster.h"
#include "solver/solver_outputs.h"
#include "system/cluster_pass.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"

namespace {

// A system counts as mean flow when its complete_state pointer is this very function, so the test
// follows the bound model code and not a name or an index.
bool is_mean_flow(const system_t* s) { return s->complete_state == sys_uns_compressible_fluid_mean_flow_init_freestream; }

// The conserved state (r, r u, r v, r w, r E) of a parameter block: p and T
// default to the free stream's where the block does not give them.
void conserved_of(system_t* system, const eos_t* eos, const bc_param_t& block, const double* freestream, double q[5])
{
  double state[MF_STATE_SIZE];
  for (int k = 0; k < MF_STATE_SIZE; ++k) state[k] = freestream[k];
  // The initialiser takes a pointer it may write through, so it gets a copy and the caller's block
  // stays as it was.
  bc_param_t copy = block;
  (void)sys_uns_compressible_fluid_mean_flow_init_freestream(system, eos, &copy, state, 0);
  const double r = state[MF_STATE_R], u = state[MF_STATE_U], v = state[MF_STATE_V], w = state[MF_STATE_W];
  q[0] = r;
  q[1] = r * u;
  q[2] = r * v;
  q[3] = r * w;
  // The state holds the energy without its kinetic part, which is added here before scaling by
  // density. With r = 2, u = 3, v = w = 0 and a state energy of 10, q becomes (2, 6, 0, 0, 2 * (10
  // + 4.5) = 29).
  q[4] = r * (state[MF_STATE_E] + 0.5 * (u * u + v * v + w * w));
}

enum class part_e { freestream, domains };

// Writes one of the two layers of the initial field for one system. It returns 0 without an
// equation of state, without storage for Q or when the free stream cannot be completed, all before
// a cell is touched. A system that brings its own initialisation counts as success.
success_t initialize_mean_flow(zone_worker_t* w, system_t* system, part_e part)
{
  eos_t* eos = w->eos;
  zone_t* zone = w->zone;
  if (!eos) return 0;
  const zone_set_view_t qv = zone_set_view_of(zone, zone_kernel_set_of(zone, system), system->neq, ZONE_SET_Q);
  if (!qv) return 0;
  double freestream[MF_STATE_SIZE] = {};
  freestream[MF_STATE_P] = g_freestream.p.value;
  freestream[MF_STATE_T] = g_freestream.T.value;
  if (!sys_mf_complete_freestream(system, eos, freestream)) return 0;
  // Only the own cells, numbered from 0 up to this bound, are written; halo copies keep what they
  // hold.
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  if (part == part_e::freestream) {
    // Each layer tests its own slot of the operation table, so a model may supply one of the two
    // and leave the other to this code.
    if (system->ops[FPTR_SYSTEM_CELL_INIT_FREESTREAM] != SYSTEM_OP_NONE) return 1;
    double q[5];
    conserved_of(system, eos, g_freestream, freestream, q);
    for (std::uint32_t c = 0; c < own; ++c)
      for (int k = 0; k < 5; ++k) qv.of(c)[k] = q[k];
    return 1;
  }
  if (system->ops[FPTR_SYSTEM_CELL_INIT_DOMAIN] != SYSTEM_OP_NONE) return 1;
  const zone_cell_geometry_t g = zone_cell_geometry(zone);
  // A later domain overwrites an earlier one: a cell inside domains 0 and 2 ends with the state of
  // domain 2.
  for (std::uint32_t d = 0; d < domain_count(); ++d) {
    const domain_t* domain = domain_get(d);
    if (!domain->init) continue;
    double q[5];
    // Values the domain leaves out fall back to the free stream, not to what an earlier domain put
    // in the cell.
    conserved_of(system, eos, domain->init->param, freestream, q);
    for (std::uint32_t c = 0; c < own; ++c) {
      // The cell's stored position alone decides, so a cell cut by the domain's edge takes the
      // state whole or not at all.
      if (!domain_is_point_in_domain(domain, g.of(c) + ZONE_CELL_X)) continue;
      for (int k = 0; k < 5; ++k) qv.of(c)[k] = q[k];
    }
  }
  return 1;
}

success_t initialize(zone_worker_t* w, part_e part)
{
  int ok = 1;
  for (std::uint32_t i = 0; i < system_count(w->designation); ++i) {
    system_t* s = system_get(w->designation, i);
    // The call stands before "&& ok" so that the remaining systems are still initialised after one
    // has failed.
    if (is_mean_flow(s)) ok = initialize_mean_flow(w, s, part) && ok;
  }
  return ok;
}

// The expanded state of a parameter block into a boundary record (element
// k of the record is stack slot k).
void record_of(system_t* system, const eos_t* eos, const bc_param_t& block, const double* freestream, double* record)
{
  double state[MF_STATE_SIZE];
  for (int k = 0; k < MF_STATE_SIZE; ++k) state[k] = freestream[k];
  bc_param_t copy = block;
  (void)sys_uns_compressible_fluid_mean_flow_init_freestream(system, eos, &copy, state, 0);
  double q[5];
  conserved_of(system, eos, block, freestream, q);
  // Dividing by density gives the total energy per mass, kinetic part included, which is what the
  // E and H slots take. With q[4] = 29, r = 2 and p = 8, E is 14.5 and H is 18.5.
  const double r = q[0], E = q[4] / r;
  for (int k = 0; k < 5; ++k) record[BC_MF_SLOT_R + k] = q[k];
  record[BC_MF_SLOT_P] = state[MF_STATE_P];
  record[BC_MF_SLOT_T] = state[MF_STATE_T];
  record[BC_MF_SLOT_U] = state[MF_STATE_U];
  record[BC_MF_SLOT_V] = state[MF_STATE_V];
  record[BC_MF_SLOT_W] = state[MF_STATE_W];
  record[BC_MF_SLOT_E] = E;
  record[BC_MF_SLOT_H] = E + state[MF_STATE_P] / r;
  record[BC_MF_SLOT_C] = state[MF_STATE_C];
}

}  // namespace

success_t solver_cluster_mean_flow_bc_states(zone_worker_t* w)
{
  cluster_t* cluster = w->cluster;
  for (std::uint32_t i = 0; i < system_count(w->designation); ++i) {
    system_t* s = system_get(w->designation, i);
    // Systems with an init_state of their own are passed over, and the equation of state is
    // demanded only once a system needs it.
    if (!is_mean_flow(s) || s->init_state) continue;
    if (!w->eos) return 0;
    double freestream[MF_STATE_SIZE] = {};
    freestream[MF_STATE_P] = g_freestream.p.value;
    freestream[MF_STATE_T] = g_freestream.T.value;
    if (!sys_mf_complete_freestream(s, w->eos, freestream)) return 0;
    // Conditions beyond the allocated records get none, which keeps the writes inside bc_states.
    const std::uint64_t n = std::min<std::uint64_t>(bc_count(), cluster->bc_states.count);
    for (std::uint32_t b = 0; b < n; ++b) {
      bc_param_t merged = g_freestream;
      cluster_bc_merge_freestream(&merged, &bc_get(b)->param);
      // The record size is known only at run time, so record b is found by bytes, at b *
      // elem_size.
      double* first = reinterpret_cast<double*>(static_cast<char*>(cluster->bc_states.data) +
                                                static_cast<std::size_t>(b) * cluster->bc_states.elem_size);
      record_of(s, w->eos, merged, freestream, first);
      // Each record holds two states CLUSTER_STATE_DOUBLES apart, and both start out equal.
      record_of(s, w->eos, merged, freestream, first + CLUSTER_STATE_DOUBLES);
    }
  }
  return 1;
}

// Must run before solver_zone_initialize_domains: it fills every own cell and would wipe out the
// domains' states.
success_t solver_zone_initialize_freestream(zone_worker_t* w) { return initialize(w, part_e::freestream); }
success_t solver_zone_initialize_domains(zone_worker_t* w) { return initialize(w, part_e::domains); }
