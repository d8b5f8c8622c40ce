/*
 * Runs operations and kernels over the cells, nodes, faces, cell groups or planned windows of one
 * zone. A public sweep usually notes its caller in a place_t, then nests a loop over the
 * designated systems, a loop over face passes or group runs, and the calls themselves. State
 * travels in the worker: system, kernels, current entity, face pass and cell group are overwritten
 * as the loops advance and keep their last values afterwards. Results are multiplied, so one
 * failure makes the sweep return 0 while later calls still run; only the windowed cell sweep skips
 * steps after a failed check.
 */
#include "zone/zone_sweep.h"

#include <algorithm>

#include "core/kavex.h"
#include "core/log.h"
#include "core/status.h"
#include "core/system_list.h"
#include "zone/zone_pack_windows.h"

namespace {

enum class entity { cell, node, face };

// Where a sweep was called from: the first call of the sweep that fails
// records the caller's file and line, the sweep and the slot it called, so
// the trace of a stopped run leads from the loop's task through the sweep to
// the operation or kernel.
struct place_t {
  const char* file;
  long line;
  const char* sweep;
  bool traced = false;
};

// The name of what failed is looked up only when something did.
template <typename Name>
success_t trace(place_t& at, success_t result, Name what)
{
  if (!result && !at.traced) {
    status_push(at.file, at.line, at.sweep, what(), 0);
    at.traced = true;
  }
  return result;
}

success_t trace(place_t& at, success_t result, const char* what)
{
  // A string literal picks this overload, since a non-template wins over a template on an equal
  // match. The lambda then selects the template, so the call does not come back here.
  return trace(at, result, [what] { return what; });
}

// The failing operation or kernel role, by its slot.
auto operation_named(int k)
{
  // The slot is captured by value because the closure is used after this function has returned.
  return [k] { return zone_fptr_system_name(static_cast<std::uint32_t>(k)); };
}

auto role_named(entity kind, int k)
{
  return [kind, k] {
    const auto slot = static_cast<std::uint32_t>(k);
    switch (kind) {
      case entity::cell: return zone_fptr_cell_name(slot);
      case entity::node: return zone_fptr_node_name(slot);
      // Faces leave the switch for the return below it, which gives the lambda a value on every
      // path.
      case entity::face: break;
    }
    return zone_fptr_face_name(slot);
  };
}

system_t* designated_system(const zone_worker_t* w, std::uint32_t j) { return system_get(w->designation, j); }

// For every system of the designation, with the context's system set.
template <typename Call>
success_t for_systems(zone_worker_t* w, Call call)
{
  // 1 is the neutral factor, so a designation without systems succeeds. A 0 from one system stays
  // in the product, yet the systems after it are still called.
  int result = 1;
  for (std::uint32_t j = 0; j < w->nsystems; ++j) {
    zone_sweep_set_system(w, designated_system(w, j));
    result *= call();
  }
  return result;
}

// Needs w->system set, as its operation table is read for each slot. Slots run in the order given,
// all on the same range.
success_t call_slots(place_t& at, zone_worker_t* w, zone_slots_t slots, zone_range_t range)
{
  int result = 1;
  for (int k : slots)
    result *= trace(at, w->system->ops[k](w, range), operation_named(k));
  return result;
}

// An operation over a whole domain; an empty domain calls nothing.
success_t call_slots_over(place_t& at, zone_worker_t* w, zone_slots_t slots, std::uint32_t n)
{
  if (n == 0) return 1;
  return call_slots(at, w, slots, {0, n, 1});
}

const zone_batch_list_t& batches_of(const kernel_array_set_t* set, entity kind, int k)
{
  return kind == entity::cell ? set->cell[k] : kind == entity::node ? set->node[k] : set->face[k];
}

void set_entity(zone_worker_t* w, entity kind, std::uint32_t e)
{
  switch (kind) {
    case entity::cell:
      w->cell = e;
      break;
    case entity::node:
      w->node = e;
      break;
    case entity::face:
      w->face = e;
      break;
  }
}

success_t call_batches(place_t& at, zone_worker_t* w, entity kind, zone_slots_t slots)
{
  // A system without a kernel set in this zone has nothing to run here, which counts as success.
  if (!w->kernels) return 1;
  int result = 1;
  for (int k : slots) {
    const zone_batch_list_t& list = batches_of(w->kernels, kind, k);
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      // The context names the first entity of the batch only; the kernel gets the whole extent
      // through its arguments.
      set_entity(w, kind, batch.first);
      result *= trace(at, batch.kernel(w, batch.first, batch.count), role_named(kind, k));
    }
  }
  return result;
}

