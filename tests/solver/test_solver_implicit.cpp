// Whole steady runs of the implicit sweep marches, through the finite-volume
// set-up and loop, on 1 and 4 ranks: supersonic flow over a wedge (ramp)
// from its leading edge, on a small grid one cell thick. Each implicit run
// must reach the explicit run's answer with the same flux (the Jacobian
// changes the path, never the converged state) in far fewer iterations, and
// the answer must hold the oblique-shock pressure ratio (gamma 1.4):
//   Mach 5, 15 deg: beta = 24.322 deg, p2 / p1 = 4.7808, rho2 / rho1 = 2.7535
//   Mach 2, 10 deg: beta = 39.314 deg, p2 / p1 = 1.7066
#include <gtest/gtest.h>
#include <petscsys.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/global.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/bc_mf_dispatch.h"
#include "models/sys_mf.h"
#include "solver/solver.h"
#include "solver/solver_outputs.h"
#include "solver/system_petsc.h"
#include "numerics/axis.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"
#include "zone/movement_nodes.h"

#include "models/sys_mf_implicit.h"
#include "solver/petsc.h"
#include "solver/line_search.h"

#include "movement_fixture.h"
#include "petsc_rows.h"
#include "solver_support.h"
#include "whole_run.h"
#include "support/run_command.h"
#include "wedge_grid.h"
#include "support/petsc_environment.h"

namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr int kNx = 40, kNy = 40;
constexpr double kP1 = 1e4, kT1 = 300.0;
// A run that ends here has not met its convergence criterion.
constexpr std::uint32_t kIterationLimit = 3000;

// The oblique shock of a wedge: its published angle and jumps.
// PETSc, as the program starts it when it reads its "--petsc" lines (the
// PETSc march below solves through it).
const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment());

struct wedge_t {
  double mach, angle, beta, pressure_ratio, density_ratio;
};
constexpr wedge_t kMach5Ramp{5.0, 15.0, 24.322, 4.7808, 2.7535};
constexpr wedge_t kMach2Wedge{2.0, 10.0, 39.314, 1.7066, 0.0};

// The Rankine-Hugoniot jumps across a shock of normal Mach number Mn
// (gamma 1.4): an independent check of the published ratios.
double pressure_jump(double mn) { return 1.0 + 2.8 / 2.4 * (mn * mn - 1.0); }
double density_jump(double mn) { return 2.4 * mn * mn / (0.4 * mn * mn + 2.0); }

struct cell_t {
  double x, y, p, rho, u, w;
};

struct march_t {
  time_march_e march;
  convection_flux_e flux;
  convection_jacobian_e jacobian;
  std::vector<std::string> ramp;  // "-time.step" start steps law end
  double speedup;                 // the implicit run takes under 1/speedup of the explicit iterations
  bool precondition = false;      // "-precondition" (low Mach number)
  std::uint32_t sweeps = 6;       // "-sweeps": point-implicit sweeps per iteration
};

// A run in physical time: dual time stepping, `steps` steps of `dt`, at
// most `inner` iterations each, the free stream moving at U - grid_speed
// along x and, when grid_speed is not 0, the grid translating with it.
struct physical_t {
  double dt;
  std::int32_t steps, inner;
  double grid_speed;
};

struct result_t {
  std::vector<cell_t> cells;  // ordered by position, the same on any rank count
  std::uint32_t iterations = 0;
  std::map<std::uint32_t, std::uint32_t> inner;  // physical step -> its iterations
};

class ImplicitWedge : public solver_test::WholeRun {
 protected:
  ImplicitWedge() : WholeRun("implicit_wedge") {}

  // One whole steady run to 8 decades, second order; the state is then
  // freed so that the next run starts afresh.
  result_t run(const wedge_t& wedge, const march_t& m, const physical_t* physical = nullptr)
  {
    system_t* sys = prepare(wedge, m, physical);
    if (!sys) return {};
    const unsigned before = g_run.iteration_count;
    g_solver.report.dualtime = 0.0;
    if (physical) {
      inner_iterations_.clear();
      chained_hook_ = sys->update_iteration;
      sys->update_iteration = count_inner_iterations;
    }
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    EXPECT_EQ(solver_finite_volume_loop(setup), 1);
    result_t r{gather(sys), g_run.iteration_count - before};
    r.inner = inner_iterations_;
    if (physical) movement_free(&motion_);
    TearDown();
    SetUp();
    return r;
  }

