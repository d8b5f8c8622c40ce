#pragma once
// Jacobian blocks of the multi-component system as pure functions of cell
// and face values: the Steger-Warming split, the slip wall, the viscous
// thin-layer block and the axisymmetric source row. The named kernels of
// jac_mcg.h gather a face from the zone's slots and the mixture and call
// these.
//
// A block is n x n doubles, n = ns + 4, row-major with stride n: entry
// (i, j) at n i + j, rows the equations and columns the conserved variables
// of one cell, both in the order r u, r v, r w, r E, r_1 .. r_ns (no total
// density: r = sum r_s). Per unit face area. Work vectors are automatic
// arrays of JAC_MCG_N_MAX doubles; nothing is allocated.
#include <cmath>
#include <cstdint>

#include "chemistry/mcg.h"
#include "flux/jac_real_gas.h"

inline constexpr std::uint32_t JAC_MCG_N_MAX = MCG_SPECIES_MAX + 4;

// --- Steger-Warming ------------------------------------------------------------

// The state of one cell as the split reads it; Y holds ns = n - 4 mass
// fractions, gamma is the mixture's at (Y, T).
struct jac_mcg_steger_state_t {
  double r, p, u[3], H, c, gamma;
  const double* Y;
};

// J^s = dF^s/dQ of the split of flx_steger.h (s = +1 or -1) with gamma,
// the smoothing term (eps c)^2 and the grid normal speed v_gn held fixed;
// P = dp/dQ (n entries), c differentiated through c^2 = gamma p / r.
// With U = u . n - v_gn, the split eigenvalues l1^s, l2^s, l3^s of U, U + c,
// U - c, F_m = r/(2 gamma)(2(gamma - 1) l1^s + l2^s + l3^s) and
// G = c (l2^s - l3^s), the flux is
//   momentum i:  u_i F_m + n_i r G / (2 gamma)
//   energy:      H F_m - p l1^s + r (u . n) G / (2 gamma)
//   species j:   Y_j F_m
// and every entry of the block is written.
inline void jac_mcg_steger_block(double s, const jac_mcg_steger_state_t& st, const double* P, std::uint32_t n,
                                 const double nrm[3], double v_gn, double eps, double* J)
{
  const double r = st.r, c = st.c, g = st.gamma;
  const double un = flx_dot(st.u, nrm);
  const double U = un - v_gn;
  const double K = (eps * c) * (eps * c);
  const double lam[3] = {U, U + c, U - c};
  double ls[3], a[3];
  for (int k = 0; k < 3; ++k) {
    const double root = std::sqrt(lam[k] * lam[k] + K);
    a[k] = jac_steger_split_slope(lam[k], root, s);
    ls[k] = 0.5 * (lam[k] + s * root);
  }
  const double h2g = 1.0 / (2.0 * g);
  const double Fm = r * h2g * (2.0 * (g - 1.0) * ls[0] + ls[1] + ls[2]);
  const double G = c * (ls[1] - ls[2]);
  const double ir = 1.0 / r;
  const double fm = Fm * ir;
  const double kc = g / (2.0 * r * c);
  double M[JAC_MCG_N_MAX], Z[JAC_MCG_N_MAX], E[JAC_MCG_N_MAX];
  for (std::uint32_t k = 0; k < n; ++k) {
    const double A = k < 3 ? nrm[k] * ir : (k == 3 ? 0.0 : -un * ir);  // dU/dQ_k
    const double B = k < 4 ? 0.0 : 1.0;                                 // dr/dQ_k
    const double C = (P[k] - B * st.p * ir) * kc;                       // dc/dQ_k
    const double D1 = 0.5 * a[0] * A;
    const double D2 = 0.5 * a[1] * (A + C);
    const double D3 = 0.5 * a[2] * (A - C);
    const double W = C * (ls[1] - ls[2]) + c * (D2 - D3);  // dG/dQ_k
    M[k] = r * h2g * (2.0 * (g - 1.0) * D1 + D2 + D3);     // dF_m/dQ_k with r held
    Z[k] = (B * G + r * W) * h2g;                          // d(r G/(2 gamma))/dQ_k
    E[k] = Fm * ((k == 3 ? 1.0 : 0.0) + P[k]) * ir + st.H * M[k] - P[k] * ls[0] - st.p * D1 +
           r * un * W * h2g + (k < 3 ? G * nrm[k] * h2g : 0.0);
  }
  for (int i = 0; i < 3; ++i) {
    double* row = J + static_cast<std::size_t>(i) * n;
    for (std::uint32_t k = 0; k < n; ++k) row[k] = st.u[i] * M[k] + nrm[i] * Z[k];
    row[i] += fm;
  }
  double* row = J + 3 * static_cast<std::size_t>(n);
  for (std::uint32_t k = 0; k < n; ++k) row[k] = E[k];
  for (std::uint32_t j = 4; j < n; ++j) {
    row = J + static_cast<std::size_t>(j) * n;
    const double Y = st.Y[j - 4];
    for (std::uint32_t k = 0; k < n; ++k) row[k] = Y * M[k];
    row[j] += fm;
  }
}

