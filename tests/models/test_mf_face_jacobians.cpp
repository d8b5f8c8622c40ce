// The convective Jacobian face kernels of the mean-flow system and their
// selector, on one face between two cells: the rules by boundary kind and
// "-convection.noslip.diagonal", the orientation of either side, the
// forwarding to the Jacobian routines, and the no-slip composition D + O S,
// which is the derivative of the flux through the mirrored ghost (checked
// against central differences of van Leer's split flux).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/global_settings.h"
#include "core/march.h"
#include "core/system_list.h"
#include "flux/flux_fixture.h"
#include "flux/flx_mf_ausm.h"
#include "flux/flx_trb_kw.h"
#include "flux/jac_mf.h"
#include "flux/jac_mf_blocks.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/sys_mf.h"
#include "models/sys_mf_implicit.h"
#include "models/sys_mf_viscous_jacobian.h"
#include "numerics/axis.h"
#include "system/phys_table.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone.h"

namespace {

constexpr double kGamma = 1.4, kR = 287.0;

// The perfect gas of the flux tests with the slots these kernels add.
eos_t perfect_gas()
{
  eos_t e = flux_test::ideal_gas(kGamma, kR, 0.0);
  e.constant = eos_ideal_gas_constant;
  e.r = eos_ideal_gas_r;
  e.p_cons = eos_ideal_gas_p_cons;
  e.cp_fn = eos_ideal_gas_cp;
  return e;
}

// A face between cell 0 and cell 1 with the cells' expanded slots.
class FaceJacobians : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved_jacobian_ = g_convection_jacobian;
    saved_precondition_ = g_precondition;
    g_precondition = 0;
    gas_ = perfect_gas();
    zone_ = std::make_unique<zone_t>();
    for (std::uint32_t slot : {0u,   1u,   2u,   5u,   443u, 7u,   12u,  16u,  17u,  18u,  19u,  20u,  21u,  22u,  23u,
                               24u,  28u,  29u,  30u,  516u, 517u, 518u, 519u, 520u, 521u, 522u, 523u, 527u,
                               528u, 4u,   858u, 859u, 860u, 862u, 863u, 864u}) {
      storage_.emplace_back(2, 0.0);
      zone_->stack.cell[slot] = {storage_.back().data(), 1};
    }
    const double n[3] = {0.6, 0.8, 0.0};
    for (int k = 0; k < 3; ++k) geometry_[ZONE_FACE_NX + k] = n[k];
    geometry_[ZONE_FACE_AREA] = geometry_[ZONE_FACE_AREA_WEIGHT] = 1.0;
    zone_->stack.face[ZONE_FACE_X] = {geometry_, 8};
    zone_->stack.face_cell_0 = cells_0_;
    zone_->face_flags.data = face_words_;
    molecular_.ka = [](const eos_t*, const molecular_t*, double, double, double, double) { return 0.026; };
    w_.molecular = &molecular_;
    zone_->stack.face_cell_1 = cells_1_;
    system_.model = sys_uns_model_defaults();
    system_.model.flow.wall_convection_diagonal = 2;
    system_.neq = 5;
    w_.zone = zone_.get();
    w_.pack = &zone_->stack;
    w_.system = &system_;
    w_.eos = &gas_;
  }
  void TearDown() override
  {
    g_convection_jacobian = saved_jacobian_;
    g_precondition = saved_precondition_;
  }

  void set_cell(std::uint32_t c, double r, double u, double v, double w, double p)
  {
    zone_field_t* f = zone_->stack.cell;
    const double E = p / ((kGamma - 1.0) * r) + 0.5 * (u * u + v * v + w * w);
    f[7][c] = r;
    f[516][c] = p;
    f[517][c] = p / (r * kR);
    f[518][c] = u;
    f[519][c] = v;
    f[520][c] = w;
    f[521][c] = E;
    f[522][c] = E + p / r;
    f[523][c] = std::sqrt(kGamma * p / r);
  }

  // The kernel the selector gives for the side sigma, run on the face.
  zone_kernel_f select(std::uint64_t face, std::uint64_t own, std::uint32_t own_type, std::uint64_t other,
                       std::uint32_t other_type)
  {
    return sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_(&w_, face, own, own_type, other, other_type);
  }
  int run(zone_kernel_f kernel, double sigma, double dig[25], double odg[25])
  {
    for (int e = 0; e < 25; ++e) dig[e] = odg[e] = 0.0;
    w_.face_scalar = sigma;
    w_.out_cell_0 = dig;
    w_.out_cell_1 = odg;
    return kernel(&w_, 0, 1);
  }
  const double* normal() const { return geometry_ + ZONE_FACE_NX; }

  eos_t gas_;
  std::unique_ptr<zone_t> zone_;
  std::vector<std::vector<double>> storage_;
  double geometry_[8] = {};
  std::uint32_t cells_0_[1] = {0}, cells_1_[1] = {1};
  std::uint64_t face_words_[1] = {0};
  molecular_t molecular_{};
  system_t system_{};
  zone_worker_t w_{};
  convection_jacobian_e saved_jacobian_;
  std::int32_t saved_precondition_;
};

