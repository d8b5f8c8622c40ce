// The multi-component system in its perfect-gas limit, through the whole
// finite-volume run: a mixture of one species of constant cp/R = 3.5 whose
// enthalpy is zero at 0 K (R = 287.22, the Sod case's gas) runs Sod's shock
// tube with "ausm". At first order every cell equals the mean flow's run of
// the same case to 1e-10 (the same AUSM+-up, face by face); at second order
// it meets the mean flow's Sod bar against the exact Riemann solution (L1
// of the density, shock and contact within a cell, mass and energy kept).
// Five-species air with two compositions either side of the diaphragm
// keeps them apart outside the contact's cells, frozen at first and second
// order, and the free stream's elements in every cell, reacting at second
// order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "models/bc_mf_dispatch.h"
#include "models/sys_mf.h"
#include "sod_case.h"
#include "chemistry/mcg_equilibrium.h"
#include "mcg_whole_run.h"
#include "solver_support.h"

namespace {

using namespace sod_case;

// A NASA record of one species of cp/R = 3.5, M = 28.9480538 (R = 287.22 to
// 2e-9); the mean flow's runs take the mixture's gas constant exactly.
constexpr double kMolarMass = 28.9480538;
const double kMixtureR = MCG_RU / kMolarMass;
const char* kConstantSpecies =
    "S000              constant cp/R = 3.5\n"
    " 1 test   N   2.00    0.00    0.00    0.00    0.00 0   28.9480538          0.000\n"
    "    200.000   1000.0007 -2.0 -1.0  0.0  1.0  2.0  3.0  4.0  0.0         8678.000\n"
    " 0.000000000D+00 0.000000000D+00 3.500000000D+00 0.000000000D+00 0.000000000D+00\n"
    " 0.000000000D+00 0.000000000D+00                 0.000000000D+00 0.000000000D+00\n";

// Per own cell (every rank, cell order) r, r u, r v, r w, r E; and the
// column means of the density.
struct tube_t {
  std::vector<double> state;
  std::vector<double> x, rho;
  double mass = 0, energy = 0, area = 0;
  int status = 0;
  bool windowed = false;  // some zone's pack ran in windows
};

class McgSod : public solver_test::McgWholeRun {
 protected:
  McgSod() : McgWholeRun("mcgsod") {}

  // The one-species mixture (no transport: an inviscid run).
  void perfect_mixture()
  {
    const std::string thermo = write_file("constant.inp", kConstantSpecies);
    mcg_setup_t o;
    o.name = "perfect";
    o.composition = "S000=1, ";
    o.ns = 1;
    o.kinetics = MCG_KINETICS_NONE;
    o.thrm_db = thermo.c_str();
    ASSERT_NE(mixture(o, false), nullptr);
  }

  // With `dual` the march of the inner iterations of dual time stepping over
  // the explicit run's steps (sod_case::dual_time).
  tube_t run(int nx, bool multi_component, int order, convection_flux_e flux = CONVECTION_FLUX_AUSM,
             const time_march_e* dual = nullptr, const std::function<void(system_t*)>& adjust = {})
  {
    tube_t result;
    prepare(nx, 0, false);
    if (!multi_component) {
      char line[128];
      std::snprintf(line, sizeof line, "--equation.of.state -R %.17g -gamma 1.4", kMixtureR);
      EXPECT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", -1, line), 1);
      g_eos_index = static_cast<std::int32_t>(eos_count() - 1);
    }
    g_spatial_order = order;
    g_convection_flux = flux;
    if (multi_component) g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    if (multi_component) perfect_mixture();
    std::vector<std::string> args = {"-limiter", "venka.3d", "-inviscid"};
    if (dual) dual_time(*dual, &args);
    system_t* sys = nullptr;
    if (multi_component) {
      sys = declare("--system -type mcg.inviscid", args);
    } else {
      sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                        "--system -type ideal.gas.mf.inviscid", args);
      if (sys) bc_mf_install_dispatch(sys);
    }
    EXPECT_NE(sys, nullptr);
    if (!sys) return result;
    if (adjust) adjust(sys);
    write_tube(dir_ + "/tube", nx);
    result.status = run_grid(dir_ + "/tube");
    for (std::uint32_t z = 0; z < zone_count(); ++z) result.windowed = result.windowed || zone_zone(z)->pack_windows;
    collect(sys, nx, multi_component, &result);
    return result;
  }

