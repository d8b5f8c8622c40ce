#pragma once
// The kernel library of the Spalart-Allmaras system (batch form: the loop
// inside) and its selectors. No constructor binds them (the types are
// refused, turbulence/sys_trb_sa.h); each is complete, for one to bind.
//
// Cells (the formulas of flux/flx_trb_sa.h):
//   pack          G: gradients of nu~ and rho by the system's method into
//                 ZONE_SLOT_GRAD_NU and the model's own ZONE_SLOT_TRB_GRAD_R
//                 (the flow's reconstruction keeps its own ZONE_SLOT_GRAD_R);
//                 Z: zero gradients, limiter 1; L: the limiter of nu~ with the
//                 scale reference_scale[0] and the reference length; E: the
//                 eddy viscosity of the law into ZONE_SLOT_MU_T; M: the
//                 zone's largest eddy viscosity over its own cells (the first
//                 of equals keeps the record). Per kind of cell:
//                   wall-function ghost   order 1: G; order 2: Z
//                   wall-function cell    G, L
//                   other ghost           order 1: G, E, M; order 2: Z, E, M
//                   interior              order 1: G, E, M; order 2: G, L, E, M
//   expansion     nu~ = rho nu~ / rho;
//   sources       the SA-2012 source (plain or with the compressibility
//                 correction) per unit volume, and its derivative;
//   time terms    1 / (dt* CFL) with the flow's local step dt* and the
//                 system's ramp value; the dual-time diagonal
//                 (3 + max(Q_-1 - Q_0, 0) / Q) / (2 dt).
// Nodes: the inverse-distance mean of the cells' nu~ (ghosts and halos
// included; no wall value at no-slip nodes); the zero node kernel.
// Faces:
//   states        nu~ of each side into ZONE_SLOT_FACE_NU_LEFT and
//                 ZONE_SLOT_FACE_NU_RIGHT: the cells' values (first order), or
//                 reconstructed to the face centroid with the limited gradient
//                 and floored at 1e-20 (a value that is not a number kept);
//   expansion     the eddy viscosity of the law at the means of the two
//                 cells' rho and nu~ with the face viscosity ZONE_SLOT_FACE_MU,
//                 and the turbulent conductivity cp mu_t / 0.9 (cp of the mean
//                 state), into ZONE_SLOT_FACE_MU_T and ZONE_SLOT_FACE_K_T;
//                 both 0 on no-slip faces;
//   convection    rho nu~ carried by the named fluxes of flux/flx_trb_conv.h
//                 (the flow's face states and the nu~ sides); none at walls,
//                 symmetry planes, "2d" and "axis" faces;
//   diffusion     (mu_f + rho_f nu_f) / sigma (g . n) with the face gradient g
//                 of nu~ by the thin layer, Hasselbacher's correction or the
//                 diamond;
//   zeroing       the right-hand sides or increments of the cells of a
//                 wall-function face, in the stack or the mapped PETSc arrays.
// Face Jacobians (face-pair roles): for each face of the batch, seen from the
// side w->face_scalar names (+1 the first cell, -1 the second; the normal
// oriented out of the row cell), the row cell's entry at w->out_cell_0 + (f -
// first), the neighbour's at w->out_cell_1 + (f - first) and the transport
// speed at w->out_cell + (f - first) (advective forms only), all zeroed by
// the pass. Wall kernels write the row entry alone.
//
// Every selector returns SYS_UNS_UNSUPPORTED for a combination the model
// does not support (the selection reports it once, message 12): a connector
// face, a wall-function boundary, a flux that does not convect nu~ ("ausm.dv",
// "steger" and the others), preconditioning on a moving face, a viscous model
// or variant word that is not the model's. Kernels that a selector never
// returns for such a combination but that exist by name (the wall-function
// boundary kernels) report it and return 0 when called.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

// ---- cells --------------------------------------------------------------------------

success_t sys_uns_compressible_fluid_trb_dnu_pack_wf_ghost_first_order(zone_worker_t* w, std::uint32_t first,
                                                                      std::uint32_t count);
