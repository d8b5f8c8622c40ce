// The pseudo-elastic solve of the grid movement in this process on real
// ranks, through its PETSc rows: a patch test. On distorted grids of every
// element shape, the boundary nodes (walls: every component held) take an
// affine displacement and the interior nodes must follow it exactly (a
// displacement of constant strain is in equilibrium and in the element
// space). With the movement switch off nothing is assembled and the
// increment stays zero; the grid update then moves every node by the solved
// displacement.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <filesystem>

#include "grid/str2bin.h"
#include "solver/petsc.h"
#include "solver/solver_exchange.h"
#include "solver/system.h"
#include "solver/system_petsc.h"
#include "solid_env.h"
#include "zone/zone_tasks.h"
#include "zone_env.h"

using namespace zone_env;

namespace {

struct solid_petsc_t : testing::Environment {
  void SetUp() override
  {
    solid_env::start_lists();
    static char name[] = "test";
    static char* args[] = {name, nullptr};
    ASSERT_EQ(petsc_init(1, args), 0);
  }
  void TearDown() override { ASSERT_EQ(petsc_finalize(), 0); }
};
const testing::Environment* const g_solid_petsc = testing::AddGlobalTestEnvironment(new solid_petsc_t);

constexpr double kPi = 3.14159265358979323846;

grid_fixture::point_t bend(const grid_fixture::point_t& p)
{
  const double b = 0.06 * std::sin(kPi * p[0]) * std::sin(kPi * p[1]) * std::sin(kPi * p[2]);
  return {p[0] + b, p[1] - 0.8 * b, p[2] + 0.6 * b};
}

// The affine displacement of the patch test.
void affine(const double* x, double u[3])
{
  u[0] = 1e-3 * (0.3 * x[0] - 0.2 * x[1] + 0.1 * x[2] + 0.5);
  u[1] = 1e-3 * (0.15 * x[0] + 0.4 * x[1] - 0.25 * x[2] - 0.2);
  u[2] = 1e-3 * (-0.1 * x[0] + 0.05 * x[1] + 0.35 * x[2] + 0.1);
}

class GridSolve : public testing::Test {
 protected:
  void SetUp() override
  {
    solid_env::start_lists();
    dir_ = shared_dir("gridsolve");
    g_steps = g_fe_steps = 1;
    g_fe_dt = 1.0;
    g_dry_run = 0;
    // The save path is a prefix: the run's files go inside the folder.
    save_prefix_ = dir_ + "/";
    g_run.save_path = save_prefix_.data();
  }
  void TearDown() override
  {
    (void)solver_finite_elements_finish(1);
    ablation_free();
    zone_free();
    cluster_free();
    bc_free();
    system_free();
    unique_free();
    g_run.save_path = nullptr;
    g_time_march = TIME_MARCH_EXPLICIT_EULER;
    g_steps = g_fe_steps = 0;
    g_fe_dt = 0.0;
    g_ablation_grid_movement = 0;
    MPI_Barrier(MPI_COMM_WORLD);
    std::error_code ignored;
    if (g_world_rank == 0) std::filesystem::remove_all(dir_, ignored);
  }

  system_t* start(grid_fixture::shape kind)
  {
    const std::string prefix = dir_ + "/block";
    const auto w = write_shared(prefix, grid_fixture::make_box(3, 3, 3, kind, {1, 1, 1}, bend), g_world_size);
    const int ok = g_world_rank != 0 || str2bin_write_counts(prefix.c_str(), w.nnodes, w.ncells, w.nbnd);
    if (!mpi_and_reduce(PARALLEL_ALL, ok)) return nullptr;
    solid_env::add_walls({});
    ablation_material_t m;
    m.kappa = 1.0, m.kappa_given = 1;
    const std::vector<system_t*> s =
        solid_env::start_systems(prefix, m, {{"ablation.grid.movement", {}}}, TIME_MARCH_IMPLICIT_PETSC);
    return s.empty() ? nullptr : s[0];
  }

