// The implicit operator of the mean-flow system on a box of hexahedra
// (Release; not a test):
//
//   mpiexec -n 1 ./build/bench/bench_mf_implicit <work dir> [blocks per side] [repeats]
//
// Reported, the fastest repeat of the slowest rank: nanoseconds per face of
// the HLLC two-block routine against the owner plus the neighbour routine
// (both orientations of every interior face, as an assembly calls them); the
// assembly of a stage's operator (cell blocks, face blocks, factors) and one
// point-implicit sweep over the stored operator (no re-expansion) in
// microseconds per cell; the zone storage and the
// stored operator in kilobytes per cell. Then the PETSc solve of the same
// stage (ASM/ILU-preconditioned FGMRES, the defaults): the block rows written
// and assembled, and the Krylov solve with its iteration count, in
// microseconds per cell; PETSc's memory in kilobytes per cell. One sweep of
// the matrix-free march ("matrix.free") over the same state, in
// microseconds per cell, and the process's peak memory in kilobytes per
// own cell (the largest rank). Last, the
// whole linear system of a stage from the state (pack, time step, residual,
// rows, right-hand side, assembly) along the store path of "implicit.petsc"
// and along the single pass of "implicit.sp.petsc", in microseconds per
// cell.
#include <mpi.h>
#include <sys/resource.h>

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
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "flux/jac_mf_hllc.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/bc_mf_dispatch.h"
#include "grid_fixture.h"
#include "models/sys_mf.h"
#include "models/sys_mf_implicit.h"
#include "models/sys_mf_kernels.h"
#include "models/sys_mf_matrixfree.h"
#include "models/sys_mf_petsc.h"
#include "solver/petsc.h"
#include "solver/solver_exchange.h"
#include "solver/solver_petsc_sync.h"
#include "solver/system_petsc.h"
#include "system/cluster_pass.h"
#include "numerics/numutil_affine.h"
#include "system/sys_uns_setup.h"
#include "zone/cluster_read.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"
#include "bench_clock.h"

namespace {

volatile double blocks_sink = 0.0;

using bench::now;

system_t* setup(const std::string& prefix)
{
  g_spatial_order = 1;
  g_time_march = TIME_MARCH_IMPLICIT_PGS;
  g_sweeps = 2;
  g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
  bench::start_finite_volume_lists();
  molecular_init();
  eos_init();
  if (!eos_ideal_gas_parse(unique_next_id(), "air", -1, "--equation.of.state")) return nullptr;
  g_eos_index = 0;
  for (std::uint32_t p = 0; p < 6; ++p) bc_pending_add(grid_fixture::kPatches[p], p < 2 ? BC_EXTRAP : BC_IMPERMEABLE_WALL);
  system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                              "--system -type ideal.gas.mf.inviscid", {"-inviscid"});
  if (!sys) return nullptr;
  bc_mf_install_dispatch(sys);
  int ok = bench::read_cluster("bench", prefix);
  ok = ok && ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr);
  return ok ? sys : nullptr;
}

// The worker a zone pass would give (the run's gas), bound to the system.
zone_worker_t worker_of(zone_t* zone, system_t* sys)
{
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  w.system = sys;
  w.kernels = zone_kernel_set_of(zone, sys);
  return w;
}

void fill(system_t* sys)
{
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_of(zone, sys);
    const zone_set_view_t q = zone_set_view(&w, ZONE_SET_Q);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      const double* x = g.of(c) + ZONE_CELL_X;
      const double r = 1.2 * (1.0 + 0.1 * std::sin(3.0 * x[0])), u = 100.0 + 10.0 * std::cos(2.0 * x[1]);
      const double p = 1e5 * (1.0 + 0.05 * std::sin(x[2]));
      double* s = q.of(c);
      s[0] = r, s[1] = r * u, s[2] = 0.1 * r, s[3] = -0.2 * r;
      s[4] = p / 0.4 + 0.5 * r * (u * u + 0.05);
    }
    if (!sys_mf_expand_cells(&w, 0, zone->ncells)) std::abort();
    const zone_set_view_t rhs = zone_set_view(&w, ZONE_SET_RHS);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
      for (int k = 0; k < 5; ++k) rhs.of(c)[k] = 1.0 + k;
  }
}

template <class Body>
double per_item(int repeats, std::uint64_t items, Body body)
{
  std::vector<double> t;
  for (int r = 0; r < repeats; ++r) {
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    body();
    t.push_back((now() - t0) / static_cast<double>(items));
  }
  return bench::slowest(*std::min_element(t.begin(), t.end()));
}

