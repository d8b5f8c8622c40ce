// What a whole run writes where someone planted a symbolic link, and what a
// save does with a record of renames it did not write, on two ranks:
// - a link under the temporary name of a save file (the header, a ranges
//   file, a rank's data file), of a table, of a plot layout, or under the
//   name of a monitor log or of "global.log", to a file of the user's:
//   the run stops with status 1 and a message naming the link, and the file
//   it points at is as it was;
// - a temporary an earlier run left as a plain file is replaced;
// - a pending record naming a file outside the save set ("../elsewhere/notes")
//   stops the save with message 18 naming the record and its line, and
//   nothing it lists is renamed;
// - a FIFO at the name of a monitor log or of "global.log" stops every rank
//   at once with message 14 naming it (on 1, 2 and 4 ranks).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "box_case.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

const char* const kPrecious = "results of last night's run\n";

// A monitor log, a table and a FieldView plot beside the save.
std::string with_outputs()
{
  return box_case::input(1e5, "--log -name mon -prefix ./\n--table -name t -prefix ./t -bc xmin\n"
                              "--plot -name f -prefix ./f- -fvuns\n",
                         "-log mon iter", "-table t p -plot f p");
}

class LinkRuns : public testing::TestWithParam<int> {
 protected:
  void SetUp() override
  {
    dir_ = kavex_test::make_temp_dir("link-runs");
    box_case::prepare_grid(dir_ + "/case", star_test::shape_e::hexa, GetParam());
    std::ofstream(dir_ + "/precious") << kPrecious;
  }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(dir_, ignored);
  }
  // Removes what an earlier case left in the case folder.
  void clean_outputs()
  {
    for (const std::string& name : kavex_test::list_dir(dir_ + "/case"))
      if (name.rfind("box", 0) != 0 || name.find(".tmp") != std::string::npos || name.find("-flow") != std::string::npos)
        if (name != "case.inp") fs::remove_all(dir_ + "/case/" + name);
  }
  std::string dir_;
};

TEST_P(LinkRuns, LinkWhereAnOutputGoesStopsTheRunAndLeavesItsTarget)
{
  const int ranks = GetParam();
  const struct {
    const char* name;   // where the link is planted
    const char* named;  // as the message names it
    bool at_start;      // refused before the first iteration (the logs)
  } links[] = {
      {"restart.tmp", "restart.tmp", false},
      {"box-flow.tmp", "box-flow.tmp", false},
      {"box-flow@1.tmp", "box-flow@1.tmp", false},
      {"t.tbl.tmp", "./t.tbl.tmp", false},
      {"f-box-grid.fvlayout.tmp", "./f-box-grid.fvlayout.tmp", false},
      {"mon.log", "./mon.log", true},
      {"global.log", "global.log", true},
  };
  for (const auto& l : links) {
    SCOPED_TRACE(l.name);
    clean_outputs();
    const std::string link = dir_ + "/case/" + l.name;
    fs::create_symlink("../precious", link);
    const auto r = box_case::run(ranks, dir_ + "/case", with_outputs());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(std::string("err 0014: unable to open file:'") + l.named + "'"), std::string::npos)
        << r.err;
    EXPECT_EQ(kavex_test::read_file(dir_ + "/precious"), kPrecious) << "written through the link";
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(dir_ + "/case/restart")) << "the save was completed";
    if (l.at_start) {
      EXPECT_EQ(r.out.find("Average iteration time"), std::string::npos) << "iterations ran";
    }
    fs::remove(link);
  }
}

// A temporary a killed run left is a plain file of ours: the next save
// writes its own in its place.
TEST_P(LinkRuns, StaleTemporaryIsReplaced)
{
  clean_outputs();
  for (const char* name : {"restart.tmp", "box-flow.tmp", "box-flow@1.tmp", "t.tbl.tmp"})
    std::ofstream(dir_ + "/case/" + name) << "left by a killed run\n";
  const auto r = box_case::run(GetParam(), dir_ + "/case", with_outputs());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* name : {"restart", "box-flow", "box-flow@1", "t.tbl"}) {
    EXPECT_TRUE(fs::exists(dir_ + "/case/" + name)) << name;
    EXPECT_FALSE(fs::exists(dir_ + "/case/" + name + std::string(".tmp"))) << name;
  }
}

