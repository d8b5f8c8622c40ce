#pragma once
// The AUSM split polynomials and the mean-flow AUSM+-up flux.
//
// Split polynomials of a Mach number M with the low-Mach factor fa
// (beta = 1/8, alpha = 3/16 (5 fa^2 - 4)), M2p = (M + 1)^2 / 4, M2m = -(M - 1)^2 / 4:
//   M >= 1:  M4+ = M, P5+ = 1, M4- = P5- = 0;   M <= -1: M4+ = P5+ = 0, M4- = M, P5- = 1;
//   else:    M4+ = M2p (1 - 16 beta M2m),  P5+ = M2p ((2 - M) - 16 alpha M M2m),
//            M4- = M2m (1 + 16 beta M2p),  P5- = M2m ((-2 - M) + 16 alpha M M2p).
// M4+ + M4- = M and P5+ + P5- = 1 for every fa.
//
// AUSM+-up, with q_K = V_K . n - w_n relative to the face, a = (c_L + c_R) / 2,
// Mbar^2 = (q_L^2 + q_R^2) / (2 a^2) and the reference Mach number squared
//   Mo^2 = min(1, max(Mbar^2, M_ref^2, 1e-10)),  fa = Mo (2 - Mo):
//   M12 = M4+(q_L / a) + M4-(q_R / a) - (Kp / fa) max(1 - Mbar^2, 0) (p_R - p_L) / (rho12 a^2),
//   mdot = a M12 rho_K with K = L when M12 > 0, else R,
//   p12 = P5+ p_L + P5- p_R - Ku P5+ P5- (rho_L + rho_R) fa a (q_R - q_L),
//   F = (mdot, mdot V_K + p12 n, mdot H_K + p12 w_n),
// Kp = 0.25, Ku = 0.75, rho12 = (rho_L + rho_R) / 2. M_ref is the free-stream
// Mach number (on moving grids that of the free stream seen from the face,
// |V_inf - v_grid| / c_inf). The floor 1e-10 on Mo^2 keeps fa positive for a
// gas at rest under a free stream at rest; it acts only when every Mach
// number involved is below about 1e-5.
#include "flux/flx_mf_state.h"

// The subsonic pieces of the split polynomials: M2p, M2m and 16 alpha.
struct ausm_split_terms_t {
  double m2p, m2m, alpha16;
};
inline ausm_split_terms_t ausm_split_terms(double M, double fa)
{
  return {0.25 * (M + 1.0) * (M + 1.0), -0.25 * (M - 1.0) * (M - 1.0), 3.0 * (5.0 * fa * fa - 4.0)};
}

inline void ausm_split_plus(double* m4, double* p5, double M, double fa)
{
  if (M >= 1.0) {
    *m4 = M;
    *p5 = 1.0;
  } else if (M <= -1.0) {
    *m4 = 0.0;
    *p5 = 0.0;
  } else {
    const ausm_split_terms_t t = ausm_split_terms(M, fa);
    *m4 = t.m2p * (1.0 - 2.0 * t.m2m);
    *p5 = t.m2p * ((2.0 - M) - t.alpha16 * M * t.m2m);
  }
}

inline void ausm_split_minus(double* m4, double* p5, double M, double fa)
{
  if (M >= 1.0) {
    *m4 = 0.0;
    *p5 = 0.0;
  } else if (M <= -1.0) {
    *m4 = M;
    *p5 = 1.0;
  } else {
    const ausm_split_terms_t t = ausm_split_terms(M, fa);
    *m4 = t.m2m * (1.0 + 2.0 * t.m2p);
    *p5 = t.m2m * ((-2.0 - M) + t.alpha16 * M * t.m2p);
  }
}

inline constexpr double FLX_AUSM_MACH2_FLOOR = 1e-10;

// The reference Mach number squared of a moving face.
inline double flx_mf_ausm_mach_ref2_dof(const flx_mf_settings_t& s, const double v_grid[3])
{
  const double d[3] = {s.v_inf[0] - v_grid[0], s.v_inf[1] - v_grid[1], s.v_inf[2] - v_grid[2]};
  return flx_dot(d, d) / (s.c_inf * s.c_inf);
}

// The interface Mach number M12 of AUSM+-up and what the pressure flux adds
// to it; the mass flux through the face is a M12 rho_K, K = L when M12 > 0,
// else R. The turbulence fluxes carry their variables on this mass flux.
struct flx_mf_ausm_interface_t {
  double a;      // interface speed of sound (c_L + c_R) / 2
  double m12;    // interface Mach number
  double fa;     // low-Mach factor
  double q_L, q_R;
  double p_plus, p_minus;  // pressure split polynomials P5+(M_L), P5-(M_R)
  bool left() const { return m12 > 0.0; }
  double mass(const flx_mf_state_t& L, const flx_mf_state_t& R) const { return a * m12 * (left() ? L.r : R.r); }
};

inline flx_mf_ausm_interface_t flx_mf_ausm_up_interface(const flx_mf_state_t& L, const flx_mf_state_t& R,
                                                        const double n[3], double w_n, double mach_ref2)
{
  constexpr double kp = 0.25, sigma = 1.0;
  flx_mf_ausm_interface_t s;
  s.q_L = L.u * n[0] + L.v * n[1] + L.w * n[2] - w_n;
  s.q_R = R.u * n[0] + R.v * n[1] + R.w * n[2] - w_n;
  s.a = 0.5 * (L.c + R.c);
  const double a2 = s.a * s.a;
  const double mbar2 = (s.q_L * s.q_L + s.q_R * s.q_R) / (2.0 * a2);
  const double mo2 = flx_min(1.0, flx_max(flx_max(mbar2, mach_ref2), FLX_AUSM_MACH2_FLOOR));
  const double mo = std::sqrt(mo2);
  s.fa = mo * (2.0 - mo);
  double m_plus, m_minus;
  ausm_split_plus(&m_plus, &s.p_plus, s.q_L / s.a, s.fa);
  ausm_split_minus(&m_minus, &s.p_minus, s.q_R / s.a, s.fa);
  s.m12 = m_plus + m_minus -
          (kp / s.fa) * flx_max(1.0 - sigma * mbar2, 0.0) * (R.p - L.p) / (0.5 * (L.r + R.r) * a2);
  return s;
}

inline void flx_mf_ausm_up(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double w_n,
                           double mach_ref2, double F[5])
{
  constexpr double ku = 0.75;
  const flx_mf_ausm_interface_t s = flx_mf_ausm_up_interface(L, R, n, w_n, mach_ref2);
  const flx_mf_state_t& K = s.left() ? L : R;
  const double mdot = s.a * s.m12 * K.r;
  const double p12 =
      s.p_plus * L.p + s.p_minus * R.p - ku * s.p_plus * s.p_minus * (L.r + R.r) * s.fa * s.a * (s.q_R - s.q_L);
  F[0] = mdot;
  F[1] = mdot * K.u + p12 * n[0];
  F[2] = mdot * K.v + p12 * n[1];
  F[3] = mdot * K.w + p12 * n[2];
  F[4] = mdot * K.H + p12 * w_n;
}

// The named kernels (calling form flx_conv_kernel_f).
void flx_mf_conv_ausm(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
void flx_mf_conv_ausm_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
