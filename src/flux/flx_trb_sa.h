#pragma once
// The Spalart-Allmaras model (the 2012 form, with the compressibility
// correction of "-sa.comp") as pure functions of local values: the eddy
// viscosity, the cell source of rho nu~ and its derivative with respect to
// rho nu~, the face Jacobians of the convection and diffusion of rho nu~,
// and the boundary values of a ghost cell. The named functions of the
// zone's slots (at the end) and the kernels of the
// Spalart-Allmaras system gather the values and call these (the pure forms
// read no zone and no global).
//
// Eddy viscosity, chi = nu~ / (mu / rho):
//   mu_t = rho nu~ fv1,  fv1 = chi^3 / (chi^3 + cv1^3),  cv1^3 = 7.1^3,
//   k_t = cp mu_t / 0.9.
// Source per unit volume (Omega the velocity-gradient norm of
// trb_sa_gradient_norm, d the wall distance, nu = mu / rho, kd2 = 0.41^2 d^2):
//   fv2 = 1 - chi / (1 + chi fv1'),  fv1' with cv1^3 = 357.911,
//   Sbar = fv2 nu~ / kd2,
//   S~ = Omega + Sbar                                   where Sbar >= -0.7 Omega,
//      = Omega + Omega (0.49 Omega + 0.9 Sbar) / (-0.5 Omega - Sbar)  elsewhere,
//   r = min(nu~ / (S~ kd2 + 1e-35), 10),  g = r + 0.3 (r^6 - r),
//   fw = g (65 / (g^6 + 64))^0.166666667,  ft2 = 1.2 exp(-0.5 chi^2),
//   S = rho (0.933 |grad nu~|^2 + 0.1355 (1 - ft2) S~ nu~
//            - (3.239067817 fw - 0.1355 / 0.41^2 ft2) (nu~ / d)^2)
//       - 1.5 (nu + nu~) grad rho . grad nu~
//       [- 3.5 rho (nu~ / c)^2 sum a_ij^2  with the compressibility correction],
// a the velocity gradient with the hoop strain h added to dv/dy. One test
// (Sbar >= -0.7 Omega) chooses the branch of S~ for the source and its
// derivative alike, so a flow at rest without eddy viscosity (Omega = Sbar
// = 0) takes the first branch and divides by nothing.
//
// Source derivative J = d(-S)/d(rho nu~) at fixed rho, mu, velocity gradient,
// d, c, fw and ft2, with grad nu~ of a Green-Gauss cell gradient whose face
// values are the means of the two cells, d grad nu~ / d nu~ = g (the
// caller's 1 / (2 V) sum_f s_f A_f n_f):
//   J = 2 (3.239067817 fw - 0.1355 / 0.41^2 ft2) nu~ / d^2 - 0.1355 (1 - ft2) (S~ + rho nu~ S~')
//       + 1.5 (((nu + nu~) g . grad rho + grad nu~ . grad rho) / rho - 2 0.622 g . grad nu~)
//       [+ 7 nu~ sum a_ij^2 / c^2],
// S~' = dS~/dSbar Sbar',  Sbar' = (fv2 / rho + nu~ fv2' / mu) / kd2.
#include <cmath>
#include <cstdint>

#include "core/status.h"
#include "flux/flx_trb_kw.h"
#include "flux/hllc.h"
#include "flux/jac_trb_kw.h"

// ---- constants ----------------------------------------------------------------------

