#pragma once
// The types of the perfect-gas mean flow: its constructor (models), its
// boundary dispatch (this layer) and its march operations, one entry per
// "--system" keyword. The program registers them at start-up.
#include <span>

#include "core/system_type.h"

std::span<const system_type_t> bc_mf_system_types();