void expect_equal(const double* a, const double* b, const std::string& what)
{
  for (int e = 0; e < 25; ++e) EXPECT_NEAR(a[e], b[e], 1e-12 * (1.0 + std::fabs(b[e]))) << what << " entry " << e;
}

// Van Leer's split flux of side s (subsonic), p and a from Q.
void split_flux(const double Q[5], const double n[3], int s, double F[5])
{
  const double g = kGamma, r = Q[0];
  const double u[3] = {Q[1] / r, Q[2] / r, Q[3] / r};
  const double q2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const double p = (g - 1.0) * (Q[4] - 0.5 * r * q2);
  const double a = std::sqrt(g * p / r);
  const double M = (u[0] * n[0] + u[1] * n[1] + u[2] * n[2]) / a;
  const double fm = s * r * a * (M + s) * (M + s) / 4.0;
  F[0] = fm;
  for (int k = 0; k < 3; ++k) F[1 + k] = fm * (u[k] + n[k] * (2.0 * s - M) * a / g);
  F[4] = fm * (0.5 * q2 + a * a * (2.0 + 2.0 * s * (g - 1.0) * M - (g - 1.0) * M * M) / (g * g - 1.0));
}

TEST_F(FaceJacobians, SelectionByBoundaryKindAndNoSlipDiagonal)
{
  set_cell(0, 1.2, 80.0, -30.0, 10.0, 1.0e5);
  set_cell(1, 0.9, 60.0, 20.0, -5.0, 0.8e5);
  const std::uint32_t hexa = CELL_TYPE_HEXA, ghost = CELL_TYPE_GHOST;
  // Rows of ghost and halo cells and faces to 2d/axis sides: nothing.
  g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
  EXPECT_EQ(select(0, 0, ghost, 0, hexa), ZONE_KERNEL_NONE);
  EXPECT_EQ(select(0, BCF_NEIG, hexa, 0, hexa), ZONE_KERNEL_NONE);
  EXPECT_EQ(select(0, 0, hexa, BCF_2D_AXIS, ghost), ZONE_KERNEL_NONE);
  // Moving faces with van Leer or Rossow blocks are not supported.
  g_convection_jacobian = CONVECTION_JACOBIAN_VANLEER;
  EXPECT_EQ(select(FACE_FLAG_MOVING, 0, hexa, 0, hexa), SYS_UNS_UNSUPPORTED);
  // Preconditioned HLLC blocks of a moving face have no signal velocities:
  // the selection refuses them (interior and composed no-slip faces), so no
  // kernel ever calls the preconditioned moving routines.
  g_precondition = 1;
  for (const convection_jacobian_e j : {CONVECTION_JACOBIAN_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_DAVIS}) {
    g_convection_jacobian = j;
    EXPECT_EQ(select(FACE_FLAG_MOVING, 0, hexa, 0, hexa), SYS_UNS_UNSUPPORTED);
    system_.model.flow.wall_convection_diagonal = 1;
    EXPECT_EQ(select(FACE_FLAG_MOVING, 0, hexa, BCF_NOSLIP, ghost), SYS_UNS_UNSUPPORTED);
    EXPECT_NE(select(0, 0, hexa, 0, hexa), SYS_UNS_UNSUPPORTED);
    EXPECT_NE(select(0, 0, hexa, 0, hexa), ZONE_KERNEL_NONE);
    system_.model.flow.wall_convection_diagonal = 2;
  }
  g_precondition = 0;

  struct case_t {
    const char* name;
    convection_jacobian_e jacobian;
    std::uint64_t other;
    int diagonal;
    // The expected blocks of the side of cell 0.
    std::function<void(zone_worker_t*, const double*, double*, double*)> expected;
  };
  auto wall = [](zone_worker_t* w, const double* n, double* dig, double* odg) {
    ASSERT_TRUE(jac_mf_conv_wall_dig_r_ru_rv_rw_re(w, 0, 1, n, dig));
    for (int e = 0; e < 25; ++e) odg[e] = 0.0;
  };
  auto hllc = [](zone_worker_t* w, const double* n, double* dig, double* odg) {
    ASSERT_TRUE(jac_mf_conv_dig_odg_hllc_roe(w, 0, 1, n, dig, odg));
  };
  auto hllc_noslip = [](zone_worker_t* w, const double* n, double* dig, double* odg) {
    double D[25], O[25];
    ASSERT_TRUE(jac_mf_conv_dig_hllc_roe(w, 0, 1, n, D));
    ASSERT_TRUE(jac_mf_conv_odg_hllc_roe(w, 0, 1, n, O));
    for (int e = 0; e < 25; ++e) dig[e] = D[e] + ((e % 5 >= 1 && e % 5 <= 3) ? -O[e] : O[e]), odg[e] = 0.0;
  };
  const case_t cases[] = {
      {"impermeable wall", CONVECTION_JACOBIAN_HLLC_ROE, BCF_IMPERMEABLE, 0, wall},
      {"symmetry", CONVECTION_JACOBIAN_VANLEER, BCF_SYMMETRY, 1, wall},
      {"no-slip analytic", CONVECTION_JACOBIAN_HLLC_ROE, BCF_NOSLIP, 2, wall},
      {"no-slip normal", CONVECTION_JACOBIAN_HLLC_ROE, BCF_NOSLIP, 0, hllc},
      {"no-slip implicit", CONVECTION_JACOBIAN_HLLC_ROE, BCF_NOSLIP, 1, hllc_noslip},
      {"interior", CONVECTION_JACOBIAN_HLLC_ROE, 0, 2, hllc},
      {"rossow wall", CONVECTION_JACOBIAN_ROSSOW_LOWMACH, BCF_IMPERMEABLE, 2,
       [](zone_worker_t* w, const double* n, double* dig, double* odg) {
         ASSERT_TRUE(jac_mf_conv_wall_dig_r_u_v_w_p(w, 0, 1, n, dig));
         for (int e = 0; e < 25; ++e) odg[e] = 0.0;
       }},
      {"rossow interior", CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF, 0, 2,
       [](zone_worker_t* w, const double* n, double* dig, double* odg) {
         ASSERT_TRUE(jac_mf_conv_dig_odg_rossow_lowmach(w, 0, 1, n, dig, odg));
       }},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    g_convection_jacobian = c.jacobian;
    system_.model.flow.wall_convection_diagonal = c.diagonal;
    const zone_kernel_f k = select(0, 0, hexa, c.other, c.other ? ghost : hexa);
    ASSERT_NE(k, ZONE_KERNEL_NONE);
    double dig[25], odg[25], want_dig[25], want_odg[25];
    ASSERT_EQ(run(k, +1.0, dig, odg), 1);
    c.expected(&w_, normal(), want_dig, want_odg);
    expect_equal(dig, want_dig, "dig");
    expect_equal(odg, want_odg, "odg");
  }
}