success_t sys_uns_compressible_fluid_trb_dnu_pack_wf_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_compressible_fluid_trb_dnu_pack_wf(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_compressible_fluid_trb_dnu_pack_first_order(zone_worker_t* w, std::uint32_t first,
                                                              std::uint32_t count);
success_t sys_uns_compressible_fluid_trb_dnu_pack_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_compressible_fluid_trb_dnu_pack(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_compressible_fluid_trb_dnu_expand_cell(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

success_t sys_uns_trb_dnu_cell_rhs_sorc_sa_2012(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_trb_dnu_cell_rhs_sorc_sa_2012_comp(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_sorc_sa_2012(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_sorc_sa_2012_comp(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_trb_dnu_cell_lhs_dt(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_trb_dnu_cell_lhs_dualtime_bdf2(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// ---- nodes --------------------------------------------------------------------------

success_t sys_uns_compressible_fluid_trb_dnu_pack_node(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_compressible_fluid_trb_dnu_pack_node_noslip(zone_worker_t* w, std::uint32_t first,
                                                             std::uint32_t count);
success_t sys_uns_compressible_fluid_trb_dnu_pack_node_zero(zone_worker_t* w, std::uint32_t first,
                                                           std::uint32_t count);

// ---- operations over cell ranges ------------------------------------------------------
//
// Positivity: the predicted rho nu~ of the coming update must be finite, on
// own cells (boundary ghosts and halos are not tested); a cell that fails
// raises the count of non-physical reports, is reported (message 55 naming
// "turbulent-dnu" for the three-term forms, "turbulent-rdnu" for the
// two-term ones, while fewer than 50 reports were made in the pass) and fails
// the operation:
//   _rk          c2 RKn + c1 relax dq + c3 Q
//   _rk_petsc    c2 RKn + c1 relax x + c3 Q   (x the system's solution vector)
//   (plain)      c1 relax dq + c3 Q
//   _petsc       c1 relax x + c3 Q            (x the mapped local solution)
// Realizability: rho nu~ at least the run's floor; a value that is not a
// number is left to the next positivity check.
// Initialisations: rho nu~ of the free stream (rho and nu~ of the cluster's
// free-stream state), or of the initial domains holding the centroid (in
// input order, the last wins; every system's free-stream operation
// completes the domain's state, and the cell takes rho nu~ of that state);
// the unsteady forms also fill both time levels of the cells they write.
success_t sys_uns_compressible_fluid_trb_dnu_positivity_rk(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_trb_dnu_positivity_rk_petsc(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_trb_dnu_positivity(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_trb_dnu_positivity_petsc(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_trb_dnu_realizability(zone_worker_t* w, zone_range_t range);
success_t sys_uns_trb_dnu_cell_init_freestream(zone_worker_t* w, zone_range_t range);
success_t sys_uns_trb_dnu_cell_init_freestream_unsteady(zone_worker_t* w, zone_range_t range);
success_t sys_uns_trb_dnu_cell_init_domain(zone_worker_t* w, zone_range_t range);
success_t sys_uns_trb_dnu_cell_init_domain_unsteady(zone_worker_t* w, zone_range_t range);

// ---- faces ---------------------------------------------------------------------------

success_t sys_uns_compressible_fluid_trb_dnu_face_states_first_order(zone_worker_t* w, std::uint32_t first,
                                                                    std::uint32_t count);
success_t sys_uns_compressible_fluid_trb_dnu_face_states(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_compressible_fluid_trb_dnu_expand_face(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_compressible_fluid_trb_dnu_expand_face_noslip(zone_worker_t* w, std::uint32_t first,
                                                               std::uint32_t count);

success_t sys_uns_flx_trb_dnu_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_trb_dnu_conv_hllc_roe(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_trb_dnu_conv_hllc_roe_preconditioned(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_trb_dnu_conv_hllc_davis(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_trb_dnu_conv_hllc_davis_preconditioned(zone_worker_t* w, std::uint32_t first,
                                                             std::uint32_t count);
success_t sys_uns_flx_trb_dnu_conv_ausm(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_dof_flx_trb_dnu_conv_hllc_roe(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_dof_flx_trb_dnu_conv_hllc_davis(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_dof_flx_trb_dnu_conv_ausm(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_trb_dnu_diff_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_trb_dnu_diff_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_trb_dnu_diff_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

success_t sys_uns_trb_dnu_face_wf_zero_rhs(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_trb_dnu_face_wf_zero_rhs_petsc(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_trb_dnu_face_wf_zero_dq(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_trb_dnu_face_wf_zero_dq_petsc(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// 1 / (|n . (p - a)| + |n . (p - b)|).
double sys_uns_trb_dnu_face_inverse_distance(const double p[3], const double n[3], const double a[3],
                                             const double b[3]);

// Face Jacobians.
success_t sys_uns_jac_trb_dnu_conv_dig_hllc_roe(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_dig_hllc_roe_preconditioned(zone_worker_t* w, std::uint32_t first,
                                                               std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_dig_hllc_davis(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_dig_hllc_davis_preconditioned(zone_worker_t* w, std::uint32_t first,
                                                                 std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_odg_hllc_roe(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_odg_hllc_roe_preconditioned(zone_worker_t* w, std::uint32_t first,
                                                               std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_odg_hllc_davis(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_odg_hllc_davis_preconditioned(zone_worker_t* w, std::uint32_t first,
                                                                 std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_dig_odg_hllc_roe(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_dig_odg_hllc_roe_preconditioned(zone_worker_t* w, std::uint32_t first,
                                                                   std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_dig_odg_hllc_davis(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_dig_odg_hllc_davis_preconditioned(zone_worker_t* w, std::uint32_t first,
                                                                     std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_dig_odg_ausm(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_dof_jac_trb_dnu_conv_dig_odg_hllc_roe(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_dof_jac_trb_dnu_conv_dig_odg_hllc_davis(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_dof_jac_trb_dnu_conv_dig_odg_ausm(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_dig_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_conv_dig_odg_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

success_t sys_uns_jac_trb_dnu_diff_dig_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_diff_odg_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_diff_dig_odg_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_diff_dig_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_diff_odg_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_diff_dig_odg_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_diff_dig_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_diff_odg_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_diff_dig_odg_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_diff_dig_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_trb_dnu_diff_dig_odg_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// ---- boundaries -------------------------------------------------------------------------
//
// The ghost values of a boundary face (turbulence boundary form: the unit
// normal n out of the interior cell i into the ghost g, the condition's
// state record, element k slot k). Each writes the ghost's rho nu~, nu~ (of
// the ghost's current density) and eddy viscosity:
//   copy       rho nu~ and mu_t of the interior cell, unchanged;
//   inflow     nu~ of the record, rho_g nu~, and the eddy viscosity of the
//              law with the ghost's density and viscosity;
//   direction  inflow where n . u_b < 0 (u_b the record's velocity), else copy;
//   mirror     minus the interior values (no-slip walls);
//   nothing    halo faces.
// The wall-function setters report that the model has no wall function
// (message 12) and return 0.
using bc_trb_dnu_f = int (*)(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g,
                             const double* record);
int bc_trb_dnu_copy(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g, const double* record);
int bc_trb_dnu_inflow(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g, const double* record);
int bc_trb_dnu_by_direction(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g,
                            const double* record);
int bc_trb_dnu_nothing(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g, const double* record);
int bc_trb_dnu_noslip(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g, const double* record);
int bc_trb_dnu_automatic_wf(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g,
                            const double* record);
int bc_trb_dnu_nichols_wf_adiabatic(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g,
                                    const double* record);
int bc_trb_dnu_nichols_wf_isothermic(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g,
                                     const double* record);
// The setters of the boundary kinds: impermeable and solid walls, the
// outlets, symmetry planes, "extrap", "2d" and "axis" copy; the inlets,
// "fixed" and "stagnation.inlet" impose; "riemann", "turkel", "inout" and
// the two spare direction setters choose by direction; halos do nothing.
extern const bc_trb_dnu_f bc_trb_dnu_impermeable, bc_trb_dnu_riemann, bc_trb_dnu_riemann_outlet,
    bc_trb_dnu_riemann_inlet, bc_trb_dnu_turkel, bc_trb_dnu_turkel_outlet, bc_trb_dnu_turkel_inlet, bc_trb_dnu_inout,
    bc_trb_dnu_outlet, bc_trb_dnu_inlet, bc_trb_dnu_fixed, bc_trb_dnu_stagnation_inlet, bc_trb_dnu_symmetry,
    bc_trb_dnu_extrap, bc_trb_dnu_neig, bc_trb_dnu_direction_a, bc_trb_dnu_direction_b;
// The Nichols-Gao setters by the condition's temperature-given flag.
extern const bc_trb_dnu_f g_bc_trb_dnu_nichols_wf_table[2];

// The boundary kernels (batch form over the faces of one kind; each face
// oriented by its flag word, with its condition's state record; any number
// of conditions).
success_t sys_uns_bc_trb_dnu_noslip(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_automatic_wf(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_nichols_wf(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_impermeable(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_riemann(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_riemann_outlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_riemann_inlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_turkel(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_turkel_outlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_turkel_inlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_inout(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_outlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_inlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_fixed(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_stagnation_inlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_symmetry(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_extrap(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_bc_trb_dnu_neig(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// ---- selectors -----------------------------------------------------------------------------

// Cells and nodes.
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_packed_cell_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_packed_cell_petsc_single_pass_(zone_worker_t* w, std::uint64_t flags,
                                                                                std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_expand_cell_(zone_worker_t* w, std::uint64_t flags,
                                                              std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_cell_rhs_sorc_sa_2012_(zone_worker_t* w, std::uint64_t flags,
                                                                        std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_cell_rhs_dual_(zone_worker_t* w, std::uint64_t flags,
                                                                std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_lhs_sorc_sa_2012_(zone_worker_t* w, std::uint64_t flags,
                                                                        std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_cell_lhs_dt_(zone_worker_t* w, std::uint64_t flags,
                                                              std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_cell_lhs_dual_(zone_worker_t* w, std::uint64_t flags,
                                                                std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_packed_node_(zone_worker_t* w, std::uint32_t flags);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_no_kernel_(zone_worker_t* w, std::uint32_t flags);

// Faces.
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_expand_facec_rhs_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_expand_facec_lhs_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_expand_facef_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_rhs_conv_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_rhs_zero_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_rhs_zero_single_pass_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_delta_zero_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_delta_zero_single_pass_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_rhs_diff_thinlayer_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_rhs_diff_hasselbacher_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_rhs_diff_diamond_(zone_worker_t* w, std::uint64_t flags);

// Face pairs: the face, the row cell a and the other cell b.
#define TRB_SA_PAIR_SELECTOR(name)                                                                            \
  zone_kernel_f name(zone_worker_t* w, std::uint64_t face, std::uint64_t a, std::uint32_t a_type, std::uint64_t b, \
                     std::uint32_t b_type)
TRB_SA_PAIR_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_conv_dig_odg_);
TRB_SA_PAIR_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_conv_dig_);
TRB_SA_PAIR_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_conv_odg_);
TRB_SA_PAIR_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_odg_thinlayer_);
TRB_SA_PAIR_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_odg_hasselbacher_);
TRB_SA_PAIR_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_odg_diamond_);
TRB_SA_PAIR_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_thinlayer_);
TRB_SA_PAIR_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_hasselbacher_);
TRB_SA_PAIR_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_diamond_);
TRB_SA_PAIR_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_odg_thinlayer_);
TRB_SA_PAIR_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_odg_hasselbacher_);
TRB_SA_PAIR_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_odg_diamond_);
#undef TRB_SA_PAIR_SELECTOR

// The boundary kernel of a face from its ghost cell's word and type, its
// condition and whether the face moves (not read).
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_boundary_condition_(zone_worker_t* w, std::uint64_t flags,
                                                                          std::uint32_t type, int bc, int moving);
