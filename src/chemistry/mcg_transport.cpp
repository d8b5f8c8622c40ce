/*
 * Turns composition and temperature into mixture viscosity, conductivity and species diffusion
 * fluxes. species_values evaluates the fits into scratch arrays, and mcg_wilke_mix folds them into
 * one mixture value; it serves both viscosity and conductivity because its weights depend on the
 * viscosities alone. The flux routine gets enthalpies and diffusivities through function pointers
 * of the gas, while mu and mu_t come from the caller. Nothing is kept between calls.
 */
#include "chemistry/mcg_transport.h"

#include <algorithm>
#include <cmath>

#include "chemistry/mcg.h"

namespace {

constexpr double kTmin = 10.0;

inline int transport_range(const mcg_range_t* r, double T)
{
  // Counts the limits reached: with limits of 1000 and 6000, T = 1000 gives 1, so a limit belongs
  // to the range above it. Past the second limit the third range applies without an upper bound.
  return (T >= r[0].T_hi ? 1 : 0) + (T >= r[1].T_hi ? 1 : 0);
}

inline double fit(const mcg_range_t* ranges, double T, double lnT, double Ti)
{
  const double* c = ranges[transport_range(ranges, T)].c;
  return std::exp(c[0] * lnT + Ti * (c[1] + c[2] * Ti) + c[3]);
}

// X, mu_i and, with k, k_i of every species at T.
void species_values(const mcg_t* gas, const double* Y, double T, double* X, double* mu, double* k)
{
  const double Tp = std::max(T, kTmin);
  const double lnT = std::log(Tp);
  const double Ti = 1.0 / Tp;
  const double M = mcg_molar_mass(gas, Y);
  for (std::uint32_t i = 0; i < gas->ns; ++i) {
    const mcg_specie_t& s = gas->species[i];
    X[i] = Y[i] * M / s.M;
    mu[i] = 1e-7 * fit(s.mu_range, T, lnT, Ti);
    // A null k skips the second exponential for callers that need only viscosity.
    if (k) k[i] = 1e-4 * fit(s.ka_range, T, lnT, Ti);
  }
}

}  // namespace

double mcg_specie_mu(const mcg_specie_t* s, double T)
{
  const double Tp = std::max(T, kTmin);
  return 1e-7 * fit(s->mu_range, T, std::log(Tp), 1.0 / Tp);
}

double mcg_specie_ka(const mcg_specie_t* s, double T)
{
  const double Tp = std::max(T, kTmin);
  return 1e-4 * fit(s->ka_range, T, std::log(Tp), 1.0 / Tp);
}

// Phi_ij = (1 + sqrt(mu_i/mu_j) (M_j/M_i)^(1/4))^2 wilke_den_i[j]: the square
// roots of the viscosities are taken once per species, not once per pair.
double mcg_wilke_mix(const mcg_t* gas, const double* X, const double* mu, const double* phi)
{
  const std::uint32_t ns = gas->ns;
  mcg_scratch_t root(ns);
  for (std::uint32_t j = 0; j < ns; ++j) root[j] = std::sqrt(mu[j]);
  double mix = 0.0;
  for (std::uint32_t i = 0; i < ns; ++i) {
    const mcg_specie_t& s = gas->species[i];
    double S = 0.0;
    for (std::uint32_t j = 0; j < ns; ++j) {
      // For j = i the ratio is 1, so a = 2 and Phi_ii = 4 / sqrt(16) = 1; a pure gas therefore
      // returns its own phi. The division needs positive viscosities, which the exponential fit
      // gives.
      const double a = 1.0 + root[i] / root[j] * s.wilke_qrt[j];
      S += X[j] * a * a * s.wilke_den[j];
    }
    mix += X[i] * phi[i] / S;
  }
  return mix;
}

double mcg_wilke_mu(const mcg_t* gas, const double* Y, double T, double)
{
  mcg_scratch_t X(gas->ns), mu(gas->ns);
  species_values(gas, Y, T, X.data(), mu.data(), nullptr);
  return mcg_wilke_mix(gas, X.data(), mu.data(), mu.data());
}

double mcg_wilke_ka(const mcg_t* gas, const double* Y, double T, double)
{
  // Conductivity needs mu as well, for the mixing weights.
  mcg_scratch_t X(gas->ns), mu(gas->ns), k(gas->ns);
  species_values(gas, Y, T, X.data(), mu.data(), k.data());
  return mcg_wilke_mix(gas, X.data(), mu.data(), k.data());
}

double mcg_diffusion_coefficient(double r, double mu, double Sc) { return mu / (r * Sc); }

// The unnamed arguments keep the parameter list with which gas->D is called.
double mcg_schmidt_diffusivities(const mcg_t* gas, const double*, double, double, double r, double mu, double* D)
{
  const double d = mcg_diffusion_coefficient(r, mu, gas->Sc);
  for (std::uint32_t i = 0; i < gas->ns; ++i) D[i] = d;
  return d;
}

void mcg_diffusion_flux_correction(const double* Y, const double (*F)[3], std::uint32_t n, double (*out)[3])
{
  // The sum is complete before the first write, so out may be F itself. With Y = 0.25, 0.75 and F
  // = 3, 1 the sum is 4 and the result 2, -2; it cancels only if Y sums to one.
  double sum[3] = {0.0, 0.0, 0.0};
  for (std::uint32_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) sum[a] += F[i][a];
  for (std::uint32_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) out[i][a] = F[i][a] - Y[i] * sum[a];
}

void mcg_mole_fraction_gradients(const mcg_t* gas, const double* Y, const double (*G)[3], double (*out)[3],
                                 double s)
{
  const double M = mcg_molar_mass(gas, Y);
  double sum[3] = {0.0, 0.0, 0.0};
  for (std::uint32_t i = 0; i < gas->ns; ++i)
    for (int a = 0; a < 3; ++a) sum[a] += G[i][a] / (s * gas->species[i].M);
  for (std::uint32_t j = 0; j < gas->ns; ++j) {
    const double f = M / gas->species[j].M;
    for (int a = 0; a < 3; ++a) out[j][a] = f * (G[j][a] / s - Y[j] * M * sum[a]);
  }
}

void mcg_wilke_diffusion_fluxes(const mcg_t* gas, const double* Y, const double (*G)[3], const double*, double q[3],
                                double (*J)[3], double T, double p, double mu, double mu_t, double r)
{
  const std::uint32_t ns = gas->ns;
  mcg_scratch_t h(ns), D(ns);
  // J holds the corrected gradients first and is scaled to fluxes in place below.
  mcg_diffusion_flux_correction(Y, G, ns, J);
  gas->h(gas, T, h.data());
  gas->D(gas, Y, T, p, r, mu, D.data());
  double S[3] = {0.0, 0.0, 0.0};
  for (std::uint32_t i = 0; i < ns; ++i) {
    const double c = D[i] + mu_t / (gas->species[i].Sc_trb * r);
    for (int a = 0; a < 3; ++a) {
      J[i][a] *= c;
      S[a] += J[i][a];
    }
  }
  q[0] = q[1] = q[2] = 0.0;
  for (std::uint32_t i = 0; i < ns; ++i)
    for (int a = 0; a < 3; ++a) {
      // Unequal c_i upset the balance, hence this second correction: gradients 2, -2 with c = 3, 1
      // give 6, -2 and S = 4, which Y = 0.25, 0.75 turns into 5, -5. S must cover every species
      // first, so the loops cannot be merged.
      J[i][a] -= Y[i] * S[a];
      q[a] += h[i] * J[i][a];
    }
}