// cv1^3 of the eddy viscosity: 7.1^3 evaluated in double precision, one unit
// in the last place below the double nearest to 357.911.
inline constexpr double TRB_SA_CV1_CUBED = 357.91099999999994;
static_assert(7.1 * 7.1 * 7.1 == TRB_SA_CV1_CUBED);
// cv1^3 of the source terms and their derivatives.
inline constexpr double TRB_SA_SOURCE_CV1_CUBED = 357.911;
inline constexpr double TRB_SA_PRANDTL_FACTOR = TRB_KW_PRANDTL_FACTOR;  // 1 / 0.9
inline constexpr double TRB_SA_SIGMA = 0.6666666666666666;              // sigma = 2/3
inline constexpr double TRB_SA_CB1 = 0.1355;
inline constexpr double TRB_SA_CB2 = 0.622;
inline constexpr double TRB_SA_CB2_SIGMA = 0.933;  // cb2 / sigma
inline constexpr double TRB_SA_KAPPA2 = 0.1681;    // 0.41^2
inline constexpr double TRB_SA_CW1 = 3.239067817;
inline constexpr double TRB_SA_CB1_KAPPA2 = 0.8060678167757288;  // cb1 / kappa^2
inline constexpr double TRB_SA_FW_EXPONENT = 0.166666667;
inline constexpr double TRB_SA_C5 = 3.5;
// The floor of the free stream: rho nu~ is kept at least 1e-20 times the
// free stream's.
inline constexpr double TRB_SA_FLOOR_FACTOR = 1e-20;
// The floor of a reconstructed face value of nu~.
inline constexpr double TRB_SA_FACE_FLOOR = 1e-20;

// ---- eddy viscosity ---------------------------------------------------------------------

inline double trb_sa_fv1(double chi)
{
  const double chi3 = chi * chi * chi;
  return chi3 / (TRB_SA_CV1_CUBED + chi3);
}

// mu_t of density rho, working variable nu~ and molecular viscosity mu.
inline double trb_sa_eddy_viscosity(double rho, double nu, double mu)
{
  const double chi = nu / (mu / rho);
  return rho * nu * trb_sa_fv1(chi);
}

// The turbulent heat conductivity of eddy viscosity mu_t and heat capacity cp.
inline double trb_sa_conductivity(double cp, double mu_t) { return cp * mu_t * TRB_SA_PRANDTL_FACTOR; }

// ---- sources ------------------------------------------------------------------------------

// One cell as the source and its derivative see it.
struct trb_sa_cell_t {
  double rho, mu;    // density, molecular viscosity
  double nu;         // the working variable nu~
  double grad_u[9];  // du/dx, du/dy, du/dz, dv/dx, ... dw/dz
  double grad_rho[3];
  double grad_nu[3];
  double hoop;  // the hoop strain w / z of axisymmetric runs, else 0
  double c;     // speed of sound (the compressibility correction)
};

// The velocity gradient with the hoop strain added to dv/dy.
inline void trb_sa_hoop_gradient(const double g[9], double hoop, double a[9])
{
  for (int k = 0; k < 9; ++k) a[k] = g[k];
  a[4] += hoop;
}

// Omega = sqrt(sum_ij S_ij^2 + W_ij^2) of the symmetric and antisymmetric parts
// (the norm of the full gradient, not the vorticity magnitude).
inline double trb_sa_gradient_norm(const double g[9], double hoop)
{
  double a[9];
  trb_sa_hoop_gradient(g, hoop, a);
  double sum = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double s = 0.5 * (a[3 * i + j] + a[3 * j + i]);
      const double w = 0.5 * (a[3 * i + j] - a[3 * j + i]);
      sum += w * w + s * s;
    }
  return std::sqrt(sum);
}

// sum_ij a_ij^2 of the compressibility correction.
inline double trb_sa_gradient_square_sum(const double g[9], double hoop)
{
  double a[9];
  trb_sa_hoop_gradient(g, hoop, a);
  double sum = 0.0;
  for (double x : a) sum += x * x;
  return sum;
}

// The modified vorticity S~ and its derivative with respect to Sbar.
struct trb_sa_vorticity_t {
  double s_tilde;
  double ds_dsbar;
};

inline trb_sa_vorticity_t trb_sa_modified_vorticity(double omega, double s_bar)
{
  if (s_bar >= -0.7 * omega) return {omega + s_bar, 1.0};
  const double m = 0.49 * omega + 0.9 * s_bar;
  const double d = -0.5 * omega - s_bar;
  return {omega + omega * m / d, omega * (0.9 * d + m) / (d * d)};
}

// The quantities the source and its derivative share.
struct trb_sa_terms_t {
  double nu_l;  // mu / rho
  double chi;
  double fv2;
  double kd2;    // kappa^2 d^2
  double omega;  // velocity-gradient norm
  trb_sa_vorticity_t vorticity;
  double fw;
  double ft2;
};

