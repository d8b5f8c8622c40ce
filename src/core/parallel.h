#pragma once
// Rank designations, communicators and the collective operations that keep
// every rank on the same branch.
#include <mpi.h>

#include <cstdint>
#include <cstdio>

enum : int {
  PARALLEL_SOLVER_FV = 0,   // ranks of the finite-volume flow solver
  PARALLEL_SOLVER_FE = 1,   // ranks of the finite-element solver (ablation)
  PARALLEL_OVERSET = 2,     // ranks of the overset group
  PARALLEL_MAX = 3,         // number of real designations; also "not designated yet"
  PARALLEL_SOLVER_ANY = 4,  // selector: either solver group
  PARALLEL_ALL = 5,         // selector: every rank (the world)
};

extern int g_designation;
extern MPI_Comm g_designated_comm;
extern int g_world_size;
extern int g_designated_comm_size;
extern int g_world_rank;
extern int g_designated_rank;
extern int g_designated_mstr_rank;
extern int g_comm_size[PARALLEL_MAX];

// Start and stop.
int parallel_init(int* argc, char*** argv);
int parallel_set_default_designation();
int parallel_split();
int parallel_print(std::FILE* stream, void* unused);
int parallel_finalize();
void parallel_set_designation(int designation);

// Queries (local).
int parallel_designation();
int parallel_in_designation(int designation);
int parallel_is_designated_mstr(int designation);
int parallel_is_mstr();
MPI_Comm mpi_comm(int designation);
int mpi_comm_size(int designation);
int mpi_designated_comm_size();
int mpi_comm_rank(int designation);
int mpi_designated_comm_rank();
int parallel_thread_id();

// Per-rank table (world ranks; the callers validate them).
void parallel_set_rank_designation(int rank, int designation);
void parallel_set_rank_threads(int rank, int threads);
int parallel_rank_threads(int rank);
void parallel_set_rank_parts(int rank, int parts);
int parallel_rank_parts(int rank);
void parallel_set_rank_read_threads(int rank, int threads);
int parallel_rank_read_threads(int rank);
void parallel_set_rank_load(int rank, double load);
double parallel_rank_load(int rank);
int parallel_rank_designation(int rank);
int parallel_threads();
int parallel_read_threads();

// Collective runners and reductions.
using parallel_task_f = int (*)(void* arg);
using parallel_printer_f = int (*)(std::FILE* stream, void* data);

enum : int { MPI_REDUCE_SUM = 0, MPI_REDUCE_MIN = 1, MPI_REDUCE_MAX = 2 };
MPI_Op mpi_reduce_op(int op);

int mpi_and_reduce(int designation, int flag);
int mpi_and_reduce_own(int flag);

int parallel_run_world_mstr(parallel_task_f fn, void* arg);
int parallel_run_world_others(parallel_task_f fn, void* arg);
int parallel_run_world_all(parallel_task_f fn, void* arg);
int parallel_run_world_mstr_first(parallel_task_f fn, void* arg);
int parallel_run_mstr(int designation, parallel_task_f fn, void* arg);
int parallel_run_others(int designation, parallel_task_f fn, void* arg);
int parallel_run_all(int designation, parallel_task_f fn, void* arg);
int parallel_run_mstr_first(int designation, parallel_task_f fn, void* arg);
int parallel_run_mstr_own(parallel_task_f fn, void* arg);
int parallel_run_all_own(parallel_task_f fn, void* arg);
int parallel_print_world_mstr(parallel_printer_f printer, std::FILE* stream, const char* path, void* data);

int mpi_bcast_root(int designation);
int mpi_bcast_root_own();
int mpi_bcast_uint(int designation, std::uint32_t* buffer, int count, int root);
int mpi_bcast_uint_own(std::uint32_t* buffer, int count, int root);
int mpi_bcast_double(int designation, double* buffer, int count, int root);
int mpi_bcast_double_own(double* buffer, int count, int root);
int mpi_bcast_char(int designation, char* buffer, int count, int root);

// Resizes *array (malloc'ed, owned by the caller) to the communicator size.
int mpi_allgather_uint(int designation, std::uint32_t value, std::uint32_t** array);
int mpi_allgather_uint_own(std::uint32_t value, std::uint32_t** array);

int mpi_barrier(int designation);
int mpi_barrier_own();

int mpi_allreduce_int(int designation, std::int32_t* buffer, int n, int op);
int mpi_allreduce_int_own(std::int32_t* buffer, int n, int op);
int mpi_allreduce_uint(int designation, std::uint32_t* buffer, int n, int op);
int mpi_allreduce_uint_own(std::uint32_t* buffer, int n, int op);
int mpi_allreduce_double(int designation, double* buffer, int n, int op);
int mpi_allreduce_double_own(double* buffer, int n, int op);

int mpi_maxloc_double(int designation, double* value, int* rank);
int mpi_maxloc_double_own(double* value, int* rank);
int mpi_minloc_double(int designation, double* value, int* rank);
int mpi_minloc_double_own(double* value, int* rank);
// n maxima at once: values[i] becomes the largest over the rank's own group
// and ranks[i] the lowest group rank that holds it, as n calls of
// mpi_maxloc_double_own would give, in one collective.
int mpi_maxloc_doubles_own(double* values, int* ranks, int n);
// One record of n doubles combined over the rank's own group by `combine`,
// a commutative MPI user function that receives whole records (a count of
// contiguous types of n doubles each): one collective for values that need
// different operations. Every rank ends with the combined record.
int mpi_allreduce_record_own(double* record, int n, MPI_User_function* combine);
// This rank's number in its own group, as the *loc reductions report it.
int mpi_own_rank();
// The collectives this rank entered through the wrappers of the core layer
// (reductions, broadcasts, gathers, barriers, all-to-all exchanges), for the
// tests that count what a loop costs; the point-to-point exchanges are not
// counted. The all-to-all wrappers count theirs with mpi_collective_counted.
std::uint64_t mpi_collective_count();
void mpi_collective_counted();
