// CGNS files as mesh generators and converter tools write them: several
// bases and zones, boundary sections before the cells, parent data, one
// section shared by two boundary conditions, the deprecated ElementRange
// node, curves and corners beside the faces; grids of the AFLR3 converter
// tool in every cell shape; and broken files.
#include <gtest/gtest.h>

#include <cgns_io.h>
#include <cgnslib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "cgns_grid.h"
#include "grid/cgns2bin.h"
#include "grid/str2bin.h"
#include "grid_files.h"
#include "star_grid.h"
#include "support/run_command.h"

namespace fs = std::filesystem;
using star_test::shape_e;

namespace {

class CgnsFiles : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("cgns_files"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& n) const { return dir_ + "/" + n; }

  // cgns2bin_convert (every selected zone) or the cluster converter.
  int convert(const char* base, const char* zone, bool all, const std::string& out = "oc")
  {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string in = path("c"), o = path(out);
    const int ok = all ? cgns2bin_convert(in.c_str(), o.c_str(), base, zone)
                       : cgns2bin_convert_block_zone(in.c_str(), o.c_str(), base, zone);
    testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }

  grid_test::grid_bin_t star(const star_test::grid_t& grid)
  {
    star_test::write(grid, path("s"));
    EXPECT_EQ(str2bin_convert(path("s").c_str(), path("os").c_str()), 1);
    return grid_test::load(path("os"));
  }

  // The file must be valid for the CGNS checker.
  void expect_valid(const std::string& file)
  {
    const auto check = kavex_test::run_command({"cgnscheck", file}, dir_);
    ASSERT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(kavex_test::count_occurrences(check.out, "ERROR"), 0) << check.out;
  }

  std::string dir_, err_;
};

void expect_same_grid(const grid_test::grid_bin_t& c, const grid_test::grid_bin_t& s)
{
  ASSERT_EQ(c.vrt.size(), s.vrt.size());
  for (std::size_t k = 0; k < c.vrt.size(); ++k) ASSERT_NEAR(c.vrt[k], s.vrt[k], 1e-9);
  EXPECT_EQ(grid_test::cell_nodes(c), grid_test::cell_nodes(s));
  EXPECT_EQ(grid_test::boundary_table(c), grid_test::boundary_table(s));
  EXPECT_EQ(grid_test::face_table(c), grid_test::face_table(s));
}

// Every patch of a grid renamed, as the CGNS file names it.
star_test::grid_t renamed(star_test::grid_t g, const std::function<std::string(const std::string&)>& name)
{
  for (auto& b : g.boundaries) b.name = name(b.name);
  return g;
}

}  // namespace

TEST_F(CgnsFiles, LayoutsOfGeneratorsConvertLikeTheStarCdGrid)
{
  struct case_t {
    const char* what;
    std::function<void(cgns_test::options_t&)> set;
    bool valid;  // for the checker
  };
  const case_t cases[] = {
      {"boundary elements first", [](auto& o) { o.faces_first = true; }, true},
      {"parent data", [](auto& o) { o.parent_data = true; }, true},
      {"boundary first with parent data", [](auto& o) { o.faces_first = o.parent_data = true; }, true},
      {"point range at face centres", [](auto& o) { o.element_range = false; }, true},
      {"curves and corners", [](auto& o) { o.bars = true; }, true},
      {"deprecated ElementRange nodes", [](auto& o) { o.deprecated_element_range = true; }, false},
  };
  for (shape_e shape : {shape_e::prism, shape_e::pyramid, shape_e::tetra, shape_e::hexa}) {
    const auto grid = star_test::box(3, 2, 2, shape);
    const auto s = star(grid);
    for (const case_t& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", shape " << static_cast<int>(shape));
      cgns_test::options_t o;
      c.set(o);
      cgns_test::write({grid}, path("c.cgns"), o);
      if (c.valid) expect_valid("c.cgns");
      for (bool all : {false, true}) {
        ASSERT_EQ(convert(nullptr, nullptr, all), 1) << err_;
        expect_same_grid(grid_test::load(path("oc")), s);
      }
    }
  }
}

