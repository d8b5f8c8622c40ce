/*
 * Keeps named entries in one file-wide linked list, each entry owning a heap copy of its name.
 * Adding looks the name up first and refuses a duplicate, then allocates and pushes at the head;
 * the formatted variant composes its text and takes the same path. Lookups walk the list linearly,
 * and removal finds its entry by name. Automatic ids come from a counter that lives as long as the
 * list: unique_free clears both, and unique_init starts from that state.
 */
#include "core/unique.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/list.h"
#include "core/log.h"
#include "core/parallel.h"

namespace {

// Newest entry first: the lookups and the "ID's" table rely on that order.
list_t* g_unique = nullptr;
std::uint32_t g_next_id = 0;

void report_memory(long line, std::size_t bytes)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, line, bytes);
}

unique_t* entry_of(list_t* node) { return static_cast<unique_t*>(node->data); }

bool printed_in_id_table(std::uint32_t kind)
{
  return kind == UNIQUE_BC || kind == UNIQUE_CLUSTER || kind == UNIQUE_SYSTEM || kind == UNIQUE_EOS ||
         kind == UNIQUE_MOLECULAR;
}

}  // namespace

int unique_init()
{
  unique_free();
  return 1;
}

void unique_free()
{
  while (g_unique) {
    // The name goes first because it can be reached only through the entry held by the node
    // removed next.
    std::free(entry_of(g_unique)->name);
    g_unique = list_remove(g_unique, g_unique->data);
  }
  g_next_id = 0;
}

unique_t* unique_add(std::uint32_t id, std::uint32_t index, std::uint32_t kind, const char* name)
{
  if (!name) name = "";
  if (const unique_t* taken = unique_find_name(name)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, taken->kind == UNIQUE_KEYWORD ? 7 : 8, name);
    return nullptr;
  }
  auto* entry = static_cast<unique_t*>(std::malloc(sizeof(unique_t)));
  if (!entry) {
    report_memory(__LINE__, sizeof(unique_t));
    return nullptr;
  }
  const std::size_t length = std::strlen(name) + 1;
  entry->name = static_cast<char*>(std::malloc(length));
  if (!entry->name) {
    report_memory(__LINE__, length);
    std::free(entry);
    return nullptr;
  }
  std::memcpy(entry->name, name, length);
  entry->id = id;
  entry->index = index;
  entry->kind = kind;
  // The new head is held apart until it is known to be non-null; assigning a failed push straight
  // to g_unique would lose the whole list.
  list_t* head = list_push(g_unique, entry);
  if (!head) {
    report_memory(__LINE__, sizeof(list_t));
    std::free(entry->name);
    std::free(entry);
    return nullptr;
  }
  g_unique = head;
  return entry;
}

unique_t* unique_add_formatted(std::uint32_t id, std::uint32_t index, std::uint32_t kind, const char* format, ...)
{
  va_list ap;
  va_start(ap, format);
  char* name = nullptr;
  const int length = vasprintf(&name, format, ap);
  va_end(ap);
  // After a failure vasprintf leaves the pointer undefined, so this path must not free name.
  if (length < 0) {
    report_memory(__LINE__, std::strlen(format) + 1);
    return nullptr;
  }
  unique_t* entry = unique_add(id, index, kind, name);
  // unique_add made its own copy, so the composed text is freed whether or not the registration
  // succeeded.
  std::free(name);
  return entry;
}

unique_t* unique_find_name(const char* name)
{
  if (!name) return nullptr;
  for (list_t* node = g_unique; node; node = node->next)
    if (std::strcmp(entry_of(node)->name, name) == 0) return entry_of(node);
  return nullptr;
}

unique_t* unique_find_id(std::uint32_t id)
{
  for (list_t* node = g_unique; node; node = node->next)
    if (entry_of(node)->id == id) return entry_of(node);
  return nullptr;
}

int unique_remove(const char* name)
{
  unique_t* entry = unique_find_name(name);
  if (!entry) return 0;
  std::free(entry->name);
  g_unique = list_remove(g_unique, entry);
  return 1;
}

// With ids 0 and 1 taken and the counter at 0, the loop passes both, returns 2 and leaves the
// counter at 3. The counter moves even if the caller never registers the id.
std::uint32_t unique_next_id()
{
  std::uint32_t candidate = g_next_id++;
  while (unique_find_id(candidate)) candidate = g_next_id++;
  return candidate;
}

std::uint32_t unique_count()
{
  std::uint32_t n = 0;
  for (list_t* node = g_unique; node; node = node->next) ++n;
  return n;
}

int unique_print(std::FILE* stream, void*)
{
  if (!parallel_is_designated_mstr(PARALLEL_ALL)) return 1;
  log_section(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, "ID's");
  for (list_t* node = g_unique; node; node = node->next) {
    const unique_t* entry = entry_of(node);
    if (printed_in_id_table(entry->kind))
      log_fprintf_local(stream, LOG_LEVEL_INF, 107, entry->name, static_cast<long>(entry->id));
  }
  std::fflush(stream);
  return 1;
}

// Directory "out", name "air", suffix "bin", number 3 and key "k" give "out/air#k~3~bin"; a null
// key leaves out suffix and number as well. The caller frees the result.
char* unique_cache_path(const char* directory, const char* name, const char* suffix, int number, const char* key)
{
  auto text = [](const char* s) { return s ? s : ""; };
  directory = text(directory);
  name = text(name);
  suffix = text(suffix);
  char* path = nullptr;
  const int length = key ? asprintf(&path, "%s/%s#%s~%d~%s", directory, name, key, number, suffix)
                         : asprintf(&path, "%s/%s", directory, name);
  return length < 0 ? nullptr : path;
}
