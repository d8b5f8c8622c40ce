// The implicit operator of the mean-flow system on a one-cell-wide channel,
// supersonic along x, slip walls on its four sides, first order, on 1, 2 and
// 4 ranks:
// - the stored operator times a vector x equals V w / (dt CFL) x - dR/dQ x,
//   the derivative taken by central differences of the right-hand side R
//   (the inflow ghost held, the wall ghosts following the interior);
// - Gauss-Seidel and Jacobi sweeps, with the increments exchanged between
//   ranks after every sweep, converge to the solution of A dq = R (linear
//   residual b - A x; on one rank the dense solve of the assembled blocks);
// - with the z direction absent the z-momentum increment stays exactly 0;
// - matrix-free sweeps solve the scalar-dissipation equations written out
//   here, and at zero increment every face term cancels the companion;
// - under a PETSc march the PETSc matrix holds exactly the blocks of the
//   stored operator, its solution is what converged sweeps reach (also in
//   2-D, and with two zones on every rank; the single-zone solve slot gives
//   the same), and the
//   residual it reports is b - A x of the operator.
#include <gtest/gtest.h>
#include <petscksp.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/bc_mf.h"
#include "models/bc_mf_dispatch.h"
#include "models/sys_mf.h"
#include "models/sys_mf_implicit.h"
#include "models/sys_mf_kernels.h"
#include "models/sys_mf_matrixfree.h"
#include "system/sys_uns_implicit_matrixfree.h"
#include "system/system_update.h"
#include "numerics/axis.h"
#include "numerics/numutil_dense.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_residual.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_env.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"
#include "zone/zone_worker.h"
#include "zone/zone_tasks.h"
#include "../solver/petsc_rows.h"
#include "../solver/solver_support.h"
#include "core/parallel.h"
#include "models/sys_mf_petsc.h"
#include "solver/solver_exchange.h"
#include "solver/solver_petsc_sync.h"
#include "solver/system_petsc.h"
#include "solver/system_march.h"
#include "system/cluster_pass.h"
#include "support/petsc_environment.h"

namespace {

using grid_fixture::shape;

// PETSc for the whole binary, solving tightly unless a test says otherwise.
const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment({"-ksp_rtol", "1e-13", "-ksp_max_it", "300"}));

// The worker a zone pass would give (the run's gas), bound to the system.
zone_worker_t worker_on(zone_t* zone, system_t* sys)
{
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  w.system = sys;
  w.kernels = zone_kernel_set_of(zone, sys);
  return w;
}

// The channel's state: supersonic along x (Mach about 2), smooth in x.
void state_at(const double* x, double q[5])
{
  const double r = 1.2 * (1.0 + 0.1 * std::sin(3.0 * x[0]));
  const double u = 700.0 + 100.0 * x[0], v = 15.0 * std::cos(2.0 * x[0]), w = -10.0;
  const double p = 1.0e5 * (1.0 + 0.2 * x[0]);
  q[0] = r;
  q[1] = r * u;
  q[2] = r * v;
  q[3] = r * w;
  q[4] = p / 0.4 + 0.5 * r * (u * u + v * v + w * w);
}

// The vector the operator is applied to, a smooth function of the centroid.
void direction_at(const double* x, double d[5])
{
  const double s[5] = {0.1, 30.0, 30.0, 30.0, 3.0e4};
  for (int k = 0; k < 5; ++k) d[k] = s[k] * std::sin(5.0 * x[0] + k);
}

class MeanFlowImplicit : public zone_env::Env {
 protected:
  void SetUp() override
  {
    Env::SetUp();
    sys_uns_selection_reset_reports();
    molecular_init();
    eos_init();
    ASSERT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", -1, "--equation.of.state"), 1);
    g_eos_index = 0;
    saved_sweeps_ = g_sweeps;
    g_sweeps = 2;
    g_time_march = TIME_MARCH_IMPLICIT_PGS;
    g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
    dir_ = zone_env::shared_dir("mfimplicit");
  }
  void TearDown() override
  {
    g_sweeps = saved_sweeps_;
    g_eos_index = -1;
    Env::TearDown();
    eos_dealloc();
    molecular_dealloc();
  }

