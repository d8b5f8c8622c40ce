#pragma once
// Boundary-condition services the spine calls before the boundary-condition
// module is built. Each does nothing and succeeds until it replaces them here.
#include <cstdint>
#include <cstdio>

// A boundary condition, as far as the grid reader reads it: the name that a
// grid patch must carry.
struct bc_t {
  char* name;
  std::int32_t type;
};

int bc_init();
void bc_free();
int bc_print(std::FILE* stream);

// Registry of boundary conditions, in the order of their "--bc" lines.
std::uint32_t bc_count();
bc_t* bc_get(std::uint32_t index);
// Until the "--bc" parser exists: registers a condition of that name.
int bc_pending_add(const char* name, std::int32_t type);
