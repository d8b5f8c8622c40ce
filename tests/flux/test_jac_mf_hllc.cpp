// The HLLC Jacobians against central differences of an HLLC flux written
// here from its definition with the two signal velocities held fixed, in
// every region and at the ties, for Roe, Davis and preconditioned speeds,
// fixed and moving faces, different ratios of specific heats and a
// formation enthalpy; the star-quantity rows against differences of their
// quantities; the identities the blocks obey; the named routines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "core/global_settings.h"
#include "flux/jac_mf_hllc.h"
#include "system/sys_flow_slots.h"
#include "flux_fixture.h"

namespace {

using namespace flux_test;
using region_e = jac_mf_hllc_region_e;

// Has two uses: in the table of states it means that no speeds are given, and in output blocks it
// marks entries not written yet. NaN compares unequal to itself, so both uses are tested with
// isnan or isfinite, not with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// --- The frozen-speed HLLC flux of conserved states -----------------------------

struct side_t {
  // q is the normal velocity relative to the face, u.n - v_n, while u stays absolute. E is the
  // total energy per unit mass, formation enthalpy included.
  double r, u[3], E, p, q;
};

side_t side_of(const double Q[5], double gamma, double h_f, const double n[3], double v_n)
{
  side_t s;
  s.r = Q[0];
  for (int i = 0; i < 3; ++i) s.u[i] = Q[1 + i] / Q[0];
  s.E = Q[4] / Q[0];
  s.p = (gamma - 1.0) * (Q[4] - 0.5 * s.r * flx_dot(s.u, s.u) - s.r * h_f);
  s.q = flx_dot(s.u, n) - v_n;
  return s;
}

void physical_flux(const side_t& s, const double n[3], double v_n, double F[5])
{
  F[0] = s.r * s.q;
  for (int i = 0; i < 3; ++i) F[1 + i] = s.r * s.u[i] * s.q + s.p * n[i];
  // The energy is carried at the relative speed q, but the pressure works at the absolute normal
  // velocity q + v_n = u.n. Using q for both would lose the work p v_n of a moving face.
  F[4] = s.r * s.E * s.q + s.p * (s.q + v_n);
}

// What is held constant while the states are varied. S1 and S2 are speeds relative to the face,
// like q. n is only borrowed, so the array it points to has to outlive the record.
struct frozen_t {
  double S1, S2, gamma_1, gamma_2, h_f, v_n;
  const double* n;
};

// What the flux and the rows are made of: the contact speed, the star
// pressure and the star states of both sides.
struct star_values_t {
  side_t s1, s2;
  double d1, d2, s_m, p_star, p_star_1, p_star_2;  // p_star_k: one-sided form of side k
  double Qs[2][5];                                 // star states of sides 1 and 2
};

star_values_t star_values(const double Q1[5], const double Q2[5], const frozen_t& f)
{
  star_values_t v;
  v.s1 = side_of(Q1, f.gamma_1, f.h_f, f.n, f.v_n);
  v.s2 = side_of(Q2, f.gamma_2, f.h_f, f.n, f.v_n);
  // With S1 < q_1 and S2 > q_2, d1 is negative and d2 positive, so the divisor d1 - d2 below
  // cannot vanish.
  v.d1 = v.s1.r * (f.S1 - v.s1.q);
  v.d2 = v.s2.r * (f.S2 - v.s2.q);
  // S_M is the speed at which the two one-sided pressures agree. In the row "given S_M = 0", d1 =
  // 1.2 * (-400 - 50) = -540 and d2 = +540, the numerator is -27000 + 27000 = 0, and both
  // one-sided forms give 1e5 + 27000 = 1.27e5.
  v.s_m = (v.s2.p - v.s1.p + v.d1 * v.s1.q - v.d2 * v.s2.q) / (v.d1 - v.d2);
  v.p_star_1 = v.s1.p + v.d1 * (v.s_m - v.s1.q);
  v.p_star_2 = v.s2.p + v.d2 * (v.s_m - v.s2.q);
  // The two forms are equal up to rounding; the mean favours neither side.
  v.p_star = 0.5 * (v.p_star_1 + v.p_star_2);
  // Each star state from the jump of the flux across the wave S_K,
  // S_K (Q*_K - Q_K) = F*_K - F(Q_K), with the star flux S_M Q*_K + p* D: in
  // the energy, the pressure work p (q + v_n) of both sides.
  const side_t* sides[2] = {&v.s1, &v.s2};
  const double S[2] = {f.S1, f.S2};
  for (int K = 0; K < 2; ++K) {
    const side_t& s = *sides[K];
    const double Qk[5] = {s.r, s.r * s.u[0], s.r * s.u[1], s.r * s.u[2], s.r * s.E};
    double Fk[5];
    physical_flux(s, f.n, f.v_n, Fk);
    const double D[5] = {0.0, f.n[0], f.n[1], f.n[2], v.s_m + f.v_n};
    // Divides by S_K - S_M, which is zero for a star region without width. The values are computed
    // for both sides whatever the region, so a supersonic caller must simply not read them.
    for (int i = 0; i < 5; ++i) v.Qs[K][i] = (S[K] * Qk[i] - Fk[i] + v.p_star * D[i]) / (S[K] - v.s_m);
  }
  return v;
}

// The flux of the region its speeds select, or of the region given.
void frozen_flux(const double Q1[5], const double Q2[5], const frozen_t& f, const region_e* forced, double F[5])
{
  const star_values_t v = star_values(Q1, Q2, f);
  // Ties are part of the definition: S_1 = 0 is not supersonic, S_M = 0 belongs to side 2, and S_2
  // = 0 stays in the star region unless it equals S_M. For "given S_1 = 0, S_M > 0" the contact
  // speed is (-5000 - 17280 - 40000) / (-144 - 400) = 114.5, so star_1 is chosen. A forced region
  // skips the tests altogether.
  region_e region;
  if (forced)
    region = *forced;
  else if (f.S1 > 0.0)
    region = region_e::supersonic_1;
  else if (v.s_m > 0.0)
    region = region_e::star_1;
  else if (f.S2 < 0.0 || f.S2 == v.s_m)
    region = region_e::supersonic_2;
  else
    region = region_e::star_2;
  if (region == region_e::supersonic_1) return physical_flux(v.s1, f.n, f.v_n, F);
  if (region == region_e::supersonic_2) return physical_flux(v.s2, f.n, f.v_n, F);
  const double* Qs = v.Qs[region == region_e::star_1 ? 0 : 1];
  const double D[5] = {0.0, f.n[0], f.n[1], f.n[2], v.s_m + f.v_n};
  // Transport of the star state at the contact speed plus the star pressure. As S_M goes to zero
  // only p* D is left, so the flux is continuous across the contact, though its derivatives are
  // not.
  for (int i = 0; i < 5; ++i) F[i] = v.s_m * Qs[i] + v.p_star * D[i];
}

void conserved(const flx_mf_state_t& s, double Q[5])
{
  Q[0] = s.r;
  Q[1] = s.r * s.u;
  Q[2] = s.r * s.v;
  Q[3] = s.r * s.w;
  Q[4] = s.r * s.E;
}

// Central differences of `f` (m outputs) with respect to one state, steps
// relative to the size of each component; returns the m x 5 block.
void central_differences(const std::function<void(const double Q[5], double* out)>& f, const double Q[5], int m,
                         double* block)
{
  // The second term keeps the momentum scale positive for a gas at rest, where the first is zero.
  // For rho = 1.2 and p = 1e5 at rest, rho E is 2.5e5 and the scale sqrt(1.2 * 2.5e5) = 548,
  // giving a step of 5.5e-4. Q[4] must be positive, also with a negative formation enthalpy.
  const double momentum = std::sqrt(Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3]) + std::sqrt(Q[0] * Q[4]);
  const double scale[5] = {Q[0], momentum, momentum, momentum, Q[4]};
  for (int j = 0; j < 5; ++j) {
    const double h = 1e-6 * scale[j];
    // Room for twelve outputs, the largest m any caller asks for; the star rows use all of them
    // and the fluxes five.
    double Qp[5], Qm[5], Fp[12], Fm[12];
    std::memcpy(Qp, Q, sizeof Qp);
    std::memcpy(Qm, Q, sizeof Qm);
    Qp[j] += h;
    Qm[j] -= h;
    f(Qp, Fp);
    f(Qm, Fm);
    for (int i = 0; i < m; ++i) block[5 * i + j] = (Fp[i] - Fm[i]) / (2.0 * h);
  }
}

