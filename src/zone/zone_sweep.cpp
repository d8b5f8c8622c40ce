#include "zone/zone_sweep.h"

#include "core/kavex.h"
#include "core/system_list.h"

namespace {

enum class entity { cell, node, face };

system_t* designated_system(const zone_worker_t* w, std::uint32_t j) { return system_get(w->designation, j); }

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

int call_slots(zone_worker_t* w, zone_slots_t slots)
{
  int result = 1;
  for (int k : slots) result *= w->system->ops[k](w);
  return result;
}

int call_kernels(zone_worker_t* w, entity kind, std::uint32_t e, zone_slots_t slots)
{
  if (!w->kernels) return 1;
  int result = 1;
  for (int k : slots) {
    const zone_kernel_array_t& a = kind == entity::cell ? w->kernels->cell[k]
                                   : kind == entity::node ? w->kernels->node[k]
                                                          : w->kernels->face[k];
    if (e < a.count && a.data[e]) result *= a.data[e](w);
  }
  return result;
}

// For every entity in [0, n) and every system of the designation.
template <typename Call>
int for_systems_over(zone_worker_t* w, entity kind, std::uint32_t n, Call call)
{
  int result = 1;
  for (std::uint32_t e = 0; e < n; ++e)
    for (std::uint32_t j = 0; j < w->nsystems; ++j) {
      zone_sweep_set_system(w, designated_system(w, j));
      set_entity(w, kind, e);
      result *= call(e);
    }
  return result;
}

template <typename Call>
int for_faces(zone_worker_t* w, Call call)
{
  int result = 1;
  for (std::uint32_t p = 0; p < w->zone->nface_passes; ++p)
    for (std::uint32_t f = 0; f < w->zone->nfaces; ++f) {
      w->face_pass = p;
      result *= call(f);
    }
  return result;
}

const global_array_t* group_of(const zone_t* zone, std::uint32_t g)
{
  if (g >= zone->cell_groups.count) return nullptr;
  return static_cast<const global_array_t*>(zone->cell_groups.data) + g;
}

// The cells of a group in sweep order.
template <typename Call>
int for_group(zone_worker_t* w, std::uint32_t g, Call call)
{
  const global_array_t* group = group_of(w->zone, g);
  w->cell_group = group;
  if (!group) return 1;
  int result = 1;
  for (std::uint64_t r = 0; r < group->count; ++r) {
    const auto* range = static_cast<const zone_cell_range_t*>(global_array_at(group, r));
    std::int64_t c = range->first;
    for (std::uint32_t i = 0; i < range->count; ++i, c += range->stride) result *= call(static_cast<std::uint32_t>(c));
  }
  return result;
}

}  // namespace

std::uint32_t zone_interior_cells(const zone_t* zone)
{
  return zone->grid_kind == 2 ? zone->grid.uns.build.idx_last_own : zone->ncells;
}

std::uint32_t zone_interior_halo_cells(const zone_t* zone)
{
  return zone->grid_kind == 2 ? zone->grid.uns.build.idx_last_neig : zone->ncells;
}

void zone_sweep_set_system(zone_worker_t* w, system_t* system)
{
  w->system = system;
  w->kernels = nullptr;
  if (system && system->global_index < w->zone->kernels.count)
    w->kernels = static_cast<kernel_array_set_t*>(w->zone->kernels.data) + system->global_index;
}

int zone_sweep_systems_by_system_allcells(const char*, long, zone_worker_t* w, std::uint32_t group, zone_slots_t slots)
{
  return for_group(w, group, [&](std::uint32_t c) {
    int result = 1;
    for (std::uint32_t j = 0; j < w->nsystems; ++j) {
      zone_sweep_set_system(w, designated_system(w, j));
      w->cell = c;
      result *= call_slots(w, slots);
    }
    return result;
  });
}

int zone_sweep_systems_by_system_allcells_nonvariadic(const char*, long, zone_worker_t* w, std::uint32_t group,
                                                      std::uint32_t nslots, int slot)
{
  kavex_assert_msg(nslots == 1, "(0)");
  w->cell_group = group_of(w->zone, group);
  int result = 1;
  for (std::uint32_t j = 0; j < w->nsystems; ++j) {
    zone_sweep_set_system(w, designated_system(w, j));
    result *= w->system->ops[slot](w);
  }
  return result;
}

int zone_sweep_interior_cells(const char*, long, zone_worker_t* w, zone_slots_t slots)
{
  return for_systems_over(w, entity::cell, zone_interior_cells(w->zone), [&](std::uint32_t) {
    return call_slots(w, slots);
  });
}

int zone_sweep_interior_halo_cells(const char*, long, zone_worker_t* w, zone_slots_t slots)
{
  return for_systems_over(w, entity::cell, zone_interior_halo_cells(w->zone), [&](std::uint32_t) {
    return call_slots(w, slots);
  });
}

int zone_sweep_all_cells(const char*, long, zone_worker_t* w, zone_slots_t slots)
{
  return for_systems_over(w, entity::cell, w->zone->ncells, [&](std::uint32_t) { return call_slots(w, slots); });
}

