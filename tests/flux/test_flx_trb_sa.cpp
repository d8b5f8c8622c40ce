// The Spalart-Allmaras model functions: the eddy viscosity law, the SA-2012
// source against the log layer (the identity that defines cw1), its
// derivative against central differences, the face Jacobians of convection
// and diffusion against the derivatives of the fluxes they linearise, the
// boundary rules, and the named functions against the pure forms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "core/global_settings.h"
#include "flux/flx_trb_sa.h"
#include "core/system_list.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "flux_fixture.h"

namespace {

using namespace flux_test;

// The tests keep their own value of kappa. The log-layer balance below holds only if the source
// function uses the same one.
constexpr double kKappa = 0.41;

// ---- eddy viscosity -------------------------------------------------------------------

TEST(FlxTrbSa, Chi71GivesHalfTheEddyViscosity)
{
  // At chi = cv1 the law chi^3 / (chi^3 + cv1^3) is x / (2x), which is 0.5 without rounding, so
  // exact equality is fair here.
  EXPECT_EQ(trb_sa_fv1(7.1), 0.5);
  // mu / rho = 1 exactly, so chi = 7.1: mu_t = 0.5 rho nu~.
  EXPECT_EQ(trb_sa_eddy_viscosity(2.0, 7.1, 2.0), 7.1);
  // The arguments are rho, nu~ and mu. Here mu / rho is again 1, so mu_t = 0.5 * (0.5 * 7.1).
  EXPECT_EQ(trb_sa_eddy_viscosity(0.5, 7.1, 0.5), 0.25 * 7.1);
  // The law's limits: chi^3 / cv1^3 for small chi, rho nu~ for large chi.
  EXPECT_NEAR(trb_sa_eddy_viscosity(1.0, 1e-3, 1.0), 1e-12 / 357.911, 1e-24);
  // chi = 1.0 / (1e-8 / 1.2) = 1.2e8, so the damping falls short of 1 by about 357.911 / chi^3 =
  // 2e-22, far below the tolerance. What is left is rho nu~ = 1.2.
  EXPECT_NEAR(trb_sa_eddy_viscosity(1.2, 1.0, 1e-8), 1.2, 1e-15);
  // The turbulent Prandtl number is 0.9. With mu_t = 0.9 as well, the two cancel in cp mu_t / Pr_t
  // and cp itself comes back.
  EXPECT_DOUBLE_EQ(trb_sa_conductivity(1004.5, 0.9), 1004.5);
}

// ---- sources ----------------------------------------------------------------------------

trb_sa_cell_t log_layer_cell(double rho, double u_tau, double d, double nu_l)
{
  // Value initialisation zeroes the entries not set below, so the density gradient and the other
  // eight velocity gradients take no part in the balance.
  trb_sa_cell_t c{};
  c.rho = rho;
  c.mu = rho * nu_l;
  c.nu = kKappa * u_tau * d;
  c.grad_u[1] = u_tau / (kKappa * d);  // du/dy
  c.grad_nu[1] = kKappa * u_tau;
  c.c = 340.0;
  return c;
}

// In the log layer (nu~ = kappa u_tau d, du/dy = u_tau / (kappa d), chi
// large) production and destruction leave -rho kappa^2 u_tau^2 (1 + cb2) / sigma,
// the cb2 term adds rho cb2 / sigma kappa^2 u_tau^2: the source is -rho kappa^2
// u_tau^2 / sigma, which the diffusion (1/sigma) d/dy((mu + rho nu~) d nu~/dy)
// balances exactly. cw1 = cb1 / kappa^2 + (1 + cb2) / sigma is what makes it so.
TEST(FlxTrbSa, LogLayerSourceBalancesTheDiffusion)
{
  struct case_t {
    double rho, u_tau, d;
  };
  for (const case_t& k : {case_t{1.2, 2.0, 0.01}, case_t{0.3, 15.0, 2e-3}, case_t{4.0, 0.5, 0.2}}) {
    // A laminar viscosity of 1e-12 puts chi near 1e10, where the near-wall damping has died out.
    // S~ is then du/dy, r = nu~ / (S~ kappa^2 d^2) is 1 and so is fw, the state in which the
    // identity holds.
    const trb_sa_cell_t c = log_layer_cell(k.rho, k.u_tau, k.d, 1e-12);
    ASSERT_GE(c.nu / (c.mu / c.rho), 1e6);
    // With sigma = 2/3 the first case gives -1.2 * 0.1681 * 4 * 1.5 = -1.21. The wall distance
    // drops out of the result, which is why d can vary freely between the cases.
    const double want = -k.rho * kKappa * kKappa * k.u_tau * k.u_tau / TRB_SA_SIGMA;
    EXPECT_NEAR(flx_trb_sa_source(c, k.d, false), want, 1e-4 * std::fabs(want)) << k.rho << " " << k.u_tau;
  }
}

// A turbulent cell with chi = 4e-4 / (1.8e-5 / 0.8), about 18, and random gradients. The generator
// is taken by reference, so repeated calls give new cells, and the order of the draws decides
// which numbers each gradient gets.
trb_sa_cell_t random_cell(std::mt19937& rng)
{
  std::uniform_real_distribution<double> g(-50.0, 50.0), s(-3.0, 3.0);
  trb_sa_cell_t c{};
  c.rho = 0.8;
  c.mu = 1.8e-5;
  c.nu = 4e-4;
  for (double& x : c.grad_u) x = g(rng);
  for (int i = 0; i < 3; ++i) {
    c.grad_rho[i] = s(rng);
    c.grad_nu[i] = 1e-3 * s(rng);
  }
  // The compressibility correction divides by the sound speed, so it has to be non-zero.
  c.c = 320.0;
  return c;
}

// Production, destruction and the compressibility correction all carry a factor nu~. Setting it to
// zero leaves the cb2 term and the density-gradient term, which can then be written out by hand.
TEST(FlxTrbSa, WithoutNuTildeOnlyTheGradientTermsRemain)
{
  std::mt19937 rng(3);
  for (int i = 0; i < 20; ++i) {
    trb_sa_cell_t c = random_cell(rng);
    c.nu = 0.0;
    const double nu_l = c.mu / c.rho;
    // 0.933 is cb2 / sigma = 0.622 * 1.5, and 1.5 is 1 / sigma. The second term carries nu + nu~,
    // of which only nu is left.
    const double want = 0.933 * c.rho * trb_dot3(c.grad_nu, c.grad_nu) - 1.5 * nu_l * trb_dot3(c.grad_rho, c.grad_nu);
    EXPECT_NEAR(flx_trb_sa_source(c, 0.05, false), want, 1e-14 * std::fabs(want) + 1e-300);
    EXPECT_EQ(flx_trb_sa_source(c, 0.05, true), flx_trb_sa_source(c, 0.05, false));
  }
}

// The correction is isolated as the difference of the source without and with it, then compared
// with 3.5 rho (nu~ / c)^2 times the sum of the squared velocity gradients.
TEST(FlxTrbSa, CompressibilityCorrectionVanishesWithoutVelocityGradient)
{
  std::mt19937 rng(5);
  trb_sa_cell_t c = random_cell(rng);
  const double with_gradient = flx_trb_sa_source(c, 0.03, false) - flx_trb_sa_source(c, 0.03, true);
  double a2 = 0.0;
  for (double x : c.grad_u) a2 += x * x;
  const double want = 3.5 * c.rho * (c.nu / c.c) * (c.nu / c.c) * a2;
  // The correction is a very small part of the source, so taking the difference of the two sources
  // loses several digits. The tolerance is therefore wider than for a directly computed value.
  EXPECT_NEAR(with_gradient, want, 1e-9 * want);
  for (double& x : c.grad_u) x = 0.0;
  EXPECT_EQ(flx_trb_sa_source(c, 0.03, true), flx_trb_sa_source(c, 0.03, false));
}

TEST(FlxTrbSa, GradientNormIsTheFullGradientsWithTheHoopStrain)
{
  std::mt19937 rng(7);
  trb_sa_cell_t c = random_cell(rng);
  double a2 = 0.0;
  for (double x : c.grad_u) a2 += x * x;
  EXPECT_NEAR(trb_sa_gradient_norm(c.grad_u, 0.0), std::sqrt(a2), 1e-12 * std::sqrt(a2));
  const double h = 17.0;
  // The hoop strain is added to the middle diagonal entry before squaring; it is not a square of
  // its own. The expected sum therefore takes out the old square of entry 4 and puts in the
  // shifted one.
  const double hoop2 = a2 - c.grad_u[4] * c.grad_u[4] + (c.grad_u[4] + h) * (c.grad_u[4] + h);
  EXPECT_NEAR(trb_sa_gradient_norm(c.grad_u, h), std::sqrt(hoop2), 1e-12 * std::sqrt(hoop2));
  EXPECT_NEAR(trb_sa_gradient_square_sum(c.grad_u, h), hoop2, 1e-12 * hoop2);
  // A pure rotation: the norm counts the antisymmetric part too.
  const double spin[9] = {0, 4, 0, -4, 0, 0, 0, 0, 0};
  // The squares add up to 16 + 16 = 32. A norm of the symmetric part alone would be 0 here, and
  // the vorticity magnitude would be 8.
  EXPECT_DOUBLE_EQ(trb_sa_gradient_norm(spin, 0.0), std::sqrt(32.0));
}

// S~ is Omega + Sbar down to Sbar = -0.7 Omega, and follows a limited form below that. For Omega =
// 12 the switch lies at Sbar = -8.4, where S~ = 3.6 from both sides.
TEST(FlxTrbSa, ModifiedVorticityIsContinuousAtTheLimiterSwitch)
{
  const double omega = 12.0;
  const trb_sa_vorticity_t at = trb_sa_modified_vorticity(omega, -0.7 * omega);
  EXPECT_EQ(at.ds_dsbar, 1.0);  // the first branch holds at the switch
  EXPECT_NEAR(at.s_tilde, 0.3 * omega, 1e-14 * omega);
  const trb_sa_vorticity_t below = trb_sa_modified_vorticity(omega, -0.7 * omega * (1.0 + 1e-12));
  EXPECT_NEAR(below.s_tilde, 0.3 * omega, 1e-10 * omega);
  // The limited branch's derivative against central differences; S~ stays
  // above 0.1 Omega for any negative Sbar.
  for (double s_bar : {-9.0, -20.0, -400.0, -1e6}) {
    // The step scales with Sbar. For -9 it is 9e-6, so both sample points stay below the switch at
    // -8.4 and the difference does not straddle two branches.
    const double h = 1e-6 * std::fabs(s_bar);
    const double fd = (trb_sa_modified_vorticity(omega, s_bar + h).s_tilde -
                       trb_sa_modified_vorticity(omega, s_bar - h).s_tilde) / (2.0 * h);
    const trb_sa_vorticity_t v = trb_sa_modified_vorticity(omega, s_bar);
    // At Sbar = -1e6 the curve is almost flat, and rounding outweighs the relative tolerance. The
    // absolute 1e-12 covers that case.
    EXPECT_NEAR(v.ds_dsbar, fd, 1e-6 * std::fabs(fd) + 1e-12) << s_bar;
    EXPECT_GT(v.s_tilde, 0.1 * omega);
  }
}

// The source as a function of Q = rho nu~ with grad nu~ following a
// Green-Gauss gradient whose own-cell derivative is g (g / rho per unit Q).
double source_of_q(trb_sa_cell_t c, double q, const double g[3], double d, bool comp)
{
  // The cell is passed by value, so the changes stay local. q0 must be taken before nu~ is
  // overwritten, because the gradient moves with the distance from the original state; at q = q0
  // the cell comes back unchanged.
  const double q0 = c.rho * c.nu;
  for (int i = 0; i < 3; ++i) c.grad_nu[i] += g[i] * (q - q0) / c.rho;
  c.nu = q / c.rho;
  return flx_trb_sa_source(c, d, comp);
}

// A cell whose frozen quantities are constant near it: r at its cap of 10
// (fw fixed) and ft2 below 1e-7; in the limited branch of S~ when Sbar falls
// below -0.7 Omega.
struct frozen_case_t {
  const char* name;
  double chi;         // nu~ / nu
  double nu_over_kd;  // nu~ / (kappa d)^2
  double omega;       // velocity-gradient norm
  // Which branch of S~ the case is meant to reach. The test asserts it, so a change of the numbers
  // above cannot silently move a case to the other branch.
  bool limited;
};

trb_sa_cell_t frozen_cell(const frozen_case_t& k, double d, std::mt19937& rng)
{
  std::uniform_real_distribution<double> s(-1.0, 1.0);
  trb_sa_cell_t c{};
  c.rho = 1.3;
  // This inverts the definition of nu_over_kd. For d = 0.02, (kappa d)^2 = 6.724e-5, so a value of
  // 1000 gives nu~ = 0.067. The viscosity then follows from chi.
  c.nu = k.nu_over_kd * kKappa * kKappa * d * d;
  c.mu = c.rho * c.nu / k.chi;
  // A shear du/dy = Omega and a little of every other entry, scaled back to Omega.
  for (double& x : c.grad_u) x = 0.05 * k.omega * s(rng);
  // The shear replaces the random entry drawn just before. The rescaling afterwards is needed
  // because the small entries raise the norm above Omega, and the branch of S~ depends on Omega.
  c.grad_u[1] = k.omega;
  const double scale = k.omega / trb_sa_gradient_norm(c.grad_u, 0.0);
  for (double& x : c.grad_u) x *= scale;
  for (int i = 0; i < 3; ++i) {
    c.grad_rho[i] = 4.0 * s(rng);
    c.grad_nu[i] = c.nu * 30.0 * s(rng);
  }
  c.c = 300.0;
  return c;
}

// Runs each case with and without the compressibility correction, and with and without gradients.
// The assertions on the branch, r and ft2 come before the comparison, since the analytic
// derivative can match the differences only where the frozen quantities really are constant.
TEST(FlxTrbSa, SourceDerivativeMatchesCentralDifferences)
{
  const frozen_case_t cases[] = {
      {"first branch", 100.0, 1000.0, 1.0, false},
      {"first branch, strong shear", 60.0, 5e4, 300.0, false},
      {"limited branch", 10.0, 255.0, 10.0, true},
      {"limited branch, weak shear", 9.0, 40.0, 0.2, true},
  };
  std::mt19937 rng(13);
  const double d = 0.02;
  for (const frozen_case_t& k : cases)
    for (bool comp : {false, true})
      for (bool gradients : {false, true}) {
        trb_sa_cell_t c = frozen_cell(k, d, rng);
        double g[3] = {0.0, 0.0, 0.0};
        // With the gradients and g at zero, the gradient terms vanish from both sides, so a
        // mismatch here points to production, destruction or the correction.
        if (!gradients) {
          for (int i = 0; i < 3; ++i) c.grad_rho[i] = c.grad_nu[i] = 0.0;
        } else {
          g[0] = 35.0, g[1] = -12.0, g[2] = 4.0;
        }
        const trb_sa_terms_t t = trb_sa_terms(c, d);
        // The first branch has a slope of exactly 1 (S~ = Omega + Sbar), so any other slope
        // identifies the limited branch.
        ASSERT_EQ(t.vorticity.ds_dsbar != 1.0, k.limited) << k.name;
        // This is r before it is capped. At 10 or more the cap holds and fw does not react to the
        // small step in Q. The first case has r near 95.
        ASSERT_GE(c.nu / (t.vorticity.s_tilde * t.kd2), 10.0) << k.name << ": r is not at its cap";
        ASSERT_LT(t.ft2, 1e-7) << k.name;
        const double q = c.rho * c.nu, h = 1e-6 * q;
        // The Jacobian belongs to the residual, in which the source stands with a minus sign,
        // hence the leading minus.
        const double fd = -(source_of_q(c, q + h, g, d, comp) - source_of_q(c, q - h, g, d, comp)) / (2.0 * h);
        const double j = jac_trb_sa_source(c, d, g, comp);
        EXPECT_NEAR(j, fd, 1e-6 * std::fabs(fd)) << k.name << (comp ? ", comp" : "") << (gradients ? ", gradients" : "");
      }
}

// With nu~, its gradient and the velocity gradient all zero, Omega and S~ are zero too, so
// quotients such as nu~ / S~ would be 0 / 0 without a guard. g is non-zero to show that it adds
// nothing when the cell's own gradients vanish.
TEST(FlxTrbSa, SourceAndDerivativeAreFiniteAtRestWithoutEddyViscosity)
{
  trb_sa_cell_t c{};
  c.rho = 1.0;
  c.mu = 1.8e-5;
  c.c = 340.0;
  const double g[3] = {1.0, 2.0, 3.0};
  for (bool comp : {false, true}) {
    EXPECT_EQ(flx_trb_sa_source(c, 0.1, comp), 0.0);
    const double j = jac_trb_sa_source(c, 0.1, g, comp);
    EXPECT_TRUE(std::isfinite(j));
    EXPECT_EQ(j, 0.0);
  }
}

// ---- convective Jacobians -----------------------------------------------------------

// A signal record of the given wave speeds; the masses follow from the states.
hllc_signal_t signal(double s_l, double s_m, double s_r, double rho_l, double rho_r, double u_l, double u_r)
{
  // The contact speed is taken as given, not solved from the two states, so a case can be placed
  // in any region. For the L* case the left mass is 1.2 * (-300 - 30) = -396.
  hllc_signal_t s{};
  s.s_left = s_l;
  s.s_contact = s_m;
  s.s_right = s_r;
  s.un_left = u_l;
  s.un_right = u_r;
  s.mass_left = rho_l * (s_l - u_l);
  s.mass_right = rho_r * (s_r - u_r);
  return s;
}

// The upwind flux v Q_upwind with the speeds frozen.
double upwind_flux(const hllc_signal_t& s, double rho_a, double rho_b, double q_a, double q_b)
{
  // The speed depends on the signal and the densities but not on Q. The flux is therefore linear
  // in q_a and q_b, and its differences give the blocks directly.
  const jac_trb_hllc_speed_t t = jac_trb_hllc_speed(s, rho_a, rho_b);
  return t.v * (t.left ? q_a : q_b);
}

struct region_case_t {
  const char* name;
  hllc_signal_t s;
  hllc_region_e region;
};

std::vector<region_case_t> region_cases()
{
  // The tests that walk this table pass 1.2 and 0.7 again as densities. The masses are built from
  // them, so the values have to change together.
  const double ra = 1.2, rb = 0.7;
  // Besides the four open regions, the table fixes where a zero speed belongs. With S_M = S_R = 0
  // the region must be R, because the R* speed would divide by S_R - S_M = 0. The order matters
  // too: the second entry is picked by index further down.
  return {
      {"L", signal(50.0, 120.0, 400.0, ra, rb, 80.0, 60.0), hllc_region_e::left},
      {"L*", signal(-300.0, 40.0, 380.0, ra, rb, 30.0, 50.0), hllc_region_e::left_star},
      {"L* from S_L = 0", signal(0.0, 40.0, 380.0, ra, rb, 30.0, 50.0), hllc_region_e::left_star},
      {"R*", signal(-360.0, -25.0, 300.0, ra, rb, -30.0, -10.0), hllc_region_e::right_star},
      {"R* from S_M = 0", signal(-360.0, 0.0, 300.0, ra, rb, -30.0, -10.0), hllc_region_e::right_star},
      {"R* from S_R = 0", signal(-360.0, -25.0, 0.0, ra, rb, -30.0, -10.0), hllc_region_e::right_star},
      {"R from S_M = S_R = 0", signal(-360.0, 0.0, 0.0, ra, rb, -30.0, -10.0), hllc_region_e::right},
      {"R", signal(-500.0, -300.0, -80.0, ra, rb, -200.0, -150.0), hllc_region_e::right},
  };
}

TEST(FlxTrbSa, AdvectiveBlocksAreTheUpwindFluxsDerivatives)
{
  const double ra = 1.2, rb = 0.7, qa = 3e-4, qb = 8e-4;
  for (const region_case_t& k : region_cases()) {
    ASSERT_EQ(hllc_region(k.s), k.region) << k.name;
    const jac_trb_hllc_speed_t t = jac_trb_hllc_speed(k.s, ra, rb);
    ASSERT_TRUE(std::isfinite(t.v)) << k.name;
    double dig = NAN, odg = NAN, speed = NAN;
    // The advective form returns the wave speed apart from the diagonal block, so the derivative
    // by the row cell is dig + speed. In a left region that means dig = 0; in a right region dig =
    // -v, and odg = v.
    jac_trb_conv_hllc_advective(t, &dig, &odg, &speed);
    const double h = 1e-9;
    const double d_a = (upwind_flux(k.s, ra, rb, qa + h, qb) - upwind_flux(k.s, ra, rb, qa - h, qb)) / (2.0 * h);
    const double d_b = (upwind_flux(k.s, ra, rb, qa, qb + h) - upwind_flux(k.s, ra, rb, qa, qb - h)) / (2.0 * h);
    EXPECT_NEAR(dig + speed, d_a, 1e-7 * std::fabs(speed)) << k.name;
    EXPECT_NEAR(odg, d_b, 1e-7 * std::fabs(speed) + 1e-12) << k.name;
    EXPECT_EQ(speed, t.v) << k.name;
  }
  // The star speeds: S_M m_K / ((S_K - S_M) rho_K).
  const hllc_signal_t ls = region_cases()[1].s;
  // For the L* case this is 40 * -396 / ((-300 - 40) * 1.2) = 38.8, slightly below the contact
  // speed of 40.
  EXPECT_NEAR(jac_trb_hllc_speed(ls, ra, rb).v, ls.s_contact * ls.mass_left / ((ls.s_left - ls.s_contact) * ra), 1e-12);
}

TEST(FlxTrbSa, WeightedBlocksByRegion)
{
  const double ra = 1.2, rb = 0.7;
  for (const region_case_t& k : region_cases()) {
    const jac_trb_hllc_speed_t t = jac_trb_hllc_speed(k.s, ra, rb);
    // One pair of unequal values and one of equal values; with equal values the split between the
    // two blocks has a simple closed form.
    const std::array<double, 2> values[] = {{3e-4, 8e-4}, {5e-4, 5e-4}};
    for (const std::array<double, 2>& q : values) {
      double dig = NAN, odg = NAN;
      jac_trb_conv_hllc_weighted(t, q[0], q[1], &dig, &odg);
      if (hllc_region_is_left(k.region)) {
        EXPECT_EQ(dig, std::fmax(t.v, 0.0)) << k.name;
        EXPECT_EQ(odg, 0.0) << k.name;
      } else {
        // In a right region with v < 0 the two blocks cancel each other. Only a positive v leaves
        // a sum, scaled by the ratio of the neighbour's value to the row cell's.
        EXPECT_NEAR(dig + odg, q[1] * std::fmax(t.v, 0.0) / q[0], 1e-15) << k.name;
        if (t.v < 0.0 && q[0] == q[1]) {
          EXPECT_NEAR(dig, -0.5 * t.v, 1e-14 * std::fabs(t.v)) << k.name;
          EXPECT_NEAR(odg, 0.5 * t.v, 1e-14 * std::fabs(t.v)) << k.name;
        }
      }
    }
  }
  // Inconsistent speeds: v > 0 in a right-hand region.
  const jac_trb_hllc_speed_t odd{30.0, false};
  double dig, odg;
  jac_trb_conv_hllc_weighted(odd, 2.0, 6.0, &dig, &odg);
  // The whole contribution goes to the diagonal, 30 * 6 / 2 = 90, and nothing to the neighbour.
  EXPECT_DOUBLE_EQ(dig, 30.0 * 6.0 / 2.0);
  EXPECT_EQ(odg, 0.0);
}

// The first and fourth arguments, each 1, 0 or -1, pick the formula. The first two calls differ
// only in the fourth, and the result goes from 6 * 1.75 = 10.5 to -6 * 8 / 2 = -24.
TEST(FlxTrbSa, ConvectiveCoefficientByCase)
{
  // P = b l = 6, G = (h - g + |h - g|) / g = 4 (h = 3, g = 1), x = -1.5.
  EXPECT_DOUBLE_EQ(jac_trb_dnu_conv_coefficient(1, 2, 0.25, 1, 0.5, 4, 1, 3, 3, -1.5), 6.0 * (2.0 - 0.25));
  EXPECT_DOUBLE_EQ(jac_trb_dnu_conv_coefficient(1, 2, 0.25, 0, 0.5, 4, 1, 3, 3, -1.5), -6.0 * (8.0 + 0.0) / 2.0);
  EXPECT_DOUBLE_EQ(jac_trb_dnu_conv_coefficient(0, 2, 0.25, -1, 0.5, 4, 1, 3, 3, -1.5), 6.0 * (0.25 - 0.25));
  EXPECT_DOUBLE_EQ(jac_trb_dnu_conv_coefficient(-1, 2, 0.25, 0, 0.5, 4, 1, 3, 3, -1.5), -6.0 * (1.0 + 3.0) / 2.0);
  // h < g: G = 0.
  EXPECT_DOUBLE_EQ(jac_trb_dnu_conv_coefficient(1, 2, 0.25, -1, 0.5, 4, 3, 1, 3, 2.0), -6.0 * (0.0 + 4.0) / 2.0);
}

// ---- diffusive Jacobians -------------------------------------------------------------

// The thin-layer diffusion flux of Q = rho nu~ between A and B at distance delta.
double thin_layer_flux(const jac_trb_sa_face_t& f, double q_a, double q_b, double delta)
{
  // nu~ comes from the Q values passed in, not from the face record, so the differences can move Q
  // while the densities and the face viscosity stay frozen.
  const double nu_a = q_a / f.rho_A, nu_b = q_b / f.rho_B;
  const double rho_f = 0.5 * (f.rho_A + f.rho_B);
  return (f.mu_f + rho_f * 0.5 * (nu_a + nu_b)) / TRB_SA_SIGMA * (nu_b - nu_a) / delta;
}

TEST(FlxTrbSa, DiffusiveBlocksAreTheThinLayerFluxsDerivatives)
{
  const jac_trb_sa_face_t faces[] = {
      {1.2, 0.9, 3e-4, 9e-4, 1.8e-5},
      {1.0, 1.0, 2e-3, 1e-5, 2e-5},
      {0.3, 2.5, 1e-6, 5e-6, 4e-5},
  };
  const double delta = 0.013;
  for (const jac_trb_sa_face_t& f : faces) {
    const double qa = f.rho_A * f.nu_A, qb = f.rho_B * f.nu_B;
    const double nG = (f.nu_B - f.nu_A) / delta;
    // The flux is quadratic in each Q, and a central difference of a quadratic has no truncation
    // error. The steps can thus be fairly large, which keeps rounding small.
    const double ha = 1e-4 * qa, hb = 1e-4 * qb;
    const double d_a = (thin_layer_flux(f, qa + ha, qb, delta) - thin_layer_flux(f, qa - ha, qb, delta)) / (2.0 * ha);
    const double d_b = (thin_layer_flux(f, qa, qb + hb, delta) - thin_layer_flux(f, qa, qb - hb, delta)) / (2.0 * hb);
    EXPECT_NEAR(jac_trb_sa_diff_dig(f, nG, 1.0 / delta), d_a, 1e-8 * std::fabs(d_a));
    EXPECT_NEAR(jac_trb_sa_diff_odg(f, nG, 1.0 / delta), d_b, 1e-8 * std::fabs(d_b));
    // Without a gradient the two differ in the sign of the K / delta term alone.
    const double k = jac_trb_sa_diffusivity(f) / delta / TRB_SA_SIGMA;
    // The normal gradient is an argument of its own and is not rebuilt from nu_A and nu_B. Passing
    // 0 removes the part that comes from the changing diffusivity, even though the two values
    // differ.
    EXPECT_NEAR(jac_trb_sa_diff_dig(f, 0.0, 1.0 / delta), -k / f.rho_A, 1e-14 * k / f.rho_A);
    EXPECT_NEAR(jac_trb_sa_diff_odg(f, 0.0, 1.0 / delta), k / f.rho_B, 1e-14 * k / f.rho_B);
  }
}

TEST(FlxTrbSa, WallDiffusiveBlockIsTheMirroredGhostsDerivative)
{
  // The ghost mirrors the wall cell at twice its wall distance: nu~_g = -nu~_A,
  // rho_g = rho_A, so the face holds nu~ = 0.
  const double rho = 1.1, mu = 1.8e-5, y = 0.004;
  const double delta = 2.0 * y;
  // Cell and ghost move together, so this is the total derivative by the wall cell's Q, with the
  // ghost's share already folded into the diagonal.
  auto flux = [&](double q) {
    const jac_trb_sa_face_t f{rho, rho, q / rho, -q / rho, mu};
    return thin_layer_flux(f, q, -q, delta);
  };
  const double q = rho * 2e-4, h = 1e-3 * q;
  const double fd = (flux(q + h) - flux(q - h)) / (2.0 * h);
  EXPECT_NEAR(jac_trb_sa_diff_dig_wall(mu, rho, 1.0 / delta), fd, 1e-9 * std::fabs(fd));
  // With nu~ = 0 on the face, the diffusivity is mu alone. The gradient is -2 nu~ / delta, and 2 /
  // sigma = 3 gives the factor, here -3 * 1.8e-5 / (1.1 * 0.008) = -6.1e-3.
  EXPECT_DOUBLE_EQ(jac_trb_sa_diff_dig_wall(mu, rho, 1.0 / delta), -3.0 * mu / (rho * delta));
}

TEST(FlxTrbSa, FaceInverseDistance)
{
  const double n[3] = {0.0, 0.0, 1.0}, p[3] = {0.3, -0.2, 1.0};
  const double a[3] = {0.1, 0.4, 0.75}, b[3] = {-0.2, 0.1, 1.25};
  // Only the offset along the normal counts. Both cells lie 0.25 from the face plane, so the
  // result is 2, whatever their tangential offsets are.
  EXPECT_DOUBLE_EQ(trb_sa_face_inverse_distance(p, n, a, b), 1.0 / (2.0 * 0.25));
  // Exchanging the cells (the normal turned to stay out of the row cell).
  const double m[3] = {0.0, 0.0, -1.0};
  EXPECT_DOUBLE_EQ(trb_sa_face_inverse_distance(p, m, b, a), trb_sa_face_inverse_distance(p, n, a, b));
}

// ---- boundary rules ---------------------------------------------------------------------

TEST(FlxTrbSa, GhostValuesByRule)
{
  const double rho_i = 1.2, rho_g = 0.8, q_i = 6e-4, mu_t_i = 3e-5, nu_b = 4.5e-5, mu_g = 1.7e-5;
  const trb_sa_ghost_t copy = trb_sa_bc_copy(q_i, mu_t_i, rho_g);
  EXPECT_EQ(copy.rho_nu, q_i);  // unchanged, not rebuilt with the ghost's density
  EXPECT_EQ(copy.mu_t, mu_t_i);
  // 6e-4 / 0.8 = 7.5e-4, while the interior nu~ is 5e-4: keeping rho nu~ means that nu~ changes
  // with the density.
  EXPECT_DOUBLE_EQ(copy.nu, q_i / rho_g);
  const trb_sa_ghost_t impose = trb_sa_bc_impose(nu_b, rho_g, mu_g);
  EXPECT_EQ(impose.nu, nu_b);
  EXPECT_DOUBLE_EQ(impose.rho_nu, rho_g * nu_b);
  // The eddy viscosity of the law, a viscosity (not the ratio "-trb.mt").
  const double chi = nu_b / (mu_g / rho_g);
  // chi = 4.5e-5 / 2.125e-5 = 2.12, so the damping is about 0.026 and mu_t about 9.3e-7, much less
  // than rho nu~ = 3.6e-5.
  EXPECT_DOUBLE_EQ(impose.mu_t, rho_g * nu_b * chi * chi * chi / (chi * chi * chi + 357.911));
  const trb_sa_ghost_t mirror = trb_sa_bc_mirror(q_i, 0.0, rho_i);
  EXPECT_EQ(mirror.rho_nu, -q_i);
  EXPECT_DOUBLE_EQ(mirror.nu, -q_i / rho_i);
  EXPECT_TRUE(std::signbit(mirror.mu_t));  // -0 from an interior 0
  const double n[3] = {1.0, 0.0, 0.0};
  struct direction_t {
    double u;
    bool inflow;
  };
  // Inflow needs a strictly negative velocity along the normal. Zero does not count, and a NaN
  // fails the comparison and so falls on the outflow side.
  for (const direction_t& d : {direction_t{-10.0, true}, direction_t{0.0, false}, direction_t{10.0, false},
                               direction_t{NAN, false}}) {
    const double u_b[3] = {d.u, 3.0, -2.0};
    EXPECT_EQ(trb_sa_bc_inflow(n, u_b), d.inflow) << d.u;
  }
}

// ---- the named functions ------------------------------------------------------------------

// Two cells (0 and 1) and a face (2) in zone slots.
class FlxTrbSaNamed : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The free stream and the reference velocity are globals shared with other tests. They must be
    // saved before the assignments below and are put back in TearDown, which also runs after a
    // failed ASSERT in a test body.
    saved_freestream_ = g_freestream;
    saved_u_ref_ = g_reference_velocity;
    g_reference_velocity = 23.0;
    g_freestream.mach.value = 0.6;
    g_freestream.u.value = 200.0;
    g_freestream.v.value = 10.0;
    g_freestream.w.value = 0.0;
    g_freestream.c = 340.0;
    gas_ = ideal_gas(1.4, 287.0, 0.0);
    ctx_.eos = &gas_;
    ctx_.pack = slots_.pack.get();
    // The convective pair functions take two cells but no face index, so the face whose grid
    // velocity they need is set in the worker.
    ctx_.face = kFace;
    system_.model = sys_uns_model_defaults();
    ctx_.system = &system_;
  }
  void TearDown() override
  {
    g_freestream = saved_freestream_;
    g_reference_velocity = saved_u_ref_;
  }

  // Cells and faces index the same slot arrays in this fixture, so the face gets an index of its
  // own, and the record is sized for three entries.
  static constexpr std::uint32_t kA = 0, kB = 1, kFace = 2;

  // The expanded state, nu~ and rho nu~ of a cell.
  void set_cell(std::uint32_t c, const flx_mf_state_t& s, double nu)
  {
    // The order must match the consecutive slots that start at ZONE_SLOT_EXPANDED. Density is not
    // among them and is written to its own slot.
    const double x[9] = {s.p, s.T, s.u, s.v, s.w, s.E, s.H, s.c};
    slots_.cell(ZONE_SLOT_R)[c] = s.r;
    for (std::uint32_t k = 0; k < 8; ++k) slots_.cell(ZONE_SLOT_EXPANDED + k)[c] = x[k];
    slots_.cell(ZONE_SLOT_NU)[c] = nu;
    slots_.cell(ZONE_SLOT_RHO_NU)[c] = s.r * nu;
  }
  void set_source_cell(std::uint32_t c, const trb_sa_cell_t& x)
  {
    slots_.cell(ZONE_SLOT_R)[c] = x.rho;
    slots_.cell(ZONE_SLOT_MU)[c] = x.mu;
    slots_.cell(ZONE_SLOT_NU)[c] = x.nu;
    for (std::uint32_t k = 0; k < 9; ++k) slots_.cell(ZONE_SLOT_GRAD_U + k)[c] = x.grad_u[k];
    for (std::uint32_t k = 0; k < 3; ++k) {
      slots_.cell(ZONE_SLOT_TRB_GRAD_R + k)[c] = x.grad_rho[k];
      slots_.cell(ZONE_SLOT_GRAD_NU + k)[c] = x.grad_nu[k];
    }
    slots_.cell(ZONE_SLOT_C)[c] = x.c;
  }

  bc_param_t saved_freestream_;
  double saved_u_ref_ = 23.0;
  eos_t gas_;
  slot_record_t slots_{3};
  // Holds plain pointers to the gas, the slot pack and the system of this fixture, so those
  // members have to live as long as the worker is used.
  zone_worker_t ctx_{};
  system_t system_{};  // the system the kernels run for: its physics hooks
};

