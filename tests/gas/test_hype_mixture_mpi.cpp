// Air tables made once by world rank 0 and read back on every rank rebuild
// the same mixture "mcg_fluid" and give the same lookups, bit for bit; under
// a mixture line of another mixture every rank refuses them.
#include <gtest/gtest.h>
#include <mpi.h>

#include <filesystem>
#include <string>
#include <random>
#include <vector>

#include "gas/hype_mixture_mcg.h"
#include "chemistry/mcg.h"
#include "core/global.h"
#include "core/parallel.h"
#include "gas/eos.h"
#include "gas/hype_table.h"
#include "gas/hype_table_create.h"
#include "gas/hype_table_lookup.h"
#include "gas/molecular.h"
#include "core/global_settings.h"
#include "table_mixture_fixture.h"

namespace {

using MixtureTablesOnRanks = kavex_test::MixtureTableTest;

// Rank 0 creates the files while the others wait, then all ranks read them and compare their
// lookups through reductions. The same files are then read under a different mixture line, which
// has to fail on every rank.
TEST_F(MixtureTablesOnRanks, EveryRankRebuildsTheSameMixtureAndTables)
{
  // The name is built from the world size and not from a process id, because all ranks must arrive
  // at the same folder.
  const std::string dir = testing::TempDir() + "mixture_tables_mpi_np" + std::to_string(g_world_size);
  if (g_world_rank == 0) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_NE(make(kavex_test::kAir5, 0, 0), nullptr);
    hype_table_request_t create;
    create.text = "--tabulate -type create -pT.chemistry";
    create.type = "create";
    create.keyword = "-pT.chemistry";
    create.groups = {"-name p -n 3 -min 1e3 -max 1e6 ", "-name T -n 8 -min 300 -max 6000 "};
    create.key = dir;
    testing::internal::CaptureStdout();
    // Creation from chemistry ends the run: it returns 0 and raises finished_early.
    EXPECT_EQ(hype_table_run_request(create), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_run.finished_early, 1);
    // Rank 0 drops its created tables and its mixture, so that it reads the files from the same
    // starting state as the other ranks.
    TearDown();
    SetUp();
  }
  // No rank may start reading before rank 0 has written all files.
  ASSERT_EQ(MPI_Barrier(MPI_COMM_WORLD), MPI_SUCCESS);
  ASSERT_NE(make(kavex_test::kAir5, 0, 0), nullptr);
  hype_table_request_t read;
  read.text = "--tabulate -type read.kavex";
  read.type = "read.kavex";
  read.key = dir;
  ASSERT_EQ(hype_table_run_request(read), 1);
  const mcg_t* gas = mcg_get(0);
  ASSERT_NE(gas, nullptr);
  EXPECT_STREQ(gas->name, "mcg_fluid");
  ASSERT_EQ(gas->ns, 5u);
  std::vector<double> mine;
  // The fixed seed gives each rank the same sequence, and so the same points, as long as all hold
  // the same tables in the same order.
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (std::uint32_t i = 0; i < hype_table_count(); ++i) {
    const hype_table_t* t = hype_table_get(i);
    for (int k = 0; k < 40; ++k)
      mine.push_back(hype_table_interpolate_2d(t, t->axis[0].min + u(rng) * (t->axis[0].max - t->axis[0].min),
                                               t->axis[1].min + u(rng) * (t->axis[1].max - t->axis[1].min)));
  }
  std::vector<double> lo(mine.size()), hi(mine.size());
  const int n = static_cast<int>(mine.size());
  // The smallest and the largest value over the ranks are equal only if all ranks agree. Both
  // reductions need the same element count on every rank, which holds when the table counts match.
  ASSERT_EQ(MPI_Allreduce(mine.data(), lo.data(), n, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD), MPI_SUCCESS);
  ASSERT_EQ(MPI_Allreduce(mine.data(), hi.data(), n, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD), MPI_SUCCESS);
  for (std::size_t k = 0; k < mine.size(); ++k) ASSERT_EQ(lo[k], hi[k]) << k;
  // Under a mixture line of another mixture every rank refuses them.
  TearDown();
  SetUp();
  // The tables on disk stay as they are; only the declared mixture differs from theirs now.
  ASSERT_NE(make("N2=1, N=0, ", 0, 0), nullptr);
  testing::internal::CaptureStderr();
  const int refused = hype_table_run_request(read) == 0;
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(refused);
  EXPECT_NE(err.find("'mixture N2=1, N=0, '; differs from the mixture of the tables in"), std::string::npos) << err;
  // The minimum is 1 only if every rank refused: 1, 1, 0 would give 0.
  int all = refused;
  ASSERT_EQ(MPI_Allreduce(MPI_IN_PLACE, &all, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD), MPI_SUCCESS);
  EXPECT_EQ(all, 1);
  // Keeps rank 0 from deleting the folder while another rank may still be reading it.
  ASSERT_EQ(MPI_Barrier(MPI_COMM_WORLD), MPI_SUCCESS);
  if (g_world_rank == 0) std::filesystem::remove_all(dir);
}

}  // namespace