// The AUSM+-up flux's own blocks, which the HLLC choices take with that flux
// under the PETSc marches (with the HLLC blocks a subsonic inlet/outlet tube
// limit-cycled from CFL 20 on): between two equal states they sum to the
// Euler flux's Jacobian (the flux of two equal states is the Euler flux);
// between two states each is the derivative of the flux with the other
// state held (central differences of the flux with a step a hundred times
// larger). The selector gives them to interior and inlet/outlet faces with
// either AUSM flux and keeps the HLLC blocks for the HLLC flux, for
// preconditioned runs and for the point-implicit sweeps (whose six sweeps
// the flux's own blocks do not converge at large CFL numbers).
TEST_F(FaceJacobians, AusmUpBlocksDifferentiateTheFluxAndAreSelectedWithIt)
{
  const convection_flux_e saved_flux = g_convection_flux;
  const time_march_e saved_march = g_time_march;
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  const double* n = normal();
  // Equal states.
  set_cell(0, 1.2, 80.0, -30.0, 10.0, 1.0e5);
  set_cell(1, 1.2, 80.0, -30.0, 10.0, 1.0e5);
  double dig[25], odg[25], sum[25], euler[25];
  ASSERT_EQ(sys_mf_jac_conv_dig_odg_ausm_up(&w_, 0, 1, n, dig, odg), 1);
  const double u[3] = {80.0, -30.0, 10.0};
  const double E = 1.0e5 / ((kGamma - 1.0) * 1.2) + 0.5 * (80.0 * 80.0 + 30.0 * 30.0 + 10.0 * 10.0);
  jac_mf_euler_block(u, E, kGamma, n, 0.0, euler);
  for (int e = 0; e < 25; ++e) sum[e] = dig[e] + odg[e];
  for (int e = 0; e < 25; ++e) EXPECT_NEAR(sum[e], euler[e], 1e-6 * (1.0 + std::fabs(euler[e]))) << "entry " << e;
  // Two states, subsonic along n.
  set_cell(1, 0.9, 60.0, 20.0, -5.0, 0.8e5);
  ASSERT_EQ(sys_mf_jac_conv_dig_odg_ausm_up(&w_, 0, 1, n, dig, odg), 1);
  const flx_ausm_reference_t ref = flx_mf_ausm_reference(flx_mf_settings());
  const auto state = [](const double* q) {
    flx_mf_state_t s;
    s.r = q[0], s.u = q[1] / q[0], s.v = q[2] / q[0], s.w = q[3] / q[0], s.E = q[4] / q[0];
    s.p = (kGamma - 1.0) * (q[4] - 0.5 * (q[1] * q[1] + q[2] * q[2] + q[3] * q[3]) / q[0]);
    s.T = s.p / (s.r * kR), s.H = s.E + s.p / s.r, s.c = std::sqrt(kGamma * s.p / s.r);
    return s;
  };
  double q[2][5];
  for (std::uint32_t c = 0; c < 2; ++c) {
    const zone_field_t* f = zone_->stack.cell;
    q[c][0] = f[7][c];
    for (int k = 0; k < 3; ++k) q[c][1 + k] = f[7][c] * f[518 + k][c];
    q[c][4] = f[7][c] * f[521][c];
  }
  for (int side = 0; side < 2; ++side)
    for (int j = 0; j < 5; ++j) {
      const double h = 1e-4 * std::fabs(q[side][j] == 0.0 ? q[side][0] : q[side][j]);
      double plus[2][5], minus[2][5], Fp[5], Fm[5];
      std::memcpy(plus, q, sizeof q);
      std::memcpy(minus, q, sizeof q);
      plus[side][j] += h;
      minus[side][j] -= h;
      flx_mf_ausm_up(state(plus[0]), state(plus[1]), n, 0.0, ref, Fp);
      flx_mf_ausm_up(state(minus[0]), state(minus[1]), n, 0.0, ref, Fm);
      const double* J = side == 0 ? dig : odg;
      for (int i = 0; i < 5; ++i) {
        const double want = (Fp[i] - Fm[i]) / (2.0 * h);
        EXPECT_NEAR(J[5 * i + j], want, 1e-5 * (1.0 + std::fabs(want))) << "side " << side << " (" << i << ", " << j << ")";
      }
    }
  // Selection.
  const std::uint32_t hexa = CELL_TYPE_HEXA, ghost = CELL_TYPE_GHOST;
  double want_dig[25], want_odg[25];
  ASSERT_EQ(sys_mf_jac_conv_dig_odg_ausm_up(&w_, 0, 1, n, want_dig, want_odg), 1);
  for (const convection_flux_e flux : {CONVECTION_FLUX_AUSM, CONVECTION_FLUX_AUSM_UP})
    for (const convection_jacobian_e j : {CONVECTION_JACOBIAN_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_DAVIS})
      for (const std::uint64_t other : {std::uint64_t{0}, std::uint64_t{BCF_OUTLET}, std::uint64_t{BCF_INLET}}) {
        SCOPED_TRACE(std::to_string(flux) + " " + std::to_string(j) + " " + std::to_string(other));
        g_convection_flux = flux;
        g_convection_jacobian = j;
        ASSERT_EQ(run(select(0, 0, hexa, other, other ? ghost : hexa), +1.0, dig, odg), 1);
        expect_equal(dig, want_dig, "dig");
        expect_equal(odg, want_odg, "odg");
      }
  g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
  double hllc_dig[25], hllc_odg[25];
  ASSERT_TRUE(jac_mf_conv_dig_odg_hllc_roe(&w_, 0, 1, n, hllc_dig, hllc_odg));
  g_convection_flux = CONVECTION_FLUX_HLLC_ROE;
  ASSERT_EQ(run(select(0, 0, hexa, 0, hexa), +1.0, dig, odg), 1);
  expect_equal(dig, hllc_dig, "hllc flux");
  g_convection_flux = CONVECTION_FLUX_AUSM;
  g_precondition = 1;
  ASSERT_EQ(run(select(0, 0, hexa, 0, hexa), +1.0, dig, odg), 1);
  double largest = 0.0;
  for (int e = 0; e < 25; ++e) largest = std::fmax(largest, std::fabs(dig[e] - want_dig[e]));
  EXPECT_GT(largest, 0.0) << "a preconditioned run keeps the preconditioned HLLC blocks";
  g_precondition = 0;
  g_time_march = TIME_MARCH_IMPLICIT_PGS;
  ASSERT_EQ(run(select(0, 0, hexa, 0, hexa), +1.0, dig, odg), 1);
  expect_equal(dig, hllc_dig, "point-implicit sweeps");
  g_time_march = saved_march;
  g_convection_flux = saved_flux;
}

