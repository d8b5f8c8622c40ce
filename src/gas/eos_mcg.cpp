/*
 * Runs a gas mixture through an equation-of-state record that has no room for a composition.
 * Parsing a line registers the record with its slots, and binding then fills its R, gamma and
 * reference factors from the set-up mass fractions. Slots that would need a composition log an
 * error and return NaN; kernels call the cell functions instead, which rebuild the mass fractions
 * from the partial densities and, for pressure, invert the internal energy for temperature by
 * Newton iteration. Everything reads mixture 0, which must exist before a line is parsed.
 */
#include "gas/eos_mcg.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "chemistry/mcg.h"
#include "core/log.h"
#include "gas/eos_ideal_gas.h"
#include "core/global_settings.h"
#include "core/option_parse.h"
#include "numerics/numutil_root.h"

namespace {

constexpr const char* kModule = "eos_mcg.cpp";
constexpr const char* kMissingMixture = "missing mcg information, please add '--multi.component.gas' section";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Handed both to the solver and to numutil_root_failed, which judges the step count against it, so
// the two calls must use the same limit.
constexpr std::uint64_t kNewtonSteps = 100;
constexpr double kNewtonTolerance = 1e-6;

// An index of -1 marks a key whose value is not stored in the parameter array. Unlike the perfect
// gas there is no -R or -gamma, because eos_mcg_bind derives both from the composition.
constexpr eos_line_key_t kKeys[] = {
    {"-id", -1, "missing id"},
    {"-name", -1, "missing name"},
    {"-type", -1, "missing type"},
    {"-molecular", -1, "missing molecular"},
    {"-ref.length", EOS_PARAM_REF_LENGTH, "missing length"},
    {"-ref.T", EOS_PARAM_REF_T, "missing reference temperature"},
    {"-ref.p", EOS_PARAM_REF_P, "missing reference pressure"},
    {"-ref.formation.enthalpy", EOS_PARAM_H_F, "missing formation enthalpy"},
};

// Slots that need a composition: an error on every call, never a value.
template <const char* Name>
double stop_report()
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, Name);
  return kNaN;
}

// One template per argument count, since a slot's function must have the slot's exact signature.
// The name is a template argument, so each slot gets its own function and the log tells which one
// was called.
template <const char* Name>
double stop0(const eos_t*)
{
  return stop_report<Name>();
}
template <const char* Name>
double stop1(const eos_t*, double)
{
  return stop_report<Name>();
}
template <const char* Name>
double stop2(const eos_t*, double, double)
{
  return stop_report<Name>();
}
template <const char* Name>
double stop3(const eos_t*, double, double, double)
{
  return stop_report<Name>();
}
template <const char* Name>
double stop4(const eos_t*, double, double, double, double)
{
  return stop_report<Name>();
}
template <const char* Name>
double stop5(const eos_t*, double, double, double, double, double)
{
  return stop_report<Name>();
}
template <const char* Name>
double stop6(const eos_t*, double, double, double, double, double, double)
{
  return stop_report<Name>();
}

