#include "zone/zone_pack_windows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "core/log.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"

namespace {

constexpr std::int32_t kFinal = -1;  // written by nothing in the pack: final from the start

const int kRoles[ZONE_PACK_PHASES] = {FPTR_CELL_XPND, FPTR_FACE_BOUNDARY_CONDITION, FPTR_NODE_PACK, FPTR_CELL_PACK};

const zone_batch_list_t& batches_of(const kernel_array_set_t* set, zone_pack_phase_e phase)
{
  switch (phase) {
    case ZONE_PACK_EXPAND: return set->cell[FPTR_CELL_XPND];
    case ZONE_PACK_BOUNDARY: return set->face[FPTR_FACE_BOUNDARY_CONDITION];
    case ZONE_PACK_NODES: return set->node[FPTR_NODE_PACK];
    default: break;
  }
  return set->cell[FPTR_CELL_PACK];
}

template <typename Each>
void for_phases(Each each)
{
  for (int p = 0; p < ZONE_PACK_PHASES; ++p) each(static_cast<zone_pack_phase_e>(p));
}

// The kernel sets of the designation's systems in the zone, in its order:
// empty unless every one is a finite-volume system with kernels there that
// takes the windows.
std::vector<const kernel_array_set_t*> kernel_sets(const zone_worker_t* w, std::vector<system_t*>* systems)
{
  std::vector<const kernel_array_set_t*> sets;
  systems->clear();
  for (std::uint32_t j = 0; j < system_count(w->designation); ++j) {
    system_t* s = system_get(w->designation, j);
    const kernel_array_set_t* set = zone_kernel_set_of(w->zone, s);
    if (s->designation != PARALLEL_SOLVER_FV || !set || s->select.whole_zone_pack) {
      systems->clear();
      return {};
    }
    systems->push_back(s);
    sets.push_back(set);
  }
  return sets;
}

bool all_windowed(const zone_batch_list_t& list)
{
  for (std::uint32_t b = 0; b < list.count; ++b)
    if (!list.data[b].windowed) return false;
  return true;
}

// Whether every kernel of the four roles was chosen for the windows.
bool kernels_windowed(const kernel_array_set_t* set)
{
  bool all = true;
  for_phases([&](zone_pack_phase_e p) { all = all && all_windowed(batches_of(set, p)); });
  return all;
}

using kernel_sets_t = std::vector<const kernel_array_set_t*>;

// The windows of the entities, by the rules of the header, one for every
// system; false where a ghost would be written by two faces or a cell both
// expanded and written by a face.
struct readiness_t {
  std::vector<std::int32_t> cell, face, node, pack;
  bool own_expanded = false;  // every own cell is expanded by the pack

