// Saving restart flow fields on four ranks: the ranges file and the data
// files read back by an independent reader, the names of the file sets, and
// a failed save that leaves the previous set in place. The set written here
// (folder "restart_saved/" of the test folder) is what the loading tests on
// one, two and three ranks read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "core/output_hooks.h"
#include "output/output_step.h"
#include "output/restart_field.h"
#include "restart_fixture.h"
#include "file_bytes.h"

namespace {

using file_bytes::at;
using file_bytes::bytes_of;

using restart_fixture::kNeq;
namespace fs = std::filesystem;

class Save : public restart_fixture::Env {};

TEST(RestartNames, EverySeparatorIsWritten)
{
  const struct {
    const char* prefix;
    const char* cluster;
    unsigned sequence;
    int kind;
    unsigned n;
    const char* name;
  } cases[] = {
      {"out/", "wing", 2, RESTART_DUAL, 0, "out/wing%%2-flow+dual"},
      {"out/", "wing", 2, RESTART_DUAL, 1, "out/wing%%2-flow+dual@1"},
      {"out/", "wing", 0, RESTART_SOLUTION, 0, "out/wing-flow"},
      {"out/", "wing", 12, RESTART_SOLUTION, 4, "out/wing%%12-flow@4"},
      {"", "a", 2, RESTART_SOLUTION, 0, "a%%2-flow"},  // never "a2-flow", the name of cluster a2
      {"", "a2", 0, RESTART_SOLUTION, 1, "a2-flow@1"},
      {"out/", "wing", 3, RESTART_GRID, 0, "out/wing%%3-flow+grid"},
      {"out/", "wing", 0, RESTART_GRID, 2, "out/wing-flow+grid@2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(restart_file_name(c.prefix, c.cluster, c.sequence, "flow", c.kind, c.n), c.name);
}

TEST_F(Save, SavedFilesHoldTheRangesAndOneRecordPerOwnCell)
{
  const std::string dir = zone_env::shared_dir("restart_save");
  const auto w = zone_env::write_shared(dir + "/box", restart_fixture::box(), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  if (g_world_rank == 0) fs::create_directories("restart_saved");
  MPI_Barrier(MPI_COMM_WORLD);
  set_paths("restart_saved/", "");
  fill(true);
  // Through the hook the time loop calls.
  output_step_install();
  ASSERT_EQ(output_restart_save(0, 100, 1), 1);

  if (g_world_rank == 0) {
    const std::vector<char> ranges = bytes_of("restart_saved/box-flow");
    ASSERT_EQ(ranges.size(), 12u + 8u * g_world_size);
    EXPECT_EQ(at<std::uint32_t>(ranges, 0), 32u);
    EXPECT_EQ(at<std::uint32_t>(ranges, 4), kNeq);
    EXPECT_EQ(at<std::uint32_t>(ranges, 8), static_cast<std::uint32_t>(g_world_size));
    // Every saved cell appears once, in the data file of a rank whose range holds it.
    std::map<std::uint32_t, int> seen;
    for (int r = 0; r < g_world_size; ++r) {
      const std::uint32_t lo = at<std::uint32_t>(ranges, 12 + 8 * r), hi = at<std::uint32_t>(ranges, 16 + 8 * r);
      const std::vector<char> data = bytes_of("restart_saved/box-flow@" + std::to_string(r + 1));
      const std::size_t record = 4 + 8 * kNeq;
      ASSERT_EQ(data.size() % record, 0u);
      for (std::size_t o = 0; o < data.size(); o += record) {
        const auto n = at<std::uint32_t>(data, o);
        EXPECT_GE(n, lo);
        EXPECT_LE(n, hi);
        ++seen[n];
        for (std::uint32_t k = 0; k < kNeq; ++k)
          EXPECT_TRUE(restart_fixture::same_bits(at<double>(data, o + 4 + 8 * k), restart_fixture::value(n, k, 0)));
      }
      // The dual set: 2V values per record, the last level first.
      const std::vector<char> dual = bytes_of("restart_saved/box-flow+dual@" + std::to_string(r + 1));
      ASSERT_EQ(dual.size(), data.size() / record * (4 + 16 * kNeq));
      if (!dual.empty()) {
        const auto n = at<std::uint32_t>(dual, 0);
        EXPECT_TRUE(restart_fixture::same_bits(at<double>(dual, 4), restart_fixture::value(n, 0, 1)));
        EXPECT_TRUE(restart_fixture::same_bits(at<double>(dual, 4 + 8 * kNeq), restart_fixture::value(n, 0, 2)));
      }
    }
    EXPECT_EQ(seen.size(), w.ncells);
    for (const auto& [n, count] : seen) EXPECT_EQ(count, 1) << n;
    EXPECT_FALSE(fs::exists("restart_saved/box-flow.tmp"));
    // The time levels' ranges file counts the system's equations too.
    const std::vector<char> dual_ranges = bytes_of("restart_saved/box-flow+dual");
    ASSERT_EQ(dual_ranges.size(), ranges.size());
    EXPECT_EQ(at<std::uint32_t>(dual_ranges, 4), kNeq);
    // The record of the renames is gone once every file is in place.
    EXPECT_FALSE(fs::exists("restart_saved/restart.pending"));
  }
}

// A save interrupted between its renames leaves its record: every file it
// lists is read from "<name>.tmp" while that is there, and the next save
// first puts them in place and removes the record.
TEST_F(Save, InterruptedRenamesAreReadFromTheRecordAndCompletedByTheNextSave)
{
  const std::string dir = zone_env::shared_dir("restart_pending");
  zone_env::write_shared(dir + "/box", restart_fixture::box(), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  set_paths(dir + "/", dir + "/");
  fill(true);
  ASSERT_EQ(restart_save_cluster(&flow, cluster_cluster(0), 0, RESTART_SOLUTION), 1);
  // A save killed after the data file of rank 0 was renamed: the others and
  // the ranges file are still staged, and the final names hold what an
  // earlier save left there (here: nothing a load could use).
  if (g_world_rank == 0) {
    std::ofstream record(dir + "/restart.pending");
    record << "box-flow\n";
    for (int r = 1; r <= g_world_size; ++r) record << "box-flow@" << r << "\n";
    for (int r = 2; r <= g_world_size + 1; ++r) {
      const std::string name = dir + (r <= g_world_size ? "/box-flow@" + std::to_string(r) : "/box-flow");
      fs::rename(name, name + ".tmp");
      std::ofstream(name, std::ios::binary) << "stale";
    }
  }
  MPI_Barrier(MPI_COMM_WORLD);
  restart_pending_forget();
  EXPECT_EQ(restart_load_source(dir + "/box-flow"), dir + "/box-flow.tmp");
  EXPECT_EQ(restart_load_source(dir + "/box-flow@1"), dir + "/box-flow@1");  // renamed already
  EXPECT_EQ(restart_load_source(dir + "/other"), dir + "/other");             // not listed
  fill(false);
  ASSERT_EQ(mpi_and_reduce(PARALLEL_ALL, restart_load_cluster(&flow, cluster_cluster(0), RESTART_SOLUTION)), 1);
  EXPECT_EQ(mismatches(0, 1, [](std::uint32_t n) { return n; }), 0);
  // The next save completes the renames before it stages anything: the
  // record goes, and the final names load without it.
  ASSERT_EQ(restart_pending_complete(), 1);
  if (g_world_rank == 0) {
    EXPECT_FALSE(fs::exists(dir + "/restart.pending"));
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  }
  MPI_Barrier(MPI_COMM_WORLD);
  restart_pending_forget();
  fill(false);
  ASSERT_EQ(mpi_and_reduce(PARALLEL_ALL, restart_load_cluster(&flow, cluster_cluster(0), RESTART_SOLUTION)), 1);
  EXPECT_EQ(mismatches(0, 1, [](std::uint32_t n) { return n; }), 0);
}

// A save into a folder that does not exist fails on every rank and leaves
// the set saved before untouched.
TEST_F(Save, FailedSaveKeepsThePreviousSet)
{
  const std::string dir = zone_env::shared_dir("restart_fail");
  zone_env::write_shared(dir + "/box", restart_fixture::box(), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  set_paths(dir + "/", "");
  fill(true);
  ASSERT_EQ(restart_save_cluster(&flow, cluster_cluster(0), 0, RESTART_SOLUTION), 1);
  const std::vector<char> before = bytes_of(dir + "/box-flow@1");
  // Rank 0's data file cannot be created: its name is taken by a folder.
  if (g_world_rank == 0) fs::create_directory(dir + "/box-flow@1.tmp");
  MPI_Barrier(MPI_COMM_WORLD);
  fill(false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(restart_save_cluster(&flow, cluster_cluster(0), 0, RESTART_SOLUTION), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  if (g_world_rank == 0) EXPECT_NE(err.find("unable to open file:'" + dir + "/box-flow@1.tmp'"), std::string::npos) << err;
  EXPECT_EQ(bytes_of(dir + "/box-flow@1"), before);
  // Each rank removes its own scratch file after the ranks agreed on the
  // failure: wait for all of them before looking at another rank's.
  MPI_Barrier(MPI_COMM_WORLD);
  if (g_world_size > 1) EXPECT_FALSE(fs::exists(dir + "/box-flow@2.tmp"));
}

}  // namespace