// The side of the face's second cell: its own cell is cell 1 and the normal
// is reversed.
TEST_F(FaceJacobians, SecondSideTakesTheSecondCellAndTheReversedNormal)
{
  set_cell(0, 1.2, 80.0, -30.0, 10.0, 1.0e5);
  set_cell(1, 0.9, 60.0, 20.0, -5.0, 0.8e5);
  const double* n = normal();
  const double m[3] = {-n[0], -n[1], -n[2]};
  for (convection_jacobian_e jac : {CONVECTION_JACOBIAN_HLLC_DAVIS, CONVECTION_JACOBIAN_VANLEER}) {
    g_convection_jacobian = jac;
    const zone_kernel_f k = select(0, 0, CELL_TYPE_HEXA, 0, CELL_TYPE_HEXA);
    double dig[25], odg[25], want_dig[25], want_odg[25];
    ASSERT_EQ(run(k, -1.0, dig, odg), 1);
    if (jac == CONVECTION_JACOBIAN_VANLEER)
      ASSERT_TRUE(jac_mf_conv_dig_odg_vanleer(&w_, 1, 0, m, want_dig, want_odg));
    else
      ASSERT_TRUE(jac_mf_conv_dig_odg_hllc_davis(&w_, 1, 0, m, want_dig, want_odg));
    expect_equal(dig, want_dig, "dig");
    expect_equal(odg, want_odg, "odg");
  }
  // A moving face forwards the face index: the grid velocity enters.
  g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
  for (int k = 0; k < 3; ++k) zone_->stack.cell[862 + k][0] = 10.0 * (k + 1);
  const zone_kernel_f k = select(FACE_FLAG_MOVING, 0, CELL_TYPE_HEXA, 0, CELL_TYPE_HEXA);
  double dig[25], odg[25], want_dig[25], want_odg[25];
  ASSERT_EQ(run(k, -1.0, dig, odg), 1);
  ASSERT_TRUE(jac_mf_conv_dig_odg_hllc_roe_dof(&w_, 1, 0, 0, m, want_dig, want_odg));
  expect_equal(dig, want_dig, "moving dig");
  expect_equal(odg, want_odg, "moving odg");
  // A moving no-slip face composes the moving blocks: D + O S.
  system_.model.flow.wall_convection_diagonal = 1;
  const zone_kernel_f noslip = select(FACE_FLAG_MOVING, 0, CELL_TYPE_HEXA, BCF_NOSLIP, CELL_TYPE_GHOST);
  ASSERT_EQ(run(noslip, 1.0, dig, odg), 1);
  double D[25], O[25];
  ASSERT_TRUE(jac_mf_conv_dig_hllc_roe_dof(&w_, 0, 1, 0, n, D));
  ASSERT_TRUE(jac_mf_conv_odg_hllc_roe_dof(&w_, 0, 1, 0, n, O));
  for (int e = 0; e < 25; ++e) want_dig[e] = D[e] + ((e % 5 >= 1 && e % 5 <= 3) ? -O[e] : O[e]);
  expect_equal(dig, want_dig, "moving no-slip dig");
  for (int e = 0; e < 25; ++e) EXPECT_EQ(odg[e], 0.0);
}