  bool compute(const zone_t* zone, const kernel_sets_t& sets, std::uint32_t window_cells)
  {
    cell.assign(zone->ncells, kFinal);
    face.assign(zone->nfaces, kFinal);
    node.assign(zone->nnodes, kFinal);
    pack.assign(zone->ncells, kFinal);
    enum : std::uint8_t { untouched, expanded, filled };  // what the pack writes of a cell
    std::vector<std::uint8_t> written(zone->ncells, untouched);
    each_entity(sets, ZONE_PACK_EXPAND, [&](std::uint32_t c) {
      written[c] = expanded;
      cell[c] = static_cast<std::int32_t>(c / window_cells);
    });
    const std::uint32_t* c0 = zone->stack.face_cell_0;
    const std::uint32_t* c1 = zone->stack.face_cell_1;
    // The boundary faces of any system, each once.
    std::vector<std::uint8_t> boundary(zone->nfaces, 0);
    each_entity(sets, ZONE_PACK_BOUNDARY, [&](std::uint32_t f) { boundary[f] = 1; });
    bool fits = true;
    for (std::uint32_t f = 0; f < zone->nfaces && fits; ++f) {
      if (!boundary[f]) continue;
      const std::uint32_t a = c0[f], b = c1[f];
      const bool a_inside = written[a] == expanded && written[b] == untouched;
      const bool b_inside = written[b] == expanded && written[a] == untouched;
      if (!a_inside && !b_inside) {
        fits = false;
        break;
      }
      face[f] = cell[a_inside ? a : b];
      written[a_inside ? b : a] = filled;
    }
    if (!fits) return false;
    const std::uint32_t own = zone_interior_cells(zone);
    own_expanded = std::all_of(written.begin(), written.begin() + own, [](std::uint8_t x) { return x == expanded; });
    lift(face, sets, ZONE_PACK_BOUNDARY);
    each_entity(sets, ZONE_PACK_BOUNDARY, [&](std::uint32_t f) {
      cell[written[c0[f]] == filled ? c0[f] : c1[f]] = face[f];
    });
    const uns_grid_t& g = zone->grid.uns;
    auto first_face_cells = [&](std::uint32_t c) {
      const std::uint32_t f = g.cell_face.data[g.cell.data[c].cell_face_first];
      return std::max(cell[c0[f]], cell[c1[f]]);
    };
    each_entity(sets, ZONE_PACK_NODES, [&](std::uint32_t n) {
      const uns_node_t& rec = g.node.data[n];
      std::int32_t at = kFinal;
      for (std::uint32_t k = 0; k < rec.node_cell_count; ++k) {
        const std::uint32_t c = g.node_cell.data[rec.node_cell_first + k];
        at = std::max(at, cell[c]);
        if (written[c] != expanded && g.cell.data[c].cell_face_count > 0) at = std::max(at, first_face_cells(c));
      }
      node[n] = at;
    });
    lift(node, sets, ZONE_PACK_NODES);
    const std::uint32_t* offset = zone->stack.face_node_offset;
    const std::int32_t last = std::max(0, *std::max_element(cell.begin(), cell.end()));
    each_entity(sets, ZONE_PACK_CELLS, [&](std::uint32_t c) {
      if (written[c] != expanded) {
        pack[c] = last;
        return;
      }
      const uns_cell_t& rec = g.cell.data[c];
      std::int32_t at = cell[c];
      for (std::uint32_t i = 0; i < rec.cell_face_count; ++i) {
        const std::uint32_t f = g.cell_face.data[rec.cell_face_first + i];
        at = std::max({at, cell[c0[f]], cell[c1[f]]});
        for (std::uint32_t p = offset[f]; p < offset[f + 1]; ++p) at = std::max(at, node[zone->face_node_list[p]]);
      }
      pack[c] = at;
    });
    lift(pack, sets, ZONE_PACK_CELLS);
    return true;
  }

  static void lift(std::vector<std::int32_t>& at, const kernel_sets_t& sets, zone_pack_phase_e phase)
  {
    for (const kernel_array_set_t* set : sets) lift(at, batches_of(set, phase));
  }

  // Lifts entities into the window of the entity ahead of them in their
  // batch where that window is later, before anything that reads them is
  // placed: those ready one window before it, and a stretch of fewer than
  // kStretch ready earlier. Where the entity order crosses a window's edge
  // back and forth, or a few entities are ready before those around them,
  // the batch is then cut once, not at every crossing.
  static constexpr std::uint32_t kStretch = 32;
  static void lift(std::vector<std::int32_t>& at, const zone_batch_list_t& list)
  {
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const std::uint32_t end = list.data[b].first + list.data[b].count;
      std::int32_t ahead = kFinal;
      for (std::uint32_t e = list.data[b].first; e < end; ++e) {
        if (at[e] < ahead) {
          std::uint32_t stop = e;
          while (stop < end && at[stop] < ahead && stop - e < kStretch) ++stop;
          if (stop - e < kStretch) {
            for (std::uint32_t i = e; i < stop; ++i) at[i] = ahead;
          } else if (at[e] + 1 == ahead) {
            at[e] = ahead;
          }
        }
        ahead = at[e];
      }
    }
  }

  const std::vector<std::int32_t>& of(zone_pack_phase_e p) const
  {
    return p == ZONE_PACK_EXPAND ? cell : p == ZONE_PACK_BOUNDARY ? face : p == ZONE_PACK_NODES ? node : pack;
  }

  // Every entity of the phase's batches of every system (an entity in the
  // batches of two systems twice).
  template <typename Each>
  static void each_entity(const kernel_sets_t& sets, zone_pack_phase_e phase, Each each)
  {
    for (const kernel_array_set_t* set : sets) {
      const zone_batch_list_t& list = batches_of(set, phase);
      for (std::uint32_t b = 0; b < list.count; ++b)
        for (std::uint32_t e = list.data[b].first; e < list.data[b].first + list.data[b].count; ++e) each(e);
    }
  }
};

// One piece of a role batch and the window it runs in.
struct piece_t {
  std::int32_t window;
  zone_pack_call_t call;
};

