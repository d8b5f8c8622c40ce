// Time and peak memory of the distributed read of a large grid (not a test):
//   zone_read_bench write <prefix> <n>     STAR-CD box of n^3 hexahedra
//   mpiexec -n P zone_read_bench read <converted prefix>
// The converted prefix comes from "kavex --star2metis <prefix> P <output>".
#include <mpi.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bc/bc.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "grid/cluster.h"
#include "solver/solver.h"
#include "star_grid.h"
#include "zone/cluster_read.h"
#include "zone/zone.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace {

double now()
{
  // Steady clock: its zero point is arbitrary, so just the difference of two calls means anything,
  // and a change of the system time cannot skew it.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Returns a process exit status, 0 on success. A failed step skips those after it through the &&
// chains, but the timings, the report line and the cleanup still run.
int read(const std::string& prefix)
{
  for (int r = 0; r < g_world_size; ++r) parallel_set_rank_designation(r, PARALLEL_SOLVER_FV);
  parallel_split();
  unique_init();
  solver_init();
  bc_init();
  cluster_init();
  zone_init();
  // Patch names are split at whitespace. If the file cannot be opened, the loop adds nothing.
  std::ifstream names(prefix + ".nam+32");
  for (std::string name; names >> name;) bc_pending_add(name.c_str(), 0);
  transform_t t;
  numutil_affine_identity(&t);
  const double t0 = now();
  int ok = cluster_add(1, "bench", prefix.c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr, nullptr,
                       PARALLEL_SOLVER_FV) != nullptr;
  ok = ok && parallel_run_world_mstr_first(cluster_read, nullptr) && parallel_run_world_all(cluster_split, nullptr);
  const double t1 = now();
  ok = ok && parallel_run_world_all(cluster_read_parts, nullptr);
  // Without this wait rank 0 would print its own read time rather than that of the slowest rank.
  MPI_Barrier(MPI_COMM_WORLD);
  const double t2 = now();
  ok = ok && ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr) &&
       ZONE_WORKER_RUN(g_designation, zone_geom, reinterpret_cast<void*>(std::uintptr_t{ZONE_GEOM_ALL}));
  MPI_Barrier(MPI_COMM_WORLD);
  const double t3 = now();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB, so 2097152 prints as 2048 MiB. It is the high-water mark since
  // the process started, not the read alone.
  long peak = usage.ru_maxrss, peak_max = 0;
  MPI_Reduce(&peak, &peak_max, 1, MPI_LONG, MPI_MAX, 0, MPI_COMM_WORLD);
  if (g_world_rank == 0)
    std::printf("ranks %d: split %.2f s, read %.2f s, stack+geometry %.2f s, peak RSS per rank %.0f MiB, ok %d\n",
                g_world_size, t1 - t0, t2 - t1, t3 - t2, peak_max / 1024.0, ok);
  zone_free();
  cluster_free();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  // Writing is serial and returns before MPI starts; any other mode word reads.
  if (mode == "write") {
    // The default of 100 gives 100^3 = 1000000 cells.
    const int n = argc > 3 ? std::atoi(argv[3]) : 100;
    star_test::write(star_test::box(n, n, n, star_test::shape_e::hexa), argv[2]);
    return 0;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const int status = read(argv[2]);
  parallel_finalize();
  return status;
}
