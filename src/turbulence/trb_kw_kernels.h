#pragma once
// The kernels of the k-omega systems (batch form: the loop inside), their
// selectors and the per-cell operations, for the flow models whose systems
// the k-omega system accompanies.
//
// Cells:
//   expansion     k = rho k / rho, omega = rho omega / rho (not ghosts: their
//                 boundary kernels set them);
//   pack          gradients of k and omega by the system's method, their
//                 limiter values (second order), the omega bound of the
//                 realizability mode, the eddy viscosity (TNT rho k / omega,
//                 SST with its limiter) and the zone's largest eddy viscosity
//                 among its own cells; boundary ghosts have zero gradients,
//                 limiter 1; no-slip and wall-function ghosts keep the eddy
//                 viscosity their boundary kernel gave them;
//   sources       TNT, SST, SST-SAS (per unit volume) and their diagonal
//                 Jacobians;
//   time terms    1 / (dt* CFL) with dt* the flow's local step at unit CFL
//                 and CFL the k-omega system's own ramp value; the dual-time
//                 diagonal (3 + max(0, Q1 - Q0) / Q) / (2 dt).
// Nodes: the inverse-distance means of the cells' k and omega; at no-slip
// walls k = 0 and omega = 800 mu / (rho y1^2), y1^2 the mean squared half
// distance of the node's wall cells to their ghosts, rho and mu the node's
// inverse-distance means of the cells' density and viscosity.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

// Cell kernels.
success_t trb_kw_expand_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_pack_tnt(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_pack_sst(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_pack_ghost_tnt(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_pack_ghost_sst(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_pack_wall_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// The pack's last step of the limiter values of k and omega at second order:
// each lowered where a face value phi grad q . (x_f - x_c) would leave
// (0, 2 q_c), so a cell carries out at most twice its own value.
void trb_kw_positive_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_cell_rhs_sorc_tnt(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_cell_rhs_sorc_sst(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_cell_rhs_sorc_sst_sas(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_cell_lhs_sorc_tnt(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_cell_lhs_sorc_sst(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_cell_lhs_sorc_sst_sas(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_cell_lhs_dt(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_cell_lhs_dual(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// Node kernels.
success_t trb_kw_pack_nodes(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_pack_nodes_noslip(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// Operations over cell ranges: initialisations (free stream, domains, with
// both time levels in the unsteady forms), the positivity check (the
// prospective rho k and rho omega of the coming update, in the form of the
// run's march, flux/flx_trb_coming.h, must be finite: message 55 naming
// "turbulent-rk" or "turbulent-rw"), and the floors (rho k and
// rho omega at least the run's floors; with the omega bound also rho omega
// at least rho times the bound). A value that is not a number is left as it
// is: the positivity check of the next update rejects it.
success_t trb_kw_cell_init_freestream(zone_worker_t* w, zone_range_t range);
success_t trb_kw_cell_init_freestream_unsteady(zone_worker_t* w, zone_range_t range);
success_t trb_kw_cell_init_domain(zone_worker_t* w, zone_range_t range);
success_t trb_kw_cell_init_domain_unsteady(zone_worker_t* w, zone_range_t range);
success_t trb_kw_cell_positivity(zone_worker_t* w, zone_range_t range);
success_t trb_kw_cell_realizability(zone_worker_t* w, zone_range_t range);
success_t trb_kw_cell_realizability_w(zone_worker_t* w, zone_range_t range);
// The explicit increment of a steady march in local steps (dual time: its
// pseudo steps), of the variant's sources: dq_e = R_e tau_e / (V w), tau_e =
// ramp dt* / (1 + dt* s_e) with s_e the diagonal source Jacobian of equation
// e (then bounded by the physical step in dual time).
system_op_f trb_kw_explicit_increment(std::int32_t variant, bool dual);

// Cell and node selectors of a k-omega system of viscous model 2 (TNT) or
// 3 (SST family).
zone_kernel_f trb_kw_select_expand(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f trb_kw_select_pack(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f trb_kw_select_rhs_sorc_tnt(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f trb_kw_select_rhs_sorc_sst(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f trb_kw_select_rhs_sorc_sst_sas(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f trb_kw_select_lhs_sorc(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f trb_kw_select_lhs_dt(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f trb_kw_select_lhs_dual(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f trb_kw_select_rhs_dual(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f trb_kw_select_node_pack(zone_worker_t* w, std::uint32_t flags);
