#pragma once
// The point-implicit operator of a finite-volume system of n equations, its
// sweeps and its linear residual, for any n (1 to SYS_UNS_IMPLICIT_MAX_EQUATIONS).
//
// Kernels (assembled by batch, their outputs zeroed by the assembly):
//   cell roles FPTR_CELL_LHS_DUAL, _DT, _SORC, _AXI_SORC write the cell's
//     n x n block M to w->out_cell + n^2 (c - first);
//   face roles FPTR_FACE_DIG_ODG_CONV_L/_R and _DIFF_L/_R, seen from the side
//     w->face_scalar names (+1: the face's first cell owns the row, the normal
//     as stored; -1: its second cell, normal reversed), write the owner block
//     P to w->out_cell_0 + n^2 (f - first) and the neighbour block Q to
//     w->out_cell_1 + n^2 (f - first), per unit area.
//
// The operator of one stage, per own cell i:
//   A_ii = V_i w_i sum M_i + sum_f g_f (d_c P_f - d_d P_f^d),
//   A_i,nb = g_f (d_c Q_f - d_d Q_f^d),      g_f = area_f x area weight_f,
// d_c, d_d the damping factors; the faces between two halo cells, which no
// own row reads, are left out. It is assembled once per stage, at the first
// sweep (the state does not change between the sweeps of a stage), and kept
// in the zone (zone/zone_implicit.h) with the LU factor of every diagonal
// block; each sweep then solves, for the cells of the context's cell group,
//   A_ii dq_i = R_i - sum_f A_i,nb J_nb
// with J the Jacobi set (dq itself in Gauss-Seidel mode). A shape may leave
// one equation out (the momentum of the direction a flat grid lacks): its row
// and column stay out of the factor, and its increment is exactly 0.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

inline constexpr std::uint32_t SYS_UNS_IMPLICIT_MAX_EQUATIONS = 104;
inline constexpr std::int32_t SYS_UNS_IMPLICIT_KEEP_ALL = -1;

// The blocks of a system: n equations, and the one left out of the solve
// (SYS_UNS_IMPLICIT_KEEP_ALL for none).
struct sys_uns_implicit_shape_t {
  std::uint32_t n;
  std::int32_t dropped;
  // The equations solved, in order; their count.
  std::uint32_t kept(std::uint32_t* index) const
  {
    std::uint32_t k = 0;
    for (std::uint32_t e = 0; e < n; ++e)
      if (static_cast<std::int32_t>(e) != dropped) index[k++] = e;
    return k;
  }
};

// The shape of the context's system: its equations, all kept.
sys_uns_implicit_shape_t sys_uns_implicit_shape_of(const zone_worker_t* w);

// Assembles the stage's operator of the context's zone and system with the
// system's damping factors and factors its diagonal blocks (the first sweep
// does it; tests and benchmarks call it directly).
success_t sys_uns_implicit_assemble(zone_worker_t* w, sys_uns_implicit_shape_t shape);
// The blocks alone, without the factors, the face Jacobians scaled by the
// given factors in place of the system's "-damp.convection" and
// "-damp.diffusion" (the PETSc rows take them whole).
success_t sys_uns_implicit_assemble_damped(zone_worker_t* w, sys_uns_implicit_shape_t shape, double damp_convection,
                                           double damp_diffusion);
// Where an assembly hands the face blocks instead of keeping them: after
// each kernel call of a face role, for the `count` faces[k] whose side
// `side` (0: the face's first cell, 1: its second) is an own cell, the
// neighbour block factors[k] Q_k of that cell's row, Q_k the n x n block at
// Q + n^2 (faces[k] - first). The blocks of one face and side come in the
// assembly's order, the convective role before the diffusive one.
struct sys_uns_implicit_face_sink_t {
  success_t (*take)(zone_worker_t* w, void* user, int side, std::uint32_t first, std::uint32_t count,
                    const std::uint32_t* faces, const double* factors, const double* Q);
  void* user;
};
// The diagonal blocks into the record as sys_uns_implicit_assemble_damped
// makes them, bit for bit; the face blocks go to `sink` only, so the
// record keeps none (a PETSc fill takes them straight into its matrix).
success_t sys_uns_implicit_assemble_handing_faces(zone_worker_t* w, sys_uns_implicit_shape_t shape,
                                                  double damp_convection, double damp_diffusion,
                                                  const sys_uns_implicit_face_sink_t& sink);
