// The unstructured-system core on a box of hexahedra (Release; not a test):
//
//   mpiexec -n P bench_system <work dir> <nx> <ny> <nz> [repeats]
//
// World rank 0 writes the box, 4 x 0.25 x 4 like a layer of cells over a
// wall (even partition into P parts); every rank
// reads its zone, chooses the kernels of a five-equation test system and
// times, per rank (the slowest reported):
// - the face residual driver with a trivial flux kernel, ns per face, beside
//   a hand-written loop doing the same arithmetic and the hand-written
//   Rusanov loop of the zone storage;
// - the cell residual driver with a trivial source, ns per cell;
// - the bytes per cell of the stored kernel choice (the batch lists);
// - the wall distance of the ymin wall, quick and exact, in seconds (the
//   progress lines of the wall distance go to stdout, the figures to stderr).
#include <mpi.h>

#include <algorithm>
#include <chrono>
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
#include "numerics/axis.h"
#include "rusanov_fixture.h"
#include "solver/solver.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_residual.h"
#include "system/sys_uns_setup.h"
#include "system/sys_uns_wall_distance.h"
#include "zone/cluster_read.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"
#include "bench_clock.h"

namespace {

constexpr std::int32_t kQ = 454;
constexpr std::int32_t kRhs = 459;
constexpr std::uint32_t kN = 5;

using bench::now;

success_t unit_flux(zone_worker_t* w, std::uint32_t, std::uint32_t count)
{
  double* __restrict__ out = w->out_cell;
  for (std::uint32_t i = 0; i < count * kN; ++i) out[i] = 1.0;
  return 1;
}
zone_kernel_f select_flux(zone_worker_t*, std::uint64_t) { return unit_flux; }
zone_kernel_f select_source(zone_worker_t*, std::uint64_t, std::uint32_t) { return unit_flux; }

// The same arithmetic as the driver with the unit flux, written by hand.
void hand_unit_faces(const zone_t* zone, const zone_set_view_t& rhs)
{
  const zone_face_geometry_t g = zone_face_geometry(zone);
  const std::uint32_t* __restrict__ c0 = zone->stack.face_cell_0;
  const std::uint32_t* __restrict__ c1 = zone->stack.face_cell_1;
  for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
    const double k = -g.of(f)[ZONE_FACE_AREA] * g.of(f)[ZONE_FACE_AREA_WEIGHT];
    double* a = rhs.of(c0[f]);
    double* b = rhs.of(c1[f]);
    for (std::uint32_t e = 0; e < kN; ++e) a[e] += k, b[e] -= k;
  }
}

template <typename Body>
double median_seconds(int repeats, Body body)
{
  std::vector<double> t;
  for (int r = 0; r < repeats; ++r) {
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    body();
    t.push_back(now() - t0);
  }
  std::sort(t.begin(), t.end());
  return bench::slowest(t[t.size() / 2]);
}

}  // namespace

