// The mean-flow Jacobian blocks against central differences of the fluxes
// they differentiate, written here from their definitions (frozen quantities
// held), with and without a formation enthalpy; the identities between the
// blocks (J+ + J- = A, C = 1/2 M A M^-1, primitive wall = M wall M^-1,
// primitive viscous = M viscous M^-1); the increment maps; the named kernels
// against the pure forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/global_settings.h"
#include "flux/jac_mf.h"
#include "flux_fixture.h"
#include "gas/molecular.h"
#include "numerics/axis.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"

namespace {

using namespace flux_test;
using fn_t = std::function<void(const double x[5], double out[5])>;

// --- States ---------------------------------------------------------------------------
// Non-dimensional states (rho ~ 1, p ~ 1) so that one absolute tolerance
// fits every entry.

struct case_t {
  const char* name;
  double r, u, v, w, p;
  double n[3];  // normalised on use
  // v_n is the normal speed of the face, and only the last row of the table sets it. The van Leer
  // and central tests clear it in their own copy of the state, because the blocks they check are
  // those of a fixed face.
  double gamma, h_f, v_n;
};

// Some tests pick rows by index: the viscous tests take rows 1 and 2, the matrix-free test rows 0
// and 2. Add new states at the end, or those tests change their data without notice. The two
// supersonic rows must stay supersonic along n, not just in speed: the first has u.n = 2.13 /
// 1.005 = 2.12 against a sound speed of 1.08, so M is about 1.96, and the second has M about
// -1.76.
const case_t kCases[] = {
    {"subsonic", 1.0, 0.3, -0.2, 0.1, 1.0, {1, 0.4, -0.3}, 1.4, 0.0, 0.0},
    {"subsonic h_f", 1.1, 0.3, -0.2, 0.1, 0.9, {1, 0.4, -0.3}, 1.4, 0.7, 0.0},
    {"reverse", 0.8, -0.5, 0.3, 0.2, 1.2, {0.2, 1, 0.5}, 1.3, 0.4, 0.0},
    {"supersonic", 1.2, 2.1, 0.3, -0.1, 1.0, {1, 0.1, 0.0}, 1.4, 0.3, 0.0},
    {"supersonic back", 0.9, -2.4, 0.2, 0.1, 1.1, {1, 0.1, 0.2}, 1.4, 0.0, 0.0},
    {"at rest", 1.0, 0.0, 0.0, 0.0, 1.0, {0.3, -0.2, 1}, 1.4, 0.5, 0.0},
    {"moving face", 1.0, 0.4, 0.1, -0.3, 0.8, {0.6, 0.8, 0.0}, 1.35, 0.6, 0.25},
};

// One gas state at a face, with its fields tied to each other. E is the total energy per unit mass
// and includes h_f, and Q[4] is rho E. A test that changes h_f or gamma afterwards has to rebuild
// E and Q[4], or pressure() no longer gives back p.
struct state_t {
  double Q[5], u[3], E, p, c, T;
  double n[3];
  double gamma, h_f, v_n, R;
};

// Only the temperature depends on this value, through T = p / (rho R). The convective tests do not
// feel it.
constexpr double kR = 0.7;  // gas constant of the non-dimensional gas

state_t state_of(const case_t& c)
{
  state_t s;
  for (int i = 0; i < 3; ++i) s.n[i] = c.n[i];
  normalise(s.n);
  s.u[0] = c.u;
  s.u[1] = c.v;
  s.u[2] = c.w;
  s.p = c.p;
  s.gamma = c.gamma;
  s.h_f = c.h_f;
  s.v_n = c.v_n;
  s.R = kR;
  // The formation enthalpy is added per unit mass on top of the thermal and kinetic parts. For
  // "subsonic" this is 1 / (0.4 * 1) + 0.5 * 0.14 + 0 = 2.57; "subsonic h_f" gives 2.045 + 0.07 +
  // 0.7 = 2.815.
  s.E = c.p / ((c.gamma - 1.0) * c.r) + 0.5 * flx_dot(s.u, s.u) + c.h_f;
  s.c = std::sqrt(c.gamma * c.p / c.r);
  s.T = c.p / (c.r * kR);
  s.Q[0] = c.r;
  for (int i = 0; i < 3; ++i) s.Q[1 + i] = c.r * s.u[i];
  s.Q[4] = c.r * s.E;
  return s;
}

double pressure(const double Q[5], double gamma, double h_f)
{
  // Exact inverse of the energy formed in state_of: for "subsonic", 0.4 * (2.57 - 0.07) = 1. As
  // h_f multiplies the density, it enters the derivative of p by rho and by no other component.
  // Q[0] must not be zero.
  return (gamma - 1.0) * (Q[4] - 0.5 * (Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3]) / Q[0] - Q[0] * h_f);
}

// Central differences of f at x: column j = (f(x + h e_j) - f(x - h e_j)) / 2h.
void central(const fn_t& f, const double x[5], double J[25])
{
  for (int j = 0; j < 5; ++j) {
    // The added 1 keeps the step from vanishing where a component is zero, as the momenta of "at
    // rest" are. With x of order one, h is about 2e-6: the truncation error goes with h squared
    // and the rounding error with 1e-16 / h, so both stay below the 1e-8 to 1e-7 the tests allow.
    const double h = 1e-6 * (std::fabs(x[j]) + 1.0);
    double xp[5], xm[5], fp[5], fm[5];
    // Both points start from a fresh copy for each column, so just one component differs from x
    // when f is called.
    std::memcpy(xp, x, sizeof xp);
    std::memcpy(xm, x, sizeof xm);
    xp[j] += h;
    xm[j] -= h;
    f(xp, fp);
    f(xm, fm);
    // Blocks are stored by rows: entry 5 i + j is the derivative of output i with respect to
    // variable j. The multiplications and the row and column checks below rely on this layout.
    for (int i = 0; i < 5; ++i) J[5 * i + j] = (fp[i] - fm[i]) / (2.0 * h);
  }
}

