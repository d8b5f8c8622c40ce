// Runners that execute a step on chosen ranks and agree its success flag, and
// the reductions, broadcasts and gathers built on the designations.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/parallel_wait.h"

namespace {

// Counts collectives as this rank starts them, whether or not they succeed. Other files add theirs
// through mpi_collective_counted.
std::uint64_t g_collectives = 0;

// The last file a printer could not write, named once.
std::string g_unwritable_file;

// The reductions every iteration runs are non-blocking collectives whose
// completion waits without holding the core (core/parallel_wait.h); each
// counts as one collective.
int allreduce_waiting(const void* send, void* recv, int n, MPI_Datatype type, MPI_Op op, MPI_Comm comm)
{
  ++g_collectives;
  MPI_Request request;
  if (MPI_Iallreduce(send, recv, n, type, op, comm, &request) != MPI_SUCCESS) return 0;
  // The wait happens before returning, so send and receive buffers may be locals of the caller.
  return mpi_wait_request(&request) == MPI_SUCCESS;
}

// The caller's own group, or MPI_COMM_NULL when it has none yet.
MPI_Comm own_comm()
{
  if (g_designation == PARALLEL_ALL) return MPI_COMM_WORLD;
  if (g_designation >= 0 && g_designation < PARALLEL_MAX) return g_designated_comm;
  return MPI_COMM_NULL;
}

// Only a flag of exactly 1 counts as success; 2 or -1 is taken as failure. With flags 1, 1 and 0
// on three ranks, all three get 0. Every rank of comm has to make the call, or the others wait for
// it.
int and_reduce_on(MPI_Comm comm, int flag)
{
  int mine = (flag == 1) ? 1 : 0;
  int all = 0;
  if (!allreduce_waiting(&mine, &all, 1, MPI_INT, MPI_LAND, comm)) return 0;
  return all ? 1 : 0;
}

// A rank that does not run the step contributes 1, which leaves the combined flag to those that
// do.
int run_if(bool runs, parallel_task_f fn, void* arg) { return runs ? fn(arg) : 1; }

// Works element by element: {1, 5} and {4, 2} under MPI_REDUCE_MAX leave {4, 5} on both ranks. The
// input is copied because MPI does not allow the same memory as send and receive buffer.
template <typename T>
int allreduce_on(MPI_Comm comm, T* buffer, int n, MPI_Datatype type, int op)
{
  std::vector<T> send(buffer, buffer + n);
  return allreduce_waiting(send.data(), buffer, n, type, mpi_reduce_op(op), comm);
}

// Reduces the value together with the rank that holds it. With 3.5 on rank 0 and 7.0 on ranks 1
// and 2, MPI_MAXLOC gives 7.0 and rank 1, since the lower rank wins a tie. On failure value and
// rank keep what they had.
int loc_on(MPI_Comm comm, int my_rank, double* value, int* rank, MPI_Op op)
{
  // The member order, a double and then an int, is the layout MPI_DOUBLE_INT describes.
  struct {
    double value;
    int rank;
  } in{*value, my_rank}, out{};
  if (!allreduce_waiting(&in, &out, 1, MPI_DOUBLE_INT, op, comm)) return 0;
  *value = out.value;
  *rank = out.rank;
  return 1;
}

// *array must be null or come from malloc, as it is resized here and stays with the caller to
// free. Entry i receives the value of rank i.
int allgather_on(MPI_Comm comm, int size, std::uint32_t value, std::uint32_t** array)
{
  kavex_assert(size > 0);
  auto* grown = static_cast<std::uint32_t*>(std::realloc(*array, sizeof(std::uint32_t) * size));
  if (!grown) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               sizeof(std::uint32_t) * static_cast<std::size_t>(size));
    return 0;
  }
  *array = grown;
  ++g_collectives;
  int rc = MPI_Allgather(&value, 1, MPI_UINT32_T, *array, 1, MPI_UINT32_T, comm);
  if (rc != MPI_SUCCESS) {
    char text[MPI_MAX_ERROR_STRING];
    int len = 0;
    MPI_Error_string(rc, text, &len);
    std::printf("fail: %s\n", text);
    return 0;
  }
  std::printf("allgather done\n");
  return 1;
}

}  // namespace

// Every op other than the two named here reduces by sum; an unknown one is not rejected.
MPI_Op mpi_reduce_op(int op)
{
  switch (op) {
    case MPI_REDUCE_MIN: return MPI_MIN;
    case MPI_REDUCE_MAX: return MPI_MAX;
    default: return MPI_SUM;
  }
}

