// The finite-element energy equation of a solid on a box of hexahedra (or
// tetrahedra), in time (Release; not a test):
//
//   mpiexec -n 1 ./build/bench/bench_ablation_fe <work dir> [blocks per side] [repeats] [hexa|tetra] [energy|all]
//
// "energy": the box's six sides: x = 0 at a fixed temperature, x = 1 under a
// heat flux, the rest adiabatic. Reported, the fastest repeat of the slowest
// rank: the element assembly (element matrices of every own and halo
// element, their rows added into PETSc) in microseconds per element, PETSc's
// final assembly of the matrix in microseconds per element, and one whole
// iteration of the finite-element run (properties, exchanges, boundary
// rows, assembly, Krylov solve, read-back, update, surface heat flux,
// residual) in microseconds per node, with its Krylov iteration count.
//
// "all": a decomposing solid with its four systems (energy, decomposition
// with the coupled finite-element densities, pyrolysis gas, grid movement
// with its solve switched on): x = 0 a receding convective wall holding
// the gas pressure, the four sides symmetry planes, x = 1 a fixed wall. One
// whole iteration of all four systems in microseconds per node (each from
// a step's displacement of 0), with each system's Krylov iterations.
#include <mpi.h>
#include <petscmat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_grid.h"
#include "bench_support.h"
#include "core/global_settings.h"
#include "grid/str2bin.h"
#include "solver/petsc.h"
#include "solid_env.h"
#include "solid_tables.h"
#include "bench_clock.h"

namespace {

using bench::now;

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

system_t* setup(const std::string& prefix)
{
  solid_env::start_lists();
  g_steps = g_fe_steps = 1;
  g_fe_dt = 1.0;
  g_solver.report.dt = 1.0;
  g_iterations = 1;
  ablation_material_t m;
  m.kappa = 1.0, m.kappa_given = 1;
  m.rho_cp_factor = 1e6, m.rho_cp_factor_given = 1;
  m.Ts = 300.0, m.Ts_given = 1;
  return solid_env::start(prefix, m, {{0, BC_THERMAL_TS, 400.0}, {1, BC_THERMAL_QS, 1e4}}, TIME_MARCH_IMPLICIT_PETSC);
}

// The four systems of a decomposing solid at 1500 K, its tables written
// into dir; the grid movement solves in every iteration.
std::vector<system_t*> setup_all(const std::string& dir, const std::string& prefix)
{
  solid_env::start_lists();
  g_steps = g_fe_steps = 1;
  g_fe_dt = 0.1;
  g_solver.report.dt = 0.1;
  g_iterations = 1;
  if (g_world_rank == 0) solid_tables::write_isenthalpic(dir, 1e-5, 0.1, 1e6);
  MPI_Barrier(MPI_COMM_WORLD);
  g_freestream.Ts = {1500.0, 1};
  g_freestream.Pg = {1e5, 1};
  solid_env::add_walls({}, {BC_SOLID_WALL, BC_SOLID_WALL, BC_SYMMETRY, BC_SYMMETRY, BC_SYMMETRY, BC_SYMMETRY});
  bc_param_t& wall = bc_get(0)->param;
  wall.thermal_mode = BC_THERMAL_CONV;
  wall.conv = {0.2, 1};
  wall.Hr = {3e6, 1};
  wall.Pg = {1e5, 1};
  ablation_material_t m;
  m.Ts = 1500.0, m.Ts_given = 1;
  m.tables.virgin_table.path = dir + "/virgin.tbl";
  m.tables.char_table.path = dir + "/char.tbl";
  m.tables.gas_table.path = dir + "/gas.tbl";
  m.tables.B_table.path = dir + "/bprime.tbl";
  m.pyrolysis = 1;
  m.perm_virgin = 1e-12, m.perm_virgin_given = 1;
  m.perm_char = 1e-11, m.perm_char_given = 1;
  m.porosity_virgin = 0.1, m.porosity_virgin_given = 1;
  m.porosity_char = 0.4, m.porosity_char_given = 1;
  m.components[0] = {1, 1200.0, 600.0, 2.0, 2000.0, 500.0, 1.5, 1.0, 1};
  m.n_components = 1;
  std::vector<system_t*> s = solid_env::start_systems(prefix, m,
                                                      {{"ablation.energy.eq", {}},
                                                       {"ablation.decomposition", {}},
                                                       {"ablation.gas", {}},
                                                       {"ablation.grid.movement", {}}},
                                                      TIME_MARCH_IMPLICIT_PETSC);
  if (s.size() == 4) s[3]->model.fe.solve_subsystem[0] = 1;
  return s;
}

std::uint64_t owned_nodes()
{
  std::uint64_t nodes = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z)
    for (std::uint32_t n = 0; n < zone_zone(z)->nnodes; ++n) nodes += (zone_zone(z)->grid.uns.node.data[n].flags & UNS_NODE_OWNED) != 0;
  return nodes;
}