// Entries compared in the units of the states: entry (i, j) times the scale
// of Q_j over the scale of F_i, the scale of Q_i times a speed of the order
// of the sound speed.
void expect_block_near(const double* A, const double* B, const double Q[5], double tol, const std::string& what)
{
  const double momentum = std::sqrt(Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3]) + std::sqrt(Q[0] * Q[4]);
  const double col[5] = {Q[0], momentum, momentum, momentum, Q[4]};
  // For gas at rest with rho = 1.2 and p = 1e5 this is 456. Entry (4, 0) then has the scale 2.5e5
  // * 456 / 1.2 = 9.5e7 and entry (0, 4) only 1.2 * 456 / 2.5e5 = 2.2e-3, so at tol = 1e-8 they
  // may differ by 0.95 and 2.2e-11. One absolute tolerance could not serve both.
  const double speed = std::sqrt(Q[4] / Q[0]);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      EXPECT_NEAR(A[5 * i + j], B[5 * i + j], tol * col[i] * speed / col[j])
          << what << " entry (" << i << ", " << j << ")";
}

// --- The table of states ---------------------------------------------------------

struct jac_case_t {
  const char* name;
  double L[5], R[5];  // rho, u, v, w, p
  double gamma_1, gamma_2, h_f;
  double n[3];         // normalised before use
  double vg[3];        // grid velocity, read on moving faces
  // Both are given or both are NaN; the tests look at S1 alone to decide which.
  double S1, S2;       // frozen speeds given, or NaN: the speeds of each estimate
  // Checked only in rows with given speeds. In the other rows each estimate may select its own
  // region, and this entry is not read.
  region_e region;     // the region of the given speeds
  bool forced;         // the tie S_M = 0: the differences are of the region's flux alone
};

constexpr region_e kSup1 = region_e::supersonic_1, kStar1 = region_e::star_1, kSup2 = region_e::supersonic_2,
                   kStar2 = region_e::star_2;

// c is about 340 for (1.2, 1e5) and gamma 1.4.
const jac_case_t kCases[] = {
    {"supersonic to n", {1.2, 800, 30, -20, 1e5}, {0.9, 700, -10, 5, 0.8e5}, 1.4, 1.4, 0, {1, 0.2, -0.1},
     {35, -10, 4}, kNaN, kNaN, kSup1, false},
    {"subsonic to n", {1.2, 120, 30, -20, 1.1e5}, {0.9, 80, -10, 5, 0.9e5}, 1.4, 1.4, 0, {0.3, 0.9, 0.1},
     {20, 30, -5}, kNaN, kNaN, kStar1, false},
    {"subsonic against n", {1.1, -90, 10, 40, 0.95e5}, {1.3, -150, 5, -25, 1.05e5}, 1.4, 1.4, 0, {0.2, -0.3, 0.9},
     {-15, 10, 12}, kNaN, kNaN, kStar2, false},
    {"supersonic against n", {1.0, -700, 40, 0, 1e5}, {1.4, -800, 0, 60, 1.2e5}, 1.4, 1.4, 0, {0.9, -0.3, 0.2},
     {5, -3, 20}, kNaN, kNaN, kSup2, false},
    {"low Mach at rest and slow", {1.2, 0, 0, 0, 1e5}, {1.19, 3, -2, 1, 0.9999e5}, 1.4, 1.4, 0, {0, 0, 1},
     {0, 2, 1}, kNaN, kNaN, kStar1, false},
    {"different gammas, formation enthalpy", {1.2, 60, -40, 10, 1.2e5}, {0.5, -30, 20, 15, 0.7e5}, 1.4, 1.25,
     2.5e5, {-0.4, 0.5, 0.7}, {12, -8, 30}, kNaN, kNaN, kStar1, false},
    {"shock pair, formation enthalpy", {3.3, 500, 0, 0, 4.8e5}, {1.2, 0, 0, 0, 1e5}, 1.3, 1.4, -1.0e5,
     {0.8, 0.6, 0}, {40, 0, 0}, kNaN, kNaN, kStar1, false},
    // Given frozen speeds, the regions and their ties.
    {"given S_1 = 0, S_M > 0", {1.2, 120, 10, 0, 1e5}, {1.0, 100, 0, 5, 0.95e5}, 1.4, 1.3, 1e5, {1, 0, 0},
     {0, 0, 0}, 0.0, 500.0, kStar1, false},
    {"given S_M = 0", {1.2, 50, 20, 0, 1e5}, {1.2, -50, 20, 0, 1e5}, 1.4, 1.4, 0, {1, 0, 0}, {0, 0, 0}, -400.0,
     400.0, kStar2, true},
    {"given S_2 = 0, S_M < 0", {1.0, -120, 10, 0, 1e5}, {1.1, -100, 0, 5, 1.05e5}, 1.4, 1.3, 1e5, {1, 0, 0},
     {0, 0, 0}, -500.0, 0.0, kStar2, false},
    {"given star 1, gammas", {0.8, 30, -20, 10, 1.2e5}, {1.3, -10, 5, 0, 0.9e5}, 1.67, 1.2, 3e5, {0.6, 0.8, 0},
     {25, -14, 3}, -350.0, 420.0, kStar1, false},
    {"given star 2, gammas", {0.8, -60, -20, 10, 0.9e5}, {1.3, -40, 5, 0, 1.1e5}, 1.67, 1.2, 3e5, {0.6, 0.8, 0},
     {-25, 14, 3}, -350.0, 420.0, kStar2, false},
    {"given S_1 > 0", {0.8, 30, 200, 100, 0.9e5}, {1.3, -10, 150, 150, 1.1e5}, 1.2, 1.4, 2e5, {0, 0.6, 0.8},
     {0, 10, 10}, 5.0, 420.0, kSup1, false},
    {"given S_2 < 0", {0.8, 30, -200, -100, 0.9e5}, {1.3, -10, -150, -150, 1.1e5}, 1.2, 1.4, 2e5, {0, 0.6, 0.8},
     {0, 10, 10}, -420.0, -5.0, kSup2, false},
};

// Everything a face needs, made from one row of the table: a gas and a state per side, the unit
// normal and the conserved vectors. Q1 and Q2 repeat L and R, so a test that replaces a state has
// to renew its vector if it reads it.
struct setup_t {
  eos_t g1, g2;
  flx_mf_state_t L, R;
  double n[3], Q1[5], Q2[5];
  jac_mf_gas_t gas;
};

setup_t setup(const jac_case_t& c)
{
  setup_t s;
  s.g1 = ideal_gas(c.gamma_1, 287.0, c.h_f);
  s.g2 = ideal_gas(c.gamma_2, 287.0, c.h_f);
  s.L = state(s.g1, c.L[0], c.L[1], c.L[2], c.L[3], c.L[4]);
  s.R = state(s.g2, c.R[0], c.R[1], c.R[2], c.R[3], c.R[4]);
  std::memcpy(s.n, c.n, sizeof s.n);
  normalise(s.n);
  conserved(s.L, s.Q1);
  conserved(s.R, s.Q2);
  s.gas = {c.gamma_1, c.gamma_2, c.h_f};
  return s;
}

