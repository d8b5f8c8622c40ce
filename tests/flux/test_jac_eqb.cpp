// The equilibrium-gas Jacobian kernels against central differences of the
// fluxes they differentiate, written here from their definitions, on a test
// gas whose energy is not that of a perfect gas (e = cv T - a r, p = r R T,
// so p != (Gamma - 1) r e and dT/dr at constant e != 0): the Steger-Warming
// split with Gamma held, the sum of the splits against the exact Euler flux,
// the pressure wall, the viscous thin-layer model, the axisymmetric row; on a
// perfect gas the analytic block, the one-state flux and the HLLC star-state
// derivatives; then the reports of the unsupported forms and the HLLC case
// split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/global_settings.h"
#include "flux/jac_eqb.h"
#include "flux/jac_eqb_hllc.h"
#include "flux/jac_mcg.h"
#include "flux_fixture.h"
#include "gas/eos_table.h"
#include "gas/molecular.h"
#include "jac_check.h"
#include "numerics/axis.h"
#include "core/system_list.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone.h"

namespace {

using jac_test::central;
using jac_test::expect_blocks_near;
using vec = std::vector<double>;

// --- The test gas -------------------------------------------------------------------

constexpr double kR = 287.0, kCv = 717.5, kA = 3.0e5;

// Inverts e = cv T - a r for the temperature. At r = 1.1 and T = 300 the energy is 717.5 * 300 -
// 3e5 * 1.1 = -114750, so e may be negative here while T and p stay positive.
double T_of(double r, double e) { return (e + kA * r) / kCv; }
double p_of(double r, double e) { return r * kR * T_of(r, e); }
// Follows from p = r R (e + a r) / cv: the product rule on r (e + a r) gives e + 2 a r, where a
// perfect gas would leave e alone.
double dpdr_e(double r, double e) { return kR * (e + 2.0 * kA * r) / kCv; }
double dpde_r(double r) { return r * kR / kCv; }

// The record is zeroed first, so an operation that is not set below stays a null pointer. A kernel
// that starts to use another gas operation needs it added here, or in the test that calls it.
eos_t test_gas()
{
  eos_t g;
  std::memset(&g, 0, sizeof g);
  // The energy of (p, T) must agree with conserved(): r = p / (R T) turns a p / (R T) into a r.
  g.epsilon_pT = [](const eos_t*, double p, double T) { return kCv * T - kA * p / (kR * T); };
  g.partial_dTdr_repsilon = [](const eos_t*, double, double) { return kA / kCv; };
  g.partial_dTdepsilon_repsilon = [](const eos_t*, double, double) { return 1.0 / kCv; };
  return g;
}

// A cell of the test gas from its conserved vector and its turbulent kinetic
// energy (E = e + |u|^2/2 + k).
struct cell_t {
  // P_e is dp/d(rho E) at fixed density and momentum; P_r is dp/d(rho) at fixed momentum and rho
  // E. They are the pressure derivatives by conserved variables, not those at constant e.
  double r, e, p, T, u[3], E, H, c, P_r, P_e;
};

// Recomputes everything from the conserved vector, so it serves both to fill a cell and, inside
// the finite differences, to evaluate a perturbed state. The specific k is an argument and stays
// fixed while Q moves.
cell_t expand(const double* Q, double k = 0.0)
{
  cell_t c;
  c.r = Q[0];
  for (int i = 0; i < 3; ++i) c.u[i] = Q[1 + i] / c.r;
  c.E = Q[4] / c.r;
  const double V2 = flx_dot(c.u, c.u);
  c.e = c.E - 0.5 * V2 - k;
  c.p = p_of(c.r, c.e);
  c.T = T_of(c.r, c.e);
  c.H = c.E + c.p / c.r;
  // The speed of sound of a general gas, c^2 = dp/dr at constant e + (p / r^2) dp/de. For the
  // subsonic flow of kFlows that is 218100 + 34440 = 252540, so c is about 502.5.
  c.c = std::sqrt(dpdr_e(c.r, c.e) + c.p / (c.r * c.r) * dpde_r(c.r));
  c.P_e = dpde_r(c.r) / c.r;
  // The bracket comes from e = rhoE / r - |m|^2 / (2 r^2) - k: at fixed m and rhoE its density
  // derivative is (|u|^2/2 - e - k) / r, and P_e already holds the 1 / r.
  c.P_r = dpdr_e(c.r, c.e) + c.P_e * (0.5 * V2 - c.e - k);
  return c;
}

// The inverse of expand(): passing the same k to both recovers r, T and u up to rounding. With
// different values of k the difference would end up in e and shift p and T.
vec conserved(double r, double T, const double u[3], double k = 0.0)
{
  const double e = kCv * T - kA * r;
  return {r, r * u[0], r * u[1], r * u[2], r * (e + 0.5 * flx_dot(u, u) + k)};
}

// One magnitude for each conserved variable, passed to the differencing and to the comparison. The
// sound speed is added so that the momentum scale does not vanish for a gas at rest, nor the
// energy scale when E passes through zero, which this gas allows.
vec scales(const cell_t& c)
{
  const double m = c.r * (std::sqrt(flx_dot(c.u, c.u)) + c.c);
  return {c.r, m, m, m, c.r * (std::fabs(c.E) + c.c * c.c)};
}

// The unsplit flux for k = 0, evaluated through expand() so that the pressure follows each
// perturbed conserved vector.
void euler_flux(const double* Q, const double n[3], double F[5])
{
  const cell_t c = expand(Q);
  const double un = flx_dot(c.u, n);
  F[0] = c.r * un;
  for (int i = 0; i < 3; ++i) F[1 + i] = c.r * c.u[i] * un + c.p * n[i];
  F[4] = c.r * c.H * un;
}

// --- Fixture -----------------------------------------------------------------------------

class JacEqb : public ::testing::Test {
 protected:
  void SetUp() override
  {
    gas_ = test_gas();
    // Both transport laws depend on temperature alone, yet not trivially: at 560 K the
    // conductivity is 0.0424. A kernel that evaluates it at a cell's temperature instead of the
    // face mean gives a different value.
    molecular_.ka_pT = [](const eos_t*, const molecular_t*, double, double T) { return 0.02 + 4e-5 * T; };
    molecular_.mu = [](const eos_t*, const molecular_t*, double, double, double T) { return 1e-5 + 1e-8 * T; };
    ctx_.eos = &gas_;
    ctx_.molecular = &molecular_;
    ctx_.pack = rec_.pack.get();
    // The tests overwrite these two globals. The values found here are put back in TearDown, which
    // googletest also runs after a failed ASSERT, so a change does not reach the next test.
    eps_ = g_steger_eps_lhs;
    axis_ = g_axis_active;
    system_.model = sys_uns_model_defaults();
    ctx_.system = &system_;
  }
  void TearDown() override
  {
    g_steger_eps_lhs = eps_;
    g_axis_active = axis_;
  }

  // Stores a state as the expansion of a cell would leave it, pressure derivatives included. The
  // internal energy and k slots are not written; a test whose kernel reads them has to fill them
  // itself.
  void set_cell(std::uint32_t i, const cell_t& c)
  {
    rec_.cell(ZONE_SLOT_R)[i] = c.r;
    rec_.cell(ZONE_SLOT_P)[i] = c.p;
    rec_.cell(ZONE_SLOT_T)[i] = c.T;
    // Relies on the three velocity slots having consecutive numbers.
    for (int k = 0; k < 3; ++k) rec_.cell(ZONE_SLOT_U + k)[i] = c.u[k];
    rec_.cell(ZONE_SLOT_E)[i] = c.E;
    rec_.cell(ZONE_SLOT_H)[i] = c.H;
    rec_.cell(ZONE_SLOT_C)[i] = c.c;
    rec_.cell(JAC_EQB_CELL_P_R)[i] = c.P_r;
    rec_.cell(JAC_EQB_CELL_P_E)[i] = c.P_e;
  }