// With the ghost holding the mirrored state S Q (velocity reversed), the
// no-slip composition D + O S is d/dQ [F+(Q) + F-(S Q)].
TEST_F(FaceJacobians, NoSlipCompositionIsTheDerivativeThroughTheMirroredGhost)
{
  g_convection_jacobian = CONVECTION_JACOBIAN_VANLEER;
  system_.model.flow.wall_convection_diagonal = 1;
  const double r = 1.1, u = 70.0, v = -40.0, w = 25.0, p = 0.9e5;
  set_cell(0, r, u, v, w, p);
  set_cell(1, r, -u, -v, -w, p);
  const zone_kernel_f k = select(0, 0, CELL_TYPE_HEXA, BCF_NOSLIP, CELL_TYPE_GHOST);
  double dig[25], odg[25];
  ASSERT_EQ(run(k, +1.0, dig, odg), 1);
  const double* n = normal();
  const double Q[5] = {r, r * u, r * v, r * w, p / (kGamma - 1.0) + 0.5 * r * (u * u + v * v + w * w)};
  double J[25];
  for (int j = 0; j < 5; ++j) {
    const double h = 1e-6 * (std::fabs(Q[j]) + 1.0);
    double F[2][5];
    for (int s = 0; s < 2; ++s) {
      double X[5];
      std::memcpy(X, Q, sizeof X);
      X[j] += s == 0 ? h : -h;
      const double mirrored[5] = {X[0], -X[1], -X[2], -X[3], X[4]};
      double Fp[5], Fm[5];
      split_flux(X, n, +1, Fp);
      split_flux(mirrored, n, -1, Fm);
      for (int i = 0; i < 5; ++i) F[s][i] = Fp[i] + Fm[i];
    }
    for (int i = 0; i < 5; ++i) J[5 * i + j] = (F[0][i] - F[1][i]) / (2.0 * h);
  }
  for (int e = 0; e < 25; ++e) EXPECT_NEAR(dig[e], J[e], 1e-6 * (1.0 + std::fabs(J[e]))) << e;
  for (int e = 0; e < 25; ++e) EXPECT_EQ(odg[e], 0.0);
}

// --- Diffusive face kernels ------------------------------------------------------

