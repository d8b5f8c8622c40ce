// Point-to-point and all-to-all exchanges on real ranks, within the world and
// within designation groups, including ranks that have nothing to send.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <vector>

#include "core/parallel.h"
#include "core/parallel_exchange.h"

namespace {

// Every rank into one group, or the lower half of the world into the
// finite-volume group and the upper half into the finite-element group.
void split_world(bool halves)
{
  // Every rank fills in the whole table before the split. With four ranks in halves, 0 and 1 go to
  // finite volume, 2 and 3 to finite element; with three, only rank 0 goes to finite volume. A
  // single rank lands in finite element, since 0 >= 1 / 2 holds in integers.
  for (int r = 0; r < g_world_size; ++r)
    parallel_set_rank_designation(r, halves && r >= g_world_size / 2 ? PARALLEL_SOLVER_FE : PARALLEL_SOLVER_FV);
  ASSERT_EQ(parallel_split(), 1);
}

class ExchangeTest : public testing::Test {
 protected:
  // Puts all ranks back into one group before each test, because some tests leave the world split
  // in halves.
  void SetUp() override { split_world(false); }
};

TEST_F(ExchangeTest, BlockingSendsAroundARing)
{
  // A lone rank would be its own neighbour and block on a send to itself.
  if (g_world_size < 2) GTEST_SKIP() << "needs two ranks";
  const int next = (g_world_rank + 1) % g_world_size;
  // Adding the world size first keeps the remainder from going negative: rank 0 of 4 gets 3.
  const int prev = (g_world_rank + g_world_size - 1) % g_world_size;
  std::vector<std::uint32_t> out(5), in(5, 0);
  std::vector<double> dout(3), din(3, 0);
  // The values carry the sender's rank, 2000 to 2004 from rank 2, so a message from the wrong
  // neighbour shows.
  for (int i = 0; i < 5; ++i) out[i] = 1000u * g_world_rank + i;
  for (int i = 0; i < 3; ++i) dout[i] = g_world_rank + 0.25 * i;
  // Even ranks send first, odd ranks receive first: no cycle of waiting sends.
  auto send = [&] {
    ASSERT_EQ(mpi_send_uint(PARALLEL_ALL, out.data(), 5, next, 11), 1);
    ASSERT_EQ(mpi_send_double(PARALLEL_ALL, dout.data(), 3, next, 12), 1);
  };
  auto recv = [&] {
    ASSERT_EQ(mpi_recv_uint(PARALLEL_ALL, in.data(), 5, prev, 11), 1);
    ASSERT_EQ(mpi_recv_double(PARALLEL_ALL, din.data(), 3, prev, 12), 1);
  };
  // An odd number of ranks works too: of three, 0 and 2 both send first, but rank 1 receives at
  // once, which lets rank 0 go on to receive from 2.
  if (g_world_rank % 2 == 0) {
    send();
    recv();
  } else {
    recv();
    send();
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(in[i], 1000u * prev + i);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(din[i], prev + 0.25 * i);
}

TEST_F(ExchangeTest, NonBlockingSendsAreCompletedByTheCaller)
{
  const int n = g_designated_comm_size;
  // MPI may read a buffer until its send completes, so each peer has its own storage, which stays
  // untouched until mpi_wait_all.
  std::vector<std::vector<std::uint32_t>> out(n);
  std::vector<std::vector<double>> dout(n);
  mpi_requests_t requests;
  for (int peer = 0; peer < n; ++peer) {
    // Sender and receiver are both in the value: rank 1 sends 102 to rank 2, which expects 100 * 1
    // + 2.
    out[peer].assign(4, 100u * g_designated_rank + peer);
    dout[peer].assign(2, g_designated_rank - 0.5 * peer);
    ASSERT_EQ(mpi_isend_uint_own(out[peer].data(), 4, peer, 21, &requests), 1);
    ASSERT_EQ(mpi_isend_double(PARALLEL_SOLVER_FV, dout[peer].data(), 2, peer, 22, &requests), 1);
  }
  // Two sends for each peer, the rank itself included; that self-message is why the sends are
  // posted before any receive.
  EXPECT_EQ(requests.pending.size(), static_cast<std::size_t>(2 * n));
  for (int peer = 0; peer < n; ++peer) {
    std::uint32_t in[4] = {};
    double din[2] = {};
    ASSERT_EQ(mpi_recv_uint_own(in, 4, peer, 21), 1);
    ASSERT_EQ(mpi_recv_double(PARALLEL_SOLVER_FV, din, 2, peer, 22), 1);
    for (std::uint32_t v : in) EXPECT_EQ(v, 100u * peer + g_designated_rank);
    for (double v : din) EXPECT_EQ(v, peer - 0.5 * g_designated_rank);
  }
  ASSERT_EQ(mpi_wait_all(&requests), 1);
  EXPECT_TRUE(requests.pending.empty());
  // Waiting again on the emptied list must succeed as well.
  EXPECT_EQ(mpi_wait_all(&requests), 1);
}

TEST_F(ExchangeTest, GrowingReceives)
{
  if (g_world_size < 2) GTEST_SKIP() << "needs two ranks";
  // Only ranks 0 and 1 talk here; the others leave at once.
  if (g_world_rank > 1) return;
  std::vector<std::uint32_t> ten(10);
  std::iota(ten.begin(), ten.end(), 1u);
  std::vector<double> dten(10, 2.5);
  // Rank 1 takes the messages in this same order of tags, so the blocking sends cannot wait on
  // each other.
  if (g_world_rank == 0) {
    ASSERT_EQ(mpi_send_uint(PARALLEL_ALL, ten.data(), 0, 1, 31), 1);
    ASSERT_EQ(mpi_send_uint(PARALLEL_ALL, ten.data(), 10, 1, 32), 1);
    ASSERT_EQ(mpi_send_uint(PARALLEL_ALL, ten.data(), 10, 1, 33), 1);
    ASSERT_EQ(mpi_send_double(PARALLEL_ALL, dten.data(), 10, 1, 34), 1);
    ASSERT_EQ(mpi_send_double(PARALLEL_ALL, dten.data(), 0, 1, 35), 1);
    return;
  }
  // A zero-length message needs no storage and leaves the data alone.
  parallel_uint_buffer_t buffer{16, 3, 77, static_cast<std::uint32_t*>(std::malloc(16 * sizeof(std::uint32_t)))};
  // Kept to show that the receives below reuse the storage instead of moving it.
  std::uint32_t* const original = buffer.data;
  ASSERT_EQ(mpi_recv_uint_grow(PARALLEL_ALL, &buffer, 0, 31), 1);
  EXPECT_EQ(buffer.count, 0u);
  EXPECT_EQ(buffer.data, original);
  // Ten elements fit a capacity of 16.
  ASSERT_EQ(mpi_recv_uint_grow(PARALLEL_ALL, &buffer, 0, 32), 1);
  EXPECT_EQ(buffer.count, 10u);
  EXPECT_EQ(buffer.capacity, 16u);
  EXPECT_EQ(buffer.data, original);
  EXPECT_EQ(std::vector<std::uint32_t>(buffer.data, buffer.data + 10), ten);
  // The storage comes from malloc because a receive may have to enlarge it; the caller releases it
  // with free.
  std::free(buffer.data);
  // Into a capacity of 4 the buffer grows to 10; the step stays.
  parallel_uint_buffer_t small{4, 0, 77, static_cast<std::uint32_t*>(std::malloc(4 * sizeof(std::uint32_t)))};
  ASSERT_EQ(mpi_recv_uint_grow(PARALLEL_ALL, &small, 0, 33), 1);
  EXPECT_EQ(small.capacity, 10u);
  EXPECT_EQ(small.count, 10u);
  EXPECT_EQ(small.step, 77u);
  EXPECT_EQ(std::vector<std::uint32_t>(small.data, small.data + 10), ten);
  std::free(small.data);
  // Starts with no storage at all. The capacity becomes the 10 that arrive, not the step of 1000.
  global_buffer_t doubles{0, 0, 1000, nullptr};
  ASSERT_EQ(mpi_recv_double_grow(PARALLEL_ALL, &doubles, 0, 34), 1);
  EXPECT_EQ(doubles.capacity, 10u);
  EXPECT_EQ(std::vector<double>(doubles.data, doubles.data + 10), dten);
  ASSERT_EQ(mpi_recv_double_grow(PARALLEL_ALL, &doubles, 0, 35), 1);
  EXPECT_EQ(doubles.count, 0u);
  std::free(doubles.data);
}

TEST_F(ExchangeTest, ArraysTravelWhole)
{
  if (g_world_size < 2) GTEST_SKIP() << "needs two ranks";
  if (g_world_rank > 1) return;
  if (g_world_rank == 0) {
    std::uint32_t five[5] = {5, 4, 3, 2, 1};
    double three[3] = {0.5, 1.5, 2.5};
    const parallel_uint_array_t a{5, five};
    // An empty array may have a null pointer; only its count of 0 has to arrive.
    const parallel_uint_array_t empty{0, nullptr};
    const parallel_double_array_t d{3, three};
    ASSERT_EQ(mpi_send_uint_array(PARALLEL_ALL, &a, 1, 41), 1);
    ASSERT_EQ(mpi_send_uint_array(PARALLEL_ALL, &empty, 1, 42), 1);
    ASSERT_EQ(mpi_send_double_array(PARALLEL_ALL, &d, 1, 43), 1);
    return;
  }
  // Room for two elements on purpose: the receive has to make place for five and set the count.
  parallel_uint_array_t a{2, static_cast<std::uint32_t*>(std::malloc(2 * sizeof(std::uint32_t)))};
  ASSERT_EQ(mpi_recv_uint_array(PARALLEL_ALL, &a, 0, 41), 1);
  ASSERT_EQ(a.count, 5u);
  EXPECT_EQ(std::vector<std::uint32_t>(a.data, a.data + 5), (std::vector<std::uint32_t>{5, 4, 3, 2, 1}));
  // The empty array must replace the earlier count of 5 with 0.
  ASSERT_EQ(mpi_recv_uint_array(PARALLEL_ALL, &a, 0, 42), 1);
  EXPECT_EQ(a.count, 0u);
  std::free(a.data);
  parallel_double_array_t d{0, nullptr};
  ASSERT_EQ(mpi_recv_double_array(PARALLEL_ALL, &d, 0, 43), 1);
  ASSERT_EQ(d.count, 3u);
  EXPECT_EQ(d.data[2], 2.5);
  std::free(d.data);
}

// Rank r sends (r + k) % 3 values to rank k, so some pairs exchange nothing,
// and rank 0 sends nothing at all.
void exchange_all_to_all()
{
  const int n = g_designated_comm_size, me = g_designated_rank;
  // Both sides derive the counts from the same rule. In a group of three, rank 1 sends 1, 2 and 0
  // values to ranks 0, 1 and 2.
  auto count_of = [](int from, int to) { return from == 0 ? 0 : (from + to) % 3; };
  // The received counts start at -1, which no rank sends, so an entry left unwritten fails the
  // check below.
  std::vector<std::int32_t> send_counts(n), recv_counts(n, -1);
  for (int k = 0; k < n; ++k) send_counts[k] = count_of(me, k);
  ASSERT_EQ(mpi_alltoall_int_own(send_counts.data(), 1, recv_counts.data(), 1), 1);
  for (int k = 0; k < n; ++k) ASSERT_EQ(recv_counts[k], count_of(k, me));

  std::vector<std::uint32_t> send;
  std::vector<double> dsend;
  // The blocks are laid end to end in the order of the receiving ranks, as the exchange gets
  // counts but no displacements.
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < send_counts[k]; ++j) {
      // Sender, receiver and position are all in the value: rank 2 sends 200 and 201 to rank 0.
      send.push_back(static_cast<std::uint32_t>(100 * me + 10 * k + j));
      dsend.push_back(me + 0.5 * k + 0.01 * j);
    }
  const int total = std::accumulate(recv_counts.begin(), recv_counts.end(), 0);
  // The extra element is a guard against writing too far, and it keeps the buffer from being empty
  // when the total is 0.
  std::vector<std::uint32_t> recv(total + 1, 0xDEAD);
  std::vector<double> drecv(total + 1, -1);
  std::vector<int> sc(send_counts.begin(), send_counts.end()), rc(recv_counts.begin(), recv_counts.end());
  ASSERT_EQ(mpi_alltoallv_uint_own(send.data(), sc.data(), recv.data(), rc.data(), 0), 1);
  ASSERT_EQ(mpi_alltoallv_double_own(dsend.data(), sc.data(), drecv.data(), rc.data(), 0), 1);
  // Received blocks lie in the order of their senders, so one running index passes through them
  // all.
  int at = 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < rc[k]; ++j, ++at) {
      EXPECT_EQ(recv[at], static_cast<std::uint32_t>(100 * k + 10 * me + j));
      // Exact comparison holds because the sender formed the value with the same operations in the
      // same order.
      EXPECT_EQ(drecv[at], k + 0.5 * me + 0.01 * j);
    }
  EXPECT_EQ(recv[total], 0xDEADu);  // nothing written past the data
}

