#pragma once
// The equilibrium gas's own slots, beside the flow's (system/sys_flow_slots.h)
// and the five-equation sets (system/sys_mf_slots.h): the gradient of its
// internal energy, its expanded internal energy and the pressure's
// derivatives, and the internal energy at the nodes.
#include <cstdint>

#include "system/sys_flow_slots.h"

inline constexpr std::uint32_t ZONE_SLOT_GRAD_EPSILON = ZONE_SLOT_GRAD_T + 3;  // 31
// The internal energy per unit mass and the pressure's derivatives dp/dr
// (r u, r v, r w, r E held) and dp/d(r E) (r, r u, r v, r w held) that the
// expansion stores for the Jacobians, after the flow's expanded values.
inline constexpr std::uint32_t ZONE_SLOT_EPSILON = ZONE_SLOT_C + 1;
inline constexpr std::uint32_t ZONE_SLOT_DPDR = ZONE_SLOT_EPSILON + 1;
inline constexpr std::uint32_t ZONE_SLOT_DPDRE = ZONE_SLOT_EPSILON + 2;
inline constexpr std::uint32_t ZONE_NODE_EPSILON = 6;

// The expanded values: the mean flow's, then epsilon and the two pressure
// derivatives.
inline constexpr std::uint32_t ZONE_EQB_EXPANDED_VALUES = ZONE_SLOT_DPDRE - ZONE_SLOT_EXPANDED + 1;
// The node values: the mean flow's, then epsilon.
inline constexpr std::uint32_t ZONE_NODE_EQB_VALUES = ZONE_NODE_EPSILON - ZONE_NODE_R + 1;

static_assert(ZONE_SLOT_GRAD_EPSILON == 31 && ZONE_SLOT_EPSILON == 524 && ZONE_SLOT_DPDRE == 526);
