#pragma once
// Mean-flow AUFSR and AUFSR+ fluxes: a central part Fc with a Roe-type
// acoustic dissipation, shifted by the Roe normal velocity s~, blended with
// an upstream part Fp shifted by an artificial wave speed S:
//   F = (1 - M) Fc + M Fp,  M = s_r / (s_r - S),  s_r = s~ - w_n.
// Roe averages (weights sqrt(rho)): V~, H~, rho~ = sqrt(rho_L rho_R), and the
// acoustic speed a~ = cHV(H~, |V~|^2), which holds the gas's enthalpy offset.
// With U_K the conserved state, P_K = (0, p_K n, p_K q_K) (q_K = V_K . n
// absolute), dp = p_R - p_L, dq = q_R - q_L and R+- = (1, V~ +- a~ n, H~ +- a~ s~):
//   s_r > 0:  S = min(0, min(q_L - c_L, s~ - a~) - w_n), K = L;
//   else:     S = max(0, max(q_R + c_R, s~ + a~) - w_n), K = R;
//   b+- = (dp +- theta rho~ a~ dq) / (2 a~),
//   Fc = (P_L + P_R) / 2 + theta ((q_L - s~) U_L + (q_R - s~) U_R) / 2 - (b+ R+ + b- R-) / 2,
//   Fp = (q_K - w_n - S) U_K + P_K.
// AUFSR has theta = 1. AUFSR+ (fixed grids) has the low-Mach factor
//   theta = min(1, sqrt((|V_L|^2 + |V_R|^2) / 2) / ((c_L + c_R) / 2)), or 1 when S = 0.
// The moving AUFSR+ tests the direction and forms M in absolute velocities
// (on s~) and replaces the acoustic term by a full Roe-type dissipation with
// the eigenvalues of the moving face:
//   D = |a~ - w_n| c+ R+ + |a~ + w_n| c- R- + |w_n| (d_s (1, V~, |V~|^2 / 2) + rho~ (0, dV_t, V~ . dV_t)),
//   c+- = (dp +- theta rho~ a~ dq) / (2 a~^2), d_s = (rho_R - rho_L) - dp / a~^2,
//   dV_t = dV - (dV . n) n (the tangential part of dV = V_R - V_L),
//   Fc = (P_L + P_R) / 2 + ((q_L - w_n - s~) U_L + (q_R - w_n - s~) U_R) / 2 - D / 2.
#include "flux/flx_mf_state.h"

// The Roe averages of the two states.
struct flx_aufsr_roe_t {
  double v[3], H, r, a, s;  // V~, H~, rho~, a~, s~ = V~ . n
};

template <class Gas>
inline flx_aufsr_roe_t flx_aufsr_roe(const Gas& gas, const flx_mf_state_t& L, const flx_mf_state_t& R,
                                     const double n[3])
{
  const double r_L = std::sqrt(L.r), r_R = std::sqrt(R.r);
  const double inv = 1.0 / (r_L + r_R);
  const double w_L = r_L * inv, w_R = r_R * inv;
  flx_aufsr_roe_t a;
  a.v[0] = w_L * L.u + w_R * R.u;
  a.v[1] = w_L * L.v + w_R * R.v;
  a.v[2] = w_L * L.w + w_R * R.w;
  a.H = w_L * L.H + w_R * R.H;
  a.r = r_L * r_R;
  a.a = gas.c_hv(a.H, flx_dot(a.v, a.v));
  a.s = flx_dot(a.v, n);
  return a;
}

inline void flx_aufsr_conserved(const flx_mf_state_t& s, double U[5])
{
  U[0] = s.r;
  U[1] = s.r * s.u;
  U[2] = s.r * s.v;
  U[3] = s.r * s.w;
  U[4] = s.r * s.E;
}

inline void flx_aufsr_pressure(const flx_mf_state_t& s, const double n[3], double q, double P[5])
{
  P[0] = 0.0;
  P[1] = s.p * n[0];
  P[2] = s.p * n[1];
  P[3] = s.p * n[2];
  P[4] = s.p * q;
}

// The vectors both AUFSR forms build from the two states: conserved states,
// pressure parts, absolute normal velocities and the acoustic eigenvectors.
struct flx_aufsr_parts_t {
  double U_L[5], U_R[5], P_L[5], P_R[5], R_plus[5], R_minus[5];
  double q_L, q_R, dp, dq;
};

inline flx_aufsr_parts_t flx_aufsr_parts(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3],
                                         const flx_aufsr_roe_t& a)
{
  flx_aufsr_parts_t v;
  v.q_L = L.u * n[0] + L.v * n[1] + L.w * n[2];
  v.q_R = R.u * n[0] + R.v * n[1] + R.w * n[2];
  v.dp = R.p - L.p;
  v.dq = v.q_R - v.q_L;
  flx_aufsr_conserved(L, v.U_L);
  flx_aufsr_conserved(R, v.U_R);
  flx_aufsr_pressure(L, n, v.q_L, v.P_L);
  flx_aufsr_pressure(R, n, v.q_R, v.P_R);
  v.R_plus[0] = v.R_minus[0] = 1.0;
  for (int i = 0; i < 3; ++i) {
    v.R_plus[1 + i] = a.v[i] + a.a * n[i];
    v.R_minus[1 + i] = a.v[i] - a.a * n[i];
  }
  v.R_plus[4] = a.H + a.a * a.s;
  v.R_minus[4] = a.H - a.a * a.s;
  return v;
}

