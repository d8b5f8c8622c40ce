#pragma once
// Jacobian blocks of the equilibrium-gas system as pure functions of cell
// and face values: the Steger-Warming split, the pressure wall, the viscous
// thin-layer block and its temperature derivative, the axisymmetric source
// row, the analytic Euler block and the physical flux of one state, and the
// derivatives of the HLLC contact speed, star pressure and star states.
//
// Blocks are 5 x 5, row-major, entry (i, j) at 5 i + j: rows the mass, x-,
// y-, z-momentum and energy equations, columns the conserved variables
// Q = (r, r u, r v, r w, r E) of one cell. The pressure derivatives of a cell
// are those its expansion stores: P_r = dp/dr with r u, r v, r w, r E held
// and P_e = dp/d(r E) with r, r u, r v, r w held, so that
// dp/dQ = (P_r, -u P_e, -v P_e, -w P_e, P_e) for any equation of state.
#include "flux/jac_real_gas.h"

// The cell values the convective blocks read.
struct jac_eqb_state_t {
  double r, p, u[3], H, c;
  double P_r, P_e;
};

inline void jac_eqb_pressure_row(const jac_eqb_state_t& s, double dp[5])
{
  dp[0] = s.P_r;
  for (int i = 0; i < 3; ++i) dp[1 + i] = -s.u[i] * s.P_e;
  dp[4] = s.P_e;
}

// --- Steger-Warming --------------------------------------------------------------

// J^s = dF^s/dQ of the split of flx_steger.h with Gamma = r c^2 / p held:
// F^s = r/(2 Gamma)(2 (Gamma - 1) l1^s a1 + l2^s a2 + l3^s a3),
// a1 = (1, u, H - c^2/(Gamma - 1)), a2,3 = (1, u +- c n, H +- c u.n), with
// c from c^2 = Gamma p / r. The values l_k^s are smoothed by eps, their
// slopes are those of the unsmoothed split, (1 + s sign l_k)/2 with the sign
// bit of l_k (+0 positive): the block is the derivative of the flux with
// eps = 0 and, as J+ + J- for every eps, of the Euler flux. Every entry is
// written.
inline void jac_eqb_steger_block(double s, const jac_eqb_state_t& st, const double n[3], double eps, double J[25])
{
  const double r = st.r, c = st.c, H = st.H;
  const double G = r * c * c / st.p;
  const double un = flx_dot(st.u, n);
  const double lam[3] = {un, un + c, un - c};
  double ls[3], D[3];
  for (int k = 0; k < 3; ++k) {
    ls[k] = 0.5 * (lam[k] + s * std::sqrt(lam[k] * lam[k] + (eps * c) * (eps * c)));
    D[k] = 0.5 * (1.0 + s * (std::signbit(lam[k]) ? -1.0 : 1.0));
  }
  const double ir = 1.0 / r;
  double dp[5], du[3][5], dun[5], dc[5], dH[5];
  jac_eqb_pressure_row(st, dp);
  for (int j = 0; j < 5; ++j) {
    for (int i = 0; i < 3; ++i) du[i][j] = (j == 0 ? -st.u[i] : (j == 1 + i ? 1.0 : 0.0)) * ir;
    dun[j] = (j == 0 ? -un : (j >= 1 && j <= 3 ? n[j - 1] : 0.0)) * ir;
    dc[j] = G / (2.0 * r * c) * (dp[j] - (j == 0 ? st.p * ir : 0.0));
    dH[j] = ((j == 4 ? 1.0 : 0.0) + dp[j]) * ir - (j == 0 ? H * ir : 0.0);
  }
  // 2 (Gamma - 1) a1's energy entry, written without dividing by Gamma - 1.
  const double e1 = 2.0 * ((G - 1.0) * H - c * c);
  const double L = r / (2.0 * G);
  for (int j = 0; j < 5; ++j) {
    const double dl[3] = {dun[j], dun[j] + dc[j], dun[j] - dc[j]};
    // Row i: sum_k w_k (D_k dl_k a_ki + l_k^s da_ki), w = (2 (Gamma - 1), 1, 1).
    J[j] = L * (2.0 * (G - 1.0) * D[0] * dl[0] + D[1] * dl[1] + D[2] * dl[2]);
    for (int i = 0; i < 3; ++i) {
      const double a2 = st.u[i] + c * n[i], a3 = st.u[i] - c * n[i];
      J[5 * (1 + i) + j] = L * (2.0 * (G - 1.0) * (D[0] * dl[0] * st.u[i] + ls[0] * du[i][j]) +
                                D[1] * dl[1] * a2 + ls[1] * (du[i][j] + n[i] * dc[j]) + D[2] * dl[2] * a3 +
                                ls[2] * (du[i][j] - n[i] * dc[j]));
    }
    J[20 + j] = L * (D[0] * dl[0] * e1 + ls[0] * 2.0 * ((G - 1.0) * dH[j] - 2.0 * c * dc[j]) +
                     D[1] * dl[1] * (H + c * un) + ls[1] * (dH[j] + un * dc[j] + c * dun[j]) +
                     D[2] * dl[2] * (H - c * un) + ls[2] * (dH[j] - un * dc[j] - c * dun[j]));
  }
  // The r column also carries d(r/(2 Gamma))/dr times the split's sum.
  double B[5];
  B[0] = 2.0 * (G - 1.0) * ls[0] + ls[1] + ls[2];
  for (int i = 0; i < 3; ++i)
    B[1 + i] = 2.0 * (G - 1.0) * ls[0] * st.u[i] + ls[1] * (st.u[i] + c * n[i]) + ls[2] * (st.u[i] - c * n[i]);
  B[4] = ls[0] * e1 + ls[1] * (H + c * un) + ls[2] * (H - c * un);
  for (int i = 0; i < 5; ++i) J[5 * i] += B[i] / (2.0 * G);
}

