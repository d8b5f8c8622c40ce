// Timings of the mean-flow explicit stage on a box of hexahedra (Release;
// not a test):
//
//   mpiexec -n 1 ./build/bench/bench_mf_stage <work dir> [blocks per side | NXxNYxNZ] [repeats] [spatial order]
//                                             [face gradient: thin.layer | hasselbacher | diamond]
//
// With a face gradient the system is the laminar one ("ideal.gas.mf.viscous")
// and the diffusive face fluxes are also timed alone (ns per face).
//
// World rank 0 writes the grid; every rank reads its zone, declares the
// inviscid mean-flow system through its constructor, fills a smooth state
// with a riemann inflow, an outlet, slip walls and symmetry planes around
// it, and times the cell expansion, at second order the pack step
// (least-squares gradients and Venkatakrishnan limiter), the local time
// step, the right-hand side task (expansion, face fluxes, explicit
// increment) and one whole residual evaluation (expansion, ghosts,
// gradients and limiters, reconstruction fused with the fluxes, scatter),
// and prints the zone's storage in bytes per cell. Reported: the fastest
// repeat of the slowest rank.
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_grid.h"
#include "bench_support.h"
#include "bc/bc.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/parallel.h"
#include "models/bc_mf_dispatch.h"
#include "models/sys_mf_freestream.h"
#include "system/cluster_pass.h"
#include "core/unique.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "grid/cluster.h"
#include "grid_fixture.h"
#include "models/sys_mf.h"
#include "models/sys_mf_kernels.h"
#include "numerics/numutil_affine.h"
#include "models/sys_mf_diffusive.h"
#include "solver/solver.h"
#include "system/sys_uns_diamond.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "zone/cluster_read.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_fptr.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"
#include "bench_clock.h"

namespace {

using bench::now;

system_t* setup(const std::string& prefix, int order, const char* face_gradient)
{
  g_spatial_order = order;
  bench::start_finite_volume_lists();
  molecular_init();
  eos_init();
  // The perfect gas with the Sutherland air model of an "--equation.of.state"
  // line that names none.
  if (!molecular_parse(unique_next_id(), "air@sutherland", "--molecular -type molecular.sutherland")) return nullptr;
  if (!eos_ideal_gas_parse(unique_next_id(), "air", 0, "--equation.of.state")) return nullptr;
  g_eos_index = 0;
  const std::int32_t kinds[6] = {BC_RIEMANN, BC_OUTLET, BC_IMPERMEABLE_WALL, BC_IMPERMEABLE_WALL, BC_SYMMETRY,
                                 BC_SYMMETRY};
  for (int k = 0; k < 6; ++k) bc_pending_add(grid_fixture::kPatches[k], kinds[k]);
  std::vector<std::string> args{"-cell.gradient", "least.square.1"};
  if (order >= 2) args.insert(args.end(), {"-limiter", "venka.3d"});
  if (face_gradient) args.insert(args.end(), {"-face.gradient", face_gradient});
  args.push_back(face_gradient ? "-viscous" : "-inviscid");
  system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                              face_gradient ? "--system -type ideal.gas.mf.viscous" : "--system -type ideal.gas.mf.inviscid",
                              args);
  if (!sys) return nullptr;
  bc_mf_install_dispatch(sys);
  int ok = bench::read_cluster("bench", prefix);
  if (g_solver.solver[PARALLEL_SOLVER_FV].diamond) ok = ok && ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_diamond, nullptr);
  ok = ok && ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr);
  // The free stream of the fill, and the conditions' states from it.
  g_freestream = bc_param_t{};
  g_freestream.p = {1e5, 1};
  g_freestream.T = {290.0, 1};
  g_freestream.velocity_magnitude = {100.0, 1};
  double state[MF_STATE_SIZE] = {};
  ok = ok && sys_mf_complete_freestream(sys, eos_get(0), state);
  ok = ok && cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_init_states, nullptr);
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
    if (sys->viscous_model != 0) {
      // Gradients of every own and halo cell, node values: the pack step.
      w.molecular = molecular_get(0);
      if (!sys_uns_gradient_least_square_setup(&w)) std::abort();
      if (g_spatial_order >= 2 && !sys_uns_limiter_setup(&w)) std::abort();
      if (!sys_mf_expand_cells_viscous(&w, 0, zone->grid.uns.build.idx_last_neig)) std::abort();
      if (!sys_mf_pack_cells_viscous(&w, 0, zone->grid.uns.build.idx_last_neig)) std::abort();
      if (!zone_sweep_node_kernels(__FILE__, __LINE__, &w, {FPTR_NODE_PACK})) std::abort();
    } else if (g_spatial_order >= 2) {
      if (!sys_uns_gradient_least_square_setup(&w) || !sys_uns_limiter_setup(&w)) std::abort();
      const std::uint32_t halo_end = zone->grid.uns.build.idx_last_neig;
      if (!sys_mf_pack_cells_ghost(&w, halo_end, zone->ncells - halo_end)) std::abort();
      // Without the driver's exchange the halo cells prepare their own data.
      if (!sys_mf_pack_cells_inviscid(&w, 0, halo_end)) std::abort();
    }
  }
}

std::uint64_t interior_cells()
{
  std::uint64_t cells = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) cells += zone_interior_cells(zone_zone(z));
  return cells;
}