// One sweep over the context's cell group (w->cell_group); the zone's first
// group assembles the stage's operator first.
success_t sys_uns_implicit_sweep(zone_worker_t* w, sys_uns_implicit_shape_t shape);

// The totals of a stage's increments. The exact solution dq of the stage's
// linear system M dq = R has linear residuals R - M dq of zero in every
// row, so their sum over all rows is zero too; a sweep or a Krylov solve
// that stops short leaves a sum that is not, and in a closed domain (no
// boundary that lets gas through) that sum is mass, energy or elements the
// increment creates, never to leave. A system with `closed_totals` m adds
// to every increment one uniform delta in its last m equations (the
// one-block additive correction) such that the sums of those equations'
// corrected residuals are zero:
//   (sum over all rows i and columns j of M_ij, its last m x m) delta
//       = sum over i of (R_i - (M dq)_i), its last m,
// which the exact solution leaves unchanged. (The momentum is no such
// total: the walls push the gas, and a uniform velocity shift against their
// pressure grew from one iteration to the next.) The blocks of every row
// sum as the own rows' diagonal blocks plus, per own or halo cell, the
// neighbour blocks of the own rows in its column (the record's `column`,
// kept at the assembly of such a system); the sums run over the own rows of
// every rank and zone, with the increments of the halo cells as their
// owners have them (the Jacobi set, exchanged).
//
// sys_uns_implicit_add_totals adds the zone's own rows to sums: the n
// residual sums, then the n x n block sums. 0 when the zone's record has no
// column sums for the context's system.
success_t sys_uns_implicit_add_totals(zone_worker_t* w, sys_uns_implicit_shape_t shape, double* sums);
// From such sums (n residual sums, then the n x n block sum, row-major, of
// every rank): delta, 0 in the first n - m equations and in the last m the
// solution of their block sum for their residual sums. 0, delta all 0, when
// that block is singular or the solution is not finite.
success_t sys_uns_implicit_totals_delta(std::uint32_t n, std::uint32_t m, const double* sums, double* delta);
// dq := dq + delta, and the Jacobi set likewise where it is a set of its own,
// in every own and halo cell (the equation a shape leaves out stays).
success_t sys_uns_implicit_shift_increments(zone_worker_t* w, sys_uns_implicit_shape_t shape, const double* delta);
// L_i = R_i - sum_f A_i,nb J_nb - A_ii J_i over the range (the operator
// assembled first when the zone has none).
success_t sys_uns_implicit_linear_residual(zone_worker_t* w, zone_range_t range, sys_uns_implicit_shape_t shape);

// The assembled blocks: the diagonal block of own cell i and the block of
// face f in the row of its first (side 0) or second (side 1) cell; null
// before an assembly.
const double* sys_uns_implicit_diagonal(const zone_worker_t* w, std::uint32_t cell);
const double* sys_uns_implicit_offdiagonal(const zone_worker_t* w, std::uint32_t face, int side);
// Bytes kept per own cell of the zone by the operator of the context's
// system, the assembly's scratch included.
double sys_uns_implicit_bytes_per_cell(const zone_worker_t* w);

// Operation slots of a system whose operator keeps all its equations:
// slot 30 (sweep) and slot 34 (linear residual).
success_t sys_uns_solve_point_implicit(zone_worker_t* w, zone_range_t range);
success_t sys_uns_linear_residual(zone_worker_t* w, zone_range_t range);

// Installs a system's sweeps: `sweep` in slot 30 and, with
// "-test.linear.solver", `linear_residual` in slot 34 and the norm of the
// linear residual in slot 20 (the clearing of slot 9 and the Jacobi copy of
// slot 17 come with the update operations, system/system_update.h).
void sys_uns_install_sweeps(system_t* system, system_op_f sweep, system_op_f linear_residual);
