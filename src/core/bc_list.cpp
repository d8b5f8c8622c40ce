#include "core/bc_list.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<bc_t> g_pending_bcs;

}  // namespace

void bc_list_clear()
{
  for (bc_t& bc : g_pending_bcs) std::free(bc.name);
  g_pending_bcs.clear();
}

std::uint32_t bc_count() { return static_cast<std::uint32_t>(g_pending_bcs.size()); }
bc_t* bc_get(std::uint32_t index) { return &g_pending_bcs[index]; }

int bc_pending_add(const char* name, std::int32_t type)
{
  char* copy = strdup(name);
  if (!copy) return 0;
  bc_t bc{};
  bc.name = copy;
  bc.index = static_cast<std::uint32_t>(g_pending_bcs.size());
  bc.type = type;
  bc_param_init(&bc.param);
  g_pending_bcs.push_back(bc);
  return 1;
}
