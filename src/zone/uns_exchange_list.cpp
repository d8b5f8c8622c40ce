#include "zone/uns_exchange_list.h"

#include <cstdlib>
#include <vector>

#include "core/log.h"
#include "core/parallel.h"
#include "grid/cluster.h"

namespace {

// An entity of the list: its index here and its owner.
struct halo_entity_t {
  std::uint32_t local;
  std::uint32_t owner_index;
  std::uint32_t owner_zone;
  std::uint32_t owner_rank;
  std::uint32_t orig;  // its number in the input grid, for messages
};

int out_of_memory(long line, std::size_t bytes)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, line, bytes);
  return 0;
}

// The rank table of the list: one zeroed entry per rank of the designation.
int reset_ranks(zone_exchange_t* x, std::uint32_t nranks)
{
  x->ranks.elem_size = sizeof(zone_exchange_rank_t);
  if (x->ranks.count != nranks || (nranks && !x->ranks.data)) {
    void* table = std::realloc(x->ranks.data, (nranks ? nranks : 1) * sizeof(zone_exchange_rank_t));
    if (!table) return out_of_memory(__LINE__, nranks * sizeof(zone_exchange_rank_t));
    x->ranks.data = table;
    x->ranks.count = nranks;
  }
  auto* ranks = static_cast<zone_exchange_rank_t*>(x->ranks.data);
  for (std::uint32_t r = 0; r < nranks; ++r) ranks[r] = {0, 0};
  return 1;
}

int resize_list(zone_exchange_t* x, int which, std::uint64_t n)
{
  auto& list = x->lists[which];
  if (n == 0) {
    list.count = 0;
    return 1;
  }
  if (list.count < n || !list.data) {
    void* grown = std::realloc(list.data, n * sizeof(std::uint32_t));
    if (!grown) return out_of_memory(__LINE__, n * sizeof(std::uint32_t));
    list.data = static_cast<std::uint32_t*>(grown);
  }
  list.count = n;
  return 1;
}

// Groups the entities (in zone order) by owner rank into the zone's list.
int fill_list(zone_t* zone, int kind, const std::vector<halo_entity_t>& entities)
{
  const auto nranks = static_cast<std::uint32_t>(mpi_designated_comm_size());
  zone_exchange_t* x = &zone->exchange[kind];
  if (!reset_ranks(x, nranks)) return 0;
  auto* ranks = static_cast<zone_exchange_rank_t*>(x->ranks.data);
  for (const halo_entity_t& e : entities) {
    if (e.owner_rank >= nranks) {
      const cluster_t* c = cluster_cluster(zone->cluster);
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 2, c->name, static_cast<unsigned long>(e.orig));
      return 0;
    }
    ++ranks[e.owner_rank].count;
  }
  std::uint32_t offset = 0;
  for (std::uint32_t r = 0; r < nranks; ++r) {
    ranks[r].first = offset;
    offset += ranks[r].count;
    ranks[r].count = 0;
  }
  const std::uint64_t n = entities.size();
  for (int which = 0; which < 3; ++which)
    if (!resize_list(x, which, n)) return 0;
  for (const halo_entity_t& e : entities) {
    const std::uint32_t at = ranks[e.owner_rank].first + ranks[e.owner_rank].count++;
    x->lists[ZONE_EXCHANGE_LOCAL].data[at] = e.local;
    x->lists[ZONE_EXCHANGE_REMOTE_INDEX].data[at] = e.owner_index;
    x->lists[ZONE_EXCHANGE_REMOTE_ZONE].data[at] = e.owner_zone;
  }
  return 1;
}

template <typename Take>
int halo_cells(zone_t* zone, int kind, Take take)
{
  const uns_grid_t& g = zone->grid.uns;
  std::vector<halo_entity_t> entities;
  for (std::uint32_t c = g.build.idx_last_own; c < g.build.idx_last_neig; ++c) {
    if (!take(c)) continue;
    const uns_cell_t& cell = g.cell.data[c];
    entities.push_back({c, cell.owner_index, cell.owner_zone, cell.owner_rank, cell.orig});
  }
  return fill_list(zone, kind, entities);
}

}  // namespace

int uns_cell_touches_owned(std::uint32_t cell, const zone_t* zone)
{
  const uns_grid_t& g = zone->grid.uns;
  const uns_cell_t& c = g.cell.data[cell];
  const std::uint32_t own = g.build.idx_last_own;
  for (std::uint32_t k = 0; k < c.cell_face_count; ++k) {
    const std::uint32_t f = g.cell_face.data[c.cell_face_first + k];
    if (zone->stack.face_cell_0[f] < own || zone->stack.face_cell_1[f] < own) return 1;
  }
  return 0;
}

int uns_exchange_list_cells(zone_t* zone, int kind)
{
  return halo_cells(zone, kind, [](std::uint32_t) { return true; });
}

int uns_exchange_list_face_cells(zone_t* zone, int kind)
{
  return halo_cells(zone, kind, [zone](std::uint32_t c) { return uns_cell_touches_owned(c, zone) != 0; });
}

int uns_exchange_list_nodes(zone_t* zone, int kind)
{
  const uns_grid_t& g = zone->grid.uns;
  std::vector<halo_entity_t> entities;
  for (std::uint32_t n = 0; n < g.node.nelements; ++n) {
    const uns_node_t& node = g.node.data[n];
    if (node.flags & UNS_NODE_OWNED) continue;
    entities.push_back({n, node.owner_index, node.owner_zone, node.owner_rank, node.orig});
  }
  return fill_list(zone, kind, entities);
}

uns_exchange_builder_f uns_exchange_builder(int kind)
{
  switch (kind) {
    case UNS_EXCHANGE_CELLS:
      return uns_exchange_list_cells;
    case UNS_EXCHANGE_FACE_CELLS:
      return uns_exchange_list_face_cells;
    case UNS_EXCHANGE_NODES:
      return uns_exchange_list_nodes;
    default:
      return nullptr;
  }
}
