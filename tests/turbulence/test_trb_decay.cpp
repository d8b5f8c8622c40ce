// Decay of turbulence in gas at rest: a closed box (symmetry on every side)
// of uniform gas at rest and uniform k, omega, run time-accurately with the
// flow and its k-omega system declared through the "--system" parser. With
// no gradient anywhere only the sink terms act,
//   d(rho omega)/dt = -beta rho omega^2,  d(rho k)/dt = -beta* rho k omega,
// whose solution is
//   omega = omega0 / (1 + beta omega0 t),  k = k0 (1 + beta omega0 t)^(-beta*/beta),
// beta = 0.075 for TNT and beta_2 = 0.0828 for SST away from walls (the
// blend F1 vanishes without walls), beta* = 0.09. The free stream at rest
// takes its turbulence speed from "-reference.velocity.trb"; k0 = 1.5 (I U)^2
// and omega0 = rho k0 / (mt mu). Every own cell of every rank must follow the
// exact curves to 1e-5 after the decay has taken omega down by about 2/3.
//
// Uniform k and omega in a stream whose density varies ride on the flow's
// mass flux: one step changes rho k by k times the change of rho, plus the
// sink (below, for HLLC and AUSM).
//
// The same decay in a uniform stream through a skewed, distorted box with
// open (extrapolated) sides: the convective and diffusive residuals of a
// uniform k and omega vanish on any grid, so every own cell must hold the
// same k and omega to round-off, and the stream must stay uniform.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/system_list.h"
#include "kw_whole_run.h"
#include "turbulence/trb_kw.h"
#include "zone/zone_stack.h"

namespace {

using namespace kw_run;

struct decay_result_t {
  int status = 0;
  double k_error = 0.0, omega_error = 0.0;  // largest relative errors over own cells
  double k_spread = 0.0, omega_spread = 0.0;  // (largest - smallest) / smallest over all own cells
  double flow_spread = 0.0;                   // largest relative spread of rho, rho u, rho v, rho w, rho E
  double omega_ratio = 0.0;                  // omega / omega0 at the end
  double k = 0.0, omega = 0.0;                // the smallest over the own cells
  std::uint64_t cells = 0;
};

// 1 / (beta omega0), the time scale of the decay (Sutherland's air viscosity
// at 300 K); the exact curves take the run's own viscosity.
double omega_time(const model_t& m)
{
  const double rho = kP / (kR * kT), mu = 1.458e-6 * std::pow(kT, 1.5) / (kT + 110.4);
  const double omega0 = rho * 1.5 * std::pow(kIntensity * kSpeed, 2) / (kRatio * mu);
  return 1.0 / (m.beta * omega0);
}

class Decay : public KOmegaRun {
 protected:
  Decay() : KOmegaRun("kw-decay") {}

  decay_result_t run(const model_t& m, int steps, double end_time, const setting_t& at = setting_t())
  {
    decay_result_t r;
    r.status = solver_finite_volume_loop(set_up(m, steps, end_time, at));
    collect(m, end_time, &r);
    return r;
  }

  void collect(const model_t& m, double t, decay_result_t* r)
  {
    const system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
    const system_t* trb = system_get(PARALLEL_SOLVER_FV, 1);
    const double rho = kP / (kR * kT);
    const molecular_t* mol = molecular_get(0);
    const eos_t* eos = eos_get(0);
    ASSERT_NE(mol, nullptr);
    const double mu = mol->mu(eos, mol, rho, kP, kT);
    const double k0 = 1.5 * (kIntensity * kSpeed) * (kIntensity * kSpeed);
    const double omega0 = rho * k0 / (kRatio * mu);
    const double s = 1.0 + m.beta * omega0 * t;
    const double omega = omega0 / s, k = k0 * std::pow(s, -kBetaStar / m.beta);
    r->omega_ratio = 1.0 / s;
    std::array<double, 7> lo, hi;  // k, omega, then the flow's five
    lo.fill(DBL_MAX);
    hi.fill(-DBL_MAX);
    auto extend = [&](int i, double v) { lo[i] = std::fmin(lo[i], v), hi[i] = std::fmax(hi[i], v); };
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, flow), 5, ZONE_SET_Q);
      const zone_set_view_t t2 = zone_set_view_of(zone, zone_kernel_set_of(zone, trb), 2, ZONE_SET_Q);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double r0 = q.of(c)[0];
        r->k_error = std::fmax(r->k_error, std::fabs(t2.of(c)[0] / r0 - k) / k);
        r->omega_error = std::fmax(r->omega_error, std::fabs(t2.of(c)[1] / r0 - omega) / omega);
        extend(0, t2.of(c)[0] / r0);
        extend(1, t2.of(c)[1] / r0);
        for (int i = 0; i < 5; ++i) extend(2 + i, q.of(c)[i]);
        ++r->cells;
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, &r->k_error, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &r->omega_error, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &r->cells, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, lo.data(), 7, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, hi.data(), 7, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    r->k = lo[0], r->omega = lo[1];
    r->k_spread = (hi[0] - lo[0]) / lo[0];
    r->omega_spread = (hi[1] - lo[1]) / lo[1];
    // Momenta may be of either sign: measured against the largest magnitude.
    for (int i = 2; i < 7; ++i)
      r->flow_spread = std::fmax(r->flow_spread, (hi[i] - lo[i]) / std::fmax(std::fabs(hi[i]), std::fabs(lo[i])));
  }
};

