#pragma once
// Jacobian blocks of the mean-flow (perfect-gas) system as pure functions of
// cell values: the analytic Euler block, the wall, van Leer, low-Mach,
// viscous and axisymmetric blocks, the conservative/primitive increment maps
// and the spectral radii and fluxes of the matrix-free sweep. The named
// kernels of jac_mf.h gather a face from the zone's slots and call these.
//
// A block is 5 x 5, row-major, entry (i, j) at 5 i + j: the derivative of
// flux component i (mass, x-, y-, z-momentum, energy) with respect to
// variable j of the cell concerned, Q = (rho, rho u, rho v, rho w, rho E)
// or, for the primitive blocks, W = (rho, u, v, w, p). Per unit face area.
//
// Formation enthalpy. The perfect gas's pressure is
//   p = (gamma - 1)(rho E - rho |u|^2 / 2 - rho h_f),
// so dp/drho carries -(gamma - 1) h_f. The conservative blocks are formed
// on E' = E - h_f (where h_f vanishes) and taken back to Q by
// jac_mf_formation_enthalpy_chain: with Q' = Q - h_f rho e_4 and
// F_4 = F'_4 + h_f F_0, dF/dQ = (I + h_f e_4 e_0^T) dF'/dQ' (I - h_f e_4 e_0^T).
#include <cmath>

#include "flux/flx_mf_diff.h"
#include "flux/flx_mf_state.h"

// --- Shared pieces -----------------------------------------------------------

// dF/dQ from dF'/dQ' (see above): row 4 += h_f row 0, then column 0 -= h_f
// column 4. Time terms (the identity of V / dt) are added after it.
inline void jac_mf_formation_enthalpy_chain(double h_f, double A[25])
{
  if (h_f == 0.0) return;
  for (int j = 0; j < 5; ++j) A[20 + j] += h_f * A[j];
  for (int i = 0; i < 5; ++i) A[5 * i] -= h_f * A[5 * i + 4];
}

inline void jac_mf_zero_block(double A[25])
{
  for (int j = 0; j < 25; ++j) A[j] = 0.0;
}

// A(Q) - v_n I of the Euler flux F(Q) - v_n Q through n (v_n the grid's
// normal speed, 0 on fixed faces), with E the energy without the formation
// enthalpy (the chain rule is the caller's):
//   row 0:      (0, n, 0)
//   row 1 + k:  (phi n_k - u_k q, u_k n_m - (gamma - 1) u_m n_k + delta_km q, (gamma - 1) n_k)
//   row 4:      (q (2 phi - gamma E), n_m H - (gamma - 1) u_m q, gamma q)
// with q = u . n, phi = (gamma - 1)|u|^2 / 2 and H = gamma E - phi.
inline void jac_mf_euler_block(const double u[3], double E, double gamma, const double n[3], double v_n, double A[25])
{
  const double g = gamma - 1.0;
  const double q = flx_dot(u, n);
  const double k = 0.5 * g * flx_dot(u, u);
  const double H = gamma * E - k;  // E + p / rho
  A[0] = -v_n;
  for (int j = 0; j < 3; ++j) A[1 + j] = n[j];
  A[4] = 0.0;
  for (int i = 0; i < 3; ++i) {
    double* row = A + 5 * (1 + i);
    row[0] = n[i] * k - u[i] * q;
    for (int j = 0; j < 3; ++j) row[1 + j] = u[i] * n[j] - g * u[j] * n[i] + (i == j ? q - v_n : 0.0);
    row[4] = g * n[i];
  }
  A[20] = q * (k - H);
  for (int j = 0; j < 3; ++j) A[21 + j] = n[j] * H - g * u[j] * q;
  A[24] = gamma * q - v_n;
}

// The analytic block of a cell with the formation enthalpy: jac_mf_euler_block
// on E - h_f, then the chain rule.
inline void jac_mf_analytic_block(const double u[3], double E, double gamma, double h_f, const double n[3],
                                  double v_n, double A[25])
{
  jac_mf_euler_block(u, E - h_f, gamma, n, v_n, A);
  jac_mf_formation_enthalpy_chain(h_f, A);
}

