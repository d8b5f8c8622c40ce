/*
 * Declares one variable from each line, as a law with its coefficients or as a table of points.
 * parse_var_line offers each word first to the reader of the options that objects have in common
 * and then to read_type, gathering everything in a var_line_t. var_add is called only after the
 * id, the name and the presence of a type were checked, so a faulty line registers nothing.
 */
#include "input/global_parse_var_lines.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/option_parse.h"
#include "input/global_main_options.h"
#include "input/option_object.h"
#include "zone/var.h"

namespace {

constexpr char kTableEnd[] = "table.end";

struct var_line_t {
  option_object_t object;
  // 0 means that no "-type" was read, so no law may use 0 as its code.
  int kind = 0;
  int argument = VAR_ARG_NONE;
  // For a table the two vectors grow together, one entry per point. For other laws this one stays
  // empty and values holds the coefficients.
  std::vector<double> abscissae;
  std::vector<double> values;
};

// The law of a "-type" word: "const", or a law name and the letter of its
// argument ("sin.t").
bool decode_type(const std::string& type, int* kind, int* argument)
{
  if (type == "const") {
    *kind = VAR_CONST;
    return true;
  }
  struct law_t {
    const char* prefix;
    int kind;
  };
  const law_t laws[] = {{"linear.", VAR_LINEAR}, {"sin.", VAR_SIN},     {"cos.", VAR_COS},
                        {"tanh.", VAR_TANH},     {"table.", VAR_TABLE}};
  // The position of the letter becomes the argument code, so the order must agree with the codes
  // var_add expects. For "sin.t", n is 4 and 't' gives 3.
  const char* const letters = "xyzti";
  for (const auto& law : laws) {
    const std::size_t n = std::strlen(law.prefix);
    // Exactly one letter may follow the prefix: "sin." and "sin.tx" both fail.
    if (type.size() != n + 1 || type.compare(0, n, law.prefix) != 0) continue;
    const char* letter = std::strchr(letters, type[n]);
    if (!letter) return false;
    *kind = law.kind;
    *argument = static_cast<int>(letter - letters);
    return true;
  }
  return false;
}

// Reads pairs up to "table.end", which it consumes: "0 1 5 2 table.end" gives abscissae 0, 5 and
// values 1, 2. Equal neighbouring abscissae pass, and one point is enough.
int read_table(option_reader_t& words, var_line_t* var)
{
  for (;;) {
    const char* w = words.peek();
    if (!w) return option_error_reason(words.line(), "missing #");
    if (std::strcmp(w, kTableEnd) == 0) {
      words.next();
      break;
    }
    double x = 0.0, y = 0.0;
    if (!words.real(&x, "missing #")) return 0;
    // Interpolation looks for the first abscissa above the argument.
    if (!var->abscissae.empty() && x < var->abscissae.back())
      return option_error_word(words.line(), words.current(), "abscissae must be in ascending order");
    const char* second = words.peek();
    // Checked before reading, so an abscissa without its value is reported as missing and
    // "table.end" is never parsed as a number.
    if (!second || std::strcmp(second, kTableEnd) == 0) return option_error_reason(words.line(), "missing #");
    if (!words.real(&y, "missing #")) return 0;
    var->abscissae.push_back(x);
    var->values.push_back(y);
  }
  if (var->abscissae.empty()) return option_error_reason(words.line(), "table without points");
  return 1;
}

// "-type": a later "-type" replaces the whole definition.
int read_type(option_reader_t& words, var_line_t* var)
{
  const char* type = nullptr;
  if (!words.word(&type, "missing type")) return 0;
  int kind = 0, argument = var->argument;
  if (!decode_type(type, &kind, &argument)) return option_error_word(words.line(), type, "unknown type");
  var->kind = kind;
  var->argument = argument;
  var->abscissae.clear();
  var->values.clear();
  if (kind == VAR_TABLE) return read_table(words, var);
  for (int i = 0; i < var_coefficient_count(kind); ++i) {
    double c = 0.0;
    if (!words.real(&c, "missing #")) return 0;
    var->values.push_back(c);
  }
  return 1;
}

int parse_var_line(const char* line)
{
  option_reader_t words(line);
  if (!words.check_not_empty()) return 0;
  var_line_t var;
  while (const char* w = words.next()) {
    // 0 ends the line as an error and 1 means the word was used; another result leaves it to the
    // tests below.
    const int head = option_object_word(words, w, &var.object, false);
    if (head == 0) return 0;
    if (head == 1) continue;
    if (std::strcmp(w, "-type") == 0) {
      if (!read_type(words, &var)) return 0;
      continue;
    }
    return words.garbage(w);
  }
  std::uint32_t id = 0;
  if (!option_object_finish(line, var.object, &id)) return 0;
  if (var.kind == 0) return option_error_reason(line, "missing type");
  return var_add(id, var.object.name.c_str(), var.kind, var.argument, var.abscissae.data(), var.abscissae.size(),
                 var.values.data(), var.values.size())
             ? 1
             : 0;
}

}  // namespace

int global_parse_var_lines(void*)
{
  return option_consume_lines(g_kw_var, [](const char* line) { return parse_var_line(line); });
}