void expect_blocks_near(const double* A, const double* B, double tol, const std::string& what)
{
  // The flat index is turned back into row and column for the message, so e = 13 reports as entry
  // (2, 3). A tolerance of 0 asks for equal values.
  for (int e = 0; e < 25; ++e) EXPECT_NEAR(A[e], B[e], tol) << what << " entry (" << e / 5 << ", " << e % 5 << ")";
}

// C must be a different array from A and B, since its entries are written while rows of A and
// columns of B are still being read. The tests therefore go through a scratch block t for triple
// products.
void multiply(const double* A, const double* B, double* C)
{
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      double s = 0.0;
      for (int k = 0; k < 5; ++k) s += A[5 * i + k] * B[5 * k + j];
      C[5 * i + j] = s;
    }
}

// Primitive variables of a conserved vector and back.
void primitive_of(const double Q[5], double gamma, double h_f, double W[5])
{
  W[0] = Q[0];
  for (int i = 0; i < 3; ++i) W[1 + i] = Q[1 + i] / Q[0];
  W[4] = pressure(Q, gamma, h_f);
}
void conserved_of(const double W[5], double gamma, double h_f, double Q[5])
{
  Q[0] = W[0];
  for (int i = 0; i < 3; ++i) Q[1 + i] = W[0] * W[1 + i];
  // Undoes pressure() for the same gamma and h_f. Passing different constants to the two maps
  // would make M and M^-1 belong to different gases, and their product would no longer be the
  // identity.
  Q[4] = W[4] / (gamma - 1.0) + 0.5 * W[0] * (W[1] * W[1] + W[2] * W[2] + W[3] * W[3]) + W[0] * h_f;
}

// dW/dQ and dQ/dW by central differences of the maps above.
void maps_by_differences(const state_t& s, double M[25], double Minv[25])
{
  // M is differentiated at Q, and the inverse map separately at the matching primitive point.
  // Neither matrix is obtained by inverting the other, so their product is an independent check,
  // good to the differencing error.
  central([&](const double* Q, double* W) { primitive_of(Q, s.gamma, s.h_f, W); }, s.Q, M);
  double W[5];
  primitive_of(s.Q, s.gamma, s.h_f, W);
  central([&](const double* w, double* Q) { conserved_of(w, s.gamma, s.h_f, Q); }, W, Minv);
}

// --- Test-side fluxes -------------------------------------------------------------------

// Euler flux F(Q) - v_n Q through n.
void euler_flux_of(const double Q[5], const state_t& s, double F[5])
{
  // The pressure is worked out again from the Q passed in, not read from s. Reading s.p would
  // freeze it, and the differences would lose every pressure derivative.
  const double p = pressure(Q, s.gamma, s.h_f);
  const double q = (Q[1] * s.n[0] + Q[2] * s.n[1] + Q[3] * s.n[2]) / Q[0];
  F[0] = Q[0] * q;
  for (int i = 0; i < 3; ++i) F[1 + i] = Q[1 + i] * q + p * s.n[i];
  F[4] = (Q[4] + p) * q;
  // The face speed is a constant of the differentiation, so this term takes v_n off each diagonal
  // entry of the Jacobian and changes nothing else.
  for (int k = 0; k < 5; ++k) F[k] -= s.v_n * Q[k];
}

// Van Leer's split flux of side s in the subsonic range, p and a from Q.
void vanleer_flux_of(const double Q[5], const state_t& st, int s, double F[5])
{
  const double g = st.gamma;
  const double r = Q[0];
  const double u[3] = {Q[1] / r, Q[2] / r, Q[3] / r};
  const double p = pressure(Q, g, st.h_f);
  const double a = std::sqrt(g * p / r);
  const double M = flx_dot(u, st.n) / a;
  // The two sides add up to the full mass flux: r a ((M + 1)^2 - (M - 1)^2) / 4 = r a M. At M = 0
  // they are +r a / 4 and -r a / 4, and at M = 1 side +1 carries r a while side -1 carries
  // nothing.
  const double fm = s * r * a * (M + s) * (M + s) / 4.0;
  F[0] = fm;
  // At M = 1 and s = +1 the bracket adds n a / g to the velocity; times r a this is r a^2 / g = p,
  // the pressure of the full momentum flux.
  for (int k = 0; k < 3; ++k) F[1 + k] = fm * (u[k] + st.n[k] * (2.0 * s - M) * a / g);
  // At M = 1 and s = +1 this is g + 1, so a^2 P / (g^2 - 1) becomes a^2 / (g - 1), the static
  // enthalpy without h_f. The split energy flux thus joins the full one at the sonic point.
  const double P = 2.0 + 2.0 * s * (g - 1.0) * M - (g - 1.0) * M * M;
  F[4] = fm * (0.5 * flx_dot(u, u) + a * a * P / (g * g - 1.0) + st.h_f);
}

// Wall flux (0, p n, p v_n).
void wall_flux_of(const double Q[5], const state_t& s, double F[5])
{
  const double p = pressure(Q, s.gamma, s.h_f);
  F[0] = 0.0;
  for (int k = 0; k < 3; ++k) F[1 + k] = p * s.n[k];
  // The energy entry is the work of the pressure on the moving face. It vanishes on a fixed wall,
  // where only the three momentum rows are left.
  F[4] = p * s.v_n;
}

