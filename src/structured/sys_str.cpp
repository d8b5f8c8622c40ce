/*
 * Sets up a perfect-gas mean-flow system on structured blocks and drives its kernels over cells,
 * nodes and the three face families. The constructor turns down unsupported settings, requests
 * cell slots and then binds selectors and operations. Zone setup writes flags into the cells and
 * then the faces, and asks the selectors for the kernels, which are stored in the records
 * themselves. The drivers later join neighbouring records with equal kernels into runs and make
 * one call per run. Zone, system and current indices travel in the worker context, and a result of
 * 0 means that some step failed.
 */
#include "structured/sys_str.h"

#include <algorithm>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/solver_state.h"
#include "flux/jac_mf_hllc.h"
#include "grid/cluster.h"
#include "models/bc_mf_dispatch.h"
#include "models/face_flux_schemes.h"
#include "models/sys_mf.h"
#include "models/sys_mf_cell.h"
#include "models/sys_mf_freestream.h"
#include "structured/str_grid.h"
#include "structured/sys_str_bc.h"
#include "structured/sys_str_kernels.h"
#include "system/sys_ctor.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mf_slots.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_matrix_free.h"
#include "system/sys_uns_time.h"
#include "system/system_update.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"
#include "zone/zone_structured.h"

namespace {

// Cell storage of the system (the mean flow's slot numbers, so that the
// mean flow's kernels read it where they expect it).
constexpr int kQ = ZONE_SLOT_Q, kRhs = ZONE_SLOT_RHS, kDq = ZONE_SLOT_DQ, kJacobi = ZONE_SLOT_JACOBI, kRkn = ZONE_SLOT_RKN;
constexpr int kDt0 = ZONE_SLOT_DT0, kDt1 = ZONE_SLOT_DT1, kExpanded = ZONE_SLOT_EXPANDED;

// The structured system is a perfect-gas flow: the fluxes registered for it.
bool flux_served(convection_flux_e flux) { return flx_scheme_reaches(face_flux_scheme(flux), FLX_GAS_PERFECT); }

bool jacobian_served(convection_jacobian_e jacobian)
{
  switch (jacobian) {
    case CONVECTION_JACOBIAN_HLLC_ROE:
    case CONVECTION_JACOBIAN_HLLC_DAVIS:
    case CONVECTION_JACOBIAN_VANLEER:
    case CONVECTION_JACOBIAN_ROSSOW_LOWMACH:
    case CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF:
      return true;
    default:
      return false;
  }
}

bool hllc_jacobian(convection_jacobian_e j)
{
  return j == CONVECTION_JACOBIAN_HLLC_ROE || j == CONVECTION_JACOBIAN_HLLC_DAVIS;
}

// What the system's kernels cannot serve, refused before anything is
// requested.
int check_run(const char* line)
{
  if (!flux_served(g_convection_flux)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 10, line);
    return 0;
  }
  if (!jacobian_served(g_convection_jacobian)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 11, line);
    return 0;
  }
  const char* refused = nullptr;
  // The chain keeps the first match, so a run with several unsupported settings has one of them
  // named: second order together with a moving grid reports the reconstruction.
  if (g_spatial_order > 1)
    refused = "second-order reconstruction of the structured mean-flow system (its faces copy the cells' states)";
  else if (g_moving_grid)
    refused = "moving grids of the structured mean-flow system";
  else if (system_time_march_is_petsc(g_time_march))
    refused = "PETSc time marches of the structured mean-flow system";
  else if (g_time_march == TIME_MARCH_IMPLICIT_LGS || g_time_march == TIME_MARCH_IMPLICIT_DDADI)
    refused = "line sweeps of the structured mean-flow system";
  if (refused) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, refused);
    return 0;
  }
  // The HLLC blocks have conditions of their own on preconditioning, reference velocity and grid
  // motion, so this test applies to those two Jacobians alone.
  if (hllc_jacobian(g_convection_jacobian) &&
      !jac_mf_hllc_check_settings(line, g_precondition, g_reference_velocity, g_moving_grid))
    return 0;
  return 1;
}

