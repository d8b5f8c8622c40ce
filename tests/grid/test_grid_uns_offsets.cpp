// The offsets of the cell-face and node-cell lists built from the records'
// (first, count) pairs, on hand-made lists: runs stored in entity order keep
// the list as it is; runs out of order, with unused entries between them or
// sharing entries are rewritten in entity order, every entity keeping its
// entries in their order and its record naming the new first entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "grid/uns_grid.h"

namespace {

struct layout_t {
  const char* name;
  std::vector<std::uint32_t> first, count;  // per entity
  std::vector<std::uint32_t> entries;       // the list as stored
  bool in_order;                            // stored so already: the list is kept
};

const layout_t kLayouts[] = {
    {"in order", {0, 3, 3, 5}, {3, 0, 2, 1}, {7, 8, 9, 4, 5, 6}, true},
    {"one entity", {0}, {4}, {1, 2, 3, 4}, true},
    {"no entity", {}, {}, {}, true},
    {"all runs empty", {0, 0, 0}, {0, 0, 0}, {}, true},
    {"swapped runs", {2, 0, 5}, {3, 2, 1}, {10, 11, 20, 21, 22, 30}, false},
    {"unused entries", {1, 5, 5}, {3, 0, 2}, {99, 4, 5, 6, 99, 7, 8, 99}, false},
    {"trailing unused entries", {0, 2}, {2, 1}, {1, 2, 3, 99}, false},
    {"reversed with an empty run", {4, 4, 1, 0}, {2, 0, 3, 1}, {9, 6, 7, 8, 1, 2}, false},
    {"shared entries", {0, 1}, {3, 2}, {5, 6, 7}, false},
};

std::uint32_t* copy_of(const std::vector<std::uint32_t>& v)
{
  auto* p = static_cast<std::uint32_t*>(std::malloc((v.size() + 1) * sizeof(std::uint32_t)));
  if (!v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(std::uint32_t));
  return p;
}

// Each entity's entries as the layout names them.
std::vector<std::vector<std::uint32_t>> runs_of(const layout_t& l)
{
  std::vector<std::vector<std::uint32_t>> runs;
  for (std::size_t e = 0; e < l.first.size(); ++e)
    runs.emplace_back(l.entries.begin() + l.first[e], l.entries.begin() + l.first[e] + l.count[e]);
  return runs;
}

// The grid's cells carry the layout in their cell-face pairs and its nodes
// in their node-cell pairs; the other lists stay empty.
void build(const layout_t& cells, const layout_t& nodes, uns_grid_t* g)
{
  uns_zone_grid_init(g);
  g->cell.nelements = cells.first.size();
  g->cell.data = static_cast<uns_cell_t*>(std::calloc(cells.first.size() + 1, sizeof(uns_cell_t)));
  for (std::size_t c = 0; c < cells.first.size(); ++c) {
    g->cell.data[c].cell_face_first = cells.first[c];
    g->cell.data[c].cell_face_count = cells.count[c];
    g->cell.data[c].cell_node_first = 1000 + static_cast<std::uint32_t>(c);  // not read
  }
  g->cell_face = {cells.entries.size(), copy_of(cells.entries), nullptr};
  g->node.nelements = nodes.first.size();
  g->node.data = static_cast<uns_node_t*>(std::calloc(nodes.first.size() + 1, sizeof(uns_node_t)));
  for (std::size_t n = 0; n < nodes.first.size(); ++n) {
    g->node.data[n].node_cell_first = nodes.first[n];
    g->node.data[n].node_cell_count = nodes.count[n];
  }
  g->node_cell = {nodes.entries.size(), copy_of(nodes.entries), nullptr};
}

// The offsets bound each entity's entries as the layout had them, follow
// one another from 0 to the list's end, and agree with the records.
template <typename T>
void expect_offsets(const layout_t& l, const uns_list_t& list, const T* records, std::uint32_t T::*first,
                    std::uint32_t T::*count, const std::uint32_t* data_before)
{
  SCOPED_TRACE(l.name);
  ASSERT_NE(list.offset, nullptr);
  const auto runs = runs_of(l);
  const std::size_t n = l.first.size();
  EXPECT_EQ(list.offset[0], 0u);
  EXPECT_EQ(list.offset[n], list.nelements);
  std::uint64_t total = 0;
  for (std::size_t e = 0; e < n; ++e) {
    const uns_run_t run = uns_run_of(list.offset, static_cast<std::uint32_t>(e));
    EXPECT_EQ(run.first, records[e].*first) << "entity " << e;
    EXPECT_EQ(run.count, records[e].*count) << "entity " << e;
    EXPECT_EQ(std::vector<std::uint32_t>(list.data + run.first, list.data + run.first + run.count), runs[e])
        << "entity " << e;
    total += run.count;
  }
  EXPECT_EQ(list.nelements, total);
  if (l.in_order) EXPECT_EQ(list.data, data_before) << "a list in entity order is kept";
}

TEST(UnsOffsets, EveryLayoutGivesOffsetsInEntityOrder)
{
  for (const layout_t& cells : kLayouts)
    for (const layout_t& nodes : {kLayouts[0], kLayouts[4], cells}) {
      uns_grid_t g;
      build(cells, nodes, &g);
      const std::uint32_t* cell_face_before = g.cell_face.data;
      const std::uint32_t* node_cell_before = g.node_cell.data;
      ASSERT_EQ(uns_grid_offsets(&g), 1) << cells.name << " / " << nodes.name;
      expect_offsets(cells, g.cell_face, g.cell.data, &uns_cell_t::cell_face_first, &uns_cell_t::cell_face_count,
                     cell_face_before);
      expect_offsets(nodes, g.node_cell, g.node.data, &uns_node_t::node_cell_first, &uns_node_t::node_cell_count,
                     node_cell_before);
      for (std::size_t c = 0; c < cells.first.size(); ++c)
        EXPECT_EQ(g.cell.data[c].cell_node_first, 1000 + c) << "the other pairs stay";
      uns_zone_grid_free(&g);
      EXPECT_EQ(g.cell_face.offset, nullptr);
      EXPECT_EQ(g.node_cell.offset, nullptr);
    }
}

// Built twice (the second time on lists the first rewrote), the offsets
// are the same.
TEST(UnsOffsets, BuildingAgainChangesNothing)
{
  uns_grid_t g;
  build(kLayouts[7], kLayouts[5], &g);
  ASSERT_EQ(uns_grid_offsets(&g), 1);
  const std::vector<std::uint32_t> faces(g.cell_face.offset, g.cell_face.offset + g.cell.nelements + 1);
  const std::vector<std::uint32_t> cells(g.node_cell.offset, g.node_cell.offset + g.node.nelements + 1);
  const std::uint32_t* data = g.cell_face.data;
  ASSERT_EQ(uns_grid_offsets(&g), 1);
  EXPECT_EQ(std::vector<std::uint32_t>(g.cell_face.offset, g.cell_face.offset + g.cell.nelements + 1), faces);
  EXPECT_EQ(std::vector<std::uint32_t>(g.node_cell.offset, g.node_cell.offset + g.node.nelements + 1), cells);
  EXPECT_EQ(g.cell_face.data, data);
  uns_zone_grid_free(&g);
}

}  // namespace
