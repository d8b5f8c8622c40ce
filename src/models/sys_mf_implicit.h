#pragma once
// The implicit operator of the mean-flow system and its point-implicit solve.
//
// Face Jacobian kernels (roles FPTR_FACE_DIG_ODG_CONV_L/_R, batch form): for
// each face f of the batch, seen from the side the pass names in
// `w->face_scalar` (+1: the face's first cell owns the row and the normal is
// the stored one; -1: its second cell, normal reversed), they write the owner
// block to w->out_cell_0 + 25 (f - first) and the neighbour block to
// w->out_cell_1 + 25 (f - first), per unit area; the pass zeroes both.
// Wall kernels write the owner block only; the no-slip compositions write
// D + O S (S = diag(1, -1, -1, -1, 1), the mirrored ghost) into the owner
// block. Cell kernels (role FPTR_CELL_LHS_DT) write their block to
// w->out_cell + 25 (c - first).
//
// The operator of one stage, per own cell i:
//   A_ii = V_i w_i M_i + sum_f g_f (d_c P_f - d_d P_f^d),
//   A_i,nb = g_f (d_c Q_f - d_d Q_f^d),      g_f = area_f x area weight_f,
// with M_i the cell blocks (pseudo time 1/(dt_i CFL)), P, Q the owner and
// neighbour blocks of the face seen from i, d_c, d_d the damping factors.
// It is assembled once per stage, at the first sweep (the state does not
// change between the sweeps of a stage), and kept with the factor of every
// diagonal block; each sweep then solves
//   A_ii dq_i = R_i - sum_f A_i,nb J_nb
// with J the Jacobi set (dq itself in Gauss-Seidel mode). On a
// two-dimensional grid the momentum row and column of the absent direction
// are left out and its increment is exactly 0.
#include <cstdint>

#include "core/system_list.h"
#include "models/sys_mf_cell.h"
#include "system/sys_uns_explicit.h"
#include "zone/zone.h"

// Selectors.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                          std::uint64_t own, std::uint32_t own_type,
                                                                          std::uint64_t other,
                                                                          std::uint32_t other_type);
// The cell kernels of the time terms and the axisymmetric source row, and
// their selectors, are those of models/sys_mf_cell.h.

// Operation slot 30: one sweep over the cell group of the context
// (w->cell_group); the first group assembles the stage's operator.
success_t sys_uns_solve_point_implicit_mf(zone_worker_t* w, zone_range_t range);
// Operation slot 34: L_i = R_i - sum_f A_i,nb J_nb - A_ii J_i over the range.
success_t sys_uns_linear_residual_mf(zone_worker_t* w, zone_range_t range);
// Operation slot 17 under "-implicit.jacobi": J = dq over the range.
success_t sys_uns_cell_copy_gauss_to_jacobi(zone_worker_t* w, zone_range_t range);
// Operation slot 9: L = 0 (slot 20, |L|^2 into the zone's statistics, is
// sys_uns_cell_linear_residual_norm of system/sys_uns_explicit.h).
success_t sys_uns_cell_init_linres(zone_worker_t* w, zone_range_t range);

// The Rossow Jacobians solve for primitive increments: slot 26 maps the
// right-hand side to primitive form, slot 27 the solved increment back.
success_t sys_uns_mf_cell_rhs_to_primitive(zone_worker_t* w, zone_range_t range);
success_t sys_uns_mf_cell_dq_to_conservative(zone_worker_t* w, zone_range_t range);

// Assembles the stage's operator of the context's zone and system now (the
// first sweep does it; tests and the benchmark call it directly).
success_t sys_mf_implicit_assemble(zone_worker_t* w);
// The blocks alone, without the diagonal factors of the sweeps, the face
// Jacobians scaled by the given factors in place of the system's
// "-damp.convection" and "-damp.diffusion" (the PETSc rows take them whole:
// damping relaxes the sweeps, not the solved system).
success_t sys_mf_implicit_assemble_damped(zone_worker_t* w, double damp_convection, double damp_diffusion);
// The assembled blocks: the diagonal block of own cell i and the block of
// face f in the row of its first (side 0) or second (side 1) cell; null
// before an assembly.
const double* sys_mf_implicit_diagonal(const zone_worker_t* w, std::uint32_t cell);
const double* sys_mf_implicit_offdiagonal(const zone_worker_t* w, std::uint32_t face, int side);
// The momentum left out on a two-dimensional grid (1, 2, 3 for x, y, z
// absent), 0 in three dimensions.
int sys_mf_implicit_dropped_momentum();
// Bytes kept per cell of the zone by the stored operator of the context.
double sys_mf_implicit_bytes_per_cell(const zone_worker_t* w);

// Installs the implicit operations of a mean-flow system with its own
// sweeps: selectors, slots 30, 17 (Jacobi), 9/34/20 ("-test.linear.solver").
void sys_mf_install_implicit(system_t* system);
