#pragma once
// Convective face fluxes of the turbulence variables (rho k and rho omega of
// the k-omega models, rho nu~ of the Spalart-Allmaras model): a passive
// scalar carried on a mass flux through the face, computed from the two
// reconstructed flow states, times the face values of the variables:
//   out_e = m_plus phi_L,e + m_minus phi_R,e
// per unit face area along n (from the first cell to the second).
//
//   AUSM+-up (also for "aufsr", "aufsr+"): the mass flux of the flow's AUSM+-up
//     flux, a M12 rho_K, carried upwind (K = L when M12 > 0, else R); the
//     same interface function, so with equal states it is the flow's mass
//     flux to the last bit, and the same floor on the low-Mach factor keeps
//     a gas at rest under a free stream at rest finite;
//   HLLC (Roe-Einfeldt or Davis speeds, plain or preconditioned): the mass
//     flux of the flow's HLLC region, carried from the region's side;
//   AUSMDV: m = rho_L U+ + rho_R U-, max(m, 0) phi_L + min(m, 0) phi_R;
//   Steger-Warming with the entropy fix eps = delta c: the split mass fluxes
//     m+ of the left state and m- of the right state, both always carried,
//     m_s = rho / (2 gamma) (2 (gamma - 1) l_s(q) + l_s(q + c) + l_s(q - c)),
//     l_s(x) = (x + s sqrt(x^2 + eps^2)) / 2, gamma = c^2 rho / p.
// q_K = v_K . n - w_n are the normal velocities relative to the face.
#include <cstdint>

#include "flux/flx_mf_ausm.h"
#include "flux/flx_mf_hllc.h"

// The mass fluxes that carry the first and the second side's values.
struct flx_trb_mass_t {
  double plus;
  double minus;
};

template <int N>
inline void flx_trb_carry(const flx_trb_mass_t& m, const double* phi_L, const double* phi_R, double* out)
{
  for (int e = 0; e < N; ++e) out[e] = m.plus * phi_L[e] + m.minus * phi_R[e];
}

// An upwind mass flux: all of it on one side.
inline flx_trb_mass_t flx_trb_upwind(double mdot, bool left)
{
  return left ? flx_trb_mass_t{mdot, 0.0} : flx_trb_mass_t{0.0, mdot};
}

inline flx_trb_mass_t flx_trb_mass_ausm(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3],
                                        double w_n, const flx_ausm_reference_t& ref)
{
  const flx_mf_ausm_interface_t s = flx_mf_ausm_up_interface(L, R, n, w_n, ref);
  return flx_trb_upwind(s.mass(L, R), s.left());
}

inline flx_trb_mass_t flx_trb_mass_hllc(const hllc_signal_t& s, double rho_L, double rho_R)
{
  const hllc_region_e region = hllc_region(s);
  return flx_trb_upwind(hllc_region_mass_flux(s, region, rho_L, rho_R), hllc_region_is_left(region));
}

template <hllc_speeds_e S, bool Preconditioned, class Gas>
inline flx_trb_mass_t flx_trb_mass_hllc(const Gas& gas, const flx_mf_state_t& L, const flx_mf_state_t& R,
                                        const double n[3], double w_n, double eps)
{
  return flx_trb_mass_hllc(hllc_signal_of_states<S, Preconditioned>(gas, L, R, n, w_n, eps), L.r, R.r);
}

// The AUSMDV mass flux per unit area.
inline double flx_trb_ausm_dv_mass(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double w_n)
{
  const double q_L = L.u * n[0] + L.v * n[1] + L.w * n[2] - w_n;
  const double q_R = R.u * n[0] + R.v * n[1] + R.w * n[2] - w_n;
  const double c_m = flx_max(L.c, R.c);
  const double pr_L = L.p / L.r, pr_R = R.p / R.r;
  const double alpha_L = 2.0 * pr_L / (pr_L + pr_R);
  const double alpha_R = 2.0 * pr_R / (pr_L + pr_R);
  const double up_L = 0.5 * (q_L + std::fabs(q_L));
  const double um_R = 0.5 * (q_R - std::fabs(q_R));
  const double u_plus =
      c_m >= std::fabs(q_L) ? alpha_L * (q_L + c_m) * (q_L + c_m) / (4.0 * c_m) + (1.0 - alpha_L) * up_L : up_L;
  const double u_minus =
      c_m >= std::fabs(q_R) ? -alpha_R * (q_R - c_m) * (q_R - c_m) / (4.0 * c_m) + (1.0 - alpha_R) * um_R : um_R;
  return L.r * u_plus + R.r * u_minus;
}

