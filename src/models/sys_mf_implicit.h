#pragma once
// The implicit operator of the mean-flow system: the face Jacobian kernels
// and the shape of the system layer's operator (system/sys_uns_implicit.h),
// five equations, on a two-dimensional grid without the momentum of the
// absent direction (its row and column left out, its increment exactly 0).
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
#include <cstdint>

#include "core/system_list.h"
#include "models/sys_mf_cell.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_implicit.h"
#include "zone/zone.h"

// Selectors.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                          std::uint64_t own, std::uint32_t own_type,
                                                                          std::uint64_t other,
                                                                          std::uint32_t other_type);
// The blocks of the AUSM+-up flux between the expanded states of cells own
// and nb (normal n out of own): dig = dF/dQ_own, odg = dF/dQ_nb, by central
// differences of the flux; under the PETSc marches the HLLC choices of the
// convective Jacobian take them on the fixed faces of a run with that flux
// (not preconditioned).
success_t sys_mf_jac_conv_dig_odg_ausm_up(zone_worker_t* w, std::uint32_t own, std::uint32_t nb, const double n[3],
                                         double dig[25], double odg[25]);
// The cell kernels of the time terms and the axisymmetric source row, and
// their selectors, are those of models/sys_mf_cell.h.

// The operator's shape: five equations, the absent momentum left out.
sys_uns_implicit_shape_t sys_mf_implicit_shape();
// The momentum left out on a two-dimensional grid (1, 2, 3 for x, y, z
// absent), 0 in three dimensions.
int sys_mf_implicit_dropped_momentum();

// Operation slot 30: one sweep over the cell group of the context
// (w->cell_group); the first group assembles the stage's operator.
success_t sys_uns_solve_point_implicit_mf(zone_worker_t* w, zone_range_t range);
// Operation slot 34: L_i = R_i - sum_f A_i,nb J_nb - A_ii J_i over the range.
success_t sys_uns_linear_residual_mf(zone_worker_t* w, zone_range_t range);

// The Rossow Jacobians solve for primitive increments: slot 26 maps the
// right-hand side to primitive form, slot 27 the solved increment back.
success_t sys_uns_mf_cell_rhs_to_primitive(zone_worker_t* w, zone_range_t range);
success_t sys_uns_mf_cell_dq_to_conservative(zone_worker_t* w, zone_range_t range);

// Installs the implicit operations of a mean-flow system with its own
// sweeps: selectors, slot 30 and, with "-test.linear.solver", 34 and 20.
void sys_mf_install_implicit(system_t* system);
