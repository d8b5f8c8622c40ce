// Equilibrium-gas face fluxes against independent references:
// - consistency: with both sides equal every scheme gives the Euler flux of
//   the state, for perfect gases with h_f 0 and 2e6 J/kg and for a test gas
//   whose p differs from (Gamma - 1) r epsilon (Gamma = r c^2 / p);
// - conservation: F(L, R, n) = -F(R, L, -n);
// - upwinding of AUSM-DV's mass flux for supersonic sides;
// - the wall flux carries no mass and no energy;
// - the diffusive kernels: a shear and conduction layer against its closed
//   form, the eddy-viscosity form adding mu_t and k_t, and the refused
//   Spalart-Allmaras wall-function form.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "flux/flx_eqb_conv.h"
#include "flux/flx_eqb_diff.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "flux_fixture.h"
#include "gas/molecular.h"
#include "numerics/axis.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone.h"

namespace {

// A state of a gas given by p(r, epsilon) and its speed of sound: H = epsilon
// + |V|^2/2 + p/r. T is not read by the fluxes.
struct gas_t {
  const char* name;
  double g, h_f, a;  // p = (g - 1) r (epsilon - h_f) + a r^2
  double pressure(double r, double e) const { return (g - 1.0) * r * (e - h_f) + a * r * r; }
  // c^2 = dp/dr|e + p/r^2 dp/de|r
  double sound(double r, double e) const
  {
    const double p = pressure(r, e);
    return std::sqrt((g - 1.0) * (e - h_f) + 2.0 * a * r + p / (r * r) * (g - 1.0) * r);
  }
  flx_mf_state_t state(double r, double e, double u, double v, double w) const
  {
    const double p = pressure(r, e);
    const double E = e + 0.5 * (u * u + v * v + w * w);
    return {r, p, 300.0, u, v, w, E, E + p / r, sound(r, e)};
  }
};

const gas_t kGases[] = {
    {"perfect", 1.4, 0.0, 0.0}, {"formation enthalpy", 1.4, 2.0e6, 0.0}, {"non-ideal", 1.3, 0.0, 4.0e4}};

struct scheme_t {
  const char* name;
  void (*flux)(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double F[5]);
};

const flx_ausm_reference_t kReference{0.5 * 0.5, 0.0};

const scheme_t kSchemes[] = {
    {"ausm", [](const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double F[5]) {
       flx_eqb_conv_ausm(L, R, n, kReference, F);
     }},
    {"ausm.dv", flx_eqb_conv_ausm_dv},
    {"steger", [](const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double F[5]) {
       flx_eqb_conv_steger(L, R, n, 0.05, F);
     }},
};

// Interior energies and velocities: subsonic, sonic and supersonic either
// way, across and along the normal.
struct flow_t {
  double r, e, V[3];
};
const flow_t kFlows[] = {
    {1.2, 2.5e5, {30.0, -10.0, 5.0}},   {0.4, 6.0e5, {900.0, 200.0, -50.0}}, {2.0, 1.5e5, {-700.0, 0.0, 100.0}},
    {0.9, 3.0e5, {0.0, 0.0, 0.0}},      {0.05, 9.0e5, {1500.0, -2500.0, 0.0}},
};

std::vector<std::array<double, 3>> normals()
{
  std::vector<std::array<double, 3>> n = {{1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}, {0.6, 0.0, 0.8}, {0.48, -0.6, 0.64}};
  return n;
}

double scale(const flx_mf_state_t& s)
{
  return s.r * (std::sqrt(s.u * s.u + s.v * s.v + s.w * s.w) + s.c) * (s.H + s.c * s.c) + s.p;
}

TEST(FlxEqb, EqualSidesGiveTheEulerFluxOfEveryGas)
{
  for (const gas_t& g : kGases)
    for (const flow_t& f : kFlows) {
      const flx_mf_state_t s = g.state(f.r, f.e + g.h_f, f.V[0], f.V[1], f.V[2]);
      if (g.h_f != 0.0 || g.a != 0.0) {
        const double Gamma = s.r * s.c * s.c / s.p;
        EXPECT_GT(std::fabs(s.p - (Gamma - 1.0) * s.r * (f.e + g.h_f)), 0.01 * s.p) << g.name;
      }
      for (const auto& n : normals())
        for (const scheme_t& k : kSchemes) {
          double F[5], E[5];
          k.flux(s, s, n.data(), F);
          flux_test::euler_flux(s, n.data(), 0.0, E);
          for (int c = 0; c < 5; ++c)
            EXPECT_NEAR(F[c], E[c], 1e-12 * scale(s)) << k.name << " " << g.name << " component " << c;
        }
    }
}

TEST(FlxEqb, SwappedSidesAndReversedNormalReverseTheFlux)
{
  const gas_t& g = kGases[2];
  for (const flow_t& a : kFlows)
    for (const flow_t& b : kFlows) {
      const flx_mf_state_t L = g.state(a.r, a.e, a.V[0], a.V[1], a.V[2]);
      const flx_mf_state_t R = g.state(b.r, b.e, b.V[0], b.V[1], b.V[2]);
      for (const auto& n : normals()) {
        const double m[3] = {-n[0], -n[1], -n[2]};
        for (const scheme_t& k : kSchemes) {
          double F[5], G[5];
          k.flux(L, R, n.data(), F);
          k.flux(R, L, m, G);
          for (int c = 0; c < 5; ++c)
            EXPECT_NEAR(F[c], -G[c], 1e-12 * (scale(L) + scale(R))) << k.name << " component " << c;
        }
      }
    }
}

// Where both sides are supersonic the same way along n, every scheme is the
// Euler flux of the upwind side, whatever the other side holds (the
// AUSM-DV components, reordered from the species layout, included).
TEST(FlxEqb, SupersonicFacesTakeTheUpwindSide)
{
  const gas_t& g = kGases[1];
  const double n[3] = {0.0, 0.0, 1.0};
  for (double sign : {1.0, -1.0}) {
    const flx_mf_state_t a = g.state(1.0, 2.0e6 + 1.0e5, 20.0, 0.0, sign * 1200.0);
    const flx_mf_state_t b = g.state(0.3, 2.0e6 + 2.0e5, 50.0, -40.0, sign * 1500.0);
    ASSERT_GT(std::fabs(a.w), 3.0 * std::fmax(a.c, b.c));
    const flx_mf_state_t& L = sign > 0.0 ? a : b;
    const flx_mf_state_t& R = sign > 0.0 ? b : a;
    const flx_mf_state_t& up = sign > 0.0 ? L : R;
    double E[5];
    flux_test::euler_flux(up, n, 0.0, E);
    for (const scheme_t& k : kSchemes) {
      if (std::string(k.name) == "steger") continue;  // its smoothed split leaks a little downwind
      double F[5];
      k.flux(L, R, n, F);
      for (int c = 0; c < 5; ++c) EXPECT_NEAR(F[c], E[c], 1e-12 * scale(up)) << k.name << " component " << c;
    }
  }
}

TEST(FlxEqb, WallFluxCarriesOnlyThePressure)
{
  const gas_t& g = kGases[2];
  const flx_mf_state_t L = g.state(1.0, 2.0e5, 300.0, -20.0, 10.0), R = g.state(0.5, 4.0e5, -300.0, 20.0, 7.0);
  const double n[3] = {0.48, -0.6, 0.64};
  double F[5];
  flx_eqb_conv_wall(L, R, n, F);
  EXPECT_EQ(F[0], 0.0);
  EXPECT_EQ(F[4], 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(F[1 + i], 0.5 * (L.p + R.p) * n[i]);
}

// ---- diffusive kernels ------------------------------------------------------------------

// A molecular model of the face state: mu and ka linear in T, pressure-free.
double test_mu_pT(const eos_t*, const molecular_t*, double p, double T) { return 1e-5 + 1e-8 * T + 0.0 * p; }
double test_ka_pT(const eos_t*, const molecular_t*, double, double T) { return 0.02 + 5e-5 * T; }

class FlxEqbDiff : public testing::Test {
 protected:
  void SetUp() override
  {
    std::memset(&m_, 0, sizeof m_);
    m_.mu_pT = test_mu_pT;
    m_.ka_pT = test_ka_pT;
    w_ = zone_worker_t{};
    w_.molecular = &m_;
    w_.pack = rec_.pack.get();
    system_.model = sys_uns_model_defaults();
    w_.system = &system_;
    // Two cells either side of a face in the y direction: u = a y, T = T0 + b y.
    const double y[2] = {-0.01, 0.02};
    for (int c = 0; c < 2; ++c) {
      rec_.cell(ZONE_SLOT_P)[c] = 1e5 + 100.0 * c;
      rec_.cell(ZONE_SLOT_T)[c] = T0_ + b_ * y[c];
      rec_.cell(ZONE_SLOT_U)[c] = a_ * y[c];
      rec_.cell(ZONE_SLOT_V)[c] = 0.0;
      rec_.cell(ZONE_SLOT_W)[c] = 0.0;
    }
    rec_.face_geometry(ZONE_FACE_Z)[0] = 1.0;
  }
  flux_test::slot_record_t rec_{2};
  molecular_t m_;
  zone_worker_t w_;
  system_t system_{};  // the system the kernels run for: its physics hooks
  const double a_ = 300.0, b_ = 2000.0, T0_ = 400.0;
};

TEST_F(FlxEqbDiff, ShearAndConductionLayerGivesItsClosedForm)
{
  const double n[3] = {0.0, 1.0, 0.0};
  const double gu[3] = {0.0, a_, 0.0}, gv[3] = {0.0, 0.0, 0.0}, gT[3] = {0.0, b_, 0.0};
  const double p = 1e5 + 50.0, T = T0_ + b_ * 0.005, u = a_ * 0.005;
  const double mu = test_mu_pT(nullptr, nullptr, p, T), ka = test_ka_pT(nullptr, nullptr, p, T);
  double F[5];
  EXPECT_EQ(flx_eqb_diff_laminar(&w_, 0, 1, 0, gu, gv, gv, gT, n, nullptr, F), 1);
  const double expected[5] = {0.0, mu * a_, 0.0, 0.0, u * mu * a_ + ka * b_};
  for (int c = 0; c < 5; ++c) EXPECT_NEAR(F[c], expected[c], 1e-12 * std::fabs(expected[4])) << c;

  // The eddy-viscosity form adds the face's eddy viscosity and turbulent
  // conductivity.
  const double mu_t = 3.0 * mu, k_t = 0.5 * ka;
  rec_.cell(ZONE_SLOT_FACE_MU_T)[0] = mu_t;
  rec_.cell(ZONE_SLOT_FACE_K_T)[0] = k_t;
  EXPECT_EQ(flx_eqb_diff_trb_dnu(&w_, 0, 1, 0, gu, gv, gv, gT, n, nullptr, F), 1);
  const double turbulent[5] = {0.0, (mu + mu_t) * a_, 0.0, 0.0, u * (mu + mu_t) * a_ + (ka + k_t) * b_};
  for (int c = 0; c < 5; ++c) EXPECT_NEAR(F[c], turbulent[c], 1e-12 * std::fabs(turbulent[4])) << c;

  // A face that keeps its own viscosity (slot) is read from it.
  rec_.cell(ZONE_SLOT_FACE_MU)[0] = 2.0 * mu;
  EXPECT_EQ(flx_eqb_diff_laminar(&w_, 0, 1, 0, gu, gv, gv, gT, n, nullptr, F), 1);
  EXPECT_NEAR(F[1], 2.0 * mu * a_, 1e-12 * mu * a_);
}

double test_mu(const eos_t*, const molecular_t*, double, double p, double T) { return test_mu_pT(nullptr, nullptr, p, T); }

// The k-omega form (TNT) on the perfect gas: the eddy viscosity rho_f k_f /
// omega_f of the face's means in the shear, cp mu_t / 0.9 in the
// conduction and -2/3 rho_f k_f in the normal stress, the perfect gas's
// turbulent flux written out; without a turbulence system in the
// designation nothing is added to the energy and the kernel says so.
TEST_F(FlxEqbDiff, KOmegaFormIsThePerfectGasTurbulentFlux)
{
  eos_t gas = flux_test::ideal_gas(1.4, 287.0, 0.0);
  gas.cp_fn = eos_ideal_gas_cp;
  m_.mu = test_mu;
  w_.eos = &gas;
  zone_t zone{};
  w_.zone = &zone;
  w_.designation = PARALLEL_SOLVER_FV;
  const double r[2] = {1.1, 0.9}, k[2] = {2.0, 3.0}, omega[2] = {900.0, 1500.0};
  for (int c = 0; c < 2; ++c) {
    rec_.cell(ZONE_SLOT_R)[c] = r[c];
    rec_.cell(ZONE_SLOT_K)[c] = k[c];
    rec_.cell(ZONE_SLOT_OMEGA)[c] = omega[c];
  }
  const double n[3] = {0.0, 1.0, 0.0};
  const double gu[3] = {0.0, a_, 0.0}, gv[3] = {0.0, 0.0, 0.0}, gT[3] = {0.0, b_, 0.0};
  const double p = 1e5 + 50.0, T = T0_ + b_ * 0.005, u = a_ * 0.005;
  const double rf = 1.0, kf = 2.5, wf = 1200.0;
  const double mu = test_mu_pT(nullptr, nullptr, p, T), ka = test_ka_pT(nullptr, nullptr, p, T);
  const double mu_t = rf * kf / wf, k_t = gas.cp * mu_t / 0.9;
  double F[5];
  testing::internal::CaptureStderr();
  EXPECT_EQ(flx_eqb_diff_trb_kw(&w_, 0, 1, 0, gu, gv, gv, gT, n, nullptr, F), 0);
  testing::internal::GetCapturedStderr();
  const double tau_yy = -2.0 / 3.0 * rf * kf;
  const double expected[5] = {0.0, (mu + mu_t) * a_, tau_yy, 0.0, u * (mu + mu_t) * a_ + (ka + k_t) * b_};
  for (int c = 0; c < 5; ++c) EXPECT_NEAR(F[c], expected[c], 1e-12 * std::fabs(expected[4])) << c;
}

TEST_F(FlxEqbDiff, SpalartAllmarasWallFunctionFormReportsAndFails)
{
  double F[5] = {7.0, 7.0, 7.0, 7.0, 7.0};
  const double gT[3] = {0.0, b_, 0.0}, n[3] = {0.0, 1.0, 0.0};
  testing::internal::CaptureStderr();
  EXPECT_EQ(flx_eqb_diff_trb_dnu_wf(&w_, 0, 0, gT, n, F), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("flx_eqb_diff && flx_eqb_diff_trb_dnu_wf"), std::string::npos) << err;
  for (double f : F) EXPECT_EQ(f, 7.0);
}

}  // namespace
