#pragma once
// HLLC signal velocities: for one face and its two states, the left and
// right signal velocities, the contact speed and the quantities every HLLC
// flux and HLLC Jacobian needs.
//
// Wave speeds, with u_K = v_K . n - w_n the normal velocities relative to the
// face (w_n = 0 on fixed grids) and c_K the sound speeds:
//   Davis:        S_L = min(u_L - c_L, u_R - c_R),  S_R = max(u_L + c_L, u_R + c_R)
//   Roe-Einfeldt: S_L = min(u~ - c~, u_L - c_L),    S_R = max(u~ + c~, u_R + c_R)
// with the Roe averages (weight R = sqrt(rho_R / rho_L)) v~ and H~,
// c~ = cHV(H~, |v~|^2) and u~ = v~ . n - w_n. Then
//   mass_K = rho_K (S_K - u_K),
//   S_M = (p_L - p_R - u_L mass_L + u_R mass_R) / (mass_R - mass_L).
// The preconditioned forms take, for each state K and for the Roe-averaged
// state, the two eigenvalues of the low-Mach preconditioned equations,
//   u'_K -/+ c'_K,   u'_K = (1 + theta_K) u_K / 2,
//   c'_K = sqrt(U_r^2 + ((1 - theta_K) u_K / 2)^2),   theta_K = U_r^2 / c_K^2,
//   U_r^2 = min(max(|v_K|^2, 3 U_ref^2, |p_L - p_R| / rho_K), c_K^2),
// (the Roe-averaged state takes the mean density in the last bound) the
// wave speeds the preconditioned time step is sized by, in place of
// u_K -/+ c_K in every candidate, and store c' in the record (the normal
// velocities of the record stay u_K). Low speeds thus keep signal speeds of
// the order of the flow speed (at least sqrt(3) U_ref) instead of c, which
// is what keeps low-Mach flows accurate; at |v_K| >= c_K (theta = 1) they
// are the plain speeds. Candidates of the plain sound speed (the Roe speed
// alone, or u_K - c'_K without the (1 + theta) / 2) would leave the Roe flux
// unpreconditioned and the Davis flux without the upstream acoustic wave at
// moderate Mach numbers (S_L near 0 at Mach 0.5), on which every implicit
// march diverges.
//
// The bound |p_L - p_R| / rho is the speed of the face's own pressure jump
// (the preconditioning velocity of Weiss and Smith takes the same bound):
// the preconditioned equations hold where pressure differences are of the
// order of rho U_r^2. A jump far above that, such as a slug of gas at 1.2e5 Pa
// at rest in a 1e5 Pa stream (a jump speed of 124 m/s against sqrt(3) U_ref =
// 39.8 m/s), is an acoustic wave: with speeds and time steps of 39.8 m/s
// beside it the implicit marches, PETSc's too, left the state non-physical
// at their first iterations. Equal pressures leave the speeds as they were,
// and so does a smooth low-Mach flow, whose pressure changes from face to
// face by far less than rho max(|v|^2, 3 U_ref^2).
//
// min(a, b) is a when a < b, else b; max(a, b) is a when a > b, else b: a NaN
// first candidate yields the second.
//
// Preconditioning on moving grids has no HLLC form: the flow system refuses
// that combination at set-up, so no initialiser exists for it.
#include "flux/flx_mf_state.h"

// The record of one face (V = double), or of faces side by side in lanes.
template <class V>
struct hllc_signal_of_t {
  V s_left;      // S_L
  V s_right;     // S_R
  V s_contact;   // S_M
  V mass_left;   // rho_L (S_L - u_L)
  V mass_right;  // rho_R (S_R - u_R)
  V un_left;     // u_L, relative to the grid on moving faces
  V un_right;    // u_R
  V c_left;      // c_L, or c'_L in the preconditioned forms
  V c_right;     // c_R, or c'_R
};
using hllc_signal_t = hllc_signal_of_t<double>;
static_assert(sizeof(hllc_signal_t) == 9 * sizeof(double));

enum class hllc_speeds_e { roe_einfeldt, davis };

