// The finite-volume zone tasks: fixed sequences of sweeps over numbered
// system operations and kernels. Every step runs even after an earlier one
// failed, unless a step says it needs the previous one's success.
#include "zone/zone_tasks.h"

#include <cfloat>
#include <cstddef>
#include <span>

#include "core/global_settings.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "grid/cluster.h"
#include "zone/zone_pack_windows.h"
#include "zone/zone_sweep.h"

kernel_array_set_t* zone_kernel_set_of(zone_t* zone, const system_t* system)
{
  if (system->global_index >= zone->kernels.count) return nullptr;
  return static_cast<kernel_array_set_t*>(zone->kernels.data) + system->global_index;
}

void zone_reset_residual_statistics(zone_t* zone, int designation)
{
  for (std::uint32_t j = 0; j < system_count(designation); ++j) {
    kernel_array_set_t* set = zone_kernel_set_of(zone, system_get(designation, j));
    if (!set) continue;
    set->residual_sum = 0.0;
    set->residual_count = 0;
    set->residual_max = 0.0;
    set->residual_max_cell = -1;
    set->residual_max_orig = -1;
    set->residual_min = DBL_MAX;
    set->residual_min_cell = -1;
    set->residual_min_orig = -1;
  }
}

void zone_reset_linear_residuals(zone_t* zone, int designation, bool tested_only)
{
  for (std::uint32_t j = 0; j < system_count(designation); ++j) {
    const system_t* s = system_get(designation, j);
    if (tested_only && s->test_linear_solver != 1) continue;
    if (kernel_array_set_t* set = zone_kernel_set_of(zone, s)) {
      set->linres_sum = 0.0;
      set->linres_count = 0;
    }
  }
}

namespace {

#define SWEEP(sweep, ...) sweep(__FILE__, __LINE__, w, __VA_ARGS__)

bool hook_set(zone_kernel_f hook) { return hook && hook != ZONE_KERNEL_NONE; }

// The cluster's per-cell and per-face grid-motion hooks.
success_t motion_hooks(zone_worker_t* w)
{
  int ok = 1;
  if (hook_set(w->cluster->face_sum_clear_task))
    ok = SWEEP(zone_sweep_all_cells_kernel, w->cluster->face_sum_clear_task) && ok;
  if (hook_set(w->cluster->face_sum_task)) ok = SWEEP(zone_sweep_faces_kernel, w->cluster->face_sum_task) && ok;
  return ok;
}

void reset_statistics_of(zone_worker_t* w, int designation) { zone_reset_residual_statistics(w->zone, designation); }

success_t group0(zone_worker_t* w, int slot) { return SWEEP(zone_sweep_systems_by_system_allcells, 0, {slot}); }

// Face expansions before a left-hand side, the cell side first; no own row
// reads a face between two halo cells.
success_t lhs_expansions(zone_worker_t* w)
{
  int ok = SWEEP(zone_sweep_cell_kernels, {FPTR_CELL_XPND});
  return SWEEP(zone_sweep_own_face_kernels, {FPTR_FACEC_XPND_LHS, FPTR_FACEF_XPND}) && ok;
}

}  // namespace

success_t zone_initialize_freestream(zone_worker_t* w)
{
  zone_state_changed(w->zone);
  return SWEEP(zone_sweep_all_cells, {FPTR_SYSTEM_CELL_INIT_FREESTREAM});
}

success_t zone_initialize_domain(zone_worker_t* w)
{
  zone_state_changed(w->zone);
  if (!SWEEP(zone_sweep_cell_kernels, {FPTR_CELL_XPND})) return 0;
  return SWEEP(zone_sweep_all_cells, {FPTR_SYSTEM_CELL_INIT_DOMAIN});
}

namespace {

// The cells' expansion, left out where the zone's is current.
success_t expand_unless_current(zone_worker_t* w)
{
  if (zone_cache_current(w->zone, ZONE_CACHE_EXPANSION)) return 1;
  return SWEEP(zone_sweep_cell_kernels, {FPTR_CELL_XPND});
}

}  // namespace

success_t zone_timestep(zone_worker_t* w)
{
  const bool packed = zone_cache_take(w->zone, ZONE_CACHE_TIMESTEP);
  if (g_dry_run || packed) return 1;
  const int ok = expand_unless_current(w);
  return SWEEP(zone_sweep_interior_cells, {FPTR_SYSTEM_CELL_DT}) && ok;
}

