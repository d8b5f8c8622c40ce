#pragma once
// The "--system" types of the solid: the energy equation, the
// decomposition, the pyrolysis gas ("ablation.gas" and its other name
// "ablation.gas.typeI") and the grid movement, which without recession is
// accepted and makes no system.
#include <span>

#include "core/system_type.h"

std::span<const system_type_t> ablation_system_types();
