// The converter mode "--star2metis" run through the real executable.
#include <gtest/gtest.h>

#include <filesystem>

#include "cgns_grid.h"
#include "grid_files.h"
#include "star_grid.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh text grid "g" of 4x3x2 boxes, each cut into six pyramids, 144 cells in
// all. The test parameter goes to run_kavex as its first argument.
class Star2Metis : public testing::TestWithParam<int> {
 protected:
  void SetUp() override
  {
    dir_ = kavex_test::make_temp_dir("star2metis");
    star_test::write(star_test::box(4, 3, 2, star_test::shape_e::pyramid), dir_ + "/g");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

}  // namespace

TEST_P(Star2Metis, ConvertsAndPartitions)
{
  const auto r = kavex_test::run_kavex(GetParam(), {"--star2metis", "g", "3", "out", "-ptype", "rb"}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("reorder metis: 3 [ranks]"), std::string::npos) << r.out;
  const auto g = grid_test::load(dir_ + "/out");
  EXPECT_EQ(g.cel.size(), 144u);
  // The number of parts plus one entry for each of the three. The check is fatal because the lines
  // below index up to entry 3.
  ASSERT_EQ(g.rnk.size(), 4u);
  EXPECT_EQ(g.rnk[0], 3u);
  // The per-part entries must not decrease. Equal neighbours are accepted, so the test does not
  // depend on how evenly the partitioner shares out the cells.
  EXPECT_LE(g.rnk[1], g.rnk[2]);
  EXPECT_LE(g.rnk[2], g.rnk[3]);
  for (const auto& n : kavex_test::list_dir(dir_)) EXPECT_EQ(n.find("~part"), std::string::npos) << n;
}

TEST_P(Star2Metis, FailureLeavesNoOutput)
{
  const auto bad = kavex_test::run_kavex(GetParam(), {"--star2metis", "g", "3", "out", "-ptype", "fast"}, dir_);
  EXPECT_EQ(bad.status, 1);
  // The count must be exactly 1, so a run with several ranks may not repeat the message.
  EXPECT_EQ(kavex_test::count_occurrences(bad.err, "metis options: unknown ptype"), 1) << bad.err;
  // A broken cell file fails the conversion itself.
  std::string cel = kavex_test::read_file(dir_ + "/g.cel");
  cel.replace(cel.find('\n') + 20, 3, "abc");
  { std::FILE* f = std::fopen((dir_ + "/g.cel").c_str(), "w"); std::fputs(cel.c_str(), f); std::fclose(f); }
  const auto broken = kavex_test::run_kavex(GetParam(), {"--star2metis", "g", "3", "out"}, dir_);
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("bad file format: 'g.cel - vertex 1 of the cell (columns 16-24)':2"), std::string::npos)
      << broken.err;
  for (const auto& n : kavex_test::list_dir(dir_)) EXPECT_EQ(n.rfind("out", 0), std::string::npos) << n;
}

TEST_P(Star2Metis, CgnsGridsToo)
{
  // Two zones of different shapes in one file: 3x3x2 boxes of six tetrahedra each, and a single
  // hexahedron. The command names the file without its ".cgns" ending.
  cgns_test::write({star_test::box(3, 3, 2, star_test::shape_e::tetra), star_test::box(1, 1, 1, star_test::shape_e::hexa)},
                   dir_ + "/c.cgns");
  const auto r = kavex_test::run_kavex(GetParam(), {"--cgns2metis", "c", "2", "cout"}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  const auto g = grid_test::load(dir_ + "/cout");
  EXPECT_EQ(g.cel.size(), 109u);  // every zone: 108 tetrahedra and one hexahedron
  // One count and two parts, as asked for by the "2" on the command line.
  EXPECT_EQ(g.rnk.size(), 3u);
  const auto missing = kavex_test::run_kavex(GetParam(), {"--cgns2metis", "none", "2", "nout"}, dir_);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(kavex_test::count_occurrences(missing.err, "not a proper CGNS file"), 1) << missing.err;
}

INSTANTIATE_TEST_SUITE_P(Ranks, Star2Metis, testing::Values(0, 2));

namespace {

// Converter-mode lines that must stop with a numbered message naming what
// the user wrote, status 1 on every rank, and no grid file or staged set
// left behind.
struct refused_mode_t {
  const char* what;
  std::vector<std::string> args;
  const char* message;
};

// The grid is kept at 2x2x2 = 8 cells so that a small split is already too fine: 3x1x3 asks for 9
// blocks.
class RefusedModes : public testing::TestWithParam<int> {
 protected:
  void SetUp() override
  {
    dir_ = kavex_test::make_temp_dir("refused-modes");
    star_test::write(star_test::box(2, 2, 2, star_test::shape_e::hexa), dir_ + "/g");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

}  // namespace

TEST_P(RefusedModes, StopCleanlyAndLeaveNothing)
{
  const refused_mode_t cases[] = {
      // 2^66 blocks: the product wraps to 0 in 64 bits and was divided by.
      {"split counts multiplying past 64 bits",
       {"--star2split", "g", "4194304", "4194304", "4194304", "out"},
       "err 0004: error in input: '4194304x4194304x4194304'; 'more blocks than the 8 cells of the grid'"},
      {"more split blocks than cells", {"--star2split", "g", "3", "1", "3", "out"},
       "err 0004: error in input: '3x1x3'; 'more blocks than the 8 cells of the grid'"},
      {"an output folder that does not exist", {"--star2metis", "g", "2", "nodir/o"},
       "err 0014: unable to open file:'nodir/o.vrt+32'"},
  };
  // The cases share one directory, so leftovers are looked for after each run, which ties a stray
  // file to the case that made it.
  for (const auto& c : cases) {
    const auto r = kavex_test::run_kavex(GetParam(), c.args, dir_);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
    EXPECT_EQ(kavex_test::count_occurrences(r.err, c.message), 1) << c.what << "\n" << r.err;
    for (const auto& n : kavex_test::list_dir(dir_)) {
      EXPECT_EQ(n.rfind("out", 0), std::string::npos) << c.what << ": " << n;
      EXPECT_EQ(n.find("~part"), std::string::npos) << c.what << ": " << n;
      // "~part" and "~split" mark the staged sets of the two modes. Both are looked for in every
      // case, whichever mode ran.
      EXPECT_EQ(n.find("~split"), std::string::npos) << c.what << ": " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ranks, RefusedModes, testing::Values(1, 4));
