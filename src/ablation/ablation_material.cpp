/*
 * Keeps the registry of ablation materials and prepares their records for use. Adding a material
 * copies the parsed record, loads its tables and then claims a name and index before the record
 * joins the list. Clusters get records of their own through the copy and release operations handed
 * over at initialisation. Component blocks are parsed into a local record that is passed on once
 * complete, and sorting moves the decomposing components to the front, the order on which their
 * count relies.
 */
#include "ablation/ablation_material.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/log.h"
#include "core/option_parse.h"
#include "core/unique.h"
#include "grid/cluster.h"

namespace {

// Records are owned one by one, so a pointer to a material stays valid
// while the registry grows.
std::vector<std::unique_ptr<ablation_material_t>> g_materials;

int out_of_memory(long line, std::size_t bytes)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, "ablation_material", line, bytes);
  return 0;
}

// The tables whose path is set, in the order gas, B', virgin, char,
// conductivity, heat capacity; 0 at the first that cannot be read.
int load_tables(eos_ablation_t* t)
{
  // An empty path means the table was not asked for; it is skipped and does not fail the load.
  auto wanted = [](const std::string& path) { return !path.empty(); };
  if (wanted(t->gas_table.path) && !eos_ablation_read_table_gas(t->gas_table.path.c_str(), &t->gas_table)) return 0;
  if (wanted(t->B_table.path) && !bc_ablation_energy_eq_read_table_B(t->B_table.path.c_str(), &t->B_table)) return 0;
  if (wanted(t->virgin_table.path) && !eos_ablation_read_table_solid(t->virgin_table.path.c_str(), &t->virgin_table))
    return 0;
  if (wanted(t->char_table.path) && !eos_ablation_read_table_solid(t->char_table.path.c_str(), &t->char_table))
    return 0;
  if (wanted(t->kappa_table.path) && !eos_ablation_read_table_1d(t->kappa_table.path.c_str(), &t->kappa_table))
    return 0;
  if (wanted(t->cp_table.path) && !eos_ablation_read_table_1d(t->cp_table.path.c_str(), &t->cp_table)) return 0;
  return 1;
}

// Weights the component densities by their volume fractions, then takes off the pore share.
// Fractions 0.5 and 0.5 with rv 300 and 1500 and a virgin porosity of 0.8 give 900 * 0.2 = 180.
// Without components the result is 0.
double bulk_density(const ablation_material_t* m, bool virgin)
{
  double sum = 0.0;
  for (std::uint32_t k = 0; k < m->n_components && k < ABLATION_MAX_COMPONENTS; ++k) {
    const ablation_component_t& c = m->components[k];
    sum += c.gamma * (virgin ? c.rv : c.rc);
  }
  return sum * (1.0 - (virgin ? m->porosity_virgin : m->porosity_char));
}

}  // namespace

int ablation_material_init()
{
  g_materials.clear();
  cluster_set_material_ops({ablation_material_copy, ablation_material_release_copy});
  return 1;
}

std::uint32_t ablation_material_count() { return static_cast<std::uint32_t>(g_materials.size()); }

ablation_material_t* ablation_material_get(std::uint32_t index)
{
  return index < g_materials.size() ? g_materials[index].get() : nullptr;
}

ablation_material_t* ablation_material_find(const char* name)
{
  if (!name) return nullptr;
  for (const auto& m : g_materials)
    if (m->name == name) return m.get();
  return nullptr;
}

ablation_material_t* ablation_material_add(std::uint32_t id, const char* name, const ablation_material_t& parsed)
{
  std::unique_ptr<ablation_material_t> m;
  try {
    m = std::make_unique<ablation_material_t>(parsed);
    // The slot is reserved before the name is claimed, so the push_back below cannot run out of
    // memory and leave a claimed name with no material behind it.
    g_materials.reserve(g_materials.size() + 1);
  } catch (const std::bad_alloc&) {
    out_of_memory(__LINE__, sizeof(ablation_material_t));
    return nullptr;
  }
  // A table that cannot be read fails the material before it is named.
  if (!load_tables(&m->tables)) return nullptr;
  // The present count is the index the record will have, since it is appended at the end.
  const unique_t* entry = unique_add(id, ablation_material_count(), UNIQUE_MATERIAL, name);
  if (!entry) return nullptr;
  m->name = entry->name;
  m->id = entry->id;
  m->index = entry->index;
  g_materials.push_back(std::move(m));
  return g_materials.back().get();
}

// Pointers obtained from get, find or add dangle after this; copies made for clusters are separate
// objects and live on.
void ablation_material_free() { g_materials.clear(); }

