/*
 * Finds the id, name and type of each "--molecular" line and passes the whole line to the parser
 * of that type. The line is thus read twice: parse_line skips words it does not know, and the
 * type's parser deals with them.
 */
#include "input/global_parse_molecular_lines.h"

#include <cstring>
#include <string>

#include "core/option_parse.h"
#include "gas/molecular.h"
#include "input/option_object.h"

namespace {

constexpr const char* kKeyword = "--molecular";

struct molecular_type_t {
  const char* keyword;
  int (*parse)(std::uint32_t id, const char* name, const char* line);
};

// A new type needs one row here: its "-type" word and a parser of the same signature.
constexpr molecular_type_t kTypes[] = {
    {"molecular.sutherland.air.1", molecular_parse},
    {"molecular.sutherland.air.2", molecular_parse_air2},
};

int parse_line(const char* line, void*)
{
  option_reader_t words(line);
  option_object_t object;
  std::string type;
  bool has_type = false;
  // The model's own keys and values are read by its parser.
  while (const char* word = words.next()) {
    const int head = option_object_word(words, word, &object, false);
    // 0 is an error already reported; a negative result lets the word go on to the "-type" test.
    if (head == 0) return 0;
    if (head == 1) continue;
    if (std::strcmp(word, "-type") == 0) {
      if (!words.word(&type, "missing type")) return 0;
      has_type = true;
    }
  }
  std::uint32_t id = 0;
  // Runs before the type is looked at, so the type's parser gets a settled id and name.
  if (!option_object_finish(line, object, &id)) return 0;
  if (!has_type) return option_error_reason(line, "missing type");
  for (const molecular_type_t& t : kTypes)
    if (type == t.keyword) return t.parse(id, object.name.c_str(), line);
  return option_error_reason(line, "unknown type");
}

}  // namespace

int global_parse_molecular_lines(void*) { return option_consume_lines(kKeyword, parse_line, nullptr); }
