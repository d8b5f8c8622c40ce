#pragma once
// Layouts: named lists of items placed at consecutive offsets.
#include <cstdint>

#include "core/global.h"

struct layout_item_t {
  char* name;  // own copy
  std::uint32_t size;
  std::uint32_t offset;
  std::uint32_t value;
};

struct layout_t {
  char* name;  // own copy of the registered name
  std::uint32_t id;
  std::uint32_t index;
  global_array_t items;  // layout_item_t
  std::uint32_t next_offset;
};

inline constexpr std::uint32_t LAYOUT_NOT_FOUND = 0xFFFFFFFFu;

int layout_init();
void layout_free();
std::uint32_t layout_count();
// Valid until the next addition.
layout_t* layout_get(std::uint32_t index);
// Registers the name (kind UNIQUE_LAYOUT) and appends an empty layout; null
// after the registry or the allocation reported why.
layout_t* layout_add(std::uint32_t id, const char* name);
// The offset of the item of this name; a new item is placed at the layout's
// next offset, which then grows by its size. LAYOUT_NOT_FOUND when memory
// runs out (message 6).
std::uint32_t layout_item_add(layout_t* layout, const char* name, std::uint32_t size, std::uint32_t value);
// The item's position in the layout, or LAYOUT_NOT_FOUND.
std::uint32_t layout_item_find(const layout_t* layout, const char* name);
