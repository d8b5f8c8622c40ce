// The equilibrium-gas system through the whole finite-volume run, on the
// tables of air made from its perfect gas in the same run ("-pT.all", then
// "eos.table"), on 1, 2 and 4 ranks, against exact solutions of the perfect
// gas the tables sample:
// - Sod's shock tube (second order, time-accurate explicit.rk3) with each
//   flux ("ausm", "ausm.dv", "steger"): the L1 error of the density, the
//   shock and the contact within a cell, mass and energy kept to round-off
//   of their initial sums;
// - the gap between the tabulated gas's tube and the closed-form gas's falls
//   about fourfold per halved table spacing (the bilinear tables' order);
// - Mach 5 over a 15 degree ramp, steady, second order, by the explicit,
//   point-implicit and PETSc marches: the shock angle of the theta-beta-Mach
//   relation and the Rankine-Hugoniot pressure and temperature ratios;
// - laminar: gas at rest between two isothermal walls, steady by the PETSc
//   march with the tables' transport: the temperature whose conduction
//   integral (the integral of k dT of the gas the tables sample) is linear
//   across the gap, to an error that falls fourfold per halved cell; the
//   pressure uniform and the gas at rest to the scheme's error;
// - equilibrium air (tables of the five-species mixture in chemical
//   equilibrium, "-pT.chemistry", read back by every rank): a Mach 10
//   normal shock stands, keeps mass flux and total enthalpy, reaches the
//   equilibrium jump of the tables' gas far below the perfect gas's
//   temperature, and its plots' species mass fractions (code 24) are the
//   tables'.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global.h"
#include "core/init_registry.h"
#include "gas/eos_table.h"
#include "gas/hype_mixture.h"
#include "gas/hype_mixture_mcg.h"
#include "gas/hype_table.h"
#include "gas/hype_table_create.h"
#include "gas/hype_table_lookup.h"
#include "models/bc_eqb_system.h"
#include "models/bc_mf_dispatch.h"
#include "models/sys_eqb.h"
#include "models/sys_mf.h"
#include "output/plot_value.h"
#include "solver/solver.h"
#include "solver/system_march.h"
#include "system/phys_table.h"
#include "support/eqb_gas.h"
#include "support/petsc_environment.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"

#include "sod_case.h"
#include "solver_support.h"
#include "wedge_grid.h"
#include "whole_run.h"

namespace {

using namespace sod_case;

const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment());

// Totals of a flow field over every own cell of every rank, and its column
// densities along x.
struct totals_t {
  double mass = 0, momentum = 0, energy = 0;
};

struct tube_t {
  std::vector<double> x, rho;
  totals_t start, end;
  int status = 0;
  bool windowed = false;  // some zone's pack ran in windows
};

class EqbRun : public solver_test::WholeRun {
 protected:
  explicit EqbRun(const char* tag) : WholeRun(tag) {}
  void SetUp() override
  {
    WholeRun::SetUp();
    hype_table_init();
    hype_link_init();
    g_system_viscous = 0;
  }
  void TearDown() override
  {
    WholeRun::TearDown();
    hype_table_dealloc();
    hype_link_dealloc();
  }

  // The gas of the run: the tables of air over `grid`, or air itself (n 0).
  void declare_gas(const eqb_gas::grid_t& grid, int nodes, double h_f = 0.0)
  {
    ASSERT_GE(eqb_gas::declare_air(h_f), 0);
    if (nodes == 0) {
      g_eos_index = static_cast<std::int32_t>(eos_get_by_name("air")->index);
      return;
    }
    eqb_gas::grid_t g = grid;
    g.n = nodes;
    const int tab = eqb_gas::declare_table_gas(g);
    ASSERT_GE(tab, 0);
    g_eos_index = tab;
  }

  system_t* flow(std::vector<std::string> args, const char* line = "--system -type eqb.inviscid")
  {
    system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_eqb_ctor,
                                line, args);
    EXPECT_NE(sys, nullptr);
    if (sys) bc_eqb_install_dispatch(sys);
    return sys;
  }

  static totals_t totals(system_t* sys)
  {
    totals_t t;
    double sums[3] = {0, 0, 0};
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double V = g.of(c)[ZONE_CELL_VOLUME];
        sums[0] += q.of(c)[0] * V, sums[1] += q.of(c)[1] * V, sums[2] += q.of(c)[4] * V;
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, sums, 3, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    t.mass = sums[0], t.momentum = sums[1], t.energy = sums[2];
    return t;
  }
};

// ---- Sod's tube ------------------------------------------------------------------------

const eqb_gas::grid_t kSodGrid{0, 5e3, 2e5, 150.0, 600.0};

class EqbSod : public EqbRun {
 protected:
  EqbSod() : EqbRun("eqbsod") {}
  void SetUp() override
  {
    EqbRun::SetUp();
    init_registry_init();
    domain_init();
  }
  void TearDown() override
  {
    EqbRun::TearDown();
    domain_free();
    init_registry_free();
  }

  // Explicit rk3, or with `dual` the point-implicit march in dual time
  // (second-order backward differences, inner iterations in pseudo-time).
  // With `dual` the march of the inner iterations of dual time stepping
  // (sod_case::dual_time).
  tube_t run(int nx, convection_flux_e flux, int nodes, const time_march_e* dual = nullptr,
             const std::function<void(system_t*)>& adjust = {})
  {
    tube_t t;
    declare_gas(kSodGrid, nodes);
    prepare(nx, 0, false);
    g_convection_flux = flux;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    std::vector<std::string> args = {"-limiter", "venka.3d", "-inviscid"};
    if (dual) dual_time(*dual, &args);
    system_t* sys = flow(args);
    if (!sys) return t;
    if (adjust) adjust(sys);
    write_tube(dir_ + "/tube", nx);
    EXPECT_EQ(read(dir_ + "/tube"), 1);
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    t.start = totals(sys);
    t.status = solver_finite_volume_loop(setup);
    t.end = totals(sys);
    for (std::uint32_t z = 0; z < zone_count(); ++z) t.windowed = t.windowed || zone_zone(z)->pack_windows;
    std::vector<double> rho(nx, 0.0), count(nx, 0.0);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const int column = static_cast<int>(std::floor(g.of(c)[ZONE_CELL_X] * nx));
        rho[column] += q.of(c)[0];
        count[column] += 1.0;
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, rho.data(), nx, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, count.data(), nx, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    for (int i = 0; i < nx; ++i) {
      t.x.push_back((i + 0.5) / nx);
      t.rho.push_back(rho[i] / count[i]);
    }
    return t;
  }
};

