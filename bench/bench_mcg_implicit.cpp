// The PETSc operator of a laminar multi-component stage on a box of
// hexahedra, five-species air and eleven species with ions (Release; not a
// test):
//
//   mpiexec -n 1 ./build/bench/bench_mcg_implicit <work dir> [blocks per side] [repeats] [species]
//
// World rank 0 writes the box (86^3 = 636056 cells by default); every rank
// reads its zone, builds a laminar "implicit.petsc" system of the mixture
// through its constructor (AUSM+-up, Steger-Warming Jacobian, Hasselbacher
// face gradients, walls and symmetry planes around it), fills a smooth hot
// state and times over its own cells:
//   - the face kernels of the convective Jacobian (Steger-Warming blocks of
//     both sides, the slip-wall blocks on the walls) over both orientations
//     of every face, as the assembly calls them, per face side;
//   - the viscous Jacobian kernels likewise;
//   - one PETSc assembly: the stage's blocks formed, weighted and added
//     into the matrix, which is then assembled, per cell; the two
//     kernel sets' share of it;
//   - the memory of the BAIJ matrix (its values, block column indices and
//     row starts, from MatGetInfo's allocated entries) and of the zone's
//     record the fill keeps (the diagonal blocks and the kernels'
//     scratch; the face blocks go straight into the matrix), in kB per cell.
// Reported: the fastest repeat of the slowest rank.
#include <mpi.h>
#include <petscmat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/bc_mcg.h"
#include "models/bc_mcg_dispatch.h"
#include "bench_grid.h"
#include "bench_mcg_mixture.h"
#include "bench_support.h"
#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/eos_mcg.h"
#include "gas/molecular.h"
#include "grid_fixture.h"
#include "models/sys_mcg.h"
#include "models/sys_mcg_cell.h"
#include "models/sys_mcg_expand.h"
#include "models/sys_mcg_freestream.h"
#include "models/sys_mcg_kernels.h"
#include "models/sys_mcg_view.h"
#include "solver/petsc.h"
#include "solver/solver_exchange.h"
#include "solver/solver_petsc_sync.h"
#include "solver/system_petsc.h"
#include "system/cluster_pass.h"
#include "system/sys_uns_implicit.h"
#include "system/sys_uns_implicit_petsc.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"
#include "bench_clock.h"

namespace {

using bench::now;

constexpr std::int32_t kKinds[6] = {BC_INLET, BC_OUTLET, BC_NOSLIP_WALL, BC_IMPERMEABLE_WALL, BC_SYMMETRY,
                                    BC_SYMMETRY};

system_t* setup(const std::string& prefix, int species)
{
  if (!std::getenv("VONTAR_DATA")) setenv("VONTAR_DATA", KAVEX_DATA_DIR, 1);
  const std::string transport = bench_mcg::transport_with_ions();
  bench::start_finite_volume_lists();
  molecular_init();
  eos_init();
  mcg_init();
  mcg_specie_init();
  mcg_set_switches(mcg_switches_t{2, 1, &g_cy_cutoff});
  mcg_setup_t o;
  o.id = unique_next_id();
  o.name = "air";
  o.composition = species == 11 ? bench_mcg::kAir11 : bench_mcg::kAir5;
  o.ns = species == 11 ? 11 : 5;
  o.kinetics = MCG_KINETICS_NONE;
  o.trns_db = transport.c_str();
  if (!mcg_setup(o)) return nullptr;
  if (!eos_mcg_parse(unique_next_id(), "gas", -1, "--equation.of.state -name gas -type eos.mcg")) return nullptr;
  g_eos_index = static_cast<std::int32_t>(eos_count() - 1);
  g_spatial_order = 1;
  g_convection_flux = CONVECTION_FLUX_AUSM;
  g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  for (std::uint32_t p = 0; p < 6; ++p) bc_pending_add(grid_fixture::kPatches[p], kKinds[p]);
  system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mcg_ctor,
                              "--system -type mcg.viscous", {"-face.gradient", "hasselbacher", "-viscous"});
  if (!sys) return nullptr;
  bc_mcg_install_dispatch(sys);
  sys_mcg_install_march_operations(sys);
  if (!bench::read_cluster("bench", prefix)) return nullptr;
  g_freestream = bc_param_t{};
  g_freestream.p = {1e5, 1};
  g_freestream.T = {2000.0, 1};
  g_freestream.velocity_magnitude = {1000.0, 1};
  eos_t* eos = eos_get(static_cast<std::uint32_t>(g_eos_index));
  if (!eos_bind_system(eos, &g_freestream) || !sys_mcg_complete_reference(sys, eos, &g_freestream, nullptr, 1))
    return nullptr;
  if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr)) return nullptr;
  return sys;
}

