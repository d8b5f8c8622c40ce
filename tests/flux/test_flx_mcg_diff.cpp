// The diffusive fluxes of the multi-component gas against values written out
// here: the Newtonian stress and its work, Fourier conduction with the
// mixture conductivity, Fick diffusion r D grad Y_s with D = mu / (r Sc) (plus
// mu_t / (r Sc_t) turbulent) and the enthalpy it carries; a uniform state
// has no flux; the wall-function flux of a wall cell; the wall properties of
// the Nichols-Gao law at the wall temperature.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_fixture.h"
#include "chemistry/mcg_transport.h"
#include "flux/flx_mcg_diff.h"

namespace {

class FlxMcgDiff : public kavex_test::MixtureTest {
 protected:
  void SetUp() override
  {
    MixtureTest::SetUp();
    gas = make(kavex_test::kAir5);
    ASSERT_NE(gas, nullptr);
  }

  // A face of the mixture at (p, T) with the given mass fractions and
  // velocity; laminar.
  flx_mcg_diff_face_t face(const std::vector<double>& Y, double p, double T, const double u[3]) const
  {
    flx_mcg_diff_face_t f{};
    for (int i = 0; i < 3; ++i) f.u[i] = u[i];
    f.p = p, f.T = T, f.Y = Y.data();
    f.r = flx_mcg_density(gas, Y.data(), p, T);
    f.mu = gas->mu(gas, Y.data(), T, p);
    return f;
  }