// The region of the HLLC fan that lies on the face, the first that holds of
//   S_L > 0: left;  S_M > 0: left star;  S_R >= 0: right star;  otherwise right
// (also for NaN speeds). A right star region of zero width (S_R = S_M = 0)
// is the right region, its limit, so that nothing divides by S_R - S_M = 0.
// The flow's flux and every scalar carried on its mass flux take one region.
enum class hllc_region_e { left, left_star, right_star, right };

inline hllc_region_e hllc_region(const hllc_signal_t& s)
{
  if (s.s_left > 0.0) return hllc_region_e::left;
  if (s.s_contact > 0.0) return hllc_region_e::left_star;
  if (s.s_right >= 0.0 && s.s_right != s.s_contact) return hllc_region_e::right_star;
  return hllc_region_e::right;
}

// The mass flux of the region: rho_K u_K in the outer regions, the star
// state's mass_K S_M / (S_K - S_M) in the star regions.
inline double hllc_region_mass_flux(const hllc_signal_t& s, hllc_region_e region, double rho_L, double rho_R)
{
  switch (region) {
    case hllc_region_e::left: return rho_L * s.un_left;
    case hllc_region_e::left_star: return s.mass_left * s.s_contact * (1.0 / (s.s_left - s.s_contact));
    case hllc_region_e::right_star: return s.mass_right * s.s_contact * (1.0 / (s.s_right - s.s_contact));
    case hllc_region_e::right: break;
  }
  return rho_R * s.un_right;
}

// Whether the region carries the left (first cell's) values.
inline bool hllc_region_is_left(hllc_region_e region)
{
  return region == hllc_region_e::left || region == hllc_region_e::left_star;
}


// The preconditioned wave of a state of sound speed c, squared speed v2 and
// normal velocity un (eps = 3 U_ref^2): the normal velocity u' and sound
// speed c' whose sum and difference are its preconditioned eigenvalues.
template <class V>
struct hllc_preconditioned_wave_of_t {
  V un;
  V c;
};

template <class V>
[[gnu::always_inline]] inline hllc_preconditioned_wave_of_t<V> hllc_preconditioned_wave(V c, V v2, V un, double eps)
{
  const V c2 = c * c;
  const V ur2 = flx_min(flx_max(v2, lanes::broadcast<V>(eps)), c2);
  const V theta = ur2 / c2;
  const V h = 0.5 * (1.0 - theta) * un;
  return {0.5 * (1.0 + theta) * un, lanes::sqrt(ur2 + h * h)};
}

