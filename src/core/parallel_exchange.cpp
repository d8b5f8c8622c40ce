/*
 * Moves typed arrays between ranks through small entry points over a few shared templates. A
 * point-to-point call first turns a designation, or the caller's own group, into a communicator;
 * MPI_COMM_NULL then means nothing to do and counts as success. Receives probe before they take a
 * message, which lets the growing forms find memory for it first. Non-blocking sends leave their
 * requests in an mpi_requests_t, and the send buffers must stay unchanged until those requests are
 * completed. The all-to-all calls need the receive counts beforehand and derive the offsets from
 * them.
 */
#include "core/parallel_exchange.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/log.h"
#include "core/parallel.h"
#include "core/parallel_wait.h"

namespace {

// The general template has no body, so an element type without a specialisation fails to build
// instead of travelling under a wrong MPI type.
template <typename T>
MPI_Datatype type_of();
template <>
MPI_Datatype type_of<std::uint32_t>() { return MPI_UINT32_T; }
template <>
MPI_Datatype type_of<std::int32_t>() { return MPI_INT32_T; }
template <>
MPI_Datatype type_of<double>() { return MPI_DOUBLE; }

// The communicator of a designation, or MPI_COMM_NULL on a rank outside it.
MPI_Comm comm_of(int designation)
{
  if (!parallel_in_designation(designation)) return MPI_COMM_NULL;
  return mpi_comm(designation);
}

// The caller's own group, or MPI_COMM_NULL while it has none.
MPI_Comm own_comm()
{
  if (g_designation == PARALLEL_ALL) return MPI_COMM_WORLD;
  if (g_designation >= 0 && g_designation < PARALLEL_MAX) return g_designated_comm;
  return MPI_COMM_NULL;
}

// The group the all-to-all exchanges use: the world for PARALLEL_ALL, else
// the designated communicator (the world too until the split).
MPI_Comm alltoall_comm() { return g_designation == PARALLEL_ALL ? MPI_COMM_WORLD : g_designated_comm; }

// 0 marks a failed query; a real communicator has at least one rank, so callers can treat 0 as an
// error.
int alltoall_size()
{
  int size = 0;
  if (MPI_Comm_size(alltoall_comm(), &size) != MPI_SUCCESS) return 0;
  return size;
}

// MPI_Send may wait until the receiver takes the message, so two ranks that both send first to
// each other can block. The buffer may be reused on return.
template <typename T>
int send_on(MPI_Comm comm, const T* buffer, int count, int peer, int tag)
{
  if (comm == MPI_COMM_NULL) return 1;
  return MPI_Send(buffer, count, type_of<T>(), peer, tag, comm) == MPI_SUCCESS;
}

template <typename T>
int isend_on(MPI_Comm comm, const T* buffer, int count, int peer, int tag, mpi_requests_t* requests)
{
  if (comm == MPI_COMM_NULL) return 1;
  MPI_Request request = MPI_REQUEST_NULL;
  if (MPI_Isend(buffer, count, type_of<T>(), peer, tag, comm, &request) != MPI_SUCCESS) {
    // The request started as MPI_REQUEST_NULL, so any other value here is one the failed call left
    // behind, and no owner would complete it.
    if (request != MPI_REQUEST_NULL) MPI_Request_free(&request);
    return 0;
  }
  requests->pending.push_back(request);
  return 1;
}

// Waits for the message and returns its element count, or -1.
template <typename T>
long probe_count(MPI_Comm comm, int peer, int tag)
{
  MPI_Status status;
  // The probe blocks until a matching message is there and leaves it queued for the MPI_Recv that
  // follows.
  if (MPI_Probe(peer, tag, comm, &status) != MPI_SUCCESS) return -1;
  int n = 0;
  // MPI_UNDEFINED means the message is not a whole number of T, for example 6 bytes read as 4-byte
  // integers.
  if (MPI_Get_count(&status, type_of<T>(), &n) != MPI_SUCCESS || n == MPI_UNDEFINED) return -1;
  return n;
}

// count is the room in buffer, not the expected length: a shorter message is accepted and its
// length is not reported, while a longer one is a truncation error in MPI.
template <typename T>
int recv_on(MPI_Comm comm, T* buffer, int count, int peer, int tag)
{
  if (comm == MPI_COMM_NULL) return 1;
  if (probe_count<T>(comm, peer, tag) < 0) return 0;
  return MPI_Recv(buffer, count, type_of<T>(), peer, tag, comm, MPI_STATUS_IGNORE) == MPI_SUCCESS;
}

// n must be above zero, since realloc may return null for zero bytes; both callers handle an empty
// message themselves. On failure *data still points to the old block.
template <typename T>
int resize(T** data, long n, long line)
{
  const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(n);
  T* grown = static_cast<T*>(std::realloc(*data, bytes));
  if (!grown) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, line, bytes);
    return 0;
  }
  *data = grown;
  return 1;
}