  // ctx_ keeps raw pointers to these members, so a test may change an operation of gas_ or a hook
  // of system_ after SetUp and the kernels see it without being given a new pointer.
  eos_t gas_;
  molecular_t molecular_{};
  flux_test::slot_record_t rec_{4};
  zone_worker_t ctx_{};
  system_t system_{};  // the system the kernels run for: its physics hooks
  double eps_;
  axis_active_t axis_;
};

// A state by density, temperature and velocity, with the face normal it is tested on. The pressure
// is left to the gas in use.
struct flow_t {
  const char* name;
  double r, T, u[3], n[3];
};

// The normals have unit length. On the test gas u . n is 40, 1500, 168 and -503.2 against sound
// speeds of about 502.5, 630.6, 580.6 and 469.8, so the list has a subsonic state, supersonic ones
// in both directions, and no eigenvalue at zero.
const flow_t kFlows[] = {
    {"subsonic", 1.1, 300.0, {120.0, -40.0, 30.0}, {0.6, 0.8, 0.0}},
    {"supersonic", 0.3, 900.0, {1500.0, 100.0, -50.0}, {1.0, 0.0, 0.0}},
    {"reverse", 0.8, 600.0, {-200.0, 80.0, 150.0}, {0.0, 0.6, 0.8}},
    {"supersonic back", 0.5, 400.0, {-20.0, -1100.0, 40.0}, {0.36, 0.48, 0.8}},
};

// --- Steger-Warming ------------------------------------------------------------------------

// With eps = 0 and every eigenvalue away from 0 the block is the derivative
// of the split with Gamma held; the neighbour block of a state leaving the
// face supersonically is zero.
TEST_F(JacEqb, SplitBlocksAreTheDerivativesOfTheUnsmoothedSplit)
{
  // Without smoothing the split eigenvalue is exactly (l + sigma |l|) / 2, which is what the
  // reference flux below uses.
  g_steger_eps_lhs = 0.0;
  for (const flow_t& f : kFlows) {
    const vec Q = conserved(f.r, f.T, f.u);
    const cell_t c = expand(Q.data());
    set_cell(0, c);
    // Gamma = rho c^2 / p at the base state. It is computed outside the lambda so that the
    // differences hold it constant; moving it inside would add dGamma/dQ terms that the block does
    // not contain.
    const double G = c.r * c.c * c.c / c.p;
    // Guards the purpose of the test: if p were close to (Gamma - 1) rho e, a kernel with the
    // perfect-gas relation built in would pass unnoticed.
    ASSERT_GT(std::fabs(c.p - (G - 1.0) * c.r * c.e), 0.05 * c.p) << "the test gas is not perfect";
    for (int sigma : {+1, -1}) {
      double J[25], R[25];
      jac_eqb_conv_steger_split(sigma, &ctx_, 0, J, f.n[0], f.n[1], f.n[2]);
      central(
          [&](const double* x, double* F) {
            // Pressure, velocity and the sound speed sqrt(G p / r) follow the perturbed state;
            // only G stays. The waves are u . n, u . n + c and u . n - c, in that order.
            const cell_t s = expand(x);
            const double cc = std::sqrt(G * s.p / s.r), un = flx_dot(s.u, f.n);
            const double l[3] = {un, un + cc, un - cc};
            double ls[3];
            for (int k = 0; k < 3; ++k) ls[k] = 0.5 * (l[k] + sigma * std::fabs(l[k]));
            // With this weight the two splits add up to the full flux: their mass parts give w (2
            // (G - 1) + 2) u . n = r u . n.
            const double w = s.r / (2.0 * G);
            F[0] = w * (2.0 * (G - 1.0) * ls[0] + ls[1] + ls[2]);
            for (int i = 0; i < 3; ++i)
              F[1 + i] = w * (2.0 * (G - 1.0) * ls[0] * s.u[i] + ls[1] * (s.u[i] + cc * f.n[i]) +
                              ls[2] * (s.u[i] - cc * f.n[i]));
            // The first wave carries H - c^2 / (G - 1). For a perfect gas this reduces to |u|^2/2;
            // here it does not, so the general form is needed.
            F[4] = w * (2.0 * (G - 1.0) * ls[0] * (s.H - cc * cc / (G - 1.0)) + ls[1] * (s.H + cc * un) +
                        ls[2] * (s.H - cc * un));
          },
          Q, scales(c), R);
      expect_blocks_near(J, R, 5, scales(c), 1e-7, std::string(f.name) + (sigma > 0 ? " J+" : " J-"));
      // In a supersonic state all three eigenvalues share one sign and the split of the other sign
      // must vanish exactly. With u . n = 1500 and c about 630.6 they are 1500, 2130.6 and 869.4,
      // so J- has to be 0.
      if (std::fabs(flx_dot(c.u, f.n)) > c.c && (sigma > 0) != (flx_dot(c.u, f.n) > 0.0))
        for (double e : J) EXPECT_EQ(e, 0.0) << f.name;
    }
  }
}

// J+ + J- is the Jacobian of the Euler flux for every smoothing, and the
// smoothed neighbour block of a supersonic state is not zero.
TEST_F(JacEqb, SplitsSumToTheEulerJacobianForAnySmoothing)
{
  for (const flow_t& f : kFlows) {
    const vec Q = conserved(f.r, f.T, f.u);
    const cell_t c = expand(Q.data());
    set_cell(0, c);
    double R[25];
    // The reference does not depend on the smoothing, so it is differenced once for each flow and
    // reused for every eps.
    central([&](const double* x, double* F) { euler_flux(x, f.n, F); }, Q, scales(c), R);
    for (double eps : {0.3, 0.05, 0.0}) {
      g_steger_eps_lhs = eps;
      double dig[25], odg[25], sum[25];
      // Cell 0 is passed as owner and as neighbour. Both blocks are then taken at the same state,
      // the condition under which their sum is the Jacobian of a single flux.
      EXPECT_EQ(jac_eqb_conv_dig_odg_steger(&ctx_, 0, 0, f.n, dig, odg), 1);
      for (int e = 0; e < 25; ++e) sum[e] = dig[e] + odg[e];
      expect_blocks_near(sum, R, 5, scales(c), 1e-7, std::string(f.name) + " eps " + std::to_string(eps));
      if (eps > 0.0 && std::fabs(flx_dot(c.u, f.n)) > c.c) {
        double largest = 0.0;
        // Picks the block that would vanish without smoothing: the neighbour's when the flow
        // leaves the owner, the owner's when it enters.
        for (int e = 0; e < 25; ++e) largest = std::fmax(largest, std::fabs(flx_dot(c.u, f.n) > 0 ? odg[e] : dig[e]));
        EXPECT_GT(largest, 0.0) << f.name;
      }
    }
  }
}

// The neighbour block of a boundary ghost (the ghost of an outlet or inlet
// moves with its cell, and the operator takes that block along): its
// condition writes the ghost's state but not the pressure's derivatives (0
// here, as in a ghost no expansion reaches), and the block is still the
// derivative of the split at the ghost's state, as an interior cell's.
TEST_F(JacEqb, GhostBlocksTakeThePressureDerivativesOfTheirState)
{
  // The two operations repeat the expressions of expand() for P_e and P_r. They are set only in
  // this test because the ghost is the case whose stored derivatives are not used.
  gas_.dpdre_repsilon = [](const eos_t*, double r, double) { return dpde_r(r) / r; };
  gas_.dpdr_repsilonV2 = [](const eos_t*, double r, double e, double V2, double k) {
    return dpdr_e(r, e) + dpde_r(r) / r * (0.5 * V2 - e - k);
  };
  zone_t zone{};
  // Puts cell 1 past the owned cells so that it counts as a ghost, while cell 0 stays an interior
  // cell with the same state.
  zone.grid.uns.build.idx_last_own = zone.grid.uns.build.idx_last_neig = 1;
  ctx_.zone = &zone;
  g_steger_eps_lhs = 0.0;
  for (const flow_t& f : kFlows) {
    for (double k : {0.0, 250.0}) {
      const vec Q = conserved(f.r, f.T, f.u, k);
      const cell_t c = expand(Q.data(), k);
      set_cell(0, c);
      set_cell(1, c);
      // Clears what set_cell has just stored. If the kernel read these slots for the ghost, its
      // block would lose the pressure derivatives and differ from that of cell 0.
      rec_.cell(JAC_EQB_CELL_P_R)[1] = rec_.cell(JAC_EQB_CELL_P_E)[1] = 0.0;
      // The internal energy has to be given on its own here. The k of the ghost is not written to
      // its slot; the cell shows it only through E - |u|^2/2 - e.
      rec_.cell(ZONE_SLOT_EPSILON)[1] = c.e;
      double own[25], ghost[25], dig[25];
      // The J- block of the interior cell, built from its stored derivatives, is the reference. No
      // differences are involved, which is why the tolerance below can be 1e-12.
      jac_eqb_conv_steger_split(-1, &ctx_, 0, own, f.n[0], f.n[1], f.n[2]);
      EXPECT_EQ(jac_eqb_conv_dig_odg_steger(&ctx_, 0, 1, f.n, dig, ghost), 1);
      expect_blocks_near(ghost, own, 5, scales(c), 1e-12, std::string(f.name) + " k " + std::to_string(k));
    }
  }
  // The zone is a local of this test, so the pointer is taken back before it goes out of scope.
  ctx_.zone = nullptr;
}

// u . n = +0: the owner takes the whole slope of the zero eigenvalue, the
// neighbour none; -0 the other way round.
TEST_F(JacEqb, SignedZeroEigenvalueGoesToTheSideOfItsSign)
{
  g_steger_eps_lhs = 0.0;
  const double n[3] = {1.0, 0.0, 0.0};
  for (double zero : {0.0, -0.0}) {
    // All three components carry the sign because (-0) + (+0) is +0: a single +0 component would
    // turn the dot product with n positive and lose the case under test.
    const double u[3] = {zero, zero, zero};
    // A tiny velocity of the same sign makes the eigenvalue an ordinary nonzero number. Its block
    // is the one-sided limit that the block at the signed zero has to match.
    const double creep[3] = {std::copysign(1e-9, zero), zero, zero};
    set_cell(0, expand(conserved(1.0, 500.0, u).data()));
    set_cell(1, expand(conserved(1.0, 500.0, creep).data()));
    // Checks that the sign of zero survived the trip through conserved() and expand(); otherwise
    // both passes of the loop would test +0.
    ASSERT_EQ(std::signbit(rec_.cell(ZONE_SLOT_U)[0]), std::signbit(zero));
    const cell_t c = expand(conserved(1.0, 500.0, u).data());
    for (int sigma : {+1, -1}) {
      double J[25], L[25];
      jac_eqb_conv_steger_split(sigma, &ctx_, 0, J, n[0], n[1], n[2]);
      jac_eqb_conv_steger_split(sigma, &ctx_, 1, L, n[0], n[1], n[2]);
      // The comparison zero == 0.0 holds for -0.0 too, so only signbit separates the two labels.
      expect_blocks_near(J, L, 5, scales(c), 1e-6, zero == 0.0 && !std::signbit(zero) ? "+0" : "-0");
    }
  }
}

// --- Pressure wall ---------------------------------------------------------------------------

TEST_F(JacEqb, WallBlocksAreTheDerivativesOfThePressureFlux)
{
  for (const flow_t& f : kFlows) {
    const vec Q = conserved(f.r, f.T, f.u);
    const cell_t c = expand(Q.data());
    set_cell(0, c);
    double R[25];
    central(
        [&](const double* x, double* F) {
          const double p = expand(x).p;
          // A wall passes neither mass nor energy, so rows 0 and 4 of the block are zero and only
          // the pressure force is left.
          F[0] = F[4] = 0.0;
          for (int i = 0; i < 3; ++i) F[1 + i] = p * f.n[i];
        },
        Q, scales(c), R);
    double face[25], one[25], steger[25], mod[25], rusanov[25];
    // The marker 7 makes an entry that is not written visible, above all in the rows that must be
    // set to zero.
    for (double* b : {face, one, steger, mod, rusanov})
      for (int e = 0; e < 25; ++e) b[e] = 7.0;
    // The neighbour index 3 names a cell this test never fills; the block has to come from the
    // owner alone.
    EXPECT_EQ(jac_eqb_conv_wall_dig_r_ru_rv_rw_re(&ctx_, 0, 3, f.n, face), 1);
    jac_eqb_conv_wall_pressure_dr_ru_rv_rw_re(&ctx_, 0, f.n, one);
    EXPECT_EQ(jac_eqb_conv_wall_dig_steger_r_ru_rv_rw_re(&ctx_, 0, 3, f.n, steger), 1);
    testing::internal::CaptureStderr();
    // These two forms return 0 and report themselves, but they still write the block, as the exact
    // comparison below demands. The convective forms of the next test write nothing.
    EXPECT_EQ(jac_eqb_conv_wall_dig_steger_mod_r_ru_rv_rw_re(&ctx_, 0, 3, f.n, mod), 0);
    EXPECT_EQ(jac_eqb_conv_wall_dig_rusanov_r_ru_rv_rw_re(&ctx_, 0, 3, f.n, rusanov), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("jac_eqb_steger && jac_eqb_conv_wall_dig_steger_mod_r_ru_rv_rw_re"), std::string::npos);
    EXPECT_NE(err.find("jac_eqb_rusanov && jac_eqb_conv_wall_dig_rusanov_r_ru_rv_rw_re"), std::string::npos);
    // Only one block is compared with the differences. The others must equal it bit for bit, so
    // they are covered by the same check.
    expect_blocks_near(face, R, 5, scales(c), 1e-7, f.name);
    for (int e = 0; e < 25; ++e) {
      EXPECT_EQ(one[e], face[e]);
      EXPECT_EQ(steger[e], face[e]);
      EXPECT_EQ(mod[e], face[e]);
      EXPECT_EQ(rusanov[e], face[e]);
    }
  }
}

// The unsupported Steger-Warming and Rusanov forms report their module and
// name, return 0 and write nothing.
TEST_F(JacEqb, UnsupportedConvectiveFormsReportAndWriteNothing)
{
  set_cell(0, expand(conserved(1.0, 400.0, kFlows[0].u).data()));
  set_cell(1, expand(conserved(0.9, 450.0, kFlows[2].u).data()));
  const double* n = kFlows[0].n;
  struct {
    const char* text;
    // One signature for all forms: those with a single block ignore the last argument, and the
    // wall form also has no neighbour index.
    success_t (*call)(zone_worker_t*, const double*, double*, double*);
  } forms[] = {
      {"jac_eqb_steger && jac_eqb_conv_dig_steger'",
       [](zone_worker_t* c, const double* n, double* a, double*) -> success_t { return jac_eqb_conv_dig_steger(c, 0, 1, n, a); }},
      {"jac_eqb_steger && jac_eqb_conv_dig_steger_mod'",
       [](zone_worker_t* c, const double* n, double* a, double*) -> success_t { return jac_eqb_conv_dig_steger_mod(c, 0, 1, n, a); }},
      {"jac_eqb_steger && jac_eqb_conv_odg_steger'",
       [](zone_worker_t* c, const double* n, double* a, double*) -> success_t { return jac_eqb_conv_odg_steger(c, 0, 1, n, a); }},
      {"jac_eqb_steger && jac_eqb_conv_odg_steger_mod'",
       [](zone_worker_t* c, const double* n, double* a, double*) -> success_t { return jac_eqb_conv_odg_steger_mod(c, 0, 1, n, a); }},
      {"jac_eqb_steger && jac_eqb_conv_dig_odg_steger_mod'",
       [](zone_worker_t* c, const double* n, double* a, double* b) -> success_t {
         return jac_eqb_conv_dig_odg_steger_mod(c, 0, 1, n, a, b);
       }},
      {"jac_eqb_rusanov && jac_eqb_conv_dig_rusanov'",
       [](zone_worker_t* c, const double* n, double* a, double*) -> success_t { return jac_eqb_conv_dig_rusanov(c, 0, 1, n, a); }},
      {"jac_eqb_rusanov && jac_eqb_conv_odg_rusanov'",
       [](zone_worker_t* c, const double* n, double* a, double*) -> success_t { return jac_eqb_conv_odg_rusanov(c, 0, 1, n, a); }},
      {"jac_eqb_rusanov && jac_eqb_conv_dig_odg_rusanov'",
       [](zone_worker_t* c, const double* n, double* a, double* b) -> success_t {
         return jac_eqb_conv_dig_odg_rusanov(c, 0, 1, n, a, b);
       }},
      {"jac_eqb_rusanov && jac_eqb_conv_wall_rusanov_dr_ru_rv_rw_re'",
       [](zone_worker_t* c, const double* n, double* a, double*) -> success_t {
         return jac_eqb_conv_wall_rusanov_dr_ru_rv_rw_re(c, 0, n, a);
       }},
  };
  for (const auto& f : forms) {
    double a[25], b[25];
    // Both arrays are marked and both are checked, although most forms are handed only the first.
    for (int e = 0; e < 25; ++e) a[e] = b[e] = 7.0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.call(&ctx_, n, a, b), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("incompatible inputs: ") + f.text), std::string::npos) << err;
    for (int e = 0; e < 25; ++e) {
      EXPECT_EQ(a[e], 7.0);
      EXPECT_EQ(b[e], 7.0);
    }
  }
}