inline double trb_sa_fw(double nu, double s_tilde, double kd2)
{
  const double x = nu / (s_tilde * kd2 + 1e-35);
  const double r = x < 10.0 ? x : 10.0;
  const double r2 = r * r;
  const double g = r + 0.3 * (r2 * r2 * r2 - r);
  const double g2 = g * g;
  return g * std::pow(65.0 / (g2 * g2 * g2 + 64.0), TRB_SA_FW_EXPONENT);
}

inline trb_sa_terms_t trb_sa_terms(const trb_sa_cell_t& c, double d)
{
  trb_sa_terms_t t;
  t.nu_l = c.mu / c.rho;
  t.chi = c.nu / t.nu_l;
  t.omega = trb_sa_gradient_norm(c.grad_u, c.hoop);
  const double chi3 = t.chi * t.chi * t.chi;
  const double fv1 = chi3 / (chi3 + TRB_SA_SOURCE_CV1_CUBED);
  t.fv2 = 1.0 - t.chi / (1.0 + t.chi * fv1);
  t.kd2 = TRB_SA_KAPPA2 * d * d;
  t.vorticity = trb_sa_modified_vorticity(t.omega, t.fv2 * c.nu / t.kd2);
  t.fw = trb_sa_fw(c.nu, t.vorticity.s_tilde, t.kd2);
  t.ft2 = 1.2 * std::exp(-0.5 * t.chi * t.chi);
  return t;
}

// The destruction coefficient cw1 fw - cb1 / kappa^2 ft2.
inline double trb_sa_destruction(const trb_sa_terms_t& t) { return TRB_SA_CW1 * t.fw - TRB_SA_CB1_KAPPA2 * t.ft2; }

// The source of rho nu~ per unit volume at wall distance d.
inline double flx_trb_sa_source(const trb_sa_cell_t& c, double d, bool compressible)
{
  const trb_sa_terms_t t = trb_sa_terms(c, d);
  const double nd = c.nu / d;
  double s = c.rho * (TRB_SA_CB2_SIGMA * trb_dot3(c.grad_nu, c.grad_nu) +
                      TRB_SA_CB1 * (1.0 - t.ft2) * t.vorticity.s_tilde * c.nu - trb_sa_destruction(t) * nd * nd) -
             1.5 * (t.nu_l + c.nu) * trb_dot3(c.grad_rho, c.grad_nu);
  if (compressible) {
    const double nc = c.nu / c.c;
    s -= TRB_SA_C5 * c.rho * nc * nc * trb_sa_gradient_square_sum(c.grad_u, c.hoop);
  }
  return s;
}

// dfv2/dchi of the source's fv2.
inline double trb_sa_fv2_derivative(double chi)
{
  const double chi2 = chi * chi, chi3 = chi2 * chi;
  const double n = chi3 + TRB_SA_SOURCE_CV1_CUBED + chi3 * chi;
  return -((TRB_SA_SOURCE_CV1_CUBED + 4.0 * chi3) * n - chi * (chi3 + TRB_SA_SOURCE_CV1_CUBED) * (3.0 * chi2 + 4.0 * chi3)) /
         (n * n);
}

// J = d(-S)/d(rho nu~); g the derivative of the cell's gradient of nu~ with
// respect to its own nu~.
inline double jac_trb_sa_source(const trb_sa_cell_t& c, double d, const double g[3], bool compressible)
{
  const trb_sa_terms_t t = trb_sa_terms(c, d);
  const double q = c.rho * c.nu;
  const double s_bar_prime = (t.fv2 / c.rho + c.nu * trb_sa_fv2_derivative(t.chi) / c.mu) / t.kd2;
  const double s_tilde_prime = t.vorticity.ds_dsbar * s_bar_prime;
  // The destruction is rho C nu~^2 / d^2 = C q^2 / (rho d^2) at fixed C.
  double j = 2.0 * trb_sa_destruction(t) * c.nu / (d * d) -
             TRB_SA_CB1 * (1.0 - t.ft2) * (t.vorticity.s_tilde + q * s_tilde_prime);
  j += 1.5 * (((t.nu_l + c.nu) * trb_dot3(g, c.grad_rho) + trb_dot3(c.grad_nu, c.grad_rho)) / c.rho -
              2.0 * TRB_SA_CB2 * trb_dot3(g, c.grad_nu));
  if (compressible) j += 2.0 * TRB_SA_C5 * c.nu * trb_sa_gradient_square_sum(c.grad_u, c.hoop) / (c.c * c.c);
  return j;
}

