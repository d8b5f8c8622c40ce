// FieldView files of a box of two hexahedra, read back by a reader of the
// test's own that walks the byte layout: header, boundary table, nodes,
// boundary faces on their planes, elements in FieldView's node order, and
// the solution values of the generic items.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/bc_list.h"
#include "output/plot.h"
#include "output/plot_fieldview.h"
#include "output/plot_value.h"
#include "zone_env.h"

namespace {

namespace fs = std::filesystem;
using grid_fixture::shape;

// Reads values in order from a byte buffer.
struct reader_t {
  // The whole file is loaded at once and at is the byte offset of the next read. The tests compare
  // at with hand-counted header sizes, so each read must advance it by exactly the width stored in
  // the file.
  std::vector<char> bytes;
  std::size_t at = 0;
  explicit reader_t(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  template <typename T>
  T next()
  {
    // A read past the end records a failure and returns zero instead of stopping the test. The
    // offset still advances, so done() is false afterwards as well.
    T v{};
    EXPECT_LE(at + sizeof v, bytes.size());
    if (at + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  std::string name80()
  {
    std::string s(bytes.data() + at, std::min<std::size_t>(80, bytes.size() - at));
    at += 80;
    return s;
  }
  // Equality, not >=, so both leftover bytes and an overrun count as a wrong file length.
  bool done() const { return at == bytes.size(); }
};

// Gives the blank-filled 80-character form in which names are stored. The text must not exceed 80
// characters, since the unsigned subtraction would wrap.
std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

class Fieldview : public zone_env::Env {
 protected:
  std::string dir;
  void SetUp() override
  {
    zone_env::Env::SetUp();
    plot_init();
    dir = zone_env::shared_dir("fvuns");
    // Two unit cells in a row along x, divided among the ranks: one rank owns both, two ranks own
    // one each and see the other as a halo cell.
    zone_env::write_shared(dir + "/box", grid_fixture::make_box(2, 1, 1, shape::hexa, {2, 1, 1}), g_world_size);
    ASSERT_EQ(read(dir + "/box"), 1);
  }
  void TearDown() override
  {
    plot_free();
    zone_env::Env::TearDown();
  }
  // The folder is shared by all ranks, so the rank number at the end keeps them from writing the
  // same file.
  std::string rank_path(const char* name) { return dir + "/" + name + std::to_string(g_world_rank); }
};

TEST_F(Fieldview, GridFileLayout)
{
  for (int include_neig : {0, 1}) {
    const zone_t* zone = zone_zone(0);
    const std::string path = rank_path("grid");
    ASSERT_EQ(uns_fvuns_grid_write(path, zone, include_neig), 1);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    reader_t r(path);
    EXPECT_EQ(r.next<std::int32_t>(), 66051);
    EXPECT_EQ(r.name80(), padded("FIELDVIEW"));
    for (std::int32_t v : {3, 0, 1, 0, 1}) EXPECT_EQ(r.next<std::int32_t>(), v);
    const auto nbc = r.next<std::int32_t>();
    ASSERT_EQ(nbc, 6);
    for (int b = 0; b < nbc; ++b) {
      EXPECT_EQ(r.next<std::int32_t>(), 0);
      EXPECT_EQ(r.next<std::int32_t>(), 1);
      EXPECT_EQ(r.name80(), padded(grid_fixture::kPatches[b]));
    }
    // Header: 4 + 80 + 5 * 4 + 4 = 108 bytes. Each boundary entry: 4 + 4 + 80 = 88 bytes.
    EXPECT_EQ(r.at, 108u + 88u * 6);
    EXPECT_EQ(r.next<std::int32_t>(), 1001);
    const auto n = static_cast<std::uint32_t>(r.next<std::int32_t>());
    ASSERT_EQ(n, zone->nnodes);
    std::vector<std::array<float, 3>> xyz(n);
    // The coordinates are stored axis by axis: every x, then every y, then every z. They are
    // single precision, so the zone's doubles are narrowed the same way before the exact
    // comparison.
    for (int a = 0; a < 3; ++a)
      for (std::uint32_t i = 0; i < n; ++i) {
        xyz[i][a] = r.next<float>();
        EXPECT_EQ(xyz[i][a], static_cast<float>(zone_node_xyz(zone, i)[a]));
      }
    // Boundary sections: every face's nodes lie on its patch's plane.
    const std::uint32_t ncells = include_neig ? zone->grid.uns.build.idx_last_neig : zone->grid.uns.build.idx_last_own;
    std::int32_t word = r.next<std::int32_t>();
    int faces = 0, last_bc = 0;
    // The word after a section's faces tells whether another section follows, so it is read again
    // at the end of each pass.
    while (word == 1002) {
      const auto b = r.next<std::int32_t>();
      // Section numbers must rise strictly, but gaps are allowed: a rank that holds one cell of
      // the pair has no face on one of the x patches.
      EXPECT_GT(b, last_bc);
      last_bc = b;
      const auto nf = r.next<std::int32_t>();
      // Patches are numbered from 1 in min/max pairs per axis. For b = 2, axis is 0 and the plane
      // is x = 2; for b = 3, axis is 1 and the plane is y = 0.
      const int axis = (b - 1) / 2;
      const float plane = ((b - 1) % 2) ? (axis == 0 ? 2.0f : 1.0f) : 0.0f;
      for (int f = 0; f < nf; ++f, ++faces)
        for (int k = 0; k < 4; ++k) {
          const auto node = r.next<std::uint32_t>();
          // Node numbers in the file start at 1. These checks are fatal because the number indexes
          // xyz on the next line.
          ASSERT_GE(node, 1u);
          ASSERT_LE(node, n);
          EXPECT_EQ(xyz[node - 1][axis], plane) << "bc " << b;
        }
      word = r.next<std::int32_t>();
    }
    // Two cells give 2 * 4 + 2 = 10 faces, one cell gives 4 + 1 = 5. The face between the two
    // cells is not a boundary face, even when the neighbour is left out.
    EXPECT_EQ(faces, static_cast<int>(ncells) * 4 + (ncells == 2 ? 2 : 1));  // 5 faces per end cell, 4 per middle
    EXPECT_EQ(word, 1003);
    // Declarators in one declaration are evaluated from left to right, so the two counts are read
    // in file order.
    const auto ntet = r.next<std::int32_t>(), nhex = r.next<std::int32_t>();
    EXPECT_EQ(ntet, 0);
    EXPECT_EQ(nhex, static_cast<std::int32_t>(ncells));
    EXPECT_EQ(r.next<std::int32_t>(), 0);
    EXPECT_EQ(r.next<std::int32_t>(), 0);
    // FieldView's hexahedron runs x fastest, then y, then z.
    for (int e = 0; e < nhex; ++e) {
      EXPECT_EQ(r.next<std::uint32_t>(), 4u << 18);
      std::uint32_t nodes[8];
      for (auto& node : nodes) node = r.next<std::uint32_t>() - 1;
      for (int k = 0; k < 8; ++k) {
        // The bits of k are the corner's offsets in x, y and z from corner 0. For k = 5 they are
        // 1, 0, 1, and as the cells are unit cubes the coordinate differences must be the same.
        const int bit[3] = {k & 1, (k >> 1) & 1, (k >> 2) & 1};
        for (int a = 0; a < 3; ++a) EXPECT_EQ(xyz[nodes[k]][a] - xyz[nodes[0]][a], static_cast<float>(bit[a])) << k;
      }
    }
    EXPECT_TRUE(r.done());
  }
}

TEST_F(Fieldview, SolutionFileHoldsTheGenericItemsNodeByNode)
{
  plot_t* plot = plot_ctor(1, "flow", "./", 1, 0, 0, PLOT_FORMAT_FVUNS);
  ASSERT_NE(plot, nullptr);
  for (auto [code, word] : {std::pair{45, "rank"}, {48, "orig"}, {47, "owner"}})
    ASSERT_EQ(plot_add_variable(plot, code, -1, word, ""), 1);
  // Binding has to come before the write, as it settles where each item's values are taken from.
  ASSERT_EQ(plot_bind_all(0, 1), 1);
  zone_worker_t w{};
  w.zone = zone_zone(0);
  const std::string path = rank_path("sol");
  ASSERT_EQ(uns_fvuns_solution_write(&w, plot, path, 0.5, 2.0), 1);
  reader_t r(path);
  EXPECT_EQ(r.next<std::int32_t>(), 66051);
  EXPECT_EQ(r.name80(), padded("FIELDVIEW"));
  for (std::int32_t v : {3, 0, 2, 0}) EXPECT_EQ(r.next<std::int32_t>(), v);
  for (float v : {0.0f, 0.5f, 2.0f, 0.0f}) EXPECT_EQ(r.next<float>(), v);
  // 4 + 80 + 4 * 4 integers + 4 * 4 floats = 116 bytes; the 0.5 and 2.0 are the last two arguments
  // of the write call.
  EXPECT_EQ(r.at, 116u);
  EXPECT_EQ(r.next<std::int32_t>(), 1);
  EXPECT_EQ(r.next<std::int32_t>(), 3);
  for (const char* name : {"rank", "orig", "owner"}) EXPECT_EQ(r.name80(), padded(name));
  EXPECT_EQ(r.next<std::int32_t>(), 0);
  EXPECT_EQ(r.next<std::int32_t>(), 1001);
  const std::uint32_t n = w.zone->nnodes;
  EXPECT_EQ(r.next<std::int32_t>(), static_cast<std::int32_t>(n));
  EXPECT_EQ(r.next<std::int32_t>(), 1004);
  // Values are stored item by item, each over all nodes, in the order the items were added.
  for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(r.next<float>(), static_cast<float>(w.zone->rank + 1));
  for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(r.next<float>(), static_cast<float>(w.zone->grid.uns.node.data[i].orig));
  // Two cells on two ranks: the middle nodes are shared with the halo cell,
  // the far ones touch only the halo cell.
  const double own_x = w.zone->stack.cell[ZONE_CELL_X][0], halo_x = 2.0 - own_x;
  for (std::uint32_t i = 0; i < n; ++i) {
    const double x = zone_node_xyz(w.zone, i)[0];
    const bool own = std::abs(x - own_x) <= 0.5 || g_world_size == 1, halo = g_world_size > 1 && std::abs(x - halo_x) <= 0.5;
    // With the own cell at 0.5 on two ranks, nodes at x = 0 expect 1, at x = 1 expect 0.5 and at x
    // = 2 expect 0.25. On one rank every node expects 1. These values are exact in binary, so no
    // tolerance is needed.
    const float expected = own ? (halo ? 0.5f : 1.0f) : 0.25f;
    EXPECT_EQ(r.next<float>(), expected) << x;
  }
  EXPECT_EQ(r.next<std::int32_t>(), 1006);
  EXPECT_TRUE(r.done());
}

// An unwritable place: message 14, result 0, and the file written before
// stays as it was. What takes the temporary name is named itself.
TEST_F(Fieldview, FailedWriteKeepsThePreviousFile)
{
  const std::string path = rank_path("grid");
  ASSERT_EQ(uns_fvuns_grid_write(path, zone_zone(0), 0), 1);
  const auto size = fs::file_size(path);
  fs::create_directory(path + ".tmp");  // the temporary name is taken
  testing::internal::CaptureStderr();
  // This call asks for the halo cells too, so on two ranks a file that was replaced after all
  // would differ in size from the first one.
  EXPECT_EQ(uns_fvuns_grid_write(path, zone_zone(0), 1), 0);
  EXPECT_EQ(uns_fvuns_grid_write(dir + "/missing/grid", zone_zone(0), 0), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unable to open file:'" + path + ".tmp'"), std::string::npos) << err;
  // With the folder missing, the message names the final path, without the .tmp suffix.
  EXPECT_NE(err.find("unable to open file:'" + dir + "/missing/grid'"), std::string::npos) << err;
  EXPECT_EQ(fs::file_size(path), size);
  EXPECT_FALSE(fs::exists(dir + "/missing"));
}

// Items of models this build does not have are refused, naming the code
// (the mean-flow items bind: see test_plot_binding).
TEST_F(Fieldview, ItemsOfMissingModelsAreRefusedAtBinding)
{
  plot_t* plot = plot_ctor(1, "flow", "./", 1, 0, 0, PLOT_FORMAT_FVUNS);
  const struct {
    int code;
    const char* model;
  } cases[] = {{24, "equilibrium-gas"}, {27, "multi-component gas"}, {52, "ablation"},
               {56, "ablation"}, {62, "ablation"}, {63, "unknown plot"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(plot_add_variable(plot, c.code, 0, "x", "flow"), 1);
    testing::internal::CaptureStderr();
    // Only the item just added is bound, and the capture is opened anew for each case, so a
    // message cannot be credited to the wrong code.
    EXPECT_EQ(uns_plot_variable_bind(&plot->variables.back(), 0, 1), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("plot code " + std::to_string(c.code)), std::string::npos) << err;
    EXPECT_NE(err.find(c.model), std::string::npos) << err;
  }
  // Only the code is set, so the 'lim.r' in the message has to come from the code and not from the
  // item's own text.
  plot_variable_t lim{};
  lim.code = 28;
  testing::internal::CaptureStderr();
  EXPECT_EQ(uns_plot_variable_bind(&lim, 0, 1), 0);
  // The text is matched letter for letter, so the program's message and this string must change
  // together.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("'lim.r'; 'unavailale in current spatial order'"), std::string::npos);
  // The same item binds once the third argument, the spatial order, is 2; the refusal before it
  // leaves the item usable.
  EXPECT_EQ(uns_plot_variable_bind(&lim, 0, 2), 1);
  EXPECT_EQ(lim.location, PLOT_LOCATION_CELL);
  EXPECT_EQ(lim.cell_slot, 334);
}

}  // namespace