// One sweep of the matrix-free march ("matrix.free") over the same state:
// the system's selectors and operations switched, the kernels chosen again,
// the stage's right-hand side and companion terms made once, then a sweep
// that finds the stage's diagonal and face kernels taken (the first sweep
// takes them). The hllc.roe operator is put back after.
double matrixfree_sweep(system_t* sys, int repeats, std::uint64_t own)
{
  const system_selectors_t selectors = sys->select;
  std::vector<system_op_f> ops(sys->ops, sys->ops + SYSTEM_OPERATION_SLOTS);
  g_convection_jacobian = CONVECTION_JACOBIAN_MATRIXFREE;
  sys_mf_install_matrixfree(sys);
  bc_mf_install_dispatch(sys);
  if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr) ||
      !ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr) ||
      !ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr) ||
      !ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr) ||
      !ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_lhs_to_rhs, nullptr))
    std::abort();
  std::uint32_t first = 0, second = 1;
  if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_LHS_sweep, &first)) std::abort();
  const double sweep = per_item(repeats, own, [&] {
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_LHS_sweep, &second)) std::abort();
  });
  g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
  sys->select = selectors;
  std::copy(ops.begin(), ops.end(), sys->ops);
  if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr)) std::abort();
  fill(sys);
  if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr)) std::abort();
  return sweep;
}

