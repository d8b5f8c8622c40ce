// Restart saves of the finite-volume run on four ranks: the header written
// twice under "-save.sequential", its fields read back by an independent
// reader, the field sets of the sequence, and failed saves (a file that
// cannot be created on one rank, a value that is not finite) that stop
// every rank and leave the previous set whole. The set left in
// "restart_driver/saved/" is what the loading tests on 1, 2 and 3 ranks read.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "restart_driver_fixture.h"

namespace {

using restart_driver::kRoot;
using restart_driver::kSaved;
namespace fs = std::filesystem;

std::vector<char> bytes_of(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

template <typename T>
T at(const std::vector<char>& b, std::size_t offset)
{
  T v{};
  if (offset + sizeof v <= b.size()) std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// Every file of the saved folder with its bytes: a failed save must leave
// them all as they were.
std::map<std::string, std::vector<char>> snapshot()
{
  std::map<std::string, std::vector<char>> files;
  for (const auto& e : fs::directory_iterator(kSaved))
    if (e.is_regular_file()) files[e.path().filename().string()] = bytes_of(e.path().string());
  return files;
}

class DriverSave : public restart_driver::Env {
 protected:
  void SetUp() override
  {
    restart_driver::Env::SetUp();
    if (g_world_rank == 0) {
      fs::remove_all(kRoot);
      fs::create_directories(kSaved);
      star_test::write(restart_driver::input_grid(), restart_driver::kInput);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(convert_and_read(kSaved), 1);
    set_paths(kSaved, "");
    g_dual_time = 1;
  }
  int save(std::uint32_t counter, int sequence)
  {
    return solver_restart_save(static_cast<unsigned>(sequence), counter, 1);
  }
  // An older, un-numbered set with other values (a restart from the latest
  // header must never read it), then the set of counter 40 with
  // "-save.sequential": what the loading tests read.
  void save_reference_sets()
  {
    fill_input(true, 1000);
    ASSERT_EQ(save(20, 0), 1);
    fill_input(true);
    g_solver.report.dualtime = 0.125;
    flow.res_ref = 3.5;
    flow.time = 2.25;
    testing::internal::CaptureStdout();
    ASSERT_EQ(save(40, 40), 1);
    saved_out = testing::internal::GetCapturedStdout();
  }
  std::string saved_out;
};

TEST_F(DriverSave, SequentialSaveWritesTheHeaderTwiceAndTheNumberedSet)
{
  save_reference_sets();
  if (g_world_rank == 0) {
    EXPECT_NE(saved_out.find("save: 40 iteration"), std::string::npos) << saved_out;
    const std::vector<char> header = bytes_of(kSaved + "40restart");
    EXPECT_EQ(bytes_of(kSaved + "restart"), header);
    ASSERT_EQ(header.size(), 20u + 40u + 40u);
    const std::uint32_t words[5] = {40, 40, 4, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(at<std::uint32_t>(header, 4 * i), words[i]) << i;
    EXPECT_EQ(at<double>(header, 20), 0.125);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(at<double>(header, 20 + 8 * i), 0.0);
    EXPECT_EQ(at<double>(header, 60), 3.5);
    EXPECT_EQ(at<double>(header, 68), 2.25);
    for (const char* name : {"body%%40-flow", "body%%40-flow+dual", "body%%40-flow@4", "body%%40-flow+dual@1",
                             "body-flow", "body-flow@1"})
      EXPECT_TRUE(fs::exists(kSaved + name)) << name;
    EXPECT_FALSE(fs::exists(kSaved + "20restart"));
    for (const auto& e : fs::directory_iterator(kSaved))
      EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
  }
}

// One rank cannot create its file (its name is taken by a folder, as in a
// folder without write permission): every rank fails with the message on
// that rank, nothing is renamed, no scratch file is left, the set saved
// before is whole. A value that is not finite fails the same way.
TEST_F(DriverSave, FailedSavesKeepThePreviousSet)
{
  save_reference_sets();
  const std::string blocked = kSaved + "body%%41-flow@4.tmp";
  if (g_world_rank == 0) fs::create_directory(blocked);
  MPI_Barrier(MPI_COMM_WORLD);
  std::map<std::string, std::vector<char>> before;
  if (g_world_rank == 0) before = snapshot();
  fill_input(false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(save(41, 41), 0);
  std::string err = testing::internal::GetCapturedStderr();
  if (g_world_rank == 3) EXPECT_NE(err.find("unable to open file:'" + blocked + "'"), std::string::npos) << err;
  MPI_Barrier(MPI_COMM_WORLD);
  if (g_world_rank == 0) {
    fs::remove(blocked);
    EXPECT_EQ(snapshot(), before);
  }
  MPI_Barrier(MPI_COMM_WORLD);

  fill_input(true, 7);
  if (g_world_rank == 1) view(zone_zone(0), ZONE_SET_DT1).of(0)[2] = std::nan("");
  testing::internal::CaptureStderr();
  EXPECT_EQ(save(42, 42), 0);
  err = testing::internal::GetCapturedStderr();
  if (g_world_rank == 1) EXPECT_NE(err.find("flow[7]: +nan at uns:                 body; cell:"), std::string::npos) << err;
  MPI_Barrier(MPI_COMM_WORLD);
  if (g_world_rank == 0) EXPECT_EQ(snapshot(), before);
}

}  // namespace
