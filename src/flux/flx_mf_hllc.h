#pragma once
// Mean-flow HLLC fluxes (Roe-Einfeldt or Davis speeds, plain or low-Mach
// preconditioned, fixed or moving grid) and the pressure-only wall flux.
//
// With the signal velocities of hllc.h (u_K relative to the face, A_K the
// record's mass_K), the flux of the region of hllc_region(): the left or
// right state flux in the outer regions, the left or right star flux in the
// star regions.
// State flux of side K: (rho u, rho u v + p n, rho E u + p (u + w_n)).
// Star flux of side K, with one averaged star pressure
//   p* = (p_L + p_R + A_L (S_M - u_L) + A_R (S_M - u_R)) / 2 and q = 1 / (S_K - S_M):
//   F0 = A_K S_M q, momentum (p* + S_M (p* - p_K) q) n + F0 v_K,
//   energy S_M (p* + q (A_K E_K - p_K u_K + p* S_M + (p* - p_K) w_n)) + p* w_n.
// The momentum carries the absolute velocity v_K; on fixed grids w_n = 0.
// The star energy follows from the jump of the energy flux across S_K,
// whose pressure work p (u + w_n) brings the (p* - p_K) w_n: without it a
// moving face's flux is not the fixed face's flux seen from the ground.
// Wall: p_w = (p_L + p_R) / 2 and F = (0, p_w n, p_w w_n).
//
// Near a strong shock the HLLC flux gives way to the HLL flux of the same
// signal velocities, which does not keep contact and shear waves apart:
//   F_HLL = (S_R F_L - S_L F_R + S_L S_R (U_R - U_L)) / (S_R - S_L) between
//   S_L < 0 < S_R, the state fluxes outside,
// by the weight w of the face's shock sensor s, the larger of its two
// cells' largest relative pressure jump to a neighbour (|p_n - p| /
// min(p_n, p)): w = 0 up to s = 4, 1 from s = 8, linear between (a
// pressure ratio of 5 to 9 across a face, a normal shock of Mach 2.1 to
// 2.8; weaker jumps keep HLLC);
// F = (1 - w) F_HLLC + w F_HLL, and F_HLLC itself, bit for bit, where w = 0.
// On a grid aligned with a strong shock HLLC keeps the shock-parallel faces
// free of dissipation, and the shock's cells decouple from one another (the
// carbuncle of a blunt body: a Mach 8 cylinder's stagnation region turned
// asymmetric, with a jet of 60 m/s beside its stagnation line); HLL damps
// them where the shock lies, HLLC keeps the boundary layers and contacts
// elsewhere.
#include "flux/hllc.h"

template <class V>
[[gnu::always_inline]] inline void hllc_star_flux(const flx_mf_state_of_t<V>& K, V s_K, V u_K, V m_K, V s_M,
                                                  V p_star, const V n[3], V w_n, V F[5])
{
  const V q = 1.0 / (s_K - s_M);
  const V f0 = m_K * s_M * q;
  const V x = p_star + s_M * (p_star - K.p) * q;
  F[0] = f0;
  F[1] = x * n[0] + f0 * K.u;
  F[2] = x * n[1] + f0 * K.v;
  F[3] = x * n[2] + f0 * K.w;
  F[4] = s_M * (p_star + q * (m_K * K.E - K.p * u_K + p_star * s_M + (p_star - K.p) * w_n)) + p_star * w_n;
}

// The flux of a region for the signal velocities already computed: K is the
// region's side (the left state in the left regions, the right state in the
// right ones); the star regions read both pressures p_L and p_R.
[[gnu::always_inline]] inline void flx_mf_hllc_of_region(const hllc_signal_t& s, hllc_region_e region,
                                                         const flx_mf_state_t& K, double p_L, double p_R,
                                                         const double n[3], double w_n, double F[5])
{
  if (region == hllc_region_e::left || region == hllc_region_e::right) {
    flx_mf_state_flux(K, n, w_n, F);
    return;
  }
  const double p_star = 0.5 * (p_L + p_R + s.mass_left * (s.s_contact - s.un_left) +
                               s.mass_right * (s.s_contact - s.un_right));
  if (region == hllc_region_e::left_star)
    hllc_star_flux(K, s.s_left, s.un_left, s.mass_left, s.s_contact, p_star, n, w_n, F);
  else
    hllc_star_flux(K, s.s_right, s.un_right, s.mass_right, s.s_contact, p_star, n, w_n, F);
}

