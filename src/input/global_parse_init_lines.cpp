#include "input/global_parse_init_lines.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "core/global.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "core/option_parse.h"
#include "core/unique.h"
#include "input/global_main_options.h"
#include "input/global_parse_composition.h"

namespace {

struct init_option_t {
  const char* keyword;
  bc_value_t bc_param_t::*field;
  const char* missing;
  bool positive;
};

const init_option_t kOptions[] = {
    {"-u", &bc_param_t::u, "missing u value", false}, {"-v", &bc_param_t::v, "missing v value", false},
    {"-w", &bc_param_t::w, "missing w value", false}, {"-T", &bc_param_t::T, "missing T value", true},
    {"-p", &bc_param_t::p, "missing p value", true},
    // The k-omega pair's turbulence of the state, as a boundary condition
    // gives it.
    {"-trb.intensity", &bc_param_t::trb_intensity, "missing turbulence intensity", true},
    {"-trb.mt", &bc_param_t::trb_mt, "missing turbulence viscosity", true},
};

int read_word(option_reader_t& words, const char* w, std::string* name, bool* has_name, bc_param_t* p)
{
  if (std::strcmp(w, "-name") == 0) {
    *has_name = true;
    return words.word(name, "missing name");
  }
  if (std::strcmp(w, "-composition") == 0) return global_parse_composition(words.line(), words, p);
  for (const init_option_t& o : kOptions) {
    if (std::strcmp(w, o.keyword) != 0) continue;
    double x = 0.0;
    if (!words.real(&x, o.missing)) return 0;
    if (o.positive && !(x > 0.0)) return option_error_word(words.line(), o.keyword, "value must be positive");
    p->*o.field = bc_value_t{x, 1};
    return 1;
  }
  return option_error_word(words.line(), w, "unknow init variable");
}

}  // namespace

int global_parse_init_line(const char* line)
{
  option_reader_t words(line);
  if (!words.check_not_empty()) return 0;
  init_registry_t state{};
  // With a solution to load, the state holds only what the line gives.
  state.from_defaults = g_run.load_path ? 1 : 0;
  if (state.from_defaults) {
    bc_param_init(&state.param);
    // The turbulence the line does not give is the free stream's, not given
    // (the domain keeps the loaded turbulence; every system's state
    // operation still completes the state), and so is its turbulence speed.
    for (bc_value_t bc_param_t::*f : {&bc_param_t::trb_intensity, &bc_param_t::trb_mt})
      state.param.*f = bc_value_t{(g_freestream.*f).value, 0};
    state.param.reference_velocity_trb = g_freestream.reference_velocity_trb;
    state.param.reference_mach_trb = g_freestream.reference_mach_trb;
  } else {
    state.param = g_freestream;
  }
  std::string name;
  bool has_name = false;
  while (const char* w = words.next())
    if (!read_word(words, w, &name, &has_name, &state.param)) return 0;
  if (!has_name) return option_error_reason(line, "missing name for init");
  return init_registry_add(unique_next_id(), name.c_str(), &state) ? 1 : 0;
}

int global_parse_init_lines(void*)
{
  return option_consume_lines(g_kw_init, [](const char* line) { return global_parse_init_line(line); });
}
