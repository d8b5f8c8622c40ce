/*
 * Starts MPI, splits the world into one communicator per designation and answers where this rank
 * stands. parallel_init fills a table with one row per world rank,
 * parallel_set_default_designation rewrites it, the per-rank setters may then adjust it, and
 * parallel_split turns it into groups. The g_designated_ values describe the world until the split
 * and the rank's own group afterwards. Each process holds its own copy of the table, so all ranks
 * must make the same changes to it.
 */
#include "core/parallel.h"

#include <cstdlib>
#include <vector>

#include "core/kavex.h"
#include "core/log.h"
#include "core/solver_state.h"

int g_designation = PARALLEL_MAX;
MPI_Comm g_designated_comm = MPI_COMM_WORLD;
int g_world_size = 1;
int g_designated_comm_size = 1;
int g_world_rank = 0;
int g_designated_rank = 0;
int g_designated_mstr_rank = 0;
// Zero until parallel_split counts the groups, so mpi_comm_size of a single group gives 0 before
// that.
int g_comm_size[PARALLEL_MAX] = {0, 0, 0};

namespace {

struct rank_row_t {
  std::int32_t designation;
  std::int32_t threads;
  std::int32_t parts;
  std::int32_t read_threads;
  double load;
};

std::vector<rank_row_t> g_rank_table;

void reset_rank_table(int designation)
{
  // Needs g_world_size, so it may run only after MPI_Comm_size. It overwrites every row, and with
  // it all settings made per rank before.
  g_rank_table.assign(static_cast<std::size_t>(g_world_size), rank_row_t{designation, 1, -1, -1, 1.0});
}

int mpi_failed(int rc, const char* call)
{
  if (rc == MPI_SUCCESS) return 0;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, call);
  return 1;
}

}  // namespace

int parallel_init(int* argc, char*** argv)
{
  g_rank_table.clear();
  int initialised = 0;
  MPI_Initialized(&initialised);
  // MPI may be initialised only once per process, so a host that has already done it is respected.
  if (!initialised && mpi_failed(MPI_Init(argc, argv), "MPI_init")) return 0;
  // Errors come back as return codes, so that every call can be checked.
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
  if (mpi_failed(MPI_Comm_size(MPI_COMM_WORLD, &g_world_size), "MPI_Comm_size")) return 0;
  if (mpi_failed(MPI_Comm_rank(MPI_COMM_WORLD, &g_world_rank), "MPI_Comm_rank")) return 0;
  g_designation = PARALLEL_MAX;
  g_designated_comm = MPI_COMM_WORLD;
  g_designated_rank = g_world_rank;
  g_designated_comm_size = g_world_size;
  g_designated_mstr_rank = 0;
  for (int& n : g_comm_size) n = 0;
  // PARALLEL_ALL is no real group: a split attempted before a designation is chosen fails its
  // range test.
  reset_rank_table(PARALLEL_ALL);
  return 1;
}

void parallel_set_designation(int designation)
{
  // The designation can be set this way only once after parallel_init; parallel_split later
  // assigns its own value directly.
  kavex_assert(PARALLEL_MAX == g_designation);
  g_designation = designation;
}

int parallel_set_default_designation()
{
  // A run without any system has no group to split into: refuse it here,
  // before the split, on every rank alike (all ranks parsed the same input).
  if (!g_solver.solver[PARALLEL_SOLVER_FE].in_use && !g_solver.solver[PARALLEL_SOLVER_FV].in_use) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 4, "--system", "no system of equations is declared");
    return 0;
  }
  // With both solvers in use every rank starts in the finite-element group; finite-volume ranks
  // then exist only if parallel_set_rank_designation names them before the split.
  if (g_solver.solver[PARALLEL_SOLVER_FE].in_use)
    parallel_set_designation(PARALLEL_SOLVER_FE);
  else
    parallel_set_designation(PARALLEL_SOLVER_FV);
  reset_rank_table(g_designation);
  return 1;
}

int parallel_split()
{
  g_designation = g_rank_table[static_cast<std::size_t>(g_world_rank)].designation;
  if (g_designation < 0 || g_designation >= PARALLEL_MAX) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, "MPI_Comm_split");
    return 0;
  }
  // The world rank as key keeps the world order inside each group. With designations 1, 0, 1, 0,
  // world ranks 0 and 2 become ranks 0 and 1 of group 1, and world ranks 1 and 3 those of group 0.
  if (mpi_failed(MPI_Comm_split(MPI_COMM_WORLD, g_designation, g_world_rank, &g_designated_comm), "MPI_Comm_split"))
    return 0;
  MPI_Comm_set_errhandler(g_designated_comm, MPI_ERRORS_RETURN);
  if (mpi_failed(MPI_Comm_size(g_designated_comm, &g_designated_comm_size), "MPI_Comm_size")) return 0;
  if (mpi_failed(MPI_Comm_rank(g_designated_comm, &g_designated_rank), "MPI_Comm_rank")) return 0;

  for (int& n : g_comm_size) n = 0;
  int master = -1;
  for (int r = 0; r < g_world_size; ++r) {
    const int d = g_rank_table[static_cast<std::size_t>(r)].designation;
    if (d >= 0 && d < PARALLEL_MAX) ++g_comm_size[d];
    // The lowest world rank of the group, which is its group rank 0; in the example above, 0 for
    // group 1 and 1 for group 0.
    if (d == g_designation && master < 0) master = r;
  }
  // Compares the count from the local table with what MPI built, and so catches ranks whose tables
  // differ.
  kavex_assert(g_comm_size[g_designation] == g_designated_comm_size);
  kavex_assert(master >= 0);
  g_designated_mstr_rank = master;
  return 1;
}