  // x: open ends (the ghosts keep what the test puts there); y, z: walls,
  // or an open side at y max.
  int declare(const std::vector<std::string>& args, bool open_top = false, std::int32_t outflow = BC_EXTRAP)
  {
    sys_ = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                       "--system -type ideal.gas.mf.inviscid", args);
    if (!sys_) return 0;
    bc_mf_install_dispatch(sys_);
    for (std::uint32_t b = 0; b < bc_count(); ++b)
      bc_get(b)->type = b == 1 ? outflow : b < 2 || (open_top && b == 3) ? BC_EXTRAP : BC_IMPERMEABLE_WALL;
    return 1;
  }

  int build(int nx)
  {
    zone_env::write_shared(dir_ + "/channel", grid_fixture::make_box(nx * g_world_size, 1, 1, shape::hexa,
                                                                      {1.0, 0.1, 0.1}),
                           g_world_size);
    if (!read(dir_ + "/channel")) return 0;
    return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr);
  }

  zone_set_view_t view(zone_t* zone, zone_set_e s) { return zone_set_view_of(zone, zone_kernel_set_of(zone, sys_), 5, s); }

  // Every cell, ghosts included, from its centroid, then expanded.
  void fill()
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = view(zone, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) state_at(g.of(c) + ZONE_CELL_X, q.of(c));
      zone_worker_t w = worker_on(zone, sys_);
      ASSERT_EQ(sys_mf_expand_cells(&w, 0, zone->ncells), 1);
    }
  }

  // R(Q) of the zone's own cells with the open ghosts held and the wall
  // ghosts following the interior.
  void residual(zone_t* zone, std::vector<double>& R)
  {
    zone_worker_t w = worker_on(zone, sys_);
    const std::uint32_t own = zone->grid.uns.build.idx_last_own, halo_end = zone->grid.uns.build.idx_last_neig;
    ASSERT_EQ(system_zero_rhs(&w, {0, zone->ncells, 1}), 1);
    ASSERT_EQ(sys_mf_expand_cells(&w, 0, halo_end), 1);
    const zone_batch_list_t& bcs = w.kernels->face[FPTR_FACE_BOUNDARY_CONDITION];
    const auto* words = static_cast<const flag_word_t*>(zone->cell_flags.data);
    for (std::uint32_t b = 0; b < bcs.count; ++b) {
      const zone_batch_t& batch = bcs.data[b];
      if (words[zone->stack.face_cell_1[batch.first]].flags & BCF_IMPERMEABLE) {
        ASSERT_EQ(batch.kernel(&w, batch.first, batch.count), 1);
      }
    }
    ASSERT_EQ(sys_uns_face_residual(&w, {0, zone->nfaces, 1}), 1);
    const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
    R.assign(rhs.of(0), rhs.of(own));
  }

  // The halo copies of a set take their owners' values (by the cells' records).
  void exchange(zone_set_e which)
  {
    std::vector<double> mine;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t v = view(zone, which);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        mine.push_back(zone->grid.uns.cell.data[c].orig);
        for (int k = 0; k < 5; ++k) mine.push_back(v.of(c)[k]);
      }
    }
    int count = static_cast<int>(mine.size());
    std::vector<int> counts(g_world_size), offsets(g_world_size, 0);
    MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD);
    for (int r = 1; r < g_world_size; ++r) offsets[r] = offsets[r - 1] + counts[r - 1];
    std::vector<double> all(offsets.back() + counts.back());
    MPI_Allgatherv(mine.data(), count, MPI_DOUBLE, all.data(), counts.data(), offsets.data(), MPI_DOUBLE,
                   MPI_COMM_WORLD);
    std::map<std::uint32_t, const double*> by_orig;
    for (std::size_t at = 0; at < all.size(); at += 6) by_orig[static_cast<std::uint32_t>(all[at])] = &all[at + 1];
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t v = view(zone, which);
      for (std::uint32_t c = zone->grid.uns.build.idx_last_own; c < zone->grid.uns.build.idx_last_neig; ++c)
        for (int k = 0; k < 5; ++k) v.of(c)[k] = by_orig.at(zone->grid.uns.cell.data[c].orig)[k];
    }
  }

  system_t* sys_ = nullptr;
  std::string dir_;
  std::uint32_t saved_sweeps_ = 6;
};

TEST_F(MeanFlowImplicit, OperatorIsThePseudoTimeTermMinusTheDerivativeOfTheResidual)
{
  // The convective blocks damped to nothing leave the pseudo-time term alone.
  struct case_t {
    convection_jacobian_e jacobian;
    double damping;
  };
  for (const case_t& run : {case_t{CONVECTION_JACOBIAN_HLLC_ROE, 1.0}, case_t{CONVECTION_JACOBIAN_HLLC_DAVIS, 1.0},
                            case_t{CONVECTION_JACOBIAN_HLLC_ROE, 0.0}}) {
    SCOPED_TRACE(run.jacobian == CONVECTION_JACOBIAN_HLLC_ROE ? "hllc.roe" : "hllc.davis");
    SCOPED_TRACE(run.damping);
    TearDown();
    SetUp();
    g_convection_jacobian = run.jacobian;
    ASSERT_EQ(declare({"-test.linear.solver", "-damp.convection", run.damping == 0.0 ? "0" : "1", "-inviscid"}), 1);
    ASSERT_EQ(build(4), 1);
    fill();
    sys_->ramp_value = 3.0;
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    const double eps = 1e-3;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone, sys_);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own, halo_end = zone->grid.uns.build.idx_last_neig;
      const zone_set_view_t q = view(zone, ZONE_SET_Q), J = view(zone, ZONE_SET_JACOBI);
      const zone_set_view_t L = view(zone, ZONE_SET_LINRES), rhs = view(zone, ZONE_SET_RHS);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      // A x by the linear residual with R = 0 and the Jacobi set x.
      std::vector<double> base(q.of(0), q.of(zone->ncells));
      ASSERT_EQ(sys_uns_implicit_assemble(&w, sys_mf_implicit_shape()), 1);
      for (std::uint32_t c = 0; c < zone->ncells; ++c)
        for (int k = 0; k < 5; ++k) J.of(c)[k] = 0.0;
      for (std::uint32_t c = 0; c < halo_end; ++c) direction_at(g.of(c) + ZONE_CELL_X, J.of(c));
      for (std::uint32_t c = 0; c < own; ++c)
        for (int k = 0; k < 5; ++k) rhs.of(c)[k] = 0.0;
      ASSERT_EQ(sys_uns_linear_residual_mf(&w, {0, own, 1}), 1);
      std::vector<double> Ax(5 * own);
      for (std::uint32_t c = 0; c < own; ++c)
        for (int k = 0; k < 5; ++k) Ax[5 * c + k] = -L.of(c)[k];
      // dR/dQ x by central differences of R, own and halo cells moved.
      std::vector<double> Rp, Rm;
      for (int sign : {+1, -1}) {
        for (std::uint32_t c = 0; c < halo_end; ++c) {
          double d[5];
          direction_at(g.of(c) + ZONE_CELL_X, d);
          for (int k = 0; k < 5; ++k) q.of(c)[k] = base[5 * c + k] + sign * eps * d[k];
        }
        residual(zone, sign > 0 ? Rp : Rm);
      }
      std::copy(base.begin(), base.end(), q.of(0));
      double scale[5] = {0, 0, 0, 0, 0};
      for (std::uint32_t c = 0; c < own; ++c)
        for (int k = 0; k < 5; ++k) scale[k] = std::fmax(scale[k], std::fabs(Ax[5 * c + k]));
      for (std::uint32_t c = 0; c < own; ++c) {
        const double* geo = g.of(c);
        const double time = geo[ZONE_CELL_VOLUME] * zone->stack.cell[ZONE_CELL_VOLUME_WEIGHT][c] /
                            (zone->stack.cell[ZONE_CELL_DT_FACTOR][c] * sys_->ramp_value);
        double d[5];
        direction_at(geo + ZONE_CELL_X, d);
        for (int k = 0; k < 5; ++k) {
          const double want = time * d[k] - run.damping * (Rp[5 * c + k] - Rm[5 * c + k]) / (2.0 * eps);
          EXPECT_NEAR(Ax[5 * c + k], want, 1e-6 * scale[k]) << "rank " << g_world_rank << " cell " << c << " k " << k;
        }
      }
    }
  }
}

