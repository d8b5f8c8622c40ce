// "zone_alloc_stack": the value blocks, flag words, kernel batch lists and
// finite-element arrays of a zone, once its grid is read; and the typed views
// and batch lists the kernels use.
#include "zone/zone_stack.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <vector>

#include "core/kavex.h"
#include "core/log.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "zone/zone_node_weights.h"
#include "zone/zone_tasks.h"

static_assert(ZONE_CELL_PACK_SLOTS == static_cast<std::uint32_t>(SOLVER_CELL_SLOTS), "one cell slot table");
static_assert(ZONE_WORK_SLOTS == static_cast<std::uint32_t>(SOLVER_WORK_SLOTS), "one work slot table");

namespace {

constexpr std::size_t kBlockAlignment = 64;

int report_memory(long line, std::size_t bytes)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, line, bytes);
  return 0;
}

void* zeroed(std::uint64_t n, std::uint64_t size)
{
  if (n == 0) return nullptr;
  void* p = std::calloc(n, size);
  if (!p) report_memory(__LINE__, n * size);
  return p;
}

// Zero-filled storage aligned to a cache line.
// Blocks of at least this size start on a 2 MiB boundary and ask the kernel
// for huge pages: a stage's passes read many blocks at once, and with 4 KiB
// pages the address translations of a large zone miss the TLB on most
// cache lines. The memory is the same; only the block's last page rounds up.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeBlock = 2 * kHugePage;

double* aligned_zeroed(std::uint64_t n)
{
  const bool huge = n * sizeof(double) >= kHugeBlock;
  const std::size_t align = huge ? kHugePage : kBlockAlignment;
  const std::size_t bytes = ((n * sizeof(double) + align - 1) / align) * align;
  void* p = std::aligned_alloc(align, bytes);
  if (!p) {
    report_memory(__LINE__, bytes);
    return nullptr;
  }
  // Only advice: where huge pages are not to be had the block keeps small ones.
  if (huge) (void)madvise(p, bytes, MADV_HUGEPAGE);
  std::memset(p, 0, bytes);
  return static_cast<double*>(p);
}

bool own_kind(std::int32_t kind) { return kind == -1 || kind == -2; }

// The geometry runs on every zone at start-up, so its slots (cell centroid,
// volume and volume weight; the eight geometry slots of the faces) always
// exist, whatever the systems asked for.
bool required_cell_slot(std::uint32_t k) { return k <= ZONE_CELL_VOLUME || k == ZONE_CELL_VOLUME_WEIGHT; }
bool face_geometry_slot(std::uint32_t k) { return k < ZONE_FACE_GEOMETRY_SLOTS; }
bool no_required(std::uint32_t) { return false; }

// One kind of slots (cell, node or face) and how its blocks are cut.
struct slot_plan_t {
  zone_field_t* fields;
  std::uint8_t* own;
  const std::int32_t* table;
  std::uint32_t nslots;
  std::uint64_t entities;
  bool (*required)(std::uint32_t);
  std::vector<std::uint32_t> cuts;  // a block never spans a cut: a cut at k starts a block at slot k
};

bool slot_is_own(const slot_plan_t& p, std::uint32_t k)
{
  return own_kind(p.table[k]) || (p.table[k] == SLOT_UNSET && p.required(k));
}

int add_block(zone_t* zone, slot_plan_t& p, std::uint32_t first, std::uint32_t width)
{
  zone_pack_record_t& s = zone->stack;
  double* data = nullptr;
  if (p.entities > 0) {
    data = aligned_zeroed(p.entities * width);
    if (!data) return 0;
  }
  auto* grown = static_cast<zone_block_t*>(std::realloc(s.blocks, (s.nblocks + 1) * sizeof(zone_block_t)));
  if (!grown) {
    std::free(data);
    return report_memory(__LINE__, (s.nblocks + 1) * sizeof(zone_block_t));
  }
  s.blocks = grown;
  s.blocks[s.nblocks++] = {data, width, first, p.entities};
  for (std::uint32_t i = 0; i < width; ++i) {
    p.fields[first + i] = {data ? data + i : nullptr, width};
    p.own[first + i] = 1;
  }
  return 1;
}