// ---- face Jacobians ----------------------------------------------------------------------

// The diffusion of rho nu~ through a face, (mu_f + rho_f nu_f) / sigma (n . grad nu~)
// with the means rho_f, nu_f of the two cells A (the row cell) and B, linearised in
// the thin-layer difference (nu_B - nu_A) / delta: nG = n . G of the caller's
// face gradient G, inv_delta = 1 / delta.
struct jac_trb_sa_face_t {
  double rho_A, rho_B;
  double nu_A, nu_B;
  double mu_f;  // the face's molecular viscosity
};

inline double jac_trb_sa_diffusivity(const jac_trb_sa_face_t& f)
{
  const double rho_f = 0.5 * (f.rho_A + f.rho_B);
  return 0.5 * rho_f * (f.nu_A + f.nu_B) + f.mu_f;
}

inline double jac_trb_sa_diff_dig(const jac_trb_sa_face_t& f, double nG, double inv_delta)
{
  const double rho_f = 0.5 * (f.rho_A + f.rho_B);
  return (0.5 * rho_f * nG - jac_trb_sa_diffusivity(f) * inv_delta) / (TRB_SA_SIGMA * f.rho_A);
}

inline double jac_trb_sa_diff_odg(const jac_trb_sa_face_t& f, double nG, double inv_delta)
{
  const double rho_f = 0.5 * (f.rho_A + f.rho_B);
  return (0.5 * rho_f * nG + jac_trb_sa_diffusivity(f) * inv_delta) / (TRB_SA_SIGMA * f.rho_B);
}

// A wall on which nu~ vanishes: the flux mu_f / sigma (0 - nu_A) / (delta / 2).
inline double jac_trb_sa_diff_dig_wall(double mu_f, double rho_A, double inv_delta)
{
  return (-2.0 / TRB_SA_SIGMA) * mu_f * inv_delta / rho_A;
}

// 1 / (|n . (p - a)| + |n . (p - b)|): the thin-layer weight of a face with centre p
// between the cell centres a and b.
inline double trb_sa_face_inverse_distance(const double p[3], const double n[3], const double a[3], const double b[3])
{
  const double da = n[0] * (p[0] - a[0]) + n[1] * (p[1] - a[1]) + n[2] * (p[2] - a[2]);
  const double db = n[0] * (p[0] - b[0]) + n[1] * (p[1] - b[1]) + n[2] * (p[2] - b[2]);
  return 1.0 / (std::fabs(da) + std::fabs(db));
}

// ---- boundary values ------------------------------------------------------------------

// What a ghost cell holds of the model.
struct trb_sa_ghost_t {
  double nu;      // nu~
  double rho_nu;  // the conserved rho nu~
  double mu_t;
};

// Copy: the interior's conserved value and eddy viscosity, nu~ of the ghost's density.
inline trb_sa_ghost_t trb_sa_bc_copy(double rho_nu_i, double mu_t_i, double rho_g)
{
  return {rho_nu_i / rho_g, rho_nu_i, mu_t_i};
}

// Impose: the boundary's nu~_b with the ghost's density, the eddy viscosity of
// the law with the ghost's density and viscosity.
inline trb_sa_ghost_t trb_sa_bc_impose(double nu_b, double rho_g, double mu_g)
{
  return {nu_b, rho_g * nu_b, trb_sa_eddy_viscosity(rho_g, nu_b, mu_g)};
}

// Mirror (no-slip wall): the negatives, so that both vanish at the wall in
// the mean of the two cells.
inline trb_sa_ghost_t trb_sa_bc_mirror(double rho_nu_i, double mu_t_i, double rho_g)
{
  return {-rho_nu_i / rho_g, -rho_nu_i, -mu_t_i};
}

