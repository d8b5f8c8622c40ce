/*
 * Ties the equilibrium-gas flow systems to their boundary conditions. The type table gives its
 * built entries one installer, which hangs three hooks on a system: the choice of a face kernel,
 * the making of a condition's state record and a check per cluster. The record hook turns a
 * condition's parameters into a gas state, and the cluster check tests the stored records against
 * the gas tables, so it needs them filled first.
 */
#include "bc/bc_eqb_system.h"

#include <cstdio>

#include "bc/bc_eqb.h"
#include "core/bc_list.h"
#include "core/log.h"
#include "core/parallel.h"
#include "gas/eos.h"
#include "gas/hype_table.h"
#include "grid/cluster.h"
#include "models/sys_eqb.h"
#include "models/sys_eqb_freestream.h"
#include "models/sys_mf_cell.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"

zone_kernel_f sys_uns_compressible_fluid_eqb_face_boundary_condition_(zone_worker_t*, std::uint64_t flags,
                                                                     std::uint32_t type, int bc, int moving)
{
  if (type != CELL_TYPE_GHOST) return ZONE_KERNEL_NONE;  // an interior or halo face: no ghost to fill
  // The sign is tested before the cast, so a negative index never reaches bc_get; moving faces
  // have no kernel here and are refused too.
  if (moving || bc < 0 || static_cast<std::uint32_t>(bc) >= bc_count()) return SYS_UNS_UNSUPPORTED;
  return bc_eqb_faces_kernel(bc_get(static_cast<std::uint32_t>(bc))->type, (flags & BCF_T_GIVEN) != 0);
}

// Nothing is written to first or second until the state has been computed and, for the free
// stream, accepted, so a refused call leaves both records as they were. second may be null;
// otherwise it gets the same state.
success_t bc_eqb_state_record(zone_worker_t* w, bc_param_t* param, double* first, double* second, int freestream)
{
  const eos_t* eos = w->eos;
  if (!eos || !param || !first) return 0;
  double state[EQB_STATE_SIZE] = {};
  if (!sys_uns_compressible_fluid_eqb_init_freestream(eos, w->molecular, param, state)) return 0;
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
  // A case that checks one value fills the other coordinate with the first value of its table
  // axis, so that a record value the ghost does not take over plays no part in the test. Without a
  // table the record's own value stands in.
  const hype_table_t* pT = eos->table_link[HYPE_R_PT];
  switch (checked_of(bc)) {
    case checked_e::none: return 1;
    case checked_e::pressure:
      return sys_eqb_in_table(eos, HYPE_R_PT, "-p", "-T", s.p, pT ? pT->axis[1].first : s.T, reason);
    case checked_e::temperature:
      return sys_eqb_in_table(eos, HYPE_R_PT, "-p", "-T", pT ? pT->axis[0].first : s.p, s.T, reason);
    case checked_e::state:
      // The density and energy test is tried only after pressure and temperature pass, so a
      // refusal gives the reason of the first test that failed.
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
    // A condition without a record is passed over, and a refused one does not end the loop, so one
    // run names every condition whose record is out of range.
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
  // Run before the return expression so that a failed outlet check cannot short-circuit it: both
  // checks get to report in the same run.
  const int records = check_records(w);
  return sys_mf_check_massflow_outlets() && records;
}

void bc_eqb_install_dispatch(system_t* system)
{
  system->select.boundary = sys_uns_compressible_fluid_eqb_face_boundary_condition_;
  system->init_state = bc_eqb_state_record;
  system->cluster_setup = bc_eqb_cluster_setup;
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

// The table has static storage, so the span stays valid for the whole run.
std::span<const system_type_t> bc_eqb_system_types() { return kTypes; }
