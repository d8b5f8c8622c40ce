/*
 * Connects the systems of the solid to the solver, the plot output and the system layer by
 * installing function hooks. Binding a plot item checks that the system keeping its value is
 * declared and then points the item at a node slot, a cell slot or a value computed at the node.
 * Computed items are evaluated from the cluster's material and the node slots. The check hook
 * refuses incomplete sets of systems, and start-up and shutdown reset the systems' state together
 * with the material registry.
 */
#include "ablation/ablation_register.h"

#include <cmath>
#include <string>

#include "ablation/ablation_material.h"
#include "ablation/ablation_slots.h"
#include "ablation/bc_ablation_energy_eq.h"
#include "ablation/eos_ablation.h"
#include "ablation/sys_ablation_decomposition.h"
#include "ablation/sys_ablation_energy_eq.h"
#include "ablation/sys_ablation_gas.h"
#include "ablation/sys_ablation_grid_movement.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "grid/cluster.h"
#include "output/plot_value.h"
#include "solver/solver.h"
#include "system/sys_uns_fe.h"
#include "system/sys_uns_flags.h"
#include "zone/zone.h"

namespace {

// The item codes of the solid: node values (49-51, 53-55), element values
// averaged to the nodes (58-60), values computed at the node (52, 56, 61,
// 62). A code is refused when the system that keeps it was not declared.
int bind_item(plot_variable_t* item, int)
{
  const int code = item->code;
  const bool decomposition = ablation_decomposition_declared(), gas = ablation_gas_declared();
  // Codes 51 to 56 and 61 need the decomposition; what is left over, such as 57 to 60 and 62,
  // needs the gas. Codes 49 and 50 pass without a test.
  const bool available = code == 49 || code == 50 || ((code >= 51 && code <= 56) || code == 61 ? decomposition : gas);
  if (!available) {
    const std::string text = "plot code " + std::to_string(code);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, item->text, text.c_str(),
               code >= 57 && code != 61 ? "needs an ablation.gas system" : "needs an ablation.decomposition system");
    return 0;
  }
  // The starting choice, which stays in force for codes 52, 56, 61 and 62; item_value has a case
  // for these.
  item->location = PLOT_LOCATION_DERIVED;
  if (code == 49 || code == 50 || code == 51 || (code >= 53 && code <= 55) || code == 57) {
    item->location = PLOT_LOCATION_NODE;
    // Codes 53 to 55 fall through to the component densities: 54 gives ABLATION_NODE_RHO + 1, slot
    // 123.
    item->node_slot = code == 49   ? ABLATION_NODE_T
                      : code == 50 ? ABLATION_NODE_HEAT_FLUX
                      : code == 51 ? ABLATION_NODE_SOLID_DENSITY
                      : code == 57 ? ABLATION_NODE_GAS_PRESSURE
                                   : ABLATION_NODE_RHO + static_cast<std::uint32_t>(code - 53);
  } else if (code >= 58 && code <= 60) {
    item->location = PLOT_LOCATION_CELL;
    // The three flux components lie in consecutive slots: code 59 gives 1479 + 1 = 1480.
    item->cell_slot = ABLATION_CELL_GAS_FLUX + code - 58;
  }
  return 1;
}

// A slot without storage reads as 0, so items can be evaluated when a system did not allocate its
// fields.
double node_slot(const zone_t* zone, std::uint32_t slot, std::uint32_t node)
{
  const zone_field_t f = zone->stack.node[slot];
  return f ? f[node] : 0.0;
}

// The normal char flow rate: the solid density times the mean recession
// rate of the node's receding boundary faces.
double char_flow(const zone_t* zone, std::uint32_t node)
{
  const zone_field_t rate = zone->stack.work[ABLATION_WORK_RECESSION];
  if (g_recession != 1 || !rate) return 0.0;
  const uns_grid_t& g = zone->grid.uns;
  const uns_node_t& n = g.node.data[node];
  const auto* words = static_cast<const std::uint64_t*>(zone->face_flags.data);
  double sum = 0.0, count = 0.0;
  for (std::uint32_t k = 0; k < n.node_face_count; ++k) {
    const std::uint32_t f = g.node_face.data[n.node_face_first + k];
    // Faces whose rate is 1e-10 or less in size stay out of the mean, so a resting wall that meets
    // a receding one at an edge does not dilute its rate.
    if (!(words[f] & FACE_FLAG_BOUNDARY) || !(std::fabs(rate[f]) > 1e-10)) continue;
    sum += rate[f];
    count += 1.0;
  }
  // The small term in the divisor makes a node without receding faces give 0 instead of 0 / 0.
  // Rates of 1e-4 and 3e-4 m/s at a density of 280 kg/m3 give 280 * 2e-4 = 0.056 kg/(m2 s).
  return node_slot(zone, ABLATION_NODE_SOLID_DENSITY, node) * sum / (count + 1e-10);
}

