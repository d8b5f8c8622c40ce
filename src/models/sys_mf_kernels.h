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

// Whether a kernel of the model's pack roles may run in the pack's windows
// (system_selectors_t::pack_windowed): the expansion (the cell's state to
// its expanded values), the node kernels (the expanded values of the cells
// around the node, for a slip node also those of the cell across a wall
// ghost's first face, to the node's values), the ghost pack (zero gradients
// and limiter 1) and the inviscid pack where the system's gradient and
// limiter are Green-Gauss with venka (the cell's, its face neighbours' and
// its faces' node values to its gradients and limiter). None reads an
// output of its own role or of a later one.
bool sys_mf_pack_kernel_windowed(const system_t* system, zone_kernel_f kernel);

// Fills the selectors of a mean-flow system but the boundary dispatch, which
// the boundary-condition layer installs (bc/bc_mf_dispatch.h).
void sys_mf_install_selectors(system_t* system);