// Sweeps with the increments exchanged after each one solve A dq = R: the
// linear residual falls to rounding. Without z the z-momentum stays 0.
TEST_F(MeanFlowImplicit, SweepsConvergeToTheSolutionOfTheStage)
{
  struct case_t {
    const char* name;
    bool jacobi;
    int absent;  // axis left out, -1 for none
    convection_jacobian_e jacobian;
  };
  const case_t cases[] = {
      {"gauss-seidel hllc.roe", false, -1, CONVECTION_JACOBIAN_HLLC_ROE},
      {"jacobi van.leer", true, -1, CONVECTION_JACOBIAN_VANLEER},
      {"gauss-seidel 2-D without z", false, 2, CONVECTION_JACOBIAN_HLLC_DAVIS},
      {"gauss-seidel rossow.low.mach.diff (primitive)", false, -1, CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    g_convection_jacobian = c.jacobian;
    std::vector<std::string> args = {"-test.linear.solver"};
    if (c.jacobi) args.push_back("-implicit.jacobi");
    args.push_back("-inviscid");  // the model word comes last
    ASSERT_EQ(declare(args), 1);
    ASSERT_EQ(build(4), 1);
    if (c.absent >= 0) g_axis_active.axis[c.absent] = 0;
    fill();
    sys_->ramp_value = 5.0;
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    double norm_R = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      std::vector<double> R;
      residual(zone, R);
      const zone_set_view_t dq = view(zone, ZONE_SET_DQ), J = view(zone, ZONE_SET_JACOBI);
      // A right-hand side of every component, so the absent one is tested too.
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t i = 0; i < zone->grid.uns.build.idx_last_own; ++i) {
        double d[5];
        direction_at(g.of(i) + ZONE_CELL_X, d);
        for (int k = 0; k < 5; ++k) rhs.of(i)[k] = R[5 * i + k] + 1e-2 * d[k];
        for (int k = 0; k < 5; ++k) norm_R = std::fmax(norm_R, std::fabs(rhs.of(i)[k]));
      }
      for (std::uint32_t i = 0; i < zone->ncells; ++i)
        for (int k = 0; k < 5; ++k) dq.of(i)[k] = J.of(i)[k] = 0.0;
    }
    for (int s = 0; s < 40; ++s) {
      std::uint32_t group = s % 2;
      ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_LHS_sweep, &group), 1);
      if (c.jacobi)
        for (std::uint32_t z = 0; z < zone_count(); ++z) {
          zone_worker_t w = worker_on(zone_zone(z), sys_);
          ASSERT_EQ(system_copy_gauss_to_jacobi(&w, {0, zone_zone(z)->grid.uns.build.idx_last_own, 1}), 1);
        }
      exchange(ZONE_SET_JACOBI);
    }
    double worst = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone, sys_);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      ASSERT_EQ(sys_uns_linear_residual_mf(&w, {0, own, 1}), 1);
      const zone_set_view_t L = view(zone, ZONE_SET_LINRES), dq = view(zone, ZONE_SET_DQ);
      for (std::uint32_t i = 0; i < own; ++i) {
        for (int k = 0; k < 5; ++k)
          if (k != 1 + c.absent) worst = std::fmax(worst, std::fabs(L.of(i)[k]));
        if (c.absent >= 0) {
          EXPECT_EQ(dq.of(i)[1 + c.absent], 0.0);
        }
        for (int k = 0; k < 5; ++k) EXPECT_TRUE(std::isfinite(dq.of(i)[k]));
      }
    }
    // On one rank: the increments equal the dense solve of the assembled
    // operator (partial pivoting), the reference of any other solver.
    if (g_world_size == 1 && c.absent < 0) {
      zone_t* zone = zone_zone(0);
      zone_worker_t w = worker_on(zone, sys_);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own, n = 5 * own;
      std::vector<double> A(n * n, 0.0), b(n);
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS), dq = view(zone, ZONE_SET_DQ);
      for (std::uint32_t i = 0; i < own; ++i) {
        const double* D = sys_uns_implicit_diagonal(&w, i);
        for (int a = 0; a < 5; ++a) {
          b[5 * i + a] = rhs.of(i)[a];
          for (int e = 0; e < 5; ++e) A[(5 * i + a) * n + 5 * i + e] += D[5 * a + e];
        }
      }
      for (std::uint32_t f = 0; f < zone->grid.uns.faces.first_boundary; ++f)
        for (int side = 0; side < 2; ++side) {
          const std::uint32_t row = side == 0 ? zone->stack.face_cell_0[f] : zone->stack.face_cell_1[f];
          const std::uint32_t col = side == 0 ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
          const double* O = sys_uns_implicit_offdiagonal(&w, f, side);
          for (int a = 0; a < 5; ++a)
            for (int e = 0; e < 5; ++e) A[(5 * row + a) * n + 5 * col + e] += O[5 * a + e];
        }
      numutil_solve_partial_pivot(n, A.data(), b.data());
      for (std::uint32_t i = 0; i < own; ++i)
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(dq.of(i)[k], b[5 * i + k], 1e-9 * (std::fabs(b[5 * i + k]) + 1e-12)) << i;
    }
    MPI_Allreduce(MPI_IN_PLACE, &worst, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &norm_R, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    // The absent row is formed but not solved: only the kept rows vanish.
    EXPECT_LT(worst, 1e-10 * norm_R);
    for (int a = 0; a < 3; ++a) g_axis_active.axis[a] = 1;
  }
}