// Named arrays rather than literals in the slot table, because C++ does not accept a string
// literal as a template argument.
constexpr char kP[] = "eos_mcg_ideal_gas_p";
constexpr char kT[] = "eos_mcg_ideal_gas_T";
constexpr char kR[] = "eos_mcg_ideal_gas_r";
constexpr char kCHV[] = "eos_mcg_ideal_gas_cHV";
constexpr char kCRPT[] = "eos_mcg_ideal_gas_cRPT";
constexpr char kCp[] = "eos_mcg_ideal_gas_cp";
constexpr char kConstant[] = "eos_mcg_ideal_gas_constant";
constexpr char kGamma[] = "eos_mcg_ideal_gas_gamma";
constexpr char kE[] = "eos_mcg_ideal_gas_e";
constexpr char kPRc[] = "eos_mcg_ideal_gas_p_rc";
constexpr char kPCons[] = "eos_mcg_ideal_gas_p_cons";
constexpr char kEpsPT[] = "eos_mcg_ideal_gas_epsilon_pT";
constexpr char kCpPT[] = "eos_mcg_ideal_gas_cp_pT";
constexpr char kPRe[] = "eos_mcg_ideal_gas_p_repsilon";
constexpr char kTRe[] = "eos_mcg_ideal_gas_T_repsilon";
constexpr char kCRe[] = "eos_mcg_ideal_gas_c_repsilon";
constexpr char kDrdpT[] = "eos_mcg_ideal_gas_drdp_T";
constexpr char kDrdTp[] = "eos_mcg_ideal_gas_drdT_p";
constexpr char kDhdpT[] = "eos_mcg_ideal_gas_dhdp_T";
constexpr char kDhdTp[] = "eos_mcg_ideal_gas_dhdT_p";
constexpr char kDhdpR[] = "eos_mcg_ideal_gas_dhdp_r";
constexpr char kDhdrP[] = "eos_mcg_ideal_gas_dhdr_p";
constexpr char kPDpdr[] = "eos_mcg_ideal_gas_partial_dpdr_repsilon";
constexpr char kPDpde[] = "eos_mcg_ideal_gas_partial_dpdepsilon_repsilon";
constexpr char kDpdre[] = "eos_mcg_ideal_gas_dpdre_repsilon";
constexpr char kDpdrV2[] = "eos_mcg_ideal_gas_dpdr_repsilonV2";
constexpr char kPDTdr[] = "eos_mcg_ideal_gas_partial_dTdr_repsilon";
constexpr char kPDTde[] = "eos_mcg_ideal_gas_partial_dTdepsilon_repsilon";

// Mass fractions of a cell from its partial densities; returns the density.
double cell_composition(const mcg_t* gas, double* const* values, uint_t cell, double* Y)
{
  // The density is the sum of the partial densities, not the stored PHYS_VALUE_R, so the fractions
  // add up to 1 by construction. Partial densities 0.3 and 0.9 give r = 1.2 and Y = 0.25, 0.75.
  // The sum must not be zero.
  double r = 0.0;
  for (std::uint32_t s = 0; s < gas->ns; ++s) r += values[PHYS_VALUE_SPECIES + s][cell];
  const double inv = 1.0 / r;
  for (std::uint32_t s = 0; s < gas->ns; ++s) Y[s] = values[PHYS_VALUE_SPECIES + s][cell] * inv;
  return r;
}

// The Newton callbacks of the energy inversion: the value and the derivative
// of one temperature come from one pass over the species, which the other
// callback then finds cached (the iteration asks for both at every iterate).
struct T_context_t {
  mcg_newton_T_context_t base;
  // NaN compares unequal to everything, so the first evaluate() cannot mistake the empty cache for
  // a hit.
  double T = std::numeric_limits<double>::quiet_NaN();
  double e = 0.0;
  double cv = 0.0;

  void evaluate(double at)
  {
    // Exact comparison is enough: a hit is only wanted when the other callback gets the very same
    // iterate.
    if (at == T) return;
    mcg_e_cv(base.gas, base.Y, at, &e, &cv);
    T = at;
  }
};

// Zero at the temperature sought: the mixture's energy at T minus the target energy.
double T_residual(void* context, double T)
{
  auto* c = static_cast<T_context_t*>(context);
  c->evaluate(T);
  return c->e - c->base.e_target;
}

// The target energy is constant, so the slope of the residual is de/dT, which is cv.
double T_derivative(void* context, double T)
{
  auto* c = static_cast<T_context_t*>(context);
  c->evaluate(T);
  return c->cv;
}