// The faces an own cell reads, as two ascending ranges: the interior faces
// up to those between two halo cells, then the boundary faces.
struct own_faces_t {
  zone_range_t interior, boundary;
};

own_faces_t own_faces_of(const zone_t* zone)
{
  const uns_face_classes_t& classes = zone->grid.uns.faces;
  // With 100 faces ahead of the boundary faces, 10 of them halo pairs, and 130 faces in all, the
  // ranges are faces 0 to 89 and 100 to 129. Faces 90 to 99 are left out.
  const std::uint32_t end = classes.first_boundary - classes.halo_pairs;
  return {{0, end, 1}, {classes.first_boundary, zone->nfaces - classes.first_boundary, 1}};
}

// The batches of the roles clipped to the entities [lo, hi).
success_t call_batches_in(place_t& at, zone_worker_t* w, entity kind, zone_slots_t slots, std::uint32_t lo,
                          std::uint32_t hi)
{
  if (!w->kernels || lo >= hi) return 1;
  int result = 1;
  for (int k : slots) {
    const zone_batch_list_t& list = batches_of(w->kernels, kind, k);
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      // A batch of 10 entities from 20, clipped to [25, 100), gives first 25 and last 30, so the
      // kernel is called with a count of 5. A batch wholly outside the range ends with first >=
      // last and is skipped.
      const std::uint32_t first = std::max(lo, batch.first);
      const std::uint32_t last = std::min(hi, batch.first + batch.count);
      if (first >= last) continue;
      set_entity(w, kind, first);
      result *= trace(at, batch.kernel(w, first, last - first), role_named(kind, k));
    }
  }
  return result;
}

// Face sweeps visit every face once per face pass.
template <typename Call>
success_t for_face_passes(zone_worker_t* w, Call call)
{
  // Every pass makes the same call; only w->face_pass tells them apart. A zone with no passes
  // calls nothing and returns 1.
  int result = 1;
  for (std::uint32_t p = 0; p < w->zone->nface_passes; ++p) {
    w->face_pass = p;
    result *= call();
  }
  return result;
}

const global_array_t* group_of(const zone_t* zone, std::uint32_t g)
{
  // A group number past the table gives null, which for_group_ranges treats as an empty group and
  // a success.
  if (g >= zone->cell_groups.count) return nullptr;
  return static_cast<const global_array_t*>(zone->cell_groups.data) + g;
}

const zone_cell_range_t* range_at(const global_array_t* group, std::uint64_t r)
{
  return static_cast<const zone_cell_range_t*>(global_array_at(group, r));
}

// The runs of a group in sweep order, as ranges.
template <typename Call>
success_t for_group_ranges(zone_worker_t* w, std::uint32_t g, Call call)
{
  const global_array_t* group = group_of(w->zone, g);
  // Stored even when null, so the context does not keep the group of an earlier sweep.
  w->cell_group = group;
  if (!group) return 1;
  int result = 1;
  for (std::uint64_t r = 0; r < group->count; ++r) {
    const zone_cell_range_t* run = range_at(group, r);
    if (run->count == 0) continue;
    // With a negative stride this is the highest cell of the run, not the lowest.
    w->cell = run->first;
    result *= call(zone_range_t{run->first, run->count, run->stride});
  }
  return result;
}

}  // namespace

std::uint32_t zone_interior_cells(const zone_t* zone)
{
  // For grid kind 2 the stored index is used as a count, that is as the exclusive end of a range
  // starting at cell 0. For other kinds all cells count as interior.
  return zone->grid_kind == 2 ? zone->grid.uns.build.idx_last_own : zone->ncells;
}

std::uint32_t zone_interior_halo_cells(const zone_t* zone)
{
  return zone->grid_kind == 2 ? zone->grid.uns.build.idx_last_neig : zone->ncells;
}