// --- Viscous ---------------------------------------------------------------------------------

enum class form_e { laminar, kw, dnu, given };

// One row of the viscous table: which kernel pair to call, whether the third direction is switched
// off, whether the hoop strain is on, and the face's turbulence values.
struct viscous_case_t {
  const char* name;
  form_e form;
  bool two_d, hoop;
  double mu_t, kappa_t, k;
};

// Each variant appears with its switches in different combinations. The row for given values
// repeats the role of k-omega, but its numbers reach the kernel as arguments.
const viscous_case_t kViscous[] = {
    {"laminar", form_e::laminar, false, false, 0.0, 0.0, 0.0},
    {"laminar, 2-D", form_e::laminar, true, false, 0.0, 0.0, 0.0},
    {"k-omega, hoop", form_e::kw, false, true, 3e-4, 0.4, 900.0},
    {"Spalart-Allmaras, 2-D, hoop", form_e::dnu, true, true, 2e-4, 0.3, 0.0},
    {"given values", form_e::given, false, false, 5e-4, 0.6, 1200.0},
};

class JacEqbViscous : public JacEqb {
 protected:
  void SetUp() override
  {
    JacEqb::SetUp();
    const double u0[3] = {150.0, -30.0, 20.0}, u1[3] = {90.0, 10.0, -25.0};
    T_[0] = 500.0;
    T_[1] = 620.0;
    // All nine entries differ in size, so exchanging two indices or dropping one component changes
    // the stress and shows in the energy row.
    const double g[3][3] = {{2.0e4, -3.0e3, 1.5e3}, {-4.0e3, 1.2e4, 2.5e3}, {3.0e3, -1.0e3, -8.0e3}};
    std::memcpy(grad_, g, sizeof g);
    u_[0] = vec(u0, u0 + 3);
    u_[1] = vec(u1, u1 + 3);
    const double d[3] = {0.01, 0.006, 0.002};
    // Fills N_ from the normal and a cell-to-cell vector that is not parallel to it, so the
    // weights are tested on a skewed face.
    jac_thin_layer_weights(n_, d, N_);
  }

