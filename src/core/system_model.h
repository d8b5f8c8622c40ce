#pragma once
// The model block of a system: what its constructor chose of the physics,
// for the readers outside the model (outputs, restarts, the gas tables and
// the model-independent kernels), which ask the system rather than the run.
#include <cstdint>

// The gas a flow system solves. The values are those the restart and the
// gas options use.
enum system_gas_e : std::int32_t {
  SYSTEM_GAS_NONE = -1,        // a system of no gas of its own (turbulence, a solid)
  SYSTEM_GAS_PERFECT = 0,      // the mean flow of a perfect gas
  SYSTEM_GAS_EQUILIBRIUM = 1,  // the equilibrium gas on property tables
  SYSTEM_GAS_MIXTURE = 2,      // the multi-component gas
};

struct system_model_t {
  system_gas_e gas = SYSTEM_GAS_NONE;  // the flow constructors set their own
};

// The gas of the run's flow systems: that of the last declared
// finite-volume system that solves one; the perfect gas when none does.
[[nodiscard]] system_gas_e system_flow_gas();