TEST_F(CgnsFiles, OneSectionSharedByTwoBoundaryConditions)
{
  // Each patch section in two adjacent element ranges with their own
  // names; a patch of one face is one range of a single element.
  const auto grid = star_test::box(3, 1, 2, shape_e::prism);
  cgns_test::options_t o;
  o.split_bcs = true;
  cgns_test::write({grid}, path("c.cgns"), o);
  expect_valid("c.cgns");
  // The faces of each patch and shape, in file order: the first half keeps
  // the name.
  std::map<std::pair<std::string, bool>, std::vector<std::size_t>> groups;
  for (std::size_t k = 0; k < grid.boundaries.size(); ++k) {
    const auto& b = grid.boundaries[k];
    groups[{b.name, b.vertex[2] == b.vertex[3]}].push_back(k);
  }
  star_test::grid_t expected = grid;
  for (const auto& [key, faces] : groups)
    for (std::size_t i = (faces.size() + 1) / 2; i < faces.size(); ++i) expected.boundaries[faces[i]].name += "_b";
  const auto s = star(expected);
  for (bool all : {false, true}) {
    ASSERT_EQ(convert(nullptr, nullptr, all), 1) << err_;
    expect_same_grid(grid_test::load(path("oc")), s);
  }
}

TEST_F(CgnsFiles, BoundaryConditionsBelongToTheirZone)
{
  // The boundary elements of the second zone carry element numbers that the
  // ranges of the first zone also cover: each face takes a patch of its own zone.
  // (Zone 1: 54 cells, boundary elements 55 to 114; zone 2: one cell,
  // boundary elements 2 to 7, that is 56 to 61 after the 54 cells before.)
  const auto a = renamed(star_test::box(3, 3, 1, shape_e::tetra), [](const std::string& n) { return "a-" + n; });
  const auto b = renamed(star_test::box(1, 1, 1, shape_e::hexa), [](const std::string& n) { return "b-" + n; });
  cgns_test::write({a, b}, path("c.cgns"));
  expect_valid("c.cgns");
  ASSERT_EQ(convert(nullptr, nullptr, true), 1) << err_;
  const auto g = grid_test::load(path("oc"));
  const auto names = grid_test::names_of(g.nam);
  ASSERT_EQ(g.bnd.size(), a.boundaries.size() + b.boundaries.size());
  for (const auto& f : g.bnd) {
    const bool first_zone = f.node[0] < a.vertices.size();
    EXPECT_EQ(names.at(f.patch).substr(0, 2), first_zone ? "a-" : "b-") << names.at(f.patch);
  }
  // Each zone on its own gives the same faces as its STAR-CD twin.
  ASSERT_EQ(convert(nullptr, "Zone2", true), 1) << err_;
  expect_same_grid(grid_test::load(path("oc")), star(b));
}

TEST_F(CgnsFiles, BasesAndZonesAreSelectedByName)
{
  const auto a = star_test::box(2, 1, 1, shape_e::hexa);
  const auto b = star_test::box(1, 1, 1, shape_e::tetra);
  const auto c = star_test::box(1, 2, 1, shape_e::pyramid);
  cgns_test::write_bases({{"Wing", {a, b}}, {"Tail", {c}}}, path("c.cgns"));
  expect_valid("c.cgns");
  auto cells = [&] { return grid_test::load(path("oc")).cel.size(); };
  struct case_t {
    const char* base;
    const char* zone;
    bool all;
    std::size_t cells;
  };
  const case_t cases[] = {
      {nullptr, nullptr, false, a.cells.size()},                     // zone 1 of base 1
      {"1", "1", false, a.cells.size()},                             // the same, by number
      {nullptr, nullptr, true, a.cells.size() + b.cells.size() + c.cells.size()},
      {"Tail", nullptr, false, c.cells.size()},                      // a name goes through the selection
      {"Wing", "Zone2", true, b.cells.size()},
      {nullptr, "Zone1", true, a.cells.size() + c.cells.size()},     // Zone1 of both bases
  };
  for (const case_t& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.base ? k.base : "-") << "/" << (k.zone ? k.zone : "-"));
    ASSERT_EQ(convert(k.base, k.zone, k.all), 1) << err_;
    EXPECT_EQ(cells(), k.cells);
  }
  // Zone1 of both bases: the nodes of the tail come after those of the wing.
  ASSERT_EQ(convert(nullptr, "Zone1", true), 1);
  const auto g = grid_test::load(path("oc"));
  EXPECT_EQ(g.vrt.size(), 3 * (a.vertices.size() + c.vertices.size()));
  EXPECT_EQ(g.vrt[3 * a.vertices.size() + 1], c.vertices[0][1]);
  EXPECT_GE(g.cel[a.cells.size()].v[0], a.vertices.size());
  for (const auto& [base, zone] : std::vector<std::pair<const char*, const char*>>{
           {"Tail", "Zone2"}, {"tail", nullptr}, {nullptr, "Zone3"}}) {
    EXPECT_EQ(convert(base, zone, true), 0);
    EXPECT_NE(err_.find("no zone matches base/zone"), std::string::npos) << err_;
  }
}