  // The settings, system, boundaries and grid of a wedge run (in dual time
  // on a translating grid with `physical`).
  system_t* prepare(const wedge_t& wedge, const march_t& m, const physical_t* physical = nullptr)
  {
    int molecular = -1;
    if (viscous_) {
      // A constant viscosity and conductivity, large enough for the
      // viscous terms to weigh in the residual.
      molecular_param_t none[MOLECULAR_PARAM_COUNT] = {};
      EXPECT_NE(molecular_add(
                    unique_next_id(), "constant", none,
                    [](const eos_t*, const molecular_t*, double, double, double) { return 1e-3; },
                    [](const eos_t*, const molecular_t*, double, double, double, double) { return 1.4; },
                    [](const eos_t*, const molecular_t*, double, double) { return 1e-3; },
                    [](const eos_t*, const molecular_t*, double, double) { return 1.4; },
                    [](const molecular_t*, std::FILE*) { return 1; }),
                nullptr);
      molecular = 0;
    }
    EXPECT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", molecular, "--equation.of.state"), 1);
    g_eos_index = 0;
    g_spatial_order = order_;
    g_steps = 0;
    g_iterations = kIterationLimit;
    g_time_march = m.march;
    g_sweeps = m.sweeps;
    g_convection_flux = m.flux;
    g_convection_jacobian = m.jacobian;
    g_freestream.p = {kP1, 1};
    g_freestream.T = {kT1, 1};
    g_freestream.mach = {wedge.mach, 1};
    g_precondition = m.precondition ? 1 : 0;
    if (m.precondition) g_reference_velocity = wedge.mach * std::sqrt(1.4 * 287.22 * kT1);
    if (physical) {
      g_dual_time = 1;
      g_dt = physical->dt;
      g_steps = physical->steps;
      g_iterations = physical->inner;
      g_moving_grid = physical->grid_speed != 0.0 ? 1 : 0;
      g_freestream.mach = {0.0, 0};
      g_freestream.u = {wedge.mach * std::sqrt(1.4 * 287.22 * kT1) - physical->grid_speed, 1};
      g_freestream.v = {0.0, 1};
      g_freestream.w = {0.0, 1};
    }
    std::vector<std::string> args = {"-time.step"};
    args.insert(args.end(), m.ramp.begin(), m.ramp.end());
    args.insert(args.end(), system_options_.begin(), system_options_.end());
    args.insert(args.end(), {"-iteration.convergence", decades_, viscous_ ? "-viscous" : "-inviscid"});
    system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                                viscous_ ? "--system -type ideal.gas.mf.viscous" : "--system -type ideal.gas.mf.inviscid",
                                args);
    EXPECT_NE(sys, nullptr);
    if (!sys) return nullptr;
    bc_mf_install_dispatch(sys);
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = boundaries_.at(bc_get(b)->name);
    solver_test::write_wedge_grid(dir_ + "/wedge", kNx, kNy, wedge.angle);
    EXPECT_EQ(g_moving_grid ? read_translating(dir_ + "/wedge", -physical->grid_speed) : read(dir_ + "/wedge"), 1);
    if (inactive_axis_ >= 0) g_axis_active.axis[inactive_axis_] = 0;
    return sys;
  }

  // The grid read as one cluster translating at (speed, 0, 0) from time 0.
  int read_translating(const std::string& prefix, double speed)
  {
    fresh_movement(&motion_);
    movement_law_t* velocity = add_record(&motion_.laws, MOVEMENT_LAW_VELOCITY, 0.0, 1e9);
    velocity->start.velocity[0] = velocity->end.velocity[0] = speed;
    return read_moving(prefix, &motion_);
  }

  // Records how many iterations each physical step ran.
  static success_t count_inner_iterations()
  {
    std::uint32_t& n = inner_iterations_[g_solver.report.step];
    n = std::max(n, g_solver.report.iteration);
    return chained_hook_ ? chained_hook_() : success_t{1};
  }

  // Every own cell's centroid, pressure, density and x-velocity, on every
  // rank, ordered by position.
  static std::vector<cell_t> gather(system_t* sys)
  {
    const std::vector<double> rho = solver_test::own_cells_xy_p(
        sys, [](const eos_t*, const double* s, double) { return s[0]; });
    const std::vector<double> u = solver_test::own_cells_xy_p(
        sys, [](const eos_t*, const double* s, double) { return s[1] / s[0]; });
    const std::vector<double> w = solver_test::own_cells_xy_p(
        sys, [](const eos_t*, const double* s, double) { return s[3]; });
    std::vector<cell_t> cells;
    for (std::size_t i = 0; i + 3 < rho.size(); i += 4)
      cells.push_back({rho[i], rho[i + 1], rho[i + 2], rho[i + 3], u[i + 3], w[i + 3]});
    std::sort(cells.begin(), cells.end(), [](const cell_t& a, const cell_t& b) {
      return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    return cells;
  }

  // The largest difference of pressure (relative to p1) and density
  // (relative to rho1) between two converged fields of the same grid.
  static double largest_difference(const result_t& a, const result_t& b, double rho1)
  {
    double worst = 0.0;
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
      worst = std::max(worst, std::fabs(a.cells[i].p - b.cells[i].p) / kP1);
      worst = std::max(worst, std::fabs(a.cells[i].rho - b.cells[i].rho) / rho1);
    }
    return worst;
  }

  // The mean pressure and density ratios of the uniform region behind the
  // shock, clear of the smeared shock and of the leading edge.
  static void uniform_region(const wedge_t& w, const result_t& r, double* p_ratio, double* rho_ratio)
  {
    const double slope = std::tan(w.angle * kDeg), shock = std::tan(w.beta * kDeg);
    const double rho1 = kP1 / (287.22 * kT1);
    double p = 0.0, rho = 0.0;
    int n = 0;
    for (const cell_t& c : r.cells) {
      const double across = (c.y - c.x * slope) / (c.x * (shock - slope));
      if (c.x < 0.5 || across < 0.15 || across > 0.6) continue;
      p += c.p, rho += c.rho, ++n;
    }
    ASSERT_GT(n, 10);
    *p_ratio = p / n / kP1;
    *rho_ratio = rho / n / rho1;
  }

  // Runs the explicit reference and each implicit march: every run meets
  // its convergence criterion, every implicit answer equals the explicit
  // one (the same flux) and takes fewer iterations than the march's bound.
  // Returns the explicit result.
  result_t compare(const wedge_t& wedge, const march_t& reference, const std::vector<march_t>& marches,
                   const std::vector<const char*>& names)
  {
    const result_t explicit_run = run(wedge, reference);
    EXPECT_EQ(explicit_run.cells.size(), static_cast<std::size_t>(kNx * kNy));
    EXPECT_LT(explicit_run.iterations, kIterationLimit);
    const double rho1 = kP1 / (287.22 * kT1);
    for (std::size_t k = 0; k < marches.size(); ++k) {
      const result_t implicit_run = run(wedge, marches[k]);
      EXPECT_EQ(implicit_run.cells.size(), explicit_run.cells.size()) << names[k];
      if (implicit_run.cells.size() != explicit_run.cells.size()) continue;
      const double difference = largest_difference(explicit_run, implicit_run, rho1);
      EXPECT_LT(difference, 1e-6) << names[k];
      EXPECT_LT(marches[k].speedup * implicit_run.iterations, explicit_run.iterations) << names[k];
      if (g_world_rank == 0)
        std::printf("M%.0f wedge %s: %u iterations (explicit %u), largest difference %.2e\n", wedge.mach, names[k],
                    implicit_run.iterations, explicit_run.iterations, difference);
    }
    return explicit_run;
  }

  // Supersonic over a ramp: inflow fixed, outflow and top extrapolated.
  std::map<std::string, std::int32_t> boundaries_ = {{"xmin", BC_FIXED},         {"xmax", BC_EXTRAP}, {"ymin", BC_IMPERMEABLE_WALL},
                                                     {"ymax", BC_EXTRAP},        {"zmin", BC_2D},     {"zmax", BC_2D}};
  const char* decades_ = "-8";
  int inactive_axis_ = -1;  // a grid flat in that direction (its momentum left out)
  bool viscous_ = false;    // laminar viscosity
  std::vector<std::string> system_options_;  // more options of the system line
  std::int32_t order_ = 2;
  movement_t motion_{};
  static inline std::map<std::uint32_t, std::uint32_t> inner_iterations_;
  static inline system_iteration_hook_f chained_hook_ = nullptr;
};

TEST(ObliqueShockJumps, PublishedRatiosFollowFromTheNormalMachNumber)
{
  const double mn5 = 5.0 * std::sin(kMach5Ramp.beta * kDeg), mn2 = 2.0 * std::sin(kMach2Wedge.beta * kDeg);
  EXPECT_NEAR(pressure_jump(mn5), kMach5Ramp.pressure_ratio, 1e-3);
  EXPECT_NEAR(density_jump(mn5), kMach5Ramp.density_ratio, 1e-3);
  EXPECT_NEAR(pressure_jump(mn2), kMach2Wedge.pressure_ratio, 1e-3);
}

