// Cell-storage dumps on real ranks: the files of a save read back by an
// independent reader, a load that restores the own cells, the comparison
// that finds a changed value and stops every rank (not one), missing and
// short files reported, and the tagged developer dumps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "solver/solver_dump.h"
#include "zone/zone_sweep.h"
#include "zone_env.h"

namespace {

namespace fs = std::filesystem;

// Checks the cell dumps by writing real files for a small box grid split over the ranks and
// reading them back. The fixture reads the grid, builds the file names each test expects, and
// clears the environment variables that switch the prefix-based dumps on. Tests then change the
// zone's arrays in place between a save and a load or comparison, so the order of those steps
// matters. Load and comparison results pass through a reduction where a single rank's fault must
// reach all, which means every rank has to make the same calls.
std::vector<double> doubles_of(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<double> v(bytes.size() / sizeof(double));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof(double));
  return v;
}

class Dump : public zone_env::Env {
 protected:
  std::string dir, prefix;
  void SetUp() override
  {
    zone_env::Env::SetUp();
    dir = zone_env::shared_dir("dump");
    zone_env::write_shared(dir + "/box", grid_fixture::make_box(4, 3, 2, grid_fixture::shape::hexa), g_world_size);
    ASSERT_EQ(read(dir + "/box"), 1);
    prefix = dir + "/run";
  }
  // The variables belong to the process, so one left set would leak into the next test; the save
  // test starts by relying on them being unset.
  void TearDown() override
  {
    for (const char* v : {"KAVEX_DUMP_LOAD", "KAVEX_DUMP_SAVE", "KAVEX_DUMP_TEST"}) unsetenv(v);
    zone_env::Env::TearDown();
  }
  // Zone 0 is fixed in the name. Rank 1 and slot 3 give "run-rank-1-zone-0-p-3.bin" in the shared
  // folder.
  std::string file(std::uint32_t slot, int rank = g_world_rank) const
  {
    return prefix + "-rank-" + std::to_string(rank) + "-zone-0-p-" + std::to_string(slot) + ".bin";
  }
  // Returns the flag only if all ranks hold the same one. Flags 1 and 0 give lo 0 and hi 1, hence
  // -1, which matches neither expected result. It is collective: a rank that skips it leaves the
  // others waiting.
  static int agreed_on_every_rank(int flag)
  {
    int lo = flag, hi = flag;
    MPI_Allreduce(MPI_IN_PLACE, &lo, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &hi, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return lo == hi ? flag : -1;
  }
};

TEST_F(Dump, SaveLoadAndTest)
{
  ASSERT_EQ(zone_count(), 1u);
  zone_t* zone = zone_zone(0);
  const zone_field_t volume = zone->stack.cell[ZONE_CELL_VOLUME];
  const std::uint32_t own = zone_interior_cells(zone);
  // Without cells past the own ones, the load check below would never reach its -1.0 branch.
  ASSERT_LT(own, zone->ncells);  // halo or ghost cells beyond the own ones

  EXPECT_EQ(solver_dump_cell_pack_save(), 1);  // unset: nothing
  EXPECT_FALSE(fs::exists(file(ZONE_CELL_VOLUME)));
  setenv("KAVEX_DUMP_SAVE", prefix.c_str(), 1);
  ASSERT_EQ(solver_dump_cell_pack_save(), 1);
  const std::vector<double> saved = doubles_of(file(ZONE_CELL_VOLUME));
  // The file holds all the zone's cells, halo and ghost included, although a load puts back only
  // the own ones.
  ASSERT_EQ(saved.size(), zone->ncells);
  for (std::uint32_t c = 0; c < zone->ncells; ++c) EXPECT_EQ(saved[c], volume[c]) << c;
  for (std::uint32_t s = 0; s < ZONE_CELL_PACK_SLOTS; ++s) EXPECT_EQ(fs::exists(file(s)), bool(zone->stack.cell[s])) << s;
  EXPECT_FALSE(fs::exists(file(ZONE_CELL_VOLUME) + ".tmp"));

  // Load: the own cells come back, the others keep what they hold.
  std::vector<double> before(zone->ncells);
  // The old value is copied before it is overwritten. No cell volume is negative, so -1.0 marks a
  // cell the load left alone.
  for (std::uint32_t c = 0; c < zone->ncells; ++c) before[c] = volume[c], volume[c] = -1.0;
  setenv("KAVEX_DUMP_LOAD", prefix.c_str(), 1);
  ASSERT_EQ(solver_dump_cell_pack_load(), 1);
  for (std::uint32_t c = 0; c < zone->ncells; ++c) EXPECT_EQ(volume[c], c < own ? before[c] : -1.0) << c;

  // Test: equal, then one own value changed on the last rank stops every rank.
  setenv("KAVEX_DUMP_TEST", prefix.c_str(), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(solver_dump_cell_pack_test(), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("comparing to dump: " + file(ZONE_CELL_VOLUME) + " equal"), std::string::npos) << out;
  // 1e-15 is about 4.5 times the spacing of doubles at 1, so the factor does not round to 1 and
  // the value moves by a few last bits. A comparison with a tolerance would miss it.
  if (g_world_rank == g_world_size - 1) volume[own - 1] *= 1.0 + 1e-15;
  testing::internal::CaptureStdout();
  EXPECT_EQ(agreed_on_every_rank(solver_dump_cell_pack_test()), 0);
  out = testing::internal::GetCapturedStdout();
  if (g_world_rank == g_world_size - 1) {
    EXPECT_NE(out.find("comparing to dump: " + file(ZONE_CELL_VOLUME) + " NOT equal"), std::string::npos) << out;
  }
}

TEST_F(Dump, MissingAndShortFilesStopEveryRank)
{
  setenv("KAVEX_DUMP_SAVE", prefix.c_str(), 1);
  ASSERT_EQ(solver_dump_cell_pack_save(), 1);
  setenv("KAVEX_DUMP_LOAD", prefix.c_str(), 1);
  const int last = g_world_size - 1;
  // Eight bytes leave one double: the file still opens but ends too early, which separates this
  // case from the missing file below.
  if (g_world_rank == last) fs::resize_file(file(ZONE_CELL_VOLUME), 8);
  // Holds every rank back until the last one has cut its file.
  MPI_Barrier(MPI_COMM_WORLD);
  testing::internal::CaptureStderr();
  EXPECT_EQ(agreed_on_every_rank(solver_dump_cell_pack_load()), 0);
  std::string err = testing::internal::GetCapturedStderr();
  if (g_world_rank == last) {
    EXPECT_NE(err.find("unable to read file:'" + file(ZONE_CELL_VOLUME) + "'"), std::string::npos) << err;
    fs::remove(file(ZONE_CELL_VOLUME));
  }
  MPI_Barrier(MPI_COMM_WORLD);
  testing::internal::CaptureStderr();
  EXPECT_EQ(agreed_on_every_rank(solver_dump_cell_pack_load()), 0);
  err = testing::internal::GetCapturedStderr();
  if (g_world_rank == last) {
    EXPECT_NE(err.find("unable to open file:'" + file(ZONE_CELL_VOLUME) + "'"), std::string::npos) << err;
  }
}

// Tagged files land in the working folder; the tag names the rank count so
// that the runs on one and two ranks never share one.
TEST_F(Dump, TaggedDumps)
{
  const std::string tag = "dbg-np" + std::to_string(g_world_size);
  // Rebuilds the name from the arguments of the calls below; the 7 is padded to six digits.
  auto path = [&](std::uint32_t slot) {
    return "cellpack_dump_" + tag + "-rank-" + std::to_string(g_world_rank) + "-zone-0_000007_1_2_" +
           std::to_string(slot) + ".dat";
  };
  ASSERT_EQ(dump_cell_pack_save(tag.c_str(), 7, 1, 2), 1);
  EXPECT_TRUE(fs::exists(path(ZONE_CELL_VOLUME))) << path(ZONE_CELL_VOLUME);
  testing::internal::CaptureStdout();
  EXPECT_EQ(dump_cell_pack_test(tag.c_str(), 7, 1, 2), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("CELLPACK DUMP " + path(ZONE_CELL_VOLUME) + " IS OK"), std::string::npos) << out;

  zone_t* zone = zone_zone(0);
  const zone_field_t x = zone->stack.cell[ZONE_CELL_X];
  const double was = x[2];
  // The added 1.0 changes the entry even if it was zero.
  x[2] = was * 1.5 + 1.0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(agreed_on_every_rank(dump_cell_pack_test(tag.c_str(), 7, 1, 2)), 0);
  out = testing::internal::GetCapturedStdout();
  char expected[512];
  // The percentage is relative to the larger magnitude: 0.5 becomes 1.75, and 1.25 / 1.75 gives
  // 71.4286.
  std::snprintf(expected, sizeof expected, "CELLPACK DUMP %s IS ==NOT== OK : 2 impl %g buffer %g %% %g \n",
                path(ZONE_CELL_X).c_str(), x[2], was, std::fabs(x[2] - was) * 100.0 / std::fmax(std::fabs(x[2]), std::fabs(was)));
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  EXPECT_NE(out.find("CELLPACK DUMP " + path(ZONE_CELL_VOLUME) + " IS OK"), std::string::npos)
      << "the other slots are still compared";
  MPI_Barrier(MPI_COMM_WORLD);
  // Removing a file that does not exist is no error, so slots without an array need no check.
  for (std::uint32_t s = 0; s < ZONE_CELL_PACK_SLOTS; ++s) fs::remove(path(s));
}

// Bytes that differ only in the sign of a zero: no value differs, so the
// slot prints neither line.
TEST_F(Dump, SignedZeroPrintsNeitherLine)
{
  zone_t* zone = zone_zone(0);
  const zone_field_t w = zone->stack.cell[ZONE_CELL_X];
  ASSERT_TRUE(w);
  w[0] = 0.0;
  const std::string tag = "zero-np" + std::to_string(g_world_size);
  ASSERT_EQ(dump_cell_pack_save(tag.c_str(), 1, 1, 1), 1);
  w[0] = -0.0;
  testing::internal::CaptureStdout();
  (void)dump_cell_pack_test(tag.c_str(), 1, 1, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  // The underscore before the slot number and the ".dat" after it keep slot 1 from matching slot
  // 11.
  const std::string slot = "_000001_1_1_" + std::to_string(ZONE_CELL_X) + ".dat";
  EXPECT_EQ(out.find(slot), std::string::npos) << out;
  // Shows that the comparison ran and its output was captured, so the absence checked above means
  // something.
  EXPECT_NE(out.find("_000001_1_1_" + std::to_string(ZONE_CELL_VOLUME) + ".dat IS OK"), std::string::npos) << out;
  MPI_Barrier(MPI_COMM_WORLD);
  for (std::uint32_t s = 0; s < ZONE_CELL_PACK_SLOTS; ++s)
    fs::remove("cellpack_dump_" + tag + "-rank-" + std::to_string(g_world_rank) + "-zone-0_000001_1_1_" +
               std::to_string(s) + ".dat");
}

}  // namespace
