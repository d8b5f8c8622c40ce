#pragma once
// Analytic Jacobians of the mean-flow HLLC flux (flx_mf_hllc.h) with the two
// signal velocities S_1, S_2 held fixed: for one face the 5x5 blocks
// A_1 = dF/dQ_1 (owner) and A_2 = dF/dQ_2 (neighbour), row-major, entry
// (i, j) at 5 i + j, rows the mass, momentum and energy fluxes, columns
// Q = (rho, rho u, rho v, rho w, rho E). Per unit face area; every entry of a
// requested block is written.
//
// With q_k = u_k . n - v_n relative to the face, d_k = rho_k (S_k - q_k),
// a = d_2 - d_1 and the record's S_M, the regions are tested in this order:
//   S_1 > 0:                A_1 = A(Q_1) - v_n I,  A_2 = 0
//   S_M > 0:                star region of side 1
//   S_2 < 0, or S_2 = S_M:  A_1 = 0,  A_2 = A(Q_2) - v_n I
//   otherwise:              star region of side 2 (also for NaN speeds)
// A star region of zero width (S_2 = S_M = 0) has the flux F(Q_2) as its
// limit, so it takes that block instead of dividing by S_2 - S_M = 0.
// Star region K, flux F*_K = S_M Q*_K + p* D with D = (0, n, S_M + v_n):
//   A_j = S_M dQ*_K/dQ_j + Q*_K dS_M/dQ_j + D dp*/dQ_j + p* e_5 dS_M/dQ_j,
//   p* = (p_1 + p_2 + d_1 (S_M - q_1) + d_2 (S_M - q_2)) / 2, Omega = 1/(S_K - S_M),
//   rho* = Omega d_K, m* = Omega (d_K u_K + (p* - p_K) n),
//   e* = Omega (d_K E_K - p_K q_K + p* S_M + (p* - p_K) v_n).
// The last term of e* is the pressure work of the grid speed in the jump of
// the energy flux across S_K; it makes a moving face's flux the fixed face's
// flux seen from the ground, and its rows carry v_n (dp*/dQ - dp_K/dQ).
// dp*/dQ_1 = d_2 dS_M/dQ_1 and dp*/dQ_2 = d_1 dS_M/dQ_2 (the one-sided star
// pressure of the other side). On moving faces dq_k/drho_k = -(q_k + v_n)/rho_k:
// the density column carries the v_n terms below, so the blocks are the exact
// derivatives of the moving-face flux too.
//
// The pressure is the perfect gas's, p = (gamma - 1)(rho E - rho |u|^2/2 - rho h_f).
// The blocks are formed on E - h_f and H - h_f (where h_f vanishes) and taken
// back to Q by the chain rule jac_mf_formation_enthalpy_chain.
#include <cstdint>

#include "core/status.h"
#include "flux/flx_mf_hllc.h"
#include "flux/jac_mf_blocks.h"

// The gas constants the blocks read: the ratio of specific heats of each side
// (each block uses its own side's) and the formation enthalpy.
struct jac_mf_gas_t {
  double gamma_1;
  double gamma_2;
  double h_f;
};

// --- Rows of the star quantities ---------------------------------------------
// Each writes one row d(quantity)/dQ_k (k = the last digit) to `out`. Own-state
// rows take the grid normal speed v_n (0 on fixed faces) for their density
// column; the cross rows depend on the other state only through S_M and p*.

// dS_M/dQ_1 = (dp_1 - d(d_1 q_1) + S_M d(d_1)) / a.
inline void conv_mf_hllc_dsm_dr_ru_rv_rw_re_1(const double u[3], const double n[3], double out[5], double a,
                                              double q, double S, double S_M, double gamma, double v_n)
{
  const double g = gamma - 1.0;
  const double ia = 1.0 / a;
  const double t = 2.0 * q - S - S_M;
  out[0] = (S * S_M - q * q + 0.5 * g * flx_dot(u, u) - v_n * t) * ia;
  for (int j = 0; j < 3; ++j) out[1 + j] = (t * n[j] - g * u[j]) * ia;
  out[4] = g * ia;
}

// dS_M/dQ_2 = -(dp_2 - d(d_2 q_2) + S_M d(d_2)) / a.
inline void conv_mf_hllc_dsm_dr_ru_rv_rw_re_2(const double u[3], const double n[3], double out[5], double a,
                                              double q, double S, double S_M, double gamma, double v_n)
{
  conv_mf_hllc_dsm_dr_ru_rv_rw_re_1(u, n, out, -a, q, S, S_M, gamma, v_n);
}