success_t zone_timestep_minimal_timestep_find(zone_worker_t* w)
{
  if (g_dry_run) return 1;
  return SWEEP(zone_sweep_interior_cells, {FPTR_SYSTEM_CELL_MINIMAL_TIMESTEP_FIND});
}

success_t zone_timestep_minimal_timestep_set(zone_worker_t* w)
{
  if (g_dry_run) return 1;
  return SWEEP(zone_sweep_interior_cells, {FPTR_SYSTEM_CELL_MINIMAL_TIMESTEP_SET});
}

namespace {

// Every system's time step is one the windows may take, or none.
bool timestep_in_windows(const zone_pack_windows_t* plan)
{
  if (g_dry_run || g_moving_grid || plan->timestep_runs.empty()) return false;
  for (const zone_pack_system_t& kept : plan->systems) {
    const system_t* s = kept.system;
    const bool none = s->ops[FPTR_SYSTEM_CELL_DT] == SYSTEM_OP_NONE;
    if (!none && !(s->select.timestep_windowed && s->select.timestep_windowed(s))) return false;
  }
  return true;
}

success_t whole_zone_pack(zone_worker_t* w)
{
  int ok = SWEEP(zone_sweep_cell_kernels, {FPTR_CELL_XPND});
  ok = SWEEP(zone_sweep_face_kernels, {FPTR_FACE_BOUNDARY_CONDITION}) && ok;
  ok = SWEEP(zone_sweep_node_kernels, {FPTR_NODE_PACK}) && ok;
  return SWEEP(zone_sweep_cell_kernels, {FPTR_CELL_PACK}) && ok;
}

// The pack with what it is asked to take and keep (zone_pack_wants_e).
success_t pack(zone_worker_t* w, unsigned wants)
{
  zone_t* zone = w->zone;
  for (zone_cache_e cache : {ZONE_CACHE_EXPANSION, ZONE_CACHE_TIMESTEP, ZONE_CACHE_FACES}) zone_cache_drop(zone, cache);
  const zone_pack_windows_t* plan = wants & ZONE_PACK_WHOLE_ZONE ? nullptr : zone_pack_windows_serving(w);
  const bool timestep = (wants & ZONE_PACK_TAKE_TIMESTEP) && plan && timestep_in_windows(plan);
  const bool faces = (wants & ZONE_PACK_TAKE_FACES) && plan && !g_dry_run && zone_pack_windows_serving_faces(w) == plan;
  // The windows taking the faces clear the right-hand sides themselves.
  int ok = plan ? SWEEP(zone_sweep_pack_windows, plan, timestep, faces) : whole_zone_pack(w);
  if (ok != 1) return ok;
  if (wants & ZONE_PACK_KEEP_EXPANSION) zone_cache_make(zone, ZONE_CACHE_EXPANSION);
  if (timestep) zone_cache_make(zone, ZONE_CACHE_TIMESTEP);
  if (faces) zone_cache_make(zone, ZONE_CACHE_FACES);
  return ok;
}

}  // namespace

success_t zone_PACK(zone_worker_t* w)
{
  return pack(w, w->user ? *static_cast<const unsigned*>(w->user) : 0u);
}

