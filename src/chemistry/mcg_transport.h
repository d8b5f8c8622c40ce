#pragma once
// Mixture transport of "-trns wilke": species viscosity and conductivity from
// the CEA fits, phi = exp(A ln T' + B/T' + C/T'^2 + D) with T' = max(T, 10 K)
// (mu_i = 1e-7 phi Pa s, k_i = 1e-4 phi W/(m K)), the range chosen with T
// itself by the upper limits of the first two ranges; Wilke's mixing rule
//   phi_mix = sum_i X_i phi_i / sum_j X_j Phi_ij,
//   Phi_ij  = (1 + (mu_i/mu_j)^(1/2) (M_j/M_i)^(1/4))^2 / sqrt(8 (1 + M_i/M_j)),
// and one mass diffusivity D = mu / (r Sc) for every species.
#include "chemistry/mcg.h"

double mcg_specie_mu(const mcg_specie_t* s, double T);
double mcg_specie_ka(const mcg_specie_t* s, double T);

double mcg_wilke_mu(const mcg_t* gas, const double* Y, double T, double p);
double mcg_wilke_ka(const mcg_t* gas, const double* Y, double T, double p);
double mcg_schmidt_diffusivities(const mcg_t* gas, const double* Y, double T, double p, double r, double mu,
                                 double* D);

// Species diffusion fluxes from the species gradients G (partial densities
// at the faces): with the corrected gradients G'_i = G_i - Y_i sum_j G_j and
// c_i = D_i + mu_t / (Sc_t,i r), J_i = c_i G'_i - Y_i sum_j c_j G'_j, so the
// fluxes sum to zero; q = sum_i h_i J_i. grad_T is not used.
void mcg_wilke_diffusion_fluxes(const mcg_t* gas, const double* Y, const double (*G)[3], const double grad_T[3],
                                double q[3], double (*J)[3], double T, double p, double mu, double mu_t, double r);

double mcg_diffusion_coefficient(double r, double mu, double Sc);  // mu / (r Sc)
// out_i = F_i - Y_i sum_j F_j
void mcg_diffusion_flux_correction(const double* Y, const double (*F)[3], std::uint32_t n, double (*out)[3]);
// The mole-fraction gradients divided by s:
// out_j = (M/M_j) (G_j/s - Y_j M sum_i G_i/(s M_i)), M = mcg_molar_mass(Y).
void mcg_mole_fraction_gradients(const mcg_t* gas, const double* Y, const double (*G)[3], double (*out)[3],
                                 double s);
// sum_i X_i phi_i / sum_j X_j Phi_ij for the species viscosities mu_i.
double mcg_wilke_mix(const mcg_t* gas, const double* X, const double* mu, const double* phi);
