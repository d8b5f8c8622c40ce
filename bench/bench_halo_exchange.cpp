// Time of the halo exchanges of one finite-volume iteration, per own cell
// (Release; not a test):
//
//   mpiexec -n 8 ./build/bench/bench_halo_exchange <work dir> [nx ny nz] [repeats]
//
// World rank 0 writes a box of nx x ny x nz hexahedra (default 40 x 40 x 400,
// 640k cells, split into contiguous parts along z); every rank reads its
// zone, declares the inviscid mean-flow system at second order (so the
// packed state holds its gradients and limiter, as the system lists them),
// builds the exchange maps and times the cluster passes the loop runs:
// solver_exchange_q and solver_exchange_packed over the cell map. Reported:
// the fastest and the median repeat of the slowest rank in nanoseconds per
// own cell, with the values per cell each exchange sends, the halo cells
// and the neighbour ranks of the busiest rank.
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_grid.h"
#include "bench_support.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/bc_mf_dispatch.h"
#include "grid_fixture.h"
#include "models/sys_mf.h"
#include "numerics/numutil_affine.h"
#include "solver/solver_exchange.h"
#include "system/cluster_pass.h"
#include "zone/cluster_read.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"
#include "bench_clock.h"

namespace {

using bench::now;

system_t* setup(const std::string& prefix)
{
  g_spatial_order = 2;
  bench::start_finite_volume_lists();
  solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
  fv.ndesignations = 2;
  fv.designations[0] = EXCHANGE_MAP_CELLS;
  fv.designations[1] = EXCHANGE_MAP_FACE_NEIGHBOURS;
  molecular_init();
  eos_init();
  if (!eos_ideal_gas_parse(unique_next_id(), "air", -1, "--equation.of.state")) return nullptr;
  g_eos_index = 0;
  for (const char* p : grid_fixture::kPatches) bc_pending_add(p, BC_EXTRAP);
  const std::vector<std::string> args = {"-cell.gradient", "least.square.1", "-limiter", "venka.3d", "-inviscid"};
  system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                              "--system -type ideal.gas.mf.inviscid", args);
  if (!sys) return nullptr;
  bc_mf_install_dispatch(sys);
  transform_t t;
  numutil_affine_identity(&t);
  int ok = cluster_add(1, "bench", prefix.c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr, nullptr,
                       PARALLEL_SOLVER_FV) != nullptr;
  ok = ok && parallel_run_world_mstr_first(cluster_read, nullptr) && parallel_run_world_all(cluster_split, nullptr);
  ok = ok && parallel_run_world_all(cluster_read_parts, nullptr);
  ok = ok && ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr);
  ok = ok && solver_send_sync();
  return ok ? sys : nullptr;
}

struct timing_t {
  double best, median;
};

timing_t time_exchange(zone_task_f exchange, int repeats, std::uint64_t cells)
{
  std::vector<double> ns;
  for (int r = 0; r < repeats; ++r) {
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    if (!cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, exchange, solver_exchange_kind(EXCHANGE_MAP_CELLS)))
      std::abort();
    ns.push_back(bench::slowest((now() - t0) * 1e9 / static_cast<double>(cells)));
  }
  std::sort(ns.begin(), ns.end());
  return {ns.front(), ns[ns.size() / 2]};
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_halo_exchange <work dir> [nx ny nz] [repeats]\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const std::string prefix = std::string(argv[1]) + "/box";
  const int nx = argc > 4 ? std::atoi(argv[2]) : 40, ny = argc > 4 ? std::atoi(argv[3]) : 40,
            nz = argc > 4 ? std::atoi(argv[4]) : 400;
  const int repeats = argc > 5 ? std::atoi(argv[5]) : 50;
  const std::uint32_t ncells = bench::write_box("bench_halo_exchange", argv[1], prefix, nx, ny, nz);
  if (ncells == 0) {
    parallel_finalize();
    return 1;
  }
  system_t* sys = setup(prefix);
  if (!sys) {
    std::fprintf(stderr, "set-up failed\n");
    return 1;
  }
  std::uint64_t cells = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) cells += zone_zone(z)->grid.uns.build.idx_last_own;
  const solver_exchange_stats_t stats = solver_exchange_stats(EXCHANGE_MAP_CELLS);
  const double halo = bench::slowest(static_cast<double>(stats.received));
  const double neighbours = bench::slowest(stats.neighbours);
  const timing_t q = time_exchange(solver_exchange_q, repeats, cells);
  const timing_t packed = time_exchange(solver_exchange_packed, repeats, cells);
  const timing_t both = [&] {
    std::vector<double> ns;
    for (int r = 0; r < repeats; ++r) {
      MPI_Barrier(MPI_COMM_WORLD);
      const double t0 = now();
      if (!cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, solver_exchange_q,
                              solver_exchange_kind(EXCHANGE_MAP_CELLS)) ||
          !cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, solver_exchange_packed,
                              solver_exchange_kind(EXCHANGE_MAP_CELLS)))
        std::abort();
      ns.push_back(bench::slowest((now() - t0) * 1e9 / static_cast<double>(cells)));
    }
    std::sort(ns.begin(), ns.end());
    return timing_t{ns.front(), ns[ns.size() / 2]};
  }();
  if (g_world_rank == 0) {
    std::printf("box %dx%dx%d = %u cells, %d ranks, %llu own cells on rank 0\n", nx, ny, nz, ncells, g_world_size,
                static_cast<unsigned long long>(cells));
    std::printf("  busiest rank: %.0f halo cells, %.0f neighbour ranks\n", halo, neighbours);
    std::printf("  values per halo cell: q %u, packed %llu\n", sys->neq,
                static_cast<unsigned long long>(g_solver.exchange[PARALLEL_SOLVER_FV].count[0]));
    std::printf("  solver_exchange_q            best %8.2f  median %8.2f ns/own cell\n", q.best, q.median);
    std::printf("  solver_exchange_packed       best %8.2f  median %8.2f ns/own cell\n", packed.best, packed.median);
    std::printf("  q + packed (one iteration)   best %8.2f  median %8.2f ns/own cell\n", both.best, both.median);
  }
  solver_exchange_free();
  parallel_finalize();
  return 0;
}
