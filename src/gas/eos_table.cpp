/*
 * Serves a gas whose properties are interpolated from two-dimensional tables over (p, T) and (r,
 * epsilon). Parsing checks that the tables a run needs are loaded, registers the record, links the
 * tables to it and only then derives the reference factors, because those are themselves table
 * lookups. Binding repeats the derivation, after checking the reference state when a free stream
 * is given. Slots either look up one table, combine other slots of the same record, return a
 * stored factor, or stop the program where only a closed gas law could answer.
 */
#include "gas/eos_table.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/unique.h"
#include "gas/eos_ideal_gas.h"
#include "gas/hype_table.h"
#include "gas/hype_table_lookup.h"
#include "gas/molecular.h"
#include "core/global_settings.h"
#include "core/option_parse.h"
#include "core/system_model.h"

namespace {

constexpr const char* kProblem = "problem with eos_table";

// The tables a run on this gas reads: always, and in a viscous run.
constexpr int kRequired[] = {HYPE_R_PT,          HYPE_EPSILON_PT,          HYPE_T_REPSILON, HYPE_P_REPSILON,
                             HYPE_DPDR_REPSILON, HYPE_DPDEPSILON_REPSILON, HYPE_C_REPSILON};
// These back cp_pT and the two temperature derivatives, the slots that eos_table_parse replaces
// with stops when their table is absent.
constexpr int kViscous[] = {HYPE_CP_PT, HYPE_DTDR_REPSILON, HYPE_DTDEPSILON_REPSILON};

// Every table the run needs exists: message 4 naming the first missing one
// (after message 64 for the tables of viscous runs).
int tables_present(const char* line)
{
  // Tables are found by their kind's name, so they have to be loaded before the gas line is
  // parsed.
  for (int kind : kRequired)
    if (!hype_table_get_by_name(hype_table_kind_name(kind)))
      return option_error_reason(line, hype_table_kind_name(kind));
  if (g_system_viscous != 1) return 1;
  for (int kind : kViscous)
    if (!hype_table_get_by_name(hype_table_kind_name(kind))) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 64);
      return option_error_reason(line, hype_table_kind_name(kind));
    }
  return 1;
}

// Both ends of each axis count as inside. A missing table, or a NaN coordinate, counts as outside.
// The arguments follow the axis order: (p, T) or (r, epsilon).
int inside(const hype_table_t* t, double a, double b)
{
  return t && a >= t->axis[0].first && a <= t->axis[0].last && b >= t->axis[1].first && b <= t->axis[1].last;
}

// Shared by the lookup slots. The link for this kind must be set, and x and y must come in the
// table's axis order.
double L(const eos_t* e, int kind, double x, double y) { return hype_table_interpolate_2d(e->table_link[kind], x, y); }