// Whether the boundary's reference velocity u_b enters the domain through a
// face whose normal n points out of it: n . u_b < 0 (not for a value that is
// not a number).
inline bool trb_sa_bc_inflow(const double n[3], const double u_b[3]) { return trb_dot3(n, u_b) < 0.0; }

// ---- the named functions of the zone's slots ------------------------------------------
//
// Each gathers its cell or face from the zone's slots: density ZONE_SLOT_R,
// viscosity ZONE_SLOT_MU, nu~ ZONE_SLOT_NU, rho nu~ ZONE_SLOT_RHO_NU, the
// gradients of u, v, w (ZONE_SLOT_GRAD_U ...), of nu~ (ZONE_SLOT_GRAD_NU) and
// the model's own gradient of the density (ZONE_SLOT_TRB_GRAD_R), the third
// velocity component and speed of sound of the expanded state, the face's
// molecular viscosity of flx_mf_face_viscosity, and the cell geometry. A is the row
// cell, B the other one, n the unit normal out of A. Every function returns
// 1, except those of an unsupported combination, which report it (message 9
// or 12) and return 0 without writing.
struct zone_worker_t;

// The model has no wall function: message 12 naming the function that met
// one; 0.
success_t flx_trb_dnu_no_wall_function(const char* function);

// The wall-function flux of a perfect-gas flow of the model (the calling
// form of the k-omega wall-function fluxes, flux/flx_trb_wall.h): none; it
// reports and returns 0 without writing F.
int flx_mf_diff_trb_dnu_wf(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face, const double grad_T[3],
                           const double n[3], double F[5]);

// Sources (out[0] per unit volume) and their derivatives (block[0]) at wall distance d.
void flx_trb_dnu_sorc_sa_2012(zone_worker_t* ctx, std::uint32_t cell, double out[1], double d);
void flx_trb_dnu_sorc_sa_2012_comp(zone_worker_t* ctx, std::uint32_t cell, double out[1], double d);
void jac_trb_dnu_sorc_sa_2012(zone_worker_t* ctx, std::uint32_t cell, double block[1], double d);
void jac_trb_dnu_sorc_sa_2012_comp(zone_worker_t* ctx, std::uint32_t cell, double block[1], double d);
// The derivative of the Green-Gauss cell gradient with respect to the cell's
// own value, (1 / (2 V)) sum_f s_f A_f n_f over every face of the cell.
void trb_sa_gradient_self_derivative(const zone_worker_t* ctx, std::uint32_t cell, double g[3]);

// Convective Jacobians. The HLLC forms take the wave speeds of the named
// signal routines of flux/hllc.h (the total enthalpies from the equation of
// state's h_rpe); the advective forms (plain Roe-Einfeldt on both blocks and
// the AUSM family) leave the transport speed in ctx->face_speed. The `_dof`
// forms take the grid velocity of the face ctx->face.
using hllc_signal_routine_f = void (*)(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                       const double n[3], hllc_signal_t* out, double rho_L, double p_L, double T_L,
                                       double H_L, double rho_R, double p_R, double T_R, double H_R, double w_n);

success_t jac_trb_dnu_conv_dig_hllc_roe(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3],
                                        double* dig);
success_t jac_trb_dnu_conv_dig_hllc_davis(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3],
                                          double* dig);
success_t jac_trb_dnu_conv_dig_hllc_roe_preconditioned(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B,
                                                       const double n[3], double* dig);
success_t jac_trb_dnu_conv_dig_hllc_davis_preconditioned(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B,
                                                         const double n[3], double* dig);
success_t jac_trb_dnu_conv_odg_hllc_roe(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3],
                                        double* odg);
success_t jac_trb_dnu_conv_odg_hllc_davis(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3],
                                          double* odg);
success_t jac_trb_dnu_conv_odg_hllc_roe_preconditioned(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B,
                                                       const double n[3], double* odg);
success_t jac_trb_dnu_conv_odg_hllc_davis_preconditioned(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B,
                                                         const double n[3], double* odg);

using jac_trb_dnu_pair_f = success_t (*)(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3],
                                         double* dig, double* odg);
success_t jac_trb_dnu_conv_dig_odg_hllc_roe_weighted(zone_worker_t*, std::uint32_t, std::uint32_t, const double*,
                                                     double*, double*);
