#pragma once
// Convective face fluxes of the equilibrium-gas system: batch kernels that,
// per face, form the two face states, call one flux of flux/flx_eqb_conv.h
// and leave F . n per unit area, five components (mass, x-, y-, z-momentum,
// energy) positive from the face's first cell to its second, in the driver's
// zeroed blocks.
//
// Face states (ten values r, p, T, u, v, w, E, H, c, epsilon of each side):
// - first order: the expanded states of the two cells;
// - second order: the limited linear reconstruction of each side to the face
//   centroid, q_f = q_c + phi_c grad q_c . (x_f - x_c) for q in (r, epsilon,
//   u, v, w); (r, epsilon) tested against the gas's (density, internal
//   energy) table, then p, T and c of the gas at (r, epsilon), E = epsilon +
//   |V|^2/2, H = E + p/r, and (p, T) tested against its (pressure,
//   temperature) table. A side outside a table fails the batch at once
//   (message 68 naming the quantity, the cell and the bounds): the residual
//   pass fails on every rank. A side whose density or pressure is not
//   positive (a gas without tables) keeps its cell's state.
// Boundary faces keep the cells' states at every order, except symmetry
// faces, whose interior side is reconstructed (the wall flux reads the
// pressure alone, which the mirror shares).
//
// Selection per face, fixed at set-up:
//   wall (impermeable, solid, no-slip, wall functions)  wall flux;
//   symmetry                                              wall flux of the
//                                                         interior side;
//   2d, axis                                              no flux;
//   any other face                                        "ausm"/"ausm.up",
//     "ausm.dv" or "steger" of the run, `_2nd` on interior, halo and
//     connector faces at second order.
// Any other scheme (refused by the constructor), a riemann or turkel face
// and a moving face are SYS_UNS_UNSUPPORTED.
#include <cstdint>

#include "flux/flx_mf_state.h"
#include "zone/zone.h"

#define SYS_EQB_DECLARE_CONV(name)                                                                   \
  success_t sys_uns_flx_eqb_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count); \
  success_t sys_uns_flx_eqb_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
SYS_EQB_DECLARE_CONV(ausm)
SYS_EQB_DECLARE_CONV(ausm_dv)
SYS_EQB_DECLARE_CONV(steger)
SYS_EQB_DECLARE_CONV(symmetry_ghost0)
SYS_EQB_DECLARE_CONV(symmetry_ghost1)
#undef SYS_EQB_DECLARE_CONV
success_t sys_uns_flx_eqb_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// The two face states of face f as the second-order kernels form them; 0
// when a side leaves a table (after message 68).
success_t sys_eqb_face_states(zone_worker_t* w, std::uint32_t f, flx_mf_state_t* left, flx_mf_state_t* right);

zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_conv_(zone_worker_t* w, std::uint64_t flags);