  void collect(system_t* sys, int nx, bool multi_component, tube_t* r)
  {
    std::vector<double> rho(nx, 0.0), count(nx, 0.0);
    double totals[2] = {0, 0};
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double* Q = q.of(c);
        // The mean flow's r, r u, r v, r w, r E; the mixture's r u, r v, r w, r E, r_0.
        const double s[5] = {multi_component ? Q[4] : Q[0], multi_component ? Q[0] : Q[1],
                             multi_component ? Q[1] : Q[2], multi_component ? Q[2] : Q[3],
                             multi_component ? Q[3] : Q[4]};
        const double V = g.of(c)[ZONE_CELL_VOLUME];
        const int column = static_cast<int>(std::floor(g.of(c)[ZONE_CELL_X] * nx));
        rho[column] += s[0];
        count[column] += 1.0;
        totals[0] += s[0] * V;
        totals[1] += s[4] * V;
        r->state.insert(r->state.end(), s, s + 5);
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, rho.data(), nx, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, count.data(), nx, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, totals, 2, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    for (int i = 0; i < nx; ++i) {
      r->x.push_back((i + 0.5) / nx);
      r->rho.push_back(rho[i] / count[i]);
    }
    r->mass = totals[0], r->energy = totals[1];
    const double h = 2.0 / nx;
    r->area = h * h;
  }
};

// The mixture at second order takes the pack's windows (with the local time
// steps and the own faces of the next right-hand side) and the stage's cell
// steps in windows; the run whose zones keep the whole-zone pack and whole
// passes ends in the same state bit for bit.
TEST_F(McgSod, TheWindowsChangeNoBitOfTheRun)
{
  const tube_t windows = run(100, true, 2);
  ASSERT_EQ(windows.status, 1);
  EXPECT_TRUE(windows.windowed);
  TearDown();
  SetUp();
  const tube_t whole = run(100, true, 2, CONVECTION_FLUX_AUSM, nullptr, [](system_t* s) {
    s->select.whole_zone_pack = true;
    s->select.stage_cells_windowed = nullptr;
  });
  ASSERT_EQ(whole.status, 1);
  EXPECT_FALSE(whole.windowed);
  ASSERT_EQ(windows.state.size(), whole.state.size());
  EXPECT_EQ(std::memcmp(windows.state.data(), whole.state.data(), windows.state.size() * sizeof(double)), 0);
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

TEST_F(McgSod, FirstOrderEqualsTheMeanFlow)
{
  const tube_t perfect = run(100, false, 1);
  ASSERT_EQ(perfect.status, 1);
  restart();
  const tube_t mixture = run(100, true, 1);
  ASSERT_EQ(mixture.status, 1);
  ASSERT_EQ(mixture.state.size(), perfect.state.size());
  double worst = 0.0;
  for (std::size_t k = 0; k < mixture.state.size(); ++k) {
    const double scale = k % 5 == 4 ? 2.5e5 : (k % 5 == 0 ? 1.0 : 300.0);  // E, r, r u
    worst = std::fmax(worst, std::fabs(mixture.state[k] - perfect.state[k]) / scale);
  }
  EXPECT_LT(worst, 1e-10);
}

// Dual time (second-order backward differences, the explicit run's step)
// with point-implicit inner iterations (Steger-Warming blocks) and with
// explicit.rk3 ones (their pseudo step bounded by the physical step): at
// second order both meet the exact solution (the dual-time bar, the shock and
// contact within two cells, mass kept to the inner iterations' convergence)
// and give the same tube to that convergence.
TEST_F(McgSod, DualTimeWithSweepsAndWithAnExplicitMarchMeetsTheExactSolution)
{
  const int nx = 100;
  const time_march_e marches[] = {TIME_MARCH_IMPLICIT_PGS, TIME_MARCH_EXPLICIT_RK3};
  std::vector<double> rho[2];
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "implicit.pgs" : "explicit.rk3");
    if (k > 0) restart();
    const tube_t r = run(nx, true, 2, CONVECTION_FLUX_AUSM, &marches[k]);
    ASSERT_EQ(r.status, 1);
    ASSERT_EQ(r.x.size(), static_cast<std::size_t>(nx));
    rho[k] = r.rho;
    const double dx = 1.0 / nx, l1 = l1_error(r.x, r.rho);
    EXPECT_LE(l1, 1e-2);
    const double shock = 0.5 + exact().shock_speed() * kEndTime;
    const double contact = 0.5 + exact().u_star() * kEndTime;
    EXPECT_NEAR(crossing_from_right(r, 0.5 * (kRightRho + exact().r_star_right())), shock, 2 * dx);
    EXPECT_NEAR(crossing_from_right(r, 0.5 * (exact().r_star_right() + exact().r_star_left())), contact, 2 * dx);
    const double T_left = kLeftP / (kLeftRho * kR), T_right = kRightP / (kRightRho * kR);
    const double mass0 = 0.5 * r.area * (kLeftP / (kMixtureR * T_left) + kRightP / (kMixtureR * T_right));
    EXPECT_NEAR(r.mass, mass0, 1e-5 * mass0);
    if (g_world_rank == 0)
      std::printf("mcg Sod %d cells, dual time, %s: L1(rho) = %.4e\n", nx, k == 0 ? "implicit.pgs" : "explicit.rk3", l1);
  }
  double worst = 0.0;
  for (int i = 0; i < nx; ++i) worst = std::max(worst, std::fabs(rho[0][i] - rho[1][i]) / kLeftRho);
  if (g_world_rank == 0) std::printf("mcg Sod dual time: largest density difference of the marches %.3e\n", worst);
  EXPECT_LT(worst, 1e-4);
}