const std::vector<std::string> kExplicitRamp = {"1.5", "1", "cfl.linear", "1.5"};
const std::vector<std::string> kImplicitRamp = {"1", "20", "cfl.linear", "50"};
// What a user starting a hypersonic case picks: CFL 5 (a first step at CFL
// 10 from the free stream already drives the ramp's wall cells to negative
// pressure, whatever the Jacobian), raised to 100 within ten iterations, and
// two sweeps.
const std::vector<std::string> kHypersonicRamp = {"5", "10", "cfl.exponential", "100"};
constexpr std::uint32_t kHypersonicSweeps = 2;

// Mach 5: the explicit march needs few iterations here (the flow is
// supersonic everywhere, 74 iterations on one rank and on four), the
// point-implicit van Leer sweeps 57 and the matrix-free sweeps 78 with the
// slow ramp; hllc.roe 48 and hllc.davis 49 with the hypersonic settings
// (54 each with the slow ramp and six sweeps), all to the explicit answer.
// Past the start the implicit runs gain about a decade every five
// iterations whatever the CFL above 20 and the Jacobian: the blocks are those
// of the first-order flux while the residual is second order, and a finer
// solve of that first-order system (more sweeps) converges more slowly. At
// first order the HLLC Jacobian is the residual's own and the implicit run
// takes a fifth of the explicit iterations (next test).
// The matrix-free run used to stall above its criterion: the residual
// statistics read the right-hand side after the companion terms had been
// added to it. The HLLC runs used to go non-physical near the outflow: the
// diagonal blocks there exchange rows after the first column of their
// factor, which the sweep's solve paired with the wrong right-hand side
// entries.
TEST_F(ImplicitWedge, Mach5RampImplicitSweepsReachTheExplicitAnswer)
{
  const march_t reference{TIME_MARCH_EXPLICIT_RK3, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kExplicitRamp,
                          1.0};
  const std::vector<march_t> marches = {
      {TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_VANLEER, kImplicitRamp, 1.0},
      {TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_MATRIXFREE, kImplicitRamp, 0.5},
      {TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kHypersonicRamp, 1.4, false,
       kHypersonicSweeps},
      {TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_DAVIS, kHypersonicRamp, 1.4, false,
       kHypersonicSweeps}};
  const result_t r = compare(kMach5Ramp, reference, marches, {"van.leer", "matrix.free", "hllc.roe", "hllc.davis"});
  double p = 0.0, rho = 0.0;
  uniform_region(kMach5Ramp, r, &p, &rho);
  EXPECT_NEAR(p, kMach5Ramp.pressure_ratio, 0.02 * kMach5Ramp.pressure_ratio);
  EXPECT_NEAR(rho, kMach5Ramp.density_ratio, 0.02 * kMach5Ramp.density_ratio);
  if (g_world_rank == 0) std::printf("M5 ramp: p2/p1 %.4f, rho2/rho1 %.4f\n", p, rho);
}

// First order, Mach 5: the blocks are the exact derivatives of the residual
// with the wave speeds frozen, so past the start the implicit runs gain about
// a decade per iteration: hllc.roe and hllc.davis take 18 and 19 iterations with
// the hypersonic ramp and six sweeps, the explicit march 94 (one rank and four).
TEST_F(ImplicitWedge, Mach5RampFirstOrderHllcSweepsTakeAFifthOfTheExplicitIterations)
{
  order_ = 1;
  const march_t reference{TIME_MARCH_EXPLICIT_RK3, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kExplicitRamp,
                          1.0};
  const std::vector<march_t> marches = {
      {TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kHypersonicRamp, 4.5},
      {TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_DAVIS, kHypersonicRamp, 4.5}};
  compare(kMach5Ramp, reference, marches, {"hllc.roe first order", "hllc.davis first order"});
}

// Mach 2 (one rank): explicit 167 iterations; point-implicit hllc.roe and
// hllc.davis 46, van.leer 62, rossow.low.mach 46; matrix-free 137 (its
// scalar dissipation limits it).
TEST_F(ImplicitWedge, Mach2WedgeImplicitSweepsReachTheExplicitAnswer)
{
  const march_t reference{TIME_MARCH_EXPLICIT_RK3, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kExplicitRamp,
                          1.0};
  const std::vector<march_t> marches = {
      {TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp, 2.0},
      {TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_DAVIS, kImplicitRamp, 2.0},
      {TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_VANLEER, kImplicitRamp, 2.0},
      {TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_ROSSOW_LOWMACH, kImplicitRamp, 2.0},
      {TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_MATRIXFREE, kImplicitRamp, 1.0},
      {TIME_MARCH_IMPLICIT_PETSC, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp, 2.0}};
  const result_t r = compare(kMach2Wedge, reference, marches,
                             {"hllc.roe", "hllc.davis", "van.leer", "rossow.low.mach", "matrix.free", "petsc hllc.roe"});
  double p = 0.0, rho = 0.0;
  uniform_region(kMach2Wedge, r, &p, &rho);
  EXPECT_NEAR(p, kMach2Wedge.pressure_ratio, 0.02 * kMach2Wedge.pressure_ratio);
  if (g_world_rank == 0) std::printf("M2 wedge: p2/p1 %.4f\n", p);
}

// Every multi-stage implicit march reaches the explicit answer of the Mach 2
// wedge, with the sweeps and with PETSc, in under half the explicit
// iterations (one rank: b2 34, rk3.Q 51, rk3.R 31, rk4.Q 46, rk4.R 24, rk5.R
// 25, heun 44, against 167). The four-stage R march used to replace the state
// by a quarter of its increment and stop at its first stage.
TEST_F(ImplicitWedge, Mach2WedgeEveryImplicitStageMarchReachesTheExplicitAnswer)
{
  const march_t reference{TIME_MARCH_EXPLICIT_RK3, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kExplicitRamp,
                          1.0};
  std::vector<march_t> marches;
  std::vector<const char*> names;
  const std::pair<time_march_e, const char*> codes[] = {
      {TIME_MARCH_IMPLICIT_B2_PGS, "implicit.b2.pgs"},         {TIME_MARCH_IMPLICIT_RK3_Q_PGS, "implicit.rk3.Q.pgs"},
      {TIME_MARCH_IMPLICIT_RK3_R_PGS, "implicit.rk3.R.pgs"},   {TIME_MARCH_IMPLICIT_RK4_Q_PGS, "implicit.rk4.Q.pgs"},
      {TIME_MARCH_IMPLICIT_RK4_R_PGS, "implicit.rk4.R.pgs"},   {TIME_MARCH_IMPLICIT_RK5_R_PGS, "implicit.rk5.R.pgs"},
      {TIME_MARCH_IMPLICIT_HEUN_PGS, "implicit.heun.pgs"},     {TIME_MARCH_IMPLICIT_RK3_R_PETSC, "implicit.rk3.R.petsc"},
      {TIME_MARCH_IMPLICIT_RK4_R_PETSC, "implicit.rk4.R.petsc"}, {TIME_MARCH_IMPLICIT_RK5_R_PETSC, "implicit.rk5.R.petsc"},
      {TIME_MARCH_IMPLICIT_B2_PETSC, "implicit.b2.petsc"}};
  for (const auto& [code, name] : codes) {
    marches.push_back({code, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp, 2.0});
    names.push_back(name);
  }
  compare(kMach2Wedge, reference, marches, names);
}