// The state of a or b in each lane, as the lanes' mask says (T, H and c,
// which no flux of a region reads, a's).
template <class M, class V>
[[gnu::always_inline]] inline flx_mf_state_of_t<V> hllc_lanes_pick(M mask, const flx_mf_state_of_t<V>& a,
                                                                  const flx_mf_state_of_t<V>& b)
{
  return flx_mf_state_of_t<V>{mask ? a.r : b.r, mask ? a.p : b.p, a.T,       mask ? a.u : b.u, mask ? a.v : b.v,
                              mask ? a.w : b.w, mask ? a.E : b.E, a.H, a.c};
}

// flx_mf_hllc_of_region of faces side by side in lanes (V: lanes::pair_t or
// lanes::four_t): both the outer and the star flux of every lane by the same
// operations, then each lane's region picks one (the other is discarded,
// whatever it holds).
template <class V>
[[gnu::always_inline]] inline void flx_mf_hllc_lanes(const hllc_signal_of_t<V>& s, const flx_mf_state_of_t<V>& L,
                                                     const flx_mf_state_of_t<V>& R, const V n[3], V w_n, V F[5])
{
  // hllc_region: left, else left star, else right star, else right.
  const auto left = s.s_left > 0.0;
  const auto left_star = s.s_contact > 0.0;
  const auto right_star = (s.s_right >= 0.0) & (s.s_right != s.s_contact);
  const auto outer = left | (~left_star & ~right_star);
  V F_outer[5], F_star[5];
  flx_mf_state_flux(hllc_lanes_pick(left, L, R), n, w_n, F_outer);
  const V p_star = 0.5 * (L.p + R.p + s.mass_left * (s.s_contact - s.un_left) +
                          s.mass_right * (s.s_contact - s.un_right));
  hllc_star_flux(hllc_lanes_pick(left_star, L, R), left_star ? s.s_left : s.s_right, left_star ? s.un_left : s.un_right,
                 left_star ? s.mass_left : s.mass_right, s.s_contact, p_star, n, w_n, F_star);
  for (int k = 0; k < 5; ++k) F[k] = outer ? F_outer[k] : F_star[k];
}

// The flux for the signal velocities already computed.
[[gnu::always_inline]] inline void flx_mf_hllc_from_signal(const hllc_signal_t& s, const flx_mf_state_t& L,
                                                           const flx_mf_state_t& R, const double n[3], double w_n,
                                                           double F[5])
{
  const hllc_region_e region = hllc_region(s);
  flx_mf_hllc_of_region(s, region, hllc_region_is_left(region) ? L : R, L.p, R.p, n, w_n, F);
}

// The signal velocities of two face states. The Roe-Einfeldt estimate
// recomputes the total enthalpies from p, rho and E; eps = 3 U_ref^2 is read
// by the preconditioned forms only.
template <hllc_speeds_e S, bool Preconditioned, class Gas>
inline hllc_signal_t hllc_signal_of_states(const Gas& gas, const flx_mf_state_t& L, const flx_mf_state_t& R,
                                           const double n[3], double w_n, double eps)
{
  double H_L = 0.0, H_R = 0.0;
  if constexpr (S == hllc_speeds_e::roe_einfeldt) {
    H_L = gas.h_rpe(L.r, L.p, L.E);
    H_R = gas.h_rpe(R.r, R.p, R.E);
  }
  const double v_L[3] = {L.u, L.v, L.w};
  const double v_R[3] = {R.u, R.v, R.w};
  hllc_signal_t s;
  hllc_signal<S, Preconditioned>(gas, v_L, v_R, n, L.r, L.p, L.T, H_L, R.r, R.p, R.T, H_R, w_n, eps, &s);
  return s;
}

// The HLLC flux of two face states.
template <hllc_speeds_e S, bool Preconditioned, class Gas>
inline void flx_mf_hllc(const Gas& gas, const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3],
                        double w_n, double eps, double F[5])
{
  flx_mf_hllc_from_signal(hllc_signal_of_states<S, Preconditioned>(gas, L, R, n, w_n, eps), L, R, n, w_n, F);
}