// Solves e(Y, T) = e for T. The caller's step counter is filled by the solver and then decides,
// with the sign of T, whether the result counts.
double T_from_e(const mcg_t* gas, const double* Y, double e, std::uint64_t* steps)
{
  const double T_fs = g_freestream.T.value;
  T_context_t context{{e, Y, gas}};
  context.evaluate(T_fs);
  // A first Newton step done by hand from the free-stream temperature. With cv = 718 and an energy
  // 71800 J/kg above that of the free stream, T0 is T_fs + 100 K, already the answer if cv does
  // not vary.
  const double T0 = T_fs + (e - context.e) / context.cv;
  const double T = numutil_newton(&context, T_residual, T_derivative, kNewtonSteps, steps, T0, kNewtonTolerance);
  // Written as !(T > 0.0) rather than T <= 0.0 so that a NaN temperature is caught as well.
  if (numutil_root_failed(*steps, kNewtonSteps) || !(T > 0.0)) return kNaN;
  return T;
}

}  // namespace

// The print function doubles as the type tag of the record, so no other model may install
// eos_mcg_print. A null record gives 0.
int eos_is_mcg(const eos_t* eos) { return eos && eos->print == eos_mcg_print ? 1 : 0; }

double eos_mcg_r_pTR(const eos_t*, double p, double T, double R) { return p / (R * T); }
double eos_mcg_c_rpgamma(const eos_t*, double r, double p, double, double gamma) { return std::sqrt(gamma * p / r); }
double eos_mcg_p_rTR(const eos_t*, double r, double T, double R) { return r * R * T; }
double eos_mcg_T_rpR(const eos_t*, double r, double p, double R) { return p / r / R; }
double eos_mcg_h_rpe(const eos_t*, double r, double p, double E) { return E + p / r; }
double eos_mcg_epsilon_E(const eos_t*, double E, double u, double v, double w, double k)
{
  return E - 0.5 * (u * u + v * v + w * w) - k;
}
double eos_mcg_E_epsilon(const eos_t*, double eps, double q2, double k) { return eps + 0.5 * q2 + k; }