// The reference factors at the record's reference state.
void derive(eos_t* e)
{
  // R and gamma are taken from the line or the defaults, and cp follows from them: 287.22 * 1.4 /
  // 0.4 = 1005.27 for air. The reference density, energy and sound speed below come from the
  // tables instead.
  e->R = e->param[EOS_PARAM_R].value;
  e->gamma = e->param[EOS_PARAM_GAMMA].value;
  e->cp = e->R * e->gamma / (e->gamma - 1.0);
  e->h_f = e->param[EOS_PARAM_H_F].value;
  const double p_ref = e->param[EOS_PARAM_REF_P].value;
  const double T_ref = e->param[EOS_PARAM_REF_T].value;
  // Goes from (p, T) to (r, epsilon) and then to c, since the sound speed is tabulated over (r,
  // epsilon). The calls go through the slots, so table_link must be filled before derive() runs.
  const double r_ref = e->r(e, p_ref, T_ref);
  const double epsilon_ref = e->epsilon_pT(e, p_ref, T_ref);
  const double c_ref = e->c_repsilon(e, r_ref, epsilon_ref);
  e->inv_length = 1.0 / e->param[EOS_PARAM_REF_LENGTH].value;
  e->inv_r = 1.0 / r_ref;
  // Energy is scaled by c_ref squared, the same factor as inv_c2, where the mixture uses 1 /
  // e_ref. With c_ref = 340 it is 1 / 115600 = 8.65e-6.
  e->inv_e = 1.0 / (c_ref * c_ref);
  e->inv_p = 1.0 / p_ref;
  e->inv_T = 1.0 / T_ref;
  e->inv_c = 1.0 / c_ref;
  e->inv_c2 = 1.0 / (c_ref * c_ref);
  // An inviscid run has no reference viscosity.
  e->mu_factor = 0.0;
  // Both viscous factors stay 0 unless the run is viscous and a molecular record is found below.
  e->r_over_mu = 0.0;
  // A negative index means that no molecular record was given; it is tested before the cast, which
  // would turn it into a huge unsigned value.
  const molecular_t* m = e->molecular >= 0 ? molecular_get(static_cast<std::uint32_t>(e->molecular)) : nullptr;
  if (g_system_viscous == 1 && m) {
    const double mu_ref = m->mu_pT(e, m, p_ref, T_ref);
    const double rc2 = r_ref * c_ref * c_ref;
    e->mu_factor = mu_ref / (rc2 * rc2);
    e->r_over_mu = r_ref / mu_ref;
  }
}

// The reference state must lie within every table its factors come from.
int reference_inside(const eos_t* e)
{
  // Checks in the order derive() looks things up: the (p, T) tables have to contain the point
  // before r_ref and epsilon_ref can be read from them, and only these tell whether the
  // sound-speed table contains the point.
  const double p_ref = e->param[EOS_PARAM_REF_P].value;
  const double T_ref = e->param[EOS_PARAM_REF_T].value;
  if (!inside(e->table_link[HYPE_R_PT], p_ref, T_ref) || !inside(e->table_link[HYPE_EPSILON_PT], p_ref, T_ref))
    return 0;
  const double r_ref = e->r(e, p_ref, T_ref);
  const double epsilon_ref = e->epsilon_pT(e, p_ref, T_ref);
  if (!inside(e->table_link[HYPE_C_REPSILON], r_ref, epsilon_ref)) return 0;
  const molecular_t* m = e->molecular >= 0 ? molecular_get(static_cast<std::uint32_t>(e->molecular)) : nullptr;
  // mu_ref of a viscous run comes from the molecular record, so its tables must contain the
  // reference point too. Null entries are skipped.
  if (g_system_viscous == 1 && m) {
    for (const hype_table_t* t : m->tables)
      if (t && !inside(t, p_ref, T_ref)) return 0;
  }
  return 1;
}

// Does not return, which lets the slots below end without a value. File and line are those of this
// helper, so the function name passed in is what identifies the slot.
[[noreturn]] void stop(const char* func) { kavex_assert_fail(func, __FILE__, __LINE__, func); }

}  // namespace

// Names are shared with other kinds of entries, so the kind is checked as well. A null name, an
// unknown one, or an index without a record yet gives null.
eos_t* eos_get_by_name(const char* name)
{
  const unique_t* entry = name ? unique_find_name(name) : nullptr;
  if (!entry || entry->kind != UNIQUE_EOS || static_cast<int>(entry->index) >= eos_count()) return nullptr;
  return eos_get(entry->index);
}

