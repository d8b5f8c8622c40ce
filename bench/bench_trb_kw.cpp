// The k-omega SST system beside its flow on a box of hexahedra (Release;
// not a test):
//
//   mpiexec -n 1 ./build/bench/bench_trb_kw <work dir> [laminar|sst|eqb.laminar|eqb.sst|mcg.laminar|mcg.sst]
//                                           [nx ny nz] [repeats]
//
// A box 4 x 0.4 x 0.4 of nx x ny x nz hexahedra (400 x 40 x 40 by default),
// a no-slip wall at ymin, the other sides extrapolated, air at Mach 0.2
// with 1 % free-stream turbulence; second order, the stage tasks of the
// implicit march after three iterations of the loop. "laminar" declares the
// laminar mean flow alone ("ideal.gas.mf.viscous"), "sst" the SST flow with
// its "turbulent.kw.sst" system: the k-omega costs are the differences of
// the two runs. "eqb.laminar" and "eqb.sst" are the same with the
// equilibrium-gas flow ("eqb.viscous", "eqb.sst") on the air's closed forms,
// AUSM with the Steger-Warming Jacobian; "mcg.laminar" and "mcg.sst" the
// multi-component gas ("mcg.viscous", "mcg.sst") of five-species air, frozen,
// with the same schemes. Reported per own cell, the fastest repeat of the slowest
// rank: the state's packing (expansion, gradients, limiters, eddy
// viscosity) and the residual of every system in microseconds (and each
// system's faces and cells alone), the first
// point-implicit sweep of a stage (which assembles the operators) and a
// later one; the zone storage and the stored operators in bytes.
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_declare.h"
#include "bench_grid.h"
#include "bench_support.h"
#include "core/bc_list.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/system_list.h"
#include "core/system_type.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/bc_eqb_system.h"
#include "models/bc_mcg_system_types.h"
#include "models/bc_mf_system_types.h"
#include "grid_fixture.h"
#include "input/global_parse_system_lines.h"
#include "solver/solver.h"
#include "turbulence/sys_trb_kw.h"
#include "turbulence/trb_implicit.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"
#include "bench_clock.h"