inline void conv_mf_hllc_dps_row(const double dsm[5], double out[5], double d_other)
{
  for (int j = 0; j < 5; ++j) out[j] = d_other * dsm[j];
}
inline void conv_mf_hllc_dps_dr_ru_rv_rw_re_1(const double dsm[5], double out[5], double rho_2, double q_2, double S_2)
{
  conv_mf_hllc_dps_row(dsm, out, rho_2 * (S_2 - q_2));
}
inline void conv_mf_hllc_dps_dr_ru_rv_rw_re_2(const double dsm[5], double out[5], double rho_1, double q_1, double S_1)
{
  conv_mf_hllc_dps_row(dsm, out, rho_1 * (S_1 - q_1));
}

// Own side: drho*/dQ = Omega ([S + v_n, -n, 0] + rho* dS_M/dQ).
inline void conv_mf_hllc_drs_own(const double n[3], const double dsm[5], double out[5], double omega, double S,
                                 double rs, double v_n)
{
  out[0] = omega * (S + v_n + rs * dsm[0]);
  for (int j = 0; j < 3; ++j) out[1 + j] = omega * (-n[j] + rs * dsm[1 + j]);
  out[4] = omega * rs * dsm[4];
}
inline void conv_mf_hllc_drs_cross(const double dsm[5], double out[5], double omega, double rs)
{
  for (int j = 0; j < 5; ++j) out[j] = omega * rs * dsm[j];
}

// Own side, momentum component i:
// dm*_i/dQ = Omega (d(d u_i) + n_i (dp*/dQ - dp/dQ) + m*_i dS_M/dQ) with
// d(d u_i) = [u_i (q + v_n), (S - q) e_i - u_i n, 0] and dp = (gamma - 1)[|u|^2/2, -u, 1].
inline void conv_mf_hllc_drms_own(int i, const double u[3], const double n[3], const double dps[5],
                                  const double dsm[5], double out[5], double omega, double S, double ms,
                                  double gamma, double q, double v_n)
{
  const double g = gamma - 1.0;
  out[0] = omega * (u[i] * (q + v_n) + n[i] * (dps[0] - 0.5 * g * flx_dot(u, u)) + ms * dsm[0]);
  for (int j = 0; j < 3; ++j)
    out[1 + j] = omega * ((j == i ? S - q : 0.0) - u[i] * n[j] + n[i] * (dps[1 + j] + g * u[j]) + ms * dsm[1 + j]);
  out[4] = omega * (n[i] * (dps[4] - g) + ms * dsm[4]);
}
inline void conv_mf_hllc_drms_cross(int i, const double n[3], const double dps[5], const double dsm[5],
                                    double out[5], double omega, double ms)
{
  for (int j = 0; j < 5; ++j) out[j] = omega * (n[i] * dps[j] + ms * dsm[j]);
}

// Own side: de*/dQ = Omega (d(d E - p q) + (S_M + v_n) dp*/dQ - v_n dp/dQ + (p* + e*) dS_M/dQ)
// with d(d E - p q) = [(q + v_n) H - q (gamma - 1)|u|^2/2, (gamma - 1) u q - H n, S - gamma q]
// and dp = (gamma - 1)[|u|^2/2, -u, 1]; e* includes its pressure-work term.
inline void conv_mf_hllc_des_own(const double u[3], const double n[3], const double dps[5], const double dsm[5],
                                 double out[5], double omega, double ps, double es, double S_M, double S,
                                 double gamma, double q, double H, double v_n)
{
  const double g = gamma - 1.0;
  const double k = ps + es;
  const double w = S_M + v_n;
  out[0] = omega * ((q + v_n) * H - 0.5 * (q + v_n) * g * flx_dot(u, u) + w * dps[0] + k * dsm[0]);
  for (int j = 0; j < 3; ++j)
    out[1 + j] = omega * (g * u[j] * (q + v_n) - H * n[j] + w * dps[1 + j] + k * dsm[1 + j]);
  out[4] = omega * (S - gamma * q - g * v_n + w * dps[4] + k * dsm[4]);
}
// Other side: de*/dQ = Omega ((S_M + v_n) dp*/dQ + (p* + e*) dS_M/dQ).
inline void conv_mf_hllc_des_cross(const double dps[5], const double dsm[5], double out[5], double omega,
                                   double ps, double es, double S_M, double v_n)
{
  for (int j = 0; j < 5; ++j) out[j] = omega * ((S_M + v_n) * dps[j] + (ps + es) * dsm[j]);
}

