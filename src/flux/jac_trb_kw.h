#pragma once
// Face Jacobians of the k-omega equations, pure functions of the two cells'
// states. Each equation is a scalar system of its own; a block holds one
// entry per equation: entry 0 the k equation with respect to rho k, entry 1
// the omega equation with respect to rho omega. The owner block (dig) holds
// the coefficients of the row cell L, the neighbour block (odg) those of the
// other cell R, for the flux through the face along n (out of L). The flow
// state and every transport coefficient are frozen.
//
// Row assembly (the contract every face Jacobian serves): per face of the
// row cell with area A, D_e += A (dig_e - dig'_e) with the convective (dig)
// and diffusive (dig') blocks, the off-diagonal entry is A (odg_e - odg'_e)
// and S_e += A face_speed_e; at the end D_e += max(S_e, 0) and the cell terms.
//
// Convective blocks: the residual carries rho k and rho omega on the flow's
// own mass flux m of the face (out of L) from its upwind side K, at the
// values phi_K of that side at the face (the cell's, or reconstructed at
// second order): flux_e = m phi_K,e. Per equation the carried conserved
// value Q_K,e = rho_K phi_c,e (phi_c the cell's value) moves at the speed
//   c_e = |m| phi_K,e / (rho_K phi_c,e),    flux_e = sign(m) c_e Q_K,e,
// and the blocks are
//   m > 0 (out of L):   dig_e = 0,    odg_e = 0,     face_speed_e = c_e,
//   m <= 0 (into L):    dig_e = c_e,  odg_e = -c_e,  face_speed_e = -c_e.
// A row's convective diagonal is then max(sum of its outflow speeds, sum of
// its inflow speeds) (times the areas): it bounds the off-diagonals, and the
// rows reproduce each face's flux as a linear form in the Q: the linearised
// convection never predicts a negative value of a cell whose neighbours'
// values are positive, at second order too. At first order (phi_K the
// cell's value) dig + face_speed and odg are the exact derivatives of the
// flux with respect to Q_L and Q_R.
//
// Diffusive blocks (thin-layer, diamond and wall faces take the weight
// l = 1 / (|n . (x_f - x_L)| + |n . (x_f - x_R)|), guarded below by 0.1 |x_R - x_L|
// as the flow's thin layer; Hasselbacher faces l = n . d / |d|^2):
//   wall:  dig = -2 mu l / rho_L in both entries;
//   model: dig_e = -l D_e / rho_L (1 - a phi_R / phi_L), odg_e = l D_e / rho_L,
//          a = min(1 / rho_R - 1 / rho_L, 0) rho_R,
//          D = mu + mu_t / 1.5, mu + mu_t / 2 (TNT) or the SST diffusivities;
//   cross: dig_k += sum_i min(t_i, 0) (mu + 2/3 mu_t) / (rho_L k_L),
//          t_i = (g_k,i - l (k_R - k_L) n_i) n_i, likewise omega with mu + mu_t / 2.
// The Spalart-Allmaras blocks share the AUSM+-up transport speed and the
// HLLC forms below (flux/flx_trb_sa.h).
#include "flux/flx_trb_conv.h"
#include "flux/flx_trb_kw.h"

inline void jac_trb_kw_set(double block[2], double value) { block[0] = block[1] = value; }

// The AUSM+-up transport speed a M12 of the flow's flux.
inline double jac_trb_conv_ausm_speed(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double w_n,
                                      const flx_ausm_reference_t& ref)
{
  const flx_mf_ausm_interface_t s = flx_mf_ausm_up_interface(L, R, n, w_n, ref);
  return s.a * s.m12;
}

// The transport speed of the HLLC region and whether it carries L's values.
struct jac_trb_hllc_speed_t {
  double v;
  bool left;
};

inline jac_trb_hllc_speed_t jac_trb_hllc_speed(const hllc_signal_t& s, double rho_L, double rho_R)
{
  const hllc_region_e region = hllc_region(s);
  const bool left = hllc_region_is_left(region);
  return {hllc_region_mass_flux(s, region, rho_L, rho_R) / (left ? rho_L : rho_R), left};
}

// The HLLC forms of one variable: the advective form (with the face speed)
// and the weighted form of the variable's values Q_L, Q_R.
inline void jac_trb_conv_hllc_advective(const jac_trb_hllc_speed_t& t, double* dig, double* odg, double* face_speed)
{
  *dig = t.left ? 0.0 : -t.v;
  *odg = t.left ? 0.0 : t.v;
  *face_speed = t.v;
}

inline void jac_trb_conv_hllc_weighted(const jac_trb_hllc_speed_t& t, double Q_L, double Q_R, double* dig, double* odg)
{
  const double P = flx_max(t.v, 0.0), N = flx_max(-t.v, 0.0);
  if (t.left) {
    *dig = P;
    *odg = 0.0;
  } else {
    *dig = Q_R * (P / Q_L + N / (Q_L + Q_R));
    *odg = -Q_R * N / (Q_L + Q_R);
  }
}

