#pragma once
// The slots every flow system keeps (the mean flow, the equilibrium gas and
// the multi-component gas alike), so that code written for any of them reads
// density, momentum, energy, the expanded state, the gradients and the
// reconstructed face sides at the same slots. Cell and work slots share one
// numbering (zone/zone_slots.h); the gases' own blocks are in their headers.
#include <cstdint>

// ---- cell slots -----------------------------------------------------------------------------

// The conserved mean-flow state r, r u, r v, r w, r E; its first value
// is also the density work slot.
inline constexpr std::uint32_t ZONE_SLOT_Q = 7;
inline constexpr std::uint32_t ZONE_SLOT_R = ZONE_SLOT_Q;
inline constexpr std::uint32_t ZONE_SLOT_MU = 12;  // molecular viscosity

// Cell gradients, three components each (the velocity's: du/dx, du/dy,
// du/dz, then dv/dx ... dw/dz).
inline constexpr std::uint32_t ZONE_SLOT_GRAD_R = 13;
inline constexpr std::uint32_t ZONE_SLOT_GRAD_U = ZONE_SLOT_GRAD_R + 3;
inline constexpr std::uint32_t ZONE_SLOT_GRAD_V = ZONE_SLOT_GRAD_U + 3;
inline constexpr std::uint32_t ZONE_SLOT_GRAD_W = ZONE_SLOT_GRAD_V + 3;
inline constexpr std::uint32_t ZONE_SLOT_GRAD_P = ZONE_SLOT_GRAD_W + 3;
inline constexpr std::uint32_t ZONE_SLOT_GRAD_T = ZONE_SLOT_GRAD_P + 3;

// Limiter values of r, u, v, w, p.
inline constexpr std::uint32_t ZONE_SLOT_LIMITER = 334;

// The expanded state every kernel reads across faces: p, T, u, v, w, the
// total specific energy E and enthalpy H and the speed of sound c.
inline constexpr std::uint32_t ZONE_SLOT_EXPANDED = 516;
inline constexpr std::uint32_t ZONE_SLOT_P = ZONE_SLOT_EXPANDED;
inline constexpr std::uint32_t ZONE_SLOT_T = ZONE_SLOT_P + 1;
inline constexpr std::uint32_t ZONE_SLOT_U = ZONE_SLOT_P + 2;
inline constexpr std::uint32_t ZONE_SLOT_V = ZONE_SLOT_P + 3;
inline constexpr std::uint32_t ZONE_SLOT_W = ZONE_SLOT_P + 4;
inline constexpr std::uint32_t ZONE_SLOT_E = ZONE_SLOT_P + 5;
inline constexpr std::uint32_t ZONE_SLOT_H = ZONE_SLOT_P + 6;
inline constexpr std::uint32_t ZONE_SLOT_C = ZONE_SLOT_P + 7;
// The sum of the moving faces' normal grid fluxes of a cell.
inline constexpr std::uint32_t ZONE_SLOT_FACE_SUM = 530;

inline constexpr std::uint32_t ZONE_EXPANDED_VALUES = ZONE_SLOT_C - ZONE_SLOT_EXPANDED + 1;

static_assert(ZONE_SLOT_GRAD_U == 16 && ZONE_SLOT_GRAD_P == 25 && ZONE_SLOT_GRAD_T + 2 == 30);
static_assert(ZONE_SLOT_T == 517 && ZONE_SLOT_U == 518 && ZONE_SLOT_W == 520 && ZONE_SLOT_C == 523);
static_assert(ZONE_SLOT_Q + 5 <= ZONE_SLOT_MU && ZONE_SLOT_MU < ZONE_SLOT_GRAD_R);

// ---- face work slots ------------------------------------------------------------------------

// Per face, in the work-slot numbering: the face's eddy viscosity,
// turbulent heat conductivity and molecular viscosity, its grid velocity
// x, y, z, and the reconstructed states of its two sides. A side holds
// r, p, T, u, v, w, E, H, c, then k, omega, nu~ (system/sys_trb_slots.h),
// then one mass fraction per species (system/sys_mcg_slots.h); the second
// cell's side follows the first's at a fixed stride.
inline constexpr std::uint32_t ZONE_SLOT_FACE_MU_T = 858;
inline constexpr std::uint32_t ZONE_SLOT_FACE_K_T = ZONE_SLOT_FACE_MU_T + 1;
inline constexpr std::uint32_t ZONE_SLOT_FACE_MU = ZONE_SLOT_FACE_MU_T + 2;
inline constexpr std::uint32_t ZONE_SLOT_FACE_GRID_U = 862;
inline constexpr std::uint32_t ZONE_SLOT_FACE_LEFT = 865;
inline constexpr std::uint32_t ZONE_FACE_SIDE_STRIDE = 113;
inline constexpr std::uint32_t ZONE_SLOT_FACE_RIGHT = ZONE_SLOT_FACE_LEFT + ZONE_FACE_SIDE_STRIDE;

static_assert(ZONE_SLOT_FACE_MU == 860 && ZONE_SLOT_FACE_RIGHT == 978);

// ---- face slots -----------------------------------------------------------------------------

// The mass flux of the flow's convective flux through the face (per unit
// area along the normal), where a turbulence system carries its variables
// on it: the flow's convective kernels fill it when a system requested it.
inline constexpr std::uint32_t ZONE_FACE_MASS_FLUX = 8;

// ---- node slots -----------------------------------------------------------------------------

// The values averaged to the nodes: r, p, T, u, v, w.
inline constexpr std::uint32_t ZONE_NODE_R = 0;
inline constexpr std::uint32_t ZONE_NODE_P = 1;
inline constexpr std::uint32_t ZONE_NODE_T = 2;
inline constexpr std::uint32_t ZONE_NODE_U = 3;
inline constexpr std::uint32_t ZONE_NODE_V = 4;
inline constexpr std::uint32_t ZONE_NODE_W = 5;

inline constexpr std::uint32_t ZONE_NODE_VALUES = ZONE_NODE_W - ZONE_NODE_R + 1;