void request_storage(system_t* system)
{
  solver_t* solver = &g_solver.solver[PARALLEL_SOLVER_FV];
  std::int32_t* cells = solver->cell_slots;
  sys_ctor_request(cells, ZONE_CELL_X, 4, -2);
  sys_ctor_request(cells, ZONE_CELL_VOLUME_WEIGHT, 1, -2);
  sys_ctor_request(cells, kQ, MF_EQUATIONS);
  sys_ctor_request(cells, ZONE_CELL_DT_FACTOR, 1);
  sys_ctor_request(cells, kRhs, MF_EQUATIONS);
  sys_ctor_request(cells, kDq, MF_EQUATIONS);
  if (system->implicit_jacobi == 1) {
    sys_ctor_request(cells, kJacobi, MF_EQUATIONS);
  } else {
    // When implicit_jacobi is not 1, slot kJacobi + k is mapped to kDq + k, so both sets name the
    // same storage; the choice of sets[ZONE_SET_JACOBI] below must follow the same condition.
    for (int k = 0; k < MF_EQUATIONS; ++k) cells[kJacobi + k] = kDq + k;
  }
  const int rk = system_time_march_rk_kind(g_time_march);
  // bind_operations tests the same kinds before it binds the copies to and from these slots; a
  // kind added in one place needs the other as well.
  if (rk == 1 || rk == 3) sys_ctor_request(cells, kRkn, MF_EQUATIONS);
  if (g_dual_time) {
    sys_ctor_request(cells, kDt0, MF_EQUATIONS);
    sys_ctor_request(cells, kDt1, MF_EQUATIONS);
  }
  // The expanded state (p, T, u, v, w, E, H, c) of every cell: read by the
  // face copy, the time step, the boundary kernels and the Jacobian blocks.
  sys_ctor_request(cells, kExpanded, 8);
  system->neq = MF_EQUATIONS;
  system->first_slot = kQ;
  system->node_slot = SOLVER_NODE_SLOTS;
  // A set that is not assigned below keeps SOLVER_CELL_SLOTS as its index.
  for (auto& s : system->sets) s = SOLVER_CELL_SLOTS;
  system->sets[ZONE_SET_Q] = kQ;
  system->sets[ZONE_SET_RHS] = kRhs;
  system->sets[ZONE_SET_DQ] = kDq;
  system->sets[ZONE_SET_JACOBI] = system->implicit_jacobi == 1 ? kJacobi : kDq;
  // The RKN, DT0 and DT1 sets get their indices even when no slots were requested; the copy
  // operations that need those slots are bound under the same conditions as the requests.
  system->sets[ZONE_SET_RKN] = kRkn;
  system->sets[ZONE_SET_DT0] = kDt0;
  system->sets[ZONE_SET_DT1] = kDt1;
}

void bind_selectors(system_t* system)
{
  system_selectors_t& s = system->select;
  s = system_selectors_t{};
  s.cell[FPTR_CELL_PACK] = sys_str_select_pack_cell;
  s.cell[FPTR_CELL_XPND] = sys_str_select_expand_cell;
  s.cell[FPTR_CELL_RHS_SORC] = sys_str_select_dummy;
  s.cell[FPTR_CELL_LHS_SORC] = sys_str_select_dummy;
  s.cell[FPTR_CELL_LHS_DT] = sys_str_select_cell_lhs_dig;
  // The physical-time terms belong together: both under dual time, neither
  // otherwise.
  s.cell[FPTR_CELL_RHS_DUAL] = g_dual_time ? sys_str_select_cell_rhs_unsteady : sys_str_select_dummy;
  s.cell[FPTR_CELL_LHS_DUAL] = g_dual_time ? sys_str_select_cell_lhs_unsteady : sys_str_select_dummy;
  s.node[FPTR_NODE_PACK] = sys_str_select_node_pack;
  s.node[FPTR_NODE_XPND] = sys_str_select_node_expand;
  // The dummy answers ZONE_KERNEL_NONE for a role without work; a null answer would make
  // sys_str_face_funcs log a bug and fail.
  s.face[FPTR_FACEF_XPND] = sys_str_select_face_dummy;
  s.face[FPTR_FACEC_XPND_RHS] = sys_str_select_face_copy_rhs;
  s.face[FPTR_FACEC_XPND_LHS] = sys_str_select_face_copy_lhs;
  s.face[FPTR_FACE_RHS_CONV] = sys_str_select_face_rhs_conv;
  s.face[FPTR_FACE_RHS_DIFF] = sys_str_select_face_dummy;
  s.face[FPTR_FACE_RHS_ZERO] = sys_str_select_face_dummy;
  s.face[FPTR_FACE_DELTA_ZERO] = sys_str_select_face_dummy;
  s.boundary = sys_str_compressible_fluid_mean_flow_face_boundary_condition_;
}