// Returns 1 on success and 0 on failure. The record is only added once the line, the tables and
// the molecular record have been accepted, so a rejected line leaves none behind.
int eos_table_parse(std::uint32_t id, const char* name, std::int32_t molecular, const char* line)
{
  eos_param_t param[EOS_PARAM_COUNT];
  eos_ideal_gas_defaults(param);
  std::size_t key_count = 0;
  const eos_line_key_t* keys = eos_ideal_gas_keys(&key_count);
  // Short-circuits: a faulty line is reported without going on to look for tables.
  int ok = eos_read_model_line(line, keys, key_count, param) && tables_present(line);
  // A viscous run takes its reference viscosity from the molecular record; an inviscid one may go
  // without.
  if (ok && g_system_viscous == 1 && !molecular_get(static_cast<std::uint32_t>(molecular)))
    ok = option_error_reason(line, "missing molecular");
  eos_t* e = nullptr;
  if (ok) {
    eos_slot_pair_t pairs[EOS_SLOT_COUNT];
    // Starts from the full slot table and then overrides single entries. Indexing pairs by slot id
    // works because eos_table_slots fills it in slot order.
    eos_table_slots(pairs);
    // An inviscid run has no viscous tables: their lookups stop by name.
    if (!hype_table_get_by_name("cp.pT")) pairs[EOS_SLOT_CP_PT] = eos_pair(eos_read_table_no_cp_pT, EOS_SLOT_CP_PT);
    if (!hype_table_get_by_name("partial.dTdr.repsilon"))
      pairs[EOS_SLOT_PARTIAL_DTDR_REPSILON] = eos_pair(eos_read_table_no_dTdr, EOS_SLOT_PARTIAL_DTDR_REPSILON);
    if (!hype_table_get_by_name("partial.dTdepsilon.repsilon"))
      pairs[EOS_SLOT_PARTIAL_DTDEPSILON_REPSILON] =
          eos_pair(eos_read_table_no_dTdepsilon, EOS_SLOT_PARTIAL_DTDEPSILON_REPSILON);
    e = eos_add(id, name, param, pairs, eos_table_print, eos_table_bind);
  }
  // Common exit for a bad line, a missing table, a missing molecular record and a failed eos_add.
  if (!e) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, kProblem);
    return 0;
  }
  hype_table_names_t* names = hype_table_names_new();
  // Cleared first, so that a link the next loop does not set is null rather than leftover.
  for (int kind = 0; kind < EOS_TABLE_LINKS; ++kind) e->table_link[kind] = nullptr;
  // A table that is not loaded leaves its link null. For the viscous kinds this goes unnoticed at
  // run time, as their slots were replaced above.
  for (int kind = HYPE_CP_PT; kind < HYPE_KIND_COUNT && names; ++kind)
    e->table_link[kind] = hype_table_get_by_name(names->name[kind]);
  hype_table_names_free(names);
  e->molecular = molecular;
  e->slot_init = eos_table_slots;
  // Must come last: it interpolates through table_link and reads molecular, both set just above.
  derive(e);
  return 1;
}

// With a null free stream it only recomputes the factors. With one, it first checks that the flow
// system suits this gas and that the reference state lies within the tables; on failure it returns
// 0 and leaves the earlier factors in place.
int eos_table_bind(eos_t* e, const bc_param_t* freestream)
{
  if (freestream) {
    if (system_flow_gas() != SYSTEM_GAS_EQUILIBRIUM) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "eos.table without an equilibrium-gas system");
      return 0;
    }
    // Before derive(), so that no factor is taken from a lookup beyond a table's edge.
    if (!reference_inside(e)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, e->name, "reference state outside the property tables");
      return 0;
    }
  }
  derive(e);
  return 1;
}

// Prints nothing, but its address is what eos_is_table recognises the record by, so it must not be
// shared with another model.
int eos_table_print(eos_t*, std::FILE*) { return 1; }

int eos_is_table(const eos_t* eos) { return eos && eos->print == eos_table_print ? 1 : 0; }

int eos_table_help(std::FILE* f)
{
  eos_help_name(f);
  eos_help_reference_values(f, 1.0, 1.0, 1.0);
  return 1;
}