// The record of given frozen speeds, as an initialiser forms it.
hllc_signal_t given_record(double S1, double S2, const flx_mf_state_t& L, const flx_mf_state_t& R,
                           const double n[3], double v_n)
{
  hllc_signal_t s;
  s.s_left = S1;
  s.s_right = S2;
  s.un_left = L.u * n[0] + L.v * n[1] + L.w * n[2] - v_n;
  s.un_right = R.u * n[0] + R.v * n[1] + R.w * n[2] - v_n;
  s.mass_left = L.r * (S1 - s.un_left);
  s.mass_right = R.r * (S2 - s.un_right);
  // The same contact speed as in star_values, with numerator and denominator both of the opposite
  // sign. Keeping the two in step matters, since the region and the frozen flux are derived from
  // one each.
  s.s_contact = (L.p - R.p - s.un_left * s.mass_left + s.un_right * s.mass_right) / (s.mass_right - s.mass_left);
  // The block functions are meant to work from the speeds alone. Should one of them read a sound
  // speed, the NaN would spread into its entries and fail the finiteness check.
  s.c_left = s.c_right = kNaN;
  return s;
}

// The speed estimates and the block forms of each.
struct variant_t {
  const char* name;
  bool moving;
  bool preconditioned;
  // Called once at the unperturbed states. Its speeds are then frozen for the differences, which
  // is why the dependence of the estimate on Q appears in neither the blocks nor the reference.
  std::function<hllc_signal_t(const setup_t&, double v_n, double eps)> record;
  std::function<void(const setup_t&, double v_n, double eps, double* A1, double* A2)> both, owner, neighbour;
  std::function<void(const setup_t&, double v_n, double eps, double* F)> flux;  // the solver's face flux
};

// The estimate and the preconditioning are template arguments, so they are bound here and hidden
// behind plain function objects. The lambdas capture nothing, and a variant can be copied or kept
// freely.
template <hllc_speeds_e S, bool P>
variant_t variant(const char* name, bool moving)
{
  variant_t v{name, moving, P, {}, {}, {}, {}, {}};
  v.record = [](const setup_t& s, double v_n, double eps) {
    return hllc_signal_of_states<S, P>(flx_ideal_gas_t::of(&s.g1), s.L, s.R, s.n, v_n, eps);
  };
  v.both = [](const setup_t& s, double v_n, double eps, double* A1, double* A2) {
    jac_mf_hllc<S, P, true, true>(flx_ideal_gas_t::of(&s.g1), s.L, s.R, s.n, v_n, eps, s.gas, A1, A2);
  };
  v.owner = [](const setup_t& s, double v_n, double eps, double* A1, double*) {
    // The block that is not wanted is switched off by the template flag, and its pointer is null.
    jac_mf_hllc<S, P, true, false>(flx_ideal_gas_t::of(&s.g1), s.L, s.R, s.n, v_n, eps, s.gas, A1, nullptr);
  };
  v.neighbour = [](const setup_t& s, double v_n, double eps, double*, double* A2) {
    jac_mf_hllc<S, P, false, true>(flx_ideal_gas_t::of(&s.g1), s.L, s.R, s.n, v_n, eps, s.gas, nullptr, A2);
  };
  v.flux = [](const setup_t& s, double v_n, double eps, double* F) {
    flx_mf_hllc<S, P>(flx_ideal_gas_t::of(&s.g1), s.L, s.R, s.n, v_n, eps, F);
  };
  return v;
}

// Other tests use the positions: 0 and 1 are the plain forms, 2 and 3 the same two on a moving
// face, 4 and 5 the preconditioned ones. A new entry goes at the end.
std::vector<variant_t> variants()
{
  using S = hllc_speeds_e;
  return {variant<S::roe_einfeldt, false>("roe", false),
          variant<S::davis, false>("davis", false),
          variant<S::roe_einfeldt, false>("roe moving", true),
          variant<S::davis, false>("davis moving", true),
          variant<S::roe_einfeldt, true>("roe preconditioned", false),
          variant<S::davis, true>("davis preconditioned", false)};
}

// The given records through the block function itself.
variant_t given_variant(const char* name, bool moving, const jac_case_t& c)
{
  // The lambdas keep a reference to the case, not a copy, so the variant must not outlive it. The
  // callers pass rows of the static table.
  variant_t v{name, moving, false, {}, {}, {}, {}, {}};
  v.record = [&c](const setup_t& s, double v_n, double) { return given_record(c.S1, c.S2, s.L, s.R, s.n, v_n); };
  auto blocks = [&c](bool owner, bool neighbour) {
    return [&c, owner, neighbour](const setup_t& s, double v_n, double, double* A1, double* A2) {
      const hllc_signal_t r = given_record(c.S1, c.S2, s.L, s.R, s.n, v_n);
      if (owner && neighbour)
        jac_mf_hllc_from_signal<true, true>(r, s.L, s.R, s.n, v_n, s.gas, A1, A2);
      else if (owner)
        jac_mf_hllc_from_signal<true, false>(r, s.L, s.R, s.n, v_n, s.gas, A1, nullptr);
      else
        jac_mf_hllc_from_signal<false, true>(r, s.L, s.R, s.n, v_n, s.gas, nullptr, A2);
    };
  };
  v.both = blocks(true, true);
  v.owner = blocks(true, false);
  v.neighbour = blocks(false, true);
  v.flux = [&c](const setup_t& s, double v_n, double, double* F) {
    flx_mf_hllc_from_signal(given_record(c.S1, c.S2, s.L, s.R, s.n, v_n), s.L, s.R, s.n, v_n, F);
  };
  return v;
}

// In numbers 3 * 529 = 1587, far below a squared sound speed of about 1.2e5, so the preconditioned
// estimates really differ from the plain ones. The named-routine tests set the global reference
// velocity to 23 so that they use the same value.
constexpr double kEps = 3.0 * 23.0 * 23.0;  // the default reference velocity

void fill_nan(double* A, int n)
{
  for (int i = 0; i < n; ++i) A[i] = kNaN;
}

// Every block of every variant of every case against central differences of
// the frozen-speed flux; the two-block form against the single blocks; the
// zero blocks of the supersonic regions exact.
TEST(JacMfHllc, BlocksMatchCentralDifferencesOfTheFrozenSpeedFlux)
{
  // Collects which region each estimate selected. The check after the loops needs it, because a
  // table that misses a region would leave that branch of the blocks untested while all
  // comparisons pass.
  std::set<std::pair<std::string, int>> regions_seen;
  for (const jac_case_t& c : kCases) {
    const setup_t s = setup(c);
    std::vector<variant_t> vs;
    // Rows without speeds run through all six estimates. Rows with speeds bypass the estimates,
    // once with zero grid velocity and once with that of the row.
    if (std::isnan(c.S1)) {
      vs = variants();
    } else {
      vs.push_back(given_variant("given", false, c));
      vs.push_back(given_variant("given moving", true, c));
    }
    for (const variant_t& v : vs) {
      const double v_n = v.moving ? grid_speed(c.vg, s.n) : 0.0;
      const std::string what = std::string(c.name) + " / " + v.name;
      const hllc_signal_t r = v.record(s, v_n, kEps);
      const region_e region = jac_mf_hllc_region(r);
      if (!std::isnan(c.S1)) {
        EXPECT_EQ(static_cast<int>(region), static_cast<int>(c.region)) << what;
      }
      regions_seen.insert({v.name, static_cast<int>(region)});

      double A1[25], A2[25], B1[25], B2[25];
      // An entry the routine forgets stays NaN and fails the finiteness check, even where the
      // right value would be zero.
      fill_nan(A1, 25);
      fill_nan(A2, 25);
      v.both(s, v_n, kEps, A1, A2);
      fill_nan(B1, 25);
      fill_nan(B2, 25);
      v.owner(s, v_n, kEps, B1, nullptr);
      v.neighbour(s, v_n, kEps, nullptr, B2);
      for (int k = 0; k < 25; ++k) {
        ASSERT_TRUE(std::isfinite(A1[k]) && std::isfinite(A2[k])) << what << " entry " << k;
        // The bound is relative, and the tiny second term only keeps it from being zero. An entry
        // that is exactly zero in the two-block form must therefore be zero in the single one as
        // well.
        EXPECT_NEAR(B1[k], A1[k], 1e-13 * (std::fabs(A1[k]) + 1e-300)) << what << " owner entry " << k;
        EXPECT_NEAR(B2[k], A2[k], 1e-13 * (std::fabs(A2[k]) + 1e-300)) << what << " neighbour entry " << k;
      }
      // With the wave system entirely on one side of the face, the flux depends on the upwind
      // state alone. Region supersonic_1 therefore zeroes the neighbour's block and supersonic_2
      // the owner's.
      const double* zero = region == kSup1 ? A2 : region == kSup2 ? A1 : nullptr;
      for (int k = 0; zero && k < 25; ++k) EXPECT_EQ(zero[k], 0.0) << what;

      const frozen_t f{r.s_left, r.s_right, c.gamma_1, c.gamma_2, c.h_f, v_n, s.n};
      // At S_M = 0 the steps of the differences fall on both sides of the contact and would
      // average the slopes of star_1 and star_2. Forcing the region keeps all evaluations on the
      // branch the blocks use.
      const region_e* forced = c.forced ? &c.region : nullptr;
      // The flux differentiated here is the solver's face flux.
      double F[5], G[5];
      // Ties the reference to the solver before it is differentiated: the test's own flux and the
      // solver's must agree at the base state. No region is forced here, since the flux itself
      // does not jump at the contact.
      frozen_flux(s.Q1, s.Q2, f, nullptr, F);
      v.flux(s, v_n, kEps, G);
      for (int i = 0; i < 5; ++i) EXPECT_NEAR(F[i], G[i], 1e-11 * flux_scale(G)) << what << " flux " << i;
      double D1[25], D2[25];
      // One state moves and the other stays at its base value, which gives one block at a time.
      // The output F of the lambda hides the outer F.
      central_differences([&](const double Q[5], double* F) { frozen_flux(Q, s.Q2, f, forced, F); }, s.Q1, 5, D1);
      central_differences([&](const double Q[5], double* F) { frozen_flux(s.Q1, Q, f, forced, F); }, s.Q2, 5, D2);
      expect_block_near(A1, D1, s.Q1, 1e-8, what + " A_1");
      expect_block_near(A2, D2, s.Q2, 1e-8, what + " A_2");
    }
  }
  // Only the six estimates have to reach each of the four regions; the variants with given speeds
  // are left out. The loop counts on the region values being 0 to 3.
  for (const variant_t& v : variants())
    for (int region = 0; region < 4; ++region)
      EXPECT_TRUE(regions_seen.count({v.name, region})) << v.name << " never reached region " << region;
}

