// Writing a plot against the work of a face sweep (Release; not a test):
//
//   mpiexec -n P bench_plot_output <work dir> <nx> <ny> <nz>
//
// World rank 0 writes and partitions a box of nx x ny x nz hexahedra; every
// rank reads its zone, fills a five-variable state and writes the plot of
// its zone with the mean-flow items r, p, T, u, v, w, Cp and mach (bound by
// the mean-flow binder, read from the expanded state) and the four generic
// items as FieldView, CGNS and own-format files. Reported: the seconds of each format (slowest
// rank), the bytes written over all ranks, and the seconds of ten Rusanov
// face sweeps, a lower bound of ten explicit iterations.
#include <mpi.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "bc/bc.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "grid/cluster.h"
#include "grid/convert2metis.h"
#include "grid/str2bin.h"
#include "models/sys_mf.h"
#include "output/plot.h"
#include "output/plot_dispatch.h"
#include "output/plot_value.h"
#include "rusanov_fixture.h"
#include "solver/solver.h"
#include "star_grid.h"
#include "system/sys_flow_slots.h"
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

success_t face_kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count) { return rusanov::kernel(w, first, count); }

// The expanded mean-flow state of a cell from the conserved one (gamma 1.4, R 287).
void expand(const zone_t* zone, std::uint32_t c, const double* q)
{
  const double r = q[0], u = q[1] / r, v = q[2] / r, w = q[3] / r;
  const double p = 0.4 * (q[4] - 0.5 * r * (u * u + v * v + w * w));
  const double values[8] = {p, p / (287.0 * r), u, v, w, q[4] / r, (q[4] + p) / r, std::sqrt(1.4 * p / r)};
  zone->stack.cell[ZONE_SLOT_R][c] = r;
  for (int k = 0; k < 8; ++k) zone->stack.cell[ZONE_SLOT_EXPANDED + k][c] = values[k];
}

int read(const std::string& prefix, system_t* flow)
{
  bench::start_finite_volume_lists();
  plot_init();
  std::ifstream names(prefix + ".nam+32");
  for (std::string name; names >> name;) bc_pending_add(name.c_str(), 0);
  solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
  for (std::int32_t k = kQ; k < kRhs + 5; ++k) fv.cell_slots[k] = -2;
  fv.cell_slots[ZONE_SLOT_R] = -2;
  for (int k = 0; k < 8; ++k) fv.cell_slots[ZONE_SLOT_EXPANDED + k] = -2;
  system_pending_defaults(flow);
  flow->designation = PARALLEL_SOLVER_FV;
  flow->neq = rusanov::kNeq;
  flow->name = "flow";
  system_pending_add(flow);
  flow->sets[0] = kQ;
  flow->sets[1] = kRhs;
  return bench::read_cluster("bench", prefix);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 5) {
    std::fprintf(stderr, "usage: bench_plot_output <work dir> <nx> <ny> <nz>\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const std::string dir = argv[1];
  const int nx = std::atoi(argv[2]), ny = std::atoi(argv[3]), nz = std::atoi(argv[4]);
  const std::string star = dir + "/box", converted = dir + "/box-" + std::to_string(g_world_size);
  int ok = 1;
  if (g_world_rank == 0) {
    star_test::write(star_test::box(nx, ny, nz, star_test::shape_e::hexa), star);
    ok = bin_convert_and_partition(str2bin_convert, star.c_str(), converted.c_str(), g_world_size, "");
  }
  MPI_Bcast(&ok, 1, MPI_INT, 0, MPI_COMM_WORLD);
  system_t flow{};
  if (!ok || !read(converted, &flow)) {
    if (g_world_rank == 0) std::fprintf(stderr, "bench_plot_output: conversion or read failed\n");
    parallel_finalize();
    return 1;
  }
  zone_t* zone = zone_zone(0);
  kernel_array_set_t* set = zone_kernel_set_of(zone, &flow);
  for (std::uint32_t f = 0; f < zone->nfaces; ++f)
    if (!zone_batch_append(&set->face[FPTR_FACE_RHS_CONV], face_kernel, f)) return 1;
  const zone_set_view_t q = zone_set_view_of(zone, set, rusanov::kNeq, ZONE_SET_Q);
  const zone_cell_geometry_t cells = zone_cell_geometry(zone);
  for (std::uint32_t c = 0; c < zone->ncells; ++c) {
    rusanov::state_at(cells.of(c) + ZONE_CELL_X, q.of(c));
    expand(zone, c, q.of(c));
  }
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);

  MPI_Barrier(MPI_COMM_WORLD);
  double t0 = now();
  for (int i = 0; i < 10; ++i)
    if (!zone_sweep_face_kernels(__FILE__, __LINE__, &w, {FPTR_FACE_RHS_CONV})) return 1;
  const double sweeps = bench::slowest(now() - t0);

  const int formats[3] = {PLOT_FORMAT_FVUNS, PLOT_FORMAT_CGNS, PLOT_FORMAT_VESSA};
  const char* names[3] = {"FieldView", "CGNS", "own format"};
  if (g_world_rank == 0) std::printf("cells %d, ranks %d: ten face sweeps %.3f s\n", nx * ny * nz, g_world_size, sweeps);
  for (int k = 0; k < 3; ++k) {
    const std::string prefix = dir + "/plot" + std::to_string(k) + "_";
    plot_t* plot = plot_ctor(10 + k, ("p" + std::to_string(k)).c_str(), prefix.c_str(), 1, 0, 0, formats[k]);
    for (auto [code, word] : {std::pair{0, "r-density"}, {1, "p-pressure"}, {2, "T-temperature"}, {3, "u"}, {4, "v"},
                              {5, "w"}, {16, "Cp"}, {23, "mach"}})
      plot_add_variable(plot, code, 0, word, "flow");
    for (auto [code, word] : {std::pair{45, "rank"}, {46, "part"}, {47, "owner"}, {48, "orig"}})
      plot_add_variable(plot, code, -1, word, "");
    if (!plot_bind_all(0, 1)) return 1;
    MPI_Barrier(MPI_COMM_WORLD);
    t0 = now();
    int written = sys_uns_zone_plot(&w, plot, 1);
    written = mpi_and_reduce_own(written) && plot_layouts_write(plot, 1);
    const double seconds = bench::slowest(now() - t0);
    double bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().rfind("plot" + std::to_string(k) + "_", 0) == 0 && e.is_regular_file() &&
          e.path().filename().string().find("-z" + std::to_string(zone->part) + ".") != std::string::npos)
        bytes += static_cast<double>(e.file_size());
    MPI_Allreduce(MPI_IN_PLACE, &bytes, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    if (g_world_rank == 0)
      std::printf("%-10s %s: %.3f s, %.1f MB\n", names[k], written ? "written" : "FAILED", seconds, bytes / 1e6);
  }
  parallel_finalize();
  return 0;
}
