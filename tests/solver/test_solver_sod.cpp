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

#include "bc/bc_mf_dispatch.h"
#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global.h"
#include "core/init_registry.h"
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
#include "solver_support.h"
#include "sod_case.h"
#include "whole_run.h"

namespace {

using namespace sod_case;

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

  // Explicit rk3, or with `dual` the point-implicit march in dual time
  // (second-order backward differences, inner iterations in pseudo-time).
  sod_result_t run(int nx, bool dual = false, convection_flux_e flux = CONVECTION_FLUX_HLLC_ROE,
                   grid_fixture::shape cells = grid_fixture::shape::hexa,
                   const std::function<void(system_t*)>& adjust = {})
  {
    sod_result_t result;
    // The tetrahedra of a hexahedron are thinner: twice the steps.
    prepare(nx, cells == grid_fixture::shape::tetra ? 2 * nx : nx);
    g_convection_flux = flux;
    g_dual_time = dual ? 1 : 0;
    if (dual) {
      g_time_march = TIME_MARCH_IMPLICIT_PGS;
      g_iterations = 30;
    }

    // Green-Gauss gradients by nodes (the default) and the Venkatakrishnan
    // limiter: a stencil symmetric across the tube, so the flow stays
    // one-dimensional up to round-off.
    std::vector<std::string> args = {"-limiter", "venka.3d", "-inviscid"};
    // (The model word, "-inviscid", stays last.)
    if (dual) args.insert(args.begin(), {"-time.step", "20", "1", "cfl.linear", "20", "-iteration.convergence", "-5"});
    system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                                "--system -type ideal.gas.mf.inviscid", args);
    EXPECT_NE(sys, nullptr);
    if (!sys) return result;
    bc_mf_install_dispatch(sys);
    if (adjust) adjust(sys);
    write_tube(dir_ + "/tube", nx, cells);
    const double h = 2.0 / nx;
    EXPECT_EQ(read(dir_ + "/tube"), 1);
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    result.status = solver_finite_volume_loop(setup);
    collect(sys, nx, h, &result);
    return result;
  }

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
        const int column = static_cast<int>(std::floor(g.of(c)[ZONE_CELL_X] * nx));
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
    const sod_result_t r = run(400, false, CONVECTION_FLUX_AUSM, c.cells);
    EXPECT_EQ(r.status, 1) << c.name;
    if (r.status == 1) expect_matches_the_exact_solution(r, 400, c.name);
    TearDown();
    SetUp();
  }
}

// Dual time (point-implicit sweeps, second-order backward differences in
// time, the same step): the waves stand where the exact solution puts them,
// a little more smeared than with the explicit march.
TEST_F(SodTube, DualTimeMatchesTheExactSolution)
{
  const sod_result_t r = run(200, true);
  ASSERT_EQ(r.status, 1);
  ASSERT_EQ(r.x.size(), 200u);
  const double l1 = l1_error(r);
  if (g_world_rank == 0) std::printf("Sod 200 cells, dual time: L1(rho) = %.4e\n", l1);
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
    const sod_result_t windows = run(100, false, CONVECTION_FLUX_HLLC_ROE, cells);
    ASSERT_EQ(windows.status, 1);
    const std::function<void(system_t*)> forms[] = {
        [](system_t* s) { s->select.rhs_windowed = nullptr; },
        [](system_t* s) { s->select.stage_cells_windowed = nullptr; },
        [](system_t* s) { s->select.pack_windowed = nullptr; },
    };
    for (const auto& without : forms) {
      TearDown();
      SetUp();
      const sod_result_t other = run(100, false, CONVECTION_FLUX_HLLC_ROE, cells, without);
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
    results[k] = run(100, false, CONVECTION_FLUX_HLLC_ROE, grid_fixture::shape::tetra, forms[k]);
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