// Cell centres at x_0 = 0 and x_1 = (0.3, 0.1, 0.05), the face centre between
// them, a linear field of u, v, w, T with its exact gradients stored in both
// cells, and face viscosities.
class ViscousFaceJacobians : public FaceJacobians {
 protected:
  void SetUp() override
  {
    FaceJacobians::SetUp();
    g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
    const double x1[3] = {0.3, 0.1, 0.05};
    for (int k = 0; k < 3; ++k) {
      zone_->stack.cell[k][0] = 0.0;
      zone_->stack.cell[k][1] = x1[k];
      geometry_[ZONE_FACE_X + k] = 0.4 * x1[k];
    }
    set_cell(0, 1.2, 80.0, -30.0, 10.0, 1.0e5);
    set_cell(1, 0.9, 60.0, 20.0, -5.0, 0.8e5);
    for (int q = 0; q < 4; ++q)
      for (int k = 0; k < 3; ++k)
        for (std::uint32_t c = 0; c < 2; ++c) zone_->stack.cell[kGrad[q] + k][c] = 10.0 * (q + 1) + k;
    zone_field_t* f = zone_->stack.cell;
    f[860][0] = 1.8e-5;
    f[858][0] = 3.0e-4;
    f[859][0] = 0.4;
    f[527][0] = 20.0;
    f[527][1] = 30.0;
    f[528][0] = 900.0;
    f[528][1] = 500.0;
    f[ZONE_CELL_WALL_DISTANCE][0] = 2.0e-3;
    f[ZONE_CELL_WALL_DISTANCE][1] = 3.0e-3;
    molecular_.mu = [](const eos_t*, const molecular_t*, double, double, double) { return 1.8e-5; };
    system_.face_gradient = 2;
    system_.viscous_model = MF_LAMINAR;
    for (int a = 0; a < 3; ++a) g_axis_active.axis[a] = 1;
  }
  static constexpr std::uint32_t kGrad[4] = {16, 19, 22, 28};

  // The gradients and weight of a side, written out: d from the own centre
  // to the other's, thin layer n D / |n . d| or the stored gradients
  // corrected along d.
  void expected_side(bool thin, double sigma, double G[4][3], double W[3], double* dn)
  {
    const std::uint32_t A = sigma > 0 ? 0 : 1, B = 1 - A;
    const double* nf = normal();
    const double n[3] = {sigma * nf[0], sigma * nf[1], sigma * nf[2]};
    zone_field_t* c = zone_->stack.cell;
    double d[3], fa = 0.0, fb = 0.0, nd = 0.0, dd = 0.0;
    for (int k = 0; k < 3; ++k) {
      d[k] = c[k][B] - c[k][A];
      nd += n[k] * d[k];
      dd += d[k] * d[k];
      fa += n[k] * (geometry_[k] - c[k][A]);
      fb += n[k] * (geometry_[k] - c[k][B]);
    }
    *dn = std::fabs(nd);
    for (int k = 0; k < 3; ++k) W[k] = n[k] / (std::fabs(fa) + std::fabs(fb));
    const std::uint32_t values[4] = {518, 519, 520, 517};
    for (int q = 0; q < 4; ++q) {
      const double D = c[values[q]][B] - c[values[q]][A];
      double m[3], md = 0.0;
      for (int k = 0; k < 3; ++k) m[k] = 0.5 * (c[kGrad[q] + k][A] + c[kGrad[q] + k][B]), md += m[k] * d[k];
      for (int k = 0; k < 3; ++k) G[q][k] = thin ? n[k] * D / *dn : m[k] + (D - md) / dd * d[k];
    }
  }
};