void bind_operations(system_t* system)
{
  system_op_f* ops = system->ops;
  // Slots without an operation hold SYSTEM_OP_NONE rather than stay unset, and the assignments
  // below replace the ones this system supports.
  for (int k = 0; k < SYSTEM_OPERATION_SLOTS; ++k) ops[k] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_CELL_INIT_FUNCS] = sys_str_cell_funcs_range;
  ops[FPTR_SYSTEM_NODE_INIT_FUNCS] = sys_str_node_funcs_range;
  ops[FPTR_SYSTEM_FACE_INIT_FUNCS] = sys_str_face_funcs_range;
  ops[FPTR_SYSTEM_CELL_INIT_FREESTREAM] =
      g_dual_time ? sys_uns_mf_cell_init_freestream_unsteady : sys_uns_mf_cell_init_freestream;
  if (g_dual_time) {
    ops[FPTR_SYSTEM_CELL_COPY_Q_TO_DT0] = system_copy_Q_to_DT0;
    ops[FPTR_SYSTEM_CELL_COPY_Q_TO_DT1] = system_copy_Q_to_DT1;
    ops[FPTR_SYSTEM_CELL_COPY_DT0_TO_DT1] = system_copy_DT0_to_DT1;
  }
  const int rk = system_time_march_rk_kind(g_time_march);
  if (rk == 1 || rk == 3) {
    ops[FPTR_SYSTEM_CELL_COPY_Q_TO_RKN] = system_copy_Q_to_RKn;
    ops[FPTR_SYSTEM_CELL_COPY_RKN_TO_Q] = system_copy_RKn_to_Q;
  }
  // Needed only with separate Jacobi storage; otherwise both sets already share the kDq slots.
  if (system->implicit_jacobi == 1) ops[FPTR_SYSTEM_CELL_COPY_GAUSS_TO_JACOBI] = system_copy_gauss_to_jacobi;
  ops[FPTR_SYSTEM_CELL_DT] = sys_str_cell_dt;
  ops[FPTR_SYSTEM_CELL_INIT_RHS] = system_zero_rhs;
  ops[FPTR_SYSTEM_CELL_INIT_DQ] = system_zero_dq;
  ops[FPTR_SYSTEM_FACE_RHS] = sys_str_face_residual;
  ops[FPTR_SYSTEM_CELL_RHS] = sys_str_cell_residual;
  ops[FPTR_SYSTEM_CELL_CALC_RESIDUAL] = sys_str_cell_calc_residual;
  ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ] = sys_str_cell_calc_explicit_dq;
  ops[FPTR_SYSTEM_CELL_FORWARD_DQ] = system_forward;
  ops[FPTR_SYSTEM_LHS_PGS] = sys_str_lhs_pgs;
  ops[FPTR_SYSTEM_FACE_FORCE_SUMMATION] = sys_str_face_force_summation_all;
}

}  // namespace

int sys_str_compressible_fluid_mf_ctor(system_t* system, const char* line, const std::vector<std::string>&)
{
  if (!check_run(line)) return 0;
  g_solver.solver[PARALLEL_SOLVER_FV].in_use = 1;
  request_storage(system);
  system->print_summary = sys_str_compressible_fluid_mean_flow_print_summary;
  system->dimension_hook = sys_uns_setup_noop;
  system->init_state = sys_str_compressible_fluid_mean_flow_init_freestream;
  system->complete_state = sys_mf_complete_reference;
  system->update_iteration = sys_uns_mf_update_bc;
  bind_selectors(system);
  bind_operations(system);
  return 1;
}

int sys_str_compressible_fluid_mean_flow_print_summary(const system_t*, void* stream)
{
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  log_fprintf_local(static_cast<std::FILE*>(stream), LOG_LEVEL_INF, 102);
  return 1;
}

success_t sys_str_compressible_fluid_mean_flow_init_freestream(zone_worker_t* w, bc_param_t* param, double* first,
                                                               double* second, int own)
{
  return bc_mf_state_record(w, param, first, second, own);
}

// ---- iterators ---------------------------------------------------------------------------------------

