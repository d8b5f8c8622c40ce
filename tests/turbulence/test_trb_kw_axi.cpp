// The radial source of axisymmetric k-omega flows on real zones, through
// the program's set-up on 1 and 4 ranks (a box at radii 0.3 to 0.7 about
// the x axis, a state where the flow, k and omega vary):
// - the equilibrium gas on a perfect gas's closed forms gives the mean
//   flow's source, cell by cell, for both models, each gas's total energy
//   as it carries k (the equilibrium gas's with it, the perfect gas's
//   without); the Jacobian rows agree but for the pressure's r derivative,
//   which for the equilibrium gas holds the specific k: (gamma - 1) k apart;
// - the equilibrium gas's row is the derivative of its source by central
//   differences of each cell's conserved variables, with what the row holds
//   held: the specific k in the pressure, rho k in the source's own term,
//   the viscosities and the gradients.
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/march.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "kw_whole_run.h"
#include "solver/solver_exchange.h"
#include "support/petsc_environment.h"
#include "support/positivity_check.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace {

using namespace kw_run;

// PETSc as "--petsc" lines would start it, for the implicit.petsc march.
const testing::Environment* const g_petsc = testing::AddGlobalTestEnvironment(
    new kavex_test::petsc_environment({"-ksp_rtol", "1e-8", "-sys_trb_ksp_rtol", "1e-8"}));

constexpr double kInner = 0.3;  // the box's smallest radius

struct field_t {
  double rho, u, v, w, k, omega;
};

// A sheared stream with a radial component (no swirl: v = 0 in the X-Z
// plane), k and omega positive everywhere.
field_t varied(const double* x)
{
  const double rho = kP / (kR * kT) * (1.0 + 0.05 * std::sin(3.0 * x[0]) * std::cos(5.0 * x[2]));
  const double k = 37.5 * (1.0 + 0.5 * std::sin(2.0 * x[0] + 1.0) + x[2]);
  const double omega = 4.0e4 * (1.0 + 0.3 * std::cos(4.0 * x[0] * x[2]));
  return {rho, 60.0 * (0.3 + x[2]), 0.0, 25.0 * std::sin(2.0 * x[0]) * x[2], k, omega};
}

setting_t axisymmetric_box()
{
  setting_t at;
  at.u = {60.0, 0.0, 0.0};
  at.boundary = BC_EXTRAP;
  at.mesh = grid_fixture::make_box(6, 2, 4, grid_fixture::shape::hexa, {1.0, 0.1, 0.4},
                                   [](const grid_fixture::point_t& p) {
                                     return grid_fixture::point_t{p[0], p[1], p[2] + kInner};
                                   });
  at.march = TIME_MARCH_IMPLICIT_PGS;  // the Jacobian rows are installed
  at.iterations = 1;
  at.sweeps = 1;
  return at;
}

// The radial source (5 per cell) and its Jacobian block (25 per cell) of
// the own cells, zone after zone.
struct source_t {
  std::vector<double> S, J, k_over_radius;
  double p_scale = 0.0, gamma = 0.0;
};

class KOmegaAxi : public KOmegaRun {
 protected:
  KOmegaAxi() : KOmegaRun("kw-axi") {}
  void SetUp() override
  {
    KOmegaRun::SetUp();
    saved_flux_ = g_convection_flux;
    saved_jacobian_ = g_convection_jacobian;
    // The words of "-axisymmetric" (the systems take its hooks); a flux
    // both gases serve.
    g_axisymmetric = 1;
    g_convection_flux = CONVECTION_FLUX_AUSM;
  }
  void TearDown() override
  {
    g_axisymmetric = 0;
    g_convection_flux = saved_flux_;
    g_convection_jacobian = saved_jacobian_;
    KOmegaRun::TearDown();
  }

  static system_t* flow() { return system_get(PARALLEL_SOLVER_FV, 0); }
  static system_t* turbulence() { return system_get(PARALLEL_SOLVER_FV, 1); }