// --- Slip wall -----------------------------------------------------------------

// The wall flux p n (and p v_gn in the energy on a moving wall): rows 0-2
// are n_i P, row 3 (moving only) v_gn P; no other row is touched.
inline void jac_mcg_wall_rows(const double* P, std::uint32_t n, const double nrm[3], bool moving, double v_gn,
                              double* J)
{
  for (int i = 0; i < 3; ++i)
    for (std::uint32_t k = 0; k < n; ++k) J[static_cast<std::size_t>(i) * n + k] = nrm[i] * P[k];
  if (moving)
    for (std::uint32_t k = 0; k < n; ++k) J[3 * static_cast<std::size_t>(n) + k] = v_gn * P[k];
}

// --- Viscous -------------------------------------------------------------------

// The frozen face quantities of the viscous block: the face stress tau (its
// axis masks, the effective viscosity, the hoop part of the divergence and
// the turbulent normal stress included), the face-mean velocity, the
// effective viscosity and conductivity, S = 1/2 sum cp_s De_s g'_s and, per
// species, a_s = r_f De_s and b_s = a_s h_s(T_f).
struct jac_mcg_viscous_face_t {
  double tau[3][3];
  double u[3];
  double mu;
  double kappa;
  double S[3];
  flx_axis_mask_t mask;
  std::uint32_t ns;
  const double* a;
  const double* b;
};

// The block of the viscous flux
//   momentum  tau n,   energy (tau u_f + kappa grad T + S_h) . n,   species (a_s grad Y_s) . n
// (S_h = sum h_s(T_f) a_s grad Y_s) by the variables of one cell C of the
// face (density r_c, velocity u_c, mass fractions Y_c, dT/dQ = t): every face
// gradient of u_i, T and Y_s moves with C's value by P (-n/d for the owner,
// +n/d for the neighbour), u_f and T_f by 1/2; the transport coefficients,
// the hoop part of the divergence and the turbulent normal stress are held.
// Every entry of the block is written.
inline void jac_mcg_viscous_block(const jac_mcg_viscous_face_t& f, const double P[3], const double nrm[3],
                                  double r_c, const double u_c[3], const double* Y_c, const double* t,
                                  std::uint32_t n, double* J)
{
  const double ir = 1.0 / r_c;
  const double Pn = flx_dot(P, nrm);
  double tn[3];
  for (int i = 0; i < 3; ++i) tn[i] = f.tau[i][0] * nrm[0] + f.tau[i][1] * nrm[1] + f.tau[i][2] * nrm[2];
  const auto traction = [&](const double alpha[3], double T[3]) {
    jac_viscous_traction(f.mask, f.mu, P, nrm, alpha, T);
  };
  const double heat = flx_dot(f.S, nrm) + f.kappa * Pn;  // multiplies dT/dQ
  const std::size_t N = n;
  for (std::uint32_t m = 0; m < 3; ++m) {
    double alpha[3] = {0.0, 0.0, 0.0}, T[3];
    alpha[m] = ir;
    traction(alpha, T);
    for (int i = 0; i < 3; ++i) J[i * N + m] = T[i];
    J[3 * N + m] = flx_dot(f.u, T) + 0.5 * tn[m] * ir + heat * t[m];
  }
  for (int i = 0; i < 3; ++i) J[i * N + 3] = 0.0;
  J[3 * N + 3] = heat * t[3];
  const double alpha[3] = {-u_c[0] * ir, -u_c[1] * ir, -u_c[2] * ir};
  double T[3];
  traction(alpha, T);
  const double energy = flx_dot(f.u, T) + 0.5 * flx_dot(tn, alpha);
  double bY = 0.0;
  for (std::uint32_t s = 0; s < f.ns; ++s) bY += f.b[s] * Y_c[s];
  for (std::uint32_t s = 0; s < f.ns; ++s) {
    const std::size_t m = 4 + s;
    for (int i = 0; i < 3; ++i) J[i * N + m] = T[i];
    J[3 * N + m] = energy + heat * t[m] + Pn * ir * (f.b[s] - bY);
  }
  for (std::uint32_t s = 0; s < f.ns; ++s) {
    double* row = J + (4 + s) * N;
    for (int m = 0; m < 4; ++m) row[m] = 0.0;
    const double k = Pn * ir * f.a[s];
    for (std::uint32_t j = 0; j < f.ns; ++j) row[4 + j] = -k * Y_c[s];
    row[4 + s] += k;
  }
}

// --- Axisymmetric source ----------------------------------------------------------

// Row 2 of d(p - 4/3 mu_e w / r_c)/dQ: P, then -coef in the r w column and
// + coef w in every species column, coef = 4/3 mu_e / (r r_c) (0 inviscid).
inline void jac_mcg_axi_row(const double* P, std::uint32_t n, double coef, double w, double* row)
{
  for (std::uint32_t k = 0; k < n; ++k) row[k] = P[k];
  row[2] -= coef;
  for (std::uint32_t k = 4; k < n; ++k) row[k] += coef * w;
}
