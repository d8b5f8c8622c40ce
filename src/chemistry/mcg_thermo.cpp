/*
 * Evaluates the thermodynamic properties of the species and the mixture from NASA polynomials in
 * three temperature ranges. Small helpers compute the dimensionless polynomials, species functions
 * pick the range and scale by the gas constant, and array versions fill one value per species for
 * the function slots of the gas. Mixture values are sums over those slots weighted by mass
 * fraction. The constants routine must run after the fractions and molar masses are final, since
 * it sets the gas constants used almost everywhere here.
 */
#include <cmath>

#include "chemistry/mcg.h"
#include "chemistry/mcg_nasa.h"

namespace {

// Range of s, h, cp, e, cv: a limit itself belongs to the upper range.
inline int range_at_or_above(const mcg_specie_t* s, double T)
{
  // Adding the two tests gives 0, 1 or 2, which needs ascending limits. With limits 1000 and 6000,
  // T = 1000 gives 1, and T = 7000 stays at 2, so the last polynomial is extrapolated.
  return (T >= s->thrm_range[0].T_hi ? 1 : 0) + (T >= s->thrm_range[1].T_hi ? 1 : 0);
}

// Range of g/(RT) and its derivative: a limit belongs to the lower range.
inline int range_above(const mcg_specie_t* s, double T)
{
  // With the same limits, T = 1000 gives 0 here.
  return (T > s->thrm_range[0].T_hi ? 1 : 0) + (T > s->thrm_range[1].T_hi ? 1 : 0);
}

inline bool below_data(const mcg_specie_t* s, double T) { return T < s->thrm_range[0].T_lo; }

// Powers run from T^-2 to T^4 in a[0] to a[6]. The integration constants are a[8] for enthalpy and
// a[9] for entropy; a[7] is not used by any of these polynomials.
inline double cp_R(const double* a, double T)
{
  const double Ti = 1.0 / T;
  return a[0] * Ti * Ti + a[1] * Ti + a[2] + T * (a[3] + T * (a[4] + T * (a[5] + T * a[6])));
}

// The integral of cp/R over T, divided by T, hence the divisors 2 to 5 and the logarithm from the
// 1/T term.
inline double h_RT(const double* a, double T, double lnT)
{
  const double Ti = 1.0 / T;
  return -a[0] * Ti * Ti + a[1] * lnT * Ti + a[2] +
         T * (a[3] / 2.0 + T * (a[4] / 3.0 + T * (a[5] / 4.0 + T * a[6] / 5.0))) + a[8] * Ti;
}

// The integral of cp/(R T); the constant term of cp gives the logarithm here.
inline double s_R(const double* a, double T, double lnT)
{
  const double Ti = 1.0 / T;
  return -a[0] * Ti * Ti / 2.0 - a[1] * Ti + a[2] * lnT +
         T * (a[3] + T * (a[4] / 2.0 + T * (a[5] / 3.0 + T * a[6] / 4.0))) + a[9];
}

// Equals h_RT minus s_R with the terms merged: for a[4], 1/3 - 1/2 gives the -1/6. A change to
// either of those has to be carried over here.
inline double g_RT_poly(const double* a, double T, double lnT)
{
  const double Ti = 1.0 / T;
  return -a[0] * Ti * Ti / 2.0 + a[1] * (lnT + 1.0) * Ti + a[2] * (1.0 - lnT) -
         T * (a[3] / 2.0 + T * (a[4] / 6.0 + T * (a[5] / 12.0 + T * a[6] / 20.0))) + a[8] * Ti - a[9];
}

// The derivative of g_RT_poly, which reduces to -h_RT / T; that identity is a quick check after an
// edit.
inline double dg_RT_dT_poly(const double* a, double T, double lnT)
{
  const double Ti = 1.0 / T;
  return a[0] * Ti * Ti * Ti - a[1] * lnT * Ti * Ti - a[2] * Ti -
         (a[3] / 2.0 + T * (a[4] / 3.0 + T * (a[5] / 4.0 + T * a[6] / 5.0))) - a[8] * Ti * Ti;
}

// Below the data: constant cp0 on from the lowest polynomial's enthalpy at
// T_min, so that h and e stay continuous and rise with T across it. (Taken
// from the enthalpy of formation, h = hf298 + cp0 (T - 298.15), air's e fell
// by 160 J/kg, 0.16 K of heat, from just below 200 K to 200 K: a state in
// that band had two temperatures, and a free stream at 200 K flipped
// between them from one iteration to the next.)
inline double h_below(const mcg_specie_t* s, double T)
{
  const double T_min = s->thrm_range[0].T_lo;
  return s->R * T_min * h_RT(s->thrm_range[0].c, T_min, std::log(T_min)) + s->cp0 * (T - T_min);
}

inline double s_below(const mcg_specie_t* s, double T)
{
  const double T_min = s->thrm_range[0].T_lo;
  // Constant cp0 integrates to a logarithm, which is zero at T_min, so the entropy joins the
  // polynomial without a jump.
  return s->R * s_R(s->thrm_range[0].c, T_min, std::log(T_min)) + s->cp0 * std::log(T / T_min);
}

// The caller passes ln T so that a loop over species takes the logarithm once; the branch below
// the data ignores it and uses T_min.
inline double specie_h(const mcg_specie_t* s, double T, double lnT)
{
  if (below_data(s, T)) return h_below(s, T);
  return s->R * T * h_RT(s->thrm_range[range_at_or_above(s, T)].c, T, lnT);
}

inline double specie_s(const mcg_specie_t* s, double T, double lnT)
{
  if (below_data(s, T)) return s_below(s, T);
  return s->R * s_R(s->thrm_range[range_at_or_above(s, T)].c, T, lnT);
}

inline double specie_cp(const mcg_specie_t* s, double T)
{
  if (below_data(s, T)) return s->cp0;
  return s->R * cp_R(s->thrm_range[range_at_or_above(s, T)].c, T);
}

inline double specie_g_RT(const mcg_specie_t* s, double T, double lnT)
{
  // Built as h/(RT) - s/R from the same extensions as h and s, so the three agree below the data.
  if (below_data(s, T)) return (h_below(s, T) / T - s_below(s, T)) / s->R;
  return g_RT_poly(s->thrm_range[range_above(s, T)].c, T, lnT);
}

inline double specie_dg_RT_dT(const mcg_specie_t* s, double T, double lnT)
{
  const int r = below_data(s, T) ? 0 : range_above(s, T);
  return dg_RT_dT_poly(s->thrm_range[r].c, T, lnT);
}

}  // namespace