// --- The star-quantity rows ----------------------------------------------------------

// The twelve quantities the rows differentiate: S_M, p*, rho*_1, m*_1, e*_1,
// rho*_2, m*_2, e*_2.
void quantities(const double Q1[5], const double Q2[5], const frozen_t& f, int k, double out[12])
{
  const star_values_t v = star_values(Q1, Q2, f);
  out[0] = v.s_m;
  // p* = p_2 + d_2 (S_M - q_2) depends on Q_1 through S_M alone, and the form of side 1 likewise
  // on Q_2. Differentiating that form avoids the cancellation between p_1, d_1 and q_1, which all
  // move with Q_1.
  out[1] = k == 1 ? v.p_star_2 : v.p_star_1;  // the one-sided form of the other side
  for (int i = 0; i < 5; ++i) {
    out[2 + i] = v.Qs[0][i];
    out[7 + i] = v.Qs[1][i];
  }
}

// The 24 named rows: the twelve quantities with respect to Q_k.
void named_rows(const setup_t& s, const frozen_t& f, int k, double rows[12][5])
{
  const star_values_t v = star_values(s.Q1, s.Q2, f);
  const double a = v.d2 - v.d1, S_M = v.s_m, ps = v.p_star, v_n = f.v_n;
  // For S_1 < S_M < S_2 the first factor is negative and the second positive. Both grow without
  // bound as a star region closes, so the states used here keep the speeds well apart.
  const double om1 = 1.0 / (f.S1 - S_M), om2 = 1.0 / (f.S2 - S_M);
  const double* Qs1 = v.Qs[0];
  const double* Qs2 = v.Qs[1];
  const double H1 = v.s1.E + v.s1.p / v.s1.r, H2 = v.s2.E + v.s2.p / v.s2.r;
  const double* n = f.n;
  double* dsm = rows[0];
  double* dps = rows[1];
  if (k == 1) {
    // The order of the calls matters: the contact row comes first, the pressure row is built from
    // it, and the star rows read one or both. Started earlier, they would use uninitialised rows.
    conv_mf_hllc_dsm_dr_ru_rv_rw_re_1(v.s1.u, n, dsm, a, v.s1.q, f.S1, S_M, f.gamma_1, v_n);
    conv_mf_hllc_dps_dr_ru_rv_rw_re_1(dsm, dps, v.s2.r, v.s2.q, f.S2);
    conv_mf_hllc_drs1_dr_ru_rv_rw_re_1(n, dsm, rows[2], om1, f.S1, Qs1[0], v_n);
    conv_mf_hllc_drus1_dr_ru_rv_rw_re_1(v.s1.u, n, dps, dsm, rows[3], om1, f.S1, Qs1[1], f.gamma_1, v.s1.q, v_n);
    conv_mf_hllc_drvs1_dr_ru_rv_rw_re_1(v.s1.u, n, dps, dsm, rows[4], om1, f.S1, Qs1[2], f.gamma_1, v.s1.q, v_n);
    conv_mf_hllc_drws1_dr_ru_rv_rw_re_1(v.s1.u, n, dps, dsm, rows[5], om1, f.S1, Qs1[3], f.gamma_1, v.s1.q, v_n);
    conv_mf_hllc_des1_dr_ru_rv_rw_re_1(v.s1.u, n, dps, dsm, rows[6], om1, ps, Qs1[4], S_M, f.S1, f.gamma_1, v.s1.q,
                                       H1, v_n);
    // Side 2's star state feels Q_1 only through S_M and p*, so these rows need neither the
    // velocity, gamma nor signal speed of side 1. The full argument lists belong to the side whose
    // state is varied.
    conv_mf_hllc_drs2_dr_ru_rv_rw_re_1(dsm, rows[7], om2, Qs2[0]);
    conv_mf_hllc_drus2_dr_ru_rv_rw_re_1(n, dps, dsm, rows[8], om2, Qs2[1]);
    conv_mf_hllc_drvs2_dr_ru_rv_rw_re_1(n, dps, dsm, rows[9], om2, Qs2[2]);
    conv_mf_hllc_drws2_dr_ru_rv_rw_re_1(n, dps, dsm, rows[10], om2, Qs2[3]);
    conv_mf_hllc_des2_dr_ru_rv_rw_re_1(dps, dsm, rows[11], om2, ps, Qs2[4], S_M, v_n);
  } else {
    // Mirror image of the branch above: now the rows of side 2 take the long form and those of
    // side 1 the short one.
    conv_mf_hllc_dsm_dr_ru_rv_rw_re_2(v.s2.u, n, dsm, a, v.s2.q, f.S2, S_M, f.gamma_2, v_n);
    conv_mf_hllc_dps_dr_ru_rv_rw_re_2(dsm, dps, v.s1.r, v.s1.q, f.S1);
    conv_mf_hllc_drs1_dr_ru_rv_rw_re_2(dsm, rows[2], om1, Qs1[0]);
    conv_mf_hllc_drus1_dr_ru_rv_rw_re_2(n, dps, dsm, rows[3], om1, Qs1[1]);
    conv_mf_hllc_drvs1_dr_ru_rv_rw_re_2(n, dps, dsm, rows[4], om1, Qs1[2]);
    conv_mf_hllc_drws1_dr_ru_rv_rw_re_2(n, dps, dsm, rows[5], om1, Qs1[3]);
    conv_mf_hllc_des1_dr_ru_rv_rw_re_2(dps, dsm, rows[6], om1, ps, Qs1[4], S_M, v_n);
    conv_mf_hllc_drs2_dr_ru_rv_rw_re_2(n, dsm, rows[7], om2, f.S2, Qs2[0], v_n);
    conv_mf_hllc_drus2_dr_ru_rv_rw_re_2(v.s2.u, n, dps, dsm, rows[8], om2, f.S2, Qs2[1], f.gamma_2, v.s2.q, v_n);
    conv_mf_hllc_drvs2_dr_ru_rv_rw_re_2(v.s2.u, n, dps, dsm, rows[9], om2, f.S2, Qs2[2], f.gamma_2, v.s2.q, v_n);
    conv_mf_hllc_drws2_dr_ru_rv_rw_re_2(v.s2.u, n, dps, dsm, rows[10], om2, f.S2, Qs2[3], f.gamma_2, v.s2.q, v_n);
    conv_mf_hllc_des2_dr_ru_rv_rw_re_2(v.s2.u, n, dps, dsm, rows[11], om2, ps, Qs2[4], S_M, f.S2, f.gamma_2, v.s2.q,
                                       H2, v_n);
  }
}