// Euler flux of a state given by Q, its pressure and total enthalpy:
// (rho q, rho u q + p n, rho H q) with q = (rho u . n) / rho.
inline void jac_mf_flux_of(const double Q[5], double p, double H, const double n[3], double F[5])
{
  const double q = (Q[1] * n[0] + Q[2] * n[1] + Q[3] * n[2]) / Q[0];
  F[0] = Q[0] * q;
  for (int k = 0; k < 3; ++k) F[1 + k] = Q[1 + k] * q + p * n[k];
  F[4] = Q[0] * H * q;
}

// The perfect gas's pressure of a conserved vector.
inline double jac_mf_pressure_of(const double Q[5], double gamma, double h_f)
{
  return (gamma - 1.0) * (Q[4] - 0.5 * (Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3]) / Q[0] - Q[0] * h_f);
}

// --- Conservative and primitive increments ---------------------------------

// M = dW/dQ at (rho, u) with g = gamma - 1:
//   (1, 0, 0, 0, 0), (-u_i / rho, e_i / rho, 0), (g (|u|^2/2 - h_f), -g u, g).
inline void jac_mf_dw_dq(double r, const double u[3], double gamma, double h_f, double M[25])
{
  const double g = gamma - 1.0;
  jac_mf_zero_block(M);
  M[0] = 1.0;
  for (int i = 0; i < 3; ++i) {
    M[5 * (1 + i)] = -u[i] / r;
    M[5 * (1 + i) + 1 + i] = 1.0 / r;
    M[21 + i] = -g * u[i];
  }
  M[20] = g * (0.5 * flx_dot(u, u) - h_f);
  M[24] = g;
}

// dq <- (dW/dQ) dq: conservative to primitive increment.
inline void jac_mf_dq_to_primitive(double r, const double u[3], double gamma, double h_f, double dq[5])
{
  const double g = gamma - 1.0;
  const double dr = dq[0];
  const double dp =
      g * (dq[4] - u[0] * dq[1] - u[1] * dq[2] - u[2] * dq[3] + (0.5 * flx_dot(u, u) - h_f) * dr);
  for (int i = 0; i < 3; ++i) dq[1 + i] = (dq[1 + i] - u[i] * dr) / r;
  dq[4] = dp;
}

// dq <- (dQ/dW) dq: primitive to conservative increment. With
// rho E = p / (gamma - 1) + rho |u|^2 / 2 + rho h_f, d(rho E)/drho = |u|^2/2 + h_f.
inline void jac_mf_dq_to_conservative(double r, const double u[3], double gamma, double h_f, double dq[5])
{
  const double dr = dq[0];
  const double du[3] = {dq[1], dq[2], dq[3]};
  dq[4] = dq[4] / (gamma - 1.0) + (0.5 * flx_dot(u, u) + h_f) * dr + r * flx_dot(u, du);
  for (int i = 0; i < 3; ++i) dq[1 + i] = u[i] * dr + r * du[i];
}

// --- Slip walls ------------------------------------------------------------------

// The wall flux (0, p n, p v_n) of the interior cell: rows 1 + k = n_k dp/dQ,
// row 4 = v_n dp/dQ, dp/dQ = (gamma - 1)(|u|^2/2 - h_f, -u, 1).
inline void jac_mf_wall_block(const double u[3], double gamma, double h_f, const double n[3], double v_n,
                              double A[25])
{
  const double g = gamma - 1.0;
  const double dp[5] = {g * (0.5 * flx_dot(u, u) - h_f), -g * u[0], -g * u[1], -g * u[2], g};
  for (int j = 0; j < 5; ++j) {
    A[j] = 0.0;
    for (int k = 0; k < 3; ++k) A[5 * (1 + k) + j] = n[k] * dp[j];
    A[20 + j] = v_n * dp[j];
  }
}

// The fixed-wall flux in primitive variables: dW/dQ times dF/dp in the p
// column, (0, n / rho, -(gamma - 1) u . n); every other entry 0.
inline void jac_mf_wall_block_primitive(double r, const double u[3], double gamma, const double n[3], double A[25])
{
  jac_mf_zero_block(A);
  for (int k = 0; k < 3; ++k) A[5 * (1 + k) + 4] = n[k] / r;
  A[24] = -(gamma - 1.0) * flx_dot(u, n);
}

// --- Van Leer ------------------------------------------------------------------------

