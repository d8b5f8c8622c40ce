// The HLLC signal velocities, the low-Mach preconditioned speeds, the AUSM
// split polynomials and the AUFSR acoustic speed, each against values
// written out by hand.
#include <gtest/gtest.h>

#include <limits>

#include "flux_fixture.h"
#include "core/global_settings.h"

namespace {

using namespace flux_test;

const eos_t kAir = ideal_gas(1.4, 287.0, 0.0);

// The calling form of the named initialisers.
using init_f = void (*)(zone_worker_t*, const double*, const double*, const double*, hllc_signal_t*, double, double,
                        double, double, double, double, double, double, double);

hllc_signal_t call(init_f init, zone_worker_t* ctx, const flx_mf_state_t& L, const flx_mf_state_t& R,
                   const double n[3], double w_n)
{
  const double vL[3] = {L.u, L.v, L.w}, vR[3] = {R.u, R.v, R.w};
  hllc_signal_t s;
  std::memset(&s, 0xff, sizeof s);
  init(ctx, vL, vR, n, &s, L.r, L.p, L.T, L.H, R.r, R.p, R.T, R.H, w_n);
  return s;
}

class HllcSignal : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved_ = g_reference_velocity;
    g_reference_velocity = 23.0;
    gas_ = kAir;
    ctx_.eos = &gas_;
  }
  void TearDown() override { g_reference_velocity = saved_; }
  double saved_ = 23.0;
  eos_t gas_;
  zone_worker_t ctx_{};
};

const init_f kPlain[] = {hllc_roe_init_signal_velocities, hllc_davis_init_signal_velocities,
                         hllc_roe_init_signal_velocities_dof, hllc_davis_init_signal_velocities_dof};

TEST_F(HllcSignal, EqualStatesAtRestGiveTheSoundSpeeds)
{
  const flx_mf_state_t U = state(gas_, 1.2, 0, 0, 0, 1e5);
  const double n[3] = {0.0, 0.6, 0.8};
  for (init_f init : kPlain) {
    const hllc_signal_t s = call(init, &ctx_, U, U, n, 0.0);
    EXPECT_NEAR(s.s_left, -U.c, 1e-12 * U.c);
    EXPECT_NEAR(s.s_right, U.c, 1e-12 * U.c);
    EXPECT_EQ(s.s_contact, 0.0);
    EXPECT_NEAR(s.mass_left, -U.r * U.c, 1e-12 * U.r * U.c);
    EXPECT_NEAR(s.mass_right, U.r * U.c, 1e-12 * U.r * U.c);
    EXPECT_EQ(s.un_left, 0.0);
    EXPECT_EQ(s.un_right, 0.0);
    EXPECT_EQ(s.c_left, U.c);
    EXPECT_EQ(s.c_right, U.c);
  }
}

