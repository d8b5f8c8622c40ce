// Sod's shock tube through the whole finite-volume run (set-up, then the
// time-accurate explicit.rk3 loop, second order, HLLC), against the exact
// Riemann solution: a tube [0, 1] of 400 x 2 x 2 hexahedra, rho, p = 1, 1e5
// left of x = 0.5 (an initial domain) and 0.125, 1e4 right (the free
// stream), T = p / (rho R), run to t = 0.2 / sqrt(1e5), where the waves of
// the scaled problem stand where those of the unit problem do at t = 0.2.
//
// Checked: the L1 error of the density (and its fall from 200 cells), the
// shock and contact positions (mid-level crossings) within a cell, mass and
// energy kept to round-off, the momentum gained through the ends equal to
// (pL - pR) A t, and a repeated run equal bit for bit. AUSM+-up starts from
// the same gas at rest (a free stream at rest) on hexahedra and tetrahedra
// and meets the same thresholds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global.h"
#include "core/init_registry.h"
#include "models/bc_mf_dispatch.h"
#include "exact_riemann.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/sys_mf.h"
#include "solver/solver.h"
#include "solver/system_march.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"
#include "movement_fixture.h"
#include "solver_support.h"
#include "sod_case.h"
#include "whole_run.h"

namespace {

using namespace sod_case;

// The marches of the inner iterations of dual time stepping (sod_case::dual_time).
constexpr time_march_e kDualPgs = TIME_MARCH_IMPLICIT_PGS;
constexpr time_march_e kDualRk3 = TIME_MARCH_EXPLICIT_RK3;

// What one run leaves: per x-column of cells the mean density, and the
// totals over every own cell of every rank.
struct sod_result_t {
  std::vector<double> x, rho;  // by column, in x order
  double mass = 0, momentum = 0, energy = 0, area = 0;
  std::vector<double> state;  // every own cell's state, cell order (for repeat runs)
  std::uint64_t face_weights = 0;  // diamond weight records over the ranks' zones
  int status = 0;
};

class SodTube : public solver_test::WholeRun {
 protected:
  SodTube() : WholeRun("sod") {}
  void SetUp() override
  {
    WholeRun::SetUp();
    init_registry_init();
    domain_init();
  }
  void TearDown() override
  {
    WholeRun::TearDown();
    domain_free();
    init_registry_free();
  }

  // Explicit rk3, or with `dual` dual time stepping (second-order backward
  // differences, inner iterations in pseudo time) with its march.
  sod_result_t run(int nx, const time_march_e* dual = nullptr, convection_flux_e flux = CONVECTION_FLUX_HLLC_ROE,
                   grid_fixture::shape cells = grid_fixture::shape::hexa,
                   const std::function<void(system_t*)>& adjust = {})
  {
    sod_result_t result;
    // The tetrahedra of a hexahedron are thinner: twice the steps.
    prepare(nx, cells == grid_fixture::shape::tetra ? 2 * nx : nx);
    g_solver.report.dualtime = 0.0;
    // On a translating grid both gases move with it.
    if (grid_speed_ != 0.0) {
      g_moving_grid = 1;
      g_freestream.u = given(grid_speed_);
      init_registry_get(0)->param.u = given(grid_speed_);
    }
    g_convection_flux = flux;

    // Green-Gauss gradients by nodes (the default) and the Venkatakrishnan
    // limiter: a stencil symmetric across the tube, so the flow stays
    // one-dimensional up to round-off.
    std::vector<std::string> args = {"-limiter", "venka.3d", "-inviscid"};
    // (The model word, "-inviscid", stays last.)
    if (dual) dual_time(*dual, &args);
    system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                                "--system -type ideal.gas.mf.inviscid", args);
    EXPECT_NE(sys, nullptr);
    if (!sys) return result;
    bc_mf_install_dispatch(sys);
    if (adjust) adjust(sys);
    write_tube(dir_ + "/tube", nx, cells);
    const double h = 2.0 / nx;
    if (grid_speed_ != 0.0) {
      fresh_movement(&motion_);
      movement_law_t* velocity = add_record(&motion_.laws, MOVEMENT_LAW_VELOCITY, 0.0, 1e9);
      velocity->start.velocity[0] = velocity->end.velocity[0] = grid_speed_;
      EXPECT_EQ(read_moving(dir_ + "/tube", &motion_), 1);
    } else {
      EXPECT_EQ(read(dir_ + "/tube"), 1);
    }
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    result.status = solver_finite_volume_loop(setup);
    collect(sys, nx, h, &result);
    if (grid_speed_ != 0.0) movement_free(&motion_);
    return result;
  }