TEST(JacMfHllc, StarRowsMatchCentralDifferencesOfTheirQuantities)
{
  const char* names[12] = {"dsm", "dps", "drs1", "drus1", "drvs1", "drws1", "des1",
                           "drs2", "drus2", "drvs2", "drws2", "des2"};
  // States with both star states finite: S_1 < S_M < S_2; the rows are those
  // of the energy without formation enthalpy.
  struct row_case_t {
    // S1 and S2 must enclose the contact speed. In the first case q_1 is 63.9 and q_2 is 16.2,
    // which gives d_1 = -437, d_2 = 390 and S_M of about 65.6, well inside -300 to 450.
    double L[5], R[5], gamma_1, gamma_2, n[3], v_n, S1, S2;
  };
  const row_case_t cases[] = {
      {{1.2, 120, 30, -20, 1.1e5}, {0.9, 80, -10, 5, 0.9e5}, 1.4, 1.4, {0.3, 0.9, 0.1}, 0.0, -300.0, 450.0},
      {{0.8, 30, -20, 10, 0.9e5}, {1.3, -10, 5, 0, 1.1e5}, 1.67, 1.2, {0.6, 0.8, 0}, 35.0, -350.0, 420.0},
      {{1.1, -90, 10, 40, 0.95e5}, {1.3, -150, 5, -25, 1.05e5}, 1.3, 1.4, {0.2, -0.3, 0.9}, -20.0, -500.0, 260.0},
  };
  for (const row_case_t& rc : cases) {
    // Wraps the row in the table's type only to reuse setup(). The grid velocity, region and
    // forced entries are not read here, and v_n goes straight into the frozen record.
    const jac_case_t c{"rows", {rc.L[0], rc.L[1], rc.L[2], rc.L[3], rc.L[4]}, {rc.R[0], rc.R[1], rc.R[2], rc.R[3],
                       rc.R[4]}, rc.gamma_1, rc.gamma_2, 0.0, {rc.n[0], rc.n[1], rc.n[2]}, {0, 0, 0}, rc.S1, rc.S2,
                       kStar1, false};
    const setup_t s = setup(c);
    const frozen_t f{rc.S1, rc.S2, rc.gamma_1, rc.gamma_2, 0.0, rc.v_n, s.n};
    for (int k = 1; k <= 2; ++k) {
      // Twelve quantities by five variables; row q holds the same quantity in rows, in D and in
      // names.
      double rows[12][5], D[60];
      named_rows(s, f, k, rows);
      const double* Qk = k == 1 ? s.Q1 : s.Q2;
      central_differences(
          [&](const double Q[5], double* out) {
            if (k == 1)
              quantities(Q, s.Q2, f, 1, out);
            else
              quantities(s.Q1, Q, f, 2, out);
          },
          Qk, 12, D);
      const double momentum = std::sqrt(Qk[1] * Qk[1] + Qk[2] * Qk[2] + Qk[3] * Qk[3]) + std::sqrt(Qk[0] * Qk[4]);
      const double col[5] = {Qk[0], momentum, momentum, momentum, Qk[4]};
      for (int q = 0; q < 12; ++q) {
        // The scale is the largest change one variable makes in this quantity. A derivative that
        // is nearly zero is thus judged against its row, not against itself, where rounding in the
        // differences would dominate.
        double scale = 0.0;
        for (int j = 0; j < 5; ++j) scale = std::fmax(scale, std::fabs(D[5 * q + j]) * col[j]);
        for (int j = 0; j < 5; ++j)
          EXPECT_NEAR(rows[q][j], D[5 * q + j], 1e-6 * scale / col[j])
              << names[q] << "_" << k << " column " << j << " v_n " << rc.v_n;
      }
    }
  }
}

// dp*/dQ_1 = d_2 dS_M/dQ_1 and dp*/dQ_2 = d_1 dS_M/dQ_2.
TEST(JacMfHllc, StarPressureRowsAreTheOtherSidesMassFluxTimesTheContactRow)
{
  // Arbitrary numbers, as the relation is linear in the row. The factors are 1.3 * (400 - 20) =
  // 494 and 0.7 * (-350 + 10) = -238, so the first entries are 148.2 and -71.4.
  const double dsm[5] = {0.3, -1.5, 2.0, 0.25, 7.0};
  double out[5];
  conv_mf_hllc_dps_dr_ru_rv_rw_re_1(dsm, out, 1.3, 20.0, 400.0);
  for (int j = 0; j < 5; ++j) EXPECT_DOUBLE_EQ(out[j], 1.3 * 380.0 * dsm[j]);
  conv_mf_hllc_dps_dr_ru_rv_rw_re_2(dsm, out, 0.7, -10.0, -350.0);
  for (int j = 0; j < 5; ++j) EXPECT_DOUBLE_EQ(out[j], 0.7 * -340.0 * dsm[j]);
}

// --- Identities ---------------------------------------------------------------------

// A(Q) - v_n I of the test's own flux, by central differences.
void physical_jacobian(const setup_t& s, double gamma, double h_f, double v_n, double A[25])
{
  // Differentiates at s.Q1 only. To get the Jacobian of a right state, a caller has to build a
  // setup with that state on the left.
  central_differences(
      [&](const double Q[5], double* F) { physical_flux(side_of(Q, gamma, h_f, s.n, v_n), s.n, v_n, F); }, s.Q1, 5,
      A);
}

// Equal states: A_1 + A_2 = A(Q) - v_n I in every region, whatever the frozen
// speeds.
TEST(JacMfHllc, EqualStatesSumToTheFluxJacobian)
{
  for (const jac_case_t& c : kCases) {
    setup_t s = setup(c);
    // State, conserved vector and gamma are all copied. If one of them kept the value of side 2,
    // the two sides would not be the same gas and the sum would not reduce to A.
    s.R = s.L;
    s.gas.gamma_2 = s.gas.gamma_1;
    std::memcpy(s.Q2, s.Q1, sizeof s.Q1);
    for (bool moving : {false, true}) {
      const double v_n = moving ? grid_speed(c.vg, s.n) : 0.0;
      const double q = s.L.u * s.n[0] + s.L.v * s.n[1] + s.L.w * s.n[2] - v_n, a = s.L.c;
      double A[25];
      physical_jacobian(s, c.gamma_1, c.h_f, v_n, A);
      // With equal states S_M = q and the star state is Q itself, so the speeds drop out of the
      // sum. The pairs lie around q at even and uneven distances; of the last two, one puts S_2
      // below zero and the other S_1 above it.
      const double speeds[][2] = {{q - a, q + a}, {q - 3 * a, q + 0.2 * a}, {q - 0.1 * a, q + 4 * a},
                                  {-a, 2 * a},    {-2 * a, -0.5 * a},       {0.5 * a, 3 * a}};
      for (const auto& sp : speeds) {
        const hllc_signal_t r = given_record(sp[0], sp[1], s.L, s.R, s.n, v_n);
        double A1[25], A2[25], sum[25];
        jac_mf_hllc_from_signal<true, true>(r, s.L, s.R, s.n, v_n, s.gas, A1, A2);
        for (int k = 0; k < 25; ++k) sum[k] = A1[k] + A2[k];
        expect_block_near(sum, A, s.Q1, 1e-8,
                          std::string(c.name) + " speeds " + std::to_string(sp[0]) + " " + std::to_string(sp[1]));
      }
    }
  }
}