// A rank outside the designation gets 1 whatever the members agreed, so its result says nothing
// about their success.
int mpi_and_reduce(int designation, int flag)
{
  if (!parallel_in_designation(designation)) return 1;
  return and_reduce_on(mpi_comm(designation), flag);
}

int mpi_and_reduce_own(int flag)
{
  MPI_Comm comm = own_comm();
  if (comm == MPI_COMM_NULL) return 1;
  return and_reduce_on(comm, flag);
}

// Every world rank must call this, although only rank 0 runs fn: the others join the reduction and
// learn the outcome from it.
int parallel_run_world_mstr(parallel_task_f fn, void* arg)
{
  return mpi_and_reduce(PARALLEL_ALL, run_if(g_world_rank == 0, fn, arg));
}

int parallel_run_world_others(parallel_task_f fn, void* arg)
{
  return mpi_and_reduce(PARALLEL_ALL, run_if(g_world_rank != 0, fn, arg));
}

int parallel_run_world_all(parallel_task_f fn, void* arg) { return mpi_and_reduce(PARALLEL_ALL, fn(arg)); }

// The first reduction holds the other ranks back until rank 0 has finished. Its flag is the same
// on every rank, so after a failure they all return here and none starts the second part.
int parallel_run_world_mstr_first(parallel_task_f fn, void* arg)
{
  if (!parallel_run_world_mstr(fn, arg)) return 0;
  return parallel_run_world_others(fn, arg);
}

int parallel_run_mstr(int designation, parallel_task_f fn, void* arg)
{
  // Ranks outside leave before the master test and return 1 without running fn.
  if (!parallel_in_designation(designation)) return 1;
  return mpi_and_reduce(designation, run_if(parallel_is_designated_mstr(designation), fn, arg));
}

int parallel_run_others(int designation, parallel_task_f fn, void* arg)
{
  if (!parallel_in_designation(designation)) return 1;
  return mpi_and_reduce(designation, run_if(!parallel_is_designated_mstr(designation), fn, arg));
}

int parallel_run_all(int designation, parallel_task_f fn, void* arg)
{
  // This test cannot be left to mpi_and_reduce: fn(arg) is evaluated as its argument, so an
  // outside rank would already have run the step.
  if (!parallel_in_designation(designation)) return 1;
  return mpi_and_reduce(designation, fn(arg));
}

// Both reductions span the world, so every world rank must call this, unlike parallel_run_mstr,
// and ranks outside the designation also wait and receive the real result. The other members start
// only after the master's step has succeeded everywhere.
int parallel_run_mstr_first(int designation, parallel_task_f fn, void* arg)
{
  const bool member = parallel_in_designation(designation);
  const bool master = member && parallel_is_designated_mstr(designation);
  if (!mpi_and_reduce(PARALLEL_ALL, run_if(master, fn, arg))) return 0;
  return mpi_and_reduce(PARALLEL_ALL, run_if(member && !master, fn, arg));
}

int parallel_run_mstr_own(parallel_task_f fn, void* arg)
{
  MPI_Comm comm = own_comm();
  // Without a group the step is not run at all, and that counts as success.
  if (comm == MPI_COMM_NULL) return 1;
  return and_reduce_on(comm, run_if(parallel_is_mstr(), fn, arg));
}

int parallel_run_all_own(parallel_task_f fn, void* arg)
{
  MPI_Comm comm = own_comm();
  if (comm == MPI_COMM_NULL) return 1;
  return and_reduce_on(comm, fn(arg));
}

// Rank 0 prints to the stream, to the file, or to both; either may be null. A printer returns 0
// for failure, and a failure on one target does not keep the other from being written. All world
// ranks must call it to share the result.
int parallel_print_world_mstr(parallel_printer_f printer, std::FILE* stream, const char* path, void* data)
{
  int ok = 1;
  if (g_world_rank == 0) {
    if (stream && printer(stream, data) == 0) ok = 0;
    if (stream) std::fflush(stream);
    if (path) {
      std::FILE* f = file_open_append_no_link(path);
      if (!f) {
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 14, path);
        ok = 0;
      } else {
        if (printer(f, data) == 0) ok = 0;
        // A full disk shows only here; the terminal still takes the message,
        // once per file (the shutdown's last lines meet the same disk).
        if (!file_close_stream(f)) {
          // Compared before the name is stored. Only the last name is kept, so failures on A, A,
          // B, A are reported for the first A, for B and for the last A, while each one still
          // clears ok.
          if (g_unwritable_file != path) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, path);
          g_unwritable_file = path;
          ok = 0;
        }
      }
    }
  }
  return mpi_and_reduce(PARALLEL_ALL, ok);
}

