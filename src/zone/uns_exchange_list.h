#pragma once
// The exchange lists of an unstructured zone: for one kind of halo entity,
// which entities of the zone are copies of entities another zone owns, and
// where the owner keeps them. The halo exchange of the solver merges the
// lists of the rank's zones into its maps.
//
//   kind 0  every halo cell
//   kind 1  the halo cells that share a face with an own cell
//   kind 2  every node whose owned flag (UNS_NODE_OWNED) is clear
//
// A builder fills zone->exchange[kind]: one rank entry per rank of the
// designation, and the three lists (local index, owner's index, owner's
// zone) grouped by owning rank in rank order, each rank's entries in
// increasing local index. A second build reuses the memory of the first.
// The builders return 1, or 0 after message 6 (memory) or message 2 (a node
// or cell whose owner rank is not a rank of the designation).
#include <cstdint>

#include "zone/zone.h"

inline constexpr int UNS_EXCHANGE_CELLS = 0;
inline constexpr int UNS_EXCHANGE_FACE_CELLS = 1;
inline constexpr int UNS_EXCHANGE_NODES = 2;

int uns_exchange_list_cells(zone_t* zone, int kind);
int uns_exchange_list_face_cells(zone_t* zone, int kind);
int uns_exchange_list_nodes(zone_t* zone, int kind);

// The builder of a kind (0, 1, 2), or null.
using uns_exchange_builder_f = int (*)(zone_t* zone, int kind);
uns_exchange_builder_f uns_exchange_builder(int kind);

// 1 when one of the cell's faces has an own cell (index below the zone's own
// count) on either side; 0 otherwise, also for a cell without faces.
int uns_cell_touches_owned(std::uint32_t cell, const zone_t* zone);

// The rank entry r of a built list.
inline const zone_exchange_rank_t& uns_exchange_rank(const zone_exchange_t& x, std::uint32_t r)
{
  return static_cast<const zone_exchange_rank_t*>(x.ranks.data)[r];
}
