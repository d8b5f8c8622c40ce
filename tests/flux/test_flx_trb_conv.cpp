// The convective fluxes of the turbulence variables: a uniform variable rides
// on the flow's own mass flux (bit for bit for HLLC and AUSM+-up, the schemes
// the flow shares), upwinding follows the flow, the divisors of the degenerate
// states stay finite, and the named kernels gather their faces correctly.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/global_settings.h"
#include "flux/flx_trb_conv.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "flux_fixture.h"

namespace {

using namespace flux_test;

// StegerSplitLimits has gamma 1.4 worked into its factors 0.8 = 2 (gamma - 1) and 2.8 = 2 gamma,
// so a change here must be carried over there.
const eos_t kAir = ideal_gas(1.4, 287.0, 0.0);

// A scheme's flow flux (five components) and the mass flux the turbulence
// variables ride on.
struct carrier_t {
  const char* name;
  std::function<void(const flx_mf_state_t&, const flx_mf_state_t&, const double*, const double*, double*)> flow;
  // The returned pair keeps the two sides apart: plus multiplies the left variables and minus the
  // right ones, and their sum is the net mass flux through the face.
  std::function<flx_trb_mass_t(const flx_mf_state_t&, const flx_mf_state_t&, const double*, const double*)> mass;
};

// Each entry gives the flow flux and the mass flux the same speed estimate, grid speed and
// preconditioning, otherwise the exact comparison of the two would be meaningless. The lambdas
// capture by value, so the returned list does not depend on s staying alive.
std::vector<carrier_t> carriers(const flx_mf_settings_t& s)
{
  using S = hllc_speeds_e;
  const flx_ideal_gas_t gas = flx_ideal_gas_t::of(&kAir);
  // Used by the preconditioned pairs alone. These leave the grid velocity unnamed and pass a grid
  // speed of 0 on both the flow and the mass side, so they still agree when a caller hands in a
  // moving grid.
  const double eps = s.precondition_eps;
  auto w_n = [](const double* vg, const double* n) { return grid_speed(vg, n); };
  return {
      {"hllc.roe", [=](auto& L, auto& R, auto n, auto vg, double* F) { flx_mf_hllc<S::roe_einfeldt, false>(gas, L, R, n, w_n(vg, n), 0.0, F); },
       [=](auto& L, auto& R, auto n, auto vg) { return flx_trb_mass_hllc<S::roe_einfeldt, false>(gas, L, R, n, w_n(vg, n), 0.0); }},
      {"hllc.davis", [=](auto& L, auto& R, auto n, auto vg, double* F) { flx_mf_hllc<S::davis, false>(gas, L, R, n, w_n(vg, n), 0.0, F); },
       [=](auto& L, auto& R, auto n, auto vg) { return flx_trb_mass_hllc<S::davis, false>(gas, L, R, n, w_n(vg, n), 0.0); }},
      {"hllc.roe.preconditioned", [=](auto& L, auto& R, auto n, auto, double* F) { flx_mf_hllc<S::roe_einfeldt, true>(gas, L, R, n, 0.0, eps, F); },
       [=](auto& L, auto& R, auto n, auto) { return flx_trb_mass_hllc<S::roe_einfeldt, true>(gas, L, R, n, 0.0, eps); }},
      {"hllc.davis.preconditioned", [=](auto& L, auto& R, auto n, auto, double* F) { flx_mf_hllc<S::davis, true>(gas, L, R, n, 0.0, eps, F); },
       [=](auto& L, auto& R, auto n, auto) { return flx_trb_mass_hllc<S::davis, true>(gas, L, R, n, 0.0, eps); }},
      {"ausm", [=](auto& L, auto& R, auto n, auto vg, double* F) { flx_mf_ausm_up(L, R, n, w_n(vg, n), flx_mf_ausm_reference_dof(s, vg), F); },
       [=](auto& L, auto& R, auto n, auto vg) { return flx_trb_mass_ausm(L, R, n, w_n(vg, n), flx_mf_ausm_reference_dof(s, vg)); }},
  };
}

TEST(FlxTrbConv, UniformVariablesRideOnTheFlowsMassFlux)
{
  std::mt19937 rng(11);
  // With these ranges the sound speed sqrt(1.4 p / rho) runs from about 97 to about 1449, so
  // velocities up to 500 per component give both subsonic and supersonic faces.
  std::uniform_real_distribution<double> u(-500.0, 500.0), r(0.2, 3.0), p(2e4, 3e5), g(-80.0, 80.0);
  const flx_mf_settings_t s = default_settings(340.0);
  const double phi[2] = {0.37, 812.5};
  for (const carrier_t& c : carriers(s))
    for (int i = 0; i < 400; ++i) {
      // C++ leaves the evaluation order of function arguments open, so the same seed may give
      // other states with another compiler. The checks must therefore hold for any draw, not for
      // particular ones.
      const flx_mf_state_t L = state(kAir, r(rng), u(rng), u(rng), u(rng), p(rng));
      const flx_mf_state_t R = state(kAir, r(rng), u(rng), u(rng), u(rng), p(rng));
      double n[3] = {u(rng), u(rng), u(rng)};
      normalise(n);
      // Odd passes move the grid and even passes keep it at rest, so both paths of a scheme are
      // compared in one loop.
      const double vg[3] = {i % 2 ? g(rng) : 0.0, i % 2 ? g(rng) : 0.0, i % 2 ? g(rng) : 0.0};
      double F[5], out[2];
      c.flow(L, R, n, vg, F);
      flx_trb_carry<2>(c.mass(L, R, n, vg), phi, phi, out);
      // Both sides hold the same phi, so the split between them drops out and only the net mass
      // flux counts. The comparison is exact on purpose: a mass flux computed by a slightly
      // different formula would differ in the last bits and fail.
      EXPECT_EQ(out[0], phi[0] * F[0]) << c.name;
      EXPECT_EQ(out[1], phi[1] * F[0]) << c.name;
    }
}

TEST(FlxTrbConv, TheVariablesOfTheUpwindSideAreCarried)
{
  const flx_mf_settings_t s = default_settings(340.0);
  const double n[3] = {0.0, 1.0, 0.0}, rest[3] = {0.0, 0.0, 0.0};
  const double a[2] = {1.0, 10.0}, b[2] = {3.0, 70.0};
  // The normal is the y axis, so v is the whole normal velocity. The sound speed is about 357,
  // which makes 100 subsonic and 600 supersonic, each in both directions.
  for (double v : {100.0, -100.0, 600.0, -600.0}) {
    const flx_mf_state_t S = state(kAir, 1.1, 5.0, v, -3.0, 1.0e5);
    // Both sides share one flow state, so the exact mass flux is known and keeps the sign of v.
    // For v = -100 it is -110, and the right values 3 and 70 give -330 and -7700.
    const double mdot = S.r * v;
    const double* upwind = v > 0.0 ? a : b;
    std::vector<std::pair<const char*, flx_trb_mass_t>> masses;
    for (const carrier_t& c : carriers(s)) masses.push_back({c.name, c.mass(S, S, n, rest)});
    // This scheme has no flow flux in carriers(), so it joins here. Steger's split is left out
    // because below the sound speed both of its parts are nonzero, and the result would not be the
    // pure upwind value.
    masses.push_back({"ausm.dv", flx_trb_mass_ausm_dv(S, S, n, 0.0)});
    for (const auto& [name, m] : masses) {
      double out[2];
      flx_trb_carry<2>(m, a, b, out);
      EXPECT_NEAR(out[0], mdot * upwind[0], 1e-10 * std::fabs(mdot)) << name << " v " << v;
      EXPECT_NEAR(out[1], mdot * upwind[1], 1e-10 * std::fabs(mdot)) << name << " v " << v;
    }
  }
}

TEST(FlxTrbConv, AusmAtRestUnderAFreeStreamAtRestStaysFinite)
{
  // Both faces and the free stream at rest: the turbulence carries the mass
  // flux of the mean flow, low-Mach cut-off included, and without a
  // reference velocity the floor keeps the low-Mach factor above 0.
  const double n[3] = {1.0, 0.0, 0.0};
  const flx_mf_state_t L = state(kAir, 1.2, 0.0, 0.0, 0.0, 1.0e5), R = state(kAir, 1.2, 0.0, 0.0, 0.0, 1.001e5);
  for (double u_ref : {23.0, 0.0}) {
    const flx_ausm_reference_t rest = flx_ausm_reference(0.0, 0.0, u_ref, u_ref);
    const flx_trb_mass_t m = flx_trb_mass_ausm(L, R, n, 0.0, rest);
    EXPECT_TRUE(std::isfinite(m.minus));
    EXPECT_EQ(m.plus, 0.0);
    EXPECT_LT(m.minus, 0.0);  // from the high pressure on the right
    double F[5];
    flx_mf_ausm_up(L, R, n, 0.0, rest, F);
    // Since plus is 0, minus alone has to equal the mass component of the flow flux, bit for bit.
    EXPECT_EQ(m.minus, F[0]);
    // Equal pressures: no mass flux at all.
    const flx_trb_mass_t z = flx_trb_mass_ausm(L, L, n, 0.0, rest);
    EXPECT_EQ(z.plus + z.minus, 0.0);
  }
}

TEST(FlxTrbConv, HllcRegionsAndTheZeroWidthStarRegion)
{
  // The stored masses are free numbers, not density times relative speed: 2 (-1 - 1) would be -4,
  // yet mass_left is -3. A star result therefore shows that the stored field was used.
  hllc_signal_t s{};
  s.un_left = 1.0;
  s.un_right = 2.0;
  s.mass_left = -3.0;
  s.mass_right = 5.0;
  struct case_t {
    double sl, sm, sr, plus, minus;
  };
  // rho_L 2, rho_R 4.
  const case_t cases[] = {
      {0.5, 1.0, 2.0, 2.0 * 1.0, 0.0},                  // left: rho_L u_L
      {-1.0, 0.5, 2.0, -3.0 * 0.5 / (-1.0 - 0.5), 0.0},  // left star
      {-1.0, -0.5, 2.0, 0.0, 5.0 * -0.5 / (2.0 + 0.5)},  // right star
      {-1.0, 0.0, 2.0, 0.0, 0.0},                        // S_M = 0: right star, no mass
      {-1.0, 0.0, 0.0, 0.0, 4.0 * 2.0},                  // zero-width right star: right
      {-3.0, -2.0, -1.0, 0.0, 4.0 * 2.0},                // right: rho_R u_R
  };
  // Traced through the rows, the left star gives -3 * 0.5 / -1.5 = 1 and the right star 5 * -0.5 /
  // 2.5 = -1. With S_M = S_R = 0 the star formula would be 0 / 0, so that row needs the plain
  // right state. Minus means "carries the right variables", not a negative sign: the last two rows
  // give +8.
  for (const case_t& c : cases) {
    s.s_left = c.sl;
    s.s_contact = c.sm;
    s.s_right = c.sr;
    const flx_trb_mass_t m = flx_trb_mass_hllc(s, 2.0, 4.0);
    EXPECT_DOUBLE_EQ(m.plus, c.plus) << c.sl << " " << c.sm << " " << c.sr;
    EXPECT_DOUBLE_EQ(m.minus, c.minus) << c.sl << " " << c.sm << " " << c.sr;
  }
  // The flow's flux takes the same region and stays finite there.
  const double n[3] = {1.0, 0.0, 0.0};
  const flx_mf_state_t L = state(kAir, 2.0, 0.0, 0.0, 0.0, 1e5), R = state(kAir, 4.0, 0.0, 0.0, 0.0, 1e5);
  // The densities differ, but equal pressures at rest put the contact speed at 0, and the star
  // mass flux is proportional to that speed.
  s = hllc_signal_of_states<hllc_speeds_e::davis, false>(flx_ideal_gas_t::of(&kAir), L, R, n, 0.0, 0.0);
  const flx_trb_mass_t m = flx_trb_mass_hllc(s, L.r, R.r);
  EXPECT_EQ(m.plus + m.minus, 0.0);  // identical pressures at rest: nothing flows
}

TEST(FlxTrbConv, StegerSplitLimits)
{
  const double n[3] = {1.0, 0.0, 0.0};
  // Without the entropy fix a supersonic side carries all of its mass flux.
  const flx_mf_state_t fast = state(kAir, 1.3, 700.0, 20.0, 0.0, 1e5);
  const flx_mf_state_t back = state(kAir, 0.7, -800.0, 0.0, 5.0, 0.5e5);
  // Both sides run into the face faster than their sound speeds of about 328 and 316, so neither
  // loses a part to the other direction: 910 and -560.
  const flx_trb_mass_t m = flx_trb_mass_steger(fast, back, n, 0.0, 0.0);
  EXPECT_NEAR(m.plus, 1.3 * 700.0, 1e-9);
  EXPECT_NEAR(m.minus, 0.7 * -800.0, 1e-9);
  // Equal states at rest: m+ = -m- > 0, so a jump diffuses without flow.
  const flx_mf_state_t rest = state(kAir, 1.2, 0.0, 0.0, 0.0, 1e5);
  const flx_trb_mass_t z = flx_trb_mass_steger(rest, rest, n, 0.0, 0.05);
  EXPECT_GT(z.plus, 0.0);
  EXPECT_NEAR(z.plus, -z.minus, 1e-12 * z.plus);
  // The entropy fix adds delta c / 2 per eigenvalue at rest: m+ = rho / (2 gamma) (2 (gamma - 1) d c / 2 + 2 (c + ...) / 2).
  const double c = rest.c, d = 0.05 * c;
  // A split eigenvalue is (x + sqrt(x^2 + d^2)) / 2, taken here at x = 0, c and -c. With c about
  // 341.6 and d about 17.1 these are 8.54, 341.78 and 0.21, which makes m+ about 149.5.
  const double split_0 = 0.5 * d;
  const double split_c = 0.5 * (c + std::sqrt(c * c + d * d)), split_mc = 0.5 * (-c + std::sqrt(c * c + d * d));
  EXPECT_NEAR(z.plus, 1.2 / 2.8 * (0.8 * split_0 + split_c + split_mc), 1e-12 * z.plus);
}

TEST(FlxTrbConv, AusmDvIsContinuousAtTheSoundSpeedAndUpwindBeyond)
{
  const double n[3] = {1.0, 0.0, 0.0};
  const flx_mf_state_t L = state(kAir, 1.0, 0.0, 0.0, 0.0, 1e5);
  const double c = L.c;
  const flx_mf_state_t at = state(kAir, 1.0, c, 0.0, 0.0, 1e5);
  const flx_mf_state_t below = state(kAir, 1.0, c * (1.0 - 1e-9), 0.0, 0.0, 1e5);
  const flx_mf_state_t above = state(kAir, 1.0, c * (1.0 + 1e-9), 0.0, 0.0, 1e5);
  // This function returns one signed mass flux, unlike flx_trb_mass_ausm_dv, which returns the
  // plus and minus pair.
  const double m_at = flx_trb_ausm_dv_mass(at, at, n, 0.0);
  // The speeds differ from c by one part in 1e9, far less than the tolerance of 1e-6, so only a
  // jump between the subsonic and supersonic branches can fail here.
  EXPECT_NEAR(flx_trb_ausm_dv_mass(below, below, n, 0.0), m_at, 1e-6 * m_at);
  EXPECT_NEAR(flx_trb_ausm_dv_mass(above, above, n, 0.0), m_at, 1e-6 * m_at);
  EXPECT_NEAR(m_at, c, 1e-12 * c);  // supersonic to the right: rho_L q_L
  (void)L;
}

// The named kernels on zone slots.
class FlxTrbConvKernels : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The globals are shared by every test in the program, so they are saved before the first
    // write.
    saved_freestream_ = g_freestream;
    saved_u_ref_ = g_reference_velocity;
    saved_eps_ = g_steger_eps_rhs;
    g_reference_velocity = 23.0;
    g_freestream.mach.value = 0.6;
    g_freestream.u.value = 200.0;
    g_freestream.v.value = 10.0;
    g_freestream.w.value = 0.0;
    g_freestream.c = 340.0;
    // The steger rows of the kernel table repeat 0.07 as a literal; the two must change together.
    g_steger_eps_rhs = 0.07;
    gas_ = ideal_gas(1.4, 287.0, 0.0);
    ctx_.eos = &gas_;
    ctx_.pack = slots_.pack.get();
  }
  // GoogleTest calls this after a failed assertion too, so the changed globals do not leak into
  // later tests.
  void TearDown() override
  {
    g_freestream = saved_freestream_;
    g_reference_velocity = saved_u_ref_;
    g_steger_eps_rhs = saved_eps_;
  }

  bc_param_t saved_freestream_;
  double saved_u_ref_ = 23.0, saved_eps_ = 0.05;
  // ctx_ holds raw pointers to this member and to the pack of slots_, so both must outlive every
  // kernel call.
  eos_t gas_;
  slot_record_t slots_{3};
  zone_worker_t ctx_{};
};

