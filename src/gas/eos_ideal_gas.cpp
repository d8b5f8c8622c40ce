/*
 * Implements the ideal gas p = r R T with constant specific heats as one set of slot functions for
 * an equation-of-state record. Parsing starts from the defaults and hands the line, the slot table
 * and the hooks to eos_parse_model. The bind hook then derives R, gamma, cp, h_f and the reference
 * factors from the record's parameters. The formulas read those derived fields and not the
 * parameters, so a changed parameter has no effect until the record is bound again.
 */
#include "gas/eos_ideal_gas.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/log.h"
#include "core/option_parse.h"
#include "gas/molecular.h"

namespace {

constexpr const char* kModule = "eos_ideal_gas.cpp";

// Used for both the parameter defaults and the help text, so the two cannot drift apart.
constexpr double kRefP = 101325.0;
constexpr double kRefT = 288.0;
constexpr double kRefLength = 1.0;

// The keys of a line; entry -1 marks a key whose value the input layer has
// already read.
constexpr eos_line_key_t kKeys[] = {
    {"-id", -1, "missing id"},
    {"-name", -1, "missing name"},
    {"-type", -1, "missing type"},
    {"-molecular", -1, "missing molecular"},
    {"-R", EOS_PARAM_R, "missing gas-constant"},
    {"-gamma", EOS_PARAM_GAMMA, "missing gas-gamma"},
    {"-ref.length", EOS_PARAM_REF_LENGTH, "missing length"},
    {"-ref.T", EOS_PARAM_REF_T, "missing reference temperature"},
    {"-ref.p", EOS_PARAM_REF_P, "missing reference pressure"},
    {"-ref.formation.enthalpy", EOS_PARAM_H_F, "missing formation enthalpy"},
};

// Many formulas divide by this or take its root, so it must be positive; eos_read_model_line
// refuses a gamma of 1 or less.
double gm1(const eos_t* e) { return e->gamma - 1.0; }

}  // namespace

void eos_ideal_gas_defaults(eos_param_t param[EOS_PARAM_COUNT])
{
  // Clearing the given flags marks each default as open, so eos_bind_system may replace the
  // reference values. The formation enthalpy stays 0 unless the line sets it.
  for (int i = 0; i < EOS_PARAM_COUNT; ++i) param[i] = eos_param_t{0.0, 0};
  param[EOS_PARAM_REF_P].value = kRefP;
  param[EOS_PARAM_REF_T].value = kRefT;
  param[EOS_PARAM_REF_LENGTH].value = kRefLength;
  param[EOS_PARAM_GAMMA].value = EOS_IDEAL_GAS_GAMMA_AIR;
  param[EOS_PARAM_R].value = EOS_IDEAL_GAS_R_AIR;
  param[EOS_PARAM_7].value = 1.0;
  // No key in kKeys sets this entry, so it holds until eos_bind_system puts in the free-stream
  // value.
  param[EOS_PARAM_REF_MACH].value = 1.0;
}

const eos_line_key_t* eos_ideal_gas_keys(std::size_t* count)
{
  *count = std::size(kKeys);
  return kKeys;
}

// The local array is enough, because the values are copied into the record when it is added.
int eos_ideal_gas_parse(std::uint32_t id, const char* name, std::int32_t molecular, const char* line)
{
  eos_param_t param[EOS_PARAM_COUNT];
  eos_ideal_gas_defaults(param);
  return eos_parse_model(id, name, molecular, line, kKeys, std::size(kKeys), param, eos_ideal_gas_slots,
                         eos_ideal_gas_print, eos_ideal_gas_bind, kModule);
}