// Entries are copied by position, so the table must stay in slot order. The norm entries are the
// perfect gas's functions; they work here because eos_mcg_bind fills the same record factors.
void eos_mcg_slots(eos_slot_pair_t pairs[EOS_SLOT_COUNT])
{
  const eos_slot_pair_t table[EOS_SLOT_COUNT] = {
      eos_pair(stop2<kP>, EOS_SLOT_P),
      eos_pair(stop2<kT>, EOS_SLOT_T),
      eos_pair(stop2<kR>, EOS_SLOT_R),
      eos_pair(stop2<kCHV>, EOS_SLOT_C_HV),
      eos_pair(stop3<kCRPT>, EOS_SLOT_C_RPT),
      eos_pair(stop3<kCp>, EOS_SLOT_CP),
      eos_pair(stop0<kConstant>, EOS_SLOT_CONSTANT),
      eos_pair(stop0<kGamma>, EOS_SLOT_GAMMA),
      eos_pair(stop5<kE>, EOS_SLOT_E),
      eos_pair(eos_mcg_h_rpe, EOS_SLOT_H_RPE),
      eos_pair(stop2<kPRc>, EOS_SLOT_P_RC),
      eos_pair(stop6<kPCons>, EOS_SLOT_P_CONS),
      eos_pair(eos_mcg_r_pTR, EOS_SLOT_R_PTR),
      eos_pair(eos_mcg_c_rpgamma, EOS_SLOT_C_RPGAMMA),
      eos_pair(eos_mcg_p_rTR, EOS_SLOT_P_RTR),
      eos_pair(eos_mcg_T_rpR, EOS_SLOT_T_RPR),
      eos_pair(eos_mcg_epsilon_E, EOS_SLOT_EPSILON_E),
      eos_pair(eos_mcg_E_epsilon, EOS_SLOT_E_EPSILON),
      eos_pair(stop2<kEpsPT>, EOS_SLOT_EPSILON_PT),
      eos_pair(stop2<kCpPT>, EOS_SLOT_CP_PT),
      eos_pair(stop2<kPRe>, EOS_SLOT_P_REPSILON),
      eos_pair(stop2<kTRe>, EOS_SLOT_T_REPSILON),
      eos_pair(stop2<kCRe>, EOS_SLOT_C_REPSILON),
      eos_pair(eos_ideal_gas_norm_length, EOS_SLOT_NORM_LENGTH),
      eos_pair(eos_ideal_gas_norm_p, EOS_SLOT_NORM_P),
      eos_pair(eos_ideal_gas_norm_T, EOS_SLOT_NORM_T),
      eos_pair(eos_ideal_gas_norm_r, EOS_SLOT_NORM_R),
      eos_pair(eos_ideal_gas_norm_e, EOS_SLOT_NORM_E),
      eos_pair(eos_ideal_gas_norm_c, EOS_SLOT_NORM_C),
      eos_pair(eos_ideal_gas_norm_c2, EOS_SLOT_NORM_C2),
      eos_pair(eos_ideal_gas_norm_mu, EOS_SLOT_NORM_MU),
      eos_pair(eos_ideal_gas_norm_Re, EOS_SLOT_NORM_RE),
      eos_pair(stop2<kDrdpT>, EOS_SLOT_DRDP_T),
      eos_pair(stop3<kDrdTp>, EOS_SLOT_DRDT_P),
      eos_pair(stop3<kDhdpT>, EOS_SLOT_DHDP_T),
      eos_pair(stop3<kDhdTp>, EOS_SLOT_DHDT_P),
      eos_pair(stop1<kDhdpR>, EOS_SLOT_DHDP_R),
      eos_pair(stop2<kDhdrP>, EOS_SLOT_DHDR_P),
      eos_pair(stop2<kPDpdr>, EOS_SLOT_PARTIAL_DPDR_REPSILON),
      eos_pair(stop2<kPDpde>, EOS_SLOT_PARTIAL_DPDEPSILON_REPSILON),
      eos_pair(stop2<kDpdre>, EOS_SLOT_DPDRE_REPSILON),
      eos_pair(stop4<kDpdrV2>, EOS_SLOT_DPDR_REPSILONV2),
      eos_pair(stop2<kPDTdr>, EOS_SLOT_PARTIAL_DTDR_REPSILON),
      eos_pair(stop2<kPDTde>, EOS_SLOT_PARTIAL_DTDEPSILON_REPSILON),
  };
  for (int i = 0; i < EOS_SLOT_COUNT; ++i) pairs[i] = table[i];
}

int eos_mcg_parse(std::uint32_t id, const char* name, std::int32_t molecular, const char* line)
{
  // Checked before the line is read: without a mixture the options would have nothing to apply to.
  if (!mcg_get(0)) return option_error_reason(line, kMissingMixture);
  eos_param_t param[EOS_PARAM_COUNT];
  // Defaults go in first, so a key absent from the line keeps its default.
  eos_ideal_gas_defaults(param);
  return eos_parse_model(id, name, molecular, line, kKeys, std::size(kKeys), param, eos_mcg_slots, eos_mcg_print,
                         eos_mcg_bind, kModule);
}