TEST_F(FlxTrbConvKernels, NamedKernelsCarryTheSlotsVariablesOnTheInlineMassFlux)
{
  // Not index 0, so a kernel that ignored its face argument would read entries this test never
  // filled.
  const std::uint32_t face = 1;
  const double vg[3] = {15.0, -30.0, 8.0};
  double n[3] = {0.3, 0.9, -0.2};
  normalise(n);
  const flx_mf_state_t L = state(gas_, 1.1, 40, -20, 10, 1.1e5), R = state(gas_, 0.9, 25, 5, -4, 0.95e5);
  slots_.set_state(ZONE_SLOT_FACE_LEFT, face, L);
  slots_.set_state(ZONE_SLOT_FACE_RIGHT, face, R);
  // The grid velocity is in the slots for every kernel, although the rows without "dof" expect a
  // grid speed of 0. Such a kernel fails if it picks the grid velocity up.
  for (std::uint32_t i = 0; i < 3; ++i) slots_.cell(ZONE_SLOT_FACE_GRID_U + i)[face] = vg[i];
  const double left[3] = {0.5, 900.0, 3e-5}, right[3] = {0.2, 1500.0, 7e-5};  // k, omega, nu~
  for (std::uint32_t e = 0; e < 3; ++e) {
    slots_.cell(ZONE_SLOT_FACE_TRB_LEFT + e)[face] = left[e];
    slots_.cell(ZONE_SLOT_FACE_TRB_RIGHT + e)[face] = right[e];
  }
  const flx_mf_settings_t s = flx_mf_settings();
  const flx_ideal_gas_t gas = flx_ideal_gas_t::of(&gas_);
  const double w_n = grid_speed(vg, n);
  using S = hllc_speeds_e;
  using kw_f = void (*)(zone_worker_t*, std::uint32_t, const double*, double*);
  struct named_t {
    const char* name;
    kw_f kw;
    // Null where the table has no one-value kernel for the scheme; the loop then checks the
    // k-omega form alone.
    kw_f dnu;
    flx_trb_mass_t m;
  };
  const named_t table[] = {
      {"ausm", flx_trb_kw_conv_ausm, flx_trb_dnu_conv_ausm, flx_trb_mass_ausm(L, R, n, 0.0, flx_mf_ausm_reference(s))},
      {"ausm.dof", flx_trb_kw_conv_ausm_dof, flx_trb_dnu_conv_ausm_dof,
       flx_trb_mass_ausm(L, R, n, w_n, flx_mf_ausm_reference_dof(s, vg))},
      {"ausm.dv", flx_trb_kw_conv_ausm_dv, nullptr, flx_trb_mass_ausm_dv(L, R, n, 0.0)},
      {"ausm.dv.dof", flx_trb_kw_conv_ausm_dv_dof, nullptr, flx_trb_mass_ausm_dv(L, R, n, w_n)},
      {"steger", flx_trb_kw_conv_steger, nullptr, flx_trb_mass_steger(L, R, n, 0.0, 0.07)},
      {"steger.dof", flx_trb_kw_conv_steger_dof, nullptr, flx_trb_mass_steger(L, R, n, w_n, 0.07)},
      {"hllc.roe", flx_trb_kw_conv_hllc_roe, flx_trb_dnu_conv_hllc_roe,
       flx_trb_mass_hllc<S::roe_einfeldt, false>(gas, L, R, n, 0.0, 0.0)},
      {"hllc.roe.dof", flx_trb_kw_conv_hllc_roe_dof, flx_trb_dnu_conv_hllc_roe_dof,
       flx_trb_mass_hllc<S::roe_einfeldt, false>(gas, L, R, n, w_n, 0.0)},
      {"hllc.roe.preconditioned", flx_trb_kw_conv_hllc_roe_preconditioned, flx_trb_dnu_conv_hllc_roe_preconditioned,
       flx_trb_mass_hllc<S::roe_einfeldt, true>(gas, L, R, n, 0.0, s.precondition_eps)},
      {"hllc.davis", flx_trb_kw_conv_hllc_davis, flx_trb_dnu_conv_hllc_davis,
       flx_trb_mass_hllc<S::davis, false>(gas, L, R, n, 0.0, 0.0)},
      {"hllc.davis.dof", flx_trb_kw_conv_hllc_davis_dof, flx_trb_dnu_conv_hllc_davis_dof,
       flx_trb_mass_hllc<S::davis, false>(gas, L, R, n, w_n, 0.0)},
      {"hllc.davis.preconditioned", flx_trb_kw_conv_hllc_davis_preconditioned,
       flx_trb_dnu_conv_hllc_davis_preconditioned,
       flx_trb_mass_hllc<S::davis, true>(gas, L, R, n, 0.0, s.precondition_eps)},
  };
  for (const named_t& t : table) {
    // NaN makes a component the kernel leaves unwritten fail, since no NEAR comparison with NaN
    // succeeds.
    double out[2] = {NAN, NAN}, want[3];
    t.kw(&ctx_, face, n, out);
    // One call forms all three expected values from the inline mass flux: entries 0 and 1 for the
    // k-omega kernel, entry 2 for the nu~ kernel.
    flx_trb_carry<3>(t.m, left, right, want);
    EXPECT_NEAR(out[0], want[0], 1e-13 * std::fabs(want[0])) << t.name;
    EXPECT_NEAR(out[1], want[1], 1e-13 * std::fabs(want[1])) << t.name;
    if (!t.dnu) continue;
    double one[2] = {NAN, -7.0};
    t.dnu(&ctx_, face, n, one);
    EXPECT_NEAR(one[0], want[2], 1e-13 * std::fabs(want[2])) << t.name;
    EXPECT_EQ(one[1], -7.0) << t.name << ": the one-value form wrote a second value";
  }
  double zero[2] = {NAN, -7.0};
  // The zero kernel has to write its 0 rather than skip the output, which the NaN start value
  // proves, and it must leave the second entry alone.
  flx_trb_dnu_conv_zero(&ctx_, face, n, zero);
  EXPECT_EQ(zero[0], 0.0);
  EXPECT_EQ(zero[1], -7.0);
}

}  // namespace
