// The chemistry of a reacting multi-component flow enters every march: the
// residual of the explicit and implicit stages, the stored operator of the
// point-implicit sweeps, the PETSc rows and right-hand side with one and two
// zones on a rank, and the single pass, on 1 and 2 ranks. The expectation of
// every cell comes from the chemistry kernels called on that cell alone
// (their own tests check them against central differences): V w S in the
// right-hand side, V w (I - dS/dU) as the diagonal block with a time term of
// the identity, blocks of 4 + ns.
#include <gtest/gtest.h>
#include <petscksp.h>

#include <cmath>
#include <string>
#include <vector>

#include "chemistry/mcg_kinetics.h"
#include "mcg_env.h"
#include "models/sys_mcg_kernels.h"
#include "solver/solver_exchange.h"
#include "solver/solver_petsc_sync.h"
#include "solver/system_petsc.h"
#include "system/cluster_pass.h"
#include "system/mcg_kinetics_kernels.h"
#include "system/sys_uns_implicit.h"
#include "support/petsc_environment.h"

namespace {

using grid_fixture::shape;

const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment({"-ksp_rtol", "1e-12"}));

// The time term of the test: the identity block per cell.
success_t unit_diagonal(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const std::uint32_t n = w->system->neq;
  for (std::uint32_t c = 0; c < count; ++c)
    for (std::uint32_t a = 0; a < n; ++a) w->out_cell[std::size_t{c} * n * n + a * n + a] = 1.0;
  return 1;
}

class McgImplicit : public mcg_env::Fixture {
 public:
  void TearDown() override
  {
    if (sys_) {
      zone_worker_t w{};
      (void)system_petsc_dealloc(&w, sys_);
    }
    solver_exchange_free();
    g_solver.solver[PARALLEL_SOLVER_FV].petsc = solver_petsc_t{};
    for (int r = 0; r < g_world_size; ++r) parallel_set_rank_parts(r, -1);
    Fixture::TearDown();
  }

  // Reacting air of the shipped five species and seventeen reactions.
  const mcg_t* reacting_air()
  {
    mcg_set_switches(mcg_switches_t{2, 0, &g_cy_cutoff});
    mcg_setup_t o;
    o.id = unique_next_id();
    o.name = "air";
    o.composition = mcg_env::kAir5;
    o.ns = 5;
    o.kinetics = MCG_KINETICS_LAMINAR;
    o.eqconst = MCG_EQCONST_GIBBS;
    o.react_db = "air5.dat";
    if (!mcg_setup(o)) return nullptr;
    if (!eos_mcg_parse(unique_next_id(), "gas", -1, "--equation.of.state -name gas -type eos.mcg")) return nullptr;
    g_eos_index = static_cast<std::int32_t>(eos_count() - 1);
    return mcg_get(0);
  }