// A Krylov solve that overflows (Richardson with an absurd scale) gives a
// non-finite increment: the positivity control rejects it, every CFL cut
// meets the same fate and the run ends restored with message 134, never
// with a PETSc failure (message 43). The single pass checks the solution it
// would apply, straight from PETSc's array.
TEST_F(ImplicitWedge, NonFiniteKrylovResultCutsTheCflThenRestores)
{
  for (const time_march_e march : {TIME_MARCH_IMPLICIT_PETSC, TIME_MARCH_IMPLICIT_SP_PETSC}) {
    SCOPED_TRACE(march);
    const march_t petsc{march, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp, 1.0};
    system_t* sys = prepare(kMach2Wedge, petsc);
    ASSERT_NE(sys, nullptr);
    ASSERT_EQ(PetscOptionsSetValue(nullptr, "-ksp_type", "richardson"), 0);
    ASSERT_EQ(PetscOptionsSetValue(nullptr, "-ksp_richardson_scale", "1e308"), 0);
    const std::uint32_t saved_reductions = g_time_step_reduction;
    g_time_step_reduction = 3;
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    const std::vector<double> start =
        solver_test::own_cells_xy_p(sys, [](const eos_t*, const double* s, double) { return s[0]; });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int ran = solver_finite_volume_loop(setup);
    g_time_step_reduction = saved_reductions;
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(PetscOptionsClearValue(nullptr, "-ksp_type"), 0);
    EXPECT_EQ(PetscOptionsClearValue(nullptr, "-ksp_richardson_scale"), 0);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(err.find("err 0043"), std::string::npos) << err;
    if (g_world_rank == 0) {
      EXPECT_EQ(kavex_test::count_occurrences(out, "attempting cfl reduction for system: flow"), 2) << out;
      EXPECT_EQ(kavex_test::count_occurrences(out, "flow-field restored to previous available solution"), 1) << out;
    }
    // The state is the start state, bit for bit.
    EXPECT_EQ(solver_test::own_cells_xy_p(sys, [](const eos_t*, const double* s, double) { return s[0]; }), start);
    TearDown();
    SetUp();
  }
}

// "-test.linear.solver" prints the linearized problem's residual after the
// sweeps of every iteration, a finite value below the iteration's residual
// (six sweeps reduce it); a PETSc march keeps that residual in PETSc and
// prints no line (it used to print 0/0).
TEST_F(ImplicitWedge, LinearResidualLineOnlyUnderSweeps)
{
  constexpr std::uint32_t kIterations = 3;
  system_options_ = {"-test.linear.solver"};
  order_ = 1;
  const struct {
    time_march_e march;
    int lines;
  } cases[] = {{TIME_MARCH_IMPLICIT_PGS, kIterations}, {TIME_MARCH_IMPLICIT_PETSC, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.march);
    const march_t m{c.march, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp, 1.0};
    ASSERT_NE(prepare(kMach2Wedge, m), nullptr);
    g_iterations = kIterations;
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    testing::internal::CaptureStdout();
    const int ran = solver_finite_volume_loop(setup);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ran, 1);
    const char* kLine = "\t\tSystem       flow - Linearized problem residual: (";
    if (g_world_rank == 0) {
      EXPECT_EQ(kavex_test::count_occurrences(out, kLine), c.lines) << out;
      for (std::size_t at = out.find(kLine); at != std::string::npos; at = out.find(kLine, at + 1)) {
        double value = 0.0, decades = 0.0;
        ASSERT_EQ(std::sscanf(out.c_str() + at + std::strlen(kLine), "%lf), log: (%lf)", &value, &decades), 2)
            << out.substr(at, 100);
        EXPECT_TRUE(std::isfinite(value) && value > 0.0) << out.substr(at, 100);
        EXPECT_LT(decades, 0.0) << out.substr(at, 100);
      }
    } else {
      EXPECT_EQ(kavex_test::count_occurrences(out, kLine), 0);
    }
    TearDown();
    SetUp();
  }
}

