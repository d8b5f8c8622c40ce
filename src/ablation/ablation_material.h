#pragma once
// The named materials of ablating solids ("--material"): scalar
// properties, up to three decomposition components and six property tables
// (ablation/eos_ablation.h), in a registry whose records never move.
//
// A cluster that names its material keeps a copy of its own (made by
// ablation_material_copy through the cluster's material operations): the
// systems complete that copy at set-up (default tables, densities, fallback
// values) without touching the registered record; the copy shares the
// table values, which stay alive while any holder keeps them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ablation/eos_ablation.h"

inline constexpr std::uint32_t ABLATION_MAX_COMPONENTS = 3;

struct ablation_component_t {
  std::int32_t defined;
  double rv;       // virgin density [kg/m3]
  double rc;       // char density [kg/m3]
  double A;        // pre-exponential coefficient [1/s]
  double T;        // activation temperature [K]
  double T_react;  // temperature below which it does not react [K]
  double psi;      // density exponent
  double gamma;    // volume fraction
  std::int32_t decomposing;  // |rc / rv - 1| >= 1e-6
};

struct ablation_material_t {
  std::string name;
  std::uint32_t id = 0;
  std::uint32_t index = 0;
  double Ts = 0.0;  // initial temperature [K]
  std::int32_t Ts_given = 0;
  double Pg = 0.0;  // pyrolysis-gas pressure [Pa]
  std::int32_t Pg_given = 0;
  double kappa = 0.0;  // constant conductivity [W/(m K)]
  std::int32_t kappa_given = 0;
  // The density when a heat-capacity table gives cp(T), else the volumetric
  // heat capacity [J/(m3 K)] ("-rs" and "-rcp" both set it).
  double rho_cp_factor = 0.0;
  std::int32_t rho_cp_factor_given = 0;
  double vol_source = 0.0;  // [W/m3]
  std::int32_t vol_source_given = 0;
  double rho_virgin = 0.0;
  double rho_char = 0.0;
  double perm_virgin = 0.0;
  std::int32_t perm_virgin_given = 0;
  double perm_char = 0.0;
  std::int32_t perm_char_given = 0;
  double porosity_virgin = 0.0;
  std::int32_t porosity_virgin_given = 0;
  double porosity_char = 0.0;
  std::int32_t porosity_char_given = 0;
  std::int32_t pyrolysis = 0;
  // The scale of the pyrolysis-gas rows of the cluster holding this copy.
  double gas_scale = 1.0;
  std::uint32_t n_components = 0;
  ablation_component_t components[ABLATION_MAX_COMPONENTS] = {};
  eos_ablation_t tables;
};

// The empty registry; also installs the cluster material operations. 1.
int ablation_material_init();
std::uint32_t ablation_material_count();
// The material at index (below the count), or null.
ablation_material_t* ablation_material_get(std::uint32_t index);
// The registered material of that name, or null.
ablation_material_t* ablation_material_find(const char* name);
// Registers the parsed record under the name (unique kind 21, the name taken
// literally), then loads every table whose path is set: gas, B', virgin,
// char, conductivity, heat capacity. Null after the registry's message (a
// reserved name, a clash), message 6, or a table that could not be read
// (its reader's message): nothing stays registered then.
ablation_material_t* ablation_material_add(std::uint32_t id, const char* name, const ablation_material_t& parsed);
// Releases every material; the registry can be filled again.
void ablation_material_free();

// The bulk density of the virgin solid (sum of gamma rv (1 - porosity_virgin)
// over the components) and of the char.
double ablation_material_virgin_density(const ablation_material_t* m);
double ablation_material_char_density(const ablation_material_t* m);

// A cluster's own copy of a material and its release.
ablation_material_t* ablation_material_copy(const ablation_material_t* m);
void ablation_material_release_copy(ablation_material_t* m);

// A "-component" block of a line: keyword-value pairs up to "component.end"
// ("rv", "rc", "A", "T", "T.react", "psi", "gamma"), read through `next`
// (null at the end of the line). A value that is not a number is message 5
// ("not a number"), a value of 0 message 5 with the value and the keyword's
// "missing ..." text, a negative value (a volume fraction above 1) message 5
// with the keyword and what the value must be, an unknown keyword message 5 "unknown component
// token"; at "component.end" every keyword not given is reported, in that
// order, with "component.end". The component is then defined, decomposing
// when |rc / rv - 1| >= 1e-6. 1, or 0 after the messages.
int ablation_read_component(const char* line, const std::function<const char*()>& next, ablation_component_t* out);
// The decomposing components of a material first, each group in its order;
// the number of decomposing ones.
std::uint32_t ablation_material_sort_components(ablation_material_t* m);
// The number of decomposing components (they come first once sorted).
std::uint32_t ablation_material_decomposing(const ablation_material_t* m);
