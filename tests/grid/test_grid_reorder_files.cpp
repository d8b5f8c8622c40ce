// The renumberings applied to converted grid files, and "--star2split".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "grid/bin_reorder_levels.h"
#include "grid/bin_reorder_snake.h"
#include "grid/bin_reorder_split.h"
#include "grid/str2bin.h"
#include "grid_files.h"
#include "star_grid.h"
#include "support/run_command.h"

namespace fs = std::filesystem;
using grid_test::grid_bin_t;

namespace {

// The two directions of one renumbering. new_of_old[k] is the new number of the cell that was
// stored at k, and old_of_new[k] is the old place of the cell now stored at k, so each undoes the
// other.
struct numbering_t {
  std::vector<std::uint32_t> new_of_old, old_of_new;
};

// The ".cnv" lines "k new(k) old(k)".
numbering_t read_cnv(const std::string& text)
{
  // Reading stops at the first triple that does not parse, so empty text gives two empty vectors.
  // The leading k must count up from 0 without gaps, because the position in the vectors stands in
  // for it.
  numbering_t n;
  std::istringstream in(text);
  long k, a, b;
  while (in >> k >> a >> b) {
    EXPECT_EQ(k, static_cast<long>(n.new_of_old.size()));
    n.new_of_old.push_back(static_cast<std::uint32_t>(a));
    n.old_of_new.push_back(static_cast<std::uint32_t>(b));
  }
  return n;
}

// Collapses the eight node slots of a cell into a set, so a node that fills several slots counts
// once. Slot order is lost, which suits the membership and shared-face checks.
std::set<std::uint32_t> nodes_of(const grid_test::cel_t& c) { return {c.v, c.v + 8}; }

// Gives each test its own temporary directory. prefix_ is the path the grid files share, to which
// a suffix such as ".cel+32" is added; the renumberings take this prefix and rewrite the files in
// place.
class reorder_files : public testing::Test {
 protected:
  void SetUp() override
  {
    dir_ = kavex_test::make_temp_dir("reorder");
    prefix_ = dir_ + "/g";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the grid as text files under "star", converts them to prefix_ and returns what was
  // loaded back. A second call replaces the grid, which a test can use to start afresh. The checks
  // here are EXPECT because gtest's ASSERT needs a function returning void.
  grid_bin_t convert(const star_test::grid_t& grid)
  {
    star_test::write(grid, dir_ + "/star");
    EXPECT_EQ(str2bin_convert((dir_ + "/star").c_str(), prefix_.c_str()), 1);
    return grid_test::load(prefix_);
  }

  // Everything a renumbering must keep: the other files unchanged, cells
  // moved as ".cnv" says, faces in their order with their cells renumbered,
  // and each face still a face of its cells.
  numbering_t expect_renumbered(const grid_bin_t& before, const grid_bin_t& after)
  {
    const std::size_t n = before.cel.size();
    EXPECT_EQ(after.vrt, before.vrt);
    EXPECT_EQ(after.adj, before.adj);
    EXPECT_EQ(after.nam, before.nam);
    EXPECT_EQ(after.bnd.size(), before.bnd.size());
    const numbering_t num = read_cnv(after.cnv);
    EXPECT_EQ(num.new_of_old.size(), n);
    for (std::uint32_t k = 0; k < n; ++k) {
      // Going from new to old and back must return k. This also rules out duplicates: if new cells
      // 2 and 5 both named old cell 1, new_of_old[1] could match just one of them.
      EXPECT_EQ(num.new_of_old[num.old_of_new[k]], k);
      // The eight nodes are compared slot by slot, so a cell may move but its own node order may
      // not change.
      EXPECT_TRUE(std::equal(after.cel[k].v, after.cel[k].v + 8, before.cel[num.old_of_new[k]].v)) << k;
    }
    EXPECT_EQ(after.fac.size(), before.fac.size());
    for (std::size_t f = 0; f < after.fac.size(); ++f) {
      for (int s = 0; s < 4; ++s) EXPECT_EQ(after.fac[f].node[s], before.fac[f].node[s]);
      for (int side = 0; side < 2; ++side) {
        const std::uint32_t c = before.fac[f].cell[side];
        // A number below n is a cell and must follow the renumbering; a value of n or above names
        // no cell and must stay as it was. With 12 cells, side value 5 becomes new_of_old[5],
        // while 12 or more is kept.
        EXPECT_EQ(after.fac[f].cell[side], c < n ? num.new_of_old[c] : c) << f;
        const std::uint32_t now = after.fac[f].cell[side];
        if (now >= n) continue;
        const auto cell = nodes_of(after.cel[now]);
        // Checked against the cells as now stored, so this catches cells and faces that were moved
        // by different numberings even if the file sizes agree.
        for (int s = 0; s < 4; ++s) EXPECT_TRUE(cell.count(after.fac[f].node[s])) << "face " << f;
      }
    }
    // The rewrite goes through this scratch name, and a successful run must not leave it behind.
    EXPECT_FALSE(fs::exists(prefix_ + ".tmp+32"));
    return num;
  }

  // Cell centres as one flat array: x, y and z of cell k are at 3k, 3k + 1 and 3k + 2.
  std::vector<double> centres(const grid_bin_t& g)
  {
    std::vector<double> c(3 * g.cel.size());
    for (std::size_t k = 0; k < g.cel.size(); ++k) bin_reorder_cell_centre(g.cel[k].v, g.vrt.data(), &c[3 * k]);
    return c;
  }

  std::string dir_, prefix_;
};

}  // namespace

TEST_F(reorder_files, SplitRenumbersByBlocks)
{
  const grid_bin_t before = convert(star_test::box(6, 4, 3, star_test::shape_e::prism));
  ASSERT_EQ(bin_reorder_split(prefix_.c_str(), 2, 2, 3), 1);
  const grid_bin_t after = grid_test::load(prefix_);
  expect_renumbered(before, after);
  EXPECT_TRUE(after.rnk.empty());
  // 144 cells in 12 blocks of 12; the two x-slabs lie on either side of x = 0.5.
  const std::vector<double> c = centres(after);
  // The x-slab varies slowest in the block numbering: the first six blocks, cells 0 to 71, have
  // centres below 0.5 and the other six lie above.
  for (std::size_t k = 0; k < after.cel.size(); ++k) EXPECT_EQ(c[3 * k] > 0.5, k >= 72) << k;
}

TEST_F(reorder_files, MetisSplitDeclaresOnePart)
{
  const grid_bin_t before = convert(star_test::box(3, 3, 3, star_test::shape_e::tetra));
  ASSERT_EQ(bin_reorder_metis_split(prefix_.c_str(), 3, 1, 1), 1);
  const grid_bin_t after = grid_test::load(prefix_);
  expect_renumbered(before, after);
  // The first entry is the number of parts and one entry per part follows. Though three blocks are
  // asked for, the file declares a single part.
  EXPECT_EQ(after.rnk, (std::vector<std::uint32_t>{1, 0}));
}

TEST_F(reorder_files, LevelsAndSnakesRenumberConsistently)
{
  struct step_t {
    const char* name;
    int (*run)(const char*);
  };
  // The lambdas capture nothing, so they convert to plain function pointers. They give the three
  // renumberings one signature by fixing their extra arguments.
  const step_t steps[] = {
      {"levels", [](const char* p) { return bin_reorder_levels(p, 3); }},
      {"snake", [](const char* p) { return bin_reorder_snake(p); }},
      {"split snake", [](const char* p) { return bin_reorder_split_snake(p, 2, 3, 1); }},
  };
  grid_bin_t before = convert(star_test::box(5, 4, 3, star_test::shape_e::pyramid));
  for (const step_t& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_EQ(s.run(prefix_.c_str()), 1);
    const grid_bin_t after = grid_test::load(prefix_);
    expect_renumbered(before, after);
    // The steps are chained on the same files. Each ".cnv" relates a step's result to its own
    // input, so the next comparison must start from this result and not from the first conversion.
    before = after;
  }
}

TEST_F(reorder_files, SnakeFollowsTheFaces)
{
  // A channel of cells stored in a scrambled order, an end cell first, is
  // walked end to end.
  star_test::grid_t g = star_test::box(12, 1, 1, star_test::shape_e::hexa);
  // Stored cell k is channel cell perm[k]. Stored cells 0 and 1 are channel cells 0 and 5, which
  // do not touch, so the stored order fails the face check below until it is renumbered.
  std::vector<std::size_t> perm = {0, 5, 11, 3, 8, 1, 10, 6, 2, 9, 4, 7};
  star_test::grid_t scrambled = g;
  for (std::size_t k = 0; k < perm.size(); ++k) scrambled.cells[k] = g.cells[perm[k]];
  const grid_bin_t before = convert(scrambled);
  ASSERT_EQ(bin_reorder_snake(prefix_.c_str()), 1);
  const grid_bin_t after = grid_test::load(prefix_);
  expect_renumbered(before, after);
  // Consecutive numbers share a face, from the cell stored first onwards.
  const std::vector<double> c = centres(after);
  EXPECT_EQ(c[0], centres(before)[0]);
  for (std::size_t k = 0; k + 1 < after.cel.size(); ++k) {
    std::set<std::uint32_t> shared;
    const auto a = nodes_of(after.cel[k]), b = nodes_of(after.cel[k + 1]);
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(shared, shared.end()));
    // Two hexahedra that share a whole face have exactly four nodes in common; an edge contact
    // would give two.
    EXPECT_EQ(shared.size(), 4u) << k;
  }
}

