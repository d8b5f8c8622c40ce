#pragma once
// The cell and node stage kernels of the equilibrium-gas system and their
// selectors.
//
// Expansion (own and halo cells; ghost cells are filled by their boundary
// kernels): u = ru/r, v, w, E = re/r (1/r once), epsilon = E - |V|^2/2 - k,
// then p, T, c and the pressure's derivatives dp/dr, dp/d(r E) of the gas at
// (r, epsilon) (gas/eos_state.h: one table bracket for all of them on a
// tabulated gas), H = E + p/r; the viscous form also mu = mu_pT(p, T). k = 0:
// no built equilibrium-gas model carries a turbulent kinetic energy.
//
// Reconstruction (second order): the cell gradients of r, epsilon, u, v, w
// (and T for the viscous models) by the system's gradient method, then the
// limiter of the first five with the reference scales (r_ref, epsilon_ref,
// c_ref, c_ref, c_ref) and L_ref. The viscous models also take the gradients
// of u, v, w and T at first order (no limiter): the diffusive fluxes read
// them. Ghost cells: zero gradients and limiter 1 (inviscid); the viscous
// ghost mirrors the interior gradients of r, u, v, w and T about the
// two-cell normal gradient G = n (q_1 - q_0) / max(|n . d|, 0.1 |d|) of its
// face: grad q_g = 2 G - grad q_i.
//
// Node values (node slots r, p, T, u, v, w, epsilon), where the node
// gradient or the diamond face gradient reads them: the weighted means of p,
// T and the velocity of models/sys_flow_nodes.h, r = r(p, T) and
// epsilon = epsilon_pT(p, T) of the gas.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

success_t sys_eqb_expand_cells_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_eqb_expand_cells_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

success_t sys_eqb_pack_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_eqb_pack_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_eqb_pack_first_order_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_eqb_pack_ghost_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_eqb_pack_ghost_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

success_t sys_eqb_node_interior(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_eqb_node_interior_all_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count);  // no side or axis ghosts
success_t sys_eqb_node_noslip_adiabatic(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_eqb_node_noslip_isothermal(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_eqb_node_slip(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// Selectors.
zone_kernel_f sys_uns_compressible_fluid_eqb_expand_cell_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_eqb_pack_cell_inviscid_(zone_worker_t* w, std::uint64_t flags,
                                                                std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_eqb_pack_cell_viscous_(zone_worker_t* w, std::uint64_t flags,
                                                               std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_eqb_expand_node_(zone_worker_t* w, std::uint32_t flags);
