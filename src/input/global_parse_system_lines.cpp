#include "input/global_parse_system_lines.h"

#include <cstring>
#include <string>
#include <vector>

#include "ablation/sys_ablation_energy_eq.h"
#include "bc/bc_mf_dispatch.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "models/sys_mf.h"
#include "solver/solver.h"

namespace {

inline constexpr const char* kKeyword = "--system";

// What the declaration of a type does until its model exists.
enum type_status_e : int {
  TYPE_BUILT = 0,       // the constructor runs
  TYPE_REFUSED = 1,     // message 12 naming the type
  TYPE_SA_PLANNED = 2,  // message 4: Spalart-Allmaras not implemented yet
};

enum precondition_e : int {
  PRE_NONE = 0,
  PRE_FIRST = 1,          // no system yet in the row
  PRE_FIRST_WALLFN = 2,   // first, and no wall-function condition declared
  PRE_AFTER_ANY = 3,      // some system already declared in row 0 or 1
};

struct system_type_t {
  const char* type;
  int row;
  precondition_e precondition;
  const char* model_word;
  type_status_e status;
  const char* requires_later;  // type that must follow (turbulent mean flows), or null
  const char* requires_text;
};

const system_type_t kTypes[] = {
    {"ideal.gas.mf.inviscid", 0, PRE_FIRST, "-inviscid", TYPE_BUILT, nullptr, nullptr},
    {"ideal.gas.mf.viscous", 0, PRE_FIRST, "-viscous", TYPE_BUILT, nullptr, nullptr},
    {"ideal.gas.mf.tnt", 0, PRE_FIRST, "-tnt", TYPE_BUILT, "turbulent.kw.tnt",
     "requires subsequent mean-flow tnt model system"},
    {"ideal.gas.mf.sst", 0, PRE_FIRST, "-sst", TYPE_BUILT, "turbulent.kw.sst",
     "requires subsequent mean-flow sst model system"},
    {"ideal.gas.mf.sa", 0, PRE_FIRST_WALLFN, "-sa", TYPE_SA_PLANNED, nullptr, nullptr},
    {"turbulent.kw.tnt", 0, PRE_NONE, "-tnt", TYPE_REFUSED, nullptr, nullptr},
    {"turbulent.kw.sst", 0, PRE_NONE, "-sst", TYPE_REFUSED, nullptr, nullptr},
    {"turbulent.kw.sst.sas", 0, PRE_NONE, "-sst.sas", TYPE_REFUSED, nullptr, nullptr},
    {"turbulent.sa", 0, PRE_NONE, "-sa", TYPE_SA_PLANNED, nullptr, nullptr},
    {"turbulent.sa.comp", 0, PRE_NONE, "-sa.comp", TYPE_SA_PLANNED, nullptr, nullptr},
    {"ablation.energy.eq", 1, PRE_NONE, "-ablation", TYPE_BUILT, nullptr, nullptr},
    {"ablation.decomposition", 1, PRE_NONE, "-ablation", TYPE_REFUSED, nullptr, nullptr},
    {"ablation.gas.typeI", 1, PRE_NONE, "-ablation", TYPE_REFUSED, nullptr, nullptr},
    {"ablation.gas", 1, PRE_NONE, "-ablation", TYPE_REFUSED, nullptr, nullptr},
    {"ablation.grid.movement", 1, PRE_AFTER_ANY, "-ablation", TYPE_REFUSED, nullptr, nullptr},
    {"eqb.inviscid", 0, PRE_FIRST, "-inviscid", TYPE_REFUSED, nullptr, nullptr},
    {"eqb.viscous", 0, PRE_FIRST, "-viscous", TYPE_REFUSED, nullptr, nullptr},
    {"eqb.tnt", 0, PRE_FIRST, "-tnt", TYPE_REFUSED, nullptr, nullptr},
    {"eqb.sst", 0, PRE_FIRST, "-sst", TYPE_REFUSED, nullptr, nullptr},
    {"eqb.sa", 0, PRE_FIRST_WALLFN, "-sa", TYPE_REFUSED, nullptr, nullptr},
    {"mcg.inviscid", 0, PRE_FIRST, "-inviscid", TYPE_REFUSED, nullptr, nullptr},
    {"mcg.viscous", 0, PRE_FIRST, "-viscous", TYPE_REFUSED, nullptr, nullptr},
    {"mcg.tnt", 0, PRE_FIRST, "-tnt", TYPE_REFUSED, nullptr, nullptr},
    {"mcg.sst", 0, PRE_FIRST, "-sst", TYPE_REFUSED, nullptr, nullptr},
    {"mcg.sa", 0, PRE_FIRST_WALLFN, "-sa", TYPE_REFUSED, nullptr, nullptr},
};

const system_type_t* find_type(const std::string& type)
{
  for (const system_type_t& t : kTypes)
    if (type == t.type) return &t;
  return nullptr;
}

int report(unsigned long code, const char* a, const char* b = nullptr)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, code, a, b);
  return 0;
}

