/*
 * Registers plug-in libraries, opens them with dlopen and runs their entry point once. library_add
 * stores the record first and then hands its index to load_and_start, which fills in the handle. A
 * load failure therefore leaves a record behind, and library_free later releases it with the
 * others.
 */
#include "core/library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/global.h"
#include "core/log.h"
#include "core/registry_head.h"
#include "core/unique.h"

namespace {

global_array_t g_libraries;

// Read as an int and masked: a plug-in declared to return bool sets only the
// lowest byte of the result register, and one that returns a wider value
// (256, say) must still count as failed.
using library_ctor_f = int (*)(const char* argument);

int call_entry_point(void* symbol, const char* argument)
{
  library_ctor_f ctor = nullptr;
  static_assert(sizeof ctor == sizeof symbol);
  // Copies the bits of the pointer because dlsym returns an object pointer, which standard C++
  // need not let a cast turn into a function pointer.
  std::memcpy(&ctor, &symbol, sizeof ctor);
  return ctor(argument) & 0xFF;
}

int load_and_start(std::uint32_t index)
{
  library_t* library = library_get(index);
  // Splits a copy, so the origin stays whole for the messages.
  std::string path = library->origin;
  const char* argument = nullptr;
  const std::size_t colon = path.find(':');
  if (colon != std::string::npos) {
    // The zero byte ends the path for dlopen while the argument points just behind it. For
    // "a.so:x:y" the path is "a.so" and the argument "x:y", since only the first colon splits.
    path[colon] = '\0';
    argument = path.c_str() + colon + 1;
  }
  library->handle = dlopen(path.c_str(), RTLD_LAZY);
  if (!library->handle) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 34, library->origin);
    return 0;
  }
  void* symbol = dlsym(library->handle, LIBRARY_ENTRY_POINT);
  if (!symbol) {
    dlclose(library->handle);
    // Cleared so that library_free does not close the handle a second time.
    library->handle = nullptr;
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 35, library->origin);
    return 0;
  }
  // The plug-in may add records of its own: find ours again afterwards.
  if (!call_entry_point(symbol, argument)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 36, library_get(index)->origin);
    // The handle stays set here, so library_free closes this library.
    return 0;
  }
  return 1;
}

}  // namespace

int library_init()
{
  global_array_setup(&g_libraries, sizeof(library_t), 5);
  return 1;
}

void library_free()
{
  for (std::uint32_t i = 0; i < library_count(); ++i) {
    library_t* library = library_get(i);
    std::free(library->name);
    std::free(library->origin);
    if (library->handle) dlclose(library->handle);
  }
  global_array_release(&g_libraries);
}

std::uint32_t library_count() { return static_cast<std::uint32_t>(g_libraries.count); }

library_t* library_get(std::uint32_t index)
{
  if (index >= g_libraries.count) return nullptr;
  return static_cast<library_t*>(global_array_at(&g_libraries, index));
}

library_t* library_add(std::uint32_t id, const char* name, const char* origin)
{
  if (!origin) origin = "";
  char* origin_copy = strdup(origin);
  if (!origin_copy) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::strlen(origin) + 1);
    return nullptr;
  }
  const library_t parsed{nullptr, 0, 0, origin_copy, nullptr};
  library_t* library = registry_append(&g_libraries, id, UNIQUE_LIB, name, &parsed);
  if (!library) {
    std::free(origin_copy);
    return nullptr;
  }
  const std::uint32_t index = library->index;
  if (!load_and_start(index)) return nullptr;
  return library_get(index);
}