TEST_F(HllcSignal, FieldsFollowTheirDefinitions)
{
  const flx_mf_state_t L = state(gas_, 1.5, 120, -30, 10, 1.3e5), R = state(gas_, 0.7, -40, 20, 60, 0.6e5);
  double n[3] = {0.3, -0.4, 0.86};
  normalise(n);
  const double w_n = 25.0;
  const double uL = L.u * n[0] + L.v * n[1] + L.w * n[2], uR = R.u * n[0] + R.v * n[1] + R.w * n[2];
  // Davis.
  hllc_signal_t s = call(hllc_davis_init_signal_velocities_dof, &ctx_, L, R, n, w_n);
  EXPECT_DOUBLE_EQ(s.un_left, uL - w_n);
  EXPECT_DOUBLE_EQ(s.un_right, uR - w_n);
  EXPECT_DOUBLE_EQ(s.s_left, std::min(uL - w_n - L.c, uR - w_n - R.c));
  EXPECT_DOUBLE_EQ(s.s_right, std::max(uL - w_n + L.c, uR - w_n + R.c));
  // Roe-Einfeldt, with the Roe averages written out.
  s = call(hllc_roe_init_signal_velocities_dof, &ctx_, L, R, n, w_n);
  const double wl = std::sqrt(L.r), wr = std::sqrt(R.r);
  const double v[3] = {(wl * L.u + wr * R.u) / (wl + wr), (wl * L.v + wr * R.v) / (wl + wr),
                       (wl * L.w + wr * R.w) / (wl + wr)};
  const double H = (wl * L.H + wr * R.H) / (wl + wr);
  const double c = std::sqrt(0.4 * (H - 0.5 * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
  const double u = v[0] * n[0] + v[1] * n[1] + v[2] * n[2] - w_n;
  EXPECT_NEAR(s.s_left, std::min(u - c, uL - w_n - L.c), 1e-11 * c);
  EXPECT_NEAR(s.s_right, std::max(u + c, uR - w_n + R.c), 1e-11 * c);
  EXPECT_DOUBLE_EQ(s.mass_left, L.r * (s.s_left - s.un_left));
  EXPECT_DOUBLE_EQ(s.mass_right, R.r * (s.s_right - s.un_right));
  // The contact speed makes the two star pressures equal.
  const double pL = L.p + s.mass_left * (s.s_contact - s.un_left);
  const double pR = R.p + s.mass_right * (s.s_contact - s.un_right);
  EXPECT_NEAR(pL, pR, 1e-10 * L.p);
  // A face moving with both normal velocities sees fluid at rest.
  const flx_mf_state_t A = state(gas_, 1.5, 0, 0, 50, 1e5), B = state(gas_, 0.5, 0, 0, 50, 1e5);
  const double z[3] = {0, 0, 1};
  for (init_f init : {hllc_roe_init_signal_velocities_dof, hllc_davis_init_signal_velocities_dof}) {
    s = call(init, &ctx_, A, B, z, 50.0);
    EXPECT_EQ(s.un_left, 0.0);
    EXPECT_EQ(s.un_right, 0.0);
    EXPECT_NEAR(s.s_contact, 0.0, 1e-12 * A.c);
  }
  // Fixed-grid forms ignore w_n.
  const hllc_signal_t a = call(hllc_roe_init_signal_velocities, &ctx_, L, R, n, 99.0);
  const hllc_signal_t b = call(hllc_roe_init_signal_velocities_dof, &ctx_, L, R, n, 0.0);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST_F(HllcSignal, SupersonicFlowToTheRightHasPositiveLeftSpeed)
{
  const flx_mf_state_t L = state(gas_, 1.0, 900, 0, 0, 1e5), R = state(gas_, 1.0, 850, 0, 0, 1.1e5);
  const double n[3] = {1, 0, 0};
  for (init_f init : kPlain) EXPECT_GT(call(init, &ctx_, L, R, n, 0.0).s_left, 0.0);
}

TEST_F(HllcSignal, MinAndMaxTakeTheSecondCandidateOnNaN)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(flx_min(nan, 2.0), 2.0);
  EXPECT_EQ(flx_max(nan, 2.0), 2.0);
  EXPECT_EQ(flx_min(1.0, 2.0), 1.0);
  EXPECT_EQ(flx_max(3.0, 2.0), 3.0);
  // A NaN Roe speed (enthalpy below the kinetic energy) leaves the side's speed.
  flx_mf_state_t L = state(gas_, 1.0, 10, 0, 0, 1e5), R = state(gas_, 1.0, 10, 0, 0, 1e5);
  L.H = R.H = 0.0;
  const double n[3] = {1, 0, 0};
  const hllc_signal_t s = call(hllc_roe_init_signal_velocities, &ctx_, L, R, n, 0.0);
  EXPECT_DOUBLE_EQ(s.s_left, 10.0 - L.c);
  EXPECT_DOUBLE_EQ(s.s_right, 10.0 + R.c);
}

TEST_F(HllcSignal, PreconditionedSpeeds)
{
  const double n[3] = {1, 0, 0};
  const double eps = 3.0 * 23.0 * 23.0;
  // At rest: c' = sqrt(3 U_ref^2), stored in the record.
  const flx_mf_state_t U = state(gas_, 1.2, 0, 0, 0, 1e5);
  for (init_f init : {hllc_roe_init_signal_velocities_preconditioned, hllc_davis_init_signal_velocities_preconditioned}) {
    const hllc_signal_t s = call(init, &ctx_, U, U, n, 0.0);
    EXPECT_DOUBLE_EQ(s.c_left, std::sqrt(eps));
    EXPECT_DOUBLE_EQ(s.c_right, std::sqrt(eps));
  }
  EXPECT_DOUBLE_EQ(call(hllc_davis_init_signal_velocities_preconditioned, &ctx_, U, U, n, 0.0).s_left, -std::sqrt(eps));
  // ... unless 3 U_ref^2 exceeds c^2: then c' = c.
  g_reference_velocity = 400.0;
  EXPECT_DOUBLE_EQ(call(hllc_davis_init_signal_velocities_preconditioned, &ctx_, U, U, n, 0.0).c_left, U.c);
  g_reference_velocity = 23.0;
  // Low speed above U_ref: U_r = |v|, theta = |v|^2 / c^2.
  const flx_mf_state_t V = state(gas_, 1.2, 60, 30, 0, 1e5);
  const double v2 = 60.0 * 60.0 + 30.0 * 30.0, th = v2 / (V.c * V.c);
  const double expected = std::sqrt(v2 + std::pow(0.5 * (1.0 - th) * 60.0, 2));
  EXPECT_NEAR(call(hllc_davis_init_signal_velocities_preconditioned, &ctx_, V, V, n, 0.0).c_left, expected,
              1e-12 * expected);
  // Speeds at or above c on both sides and in their Roe average: the plain
  // speeds and fluxes.
  const flx_mf_state_t L = state(gas_, 1.0, 500, 0, 0, 1e5), R = state(gas_, 0.9, 450, 20, 0, 0.8e5);
  const std::pair<init_f, init_f> pairs[] = {
      {hllc_roe_init_signal_velocities, hllc_roe_init_signal_velocities_preconditioned},
      {hllc_davis_init_signal_velocities, hllc_davis_init_signal_velocities_preconditioned}};
  for (auto [plain, pre] : pairs) {
    const hllc_signal_t a = call(plain, &ctx_, L, R, n, 0.0), b = call(pre, &ctx_, L, R, n, 0.0);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  }
  const auto gas = flx_ideal_gas_t::of(&gas_);
  double F[5], G[5];
  flx_mf_hllc<hllc_speeds_e::roe_einfeldt, false>(gas, L, R, n, 0.0, eps, F);
  flx_mf_hllc<hllc_speeds_e::roe_einfeldt, true>(gas, L, R, n, 0.0, eps, G);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(F[k], G[k]);
}

// Across a pressure jump each side's preconditioning velocity is raised to
// the jump's own, U_r^2 = min(max(|v|^2, 3 U_ref^2, |p_L - p_R| / rho_K), c^2)
// (the Roe average with the mean density): at rest the speeds are then
// -/+ sqrt(|dp| / rho_K) where that exceeds sqrt(3) U_ref. A slug of gas at
// 1.2e5 Pa and 320 K at rest beside air at 1e5 Pa kept c' = sqrt(3) U_ref =
// 39.8 m/s against a jump speed of 124 m/s, and every implicit march left
// the state non-physical at its first iterations.
TEST_F(HllcSignal, PreconditionedSpeedsTakeTheFacesPressureJump)
{
  const double n[3] = {0.0, 0.6, 0.8};
  const double eps = 3.0 * 23.0 * 23.0;
  struct jump_case_t {
    const char* what;
    double rho_L, p_L, rho_R, p_R;
  };
  const jump_case_t cases[] = {
      {"a fifth of the pressure", 1.3056, 1.2e5, 1.1606, 1.0e5},
      {"the other way", 1.1606, 1.0e5, 1.3056, 1.2e5},
      {"below the cut-off: unchanged", 1.2, 1.0e5 + 0.5 * 1.2 * eps, 1.2, 1.0e5},
      {"no jump", 1.2, 1.0e5, 1.0, 1.0e5},
      {"above c^2: the sound speed", 0.1, 1.0e5, 1.2, 3.0e3},
  };
  for (const jump_case_t& k : cases) {
    SCOPED_TRACE(k.what);
    const flx_mf_state_t L = state(gas_, k.rho_L, 0, 0, 0, k.p_L), R = state(gas_, k.rho_R, 0, 0, 0, k.p_R);
    const double dp = std::fabs(k.p_L - k.p_R);
    const auto speed = [&](double rho, double c) { return std::sqrt(std::fmin(std::fmax(eps, dp / rho), c * c)); };
    const double a_L = speed(k.rho_L, L.c), a_R = speed(k.rho_R, R.c);
    // Davis: the larger of the two sides' speeds, at rest u' = 0.
    const hllc_signal_t d = call(hllc_davis_init_signal_velocities_preconditioned, &ctx_, L, R, n, 0.0);
    EXPECT_NEAR(d.c_left, a_L, 1e-12 * a_L);
    EXPECT_NEAR(d.c_right, a_R, 1e-12 * a_R);
    EXPECT_NEAR(d.s_left, -std::fmax(a_L, a_R), 1e-12 * a_L);
    EXPECT_NEAR(d.s_right, std::fmax(a_L, a_R), 1e-12 * a_L);
    // Roe-Einfeldt: the Roe average at rest, its sound speed from the mean
    // enthalpy, its jump velocity by the mean density.
    const double R_ = std::sqrt(k.rho_R / k.rho_L);
    const double H = (L.H + R_ * R.H) / (1.0 + R_), c_roe = std::sqrt(0.4 * H);
    const double a_roe = std::sqrt(std::fmin(std::fmax(eps, 2.0 * dp / (k.rho_L + k.rho_R)), c_roe * c_roe));
    const hllc_signal_t r = call(hllc_roe_init_signal_velocities_preconditioned, &ctx_, L, R, n, 0.0);
    EXPECT_NEAR(r.s_left, -std::fmax(a_roe, a_L), 1e-12 * a_L);
    EXPECT_NEAR(r.s_right, std::fmax(a_roe, a_R), 1e-12 * a_R);
    if (dp == 0.0) {
      EXPECT_DOUBLE_EQ(d.c_left, std::sqrt(eps));
      EXPECT_DOUBLE_EQ(d.c_right, std::sqrt(eps));
    }
  }
}

// The preconditioned speeds of a state are the two roots of the
// characteristic polynomial of the low-Mach preconditioned acoustic system,
//   lambda^2 - (1 + theta) u lambda + theta (u^2 - c^2) = 0,
//   theta = U_r^2 / c^2,  U_r^2 = min(max(|v|^2, 3 U_ref^2), c^2),
// for both estimates (the Roe average of two equal states is the state),
// subsonic or not, and c' fills the record. The Roe-Einfeldt estimate used
// to keep the plain Roe speed, u~ -/+ c~, and the Davis one u -/+ c' without
// the (1 + theta) / 2: neither is a root below Mach 1.
TEST_F(HllcSignal, PreconditionedSpeedsAreThePreconditionedEigenvalues)
{
  const double n[3] = {0.0, 0.6, 0.8};
  struct case_t {
    const char* what;
    double speed;  // along n [m/s]
    double tangential;
  };
  const flx_mf_state_t rest = state(gas_, 1.2, 0, 0, 0, 1e5);
  const double c = rest.c;
  const case_t cases[] = {{"at rest", 0.0, 0.0},           {"below sqrt(3) U_ref", 10.0, 5.0},
                          {"Mach 0.2 across", -0.2 * c, 0.0}, {"Mach 0.5", 0.5 * c, 0.1 * c},
                          {"Mach 0.9", 0.9 * c, 0.0},       {"sonic", c, 0.0},
                          {"supersonic", 1.5 * c, 0.0}};
  const double eps = 3.0 * 23.0 * 23.0;
  for (const case_t& k : cases) {
    SCOPED_TRACE(k.what);
    // The velocity: `speed` along n, `tangential` along (1, 0, 0).
    const flx_mf_state_t U = state(gas_, 1.2, k.tangential, k.speed * n[1], k.speed * n[2], 1e5);
    const double v2 = k.speed * k.speed + k.tangential * k.tangential;
    const double ur2 = std::fmin(std::fmax(v2, eps), c * c), theta = ur2 / (c * c);
    const auto characteristic = [&](double l) {
      return l * l - (1.0 + theta) * k.speed * l + theta * (k.speed * k.speed - c * c);
    };
    for (init_f init :
         {hllc_roe_init_signal_velocities_preconditioned, hllc_davis_init_signal_velocities_preconditioned}) {
      const hllc_signal_t s = call(init, &ctx_, U, U, n, 0.0);
      EXPECT_NEAR(characteristic(s.s_left), 0.0, 1e-12 * c * c);
      EXPECT_NEAR(characteristic(s.s_right), 0.0, 1e-12 * c * c);
      EXPECT_LT(s.s_left, s.s_right);
      if (v2 < c * c) {
        EXPECT_LT(s.s_left, 0.0);
        EXPECT_GT(s.s_right, 0.0);
      }
      const double c_prime = std::sqrt(ur2 + std::pow(0.5 * (1.0 - theta) * k.speed, 2));
      EXPECT_NEAR(s.c_left, c_prime, 1e-12 * c);
      EXPECT_NEAR(s.c_right, c_prime, 1e-12 * c);
      EXPECT_NEAR(s.un_left, k.speed, 1e-12 * c);
    }
  }
}

TEST_F(HllcSignal, SlotAndInlineGasFormsAgree)
{
  const eos_t hf = ideal_gas(1.3, 300.0, 4e5);
  const flx_mf_state_t L = state(hf, 1.4, 80, -20, 10, 1.2e5), R = state(hf, 0.6, -30, 40, 0, 0.7e5);
  double n[3] = {0.2, 0.3, -0.9};
  normalise(n);
  const double vL[3] = {L.u, L.v, L.w}, vR[3] = {R.u, R.v, R.w};
  hllc_signal_t a, b;
  hllc_signal<hllc_speeds_e::roe_einfeldt, true>(flx_eos_gas_t{&hf}, vL, vR, n, L.r, L.p, L.T, L.H, R.r, R.p, R.T,
                                                 R.H, 0.0, 1587.0, &a);
  hllc_signal<hllc_speeds_e::roe_einfeldt, true>(flx_ideal_gas_t::of(&hf), vL, vR, n, L.r, L.p, L.T, L.H, R.r, R.p,
                                                 R.T, R.H, 0.0, 1587.0, &b);
  const double* x = &a.s_left;
  const double* y = &b.s_left;
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(x[i], y[i], 1e-13 * (std::fabs(x[i]) + 1.0)) << i;
}

// ---- AUSM ------------------------------------------------------------------

TEST(AusmSplit, SumsAndValues)
{
  for (double fa : {0.0, 0.3, 0.84, 1.0})
    for (double M : {-2.0, -1.0, -0.999, -0.5, -0.1, 0.0, 0.25, 0.7, 0.999, 1.0, 3.0}) {
      double mp, pp, mm, pm;
      ausm_split_plus(&mp, &pp, M, fa);
      ausm_split_minus(&mm, &pm, M, fa);
      EXPECT_NEAR(mp + mm, M, 1e-15) << "M " << M << " fa " << fa;
      EXPECT_NEAR(pp + pm, 1.0, 1e-15) << "M " << M << " fa " << fa;
      if (M == 0.0) {
        EXPECT_EQ(mp, 0.375);
        EXPECT_EQ(mm, -0.375);
        EXPECT_EQ(pp, 0.5);
        EXPECT_EQ(pm, 0.5);
      }
    }
}

TEST(AusmSplit, ValueAndSlopeAreContinuousAtTheSonicPoints)
{
  for (double fa : {0.2, 0.84, 1.0})
    for (double edge : {-1.0, 1.0}) {
      const double h = 1e-7;
      double a[4], b[4], c[4];  // M4+, P5+, M4-, P5- just inside, on, and further inside
      const double inside = edge - std::copysign(h, edge), inside2 = edge - std::copysign(2 * h, edge);
      ausm_split_plus(&a[0], &a[1], inside, fa);
      ausm_split_minus(&a[2], &a[3], inside, fa);
      ausm_split_plus(&b[0], &b[1], edge, fa);
      ausm_split_minus(&b[2], &b[3], edge, fa);
      ausm_split_plus(&c[0], &c[1], inside2, fa);
      ausm_split_minus(&c[2], &c[3], inside2, fa);
      // Supersonic slopes: M4 of the active side 1, the others 0.
      const double outside_slope[4] = {edge > 0 ? 1.0 : 0.0, 0.0, edge > 0 ? 0.0 : 1.0, 0.0};
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(a[k], b[k], 1e-6) << "value " << k << " edge " << edge;
        const double slope = (a[k] - c[k]) / (inside - inside2);
        EXPECT_NEAR(slope, outside_slope[k], 1e-5) << "slope " << k << " edge " << edge << " fa " << fa;
      }
    }
}

TEST(AusmUp, ScalingFactorAndRest)
{
  // Far below the free-stream Mach number 0.6: Mo = 0.6, fa = 0.84; the scaling
  // shows in the pressure diffusion, (Kp / fa) dp / (rho a^2) at rest.
  const flx_mf_state_t L = state(kAir, 1.2, 0, 0, 0, 1e5), R = state(kAir, 1.2, 0, 0, 0, 1.001e5);
  const double n[3] = {1, 0, 0};
  double F[5];
  flx_mf_ausm_up(L, R, n, 0.0, flx_ausm_reference_t{0.36, 0.0}, F);
  const double a = 0.5 * (L.c + R.c), fa = 0.84;
  EXPECT_NEAR(F[0], -a * (0.25 / fa) * 100.0 / (1.2 * a * a) * R.r, 1e-9 * std::fabs(F[0]));
  // Moving with the gas: no mass flux, energy p w_n.
  const flx_mf_state_t G = state(kAir, 1.2, 30, -10, 5, 1e5);
  const double vg[3] = {30, -10, 5};
  const flx_mf_settings_t s = default_settings(G.c);
  flx_mf_ausm_up(G, G, n, 30.0, flx_mf_ausm_reference_dof(s, vg), F);
  EXPECT_EQ(F[0], 0.0);
  EXPECT_DOUBLE_EQ(F[4], 1e5 * 30.0);
}

// A free stream slower than the reference velocity U_ref takes the cut-off
// Mo = U_cut / a; a faster one leaves the flux as it was (Mo from M_inf).
TEST(AusmUp, ReferenceOfTheFreeStreamAndItsCutOff)
{
  const double u_ref = 23.0, c = 340.0, a2 = 300.0 * 300.0;
  struct case_t {
    double speed;  // of the free stream
    bool cut;
  };
  for (const case_t& k : {case_t{0.0, true}, case_t{1.0, true}, case_t{22.9, true}, case_t{23.0, false},
                          case_t{23.1, false}, case_t{200.0, false}}) {
    const double mach2 = k.speed * k.speed / (c * c);
    const flx_ausm_reference_t ref = flx_ausm_reference(mach2, k.speed * k.speed, u_ref, u_ref);
    EXPECT_EQ(ref.mach2, mach2);
    EXPECT_EQ(ref.cutoff_speed2, k.cut ? u_ref * u_ref : 0.0) << k.speed;
    // A face at rest without pressure jump: the larger of M_inf^2 and (U_ref / a)^2 when cut.
    EXPECT_DOUBLE_EQ(flx_ausm_mo2(ref, 0.0, a2, 0.0, 1.2), k.cut ? std::fmax(mach2, u_ref * u_ref / a2) : mach2)
        << k.speed;
    // A pressure jump of 1 % of rho a^2 drives a speed sqrt(dp / rho) / Kp = 0.4 a.
    EXPECT_DOUBLE_EQ(flx_ausm_mo2(ref, 0.0, a2, -0.01 * 1.2 * a2, 1.2), k.cut ? 0.16 : mach2) << k.speed;
    // A fast face is never cut below its own Mach number, nor above 1.
    EXPECT_DOUBLE_EQ(flx_ausm_mo2(ref, 0.5, a2, 0.0, 1.2), std::fmax(0.5, mach2)) << k.speed;
    EXPECT_EQ(flx_ausm_mo2(ref, 4.0, a2, 0.0, 1.2), 1.0) << k.speed;
    EXPECT_EQ(flx_ausm_mo2(ref, 0.0, a2, 10.0 * 1.2 * a2, 1.2), k.cut ? 1.0 : mach2) << k.speed;
    // An explicit time-accurate march: Mo = 1 wherever the cut-off acts.
    const flx_ausm_reference_t timed =
        flx_ausm_reference(mach2, k.speed * k.speed, u_ref, flx_ausm_cutoff_speed(true, u_ref));
    EXPECT_EQ(flx_ausm_mo2(timed, 0.0, a2, 0.0, 1.2), k.cut ? 1.0 : mach2) << k.speed;
  }
  EXPECT_EQ(flx_ausm_cutoff_speed(false, u_ref), u_ref);
  // Moving grids: the free stream as seen from the face decides.
  flx_mf_settings_t s{3.0 * u_ref * u_ref, 0.0, {0.0, 0.0, 0.0}, c, u_ref, u_ref};
  const double still[3] = {0.0, 0.0, 0.0}, flying[3] = {100.0, 0.0, 0.0};
  EXPECT_EQ(flx_mf_ausm_reference_dof(s, still).cutoff_speed2, u_ref * u_ref);
  EXPECT_EQ(flx_mf_ausm_reference_dof(s, flying).cutoff_speed2, 0.0);
  EXPECT_DOUBLE_EQ(flx_mf_ausm_reference_dof(s, flying).mach2, 100.0 * 100.0 / (c * c));
}

// Gas at rest under a free stream at rest: the flux is finite, exact for
// equal states, its pressure diffusion the hand value with fa from the
// cut-off (U_ref / a for a weak jump, 1 for a strong one), and continuous
// as the face and free-stream Mach numbers go to zero.
TEST(AusmUp, GasAtRestUnderAFreeStreamAtRest)
{
  const double n[3] = {1, 0, 0}, u_ref = 23.0;
  const flx_ausm_reference_t rest = flx_ausm_reference(0.0, 0.0, u_ref, u_ref);
  const flx_mf_state_t L = state(kAir, 1.2, 0, 0, 0, 1e5);
  double F[5];
  flx_mf_ausm_up(L, L, n, 0.0, rest, F);
  const double exact[5] = {0.0, 1e5, 0.0, 0.0, 0.0};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(F[k], exact[k]) << k;
  // A pressure jump at rest: M12 = -(Kp / fa) dp / (rho12 a^2), carried with
  // rho_R; P+ = P- = 1/2 and no velocity diffusion.
  for (double dp : {10.0, 2e4}) {
    const flx_mf_state_t R = state(kAir, 1.0, 0, 0, 0, 1e5 + dp);
    flx_mf_ausm_up(L, R, n, 0.0, rest, F);
    const double a = 0.5 * (L.c + R.c), rho12 = 1.1;
    const double mo = std::fmin(1.0, std::fmax(u_ref, std::sqrt(dp / rho12) / 0.25) / a);
    const double fa = mo * (2.0 - mo);
    const double m12 = -(0.25 / fa) * dp / (rho12 * a * a);
    EXPECT_NEAR(F[0], a * m12 * R.r, 1e-12 * std::fabs(F[0])) << dp;
    EXPECT_NEAR(F[1], 1e5 + 0.5 * dp, 1e-12 * 1e5) << dp;
    EXPECT_NEAR(F[4], F[0] * R.H, 1e-12 * std::fabs(F[0] * R.H)) << dp;
    // The pressure diffusion's Mach number stays below the jump's acoustic
    // one times 1 / (4 fa) <= 1 / (4 Mo).
    EXPECT_LE(std::fabs(m12), 0.25 / mo * dp / (rho12 * a * a)) << dp;
    if (dp > 1e3) EXPECT_EQ(mo, 1.0);
    if (dp < 1e3) EXPECT_DOUBLE_EQ(mo, u_ref / a);
    // As the face velocities and the free stream go to zero the flux tends
    // to the flux at rest.
    double F0[5];
    std::copy(F, F + 5, F0);
    for (double eps : {1e-3, 1e-6, 1e-9}) {
      const flx_mf_state_t Le = state(kAir, 1.2, eps, 0, 0, 1e5), Re = state(kAir, 1.0, -eps, 0, 0, 1e5 + dp);
      const double M2 = eps * eps / (L.c * L.c);
      flx_mf_ausm_up(Le, Re, n, 0.0, flx_ausm_reference(M2, eps * eps, u_ref, u_ref), F);
      for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(std::isfinite(F[k])) << k;
        EXPECT_NEAR(F[k], F0[k], 10.0 * eps * (std::fabs(F0[k]) + 1.0)) << k << " " << eps << " " << dp;
      }
    }
  }
  // Without a reference velocity only the floor keeps fa positive: still finite.
  flx_mf_ausm_up(L, state(kAir, 1.0, 0, 0, 0, 1.00001e5), n, 0.0, flx_ausm_reference(0.0, 0.0, 0.0, 0.0), F);
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(std::isfinite(F[k])) << k;
}