// J_s = dF_s/dQ of van Leer's split flux (s = +1: F+, s = -1: F-) at the
// state (r, u, E, a) with E without the formation enthalpy:
//   |M| < 1:  f_m = s D (M + s)^2 / 4,  F_k = f_m (u_k + n_k (2s - M) a / gamma),
//             F_e = f_m (|u|^2/2 + a^2 P / (gamma^2 - 1)),  P = 2 + 2s(gamma - 1)M - (gamma - 1)M^2,
//   s M >= 1: the full flux Jacobian, otherwise 0 (also for a NaN M),
// with M = u . n / a and D = rho a (D^2 = gamma (gamma - 1)(rho rho E - |rho u|^2 / 2)).
inline void jac_mf_conv_vanleer_split(int s, double A[25], double r, double u, double v, double w, double E, double a,
                                      double gamma, double nx, double ny, double nz)
{
  const double V[3] = {u, v, w}, n[3] = {nx, ny, nz};
  const double Vn = flx_dot(V, n);
  const double M = Vn / a;
  if (!(std::fabs(M) < 1.0)) {
    if ((s > 0 && M >= 1.0) || (s < 0 && M <= -1.0))
      jac_mf_euler_block(V, E, gamma, n, 0.0, A);
    else
      jac_mf_zero_block(A);
    return;
  }
  const double g = gamma - 1.0;
  const double sd = static_cast<double>(s);
  const double D = r * a;
  double dD[5], dM[5], da[5], dq2[5];
  const double kD = gamma * g / (2.0 * a);
  dD[0] = kD * E;
  for (int j = 0; j < 3; ++j) dD[1 + j] = -kD * V[j];
  dD[4] = kD;
  const double q2 = flx_dot(V, V);
  for (int j = 0; j < 5; ++j) {
    dM[j] = (j >= 1 && j <= 3 ? n[j - 1] : 0.0) / D - M / D * dD[j];
    da[j] = (dD[j] - (j == 0 ? a : 0.0)) / r;
    dq2[j] = 2.0 / r * (j == 0 ? -q2 : (j <= 3 ? V[j - 1] : 0.0));
  }
  const double Ms = M + sd;
  const double fm = sd * D * Ms * Ms / 4.0;
  double dfm[5];
  for (int j = 0; j < 5; ++j) dfm[j] = sd / 4.0 * (Ms * Ms * dD[j] + 2.0 * D * Ms * dM[j]);
  const double P = 2.0 + 2.0 * sd * g * M - g * M * M;
  const double he = 0.5 * q2 + a * a * P / (gamma * gamma - 1.0);
  for (int j = 0; j < 5; ++j) {
    A[j] = dfm[j];
    for (int k = 0; k < 3; ++k) {
      const double gk = V[k] + n[k] * (2.0 * sd - M) * a / gamma;
      const double dV = ((j == 0) ? -V[k] : (j == k + 1 ? 1.0 : 0.0)) / r;
      A[5 * (1 + k) + j] = dfm[j] * gk + fm * (dV + n[k] / gamma * ((2.0 * sd - M) * da[j] - a * dM[j]));
    }
    const double dhe = 0.5 * dq2[j] + (2.0 * a * P * da[j] + a * a * (2.0 * sd * g - 2.0 * g * M) * dM[j]) /
                                          (gamma * gamma - 1.0);
    A[20 + j] = dfm[j] * he + fm * dhe;
  }
}

// --- Low-Mach (Rossow) primitive blocks -------------------------------------------

// C = half the quasi-linear convective matrix in W = (rho, u, v, w, p).
inline void jac_mf_central_primitive(double r, const double u[3], double p, double gamma, const double n[3],
                                     double C[25])
{
  jac_mf_zero_block(C);
  const double h = 0.5 * flx_dot(u, n);
  for (int i = 0; i < 5; ++i) C[6 * i] = h;
  for (int k = 0; k < 3; ++k) {
    C[1 + k] = 0.5 * r * n[k];
    C[5 * (1 + k) + 4] = 0.5 * n[k] / r;
    C[21 + k] = 0.5 * gamma * p * n[k];
  }
}

// The averaged face state of the dissipation: density-root weights for p, T
// and u; the density, sound speed and gamma of the gas at (p, T) are the
// caller's.
struct jac_mf_rossow_face_t {
  double r, p, T, u[3], c, gamma;
};

// Lower bound of the scaled sound speed, relative to the sound speed: at rest
// without a reference Mach number it would be 0 and the p column infinite.
inline constexpr double JAC_MF_ROSSOW_SOUND_FLOOR = 1e-6;