int parallel_print(std::FILE* stream, void*)
{
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  log_section(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, "Parallel");
  log_fprintf_local(stream, LOG_LEVEL_INF, 78, static_cast<long>(g_world_rank + 1), static_cast<long>(g_world_size));
  for (int i = 0; i < g_world_size; ++i)
    log_fprintf_local(stream, LOG_LEVEL_INF, 79, static_cast<long>(i + 1),
                      static_cast<long>(g_rank_table[static_cast<std::size_t>(i)].threads), "");
  std::fflush(stream);
  return 1;
}

int parallel_finalize()
{
  // The per-rank accessors index this table without a check and must not be called from here on.
  g_rank_table.clear();
  g_rank_table.shrink_to_fit();
  int finalized = 0;
  MPI_Finalized(&finalized);
  if (!finalized) MPI_Finalize();
  return 1;
}

int parallel_designation() { return g_designation; }

int parallel_in_designation(int designation)
{
  switch (designation) {
    case PARALLEL_ALL: return 1;
    case PARALLEL_SOLVER_ANY: return g_designation == PARALLEL_SOLVER_FV || g_designation == PARALLEL_SOLVER_FE;
    case PARALLEL_SOLVER_FV:
    case PARALLEL_SOLVER_FE:
    case PARALLEL_OVERSET: return designation == g_designation;
    // PARALLEL_MAX ends here, so a rank without a designation belongs to no group, not even by its
    // own value.
    default: return 0;
  }
}

int parallel_is_designated_mstr(int designation)
{
  // After the split the master rank is that of the own group, for PARALLEL_ALL too, so one rank in
  // each group answers 1.
  return (designation == PARALLEL_ALL || designation == g_designation) && g_designated_mstr_rank == g_world_rank;
}

int parallel_is_mstr() { return g_designated_mstr_rank == g_world_rank; }

MPI_Comm mpi_comm(int designation)
{
  if (designation == PARALLEL_ALL) return MPI_COMM_WORLD;
  // A rank holds only the communicator of its own group; asking for another group's ends in the
  // assertion below.
  if (designation == g_designation) return g_designated_comm;
  std::printf("BAD DESIGNATION in mpi_comm\n");
  kavex_assert(designation == g_designation);
  return MPI_COMM_NULL;
}

int mpi_comm_size(int designation)
{
  if (designation == PARALLEL_ALL) return g_world_size;
  // Works for every group, unlike mpi_comm and mpi_comm_rank, because the sizes were counted from
  // the whole table.
  if (designation >= 0 && designation < PARALLEL_MAX) return g_comm_size[designation];
  kavex_assert_msg(0, "(0)");
}

int mpi_designated_comm_size() { return g_designated_comm_size; }

int mpi_comm_rank(int designation)
{
  if (designation == PARALLEL_ALL) return g_world_rank;
  if (designation == g_designation) return g_designated_rank;
  // Tells the caller that this rank is not in that group.
  return -1;
}

int mpi_designated_comm_rank() { return g_designated_rank; }
int parallel_thread_id() { return 0; }

// Takes effect only when parallel_split reads the table; g_designation does not change here.
void parallel_set_rank_designation(int rank, int designation) { g_rank_table[rank].designation = designation; }
int parallel_rank_designation(int rank) { return g_rank_table[rank].designation; }
void parallel_set_rank_threads(int rank, int threads) { g_rank_table[rank].threads = threads; }
int parallel_rank_threads(int rank) { return g_rank_table[rank].threads; }
void parallel_set_rank_parts(int rank, int parts) { g_rank_table[rank].parts = parts; }
int parallel_rank_parts(int rank) { return g_rank_table[rank].parts; }
void parallel_set_rank_read_threads(int rank, int threads) { g_rank_table[rank].read_threads = threads; }
int parallel_rank_read_threads(int rank) { return g_rank_table[rank].read_threads; }
void parallel_set_rank_load(int rank, double load) { g_rank_table[rank].load = load; }
double parallel_rank_load(int rank) { return g_rank_table[rank].load; }
// The table is indexed by world rank, even after the split; the group rank would pick another
// rank's row.
int parallel_threads() { return g_rank_table[g_world_rank].threads; }
int parallel_read_threads() { return g_rank_table[g_world_rank].read_threads; }
