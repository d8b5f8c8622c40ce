#pragma once
// The cell kernels and per-cell operations of the multi-component system
// (batch form: the caller points out_cell at `count` zeroed outputs, one per
// cell from `first`; n = 4 + ns equations in the order r u, r v, r w, r E,
// r_1 .. r_ns):
//
//   gravity       source (r g, r (g . u), 0 for the species), n values per
//                 cell; its Jacobian block (n x n): row 3 columns 0-2 = -g,
//                 rows 0-2 of every species column = -g (r = sum r_s);
//   axisymmetric  the radial (z) momentum source, entry 2 only:
//                 (p - tau_tt) / r_c, tau_tt = 2 mu_e w / z - 2/3 (mu_e div + r k)
//                 with the cell's own values (inviscid: p / r_c); its Jacobian
//                 row 2 = -dS/dQ / r_c;
//   initialisation from the cluster's free stream or the domains, the
//                 unsteady forms also into both earlier time levels.
// The pseudo- and dual-time diagonals are the mean flow's kernels, which
// serve any number of equations (models/sys_mf_cell.h).
#include <cstdint>

#include "zone/zone.h"

success_t sys_uns_mcg_cell_rhs_sorc_gravity(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mcg_cell_lhs_sorc_gravity(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

success_t sys_uns_mcg_cell_rhs_axi_sorc_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mcg_cell_rhs_axi_sorc_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mcg_cell_rhs_axi_sorc_trb_kw(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mcg_cell_rhs_axi_sorc_trb_dnu(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mcg_cell_lhs_axi_sorc_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mcg_cell_lhs_axi_sorc_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mcg_cell_lhs_axi_sorc_trb(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

success_t sys_uns_mcg_cell_init_freestream(zone_worker_t* w, zone_range_t range);
success_t sys_uns_mcg_cell_init_freestream_unsteady(zone_worker_t* w, zone_range_t range);
success_t sys_uns_mcg_cell_init_domain(zone_worker_t* w, zone_range_t range);
success_t sys_uns_mcg_cell_init_domain_unsteady(zone_worker_t* w, zone_range_t range);

