// The whole finite-volume loop on Sod's tube (Release; not a test):
//
//   mpiexec -n <ranks> ./build/bench/bench_solver_sod <work dir> [nx ny nz] [steps] [file-order] [tetra]
//                                                      [ausm] [eqb | eqb.perfect | laminar | sst | air5]
//                                                      [implicit.petsc | implicit.sp.petsc | implicit.pgs]
//                                                      [cfl=<number>]
//
// A tube [0, 1] x [0, h] x [0, h] of nx x ny x nz hexahedra (400 x 40 x 40
// by default, h = 40 / 400; "tetra" cuts every one into six tetrahedra),
// the two states of Sod's problem, second order,
// time-accurate explicit.rk3, no saves. World rank 0 writes the grid and
// partitions it with METIS for the world's ranks, as the grid converter
// does for a run ("file-order" instead cuts the written order into equal
// ranges: z slabs a fraction of a cell thick on 32 ranks, whose halos hold
// more cells than the parts); every rank reads its part, runs the set-up
// and then `steps` physical steps of
// three stages each. Reported: microseconds per cell-stage times the ranks
// (wall time, and world rank 0's processor time as the peer counts it), the
// share of the loop the ranks spent waiting for each other (halo messages and
// collectives; on more than one rank), million
// cell-stages per second of the whole run (slowest rank's time), and the
// peak memory per cell (largest resident set over the ranks, divided by the
// rank's own cells; once with the grid's generation, once the solver's
// own from the reading of the grid on). "ausm" takes the AUSM+-up flux in place of HLLC;
// "eqb" runs the equilibrium-gas system (AUSM+-up) on tables of the same air
// made at the start ("-pT.all", 201 x 201 nodes over the tube's range),
// "eqb.perfect" that system on the perfect gas itself. "laminar" runs the
// viscous mean flow ("ideal.gas.mf.viscous", Sutherland's law) and "sst" the
// SST pair ("ideal.gas.mf.sst" with "turbulent.kw.sst", 1 % turbulence of
// 10 m/s), both with a no-slip wall at ymin: the k-omega system's cost is
// the difference of the two runs. "air5" runs the multi-component gas
// ("mcg.inviscid") of five-species air, frozen, AUSM, Sod's two states at
// the air's composition. A march word runs
// `steps` steady iterations of that implicit march instead (local steps at
// CFL 1, or the number "cfl=" gives, six sweeps per iteration for "implicit.pgs", PETSc's defaults
// otherwise), each one stage: the figures per cell-stage are then per cell
// and iteration.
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

#include "models/bc_eqb_system.h"
#include "models/bc_mcg_system_types.h"
#include "models/bc_mf_dispatch.h"
#include "models/bc_mf_system_types.h"
#include "bench_declare.h"
#include "bench_grid.h"
#include "bench_support.h"
#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "core/parallel_wait.h"
#include "core/system_list.h"
#include "core/system_type.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/hype_table.h"
#include "gas/molecular.h"
#include "grid_fixture.h"
#include "models/sys_eqb.h"
#include "models/sys_mf.h"
#include "numerics/numutil_affine.h"
#include <petscsys.h>
#include "solver/solver.h"
#include "solver/solver_exchange.h"
#include "solver/system_march.h"
#include "support/eqb_gas.h"
#include "turbulence/sys_trb_kw.h"
#include "zone/cluster_read.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"
#include "bench_clock.h"

