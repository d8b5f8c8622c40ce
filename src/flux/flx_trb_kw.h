#pragma once
// The k-omega models (TNT, SST, SST-SAS) as pure functions of local values:
// the SST blending functions, the eddy viscosity, the diffusive face fluxes
// of k and omega (and of the Spalart-Allmaras variable nu~), the cell source
// terms and their diagonal Jacobians. The batch kernels of the turbulence
// systems and the turbulent fluxes of the gas models gather the values and
// call these; nothing here reads a zone or a global.
//
// Blending functions, with beta* = 0.09 and sigma_w2 = 0.856:
//   F1 = tanh(G1^4),  G1 = min(max(sqrt(k) / (0.09 w d), 500 mu / (rho w d^2)),
//                             3.424 rho k / (d^2 max(1.712 (rho / w) grad k . grad w, 1e-10)))
//   F2 = tanh(G2^2),  G2 = max(2 sqrt(k) / (0.09 w d), 500 mu / (rho w d^2))
// Eddy viscosity: TNT rho k / w; SST min(rho k / w, 0.31 rho k / ((S + 1e-50) F2)),
// S = sqrt(2 S_ij S_ij) of the symmetric velocity gradient whose S_yy carries
// the hoop strain h (w / r of axisymmetric runs, else 0).
// Diffusive fluxes per unit area along n (positive when the variable grows
// from the first cell to the second):
//   TNT  (mu + 2/3 mu_t) grad k . n,                (mu + 0.5 mu_t) grad w . n
//   SST  (mu + sigma_k mu_t) grad k . n,            (mu + sigma_w mu_t) grad w . n
//        sigma_k = 0.85 F1 + (1 - F1), sigma_w = 0.5 F1 + 0.856 (1 - F1)
//   nu~  (mu + rho nu~) / (2/3) grad nu~ . n
// Sources per unit volume, with div = h + du/dx + dv/dy + dw/dz,
//   S2 = 2 (ux^2 + vy^2 + wz^2 + h^2) - 2/3 div^2 + (uy + vx)^2 + (uz + wx)^2 + (vz + wy)^2,
//   P = max(mu_t S2 - 2/3 div rho k, 0), D_k = 0.09 rho k w, X = max(grad k . grad w, 0):
//   TNT  (P - D_k,  w (0.5531667 P / k - 0.075 rho w) + 0.5 (rho / w) X)
//   SST  P~ = min(P, c D_k) (c the production limiter, 10 by default),
//        (P~ - D_k,  rho (gamma P~ / mu_t + 1.712 (1 - F1) X / w) - beta w rho w),
//        gamma = 5/9 F1 + 0.44 (1 - F1), beta = 0.075 F1 + 0.0828 (1 - F1)
//   SAS  SST + (0, max(Q, 0)) with
//        Q = rho k (28.536585365853657 |L|^2 / w^2 - 6 max(|grad w|^2 / w^2, |grad k|^2 / k^2)),
//        L the Laplacians of the three velocity components.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "numerics/lanes.h"

// One cell as the k-omega sources and their Jacobians see it (V double), or
// several in the lanes of a pair or a four (numerics/lanes.h).
template <class V>
struct trb_kw_cell_of {
  V rho, mu;       // density, molecular viscosity
  V rho_k, rho_w;  // the unknowns rho k, rho omega
  V k, w;          // k, omega
  V mu_t;          // eddy viscosity
  V grad_u[9];     // du/dx, du/dy, du/dz, dv/dx, ... dw/dz
  V grad_k[3], grad_w[3];
  V hoop;  // the hoop strain h of axisymmetric runs, else 0
};
using trb_kw_cell_t = trb_kw_cell_of<double>;

inline constexpr double TRB_KW_BETA_STAR = 0.09;
inline constexpr double TRB_KW_PRANDTL_FACTOR = 1.1111111111111112;  // 1 / 0.9, turbulent Prandtl number
inline constexpr double TRB_KW_SOURCE_MPK = 10.0;                     // default production limiter

// The larger and the smaller of two values as std::fmax and std::fmin give
// them from the C library (an operand that is not a number yields the other;
// of two equal values, +0 and -0 included, both give the second),
// inline in place of a library call per use: the same doubles.
inline double trb_fmax(double a, double b)
{
  if (a != a) return b;
  if (b != b) return a;
  return a > b ? a : b;
}
inline double trb_fmin(double a, double b)
{
  if (a != a) return b;
  if (b != b) return a;
  return a < b ? a : b;
}