  // The case's cells (each with the case's k), face slots and switches.
  void set_case(const viscous_case_t& k, bool equal = false)
  {
    // The same k goes into the conserved energy, into expand() and into the cell slot; the three
    // must agree or the temperature the kernel uses would not be that of the reference.
    const double kk = turbulent_k(k);
    for (int i = 0; i < 2; ++i) {
      // With equal set, both cells take the state of cell 0. Otherwise the densities are 1.0 and
      // 0.8, with temperatures of 500 and 620.
      const int j = equal ? 0 : i;
      Q_[i] = conserved(1.0 - 0.2 * j, T_[j], u_[j].data(), kk);
      c_[i] = expand(Q_[i].data(), kk);
      set_cell(i, c_[i]);
      rec_.cell(ZONE_SLOT_K)[i] = kk;
    }
    rec_.cell(ZONE_SLOT_FACE_MU)[0] = mu_f_;
    rec_.cell(ZONE_SLOT_FACE_MU_T)[0] = k.mu_t;
    rec_.cell(ZONE_SLOT_FACE_K_T)[0] = k.kappa_t;
    rec_.face_geometry(ZONE_FACE_Z)[0] = z_f_;
    ctx_.face = 0;
    // Starts again from the saved mask. Without this the 2-D setting of one case would remain for
    // the three-dimensional ones after it.
    g_axis_active = axis_;
    if (k.two_d) {
      // A 2-D run drops the third direction and with it the two shear stresses that contain it; xy
      // stays.
      g_axis_active.axis[2] = 0;
      g_axis_active.xz = g_axis_active.yz = 0;
    }
    // The hoop strain is chosen through a hook of the system, so the kernels take no flag for it.
    system_.model.phys.hoop = k.hoop ? sys_uns_axisymmetric_ratio : sys_uns_hoop_zero;
  }

  // The specific turbulent kinetic energy of the cells, the normal stresses
  // and the temperature derivative (0 but for k-omega and given values).
  static double turbulent_k(const viscous_case_t& k)
  {
    return k.form == form_e::kw || k.form == form_e::given ? k.k : 0.0;
  }

  // Calls the owner and neighbour kernel of the case on the same face data. The laminar, k-omega
  // and Spalart-Allmaras forms find viscosities and k in slots or do without them; the last form
  // gets them as arguments.
  void blocks(const viscous_case_t& k, double dig[25], double odg[25])
  {
    const double(&G)[3][3] = grad_;
    switch (k.form) {
      case form_e::laminar:
        jac_eqb_diff_dig_laminar(&ctx_, 0, 1, G[0], G[1], G[2], N_[0], N_[1], N_[2], n_, dig);
        jac_eqb_diff_odg_laminar(&ctx_, 0, 1, G[0], G[1], G[2], N_[0], N_[1], N_[2], n_, odg);
        break;
      case form_e::kw:
        jac_eqb_diff_dig_trb_kw(&ctx_, 0, 1, 0, G[0], G[1], G[2], N_[0], N_[1], N_[2], n_, dig);
        jac_eqb_diff_odg_trb_kw(&ctx_, 0, 1, 0, G[0], G[1], G[2], N_[0], N_[1], N_[2], n_, odg);
        break;
      case form_e::dnu:
        jac_eqb_diff_dig_trb_dnu(&ctx_, 0, 1, 0, G[0], G[1], G[2], N_[0], N_[1], N_[2], n_, dig);
        jac_eqb_diff_odg_trb_dnu(&ctx_, 0, 1, 0, G[0], G[1], G[2], N_[0], N_[1], N_[2], n_, odg);
        break;
      case form_e::given:
        jac_eqb_diff_dig_trb(&ctx_, 0, 1, 0, G[0], G[1], G[2], N_[0], N_[1], N_[2], k.mu_t, k.kappa_t, k.k, n_, dig);
        jac_eqb_diff_odg_trb(&ctx_, 0, 1, 0, G[0], G[1], G[2], N_[0], N_[1], N_[2], k.mu_t, k.kappa_t, k.k, n_, odg);
        break;
    }
  }

  // The thin-layer model of the viscous flux by the variables of cell `side`:
  // each face gradient of u_i and T is the given one plus P (phi(Q) - phi(Q0)),
  // u_f moves with the cell, mu, kappa, the hoop strain and r_f k_f are held;
  // the specific k of the temperature is held at the face mean.
  void flux(const viscous_case_t& k, int side, const double* Q, double F[5]) const
  {
    // Everything computed from c_ rather than from s is held while Q is perturbed. What is held
    // here has to match what the kernels freeze, so a change to one needs the same change to the
    // other.
    const bool turbulent = k.form != form_e::laminar;
    const double ks = turbulent_k(k);
    const double mu = mu_f_ + (turbulent ? k.mu_t : 0.0);
    const double pf = 0.5 * (c_[0].p + c_[1].p), Tf = 0.5 * (c_[0].T + c_[1].T);
    const double kappa = molecular_.ka_pT(&gas_, &molecular_, pf, Tf) + (turbulent ? k.kappa_t : 0.0);
    // A constant in the stress, so it has no derivative in the momentum rows. It still enters the
    // energy row, where the derivative of the face velocity multiplies the whole stress; the hoop
    // strain acts the same way.
    const double rho_k = 0.5 * (c_[0].r + c_[1].r) * ks;
    // The radial velocity of the unperturbed cells: 0.5 * (20 - 25) = -2.5, which over z = 0.35
    // gives a hoop strain of about -7.14.
    const double wf0 = 0.5 * (c_[0].u[2] + c_[1].u[2]);
    const double hoop = k.hoop ? wf0 / z_f_ : 0.0;
    const cell_t s = expand(Q, ks);
    const cell_t& base = c_[side];
    const cell_t& other = c_[1 - side];
    // The face gradient grows with the neighbour's value and falls with the owner's, hence the
    // opposite signs of the weights.
    const double sgn = side == 0 ? -1.0 : 1.0;
    double P[3], G[3][3], uf[3], gT[3];
    for (int l = 0; l < 3; ++l) P[l] = sgn * N_[l];
    for (int i = 0; i < 3; ++i) {
      // The face velocity moves with half of the cell's change. This gives the energy row a part
      // proportional to the stress itself, with the same sign on both sides.
      uf[i] = 0.5 * (s.u[i] + other.u[i]);
      for (int l = 0; l < 3; ++l) G[i][l] = grad_[i][l] + P[l] * (s.u[i] - base.u[i]);
    }
    // No given temperature gradient is added: it would be a constant in the heat flux, and
    // constants drop out of the differences.
    for (int l = 0; l < 3; ++l) gT[l] = P[l] * (s.T - base.T);
    const flx_axis_mask_t m = flx_axis_mask();
    const double div = G[0][0] + G[1][1] + G[2][2] + hoop;
    const double fd[3] = {m.x, m.y, m.z};
    double tau[3][3];
    // The mask factor removes the normal stress of an inactive direction, while the divergence
    // keeps all three gradients and the hoop strain.
    for (int i = 0; i < 3; ++i) tau[i][i] = fd[i] * (2.0 * mu * G[i][i] - 2.0 / 3.0 * (mu * div + rho_k));
    tau[0][1] = tau[1][0] = m.xy * mu * (G[0][1] + G[1][0]);
    tau[0][2] = tau[2][0] = m.xz * mu * (G[0][2] + G[2][0]);
    tau[1][2] = tau[2][1] = m.yz * mu * (G[1][2] + G[2][1]);
    F[0] = 0.0;
    for (int i = 0; i < 3; ++i) F[1 + i] = tau[i][0] * n_[0] + tau[i][1] * n_[1] + tau[i][2] * n_[2];
    F[4] = uf[0] * F[1] + uf[1] * F[2] + uf[2] * F[3] + kappa * flx_dot(gT, n_);
  }

  double T_[2];
  vec u_[2], Q_[2];
  cell_t c_[2];
  double grad_[3][3];
  // The normal has unit length: 0.64 + 0.1296 + 0.2304 = 1. z_f_ is copied to the face slot by
  // set_case(), so a new value takes effect only at the next call.
  double n_[3] = {0.8, 0.36, 0.48}, N_[3];
  double mu_f_ = 2.5e-5, z_f_ = 0.35;
};

