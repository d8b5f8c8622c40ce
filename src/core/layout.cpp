/*
 * Keeps one growing array of layouts, each holding named items packed end to end. layout_init must
 * run before layout_add, and layout_item_add then fills a layout from its running next_offset.
 * Items of size 4 and 8 get offsets 0 and 4 and leave next_offset at 12. layout_free releases the
 * names first, because the pointers to them live inside the arrays.
 */
#include "core/layout.h"

#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/registry_head.h"
#include "core/unique.h"

namespace {

global_array_t g_layouts;

layout_item_t* item_at(const layout_t* layout, std::uint32_t i)
{
  return static_cast<layout_item_t*>(global_array_at(&layout->items, i));
}

void free_items(layout_t* layout)
{
  for (std::uint32_t i = 0; i < layout->items.count; ++i) std::free(item_at(layout, i)->name);
  global_array_release(&layout->items);
}

}  // namespace

int layout_init()
{
  global_array_setup(&g_layouts, sizeof(layout_t), 5);
  return 1;
}

void layout_free()
{
  for (std::uint32_t i = 0; i < layout_count(); ++i) {
    layout_t* layout = layout_get(i);
    free_items(layout);
    std::free(layout->name);
  }
  global_array_release(&g_layouts);
}

std::uint32_t layout_count() { return static_cast<std::uint32_t>(g_layouts.count); }

layout_t* layout_get(std::uint32_t index)
{
  if (index >= g_layouts.count) return nullptr;
  return static_cast<layout_t*>(global_array_at(&g_layouts, index));
}

layout_t* layout_add(std::uint32_t id, const char* name)
{
  layout_t parsed{};
  global_array_setup(&parsed.items, sizeof(layout_item_t), 10);
  return registry_append(&g_layouts, id, UNIQUE_LAYOUT, name, &parsed);
}

// A name already present returns its old offset, and the size and value passed with it are
// ignored.
std::uint32_t layout_item_add(layout_t* layout, const char* name, std::uint32_t size, std::uint32_t value)
{
  const std::uint32_t found = layout_item_find(layout, name);
  if (found != LAYOUT_NOT_FOUND) return item_at(layout, found)->offset;
  // The name is copied before the array grows, so a failed copy leaves no unfilled item for
  // layout_item_find to compare.
  const std::size_t length = std::strlen(name) + 1;
  char* copy = static_cast<char*>(std::malloc(length));
  if (!copy) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), length);
    return LAYOUT_NOT_FOUND;
  }
  auto* item = static_cast<layout_item_t*>(global_array_grow(&layout->items));
  if (!item) {
    std::free(copy);
    return LAYOUT_NOT_FOUND;
  }
  std::memcpy(copy, name, length);
  *item = layout_item_t{copy, size, layout->next_offset, value};
  // Advances only after the item is stored, so the failure returns above leave the next offset
  // unchanged.
  layout->next_offset += size;
  return item->offset;
}

std::uint32_t layout_item_find(const layout_t* layout, const char* name)
{
  for (std::uint32_t i = 0; i < layout->items.count; ++i)
    if (std::strcmp(item_at(layout, i)->name, name) == 0) return i;
  return LAYOUT_NOT_FOUND;
}
