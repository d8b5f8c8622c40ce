// The division of clusters into parts and the refusal of bad grids, on real
// ranks: every part table covers its cluster in increasing order, every rank
// knows the owner's zone of every part, a rank gets the number of parts it
// asks for, and a bad partition or grid file stops every rank with a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "zone_env.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

class Split : public Env {
 protected:
  std::string dir;
  void SetUp() override
  {
    Env::SetUp();
    dir = shared_dir("cluster_split");
  }

  int add(const std::string& prefix, const char* name)
  {
    const transform_t t = identity();
    return cluster_add(static_cast<std::uint32_t>(cluster_count() + 1), name, prefix.c_str(), nullptr,
                       CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr, nullptr, PARALLEL_SOLVER_FV) != nullptr;
  }

  int count_and_split()
  {
    if (!parallel_run_world_mstr_first(cluster_read, nullptr)) return 0;
    return parallel_run_world_all(cluster_split, nullptr);
  }

  static const cluster_part_t& part(const cluster_t* c, std::uint64_t k)
  {
    return *static_cast<const cluster_part_t*>(global_array_at(&c->parts, k));
  }

  // Parts of rank r of cluster c: their sizes in cell order.
  static std::vector<std::uint32_t> sizes_of_rank(const cluster_t* c, int r)
  {
    std::vector<std::uint32_t> sizes;
    for (std::uint64_t k = 0; k < c->parts.count; ++k)
      if (part(c, k).rank == r) sizes.push_back(part(c, k).last - part(c, k).first + 1);
    return sizes;
  }

  // World rank 0 replaces a file of the grid; the others wait.
  template <typename T>
  void rewrite(const std::string& path, const std::vector<T>& data, long offset = 0)
  {
    if (g_world_rank == 0) {
      std::FILE* f = std::fopen(path.c_str(), offset < 0 ? "wb" : "r+b");
      ASSERT_NE(f, nullptr);
      if (offset > 0) std::fseek(f, offset, SEEK_SET);
      std::fwrite(data.data(), sizeof(T), data.size(), f);
      std::fclose(f);
    }
    MPI_Barrier(MPI_COMM_WORLD);
  }
};

TEST_F(Split, PartsCoverEveryClusterInOrderAndTheirZonesAreKnownEverywhere)
{
  write_shared(dir + "/a", grid_fixture::make_box(5, 3, 2, shape::hexa), g_world_size);
  write_shared(dir + "/b", grid_fixture::make_box(4, 4, 1, shape::tetra), g_world_size);
  parallel_set_rank_parts(g_world_size - 1, 3);
  ASSERT_TRUE(mpi_and_reduce(PARALLEL_ALL, add(dir + "/a", "a") && add(dir + "/b", "b")));
  ASSERT_EQ(count_and_split(), 1);
  ASSERT_EQ(parallel_run_world_all(cluster_read_parts, nullptr), 1);
  std::size_t last_rank_parts = 0;
  for (std::uint32_t i = 0; i < cluster_count(); ++i) {
    const cluster_t* c = cluster_cluster(i);
    std::uint32_t next = 0;
    for (std::uint64_t k = 0; k < c->parts.count; ++k) {
      const cluster_part_t& p = part(c, k);
      EXPECT_EQ(p.first, next);
      EXPECT_GE(p.last, p.first);
      next = p.last + 1;
      std::int32_t lo = p.zone, hi = p.zone;
      MPI_Allreduce(MPI_IN_PLACE, &lo, 1, MPI_INT32_T, MPI_MIN, MPI_COMM_WORLD);
      MPI_Allreduce(MPI_IN_PLACE, &hi, 1, MPI_INT32_T, MPI_MAX, MPI_COMM_WORLD);
      EXPECT_EQ(lo, hi);
      if (p.rank == g_designated_rank) {
        const zone_t* z = zone_zone(static_cast<std::uint32_t>(p.zone));
        EXPECT_EQ(z->cluster, i);
        EXPECT_EQ(z->part, k);
        // The owner numbers the part's cells from its first one.
        EXPECT_EQ(z->grid.uns.cell.data[0].orig, p.first);
      }
    }
    EXPECT_EQ(next, c->ncells);
    last_rank_parts += sizes_of_rank(c, g_world_size - 1).size();
  }
  // The parts a rank asks for are shared among its clusters.
  EXPECT_EQ(last_rank_parts, 3u);
}

// A rank asking for m parts of its Z cells gets exactly min(m, Z) of them,
// of sizes that differ by one at most.
TEST_F(Split, ARankGetsThePartsItAsksFor)
{
  struct parts_case {
    int cells_per_rank;
    int asked;
    std::vector<std::uint32_t> sizes;
  };
  for (const parts_case& c : {parts_case{12, 4, {3, 3, 3, 3}}, parts_case{3, 4, {1, 1, 1}},
                              parts_case{10, 3, {4, 3, 3}}, parts_case{7, 1, {7}}}) {
    TearDown();
    SetUp();
    write_shared(dir + "/line", grid_fixture::make_box(c.cells_per_rank * g_world_size, 1, 1, shape::hexa),
                 g_world_size);
    for (int r = 0; r < g_world_size; ++r) parallel_set_rank_parts(r, c.asked);
    ASSERT_TRUE(mpi_and_reduce(PARALLEL_ALL, add(dir + "/line", "line")));
    ASSERT_EQ(count_and_split(), 1);
    for (int r = 0; r < g_world_size; ++r) EXPECT_EQ(sizes_of_rank(cluster_cluster(0), r), c.sizes) << c.cells_per_rank;
    EXPECT_EQ(zone_count(), c.sizes.size());
  }
}