namespace {

// The AFLR3 form of a STAR-CD test grid: formatted UGRID text with one
// surface number per patch name (1, 2, ... in order of first use).
std::string ugrid_of(const star_test::grid_t& g, std::vector<std::string>* surfaces)
{
  std::vector<const star_test::boundary_t*> tris, quads;
  for (const auto& b : g.boundaries) (b.vertex[2] == b.vertex[3] ? tris : quads).push_back(&b);
  std::vector<std::array<long, 8>> cells[4];  // tetrahedra, pyramids, prisms, hexahedra
  for (const auto& c : g.cells) {
    int runs = 1;
    for (int i = 0; i < 7; ++i) runs += c[i] != c[i + 1];
    cells[runs == 4 ? 0 : runs == 5 ? 1 : runs == 6 ? 2 : 3].push_back(c);
  }
  auto surface = [&](const std::string& name) {
    auto it = std::find(surfaces->begin(), surfaces->end(), name);
    if (it == surfaces->end()) it = surfaces->insert(surfaces->end(), name);
    return it - surfaces->begin() + 1;
  };
  for (const auto& b : g.boundaries) surface(b.name);
  std::ostringstream out;
  out.precision(17);
  out << g.vertices.size() << ' ' << tris.size() << ' ' << quads.size() << ' ' << cells[0].size() << ' '
      << cells[1].size() << ' ' << cells[2].size() << ' ' << cells[3].size() << '\n';
  for (const auto& v : g.vertices) out << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
  for (const auto* t : tris) out << t->vertex[0] << ' ' << t->vertex[1] << ' ' << t->vertex[2] << '\n';
  for (const auto* q : quads) out << q->vertex[0] << ' ' << q->vertex[1] << ' ' << q->vertex[2] << ' ' << q->vertex[3] << '\n';
  for (const auto* t : tris) out << surface(t->name) << '\n';
  for (const auto* q : quads) out << surface(q->name) << '\n';
  // STAR-CD slots of each shape, in the node order of the AFLR3 file (its
  // pyramid lists a base corner, the opposite one, the apex, then the
  // other two base corners).
  const std::vector<int> slots[4] = {{0, 1, 2, 4}, {0, 3, 4, 1, 2}, {0, 1, 2, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6, 7}};
  for (int s = 0; s < 4; ++s)
    for (const auto& c : cells[s]) {
      for (std::size_t k = 0; k < slots[s].size(); ++k) out << c[slots[s][k]] << (k + 1 < slots[s].size() ? ' ' : '\n');
    }
  return out.str();
}

}  // namespace

