#pragma once
// Named vertices ("--vertex"): points whose coordinates are named variables.
#include <cstdint>

struct vertex_t {
  char* name;
  std::uint32_t id;
  std::uint32_t index;
  std::int32_t x, y, z;  // positions of the coordinate variables; -1 when not given
};

int vertex_init();
void vertex_free();
std::uint32_t vertex_count();
vertex_t* vertex_get(std::uint32_t index);

// Registers the name (kind UNIQUE_VERTEX) and appends the vertex. Returns it,
// or null after the registry's message or message 6.
vertex_t* vertex_add(std::uint32_t id, const char* name, const std::int32_t coordinates[3]);