// The own cells' time steps, each run right after the call of `phase` that
// holds its cells (pieces in the plan's order); false where those calls do
// not hold every own cell exactly once.
bool timestep_runs_after(const std::vector<piece_t>& pieces, zone_pack_phase_e phase, std::uint32_t own_cells,
                         std::vector<zone_run_t>* runs)
{
  runs->clear();
  std::vector<std::uint8_t> held(own_cells, 0);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const zone_pack_call_t& call = pieces[i].call;
    if (call.phase != phase || call.system != 0 || call.first >= own_cells) continue;
    const std::uint32_t count = std::min(call.count, own_cells - call.first);
    for (std::uint32_t c = call.first; c < call.first + count; ++c)
      if (held[c]++) return false;
    runs->push_back({call.first, count, static_cast<std::uint32_t>(i + 1)});
  }
  return std::all_of(held.begin(), held.end(), [](std::uint8_t h) { return h == 1; });
}

// The role batches cut into runs of one window, window after window and in
// a window phase after phase, each phase's runs system after system and in
// entity order. `calls_through` takes, per window, the number of calls up
// to its end.
void cut(const kernel_sets_t& sets, const readiness_t& ready, std::uint32_t own_cells, zone_pack_windows_t* plan,
         std::vector<std::uint32_t>* calls_through)
{
  std::vector<piece_t> pieces;
  std::int32_t last = 0;
  for_phases([&](zone_pack_phase_e p) {
    const std::vector<std::int32_t>& at = ready.of(p);
    for (std::uint32_t system = 0; system < sets.size(); ++system) {
    const zone_batch_list_t& list = batches_of(sets[system], p);
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      std::uint32_t e = batch.first;
      const std::uint32_t end = batch.first + batch.count;
      while (e < end) {
        const std::int32_t window = std::max(at[e], 0);
        std::uint32_t stop = e + 1;
        while (stop < end && std::max(at[stop], 0) == window) ++stop;
        pieces.push_back({window, {batch.kernel, e, stop - e, p, system}});
        last = std::max(last, window);
        e = stop;
      }
    }
    }
  });
  std::stable_sort(pieces.begin(), pieces.end(), [](const piece_t& a, const piece_t& b) {
    return a.window != b.window ? a.window < b.window : a.call.phase < b.call.phase;
  });
  plan->calls.reserve(pieces.size());
  for (const piece_t& piece : pieces) plan->calls.push_back(piece.call);
  plan->windows = static_cast<std::uint32_t>(last) + 1;
  calls_through->assign(plan->windows, 0);
  for (const piece_t& piece : pieces) ++(*calls_through)[static_cast<std::size_t>(piece.window)];
  for (std::size_t k = 1; k < calls_through->size(); ++k) (*calls_through)[k] += (*calls_through)[k - 1];
  if (!ready.own_expanded) return;
  // A cell's pack comes after its expansion, in its window or a later one.
  if (!timestep_runs_after(pieces, ZONE_PACK_CELLS, own_cells, &plan->timestep_runs) &&
      !timestep_runs_after(pieces, ZONE_PACK_EXPAND, own_cells, &plan->timestep_runs))
    plan->timestep_runs.clear();
}

// Whether the system may take its own faces' right-hand side in the
// windows: it declares its operations, every convective kernel was chosen
// for the windows, and nothing else of the right-hand side runs before the
// faces or beside them (no diffusive fluxes, no node or face expansions).
bool faces_declared(const system_t* s, const kernel_array_set_t* set)
{
  if (!s->select.rhs_windowed || !s->select.rhs_windowed(s)) return false;
  if (set->face[FPTR_FACE_RHS_DIFF].count > 0 || set->node[FPTR_NODE_XPND].count > 0 ||
      set->face[FPTR_FACEC_XPND_RHS].count > 0 || set->face[FPTR_FACEF_XPND].count > 0)
    return false;
  return all_windowed(set->face[FPTR_FACE_RHS_CONV]);
}

bool faces_declared(const std::vector<system_t*>& systems, const kernel_sets_t& sets)
{
  for (std::size_t j = 0; j < systems.size(); ++j)
    if (!faces_declared(systems[j], sets[j])) return false;
  return true;
}

