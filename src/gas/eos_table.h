#pragma once
// The tabulated equation of state ("eos.table"): a gas in chemical
// equilibrium whose properties are bilinear lookups in property tables over
// pressure and temperature ("r.pT", "epsilon.pT", "cp.pT") and over density
// and internal energy ("p.repsilon", "T.repsilon", "c.repsilon" and four
// partial derivatives). The tables must exist when the line is parsed; the
// slots that need a closed-form gas law stop with an internal error.
//
// The line's gas constant and gamma only give the record's R, gamma and cp
// (for the reference-form conductivity), not its thermodynamics.
#include <cstdint>
#include <cstdio>

#include "gas/eos.h"

int eos_table_parse(std::uint32_t id, const char* name, std::int32_t molecular, const char* line);
int eos_table_help(std::FILE* stream);
int eos_table_print(eos_t* eos, std::FILE* stream);
// 1 when the equation of state is a tabulated one ("eos.table").
int eos_is_table(const eos_t* eos);
// Recomputes the reference factors at the record's reference state. At
// set-up (a free stream given) the run must be an equilibrium-gas run and
// the reference state must lie within the tables.
int eos_table_bind(eos_t* eos, const bc_param_t* freestream);
void eos_table_slots(eos_slot_pair_t pairs[EOS_SLOT_COUNT]);
eos_t* eos_get_by_name(const char* name);

double eos_read_table_p(const eos_t* eos, double r, double T);
double eos_read_table_T(const eos_t* eos, double r, double p);
double eos_read_table_r(const eos_t* eos, double p, double T);
double eos_read_table_cHV(const eos_t* eos, double H, double V2);
double eos_read_table_cRPT(const eos_t* eos, double r, double p, double T);
double eos_read_table_cp(const eos_t* eos, double r, double p, double T);
double eos_read_table_constant(const eos_t* eos);
double eos_read_table_gamma(const eos_t* eos);
double eos_read_table_e(const eos_t* eos, double r, double p, double T, double V2, double k);
double eos_read_table_h_rpe(const eos_t* eos, double r, double p, double e);
double eos_read_table_p_rc(const eos_t* eos, double r, double c);
double eos_read_table_p_cons(const eos_t* eos, double r, double ru, double rv, double rw, double rE, double k);
double eos_read_table_r_pTR(const eos_t* eos, double p, double T, double R);
double eos_read_table_c_rpgamma(const eos_t* eos, double r, double p, double T, double gamma);
double eos_read_table_p_rTR(const eos_t* eos, double r, double T, double R);
double eos_read_table_T_rpR(const eos_t* eos, double r, double p, double R);
double eos_read_table_epsilon_E(const eos_t* eos, double E, double u, double v, double w, double k);
double eos_read_table_E_epsilon(const eos_t* eos, double epsilon, double V2, double k);
double eos_read_table_epsilon_pT(const eos_t* eos, double p, double T);
double eos_read_table_cp_pT(const eos_t* eos, double p, double T);
double eos_read_table_p_repsilon(const eos_t* eos, double r, double epsilon);
double eos_read_table_T_repsilon(const eos_t* eos, double r, double epsilon);
double eos_read_table_c_repsilon(const eos_t* eos, double r, double epsilon);
double eos_read_table_norm_length(const eos_t* eos);
double eos_read_table_norm_p(const eos_t* eos);
double eos_read_table_norm_T(const eos_t* eos);
double eos_read_table_norm_r(const eos_t* eos);
double eos_read_table_norm_e(const eos_t* eos);
double eos_read_table_norm_c(const eos_t* eos);
double eos_read_table_norm_c2(const eos_t* eos);
double eos_read_table_norm_mu(const eos_t* eos);
double eos_read_table_norm_Re(const eos_t* eos);
double eos_read_table_drdp_T(const eos_t* eos, double r, double p);
double eos_read_table_drdT_p(const eos_t* eos, double r, double p, double T);
double eos_read_table_dhdp_T(const eos_t* eos, double r, double p, double T);
double eos_read_table_dhdT_p(const eos_t* eos, double r, double p, double T);
double eos_read_table_dhdp_r(const eos_t* eos, double r);
double eos_read_table_dhdr_p(const eos_t* eos, double r, double p);
double eos_read_table_partial_dpdr_repsilon(const eos_t* eos, double r, double epsilon);
double eos_read_table_partial_dpdepsilon_repsilon(const eos_t* eos, double r, double epsilon);
double eos_read_table_dpdre_repsilon(const eos_t* eos, double r, double epsilon);
double eos_read_table_dpdr_repsilonV2(const eos_t* eos, double r, double epsilon, double V2, double k);
double eos_read_table_partial_dTdr_repsilon(const eos_t* eos, double r, double epsilon);
double eos_read_table_partial_dTdepsilon_repsilon(const eos_t* eos, double r, double epsilon);
// Stops without a slot, and the stops of the lookups whose table the run
// does not have (the viscous tables of an inviscid run).
double eos_read_table_dpdr_T(const eos_t* eos, double r, double T);
double eos_read_table_depsdp_T(const eos_t* eos, double p, double T);
double eos_read_table_depsdT_p(const eos_t* eos, double p, double T);
double eos_read_table_Gruneisen(const eos_t* eos, double r, double epsilon);
double eos_read_table_no_norm(const eos_t* eos);
double eos_read_table_no_cp_pT(const eos_t* eos, double p, double T);
double eos_read_table_no_dTdr(const eos_t* eos, double r, double epsilon);
double eos_read_table_no_dTdepsilon(const eos_t* eos, double r, double epsilon);