std::uint64_t faces()
{
  std::uint64_t n = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) n += zone_zone(z)->nfaces;
  return n;
}

// Nanoseconds per entity of a task, `entities` of them per run.
double time_task(zone_task_f task, const char* name, int repeats, std::uint64_t entities)
{
  std::vector<double> ns;
  for (int r = 0; r < repeats; ++r) {
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    if (!zone_worker_run(name, __FILE__, __LINE__, PARALLEL_SOLVER_FV, task, nullptr)) std::abort();
    ns.push_back((now() - t0) * 1e9 / static_cast<double>(entities));
  }
  return bench::slowest(*std::min_element(ns.begin(), ns.end()));
}

double time_task(zone_task_f task, const char* name, int repeats)
{
  return time_task(task, name, repeats, interior_cells());
}

// One residual evaluation as the stage runs it: the pack task (expansion,
// ghosts, gradients and limiters), then the right-hand side task.
success_t residual(zone_worker_t* w)
{
  const int ok = zone_PACK(w);
  return zone_RHS(w) && ok;
}

success_t expand_only(zone_worker_t* w) { return zone_sweep_cell_kernels(__FILE__, __LINE__, w, {FPTR_CELL_XPND}); }
success_t pack_only(zone_worker_t* w) { return zone_sweep_cell_kernels(__FILE__, __LINE__, w, {FPTR_CELL_PACK}); }

// The diffusive face batches alone, in chunks of 64 faces into one scratch
// block, as the residual driver runs them.
success_t diffusive_only(zone_worker_t* w)
{
  static std::vector<double> out(5 * 64);
  const zone_batch_list_t& list = w->kernels->face[FPTR_FACE_RHS_DIFF];
  int ok = 1;
  for (std::uint32_t b = 0; b < list.count; ++b) {
    const zone_batch_t& batch = list.data[b];
    for (std::uint32_t f = batch.first; f < batch.first + batch.count; f += 64) {
      const std::uint32_t n = std::min<std::uint32_t>(64, batch.first + batch.count - f);
      w->face = f;
      w->out_cell = out.data();
      ok = batch.kernel(w, f, n) && ok;
    }
  }
  return ok;
}

// The context of the mean-flow system for the face sweep.
success_t diffusive_task(zone_worker_t* w)
{
  w->system = system_get(PARALLEL_SOLVER_FV, 0);
  w->kernels = zone_kernel_set_of(w->zone, w->system);
  return diffusive_only(w);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_mf_stage <work dir> [blocks per side | NXxNYxNZ] [repeats] [spatial order]\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const std::string prefix = std::string(argv[1]) + "/hexa";
  int nx = 86, ny = 86, nz = 86;
  if (argc > 2 && std::sscanf(argv[2], "%dx%dx%d", &nx, &ny, &nz) != 3) nx = ny = nz = std::atoi(argv[2]);
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 7;
  const int order = argc > 4 ? std::atoi(argv[4]) : 1;
  const char* face_gradient = argc > 5 ? argv[5] : nullptr;
  const std::uint32_t ncells =
      bench::write_box("bench_mf_stage", argv[1], prefix, nx, ny, nz, {nx / 40.0, ny / 40.0, nz / 40.0});
  if (ncells == 0) {
    parallel_finalize();
    return 1;
  }
  system_t* sys = setup(prefix, order, face_gradient);
  if (!sys) {
    std::fprintf(stderr, "set-up failed\n");
    return 1;
  }
  fill(sys);
  const double expand = time_task(expand_only, "expand", repeats);
  const double pack = order >= 2 ? time_task(pack_only, "pack", repeats) : 0.0;
  const double dt = time_task(zone_timestep, "zone_timestep", repeats);
  const double rhs = time_task(zone_RHS, "zone_RHS", repeats);
  const double diffusive = face_gradient ? time_task(diffusive_task, "diffusive", repeats, faces()) : 0.0;
  const double whole = time_task(residual, "residual", repeats);
  const double bytes = zone_bytes_per_cell(zone_zone(0));
  std::uint64_t counts[2] = {0, 0};  // own cells, faces
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    counts[0] += zone_interior_cells(zone_zone(z));
    counts[1] += zone_zone(z)->nfaces;
  }
  const double faces_per_cell = static_cast<double>(counts[1]) / static_cast<double>(counts[0]);
  if (g_world_rank == 0) {
    std::printf("hexa %u cells (%dx%dx%d), %d ranks, spatial order %d, %s\n", ncells, nx, ny, nz, g_world_size,
                order, face_gradient ? face_gradient : "inviscid");
    if (face_gradient) std::printf("  diffusive face fluxes alone             %8.1f ns/face\n", diffusive);
    if (order >= 2) std::printf("  pack (least.square.1 + venka.3d)        %8.1f ns/cell\n", pack);
    std::printf("  cell expansion                          %8.1f ns/cell\n", expand);
    std::printf("  local time step                         %8.1f ns/cell\n", dt);
    std::printf("  right-hand side (expand, faces, dq)     %8.1f ns/cell\n", rhs);
    std::printf("  residual evaluation (pack + rhs)        %8.3f us/cell %8.1f ns/face\n", whole * 1e-3,
                whole / faces_per_cell);
    std::printf("  zone storage                            %8.0f bytes/cell\n", bytes);
  }
  parallel_finalize();
  return 0;
}