// --- Analytic, wall, maps ------------------------------------------------------------------

TEST(JacMfBlocks, AnalyticBlockIsTheDerivativeOfTheEulerFlux)
{
  for (const case_t& c : kCases) {
    const state_t s = state_of(c);
    double A[25], J[25];
    jac_mf_analytic_block(s.u, s.E, s.gamma, s.h_f, s.n, s.v_n, A);
    central([&](const double* Q, double* F) { euler_flux_of(Q, s, F); }, s.Q, J);
    expect_blocks_near(A, J, 1e-7, c.name);
    // Without h_f and on a fixed face the flux is homogeneous of degree one: A Q = F.
    if (s.h_f != 0.0 || s.v_n != 0.0) continue;
    double F[5];
    // Two rows of the table get this far, "subsonic" and "supersonic back". No differencing is
    // involved, so the tolerance drops from 1e-7 to rounding level.
    euler_flux_of(s.Q, s, F);
    for (int i = 0; i < 5; ++i) {
      double AQ = 0.0;
      for (int j = 0; j < 5; ++j) AQ += A[5 * i + j] * s.Q[j];
      EXPECT_NEAR(AQ, F[i], 1e-12) << c.name;
    }
  }
}

TEST(JacMfBlocks, MapsAreTheDerivativesOfThePrimitiveVariablesAndInvertEachOther)
{
  for (const case_t& c : kCases) {
    const state_t s = state_of(c);
    double M[25], Minv[25], Mb[25], I[25];
    maps_by_differences(s, M, Minv);
    jac_mf_dw_dq(s.Q[0], s.u, s.gamma, s.h_f, Mb);
    expect_blocks_near(Mb, M, 1e-8, std::string(c.name) + " dW/dQ");
    for (int j = 0; j < 5; ++j) {
      double e[5] = {0, 0, 0, 0, 0};
      // The increment maps work in place on a vector. Feeding them the unit vector e_j returns
      // column j of the matrix they apply, which is how a routine without a matrix is compared
      // with M entry by entry.
      e[j] = 1.0;
      jac_mf_dq_to_primitive(s.Q[0], s.u, s.gamma, s.h_f, e);
      for (int i = 0; i < 5; ++i) EXPECT_NEAR(e[i], M[5 * i + j], 1e-8) << c.name << " to primitive";
      double f[5] = {0, 0, 0, 0, 0};
      f[j] = 1.0;
      jac_mf_dq_to_conservative(s.Q[0], s.u, s.gamma, s.h_f, f);
      for (int i = 0; i < 5; ++i) EXPECT_NEAR(f[i], Minv[5 * i + j], 1e-8) << c.name << " to conservative";
    }
    // An arbitrary increment with mixed signs and no zero entry, so each column of both maps takes
    // part. Going there and back uses the two routines alone, hence the 1e-13.
    const double dq[5] = {0.3, -1.2, 0.7, 2.0, -0.4};
    double x[5];
    std::memcpy(x, dq, sizeof x);
    jac_mf_dq_to_primitive(s.Q[0], s.u, s.gamma, s.h_f, x);
    jac_mf_dq_to_conservative(s.Q[0], s.u, s.gamma, s.h_f, x);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(x[i], dq[i], 1e-13) << c.name << " round trip";
    multiply(Mb, Minv, I);
    // In a 5 x 5 block stored by rows the diagonal sits at 0, 6, 12, 18 and 24, the multiples of
    // 6. The bound is 1e-8 because Minv comes from differences.
    for (int e = 0; e < 25; ++e) EXPECT_NEAR(I[e], e % 6 == 0 ? 1.0 : 0.0, 1e-8) << c.name;
  }
}

TEST(JacMfBlocks, WallBlocksAreTheDerivativesOfThePressureFlux)
{
  for (const case_t& c : kCases) {
    const state_t s = state_of(c);
    double A[25], J[25];
    jac_mf_wall_block(s.u, s.gamma, s.h_f, s.n, s.v_n, A);
    central([&](const double* Q, double* F) { wall_flux_of(Q, s, F); }, s.Q, J);
    expect_blocks_near(A, J, 1e-8, c.name);
    // Fixed wall in primitive variables: M wall M^-1.
    double M[25], Minv[25], fixed[25], t[25], P[25], B[25];
    maps_by_differences(s, M, Minv);
    // The wall is taken again with zero face speed, since the primitive form has no v_n argument.
    // It has no h_f argument either: in primitive variables the flux p n depends on p alone, and
    // the h_f term of M multiplies the mass row, which is zero.
    jac_mf_wall_block(s.u, s.gamma, s.h_f, s.n, 0.0, fixed);
    multiply(M, fixed, t);
    multiply(t, Minv, P);
    jac_mf_wall_block_primitive(s.Q[0], s.u, s.gamma, s.n, B);
    expect_blocks_near(B, P, 1e-7, std::string(c.name) + " primitive");
  }
}

// --- Van Leer --------------------------------------------------------------------------------

