/*
 * Owns the global array of zones and the life of everything a zone record points to. zone_new
 * appends a zeroed record, ties it to its cluster, part and rank, and allocates the boundary sums,
 * the exchange rank tables and the grid; the other arrays only get their element size and are
 * filled elsewhere. zone_free releases each record's contents and then the array. A creation that
 * fails leaves its record in the array, so the cleanup is left to zone_free.
 */
#include "zone/zone.h"

#include <cstdlib>
#include <cstring>

#include "core/bc_list.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "grid/cluster.h"
#include "zone/zone_implicit.h"
#include "zone/zone_node_weights.h"
#include "zone/zone_pack_windows.h"
#include "zone/zone_stack.h"
#include "zone/zone_structured.h"

global_array_t g_zones;

namespace {

// Doubles held per boundary condition in bc_sums, which has one row for each entry of the boundary
// condition list.
constexpr std::uint64_t kBcSumDoubles = 25;

// Sets the element size without allocating; count 0 with a null pointer is the empty state that
// counted_release accepts and returns to.
void counted_setup(zone_counted_t* a, std::uint64_t elem_size)
{
  a->count = 0;
  a->elem_size = elem_size;
  a->data = nullptr;
}

void counted_release(zone_counted_t* a)
{
  std::free(a->data);
  a->data = nullptr;
  a->count = 0;
}

// Only forgets the pointers. Memory still owned by the stack has to be freed first, as
// release_stack does.
void clear_stack(zone_t* zone)
{
  std::memset(&zone->stack, 0, sizeof(zone->stack));
  std::memset(zone->own_cell, 0, sizeof(zone->own_cell));
  std::memset(zone->own_node, 0, sizeof(zone->own_node));
  std::memset(zone->own_face, 0, sizeof(zone->own_face));
  std::memset(zone->own_work, 0, sizeof(zone->own_work));
}

// The designations whose exchange records a rank of its designation keeps.
const solver_t& own_solver() { return g_solver.solver[g_designation < PARALLEL_MAX ? g_designation : 0]; }

// Gives each exchange kind named by the solver a zeroed table with two 32-bit words per rank of
// the communicator. A failed allocation is logged and the loop goes on, so the remaining kinds are
// still set up, but the result is 0.
int exchange_setup(zone_t* zone)
{
  int ok = 1;
  const solver_t& solver = own_solver();
  const std::uint64_t nranks = static_cast<std::uint64_t>(mpi_designated_comm_size());
  for (int i = 0; i < solver.ndesignations && i < 3; ++i) {
    const int d = solver.designations[i];
    // The designation is used as an index into the three exchange records, so other values are
    // skipped.
    if (d < 0 || d >= 3) continue;
    zone_exchange_t* x = &zone->exchange[d];
    std::memset(x, 0, sizeof(*x));
    x->ranks.elem_size = 2 * sizeof(std::uint32_t);
    if (nranks == 0) continue;
    const std::size_t bytes = nranks * x->ranks.elem_size;
    x->ranks.data = std::calloc(nranks, x->ranks.elem_size);
    if (!x->ranks.data) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), bytes);
      ok = 0;
      continue;
    }
    x->ranks.count = nranks;
  }
  return ok;
}

// Every kind is released: the lists may have been built for kinds the
// designation no longer names.
void exchange_release(zone_t* zone)
{
  for (zone_exchange_t* x = zone->exchange; x != zone->exchange + 3; ++x) {
    counted_release(&x->ranks);
    for (auto& list : x->lists) {
      std::free(list.data);
      list.data = nullptr;
      list.count = 0;
    }
  }
}

// Dispatches on the cluster type copied into grid_kind, which must be set before. Kinds other than
// the two named get an empty grid and count as success.
int grid_init(zone_t* zone)
{
  switch (zone->grid_kind) {
    case CLUSTER_UNSTRUCTURED:
      return uns_zone_grid_init(&zone->grid.uns);
    case CLUSTER_STRUCTURED:
      std::memset(&zone->grid, 0, sizeof(zone->grid));
      return zone_structured_create(zone);
    default:
      std::memset(&zone->grid, 0, sizeof(zone->grid));
      return 1;
  }
}

void grid_free(zone_t* zone)
{
  if (zone->grid_kind == CLUSTER_UNSTRUCTURED) uns_zone_grid_free(&zone->grid.uns);
  if (zone->grid_kind == CLUSTER_STRUCTURED) zone_structured_release(zone);
  // These pointers are cleared, not freed, so that nothing reaches the grid through them after its
  // release.
  zone->nodes = nullptr;
  zone->node_xyz = nullptr;
  zone->face_node_list = nullptr;
}

// Each set owns batches of its own, so those are released before the block that holds the sets.
void release_kernels(zone_t* zone)
{
  auto* sets = static_cast<kernel_array_set_t*>(zone->kernels.data);
  for (std::uint64_t s = 0; s < zone->kernels.count; ++s) {
    for (auto& a : sets[s].cell) zone_batch_release(&a);
    for (auto& a : sets[s].face) zone_batch_release(&a);
    for (auto& a : sets[s].node) zone_batch_release(&a);
    zone_implicit_release(&sets[s]);
  }
  counted_release(&zone->kernels);
}

