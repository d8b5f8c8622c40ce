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