// The named rows: star state of side 1 or 2 (drs1 .. des2) with respect to
// Q_1 or Q_2 (the last digit).
inline void conv_mf_hllc_drs1_dr_ru_rv_rw_re_1(const double n[3], const double dsm[5], double out[5], double omega,
                                               double S_1, double rs, double v_n)
{
  conv_mf_hllc_drs_own(n, dsm, out, omega, S_1, rs, v_n);
}
inline void conv_mf_hllc_drs1_dr_ru_rv_rw_re_2(const double dsm[5], double out[5], double omega, double rs)
{
  conv_mf_hllc_drs_cross(dsm, out, omega, rs);
}
inline void conv_mf_hllc_drs2_dr_ru_rv_rw_re_2(const double n[3], const double dsm[5], double out[5], double omega,
                                               double S_2, double rs, double v_n)
{
  conv_mf_hllc_drs_own(n, dsm, out, omega, S_2, rs, v_n);
}
inline void conv_mf_hllc_drs2_dr_ru_rv_rw_re_1(const double dsm[5], double out[5], double omega, double rs)
{
  conv_mf_hllc_drs_cross(dsm, out, omega, rs);
}

#define KAVEX_HLLC_MOMENTUM_ROWS(NAME, I)                                                                          \
  inline void conv_mf_hllc_##NAME##1_dr_ru_rv_rw_re_1(const double u[3], const double n[3], const double dps[5], \
                                                      const double dsm[5], double out[5], double omega, double S, \
                                                      double ms, double gamma, double q, double v_n)            \
  {                                                                                                              \
    conv_mf_hllc_drms_own(I, u, n, dps, dsm, out, omega, S, ms, gamma, q, v_n);                                  \
  }                                                                                                              \
  inline void conv_mf_hllc_##NAME##2_dr_ru_rv_rw_re_2(const double u[3], const double n[3], const double dps[5], \
                                                      const double dsm[5], double out[5], double omega, double S, \
                                                      double ms, double gamma, double q, double v_n)            \
  {                                                                                                              \
    conv_mf_hllc_drms_own(I, u, n, dps, dsm, out, omega, S, ms, gamma, q, v_n);                                  \
  }                                                                                                              \
  inline void conv_mf_hllc_##NAME##1_dr_ru_rv_rw_re_2(const double n[3], const double dps[5], const double dsm[5], \
                                                      double out[5], double omega, double ms)                   \
  {                                                                                                              \
    conv_mf_hllc_drms_cross(I, n, dps, dsm, out, omega, ms);                                                     \
  }                                                                                                              \
  inline void conv_mf_hllc_##NAME##2_dr_ru_rv_rw_re_1(const double n[3], const double dps[5], const double dsm[5], \
                                                      double out[5], double omega, double ms)                   \
  {                                                                                                              \
    conv_mf_hllc_drms_cross(I, n, dps, dsm, out, omega, ms);                                                     \
  }
KAVEX_HLLC_MOMENTUM_ROWS(drus, 0)
KAVEX_HLLC_MOMENTUM_ROWS(drvs, 1)
KAVEX_HLLC_MOMENTUM_ROWS(drws, 2)
#undef KAVEX_HLLC_MOMENTUM_ROWS

inline void conv_mf_hllc_des1_dr_ru_rv_rw_re_1(const double u[3], const double n[3], const double dps[5],
                                               const double dsm[5], double out[5], double omega, double ps,
                                               double es, double S_M, double S_1, double gamma, double q_1,
                                               double H_1, double v_n)
{
  conv_mf_hllc_des_own(u, n, dps, dsm, out, omega, ps, es, S_M, S_1, gamma, q_1, H_1, v_n);
}
inline void conv_mf_hllc_des1_dr_ru_rv_rw_re_2(const double dps[5], const double dsm[5], double out[5], double omega,
                                               double ps, double es, double S_M, double v_n)
{
  conv_mf_hllc_des_cross(dps, dsm, out, omega, ps, es, S_M, v_n);
}
inline void conv_mf_hllc_des2_dr_ru_rv_rw_re_2(const double u[3], const double n[3], const double dps[5],
                                               const double dsm[5], double out[5], double omega, double ps,
                                               double es, double S_M, double S_2, double gamma, double q_2,
                                               double H_2, double v_n)
{
  conv_mf_hllc_des_own(u, n, dps, dsm, out, omega, ps, es, S_M, S_2, gamma, q_2, H_2, v_n);
}
inline void conv_mf_hllc_des2_dr_ru_rv_rw_re_1(const double dps[5], const double dsm[5], double out[5], double omega,
                                               double ps, double es, double S_M, double v_n)
{
  conv_mf_hllc_des_cross(dps, dsm, out, omega, ps, es, S_M, v_n);
}