  // Every cell of every zone (ghosts and halos too) from `varied`; the
  // total energy carries k with `with_k`.
  static void fill(bool with_k) { fill_cells(flow(), turbulence(), varied, with_k); }

  static zone_worker_t flow_worker(zone_t* zone)
  {
    zone_worker_t w;
    zone_worker_prepare(&w, zone, g_designation, nullptr);
    w.system = flow();
    w.kernels = zone_kernel_set_of(zone, w.system);
    return w;
  }

  // Runs the batches of a cell role over [first, first + count) of the
  // zone, each with its outputs at out + n (first cell of the batch).
  static int run_cells(zone_worker_t* w, int role, double* out, std::uint32_t n, std::uint32_t first,
                       std::uint32_t count)
  {
    int ran = 0;
    const zone_batch_list_t& list = w->kernels->cell[role];
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      const std::uint32_t lo = std::max(first, batch.first), hi = std::min(first + count, batch.first + batch.count);
      if (lo >= hi) continue;
      w->out_cell = out + std::size_t{n} * (lo - first);
      EXPECT_EQ(batch.kernel(w, lo, hi - lo), 1);
      ran += static_cast<int>(hi - lo);
    }
    w->out_cell = nullptr;
    return ran;
  }

  // Packs both systems on every zone and gives the halos their owners'
  // values; then the radial sources and rows of the own cells.
  static source_t sources()
  {
    source_t r;
    r.gamma = eos_get(0)->gamma;
    EXPECT_EQ(ZONE_WORKER_RUN(g_designation, zone_PACK, nullptr), 1);
    EXPECT_EQ(solver_exchange_run(solver_exchange_packed, EXCHANGE_MAP_CELLS), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = flow_worker(zone);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      std::vector<double> S(5 * std::size_t{own}, 0.0), J(25 * std::size_t{own}, 0.0);
      EXPECT_EQ(run_cells(&w, FPTR_CELL_RHS_AXI_SORC, S.data(), 5, 0, own), static_cast<int>(own));
      EXPECT_EQ(run_cells(&w, FPTR_CELL_LHS_AXI_SORC, J.data(), 25, 0, own), static_cast<int>(own));
      r.S.insert(r.S.end(), S.begin(), S.end());
      r.J.insert(r.J.end(), J.begin(), J.end());
      const zone_set_view_t t = zone_set_view_of(zone, zone_kernel_set_of(zone, turbulence()), 2, ZONE_SET_Q);
      const zone_set_view_t q = zone_set_view_of(zone, w.kernels, 5, ZONE_SET_Q);
      const zone_field_t radius = w.pack->cell[ZONE_CELL_VOLUME_WEIGHT];
      for (std::uint32_t c = 0; c < own; ++c) {
        r.p_scale = std::max(r.p_scale, std::fabs(S[5 * c + 3]));
        r.k_over_radius.push_back(t.of(c)[0] / q.of(c)[0] / radius[c]);
      }
    }
    return r;
  }

  source_t run(const model_t& m)
  {
    // The Jacobian each gas serves (the radial row is the same for both).
    const bool equilibrium = std::string(m.flow_type).rfind("eqb.", 0) == 0;
    g_convection_jacobian = equilibrium ? CONVECTION_JACOBIAN_STEGER : CONVECTION_JACOBIAN_HLLC_ROE;
    if (set_up(m, 1, 0.0, axisymmetric_box()) != 1) return {};
    fill(equilibrium);
    return sources();
  }

  convection_flux_e saved_flux_{};
  convection_jacobian_e saved_jacobian_{};
};