// Each kernel hands its side's gradients and weight (or distance) to the
// Jacobian routines of its model and scheme, for both sides of the face.
TEST_F(ViscousFaceJacobians, KernelsForwardTheGradientsOfTheirMethod)
{
  struct case_t {
    const char* name;
    int face_gradient;  // 0 hasselbacher, 2 thin layer
    int model;
    convection_jacobian_e jacobian;
  };
  const case_t cases[] = {
      {"laminar thin layer", 2, MF_LAMINAR, CONVECTION_JACOBIAN_HLLC_ROE},
      {"laminar hasselbacher", 0, MF_LAMINAR, CONVECTION_JACOBIAN_VANLEER},
      {"k-omega hasselbacher", 0, MF_KW_SST, CONVECTION_JACOBIAN_HLLC_DAVIS},
      {"spalart-allmaras thin layer", 2, MF_SA, CONVECTION_JACOBIAN_HLLC_ROE},
      {"laminar pelto", 2, MF_LAMINAR, CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF},
      {"k-omega rossow", 0, MF_KW_TNT, CONVECTION_JACOBIAN_ROSSOW_LOWMACH},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    system_.face_gradient = c.face_gradient;
    system_.viscous_model = c.model;
    g_convection_jacobian = c.jacobian;
    const zone_kernel_f k =
        sys_uns_compressible_fluid_mean_flow_face_lhs_diff_dig_odg_(&w_, 0, 0, CELL_TYPE_HEXA, 0, CELL_TYPE_HEXA);
    ASSERT_NE(k, ZONE_KERNEL_NONE);
    for (double sigma : {1.0, -1.0}) {
      double dig[25], odg[25], want_dig[25], want_odg[25], G[4][3], W[3], dn;
      ASSERT_EQ(run(k, sigma, dig, odg), 1);
      expected_side(c.face_gradient == 2, sigma, G, W, &dn);
      const std::uint32_t A = sigma > 0 ? 0 : 1, B = 1 - A;
      const double* nf = normal();
      const double n[3] = {sigma * nf[0], sigma * nf[1], sigma * nf[2]};
      const bool rossow = c.jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH;
      const bool pelto = c.jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF;
      w_.face = 0;
      if (c.model == MF_LAMINAR && pelto) {
        jac_mf_diff_dig_laminar_rossow_lowmach_pelto(&w_, A, B, G[0], G[1], G[2], dn, G[3], n, 1, want_dig);
        jac_mf_diff_odg_laminar_rossow_lowmach_pelto(&w_, A, B, G[0], G[1], G[2], dn, G[3], n, want_odg);
      } else if (rossow) {
        jac_mf_diff_dig_trb_kw_rossow_lowmach(&w_, A, B, 0, G[0], G[1], G[2], dn, G[3], n, 1, want_dig);
        jac_mf_diff_odg_trb_kw_rossow_lowmach(&w_, A, B, 0, G[0], G[1], G[2], dn, G[3], n, want_odg);
      } else if (c.model == MF_LAMINAR) {
        jac_mf_diff_dig_laminar(&w_, A, B, G[0], G[1], G[2], W, n, want_dig);
        jac_mf_diff_odg_laminar(&w_, A, B, G[0], G[1], G[2], W, n, want_odg);
      } else if (c.model == MF_SA) {
        jac_mf_diff_dig_trb_dnu(&w_, A, B, 0, G[0], G[1], G[2], W, n, want_dig);
        jac_mf_diff_odg_trb_dnu(&w_, A, B, 0, G[0], G[1], G[2], W, n, want_odg);
      } else {
        // The face's eddy viscosity of the model from the means of the two
        // cells, its conductivity cp mu_t / 0.9, the mean k.
        const double rho = 0.5 * (1.2 + 0.9), k = 25.0, omega = 700.0;
        double mu_t = rho * k / omega;
        if (c.model == MF_KW_SST) {
          const double g[9] = {10.0, 11.0, 12.0, 20.0, 21.0, 22.0, 30.0, 31.0, 32.0};
          mu_t = trb_kw_eddy_viscosity_sst(rho, 1.8e-5, k, omega, 2.5e-3, g, 0.0);
        }
        const double k_t = kGamma * kR / (kGamma - 1.0) * mu_t / 0.9;
        jac_mf_diff_dig_trb(&w_, A, B, 0, G[0], G[1], G[2], W, mu_t, k_t, k, n, want_dig);
        jac_mf_diff_odg_trb_kw(&w_, A, B, 0, G[0], G[1], G[2], W, n, want_odg);
      }
      expect_equal(dig, want_dig, sigma > 0 ? "dig, first side" : "dig, second side");
      expect_equal(odg, want_odg, sigma > 0 ? "odg, first side" : "odg, second side");
    }
  }
}