// The reference Mach number of the dissipation at a face of sound speed c:
// the lower cut-off sqrt(3) U_ref of the preconditioned sound speeds of the
// flux (flux/hllc.h), so that the operator scales the acoustic waves as the
// residual of the preconditioned run does. With a cut-off of its own (the
// free stream's Mach number) the two disagreed wherever the flow is slower
// than the free stream (a boundary layer): the sweeps of a Mach 0.5 plate
// diverged, those of a Mach 0.05 plate above CFL 50.
inline double jac_mf_rossow_reference_mach(double reference_velocity, double c)
{
  return std::sqrt(3.0) * reference_velocity / c;
}

// D of the Rossow low-Mach matrix dissipation (delta the lower bound of the
// scaled wave speeds, mach_ref the reference Mach number).
inline void jac_mf_rossow_dissipation(const jac_mf_rossow_face_t& f, double delta, double mach_ref,
                                      const double n[3], double D[25])
{
  const double Vn = flx_dot(f.u, n);
  const double c2 = f.c * f.c;
  const double Mn = Vn / f.c;
  const double V2 = flx_dot(f.u, f.u);
  const double b = delta * (1.0 + std::fabs(Mn));
  const double l0 = std::fmax(std::fabs(Mn), b);
  const double lp = std::fmax(std::fabs(Mn + 1.0), b);
  const double lm = std::fmax(std::fabs(Mn - 1.0), b);
  const double L = 0.5 * (lp + lm - 2.0 * l0);
  const double N = 0.5 * (lp - lm);
  const double Mr2 = std::fmin(std::fmax(V2 / c2, mach_ref * mach_ref), 1.0);
  const double h = 0.5 * (1.0 - Mr2);
  const double cs = std::fmax(std::sqrt(Mr2 * c2 + h * h * V2), JAC_MF_ROSSOW_SOUND_FLOOR * f.c);
  const double H = 0.5 * std::fmax(std::fabs(Vn), delta * (std::fabs(Vn) + cs));
  jac_mf_zero_block(D);
  D[0] = H;
  for (int j = 0; j < 3; ++j) D[1 + j] = 0.5 * f.r * N * n[j];
  D[4] = L / (2.0 * cs);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) D[5 * (1 + i) + 1 + j] = 0.5 * cs * L * n[i] * n[j] + (i == j ? H : 0.0);
    D[5 * (1 + i) + 4] = N * n[i] / (2.0 * f.r);
  }
  for (int j = 0; j < 3; ++j) D[21 + j] = 0.5 * f.gamma * f.p * N * n[j];
  D[24] = c2 * L / (2.0 * cs) + H;
}

// --- Viscous blocks ---------------------------------------------------------------------

// The frozen face quantities of the viscous blocks.
struct jac_mf_viscous_face_t {
  const double* grad[3];  // face gradients of u, v, w
  double hoop;            // hoop strain of the divergence (0 unless axisymmetric)
  double rho_k;           // rho_f k_f of the turbulent normal stress
  double mu, kappa;       // effective viscosity and conductivity
  double u[3];            // face mean velocity
  flx_axis_mask_t mask;
};

// The face stress tau (symmetric, 3 x 3) and its traction t = tau n.
inline void jac_mf_viscous_stress(const jac_mf_viscous_face_t& f, const double n[3], double tau[3][3], double t[3])
{
  const double* const* G = f.grad;
  const double div = G[0][0] + G[1][1] + G[2][2] + f.hoop;
  const double sigma = 2.0 / 3.0 * (f.mu * div + f.rho_k);
  const double fd[3] = {f.mask.x, f.mask.y, f.mask.z};
  for (int i = 0; i < 3; ++i) tau[i][i] = fd[i] * (2.0 * f.mu * G[i][i] - sigma);
  tau[0][1] = tau[1][0] = f.mask.xy * f.mu * (G[0][1] + G[1][0]);
  tau[0][2] = tau[2][0] = f.mask.xz * f.mu * (G[0][2] + G[2][0]);
  tau[1][2] = tau[2][1] = f.mask.yz * f.mu * (G[1][2] + G[2][1]);
  for (int i = 0; i < 3; ++i) t[i] = tau[i][0] * n[0] + tau[i][1] * n[1] + tau[i][2] * n[2];
}