// The root is rank 0 for every designation, so the argument is ignored.
int mpi_bcast_root(int) { return 0; }
int mpi_bcast_root_own() { return 0; }

// buffer is read on root and overwritten on the other members, which must all pass the same count
// and root. Ranks outside keep their buffer unchanged and get 1.
int mpi_bcast_uint(int designation, std::uint32_t* buffer, int count, int root)
{
  if (!parallel_in_designation(designation)) return 1;
  ++g_collectives;
  return MPI_Bcast(buffer, count, MPI_UINT32_T, root, mpi_comm(designation)) == MPI_SUCCESS;
}

int mpi_bcast_uint_own(std::uint32_t* buffer, int count, int root)
{
  MPI_Comm comm = own_comm();
  if (comm == MPI_COMM_NULL) return 1;
  ++g_collectives;
  return MPI_Bcast(buffer, count, MPI_UINT32_T, root, comm) == MPI_SUCCESS;
}

int mpi_bcast_double(int designation, double* buffer, int count, int root)
{
  if (!parallel_in_designation(designation)) return 1;
  ++g_collectives;
  return MPI_Bcast(buffer, count, MPI_DOUBLE, root, mpi_comm(designation)) == MPI_SUCCESS;
}

int mpi_bcast_double_own(double* buffer, int count, int root)
{
  MPI_Comm comm = own_comm();
  if (comm == MPI_COMM_NULL) return 1;
  ++g_collectives;
  return MPI_Bcast(buffer, count, MPI_DOUBLE, root, comm) == MPI_SUCCESS;
}

// count is in characters, and a terminating null arrives only when it is included.
int mpi_bcast_char(int designation, char* buffer, int count, int root)
{
  if (!parallel_in_designation(designation)) return 1;
  ++g_collectives;
  return MPI_Bcast(buffer, count, MPI_CHAR, root, mpi_comm(designation)) == MPI_SUCCESS;
}

int mpi_allgather_uint(int designation, std::uint32_t value, std::uint32_t** array)
{
  if (!parallel_in_designation(designation)) return 1;
  const int size = mpi_comm_size(designation);
  return allgather_on(mpi_comm(designation), size, value, array);
}

// The group's size is asked from the communicator itself, since the array needs one entry for each
// of its ranks.
int mpi_allgather_uint_own(std::uint32_t value, std::uint32_t** array)
{
  MPI_Comm comm = own_comm();
  if (comm == MPI_COMM_NULL) return 1;
  int size = 0;
  MPI_Comm_size(comm, &size);
  return allgather_on(comm, size, value, array);
}

int mpi_barrier(int designation)
{
  ++g_collectives;
  return MPI_Barrier(mpi_comm(designation)) == MPI_SUCCESS ? 1 : 0;
}

int mpi_barrier_own()
{
  ++g_collectives;
  return MPI_Barrier(g_designation == PARALLEL_ALL ? MPI_COMM_WORLD : g_designated_comm) == MPI_SUCCESS ? 1 : 0;
}

// The result replaces the contents of buffer on every member; ranks outside keep their own values.
int mpi_allreduce_int(int designation, std::int32_t* buffer, int n, int op)
{
  if (!parallel_in_designation(designation)) return 1;
  return allreduce_on(mpi_comm(designation), buffer, n, MPI_INT32_T, op);
}

int mpi_allreduce_int_own(std::int32_t* buffer, int n, int op)
{
  MPI_Comm comm = own_comm();
  return comm == MPI_COMM_NULL ? 1 : allreduce_on(comm, buffer, n, MPI_INT32_T, op);
}

int mpi_allreduce_uint(int designation, std::uint32_t* buffer, int n, int op)
{
  if (!parallel_in_designation(designation)) return 1;
  return allreduce_on(mpi_comm(designation), buffer, n, MPI_UINT32_T, op);
}

// A rank without a group keeps its values and reports success, as if it were alone.
int mpi_allreduce_uint_own(std::uint32_t* buffer, int n, int op)
{
  MPI_Comm comm = own_comm();
  return comm == MPI_COMM_NULL ? 1 : allreduce_on(comm, buffer, n, MPI_UINT32_T, op);
}

