#pragma once
// Laminar diffusive face fluxes of the multi-component system: batch kernels
// that form, per face, the face gradients of u, v, w, T and every partial
// density r_s by the run's method and hand them with the face values to the
// flux layer (flux/flx_mcg_diff.h):
//
//   thinlayer     n (phi_1 - phi_0) / max(|n . d|, 0.1 |d|), d from the first
//                 cell's centroid to the second's (skewed and boundary faces
//                 of the other methods take it too);
//   hasselbacher  the mean of the two cells' gradients with its component
//                 along d replaced by the difference quotient;
//   diamond       Green-Gauss over the face's diamond with the node values.
//
// Face values: the means of the two cells' u, p, T and Y, the mixture's
// density p_f / (R(Y_f) T_f) and viscosity mu(Y_f, T_f, p_f) there, the hoop
// strain of axisymmetric runs. Output: 4 + ns components per face (momentum,
// energy, species) per unit area along the stored normal.
#include <cstdint>

#include "zone/zone.h"

success_t sys_uns_flx_mcg_diff_laminar_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_mcg_diff_laminar_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_mcg_diff_laminar_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// Their Jacobian blocks (roles FPTR_FACE_DIG_ODG_DIFF_L/_R; the output
// convention of models/sys_mcg_jac.h): the face gradients of the flux's
// method in the stress and diffusion values (flux/jac_mcg.h), their
// derivatives with respect to the two cells' values along
// N = n / max(|n . d|, 0.1 |d|), the flux's guarded thin-layer distance.
success_t sys_uns_jac_mcg_diff_laminar_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_mcg_diff_laminar_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_mcg_diff_laminar_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// The k-omega fluxes (viscous models "-tnt" and "-sst"): the laminar flux of
// the method with the face's eddy viscosity mu_t, turbulent conductivity k_t
// = cp_f mu_t / 0.9 and -2/3 r_f k_f (flux/flx_trb_face.h, with the
// mixture's viscosity and cp of the face's mean state), then the turbulence
// system's diffusion of k added to the energy. The face viscosities are
// kept for the turbulence system's own fluxes of the pass.
success_t sys_uns_flx_mcg_diff_trb_kw_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_mcg_diff_trb_kw_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_flx_mcg_diff_trb_kw_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// Wall-function faces (automatic or Nichols-Gao, adiabatic or isothermic
// wall; thin-layer or diamond gradients of T and the partial densities):
// flux/flx_mcg_diff.h's wall-function flux with the wall cell's stored wall
// shear stress and heat flux, then the diffusion of k as above.
#define SYS_MCG_DECLARE_WF(form, kind, wall)                                                                 \
  success_t sys_uns_flx_mcg_diff_trb_kw_##form##_##kind##_wf_##wall(zone_worker_t* w, std::uint32_t first, \
                                                                    std::uint32_t count);
SYS_MCG_DECLARE_WF(thinlayer, automatic, adiabatic)
SYS_MCG_DECLARE_WF(thinlayer, automatic, isothermic)
SYS_MCG_DECLARE_WF(thinlayer, nichols, adiabatic)
SYS_MCG_DECLARE_WF(thinlayer, nichols, isothermic)
SYS_MCG_DECLARE_WF(diamond, automatic, adiabatic)
SYS_MCG_DECLARE_WF(diamond, automatic, isothermic)
SYS_MCG_DECLARE_WF(diamond, nichols, adiabatic)
SYS_MCG_DECLARE_WF(diamond, nichols, isothermic)
#undef SYS_MCG_DECLARE_WF
// Their Jacobian blocks: the laminar blocks' construction with the face's
// mu_t, k_t and k (flux/jac_mcg.h, jac_mcg_diff_dig_odg_trb); the diffusion
// of k in the energy has no block.
success_t sys_uns_jac_mcg_diff_trb_kw_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_mcg_diff_trb_kw_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_jac_mcg_diff_trb_kw_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
