// The multi-component system in its perfect-gas limit, through the whole
// finite-volume run: a mixture of one species of constant cp/R = 3.5 whose
// enthalpy is zero at 0 K (R = 287.22, the Sod case's gas) runs Sod's shock
// tube with "ausm". At first order every cell equals the mean flow's run of
// the same case to 1e-10 (the same AUSM+-up, face by face); at second order
// it meets the mean flow's Sod bar against the exact Riemann solution (L1
// of the density, shock and contact within a cell, mass and energy kept).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bc/bc_mf_dispatch.h"
#include "models/sys_mf.h"
#include "sod_case.h"
#include "mcg_whole_run.h"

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
             const time_march_e* dual = nullptr)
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
    write_tube(dir_ + "/tube", nx);
    result.status = run_grid(dir_ + "/tube");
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

}  // namespace
