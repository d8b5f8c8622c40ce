#include "models/sys_mf_shock.h"

#include "core/global_settings.h"
#include "core/march.h"
#include "flux/flx_mf_hllc.h"
#include "flux/jac_mf_blocks.h"
#include "flux/jac_mf_hllc.h"
#include "core/solver_state.h"
#include "models/sys_flow_ausm_signal.h"
#include "models/sys_mf.h"
#include "models/sys_mf_diffusive.h"
#include "models/sys_mf_face_state.h"
#include "models/sys_mf_kernels.h"
#include "system/sys_ctor.h"
#include "system/sys_mf_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

success_t ghost_sensor(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_field_t s = w->pack->cell[ZONE_SLOT_SHOCK];
  if (!s) return 0;
  for (std::uint32_t c = first; c < first + count; ++c) s[c] = 0.0;
  return 1;
}

template <zone_kernel_f Pack, zone_kernel_f Sensor>
success_t sensed(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return Pack(w, first, count) && Sensor(w, first, count);
}

// The pack kernels and their sensed twins.
struct twin_t {
  zone_kernel_f pack, sensed;
};
constexpr twin_t kTwins[] = {
    {sys_mf_pack_cells_inviscid, sensed<sys_mf_pack_cells_inviscid, sys_mf_shock_sensor_reconstructed>},
    {sys_mf_pack_cells_viscous, sensed<sys_mf_pack_cells_viscous, sys_mf_shock_sensor_reconstructed>},
    {sys_mf_pack_cells_ghost, sensed<sys_mf_pack_cells_ghost, ghost_sensor>},
    {sys_mf_pack_cells_ghost_viscous, sensed<sys_mf_pack_cells_ghost_viscous, ghost_sensor>},
};

// The system's own pack selector: the viscous or the inviscid one. The
// sensor reads the expanded pressures and velocities of the cell's face
// neighbours, as the gradients do: a sensed twin may run in the pack's
// windows where its pack kernel may, and the sensors alone may.
zone_kernel_f sensed_pack(zone_worker_t* w, std::uint64_t flags, std::uint32_t type)
{
  const zone_kernel_f pack = w->system->viscous_model == MF_INVISCID
                                 ? sys_uns_compressible_fluid_mean_flow_pack_cell_(w, flags, type)
                                 : sys_mf_select_viscous_pack(w, flags, type);
  for (const twin_t& t : kTwins)
    if (pack == t.pack) return t.sensed;
  if (pack != ZONE_KERNEL_NONE) return pack;
  if (type == CELL_TYPE_GHOST) return zone_choose_windowed(w, ghost_sensor);
  // Halo cells receive theirs by exchange.
  return (flags & (BCF_NEIG | BCF_CONNECTOR)) ? ZONE_KERNEL_NONE : zone_choose_windowed(w, sys_mf_shock_sensor);
}

// The faces whose flux is not the scheme's.
constexpr std::uint64_t kNotTheScheme =
    BCF_IMPERMEABLE | BCF_NOSLIP | BCF_SYMMETRY | BCF_2D_AXIS | BCF_RIEMANN | BCF_TURKEL;

// The convective blocks of the HLLC Jacobian blended with the HLL blocks by
// the weight of the face's shock sensor, as the flux blends: the implicit
// operator then carries the dissipation of the flux it steps.
template <hllc_speeds_e S>
success_t hll_blend_blocks(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_field_t* cell = w->pack->cell;
  const zone_field_t shock = cell[ZONE_SLOT_SHOCK], rho = cell[ZONE_SLOT_R];
  const mf_face::expanded_t x = mf_face::expanded_t::of(w->pack);
  if (!shock || !rho || !x.complete() || !w->out_cell_0 || !w->out_cell_1 || !w->eos) return 0;
  const flx_ideal_gas_t gas = flx_ideal_gas_t::of(w->eos);
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const std::uint64_t* words = static_cast<const std::uint64_t*>(w->zone->face_flags.data);
  const double sigma = w->face_scalar < 0.0 ? -1.0 : 1.0;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const std::uint64_t word = words[f];
    if ((word & FACE_FLAG_BOUNDARY) && !(word & BCF_CONNECTOR) && (word & kNotTheScheme)) continue;
    const std::uint32_t a = w->pack->face_cell_0[f], b = w->pack->face_cell_1[f];
    const double weight = flx_mf_shock_weight(flx_max(shock[a], shock[b]));
    if (!(weight > 0.0)) continue;
    const std::uint32_t own = sigma > 0.0 ? a : b, nb = sigma > 0.0 ? b : a;
    const double* nf = g.of(f) + ZONE_FACE_NX;
    const double n[3] = {sigma * nf[0], sigma * nf[1], sigma * nf[2]};
    const flx_mf_state_t O = {rho[own], x.p[own], x.T[own], x.u[own], x.v[own], x.w[own], x.E[own], x.H[own], x.c[own]};
    const flx_mf_state_t N = {rho[nb], x.p[nb], x.T[nb], x.u[nb], x.v[nb], x.w[nb], x.E[nb], x.H[nb], x.c[nb]};
    const hllc_signal_t s = hllc_signal_of_states<S, false>(gas, O, N, n, 0.0, 0.0);
    double A_o[25], A_n[25], P_h[25], Q_h[25];
    const double u_o[3] = {O.u, O.v, O.w}, u_n[3] = {N.u, N.v, N.w};
    jac_mf_analytic_block(u_o, O.E, gas.gamma, gas.h_f, n, 0.0, A_o);
    jac_mf_analytic_block(u_n, N.E, gas.gamma, gas.h_f, n, 0.0, A_n);
    jac_mf_hll_blocks(s, A_o, A_n, P_h, Q_h);
    double* P = w->out_cell_0 + 25 * std::size_t{f - first};
    double* Q = w->out_cell_1 + 25 * std::size_t{f - first};
    for (int e = 0; e < 25; ++e) {
      P[e] = (1.0 - weight) * P[e] + weight * P_h[e];
      Q[e] = (1.0 - weight) * Q[e] + weight * Q_h[e];
    }
  }
  return 1;
}