TEST(JacMfBlocks, VanLeerBlocksDifferentiateTheSplitFluxAndSumToTheFluxJacobian)
{
  for (const case_t& c : kCases) {
    state_t s = state_of(c);
    s.v_n = 0.0;
    double Jp[25], Jm[25], A[25];
    for (int side : {+1, -1}) {
      double* J = side > 0 ? Jp : Jm;
      // The split kernel takes the energy without the formation enthalpy, and the chain rule below
      // puts h_f back into the finished block. Passing s.E here would count h_f twice.
      jac_mf_conv_vanleer_split(side, J, s.Q[0], s.u[0], s.u[1], s.u[2], s.E - s.h_f, s.c, s.gamma, s.n[0], s.n[1],
                                s.n[2]);
      jac_mf_formation_enthalpy_chain(s.h_f, J);
      const double M = flx_dot(s.u, s.n) / s.c;
      // vanleer_flux_of holds only below Mach 1, so supersonic rows leave out the differences. The
      // jump comes after J is filled, because the sum below needs both blocks for these rows too.
      if (std::fabs(M) >= 1.0) continue;
      double FD[25];
      central([&](const double* Q, double* F) { vanleer_flux_of(Q, s, side, F); }, s.Q, FD);
      expect_blocks_near(J, FD, 1e-7, std::string(c.name) + (side > 0 ? " J+" : " J-"));
    }
    jac_mf_analytic_block(s.u, s.E, s.gamma, s.h_f, s.n, 0.0, A);
    double sum[25];
    for (int e = 0; e < 25; ++e) sum[e] = Jp[e] + Jm[e];
    // Both sides of this identity are closed forms, so it is held to 1e-12 and not to the
    // differencing error. It is also the only check the supersonic rows get in this test.
    expect_blocks_near(sum, A, 1e-12, std::string(c.name) + " J+ + J-");
  }
  // Mach exactly 1 along n: J+ is the flux Jacobian, J- is zero.
  const double n[3] = {1, 0, 0};
  double Jp[25], Jm[25], A[25];
  // u.n and a are the same number, so M = 1.2 / 1.2 is exactly 1 and the kernel is tested on the
  // boundary itself. The comparisons are exact: J+ has to be the same block as jac_mf_euler_block,
  // which takes no sound speed, and J- has to be plain zeros.
  const double u[3] = {1.2, 0.3, 0.0}, a = 1.2, gamma = 1.4, E = 2.0;
  jac_mf_conv_vanleer_split(+1, Jp, 1.0, u[0], u[1], u[2], E, a, gamma, n[0], n[1], n[2]);
  jac_mf_conv_vanleer_split(-1, Jm, 1.0, u[0], u[1], u[2], E, a, gamma, n[0], n[1], n[2]);
  jac_mf_euler_block(u, E, gamma, n, 0.0, A);
  for (int e = 0; e < 25; ++e) {
    EXPECT_EQ(Jp[e], A[e]);
    EXPECT_EQ(Jm[e], 0.0);
  }
}

// --- Low-Mach ---------------------------------------------------------------------------------

TEST(JacMfBlocks, CentralPrimitiveBlockIsHalfTheFluxJacobianInPrimitiveVariables)
{
  for (const case_t& c : kCases) {
    state_t s = state_of(c);
    s.v_n = 0.0;
    double M[25], Minv[25], A[25], t[25], P[25], C[25];
    maps_by_differences(s, M, Minv);
    jac_mf_analytic_block(s.u, s.E, s.gamma, s.h_f, s.n, 0.0, A);
    multiply(M, A, t);
    multiply(t, Minv, P);
    jac_mf_central_primitive(s.Q[0], s.u, s.p, s.gamma, s.n, C);
    // The bound is that of the differenced maps M and Minv. Since C is built from p and takes no
    // h_f, the rows with a formation enthalpy also check that h_f cancels in M A M^-1.
    for (int e = 0; e < 25; ++e) EXPECT_NEAR(C[e], 0.5 * P[e], 1e-7) << c.name << " entry " << e;
  }
}

// The braces fill the record by position: density, pressure, temperature, velocity, sound speed,
// gamma. Reordering the members of jac_mf_rossow_face_t would compile and mix the values up.
jac_mf_rossow_face_t rossow_face(const state_t& s)
{
  return {s.Q[0], s.p, s.T, {s.u[0], s.u[1], s.u[2]}, s.c, s.gamma};
}

TEST(JacMfBlocks, RossowDissipationLimits)
{
  for (const case_t& c : kCases) {
    const state_t s = state_of(c);
    const double Mn = flx_dot(s.u, s.n) / s.c;
    double C[25], D[25];
    jac_mf_central_primitive(s.Q[0], s.u, s.p, s.gamma, s.n, C);
    jac_mf_rossow_dissipation(rossow_face(s), 0.0, 0.0, s.n, D);
    for (int e = 0; e < 25; ++e) ASSERT_TRUE(std::isfinite(D[e])) << c.name;
    // Unbounded: supersonic along n gives owner 2C and neighbour 0 (and back).
    if (Mn >= 1.0 || Mn <= -1.0) {
      // The owner block is C + D and the neighbour block C - D, so full upwinding means D = C for
      // flow along n and D = -C against it. The row "supersonic", with M about 1.96, takes the
      // first case and "supersonic back", with M about -1.76, the second.
      for (int e = 0; e < 25; ++e) {
        EXPECT_NEAR(C[e] + D[e], Mn >= 1.0 ? 2.0 * C[e] : 0.0, 1e-12) << c.name << " owner " << e;
        EXPECT_NEAR(C[e] - D[e], Mn >= 1.0 ? 0.0 : 2.0 * C[e], 1e-12) << c.name << " neighbour " << e;
      }
    }
  }
  // At rest with delta 0.02 and M_ref 0.1: c' = M_ref c, L = 0.98, N = 0, H = 0.01 c'.
  const double n[3] = {0, 0, 1};
  const jac_mf_rossow_face_t rest{1.0, 1.0, 1.0, {0, 0, 0}, 1.2, 1.4};
  double D[25];
  jac_mf_rossow_dissipation(rest, 0.02, 0.1, n, D);
  // In numbers, c' = 0.12 and H = 0.0012. The expected entries are then D[4] = 0.98 / 0.24 =
  // 4.083, D[18] = 0.0588 + 0.0012 = 0.06 and D[24] = 5.88 + 0.0012. The normal is z, so index 3
  // is the normal velocity and index 1 a tangential one, which gets H alone.
  const double cs = 0.12, H = 0.01 * cs;
  EXPECT_NEAR(D[0], H, 1e-15);
  EXPECT_NEAR(D[4], 0.98 / (2.0 * cs), 1e-12);
  EXPECT_NEAR(D[5 * 3 + 3], 0.5 * cs * 0.98 + H, 1e-14);
  EXPECT_NEAR(D[5 * 1 + 1], H, 1e-15);
  EXPECT_NEAR(D[24], 1.44 * 0.98 / (2.0 * cs) + H, 1e-12);
  EXPECT_EQ(D[3], 0.0);
  // At rest without a reference Mach number the scaled sound speed is floored.
  jac_mf_rossow_dissipation(rest, 0.02, 0.0, n, D);
  // Entries such as D[4] divide by 2 c', and with no velocity and no reference value c' would be
  // zero; a lost floor shows up here as an infinity.
  for (int e = 0; e < 25; ++e) EXPECT_TRUE(std::isfinite(D[e])) << e;
}

