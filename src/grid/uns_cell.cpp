/*
 * Splits an 8-slot cell record into its faces and distinct nodes by table lookup. Both public face
 * functions go through decompose, which takes the run count from uns_cell_runs, picks the table
 * row with that count and copies record entries through the row's slot numbers. The tables differ
 * in slot layout and winding, so a record must go to the function whose layout it was written in.
 */
#include "grid/uns_cell.h"

namespace {

// One table row per shape. The entries of slots and nodes are positions in the record, not node
// numbers. A count of 3 marks a triangle, whose third slot is repeated in the fourth place.
// Entries past nfaces and nnodes are zero filler that decompose does not read.
struct shape_t {
  int runs;
  int nfaces;
  int slots[UNS_CELL_MAX_FACES][4];
  int counts[UNS_CELL_MAX_FACES];
  int nnodes;
  int nodes[UNS_CELL_SLOTS];
};

constexpr shape_t kStarShapes[] = {
    {8, 6, {{0, 1, 2, 3}, {0, 4, 5, 1}, {0, 3, 7, 4}, {6, 7, 4, 5}, {6, 2, 3, 7}, {6, 5, 1, 2}},
     {4, 4, 4, 4, 4, 4}, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
    {6, 5, {{0, 1, 2, 2}, {4, 5, 6, 6}, {0, 1, 5, 4}, {1, 5, 6, 2}, {0, 4, 6, 2}, {0, 0, 0, 0}},
     {3, 3, 4, 4, 4, 0}, 6, {0, 1, 2, 4, 5, 6, 0, 0}},
    {5, 5, {{0, 1, 2, 3}, {0, 1, 4, 4}, {0, 3, 4, 4}, {1, 2, 4, 4}, {2, 3, 4, 4}, {0, 0, 0, 0}},
     {4, 3, 3, 3, 3, 0}, 5, {0, 1, 2, 3, 4, 0, 0, 0}},
    {4, 4, {{0, 1, 2, 2}, {0, 1, 4, 4}, {0, 2, 4, 4}, {1, 2, 4, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}},
     {3, 3, 3, 3, 0, 0}, 4, {0, 1, 2, 4, 0, 0, 0, 0}},
};

constexpr shape_t kCgnsShapes[] = {
    {8, 6, {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {0, 4, 7, 3}, {4, 5, 6, 7}},
     {4, 4, 4, 4, 4, 4}, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
    {6, 5, {{0, 2, 1, 1}, {3, 4, 5, 5}, {1, 2, 5, 4}, {0, 1, 4, 3}, {2, 0, 3, 5}, {0, 0, 0, 0}},
     {3, 3, 4, 4, 4, 0}, 6, {0, 1, 2, 3, 4, 5, 0, 0}},
    {5, 5, {{0, 3, 2, 1}, {0, 1, 4, 4}, {1, 2, 4, 4}, {2, 3, 4, 4}, {3, 0, 4, 4}, {0, 0, 0, 0}},
     {4, 3, 3, 3, 3, 0}, 5, {0, 1, 2, 3, 4, 0, 0, 0}},
    {4, 4, {{0, 2, 1, 1}, {0, 1, 3, 3}, {1, 2, 3, 3}, {2, 0, 3, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}},
     {3, 3, 3, 3, 0, 0}, 4, {0, 1, 2, 3, 0, 0, 0, 0}},
};

template <std::size_t N>
int decompose(const shape_t (&shapes)[N], const std::uint32_t record[UNS_CELL_SLOTS],
              std::uint32_t faces[UNS_CELL_MAX_FACES][4], std::uint32_t counts[UNS_CELL_MAX_FACES],
              std::uint32_t* nfaces, std::uint32_t nodes[UNS_CELL_SLOTS], std::uint32_t* nnodes)
{
  const int runs = uns_cell_runs(record);
  for (const shape_t& shape : shapes) {
    if (shape.runs != runs) continue;
    for (int f = 0; f < shape.nfaces; ++f) {
      // All four places are copied for a triangle too: the STAR prism's first face {0, 1, 2, 2} on
      // record 10 11 12 12 13 14 15 15 gives 10 11 12 12, with a count of 3.
      for (int k = 0; k < 4; ++k) faces[f][k] = record[shape.slots[f][k]];
      counts[f] = static_cast<std::uint32_t>(shape.counts[f]);
    }
    *nfaces = static_cast<std::uint32_t>(shape.nfaces);
    for (int k = 0; k < shape.nnodes; ++k) nodes[k] = record[shape.nodes[k]];
    *nnodes = static_cast<std::uint32_t>(shape.nnodes);
    return 1;
  }
  return 0;
}

}  // namespace

int uns_cell_runs(const std::uint32_t record[UNS_CELL_SLOTS])
{
  // Starts at 1 because the loop counts the changes between neighbours: 10 11 12 12 13 14 15 15
  // changes five times and so has 6 runs.
  int runs = 1;
  for (int i = 0; i < UNS_CELL_SLOTS - 1; ++i)
    if (record[i] != record[i + 1]) ++runs;
  return runs;
}

int uns_star_cell_faces(const std::uint32_t record[UNS_CELL_SLOTS], std::uint32_t faces[UNS_CELL_MAX_FACES][4],
                        std::uint32_t counts[UNS_CELL_MAX_FACES], std::uint32_t* nfaces,
                        std::uint32_t nodes[UNS_CELL_SLOTS], std::uint32_t* nnodes)
{
  return decompose(kStarShapes, record, faces, counts, nfaces, nodes, nnodes);
}

int uns_cell_faces(const std::uint32_t record[UNS_CELL_SLOTS], std::uint32_t faces[UNS_CELL_MAX_FACES][4],
                   std::uint32_t counts[UNS_CELL_MAX_FACES], std::uint32_t* nfaces,
                   std::uint32_t nodes[UNS_CELL_SLOTS], std::uint32_t* nnodes)
{
  return decompose(kCgnsShapes, record, faces, counts, nfaces, nodes, nnodes);
}
