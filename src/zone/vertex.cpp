/*
 * Stores named vertices in a global array that vertex_init must set up before vertex_add is
 * called.
 */
#include "zone/vertex.h"

#include <cstdlib>

#include "core/global.h"
#include "core/registry_head.h"
#include "core/unique.h"

namespace {
global_array_t g_vertices;
}  // namespace

int vertex_init()
{
  global_array_setup(&g_vertices, sizeof(vertex_t), 5);
  return 1;
}

void vertex_free()
{
  // The names are separate allocations, so they go before the array that holds their pointers.
  for (std::uint32_t i = 0; i < vertex_count(); ++i) std::free(vertex_get(i)->name);
  global_array_release(&g_vertices);
}

std::uint32_t vertex_count() { return static_cast<std::uint32_t>(g_vertices.count); }

vertex_t* vertex_get(std::uint32_t index) { return static_cast<vertex_t*>(global_array_at(&g_vertices, index)); }

// The variable positions are stored as given, with no check against the variables that exist.
vertex_t* vertex_add(std::uint32_t id, const char* name, const std::int32_t coordinates[3])
{
  vertex_t parsed{};
  parsed.x = coordinates[0];
  parsed.y = coordinates[1];
  parsed.z = coordinates[2];
  return registry_append(&g_vertices, id, UNIQUE_VERTEX, name, &parsed);
}
