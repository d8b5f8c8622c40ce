/*
 * Answers the ablation calls with no model behind them: material start-up reports success, a
 * material lookup gives null, and the type table refuses its entries except grid movement without
 * recession, which declare_grid_movement accepts by setting a shared flag.
 */
#include "ablation/pending.h"

#include "core/global_settings.h"
#include "core/parallel.h"

int ablation_material_init() { return 1; }
void ablation_material_free() {}

ablation_material_t* ablation_material_find(const char*) { return nullptr; }

namespace {

int declare_grid_movement(const system_type_t* type, const char* line)
{
  // With recession on, the refusal's result is returned and the flow-rank flag stays untouched.
  if (g_recession == 1) return system_type_refuse_unbuilt(type, line);
  g_ablation_on_flow_ranks = 1;
  return 1;
}

constexpr int kFe = PARALLEL_SOLVER_FE;

const system_type_t kTypes[] = {
    system_type_unbuilt("ablation.energy.eq", kFe, SYSTEM_PRE_FIRST, "-ablation"),
    system_type_unbuilt("ablation.decomposition", kFe, SYSTEM_PRE_NONE, "-ablation"),
    system_type_unbuilt("ablation.gas.typeI", kFe, SYSTEM_PRE_NONE, "-ablation"),
    system_type_unbuilt("ablation.gas", kFe, SYSTEM_PRE_NONE, "-ablation"),
    system_type_unbuilt("ablation.grid.movement", kFe, SYSTEM_PRE_AFTER_ANY, "-ablation", declare_grid_movement),
};

}  // namespace

std::span<const system_type_t> ablation_pending_system_types() { return kTypes; }