TEST(AusmUp, CompressionRaisesTheInterfacePressure)
{
  // Equal pressures and densities, q_L = -q_R = 10: no mass flux by
  // symmetry, p12 = p (P+ + P-) - Ku P+ P- (2 rho) fa a (q_R - q_L) with
  // Mbar = 10 / a below M_inf = 0.6, so fa = 0.84.
  const flx_mf_state_t L = state(kAir, 1.2, 10, 0, 0, 1e5), R = state(kAir, 1.2, -10, 0, 0, 1e5);
  const double n[3] = {1, 0, 0}, a = L.c, M = 10.0 / a, fa = 0.84;
  double mp, pp, mm, pm, F[5];
  ausm_split_plus(&mp, &pp, M, fa);
  ausm_split_minus(&mm, &pm, -M, fa);
  flx_mf_ausm_up(L, R, n, 0.0, flx_ausm_reference_t{0.36, 0.0}, F);
  EXPECT_NEAR(F[0], 0.0, 1e-12);
  const double p12 = 1e5 * (pp + pm) + 0.75 * pp * pm * 2.4 * fa * a * 20.0;
  EXPECT_NEAR(F[1], p12, 1e-9 * p12);
  EXPECT_GT(F[1], 1e5);
}

// ---- AUFSR -----------------------------------------------------------------

