#pragma once
// Actions: a boundary of a cluster linked to a boundary condition. The
// cluster options create them, named "%s-action-%06ld" after the cluster.
#include <cstdint>

struct action_t {
  char* name;  // own copy of the registered name
  std::uint32_t id;
  std::uint32_t index;
  std::int32_t value;     // always 0
  std::int32_t bc_index;  // the boundary condition the action applies
};

int action_init();
void action_free();
std::uint32_t action_count();
// Valid until the next addition.
action_t* action_get(std::uint32_t index);
// Registers the name (kind UNIQUE_ACTION) and appends the action; null after
// the registry or the allocation reported why.
action_t* action_add(std::uint32_t id, const char* name, std::int32_t value, std::int32_t bc_index);