// Buffer is parallel_uint_buffer_t or global_buffer_t.
template <typename T, typename Buffer>
int recv_grow_on(MPI_Comm comm, Buffer* buffer, int peer, int tag)
{
  if (comm == MPI_COMM_NULL) return 1;
  const long n = probe_count<T>(comm, peer, tag);
  if (n < 0) return 0;
  // An empty message must still be received, or it would stay queued and answer the next probe for
  // this peer and tag. Memory and capacity are kept.
  if (n == 0) {
    T scratch[1];
    if (MPI_Recv(scratch, 0, type_of<T>(), peer, tag, comm, MPI_STATUS_IGNORE) != MPI_SUCCESS) return 0;
    buffer->count = 0;
    return 1;
  }
  // Growth is to the exact count: with capacity 100 a message of 150 raises it to 150, and a later
  // one of 120 reuses the block.
  if (buffer->capacity < static_cast<std::uint64_t>(n)) {
    if (!resize(&buffer->data, n, __LINE__)) return 0;
    buffer->capacity = static_cast<std::uint64_t>(n);
  }
  if (MPI_Recv(buffer->data, static_cast<int>(n), type_of<T>(), peer, tag, comm, MPI_STATUS_IGNORE) != MPI_SUCCESS)
    return 0;
  // Set only after the receive succeeded, so a failure leaves the previous count.
  buffer->count = static_cast<std::uint64_t>(n);
  return 1;
}

// Unlike the growing receive, this one fits the block to every message, so it can shrink as well,
// and an empty message leaves data null. The old contents are lost either way.
template <typename T, typename Array>
int recv_array_on(MPI_Comm comm, Array* array, int peer, int tag)
{
  if (comm == MPI_COMM_NULL) return 1;
  const long n = probe_count<T>(comm, peer, tag);
  if (n < 0) return 0;
  if (n == 0) {
    std::free(array->data);
    array->data = nullptr;
  } else if (!resize(&array->data, n, __LINE__)) {
    return 0;
  }
  array->count = static_cast<std::uint64_t>(n);
  T scratch[1];
  // After an empty message data is null, so the zero-length receive gets a scratch address.
  T* target = n == 0 ? scratch : array->data;
  return MPI_Recv(target, static_cast<int>(n), type_of<T>(), peer, tag, comm, MPI_STATUS_IGNORE) == MPI_SUCCESS;
}

template <typename Array>
int send_array_on(MPI_Comm comm, const Array* array, int peer, int tag)
{
  // MPI counts are int, so a larger array is refused before the cast could change its length.
  if (array->count > static_cast<std::uint64_t>(INT_MAX)) return 0;
  return send_on(comm, array->data, static_cast<int>(array->count), peer, tag);
}