// Fills the record from the set-up composition and ignores the free stream. R and gamma have to be
// set before r_ref and c_ref, which take them as arguments. With R = 287, gamma = 1.4, 101325 Pa
// and 288 K, r_ref is 101325 / (287 * 288) = 1.226 and c_ref is sqrt(1.4 * 101325 / 1.226) =
// 340.2.
int eos_mcg_bind(eos_t* eos, const bc_param_t*)
{
  const mcg_t* gas = mcg_get(0);
  if (!gas) return option_error_reason(eos->name, kMissingMixture);
  mcg_scratch_t Y0(gas->ns);
  for (std::uint32_t s = 0; s < gas->ns; ++s) Y0[s] = gas->species[s].Y;
  const double p_ref = eos->param[EOS_PARAM_REF_P].value;
  const double T_ref = eos->param[EOS_PARAM_REF_T].value;
  const double e_ref = mcg_e(gas, Y0.data(), T_ref);
  eos->R = mcg_gas_constant(gas, Y0.data());
  eos->gamma = mcg_gamma(gas, Y0.data(), T_ref);
  eos->cp = mcg_cp(gas, Y0.data(), T_ref);
  eos->h_f = eos->param[EOS_PARAM_H_F].value;
  const double r_ref = eos->r_pTR(eos, p_ref, T_ref, eos->R);
  const double c_ref = eos->c_rpgamma(eos, r_ref, p_ref, T_ref, eos->gamma);
  eos->inv_length = 1.0 / eos->param[EOS_PARAM_REF_LENGTH].value;
  eos->inv_r = 1.0 / r_ref;
  eos->inv_e = 1.0 / e_ref;
  eos->inv_p = 1.0 / p_ref;
  eos->inv_T = 1.0 / T_ref;
  eos->inv_c = 1.0 / c_ref;
  eos->inv_c2 = 1.0 / (c_ref * c_ref);
  // An inviscid run, or a mixture without a viscosity function, gets 0, which also makes mu_factor
  // 0.
  const double mu_ref = g_system_viscous == 1 && gas->mu ? gas->mu(gas, Y0.data(), T_ref, p_ref) : 0.0;
  const double rc2 = r_ref * c_ref * c_ref;
  eos->mu_factor = mu_ref / (rc2 * rc2);
  // DBL_EPSILON keeps the quotient finite when mu_ref is 0: r_ref = 1.2 then gives about 5.4e15.
  // Next to a real viscosity near 1.8e-5 it changes nothing of note.
  eos->r_over_mu = r_ref / (mu_ref + DBL_EPSILON);
  return 1;
}

int eos_mcg_print(eos_t* eos, std::FILE* stream)
{
  log_fprintf(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, 81, eos->R, eos->gamma);
  return 1;
}

int eos_mcg_help(std::FILE* f)
{
  eos_help_name(f);
  // The values shown are written out here, not taken from eos_ideal_gas_defaults, so a change of
  // default has to be made in both places.
  eos_help_reference_values(f, 1.0, 101325.0, 288.0);
  return 1;
}

// Without a mixture the result is NaN and steps is left unwritten, so callers should initialise
// it.
double eos_mcg_T_from_e_counted(const double* Y, double e, std::uint64_t* steps)
{
  const mcg_t* gas = mcg_get(0);
  if (!gas) return kNaN;
  return T_from_e(gas, Y, e, steps);
}

double eos_mcg_T_from_e(const eos_t*, const double* Y, double e)
{
  std::uint64_t steps = 0;
  return eos_mcg_T_from_e_counted(Y, e, &steps);
}

// Follows from r E = sum r_s e_s(T) + |r u|^2 / (2 r): differentiating gives r cv dT = d(r E) - u
// . d(r u) + sum (V2/2 - e_s) dr_s. With r = 1.2 and cv = 718, a is 1 / 861.6, so 861.6 J/m^3 more
// energy warms the gas by 1 K. out must hold 4 + ns values.
void eos_mcg_dTdU(const mcg_t* gas, const double* Y, double* out, double r, double u, double v, double w, double T)
{
  mcg_scratch_t e(gas->ns);
  gas->e(gas, T, e.data());
  const double a = 1.0 / (r * mcg_cv(gas, Y, T));
  const double half_V2 = 0.5 * (u * u + v * v + w * w);
  out[0] = -u * a;
  out[1] = -v * a;
  out[2] = -w * a;
  out[3] = a;
  for (std::uint32_t s = 0; s < gas->ns; ++s) out[4 + s] = (half_V2 - e[s]) * a;
}

