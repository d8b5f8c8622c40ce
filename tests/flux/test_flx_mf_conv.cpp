// Mean-flow convective fluxes against independent properties: consistency
// with the Euler flux, antisymmetry and invariance under rotations and
// reflections, the moving-grid twins against the flux seen from the face,
// contacts and supersonic faces, and the named kernels on zone slots against
// the inline forms.
#include <gtest/gtest.h>

#include "flux_fixture.h"
#include "core/global_settings.h"
#include "system/sys_flow_slots.h"

namespace {

using namespace flux_test;

const eos_t kAir = ideal_gas(1.4, 287.0, 0.0);
const eos_t kAirHf = ideal_gas(1.4, 287.0, -2.5e6);  // a large negative formation enthalpy

struct state_case_t {
  const char* name;
  double rL, uL, vL, wL, pL;
  double rR, uR, vR, wR, pR;
  double n[3];
};

// Rest, subsonic and supersonic both ways, strong jumps, arbitrary normals.
const state_case_t kCases[] = {
    {"rest", 1.2, 0, 0, 0, 1e5, 1.2, 0, 0, 0, 1e5, {1, 0, 0}},
    {"subsonic right", 1.2, 100, 20, -5, 1e5, 1.0, 80, 10, 0, 0.9e5, {1, 0, 0}},
    {"subsonic left, oblique", 0.9, -120, 40, 30, 0.8e5, 1.1, -60, 10, 5, 1.1e5, {0.3, -0.5, 0.81}},
    {"supersonic right", 1.0, 800, 10, 0, 1e5, 0.8, 700, -30, 20, 0.7e5, {1, 0, 0}},
    {"supersonic left, oblique", 1.0, -500, -600, 100, 1e5, 1.3, -450, -500, 80, 1.4e5, {0.6, 0.7, -0.2}},
    {"strong jump", 10.0, 0, 0, 0, 1e7, 0.1, 0, 0, 0, 1e4, {0, 0, 1}},
    {"strong jump, crossflow", 0.1, 300, 200, -100, 1e4, 5.0, -50, 0, 40, 2e6, {-0.2, 0.9, 0.4}},
};

flx_mf_state_t left_of(const eos_t& g, const state_case_t& c) { return state(g, c.rL, c.uL, c.vL, c.wL, c.pL); }
flx_mf_state_t right_of(const eos_t& g, const state_case_t& c) { return state(g, c.rR, c.uR, c.vR, c.wR, c.pR); }
void unit_normal(const state_case_t& c, double n[3])
{
  for (int i = 0; i < 3; ++i) n[i] = c.n[i];
  normalise(n);
}

void expect_flux_near(const double* F, const double* G, double rel, const std::string& what)
{
  const double tol = rel * std::fmax(flux_scale(F), flux_scale(G));
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(F[k], G[k], tol) << what << " component " << k;
}

TEST(FlxMfConv, EqualStatesGiveTheEulerFluxForEverySchemeAndGas)
{
  const double vg[3] = {35.0, -20.0, 12.0};
  for (const eos_t* g : {&kAir, &kAirHf})
    for (const auto& scheme : all_schemes())
      for (const auto& c : kCases) {
        double n[3];
        unit_normal(c, n);
        for (const flx_mf_state_t& U : {left_of(*g, c), right_of(*g, c)}) {
          const flx_mf_settings_t s = default_settings(U.c);
          double F[5], E[5];
          scheme.flux(*g, U, U, n, vg, s, F);
          euler_flux(U, n, scheme.moving ? grid_speed(vg, n) : 0.0, E);
          expect_flux_near(F, E, 1e-12, scheme.name + " " + c.name + (g->h_f != 0 ? " h_f" : ""));
        }
      }
}

TEST(FlxMfConv, SwappingTheSidesAndTheNormalNegatesTheFlux)
{
  const double vg[3] = {-40.0, 25.0, 60.0};
  for (const auto& scheme : all_schemes())
    for (const auto& c : kCases) {
      double n[3], m[3];
      unit_normal(c, n);
      for (int i = 0; i < 3; ++i) m[i] = -n[i];
      const flx_mf_state_t L = left_of(kAir, c), R = right_of(kAir, c);
      const flx_mf_settings_t s = default_settings(L.c);
      double F[5], G[5];
      scheme.flux(kAir, L, R, n, vg, s, F);
      scheme.flux(kAir, R, L, m, vg, s, G);
      for (int k = 0; k < 5; ++k) G[k] = -G[k];
      expect_flux_near(F, G, 1e-12, scheme.name + " " + c.name);
    }
}

TEST(FlxMfConv, RotationsAndReflectionsMapTheFlux)
{
  std::mt19937 rng(17);
  for (const auto& scheme : all_schemes())
    for (const auto& c : kCases)
      for (bool reflect : {false, true}) {
        double Q[3][3];
        random_orthogonal(rng, reflect, Q);
        double n[3], Qn[3];
        unit_normal(c, n);
        const double vg[3] = {30.0, -50.0, 10.0};
        double Qvg[3];
        for (int i = 0; i < 3; ++i) {
          Qn[i] = Q[i][0] * n[0] + Q[i][1] * n[1] + Q[i][2] * n[2];
          Qvg[i] = Q[i][0] * vg[0] + Q[i][1] * vg[1] + Q[i][2] * vg[2];
        }
        const flx_mf_state_t L = left_of(kAir, c), R = right_of(kAir, c);
        // A free stream at rest, so that the moving AUSM's reference Mach
        // number turns with the grid velocity.
        flx_mf_settings_t s = default_settings(L.c);
        s.v_inf[0] = 0.0;
        double F[5], G[5];
        scheme.flux(kAir, L, R, n, vg, s, F);
        scheme.flux(kAir, mapped(kAir, L, Q), mapped(kAir, R, Q), Qn, Qvg, s, G);
        double QF[5] = {F[0], 0, 0, 0, F[4]};
        for (int i = 0; i < 3; ++i) QF[1 + i] = Q[i][0] * F[1] + Q[i][1] * F[2] + Q[i][2] * F[3];
        expect_flux_near(G, QF, 1e-11, scheme.name + " " + c.name + (reflect ? " reflected" : ""));
      }
}

// The moving forms' mass flux is the fixed form's mass flux of the states and
// free stream seen from the face.
// The HLLC flux F through a face moving at v_g is the fixed face's flux G of
// the states seen from the face, carried back to the ground frame: the same
// mass flux G0, momentum G_m + G0 v_g and energy G_E + G_m . v_g + G0 |v_g|^2 / 2.
// The star energy used to miss its pressure work (p* - p_K) w_n, which
// moved the shocks of a translating grid by a few percent.
void expect_hllc_carried_to_the_ground(const double F[5], const double G[5], const double vg[3], const std::string& what)
{
  const double vg2 = vg[0] * vg[0] + vg[1] * vg[1] + vg[2] * vg[2];
  const double ground[5] = {G[0], G[1] + G[0] * vg[0], G[2] + G[0] * vg[1], G[3] + G[0] * vg[2],
                            G[4] + G[1] * vg[0] + G[2] * vg[1] + G[3] * vg[2] + 0.5 * G[0] * vg2};
  expect_flux_near(F, ground, 1e-12, what);
}

TEST(FlxMfConv, MovingMassFluxIsTheFixedOneSeenFromTheFace)
{
  const double vg[3] = {120.0, -80.0, 45.0};
  const auto gas = flx_ideal_gas_t::of(&kAirHf);
  for (const auto& c : kCases) {
    double n[3];
    unit_normal(c, n);
    const double w_n = grid_speed(vg, n);
    const flx_mf_state_t L = left_of(kAirHf, c), R = right_of(kAirHf, c);
    const flx_mf_state_t L0 = translated(kAirHf, L, vg), R0 = translated(kAirHf, R, vg);
    const flx_mf_settings_t s = default_settings(L.c);
    flx_mf_settings_t s0 = s;
    const double d[3] = {s.v_inf[0] - vg[0], s.v_inf[1] - vg[1], s.v_inf[2] - vg[2]};
    s0.mach_inf2 = (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / (s.c_inf * s.c_inf);
    struct pair_t {
      const char* name;
      double moving, fixed;
    };
    double F[5], G[5];
    std::vector<pair_t> pairs;
    flx_mf_hllc<hllc_speeds_e::roe_einfeldt, false>(gas, L, R, n, w_n, 0.0, F);
    flx_mf_hllc<hllc_speeds_e::roe_einfeldt, false>(gas, L0, R0, n, 0.0, 0.0, G);
    pairs.push_back({"hllc.roe", F[0], G[0]});
    expect_hllc_carried_to_the_ground(F, G, vg, std::string("hllc.roe ") + c.name);
    flx_mf_hllc<hllc_speeds_e::davis, false>(gas, L, R, n, w_n, 0.0, F);
    flx_mf_hllc<hllc_speeds_e::davis, false>(gas, L0, R0, n, 0.0, 0.0, G);
    pairs.push_back({"hllc.davis", F[0], G[0]});
    expect_hllc_carried_to_the_ground(F, G, vg, std::string("hllc.davis ") + c.name);
    flx_mf_ausm_up(L, R, n, w_n, flx_mf_ausm_reference_dof(s, vg), F);
    flx_mf_ausm_up(L0, R0, n, 0.0, flx_mf_ausm_reference(s0), G);
    pairs.push_back({"ausm", F[0], G[0]});
    flx_mf_aufsr<false>(gas, L, R, n, w_n, F);
    flx_mf_aufsr<false>(gas, L0, R0, n, 0.0, G);
    pairs.push_back({"aufsr", F[0], G[0]});
    const double scale = std::fmax(L.r, R.r) * (std::fmax(L.c, R.c) + 1000.0);
    for (const auto& p : pairs) EXPECT_NEAR(p.moving, p.fixed, 1e-12 * scale) << p.name << " " << c.name;
  }
}

TEST(FlxMfConv, StationaryContactPassesOnlyItsPressure)
{
  const double vg[3] = {0.0, 0.0, 0.0};
  for (const auto& scheme : all_schemes()) {
    double n[3] = {0.2, 0.4, -0.7};
    normalise(n);
    // Tangential shear across the contact, no normal velocity.
    const double t[3] = {0.0, n[2], -n[1]};  // n x (1, 0, 0)
    const flx_mf_state_t L = state(kAir, 3.0, 50 * t[0], 50 * t[1], 50 * t[2], 2e5);
    const flx_mf_state_t R = state(kAir, 0.5, -20 * t[0], -20 * t[1], -20 * t[2], 2e5);
    double F[5];
    scheme.flux(kAir, L, R, n, vg, default_settings(L.c), F);
    EXPECT_NEAR(F[0], 0.0, 1e-9) << scheme.name;
    EXPECT_NEAR(F[4], 0.0, 1e-4) << scheme.name;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(F[1 + i], 2e5 * n[i], 1e-9 * 2e5) << scheme.name;
  }
}

TEST(FlxMfConv, MovingContactCarriesTheUpwindDensity)
{
  const double vg[3] = {0.0, 0.0, 0.0};
  for (const auto& scheme : all_schemes())
    for (double q : {60.0, -60.0, 500.0}) {
      const double n[3] = {0.0, 1.0, 0.0};
      const flx_mf_state_t L = state(kAir, 2.0, 5.0, q, 0.0, 1e5);
      const flx_mf_state_t R = state(kAir, 0.4, 5.0, q, 0.0, 1e5);
      double F[5];
      scheme.flux(kAir, L, R, n, vg, default_settings(L.c), F);
      const double upwind = q > 0 ? L.r : R.r;
      EXPECT_NEAR(F[0], upwind * q, 1e-12 * std::fabs(upwind * q) + 1e-9) << scheme.name << " q " << q;
    }
}

TEST(FlxMfConv, SupersonicFacesTakeTheUpwindEulerFlux)
{
  const double vg[3] = {0.0, 0.0, 0.0};
  double n[3] = {0.5, -0.3, 0.8};
  normalise(n);
  for (const auto& scheme : all_schemes())
    for (double sign : {1.0, -1.0}) {
      // Face Mach numbers 2 and 1.6 along sign * n, on both sides.
      const flx_mf_state_t a = state(kAir, 1.0, 0, 0, 0, 1e5), b = state(kAir, 1.4, 0, 0, 0, 1.6e5);
      const double ua = sign * 2.0 * a.c, ub = sign * 1.6 * b.c;
      const flx_mf_state_t L = state(kAir, a.r, ua * n[0] + 30, ua * n[1], ua * n[2], a.p);
      const flx_mf_state_t R = state(kAir, b.r, ub * n[0], ub * n[1] - 20, ub * n[2], b.p);
      double F[5], E[5];
      scheme.flux(kAir, L, R, n, vg, default_settings(L.c), F);
      euler_flux(sign > 0 ? L : R, n, 0.0, E);
      expect_flux_near(F, E, 1e-13, scheme.name + (sign > 0 ? " right-running" : " left-running"));
    }
}

TEST(FlxMfConv, HllcStateBranchesAreExact)
{
  // Supersonic states: the HLLC state branches copy the Euler flux bit for bit.
  const double n[3] = {1.0, 0.0, 0.0};
  const flx_mf_state_t L = state(kAir, 1.0, 900, 10, 0, 1e5), R = state(kAir, 1.1, 850, 0, 5, 1.2e5);
  double F[5], E[5];
  flx_mf_hllc<hllc_speeds_e::roe_einfeldt, false>(flx_ideal_gas_t::of(&kAir), L, R, n, 0.0, 0.0, F);
  flx_mf_state_flux(L, n, 0.0, E);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(F[k], E[k]) << k;
}

// The star fluxes satisfy the Rankine-Hugoniot conditions across the outer
// waves with the star states of the HLLC solver written out independently
// (Toro, eq. 10.39): F*_K = F_K + S_K (U*_K - U_K), on both sides and for both
// wave estimates.
TEST(FlxMfConv, HllcStarFluxesJumpLikeTheirWaves)
{
  const auto gas = flx_ideal_gas_t::of(&kAirHf);
  for (const auto& c : kCases) {
    double n[3];
    unit_normal(c, n);
    const flx_mf_state_t L = left_of(kAirHf, c), R = right_of(kAirHf, c);
    const double vL[3] = {L.u, L.v, L.w}, vR[3] = {R.u, R.v, R.w};
    for (bool roe : {true, false}) {
      hllc_signal_t sig;
      if (roe)
        hllc_signal<hllc_speeds_e::roe_einfeldt, false>(gas, vL, vR, n, L.r, L.p, L.T, L.H, R.r, R.p, R.T, R.H, 0.0,
                                                        0.0, &sig);
      else
        hllc_signal<hllc_speeds_e::davis, false>(gas, vL, vR, n, L.r, L.p, L.T, 0.0, R.r, R.p, R.T, 0.0, 0.0, 0.0,
                                                 &sig);
      const double p_star = 0.5 * (L.p + R.p + sig.mass_left * (sig.s_contact - sig.un_left) +
                                   sig.mass_right * (sig.s_contact - sig.un_right));
      for (bool left : {true, false}) {
        const flx_mf_state_t& K = left ? L : R;
        const double S = left ? sig.s_left : sig.s_right, u = left ? sig.un_left : sig.un_right;
        const double m = left ? sig.mass_left : sig.mass_right, sm = sig.s_contact;
        const double d = K.r * (S - u) / (S - sm);
        const double U[5] = {K.r, K.r * K.u, K.r * K.v, K.r * K.w, K.r * K.E};
        const double Us[5] = {d, d * (K.u + (sm - u) * n[0]), d * (K.v + (sm - u) * n[1]), d * (K.w + (sm - u) * n[2]),
                              d * (K.E + (sm - u) * (sm + K.p / (K.r * (S - u))))};
        double FK[5], Fs[5];
        euler_flux(K, n, 0.0, FK);
        hllc_star_flux(K, S, u, m, sm, p_star, n, 0.0, Fs);
        for (int k = 0; k < 5; ++k)
          EXPECT_NEAR(Fs[k], FK[k] + S * (Us[k] - U[k]), 1e-10 * flux_scale(FK) + 1e-6)
              << c.name << (roe ? " roe" : " davis") << (left ? " left" : " right") << " component " << k;
      }
    }
  }
}

// The weight of the HLL flux rises linearly from a sensor of 4 to 8 (a
// pressure ratio of 5 to 9 across a face); below, and for a sensor that is
// not a number, the face keeps HLLC.
TEST(FlxMfConv, ShockWeightRisesFromFourToEight)
{
  const struct {
    double sensor, weight;
  } table[] = {{0.0, 0.0}, {2.0, 0.0}, {4.0, 0.0}, {5.0, 0.25}, {6.0, 0.5}, {7.0, 0.75}, {8.0, 1.0}, {100.0, 1.0},
               {INFINITY, 1.0}, {NAN, 0.0}};
  for (const auto& row : table) EXPECT_EQ(flx_mf_shock_weight(row.sensor), row.weight) << row.sensor;
}

// The fluxes of faces near a strong shock stay consistent (equal states give
// the Euler flux), conservative (swapping the sides and the normal negates
// the flux) and upwind on supersonic faces (the upwind state's Euler flux);
// a weight of 0 leaves the HLLC flux bit for bit.
TEST(FlxMfConv, NearShockFluxesAreConsistentConservativeAndUpwind)
{
  const double vg[3] = {0.0, 0.0, 0.0};
  for (const auto& scheme : near_shock_schemes())
    for (const auto& c : kCases) {
      const std::string what = scheme.name + " " + c.name;
      double n[3], m[3];
      unit_normal(c, n);
      for (int i = 0; i < 3; ++i) m[i] = -n[i];
      const flx_mf_state_t L = left_of(kAirHf, c), R = right_of(kAirHf, c);
      const flx_mf_settings_t s = default_settings(L.c);
      double F[5], G[5], E[5];
      for (const flx_mf_state_t* U : {&L, &R}) {
        scheme.flux(kAirHf, *U, *U, n, vg, s, F);
        euler_flux(*U, n, 0.0, E);
        expect_flux_near(F, E, 1e-12, what + " equal states");
      }
      scheme.flux(kAirHf, L, R, n, vg, s, F);
      scheme.flux(kAirHf, R, L, m, vg, s, G);
      for (int k = 0; k < 5; ++k) G[k] = -G[k];
      expect_flux_near(F, G, 1e-12, what + " swapped");
      const double uL = L.u * n[0] + L.v * n[1] + L.w * n[2], uR = R.u * n[0] + R.v * n[1] + R.w * n[2];
      if (uL > L.c && uR > R.c) {
        euler_flux(L, n, 0.0, E);
        expect_flux_near(F, E, 1e-13, what + " supersonic");
      }
      if (uL < -L.c && uR < -R.c) {
        euler_flux(R, n, 0.0, E);
        expect_flux_near(F, E, 1e-13, what + " supersonic");
      }
    }
  const auto gas = flx_ideal_gas_t::of(&kAir);
  for (const auto& c : kCases) {
    double n[3];
    unit_normal(c, n);
    const flx_mf_state_t L = left_of(kAir, c), R = right_of(kAir, c);
    double F[5], G[5];
    flx_mf_hllc<hllc_speeds_e::roe_einfeldt, false>(gas, L, R, n, 0.0, 0.0, F);
    for (int k = 0; k < 5; ++k) G[k] = F[k];
    flx_mf_hllc_near_shock<hllc_speeds_e::roe_einfeldt>(gas, L, R, n, 0.0, 0.0, G);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(G[k], F[k]) << c.name << " component " << k;
  }
}

// What damps the decoupled cells along a shock: where HLLC passes a
// stationary contact with shear untouched (no mass flux), the HLL flux
// diffuses it, its mass flux running from the dense side to the light one and
// its momentum flux carrying the shear across, the more with the weight.
TEST(FlxMfConv, NearShockFluxesDiffuseAStationaryContact)
{
  const double vg[3] = {0.0, 0.0, 0.0}, n[3] = {0.0, 1.0, 0.0};
  const flx_mf_state_t L = state(kAir, 3.0, 50.0, 0.0, 0.0, 2e5), R = state(kAir, 0.5, -20.0, 0.0, 0.0, 2e5);
  for (const auto& scheme : fixed_schemes()) {
    if (scheme.name.rfind("hllc.", 0) != 0 || scheme.name.find("preconditioned") != std::string::npos) continue;
    double F[5];
    scheme.flux(kAir, L, R, n, vg, default_settings(L.c), F);
    EXPECT_NEAR(F[0], 0.0, 1e-9) << scheme.name;
    EXPECT_NEAR(F[1], 0.0, 1e-9) << scheme.name;
  }
  double half[2] = {0.0, 0.0};
  for (const auto& scheme : near_shock_schemes()) {
    double F[5];
    scheme.flux(kAir, L, R, n, vg, default_settings(L.c), F);
    EXPECT_GT(F[0], 1.0) << scheme.name;   // kg/m2/s from the dense side (rho c ~ 1e3)
    EXPECT_GT(F[1], 10.0) << scheme.name;  // x-momentum of the faster dense side
    EXPECT_NEAR(F[2], 2e5, 1e-9 * 2e5) << scheme.name;
    const bool is_half = scheme.name.find("half") != std::string::npos;
    const int k = scheme.name.find("davis") != std::string::npos;
    if (is_half) half[k] = F[0];
    else EXPECT_NEAR(half[k], 0.5 * F[0], 1e-12 * F[0]) << scheme.name;
  }
}

TEST(FlxMfConv, WallFluxCarriesOnlyTheMeanPressure)
{
  const flx_mf_state_t L = state(kAir, 1.0, 100, 20, 0, 1e5), R = state(kAir, 3.0, -300, 0, 10, 3e5);
  const double n[3] = {0.0, 0.6, 0.8};
  double F[5];
  flx_mf_wall(L, R, n, 0.0, F);
  EXPECT_EQ(F[0], 0.0);
  EXPECT_EQ(F[4], 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(F[1 + i], 2e5 * n[i]);
  flx_mf_wall(L, R, n, 7.0, F);
  EXPECT_EQ(F[0], 0.0);
  EXPECT_DOUBLE_EQ(F[4], 2e5 * 7.0);
}

// The named kernels on zone slots: the face states and grid velocity of the
// slots, the gas through its record, the settings of the run.
class FlxMfConvKernels : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved_freestream_ = g_freestream;
    saved_u_ref_ = g_reference_velocity;
    saved_steps_ = g_steps, saved_dual_ = g_dual_time;
    g_reference_velocity = 23.0;
    g_steps = 0, g_dual_time = 0;
    g_freestream.mach.value = 0.6;
    g_freestream.u.value = 200.0;
    g_freestream.v.value = 10.0;
    g_freestream.w.value = 0.0;
    g_freestream.c = 340.0;
    gas_ = ideal_gas(1.4, 287.0, 1.5e5);
    ctx_.eos = &gas_;
    ctx_.pack = slots_.pack.get();
  }
  void TearDown() override
  {
    g_freestream = saved_freestream_;
    g_reference_velocity = saved_u_ref_;
    g_steps = saved_steps_, g_dual_time = saved_dual_;
  }
  void set_face(std::uint32_t face, const flx_mf_state_t& L, const flx_mf_state_t& R, const double vg[3])
  {
    slots_.set_state(ZONE_SLOT_FACE_LEFT, face, L);
    slots_.set_state(ZONE_SLOT_FACE_RIGHT, face, R);
    for (std::uint32_t i = 0; i < 3; ++i) slots_.cell(ZONE_SLOT_FACE_GRID_U + i)[face] = vg[i];
  }

  bc_param_t saved_freestream_;
  double saved_u_ref_ = 23.0;
  std::int32_t saved_steps_ = 0, saved_dual_ = 0;
  eos_t gas_;
  slot_record_t slots_{4};
  zone_worker_t ctx_{};
};

TEST_F(FlxMfConvKernels, NamedKernelsAgreeWithTheInlinePerfectGas)
{
  const double vg[3] = {15.0, -30.0, 8.0};
  double n[3] = {0.3, 0.9, -0.2};
  normalise(n);
  const flx_mf_state_t L = state(gas_, 1.1, 40, -20, 10, 1.1e5), R = state(gas_, 0.9, 25, 5, -4, 0.95e5);
  set_face(2, L, R, vg);
  const flx_mf_settings_t s = flx_mf_settings();
  EXPECT_EQ(s.precondition_eps, 3.0 * 23.0 * 23.0);
  EXPECT_DOUBLE_EQ(s.mach_inf2, 0.36);
  const auto gas = flx_ideal_gas_t::of(&gas_);
  const double w_n = grid_speed(vg, n);
  using S = hllc_speeds_e;
  struct named_t {
    const char* name;
    flx_conv_kernel_f kernel;
    std::function<void(double*)> inline_form;
  };
  const named_t table[] = {
      {"hllc.roe", flx_mf_conv_hllc_roe,
       [&](double* F) { flx_mf_hllc<S::roe_einfeldt, false>(gas, L, R, n, 0.0, 0.0, F); }},
      {"hllc.roe.dof", flx_mf_conv_hllc_roe_dof,
       [&](double* F) { flx_mf_hllc<S::roe_einfeldt, false>(gas, L, R, n, w_n, 0.0, F); }},
      {"hllc.roe.preconditioned", flx_mf_conv_hllc_roe_preconditioned,
       [&](double* F) { flx_mf_hllc<S::roe_einfeldt, true>(gas, L, R, n, 0.0, s.precondition_eps, F); }},
      {"hllc.davis", flx_mf_conv_hllc_davis,
       [&](double* F) { flx_mf_hllc<S::davis, false>(gas, L, R, n, 0.0, 0.0, F); }},
      {"hllc.davis.dof", flx_mf_conv_hllc_davis_dof,
       [&](double* F) { flx_mf_hllc<S::davis, false>(gas, L, R, n, w_n, 0.0, F); }},
      {"hllc.davis.preconditioned", flx_mf_conv_hllc_davis_preconditioned,
       [&](double* F) { flx_mf_hllc<S::davis, true>(gas, L, R, n, 0.0, s.precondition_eps, F); }},
      {"wall", flx_mf_conv_wall, [&](double* F) { flx_mf_wall(L, R, n, 0.0, F); }},
      {"wall.dof", flx_mf_conv_wall_dof, [&](double* F) { flx_mf_wall(L, R, n, w_n, F); }},
      {"ausm", flx_mf_conv_ausm,
       [&](double* F) { flx_mf_ausm_up(L, R, n, 0.0, flx_ausm_reference_t{0.36, 0.0}, F); }},
      {"ausm.dof", flx_mf_conv_ausm_dof,
       [&](double* F) { flx_mf_ausm_up(L, R, n, w_n, flx_mf_ausm_reference_dof(s, vg), F); }},
      {"aufsr", flx_mf_conv_aufsr, [&](double* F) { flx_mf_aufsr<false>(gas, L, R, n, 0.0, F); }},
      {"aufsr.dof", flx_mf_conv_aufsr_dof, [&](double* F) { flx_mf_aufsr<false>(gas, L, R, n, w_n, F); }},
      {"aufsr+", flx_mf_conv_aufsr_plus, [&](double* F) { flx_mf_aufsr<true>(gas, L, R, n, 0.0, F); }},
      {"aufsr+.dof", flx_mf_conv_aufsr_plus_dof,
       [&](double* F) { flx_mf_aufsr_plus_moving(gas, L, R, n, w_n, F); }},
  };
  for (const auto& t : table) {
    double F[5] = {NAN, NAN, NAN, NAN, NAN}, G[5];
    t.kernel(&ctx_, 2, n, F);
    t.inline_form(G);
    expect_flux_near(F, G, 1e-13, t.name);
  }
}

// Under a free stream at rest the AUSM kernels take the cut-off of the
// run's march: U_ref (or a pressure jump's speed) when steady or in dual
// time, Mo = 1 in an explicit time-accurate march.
TEST_F(FlxMfConvKernels, AusmAtRestTakesTheCutOffOfTheMarch)
{
  g_freestream.mach.value = 0.0;
  g_freestream.u.value = g_freestream.v.value = g_freestream.w.value = 0.0;
  const double rest[3] = {0.0, 0.0, 0.0}, n[3] = {1.0, 0.0, 0.0};
  const flx_mf_state_t L = state(gas_, 1.2, 0, 0, 0, 1.0e5), R = state(gas_, 1.2, 0, 0, 0, 1.0e5 + 1.0);
  set_face(1, L, R, rest);
  struct march_t {
    const char* name;
    std::int32_t steps, dual;
    double mo;  // expected
  };
  const double a = 0.5 * (L.c + R.c);
  for (const march_t& m : {march_t{"steady", 0, 0, 23.0 / a}, march_t{"dual time", 5, 1, 23.0 / a},
                           march_t{"explicit time-accurate", 5, 0, 1.0}}) {
    g_steps = m.steps, g_dual_time = m.dual;
    const double fa = m.mo * (2.0 - m.mo);
    const double mdot = -a * (0.25 / fa) * 1.0 / (1.2 * a * a) * R.r;
    for (flx_conv_kernel_f kernel : {flx_mf_conv_ausm, flx_mf_conv_ausm_dof}) {
      double F[5] = {NAN, NAN, NAN, NAN, NAN};
      kernel(&ctx_, 1, n, F);
      EXPECT_NEAR(F[0], mdot, 1e-12 * std::fabs(mdot)) << m.name;
    }
  }
}

TEST_F(FlxMfConvKernels, MovingTwinsAtRestEqualTheFixedKernels)
{
  const double rest[3] = {0.0, 0.0, 0.0};
  double n[3] = {-0.4, 0.1, 0.9};
  normalise(n);
  struct twin_t {
    const char* name;
    flx_conv_kernel_f fixed, moving;
  };
  const twin_t twins[] = {
      {"hllc.roe", flx_mf_conv_hllc_roe, flx_mf_conv_hllc_roe_dof},
      {"hllc.davis", flx_mf_conv_hllc_davis, flx_mf_conv_hllc_davis_dof},
      {"wall", flx_mf_conv_wall, flx_mf_conv_wall_dof},
      {"ausm", flx_mf_conv_ausm, flx_mf_conv_ausm_dof},
      {"aufsr", flx_mf_conv_aufsr, flx_mf_conv_aufsr_dof},
      {"aufsr+", flx_mf_conv_aufsr_plus, flx_mf_conv_aufsr_plus_dof},
  };
  // The free stream's Mach number is that of its velocity: the moving AUSM's
  // reference Mach number at rest is then the fixed one. Face speeds at and above the sound speed give
  // theta = 1, where AUFSR+ has one form on both grids.
  g_freestream.mach.value = 0.5;
  g_freestream.u.value = 0.5 * g_freestream.c;
  g_freestream.v.value = 0.0;
  const flx_mf_state_t L = state(gas_, 1.2, 420, 30, -10, 1.0e5), R = state(gas_, 0.8, 380, -60, 25, 0.7e5);
  set_face(0, L, R, rest);
  for (const auto& t : twins) {
    double F[5], G[5];
    t.fixed(&ctx_, 0, n, F);
    t.moving(&ctx_, 0, n, G);
    if (std::string(t.name) == "aufsr+")
      expect_flux_near(F, G, 1e-13, t.name);
    else
      for (int k = 0; k < 5; ++k) EXPECT_EQ(F[k], G[k]) << t.name << " component " << k;
  }
}

}  // namespace
