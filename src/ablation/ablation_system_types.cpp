#include "ablation/ablation_system_types.h"

#include "ablation/sys_ablation_energy_eq.h"
#include "core/global_settings.h"
#include "core/parallel.h"

namespace {

int declare_grid_movement(const system_type_t* type, const char* line)
{
  if (g_recession == 1) return system_type_refuse_unbuilt(type, line);
  g_ablation_on_flow_ranks = 1;
  return 1;
}

constexpr int kFe = PARALLEL_SOLVER_FE;

// The energy equation is the first system of the solid; its constructor
// refuses a second one with its own message.
const system_type_t kTypes[] = {
    {"ablation.energy.eq", kFe, SYSTEM_PRE_NONE, "-ablation", sys_uns_ablation_energy_eq_ctor,
     sys_uns_ablation_energy_eq_install_boundary, sys_uns_ablation_energy_eq_install_march, nullptr, nullptr, nullptr},
    system_type_unbuilt("ablation.decomposition", kFe, SYSTEM_PRE_NONE, "-ablation"),
    system_type_unbuilt("ablation.gas.typeI", kFe, SYSTEM_PRE_NONE, "-ablation"),
    system_type_unbuilt("ablation.gas", kFe, SYSTEM_PRE_NONE, "-ablation"),
    system_type_unbuilt("ablation.grid.movement", kFe, SYSTEM_PRE_AFTER_ANY, "-ablation", declare_grid_movement),
};

}  // namespace

std::span<const system_type_t> ablation_system_types() { return kTypes; }