// The record of a save's renames lists files of the save set under the save
// path; a record that names anything else is refused before a rename.
TEST_P(LinkRuns, PendingRecordNamingOtherFilesIsRefused)
{
  const std::string elsewhere = dir_ + "/elsewhere";
  fs::create_directories(elsewhere);
  const struct {
    const char* what;
    std::string listed;  // the record, one name a line
    long line;           // the line refused
  } records[] = {
      {"a file of another folder", "../elsewhere/notes\n", 1},
      {"the same after names of the set", "box-flow\nbox-flow@1\n../elsewhere/notes\n", 3},
      {"a path through the save folder", "sub/../../elsewhere/notes\n", 1},
      {"an absolute path", elsewhere + "/notes\n", 1},
      {"a file of the folder outside the set", "kavex.lock\n", 1},
  };
  for (const auto& c : records) {
    SCOPED_TRACE(c.what);
    clean_outputs();
    std::ofstream(elsewhere + "/notes") << kPrecious;
    std::ofstream(elsewhere + "/notes.tmp") << "REPLACEMENT\n";
    std::ofstream(dir_ + "/case/restart.pending") << c.listed;
    const auto r = box_case::run(GetParam(), dir_ + "/case", with_outputs());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("err 0018: bad file format: 'restart.pending':" + std::to_string(c.line)), std::string::npos)
        << r.err;
    EXPECT_EQ(kavex_test::read_file(elsewhere + "/notes"), kPrecious);
    EXPECT_TRUE(fs::exists(elsewhere + "/notes.tmp"));
    EXPECT_TRUE(fs::exists(dir_ + "/case/restart.pending")) << "the record was removed";
    EXPECT_FALSE(fs::exists(dir_ + "/case/restart"));
    fs::remove(dir_ + "/case/restart.pending");
  }
}

// A record of this program's own names, numbered saves and time levels
// included, is completed as before: the listed files in place, the record gone.
TEST_P(LinkRuns, PendingRecordOfTheSaveSetIsCompleted)
{
  clean_outputs();
  std::ofstream(dir_ + "/case/box%%3-flow+dual@1.tmp") << "staged\n";
  std::ofstream(dir_ + "/case/restart.pending") << "3restart\nrestart\nbox%%3-flow+dual@1\nbox-flow\n";
  const auto r = box_case::run(GetParam(), dir_ + "/case", with_outputs());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(kavex_test::read_file(dir_ + "/case/box%%3-flow+dual@1"), "staged\n");
  EXPECT_FALSE(fs::exists(dir_ + "/case/restart.pending"));
}

// Two ranks: every rank stops together, and rank 0's files are one of several.
INSTANTIATE_TEST_SUITE_P(Ranks, LinkRuns, testing::Values(2));

// A FIFO at the name of a monitor log or of "global.log" (appended to, so
// never replaced) is refused before the first iteration on every rank count:
// an open that waited for a reader held every rank for ever.
class FifoAtLogRuns : public LinkRuns {};

TEST_P(FifoAtLogRuns, FifoAtALogStopsEveryRankAtOnce)
{
  const struct {
    const char* name;   // where the FIFO is made
    const char* named;  // as the message names it
  } logs[] = {{"mon.log", "./mon.log"}, {"global.log", "global.log"}};
  for (const auto& l : logs) {
    SCOPED_TRACE(l.name);
    clean_outputs();
    const std::string fifo = dir_ + "/case/" + l.name;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto r = box_case::run(GetParam(), dir_ + "/case", with_outputs(), {}, {}, 60);
    EXPECT_EQ(r.status, 1) << "(-1: the run hung)\n" << r.out << r.err;
    EXPECT_NE(r.err.find(std::string("err 0014: unable to open file:'") + l.named + "'"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Average iteration time"), std::string::npos) << "iterations ran";
    EXPECT_FALSE(fs::exists(dir_ + "/case/restart"));
    fs::remove(fifo);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranks, FifoAtLogRuns, testing::Values(1, 2, 4));

}  // namespace
