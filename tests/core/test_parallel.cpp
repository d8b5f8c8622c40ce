// Runners, reductions and designations on real ranks (1, 2 and 4).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/global.h"
#include "core/parallel.h"
#include "support/run_command.h"

namespace {

int calls = 0;

int count_call(void*)
{
  ++calls;
  return 1;
}
int two_on_last_rank(void*) { return g_world_rank == g_world_size - 1 ? 2 : 1; }
int fail_on_rank0(void*)
{
  ++calls;
  return g_world_rank == 0 ? 0 : 1;
}

int printed(std::FILE* f, void*)
{
  std::fprintf(f, "x\n");
  return 1;
}

// Puts the rank back to "not designated", as after parallel_init.
void undesignate()
{
  if (g_designated_comm != MPI_COMM_WORLD) MPI_Comm_free(&g_designated_comm);
  g_designated_comm = MPI_COMM_WORLD;
  g_designation = PARALLEL_MAX;
  g_designated_rank = g_world_rank;
  g_designated_comm_size = g_world_size;
  g_designated_mstr_rank = 0;
  for (int& n : g_comm_size) n = 0;
}

// Every rank in one group.
void designate_all(int designation)
{
  undesignate();
  for (int r = 0; r < g_world_size; ++r) parallel_set_rank_designation(r, designation);
  ASSERT_EQ(parallel_split(), 1);
}

class Parallel : public testing::Test {
 protected:
  void SetUp() override { calls = 0; }
  void TearDown() override { undesignate(); }
};

}  // namespace

TEST_F(Parallel, BeforeTheSplitTheWorldIsTheGroup)
{
  EXPECT_EQ(parallel_designation(), PARALLEL_MAX);
  EXPECT_EQ(mpi_comm(g_designation), MPI_COMM_WORLD);
  EXPECT_EQ(parallel_is_mstr(), g_world_rank == 0);
  EXPECT_EQ(mpi_comm_size(PARALLEL_ALL), g_world_size);
}

TEST_F(Parallel, AFlagOtherThanOneFailsEveryRank)
{
  EXPECT_EQ(parallel_run_world_all(two_on_last_rank, nullptr), 0);
  EXPECT_EQ(mpi_and_reduce(PARALLEL_ALL, g_world_rank == 0 ? 0 : 1), 0);
  EXPECT_EQ(mpi_and_reduce(PARALLEL_ALL, 1), 1);
}

TEST_F(Parallel, MasterFirstStopsWhenTheMasterFails)
{
  EXPECT_EQ(parallel_run_world_mstr_first(fail_on_rank0, nullptr), 0);
  EXPECT_EQ(calls, g_world_rank == 0 ? 1 : 0);  // nobody else ran it

  calls = 0;
  EXPECT_EQ(parallel_run_world_mstr_first(count_call, nullptr), 1);
  EXPECT_EQ(calls, 1);  // every rank ran it exactly once
}

TEST_F(Parallel, WorldRunnersChooseTheirRanks)
{
  EXPECT_EQ(parallel_run_world_mstr(count_call, nullptr), 1);
  EXPECT_EQ(calls, g_world_rank == 0 ? 1 : 0);
  calls = 0;
  EXPECT_EQ(parallel_run_world_others(count_call, nullptr), 1);
  EXPECT_EQ(calls, g_world_rank == 0 ? 0 : 1);
  // A failure on a rank that does not run the step is impossible: it contributes 1.
  EXPECT_EQ(parallel_run_world_others(fail_on_rank0, nullptr), 1);
}

TEST_F(Parallel, GroupRunnersAndOwnForms)
{
  designate_all(PARALLEL_SOLVER_FV);
  EXPECT_EQ(parallel_run_mstr(PARALLEL_SOLVER_FV, count_call, nullptr), 1);
  EXPECT_EQ(calls, g_world_rank == 0 ? 1 : 0);
  calls = 0;
  EXPECT_EQ(parallel_run_others(PARALLEL_SOLVER_FV, count_call, nullptr), 1);
  EXPECT_EQ(calls, g_world_rank == 0 ? 0 : 1);
  EXPECT_EQ(parallel_run_mstr_first(PARALLEL_SOLVER_FV, fail_on_rank0, nullptr), 0);
  EXPECT_EQ(parallel_run_all_own(two_on_last_rank, nullptr), 0);
  calls = 0;
  EXPECT_EQ(parallel_run_mstr_own(count_call, nullptr), 1);
  EXPECT_EQ(calls, g_world_rank == 0 ? 1 : 0);
  // A group this rank is not in: nothing runs, nothing is communicated.
  calls = 0;
  EXPECT_EQ(parallel_run_all(PARALLEL_SOLVER_FE, fail_on_rank0, nullptr), 1);
  EXPECT_EQ(mpi_and_reduce(PARALLEL_SOLVER_FE, 0), 1);
  EXPECT_EQ(calls, 0);
}