TEST_F(Decay, KAndOmegaFollowTheExactSinkSolution)
{
  for (const model_t& m : kModels) {
    SCOPED_TRACE(m.name);
    const decay_result_t r = run(m, 200, 2.0 * omega_time(m));
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.cells, 6u * 4u * 2u);
    EXPECT_NEAR(r.omega_ratio, 1.0 / 3.0, 0.05);
    EXPECT_LE(r.k_error, 1e-5);
    EXPECT_LE(r.omega_error, 1e-5);
    TearDown();
    SetUp();
  }
}

// The decay of the sinks' ordinary differential equations under
// second-order backward differences, as dual time stepping takes them when
// its inner iterations converge: each step solves
//   (3 w - 4 w_n + w_n-1) / (2 dt) = -beta w^2,
//   (3 k - 4 k_n + k_n-1) / (2 dt) = -beta* k w
// for the new w and k (a quadratic and a linear equation), from w_-1 = w_0
// (the first step's earlier level is the start state).
struct bdf2_decay_t {
  double k, omega;
};
bdf2_decay_t bdf2_decay(const model_t& m, double k0, double omega0, double dt, int steps)
{
  double k_n = k0, k_m = k0, w_n = omega0, w_m = omega0;
  for (int n = 0; n < steps; ++n) {
    const double a = 2.0 * dt * m.beta, c = 4.0 * w_n - w_m;
    const double w = (-3.0 + std::sqrt(9.0 + 4.0 * a * c)) / (2.0 * a);
    const double k = (4.0 * k_n - k_m) / (3.0 + 2.0 * dt * kBetaStar * w);
    k_m = k_n, k_n = k, w_m = w_n, w_n = w;
  }
  return {k_n, w_n};
}

// The same decay in dual time: 100 physical steps to the same end, each
// iterated in pseudo time by explicit.rk3 (its pseudo step bounded by the
// physical step) or by point-implicit sweeps. Both end on the discrete
// solution of the backward differences (computed above) to their inner
// convergence, in every cell alike, and near the exact curves (the first
// step's start, with no earlier level, lags the curves by a third of a step:
// about 4e-3 here).
TEST_F(Decay, DualTimeEndsOnTheBackwardDifferencesWithAnExplicitMarch)
{
  const model_t& m = kModels[0];
  struct march_t {
    time_march_e march;
    const char* words;
    const char* name;
  };
  const march_t marches[] = {{TIME_MARCH_EXPLICIT_RK3, "-time.step 1.5 1 cfl.linear 1.5", "explicit.rk3"},
                             {TIME_MARCH_IMPLICIT_PGS, "-time.step 50 1 cfl.linear 50", "implicit.pgs"}};
  constexpr int kSteps = 100;
  const double end = 2.0 * omega_time(m);
  for (const march_t& march : marches) {
    SCOPED_TRACE(march.name);
    setting_t at;
    at.march = march.march;
    at.sweeps = 6;
    // An explicit inner iteration takes about two thirds of the dual-time
    // error off (pseudo step 2 dt / 3): 30 leave round-off.
    at.inner_iterations = 30;
    at.turbulence_words = march.words;
    const decay_result_t r = run(m, kSteps, end, at);
    ASSERT_EQ(r.status, 1);
    const double rho = kP / (kR * kT), mu = molecular_get(0)->mu(eos_get(0), molecular_get(0), rho, kP, kT);
    const double k0 = 1.5 * (kIntensity * kSpeed) * (kIntensity * kSpeed), omega0 = rho * k0 / (kRatio * mu);
    const bdf2_decay_t want = bdf2_decay(m, k0, omega0, end / kSteps, kSteps);
    EXPECT_NEAR(r.k, want.k, 1e-9 * want.k);
    EXPECT_NEAR(r.omega, want.omega, 1e-9 * want.omega);
    EXPECT_LE(r.k_spread, 1e-12);
    EXPECT_LE(r.omega_spread, 1e-12);
    EXPECT_LE(r.k_error, 5e-3);
    EXPECT_LE(r.omega_error, 5e-3);
    if (g_world_rank == 0)
      std::printf("k-omega decay, dual time, %s: k %.3e from the backward differences' %.3e (exact curve %.3e off)\n",
                  march.name, std::fabs(r.k - want.k) / want.k, want.k, r.k_error);
    TearDown();
    SetUp();
  }
}

