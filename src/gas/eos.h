#pragma once
// Equations of state: the record every gas model fills, its 44 operation
// slots, the registry of the "--equation.of.state" objects and the "EOS"
// start-up table.
//
// Kernels never ask which model they talk to: they call a slot. Every slot
// takes the record first and then doubles only, and returns one double.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/kavex.h"

struct bc_param_t;
struct hype_table_t;
struct eos_t;

// One parameter of an equation-of-state line.
struct eos_param_t {
  double value;
  std::int32_t given;  // 1 when the line gave the value
};

enum eos_param_e : int {
  EOS_PARAM_REF_P = 0,       // reference pressure [Pa], "-ref.p"
  EOS_PARAM_REF_T = 1,       // reference temperature [K], "-ref.T"
  EOS_PARAM_REF_LENGTH = 2,  // reference length [m], "-ref.length"
  EOS_PARAM_GAMMA = 3,       // ratio of specific heats, "-gamma"
  EOS_PARAM_R = 4,           // gas constant [J/(kg K)], "-R"
  EOS_PARAM_5 = 5,
  EOS_PARAM_6 = 6,
  EOS_PARAM_7 = 7,
  EOS_PARAM_REF_MACH = 8,  // taken from the solve options when the free stream is bound
  EOS_PARAM_H_F = 9,       // formation enthalpy [J/kg], "-ref.formation.enthalpy"
  EOS_PARAM_COUNT = 10,
};

// Slot numbers. The comments give the arguments after the record.
enum eos_slot_e : int {
  EOS_SLOT_P = 0,                            // r, T
  EOS_SLOT_T = 1,                            // r, p
  EOS_SLOT_R = 2,                            // p, T
  EOS_SLOT_C_HV = 3,                         // H, V2
  EOS_SLOT_C_RPT = 4,                        // r, p, T
  EOS_SLOT_CP = 5,                           // r, p, T
  EOS_SLOT_CONSTANT = 6,                     // -
  EOS_SLOT_GAMMA = 7,                        // -
  EOS_SLOT_E = 8,                            // r, p, T, V2, k -> total energy per unit mass
  EOS_SLOT_H_RPE = 9,                        // r, p, e
  EOS_SLOT_P_RC = 10,                        // r, c
  EOS_SLOT_P_CONS = 11,                      // r, ru, rv, rw, rE, k
  EOS_SLOT_R_PTR = 12,                       // p, T, R
  EOS_SLOT_C_RPGAMMA = 13,                   // r, p, T, gamma
  EOS_SLOT_P_RTR = 14,                       // r, T, R
  EOS_SLOT_T_RPR = 15,                       // r, p, R
  EOS_SLOT_EPSILON_E = 16,                   // E, u, v, w, k
  EOS_SLOT_E_EPSILON = 17,                   // epsilon, V2, k
  EOS_SLOT_EPSILON_PT = 18,                  // p, T
  EOS_SLOT_CP_PT = 19,                       // p, T
  EOS_SLOT_P_REPSILON = 20,                  // r, epsilon
  EOS_SLOT_T_REPSILON = 21,                  // r, epsilon
  EOS_SLOT_C_REPSILON = 22,                  // r, epsilon
  EOS_SLOT_NORM_LENGTH = 23,                 // -
  EOS_SLOT_NORM_P = 24,                      // -
  EOS_SLOT_NORM_T = 25,                      // -
  EOS_SLOT_NORM_R = 26,                      // -
  EOS_SLOT_NORM_E = 27,                      // -
  EOS_SLOT_NORM_C = 28,                      // -
  EOS_SLOT_NORM_C2 = 29,                     // -
  EOS_SLOT_NORM_MU = 30,                     // -
  EOS_SLOT_NORM_RE = 31,                     // -
  EOS_SLOT_DRDP_T = 32,                      // r, p
  EOS_SLOT_DRDT_P = 33,                      // r, p, T
  EOS_SLOT_DHDP_T = 34,                      // r, p, T
  EOS_SLOT_DHDT_P = 35,                      // r, p, T
  EOS_SLOT_DHDP_R = 36,                      // r
  EOS_SLOT_DHDR_P = 37,                      // r, p
  EOS_SLOT_PARTIAL_DPDR_REPSILON = 38,       // r, epsilon
  EOS_SLOT_PARTIAL_DPDEPSILON_REPSILON = 39, // r, epsilon
  EOS_SLOT_DPDRE_REPSILON = 40,              // r, epsilon
  EOS_SLOT_DPDR_REPSILONV2 = 41,             // r, epsilon, V2, k
  EOS_SLOT_PARTIAL_DTDR_REPSILON = 42,       // r, epsilon
  EOS_SLOT_PARTIAL_DTDEPSILON_REPSILON = 43, // r, epsilon
  EOS_SLOT_COUNT = 44,
};