// --- Viscous --------------------------------------------------------------------------------

struct viscous_case_t {
  const char* name;
  flx_axis_mask_t mask;
  double hoop, rho_k, h_f;
};

const viscous_case_t kViscous[] = {
    {"laminar 3-D", FLX_AXIS_MASK_3D, 0.0, 0.0, 0.0},
    {"turbulent 3-D h_f", FLX_AXIS_MASK_3D, 0.0, 0.35, 0.6},
    {"2-D flat z", {1, 1, 0, 1, 0, 0}, 0.0, 0.0, 0.4},
    {"axisymmetric hoop", {1, 0, 1, 0, 1, 0}, 0.27, 0.1, 0.0},
};

// The viscous flux of the face with C's state Q: every gradient moves by
// g (phi(Q) - phi(Q_base)), the face mean velocity by half the change of u.
void viscous_flux_of(const double Q[5], const state_t& C, const state_t& other, const jac_mf_viscous_face_t& f,
                     const double grad_T[3], const double g[3], const double n[3], double F[5])
{
  const double u[3] = {Q[1] / Q[0], Q[2] / Q[0], Q[3] / Q[0]};
  const double T = pressure(Q, C.gamma, C.h_f) / (Q[0] * C.R);
  double gu[3][3], gT[3];
  // The base gradients in f belong to the state C. At Q = C.Q the differences vanish and the face
  // has exactly those gradients, so the central difference is taken about the point where the
  // block is evaluated.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) gu[i][k] = f.grad[i][k] + g[k] * (u[i] - C.u[i]);
  for (int k = 0; k < 3; ++k) gT[k] = grad_T[k] + g[k] * (T - C.T);
  flx_mf_diff_face_t face;
  // Only half of the face velocity follows Q, the other half stays with the other cell. This is
  // the origin of the stress work term in the energy row that does not scale with g.
  face.u = 0.5 * (u[0] + other.u[0]);
  face.v = 0.5 * (u[1] + other.u[1]);
  face.w = 0.5 * (u[2] + other.u[2]);
  // Viscosity, conductivity, rho_k and hoop are copied from f whatever Q is, so the differences
  // see them as frozen, like the block.
  face.mu_e = f.mu;
  face.lambda_e = f.kappa;
  face.rho_k = f.rho_k;
  face.hoop = f.hoop;
  flx_mf_diff(face, gu[0], gu[1], gu[2], gT, n, f.mask, F);
}

TEST(JacMfBlocks, ViscousBlocksDifferentiateTheViscousFlux)
{
  const double gu[3] = {0.3, -0.2, 0.5}, gv[3] = {0.1, 0.4, -0.3}, gw[3] = {-0.25, 0.15, 0.2};
  const double gT[3] = {0.2, -0.1, 0.3};
  const double W[3] = {0.8, -0.3, 0.5};
  const state_t s0 = state_of(kCases[1]), s1 = state_of(kCases[2]);
  for (const viscous_case_t& v : kViscous) {
    for (int side : {-1, +1}) {
      state_t C = side < 0 ? s0 : s1;
      const state_t& other = side < 0 ? s1 : s0;
      C.h_f = v.h_f;
      // gamma and h_f are overwritten, so E and Q[4] are rebuilt from the unchanged p. Without
      // that pressure(Q) would not return C.p, and T - C.T would not be zero at the base state.
      // C.T itself stays valid, since p / (rho R) contains neither constant.
      C.gamma = 1.4;
      C.E = C.p / ((C.gamma - 1.0) * C.Q[0]) + 0.5 * flx_dot(C.u, C.u) + C.h_f;
      C.Q[4] = C.Q[0] * C.E;
      const jac_mf_viscous_face_t f{{gu, gv, gw},
                                    v.hoop,
                                    v.rho_k,
                                    0.9,
                                    1.3,
                                    {0.5 * (C.u[0] + other.u[0]), 0.5 * (C.u[1] + other.u[1]),
                                     0.5 * (C.u[2] + other.u[2])},
                                    v.mask};
      // The face gradient changes by W (phi_1 - phi_0), so the owner's state enters with -W and
      // the neighbour's with +W. The normal is s0.n for both, as they share one face.
      const double g[3] = {side * W[0], side * W[1], side * W[2]};
      double A[25], J[25];
      jac_mf_viscous_block(f, g, s0.n, C.Q[0], C.u, C.E - C.h_f, C.gamma, C.R, C.h_f, A);
      central([&](const double* Q, double* F) { viscous_flux_of(Q, C, other, f, gT, g, s0.n, F); }, C.Q, J);
      expect_blocks_near(A, J, 1e-7, std::string(v.name) + (side < 0 ? " owner" : " neighbour"));
    }
  }
}

