#pragma once
// Diffusive face fluxes of the perfect-gas mean flow (laminar and k-omega),
// the viscous cell expansion and the viscous pack step (cell gradients of u,
// v, w, T).
//
// Face flux per unit area along the stored normal n (first cell to second),
// batch of faces with the loop inside:
//   F = (0, tau n, u_f . tau n + lambda grad T . n)            (flux/flx_mf_diff.h)
// with the face means of r, p, T and velocity of the two cells,
// mu_f = mu(r_f, p_f, T_f) of the molecular model, lambda = ka(.., mu_f), and
// the face gradients of u, v, w and T by one of three constructions, d the
// vector between the cell centres (x_1 - x_0):
//   thin layer    grad phi = n (phi_1 - phi_0) / max(|n . d|, 0.1 |d|)
//   Hasselbacher  the mean of the two cell gradients with its component
//                 along d replaced by (phi_1 - phi_0) / |d|
//   diamond       Green-Gauss over the two tetrahedra fans joining the
//                 face's edges to the two centres, with the node values
// The same kernels serve fixed and moving faces (the viscous flux does not
// see the grid velocity).
//
// Selection per face, fixed at set-up:
//   2d or axis face             no kernel (zero diffusive flux)
//   thin-layer selector         thin layer everywhere
//   Hasselbacher selector       thin layer on boundary faces and on faces
//                               whose centres are misplaced (skewed bit)
//   diamond selector            thin layer on faces with misplaced centres
// The k-omega flows add the face's eddy viscosity to mu_f, its turbulent
// conductivity to lambda and rho_f k_f to the normal stresses, as the
// k-omega system takes them (flux/flx_trb_face.h). On a wall-function face
// the wall cell's shear stress and heat flux replace the gradients
// (flux/flx_trb_wall.h: automatic or Nichols-Gao, adiabatic or isothermal),
// with the temperature gradient of the face's method. The Spalart-Allmaras
// flows (refused at their declaration) add the eddy viscosity of the model's
// law at the face's mean density and nu~ and its turbulent conductivity;
// the model has no wall function: its selectors answer "unsupported" on a
// wall-function face, and its wall-function kernels report and fail.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

success_t sys_uns_flx_mf_diff_laminar_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_mf_diff_laminar_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_mf_diff_laminar_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_mf_diff_trb_dnu_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_mf_diff_trb_dnu_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_mf_diff_trb_dnu_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
#define KAVEX_MF_DNU_WF_DECLARE(PREFIX)                                                                              \
  success_t sys_uns_flx_mf_diff_trb_dnu_##PREFIX##_automatic_wf_adiabatic(zone_worker_t* w, std::uint32_t first,   \
                                                                          std::uint32_t count);                    \
  success_t sys_uns_flx_mf_diff_trb_dnu_##PREFIX##_automatic_wf_isothermic(zone_worker_t* w, std::uint32_t first,  \
                                                                           std::uint32_t count);                   \
  success_t sys_uns_flx_mf_diff_trb_dnu_##PREFIX##_nichols_wf_adiabatic(zone_worker_t* w, std::uint32_t first,     \
                                                                        std::uint32_t count);                      \
  success_t sys_uns_flx_mf_diff_trb_dnu_##PREFIX##_nichols_wf_isothermic(zone_worker_t* w, std::uint32_t first,    \
                                                                         std::uint32_t count);
KAVEX_MF_DNU_WF_DECLARE(thinlayer)
KAVEX_MF_DNU_WF_DECLARE(hasselbacher)
KAVEX_MF_DNU_WF_DECLARE(diamond)
#undef KAVEX_MF_DNU_WF_DECLARE

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_thinlayer_(zone_worker_t* w,
                                                                                     std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_hasselbacher_(zone_worker_t* w,
                                                                                        std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_diamond_(zone_worker_t* w,
                                                                                   std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_kw_thinlayer_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_kw_hasselbacher_(zone_worker_t* w,
                                                                                       std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_kw_diamond_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_dnu_thinlayer_(zone_worker_t* w,
                                                                                     std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_dnu_hasselbacher_(zone_worker_t* w,
                                                                                        std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_dnu_diamond_(zone_worker_t* w,
                                                                                   std::uint64_t flags);

// The diffusive selector of a viscous model and face-gradient code
// (0 hasselbacher, 1 diamond, 2 thin layer); null for the inviscid model.
select_face_f sys_mf_diffusive_selector(int viscous_model, int face_gradient);

// Whether the flow's diffusive fluxes keep the face viscosities of its
// k-omega system (ZONE_FACE_TRB_MU, ZONE_FACE_TRB_MU_T, where requested) on
// every face the turbulence system's diffusive fluxes visit, before them in
// the same pass: the perfect-gas and equilibrium-gas k-omega flows do.
bool sys_mf_diffusive_keeps_trb_kw_face_values(const system_t* flow);

// Viscous expansion: the inviscid expansion, then the cell's molecular
// viscosity mu(r, p, T) into the work slot of the viscosity.
success_t sys_mf_expand_cells_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// Viscous pack of own and halo cells: the cell gradients of u, v, w and T by
// the system's cell-gradient method; at second order the inviscid pack
// (gradients of r, p, u, v, w and their limiters) and the gradient of T.
// Ghost cells: zero gradients of T (and, at second order, the neutral
// inviscid ghost pack); their gradients are never read by the fluxes.
success_t sys_mf_pack_cells_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_pack_cells_ghost_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// The pack selector of a viscous system.
zone_kernel_f sys_mf_select_viscous_pack(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);

// A viscous system's stage selectors over the inviscid ones: the viscous
// expansion and pack, node values where the diamond face gradient or the
// node cell gradient reads them, and the diffusive face flux of its model
// and face gradient. Nothing for an inviscid system.
void sys_mf_install_viscous_selectors(system_t* system);
