/*
 * Keeps the actions in one growable array private to this file. action_init must set the element
 * size before the first action_add; action_free releases the names while the array can still be
 * read.
 */
#include "core/action.h"

#include <cstdlib>

#include "core/global.h"
#include "core/registry_head.h"
#include "core/unique.h"

namespace {

global_array_t g_actions;

}  // namespace

int action_init()
{
  global_array_setup(&g_actions, sizeof(action_t), 5);
  return 1;
}

void action_free()
{
  for (std::uint32_t i = 0; i < action_count(); ++i) std::free(action_get(i)->name);
  global_array_release(&g_actions);
}

std::uint32_t action_count() { return static_cast<std::uint32_t>(g_actions.count); }

action_t* action_get(std::uint32_t index)
{
  if (index >= g_actions.count) return nullptr;
  return static_cast<action_t*>(global_array_at(&g_actions, index));
}

action_t* action_add(std::uint32_t id, const char* name, std::int32_t value, std::int32_t bc_index)
{
  // Name, id and index are only placeholders here: registry_append receives the name and id
  // separately.
  const action_t parsed{nullptr, 0, 0, value, bc_index};
  return registry_append(&g_actions, id, UNIQUE_ACTION, name, &parsed);
}