// The primitive viscous block of a regular face between equal states is the
// conservative block mapped: M (dF/dQ) M^-1.
TEST(JacMfBlocks, PrimitiveViscousBlockIsTheMappedConservativeBlock)
{
  const double gu[3] = {0.3, -0.2, 0.5}, gv[3] = {0.1, 0.4, -0.3}, gw[3] = {-0.25, 0.15, 0.2};
  const double d = 0.4;
  for (const viscous_case_t& v : kViscous) {
    // jac_mf_diff_viscous_block has no hoop argument, so the axisymmetric row has no counterpart
    // to compare.
    if (v.hoop != 0.0) continue;
    state_t s = state_of(kCases[1]);
    s.h_f = v.h_f;
    s.E = s.p / ((s.gamma - 1.0) * s.Q[0]) + 0.5 * flx_dot(s.u, s.u) + s.h_f;
    s.Q[4] = s.Q[0] * s.E;
    double M[25], Minv[25];
    maps_by_differences(s, M, Minv);
    const jac_mf_viscous_face_t f{{gu, gv, gw}, 0.0, v.rho_k, 0.9, 1.3, {s.u[0], s.u[1], s.u[2]}, v.mask};
    for (int side : {-1, +1}) {
      // Here the gradient moves only along the normal, by the difference of the two cells over
      // their distance d. With d = 0.4 the vector has length 2.5 and points along -n for the
      // owner.
      const double g[3] = {side * s.n[0] / d, side * s.n[1] / d, side * s.n[2] / d};
      double A[25], t[25], P[25], B[25], X[25];
      jac_mf_viscous_block(f, g, s.n, s.Q[0], s.u, s.E - s.h_f, s.gamma, s.R, s.h_f, A);
      multiply(M, A, t);
      multiply(t, Minv, P);
      // rho_k goes in as the isotropic stress 2/3 rho_k, so 0.35 becomes 0.2333, while
      // jac_mf_viscous_block takes rho_k itself through f.
      jac_mf_diff_viscous_block(B, s.n, side, gu, gv, gw, d, 2.0 / 3.0 * v.rho_k, s.u, s.Q[0], s.T, f.mu, f.kappa,
                                s.R, v.mask);
      jac_mf_primitive_rows(B, s.Q[0], s.u, s.gamma, X);
      expect_blocks_near(X, P, 1e-7, std::string(v.name) + (side < 0 ? " owner" : " neighbour"));
      // The simplified kind: conduction at half weight, same velocity rows'
      // structure sign, the stress work kept.
      double L[25];
      jac_mf_diff_rossow_lowmach_block(L, s.n, side, f, 0.0, d, s.Q[0], s.p, s.T, s.u, s.gamma, 1.0);
      // Of the four rows only "laminar 3-D" passes both conditions. The two entries compared are
      // the energy row's derivatives by density and by pressure.
      if (v.rho_k == 0.0 && v.mask.z == 1.0) {
        EXPECT_NEAR(L[20], 0.5 * X[20], 1e-12) << v.name;
        EXPECT_NEAR(L[24] * s.p, 0.5 * X[24] * s.p, 1e-12) << v.name;
      }
      // Columns 0 and 4 are the density and the pressure. With a frozen viscosity the stresses
      // depend on velocity alone, so the mass and momentum rows must hold exact zeros there.
      for (int j : {0, 4})
        for (int i = 0; i < 4; ++i) EXPECT_EQ(L[5 * i + j], 0.0) << v.name;
    }
  }
}

// --- Axisymmetric source ----------------------------------------------------------------------

TEST(JacMfBlocks, AxisymmetricRowDifferentiatesTheRadialSource)
{
  const double r_c = 0.6;
  for (const case_t& c : kCases) {
    const state_t s = state_of(c);
    for (double mu : {0.0, 0.8}) {
      // The 99 marks an entry the routine must leave alone; the check after the loop finds it
      // unchanged. The other four entries are overwritten and compared.
      double row[5] = {0, 0, 99.0, 0, 0}, J[25];
      jac_mf_axi_source_row(s.Q[0], s.u, s.gamma, s.h_f, mu, r_c, row);
      central(
          [&](const double* Q, double* S) {
            for (int k = 0; k < 5; ++k) S[k] = 0.0;
            S[3] = pressure(Q, s.gamma, s.h_f) - 4.0 / 3.0 * mu * (Q[3] / Q[0]) / r_c;
          },
          s.Q, J);
      // The radial direction is the third velocity component here, so the source sits in row 3 and
      // its derivatives start at J[15]. For mu = 0.8 the viscous part is -4/3 * 0.8 / 0.6 = -1.778
      // times that velocity; mu = 0 leaves the pressure alone.
      for (int j : {0, 1, 3, 4}) EXPECT_NEAR(row[j], J[15 + j], 1e-8) << c.name << " mu " << mu << " column " << j;
      EXPECT_EQ(row[2], 99.0) << "the rho v entry is the caller's";
    }
  }
}

// --- Matrix-free -----------------------------------------------------------------------------

