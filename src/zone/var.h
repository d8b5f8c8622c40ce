#pragma once
// Named variables ("--var"): scalar functions of one argument (a coordinate,
// the time, the iteration, or none): constants, linear, sine, cosine and
// hyperbolic-tangent laws, and piecewise-linear tables.
#include <cstdint>

enum var_kind_e : std::int32_t {
  VAR_CONST = 1,   // c0
  VAR_LINEAR = 2,  // c0 + c1 s
  VAR_SIN = 3,     // c0 + c1 sin(c2 s + c3)
  VAR_COS = 4,     // c0 + c1 cos(c2 s + c3)
  VAR_TANH = 5,    // c0 + c1 tanh(c2 s + c3)
  VAR_TABLE = 6,   // piecewise linear, clamped at both ends
};

enum var_argument_e : std::int32_t {
  VAR_ARG_X = 0,
  VAR_ARG_Y = 1,
  VAR_ARG_Z = 2,
  VAR_ARG_T = 3,
  VAR_ARG_I = 4,
  VAR_ARG_NONE = 5,
};

struct var_array_t {
  std::uint64_t count;
  double* data;
};

using var_evaluate_f = double (*)(const var_array_t* abscissae, const var_array_t* values, double argument);

struct var_t {
  char* name;
  std::uint32_t id;
  std::uint32_t index;
  std::int32_t kind;      // var_kind_e
  std::int32_t argument;  // var_argument_e
  var_array_t abscissae;  // the table's abscissae; empty for the laws
  var_array_t values;     // the coefficients, or the table's ordinates
  std::int32_t uses_time;
  std::int32_t uses_space;
  std::int32_t uses_x;
  std::int32_t uses_y;
  std::int32_t uses_z;
  var_evaluate_f evaluate;
};

// The number of values a law needs; a table needs at least one point.
int var_coefficient_count(int kind);

int var_init();
void var_free();
std::uint32_t var_count();
var_t* var_get(std::uint32_t index);

// Registers the name (kind UNIQUE_VAR) and appends a variable with copies of
// both arrays. The caller passes a complete definition: a known kind, its
// coefficients, or a table of at least one point. Returns the variable, or
// null after the registry's message (a taken name) or message 6.
var_t* var_add(std::uint32_t id, const char* name, int kind, int argument, const double* abscissae,
               std::uint64_t abscissa_count, const double* values, std::uint64_t value_count);

// The value at the argument the variable depends on (0 for none).
double var_eval(const var_t* var, double x, double y, double z, double t, double i);

int var_uses_time(const var_t* var);
int var_uses_space(const var_t* var);
int var_uses_x(const var_t* var);
int var_uses_y(const var_t* var);
int var_uses_z(const var_t* var);
