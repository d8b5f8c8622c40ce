// Mean-flow diffusive face fluxes and axisymmetric sources through their
// named kernels on zone slots: Couette flow with the Sutherland laws, stress-
// free motions, two-dimensional masks, the axisymmetric hoop term, the
// turbulent forms and the radial-momentum balance of a closed cell.
#include <gtest/gtest.h>

#include "flux/flx_mf_diff.h"
#include "flux_fixture.h"
#include "gas/molecular.h"
#include "numerics/axis.h"
#include "core/system_list.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"

namespace {

using namespace flux_test;

// Sutherland coefficients of air (the coefficient form's preset values).
molecular_t sutherland()
{
  molecular_t m;
  std::memset(&m, 0, sizeof m);
  m.cmu[1] = 1.458e-6;
  m.cmu[2] = 110.4;
  m.cka[1] = 2.495e-3;
  m.cka[2] = 194.0;
  m.mu = molecular_mu_sutherland;
  m.ka = molecular_ka_sutherland;
  return m;
}

molecular_t prandtl(double pr)
{
  molecular_t m = sutherland();
  m.prandtl = pr;
  m.ka = molecular_ka_prandtl;
  return m;
}

// Two cells (0, 1) and one face (0) of zone slots.
class FlxMfDiff : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved_axis_ = g_axis_active;
    system_.model = sys_uns_model_defaults();
    ctx_.system = &system_;
    gas_ = ideal_gas(1.4, 287.0, 0.0);
    mol_ = sutherland();
    ctx_.eos = &gas_;
    ctx_.molecular = &mol_;
    ctx_.pack = slots_.pack.get();
    set_cell(0, 1.2, 1e5, 300.0, 10.0, 2.0, -1.0);
    set_cell(1, 1.0, 0.9e5, 310.0, 14.0, 4.0, 3.0);
    slots_.cell(ZONE_SLOT_FACE_MU)[0] = mol_.mu(&gas_, &mol_, 1.1, 0.95e5, 305.0);
    slots_.face_geometry(ZONE_FACE_Z)[0] = 2.0;
  }
  void TearDown() override
  {
    g_axis_active = saved_axis_;
  }
  void set_cell(std::uint32_t c, double r, double p, double T, double u, double v, double w)
  {
    slots_.cell(ZONE_SLOT_R)[c] = r;
    slots_.cell(ZONE_SLOT_P)[c] = p;
    slots_.cell(ZONE_SLOT_T)[c] = T;
    slots_.cell(ZONE_SLOT_U)[c] = u;
    slots_.cell(ZONE_SLOT_V)[c] = v;
    slots_.cell(ZONE_SLOT_W)[c] = w;
  }
  double mu() { return slots_.cell(ZONE_SLOT_FACE_MU)[0]; }
  double mean(std::uint32_t slot) { return 0.5 * (slots_.cell(slot)[0] + slots_.cell(slot)[1]); }
  void set_2d_without(int axis)
  {
    for (int a = 0; a < 3; ++a) g_axis_active.axis[a] = a != axis;
    g_axis_active.xy = axis != 0 && axis != 1;
    g_axis_active.xz = axis != 0 && axis != 2;
    g_axis_active.yz = axis != 1 && axis != 2;
  }

  axis_active_t saved_axis_;
  system_t system_{};  // the system the kernels run for: its physics hooks
  eos_t gas_;
  molecular_t mol_;
  slot_record_t slots_{2};
  zone_worker_t ctx_{};
  const double d_[3] = {1e30, -7.0, NAN};  // the centroid offset is not read
};

TEST_F(FlxMfDiff, CouetteFlowGivesTheShearStressAndHeatFlux)
{
  const double s = 250.0, dTdy = -40.0;
  const double gu[3] = {0, s, 0}, gv[3] = {0, 0, 0}, gw[3] = {0, 0, 0}, gT[3] = {0, dTdy, 0};
  const double n[3] = {0, 1, 0};
  double F[5];
  ASSERT_EQ(flx_mf_diff_laminar(&ctx_, 0, 1, 0, gu, gv, gw, gT, n, d_, F), 1);
  // Sutherland laws at the face means written out.
  const double T = mean(ZONE_SLOT_T);
  const double mu_f = 1.458e-6 * std::pow(305.0, 1.5) / (305.0 + 110.4);
  const double lambda = 2.495e-3 * std::pow(T, 1.5) / (T + 194.0);
  EXPECT_NEAR(mu(), mu_f, 1e-15);
  EXPECT_EQ(F[0], 0.0);
  EXPECT_NEAR(F[1], mu_f * s, 1e-12);
  EXPECT_NEAR(F[2], 0.0, 1e-15);
  EXPECT_NEAR(F[3], 0.0, 1e-15);
  EXPECT_NEAR(F[4], mean(ZONE_SLOT_U) * mu_f * s + lambda * dTdy, 1e-10);
}