template <typename T>
int alltoallv_own(const T* send, const int* send_counts, T* recv, int* recv_counts)
{
  const int size = alltoall_size();
  if (size == 0) return 0;
  // A lone rank copies its own part without MPI, sets the receive count itself and adds nothing to
  // the collective counter.
  if (size == 1) {
    if (send_counts[0] > 0) std::memcpy(recv, send, sizeof(T) * static_cast<std::size_t>(send_counts[0]));
    recv_counts[0] = send_counts[0];
    return 1;
  }
  // One entry more than there are ranks, because mpi_displacements also writes the total.
  std::vector<int> send_displacements(static_cast<std::size_t>(size) + 1);
  std::vector<int> recv_displacements(static_cast<std::size_t>(size) + 1);
  if (!mpi_displacements(send_counts, size, send_displacements.data())) return 0;
  if (!mpi_displacements(recv_counts, size, recv_displacements.data())) return 0;
  mpi_collective_counted();
  return MPI_Alltoallv(send, send_counts, send_displacements.data(), type_of<T>(), recv, recv_counts,
                       recv_displacements.data(), type_of<T>(), alltoall_comm()) == MPI_SUCCESS;
}

}  // namespace

int mpi_wait_all(mpi_requests_t* requests)
{
  if (requests->pending.empty()) return 1;
  const int rc = mpi_wait_requests(static_cast<int>(requests->pending.size()), requests->pending.data(),
                                   MPI_STATUSES_IGNORE);
  // Cleared even after a failure, so the destructor does not wait on the same handles again.
  requests->pending.clear();
  return rc == MPI_SUCCESS;
}

namespace {

// Serves the destructor and the move assignment, which have no result to return and so log a
// failure instead.
void complete_reporting(mpi_requests_t* requests)
{
  if (requests->pending.empty()) return;
  int finalized = 0;
  // MPI_Finalized may be called even after MPI_Finalize, when waiting no longer may.
  MPI_Finalized(&finalized);
  if (finalized) {
    requests->pending.clear();
    return;
  }
  if (!mpi_wait_all(requests)) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, "MPI_Waitall");
}

}  // namespace

mpi_requests_t::mpi_requests_t(mpi_requests_t&& other) noexcept : pending(std::move(other.pending))
{
  other.pending.clear();
}

mpi_requests_t& mpi_requests_t::operator=(mpi_requests_t&& other) noexcept
{
  if (this != &other) {
    // The old requests are completed first, because replacing the vector would lose their handles
    // while transfers may still run. The self-assignment test keeps an object from dropping its
    // own requests.
    complete_reporting(this);
    pending = std::move(other.pending);
    other.pending.clear();
  }
  return *this;
}

mpi_requests_t::~mpi_requests_t() { complete_reporting(this); }

int mpi_send_uint(int d, const std::uint32_t* buffer, int count, int peer, int tag)
{
  return send_on(comm_of(d), buffer, count, peer, tag);
}
int mpi_send_uint_own(const std::uint32_t* buffer, int count, int peer, int tag)
{
  return send_on(own_comm(), buffer, count, peer, tag);
}
int mpi_send_uint_array(int d, const parallel_uint_array_t* array, int peer, int tag)
{
  return send_array_on(comm_of(d), array, peer, tag);
}
int mpi_isend_uint(int d, const std::uint32_t* buffer, int count, int peer, int tag, mpi_requests_t* requests)
{
  return isend_on(comm_of(d), buffer, count, peer, tag, requests);
}
int mpi_isend_uint_own(const std::uint32_t* buffer, int count, int peer, int tag, mpi_requests_t* requests)
{
  return isend_on(own_comm(), buffer, count, peer, tag, requests);
}
int mpi_recv_uint(int d, std::uint32_t* buffer, int count, int peer, int tag)
{
  return recv_on(comm_of(d), buffer, count, peer, tag);
}
int mpi_recv_uint_own(std::uint32_t* buffer, int count, int peer, int tag)
{
  return recv_on(own_comm(), buffer, count, peer, tag);
}
int mpi_recv_uint_grow(int d, parallel_uint_buffer_t* buffer, int peer, int tag)
{
  // The element type is spelled out because it appears in no parameter of recv_grow_on; the send
  // helpers deduce it from the buffer pointer.
  return recv_grow_on<std::uint32_t>(comm_of(d), buffer, peer, tag);
}
int mpi_recv_uint_grow_own(parallel_uint_buffer_t* buffer, int peer, int tag)
{
  return recv_grow_on<std::uint32_t>(own_comm(), buffer, peer, tag);
}
int mpi_recv_uint_array(int d, parallel_uint_array_t* array, int peer, int tag)
{
  return recv_array_on<std::uint32_t>(comm_of(d), array, peer, tag);
}