double mcg_specie_s(const mcg_specie_t* s, double T) { return specie_s(s, T, std::log(T)); }
double mcg_specie_h(const mcg_specie_t* s, double T) { return specie_h(s, T, std::log(T)); }
double mcg_specie_cp(const mcg_specie_t* s, double T) { return specie_cp(s, T); }
double mcg_specie_g_RT(const mcg_specie_t* s, double T) { return specie_g_RT(s, T, std::log(T)); }
double mcg_specie_dg_RT_dT(const mcg_specie_t* s, double T) { return specie_dg_RT_dT(s, T, std::log(T)); }
// For an ideal gas e = h - R T, and below cv = cp - R, with R per unit mass.
double mcg_specie_e(const mcg_specie_t* s, double T) { return specie_h(s, T, std::log(T)) - s->R * T; }
double mcg_specie_cv(const mcg_specie_t* s, double T) { return specie_cp(s, T) - s->R; }

void mcg_nasa_species_s(const mcg_t* gas, double T, double* out)
{
  const double lnT = std::log(T);
  for (std::uint32_t i = 0; i < gas->ns; ++i) out[i] = specie_s(&gas->species[i], T, lnT);
}

void mcg_nasa_species_h(const mcg_t* gas, double T, double* out)
{
  const double lnT = std::log(T);
  for (std::uint32_t i = 0; i < gas->ns; ++i) out[i] = specie_h(&gas->species[i], T, lnT);
}