zone_worker_t worker_of(zone_t* zone, system_t* sys)
{
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  w.system = sys;
  w.kernels = zone_kernel_set_of(zone, sys);
  return w;
}

// A smooth hot field in every cell (ghosts too), expanded with the
// transport properties; the right-hand side set to ones.
void fill(system_t* sys, const mcg_t* gas)
{
  const std::uint32_t ns = gas->ns;
  std::vector<double> Y0(ns), Y(ns);
  for (std::uint32_t s = 0; s < ns; ++s) Y0[s] = gas->species[s].Y;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_of(zone, sys);
    const zone_set_view_t Q = zone_set_view(&w, ZONE_SET_Q);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    const mcg_view_t v = mcg_view_t::of(&w);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      const double* x = g.of(c) + ZONE_CELL_X;
      const double r = 0.3 + 0.1 * std::sin(3.0 * x[0]) + 0.05 * x[1];
      const double u[3] = {900.0 + 200.0 * std::cos(2.0 * x[1]), -40.0 * x[2], 15.0 * std::cos(x[0])};
      const double T = 2000.0 + 800.0 * std::sin(x[0] * x[2]) + 300.0 * x[1];
      double sum = 0.0;
      for (std::uint32_t s = 0; s < ns; ++s) {
        Y[s] = Y0[s] * (1.0 + (s < 5 ? 0.3 * std::sin(2.0 * x[0] + s * x[1] - x[2]) : 0.0));
        sum += Y[s];
      }
      for (std::uint32_t s = 0; s < ns; ++s) Y[s] /= sum;
      double* q = Q.of(c);
      for (int a = 0; a < 3; ++a) q[a] = r * u[a];
      q[3] = r * (mcg_e(gas, Y.data(), T) + 0.5 * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]));
      for (std::uint32_t s = 0; s < ns; ++s) q[4 + s] = r * Y[s];
      sys_mcg_expand_one(v, c, q, 0.0, true);
    }
    const zone_set_view_t rhs = zone_set_view(&w, ZONE_SET_RHS);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
      for (std::uint32_t k = 0; k < sys->neq; ++k) rhs.of(c)[k] = 1.0;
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

// The batch kernels of the two face roles of one Jacobian (both
// orientations), into scratch blocks, as the assembly calls them; the face
// sides they were called for.
double face_kernels(zone_worker_t* w, int role_l, int role_r, std::vector<double>& P, std::vector<double>& Q,
                    std::uint32_t chunk, std::uint64_t* sides)
{
  const std::size_t nn = std::size_t{w->system->neq} * w->system->neq;
  std::uint64_t called = 0;
  double sink = 0.0;
  for (const auto& [role, sigma] : {std::pair{role_l, 1.0}, std::pair{role_r, -1.0}}) {
    const zone_batch_list_t& list = w->kernels->face[role];
    w->face_scalar = sigma;
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      for (std::uint32_t first = batch.first; first < batch.first + batch.count; first += chunk) {
        const std::uint32_t count = std::min(chunk, batch.first + batch.count - first);
        std::fill_n(P.data(), nn * count, 0.0);
        std::fill_n(Q.data(), nn * count, 0.0);
        w->out_cell_0 = P.data();
        w->out_cell_1 = Q.data();
        if (!batch.kernel(w, first, count)) std::abort();
        sink += P[0] + Q[nn - 1];
        called += count;
      }
    }
  }
  w->out_cell_0 = w->out_cell_1 = nullptr;
  w->face_scalar = 0.0;
  *sides = called;
  return sink;
}

volatile double blocks_sink = 0.0;