  double grid_speed_ = 0.0;  // the tube translates along x at this speed
  movement_t motion_{};

  void collect(system_t* sys, int nx, double h, sod_result_t* r)
  {
    std::vector<double> rho(nx, 0.0), count(nx, 0.0);
    double totals[3] = {0, 0, 0};
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      r->face_weights += zone->diamond.count;
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double V = g.of(c)[ZONE_CELL_VOLUME];
        // The column where the cell stood at the start.
        const double x = g.of(c)[ZONE_CELL_X] - grid_speed_ * g_solver.report.dualtime;
        const int column = static_cast<int>(std::floor(x * nx));
        rho[column] += q.of(c)[0];
        count[column] += 1.0;
        totals[0] += q.of(c)[0] * V;
        totals[1] += q.of(c)[1] * V;
        totals[2] += q.of(c)[4] * V;
        for (int k = 0; k < 5; ++k) r->state.push_back(q.of(c)[k]);
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, rho.data(), nx, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, count.data(), nx, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, totals, 3, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    for (int i = 0; i < nx; ++i) {
      r->x.push_back((i + 0.5) / nx);
      r->rho.push_back(rho[i] / count[i]);
    }
    r->mass = totals[0], r->momentum = totals[1], r->energy = totals[2];
    r->area = h * h;
  }

};

double l1_error(const sod_result_t& r) { return sod_case::l1_error(r.x, r.rho); }

// Where the density profile, walked from the right, first crosses a level.
double crossing_from_right(const sod_result_t& r, double level)
{
  for (std::size_t i = r.x.size() - 1; i > 0; --i) {
    const double a = r.rho[i - 1], b = r.rho[i];
    if ((a - level) * (b - level) <= 0.0 && a != b) return r.x[i - 1] + (level - a) / (b - a) * (r.x[i] - r.x[i - 1]);
  }
  return -1.0;
}

TEST(ExactRiemann, SodValuesOfTheUnitProblem)
{
  // Toro's tables for Sod's test: p* = 0.30313, u* = 0.92745, shock speed
  // 1.75216 (unit problem; our pressures are 1e5 times larger).
  const exact_riemann::solution_t unit({1.0, 0.0, 1.0}, {0.125, 0.0, 0.1}, 1.4);
  EXPECT_NEAR(unit.p_star(), 0.30313, 1e-5);
  EXPECT_NEAR(unit.u_star(), 0.92745, 1e-5);
  EXPECT_NEAR(unit.shock_speed(), 1.75216, 1e-5);
  EXPECT_NEAR(unit.r_star_left(), 0.42632, 1e-5);
  EXPECT_NEAR(unit.r_star_right(), 0.26557, 1e-5);
}

