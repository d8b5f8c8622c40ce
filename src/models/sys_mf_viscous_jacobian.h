#pragma once
// The diffusive Jacobian face kernels of the mean-flow system (roles
// FPTR_FACE_DIG_ODG_DIFF_L/_R, batch form of sys_mf_implicit.h): per face
// side, the face gradients of u, v, w and T by the system's method, then the
// owner and neighbour blocks of the viscous flux (laminar, k-omega or
// Spalart-Allmaras; conservative, or primitive for the two Rossow Jacobians).
//
// With A the own cell, B the other, n out of A, d = x_B - x_A and the
// differences D_k = phi_B - phi_A of u, v, w, T:
//   thin layer:   G_k = n D_k / d_n,
//   Hasselbacher: G_k = m_k + ((D_k - m_k . d) / |d|^2) d, m_k the mean of
//                 the two cells' stored gradients,
//   diamond:      the Green-Gauss gradient over the face's diamond (from the
//                 face's own first and second cell, whatever the side);
// the component of an absent axis is zero. The blocks receive the
// sensitivity weight W = n / max(|n . (x_f - x_A)| + |n . (x_f - x_B)|, 0.1 |d|)
// (conservative) or the distance d_n (primitive), with
// d_n = max(|n . d|, 0.1 |d|): the guard of the residual's thin layer, so a
// face with both centres in its plane gets finite blocks. The primitive owner
// blocks drop the stress work and the turbulent normal stress on no-slip
// faces.
//
// Faces whose centres lie on the wrong side of the face (skewed) take the
// thin layer; the Hasselbacher method, which needs stored gradients on both
// sides, falls back on it at boundary faces only, as the residual does, so
// the operator does not depend on where the ranks split the grid.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_lhs_diff_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                          std::uint64_t own, std::uint32_t own_type,
                                                                          std::uint64_t other,
                                                                          std::uint32_t other_type);
