#pragma once
// Convective face fluxes of the multi-component gas: x-, y-, z-momentum,
// total energy, then one mass flux per species (4 + ns components, no
// separate mass component), per unit area along the unit normal n from the
// face's first side (L) to its second (R). w_n = v_g . n is the grid's normal
// speed (0 on fixed faces); q_K = V_K . n - w_n is the normal velocity
// relative to the face. Every flux is a pure inline function of the two
// sides (the nine values of flx_mf_state_t and the mass fractions), writes
// all 4 + ns components and reads no global.
//
//   state flux      F(U) = (m V + p n, m H + p w_n, m Y_s), m = r q: the exact
//                   flux of one state (the ghost of a characteristic face);
//   wall            (p_w n, p_w w_n, 0), p_w = (p_L + p_R) / 2;
//   AUSM+-up        the mean flow's interface Mach number, pressure and low-Mach
//                   reference (flx_mf_ausm.h), the species carried upwind on
//                   the mass flux: m Y_s,K;
//   AUSM-DV         c_m = max(c_L, c_R), alpha_K = 2 (p/r)_K / ((p/r)_L + (p/r)_R),
//                   split velocities u+-, pressures p+-, m12 = r_L u+ + r_R u-,
//                   switch s = min(1, 10 |p_R - p_L| / min(p_L, p_R)) between the
//                   AUSM-V (s = 1) and AUSM-D momentum; energy and species
//                   upwind on m12: (m12 (X_L + X_R) - |m12| (X_R - X_L)) / 2;
//   Steger-Warming  F+(L) + F-(R) of the shared half flux (flx_steger.h) with
//                   the ratio g = r c^2 / p of each side, so that F+(U) + F-(U)
//                   is the exact flux for any mixture enthalpy.
#include <cmath>
#include <cstdint>

#include "flux/flx_mf_ausm.h"
#include "flux/flx_mf_state.h"
#include "flux/flx_steger.h"

// Component numbers of a multi-component flux block.
enum : std::uint32_t {
  FLX_MCG_MOMENTUM = 0,  // x, y, z
  FLX_MCG_ENERGY = 3,
  FLX_MCG_SPECIES = 4,  // species s at 4 + s
};

// One side of a face: the nine values and its ns mass fractions.
struct flx_mcg_side_t {
  flx_mf_state_t s;
  const double* Y;
};

inline double flx_mcg_normal_velocity(const flx_mf_state_t& s, const double n[3])
{
  return s.u * n[0] + s.v * n[1] + s.w * n[2];
}

// F[0..3] = m V + p n, m H + p w_n; F[4 + k] = m Y_k.
inline void flx_mcg_carry(const flx_mf_state_t& K, const double* Y, std::uint32_t ns, double m, double p,
                          const double n[3], double w_n, double* F)
{
  F[0] = m * K.u + p * n[0];
  F[1] = m * K.v + p * n[1];
  F[2] = m * K.w + p * n[2];
  F[3] = m * K.H + p * w_n;
  for (std::uint32_t k = 0; k < ns; ++k) F[FLX_MCG_SPECIES + k] = m * Y[k];
}

// The exact flux of one state through a face moving with normal speed w_n.
inline void flx_mcg_state_flux(const flx_mcg_side_t& K, std::uint32_t ns, const double n[3], double w_n, double* F)
{
  const double m = K.s.r * (flx_mcg_normal_velocity(K.s, n) - w_n);
  flx_mcg_carry(K.s, K.Y, ns, m, K.s.p, n, w_n, F);
}

// The pressure-only flux of a wall, symmetry plane or slip face.
inline void flx_mcg_wall(double p_L, double p_R, std::uint32_t ns, const double n[3], double w_n, double* F)
{
  const double p = 0.5 * (p_L + p_R);
  for (int i = 0; i < 3; ++i) F[i] = p * n[i];
  F[FLX_MCG_ENERGY] = p * w_n;
  for (std::uint32_t k = 0; k < ns; ++k) F[FLX_MCG_SPECIES + k] = 0.0;
}

