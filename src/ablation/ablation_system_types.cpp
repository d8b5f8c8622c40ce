#include "ablation/ablation_system_types.h"

#include "ablation/sys_ablation_decomposition.h"
#include "ablation/sys_ablation_energy_eq.h"
#include "ablation/sys_ablation_gas.h"
#include "ablation/sys_ablation_grid_movement.h"
#include "core/global_settings.h"
#include "core/parallel.h"

namespace {

// Without recession nothing moves: the line is accepted and makes no
// system. Either way the flow loop runs its finite-element sub-solve, which
// without a grid movement has nothing to do.
int without_recession(const system_type_t*, const char*)
{
  g_ablation_on_flow_ranks = 1;
  return g_recession == 1 ? -1 : 1;
}

constexpr int kFe = PARALLEL_SOLVER_FE;

// Each type has one system at most (its storage has fixed places); its
// constructor refuses a second one.
const system_type_t kTypes[] = {
    {"ablation.energy.eq", kFe, SYSTEM_PRE_NONE, "-ablation", sys_uns_ablation_energy_eq_ctor,
     sys_uns_ablation_energy_eq_install_boundary, sys_uns_ablation_energy_eq_install_march, nullptr, nullptr, nullptr},
    {"ablation.decomposition", kFe, SYSTEM_PRE_NONE, "-ablation", sys_uns_ablation_decomposition_ctor,
     sys_uns_ablation_decomposition_install_boundary, sys_uns_ablation_decomposition_install_march, nullptr, nullptr,
     nullptr},
    {"ablation.gas.typeI", kFe, SYSTEM_PRE_NONE, "-ablation", sys_uns_ablation_gas_typeI_ctor,
     sys_uns_ablation_gas_typeI_install_boundary, sys_uns_ablation_gas_typeI_install_march, nullptr, nullptr, nullptr},
    {"ablation.gas", kFe, SYSTEM_PRE_NONE, "-ablation", sys_uns_ablation_gas_typeI_ctor,
     sys_uns_ablation_gas_typeI_install_boundary, sys_uns_ablation_gas_typeI_install_march, nullptr, nullptr, nullptr},
    {"ablation.grid.movement", kFe, SYSTEM_PRE_AFTER_ANY, "-ablation", sys_uns_ablation_grid_movement_ctor,
     sys_uns_ablation_grid_movement_install_boundary, sys_uns_ablation_grid_movement_install_march, without_recession,
     nullptr, nullptr},
};

}  // namespace

std::span<const system_type_t> ablation_system_types() { return kTypes; }