TEST_F(Parallel, ValueReductions)
{
  designate_all(PARALLEL_SOLVER_FV);
  const double mine = 3.0 + 4.0 * (g_world_rank % 2) + g_world_rank;  // 3, 8, 5, 10 ...
  double sum_expected = 0, max_expected = -1e300, min_expected = 1e300;
  for (int r = 0; r < g_world_size; ++r) {
    const double v = 3.0 + 4.0 * (r % 2) + r;
    sum_expected += v;
    max_expected = std::max(max_expected, v);
    min_expected = std::min(min_expected, v);
  }
  double v[3] = {mine, mine, mine};
  ASSERT_EQ(mpi_allreduce_double_own(v, 1, MPI_REDUCE_MAX), 1);
  ASSERT_EQ(mpi_allreduce_double_own(v + 1, 1, MPI_REDUCE_MIN), 1);
  ASSERT_EQ(mpi_allreduce_double_own(v + 2, 1, 9), 1);  // an unknown code sums
  EXPECT_EQ(v[0], max_expected);
  EXPECT_EQ(v[1], min_expected);
  EXPECT_EQ(v[2], sum_expected);

  std::int32_t i = -g_world_rank;
  ASSERT_EQ(mpi_allreduce_int(PARALLEL_ALL, &i, 1, MPI_REDUCE_MIN), 1);
  EXPECT_EQ(i, -(g_world_size - 1));
  std::uint32_t u[2] = {1u, static_cast<std::uint32_t>(g_world_rank)};
  ASSERT_EQ(mpi_allreduce_uint_own(u, 2, MPI_REDUCE_SUM), 1);
  EXPECT_EQ(u[0], static_cast<std::uint32_t>(g_world_size));
  EXPECT_EQ(u[1], static_cast<std::uint32_t>(g_world_size * (g_world_size - 1) / 2));
}

TEST_F(Parallel, LocationReductionsAndTies)
{
  designate_all(PARALLEL_SOLVER_FV);
  double value = 1.0 + g_world_rank;
  int rank = -1;
  ASSERT_EQ(mpi_maxloc_double_own(&value, &rank), 1);
  EXPECT_EQ(value, static_cast<double>(g_world_size));
  EXPECT_EQ(rank, g_world_size - 1);

  value = 1.0 + g_world_rank;
  ASSERT_EQ(mpi_minloc_double(PARALLEL_ALL, &value, &rank), 1);
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(rank, 0);

  value = 5.0;  // equal everywhere: the lowest rank wins
  ASSERT_EQ(mpi_maxloc_double_own(&value, &rank), 1);
  EXPECT_EQ(rank, 0);
}

// The array form gives, entry by entry, what one call per value gives:
// largest value, lowest holding rank on ties, a NaN entry left as the
// single form leaves it.
TEST_F(Parallel, ManyMaximaAtOnceMatchOneAtATime)
{
  designate_all(PARALLEL_SOLVER_FV);
  const int r = g_world_rank, n = g_world_size;
  const double values[] = {
      1.0 + r,                                   // rising with the rank
      -1.0 * r,                                  // falling: rank 0 holds it
      7.0,                                       // a tie everywhere
      r == n - 1 ? 3.0 : 3.0 - 1e-15,            // the last rank by one ulp
      r % 2 == 0 ? -0.0 : 0.0,                   // signed zeros compare equal
      r == 0 ? std::nan("") : 2.0 + r,           // a NaN on rank 0
      -1e300 * (1 + r),                          // large negatives
  };
  constexpr int kCount = sizeof(values) / sizeof(values[0]);
  double many[kCount];
  int many_rank[kCount];
  for (int i = 0; i < kCount; ++i) many[i] = values[i], many_rank[i] = -1;
  ASSERT_EQ(mpi_maxloc_doubles_own(many, many_rank, kCount), 1);
  for (int i = 0; i < kCount; ++i) {
    double one = values[i];
    int one_rank = -1;
    ASSERT_EQ(mpi_maxloc_double_own(&one, &one_rank), 1);
    EXPECT_EQ(many_rank[i], one_rank) << "entry " << i;
    if (std::isnan(one)) EXPECT_TRUE(std::isnan(many[i])) << "entry " << i;
    else EXPECT_EQ(many[i], one) << "entry " << i;
  }
  EXPECT_EQ(many[0], static_cast<double>(n));
  EXPECT_EQ(many_rank[1], 0);
  EXPECT_EQ(many_rank[2], 0);
  EXPECT_EQ(many_rank[3], n - 1);
  EXPECT_EQ(mpi_own_rank(), g_designated_rank);
}

TEST_F(Parallel, BroadcastAndGather)
{
  std::uint32_t id = g_world_rank == 0 ? 42u : 0u;
  ASSERT_EQ(mpi_bcast_uint(PARALLEL_ALL, &id, 1, mpi_bcast_root(PARALLEL_ALL)), 1);
  EXPECT_EQ(id, 42u);
  char text[8] = {};
  if (g_world_rank == 0) std::snprintf(text, sizeof text, "wing");
  ASSERT_EQ(mpi_bcast_char(PARALLEL_ALL, text, sizeof text, 0), 1);
  EXPECT_STREQ(text, "wing");
  double d = g_world_rank == 0 ? 2.5 : 0.0;
  ASSERT_EQ(mpi_bcast_double(PARALLEL_ALL, &d, 1, 0), 1);
  EXPECT_EQ(d, 2.5);

  std::uint32_t* all = nullptr;
  testing::internal::CaptureStdout();
  ASSERT_EQ(mpi_allgather_uint(PARALLEL_ALL, 10u + g_world_rank, &all), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "allgather done\n");
  for (int r = 0; r < g_world_size; ++r) EXPECT_EQ(all[r], 10u + r);
  std::free(all);
}