inline double jac_mf_mask_of(const flx_axis_mask_t& m, int i, int k)
{
  if (i == k) return i == 0 ? m.x : (i == 1 ? m.y : m.z);
  const int s = i + k;  // 1: xy, 2: xz, 3: yz
  return s == 1 ? m.xy : (s == 2 ? m.xz : m.yz);
}

// The conservative viscous block of cell C (r, u, E without h_f, T through
// gamma and R): every face gradient moves with C's value by the sensitivity
// g (-W for the owner, +W for the neighbour), the face mean velocity by 1/2,
// everything else of `f` frozen. Rows: 0, the traction's derivative M, and
// 1/2 a . t + u_f . M + kappa (g . n) dT/dQ.
inline void jac_mf_viscous_block(const jac_mf_viscous_face_t& f, const double g[3], const double n[3], double r,
                                 const double u[3], double E, double gamma, double R, double h_f, double A[25])
{
  double tau[3][3], t[3];
  jac_mf_viscous_stress(f, n, tau, t);
  const double gm = gamma - 1.0;
  const double gn = flx_dot(g, n);
  for (int j = 0; j < 5; ++j) {
    double a[3];  // du_i/dQ_j
    for (int i = 0; i < 3; ++i) a[i] = j == 0 ? -u[i] / r : (j == 1 + i ? 1.0 / r : 0.0);
    const double b = j == 0 ? gm * (flx_dot(u, u) - E) / (r * R) : (j == 4 ? gm / (r * R) : -gm * u[j - 1] / (r * R));
    const double ga = flx_dot(g, a);
    double Mi[3];
    for (int i = 0; i < 3; ++i) {
      Mi[i] = 0.0;
      for (int k = 0; k < 3; ++k) {
        const double D = jac_mf_mask_of(f.mask, i, k) * f.mu * (g[k] * a[i] + g[i] * a[k] - (i == k ? 2.0 / 3.0 * ga : 0.0));
        Mi[i] += D * n[k];
      }
    }
    A[j] = 0.0;
    for (int i = 0; i < 3; ++i) A[5 * (1 + i) + j] = Mi[i];
    A[20 + j] = 0.5 * flx_dot(a, t) + flx_dot(f.u, Mi) + f.kappa * gn * b;
  }
  jac_mf_formation_enthalpy_chain(h_f, A);
}

// dF/dW of the viscous flux at C with the thin-layer sensitivity g = s n / d
// (s = -1 owner, +1 neighbour), the divergence without hoop term, the
// turbulent normal stress sigma_t inside the axis masks, and the face means
// (u_f, r_f, T_f) in the temperature derivative dT/dW = (-T/r, 0, 0, 0, 1/(r R)).
inline void jac_mf_diff_viscous_block(double B[25], const double n[3], int s, const double grad_u[3],
                                      const double grad_v[3], const double grad_w[3], double d, double sigma_t,
                                      const double u_f[3], double r_f, double T_f, double mu, double kappa, double R,
                                      const flx_axis_mask_t& mask)
{
  const double g[3] = {s * n[0] / d, s * n[1] / d, s * n[2] / d};
  const jac_mf_viscous_face_t f{{grad_u, grad_v, grad_w}, 0.0, 1.5 * sigma_t, mu, kappa, {u_f[0], u_f[1], u_f[2]}, mask};
  double tau[3][3], t[3];
  jac_mf_viscous_stress(f, n, tau, t);
  const double gn = flx_dot(g, n);
  jac_mf_zero_block(B);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double b = 0.0;
      for (int k = 0; k < 3; ++k)
        b += jac_mf_mask_of(mask, i, k) * mu *
             (g[k] * (i == j) + g[i] * (k == j) - (i == k ? 2.0 / 3.0 * g[j] : 0.0)) * n[k];
      B[5 * (1 + i) + 1 + j] = b;
    }
  B[20] = kappa * gn * (-T_f / r_f);
  for (int j = 0; j < 3; ++j) {
    double b = 0.5 * t[j];
    for (int i = 0; i < 3; ++i) b += u_f[i] * B[5 * (1 + i) + 1 + j];
    B[21 + j] = b;
  }
  B[24] = kappa * gn / (r_f * R);
}

