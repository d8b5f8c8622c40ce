#pragma once
// The implicit operator of a turbulence system: n scalar equations (the
// k-omega systems two, k and omega), none coupled to another, each solved
// for its own increment.
//
// Per own cell i and equation e, with g_f = area x area weight of face f:
//   D_ie = V_i w_i (M_dual + M_dt + M_sorc)_e
//        + sum_f g_f (dc P_fe - dd P'_fe) + max(sum_f dc g_f s_fe, 0),
//   A_i,nb,e = g_f (dc Q_fe - dd Q'_fe),
// with P, Q the convective owner and neighbour entries of face f seen from
// i, P', Q' the diffusive ones, s_fe the convective face speed of equation
// e, and dc, dd the system's damping factors in the point-implicit sweeps
// (1 in the rows PETSc solves). The kernels' contract is that of the
// face-pair roles of turbulence/trb_kw_face_kernels.h: n entries per face
// and side, n speeds.
//
// The operator is assembled once per stage (the first sweep, or the PETSc
// fill) and kept per zone and system until the next stage.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

// Assembles the context's zone and system with the damping factors given.
success_t trb_implicit_assemble(zone_worker_t* w, double damp_convection, double damp_diffusion);
// The assembled entries: the diagonal of own cell i (n values) and the
// entries of face f in the row of its first (side 0) or second (side 1) cell;
// null before an assembly.
const double* trb_implicit_diagonal(const zone_worker_t* w, std::uint32_t cell);
const double* trb_implicit_offdiagonal(const zone_worker_t* w, std::uint32_t face, int side);
// Bytes kept per cell of the zone by the stored operator of the context.
double trb_implicit_bytes_per_cell(const zone_worker_t* w);
// Drops every stored operator.
void trb_implicit_release();

// Operation slot 30 of the point-implicit marches: one sweep over the cell
// group of the context, dq_ie = (R_ie - sum A_i,nb,e J_nb,e) / D_ie (J the
// Jacobi set, dq itself in Gauss-Seidel mode); the first group assembles.
success_t trb_implicit_sweep(zone_worker_t* w, zone_range_t range);
// Operation slot 34: L = R - sum A_i,nb J_nb - D J_i over the range.
success_t trb_implicit_linear_residual(zone_worker_t* w, zone_range_t range);

// The PETSc rows of the own cells, sub-system e holding equation e (rows
// and columns the cells' global PETSc indices; a boundary ghost has none):
// with the right-hand side from the RHS set (slot 37 of the PETSc marches),
// or without it (the single pass, whose residual drivers fill b).
success_t trb_implicit_petsc_fill(zone_worker_t* w, zone_range_t range);
success_t trb_implicit_petsc_fill_jacobian(zone_worker_t* w, zone_range_t range);
// Slot 39: the increment of equation e from the solution of sub-system e.
success_t trb_implicit_petsc_get_dq(zone_worker_t* w, zone_range_t range);
// Slot 30 of the PETSc marches: fill, solve every sub-system (collective:
// every rank on this path), read the increments.
success_t trb_implicit_petsc_solve(zone_worker_t* w, zone_range_t range);
// The single pass's update: Q_e += c1 relax x_e of sub-system e, own cells.
success_t trb_implicit_forward_petsc_scalar(zone_worker_t* w, zone_range_t range);