// The Euler flux of a conserved state of the run's gas (gamma 1.4, no
// formation enthalpy) through n.
void euler_flux(const double Q[5], const double n[3], double F[5])
{
  const double q = (Q[1] * n[0] + Q[2] * n[1] + Q[3] * n[2]) / Q[0];
  const double p = 0.4 * (Q[4] - 0.5 * (Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3]) / Q[0]);
  F[0] = Q[0] * q;
  for (int k = 0; k < 3; ++k) F[1 + k] = Q[1 + k] * q + p * n[k];
  F[4] = (Q[4] + p) * q;
}

double pressure_of(const double Q[5])
{
  return 0.4 * (Q[4] - 0.5 * (Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3]) / Q[0]);
}

class MeanFlowMatrixFree : public MeanFlowImplicit {
 protected:
  // Every boundary kernel (walls mirror, open ends copy the interior), then
  // the residual plus the companion, or the companion alone.
  void right_hand_side(bool residual_too)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone, sys_);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      std::vector<double> R;
      residual(zone, R);
      const zone_batch_list_t& bcs = w.kernels->face[FPTR_FACE_BOUNDARY_CONDITION];
      for (std::uint32_t b = 0; b < bcs.count; ++b)
        ASSERT_EQ(bcs.data[b].kernel(&w, bcs.data[b].first, bcs.data[b].count), 1);
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
      // The residual of the smooth state is small: a forcing makes the
      // increments, and so every face term, matter.
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t i = 0; i < own; ++i) {
        double d[5];
        direction_at(g.of(i) + ZONE_CELL_X, d);
        for (int k = 0; k < 5; ++k) rhs.of(i)[k] = residual_too ? R[5 * i + k] + 0.1 * d[k] : 0.0;
      }
      const zone_batch_list_t& companion = w.kernels->cell[FPTR_CELL_LHS_TO_RHS];
      ASSERT_GT(companion.count, 0u);
      for (std::uint32_t b = 0; b < companion.count; ++b)
        ASSERT_EQ(companion.data[b].kernel(&w, companion.data[b].first, companion.data[b].count), 1);
      const zone_set_view_t dq = view(zone, ZONE_SET_DQ), J = view(zone, ZONE_SET_JACOBI);
      for (std::uint32_t i = 0; i < zone->ncells; ++i)
        for (int k = 0; k < 5; ++k) dq.of(i)[k] = J.of(i)[k] = 0.0;
    }
  }
  void sweeps(int n, bool jacobi)
  {
    for (int s = 0; s < n; ++s) {
      std::uint32_t group = s % 2;
      ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_LHS_sweep, &group), 1);
      if (jacobi)
        for (std::uint32_t z = 0; z < zone_count(); ++z) {
          zone_worker_t w = worker_on(zone_zone(z), sys_);
          ASSERT_EQ(system_copy_gauss_to_jacobi(&w, {0, zone_zone(z)->grid.uns.build.idx_last_own, 1}), 1);
        }
      exchange(ZONE_SET_JACOBI);
    }
  }
};

// With a zero residual only the companion is on the right-hand side; at zero
// increments every face term (interior, wall, open end) cancels it, so the
// sweeps leave the increments at zero.
TEST_F(MeanFlowMatrixFree, FaceTermsCancelTheCompanionAtZeroIncrement)
{
  // The outflow end open, or a Riemann far field (its ghost function then
  // serves the face term).
  for (std::int32_t outflow : {BC_EXTRAP, BC_RIEMANN}) {
    SCOPED_TRACE(outflow == BC_EXTRAP ? "extrap" : "riemann");
    TearDown();
    SetUp();
    g_convection_jacobian = CONVECTION_JACOBIAN_MATRIXFREE;
    ASSERT_EQ(declare({"-inviscid"}, false, outflow), 1);
    ASSERT_EQ(build(4), 1);
    fill();
    sys_->ramp_value = 5.0;
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    right_hand_side(false);
    sweeps(2, false);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t dq = view(zone, ZONE_SET_DQ), q = view(zone, ZONE_SET_Q);
      for (std::uint32_t i = 0; i < zone->grid.uns.build.idx_last_own; ++i)
        for (int k = 0; k < 5; ++k)
          EXPECT_NEAR(dq.of(i)[k], 0.0, 1e-12 * std::fabs(q.of(i)[k]) + 1e-12) << i << " " << k;
    }
  }
}