inline flx_trb_mass_t flx_trb_mass_ausm_dv(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3],
                                           double w_n)
{
  const double m = flx_trb_ausm_dv_mass(L, R, n, w_n);
  return {0.5 * (std::fabs(m) + m), -0.5 * (std::fabs(m) - m)};
}

// One side of the Steger-Warming split: s = +1 the positive part (first
// side), s = -1 the negative part (second side); delta is "-steger.eps.rhs".
inline double flx_trb_steger_split(const flx_mf_state_t& K, double s, const double n[3], double w_n, double delta)
{
  const double gamma = K.c * K.c * K.r / K.p;
  const double eps2 = (delta * K.c) * (delta * K.c);
  const double q = K.u * n[0] + K.v * n[1] + K.w * n[2] - w_n;
  auto split = [&](double x) { return 0.5 * (x + s * std::sqrt(x * x + eps2)); };
  return K.r / (2.0 * gamma) * (2.0 * (gamma - 1.0) * split(q) + split(q + K.c) + split(q - K.c));
}

inline flx_trb_mass_t flx_trb_mass_steger(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3],
                                          double w_n, double delta)
{
  return {flx_trb_steger_split(L, 1.0, n, w_n, delta), flx_trb_steger_split(R, -1.0, n, w_n, delta)};
}

// The named kernels (calling form of flx_conv_kernel_f with two outputs,
// rho k and rho omega, or one, rho nu~): each gathers its face from the
// reconstructed flow states (from ZONE_SLOT_FACE_LEFT, ZONE_SLOT_FACE_RIGHT), the
// reconstructed turbulence variables and, on moving faces, the face grid
// velocity slots. The preconditioned forms of moving faces do not exist
// (preconditioning on moving grids is refused at set-up).
void flx_trb_kw_conv_ausm(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[2]);
void flx_trb_kw_conv_ausm_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[2]);
void flx_trb_kw_conv_ausm_dv(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[2]);
void flx_trb_kw_conv_ausm_dv_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[2]);
void flx_trb_kw_conv_steger(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[2]);
void flx_trb_kw_conv_steger_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[2]);
void flx_trb_kw_conv_hllc_roe(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[2]);
void flx_trb_kw_conv_hllc_roe_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[2]);
void flx_trb_kw_conv_hllc_roe_preconditioned(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[2]);
void flx_trb_kw_conv_hllc_davis(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[2]);
void flx_trb_kw_conv_hllc_davis_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[2]);
void flx_trb_kw_conv_hllc_davis_preconditioned(zone_worker_t* ctx, std::uint32_t face, const double n[3],
                                               double out[2]);
void flx_trb_dnu_conv_ausm(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[1]);
void flx_trb_dnu_conv_ausm_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[1]);
void flx_trb_dnu_conv_hllc_roe(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[1]);
void flx_trb_dnu_conv_hllc_roe_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[1]);
void flx_trb_dnu_conv_hllc_roe_preconditioned(zone_worker_t* ctx, std::uint32_t face, const double n[3],
                                              double out[1]);
void flx_trb_dnu_conv_hllc_davis(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[1]);
void flx_trb_dnu_conv_hllc_davis_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[1]);
void flx_trb_dnu_conv_hllc_davis_preconditioned(zone_worker_t* ctx, std::uint32_t face, const double n[3],
                                                double out[1]);
void flx_trb_dnu_conv_zero(zone_worker_t* ctx, std::uint32_t face, const double n[3], double out[1]);