// --- Pressure wall ------------------------------------------------------------------

// The wall flux (0, p n, 0): rows 1-3 = n_i dp/dQ, rows 0 and 4 zero.
inline void jac_eqb_wall_block(const jac_eqb_state_t& st, const double n[3], double J[25])
{
  double dp[5];
  jac_eqb_pressure_row(st, dp);
  for (int j = 0; j < 5; ++j) {
    J[j] = 0.0;
    for (int i = 0; i < 3; ++i) J[5 * (1 + i) + j] = n[i] * dp[j];
    J[20 + j] = 0.0;
  }
}

// --- Viscous ------------------------------------------------------------------------

// dT/dQ of a cell: (T_r + theta (|u|^2/2 - e - k), -u theta, -v theta, -w theta,
// theta), theta = T_e / r, from T_r = dT/dr at constant e and T_e = dT/de at
// constant r, the specific internal energy e and the turbulent kinetic
// energy k (E = e + |u|^2/2 + k, k held).
inline void jac_eqb_temperature_row(double r, const double u[3], double e, double k, double T_r, double T_e,
                                    double out[5])
{
  const double theta = T_e / r;
  out[0] = T_r + theta * (0.5 * flx_dot(u, u) - e - k);
  for (int i = 0; i < 3; ++i) out[1 + i] = -u[i] * theta;
  out[4] = theta;
}

// The frozen face quantities: the face stress (masks, effective viscosity,
// the hoop part of the divergence and the turbulent normal stress included),
// the face-mean velocity, the effective viscosity and conductivity.
struct jac_eqb_viscous_face_t {
  double tau[3][3];
  double u[3];
  double mu;
  double kappa;
  flx_axis_mask_t mask;
};