// The tube of the perfect gas at first order: every own cell's state, in the
// partition's order (both runs read the same grid on the same ranks).
class EqbFirstOrder : public EqbSod {
 protected:
  void TearDown() override
  {
    g_axisymmetric = 0;
    EqbSod::TearDown();
  }
  // Axisymmetric about the x axis (radius z), as "-axisymmetric" sets it:
  // the systems built after it take its hooks.
  void axisymmetric() { g_axisymmetric = 1; }
  // With `radial` the tube runs along the radius z from 0.5 to 1.5, its
  // driver section below z = 1.
  std::vector<double> states(bool equilibrium, bool radial = false)
  {
    prepare(100);
    if (radial) {
      domain_t* driver = domain_get(domain_count() - 1);
      driver->min[0] = -1e30, driver->max[0] = 1e30;
      driver->max[2] = 1.0;
    }
    g_spatial_order = 1;
    g_convection_flux = CONVECTION_FLUX_AUSM;
    g_convection_jacobian = equilibrium ? CONVECTION_JACOBIAN_STEGER : CONVECTION_JACOBIAN_HLLC_ROE;
    system_t* sys = equilibrium ? flow({"-inviscid"}) : nullptr;
    if (!equilibrium) {
      sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                        "--system -type ideal.gas.mf.inviscid", {"-inviscid"});
      EXPECT_NE(sys, nullptr);
      if (sys) bc_mf_install_dispatch(sys);
    }
    if (!sys) return {};
    write_tube(dir_ + "/tube", 100);
    if (radial)
      zone_env::write_shared(dir_ + "/tube",
                             grid_fixture::make_box(2, 2, 100, grid_fixture::shape::hexa, {0.02, 0.02, 1.0},
                                                    [](const grid_fixture::point_t& p) { return grid_fixture::point_t{p[0], p[1], p[2] + 0.5}; }),
                             g_world_size);
    EXPECT_EQ(read(dir_ + "/tube"), 1);
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    EXPECT_EQ(solver_finite_volume_loop(setup), 1);
    std::vector<double> out;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
        for (int k = 0; k < 5; ++k) out.push_back(q.of(c)[k]);
    }
    return out;
  }
};

// The equilibrium gas on a perfect gas's closed forms is the mean flow:
// first order, AUSM+-up, the same tube, the same states to 1e-10.
TEST_F(EqbFirstOrder, PerfectGasGivesTheMeanFlowsAusmStates)
{
  const std::vector<double> mean_flow = states(false);
  TearDown();
  SetUp();
  const std::vector<double> equilibrium = states(true);
  ASSERT_EQ(mean_flow.size(), equilibrium.size());
  ASSERT_FALSE(mean_flow.empty());
  double largest = 0.0;
  for (std::size_t i = 0; i < mean_flow.size(); ++i) {
    const double scale = i % 5 == 4 ? 2.5e5 : (i % 5 == 0 ? 1.0 : 300.0);  // r E, r, r u
    largest = std::fmax(largest, std::fabs(equilibrium[i] - mean_flow[i]) / scale);
  }
  EXPECT_LT(largest, 1e-10);
  if (g_world_rank == 0) std::printf("first order, perfect gas: largest relative gap to the mean flow %.3e\n", largest);
}