// Own slots become blocks: a run of consecutive own slots that crosses no cut
// is one block. Then every shared slot takes the field of the slot it names.
int allocate_slots(zone_t* zone, slot_plan_t& p)
{
  std::vector<bool> cut(p.nslots + 1, false);
  for (std::uint32_t c : p.cuts)
    if (c <= p.nslots) cut[c] = true;
  std::uint32_t k = 0;
  while (k < p.nslots) {
    if (!slot_is_own(p, k) || p.fields[k]) {
      ++k;
      continue;
    }
    std::uint32_t end = k + 1;
    while (end < p.nslots && !cut[end] && slot_is_own(p, end) && !p.fields[end]) ++end;
    if (!add_block(zone, p, k, end - k)) return 0;
    k = end;
  }
  for (std::uint32_t s = 0; s < p.nslots; ++s) {
    const std::int32_t j = p.table[s];
    if (j >= 0 && static_cast<std::uint32_t>(j) < p.nslots) p.fields[s] = p.fields[j];
  }
  return 1;
}

// The work slots of one entity kind (the claims of that kind, and the aliases
// of such claims) make a plan of their own, sized to the kind's entities.
int allocate_work(zone_t* zone, const std::int32_t* table)
{
  const std::int32_t kinds[2] = {SLOT_WORK_PER_NODE, SLOT_WORK_PER_FACE};
  const std::uint64_t entities[2] = {zone->nnodes, zone->nfaces};
  std::vector<std::int32_t> of_kind(ZONE_WORK_SLOTS);
  for (int k = 0; k < 2; ++k) {
    for (std::uint32_t s = 0; s < ZONE_WORK_SLOTS; ++s) {
      const std::int32_t t = table[s];
      const bool alias = t >= 0 && static_cast<std::uint32_t>(t) < ZONE_WORK_SLOTS && table[t] == kinds[k];
      of_kind[s] = t == kinds[k] ? -1 : alias ? t : SLOT_UNSET;
    }
    slot_plan_t plan{zone->stack.work, zone->own_work, of_kind.data(), ZONE_WORK_SLOTS, entities[k], no_required, {}};
    if (!allocate_slots(zone, plan)) return 0;
  }
  return 1;
}

int size_counted(zone_counted_t* a, std::uint64_t n)
{
  if (n == 0) return 1;
  a->data = zeroed(n, a->elem_size);
  if (!a->data) return 0;
  a->count = n;
  return 1;
}