int run_all(const std::string& dir, const std::string& prefix, std::uint32_t ncells, int repeats, bool tetra)
{
  const std::vector<system_t*> systems = setup_all(dir, prefix);
  if (systems.size() != 4) {
    std::fprintf(stderr, "set-up failed\n");
    parallel_finalize();
    return 1;
  }
  // Each repeat starts the step's displacement from 0 (untimed), as every
  // step does, so that the movement's solve has its whole work to do.
  std::vector<double> t;
  const std::uint64_t nodes = owned_nodes();
  for (int r = 0; r < repeats; ++r) {
    if (!ZONE_WORKER_RUN(g_designation, zone_node_zero_grid, nullptr)) std::abort();
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    if (!solver_finite_elements_iterate()) std::abort();
    t.push_back((now() - t0) / static_cast<double>(nodes));
  }
  const double iteration = bench::slowest(*std::min_element(t.begin(), t.end()));
  if (g_world_rank == 0) {
    std::printf("%s %u elements, %d ranks, four systems\n", tetra ? "tetra" : "hexa", ncells, g_world_size);
    std::printf("  one iteration                           %8.3f us/node\n", iteration * 1e6);
    const char* names[] = {"energy", "decomposition", "gas", "grid movement"};
    for (std::size_t k = 0; k < 4; ++k) std::printf("  %-14s Krylov iterations %d\n", names[k], systems[k]->petsc_iters);
  }
  if (!solver_finite_elements_finish(1)) std::abort();
  if (petsc_finalize() != 0) std::abort();
  parallel_finalize();
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_ablation_fe <work dir> [blocks per side] [repeats] [tetra]\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const std::string prefix = std::string(argv[1]) + "/solid";
  const int blocks = argc > 2 ? std::atoi(argv[2]) : 100;
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
  const bool tetra = argc > 4 && std::string(argv[4]) == "tetra";
  const bool all = argc > 5 && std::string(argv[5]) == "all";
  const std::uint32_t ncells =
      bench::write_box("bench_ablation_fe", argv[1], prefix, blocks, blocks, blocks, {1.0, 1.0, 1.0},
                       bench::split_e::metis, tetra ? grid_fixture::shape::tetra : grid_fixture::shape::hexa);
  int counted = 1;
  if (g_world_rank == 0 && ncells != 0) {
    std::uint32_t nc = 0, ng = 0, nn = 0, nf = 0;
    counted = uns_read_bin_counts(prefix.c_str(), &nc, &ng, &nn, &nf) &&
              str2bin_write_counts(prefix.c_str(), nn, nc, ng);
  }
  MPI_Bcast(&counted, 1, MPI_INT, 0, MPI_COMM_WORLD);
  if (ncells == 0 || !counted) {
    parallel_finalize();
    return 1;
  }
  for (int r = 0; r < g_world_size; ++r) parallel_set_rank_designation(r, PARALLEL_SOLVER_FE);
  parallel_split();
  if (petsc_init(1, argv) != 0) std::abort();
  if (all) return run_all(argv[1], prefix, ncells, repeats, tetra);
  system_t* sys = setup(prefix);
  if (!sys) {
    std::fprintf(stderr, "set-up failed\n");
    parallel_finalize();
    return 1;
  }
  std::uint64_t elements = 0, nodes = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    elements += zone_zone(z)->grid.uns.build.idx_last_own;
    for (std::uint32_t n = 0; n < zone_zone(z)->nnodes; ++n) nodes += (zone_zone(z)->grid.uns.node.data[n].flags & UNS_NODE_OWNED) != 0;
  }
  Mat A = sys->petsc_system[0].A;
  Vec b = sys->petsc_system[0].b;
  // Each repeat: the element rows added, then PETSc's final assembly, then
  // A and b zeroed again (untimed), as the solve pass leaves them.
  std::vector<double> rows, finals;
  for (int r = 0; r < repeats; ++r) {
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    if (!ZONE_WORKER_RUN(g_designation, zone_petsc_finite_elements_assemble, nullptr)) std::abort();
    MPI_Barrier(MPI_COMM_WORLD);
    const double t1 = now();
    if (petsc_assemble_Mat(A) != 0 || petsc_assemble_Vec(b) != 0) std::abort();
    const double t2 = now();
    rows.push_back((t1 - t0) / static_cast<double>(elements));
    finals.push_back((t2 - t1) / static_cast<double>(elements));
    if (MatZeroEntries(A) != 0 || VecZeroEntries(b) != 0) std::abort();
  }
  const double assembly = bench::slowest(*std::min_element(rows.begin(), rows.end()));
  const double final_assembly = bench::slowest(*std::min_element(finals.begin(), finals.end()));
  const double iteration = per_item(repeats, nodes, [&] {
    if (!solver_finite_elements_iterate()) std::abort();
  });
  const int krylov = sys->petsc_iters;
  if (!solver_finite_elements_finish(1)) std::abort();
  if (g_world_rank == 0) {
    std::printf("%s %u elements, %d ranks\n", tetra ? "tetra" : "hexa", ncells, g_world_size);
    std::printf("  element assembly into PETSc             %8.3f us/element\n", assembly * 1e6);
    std::printf("  PETSc final assembly                    %8.3f us/element\n", final_assembly * 1e6);
    std::printf("  one iteration (%3d Krylov iterations)   %8.3f us/node\n", krylov, iteration * 1e6);
  }
  if (petsc_finalize() != 0) std::abort();
  parallel_finalize();
  return 0;
}
