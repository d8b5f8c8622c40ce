// "zone_alloc_stack": the value arrays, flag words, kernel arrays and
// finite-element arrays of a zone, once its grid is read.
#include <cstdlib>
#include <cstring>

#include "core/kavex.h"
#include "core/log.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "zone/zone_tasks.h"

namespace {

// The geometry runs on every zone at start-up, so its slots (cell centroid,
// volume and volume weight; all eight face slots) always exist, whatever the
// systems asked for.
bool required_cell_slot(std::uint32_t k) { return k <= ZONE_CELL_VOLUME || k == ZONE_CELL_VOLUME_WEIGHT; }
bool every_face_slot(std::uint32_t) { return true; }

void* zeroed(std::uint64_t n, std::uint64_t size)
{
  if (n == 0) return nullptr;
  void* p = std::calloc(n, size);
  if (!p) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), n * size);
  return p;
}

bool own_kind(std::int32_t kind) { return kind == -1 || kind == -2; }

// One table of pack slots: own arrays first, then the shared ones, so that a
// slot sharing a later slot's array still finds it allocated.
int alloc_slots(double** slots, std::uint8_t* own, const std::int32_t* table, std::uint32_t nslots,
                std::uint64_t length, bool (*required)(std::uint32_t))
{
  for (std::uint32_t k = 0; k < nslots; ++k) {
    const bool mine = own_kind(table[k]) || (table[k] == SLOT_UNSET && required(k));
    if (!mine || slots[k]) continue;
    if (length > 0) {
      slots[k] = static_cast<double*>(zeroed(length, sizeof(double)));
      if (!slots[k]) return 0;
    }
    own[k] = 1;
  }
  for (std::uint32_t k = 0; k < nslots; ++k) {
    const std::int32_t j = table[k];
    if (j >= 0 && static_cast<std::uint32_t>(j) < nslots) slots[k] = slots[j];
  }
  return 1;
}

bool no_required(std::uint32_t) { return false; }

int size_counted(zone_counted_t* a, std::uint64_t n)
{
  if (n == 0) return 1;
  a->data = zeroed(n, a->elem_size);
  if (!a->data) return 0;
  a->count = n;
  return 1;
}

int size_kernels(zone_kernel_array_t* a, std::uint64_t n)
{
  if (n == 0) return 1;
  a->data = static_cast<zone_kernel_f*>(zeroed(n, sizeof(zone_kernel_f)));
  if (!a->data) return 0;
  // Until the kernel choice runs, every entity does nothing and succeeds.
  for (std::uint64_t i = 0; i < n; ++i) a->data[i] = system_fptr_dummy_f;
  a->count = n;
  return 1;
}

void copy_set_numbers(kernel_array_set_t* set, const system_t* s)
{
  const std::int32_t* v = s->sets;
  if (s->designation == PARALLEL_SOLVER_FV) {
    const int from[8] = {0, 1, 2, 4, 3, 5, 6, 7};
    for (int i = 0; i < 8; ++i) set->t[i] = v[from[i]];
  } else if (s->designation == PARALLEL_SOLVER_FE) {
    for (int i = 0; i < 4; ++i) set->t[9 + i] = v[10 + i];
    set->t[13] = v[15];
    set->t[14] = v[14];
    set->t[15] = v[16];
    set->t[16] = v[9];
    set->t[17] = v[17];
  } else {
    kavex_assert_msg(0, "(0)");
  }
  set->t[8] = v[8];
}

int alloc_system_kernels(zone_t* zone, kernel_array_set_t* set)
{
  for (auto& a : set->cell)
    if (!size_kernels(&a, zone->ncells)) return 0;
  for (auto& a : set->node)
    if (!size_kernels(&a, zone->nnodes)) return 0;
  for (auto& a : set->face)
    if (!size_kernels(&a, zone->nfaces)) return 0;
  return 1;
}

int alloc_fe(zone_t* zone)
{
  const std::uint64_t entries = zone->grid_kind == 2 ? zone->grid.uns.cell_node.nelements : 0;
  for (auto& point : zone->fe_gauss)
    for (int f = 0; f < ZONE_FE_FAMILIES; ++f) {
      const std::uint64_t n = f < ZONE_FE_WEIGHT ? entries : zone->ncells;
      void* p = std::realloc(point[f].data, (n ? n : 1) * sizeof(double));
      if (!p) return 0;
      point[f].data = static_cast<double*>(p);
      point[f].count = n;
      // Ghost cells get no element values: their entries must read as zeros.
      std::memset(point[f].data, 0, n * sizeof(double));
    }
  return 1;
}

}  // namespace

int zone_alloc_stack(zone_worker_t* worker)
{
  zone_t* zone = worker->zone;
  const int d = worker->designation < PARALLEL_MAX ? worker->designation : PARALLEL_SOLVER_FV;
  const solver_t& solver = g_solver.solver[d];

  if (!alloc_slots(zone->stack.node, zone->own_node, solver.node_slots, ZONE_NODE_PACK_SLOTS, zone->nnodes,
                   no_required))
    return 0;
  if (!alloc_slots(zone->stack.cell, zone->own_cell, solver.cell_slots, ZONE_CELL_PACK_SLOTS, zone->ncells,
                   required_cell_slot))
    return 0;
  if (!alloc_slots(zone->stack.face, zone->own_face, solver.face_slots, ZONE_FACE_PACK_SLOTS, zone->nfaces,
                   every_face_slot))
    return 0;

  if (!size_counted(&zone->cell_flags, zone->ncells) || !size_counted(&zone->node_flags, zone->nnodes) ||
      !size_counted(&zone->face_flags, zone->nfaces))
    return 0;

  const std::uint32_t nsystems = system_count(PARALLEL_ALL);
  if (nsystems == 0) return 1;
  if (!size_counted(&zone->kernels, nsystems)) return 0;
  auto* sets = static_cast<kernel_array_set_t*>(zone->kernels.data);
  for (std::uint32_t j = 0; j < nsystems; ++j) {
    const system_t* s = system_get(PARALLEL_ALL, j);
    copy_set_numbers(&sets[s->global_index], s);
  }
  for (std::uint32_t j = 0; j < nsystems; ++j)
    if (!alloc_system_kernels(zone, &sets[system_get(PARALLEL_ALL, j)->global_index])) return 0;

  if (system_count(PARALLEL_SOLVER_FE) > 0 && !alloc_fe(zone)) return 0;
  return 1;
}