TEST_F(JacEqbViscous, BlocksAreTheDerivativesOfTheThinLayerModel)
{
  for (const viscous_case_t& k : kViscous) {
    set_case(k);
    double dig[25], odg[25];
    for (int e = 0; e < 25; ++e) dig[e] = odg[e] = 7.0;
    blocks(k, dig, odg);
    for (int side = 0; side < 2; ++side) {
      double R[25];
      // Differences the model by the variables of one cell and leaves the other at its base state,
      // which gives dig for the owner and odg for the neighbour.
      central([&](const double* x, double* F) { flux(k, side, x, F); }, Q_[side], scales(c_[side]), R);
      expect_blocks_near(side == 0 ? dig : odg, R, 5, scales(c_[side]), 1e-7,
                         std::string(k.name) + (side ? " neighbour" : " owner"));
    }
  }
}

// Zero turbulence gives the laminar blocks; the given values reproduce the
// k-omega blocks; equal states without gradients give odg = -dig; the
// axis face of an axisymmetric run gives finite blocks.
TEST_F(JacEqbViscous, IdentitiesBetweenTheForms)
{
  const double(&G)[3][3] = grad_;
  // All turbulence values are zero but the hoop strain is on, so the comparison with the laminar
  // blocks also covers that term.
  const viscous_case_t quiet{"quiet", form_e::kw, false, true, 0.0, 0.0, 0.0};
  set_case(quiet);
  double lam_d[25], lam_o[25], d[25], o[25];
  jac_eqb_diff_dig_laminar(&ctx_, 0, 1, G[0], G[1], G[2], N_[0], N_[1], N_[2], n_, lam_d);
  jac_eqb_diff_odg_laminar(&ctx_, 0, 1, G[0], G[1], G[2], N_[0], N_[1], N_[2], n_, lam_o);
  // The slots are filled once for both forms. This works because the second case has the same zero
  // values and the same hoop setting.
  for (const viscous_case_t& k : {quiet, viscous_case_t{"", form_e::dnu, false, true, 0.0, 0.0, 0.0}}) {
    blocks(k, d, o);
    for (int e = 0; e < 25; ++e) {
      EXPECT_EQ(d[e], lam_d[e]);
      EXPECT_EQ(o[e], lam_o[e]);
    }
  }
  const viscous_case_t loud{"loud", form_e::kw, false, true, 4e-4, 0.5, 800.0};
  set_case(loud);
  blocks(loud, d, o);
  double given[25], given_odg[25];
  // The three literals must repeat those of the case above, since this form does not take them
  // from the table row.
  jac_eqb_diff_dig_trb(&ctx_, 0, 1, 0, G[0], G[1], G[2], N_[0], N_[1], N_[2], 4e-4, 0.5, 800.0, n_, given);
  jac_eqb_diff_odg_trb(&ctx_, 0, 1, 0, G[0], G[1], G[2], N_[0], N_[1], N_[2], 4e-4, 0.5, 800.0, n_, given_odg);
  for (int e = 0; e < 25; ++e) {
    EXPECT_EQ(given[e], d[e]);
    EXPECT_EQ(given_odg[e], o[e]);
  }

  const double still[3][3] = {};
  // Equal states, no gradients, no hoop strain and no k leave a stress of exactly zero. The energy
  // part that has the same sign on both sides then vanishes and only the terms in +N and -N
  // remain, so the blocks are exact opposites.
  set_case(viscous_case_t{"equal", form_e::dnu, false, false, 4e-4, 0.5, 0.0}, true);
  jac_eqb_diff_dig_trb_dnu(&ctx_, 0, 1, 0, still[0], still[1], still[2], N_[0], N_[1], N_[2], n_, d);
  jac_eqb_diff_odg_trb_dnu(&ctx_, 0, 1, 0, still[0], still[1], still[2], N_[0], N_[1], N_[2], n_, o);
  for (int e = 0; e < 25; ++e) EXPECT_EQ(o[e], -d[e]) << e;

  // Set before set_case() so that it reaches the slot. The mean radial velocity is still -2.5, so
  // a plain division by the radius would give an infinite strain.
  z_f_ = 0.0;
  set_case(loud);
  blocks(loud, d, o);
  EXPECT_TRUE(jac_test::all_finite(d, 25));
  EXPECT_TRUE(jac_test::all_finite(o, 25));
}

// The temperature is recovered from the conserved variables with k taken out of the energy. A row
// that forgot k, or the density term of this gas, would fail in its first entry.
TEST(JacEqbTemperature, RowIsTheDerivativeOfTheTemperature)
{
  const eos_t g = test_gas();
  const double k = 250.0;
  const vec Q = conserved(0.9, 700.0, kFlows[2].u, k);
  const cell_t c = expand(Q.data(), k);
  double t[5], R[25];
  jac_eqb_dTdU(&g, t, c.r, c.e, c.u[0], c.u[1], c.u[2], k);
  central(
      [&](const double* x, double* F) {
        // The differencing works on five components, so the temperature goes into the first and
        // the others are kept at zero.
        for (int i = 0; i < 5; ++i) F[i] = 0.0;
        F[0] = expand(x, k).T;
      },
      Q, scales(c), R);
  // Multiplying by the scale of its variable turns each entry into a temperature, which makes one
  // tolerance relative to T valid for all five.
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(t[j] * scales(c)[j], R[j] * scales(c)[j], 1e-8 * c.T) << j;
}

// --- Axisymmetric source -----------------------------------------------------------------

TEST_F(JacEqb, AxisymmetricRowsDifferentiateTheRadialSource)
{
  const double u[3] = {300.0, 40.0, -70.0};
  const vec Q = conserved(0.7, 800.0, u);
  const cell_t c = expand(Q.data());
  set_cell(0, c);
  // With these values the turbulent term adds -(4/3) * 2.3e-4 / (0.7 * 0.04), about -0.011, to the
  // derivative of the source by rho w.
  const double mu = 3e-5, mu_t = 2e-4, r_c = 0.04;
  rec_.cell(ZONE_SLOT_MU)[0] = mu;
  rec_.cell(ZONE_SLOT_MU_T)[0] = mu_t;
  rec_.cell(ZONE_CELL_Z)[0] = r_c;
  struct {
    const char* name;
    void (*fn)(zone_worker_t*, std::uint32_t, double*);
    // The viscosity the reference source uses: none, the molecular one, or the sum of both.
    double mu_e;
  } forms[] = {{"inviscid", jac_eqb_axi_sorc_inviscid, 0.0},
               {"laminar", jac_eqb_axi_sorc_laminar, mu},
               {"turbulent", jac_eqb_axi_sorc_trb, mu + mu_t}};
  for (const auto& f : forms) {
    double J[25], R[25];
    for (double& e : J) e = 7.0;
    f.fn(&ctx_, 0, J);
    central(
        [&](const double* x, double* F) {
          const cell_t s = expand(x);
          for (int i = 0; i < 5; ++i) F[i] = 0.0;
          // The source of the radial momentum: the pressure less the viscous hoop stress. The
          // radius is a constant of the cell and is not differentiated.
          F[3] = s.p - 4.0 / 3.0 * f.mu_e * s.u[2] / r_c;
        },
        Q, scales(c), R);
    for (int e = 0; e < 25; ++e)
      if (e / 5 != 3) R[e] = 7.0;
    expect_blocks_near(J, R, 5, scales(c), 1e-7, f.name);
  }
}

// --- Perfect-gas forms -----------------------------------------------------------------------

class JacEqbPerfect : public ::testing::Test {
 protected:
  // No system, zone or axis setting is made for this fixture; the forms tested with it work from
  // the gas, the viscosity law and the stored cells.
  void SetUp() override
  {
    gas_ = flux_test::ideal_gas(1.4, 287.0, 0.0);
    molecular_.mu = [](const eos_t*, const molecular_t*, double, double, double) { return 1.8e-5; };
    ctx_.eos = &gas_;
    ctx_.molecular = &molecular_;
    ctx_.pack = rec_.pack.get();
  }
  // A perfect-gas cell with its expansion's values.
  void set_cell(std::uint32_t i, double r, const double u[3], double p)
  {
    // The pressure is given and the energy follows from it, so the state is consistent by
    // construction. The last two values are the pressure derivatives (gamma - 1) |u|^2/2 and gamma
    // - 1.
    const double g = gas_.gamma, q = 0.5 * flx_dot(u, u);
    const double E = p / ((g - 1.0) * r) + q;
    const double v[] = {r, p, p / (r * gas_.R), u[0], u[1], u[2], E, E + p / r, std::sqrt(g * p / r),
                        (g - 1.0) * q, g - 1.0};
    // Slots and values are paired by position; an entry added to one list needs its partner at the
    // same place in the other.
    const std::uint32_t slots[] = {ZONE_SLOT_R, ZONE_SLOT_P, ZONE_SLOT_T, ZONE_SLOT_U, ZONE_SLOT_V, ZONE_SLOT_W,
                                   ZONE_SLOT_E,   ZONE_SLOT_H, ZONE_SLOT_C, JAC_EQB_CELL_P_R, JAC_EQB_CELL_P_E};
    for (std::size_t k = 0; k < std::size(slots); ++k) rec_.cell(slots[k])[i] = v[k];
  }
  eos_t gas_;
  molecular_t molecular_{};
  flux_test::slot_record_t rec_{4};
  zone_worker_t ctx_{};
};

