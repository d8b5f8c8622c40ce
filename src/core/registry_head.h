#pragma once
// The one way every small object list adds a record: register the name, grow
// the list, copy the caller's record and set the head (name, id, index) from
// the registry entry. Records start with `char* name; uint32 id; uint32 index`.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/global.h"
#include "core/log.h"
#include "core/unique.h"

template <typename T>
T* registry_append(global_array_t* list, std::uint32_t id, std::uint32_t kind, const char* name, const T* parsed)
{
  const unique_t* entry = unique_add(id, static_cast<std::uint32_t>(list->count), kind, name);
  if (!entry) return nullptr;
  const std::size_t length = std::strlen(entry->name) + 1;
  char* copy = static_cast<char*>(std::malloc(length));
  if (!copy) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), length);
  T* record = copy ? static_cast<T*>(global_array_grow(list)) : nullptr;
  if (!record) {
    // Nothing was added: the name must not stay taken by a missing object.
    std::free(copy);
    unique_remove(entry->name);
    return nullptr;
  }
  *record = parsed ? *parsed : T{};
  std::memcpy(copy, entry->name, length);
  record->name = copy;
  record->id = entry->id;
  record->index = entry->index;
  return record;
}