double item_value(const zone_worker_t* w, std::uint32_t node, const plot_variable_t& item)
{
  const zone_t* zone = w->zone;
  const ablation_material_t* m = ablation_material_of(w->cluster);
  if (!m) return 0.0;
  const double T = node_slot(zone, ABLATION_NODE_T, node);
  switch (item.code) {
    case 52: {
      // Sums the current component densities by volume fraction, without the porosity factor that
      // the material's virgin and char bulk densities carry.
      double solid = 0.0;
      for (std::uint32_t k = 0; k < m->n_components && k < ABLATION_MAX_COMPONENTS; ++k)
        solid += m->components[k].gamma * node_slot(zone, ABLATION_NODE_RHO + k, node);
      return solid;
    }
    case 56:
      return ablation_decomposition_enthalpy(m, T);
    case 61:
      return char_flow(zone, node);
    case 62:
      return m->tables.gas_table.loaded()
                 ? eos_ablation_gas_lookup(&m->tables, T, node_slot(zone, ABLATION_NODE_GAS_PRESSURE, node))
                 : 0.0;
    default:
      return 0.0;
  }
}

int decomposes(const cluster_t* cluster)
{
  const ablation_material_t* m = ablation_material_of(cluster);
  return m && m->pyrolysis == 1;
}

void free_tables()
{
  bc_ablation_energy_eq_free_bc_tables();
  eos_ablation_free_defaults();
}

void reset_systems()
{
  ablation_energy_reset();
  ablation_decomposition_reset();
  ablation_gas_reset();
  ablation_grid_movement_reset();
}

int refuse(const std::string& text)
{
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, text.c_str());
  return 0;
}

// The systems of the solid read each other's values: the decomposition the
// temperature, the gas the temperature and the decomposition's
// permeability and gas generation, the energy of a pyrolysing solid the
// gas pressure and mass flux. A missing companion is refused by name.
int check_companions()
{
  const bool energy = ablation_energy_settings().declared != 0, decomposition = ablation_decomposition_declared(),
             gas = ablation_gas_declared();
  if (decomposition && !energy) return refuse("ablation.decomposition needs an ablation.energy.eq system");
  if (gas && !energy) return refuse("ablation.gas needs an ablation.energy.eq system");
  if (gas && !decomposition) return refuse("ablation.gas needs an ablation.decomposition system");
  // A decomposition without a gas system is accepted as long as no finite-element cluster holds a
  // material with pyrolysis switched on.
  if (decomposition && !gas)
    for (std::uint32_t c = 0; c < cluster_count_of(PARALLEL_SOLVER_FE); ++c)
      if (const ablation_material_t* m = ablation_material_of(cluster_of(PARALLEL_SOLVER_FE, c)); m && m->pyrolysis == 1)
        return refuse("the pyrolysing material '" + m->name + "' needs an ablation.gas system");
  return 1;
}

// The cluster check is reached only when the companions are complete, because && stops at the
// first refusal.
int check() { return check_companions() && sys_uns_ablation_energy_eq_check_clusters(); }

}  // namespace

int ablation_init()
{
  reset_systems();
  return ablation_material_init();
}

void ablation_free()
{
  free_tables();
  ablation_material_free();
  reset_systems();
}

void ablation_register()
{
  // The reader of the wall files and free_tables are handed over as a pair: what the first loads,
  // the second releases, along with the default property tables.
  solver_bind_finite_element_hooks({check, bc_ablation_energy_eq_read_bc_tables, free_tables});
  plot_set_ablation_binder(bind_item);
  plot_set_ablation_value(item_value);
  sys_uns_fe_set_material_decomposes(decomposes);
}