// The exact-solution thresholds of the explicit run of `nx` cells: the L1
// error of the density, the shock and contact within a cell, mass and
// energy kept, the momentum gained equal to the ends' pressure impulse.
double expect_matches_the_exact_solution(const sod_result_t& r, int nx, const char* what)
{
  SCOPED_TRACE(what);
  EXPECT_EQ(r.x.size(), static_cast<std::size_t>(nx));
  if (r.x.size() != static_cast<std::size_t>(nx)) return 1.0;
  const double dx = 1.0 / nx;
  const double l1 = l1_error(r);
  EXPECT_LE(l1, 3e-3);
  const double shock = 0.5 + exact().shock_speed() * kEndTime;
  const double contact = 0.5 + exact().u_star() * kEndTime;
  const double at_shock = crossing_from_right(r, 0.5 * (kRightRho + exact().r_star_right()));
  const double at_contact = crossing_from_right(r, 0.5 * (exact().r_star_right() + exact().r_star_left()));
  EXPECT_NEAR(at_shock, shock, dx);
  EXPECT_NEAR(at_contact, contact, dx);
  // Mass and energy: no flux through the ends (the waves have not reached
  // them); momentum: the pressure difference of the ends over the time.
  const double V = r.area * 1.0;
  const double mass0 = 0.5 * V * (kLeftRho + kRightRho);
  const double energy0 = 0.5 * V * (kLeftP + kRightP) / (kGamma - 1.0);
  EXPECT_NEAR(r.mass, mass0, 1e-12 * mass0);
  EXPECT_NEAR(r.energy, energy0, 1e-12 * energy0);
  const double impulse = (kLeftP - kRightP) * r.area * kEndTime;
  EXPECT_NEAR(r.momentum, impulse, 1e-10 * impulse);
  if (g_world_rank == 0) std::printf("Sod %d cells, %s: L1(rho) = %.4e\n", nx, what, l1);
  return l1;
}

TEST(ExactRiemann, WavePositionsOfTheScaledProblem)
{
  EXPECT_NEAR(0.5 + exact().shock_speed() * kEndTime, 0.85043, 1e-5);
  EXPECT_NEAR(0.5 + exact().u_star() * kEndTime, 0.68549, 1e-5);
}

TEST_F(SodTube, MatchesTheExactSolutionAndConserves)
{
  const sod_result_t r = run(400);
  ASSERT_EQ(r.status, 1);
  const double l1 = expect_matches_the_exact_solution(r, 400, "hllc.roe");

  TearDown();
  SetUp();
  const sod_result_t coarse = run(200);
  ASSERT_EQ(coarse.status, 1);
  const double l1_coarse = l1_error(coarse);
  if (g_world_rank == 0) std::printf("Sod 200 cells: L1(rho) = %.4e (ratio %.3f)\n", l1_coarse, l1_coarse / l1);
  EXPECT_GE(l1_coarse / l1, 1.6);
}

// AUSM+-up from gas at rest: the free stream is at rest, so the low-Mach
// scaling takes its reference from the cut-off.
TEST_F(SodTube, AusmFromRestMatchesTheExactSolution)
{
  struct case_t {
    grid_fixture::shape cells;
    const char* name;
  };
  for (const case_t& c : {case_t{grid_fixture::shape::hexa, "ausm hexahedra"},
                          case_t{grid_fixture::shape::tetra, "ausm tetrahedra"}}) {
    const sod_result_t r = run(400, nullptr, CONVECTION_FLUX_AUSM, c.cells);
    EXPECT_EQ(r.status, 1) << c.name;
    if (r.status == 1) expect_matches_the_exact_solution(r, 400, c.name);
    TearDown();
    SetUp();
  }
}