// The analytic block of a perfect gas: A Q = F, each column the derivative of
// the Euler flux; written whole, then reported.
TEST_F(JacEqbPerfect, AnalyticBlockIsTheEulerJacobianAndReports)
{
  const double g = gas_.gamma;
  for (const flow_t& f : kFlows) {
    // One pressure serves all flows. Their temperature is not used here, because density and
    // pressure already fix the state.
    const double p = 8.0e4;
    set_cell(0, f.r, f.u, p);
    double A[25];
    testing::internal::CaptureStderr();
    // The return value is 0 although the block is complete, so a caller cannot take 0 here to mean
    // that nothing was written.
    EXPECT_EQ(jac_eqb_conv_analytic_dr_ru_rv_rw_re(&ctx_, 0, f.n, A), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("jac_eqb_analytic && jac_eqb_conv_analytic_dr_ru_rv_rw_re'"), std::string::npos) << err;
    const double E = p / ((g - 1.0) * f.r) + 0.5 * flx_dot(f.u, f.u);
    const vec Q = {f.r, f.r * f.u[0], f.r * f.u[1], f.r * f.u[2], f.r * E};
    const auto flux = [&](const double* x, double* F) {
      // Written straight in conserved variables, independently of the stored cell, so that it can
      // be differenced.
      const double pp = (g - 1.0) * (x[4] - 0.5 * (x[1] * x[1] + x[2] * x[2] + x[3] * x[3]) / x[0]);
      const double un = (x[1] * f.n[0] + x[2] * f.n[1] + x[3] * f.n[2]) / x[0];
      F[0] = x[0] * un;
      for (int i = 0; i < 3; ++i) F[1 + i] = x[1 + i] * un + pp * f.n[i];
      F[4] = (x[4] + pp) * un;
    };
    double F[5], AQ[5], R[25];
    flux(Q.data(), F);
    for (int i = 0; i < 5; ++i) {
      AQ[i] = 0.0;
      // The Euler flux of a perfect gas is homogeneous of degree one in Q, hence A Q = F. This
      // checks the entries without any differencing error.
      for (int j = 0; j < 5; ++j) AQ[i] += A[5 * i + j] * Q[j];
      // The tolerance rests on the energy flux, the largest component; the small absolute part
      // covers rounding in the components.
      EXPECT_NEAR(AQ[i], F[i], 1e-12 * std::fabs(F[4]) + 1e-9) << f.name << " " << i;
    }
    const double c = std::sqrt(g * p / f.r), m = f.r * (std::sqrt(flx_dot(f.u, f.u)) + c);
    const vec s = {f.r, m, m, m, f.r * (E + c * c)};
    central(flux, Q, s, R);
    expect_blocks_near(A, R, 5, s, 1e-7, f.name);
  }
}

TEST_F(JacEqbPerfect, MatrixFreeHelpers)
{
  const double rest[3] = {0.0, 0.0, 0.0}, u[3] = {70.0, -20.0, 5.0};
  set_cell(0, 1.2, rest, 1.0e5);
  set_cell(1, 0.9, u, 0.8e5);
  EXPECT_EQ(jac_eqb_analytic_diff_eig_inviscid(&ctx_, 0, 1), 0.0);
  EXPECT_EQ(jac_eqb_analytic_diff_eig_inviscid(&ctx_, 1, 1), 0.0);
  struct {
    double (*fn)(zone_worker_t*, std::uint32_t, std::uint32_t);
    const char* text;
  } radii[] = {{jac_eqb_analytic_diff_eig_laminar, "jac_eqb_matrixfree && jac_eqb_analytic_diff_eig_laminar'"},
               {jac_eqb_analytic_diff_eig_trb, "jac_eqb_matrixfree && jac_eqb_analytic_diff_eig_trb'"}};
  for (const auto& r : radii) {
    testing::internal::CaptureStderr();
    // These two radii give no usable number: they report and return NaN, which spreads through any
    // arithmetic done with it.
    EXPECT_TRUE(std::isnan(r.fn(&ctx_, 0, 1)));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(r.text), std::string::npos) << err;
  }
  const double n[3] = {0.48, 0.6, 0.64}, x[3] = {1.0, 0.0, 0.0};
  double F[5];
  // The index 99 names no cell of this test. The result must depend on the next argument alone,
  // and at rest it is the pure pressure force p n.
  jac_eqb_conv_physical_flux(&ctx_, 99, 0, n, F);
  EXPECT_EQ(F[0], 0.0);
  EXPECT_EQ(F[4], 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(F[1 + i], 1.0e5 * n[i]);
  jac_eqb_conv_physical_flux(&ctx_, 99, 1, x, F);
  const double H = rec_.cell(ZONE_SLOT_H)[1];
  // Along the x axis the mass flux is 0.9 * 70 = 63 and the normal momentum flux 63 * 70 + 80000 =
  // 84410.
  const double expected[5] = {0.9 * 70.0, 0.9 * 70.0 * 70.0 + 0.8e5, 0.9 * 70.0 * -20.0, 0.9 * 70.0 * 5.0,
                              0.9 * H * 70.0};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(F[i], expected[i], 1e-12 * std::fabs(expected[4])) << i;
}

// --- HLLC star-state derivatives --------------------------------------------------------------

// The HLLC star quantities of two perfect-gas states with the signal speeds
// S_1, S_2 given, from their definitions.
struct star_t {
  // The contact speed and pressure are common to both sides; density, momentum and total energy
  // per volume exist once for each side.
  double sm, ps, rs[2], rms[2][3], es[2];
};

// The signal speeds are arguments and are not recomputed from the states, so differencing this
// function holds them fixed, as the derivative formulas do.
star_t star_of(const double* Q1, const double* Q2, const double n[3], double S1, double S2, double g)
{
  const double* Q[2] = {Q1, Q2};
  const double S[2] = {S1, S2};
  double r[2], u[2][3], p[2], q[2];
  for (int k = 0; k < 2; ++k) {
    r[k] = Q[k][0];
    for (int i = 0; i < 3; ++i) u[k][i] = Q[k][1 + i] / r[k];
    p[k] = (g - 1.0) * (Q[k][4] - 0.5 * r[k] * flx_dot(u[k], u[k]));
    q[k] = flx_dot(u[k], n);
  }
  star_t s;
  const double D = r[1] * (S[1] - q[1]) - r[0] * (S[0] - q[0]);
  s.sm = (p[0] - p[1] + r[1] * q[1] * (S[1] - q[1]) - r[0] * q[0] * (S[0] - q[0])) / D;
  // Written with side 1, but the contact speed is defined so that side 2 gives the same value.
  // With the numbers of the test both give about 87845.
  s.ps = r[0] * (q[0] - S[0]) * (q[0] - s.sm) + p[0];
  for (int k = 0; k < 2; ++k) {
    // Needs a signal speed different from the contact speed; the states below keep S1 < sm < S2.
    const double W = 1.0 / (S[k] - s.sm);
    s.rs[k] = W * r[k] * (S[k] - q[k]);
    for (int m = 0; m < 3; ++m) s.rms[k][m] = W * ((S[k] - q[k]) * r[k] * u[k][m] + (s.ps - p[k]) * n[m]);
    s.es[k] = W * ((S[k] - q[k]) * Q[k][4] - p[k] * q[k] + s.ps * s.sm);
  }
  return s;
}