// The process's peak resident memory (kB) over the own cells, on the rank
// where it is largest.
double peak_kb_per_cell(std::uint64_t own)
{
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1.0;
  return bench::slowest(static_cast<double>(usage.ru_maxrss) / static_cast<double>(own));
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_mf_implicit <work dir> [blocks per side] [repeats]\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const std::string prefix = std::string(argv[1]) + "/hexa";
  const int blocks = argc > 2 ? std::atoi(argv[2]) : 86;
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
  const std::uint32_t ncells = bench::write_box("bench_mf_implicit", argv[1], prefix, blocks, blocks, blocks);
  if (ncells == 0) {
    parallel_finalize();
    return 1;
  }
  system_t* sys = setup(prefix);
  if (!sys) {
    std::fprintf(stderr, "set-up failed\n");
    parallel_finalize();
    return 1;
  }
  fill(sys);
  const double peak_setup = peak_kb_per_cell(zone_zone(0)->grid.uns.build.idx_last_own);
  sys->ramp_value = 10.0;
  if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr)) std::abort();
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_of(zone, sys);
  const std::uint32_t interior = zone->grid.uns.faces.first_boundary;
  const std::uint32_t* c0 = zone->stack.face_cell_0;
  const std::uint32_t* c1 = zone->stack.face_cell_1;
  const zone_face_geometry_t g = zone_face_geometry(zone);
  std::vector<double> blocks_out(100);
  double sink = 0.0;
  const double two_block = per_item(repeats, 2ull * interior, [&] {
    for (std::uint32_t f = 0; f < interior; ++f) {
      const double* n = g.of(f) + ZONE_FACE_NX;
      const double m[3] = {-n[0], -n[1], -n[2]};
      (void)jac_mf_conv_dig_odg_hllc_roe(&w, c0[f], c1[f], n, &blocks_out[0], &blocks_out[25]);
      (void)jac_mf_conv_dig_odg_hllc_roe(&w, c1[f], c0[f], m, &blocks_out[50], &blocks_out[75]);
      sink += blocks_out[7] + blocks_out[57];
    }
  });
  const double one_block = per_item(repeats, 2ull * interior, [&] {
    for (std::uint32_t f = 0; f < interior; ++f) {
      const double* n = g.of(f) + ZONE_FACE_NX;
      const double m[3] = {-n[0], -n[1], -n[2]};
      (void)jac_mf_conv_dig_hllc_roe(&w, c0[f], c1[f], n, &blocks_out[0]);
      (void)jac_mf_conv_odg_hllc_roe(&w, c0[f], c1[f], n, &blocks_out[25]);
      (void)jac_mf_conv_dig_hllc_roe(&w, c1[f], c0[f], m, &blocks_out[50]);
      (void)jac_mf_conv_odg_hllc_roe(&w, c1[f], c0[f], m, &blocks_out[75]);
      sink += blocks_out[7] + blocks_out[57];
    }
  });
  const std::uint64_t own = zone->grid.uns.build.idx_last_own;
  const double assembly = per_item(repeats, own, [&] {
    if (!sys_uns_implicit_assemble(&w, sys_mf_implicit_shape())) std::abort();
  });
  std::uint32_t group = 1;  // a sweep that reuses the stage's operator
  const double sweep = per_item(repeats, own, [&] {
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_LHS_sweep, &group)) std::abort();
  });
  blocks_sink = sink;  // the blocks are used: the routines are not optimised away
  const double stack = zone_bytes_per_cell(zone);
  const double stored = sys_uns_implicit_bytes_per_cell(&w);
  const double matrixfree = matrixfree_sweep(sys, repeats, own);
  // The same stage through PETSc.
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  sys_mf_install_petsc(sys);
  solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
  fv.ndesignations = 1;
  fv.designations[0] = EXCHANGE_MAP_CELLS;
  if (PetscInitializeNoArguments() != 0) std::abort();
  const double petsc_before = petsc_memory_usage();
  zone_worker_t pass{};
  pass.designation = PARALLEL_SOLVER_FV;
  if (!solver_send_sync() || !solver_finite_volume_petsc_sync() ||
      !cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, solver_exchange_petsc_idx_global,
                          solver_exchange_kind(EXCHANGE_MAP_CELLS)) ||
      !mpi_and_reduce_own(system_petsc_alloc(&pass, sys)))
    std::abort();
  const double rows = per_item(repeats, own, [&] {
    if (!sys_uns_petsc_fill_row_mf(&w, ZONE_RANGE_NONE)) std::abort();
    if (petsc_assemble_Mat(sys->petsc_system[0].A) != 0) std::abort();
  });
  const double solve = per_item(repeats, own, [&] {
    if (!mpi_and_reduce_own(system_petsc_solve_finite_volume(&pass, sys))) std::abort();
  });
  const int iterations = sys->petsc_iters;
  const double petsc_bytes = bench::slowest(petsc_memory_usage() - petsc_before) / static_cast<double>(own);
  // The linear system of a stage, from the state to an assembled matrix and
  // right-hand side, both ways. The store path: pack, time step, residual
  // into the zone's RHS set, then the rows and b from it. The single pass:
  // A and b cleared and b mapped, one zone task that packs, takes the time
  // step, adds the residual into the mapped b and inserts the rows; b given
  // back.
  Mat A = sys->petsc_system[0].A;
  const double store_path = per_item(repeats, own, [&] {
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr)) std::abort();
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr)) std::abort();
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr)) std::abort();
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_petsc_store, nullptr)) std::abort();
    if (petsc_assemble_Mat(A) != 0 || petsc_assemble_Vec(sys->petsc_system[0].b) != 0) std::abort();
  });
  g_time_march = TIME_MARCH_IMPLICIT_SP_PETSC;
  sys_mf_install_petsc_single_pass(sys);
  const double single_pass = per_item(repeats, own, [&] {
    if (!mpi_and_reduce_own(system_petsc_single_pass_init(&pass, sys))) std::abort();
    if (!zone_worker_run_petsc("zone_petsc_single_pass", __FILE__, __LINE__, PARALLEL_SOLVER_FV,
                               zone_petsc_single_pass, nullptr))
      std::abort();
    petsc_system_t& p = sys->petsc_system[0];
    if (petsc_restorearray(p.b, &p.b_loc) != 0) std::abort();
    sys->b_loc = nullptr;
    sys->b_loc_table[0] = nullptr;
    if (petsc_assemble_Mat(A) != 0 || petsc_assemble_Vec(p.b) != 0) std::abort();
  });
  const double peak = peak_kb_per_cell(own);
  if (!system_petsc_dealloc(&pass, sys)) std::abort();
  solver_exchange_free();
  if (g_world_rank == 0) {
    std::printf("hexa %u cells, %d ranks, hllc.roe\n", ncells, g_world_size);
    std::printf("  HLLC two-block routine                  %8.1f ns/face side\n", two_block * 1e9);
    std::printf("  HLLC owner + neighbour routines         %8.1f ns/face side\n", one_block * 1e9);
    std::printf("  operator assembly (blocks, factors)     %8.3f us/cell\n", assembly * 1e6);
    std::printf("  point-implicit sweep (stored operator) %8.3f us/cell\n", sweep * 1e6);
    std::printf("  matrix-free sweep                       %8.3f us/cell\n", matrixfree * 1e6);
    std::printf("  zone storage                            %8.2f kB/cell\n", stack / 1024.0);
    std::printf("  stored operator                         %8.2f kB/cell\n", stored / 1024.0);
    std::printf("  PETSc rows written and assembled        %8.3f us/cell\n", rows * 1e6);
    std::printf("  PETSc Krylov solve (%3d iterations)     %8.3f us/cell\n", iterations, solve * 1e6);
    std::printf("  PETSc matrix, vectors, preconditioner   %8.2f kB/cell\n", petsc_bytes / 1024.0);
    std::printf("  stage system, store path (RHS set)      %8.3f us/cell\n", store_path * 1e6);
    std::printf("  stage system, single pass (into b)      %8.3f us/cell\n", single_pass * 1e6);
    std::printf("  process peak after set-up               %8.2f kB/cell\n", peak_setup);
    std::printf("  process peak (largest rank)             %8.2f kB/cell\n", peak);
  }
  if (PetscFinalize() != 0) std::abort();
  parallel_finalize();
  return 0;
}