TEST_F(FlxMfDiff, UniformFlowDilatationAndRigidRotationAreStressFree)
{
  double n[3] = {0.3, -0.5, 0.8};
  normalise(n);
  const double a = 3.5, w[3] = {1.5, -2.0, 0.7};  // dilatation rate, angular velocity
  struct field_t {
    const char* name;
    double gu[3], gv[3], gw[3];
  };
  // Gradients of u = omega x x: du/dy = -w_z, du/dz = w_y, dv/dx = w_z, ...
  const field_t fields[] = {
      {"uniform", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"dilatation", {a, 0, 0}, {0, a, 0}, {0, 0, a}},
      {"rotation", {0, -w[2], w[1]}, {w[2], 0, -w[0]}, {-w[1], w[0], 0}},
  };
  const double gT[3] = {0, 0, 0};
  for (const auto& f : fields) {
    double F[5];
    flx_mf_diff_laminar(&ctx_, 0, 1, 0, f.gu, f.gv, f.gw, gT, n, d_, F);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(F[k], 0.0, 1e-15) << f.name << " " << k;
    flx_mf_diff_trb(&ctx_, 0, 1, 0, f.gu, f.gv, 0.3, 2.0, 0.0, f.gw, gT, n, d_, F);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(F[k], 0.0, 1e-13) << f.name << " eddy viscosity " << k;
  }
}

TEST_F(FlxMfDiff, MissingAxisMasksItsStresses)
{
  set_2d_without(2);
  const double gu[3] = {1, 2, 3}, gv[3] = {4, 5, 6}, gw[3] = {7, 8, 9}, gT[3] = {1, 1, 1};
  double n[3] = {0.5, 0.5, 0.7};
  normalise(n);
  double F[5], G[5];
  flx_mf_diff_laminar(&ctx_, 0, 1, 0, gu, gv, gw, gT, n, d_, F);
  EXPECT_EQ(F[3], 0.0);
  // The other components are those of the in-plane stresses alone.
  const double m = mu(), div = 1 + 5 + 9;
  const double txx = 2 * m * 1 - 2.0 / 3.0 * m * div, tyy = 2 * m * 5 - 2.0 / 3.0 * m * div, txy = m * (2 + 4);
  EXPECT_NEAR(F[1], txx * n[0] + txy * n[1], 1e-15);
  EXPECT_NEAR(F[2], txy * n[0] + tyy * n[1], 1e-15);
  // And tau_zz does not reach the energy: w_f multiplies F3 = 0.
  flx_mf_diff_trb(&ctx_, 0, 1, 0, gu, gv, 0.0, 0.0, 5.0, gw, gT, n, d_, G);
  EXPECT_EQ(G[3], 0.0);
}

TEST_F(FlxMfDiff, AxisymmetricHoopTermEntersTheDivergence)
{
  // Axis x, radius z, y missing; w_f = 2 at z = 4: div = 0.5.
  set_2d_without(1);
  system_.model.phys.hoop = sys_uns_axisymmetric_ratio;
  set_cell(0, 1.2, 1e5, 300.0, 0.0, 0.0, 2.0);
  set_cell(1, 1.0, 0.9e5, 310.0, 0.0, 0.0, 2.0);
  slots_.face_geometry(ZONE_FACE_Z)[0] = 4.0;
  const double zero[3] = {0, 0, 0};
  double n[3] = {0.6, 0.0, 0.8};
  double F[5];
  flx_mf_diff_laminar(&ctx_, 0, 1, 0, zero, zero, zero, zero, n, d_, F);
  const double t = -1.0 / 3.0 * mu();  // -2/3 mu div
  EXPECT_NEAR(F[1], t * n[0], 1e-18);
  EXPECT_EQ(F[2], 0.0);
  EXPECT_NEAR(F[3], t * n[2], 1e-18);
  EXPECT_NEAR(F[4], 2.0 * t * n[2], 1e-18);
  // With w_f = 0 the flux is the plane one.
  set_cell(0, 1.2, 1e5, 300.0, 0.0, 0.0, 0.0);
  set_cell(1, 1.0, 0.9e5, 310.0, 0.0, 0.0, 0.0);
  flx_mf_diff_laminar(&ctx_, 0, 1, 0, zero, zero, zero, zero, n, d_, F);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(F[k], 0.0);
}

