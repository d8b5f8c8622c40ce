// The own plot format of a box of two hexahedra, read by a sequential-record
// reader of the test's own: every record framed by equal lengths, the head,
// the counts, faces with their boundary condition on the right plane and
// cells whose faces name them, and node-major solution values.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "output/plot.h"
#include "output/plot_value.h"
#include "output/plot_vessa.h"
#include "zone_env.h"

namespace {

using grid_fixture::shape;
// Stands in a face's fifth word when the face has no boundary condition, and in the face slots a
// ghost cell leaves unused.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The records of a file: length, data, the same length.
std::vector<std::vector<char>> records_of(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> b{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::vector<char>> records;
  std::size_t at = 0;
  while (at < b.size()) {
    std::uint32_t head = 0, tail = 0;
    // The two length words alone take 8 bytes. An EXPECT does not leave the loop, so the break
    // below has to stop the reads past the buffer.
    EXPECT_LE(at + 8, b.size());
    if (at + 8 > b.size()) break;
    std::memcpy(&head, &b[at], 4);
    // Checked before the closing length is read, since a wrong head would put that read outside
    // the buffer.
    if (at + 8 + head > b.size()) {
      ADD_FAILURE() << "record past the end at " << at;
      break;
    }
    std::memcpy(&tail, &b[at + 4 + head], 4);
    EXPECT_EQ(head, tail) << "record at " << at;
    records.emplace_back(b.begin() + at + 4, b.begin() + at + 4 + head);
    at += 8 + head;
  }
  return records;
}

template <typename T>
std::vector<T> values_of(const std::vector<char>& r)
{
  // The division rounds down, so bytes that do not fill a whole T are dropped; tests that depend
  // on the exact length check the size too.
  std::vector<T> v(r.size() / sizeof(T));
  std::memcpy(v.data(), r.data(), v.size() * sizeof(T));
  return v;
}

class Vessa : public zone_env::Env {
 protected:
  std::string dir;
  void SetUp() override
  {
    zone_env::Env::SetUp();
    plot_init();
    dir = zone_env::shared_dir("vessa");
    zone_env::write_shared(dir + "/box", grid_fixture::make_box(2, 1, 1, shape::hexa, {2, 1, 1}), 1);
    ASSERT_EQ(read(dir + "/box"), 1);
  }
  void TearDown() override
  {
    // Undoes SetUp in reverse: the plot state goes before the base environment it was set up on.
    plot_free();
    zone_env::Env::TearDown();
  }
};

void expect_head(const std::vector<std::vector<char>>& r)
{
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(std::string(r[0].begin(), r[0].end()), "VESSA-G   ");
  EXPECT_EQ(values_of<std::uint32_t>(r[1]), (std::vector<std::uint32_t>{50462976u, 4, 8}));
  EXPECT_EQ(values_of<std::uint32_t>(r[2]), (std::vector<std::uint32_t>{1, 0}));
}

TEST_F(Vessa, GridFileIsOneRecordPerEntry)
{
  const zone_t* zone = zone_zone(0);
  const std::string path = dir + "/grid";
  ASSERT_EQ(uns_vessa_grid_write(path, zone, 0), 1);
  const auto r = records_of(path);
  expect_head(r);
  const auto counts = values_of<std::uint32_t>(r[3]);
  // The 2x1x1 box has 3*2*2 = 12 nodes and 10 outer faces plus 1 inner one, 11 in all; its 2
  // hexahedra and one ghost per outer face make 12 cells.
  ASSERT_EQ(counts, (std::vector<std::uint32_t>{6, 12, 12, 11, 2}));
  // Three head records, then counts, names and coordinates, then one record per face from r[6] and
  // one per cell from r[17]: 29 in all.
  ASSERT_EQ(r.size(), 3u + 3 + 11 + 12);
  EXPECT_EQ(r[4].size(), 80u * 6);
  EXPECT_EQ(std::string(r[4].begin() + 80, r[4].begin() + 160), "xmax" + std::string(76, ' '));
  const auto xyz = values_of<double>(r[5]);
  ASSERT_EQ(xyz.size(), 36u);
  for (std::uint32_t i = 0; i < 36; ++i) EXPECT_EQ(xyz[i], zone->node_xyz[i]);
  std::vector<std::vector<std::uint32_t>> faces;
  for (int f = 0; f < 11; ++f) {
    // Seven 4-byte words: four nodes, the boundary condition, and the two cells on either side.
    ASSERT_EQ(r[6 + f].size(), 28u);
    faces.push_back(values_of<std::uint32_t>(r[6 + f]));
    const auto& e = faces.back();
    if (e[4] == kNone) {  // the interior face between the cells, at x = 1
      // Compared as sets, so either cell may come first.
      EXPECT_EQ(std::set<std::uint32_t>({e[5], e[6]}), std::set<std::uint32_t>({0, 1}));
      for (int k = 0; k < 4; ++k) EXPECT_EQ(xyz[3 * e[k]], 1.0);
    } else {
      ASSERT_LT(e[4], 6u);
      // On an outer face the hexahedron comes first and the ghost, numbered from 2, second.
      EXPECT_LT(e[5], 2u);
      EXPECT_GE(e[6], 2u);
      const int axis = static_cast<int>(e[4]) / 2;
      // Conditions go in min/max pairs per axis: 1 gives axis 0 and the plane x = 2, 3 gives axis
      // 1 and y = 1, and an even one gives the plane at 0.
      const double plane = e[4] % 2 ? (axis == 0 ? 2.0 : 1.0) : 0.0;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(xyz[3 * e[k] + axis], plane) << "bc " << e[4];
    }
  }
  for (std::uint32_t c = 0; c < 12; ++c) {
    ASSERT_EQ(r[17 + c].size(), 24u);
    const auto e = values_of<std::uint32_t>(r[17 + c]);
    const std::uint32_t n = c < 2 ? 6 : 2;  // a hexahedron's faces; a ghost's face twice
    for (std::uint32_t k = 0; k < n; ++k) {
      ASSERT_LT(e[k], 11u);
      const auto& face = faces[e[k]];
      // Checks the link backwards: a face listed by a cell must list that cell as one of its two
      // sides.
      EXPECT_TRUE(face[5] == c || face[6] == c) << "cell " << c << " face " << e[k];
    }
    if (c >= 2) {
      EXPECT_EQ(e[1], e[0]);
      for (int k = 2; k < 6; ++k) EXPECT_EQ(e[k], kNone);
    }
  }
}

TEST_F(Vessa, SolutionValuesGoNodeByNode)
{
  plot_t* plot = plot_ctor(1, "flow", "./", 1, 0, 0, PLOT_FORMAT_VESSA);
  ASSERT_EQ(plot_add_variable(plot, 48, -1, "orig", ""), 1);
  ASSERT_EQ(plot_add_variable(plot, 45, -1, "rank", ""), 1);
  ASSERT_EQ(plot_bind_all(0, 1), 1);
  zone_worker_t w{};
  w.zone = zone_zone(0);
  const std::string path = dir + "/sol";
  ASSERT_EQ(uns_vessa_solution_write(&w, plot, path), 1);
  const auto r = records_of(path);
  expect_head(r);
  ASSERT_EQ(r.size(), 6u);  // head, counts, names, values: nothing after
  EXPECT_EQ(values_of<std::uint32_t>(r[3]), (std::vector<std::uint32_t>{2, 12}));
  EXPECT_EQ(std::string(r[4].begin(), r[4].begin() + 80), "orig" + std::string(76, ' '));
  const auto v = values_of<double>(r[5]);
  ASSERT_EQ(v.size(), 24u);
  for (std::uint32_t n = 0; n < 12; ++n) {
    // With two variables per node, node 3 has its values at v[6] and v[7]; a variable-major file
    // would fail here.
    EXPECT_EQ(v[2 * n], w.zone->grid.uns.node.data[n].orig);
    EXPECT_EQ(v[2 * n + 1], 1.0);
  }
}

}  // namespace