success_t sys_str_for_each_cell(zone_worker_t* ctx, zone_task_f task)
{
  int ok = 1;
  for (std::uint32_t c = 0; c < ctx->zone->str->cells.count; ++c) {
    ctx->cell = c;
    // The task stands before ok in the expression, so a failure does not stop the loop: the
    // remaining cells, ghosts included, are still visited and the result is 0 if one failed.
    ok = task(ctx) && ok;
  }
  return ok;
}

success_t sys_str_for_each_node(zone_worker_t* ctx, zone_task_f task)
{
  int ok = 1;
  for (std::uint32_t n = 0; n < ctx->zone->str->nodes.count; ++n) {
    ctx->node = n;
    ok = task(ctx) && ok;
  }
  return ok;
}

success_t sys_str_for_each_face(zone_worker_t* ctx, zone_task_f task)
{
  int ok = 1;
  for (std::uint32_t d = 0; d < 3; ++d) {
    // ctx->face counts within one family, so a task needs face_direction as well to find its
    // record.
    ctx->face_direction = d;
    for (std::uint32_t f = 0; f < ctx->zone->str->faces[d].count; ++f) {
      ctx->face = f;
      ok = task(ctx) && ok;
    }
  }
  return ok;
}

// ---- flags -------------------------------------------------------------------------------------------

success_t sys_str_cell_flags(zone_worker_t* ctx)
{
  str_grid_t* g = ctx->zone->str;
  str_cell_t& cell = g->cells[ctx->cell];
  std::uint64_t bits = cell.word.flags;
  bc_flags_clear(&bits);
  // Bits outside the ones cleared here survive, and setup can run again without keeping a stale
  // boundary or active state.
  bits &= ~(CELL_FLAG_BOUNDARY | CELL_FLAG_ACTIVE);
  // Interior cells occupy the first indices and ghosts follow; that order alone decides the type.
  if (ctx->cell < str_grid_interior_cells(g)) {
    cell.word = {bits | CELL_FLAG_ACTIVE, CELL_TYPE_HEXA};
    return 1;
  }
  // A ghost cell closes a boundary face: the kind of its condition.
  if (cell.bc >= 0) bits |= sys_uns_bc_bits(static_cast<std::uint32_t>(cell.bc));
  // A negative condition still gives a boundary cell, just without condition bits.
  cell.word = {bits | CELL_FLAG_BOUNDARY, CELL_TYPE_GHOST};
  return 1;
}

success_t sys_str_face_flags(zone_worker_t* ctx)
{
  str_grid_t* g = ctx->zone->str;
  str_face_t& face = g->faces[ctx->face_direction][ctx->face];
  std::uint64_t bits = face.word.flags;
  bc_flags_clear(&bits);
  bits &= ~(FACE_FLAG_BOUNDARY | FACE_FLAG_GHOST_IS_CELL_1 | FACE_FLAG_SKEWED | FACE_FLAG_MOVING);
  if (ctx->cluster && ctx->cluster->movement.ismovement == 1) bits |= FACE_FLAG_MOVING;
  const std::uint64_t low = 0xFFFFFFFFull;
  // The cells' flags are read here, so sys_str_cell_flags must have run on the whole block. A face
  // with STR_NONE on either side is not marked as a boundary.
  if (face.cell_0 != STR_NONE && face.cell_1 != STR_NONE) {
    const std::uint64_t w0 = g->cells[face.cell_0].word.flags, w1 = g->cells[face.cell_1].word.flags;
    // The low 32 bits of the ghost's flags pass to the face: 0x0000000100000004 contributes 0x4.
    // If both cells were ghosts, cell_0 would win and FACE_FLAG_GHOST_IS_CELL_1 would stay clear.
    if (w0 & CELL_FLAG_BOUNDARY)
      bits |= FACE_FLAG_BOUNDARY | (w0 & low);
    else if (w1 & CELL_FLAG_BOUNDARY)
      bits |= FACE_FLAG_BOUNDARY | FACE_FLAG_GHOST_IS_CELL_1 | (w1 & low);
  }
  face.word.flags = bits;
  return 1;
}

// ---- selectors ---------------------------------------------------------------------------------------

