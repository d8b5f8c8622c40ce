#pragma once
// The stage kernels of the perfect-gas mean flow and their selectors.
//
// Expansion (per cell, not ghost cells: their boundary kernels fill them):
//   from Q = (r, r u, r v, r w, r E): u = ru/r ..., E = rE/r, p from the
//   equation of state's conserved form, T = T(r, p), c = c(r, p, T),
//   H = E + p/r (so c^2 = gamma p / r and H = p/r + E for the perfect gas).
// The convective face fluxes and their selector are in models/sys_mf_conv.h.
#include <cstdint>

#include "core/system_list.h"
#include "flux/flx_mf_state.h"
#include "zone/zone.h"

success_t sys_mf_expand_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// Second order: per cell the gradients of r, p, u, v, w by the system's
// method and their limiter values (ghost cells: zero gradients, limiter 1);
// the face fluxes reconstruct the two sides of a face themselves
// (models/sys_mf_face_state.h).
success_t sys_mf_pack_cells_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_pack_cells_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// The two reconstructed states of face f, as the second-order kernels form them.
void sys_mf_face_states(zone_worker_t* w, std::uint32_t f, flx_mf_state_t* left, flx_mf_state_t* right);

// 1 when a halo cell of these flags computes its own gradients and limiters
// (the single pass: a halo cell with a face to an own cell), 0 when it
// receives them by exchange.
bool sys_mf_halo_packs_locally(const zone_worker_t* w, std::uint64_t flags);

// Selectors. What the built kernels cannot serve is SYS_UNS_UNSUPPORTED:
// refused at set-up, on every rank.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_expand_cell_(zone_worker_t* w, std::uint64_t flags,
                                                                std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_pack_cell_(zone_worker_t* w, std::uint64_t flags,
                                                              std::uint32_t type);

// A reconstructing pack `kernel` of the worker's system (the gradients and
// limiters of the cell), chosen for the pack's windows where its
// reconstruction is cellwise (sys_uns_reconstruction_cellwise).
zone_kernel_f sys_mf_choose_reconstruction(zone_worker_t* w, zone_kernel_f kernel);

// Fills the selectors of a mean-flow system but the boundary dispatch, which
// the boundary-condition layer installs (bc/bc_mf_dispatch.h).
void sys_mf_install_selectors(system_t* system);
