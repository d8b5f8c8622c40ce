#pragma once
// Geometric renumbering of a converted grid: the cells are cut into x by y
// by z blocks of nearly equal size by nested median selections of their
// centres along x, then y inside every x-slab, then z inside every y-slab,
// and numbered block after block. The cell and face files are rewritten in
// the new numbering and ".cnv" records it.
//
// An order array maps new numbers to old cells (order[p] is the old cell
// that receives number p); the centres travel with it, three doubles per
// position.
#include <cstdint>
#include <vector>

// Centre of an 8-slot cell record: the mean of its nodes, a node counted
// again only where the slot before holds another index (the run rule).
void bin_reorder_cell_centre(const std::uint32_t record[8], const double* nodes, double centre[3]);

// The nested selection on n positions of centres and order. Split counts of
// 0 are taken as 1.
void bin_reorder_split_order(double* centres, std::uint32_t* order, std::uint32_t n, std::uint32_t x,
                             std::uint32_t y, std::uint32_t z);

// The cell centres of the grid of the prefix (".vrt+32", ".cel+32"),
// three doubles per cell. When check_bnd is set, ".bnd+32" must exist and
// be measurable too. Messages 14, 16, 20, 39 (a node index out of range).
int bin_reorder_read_centres(const char* prefix, bool check_bnd, std::vector<double>* centres);

// The new-number table (old cell -> new number) of an order.
std::vector<std::uint32_t> bin_reorder_inverse(const std::vector<std::uint32_t>& order);

// Renumbers the grid of the prefix by the split, rewriting ".cel+32",
// ".fac+32" and ".cnv"; every file is replaced only when its new version is
// complete. Returns 1 on success, 0 after a message.
int bin_reorder_split(const char* prefix, std::uint32_t x, std::uint32_t y, std::uint32_t z);

// The same renumbering, and ".rnk+32" declaring the whole grid as one part.
int bin_reorder_metis_split(const char* prefix, long x, long y, long z);

// The converter mode "--star2split": converts the STAR-CD grid of input and
// renumbers it by the split; the files appear under output only when both
// steps succeeded.
int bin_convert_and_split(const char* input, const char* output, long x, long y, long z);
