// CGNS grids: round trips against the same grids written as STAR-CD, grids
// from the CGNS converter tools, zone selection and malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "cgns_grid.h"
#include "grid/cgns2bin.h"
#include "grid/str2bin.h"
#include "grid_files.h"
#include "star_grid.h"
#include "support/run_command.h"

namespace fs = std::filesystem;
using star_test::shape_e;

namespace {

// Gives each test its own temporary directory, removed afterwards. Tests write their input as
// c.cgns and read the converted grid back from the prefix oc, which each conversion in a test uses
// again.
class GridCgns : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("cgns"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& n) const { return dir_ + "/" + n; }

  // Returns the converter's result, 1 for success and 0 for a refused file. With all set it calls
  // the converter that takes every selected zone, otherwise the cluster one, which takes zone 1 of
  // base 1 when both names are null. The input is passed as "c", without the extension.
  int convert(const char* base = nullptr, const char* zone = nullptr, bool all = false)
  {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int ok = all ? cgns2bin_convert(path("c").c_str(), path("oc").c_str(), base, zone)
                       : cgns2bin_convert_block_zone(path("c").c_str(), path("oc").c_str(), base, zone);
    // The text is dropped, but the call is needed: it ends the capture, and GoogleTest allows only
    // one stdout capture at a time.
    testing::internal::GetCapturedStdout();
    // Replaced by each conversion, so a message check sees the output of the latest one only.
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  std::string dir_, err_;
};

}  // namespace

using grid_test::boundary_table;
using grid_test::cell_nodes;
using grid_test::face_table;
using grid_test::names_of;

TEST_F(GridCgns, RoundTripsMatchTheStarCdConversion)
{
  const std::pair<const char*, shape_e> shapes[] = {
      {"hexa", shape_e::hexa}, {"prism", shape_e::prism}, {"tetra", shape_e::tetra}, {"pyramid", shape_e::pyramid}};
  // Every shape is converted with both ways of giving the boundary faces, and each result is held
  // against the STAR-CD product of the same box.
  for (const auto& [name, shape] : shapes)
    for (bool element_range : {true, false}) {
      SCOPED_TRACE(std::string(name) + (element_range ? " ElementRange" : " PointRange"));
      const auto grid = star_test::box(3, 2, 2, shape);
      star_test::write(grid, path("s"));
      cgns_test::options_t o;
      o.element_range = element_range;
      cgns_test::write({grid}, path("c.cgns"), o);
      ASSERT_EQ(str2bin_convert(path("s").c_str(), path("os").c_str()), 1);
      ASSERT_EQ(convert(), 1) << err_;
      const auto s = grid_test::load(path("os")), c = grid_test::load(path("oc"));
      // The STAR-CD text holds ten digits, the CGNS file the doubles themselves.
      ASSERT_EQ(c.vrt.size(), s.vrt.size());
      for (std::size_t k = 0; k < c.vrt.size(); ++k) EXPECT_NEAR(c.vrt[k], s.vrt[k], 1e-9);
      EXPECT_EQ(cell_nodes(c), cell_nodes(s));
      EXPECT_EQ(boundary_table(c), boundary_table(s));
      EXPECT_EQ(face_table(c), face_table(s));
      EXPECT_EQ(c.cnv, s.cnv);
      // The CGNS slot layout: distinct nodes first, the last one repeated.
      if (shape == shape_e::prism) {
        // A prism has six distinct nodes, so slots 0 to 5 differ and slots 6 and 7 repeat slot 5.
        // Slots 2 and 3 differ too, whereas a STAR-CD prism repeats its third node in slot 3.
        EXPECT_EQ(c.cel[0].v[5], c.cel[0].v[6]);
        EXPECT_EQ(c.cel[0].v[6], c.cel[0].v[7]);
        EXPECT_NE(c.cel[0].v[2], c.cel[0].v[3]);
      }
    }
}