// The block of the viscous flux (0, tau n, (tau u_f) . n + kappa grad T . n)
// by the variables of one cell a (density r_a, velocity u_a, dT/dQ = t):
// every face gradient of u_i and T moves with a's value by P (-n/d for the
// owner, +n/d for the neighbour), u_f by 1/2; the transport, the hoop part
// and the turbulent normal stress are held. The stress derivatives carry the
// axis masks of the stresses, so that in two dimensions the momentum rows of
// a switched-off component stay zero, as its flux does. Every entry is
// written.
inline void jac_eqb_viscous_block(const jac_eqb_viscous_face_t& f, const double P[3], const double nrm[3],
                                  double r_a, const double u_a[3], const double t[5], double J[25])
{
  const double ir = 1.0 / r_a;
  double tn[3];
  for (int i = 0; i < 3; ++i) tn[i] = f.tau[i][0] * nrm[0] + f.tau[i][1] * nrm[1] + f.tau[i][2] * nrm[2];
  const double heat = f.kappa * flx_dot(P, nrm);
  for (int j = 0; j < 5; ++j) {
    double alpha[3];  // du_a/dQ_j
    for (int i = 0; i < 3; ++i) alpha[i] = (j == 0 ? -u_a[i] : (j == 1 + i ? 1.0 : 0.0)) * ir;
    double T[3];
    jac_viscous_traction(f.mask, f.mu, P, nrm, alpha, T);
    J[j] = 0.0;
    for (int i = 0; i < 3; ++i) J[5 * (1 + i) + j] = T[i];
    J[20 + j] = flx_dot(f.u, T) + 0.5 * flx_dot(tn, alpha) + heat * t[j];
  }
}

// --- Axisymmetric source --------------------------------------------------------------

// Row 3 of d(p - 4/3 mu_e w / r_c)/dQ: dp/dQ, then + coef w in the r column
// and - coef in the r w column, coef = 4/3 mu_e / (r r_c) (0 inviscid).
inline void jac_eqb_axi_row(const jac_eqb_state_t& st, double coef, double row[5])
{
  jac_eqb_pressure_row(st, row);
  row[0] += coef * st.u[2];
  row[3] -= coef;
}

// --- Physical flux -----------------------------------------------------------------------

// (m, m u + p n, m H), m = r u . n: the Euler flux of one state.
inline void jac_eqb_physical_flux(double r, double p, const double u[3], double H, const double n[3], double F[5])
{
  const double m = r * flx_dot(u, n);
  F[0] = m;
  for (int i = 0; i < 3; ++i) F[1 + i] = m * u[i] + p * n[i];
  F[4] = m * H;
}

// --- HLLC star-state derivatives ------------------------------------------------------------
// Gradients by the conserved variables of side 1 (left, owner) or 2 (right,
// neighbour) of the HLLC contact speed sm, star pressure ps and star states,
// the signal speeds S_1, S_2 held, the pressure gradient of side k taken in
// the perfect-gas form P_k = (g - 1)(|u_k|^2/2, -u_k, 1):
//   sm = (p_1 - p_2 + r_2 q_2 (S_2 - q_2) - r_1 q_1 (S_1 - q_1)) / D,
//   D = r_2 (S_2 - q_2) - r_1 (S_1 - q_1),  ps = r_1 (q_1 - S_1)(q_1 - sm) + p_1,
//   W_k = 1/(S_k - sm),  rs_k = W_k r_k (S_k - q_k),
//   rms_k = W_k ((S_k - q_k) r_k u_m + (ps - p_k) n_m),
//   es_k = W_k ((S_k - q_k) re_k - p_k q_k + ps sm).
// N = (0, n, 0), e_r and e_re the unit rows of r and r E.

inline void jac_eqb_hllc_pressure_row(const double u[3], double g, double P[5])
{
  P[0] = 0.5 * (g - 1.0) * flx_dot(u, u);
  for (int i = 0; i < 3; ++i) P[1 + i] = -(g - 1.0) * u[i];
  P[4] = g - 1.0;
}

// dsm_1 = ((S_1 sm - q_1^2) e_r + (2 q_1 - S_1 - sm) N + P_1) / D.
inline void jac_eqb_hllc_dsm_1(const double u[3], const double n[3], double out[5], double D, double q, double S,
                               double sm, double g)
{
  double P[5];
  jac_eqb_hllc_pressure_row(u, g, P);
  const double t = 2.0 * q - S - sm;
  out[0] = (S * sm - q * q + P[0]) / D;
  for (int j = 0; j < 3; ++j) out[1 + j] = (t * n[j] + P[1 + j]) / D;
  out[4] = P[4] / D;
}