// The same in an axisymmetric run, the tube along the radius (a cylindrical
// shock tube, radii 0.5 to 1.5 about the x axis, its ends open): the face
// and volume weights and the pressure's source term of the equilibrium gas
// are the mean flow's.
TEST_F(EqbFirstOrder, AxisymmetricPerfectGasGivesTheMeanFlowsAusmStates)
{
  axisymmetric();
  const std::vector<double> mean_flow = states(false, true);
  TearDown();
  SetUp();
  axisymmetric();
  const std::vector<double> equilibrium = states(true, true);
  ASSERT_EQ(mean_flow.size(), equilibrium.size());
  ASSERT_FALSE(mean_flow.empty());
  double largest = 0.0, radial = 0.0;
  for (std::size_t i = 0; i < mean_flow.size(); ++i) {
    const double scale = i % 5 == 4 ? 2.5e5 : (i % 5 == 0 ? 1.0 : 300.0);
    largest = std::fmax(largest, std::fabs(equilibrium[i] - mean_flow[i]) / scale);
    if (i % 5 == 3) radial = std::fmax(radial, std::fabs(mean_flow[i]));
  }
  EXPECT_GT(radial, 10.0);  // the waves run along the radius
  EXPECT_LT(largest, 1e-10);
  // The axisymmetric terms act: the planar tube differs.
  TearDown();
  SetUp();
  const std::vector<double> planar = states(true, true);
  ASSERT_EQ(planar.size(), equilibrium.size());
  double apart = 0.0;
  for (std::size_t i = 0; i < planar.size(); i += 5) apart = std::fmax(apart, std::fabs(planar[i] - equilibrium[i]));
  MPI_Allreduce(MPI_IN_PLACE, &apart, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  EXPECT_GT(apart, 1e-2);
  if (g_world_rank == 0)
    std::printf("first order, axisymmetric, perfect gas: largest relative gap to the mean flow %.3e\n", largest);
}

// Where the density profile, walked from the right, first crosses a level.
double crossing_from_right(const tube_t& r, double level)
{
  for (std::size_t i = r.x.size() - 1; i > 0; --i) {
    const double a = r.rho[i - 1], b = r.rho[i];
    if ((a - level) * (b - level) <= 0.0 && a != b) return r.x[i - 1] + (level - a) / (b - a) * (r.x[i] - r.x[i - 1]);
  }
  return -1.0;
}

TEST_F(EqbSod, EveryFluxOnTablesMatchesTheExactSolutionAndConserves)
{
  const int nx = 400;
  struct case_t {
    convection_flux_e flux;
    const char* name;
  };
  for (const case_t& c : {case_t{CONVECTION_FLUX_AUSM_UP, "ausm.up"}, case_t{CONVECTION_FLUX_AUSM_DV, "ausm.dv"},
                          case_t{CONVECTION_FLUX_STEGER, "steger"}}) {
    SCOPED_TRACE(c.name);
    const tube_t t = run(nx, c.flux, 201);
    ASSERT_EQ(t.status, 1);
    ASSERT_EQ(t.x.size(), static_cast<std::size_t>(nx));
    const double dx = 1.0 / nx;
    const double l1 = l1_error(t.x, t.rho);
    EXPECT_LE(l1, 3e-3);
    const double shock = 0.5 + exact().shock_speed() * kEndTime;
    const double contact = 0.5 + exact().u_star() * kEndTime;
    EXPECT_NEAR(crossing_from_right(t, 0.5 * (kRightRho + exact().r_star_right())), shock, dx);
    EXPECT_NEAR(crossing_from_right(t, 0.5 * (exact().r_star_right() + exact().r_star_left())), contact, dx);
    // No flux through the ends (the waves have not reached them): mass and
    // energy stay; the momentum is the ends' pressure impulse.
    EXPECT_NEAR(t.end.mass, t.start.mass, 1e-12 * t.start.mass);
    EXPECT_NEAR(t.end.energy, t.start.energy, 1e-12 * t.start.energy);
    const double area = (2.0 / nx) * (2.0 / nx);
    const double impulse = (kLeftP - kRightP) * area * kEndTime;
    EXPECT_NEAR(t.end.momentum, impulse, 2e-3 * impulse);
    if (g_world_rank == 0) std::printf("eqb Sod %d cells on tables, %s: L1(rho) = %.4e\n", nx, c.name, l1);
    TearDown();
    SetUp();
  }
}

// The equilibrium gas on its tables takes the pack's windows (with the
// local time steps and the own faces of the next right-hand side) and the
// stage's cell steps in windows; the run whose zones keep the whole-zone
// pack and whole passes ends in the same tube bit for bit.
TEST_F(EqbSod, TheWindowsChangeNoBitOfTheRun)
{
  const int nx = 100;
  const tube_t windows = run(nx, CONVECTION_FLUX_AUSM_UP, 201);
  ASSERT_EQ(windows.status, 1);
  EXPECT_TRUE(windows.windowed);
  TearDown();
  SetUp();
  const tube_t whole = run(nx, CONVECTION_FLUX_AUSM_UP, 201, nullptr, [](system_t* s) {
    s->select.whole_zone_pack = true;
    s->select.stage_cells_windowed = nullptr;
  });
  ASSERT_EQ(whole.status, 1);
  EXPECT_FALSE(whole.windowed);
  ASSERT_EQ(windows.rho.size(), whole.rho.size());
  EXPECT_EQ(std::memcmp(windows.rho.data(), whole.rho.data(), windows.rho.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(&windows.end, &whole.end, sizeof windows.end), 0);
}

// Dual time on the tables (second-order backward differences, the explicit
// run's step), its inner iterations point-implicit sweeps with the
// Steger-Warming operator or explicit.rk3 (whose pseudo step the physical
// step bounds): the waves stand where the exact solution puts them, mass and
// energy kept to the inner iterations' convergence, and both marches give
// the same tube to that convergence.
TEST_F(EqbSod, DualTimeOnTablesMatchesTheExactSolution)
{
  const int nx = 100;
  const time_march_e marches[] = {TIME_MARCH_IMPLICIT_PGS, TIME_MARCH_EXPLICIT_RK3};
  std::vector<double> rho[2];
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "implicit.pgs" : "explicit.rk3");
    if (k > 0) {
      TearDown();
      SetUp();
    }
    const tube_t t = run(nx, CONVECTION_FLUX_AUSM_UP, 201, &marches[k]);
    ASSERT_EQ(t.status, 1);
    ASSERT_EQ(t.x.size(), static_cast<std::size_t>(nx));
    rho[k] = t.rho;
    const double dx = 1.0 / nx, l1 = l1_error(t.x, t.rho);
    EXPECT_LE(l1, 1e-2);
    const double shock = 0.5 + exact().shock_speed() * kEndTime;
    const double contact = 0.5 + exact().u_star() * kEndTime;
    EXPECT_NEAR(crossing_from_right(t, 0.5 * (kRightRho + exact().r_star_right())), shock, 2 * dx);
    EXPECT_NEAR(crossing_from_right(t, 0.5 * (exact().r_star_right() + exact().r_star_left())), contact, 2 * dx);
    // Kept to the inner iterations' convergence (five orders).
    EXPECT_NEAR(t.end.mass, t.start.mass, 1e-5 * t.start.mass);
    EXPECT_NEAR(t.end.energy, t.start.energy, 1e-5 * t.start.energy);
    if (g_world_rank == 0)
      std::printf("eqb Sod %d cells on tables, dual time, %s: L1(rho) = %.4e\n", nx,
                  k == 0 ? "implicit.pgs" : "explicit.rk3", l1);
  }
  double worst = 0.0;
  for (int i = 0; i < nx; ++i) worst = std::max(worst, std::fabs(rho[0][i] - rho[1][i]) / kLeftRho);
  if (g_world_rank == 0) std::printf("eqb Sod dual time: largest density difference of the marches %.3e\n", worst);
  EXPECT_LT(worst, 1e-4);
}