using eos_f0 = double (*)(const eos_t* eos);
using eos_f1 = double (*)(const eos_t* eos, double a);
using eos_f2 = double (*)(const eos_t* eos, double a, double b);
using eos_f3 = double (*)(const eos_t* eos, double a, double b, double c);
using eos_f4 = double (*)(const eos_t* eos, double a, double b, double c, double d);
using eos_f5 = double (*)(const eos_t* eos, double a, double b, double c, double d, double e);
using eos_f6 = double (*)(const eos_t* eos, double a, double b, double c, double d, double e, double f);

// Any slot function, stored with the slot it belongs to; eos_add gives it
// back its calling form.
using eos_fn_t = void (*)();
struct eos_slot_pair_t {
  eos_fn_t fn;
  std::int32_t slot;
};

template <typename F>
constexpr eos_slot_pair_t eos_pair(F fn, int slot)
{
  return eos_slot_pair_t{reinterpret_cast<eos_fn_t>(fn), slot};
}

using eos_print_f = int (*)(eos_t* eos, std::FILE* stream);
using eos_bind_f = int (*)(eos_t* eos, const bc_param_t* freestream);
using eos_slot_init_f = void (*)(eos_slot_pair_t pairs[EOS_SLOT_COUNT]);

inline constexpr int EOS_TABLE_LINKS = 12;

struct eos_t {
  char* name;
  std::uint32_t id;
  std::uint32_t index;
  std::int32_t molecular;  // index of the molecular transport model, -1 for none
  eos_param_t param[EOS_PARAM_COUNT];
  double R;
  double gamma;
  double cp;
  double h_f;
  // Reference factors.
  double inv_length;
  double inv_r;
  double inv_e;
  double inv_p;
  double inv_T;
  double inv_c;
  double inv_c2;
  double mu_factor;
  double r_over_mu;
  hype_table_t* table_link[EOS_TABLE_LINKS];
  eos_slot_init_f slot_init;

  eos_f2 p;
  eos_f2 T;
  eos_f2 r;
  eos_f2 cHV;
  eos_f3 cRPT;
  eos_f3 cp_fn;     // slot "cp"; named apart from the field cp
  eos_f0 constant;
  eos_f0 gamma_fn;  // slot "gamma"; named apart from the field gamma
  eos_f5 e;
  eos_f3 h_rpe;
  eos_f2 p_rc;
  eos_f6 p_cons;
  eos_f5 epsilon_E;
  eos_f3 E_epsilon;
  eos_f2 epsilon_pT;
  eos_f2 cp_pT;
  eos_f2 p_repsilon;
  eos_f2 T_repsilon;
  eos_f2 c_repsilon;
  eos_f3 r_pTR;
  eos_f4 c_rpgamma;
  eos_f3 p_rTR;
  eos_f3 T_rpR;
  eos_f2 drdp_T;
  eos_f3 drdT_p;
  eos_f3 dhdp_T;
  eos_f3 dhdT_p;
  eos_f1 dhdp_r;
  eos_f2 dhdr_p;
  eos_f2 partial_dpdr_repsilon;
  eos_f2 partial_dpdepsilon_repsilon;
  eos_f2 dpdre_repsilon;
  eos_f4 dpdr_repsilonV2;
  eos_f2 partial_dTdr_repsilon;
  eos_f2 partial_dTdepsilon_repsilon;
  eos_print_f print;
  eos_f0 norm_length;
  eos_f0 norm_p;
  eos_f0 norm_T;
  eos_f0 norm_r;
  eos_f0 norm_e;
  eos_f0 norm_c;
  eos_f0 norm_c2;
  eos_f0 norm_mu;
  eos_f0 norm_Re;
  eos_bind_f bind;
};

