/*
 * Handles the system option lines in two passes. global_scan_system_types only reads the type
 * words and leaves the lines in place, so that g_system_viscous and g_scanned_gas are known before
 * any system exists. global_parse_system_lines then consumes the lines, and declare builds one
 * system from each through system_ctor. The scan therefore has to run first. A new system is
 * checked against those already built and, through declared_later, against the lines still to
 * come.
 */
#include "input/global_parse_system_lines.h"

#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "core/system_type.h"
#include "core/unique.h"
#include "solver/solver.h"

namespace {

inline constexpr const char* kKeyword = "--system";

int report(unsigned long code, const char* a, const char* b = nullptr)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, code, a, b);
  return 0;
}

// The counts cover only the systems built so far, so the order of the lines decides the outcome.
// The last test walks the boundary list, which has to be filled beforehand.
int check_precondition(const system_type_t& t, const std::string& name)
{
  if (t.precondition == SYSTEM_PRE_AFTER_ANY) {
    if (system_count(PARALLEL_SOLVER_FV) == 0 && system_count(PARALLEL_SOLVER_FE) == 0) return report(51, "");
    return 1;
  }
  if (t.precondition == SYSTEM_PRE_NONE) return 1;
  if (system_count(t.row) != 0) return report(51, "");
  if (t.precondition != SYSTEM_PRE_FIRST_NO_WALL_FUNCTION) return 1;
  for (std::uint32_t k = 0; k < bc_count(); ++k) {
    const bc_t* bc = bc_get(k);
    if (bc->type == 2 || bc->type == 3) return report(53, name.c_str(), bc->name);
  }
  return 1;
}

// Whether a "--system" line after `after` in g_lines declares `type` or one
// of its refinements (the keyword followed by '.').
bool declared_later(const char* after, const char* type)
{
  const std::string required = type;
  bool seen = false;
  for (const char* line : option_lines_of(kKeyword)) {
    // Matched by address and not by text, so source_line must be the very pointer held in g_lines;
    // a copy would never be found.
    if (line == after) {
      seen = true;
      continue;
    }
    if (!seen) continue;
    const std::vector<std::string> words = option_split_words(line);
    std::string last;
    for (std::size_t k = 1; k + 1 < words.size(); ++k)
      if (words[k] == "-type") last = words[k + 1];
    if (last == required || last.rfind(required + ".", 0) == 0) return true;
  }
  return false;
}

int declare(const char* line, const char* source_line)
{
  const std::vector<std::string> words = option_split_words(line);
  if (words.empty()) return option_error(line);
  std::string type, name;
  bool has_type = false, has_name = false;
  std::vector<std::string> args;
  for (std::size_t k = 1; k < words.size(); ++k) {
    if (words[k] == "-type") {
      if (k + 1 >= words.size()) return option_error_reason(line, "missing type");
      type = words[++k];
      has_type = true;
    } else if (words[k] == "-name") {
      if (k + 1 >= words.size()) return option_error_reason(line, "missing name");
      name = words[++k];
      has_name = true;
    } else {
      args.push_back(words[k]);
    }
  }
  if (!has_type) return option_error_reason(line, "missing system type");
  if (!has_name) name = type;
  const system_type_t* t = system_type_find(type.c_str());
  if (!t) return report(3, "unsupported system");
  if (!check_precondition(*t, name)) return 0;
  if (!t->ctor) return t->refusal ? t->refusal(t, line) : system_type_refuse_unbuilt(t, line);
  if (t->refusal) {
    // A negative result means that the type is not declined and gets built; 0 or more is the final
    // answer for the line.
    const int declined = t->refusal(t, line);
    if (declined >= 0) return declined;
  }
  if (t->requires_later && !declared_later(source_line, t->requires_later))
    return option_error_reason(line, t->requires_text);
  // The model word of the type goes last, behind the words taken from the line.
  args.emplace_back(t->model_word);
  return system_ctor(unique_next_id(), name.c_str(), t, line, args) != nullptr;
}

}  // namespace

system_gas_e g_scanned_gas = SYSTEM_GAS_PERFECT;

int global_scan_system_types(void*)
{
  for (const char* line : option_lines_of(kKeyword)) {
    const std::vector<std::string> words = option_split_words(line);
    std::string type;
    bool has_type = false;
    for (std::size_t k = 1; k < words.size(); ++k) {
      if (words[k] != "-type") continue;
      if (k + 1 >= words.size()) return option_error_reason(line, "missing type");
      type = words[++k];
      has_type = true;
    }
    if (!has_type || type.empty()) return option_error_reason(line, "missing system type");
    // Each line overwrites g_system_viscous, so the last one decides, whereas g_scanned_gas
    // changes only on an "eqb" or "mcg" prefix. An empty type was refused above because back()
    // needs a character.
    g_system_viscous = type.back() == 'd' ? 0 : 1;
    if (type.compare(0, 3, "eqb") == 0) g_scanned_gas = SYSTEM_GAS_EQUILIBRIUM;
    if (type.compare(0, 3, "mcg") == 0) g_scanned_gas = SYSTEM_GAS_MIXTURE;
  }
  return 1;
}

int global_parse_system(const char* line) { return declare(line, line); }

int global_parse_system_lines(void*)
{
  return option_consume_lines(kKeyword, [](const char* line) { return declare(line, line) != 0; });
}