// A uniform stream at an angle to every grid line, through tetrahedra and
// hexahedra whose lattice is sheared and bent (non-planar, non-orthogonal
// faces), every side open.
TEST_F(Decay, AUniformStreamOnASkewedGridDecaysAlikeInEveryCell)
{
  using grid_fixture::shape;
  const auto bend = [](const grid_fixture::point_t& p) -> grid_fixture::point_t {
    const double pi = std::acos(-1.0);
    return {p[0] + 0.25 * p[1] + 0.04 * std::sin(2.0 * pi * p[1]) * std::sin(pi * p[2] / 0.4),
            p[1] + 0.15 * p[2] + 0.05 * std::sin(2.0 * pi * p[0]),
            p[2] + 0.1 * p[0] * p[1]};
  };
  for (shape kind : {shape::tetra, shape::hexa}) {
    for (const model_t& m : kModels) {
      SCOPED_TRACE(std::string(m.name) + (kind == shape::tetra ? " tetra" : " hexa"));
      setting_t at;
      at.u = {80.0, -20.0, 10.0};
      at.boundary = BC_EXTRAP;
      at.mesh = grid_fixture::make_box(6, 4, 2, kind, {1.0, 0.7, 0.4}, bend);
      const decay_result_t r = run(m, 100, omega_time(m), at);
      ASSERT_EQ(r.status, 1);
      EXPECT_GT(r.cells, 0u);
      EXPECT_LT(r.omega_ratio, 0.6);  // the sinks have acted
      EXPECT_LE(r.k_spread, 1e-12);
      EXPECT_LE(r.omega_spread, 1e-12);
      EXPECT_LE(r.flow_spread, 1e-12);
      EXPECT_LE(r.k_error, 1e-5);
      EXPECT_LE(r.omega_error, 1e-5);
      if (g_world_rank == 0)
        std::printf("[ measured ] %s %s: spread k %.2e omega %.2e flow %.2e; exact-curve error k %.2e omega %.2e\n",
                    m.name, kind == shape::tetra ? "tetra" : "hexa", r.k_spread, r.omega_spread, r.flow_spread,
                    r.k_error, r.omega_error);
      TearDown();
      SetUp();
    }
  }
}

// Uniform k and omega carried by a stream of uniform velocity and pressure
// whose density varies: the mass flux of the flow carries k and omega, so
// the convective residual of rho k is k times the continuity residual (of
// rho omega, omega times it), and the gradients of k, omega and of the
// velocity vanish (no diffusion, no production). One explicit Euler step
// from Q then gives in every own cell
//   (rho k)' - k0 rho' = -dt beta* rho k0 omega0,
//   (rho omega)' - omega0 rho' = -dt beta rho omega0^2,
// the sinks of the old state alone, whatever the flux scheme and the grid.
struct carry_result_t {
  int status = 0;
  double k_error = 0.0, omega_error = 0.0;  // largest, relative to k0 |d rho| + the sink
  double continuity = 0.0;                  // largest |d rho| / rho: the flow did change
};