  // The system of a march on `parts` zones per rank, three cells a zone,
  // every cell (ghosts too) filled with dissociating air varying in x.
  int make(time_march_e march, int parts)
  {
    g_time_march = march;
    g_sweeps = 2;
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    fv.ndesignations = 1;
    fv.designations[0] = EXCHANGE_MAP_CELLS;
    if (!declare({"-face.gradient", "thin.layer", "-cell.gradient", "green.gauss.cell"}, "-inviscid")) return 0;
    // The time term of a unit diagonal in the model's place.
    sys_->select.cell[FPTR_CELL_LHS_DT] = [](zone_worker_t* w, std::uint64_t flags, std::uint32_t type) {
      const zone_kernel_f k = mcg_env::model_selectors().cell[FPTR_CELL_LHS_DT](w, flags, type);
      return k == sys_mcg_kernels().cell_lhs_dt ? unit_diagonal : k;
    };
    // The chemistry alone: the convective role keeps no kernel.
    sys_->select.face[FPTR_FACE_RHS_CONV] = [](zone_worker_t*, std::uint64_t) -> zone_kernel_f {
      return ZONE_KERNEL_NONE;
    };
    std::vector<std::uint32_t> starts;
    for (int r = 0; r < g_world_size; ++r) {
      starts.push_back(static_cast<std::uint32_t>(3 * parts * r));
      parallel_set_rank_parts(r, parts);
    }
    const int total = 3 * parts * g_world_size;
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(total, 1, 1, shape::hexa, {1.0 * total, 1, 1}),
                           g_world_size);
    const int written = g_world_rank != 0 || grid_fixture::write_rnk(dir_ + "/box", starts);
    if (!mpi_and_reduce(PARALLEL_ALL, written) || !read(dir_ + "/box")) return 0;
    if (!ZONE_WORKER_RUN(PARALLEL_ALL, zone_initialize_flags_and_funcs, nullptr) || !solver_send_sync()) return 0;
    const mcg_t* gas = mcg_get(0);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone);
      const zone_set_view_t q = view(zone, ZONE_SET_Q);
      const mcg_view_t v = mcg_view_t::of(&w);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        const double x = zone_cell_geometry(zone).of(c)[ZONE_CELL_X];
        mcg_env::primitive_t s{0.02 + 0.002 * x, {300.0, 0.0, 0.0}, 4500.0 + 200.0 * x, {0.6, 0.15, 0.05, 0.1, 0.1}};
        const std::vector<double> Q = mcg_env::conserved(gas, s);
        for (std::uint32_t k = 0; k < sys_->neq; ++k) q.of(c)[k] = Q[k];
        sys_mcg_expand_one(v, c, Q.data(), 0.0, false);
      }
    }
    if (!system_time_march_is_petsc(march)) return 1;
    if (!solver_finite_volume_petsc_sync()) return 0;
    if (!cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, solver_exchange_petsc_idx_global,
                            solver_exchange_kind(EXCHANGE_MAP_CELLS)))
      return 0;
    zone_worker_t none{};
    none.designation = PARALLEL_SOLVER_FV;
    return mpi_and_reduce_own(system_petsc_alloc(&none, sys_));
  }

  // The chemistry kernels on cell c alone: source S and Jacobian block J.
  void chemistry(zone_worker_t* w, std::uint32_t c, std::vector<double>* S, std::vector<double>* J)
  {
    const std::uint32_t n = sys_->neq;
    S->assign(n, 0.0);
    J->assign(std::size_t{n} * n, 0.0);
    w->out_cell = S->data();
    ASSERT_EQ(mcg_kinetics_cell_rhs_sorc(w, c, 1), 1);
    w->out_cell = J->data();
    ASSERT_EQ(mcg_kinetics_cell_lhs_sorc(w, c, 1), 1);
  }
  double volume(const zone_t* zone, std::uint32_t c)
  {
    return zone_cell_geometry(zone).of(c)[ZONE_CELL_VOLUME] * zone->stack.cell[ZONE_CELL_VOLUME_WEIGHT][c];
  }

  // The right-hand side of every own cell is V w S (the other kernels of
  // the test add nothing); `rhs(zone, c)` gives the n stored values.
  template <class Rhs>
  void expect_source_in_rhs(Rhs rhs)
  {
    int cells = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c, ++cells) {
        std::vector<double> S, J;
        chemistry(&w, c, &S, &J);
        const double* got = rhs(zone, c);
        for (std::uint32_t k = 0; k < sys_->neq; ++k)
          EXPECT_NEAR(got[k], volume(zone, c) * S[k], 1e-12 * std::fabs(volume(zone, c) * S[4]) + 1e-300)
              << "cell " << c << " equation " << k;
        EXPECT_NE(S[4], 0.0);
      }
    }
    EXPECT_GT(cells, 0);
  }
  // The diagonal block of every own cell is V w (I + J), J = -dS/dU.
  template <class Block>
  void expect_source_in_diagonal(Block block)
  {
    const std::uint32_t n = sys_->neq;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        std::vector<double> S, J;
        chemistry(&w, c, &S, &J);
        double scale = 1.0;
        for (double j : J) scale = std::max(scale, std::fabs(j));
        for (std::uint32_t a = 0; a < n; ++a)
          for (std::uint32_t b = 0; b < n; ++b) {
            const double want = volume(zone, c) * ((a == b ? 1.0 : 0.0) + J[a * n + b]);
            EXPECT_NEAR(block(zone, c, a, b), want, 1e-12 * volume(zone, c) * scale) << c << " " << a << " " << b;
          }
      }
    }
  }
  // One entry of the block row of an own cell in the system's PETSc matrix.
  double matrix_entry(const zone_t* zone, std::uint32_t c, std::uint32_t a, std::uint32_t b)
  {
    const std::uint32_t n = sys_->neq;
    const PetscInt p = zone->grid.uns.cell.data[c].petsc_global;
    const PetscInt row = p * n + a, col = p * n + b;
    PetscScalar value = 0.0;
    EXPECT_EQ(MatGetValues(sys_->petsc_system[0].A, 1, &row, 1, &col, &value), 0);
    return value;
  }
};