TEST_F(GridCgns, ZonesAreSelectedAndNumberedOneAfterAnother)
{
  const auto a = star_test::box(2, 1, 1, shape_e::hexa);
  const auto b = star_test::box(1, 1, 2, shape_e::tetra);
  cgns_test::write({a, b}, path("c.cgns"));
  // Default and "1": zone 1 of base 1 only.
  ASSERT_EQ(convert(), 1) << err_;
  // Zone 1 is the box of 2 x 1 x 1 hexahedra, hence two cells.
  EXPECT_EQ(grid_test::load(path("oc")).cel.size(), 2u);
  ASSERT_EQ(convert("1", "1"), 1) << err_;
  EXPECT_EQ(grid_test::load(path("oc")).cel.size(), 2u);

  // Every zone: nodes and cells of zone 2 after those of zone 1, one patch per name.
  ASSERT_EQ(convert(nullptr, nullptr, true), 1) << err_;
  const auto all = grid_test::load(path("oc"));
  ASSERT_EQ(all.cel.size(), a.cells.size() + b.cells.size());
  // vrt holds three coordinates per node.
  ASSERT_EQ(all.vrt.size(), 3 * (a.vertices.size() + b.vertices.size()));
  // Cell 2 is the first of zone 2, as zone 1 has cells 0 and 1. Test grids count nodes from 1 and
  // the converted grid from 0: with 12 vertices in zone 1, node 1 of zone 2 becomes 12 + 0 = 12.
  EXPECT_EQ(all.cel[2].v[0], std::uint32_t(a.vertices.size()) + std::uint32_t(b.cells[0][0] - 1));
  const auto names = names_of(all.nam);
  // The set drops repeated names, so equal sizes mean that no name occurs twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(all.bnd.size(), a.boundaries.size() + b.boundaries.size());

  // By name: the second zone alone.
  ASSERT_EQ(convert(nullptr, "Zone2"), 1) << err_;
  EXPECT_EQ(grid_test::load(path("oc")).cel.size(), b.cells.size());
  // A base name without a zone name takes all zones of that base, even through the cluster
  // converter; with both null it would take the first zone only.
  ASSERT_EQ(convert("Base", nullptr), 1) << err_;
  EXPECT_EQ(grid_test::load(path("oc")).cel.size(), a.cells.size() + b.cells.size());
  // A selection that matches nothing is an error, not an empty grid.
  EXPECT_EQ(convert(nullptr, "Zone9"), 0);
  EXPECT_NE(err_.find("no zone matches base/zone"), std::string::npos) << err_;
  EXPECT_EQ(convert("Other", nullptr), 0);
}

TEST_F(GridCgns, BoundaryNamesWithBlanksStayDistinct)
{
  auto grid = star_test::box(2, 1, 1, shape_e::hexa);
  // Reduces the box to two patch names that differ only after the blank, so a name cut at the
  // blank would merge them.
  for (auto& bnd : grid.boundaries) bnd.name = bnd.name == "xmin" ? "UserDefined 1" : "UserDefined 2";
  cgns_test::write({grid}, path("c.cgns"));
  ASSERT_EQ(convert(), 1) << err_;
  const auto g = grid_test::load(path("oc"));
  const auto names = names_of(g.nam);
  // The converted name has an underscore in place of the blank.
  EXPECT_NE(std::find(names.begin(), names.end(), "UserDefined_1"), names.end()) << g.nam;
  EXPECT_NE(std::find(names.begin(), names.end(), "UserDefined_2"), names.end()) << g.nam;
  int first = 0;
  for (const auto& b : g.bnd) first += names[b.patch] == "UserDefined_1";
  // The xmin side of a 2 x 1 x 1 box is a single quadrilateral, so exactly one face may carry the
  // first name.
  EXPECT_EQ(first, 1);
}