int check_precondition(const system_type_t& t, const std::string& name)
{
  if (t.precondition == PRE_AFTER_ANY) {
    if (system_count(PARALLEL_SOLVER_FV) == 0 && system_count(PARALLEL_SOLVER_FE) == 0) return report(51, "");
    return 1;
  }
  if (t.precondition == PRE_NONE) return 1;
  const int list = t.row == 0 ? PARALLEL_SOLVER_FV : PARALLEL_SOLVER_FE;
  if (system_count(list) != 0) return report(51, "");
  if (t.precondition != PRE_FIRST_WALLFN) return 1;
  for (std::uint32_t k = 0; k < bc_count(); ++k) {
    const bc_t* bc = bc_get(k);
    if (bc->type == 2 || bc->type == 3) return report(53, name.c_str(), bc->name);
  }
  return 1;
}

// The types of the "--system" lines after `after` in g_lines.
bool declared_later(const char* after, const char* type)
{
  bool seen = false;
  for (const char* line : option_lines_of(kKeyword)) {
    if (line == after) {
      seen = true;
      continue;
    }
    if (!seen) continue;
    const std::vector<std::string> words = option_split_words(line);
    std::string last;
    for (std::size_t k = 1; k + 1 < words.size(); ++k)
      if (words[k] == "-type") last = words[k + 1];
    if (last == type || (std::strcmp(type, "turbulent.kw.sst") == 0 && last == "turbulent.kw.sst.sas")) return true;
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
  const system_type_t* t = find_type(type);
  if (!t) return report(3, "unsupported system");
  if (!check_precondition(*t, name)) return 0;
  if (std::strcmp(t->type, "ablation.grid.movement") == 0 && g_recession != 1) {
    g_ablation_on_flow_ranks = 1;
    return 1;
  }
  if (t->status == TYPE_SA_PLANNED)
    return option_error_reason(line, "Spalart-Allmaras turbulence model not implemented yet (planned for next release)");
  if (t->status == TYPE_REFUSED) return report(12, t->type);
  if (t->requires_later && !declared_later(source_line, t->requires_later))
    return option_error_reason(line, t->requires_text);
  args.emplace_back(t->model_word);
  const int row = t->row == 0 ? PARALLEL_SOLVER_FV : PARALLEL_SOLVER_FE;
  // The solid's energy equation has its own constructor and no flow ghosts.
  const bool solid = std::strcmp(t->type, "ablation.energy.eq") == 0;
  system_t* system = system_ctor(unique_next_id(), name.c_str(), row,
                                 solid ? sys_uns_ablation_energy_eq_ctor : sys_uns_compressible_fluid_mf_ctor, line, args);
  if (!system) return 0;
  if (!solid) bc_mf_install_dispatch(system);
  return 1;
}

}  // namespace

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
    g_system_viscous = type.back() == 'd' ? 0 : 1;
    if (type.compare(0, 3, "eqb") == 0) g_system_gas_kind = 1;
    if (type.compare(0, 3, "mcg") == 0) g_system_gas_kind = 2;
  }
  return 1;
}

int global_parse_system(const char* line) { return declare(line, line); }

int global_parse_system_lines(void*)
{
  return option_consume_lines(kKeyword, [](const char* line) { return declare(line, line) != 0; });
}