// Copied by position, so the rows must stay in slot order. eos_table_form_t::serves compares
// several of these functions with the record's slots; replacing one of them there sends the
// kernels back to the slot calls.
void eos_table_slots(eos_slot_pair_t pairs[EOS_SLOT_COUNT])
{
  const eos_slot_pair_t table[EOS_SLOT_COUNT] = {
      eos_pair(eos_read_table_p, EOS_SLOT_P),
      eos_pair(eos_read_table_T, EOS_SLOT_T),
      eos_pair(eos_read_table_r, EOS_SLOT_R),
      eos_pair(eos_read_table_cHV, EOS_SLOT_C_HV),
      eos_pair(eos_read_table_cRPT, EOS_SLOT_C_RPT),
      eos_pair(eos_read_table_cp, EOS_SLOT_CP),
      eos_pair(eos_read_table_constant, EOS_SLOT_CONSTANT),
      eos_pair(eos_read_table_gamma, EOS_SLOT_GAMMA),
      eos_pair(eos_read_table_e, EOS_SLOT_E),
      eos_pair(eos_read_table_h_rpe, EOS_SLOT_H_RPE),
      eos_pair(eos_read_table_p_rc, EOS_SLOT_P_RC),
      eos_pair(eos_read_table_p_cons, EOS_SLOT_P_CONS),
      eos_pair(eos_read_table_r_pTR, EOS_SLOT_R_PTR),
      eos_pair(eos_read_table_c_rpgamma, EOS_SLOT_C_RPGAMMA),
      eos_pair(eos_read_table_p_rTR, EOS_SLOT_P_RTR),
      eos_pair(eos_read_table_T_rpR, EOS_SLOT_T_RPR),
      eos_pair(eos_read_table_epsilon_E, EOS_SLOT_EPSILON_E),
      eos_pair(eos_read_table_E_epsilon, EOS_SLOT_E_EPSILON),
      eos_pair(eos_read_table_epsilon_pT, EOS_SLOT_EPSILON_PT),
      eos_pair(eos_read_table_cp_pT, EOS_SLOT_CP_PT),
      eos_pair(eos_read_table_p_repsilon, EOS_SLOT_P_REPSILON),
      eos_pair(eos_read_table_T_repsilon, EOS_SLOT_T_REPSILON),
      eos_pair(eos_read_table_c_repsilon, EOS_SLOT_C_REPSILON),
      eos_pair(eos_read_table_norm_length, EOS_SLOT_NORM_LENGTH),
      eos_pair(eos_read_table_norm_p, EOS_SLOT_NORM_P),
      eos_pair(eos_read_table_norm_T, EOS_SLOT_NORM_T),
      eos_pair(eos_read_table_norm_r, EOS_SLOT_NORM_R),
      eos_pair(eos_read_table_norm_e, EOS_SLOT_NORM_E),
      eos_pair(eos_read_table_norm_c, EOS_SLOT_NORM_C),
      eos_pair(eos_read_table_norm_c2, EOS_SLOT_NORM_C2),
      eos_pair(eos_read_table_norm_mu, EOS_SLOT_NORM_MU),
      eos_pair(eos_read_table_norm_Re, EOS_SLOT_NORM_RE),
      eos_pair(eos_read_table_drdp_T, EOS_SLOT_DRDP_T),
      eos_pair(eos_read_table_drdT_p, EOS_SLOT_DRDT_P),
      eos_pair(eos_read_table_dhdp_T, EOS_SLOT_DHDP_T),
      eos_pair(eos_read_table_dhdT_p, EOS_SLOT_DHDT_P),
      eos_pair(eos_read_table_dhdp_r, EOS_SLOT_DHDP_R),
      eos_pair(eos_read_table_dhdr_p, EOS_SLOT_DHDR_P),
      eos_pair(eos_read_table_partial_dpdr_repsilon, EOS_SLOT_PARTIAL_DPDR_REPSILON),
      eos_pair(eos_read_table_partial_dpdepsilon_repsilon, EOS_SLOT_PARTIAL_DPDEPSILON_REPSILON),
      eos_pair(eos_read_table_dpdre_repsilon, EOS_SLOT_DPDRE_REPSILON),
      eos_pair(eos_read_table_dpdr_repsilonV2, EOS_SLOT_DPDR_REPSILONV2),
      eos_pair(eos_read_table_partial_dTdr_repsilon, EOS_SLOT_PARTIAL_DTDR_REPSILON),
      eos_pair(eos_read_table_partial_dTdepsilon_repsilon, EOS_SLOT_PARTIAL_DTDEPSILON_REPSILON),
  };
  for (int i = 0; i < EOS_SLOT_COUNT; ++i) pairs[i] = table[i];
}