// A Mach 0.05 channel narrowing by 5 % along its length (a ramp of 3
// degrees under a flat top wall): inflow fixed, outflow at the free-stream
// pressure, slip walls, U_ref the free-stream speed. The answer is the
// nearly incompressible one: the outflow velocity follows the channel's
// area, u_out = U / (1 - tan 3 deg), and the pressure drop from inflow to
// outflow is Bernoulli's, rho U^2 / 2 (1 / (1 - tan 3 deg)^2 - 1), about 2 Pa
// where an unpreconditioned scheme's error scales with rho c U (350 Pa).
// Every preconditioned operator reaches it within its criterion: the HLLC
// sweeps (the exact blocks of the preconditioned flux, whose signal speeds
// are slower than sound, hold CFL 10), the PETSc solve of the Davis blocks
// and the Rossow sweeps at CFL 1000; and each answer is the unpreconditioned
// one to a fraction of the dynamic pressure. The preconditioned Roe-Einfeldt
// flux used to be the plain one (its Roe-averaged candidate kept the plain
// sound speed), the Davis flux went non-physical (its speeds lacked the
// preconditioned convective part, (1 + theta) / 2, and left S_L near 0) and
// the Rossow sweeps, whose dissipation is scaled for the preconditioned
// flux, went non-physical against the plain one within 10 iterations.
TEST_F(ImplicitWedge, LowMachChannelEveryPreconditionedOperatorReachesBernoulli)
{
  constexpr wedge_t kLowMachChannel{0.05, 3.0, 0.0, 0.0, 0.0};
  boundaries_ = {{"xmin", BC_INLET},           {"xmax", BC_OUTLET}, {"ymin", BC_IMPERMEABLE_WALL},
                 {"ymax", BC_IMPERMEABLE_WALL}, {"zmin", BC_2D},     {"zmax", BC_2D}};
  decades_ = "-6";
  const std::vector<std::string> kSweepRamp = {"1", "10", "cfl.linear", "5"};
  const std::vector<std::string> kLargeRamp = {"1", "20", "cfl.linear", "1000"};
  const auto preconditioned = [](time_march_e march, convection_flux_e flux, convection_jacobian_e jacobian,
                                 const std::vector<std::string>& ramp) {
    march_t m{march, flux, jacobian, ramp, 1.0};
    m.precondition = true;
    return m;
  };
  struct case_t {
    const char* name;
    march_t march;
    std::uint32_t most;  // iterations
  };
  const case_t cases[] = {
      {"hllc.roe sweeps, no preconditioning",
       {TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp, 1.0}, 400},
      {"hllc.roe sweeps",
       preconditioned(TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kSweepRamp), 400},
      {"hllc.davis sweeps",
       preconditioned(TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_DAVIS, CONVECTION_JACOBIAN_HLLC_DAVIS, kSweepRamp),
       400},
      {"hllc.roe flux, hllc.davis jacobian",
       preconditioned(TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_DAVIS, kSweepRamp),
       400},
      {"hllc.davis, implicit.petsc",
       preconditioned(TIME_MARCH_IMPLICIT_PETSC, CONVECTION_FLUX_HLLC_DAVIS, CONVECTION_JACOBIAN_HLLC_DAVIS,
                      kLargeRamp),
       200},
      {"rossow.low.mach sweeps",
       preconditioned(TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_ROSSOW_LOWMACH, kLargeRamp),
       400},
      {"hllc.davis flux, rossow.low.mach sweeps",
       preconditioned(TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_DAVIS, CONVECTION_JACOBIAN_ROSSOW_LOWMACH,
                      kLargeRamp),
       400},
  };
  const double speed = 0.05 * std::sqrt(1.4 * 287.22 * kT1), rho1 = kP1 / (287.22 * kT1);
  const double contraction = 1.0 / (1.0 - std::tan(3.0 * kDeg));
  const double drop = 0.5 * rho1 * speed * speed * (contraction * contraction - 1.0);
  result_t plain, first_roe, first_davis;
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const result_t r = run(kLowMachChannel, c.march);
    ASSERT_EQ(r.cells.size(), static_cast<std::size_t>(kNx * kNy));
    EXPECT_LT(r.iterations, c.most);
    // Column means of the first and last columns of cells.
    const auto column = [&](std::size_t first) {
      double p = 0.0, u = 0.0;
      for (std::size_t i = first; i < first + kNy; ++i) p += r.cells[i].p, u += r.cells[i].u;
      return std::pair{p / kNy, u / kNy};
    };
    const auto [p_in, u_in] = column(0);
    const auto [p_out, u_out] = column(r.cells.size() - kNy);
    EXPECT_NEAR(u_in / speed, 1.0, 0.01);
    EXPECT_NEAR(u_out / speed, contraction, 0.01);
    EXPECT_NEAR(p_in - p_out, drop, 0.05 * drop);
    if (plain.cells.empty()) plain = r;
    double du = 0.0, dp = 0.0;
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
      du = std::max(du, std::fabs(r.cells[i].u - plain.cells[i].u) / speed);
      dp = std::max(dp, std::fabs(r.cells[i].p - plain.cells[i].p) / (0.5 * rho1 * speed * speed));
    }
    EXPECT_LT(du, 0.04);
    EXPECT_LT(dp, 0.3);
    // Every operator of one flux reaches that flux's answer.
    double same = 0.0;
    if (c.march.precondition) {
      result_t& first = c.march.flux == CONVECTION_FLUX_HLLC_ROE ? first_roe : first_davis;
      if (first.cells.empty()) first = r;
      same = largest_difference(first, r, rho1);
      EXPECT_LT(same, 1e-6);
    }
    if (g_world_rank == 0)
      std::printf("M0.05 channel, %s: %u iterations; u_in/U %.4f u_out/U %.4f (area %.4f); p_in-p_out %.3f Pa "
                  "(Bernoulli %.3f); from the unpreconditioned answer: u %.2e U, p %.2e q; from the first run of "
                  "its flux %.1e\n",
                  c.name, r.iterations, u_in / speed, u_out / speed, contraction, p_in - p_out, drop, du, dp, same);
  }
}

// Galilean invariance in dual time: the Mach 5 ramp run on a grid that
// translates upstream at V (a constant velocity law of its cluster), under a
// free stream of U - V, is the fixed-grid run at U seen from the ground:
// the same pressure and density in every cell of the moving grid and the
// velocities shifted by V, step after step, every physical step meeting its
// convergence criterion (at most 9 of its 30 iterations on one rank); after
// five flow-through times both hold the oblique shock. The moving HLLC flux
// used to miss the star region's pressure work, which left the translated
// run's shock 5 % off the fixed one.
TEST_F(ImplicitWedge, Mach5RampOnATranslatingGridIsTheFixedRampShifted)
{
  const double speed = kMach5Ramp.mach * std::sqrt(1.4 * 287.22 * kT1), shift = 0.25 * speed;
  const march_t dual{TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE,
                     {"20", "1", "cfl.linear", "20"}, 1.0};
  decades_ = "-3";
  const physical_t fixed{6e-5, 48, 30, 0.0};
  physical_t moving = fixed;
  moving.grid_speed = shift;
  const result_t still = run(kMach5Ramp, dual, &fixed);
  const result_t translated = run(kMach5Ramp, dual, &moving);
  ASSERT_EQ(still.cells.size(), static_cast<std::size_t>(kNx * kNy));
  ASSERT_EQ(translated.cells.size(), still.cells.size());
  const double rho1 = kP1 / (287.22 * kT1);
  double difference = 0.0, velocity = 0.0;
  for (std::size_t i = 0; i < still.cells.size(); ++i) {
    difference = std::max(difference, std::fabs(still.cells[i].p - translated.cells[i].p) / kP1);
    difference = std::max(difference, std::fabs(still.cells[i].rho - translated.cells[i].rho) / rho1);
    velocity = std::max(velocity, std::fabs(still.cells[i].u - shift - translated.cells[i].u) / speed);
  }
  EXPECT_LT(difference, 1e-8);
  EXPECT_LT(velocity, 1e-8);
  for (const result_t* r : {&still, &translated}) {
    EXPECT_EQ(r->inner.size(), static_cast<std::size_t>(fixed.steps));
    for (const auto& [step, iterations] : r->inner) EXPECT_LT(iterations, static_cast<std::uint32_t>(fixed.inner)) << step;
  }
  double p = 0.0, rho = 0.0;
  uniform_region(kMach5Ramp, still, &p, &rho);
  if (g_world_rank == 0) {
    std::uint32_t most = 0;
    for (const auto& [step, iterations] : translated.inner) most = std::max(most, iterations);
    std::printf("M5 ramp, grid translating at %.1f m/s: largest difference %.2e (velocity %.2e), %u iterations in %zu "
                "steps (at most %u a step); p2/p1 %.4f rho2/rho1 %.4f\n",
                -shift, difference, velocity, translated.iterations, translated.inner.size(), most, p, rho);
  }
  EXPECT_NEAR(p, kMach5Ramp.pressure_ratio, 0.03 * kMach5Ramp.pressure_ratio);
  EXPECT_NEAR(rho, kMach5Ramp.density_ratio, 0.03 * kMach5Ramp.density_ratio);
}


// ---- the line search -------------------------------------------------------------------