TEST_F(FlxTrbSaNamed, SourcesGatherTheCellsSlots)
{
  std::mt19937 rng(17);
  const trb_sa_cell_t x = random_cell(rng);
  set_source_cell(kB, x);
  // The second entry is a marker: the source must write the first entry and leave this one alone.
  double out[2] = {NAN, -7.0};
  flx_trb_dnu_sorc_sa_2012(&ctx_, kB, out, 0.04);
  EXPECT_EQ(out[0], flx_trb_sa_source(x, 0.04, false));
  EXPECT_EQ(out[1], -7.0);
  flx_trb_dnu_sorc_sa_2012_comp(&ctx_, kB, out, 0.04);
  EXPECT_EQ(out[0], flx_trb_sa_source(x, 0.04, true));
}

TEST_F(FlxTrbSaNamed, ConvectiveJacobiansTakeTheirSchemesWaveSpeeds)
{
  double n[3] = {0.6, -0.3, 0.7};
  normalise(n);
  const double vg[3] = {12.0, -5.0, 30.0};
  for (std::uint32_t i = 0; i < 3; ++i) slots_.cell(ZONE_SLOT_FACE_GRID_U + i)[kFace] = vg[i];
  const double w_n = grid_speed(vg, n);
  using routine_t = hllc_signal_routine_f;
  // Each row pairs a named function with the wave-speed routine it should use. The flags tell
  // whether it takes the face's grid speed and whether it returns advective or weighted blocks.
  struct named_t {
    const char* name;
    jac_trb_dnu_pair_f pair;
    routine_t routine;
    bool moving;
    bool advective;
  };
  const named_t table[] = {
      {"roe weighted", jac_trb_dnu_conv_dig_odg_hllc_roe_weighted, hllc_roe_init_signal_velocities, false, false},
      {"roe weighted dof", jac_trb_dnu_conv_dig_odg_hllc_roe_weighted_dof, hllc_roe_init_signal_velocities_dof, true,
       false},
      {"roe", jac_trb_dnu_conv_dig_odg_hllc_roe, hllc_roe_init_signal_velocities, false, true},
      {"roe dof", jac_trb_dnu_conv_dig_odg_hllc_roe_dof, hllc_roe_init_signal_velocities_dof, true, true},
      {"roe preconditioned", jac_trb_dnu_conv_dig_odg_hllc_roe_preconditioned,
       hllc_roe_init_signal_velocities_preconditioned, false, false},
      {"davis", jac_trb_dnu_conv_dig_odg_hllc_davis, hllc_davis_init_signal_velocities, false, false},
      {"davis dof", jac_trb_dnu_conv_dig_odg_hllc_davis_dof, hllc_davis_init_signal_velocities_dof, true, false},
      {"davis preconditioned", jac_trb_dnu_conv_dig_odg_hllc_davis_preconditioned,
       hllc_davis_init_signal_velocities_preconditioned, false, false},
  };
  // Subsonic flow from A to B, and from B to A.
  for (double u : {60.0, -60.0}) {
    const flx_mf_state_t L = state(gas_, 1.1, u, 20.0, -5.0, 1.02e5), R = state(gas_, 0.95, u - 15.0, 4.0, 9.0, 0.98e5);
    set_cell(kA, L, 3e-4);
    set_cell(kB, R, 7e-4);
    for (const named_t& t : table) {
      const double wn = t.moving ? w_n : 0.0;
      hllc_signal_t s{};
      const double vl[3] = {L.u, L.v, L.w}, vr[3] = {R.u, R.v, R.w};
      t.routine(&ctx_, vl, vr, n, &s, L.r, L.p, L.T, L.H, R.r, R.p, R.T, R.H, wn);
      const jac_trb_hllc_speed_t v = jac_trb_hllc_speed(s, L.r, R.r);
      // The same marker, -99, goes into the worker's face speed before each call. The advective
      // forms must replace it with the wave speed, and the weighted forms must leave it as it is.
      double want_dig, want_odg, want_speed = -99.0;
      if (t.advective)
        jac_trb_conv_hllc_advective(v, &want_dig, &want_odg, &want_speed);
      else
        jac_trb_conv_hllc_weighted(v, L.r * 3e-4, R.r * 7e-4, &want_dig, &want_odg);
      double dig = NAN, odg = NAN;
      ctx_.face_speed = -99.0;
      ASSERT_EQ(t.pair(&ctx_, kA, kB, n, &dig, &odg), 1) << t.name;
      EXPECT_DOUBLE_EQ(dig, want_dig) << t.name << " " << u;
      EXPECT_DOUBLE_EQ(odg, want_odg) << t.name << " " << u;
      EXPECT_DOUBLE_EQ(ctx_.face_speed, want_speed) << t.name << " " << u;
      // The generic forms with the same routine and grid speed agree.
      double g_dig = NAN, g_odg = NAN;
      if (t.advective)
        ASSERT_EQ(jac_trb_dnu_conv_dig_odg_hllc(&ctx_, kA, kB, n, t.routine, &g_dig, wn, &g_odg), 1);
      else
        ASSERT_EQ(jac_trb_dnu_conv_dig_odg_hllc_weighted(&ctx_, kA, kB, n, t.routine, &g_dig, wn, &g_odg), 1);
      EXPECT_EQ(g_dig, dig) << t.name;
      EXPECT_EQ(g_odg, odg) << t.name;
    }
    // The one-block forms are the weighted blocks of the fixed grid.
    struct one_t {
      const char* name;
      success_t (*dig)(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*);
      success_t (*odg)(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*);
      jac_trb_dnu_pair_f pair;
    };
    // The single blocks of the plain Roe scheme belong to the weighted pair, not to the advective
    // pair that carries the shorter name.
    const one_t ones[] = {
        {"roe", jac_trb_dnu_conv_dig_hllc_roe, jac_trb_dnu_conv_odg_hllc_roe, jac_trb_dnu_conv_dig_odg_hllc_roe_weighted},
        {"davis", jac_trb_dnu_conv_dig_hllc_davis, jac_trb_dnu_conv_odg_hllc_davis, jac_trb_dnu_conv_dig_odg_hllc_davis},
        {"roe preconditioned", jac_trb_dnu_conv_dig_hllc_roe_preconditioned,
         jac_trb_dnu_conv_odg_hllc_roe_preconditioned, jac_trb_dnu_conv_dig_odg_hllc_roe_preconditioned},
        {"davis preconditioned", jac_trb_dnu_conv_dig_hllc_davis_preconditioned,
         jac_trb_dnu_conv_odg_hllc_davis_preconditioned, jac_trb_dnu_conv_dig_odg_hllc_davis_preconditioned},
    };
    for (const one_t& o : ones) {
      double dig = NAN, odg = NAN, both[2] = {NAN, NAN};
      ASSERT_EQ(o.dig(&ctx_, kA, kB, n, &dig), 1);
      ASSERT_EQ(o.odg(&ctx_, kA, kB, n, &odg), 1);
      ASSERT_EQ(o.pair(&ctx_, kA, kB, n, both, both + 1), 1);
      EXPECT_EQ(dig, both[0]) << o.name;
      EXPECT_EQ(odg, both[1]) << o.name;
    }
  }
}

