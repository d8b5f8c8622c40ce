#pragma once
// User plug-in libraries loaded by "--lib": each is opened with the dynamic
// loader, its entry point is called once, and it stays loaded until the end
// of the run.
//
// The entry point is an exported, unmangled function
//   extern "C" bool kavex_ctor(const char* argument);
// called with the text after the first ':' of the origin, or null when the
// origin has no ':'. Only the lowest byte of its result counts: non-zero is
// success.
#include <cstdint>

struct library_t {
  char* name;  // own copy of the registered name
  std::uint32_t id;
  std::uint32_t index;
  char* origin;  // the library text as given: a path, optionally ":" and an argument text
  void* handle;  // from dlopen, or null
};

inline constexpr const char* LIBRARY_ENTRY_POINT = "kavex_ctor";

int library_init();
void library_free();
std::uint32_t library_count();
// Valid until the next addition.
library_t* library_get(std::uint32_t index);

// Registers the name (kind UNIQUE_LIB), loads the library and calls its entry
// point. Returns the record, or null after message 8 (name taken), 34 (the
// library cannot be opened), 35 (no entry point) or 36 (the entry point
// failed). A record whose loading failed stays in the list.
library_t* library_add(std::uint32_t id, const char* name, const char* origin);