// What the line search measured at each call of its norm: the iteration,
// the norm of b it took, the norm of the first system's residual summed here
// from the right-hand sides of the own cells of every rank, and the first
// system's factor then (the step the last trial moved the state by).
struct merit_record_t {
  std::uint32_t iteration;
  double petsc, cells, step;
};
std::vector<merit_record_t> g_merits;
// The first system's residual of every iteration (the sum of the squares of
// its cells' right-hand sides, as the iteration hooks see it).
std::vector<double> g_residuals;
line_search_petsc_t g_bound{};

double cells_rhs_norm()
{
  system_t* sys = system_get(PARALLEL_SOLVER_FV, 0);
  double sum = 0.0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t rhs = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_RHS);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
      for (int k = 0; k < 5; ++k) sum += rhs.of(c)[k] * rhs.of(c)[k];
  }
  MPI_Allreduce(MPI_IN_PLACE, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  return std::sqrt(sum);
}

success_t recording_norm(double* norm)
{
  const success_t ok = g_bound.rhs_norm(norm);
  g_merits.push_back({g_solver.report.iteration, *norm, cells_rhs_norm(), system_get(PARALLEL_SOLVER_FV, 0)->relax.omega});
  return ok;
}

success_t record_residual()
{
  g_residuals.push_back(system_get(PARALLEL_SOLVER_FV, 0)->res);
  return 1;
}

double merit(double norm) { return 0.5 * norm * norm; }

// The steady run of `m` with the line search as given (off when null),
// every norm it takes and every iteration's residual recorded.
class LineSearchWedge : public ImplicitWedge {
 protected:
  void SetUp() override
  {
    ImplicitWedge::SetUp();
    saved_ = g_line_search;
    g_bound = line_search_bound_petsc();
    line_search_bind_petsc({g_bound.store_rhs, recording_norm});
  }
  void TearDown() override
  {
    line_search_bind_petsc(g_bound);
    g_line_search = saved_;
    ImplicitWedge::TearDown();
  }
  result_t run_searching(const wedge_t& wedge, const march_t& m, const line_search_t* search)
  {
    g_line_search = saved_;
    if (search) g_line_search = *search;
    g_merits.clear();
    g_residuals.clear();
    system_t* sys = prepare(wedge, m);
    if (!sys) return {};
    sys->update_iteration = record_residual;
    const unsigned before = g_run.iteration_count;
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    EXPECT_EQ(solver_finite_volume_loop(setup), 1);
    result_t r{gather(sys), g_run.iteration_count - before};
    TearDown();
    SetUp();
    return r;
  }
  line_search_t saved_{};
};

// One search, as its norm calls show it: the merit at the start, at the full
// step, and (after a backtrack, two tests) at the backtracked step.
struct search_t {
  std::uint32_t iteration;
  std::vector<merit_record_t> calls;
};

std::vector<search_t> searches_of(const std::vector<merit_record_t>& merits)
{
  std::vector<search_t> out;
  for (const merit_record_t& m : merits) {
    if (out.empty() || out.back().iteration != m.iteration) out.push_back({m.iteration, {}});
    out.back().calls.push_back(m);
  }
  return out;
}

// The Mach 5 ramp under "implicit.petsc" from the hypersonic start (CFL 5
// raised to 100 in ten iterations): the plain march overshoots, its
// residual rising in some of the start's iterations (5, 6 and 7 on one rank
// and on four). With "-line.search iters 2" every merit the search takes is
// half the squared norm of the first system's residual over every rank's own
// cells; from iteration 2 on, each search tries the full step first, keeps
// it where the merit falls enough (f <= (1 - 2 alpha) f0: one trial) and
// otherwise backtracks to the minimum of the quadratic, f0 / (f0 + f)
// clamped to [0.1, 0.5], and tests that step: where the full step would
// raise the residual, the searched run's residual falls in every iteration.
// Both runs converge to the same answer.
TEST_F(LineSearchWedge, Mach5RampAcceptsFallingStepsAndBacktracksRisingOnes)
{
  const march_t petsc{TIME_MARCH_IMPLICIT_PETSC, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE,
                      kHypersonicRamp, 1.0};
  const result_t plain = run_searching(kMach5Ramp, petsc, nullptr);
  const std::vector<double> plain_residuals = g_residuals;
  EXPECT_TRUE(g_merits.empty());
  line_search_t search = g_line_search;
  search.enabled = 1;
  search.iterations = 2;
  const result_t searched = run_searching(kMach5Ramp, petsc, &search);
  ASSERT_EQ(plain.cells.size(), static_cast<std::size_t>(kNx * kNy));
  ASSERT_EQ(searched.cells.size(), plain.cells.size());
  EXPECT_LT(plain.iterations, kIterationLimit);
  EXPECT_LT(searched.iterations, kIterationLimit);

  int rises = 0;
  for (std::size_t i = 1; i < plain_residuals.size(); ++i) rises += plain_residuals[i] > plain_residuals[i - 1];
  EXPECT_GT(rises, 0);
  for (std::size_t i = 1; i < g_residuals.size(); ++i) EXPECT_LT(g_residuals[i], g_residuals[i - 1]) << "iteration " << i + 1;

  const std::vector<search_t> searches = searches_of(g_merits);
  ASSERT_EQ(searches.size(), searched.iterations - 1);  // none in the first iteration
  int accepted = 0, backtracked = 0;
  const double alpha = search.alpha;
  for (std::size_t k = 0; k < searches.size(); ++k) {
    const search_t& s = searches[k];
    SCOPED_TRACE(testing::Message() << "iteration " << s.iteration);
    EXPECT_EQ(s.iteration, k + 2);
    for (const merit_record_t& c : s.calls) EXPECT_NEAR(c.petsc, c.cells, 1e-12 * c.cells);
    ASSERT_GE(s.calls.size(), 2u);
    ASSERT_LE(s.calls.size(), 3u);
    const double f0 = merit(s.calls[0].cells), f1 = merit(s.calls[1].cells);
    EXPECT_EQ(s.calls[1].step, 1.0);
    // The merit at the start is the residual this iteration's statistics
    // took (their sum of squares, before the statistics finish it).
    const double squares = s.calls[0].cells * s.calls[0].cells;
    EXPECT_NEAR(squares, g_residuals[s.iteration - 1], 1e-12 * squares);
    if (f1 <= f0 + alpha * (-2.0 * f0)) {
      ++accepted;
      EXPECT_EQ(s.calls.size(), 2u);
    } else {
      ++backtracked;
      ASSERT_EQ(s.calls.size(), 3u);
      const double lambda = std::fmin(0.5, std::fmax(0.1, f0 / (f0 + f1)));
      EXPECT_NEAR(1.0 + s.calls[2].step, lambda, 1e-15);
      // The backtracked step passed the test here: the next iteration
      // starts from it.
      EXPECT_LE(merit(s.calls[2].cells), f0 + alpha * lambda * (-2.0 * f0));
    }
    if (k + 1 < searches.size()) EXPECT_EQ(searches[k + 1].calls[0].cells, s.calls.back().cells);
  }
  EXPECT_GT(accepted, 0);
  EXPECT_GT(backtracked, 0);
  const double rho1 = kP1 / (287.22 * kT1);
  const double difference = largest_difference(plain, searched, rho1);
  EXPECT_LT(difference, 1e-6);
  if (g_world_rank == 0)
    std::printf("M5 ramp implicit.petsc: %u iterations plain (residual rising %d times), %u with the line search "
                "(%d full steps, %d backtracks), largest difference %.2e\n",
                plain.iterations, rises, searched.iterations, accepted, backtracked, difference);
}


}  // namespace

