#pragma once
// Molecular transport: the laminar viscosity mu [Pa s] and thermal
// conductivity ka [W/(m K)] of the gas, as named models ("--molecular")
// kept in one registry.
//
// The kind of a model (Sutherland coefficients, Sutherland reference state,
// polynomials, tables) is fixed by the operations its record holds, so a
// viscous kernel calls them without ever branching on the kind.
#include <cstdint>
#include <cstdio>

#include "core/kavex.h"

struct eos_t;
struct hype_table_t;
struct molecular_t;

struct molecular_param_t {
  double value;
  std::int32_t given;
};

enum molecular_param_e : int {
  MOLECULAR_CKA0 = 0,  // "-Ka0" .. "-Ka5": conductivity coefficients
  MOLECULAR_CMU0 = 6,  // "-Mu0" .. "-Mu5": viscosity coefficients
  MOLECULAR_ETA0 = 12,
  MOLECULAR_T0 = 13,
  MOLECULAR_C0 = 14,
  MOLECULAR_PRANDTL = 15,
  MOLECULAR_PARAM_COUNT = 16,
};

inline constexpr int MOLECULAR_TABLES = 12;

using molecular_mu_f = double (*)(const eos_t* eos, const molecular_t* m, double r, double p, double T);
using molecular_ka_f = double (*)(const eos_t* eos, const molecular_t* m, double r, double p, double T, double mu);
using molecular_pT_f = double (*)(const eos_t* eos, const molecular_t* m, double p, double T);
using molecular_print_f = int (*)(const molecular_t* m, std::FILE* stream);

struct molecular_t {
  char* name;
  std::uint32_t id;
  std::uint32_t index;
  molecular_param_t param[MOLECULAR_PARAM_COUNT];
  double cka[6];
  double cmu[6];
  double eta0;
  double t0;
  double c0;
  double prandtl;
  hype_table_t* tables[MOLECULAR_TABLES];  // bound by the tabulated form only
  molecular_mu_f mu;
  molecular_ka_f ka;
  molecular_pT_f mu_pT;
  molecular_pT_f ka_pT;
  molecular_print_f print;
};

// Presets of the parsers.
enum molecular_preset_e : int {
  MOLECULAR_PRESET_SUTHERLAND = 0,  // coefficient form for air, nothing given
  MOLECULAR_PRESET_REFERENCE = 1,   // the same values, reference form given
  MOLECULAR_PRESET_POLY_ZERO = 2,
  MOLECULAR_PRESET_POLY_A = 3,
  MOLECULAR_PRESET_POLY_B = 4,
  MOLECULAR_PRESET_TABLE = 5,
};
void molecular_preset(int preset, molecular_param_t param[MOLECULAR_PARAM_COUNT]);

// Registry.
int molecular_init();
std::uint32_t molecular_count();
molecular_t* molecular_get(std::uint32_t i);  // null outside the registry
molecular_t* molecular_get_by_name(const char* name);
molecular_t* molecular_add(std::uint32_t id, const char* name, const molecular_param_t param[MOLECULAR_PARAM_COUNT],
                           molecular_mu_f mu, molecular_ka_f ka, molecular_pT_f mu_pT, molecular_pT_f ka_pT,
                           molecular_print_f print);
void molecular_dealloc();
int molecular_print(std::FILE* stream);
int molecular_help(std::FILE* stream);
int molecular_help_polynomial(std::FILE* stream);
int molecular_help_poly_preset_a(std::FILE* stream);
int molecular_help_poly_preset_b(std::FILE* stream);

// Line parsers: 1 when the model was added.
int molecular_parse(std::uint32_t id, const char* name, const char* line);
int molecular_parse_air2(std::uint32_t id, const char* name, const char* line);
int molecular_parse_sutherland(std::uint32_t id, const char* name, const char* line, int preset);
int molecular_parse_polynomial(std::uint32_t id, const char* name, const char* line, int preset);
int molecular_parse_polynomial_zero(std::uint32_t id, const char* name, const char* line);
int molecular_parse_poly_preset_a(std::uint32_t id, const char* name, const char* line);
int molecular_parse_poly_preset_b(std::uint32_t id, const char* name, const char* line);

// Model operations.
double molecular_mu_sutherland(const eos_t* eos, const molecular_t* m, double r, double p, double T);
double molecular_ka_sutherland(const eos_t* eos, const molecular_t* m, double r, double p, double T, double mu);
double molecular_mu_reference(const eos_t* eos, const molecular_t* m, double r, double p, double T);
double molecular_ka_prandtl(const eos_t* eos, const molecular_t* m, double r, double p, double T, double mu);
double molecular_mu_poly0(const eos_t* eos, const molecular_t* m, double r, double p, double T);
double molecular_mu_poly1(const eos_t* eos, const molecular_t* m, double r, double p, double T);
double molecular_mu_poly2(const eos_t* eos, const molecular_t* m, double r, double p, double T);
double molecular_mu_poly3(const eos_t* eos, const molecular_t* m, double r, double p, double T);
double molecular_mu_poly4(const eos_t* eos, const molecular_t* m, double r, double p, double T);
double molecular_mu_poly5(const eos_t* eos, const molecular_t* m, double r, double p, double T);
double molecular_ka_poly0(const eos_t* eos, const molecular_t* m, double r, double p, double T, double mu);
double molecular_ka_poly1(const eos_t* eos, const molecular_t* m, double r, double p, double T, double mu);
double molecular_ka_poly2(const eos_t* eos, const molecular_t* m, double r, double p, double T, double mu);
double molecular_ka_poly3(const eos_t* eos, const molecular_t* m, double r, double p, double T, double mu);
double molecular_ka_poly4(const eos_t* eos, const molecular_t* m, double r, double p, double T, double mu);
double molecular_ka_poly5(const eos_t* eos, const molecular_t* m, double r, double p, double T, double mu);
double molecular_mu_pT(const eos_t* eos, const molecular_t* m, double p, double T);
double molecular_ka_pT(const eos_t* eos, const molecular_t* m, double p, double T);
int molecular_print_sutherland(const molecular_t* m, std::FILE* stream);
int molecular_print_reference(const molecular_t* m, std::FILE* stream);
int molecular_print_polynomial(const molecular_t* m, std::FILE* stream);

// Default viscosity hook of the physics table: the model's mu at an entity whose
// density, pressure and temperature are the first three value arrays.
double molecular_cell_mu(const eos_t* eos, const molecular_t* m, double* const* values, uint_t index);