// Stops: the slots that need a closed-form gas law.
double eos_read_table_p(const eos_t*, double, double) { stop(__func__); }
double eos_read_table_T(const eos_t*, double, double) { stop(__func__); }
double eos_read_table_cHV(const eos_t*, double, double) { stop(__func__); }
double eos_read_table_constant(const eos_t*) { stop(__func__); }
double eos_read_table_gamma(const eos_t*) { stop(__func__); }
double eos_read_table_p_rc(const eos_t*, double, double) { stop(__func__); }
double eos_read_table_drdp_T(const eos_t*, double, double) { stop(__func__); }
double eos_read_table_drdT_p(const eos_t*, double, double, double) { stop(__func__); }
double eos_read_table_dhdp_T(const eos_t*, double, double, double) { stop(__func__); }
double eos_read_table_dhdT_p(const eos_t*, double, double, double) { stop(__func__); }
double eos_read_table_dhdp_r(const eos_t*, double) { stop(__func__); }
double eos_read_table_dhdr_p(const eos_t*, double, double) { stop(__func__); }
double eos_read_table_dpdr_T(const eos_t*, double, double) { stop(__func__); }
double eos_read_table_depsdp_T(const eos_t*, double, double) { stop(__func__); }
double eos_read_table_depsdT_p(const eos_t*, double, double) { stop(__func__); }
double eos_read_table_Gruneisen(const eos_t*, double, double) { stop(__func__); }
double eos_read_table_no_norm(const eos_t*) { stop(__func__); }
// Installed by eos_table_parse when the table is absent, so that a call ends with a telling name
// instead of reading a null link. The two after it do the same for the temperature derivatives.
double eos_read_table_no_cp_pT(const eos_t*, double, double) { stop(__func__); }
double eos_read_table_no_dTdr(const eos_t*, double, double) { stop(__func__); }
double eos_read_table_no_dTdepsilon(const eos_t*, double, double) { stop(__func__); }