// Reads its inputs from param alone and can therefore run repeatedly. The free stream is ignored
// because eos_bind_system has already copied what is needed into param.
int eos_ideal_gas_bind(eos_t* e, const bc_param_t*)
{
  e->R = e->param[EOS_PARAM_R].value;
  e->gamma = e->param[EOS_PARAM_GAMMA].value;
  // With R = 287 and gamma = 1.4 this gives 287 * 1.4 / 0.4 = 1004.5 J/(kg K).
  e->cp = e->R * e->gamma / (e->gamma - 1.0);
  e->h_f = e->param[EOS_PARAM_H_F].value;

  const double p_ref = e->param[EOS_PARAM_REF_P].value;
  const double T_ref = e->param[EOS_PARAM_REF_T].value;
  // The two slots called here read e->R and e->gamma, so those must be set first. With R = 287,
  // gamma = 1.4, 101325 Pa and 288 K the density is about 1.226 and the speed of sound about
  // 340.2.
  const double r_ref = e->r(e, p_ref, T_ref);
  const double c_ref = e->cRPT(e, r_ref, p_ref, T_ref);

  // Reciprocals are stored so that scaling a value is a multiplication. Energy is scaled by the
  // squared speed of sound, which makes inv_e equal to inv_c2.
  e->inv_length = 1.0 / e->param[EOS_PARAM_REF_LENGTH].value;
  e->inv_r = 1.0 / r_ref;
  e->inv_e = 1.0 / (c_ref * c_ref);
  e->inv_p = 1.0 / p_ref;
  e->inv_T = 1.0 / T_ref;
  e->inv_c = 1.0 / c_ref;
  e->inv_c2 = 1.0 / (c_ref * c_ref);

  // Without a transport model the gas is inviscid: no reference viscosity,
  // and a large but finite reference Reynolds factor.
  const molecular_t* m = molecular_get(static_cast<std::uint32_t>(e->molecular));
  // A molecular of -1 turns into 4294967295 in the cast, and the null test selects the inviscid
  // case. The viscosity hook receives this record, so R, gamma and cp have to be final by now.
  const double mu_ref = m ? m->mu(e, m, r_ref, p_ref, T_ref) : 0.0;
  const double rc2 = r_ref * c_ref * c_ref;
  e->mu_factor = mu_ref / (rc2 * rc2);
  // Dividing by the zero mu_ref would give infinity; with DBL_EPSILON a density of 1.226 gives
  // about 5.5e15.
  e->r_over_mu = r_ref / (m ? mu_ref : DBL_EPSILON);
  return 1;
}

int eos_ideal_gas_print(eos_t* e, std::FILE* stream)
{
  log_fprintf(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, 81, e->R, e->gamma);
  return 1;
}

int eos_ideal_gas_help(std::FILE* f)
{
  eos_help_name(f);
  std::fprintf(f, "%s #R\n", "-R");
  std::fprintf(f, "\tSets the gas constant; default is air: %lf\n", EOS_IDEAL_GAS_R_AIR);
  std::fprintf(f, "%s #gamma\n", "-gamma");
  std::fprintf(f, "\tSets the specific heat ratio; default is air: %lf\n", EOS_IDEAL_GAS_GAMMA_AIR);
  eos_help_reference_values(f, kRefLength, kRefP, kRefT);
  return 1;
}