inline double flx_aufsr_theta(const flx_mf_state_t& L, const flx_mf_state_t& R, double S)
{
  if (S == 0.0) return 1.0;
  const double v2 = 0.5 * (L.u * L.u + L.v * L.v + L.w * L.w + R.u * R.u + R.v * R.v + R.w * R.w);
  return flx_min(1.0, std::sqrt(v2) / (0.5 * (L.c + R.c)));
}

// The shared tail: the artificial speed of the upwind side, the weight, the
// upstream part and the blend of Fc into F. Fc holds the central part.
inline void flx_aufsr_blend(const flx_aufsr_parts_t& v, bool left, double S, double M, double w_n,
                            const double Fc[5], double F[5])
{
  const double* U = left ? v.U_L : v.U_R;
  const double* P = left ? v.P_L : v.P_R;
  const double shift = (left ? v.q_L : v.q_R) - w_n - S;
  for (int k = 0; k < 5; ++k) F[k] = (1.0 - M) * Fc[k] + M * (shift * U[k] + P[k]);
}

// AUFSR (Plus = false; fixed grid with w_n = 0, moving grid otherwise) and
// the fixed-grid AUFSR+ (Plus = true, w_n = 0).
template <bool Plus, class Gas>
inline void flx_mf_aufsr(const Gas& gas, const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3],
                         double w_n, double F[5])
{
  const flx_aufsr_roe_t a = flx_aufsr_roe(gas, L, R, n);
  const flx_aufsr_parts_t v = flx_aufsr_parts(L, R, n, a);
  const double s_r = a.s - w_n;
  const bool left = s_r > 0.0;
  const double S = left ? flx_min(0.0, flx_min(v.q_L - L.c, a.s - a.a) - w_n)
                        : flx_max(0.0, flx_max(v.q_R + R.c, a.s + a.a) - w_n);
  const double M = s_r / (s_r - S);
  const double theta = Plus ? flx_aufsr_theta(L, R, S) : 1.0;
  const double b_plus = (v.dp + theta * a.r * a.a * v.dq) / (2.0 * a.a);
  const double b_minus = (v.dp - theta * a.r * a.a * v.dq) / (2.0 * a.a);
  double Fc[5];
  for (int k = 0; k < 5; ++k)
    Fc[k] = 0.5 * (v.P_L[k] + v.P_R[k]) + 0.5 * theta * ((v.q_L - a.s) * v.U_L[k] + (v.q_R - a.s) * v.U_R[k]) -
            0.5 * (b_plus * v.R_plus[k] + b_minus * v.R_minus[k]);
  flx_aufsr_blend(v, left, S, M, w_n, Fc, F);
}

// AUFSR+ on a moving face.
template <class Gas>
inline void flx_mf_aufsr_plus_moving(const Gas& gas, const flx_mf_state_t& L, const flx_mf_state_t& R,
                                     const double n[3], double w_n, double F[5])
{
  const flx_aufsr_roe_t a = flx_aufsr_roe(gas, L, R, n);
  const flx_aufsr_parts_t v = flx_aufsr_parts(L, R, n, a);
  const bool left = a.s > 0.0;
  const double S =
      left ? flx_min(0.0, flx_min(v.q_L - L.c, a.s - a.a)) : flx_max(0.0, flx_max(v.q_R + R.c, a.s + a.a));
  const double M = a.s / (a.s - S);
  const double theta = flx_aufsr_theta(L, R, S);
  const double a2 = a.a * a.a;
  const double c_plus = (v.dp + theta * a.r * a.a * v.dq) / (2.0 * a2);
  const double c_minus = (v.dp - theta * a.r * a.a * v.dq) / (2.0 * a2);
  const double d_s = (R.r - L.r) - v.dp / a2;
  const double dV[3] = {R.u - L.u, R.v - L.v, R.w - L.w};
  const double dVn = flx_dot(dV, n);
  const double dVt[3] = {dV[0] - dVn * n[0], dV[1] - dVn * n[1], dV[2] - dVn * n[2]};
  const double entropy[5] = {d_s, d_s * a.v[0], d_s * a.v[1], d_s * a.v[2], d_s * 0.5 * flx_dot(a.v, a.v)};
  const double shear[5] = {0.0, a.r * dVt[0], a.r * dVt[1], a.r * dVt[2], a.r * flx_dot(a.v, dVt)};
  const double l_plus = std::fabs(a.a - w_n) * c_plus, l_minus = std::fabs(a.a + w_n) * c_minus;
  const double l_0 = std::fabs(w_n);
  double Fc[5];
  for (int k = 0; k < 5; ++k) {
    const double D = l_plus * v.R_plus[k] + l_minus * v.R_minus[k] + l_0 * (entropy[k] + shear[k]);
    Fc[k] = 0.5 * (v.P_L[k] + v.P_R[k]) +
            0.5 * ((v.q_L - w_n - a.s) * v.U_L[k] + (v.q_R - w_n - a.s) * v.U_R[k]) - 0.5 * D;
  }
  flx_aufsr_blend(v, left, S, M, w_n, Fc, F);
}

// The named kernels (calling form flx_conv_kernel_f), through the gas
// record's operation slots.
void flx_mf_conv_aufsr(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
void flx_mf_conv_aufsr_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
void flx_mf_conv_aufsr_plus(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
void flx_mf_conv_aufsr_plus_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
