#pragma once
// The system types of the multi-component gas: "mcg.inviscid",
// "mcg.viscous", "mcg.tnt" and "mcg.sst" (the turbulent ones with their
// k-omega system on a later line), and "mcg.sa", refused with the
// Spalart-Allmaras message.
#include <span>

#include "core/system_type.h"

std::span<const system_type_t> bc_mcg_system_types();