// The three schemes of the mixture at second order.
class McgSodSchemes : public McgSod, public testing::WithParamInterface<convection_flux_e> {};

TEST_P(McgSodSchemes, SecondOrderMeetsTheExactSolution)
{
  const int nx = 400;
  const tube_t r = run(nx, true, 2, GetParam());
  ASSERT_EQ(r.status, 1);
  ASSERT_EQ(r.x.size(), static_cast<std::size_t>(nx));
  const double dx = 1.0 / nx;
  const double l1 = l1_error(r.x, r.rho);
  EXPECT_LE(l1, 3e-3);
  const double shock = 0.5 + exact().shock_speed() * kEndTime;
  const double contact = 0.5 + exact().u_star() * kEndTime;
  EXPECT_NEAR(crossing_from_right(r, 0.5 * (kRightRho + exact().r_star_right())), shock, dx);
  EXPECT_NEAR(crossing_from_right(r, 0.5 * (exact().r_star_right() + exact().r_star_left())), contact, dx);
  const double V = r.area;
  // The densities of the initial states with the mixture's gas constant.
  const double T_left = kLeftP / (kLeftRho * kR), T_right = kRightP / (kRightRho * kR);
  const double mass0 = 0.5 * V * (kLeftP / (kMixtureR * T_left) + kRightP / (kMixtureR * T_right));
  const double energy0 = 0.5 * V * (kLeftP + kRightP) / (kGamma - 1.0);
  EXPECT_NEAR(r.mass, mass0, 1e-12 * mass0);
  EXPECT_NEAR(r.energy, energy0, 1e-12 * energy0);
  if (g_world_rank == 0) std::printf("multi-component Sod, %d cells, flux %d: L1(rho) = %.4e\n", nx, GetParam(), l1);
}

INSTANTIATE_TEST_SUITE_P(Schemes, McgSodSchemes,
                         testing::Values(CONVECTION_FLUX_AUSM, CONVECTION_FLUX_AUSM_DV, CONVECTION_FLUX_STEGER));

// ---- two compositions either side of the diaphragm ----------------------------------------

// Every own cell (every rank): x, then its mass fractions; and each
// species' mass in the tube.
struct composition_t {
  std::vector<double> x;
  std::vector<std::vector<double>> Y;
  std::vector<double> mass;
};

