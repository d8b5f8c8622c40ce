// The start-up's spreading of world rank 0's cluster names: every rank takes
// part in every broadcast, also after it failed to store an entry, so that
// the ranks stay in step and agree on the failure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main.h"
#include "core/global.h"
#include "core/parallel.h"
#include "grid/cluster.h"

namespace {

std::vector<std::string> g_stored;

int store(std::uint32_t id, const char* name)
{
  g_stored.push_back(std::to_string(id) + ":" + name);
  return 1;
}

// Fails on the first entry, on the last world rank only.
int store_failing_on_last_rank(std::uint32_t id, const char* name)
{
  if (g_world_rank == g_world_size - 1) return 0;
  return store(id, name);
}

class SpreadTest : public testing::Test {
 protected:
  void SetUp() override
  {
    g_stored.clear();
    ASSERT_EQ(global_init(), 1);
    if (g_world_rank == 0) {
      ASSERT_EQ(cluster_name_set(3, "wing#a1b2"), 1);
      ASSERT_EQ(cluster_name_set(8, "body#c3d4"), 1);
      ASSERT_EQ(cluster_name_set(9, "tail#e5f6"), 1);
    }
  }
  void TearDown() override { global_free(); }
};

}  // namespace

TEST_F(SpreadTest, EveryOtherRankStoresEveryEntry)
{
  EXPECT_EQ(mpi_and_reduce(PARALLEL_ALL, main_spread_cluster_names(store)), 1);
  if (g_world_rank == 0) {
    EXPECT_TRUE(g_stored.empty());
  } else {
    EXPECT_EQ(g_stored, (std::vector<std::string>{"3:wing#a1b2", "8:body#c3d4", "9:tail#e5f6"}));
  }
}

TEST_F(SpreadTest, AFailureOnOneRankKeepsTheRanksInStep)
{
  if (g_world_size < 2) GTEST_SKIP() << "needs two ranks";
  EXPECT_EQ(mpi_and_reduce(PARALLEL_ALL, main_spread_cluster_names(store_failing_on_last_rank)), 0);
  // The ranks that could store still received every entry.
  if (g_world_rank != 0 && g_world_rank != g_world_size - 1) {
    EXPECT_EQ(g_stored.size(), 3u);
  }
  // And all ranks are still at the same collective step.
  double one = 1.0;
  ASSERT_EQ(mpi_allreduce_double(PARALLEL_ALL, &one, 1, MPI_REDUCE_SUM), 1);
  EXPECT_EQ(one, static_cast<double>(g_world_size));
}