zone_kernel_f sys_str_select_dummy(zone_worker_t*, std::uint64_t, std::uint32_t) { return ZONE_KERNEL_NONE; }
zone_kernel_f sys_str_select_face_dummy(zone_worker_t*, std::uint64_t) { return ZONE_KERNEL_NONE; }
zone_kernel_f sys_str_select_pack_cell(zone_worker_t*, std::uint64_t, std::uint32_t) { return sys_str_cell_pack; }
zone_kernel_f sys_str_select_expand_cell(zone_worker_t*, std::uint64_t, std::uint32_t) { return sys_str_cell_expand; }
zone_kernel_f sys_str_select_cell_lhs_dig(zone_worker_t*, std::uint64_t flags, std::uint32_t)
{
  return (flags & CELL_FLAG_BOUNDARY) ? ZONE_KERNEL_NONE : sys_str_cell_lhs_dig;
}
zone_kernel_f sys_str_select_cell_lhs_unsteady(zone_worker_t*, std::uint64_t flags, std::uint32_t)
{
  return (flags & CELL_FLAG_BOUNDARY) ? ZONE_KERNEL_NONE : sys_str_cell_lhs_unsteady;
}
// Ghost cells get no time term, which also keeps them out of that term's volume-weighted sum in
// sys_str_cell_residual.
zone_kernel_f sys_str_select_cell_rhs_unsteady(zone_worker_t*, std::uint64_t flags, std::uint32_t)
{
  return (flags & CELL_FLAG_BOUNDARY) ? ZONE_KERNEL_NONE : sys_uns_cell_rhs_dualtime_bdf2;
}
zone_kernel_f sys_str_select_node_pack(zone_worker_t*, std::uint32_t) { return sys_str_node_pack; }
zone_kernel_f sys_str_select_node_expand(zone_worker_t*, std::uint32_t) { return sys_str_node_expand; }
zone_kernel_f sys_str_select_face_copy_rhs(zone_worker_t*, std::uint64_t) { return sys_str_face_copy; }
zone_kernel_f sys_str_select_face_copy_lhs(zone_worker_t*, std::uint64_t) { return sys_str_face_copy; }

// These kernels change nothing and report success; the selectors above return them in place of
// ZONE_KERNEL_NONE, so a caller that runs the role gets a successful result.
success_t sys_str_cell_pack(zone_worker_t*, std::uint32_t, std::uint32_t) { return 1; }
success_t sys_str_node_pack(zone_worker_t*, std::uint32_t, std::uint32_t) { return 1; }
success_t sys_str_node_expand(zone_worker_t*, std::uint32_t, std::uint32_t) { return 1; }

// ---- kernel choice -----------------------------------------------------------------------------------

namespace {

zone_kernel_f choose(select_cell_f s, zone_worker_t* ctx, std::uint64_t flags, std::uint32_t type)
{
  return s ? s(ctx, flags, type) : ZONE_KERNEL_NONE;
}

}  // namespace

success_t sys_str_cell_funcs(zone_worker_t* ctx)
{
  str_cell_t& cell = ctx->zone->str->cells[ctx->cell];
  const select_cell_f* s = ctx->system->select.cell;
  // The position in this list is the index in cell.kernels, which the drivers read through
  // STR_CELL_XPND, STR_CELL_RHS_SORC and STR_CELL_RHS_DUAL; reordering one without the other would
  // call the wrong kernel.
  const int roles[STR_CELL_KERNELS] = {FPTR_CELL_PACK,     FPTR_CELL_XPND,   FPTR_CELL_RHS_SORC, FPTR_CELL_RHS_DUAL,
                                       FPTR_CELL_LHS_SORC, FPTR_CELL_LHS_DT, FPTR_CELL_LHS_DUAL};
  for (int k = 0; k < STR_CELL_KERNELS; ++k) cell.kernels[k] = choose(s[roles[k]], ctx, cell.word.flags, cell.word.type);
  return 1;
}

success_t sys_str_node_funcs(zone_worker_t* ctx)
{
  str_node_t& node = ctx->zone->str->nodes[ctx->node];
  const select_node_f* s = ctx->system->select.node;
  node.kernels[STR_NODE_PACK] = s[FPTR_NODE_PACK] ? s[FPTR_NODE_PACK](ctx, node.word) : ZONE_KERNEL_NONE;
  node.kernels[STR_NODE_XPND] = s[FPTR_NODE_XPND] ? s[FPTR_NODE_XPND](ctx, node.word) : ZONE_KERNEL_NONE;
  return 1;
}

