// What a run checks of its output files at set-up, through whole runs on
// one and two ranks: a missing folder of any output (CGNS or FieldView
// plot, table, point cloud, monitor log) stops the run before its first
// iteration, with the message its first write would have given (44 for a
// CGNS plot, 14 for the others) and no restart written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "box_case.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

class SetupRuns : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("setup-runs"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(dir_, ignored);
  }
  std::string dir_;
};

TEST_P(SetupRuns, MissingOutputFolderStopsBeforeTheFirstIteration)
{
  const int ranks = GetParam();
  box_case::prepare_grid(dir_, star_test::shape_e::hexa, ranks);
  const struct {
    const char* lines;  // the output
    const char* solve;  // the words that fill it
    const char* system;
    const char* message;
  } cases[] = {
      {"--plot -name f -prefix nodir/sub/f- -cgns\n", "", "-plot f p", "err 0044: CGNS error: nodir/sub/f- No such file or directory"},
      {"--plot -name f -prefix nodir/f- -fvuns\n", "", "-plot f p", "err 0014: unable to open file:'nodir/f-'"},
      {"--table -name t -prefix nodir/t -bc xmin\n", "", "-table t p", "err 0014: unable to open file:'nodir/t.tbl'"},
      {"--pcd -name c -prefix nodir/c -pressure\n", "", "", "err 0014: unable to open file:'nodir/c.pcd'"},
      {"--log -name mon -prefix nodir/m-\n", "-log mon iter", "", "err 0014: unable to open file:'nodir/m-mon.log'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const auto r = box_case::run(ranks, dir_, box_case::input(1e5, c.lines, c.solve, c.system));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Average iteration time"), std::string::npos) << "iterations ran";
    EXPECT_FALSE(fs::exists(dir_ + "/restart"));
    EXPECT_FALSE(fs::exists(dir_ + "/nodir"));
  }
}

INSTANTIATE_TEST_SUITE_P(Ranks, SetupRuns, testing::Values(1, 2));

}  // namespace
