#pragma once
// Convective face fluxes of the perfect-gas mean flow: batch kernels that,
// per face, form the two face states (models/sys_mf_face_state.h), call one
// flux of the flux layer and leave F . n per unit area, five components
// (mass, x-, y-, z-momentum, energy) positive from the face's first cell to
// its second, in the driver's zeroed blocks. The normal is the stored one.
// The HLLC kernels of the perfect gas take their faces a block at a time,
// several faces side by side in vector lanes (four in the AVX2 form chosen
// once per processor, two on the baseline), each lane by the operations of
// the face-by-face form, so either gives the same bits.
//
// Per scheme four kernels: first order (the cells' expanded states) and
// `_2nd` (both sides reconstructed), each with its moving-face twin
// `sys_uns_dof_...`, which takes the grid velocity v_g of the cluster's
// rigid motion at the face centroid and the normal speed w_n = v_g . n.
//
//   hllc_roe, hllc_davis           HLLC with Roe-Einfeldt or Davis speeds;
//   ..._preconditioned              the low-Mach forms (U_ref of the run);
//                                   the moving preconditioned Roe-Einfeldt
//                                   form does not exist (refused at set-up);
//   ausm                            AUSM+-up, M_ref the free stream's (on a
//                                   moving face the free stream seen from it),
//                                   cut off at U_ref / a for a free stream
//                                   slower than U_ref;
//   aufsr, aufsr_plus               AUFSR and AUFSR+.
//
// Each kernel also leaves the mass flux F[0] in the face slot
// ZONE_FACE_MASS_FLUX where a turbulence system requested it: the turbulence
// variables ride on the flow's own mass flux.
//
// Boundary faces keep the cells' states at every order except symmetry
// faces, whose interior side is reconstructed at second order:
//   wall                            (0, p n, p w_n), p the mean of the two
//                                   sides' pressures;
//   symmetry_ghost0/1               the same flux with the ghost as the
//                                   first/second cell; `_2nd` reconstructs
//                                   the interior side, whose mirror carries
//                                   the same pressure;
//   analytic_ghost                  the Euler flux of the second cell (the
//                                   ghost of a riemann or turkel face) alone:
//                                   ((q - w_n) U + (0, p n, p q)), q = v . n.
#include <cstdint>

#include "zone/zone.h"

#define SYS_MF_DECLARE_CONV(name)                                                                         \
  success_t sys_uns_flx_mf_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count);      \
  success_t sys_uns_flx_mf_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count); \
  success_t sys_uns_dof_flx_mf_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count);  \
  success_t sys_uns_dof_flx_mf_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

SYS_MF_DECLARE_CONV(hllc_roe)
SYS_MF_DECLARE_CONV(hllc_davis)
SYS_MF_DECLARE_CONV(hllc_davis_preconditioned)
SYS_MF_DECLARE_CONV(ausm)
SYS_MF_DECLARE_CONV(aufsr)
SYS_MF_DECLARE_CONV(aufsr_plus)
SYS_MF_DECLARE_CONV(symmetry_ghost0)
SYS_MF_DECLARE_CONV(symmetry_ghost1)
#undef SYS_MF_DECLARE_CONV

success_t sys_uns_flx_mf_conv_hllc_roe_preconditioned(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_mf_conv_hllc_roe_preconditioned_2nd(zone_worker_t* w, std::uint32_t first,
                                                          std::uint32_t count);
success_t sys_uns_flx_mf_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_dof_flx_mf_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_mf_conv_analytic_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_dof_flx_mf_conv_analytic_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// The convective face-flux selector, once per face at set-up (bits of the
// face's flag word; the scheme, preconditioning and order of the run):
//   wall (impermeable, solid, no-slip, wall functions) -> wall;
//   symmetry -> symmetry_ghost0/1 by the side of the ghost;
//   2d, axis -> nothing (no convective flux);
//   riemann, turkel -> analytic_ghost (the ghost must be the second cell);
//   any other face -> the run's scheme, `_2nd` at second order on interior,
//   halo and connector faces; moving faces take the `dof` twins.
// The fixed forms, which read the face's geometry and the expanded and
// packed values of its two cells and write the face's fluxes (and its mass
// flux where one is kept) alone, are chosen for the pack's windows.
// A scheme the mean flow has no kernel for is SYS_UNS_UNSUPPORTED.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_conv_(zone_worker_t* w, std::uint64_t flags);