int zone_sweep_cells_by_system(const char*, long, zone_worker_t* w, const int* mask, zone_slots_t slots)
{
  int result = 1;
  for (std::uint32_t c = 0; c < w->zone->ncells; ++c)
    for (std::uint32_t j = 0; j < w->nsystems; ++j) {
      if (!mask[j]) continue;
      zone_sweep_set_system(w, designated_system(w, j));
      w->cell = c;
      result *= call_slots(w, slots);
    }
  return result;
}

int zone_sweep_nodes(const char*, long, zone_worker_t* w, zone_slots_t slots)
{
  return for_systems_over(w, entity::node, w->zone->nnodes, [&](std::uint32_t) { return call_slots(w, slots); });
}

int zone_sweep_faces(const char*, long, zone_worker_t* w, zone_slots_t slots)
{
  return for_faces(w, [&](std::uint32_t f) {
    int result = 1;
    for (std::uint32_t j = 0; j < w->nsystems; ++j) {
      zone_sweep_set_system(w, designated_system(w, j));
      w->face = f;
      result *= call_slots(w, slots);
    }
    return result;
  });
}

int zone_sweep_systems(const char*, long, zone_worker_t* w, zone_slots_t slots)
{
  int result = 1;
  for (std::uint32_t j = 0; j < w->nsystems; ++j) {
    zone_sweep_set_system(w, designated_system(w, j));
    result *= call_slots(w, slots);
  }
  return result;
}

int zone_sweep_cell_kernels(const char*, long, zone_worker_t* w, zone_slots_t slots)
{
  return for_systems_over(w, entity::cell, w->zone->ncells,
                          [&](std::uint32_t c) { return call_kernels(w, entity::cell, c, slots); });
}

int zone_sweep_group_cell_kernels(const char*, long, zone_worker_t* w, std::uint32_t group, zone_slots_t slots)
{
  return for_group(w, group, [&](std::uint32_t c) {
    int result = 1;
    for (std::uint32_t j = 0; j < w->nsystems; ++j) {
      zone_sweep_set_system(w, designated_system(w, j));
      w->cell = c;
      result *= call_kernels(w, entity::cell, c, slots);
    }
    return result;
  });
}

int zone_sweep_node_kernels(const char*, long, zone_worker_t* w, zone_slots_t slots)
{
  return for_systems_over(w, entity::node, w->zone->nnodes,
                          [&](std::uint32_t n) { return call_kernels(w, entity::node, n, slots); });
}

int zone_sweep_face_kernels(const char*, long, zone_worker_t* w, zone_slots_t slots)
{
  return for_faces(w, [&](std::uint32_t f) {
    int result = 1;
    for (std::uint32_t j = 0; j < w->nsystems; ++j) {
      zone_sweep_set_system(w, designated_system(w, j));
      w->face = f;
      result *= call_kernels(w, entity::face, f, slots);
    }
    return result;
  });
}

int zone_sweep_faces_of_system(const char*, long, zone_worker_t* w, int slot)
{
  zone_sweep_set_system(w, w->system);
  return for_faces(w, [&](std::uint32_t f) {
    w->face = f;
    return w->system->ops[slot](w);
  });
}

int zone_sweep_group_of_system(const char*, long, zone_worker_t* w, std::uint32_t group, zone_slots_t slots)
{
  zone_sweep_set_system(w, w->system);
  return for_group(w, group, [&](std::uint32_t c) {
    w->cell = c;
    return call_slots(w, slots);
  });
}

int zone_sweep_nodes_of_system(const char*, long, zone_worker_t* w, zone_slots_t slots)
{
  zone_sweep_set_system(w, w->system);
  int result = 1;
  for (std::uint32_t n = 0; n < w->zone->nnodes; ++n) {
    w->node = n;
    result *= call_slots(w, slots);
  }
  return result;
}

namespace {

int over_fn(zone_worker_t* w, entity kind, std::uint32_t n, zone_kernel_f fn)
{
  int result = 1;
  for (std::uint32_t e = 0; e < n; ++e) {
    set_entity(w, kind, e);
    result *= fn(w);
  }
  return result;
}

}  // namespace

int zone_sweep_all_cells_fn(const char*, long, zone_worker_t* w, zone_kernel_f fn)
{
  return over_fn(w, entity::cell, w->zone->ncells, fn);
}

int zone_sweep_interior_cells_fn(const char*, long, zone_worker_t* w, zone_kernel_f fn)
{
  return over_fn(w, entity::cell, zone_interior_cells(w->zone), fn);
}

int zone_sweep_nodes_fn(const char*, long, zone_worker_t* w, zone_kernel_f fn)
{
  return over_fn(w, entity::node, w->zone->nnodes, fn);
}

int zone_sweep_faces_fn(const char*, long, zone_worker_t* w, zone_kernel_f fn)
{
  return for_faces(w, [&](std::uint32_t f) {
    w->face = f;
    return fn(w);
  });
}

int zone_sweep_systems_fn(const char*, long, zone_worker_t* w, std::initializer_list<zone_kernel_f> fns)
{
  int result = 1;
  for (std::uint32_t j = 0; j < w->nsystems; ++j) {
    zone_sweep_set_system(w, designated_system(w, j));
    for (zone_kernel_f fn : fns) result *= fn(w);
  }
  return result;
}