TEST(JacMfBlocks, MatrixFreeTermsAndRadii)
{
  const state_t a = state_of(kCases[0]), b = state_of(kCases[2]);
  const double* n = a.n;
  EXPECT_EQ(jac_mf_conv_eig(a.u, a.c, b.u, b.c, n), jac_mf_conv_eig(b.u, b.c, a.u, a.c, n));
  EXPECT_DOUBLE_EQ(jac_mf_conv_eig(a.u, a.c, b.u, b.c, n),
                   std::fmax(std::fabs(flx_dot(a.u, n)) + a.c, std::fabs(flx_dot(b.u, n)) + b.c));
  // A zero increment gives odg = F(Q_1), dig = lambda.
  const double zero[5] = {0, 0, 0, 0, 0};
  double dig[5], odg[5], F[5];
  state_t s = b;
  // The copy takes over the normal of a and a zero face speed, because euler_flux_of reads both
  // from the state. With b's own normal the flux would be that of another face.
  s.n[0] = n[0], s.n[1] = n[1], s.n[2] = n[2];
  s.v_n = 0.0;
  jac_mf_matrixfree_terms(2.5, b.Q, b.p, b.E + b.p / b.Q[0], zero, n, dig, odg);
  euler_flux_of(b.Q, s, F);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(dig[k], 2.5);
    EXPECT_NEAR(odg[k], F[k], 1e-14);
  }
  // The normal distance is guarded on skewed faces.
  const double d[3] = {0.0, 1.0, 0.0}, nx[3] = {1, 0, 0};
  // A distance vector of length 1 lying wholly in the plane of the face has no normal part, and
  // the guard returns 0.1 instead of a zero divisor. The second vector has 0.5 along the normal
  // and passes through unchanged.
  EXPECT_DOUBLE_EQ(jac_mf_normal_distance(d, nx), 0.1);
  const double d2[3] = {0.5, 0.1, 0.0};
  EXPECT_DOUBLE_EQ(jac_mf_normal_distance(d2, nx), 0.5);
}

// --- Named kernels ------------------------------------------------------------------------

double ka_constant(const eos_t*, const molecular_t*, double, double, double, double) { return 0.031; }

// Two cells and one face, filled with real-sized values, for the kernels that take cell numbers
// instead of states. The same numbers are kept in states_, so a test can call the pure form beside
// the kernel.
class JacMfNamed : public ::testing::Test {
 protected:
  void SetUp() override
  {
    gas_ = ideal_gas(1.4, 287.0, 1.5e5);
    gas_.constant = [](const eos_t* e) { return e->R; };
    gas_.p_cons = eos_ideal_gas_p_cons;
    gas_.r = eos_ideal_gas_r;
    molecular_.ka = ka_constant;
    ctx_.eos = &gas_;
    ctx_.molecular = &molecular_;
    ctx_.pack = slots_.pack.get();
    system_.model = sys_uns_model_defaults();
    ctx_.system = &system_;
    const flx_mf_state_t s[2] = {state(gas_, 1.2, 120, -30, 10, 1.0e5), state(gas_, 0.9, 80, 20, -15, 0.8e5)};
    for (std::uint32_t c = 0; c < 2; ++c) {
      states_[c] = s[c];
      slots_.cell(ZONE_SLOT_R)[c] = s[c].r;
      slots_.cell(ZONE_SLOT_P)[c] = s[c].p;
      slots_.cell(ZONE_SLOT_T)[c] = s[c].T;
      slots_.cell(ZONE_SLOT_U)[c] = s[c].u;
      slots_.cell(ZONE_SLOT_V)[c] = s[c].v;
      slots_.cell(ZONE_SLOT_W)[c] = s[c].w;
      slots_.cell(ZONE_SLOT_E)[c] = s[c].E;
      slots_.cell(523)[c] = s[c].c;
      slots_.cell(ZONE_CELL_X)[c] = 0.3 * c;
    }
    slots_.cell(ZONE_SLOT_FACE_MU)[0] = 1.8e-5;
    // The grid velocity of face 0 is (5, 10, 15). With the normal (0.8, 0.6, 0) of the test the
    // face moves at 4 + 6 = 10, a nonzero value that only the moving wall kernel should pick up.
    for (int i = 0; i < 3; ++i) slots_.cell(ZONE_SLOT_FACE_GRID_U + i)[0] = 5.0 * (i + 1);
    slots_.face_geometry(ZONE_FACE_Z)[0] = 1.0;
  }

  eos_t gas_;
  molecular_t molecular_{};
  slot_record_t slots_{2};
  // Holds plain pointers to gas_, molecular_, system_ and the pack of slots_, set in SetUp. Those
  // members have to live as long as the kernels are called through it.
  zone_worker_t ctx_{};
  system_t system_{};  // the system the kernels run for: its physics hooks
  flx_mf_state_t states_[2];
};

