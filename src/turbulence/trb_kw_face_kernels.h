#pragma once
// The face kernels of the k-omega systems (batch form) and their selectors.
//
// Residual kernels (output contract of the residual drivers: two values per
// face, per unit area along the stored normal):
//   conv         rho k and rho omega carried on the flow's mass flux of the
//                face (ZONE_FACE_MASS_FLUX) from its upwind side: the cells'
//                values, or at second order on interior faces the values
//                reconstructed to the face centroid with the limited
//                gradients (floored at 1e-20); none at walls, symmetry
//                planes, "2d" and "axis" faces;
//   diff         the diffusion of k and omega (TNT or SST coefficients, the
//                face values of flux/flx_trb_face.h) with the face
//                gradients of the thin layer, Hasselbacher's correction or
//                the diamond (the thin layer on skewed faces, and with
//                Hasselbacher's also on boundary faces); the "kept" forms
//                read the face viscosities the flow's diffusive fluxes
//                kept earlier in the pass, chosen when the flow keeps them;
//   rhs/delta zero  the right-hand sides or increments of both cells of a
//                wall-function face set to 0 (the wall function holds them),
//                in the stack or, under the single pass, in the mapped
//                PETSc arrays.
// Jacobian kernels (face-pair roles): for each face of the batch, seen from
// the side w->face_scalar names (+1 the first cell, -1 the second; the
// normal oriented out of the row cell), the row cell's entries at
// w->out_cell_0 + 2 (f - first), the neighbour's at w->out_cell_1 + 2 (f -
// first) and the face speed at w->out_cell + (f - first), all zeroed by the
// pass (flux/jac_trb_kw.h gives the forms).
#include <cstdint>
#include <vector>

#include "zone/zone.h"

success_t trb_kw_flx_conv(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_conv_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// The same beside a frozen flow, whose convective kernels of the batch
// leave the face mass flux first (a frozen flow runs no face pass).
success_t trb_kw_flx_conv_frozen_flow(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_conv_frozen_flow_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_diff_tnt_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_diff_tnt_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_diff_tnt_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_diff_sst_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_diff_sst_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_diff_sst_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// The same with the face viscosities the flow's diffusive fluxes kept in
// the pass (flux/flx_trb_face.h): the same values, bit for bit.
success_t trb_kw_flx_diff_tnt_kept_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_diff_tnt_kept_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_diff_tnt_kept_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_diff_sst_kept_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_diff_sst_kept_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_flx_diff_sst_kept_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_face_rhs_zero_wf(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_face_delta_zero_wf(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_face_rhs_zero_wf_petsc(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_face_delta_zero_wf_petsc(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// The cells the system holds at the wall functions' values (the interior
// cells of the faces with a right-hand-side zeroing kernel), ascending, each
// once; kept while the zone and its face kernels stay the same.
const std::vector<std::uint32_t>& trb_kw_held_cells(const zone_worker_t* w);

zone_kernel_f trb_kw_select_face_rhs_conv(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f trb_kw_select_face_rhs_diff(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f trb_kw_select_face_rhs_zero(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f trb_kw_select_face_delta_zero(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f trb_kw_select_face_lhs_conv(zone_worker_t* w, std::uint64_t face, std::uint64_t own,
                                          std::uint32_t own_type, std::uint64_t other, std::uint32_t other_type);
zone_kernel_f trb_kw_select_face_lhs_diff(zone_worker_t* w, std::uint64_t face, std::uint64_t own,
                                          std::uint32_t own_type, std::uint64_t other, std::uint32_t other_type);