TEST_F(FlxTrbSaNamed, AusmBlocksFollowTheInterfaceSpeed)
{
  const double n[3] = {1.0, 0.0, 0.0};
  const flx_mf_settings_t settings = flx_mf_settings();
  for (double u : {80.0, -80.0, 0.0}) {
    // Both sides have the same density, pressure and velocity, so the sign of the interface speed
    // follows u, and at rest it is exactly zero.
    const flx_mf_state_t L = state(gas_, 1.1, u, 0.0, 0.0, 1.0e5), R = state(gas_, 1.1, u, 0.0, 0.0, 1.0e5);
    set_cell(kA, L, 3e-4);
    set_cell(kB, R, 7e-4);
    const double m = jac_trb_conv_ausm_speed(L, R, n, 0.0, flx_mf_ausm_reference(settings));
    double dig = NAN, odg = NAN;
    ctx_.face_speed = NAN;
    ASSERT_EQ(jac_trb_dnu_conv_dig_odg_ausm(&ctx_, kA, kB, n, &dig, &odg), 1);
    EXPECT_EQ(ctx_.face_speed, m);
    if (u > 0.0) {
      EXPECT_GT(m, 0.0);
      EXPECT_EQ(dig, 0.0);
      EXPECT_EQ(odg, 0.0);
    } else if (u < 0.0) {
      EXPECT_LT(m, 0.0);
      // Same convention as the advective blocks above: the face speed is handed over separately,
      // so dig + m = 0 when the flow comes from the neighbour.
      EXPECT_EQ(dig, -m);
      EXPECT_EQ(odg, m);
    } else {
      EXPECT_EQ(m, 0.0);  // at rest with equal pressures
      EXPECT_EQ(dig, 0.0);
      EXPECT_EQ(odg, 0.0);
    }
    // The face's grid velocity, and the one given.
    const double vg[3] = {25.0, 0.0, 0.0};
    // These slots stay set for the next velocities in the loop, so the later calls of the
    // fixed-grid form also show that it ignores them.
    for (std::uint32_t i = 0; i < 3; ++i) slots_.cell(ZONE_SLOT_FACE_GRID_U + i)[kFace] = vg[i];
    const double mg = jac_trb_conv_ausm_speed(L, R, n, 25.0, flx_mf_ausm_reference_dof(settings, vg));
    ASSERT_EQ(jac_trb_dnu_conv_dig_odg_ausm_dof(&ctx_, kA, kB, n, &dig, &odg), 1);
    EXPECT_EQ(ctx_.face_speed, mg);
    ASSERT_EQ(jac_trb_dnu_conv_dig_odg_ausm_vgrid(&ctx_, kA, kB, n, vg, &dig, &odg), 1);
    EXPECT_EQ(ctx_.face_speed, mg);
    // The interface speed is now relative to a grid moving at 25 along the normal, and the
    // neighbour's block keeps only its negative part.
    EXPECT_EQ(odg, flx_min(mg, 0.0));
  }
}