TEST(Aufsr, AcousticSpeedHoldsTheFormationEnthalpy)
{
  for (double h_f : {0.0, 3e5, -4e6}) {
    const eos_t g = ideal_gas(1.4, 287.0, h_f);
    const flx_mf_state_t U = state(g, 1.1, 70, -20, 15, 0.9e5);
    const double n[3] = {0, 1, 0};
    const flx_aufsr_roe_t a = flx_aufsr_roe(flx_eos_gas_t{&g}, U, U, n);
    EXPECT_NEAR(a.a, U.c, 1e-12 * U.c) << h_f;
    double F[5], E[5];
    flx_mf_aufsr<true>(flx_ideal_gas_t::of(&g), U, state(g, 1.0, 60, -20, 15, 0.85e5), n, 0.0, F);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(std::isfinite(F[k])) << h_f;
    flx_mf_aufsr<false>(flx_ideal_gas_t::of(&g), U, U, n, 0.0, F);
    euler_flux(U, n, 0.0, E);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(F[k], E[k], 1e-11 * flux_scale(E)) << h_f;
  }
}

// With s~ = 0 AUFSR is its central part, the Roe flux of the system shifted
// by s~: by Roe's property F_R - F_L = (A~ - s~ I) dU it equals both
// F_L - b- R- and F_R - b+ R+ (the waves written out here), with h_f != 0.
TEST(Aufsr, CentralPartIsTheRoeFluxOfTheShiftedSystem)
{
  const eos_t g = ideal_gas(1.4, 287.0, -1.2e6);
  const double rL = 1.3, rR = 0.6, qL = 45.0, qR = -qL * std::sqrt(rL / rR);  // sqrt-weighted mean of q is 0
  double n[3] = {0.36, -0.48, 0.8};
  const flx_mf_state_t L = state(g, rL, qL * n[0] + 30.0 * 0.8, qL * n[1], qL * n[2] - 30.0 * 0.36, 1.2e5);
  const flx_mf_state_t R = state(g, rR, qR * n[0] - 10.0 * 0.8, qR * n[1], qR * n[2] + 10.0 * 0.36, 0.7e5);
  const double wl = std::sqrt(rL), wr = std::sqrt(rR);
  double V[3] = {(wl * L.u + wr * R.u) / (wl + wr), (wl * L.v + wr * R.v) / (wl + wr), (wl * L.w + wr * R.w) / (wl + wr)};
  ASSERT_NEAR(V[0] * n[0] + V[1] * n[1] + V[2] * n[2], 0.0, 1e-12);
  const double H = (wl * L.H + wr * R.H) / (wl + wr);
  const double a = std::sqrt(0.4 * (H - 0.5 * (V[0] * V[0] + V[1] * V[1] + V[2] * V[2]) - g.h_f));
  const double dp = R.p - L.p;
  const double dq = (R.u - L.u) * n[0] + (R.v - L.v) * n[1] + (R.w - L.w) * n[2];
  const double bp = (dp + wl * wr * a * dq) / (2 * a), bm = (dp - wl * wr * a * dq) / (2 * a);
  const double s = V[0] * n[0] + V[1] * n[1] + V[2] * n[2];
  const double Rp[5] = {1, V[0] + a * n[0], V[1] + a * n[1], V[2] + a * n[2], H + a * s};
  const double Rm[5] = {1, V[0] - a * n[0], V[1] - a * n[1], V[2] - a * n[2], H - a * s};
  double FL[5], FR[5], F[5];
  euler_flux(L, n, 0.0, FL);
  euler_flux(R, n, 0.0, FR);
  flx_mf_aufsr<false>(flx_ideal_gas_t::of(&g), L, R, n, 0.0, F);
  const double tol = 1e-9 * flux_scale(FL);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(FL[k] - bm * Rm[k], FR[k] - bp * Rp[k], tol) << "Roe property, component " << k;
    EXPECT_NEAR(F[k], FL[k] - bm * Rm[k], tol) << k;
  }
}

