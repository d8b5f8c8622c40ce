// Loading the restart saved on four ranks (test_output_restart_driver_save)
// on one, two and three ranks through the load task: the header's counter,
// physical time and system values, the field sets of the header's sequence
// (never the stale un-numbered ones), renumbered through the ".cnv" files
// of both partitions, bit for bit, time levels included; damaged headers,
// data files and numbering files fail with their message on every rank.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "restart_driver_fixture.h"
#include "system/cluster_pass.h"

namespace {

using restart_driver::kRoot;
using restart_driver::kSaved;
namespace fs = std::filesystem;

template <typename T>
void patch(const std::string& path, std::size_t offset, T value)
{
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(reinterpret_cast<const char*>(&value), sizeof value);
}

class DriverLoad : public restart_driver::Env {
 protected:
  std::string own;  // this rank count's folder
  void SetUp() override
  {
    restart_driver::Env::SetUp();
    own = kRoot + "/np" + std::to_string(g_world_size) + "/";
    if (g_world_rank == 0) {
      fs::remove_all(own);
      fs::create_directories(own);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(convert_and_read(own), 1);
    set_paths(own, kSaved);
    g_dual_time = 1;
    fill_input(false);
  }
  int load(std::string* err = nullptr)
  {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int ok = cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, solver_cluster_load_restart, nullptr);
    testing::internal::GetCapturedStdout();
    const std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    return ok;
  }
  static int seen_anywhere(const std::string& text, const std::string& what)
  {
    int seen = text.find(what) != std::string::npos;
    MPI_Allreduce(MPI_IN_PLACE, &seen, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return seen;
  }
};

TEST_F(DriverLoad, LatestHeaderLoadsItsSequenceRenumbered)
{
  // The numbering really differs from the saving partition's.
  std::vector<std::uint32_t> saved_input(input_of.size());
  std::string saved_cnv;
  for (const auto& e : fs::directory_iterator(kSaved))
    if (e.path().extension() == ".cnv") saved_cnv = e.path().string();
  ASSERT_EQ(cnv_read(saved_cnv.c_str(), 2, saved_input.data(), static_cast<std::uint32_t>(saved_input.size())), 1);
  if (g_world_size > 1) EXPECT_NE(saved_input, input_of);

  testing::internal::CaptureStdout();
  ASSERT_EQ(solver_restart_load(), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(input_mismatches(3), 0);  // Q and both time levels
  EXPECT_EQ(g_run.load_sequence, 40u);  // the later names and counters continue from it
  EXPECT_EQ(g_solver.report.dualtime, 0.125);
  EXPECT_EQ(flow.res_ref, 3.5);
  EXPECT_EQ(flow.time, 2.25);
}

// The numbered header names its own set; the time levels missing from the
// set come from the loaded state.
TEST_F(DriverLoad, NumberedHeaderAndMissingTimeLevels)
{
  const std::string set = kRoot + "/nodual-np" + std::to_string(g_world_size) + "/";
  if (g_world_rank == 0) {
    fs::remove_all(set);
    fs::copy(kSaved, set);
    for (int r = 0; r <= 4; ++r) fs::remove(set + "body%%40-flow+dual" + (r ? "@" + std::to_string(r) : ""));
  }
  MPI_Barrier(MPI_COMM_WORLD);
  set_paths(own, set, 40);
  std::string err;
  ASSERT_EQ(load(&err), 1);
  EXPECT_EQ(input_mismatches(1), 0);
  EXPECT_EQ(mismatches(1, 1, [this](std::uint32_t n) { return input_of[n]; }), static_cast<long>(input_of.size() * restart_fixture::kNeq))
      << "DT0 holds the state, not the saved level";
  long differ = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z)
    for (std::uint32_t c = 0; c < zone_interior_cells(zone_zone(z)); ++c)
      for (std::uint32_t k = 0; k < restart_fixture::kNeq; ++k)
        differ += view(zone_zone(z), ZONE_SET_DT0).of(c)[k] != view(zone_zone(z), ZONE_SET_Q).of(c)[k];
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(seen_anywhere(err, "unable to open file:'" + set + "body%%40-flow+dual'"), 1) << err;
}

// Without a header the load takes the load sequence's set and still learns
// from its ranges file that it was saved on four ranks.
TEST_F(DriverLoad, MissingHeaderStillRenumbers)
{
  const std::string set = kRoot + "/noheader-np" + std::to_string(g_world_size) + "/";
  if (g_world_rank == 0) {
    fs::remove_all(set);
    fs::copy(kSaved, set);
    fs::remove(set + "restart");
  }
  MPI_Barrier(MPI_COMM_WORLD);
  set_paths(own, set);
  testing::internal::CaptureStdout();
  const int ok = cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, solver_cluster_load_restart, nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(ok, 1);
  if (g_world_rank == 0)
    EXPECT_NE(out.find("Missing restart file in load.path " + set + ", previous iteration count"), std::string::npos) << out;
  EXPECT_EQ(mismatches(0, 1, [this](std::uint32_t n) { return input_of[n] + 1000; }), 0);
  EXPECT_EQ(g_run.loaded_iteration, 0);
}

TEST_F(DriverLoad, DamagedSetsFailEverywhereWithTheirMessage)
{
  std::string cnv;
  for (const auto& e : fs::directory_iterator(kSaved))
    if (e.path().extension() == ".cnv") cnv = e.path().filename().string();
  const std::uint32_t ncells = cluster_cluster(0)->ncells;
  const std::size_t record = 4 + 8 * restart_fixture::kNeq;
  struct case_t {
    const char* name;
    std::function<void(const std::string&)> damage;
    std::string message;  // after the set's folder
  };
  const case_t cases[] = {
      {"short header", [](const std::string& d) { fs::resize_file(d + "restart", 50); }, "unable to read file:'{}restart'"},
      {"foreign header",
       [](const std::string& d) { std::ofstream(d + "restart", std::ios::trunc) << std::string(150, 'k'); },
       "bad file format: '{}restart':150"},
      {"header of the finite-element designation", [](const std::string& d) { patch<std::uint32_t>(d + "restart", 12, 1); },
       "bad file format: '{}restart':1"},
      {"cell number beyond the cluster",
       [ncells](const std::string& d) { patch<std::uint32_t>(d + "body%%40-flow@2", 0, ncells + 7); },
       "bad file format: '{}body%%40-flow@2':"},
      {"a cell saved twice",
       [record](const std::string& d) {
         std::uint32_t first = 0;
         std::ifstream(d + "body%%40-flow@3", std::ios::binary).read(reinterpret_cast<char*>(&first), 4);
         patch<std::uint32_t>(d + "body%%40-flow@3", record, first);
       },
       "bad file format: '{}body%%40-flow@3':"},
      {"missing data file", [](const std::string& d) { fs::remove(d + "body%%40-flow@2"); }, "unable to load previous solution"},
      {"missing numbering of the saved partition", [cnv](const std::string& d) { fs::remove(d + cnv); },
       "Unable to convert cells order between differet ranks"},
  };
  int i = 0;
  for (const case_t& c : cases) {
    const std::string set = kRoot + "/bad-np" + std::to_string(g_world_size) + "-" + std::to_string(i++) + "/";
    if (g_world_rank == 0) {
      fs::remove_all(set);
      fs::copy(kSaved, set);
      c.damage(set);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    set_paths(own, set);
    std::string err;
    EXPECT_EQ(load(&err), 0) << c.name;
    std::string message = c.message;
    if (const std::size_t at = message.find("{}"); at != std::string::npos) message.replace(at, 2, set);
    EXPECT_EQ(seen_anywhere(err, message), 1) << c.name << ": " << err;
  }
}

}  // namespace
