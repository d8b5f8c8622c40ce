/*
 * Keeps the named variables in one global array and evaluates them. var_add checks a definition,
 * copies its arrays, appends the record through the registry and binds the function for its kind,
 * so var_eval only has to pick the argument and call through the pointer. var_init must run before
 * the first var_add, and var_free releases the names, both arrays of each record and then the
 * array itself.
 */
#include "zone/var.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/global.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/registry_head.h"
#include "core/unique.h"

namespace {

global_array_t g_vars;

// The laws share one signature with the table so that they fit var_evaluate_f; they ignore the
// abscissae and read only their coefficients.
double eval_const(const var_array_t*, const var_array_t* c, double) { return c->data[0]; }
double eval_linear(const var_array_t*, const var_array_t* c, double a) { return c->data[0] + c->data[1] * a; }
double eval_sin(const var_array_t*, const var_array_t* c, double a)
{
  return c->data[0] + c->data[1] * std::sin(c->data[2] * a + c->data[3]);
}
double eval_cos(const var_array_t*, const var_array_t* c, double a)
{
  return c->data[0] + c->data[1] * std::cos(c->data[2] * a + c->data[3]);
}
double eval_tanh(const var_array_t*, const var_array_t* c, double a)
{
  return c->data[0] + c->data[1] * std::tanh(c->data[2] * a + c->data[3]);
}

// Scans for the first abscissa above a, which needs them in ascending order. With abscissae 0 and
// 2 and values 10 and 20, a = 0.5 gives 10 + 10 * 0.5 / 2 = 12.5. Where an abscissa repeats, the
// later value holds from that point on, and the zero-width interval is never divided by.
double eval_table(const var_array_t* x, const var_array_t* y, double a)
{
  const std::uint64_t n = x->count;
  if (a < x->data[0]) return y->data[0];
  for (std::uint64_t k = 1; k < n; ++k)
    if (a < x->data[k])
      return y->data[k - 1] + (y->data[k] - y->data[k - 1]) * (a - x->data[k - 1]) / (x->data[k] - x->data[k - 1]);
  return y->data[n - 1];
}

var_evaluate_f evaluator(int kind)
{
  switch (kind) {
    case VAR_CONST: return eval_const;
    case VAR_LINEAR: return eval_linear;
    case VAR_SIN: return eval_sin;
    case VAR_COS: return eval_cos;
    case VAR_TANH: return eval_tanh;
    case VAR_TABLE: return eval_table;
    default: return nullptr;
  }
}

// Overwrites the target without freeing it, so it must own nothing on entry. An empty source
// succeeds with a null pointer, which is what a law's abscissae become.
int copy_array(var_array_t* to, const double* from, std::uint64_t count)
{
  to->count = 0;
  to->data = nullptr;
  if (count == 0) return 1;
  const std::size_t bytes = sizeof(double) * count;
  to->data = static_cast<double*>(std::malloc(bytes));
  if (!to->data) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), bytes);
    return 0;
  }
  std::memcpy(to->data, from, bytes);
  to->count = count;
  return 1;
}

// Dependence on the iteration sets none of the flags, just like no dependence at all.
void set_flags(var_t* v)
{
  v->uses_time = v->argument == VAR_ARG_T;
  v->uses_space = v->argument == VAR_ARG_X || v->argument == VAR_ARG_Y || v->argument == VAR_ARG_Z;
  v->uses_x = v->argument == VAR_ARG_X;
  v->uses_y = v->argument == VAR_ARG_Y;
  v->uses_z = v->argument == VAR_ARG_Z;
}

bool complete(int kind, std::uint64_t abscissa_count, std::uint64_t value_count)
{
  // Tables are tested first because var_coefficient_count gives 0 for them as it does for an
  // unknown kind. A law may bring more values than it needs; the surplus is stored but not read.
  if (kind == VAR_TABLE) return abscissa_count >= 1 && abscissa_count == value_count;
  const int needed = var_coefficient_count(kind);
  return needed > 0 && value_count >= static_cast<std::uint64_t>(needed);
}

}  // namespace

int var_coefficient_count(int kind)
{
  switch (kind) {
    case VAR_CONST: return 1;
    case VAR_LINEAR: return 2;
    case VAR_SIN:
    case VAR_COS:
    case VAR_TANH: return 4;
    default: return 0;
  }
}

int var_init()
{
  global_array_setup(&g_vars, sizeof(var_t), 5);
  return 1;
}

void var_free()
{
  for (std::uint32_t i = 0; i < var_count(); ++i) {
    var_t* v = var_get(i);
    std::free(v->name);
    std::free(v->abscissae.data);
    std::free(v->values.data);
  }
  global_array_release(&g_vars);
}

std::uint32_t var_count() { return static_cast<std::uint32_t>(g_vars.count); }

var_t* var_get(std::uint32_t index) { return static_cast<var_t*>(global_array_at(&g_vars, index)); }

var_t* var_add(std::uint32_t id, const char* name, int kind, int argument, const double* abscissae,
               std::uint64_t abscissa_count, const double* values, std::uint64_t value_count)
{
  kavex_assert(complete(kind, abscissa_count, value_count));
  kavex_assert(argument >= VAR_ARG_X && argument <= VAR_ARG_NONE);
  var_t parsed{};
  // The record starts zeroed, so if the first copy fails the second pointer is still null and
  // freeing both is harmless.
  if (!copy_array(&parsed.abscissae, abscissae, abscissa_count) || !copy_array(&parsed.values, values, value_count)) {
    std::free(parsed.abscissae.data);
    std::free(parsed.values.data);
    return nullptr;
  }
  var_t* v = registry_append(&g_vars, id, UNIQUE_VAR, name, &parsed);
  // Until the append succeeds the copies belong to this function; afterwards var_free releases
  // them through the stored record.
  if (!v) {
    std::free(parsed.abscissae.data);
    std::free(parsed.values.data);
    return nullptr;
  }
  v->kind = kind;
  v->argument = argument;
  v->evaluate = evaluator(kind);
  set_flags(v);
  return v;
}

double var_eval(const var_t* v, double x, double y, double z, double t, double i)
{
  double a = 0.0;
  switch (v->argument) {
    case VAR_ARG_X: a = x; break;
    case VAR_ARG_Y: a = y; break;
    case VAR_ARG_Z: a = z; break;
    case VAR_ARG_T: a = t; break;
    case VAR_ARG_I: a = i; break;
    // VAR_ARG_NONE leaves the argument at 0, so a linear law yields c0 and a sine law c0 + c1
    // sin(c3).
    default: break;
  }
  return v->evaluate(&v->abscissae, &v->values, a);
}

int var_uses_time(const var_t* v) { return v->uses_time; }
int var_uses_space(const var_t* v) { return v->uses_space; }
int var_uses_x(const var_t* v) { return v->uses_x; }
int var_uses_y(const var_t* v) { return v->uses_y; }
int var_uses_z(const var_t* v) { return v->uses_z; }