TEST_F(FlxMfDiff, SymmetryFaceOnTheAxisHasAFiniteFlux)
{
  set_2d_without(1);
  system_.model.phys.hoop = sys_uns_axisymmetric_ratio;
  // Mirrored radial velocity across the axis: w_f = 0 at z = 0.
  set_cell(0, 1.2, 1e5, 300.0, 5.0, 0.0, 3.0);
  set_cell(1, 1.2, 1e5, 300.0, 5.0, 0.0, -3.0);
  slots_.face_geometry(ZONE_FACE_Z)[0] = 0.0;
  const double gu[3] = {1, 0, 2}, gv[3] = {0, 0, 0}, gw[3] = {0.5, 0, 3}, gT[3] = {0, 0, 4};
  const double n[3] = {0, 0, -1};
  double F[5];
  flx_mf_diff_laminar(&ctx_, 0, 1, 0, gu, gv, gw, gT, n, d_, F);
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(std::isfinite(F[k])) << k;
}

TEST_F(FlxMfDiff, TurbulentFormsReduceAndAddTheirParts)
{
  double n[3] = {0.2, 0.9, -0.3};
  normalise(n);
  const double gu[3] = {10, -20, 5}, gv[3] = {3, 7, -2}, gw[3] = {-4, 1, 6}, gT[3] = {50, -30, 20};
  double F[5], G[5];
  flx_mf_diff_laminar(&ctx_, 0, 1, 0, gu, gv, gw, gT, n, d_, F);
  flx_mf_diff_trb(&ctx_, 0, 1, 0, gu, gv, 0.0, 0.0, 0.0, gw, gT, n, d_, G);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(F[k], G[k]) << k;

  // The named k-omega and eddy-viscosity kernels read mu_t, k_t and k.
  slots_.cell(ZONE_SLOT_FACE_MU_T)[0] = 4e-4;
  slots_.cell(ZONE_SLOT_FACE_K_T)[0] = 0.3;
  slots_.cell(ZONE_SLOT_K)[0] = 20.0;
  slots_.cell(ZONE_SLOT_K)[1] = 30.0;
  flx_mf_diff_trb_kw(&ctx_, 0, 1, 0, gu, gv, gw, gT, n, d_, F);
  flx_mf_diff_trb(&ctx_, 0, 1, 0, gu, gv, 4e-4, 0.3, 25.0, gw, gT, n, d_, G);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(F[k], G[k]) << k;
  flx_mf_diff_trb_dnu(&ctx_, 0, 1, 0, gu, gv, gw, gT, n, d_, F);
  flx_mf_diff_trb(&ctx_, 0, 1, 0, gu, gv, 4e-4, 0.3, 0.0, gw, gT, n, d_, G);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(F[k], G[k]) << k;

  // Uniform flow: k-omega leaves the isotropic part -2/3 rho k n.
  const double zero[3] = {0, 0, 0};
  flx_mf_diff_trb_kw(&ctx_, 0, 1, 0, zero, zero, zero, zero, n, d_, F);
  const double iso = -2.0 / 3.0 * mean(ZONE_SLOT_R) * 25.0;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(F[1 + i], iso * n[i], 1e-12);
  EXPECT_NEAR(F[4], iso * (mean(ZONE_SLOT_U) * n[0] + mean(ZONE_SLOT_V) * n[1] + mean(ZONE_SLOT_W) * n[2]), 1e-10);
}

TEST_F(FlxMfDiff, PrandtlLawConductsWithTheMolecularViscosity)
{
  mol_ = prandtl(0.72);
  const double k_t = 0.05, mu_t = 3e-3;
  const double zero[3] = {0, 0, 0}, gT[3] = {0, 0, 100.0}, n[3] = {0, 0, 1};
  double F[5];
  flx_mf_diff_trb(&ctx_, 0, 1, 0, zero, zero, mu_t, k_t, 0.0, zero, gT, n, d_, F);
  EXPECT_NEAR(F[4], (gas_.cp * mu() / 0.72 + k_t) * 100.0, 1e-10);
}

// ---- axisymmetric sources ---------------------------------------------------

class FlxMfAxi : public FlxMfDiff {
 protected:
  void SetUp() override
  {
    FlxMfDiff::SetUp();
    system_.model.phys.hoop = sys_uns_axisymmetric_ratio;
    slots_.cell(ZONE_CELL_Z)[0] = 0.5;  // radius of the cell centroid
    slots_.cell(ZONE_SLOT_MU)[0] = 2e-5;
    slots_.cell(ZONE_SLOT_MU_T)[0] = 8e-4;
    slots_.cell(ZONE_SLOT_K)[0] = 12.0;
    for (std::uint32_t g = ZONE_SLOT_GRAD_U; g <= ZONE_SLOT_GRAD_W + 2; ++g) slots_.cell(g)[0] = 0.0;
  }
  // Every source with a sentinel in the untouched components.
  struct sources_t {
    double inviscid, laminar, kw, dnu;
  };
  sources_t sources()
  {
    sources_t s;
    double* out[4] = {&s.inviscid, &s.laminar, &s.kw, &s.dnu};
    void (*const fns[4])(zone_worker_t*, std::uint32_t, double*) = {
        flx_mf_axi_sorc_inviscid, flx_mf_axi_sorc_laminar, flx_mf_axi_sorc_trb_kw, flx_mf_axi_sorc_trb_dnu};
    for (int i = 0; i < 4; ++i) {
      double S[5] = {-1, -2, -3, -4, -5};
      fns[i](&ctx_, 0, S);
      EXPECT_EQ(S[0], -1);
      EXPECT_EQ(S[1], -2);
      EXPECT_EQ(S[2], -3);
      EXPECT_EQ(S[4], -5);
      *out[i] = S[3];
    }
    return s;
  }
};

