#pragma once
// The one registry of the names and ids of every named input object.
//
// A name is used by one object only; parsers resolve names and ids to the
// object's kind and its position in the owner's list, and objects declared
// without an id get the next free one. Every rank keeps its own registry and,
// because every rank parses the same input in the same order, the registries
// agree everywhere.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

enum UNIQUE_KIND : std::uint32_t {
  UNIQUE_KEYWORD = 0,
  UNIQUE_VAR = 1,
  UNIQUE_VERTEX = 2,
  UNIQUE_BC = 3,
  UNIQUE_LIB = 4,
  UNIQUE_DOMAIN = 5,
  UNIQUE_INIT = 6,
  UNIQUE_CLUSTER = 7,
  UNIQUE_LAYOUT = 8,
  UNIQUE_ACTION = 9,
  UNIQUE_SYSTEM = 10,
  UNIQUE_EOS = 11,
  UNIQUE_HYPE_TABLE = 12,
  UNIQUE_HYPE_LINK = 13,
  UNIQUE_MCG = 14,
  UNIQUE_SPECIES = 15,
  UNIQUE_MOLECULAR = 16,
  UNIQUE_LOG = 17,
  UNIQUE_TABLE = 18,
  UNIQUE_PLOT = 19,
  UNIQUE_PCD = 20,
  UNIQUE_MATERIAL = 21,
};

inline constexpr std::uint32_t UNIQUE_KIND_COUNT = 22;

struct unique_t {
  char* name;  // own copy
  std::uint32_t id;
  std::uint32_t index;  // position in the owner's list
  std::uint32_t kind;   // UNIQUE_KIND
};

int unique_init();
void unique_free();

// Registers a name taken literally: a '%' in it is an ordinary character.
// Returns the new entry, or null after message 7 (the name is a reserved
// keyword), 8 (the name is taken) or 6 (memory). The id is not checked here:
// parsers refuse an id already in use before they register.
unique_t* unique_add(std::uint32_t id, std::uint32_t index, std::uint32_t kind, const char* name);

// The same with a name built from a printf format and its arguments, for
// owners that compose names ("%s-action-%06ld"). Input text must go through
// "%s", never as the format.
unique_t* unique_add_formatted(std::uint32_t id, std::uint32_t index, std::uint32_t kind, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

template <typename... Args>
  requires(sizeof...(Args) > 0)
unique_t* unique_add(std::uint32_t id, std::uint32_t index, std::uint32_t kind, const char* format, Args&&... args)
{
  return unique_add_formatted(id, index, kind, format, std::forward<Args>(args)...);
}

// The entry with exactly this name (names are case-sensitive), or null.
unique_t* unique_find_name(const char* name);
// The newest entry with this id, or null.
unique_t* unique_find_id(std::uint32_t id);
// Removes the entry with this name; 1 when there was one.
int unique_remove(const char* name);
// The next id that no entry carries; automatic ids rise across all kinds.
std::uint32_t unique_next_id();
// Number of entries (all kinds, reserved keywords included).
std::uint32_t unique_count();

// The "ID's" table of the start-up, printed by the master of the world.
int unique_print(std::FILE* stream, void* unused);

// Newly allocated "%s/%s#%s~%d~%s" (directory, name, key, number, suffix), or
// "%s/%s" (directory, name) when the key is null; null when memory runs out.
char* unique_cache_path(const char* directory, const char* name, const char* suffix, int number, const char* key);
