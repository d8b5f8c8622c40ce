/*
 * Turns each "--material" line into one registered ablation material. global_parse_material_line
 * walks the words once and fills a local ablation_material_t; read_word sends a word to a fixed
 * case or to a row of kReals or kPaths, and the shared reader moves past the values that belong to
 * it. Id and name are settled only after the last word, so they may stand anywhere on the line.
 * Registration comes last, so a line refused before it adds nothing.
 */
#include "input/global_parse_material_lines.h"

#include <cmath>
#include <cstring>
#include <string>

#include "ablation/ablation_material.h"
#include "core/option_parse.h"
#include "core/unique.h"
#include "input/global_main_options.h"

namespace {

// A real stored with its given flag.
struct real_option_t {
  const char* keyword;
  // Pointers to members let the one read_real fill whichever field a row names; value and given
  // are written as a pair.
  double ablation_material_t::*value;
  std::int32_t ablation_material_t::*given;
  const char* missing;
  option_range_e range;
};

// "-rs" and "-rcp" write the same field, so the later of the two on a line wins.
const real_option_t kReals[] = {
    {"-Ts", &ablation_material_t::Ts, &ablation_material_t::Ts_given, "missing temperature", OPTION_POSITIVE},
    {"-Pg", &ablation_material_t::Pg, &ablation_material_t::Pg_given, "missing pressure", OPTION_NOT_NEGATIVE},
    {"-kappa", &ablation_material_t::kappa, &ablation_material_t::kappa_given, "missing conductivity", OPTION_POSITIVE},
    {"-rs", &ablation_material_t::rho_cp_factor, &ablation_material_t::rho_cp_factor_given, "missing density", OPTION_POSITIVE},
    {"-rcp", &ablation_material_t::rho_cp_factor, &ablation_material_t::rho_cp_factor_given,
     "missing volumetric heat capacity", OPTION_POSITIVE},
    {"-vol.source", &ablation_material_t::vol_source, &ablation_material_t::vol_source_given,
     "missing volumetric source", OPTION_ANY},
    {"-perm.c", &ablation_material_t::perm_char, &ablation_material_t::perm_char_given, "missing char permeability",
     OPTION_POSITIVE},
    {"-perm.v", &ablation_material_t::perm_virgin, &ablation_material_t::perm_virgin_given,
     "missing virgin permeability", OPTION_POSITIVE},
    {"-porosity.c", &ablation_material_t::porosity_char, &ablation_material_t::porosity_char_given,
     "missing char porosity", OPTION_FRACTION},
    {"-porosity.v", &ablation_material_t::porosity_virgin, &ablation_material_t::porosity_virgin_given,
     "missing virgin porosity", OPTION_FRACTION},
};

// A table path and the flag it also sets.
enum path_effect_e { PATH_ONLY, PATH_PYROLYSIS, PATH_KAPPA };
struct path_option_t {
  const char* keyword;
  // A function, because the path lies inside a table inside tables, which a single pointer to
  // member cannot reach.
  std::string* (*field)(ablation_material_t* m);
  const char* missing;
  path_effect_e effect;
};

const path_option_t kPaths[] = {
    {"-virgin", [](ablation_material_t* m) { return &m->tables.virgin_table.path; }, "missing virgin properties",
     PATH_ONLY},
    {"-char", [](ablation_material_t* m) { return &m->tables.char_table.path; }, "missing char properties", PATH_ONLY},
    {"-Btable", [](ablation_material_t* m) { return &m->tables.B_table.path; }, "missing Btable properties", PATH_ONLY},
    {"-gas", [](ablation_material_t* m) { return &m->tables.gas_table.path; }, "missing gas properties",
     PATH_PYROLYSIS},
    {"-kappa.table", [](ablation_material_t* m) { return &m->tables.kappa_table.path; }, "missing table path",
     PATH_KAPPA},
    {"-cp.table", [](ablation_material_t* m) { return &m->tables.cp_table.path; }, "missing table path", PATH_ONLY},
};

int read_real(option_reader_t& words, const real_option_t& o, ablation_material_t* m)
{
  double x = 0.0;
  // The number stays in a local until it has passed its range, so a refused value reaches neither
  // the field nor its flag.
  if (!words.real(&x, o.missing) || !option_check_range(words.line(), o.keyword, x, o.range)) return 0;
  m->*o.value = x;
  m->*o.given = 1;
  return 1;
}

int read_path(option_reader_t& words, const path_option_t& o, ablation_material_t* m)
{
  const char* path = nullptr;
  if (!words.word(&path, o.missing)) return 0;
  // A length equal to EOS_ABLATION_PATH is already refused.
  if (std::strlen(path) >= EOS_ABLATION_PATH)
    return option_error_reason(words.line(), "file path too long (at most 4095 characters)");
  *o.field(m) = path;
  // "-gas" sets the flag that "-no.pyrolysis" clears, so the later of the two on the line decides.
  if (o.effect == PATH_PYROLYSIS) m->pyrolysis = 1;
  // A conductivity table counts as a given conductivity, even with no "-kappa" number on the line.
  if (o.effect == PATH_KAPPA) m->kappa_given = 1;
  return 1;
}

// "-component" ... "component.end".
int read_component(option_reader_t& words, ablation_material_t* m)
{
  // Tested before the block is read, which keeps the index n_components inside the array when the
  // component is stored.
  if (m->n_components >= ABLATION_MAX_COMPONENTS)
    return option_error_word(words.line(), "-component", "exceeded max number of components");
  ablation_component_t c{};
  // The block is read through the caller's own reader, so the loop over the line resumes behind
  // it. A block that fails leaves the material's component list as it was.
  if (!ablation_read_component(words.line(), [&words] { return words.next(); }, &c)) return 0;
  m->components[m->n_components++] = c;
  return 1;
}

// One word of the line and its values; 1 read, 0 failed.
int read_word(option_reader_t& words, const char* w, ablation_material_t* m, std::string* name, std::string* id)
{
  if (std::strcmp(w, "-name") == 0) return words.word(name, "missing name");
  if (std::strcmp(w, "-id") == 0) return words.word(id, "missing id");
  if (std::strcmp(w, "-component") == 0) return read_component(words, m);
  if (std::strcmp(w, "-no.pyrolysis") == 0) {
    m->pyrolysis = 0;
    return 1;
  }
  for (const real_option_t& o : kReals)
    if (std::strcmp(w, o.keyword) == 0) return read_real(words, o, m);
  for (const path_option_t& o : kPaths)
    if (std::strcmp(w, o.keyword) == 0) return read_path(words, o, m);
  return words.garbage(w);
}

}  // namespace