void eos_ideal_gas_slots(eos_slot_pair_t pairs[EOS_SLOT_COUNT])
{
  // All 44 rows are needed. A row left out would be filled with zeros, which reads as a null
  // function for slot 0 and would overwrite the pressure slot without failing the range check.
  const eos_slot_pair_t table[EOS_SLOT_COUNT] = {
      eos_pair(eos_ideal_gas_p, EOS_SLOT_P),
      eos_pair(eos_ideal_gas_T, EOS_SLOT_T),
      eos_pair(eos_ideal_gas_r, EOS_SLOT_R),
      eos_pair(eos_ideal_gas_cHV, EOS_SLOT_C_HV),
      eos_pair(eos_ideal_gas_cRPT, EOS_SLOT_C_RPT),
      eos_pair(eos_ideal_gas_cp, EOS_SLOT_CP),
      eos_pair(eos_ideal_gas_constant, EOS_SLOT_CONSTANT),
      eos_pair(eos_ideal_gas_gamma, EOS_SLOT_GAMMA),
      eos_pair(eos_ideal_gas_e, EOS_SLOT_E),
      eos_pair(eos_ideal_gas_h_rpe, EOS_SLOT_H_RPE),
      eos_pair(eos_ideal_gas_p_rc, EOS_SLOT_P_RC),
      eos_pair(eos_ideal_gas_p_cons, EOS_SLOT_P_CONS),
      eos_pair(eos_ideal_gas_r_pTR, EOS_SLOT_R_PTR),
      eos_pair(eos_ideal_gas_c_rpgamma, EOS_SLOT_C_RPGAMMA),
      eos_pair(eos_ideal_gas_p_rTR, EOS_SLOT_P_RTR),
      eos_pair(eos_ideal_gas_T_rpR, EOS_SLOT_T_RPR),
      eos_pair(eos_ideal_gas_epsilon_E, EOS_SLOT_EPSILON_E),
      eos_pair(eos_ideal_gas_E_epsilon, EOS_SLOT_E_EPSILON),
      eos_pair(eos_ideal_gas_epsilon_pT, EOS_SLOT_EPSILON_PT),
      eos_pair(eos_ideal_gas_cp_pT, EOS_SLOT_CP_PT),
      eos_pair(eos_ideal_gas_p_repsilon, EOS_SLOT_P_REPSILON),
      eos_pair(eos_ideal_gas_T_repsilon, EOS_SLOT_T_REPSILON),
      eos_pair(eos_ideal_gas_c_repsilon, EOS_SLOT_C_REPSILON),
      eos_pair(eos_ideal_gas_norm_length, EOS_SLOT_NORM_LENGTH),
      eos_pair(eos_ideal_gas_norm_p, EOS_SLOT_NORM_P),
      eos_pair(eos_ideal_gas_norm_T, EOS_SLOT_NORM_T),
      eos_pair(eos_ideal_gas_norm_r, EOS_SLOT_NORM_R),
      eos_pair(eos_ideal_gas_norm_e, EOS_SLOT_NORM_E),
      eos_pair(eos_ideal_gas_norm_c, EOS_SLOT_NORM_C),
      eos_pair(eos_ideal_gas_norm_c2, EOS_SLOT_NORM_C2),
      eos_pair(eos_ideal_gas_norm_mu, EOS_SLOT_NORM_MU),
      eos_pair(eos_ideal_gas_norm_Re, EOS_SLOT_NORM_RE),
      eos_pair(eos_ideal_gas_drdp_T, EOS_SLOT_DRDP_T),
      eos_pair(eos_ideal_gas_drdT_p, EOS_SLOT_DRDT_P),
      eos_pair(eos_ideal_gas_dhdp_T, EOS_SLOT_DHDP_T),
      eos_pair(eos_ideal_gas_dhdT_p, EOS_SLOT_DHDT_P),
      eos_pair(eos_ideal_gas_dhdp_r, EOS_SLOT_DHDP_R),
      eos_pair(eos_ideal_gas_dhdr_p, EOS_SLOT_DHDR_P),
      eos_pair(eos_ideal_gas_partial_dpdr_repsilon, EOS_SLOT_PARTIAL_DPDR_REPSILON),
      eos_pair(eos_ideal_gas_partial_dpdepsilon_repsilon, EOS_SLOT_PARTIAL_DPDEPSILON_REPSILON),
      eos_pair(eos_ideal_gas_dpdre_repsilon, EOS_SLOT_DPDRE_REPSILON),
      eos_pair(eos_ideal_gas_dpdr_repsilonV2, EOS_SLOT_DPDR_REPSILONV2),
      eos_pair(eos_ideal_gas_partial_dTdr_repsilon, EOS_SLOT_PARTIAL_DTDR_REPSILON),
      eos_pair(eos_ideal_gas_partial_dTdepsilon_repsilon, EOS_SLOT_PARTIAL_DTDEPSILON_REPSILON),
  };
  for (int i = 0; i < EOS_SLOT_COUNT; ++i) pairs[i] = table[i];
}

// The slot formulas. The internal energy epsilon always carries the formation
// enthalpy, as the total energy E does, so that every slot agrees on one
// state whatever h_f is: the thermal part of epsilon is epsilon - h_f.

