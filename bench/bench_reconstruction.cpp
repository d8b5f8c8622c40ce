// Nanoseconds per cell of a second-order reconstruction's gradient and
// limiter, five variables, on boxes of about a million hexahedra and of
// tetrahedra (Release; not a test):
//
//   mpiexec -n 1 ./build/bench/bench_reconstruction <work dir> [hexa blocks per side] [tetra blocks per side] [repeats]
//
// World rank 0 writes the grids as binary grid files; every rank reads its
// zone, fills smooth fields at the cell centroids and nodes, and times each
// gradient method and each limiter kind alone over its own cells, and the
// pairs a run uses. Reported: the fastest repeat of the slowest rank.
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bc/bc.h"
#include "core/global_settings.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "grid/cluster.h"
#include "grid_fixture.h"
#include "numerics/numutil_affine.h"
#include "recon_fixture.h"
#include "solver/solver.h"
#include "zone/cluster_read.h"
#include "zone/zone_tasks.h"
#include "bench_clock.h"

namespace {

using bench::now;

// Builds the zones of one grid from its files. Patches and slots are declared before the cluster
// is read and the stacks are allocated, and each stage runs only if the ones before it succeeded;
// the result is 0 on failure.
int read(const std::string& prefix)
{
  bench::start_finite_volume_lists();
  for (const char* p : grid_fixture::kPatches) bc_pending_add(p, 0);
  recon::claim_slots();
  g_least_squares_gradient = 1;
  transform_t t;
  numutil_affine_identity(&t);
  int ok = cluster_add(1, "bench", prefix.c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr, nullptr,
                       PARALLEL_SOLVER_FV) != nullptr;
  ok = ok && parallel_run_world_mstr_first(cluster_read, nullptr) && parallel_run_world_all(cluster_split, nullptr);
  ok = ok && parallel_run_world_all(cluster_read_parts, nullptr);
  // Storage comes before geometry. The geometry mask travels as an integer inside the void*
  // argument, so there is no object behind that pointer.
  ok = ok && ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr) &&
       ZONE_WORKER_RUN(g_designation, zone_geom, reinterpret_cast<void*>(std::uintptr_t{ZONE_GEOM_ALL}));
  return ok;
}

// Clears the global lists between grids: run_grid calls read once per grid, and both it and
// time_step walk all zones in the list, so zones left from the hexahedra would count in the
// tetrahedra's figures.
void release()
{
  sys_uns_gradient_least_square_release();
  sys_uns_limiter_release();
  zone_free();
  cluster_free();
  bc_free();
  system_free();
  unique_free();
}

// Cells and nodes are filled from this one function, so their values agree. q[0] stays within
// 0.9e5 to 1.1e5 and q[1] within 0.96 to 1.44, both positive; at the origin they are 1e5 and 1.44,
// and the other three are 0.
void smooth(const double* x, double* q)
{
  q[0] = 1e5 * (1.0 + 0.1 * std::sin(6.0 * x[0] + 3.0 * x[1] - 2.0 * x[2]));
  q[1] = 1.2 * (1.0 + 0.2 * std::cos(5.0 * x[1] - x[2]));
  for (int k = 2; k < 5; ++k) q[k] = 300.0 * std::sin(4.0 * x[0] + k * x[2]) * std::cos(2.0 * x[1]);
}

struct step_t {
  const char* name;
  gradient_kernel_f gradient;  // null: none
  limiter_kernel_f limiter;    // null: none
};

// Each rank takes the minimum of its own repeats, then the largest of these minima is returned, so
// the ranks may contribute different repeats. Needs repeats of at least 1, or the minimum has no
// element to read. It is collective: every rank must call it.
double time_step(const step_t& s, system_t* sys, int repeats)
{
  std::vector<double> ns;
  std::uint64_t cells = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) cells += zone_interior_cells(zone_zone(z));
  for (int r = 0; r < repeats; ++r) {
    // Lines the ranks up before the clock starts, so waiting for a late rank is not timed.
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = recon::worker_of(zone, sys);
      int ok = 1;
      if (s.gradient) ok = s.gradient(&w, recon::own_cells(zone), recon::gradient_list());
      // The limiter follows the gradient within a zone. The call stands left of && so that it
      // runs, and is timed, whatever the gradient returned.
      if (s.limiter) ok = s.limiter(&w, recon::own_cells(zone), recon::limiter_list(*sys)) && ok;
      if (!ok) std::abort();
    }
    // Time over this rank's interior cells: 0.5 s for 1,000,000 cells gives 500 ns.
    ns.push_back((now() - t0) * 1e9 / static_cast<double>(cells));
  }
  // The fastest repeat: the machine's other work only ever adds time.
  return bench::slowest(*std::min_element(ns.begin(), ns.end()));
}

