#pragma once
// The storage of the multi-component system: what it keeps per cell and per
// node, by name, beside the slots every flow system keeps
// (system/sys_flow_slots.h). A zone has one table
// of cell slots, which holds both the packed state of the system and its
// expanded values:
//
//   MCG_CELL_RHO                  density r = sum of the partial densities (one
//                                 array of its own, rewritten by every expansion)
//   MCG_CELL_MU                   molecular viscosity (viscous models)
//   MCG_CELL_P ... MCG_CELL_C     p, T, u, v, w, E, H, c (the expanded values)
//   MCG_CELL_K                    the turbulent kinetic energy per unit mass that a
//                                 k-omega system keeps (absent without one)
//   MCG_CELL_GRID                 grid-motion value of the cell (moving grids)
//   MCG_CELL_Y + s                mass fraction of species s
//   MCG_CELL_TIME_SPLIT_RATE + s  stored time-split rate of species s [1/s]
//   MCG_SLOT_Q ... + 3 + ns       the conserved set: r u, r v, r w, r E, then the
//                                 partial densities r_s (one block, 4 + ns per cell)
//   MCG_SLOT_RHS and the sets     right-hand side, linear residual, increments,
//   after it                      stage start and the two earlier time levels, each
//                                 4 + ns wide
//
// The generic slots of the flow state, MCG_CELL_RU .. MCG_CELL_RE, share the
// first four arrays of the conserved set, so that code written for any flow
// system reads density, momentum and energy at the same slots.
//
// Gradients (reconstruction and viscous fluxes) are x, y, z side by side: the
// gradient of u at MCG_GRAD_U .. + 2, of v and w after it, of p and of T at
// their own three, of the partial density of species s at
// MCG_GRAD_SPECIES + 3 s .. + 2, and of the density (their sum) at
// MCG_GRAD_R .. + 2. Limiter values: r, u, v, w, p at MCG_LIMITER_R .. + 4,
// and the one value of all mass fractions at MCG_LIMITER_Y.
//
// Node values (node table): r, p, T, u, v, w at MCG_NODE_R .. MCG_NODE_W and
// the partial density of species s at MCG_NODE_SPECIES + s.
#include <cstdint>

#include "core/solver_state.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"

// ---- the species blocks, room for 100 species each ------------------------------------------

// The gradients of the partial densities, three per species (x, y, z side
// by side), and the limiter value of the mass fractions (one for all).
inline constexpr std::uint32_t ZONE_SLOT_GRAD_SPECIES = 34;
inline constexpr std::uint32_t ZONE_SLOT_LIMITER_SPECIES = 340;
// Species s: its mass fraction and its time-split rate [1/s].
inline constexpr std::uint32_t ZONE_SLOT_Y = ZONE_SLOT_FACE_SUM + 1;
inline constexpr std::uint32_t ZONE_SLOT_TIME_SPLIT_RATE = 636;
// The variable sets: right-hand side, linear residual, increment, Jacobi
// set, stage start state and the two earlier physical time levels.
inline constexpr std::uint32_t ZONE_SLOT_MCG_RHS = 737;
inline constexpr std::uint32_t ZONE_SLOT_MCG_LINRES = ZONE_SLOT_MCG_RHS + 105;
inline constexpr std::uint32_t ZONE_SLOT_MCG_DQ = ZONE_SLOT_MCG_LINRES + 105;
inline constexpr std::uint32_t ZONE_SLOT_MCG_JACOBI = ZONE_SLOT_MCG_DQ + 105;
inline constexpr std::uint32_t ZONE_SLOT_MCG_RKN = ZONE_SLOT_MCG_JACOBI + 105;
inline constexpr std::uint32_t ZONE_SLOT_MCG_DT0 = ZONE_SLOT_MCG_RKN + 105;
inline constexpr std::uint32_t ZONE_SLOT_MCG_DT1 = ZONE_SLOT_MCG_DT0 + 105;
// The conserved set r u, r v, r w, r E, r_1 .. r_ns; the last slots of the
// table (the slots of the mean flow's state are shared with its first
// four, and its mass fractions sit at ZONE_SLOT_Y).
inline constexpr std::uint32_t ZONE_SLOT_MCG_Q = 1484;
// The mass fraction of each species on the reconstructed face sides,
// after the turbulence variables of the side.
inline constexpr std::uint32_t ZONE_SLOT_FACE_Y_LEFT = ZONE_SLOT_FACE_TRB_LEFT + 3;
inline constexpr std::uint32_t ZONE_SLOT_FACE_Y_RIGHT = ZONE_SLOT_FACE_Y_LEFT + ZONE_FACE_SIDE_STRIDE;
// The partial densities at the nodes, one per species.
inline constexpr std::uint32_t ZONE_NODE_SPECIES = 10;

static_assert(ZONE_SLOT_Y == 531 && ZONE_SLOT_FACE_Y_LEFT == 878 && ZONE_SLOT_FACE_Y_RIGHT == 991);
static_assert(ZONE_SLOT_MCG_Q + 104 == SOLVER_CELL_SLOTS);

inline constexpr std::uint32_t MCG_SPECIES_LIMIT = 100;
inline constexpr std::uint32_t MCG_EQUATIONS_LIMIT = 4 + MCG_SPECIES_LIMIT;

