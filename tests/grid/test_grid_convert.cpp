/*
 * Converts small STAR-CD grids written as text into binary files in a scratch directory, loads
 * them back and checks vertices, cells, patches, faces and adjacency. Two tables written by hand
 * pin down the exact numbering on two hexahedra; the generated grids are held to counting rules
 * that need no expected table. The cell and face helpers are tested first on bare arrays, without
 * files. The last tests convert one block of a grid and compare it with the whole conversion or
 * with hand-derived numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "grid/str2bin.h"
#include "grid/uns_cell.h"
#include "grid/uns_face.h"
#include "grid_files.h"
#include "star_grid.h"
#include "support/run_command.h"

using grid_test::load;
using star_test::shape_e;

namespace {

// gtest builds a new fixture for each test, so the prefixes "g" and "o" used throughout never meet
// files of another test. Within one test they are overwritten when a loop converts several grids.
class GridConvert : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("convert"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

void write_text(const std::string& path, const std::string& text)
{
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// Fixed columns: 15 for the number and 16 for each coordinate, which a negative value with a
// two-digit exponent fills completely, leaving no blank before it. A line takes 15 + 48 + 1 = 64
// characters, so 80 bytes hold it with its terminator.
std::string vrt_line(long n, double x, double y, double z)
{
  char b[80];
  std::snprintf(b, sizeof b, "%15ld%16.9e%16.9e%16.9e\n", n, x, y, z);
  return b;
}

// `at` adds up what snprintf returns, so each field starts where the previous one ended. Eight
// nodes give 15 + 72 + 9 + 1 = 97 characters, which fits the 160 bytes; a much longer list would
// not. The last column is the table number, which the block tests select by.
std::string cel_line(long n, std::initializer_list<long> v, long table = 1)
{
  char b[160];
  int at = std::snprintf(b, sizeof b, "%9ld      ", n);
  for (long x : v) at += std::snprintf(b + at, sizeof b - at, "%9ld", x);
  std::snprintf(b + at, sizeof b - at, "%9ld\n", table);
  return b;
}

}  // namespace

TEST(UnsCell, StarAndCgnsTetrahedronFaces)
{
  // The two records pad the same tetrahedron differently: the first repeats its third node before
  // the apex, the second only repeats the last node. Both must give four triangles, but with
  // different face order and winding, so the two expected tables can't be exchanged. A triangle
  // fills its fourth slot with its third node.
  std::uint32_t faces[6][4], counts[6], nf, nodes[8], nn;
  const std::uint32_t star[8] = {0, 1, 2, 2, 3, 3, 3, 3};
  ASSERT_EQ(uns_star_cell_faces(star, faces, counts, &nf, nodes, &nn), 1);
  EXPECT_EQ(nf, 4u);
  EXPECT_EQ(nn, 4u);
  const std::uint32_t star_expect[4][4] = {{0, 1, 2, 2}, {0, 1, 3, 3}, {0, 2, 3, 3}, {1, 2, 3, 3}};
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(counts[f], 3u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(faces[f][k], star_expect[f][k]);
  }
  const std::uint32_t cgns[8] = {0, 1, 2, 3, 3, 3, 3, 3};
  ASSERT_EQ(uns_cell_faces(cgns, faces, counts, &nf, nodes, &nn), 1);
  const std::uint32_t cgns_expect[4][4] = {{0, 2, 1, 1}, {0, 1, 3, 3}, {1, 2, 3, 3}, {2, 0, 3, 3}};
  for (int f = 0; f < 4; ++f)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(faces[f][k], cgns_expect[f][k]);
}

TEST(UnsCell, UnknownShapesAreRefused)
{
  // 99 is a marker no valid cell could produce. It must still be there after all six refused
  // calls, which shows that a refusal leaves both counts untouched.
  std::uint32_t faces[6][4], counts[6], nf = 99, nodes[8], nn = 99;
  const std::uint32_t same[8] = {5, 5, 5, 5, 5, 5, 5, 5};             // 1 run
  const std::uint32_t seven[8] = {0, 0, 1, 2, 3, 4, 5, 6};            // 7 runs
  const std::uint32_t three[8] = {0, 1, 2, 2, 2, 2, 2, 2};            // 3 runs
  for (const auto* record : {same, seven, three}) {
    EXPECT_EQ(uns_star_cell_faces(record, faces, counts, &nf, nodes, &nn), 0);
    EXPECT_EQ(uns_cell_faces(record, faces, counts, &nf, nodes, &nn), 0);
  }
  EXPECT_EQ(nf, 99u);
  EXPECT_EQ(nn, 99u);
}

TEST(UnsFace, MatchesAnyRotationAndRefusesAThirdCell)
{
  uns_face_index_t index;
  index.count.assign(4, 0);
  // `other` is `tri` started one node later: 0 2 1 read cyclically from 2 is 2 1 0. The winding is
  // the same, so this covers rotation and not reversal.
  const std::uint32_t tri[3] = {0, 2, 1}, other[3] = {2, 1, 0};
  // Counting comes before the build, and the build before the first add. Three slots are counted
  // because three adds follow, including the one that is refused.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(uns_face_count_slot(&index, 3, tri, "x"), 1);
  ASSERT_EQ(uns_face_index_build(&index, "x"), 1);
  std::vector<uns_face_rec_t> faces;
  EXPECT_EQ(uns_face_add(3, tri, &faces, 0, &index), UNS_FACE_NEW);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].node[3], 1u);  // the triangle repeats its third node
  EXPECT_EQ(faces[0].cell[1], UNS_NO_CELL);
  // The second cell fills the free side of the stored face. A further cell gets UNS_FACE_TAKEN and
  // must not replace the 7 already there.
  EXPECT_EQ(uns_face_add(3, other, &faces, 7, &index), UNS_FACE_MATCHED);
  EXPECT_EQ(faces[0].cell[1], 7u);
  EXPECT_EQ(uns_face_add(3, other, &faces, 8, &index), UNS_FACE_TAKEN);
  EXPECT_EQ(faces[0].cell[1], 7u);
}

// Two hexahedra sharing one face, every file compared word by word with
// what the layout says by hand.
TEST_F(GridConvert, TwoHexahedraExactFiles)
{
  // x runs fastest, so vertex n is 1 + i + 3j + 6k. The binary files count from 0: index 5 is the
  // point (2, 1, 0) and index 11 is (2, 1, 1), which the two coordinate checks below pick out.
  std::string vrt;
  long n = 0;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) vrt += vrt_line(++n, i, j, k);
  write_text(path("g.vrt"), vrt);
  write_text(path("g.cel"), cel_line(1, {1, 2, 5, 4, 7, 8, 11, 10}) + cel_line(2, {2, 3, 6, 5, 8, 9, 12, 11}));
  // Seven items per record: one skipped integer before the name.
  write_text(path("g.bnd"),
             "1 1 2 5 4 0 bottom\n2 2 3 6 5 0 bottom\n3 7 8 11 10 0 top\n4 8 9 12 11 0 top\n"
             "5 1 2 8 7 0 side\n6 2 3 9 8 0 side\n7 4 5 11 10 0 side\n8 5 6 12 11 0 side\n"
             "9 1 4 10 7 0 inlet\n10 3 6 12 9 0 outlet\n");
  ASSERT_EQ(str2bin_convert(path("g").c_str(), path("o").c_str()), 1);
  const auto g = load(path("o"));

  ASSERT_EQ(g.vrt.size(), 36u);
  EXPECT_EQ(g.vrt[3 * 5 + 0], 2.0);
  EXPECT_EQ(g.vrt[3 * 11 + 2], 1.0);
  ASSERT_EQ(g.cel.size(), 2u);
  const std::uint32_t cel0[8] = {0, 1, 4, 3, 6, 7, 10, 9};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(g.cel[0].v[k], cel0[k]);

  EXPECT_EQ(g.nam, "bottom\ntop\nside\ninlet\noutlet\n");
  ASSERT_EQ(g.bnd.size(), 10u);
  // Patches are numbered by first appearance of the name in the boundary file, so records sharing
  // a name share a number.
  const std::uint32_t patches[10] = {0, 0, 1, 1, 2, 2, 2, 2, 3, 4};
  for (int b = 0; b < 10; ++b) EXPECT_EQ(g.bnd[b].patch, patches[b]);
  EXPECT_EQ(g.bnd[8].node[1], 3u);

  // Numbers from 2 up in the cell pair are ghosts: the cell count plus the 0-based boundary
  // record. The face {0, 6, 7, 1} belongs to the fifth record, hence ghost 2 + 4 = 6. The only
  // pair without a ghost is {0, 1}, the shared face. Cell 0 brings its six faces first, then cell
  // 1 its remaining five.
  const uns_face_rec_t faces[11] = {
      {{0, 1, 4, 3}, {0, 2}},    {{0, 6, 7, 1}, {0, 6}},  {{0, 3, 9, 6}, {0, 10}},  {{10, 9, 6, 7}, {0, 4}},
      {{10, 4, 3, 9}, {0, 8}},   {{10, 7, 1, 4}, {0, 1}}, {{1, 2, 5, 4}, {1, 3}},   {{1, 7, 8, 2}, {1, 7}},
      {{11, 10, 7, 8}, {1, 5}},  {{11, 5, 4, 10}, {1, 9}}, {{11, 8, 2, 5}, {1, 11}}};
  ASSERT_EQ(g.fac.size(), 11u);
  for (int f = 0; f < 11; ++f) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g.fac[f].node[k], faces[f].node[k]) << "face " << f;
    EXPECT_EQ(g.fac[f].cell[0], faces[f].cell[0]) << "face " << f;
    EXPECT_EQ(g.fac[f].cell[1], faces[f].cell[1]) << "face " << f;
  }

  // The list starts with 12, two cells plus ten ghosts. Each of them follows in number order as a
  // neighbour count and the neighbours: cell 0 has 6, namely 2 6 10 4 8 1, in the order of its
  // faces above. A ghost has just one neighbour, the cell behind it.
  const std::vector<std::uint32_t> adj = {12, 6, 2, 6, 10, 4, 8, 1, 6, 0, 3, 7, 5, 9, 11, 1, 0, 1, 1, 1, 0,
                                          1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1};
  EXPECT_EQ(g.adj, adj);
  // One line per cell, and all columns agree because no cell has been reordered yet.
  EXPECT_EQ(g.cnv, "         0          0          0\n         1          1          1\n");
  // No finite-element system: no cell counts.
  EXPECT_FALSE(std::filesystem::exists(path("o.cnt+32")));
}

// Every interior face appears once with two cells, every boundary face once
// with its ghost, whatever the cell shape, the boundary layout and the grid.
TEST_F(GridConvert, GeneratedGridsHaveConsistentFaceTables)
{
  struct case_t {
    const char* name;
    star_test::grid_t grid;
    bool skip2;
  };
  std::vector<case_t> cases;
  const std::pair<const char*, shape_e> shapes[] = {
      {"hexa", shape_e::hexa}, {"prism", shape_e::prism}, {"tetra", shape_e::tetra}, {"pyramid", shape_e::pyramid}};
  for (const auto& [name, shape] : shapes) {
    cases.push_back({name, star_test::box(3, 2, 2, shape), true});
    cases.push_back({name, star_test::box(2, 2, 3, shape), false});
  }
  cases.push_back({"channel", star_test::channel(2, shape_e::hexa), true});
  cases.push_back({"wedge", star_test::wedge(2, shape_e::prism), false});

  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.skip2 ? " skip2" : " skip1"));
    star_test::write(c.grid, path("g"), c.skip2);
    ASSERT_EQ(str2bin_convert(path("g").c_str(), path("o").c_str()), 1);
    const auto g = load(path("o"));
    const std::uint32_t nc = static_cast<std::uint32_t>(c.grid.cells.size());
    const std::uint32_t nb = static_cast<std::uint32_t>(c.grid.boundaries.size());
    ASSERT_EQ(g.cel.size(), nc);
    ASSERT_EQ(g.bnd.size(), nb);
    ASSERT_EQ(g.vrt.size(), 3 * c.grid.vertices.size());

    std::size_t cell_faces = 0;
    for (const auto& cell : c.grid.cells) cell_faces += star_test::cell_faces(cell).size();
    // An interior face is counted by two cells, a boundary face by one cell and one record, so the
    // sum is twice the number of faces. For the 3 x 2 x 2 hexahedra: (72 + 32) / 2 = 52.
    ASSERT_EQ(g.fac.size(), (cell_faces + nb) / 2);

    std::vector<int> seen(nc + nb, 0);
    std::set<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (const auto& f : g.fac) {
      ASSERT_LT(f.cell[0], nc);
      ASSERT_LT(f.cell[1], nc + nb);
      ASSERT_NE(f.cell[0], f.cell[1]);
      ++seen[f.cell[0]];
      ++seen[f.cell[1]];
      // Stored in both directions, because the adjacency names a pair once from each side.
      edges.insert({f.cell[0], f.cell[1]});
      edges.insert({f.cell[1], f.cell[0]});
      // The face's nodes belong to both sides.
      for (int side = 0; side < 2; ++side) {
        // A set absorbs the repeated nodes with which prisms, tetrahedra, pyramids and triangles
        // fill their fixed-size records.
        std::set<std::uint32_t> own;
        if (f.cell[side] < nc)
          own.insert(g.cel[f.cell[side]].v, g.cel[f.cell[side]].v + 8);
        else
          own.insert(g.bnd[f.cell[side] - nc].node, g.bnd[f.cell[side] - nc].node + 4);
        for (std::uint32_t v : f.node) EXPECT_TRUE(own.count(v));
      }
    }
    for (std::uint32_t k = 0; k < nc; ++k) EXPECT_EQ(seen[k], int(star_test::cell_faces(c.grid.cells[k]).size()));
    for (std::uint32_t b = 0; b < nb; ++b) EXPECT_EQ(seen[nc + b], 1);

    // The adjacency lists exactly the face neighbours.
    ASSERT_EQ(g.adj[0], nc + nb);
    // `at` walks the whole list and is advanced by the counts it reads, so one wrong count shifts
    // everything after it. Ending exactly at the size shows that nothing is left over.
    std::size_t at = 1;
    for (std::uint32_t k = 0; k < nc + nb; ++k) {
      const std::uint32_t count = g.adj[at++];
      EXPECT_EQ(int(count), seen[k]);
      for (std::uint32_t j = 0; j < count; ++j) EXPECT_TRUE(edges.count({k, g.adj[at++]}));
    }
    EXPECT_EQ(at, g.adj.size());

    // Patch names as the generator gave them.
    std::vector<std::string> names;
    // Each name ends with a newline, and its position in the file is the patch number. `at` below
    // throws if a record points past the last name.
    for (std::size_t p = 0, q; (q = g.nam.find('\n', p)) != std::string::npos; p = q + 1)
      names.push_back(g.nam.substr(p, q - p));
    for (std::uint32_t b = 0; b < nb; ++b) EXPECT_EQ(names.at(g.bnd[b].patch), c.grid.boundaries[b].name);
  }
}

TEST_F(GridConvert, SameOutputWithTheInputPrefixAsOutput)
{
  star_test::write(star_test::box(2, 2, 1, shape_e::hexa), path("g"));
  ASSERT_EQ(str2bin_convert(path("g").c_str(), path("o").c_str()), 1);
  // This works because the output suffixes differ from .vrt, .cel and .bnd, so the text input
  // survives beside its own conversion.
  ASSERT_EQ(str2bin_convert(path("g").c_str(), path("g").c_str()), 1);
  for (const char* s : {".vrt+32", ".cel+32", ".bnd+32", ".fac+32", ".nam+32", ".adj+32", ".cnv"})
    EXPECT_EQ(kavex_test::read_file(path("o") + s), kavex_test::read_file(path("g") + s)) << s;
}

// ---- blocks ------------------------------------------------------------

namespace {

// Two hexahedra in x, cell 1 in table 1 and cell 2 in table 2, with the
// shared face listed as a boundary ("interface") so that each block closes.
star_test::grid_t two_blocks()
{
  star_test::grid_t g = star_test::box(2, 1, 1, shape_e::hexa);
  g.tables = {1, 2};
  // node numbers of the shared face x = 0.5: 2, 5, 8, 11
  g.boundaries.push_back({{2, 5, 11, 8}, "interface"});
  return g;
}

}  // namespace

TEST_F(GridConvert, BlockTwoKeepsOnlyItsVerticesInStarOrder)
{
  star_test::write(two_blocks(), path("g"));
  ASSERT_EQ(str2bin_convert_block(path("g").c_str(), path("o").c_str(), "2", nullptr), 1);
  const auto g = load(path("o"));
  const auto grid = two_blocks();
  // Cell 2 uses vertices 2 3 5 6 8 9 11 12 (x >= 0.5).
  const long used[8] = {2, 3, 5, 6, 8, 9, 11, 12};
  ASSERT_EQ(g.vrt.size(), 24u);
  for (int k = 0; k < 8; ++k)
    for (int a = 0; a < 3; ++a) EXPECT_EQ(g.vrt[3 * k + a], grid.vertices[used[k] - 1][a]);
  ASSERT_EQ(g.cel.size(), 1u);
  const std::uint32_t cel[8] = {0, 1, 3, 2, 4, 5, 7, 6};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(g.cel[0].v[k], cel[k]);
  // Six faces, each with a ghost numbered densely after the cell.
  ASSERT_EQ(g.bnd.size(), 6u);
  ASSERT_EQ(g.fac.size(), 6u);
  std::set<std::uint32_t> ghosts;
  for (const auto& f : g.fac) {
    EXPECT_EQ(f.cell[0], 0u);
    ghosts.insert(f.cell[1]);
  }
  EXPECT_EQ(ghosts, (std::set<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  // Every name of the boundary file is listed, also xmin which only block 1 has.
  EXPECT_NE(g.nam.find("xmin\n"), std::string::npos);
  EXPECT_NE(g.nam.find("interface\n"), std::string::npos);
}

TEST_F(GridConvert, MissingBlockIsReported)
{
  // The grid has tables 1 and 2 only, so block 3 selects no cell and the conversion must return 0.
  star_test::write(two_blocks(), path("g"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(str2bin_convert_block(path("g").c_str(), path("o").c_str(), "3", nullptr), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("file: '" + path("g.cel") + "', does not contain block: '3'"), std::string::npos) << err;
}

TEST_F(GridConvert, NoBlockGivesTheWholeGridConversion)
{
  star_test::write(star_test::box(2, 2, 2, shape_e::prism), path("g"));
  ASSERT_EQ(str2bin_convert_block(path("g").c_str(), path("a").c_str(), nullptr, nullptr), 1);
  ASSERT_EQ(str2bin_convert(path("g").c_str(), path("b").c_str()), 1);
  for (const char* s : {".vrt+32", ".cel+32", ".bnd+32", ".fac+32", ".nam+32", ".adj+32", ".cnv"})
    EXPECT_EQ(kavex_test::read_file(path("a") + s), kavex_test::read_file(path("b") + s)) << s;
}

TEST_F(GridConvert, BlockOfTheWholeGridEqualsTheWholeConversion)
{
  // With all cells in table 1 the selection drops nothing, so renumbering the vertices and ghosts
  // must change no byte.
  star_test::write(star_test::box(2, 2, 2, shape_e::tetra), path("g"));
  ASSERT_EQ(str2bin_convert_block(path("g").c_str(), path("a").c_str(), "1", nullptr), 1);
  ASSERT_EQ(str2bin_convert(path("g").c_str(), path("b").c_str()), 1);
  for (const char* s : {".vrt+32", ".cel+32", ".bnd+32", ".fac+32", ".nam+32", ".adj+32", ".cnv"})
    EXPECT_EQ(kavex_test::read_file(path("a") + s), kavex_test::read_file(path("b") + s)) << s;
}

TEST_F(GridConvert, DuplicateBoundaryRecordsInABlockKeepOneByOrientation)
{
  // The xmax face of block 2 listed twice more: oriented like the cell's face
  // the later record wins, oriented the other way the earlier one stays.
  for (bool same : {true, false}) {
    SCOPED_TRACE(same ? "same orientation" : "opposite orientation");
    // Built anew in each pass, since the records are changed below.
    auto grid = two_blocks();
    // Cell 2's xmax face in the STAR-CD table order is (6 5 1 2) of its slots:
    // vertices 12 9 3 6 -> winding from the smallest (3) goes on to 6.
    const std::array<long, 4> like = {3, 6, 12, 9}, unlike = {3, 9, 12, 6};
    const auto& rec = same ? like : unlike;
    // Replace the generator's record of that face and add a second one.
    for (auto& b : grid.boundaries)
      if (b.name == "xmax") b = {rec, "first"};
    grid.boundaries.push_back({rec, "second"});
    star_test::write(grid, path("g"));
    ASSERT_EQ(str2bin_convert_block(path("g").c_str(), path("o").c_str(), "2", nullptr), 1);
    const auto g = load(path("o"));
    // The added record makes seven for the six faces of block 2, so exactly one must be dropped.
    // The names then tell which of the two survived.
    ASSERT_EQ(g.bnd.size(), 6u);
    std::vector<std::string> names;
    for (std::size_t p = 0, q; (q = g.nam.find('\n', p)) != std::string::npos; p = q + 1)
      names.push_back(g.nam.substr(p, q - p));
    int first = 0, second = 0;
    for (const auto& b : g.bnd) {
      first += names[b.patch] == "first";
      second += names[b.patch] == "second";
    }
    EXPECT_EQ(first, same ? 0 : 1);
    EXPECT_EQ(second, same ? 1 : 0);
  }
}
