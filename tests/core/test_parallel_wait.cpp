// Waits for MPI requests that poll, yield, then sleep (core/parallel_wait.h), on
// real ranks: a late message or a late rank in a collective still arrives
// whole, an "any" wait hands out every request once, and a failed request
// is reported rather than waited for.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/parallel.h"
#include "core/parallel_wait.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {

// Longer than the polling and yielding phases (the longer one, of a core
// nobody else wants) and several of the longest sleeps.
constexpr std::chrono::milliseconds kLate =
    std::chrono::duration_cast<std::chrono::milliseconds>(mpi_wait::kYieldAloneUntil) + std::chrono::milliseconds{30};

// A wait yields for long only where its yields rarely handed the core to
// another process: one in four or more, and it sleeps after the short time.
TEST(ParallelWait, YieldsLongOnlyOnACoreNobodyElseWants)
{
  static_assert(mpi_wait::kYieldUntil < mpi_wait::kYieldAloneUntil);
  struct case_t {
    unsigned yields, handed_over;
    std::chrono::microseconds limit;
  };
  const case_t cases[] = {
      {1, 1, mpi_wait::kYieldUntil},         // the first yield handed the core over
      {1, 0, mpi_wait::kYieldAloneUntil},    // it came back at once
      {4, 1, mpi_wait::kYieldUntil},         // a quarter
      {5, 1, mpi_wait::kYieldAloneUntil},    // less than a quarter
      {3, 3, mpi_wait::kYieldUntil},         // every one
      {2000, 3, mpi_wait::kYieldAloneUntil}, // the host's pauses of a virtual core
      {4000000000u, 1000000000u, mpi_wait::kYieldUntil},  // no overflow in the count
  };
  for (const case_t& c : cases)
    EXPECT_EQ(mpi_wait::yield_limit(c.yields, c.handed_over), c.limit) << c.yields << " yields, " << c.handed_over;
}

// Every rank sends its number to rank 0 after kLate; rank 0 posts the
// receives at once and waits.
TEST(ParallelWait, LateMessagesArriveWhole)
{
  double mine[3] = {1.0 * g_world_rank, 2.0 * g_world_rank, -1.0};
  MPI_Request send;
  std::vector<double> got(3 * static_cast<std::size_t>(g_world_size), 0.0);
  std::vector<MPI_Request> receives(static_cast<std::size_t>(g_world_size), MPI_REQUEST_NULL);
  if (g_world_rank == 0)
    for (int r = 0; r < g_world_size; ++r)
      ASSERT_EQ(MPI_Irecv(&got[3 * static_cast<std::size_t>(r)], 3, MPI_DOUBLE, r, 7, MPI_COMM_WORLD,
                          &receives[static_cast<std::size_t>(r)]),
                MPI_SUCCESS);
  std::this_thread::sleep_for(kLate);
  ASSERT_EQ(MPI_Isend(mine, 3, MPI_DOUBLE, 0, 7, MPI_COMM_WORLD, &send), MPI_SUCCESS);
  if (g_world_rank == 0) {
    std::vector<MPI_Status> statuses(receives.size());
    ASSERT_EQ(mpi_wait_requests(g_world_size, receives.data(), statuses.data()), MPI_SUCCESS);
    for (int r = 0; r < g_world_size; ++r) {
      EXPECT_EQ(got[3 * static_cast<std::size_t>(r)], 1.0 * r);
      EXPECT_EQ(got[3 * static_cast<std::size_t>(r) + 1], 2.0 * r);
      EXPECT_EQ(statuses[static_cast<std::size_t>(r)].MPI_SOURCE, r);
    }
  }
  EXPECT_EQ(mpi_wait_request(&send), MPI_SUCCESS);
  EXPECT_EQ(send, MPI_REQUEST_NULL);
}

