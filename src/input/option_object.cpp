/*
 * Reads the shared head of an object line in two steps: the caller offers each word to
 * option_object_word, which fills the object, and calls option_object_finish after the last word
 * to settle the id.
 */
#include "input/option_object.h"

#include <cstring>

#include "core/unique.h"

int option_object_word(option_reader_t& words, const char* word, option_object_t* object, bool with_prefix)
{
  if (std::strcmp(word, "-id") == 0) {
    if (!words.integer(&object->id, "missing id")) return 0;
    object->id_word = words.current();
    // The id is later narrowed to 32 bits, where 4294967296 would wrap to 0.
    if (object->id < 0 || object->id > static_cast<long>(UINT32_MAX))
      return option_error_word(words.line(), words.current(), "number out of range");
    object->has_id = true;
    return 1;
  }
  if (std::strcmp(word, "-name") == 0) {
    if (!words.word(&object->name, "missing name")) return 0;
    object->has_name = true;
    return 1;
  }
  if (with_prefix && std::strcmp(word, "-prefix") == 0) {
    if (!words.word(&object->prefix, "missing prefix")) return 0;
    option_unmark_blanks(object->prefix);
    return 1;
  }
  return -1;
}

int option_object_finish(const char* line, const option_object_t& object, std::uint32_t* id)
{
  if (object.has_id) {
    *id = static_cast<std::uint32_t>(object.id);
    // This only looks the id up; registering it is left to the caller.
    if (unique_find_id(*id)) return option_error_word(line, object.id_word.c_str(), "already been used");
  } else {
    *id = unique_next_id();
  }
  if (!object.has_name) return option_error_reason(line, "missing name");
  return 1;
}