namespace {

// The own faces' part of the right-hand side. Where the zone's last pack
// took the faces of its windows and the state is still the one it read,
// only those waiting for the halos' packed values remain.
success_t own_faces_rhs(zone_worker_t* w)
{
  const bool packed = zone_cache_take(w->zone, ZONE_CACHE_FACES);
  const zone_pack_windows_t* plan = packed ? zone_pack_windows_serving_faces(w) : nullptr;
  if (plan && zone_cache_current(w->zone, ZONE_CACHE_EXPANSION)) return SWEEP(zone_sweep_faces_after_pack, plan);
  int ok = group0(w, FPTR_SYSTEM_CELL_INIT_RHS);
  ok = expand_unless_current(w) && ok;
  ok = SWEEP(zone_sweep_node_kernels, {FPTR_NODE_XPND}) && ok;
  // A stage reads the own cells' right-hand sides only, and the halos get
  // their states and increments from their owners: the fluxes between two
  // halo cells would be computed for nothing.
  ok = SWEEP(zone_sweep_own_face_kernels, {FPTR_FACEC_XPND_RHS, FPTR_FACEF_XPND}) && ok;
  return SWEEP(zone_sweep_own_faces, {FPTR_SYSTEM_FACE_RHS}) && ok;
}

// The right-hand side's part from the faces and the grid's motion.
success_t rhs_faces(zone_worker_t* w)
{
  int ok = own_faces_rhs(w);
  ok = SWEEP(zone_sweep_cell_kernels, {FPTR_CELL_RHS_SOURCE_BY_FACE}) && ok;
  ok = motion_hooks(w) && ok;
  return group0(w, FPTR_SYSTEM_CELL_GCL) && ok;
}

// The cells' own part of the right-hand side after its faces, and the
// increment an explicit march takes from it.
success_t rhs_cells(zone_worker_t* w)
{
  int ok = group0(w, FPTR_SYSTEM_CELL_RHS);
  ok = SWEEP(zone_sweep_face_kernels, {FPTR_FACE_RHS_ZERO}) && ok;
  ok = group0(w, FPTR_SYSTEM_CELL_RHS_TRANSFORM) && ok;
  if (march_properties(g_time_march).update == MARCH_UPDATE_STAGE_SCALED) ok = group0(w, FPTR_SYSTEM_CELL_RHS_RUNGE_KUTA) && ok;
  if (system_time_march_is_implicit(g_time_march)) {
    if (!system_time_march_is_petsc(g_time_march)) ok = SWEEP(zone_sweep_all_cells, {FPTR_SYSTEM_CELL_INIT_DQ}) && ok;
  } else {
    ok = group0(w, FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ) && ok;
  }
  return ok;
}

void reset_residual_statistics(zone_worker_t* w)
{
  reset_statistics_of(w, g_designation < PARALLEL_MAX ? g_designation : w->designation);
}

// Whether the zone's cell steps of a stage may run in windows: each of its
// systems declares that they compute each cell from its own values, and no
// face kernel clears right-hand sides between the cells' part and the
// increment.
bool stage_cells_windowed(const zone_worker_t* w)
{
  if (w->nsystems == 0) return false;
  for (std::uint32_t j = 0; j < w->nsystems; ++j) {
    const system_t* s = system_get(w->designation, j);
    const kernel_array_set_t* set = s ? zone_kernel_set_of(w->zone, s) : nullptr;
    if (!set || !zone_stage_cells_declared(s) || set->face[FPTR_FACE_RHS_ZERO].count > 0) return false;
  }
  return true;
}

// Cells per window of the stage's cell steps: the window's right-hand
// sides, increments, states and start states stay in the cache between the
// steps.
constexpr std::uint32_t kStageWindowCells = 512;

// The most cell steps a stage takes: the right-hand side's three, the
// residual statistics, the two adjustments, the check and the two updates.
constexpr std::size_t kStageCellStepsMost = 9;

}  // namespace

bool zone_stage_cells_declared(const system_t* s)
{
  const march_properties_t& march = march_properties(g_time_march);
  return s->select.stage_cells_windowed && s->select.stage_cells_windowed(s) && !march.implicit &&
         march.update != MARCH_UPDATE_STAGE_SCALED && s->relax.adaptive != 1;
}

success_t zone_RHS(zone_worker_t* w)
{
  if (g_dry_run) return 1;
  const unsigned part = w->user ? *static_cast<const unsigned*>(w->user) : ZONE_RHS_WHOLE;
  const int ok = rhs_faces(w);
  if (part == ZONE_RHS_FACES_PART) return ok;
  return rhs_cells(w) && ok;
}