// Rank 0 hands its receives to the "any" wait: each comes back once, then
// MPI_UNDEFINED once none is active, as MPI_Waitany does.
TEST(ParallelWait, AnyWaitHandsOutEveryRequestOnce)
{
  const int n = g_world_size;
  std::vector<int> got(static_cast<std::size_t>(n), -1);
  std::vector<MPI_Request> receives(static_cast<std::size_t>(n), MPI_REQUEST_NULL);
  if (g_world_rank == 0)
    for (int r = 0; r < n; ++r)
      ASSERT_EQ(MPI_Irecv(&got[static_cast<std::size_t>(r)], 1, MPI_INT, r, 8, MPI_COMM_WORLD,
                          &receives[static_cast<std::size_t>(r)]),
                MPI_SUCCESS);
  // The ranks send one after another, each kLate after the one before.
  std::this_thread::sleep_for(kLate * g_world_rank);
  int mine = 10 + g_world_rank;
  MPI_Request send;
  ASSERT_EQ(MPI_Isend(&mine, 1, MPI_INT, 0, 8, MPI_COMM_WORLD, &send), MPI_SUCCESS);
  if (g_world_rank == 0) {
    std::vector<int> seen(static_cast<std::size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
      int index = MPI_UNDEFINED;
      MPI_Status status;
      ASSERT_EQ(mpi_wait_any_request(n, receives.data(), &index, &status), MPI_SUCCESS);
      ASSERT_GE(index, 0);
      ASSERT_LT(index, n);
      ++seen[static_cast<std::size_t>(index)];
      EXPECT_EQ(status.MPI_SOURCE, index);
      EXPECT_EQ(got[static_cast<std::size_t>(index)], 10 + index);
    }
    for (int r = 0; r < n; ++r) EXPECT_EQ(seen[static_cast<std::size_t>(r)], 1) << "request " << r;
#if defined(__linux__)
    // A wait that got to sleeping made its thread's sleeps short: the
    // default slack of 50 us would make each sleep of 5 last 50 more.
    if (n > 1) EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL), 1000);
#endif
    int index = 0;
    MPI_Status status;
    EXPECT_EQ(mpi_wait_any_request(n, receives.data(), &index, &status), MPI_SUCCESS);
    EXPECT_EQ(index, MPI_UNDEFINED);
  }
  EXPECT_EQ(mpi_wait_request(&send), MPI_SUCCESS);
}

// A collective whose last rank comes late: every rank gets the whole sum,
// and the others count the time they waited for it.
TEST(ParallelWait, NonBlockingCollectiveWithALateRank)
{
  const bool late = g_world_rank == g_world_size - 1;
  if (late) std::this_thread::sleep_for(kLate);
  const double mine = 1.0 + g_world_rank;
  double sum = 0.0;
  MPI_Request request;
  const double waited_before = mpi_wait_seconds();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(MPI_Iallreduce(&mine, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD, &request), MPI_SUCCESS);
  ASSERT_EQ(mpi_wait_request(&request), MPI_SUCCESS);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(sum, 0.5 * g_world_size * (g_world_size + 1));
  const double waited = mpi_wait_seconds() - waited_before;
  EXPECT_GE(waited, 0.0);
  EXPECT_LE(waited, elapsed);
  if (!late) EXPECT_GE(waited, 0.5 * std::chrono::duration<double>(kLate).count());
}

// A message longer than its receive fails the receive (the world returns
// errors): the wait reports what MPI_Waitall reports for the same exchange
// instead of waiting on; between two ranks that is a failure.
struct truncated_t {
  int rc;
  int receive_error;
};

template <class Wait>
truncated_t truncated_exchange(const Wait& wait)
{
  const int to = (g_world_rank + 1) % g_world_size;
  const int from = (g_world_rank + g_world_size - 1) % g_world_size;
  double four[4] = {1, 2, 3, 4}, two[2] = {0, 0};
  MPI_Request requests[2];
  MPI_Status statuses[2];
  statuses[0].MPI_ERROR = statuses[1].MPI_ERROR = MPI_SUCCESS;
  if (MPI_Irecv(two, 2, MPI_DOUBLE, from, 9, MPI_COMM_WORLD, &requests[0]) != MPI_SUCCESS ||
      MPI_Isend(four, 4, MPI_DOUBLE, to, 9, MPI_COMM_WORLD, &requests[1]) != MPI_SUCCESS)
    return {-1, -1};
  const int rc = wait(requests, statuses);
  // Whatever the send's state, it completes before its buffer goes.
  if (requests[1] != MPI_REQUEST_NULL) MPI_Wait(&requests[1], MPI_STATUS_IGNORE);
  MPI_Barrier(MPI_COMM_WORLD);
  return {rc, rc == MPI_ERR_IN_STATUS ? statuses[0].MPI_ERROR : MPI_SUCCESS};
}

TEST(ParallelWait, AFailedRequestIsReportedAsMpiDoes)
{
  const truncated_t mpi =
      truncated_exchange([](MPI_Request* r, MPI_Status* s) { return MPI_Waitall(2, r, s); });
  const truncated_t ours =
      truncated_exchange([](MPI_Request* r, MPI_Status* s) { return mpi_wait_requests(2, r, s); });
  EXPECT_EQ(ours.rc, mpi.rc);
  EXPECT_EQ(ours.receive_error, mpi.receive_error);
  if (g_world_size > 1) {
    EXPECT_NE(ours.rc, MPI_SUCCESS);
    EXPECT_NE(ours.receive_error, MPI_SUCCESS);
  }
}

}  // namespace