// The signal velocities by the estimate S, preconditioned or not, for any gas
// form. H_L and H_R are read by the Roe-Einfeldt estimate only; eps = 3 U_ref^2
// by the preconditioned forms only. hllc_signal_of_speeds takes the two
// states' speeds of sound c_L and c_R; hllc_signal forms them from the gas.
// V is double for one face; the perfect gas also takes lanes (lanes::pair_t,
// lanes::four_t), faces side by side, each lane by the operations of one face.
template <hllc_speeds_e S, bool Preconditioned, class Gas, class V>
[[gnu::always_inline]] inline void hllc_signal_of_speeds(const Gas& gas, const V v_L[3], const V v_R[3],
                                                         const V n[3], V rho_L, V p_L, V c_L, V H_L, V rho_R,
                                                         V p_R, V c_R, V H_R, V w_n, double eps,
                                                         hllc_signal_of_t<V>* out)
{
  const V u_L = flx_dot(v_L, n) - w_n;
  const V u_R = flx_dot(v_R, n) - w_n;
  // The candidates' normal velocities e_K and sound speeds a_K.
  V e_L = u_L, e_R = u_R, a_L = c_L, a_R = c_R;
  // The face's pressure jump |p_L - p_R| (preconditioned forms only).
  [[maybe_unused]] V jump{};
  if constexpr (Preconditioned) {
    jump = flx_max(p_L - p_R, p_R - p_L);
    const hllc_preconditioned_wave_of_t<V> l =
        hllc_preconditioned_wave(c_L, flx_max(flx_dot(v_L, v_L), jump / rho_L), u_L, eps);
    const hllc_preconditioned_wave_of_t<V> r =
        hllc_preconditioned_wave(c_R, flx_max(flx_dot(v_R, v_R), jump / rho_R), u_R, eps);
    e_L = l.un, a_L = l.c, e_R = r.un, a_R = r.c;
  }
  V s_L, s_R;
  if constexpr (S == hllc_speeds_e::davis) {
    s_L = flx_min(e_L - a_L, e_R - a_R);
    s_R = flx_max(e_L + a_L, e_R + a_R);
  } else {
    const V R = lanes::sqrt(rho_R / rho_L);
    const V inv = 1.0 / (1.0 + R);
    const V v[3] = {(v_L[0] + R * v_R[0]) * inv, (v_L[1] + R * v_R[1]) * inv, (v_L[2] + R * v_R[2]) * inv};
    const V H = (H_L + R * H_R) * inv;
    V c = gas.c_hv(H, flx_dot(v, v));
    V u = flx_dot(v, n) - w_n;
    if constexpr (Preconditioned) {
      const hllc_preconditioned_wave_of_t<V> roe =
          hllc_preconditioned_wave(c, flx_max(flx_dot(v, v), 2.0 * jump / (rho_L + rho_R)), u, eps);
      u = roe.un, c = roe.c;
    }
    s_L = flx_min(u - c, e_L - a_L);
    s_R = flx_max(u + c, e_R + a_R);
  }
  const V m_L = rho_L * (s_L - u_L);
  const V m_R = rho_R * (s_R - u_R);
  out->s_left = s_L;
  out->s_right = s_R;
  out->s_contact = (p_L - p_R - u_L * m_L + u_R * m_R) / (m_R - m_L);
  out->mass_left = m_L;
  out->mass_right = m_R;
  out->un_left = u_L;
  out->un_right = u_R;
  out->c_left = a_L;
  out->c_right = a_R;
}

template <hllc_speeds_e S, bool Preconditioned, class Gas>
inline void hllc_signal(const Gas& gas, const double v_L[3], const double v_R[3], const double n[3], double rho_L,
                        double p_L, double T_L, double H_L, double rho_R, double p_R, double T_R, double H_R,
                        double w_n, double eps, hllc_signal_t* out)
{
  hllc_signal_of_speeds<S, Preconditioned>(gas, v_L, v_R, n, rho_L, p_L, gas.c_rpt(rho_L, p_L, T_L), H_L, rho_R, p_R,
                                           gas.c_rpt(rho_R, p_R, T_R), H_R, w_n, eps, out);
}

// The named initialisers: the gas of the context's record, U_ref of the run;
// w_n is read by the `_dof` forms only.
void hllc_roe_init_signal_velocities(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                     const double n[3], hllc_signal_t* out, double rho_L, double p_L, double T_L,
                                     double H_L, double rho_R, double p_R, double T_R, double H_R, double w_n);
void hllc_roe_init_signal_velocities_dof(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                         const double n[3], hllc_signal_t* out, double rho_L, double p_L,
                                         double T_L, double H_L, double rho_R, double p_R, double T_R, double H_R,
                                         double w_n);
void hllc_roe_init_signal_velocities_preconditioned(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                                    const double n[3], hllc_signal_t* out, double rho_L,
                                                    double p_L, double T_L, double H_L, double rho_R, double p_R,
                                                    double T_R, double H_R, double w_n);
void hllc_davis_init_signal_velocities(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                       const double n[3], hllc_signal_t* out, double rho_L, double p_L, double T_L,
                                       double H_L, double rho_R, double p_R, double T_R, double H_R, double w_n);
void hllc_davis_init_signal_velocities_dof(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                           const double n[3], hllc_signal_t* out, double rho_L, double p_L,
                                           double T_L, double H_L, double rho_R, double p_R, double T_R,
                                           double H_R, double w_n);
void hllc_davis_init_signal_velocities_preconditioned(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                                      const double n[3], hllc_signal_t* out, double rho_L,
                                                      double p_L, double T_L, double H_L, double rho_R,
                                                      double p_R, double T_R, double H_R, double w_n);
