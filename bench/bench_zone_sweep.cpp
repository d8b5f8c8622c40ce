// The face loop of the flow solver through the real zone sweep against a
// hand-written loop over the same blocks (Release; not a test):
//
//   mpiexec -n P bench_zone_sweep <work dir> <nx> <ny> <nz> [repeats]
//
// World rank 0 writes a STAR-CD box of nx x ny x nz hexahedra, converts it
// and partitions it with METIS into P parts, as "--star2metis" does; every
// rank reads its zone, fills a smooth state and times a five-variable
// Rusanov flux with gather and scatter over all faces of its zone: through
// zone_sweep_face_kernels (one batch per face class) and through a plain
// loop. A second system without kernels rides along in the sweep. Reported:
// ns per face of each (the median of the repeats, the slowest rank), the
// ratio, and the bytes per cell of the zone's storage.
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bc/bc.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "grid/cluster.h"
#include "grid/convert2metis.h"
#include "grid/str2bin.h"
#include "rusanov_fixture.h"
#include "solver/solver.h"
#include "star_grid.h"
#include "zone/cluster_read.h"
#include "zone/zone.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"
#include "bench_clock.h"

namespace {

constexpr std::int32_t kQ = 454;
constexpr std::int32_t kRhs = 459;

using bench::now;

success_t interior_kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return rusanov::kernel(w, first, count);
}
success_t boundary_kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return rusanov::kernel(w, first, count);
}

int read(const std::string& prefix, system_t* flow, system_t* idle)
{
  bench::start_finite_volume_lists();
  std::ifstream names(prefix + ".nam+32");
  for (std::string name; names >> name;) bc_pending_add(name.c_str(), 0);
  solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
  for (std::int32_t k = kQ; k < kRhs + 5; ++k) fv.cell_slots[k] = -2;
  for (system_t* s : {flow, idle}) {
    system_pending_defaults(s);
    s->designation = PARALLEL_SOLVER_FV;
    s->neq = rusanov::kNeq;
    system_pending_add(s);
  }
  flow->sets[0] = kQ;
  flow->sets[1] = kRhs;
  transform_t t;
  numutil_affine_identity(&t);
  int ok = cluster_add(1, "bench", prefix.c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr, nullptr,
                       PARALLEL_SOLVER_FV) != nullptr;
  ok = ok && parallel_run_world_mstr_first(cluster_read, nullptr) && parallel_run_world_all(cluster_split, nullptr);
  ok = ok && parallel_run_world_all(cluster_read_parts, nullptr);
  ok = ok && ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr) &&
       ZONE_WORKER_RUN(g_designation, zone_geom, reinterpret_cast<void*>(std::uintptr_t{ZONE_GEOM_ALL}));
  return ok;
}

// The layout the zones had before: one array per variable.
struct split_state_t {
  std::vector<double> q[rusanov::kNeq], rhs[rusanov::kNeq];
};

void split_loop(const zone_t* zone, split_state_t& s)
{
  const zone_face_geometry_t g = zone_face_geometry(zone);
  const std::uint32_t* cell_0 = zone->stack.face_cell_0;
  const std::uint32_t* cell_1 = zone->stack.face_cell_1;
  for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
    const std::uint32_t a = cell_0[f], b = cell_1[f];
    double q0[rusanov::kNeq], q1[rusanov::kNeq], r0[rusanov::kNeq] = {}, r1[rusanov::kNeq] = {};
    for (std::uint32_t k = 0; k < rusanov::kNeq; ++k) q0[k] = s.q[k][a], q1[k] = s.q[k][b];
    rusanov::face(q0, q1, g.of(f), r0, r1);
    for (std::uint32_t k = 0; k < rusanov::kNeq; ++k) s.rhs[k][a] += r0[k], s.rhs[k][b] += r1[k];
  }
}

