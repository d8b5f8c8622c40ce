#include "models/sys_mcg_expand.h"

#include <cmath>

#include "flux/flx_mf_state.h"
#include "gas/eos_mcg.h"
#include "grid/cluster.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"

void sys_mcg_expand_one(const mcg_view_t& v, std::uint32_t c, const double* q, double rho_k, bool viscous)
{
  const mcg_t* gas = v.gas;
  mcg_scratch_t Y(v.ns);
  double r = 0.0;
  for (std::uint32_t s = 0; s < v.ns; ++s) r += q[MCG_Q_SPECIES + s];
  const double inv = 1.0 / r;
  for (std::uint32_t s = 0; s < v.ns; ++s) Y[s] = q[MCG_Q_SPECIES + s] * inv;
  const double u = q[0] * inv, vv = q[1] * inv, ww = q[2] * inv, E = q[3] * inv;
  const double eps = eos_mcg_epsilon_E(nullptr, E, u, vv, ww, rho_k * inv);
  const double T = eos_mcg_T_from_e(nullptr, Y.data(), eps);
  const double p = eos_mcg_p_rTR(nullptr, r, T, mcg_gas_constant(gas, Y.data()));
  v.rho[c] = r;
  v.x[MCG_X_P][c] = p;
  v.x[MCG_X_T][c] = T;
  v.x[MCG_X_U][c] = u;
  v.x[MCG_X_V][c] = vv;
  v.x[MCG_X_W][c] = ww;
  v.x[MCG_X_E][c] = E;
  v.x[MCG_X_H][c] = eos_mcg_h_rpe(nullptr, r, p, E);
  v.x[MCG_X_C][c] = eos_mcg_c_rpgamma(nullptr, r, p, T, mcg_gamma(gas, Y.data(), T));
  for (std::uint32_t s = 0; s < v.ns; ++s) v.Y[s][c] = Y[s];
  if (viscous) v.mu[c] = gas->mu(gas, Y.data(), T, p);
}

bool sys_mcg_carries_k(const system_t* s) { return s && (s->viscous_model == 2 || s->viscous_model == 3); }

namespace {

template <bool Viscous>
success_t expand_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const mcg_view_t v = mcg_view_t::of(w);
  if (!v || (Viscous && (!v.mu || !v.gas->mu))) return 0;
  // The turbulence system's conserved rho k of this state: its expanded k
  // follows the flow's expansion in the pass, so it would still hold the
  // last state's (or, after a restart, the loaded k).
  const zone_field_t rho_k = sys_mcg_carries_k(w->system) ? w->zone->stack.cell[ZONE_SLOT_RHO_K] : zone_field_t{};
  for (std::uint32_t c = first; c < first + count; ++c)
    sys_mcg_expand_one(v, c, v.q.of(c), rho_k ? rho_k[c] : 0.0, Viscous);
  return 1;
}

}  // namespace

success_t sys_mcg_expand_cells_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return expand_cells<false>(w, first, count);
}

success_t sys_mcg_expand_cells_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return expand_cells<true>(w, first, count);
}

double sys_mcg_face_viscosity(const mcg_view_t& v, std::uint32_t c0, std::uint32_t c1)
{
  mcg_scratch_t Y(v.ns);
  for (std::uint32_t s = 0; s < v.ns; ++s) Y[s] = 0.5 * (v.Y[s][c0] + v.Y[s][c1]);
  const double p = 0.5 * (v.x[MCG_X_P][c0] + v.x[MCG_X_P][c1]);
  const double T = 0.5 * (v.x[MCG_X_T][c0] + v.x[MCG_X_T][c1]);
  return v.gas->mu(v.gas, Y.data(), T, p);
}

void sys_mcg_face_grid_velocity(const zone_worker_t* w, std::uint32_t f, double velocity[3])
{
  // The rule of the Jacobian blocks: the rigid movement's velocity at the
  // face centre, else the face's stored grid velocity (a deforming grid).
  flx_mf_face_grid_velocity(w, f, velocity);
}

// The expansions read the cell's state alone.
zone_kernel_f sys_uns_compressible_fluid_mcg_expand_cell_(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  if (type == CELL_TYPE_GHOST) return ZONE_KERNEL_NONE;
  return zone_choose_windowed(w, w->system->viscous_model == 0 ? sys_mcg_expand_cells_inviscid
                                                               : sys_mcg_expand_cells_viscous);
}