TEST_F(FlxMfAxi, RestAndAxialFlowGiveThePressure)
{
  set_cell(0, 1.2, 1e5, 300.0, 0.0, 0.0, 0.0);
  sources_t s = sources();
  EXPECT_EQ(s.inviscid, 1e5);
  EXPECT_EQ(s.laminar, 1e5);
  EXPECT_NEAR(s.kw, 1e5 + 2.0 / 3.0 * 1.2 * 12.0, 1e-9);
  EXPECT_EQ(s.dnu, 1e5);
  set_cell(0, 1.2, 1e5, 300.0, 80.0, 0.0, 0.0);
  s = sources();
  EXPECT_EQ(s.laminar, 1e5);
  EXPECT_NEAR(s.kw, 1e5 + 2.0 / 3.0 * 1.2 * 12.0, 1e-9);
  EXPECT_EQ(s.dnu, 1e5);
}

TEST_F(FlxMfAxi, RadialExpansionRemovesTheHoopStress)
{
  const double c = 40.0, r = 0.5;
  set_cell(0, 1.2, 1e5, 300.0, 0.0, 0.0, c * r);
  slots_.cell(ZONE_SLOT_GRAD_W + 2)[0] = c;
  const sources_t s = sources();
  EXPECT_NEAR(s.laminar, 1e5 - 2.0 / 3.0 * 2e-5 * c, 1e-9);
  EXPECT_NEAR(s.dnu, 1e5 - 2.0 / 3.0 * (2e-5 + 8e-4) * c, 1e-9);
  EXPECT_NEAR(s.kw, 1e5 - 2.0 / 3.0 * (2e-5 + 8e-4) * c + 2.0 / 3.0 * 1.2 * 12.0, 1e-9);
  EXPECT_EQ(s.inviscid, 1e5);
}

// The source of a cell in uniform pressure balances the pressure on its
// faces: p V = sum over faces of p n_z A z_face, for any closed cell.
TEST(FlxMfAxiBalance, SourceBalancesTheFacesOfAClosedCell)
{
  const double x[4][3] = {{0.1, 0.2, 0.3}, {1.4, 0.1, 0.5}, {0.3, 1.2, 0.9}, {0.5, 0.4, 2.1}};
  const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
  double centroid[3] = {0, 0, 0};
  for (const auto& v : x)
    for (int i = 0; i < 3; ++i) centroid[i] += 0.25 * v[i];
  // Volume of the tetrahedron: |det(x1 - x0, x2 - x0, x3 - x0)| / 6.
  double e[3][3];
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 3; ++i) e[r][i] = x[r + 1][i] - x[0][i];
  const double volume = std::fabs(e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                                  e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                                  e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0])) /
                        6.0;
  double moment = 0.0;
  for (const auto& f : faces) {
    const double* a = x[f[0]];
    const double* b = x[f[1]];
    const double* c = x[f[2]];
    const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double an[3] = {0.5 * (e1[1] * e2[2] - e1[2] * e2[1]), 0.5 * (e1[2] * e2[0] - e1[0] * e2[2]),
                    0.5 * (e1[0] * e2[1] - e1[1] * e2[0])};  // A n
    const double fc[3] = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
    // Orient outwards.
    const double out = (fc[0] - centroid[0]) * an[0] + (fc[1] - centroid[1]) * an[1] + (fc[2] - centroid[2]) * an[2];
    if (out < 0)
      for (double& v : an) v = -v;
    moment += an[2] * fc[2];
  }
  const double p = 7.3e4;
  eos_t gas = ideal_gas(1.4, 287.0, 0.0);
  slot_record_t slots(1);
  slots.cell(ZONE_SLOT_P)[0] = p;
  zone_worker_t ctx{};
  ctx.eos = &gas;
  ctx.pack = slots.pack.get();
  double S[5] = {0, 0, 0, 0, 0};
  flx_mf_axi_sorc_inviscid(&ctx, 0, S);
  EXPECT_NEAR(S[3] * volume, p * moment, 1e-10 * p * volume);
}

}  // namespace