namespace {

using bench::now;

// The process's user and system time, in seconds.
double cpu_seconds()
{
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

bc_value_t given(double v) { return {v, 1}; }

enum class model_e { mean_flow, eqb_tables, eqb_perfect, laminar, sst, air5 };

// The models declared by their system lines (with the options `args`).
bool by_lines(model_e model) { return model == model_e::laminar || model == model_e::sst || model == model_e::air5; }
int declare_by_lines(model_e model, const std::vector<std::string>& args)
{
  std::string options;
  for (const std::string& a : args) options += " " + a;
  if (model == model_e::air5) return bench::declare_system_lines({"--system -name flow -type mcg.inviscid" + options});
  if (model == model_e::laminar)
    return bench::declare_system_lines({"--system -name flow -type ideal.gas.mf.viscous" + options});
  return bench::declare_system_lines(
      {"--system -name flow -type ideal.gas.mf.sst" + options, "--system -name trb -type turbulent.kw.sst" + options});
}

int declare_case(const std::string& prefix, double dt, int steps, model_e model, bool ausm, time_march_e march,
                 const std::string& cfl)
{
  bench::start_finite_volume_lists();
  init_registry_init();
  domain_init();
  molecular_init();
  eos_init();
  hype_table_init();
  hype_link_init();
  g_system_viscous = 0;
  const bool viscous = model == model_e::laminar || model == model_e::sst;
  if (by_lines(model)) {
    system_types_register(bc_mf_system_types());
    system_types_register(bc_mcg_system_types());
    system_types_register(turbulence_system_types());
  }
  if (model == model_e::air5) {
    if (!bench::declare_frozen_air5()) return 0;
  } else if (model == model_e::mean_flow || viscous) {
    if (viscous && !molecular_parse(unique_next_id(), "sutherland", "--molecular -type molecular.sutherland")) return 0;
    if (!eos_ideal_gas_parse(unique_next_id(), "air", viscous ? 0 : -1, "--equation.of.state")) return 0;
    g_eos_index = 0;
  } else {
    const int air = eqb_gas::declare_air();
    const int tab = model == model_e::eqb_tables ? eqb_gas::declare_table_gas({201, 5e3, 2e5, 150.0, 600.0}) : air;
    if (air < 0 || tab < 0) return 0;
    g_eos_index = tab;
  }
  const bool perfect_gas = model == model_e::mean_flow || viscous;
  g_convection_flux = model == model_e::air5 ? CONVECTION_FLUX_AUSM
                      : !perfect_gas         ? CONVECTION_FLUX_AUSM_UP
                      : ausm                 ? CONVECTION_FLUX_AUSM
                                             : CONVECTION_FLUX_HLLC_ROE;
  g_convection_jacobian = !perfect_gas ? CONVECTION_JACOBIAN_STEGER : CONVECTION_JACOBIAN_HLLC_ROE;
  g_spatial_order = 2;
  g_dt = dt;
  const bool steady = march != TIME_MARCH_EXPLICIT_RK3;
  // The physical steps come first: they make the march's time-accurate
  // form (SSP rk3) what the conversion gives, as the input's does.
  g_steps = steady ? 0 : steps;
  g_iterations = steady ? steps : 1;
  g_time_march = steady ? march : static_cast<time_march_e>(system_time_march_to_time_accurate(march));
  if (steady) g_sweeps = 6;
  g_no_restart_save = 1;
  const double R = 287.22;
  g_freestream.p = given(1e4);
  g_freestream.T = given(1e4 / (0.125 * R));
  g_freestream.u = given(0.0), g_freestream.v = given(0.0), g_freestream.w = given(0.0);
  if (model == model_e::sst) {
    // The gas is at rest: the turbulence's speed is given.
    g_freestream.reference_velocity_trb = given(10.0);
    g_freestream.trb_intensity = given(0.01);
    g_freestream.trb_mt = given(10.0);
  }
  init_registry_t high{};
  high.param = g_freestream;
  high.param.p = given(1e5);
  high.param.T = given(1e5 / R);
  if (!init_registry_add(unique_next_id(), "high", &high)) return 0;
  domain_t box{};
  domain_defaults(&box);
  box.init = init_registry_get(0);
  box.max[0] = 0.5;
  if (!domain_add(unique_next_id(), "driver", &box)) return 0;
  for (std::uint32_t p = 0; p < 6; ++p)
    bc_pending_add(grid_fixture::kPatches[p], viscous && p == 2 ? BC_NOSLIP_WALL : BC_EXTRAP);
  std::vector<std::string> args = {"-limiter", "venka.3d"};
  if (!by_lines(model)) args.push_back("-inviscid");
  if (steady) args.insert(args.begin(), {"-time.step", cfl, "0", "cfl.linear", cfl});
  if (by_lines(model)) return declare_by_lines(model, args) && bench::read_cluster("tube", prefix);
  if (model != model_e::mean_flow) {
    system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_eqb_ctor,
                                "--system -type eqb.inviscid", args);
    if (!sys) return 0;
    bc_eqb_install_dispatch(sys);
    return bench::read_cluster("tube", prefix);
  }
  system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                              "--system -type ideal.gas.mf.inviscid", args);
  if (!sys) return 0;
  bc_mf_install_dispatch(sys);
  return bench::read_cluster("tube", prefix);
}