// Gauss-Seidel and Jacobi sweeps converge to the equations, in every own cell
// (to 1e-8 of the face terms after 120 sweeps),
//   (V/(dt CFL) + 1/2 sum a lambda) dq_i = R_i + 1/2 sum a F_j - 1/2 sum a odg_f,
// odg written out here per face kind (lambda only at interior faces; a
// far-field face's odg = F0 - Fs - F1 + 2 Fg, Fg the flux of the ghost its
// condition makes of Qs, whatever share of it the sweep treats on the
// diagonal); the linear residual is the residual of these equations,
// whatever the increments.
TEST_F(MeanFlowMatrixFree, SweepsSolveTheScalarDissipationEquations)
{
  const struct {
    bool jacobi;
    std::int32_t outflow;
  } cases[] = {{false, BC_EXTRAP}, {true, BC_EXTRAP}, {false, BC_RIEMANN}};
  for (const auto& c : cases) {
    const bool jacobi = c.jacobi;
    SCOPED_TRACE(jacobi ? "jacobi" : "gauss-seidel");
    SCOPED_TRACE(c.outflow == BC_EXTRAP ? "extrap" : "riemann");
    TearDown();
    SetUp();
    g_convection_jacobian = CONVECTION_JACOBIAN_MATRIXFREE;
    std::vector<std::string> args = {"-test.linear.solver"};
    if (jacobi) args.push_back("-implicit.jacobi");
    args.push_back("-inviscid");
    ASSERT_EQ(declare(args, true, c.outflow), 1);  // the y walls do not balance each other
    ASSERT_EQ(build(4), 1);
    fill();
    sys_->ramp_value = 5.0;
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    right_hand_side(true);
    std::vector<std::vector<double>> rhs0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_set_view_t rhs = view(zone_zone(z), ZONE_SET_RHS);
      rhs0.emplace_back(rhs.of(0), rhs.of(zone_zone(z)->grid.uns.build.idx_last_own));
    }
    sweeps(120, jacobi);
    double worst = 0.0, scale = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone, sys_);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      const zone_set_view_t q = view(zone, ZONE_SET_Q), dq = view(zone, ZONE_SET_DQ), L = view(zone, ZONE_SET_LINRES);
      const zone_set_view_t J = view(zone, ZONE_SET_JACOBI);  // the neighbours' increments
      const zone_face_geometry_t fg = zone_face_geometry(zone);
      const zone_field_t* x = zone->stack.cell;
      ASSERT_EQ(sys_uns_matrixfree_linear_residual(&w, {0, own, 1}), 1);
      const auto* words = static_cast<const flag_word_t*>(zone->cell_flags.data);
      for (std::uint32_t i = 0; i < own; ++i) {
        double D[5], r[5];
        const double time = x[ZONE_CELL_VOLUME][i] * x[ZONE_CELL_VOLUME_WEIGHT][i] / (x[ZONE_CELL_DT_FACTOR][i] * 5.0);
        for (int k = 0; k < 5; ++k) D[k] = time, r[k] = rhs0[z][5 * i + k];
        const uns_cell_t& cell = zone->grid.uns.cell.data[i];
        for (std::uint32_t e = 0; e < cell.cell_face_count; ++e) {
          const std::uint32_t f = zone->grid.uns.cell_face.data[cell.cell_face_first + e];
          const bool first = zone->stack.face_cell_0[f] == i;
          const std::uint32_t j = first ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
          const double s = first ? 1.0 : -1.0;
          const double n[3] = {s * fg.of(f)[3], s * fg.of(f)[4], s * fg.of(f)[5]};
          const double c = 0.5 * fg.of(f)[ZONE_FACE_AREA];
          double odg[5], Qs[5], Fs[5], F0[5], Fj[5];
          for (int k = 0; k < 5; ++k) Qs[k] = q.of(i)[k] + dq.of(i)[k];
          euler_flux(Qs, n, Fs);
          euler_flux(q.of(i), n, F0);
          if (words[j].type == CELL_TYPE_GHOST) {
            // The ghost's expanded state, as its boundary kernel left it.
            const double uj[3] = {x[518][j], x[519][j], x[520][j]};
            const double un = uj[0] * n[0] + uj[1] * n[1] + uj[2] * n[2];
            Fj[0] = x[7][j] * un;
            for (int k = 0; k < 3; ++k) Fj[1 + k] = x[7][j] * uj[k] * un + x[516][j] * n[k];
            Fj[4] = x[7][j] * x[522][j] * un;
          } else {
            euler_flux(q.of(j), n, Fj);
          }
          for (int k = 0; k < 5; ++k) scale = std::fmax(scale, std::fabs(c * F0[k]));
          double lambda = 0.0;
          if (words[j].type == CELL_TYPE_GHOST) {
            if (words[j].flags & BCF_IMPERMEABLE) {
              for (int k = 0; k < 5; ++k) odg[k] = F0[k] - Fs[k] + Fj[k];
              for (int k = 0; k < 3; ++k) odg[1 + k] += 2.0 * (pressure_of(Qs) - x[516][j]) * n[k];
            } else if (words[j].flags & BCF_RIEMANN) {
              bc_mf_state_t inside{};
              inside.r = Qs[0];
              inside.u = Qs[1] / Qs[0], inside.v = Qs[2] / Qs[0], inside.w = Qs[3] / Qs[0];
              inside.E = Qs[4] / Qs[0];
              inside.p = pressure_of(Qs);
              inside.T = w.eos->T(w.eos, inside.r, inside.p);
              inside.H = inside.E + inside.p / inside.r;
              inside.c = std::sqrt(1.4 * inside.p / inside.r);
              const std::int16_t condition = zone->grid.uns.cell.data[j].bc_index;
              const double* record = condition >= 0 ? bc_mf_cluster_record(w.cluster, condition) : nullptr;
              const bc_mf_state_t bc = record ? bc_mf_state_of_record(record) : bc_mf_state_t{};
              bc_mf_state_t ghost{};
              ASSERT_EQ(bc_mf_riemann_state_(&w, n, &inside, &ghost, &bc), 1);
              const double ug[3] = {ghost.u, ghost.v, ghost.w};
              const double vg = ug[0] * n[0] + ug[1] * n[1] + ug[2] * n[2];
              double Fg[5] = {ghost.r * vg, 0.0, 0.0, 0.0, ghost.r * ghost.H * vg};
              for (int k = 0; k < 3; ++k) Fg[1 + k] = ghost.r * ug[k] * vg + ghost.p * n[k];
              for (int k = 0; k < 5; ++k) odg[k] = F0[k] - Fs[k] - Fj[k] + 2.0 * Fg[k];
            } else {
              for (int k = 0; k < 5; ++k) odg[k] = Fs[k];
            }
          } else {
            double Qj[5], Fsj[5];
            for (int k = 0; k < 5; ++k) Qj[k] = q.of(j)[k] + J.of(j)[k];
            euler_flux(Qj, n, Fsj);
            auto speed = [&](const double* Q) {
              const double un = (Q[1] * n[0] + Q[2] * n[1] + Q[3] * n[2]) / Q[0];
              return std::fabs(un) + std::sqrt(1.4 * pressure_of(Q) / Q[0]);
            };
            lambda = std::fmax(speed(q.of(i)), speed(q.of(j)));
            for (int k = 0; k < 5; ++k) odg[k] = Fsj[k] - lambda * J.of(j)[k];
          }
          for (int k = 0; k < 5; ++k) {
            D[k] += c * lambda;
            r[k] -= c * odg[k];
          }
        }
        for (int k = 0; k < 5; ++k) {
          const double res = r[k] - D[k] * dq.of(i)[k];
          worst = std::fmax(worst, std::fabs(res));
          EXPECT_NEAR(L.of(i)[k], res, 1e-12 * scale) << i << " " << k;
        }
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, &worst, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &scale, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    EXPECT_LT(worst, 1e-8 * scale);
  }
}