// --- Blocks --------------------------------------------------------------------

// One side as the blocks read it: energies without the formation enthalpy.
struct jac_mf_hllc_side_t {
  double r, p, u[3], E, H;
  double gamma;
  double q;  // normal velocity relative to the face
  double S;  // signal velocity of the side
  double d;  // r (S - q)
};

inline jac_mf_hllc_side_t jac_mf_hllc_side(const flx_mf_state_t& s, double gamma, double h_f, double q, double S,
                                           double d)
{
  const double E = s.E - h_f;
  return {s.r, s.p, {s.u, s.v, s.w}, E, E + s.p / s.r, gamma, q, S, d};
}

// Star state of side K and the contact quantities.
struct jac_mf_hllc_star_t {
  double s_m, p, omega, r, m[3], e;
};

inline jac_mf_hllc_star_t jac_mf_hllc_star(const jac_mf_hllc_side_t& s1, const jac_mf_hllc_side_t& s2,
                                           const jac_mf_hllc_side_t& K, double s_m, const double n[3], double v_n)
{
  jac_mf_hllc_star_t st;
  st.s_m = s_m;
  st.p = 0.5 * (s1.p + s2.p + s1.d * (s_m - s1.q) + s2.d * (s_m - s2.q));
  st.omega = 1.0 / (K.S - s_m);
  st.r = st.omega * K.d;
  for (int i = 0; i < 3; ++i) st.m[i] = st.omega * (K.d * K.u[i] + (st.p - K.p) * n[i]);
  st.e = st.omega * (K.d * K.E - K.p * K.q + st.p * s_m + (st.p - K.p) * v_n);
  return st;
}

// Block of the star flux of side K with respect to Q_j (own: j = K), given
// dS_M/dQ_j and dp*/dQ_j.
inline void jac_mf_hllc_star_block(bool own, const jac_mf_hllc_side_t& K, const jac_mf_hllc_star_t& st,
                                   const double n[3], double v_n, const double dsm[5], const double dps[5],
                                   double A[25])
{
  double rows[5][5];
  if (own) {
    conv_mf_hllc_drs_own(n, dsm, rows[0], st.omega, K.S, st.r, v_n);
    for (int i = 0; i < 3; ++i)
      conv_mf_hllc_drms_own(i, K.u, n, dps, dsm, rows[1 + i], st.omega, K.S, st.m[i], K.gamma, K.q, v_n);
    conv_mf_hllc_des_own(K.u, n, dps, dsm, rows[4], st.omega, st.p, st.e, st.s_m, K.S, K.gamma, K.q, K.H, v_n);
  } else {
    conv_mf_hllc_drs_cross(dsm, rows[0], st.omega, st.r);
    for (int i = 0; i < 3; ++i) conv_mf_hllc_drms_cross(i, n, dps, dsm, rows[1 + i], st.omega, st.m[i]);
    conv_mf_hllc_des_cross(dps, dsm, rows[4], st.omega, st.p, st.e, st.s_m, v_n);
  }
  const double s_m = st.s_m;
  for (int j = 0; j < 5; ++j) {
    A[j] = s_m * rows[0][j] + st.r * dsm[j];
    for (int i = 0; i < 3; ++i) A[5 * (1 + i) + j] = s_m * rows[1 + i][j] + st.m[i] * dsm[j] + n[i] * dps[j];
    A[20 + j] = s_m * (rows[4][j] + dps[j]) + (st.e + st.p) * dsm[j] + v_n * dps[j];
  }
}

enum class jac_mf_hllc_region_e { supersonic_1, star_1, supersonic_2, star_2 };

// The region of a signal record, in the order the blocks test it.
inline jac_mf_hllc_region_e jac_mf_hllc_region(const hllc_signal_t& s)
{
  if (s.s_left > 0.0) return jac_mf_hllc_region_e::supersonic_1;
  if (s.s_contact > 0.0) return jac_mf_hllc_region_e::star_1;
  if (s.s_right < 0.0 || s.s_right == s.s_contact) return jac_mf_hllc_region_e::supersonic_2;
  return jac_mf_hllc_region_e::star_2;
}

