#pragma once
// Point-to-point and all-to-all exchanges between the ranks of one group,
// typed for 32-bit unsigned integers, 32-bit integers and doubles, and the
// debug buffers that save an exchanged buffer to a file and compare later
// exchanges with it.
//
// An operation that takes a designation d returns 1 at once on a rank
// outside d and otherwise communicates over mpi_comm(d); the _own forms act
// on the caller's own group. Peers are ranks of the communicator used. Every
// exchange returns 1, or 0 when an MPI call failed (or memory for a receive
// could not be had).
#include <mpi.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/global.h"

// An array that travels whole: the receive resizes data to the incoming count.
struct parallel_uint_array_t {
  std::uint64_t count;
  std::uint32_t* data;
};
struct parallel_double_array_t {
  std::uint64_t count;
  double* data;
};

// A receive buffer that grows only when a message is longer than its
// capacity; the step is left alone. Doubles use global_buffer_t, which has
// the same form.
struct parallel_uint_buffer_t {
  std::uint64_t capacity;
  std::uint64_t count;
  std::uint64_t step;
  std::uint32_t* data;
};

// The non-blocking requests a caller has posted, owned until they complete.
// Their buffers stay in use until mpi_wait_all has completed them; an
// exchange completes its sends before it returns. Move-only: a request
// belongs to one owner. The destructor completes requests still pending,
// so that no buffer is released under a running transfer, and reports a
// failure (message 42); nothing waits once MPI has been finalised.
struct mpi_requests_t {
  std::vector<MPI_Request> pending;

  mpi_requests_t() = default;
  mpi_requests_t(const mpi_requests_t&) = delete;
  mpi_requests_t& operator=(const mpi_requests_t&) = delete;
  mpi_requests_t(mpi_requests_t&& other) noexcept;
  mpi_requests_t& operator=(mpi_requests_t&& other) noexcept;
  ~mpi_requests_t();
};
// Completes every pending request; 1 when MPI_Waitall succeeded.
int mpi_wait_all(mpi_requests_t* requests);

int mpi_send_uint(int designation, const std::uint32_t* buffer, int count, int peer, int tag);
int mpi_send_uint_own(const std::uint32_t* buffer, int count, int peer, int tag);
int mpi_send_uint_array(int designation, const parallel_uint_array_t* array, int peer, int tag);
int mpi_isend_uint(int designation, const std::uint32_t* buffer, int count, int peer, int tag,
                   mpi_requests_t* requests);
int mpi_isend_uint_own(const std::uint32_t* buffer, int count, int peer, int tag, mpi_requests_t* requests);
int mpi_recv_uint(int designation, std::uint32_t* buffer, int count, int peer, int tag);
int mpi_recv_uint_own(std::uint32_t* buffer, int count, int peer, int tag);
int mpi_recv_uint_grow(int designation, parallel_uint_buffer_t* buffer, int peer, int tag);
int mpi_recv_uint_grow_own(parallel_uint_buffer_t* buffer, int peer, int tag);
int mpi_recv_uint_array(int designation, parallel_uint_array_t* array, int peer, int tag);

int mpi_send_double(int designation, const double* buffer, int count, int peer, int tag);
int mpi_send_double_array(int designation, const parallel_double_array_t* array, int peer, int tag);
int mpi_isend_double(int designation, const double* buffer, int count, int peer, int tag, mpi_requests_t* requests);
int mpi_isend_double_own(const double* buffer, int count, int peer, int tag, mpi_requests_t* requests);
int mpi_recv_double(int designation, double* buffer, int count, int peer, int tag);
int mpi_recv_double_grow(int designation, global_buffer_t* buffer, int peer, int tag);
int mpi_recv_double_grow_own(global_buffer_t* buffer, int peer, int tag);
int mpi_recv_double_array(int designation, parallel_double_array_t* array, int peer, int tag);

// count values to every rank of the own group, count values from every rank.
int mpi_alltoall_int_own(const std::int32_t* send, int send_count, std::int32_t* recv, int recv_count);
// Variable counts per rank; the receive counts are filled by the caller
// beforehand (usually from an all-to-all of the counts). The tag is not used.
int mpi_alltoallv_uint_own(const std::uint32_t* send, const int* send_counts, std::uint32_t* recv,
                           int* recv_counts, int tag);
int mpi_alltoallv_double_own(const double* send, const int* send_counts, double* recv, int* recv_counts, int tag);
// Displacements of counts laid end to end: n + 1 entries, the last the total.
// 0 when the total does not fit an MPI count.
int mpi_displacements(const int* counts, int n, int* displacements);

// Debug buffers: files named "mpi-%d-%d-%d.bin" from three keys, in the save
// path when one is set and in "/tmp/" otherwise, holding count elements in
// native byte order. They stop the run on any problem.
void save_buffers(int key1, int key2, const void* data, std::size_t size, std::size_t count, int key3);
// Reads the file into buffer, which holds capacity elements; returns the
// number read.
std::size_t load_buffers(int key1, int key2, void* buffer, std::size_t size, std::size_t capacity, int key3);
void verify_buffers(int key1, int key2, const void* buffer, std::size_t size, std::size_t count, int key3);
// The file name the three operations use (malloc'ed).
char* parallel_buffer_path(int key1, int key2, int key3);