// States the run would take from outside the tables are refused at set-up,
// on every rank, with message 4 naming the line and the value: the free
// stream, an inlet's and a fixed state's temperature, an outlet's pressure,
// a stagnation inlet's reservoir and a no-slip wall's temperature.
TEST_F(EqbSod, StatesOutsideTheTablesAreRefusedAtSetUp)
{
  struct case_t {
    const char* what;
    const char* end;  // the tube end whose condition changes, or nullptr
    std::int32_t type;
    double p, T;  // the condition's (or the free stream's) pressure and temperature; 0 not given
    const char* line;
    const char* reason;
  };
  const case_t cases[] = {
      {"free stream", nullptr, BC_EXTRAP, 0.0, 700.0, "--solve", "-T 700 outside the property tables [150, 600]"},
      {"inlet", "xmin", BC_INLET, 0.0, 900.0, "--bc -name xmin", "-T 900 outside the property tables [150, 600]"},
      {"fixed", "xmin", BC_FIXED, 3.0e5, 0.0, "--bc -name xmin", "-p 300000 outside the property tables"},
      {"outlet", "xmax", BC_OUTLET, 1.0e6, 0.0, "--bc -name xmax", "-p 1e+06 outside the property tables"},
      {"stagnation inlet", "xmin", BC_STAGNATION_INLET, 0.0, 100.0, "--bc -name xmin", "-T 100 outside"},
      {"isothermal wall", "xmax", BC_NOSLIP_WALL, 0.0, 50.0, "--bc -name xmax", "-T 50 outside"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    declare_gas(kSodGrid, 41);
    prepare(16, 0, false);
    g_convection_flux = CONVECTION_FLUX_AUSM_UP;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    if (!c.end && c.T > 0.0) g_freestream.T = {c.T, 1};
    ASSERT_NE(flow({"-inviscid"}), nullptr);
    write_tube(dir_ + "/tube", 16);
    for (std::uint32_t b = 0; c.end && b < bc_count(); ++b) {
      bc_t* bc = bc_get(b);
      if (std::string(bc->name) != c.end) continue;
      bc->type = c.type;
      if (c.p > 0.0) bc->param.p = {c.p, 1};
      if (c.T > 0.0) bc->param.T = {c.T, 1};
    }
    ASSERT_EQ(read(dir_ + "/tube"), 1);
    testing::internal::CaptureStderr();
    const int setup = solver_finite_volume_setup(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(setup, 0);
    if (g_world_rank == 0) {
      EXPECT_NE(err.find("err 0004"), std::string::npos) << err;
      EXPECT_NE(err.find(c.line), std::string::npos) << err;
      EXPECT_NE(err.find(c.reason), std::string::npos) << err;
      EXPECT_EQ(err.find("err 0004"), err.rfind("err 0004")) << "one report: " << err;
    }
    TearDown();
    SetUp();
  }
}

// The tables converge on the gas they sample at second order: the tube on
// tables of spacing 4h, 2h, h against the tube on the closed forms, over its
// smooth part.
TEST_F(EqbSod, GapToThePerfectGasFallsFourfoldPerHalvedSpacing)
{
  const int nx = 200;
  const tube_t exact_gas = run(nx, CONVECTION_FLUX_AUSM, 0);
  ASSERT_EQ(exact_gas.status, 1);
  std::vector<double> gaps;
  const int levels[] = {16, 31, 61, 121, 241};
  for (int nodes : levels) {
    TearDown();
    SetUp();
    const tube_t t = run(nx, CONVECTION_FLUX_AUSM, nodes);
    ASSERT_EQ(t.status, 1);
    // The largest gap in the rarefaction: its states sweep many table cells,
    // so it meets the largest interpolation error of each grid (the
    // plateaus' few states sit where the nodes happen to fall, and the shock
    // and the contact move by a fraction of a cell with the gas).
    double gap = 0.0;
    for (int i = 0; i < nx; ++i)
      if (t.x[i] > 0.28 && t.x[i] < 0.47) gap = std::fmax(gap, std::fabs(t.rho[i] - exact_gas.rho[i]));
    gaps.push_back(gap);
  }
  if (g_world_rank == 0)
    for (std::size_t k = 0; k < gaps.size(); ++k) std::printf("table of %d nodes: gap %.3e\n", levels[k], gaps[k]);
  // Where a state falls in its table cell varies from grid to grid: the
  // rate is taken over two halvings at a time, and over all four.
  for (std::size_t k = 0; k + 2 < gaps.size(); k += 2) {
    const double rate = std::sqrt(gaps[k] / gaps[k + 2]);
    EXPECT_GT(rate, 3.2) << levels[k];
    EXPECT_LT(rate, 5.0) << levels[k];
  }
  const double overall = std::pow(gaps.front() / gaps.back(), 0.25);
  EXPECT_NEAR(overall, 4.0, 0.5);
}

// ---- the ramp ------------------------------------------------------------------------------

constexpr double kDeg = M_PI / 180.0;
constexpr double kRamp = 15.0, kBeta = 24.322, kPressureRatio = 4.7808, kTemperatureRatio = 1.7363;
constexpr double kP1 = 1e4, kT1 = 300.0;
const eqb_gas::grid_t kRampGrid{201, 5e3, 1e5, 150.0, 900.0};

struct cell_t {
  double x, y, p, T;
};

class EqbRamp : public EqbRun {
 protected:
  EqbRamp() : EqbRun("eqbramp") {}

  std::vector<cell_t> run(int nx, int ny, time_march_e march, std::vector<std::string> args)
  {
    declare_gas(kRampGrid, kRampGrid.n);
    g_spatial_order = 2;
    g_steps = 0;
    g_iterations = 20000;
    g_time_march = march;
    g_convection_flux = CONVECTION_FLUX_AUSM_UP;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    g_freestream.p = {kP1, 1};
    g_freestream.T = {kT1, 1};
    g_freestream.mach = {5.0, 1};
    args.insert(args.end(), {"-iteration.convergence", "-8", "-inviscid"});
    system_t* sys = flow(args);
    if (!sys) return {};
    const std::map<std::string, std::int32_t> types = {{"xmin", BC_FIXED}, {"xmax", BC_EXTRAP}, {"ymin", BC_IMPERMEABLE_WALL},
                                                       {"ymax", BC_EXTRAP}, {"zmin", BC_2D},     {"zmax", BC_2D}};
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = types.at(bc_get(b)->name);
    solver_test::write_wedge_grid(dir_ + "/ramp", nx, ny, kRamp);
    EXPECT_EQ(read(dir_ + "/ramp"), 1);
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    EXPECT_EQ(solver_finite_volume_loop(setup), 1);
    // Every own cell's centroid, pressure and temperature from the run's gas.
    const eos_t* eos = eos_get(static_cast<std::uint32_t>(g_eos_index));
    std::vector<double> mine;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double* s = q.of(c);
        const double r = s[0], e = s[4] / r - 0.5 * (s[1] * s[1] + s[2] * s[2] + s[3] * s[3]) / (r * r);
        mine.insert(mine.end(), {g.of(c)[ZONE_CELL_X], g.of(c)[ZONE_CELL_X + 1], eos->p_repsilon(eos, r, e),
                                 eos->T_repsilon(eos, r, e)});
      }
    }
    const std::vector<double> all = solver_test::gather_all(mine);
    std::vector<cell_t> cells;
    for (std::size_t i = 0; i + 3 < all.size(); i += 4) cells.push_back({all[i], all[i + 1], all[i + 2], all[i + 3]});
    return cells;
  }

  static void expect_oblique_shock(const std::vector<cell_t>& cells, int nx, const char* what)
  {
    SCOPED_TRACE(what);
    const double slope = std::tan(kRamp * kDeg), shock = std::tan(kBeta * kDeg);
    const double p_mid = 0.5 * kP1 * (1.0 + kPressureRatio);
    std::map<int, std::vector<cell_t>> columns;
    for (const cell_t& c : cells) columns[static_cast<int>(std::floor(c.x * nx))].push_back(c);
    double sum_angle = 0.0;
    int n_angle = 0;
    for (auto& [i, column] : columns) {
      if ((i + 0.5) / nx < 0.4) continue;
      std::sort(column.begin(), column.end(), [](const cell_t& a, const cell_t& b) { return a.y > b.y; });
      for (std::size_t k = 1; k < column.size(); ++k) {
        const cell_t &a = column[k - 1], &b = column[k];
        if (a.p < p_mid && b.p >= p_mid) {
          sum_angle += std::atan2(a.y + (p_mid - a.p) / (b.p - a.p) * (b.y - a.y), a.x);
          ++n_angle;
          break;
        }
      }
    }
    ASSERT_GT(n_angle, 10);
    const double beta = sum_angle / n_angle / kDeg;
    EXPECT_NEAR(beta, kBeta, 0.5);
    double p = 0.0, T = 0.0;
    int n = 0;
    for (const cell_t& c : cells) {
      const double across = (c.y - c.x * slope) / (c.x * (shock - slope));
      if (c.x < 0.5 || across < 0.6 || across > 0.85) continue;
      p += c.p, T += c.T, ++n;
    }
    ASSERT_GT(n, 8);
    EXPECT_NEAR(p / n / kP1, kPressureRatio, 0.01 * kPressureRatio);
    EXPECT_NEAR(T / n / kT1, kTemperatureRatio, 0.01 * kTemperatureRatio);
    if (g_world_rank == 0)
      std::printf("eqb ramp %s: beta %.3f deg, p2/p1 %.4f, T2/T1 %.4f (%d cells)\n", what, beta, p / n / kP1,
                  T / n / kT1, n);
  }
};

