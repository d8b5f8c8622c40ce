// The converter mode "--star2metis" run through the real executable.
#include <gtest/gtest.h>

#include <filesystem>

#include "cgns_grid.h"
#include "grid_files.h"
#include "star_grid.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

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
  ASSERT_EQ(g.rnk.size(), 4u);
  EXPECT_EQ(g.rnk[0], 3u);
  EXPECT_LE(g.rnk[1], g.rnk[2]);
  EXPECT_LE(g.rnk[2], g.rnk[3]);
  for (const auto& n : kavex_test::list_dir(dir_)) EXPECT_EQ(n.find("~part"), std::string::npos) << n;
}

TEST_P(Star2Metis, FailureLeavesNoOutput)
{
  const auto bad = kavex_test::run_kavex(GetParam(), {"--star2metis", "g", "3", "out", "-ptype", "fast"}, dir_);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(kavex_test::count_occurrences(bad.err, "metis options: unknown ptype"), 1) << bad.err;
  // A broken cell file fails the conversion itself.
  std::string cel = kavex_test::read_file(dir_ + "/g.cel");
  cel.replace(cel.find('\n') + 20, 3, "abc");
  { std::FILE* f = std::fopen((dir_ + "/g.cel").c_str(), "w"); std::fputs(cel.c_str(), f); std::fclose(f); }
  const auto broken = kavex_test::run_kavex(GetParam(), {"--star2metis", "g", "3", "out"}, dir_);
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("bad file format: 'g.cel':2"), std::string::npos) << broken.err;
  for (const auto& n : kavex_test::list_dir(dir_)) EXPECT_EQ(n.rfind("out", 0), std::string::npos) << n;
}

TEST_P(Star2Metis, CgnsGridsToo)
{
  cgns_test::write({star_test::box(3, 3, 2, star_test::shape_e::tetra), star_test::box(1, 1, 1, star_test::shape_e::hexa)},
                   dir_ + "/c.cgns");
  const auto r = kavex_test::run_kavex(GetParam(), {"--cgns2metis", "c", "2", "cout"}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  const auto g = grid_test::load(dir_ + "/cout");
  EXPECT_EQ(g.cel.size(), 109u);  // every zone: 108 tetrahedra and one hexahedron
  EXPECT_EQ(g.rnk.size(), 3u);
  const auto missing = kavex_test::run_kavex(GetParam(), {"--cgns2metis", "none", "2", "nout"}, dir_);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(kavex_test::count_occurrences(missing.err, "not a proper CGNS file"), 1) << missing.err;
}

INSTANTIATE_TEST_SUITE_P(Ranks, Star2Metis, testing::Values(0, 2));
