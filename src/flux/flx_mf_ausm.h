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
//   Mo^2 = min(1, max(Mbar^2, M_ref^2, M_cut^2, 1e-10)),  fa = Mo (2 - Mo):
//   M12 = M4+(q_L / a) + M4-(q_R / a) - (Kp / fa) max(1 - Mbar^2, 0) (p_R - p_L) / (rho12 a^2),
//   mdot = a M12 rho_K with K = L when M12 > 0, else R,
//   p12 = P5+ p_L + P5- p_R - Ku P5+ P5- (rho_L + rho_R) fa a (q_R - q_L),
//   F = (mdot, mdot V_K + p12 n, mdot H_K + p12 w_n),
// Kp = 0.25, Ku = 0.75, rho12 = (rho_L + rho_R) / 2. M_ref is the free-stream
// Mach number (on moving grids that of the free stream seen from the face,
// |V_inf - v_grid| / c_inf).
//
// The low-Mach cut-off M_cut: a free stream slower than the reference
// velocity U_ref (the one the low-Mach preconditioning uses) would leave fa
// near zero in a gas at rest, and the pressure diffusion 1 / fa unbounded.
// For such a free stream M_cut = U_cut / a with the cut-off speed
//   U_cut^2 = max(U_ref^2, |p_R - p_L| / (Kp^2 rho12)):
// the reference velocity, or, across a pressure jump, the speed the jump
// drives (of the order of sqrt(|dp| / rho)), taken large enough that the
// pressure diffusion stays a fraction of the acoustic flux (a shock tube's
// or blow-down's first faces take Mo = 1). An explicit time-accurate march
// resolves the sound waves with its step, as the unsteady low-Mach scaling
// (U_r of the order of dx / dt) does: there U_cut is unbounded and Mo = 1.
// For a free stream at least as fast as U_ref M_cut is 0 and the flux is
// the plain AUSM+-up above. The floor 1e-10 on Mo^2 only guards a
// reference velocity of zero.
#include <limits>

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
inline constexpr double FLX_AUSM_KP = 0.25, FLX_AUSM_KU = 0.75;

// The reference of the low-Mach scaling of the AUSM+-up fluxes of every gas
// model: the free stream's Mach number squared and the squared cut-off
// speed (U_cut^2 when the free stream is slower than U_ref, else 0: no
// cut-off).
struct flx_ausm_reference_t {
  double mach2;
  double cutoff_speed2;
};

// The cut-off speed of a run with reference velocity u_ref: u_ref itself,
// unbounded in an explicit time-accurate march.
inline double flx_ausm_cutoff_speed(bool explicit_time_accurate, double u_ref)
{
  return explicit_time_accurate ? std::numeric_limits<double>::infinity() : u_ref;
}

// The reference of a free stream of Mach number squared mach2 and speed
// squared v2, with the reference velocity u_ref and the cut-off speed u_cut.
inline flx_ausm_reference_t flx_ausm_reference(double mach2, double v2, double u_ref, double u_cut)
{
  return {mach2, v2 < u_ref * u_ref ? u_cut * u_cut : 0.0};
}

// Mo^2 of a face with mean Mach number squared mbar2, interface speed of
// sound squared a2, pressure jump dp = p_R - p_L and mean density rho12.
inline double flx_ausm_mo2(const flx_ausm_reference_t& ref, double mbar2, double a2, double dp, double rho12)
{
  double cutoff2 = 0.0;
  if (ref.cutoff_speed2 > 0.0) {
    const double jump_speed2 = std::fabs(dp) / (FLX_AUSM_KP * FLX_AUSM_KP * rho12);
    cutoff2 = flx_max(ref.cutoff_speed2, jump_speed2) / a2;
  }
  return flx_min(1.0, flx_max(flx_max(mbar2, ref.mach2), flx_max(cutoff2, FLX_AUSM_MACH2_FLOOR)));
}

// The reference of the run's free stream on a fixed face, and as seen from a
// face moving with v_grid.
inline flx_ausm_reference_t flx_mf_ausm_reference(const flx_mf_settings_t& s)
{
  return flx_ausm_reference(s.mach_inf2, s.mach_inf2 * s.c_inf * s.c_inf, s.reference_velocity, s.ausm_cutoff_speed);
}
inline flx_ausm_reference_t flx_mf_ausm_reference_dof(const flx_mf_settings_t& s, const double v_grid[3])
{
  const double d[3] = {s.v_inf[0] - v_grid[0], s.v_inf[1] - v_grid[1], s.v_inf[2] - v_grid[2]};
  const double v2 = flx_dot(d, d);
  return flx_ausm_reference(v2 / (s.c_inf * s.c_inf), v2, s.reference_velocity, s.ausm_cutoff_speed);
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
  // The interface pressure p12 (Ku = 0.75).
  double pressure(const flx_mf_state_t& L, const flx_mf_state_t& R) const
  {
    return p_plus * L.p + p_minus * R.p - FLX_AUSM_KU * p_plus * p_minus * (L.r + R.r) * fa * a * (q_R - q_L);
  }
};

inline flx_mf_ausm_interface_t flx_mf_ausm_up_interface(const flx_mf_state_t& L, const flx_mf_state_t& R,
                                                        const double n[3], double w_n,
                                                        const flx_ausm_reference_t& ref)
{
  constexpr double kp = FLX_AUSM_KP, sigma = 1.0;
  flx_mf_ausm_interface_t s;
  s.q_L = L.u * n[0] + L.v * n[1] + L.w * n[2] - w_n;
  s.q_R = R.u * n[0] + R.v * n[1] + R.w * n[2] - w_n;
  s.a = 0.5 * (L.c + R.c);
  const double a2 = s.a * s.a;
  const double mbar2 = (s.q_L * s.q_L + s.q_R * s.q_R) / (2.0 * a2);
  const double mo2 = flx_ausm_mo2(ref, mbar2, a2, R.p - L.p, 0.5 * (L.r + R.r));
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
                           const flx_ausm_reference_t& ref, double F[5])
{
  const flx_mf_ausm_interface_t s = flx_mf_ausm_up_interface(L, R, n, w_n, ref);
  const flx_mf_state_t& K = s.left() ? L : R;
  const double mdot = s.a * s.m12 * K.r;
  const double p12 = s.pressure(L, R);
  F[0] = mdot;
  F[1] = mdot * K.u + p12 * n[0];
  F[2] = mdot * K.v + p12 * n[1];
  F[3] = mdot * K.w + p12 * n[2];
  F[4] = mdot * K.H + p12 * w_n;
}

// The named kernels (calling form flx_conv_kernel_f).
void flx_mf_conv_ausm(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
void flx_mf_conv_ausm_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