TEST_F(EqbRamp, EveryMarchGivesTheObliqueShockOnTables)
{
  struct case_t {
    time_march_e march;
    std::vector<std::string> args;
    const char* name;
  };
  const std::vector<case_t> cases = {
      {TIME_MARCH_EXPLICIT_RK3, {"-time.step", "1.5", "1", "cfl.linear", "1.5"}, "explicit.rk3"},
      {TIME_MARCH_IMPLICIT_PGS, {"-time.step", "5", "50", "cfl.linear", "50"}, "implicit.pgs"},
      {TIME_MARCH_IMPLICIT_PETSC, {"-time.step", "5", "50", "cfl.linear", "50"}, "implicit.petsc"},
  };
  const int nx = 90, ny = 60;
  for (const case_t& c : cases) {
    const std::vector<cell_t> cells = run(nx, ny, c.march, c.args);
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(nx * ny)) << c.name;
    expect_oblique_shock(cells, nx, c.name);
    TearDown();
    SetUp();
  }
}

// ---- conduction between isothermal walls ----------------------------------------------

constexpr double kWallCold = 300.0, kWallHot = 700.0, kGapP = 2e3, kGap = 0.01;
const eqb_gas::grid_t kConductionGrid{101, 2e2, 1e4, 50.0, 1000.0};

struct gap_cell_t {
  double x, T, p, speed;
};

class EqbConduction : public EqbRun {
 protected:
  EqbConduction() : EqbRun("eqbcond") {}