TEST_F(Parallel, PrintWorldMasterReportsAMissingDirectory)
{
  testing::internal::CaptureStderr();
  EXPECT_EQ(parallel_print_world_mstr(printed, nullptr, "/nonexistent-dir/x.stdout", nullptr), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  if (g_world_rank == 0) {
    EXPECT_NE(err.find("wrn 0014: unable to open file:'/nonexistent-dir/x.stdout'"), std::string::npos);
  }
  EXPECT_EQ(parallel_print_world_mstr(printed, nullptr, nullptr, nullptr), 1);
}

TEST_F(Parallel, TwoGroupsWithTheirMasters)
{
  if (g_world_size < 4) GTEST_SKIP() << "needs 4 ranks";
  // Ranks 0 and 1 finite elements, the others finite volume.
  undesignate();
  for (int r = 0; r < g_world_size; ++r) parallel_set_rank_designation(r, r < 2 ? PARALLEL_SOLVER_FE : PARALLEL_SOLVER_FV);
  ASSERT_EQ(parallel_split(), 1);
  const bool fe = g_world_rank < 2;
  EXPECT_EQ(g_designation, fe ? PARALLEL_SOLVER_FE : PARALLEL_SOLVER_FV);
  EXPECT_EQ(g_designated_mstr_rank, fe ? 0 : 2);
  EXPECT_EQ(mpi_comm_size(PARALLEL_SOLVER_FE), 2);
  EXPECT_EQ(mpi_comm_size(PARALLEL_SOLVER_FV), g_world_size - 2);
  EXPECT_EQ(g_comm_size[PARALLEL_OVERSET], 0);
  EXPECT_EQ(mpi_comm_rank(PARALLEL_SOLVER_FV), fe ? -1 : g_world_rank - 2);
  EXPECT_EQ(parallel_is_designated_mstr(PARALLEL_ALL), g_world_rank == 0 || g_world_rank == 2);
  EXPECT_TRUE(parallel_in_designation(PARALLEL_SOLVER_ANY));

  // Each group agrees on its own; a failure in one group does not touch the other.
  EXPECT_EQ(mpi_and_reduce_own(g_world_rank == 0 ? 0 : 1), fe ? 0 : 1);
  int ran = 0;
  auto mark = [](void* p) {
    *static_cast<int*>(p) = 1;
    return 1;
  };
  EXPECT_EQ(parallel_run_mstr(PARALLEL_SOLVER_FV, mark, &ran), 1);
  EXPECT_EQ(ran, g_world_rank == 2 ? 1 : 0);
  double v = 1.0;
  ASSERT_EQ(mpi_allreduce_double_own(&v, 1, MPI_REDUCE_SUM), 1);
  EXPECT_EQ(v, fe ? 2.0 : g_world_size - 2.0);
}

// MPI errors come back as return codes on the world and on every group, so
// that a failing call fails its step instead of killing the job.
TEST_F(Parallel, CommunicatorsReturnErrors)
{
  auto returns_errors = [](MPI_Comm comm) {
    MPI_Errhandler handler;
    if (MPI_Comm_get_errhandler(comm, &handler) != MPI_SUCCESS) return false;
    const bool returns = handler == MPI_ERRORS_RETURN;
    MPI_Errhandler_free(&handler);
    return returns;
  };
  EXPECT_TRUE(returns_errors(MPI_COMM_WORLD));
  // A broadcast from a rank that does not exist is refused, on every rank.
  std::uint32_t value = 7;
  EXPECT_EQ(mpi_bcast_uint(PARALLEL_ALL, &value, 1, g_world_size), 0);
  EXPECT_EQ(value, 7u);

  designate_all(PARALLEL_SOLVER_FV);
  EXPECT_TRUE(returns_errors(g_designated_comm));
  double d = 1.0;
  EXPECT_EQ(mpi_bcast_double_own(&d, 1, g_designated_comm_size + 3), 0);
}

TEST_F(Parallel, SummaryListsEveryRank)
{
  designate_all(PARALLEL_SOLVER_FV);
  testing::internal::CaptureStdout();
  EXPECT_EQ(parallel_print(stdout, nullptr), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  if (g_world_rank == 0) {
    EXPECT_NE(out.find("# MPI Rank/Size: 1/" + std::to_string(g_world_size) + "\n"), std::string::npos);
    EXPECT_EQ(kavex_test::count_occurrences(out, "designated to: \n"), g_world_size);
  } else {
    EXPECT_EQ(out, "");
  }
}