success_t sys_str_face_funcs(zone_worker_t* ctx)
{
  str_grid_t* g = ctx->zone->str;
  str_face_t& face = g->faces[ctx->face_direction][ctx->face];
  // The slots are reset before the early return, so a record outside the box cannot keep kernels
  // from an earlier setup.
  for (zone_kernel_f& k : face.kernels) k = ZONE_KERNEL_NONE;
  face.boundary = ZONE_KERNEL_NONE;
  for (zone_task_f& k : face.jacobian) k = ZONE_TASK_NONE;
  // A record outside the box belongs to no cell: it keeps no kernel.
  if (face.cell_0 == STR_NONE || face.cell_1 == STR_NONE) return 1;
  const select_face_f* s = ctx->system->select.face;
  const int roles[STR_FACE_KERNELS] = {FPTR_FACEF_XPND,   FPTR_FACEC_XPND_RHS, FPTR_FACEC_XPND_LHS, FPTR_FACE_RHS_CONV,
                                       FPTR_FACE_RHS_DIFF, FPTR_FACE_RHS_ZERO,  FPTR_FACE_DELTA_ZERO};
  int ok = 1;
  for (int k = 0; k < STR_FACE_KERNELS; ++k) {
    face.kernels[k] = s[roles[k]] ? s[roles[k]](ctx, face.word.flags) : ZONE_KERNEL_NONE;
    // A null answer is reported as a bug, replaced by ZONE_KERNEL_NONE and turned into a failed
    // result, while the other roles are still filled.
    if (!face.kernels[k]) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
      face.kernels[k] = ZONE_KERNEL_NONE;
      ok = 0;
    }
  }
  // The ghost side, when the face has one: its condition and kind.
  const bool ghost_second = (face.word.flags & FACE_FLAG_GHOST_IS_CELL_1) != 0;
  // For an inner face neither cell is a ghost and this is simply cell_0; the boundary selector can
  // tell from the face flags.
  const str_cell_t& ghost = g->cells[ghost_second ? face.cell_1 : face.cell_0];
  if (ctx->system->select.boundary) {
    face.boundary = ctx->system->select.boundary(ctx, face.word.flags, ghost.word.type, ghost.bc,
                                                 (face.word.flags & FACE_FLAG_MOVING) ? 1 : 0);
    if (!face.boundary) {
      face.boundary = ZONE_KERNEL_NONE;
      ok = 0;
    }
  }
  // Jacobian blocks, seen from the interior cell (cell 0 of an inner face).
  const std::uint32_t owner = (face.word.flags & FACE_FLAG_BOUNDARY) && !ghost_second ? face.cell_1 : face.cell_0;
  const std::uint32_t neighbour = owner == face.cell_0 ? face.cell_1 : face.cell_0;
  const flag_word_t& o = g->cells[owner].word;
  const flag_word_t& n = g->cells[neighbour].word;
  face.jacobian[STR_FACE_JAC_CONV_DIG] = sys_str_select_face_lhs_conv_dig(ctx, face.word.flags, o.flags, o.type, n.flags, n.type);
  face.jacobian[STR_FACE_JAC_CONV_ODG] = sys_str_select_face_lhs_conv_odg(ctx, face.word.flags, o.flags, o.type, n.flags, n.type);
  for (zone_task_f& k : face.jacobian)
    if (!k) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
      k = ZONE_TASK_NONE;
      ok = 0;
    }
  return ok;
}

namespace {

template <success_t (*Task)(zone_worker_t*)>
success_t over_cells(zone_worker_t* ctx, zone_range_t range)
{
  int ok = 1;
  std::uint32_t c = range.first;
  // The unsigned sum wraps, so a negative stride works as well: from cell 5 with stride -1 the
  // next is 4. The task reads its cell from ctx->cell.
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) {
    ctx->cell = c;
    ok = Task(ctx) && ok;
  }
  return ok;
}

}  // namespace

success_t sys_str_cell_funcs_range(zone_worker_t* ctx, zone_range_t range) { return over_cells<sys_str_cell_funcs>(ctx, range); }

success_t sys_str_node_funcs_range(zone_worker_t* ctx, zone_range_t range)
{
  int ok = 1;
  std::uint32_t n = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, n += static_cast<std::uint32_t>(range.stride)) {
    ctx->node = n;
    ok = sys_str_node_funcs(ctx) && ok;
  }
  return ok;
}

