#pragma once
// Convective face fluxes of the multi-component system: batch kernels of the
// one face loop (models/face_flux.h) that, per face, form the two face
// states (models/sys_mcg_recon.h), call one flux of the flux layer
// (flux/flx_mcg_conv.h) and leave the flux per unit area along the stored
// normal, 4 + ns components (momentum, energy, species), in the driver's
// zeroed blocks. The `dof` kernels of moving faces take the grid velocity
// v_g of the cluster's rigid motion at the face centre and w_n = v_g . n.
// Where the system carries a k-omega pair, each kernel also leaves the face's
// mass flux (the sum of its species' fluxes) in ZONE_FACE_MASS_FLUX.
//
// Per flux the kernel of the cells' expanded states (first order and the
// boundary faces) and `_2nd`, both sides reconstructed (interior, halo and
// connector faces at second order):
//   wall       (p_w n, p_w w_n, 0), p_w the mean of the two sides' pressures:
//              walls and wall functions; symmetry_ghost0/1 the same flux on
//              a symmetry face with the ghost as the first/second cell,
//              `_2nd` of the reconstructed interior side (its mirror has the
//              same pressure);
//   ausm       AUSM+-up with the mean flow's low-Mach reference (the free
//              stream, seen from the face on a moving grid, and the cut-off
//              for a free stream slower than U_ref);
//   ausm_dv    AUSM-DV;
//   steger     Steger-Warming with the smoothing "-steger.eps.rhs".
#include <cstdint>

#include "zone/zone.h"

#define SYS_MCG_DECLARE_CONV(name)                                                                            \
  success_t sys_uns_flx_mcg_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count);         \
  success_t sys_uns_dof_flx_mcg_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count);     \
  success_t sys_uns_flx_mcg_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count);   \
  success_t sys_uns_dof_flx_mcg_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

SYS_MCG_DECLARE_CONV(wall)
SYS_MCG_DECLARE_CONV(symmetry_ghost0)
SYS_MCG_DECLARE_CONV(symmetry_ghost1)
SYS_MCG_DECLARE_CONV(ausm)
SYS_MCG_DECLARE_CONV(ausm_dv)
SYS_MCG_DECLARE_CONV(steger)
#undef SYS_MCG_DECLARE_CONV

// 1 when the run's convective scheme has kernels of the mixture.
bool sys_mcg_conv_scheme_built();
