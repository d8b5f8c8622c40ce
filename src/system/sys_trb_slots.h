#pragma once
// The slots of the turbulence systems (k-omega and Spalart-Allmaras; one
// turbulence system per run), beside those of their flow system.
#include <cstdint>

#include "system/sys_flow_slots.h"

// ---- cell slots -----------------------------------------------------------------------------

// The conserved r k and r omega, the eddy viscosity, the wall values of
// the wall functions, the gradients of k, omega and nu~, the limiters of
// k, omega and nu~ and the realizability bound.
inline constexpr std::uint32_t ZONE_SLOT_RHO_K = 440;
inline constexpr std::uint32_t ZONE_SLOT_RHO_OMEGA = ZONE_SLOT_RHO_K + 1;
inline constexpr std::uint32_t ZONE_SLOT_RHO_NU = ZONE_SLOT_RHO_K + 2;  // rho nu~ of the Spalart-Allmaras model
inline constexpr std::uint32_t ZONE_SLOT_MU_T = 443;
inline constexpr std::uint32_t ZONE_SLOT_WALL_SHEAR = 444;
inline constexpr std::uint32_t ZONE_SLOT_WALL_HEAT_FLUX = ZONE_SLOT_WALL_SHEAR + 1;
inline constexpr std::uint32_t ZONE_SLOT_GRAD_K = 446;
inline constexpr std::uint32_t ZONE_SLOT_GRAD_OMEGA = ZONE_SLOT_GRAD_K + 3;
inline constexpr std::uint32_t ZONE_SLOT_GRAD_NU = ZONE_SLOT_GRAD_OMEGA + 3;
// The Spalart-Allmaras model's own gradient of the density (its sources
// read it; the flow's reconstruction keeps its own): the first triple of
// the block, the k-omega models' gradient of k (one turbulence system per
// run).
inline constexpr std::uint32_t ZONE_SLOT_TRB_GRAD_R = ZONE_SLOT_GRAD_K;
inline constexpr std::uint32_t ZONE_SLOT_TRB_LIMITER = ZONE_SLOT_GRAD_NU + 3;
inline constexpr std::uint32_t ZONE_SLOT_TRB_LIMITER_NU = ZONE_SLOT_TRB_LIMITER + 2;
inline constexpr std::uint32_t ZONE_SLOT_REALIZABILITY = ZONE_SLOT_TRB_LIMITER + 3;

// The k-omega system's variable sets, three slots apart (r k, r omega):
// right-hand side, increment, Jacobi set, Runge-Kutta start state, the
// two earlier physical time levels and the linear residual.
inline constexpr std::uint32_t ZONE_SLOT_TRB_RHS = 494;
inline constexpr std::uint32_t ZONE_SLOT_TRB_DQ = ZONE_SLOT_TRB_RHS + 3;
inline constexpr std::uint32_t ZONE_SLOT_TRB_JACOBI = ZONE_SLOT_TRB_DQ + 3;
inline constexpr std::uint32_t ZONE_SLOT_TRB_RKN = ZONE_SLOT_TRB_JACOBI + 3;
inline constexpr std::uint32_t ZONE_SLOT_TRB_DT0 = ZONE_SLOT_TRB_RKN + 3;
inline constexpr std::uint32_t ZONE_SLOT_TRB_DT1 = ZONE_SLOT_TRB_DT0 + 3;
inline constexpr std::uint32_t ZONE_SLOT_TRB_LINRES = ZONE_SLOT_TRB_DT1 + 3;

// The expanded turbulence variables k, omega, nu~.
inline constexpr std::uint32_t ZONE_SLOT_K = 527;
inline constexpr std::uint32_t ZONE_SLOT_OMEGA = ZONE_SLOT_K + 1;
inline constexpr std::uint32_t ZONE_SLOT_NU = ZONE_SLOT_K + 2;

static_assert(ZONE_SLOT_RHO_OMEGA == 441 && ZONE_SLOT_RHO_NU == 442 && ZONE_SLOT_WALL_HEAT_FLUX == 445);
static_assert(ZONE_SLOT_TRB_GRAD_R == 446 && ZONE_SLOT_TRB_LIMITER_NU == 457);
static_assert(ZONE_SLOT_GRAD_OMEGA == 449 && ZONE_SLOT_GRAD_NU == 452 && ZONE_SLOT_TRB_LIMITER == 455);
static_assert(ZONE_SLOT_REALIZABILITY == 458 && ZONE_SLOT_TRB_DT1 == 509 && ZONE_SLOT_NU == 529);

// ---- face work slots ------------------------------------------------------------------------

// k, omega, nu~ of each reconstructed face side, after the flow's values of
// the side (system/sys_flow_slots.h).
inline constexpr std::uint32_t ZONE_SLOT_FACE_TRB_LEFT = ZONE_SLOT_FACE_LEFT + 10;
inline constexpr std::uint32_t ZONE_SLOT_FACE_NU_LEFT = ZONE_SLOT_FACE_TRB_LEFT + 2;  // nu~ of the first cell's side
inline constexpr std::uint32_t ZONE_SLOT_FACE_TRB_RIGHT = ZONE_SLOT_FACE_TRB_LEFT + ZONE_FACE_SIDE_STRIDE;
inline constexpr std::uint32_t ZONE_SLOT_FACE_NU_RIGHT = ZONE_SLOT_FACE_NU_LEFT + ZONE_FACE_SIDE_STRIDE;

static_assert(ZONE_SLOT_FACE_TRB_LEFT == 875 && ZONE_SLOT_FACE_TRB_RIGHT == 988);
static_assert(ZONE_SLOT_FACE_NU_LEFT == 877 && ZONE_SLOT_FACE_NU_RIGHT == 990);

// ---- face slots -----------------------------------------------------------------------------

// The molecular and eddy viscosities of the face of a k-omega flow, where
// its turbulence system requested them: the flow's diffusive fluxes fill
// them, the turbulence system's diffusive fluxes of the same pass read
// them.
inline constexpr std::uint32_t ZONE_FACE_TRB_MU = 9;
inline constexpr std::uint32_t ZONE_FACE_TRB_MU_T = 10;

// ---- node slots -----------------------------------------------------------------------------

// k and omega of the k-omega systems.
inline constexpr std::uint32_t ZONE_NODE_K = 7;
inline constexpr std::uint32_t ZONE_NODE_OMEGA = 8;
// nu~ of the Spalart-Allmaras model.
inline constexpr std::uint32_t ZONE_NODE_NU = 9;
