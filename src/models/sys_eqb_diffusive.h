#pragma once
// Laminar diffusive face fluxes of the equilibrium-gas system: the face
// gradients of u, v and w and T by the system's method and the flux of
// flux/flx_eqb_diff.h per unit area along the stored normal (first cell to
// second), with the face means of p, T and the velocity of the two cells,
// mu_f = mu_pT(p_f, T_f) and the conductivity ka_pT(p_f, T_f) of the
// molecular model (models/sys_flow_diffusive.h: the methods and their
// selection per face).
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

success_t sys_uns_flx_eqb_diff_laminar_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_eqb_diff_laminar_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_eqb_diff_laminar_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_thinlayer_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_hasselbacher_(zone_worker_t* w,
                                                                                std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_diamond_(zone_worker_t* w, std::uint64_t flags);

// The k-omega selectors (models/sys_flow_turbulent.h): the model's fluxes
// with the face's eddy viscosity, turbulent conductivity and rho k, or the
// wall-function fluxes on wall-function faces, each with the turbulence
// system's diffusion of k added to the energy (flx_eqb_diff_add_trb_kw_faces).
zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_diff_trb_kw_thinlayer_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_diff_trb_kw_hasselbacher_(zone_worker_t* w,
                                                                               std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_diff_trb_kw_diamond_(zone_worker_t* w, std::uint64_t flags);

// The diffusive selector of a viscous model (laminar, k-omega TNT or SST)
// and a face-gradient code (0 hasselbacher, 1 diamond, 2 thin layer); null
// for any other.
select_face_f sys_eqb_diffusive_selector(int viscous_model, int face_gradient);