// ---- PETSc marches ---------------------------------------------------------------------

class MeanFlowPetsc : public MeanFlowImplicit {
 protected:
  void SetUp() override
  {
    MeanFlowImplicit::SetUp();
    g_time_march = TIME_MARCH_IMPLICIT_PETSC;
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    fv.ndesignations = 1;
    fv.designations[0] = EXCHANGE_MAP_CELLS;
    fv.petsc = solver_petsc_t{};
  }
  void TearDown() override
  {
    if (sys_) {
      zone_worker_t w{};
      EXPECT_EQ(system_petsc_dealloc(&w, sys_), 1);
    }
    solver_test::release_exchange();
    g_solver.solver[PARALLEL_SOLVER_FV].petsc = solver_petsc_t{};
    for (int r = 0; r < g_world_size; ++r) parallel_set_rank_parts(r, 1);
    MeanFlowImplicit::TearDown();
  }

  static int agreed(success_t (*pass)(zone_worker_t*, system_t*), system_t* s)
  {
    zone_worker_t w{};
    w.designation = PARALLEL_SOLVER_FV;
    return mpi_and_reduce_own(pass(&w, s));
  }

  // The channel cut into `parts[r]` zones on rank r, the PETSc rows
  // numbered and the system's linear system created.
  int build_petsc(const std::vector<int>& parts)
  {
    int total = 0;
    for (int r = 0; r < g_world_size; ++r) {
      parallel_set_rank_parts(r, parts[r]);
      total += parts[r];
    }
    zone_env::write_shared(dir_ + "/pchannel", grid_fixture::make_box(4 * g_world_size, 1, 1, shape::hexa,
                                                                       {1.0, 0.1, 0.1}),
                           total);
    if (!read(dir_ + "/pchannel")) return 0;
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr)) return 0;
    if (!solver_send_sync() || !solver_finite_volume_petsc_sync()) return 0;
    if (!cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, solver_exchange_petsc_idx_global,
                            solver_exchange_kind(EXCHANGE_MAP_CELLS)))
      return 0;
    return agreed(system_petsc_alloc, sys_);
  }

  // A stage's right-hand side, R plus a forcing in every component; dq = J = 0.
  void stage_rhs(double forcing)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      std::vector<double> R;
      residual(zone, R);
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS), dq = view(zone, ZONE_SET_DQ),
                            J = view(zone, ZONE_SET_JACOBI);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t i = 0; i < zone->grid.uns.build.idx_last_own; ++i) {
        double d[5];
        direction_at(g.of(i) + ZONE_CELL_X, d);
        for (int k = 0; k < 5; ++k) rhs.of(i)[k] = forcing < 0.0 ? 0.0 : R[5 * i + k] + forcing * d[k];
      }
      for (std::uint32_t i = 0; i < zone->ncells; ++i)
        for (int k = 0; k < 5; ++k) dq.of(i)[k] = J.of(i)[k] = 0.0;
    }
  }

  // The stage's PETSc solve: rows per zone, one solve, read back per zone.
  int petsc_stage()
  {
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_petsc_store, nullptr)) return 0;
    if (!agreed(system_petsc_solve_finite_volume, sys_)) return 0;
    return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_petsc_restore, nullptr);
  }

  void stored_operator(double damping) { solver_test::store_operator(sys_, sys_mf_implicit_shape(), damping); }

  // The own rows of the PETSc matrix against the stored operator's blocks,
  // `absent` the equation left out (-1 for none); the worst difference.
  double matrix_mismatch(int absent) { return solver_test::petsc_rows_mismatch(sys_, {5, absent}); }

  // dq of every own cell, keyed by its input-grid number.
  std::map<std::uint32_t, std::vector<double>> increments()
  {
    std::map<std::uint32_t, std::vector<double>> out;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t dq = view(zone, ZONE_SET_DQ);
      for (std::uint32_t i = 0; i < zone->grid.uns.build.idx_last_own; ++i)
        out[zone->grid.uns.cell.data[i].orig].assign(dq.of(i), dq.of(i) + 5);
    }
    return out;
  }
};

