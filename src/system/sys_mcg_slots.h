#pragma once
// The storage of the multi-component system: what it keeps per cell and per
// node, by name. A zone has one table of cell slots, which holds both the
// packed state of the system and its expanded values:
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
// their own three, and of the partial density of species s at
// MCG_GRAD_SPECIES + 3 s .. + 2. Limiter values: u, v, w, p at MCG_LIMITER_U
// .. + 3 and species s at MCG_LIMITER_SPECIES + s.
//
// Node values (node table): r, p, T, u, v, w at MCG_NODE_R .. MCG_NODE_W and
// the partial density of species s at MCG_NODE_SPECIES + s.
#include <cstdint>

#include "core/solver_state.h"

inline constexpr std::uint32_t MCG_SPECIES_LIMIT = 100;
inline constexpr std::uint32_t MCG_EQUATIONS_LIMIT = 4 + MCG_SPECIES_LIMIT;

inline constexpr std::uint32_t MCG_CELL_RHO = 7;
inline constexpr std::uint32_t MCG_CELL_RU = 8;  // r u, r v, r w, r E: the conserved set's first four
inline constexpr std::uint32_t MCG_CELL_RE = 11;
inline constexpr std::uint32_t MCG_CELL_MU = 12;
inline constexpr std::uint32_t MCG_GRAD_U = 16;  // du/dx, du/dy, du/dz, dv/dx ... dw/dz
inline constexpr std::uint32_t MCG_GRAD_P = 25;
inline constexpr std::uint32_t MCG_GRAD_T = 28;
inline constexpr std::uint32_t MCG_GRAD_SPECIES = 34;  // 3 per species: 34 .. 333
inline constexpr std::uint32_t MCG_LIMITER_U = 335;    // u, v, w, p
inline constexpr std::uint32_t MCG_LIMITER_P = 338;
inline constexpr std::uint32_t MCG_LIMITER_SPECIES = 340;  // 340 .. 439
inline constexpr std::uint32_t MCG_CELL_P = 516;
inline constexpr std::uint32_t MCG_CELL_T = 517;
inline constexpr std::uint32_t MCG_CELL_U = 518;  // u, v, w
inline constexpr std::uint32_t MCG_CELL_E = 521;  // total energy per unit mass
inline constexpr std::uint32_t MCG_CELL_H = 522;  // total enthalpy per unit mass
inline constexpr std::uint32_t MCG_CELL_C = 523;  // speed of sound
inline constexpr std::uint32_t MCG_CELL_INTERNAL_ENERGY = 524;  // in state records only (free stream, boundaries)
inline constexpr std::uint32_t MCG_CELL_K = 527;  // the k-omega system's turbulent kinetic energy per unit mass
inline constexpr std::uint32_t MCG_CELL_GRID = 530;
inline constexpr std::uint32_t MCG_CELL_Y = 531;                // mass fraction of species s at MCG_CELL_Y + s
inline constexpr std::uint32_t MCG_CELL_TIME_SPLIT_RATE = 636;  // rate of species s [1/s] at MCG_CELL_TIME_SPLIT_RATE + s
inline constexpr std::uint32_t MCG_SLOT_RHS = 737;
inline constexpr std::uint32_t MCG_SLOT_LINRES = 842;
inline constexpr std::uint32_t MCG_SLOT_DQ = 947;
inline constexpr std::uint32_t MCG_SLOT_JACOBI = 1052;
inline constexpr std::uint32_t MCG_SLOT_RKN = 1157;
inline constexpr std::uint32_t MCG_SLOT_DT0 = 1262;
inline constexpr std::uint32_t MCG_SLOT_DT1 = 1367;
inline constexpr std::uint32_t MCG_SLOT_RELAX_MAP = 1482;
inline constexpr std::uint32_t MCG_SLOT_Q = 1484;  // r u, r v, r w, r E, r_0 .. r_ns-1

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

inline constexpr std::uint32_t MCG_NODE_R = 0;
inline constexpr std::uint32_t MCG_NODE_P = 1;
inline constexpr std::uint32_t MCG_NODE_T = 2;
inline constexpr std::uint32_t MCG_NODE_U = 3;  // u, v, w
inline constexpr std::uint32_t MCG_NODE_W = 5;
inline constexpr std::uint32_t MCG_NODE_SPECIES = 10;

// The offset of a partial density in the conserved set.
inline constexpr std::uint32_t MCG_Q_SPECIES = 4;

// Every per-species range has room for the species limit, and no two
// ranges of one table overlap.
static_assert(MCG_GRAD_T + 3 <= MCG_GRAD_SPECIES);
static_assert(MCG_GRAD_SPECIES + 3 * MCG_SPECIES_LIMIT <= MCG_LIMITER_U);
static_assert(MCG_LIMITER_P < MCG_LIMITER_SPECIES);
static_assert(MCG_LIMITER_SPECIES + MCG_SPECIES_LIMIT <= 440);  // 440: the k-omega systems' first slot
static_assert(MCG_CELL_P + MCG_X_COUNT <= MCG_CELL_INTERNAL_ENERGY && MCG_CELL_INTERNAL_ENERGY < MCG_CELL_K &&
              MCG_CELL_K < MCG_CELL_GRID && MCG_CELL_GRID < MCG_CELL_Y);
static_assert(MCG_CELL_Y + MCG_SPECIES_LIMIT <= MCG_CELL_TIME_SPLIT_RATE);
static_assert(MCG_CELL_TIME_SPLIT_RATE + MCG_SPECIES_LIMIT <= MCG_SLOT_RHS);
static_assert(MCG_SLOT_RHS + MCG_EQUATIONS_LIMIT <= MCG_SLOT_LINRES);
static_assert(MCG_SLOT_LINRES + MCG_EQUATIONS_LIMIT <= MCG_SLOT_DQ);
static_assert(MCG_SLOT_DQ + MCG_EQUATIONS_LIMIT <= MCG_SLOT_JACOBI);
static_assert(MCG_SLOT_JACOBI + MCG_EQUATIONS_LIMIT <= MCG_SLOT_RKN);
static_assert(MCG_SLOT_RKN + MCG_EQUATIONS_LIMIT <= MCG_SLOT_DT0);
static_assert(MCG_SLOT_DT0 + MCG_EQUATIONS_LIMIT <= MCG_SLOT_DT1);
static_assert(MCG_SLOT_DT1 + MCG_EQUATIONS_LIMIT <= MCG_SLOT_RELAX_MAP);
static_assert(MCG_SLOT_Q + MCG_EQUATIONS_LIMIT <= SOLVER_CELL_SLOTS);
static_assert(MCG_NODE_SPECIES + MCG_SPECIES_LIMIT <= SOLVER_NODE_SLOTS);