// block = (dW/dQ at C) B: rows (0, B_u / r, (gamma - 1)(B_e - u . B_u)); row 0
// of B is zero, so the formation enthalpy of dW/dQ does not enter.
inline void jac_mf_primitive_rows(const double B[25], double r, const double u[3], double gamma, double A[25])
{
  const double gm = gamma - 1.0;
  for (int j = 0; j < 5; ++j) {
    A[j] = 0.0;
    double ub = 0.0;
    for (int i = 0; i < 3; ++i) {
      A[5 * (1 + i) + j] = B[5 * (1 + i) + j] / r;
      ub += u[i] * B[5 * (1 + i) + j];
    }
    A[20 + j] = gm * (B[20 + j] - ub);
  }
}

// The simplified primitive viscous block ("rossow.low.mach"): unflagged
// momentum rows P_ij / r, P_ij = s (mu/d)(delta_ij + n_i n_j / 3), the
// conduction from C's own values at half weight and the stress work times
// `work` (the owner's switch, 1 for the neighbour).
inline void jac_mf_diff_rossow_lowmach_block(double A[25], const double n[3], int s, const jac_mf_viscous_face_t& f,
                                             double sigma_t, double d, double r, double p, double T,
                                             const double u[3], double gamma, double work)
{
  double tau[3][3], t[3];
  jac_mf_viscous_face_t fl = f;
  fl.hoop = 0.0;
  fl.rho_k = 0.0;
  jac_mf_viscous_stress(fl, n, tau, t);
  for (int i = 0; i < 3; ++i) {
    t[i] -= sigma_t * n[i];
  }
  const double gm = gamma - 1.0;
  jac_mf_zero_block(A);
  double P[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) P[i][j] = s * f.mu / d * ((i == j ? 1.0 : 0.0) + n[i] * n[j] / 3.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) A[5 * (1 + i) + 1 + j] = P[i][j] / r;
  A[20] = 0.5 * gm * f.kappa * (s / d) * (-T / r);
  A[24] = 0.5 * gm * f.kappa * (s / d) * (T / p);
  for (int j = 0; j < 3; ++j) {
    double c = 0.5 * work * t[j];
    for (int i = 0; i < 3; ++i) c += (f.u[i] - u[i]) * P[i][j];
    A[21 + j] = gm * c;
  }
}

// --- Axisymmetric source ---------------------------------------------------------------

// d(p - 4/3 mu_e w / r_c)/dQ of a cell, the velocity gradients and viscosity
// frozen (mu_e = 0 for the inviscid source): the entries rho, rho u, rho w
// and rho E of the radial-momentum row; the rho v entry is not written.
inline void jac_mf_axi_source_row(double r, const double u[3], double gamma, double h_f, double mu_e, double r_c,
                                  double row[5])
{
  const double g = gamma - 1.0;
  const double m = 4.0 / 3.0 * mu_e / (r_c * r);
  row[0] = g * (0.5 * flx_dot(u, u) - h_f) + m * u[2];
  row[1] = -g * u[0];
  row[3] = -g * u[2] - m;
  row[4] = g;
}

// --- Matrix-free terms ------------------------------------------------------------------

// Convective spectral radius of a face: max(|u_0 . n| + c_0, |u_1 . n| + c_1).
inline double jac_mf_conv_eig(const double u0[3], double c0, const double u1[3], double c1, const double n[3])
{
  return std::fmax(std::fabs(flx_dot(u0, n)) + c0, std::fabs(flx_dot(u1, n)) + c1);
}

// Centroid distance along the normal, kept away from zero on skewed faces as
// the residual's thin-layer gradient does: max(|n . d|, 0.1 |d|).
inline double jac_mf_normal_distance(const double d[3], const double n[3])
{
  return std::fmax(std::fabs(flx_dot(d, n)), 0.1 * std::sqrt(flx_dot(d, d)));
}

// Diffusive spectral radius (mu + mu_t) / (rho_f d_n).
inline double jac_mf_diff_eig(double mu, double r0, double r1, double d_n) { return mu / (0.5 * (r0 + r1) * d_n); }

// The interior matrix-free face terms: dig = lambda (five times), odg =
// F(Q_1 + dQ_1) - lambda dQ_1, with F evaluated at pressure p_s and total
// enthalpy H_s of Q_1 + dQ_1.
inline void jac_mf_matrixfree_terms(double lambda, const double Qs[5], double p_s, double H_s, const double dQ1[5],
                                    const double n[3], double dig[5], double odg[5])
{
  jac_mf_flux_of(Qs, p_s, H_s, n, odg);
  for (int k = 0; k < 5; ++k) {
    dig[k] = lambda;
    odg[k] -= lambda * dQ1[k];
  }
}