void release_groups(zone_t* zone)
{
  auto* groups = static_cast<global_array_t*>(zone->cell_groups.data);
  // The groups are arrays themselves; their contents go before the list that describes them.
  for (std::uint64_t g = 0; g < zone->cell_groups.count; ++g) global_array_release(&groups[g]);
  counted_release(&zone->cell_groups);
}

// Only the blocks this zone allocated are released: a shared slot points into
// another slot's block and is released with that one.
void release_stack(zone_t* zone)
{
  for (std::uint32_t b = 0; b < zone->stack.nblocks; ++b) std::free(zone->stack.blocks[b].data);
  std::free(zone->stack.blocks);
  std::free(zone->stack.face_orig);
  std::free(zone->stack.face_cell_0);
  std::free(zone->stack.face_cell_1);
  std::free(zone->stack.face_node_offset);
  // Zeroing the stack also resets nblocks and the pointers, so a second release finds nothing to
  // free.
  clear_stack(zone);
}

void release_fe(zone_t* zone)
{
  for (auto& point : zone->fe_gauss)
    for (auto& family : point) {
      std::free(family.data);
      family.data = nullptr;
      family.count = 0;
    }
}

// Works on a partly built zone too, because fields that were never filled are still null or have a
// count of 0.
void zone_release(zone_t* zone)
{
  grid_free(zone);
  release_kernels(zone);
  counted_release(&zone->cell_flags);
  counted_release(&zone->node_flags);
  counted_release(&zone->face_flags);
  release_groups(zone);
  release_stack(zone);
  counted_release(&zone->diamond);
  zone_node_weights_release(zone);
  exchange_release(zone);
  counted_release(&zone->bc_sums);
  release_fe(zone);
  std::free(zone->face_sensor);
  zone->face_sensor = nullptr;
  std::free(zone->face_divider);
  zone->face_divider = nullptr;
  zone_pack_windows_release(zone);
}

}  // namespace

int zone_init()
{
  global_array_setup(&g_zones, sizeof(zone_t), 5);
  return 1;
}

void zone_free()
{
  // The array holds the zone records themselves, so their contents must be released before it.
  for (std::uint32_t z = 0; z < zone_count(); ++z) zone_release(zone_zone(z));
  global_array_release(&g_zones);
}

std::uint32_t zone_count() { return static_cast<std::uint32_t>(g_zones.count); }

zone_t* zone_zone(std::uint32_t z)
{
  kavex_assert_msg(z < g_zones.count, "z < ((g_zones).nelements)");
  return static_cast<zone_t*>(global_array_at(&g_zones, z));
}

std::uint32_t zone_new(std::uint32_t cluster, std::uint32_t part, std::uint32_t rank)
{
  // Growing may move the records, so a zone pointer obtained earlier should not be kept across
  // this call; the index is the lasting handle.
  auto* zone = static_cast<zone_t*>(global_array_grow(&g_zones));
  if (!zone) return ZONE_NONE;
  // Everything the record owns starts empty, so that a zone whose creation
  // fails half-way is still released cleanly.
  std::memset(zone, 0, sizeof(*zone));
  // The array has already grown, so the new record is the last one: with three zones present
  // before, the count is 4 and the index 3.
  zone->index = static_cast<std::uint32_t>(g_zones.count - 1);
  zone->grid_kind = cluster_cluster(cluster)->type;
  zone->cluster = cluster;
  zone->part = part;
  zone->rank = rank;
  clear_stack(zone);
  counted_setup(&zone->bc_sums, kBcSumDoubles * sizeof(double));
  counted_setup(&zone->diamond, sizeof(face_edge_weight_t));
  counted_setup(&zone->cell_flags, sizeof(flag_word_t));
  counted_setup(&zone->node_flags, sizeof(std::uint32_t));
  counted_setup(&zone->face_flags, sizeof(std::uint64_t));
  counted_setup(&zone->kernels, sizeof(kernel_array_set_t));
  counted_setup(&zone->cell_groups, sizeof(global_array_t));

  const std::uint64_t nbc = bc_count();
  if (nbc > 0) {
    // The sums are allocated but not cleared here, so they have to be written before they are
    // read.
    zone->bc_sums.data = std::malloc(nbc * zone->bc_sums.elem_size);
    if (!zone->bc_sums.data) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
                 static_cast<std::size_t>(nbc * zone->bc_sums.elem_size));
      return ZONE_NONE;
    }
    // The count is set only once the memory exists, so it never promises rows that are not there.
    zone->bc_sums.count = nbc;
  }
  if (!exchange_setup(zone)) return ZONE_NONE;
  if (!grid_init(zone)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
    return ZONE_NONE;
  }
  return zone->index;
}
