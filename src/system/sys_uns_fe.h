#pragma once
// The linear problem of the finite-element systems (the node-based systems
// of an ablating solid) and its solution back in the nodes.
//
// Per step and iteration a system solves, for every equation e,
//
//   (K + M + J) dq = f - K u - M (u - u_old)
//
// with K the stiffness (conduction and grid advection), M the mass over the
// time step, f the load and J its Jacobian, all summed from element
// matrices that the system's element kernels fill for one element at a time
// (the cell roles FPTR_CELL_STIFFNESS_MATRIX_AB, _STIFFNESS_MOVEMENT_, _MASS_,
// _EXTERNAL_FORCE_A and _EXTERNAL_FORCE_JAC_AB; see zone/fe.h for the element
// work they fill), plus the boundary rows the face kernels add. A node whose
// fixed marker is exactly 1.0 has an identity row and a zero right-hand side
// and enters no other row as a column; only the rank that owns a node
// assembles its row, from its own and halo elements.
//
// Three ways to solve it:
// - PETSc (sys_uns_fe_petsc_assemble, then the solve pass, then
//   sys_uns_fe_petsc_get_solution): one scalar PETSc sub-system per equation;
// - point-implicit node sweeps (sys_uns_fe_node_point_implicit) with the node
//   right-hand side that the boundary kernels filled;
// - explicit with the lumped mass (sys_uns_fe_node_lumped_explicit):
//   dq = (rhs + f - K u_old - M (u - u_old)) / M, so a converged step is one
//   explicit Euler step whatever the number of iterations.
//
// The node storage of a system is its node sets (zone/zone_stack.h).
#include <cstdint>

#include "core/system_list.h"
#include "zone/fe.h"
#include "zone/zone.h"

// The element matrices of an own or halo cell for the context's system: the
// cell gathered into work, K, M, J and f cleared, then the system's element
// kernels of the cell called with work as the context's element (load and
// Jacobian for equation work->equation). 0 when the cell is no element.
int sys_uns_fe_element_matrices(zone_worker_t* w, std::uint32_t cell, fe_element_work_t* work);

// FPTR_SYSTEM_FE_ASSEMBLE of the scalar systems (once per zone and system).
// Adds every owned row to the PETSc sub-systems; also writes the element
// part of every owned row's residual into the node residual set when the
// system has one (the boundary rows add their part, sys_uns_fe_add_face).
// A system with model.fe.decomposing_only on a cluster whose material does not
// decompose assembles identity rows only. 1, or 0 after message 43.
success_t sys_uns_fe_petsc_assemble(zone_worker_t* w, zone_range_t range);
// FPTR_SYSTEM_GET_SOLUTION: each equation's PETSc solution into the
// increments of the owned nodes; 1, or 0 after message 43 (every array given back).
success_t sys_uns_fe_petsc_get_solution(zone_worker_t* w, zone_range_t range);

// The grid movement: three rows per node (x, y, z at 3 r + k, r the node's
// row), one PETSc sub-system. While the system's movement switch
// (model.fe.solve_subsystem[0]) is 0 neither operation does anything. The
// assembly calls the cell's FPTR_CELL_ASSEMBLE_ELEMENT_MATRIX kernel, which
// fills the element stiffness K (rows and columns 3 a + k of the element's
// node a, component k); every owned component whose fixed flag (node set
// FIXED + k) truncates to 1 gets 1 on its diagonal (once per element around
// it) and 0 on the right-hand side, every other owned component the row of
// K in the unfixed columns and the right-hand side -K u of every column.
// So the increment makes u + du solve K (u + du) = 0 in the free components
// and keeps every fixed component's imposed value. 1, or 0 after message 43.
success_t sys_uns_fe_petsc_assemble_grid(zone_worker_t* w, zone_range_t range);
// The solution into the increments (node set DQ + k) of the owned nodes.
success_t sys_uns_fe_petsc_get_solution_grid(zone_worker_t* w, zone_range_t range);
// Whether component k of node n counts as fixed in the grid movement.
inline bool sys_uns_fe_grid_fixed(const zone_field_t& flag, std::uint32_t node)
{
  return flag && static_cast<long>(flag[node]) == 1;
}

// The rows of one boundary face: b[i] and A[i][j] (j over the face nodes)
// for the face's nodes; rows of fixed or not owned nodes are skipped, fixed
// columns too. With PETSc (system->model.fe.petsc) into sub-system 0 and the
// node residual set; otherwise b into the node right-hand side set. 1, or
// 0 after message 43.
success_t sys_uns_fe_add_face(zone_worker_t* w, const std::uint32_t* nodes, std::uint32_t n, const double* b,
                              const double A[4][4]);

// Whether the material of a cluster decomposes: the layer that knows the
// materials installs it. Without it every cluster decomposes.
struct cluster_t;
void sys_uns_fe_set_material_decomposes(int (*decomposes)(const cluster_t* cluster));
int sys_uns_fe_material_decomposes(const cluster_t* cluster);

// Node kernels (batch form) and their selectors.
success_t sys_uns_fe_node_point_implicit(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_fe_node_lumped_explicit(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
zone_kernel_f sys_uns_select_node_fe_a(zone_worker_t* w, std::uint32_t flags);
zone_kernel_f sys_uns_select_node_fe_b(zone_worker_t* w, std::uint32_t flags);

// Generic node operations over a range of nodes, every equation.
success_t system_node_copy_Q_to_RKn(zone_worker_t* w, zone_range_t range);  // u_old := u
success_t system_node_forward(zone_worker_t* w, zone_range_t range);        // u += relax dq
success_t system_node_zero_rhs(zone_worker_t* w, zone_range_t range);
success_t system_node_zero_dq(zone_worker_t* w, zone_range_t range);
success_t system_node_zero_residual(zone_worker_t* w, zone_range_t range);
// Residual norm (FPTR_SYSTEM_NODE_CALC_RESIDUAL), per node the zone owns:
// s = sum of the squares of the node's residual set over the equations; s
// enters the sum and the count, and replaces the maximum or minimum it
// exceeds (with the node's index and input number). A NaN enters the sum
// but neither extreme.
success_t sys_uns_node_residual_norm(zone_worker_t* w, zone_range_t range);
// Adds the squared linear residual of the owned nodes to the zone's sums.
success_t system_node_linres(zone_worker_t* w, zone_range_t range);
// The copy of the increment into its Jacobi set, and its selector.
success_t system_node_copy_gauss_to_jacobi(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
zone_kernel_f system_node_select_copy_gauss_to_jacobi(zone_worker_t* w, std::uint32_t flags);

// A node's fixed marker: exactly 1.0.
inline bool sys_uns_fe_fixed(const zone_field_t& marker, std::uint32_t node) { return marker && marker[node] == 1.0; }
