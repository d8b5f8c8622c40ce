// The laws of the wall: the automatic law against the laminar law below
// y+ = 5 and an independently solved log law far above it, its bracketed
// solution over the whole range, the Nichols-Gao law against Spalding's law
// at low speed, the sign of its heat flux, its failure mend, and the flow's
// wall-function face flux.
#include <gtest/gtest.h>

#include <cmath>

#include "flux/flx_trb_wall.h"

namespace {

constexpr double kRho = 1.2, kMu = 1.8e-5, kNu = kMu / kRho;

trb_wall_cell_t cell(double U, double y) { return {kRho, kMu, y, y * y, U}; }

TEST(TrbWallAutomatic, LaminarBranchIsExact)
{
  // y+ of the laminar root = sqrt(U y / nu) <= 5.
  for (double yp : {0.5, 2.0, 4.0, 4.9}) {
    const double y = 1e-5;
    const double U = yp * yp * kNu / y;
    trb_wall_values_t v;
    ASSERT_EQ(trb_wall_automatic(cell(U, y), &v), trb_wall_status_e::converged);
    EXPECT_NEAR(v.u_tau, std::sqrt(kNu * U / y), 1e-14 * v.u_tau) << yp;
    EXPECT_NEAR(v.tau_w, kMu * U / y, 1e-12 * v.tau_w);  // the laminar shear mu U / y
    EXPECT_DOUBLE_EQ(v.mu_t, 1e-10 * kMu);  // tau_w y / U - mu vanishes up to rounding
    EXPECT_NEAR(v.omega, 6.0 * kMu / (0.075 * kRho * y * y), 1e-12 * v.omega);
    EXPECT_NEAR(v.k, v.mu_t * v.omega / kRho, 1e-12 * v.k);
  }
}

// The log law u = U / (ln(u y / nu) / 0.41 + 5), solved by fixed-point iteration.
double log_law(double U, double y)
{
  double u = 0.05 * U;
  for (int i = 0; i < 200; ++i) u = U / (std::log(u * y / kNu) / 0.41 + 5.0);
  return u;
}

TEST(TrbWallAutomatic, FarAboveTheSublayerItIsTheLogLaw)
{
  for (double yp_target : {1e3, 1e4, 1e5}) {
    const double y = 1e-2;
    const double u_true = yp_target * kNu / y;
    const double U = u_true * (std::log(yp_target) / 0.41 + 5.0);
    trb_wall_values_t v;
    ASSERT_EQ(trb_wall_automatic(cell(U, y), &v), trb_wall_status_e::converged);
    const double u_log = log_law(U, y);
    EXPECT_NEAR(v.u_tau, u_log, 1e-6 * u_log) << yp_target;
    // The logarithmic omega dominates; k is the layer's u_tau^2 / sqrt(beta*),
    // the k of the layer's eddy viscosity rho kappa u_tau y with that omega.
    EXPECT_NEAR(v.omega, v.u_tau / (0.3 * 0.41 * y), 1e-3 * v.omega);
    EXPECT_NEAR(v.k, v.u_tau * v.u_tau / 0.3, 1e-12 * v.k);
    EXPECT_NEAR(v.k, 0.41 * v.u_tau * y * v.omega, 1e-3 * v.k);
  }
}

// The strain of a wall-function cell: in the logarithmic layer the
// derivative of the log law u_tau (ln(u_tau y / nu) / 0.41 + 5) at the
// cell's distance (central differences), from the law's own tau_w; none in
// the sublayer, where the resolved gradient stands.
TEST(TrbWallAutomatic, LogLayerStrainIsTheLawsDerivative)
{
  for (double yp : {6.0, 50.0, 1e3}) {
    const double y = 1e-3, u_tau = yp * kNu / y, tau_w = kRho * u_tau * u_tau;
    const auto u = [&](double at) { return u_tau * (std::log(u_tau * at / kNu) / 0.41 + 5.0); };
    const double h = 1e-4 * y, dudy = (u(y + h) - u(y - h)) / (2.0 * h);
    EXPECT_NEAR(trb_wall_log_strain(kRho, kMu, tau_w, y), dudy, 1e-7 * dudy) << yp;
  }
  for (double yp : {0.5, 4.9}) {
    const double y = 1e-3, u_tau = yp * kNu / y;
    EXPECT_EQ(trb_wall_log_strain(kRho, kMu, kRho * u_tau * u_tau, y), 0.0) << yp;
  }
}

TEST(TrbWallAutomatic, BracketedNewtonEndsAtTheRootEverywhere)
{
  const double y = 1e-4;
  int converged = 0;
  for (double yp0 = 5.0001; yp0 < 1e7; yp0 *= 1.37) {
    const double U = yp0 * yp0 * kNu / y;  // the laminar root's y+ is yp0
    trb_wall_values_t v;
    const trb_wall_status_e s = trb_wall_automatic(cell(U, y), &v);
    EXPECT_EQ(s, trb_wall_status_e::converged) << yp0;
    converged += s == trb_wall_status_e::converged;
    double a[3] = {y, kNu, U};
    EXPECT_NEAR(automatic_wall_function_f(a, v.u_tau), 0.0, 1e-10 * v.u_tau) << yp0;
    EXPECT_GT(v.u_tau * y / kNu, 5.0);
  }
  EXPECT_GT(converged, 40);
}

TEST(TrbWallAutomatic, DerivativeMatchesCentralDifferences)
{
  double a[3] = {1e-3, kNu, 30.0};
  for (double x : {0.01, 0.05, 0.3, 1.0, 2.0}) {
    const double h = 1e-7 * x;
    const double fd = (automatic_wall_function_f(a, x + h) - automatic_wall_function_f(a, x - h)) / (2.0 * h);
    EXPECT_NEAR(automatic_wall_function_df(a, x), fd, 1e-6 * std::fabs(fd)) << x;
  }
}

TEST(TrbWallAutomatic, RestAndBadInput)
{
  trb_wall_values_t v;
  ASSERT_EQ(trb_wall_automatic(cell(0.0, 1e-3), &v), trb_wall_status_e::converged);
  EXPECT_EQ(v.u_tau, 0.0);
  EXPECT_EQ(v.tau_w, 0.0);
  EXPECT_EQ(v.mu_t, 0.0);
  EXPECT_EQ(v.k, 1e-20);
  EXPECT_NEAR(v.omega, 6.0 * kMu / (0.075 * kRho * 1e-6), 1e-6);
  for (trb_wall_cell_t c : {trb_wall_cell_t{NAN, kMu, 1e-3, 1e-6, 1.0}, trb_wall_cell_t{kRho, -kMu, 1e-3, 1e-6, 1.0},
                            trb_wall_cell_t{kRho, kMu, 0.0, 0.0, 1.0}, trb_wall_cell_t{kRho, kMu, 1e-3, 1e-6, INFINITY}})
    EXPECT_EQ(trb_wall_automatic(c, &v), trb_wall_status_e::bad_input);
}

TEST(TrbWallGeometry, HalfDistanceAndTheTangentialSpeedRelativeToTheWall)
{
  const double xi[3] = {0.0, 0.002, 0.0}, xg[3] = {0.0, -0.002, 0.0}, n[3] = {0.0, -1.0, 0.0};
  const double v_rel[3] = {3.0, 5.0, 4.0};
  const trb_wall_geometry_t g = trb_wall_geometry(xi, xg, n, v_rel);
  EXPECT_DOUBLE_EQ(g.y, 0.002);
  EXPECT_DOUBLE_EQ(g.d2, 4e-6);
  EXPECT_DOUBLE_EQ(g.U, 5.0);
  EXPECT_DOUBLE_EQ(g.t[1], 0.0);
}

// Spalding's law y+ = u+ + e^(-kappa B) (e^(kappa u+) - 1 - kappa u+ - (kappa u+)^2/2 - (kappa u+)^3/6).
double spalding(double up)
{
  const double ku = 0.4 * up;
  return up + std::exp(-0.4 * 5.5) * (std::exp(ku) - 1.0 - ku - 0.5 * ku * ku - ku * ku * ku / 6.0);
}

const trb_wall_properties_t kWall{kRho, 1005.0, kMu, 0.026};

TEST(TrbWallNicholsGao, LowSpeedAtTheWallTemperatureIsSpaldingsLaw)
{
  for (double up : {8.0, 12.0, 18.0, 24.0}) {
    const double u_tau = 0.01, yp = spalding(up);
    ASSERT_GT(yp, 5.0);
    const double y = yp * kMu / (kRho * u_tau);
    const trb_wall_nichols_cell_t c{{kRho, kMu, y, y * y, up * u_tau}, 1e5, 300.0};
    trb_wall_values_t v;
    ASSERT_EQ(trb_wall_nichols_isothermal(c, 300.0, kWall, &v), trb_wall_status_e::converged);
    EXPECT_NEAR(v.u_tau, u_tau, 1e-6 * u_tau) << up;
    ASSERT_EQ(trb_wall_nichols_adiabatic(c, 300.0 + 0.896 * up * up * u_tau * u_tau / 2010.0, kWall, &v),
              trb_wall_status_e::converged);
    EXPECT_NEAR(v.u_tau, u_tau, 1e-5 * u_tau) << up;
    EXPECT_EQ(v.q_w, 0.0);
  }
}

TEST(TrbWallNicholsGao, HeatFlowsIntoAColderWall)
{
  // Turbulent and laminar branches: gas at 400 K over a wall at 300 K.
  for (double y : {2e-3, 2e-6}) {
    const trb_wall_nichols_cell_t c{{kRho, kMu, y, y * y, 20.0}, 1e5, 400.0};
    trb_wall_values_t v;
    ASSERT_NE(trb_wall_nichols_isothermal(c, 300.0, kWall, &v), trb_wall_status_e::bad_input);
    EXPECT_GT(v.q_w, 0.0) << y;
    EXPECT_GE(v.mu_t, 1e-4 * kMu);
  }
  // At the wall temperature below y+ = 5 no heat flows.
  const trb_wall_nichols_cell_t c{{kRho, kMu, 2e-6, 4e-12, 1.0}, 1e5, 300.0};
  trb_wall_values_t v;
  ASSERT_EQ(trb_wall_nichols_isothermal(c, 300.0, kWall, &v), trb_wall_status_e::converged);
  EXPECT_EQ(v.q_w, 0.0);
  EXPECT_DOUBLE_EQ(v.mu_t, 1e-4 * kMu);
}

TEST(TrbWallNicholsGao, AdiabaticWallAtRest)
{
  const trb_wall_nichols_cell_t c{{kRho, kMu, 1e-3, 1e-6, 0.0}, 1e5, 300.0};
  EXPECT_EQ(trb_wall_recovery_temperature(300.0, 0.0, 1005.0), 300.0);
  trb_wall_values_t v;
  ASSERT_EQ(trb_wall_nichols_adiabatic(c, 300.0, kWall, &v), trb_wall_status_e::converged);
  EXPECT_EQ(v.mu_t, 0.0);
  EXPECT_EQ(v.k, 1e-20);
  EXPECT_EQ(v.q_w, 0.0);
}

TEST(TrbWallNicholsGao, AFailedSearchReturnsTheLaminarStart)
{
  // A negative wall density: y+ < 0, the residual never vanishes.
  wall_function_data_t d = nichols_gao_record();
  d.y = 1e-3;
  d.ut = 10.0;
  d.Tw = d.T = 300.0;
  d.mu_w = d.mu = kMu;
  d.rho_w = -kRho;
  d.ka_w = 0.026;
  d.cp_w = 1005.0;
  d.qflux_laminar = 123.0;
  bool converged = true;
  const double x = nichols_gao_wall_function_solve(&d, 0.25, &converged);
  EXPECT_FALSE(converged);
  EXPECT_EQ(x, 0.25);
  EXPECT_EQ(d.qflux, 123.0);
  EXPECT_DOUBLE_EQ(d.Mt_model, 1e-4 * kMu);
}

TEST(TrbWallNicholsGao, ResidualBranchesAndSymmetry)
{
  wall_function_data_t d = nichols_gao_record();
  d.y = 1e-4;
  d.ut = 10.0;
  d.Tw = 300.0;
  d.T = 320.0;
  d.mu_w = d.mu = kMu;
  d.rho_w = kRho;
  d.ka_w = 0.026;
  d.cp_w = 1005.0;
  d.qflux_laminar = 5.0;
  // |x| counts: a negative friction velocity gives the same residual.
  EXPECT_EQ(nichols_gao_wall_function_f(&d, 0.3), nichols_gao_wall_function_f(&d, -0.3));
  // y+ = 5 exactly is the turbulent branch.
  const double x5 = 5.0 * kMu / (kRho * d.y);
  nichols_gao_wall_function_f(&d, x5);
  EXPECT_NE(d.qflux, 5.0);
  nichols_gao_wall_function_f(&d, 0.999 * x5);
  EXPECT_EQ(d.qflux, 5.0);
  EXPECT_DOUBLE_EQ(d.Mt_model, 1e-4 * kMu);
  EXPECT_NEAR(nichols_gao_wall_function_f(&d, 0.999 * x5), 0.999 * 5.0 - 10.0 / (0.999 * x5), 1e-12);
}

TEST(FlxMfWallFunction, ShearOpposesTheSlipAndTheRulesOfTheEnergy)
{
  flx_mf_wall_face_t f{};
  f.tau_w = 3.0;
  f.q_w = 250.0;
  f.lambda = 0.026;
  f.k_t = 0.1;
  f.t[0] = 3.0;
  f.t[2] = 4.0;
  const double gT[3] = {0.0, -200.0, 0.0}, n[3] = {0.0, -1.0, 0.0};
  double F[5];
  flx_mf_diff_wall_function(f, gT, n, flx_wall_energy_e::conduction, F);
  EXPECT_EQ(F[0], 0.0);
  EXPECT_DOUBLE_EQ(F[1], -3.0 * 0.6);
  EXPECT_DOUBLE_EQ(F[3], -3.0 * 0.8);
  EXPECT_DOUBLE_EQ(F[1] * 3.0 + F[3] * 4.0, -3.0 * 5.0);  // -tau_w |t|
  EXPECT_DOUBLE_EQ(F[4], (0.026 + 0.1) * 200.0);
  flx_mf_diff_wall_function(f, gT, n, flx_wall_energy_e::shear_work, F);
  EXPECT_DOUBLE_EQ(F[4], (0.026 + 0.1) * 200.0 - 15.0);
  flx_mf_diff_wall_function(f, gT, n, flx_wall_energy_e::heat_flux, F);
  EXPECT_DOUBLE_EQ(F[4], -250.0);
  // No slip: no shear, and the laminar conductivity alone.
  f.t[0] = f.t[2] = 0.0;
  flx_mf_diff_wall_function(f, gT, n, flx_wall_energy_e::shear_work, F);
  EXPECT_EQ(F[1], 0.0);
  EXPECT_EQ(F[3], 0.0);
  EXPECT_DOUBLE_EQ(F[4], 0.026 * 200.0);
}

TEST(FlxMfWallFunction, AMovingWallDoesWorkOnTheGas)
{
  // The same slip relative to a wall sliding at v_w: the same momentum, and
  // the energy gains the shear's work at the wall's velocity.
  flx_mf_wall_face_t f{};
  f.tau_w = 2.0;
  f.lambda = 0.026;
  f.t[0] = 10.0;
  const double gT[3] = {0.0, 0.0, 0.0}, n[3] = {0.0, -1.0, 0.0};
  double fixed[5], moving[5];
  flx_mf_diff_wall_function(f, gT, n, flx_wall_energy_e::conduction, fixed);
  f.v_wall[0] = -30.0;
  flx_mf_diff_wall_function(f, gT, n, flx_wall_energy_e::conduction, moving);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(moving[i], fixed[i]);
  EXPECT_DOUBLE_EQ(moving[4] - fixed[4], -2.0 * -30.0);
}

}  // namespace
