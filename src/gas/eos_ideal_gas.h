/*
 * Declares the functions that fill the slots of a perfect-gas record, with the parse, bind, print
 * and help entries of that model. Other gas models lean on them too: the tabulated gas and the
 * mixture start from eos_ideal_gas_defaults before reading their own line, and the mixture
 * installs the norm functions in its slots. The state forms in gas/eos_state.h compare a record's
 * slots with these addresses and, on a match, compute the formulas in line. A changed (r, epsilon)
 * formula must therefore be changed there as well, or kernels and slots would disagree.
 */
#pragma once
// The calorically perfect gas ("eos.ideal.gas"): constant gas constant R,
// constant ratio of specific heats gamma and an optional constant formation
// enthalpy h_f added to the internal energy. Without options it is air.
// Every one of its 44 slots is a closed formula.
#include <cstdint>
#include <cstdio>

#include "gas/eos.h"

inline constexpr double EOS_IDEAL_GAS_R_AIR = 287.22;
inline constexpr double EOS_IDEAL_GAS_GAMMA_AIR = 1.4;

int eos_ideal_gas_parse(std::uint32_t id, const char* name, std::int32_t molecular, const char* line);
int eos_ideal_gas_help(std::FILE* stream);
int eos_ideal_gas_print(eos_t* eos, std::FILE* stream);
int eos_ideal_gas_bind(eos_t* eos, const bc_param_t* freestream);
void eos_ideal_gas_slots(eos_slot_pair_t pairs[EOS_SLOT_COUNT]);
// Callers pass an uninitialised array and read the line's keys into it afterwards, so this has to
// set each parameter that a line may leave out.
void eos_ideal_gas_defaults(eos_param_t param[EOS_PARAM_COUNT]);
// The keys of a perfect-gas line ("-R", "-gamma", "-ref.length", "-ref.T",
// "-ref.p", "-ref.formation.enthalpy"; "-id", "-name", "-type" and
// "-molecular" with their values are passed over); the tabulated gas reads
// the same keys.
const eos_line_key_t* eos_ideal_gas_keys(std::size_t* count);

double eos_ideal_gas_p(const eos_t* eos, double r, double T);
double eos_ideal_gas_T(const eos_t* eos, double r, double p);
double eos_ideal_gas_r(const eos_t* eos, double p, double T);
double eos_ideal_gas_cHV(const eos_t* eos, double H, double V2);
double eos_ideal_gas_cRPT(const eos_t* eos, double r, double p, double T);
double eos_ideal_gas_cp(const eos_t* eos, double r, double p, double T);
double eos_ideal_gas_constant(const eos_t* eos);
double eos_ideal_gas_gamma(const eos_t* eos);
double eos_ideal_gas_e(const eos_t* eos, double r, double p, double T, double V2, double k);
double eos_ideal_gas_h_rpe(const eos_t* eos, double r, double p, double e);
double eos_ideal_gas_p_rc(const eos_t* eos, double r, double c);
double eos_ideal_gas_p_cons(const eos_t* eos, double r, double ru, double rv, double rw, double rE, double k);
double eos_ideal_gas_r_pTR(const eos_t* eos, double p, double T, double R);
double eos_ideal_gas_c_rpgamma(const eos_t* eos, double r, double p, double T, double gamma);
double eos_ideal_gas_p_rTR(const eos_t* eos, double r, double T, double R);
double eos_ideal_gas_T_rpR(const eos_t* eos, double r, double p, double R);
double eos_ideal_gas_epsilon_E(const eos_t* eos, double E, double u, double v, double w, double k);
double eos_ideal_gas_E_epsilon(const eos_t* eos, double epsilon, double V2, double k);
double eos_ideal_gas_epsilon_pT(const eos_t* eos, double p, double T);
double eos_ideal_gas_cp_pT(const eos_t* eos, double p, double T);
// p = (gamma - 1) r (epsilon - h_f): h_f comes off first because epsilon carries it.
double eos_ideal_gas_p_repsilon(const eos_t* eos, double r, double epsilon);
double eos_ideal_gas_T_repsilon(const eos_t* eos, double r, double epsilon);
// c = sqrt(gamma (gamma - 1) (epsilon - h_f)). For air with epsilon - h_f = 206798 J/kg,
// T_repsilon gives 0.4 * 206798 / 287.22 = 288 K and c is sqrt(1.4 * 0.4 * 206798) = 340.3 m/s.
double eos_ideal_gas_c_repsilon(const eos_t* eos, double r, double epsilon);
// This and the eight norm functions after it also serve mixture records, so they may rely only on
// fields that eos_mcg_bind fills too.
double eos_ideal_gas_norm_length(const eos_t* eos);
double eos_ideal_gas_norm_p(const eos_t* eos);
double eos_ideal_gas_norm_T(const eos_t* eos);
double eos_ideal_gas_norm_r(const eos_t* eos);
double eos_ideal_gas_norm_e(const eos_t* eos);
double eos_ideal_gas_norm_c(const eos_t* eos);
double eos_ideal_gas_norm_c2(const eos_t* eos);
double eos_ideal_gas_norm_mu(const eos_t* eos);
double eos_ideal_gas_norm_Re(const eos_t* eos);
double eos_ideal_gas_drdp_T(const eos_t* eos, double r, double p);
double eos_ideal_gas_drdT_p(const eos_t* eos, double r, double p, double T);
double eos_ideal_gas_dhdp_T(const eos_t* eos, double r, double p, double T);
double eos_ideal_gas_dhdT_p(const eos_t* eos, double r, double p, double T);
double eos_ideal_gas_dhdp_r(const eos_t* eos, double r);
double eos_ideal_gas_dhdr_p(const eos_t* eos, double r, double p);
// (gamma - 1) (epsilon - h_f), the slope at constant epsilon; its partner at constant r is (gamma
// - 1) r.
double eos_ideal_gas_partial_dpdr_repsilon(const eos_t* eos, double r, double epsilon);
double eos_ideal_gas_partial_dpdepsilon_repsilon(const eos_t* eos, double r, double epsilon);
double eos_ideal_gas_dpdre_repsilon(const eos_t* eos, double r, double epsilon);
double eos_ideal_gas_dpdr_repsilonV2(const eos_t* eos, double r, double epsilon, double V2, double k);
double eos_ideal_gas_partial_dTdr_repsilon(const eos_t* eos, double r, double epsilon);
double eos_ideal_gas_partial_dTdepsilon_repsilon(const eos_t* eos, double r, double epsilon);