void mcg_nasa_species_cp(const mcg_t* gas, double T, double* out)
{
  for (std::uint32_t i = 0; i < gas->ns; ++i) out[i] = specie_cp(&gas->species[i], T);
}

void mcg_nasa_species_g_RT(const mcg_t* gas, double T, double* out)
{
  const double lnT = std::log(T);
  for (std::uint32_t i = 0; i < gas->ns; ++i) out[i] = specie_g_RT(&gas->species[i], T, lnT);
}

void mcg_nasa_species_dg_RT_dT(const mcg_t* gas, double T, double* out)
{
  const double lnT = std::log(T);
  for (std::uint32_t i = 0; i < gas->ns; ++i) out[i] = specie_dg_RT_dT(&gas->species[i], T, lnT);
}

void mcg_nasa_species_e(const mcg_t* gas, double T, double* out)
{
  const double lnT = std::log(T);
  for (std::uint32_t i = 0; i < gas->ns; ++i) {
    const mcg_specie_t* s = &gas->species[i];
    out[i] = specie_h(s, T, lnT) - s->R * T;
  }
}

void mcg_nasa_species_cv(const mcg_t* gas, double T, double* out)
{
  for (std::uint32_t i = 0; i < gas->ns; ++i) {
    const mcg_specie_t* s = &gas->species[i];
    out[i] = specie_cp(s, T) - s->R;
  }
}

// ---- mixture sums ------------------------------------------------------------------

namespace {

// Calls through the given slot, so the slots must be bound first. Y is not normalised: fractions
// that sum to 1.01 give a result one percent too large for the mixture.
double weighted_sum(const mcg_t* gas, mcg_thermo_f slot, const double* Y, double T)
{
  mcg_scratch_t value(gas->ns);
  slot(gas, T, value.data());
  double sum = 0.0;
  for (std::uint32_t i = 0; i < gas->ns; ++i) sum += Y[i] * value[i];
  return sum;
}

}  // namespace

// Mass fractions average the inverse molar masses: 0.5 each of M = 2 and M = 32 gives 1 / (0.25 +
// 0.015625) = 3.76, not 17.
double mcg_molar_mass(const mcg_t* gas, const double* Y)
{
  double inverse = 0.0;
  for (std::uint32_t i = 0; i < gas->ns; ++i) inverse += Y[i] / gas->species[i].M;
  return 1.0 / inverse;
}

// Takes X as summing to one and does not divide by the sum.
double mcg_molar_mass_from_X(const mcg_t* gas, const double* X)
{
  double M = 0.0;
  for (std::uint32_t i = 0; i < gas->ns; ++i) M += X[i] * gas->species[i].M;
  return M;
}

double mcg_gas_constant(const mcg_t* gas, const double* Y)
{
  double R = 0.0;
  for (std::uint32_t i = 0; i < gas->ns; ++i) R += Y[i] * gas->species[i].R;
  return R;
}

double mcg_cp(const mcg_t* gas, const double* Y, double T) { return weighted_sum(gas, gas->cp, Y, T); }
double mcg_cv(const mcg_t* gas, const double* Y, double T) { return weighted_sum(gas, gas->cv, Y, T); }
double mcg_e(const mcg_t* gas, const double* Y, double T) { return weighted_sum(gas, gas->e, Y, T); }