// Built from the tables that read_word searches, so a new row is listed without another edit. The
// two words pushed by hand have their own cases in read_word and must be kept in step with them.
std::vector<const char*> global_material_option_words()
{
  std::vector<const char*> words;
  for (const real_option_t& o : kReals) words.push_back(o.keyword);
  for (const path_option_t& o : kPaths) words.push_back(o.keyword);
  words.push_back("-component");
  words.push_back("-no.pyrolysis");
  return words;
}

int global_parse_material_line(const char* line)
{
  option_reader_t words(line);
  ablation_material_t m;
  std::string name, id_text;
  bool has_name = false, has_id = false;
  while (const char* w = words.next()) {
    // Compared before read_word, since that call moves the reader on to the values.
    const bool naming = std::strcmp(w, "-name") == 0, numbering = std::strcmp(w, "-id") == 0;
    if (!read_word(words, w, &m, &name, &id_text)) return 0;
    has_name = has_name || naming;
    has_id = has_id || numbering;
  }
  std::uint32_t id = 0;
  if (has_id) {
    long value = 0;
    // The range is checked in the wider type before narrowing: 4294967295 is accepted, while
    // 4294967296 would otherwise wrap to id 0.
    if (!option_parse_long(id_text.c_str(), &value) || value < 0 || value > static_cast<long>(UINT32_MAX))
      return option_error_not_number(line, id_text.c_str());
    id = static_cast<std::uint32_t>(value);
    if (unique_find_id(id)) return option_error_word(line, id_text.c_str(), "already been used");
  } else {
    id = unique_next_id();
  }
  if (!has_name) return option_error_reason(line, "missing name");
  if (unique_find_name(name.c_str())) return option_error_word(line, name.c_str(), "already been used");
  return ablation_material_add(id, name.c_str(), m) != nullptr;
}

int global_parse_material_lines(void*)
{
  return option_consume_lines(g_kw_material, [](const char* line) { return global_parse_material_line(line) != 0; });
}
