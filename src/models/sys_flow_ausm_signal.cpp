/*
 * Adds a scalar dissipation to the convective face blocks of an implicit AUSM march. The install
 * routine decides from the run's settings whether a system needs it and stores the batch routine
 * in the system's selector. That routine reads the sound speed and velocity of each face's two
 * cells and adds to the two output blocks in place, so they must already hold the Jacobian.
 */
#include "models/sys_flow_ausm_signal.h"

#include "core/global_settings.h"
#include "core/march.h"
#include "core/solver_state.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_stack.h"

namespace {

// The faces whose flux is not the scheme's: no pressure diffusion.
constexpr std::uint64_t kNotTheScheme = BCF_IMPERMEABLE | BCF_NOSLIP | BCF_SYMMETRY | BCF_2D_AXIS | BCF_RIEMANN | BCF_TURKEL;

}  // namespace

success_t sys_flow_ausm_pressure_diffusion_blocks(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const sys_flow_ausm_signal_t signal = sys_flow_ausm_signal_t::of_run();
  const zone_field_t* f = w->pack->cell;
  const zone_field_t c = f[ZONE_SLOT_C], u = f[ZONE_SLOT_U], v = f[ZONE_SLOT_V], wv = f[ZONE_SLOT_W];
  if (!c || !u || !v || !wv || !w->out_cell_0 || !w->out_cell_1) return 0;
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const std::uint64_t* words = static_cast<const std::uint64_t*>(w->zone->face_flags.data);
  const std::uint32_t* cell_0 = w->pack->face_cell_0;
  const std::uint32_t* cell_1 = w->pack->face_cell_1;
  const std::uint32_t n = w->system->neq;
  const std::size_t nn = std::size_t{n} * n;
  for (std::uint32_t face = first; face < first + count; ++face) {
    const std::uint64_t word = words[face];
    // A connector boundary face is kept and treated like an interior one, whatever other bits it
    // has.
    if ((word & FACE_FLAG_BOUNDARY) && !(word & BCF_CONNECTOR) && (word & kNotTheScheme)) continue;
    const std::uint32_t a = cell_0[face], b = cell_1[face];
    const double* nf = g.of(face) + ZONE_FACE_NX;
    const double cf = 0.5 * (c[a] + c[b]);
    const double qn = 0.5 * ((u[a] + u[b]) * nf[0] + (v[a] + v[b]) * nf[1] + (wv[a] + wv[b]) * nf[2]);
    // With cf = 340 and a factor of 3.8, e = 0.25 * 340 * 1.8 = 153.
    const double e = 0.25 * cf * (signal.factor(cf * cf, qn * qn) - 2.0);
    // Written as a negation so that a NaN is skipped too; e <= 0.0 would let it into the blocks.
    if (!(e > 0.0)) continue;
    // Blocks count from the batch's first face, not the zone's: with n = 5 the third face starts
    // at 50.
    double* P = w->out_cell_0 + nn * (face - first);
    double* Q = w->out_cell_1 + nn * (face - first);
    for (std::uint32_t k = 0; k < n; ++k) {
      P[k * n + k] += e;
      Q[k * n + k] -= e;
    }
  }
  return 1;
}

void sys_flow_install_ausm_pressure_diffusion(system_t* system)
{
  const bool ausm = g_convection_flux == CONVECTION_FLUX_AUSM || g_convection_flux == CONVECTION_FLUX_AUSM_UP;
  const bool explicit_time_accurate = g_steps > 0 && g_dual_time == 0;  // as flx_mf_settings sees it
  // An early return leaves the selector as it was.
  if (system->frozen || !ausm || explicit_time_accurate || !march_properties(g_time_march).implicit) return;
  system->select.face_conv_jacobian_extra = sys_flow_ausm_pressure_diffusion_blocks;
}