// Cuts of the cell slots: every variable set of every finite-volume system is
// a block of its own (n wide), and the geometry slots form one block.
std::vector<std::uint32_t> cell_cuts()
{
  std::vector<std::uint32_t> cuts = {ZONE_CELL_X, ZONE_CELL_DT_FACTOR + 1};
  for (std::uint32_t j = 0; j < system_count(PARALLEL_ALL); ++j) {
    const system_t* s = system_get(PARALLEL_ALL, j);
    if (s->designation != PARALLEL_SOLVER_FV) continue;
    for (int set = 0; set < 8; ++set) {
      const std::int32_t first = s->sets[set];
      if (first < 0 || first >= static_cast<std::int32_t>(ZONE_CELL_PACK_SLOTS)) continue;
      cuts.push_back(static_cast<std::uint32_t>(first));
      cuts.push_back(static_cast<std::uint32_t>(first) + s->neq);
    }
  }
  return cuts;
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

void zone_copy_set_numbers(kernel_array_set_t* set, const system_t* s)
{
  const std::int32_t* v = s->sets;
  if (s->designation == PARALLEL_SOLVER_FV) {
    for (int i = 0; i < ZONE_FV_SETS; ++i) set->t[i] = v[zone_set_in_record(static_cast<zone_set_e>(i))];
  } else if (s->designation == PARALLEL_SOLVER_FE) {
    set->t[ZONE_NODE_SET_Q] = v[SYSTEM_NODE_SET_Q];
    set->t[ZONE_NODE_SET_RHS] = v[SYSTEM_NODE_SET_RHS];
    set->t[ZONE_NODE_SET_RESIDUAL] = v[SYSTEM_NODE_SET_RESIDUAL];
    set->t[ZONE_NODE_SET_LINRES] = v[SYSTEM_NODE_SET_LINRES];
    set->t[ZONE_NODE_SET_DQ] = v[SYSTEM_NODE_SET_DQ];
    set->t[ZONE_NODE_SET_JACOBI] = v[SYSTEM_NODE_SET_JACOBI];
    set->t[ZONE_NODE_SET_QN] = v[SYSTEM_NODE_SET_QN];
    set->t[ZONE_NODE_SET_FIXED] = v[SYSTEM_NODE_SET_FIXED];
    set->t[ZONE_NODE_SET_AUX] = v[SYSTEM_NODE_SET_AUX];
  } else {
    kavex_assert_msg(0, "(0)");
  }
  set->t[8] = v[8];
}

success_t zone_alloc_stack(zone_worker_t* worker)
{
  zone_t* zone = worker->zone;
  const int d = worker->designation < PARALLEL_MAX ? worker->designation : PARALLEL_SOLVER_FV;
  const solver_t& solver = g_solver.solver[d];

  slot_plan_t nodes{zone->stack.node, zone->own_node, solver.node_slots, ZONE_NODE_PACK_SLOTS, zone->nnodes,
                    no_required, {}};
  slot_plan_t cells{zone->stack.cell, zone->own_cell, solver.cell_slots, ZONE_CELL_PACK_SLOTS, zone->ncells,
                    required_cell_slot, cell_cuts()};
  // The face geometry is one block, eight doubles per face.
  slot_plan_t faces{zone->stack.face, zone->own_face, solver.face_slots, ZONE_FACE_PACK_SLOTS, zone->nfaces,
                    face_geometry_slot, {ZONE_FACE_GEOMETRY_SLOTS}};
  if (!allocate_slots(zone, nodes) || !allocate_slots(zone, cells) || !allocate_slots(zone, faces)) return 0;
  if (!allocate_work(zone, solver.work_slots)) return 0;

  if (!size_counted(&zone->cell_flags, zone->ncells) || !size_counted(&zone->node_flags, zone->nnodes) ||
      !size_counted(&zone->face_flags, zone->nfaces))
    return 0;

  const std::uint32_t nsystems = system_count(PARALLEL_ALL);
  if (nsystems == 0) return 1;
  if (!size_counted(&zone->kernels, nsystems)) return 0;
  auto* sets = static_cast<kernel_array_set_t*>(zone->kernels.data);
  // Every role starts without batches: until the kernel choice runs, every
  // entity has the no-op.
  for (std::uint32_t j = 0; j < nsystems; ++j) {
    const system_t* s = system_get(PARALLEL_ALL, j);
    zone_copy_set_numbers(&sets[s->global_index], s);
  }

  if (system_count(PARALLEL_SOLVER_FE) > 0 && !alloc_fe(zone)) return 0;
  return 1;
}

zone_set_view_t zone_set_view_of(const zone_t* zone, const kernel_array_set_t* kernels, std::uint32_t neq,
                                 zone_set_e set)
{
  if (!kernels || neq == 0) return {nullptr, 0};
  const std::int32_t first = kernels->t[set];
  if (first < 0 || static_cast<std::uint32_t>(first) + neq > ZONE_CELL_PACK_SLOTS) return {nullptr, 0};
  const zone_field_t& f = zone->stack.cell[first];
  if (!f || f.stride != neq) return {nullptr, 0};
  for (std::uint32_t i = 1; i < neq; ++i)
    if (zone->stack.cell[first + i].base != f.base + i) return {nullptr, 0};
  return {f.base, neq};
}

zone_field_t zone_node_field_of(const zone_t* zone, const kernel_array_set_t* kernels, zone_node_set_e set,
                                std::uint32_t e)
{
  if (!kernels) return {nullptr, 0};
  const std::int32_t first = kernels->t[set];
  if (first < 0 || static_cast<std::uint32_t>(first) + e >= ZONE_NODE_PACK_SLOTS) return {nullptr, 0};
  return zone->stack.node[static_cast<std::uint32_t>(first) + e];
}

zone_field_t zone_node_field(const zone_worker_t* w, zone_node_set_e set, std::uint32_t e)
{
  return zone_node_field_of(w->zone, w->kernels, set, e);
}

zone_set_view_t zone_set_view(const zone_worker_t* w, zone_set_e set)
{
  if (!w->system) return {nullptr, 0};
  return zone_set_view_of(w->zone, w->kernels, w->system->neq, set);
}

zone_cell_geometry_t zone_cell_geometry(const zone_t* zone)
{
  const zone_field_t& f = zone->stack.cell[ZONE_CELL_X];
  return {f.base, f.stride};
}

zone_face_geometry_t zone_face_geometry(const zone_t* zone)
{
  const zone_field_t& f = zone->stack.face[ZONE_FACE_X];
  return {f.base, f.stride};
}

const zone_block_t* zone_block_of(const zone_t* zone, const zone_field_t& field)
{
  if (!field) return nullptr;
  for (std::uint32_t b = 0; b < zone->stack.nblocks; ++b) {
    const zone_block_t& block = zone->stack.blocks[b];
    if (block.data && field.base >= block.data && field.base < block.data + block.width) return &block;
  }
  return nullptr;
}

double zone_bytes_per_cell(const zone_t* zone)
{
  if (zone->ncells == 0) return 0.0;
  double bytes = 0.0;
  for (std::uint32_t b = 0; b < zone->stack.nblocks; ++b)
    bytes += static_cast<double>(zone->stack.blocks[b].entities) * zone->stack.blocks[b].width * sizeof(double);
  bytes += 5.0 * sizeof(std::uint32_t) * zone->nfaces;  // the per-face table
  bytes += static_cast<double>(zone->cell_flags.count * zone->cell_flags.elem_size +
                               zone->node_flags.count * zone->node_flags.elem_size +
                               zone->face_flags.count * zone->face_flags.elem_size);
  const auto* sets = static_cast<const kernel_array_set_t*>(zone->kernels.data);
  for (std::uint64_t s = 0; s < zone->kernels.count; ++s) {
    for (const auto& l : sets[s].cell) bytes += l.capacity * sizeof(zone_batch_t);
    for (const auto& l : sets[s].face) bytes += l.capacity * sizeof(zone_batch_t);
    for (const auto& l : sets[s].node) bytes += l.capacity * sizeof(zone_batch_t);
  }
  if (zone->grid_kind == 2) {
    const uns_grid_t& g = zone->grid.uns;
    bytes += static_cast<double>(g.cell.nelements * sizeof(uns_cell_t) + g.node.nelements * (sizeof(uns_node_t) + 3 * sizeof(double)));
    for (const uns_list_t* l : {&g.cell_cell, &g.cell_face, &g.cell_node, &g.face_node, &g.node_face, &g.node_cell})
      bytes += static_cast<double>(l->nelements * sizeof(std::uint32_t));
    if (g.cell_face.offset) bytes += static_cast<double>((g.cell.nelements + 1) * sizeof(std::uint32_t));
    if (g.node_cell.offset) bytes += static_cast<double>((g.node.nelements + 1) * sizeof(std::uint32_t));
    bytes += zone_node_weights_bytes(zone);
  }
  return bytes / zone->ncells;
}

success_t zone_batch_append(zone_batch_list_t* list, zone_kernel_f kernel, std::uint32_t entity, bool windowed)
{
  if (!kernel || kernel == ZONE_KERNEL_NONE) return KAVEX_SUCCESS;
  if (list->count > 0) {
    zone_batch_t& last = list->data[list->count - 1];
    if (last.kernel == kernel && last.windowed == windowed && last.first + last.count == entity) {
      ++last.count;
      return KAVEX_SUCCESS;
    }
  }
  if (list->count == list->capacity) {
    const std::uint32_t capacity = list->capacity ? 2 * list->capacity : 4;
    auto* grown = static_cast<zone_batch_t*>(std::realloc(list->data, capacity * sizeof(zone_batch_t)));
    if (!grown) return report_memory(__LINE__, capacity * sizeof(zone_batch_t));
    list->data = grown;
    list->capacity = capacity;
  }
  list->data[list->count++] = {kernel, entity, 1, windowed};
  return KAVEX_SUCCESS;
}

success_t zone_batch_fill(zone_batch_list_t* list, zone_kernel_f kernel, std::uint32_t first, std::uint32_t count,
                          bool windowed)
{
  if (count == 0) return KAVEX_SUCCESS;
  KAVEX_CALL(zone_batch_append(list, kernel, first, windowed));
  if (kernel && kernel != ZONE_KERNEL_NONE) list->data[list->count - 1].count += count - 1;
  return KAVEX_SUCCESS;
}

void zone_batch_clear(zone_batch_list_t* list) { list->count = 0; }

void zone_batch_release(zone_batch_list_t* list)
{
  std::free(list->data);
  *list = {0, 0, nullptr};
}

zone_kernel_f zone_batch_kernel_of(const zone_batch_list_t* list, std::uint32_t entity)
{
  // Batches are in entity order: the last one starting at or before the entity.
  const zone_batch_t* begin = list->data;
  const zone_batch_t* end = list->data + list->count;
  const zone_batch_t* it =
      std::upper_bound(begin, end, entity, [](std::uint32_t e, const zone_batch_t& b) { return e < b.first; });
  if (it == begin) return ZONE_KERNEL_NONE;
  --it;
  return entity < it->first + it->count ? it->kernel : ZONE_KERNEL_NONE;
}

std::uint64_t zone_batch_entities(const zone_batch_list_t* list)
{
  std::uint64_t n = 0;
  for (std::uint32_t b = 0; b < list->count; ++b) n += list->data[b].count;
  return n;
}