// The kernels read the right cells and the gas's constants: each equals its
// pure form evaluated on the states set.
TEST_F(JacMfNamed, KernelsGiveThePureBlocksOfTheirCells)
{
  double n[3] = {0.8, 0.6, 0.0};
  const double h_f = gas_.h_f, gamma = gas_.gamma;
  const flx_mf_state_t& a = states_[0];
  const flx_mf_state_t& b = states_[1];
  const double ua[3] = {a.u, a.v, a.w}, ub[3] = {b.u, b.v, b.w};
  double K[25], K2[25], P[25], P2[25];

  jac_mf_conv_analytic_dr_ru_rv_rw_re_2(&ctx_, 0, 1, n, K);
  jac_mf_analytic_block(ub, b.E, gamma, h_f, n, 0.0, P);
  // A tolerance of 0 is possible because kernel and pure form do the same arithmetic on the same
  // numbers. Reading cell 0 instead of cell 1 would show at once, as all the state values differ.
  expect_blocks_near(K, P, 0.0, "analytic _2");
  const double vgn = grid_speed(std::vector<double>{5, 10, 15}.data(), n);
  ASSERT_TRUE(jac_mf_conv_wall_dig_r_ru_rv_rw_re_dof(&ctx_, 0, 1, 0, n, K));
  jac_mf_wall_block(ua, gamma, h_f, n, vgn, P);
  expect_blocks_near(K, P, 1e-12, "moving wall");
  ASSERT_TRUE(jac_mf_conv_dig_odg_vanleer(&ctx_, 0, 1, n, K, K2));
  jac_mf_conv_vanleer_split(+1, P, a.r, a.u, a.v, a.w, a.E - h_f, a.c, gamma, n[0], n[1], n[2]);
  jac_mf_formation_enthalpy_chain(h_f, P);
  jac_mf_conv_vanleer_split(-1, P2, b.r, b.u, b.v, b.w, b.E - h_f, b.c, gamma, n[0], n[1], n[2]);
  jac_mf_formation_enthalpy_chain(h_f, P2);
  expect_blocks_near(K, P, 0.0, "van Leer dig");
  expect_blocks_near(K2, P2, 0.0, "van Leer odg");
  double O[25], N[25];
  ASSERT_TRUE(jac_mf_conv_dig_vanleer(&ctx_, 0, 1, n, O));
  ASSERT_TRUE(jac_mf_conv_odg_vanleer(&ctx_, 0, 1, n, N));
  expect_blocks_near(O, K, 0.0, "van Leer owner");
  expect_blocks_near(N, K2, 0.0, "van Leer neighbour");

  // Low-Mach: the two-block kernel is the owner and the neighbour kernel, and
  // dig - C(cell_0) = -(odg - C(cell_1)).
  ASSERT_TRUE(jac_mf_conv_dig_odg_rossow_lowmach(&ctx_, 0, 1, n, K, K2));
  ASSERT_TRUE(jac_mf_conv_dig_rossow_lowmach(&ctx_, 0, 1, n, O));
  ASSERT_TRUE(jac_mf_conv_odg_rossow_lowmach(&ctx_, 0, 1, n, N));
  expect_blocks_near(O, K, 0.0, "rossow owner");
  expect_blocks_near(N, K2, 0.0, "rossow neighbour");
  double C0[25], C1[25], D[25], Dswap[25];
  jac_mf_conv_central_r_u_v_w_p(&ctx_, 0, n, C0);
  jac_mf_conv_central_r_u_v_w_p(&ctx_, 1, n, C1);
  jac_mf_conv_rossow_lowmach_dissipation(&ctx_, 0, 1, n, D);
  jac_mf_conv_rossow_lowmach_dissipation(&ctx_, 1, 0, n, Dswap);
  for (int e = 0; e < 25; ++e) {
    // With K = C0 + D and K2 = C1 - D the differences are +D and -D. The bound grows with |D|,
    // because the entries carry different units and span many orders of magnitude.
    EXPECT_NEAR(K[e] - C0[e], -(K2[e] - C1[e]), 1e-9 * (std::fabs(D[e]) + 1.0));
    EXPECT_NEAR(D[e], Dswap[e], 1e-9 * (std::fabs(D[e]) + 1.0));
  }

  // Viscous: the owner and neighbour laminar blocks read the face viscosity,
  // the conductivity law and both cells.
  const double gu[3] = {10, -5, 3}, gv[3] = {2, 4, -1}, gw[3] = {-3, 1, 6}, W[3] = {2.0, 1.0, 0.0};
  // The laminar kernels have no face argument, so the face whose viscosity they read has to be set
  // in the context before the call.
  ctx_.face = 0;
  jac_mf_diff_dig_laminar(&ctx_, 0, 1, gu, gv, gw, W, n, K);
  jac_mf_diff_odg_laminar(&ctx_, 0, 1, gu, gv, gw, W, n, K2);
  const double* grads[3] = {gu, gv, gw};
  const jac_mf_viscous_face_t f{{grads[0], grads[1], grads[2]},
                                0.0,
                                0.0,
                                1.8e-5,
                                0.031,
                                {0.5 * (a.u + b.u), 0.5 * (a.v + b.v), 0.5 * (a.w + b.w)},
                                flx_axis_mask()};
  // The kernels are given W once for both sides; the pure form wants the sign already applied,
  // which is minus for the owner.
  const double gm[3] = {-W[0], -W[1], -W[2]};
  jac_mf_viscous_block(f, gm, n, a.r, ua, a.E - h_f, gamma, gas_.R, h_f, P);
  jac_mf_viscous_block(f, W, n, b.r, ub, b.E - h_f, gamma, gas_.R, h_f, P2);
  expect_blocks_near(K, P, 1e-12, "laminar owner");
  expect_blocks_near(K2, P2, 1e-12, "laminar neighbour");
  // The given-value form with zero turbulence is the laminar owner block.
  jac_mf_diff_dig_trb(&ctx_, 0, 1, 0, gu, gv, gw, W, 0.0, 0.0, 0.0, n, O);
  expect_blocks_near(O, K, 0.0, "trb with zero turbulence");

  // The one-block matrix-free forms report and write nothing.
  for (int e = 0; e < 25; ++e) O[e] = 7.0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(static_cast<int>(jac_mf_conv_dig_matrixfree(&ctx_, 0, 1, n, O)), 0);
  EXPECT_EQ(static_cast<int>(jac_mf_conv_odg_matrixfree(&ctx_, 0, 1, n, O)), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("jac_mf_conv_dig_matrixfree"), std::string::npos) << err;
  for (int e = 0; e < 25; ++e) EXPECT_EQ(O[e], 7.0);
}

}  // namespace