void run_grid(const std::string& dir, const char* label, int blocks, grid_fixture::shape kind, int repeats)
{
  const std::string prefix = dir + "/" + label;
  std::uint32_t ncells = 0;
  if (g_world_rank == 0) {
    const double t0 = now();
    ncells =
        grid_fixture::write_grid(prefix, grid_fixture::make_box(blocks, blocks, blocks, kind), g_world_size).ncells;
    std::printf("# %s: %u cells written in %.1f s\n", label, ncells, now() - t0);
  }
  // Also orders the files: no other rank gets the count before rank 0 has written the grid, so
  // none starts reading too early.
  MPI_Bcast(&ncells, 1, MPI_UINT32_T, 0, MPI_COMM_WORLD);
  if (!read(prefix)) {
    std::fprintf(stderr, "reading %s failed\n", label);
    std::exit(1);
  }
  system_t sys{};
  system_pending_defaults(&sys);
  sys.designation = PARALLEL_SOLVER_FV;
  // The first variable's scale matches the 1e5 magnitude that smooth gives it.
  for (int k = 0; k < 5; ++k) sys.reference_scale[k] = k == 0 ? 1e5 : 1.0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    recon::fill_cells(zone_zone(z), smooth);
    recon::fill_nodes(zone_zone(z), smooth);
    zone_worker_t w = recon::worker_of(zone_zone(z), &sys);
    // Both least-squares variants are set up in advance, since the table below times both on the
    // same zones; cell_gradient tells the set-up which one to prepare.
    for (std::int32_t m = GRADIENT_LEAST_SQUARE_1; m <= GRADIENT_LEAST_SQUARE_2; ++m) {
      sys.cell_gradient = m;
      if (!sys_uns_gradient_least_square_setup(&w)) std::exit(1);
    }
    sys.neq = 5;
    sys.limiter.kind = LIMITER_MLP_PW;
    if (!sys_uns_limiter_setup(&w)) std::exit(1);
  }
  // The gradient rows come first, so the limiter-only rows run on zones whose gradients have
  // already been computed.
  const step_t steps[] = {
      {"green.gauss.cell", sys_uns_gradient_green_gauss_cell, nullptr},
      {"green.gauss.node", sys_uns_gradient_green_gauss_node, nullptr},
      {"least.square.1", sys_uns_gradient_least_square_1, nullptr},
      {"least.square.2", sys_uns_gradient_least_square_2, nullptr},
      {"venka.3d", nullptr, sys_uns_limiter_venka_3d},
      {"mlp.3d", nullptr, sys_uns_limiter_mlp_3d},
      {"mlp.pw", nullptr, sys_uns_limiter_mlp_pw},
      {"green.gauss.node + venka.3d", sys_uns_gradient_green_gauss_node, sys_uns_limiter_venka_3d},
      {"least.square.1 + venka.3d", sys_uns_gradient_least_square_1, sys_uns_limiter_venka_3d},
      {"green.gauss.node + mlp.pw", sys_uns_gradient_green_gauss_node, sys_uns_limiter_mlp_pw},
      {"least.square.1 + mlp.pw", sys_uns_gradient_least_square_1, sys_uns_limiter_mlp_pw},
  };
  for (const step_t& s : steps) {
    // Called on every rank, outside the rank 0 test, because of the barrier and the reduction
    // inside.
    const double ns = time_step(s, &sys, repeats);
    if (g_world_rank == 0)
      std::printf("%-8s %8u cells, %2d ranks  %-30s %9.1f ns/cell\n", label, ncells, g_world_size, s.name, ns);
  }
  release();
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_reconstruction <work dir> [hexa blocks] [tetra blocks] [repeats]\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const std::string dir = argv[1];
  // Blocks per side: 100 gives 1,000,000 hexahedra. A block makes six tetrahedra, so 55 gives
  // 166,375 x 6 = 998,250, about the same count.
  const int hexa = argc > 2 ? std::atoi(argv[2]) : 100;
  const int tetra = argc > 3 ? std::atoi(argv[3]) : 55;
  const int repeats = argc > 4 ? std::atoi(argv[4]) : 7;
  std::printf("# a whole explicit second-order cell-step of a peer solver: 1940 ns/cell\n");
  run_grid(dir, "hexa", hexa, grid_fixture::shape::hexa, repeats);
  run_grid(dir, "tetra", tetra, grid_fixture::shape::tetra, repeats);
  parallel_finalize();
  return 0;
}
