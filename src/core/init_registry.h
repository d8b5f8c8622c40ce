#pragma once
// Initial states declared by "--init": named parameter blocks that domains
// apply to the cells inside them.
#include <cstdint>

#include "core/bc_param.h"

struct init_registry_t {
  char* name;  // own copy of the registered name
  std::uint32_t id;
  std::uint32_t index;
  // The state: a copy of the free stream with the line's values, or, when
  // a solution is loaded, the defaults of a condition with only those values
  // given (from_defaults 1).
  bc_param_t param;
  std::int32_t from_defaults;
};

int init_registry_init();
void init_registry_free();
std::uint32_t init_registry_count();
// Valid until the next addition.
init_registry_t* init_registry_get(std::uint32_t index);
// Registers the name (kind UNIQUE_INIT), appends a copy of the parsed record
// and sets its head; null after the registry or the allocation reported why.
init_registry_t* init_registry_add(std::uint32_t id, const char* name, const init_registry_t* parsed);