TEST(JacEqbHllcStar, DerivativesAreThoseOfTheStarFormulas)
{
  const double g = 1.4;
  const double n[3] = {0.6, 0.0, 0.8};
  const double u1[3] = {80.0, 30.0, -20.0}, u2[3] = {-40.0, 10.0, 60.0};
  const double r1 = 1.2, p1 = 1.1e5, r2 = 0.8, p2 = 0.7e5;
  const auto Q_of = [&](double r, const double* u, double p) {
    return vec{r, r * u[0], r * u[1], r * u[2], p / (g - 1.0) + 0.5 * r * flx_dot(u, u)};
  };
  const vec Q1 = Q_of(r1, u1, p1), Q2 = Q_of(r2, u2, p2);
  // With q1 = 32 and q2 = 24 the denominator D is 775.2 and the contact speed 62272 / 775.2, about
  // 80.3, well between the two signal speeds.
  const double S1 = -350.0, S2 = 420.0;
  const star_t s = star_of(Q1.data(), Q2.data(), n, S1, S2, g);
  const double q1 = flx_dot(u1, n), q2 = flx_dot(u2, n);
  const double D = r2 * (S2 - q2) - r1 * (S1 - q1);
  const double W1 = 1.0 / (S1 - s.sm), W2 = 1.0 / (S2 - s.sm);
  const double H1 = (Q1[4] + p1) / r1, H2 = (Q2[4] + p2) / r2;
  double dsm[2][5], dps[2][5];
  jac_eqb_hllc_dsm_1(u1, n, dsm[0], D, q1, S1, s.sm, g);
  jac_eqb_hllc_dsm_2(u2, n, dsm[1], D, q2, S2, s.sm, g);
  // The derivative by one side takes the values of the other. Written with side 2, the star
  // pressure depends on state 1 only through sm, so it is r2 (S2 - q2) times the derivative of sm.
  jac_eqb_hllc_dps(dsm[0], dps[0], r2, q2, S2);
  jac_eqb_hllc_dps(dsm[1], dps[1], r1, q1, S1);
  // Every quantity by side k, from the pure forms.
  struct quantity_t {
    const char* name;
    double (*of)(const star_t&);
    double own[2][5];
  };
  std::vector<quantity_t> rows = {
      {"sm", [](const star_t& t) { return t.sm; }, {}},
      {"ps", [](const star_t& t) { return t.ps; }, {}},
      {"rs1", [](const star_t& t) { return t.rs[0]; }, {}},
      {"rs2", [](const star_t& t) { return t.rs[1]; }, {}},
      {"es1", [](const star_t& t) { return t.es[0]; }, {}},
      {"es2", [](const star_t& t) { return t.es[1]; }, {}},
  };
  // The arrays are indexed by side first, as in quantity_t, so both sides are copied at once.
  std::memcpy(rows[0].own, dsm, sizeof dsm);
  std::memcpy(rows[1].own, dps, sizeof dps);
  // The own form also differentiates the state of that side; the other form sees only the contact
  // speed. For the first star density, side 1 is its own and side 2 the other.
  jac_eqb_hllc_drs_own(n, dsm[0], rows[2].own[0], W1, S1, s.rs[0]);
  jac_eqb_hllc_drs_other(dsm[1], rows[2].own[1], W1, s.rs[0]);
  jac_eqb_hllc_drs_other(dsm[0], rows[3].own[0], W2, s.rs[1]);
  jac_eqb_hllc_drs_own(n, dsm[1], rows[3].own[1], W2, S2, s.rs[1]);
  jac_eqb_hllc_des_own(u1, n, dps[0], dsm[0], rows[4].own[0], W1, s.ps, s.es[0], s.sm, S1, g, q1, H1);
  // By the other side, the star energy changes only through ps * sm and through W. This gives W
  // (sm dps + (ps + es) dsm), hence the sum passed as the fourth argument.
  jac_eqb_hllc_combine(dps[1], s.sm, dsm[1], s.ps + s.es[0], W1, rows[4].own[1]);
  jac_eqb_hllc_combine(dps[0], s.sm, dsm[0], s.ps + s.es[1], W2, rows[5].own[0]);
  jac_eqb_hllc_des_own(u2, n, dps[1], dsm[1], rows[5].own[1], W2, s.ps, s.es[1], s.sm, S2, g, q2, H2);
  for (int m = 0; m < 3; ++m) {
    quantity_t a{"rms1", nullptr, {}}, b{"rms2", nullptr, {}};
    jac_eqb_hllc_drms_own(m, u1, n, dps[0], dsm[0], a.own[0], W1, S1, s.rms[0][m], g, q1);
    jac_eqb_hllc_drms_other(m, n, dps[1], dsm[1], a.own[1], W1, s.rms[0][m]);
    jac_eqb_hllc_drms_other(m, n, dps[0], dsm[0], b.own[0], W2, s.rms[1][m]);
    jac_eqb_hllc_drms_own(m, u2, n, dps[1], dsm[1], b.own[1], W2, S2, s.rms[1][m], g, q2);
    // A lambda that captures could not become the plain function pointer of quantity_t, so the
    // component index goes through a static. It must be set before any row is evaluated in this
    // pass.
    static int mm;
    mm = m;
    a.of = [](const star_t& t) { return t.rms[0][mm]; };
    b.of = [](const star_t& t) { return t.rms[1][mm]; };
    rows.push_back(a);
    rows.push_back(b);
    for (const quantity_t& row : rows) {
      for (int k = 0; k < 2; ++k) {
        const vec& Q = k == 0 ? Q1 : Q2;
        double R[25];
        const vec sc = {Q[0], 400.0 * Q[0], 400.0 * Q[0], 400.0 * Q[0], Q[4]};
        central(
            [&](const double* x, double* F) {
              // Only one state is perturbed at a time; the other keeps its base values.
              const star_t t = k == 0 ? star_of(x, Q2.data(), n, S1, S2, g) : star_of(Q1.data(), x, n, S1, S2, g);
              for (int i = 0; i < 5; ++i) F[i] = 0.0;
              F[0] = row.of(t);
            },
            Q, sc, R);
        double J[25] = {};
        // A single row is under test: it fills the first five entries, and the remaining ones are
        // zero on both sides of the comparison.
        for (int j = 0; j < 5; ++j) J[j] = row.own[k][j];
        expect_blocks_near(J, R, 5, sc, 1e-7, std::string(row.name) + " by side " + std::to_string(k + 1) +
                                                   " m " + std::to_string(m));
      }
    }
    // The two momentum rows read the current component through the static, so they must leave the
    // list before the next pass changes it.
    rows.pop_back();
    rows.pop_back();
  }

  // The named forms write the same and report themselves.
  double out[5];
  testing::internal::CaptureStderr();
  EXPECT_EQ(conv_eqb_hllc_dsm_dr_ru_rv_rw_re_1(u1, n, out, D, q1, S1, s.sm, g), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("jac_eqb_hllc && conv_eqb_hllc_dsm_dr_ru_rv_rw_re_1'"), std::string::npos) << err;
  for (int j = 0; j < 5; ++j) EXPECT_EQ(out[j], dsm[0][j]);
  testing::internal::CaptureStderr();
  // Its values are overwritten by the next call, so for this form the report is what is checked.
  // The comparison at the end belongs to the star energy by side 2.
  EXPECT_EQ(conv_eqb_hllc_drws2_dr_ru_rv_rw_re_2(u2, n, dps[1], dsm[1], out, W2, S2, s.rms[1][2], g), 0);
  EXPECT_EQ(conv_eqb_hllc_des1_dr_ru_rv_rw_re_2(dps[1], dsm[1], out, W1, s.ps, s.es[0], s.sm), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("conv_eqb_hllc_drws2_dr_ru_rv_rw_re_2'"), std::string::npos) << err;
  EXPECT_NE(err.find("conv_eqb_hllc_des1_dr_ru_rv_rw_re_2'"), std::string::npos) << err;
  for (int j = 0; j < 5; ++j) EXPECT_EQ(out[j], rows[4].own[1][j]);
}

// --- HLLC case split ---------------------------------------------------------------------------

TEST(JacEqbHllcRegion, TiesFallIntoTheStarRegion)
{
  // The cases fit this rule: left only for a left speed above zero, right only for a right speed
  // below zero with a contact speed not above zero, and star otherwise. A left speed of exactly 0
  // is therefore star.
  struct {
    double s_left, s_contact, s_right;
    jac_eqb_hllc_region_e region;
  } cases[] = {
      {0.1, 0.5, 1.0, jac_eqb_hllc_region_e::left},   {0.0, 0.5, 1.0, jac_eqb_hllc_region_e::star},
      {-1.0, 0.0, 0.0, jac_eqb_hllc_region_e::star},  {-1.0, 0.0, 0.5, jac_eqb_hllc_region_e::star},
      {-1.0, -0.5, 0.0, jac_eqb_hllc_region_e::star}, {-1.0, 0.5, -0.2, jac_eqb_hllc_region_e::star},
      {-1.0, -0.5, -0.2, jac_eqb_hllc_region_e::right}, {-1.0, 0.0, -0.2, jac_eqb_hllc_region_e::right},
  };
  for (const auto& c : cases) {
    hllc_signal_t s{};
    s.s_left = c.s_left;
    s.s_contact = c.s_contact;
    s.s_right = c.s_right;
    EXPECT_EQ(jac_eqb_hllc_region(s), c.region) << c.s_left << " " << c.s_contact << " " << c.s_right;
  }
}

