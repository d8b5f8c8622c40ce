#pragma once
// The variable sets of the five-equation flow systems, the mean flow and the
// equilibrium gas (which has the same conserved set, system/sys_flow_slots.h),
// five slots each: right-hand side, linear residual, increment (the
// Gauss-Seidel set the sweeps write), the Jacobi set the sweeps read with
// "-implicit.jacobi", the Runge-Kutta start state and the two earlier
// physical time levels; the adaptive relaxation factors of the single pass
// and the shock sensor.
#include <cstdint>

inline constexpr std::uint32_t ZONE_SLOT_RHS = 459;
inline constexpr std::uint32_t ZONE_SLOT_LINRES = ZONE_SLOT_RHS + 5;
inline constexpr std::uint32_t ZONE_SLOT_DQ = ZONE_SLOT_LINRES + 5;
inline constexpr std::uint32_t ZONE_SLOT_JACOBI = ZONE_SLOT_DQ + 5;
inline constexpr std::uint32_t ZONE_SLOT_RKN = ZONE_SLOT_JACOBI + 5;
inline constexpr std::uint32_t ZONE_SLOT_DT0 = ZONE_SLOT_RKN + 5;
inline constexpr std::uint32_t ZONE_SLOT_DT1 = ZONE_SLOT_DT0 + 5;
inline constexpr std::uint32_t ZONE_SLOT_RELAX_MAP = 1482;
// A cell's shock sensor, the largest relative pressure jump to a neighbour
// where the cell is compressed (models/sys_mf_shock.h); the mean flow's HLLC
// faces read it in steady runs of the implicit marches.
inline constexpr std::uint32_t ZONE_SLOT_SHOCK = ZONE_SLOT_RELAX_MAP + 1;

static_assert(ZONE_SLOT_LINRES == 464 && ZONE_SLOT_DQ == 469 && ZONE_SLOT_JACOBI == 474);
static_assert(ZONE_SLOT_RKN == 479 && ZONE_SLOT_DT0 == 484 && ZONE_SLOT_DT1 + 5 == 494);
