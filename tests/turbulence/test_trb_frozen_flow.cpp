// A frozen flow ("-freeze") keeps its state: its update is zero, its
// residual is 0 (a finite number, never 0 / 0), it is left out of the
// convergence test, and a turbulence system beside it runs on it.
//
// Beside a frozen flow the turbulence steps as beside the same flow left
// free, over one iteration or step from the same state: both read the
// flow's state at the start of the iteration, so the frozen flow's face
// mass flux and local time step must be those the free flow's own passes
// leave. The stream of uniform velocity and pressure whose density varies
// (a mass flux that differs from face to face) on a sheared, bent grid is
// run with the steady point-implicit, PETSc and explicit Euler marches (one
// stage: a free flow moves between the stages of the others) and the
// time-accurate explicit Euler march, with HLLC and AUSM+-up.
//
// Turbulence decaying beside a frozen uniform stream follows the exact sink
// solution (test_trb_decay.cpp gives it) in every cell, and the stream does
// not change by a bit.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/solver_state.h"
#include "core/system_list.h"
#include "kw_whole_run.h"
#include "support/petsc_environment.h"
#include "zone/zone_stack.h"

namespace {

using namespace kw_run;

const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment());

using solver_test::own_states;

// The largest difference of two lists relative to the largest magnitude of
// the first, over every rank.
double largest_difference(const std::vector<double>& a, const std::vector<double>& b)
{
  double d = a.size() == b.size() ? 0.0 : DBL_MAX, m = 0.0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    d = std::fmax(d, std::fabs(a[i] - b[i]));
    m = std::fmax(m, std::fabs(a[i]));
  }
  double both[2] = {d, m};
  MPI_Allreduce(MPI_IN_PLACE, both, 2, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  return both[1] > 0.0 ? both[0] / both[1] : both[0];
}

// A box's lattice sheared and bent: non-planar, non-orthogonal faces.
grid_fixture::point_t bent(const grid_fixture::point_t& p)
{
  return {p[0] + 0.25 * p[1], p[1] + 0.15 * p[2] + 0.05 * std::sin(6.0 * p[0]), p[2] + 0.1 * p[0] * p[1]};
}

struct run_t {
  int status = 0;
  std::vector<double> flow_start, flow_end, turbulence_end;
  double flow_residual = -1.0;
  std::uint32_t iterations = 0;  // of the report at the end
};

struct march_case_t {
  const char* name;
  time_march_e march;
  bool steady;
};