success_t zone_stage_cells(zone_worker_t* w)
{
  zone_stage_cells_t& c = *static_cast<zone_stage_cells_t*>(w->user);
  const bool statistics = g_solver.report.stage == 0;
  if (statistics) reset_residual_statistics(w);
  // The updates change the state, in some cells even where a check fails.
  zone_state_changed(w->zone);
  if (!stage_cells_windowed(w)) {
    // The same steps one whole pass after another, as the stage runs them
    // without windows.
    c.rhs = rhs_cells(w) && c.rhs;
    if (statistics) c.residual = group0(w, FPTR_SYSTEM_CELL_CALC_RESIDUAL) && c.residual;
    c.adjust = group0(w, FPTR_SYSTEM_CELL_LHS_TRANSFORM) && c.adjust;
    c.adjust = group0(w, FPTR_SYSTEM_CELL_ADAPTIVE_DQ) && c.adjust;
    const success_t positive = group0(w, FPTR_SYSTEM_CELL_POSITIVITY);
    c.positive = positive && c.positive;
    if (!positive) return 0;
    c.update = group0(w, FPTR_SYSTEM_CELL_FORWARD_DQ) && c.update;
    c.update = group0(w, FPTR_SYSTEM_CELL_REALIZABILITY) && c.update;
    return c.rhs && c.residual && c.adjust && c.update;
  }
  zone_cell_step_t steps[kStageCellStepsMost];
  std::size_t n = 0;
  const auto step = [&](int slot, int* flag, bool checks = false) { steps[n++] = {slot, flag, checks}; };
  step(FPTR_SYSTEM_CELL_RHS, &c.rhs);
  step(FPTR_SYSTEM_CELL_RHS_TRANSFORM, &c.rhs);
  step(FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ, &c.rhs);
  // The residual statistics are those of the iteration's first stage.
  if (statistics) step(FPTR_SYSTEM_CELL_CALC_RESIDUAL, &c.residual);
  step(FPTR_SYSTEM_CELL_LHS_TRANSFORM, &c.adjust);
  step(FPTR_SYSTEM_CELL_ADAPTIVE_DQ, &c.adjust);
  step(FPTR_SYSTEM_CELL_POSITIVITY, &c.positive, true);
  step(FPTR_SYSTEM_CELL_FORWARD_DQ, &c.update);
  step(FPTR_SYSTEM_CELL_REALIZABILITY, &c.update);
  return SWEEP(zone_sweep_cells_in_windows, 0, std::span<const zone_cell_step_t>(steps, n), kStageWindowCells);
}

success_t zone_petsc_single_pass(zone_worker_t* w)
{
  reset_statistics_of(w, w->designation);
  if (g_dry_run) return 1;
  int ok = pack(w, 0);
  ok = SWEEP(zone_sweep_interior_cells, {FPTR_SYSTEM_CELL_DT}) && ok;
  ok = SWEEP(zone_sweep_node_kernels, {FPTR_NODE_XPND}) && ok;
  ok = SWEEP(zone_sweep_own_face_kernels, {FPTR_FACEC_XPND_RHS, FPTR_FACEF_XPND}) && ok;
  ok = SWEEP(zone_sweep_own_faces, {FPTR_SYSTEM_FACE_RHS}) && ok;
  ok = motion_hooks(w) && ok;
  ok = group0(w, FPTR_SYSTEM_CELL_GCL) && ok;
  ok = group0(w, FPTR_SYSTEM_CELL_RHS) && ok;
  ok = SWEEP(zone_sweep_face_kernels, {FPTR_FACE_RHS_ZERO}) && ok;
  ok = group0(w, FPTR_SYSTEM_CELL_RHS_TRANSFORM) && ok;
  ok = SWEEP(zone_sweep_own_face_kernels, {FPTR_FACEC_XPND_LHS}) && ok;
  return SWEEP(zone_sweep_systems, {FPTR_SYSTEM_PETSC_STORE}) && ok;
}

success_t zone_petsc_single_pass_post_solve(zone_worker_t* w)
{
  if (g_dry_run) return 1;
  return SWEEP(zone_sweep_face_kernels, {FPTR_FACE_DELTA_ZERO});
}

success_t zone_petsc_store(zone_worker_t* w)
{
  int ok = lhs_expansions(w);
  return SWEEP(zone_sweep_systems, {FPTR_SYSTEM_PETSC_STORE}) && ok;
}

success_t zone_petsc_store_rhs(zone_worker_t* w) { return SWEEP(zone_sweep_systems, {FPTR_SYSTEM_PETSC_STORE_RHS}); }

success_t zone_petsc_restore(zone_worker_t* w)
{
  int ok = SWEEP(zone_sweep_systems, {FPTR_SYSTEM_PETSC_RESTORE});
  return SWEEP(zone_sweep_face_kernels, {FPTR_FACE_DELTA_ZERO}) && ok;
}

success_t zone_petsc_LHS(zone_worker_t* w)
{
  int ok = lhs_expansions(w);
  ok = SWEEP(zone_sweep_systems, {FPTR_SYSTEM_LHS_PGS}) && ok;
  return SWEEP(zone_sweep_face_kernels, {FPTR_FACE_DELTA_ZERO}) && ok;
}

