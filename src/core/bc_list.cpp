/*
 * Holds the boundary conditions in one array set up during static initialisation, so no init call
 * is needed. Conditions enter through bc_add, which also registers the name, or through
 * bc_pending_add, which bypasses the name registry; bc_list_clear frees the names of both.
 */
#include "core/bc_list.h"

#include <cstdlib>
#include <cstring>

#include "core/global.h"
#include "core/log.h"
#include "core/registry_head.h"
#include "core/unique.h"

namespace {

global_array_t g_bcs = [] {
  global_array_t a{};
  global_array_setup(&a, sizeof(bc_t), 5);
  return a;
}();

bc_t* append(const bc_t& record)
{
  auto* bc = static_cast<bc_t*>(global_array_grow(&g_bcs));
  if (bc) *bc = record;
  return bc;
}

}  // namespace

void bc_list_clear()
{
  for (std::uint32_t i = 0; i < bc_count(); ++i) std::free(bc_get(i)->name);
  global_array_release(&g_bcs);
  // Sets the array up again so that conditions can be added after a clear.
  global_array_setup(&g_bcs, sizeof(bc_t), 5);
}

std::uint32_t bc_count() { return static_cast<std::uint32_t>(g_bcs.count); }
bc_t* bc_get(std::uint32_t index) { return static_cast<bc_t*>(global_array_at(&g_bcs, index)); }

int bc_domain_is_closed()
{
  for (std::uint32_t i = 0; i < bc_count(); ++i) {
    const bc_kind_row_t* kind = bc_kind_of(bc_get(i)->type);
    // An unknown type counts as open, while an empty list falls through to closed.
    if (!kind || !kind->closed) return 0;
  }
  return 1;
}

bc_t* bc_add(std::uint32_t id, const char* name, std::int32_t type, std::int32_t wall_distance,
             const bc_param_t* param)
{
  // With 32767 conditions present the next is refused, so the highest index is 32766.
  if (bc_count() >= BC_INDEX_LIMIT) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, name, "too many boundary conditions (at most 32767)");
    return nullptr;
  }
  bc_t parsed{};
  parsed.type = type;
  parsed.wall_distance = wall_distance;
  parsed.param = *param;
  return registry_append(&g_bcs, id, UNIQUE_BC, name, &parsed);
}

int bc_pending_add(const char* name, std::int32_t type)
{
  char* copy = strdup(name);
  if (!copy) return 0;
  bc_t bc{};
  bc.name = copy;
  bc.index = bc_count();
  bc.type = type;
  bc_param_init(&bc.param);
  if (append(bc)) return 1;
  // The record never reached the array, so the name copy is still owned here.
  std::free(copy);
  return 0;
}