class McgSodCompositions : public McgSod {
 protected:
  void SetUp() override
  {
    McgSod::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  }

  // Sod's tube of five-species air (`kinetics`), the driver of composition
  // Y_driver at T_driver, the free stream's air beyond, both pressures
  // times `pressure`, `order`, AUSM+-up, marched to `end_time`; the field
  // after the set-up into *start (when given) and at the end into *end. The
  // loop's result.
  int run(int nx, int order, int kinetics, const std::vector<double>& Y_driver, double T_driver, double pressure,
          double end_time, composition_t* start, composition_t* end)
  {
    prepare(nx, 0, false);
    g_dt = end_time / g_steps;
    g_freestream.p = given(pressure * kRightP);
    g_spatial_order = order;
    g_convection_flux = CONVECTION_FLUX_AUSM;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    init_registry_t* driver = init_registry_get(0);
    driver->param.T = given(T_driver);
    driver->param.p = given(pressure * kLeftP);
    driver->param.species_given = 1;
    for (std::size_t k = 0; k < Y_driver.size(); ++k) driver->param.Y[k] = Y_driver[k];
    if (!mixture(air5_reactions(kinetics), false)) return 0;
    system_t* sys = declare("--system -type mcg.inviscid", {"-limiter", "venka.3d", "-inviscid"});
    if (!sys) return 0;
    write_tube(dir_ + "/tube", nx);
    if (read(dir_ + "/tube") != 1) return 0;
    const int setup = solver_finite_volume_setup(nullptr);
    if (setup != 1) return 0;
    if (start) *start = gather(sys);
    const int status = solver_finite_volume_loop(setup);
    *end = gather(sys);
    return status;
  }

  static composition_t gather(system_t* sys)
  {
    const std::uint32_t ns = mcg_get(0)->ns;
    std::vector<double> mine, mass(ns, 0.0);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), sys->neq, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double* Q = q.of(c);
        double r = 0.0;
        for (std::uint32_t k = 0; k < ns; ++k) r += Q[4 + k];
        mine.push_back(g.of(c)[ZONE_CELL_X]);
        for (std::uint32_t k = 0; k < ns; ++k) {
          mine.push_back(Q[4 + k] / r);
          mass[k] += Q[4 + k] * g.of(c)[ZONE_CELL_VOLUME];
        }
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, mass.data(), static_cast<int>(ns), MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    const std::vector<double> all = solver_test::gather_all(mine);
    composition_t out;
    out.mass = mass;
    for (std::size_t i = 0; i + 1 + ns <= all.size(); i += 1 + ns) {
      out.x.push_back(all[i]);
      out.Y.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(i + 1),
                         all.begin() + static_cast<std::ptrdiff_t>(i + 1 + ns));
    }
    return out;
  }

  // The composition of the cell nearest x.
  static std::vector<double> at(const composition_t& f, double x)
  {
    std::size_t best = 0;
    for (std::size_t i = 1; i < f.x.size(); ++i)
      if (std::fabs(f.x[i] - x) < std::fabs(f.x[best] - x)) best = i;
    return f.Y[best];
  }
};

double largest_difference(const std::vector<double>& a, const std::vector<double>& b)
{
  double worst = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) worst = std::fmax(worst, std::fabs(a[k] - b[k]));
  return worst;
}