double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 5) {
    std::fprintf(stderr, "usage: bench_zone_sweep <work dir> <nx> <ny> <nz> [repeats]\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const std::string dir = argv[1];
  const int nx = std::atoi(argv[2]), ny = std::atoi(argv[3]), nz = std::atoi(argv[4]);
  const int repeats = argc > 5 ? std::atoi(argv[5]) : 20;
  const std::string star = dir + "/box", converted = dir + "/box-" + std::to_string(g_world_size);
  int ok = 1;
  if (g_world_rank == 0) {
    star_test::write(star_test::box(nx, ny, nz, star_test::shape_e::hexa), star);
    ok = bin_convert_and_partition(str2bin_convert, star.c_str(), converted.c_str(), g_world_size, "");
  }
  MPI_Bcast(&ok, 1, MPI_INT, 0, MPI_COMM_WORLD);
  system_t flow{}, idle{};
  if (!ok || !read(converted, &flow, &idle)) {
    if (g_world_rank == 0) std::fprintf(stderr, "bench_zone_sweep: conversion or read failed\n");
    parallel_finalize();
    return 1;
  }

  zone_t* zone = zone_zone(0);
  kernel_array_set_t* set = zone_kernel_set_of(zone, &flow);
  zone_batch_list_t* faces = &set->face[FPTR_FACE_RHS_CONV];
  for (std::uint32_t f = 0; f < zone->nfaces; ++f)
    if (!zone_batch_append(faces, zone->stack.face_cell_1[f] < zone->grid.uns.build.idx_last_neig ? interior_kernel
                                                                                                   : boundary_kernel,
                           f))
      return 1;
  const zone_set_view_t q = zone_set_view_of(zone, set, rusanov::kNeq, ZONE_SET_Q);
  const zone_set_view_t rhs = zone_set_view_of(zone, set, rusanov::kNeq, ZONE_SET_RHS);
  const zone_cell_geometry_t cells = zone_cell_geometry(zone);
  for (std::uint32_t c = 0; c < zone->ncells; ++c) rusanov::state_at(cells.of(c) + ZONE_CELL_X, q.of(c));

  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  split_state_t split;
  for (std::uint32_t k = 0; k < rusanov::kNeq; ++k) {
    split.q[k].resize(zone->ncells);
    split.rhs[k].assign(zone->ncells, 0.0);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) split.q[k][c] = q.of(c)[k];
  }
  std::vector<double> sweep_times, hand_times, split_times;
  for (int r = 0; r < repeats; ++r) {
    MPI_Barrier(MPI_COMM_WORLD);
    double t0 = now();
    if (!zone_sweep_face_kernels(__FILE__, __LINE__, &w, {FPTR_FACE_RHS_CONV})) return 1;
    sweep_times.push_back(now() - t0);
    MPI_Barrier(MPI_COMM_WORLD);
    t0 = now();
    rusanov::hand_loop(zone, q, rhs, 0, zone->nfaces);
    hand_times.push_back(now() - t0);
    MPI_Barrier(MPI_COMM_WORLD);
    t0 = now();
    split_loop(zone, split);
    split_times.push_back(now() - t0);
  }
  const double per_face = 1e9 / zone->nfaces;
  const double sweep_ns = bench::slowest(median(sweep_times) * per_face);
  const double hand_ns = bench::slowest(median(hand_times) * per_face);
  const double split_ns = bench::slowest(median(split_times) * per_face);
  const double bytes = bench::slowest(zone_bytes_per_cell(zone));
  double checksum = 0.0;
  for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) checksum += rhs.of(c)[0];
  if (g_world_rank == 0)
    std::printf("box %dx%dx%d on %d ranks: faces per rank %u, batches %u; sweep %.2f ns/face, hand loop %.2f ns/face, "
                "ratio %.3f; one array per variable %.2f ns/face; %.0f bytes per cell (checksum %.3e)\n",
                nx, ny, nz, g_world_size, zone->nfaces, faces->count, sweep_ns, hand_ns, sweep_ns / hand_ns, split_ns,
                bytes, checksum);
  zone_free();
  cluster_free();
  parallel_finalize();
  return 0;
}