// The Hasselbacher method falls back on the thin layer at boundary and
// skewed faces only, not beside halo cells; a face with both centres in its
// plane still gets finite blocks; a Rossow owner block on a no-slip face
// drops the stress work.
TEST_F(ViscousFaceJacobians, FallbacksGuardsAndTheNoSlipSwitch)
{
  system_.face_gradient = 0;
  auto block_of = [&](std::uint64_t face, std::uint64_t other, double dig[25]) {
    double odg[25];
    const zone_kernel_f k = sys_uns_compressible_fluid_mean_flow_face_lhs_diff_dig_odg_(
        &w_, face, 0, CELL_TYPE_HEXA, other, other & BCF_NEIG ? CELL_TYPE_HEXA : CELL_TYPE_GHOST);
    ASSERT_NE(k, ZONE_KERNEL_NONE);
    ASSERT_EQ(run(k, 1.0, dig, odg), 1);
  };
  double G[4][3], W[3], dn, thin[25], hassel[25], got[25];
  expected_side(true, 1.0, G, W, &dn);
  w_.face = 0;
  jac_mf_diff_dig_laminar(&w_, 0, 1, G[0], G[1], G[2], W, normal(), thin);
  expected_side(false, 1.0, G, W, &dn);
  jac_mf_diff_dig_laminar(&w_, 0, 1, G[0], G[1], G[2], W, normal(), hassel);
  block_of(FACE_FLAG_BOUNDARY, BCF_IMPERMEABLE, got);
  expect_equal(got, thin, "boundary face");
  block_of(FACE_FLAG_SKEWED, BCF_NEIG, got);
  expect_equal(got, thin, "skewed face");
  block_of(0, BCF_NEIG, got);
  expect_equal(got, hassel, "beside a halo cell");
  // No-slip face, Rossow (primitive) k-omega owner block: the stress work
  // and the turbulent normal stress are off.
  system_.face_gradient = 2;
  system_.viscous_model = MF_KW_TNT;
  g_convection_jacobian = CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF;
  face_words_[0] = FACE_FLAG_BOUNDARY | BCF_NOSLIP;
  block_of(FACE_FLAG_BOUNDARY | BCF_NOSLIP, BCF_NOSLIP, got);
  expected_side(true, 1.0, G, W, &dn);
  double want[25];
  jac_mf_diff_dig_trb_kw_rossow_lowmach_pelto(&w_, 0, 1, 0, G[0], G[1], G[2], dn, G[3], normal(), 0, want);
  expect_equal(got, want, "no-slip owner block");
  face_words_[0] = 0;
  // Both centres in the face plane (n = (0.6, 0.8, 0)): the distances are
  // guarded, the blocks finite, for both schemes.
  const double x1[3] = {0.24, -0.18, 0.05};
  for (int k = 0; k < 3; ++k) zone_->stack.cell[k][1] = x1[k], geometry_[k] = 0.5 * x1[k];
  for (convection_jacobian_e jac : {CONVECTION_JACOBIAN_HLLC_ROE, CONVECTION_JACOBIAN_ROSSOW_LOWMACH}) {
    g_convection_jacobian = jac;
    block_of(0, BCF_NEIG, got);
    for (int e = 0; e < 25; ++e) EXPECT_TRUE(std::isfinite(got[e])) << e;
  }
}

// --- Cell kernels -------------------------------------------------------------------

// The axisymmetric row enters the block as -(dS/dQ) / r_c in row 3 only; the
// dual-time diagonal is 1.5 / dt.
TEST_F(FaceJacobians, AxisymmetricAndDualTimeCellBlocks)
{
  set_cell(0, 1.1, 70.0, 0.0, 25.0, 0.9e5);
  zone_field_t* f = zone_->stack.cell;
  f[ZONE_CELL_Z][0] = 0.4;
  f[ZONE_CELL_VOLUME_WEIGHT][0] = 0.4;
  f[12][0] = 1.8e-5;
  f[443][0] = 2.0e-4;
  const double u[3] = {70.0, 0.0, 25.0};
  struct case_t {
    int model;
    double mu_e;
  };
  // The k-omega flows take mu + mu_t; rho k is the other system's unknown
  // and enters no entry of this block.
  f[527][0] = 40.0;
  for (const case_t& c : {case_t{MF_INVISCID, 0.0}, case_t{MF_LAMINAR, 1.8e-5}, case_t{MF_KW_TNT, 2.18e-4},
                          case_t{MF_KW_SST, 2.18e-4}, case_t{MF_SA, 2.18e-4}}) {
    system_.viscous_model = c.model;
    const zone_kernel_f k = sys_uns_compressible_fluid_mean_flow_cell_lhs_axi_sorc_(&w_, 0, CELL_TYPE_HEXA);
    double A[25] = {}, row[5] = {};
    w_.out_cell = A;
    ASSERT_EQ(k(&w_, 0, 1), 1);
    jac_mf_axi_source_row(1.1, u, kGamma, 0.0, c.mu_e, 0.4, row);
    for (int e = 0; e < 25; ++e) {
      const bool in_row = e >= 15 && e < 20 && e != 17;
      EXPECT_NEAR(A[e], in_row ? -row[e - 15] / 0.4 : 0.0, 1e-12 * (1.0 + std::fabs(row[e % 5]))) << c.model << " " << e;
    }
    EXPECT_NEAR(A[19], -(kGamma - 1.0) / 0.4, 1e-12);
  }
  system_.viscous_model = 4;  // no model of the flow has this word
  EXPECT_EQ(sys_uns_compressible_fluid_mean_flow_cell_lhs_axi_sorc_(&w_, 0, CELL_TYPE_HEXA), SYS_UNS_UNSUPPORTED);
  EXPECT_EQ(sys_uns_compressible_fluid_mean_flow_cell_lhs_axi_sorc_(&w_, BCF_NEIG, CELL_TYPE_HEXA), ZONE_KERNEL_NONE);
  const double saved_dt = g_dt;
  g_dt = 0.5;
  double D[25] = {};
  w_.out_cell = D;
  ASSERT_EQ(sys_uns_mf_cell_lhs_dual(&w_, 0, 1), 1);
  for (int e = 0; e < 25; ++e) EXPECT_EQ(D[e], e % 6 == 0 ? 3.0 : 0.0);
  g_dt = saved_dt;
  w_.out_cell = nullptr;
}

}  // namespace
