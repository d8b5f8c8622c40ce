#pragma once
// Initial states declared by "--init": named parameter blocks that domains
// apply to the cells inside them.
#include <cstdint>

struct init_registry_t {
  char* name;  // own copy of the registered name
  std::uint32_t id;
  std::uint32_t index;
  // The state itself (its parameter block and whether it started from the
  // defaults) follows the head; the "--init" options define those fields
  // together with the boundary-condition parameter block they share.
};

int init_registry_init();
void init_registry_free();
std::uint32_t init_registry_count();
// Valid until the next addition.
init_registry_t* init_registry_get(std::uint32_t index);
// Registers the name (kind UNIQUE_INIT), appends a copy of the parsed record
// and sets its head; null after the registry or the allocation reported why.
init_registry_t* init_registry_add(std::uint32_t id, const char* name, const init_registry_t* parsed);
