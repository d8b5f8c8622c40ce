#pragma once
// Partitioning of a converted grid: METIS splits the cells into parts, the
// cells are renumbered so that every part is one contiguous range in part
// order, and ".rnk+32" records where each part starts.
#include <cstdint>
#include <vector>

#include "grid/bin_reorder_locality.h"

// Partitions the grid of the prefix into nparts parts, with the METIS
// options read from text after its first four words, and orders the cells
// of every part by the locality method. Rewrites ".cel+32", ".fac+32" and
// ".cnv" (each written complete under ".tmp+32" and then renamed over the
// old one) and writes ".rnk+32" last.
int bin_reorder_metis(const char* prefix, long nparts, const char* text,
                      bin_locality_e method = BIN_LOCALITY_DEFAULT);

// Applies a partition (one part per cell, parts below nparts) to the grid
// files of the prefix: the parts become contiguous ranges in part order,
// the cells of each ordered by the method on the faces of ".fac+32";
// renumbering, ".cnv" and ".rnk+32".
int bin_reorder_apply(const char* prefix, int nparts, const std::vector<std::int32_t>& part,
                      bin_locality_e method = BIN_LOCALITY_DEFAULT);

// Renumbers the cells of the grid of the prefix by an order (order[k] is
// the old cell that receives number k): rewrites ".cel+32", ".cnv" and the
// cell fields of ".fac+32", each replaced only when its new version is
// complete. An order that is not a permutation of the cells is refused
// (an internal error) before anything is written.
int bin_reorder_renumber(const char* prefix, const std::vector<std::uint32_t>& order);

// Writes ".rnk+32": the number of parts and the first cell of each.
int bin_reorder_write_partition(const char* prefix, const std::vector<std::uint32_t>& starts, std::uint32_t ncells);