double largest(double v)
{
  MPI_Allreduce(MPI_IN_PLACE, &v, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  return v;
}

constexpr model_t kEquilibrium[] = {
    {"EQB-TNT", "eqb.tnt", "turbulent.kw.tnt", 0.075},
    {"EQB-SST", "eqb.sst", "turbulent.kw.sst", 0.0828},
};

TEST_F(KOmegaAxi, EquilibriumGasOnAPerfectGasGivesTheMeanFlowsSourceAndRow)
{
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kEquilibrium[i].name);
    const source_t mean_flow = run(kModels[i]);
    TearDown();
    SetUp();
    const source_t equilibrium = run(kEquilibrium[i]);
    TearDown();
    SetUp();
    ASSERT_EQ(mean_flow.S.size(), equilibrium.S.size());
    ASSERT_EQ(mean_flow.J.size(), equilibrium.J.size());
    ASSERT_GT(largest(mean_flow.p_scale), 0.0);
    double source = 0.0, row = 0.0, other_rows = 0.0;
    for (std::size_t c = 0; c < mean_flow.S.size() / 5; ++c) {
      for (int e = 0; e < 5; ++e) {
        const double d = std::fabs(equilibrium.S[5 * c + e] - mean_flow.S[5 * c + e]);
        source = std::max(source, d / mean_flow.p_scale);
      }
      for (int e = 0; e < 25; ++e) {
        double want = mean_flow.J[25 * c + e];
        if (e == 15) want += (equilibrium.gamma - 1.0) * equilibrium.k_over_radius[c];
        const double d = std::fabs(equilibrium.J[25 * c + e] - want);
        if (e / 5 != 3) other_rows = std::max(other_rows, d);
        else row = std::max(row, want == 0.0 ? d : d / std::fabs(want));
      }
    }
    source = largest(source), row = largest(row), other_rows = largest(other_rows);
    if (g_world_rank == 0)
      std::printf("[ measured ] %s: source gap %.3e (of the largest), row gap %.3e (relative)\n", kEquilibrium[i].name,
                  source, row);
    EXPECT_LT(source, 1e-11);
    EXPECT_LT(row, 1e-10);
    EXPECT_EQ(other_rows, 0.0);
  }
}

// Row 3 of the block is -(d source / dQ) (the row scaled by -1 / radius
// factor, the source divided by it): central differences of every own
// cell's r, r u, r w, r E through the flow's expansion, with the specific k
// of the pressure held (the turbulence's rho k follows r), rho k of the
// source's own term, mu, mu_t and the gradients held.
TEST_F(KOmegaAxi, EquilibriumRowIsTheDerivativeOfTheSource)
{
  for (const model_t& m : kEquilibrium) {
    SCOPED_TRACE(m.name);
    const source_t base = run(m);
    double worst = 0.0;
    std::size_t at = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = flow_worker(zone);
      const zone_set_view_t q = zone_set_view_of(zone, w.kernels, 5, ZONE_SET_Q);
      const zone_set_view_t t = zone_set_view_of(zone, zone_kernel_set_of(zone, turbulence()), 2, ZONE_SET_Q);
      const zone_field_t mu = w.pack->cell[ZONE_SLOT_MU], k = w.pack->cell[ZONE_SLOT_K];
      ASSERT_TRUE(mu && k);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      for (std::uint32_t c = 0; c < own; ++c, ++at) {
        double* Q = q.of(c);
        const double mu0 = mu[c], k0 = k[c], rho_k0 = t.of(c)[0];
        const double scale[5] = {Q[0], std::fabs(Q[1]) + Q[0], std::fabs(Q[2]) + Q[0], std::fabs(Q[3]) + Q[0], Q[4]};
        for (int j : {0, 1, 3, 4}) {
          const double h = 1e-6 * scale[j], saved = Q[j];
          double S[2][5] = {};
          for (int side = 0; side < 2; ++side) {
            Q[j] = saved + (side ? h : -h);
            t.of(c)[0] = Q[0] * k0;
            double x[1];
            EXPECT_EQ(run_cells(&w, FPTR_CELL_XPND, x, 0, c, 1), 1);
            mu[c] = mu0;
            k[c] = rho_k0 / Q[0];
            EXPECT_EQ(run_cells(&w, FPTR_CELL_RHS_AXI_SORC, S[side], 5, c, 1), 1);
          }
          Q[j] = saved;
          t.of(c)[0] = rho_k0;
          const double derivative = -(S[1][3] - S[0][3]) / (2.0 * h);
          const double J = base.J[25 * at + 15 + j];
          worst = std::max(worst, std::fabs(J - derivative) * scale[j] / base.p_scale);
        }
        double x[1];
        EXPECT_EQ(run_cells(&w, FPTR_CELL_XPND, x, 0, c, 1), 1);
        mu[c] = mu0;
        k[c] = k0;
      }
    }
    worst = largest(worst);
    if (g_world_rank == 0) std::printf("[ measured ] %s: row against central differences %.3e\n", m.name, worst);
    EXPECT_LT(worst, 1e-9);
    TearDown();
    SetUp();
  }
}

}  // namespace

