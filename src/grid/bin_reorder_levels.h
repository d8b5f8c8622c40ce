#pragma once
// Median-bisection renumbering of a converted grid: the cells are split at
// the median of their centres, alternately along x and z, range by range
// down to a given depth, so that cells close in space get close numbers.
#include <cstdint>

// One range of order positions lo..hi (both included) on the axis (0 x,
// 2 z) at the level; recurses into both halves, which share the median
// position, until the level reaches levels. Works in place on the centres
// (three doubles per position) and the order (new number -> old cell).
void bin_reorder_levels_bisect(double* centres, std::uint32_t* order, int axis, std::uint32_t lo, std::uint32_t hi,
                               std::uint32_t level, std::uint32_t levels);

// Renumbers the grid of the prefix by bisection to the depth levels,
// rewriting ".cel+32", ".fac+32" and ".cnv". Returns 1, or 0 after a message.
int bin_reorder_levels(const char* prefix, std::uint32_t levels);