TEST_F(Decay, UniformKAndOmegaRideOnTheFlowsMassFlux)
{
  using grid_fixture::shape;
  constexpr double kK0 = 40.0, kOmega0 = 2.0e3, kStep = 2.0e-6;
  const std::array<double, 3> u0 = {80.0, -20.0, 10.0};
  const auto rho_of = [](const double* x) {
    return kP / (kR * kT) * (1.0 + 0.3 * std::sin(3.0 * x[0] + 1.0) * std::cos(4.0 * x[1]) + 0.2 * x[2]);
  };
  const auto bend = [](const grid_fixture::point_t& p) -> grid_fixture::point_t {
    return {p[0] + 0.25 * p[1], p[1] + 0.15 * p[2] + 0.05 * std::sin(6.0 * p[0]), p[2] + 0.1 * p[0] * p[1]};
  };
  const std::pair<const char*, convection_flux_e> fluxes[] = {{"hllc", CONVECTION_FLUX_HLLC_ROE},
                                                              {"ausm", CONVECTION_FLUX_AUSM}};
  for (const auto& [flux_name, flux] : fluxes)
    for (shape kind : {shape::tetra, shape::hexa})
      for (const model_t& m : kModels) {
        SCOPED_TRACE(std::string(m.name) + " " + flux_name + (kind == shape::tetra ? " tetra" : " hexa"));
        setting_t at;
        at.u = u0;
        at.boundary = BC_EXTRAP;
        at.mesh = grid_fixture::make_box(6, 4, 2, kind, {1.0, 0.7, 0.4}, bend);
        at.march = TIME_MARCH_EXPLICIT_EULER;
        g_convection_flux = flux;
        const int setup = set_up(m, 1, kStep, at);
        const system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
        const system_t* trb = system_get(PARALLEL_SOLVER_FV, 1);
        struct cell_state_t {
          double rho, u, v, w, k, omega;
        };
        fill_cells(flow, trb,
                   [&](const double* x) { return cell_state_t{rho_of(x), u0[0], u0[1], u0[2], kK0, kOmega0}; }, false);
        std::vector<std::vector<double>> rho0(zone_count());
        for (std::uint32_t z = 0; z < zone_count(); ++z) {
          zone_t* zone = zone_zone(z);
          const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, flow), 5, ZONE_SET_Q);
          for (std::uint32_t c = 0; c < zone->ncells; ++c) rho0[z].push_back(q.of(c)[0]);
        }
        carry_result_t res;
        res.status = solver_finite_volume_loop(setup);
        ASSERT_EQ(res.status, 1);
        for (std::uint32_t z = 0; z < zone_count(); ++z) {
          zone_t* zone = zone_zone(z);
          const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, flow), 5, ZONE_SET_Q);
          const zone_set_view_t t2 = zone_set_view_of(zone, zone_kernel_set_of(zone, trb), 2, ZONE_SET_Q);
          for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
            const double r0 = rho0[z][c], r1 = q.of(c)[0], dr = std::fabs(r1 - r0);
            const double sink_k = kStep * kBetaStar * r0 * kK0 * kOmega0;
            const double sink_w = kStep * m.beta * r0 * kOmega0 * kOmega0;
            res.k_error = std::fmax(res.k_error, std::fabs(t2.of(c)[0] - kK0 * r1 + sink_k) / (kK0 * dr + sink_k));
            res.omega_error =
                std::fmax(res.omega_error, std::fabs(t2.of(c)[1] - kOmega0 * r1 + sink_w) / (kOmega0 * dr + sink_w));
            res.continuity = std::fmax(res.continuity, dr / r0);
          }
        }
        MPI_Allreduce(MPI_IN_PLACE, &res.k_error, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        MPI_Allreduce(MPI_IN_PLACE, &res.omega_error, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        MPI_Allreduce(MPI_IN_PLACE, &res.continuity, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        if (g_world_rank == 0)
          std::printf("[ measured ] %s %s %s: k %.2e omega %.2e (d rho / rho up to %.2e)\n", m.name, flux_name,
                      kind == shape::tetra ? "tetra" : "hexa", res.k_error, res.omega_error, res.continuity);
        EXPECT_GT(res.continuity, 1e-4);
        EXPECT_LE(res.k_error, 1e-10);
        EXPECT_LE(res.omega_error, 1e-10);
        TearDown();
        SetUp();
      }
}

}  // namespace
