// "--lib" in a whole run of the program on two ranks: every process calls
// the entry point; a library that cannot be loaded stops the run at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

class LibraryRunTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("librun"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(LibraryRunTest, EveryRankCallsTheEntryPoint)
{
  const auto r = kavex_test::run_kavex(2, {"--lib", "-name", "tools", "-prefix", KAVEX_TEST_PLUGIN ":mark=called"}, dir_);
  int marks = 0;
  for (const std::string& name : kavex_test::list_dir(dir_))
    if (name.rfind("called-", 0) == 0) ++marks;
  EXPECT_EQ(marks, 2) << r.out << r.err;
  EXPECT_EQ(r.err.find("library"), std::string::npos) << r.err;
}

TEST_F(LibraryRunTest, MissingLibraryStopsTheRun)
{
  const auto r = kavex_test::run_kavex(2, {"--lib", "-name", "x", "-prefix", "/nonexistent/libx.so:a"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(kavex_test::count_occurrences(r.err, "err 0034: unable to open library:/nonexistent/libx.so:a\n"), 1)
      << r.err;
  // The passes after "--lib" never ran.
  EXPECT_EQ(r.err.find("no system of equations"), std::string::npos) << r.err;
}

TEST_F(LibraryRunTest, FailingEntryPointStopsTheRun)
{
  const auto r = kavex_test::run_kavex(2, {"--lib", "-name", "x", "-prefix", KAVEX_TEST_PLUGIN ":fail"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(kavex_test::count_occurrences(r.err, "err 0036: library ctor failed: "), 1) << r.err;
}

}  // namespace