// A_1(Q_1, Q_2, n, v_n) = -A_2(Q_2, Q_1, -n, -v_n): both orientations of a face
// give the same rows.
TEST(JacMfHllc, ReversedFaceGivesTheNegatedOtherBlock)
{
  for (const jac_case_t& c : kCases) {
    if (c.forced) continue;  // S_M = 0 belongs to side 2 in both orientations
    const setup_t s = setup(c);
    // Only the states, gases, gammas and normal are exchanged. Q1 and Q2 of the copy keep their
    // old order, which does no harm because the blocks are formed from L and R.
    setup_t m = s;
    std::swap(m.L, m.R);
    std::swap(m.g1, m.g2);
    m.gas = {c.gamma_2, c.gamma_1, c.h_f};
    for (int i = 0; i < 3; ++i) m.n[i] = -s.n[i];
    for (bool moving : {false, true}) {
      const double v_n = moving ? grid_speed(c.vg, s.n) : 0.0;
      hllc_signal_t r, rm;
      if (std::isnan(c.S1)) {
        const variant_t v = variants()[0];
        r = v.record(s, v_n, kEps);
      } else {
        r = given_record(c.S1, c.S2, s.L, s.R, s.n, v_n);
      }
      // Seen from the other side the waves change sign and place: -350 and 420 become -420 and
      // 350. Passing them in the old order would put the left wave on the right.
      rm = given_record(-r.s_right, -r.s_left, m.L, m.R, m.n, -v_n);
      double A1[25], A2[25], M1[25], M2[25];
      jac_mf_hllc_from_signal<true, true>(r, s.L, s.R, s.n, v_n, s.gas, A1, A2);
      jac_mf_hllc_from_signal<true, true>(rm, m.L, m.R, m.n, -v_n, m.gas, M1, M2);
      double nA1[25], nA2[25];
      for (int k = 0; k < 25; ++k) {
        // Side 1 of the reversed face is side 2 of the original one, so the blocks cross over. The
        // sign comes from the flux, which is counted along the opposite normal.
        nA1[k] = -M2[k];
        nA2[k] = -M1[k];
      }
      expect_block_near(A1, nA1, s.Q1, 1e-9, std::string(c.name) + " A_1");
      expect_block_near(A2, nA2, s.Q2, 1e-9, std::string(c.name) + " A_2");
    }
  }
}

// With a_k = c_k on both sides (3 U_ref^2 above c^2) the preconditioned blocks
// are the plain ones.
TEST(JacMfHllc, PreconditionedEqualsPlainWhenTheSpeedsAreTheSoundSpeeds)
{
  // 1.2e7, against squared sound speeds below 2e5 in this table. The preconditioned speed is then
  // limited to the sound speed on both sides.
  const double eps = 3.0 * 2000.0 * 2000.0;
  const std::vector<variant_t> vs = variants();
  for (const jac_case_t& c : kCases) {
    if (!std::isnan(c.S1)) continue;
    const setup_t s = setup(c);
    for (int plain = 0; plain < 2; ++plain) {
      double A1[25], A2[25], P1[25], P2[25];
      vs[plain].both(s, 0.0, eps, A1, A2);
      // Position 4 + plain is the preconditioned form of the same estimate, so Roe is compared
      // with Roe and Davis with Davis.
      vs[4 + plain].both(s, 0.0, eps, P1, P2);
      for (int k = 0; k < 25; ++k) {
        EXPECT_NEAR(P1[k], A1[k], 1e-12 * (std::fabs(A1[k]) + 1.0)) << c.name;
        EXPECT_NEAR(P2[k], A2[k], 1e-12 * (std::fabs(A2[k]) + 1.0)) << c.name;
      }
    }
  }
}

// The supersonic regions: exactly A(Q_1) and 0, or 0 and A(Q_2).
TEST(JacMfHllc, SupersonicRegionsAreTheFluxJacobianAndZero)
{
  // Flow along n from the owner with S_1 > 0, and against n with S_2 < 0.
  const struct {
    // Refers to rows 0 and 3 of the table, the two supersonic ones. The speeds are given by hand,
    // so that S_1 > 0 or S_2 < 0 holds for both face speeds tried.
    const jac_case_t& c;
    double S1, S2;
  } runs[] = {{kCases[0], 10.0, 900.0}, {kCases[3], -900.0, -10.0}};
  for (const auto& run : runs) {
    const setup_t s = setup(run.c);
    const bool from_1 = run.S1 > 0.0;
    for (double v_n : {0.0, 25.0}) {
      double A1[25], A2[25], J[25];
      fill_nan(A1, 25);
      fill_nan(A2, 25);
      const hllc_signal_t r = given_record(run.S1, run.S2, s.L, s.R, s.n, v_n);
      jac_mf_hllc_from_signal<true, true>(r, s.L, s.R, s.n, v_n, s.gas, A1, A2);
      const flx_mf_state_t& K = from_1 ? s.L : s.R;
      const double u[3] = {K.u, K.v, K.w};
      // jac_mf_euler_block takes no formation enthalpy. That is enough here because both rows have
      // h_f = 0, and the comparison can be exact.
      jac_mf_euler_block(u, K.E, from_1 ? run.c.gamma_1 : run.c.gamma_2, s.n, v_n, J);
      for (int k = 0; k < 25; ++k) {
        EXPECT_EQ(from_1 ? A1[k] : A2[k], J[k]) << run.c.name;
        EXPECT_EQ(from_1 ? A2[k] : A1[k], 0.0) << run.c.name;
      }
    }
  }
}

// S_2 = S_M = 0: a star region of zero width takes the block of F(Q_2), finite.
TEST(JacMfHllc, ZeroWidthStarRegionGivesFiniteBlocks)
{
  const jac_case_t c{"mirror", {1.2, 50, 20, 0, 1e5}, {1.2, -50, 20, 0, 1e5}, 1.4, 1.4, 1e5, {1, 0, 0}, {0, 0, 0},
                     0.0, 0.0, kSup2, false};
  const setup_t s = setup(c);
  // The mass fluxes are 1.2 * (0 - 50) = -60 and 1.2 * (0 + 50) = 60, so the contact speed is
  // (3000 - 3000) / 120 = 0 without rounding. The star state would need a division by S_2 - S_M =
  // 0, and testing that equality first avoids it.
  const hllc_signal_t r = given_record(0.0, 0.0, s.L, s.R, s.n, 0.0);
  ASSERT_EQ(r.s_contact, 0.0);
  EXPECT_EQ(static_cast<int>(jac_mf_hllc_region(r)), static_cast<int>(kSup2));
  double A1[25], A2[25], J[25];
  jac_mf_hllc_from_signal<true, true>(r, s.L, s.R, s.n, 0.0, s.gas, A1, A2);
  // The right state is put on the left of a throwaway setup, because physical_jacobian works at
  // Q1. The empty second state is never differentiated.
  physical_jacobian(setup(jac_case_t{c.name, {c.R[0], c.R[1], c.R[2], c.R[3], c.R[4]}, {}, 1.4, 1.4, 1e5,
                                     {1, 0, 0}, {0, 0, 0}, 0, 0, kSup2, false}),
                    1.4, 1e5, 0.0, J);
  for (int k = 0; k < 25; ++k) {
    EXPECT_EQ(A1[k], 0.0);
    EXPECT_TRUE(std::isfinite(A2[k]));
  }
  expect_block_near(A2, J, s.Q2, 1e-8, "zero width");
  // The flux there is the neighbour's state flux, as the block says.
  double F[5], F2[5];
  flx_mf_hllc_from_signal(r, s.L, s.R, s.n, 0.0, F);
  euler_flux(s.R, s.n, 0.0, F2);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(F[k], F2[k], 1e-12 * flux_scale(F2)) << k;
  // A record of NaNs is not hidden: it gives the star region of side 2.
  hllc_signal_t bad;
  // All comparisons with NaN are false, so the record falls through to the last region. The check
  // on the first entries then makes sure that the NaN reaches both blocks, where a caller can
  // notice it.
  std::memset(&bad, 0, sizeof bad);
  bad.s_left = bad.s_right = bad.s_contact = bad.mass_left = bad.mass_right = kNaN;
  EXPECT_EQ(static_cast<int>(jac_mf_hllc_region(bad)), static_cast<int>(kStar2));
  jac_mf_hllc_from_signal<true, true>(bad, s.L, s.R, s.n, 0.0, s.gas, A1, A2);
  EXPECT_TRUE(std::isnan(A1[0]) && std::isnan(A2[0]));
}

