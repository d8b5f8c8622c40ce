/*
 * Gathers, for one worker and its current march stage, the field views, stage coefficients and
 * solution vectors of a turbulence system, and sets a flag telling whether those its march form
 * needs are there. The second builder finds the k-omega system, hands it to the first and adds the
 * rho_k slot.
 */
#include "flux/flx_trb_coming.h"

#include "core/global_settings.h"
#include "core/march.h"
#include "flux/flx_trb_kw.h"
#include "system/sys_trb_slots.h"

flx_trb_kw_coming_t flx_trb_kw_coming_t::of(const zone_worker_t* w, const system_t* system)
{
  flx_trb_kw_coming_t v;
  // The index test must precede the pointer offset below; on failure v goes back as constructed.
  if (!system || !w->stage || system->global_index >= w->zone->kernels.count) return v;
  const auto* kernels = static_cast<const kernel_array_set_t*>(w->zone->kernels.data) + system->global_index;
  const std::uint32_t n = system->neq;
  const march_properties_t& march = march_properties(g_time_march);
  if (march.single_pass) v.form = form_e::single_pass;
  else if (march.update == MARCH_UPDATE_FROM_START) v.form = form_e::from_start;
  else if (march.update == MARCH_UPDATE_TIME_ACCURATE) v.form = form_e::time_accurate;
  v.q = zone_set_view_of(w->zone, kernels, n, ZONE_SET_Q);
  v.dq = zone_set_view_of(w->zone, kernels, n, ZONE_SET_DQ);
  v.rk = zone_set_view_of(w->zone, kernels, n, ZONE_SET_RKN);
  v.records = w->zone->grid.uns.cell.data;
  // Only c1 is relaxed: a stage c1 of 0.5 with omega 0.8 gives 0.4, but stays 0.5 in a
  // time-accurate march.
  const double relax = v.form == form_e::time_accurate ? 1.0 : system->relax.omega;
  v.c1 = w->stage->c1 * relax;
  v.c2 = w->stage->c2;
  v.c3 = w->stage->c3;
  for (int e = 0; e < 2; ++e) v.x[e] = system->petsc_system[e].x_loc;
  // Only these two forms also require the ZONE_SET_RKN view.
  const bool start = v.form == form_e::from_start || v.form == form_e::time_accurate;
  if (v.form == form_e::single_pass)
    v.ready = v.q && v.x[0] && v.x[1];
  else
    v.ready = v.q && v.dq && (!start || v.rk);
  return v;
}

flx_trb_kw_coming_k_t flx_trb_kw_coming_k_t::of(const zone_worker_t* w)
{
  const system_t* trb = flx_trb_kw_system(w);
  // A null trb is passed on, since the callee tests it.
  flx_trb_kw_coming_k_t v{flx_trb_kw_coming_t::of(w, trb), {}};
  if (trb) v.rho_k = w->pack->cell[ZONE_SLOT_RHO_K];
  return v;
}