TEST_F(reorder_files, FailedRewriteLeavesTheGridIntact)
{
  convert(star_test::box(3, 2, 2, star_test::shape_e::hexa));
  const std::string cel = kavex_test::read_file(prefix_ + ".cel+32");
  const std::string fac = kavex_test::read_file(prefix_ + ".fac+32");
  // The scratch name is taken: the new cell file cannot be written there.
  fs::create_directory(prefix_ + ".tmp+32");
  testing::internal::CaptureStderr();
  EXPECT_EQ(bin_reorder_split(prefix_.c_str(), 2, 1, 1), 0);
  EXPECT_EQ(bin_reorder_snake(prefix_.c_str()), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("g.tmp+32"), std::string::npos) << err;
  EXPECT_EQ(kavex_test::read_file(prefix_ + ".cel+32"), cel);
  EXPECT_EQ(kavex_test::read_file(prefix_ + ".fac+32"), fac);
}

TEST_F(reorder_files, BadInputIsReported)
{
  convert(star_test::box(2, 2, 1, star_test::shape_e::hexa));
  // One way to damage a converted grid: spoil changes the files, run calls a renumbering that must
  // return 0, and message is a part of the text expected on stderr.
  struct case_t {
    const char* what;
    std::function<void()> spoil;
    std::function<int()> run;
    const char* message;
  };
  const std::string p = prefix_;
  const case_t cases[] = {
      {"no boundary file", [&] { fs::remove(p + ".bnd+32"); }, [&] { return bin_reorder_split(p.c_str(), 1, 1, 2); },
       "unable to open file:'"},
      {"node out of range",
       [&] {
         std::FILE* f = std::fopen((p + ".cel+32").c_str(), "r+b");
         const std::uint32_t bad = 999;
         // A cell takes eight 4-byte nodes, 32 bytes, so offset 40 is the third node of the second
         // cell. The 2x2x1 box has 3x3x2 = 18 nodes, which puts 999 out of range.
         std::fseek(f, 32 + 8, SEEK_SET);
         std::fwrite(&bad, 4, 1, f);
         std::fclose(f);
       },
       [&] { return bin_reorder_levels(p.c_str(), 2); }, "cel+ file points to out of range vertex"},
      {"seven neighbours",
       [&] {
         std::FILE* f = std::fopen((p + ".fac+32").c_str(), "ab");
         const std::uint32_t face[6] = {0, 1, 2, 3, 0, 1};
         // Six extra faces between cells 0 and 1, on top of the faces they already have, give
         // these cells more neighbours than the six sides of a hexahedron.
         for (int i = 0; i < 6; ++i) std::fwrite(face, 4, 6, f);
         std::fclose(f);
       },
       [&] { return bin_reorder_snake(p.c_str()); }, "bad file format: '"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    convert(star_test::box(2, 2, 1, star_test::shape_e::hexa));
    c.spoil();
    // Read after the damage, so the comparison below shows that the failed run itself changed
    // nothing.
    const std::string cel = kavex_test::read_file(p + ".cel+32");
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.run(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(kavex_test::read_file(p + ".cel+32"), cel);
  }
}

TEST_F(reorder_files, GridWithoutCellsStaysEmpty)
{
  for (const char* suffix : {".vrt+32", ".cel+32", ".bnd+32", ".fac+32"}) {
    std::FILE* f = std::fopen((prefix_ + suffix).c_str(), "wb");
    std::fclose(f);
  }
  // Empty input counts as success, even with eight blocks asked of zero cells. The calls run on
  // the same files, so each must also accept what the previous one wrote.
  EXPECT_EQ(bin_reorder_metis_split(prefix_.c_str(), 2, 2, 2), 1);
  EXPECT_EQ(bin_reorder_levels(prefix_.c_str(), 4), 1);
  EXPECT_EQ(bin_reorder_snake(prefix_.c_str()), 1);
  EXPECT_EQ(bin_reorder_split_snake(prefix_.c_str(), 1, 2, 1), 1);
  EXPECT_EQ(fs::file_size(prefix_ + ".cel+32"), 0u);
  EXPECT_EQ(kavex_test::read_file(prefix_ + ".cnv"), "");
}

namespace {

// Runs each test once per instantiated value, which goes to run_kavex as its first argument. The
// text grid "g" has 4x4x2 = 32 hexahedra, and commands run inside dir_, so names on the command
// line are relative.
class Star2Split : public testing::TestWithParam<int> {
 protected:
  void SetUp() override
  {
    dir_ = kavex_test::make_temp_dir("star2split");
    star_test::write(star_test::box(4, 4, 2, star_test::shape_e::hexa), dir_ + "/g");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

}  // namespace

TEST_P(Star2Split, ConvertsAndSplits)
{
  const auto r = kavex_test::run_kavex(GetParam(), {"--star2split", "g", "2", "2", "1", "out"}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kavex_test::count_occurrences(r.out, "reorder split: 2x2x1"), 1) << r.out;
  const grid_bin_t g = grid_test::load(dir_ + "/out");
  // Fatal on purpose, since the loop below indexes 32 cells.
  ASSERT_EQ(g.cel.size(), 32u);
  EXPECT_EQ(g.rnk, (std::vector<std::uint32_t>{1, 0}));
  // Blocks of 8 cells, one quarter of the box each.
  for (std::size_t k = 0; k < 32; ++k) {
    double c[3];
    bin_reorder_cell_centre(g.cel[k].v, g.vrt.data(), c);
    // The x half adds 2 and the y half adds 1, which is the block number. Cell 17 is in block 17 /
    // 8 = 2, so its centre must have x above 0.5 and y below.
    EXPECT_EQ((c[0] > 0.5 ? 2 : 0) + (c[1] > 0.5 ? 1 : 0), static_cast<int>(k / 8)) << k;
  }
  for (const auto& n : kavex_test::list_dir(dir_)) EXPECT_EQ(n.find("~split"), std::string::npos) << n;
}

TEST_P(Star2Split, WithoutOutputWritesBesideTheInput)
{
  // Three blocks are cut along a direction with two layers of cells, and 32 is not divisible by 3;
  // all cells must still arrive.
  const auto r = kavex_test::run_kavex(GetParam(), {"--star2split", "g", "1", "1", "3"}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(grid_test::load(dir_ + "/g").cel.size(), 32u);
}

TEST_P(Star2Split, FailureLeavesNoOutput)
{
  std::string bnd = kavex_test::read_file(dir_ + "/g.bnd");
  bnd.replace(0, 1, "7");  // boundary records must be numbered from 1
  {
    std::FILE* f = std::fopen((dir_ + "/g.bnd").c_str(), "w");
    std::fputs(bnd.c_str(), f);
    std::fclose(f);
  }
  const auto r = kavex_test::run_kavex(GetParam(), {"--star2split", "g", "2", "1", "1", "out"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad file format: 'g.bnd - boundary record ("), std::string::npos) << r.err;
  // rfind with position 0 matches only at the start of a name, so this asks that no file begins
  // with "out".
  for (const auto& n : kavex_test::list_dir(dir_)) EXPECT_EQ(n.rfind("out", 0), std::string::npos) << n;
}

INSTANTIATE_TEST_SUITE_P(Ranks, Star2Split, testing::Values(0, 2));
