#include "input/global_parse_eos_lines.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "ablation/eos_ablation.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/eos_mcg.h"
#include "gas/eos_table.h"
#include "gas/hype_table_create.h"
#include "gas/molecular.h"
#include "gas/molecular_table.h"
#include "core/global_settings.h"
#include "input/option_object.h"

namespace {

constexpr const char* kKeyword = "--equation.of.state";
constexpr const char* kUnknownMolecular = "unknown molecular";

constexpr const char* kIdealGas = "eos.ideal.gas";
constexpr const char* kAblation = "eos.ablation";
constexpr const char* kTable = "eos.table";
constexpr const char* kMcg = "eos.mcg";

// What the sub-options of the pass give; the type's parser reads the rest.
struct eos_line_t {
  option_object_t object;
  std::string type;
  bool has_type = false;
  std::int32_t molecular = -1;
};

// The registry index of the molecular model of this name, or -1.
std::int32_t molecular_index(const char* name)
{
  const unique_t* entry = unique_find_name(name);
  if (!entry || entry->kind != UNIQUE_MOLECULAR) return -1;
  return static_cast<std::int32_t>(entry->index);
}

int read_words(const char* line, eos_line_t* eos)
{
  option_reader_t reader(line);
  while (const char* word = reader.next()) {
    const int head = option_object_word(reader, word, &eos->object, false);
    if (head == 0) return 0;
    if (head == 1) continue;
    if (std::strcmp(word, "-type") == 0) {
      if (!reader.word(&eos->type, "missing type")) return 0;
      eos->has_type = true;
    } else if (std::strcmp(word, "-molecular") == 0) {
      const char* model = nullptr;
      if (!reader.word(&model, "missing molecular")) return 0;
      eos->molecular = molecular_index(model);
      if (eos->molecular < 0) return option_error_word(line, model, kUnknownMolecular);
    }
  }
  return 1;
}

using model_parse_f = int (*)(std::uint32_t id, const char* name, const char* line);

// The model an equation of state gets when its line names none, named after
// the equation of state ("~" + name + suffix): Sutherland's laws, or the
// tables of a tabulated gas. A model of that name made earlier is bound as it
// is; a model whose parser fails stops the line. The model never takes the
// id of the equation of state, which registers after it.
int default_model(const char* line, const std::string& eos_name, const char* suffix, std::uint32_t eos_id,
                  std::int32_t* index, model_parse_f parse = molecular_parse,
                  const char* type = "molecular.sutherland")
{
  const std::string model = "~" + eos_name + suffix;
  if (molecular_index(model.c_str()) < 0) {
    const std::string model_line = "--molecular -name " + model + " -type " + type;
    std::uint32_t id = unique_next_id();
    if (id == eos_id) id = unique_next_id();
    if (!parse(id, model.c_str(), model_line.c_str()) && parse != molecular_parse) return 0;
  }
  *index = molecular_index(model.c_str());
  if (*index < 0) return option_error_word(line, model.c_str(), kUnknownMolecular);
  return 1;
}

int parse_line(const char* line, void*)
{
  eos_line_t eos;
  if (!read_words(line, &eos)) return 0;
  std::uint32_t id = 0;
  if (!option_object_finish(line, eos.object, &id)) return 0;
  if (!eos.has_type) return option_error_reason(line, "missing type");
  const std::string& name = eos.object.name;

  if (eos.type == kIdealGas) {
    if (eos.molecular < 0 && !default_model(line, name, ".air@sutherland", id, &eos.molecular)) return 0;
    return eos_ideal_gas_parse(id, name.c_str(), eos.molecular, line);
  }
  if (eos.type == kAblation) {
    if (!default_model(line, name, ".gas", id, &eos.molecular)) return 0;
    if (!eos_ideal_gas_parse(id, name.c_str(), eos.molecular, line)) return 0;
    eos_get(static_cast<std::uint32_t>(eos_count() - 1))->print = eos_ablation_print;
    return 1;
  }
  if (eos.type == kTable) {
    // Tables made from an equation of state declared above come first.
    if (!hype_table_run_deferred()) return 0;
    if (eos.molecular < 0 && g_system_viscous == 1 &&
        !default_model(line, name, ".air@table", id, &eos.molecular, molecular_table_parse, "molecular.table"))
      return 0;
    return eos_table_parse(id, name.c_str(), eos.molecular, line);
  }
  if (eos.type == kMcg) return eos_mcg_parse(id, name.c_str(), eos.molecular, line);
  return option_error_reason(line, "unknown type");
}

}  // namespace

std::vector<const char*> global_eos_type_keywords() { return {kIdealGas, kAblation, kTable, kMcg}; }

int global_parse_eos_lines(void*)
{
  return option_consume_lines(kKeyword, parse_line, nullptr) && hype_table_run_deferred();
}
