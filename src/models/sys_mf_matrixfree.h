#pragma once
// The matrix-free implicit step of the mean-flow system ("matrix.free"):
// scalar-dissipation relaxation without any Jacobian block. For own cell i,
//
//   D_i dq_i = R_i - 1/2 k_c sum_f a_f [F(Q_j + dq_j) . n - F(Q_j) . n - lambda_f dq_j],
//   D_i = V_i w_i (1 / (dt_i CFL) + dual term) + 1/2 k_c sum_f a_f lambda_f,
//
// with lambda_f = max(|u . n| + c) of the two cells + 2 nu_f (nu_f the
// diffusive spectral radius of the viscous model), k_c the convection
// damping and a_f = area x area weight. The base-state part 1/2 k_c sum_f
// a_f F(Q_j) . n is added to R once per stage by the companion cell kernel
// (role FPTR_CELL_LHS_TO_RHS, with the neighbour's expanded state), the
// rest by the sweep through the face kernels (roles FPTR_FACE_DIG_ODG_CONV_L/_R,
// batch form of sys_mf_implicit.h, 5-vectors instead of blocks: dig =
// lambda five times, odg the neighbour term).
//
// Boundary faces (the neighbour a ghost), with Qs = Q_0 + dq_0 of the
// interior cell, F0 = F(Q_0), Fs = F(Qs), F1 and p1 the flux and pressure of
// the ghost's expanded state (what the companion added), dig = 2 nu:
//   walls, symmetry: odg = F0 - Fs + F1 + 2 (p(Qs) - p1)(0, n, 0);
//   "fixed":         odg = F0 - Fs + F1;
//   "extrap":        odg = Fs.
// The far-field kinds take the ghost functions of the boundary layer
// (bc/bc_mf_matrixfree.h, whose selector the boundary dispatch installs);
// without it the selection refuses them at set-up.
#include <cstdint>

#include "core/system_list.h"
#include "models/sys_mf_cell.h"
#include "zone/zone.h"

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_matrixfree_(
    zone_worker_t* w, std::uint64_t face, std::uint64_t own, std::uint32_t own_type, std::uint64_t other,
    std::uint32_t other_type);

// The companion cell kernel, which adds to the right-hand side set itself
// (the diagonal time terms, 5 values per cell, are those of
// models/sys_mf_cell.h).
success_t sys_uns_cell_lhs_to_rhs_matrixfree(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// The sweep (slot 30) and its linear residual (slot 34) are the system
// layer's (system/sys_uns_implicit_matrixfree.h), with these kernels.

// Installs the matrix-free operations of a mean-flow system with own sweeps.
void sys_mf_install_matrixfree(system_t* system);
