#pragma once
// The boundary conditions of a run, in the order of their "--bc" lines: the
// grid reader maps boundary names to them and the zones keep sums per
// condition, below the boundary kernels.
#include <cstdint>

#include "core/bc_kinds.h"
#include "core/bc_param.h"

// One boundary condition of the registry.
struct bc_t {
  char* name;
  std::uint32_t id;
  std::uint32_t index;
  std::int32_t type;  // bc_type_e
  std::int32_t wall_distance;
  bc_param_t param;
};

// The grid keeps a ghost cell's condition in 16 signed bits: registry indices
// stay below this.
inline constexpr std::uint32_t BC_INDEX_LIMIT = 32767;

// Registry of boundary conditions, in the order of their "--bc" lines; an
// index stays valid for the whole run.
std::uint32_t bc_count();
// No range check: callers pass indices below bc_count().
bc_t* bc_get(std::uint32_t index);
// 1 when no condition of the registry lets gas through (walls, symmetry
// planes, the 2d and axis planes, solid walls, connectors): a closed domain,
// whose mass, energy and elements only the run's start decides.
int bc_domain_is_closed();
// Registers the name (kind UNIQUE_BC) with the id and appends a condition
// with a copy of param. Null after message 4 (the registry is full), 7 or 8
// (the name is a keyword or taken) or 6 (memory); nothing is added then.
bc_t* bc_add(std::uint32_t id, const char* name, std::int32_t type, std::int32_t wall_distance,
             const bc_param_t* param);
// A condition of that name for grid and zone tests that need no input: not
// in the name registry, the parameters of a line that gives none.
int bc_pending_add(const char* name, std::int32_t type);
// Empties the registry and releases the names.
void bc_list_clear();
