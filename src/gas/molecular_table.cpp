/*
 * Parses the option line of a tabulated model and registers it with operations that interpolate in
 * pressure and temperature. molecular_table_parse requires both tables, adds the record, then
 * binds the tables to it, because the lookups read their table from the record. The density forms
 * forward to the record's p, T hooks.
 */
#include "gas/molecular_table.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "gas/hype_table.h"
#include "gas/hype_table_lookup.h"
#include "core/option_parse.h"

namespace {

struct model_key_t {
  const char* key;
  const char* missing;
};

// "-name" is recognised by its position, kKeys[1], so it must stay the second entry.
constexpr model_key_t kKeys[] = {{"-id", "missing id"}, {"-name", "missing name"}, {"-type", "missing type"}};

}  // namespace

int molecular_table_parse(std::uint32_t id, const char* name, const char* line)
{
  molecular_param_t param[MOLECULAR_PARAM_COUNT];
  molecular_preset(MOLECULAR_PRESET_TABLE, param);
  std::string model = name ? name : "";
  option_reader_t in(line);
  if (!in.check_not_empty()) return 0;
  while (const char* word = in.next()) {
    const model_key_t* key = nullptr;
    for (const model_key_t& k : kKeys)
      if (std::strcmp(word, k.key) == 0) key = &k;
    if (!key) return in.garbage(word);
    // Each key needs a value, but only that of "-name" is used; the last one given replaces the
    // name argument.
    std::string value;
    if (!in.word(&value, key->missing)) return 0;
    if (key == &kKeys[1]) model = value;
  }
  // A viscous run reads both tables at every face: they must be there.
  for (const char* table : {"mu.pT", "ka.pT"})
    if (!hype_table_get_by_name(table)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 64);
      return option_error_reason(line, table);
    }
  molecular_t* m = molecular_add(id, model.c_str(), param, molecular_table_mu, molecular_table_ka,
                                 molecular_table_mu_pT, molecular_table_ka_pT, molecular_table_print);
  if (!m) return 0;
  molecular_table_bind(m);
  return 1;
}

// Slots are indexed by the same kind as the name list. Clearing them all first leaves null
// wherever no table is bound.
void molecular_table_bind(molecular_t* m)
{
  hype_table_names_t* names = hype_table_names_new();
  for (hype_table_t*& t : m->tables) t = nullptr;
  for (int kind : {HYPE_MU_PT, HYPE_KA_PT})
    if (names) m->tables[kind] = hype_table_get_by_name(names->name[kind]);
  hype_table_names_free(names);
}

double molecular_table_mu(const eos_t* eos, const molecular_t* m, double, double p, double T)
{
  return m->mu_pT(eos, m, p, T);
}

double molecular_table_ka(const eos_t* eos, const molecular_t* m, double, double p, double T, double)
{
  return m->ka_pT(eos, m, p, T);
}

double molecular_table_mu_pT(const eos_t*, const molecular_t* m, double p, double T)
{
  return hype_table_interpolate_2d(m->tables[HYPE_MU_PT], p, T);
}

double molecular_table_ka_pT(const eos_t*, const molecular_t* m, double p, double T)
{
  return hype_table_interpolate_2d(m->tables[HYPE_KA_PT], p, T);
}

int molecular_table_print(const molecular_t*, std::FILE*) { return 1; }

// The caller frees the result with free(). Without d, c is ignored; ("x", "y", "z", "w") gives
// "x/y#w~z".
char* molecular_table_path(const char* a, const char* b, const char* c, const char* d)
{
  const std::string path = d ? std::string(a) + "/" + b + "#" + d + "~" + c : std::string(a) + "/" + b;
  return strdup(path.c_str());
}