  // The state of an nx-cell gap after `iterations` implicit iterations;
  // every own cell's x, T, p and speed. The reference velocity of the
  // AUSM+-up low-Mach scaling is that of the gas's conduction-driven flow.
  std::vector<gap_cell_t> run(int nx, int iterations)
  {
    g_system_viscous = 1;
    declare_gas(kConductionGrid, kConductionGrid.n);
    g_spatial_order = 2;
    g_steps = 0;
    g_iterations = static_cast<std::uint32_t>(iterations);
    g_time_march = TIME_MARCH_IMPLICIT_PETSC;
    g_convection_flux = CONVECTION_FLUX_AUSM_UP;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    g_reference_velocity = 100.0;
    g_freestream.p = {kGapP, 1};
    g_freestream.T = {0.5 * (kWallCold + kWallHot), 1};
    g_freestream.mach = {0.0, 1};
    system_t* sys = flow({"-time.step", "10", "20", "cfl.linear", "1e5", "-iteration.convergence", "-16", "-viscous"},
                         "--system -type eqb.viscous");
    if (!sys) return {};
    const std::map<std::string, std::pair<std::int32_t, double>> walls = {{"xmin", {BC_NOSLIP_WALL, kWallCold}},
                                                                          {"xmax", {BC_NOSLIP_WALL, kWallHot}}};
    for (std::uint32_t b = 0; b < bc_count(); ++b) {
      const auto wall = walls.find(bc_get(b)->name);
      bc_get(b)->type = wall == walls.end() ? BC_SYMMETRY : wall->second.first;
      if (wall != walls.end()) bc_get(b)->param.T = {wall->second.second, 1};
    }
    const double h = kGap / nx;
    zone_env::write_shared(dir_ + "/gap", grid_fixture::make_box(nx, 1, 1, grid_fixture::shape::hexa, {kGap, h, h}),
                           g_world_size);
    EXPECT_EQ(read(dir_ + "/gap"), 1);
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    EXPECT_EQ(solver_finite_volume_loop(setup), 1);
    const eos_t* eos = eos_get(static_cast<std::uint32_t>(g_eos_index));
    std::vector<double> mine;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double* s = q.of(c);
        const double r = s[0], m2 = s[1] * s[1] + s[2] * s[2] + s[3] * s[3];
        const double e = s[4] / r - 0.5 * m2 / (r * r);
        mine.insert(mine.end(), {g.of(c)[ZONE_CELL_X], eos->T_repsilon(eos, r, e), eos->p_repsilon(eos, r, e),
                                 std::sqrt(m2) / r});
      }
    }
    const std::vector<double> all = solver_test::gather_all(mine);
    std::vector<gap_cell_t> cells;
    for (std::size_t i = 0; i + 3 < all.size(); i += 4) cells.push_back({all[i], all[i + 1], all[i + 2], all[i + 3]});
    g_reference_velocity = 23.0;
    return cells;
  }
};

// The conduction integral K(T) of the closed-form air from the cold wall.
double conduction_integral(const eos_t* air, const molecular_t* m, double T)
{
  return eqb_gas::conduction_integral(air, m, kGapP, kWallCold, T);
}

struct gap_errors_t {
  double temperature = 0.0, pressure_spread = 0.0, speed = 0.0;
};

// The largest distance of the cells' temperatures from the exact profile,
// the spread of their pressures relative to the mean and their largest
// speed.
gap_errors_t gap_errors(const std::vector<gap_cell_t>& cells)
{
  const eos_t* air = eos_get_by_name("air");
  const molecular_t* m = molecular_get(static_cast<std::uint32_t>(air->molecular));
  const double K_hot = conduction_integral(air, m, kWallHot);
  gap_errors_t e;
  double p_low = cells.front().p, p_high = p_low, p_sum = 0.0;
  for (const gap_cell_t& c : cells) {
    // The temperature whose integral is the linear share of K_hot.
    const double want = K_hot * c.x / kGap;
    double lo = kWallCold, hi = kWallHot;
    for (int i = 0; i < 50; ++i) {
      const double mid = 0.5 * (lo + hi);
      (conduction_integral(air, m, mid) < want ? lo : hi) = mid;
    }
    e.temperature = std::max(e.temperature, std::fabs(c.T - 0.5 * (lo + hi)));
    p_low = std::min(p_low, c.p), p_high = std::max(p_high, c.p), p_sum += c.p;
    e.speed = std::max(e.speed, c.speed);
  }
  e.pressure_spread = (p_high - p_low) / (p_sum / static_cast<double>(cells.size()));
  return e;
}

// The temperature error falls about fourfold per halved cell (the
// scheme's order); the pressure stays uniform and the gas at rest to within
// the error of reconstructing density and internal energy (a pressure
// difference across the faces that the AUSM+-up pressure diffusion
// balances with a flow), which falls as fast.
TEST_F(EqbConduction, TheConductionIntegralIsLinearAcrossTheGap)
{
  struct case_t {
    int nx, iterations;
    double temperature;
  };
  std::vector<gap_errors_t> errors;
  for (const case_t& c : {case_t{24, 2500, 0.35}, case_t{48, 7000, 0.09}}) {
    SCOPED_TRACE(c.nx);
    const std::vector<gap_cell_t> cells = run(c.nx, c.iterations);
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(c.nx));
    const gap_errors_t e = gap_errors(cells);
    EXPECT_LT(e.temperature, c.temperature);
    EXPECT_LT(e.pressure_spread, 2e-3);
    EXPECT_LT(e.speed, 0.3);
    if (g_world_rank == 0)
      std::printf("eqb conduction %d cells: temperature error %.4f K, pressure spread %.2e, speed %.3f m/s\n", c.nx,
                  e.temperature, e.pressure_spread, e.speed);
    errors.push_back(e);
    TearDown();
    SetUp();
  }
  EXPECT_GT(errors[0].temperature / errors[1].temperature, 3.0);
  EXPECT_GT(errors[0].speed / errors[1].speed, 3.0);
}

// ---- a normal shock in equilibrium air ---------------------------------------------------

// Air in chemical equilibrium (five species) tabulated over (p, T) with a
// logarithmic spacing; a Mach 10 stream at 1000 Pa and 300 K.
constexpr double kShockP1 = 1e3, kShockT1 = 300.0, kShockU1 = 3500.0, kShockTmax = 9000.0;

struct jump_t {
  double r, epsilon, p, u;
};

// The equilibrium Rankine-Hugoniot state behind a normal shock in the
// run's gas as the flow kernels see it, in (density, internal energy): mass,
// momentum and total enthalpy of the upstream state (r1, epsilon1, u1)
// kept, the density found where the gas's pressure at the downstream density
// and internal energy is the momentum balance's.
jump_t equilibrium_jump(const eos_t* eos, double r1, double epsilon1, double u1)
{
  const double p1 = eos->p_repsilon(eos, r1, epsilon1), m = r1 * u1;
  const double H = epsilon1 + p1 / r1 + 0.5 * u1 * u1;
  jump_t j{};
  // For the density r: the momentum balance's pressure, the internal energy
  // of the enthalpy balance at it, and the gap of the gas's pressure.
  const auto gap = [&](double r, jump_t* out) {
    const double u = m / r, p = p1 + m * (u1 - u), h = H - 0.5 * u * u;
    double lo = epsilon1, hi = h;
    for (int b = 0; b < 80; ++b) {
      const double mid = 0.5 * (lo + hi);
      (mid + eos->p_repsilon(eos, r, mid) / r < h ? lo : hi) = mid;
    }
    *out = {r, 0.5 * (lo + hi), p, u};
    return eos->p_repsilon(eos, r, out->epsilon) - p;
  };
  double lo = 2.0 * r1, hi = 20.0 * r1;
  const bool rising = gap(hi, &j) > gap(lo, &j);
  for (int b = 0; b < 80; ++b) {
    const double mid = 0.5 * (lo + hi);
    ((gap(mid, &j) < 0.0) == rising ? lo : hi) = mid;
  }
  gap(0.5 * (lo + hi), &j);
  return j;
}