TEST_F(CgnsFiles, GridsOfTheAflr3ToolInEveryShape)
{
  for (shape_e shape : {shape_e::tetra, shape_e::pyramid, shape_e::prism, shape_e::hexa}) {
    SCOPED_TRACE(static_cast<int>(shape));
    const auto grid = star_test::box(3, 2, 2, shape, {2.0, 1.0, 0.5});
    std::vector<std::string> surfaces;
    std::ofstream(path("g.ugrid")) << ugrid_of(grid, &surfaces);
    const auto tool = kavex_test::run_command({"aflr3_to_cgns", "-f", "g.ugrid", "c.cgns"}, dir_);
    ASSERT_EQ(tool.status, 0) << tool.out << tool.err;
    expect_valid("c.cgns");
    ASSERT_EQ(convert(nullptr, nullptr, false), 1) << err_;
    // The tool names its own boundary conditions ("UserDefined 1", ...,
    // the blank becomes "_"): each patch of the grid must have become one of
    // them, face by face.
    const auto c = grid_test::load(path("oc"));
    std::map<std::vector<std::uint32_t>, std::string> patch_of;
    for (const auto& [nodes, name] : grid_test::boundary_table(c)) patch_of[nodes] = name;
    std::map<std::string, std::string> name_of;
    for (const auto& [nodes, name] : grid_test::boundary_table(star(grid))) {
      ASSERT_TRUE(patch_of.count(nodes));
      EXPECT_EQ(patch_of[nodes].rfind("UserDefined_", 0), 0u) << patch_of[nodes];
      const auto [it, fresh] = name_of.emplace(name, patch_of[nodes]);
      EXPECT_EQ(it->second, patch_of[nodes]) << name;
    }
    EXPECT_EQ(name_of.size(), surfaces.size());
    const auto expected = renamed(grid, [&](const std::string& n) { return name_of[n]; });
    expect_same_grid(c, star(expected));
  }
}

namespace {

// A small file written call by call, for the cases the test grids cannot make.
struct raw_file_t {
  int fn = 0, base = 0, zone = 0;
  explicit raw_file_t(const std::string& path, const char* zone_name = "Zone")
  {
    cgsize_t size[3] = {5, 2, 0};
    int c = 0;
    EXPECT_EQ(cg_open(path.c_str(), CG_MODE_WRITE, &fn), 0);
    EXPECT_EQ(cg_base_write(fn, "Base", 3, 3, &base), 0);
    EXPECT_EQ(cg_zone_write(fn, base, zone_name, size, CGNS_ENUMV(Unstructured), &zone), 0);
    const double x[5] = {0, 1, 0, 0, 1}, y[5] = {0, 0, 1, 0, 1}, z[5] = {0, 0, 0, 1, 1};
    cg_coord_write(fn, base, zone, CGNS_ENUMV(RealDouble), "CoordinateX", x, &c);
    cg_coord_write(fn, base, zone, CGNS_ENUMV(RealDouble), "CoordinateY", y, &c);
    cg_coord_write(fn, base, zone, CGNS_ENUMV(RealDouble), "CoordinateZ", z, &c);
  }
  void section(const char* name, CGNS_ENUMT(ElementType_t) type, cgsize_t first, std::vector<cgsize_t> conn)
  {
    int npe = 0, s = 0;
    cg_npe(type, &npe);
    EXPECT_EQ(cg_section_write(fn, base, zone, name, type, first, first + cgsize_t(conn.size()) / npe - 1, 0,
                               conn.data(), &s),
              0);
  }
  void bc(const char* name, cgsize_t first, cgsize_t last)
  {
    const cgsize_t range[2] = {first, last};
    int b = 0;
    EXPECT_EQ(cg_boco_write(fn, base, zone, name, CGNS_ENUMV(BCWall), CGNS_ENUMV(PointRange), 2, range, &b), 0);
    EXPECT_EQ(cg_boco_gridlocation_write(fn, base, zone, b, CGNS_ENUMV(FaceCenter)), 0);
  }
  ~raw_file_t() { cg_close(fn); }
};

// Two tetrahedra 1 2 3 4 and 2 3 4 5 with their six outer triangles.
const std::vector<cgsize_t> kTets = {1, 2, 3, 4, 2, 3, 5, 4};
const std::vector<cgsize_t> kTris = {1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 5, 4, 3, 4, 5, 2, 3, 5};

}  // namespace