  // Every node's displacement: the affine one on the boundary (whose nodes
  // are held), 0 inside.
  static void impose()
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
        double u[3];
        affine(zone_node_xyz(zone, n), u);
        const bool held = zone->stack.node[172][n] == 1.0;
        for (int k = 0; k < 3; ++k) zone->stack.node[157 + k][n] = held ? u[k] : 0.0;
      }
    }
  }

  // One movement solve and update, as the finite-element run makes it.
  static int solve()
  {
    int ok = ZONE_WORKER_RUN(g_designation, zone_petsc_finite_elements_assemble, nullptr);
    ok = system_pass(__FILE__, __LINE__, g_designation, system_petsc_solve_finite_elements, nullptr) && ok;
    ok = ZONE_WORKER_RUN(g_designation, zone_petsc_finite_elements_get_solution, nullptr) && ok;
    return ZONE_WORKER_RUN(g_designation, zone_node_forward, nullptr) && ok &&
           solver_exchange_run(solver_exchange_node_q, EXCHANGE_MAP_NODES);
  }

  // The largest difference from the affine field over every rank.
  static double error()
  {
    double e = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
        double u[3];
        affine(zone_node_xyz(zone, n), u);
        for (int k = 0; k < 3; ++k) e = std::max(e, std::fabs(zone->stack.node[157 + k][n] - u[k]));
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, &e, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return e;
  }

  std::string dir_;
  std::string save_prefix_;
};

TEST_F(GridSolve, AffineBoundaryDisplacementIsExactInsideOnEveryShape)
{
  const struct {
    const char* name;
    grid_fixture::shape kind;
  } shapes[] = {{"hexa", grid_fixture::shape::hexa},
                {"tetra", grid_fixture::shape::tetra},
                {"prism", grid_fixture::shape::prism},
                {"pyramid", grid_fixture::shape::pyramid}};
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.name);
    system_t* sys = start(s.kind);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->model.fe.grid_movement, 1);
    impose();
    ASSERT_GT(error(), 1e-5);
    sys->model.fe.solve_subsystem[0] = 1;
    // Each solve reduces the residual of the last by PETSc's tolerance.
    for (int k = 0; k < 6; ++k) ASSERT_EQ(solve(), 1);
    EXPECT_LT(error(), 1e-13);
    TearDown();
    SetUp();
  }
}

TEST_F(GridSolve, SwitchedOffTheMovementSolvesNothing)
{
  system_t* sys = start(grid_fixture::shape::hexa);
  ASSERT_NE(sys, nullptr);
  impose();
  sys->model.fe.solve_subsystem[0] = 0;
  ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_RHS_finite_elements, nullptr), 1);
  ASSERT_EQ(solve(), 1);
  EXPECT_EQ(sys->res, 0.0);
  // The walls' displacement was cleared (nothing recedes), the rest stays 0.
  double largest = 0.0;
  for (std::uint32_t z = 0; z < zone_count(); ++z)
    for (std::uint32_t n = 0; n < zone_zone(z)->nnodes; ++n)
      for (int k = 0; k < 3; ++k) largest = std::max(largest, std::fabs(zone_zone(z)->stack.node[157 + k][n]));
  EXPECT_EQ(largest, 0.0);
}

TEST_F(GridSolve, TheUpdateMovesTheNodesByTheSolvedDisplacement)
{
  system_t* sys = start(grid_fixture::shape::tetra);
  ASSERT_NE(sys, nullptr);
  impose();
  sys->model.fe.solve_subsystem[0] = 1;
  for (int k = 0; k < 6; ++k) ASSERT_EQ(solve(), 1);
  std::vector<std::vector<double>> before;
  for (std::uint32_t z = 0; z < zone_count(); ++z)
    before.emplace_back(zone_zone(z)->node_xyz, zone_zone(z)->node_xyz + 3 * zone_zone(z)->nnodes);
  ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_node_update_grid, nullptr), 1);
  double e = 0.0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
      double u[3];
      affine(&before[z][3 * n], u);
      for (int k = 0; k < 3; ++k) {
        e = std::max(e, std::fabs(zone_node_xyz(zone, n)[k] - before[z][3 * n + k] - u[k]));
        // The accumulated displacement is now the step's, and so is u.
        e = std::max(e, std::fabs(zone->stack.node[178 + k][n] - u[k]));
        e = std::max(e, std::fabs(zone->stack.node[157 + k][n] - u[k]));
      }
    }
  }
  MPI_Allreduce(MPI_IN_PLACE, &e, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  EXPECT_LT(e, 1e-13);
}

}  // namespace
