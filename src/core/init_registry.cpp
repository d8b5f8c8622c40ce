/*
 * Stores the named initial states in one segmented array, from which the other functions count,
 * fetch and finally free them. init_registry_init must run before the first addition because it
 * sets the element size.
 */
#include "core/init_registry.h"

#include <cstdlib>

#include "core/global.h"
#include "core/registry_head.h"
#include "core/unique.h"

namespace {

global_array_t g_init_states;

}  // namespace

int init_registry_init()
{
  global_array_setup(&g_init_states, sizeof(init_registry_t), 1);
  return 1;
}

void init_registry_free()
{
  // The names are separate heap blocks, so they go before the records that point to them.
  for (std::uint32_t i = 0; i < init_registry_count(); ++i) std::free(init_registry_get(i)->name);
  global_array_release(&g_init_states);
}

std::uint32_t init_registry_count() { return static_cast<std::uint32_t>(g_init_states.count); }

init_registry_t* init_registry_get(std::uint32_t index)
{
  // global_array_at does no range check, so this test guards it, also while the array is empty.
  if (index >= g_init_states.count) return nullptr;
  return static_cast<init_registry_t*>(global_array_at(&g_init_states, index));
}

init_registry_t* init_registry_add(std::uint32_t id, const char* name, const init_registry_t* parsed)
{
  return registry_append(&g_init_states, id, UNIQUE_INIT, name, parsed);
}
