// "--lib" lines: "-id" (optional), "-name" and "-prefix", the library path
// optionally followed by ':' and the text handed to its entry point.
#include "input/global_lib.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/library.h"
#include "core/option_parse.h"
#include "core/unique.h"

namespace {

struct lib_line_t {
  bool has_id = false;
  long id = 0;
  std::string id_word;
  std::string name;
  bool has_name = false;
  std::string origin;
  bool has_origin = false;
};

int read_words(option_reader_t& in, lib_line_t* lib)
{
  while (const char* word = in.next()) {
    if (std::strcmp(word, "-id") == 0) {
      if (!in.integer(&lib->id, "missing id")) return 0;
      lib->id_word = in.current();
      if (lib->id < 0 || lib->id > static_cast<long>(UINT32_MAX))
        return option_error_word(in.line(), in.current(), "number out of range");
      lib->has_id = true;
    } else if (std::strcmp(word, "-name") == 0) {
      if (!in.word(&lib->name, "missing name")) return 0;
      lib->has_name = true;
    } else if (std::strcmp(word, "-prefix") == 0) {
      if (!in.word(&lib->origin, "missing prefix")) return 0;
      option_unmark_blanks(lib->origin);
      lib->has_origin = true;
    } else {
      return in.garbage(word);
    }
  }
  return 1;
}

int parse_lib_line(const char* line)
{
  option_reader_t in(line);
  lib_line_t lib;
  if (!in.check_not_empty() || !read_words(in, &lib)) return 0;
  const std::uint32_t id = lib.has_id ? static_cast<std::uint32_t>(lib.id) : unique_next_id();
  if (lib.has_id && unique_find_id(id)) return option_error_word(line, lib.id_word.c_str(), "already been used");
  if (!lib.has_name) return option_error_reason(line, "missing name");
  if (!lib.has_origin) return option_error_reason(line, "missing origin");
  return library_add(id, lib.name.c_str(), lib.origin.c_str()) ? 1 : 0;
}

}  // namespace

int global_parse_lib_lines(void*)
{
  return option_consume_lines("--lib", [](const char* line) { return parse_lib_line(line); });
}