inline double trb_dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The blending functions, the strain rate and the SST eddy viscosity below
// take one value (V double) or the lanes of a pair or a four (numerics/lanes.h)
// of several faces or cells: the same operations in each lane (tanh per lane),
// so the same doubles as one at a time.
template <class V>
[[gnu::always_inline]] inline V trb_lanes_fmax(V a, V b)
{
  if constexpr (std::is_same_v<V, double>)
    return trb_fmax(a, b);
  else
    return a != a ? b : (b != b ? a : (a > b ? a : b));
}
template <class V>
[[gnu::always_inline]] inline V trb_lanes_fmin(V a, V b)
{
  if constexpr (std::is_same_v<V, double>)
    return trb_fmin(a, b);
  else
    return a != a ? b : (b != b ? a : (a < b ? a : b));
}
template <class V>
[[gnu::always_inline]] inline V trb_lanes_tanh(V x)
{
  if constexpr (std::is_same_v<V, double>) {
    return std::tanh(x);
  } else {
    V t = x;
    for (unsigned l = 0; l < lanes::width<V>; ++l) t[l] = std::tanh(x[l]);
    return t;
  }
}

template <class V>
[[gnu::always_inline]] inline V sst_blending_f1_of(const V grad_k[3], const V grad_w[3], V rho, V mu, V k, V w, V d)
{
  const V a1 = lanes::sqrt(k) / (TRB_KW_BETA_STAR * w * d);
  const V a2 = 500.0 * mu / (rho * w * d * d);
  const V dot = grad_k[0] * grad_w[0] + grad_k[1] * grad_w[1] + grad_k[2] * grad_w[2];
  const V cd = trb_lanes_fmax<V>(1.712 * (rho / w) * dot, lanes::broadcast<V>(1e-10));
  const V a3 = 3.424 * rho * k / (d * d * cd);
  const V g = trb_lanes_fmin<V>(trb_lanes_fmax<V>(a1, a2), a3);
  return trb_lanes_tanh<V>(g * g * g * g);
}

inline double sst_blending_f1(const double grad_k[3], const double grad_w[3], double rho, double mu, double k,
                              double w, double d)
{
  return sst_blending_f1_of<double>(grad_k, grad_w, rho, mu, k, w, d);
}

template <class V>
[[gnu::always_inline]] inline V sst_blending_f2_of(V rho, V mu, V k, V w, V d)
{
  const V b1 = 2.0 * lanes::sqrt(k) / (TRB_KW_BETA_STAR * w * d);
  const V b2 = 500.0 * mu / (rho * w * d * d);
  const V g = trb_lanes_fmax<V>(b1, b2);
  return trb_lanes_tanh<V>(g * g);
}

inline double sst_blending_f2(double rho, double mu, double k, double w, double d)
{
  return sst_blending_f2_of<double>(rho, mu, k, w, d);
}

// sqrt(2 S_ij S_ij) with the hoop strain added to S_yy.
template <class V>
[[gnu::always_inline]] inline V trb_kw_strain_rate_of(const V g[9], V hoop)
{
  const V sxx = g[0], syy = g[4] + hoop, szz = g[8];
  const V sxy = 0.5 * (g[1] + g[3]), sxz = 0.5 * (g[2] + g[6]), syz = 0.5 * (g[5] + g[7]);
  return lanes::sqrt(2.0 * (sxx * sxx + syy * syy + szz * szz + 2.0 * (sxy * sxy + sxz * sxz + syz * syz)));
}

inline double trb_kw_strain_rate(const double g[9], double hoop) { return trb_kw_strain_rate_of<double>(g, hoop); }

inline double trb_kw_eddy_viscosity_tnt(double rho, double k, double w) { return rho * k / w; }

template <class V>
[[gnu::always_inline]] inline V trb_kw_eddy_viscosity_sst_of(V rho, V mu, V k, V w, V d, const V g[9], V hoop)
{
  const V f2 = sst_blending_f2_of<V>(rho, mu, k, w, d);
  const V limited = 0.31 * rho * k / ((trb_kw_strain_rate_of<V>(g, hoop) + 1e-50) * f2);
  const V plain = rho * k / w;
  return limited < plain ? limited : plain;
}

inline double trb_kw_eddy_viscosity_sst(double rho, double mu, double k, double w, double d, const double g[9],
                                        double hoop)
{
  return trb_kw_eddy_viscosity_sst_of<double>(rho, mu, k, w, d, g, hoop);
}