namespace {

// The single-pass PETSc march assembles the same right-hand side straight
// into PETSc's b, inserts the same rows and updates from PETSc's solution:
// the Mach 2 wedge converges to the answer of "implicit.petsc" in as many
// iterations (one rank: 46 with hllc.roe, in three dimensions and as a grid
// flat in z, whose solution blocks leave the z momentum out, and with the
// Rossow low-Mach Jacobian, which solves for primitive increments).
TEST_F(ImplicitWedge, Mach2WedgeSinglePassMatchesThePetscMarch)
{
  struct case_t {
    const char* what;
    convection_jacobian_e jacobian;
    int inactive_axis;  // -1: three dimensions
  };
  const case_t cases[] = {{"hllc.roe", CONVECTION_JACOBIAN_HLLC_ROE, -1},
                          {"hllc.roe, flat in z", CONVECTION_JACOBIAN_HLLC_ROE, 2},
                          {"rossow.low.mach", CONVECTION_JACOBIAN_ROSSOW_LOWMACH, -1}};
  const double rho1 = kP1 / (287.22 * kT1);
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    const march_t petsc{TIME_MARCH_IMPLICIT_PETSC, CONVECTION_FLUX_HLLC_ROE, c.jacobian, kImplicitRamp, 1.0};
    march_t single = petsc;
    single.march = TIME_MARCH_IMPLICIT_SP_PETSC;
    inactive_axis_ = c.inactive_axis;
    const result_t a = run(kMach2Wedge, petsc);
    const result_t b = run(kMach2Wedge, single);
    inactive_axis_ = -1;
    ASSERT_EQ(a.cells.size(), static_cast<std::size_t>(kNx * kNy));
    ASSERT_EQ(b.cells.size(), a.cells.size());
    const double difference = largest_difference(a, b, rho1);
    EXPECT_LT(difference, 1e-8);
    EXPECT_LT(a.iterations, 100u);
    EXPECT_LE(b.iterations, a.iterations + 3);
    EXPECT_GE(b.iterations + 3, a.iterations);
    if (c.inactive_axis >= 0) {
      double w = 0.0;
      for (const cell_t& cell : b.cells) w = std::max(w, std::fabs(cell.w));
      EXPECT_EQ(w, 0.0);
    }
    double p = 0.0, rho = 0.0;
    uniform_region(kMach2Wedge, b, &p, &rho);
    EXPECT_NEAR(p, kMach2Wedge.pressure_ratio, 0.02 * kMach2Wedge.pressure_ratio);
    if (g_world_rank == 0)
      std::printf("M2 wedge %s: implicit.petsc %u iterations, implicit.sp.petsc %u, largest difference %.2e\n", c.what,
                  a.iterations, b.iterations, difference);
  }
}

}  // namespace

namespace {

using cell_values_t = std::map<std::uint32_t, std::array<double, 5>>;

// A smooth field over the wedge's own cells, then the halo exchange.
void smooth_field(system_t* sys)
{
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const double* x = g.of(c) + ZONE_CELL_X;
      const double r = 0.116 * (1.0 + 0.1 * std::sin(3.0 * x[0]) * std::cos(2.0 * x[1]));
      const double u = 690.0 + 40.0 * std::sin(2.0 * x[1]), v = -30.0 * std::cos(3.0 * x[0]), w = 5.0 * x[0] * x[1];
      const double p = 1.0e4 * (1.0 + 0.05 * std::sin(x[0] + 2.0 * x[1]));
      double* s = q.of(c);
      s[0] = r, s[1] = r * u, s[2] = r * v, s[3] = r * w;
      s[4] = p / 0.4 + 0.5 * r * (u * u + v * v + w * w);
    }
  }
  ASSERT_EQ(solver_exchange(SOLVER_EXCHANGE_Q), 1);
}

// The residual of every own cell (by its input number) as the own form
// leaves it in the RHS set after "zone_RHS".
cell_values_t own_form_residual(system_t* sys)
{
  EXPECT_EQ(ZONE_WORKER_RUN(g_designation, zone_PACK, nullptr), 1);
  EXPECT_EQ(solver_exchange(SOLVER_EXCHANGE_PACKED), 1);
  EXPECT_EQ(ZONE_WORKER_RUN(g_designation, zone_timestep, nullptr), 1);
  EXPECT_EQ(ZONE_WORKER_RUN(g_designation, zone_RHS, nullptr), 1);
  cell_values_t out;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t rhs = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_RHS);
    EXPECT_TRUE(rhs);
    if (!rhs) return out;
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      std::array<double, 5>& v = out[zone->grid.uns.cell.data[c].orig];
      for (int k = 0; k < 5; ++k) v[k] = rhs.of(c)[k];
    }
  }
  return out;
}

// The blocks the single pass added into the mapped b (width 4 or 5), read
// before the solve gives b back; the dropped momentum of a 4-block is NaN.
cell_values_t single_pass_rhs(system_t* sys, int dropped)
{
  zone_worker_t w{};
  EXPECT_EQ(system_petsc_single_pass_init(&w, sys), 1);
  EXPECT_EQ(zone_worker_run_petsc("zone_petsc_single_pass", __FILE__, __LINE__, g_designation, zone_petsc_single_pass,
                                  nullptr),
            1);
  cell_values_t out;
  const double* b = sys->b_loc ? sys->b_loc[0] : nullptr;
  EXPECT_NE(b, nullptr);
  const std::uint32_t width = dropped ? 4 : 5;
  for (std::uint32_t z = 0; b && z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const uns_cell_t& cell = zone->grid.uns.cell.data[c];
      std::array<double, 5>& v = out[cell.orig];
      for (int k = 0, j = 0; k < 5; ++k) v[k] = dropped && k == dropped ? NAN : b[width * cell.petsc_local + j++];
    }
  }
  EXPECT_EQ(system_petsc_solve_finite_volume(&w, sys), 1);
  return out;
}