inline void flx_mcg_ausm_up(const flx_mcg_side_t& L, const flx_mcg_side_t& R, std::uint32_t ns, const double n[3],
                            double w_n, const flx_ausm_reference_t& ref, double* F)
{
  const flx_mf_ausm_interface_t s = flx_mf_ausm_up_interface(L.s, R.s, n, w_n, ref);
  const flx_mcg_side_t& K = s.left() ? L : R;
  flx_mcg_carry(K.s, K.Y, ns, s.a * s.m12 * K.s.r, s.pressure(L.s, R.s), n, w_n, F);
}

// The split velocity and pressure of one side of AUSM-DV (sign +1 left, -1
// right): with |q| <= c_m the blended polynomials, else the upwind parts.
struct flx_ausm_dv_split_t {
  double u, p;
};
inline flx_ausm_dv_split_t flx_ausm_dv_split(double q, double p, double alpha, double c_m, double sign)
{
  const double upwind = 0.5 * (q + sign * std::fabs(q));
  if (std::fabs(q) <= c_m) {
    const double a = q + sign * c_m;
    return {sign * alpha * a * a / (4.0 * c_m) + (1.0 - alpha) * upwind,
            p * a * a * (2.0 - sign * q / c_m) / (4.0 * c_m * c_m)};
  }
  return {upwind, sign * q > 0.0 ? p : 0.0};
}

inline void flx_mcg_ausm_dv(const flx_mcg_side_t& L, const flx_mcg_side_t& R, std::uint32_t ns, const double n[3],
                            double w_n, double* F)
{
  const flx_mf_state_t &l = L.s, &r = R.s;
  const double q_L = flx_mcg_normal_velocity(l, n) - w_n, q_R = flx_mcg_normal_velocity(r, n) - w_n;
  const double c_m = flx_max(l.c, r.c);
  const double pr_L = l.p / l.r, pr_R = r.p / r.r;
  const flx_ausm_dv_split_t plus = flx_ausm_dv_split(q_L, l.p, 2.0 * pr_L / (pr_L + pr_R), c_m, 1.0);
  const flx_ausm_dv_split_t minus = flx_ausm_dv_split(q_R, r.p, 2.0 * pr_R / (pr_L + pr_R), c_m, -1.0);
  const double p12 = plus.p + minus.p;
  const double m12 = l.r * plus.u + r.r * minus.u;
  const double s = flx_min(1.0, 10.0 * std::fabs(r.p - l.p) / flx_min(l.p, r.p));
  const double V_L[3] = {l.u, l.v, l.w}, V_R[3] = {r.u, r.v, r.w};
  const double am = std::fabs(m12);
  const auto upwind = [m12, am](double x_L, double x_R) { return 0.5 * (m12 * (x_L + x_R) - am * (x_R - x_L)); };
  for (int i = 0; i < 3; ++i)
    F[i] = 0.5 * (1.0 + s) * (plus.u * l.r * V_L[i] + minus.u * r.r * V_R[i]) +
           0.5 * (1.0 - s) * upwind(V_L[i], V_R[i]) + p12 * n[i];
  F[FLX_MCG_ENERGY] = upwind(l.H, r.H) + p12 * w_n;
  for (std::uint32_t k = 0; k < ns; ++k) F[FLX_MCG_SPECIES + k] = upwind(L.Y[k], R.Y[k]);
}

inline flx_steger_state_t flx_mcg_steger_state(const flx_mf_state_t& s)
{
  return {s.r, {s.u, s.v, s.w}, s.H, s.c, s.r * s.c * s.c / s.p};
}

// F+(L) + F-(R), eps the smoothing fraction of the split eigenvalues.
inline void flx_mcg_steger(const flx_mcg_side_t& L, const flx_mcg_side_t& R, std::uint32_t ns, const double n[3],
                           double w_n, double eps, double* F)
{
  for (std::uint32_t k = 0; k < FLX_MCG_SPECIES + ns; ++k) F[k] = 0.0;
  flx_mcg_steger_half(flx_mcg_steger_state(L.s), L.Y, ns, 1.0, n, w_n, eps, F);
  flx_mcg_steger_half(flx_mcg_steger_state(R.s), R.Y, ns, -1.0, n, w_n, eps, F);
}