int mpi_allreduce_double(int designation, double* buffer, int n, int op)
{
  if (!parallel_in_designation(designation)) return 1;
  return allreduce_on(mpi_comm(designation), buffer, n, MPI_DOUBLE, op);
}

int mpi_allreduce_double_own(double* buffer, int n, int op)
{
  MPI_Comm comm = own_comm();
  return comm == MPI_COMM_NULL ? 1 : allreduce_on(comm, buffer, n, MPI_DOUBLE, op);
}

// rank is output only. For PARALLEL_ALL it is a world rank, otherwise a rank from
// g_designated_rank, so the two must not be mixed when it is used as a root or peer.
int mpi_maxloc_double(int designation, double* value, int* rank)
{
  if (!parallel_in_designation(designation)) return 1;
  return loc_on(mpi_comm(designation), designation == PARALLEL_ALL ? g_world_rank : g_designated_rank, value, rank,
                MPI_MAXLOC);
}

int mpi_maxloc_double_own(double* value, int* rank)
{
  MPI_Comm comm = own_comm();
  if (comm == MPI_COMM_NULL) return 1;
  return loc_on(comm, g_designation == PARALLEL_ALL ? g_world_rank : g_designated_rank, value, rank, MPI_MAXLOC);
}

std::uint64_t mpi_collective_count() { return g_collectives; }
void mpi_collective_counted() { ++g_collectives; }

int mpi_own_rank() { return g_designation == PARALLEL_ALL ? g_world_rank : g_designated_rank; }

// Combines whole records of n doubles. They are sent as one element of a contiguous type, because
// MPI may split a plain array of doubles and hand combine only a piece. The length combine
// receives therefore counts records, not doubles.
int mpi_allreduce_record_own(double* record, int n, MPI_User_function* combine)
{
  MPI_Comm comm = own_comm();
  if (comm == MPI_COMM_NULL || n <= 0) return 1;
  MPI_Datatype type;
  if (MPI_Type_contiguous(n, MPI_DOUBLE, &type) != MPI_SUCCESS) return 0;
  MPI_Op op;
  // The 1 declares combine commutative, so MPI may reorder the ranks; combine must give the same
  // result in any order. A failed commit skips the creation of the operation.
  int ok = MPI_Type_commit(&type) == MPI_SUCCESS && MPI_Op_create(combine, 1, &op) == MPI_SUCCESS;
  if (ok) {
    ok = allreduce_waiting(MPI_IN_PLACE, record, 1, type, op, comm);
    // Freeing stands before && ok so that it also happens after a failed reduction; the type below
    // is released the same way.
    ok = MPI_Op_free(&op) == MPI_SUCCESS && ok;
  }
  return MPI_Type_free(&type) == MPI_SUCCESS && ok;
}

// Finds n separate maxima with one collective. Rank 0 with {1.0, 9.0} and rank 1 with {4.0, 2.0}
// both end with values {4.0, 9.0} and ranks {1, 0}.
int mpi_maxloc_doubles_own(double* values, int* ranks, int n)
{
  MPI_Comm comm = own_comm();
  if (comm == MPI_COMM_NULL) return 1;
  const int me = mpi_own_rank();
  struct pair_t {
    double value;
    int rank;
  };
  std::vector<pair_t> in(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) in[static_cast<std::size_t>(i)] = {values[i], me};
  // values and ranks are written only after success, so a failure leaves both arrays as they were.
  if (!allreduce_waiting(in.data(), out.data(), n, MPI_DOUBLE_INT, MPI_MAXLOC, comm)) return 0;
  for (int i = 0; i < n; ++i) {
    values[i] = out[static_cast<std::size_t>(i)].value;
    ranks[i] = out[static_cast<std::size_t>(i)].rank;
  }
  return 1;
}

// Counterpart of mpi_maxloc_double for the smallest value; equal values again give the lowest
// rank.
int mpi_minloc_double(int designation, double* value, int* rank)
{
  if (!parallel_in_designation(designation)) return 1;
  return loc_on(mpi_comm(designation), designation == PARALLEL_ALL ? g_world_rank : g_designated_rank, value, rank,
                MPI_MINLOC);
}

int mpi_minloc_double_own(double* value, int* rank)
{
  MPI_Comm comm = own_comm();
  if (comm == MPI_COMM_NULL) return 1;
  return loc_on(comm, g_designation == PARALLEL_ALL ? g_world_rank : g_designated_rank, value, rank, MPI_MINLOC);
}
