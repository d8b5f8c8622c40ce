#pragma once
// The "--system" types of the solid: "ablation.energy.eq" is built; the
// decomposition, the pyrolysis gas and the grid movement are refused with
// message 12 until their models exist ("ablation.grid.movement" without
// recession is accepted as the coupling on the flow ranks, which the
// finite-volume set-up refuses).
#include <span>

#include "core/system_type.h"

std::span<const system_type_t> ablation_system_types();