TEST_F(CgnsFiles, BrokenFilesNameTheFileZoneAndSection)
{
  struct case_t {
    const char* what;
    std::function<void(raw_file_t&)> write;
    std::vector<const char*> messages;
  };
  const case_t cases[] = {
      {"complete",
       [](raw_file_t& f) {
         f.section("Tets", CGNS_ENUMV(TETRA_4), 1, kTets);
         f.section("Skin", CGNS_ENUMV(TRI_3), 3, kTris);
         f.bc("wall", 3, 8);
       },
       {}},
      {"face in no boundary condition",
       [](raw_file_t& f) {
         f.section("Tets", CGNS_ENUMV(TETRA_4), 1, kTets);
         f.section("Skin", CGNS_ENUMV(TRI_3), 3, kTris);
         f.bc("wall", 3, 7);
       },
       {"No matching BC for boundary element", "8 (zone 'Zone', section 'Skin')"}},
      {"node out of range",
       [](raw_file_t& f) {
         f.section("Tets", CGNS_ENUMV(TETRA_4), 1, {1, 2, 3, 4, 2, 3, 9, 4});
         f.section("Skin", CGNS_ENUMV(TRI_3), 3, kTris);
         f.bc("wall", 3, 8);
       },
       {"indexes internalu out of range", "zone 'Zone', section 'Tets'"}},
      {"quadratic cells",
       [](raw_file_t& f) {
         f.section("Tets", CGNS_ENUMV(TETRA_10), 1, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2});
       },
       {"Unsupported element type TETRA_10", "zone 'Zone', section 'Tets'"}},
      {"quadratic faces",
       [](raw_file_t& f) {
         f.section("Tets", CGNS_ENUMV(TETRA_4), 1, kTets);
         f.section("Skin", CGNS_ENUMV(TRI_6), 3, {1, 3, 2, 1, 3, 2});
       },
       {"Unsupported element type TRI_6", "zone 'Zone', section 'Skin'"}},
      {"face inside the grid",
       [](raw_file_t& f) {
         f.section("Tets", CGNS_ENUMV(TETRA_4), 1, kTets);
         f.section("Skin", CGNS_ENUMV(TRI_3), 3, kTris);
         f.section("Cut", CGNS_ENUMV(TRI_3), 9, {2, 3, 4});
         f.bc("wall", 3, 9);
       },
       {"bad file format: '"}},
      {"hole in the skin",
       [](raw_file_t& f) {
         f.section("Tets", CGNS_ENUMV(TETRA_4), 1, kTets);
         f.section("Skin", CGNS_ENUMV(TRI_3), 3, std::vector<cgsize_t>(kTris.begin(), kTris.end() - 3));
         f.bc("wall", 3, 7);
       },
       {"face without a matching cell or boundary element"}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path("c.cgns"));
    {
      raw_file_t f(path("c.cgns"));
      c.write(f);
    }
    for (bool all : {false, true}) {
      const int ok = convert(nullptr, nullptr, all);
      EXPECT_EQ(ok, c.messages.empty() ? 1 : 0) << err_;
      if (!c.messages.empty()) EXPECT_NE(err_.find(path("c.cgns")), std::string::npos) << err_;
      for (const char* m : c.messages) EXPECT_NE(err_.find(m), std::string::npos) << err_;
    }
  }
}

TEST_F(CgnsFiles, DamagedFilesAndUnwritableOutputFail)
{
  cgns_test::write({star_test::box(2, 2, 2, shape_e::hexa)}, path("c.cgns"));
  // The output directory does not exist.
  EXPECT_EQ(convert(nullptr, nullptr, false, "missing/oc"), 0);
  EXPECT_NE(err_.find("unable to open file:'" + path("missing/oc")), std::string::npos) << err_;
  // A file cut short: the library cannot read it.
  const std::string whole = kavex_test::read_file(path("c.cgns"));
  for (std::size_t length : {whole.size() / 2, std::size_t(600)}) {
    std::ofstream(path("c.cgns"), std::ios::binary | std::ios::trunc) << whole.substr(0, length);
    EXPECT_EQ(convert(nullptr, nullptr, false), 0);
    EXPECT_NE(err_.find("CGNS error: " + path("c.cgns")), std::string::npos) << err_;
  }
}

TEST_F(CgnsFiles, ConverterModeLeavesNothingOfAFailedConversion)
{
  {
    raw_file_t f(path("c.cgns"));
    f.section("Tets", CGNS_ENUMV(TETRA_4), 1, kTets);
    f.section("Skin", CGNS_ENUMV(TRI_3), 3, kTris);
    f.bc("wall", 3, 7);
  }
  const auto r = kavex_test::run_kavex(0, {"--cgns2metis", "c", "2", "out"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(kavex_test::count_occurrences(r.err, "No matching BC for boundary element"), 1) << r.err;
  for (const auto& n : kavex_test::list_dir(dir_)) EXPECT_EQ(n.rfind("out", 0), std::string::npos) << n;
}