success_t zone_LHS_sweep(zone_worker_t* w)
{
  const std::uint32_t group = w->user ? *static_cast<const std::uint32_t*>(w->user) : 0;
  // The state does not change between the sweeps of a stage: the first
  // sweep expands it, the others reuse the expansion.
  int ok = group == 0 ? static_cast<int>(lhs_expansions(w)) : 1;
  ok = SWEEP(zone_sweep_systems_by_system_allcells_nonvariadic, group, 1, FPTR_SYSTEM_LHS_PGS) && ok;
  return SWEEP(zone_sweep_face_kernels, {FPTR_FACE_DELTA_ZERO}) && ok;
}

// The matrix-free companion terms join the right-hand side only after the
// residual statistics have read it: the set then no longer holds the residual.
success_t zone_lhs_to_rhs(zone_worker_t* w)
{
  if (g_dry_run) return 1;
  return SWEEP(zone_sweep_cell_kernels, {FPTR_CELL_LHS_TO_RHS});
}

success_t zone_linres(zone_worker_t* w)
{
  zone_reset_linear_residuals(w->zone, w->designation, true);
  if (!group0(w, FPTR_SYSTEM_CELL_INIT_LINRES)) return 0;
  if (!group0(w, FPTR_SYSTEM_CALC_LINRES)) return 0;
  return group0(w, FPTR_SYSTEM_CELL_SUM_LINRES);
}

success_t zone_residual(zone_worker_t* w)
{
  if (g_solver.report.stage != 0) return 1;
  reset_statistics_of(w, g_designation < PARALLEL_MAX ? g_designation : w->designation);
  return group0(w, FPTR_SYSTEM_CELL_CALC_RESIDUAL);
}

success_t zone_forward(zone_worker_t* w)
{
  zone_state_changed(w->zone);
  return group0(w, FPTR_SYSTEM_CELL_FORWARD_DQ);
}
success_t zone_adaptive_dq(zone_worker_t* w) { return group0(w, FPTR_SYSTEM_CELL_ADAPTIVE_DQ); }
success_t zone_positivity(zone_worker_t* w) { return group0(w, FPTR_SYSTEM_CELL_POSITIVITY); }
success_t zone_realizability(zone_worker_t* w)
{
  zone_state_changed(w->zone);
  return group0(w, FPTR_SYSTEM_CELL_REALIZABILITY);
}
success_t zone_lhs_transform(zone_worker_t* w) { return group0(w, FPTR_SYSTEM_CELL_LHS_TRANSFORM); }

// The time-split chemistry of every own cell; a system without it has the
// no-op, and one with it changes the state. The pass ANDs the zones and the
// ranks, so a failed integration fails the step everywhere.
success_t zone_time_split(zone_worker_t* w)
{
  for (std::uint32_t j = 0; j < w->nsystems; ++j) {
    const system_op_f split = system_get(w->designation, j)->ops[FPTR_SYSTEM_CELL_TIME_SPLIT];
    if (split && split != SYSTEM_OP_NONE) zone_state_changed(w->zone);
  }
  return SWEEP(zone_sweep_interior_cells, {FPTR_SYSTEM_CELL_TIME_SPLIT});
}

namespace {

success_t summation(zone_worker_t* w, int slot)
{
  for (std::uint32_t j = 0; j < w->nsystems; ++j) {
    system_t* s = system_get(w->designation, j);
    if (!s->ops[slot] || s->ops[slot] == SYSTEM_OP_NONE) continue;
    zone_sweep_set_system(w, s);
    return SWEEP(zone_sweep_faces_of_system, slot);
  }
  return 1;
}

}  // namespace

success_t zone_force_summation(zone_worker_t* w)
{
  for (double& t : w->zone->totals) t = 0.0;
  auto* sums = static_cast<double*>(w->zone->bc_sums.data);
  for (std::uint64_t i = 0; i < w->zone->bc_sums.count * 25; ++i) sums[i] = 0.0;
  return summation(w, FPTR_SYSTEM_FACE_FORCE_SUMMATION);
}

success_t zone_massflow_summation(zone_worker_t* w) { return summation(w, FPTR_SYSTEM_FACE_MASSFLOW_SUMMATION); }
