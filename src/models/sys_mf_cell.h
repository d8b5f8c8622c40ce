#pragma once
// The cell and once-per-iteration operations of the perfect-gas mean flow:
// the outlet mass-flow control, the expansion of a conserved vector, the
// diagonal time terms, the axisymmetric source and its Jacobian row, the
// free-stream and domain initialisations and the face weight of the plain
// diffusive Jacobians.
//
// Kernel contract (batch form, loop inside): the caller points out_cell at
// `count` zeroed or preset outputs, one per cell from `first`:
//   source kernels      5 doubles per cell (component 3 written only)
//   block kernels       n x n doubles per cell, row-major (n = equations)
//   diagonal kernels    n doubles per cell (matrix-free diagonals)
#include <cstdint>

#include "core/system_list.h"
#include "flux/flx_mf_state.h"
#include "zone/zone.h"

struct bc_t;

// ---- outlet mass-flow control ------------------------------------------------
// Entries of a boundary condition's record of summed surface integrals (25
// doubles): its non-wall face area A, the density-weighted area B and the
// mass flow m through it along the stored (outward) normals.
//
// p <- p + relax (m - m_target) |m| / D,  D = ((B / A) A) A  (mean density times
// area squared). The pressure changes only when D is positive and finite, so
// a boundary without faces or density sum keeps its pressure.
void sys_uns_mf_update_bc_massflow(bc_t* bc, const double sums[25]);
// Every "outlet" with a target mass flow is corrected from its record of
// `sums` (25 doubles per condition, in registry order, already summed over
// the ranks); then every cluster's outlet states take their condition's
// pressure (a collective cluster pass). 1, or 0 when the pass failed.
success_t sys_uns_mf_update_bc_from(const double* sums, std::uint32_t records);
// The per-iteration hook: sums the zones' per-condition records (filled by
// the task "zone_massflow_summation" of the iteration) over the zones and the
// ranks of the designation and calls sys_uns_mf_update_bc_from. Collective;
// without an outlet that controls its mass flow it does nothing (1), on every
// rank alike.
success_t sys_uns_mf_update_bc();
// At set-up: an "outlet" with "-mass.flow" whose faces have no area on any
// rank is refused (message 3 naming it), on every rank. Collective.
success_t sys_mf_check_massflow_outlets();
// The cluster set-up hook of the flow systems with outlets: the check above,
// once per run (on the first cluster).
success_t sys_uns_cluster_setup_massflow(zone_worker_t* w);

// ---- expansion of a conserved vector -------------------------------------------
// u = ru/r, v, w, E = re/r, p from the conserved form, T(r, p), H(r, p, E),
// c = c(r, p, T). 1.
success_t sys_uns_mf_expand_r_ru_rv_rw_re(const zone_worker_t* w, const double q[5], flx_mf_state_t* out);

