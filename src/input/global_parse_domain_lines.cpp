#include "input/global_parse_domain_lines.h"

#include <cstring>
#include <string>

#include "core/domain.h"
#include "core/init_registry.h"
#include "core/option_parse.h"
#include "core/unique.h"
#include "input/global_main_options.h"

namespace {

struct bound_t {
  const char* keyword;
  int axis;
  bool upper;
  const char* missing;
};

constexpr bound_t kBounds[] = {
    {"x.min", 0, false, "missing x lower bound"}, {"x.max", 0, true, "missing x upper bound"},
    {"y.min", 1, false, "missing y lower bound"}, {"y.max", 1, true, "missing y upper bound"},
    {"z.min", 2, false, "missing z lower bound"}, {"z.max", 2, true, "missing z upper bound"},
};

// The last initial state of that name.
int find_init(option_reader_t& words, domain_t* domain)
{
  const char* name = nullptr;
  if (!words.word(&name, "missing init name")) return 0;
  if (!unique_find_name(name)) return option_error_word(words.line(), name, "unknown init name");
  for (std::uint32_t i = init_registry_count(); i-- > 0;) {
    init_registry_t* state = init_registry_get(i);
    if (std::strcmp(state->name, name) == 0) {
      domain->init = state;
      return 1;
    }
  }
  return option_error_word(words.line(), name, "init not found");
}

int read_word(option_reader_t& words, const char* w, domain_t* domain, std::string* name, bool* has_name,
              bool* has_type)
{
  if (std::strcmp(w, "-name") == 0) {
    *has_name = true;
    return words.word(name, "missing name");
  }
  if (std::strcmp(w, "-type") == 0) {
    const char* shape = nullptr;
    if (!words.word(&shape, "missing type")) return 0;
    if (std::strcmp(shape, "box") != 0) return option_error_reason(words.line(), "unknown type");
    domain->shape = DOMAIN_SHAPE_BOX;
    *has_type = true;
    if (!*has_name) *name = shape;
    return 1;
  }
  if (std::strcmp(w, "-init") == 0) return find_init(words, domain);
  for (const bound_t& b : kBounds) {
    if (std::strcmp(w, b.keyword) != 0) continue;
    return words.real(b.upper ? &domain->max[b.axis] : &domain->min[b.axis], b.missing);
  }
  // A misspelt bound would silently leave the box unbounded on that side.
  return words.garbage(w);
}

}  // namespace

int global_parse_domain_line(const char* line)
{
  option_reader_t words(line);
  if (!words.check_not_empty()) return 0;
  domain_t domain;
  domain_defaults(&domain);
  std::string name;
  bool has_name = false, has_type = false;
  while (const char* w = words.next())
    if (!read_word(words, w, &domain, &name, &has_name, &has_type)) return 0;
  if (!has_type) return option_error_reason(line, "missing domain type");
  static const char* const kAxes[3] = {"x.min > x.max: the box contains no point",
                                       "y.min > y.max: the box contains no point",
                                       "z.min > z.max: the box contains no point"};
  for (int a = 0; a < 3; ++a)
    if (domain.min[a] > domain.max[a]) return option_error_reason(line, kAxes[a]);
  return domain_add(unique_next_id(), name.c_str(), &domain) ? 1 : 0;
}

int global_parse_domain_lines(void*)
{
  return option_consume_lines(g_kw_domain, [](const char* line) { return global_parse_domain_line(line); });
}