// Which report ends each of the twelve functions, and what they leave in
// their blocks, for states left supersonic, at rest (star region, S_M = 0)
// and right supersonic, and for the Davis speeds' tie S_L = 0 exactly.
TEST_F(JacEqbPerfect, HllcJacobiansEndInTheReportOfTheirRegion)
{
  using both_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*, double*);
  using one_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*);
  struct family_t {
    const char* suffix;
    one_f dig, odg;
    both_f both;
    bool davis;
  } families[] = {
      {"roe", jac_eqb_conv_dig_hllc_roe, jac_eqb_conv_odg_hllc_roe, jac_eqb_conv_dig_odg_hllc_roe, false},
      {"davis", jac_eqb_conv_dig_hllc_davis, jac_eqb_conv_odg_hllc_davis, jac_eqb_conv_dig_odg_hllc_davis, true},
      {"roe_preconditioned", jac_eqb_conv_dig_hllc_roe_preconditioned, jac_eqb_conv_odg_hllc_roe_preconditioned,
       jac_eqb_conv_dig_odg_hllc_roe_preconditioned, false},
      {"davis_preconditioned", jac_eqb_conv_dig_hllc_davis_preconditioned,
       jac_eqb_conv_odg_hllc_davis_preconditioned, jac_eqb_conv_dig_odg_hllc_davis_preconditioned, true},
  };
  const double g = gas_.gamma, p = 1.0e5, r = 1.2, c = std::sqrt(g * p / r);
  const double n[3] = {1.0, 0.0, 0.0};
  // At three times the sound speed the slowest wave still moves at 2c, so each choice of signal
  // speeds puts the state outside the star region.
  const double right_going[3] = {3.0 * c, 10.0, 0.0}, left_going[3] = {-3.0 * c, 0.0, 10.0};
  // With u = c in both cells the Davis left speed u - c is exactly zero, the tie that has to fall
  // into the star region.
  const double rest[3] = {0.0, 0.0, 0.0}, sonic[3] = {c, 0.0, 0.0};
  enum { left, star, right };
  struct kase_t {
    const char* name;
    const double* u;
    int region;
    bool davis_only;
  } kases[] = {{"left supersonic", right_going, left, false},
               {"at rest", rest, star, false},
               {"right supersonic", left_going, right, false},
               {"S_L = 0", sonic, star, true}};
  const double saved_reference = g_reference_velocity;
  g_reference_velocity = 30.0;
  for (const family_t& fam : families) {
    for (const kase_t& k : kases) {
      // Compares the whole suffix, so the preconditioned Davis family is left out of the tie as
      // well.
      if (k.davis_only && std::string(fam.suffix) != "davis") continue;
      set_cell(0, r, k.u, p);
      set_cell(1, r, k.u, p);
      // The reference block of cell 0. Both cells hold the same state, so it also serves for the
      // neighbour. Its report is captured and dropped.
      double analytic[25];
      testing::internal::CaptureStderr();
      (void)jac_eqb_conv_analytic_dr_ru_rv_rw_re(&ctx_, 0, n, analytic);
      testing::internal::GetCapturedStderr();
      const std::string what = std::string(fam.suffix) + " " + k.name;
      const std::string dsm1 = "jac_eqb_hllc && conv_eqb_hllc_dsm_dr_ru_rv_rw_re_1'";
      const std::string dsm2 = "jac_eqb_hllc && conv_eqb_hllc_dsm_dr_ru_rv_rw_re_2'";
      const std::string exact = "jac_eqb_analytic && jac_eqb_conv_analytic_dr_ru_rv_rw_re'";
      const auto own = [&](const char* kind) {
        return std::string("jac_eqb_hllc && jac_eqb_conv_") + kind + "_hllc_" + fam.suffix + "'";
      };
      double A[25], B[25];
      // Marks both blocks, runs one call and checks its result and its report. The blocks are left
      // in A and B for the comparison that follows.
      const auto run = [&](auto call, const std::string& expected) {
        for (int e = 0; e < 25; ++e) A[e] = B[e] = 7.0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(call(), 0) << what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(expected), std::string::npos) << what << ": " << err;
        // The first line end must also be the last character, so exactly one report was printed.
        EXPECT_EQ(err.find("\n"), err.size() - 1) << what << ": one report only: " << err;
      };
      const auto is = [&](const double* X, const double* Y) {
        for (int e = 0; e < 25; ++e) EXPECT_EQ(X[e], Y[e]) << what << " " << e;
      };
      double zero[25] = {}, untouched[25];
      for (double& e : untouched) e = 7.0;
      const auto dig = [&] { return fam.dig(&ctx_, 0, 1, n, A); };
      const auto odg = [&] { return fam.odg(&ctx_, 0, 1, n, B); };
      const auto both = [&] { return fam.both(&ctx_, 0, 1, n, A, B); };
      switch (k.region) {
        case left:
          // The owner's block is the analytic one and the call ends in the report of that
          // function.
          run(dig, exact), is(A, analytic);
          run(odg, own("odg")), is(B, zero);
          // The combined form stops at the analytic report and never reaches the neighbour's
          // block, which keeps its marker. The separate neighbour form above sets it to zero.
          run(both, exact), is(A, analytic), is(B, untouched);
          break;
        case star:
          // In the star region the first derivative reports itself and ends the call before an
          // entry is written: by side 1 for the owner, by side 2 for the neighbour.
          run(dig, dsm1), is(A, untouched);
          run(odg, dsm2), is(B, untouched);
          run(both, dsm1), is(A, untouched), is(B, untouched);
          break;
        case right:
          run(dig, own("dig")), is(A, zero);
          run(odg, exact), is(B, analytic);
          // Unlike in the left region, both blocks are written here: the owner's zeros are set
          // before the analytic call reports.
          run(both, exact), is(A, zero), is(B, analytic);
          break;
      }
    }
  }
  g_reference_velocity = saved_reference;
}

// On a tabulated gas, whose ratio of specific heats and speed of sound of
// (H, |V|^2) stop the process when called, the analytic block and every HLLC
// Jacobian report themselves at once, return 0 and write no block, in every
// region of the split.
TEST_F(JacEqbPerfect, TabulatedGasReportsWithoutCallingItsMissingOperations)
{
  // Only the operations are replaced. The gamma field keeps its 1.4, so set_cell() can still store
  // a consistent state.
  gas_.print = eos_table_print;
  gas_.gamma_fn = eos_read_table_gamma;
  gas_.cHV = eos_read_table_cHV;
  gas_.T = eos_read_table_T;
  // The kernels' refusal rests on this test of the gas. If it were true here, they would go on to
  // the table operations and end the process.
  ASSERT_FALSE(jac_eqb_gas_has_gamma(&gas_));
  using both_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*, double*);
  using one_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*);
  const struct {
    const char* name;
    one_f dig, odg;
    both_f both;
  } families[] = {
      {"roe", jac_eqb_conv_dig_hllc_roe, jac_eqb_conv_odg_hllc_roe, jac_eqb_conv_dig_odg_hllc_roe},
      {"davis", jac_eqb_conv_dig_hllc_davis, jac_eqb_conv_odg_hllc_davis, jac_eqb_conv_dig_odg_hllc_davis},
      {"roe_preconditioned", jac_eqb_conv_dig_hllc_roe_preconditioned, jac_eqb_conv_odg_hllc_roe_preconditioned,
       jac_eqb_conv_dig_odg_hllc_roe_preconditioned},
      {"davis_preconditioned", jac_eqb_conv_dig_hllc_davis_preconditioned,
       jac_eqb_conv_odg_hllc_davis_preconditioned, jac_eqb_conv_dig_odg_hllc_davis_preconditioned},
  };
  const double p = 1.0e5, r = 1.2, c = std::sqrt(1.4 * p / r), n[3] = {0.6, 0.8, 0.0};
  // With this normal u . n is 1.8c, 0 and -1.8c, which covers the left, star and right regions.
  const double flows[3][3] = {{3.0 * c, 0.0, 0.0}, {0.0, 0.0, 0.0}, {-3.0 * c, 0.0, 0.0}};
  double A[25], B[25];
  const auto expect_report = [&](auto call, const std::string& name) {
    for (int e = 0; e < 25; ++e) A[e] = B[e] = 7.0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(), 0) << name;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(name + "'"), std::string::npos) << err;
    EXPECT_EQ(err.find("\n"), err.size() - 1) << name << ": one report only: " << err;
    // No entry may change, not even where an ideal gas would get its analytic or zero block.
    for (int e = 0; e < 25; ++e) EXPECT_TRUE(A[e] == 7.0 && B[e] == 7.0) << name << " entry " << e;
  };
  for (const auto& u : flows) {
    set_cell(0, r, u, p);
    set_cell(1, r, u, p);
    // The analytic form is checked alone first, as it must refuse the gas by itself and not only
    // when an HLLC form calls it.
    expect_report([&] { return jac_eqb_conv_analytic_dr_ru_rv_rw_re(&ctx_, 0, n, A); },
                  "jac_eqb_analytic && jac_eqb_conv_analytic_dr_ru_rv_rw_re");
    for (const auto& fam : families) {
      const std::string own = std::string("jac_eqb_hllc && jac_eqb_conv_");
      const std::string tail = std::string("_hllc_") + fam.name;
      // The report must carry the name of the HLLC form that was called, which shows that it
      // refused before reaching the analytic block or a star derivative.
      expect_report([&] { return fam.dig(&ctx_, 0, 1, n, A); }, own + "dig" + tail);
      expect_report([&] { return fam.odg(&ctx_, 0, 1, n, B); }, own + "odg" + tail);
      expect_report([&] { return fam.both(&ctx_, 0, 1, n, A, B); }, own + "dig_odg" + tail);
    }
  }
}

}  // namespace