// Frozen air, N2 0.9 and O2 0.1 in the driver: the waves carry the two
// compositions, the contact mixes them. At either order every cell holds a
// mixture of the two (its mass fractions on the line between them) and
// every species keeps its mass; at second order the cells clear of the
// contact hold their side's composition exactly: the expansion and the
// shock, where the density changes and the composition does not, leave the
// mass fractions alone.
TEST_F(McgSodCompositions, TheContactKeepsTheTwoCompositions)
{
  const int nx = 200;
  for (int order : {1, 2}) {
    SCOPED_TRACE("order " + std::to_string(order));
    restart();
    composition_t start, end;
    ASSERT_EQ(run(nx, order, MCG_KINETICS_NONE, {0.9, 0.1, 0.0, 0.0, 0.0}, kLeftP / (kLeftRho * kR), 1.0, kEndTime,
                  &start, &end),
              1);
    ASSERT_EQ(end.x.size(), static_cast<std::size_t>(4 * nx));
    const std::vector<double> left = at(start, 0.0), right = at(start, 1.0);
    double d2 = 0.0;
    for (std::size_t k = 0; k < left.size(); ++k) d2 += (left[k] - right[k]) * (left[k] - right[k]);
    double off_line = 0.0, outside = 0.0, clear = 0.0;
    const double contact = 0.5 + exact().u_star() * kEndTime, dx = 1.0 / nx;
    for (std::size_t i = 0; i < end.x.size(); ++i) {
      const std::vector<double>& Y = end.Y[i];
      double theta = 0.0;
      for (std::size_t k = 0; k < Y.size(); ++k) theta += (Y[k] - right[k]) * (left[k] - right[k]) / d2;
      for (std::size_t k = 0; k < Y.size(); ++k)
        off_line = std::fmax(off_line, std::fabs(Y[k] - right[k] - theta * (left[k] - right[k])));
      outside = std::fmax(outside, std::fmax(-theta, theta - 1.0));
      if (std::fabs(end.x[i] - contact) > 20 * dx)
        clear = std::fmax(clear, largest_difference(Y, end.x[i] < contact ? left : right));
    }
    EXPECT_LT(off_line, 1e-10);
    EXPECT_LT(outside, 1e-10);
    if (order == 2) EXPECT_LT(clear, 1e-10);
    double mass = 0.0;
    for (double m : start.mass) mass += m;
    for (std::size_t k = 0; k < start.mass.size(); ++k)
      EXPECT_NEAR(end.mass[k], start.mass[k], 1e-10 * mass) << "species " << k;
    if (g_world_rank == 0)
      std::printf("two compositions, order %d: off their line %.1e, clear of the contact %.1e\n", order, off_line, clear);
  }
}

// Reacting air at 2 kPa, the driver at 2500 K in chemical equilibrium
// (with the free stream's elements), second order: the expansion cools it
// and it recombines, the contact mixes it with the cold air; every cell
// keeps the free stream's amount of N and O per kilogram. (At this pressure
// the explicit step resolves the chemistry; where it does not, a species
// overshoots below zero and the cut-off that restores it moves elements.)
TEST_F(McgSodCompositions, ReactingTubeKeepsTheElementsInEveryCell)
{
  const int nx = 200;
  const double pressure = 0.02, T_driver = 2500.0;
  const mcg_t* gas = mixture(air5_reactions(MCG_KINETICS_LAMINAR), false);
  ASSERT_NE(gas, nullptr);
  std::vector<double> Y(gas->ns);
  mcg_state_t st{};
  st.Y = Y.data();
  ASSERT_EQ(mcg_equilibrium_pT(gas, &st, pressure * kLeftP, T_driver), 1);
  EXPECT_GT(Y[4], 1e-3);  // atomic oxygen in the driver
  std::vector<double> b0(gas->ne);
  for (std::uint32_t e = 0; e < gas->ne; ++e) b0[e] = gas->elements[e].b0;
  restart();
  composition_t start, end;
  ASSERT_EQ(run(nx, 2, MCG_KINETICS_LAMINAR, Y, T_driver, pressure, kEndTime / 3.0, &start, &end), 1);
  gas = mcg_get(0);
  double drift = 0.0, changed = 0.0;
  for (std::size_t i = 0; i < end.Y.size(); ++i) {
    for (std::uint32_t e = 0; e < gas->ne; ++e)
      drift = std::fmax(drift, std::fabs(element_amount(gas, end.Y[i].data(), gas->elements[e].name) / b0[e] - 1.0));
    changed = std::fmax(changed, std::fabs(end.Y[i][4] - start.Y[i][4]));
  }
  EXPECT_GT(changed, 1e-5);  // the composition did change: the gas mixed and reacted
  EXPECT_LT(drift, 1e-10);
  if (g_world_rank == 0) std::printf("reacting tube: elements uniform to %.1e\n", drift);
}

}  // namespace
