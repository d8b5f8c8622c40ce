/*
 * Holds the registry of system types, searched in registration order by keyword or constructor,
 * and the answers given for types whose model is not built. The registry stores the addresses of
 * the entries, not copies, so the arrays handed to system_types_register must outlive it.
 */
#include "core/system_type.h"

#include "core/option_parse.h"

#include <cstring>

#include "core/kavex.h"
#include "core/log.h"
#include "core/option_parse.h"

namespace {

// The program's structure rather than a run's objects: filled at start-up,
// never emptied by the release of a run.
std::vector<const system_type_t*> g_types;

}  // namespace

void system_types_register(std::span<const system_type_t> types)
{
  for (const system_type_t& t : types) {
    const system_type_t* known = system_type_find(t.keyword);
    // Identity is by address: registering the same list again changes nothing, while an equal copy
    // elsewhere in memory fails the assertion below.
    if (known == &t) continue;
    kavex_assert_msg(known == nullptr, "a system type keyword registered twice");
    g_types.push_back(&t);
  }
}

const system_type_t* system_type_find(const char* keyword)
{
  if (!keyword) return nullptr;
  for (const system_type_t* t : g_types)
    if (std::strcmp(t->keyword, keyword) == 0) return t;
  return nullptr;
}

const system_type_t* system_type_of_ctor(system_model_ctor_f ctor)
{
  // Entries of unbuilt types hold a null constructor, so without this test a null argument would
  // match the first of them.
  if (!ctor) return nullptr;
  for (const system_type_t* t : g_types)
    if (t->ctor == ctor) return t;
  return nullptr;
}

std::uint32_t system_type_count() { return static_cast<std::uint32_t>(g_types.size()); }

const system_type_t* system_type_at(std::uint32_t k) { return k < g_types.size() ? g_types[k] : nullptr; }

int system_type_refuse_unbuilt(const system_type_t* type, const char*)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, type->keyword);
  return 0;
}

int system_type_refuse_spalart_allmaras(const system_type_t*, const char* line)
{
  return option_error_reason(line, "Spalart-Allmaras turbulence model not implemented yet (planned for next release)");
}

bool system_type_available(const char* keyword)
{
  const system_type_t* t = system_type_find(keyword);
  if (!t || !t->ctor) return false;
  // A type that requires its own keyword stops here, as its constructor was just found; otherwise
  // the check follows the chain, which must not loop back through other types or the recursion
  // would not end.
  return !t->requires_later || std::strcmp(t->requires_later, keyword) == 0 || system_type_available(t->requires_later);
}

int system_type_help_unavailable(std::FILE* stream, std::span<const char* const> keywords)
{
  for (const char* keyword : keywords) std::fprintf(stream, "\t%s: not available in this build\n", keyword);
  return 1;
}

int system_type_help_lists_unavailable(std::FILE* stream)
{
  std::fputs("\tthe type is not available in this build\n", stream);
  return 1;
}