TEST_F(Split, PartitionFilesForOtherRankCounts)
{
  const auto w = write_shared(dir + "/box", grid_fixture::make_box(4, 4, 2, shape::hexa), 1);
  // Twice as many parts as ranks: a warning, and the last rank takes every
  // part from its own on.
  const auto starts = grid_fixture::even_starts(w.ncells, 2 * g_world_size);
  if (g_world_rank == 0) grid_fixture::write_rnk(dir + "/box", starts);
  MPI_Barrier(MPI_COMM_WORLD);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(mpi_and_reduce(PARALLEL_ALL, add(dir + "/box", "box")));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("able to continue"), std::string::npos);
  ASSERT_EQ(count_and_split(), 1);
  const std::vector<std::uint32_t> last = sizes_of_rank(cluster_cluster(0), g_world_size - 1);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0], w.ncells - starts[static_cast<std::size_t>(g_world_size - 1)]);

  if (g_world_size == 1) return;
  // One part more than ranks cannot be spread.
  if (g_world_rank == 0) grid_fixture::write_rnk(dir + "/box", grid_fixture::even_starts(w.ncells, g_world_size + 1));
  MPI_Barrier(MPI_COMM_WORLD);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(mpi_and_reduce(PARALLEL_ALL, add(dir + "/box", "other")));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Rank missmatch, split contains"), std::string::npos);
}

TEST_F(Split, StartsOutOfOrderOrBeyondTheCellsAreRefused)
{
  if (g_world_size < 2) GTEST_SKIP() << "needs two parts";
  const auto w = write_shared(dir + "/box", grid_fixture::make_box(4, 4, 2, shape::hexa), g_world_size);
  std::vector<std::uint32_t> starts = grid_fixture::even_starts(w.ncells, g_world_size);
  std::swap(starts[0], starts[1]);
  if (g_world_rank == 0) grid_fixture::write_rnk(dir + "/box", starts);
  MPI_Barrier(MPI_COMM_WORLD);
  ASSERT_TRUE(mpi_and_reduce(PARALLEL_ALL, add(dir + "/box", "box")));
  testing::internal::CaptureStderr();
  EXPECT_EQ(count_and_split(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("bad file format: '" + dir + "/box.rnk+32':2"), std::string::npos) << err;

  TearDown();
  SetUp();
  write_shared(dir + "/box", grid_fixture::make_box(4, 4, 2, shape::hexa), g_world_size);
  starts = grid_fixture::even_starts(w.ncells, g_world_size);
  starts.back() = w.ncells + 1;
  if (g_world_rank == 0) grid_fixture::write_rnk(dir + "/box", starts);
  MPI_Barrier(MPI_COMM_WORLD);
  ASSERT_TRUE(mpi_and_reduce(PARALLEL_ALL, add(dir + "/box", "box")));
  testing::internal::CaptureStderr();
  EXPECT_EQ(count_and_split(), 0);
  const std::string beyond = testing::internal::GetCapturedStderr();
  // A start beyond the cells is a numbered error naming the file and part.
  const std::string part = std::to_string(g_world_size);
  EXPECT_NE(beyond.find("err 0018: bad file format: '" + dir + "/box.rnk+32':" + part), std::string::npos) << beyond;
}

// Broken grid files: every rank stops, with the file or the entry named.
TEST_F(Split, BadGridFilesStopEveryRank)
{
  struct bad_case {
    const char* what;
    std::string expect;
  };
  const std::vector<bad_case> cases = {
      {"missing faces", "unable to open file:'"},
      {"vertex out of range", "cel+ file points to out of range vertex"},
      {"patch out of range", "bnd+ file points to out of rangs boundary name"},
      {"unknown patch", "bad name of the boundary condition: nowhere"},
      {"face node out of range", "bad file format: '"},
      // Files cut short by whole records: every record left is well formed,
      // but cells lose faces or faces point at cells that are gone.
      {"truncated faces", ".fac+32':"},
      {"truncated boundary faces", ".fac+32':"},
      {"truncated cells", "bad file format: '"},
  };
  for (const bad_case& c : cases) {
    TearDown();
    SetUp();
    const std::string prefix = dir + "/bad";
    const auto w = write_shared(prefix, grid_fixture::make_box(3, 2, 2, shape::hexa), g_world_size);
    const std::string what = c.what;
    if (what == "missing faces" && g_world_rank == 0) std::remove((prefix + ".fac+32").c_str());
    if (what == "vertex out of range") rewrite(prefix + ".cel+32", std::vector<std::uint32_t>{w.nnodes + 5});
    if (what == "patch out of range") rewrite(prefix + ".bnd+32", std::vector<std::uint32_t>{99}, 16);
    if (what == "face node out of range") rewrite(prefix + ".fac+32", std::vector<std::uint32_t>{w.nnodes});
    if (what == "unknown patch" && g_world_rank == 0) std::ofstream(prefix + ".nam+32") << "nowhere\n";
    auto cut = [&](const char* suffix, std::uintmax_t record) {
      if (g_world_rank == 0) {
        const std::string path = prefix + suffix;
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - record);
      }
    };
    if (what == "truncated faces") cut(".fac+32", 24);
    if (what == "truncated boundary faces") cut(".bnd+32", 20);
    if (what == "truncated cells") cut(".cel+32", 32);
    MPI_Barrier(MPI_COMM_WORLD);
    testing::internal::CaptureStderr();
    EXPECT_EQ(read(prefix), 0) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    if (g_world_rank == 0) {
      EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
    }
  }
}

}  // namespace
