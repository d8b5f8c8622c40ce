#include "models/sys_mf_positivity.h"

#include "models/sys_flow_positivity.h"

#include <cmath>

#include "core/log.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "gas/eos.h"
#include "grid/cluster.h"
#include "system/sys_uns_flags.h"
#include "system/system_update.h"
#include "zone/zone_stack.h"

namespace {

using flow_positivity::failure_t;
using flow_positivity::update_e;

bool positive(double x) { return x > 0.0 && std::isfinite(x); }

// The perfect gas: a positive, finite density, energy, pressure and
// temperature and finite momenta (message 54).
struct mf_check_t {
  failure_t operator()(const zone_worker_t* w, std::uint32_t, const double s[5]) const
  {
    const eos_t* eos = w->eos;
    const double p = eos->p_cons(eos, s[0], s[1], s[2], s[3], s[4], 0.0);
    const double T = eos->T(eos, s[0], p);
    if (!positive(s[0])) return {"density", s[0]};
    if (!std::isfinite(s[1])) return {"momentum-x", s[1]};
    if (!std::isfinite(s[2])) return {"momentum-y", s[2]};
    if (!std::isfinite(s[3])) return {"momentum-z", s[3]};
    if (!positive(s[4])) return {"energy", s[4]};
    if (!positive(p)) return {"pressure", p};
    if (!positive(T)) return {"temperature", T};
    return {};
  }
};

template <update_e Form>
success_t positivity(zone_worker_t* w, zone_range_t range, int solution_dropped = -1)
{
  return flow_positivity::positivity<Form>(w, range, mf_check_t{}, solution_dropped);
}

}  // namespace

success_t sys_uns_compressible_fluid_mf_cell_positivity(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_rkq(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::q_based>(w, range);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_explicit(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::time_accurate>(w, range);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 0);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_yz(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 1);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xz(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 2);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xy(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 3);
}