int run(const std::string& prefix, std::uint32_t ncells, int species, int repeats)
{
  system_t* sys = setup(prefix, species);
  if (!sys) {
    std::fprintf(stderr, "set-up failed\n");
    return 0;
  }
  const mcg_t* gas = mcg_get(0);
  fill(sys, gas);
  sys->ramp_value = 10.0;
  if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr)) std::abort();
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_of(zone, sys);
  const std::uint64_t own = zone->grid.uns.build.idx_last_own;
  const std::uint32_t n = sys->neq, chunk = 256;
  std::vector<double> P(std::size_t{n} * n * chunk), Q(P.size());
  std::uint64_t conv_sides = 0, diff_sides = 0;
  double sink = 0.0;
  const double conv = per_item(repeats, own, [&] {
    sink += face_kernels(&w, FPTR_FACE_DIG_ODG_CONV_L, FPTR_FACE_DIG_ODG_CONV_R, P, Q, chunk, &conv_sides);
  });
  const double diff = per_item(repeats, own, [&] {
    sink += face_kernels(&w, FPTR_FACE_DIG_ODG_DIFF_L, FPTR_FACE_DIG_ODG_DIFF_R, P, Q, chunk, &diff_sides);
  });
  blocks_sink = sink;
  // PETSc as the run starts it, the matrix of block size n.
  solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
  fv.ndesignations = 1;
  fv.designations[0] = EXCHANGE_MAP_CELLS;
  zone_worker_t pass{};
  pass.designation = PARALLEL_SOLVER_FV;
  if (!solver_send_sync() || !solver_finite_volume_petsc_sync() ||
      !cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, solver_exchange_petsc_idx_global,
                          solver_exchange_kind(EXCHANGE_MAP_CELLS)) ||
      !mpi_and_reduce_own(system_petsc_alloc(&pass, sys)))
    std::abort();
  Mat A = sys->petsc_system[0].A;
  const double assembly = per_item(repeats, own, [&] {
    if (!sys_uns_petsc_fill_row(&w, ZONE_RANGE_NONE)) std::abort();
    if (petsc_assemble_Mat(A) != 0) std::abort();
  });
  // The matrix's values, block column indices and row starts.
  MatInfo info{};
  if (MatGetInfo(A, MAT_LOCAL, &info) != 0) std::abort();
  const double blocks_stored = info.nz_allocated / (static_cast<double>(n) * n);
  const double matrix = bench::slowest(
      (info.nz_allocated * sizeof(PetscScalar) + blocks_stored * sizeof(PetscInt) + (own + 1.0) * sizeof(PetscInt)) /
      static_cast<double>(own));
  const double stored = bench::slowest(sys_uns_implicit_bytes_per_cell(&w));
  if (!system_petsc_dealloc(&pass, sys)) std::abort();
  solver_exchange_free();
  if (g_world_rank == 0) {
    const double conv_face = conv * own / static_cast<double>(conv_sides);
    const double diff_face = diff * own / static_cast<double>(diff_sides);
    std::printf("hexa %u cells, %d ranks, %d species (%u equations), laminar, steger\n", ncells, g_world_size, species, n);
    std::printf("  convective blocks (Steger, wall)        %8.3f us/face side  %8.3f us/cell\n", conv_face * 1e6, conv * 1e6);
    std::printf("  viscous blocks (laminar)                %8.3f us/face side  %8.3f us/cell\n", diff_face * 1e6, diff * 1e6);
    std::printf("  PETSc assembly (blocks, rows, assembled)%8.3f us/cell\n", assembly * 1e6);
    std::printf("  share: convective %.0f %%, viscous %.0f %%\n", 100.0 * conv / assembly, 100.0 * diff / assembly);
    std::printf("  BAIJ matrix (block %u)                  %8.2f kB/cell\n", n, matrix / 1024.0);
    std::printf("  zone record of the fill (diagonals)     %8.2f kB/cell\n", stored / 1024.0);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_mcg_implicit <work dir> [blocks per side] [repeats] [species: 5 or 11]\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const std::string prefix = std::string(argv[1]) + "/hexa";
  const int blocks = argc > 2 ? std::atoi(argv[2]) : 86;
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
  const int species = argc > 4 ? std::atoi(argv[4]) : 5;
  const std::uint32_t ncells = bench::write_box("bench_mcg_implicit", argv[1], prefix, blocks, blocks, blocks);
  if (ncells == 0 || PetscInitializeNoArguments() != 0) {
    parallel_finalize();
    return 1;
  }
  int ok = run(prefix, ncells, species, repeats);
  if (PetscFinalize() != 0) ok = 0;
  parallel_finalize();
  return ok ? 0 : 1;
}