void zone_sweep_set_system(zone_worker_t* w, system_t* system)
{
  w->system = system;
  // Cleared before the lookup, so a null system or one whose global index lies past the zone's
  // table ends with null kernels, and the batch sweeps pass over it. Keeping the previous pointer
  // would run another system's kernels.
  w->kernels = nullptr;
  if (system && system->global_index < w->zone->kernels.count)
    w->kernels = static_cast<kernel_array_set_t*>(w->zone->kernels.data) + system->global_index;
}

// Expects parameters named file and line. It has to stand in the body of the sweep itself, because
// inside a lambda __func__ would name the call operator and not the sweep.
#define AT place_t at{file, line, __func__}

success_t zone_sweep_systems_by_system_allcells(const char* file, long line, zone_worker_t* w, std::uint32_t group,
                                                zone_slots_t slots)
{
  AT;
  // The system is the outermost loop and the slot the innermost. For runs A and B and slots s and
  // t, one system goes A:s, A:t, B:s, B:t before the next system starts.
  return for_systems(w, [&] {
    return for_group_ranges(w, group, [&](zone_range_t r) { return call_slots(at, w, slots, r); });
  });
}

success_t zone_sweep_systems_by_system_allcells_nonvariadic(const char* file, long line, zone_worker_t* w,
                                                            std::uint32_t group, std::uint32_t nslots, int slot)
{
  kavex_assert_msg(nslots == 1, "(0)");
  AT;
  // The group is only announced in the context: the operation gets ZONE_RANGE_NONE and is called
  // once per system, not once per run.
  w->cell_group = group_of(w->zone, group);
  return for_systems(w, [&] { return call_slots(at, w, {slot}, ZONE_RANGE_NONE); });
}