// The speed c_e of the conserved value Q_K,e = rho_K phi_c,e carried by |m|
// at the face value phi_f,e; a cell value that is not positive carries at
// its own value (c = |m| / rho_K).
inline double jac_trb_transport_speed(double m, double rho_K, double phi_f, double phi_c)
{
  const double ratio = phi_c > 0.0 ? phi_f / phi_c : 1.0;
  return std::fabs(m) / rho_K * ratio;
}

// One side of the face for the convective blocks: its density, the cell's
// values of k and omega and their values at the face.
struct jac_trb_kw_carried_t {
  double rho;
  double cell[2], face[2];
};

// The convective blocks and face speeds of the mass flux m out of L.
inline void jac_trb_kw_conv_mass(double m, const jac_trb_kw_carried_t& L, const jac_trb_kw_carried_t& R,
                                 double dig[2], double odg[2], double speed[2])
{
  const bool out = m > 0.0;
  const jac_trb_kw_carried_t& K = out ? L : R;
  for (int e = 0; e < 2; ++e) {
    const double c = jac_trb_transport_speed(m, K.rho, K.face[e], K.cell[e]);
    dig[e] = out ? 0.0 : c;
    odg[e] = out ? 0.0 : -c;
    speed[e] = out ? c : -c;
  }
}

// The face weights of the diffusive Jacobians.
inline double jac_trb_thin_layer_weight(const double n[3], const double x_f[3], const double x_L[3],
                                        const double x_R[3])
{
  double a = 0.0, b = 0.0, d2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    a += n[i] * (x_f[i] - x_L[i]);
    b += n[i] * (x_f[i] - x_R[i]);
    d2 += (x_R[i] - x_L[i]) * (x_R[i] - x_L[i]);
  }
  return 1.0 / std::fmax(std::fabs(a) + std::fabs(b), 0.1 * std::sqrt(d2));
}

inline double jac_trb_hasselbacher_weight(const double n[3], const double x_L[3], const double x_R[3])
{
  const double d[3] = {x_R[0] - x_L[0], x_R[1] - x_L[1], x_R[2] - x_L[2]};
  return trb_dot3(d, n) / trb_dot3(d, d);
}

inline void jac_trb_kw_diff_dig_wall(double mu, double rho_L, double l, double dig[2])
{
  jac_trb_kw_set(dig, -2.0 * mu * l / rho_L);
}

// One side of a diffusive face: density and the two variables.
struct jac_trb_kw_side_t {
  double rho, k, w;
};

inline void jac_trb_kw_diff_dig(const trb_kw_diffusivity_t& D, const jac_trb_kw_side_t& L,
                                const jac_trb_kw_side_t& R, double l, double dig[2])
{
  const double a = flx_min(1.0 / R.rho - 1.0 / L.rho, 0.0) * R.rho;
  dig[0] = -l * D.k / L.rho * (1.0 - a * R.k / L.k);
  dig[1] = -l * D.w / L.rho * (1.0 - a * R.w / L.w);
}

inline void jac_trb_kw_diff_odg(const trb_kw_diffusivity_t& D, const jac_trb_kw_side_t& L, double l, double odg[2])
{
  odg[0] = l * D.k / L.rho;
  odg[1] = l * D.w / L.rho;
}

// The SST diffusivities of a face: F1 from the mean cell gradients, the mean
// state, the face viscosity and the face wall distance.
inline trb_kw_diffusivity_t jac_trb_kw_diffusivity_sst(double mu, double mu_t, const jac_trb_kw_side_t& L,
                                                       const jac_trb_kw_side_t& R, const double grad_k[3],
                                                       const double grad_w[3], double d)
{
  const double f1 = sst_blending_f1(grad_k, grad_w, 0.5 * (L.rho + R.rho), mu, 0.5 * (L.k + R.k),
                                    0.5 * (L.w + R.w), d);
  return trb_kw_diffusivity_sst(mu, mu_t, f1);
}

// Adds the negative parts of the non-orthogonal correction to dig.
inline void jac_trb_kw_diff_dig_cross(double mu, double mu_t, const jac_trb_kw_side_t& L, const jac_trb_kw_side_t& R,
                                      const double grad_k[3], const double grad_w[3], double l, const double n[3],
                                      double dig[2])
{
  double sum_k = 0.0, sum_w = 0.0;
  for (int i = 0; i < 3; ++i) {
    sum_k += flx_min((grad_k[i] - l * (R.k - L.k) * n[i]) * n[i], 0.0);
    sum_w += flx_min((grad_w[i] - l * (R.w - L.w) * n[i]) * n[i], 0.0);
  }
  dig[0] += sum_k * (mu + 2.0 / 3.0 * mu_t) / (L.rho * L.k);
  dig[1] += sum_w * (mu + 0.5 * mu_t) / (L.rho * L.w);
}