TEST_F(FlxTrbSaNamed, PreconditionedMovingFormsRefuseWithoutWriting)
{
  const double n[3] = {1.0, 0.0, 0.0};
  set_cell(kA, state(gas_, 1.1, 50.0, 0.0, 0.0, 1.0e5), 3e-4);
  set_cell(kB, state(gas_, 1.0, 50.0, 0.0, 0.0, 1.0e5), 3e-4);
  for (jac_trb_dnu_pair_f f : {jac_trb_dnu_conv_dig_odg_hllc_roe_preconditioned_dof,
                               jac_trb_dnu_conv_dig_odg_hllc_davis_preconditioned_dof}) {
    // Markers that a refused call must leave untouched, so a caller sees the failure in the return
    // value and not in half-written blocks.
    double dig = 5.0, odg = 6.0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(f(&ctx_, kA, kB, n, &dig, &odg), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // The searched text stops after the common prefix of the two function names, so one check
    // serves both the Roe and the Davis form.
    EXPECT_NE(err.find("incompatible inputs: grid movement && jac_trb_dnu_conv_dig_odg_hllc_"), std::string::npos)
        << err;
    EXPECT_EQ(dig, 5.0);
    EXPECT_EQ(odg, 6.0);
  }
  double dig = 5.0;
  EXPECT_EQ(jac_trb_dnu_conv_dig_zero(&ctx_, kA, kB, n, &dig), 1);
  EXPECT_EQ(dig, 0.0);
  dig = 5.0;
  EXPECT_EQ(jac_trb_dnu_conv_dig_zero_davis(&ctx_, kA, kB, n, &dig), 1);
  EXPECT_EQ(dig, 0.0);
}

TEST_F(FlxTrbSaNamed, DiffusiveJacobiansGatherTheFace)
{
  // The normal points along y, so the normal gradient is -0.02. The large x and z components would
  // show at once if they entered the result.
  const double n[3] = {0.0, 1.0, 0.0}, G[3] = {4.0, -0.02, 9.0};
  set_cell(kA, state(gas_, 1.2, 0.0, 0.0, 0.0, 1.0e5), 3e-4);
  set_cell(kB, state(gas_, 0.9, 0.0, 0.0, 0.0, 1.0e5), 8e-4);
  slots_.cell(ZONE_SLOT_FACE_MU)[kFace] = 1.9e-5;
  const jac_trb_sa_face_t f{1.2, 0.9, 3e-4, 8e-4, 1.9e-5};
  double dig = NAN, odg = NAN, wall = NAN;
  ASSERT_EQ(jac_trb_dnu_diff_dig(&ctx_, kA, kB, kFace, n, G, 50.0, &dig), 1);
  ASSERT_EQ(jac_trb_dnu_diff_odg(&ctx_, kA, kB, kFace, n, G, 50.0, &odg), 1);
  // The wall form takes no neighbour and no gradient, since the mirrored ghost is already built
  // into its formula.
  ASSERT_EQ(jac_trb_dnu_diff_dig_wall(&ctx_, kA, kFace, 50.0, &wall), 1);
  EXPECT_EQ(dig, jac_trb_sa_diff_dig(f, -0.02, 50.0));
  EXPECT_EQ(odg, jac_trb_sa_diff_odg(f, -0.02, 50.0));
  EXPECT_EQ(wall, jac_trb_sa_diff_dig_wall(1.9e-5, 1.2, 50.0));
}

}  // namespace