// The HLL blocks (the flux a face near a strong shock takes) against central
// differences of an HLL flux written here from its definition, the signal
// speeds frozen: F = (S_R F_1 - S_L F_2 + S_L S_R (Q_2 - Q_1)) / (S_R - S_L)
// between them, the upwind state's flux outside; with one gas on both sides.
TEST(JacMfHll, BlocksMatchCentralDifferencesOfTheFrozenSpeedFlux)
{
  struct speeds_t {
    const char* name;
    double S_L, S_R;
  };
  const speeds_t speeds[] = {{"subsonic", -420.0, 380.0}, {"S_L = 0", 0.0, 500.0}, {"S_R = 0", -500.0, 0.0},
                             {"supersonic to n", 30.0, 900.0}, {"supersonic against n", -900.0, -40.0}};
  for (const jac_case_t& c : kCases) {
    if (c.gamma_1 != c.gamma_2) continue;
    const setup_t s = setup(c);
    for (const speeds_t& v : speeds) {
      const std::string what = std::string(c.name) + " / " + v.name;
      // Only the two outer speeds are set. The HLL flux has no contact wave, and the other members
      // stay zero.
      hllc_signal_t r{};
      r.s_left = v.S_L;
      r.s_right = v.S_R;
      const frozen_t f{v.S_L, v.S_R, c.gamma_1, c.gamma_1, c.h_f, 0.0, s.n};
      const auto hll = [&](const double Q1[5], const double Q2[5], double F[5]) {
        const side_t a = side_of(Q1, f.gamma_1, f.h_f, f.n, 0.0), b = side_of(Q2, f.gamma_2, f.h_f, f.n, 0.0);
        double F1[5], F2[5];
        physical_flux(a, f.n, 0.0, F1);
        physical_flux(b, f.n, 0.0, F2);
        // The ties need no care here: at S_L = 0 the middle formula is S_R F_1 / S_R = F_1, the
        // same as the branch above it, and S_R = 0 gives F_2 in the same way. With the speeds
        // frozen, no step of the differences changes branch.
        for (int i = 0; i < 5; ++i)
          F[i] = f.S1 >= 0.0   ? F1[i]
                 : f.S2 <= 0.0 ? F2[i]
                               : (f.S2 * F1[i] - f.S1 * F2[i] + f.S1 * f.S2 * (Q2[i] - Q1[i])) / (f.S2 - f.S1);
      };
      double Q1[5], Q2[5];
      conserved(s.L, Q1);
      conserved(s.R, Q2);
      const double u1[3] = {s.L.u, s.L.v, s.L.w}, u2[3] = {s.R.u, s.R.v, s.R.w};
      double A_1[25], A_2[25], P[25], Q[25], B1[25], B2[25];
      jac_mf_analytic_block(u1, s.L.E, c.gamma_1, c.h_f, s.n, 0.0, A_1);
      jac_mf_analytic_block(u2, s.R.E, c.gamma_1, c.h_f, s.n, 0.0, A_2);
      jac_mf_hll_blocks(r, A_1, A_2, P, Q);
      central_differences([&](const double X[5], double* F) { hll(X, Q2, F); }, Q1, 5, B1);
      central_differences([&](const double X[5], double* F) { hll(Q1, X, F); }, Q2, 5, B2);
      expect_block_near(P, B1, Q1, 1e-7, what + " owner");
      expect_block_near(Q, B2, Q2, 1e-7, what + " neighbour");
    }
  }
}

// The formation-enthalpy chain rule: row 4 += h_f row 0, then column 0 -= h_f column 4.
TEST(JacMfHllc, FormationEnthalpyChainRule)
{
  double A[25], B[25];
  // Entries 1 to 25 are all different, so a wrong row or column shows, and small whole numbers
  // keep the arithmetic exact. Entry 20 starts at 21, becomes 21 + 2 * 1 = 23, and with entry 24
  // at 25 + 2 * 5 = 35 ends at 23 - 70 = -47.
  for (int k = 0; k < 25; ++k) A[k] = B[k] = 1.0 + k;
  jac_mf_formation_enthalpy_chain(2.0, A);
  for (int j = 0; j < 5; ++j) B[20 + j] += 2.0 * B[j];
  for (int i = 0; i < 5; ++i) B[5 * i] -= 2.0 * B[5 * i + 4];
  for (int k = 0; k < 25; ++k) EXPECT_EQ(A[k], B[k]);
}

// --- The named routines ---------------------------------------------------------------

class JacMfHllcNamed : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The reference velocity is a global that the preconditioned routines depend on. It is saved
    // here and put back in TearDown, so that tests run later in the same process see the value
    // they expect.
    saved_ = g_reference_velocity;
    g_reference_velocity = 23.0;
    gas_ = ideal_gas(1.4, 287.0, 1.5e5);
    ctx_.eos = &gas_;
    ctx_.pack = slots_.pack.get();
  }
  void TearDown() override { g_reference_velocity = saved_; }

  // Overwrites both cells and the grid velocity of face 0, so it can be called again within a
  // test. The routines read the slots on each call, and blocks computed earlier are not affected.
  void set_cells(const flx_mf_state_t& L, const flx_mf_state_t& R, const double vg[3])
  {
    const flx_mf_state_t* s[2] = {&L, &R};
    for (std::uint32_t c = 0; c < 2; ++c) {
      slots_.cell(ZONE_SLOT_R)[c] = s[c]->r;
      slots_.cell(ZONE_SLOT_P)[c] = s[c]->p;
      slots_.cell(ZONE_SLOT_T)[c] = s[c]->T;
      slots_.cell(ZONE_SLOT_U)[c] = s[c]->u;
      slots_.cell(ZONE_SLOT_V)[c] = s[c]->v;
      slots_.cell(ZONE_SLOT_W)[c] = s[c]->w;
      slots_.cell(ZONE_SLOT_E)[c] = s[c]->E;
    }
    for (std::uint32_t i = 0; i < 3; ++i) slots_.cell(ZONE_SLOT_FACE_GRID_U + i)[0] = vg[i];
  }

  double saved_ = 23.0;
  eos_t gas_;
  slot_record_t slots_{2};
  zone_worker_t ctx_{};
};

struct named_t {
  // One speed estimate with its six entry points. The dof forms take a face index as well, from
  // which they find the grid velocity.
  const char* name;
  jac_kernel_2_f both;
  jac_kernel_f owner, neighbour;
  jac_kernel_dof_2_f both_dof;
  jac_kernel_dof_f owner_dof, neighbour_dof;
};

// The order is relied on below: entries 0 and 1 have moving forms that give blocks, entries 2 and
// 3 are preconditioned and their moving forms refuse.
const named_t kNamed[] = {
    {"roe", jac_mf_conv_dig_odg_hllc_roe, jac_mf_conv_dig_hllc_roe, jac_mf_conv_odg_hllc_roe,
     jac_mf_conv_dig_odg_hllc_roe_dof, jac_mf_conv_dig_hllc_roe_dof, jac_mf_conv_odg_hllc_roe_dof},
    {"davis", jac_mf_conv_dig_odg_hllc_davis, jac_mf_conv_dig_hllc_davis, jac_mf_conv_odg_hllc_davis,
     jac_mf_conv_dig_odg_hllc_davis_dof, jac_mf_conv_dig_hllc_davis_dof, jac_mf_conv_odg_hllc_davis_dof},
    {"roe preconditioned", jac_mf_conv_dig_odg_hllc_roe_preconditioned, jac_mf_conv_dig_hllc_roe_preconditioned,
     jac_mf_conv_odg_hllc_roe_preconditioned, jac_mf_conv_dig_odg_hllc_roe_preconditioned_dof,
     jac_mf_conv_dig_hllc_roe_preconditioned_dof, jac_mf_conv_odg_hllc_roe_preconditioned_dof},
    {"davis preconditioned", jac_mf_conv_dig_odg_hllc_davis_preconditioned,
     jac_mf_conv_dig_hllc_davis_preconditioned, jac_mf_conv_odg_hllc_davis_preconditioned,
     jac_mf_conv_dig_odg_hllc_davis_preconditioned_dof, jac_mf_conv_dig_hllc_davis_preconditioned_dof,
     jac_mf_conv_odg_hllc_davis_preconditioned_dof},
};