// A fingerprint of the final state: the sums of every own cell's values,
// each weighted by its equation's position, and of their squares, over all
// ranks (the same builds and rank counts give the same digits).
void state_fingerprint(double* weighted, double* squares)
{
  double sums[2] = {0.0, 0.0};
  const system_t* sys = system_get(PARALLEL_SOLVER_FV, 0);
  for (std::uint32_t z = 0; sys && z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), sys->neq, ZONE_SET_Q);
    for (std::uint32_t c = 0; q && c < zone->grid.uns.build.idx_last_own; ++c)
      for (std::uint32_t k = 0; k < sys->neq; ++k) {
        sums[0] += (1.0 + k) * q.of(c)[k];
        sums[1] += q.of(c)[k] * q.of(c)[k];
      }
  }
  MPI_Allreduce(MPI_IN_PLACE, sums, 2, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  *weighted = sums[0];
  *squares = sums[1];
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_solver_sod <work dir> [nx ny nz] [steps] [file-order] [tetra]\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const int nx = argc > 4 ? std::atoi(argv[2]) : 400, ny = argc > 4 ? std::atoi(argv[3]) : 40,
            nz = argc > 4 ? std::atoi(argv[4]) : 40;
  const int steps = argc > 5 ? std::atoi(argv[5]) : (argc == 3 ? std::atoi(argv[2]) : 20);
  const std::string dir = argv[1], prefix = dir + "/tube";
  const double h = static_cast<double>(ny) / nx;
  bool file_order = false, tetra = false, ausm = false;
  model_e model = model_e::mean_flow;
  time_march_e march = TIME_MARCH_EXPLICIT_RK3;
  std::string cfl = "1";
  for (int a = 6; a < argc; ++a) {
    const std::string word = argv[a];
    file_order = file_order || word == "file-order";
    tetra = tetra || word == "tetra";
    ausm = ausm || word == "ausm";
    if (word == "eqb") model = model_e::eqb_tables;
    if (word == "eqb.perfect") model = model_e::eqb_perfect;
    if (word == "laminar") model = model_e::laminar;
    if (word == "sst") model = model_e::sst;
    if (word == "air5") model = model_e::air5;
    if (word == "implicit.petsc") march = TIME_MARCH_IMPLICIT_PETSC;
    if (word == "implicit.sp.petsc") march = TIME_MARCH_IMPLICIT_SP_PETSC;
    if (word == "implicit.pgs") march = TIME_MARCH_IMPLICIT_PGS;
    if (word.rfind("cfl=", 0) == 0) cfl = word.substr(4);
  }
  const bool steady = march != TIME_MARCH_EXPLICIT_RK3;
  if (system_time_march_is_petsc(march) && PetscInitialize(&argc, &argv, nullptr, "") != 0) {
    parallel_finalize();
    return 1;
  }
  const std::uint32_t ncells =
      bench::write_box("bench_solver_sod", dir, prefix, nx, ny, nz, {1.0, h, h},
                       file_order ? bench::split_e::file_order : bench::split_e::metis,
                       tetra ? grid_fixture::shape::tetra : grid_fixture::shape::hexa);
  // The grid's generation (world rank 0) is not the solver's memory.
  const bool peak_restarted = bench::restart_peak_resident();
  // The step of a CFL number about 0.35 (the fastest wave, 553 m/s).
  const double dt = 0.35 / nx / 553.0;
  if (ncells == 0 || !declare_case(prefix, dt, steps, model, ausm, march, cfl)) {
    if (g_world_rank == 0) std::fprintf(stderr, "bench_solver_sod: set-up failed under %s\n", argv[1]);
    parallel_finalize();
    return 1;
  }
  g_run.save_path = nullptr;
  const int setup = solver_finite_volume_setup(nullptr);
  MPI_Barrier(MPI_COMM_WORLD);
  const double t0 = now(), cpu0 = cpu_seconds(), waited0 = mpi_wait_seconds();
  const int ok = solver_finite_volume_loop(setup);
  const double mine = now() - t0;
  const double elapsed = bench::slowest(mine);
  // The share of the loop each rank spent waiting for the others (halo
  // messages and collectives), over the ranks and at most.
  const double waited_seconds = mpi_wait_seconds() - waited0;
  const double waited = mine > 0.0 ? waited_seconds / mine : 0.0;
  const double waited_mean = bench::mean_over_ranks(waited), waited_most = bench::slowest(waited);
  // The most any rank worked, waits left out: the loop's time had every
  // stage waited for this rank alone. Where the loop takes longer, even this
  // rank waited, for others slower in some stages than it was.
  const double busiest = bench::slowest(mine - waited_seconds);
  // World rank 0's processor time over the loop: the peer's "ExecutionTime"
  // counts its master's so, which leaves out the time a loaded machine gives
  // to other processes.
  double cpu = cpu_seconds() - cpu0;
  MPI_Bcast(&cpu, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
  std::uint64_t own = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) own += zone_zone(z)->grid.uns.build.idx_last_own;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double bytes_per_cell = bench::slowest(static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(own));
  // World rank 0 also generated and wrote the whole grid: its peak is not the solver's.
  const bool writer = g_world_rank == 0 && g_world_size > 1;
  const double solver_bytes_per_cell =
      bench::slowest(writer ? 0.0 : static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(own));
  // The solver's own peak: from the reading of the grid to the loop's end.
  const double own_peak_per_cell =
      bench::slowest(peak_restarted ? bench::peak_resident_bytes() / static_cast<double>(own) : 0.0);
  const double storage = bench::slowest(zone_count() ? zone_bytes_per_cell(zone_zone(0)) : 0.0);
  // The balance: own cells and the halo cells received per own cell.
  const double most_own = bench::slowest(static_cast<double>(own));
  const double fewest_own = -bench::slowest(-static_cast<double>(own));
  const double halo = static_cast<double>(solver_exchange_stats(EXCHANGE_MAP_CELLS).received);
  const double most_halo = bench::slowest(own ? halo / static_cast<double>(own) : 0.0);
  const double cell_stages = static_cast<double>(ncells) * steps * (steady ? 1.0 : 3.0);
  double weighted = 0.0, squares = 0.0;
  state_fingerprint(&weighted, &squares);
  if (g_world_rank == 0) {
    const char* system = model == model_e::eqb_tables    ? "equilibrium gas on tables, ausm.up"
                         : model == model_e::eqb_perfect ? "equilibrium gas on the perfect gas, ausm.up"
                         : model == model_e::laminar     ? "viscous mean flow, hllc.roe, no-slip wall at ymin"
                         : model == model_e::sst         ? "SST flow + turbulent.kw.sst, hllc.roe, no-slip wall at ymin"
                         : model == model_e::air5        ? "five-species air, frozen, ausm"
                         : ausm                          ? "mean flow, ausm"
                                                         : "mean flow, hllc.roe";
    const char* marched = march == TIME_MARCH_IMPLICIT_PETSC      ? "steady iterations of implicit.petsc"
                          : march == TIME_MARCH_IMPLICIT_SP_PETSC ? "steady iterations of implicit.sp.petsc"
                          : march == TIME_MARCH_IMPLICIT_PGS      ? "steady iterations of implicit.pgs"
                                                                  : "steps of explicit.rk3";
    std::printf("Sod %d x %d x %d = %u %s, %d ranks (%s), %d %s, second order, %s: %s\n", nx, ny, nz, ncells,
                tetra ? "tetrahedra" : "cells", g_world_size, file_order ? "file-order parts" : "METIS parts", steps,
                marched, system, ok ? "ran" : "FAILED");
    std::printf("  loop time                      %10.3f s\n", elapsed);
    std::printf("  time per cell-stage x ranks    %10.3f us\n", elapsed * g_world_size / cell_stages * 1e6);
    std::printf("  the same by rank 0's CPU time  %10.3f us\n", cpu * g_world_size / cell_stages * 1e6);
    if (g_world_size > 1)
      std::printf("  waiting for other ranks        %10.1f %% of the loop (mean over the ranks; largest %.1f %%)\n",
                  100.0 * waited_mean, 100.0 * waited_most);
    if (g_world_size > 1 && elapsed > 0.0)
      std::printf("  work of the busiest rank       %10.3f s (%.1f %% of the loop; it waited the rest, for ranks slower in some stages)\n",
                  busiest, 100.0 * busiest / elapsed);
    std::printf("  cell-stages per second         %10.2f M\n", cell_stages / elapsed * 1e-6);
    std::printf("  peak memory per own cell       %10.0f bytes (largest over the ranks)\n", bytes_per_cell);
    if (g_world_size > 1)
      std::printf("  peak memory per own cell       %10.0f bytes (largest over the ranks that did not write the grid)\n",
                  solver_bytes_per_cell);
    if (own_peak_per_cell > 0.0)
      std::printf("  solver's peak memory per cell  %10.0f bytes (largest over the ranks, grid generation left out)\n",
                  own_peak_per_cell);
    std::printf("  zone storage per cell          %10.0f bytes (largest over the ranks)\n", storage);
    std::printf("  own cells per rank             %10.0f to %.0f\n", fewest_own, most_own);
    std::printf("  halo cells per own cell        %10.3f (largest over the ranks)\n", most_halo);
    std::printf("  state fingerprint              %.17g %.17g\n", weighted, squares);
  }
  if (system_time_march_is_petsc(march)) (void)PetscFinalize();
  parallel_finalize();
  return ok ? 0 : 1;
}