// The HLLC flux of two states whose speed of sound and total enthalpy are
// the gas's own c(r, p, T) and h(r, p, E) of their values, formed by the
// same operations as the gas record forms them (the reconstructed sides of
// a perfect gas): the signal speeds read them instead of forming them again.
template <hllc_speeds_e S, bool Preconditioned, class Gas>
inline void flx_mf_hllc_formed(const Gas& gas, const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3],
                               double w_n, double eps, double F[5])
{
  const double v_L[3] = {L.u, L.v, L.w};
  const double v_R[3] = {R.u, R.v, R.w};
  hllc_signal_t s;
  hllc_signal_of_speeds<S, Preconditioned>(gas, v_L, v_R, n, L.r, L.p, L.c, L.H, R.r, R.p, R.c, R.H, w_n, eps, &s);
  flx_mf_hllc_from_signal(s, L, R, n, w_n, F);
}

inline constexpr double FLX_MF_SHOCK_SENSOR_LOW = 4.0, FLX_MF_SHOCK_SENSOR_HIGH = 8.0;

// The weight of the HLL flux for a face's shock sensor s.
inline double flx_mf_shock_weight(double s)
{
  if (!(s > FLX_MF_SHOCK_SENSOR_LOW)) return 0.0;
  if (s >= FLX_MF_SHOCK_SENSOR_HIGH) return 1.0;
  return (s - FLX_MF_SHOCK_SENSOR_LOW) / (FLX_MF_SHOCK_SENSOR_HIGH - FLX_MF_SHOCK_SENSOR_LOW);
}

// The HLL flux of two states for their HLLC signal velocities (w_n the
// face's normal grid speed, the speeds relative to the face).
inline void flx_mf_hll_from_signal(const hllc_signal_t& s, const flx_mf_state_t& L, const flx_mf_state_t& R,
                                   const double n[3], double w_n, double F[5])
{
  if (s.s_left >= 0.0) return flx_mf_state_flux(L, n, w_n, F);
  if (s.s_right <= 0.0) return flx_mf_state_flux(R, n, w_n, F);
  double F_L[5], F_R[5];
  flx_mf_state_flux(L, n, w_n, F_L);
  flx_mf_state_flux(R, n, w_n, F_R);
  const double U_L[5] = {L.r, L.r * L.u, L.r * L.v, L.r * L.w, L.r * L.E};
  const double U_R[5] = {R.r, R.r * R.u, R.r * R.v, R.r * R.w, R.r * R.E};
  const double inv = 1.0 / (s.s_right - s.s_left), sls = s.s_left * s.s_right;
  for (int k = 0; k < 5; ++k) F[k] = (s.s_right * F_L[k] - s.s_left * F_R[k] + sls * (U_R[k] - U_L[k])) * inv;
}

// F (the HLLC flux of the states) blended with their HLL flux by weight w > 0.
template <hllc_speeds_e S, class Gas>
inline void flx_mf_hllc_near_shock(const Gas& gas, const flx_mf_state_t& L, const flx_mf_state_t& R,
                                   const double n[3], double w_n, double w, double F[5])
{
  double G[5];
  flx_mf_hll_from_signal(hllc_signal_of_states<S, false>(gas, L, R, n, w_n, 0.0), L, R, n, w_n, G);
  for (int k = 0; k < 5; ++k) F[k] = (1.0 - w) * F[k] + w * G[k];
}

inline void flx_mf_wall(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double w_n,
                        double F[5])
{
  const double p = 0.5 * (L.p + R.p);
  F[0] = 0.0;
  F[1] = p * n[0];
  F[2] = p * n[1];
  F[3] = p * n[2];
  F[4] = p * w_n;
}

// The named kernels (calling form flx_conv_kernel_f), through the gas
// record's operation slots.
void flx_mf_conv_hllc_roe(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
void flx_mf_conv_hllc_roe_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
void flx_mf_conv_hllc_roe_preconditioned(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
void flx_mf_conv_hllc_davis(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
void flx_mf_conv_hllc_davis_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
void flx_mf_conv_hllc_davis_preconditioned(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
void flx_mf_conv_wall(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
void flx_mf_conv_wall_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