// Dual time (second-order backward differences in time, the same step as
// the explicit run): with point-implicit sweeps and with explicit.rk3 inner
// iterations (whose pseudo step the physical step bounds) the waves stand
// where the exact solution puts them, a little more smeared than with the
// time-accurate explicit march, and mass is kept; both converge every step
// to the same solution of the implicit scheme, up to the convergence of
// their inner iterations (5 decades).
TEST_F(SodTube, DualTimeMatchesTheExactSolutionWithSweepsAndWithAnExplicitMarch)
{
  sod_result_t results[2];
  const std::pair<const time_march_e*, const char*> marches[] = {{&kDualPgs, "implicit.pgs"},
                                                                 {&kDualRk3, "explicit.rk3"}};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(marches[k].second);
    if (k > 0) {
      TearDown();
      SetUp();
    }
    const unsigned before = g_run.iteration_count;
    const sod_result_t& r = results[k] = run(200, marches[k].first);
    ASSERT_EQ(r.status, 1);
    ASSERT_EQ(r.x.size(), 200u);
    const double l1 = l1_error(r);
    if (g_world_rank == 0)
      std::printf("Sod 200 cells, dual time, %s: L1(rho) = %.4e, %u iterations in 200 steps\n", marches[k].second, l1,
                  g_run.iteration_count - before);
    EXPECT_LE(l1, 6e-3);
    const double dx = 1.0 / 200;
    const double shock = 0.5 + exact().shock_speed() * kEndTime;
    const double contact = 0.5 + exact().u_star() * kEndTime;
    EXPECT_NEAR(crossing_from_right(r, 0.5 * (kRightRho + exact().r_star_right())), shock, 2 * dx);
    EXPECT_NEAR(crossing_from_right(r, 0.5 * (exact().r_star_right() + exact().r_star_left())), contact, 2 * dx);
    const double V = r.area * 1.0;
    const double mass0 = 0.5 * V * (kLeftRho + kRightRho);
    EXPECT_NEAR(r.mass, mass0, 1e-6 * mass0);
  }
  double worst = 0.0;
  for (std::size_t i = 0; i < results[0].rho.size(); ++i)
    worst = std::max(worst, std::fabs(results[0].rho[i] - results[1].rho[i]) / kLeftRho);
  if (g_world_rank == 0) std::printf("Sod dual time: largest density difference implicit.pgs - explicit.rk3 %.3e\n", worst);
  EXPECT_LT(worst, 3e-5);
}