// Gives the same values as mcg_e and mcg_cv, but in one pass with one logarithm and no scratch
// array. That shortcut repeats the NASA formulas, so it is taken only while both slots hold the
// NASA functions; otherwise the slots are called.
void mcg_e_cv(const mcg_t* gas, const double* Y, double T, double* e, double* cv)
{
  if (gas->e != mcg_nasa_species_e || gas->cv != mcg_nasa_species_cv) {
    *e = mcg_e(gas, Y, T);
    *cv = mcg_cv(gas, Y, T);
    return;
  }
  const double lnT = std::log(T);
  double e_sum = 0.0, cv_sum = 0.0;
  for (std::uint32_t i = 0; i < gas->ns; ++i) {
    const mcg_specie_t* s = &gas->species[i];
    e_sum += Y[i] * (specie_h(s, T, lnT) - s->R * T);
    cv_sum += Y[i] * (specie_cp(s, T) - s->R);
  }
  *e = e_sum;
  *cv = cv_sum;
}

double mcg_gamma(const mcg_t* gas, const double* Y, double T)
{
  const double cp = mcg_cp(gas, Y, T);
  // The denominator is cv written as cp - R, so the cv slot is not involved.
  return cp / (cp - mcg_gas_constant(gas, Y));
}

// Zero at the temperature where the mixture has the target energy. The context pointer must refer
// to a mcg_newton_T_context_t.
double mcg_newton_T_residual(void* context, double T)
{
  const auto* c = static_cast<const mcg_newton_T_context_t*>(context);
  return mcg_e(c->gas, c->Y, T) - c->e_target;
}

double mcg_newton_T_derivative(void* context, double T)
{
  const auto* c = static_cast<const mcg_newton_T_context_t*>(context);
  // At fixed composition de/dT is cv, which makes this the exact slope of the residual within a
  // range.
  return mcg_cv(c->gas, c->Y, T);
}

// Derives values from M and Y that are not refreshed on their own, so it has to run again after
// either changes. It overwrites its results and can be repeated.
int mcg_update_constants(mcg_t* gas)
{
  for (std::uint32_t i = 0; i < gas->ns; ++i) {
    mcg_specie_t& s = gas->species[i];
    s.R = MCG_RU / s.M;
    s.Y_M = s.Y / s.M;
  }
  double largest = 0.0;
  for (std::uint32_t e = 0; e < gas->ne; ++e) {
    mcg_element_t& element = gas->elements[e];
    element.b0 = 0.0;
    element.b0_Y = 0.0;
    for (std::uint32_t i = 0; i < gas->ns; ++i) {
      const mcg_specie_t& s = gas->species[i];
      const double atoms = s.atoms ? static_cast<double>(s.atoms[e]) : 0.0;
      // Amount of the element per unit mass of mixture: Y = 0.32 with M = 32 and two atoms adds 2
      // * 0.01 = 0.02. A species without an atom table adds nothing.
      element.b0 += atoms * s.Y_M;
      element.b0_Y += atoms * s.Y;
    }
    if (element.b0 > largest) largest = element.b0;
  }
  // Scaled by the most abundant element, so one absolute tolerance serves them all; without
  // elements it is 0.
  gas->element_tol = 1e-6 * largest;
  return 1;
}

// Precomputes the parts of Wilke's mixture rule that depend on molar masses alone. For M_i = 2 and
// M_j = 32 the root is 4, the fourth root 2 and the last factor 0.343; for i = j they are 1, 1 and
// 0.25.
int mcg_init_wilke_factors(mcg_t* gas)
{
  for (std::uint32_t i = 0; i < gas->ns; ++i) {
    mcg_specie_t& si = gas->species[i];
    // A species lacking any of its arrays is passed over, and the return is still 1.
    if (!si.wilke_sqrt || !si.wilke_qrt || !si.wilke_den) continue;
    for (std::uint32_t j = 0; j < gas->ns; ++j) {
      const double Mj = gas->species[j].M;
      si.wilke_sqrt[j] = std::sqrt(Mj / si.M);
      si.wilke_qrt[j] = std::pow(Mj / si.M, 0.25);
      si.wilke_den[j] = 1.0 / std::sqrt(8.0 * (1.0 + si.M / Mj));
    }
  }
  return 1;
}
