#pragma once
// Renumbering of the cells inside each part of a partitioned grid, so that
// face neighbours get close numbers and a face sweep touches few cache lines.
// Only cells of one part are moved among themselves: a part stays the same
// contiguous range, and every rank still finds the owner index of a borrowed
// cell as its number minus the first cell of its part.
//
// Reverse Cuthill-McKee (the default): each connected piece of a part's
// face graph is walked breadth first from a pseudo-peripheral cell, the
// unvisited neighbours of a cell taken by increasing degree, and the whole
// walk of the part is reversed. Why this one (bench/bench_locality.cpp): on
// a grid whose cells come in an arbitrary order it makes a face sweep four
// times faster, as fast as on a box numbered line by line; on such a box it
// stays within about 10% of the generator's own order (face sweep alone;
// the whole flow loop also needs the zone's nodes numbered in the cells'
// order, which the zone build does); and it gives the smallest bandwidth of
// the walks tried, whatever the input order.
#include <cstdint>
#include <vector>

// The orderings a part can be given.
enum bin_locality_e : int {
  BIN_LOCALITY_KEEP = 0,  // the cells keep their relative order (stable by part)
  BIN_LOCALITY_RCM = 1,   // reverse Cuthill-McKee on the part's face graph
  BIN_LOCALITY_SNAKE = 2  // the breadth-first snake walk on the part's face graph
};

inline constexpr bin_locality_e BIN_LOCALITY_DEFAULT = BIN_LOCALITY_RCM;

// The face graph of the cells in compressed rows: the neighbours of cell c
// are adjncy[xadj[c] .. xadj[c + 1]), faces to ghosts left out.
struct bin_cell_graph_t {
  std::vector<std::uint64_t> xadj;
  std::vector<std::uint32_t> adjncy;
  std::uint32_t ncells() const { return xadj.empty() ? 0 : static_cast<std::uint32_t>(xadj.size() - 1); }
};

// The graph of the interior faces of ".fac+32" for ncells cells (cell
// fields of ncells or more are not cells). Messages 6, 14, 16 or 20.
int bin_reorder_read_cell_graph(const char* prefix, std::uint32_t ncells, bin_cell_graph_t* graph);

// Reorders the cells listed in part (the cells of one part, each at most
// once) in place by the method, on the graph induced by these cells: faces
// to cells outside the list are not followed. Allocation failures throw
// std::bad_alloc.
void bin_reorder_locality_part(const bin_cell_graph_t& graph, bin_locality_e method, std::uint32_t* part,
                               std::uint32_t n);

// Applies the method to every part of an order in which part p holds the
// positions starts[p] .. starts[p + 1] - 1 (the last up to the end): each
// range of new_to_old (new number -> old cell) is reordered in place.
void bin_reorder_locality_parts(const bin_cell_graph_t& graph, bin_locality_e method,
                                const std::vector<std::uint32_t>& starts, std::vector<std::uint32_t>* new_to_old);

// 1 when the two tables are inverse permutations of 0 .. n - 1.
int bin_reorder_is_inverse(const std::vector<std::uint32_t>& old_to_new, const std::vector<std::uint32_t>& new_to_old);

// Locality figures of a numbering, over the faces between two cells of the
// same part (parts as starts above; one part by default): their number, the
// mean and largest |c0 - c1|, and the profile (the sum over cells of the
// distance to their lowest-numbered neighbour of the same part).
struct bin_locality_stats_t {
  std::uint64_t faces;
  double mean_distance;
  std::uint32_t bandwidth;
  std::uint64_t profile;
};
bin_locality_stats_t bin_reorder_locality_stats(const bin_cell_graph_t& graph,
                                                const std::vector<std::uint32_t>& starts = {0});