// The own faces' runs by the rules of the header: a face runs in the
// latest window in which one of its cells is expanded or packed, or in the
// window of the face before it where that is later; a face with a halo cell
// waits for the exchange, and so does every face after it.
void plan_faces(const zone_t* zone, const readiness_t& ready, const std::vector<std::uint32_t>& calls_through,
                zone_pack_windows_t* plan)
{
  const uns_grid_t& g = zone->grid.uns;
  const uns_face_classes_t& classes = g.faces;
  const std::uint32_t* c0 = zone->stack.face_cell_0;
  const std::uint32_t* c1 = zone->stack.face_cell_1;
  const auto halo = [&](std::uint32_t c) { return c >= g.build.idx_last_own && c < g.build.idx_last_neig; };
  const auto packed = [&](std::uint32_t c) { return std::max({ready.cell[c], ready.pack[c], 0}); };
  const auto add = [](std::vector<zone_run_t>& runs, std::uint32_t f, std::uint32_t before_call) {
    if (!runs.empty() && runs.back().first + runs.back().count == f && runs.back().before_call == before_call)
      ++runs.back().count;
    else
      runs.push_back({f, 1, before_call});
  };
  bool waiting = false;
  std::int32_t window = 0;  // of the face before
  const std::uint32_t end = classes.first_boundary - classes.halo_pairs;
  for (const auto& [lo, hi] : {std::pair{0u, end}, std::pair{classes.first_boundary, zone->nfaces}})
    for (std::uint32_t f = lo; f < hi; ++f) {
      waiting = waiting || halo(c0[f]) || halo(c1[f]);
      if (waiting) {
        add(plan->faces_after, f, static_cast<std::uint32_t>(plan->calls.size()));
        continue;
      }
      window = std::max({window, packed(c0[f]), packed(c1[f])});
      add(plan->face_runs, f, calls_through[static_cast<std::size_t>(window)]);
    }
  plan->first_boundary = classes.first_boundary;
  plan->halo_pairs = classes.halo_pairs;
}

// The runs of the zone's cell group 0, or none.
std::vector<zone_cell_range_t> clearing_group(const zone_t* zone)
{
  std::vector<zone_cell_range_t> runs;
  if (zone->cell_groups.count == 0) return runs;
  const auto* group = static_cast<const global_array_t*>(zone->cell_groups.data);
  for (std::uint64_t r = 0; r < group->count; ++r)
    runs.push_back(*static_cast<const zone_cell_range_t*>(global_array_at(group, r)));
  return runs;
}

// The clearing of the group's right-hand sides by the rules of the header:
// each cell before the first face run of the windows that adds to it, the
// others before the windows; runs of consecutive cells due before one call.
void plan_clearing(const zone_t* zone, zone_pack_windows_t* plan)
{
  plan->clear_group = clearing_group(zone);
  constexpr std::uint32_t kNotInGroup = UINT32_MAX;
  std::vector<std::uint32_t> due(zone->ncells, kNotInGroup);  // before which call a cell is cleared
  for (const zone_cell_range_t& r : plan->clear_group)
    for (std::uint32_t k = 0; k < r.count; ++k) {
      const std::int64_t c = std::int64_t{r.first} + std::int64_t{k} * r.stride;
      if (c >= 0 && c < zone->ncells) due[static_cast<std::size_t>(c)] = 0;
    }
  std::vector<std::uint8_t> added(zone->ncells, 0);
  const std::uint32_t* c0 = zone->stack.face_cell_0;
  const std::uint32_t* c1 = zone->stack.face_cell_1;
  for (const zone_run_t& run : plan->face_runs)
    for (std::uint32_t f = run.first; f < run.first + run.count; ++f)
      for (const std::uint32_t c : {c0[f], c1[f]}) {
        if (added[c]) continue;
        added[c] = 1;
        if (due[c] != kNotInGroup) due[c] = run.before_call;
      }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> order;  // (call, cell)
  for (std::uint32_t c = 0; c < zone->ncells; ++c)
    if (due[c] != kNotInGroup) order.emplace_back(due[c], c);
  std::sort(order.begin(), order.end());
  for (const auto& [call, c] : order) {
    std::vector<zone_run_t>& runs = plan->rhs_clear_runs;
    if (!runs.empty() && runs.back().before_call == call && runs.back().first + runs.back().count == c)
      ++runs.back().count;
    else
      runs.push_back({c, 1, call});
  }
}

bool same_batches(const std::vector<zone_batch_t>& kept, const zone_batch_list_t& list)
{
  if (kept.size() != list.count) return false;
  for (std::uint32_t b = 0; b < list.count; ++b) {
    const zone_batch_t& k = kept[b];
    const zone_batch_t& l = list.data[b];
    if (k.kernel != l.kernel || k.first != l.first || k.count != l.count || k.windowed != l.windowed) return false;
  }
  return true;
}