// AUSM+-up's blocks with their pressure diffusion, then blended as the flux.
template <hllc_speeds_e S>
success_t diffusion_and_hll_blend_blocks(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return sys_flow_ausm_pressure_diffusion_blocks(w, first, count) && hll_blend_blocks<S>(w, first, count);
}

}  // namespace

bool sys_mf_shock_sensed()
{
  const bool steady_implicit = g_steps == 0 && march_properties(g_time_march).implicit;
  return g_precondition != 1 && steady_implicit &&
         (g_convection_flux == CONVECTION_FLUX_HLLC_ROE || g_convection_flux == CONVECTION_FLUX_HLLC_DAVIS ||
          g_convection_flux == CONVECTION_FLUX_AUSM);
}

namespace {

// The sensor of a range's cells; with `Reconstructed`, the cells of a strong
// shock also take their limiter values down by the HLL weight of their own
// sensor (sys_mf_shock.h).
template <bool Reconstructed>
success_t sense(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_field_t* cell = w->pack->cell;
  const zone_field_t s = cell[ZONE_SLOT_SHOCK], p = cell[ZONE_SLOT_P];
  const zone_field_t u = cell[ZONE_SLOT_U], v = cell[ZONE_SLOT_V], vw = cell[ZONE_SLOT_W];
  if (!s || !p || !u || !v || !vw) return 0;
  // A pack that limits nothing (the viscous pack at first order) has no
  // limiter values to take down.
  zone_field_t phi[5] = {};
  bool limited = Reconstructed && g_spatial_order >= 2;
  for (int k = 0; k < 5 && limited; ++k) limited = static_cast<bool>(phi[k] = cell[mf_face::kReconPhi[k]]);
  const zone_t* z = w->zone;
  const zone_face_geometry_t g = zone_face_geometry(z);
  const std::uint32_t* offset = z->grid.uns.cell_face.offset;
  const std::uint32_t* faces = z->grid.uns.cell_face.data;
  const std::uint32_t* cell_0 = w->pack->face_cell_0;
  const std::uint32_t* cell_1 = w->pack->face_cell_1;
  for (std::uint32_t c = first; c < first + count; ++c) {
    double largest = 0.0, outflow = 0.0;
    const uns_run_t run = uns_run_of(offset, c);
    for (std::uint32_t k = 0; k < run.count; ++k) {
      const std::uint32_t f = faces[run.first + k];
      const bool first_cell = cell_0[f] == c;
      const std::uint32_t n = first_cell ? cell_1[f] : cell_0[f];
      const double a = p[c], b = p[n];
      const double jump = (a > b ? a - b : b - a) / (a < b ? a : b);
      if (jump > largest) largest = jump;
      const double* gf = g.of(f);
      const double un = (u[c] + u[n]) * gf[ZONE_FACE_NX] + (v[c] + v[n]) * gf[ZONE_FACE_NY] +
                        (vw[c] + vw[n]) * gf[ZONE_FACE_NZ];
      outflow += (first_cell ? un : -un) * gf[ZONE_FACE_AREA];
    }
    // A compression: the velocity's face flux sums to an inflow.
    s[c] = outflow < 0.0 ? largest : 0.0;
    if (limited) {
      const double keep = 1.0 - flx_mf_shock_weight(s[c]);
      if (keep < 1.0)
        for (int k = 0; k < 5; ++k) phi[k][c] *= keep;
    }
  }
  return 1;
}

}  // namespace

success_t sys_mf_shock_sensor(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return sense<false>(w, first, count);
}

success_t sys_mf_shock_sensor_reconstructed(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return sense<true>(w, first, count);
}

int sys_mf_install_shock_sensor(system_t* system)
{
  if (!sys_mf_shock_sensed()) return 1;
  if (!sys_ctor_request_gradient_group(&g_solver.solver[PARALLEL_SOLVER_FV], ZONE_SLOT_SHOCK, 1)) return 0;
  system->select.cell[FPTR_CELL_PACK] = sensed_pack;
  // The implicit operator's blocks follow the flux, on fixed grids (AUSM+-up's
  // with the pressure diffusion its installation gave them).
  if (g_moving_grid) return 1;
  zone_kernel_f& extra = system->select.face_conv_jacobian_extra;
  if (g_convection_flux == CONVECTION_FLUX_HLLC_DAVIS)
    extra = hll_blend_blocks<hllc_speeds_e::davis>;
  else if (extra == sys_flow_ausm_pressure_diffusion_blocks)
    extra = diffusion_and_hll_blend_blocks<hllc_speeds_e::roe_einfeldt>;
  else
    extra = hll_blend_blocks<hllc_speeds_e::roe_einfeldt>;
  return 1;
}