// The diffusion coefficients of the two equations (of one face, or of
// several in the lanes of V).
template <class V>
struct trb_kw_diffusivity_of_t {
  V k, w;
};
using trb_kw_diffusivity_t = trb_kw_diffusivity_of_t<double>;

inline trb_kw_diffusivity_t trb_kw_diffusivity_tnt(double mu, double mu_t)
{
  return {mu + mu_t / 1.5, mu + mu_t / 2.0};
}

template <class V>
[[gnu::always_inline]] inline trb_kw_diffusivity_of_t<V> trb_kw_diffusivity_sst_of(V mu, V mu_t, V f1)
{
  const V sigma_k = 0.85 * f1 + 1.0 * (1.0 - f1);
  const V sigma_w = 0.5 * f1 + 0.856 * (1.0 - f1);
  return {mu + sigma_k * mu_t, mu + sigma_w * mu_t};
}

inline trb_kw_diffusivity_t trb_kw_diffusivity_sst(double mu, double mu_t, double f1)
{
  return trb_kw_diffusivity_sst_of<double>(mu, mu_t, f1);
}

template <class V>
[[gnu::always_inline]] inline void flx_trb_kw_diff_of(const trb_kw_diffusivity_of_t<V>& D, const V grad_k[3],
                                                      const V grad_w[3], const V n[3], V out[2])
{
  out[0] = D.k * (grad_k[0] * n[0] + grad_k[1] * n[1] + grad_k[2] * n[2]);
  out[1] = D.w * (grad_w[0] * n[0] + grad_w[1] * n[1] + grad_w[2] * n[2]);
}

inline void flx_trb_kw_diff(const trb_kw_diffusivity_t& D, const double grad_k[3], const double grad_w[3],
                            const double n[3], double out[2])
{
  flx_trb_kw_diff_of<double>(D, grad_k, grad_w, n, out);
}

inline void flx_trb_kw_diff_tnt(double mu, double mu_t, const double grad_k[3], const double grad_w[3],
                                const double n[3], double out[2])
{
  out[0] = (mu + 2.0 / 3.0 * mu_t) * trb_dot3(grad_k, n);
  out[1] = (mu + 0.5 * mu_t) * trb_dot3(grad_w, n);
}

// SST with F1 of the face: the face gradients, the face means of rho, k and
// omega, the face viscosity and the face wall distance.
inline void flx_trb_kw_diff_sst(double mu, double mu_t, double rho, double k, double w, double d,
                                const double grad_k[3], const double grad_w[3], const double n[3], double out[2])
{
  flx_trb_kw_diff(trb_kw_diffusivity_sst(mu, mu_t, sst_blending_f1(grad_k, grad_w, rho, mu, k, w, d)), grad_k,
                  grad_w, n, out);
}

inline double flx_trb_dnu_diff(double mu, double rho, double nu, const double grad_nu[3], const double n[3])
{
  return (rho * nu + mu) / (2.0 / 3.0) * trb_dot3(grad_nu, n);
}

// The strain quantities the sources share.
template <class V>
struct trb_kw_strain_of_t {
  V div;  // velocity divergence with the hoop strain
  V s2;   // the strain sum S2
};
using trb_kw_strain_t = trb_kw_strain_of_t<double>;

template <class V>
[[gnu::always_inline]] inline trb_kw_strain_of_t<V> trb_kw_strain_of(const V g[9], V h)
{
  const V div = ((h + g[0]) + g[4]) + g[8];
  const V s2 = 2.0 * (g[0] * g[0] + g[4] * g[4] + g[8] * g[8] + h * h) - 2.0 / 3.0 * div * div +
               (g[1] + g[3]) * (g[1] + g[3]) + (g[2] + g[6]) * (g[2] + g[6]) + (g[5] + g[7]) * (g[5] + g[7]);
  return {div, s2};
}

inline trb_kw_strain_t trb_kw_strain(const double g[9], double h) { return trb_kw_strain_of<double>(g, h); }

template <class V>
[[gnu::always_inline]] inline V trb_kw_production_of(const trb_kw_cell_of<V>& c, const trb_kw_strain_of_t<V>& s)
{
  return trb_lanes_fmax<V>(c.mu_t * s.s2 - 2.0 / 3.0 * s.div * c.rho_k, lanes::broadcast<V>(0.0));
}

inline double trb_kw_production(const trb_kw_cell_t& c, const trb_kw_strain_t& s)
{
  return trb_kw_production_of<double>(c, s);
}

// SST constants blended by F1.
template <class V>
struct trb_kw_sst_blend_of_t {
  V f1, gamma, beta;
};
using trb_kw_sst_blend_t = trb_kw_sst_blend_of_t<double>;