// The range is ignored: one call covers the three families in full, so calling it once per part of
// a divided range would repeat the work.
success_t sys_str_face_funcs_range(zone_worker_t* ctx, zone_range_t) { return sys_str_for_each_face(ctx, sys_str_face_funcs); }

success_t sys_str_zone_setup(zone_worker_t* ctx)
{
  // The order matters: face flags take over bits from the ghost cells' flags, and the kernel
  // choice for cells and faces reads the finished flags. Each pass runs even when an earlier one
  // failed, and the result combines them.
  int ok = sys_str_for_each_cell(ctx, sys_str_cell_flags);
  ok = sys_str_for_each_face(ctx, sys_str_face_flags) && ok;
  ok = sys_str_for_each_cell(ctx, sys_str_cell_funcs) && ok;
  ok = sys_str_for_each_node(ctx, sys_str_node_funcs) && ok;
  return sys_str_for_each_face(ctx, sys_str_face_funcs) && ok;
}

// ---- drivers -----------------------------------------------------------------------------------------

namespace {

// Longest run of the drivers that collect kernel output on the stack: 5 values for 256 records
// take 1280 doubles, 10240 bytes.
constexpr std::uint32_t kChunk = 256;

// Null and ZONE_KERNEL_NONE both count as no kernel, so the drivers skip either.
bool none(zone_kernel_f k) { return !k || k == ZONE_KERNEL_NONE; }

// Runs of consecutive records [first, end) of one family whose entries
// `same` calls equal, of at most kChunk records; `run` gets each run whose
// entry `active` holds.
template <class Same, class Active, class Run>
int for_runs(const str_array_t<str_face_t>& faces, Same&& same, Active&& active, Run&& run)
{
  int ok = 1;
  for (std::uint32_t f = 0; f < faces.count;) {
    if (!active(faces[f])) {
      ++f;
      continue;
    }
    // Entries are compared with the first of the run, and `active` is asked of that first entry
    // alone, so `same` has to imply an equal answer from `active`. 600 equal faces give runs of
    // 256, 256 and 88.
    std::uint32_t e = f + 1;
    while (e < faces.count && e - f < kChunk && same(faces[f], faces[e])) ++e;
    ok = run(f, e - f) && ok;
    f = e;
  }
  return ok;
}

}  // namespace

success_t sys_str_cell_expand_all(zone_worker_t* ctx)
{
  const str_grid_t* g = ctx->zone->str;
  const std::uint32_t n = str_grid_interior_cells(g);
  int ok = 1;
  // Runs here have no upper length, as the kernel gets no buffer from this driver. Ghost cells lie
  // beyond n and are left alone.
  for (std::uint32_t c = 0; c < n;) {
    const zone_kernel_f k = g->cells[c].kernels[STR_CELL_XPND];
    std::uint32_t e = c + 1;
    while (e < n && g->cells[e].kernels[STR_CELL_XPND] == k) ++e;
    if (!none(k)) ok = k(ctx, c, e - c) && ok;
    c = e;
  }
  return ok;
}

success_t sys_str_face_boundary(zone_worker_t* ctx)
{
  int ok = 1;
  for (std::uint32_t d = 0; d < 3; ++d) {
    ctx->face_direction = d;
    const str_array_t<str_face_t>& faces = ctx->zone->str->faces[d];
    ok = for_runs(
             faces, [](const str_face_t& a, const str_face_t& b) { return a.boundary == b.boundary; },
             [](const str_face_t& a) { return !none(a.boundary); },
             [&](std::uint32_t first, std::uint32_t count) {
               // `first` and `count` mean something only within one family, so the family is set
               // again before each call.
               ctx->face_direction = d;
               return faces[first].boundary(ctx, first, count);
             }) &&
         ok;
  }
  return ok;
}