// Lookups and their compositions, always through the record's slots.
double eos_read_table_r(const eos_t* e, double p, double T) { return L(e, HYPE_R_PT, p, T); }
// Gets epsilon from p and T, then reads c at the caller's r, which is taken as given and not
// checked against r(p, T).
double eos_read_table_cRPT(const eos_t* e, double r, double p, double T)
{
  return e->c_repsilon(e, r, e->epsilon_pT(e, p, T));
}
double eos_read_table_cp(const eos_t* e, double, double p, double T) { return e->cp_pT(e, p, T); }
// Total energy per unit mass: internal energy at (p, T) plus kinetic energy, with V2 the squared
// speed, plus k. The density is not needed.
double eos_read_table_e(const eos_t* e, double, double p, double T, double V2, double k)
{
  return e->epsilon_pT(e, p, T) + 0.5 * V2 + k;
}
double eos_read_table_h_rpe(const eos_t*, double r, double p, double e) { return p / r + e; }
// Turns conserved values into specific ones, removes the kinetic parts and looks up p. With r =
// 1.2, ru = 120, rE = 300000 and the rest 0, u is 100, E is 250000, epsilon is 245000, and p is
// read at (1.2, 245000).
double eos_read_table_p_cons(const eos_t* e, double r, double ru, double rv, double rw, double rE, double k)
{
  const double t = 1.0 / r;
  return e->p_repsilon(e, r, e->epsilon_E(e, rE * t, ru * t, rv * t, rw * t, k));
}
// The gas constant passed in is ignored: the table alone relates p, T and density.
double eos_read_table_r_pTR(const eos_t* e, double p, double T, double) { return e->r(e, p, T); }
// gamma is ignored; the sound speed comes from the tables by way of cRPT.
double eos_read_table_c_rpgamma(const eos_t* e, double r, double p, double T, double) { return e->cRPT(e, r, p, T); }
// Hands over to the p slot, which in this gas's own slot table is a stop. T_rpR does the same with
// the T slot.
double eos_read_table_p_rTR(const eos_t* e, double r, double T, double) { return e->p(e, r, T); }
double eos_read_table_T_rpR(const eos_t* e, double r, double p, double) { return e->T(e, r, p); }
// Undoes E_epsilon: both use the same kinetic energy and k, so a round trip returns the starting
// value up to rounding.
double eos_read_table_epsilon_E(const eos_t*, double E, double u, double v, double w, double k)
{
  return E - k - 0.5 * (u * u + v * v + w * w);
}
double eos_read_table_E_epsilon(const eos_t*, double epsilon, double V2, double k) { return epsilon + 0.5 * V2 + k; }
double eos_read_table_epsilon_pT(const eos_t* e, double p, double T) { return L(e, HYPE_EPSILON_PT, p, T); }
double eos_read_table_cp_pT(const eos_t* e, double p, double T) { return L(e, HYPE_CP_PT, p, T); }
double eos_read_table_p_repsilon(const eos_t* e, double r, double eps) { return L(e, HYPE_P_REPSILON, r, eps); }
double eos_read_table_T_repsilon(const eos_t* e, double r, double eps) { return L(e, HYPE_T_REPSILON, r, eps); }
double eos_read_table_c_repsilon(const eos_t* e, double r, double eps) { return L(e, HYPE_C_REPSILON, r, eps); }
double eos_read_table_norm_length(const eos_t* e) { return e->inv_length; }
double eos_read_table_norm_p(const eos_t* e) { return e->inv_p; }
double eos_read_table_norm_T(const eos_t* e) { return e->inv_T; }
double eos_read_table_norm_r(const eos_t* e) { return e->inv_r; }
double eos_read_table_norm_e(const eos_t* e) { return e->inv_e; }
double eos_read_table_norm_c(const eos_t* e) { return e->inv_c; }
double eos_read_table_norm_c2(const eos_t* e) { return e->inv_c2; }
// 0 when derive() found no reference viscosity to use, as is norm_Re below.
double eos_read_table_norm_mu(const eos_t* e) { return e->mu_factor; }
double eos_read_table_norm_Re(const eos_t* e) { return e->r_over_mu; }
double eos_read_table_partial_dpdr_repsilon(const eos_t* e, double r, double eps)
{
  return L(e, HYPE_DPDR_REPSILON, r, eps);
}
double eos_read_table_partial_dpdepsilon_repsilon(const eos_t* e, double r, double eps)
{
  return L(e, HYPE_DPDEPSILON_REPSILON, r, eps);
}
// At fixed density and momenta, epsilon changes by d(r E) / r, hence r goes along with the partial
// derivative.
double eos_read_table_dpdre_repsilon(const eos_t* e, double r, double eps)
{
  return eos_dpdre_conserved(e->partial_dpdepsilon_repsilon(e, r, eps), r);
}
// With momenta and r E held, a change of density also shifts epsilon, so both partials are needed.
// eos_table_form_t::expansion calls the same helper with the same inputs; keep the two alike so
// their results stay bitwise equal.
double eos_read_table_dpdr_repsilonV2(const eos_t* e, double r, double eps, double V2, double k)
{
  return eos_dpdr_conserved(e->partial_dpdr_repsilon(e, r, eps), e->partial_dpdepsilon_repsilon(e, r, eps), r, eps, V2,
                            k);
}
// Needs a table that only viscous runs insist on, as does the derivative in epsilon below.
double eos_read_table_partial_dTdr_repsilon(const eos_t* e, double r, double eps)
{
  return L(e, HYPE_DTDR_REPSILON, r, eps);
}
double eos_read_table_partial_dTdepsilon_repsilon(const eos_t* e, double r, double eps)
{
  return L(e, HYPE_DTDEPSILON_REPSILON, r, eps);
}
