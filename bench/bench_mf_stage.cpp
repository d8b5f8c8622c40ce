// Nanoseconds per cell of the mean-flow explicit first-order stage on a box
// of hexahedra (Release; not a test):
//
//   mpiexec -n 1 ./build/bench/bench_mf_stage <work dir> [blocks per side] [repeats] [spatial order]
//
// World rank 0 writes the grid; every rank reads its zone, declares the
// inviscid mean-flow system through its constructor, fills a smooth state
// and times the cell expansion, at second order the pack step (least-squares
// gradients and Venkatakrishnan limiter), the local time step and the whole
// right-hand side task (expansion, HLLC faces, explicit increment), and
// prints the zone's storage in bytes per cell. Reported: the fastest repeat
// of the slowest rank.
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bc/bc.h"
#include "bc/bc_mf_dispatch.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "grid/cluster.h"
#include "grid_fixture.h"
#include "models/sys_mf.h"
#include "models/sys_mf_kernels.h"
#include "numerics/numutil_affine.h"
#include "solver/solver.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "zone/cluster_read.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_fptr.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

system_t* setup(const std::string& prefix, int order)
{
  g_spatial_order = order;
  bench::start_finite_volume_lists();
  molecular_init();
  eos_init();
  if (!eos_ideal_gas_parse(unique_next_id(), "air", -1, "--equation.of.state")) return nullptr;
  g_eos_index = 0;
  for (const char* p : grid_fixture::kPatches) bc_pending_add(p, BC_EXTRAP);
  const std::vector<std::string> args =
      order >= 2 ? std::vector<std::string>{"-cell.gradient", "least.square.1", "-limiter", "venka.3d", "-inviscid"}
                 : std::vector<std::string>{"-inviscid"};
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
  ok = ok && ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr) &&
       ZONE_WORKER_RUN(g_designation, zone_geom, reinterpret_cast<void*>(std::uintptr_t{ZONE_GEOM_ALL}));
  ok = ok && ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr);
  return ok ? sys : nullptr;
}

void fill(system_t* sys)
{
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      const double* x = g.of(c) + ZONE_CELL_X;
      const double r = 1.2 * (1.0 + 0.1 * std::sin(3.0 * x[0])), u = 100.0 + 10.0 * std::cos(2.0 * x[1]);
      const double p = 1e5 * (1.0 + 0.05 * std::sin(x[2]));
      double* s = q.of(c);
      s[0] = r, s[1] = r * u, s[2] = 0.1 * r, s[3] = -0.2 * r;
      s[4] = p / 0.4 + 0.5 * r * (u * u + 0.05);
    }
    zone_worker_t w{};
    w.zone = zone;
    w.pack = &zone->stack;
    w.system = sys;
    w.kernels = zone_kernel_set_of(zone, sys);
    w.eos = eos_get(0);
    if (!sys_mf_expand_cells(&w, 0, zone->ncells)) std::abort();
    if (g_spatial_order >= 2) {
      if (!sys_uns_gradient_least_square_setup(&w) || !sys_uns_limiter_setup(&w)) std::abort();
      const std::uint32_t halo_end = zone->grid.uns.build.idx_last_neig;
      if (!sys_mf_pack_cells_ghost(&w, halo_end, zone->ncells - halo_end)) std::abort();
      // Without the driver's exchange the halo cells prepare their own data.
      if (!sys_mf_pack_cells_inviscid(&w, 0, halo_end)) std::abort();
    }
  }
}

double time_task(zone_task_f task, const char* name, int repeats)
{
  std::uint64_t cells = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) cells += zone_interior_cells(zone_zone(z));
  std::vector<double> ns;
  for (int r = 0; r < repeats; ++r) {
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    if (!zone_worker_run(name, __FILE__, __LINE__, PARALLEL_SOLVER_FV, task, nullptr)) std::abort();
    ns.push_back((now() - t0) * 1e9 / static_cast<double>(cells));
  }
  return bench::slowest(*std::min_element(ns.begin(), ns.end()));
}

success_t expand_only(zone_worker_t* w) { return zone_sweep_cell_kernels(__FILE__, __LINE__, w, {FPTR_CELL_XPND}); }
success_t pack_only(zone_worker_t* w) { return zone_sweep_cell_kernels(__FILE__, __LINE__, w, {FPTR_CELL_PACK}); }

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_mf_stage <work dir> [blocks per side] [repeats]\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const std::string prefix = std::string(argv[1]) + "/hexa";
  const int blocks = argc > 2 ? std::atoi(argv[2]) : 86;
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 7;
  const int order = argc > 4 ? std::atoi(argv[4]) : 1;
  std::uint32_t ncells = 0;
  std::error_code made;
  if (g_world_rank == 0) std::filesystem::create_directories(argv[1], made);
  if (g_world_rank == 0)
    ncells = grid_fixture::write_grid(prefix, grid_fixture::make_box(blocks, blocks, blocks, grid_fixture::shape::hexa),
                                      g_world_size)
                 .ncells;
  MPI_Bcast(&ncells, 1, MPI_UINT32_T, 0, MPI_COMM_WORLD);
  if (ncells == 0) {
    if (g_world_rank == 0) std::fprintf(stderr, "bench_mf_stage: cannot write the grid under %s\n", argv[1]);
    parallel_finalize();
    return 1;
  }
  system_t* sys = setup(prefix, order);
  if (!sys) {
    std::fprintf(stderr, "set-up failed\n");
    return 1;
  }
  fill(sys);
  const double expand = time_task(expand_only, "expand", repeats);
  const double pack = order >= 2 ? time_task(pack_only, "pack", repeats) : 0.0;
  const double dt = time_task(zone_timestep, "zone_timestep", repeats);
  const double rhs = time_task(zone_RHS, "zone_RHS", repeats);
  const double bytes = zone_bytes_per_cell(zone_zone(0));
  if (g_world_rank == 0) {
    std::printf("hexa %u cells, %d ranks, spatial order %d\n", ncells, g_world_size, order);
    if (order >= 2) std::printf("  pack (least.square.1 + venka.3d)        %8.1f ns/cell\n", pack);
    std::printf("  cell expansion                          %8.1f ns/cell\n", expand);
    std::printf("  local time step                         %8.1f ns/cell\n", dt);
    std::printf("  right-hand side (expand, faces, dq)     %8.1f ns/cell\n", rhs);
    std::printf("  zone storage                            %8.0f bytes/cell\n", bytes);
  }
  parallel_finalize();
  return 0;
}
