#pragma once
// The stage kernels of the perfect-gas mean flow and their selectors.
//
// Expansion (per cell, not ghost cells: their boundary kernels fill them):
//   from Q = (r, r u, r v, r w, r E): u = ru/r ..., E = rE/r, p from the
//   equation of state's conserved form, T = T(r, p), c = c(r, p, T),
//   H = E + p/r (so c^2 = gamma p / r and H = p/r + E for the perfect gas).
// Convective face flux, first order (second order: below): the face states are the expanded states
//   of the face's two cells, kept in locals inside the batch (no per-face
//   scratch array); HLLC with Roe-Einfeldt or Davis speeds between them, or
//   the pressure-only wall flux on wall faces, per unit area into the
//   driver's blocks.
#include <cstdint>

#include "core/system_list.h"
#include "flux/flx_mf_state.h"
#include "zone/zone.h"

success_t sys_mf_expand_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_face_hllc_roe(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_face_hllc_davis(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_face_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// Second order: per cell the gradients of r, p, u, v, w by the system's
// method and their limiter values (ghost cells: zero gradients, limiter 1);
// per interior face the limited linear reconstruction of both sides to the
// face centroid, q_f = q_c + phi_c grad q_c . (x_f - x_c), then T, E, H, c
// from the gas, fused with the HLLC flux. A side with non-positive density
// or pressure keeps its cell's state.
success_t sys_mf_pack_cells_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_pack_cells_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_face_hllc_roe_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_face_hllc_davis_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// The two reconstructed states of face f, as the second-order kernels form them.
void sys_mf_face_states(zone_worker_t* w, std::uint32_t f, flx_mf_state_t* left, flx_mf_state_t* right);

// Symmetry faces at second order: the interior side reconstructed as above,
// the ghost side its mirror, v_g = v_f - 2 (v_f . n) n with r, p, T, c
// copied and E, H from the gas; whichever of the face's cells is the ghost.
success_t sys_mf_face_hllc_roe_symmetry(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_face_hllc_davis_symmetry(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
void sys_mf_symmetry_face_states(zone_worker_t* w, std::uint32_t f, flx_mf_state_t* left, flx_mf_state_t* right);

// Selectors. What the built kernels cannot serve (reconstruction of second
// order, moving faces, fluxes other than HLLC, conditions without a ghost
// kernel) is SYS_UNS_UNSUPPORTED: refused at set-up, on every rank.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_expand_cell_(zone_worker_t* w, std::uint64_t flags,
                                                                std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_pack_cell_(zone_worker_t* w, std::uint64_t flags,
                                                              std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_conv_(zone_worker_t* w, std::uint64_t flags);

// Fills the selectors of a mean-flow system but the boundary dispatch, which
// the boundary-condition layer installs (bc/bc_mf_dispatch.h).
void sys_mf_install_selectors(system_t* system);