// The derivatives of the pressure in the conserved variables (r, r u, r v,
// r w, r E) from its partials P_r = dp/dr at constant epsilon and P_e =
// dp/d(epsilon) at constant r, at the state's r, epsilon, squared speed V2
// and turbulent kinetic energy k: dp/dr with the momenta and r E held, and
// dp/d(r E) with r and the momenta held.
inline double eos_dpdr_conserved(double P_r, double P_e, double r, double epsilon, double V2, double k)
{
  return P_r + P_e / r * (0.5 * V2 - epsilon - k);
}
inline double eos_dpdre_conserved(double P_e, double r) { return P_e / r; }

struct unique_t;

// One key of an "--equation.of.state" line of a closed-formula model: the
// parameter entry it sets, or -1 for a word whose value the input layer has
// read already (its value is skipped).
struct eos_line_key_t {
  const char* key;
  int entry;
  const char* missing;  // message 4 text when the value is missing
};

// Reads such a line into param (starting from the model's defaults); 1, or
// 0 after the message ("garbage after the end of the input ?" for any word
// that is not a key).
int eos_read_model_line(const char* line, const eos_line_key_t* keys, std::size_t key_count,
                        eos_param_t param[EOS_PARAM_COUNT]);
// Reads such a line into param (starting from the model's defaults), adds
// the record with the model's slots and hooks and binds it. Any word that is
// not a key is "garbage after the end of the input ?". 1, or 0 after the
// message; module names the model's source in the message of a failed add.
int eos_parse_model(std::uint32_t id, const char* name, std::int32_t molecular, const char* line,
                    const eos_line_key_t* keys, std::size_t key_count, eos_param_t param[EOS_PARAM_COUNT],
                    eos_slot_init_f slots, eos_print_f print, eos_bind_f bind, const char* module);

int eos_init();
int eos_count();
eos_t* eos_get(std::uint32_t i);  // pointers stay valid until the next eos_add
eos_t* eos_add(std::uint32_t id, const char* name, const eos_param_t param[EOS_PARAM_COUNT],
               const eos_slot_pair_t pairs[EOS_SLOT_COUNT], eos_print_f print, eos_bind_f bind);
int eos_set(eos_t* eos, const unique_t* entry, const eos_param_t param[EOS_PARAM_COUNT],
            const eos_slot_pair_t pairs[EOS_SLOT_COUNT], eos_print_f print, eos_bind_f bind);
int eos_print(std::FILE* stream);
// Help lines every gas model shares: "-name", and the reference length,
// pressure and temperature with the model's defaults.
void eos_help_name(std::FILE* f);
void eos_help_reference_values(std::FILE* f, double length, double p, double T);
int eos_bind_system(eos_t* eos, const bc_param_t* freestream);
void eos_dealloc();
void eos_clear_string(char** p);

// Positions of the per-cell value arrays in the table the hooks receive.
enum phys_value_e : int {
  PHYS_VALUE_R = 0,   // density
  PHYS_VALUE_P = 1,   // pressure
  PHYS_VALUE_T = 2,   // temperature
  PHYS_VALUE_RU = 3,  // momentum densities
  PHYS_VALUE_RV = 4,
  PHYS_VALUE_RW = 5,
  PHYS_VALUE_RE = 6,  // total energy per volume
  PHYS_VALUE_RK = 7,  // turbulent kinetic energy per volume (k-omega systems; 0 without)
  PHYS_VALUE_SPECIES = 10,  // species partial densities from here on
};

// Defaults of the cell-pressure, cell-cp and face-cp entries of the physics
// table (system/phys_table.h). values is the table of per-cell value arrays at the
// positions above.
double eos_cell_p_cons(const eos_t* eos, double* const* values, uint_t cell, double k);
double eos_cell_cp(const eos_t* eos, double* const* values, uint_t cell);
double eos_face_cp(const eos_t* eos, double* const* values, uint_t cell0, uint_t cell1);