TEST_F(McgImplicit, TheChemistryEntersTheExplicitAndTheImplicitStages)
{
  for (time_march_e march : {TIME_MARCH_EXPLICIT_EULER, TIME_MARCH_IMPLICIT_PGS}) {
    SCOPED_TRACE(march);
    TearDown();
    SetUp();
    ASSERT_NE(reacting_air(), nullptr);
    ASSERT_EQ(make(march, 1), 1);
    ASSERT_EQ(sys_->select.cell[FPTR_CELL_LHS_RHS_SORC], nullptr);  // source and Jacobian come separately
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
    expect_source_in_rhs([&](zone_t* zone, std::uint32_t c) { return view(zone, ZONE_SET_RHS).of(c); });
    if (march != TIME_MARCH_IMPLICIT_PGS) continue;
    EXPECT_EQ(sys_->ops[FPTR_SYSTEM_LHS_PGS], sys_uns_solve_point_implicit);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w = worker_on(zone_zone(z));
      ASSERT_EQ(sys_uns_implicit_assemble(&w, sys_uns_implicit_shape_of(&w)), 1);
    }
    expect_source_in_diagonal([&](zone_t* zone, std::uint32_t c, std::uint32_t a, std::uint32_t b) {
      zone_worker_t w = worker_on(zone);
      return sys_uns_implicit_diagonal(&w, c)[a * sys_->neq + b];
    });
  }
}

TEST_F(McgImplicit, TheChemistryEntersThePetscRowsWithOneAndTwoZonesPerRank)
{
  for (int parts : {1, 2}) {
    SCOPED_TRACE(parts);
    TearDown();
    SetUp();
    ASSERT_NE(reacting_air(), nullptr);
    ASSERT_EQ(make(TIME_MARCH_IMPLICIT_PETSC, parts), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_petsc_store, nullptr), 1);
    ASSERT_EQ(MatAssemblyBegin(sys_->petsc_system[0].A, MAT_FINAL_ASSEMBLY), 0);
    ASSERT_EQ(MatAssemblyEnd(sys_->petsc_system[0].A, MAT_FINAL_ASSEMBLY), 0);
    PetscInt bs = 0;
    ASSERT_EQ(MatGetBlockSize(sys_->petsc_system[0].A, &bs), 0);
    EXPECT_EQ(bs, static_cast<PetscInt>(sys_->neq));
    expect_source_in_diagonal(
        [&](zone_t* zone, std::uint32_t c, std::uint32_t a, std::uint32_t b) { return matrix_entry(zone, c, a, b); });
    // The right-hand side as the rows carry it.
    const double* b = nullptr;
    ASSERT_EQ(VecGetArrayRead(sys_->petsc_system[0].b, &b), 0);
    expect_source_in_rhs([&](zone_t* zone, std::uint32_t c) {
      return b + std::size_t{sys_->neq} * zone->grid.uns.cell.data[c].petsc_local;
    });
    ASSERT_EQ(VecRestoreArrayRead(sys_->petsc_system[0].b, &b), 0);
  }
}

TEST_F(McgImplicit, TheChemistryEntersTheSinglePass)
{
  ASSERT_NE(reacting_air(), nullptr);
  ASSERT_EQ(make(TIME_MARCH_IMPLICIT_SP_PETSC, 1), 1);
  zone_worker_t none{};
  none.designation = PARALLEL_SOLVER_FV;
  ASSERT_EQ(system_petsc_single_pass_init(&none, sys_), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_petsc_single_pass, nullptr), 1);
  ASSERT_NE(sys_->b_loc, nullptr);
  const double* b = sys_->b_loc[0];
  expect_source_in_rhs([&](zone_t* zone, std::uint32_t c) {
    return b + std::size_t{sys_->neq} * zone->grid.uns.cell.data[c].petsc_local;
  });
  ASSERT_EQ(mpi_and_reduce_own(system_petsc_solve_finite_volume(&none, sys_)), 1);
  expect_source_in_diagonal(
      [&](zone_t* zone, std::uint32_t c, std::uint32_t a, std::uint32_t b_) { return matrix_entry(zone, c, a, b_); });
}

}  // namespace