TEST_F(ExchangeTest, AllToAllOverTheWholeGroup) { exchange_all_to_all(); }

TEST_F(ExchangeTest, AllToAllWithinHalves)
{
  split_world(true);
  exchange_all_to_all();
}

TEST_F(ExchangeTest, SingleRankGroupsCopy)
{
  split_world(true);
  // Decided by each rank for itself: with three ranks in halves, rank 0 is alone and goes on while
  // the other two skip.
  if (g_designated_comm_size != 1) GTEST_SKIP() << "groups of one rank only";
  const std::uint32_t send[3] = {9, 8, 7};
  std::uint32_t recv[3] = {};
  // The receive count starts at 0 and must come back as 3, so the call fills it in.
  int sc[1] = {3}, rc[1] = {0};
  ASSERT_EQ(mpi_alltoallv_uint_own(send, sc, recv, rc, 0), 1);
  EXPECT_EQ(rc[0], 3);
  EXPECT_EQ(recv[2], 7u);
  std::int32_t one = 42, back = 0;
  ASSERT_EQ(mpi_alltoall_int_own(&one, 1, &back, 1), 1);
  EXPECT_EQ(back, 42);
}

TEST_F(ExchangeTest, RanksOutsideTheDesignationDoNothing)
{
  split_world(true);
  // Picks the group this rank does not belong to. The calls below must report success without
  // communicating: v keeps its 5, no request is queued and no storage is allocated.
  const int other = g_designation == PARALLEL_SOLVER_FV ? PARALLEL_SOLVER_FE : PARALLEL_SOLVER_FV;
  std::uint32_t v = 5;
  double d = 1;
  mpi_requests_t requests;
  EXPECT_EQ(mpi_send_uint(other, &v, 1, 0, 1), 1);
  EXPECT_EQ(mpi_recv_uint(other, &v, 1, 0, 1), 1);
  EXPECT_EQ(mpi_isend_double(other, &d, 1, 0, 1, &requests), 1);
  EXPECT_TRUE(requests.pending.empty());
  parallel_uint_buffer_t b{0, 0, 0, nullptr};
  EXPECT_EQ(mpi_recv_uint_grow(other, &b, 0, 1), 1);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(v, 5u);
}

TEST(Displacements, CountsLaidEndToEnd)
{
  const int counts[3] = {2, 0, 3};
  // One entry more than there are counts: the last displacement is the total, 5 here.
  int displacements[4] = {-1, -1, -1, -1};
  ASSERT_EQ(mpi_displacements(counts, 3, displacements), 1);
  EXPECT_EQ(std::vector<int>(displacements, displacements + 4), (std::vector<int>{0, 2, 2, 5}));
  // The sum of 4000000000 exceeds the largest 32-bit int, 2147483647, so the function must report
  // failure.
  const int huge[2] = {2000000000, 2000000000};
  EXPECT_EQ(mpi_displacements(huge, 2, displacements), 0);
  // The sum would be a harmless 0, so this shows that each count is tested for its sign.
  const int negative[2] = {1, -1};
  EXPECT_EQ(mpi_displacements(negative, 2, displacements), 0);
}

}  // namespace