success_t jac_trb_dnu_conv_dig_odg_hllc_roe_weighted_dof(zone_worker_t*, std::uint32_t, std::uint32_t, const double*,
                                                         double*, double*);
success_t jac_trb_dnu_conv_dig_odg_hllc_roe(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*,
                                            double*);
success_t jac_trb_dnu_conv_dig_odg_hllc_roe_dof(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*,
                                                double*);
success_t jac_trb_dnu_conv_dig_odg_hllc_roe_preconditioned(zone_worker_t*, std::uint32_t, std::uint32_t, const double*,
                                                           double*, double*);
success_t jac_trb_dnu_conv_dig_odg_hllc_roe_preconditioned_dof(zone_worker_t*, std::uint32_t, std::uint32_t,
                                                               const double*, double*, double*);
success_t jac_trb_dnu_conv_dig_odg_hllc_davis(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*,
                                              double*);
success_t jac_trb_dnu_conv_dig_odg_hllc_davis_dof(zone_worker_t*, std::uint32_t, std::uint32_t, const double*,
                                                  double*, double*);
success_t jac_trb_dnu_conv_dig_odg_hllc_davis_preconditioned(zone_worker_t*, std::uint32_t, std::uint32_t,
                                                             const double*, double*, double*);
success_t jac_trb_dnu_conv_dig_odg_hllc_davis_preconditioned_dof(zone_worker_t*, std::uint32_t, std::uint32_t,
                                                                 const double*, double*, double*);
success_t jac_trb_dnu_conv_dig_odg_ausm(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*,
                                        double*);
success_t jac_trb_dnu_conv_dig_odg_ausm_dof(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*,
                                            double*);
success_t jac_trb_dnu_conv_dig_odg_ausm_vgrid(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3],
                                              const double v_g[3], double* dig, double* odg);
// Any signal routine, with the face's normal grid speed w_n.
success_t jac_trb_dnu_conv_dig_odg_hllc_weighted(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B,
                                                 const double n[3], hllc_signal_routine_f signal, double* dig,
                                                 double w_n, double* odg);
success_t jac_trb_dnu_conv_dig_odg_hllc(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3],
                                        hllc_signal_routine_f signal, double* dig, double w_n, double* odg);
// The weighted blocks of wave speeds the caller computed (A the left state).
success_t jac_trb_dnu_conv_dig_hllc_signal(zone_worker_t* ctx, const hllc_signal_t* s, std::uint32_t A,
                                           std::uint32_t B, const double* spare, double* dig);
success_t jac_trb_dnu_conv_odg_hllc_signal(zone_worker_t* ctx, const hllc_signal_t* s, std::uint32_t A,
                                           std::uint32_t B, const double* spare, double* odg);
// Walls and symmetry planes carry no flux of rho nu~.
success_t jac_trb_dnu_conv_dig_zero(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3],
                                    double* dig);
success_t jac_trb_dnu_conv_dig_zero_davis(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3],
                                          double* dig);
// With P = b l and G = (h - g + |h - g|) / g:
//   a > 0, d > 0:    P (1 / e - c)              a > 0, d <= 0:   -P (G / e + |x| + x) / 2
//   a <= 0, d < 0:   P (1 / f - c)              a <= 0, d >= 0:  -P (G / f + |x| - x) / 2
double jac_trb_dnu_conv_coefficient(double a, double b, double c, double d, double e, double f, double g, double h,
                                    double l, double x);

// Diffusive Jacobians of the face `face` between A and B: G the caller's face
// gradient of nu~, inv_delta = 1 / (|n . (x_f - x_A)| + |n . (x_f - x_B)|).
success_t jac_trb_dnu_diff_dig(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, std::uint32_t face,
                               const double n[3], const double G[3], double inv_delta, double* dig);
success_t jac_trb_dnu_diff_odg(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, std::uint32_t face,
                               const double n[3], const double G[3], double inv_delta, double* odg);
success_t jac_trb_dnu_diff_dig_wall(zone_worker_t* ctx, std::uint32_t A, std::uint32_t face, double inv_delta,
                                    double* dig);