// The routines gather the cells and give the blocks of the inline form; the
// moving ones at zero grid velocity give their fixed twins' blocks.
TEST_F(JacMfHllcNamed, RoutinesGiveTheInlineBlocks)
{
  const std::vector<variant_t> vs = variants();
  // Position in variants() of the inline form of each named entry: 0 and 1 are plain, 4 and 5
  // preconditioned.
  const int inline_of[4] = {0, 1, 4, 5};
  const double still[3] = {0, 0, 0}, moving[3] = {30, -20, 10};
  for (const jac_case_t& c : kCases) {
    // Both cells share the one gas of the fixture, so rows with another gamma cannot be
    // represented, and rows with given speeds have no estimate to test. Five rows remain.
    if (!std::isnan(c.S1) || c.gamma_1 != 1.4 || c.gamma_2 != 1.4) continue;
    setup_t s = setup(c);
    s.g1 = s.g2 = gas_;
    // The states are built again with the fixture's gas, whose formation enthalpy of 1.5e5 differs
    // from the zero of these rows. Otherwise E in the cells would not match the gas the routines
    // read.
    s.L = state(gas_, c.L[0], c.L[1], c.L[2], c.L[3], c.L[4]);
    s.R = state(gas_, c.R[0], c.R[1], c.R[2], c.R[3], c.R[4]);
    s.gas = {1.4, 1.4, gas_.h_f};
    for (int v = 0; v < 4; ++v) {
      const named_t& k = kNamed[v];
      set_cells(s.L, s.R, still);
      double A1[25], A2[25], B1[25], B2[25], O[25], N[25], M1[25], M2[25];
      ASSERT_TRUE(k.both(&ctx_, 0, 1, s.n, A1, A2));
      ASSERT_TRUE(k.owner(&ctx_, 0, 1, s.n, O));
      ASSERT_TRUE(k.neighbour(&ctx_, 0, 1, s.n, N));
      vs[inline_of[v]].both(s, 0.0, kEps, B1, B2);
      for (int e = 0; e < 25; ++e) {
        EXPECT_NEAR(A1[e], B1[e], 1e-12 * (std::fabs(B1[e]) + 1.0)) << c.name << " " << k.name;
        EXPECT_NEAR(A2[e], B2[e], 1e-12 * (std::fabs(B2[e]) + 1.0)) << c.name << " " << k.name;
        // One-block and two-block routines have to agree to the last bit, while the inline form is
        // allowed rounding differences.
        EXPECT_EQ(O[e], A1[e]) << c.name << " " << k.name;
        EXPECT_EQ(N[e], A2[e]) << c.name << " " << k.name;
      }
      if (v >= 2) continue;
      ASSERT_TRUE(k.both_dof(&ctx_, 0, 1, 0, s.n, M1, M2));
      // With zero grid velocity the moving routine must not merely be close to the fixed one: its
      // blocks are compared for equality. M1 and M2 are filled again below once the face moves.
      for (int e = 0; e < 25; ++e) {
        EXPECT_EQ(M1[e], A1[e]) << c.name << " " << k.name << " at rest";
        EXPECT_EQ(M2[e], A2[e]) << c.name << " " << k.name << " at rest";
      }
      set_cells(s.L, s.R, moving);
      ASSERT_TRUE(k.both_dof(&ctx_, 0, 1, 0, s.n, M1, M2));
      ASSERT_TRUE(k.owner_dof(&ctx_, 0, 1, 0, s.n, O));
      ASSERT_TRUE(k.neighbour_dof(&ctx_, 0, 1, 0, s.n, N));
      vs[2 + v].both(s, grid_speed(moving, s.n), kEps, B1, B2);
      for (int e = 0; e < 25; ++e) {
        EXPECT_NEAR(M1[e], B1[e], 1e-12 * (std::fabs(B1[e]) + 1.0)) << c.name << " " << k.name << " moving";
        EXPECT_NEAR(M2[e], B2[e], 1e-12 * (std::fabs(B2[e]) + 1.0)) << c.name << " " << k.name << " moving";
        EXPECT_EQ(O[e], M1[e]);
        EXPECT_EQ(N[e], M2[e]);
      }
    }
  }
}

// Preconditioning on a moving face: a message, no block, 0; nothing aborts.
TEST_F(JacMfHllcNamed, PreconditionedMovingRoutinesReportAndWriteNothing)
{
  const flx_mf_state_t L = state(gas_, 1.2, 30, 0, 0, 1e5), R = state(gas_, 1.1, 20, 0, 0, 0.9e5);
  const double vg[3] = {10, 0, 0}, n[3] = {1, 0, 0};
  set_cells(L, R, vg);
  for (int v = 2; v < 4; ++v) {
    const named_t& k = kNamed[v];
    double A1[25], A2[25];
    // A marker value no call may replace. The three calls share the two arrays, so a write by any
    // of them shows in the final loop.
    for (int e = 0; e < 25; ++e) A1[e] = A2[e] = 7.0;
    testing::internal::CaptureStderr();
    const int both = k.both_dof(&ctx_, 0, 1, 0, n, A1, A2);
    const int owner = k.owner_dof(&ctx_, 0, 1, 0, n, A1);
    const int neighbour = k.neighbour_dof(&ctx_, 0, 1, 0, n, A2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(both, 0);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(neighbour, 0);
    EXPECT_NE(err.find("incompatible inputs: grid movement && jac_mf_conv_dig_odg_hllc_"), std::string::npos) << err;
    EXPECT_NE(err.find("_preconditioned_dof"), std::string::npos) << err;
    for (int e = 0; e < 25; ++e) {
      EXPECT_EQ(A1[e], 7.0);
      EXPECT_EQ(A2[e], 7.0);
    }
  }
}

TEST(JacMfHllcSettings, PreconditioningNeedsAPositiveReferenceVelocityAndAFixedGrid)
{
  struct {
    int precondition;
    // Without preconditioning neither this value nor the moving flag matters, which the -5 with a
    // moving grid checks. With it, NaN must be refused like zero and negative values, so a test
    // for "not positive" has to be written so that NaN fails it.
    double reference_velocity;
    int moving;
    int ok;
    const char* message;
  } cases[] = {
      {0, 0.0, 0, 1, ""},
      {0, -5.0, 1, 1, ""},
      {1, 23.0, 0, 1, ""},
      {1, 1e-3, 0, 1, ""},
      {1, 0.0, 0, 0, "reference velocity must be positive with preconditioning"},
      {1, -23.0, 0, 0, "reference velocity must be positive with preconditioning"},
      {1, kNaN, 0, 0, "reference velocity must be positive with preconditioning"},
      {1, 23.0, 1, 0, "grid movement not supported with preconditioning"},
  };
  // Sample input that is only quoted in the message. Its own numbers are not parsed, so it need
  // not agree with the values of each case.
  const char* line = "--solve -precondition -reference.velocity 0";
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const int ok = jac_mf_hllc_check_settings(line, c.precondition, c.reference_velocity, c.moving);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.ok) << c.reference_velocity;
    // An accepted setting has to be silent too; a warning on stderr would fail the case.
    if (c.ok) {
      EXPECT_TRUE(err.empty()) << err;
    } else {
      EXPECT_NE(err.find(std::string("error in input: '") + line + "'; '" + c.message + "'"), std::string::npos)
          << err;
    }
  }
}

}  // namespace
