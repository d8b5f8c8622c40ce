// An outlet of the mixture steering its back pressure towards a target mass
// flow, through the whole run on 1, 2 and 4 ranks: five-species air flows
// from a stagnation inlet (a reservoir at 1.2 bar and 300 K) down a straight
// duct of 0.1 m x 0.1 m to an outlet that starts at 1 bar and must pass
// 2.5 kg/s. Checked: the mass flow through every cross-section meets the
// target within 0.1 %, and the back pressure the control settled on is the
// reservoir's isentropic pressure at that mass flow (solved here from the
// mixture's own enthalpy and entropy of frozen air) within 0.2 %.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mcg_whole_run.h"

namespace {

using solver_test::given;

constexpr double kP0 = 1.2e5, kT0 = 300.0, kStartP = 1e5, kTarget = 2.5;
constexpr double kSide = 0.1;
constexpr int kNx = 24;

class McgMassFlow : public solver_test::McgWholeRun {
 protected:
  McgMassFlow() : McgWholeRun("mcgmassflow") {}
  void SetUp() override
  {
    McgWholeRun::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  }
};

// The static pressure at which a reservoir's frozen air flows isentropically
// with mass flux g [kg/(m^2 s)] (the subsonic branch): along the isentrope
// from (p0, T0), h(T) + V^2 / 2 = h(T0), the mass flux r V rises with the
// falling pressure; bisection in T.
double isentropic_pressure(const mcg_t* gas, const double* Y, double g)
{
  const double R = mcg_gas_constant(gas, Y);
  const auto enthalpy = [&](double T) { return mcg_e(gas, Y, T) + R * T; };
  // s(T, p) - s(T0, p0) = int cp/T dT - R ln(p / p0) = 0 gives p(T).
  const auto pressure = [&](double T) {
    const int steps = 200;
    double integral = 0.0;
    for (int k = 0; k < steps; ++k) {
      const double Ta = T + (kT0 - T) * (k + 0.5) / steps;
      integral += mcg_cp(gas, Y, Ta) / Ta * (kT0 - T) / steps;
    }
    return kP0 * std::exp(-integral / R);
  };
  const auto flux = [&](double T) {
    const double p = pressure(T), V = std::sqrt(2.0 * (enthalpy(kT0) - enthalpy(T)));
    return p / (R * T) * V;
  };
  double lo = 0.85 * kT0, hi = kT0;  // Mach 0 at T0; about Mach 0.9 at 0.85 T0
  for (int it = 0; it < 100; ++it) {
    const double mid = 0.5 * (lo + hi);
    (flux(mid) > g ? lo : hi) = mid;
  }
  return pressure(0.5 * (lo + hi));
}

TEST_F(McgMassFlow, OutletMeetsItsTargetAtTheIsentropicPressure)
{
  const mcg_t* gas = mixture(air5(), false);
  ASSERT_NE(gas, nullptr);
  g_spatial_order = 1;
  g_convection_flux = CONVECTION_FLUX_AUSM;
  g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
  g_time_march = TIME_MARCH_EXPLICIT_RK3;
  g_steps = 0, g_dual_time = 0, g_iterations = 4000;
  g_freestream.p = given(kStartP), g_freestream.T = given(kT0);
  g_freestream.u = given(100.0), g_freestream.v = given(0.0), g_freestream.w = given(0.0);
  system_t* sys = declare("--system -type mcg.inviscid", {"-time.step", "0.8", "1", "cfl.linear", "0.8",
                                                          "-iteration.convergence", "-9", "-inviscid"});
  ASSERT_NE(sys, nullptr);
  bc_t* outlet = nullptr;
  for (std::uint32_t b = 0; b < bc_count(); ++b) {
    bc_t* bc = bc_get(b);
    const std::string name = bc->name;
    bc->type = BC_SYMMETRY;
    if (name == "xmin") {
      bc->type = BC_STAGNATION_INLET;
      bc->param.p = given(kP0), bc->param.T = given(kT0);
      bc->param.u = given(0.0), bc->param.v = given(0.0), bc->param.w = given(0.0);
    } else if (name == "xmax") {
      bc->type = BC_OUTLET;
      outlet = bc;
      bc->param.p = given(kStartP);
      bc->param.mass_flow = given(kTarget);
      // Each iteration moves the pressure by relax (m - target) |m| / (r A^2):
      // a fraction of what the whole change would need, as the duct's waves
      // take tens of iterations to carry it to the inlet.
      bc->param.relax = given(0.02);
    }
  }
  ASSERT_NE(outlet, nullptr);
  zone_env::write_shared(dir_ + "/duct",
                         grid_fixture::make_box(kNx, 1, 1, grid_fixture::shape::hexa, {1.0, kSide, kSide}),
                         g_world_size);
  ASSERT_EQ(run_grid(dir_ + "/duct"), 1);

  // The mass flow through every cross-section: r u times the section.
  double lowest = INFINITY, highest = -INFINITY;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), sys->neq, ZONE_SET_Q);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const double m = q.of(c)[0] * kSide * kSide;
      lowest = std::fmin(lowest, m), highest = std::fmax(highest, m);
    }
  }
  MPI_Allreduce(MPI_IN_PLACE, &lowest, 1, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
  MPI_Allreduce(MPI_IN_PLACE, &highest, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  EXPECT_NEAR(lowest, kTarget, 1e-3 * kTarget);
  EXPECT_NEAR(highest, kTarget, 1e-3 * kTarget);

  double Y[5];
  for (int s = 0; s < 5; ++s) Y[s] = gas->species[s].Y;
  const double want = isentropic_pressure(gas, Y, kTarget / (kSide * kSide));
  const double back = outlet->param.p.value;
  EXPECT_NEAR(back, want, 2e-3 * want);
  EXPECT_NE(back, kStartP);
  if (g_world_rank == 0)
    std::printf("mass-flow outlet: %.5f .. %.5f kg/s (target %.3f), back pressure %.2f Pa (isentropic %.2f)\n",
                lowest, highest, kTarget, back, want);
}

}  // namespace
