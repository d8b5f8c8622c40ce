#pragma once
// The equation of state of the multi-component mixture ("eos.mcg"): an
// ideal-gas mixture whose properties follow the local composition, always
// mixture 0 (chemistry/mcg.h). Of the 44 slots it serves those that take
// the gas constant or gamma as an argument (12 to 15), the energy
// bookkeeping (9, 16, 17) and the reference factors (23 to 31); the others
// need a composition and are errors (message 12, NaN). The references are
// those of the set-up composition Y0 at the reference pressure and
// temperature, and inv_e is 1 / e_ref.
//
// The multi-component kernels work through the functions below: the
// temperature of a composition from its internal energy, the derivatives of
// T and p with respect to the conserved set (r u, r v, r w, r E, r_1 ..
// r_ns), and the cell hooks of the physics table.
#include <cstdint>
#include <cstdio>

#include "core/kavex.h"
#include "gas/eos.h"

struct mcg_t;
struct molecular_t;

// Needs mixture 0 (message 4 otherwise).
int eos_mcg_parse(std::uint32_t id, const char* name, std::int32_t molecular, const char* line);
int eos_mcg_print(eos_t* eos, std::FILE* stream);
int eos_mcg_bind(eos_t* eos, const bc_param_t* freestream);
void eos_mcg_slots(eos_slot_pair_t pairs[EOS_SLOT_COUNT]);
int eos_mcg_help(std::FILE* stream);
// 1 when the record is an "eos.mcg" one.
int eos_is_mcg(const eos_t* eos);

double eos_mcg_r_pTR(const eos_t* eos, double p, double T, double R);               // p / (R T)
double eos_mcg_c_rpgamma(const eos_t* eos, double r, double p, double T, double gamma);  // sqrt(gamma p / r)
double eos_mcg_p_rTR(const eos_t* eos, double r, double T, double R);               // r R T
double eos_mcg_T_rpR(const eos_t* eos, double r, double p, double R);               // p / (r R)
// The energy bookkeeping of a state (the mixture's energies carry their
// formation enthalpies, so there is no offset): total enthalpy H = E + p / r,
// internal energy eps = E - (u^2 + v^2 + w^2) / 2 - k of a total energy E and
// back, E = eps + q2 / 2 + k with q2 = u^2 + v^2 + w^2 (k the turbulent
// kinetic energy, 0 without a k-omega model).
double eos_mcg_h_rpe(const eos_t* eos, double r, double p, double E);
double eos_mcg_epsilon_E(const eos_t* eos, double E, double u, double v, double w, double k);
double eos_mcg_E_epsilon(const eos_t* eos, double eps, double q2, double k);

// The temperature whose internal energy at mass fractions Y is e [J/kg]:
// Newton from T0 = T_fs + (e - e(Y, T_fs)) / cv(Y, T_fs), T_fs the free-stream
// temperature, at most 100 steps to |dT| <= 1e-6 K. NaN when the iteration
// fails or ends at T <= 0, so that positivity checks reject the state. The
// record is not read (may be null).
double eos_mcg_T_from_e(const eos_t* eos, const double* Y, double e);
// The same with the number of Newton steps taken.
double eos_mcg_T_from_e_counted(const double* Y, double e, std::uint64_t* steps);

// dT/dQ: out[0..2] = -(u, v, w) a, out[3] = a, out[4+s] = (V2/2 - e_s) a,
// a = 1 / (r cv).
void eos_mcg_dTdU(const mcg_t* gas, const double* Y, double* out, double r, double u, double v, double w, double T);
// dp/dQ: -(g-1)(u, v, w), g-1, then (g-1)(V2/2 - e_s) + R_s T; r is not used.
void eos_mcg_dpdU(const mcg_t* gas, const double* Y, double* out, double r, double u, double v, double w, double T);

// The physics-table entries 0 to 3 of the multi-component system. The per-cell
// values hold the species partial densities from PHYS_VALUE_SPECIES on; the
// mass fractions are r_s / sum r_s.
double eos_mcg_cell_p_cons(const eos_t* eos, double* const* values, uint_t cell, double k);
double eos_mcg_cell_cp(const eos_t* eos, double* const* values, uint_t cell);
double eos_mcg_face_cp(const eos_t* eos, double* const* values, uint_t cell0, uint_t cell1);
double molecular_mcg_mu(const eos_t* eos, const molecular_t* m, double* const* values, uint_t cell);
