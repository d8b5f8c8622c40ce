#pragma once
// Diffusive face fluxes of the multi-component gas, the axisymmetric
// radial-momentum source and the wall properties of its Nichols-Gao wall
// function. Flux blocks: x-, y-, z-momentum, total energy, one diffusive mass
// flux per species (4 + ns components), per unit area along n, positive
// into the face's first cell (the sign of the mean flow's viscous flux).
//
// Face flux, with the face means u_f, p_f, T_f, Y_f of the two cells and the
// density r_f of the mixture at them (p_f / (R(Y_f) T_f)):
//   stresses, masks and divergence (hoop term included) exactly as the mean
//   flow's (flx_mf_diff.h) with mu_e = mu + mu_t and -2/3 r_f k_f;
//   J_s = the mixture's diffusion fluxes (r_f grad Y_s from the partial-density
//   gradients, laminar D_s plus mu_t / (r_f Sc_t,s), corrected to sum to 0),
//   q_d = sum h_s(T_f) J_s;
//   F = (tau n, u_f . tau n + (lambda_e grad T + q_d) . n + e_k, J_s . n),
//   lambda_e = the mixture's conductivity at (Y_f, T_f, p_f) plus k_t.
// e_k is the diffusion of turbulent kinetic energy that a k-omega system
// adds ((mu + sigma_k mu_t) grad k . n); 0 laminar. mu_t = k_t = k_f = e_k = 0
// gives the laminar flux exactly.
//
// Wall-function flux (the wall face of a k-omega wall function), along n out
// of the wall cell: the mean flow's wall-function momentum and energy rule
// (flx_trb_wall.h: -tau_w t/|t| with t the wall cell's velocity relative to
// the wall, k_t only where the shear acts, the shear's work at the wall's
// velocity) with the species diffusion of the face (r_f the mean of the two
// cells' densities here) and q_d added to a conducting energy; a given wall
// heat flux (-q_w) replaces the energy, q_d included; e_k is added last.
#include <cstdint>

#include "chemistry/mcg.h"
#include "flux/flx_mcg_conv.h"
#include "flux/flx_mf_diff.h"
#include "flux/flx_trb_wall.h"

// The face values of a diffusive flux besides the gradients.
struct flx_mcg_diff_face_t {
  double u[3];       // face means of the velocity
  double p, T, r;    // face pressure, temperature and density
  const double* Y;   // face mass fractions (ns)
  double mu;         // molecular viscosity
  double mu_t, k_t;  // eddy viscosity and turbulent conductivity (0 laminar)
  double k;          // face turbulent kinetic energy per unit mass (0 without k-omega)
  double hoop;       // w_f / z_f of axisymmetric runs, else 0
  double e_k;        // diffusion of k into the energy (0 without k-omega)
};

// r of the mixture at (p, T, Y): p / (R(Y) T).
inline double flx_mcg_density(const mcg_t* gas, const double* Y, double p, double T)
{
  return p / (mcg_gas_constant(gas, Y) * T);
}

// n . J_s into F[4 + s] and n . q_d returned: the species diffusion of the face.
inline double flx_mcg_species_diffusion(const mcg_t* gas, const double* Y, const double (*grad_rs)[3],
                                        const double grad_T[3], double T, double p, double mu, double mu_t, double r,
                                        const double n[3], double* F)
{
  double J[MCG_SPECIES_MAX][3];
  double q[3] = {0.0, 0.0, 0.0};
  gas->diffusion_fluxes(gas, Y, grad_rs, grad_T, q, J, T, p, mu, mu_t, r);
  for (std::uint32_t s = 0; s < gas->ns; ++s) F[FLX_MCG_SPECIES + s] = flx_dot(J[s], n);
  return flx_dot(q, n);
}

inline void flx_mcg_diff(const mcg_t* gas, const flx_mcg_diff_face_t& f, const double grad_u[3],
                         const double grad_v[3], const double grad_w[3], const double grad_T[3],
                         const double (*grad_rs)[3], const double n[3], const flx_axis_mask_t& mask, double* F)
{
  flx_mf_diff_face_t m;
  m.u = f.u[0], m.v = f.u[1], m.w = f.u[2];
  m.mu_e = f.mu + f.mu_t;
  m.lambda_e = gas->ka(gas, f.Y, f.T, f.p) + f.k_t;
  m.rho_k = f.r * f.k;
  m.hoop = f.hoop;
  double F5[5];
  flx_mf_diff(m, grad_u, grad_v, grad_w, grad_T, n, mask, F5);
  for (int i = 0; i < 3; ++i) F[i] = F5[1 + i];
  F[FLX_MCG_ENERGY] =
      F5[4] + flx_mcg_species_diffusion(gas, f.Y, grad_rs, grad_T, f.T, f.p, f.mu, f.mu_t, f.r, n, F) + f.e_k;
}

// The wall face of a wall function: the face values (r the mean of the two
// cells' densities; the velocity means and hoop are not read) and the wall
// function's values.
inline void flx_mcg_diff_wall_function(const mcg_t* gas, const flx_mcg_diff_face_t& f, const flx_mf_wall_face_t& w,
                                       const double grad_T[3], const double (*grad_rs)[3], const double n[3],
                                       flx_wall_energy_e rule, double* F)
{
  double F5[5];
  flx_mf_diff_wall_function(w, grad_T, n, rule, F5);
  for (int i = 0; i < 3; ++i) F[i] = F5[1 + i];
  const double q_d = flx_mcg_species_diffusion(gas, f.Y, grad_rs, grad_T, f.T, f.p, f.mu, f.mu_t, f.r, n, F);
  F[FLX_MCG_ENERGY] = F5[4] + (rule == flx_wall_energy_e::heat_flux ? 0.0 : q_d) + f.e_k;
}

// The radial-momentum source numerator of an axisymmetric cell (component
// 2, the z momentum, of the multi-component block): p - tau_tt with the
// cell's own values (flx_mf_axi_radial_source).
inline constexpr std::uint32_t FLX_MCG_RADIAL_MOMENTUM = 2;

// The wall properties of the Nichols-Gao law over a mixture wall: the gas at
// the wall temperature T_w with the first cell's composition Y and pressure
// p: rho_w = p / (R T_w), and cp, mu and kappa at T_w as well (a cold wall
// under a hot first cell has its own transport, not the cell's).
inline trb_wall_properties_t bc_trb_kw_wall_properties_mcg(const mcg_t* gas, const double* Y, double p, double T_w)
{
  trb_wall_properties_t w;
  w.rho_w = flx_mcg_density(gas, Y, p, T_w);
  w.cp_w = mcg_cp(gas, Y, T_w);
  w.mu_w = gas->mu(gas, Y, T_w, p);
  w.ka_w = gas->ka(gas, Y, T_w, p);
  return w;
}