int main(int argc, char** argv)
{
  if (!parallel_init(&argc, &argv)) return 1;
  if (argc < 5) {
    if (g_world_rank == 0) std::fprintf(stderr, "usage: bench_system <dir> <nx> <ny> <nz> [repeats]\n");
    parallel_finalize();
    return 1;
  }
  const std::string prefix = std::string(argv[1]) + "/box";
  const int nx = std::atoi(argv[2]), ny = std::atoi(argv[3]), nz = std::atoi(argv[4]);
  const int repeats = argc > 5 ? std::atoi(argv[5]) : 7;
  if (g_world_rank == 0) grid_fixture::write_grid(prefix, grid_fixture::make_box(nx, ny, nz, grid_fixture::shape::hexa, {4.0, 0.25, 4.0}), g_world_size);
  MPI_Barrier(MPI_COMM_WORLD);

  bench::start_finite_volume_lists();
  for (const char* p : grid_fixture::kPatches) bc_pending_add(p, 0);
  bc_get(2)->wall_distance = 1;
  for (int a = 0; a < 3; ++a) g_axis_active.axis[a] = 1;
  solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
  for (std::int32_t k = kQ; k < kRhs + 5; ++k) fv.cell_slots[k] = -2;
  fv.cell_slots[ZONE_CELL_WALL_DISTANCE] = -2;
  system_t sys{};
  system_pending_defaults(&sys);
  sys.designation = PARALLEL_SOLVER_FV;
  sys.neq = kN;
  sys.name = "bench";
  sys_uns_install_selection(&sys);
  sys.select.face[FPTR_FACE_RHS_CONV] = select_flux;
  sys.select.cell[FPTR_CELL_RHS_SORC] = select_source;
  system_pending_add(&sys);
  sys.sets[0] = kQ;
  sys.sets[1] = kRhs;
  transform_t t;
  numutil_affine_identity(&t);
  int ok = cluster_add(1, "box", prefix.c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr, nullptr,
                       PARALLEL_SOLVER_FV) != nullptr;
  ok = ok && parallel_run_world_mstr_first(cluster_read, nullptr) && parallel_run_world_all(cluster_split, nullptr) &&
       parallel_run_world_all(cluster_read_parts, nullptr) && ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr) &&
       ZONE_WORKER_RUN(g_designation, zone_geom, reinterpret_cast<void*>(static_cast<std::uintptr_t>(ZONE_GEOM_ALL))) &&
       ZONE_WORKER_RUN(PARALLEL_ALL, zone_initialize_flags_and_funcs, nullptr);
  if (!ok) {
    parallel_finalize();
    return 1;
  }
  zone_t* zone = zone_zone(0);
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  zone_sweep_set_system(&w, &sys);
  const zone_set_view_t q = zone_set_view_of(zone, w.kernels, kN, ZONE_SET_Q);
  const zone_set_view_t rhs = zone_set_view_of(zone, w.kernels, kN, ZONE_SET_RHS);
  for (std::uint32_t c = 0; c < zone->ncells; ++c) rusanov::state_at(zone_cell_geometry(zone).of(c) + ZONE_CELL_X, q.of(c));
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  int driver_ok = 1;
  const double t_face = median_seconds(repeats, [&] { driver_ok &= sys_uns_face_residual(&w, {0, zone->nfaces, 1}); });
  const double t_hand = median_seconds(repeats, [&] { hand_unit_faces(zone, rhs); });
  const double t_rusanov = median_seconds(repeats, [&] { rusanov::hand_loop(zone, q, rhs, 0, zone->nfaces); });
  const double t_cell = median_seconds(repeats, [&] { driver_ok &= sys_uns_cell_residual(&w, {0, own, 1}); });
  std::uint64_t batches = 0;
  for (const auto& l : w.kernels->cell) batches += l.count;
  for (const auto& l : w.kernels->face) batches += l.count;
  for (const auto& l : w.kernels->node) batches += l.count;
  const double bytes = static_cast<double>(batches * sizeof(zone_batch_t)) / zone->ncells;

  double wall[2];
  for (int m = 0; m < 2; ++m) {
    g_wall_distance_method = m == 0 ? WALL_DISTANCE_QUICK : WALL_DISTANCE_EXACT;
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    driver_ok &= sys_uns_exact_wall_distance(cluster_cluster(0));
    wall[m] = bench::slowest(now() - t0);
  }
  std::uint64_t faces = zone->nfaces, cells = own;
  std::uint64_t max_faces = 0, max_cells = 0;
  MPI_Allreduce(&faces, &max_faces, 1, MPI_UINT64_T, MPI_MAX, MPI_COMM_WORLD);
  MPI_Allreduce(&cells, &max_cells, 1, MPI_UINT64_T, MPI_MAX, MPI_COMM_WORLD);
  if (g_world_rank == 0) {
    std::fprintf(stderr, "ranks %d, cells %d, faces per rank %lu, own cells per rank %lu (driver results %d)\n",
                 g_world_size, nx * ny * nz, static_cast<unsigned long>(max_faces), static_cast<unsigned long>(max_cells),
                 driver_ok);
    std::fprintf(stderr, "face driver, unit flux:      %7.2f ns/face\n", 1e9 * t_face / max_faces);
    std::fprintf(stderr, "hand loop, unit flux:        %7.2f ns/face\n", 1e9 * t_hand / max_faces);
    std::fprintf(stderr, "hand loop, Rusanov flux:     %7.2f ns/face\n", 1e9 * t_rusanov / max_faces);
    std::fprintf(stderr, "cell driver, unit source:    %7.2f ns/cell\n", 1e9 * t_cell / max_cells);
    std::fprintf(stderr, "kernel choice:               %7.4f bytes/cell\n", bytes);
    std::fprintf(stderr, "wall distance quick:         %7.3f s\n", wall[0]);
    std::fprintf(stderr, "wall distance exact:         %7.3f s\n", wall[1]);
  }
  parallel_finalize();
  return 0;
}