double eos_ideal_gas_p(const eos_t* e, double r, double T) { return r * e->R * T; }
double eos_ideal_gas_T(const eos_t* e, double r, double p) { return p / (r * e->R); }
double eos_ideal_gas_r(const eos_t* e, double p, double T) { return p / (e->R * T); }
// H - V2 / 2 - h_f is cp T, and (gamma - 1) cp T equals gamma R T. At 300 K and rest, with cp =
// 1004.5, it is 0.4 * 301350 = 120540, so c is about 347.2. No k is subtracted, so H must not
// contain it. A negative thermal part gives NaN.
double eos_ideal_gas_cHV(const eos_t* e, double H, double V2) { return std::sqrt(gm1(e) * (H - 0.5 * V2 - e->h_f)); }
double eos_ideal_gas_cRPT(const eos_t* e, double r, double p, double) { return std::sqrt(e->gamma * p / r); }
double eos_ideal_gas_cp(const eos_t* e, double, double, double) { return e->cp; }
double eos_ideal_gas_constant(const eos_t* e) { return e->R; }
double eos_ideal_gas_gamma(const eos_t* e) { return e->gamma; }

// Only the temperature fixes the thermal part, so r and p are unused. With R = 287, gamma = 1.4, T
// = 300, V2 = 10000 and no h_f or k, the result is 215250 + 5000 = 220250 J/kg.
double eos_ideal_gas_e(const eos_t* e, double, double, double T, double V2, double k)
{
  return e->R * T / gm1(e) + e->h_f + 0.5 * V2 + k;
}

// Here e is the internal energy, not the record; the enthalpy carries h_f whenever that energy
// does.
double eos_ideal_gas_h_rpe(const eos_t*, double r, double p, double e) { return p / r + e; }
// Solves c * c = gamma * p / r for p, the inverse of eos_ideal_gas_cRPT.
double eos_ideal_gas_p_rc(const eos_t* e, double r, double c) { return r * c * c / e->gamma; }

// Inverse of eos_ideal_gas_e for conserved variables. The squared momentum over 2 r is kinetic
// energy per volume, while k and h_f are per mass and need the factor r. With r = 1.2, ru = 120
// and rE = 264300 the kinetic part is 6000, and 0.4 * 258300 = 103320 Pa, the same as 1.2 * 287 *
// 300. The density must not be zero.
double eos_ideal_gas_p_cons(const eos_t* e, double r, double ru, double rv, double rw, double rE, double k)
{
  return gm1(e) * (rE - (ru * ru + rv * rv + rw * rw) / (2.0 * r) - r * (k + e->h_f));
}

// This slot and the next three accept a gas constant or gamma from the caller but ignore it: a
// single ideal gas uses the values bound in its record.
double eos_ideal_gas_r_pTR(const eos_t* e, double p, double T, double) { return eos_ideal_gas_r(e, p, T); }
double eos_ideal_gas_c_rpgamma(const eos_t* e, double r, double p, double T, double)
{
  return eos_ideal_gas_cRPT(e, r, p, T);
}
double eos_ideal_gas_p_rTR(const eos_t* e, double r, double T, double) { return eos_ideal_gas_p(e, r, T); }
double eos_ideal_gas_T_rpR(const eos_t* e, double r, double p, double) { return eos_ideal_gas_T(e, r, p); }

// Undoes eos_ideal_gas_E_epsilon, but takes the velocity components instead of the squared speed.
// h_f stays in the result.
double eos_ideal_gas_epsilon_E(const eos_t*, double E, double u, double v, double w, double k)
{
  return E - 0.5 * (u * u + v * v + w * w) - k;
}

double eos_ideal_gas_E_epsilon(const eos_t*, double epsilon, double V2, double k) { return epsilon + 0.5 * V2 + k; }
double eos_ideal_gas_epsilon_pT(const eos_t* e, double, double T) { return e->R * T / gm1(e) + e->h_f; }
double eos_ideal_gas_cp_pT(const eos_t* e, double, double) { return e->cp; }