// For every own cell, the right-hand side the single pass adds into PETSc's
// b equals the residual the own form assembles in the RHS set, to rounding:
// on the wedge in three dimensions (blocks of 5) and as a grid flat in z
// (blocks of 4 without the z momentum), inviscid and laminar, second and
// first order, with the axisymmetric weights and source, on any rank count
// (the halo cells beside own cells then reconstruct for themselves what the
// own form receives by exchange).
TEST_F(ImplicitWedge, SinglePassRightHandSideIsTheOwnFormResidual)
{
  struct case_t {
    int dropped;  // the momentum left out, 0 for none
    bool viscous;
    int order;
    bool axisymmetric = false;  // face and volume weights, the axisymmetric source
  };
  const case_t cases[] = {{0, false, 2}, {3, false, 2}, {0, true, 2}, {0, true, 1}, {3, false, 1}, {0, true, 2, true}};
  const march_t petsc{TIME_MARCH_IMPLICIT_PETSC, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp,
                      1.0};
  march_t single = petsc;
  single.march = TIME_MARCH_IMPLICIT_SP_PETSC;
  for (const case_t& c : cases) {
    SCOPED_TRACE(testing::Message() << "dropped " << c.dropped << (c.viscous ? ", laminar" : ", inviscid")
                                    << ", order " << c.order << (c.axisymmetric ? ", axisymmetric" : ""));
    const int dropped = c.dropped;
    cell_values_t fields[2];
    for (int k = 0; k < 2; ++k) {
      viscous_ = c.viscous;
      order_ = c.order;
      g_axisymmetric = c.axisymmetric ? 1 : 0;
      system_t* sys = prepare(kMach2Wedge, k == 0 ? petsc : single);
      ASSERT_NE(sys, nullptr);
      if (dropped) g_axis_active.axis[dropped - 1] = 0;
      ASSERT_EQ(solver_finite_volume_setup(nullptr), 1);
      smooth_field(sys);
      fields[k] = k == 0 ? own_form_residual(sys) : single_pass_rhs(sys, dropped);
      ASSERT_EQ(system_pass(__FILE__, __LINE__, g_designation, system_petsc_dealloc, nullptr), 1);
      TearDown();
      SetUp();
    }
    viscous_ = false;
    order_ = 2;
    ASSERT_EQ(fields[0].size(), fields[1].size());
    ASSERT_FALSE(fields[0].empty());
    double scale = 0.0, worst = 0.0;
    for (const auto& [cell, r] : fields[0])
      for (int k = 0; k < 5; ++k) scale = std::max(scale, std::fabs(r[k]));
    for (const auto& [cell, r] : fields[0]) {
      ASSERT_EQ(fields[1].count(cell), 1u) << cell;
      const std::array<double, 5>& b = fields[1].at(cell);
      for (int k = 0; k < 5; ++k)
        if (!(dropped && k == dropped)) worst = std::max(worst, std::fabs(b[k] - r[k]));
    }
    EXPECT_GT(scale, 0.0);
    EXPECT_LE(worst, 1e-13 * scale);
  }
}

}  // namespace

namespace {

// The PETSc march fills its matrix straight from the face Jacobians, keeping
// no face blocks: its own rows are the stored operator of the point-implicit
// march (undamped) bit for bit, on any rank count, inviscid and laminar (the
// diffusive blocks after the convective ones), second and first order, flat
// in z (blocks of 4) and with the axisymmetric weights.
TEST_F(ImplicitWedge, PetscRowsAreTheStoredOperatorBitForBit)
{
  struct case_t {
    int dropped;  // the momentum left out, 0 for none
    bool viscous;
    int order;
    bool axisymmetric = false;
  };
  const case_t cases[] = {{0, false, 2}, {3, false, 2}, {0, true, 2}, {0, true, 1}, {0, true, 2, true}};
  const march_t petsc{TIME_MARCH_IMPLICIT_PETSC, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp,
                      1.0};
  for (const case_t& c : cases) {
    SCOPED_TRACE(testing::Message() << "dropped " << c.dropped << (c.viscous ? ", laminar" : ", inviscid")
                                    << ", order " << c.order << (c.axisymmetric ? ", axisymmetric" : ""));
    viscous_ = c.viscous;
    order_ = c.order;
    g_axisymmetric = c.axisymmetric ? 1 : 0;
    system_t* sys = prepare(kMach2Wedge, petsc);
    ASSERT_NE(sys, nullptr);
    if (c.dropped) g_axis_active.axis[c.dropped - 1] = 0;
    ASSERT_EQ(solver_finite_volume_setup(nullptr), 1);
    smooth_field(sys);
    (void)own_form_residual(sys);
    ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_petsc_store, nullptr), 1);
    ASSERT_EQ(petsc_assemble_Mat(sys->petsc_system[0].A), 0);
    const sys_uns_implicit_shape_t shape = sys_mf_implicit_shape();
    EXPECT_EQ(shape.dropped, c.dropped ? c.dropped : SYS_UNS_IMPLICIT_KEEP_ALL);
    solver_test::store_operator(sys, shape, 1.0);
    EXPECT_EQ(solver_test::petsc_rows_mismatch(sys, shape), 0.0);
    ASSERT_EQ(system_pass(__FILE__, __LINE__, g_designation, system_petsc_dealloc, nullptr), 1);
    g_axisymmetric = 0;
    TearDown();
    SetUp();
  }
  viscous_ = false;
  order_ = 2;
}

}  // namespace

namespace {

// Dual time on a translating grid: the single pass adds the physical-time
// term (which reads the two earlier time levels) and the geometric
// conservation term into b as the own forms add them into the RHS set, so
// six physical steps of the Mach 5 ramp end where "implicit.petsc" ends,
// every step meeting its criterion.
TEST_F(ImplicitWedge, DualTimeOnATranslatingGridSinglePassMatchesThePetscMarch)
{
  const double speed = kMach5Ramp.mach * std::sqrt(1.4 * 287.22 * kT1);
  const march_t petsc{TIME_MARCH_IMPLICIT_PETSC, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE,
                      {"20", "1", "cfl.linear", "20"}, 1.0};
  march_t single = petsc;
  single.march = TIME_MARCH_IMPLICIT_SP_PETSC;
  decades_ = "-3";
  const physical_t moving{6e-5, 6, 30, 0.25 * speed};
  const result_t a = run(kMach5Ramp, petsc, &moving);
  const result_t b = run(kMach5Ramp, single, &moving);
  ASSERT_EQ(a.cells.size(), static_cast<std::size_t>(kNx * kNy));
  ASSERT_EQ(b.cells.size(), a.cells.size());
  const double difference = largest_difference(a, b, kP1 / (287.22 * kT1));
  EXPECT_LT(difference, 1e-9);
  EXPECT_EQ(b.inner.size(), static_cast<std::size_t>(moving.steps));
  for (const auto& [step, iterations] : b.inner) EXPECT_LT(iterations, static_cast<std::uint32_t>(moving.inner)) << step;
  EXPECT_EQ(a.iterations, b.iterations);
  if (g_world_rank == 0)
    std::printf("M5 ramp, dual time, translating grid: implicit.petsc %u iterations, implicit.sp.petsc %u, largest "
                "difference %.2e\n",
                a.iterations, b.iterations, difference);
}

}  // namespace