// The blocks for a signal record already computed (the record's S_M, d_k and
// q_k are read with S_1, S_2). Owner and Neighbour choose the blocks written;
// a block not chosen may be null.
template <bool Owner, bool Neighbour>
inline void jac_mf_hllc_from_signal(const hllc_signal_t& s, const flx_mf_state_t& L, const flx_mf_state_t& R,
                                    const double n[3], double v_n, const jac_mf_gas_t& gas, double* A1, double* A2)
{
  const jac_mf_hllc_region_e region = jac_mf_hllc_region(s);
  if (region == jac_mf_hllc_region_e::supersonic_1 || region == jac_mf_hllc_region_e::supersonic_2) {
    const bool from_1 = region == jac_mf_hllc_region_e::supersonic_1;
    if constexpr (Owner) {
      if (from_1) {
        const double u[3] = {L.u, L.v, L.w};
        jac_mf_euler_block(u, L.E - gas.h_f, gas.gamma_1, n, v_n, A1);
        jac_mf_formation_enthalpy_chain(gas.h_f, A1);
      } else {
        jac_mf_zero_block(A1);
      }
    }
    if constexpr (Neighbour) {
      if (!from_1) {
        const double u[3] = {R.u, R.v, R.w};
        jac_mf_euler_block(u, R.E - gas.h_f, gas.gamma_2, n, v_n, A2);
        jac_mf_formation_enthalpy_chain(gas.h_f, A2);
      } else {
        jac_mf_zero_block(A2);
      }
    }
    return;
  }
  const jac_mf_hllc_side_t s1 =
      jac_mf_hllc_side(L, gas.gamma_1, gas.h_f, s.un_left, s.s_left, s.mass_left);
  const jac_mf_hllc_side_t s2 =
      jac_mf_hllc_side(R, gas.gamma_2, gas.h_f, s.un_right, s.s_right, s.mass_right);
  const bool side_1 = region == jac_mf_hllc_region_e::star_1;
  const jac_mf_hllc_side_t& K = side_1 ? s1 : s2;
  const jac_mf_hllc_star_t st = jac_mf_hllc_star(s1, s2, K, s.s_contact, n, v_n);
  const double a = s2.d - s1.d;
  if constexpr (Owner) {
    double dsm[5], dps[5];
    conv_mf_hllc_dsm_dr_ru_rv_rw_re_1(s1.u, n, dsm, a, s1.q, s1.S, st.s_m, s1.gamma, v_n);
    conv_mf_hllc_dps_row(dsm, dps, s2.d);
    jac_mf_hllc_star_block(side_1, K, st, n, v_n, dsm, dps, A1);
    jac_mf_formation_enthalpy_chain(gas.h_f, A1);
  }
  if constexpr (Neighbour) {
    double dsm[5], dps[5];
    conv_mf_hllc_dsm_dr_ru_rv_rw_re_2(s2.u, n, dsm, a, s2.q, s2.S, st.s_m, s2.gamma, v_n);
    conv_mf_hllc_dps_row(dsm, dps, s1.d);
    jac_mf_hllc_star_block(!side_1, K, st, n, v_n, dsm, dps, A2);
    jac_mf_formation_enthalpy_chain(gas.h_f, A2);
  }
}

// The blocks of two face states: the signal record of the estimate S (plain or
// preconditioned with eps = 3 U_ref^2, relative to a face moving with normal
// speed v_n), then the blocks. `speeds` is the gas form of the record.
template <hllc_speeds_e S, bool Preconditioned, bool Owner, bool Neighbour, class Gas>
inline void jac_mf_hllc(const Gas& speeds, const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3],
                        double v_n, double eps, const jac_mf_gas_t& gas, double* A1, double* A2)
{
  const hllc_signal_t s = hllc_signal_of_states<S, Preconditioned>(speeds, L, R, n, v_n, eps);
  jac_mf_hllc_from_signal<Owner, Neighbour>(s, L, R, n, v_n, gas, A1, A2);
}