template <class V>
[[gnu::always_inline]] inline trb_kw_sst_blend_of_t<V> trb_kw_sst_blend_of(const trb_kw_cell_of<V>& c, V d)
{
  const V f1 = sst_blending_f1_of<V>(c.grad_k, c.grad_w, c.rho, c.mu, c.k, c.w, d);
  return {f1, 5.0 / 9.0 * f1 + 0.44 * (1.0 - f1), 0.075 * f1 + 0.0828 * (1.0 - f1)};
}

inline trb_kw_sst_blend_t trb_kw_sst_blend(const trb_kw_cell_t& c, double d) { return trb_kw_sst_blend_of<double>(c, d); }

inline void flx_trb_kw_sorc_tnt(const trb_kw_cell_t& c, double out[2])
{
  const double p = trb_kw_production(c, trb_kw_strain(c.grad_u, c.hoop));
  const double x = trb_fmax(trb_dot3(c.grad_k, c.grad_w), 0.0);
  out[0] = p - TRB_KW_BETA_STAR * c.rho_k * c.w;
  out[1] = c.w * (0.5531667 * p / c.k - 0.075 * c.rho_w) + 0.5 * (c.rho / c.w) * x;
}

// c_lim is the production limiter ("-source.mpk").
template <class V>
[[gnu::always_inline]] inline void flx_trb_kw_sorc_sst_of(const trb_kw_cell_of<V>& c, V d, double c_lim, V out[2])
{
  const V d_k = TRB_KW_BETA_STAR * c.rho_k * c.w;
  const V p = trb_lanes_fmin<V>(trb_kw_production_of<V>(c, trb_kw_strain_of<V>(c.grad_u, c.hoop)), c_lim * d_k);
  const trb_kw_sst_blend_of_t<V> b = trb_kw_sst_blend_of<V>(c, d);
  const V dot = c.grad_k[0] * c.grad_w[0] + c.grad_k[1] * c.grad_w[1] + c.grad_k[2] * c.grad_w[2];
  const V x = trb_lanes_fmax<V>(dot, lanes::broadcast<V>(0.0));
  out[0] = p - d_k;
  out[1] = c.rho * (b.gamma * p / c.mu_t + 2.0 * (1.0 - b.f1) * 0.856 * (1.0 / c.w) * x) - b.beta * c.w * c.rho_w;
}

inline void flx_trb_kw_sorc_sst(const trb_kw_cell_t& c, double d, double c_lim, double out[2])
{
  flx_trb_kw_sorc_sst_of<double>(c, d, c_lim, out);
}

// The scale-adaptive production of SST-SAS from the Laplacians L of the three
// velocity components (the caller adds the axisymmetric corrections), and
// its first part rho k C |L|^2 / w^2 (C = 28.536585365853657).
inline double trb_kw_sas_length_part(const trb_kw_cell_t& c, const double laplacian[3])
{
  return c.rho_k * 28.536585365853657 * trb_dot3(laplacian, laplacian) / (c.w * c.w);
}

inline double trb_kw_sas_production(const trb_kw_cell_t& c, const double laplacian[3])
{
  const double w2 = c.w * c.w;
  const double gw2 = trb_dot3(c.grad_w, c.grad_w) / w2;
  const double gk2 = trb_dot3(c.grad_k, c.grad_k) / (c.k * c.k);
  const double q = c.rho_k * (28.536585365853657 * trb_dot3(laplacian, laplacian) / w2 - 6.0 * trb_fmax(gw2, gk2));
  return trb_fmax(q, 0.0);
}

inline void flx_trb_kw_sorc_sst_sas(const trb_kw_cell_t& c, double d, double c_lim, const double laplacian[3],
                                    double out[2])
{
  flx_trb_kw_sorc_sst(c, d, c_lim, out);
  out[1] += trb_kw_sas_production(c, laplacian);
}

// The diagonal Jacobians of the sources: per equation a sum of non-negative
// parts (the source never lowers the diagonal),
//   k:  0.09 rho k / mu_t + max((0.09 rho k w - P) / (rho k), 0)
//   w:  max(beta w - X' - gamma rho P / (rho k mu_t), 0) + max(beta w + X' + gamma S2 / w, 0)
// with X' = C_d rho max(grad k . grad w, 0) / (w rho w), C_d 0.5 (TNT) or
// 1.712 (1 - F1) (SST), and P limited to c 0.09 rho k w for SST.
struct trb_kw_sorc_coefficients_t {
  double beta, gamma, c_d;
};

