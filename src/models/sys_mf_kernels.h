#pragma once
// The stage kernels of the perfect-gas mean flow and their selectors.
//
// Expansion (per cell, not ghost cells: their boundary kernels fill them):
//   from Q = (r, r u, r v, r w, r E): u = ru/r ..., E = rE/r, p from the
//   equation of state's conserved form, T = T(r, p), c = c(r, p, T),
//   H = E + p/r (so c^2 = gamma p / r and H = p/r + E for the perfect gas).
// Convective face flux, first order: the face states are the expanded states
//   of the face's two cells, kept in locals inside the batch (no per-face
//   scratch array); HLLC with Roe-Einfeldt or Davis speeds between them, or
//   the pressure-only wall flux on wall faces, per unit area into the
//   driver's blocks.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

success_t sys_mf_expand_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_face_hllc_roe(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_face_hllc_davis(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_face_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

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
