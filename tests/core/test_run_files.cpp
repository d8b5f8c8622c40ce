// The three run files of the real program: created new by the run itself,
// never through a link planted under their names, and with a counter when
// another run of the same second already holds the names.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/small_disk.h"

namespace fs = std::filesystem;

namespace kavex_test {
namespace {

// The run-file stamps of the seconds around now: a run started by the test
// begins within them.
std::vector<std::string> stamps_around_now()
{
  std::vector<std::string> out;
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now - 1; t <= now + 10; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%F~%T", &local);
    out.push_back(text);
  }
  return out;
}

bool ends_with(const std::string& s, const std::string& end)
{
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The regular files of a folder with this suffix.
std::vector<std::string> run_files(const std::string& dir, const std::string& suffix)
{
  std::vector<std::string> out;
  for (const auto& n : list_dir(dir))
    if (ends_with(n, suffix) && fs::is_regular_file(fs::symlink_status(dir + "/" + n))) out.push_back(n);
  return out;
}

class RunFiles : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { dir_ = make_temp_dir("runfiles"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

}  // namespace

// Links to a file of the user's planted under the names the next run will
// take (".echo" was opened "wt" and cut the target to 6 bytes), and files of
// an earlier run of the same second: all stay as they were, and the run
// writes a set with a counter.
TEST_P(RunFiles, TakenNamesGetACounterAndStayUntouched)
{
  const std::string precious = "results of last night's run\n";
  { std::ofstream(dir_ + "/results.dat") << precious; }
  const struct {
    const char* what;
    bool link;
  } cases[] = {{"links to a file of the user", true}, {"files of another run", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& n : list_dir(dir_))
      if (n != "results.dat") fs::remove(dir_ + "/" + n);
    std::vector<std::string> planted;
    for (const std::string& stamp : stamps_around_now())
      for (const char* suffix : {".stdout", ".stderr", ".echo"}) {
        const std::string path = dir_ + "/" + stamp + suffix;
        if (c.link) fs::create_symlink("results.dat", path);
        else std::ofstream(path) << "another run\n";
        planted.push_back(path);
      }
    const command_result_t r = run_kavex(GetParam(), {"--n"}, dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir_ + "/results.dat"), precious);
    for (const auto& p : planted) {
      EXPECT_EQ(fs::is_symlink(p), c.link) << p;
      if (!c.link) EXPECT_EQ(read_file(p), "another run\n") << p;
    }
    const auto out = run_files(dir_, ".stdout"), echo = run_files(dir_, ".echo");
    // One new set, shared by every rank, named with the counter 2.
    ASSERT_EQ(out.size(), c.link ? 1u : planted.size() / 3 + 1) << r.out;
    std::string mine;
    for (const auto& n : out)
      if (n.find("~2.") != std::string::npos) mine = n;
    ASSERT_FALSE(mine.empty());
    const std::string base = mine.substr(0, mine.size() - 7);
    EXPECT_EQ(count_occurrences(read_file(dir_ + "/" + mine), "# Kavex version 2.60\n"), 1);
    EXPECT_NE(read_file(dir_ + "/" + base + ".echo").find("--n"), std::string::npos);
    EXPECT_EQ(echo.size(), out.size());
  }
}

// Runs started in one second used to share their run files: the second's
// echo replaced the first's and their outputs interleaved.
TEST_P(RunFiles, RunsStartedTogetherKeepTheirOwnFiles)
{
  auto start = [&] { return std::async(std::launch::async, [&] { return run_kavex(GetParam(), {"--n"}, dir_); }); };
  auto a = start(), b = start();
  EXPECT_EQ(a.get().status, 0);
  EXPECT_EQ(b.get().status, 0);
  const auto out = run_files(dir_, ".stdout"), echo = run_files(dir_, ".echo");
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(echo.size(), 2u);
  for (const auto& n : out) EXPECT_EQ(count_occurrences(read_file(dir_ + "/" + n), "# Kavex version 2.60\n"), 1) << n;
  for (const auto& n : echo) EXPECT_EQ(count_occurrences(read_file(dir_ + "/" + n), "--n"), 1) << n;
}

// Run files on a disk without a byte left: they can be created but not
// written. Every rank stops with status 1, and the terminal (which needs no
// disk) names the file that could not be written, once.
TEST_P(RunFiles, FullDiskNamesTheRunFileItCannotWrite)
{
  const small_disk_t disk(dir_ + "/disk", "size=1m");
  if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  disk.fill(0);
  const command_result_t r = run_kavex(GetParam(), {"--solve", "-save.path", "disk/", "--n"}, dir_);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(count_occurrences(r.err, "err 0017: unable to write file:'disk/"), 1) << r.err;
  const auto out = run_files(disk.path, ".stdout");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NE(r.err.find("disk/" + out[0] + "'"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Ranks, RunFiles, testing::Values(1, 4));

}  // namespace kavex_test