// ---- diagonal time terms ------------------------------------------------------
// Pseudo time: 1 / (dt_c CFL) on the n diagonal entries (dt_c the cell's local
// step, CFL the system's current ramp value). Dual time: 1.5 / dt with dt the
// physical step. Other entries are not written.
success_t sys_uns_mf_cell_lhs_dt(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mf_cell_lhs_dt_matrixfree(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mf_cell_lhs_dual(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mf_cell_lhs_dual_matrixfree(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// ---- axisymmetric source (grid in the x-z plane, z the radius r_c) --------------
// S[3] = p / r_c (inviscid), (p - 2 mu w / z + 2/3 mu div) / r_c (laminar),
// div = du/dx + dv/dy + dw/dz + w / z with the cell's gradients.
success_t sys_uns_mf_cell_rhs_axi_sorc_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mf_cell_rhs_axi_sorc_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// Row 3 of the block, -1/r_c times d(p - 4/3 mu w / z)/d(r, ru, rv, rw, re) at
// fixed mu:
//   (g - 1)(|u|^2 / 2 - h_f) [+ m w],  -(g - 1) u,  (not written),  -(g - 1) w [- m],  g - 1
// with m = 4/3 mu / (r z) in the laminar form. The rv entry is left alone:
// the axisymmetric grid has no y velocity.
success_t sys_uns_mf_cell_lhs_axi_sorc_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mf_cell_lhs_axi_sorc_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// The k-omega forms: mu + mu_t in place of mu and the turbulent normal stress
// 2/3 rho k in tau_tt (mu_t and k frozen in the row).
success_t sys_uns_mf_cell_rhs_axi_sorc_trb_kw(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mf_cell_lhs_axi_sorc_trb_kw(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// The Spalart-Allmaras forms: mu + mu_t in place of mu (mu_t frozen in the
// row), no turbulent normal stress.
success_t sys_uns_mf_cell_rhs_axi_sorc_trb_dnu(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_mf_cell_lhs_axi_sorc_trb_dnu(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// ---- initialisations (system operations over cell ranges) ----------------------
// Free stream: Q of every cell of the range from the cluster's free-stream
// state. The unsteady form also fills both stored time levels.
success_t sys_uns_mf_cell_init_freestream(zone_worker_t* w, zone_range_t range);
success_t sys_uns_mf_cell_init_freestream_unsteady(zone_worker_t* w, zone_range_t range);
// Domains: every "--domain" box that holds the cell's centroid and names an
// "--init" state, in input order (the last one wins), writes Q from that
// state completed by every system's free-stream operation; a state built for
// a loaded solution first takes what it does not give from the cell's current
// (loaded) values. A failing free-stream operation fails the call (0); values
// already written stay. Cells in no domain keep their state.
// The unsteady form fills both stored time levels from Q: without a loaded
// solution for every cell, after a load only for the cells a domain rewrote
// (the loaded levels of the others are kept).
success_t sys_uns_mf_cell_init_domain(zone_worker_t* w, zone_range_t range);
success_t sys_uns_mf_cell_init_domain_unsteady(zone_worker_t* w, zone_range_t range);

// The state a domain's `init` gives cell c, into two state records (element
// k is slot k): a state built for a loaded solution first takes what it does
// not give from the cell's current flow values (the five-equation flow's
// slots, whichever system asks); then every system's free-stream operation
// completes it, in order. 0 when one of them fails.
struct init_registry_t;
success_t sys_mf_domain_state(zone_worker_t* w, const init_registry_t* init, std::uint32_t cell, double* first,
                              double* second);

// ---- face weight ------------------------------------------------------------------
// s = 1 / (|n . (x_f - x_a)| + |n . (x_f - x_b)|), (wx, wy, wz) = s n.
void sys_uns_mf_face_weight(const double x_f[3], const double n[3], const double x_a[3], const double x_b[3],
                            double* wx, double* wy, double* wz);

// ---- selectors and installation --------------------------------------------------
zone_kernel_f sys_uns_compressible_fluid_mean_flow_cell_lhs_dt_(zone_worker_t* w, std::uint64_t flags,
                                                                std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_cell_lhs_dual_(zone_worker_t* w, std::uint64_t flags,
                                                                  std::uint32_t type);
// The physical-time term of a dual-time run (the second-order backward
// difference of system/sys_uns_time.h) on own cells.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_cell_rhs_dual_(zone_worker_t* w, std::uint64_t flags,
                                                                  std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_cell_rhs_axi_sorc_(zone_worker_t* w, std::uint64_t flags,
                                                                      std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_cell_lhs_axi_sorc_(zone_worker_t* w, std::uint64_t flags,
                                                                      std::uint32_t type);

// Installs the cell selectors, the initialisation operations, the set-up
// check of the outlets and the per-iteration hook of a mean-flow system (its
// free-stream hook, which fills the states the initialisations read, comes
// with the boundary dispatch, bc/bc_mf_dispatch.h).
void sys_mf_install_cell_operations(system_t* system);