// From p = T sum r_s R_s: the temperature part is r R times dT/dQ, and R / cv = gamma - 1 cancels
// the density. The extra R_s T is the direct effect of adding species s at fixed T. out must hold
// 4 + ns values.
void eos_mcg_dpdU(const mcg_t* gas, const double* Y, double* out, double, double u, double v, double w, double T)
{
  mcg_scratch_t e(gas->ns);
  gas->e(gas, T, e.data());
  const double g1 = mcg_gamma(gas, Y, T) - 1.0;
  const double half_V2 = 0.5 * (u * u + v * v + w * w);
  out[0] = -g1 * u;
  out[1] = -g1 * v;
  out[2] = -g1 * w;
  out[3] = g1;
  for (std::uint32_t s = 0; s < gas->ns; ++s) out[4 + s] = g1 * (half_V2 - e[s]) + gas->species[s].R * T;
}

// Uses conserved values alone, so it can run before the cell's stored p and T are updated. If the
// energy inversion fails, its NaN passes through p_rTR into the returned pressure.
double eos_mcg_cell_p_cons(const eos_t* eos, double* const* values, uint_t cell, double k)
{
  const mcg_t* gas = mcg_get(0);
  mcg_scratch_t Y(gas->ns);
  const double r = cell_composition(gas, values, cell, Y.data());
  const double inv = 1.0 / r;
  const double eps = eos->epsilon_E(eos, values[PHYS_VALUE_RE][cell] * inv, values[PHYS_VALUE_RU][cell] * inv,
                                    values[PHYS_VALUE_RV][cell] * inv, values[PHYS_VALUE_RW][cell] * inv, k);
  std::uint64_t steps = 0;
  const double T = T_from_e(gas, Y.data(), eps, &steps);
  return eos->p_rTR(eos, r, T, mcg_gas_constant(gas, Y.data()));
}

double eos_mcg_cell_cp(const eos_t*, double* const* values, uint_t cell)
{
  const mcg_t* gas = mcg_get(0);
  mcg_scratch_t Y(gas->ns);
  cell_composition(gas, values, cell, Y.data());
  // Takes the stored temperature instead of inverting the energy, so the cell's T must be up to
  // date.
  return mcg_cp(gas, Y.data(), values[PHYS_VALUE_T][cell]);
}

double eos_mcg_face_cp(const eos_t*, double* const* values, uint_t cell0, uint_t cell1)
{
  const mcg_t* gas = mcg_get(0);
  mcg_scratch_t Y0(gas->ns), Y1(gas->ns);
  cell_composition(gas, values, cell0, Y0.data());
  cell_composition(gas, values, cell1, Y1.data());
  // Averages composition and temperature first and evaluates cp once at that mean state, which
  // differs from the mean of two cp values. Y0 is overwritten with the face composition.
  for (std::uint32_t s = 0; s < gas->ns; ++s) Y0[s] = 0.5 * (Y0[s] + Y1[s]);
  return mcg_cp(gas, Y0.data(), 0.5 * (values[PHYS_VALUE_T][cell0] + values[PHYS_VALUE_T][cell1]));
}

double molecular_mcg_mu(const eos_t*, const molecular_t*, double* const* values, uint_t cell)
{
  const mcg_t* gas = mcg_get(0);
  mcg_scratch_t Y(gas->ns);
  // Divides by the stored density, unlike cell_composition, so PHYS_VALUE_R must already match the
  // partial densities.
  const double r = values[PHYS_VALUE_R][cell];
  for (std::uint32_t s = 0; s < gas->ns; ++s) Y[s] = values[PHYS_VALUE_SPECIES + s][cell] / r;
  // Requires a mixture that has a viscosity function; eos_mcg_bind tests for one, this call does
  // not.
  return gas->mu(gas, Y.data(), values[PHYS_VALUE_T][cell], values[PHYS_VALUE_P][cell]);
}