int mpi_send_double(int d, const double* buffer, int count, int peer, int tag)
{
  return send_on(comm_of(d), buffer, count, peer, tag);
}
int mpi_send_double_array(int d, const parallel_double_array_t* array, int peer, int tag)
{
  return send_array_on(comm_of(d), array, peer, tag);
}
int mpi_isend_double(int d, const double* buffer, int count, int peer, int tag, mpi_requests_t* requests)
{
  return isend_on(comm_of(d), buffer, count, peer, tag, requests);
}
int mpi_isend_double_own(const double* buffer, int count, int peer, int tag, mpi_requests_t* requests)
{
  return isend_on(own_comm(), buffer, count, peer, tag, requests);
}
int mpi_recv_double(int d, double* buffer, int count, int peer, int tag)
{
  return recv_on(comm_of(d), buffer, count, peer, tag);
}
int mpi_recv_double_grow(int d, global_buffer_t* buffer, int peer, int tag)
{
  return recv_grow_on<double>(comm_of(d), buffer, peer, tag);
}
int mpi_recv_double_grow_own(global_buffer_t* buffer, int peer, int tag)
{
  return recv_grow_on<double>(own_comm(), buffer, peer, tag);
}
int mpi_recv_double_array(int d, parallel_double_array_t* array, int peer, int tag)
{
  return recv_array_on<double>(comm_of(d), array, peer, tag);
}

// Counts are per rank: with 4 ranks and send_count 2, send holds 8 values and rank 1 receives
// those at index 2 and 3.
int mpi_alltoall_int_own(const std::int32_t* send, int send_count, std::int32_t* recv, int recv_count)
{
  const int size = alltoall_size();
  if (size == 0) return 0;
  if (size == 1) {
    if (send_count > 0) std::memcpy(recv, send, sizeof(std::int32_t) * static_cast<std::size_t>(send_count));
    return 1;
  }
  mpi_collective_counted();
  return MPI_Alltoall(send, send_count, type_of<std::int32_t>(), recv, recv_count, type_of<std::int32_t>(),
                      alltoall_comm()) ==
         MPI_SUCCESS;
}

int mpi_alltoallv_uint_own(const std::uint32_t* send, const int* send_counts, std::uint32_t* recv,
                           int* recv_counts, int)
{
  return alltoallv_own(send, send_counts, recv, recv_counts);
}

int mpi_alltoallv_double_own(const double* send, const int* send_counts, double* recv, int* recv_counts, int)
{
  return alltoallv_own(send, send_counts, recv, recv_counts);
}

// Counts {3, 0, 2} give {0, 3, 3, 5}: a rank with nothing shares its offset with the next one. A
// negative count also returns 0, with the earlier entries already written.
int mpi_displacements(const int* counts, int n, int* displacements)
{
  // The sum is kept wider than int so that passing INT_MAX can be seen before the value is
  // narrowed.
  long long total = 0;
  displacements[0] = 0;
  for (int i = 0; i < n; ++i) {
    if (counts[i] < 0) return 0;
    total += counts[i];
    if (total > INT_MAX) return 0;
    displacements[i + 1] = static_cast<int>(total);
  }
  return 1;
}