inline void jac_trb_kw_sorc(const trb_kw_cell_t& c, const trb_kw_sorc_coefficients_t& m, double p_limit,
                            double out[2])
{
  const trb_kw_strain_t s = trb_kw_strain(c.grad_u, c.hoop);
  const double p = trb_fmin(trb_kw_production(c, s), p_limit);
  const double x = m.c_d * c.rho * trb_fmax(trb_dot3(c.grad_k, c.grad_w), 0.0) / (c.w * c.rho_w);
  out[0] = TRB_KW_BETA_STAR * c.rho_k / c.mu_t + trb_fmax((TRB_KW_BETA_STAR * c.rho_k * c.w - p) / c.rho_k, 0.0);
  out[1] = trb_fmax(m.beta * c.w - x - m.gamma * c.rho * p / (c.rho_k * c.mu_t), 0.0) +
           trb_fmax(m.beta * c.w + x + m.gamma * s.s2 / c.w, 0.0);
}

inline void jac_trb_kw_sorc_tnt(const trb_kw_cell_t& c, double out[2])
{
  jac_trb_kw_sorc(c, {0.075, 0.5531667, 0.5}, INFINITY, out);
}

inline void jac_trb_kw_sorc_sst(const trb_kw_cell_t& c, double d, double c_lim, double out[2])
{
  const trb_kw_sst_blend_t b = trb_kw_sst_blend(c, d);
  jac_trb_kw_sorc(c, {b.beta, b.gamma, 1.712 * (1.0 - b.f1)}, c_lim * TRB_KW_BETA_STAR * c.rho_k * c.w, out);
}

// SST-SAS: the SST values, and where the scale-adaptive production acts the
// omega row's part of it: its first part falls as 1 / w^2, so
// -d(Q) / d(rho w) = 2 rho k C |L|^2 / (w^2 rho w), a non-negative part. An
// implicit step then lets the production raise omega by at most half of
// itself however large the step (without it a start from the free stream,
// whose k fills the boundary layer, drove omega there to 1e23 in a few
// iterations of the point-implicit march).
inline void jac_trb_kw_sorc_sst_sas(const trb_kw_cell_t& c, double d, double c_lim, const double laplacian[3],
                                    double out[2])
{
  jac_trb_kw_sorc_sst(c, d, c_lim, out);
  if (trb_kw_sas_production(c, laplacian) > 0.0) out[1] += 2.0 * trb_kw_sas_length_part(c, laplacian) / c.rho_w;
}

// ---- the named kernels of the zone's slots ----------------------------------------

struct zone_worker_t;

// The k-omega face diffusion in the form of the gas models' hook: the face
// gradients of k and omega, the face wall distance d_f (read by SST), the
// unit normal from cell_0 to cell_1 and the centroid offset (not read).
// The face viscosity is flx_mf_face_viscosity's, the eddy viscosity the
// face slot ZONE_SLOT_FACE_MU_T; SST takes F1 of the two cells' mean density, k
// and omega.
void flx_trb_kw_diff_coef_tnt(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                              const double grad_k[3], const double grad_w[3], double d_f, const double n[3],
                              const double dx[3], double out[2]);
void flx_trb_kw_diff_coef_sst(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                              const double grad_k[3], const double grad_w[3], double d_f, const double n[3],
                              const double dx[3], double out[2]);
// nu~ from the cells' slot of the Spalart-Allmaras variable; d_f and dx are not read.
void flx_trb_dnu_diff_coef(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                           const double grad_nu[3], const double n[3], double d_f, const double dx[3], double out[1]);

// The designation's k-omega system (of a "turbulent.kw" type), or null.
struct system_t;
system_t* flx_trb_kw_system(const zone_worker_t* ctx);

// The total energy of a k-omega flow that carries k (the equilibrium and
// the multi-component gas) carries the diffusion of k: the turbulence
// system's diffusive flux of k, as its own face kernel computes it for each
// face of [first, first + count) (per unit area along the stored normal), is
// added to F[stride (f - first) + energy]. 0 (nothing added) when the
// designation has no such system or its kernel fails.
int flx_trb_kw_add_energy_diffusion(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count, double* F,
                                    std::uint32_t stride, std::uint32_t energy);

// The face wall distance the hook receives: none (TNT) or the mean of the
// two cells' wall distances (SST).
double flx_trb_kw_face_wall_distance_zero(const zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1);
double flx_trb_kw_face_wall_distance_mean(const zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1);