TEST(Aufsr, RestingRoeVelocityTakesTheCentralPart)
{
  // s~ = 0: the right branch, S > 0, M = 0, F = Fc: for equal pressures and
  // no normal velocity that is p n and no mass flux.
  const flx_mf_state_t L = state(kAir, 1.0, 0, 20, 0, 1e5), R = state(kAir, 2.0, 0, -5, 0, 1e5);
  const double n[3] = {1, 0, 0};
  double F[5];
  flx_mf_aufsr<false>(flx_ideal_gas_t::of(&kAir), L, R, n, 0.0, F);
  EXPECT_EQ(F[0], 0.0);
  EXPECT_EQ(F[1], 1e5);
}

TEST(Aufsr, PlusScalesTheConvectiveDifferencesAtLowMach)
{
  // The two forms differ only through theta: a low-Mach pair differs, a pair
  // at theta = 1 does not.
  const auto gas = flx_ideal_gas_t::of(&kAir);
  const double n[3] = {1, 0, 0};
  double F[5], G[5];
  const flx_mf_state_t L = state(kAir, 1.2, 5, 0, 0, 1e5), R = state(kAir, 1.0, 4, 0, 0, 1e5);
  flx_mf_aufsr<false>(gas, L, R, n, 0.0, F);
  flx_mf_aufsr<true>(gas, L, R, n, 0.0, G);
  EXPECT_GT(std::fabs(F[0] - G[0]), 1e-3 * std::fabs(F[0]));
  const flx_mf_state_t A = state(kAir, 1.2, 400, 0, 0, 1e5), B = state(kAir, 1.0, 390, 0, 0, 1e5);
  flx_mf_aufsr<false>(gas, A, B, n, 0.0, F);
  flx_mf_aufsr<true>(gas, A, B, n, 0.0, G);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(F[k], G[k]);
  // The moving AUFSR+ at rest equals the fixed one when theta = 1.
  flx_mf_aufsr_plus_moving(gas, A, B, n, 0.0, F);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(F[k], G[k], 1e-12 * flux_scale(G));
}

