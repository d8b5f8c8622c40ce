// Tables written once by world rank 0 and read back by every rank give the
// same lookups, bit for bit, on every rank.
#include <gtest/gtest.h>
#include <mpi.h>

#include <filesystem>
#include <random>
#include <vector>

#include "core/global.h"
#include "core/parallel.h"
#include "gas/eos_ideal_gas.h"
#include "gas/eos_table.h"
#include "gas/hype_table_lookup.h"
#include "table_fixture.h"

namespace {

// Adds nothing to the table fixture; it gives these tests a suite name of their own.
class TablesOnRanks : public TableRegistries {};

// Rank 0 declares an ideal gas, writes its tables and forgets both; then every rank, with no gas
// declared, loads the files and compares 600 lookups, 50 in each of 12 tables.
TEST_F(TablesOnRanks, EveryRankReadsTheSameTables)
{
  const std::string dir = testing::TempDir() + "tables_mpi_np" + std::to_string(g_world_size);
  // Filled in on every rank but run by rank 0 alone.
  hype_table_request_t create;
  create.text = "--tabulate -type create";
  create.type = "create";
  create.keyword = "-pT.all";
  create.groups = {"-name p -n 30 -min 1e3 -max 1e6 ", "-name T -n 20 -min 200 -max 5000 "};
  create.key = dir;
  create.name = "air";
  create.has_name = true;
  if (g_world_rank == 0) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(molecular_parse(unique_next_id(), "m", "--molecular -name m"), 1);
    ASSERT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", 0, "--equation.of.state -name air -R 296.8"), 1);
    // The request is accepted first and carried out by hype_table_run_deferred. With a key given,
    // that second call writes the files and ends the run, hence 0 with finished_early set.
    ASSERT_EQ(hype_table_run_request(create), 1);
    // Cleared so that the 1 checked below can only come from the deferred run.
    g_run.finished_early = 0;
    EXPECT_EQ(hype_table_run_deferred(), 0);
    EXPECT_EQ(g_run.finished_early, 1);
    g_run.finished_early = 0;
    // Takes the gas and the tables away from rank 0, so that its lookups come from the files too.
    TearDown();
    SetUp();
  }
  ASSERT_EQ(MPI_Barrier(MPI_COMM_WORLD), MPI_SUCCESS);
  hype_table_request_t read;
  read.text = "--tabulate -type read.kavex";
  read.type = "read.kavex";
  read.key = dir;
  // Set before the read, which is expected to give the twelve tables of a viscous run.
  g_system_viscous = 1;
  ASSERT_EQ(hype_table_run_request(read), 1);
  ASSERT_EQ(hype_table_count(), 12u);
  std::vector<double> mine;
  std::mt19937 rng(13);
  // Reaches a tenth of the range past both ends, so extrapolated values are compared too: on a
  // pressure axis from 1e3 to 1e6 the points run from -98900 to 1099900.
  std::uniform_real_distribution<double> u(-0.1, 1.1);
  for (std::uint32_t i = 0; i < hype_table_count(); ++i) {
    const hype_table_t* t = hype_table_get(i);
    for (int k = 0; k < 50; ++k) {
      const double x = t->axis[0].min + u(rng) * (t->axis[0].max - t->axis[0].min);
      const double y = t->axis[1].min + u(rng) * (t->axis[1].max - t->axis[1].min);
      mine.push_back(hype_table_interpolate_2d(t, x, y));
    }
  }
  std::vector<double> lo(mine.size()), hi(mine.size());
  ASSERT_EQ(MPI_Allreduce(mine.data(), lo.data(), static_cast<int>(mine.size()), MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD),
            MPI_SUCCESS);
  ASSERT_EQ(MPI_Allreduce(mine.data(), hi.data(), static_cast<int>(mine.size()), MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD),
            MPI_SUCCESS);
  for (std::size_t k = 0; k < mine.size(); ++k) {
    ASSERT_EQ(lo[k], hi[k]) << k;
    // Agreement alone would let through an infinity that all ranks share.
    ASSERT_TRUE(std::isfinite(mine[k])) << k;
  }
  // The folder may go only after the last rank is done with it.
  ASSERT_EQ(MPI_Barrier(MPI_COMM_WORLD), MPI_SUCCESS);
  if (g_world_rank == 0) std::filesystem::remove_all(dir);
}

}  // namespace
