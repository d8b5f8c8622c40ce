#pragma once
// The low-Mach pressure diffusion of the AUSM+-up flux ("ausm") in the
// implicit operator of the flow systems (mean flow, equilibrium and
// multi-component gas).
//
// The pressure diffusion, -(Kp / fa) max(1 - Mbar^2, 0) (p_R - p_L) / (rho12 a^2)
// in the interface Mach number, carries a density jump as a dissipation of
// speed k c,
//   k = 2 Kp max(1 - M^2, 0) / fa,   fa = Mo (2 - Mo),
// where the convective Jacobian blocks of the implicit marches (HLLC, van
// Leer, Steger-Warming) carry a dissipation of the speed of sound. It
// outruns sound under a free stream slower than Mach 0.29 and most of all
// in gas at rest under the low-speed cut-off (Mo = U_ref / c: k = 3.8 at
// 300 K and the default 23 m/s, 15 at 6000 K). An implicit step whose
// operator dissipates at c converges a residual that dissipates at k c only
// while k < 2: beyond, round-off in gas at rest grows into a drift of 0.1 m/s
// at any CFL number. So, in an implicit march with that flux, the convective
// face blocks of every face the flux carries mass through (not walls,
// symmetry planes, "2d" and "axis" faces or the characteristic boundaries,
// whose fluxes are not the scheme's) add the missing dissipation
//   e = c_f (k_f - 2) / 4  where k_f > 2,
// +e on the owner's diagonal, -e on the neighbour's block, with the face
// means c_f and q_n of its two cells, M^2 = q_n^2 / c_f^2 and the reference
// Mo of the run's free stream (flx_mf_ausm.h); e makes the operator's
// dissipation c + 2 e half the residual's. A free stream at Mach 0.13 or
// faster (k <= 2), an explicit march and the converged states are left as
// they are.
#include "core/system_list.h"
#include "flux/flx_mf_ausm.h"

// k of a face: the pressure diffusion's speed over the sound speed.
struct sys_flow_ausm_signal_t {
  flx_ausm_reference_t ref;
  static sys_flow_ausm_signal_t of_run() { return {flx_mf_ausm_reference(flx_mf_settings())}; }
  double factor(double c2, double qn2) const
  {
    const double m2 = qn2 / c2;
    const double mo = std::sqrt(flx_ausm_mo2(ref, m2, c2, 0.0, 1.0));
    return 2.0 * FLX_AUSM_KP * flx_max(1.0 - m2, 0.0) / (mo * (2.0 - mo));
  }
};

// The face blocks' addition: the pressure diffusion of the flux on the
// diagonals of the two cells' blocks of every face of the batch.
success_t sys_flow_ausm_pressure_diffusion_blocks(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// Installs the face blocks' addition (system_selectors_t::
// face_conv_jacobian_extra) in a flow system that is not frozen, when the
// run's flux is AUSM+-up with a low-Mach scaling (not in an explicit
// time-accurate run, where Mo = 1) and its march is implicit.
void sys_flow_install_ausm_pressure_diffusion(system_t* system);