// The plan holds about one call per entity at most.
success_t out_of_memory(const zone_t* zone)
{
  const std::size_t entities = std::size_t{zone->ncells} * 2 + zone->nnodes + zone->nfaces;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
             entities * sizeof(zone_pack_call_t));
  return 0;
}

}  // namespace

int zone_pack_phase_role(zone_pack_phase_e phase) { return kRoles[phase]; }

void zone_pack_windows_release(zone_t* zone)
{
  delete zone->pack_windows;
  zone->pack_windows = nullptr;
}

success_t zone_pack_windows_build(zone_worker_t* w, std::uint32_t window_cells)
{
  zone_t* zone = w->zone;
  zone_pack_windows_release(zone);
  if (zone->grid_kind != 2 || zone->nface_passes != 1 || zone->ncells == 0 || window_cells == 0) return 1;
  try {
    std::vector<system_t*> systems;
    const kernel_sets_t sets = kernel_sets(w, &systems);
    if (sets.empty() || !std::all_of(sets.begin(), sets.end(), kernels_windowed)) return 1;
    readiness_t ready;
    if (!ready.compute(zone, sets, window_cells)) return 1;
    auto* plan = new zone_pack_windows_t{};
    plan->ncells = zone->ncells, plan->nnodes = zone->nnodes, plan->nfaces = zone->nfaces;
    plan->window_cells = window_cells;
    zone->pack_windows = plan;
    const bool faces = faces_declared(systems, sets);
    for (std::size_t j = 0; j < systems.size(); ++j) {
      zone_pack_system_t& kept = plan->systems.emplace_back();
      kept.system = systems[j];
      for_phases([&](zone_pack_phase_e p) {
        const zone_batch_list_t& list = batches_of(sets[j], p);
        kept.batches[p].assign(list.data, list.data + list.count);
      });
      const zone_batch_list_t& conv = sets[j]->face[FPTR_FACE_RHS_CONV];
      if (faces) kept.face_batches.assign(conv.data, conv.data + conv.count);
    }
    std::vector<std::uint32_t> calls_through;
    cut(sets, ready, zone_interior_cells(zone), plan, &calls_through);
    if (faces) {
      plan_faces(zone, ready, calls_through, plan);
      plan_clearing(zone, plan);
    }
  } catch (const std::bad_alloc&) {
    zone_pack_windows_release(zone);
    return out_of_memory(zone);
  }
  return 1;
}

const zone_pack_windows_t* zone_pack_windows_serving(const zone_worker_t* w)
{
  zone_t* zone = w->zone;
  const zone_pack_windows_t* plan = zone ? zone->pack_windows : nullptr;
  if (!plan || w->nsystems != plan->systems.size()) return nullptr;
  if (zone->ncells != plan->ncells || zone->nnodes != plan->nnodes || zone->nfaces != plan->nfaces ||
      zone->nface_passes != 1)
    return nullptr;
  for (std::uint32_t j = 0; j < w->nsystems; ++j) {
    const zone_pack_system_t& kept = plan->systems[j];
    if (system_get(w->designation, j) != kept.system) return nullptr;
    const kernel_array_set_t* set = zone_kernel_set_of(zone, kept.system);
    if (!set) return nullptr;
    bool same = true;
    for_phases([&](zone_pack_phase_e p) { same = same && same_batches(kept.batches[p], batches_of(set, p)); });
    if (!same) return nullptr;
  }
  return plan;
}

const zone_pack_windows_t* zone_pack_windows_serving_faces(const zone_worker_t* w)
{
  const zone_pack_windows_t* plan = zone_pack_windows_serving(w);
  if (!plan || (plan->face_runs.empty() && plan->faces_after.empty())) return nullptr;
  const uns_face_classes_t& classes = w->zone->grid.uns.faces;
  if (classes.first_boundary != plan->first_boundary || classes.halo_pairs != plan->halo_pairs) return nullptr;
  for (const zone_pack_system_t& kept : plan->systems) {
    const kernel_array_set_t* set = zone_kernel_set_of(w->zone, kept.system);
    if (!same_batches(kept.face_batches, set->face[FPTR_FACE_RHS_CONV]) || !faces_declared(kept.system, set))
      return nullptr;
  }
  const std::vector<zone_cell_range_t> group = clearing_group(w->zone);
  if (group.size() != plan->clear_group.size() ||
      (!group.empty() && std::memcmp(group.data(), plan->clear_group.data(), group.size() * sizeof group[0]) != 0))
    return nullptr;
  return plan;
}
