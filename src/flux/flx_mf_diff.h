#pragma once
// Mean-flow diffusive face fluxes (laminar, k-omega, eddy viscosity) and the
// axisymmetric radial-momentum sources.
//
// Face flux, from the face gradients of u, v, w and T, the face means of the
// velocity (u_f, v_f, w_f), the effective viscosity mu_e = mu + mu_t, the
// conductivity lambda_e and rho_f k_f:
//   div = du/dx + dv/dy + dw/dz + h,  h = w_f / z_face in axisymmetric runs, else 0,
//   tau_ii = a_i (2 mu_e du_i/dx_i - 2/3 mu_e div - 2/3 rho_f k_f),
//   tau_ij = a_ij mu_e (du_i/dx_j + du_j/dx_i),
//   F = (0, tau n, (u_f, v_f, w_f) . tau n + lambda_e grad T . n),
// with the axis masks a_i and pair masks a_ij (0 for a missing axis of a
// two-dimensional case). lambda_e = ka(rho_f, p_f, T_f, mu) + k_t: the
// conductivity law receives the molecular viscosity, so that a law in cp mu / Pr
// does not count the turbulent conduction that k_t already carries.
//
// Radial-momentum source of a cell (axis x, radius z), component 3:
//   p - tau_tt,  tau_tt = 2 mu_e w / r - 2/3 mu_e div - 2/3 rho k,
// with the cell's own values (tau_tt = 0 when inviscid).
#include "flux/flx_mf_state.h"

// The stress masks of the case.
struct flx_axis_mask_t {
  double x, y, z, xy, xz, yz;
};
// The masks of the running case (g_axis_active).
flx_axis_mask_t flx_axis_mask();
inline constexpr flx_axis_mask_t FLX_AXIS_MASK_3D{1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

// The face values a diffusive flux needs besides the gradients.
struct flx_mf_diff_face_t {
  double u, v, w;    // face means of the velocity
  double mu_e;       // effective viscosity mu + mu_t
  double lambda_e;   // conductivity ka(mu) + k_t
  double rho_k;      // rho_f k_f (0 without turbulent kinetic energy)
  double hoop;       // the hoop strain w_f / z_face of axisymmetric runs, else 0
};

inline void flx_mf_diff(const flx_mf_diff_face_t& f, const double grad_u[3], const double grad_v[3],
                        const double grad_w[3], const double grad_T[3], const double n[3], const flx_axis_mask_t& m,
                        double F[5])
{
  const double mu = f.mu_e;
  const double div = grad_u[0] + grad_v[1] + grad_w[2] + f.hoop;
  const double iso = -2.0 / 3.0 * (mu * div + f.rho_k);
  const double t_xx = m.x * (2.0 * mu * grad_u[0] + iso);
  const double t_yy = m.y * (2.0 * mu * grad_v[1] + iso);
  const double t_zz = m.z * (2.0 * mu * grad_w[2] + iso);
  const double t_xy = m.xy * mu * (grad_u[1] + grad_v[0]);
  const double t_xz = m.xz * mu * (grad_u[2] + grad_w[0]);
  const double t_yz = m.yz * mu * (grad_v[2] + grad_w[1]);
  F[0] = 0.0;
  F[1] = t_xx * n[0] + t_xy * n[1] + t_xz * n[2];
  F[2] = t_xy * n[0] + t_yy * n[1] + t_yz * n[2];
  F[3] = t_xz * n[0] + t_yz * n[1] + t_zz * n[2];
  F[4] = f.u * F[1] + f.v * F[2] + f.w * F[3] + f.lambda_e * flx_dot(grad_T, n);
}

// The viscous radial-momentum source of a cell; hoop is the hook's w / r.
inline double flx_mf_axi_radial_source(double p, double w, double r, double mu_e, double rho_k, double dudx,
                                       double dvdy, double dwdz, double hoop)
{
  const double div = dudx + dvdy + dwdz + hoop;
  return p - (2.0 * mu_e * w / r - 2.0 / 3.0 * (mu_e * div + rho_k));
}

// The named diffusive kernels (calling form flx_diff_kernel_f) and their
// general form with the turbulence quantities as values (mu_t = k_t = k = 0:
// laminar; k = 0: eddy viscosity). They read the cell density, pressure,
// temperature and velocity of both cells, the face viscosity, the face
// centre's z, the gas and molecular records of the context, the axis masks
// and the hoop hook of the system's physics table; they return 1.
int flx_mf_diff_trb(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                    const double grad_u[3], const double grad_v[3], double mu_t, double k_t, double k,
                    const double grad_w[3], const double grad_T[3], const double n[3], const double d[3],
                    double F[5]);
int flx_mf_diff_laminar(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                        const double grad_u[3], const double grad_v[3], const double grad_w[3],
                        const double grad_T[3], const double n[3], const double d[3], double F[5]);
int flx_mf_diff_trb_kw(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                       const double grad_u[3], const double grad_v[3], const double grad_w[3],
                       const double grad_T[3], const double n[3], const double d[3], double F[5]);
int flx_mf_diff_trb_dnu(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                        const double grad_u[3], const double grad_v[3], const double grad_w[3],
                        const double grad_T[3], const double n[3], const double d[3], double F[5]);

// The axisymmetric sources of a cell: write S[3] only.
void flx_mf_axi_sorc_inviscid(zone_worker_t* ctx, std::uint32_t cell, double* S);
void flx_mf_axi_sorc_laminar(zone_worker_t* ctx, std::uint32_t cell, double* S);
void flx_mf_axi_sorc_trb_kw(zone_worker_t* ctx, std::uint32_t cell, double* S);
void flx_mf_axi_sorc_trb_dnu(zone_worker_t* ctx, std::uint32_t cell, double* S);