namespace {

using bench::now;

bc_value_t given(double v) { return {v, 1}; }

enum class gas_e { perfect, equilibrium, mixture };

// The run's gas: the perfect gas's closed forms (also the equilibrium gas's),
// or five-species air and its "eos.mcg".
int declare_gas(gas_e gas)
{
  molecular_init();
  eos_init();
  if (gas == gas_e::mixture) return bench::declare_frozen_air5();
  if (!molecular_parse(unique_next_id(), "sutherland", "--molecular -type molecular.sutherland")) return 0;
  if (!eos_ideal_gas_parse(unique_next_id(), "air", 0, "--equation.of.state")) return 0;
  g_eos_index = 0;
  return 1;
}

int declare_case(const std::string& prefix, bool sst, gas_e kind)
{
  bench::start_finite_volume_lists();
  system_types_register(bc_mf_system_types());
  system_types_register(bc_eqb_system_types());
  system_types_register(bc_mcg_system_types());
  system_types_register(turbulence_system_types());
  if (!declare_gas(kind)) return 0;
  g_spatial_order = 2;
  g_iterations = 3;
  g_steps = 0;
  g_time_march = TIME_MARCH_IMPLICIT_PGS;
  g_sweeps = 6;
  g_no_restart_save = 1;
  g_freestream.p = given(1e5);
  g_freestream.T = given(300.0);
  g_freestream.mach = given(0.2);
  g_freestream.trb_intensity = given(0.01);
  g_freestream.trb_mt = given(10.0);
  for (std::uint32_t p = 0; p < 6; ++p) bc_pending_add(grid_fixture::kPatches[p], p == 2 ? BC_NOSLIP_WALL : BC_EXTRAP);
  const std::string ramp = " -time.step 1 1 cfl.linear 100";
  const std::string gas = kind == gas_e::equilibrium ? "eqb." : kind == gas_e::mixture ? "mcg." : "ideal.gas.mf.";
  if (kind != gas_e::perfect) {
    g_convection_flux = CONVECTION_FLUX_AUSM;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
  }
  std::vector<std::string> lines;
  if (sst) {
    lines = {"--system -name flow -type " + gas + "sst" + ramp, "--system -name trb -type turbulent.kw.sst" + ramp};
  } else {
    lines = {"--system -name flow -type " + gas + "viscous" + ramp};
  }
  if (!bench::declare_system_lines(lines)) return 0;
  return bench::read_cluster("box", prefix);
}

template <class Body>
double per_cell(int repeats, std::uint64_t own, Body body)
{
  std::vector<double> t;
  for (int r = 0; r < repeats; ++r) {
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    body();
    t.push_back((now() - t0) / static_cast<double>(own));
  }
  return bench::slowest(*std::min_element(t.begin(), t.end()));
}

// One residual operation of one system over the whole zone: the faces'
// fluxes or the cells' sources.
struct system_operation_t {
  std::uint32_t system;
  int slot;
};

success_t system_operation(zone_worker_t* w)
{
  const auto* op = static_cast<const system_operation_t*>(w->user);
  w->system = system_get(PARALLEL_SOLVER_FV, op->system);
  if (op->slot == FPTR_SYSTEM_FACE_RHS) return zone_sweep_faces_of_system(__FILE__, __LINE__, w, op->slot);
  return zone_sweep_group_of_system(__FILE__, __LINE__, w, 0, {op->slot});
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: bench_trb_kw <work dir> [laminar|sst|eqb.laminar|eqb.sst|mcg.laminar|mcg.sst] [nx ny nz] "
                 "[repeats]\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const std::string mode = argc > 2 ? argv[2] : "sst";
  const bool sst = mode == "sst" || mode == "eqb.sst" || mode == "mcg.sst";
  const gas_e kind = mode.rfind("eqb.", 0) == 0   ? gas_e::equilibrium
                     : mode.rfind("mcg.", 0) == 0 ? gas_e::mixture
                                                  : gas_e::perfect;
  const int nx = argc > 5 ? std::atoi(argv[3]) : 400, ny = argc > 5 ? std::atoi(argv[4]) : 40,
            nz = argc > 5 ? std::atoi(argv[5]) : 40;
  const int repeats = argc > 6 ? std::atoi(argv[6]) : 3;
  const std::string dir = argv[1], prefix = dir + "/box";
  const std::uint32_t ncells = bench::write_box("bench_trb_kw", dir, prefix, nx, ny, nz, {4.0, 0.4, 0.4});
  if (ncells == 0 || !declare_case(prefix, sst, kind)) {
    if (g_world_rank == 0) std::fprintf(stderr, "bench_trb_kw: set-up failed under %s\n", argv[1]);
    parallel_finalize();
    return 1;
  }
  g_run.save_path = nullptr;
  const int setup = solver_finite_volume_setup(nullptr);
  const int ran = setup && solver_finite_volume_loop(setup);
  std::uint64_t own = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) own += zone_zone(z)->grid.uns.build.idx_last_own;
  auto run = [](zone_task_f task, void* user) {
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, task, user)) std::abort();
  };
  const double pack = per_cell(repeats, own, [&] { run(zone_PACK, nullptr); });
  const double timestep = per_cell(repeats, own, [&] { run(zone_timestep, nullptr); });
  const double residual = per_cell(repeats, own, [&] { run(zone_RHS, nullptr); });
  // The residual by system: the flow's faces (convective and diffusive
  // fluxes) and cells, then the k-omega system's.
  double by_system[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  for (std::uint32_t j = 0; j < (sst ? 2u : 1u); ++j)
    for (int part = 0; part < 2; ++part) {
      system_operation_t op{j, part == 0 ? FPTR_SYSTEM_FACE_RHS : FPTR_SYSTEM_CELL_RHS};
      by_system[j][part] = per_cell(repeats, own, [&] { run(system_operation, &op); });
    }
  std::uint32_t first = 0, later = 1;
  const double first_sweep = per_cell(repeats, own, [&] { run(zone_LHS_sweep, &first); });
  const double later_sweep = per_cell(repeats, own, [&] { run(zone_LHS_sweep, &later); });
  const double storage = bench::slowest(zone_count() ? zone_bytes_per_cell(zone_zone(0)) : 0.0);
  double operators = 0.0;
  if (sst && zone_count()) {
    zone_worker_t w;
    zone_worker_prepare(&w, zone_zone(0), PARALLEL_SOLVER_FV, nullptr);
    w.system = system_get(PARALLEL_SOLVER_FV, 1);
    w.kernels = zone_kernel_set_of(zone_zone(0), w.system);
    operators = bench::slowest(trb_implicit_bytes_per_cell(&w));
  }
  if (g_world_rank == 0) {
    std::printf("box %d x %d x %d = %u hexahedra, %d ranks, %s, %s, second order: %s\n", nx, ny, nz, ncells,
                g_world_size, sst ? "SST flow + turbulent.kw.sst" : "laminar flow alone",
                kind == gas_e::equilibrium ? "equilibrium gas, implicit.pgs"
                : kind == gas_e::mixture   ? "five-species air, implicit.pgs"
                                           : "implicit.pgs",
                ran ? "ran" : "FAILED");
    std::printf("  pack (expansion, gradients, limiters)   %8.3f us/cell\n", pack * 1e6);
    std::printf("  time steps                              %8.3f us/cell\n", timestep * 1e6);
    std::printf("  residual                                %8.3f us/cell\n", residual * 1e6);
    std::printf("  flow residual: faces, cells             %8.3f %8.3f us/cell\n", by_system[0][0] * 1e6,
                by_system[0][1] * 1e6);
    if (sst)
      std::printf("  k-omega residual: faces, cells          %8.3f %8.3f us/cell\n", by_system[1][0] * 1e6,
                  by_system[1][1] * 1e6);
    std::printf("  first sweep (assembles the operators)   %8.3f us/cell\n", first_sweep * 1e6);
    std::printf("  later sweep                             %8.3f us/cell\n", later_sweep * 1e6);
    std::printf("  zone storage                            %8.0f bytes/cell\n", storage);
    if (operators > 0.0) std::printf("  k-omega stored operator                 %8.0f bytes/cell\n", operators);
  }
  parallel_finalize();
  return 0;
}
