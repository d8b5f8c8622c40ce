// Loading the restart set saved on four ranks (test_output_restart_save) on
// one, two and three ranks: every own cell gets the saved values bit for
// bit; the mapped loader converts the numbers; damaged, foreign and missing
// files fail with their message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/output_hooks.h"
#include "output/output_step.h"
#include "restart_fixture.h"

namespace {

namespace fs = std::filesystem;

class Load : public restart_fixture::Env {
 protected:
  std::string dir;
  std::uint32_t ncells = 0;
  void SetUp() override
  {
    restart_fixture::Env::SetUp();
    dir = zone_env::shared_dir("restart_load");
    ncells = zone_env::write_shared(dir + "/box", restart_fixture::box(), g_world_size).ncells;
    ASSERT_EQ(read(dir + "/box"), 1);
    set_paths("", "restart_saved/");
    fill(false);
  }
  int agreed(int ok) { return mpi_and_reduce(PARALLEL_ALL, ok); }
  // 1 when some rank printed the text: a failure is met by the ranks that read the bad part.
  static int seen_anywhere(const std::string& err, const std::string& text)
  {
    int seen = err.find(text) != std::string::npos;
    MPI_Allreduce(MPI_IN_PLACE, &seen, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return seen;
  }
};

auto same = [](std::uint32_t n) { return n; };

TEST_F(Load, SolutionAndTimeLevelsComeBackBitForBit)
{
  // Through the hook the time loop calls.
  output_step_install();
  ASSERT_EQ(agreed(output_restart_load(&flow, cluster_cluster(0), RESTART_SOLUTION)), 1);
  EXPECT_EQ(mismatches(0, 1, same), 0);
  ASSERT_EQ(agreed(restart_load_cluster(&flow, cluster_cluster(0), RESTART_DUAL)), 1);
  EXPECT_EQ(mismatches(0, 3, same), 0);
}

// Earlier versions wrote the values per record (twice the equations) into
// the time levels' ranges file: such sets still load.
TEST_F(Load, TimeLevelsOfEarlierSetsLoad)
{
  const std::string set = dir + "/earlier";
  if (g_world_rank == 0) {
    fs::create_directories(set);
    for (const auto& e : fs::directory_iterator("restart_saved"))
      fs::copy_file(e.path(), set + "/" + e.path().filename().string());
    std::fstream f(set + "/box-flow+dual", std::ios::in | std::ios::out | std::ios::binary);
    const std::uint32_t values = 2 * restart_fixture::kNeq;
    f.seekp(4);
    f.write(reinterpret_cast<const char*>(&values), 4);
  }
  MPI_Barrier(MPI_COMM_WORLD);
  set_paths("", set + "/");
  ASSERT_EQ(agreed(restart_load_cluster(&flow, cluster_cluster(0), RESTART_DUAL)), 1);
  EXPECT_EQ(mismatches(1, 2, same), 0);
}

// Numbers of the saved run pass through B, then A: with B reversing the
// numbering and A the identity, cell n gets the record of cell N - 1 - n.
TEST_F(Load, MappedLoaderConvertsEveryNumber)
{
  std::vector<std::uint32_t> a(ncells), b(ncells);
  for (std::uint32_t n = 0; n < ncells; ++n) a[n] = n, b[n] = ncells - 1 - n;
  output_step_install();
  ASSERT_EQ(agreed(output_restart_load_mapped(&flow, cluster_cluster(0), a, b)), 1);
  const std::uint32_t last = ncells - 1;
  EXPECT_EQ(mismatches(0, 1, [last](std::uint32_t n) { return last - n; }), 0);
}

// A table shorter than the saved numbers is a damaged conversion, never a
// read past its end.
TEST_F(Load, MappedLoaderBoundsBothTables)
{
  std::vector<std::uint32_t> a(ncells), b(ncells / 2);
  for (std::uint32_t n = 0; n < ncells; ++n) a[n] = n;
  for (std::uint32_t n = 0; n < b.size(); ++n) b[n] = n;
  testing::internal::CaptureStderr();
  EXPECT_EQ(agreed(restart_load_cluster_mapped(&flow, cluster_cluster(0), a, b)), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(seen_anywhere(err, "bad file format: 'restart_saved/box-flow@"), 1) << err;
}

// Damaged sets, each made by world rank 0 in a folder of its own.
TEST_F(Load, BadSetsFailWithTheirMessage)
{
  struct case_t {
    const char* name;
    std::function<void(const std::string&)> damage;
    const char* message;
  };
  const case_t cases[] = {
      {"missing ranges", [](const std::string& d) { fs::remove(d + "/box-flow"); }, "unable to open file:'"},
      {"foreign ranges file",
       [](const std::string& d) {
         std::FILE* f = std::fopen((d + "/box-flow").c_str(), "wb");
         std::fputs("not a restart", f);
         std::fclose(f);
       },
       "bad file format: '"},
      {"truncated data", [](const std::string& d) { fs::resize_file(d + "/box-flow@1", fs::file_size(d + "/box-flow@1") - 3); },
       "bad file format: '"},
      {"missing data", [](const std::string& d) { fs::remove(d + "/box-flow@2"); }, "unable to load previous solution"},
      // Saved from a grid of more cells: its numbers would fill this grid's
      // cells from a field of another shape.
      {"another grid",
       [](const std::string& d) {
         std::fstream f(d + "/box-flow", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(-4, std::ios::end);
         const std::uint32_t last = 100000;
         f.write(reinterpret_cast<const char*>(&last), 4);
       },
       "unable to load previous solution"},
  };
  int i = 0;
  for (const case_t& c : cases) {
    const std::string set = dir + "/set" + std::to_string(i++);
    if (g_world_rank == 0) {
      fs::create_directories(set);
      for (const auto& e : fs::directory_iterator("restart_saved"))
        fs::copy_file(e.path(), set + "/" + e.path().filename().string());
      c.damage(set);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    set_paths("", set + "/");
    testing::internal::CaptureStderr();
    const int ok = restart_load_cluster(&flow, cluster_cluster(0), RESTART_SOLUTION);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(agreed(ok), 0) << c.name;
    EXPECT_EQ(seen_anywhere(err, c.message), 1) << c.name << ": " << err;
  }
}

// A system with another number of equations refuses the set (message 18 with 32).
TEST_F(Load, OtherEquationCountIsRefused)
{
  system_t four = flow;
  four.neq = 4;
  testing::internal::CaptureStderr();
  EXPECT_EQ(restart_load_cluster(&four, cluster_cluster(0), RESTART_SOLUTION), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("bad file format: 'restart_saved/box-flow':32"), std::string::npos) << err;
}

}  // namespace

namespace {

// Node sets of a finite-element system: every node saved once by the lowest
// rank that holds it, loaded back into every node of every zone bit for bit;
// a missing data file leaves nodes unloaded (message 22).
class Nodes : public restart_fixture::Env {
 protected:
  std::vector<std::vector<double>> fields;
  void TearDown() override
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      for (std::uint32_t k = 0; k < restart_fixture::kNeq; ++k) zone_zone(z)->stack.node[kFirst + k] = {};
    restart_fixture::Env::TearDown();
  }
  static constexpr std::int32_t kFirst = 150;
  void fill_nodes(zone_t* zone, bool with_values)
  {
    fields.assign(restart_fixture::kNeq, std::vector<double>(zone->nnodes));
    for (std::uint32_t k = 0; k < restart_fixture::kNeq; ++k) {
      for (std::uint32_t n = 0; n < zone->nnodes; ++n)
        fields[k][n] = with_values ? restart_fixture::value(zone->grid.uns.node.data[n].orig, k, 0) : 0.0;
      zone->stack.node[kFirst + k] = {fields[k].data(), 1};
    }
  }
};

TEST_F(Nodes, NodeSetRoundTrip)
{
  const std::string dir = zone_env::shared_dir("restart_nodes");
  const auto w = zone_env::write_shared(dir + "/box", restart_fixture::box(), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  ASSERT_EQ(zone_count(), 1u);
  zone_t* zone = zone_zone(0);
  std::vector<int> holder(w.nnodes, g_world_size);
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) holder[zone->grid.uns.node.data[n].orig] = g_world_rank;
  MPI_Allreduce(MPI_IN_PLACE, holder.data(), static_cast<int>(holder.size()), MPI_INT, MPI_MIN, MPI_COMM_WORLD);
  for (std::uint32_t n = 0; n < zone->nnodes; ++n)
    if (holder[zone->grid.uns.node.data[n].orig] == g_world_rank) zone->grid.uns.node.data[n].flags |= UNS_NODE_OWNED;
  flow.sets[SYSTEM_NODE_SET_Q] = kFirst;  // a node system keeps its solution in its node set
  set_paths(dir + "/", dir + "/");
  fill_nodes(zone, true);
  ASSERT_EQ(restart_save_cluster(&flow, cluster_cluster(0), 3, RESTART_NODES), 1);
  fill_nodes(zone, false);
  ASSERT_EQ(mpi_and_reduce(PARALLEL_ALL, restart_load_cluster(&flow, cluster_cluster(0), RESTART_NODES)), 0)
      << "the load sequence is 0, the set was saved as 3";
  g_run.load_sequence = 3;
  ASSERT_EQ(mpi_and_reduce(PARALLEL_ALL, restart_load_cluster(&flow, cluster_cluster(0), RESTART_NODES)), 1);
  long bad = 0;
  for (std::uint32_t k = 0; k < restart_fixture::kNeq; ++k)
    for (std::uint32_t n = 0; n < zone->nnodes; ++n)
      bad += !restart_fixture::same_bits(fields[k][n], restart_fixture::value(zone->grid.uns.node.data[n].orig, k, 0));
  EXPECT_EQ(bad, 0);
  MPI_Barrier(MPI_COMM_WORLD);
  if (g_world_rank == 0) fs::remove(dir + "/box%%3-flow@1");
  MPI_Barrier(MPI_COMM_WORLD);
  testing::internal::CaptureStderr();
  const int ok = restart_load_cluster(&flow, cluster_cluster(0), RESTART_NODES);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(mpi_and_reduce(PARALLEL_ALL, ok), 0);
  if (!ok) EXPECT_NE(err.find("unable to load previous solution"), std::string::npos) << err;
}

}  // namespace
