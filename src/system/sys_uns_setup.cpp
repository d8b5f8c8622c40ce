/*
 * Prepares an unstructured zone for a run: flag words first, then each system's kernel choice,
 * node weights, sweep groups and pack windows, in that order because later steps read what earlier
 * ones left in the zone. The sweep groups are lists of cell runs, rebuilt from the boundary flags,
 * so the flags must be current before they are built.
 */
#include "system/sys_uns_setup.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "grid/cluster.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_node_weights.h"
#include "zone/zone_pack_windows.h"
#include "zone/zone_structured.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"

namespace {

// The runs of consecutive own cells that are no boundary cells.
std::vector<zone_cell_range_t> own_runs(const zone_t* zone)
{
  std::vector<zone_cell_range_t> runs;
  const auto* words = static_cast<const flag_word_t*>(zone->cell_flags.data);
  bool open = false;
  for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
    // A boundary cell closes the current run, so the next cell without the flag starts a new one.
    // With own cells 0 to 5 and only cell 2 flagged, the runs are 0 to 1 (count 2) and 3 to 5
    // (count 3).
    if (words[c].flags & CELL_FLAG_BOUNDARY) {
      open = false;
      continue;
    }
    if (!open) runs.push_back({c, c, 0, 1});
    open = true;
    runs.back().last = c;
    ++runs.back().count;
  }
  return runs;
}

// Leaves the zone with a null pointer and a count of zero, so a rebuild whose allocation then
// fails does not keep freed groups.
void release_groups(zone_t* zone)
{
  auto* groups = static_cast<global_array_t*>(zone->cell_groups.data);
  for (std::uint64_t g = 0; g < zone->cell_groups.count; ++g) global_array_release(&groups[g]);
  std::free(groups);
  zone->cell_groups.data = nullptr;
  zone->cell_groups.count = 0;
}

int append(global_array_t* group, const zone_cell_range_t& run)
{
  auto* slot = static_cast<zone_cell_range_t*>(global_array_grow(group));
  if (!slot) return 0;
  *slot = run;
  return 1;
}

}  // namespace

success_t sys_uns_cell_sweep_groups(zone_worker_t* w)
{
  zone_t* zone = w->zone;
  release_groups(zone);
  const std::uint32_t n = std::max<std::uint32_t>(1, system_time_march_sweeps(g_time_march));
  auto* groups = static_cast<global_array_t*>(std::calloc(n, sizeof(global_array_t)));
  if (!groups) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), n * sizeof(global_array_t));
    return 0;
  }
  // The zone takes the block before it is filled, so after a failed append the next rebuild still
  // finds it and frees it.
  zone->cell_groups.data = groups;
  zone->cell_groups.count = n;
  const std::vector<zone_cell_range_t> runs = own_runs(zone);
  for (std::uint32_t g = 0; g < n; ++g) {
    global_array_setup(&groups[g], sizeof(zone_cell_range_t), 2);
    if (g % 2 == 0) {
      for (const zone_cell_range_t& r : runs)
        if (!append(&groups[g], r)) return 0;
    } else {
      // Both the run order and each run's ends are reversed: runs 0 to 1 and 3 to 5 become 5 down
      // to 3, then 1 down to 0, with step -1.
      for (auto r = runs.rbegin(); r != runs.rend(); ++r)
        if (!append(&groups[g], {r->last, r->first, r->count, -1})) return 0;
    }
  }
  return 1;
}

namespace {

// A null hook and the no-op task both count as unset, so the default flag task runs for either.
bool hook_set(zone_task_f hook) { return hook && hook != ZONE_TASK_NONE; }

zone_task_f or_default(zone_task_f hook, zone_task_f fallback) { return hook_set(hook) ? hook : fallback; }

}  // namespace

success_t zone_initialize_flags_and_funcs(zone_worker_t* w)
{
  if (w->zone->grid_kind == CLUSTER_STRUCTURED) return zone_structured_refuse("the kernel choice in a run");
  if (w->zone->grid_kind != CLUSTER_UNSTRUCTURED) return 1;
  const cluster_t* c = w->cluster;
  // Cells first: nodes and faces read the cell words.
  if (!ZONE_SWEEP(zone_sweep_all_cells_fn, w, or_default(c->cell_flags_task, sys_uns_cell_flags))) return 0;
  int ok = ZONE_SWEEP(zone_sweep_nodes_fn, w, or_default(c->node_flags_task, sys_uns_node_flags));
  // The sweep stands left of the && so that it runs even when the node sweep failed; the steps
  // below keep the same form.
  ok = ZONE_SWEEP(zone_sweep_faces_fn, w, or_default(c->face_flags_task, sys_uns_face_flags)) && ok;
  if (!ok) return 0;
  ok = ZONE_SWEEP(zone_sweep_all_cells, w, {FPTR_SYSTEM_CELL_INIT_FUNCS});
  ok = ZONE_SWEEP(zone_sweep_nodes, w, {FPTR_SYSTEM_NODE_INIT_FUNCS}) && ok;
  ok = ZONE_SWEEP(zone_sweep_faces, w, {FPTR_SYSTEM_FACE_INIT_FUNCS}) && ok;
  // Must follow the kernel choice, since it looks at the node pack batches to decide whether
  // weights are needed.
  ok = sys_uns_node_weights_setup(w) && ok;
  // The pack's plan clears the right-hand sides of the first sweep group.
  ok = sys_uns_cell_sweep_groups(w) && ok;
  return zone_pack_windows_build(w, ZONE_PACK_WINDOW_CELLS) && ok;
}

success_t sys_uns_node_weights_setup(zone_worker_t* w)
{
  zone_t* zone = w->zone;
  if (zone->grid_kind != CLUSTER_UNSTRUCTURED) return 1;
  for (std::uint32_t i = 0; i < system_count(w->designation); ++i) {
    const system_t* s = system_get(w->designation, i);
    if (s->designation != PARALLEL_SOLVER_FV || !s->select.node_weights) continue;
    const kernel_array_set_t* set = zone_kernel_set_of(zone, s);
    // The weights belong to the zone, not to a system, so the first system that needs them settles
    // it.
    if (set && set->node[FPTR_NODE_PACK].count > 0) return zone_node_weights_build(zone);
  }
  return 1;
}