// --- Named routines --------------------------------------------------------------
// They read the cells' density, pressure, temperature, velocity and total
// energy from the context's zone slots (and the face's grid velocity on
// moving faces), the gas from the context's record and U_ref of the run, and
// return 1. Preconditioning on moving grids has no signal velocities: those
// six routines report the unsupported combination, write no block and
// return 0.
using jac_kernel_f = success_t (*)(zone_worker_t* ctx, std::uint32_t cell_1, std::uint32_t cell_2,
                                   const double n[3], double A[25]);
using jac_kernel_dof_f = success_t (*)(zone_worker_t* ctx, std::uint32_t cell_1, std::uint32_t cell_2,
                                       std::uint32_t face, const double n[3], double A[25]);
using jac_kernel_2_f = success_t (*)(zone_worker_t* ctx, std::uint32_t cell_1, std::uint32_t cell_2,
                                     const double n[3], double A_1[25], double A_2[25]);
using jac_kernel_dof_2_f = success_t (*)(zone_worker_t* ctx, std::uint32_t cell_1, std::uint32_t cell_2,
                                         std::uint32_t face, const double n[3], double A_1[25], double A_2[25]);

#define KAVEX_JAC_HLLC_FAMILY(SPEEDS, SUFFIX)                                                                    \
  success_t jac_mf_conv_dig_hllc_##SPEEDS##SUFFIX(zone_worker_t*, std::uint32_t, std::uint32_t, const double*,   \
                                                  double*);                                                      \
  success_t jac_mf_conv_odg_hllc_##SPEEDS##SUFFIX(zone_worker_t*, std::uint32_t, std::uint32_t, const double*,   \
                                                  double*);                                                      \
  success_t jac_mf_conv_dig_odg_hllc_##SPEEDS##SUFFIX(zone_worker_t*, std::uint32_t, std::uint32_t,              \
                                                      const double*, double*, double*);                          \
  success_t jac_mf_conv_dig_hllc_##SPEEDS##SUFFIX##_dof(zone_worker_t*, std::uint32_t, std::uint32_t,            \
                                                        std::uint32_t, const double*, double*);                  \
  success_t jac_mf_conv_odg_hllc_##SPEEDS##SUFFIX##_dof(zone_worker_t*, std::uint32_t, std::uint32_t,            \
                                                        std::uint32_t, const double*, double*);                  \
  success_t jac_mf_conv_dig_odg_hllc_##SPEEDS##SUFFIX##_dof(zone_worker_t*, std::uint32_t, std::uint32_t,        \
                                                            std::uint32_t, const double*, double*, double*);
KAVEX_JAC_HLLC_FAMILY(roe, )
KAVEX_JAC_HLLC_FAMILY(davis, )
KAVEX_JAC_HLLC_FAMILY(roe, _preconditioned)
KAVEX_JAC_HLLC_FAMILY(davis, _preconditioned)
#undef KAVEX_JAC_HLLC_FAMILY

// The blocks of the HLL flux (flx_mf_hll_from_signal) of a face seen from
// its owner, the signal speeds frozen, from the analytic blocks A_o, A_n of
// the owner's and the neighbour's states (the normal out of the owner):
// between S_L < 0 < S_R, P = (S_R A_o - S_L S_R I) / (S_R - S_L) and
// Q = (S_L S_R I - S_L A_n) / (S_R - S_L); else the upwind side's block alone.
inline void jac_mf_hll_blocks(const hllc_signal_t& s, const double A_o[25], const double A_n[25], double P[25],
                              double Q[25])
{
  if (s.s_left >= 0.0) {
    for (int e = 0; e < 25; ++e) P[e] = A_o[e], Q[e] = 0.0;
    return;
  }
  if (s.s_right <= 0.0) {
    for (int e = 0; e < 25; ++e) P[e] = 0.0, Q[e] = A_n[e];
    return;
  }
  const double inv = 1.0 / (s.s_right - s.s_left), sls = s.s_left * s.s_right;
  for (int e = 0; e < 25; ++e) {
    const double identity = e % 6 == 0 ? sls : 0.0;
    P[e] = (s.s_right * A_o[e] - identity) * inv;
    Q[e] = (identity - s.s_left * A_n[e]) * inv;
  }
}

// Set-up check of the settings these Jacobians need: with preconditioning the
// reference velocity must be positive (a cell at rest would otherwise have a
// zero signal speed and two such cells no contact speed), and grids must not
// move. Reports message 4 with `solve_line` and returns 0 on every rank that
// calls it.
success_t jac_mf_hllc_check_settings(const char* solve_line, int precondition, double reference_velocity,
                                     int moving_grid);