namespace {

// A few steady implicit iterations of each model from the varied state run
// through (every kernel of the axisymmetric k-omega flow is served) and
// leave a finite state of positive density and rho E.
TEST_F(KOmegaAxi, ImplicitIterationsRunThrough)
{
  for (const time_march_e march : {TIME_MARCH_IMPLICIT_PGS, TIME_MARCH_IMPLICIT_PETSC})
    for (const model_t& m : kEquilibrium) {
      SCOPED_TRACE(std::string(m.name) + " " + std::to_string(march));
      setting_t at = axisymmetric_box();
      at.march = march;
      at.iterations = 3;
      at.sweeps = 4;
      g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
      const int setup = set_up(m, 1, 0.0, at);
      ASSERT_EQ(setup, 1);
      fill(true);
      EXPECT_EQ(solver_finite_volume_loop(setup), 1);
      int sound = 1;
      for (std::uint32_t z = 0; z < zone_count(); ++z) {
        zone_t* zone = zone_zone(z);
        const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, flow()), 5, ZONE_SET_Q);
        for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
          for (int e = 0; e < 5; ++e)
            if (!std::isfinite(q.of(c)[e]) || ((e == 0 || e == 4) && q.of(c)[e] <= 0.0)) sound = 0;
      }
      MPI_Allreduce(MPI_IN_PLACE, &sound, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
      EXPECT_EQ(sound, 1);
      TearDown();
      SetUp();
    }
}

// The equilibrium gas's update check takes the k that the coming
// turbulence update leaves (its total energy carries k): a rise of rho k by
// 1e6 rho in one cell, more than its internal energy, is refused though the
// flow's increment is 0; with the turbulence at rest the state passes.
TEST_F(KOmegaAxi, EquilibriumGasCheckTakesTheComingK)
{
  for (const model_t& m : kEquilibrium) {
    SCOPED_TRACE(m.name);
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    ASSERT_EQ(set_up(m, 1, 0.0, axisymmetric_box()), 1);
    fill(true);
    ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_PACK, nullptr), 1);
    march_stage_t stage{1.0, 0.0, 1.0, 1.0};
    const system_op_f check = flow()->ops[FPTR_SYSTEM_CELL_POSITIVITY];
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = flow_worker(zone);
      w.stage = &stage;
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      const zone_set_view_t q = zone_set_view_of(zone, w.kernels, 5, ZONE_SET_Q);
      const zone_set_view_t dq = zone_set_view_of(zone, w.kernels, 5, ZONE_SET_DQ);
      const zone_set_view_t tdq = zone_set_view_of(zone, zone_kernel_set_of(zone, turbulence()), 2, ZONE_SET_DQ);
      ASSERT_TRUE(q && dq && tdq);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        for (int e = 0; e < 5; ++e) dq.of(c)[e] = 0.0;
        tdq.of(c)[0] = tdq.of(c)[1] = 0.0;
      }
      const auto checked = [&](std::string* err) { return positivity_checked(check, &w, own, err); };
      std::string err;
      ASSERT_GT(own, 0u);
      EXPECT_EQ(checked(&err), 1) << err;
      tdq.of(own / 2)[0] = 1e6 * q.of(own / 2)[0];
      EXPECT_EQ(checked(&err), 0);
      EXPECT_NE(err.find("non physical"), std::string::npos) << err;
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