TEST_F(GridCgns, GridsFromTheAflr3ConverterTool)
{
  // Two hexahedra and their ten boundary quadrilaterals in five surfaces,
  // as the formatted AFLR3 file the tool reads.
  std::string text = "12 0 10 0 0 0 2\n";
  // Node number from grid indexes, counted from 1 with i running fastest: n(0, 0, 0) is 1 and n(2,
  // 1, 1) is 1 + 2 + 3 * 3 = 12. The coordinate loops below have to keep this order.
  auto n = [](int i, int j, int k) { return 1 + i + 3 * (j + 2 * k); };
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) text += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(k) + "\n";
  // quads and ids grow in step, as the file lists all faces first and then their surface numbers
  // in the same order. Both j sides share surface 3, which gives five surfaces for six sides. The
  // nodes of each face run so that its normal points out of the box.
  std::vector<std::array<int, 4>> quads;
  std::vector<int> ids;
  for (int i = 0; i < 2; ++i) {
    quads.push_back({n(i, 0, 0), n(i, 1, 0), n(i + 1, 1, 0), n(i + 1, 0, 0)}), ids.push_back(1);
    quads.push_back({n(i, 0, 1), n(i + 1, 0, 1), n(i + 1, 1, 1), n(i, 1, 1)}), ids.push_back(2);
    quads.push_back({n(i, 0, 0), n(i + 1, 0, 0), n(i + 1, 0, 1), n(i, 0, 1)}), ids.push_back(3);
    quads.push_back({n(i, 1, 0), n(i, 1, 1), n(i + 1, 1, 1), n(i + 1, 1, 0)}), ids.push_back(3);
  }
  quads.push_back({n(0, 0, 0), n(0, 0, 1), n(0, 1, 1), n(0, 1, 0)}), ids.push_back(4);
  quads.push_back({n(2, 0, 0), n(2, 1, 0), n(2, 1, 1), n(2, 0, 1)}), ids.push_back(5);
  for (const auto& q : quads)
    text += std::to_string(q[0]) + " " + std::to_string(q[1]) + " " + std::to_string(q[2]) + " " + std::to_string(q[3]) + "\n";
  for (int id : ids) text += std::to_string(id) + "\n";
  for (int i = 0; i < 2; ++i) {
    // The four nodes at k = 0 in a ring, then the four above them in the same order.
    const int h[8] = {n(i, 0, 0), n(i + 1, 0, 0), n(i + 1, 1, 0), n(i, 1, 0),
                      n(i, 0, 1), n(i + 1, 0, 1), n(i + 1, 1, 1), n(i, 1, 1)};
    for (int k = 0; k < 8; ++k) text += std::to_string(h[k]) + (k < 7 ? " " : "\n");
  }
  { std::FILE* f = std::fopen(path("box.ugrid").c_str(), "w"); std::fputs(text.c_str(), f); std::fclose(f); }
  const auto tool = kavex_test::run_command({"aflr3_to_cgns", "-f", "box.ugrid", "c.cgns"}, dir_);
  // Status 127 means that the command was not found. Without the converter tool there is no grid
  // to test, so the test is skipped; without cgnscheck below only that check is left out.
  if (tool.status == 127) GTEST_SKIP() << "aflr3_to_cgns (cgns-convert) is not installed";
  ASSERT_EQ(tool.status, 0) << tool.out << tool.err;
  const auto check = kavex_test::run_command({"cgnscheck", "c.cgns"}, dir_);
  if (check.status != 127) EXPECT_EQ(kavex_test::count_occurrences(check.out, "ERROR"), 0) << check.out;

  ASSERT_EQ(convert(), 1) << err_;
  const auto g = grid_test::load(path("oc"));
  EXPECT_EQ(g.cel.size(), 2u);
  EXPECT_EQ(g.bnd.size(), 10u);
  // Two hexahedra have 12 sides; the one they share is stored once, which leaves 10 boundary faces
  // and 1 interior face.
  EXPECT_EQ(g.fac.size(), 11u);
  // "UserDefined 1" .. "UserDefined 5": five distinct patches.
  EXPECT_EQ(names_of(g.nam).size(), 5u) << g.nam;
  int interior = 0;
  // The cells are 0 and 1, so a second cell below 2 means a face with a real cell on both sides.
  for (const auto& f : g.fac) interior += f.cell[1] < 2;
  EXPECT_EQ(interior, 1);
}

TEST_F(GridCgns, MalformedFilesAreRefused)
{
  struct case_t {
    const char* name;
    cgns_test::options_t options;
    const char* message;
  };
  std::vector<case_t> cases;
  // Each case starts from the default options and applies its own change, so the expected message
  // can be tied to that change.
  auto add = [&](const char* name, auto change, const char* message) {
    cgns_test::options_t o;
    change(o);
    cases.push_back({name, o, message});
  };
  add("single", [](auto& o) { o.single_precision = true; }, "Only double precision data is currently supported");
  add("2d", [](auto& o) { o.two_coordinates = true; }, "Only 3D data is currently supported");
  add("point list", [](auto& o) { o.point_list = true; }, "PointList");
  // Also switches to a point range, as the vertex location is tested with that form.
  add("vertex", [](auto& o) { o.element_range = false, o.vertex_location = true; }, "Only FaceCenter BCs");
  add("mixed", [](auto& o) { o.mixed = true; }, "Unsupported element type MIXED");
  // Without the last boundary element one outer cell face has no partner.
  add("hole", [](auto& o) { o.drop_last_boundary = true; }, "face without a matching cell or boundary element");
  const auto grid = star_test::box(2, 2, 1, shape_e::prism);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cgns_test::write({grid}, path("c.cgns"), c.options);
    EXPECT_EQ(convert(), 0);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    // The message has to name the file with its extension, although the converter was given the
    // path without it.
    EXPECT_NE(err_.find(path("c.cgns")), std::string::npos) << err_;
  }
  cgns_test::write_structured(path("c.cgns"));
  EXPECT_EQ(convert(), 0);
  EXPECT_NE(err_.find("Only unstructured zones are supported Block"), std::string::npos) << err_;
  { std::FILE* f = std::fopen(path("c.cgns").c_str(), "w"); std::fputs("not a grid\n", f); std::fclose(f); }
  EXPECT_EQ(convert(), 0);
  EXPECT_NE(err_.find("not a proper CGNS file"), std::string::npos) << err_;
  // A missing file is reported with the same message as a file in another format.
  fs::remove(path("c.cgns"));
  EXPECT_EQ(convert(), 0);
  EXPECT_NE(err_.find("not a proper CGNS file"), std::string::npos) << err_;
}