inline constexpr std::uint32_t MCG_CELL_RHO = ZONE_SLOT_R;
inline constexpr std::uint32_t MCG_CELL_RU = ZONE_SLOT_Q + 1;  // r u, r v, r w, r E: the conserved set's first four
inline constexpr std::uint32_t MCG_CELL_RE = ZONE_SLOT_Q + 4;
inline constexpr std::uint32_t MCG_CELL_MU = ZONE_SLOT_MU;
inline constexpr std::uint32_t MCG_GRAD_U = ZONE_SLOT_GRAD_U;  // du/dx, du/dy, du/dz, dv/dx ... dw/dz
inline constexpr std::uint32_t MCG_GRAD_P = ZONE_SLOT_GRAD_P;
inline constexpr std::uint32_t MCG_GRAD_T = ZONE_SLOT_GRAD_T;
inline constexpr std::uint32_t MCG_GRAD_SPECIES = ZONE_SLOT_GRAD_SPECIES;
inline constexpr std::uint32_t MCG_GRAD_R = ZONE_SLOT_GRAD_R;
inline constexpr std::uint32_t MCG_LIMITER_R = ZONE_SLOT_LIMITER;
inline constexpr std::uint32_t MCG_LIMITER_U = ZONE_SLOT_LIMITER + 1;  // u, v, w, p
inline constexpr std::uint32_t MCG_LIMITER_P = ZONE_SLOT_LIMITER + 4;
inline constexpr std::uint32_t MCG_LIMITER_Y = ZONE_SLOT_LIMITER_SPECIES;
inline constexpr std::uint32_t MCG_CELL_P = ZONE_SLOT_P;
inline constexpr std::uint32_t MCG_CELL_T = ZONE_SLOT_T;
inline constexpr std::uint32_t MCG_CELL_U = ZONE_SLOT_U;  // u, v, w
inline constexpr std::uint32_t MCG_CELL_E = ZONE_SLOT_E;  // total energy per unit mass
inline constexpr std::uint32_t MCG_CELL_H = ZONE_SLOT_H;  // total enthalpy per unit mass
inline constexpr std::uint32_t MCG_CELL_C = ZONE_SLOT_C;  // speed of sound
// The internal energy per unit mass, in state records only (the free
// stream's and the boundary conditions'); no cell keeps it.
inline constexpr std::uint32_t MCG_CELL_INTERNAL_ENERGY = ZONE_SLOT_C + 1;
inline constexpr std::uint32_t MCG_CELL_K = ZONE_SLOT_K;  // the k-omega system's turbulent kinetic energy per unit mass
inline constexpr std::uint32_t MCG_CELL_GRID = ZONE_SLOT_FACE_SUM;
inline constexpr std::uint32_t MCG_CELL_Y = ZONE_SLOT_Y;  // mass fraction of species s at MCG_CELL_Y + s
inline constexpr std::uint32_t MCG_CELL_TIME_SPLIT_RATE = ZONE_SLOT_TIME_SPLIT_RATE;
inline constexpr std::uint32_t MCG_SLOT_RHS = ZONE_SLOT_MCG_RHS;
inline constexpr std::uint32_t MCG_SLOT_LINRES = ZONE_SLOT_MCG_LINRES;
inline constexpr std::uint32_t MCG_SLOT_DQ = ZONE_SLOT_MCG_DQ;
inline constexpr std::uint32_t MCG_SLOT_JACOBI = ZONE_SLOT_MCG_JACOBI;
inline constexpr std::uint32_t MCG_SLOT_RKN = ZONE_SLOT_MCG_RKN;
inline constexpr std::uint32_t MCG_SLOT_DT0 = ZONE_SLOT_MCG_DT0;
inline constexpr std::uint32_t MCG_SLOT_DT1 = ZONE_SLOT_MCG_DT1;
inline constexpr std::uint32_t MCG_SLOT_Q = ZONE_SLOT_MCG_Q;  // r u, r v, r w, r E, r_0 .. r_ns-1

// The expanded values from MCG_CELL_P on, in order.
inline constexpr std::uint32_t MCG_X_P = 0;
inline constexpr std::uint32_t MCG_X_T = 1;
inline constexpr std::uint32_t MCG_X_U = 2;
inline constexpr std::uint32_t MCG_X_V = 3;
inline constexpr std::uint32_t MCG_X_W = 4;
inline constexpr std::uint32_t MCG_X_E = 5;
inline constexpr std::uint32_t MCG_X_H = 6;
inline constexpr std::uint32_t MCG_X_C = 7;
inline constexpr std::uint32_t MCG_X_COUNT = 8;

inline constexpr std::uint32_t MCG_NODE_R = ZONE_NODE_R;
inline constexpr std::uint32_t MCG_NODE_P = ZONE_NODE_P;
inline constexpr std::uint32_t MCG_NODE_T = ZONE_NODE_T;
inline constexpr std::uint32_t MCG_NODE_U = ZONE_NODE_U;  // u, v, w
inline constexpr std::uint32_t MCG_NODE_W = ZONE_NODE_W;
inline constexpr std::uint32_t MCG_NODE_SPECIES = ZONE_NODE_SPECIES;

// The offset of a partial density in the conserved set.
inline constexpr std::uint32_t MCG_Q_SPECIES = 4;

// The limits the slot map's species blocks are cut for, and the expanded
// values in the order of the slot map.
static_assert(MCG_SPECIES_LIMIT == 100 && MCG_SLOT_Q + MCG_EQUATIONS_LIMIT <= SOLVER_CELL_SLOTS);
static_assert(MCG_CELL_P + MCG_X_C == MCG_CELL_C && MCG_CELL_P + MCG_X_COUNT == MCG_CELL_INTERNAL_ENERGY);