success_t sys_str_face_residual(zone_worker_t* ctx, zone_range_t)
{
  const zone_set_view_t rhs = zone_set_view(ctx, ZONE_SET_RHS);
  // Without a view of the residual set there is nothing to add to, so the driver fails before
  // calling a kernel.
  if (!rhs) return 0;
  double buffer[5 * kChunk];
  // ctx->out_cell points at the stack buffer during the loop; it is put back at the end, before
  // that buffer goes out of scope.
  double* const saved = ctx->out_cell;
  int ok = 1;
  for (std::uint32_t d = 0; d < 3; ++d) {
    const str_array_t<str_face_t>& faces = ctx->zone->str->faces[d];
    ok = for_runs(
             faces,
             [](const str_face_t& a, const str_face_t& b) {
               // Both kernels have to agree, because the run's first face supplies the copy and
               // the flux kernel for the whole run.
               return a.kernels[STR_FACE_COPY_RHS] == b.kernels[STR_FACE_COPY_RHS] &&
                      a.kernels[STR_FACE_RHS_CONV] == b.kernels[STR_FACE_RHS_CONV];
             },
             [](const str_face_t& a) { return !none(a.kernels[STR_FACE_RHS_CONV]); },
             [&](std::uint32_t first, std::uint32_t count) {
               ctx->face_direction = d;
               const str_face_t& a = faces[first];
               // The face copy goes before the flux kernel; a failed copy is remembered in `done`
               // but does not hold the flux back.
               int done = none(a.kernels[STR_FACE_COPY_RHS]) || a.kernels[STR_FACE_COPY_RHS](ctx, first, count);
               ctx->out_cell = buffer;
               done = a.kernels[STR_FACE_RHS_CONV](ctx, first, count) && done;
               for (std::uint32_t f = first; f < first + count; ++f) {
                 const str_face_t& face = faces[f];
                 const double* F = buffer + 5 * static_cast<std::size_t>(f - first);
                 // Faces that reach this loop have cells on both sides, since sys_str_face_funcs
                 // leaves records with STR_NONE without kernels.
                 double* r0 = rhs.of(face.cell_0);
                 double* r1 = rhs.of(face.cell_1);
                 for (int k = 0; k < 5; ++k) {
                   // What leaves cell_0 enters cell_1, so the sum over both is unchanged: area 2
                   // and F = 3 give -6 and +6.
                   const double flux = face.area * F[k];
                   r0[k] -= flux;
                   r1[k] += flux;
                 }
               }
               return done;
             }) &&
         ok;
  }
  ctx->out_cell = saved;
  return ok;
}

success_t sys_str_cell_residual(zone_worker_t* ctx, zone_range_t range)
{
  const zone_set_view_t rhs = zone_set_view(ctx, ZONE_SET_RHS);
  // The runs below step through neighbouring indices, so a range with gaps is refused.
  if (!rhs || range.stride != 1) return 0;
  const str_grid_t* g = ctx->zone->str;
  double buffer[5 * kChunk];
  double* const saved = ctx->out_cell;
  int ok = 1;
  for (int role : {STR_CELL_RHS_SORC, STR_CELL_RHS_DUAL}) {
    const std::uint32_t end = range.first + range.count;
    for (std::uint32_t c = range.first; c < end;) {
      const zone_kernel_f k = g->cells[c].kernels[role];
      std::uint32_t e = c + 1;
      while (e < end && e - c < kChunk && g->cells[e].kernels[role] == k) ++e;
      if (!none(k)) {
        // Cleared so that entries a kernel does not write add nothing, and none carry over from
        // the previous run.
        std::fill(buffer, buffer + 5 * (e - c), 0.0);
        ctx->out_cell = buffer;
        ctx->cell = c;
        ok = k(ctx, c, e - c) && ok;
        // The kernel's values are per unit volume: 4 in a cell of volume 0.5 adds 2 to the
        // residual. The buffer holds 5 values per cell, so rhs.n must not exceed 5.
        for (std::uint32_t i = c; i < e; ++i)
          for (std::uint32_t q = 0; q < rhs.n; ++q) rhs.of(i)[q] += g->cells[i].volume * buffer[5 * (i - c) + q];
      }
      c = e;
    }
  }
  ctx->out_cell = saved;
  return ok;
}

success_t sys_str_face_force_summation_all(zone_worker_t* ctx, zone_range_t)
{
  // Forces are summed family by family over all face records of the block; the range passed in has
  // no effect.
  int ok = 1;
  for (std::uint32_t d = 0; d < 3; ++d) {
    ctx->face_direction = d;
    ok = sys_str_face_force_summation(ctx, 0, ctx->zone->str->faces[d].count) && ok;
  }
  return ok;
}

success_t sys_str_zone_plot(zone_worker_t*) { return zone_structured_refuse("plots"); }
success_t sys_str_save_solution(system_t*, zone_t*) { return zone_structured_refuse("restart saves"); }
success_t sys_str_save_solution_dual(system_t*, zone_t*) { return zone_structured_refuse("dual-time restart saves"); }
