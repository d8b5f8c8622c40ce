#pragma once
// Renumberings along the face connectivity, so that consecutive numbers
// tend to be face neighbours: a breadth-first walk over the whole grid, and
// a greedy walk inside each block of the geometric split.
#include <cstdint>
#include <vector>

inline constexpr std::uint32_t BIN_SNAKE_EMPTY = 0xFFFFFFFFu;

// Six neighbour slots per cell, in the order of the interior faces of
// ".fac+32"; an empty slot holds BIN_SNAKE_EMPTY.
struct bin_neighbours_t {
  std::uint32_t ncells = 0;
  std::vector<std::uint32_t> slot;  // slot[6 * cell + k]

  std::uint32_t at(std::uint32_t cell, int k) const { return slot[6 * std::size_t(cell) + k]; }
};

// Empties the table for n cells.
int bin_neighbours_init(bin_neighbours_t* table, std::uint32_t n);

// Enters the face between c0 and c1 when both are cells (below n): c1 into
// the first empty slot of c0, then c0 into that of c1. Returns 0 when a
// cell has no empty slot left (a cell record has at most six faces).
int bin_neighbours_add(bin_neighbours_t* table, std::uint32_t c0, std::uint32_t c1);

// The breadth-first walk: every connected piece starts at its lowest
// unreached cell; a neighbour met again while it waits is moved one place
// forward in the queue. Fills new_number (old cell -> new number) and order
// (new number -> old cell).
void bin_reorder_snake_order(const bin_neighbours_t& table, std::vector<std::uint32_t>* new_number,
                             std::vector<std::uint32_t>* order);

// The walk inside the block of order positions lo..hi: after each cell, a
// face neighbour still further on in the block is pulled to the next
// position. positions[cell] is the cell's position in the order for the
// cells of the blocks walked so far, BIN_SNAKE_EMPTY for the others.
void bin_reorder_snake_block(std::uint32_t* order, std::uint32_t* positions, const bin_neighbours_t& table,
                             std::uint32_t lo, std::uint32_t hi);

// The geometric split of bin_reorder_split_order, each block walked by
// bin_reorder_snake_block after its selection.
void bin_reorder_split_snake_order(double* centres, std::uint32_t* order, const bin_neighbours_t& table,
                                   std::uint32_t x, std::uint32_t y, std::uint32_t z);

// The neighbour table of the grid of the prefix from its ".fac+32".
int bin_reorder_read_neighbours(const char* prefix, std::uint32_t ncells, bin_neighbours_t* table);

// File operations: renumber the grid of the prefix and rewrite ".cel+32",
// ".fac+32" and ".cnv". Return 1, or 0 after a message.
int bin_reorder_snake(const char* prefix);
int bin_reorder_split_snake(const char* prefix, std::uint32_t x, std::uint32_t y, std::uint32_t z);
