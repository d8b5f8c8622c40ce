#include "models/bc_eqb_system.h"

#include <cmath>
#include <cstdio>

#include "bc/bc_ghosts.h"
#include "core/bc_list.h"
#include "core/log.h"
#include "core/parallel.h"
#include "gas/eos.h"
#include "gas/hype_table.h"
#include "grid/cluster.h"
#include "models/bc_eqb.h"
#include "models/sys_eqb.h"
#include "models/sys_eqb_freestream.h"
#include "models/sys_mf_cell.h"
#include "system/phys_table.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_stack.h"

// Every boundary kernel (of the fixed grid) reads the interior cell's
// expanded values and the condition's state and writes the ghost's state
// and expanded values.
zone_kernel_f sys_uns_compressible_fluid_eqb_face_boundary_condition_(zone_worker_t* w, std::uint64_t flags,
                                                                     std::uint32_t type, int bc, int moving)
{
  if (type != CELL_TYPE_GHOST) return ZONE_KERNEL_NONE;  // an interior or halo face: no ghost to fill
  if (moving || bc < 0 || static_cast<std::uint32_t>(bc) >= bc_count()) return SYS_UNS_UNSUPPORTED;
  return zone_choose_windowed(
      w, bc_eqb_faces_kernel(bc_get(static_cast<std::uint32_t>(bc))->type, (flags & BCF_T_GIVEN) != 0));
}

success_t bc_eqb_state_record(zone_worker_t* w, bc_param_t* param, double* first, double* second, int freestream)
{
  const eos_t* eos = w->eos;
  if (!eos || !param || !first) return 0;
  double state[EQB_STATE_SIZE] = {};
  if (!sys_uns_compressible_fluid_eqb_init_freestream(eos, w->molecular, param, state, sys_uns_carries_tke(w->system)))
    return 0;
  // The free stream within the tables before the gas is bound to it: refused
  // once (by the first cluster), naming the value.
  if (freestream && !sys_eqb_freestream_in_tables(eos, state, !w->cluster || w->cluster->position == 0)) return 0;
  const bc_eqb_state_t s{state[MF_STATE_R], state[MF_STATE_P], state[MF_STATE_T], state[MF_STATE_U],
                         state[MF_STATE_V], state[MF_STATE_W], state[MF_STATE_E], state[MF_STATE_H],
                         state[MF_STATE_C], state[EQB_STATE_EPSILON]};
  bc_eqb_store_record(s, first);
  if (second) bc_eqb_store_record(s, second);
  return 1;
}

namespace {

enum class checked_e { none, pressure, temperature, state };

// What a condition's ghost can take over from its record.
checked_e checked_of(const bc_t* bc)
{
  switch (bc->type) {
    case BC_FIXED:
    case BC_INLET:
    case BC_INOUT:
    case BC_STAGNATION_INLET: return checked_e::state;
    case BC_OUTLET: return checked_e::pressure;
    case BC_NOSLIP_WALL:
    case BC_AUTOMATIC_WALL_FUNCTION:
    case BC_NICHOLS_WALL_FUNCTION: return bc->param.T.given ? checked_e::temperature : checked_e::none;
    default: return checked_e::none;
  }
}

// The record of condition b within the gas's tables; the reason otherwise.
int record_in_tables(const eos_t* eos, const bc_t* bc, const bc_eqb_state_t& s, char* reason)
{
  const hype_table_t* pT = eos->table_link[HYPE_R_PT];
  switch (checked_of(bc)) {
    case checked_e::none: return 1;
    case checked_e::pressure:
      return sys_eqb_in_table(eos, HYPE_R_PT, "-p", "-T", s.p, pT ? pT->axis[1].first : s.T, reason);
    case checked_e::temperature:
      return sys_eqb_in_table(eos, HYPE_R_PT, "-p", "-T", pT ? pT->axis[0].first : s.p, s.T, reason);
    case checked_e::state:
      return sys_eqb_in_table(eos, HYPE_R_PT, "-p", "-T", s.p, s.T, reason) &&
             sys_eqb_in_table(eos, HYPE_P_REPSILON, "density", "internal energy", s.r, s.epsilon, reason);
  }
  return 1;
}

int check_records(const zone_worker_t* w)
{
  const eos_t* eos = w->eos;
  if (!eos) return 1;
  int ok = 1;
  for (std::uint32_t b = 0; b < bc_count(); ++b) {
    const double* record = bc_cluster_record(w->cluster, b);
    const bc_t* bc = bc_get(b);
    char reason[160];
    if (!record || record_in_tables(eos, bc, bc_eqb_state_of_record(record), reason)) continue;
    char line[256];
    std::snprintf(line, sizeof line, "--bc -name %s", bc->name);
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 4, line, reason);
    ok = 0;
  }
  return ok;
}

}  // namespace

success_t bc_eqb_cluster_setup(zone_worker_t* w)
{
  // Once per run: the records are the same in every cluster, the outlet
  // check is over every zone of the rank.
  if (w->cluster && w->cluster->position != 0) return 1;
  const int records = check_records(w);
  return sys_mf_check_massflow_outlets() && records;
}