// Galilean invariance in dual time with the explicit march: the tube
// translating at 100 m/s (a constant velocity law of its cluster), both gases
// moving with it, is the tube at rest seen from the moving frame after 100
// steps of inner rk3 iterations: in every cell the same density and pressure
// and the velocity shifted by the grid's, to the inner iterations'
// convergence (5 decades; largest differences near 1e-7 of the left state's
// density, pressure and sound speed, as with implicit.pgs inner iterations).
TEST_F(SodTube, DualTimeExplicitOnATranslatingTubeIsTheTubeAtRestShifted)
{
  constexpr double kSpeed = 100.0;
  const sod_result_t still = run(100, &kDualRk3);
  TearDown();
  SetUp();
  grid_speed_ = kSpeed;
  const sod_result_t moving = run(100, &kDualRk3);
  ASSERT_EQ(still.status, 1);
  ASSERT_EQ(moving.status, 1);
  ASSERT_EQ(moving.state.size(), still.state.size());
  ASSERT_FALSE(still.state.empty());
  double density = 0.0, pressure = 0.0, velocity = 0.0;
  const auto p_of = [](const double* q, double u_shift) {
    const double u = q[1] / q[0] - u_shift, v = q[2] / q[0], w = q[3] / q[0];
    return (kGamma - 1.0) * (q[4] - 0.5 * q[0] * (u + u_shift) * (u + u_shift) - 0.5 * q[0] * (v * v + w * w));
  };
  for (std::size_t at = 0; at + 5 <= still.state.size(); at += 5) {
    const double* a = still.state.data() + at;
    const double* b = moving.state.data() + at;
    density = std::max(density, std::fabs(a[0] - b[0]) / kLeftRho);
    pressure = std::max(pressure, std::fabs(p_of(a, 0.0) - p_of(b, kSpeed)) / kLeftP);
    velocity = std::max(velocity, std::fabs(a[1] / a[0] + kSpeed - b[1] / b[0]) / std::sqrt(kGamma * kLeftP / kLeftRho));
  }
  double largest[3] = {density, pressure, velocity};
  MPI_Allreduce(MPI_IN_PLACE, largest, 3, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  if (g_world_rank == 0)
    std::printf("Sod dual time rk3, tube translating at %.0f m/s: largest differences density %.2e, pressure %.2e, "
                "velocity %.2e (of the sound speed); L1(rho) %.4e and %.4e\n",
                kSpeed, largest[0], largest[1], largest[2], l1_error(still), l1_error(moving));
  EXPECT_LT(largest[0], 1e-6);
  EXPECT_LT(largest[1], 1e-6);
  EXPECT_LT(largest[2], 1e-6);
  EXPECT_NEAR(l1_error(moving), l1_error(still), 1e-7);
}

// The diamond weights serve the viscous fluxes' face gradients alone: an
// inviscid run, whose face gradient is the diamond's by default, builds none.
TEST_F(SodTube, AnInviscidRunBuildsNoFaceWeights)
{
  const sod_result_t r = run(100);
  ASSERT_EQ(r.status, 1);
  std::uint64_t weights = r.face_weights;
  MPI_Allreduce(MPI_IN_PLACE, &weights, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
  EXPECT_EQ(weights, 0u);
}

TEST_F(SodTube, RepeatedRunIsBitwiseEqual)
{
  const sod_result_t first = run(100);
  TearDown();
  SetUp();
  const sod_result_t second = run(100);
  ASSERT_EQ(first.state.size(), second.state.size());
  EXPECT_EQ(std::memcmp(first.state.data(), second.state.data(), first.state.size() * sizeof(double)), 0);
}

// The pack in windows takes the local time steps and the own faces of the
// next right-hand side, within an iteration and across, and a stage's cell
// steps (the cells' part of the right-hand side, the increment, the
// residual statistics, the check and the update) run in windows of cells;
// the runs without the faces in the windows, without the cell steps in
// windows, and without any pack windows end in the same state bit for bit,
// on tetrahedra too (more than one window per rank).
TEST_F(SodTube, TheWindowsChangeNoBitOfTheRun)
{
  for (const grid_fixture::shape cells : {grid_fixture::shape::hexa, grid_fixture::shape::tetra}) {
    SCOPED_TRACE(cells == grid_fixture::shape::hexa ? "hexahedra" : "tetrahedra");
    const sod_result_t windows = run(100, nullptr, CONVECTION_FLUX_HLLC_ROE, cells);
    ASSERT_EQ(windows.status, 1);
    const std::function<void(system_t*)> forms[] = {
        [](system_t* s) { s->select.rhs_windowed = nullptr; },
        [](system_t* s) { s->select.stage_cells_windowed = nullptr; },
        [](system_t* s) { s->select.whole_zone_pack = true; },
    };
    for (const auto& without : forms) {
      TearDown();
      SetUp();
      const sod_result_t other = run(100, nullptr, CONVECTION_FLUX_HLLC_ROE, cells, without);
      ASSERT_EQ(other.status, 1);
      ASSERT_EQ(windows.state.size(), other.state.size());
      EXPECT_EQ(std::memcmp(windows.state.data(), other.state.data(), windows.state.size() * sizeof(double)), 0);
    }
    TearDown();
    SetUp();
  }
}

// A step far too long for the tube: the first stage's check fails in many
// cells, and the run stops with the state of the iteration's start. With the
// stage's cell steps in windows, some windows were updated before the
// check failed in a later one; the run still prints what the whole passes
// print and ends in the same state bit for bit, on 1, 2 and 4 ranks.
TEST_F(SodTube, AFailedCheckInWindowsEndsTheRunAsTheWholePassesDo)
{
  const std::function<void(system_t*)> forms[] = {
      [](system_t*) { g_dt *= 40.0; },
      [](system_t* s) {
        g_dt *= 40.0;
        s->select.stage_cells_windowed = nullptr;
      },
  };
  sod_result_t results[2];
  std::string printed[2];
  for (int k = 0; k < 2; ++k) {
    if (k > 0) {
      TearDown();
      SetUp();
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    results[k] = run(100, nullptr, CONVECTION_FLUX_HLLC_ROE, grid_fixture::shape::tetra, forms[k]);
    printed[k] = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(results[k].status, 0);
  }
  if (g_world_rank == 0) {
    EXPECT_NE(printed[0].find("non physical values encountered"), std::string::npos) << printed[0];
  }
  EXPECT_EQ(printed[0], printed[1]);
  ASSERT_EQ(results[0].state.size(), results[1].state.size());
  EXPECT_EQ(std::memcmp(results[0].state.data(), results[1].state.data(), results[0].state.size() * sizeof(double)), 0);
}

}  // namespace