// Cuts each run into windows and takes a window through all steps, each for every system, before
// the next window starts. The flags of the steps are only ever cleared here, so the caller has to
// set them beforehand.
success_t zone_sweep_cells_in_windows(const char* file, long line, zone_worker_t* w, std::uint32_t group,
                                      std::span<const zone_cell_step_t> steps, std::uint32_t window)
{
  AT;
  // A window of 0 would never advance the loop below, so it is reported as a bug, as is an empty
  // designation.
  if (w->nsystems == 0 || window == 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  // Outlives the window and the run. For steps A, B (a check) and C, a failure of B in window 1
  // skips C there; in window 2, A and B run again, but C stays skipped even if B now passes.
  bool passed = true;  // every check of every window so far
  int result = 1;
  const success_t swept = for_group_ranges(w, group, [&](zone_range_t run) {
    for (std::uint32_t done = 0; done < run.count; done += window) {
      // The offset is formed in 64 bits with its sign, and the unsigned addition then wraps to the
      // right cell. A run of 10 cells from 99 with stride -1 and a window of 4 starts its parts at
      // 99, 95 and 91, with counts 4, 4 and 2.
      const zone_range_t part{run.first + static_cast<std::uint32_t>(static_cast<std::int64_t>(done) * run.stride),
                              std::min(window, run.count - done), run.stride};
      w->cell = part.first;
      bool after_check = false;
      for (const zone_cell_step_t& step : steps) {
        if (after_check && !step.checks && !passed) continue;
        // Every system's step over the window, in the systems' order.
        bool stepped = true;
        for (std::uint32_t j = 0; j < w->nsystems; ++j) {
          zone_sweep_set_system(w, designated_system(w, j));
          w->cell = part.first;
          // The call stands left of && so that it is made even after an earlier system failed;
          // with the operands swapped, short-circuiting would skip it.
          stepped = trace(at, w->system->ops[step.slot](w, part), operation_named(step.slot)) && stepped;
        }
        if (!stepped) *step.flag = 0, result = 0;
        // Only a failed check lowers `passed`. A plain step that fails clears its flag and the
        // result, but the steps after it still run.
        if (step.checks) {
          after_check = true;
          passed = passed && stepped;
        }
      }
    }
    // Failures travel through `result`, so the walk over the runs itself reports success.
    return 1;
  });
  return swept && result;
}

success_t zone_sweep_interior_cells(const char* file, long line, zone_worker_t* w, zone_slots_t slots)
{
  AT;
  return for_systems(w, [&] { return call_slots_over(at, w, slots, zone_interior_cells(w->zone)); });
}

success_t zone_sweep_interior_halo_cells(const char* file, long line, zone_worker_t* w, zone_slots_t slots)
{
  AT;
  return for_systems(w, [&] { return call_slots_over(at, w, slots, zone_interior_halo_cells(w->zone)); });
}

success_t zone_sweep_all_cells(const char* file, long line, zone_worker_t* w, zone_slots_t slots)
{
  AT;
  return for_systems(w, [&] { return call_slots_over(at, w, slots, w->zone->ncells); });
}

success_t zone_sweep_cells_by_system(const char* file, long line, zone_worker_t* w, const int* mask,
                                     zone_slots_t slots)
{
  AT;
  int result = 1;
  for (std::uint32_t j = 0; j < w->nsystems; ++j) {
    // The mask is indexed by position in the designation, not by global index, and needs nsystems
    // entries. A system masked out does not affect the result.
    if (!mask[j]) continue;
    zone_sweep_set_system(w, designated_system(w, j));
    result *= call_slots_over(at, w, slots, w->zone->ncells);
  }
  return result;
}

success_t zone_sweep_nodes(const char* file, long line, zone_worker_t* w, zone_slots_t slots)
{
  AT;
  return for_systems(w, [&] { return call_slots_over(at, w, slots, w->zone->nnodes); });
}

success_t zone_sweep_faces(const char* file, long line, zone_worker_t* w, zone_slots_t slots)
{
  AT;
  return for_systems(w, [&] {
    return for_face_passes(w, [&] { return call_slots_over(at, w, slots, w->zone->nfaces); });
  });
}

success_t zone_sweep_own_faces(const char* file, long line, zone_worker_t* w, zone_slots_t slots)
{
  const own_faces_t own = own_faces_of(w->zone);
  // Without halo pairs the two ranges would meet and cover all faces, so the plain sweep does the
  // work with one call per slot instead of two. Passing on file and line keeps the original caller
  // in the trace.
  if (w->zone->grid.uns.faces.halo_pairs == 0) return zone_sweep_faces(file, line, w, slots);
  AT;
  return for_systems(w, [&] {
    return for_face_passes(w, [&] {
      int result = 1;
      for (const zone_range_t& r : {own.interior, own.boundary})
        if (r.count > 0) result *= call_slots(at, w, slots, r);
      return result;
    });
  });
}

success_t zone_sweep_systems(const char* file, long line, zone_worker_t* w, zone_slots_t slots)
{
  AT;
  return for_systems(w, [&] { return call_slots(at, w, slots, ZONE_RANGE_NONE); });
}

success_t zone_sweep_cell_kernels(const char* file, long line, zone_worker_t* w, zone_slots_t slots)
{
  AT;
  return for_systems(w, [&] { return call_batches(at, w, entity::cell, slots); });
}

success_t zone_sweep_group_cell_kernels(const char* file, long line, zone_worker_t* w, std::uint32_t group,
                                        zone_slots_t slots)
{
  AT;
  return for_systems(w, [&]() -> int {
    if (!w->kernels) return 1;
    return for_group_ranges(w, group, [&](zone_range_t r) {
      // The cells of the run, ascending, clipped against each role's batches.
      const std::uint32_t lo = r.stride > 0 ? r.first : r.first - (r.count - 1);
      return call_batches_in(at, w, entity::cell, slots, lo, lo + r.count);
    });
  });
}

success_t zone_sweep_node_kernels(const char* file, long line, zone_worker_t* w, zone_slots_t slots)
{
  AT;
  return for_systems(w, [&] { return call_batches(at, w, entity::node, slots); });
}

success_t zone_sweep_face_kernels(const char* file, long line, zone_worker_t* w, zone_slots_t slots)
{
  AT;
  return for_systems(w, [&] {
    return for_face_passes(w, [&] { return call_batches(at, w, entity::face, slots); });
  });
}

success_t zone_sweep_own_face_kernels(const char* file, long line, zone_worker_t* w, zone_slots_t slots)
{
  AT;
  const own_faces_t own = own_faces_of(w->zone);
  return for_systems(w, [&] {
    return for_face_passes(w, [&] {
      const zone_range_t& a = own.interior, & b = own.boundary;
      // Multiplication evaluates both calls even when one returns 0; C++ leaves open which of the
      // two runs first.
      return call_batches_in(at, w, entity::face, slots, a.first, a.first + a.count) *
             call_batches_in(at, w, entity::face, slots, b.first, b.first + b.count);
    });
  });
}

// Replays the plan's kernel calls in order and slips the time step, clear and face runs in
// between, each ahead of the call its before_call names. Each run list must be sorted by
// before_call: only the entry at the front is looked at, so one out of order would hold back all
// those behind it.
success_t zone_sweep_pack_windows(const char* file, long line, zone_worker_t* w, const zone_pack_windows_t* plan,
                                  bool timestep, bool faces)
{
  AT;
  w->face_pass = 0;
  // Indexed by the phase of a call. The first and last phase both work on cells and differ in the
  // role that zone_pack_phase_role gives for the trace.
  constexpr entity kinds[ZONE_PACK_PHASES] = {entity::cell, entity::face, entity::node, entity::cell};
  int result = 1;
  // Starts at a value that matches no position in the plan, so the first use sets the system.
  // After that, consecutive calls for the same system skip the lookup.
  std::uint32_t current = UINT32_MAX;  // the plan's system the context holds
  auto set_system = [&](std::uint32_t j) {
    if (j != current) zone_sweep_set_system(w, plan->systems[j].system);
    current = j;
  };
  // The runs of `list` due before call `next_call` (from `*next` on), each
  // one call of `slot` per system.
  auto runs_due = [&](const std::vector<zone_run_t>& list, std::size_t end, std::size_t* next, int slot,
                      std::size_t next_call) {
    // With before_call values 0, 0 and 3, the first two runs go ahead of call 0, calls 1 and 2
    // find nothing due, and the third run goes ahead of call 3. `*next` keeps the place between
    // calls.
    for (; *next < end && list[*next].before_call == next_call; ++*next)
      for (std::uint32_t j = 0; j < plan->systems.size(); ++j) {
        set_system(j);
        result *= call_slots(at, w, {slot}, {list[*next].first, list[*next].count, 1});
      }
  };
  // An end of 0 makes the list look empty, which is how a switched-off part is left out without
  // further tests.
  const std::size_t timestep_runs = timestep ? plan->timestep_runs.size() : 0;
  std::size_t timestep_run = 0;
  auto timesteps_due = [&](std::size_t next_call) {
    runs_due(plan->timestep_runs, timestep_runs, &timestep_run, FPTR_SYSTEM_CELL_DT, next_call);
  };
  const std::size_t face_runs = faces ? plan->face_runs.size() : 0;
  const std::size_t clear_runs = faces ? plan->rhs_clear_runs.size() : 0;
  std::size_t face_run = 0, clear_run = 0;
  auto faces_due = [&](std::size_t next_call) {
    // At one position the clear runs go ahead of the face runs; swapped, a clear could undo what
    // the faces had just written.
    runs_due(plan->rhs_clear_runs, clear_runs, &clear_run, FPTR_SYSTEM_CELL_INIT_RHS, next_call);
    runs_due(plan->face_runs, face_runs, &face_run, FPTR_SYSTEM_FACE_RHS, next_call);
  };
  for (std::size_t i = 0; i < plan->calls.size(); ++i) {
    timesteps_due(i);
    faces_due(i);
    const zone_pack_call_t& call = plan->calls[i];
    const entity kind = kinds[call.phase];
    set_system(call.system);
    set_entity(w, kind, call.first);
    result *= trace(at, call.kernel(w, call.first, call.count), role_named(kind, zone_pack_phase_role(call.phase)));
  }
  // Runs whose before_call equals the number of calls are due only after the last one, so the loop
  // above never reaches them. A plan without calls runs them here too.
  timesteps_due(plan->calls.size());
  faces_due(plan->calls.size());
  return result;
}

success_t zone_sweep_faces_after_pack(const char* file, long line, zone_worker_t* w, const zone_pack_windows_t* plan)
{
  AT;
  w->face_pass = 0;
  int result = 1;
  // Here each system takes all runs before the next system starts, whereas the windowed sweep
  // takes each run through all systems.
  for (const zone_pack_system_t& kept : plan->systems) {
    zone_sweep_set_system(w, kept.system);
    for (const zone_run_t& r : plan->faces_after)
      result *= call_slots(at, w, {FPTR_SYSTEM_FACE_RHS}, {r.first, r.count, 1});
  }
  return result;
}

success_t zone_sweep_faces_of_system(const char* file, long line, zone_worker_t* w, int slot)
{
  AT;
  // Setting the system the context already holds looks its kernel set up again, so w->kernels
  // belongs to the current w->zone.
  zone_sweep_set_system(w, w->system);
  return for_face_passes(w, [&] { return call_slots_over(at, w, {slot}, w->zone->nfaces); });
}

success_t zone_sweep_group_of_system(const char* file, long line, zone_worker_t* w, std::uint32_t group,
                                     zone_slots_t slots)
{
  AT;
  zone_sweep_set_system(w, w->system);
  return for_group_ranges(w, group, [&](zone_range_t r) { return call_slots(at, w, slots, r); });
}

success_t zone_sweep_nodes_of_system(const char* file, long line, zone_worker_t* w, zone_slots_t slots)
{
  AT;
  zone_sweep_set_system(w, w->system);
  return call_slots_over(at, w, slots, w->zone->nnodes);
}

namespace {

// Calls the function entity by entity. It receives only the worker, so the entity has to be stored
// there before each call. The systems are not looped over: the function sees whichever system the
// context holds.
success_t over_fn(place_t& at, zone_worker_t* w, entity kind, std::uint32_t n, zone_task_f fn)
{
  int result = 1;
  for (std::uint32_t e = 0; e < n; ++e) {
    set_entity(w, kind, e);
    result *= trace(at, fn(w), "task function");
  }
  return result;
}

}  // namespace

success_t zone_sweep_all_cells_fn(const char* file, long line, zone_worker_t* w, zone_task_f fn)
{
  AT;
  return over_fn(at, w, entity::cell, w->zone->ncells, fn);
}

success_t zone_sweep_interior_cells_fn(const char* file, long line, zone_worker_t* w, zone_task_f fn)
{
  AT;
  return over_fn(at, w, entity::cell, zone_interior_cells(w->zone), fn);
}

success_t zone_sweep_nodes_fn(const char* file, long line, zone_worker_t* w, zone_task_f fn)
{
  AT;
  return over_fn(at, w, entity::node, w->zone->nnodes, fn);
}

success_t zone_sweep_faces_fn(const char* file, long line, zone_worker_t* w, zone_task_f fn)
{
  AT;
  // Two passes over 100 faces make 200 calls, all of pass 0 before pass 1.
  return for_face_passes(w, [&] { return over_fn(at, w, entity::face, w->zone->nfaces, fn); });
}

success_t zone_sweep_all_cells_kernel(const char* file, long line, zone_worker_t* w, zone_kernel_f kernel)
{
  // The kernel gets the whole zone in one call, bypassing the batch lists, and is never called
  // with a count of 0.
  if (w->zone->ncells == 0) return KAVEX_SUCCESS;
  AT;
  w->cell = 0;
  return trace(at, kernel(w, 0, w->zone->ncells), "cell kernel");
}

success_t zone_sweep_faces_kernel(const char* file, long line, zone_worker_t* w, zone_kernel_f kernel)
{
  AT;
  return for_face_passes(w, [&] {
    if (w->zone->nfaces == 0) return 1;
    w->face = 0;
    return static_cast<int>(trace(at, kernel(w, 0, w->zone->nfaces), "face kernel"));
  });
}

success_t zone_sweep_systems_fn(const char* file, long line, zone_worker_t* w, std::initializer_list<zone_task_f> fns)
{
  AT;
  return for_systems(w, [&] {
    int result = 1;
    // The functions run in list order for one system, then for the next. A failing one does not
    // keep the others from running.
    for (zone_task_f fn : fns) result *= trace(at, fn(w), "system function");
    return result;
  });
}

#undef AT