namespace {

// The equilibrium-gas state of a cell's conserved values (its turbulent
// kinetic energy k held).
bc_eqb_state_t state_of_conserved(const eos_t* eos, const double Q[5], double k)
{
  bc_eqb_state_t s{};
  s.r = Q[0];
  s.u = Q[1] / Q[0], s.v = Q[2] / Q[0], s.w = Q[3] / Q[0];
  s.E = Q[4] / Q[0];
  s.epsilon = s.E - 0.5 * (s.u * s.u + s.v * s.v + s.w * s.w) - k;
  s.p = eos->p_repsilon(eos, s.r, s.epsilon);
  s.T = eos->T_repsilon(eos, s.r, s.epsilon);
  s.c = eos->c_repsilon(eos, s.r, s.epsilon);
  s.H = s.E + s.p / s.r;
  return s;
}

using eqb_ghost_f = unsigned (*)(const bc_eqb_env_t&, const double*, const bc_eqb_state_t&, const bc_eqb_state_t&,
                                 bc_eqb_state_t*);

// How the ghost of an outlet, inlet or in-out face moves with its cell:
// dQ_ghost / dQ_own by central differences of the kind's ghost function over
// the cell's five conserved values (the gas's tables have no derivatives of
// their own); none where the prescribed inflow is supersonic, which copies
// the BC state.
bool ghost_response(zone_worker_t* w, std::uint32_t, std::uint32_t own, std::uint32_t ghost, const double n[3],
                    double* B)
{
  const auto* words = static_cast<const flag_word_t*>(w->zone->cell_flags.data);
  const std::uint64_t kind = words[ghost].flags & (BCF_OUTLET | BCF_INLET | BCF_INOUT);
  const std::int16_t condition = w->zone->grid.uns.cell.data[ghost].bc_index;
  if (!kind || condition < 0 || !w->eos) return false;
  const double* record = bc_cluster_record(w->cluster, static_cast<std::uint32_t>(condition));
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  if (!record || !q) return false;
  const bc_eqb_state_t e = bc_eqb_state_of_record(record);
  const eqb_ghost_f ghost_of = (kind & BCF_INOUT)    ? bc_eqb_inout_ghost
                               : (kind & BCF_OUTLET) ? bc_eqb_outlet_ghost
                                                     : bc_eqb_inlet_ghost;
  const bool inflow = (kind & BCF_INLET) || ((kind & BCF_INOUT) && e.u * n[0] + e.v * n[1] + e.w * n[2] < 0.0);
  if (inflow && e.u * n[0] + e.v * n[1] + e.w * n[2] < -e.c) return false;
  const double* Q = q.of(own);
  const double k = sys_eqb_tke_t::of(w).k(own, Q[0]);
  const bc_eqb_env_t env = bc_eqb_env(w->eos, k);
  const bc_eqb_state_t i = state_of_conserved(w->eos, Q, k);
  const double speed = std::sqrt(i.u * i.u + i.v * i.v + i.w * i.w) + i.c;
  const double scale[5] = {Q[0], Q[0] * speed, Q[0] * speed, Q[0] * speed, std::fabs(Q[4])};
  const auto ghost_of_conserved = [&](const double* Qs, double* G) {
    bc_eqb_state_t g;
    ghost_of(env, n, state_of_conserved(w->eos, Qs, k), e, &g);
    G[0] = g.r, G[1] = g.r * g.u, G[2] = g.r * g.v, G[3] = g.r * g.w, G[4] = g.r * g.E;
  };
  bc_ghost_response_by_differences<5>(Q, 5, scale, ghost_of_conserved, B);
  return true;
}

}  // namespace

void bc_eqb_install_dispatch(system_t* system)
{
  system->select.boundary = sys_uns_compressible_fluid_eqb_face_boundary_condition_;
  system->init_state = bc_eqb_state_record;
  system->cluster_setup = bc_eqb_cluster_setup;
  system->select.ghost_response = ghost_response;
}

namespace {

constexpr system_model_ctor_f kCtor = sys_uns_compressible_fluid_eqb_ctor;
constexpr system_install_f kBoundary = bc_eqb_install_dispatch;
constexpr system_install_f kMarch = sys_eqb_install_march_operations;
constexpr int kFv = PARALLEL_SOLVER_FV;

// The k-omega equilibrium-gas flows take their eddy viscosity from a
// turbulence system declared after them.
const system_type_t kTypes[] = {
    {"eqb.inviscid", kFv, SYSTEM_PRE_FIRST, "-inviscid", kCtor, kBoundary, kMarch, nullptr, nullptr, nullptr},
    {"eqb.viscous", kFv, SYSTEM_PRE_FIRST, "-viscous", kCtor, kBoundary, kMarch, nullptr, nullptr, nullptr},
    {"eqb.tnt", kFv, SYSTEM_PRE_FIRST, "-tnt", kCtor, kBoundary, kMarch, nullptr, "turbulent.kw.tnt",
     "requires subsequent mean-flow tnt model system"},
    {"eqb.sst", kFv, SYSTEM_PRE_FIRST, "-sst", kCtor, kBoundary, kMarch, nullptr, "turbulent.kw.sst",
     "requires subsequent mean-flow sst model system"},
    system_type_unbuilt("eqb.sa", kFv, SYSTEM_PRE_FIRST_NO_WALL_FUNCTION, "-sa", system_type_refuse_spalart_allmaras),
};

}  // namespace

std::span<const system_type_t> bc_eqb_system_types() { return kTypes; }