// The PETSc system is the operator of the point-implicit march: the same
// blocks, and its solution is where Gauss-Seidel sweeps (damping 1) end.
TEST_F(MeanFlowPetsc, MatrixIsTheStoredOperatorAndItsSolutionIsTheConvergedSweeps)
{
  struct case_t {
    const char* name;
    int absent;  // axis left out, -1 for none
    bool two_zones;  // two zones on every rank
    convection_jacobian_e jacobian;
  };
  const case_t cases[] = {
      {"3-D hllc.roe", -1, false, CONVECTION_JACOBIAN_HLLC_ROE},
      {"2-D without z, van.leer", 2, false, CONVECTION_JACOBIAN_VANLEER},
      {"2-D without y, hllc.davis", 1, false, CONVECTION_JACOBIAN_HLLC_DAVIS},
      {"two zones on every rank", -1, true, CONVECTION_JACOBIAN_HLLC_ROE},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    g_convection_jacobian = c.jacobian;
    ASSERT_EQ(declare({"-test.linear.solver", "-inviscid"}), 1);
    if (c.absent >= 0) g_axis_active.axis[c.absent] = 0;
    std::vector<int> parts(g_world_size, c.two_zones ? 2 : 1);
    ASSERT_EQ(build_petsc(parts), 1);
    if (c.two_zones) {
      EXPECT_EQ(zone_count(), static_cast<std::uint32_t>(parts[g_world_rank]));
    }
    fill();
    sys_->ramp_value = 5.0;
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    stage_rhs(1e-2);
    // Whatever the absent momentum holds must not reach the solution.
    for (std::uint32_t z = 0; z < zone_count() && c.absent >= 0; ++z)
      for (std::uint32_t i = 0; i < zone_zone(z)->ncells; ++i) view(zone_zone(z), ZONE_SET_DQ).of(i)[1 + c.absent] = 7.0;
    ASSERT_EQ(petsc_stage(), 1);
    // The rows are filled straight from the face Jacobians, each entry the
    // same sum in the same order as the stored operator's: bit for bit.
    stored_operator(1.0);
    EXPECT_EQ(matrix_mismatch(c.absent < 0 ? -1 : 1 + c.absent), 0.0);
    const auto solved = increments();
    // With one zone on every rank the solve slot does the same in one zone task.
    const int single_zone_path = system_petsc_every_rank_one_zone(static_cast<int>(zone_count()));
    EXPECT_EQ(single_zone_path, c.two_zones ? 0 : 1);
    if (single_zone_path) {
      stage_rhs(1e-2);
      ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_petsc_LHS, nullptr), 1);
      EXPECT_EQ(increments(), solved);
    }
    // The same stage by sweeps of the point-implicit march.
    g_time_march = TIME_MARCH_IMPLICIT_PGS;
    sys_->ops[FPTR_SYSTEM_LHS_PGS] = sys_uns_solve_point_implicit_mf;
    stage_rhs(1e-2);
    for (int s = 0; s < 60; ++s) {
      std::uint32_t group = s % 2;
      ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_LHS_sweep, &group), 1);
      exchange(ZONE_SET_JACOBI);
    }
    g_time_march = TIME_MARCH_IMPLICIT_PETSC;
    const auto swept = increments();
    double worst = 0.0, scale = 0.0;
    ASSERT_EQ(swept.size(), solved.size());
    for (const auto& [orig, dq] : solved) {
      for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(std::isfinite(dq[k]));
        worst = std::fmax(worst, std::fabs(dq[k] - swept.at(orig)[k]));
        scale = std::fmax(scale, std::fabs(dq[k]));
      }
      if (c.absent >= 0) {
        EXPECT_EQ(dq[1 + c.absent], 0.0) << orig;
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, &worst, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &scale, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    EXPECT_GT(scale, 0.0);
    EXPECT_LT(worst, 1e-9 * scale);
    for (int a = 0; a < 3; ++a) g_axis_active.axis[a] = 1;
  }
}

// "-damp" relaxes the sweeps only: the PETSc rows carry the whole face
// Jacobians, the system the stage solves, whatever the damping factors.
TEST_F(MeanFlowPetsc, RowsTakeTheFaceJacobiansUndamped)
{
  ASSERT_EQ(declare({"-damp", "0.5", "-inviscid"}), 1);
  ASSERT_EQ(build_petsc(std::vector<int>(g_world_size, 1)), 1);
  fill();
  sys_->ramp_value = 5.0;
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
  stage_rhs(1e-2);
  ASSERT_EQ(petsc_stage(), 1);
  stored_operator(1.0);
  EXPECT_LT(matrix_mismatch(-1), 1e-14);
  // The sweeps' operator is another matrix: half of every face block.
  stored_operator(0.5);
  EXPECT_GT(matrix_mismatch(-1), 1e-3);
}

// Stopped after three unpreconditioned Krylov iterations the solve reports the norm of
// b - A x of the operator (computed here by the linear residual of the
// sweeps); a zero right-hand side gives dq = 0 and relative residual 0.
TEST_F(MeanFlowPetsc, ReportedResidualIsThatOfTheOperator)
{
  ASSERT_EQ(declare({"-test.linear.solver", "-inviscid"}), 1);
  ASSERT_EQ(build_petsc(std::vector<int>(g_world_size, 1)), 1);
  sys_->log_petsc_residual = 1;
  fill();
  sys_->ramp_value = 50.0;
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
  KSP ksp = sys_->petsc_system[0].ksp;
  ASSERT_EQ(KSPSetTolerances(ksp, 1e-30, 1e-30, 1e5, 3), 0);
  PC pc = nullptr;
  ASSERT_EQ(KSPGetPC(ksp, &pc), 0);
  ASSERT_EQ(PCSetType(pc, PCNONE), 0);
  stage_rhs(1.0);
  ASSERT_EQ(petsc_stage(), 1);
  EXPECT_EQ(sys_->petsc_iters, 3);
  double l2 = 0.0, b2 = 0.0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone, sys_);
    ASSERT_EQ(system_copy_gauss_to_jacobi(&w, {0, zone->grid.uns.build.idx_last_own, 1}), 1);
  }
  exchange(ZONE_SET_JACOBI);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone, sys_);
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    ASSERT_EQ(sys_uns_linear_residual_mf(&w, {0, own, 1}), 1);
    const zone_set_view_t L = view(zone, ZONE_SET_LINRES), rhs = view(zone, ZONE_SET_RHS);
    for (std::uint32_t i = 0; i < own; ++i)
      for (int k = 0; k < 5; ++k) {
        l2 += L.of(i)[k] * L.of(i)[k];
        b2 += rhs.of(i)[k] * rhs.of(i)[k];
      }
  }
  MPI_Allreduce(MPI_IN_PLACE, &l2, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  MPI_Allreduce(MPI_IN_PLACE, &b2, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  // Not converged, so the comparison means something.
  EXPECT_GT(l2, 1e-12 * b2);
  EXPECT_NEAR(std::sqrt(sys_->petsc_system[0].res2), std::sqrt(l2), 1e-6 * std::sqrt(l2));
  EXPECT_NEAR(sys_->petsc_residual, std::sqrt(l2 / b2), 1e-6 * std::sqrt(l2 / b2));

  stage_rhs(-1.0);
  ASSERT_EQ(petsc_stage(), 1);
  EXPECT_EQ(sys_->petsc_residual, 0.0);
  for (const auto& [orig, dq] : increments())
    for (int k = 0; k < 5; ++k) EXPECT_EQ(dq[k], 0.0) << orig;
}

}  // namespace

