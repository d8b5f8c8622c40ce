#include "ablation/ablation_register.h"

#include <string>

#include "ablation/ablation_material.h"
#include "ablation/ablation_slots.h"
#include "ablation/bc_ablation_energy_eq.h"
#include "ablation/eos_ablation.h"
#include "ablation/sys_ablation_energy_eq.h"
#include "core/log.h"
#include "grid/cluster.h"
#include "output/plot_value.h"
#include "solver/solver.h"
#include "system/sys_uns_fe.h"

namespace {

// Codes 49 (temperature) and 50 (surface heat flux) are node values of the
// energy system; the other codes of the solid belong to systems not built.
int bind_item(plot_variable_t* item, int)
{
  if (item->code == 49 || item->code == 50) {
    item->location = PLOT_LOCATION_NODE;
    item->node_slot = item->code == 49 ? ABLATION_NODE_T : ABLATION_NODE_HEAT_FLUX;
    return 1;
  }
  const std::string code = "plot code " + std::to_string(item->code);
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, item->text, code.c_str(),
             "needs the ablation decomposition, gas or grid-movement system, which is not built");
  return 0;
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

}  // namespace

int ablation_init()
{
  ablation_energy_reset();
  return ablation_material_init();
}

void ablation_free()
{
  free_tables();
  ablation_material_free();
  ablation_energy_reset();
}

void ablation_register()
{
  solver_bind_finite_element_hooks(
      {sys_uns_ablation_energy_eq_check_clusters, bc_ablation_energy_eq_read_bc_tables, free_tables});
  plot_set_ablation_binder(bind_item);
  sys_uns_fe_set_material_decomposes(decomposes);
}