// dsm_2 = ((q_2^2 - S_2 sm) e_r + (S_2 + sm - 2 q_2) N - P_2) / D.
inline void jac_eqb_hllc_dsm_2(const double u[3], const double n[3], double out[5], double D, double q, double S,
                               double sm, double g)
{
  jac_eqb_hllc_dsm_1(u, n, out, -D, q, S, sm, g);
}

// dps by one side = r_o (S_o - q_o) dsm of that side, o the other side.
inline void jac_eqb_hllc_dps(const double dsm[5], double out[5], double r_o, double q_o, double S_o)
{
  const double m = r_o * (S_o - q_o);
  for (int j = 0; j < 5; ++j) out[j] = m * dsm[j];
}

// Density of the own side's star state: W (S e_r - N + rs dsm).
inline void jac_eqb_hllc_drs_own(const double n[3], const double dsm[5], double out[5], double W, double S, double rs)
{
  out[0] = W * (S + rs * dsm[0]);
  for (int j = 0; j < 3; ++j) out[1 + j] = W * (-n[j] + rs * dsm[1 + j]);
  out[4] = W * rs * dsm[4];
}

// Density of the other side's star state: W rs dsm.
inline void jac_eqb_hllc_drs_other(const double dsm[5], double out[5], double W, double rs)
{
  for (int j = 0; j < 5; ++j) out[j] = W * rs * dsm[j];
}

// The other other-side derivatives, of the form W (a da + b db).
inline void jac_eqb_hllc_combine(const double da[5], double a, const double db[5], double b, double W, double out[5])
{
  for (int j = 0; j < 5; ++j) out[j] = W * (a * da[j] + b * db[j]);
}

// Momentum component m of the own side's star state:
// W (u_m q e_r + (S - q) e_m - u_m N + n_m (dps - P) + rms dsm).
inline void jac_eqb_hllc_drms_own(int m, const double u[3], const double n[3], const double dps[5], const double dsm[5],
                                  double out[5], double W, double S, double rms, double g, double q)
{
  double P[5];
  jac_eqb_hllc_pressure_row(u, g, P);
  out[0] = W * ((dps[0] - P[0]) * n[m] + u[m] * q + rms * dsm[0]);
  for (int j = 0; j < 3; ++j)
    out[1 + j] = W * ((dps[1 + j] - P[1 + j]) * n[m] - u[m] * n[j] + rms * dsm[1 + j] + (j == m ? S - q : 0.0));
  out[4] = W * ((dps[4] - P[4]) * n[m] + rms * dsm[4]);
}

// Momentum component m of the other side's star state: W (n_m dps + rms dsm).
inline void jac_eqb_hllc_drms_other(int m, const double n[3], const double dps[5], const double dsm[5], double out[5],
                                    double W, double rms)
{
  jac_eqb_hllc_combine(dps, n[m], dsm, rms, W, out);
}

// Energy of the own side's star state: W (q (H - (g - 1)|u|^2/2) e_r - H N
// + (g - 1) q (0, u, 0) + (S - g q) e_re + sm dps + (ps + es) dsm).
inline void jac_eqb_hllc_des_own(const double u[3], const double n[3], const double dps[5], const double dsm[5],
                                 double out[5], double W, double ps, double es, double sm, double S, double g,
                                 double q, double H)
{
  const double k = ps + es;
  out[0] = W * (q * (H - 0.5 * (g - 1.0) * flx_dot(u, u)) + sm * dps[0] + k * dsm[0]);
  for (int j = 0; j < 3; ++j) out[1 + j] = W * (-H * n[j] + (g - 1.0) * q * u[j] + sm * dps[1 + j] + k * dsm[1 + j]);
  out[4] = W * (S - g * q + sm * dps[4] + k * dsm[4]);
}