TEST(Aufsr, TangentialJumpIsFiniteWhereACrossProductBasisFails)
{
  // The unit normal parallel to a = (n_x + 2, 2 n_y + 3, 3 n_z + 1): a = k n
  // gives n = (2 / (k - 1), 3 / (k - 2), 1 / (k - 3)) with |n| = 1, where a
  // tangent formed as normalise(a x n) is 0 / 0.
  const auto norm2 = [](double k) { return 4 / ((k - 1) * (k - 1)) + 9 / ((k - 2) * (k - 2)) + 1 / ((k - 3) * (k - 3)); };
  double lo = 3.0 + 1e-9, hi = 100.0;
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (lo + hi);
    (norm2(mid) > 1.0 ? lo : hi) = mid;
  }
  const double k = 0.5 * (lo + hi);
  const double n[3] = {2 / (k - 1), 3 / (k - 2), 1 / (k - 3)};
  ASSERT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-12);
  const flx_mf_state_t L = state(kAir, 1.0, 50, 30, -10, 1e5), R = state(kAir, 1.3, -20, 0, 40, 1.2e5);
  double F[5];
  flx_mf_aufsr_plus_moving(flx_ideal_gas_t::of(&kAir), L, R, n, 35.0, F);
  for (int c = 0; c < 5; ++c) EXPECT_TRUE(std::isfinite(F[c])) << c;
}

}  // namespace
