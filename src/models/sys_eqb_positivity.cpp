/*
 * Tests whether an updated equilibrium-gas state is still physical, one cell at a time. Each
 * exported kernel picks an update form and passes a checker to the shared flow_positivity driver,
 * which is handed the cell range and the checker. The checker takes the five conserved values,
 * derives internal energy, pressure and temperature from them through the worker's gas, and
 * returns the first failure met, or an empty one for a good state. Its tests run in dependency
 * order, since later quantities are computed from earlier ones.
 */
#include "models/sys_eqb_positivity.h"

#include <cmath>

#include "flux/flx_trb_coming.h"
#include "gas/eos.h"
#include "gas/hype_table.h"
#include "gas/hype_table_lookup.h"
#include "models/sys_eqb.h"
#include "models/sys_flow_positivity.h"

namespace {

using flow_positivity::failure_t;
using flow_positivity::update_e;

// The candidate's k: what the coming update of the turbulence system leaves
// (flux/flx_trb_coming.h) over the candidate's density, 0 where the flow's
// energy carries none.
template <update_e Form>
struct eqb_check_t {
  flx_trb_kw_coming_k_t coming;
  static eqb_check_t of(const zone_worker_t* w)
  {
    return {sys_eqb_carries_tke(w->system) ? flx_trb_kw_coming_k_t::of(w) : flx_trb_kw_coming_k_t{}};
  }
  failure_t operator()(const zone_worker_t* w, std::uint32_t i, const double s[5]) const
  {
    constexpr int kStateMessage = Form == update_e::q_based ? 54 : 55;
    const double r = s[0];
    // Written as a negated comparison so that a NaN density fails too, as do zero and negative
    // ones; the division by r below relies on this.
    if (!(r > 0.0)) return {"density", r, kStateMessage};
    if (std::isnan(s[1])) return {"momentum-x", s[1], kStateMessage};
    if (std::isnan(s[2])) return {"momentum-y", s[2], kStateMessage};
    if (std::isnan(s[3])) return {"momentum-z", s[3], kStateMessage};
    const eos_t* eos = w->eos;
    const double k = coming.k(i, r);
    const double inv = 1.0 / r;
    // The conserved values are divided by r first: with s = {2, 6, 0, 0, 20} and k = 0, E = 10 and
    // u = 3, leaving epsilon = 10 - 4.5 = 5.5.
    const double epsilon = eos->epsilon_E(eos, s[4] * inv, s[1] * inv, s[2] * inv, s[3] * inv, k);
    if (std::isnan(epsilon)) return {"Internal Energy", epsilon, 55};
    const double* x = zone_cell_geometry(w->zone).of(i) + ZONE_CELL_X;
    const auto cell = static_cast<std::int32_t>(i);
    // Comes before the p and T evaluations, so they are reached only with a pair that passed.
    if (!hype_table_check_bounds(cell, eos, x, HYPE_P_REPSILON, "density", "internal energy", r, epsilon))
      return {"internal energy", epsilon, 55, true};
    const double p = eos->p_repsilon(eos, r, epsilon), T = eos->T_repsilon(eos, r, epsilon);
    if (!hype_table_check_bounds(cell, eos, x, HYPE_R_PT, "pressure", "temperature", p, T))
      return {"temperature", T, 55, true};
    if (!(p > 0.0)) return {"pressure", p, 55};
    if (!(T > 0.0)) return {"temperature", T, 55};
    return {};
  }
};

template <update_e Form>
success_t positivity(zone_worker_t* w, zone_range_t range, int solution_dropped = -1)
{
  return flow_positivity::positivity<Form>(w, range, eqb_check_t<Form>::of(w), solution_dropped);
}

}  // namespace

success_t sys_uns_compressible_fluid_eqb_positivity(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range);
}
success_t sys_uns_compressible_fluid_eqb_positivity_rk(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::q_based>(w, range);
}
success_t sys_uns_compressible_fluid_eqb_positivity_explicit(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::time_accurate>(w, range);
}
success_t sys_uns_compressible_fluid_eqb_positivity_petsc(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 0);
}
success_t sys_uns_compressible_fluid_eqb_positivity_petsc_2d_yz(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 1);
}
success_t sys_uns_compressible_fluid_eqb_positivity_petsc_2d_xz(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 2);
}
// The last argument is 1, 2 or 3 for the yz, xz and xy planes, the index in s of the momentum
// normal to the plane.
success_t sys_uns_compressible_fluid_eqb_positivity_petsc_2d_xy(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 3);
}
