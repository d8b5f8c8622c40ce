#include "ablation/ablation_material.h"

#include <new>
#include <vector>

#include "core/log.h"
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
    g_materials.reserve(g_materials.size() + 1);
  } catch (const std::bad_alloc&) {
    out_of_memory(__LINE__, sizeof(ablation_material_t));
    return nullptr;
  }
  // A table that cannot be read fails the material before it is named.
  if (!load_tables(&m->tables)) return nullptr;
  const unique_t* entry = unique_add(id, ablation_material_count(), UNIQUE_MATERIAL, name);
  if (!entry) return nullptr;
  m->name = entry->name;
  m->id = entry->id;
  m->index = entry->index;
  g_materials.push_back(std::move(m));
  return g_materials.back().get();
}

void ablation_material_free() { g_materials.clear(); }

double ablation_material_virgin_density(const ablation_material_t* m) { return bulk_density(m, true); }
double ablation_material_char_density(const ablation_material_t* m) { return bulk_density(m, false); }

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