constexpr march_case_t kMarches[] = {
    {"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, true},
    {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, true},
    {"explicit.euler", TIME_MARCH_EXPLICIT_EULER, true},
    {"time-accurate explicit.euler", TIME_MARCH_EXPLICIT_EULER, false},
};

class FrozenFlow : public KOmegaRun {
 protected:
  FrozenFlow() : KOmegaRun("kw-frozen") {}

  // One iteration (or step) of the varying-density stream, the flow frozen
  // or free.
  run_t stream_once(const model_t& m, const march_case_t& mc, convection_flux_e flux, bool frozen)
  {
    setting_t at;
    at.u = {80.0, -20.0, 10.0};
    at.boundary = BC_EXTRAP;
    at.mesh = grid_fixture::make_box(6, 4, 2, grid_fixture::shape::hexa, {1.0, 0.7, 0.4}, bent);
    at.march = mc.march;
    if (mc.steady) at.iterations = 1, at.sweeps = 4;
    if (frozen) at.flow_words = "-freeze";
    g_convection_flux = flux;
    const int setup = set_up(m, 1, 2.0e-6, at);
    const system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
    const system_t* trb = system_get(PARALLEL_SOLVER_FV, 1);
    struct cell_state_t {
      double rho, u, v, w, k, omega;
    };
    fill_cells(
        flow, trb,
        [&](const double* x) {
          const double rho =
              kP / (kR * kT) * (1.0 + 0.3 * std::sin(3.0 * x[0] + 1.0) * std::cos(4.0 * x[1]) + 0.2 * x[2]);
          return cell_state_t{rho, at.u[0], at.u[1], at.u[2], 40.0 * (1.0 + 0.5 * x[0]), 2.0e3 * (1.0 + x[1])};
        },
        false);
    run_t r;
    r.flow_start = own_states(flow);
    r.status = solver_finite_volume_loop(setup);
    r.flow_end = own_states(flow);
    r.turbulence_end = own_states(trb);
    r.flow_residual = flow->res;
    return r;
  }
};

TEST_F(FrozenFlow, TurbulenceStepsBesideAFrozenFlowAsBesideTheFreeFlow)
{
  const std::pair<const char*, convection_flux_e> fluxes[] = {{"hllc", CONVECTION_FLUX_HLLC_ROE},
                                                              {"ausm", CONVECTION_FLUX_AUSM}};
  for (const march_case_t& mc : kMarches)
    for (const auto& [flux_name, flux] : fluxes)
      for (const model_t& m : kModels) {
        SCOPED_TRACE(std::string(m.name) + " " + flux_name + " " + mc.name);
        const run_t free_flow = stream_once(m, mc, flux, false);
        TearDown();
        SetUp();
        const run_t frozen = stream_once(m, mc, flux, true);
        TearDown();
        SetUp();
        ASSERT_EQ(free_flow.status, 1);
        ASSERT_EQ(frozen.status, 1);
        // The free flow did move, the frozen one did not by a bit.
        EXPECT_GT(largest_difference(free_flow.flow_start, free_flow.flow_end), 1e-6);
        EXPECT_EQ(largest_difference(frozen.flow_start, frozen.flow_end), 0.0);
        EXPECT_EQ(frozen.flow_residual, 0.0);
        const double d = largest_difference(free_flow.turbulence_end, frozen.turbulence_end);
        if (g_world_rank == 0) std::printf("[ measured ] %s %s %s: turbulence apart by %.2e\n", m.name, flux_name, mc.name, d);
        EXPECT_LE(d, 1e-14);
      }
}

// The exact sink solution of a uniform k and omega in a frozen uniform
// stream through a sheared, bent grid with open sides.
TEST_F(FrozenFlow, TurbulenceDecaysBesideAFrozenStreamAlongTheExactCurve)
{
  for (const model_t& m : kModels) {
    SCOPED_TRACE(m.name);
    setting_t at;
    at.u = {80.0, -20.0, 10.0};
    at.boundary = BC_EXTRAP;
    at.flow_words = "-freeze";
    at.mesh = grid_fixture::make_box(6, 4, 2, grid_fixture::shape::tetra, {1.0, 0.7, 0.4}, bent);
    // The time scale 1 / (beta omega0) from Sutherland's air viscosity at
    // 300 K; the exact curves from the run's own viscosity.
    const double rho = kP / (kR * kT), k0 = 1.5 * (kIntensity * kSpeed) * (kIntensity * kSpeed);
    const double end = kRatio * 1.458e-6 * std::pow(kT, 1.5) / (kT + 110.4) / (m.beta * rho * k0);
    const int setup = set_up(m, 100, end, at);
    const system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
    const system_t* trb = system_get(PARALLEL_SOLVER_FV, 1);
    const std::vector<double> flow_start = own_states(flow);
    ASSERT_EQ(solver_finite_volume_loop(setup), 1);
    EXPECT_EQ(largest_difference(flow_start, own_states(flow)), 0.0);
    const double mu = molecular_get(0)->mu(eos_get(0), molecular_get(0), rho, kP, kT);
    const double omega0 = rho * k0 / (kRatio * mu), s = 1.0 + m.beta * omega0 * end;
    const double omega = omega0 / s, k = k0 * std::pow(s, -kBetaStar / m.beta);
    const std::vector<double> q = own_states(flow), t = own_states(trb);
    double k_error = 0.0, omega_error = 0.0;
    for (std::size_t c = 0; c < t.size() / 2; ++c) {
      k_error = std::fmax(k_error, std::fabs(t[2 * c] / q[5 * c] - k) / k);
      omega_error = std::fmax(omega_error, std::fabs(t[2 * c + 1] / q[5 * c] - omega) / omega);
    }
    MPI_Allreduce(MPI_IN_PLACE, &k_error, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &omega_error, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    EXPECT_LE(k_error, 1e-5);
    EXPECT_LE(omega_error, 1e-5);
    TearDown();
    SetUp();
  }
}

// A frozen flow alone: a steady run keeps it as it is, its residual 0, and
// ends converged at the first convergence test (iteration 2), once the
// residuals were gathered.
TEST_F(FrozenFlow, AFrozenFlowAloneKeepsItsStateWithAZeroResidual)
{
  const model_t kAlone[] = {{"inviscid", "ideal.gas.mf.inviscid", "", 0.0},
                            {"laminar", "ideal.gas.mf.viscous", "", 0.0}};
  for (const march_case_t& mc : kMarches) {
    if (!mc.steady) continue;
    for (const model_t& m : kAlone) {
      SCOPED_TRACE(std::string(m.name) + " " + mc.name);
      setting_t at;
      at.u = {80.0, -20.0, 10.0};
      at.boundary = BC_EXTRAP;
      at.march = mc.march;
      at.iterations = 20;
      at.sweeps = 2;
      at.flow_words = "-freeze -iteration.convergence -6";
      at.with_turbulence = false;
      const int setup = set_up(m, 1, 1.0, at);
      const system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
      const std::vector<double> start = own_states(flow);
      EXPECT_EQ(solver_finite_volume_loop(setup), 1);
      EXPECT_EQ(flow->res, 0.0);
      EXPECT_EQ(largest_difference(start, own_states(flow)), 0.0);
      EXPECT_EQ(g_solver.report.iteration, 2u);
      TearDown();
      SetUp();
    }
  }
}

}  // namespace
