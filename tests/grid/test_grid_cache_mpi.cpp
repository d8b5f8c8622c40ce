// The conversion happens on world rank 0; the other ranks rebuild the same
// product prefix from the key rank 0 registered, without touching files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/global.h"
#include "core/parallel.h"
#include "input/global_parse_uns.h"
#include "solver/solver.h"
#include "grid/cluster.h"
#include "grid/convert2metis.h"
#include "grid/str2bin.h"
#include "star_grid.h"
#include "support/run_command.h"

namespace {

// Collective: every rank has to call it at the same point. Only rank 0 creates the directory, and
// the broadcast of the whole fixed-size buffer gives the others the same path.
std::string shared_dir()
{
  char path[4096] = "";
  if (g_world_rank == 0) std::snprintf(path, sizeof path, "%s", kavex_test::make_temp_dir("cache-mpi").c_str());
  mpi_bcast_char(PARALLEL_ALL, path, sizeof path, 0);
  return path;
}

// Collective, and called once rank 0 has converted. The count is broadcast first so that all ranks
// run the same number of loop passes and their broadcasts pair up.
void spread_names()
{
  std::uint32_t count = cluster_name_count();
  mpi_bcast_uint(PARALLEL_ALL, &count, 1, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    cluster_name_t entry{};
    // Only rank 0 reads its table here, as the index runs up to rank 0's count and not the local
    // one.
    if (g_world_rank == 0) entry = *cluster_name_entry(i);
    mpi_bcast_uint(PARALLEL_ALL, &entry.id, 1, 0);
    mpi_bcast_char(PARALLEL_ALL, entry.name, CLUSTER_NAME_LENGTH, 0);
    if (g_world_rank != 0) cluster_name_set(entry.id, entry.name);
  }
}

}  // namespace

TEST(GridCacheMpi, EveryRankGetsTheSamePrefix)
{
  cluster_init();
  const std::string dir = shared_dir();
  const std::string input = dir + "/grid";
  if (g_world_rank == 0) star_test::write(star_test::box(4, 2, 2, star_test::shape_e::prism), input);
  char* mine = nullptr;
  if (g_world_rank == 0)
    mine = convert2metis_full(5, input.c_str(), "body", nullptr, nullptr, g_world_size, "", str2bin_convert_block,
                              nullptr, nullptr, uns_signature_star, 3, "star-cd");
  // Ranks that have not converted yet contribute 1, so the reduction carries the result of rank 0.
  // A failure there ends the test on all ranks together, before any of them waits in a broadcast.
  int ok = mine != nullptr || g_world_rank != 0;
  ASSERT_TRUE(mpi_and_reduce(PARALLEL_ALL, ok));
  spread_names();
  if (g_world_rank != 0)
    mine = convert2metis_full(5, input.c_str(), "body", nullptr, nullptr, g_world_size, "", str2bin_convert_block,
                              nullptr, nullptr, uns_signature_star, 3, "star-cd");
  ASSERT_NE(mine, nullptr);
  char root[4096];
  // The broadcast overwrites the copy and leaves mine alone, so each rank compares its own prefix
  // with that of rank 0.
  std::snprintf(root, sizeof root, "%s", mine);
  mpi_bcast_char(PARALLEL_ALL, root, sizeof root, 0);
  EXPECT_STREQ(mine, root);
  EXPECT_TRUE(std::filesystem::exists(std::string(mine) + ".rnk+32"));
  std::free(mine);
  // The other ranks still look for the .rnk+32 file above; rank 0 may delete the directory only
  // after all have passed.
  mpi_barrier(PARALLEL_ALL);
  if (g_world_rank == 0) std::filesystem::remove_all(dir);
  cluster_free();
}

TEST(GridCacheMpi, ClusterLinesGiveTheSameClustersOnEveryRank)
{
  global_init();
  // The FV solver is set up by hand with all ranks. The checks below rely on it: with 4 ranks the
  // path must contain "~4~wing".
  g_solver.solver[PARALLEL_SOLVER_FV].in_use = 1;
  g_comm_size[PARALLEL_SOLVER_FV] = g_world_size;
  const std::string dir = shared_dir();
  if (g_world_rank == 0) star_test::write(star_test::box(3, 3, 1, star_test::shape_e::hexa), dir + "/grid");
  const std::string line = "--uns -name wing -prefix.starcd " + dir + "/grid -crc.sections 2";
  int ok = g_world_rank == 0 ? global_parse_cluster(line.c_str(), 2) : 1;
  ASSERT_TRUE(mpi_and_reduce(PARALLEL_ALL, ok));
  spread_names();
  // Rank 0 keeps its earlier result, so the next reduction fails only through a rank that parses
  // now.
  if (g_world_rank != 0) ok = global_parse_cluster(line.c_str(), 2);
  ASSERT_TRUE(mpi_and_reduce(PARALLEL_ALL, ok));
  ASSERT_EQ(cluster_count_of(PARALLEL_ALL), 1u);
  const cluster_t* c = cluster_of(PARALLEL_ALL, 0);
  char root[4096];
  std::snprintf(root, sizeof root, "%s", c->path);
  mpi_bcast_char(PARALLEL_ALL, root, sizeof root, 0);
  EXPECT_STREQ(c->path, root);
  EXPECT_EQ(c->designation, PARALLEL_SOLVER_FV);
  EXPECT_NE(std::string(c->path).find("~" + std::to_string(g_world_size) + "~wing"), std::string::npos);
  mpi_barrier(PARALLEL_ALL);
  if (g_world_rank == 0) std::filesystem::remove_all(dir);
  global_free();
  // Set by hand above, so cleared by hand for tests that run later in the same process.
  g_comm_size[PARALLEL_SOLVER_FV] = 0;
}
