#pragma once
// The structured mean-flow system: the perfect-gas system of five conserved
// variables (r, ru, rv, rw, re) on structured zones (grid kind 1, storage of
// str_grid.h), first order in space, evaluated through the unstructured
// mean flow's flux functions, Jacobian blocks and boundary kernels. Its
// kernels live in the records of the structured storage: the kernel choice
// fills them once per cell, node and face, and the drivers below call them
// in runs of equal kernels.
//
// No system type of the option language builds it, and runs refuse
// structured zones; it is reached through its constructor and the drivers.
//
// The set-up of a zone (sys_str_zone_setup): the cell flags (interior cells
// bit 33, ghost cells bit 32 and the kind bits of their condition), the
// face flags (a boundary face takes bit 32, the kind bits of its ghost and,
// when the ghost is cell 1, bit 33), then the kernel choice of every cell,
// node and face, the boundary entry and the Jacobian entries of every face
// included.
//
// One explicit stage of a structured zone:
//   sys_str_cell_expand_all       expanded state of the interior cells
//   sys_str_face_boundary         ghost states of the boundary faces
//   FPTR_SYSTEM_CELL_INIT_RHS     R = 0
//   FPTR_SYSTEM_FACE_RHS          R = -sum over faces of A F . n
//   FPTR_SYSTEM_CELL_RHS          R += V (source + physical-time term)
//   FPTR_SYSTEM_CELL_DT           local time steps
//   FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ, FPTR_SYSTEM_CELL_FORWARD_DQ
// and point-implicitly FPTR_SYSTEM_LHS_PGS (one sweep per call, over the
// range given) in place of the explicit increment.
#include <string>
#include <vector>

#include "core/system_list.h"
#include "zone/zone.h"

// ---- constructor and hooks -------------------------------------------------------------------

// Requests the storage (Q at ZONE_SLOT_Q, the local step, R at
// ZONE_SLOT_RHS, dQ at ZONE_SLOT_DQ, the previous increment at
// ZONE_SLOT_JACOBI of its own under Jacobi sweeps or shared with dQ, the
// stage copy at ZONE_SLOT_RKN for the marches that keep one, the two time
// levels from ZONE_SLOT_DT0 under dual time, the expanded state), binds the
// selectors, the operations and the hooks. Refuses (message 10 or 11 with
// the line, 12 otherwise; 0) the convective fluxes and Jacobians it has no
// kernels for, second-order reconstruction, moving grids and the PETSc
// marches. 1 otherwise.
int sys_str_compressible_fluid_mf_ctor(system_t* system, const char* line, const std::vector<std::string>& args);

// Message 102 on the designated master; 1.
int sys_str_compressible_fluid_mean_flow_print_summary(const system_t* system, void* stream);
// The mean flow's free-stream operation (system_state_f).
success_t sys_str_compressible_fluid_mean_flow_init_freestream(zone_worker_t* w, bc_param_t* param, double* first,
                                                               double* second, int own);

// ---- iterators, flags and kernel choice ----------------------------------------------------------

// Every cell (ghosts included), node, or face of every family in turn, with
// the context's cell, node, or face and face direction set; the product of
// the task results (every entity is visited).
success_t sys_str_for_each_cell(zone_worker_t* ctx, zone_task_f task);
success_t sys_str_for_each_node(zone_worker_t* ctx, zone_task_f task);
success_t sys_str_for_each_face(zone_worker_t* ctx, zone_task_f task);

success_t sys_str_cell_flags(zone_worker_t* ctx);
success_t sys_str_face_flags(zone_worker_t* ctx);
// The context's entity: every kernel entry of its record from the system's
// selectors. A connector face fails (message 12).
success_t sys_str_cell_funcs(zone_worker_t* ctx);
success_t sys_str_node_funcs(zone_worker_t* ctx);
success_t sys_str_face_funcs(zone_worker_t* ctx);
// The same over a range of cells, nodes or faces (operation-slot form;
// faces: every face of every family).
success_t sys_str_cell_funcs_range(zone_worker_t* ctx, zone_range_t range);
success_t sys_str_node_funcs_range(zone_worker_t* ctx, zone_range_t range);
success_t sys_str_face_funcs_range(zone_worker_t* ctx, zone_range_t range);
// Flags, then kernel choice, of the context's zone for the context's system.
success_t sys_str_zone_setup(zone_worker_t* ctx);

// Selectors of the structured system (kernel roles of system_t::select).
zone_kernel_f sys_str_select_dummy(zone_worker_t* ctx, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_str_select_face_dummy(zone_worker_t* ctx, std::uint64_t flags);
zone_kernel_f sys_str_select_pack_cell(zone_worker_t* ctx, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_str_select_expand_cell(zone_worker_t* ctx, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_str_select_cell_lhs_dig(zone_worker_t* ctx, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_str_select_cell_lhs_unsteady(zone_worker_t* ctx, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_str_select_cell_rhs_unsteady(zone_worker_t* ctx, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_str_select_node_pack(zone_worker_t* ctx, std::uint32_t flags);
zone_kernel_f sys_str_select_node_expand(zone_worker_t* ctx, std::uint32_t flags);
zone_kernel_f sys_str_select_face_copy_rhs(zone_worker_t* ctx, std::uint64_t flags);
zone_kernel_f sys_str_select_face_copy_lhs(zone_worker_t* ctx, std::uint64_t flags);

// Kernels that do nothing and succeed.
success_t sys_str_cell_pack(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);
success_t sys_str_node_pack(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);
success_t sys_str_node_expand(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);

// ---- drivers ---------------------------------------------------------------------------------------

// The expansion kernels of the interior cells.
success_t sys_str_cell_expand_all(zone_worker_t* ctx);
// The boundary entries of every boundary face.
success_t sys_str_face_boundary(zone_worker_t* ctx);
// R -= A F . n on the first cell and += on the second of every face, F from
// the face copy and convective flux entries (the range is not read).
success_t sys_str_face_residual(zone_worker_t* ctx, zone_range_t range);
// R += V (source + physical-time term) of the cells of the range.
success_t sys_str_cell_residual(zone_worker_t* ctx, zone_range_t range);
// The pressure forces of the wall faces of every family (the range is not read).
success_t sys_str_face_force_summation_all(zone_worker_t* ctx, zone_range_t range);

// Plots and restart saves of structured zones: message 12 and 0 (a run
// refuses structured zones at set-up; nothing may pass one over).
success_t sys_str_zone_plot(zone_worker_t* ctx);
success_t sys_str_save_solution(system_t* system, zone_t* zone);
success_t sys_str_save_solution_dual(system_t* system, zone_t* zone);