// The thermal part is c_v T, so this equals r R T: 0.4 * 1.2 * 215250 = 103320 Pa at 300 K. An
// epsilon below h_f gives a negative pressure here and NaN in the speed of sound.
double eos_ideal_gas_p_repsilon(const eos_t* e, double r, double epsilon) { return gm1(e) * r * (epsilon - e->h_f); }
double eos_ideal_gas_T_repsilon(const eos_t* e, double, double epsilon) { return gm1(e) * (epsilon - e->h_f) / e->R; }
double eos_ideal_gas_c_repsilon(const eos_t* e, double, double epsilon)
{
  return std::sqrt(e->gamma * gm1(e) * (epsilon - e->h_f));
}

// The norm slots return the factors stored by the bind hook, so they change only when the record
// is bound again.
double eos_ideal_gas_norm_length(const eos_t* e) { return e->inv_length; }
double eos_ideal_gas_norm_p(const eos_t* e) { return e->inv_p; }
double eos_ideal_gas_norm_T(const eos_t* e) { return e->inv_T; }
double eos_ideal_gas_norm_r(const eos_t* e) { return e->inv_r; }
double eos_ideal_gas_norm_e(const eos_t* e) { return e->inv_e; }
double eos_ideal_gas_norm_c(const eos_t* e) { return e->inv_c; }
double eos_ideal_gas_norm_c2(const eos_t* e) { return e->inv_c2; }
double eos_ideal_gas_norm_mu(const eos_t* e) { return e->mu_factor; }
double eos_ideal_gas_norm_Re(const eos_t* e) { return e->r_over_mu; }

// From r = p / (R T), the derivative 1 / (R T) is written as r / p, which needs neither R nor T.
double eos_ideal_gas_drdp_T(const eos_t*, double r, double p) { return r / p; }
double eos_ideal_gas_drdT_p(const eos_t*, double r, double, double T) { return -r / T; }
// The enthalpy of an ideal gas depends on temperature alone, so pressure has no influence at
// constant T.
double eos_ideal_gas_dhdp_T(const eos_t*, double, double, double) { return 0.0; }
double eos_ideal_gas_dhdT_p(const eos_t* e, double, double, double) { return e->R * e->gamma / gm1(e); }
// This and the next slot differentiate h = gamma p / ((gamma - 1) r) + h_f, where the constant h_f
// drops out. At r = 1.2 and gamma = 1.4 the slope is about 2.917.
double eos_ideal_gas_dhdp_r(const eos_t* e, double r) { return e->gamma / (gm1(e) * r); }
double eos_ideal_gas_dhdr_p(const eos_t* e, double r, double p) { return -e->gamma * p / (gm1(e) * r * r); }

double eos_ideal_gas_partial_dpdr_repsilon(const eos_t* e, double, double epsilon) { return gm1(e) * (epsilon - e->h_f); }
double eos_ideal_gas_partial_dpdepsilon_repsilon(const eos_t* e, double r, double) { return gm1(e) * r; }

// Calls the partial through the record, so it follows whatever function that slot holds. For this
// gas r cancels and gamma - 1 remains.
double eos_ideal_gas_dpdre_repsilon(const eos_t* e, double r, double epsilon)
{
  return eos_dpdre_conserved(e->partial_dpdepsilon_repsilon(e, r, epsilon), r);
}

// With this gas's partials epsilon cancels, leaving (gamma - 1) * (V2 / 2 - k - h_f), the density
// derivative of eos_ideal_gas_p_cons at fixed k. With V2 = 10000, gamma = 1.4 and no k or h_f it
// is 2000.
double eos_ideal_gas_dpdr_repsilonV2(const eos_t* e, double r, double epsilon, double V2, double k)
{
  return eos_dpdr_conserved(e->partial_dpdr_repsilon(e, r, epsilon), e->partial_dpdepsilon_repsilon(e, r, epsilon), r,
                            epsilon, V2, k);
}

// Temperature follows from epsilon alone, so density has no effect.
double eos_ideal_gas_partial_dTdr_repsilon(const eos_t*, double, double) { return 0.0; }
// This is 1 / c_v: 0.4 / 287 is about 0.00139 K per J/kg.
double eos_ideal_gas_partial_dTdepsilon_repsilon(const eos_t* e, double, double) { return gm1(e) / e->R; }
