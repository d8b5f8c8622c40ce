// The node updates of the finite-element run without PETSc, in this
// process on real ranks: under a point-implicit march the energy equation
// (its constructor takes a PETSc march; the run's march is then changed, as
// the other systems of the solid run them) sweeps its nodes and converges a
// steady slab between two fixed temperatures to the exact linear profile on
// distorted hexahedra, with Gauss-Seidel or with Jacobi increments
// exchanged between ranks; the result equals PETSc's.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <filesystem>

#include "grid/str2bin.h"
#include "solver/petsc.h"
#include "solid_env.h"
#include "zone_env.h"

using namespace zone_env;

namespace {

// PETSc on the finite-element group, as the program starts it there.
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
  const double b = 0.08 * std::sin(kPi * p[0]) * std::sin(kPi * p[1]) * std::sin(kPi * p[2]);
  return {p[0] + b, p[1] + 0.7 * b, p[2] - 0.5 * b};
}

class Sweeps : public testing::Test {
 protected:
  void SetUp() override
  {
    solid_env::start_lists();
    dir_ = shared_dir("sweeps");
    g_steps = g_fe_steps = 0;
    g_sweeps = 4;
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
    g_sweeps = 6;
    MPI_Barrier(MPI_COMM_WORLD);
    std::error_code ignored;
    if (g_world_rank == 0) std::filesystem::remove_all(dir_, ignored);
  }

  // The slab between 300 K at x = 0 and 500 K at x = 1, on distorted hexahedra.
  system_t* start(time_march_e march, const std::vector<std::string>& words)
  {
    const std::string prefix = dir_ + "/slab";
    const auto w = write_shared(prefix, grid_fixture::make_box(4, 4, 4, grid_fixture::shape::hexa, {1, 1, 1}, bend),
                                g_world_size);
    const int ok = g_world_rank != 0 || str2bin_write_counts(prefix.c_str(), w.nnodes, w.ncells, w.nbnd);
    if (!mpi_and_reduce(PARALLEL_ALL, ok)) return nullptr;
    ablation_material_t m;
    m.kappa = 2.0, m.kappa_given = 1;
    return solid_env::start(prefix, m, {{0, BC_THERMAL_TS, 300.0}, {1, BC_THERMAL_TS, 500.0}}, march, words);
  }

  // The largest error of the nodes against 300 + 200 x, over every rank.
  static double error()
  {
    double e = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const zone_field_t T = zone->stack.node[114];
      for (std::uint32_t n = 0; n < zone->nnodes; ++n)
        e = std::max(e, std::fabs(T[n] - (300 + 200 * zone_node_xyz(zone, n)[0])));
    }
    MPI_Allreduce(MPI_IN_PLACE, &e, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return e;
  }

  std::string dir_;
  std::string save_prefix_;
};

TEST_F(Sweeps, PointImplicitSweepsConvergeToTheLinearProfile)
{
  system_t* sys = start(TIME_MARCH_IMPLICIT_PGS, {});
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(sys->model.fe.petsc, 0);
  for (int m = 0; m < 200; ++m) ASSERT_EQ(solver_finite_elements_iterate(), 1);
  EXPECT_LT(error(), 1e-9);
  EXPECT_LT(sys->res, 1e-9);
}

TEST_F(Sweeps, JacobiIncrementsConvergeAlike)
{
  system_t* sys = start(TIME_MARCH_IMPLICIT_PGS, {"-implicit.jacobi"});
  ASSERT_NE(sys, nullptr);
  for (int m = 0; m < 300; ++m) ASSERT_EQ(solver_finite_elements_iterate(), 1);
  EXPECT_LT(error(), 1e-9);
}

TEST_F(Sweeps, PetscGivesTheSameProfile)
{
  system_t* sys = start(TIME_MARCH_IMPLICIT_PETSC, {});
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(sys->model.fe.petsc, 1);
  for (int m = 0; m < 8; ++m) ASSERT_EQ(solver_finite_elements_iterate(), 1);
  EXPECT_LT(error(), 1e-9);
}

}  // namespace