double ablation_material_virgin_density(const ablation_material_t* m) { return bulk_density(m, true); }
double ablation_material_char_density(const ablation_material_t* m) { return bulk_density(m, false); }

// The caller owns the result and gives it back through ablation_material_release_copy.
ablation_material_t* ablation_material_copy(const ablation_material_t* m)
{
  try {
    return new ablation_material_t(*m);
  } catch (const std::bad_alloc&) {
    out_of_memory(__LINE__, sizeof(ablation_material_t));
    return nullptr;
  }
}

void ablation_material_release_copy(ablation_material_t* m) { delete m; }

namespace {

// The seven values of a component block, in the order their absence is reported.
struct component_word_t {
  const char* keyword;
  double ablation_component_t::*field;
  const char* missing;
  option_range_e range;  // densities, rate constants and temperatures above 0; a volume fraction in (0, 1]
};
const component_word_t kComponentWords[] = {
    {"rv", &ablation_component_t::rv, "missing virgin density", OPTION_POSITIVE},
    {"rc", &ablation_component_t::rc, "missing char density", OPTION_POSITIVE},
    {"A", &ablation_component_t::A, "missing coefficient", OPTION_POSITIVE},
    {"T", &ablation_component_t::T, "missing activation energy [K]", OPTION_POSITIVE},
    {"T.react", &ablation_component_t::T_react, "missing min temperature for reaction [K]", OPTION_POSITIVE},
    {"psi", &ablation_component_t::psi, "missing density exponent", OPTION_POSITIVE},
    {"gamma", &ablation_component_t::gamma, "missing volume fraction", OPTION_SHARE},
};
// Also the length of the reader's flag array, which shares its index with the keyword table, so it
// must change together with the table's entries.
constexpr int kComponentValues = 7;

}  // namespace

int ablation_read_component(const char* line, const std::function<const char*()>& next, ablation_component_t* out)
{
  // Values collect in a local record, so a failed read leaves the caller's component as it was.
  ablation_component_t c{};
  bool given[kComponentValues] = {};
  for (;;) {
    const char* w = next();
    if (!w) return option_error_word(line, "-component", "missing component.end");
    if (std::strcmp(w, "component.end") == 0) break;
    int k = 0;
    while (k < kComponentValues && std::strcmp(w, kComponentWords[k].keyword) != 0) ++k;
    if (k == kComponentValues) return option_error_word(line, w, "unknown component token");
    const char* value = next();
    if (!value) return option_error_word(line, w, kComponentWords[k].missing);
    double x = 0.0;
    if (!option_parse_double(value, &x)) return option_error_not_number(line, value);
    // Tested ahead of the range check so that a zero gets the keyword's own text.
    if (x == 0.0) return option_error_word(line, value, kComponentWords[k].missing);
    if (!option_check_range(line, w, x, kComponentWords[k].range)) return 0;
    // A keyword given twice keeps its last value.
    c.*kComponentWords[k].field = x;
    given[k] = true;
  }
  bool complete = true;
  for (int k = 0; k < kComponentValues; ++k)
    if (!given[k]) {
      option_error_word(line, "component.end", kComponentWords[k].missing);
      complete = false;
    }
  if (!complete) return 0;
  // rv 300 and rc 180 give |0.6 - 1| = 0.4, so the component decomposes; equal densities give 0
  // and it does not. rv cannot be 0 here, as a zero value was refused above.
  c.decomposing = std::fabs(c.rc / c.rv - 1.0) >= 1e-6 ? 1 : 0;
  c.defined = 1;
  *out = c;
  return 1;
}

std::uint32_t ablation_material_sort_components(ablation_material_t* m)
{
  const std::uint32_t n = std::min(m->n_components, ABLATION_MAX_COMPONENTS);
  ablation_component_t sorted[ABLATION_MAX_COMPONENTS] = {};
  std::uint32_t k = 0;
  // One pass takes the decomposing components, the next the others, both in index order. Flags 0,
  // 1, 1 come out as 1, 1, 0 and the function returns 2.
  for (int decomposing = 1; decomposing >= 0; --decomposing)
    for (std::uint32_t i = 0; i < n; ++i)
      if ((m->components[i].decomposing == 1) == (decomposing == 1)) sorted[k++] = m->components[i];
  for (std::uint32_t i = 0; i < n; ++i) m->components[i] = sorted[i];
  return ablation_material_decomposing(m);
}

// Stops at the first component that does not decompose, so the list must be sorted first: flags 1,
// 0, 1 would count 1.
std::uint32_t ablation_material_decomposing(const ablation_material_t* m)
{
  std::uint32_t d = 0;
  while (d < m->n_components && d < ABLATION_MAX_COMPONENTS && m->components[d].decomposing == 1) ++d;
  return d;
}