  const mcg_t* gas = nullptr;
};

// The partial-density gradients of a field with density gradient g_r and
// mass-fraction gradients g_Y: grad r_s = Y_s g_r + r g_Y,s.
std::vector<double> partial_density_gradients(const std::vector<double>& Y, double r, const double g_r[3],
                                              const std::vector<double>& g_Y)
{
  std::vector<double> G(3 * Y.size());
  for (std::size_t s = 0; s < Y.size(); ++s)
    for (int a = 0; a < 3; ++a) G[3 * s + a] = Y[s] * g_r[a] + r * g_Y[3 * s + a];
  return G;
}

const double (*as_vectors(const std::vector<double>& G))[3] { return reinterpret_cast<const double(*)[3]>(G.data()); }

TEST_F(FlxMcgDiff, UniformStateHasNoFlux)
{
  const std::vector<double> Y{0.7, 0.2, 0.05, 0.03, 0.02};
  const double u[3] = {300.0, -20.0, 15.0}, zero[3] = {0.0, 0.0, 0.0};
  const flx_mcg_diff_face_t f = face(Y, 5.0e4, 1800.0, u);
  const std::vector<double> G(15, 0.0);
  const double n[3] = {0.48, 0.6, 0.64};
  std::vector<double> F(9, 1e300);
  flx_mcg_diff(gas, f, zero, zero, zero, zero, as_vectors(G), n, FLX_AXIS_MASK_3D, F.data());
  for (double x : F) EXPECT_EQ(x, 0.0);
}

// Every term against its formula: shear of a linear velocity field, the
// conduction of a temperature gradient and the diffusion of species whose
// mass fractions and density vary linearly (the partial-density gradients
// turn into r grad Y_s), laminar and turbulent.
TEST_F(FlxMcgDiff, EveryTermMatchesItsFormula)
{
  const std::vector<double> Y{0.62, 0.18, 0.08, 0.07, 0.05};
  const std::vector<double> gY{40.0, -3.0, 2.0, -10.0, 5.0, 1.0, -10.0, 1.0, 0.0, -15.0, -2.0, -4.0, -5.0, -1.0, 1.0};
  const double g_r[3] = {0.3, -0.1, 0.2};
  const double u[3] = {250.0, 40.0, -30.0};
  const double gu[3] = {1000.0, 2500.0, -300.0}, gv[3] = {-800.0, 400.0, 120.0}, gw[3] = {60.0, -50.0, 700.0};
  const double gT[3] = {3.0e4, -1.0e4, 5.0e3};
  const double n[3] = {0.6, 0.0, 0.8};
  for (double mu_t : {0.0, 3.0e-4}) {
    flx_mcg_diff_face_t f = face(Y, 2.0e4, 3000.0, u);
    f.mu_t = mu_t;
    f.k_t = mu_t * 1500.0;
    f.k = mu_t > 0.0 ? 250.0 : 0.0;
    f.e_k = mu_t > 0.0 ? 17.0 : 0.0;
    const std::vector<double> G = partial_density_gradients(Y, f.r, g_r, gY);
    std::vector<double> F(9, 1e300);
    flx_mcg_diff(gas, f, gu, gv, gw, gT, as_vectors(G), n, FLX_AXIS_MASK_3D, F.data());
    const std::string what = "mu_t " + std::to_string(mu_t);

    const double mu = f.mu + mu_t;
    const double* g[3] = {gu, gv, gw};
    const double div = gu[0] + gv[1] + gw[2];
    double tn[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double tau = mu * (g[i][j] + g[j][i]);
        if (i == j) tau -= 2.0 / 3.0 * (mu * div + f.r * f.k);
        tn[i] += tau * n[j];
      }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(F[i], tn[i], 1e-12 * std::fabs(mu * 3000.0)) << what << " momentum " << i;

    // Fick with one Schmidt number: J_s = (mu / Sc + mu_t / Sc_t) grad Y_s . n
    // (r cancels), summing to zero; q_d = sum h_s J_s.
    std::vector<double> h(5);
    gas->h(gas, f.T, h.data());
    const double coefficient = f.mu / gas->Sc + mu_t / gas->species[0].Sc_trb;
    double q_d = 0.0, sum = 0.0;
    for (int s = 0; s < 5; ++s) {
      const double J = coefficient * (gY[3 * s] * n[0] + gY[3 * s + 1] * n[1] + gY[3 * s + 2] * n[2]);
      EXPECT_NEAR(F[4 + s], J, 1e-12 * coefficient * 50.0) << what << " species " << s;
      q_d += h[s] * J;
      sum += F[4 + s];
    }
    EXPECT_NEAR(sum, 0.0, 1e-14 * coefficient * 50.0) << what;
    const double lambda = gas->ka(gas, Y.data(), f.T, f.p) + f.k_t;
    const double work = u[0] * tn[0] + u[1] * tn[1] + u[2] * tn[2];
    const double energy = work + lambda * (gT[0] * n[0] + gT[1] * n[1] + gT[2] * n[2]) + q_d + f.e_k;
    EXPECT_NEAR(F[3], energy, 1e-12 * (std::fabs(work) + std::fabs(q_d) + lambda * 3.0e4)) << what;
  }
}

// The wall face of a wall function: momentum -tau_w t / |t| (nothing when
// the wall cell does not slide), conduction with k_t only under shear, the
// shear work of an isothermal automatic wall, the given heat flux of an
// isothermal Nichols-Gao wall in place of conduction and enthalpy
// diffusion; the species diffusion in every case.
TEST_F(FlxMcgDiff, WallFunctionFluxFollowsItsRule)
{
  const std::vector<double> Y{0.7, 0.2, 0.05, 0.03, 0.02};
  const std::vector<double> gY{0.0, 0.0, 30.0, 0.0, 0.0, -10.0, 0.0, 0.0, -10.0, 0.0, 0.0, -6.0, 0.0, 0.0, -4.0};
  const double zero[3] = {0.0, 0.0, 0.0}, gT[3] = {0.0, 0.0, -2.0e4};
  const double n[3] = {0.0, 0.0, -1.0};  // out of the wall cell, into the wall below
  flx_mcg_diff_face_t f = face(Y, 1.0e5, 900.0, zero);
  f.mu_t = 2e-3;
  f.e_k = 3.0;
  const std::vector<double> G = partial_density_gradients(Y, f.r, zero, gY);
  const double lambda = gas->ka(gas, Y.data(), f.T, f.p);
  std::vector<double> h(5);
  gas->h(gas, f.T, h.data());
  const double coefficient = f.mu / gas->Sc + f.mu_t / gas->species[0].Sc_trb;
  double q_d = 0.0;
  for (int s = 0; s < 5; ++s) q_d += h[s] * coefficient * gY[3 * s + 2] * n[2];
  struct case_t {
    const char* name;
    double t[3];
    flx_wall_energy_e rule;
  } cases[] = {
      {"sliding, conducting", {30.0, 40.0, 0.0}, flx_wall_energy_e::conduction},
      {"sliding, shear work", {30.0, 40.0, 0.0}, flx_wall_energy_e::shear_work},
      {"sliding, heat flux", {30.0, 40.0, 0.0}, flx_wall_energy_e::heat_flux},
      {"at rest, shear work", {0.0, 0.0, 0.0}, flx_wall_energy_e::shear_work},
  };
  for (const case_t& c : cases) {
    flx_mf_wall_face_t w{};
    w.tau_w = 12.0, w.q_w = -4.0e4, w.lambda = lambda, w.k_t = 0.05;
    for (int i = 0; i < 3; ++i) w.t[i] = c.t[i];
    std::vector<double> F(9, 1e300);
    flx_mcg_diff_wall_function(gas, f, w, gT, as_vectors(G), n, c.rule, F.data());
    const double speed = std::sqrt(c.t[0] * c.t[0] + c.t[1] * c.t[1]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(F[i], speed > 0.0 ? -12.0 * c.t[i] / speed : 0.0, 1e-12) << c.name;
    double energy = (lambda + (speed > 0.0 ? 0.05 : 0.0)) * gT[2] * n[2] + q_d;
    if (c.rule == flx_wall_energy_e::shear_work) energy -= 12.0 * speed;
    if (c.rule == flx_wall_energy_e::heat_flux) energy = 4.0e4;
    EXPECT_NEAR(F[3], energy + 3.0, 1e-10 * std::fabs(energy)) << c.name;
    for (int s = 0; s < 5; ++s) EXPECT_NEAR(F[4 + s], coefficient * gY[3 * s + 2] * n[2], 1e-14) << c.name << s;
  }
}

// Cold wall under a hot first cell: the density, heat capacity and transport
// of the law are those of the mixture at the wall temperature.
TEST_F(FlxMcgDiff, WallPropertiesAreTheMixturesAtTheWallTemperature)
{
  const std::vector<double> Y{0.74, 0.2, 0.04, 0.01, 0.01};
  for (double T_w : {300.0, 1500.0}) {
    const trb_wall_properties_t w = bc_trb_kw_wall_properties_mcg(gas, Y.data(), 2.0e4, T_w);
    EXPECT_DOUBLE_EQ(w.rho_w, 2.0e4 / (mcg_gas_constant(gas, Y.data()) * T_w));
    EXPECT_DOUBLE_EQ(w.cp_w, mcg_cp(gas, Y.data(), T_w));
    EXPECT_DOUBLE_EQ(w.mu_w, mcg_wilke_mu(gas, Y.data(), T_w, 2.0e4));
    EXPECT_DOUBLE_EQ(w.ka_w, mcg_wilke_ka(gas, Y.data(), T_w, 2.0e4));
  }
  const trb_wall_properties_t cold = bc_trb_kw_wall_properties_mcg(gas, Y.data(), 2.0e4, 300.0);
  const trb_wall_properties_t hot = bc_trb_kw_wall_properties_mcg(gas, Y.data(), 2.0e4, 3000.0);
  EXPECT_GT(hot.mu_w, 3.0 * cold.mu_w);
}

}  // namespace