class EqbNormalShock : public EqbRun {
 protected:
  EqbNormalShock() : EqbRun("eqbshock") {}
  void SetUp() override
  {
    EqbRun::SetUp();
    init_registry_init();
    domain_init();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
    mcg_init();
    mcg_specie_init();
    mcg_set_switches(mcg_switches_t{0, 0, nullptr});
    hype_mixture_install(hype_mixture_mcg_ops());
  }
  void TearDown() override
  {
    hype_mixture_install(nullptr);
    mcg_dealloc();
    mcg_specie_dealloc();
    mcg_set_switches(mcg_switches_t{});
    EqbRun::TearDown();
    domain_free();
    init_registry_free();
  }

  // The tables of equilibrium air, made on the master into a folder as a
  // creation run does, then read back by every rank; the tabulated gas on
  // them. Its registry index, or -1.
  static int declare_mixture()
  {
    mcg_setup_t o;
    o.id = unique_next_id();
    o.name = "air";
    o.composition = "N2=0.767, O2=0.233, NO=0, N=0, O=0, ";
    o.ns = 5;
    o.kinetics = MCG_KINETICS_NONE;
    return mcg_setup(o);
  }

  // The plotted mass fraction (code 24) of a species at node n.
  static double species_fraction(const zone_t* zone, std::uint32_t n, const char* species)
  {
    plot_variable_t item{};
    item.code = 24;
    std::snprintf(item.variable, sizeof(item.variable), "%s", species);
    EXPECT_EQ(plot_equilibrium_species_bind(&item), 1);
    return plot_species_mass_fraction(zone, n, item);
  }

  int declare_equilibrium_air()
  {
    if (!declare_mixture()) return -1;
    const std::string folder = dir_ + "/tables";
    hype_table_request_t create;
    create.text = "--tabulate -type create -pT.chemistry";
    create.type = "create";
    create.keyword = "-pT.chemistry";
    create.groups = {"-name p -n 40 -min 300 -max 4e5 ", "-name T -n 160 -min 100 -max 9000 "};
    create.key = folder;
    create.distribution = "log";
    create.has_distribution = true;
    if (g_world_rank == 0) {
      std::filesystem::create_directories(folder);
      testing::internal::CaptureStdout();
      hype_table_run_request(create);
      testing::internal::GetCapturedStdout();
    }
    int made = g_world_rank == 0 ? g_run.finished_early : 0;
    MPI_Bcast(&made, 1, MPI_INT, 0, MPI_COMM_WORLD);
    g_run.finished_early = 0;
    if (!made) return -1;
    while (hype_table_count() > 0) hype_table_remove_last();
    hype_table_request_t read;
    read.text = "--tabulate -type read.kavex";
    read.type = "read.kavex";
    read.key = folder;
    if (hype_table_run_request(read) != 1) return -1;
    if (!eos_table_parse(unique_next_id(), "tab", -1, "--equation.of.state -name tab -type eos.table")) return -1;
    const eos_t* e = eos_get_by_name("tab");
    return e ? static_cast<int>(e->index) : -1;
  }
};