namespace {

// The single pass on ranks holding one or two zones, in three dimensions
// and flat in z: the right-hand side it adds into the mapped b is the own
// form's residual at every own cell's local position (the zones of a rank
// one after the other), its rows are the stored operator, the residual of
// the system is |b|^2 over the global row count, and the update adds the
// solution of x_loc to Q with the missing momentum exactly 0.
TEST_F(MeanFlowPetsc, SinglePassAssemblesTheOwnResidualAndUpdatesFromTheSolution)
{
  struct case_t {
    const char* name;
    int absent;  // axis left out, -1 for none
    int parts;   // zones on every rank
  };
  const case_t cases[] = {{"3-D, one zone", -1, 1}, {"3-D, two zones", -1, 2}, {"flat in z, two zones", 2, 2}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_EQ(declare({"-inviscid"}), 1);
    if (c.absent >= 0) g_axis_active.axis[c.absent] = 0;
    const int dropped = c.absent < 0 ? 0 : 1 + c.absent;
    const std::uint32_t width = dropped ? 4 : 5;
    ASSERT_EQ(build_petsc(std::vector<int>(g_world_size, c.parts)), 1);
    ASSERT_EQ(zone_count(), static_cast<std::uint32_t>(c.parts));
    fill();
    sys_->ramp_value = 5.0;
    // The own form: pack, time step, residual into the RHS set.
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
    std::map<std::uint32_t, std::vector<double>> own_rhs, start;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (std::uint32_t i = 0; i < zone->grid.uns.build.idx_last_own; ++i) {
        own_rhs[zone->grid.uns.cell.data[i].orig].assign(view(zone, ZONE_SET_RHS).of(i), view(zone, ZONE_SET_RHS).of(i) + 5);
        start[zone->grid.uns.cell.data[i].orig].assign(view(zone, ZONE_SET_Q).of(i), view(zone, ZONE_SET_Q).of(i) + 5);
      }
    }
    // The single pass of the same state.
    g_time_march = TIME_MARCH_IMPLICIT_SP_PETSC;
    sys_mf_install_petsc_single_pass(sys_);
    ASSERT_EQ(agreed(system_petsc_single_pass_init, sys_), 1);
    ASSERT_EQ(zone_worker_run_petsc("zone_petsc_single_pass", __FILE__, __LINE__, PARALLEL_SOLVER_FV,
                                    zone_petsc_single_pass, nullptr),
              1);
    const double* b = sys_->b_loc[0];
    ASSERT_NE(b, nullptr);
    double worst = 0.0, scale = 0.0, b2 = 0.0;
    std::uint32_t position = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (std::uint32_t i = 0; i < zone->grid.uns.build.idx_last_own; ++i, ++position) {
        const uns_cell_t& cell = zone->grid.uns.cell.data[i];
        EXPECT_EQ(cell.petsc_local, position);
        const std::vector<double>& r = own_rhs.at(cell.orig);
        for (std::uint32_t k = 0, j = 0; k < 5; ++k) {
          if (dropped && k == static_cast<std::uint32_t>(dropped)) continue;
          const double v = b[width * cell.petsc_local + j++];
          worst = std::fmax(worst, std::fabs(v - r[k]));
          scale = std::fmax(scale, std::fabs(r[k]));
          b2 += v * v;
        }
      }
    }
    EXPECT_GT(scale, 0.0);
    EXPECT_LE(worst, 1e-13 * scale);
    ASSERT_EQ(agreed(system_petsc_solve_finite_volume, sys_), 1);
    stored_operator(1.0);
    EXPECT_EQ(matrix_mismatch(dropped ? dropped : -1), 0.0);
    MPI_Allreduce(MPI_IN_PLACE, &b2, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_NEAR(sys_->res, b2, 1e-12 * b2);
    EXPECT_EQ(sys_->res_count, static_cast<std::int64_t>(g_solver.solver[PARALLEL_SOLVER_FV].petsc.N));
    // The update: Q + x (one stage, relaxation 1).
    const double* x = sys_->petsc_system[0].x_loc;
    ASSERT_NE(x, nullptr);
    system_time_march_stage_coefficients(0);
    sys_->relax.omega = 1.0;
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_positivity, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_forward, nullptr), 1);
    double moved = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (std::uint32_t i = 0; i < zone->grid.uns.build.idx_last_own; ++i) {
        const uns_cell_t& cell = zone->grid.uns.cell.data[i];
        const double* q = view(zone, ZONE_SET_Q).of(i);
        const std::vector<double>& q0 = start.at(cell.orig);
        for (std::uint32_t k = 0, j = 0; k < 5; ++k) {
          if (dropped && k == static_cast<std::uint32_t>(dropped)) {
            EXPECT_EQ(q[k], 0.0) << cell.orig;
            continue;
          }
          EXPECT_EQ(q[k], q0[k] + x[width * cell.petsc_local + j++]) << cell.orig << " " << k;
          moved = std::fmax(moved, std::fabs(q[k] - q0[k]));
        }
      }
    }
    EXPECT_GT(moved, 0.0);
    g_time_march = TIME_MARCH_IMPLICIT_PETSC;
    for (int a = 0; a < 3; ++a) g_axis_active.axis[a] = 1;
  }
}

}  // namespace