// A Mach 10 shock standing at x = 0.5 of a tube between a supersonic inflow
// and an outflow at the equilibrium downstream pressure, by each AUSM flux:
// steady by the PETSc march, the shock stays where it stood, every cell away
// from it keeps the mass flux and the total enthalpy of the inflow, the
// downstream state is the equilibrium jump of the tables' gas, far cooler
// than the perfect gas's. The species mass fractions of the plots (code 24)
// are the tables' at the nodes' pressure and temperature: oxygen whole
// upstream, partly dissociated behind the shock, the fractions summing to 1.
TEST_F(EqbNormalShock, KeepsMassFluxAndEnthalpyAndCoolsBelowThePerfectGas)
{
  const int tab = declare_equilibrium_air();
  ASSERT_GE(tab, 0);
  const eos_t* eos = eos_get(static_cast<std::uint32_t>(tab));
  // The inflow as the kernels see it, and its jump.
  const double r1 = eos->r(eos, kShockP1, kShockT1), epsilon1 = eos->epsilon_pT(eos, kShockP1, kShockT1);
  const double H1 = epsilon1 + eos->p_repsilon(eos, r1, epsilon1) / r1 + 0.5 * kShockU1 * kShockU1;
  const jump_t j = equilibrium_jump(eos, r1, epsilon1, kShockU1);
  const double T2_jump = eos->T_repsilon(eos, j.r, j.epsilon);
  // The perfect gas's jump at the inflow's Mach number.
  const double c1 = eos->c_repsilon(eos, r1, epsilon1), M2 = kShockU1 * kShockU1 / (c1 * c1), g = 1.4;
  const double T2_perfect = kShockT1 * (2.0 * g * M2 - (g - 1.0)) * ((g - 1.0) * M2 + 2.0) / ((g + 1.0) * (g + 1.0) * M2);
  const mcg_t* gas = mcg_get(0);
  ASSERT_NE(gas, nullptr);
  const std::uint32_t o2 = mcg_find_specie(gas, "O2");
  ASSERT_NE(o2, MCG_NONE);

  const int nx = 80;
  const double h = 1.0 / nx;
  for (const convection_flux_e flux : {CONVECTION_FLUX_AUSM_UP, CONVECTION_FLUX_AUSM_DV}) {
    SCOPED_TRACE(static_cast<int>(flux));
    g_eos_index = tab;
    g_spatial_order = 2;
    g_steps = 0;
    g_iterations = 3000;
    g_time_step_reduction = 5;
    g_time_march = TIME_MARCH_IMPLICIT_PETSC;
    g_convection_flux = flux;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    g_freestream.p = {kShockP1, 1};
    g_freestream.T = {kShockT1, 1};
    g_freestream.u = {kShockU1, 1}, g_freestream.v = {0.0, 1}, g_freestream.w = {0.0, 1};
    init_registry_t behind{};
    behind.param = g_freestream;
    behind.param.p = {j.p, 1};
    behind.param.T = {T2_jump, 1};
    behind.param.u = {j.u, 1};
    ASSERT_NE(init_registry_add(unique_next_id(), "behind", &behind), nullptr);
    domain_t box{};
    domain_defaults(&box);
    box.init = init_registry_get(init_registry_count() - 1);
    box.min[0] = 0.5;
    ASSERT_NE(domain_add(unique_next_id(), "downstream", &box), nullptr);
    system_t* sys = flow({"-limiter", "venka.3d", "-time.step", "2", "100", "cfl.linear", "50",
                          "-iteration.convergence", "-10", "-inviscid"});
    ASSERT_NE(sys, nullptr);
    for (std::uint32_t b = 0; b < bc_count(); ++b) {
      const std::string name = bc_get(b)->name;
      bc_get(b)->type = name == "xmin" ? BC_FIXED : name == "xmax" ? BC_OUTLET : BC_SYMMETRY;
      if (name == "xmax") bc_get(b)->param.p = {j.p, 1};
    }
    zone_env::write_shared(dir_ + "/tube", grid_fixture::make_box(nx, 1, 1, grid_fixture::shape::hexa, {1.0, h, h}),
                           g_world_size);
    ASSERT_EQ(read(dir_ + "/tube"), 1);
    const int setup = solver_finite_volume_setup(nullptr);
    ASSERT_EQ(setup, 1);
    ASSERT_EQ(solver_finite_volume_loop(setup), 1);

    std::vector<double> mine;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
      const zone_cell_geometry_t cg = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double* s = q.of(c);
        const double r = s[0], u = s[1] / r, e = s[4] / r - 0.5 * u * u;
        const double p = eos->p_repsilon(eos, r, e);
        mine.insert(mine.end(), {cg.of(c)[ZONE_CELL_X], r * u, s[4] / r + p / r, p, eos->T_repsilon(eos, r, e)});
      }
    }
    const std::vector<double> all = solver_test::gather_all(mine);
    ASSERT_EQ(all.size(), 5u * nx);
    double worst_flux = 0.0, worst_H = 0.0, p2 = 0.0, T2 = 0.0, shock = 0.0;
    int behind_cells = 0;
    for (std::size_t i = 0; i < all.size(); i += 5) {
      const double x = all[i];
      if (all[i + 3] < 0.5 * j.p) shock = std::max(shock, x + 0.5 * h);
      if (std::fabs(x - 0.5) < 3.0 * h) continue;
      worst_flux = std::max(worst_flux, std::fabs(all[i + 1] / (r1 * kShockU1) - 1.0));
      worst_H = std::max(worst_H, std::fabs(all[i + 2] / H1 - 1.0));
      if (x > 0.7) p2 += all[i + 3], T2 += all[i + 4], ++behind_cells;
    }
    p2 /= behind_cells, T2 /= behind_cells;
    EXPECT_NEAR(shock, 0.5, 2.0 * h);
    EXPECT_LT(worst_flux, 5e-3);
    EXPECT_LT(worst_H, 5e-3);
    EXPECT_NEAR(p2 / j.p, 1.0, 1e-2);
    EXPECT_NEAR(T2 / T2_jump, 1.0, 1e-2);
    EXPECT_LT(T2, 0.8 * T2_perfect);

    // Code 24 at the nodes of the uniform states.
    double sums[4] = {0.0, 0.0, 0.0, 0.0};  // upstream O2, its count, downstream O2 and the fractions' sum
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
        const double x = zone_node_xyz(zone, n)[0];
        if (x > 0.2 && x < 0.3) {
          sums[0] += species_fraction(zone, n, "O2"), sums[1] += 1.0;
        } else if (x > 0.7 && x < 0.8) {
          const double Y = species_fraction(zone, n, "O2");
          EXPECT_NEAR(Y, hype_table_interpolate_2d(hype_table_cy_find(o2), p2, T2), 1e-4) << x;
          double sum = 0.0;
          for (std::uint32_t sp = 0; sp < gas->ns; ++sp) sum += species_fraction(zone, n, gas->species[sp].name);
          EXPECT_NEAR(sum, 1.0, 1e-9) << x;
          sums[2] = std::max(sums[2], Y);
        }
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, sums, 3, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    ASSERT_GT(sums[1], 0.0);
    EXPECT_NEAR(sums[0] / sums[1], 0.233, 1e-3);
    if (g_world_rank == 0)
      std::printf("eqb normal shock (flux %d): shock at %.4f, mass flux %.1e, H %.1e; p2 %.1f (jump %.1f), T2 %.1f K "
                  "(jump %.1f K, perfect gas %.1f K)\n",
                  static_cast<int>(flux), shock, worst_flux, worst_H, p2, j.p, T2, T2_jump, T2_perfect);
    TearDown();
    SetUp();
    ASSERT_EQ(declare_equilibrium_air(), tab);
    eos = eos_get(static_cast<std::uint32_t>(tab));
    gas = mcg_get(0);
  }
}

// Code 24 names a species whose mass-fraction table was not made: refused
// with message 66 naming the table.
TEST_F(EqbNormalShock, ASpeciesWithoutItsTableIsRefused)
{
  ASSERT_EQ(declare_mixture(), 1);
  plot_variable_t item{};
  item.code = 24;
  std::snprintf(item.variable, sizeof(item.variable), "%s", "NO");
  testing::internal::CaptureStderr();
  EXPECT_EQ(plot_equilibrium_species_bind(&item), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("The cY table NO_pT does not exist, create tables once again"),
            std::string::npos);
}

}  // namespace
