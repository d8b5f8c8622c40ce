#pragma once
// The head that every object-declaring option line shares: "-id" (optional;
// the next free id without it), "-name" (required) and, for objects that
// write files, "-prefix" (default "./", a '?' stands for a blank).
#include <cstdint>
#include <string>

#include "core/option_parse.h"

struct option_object_t {
  bool has_id = false;
  long id = 0;
  std::string id_word;
  bool has_name = false;
  std::string name;
  std::string prefix = "./";
};

// Reads the value of "-id", "-name" or (with_prefix) "-prefix" when word is
// one of them: 1 when read, 0 after a reported error, -1 when the word is
// none of them.
int option_object_word(option_reader_t& words, const char* word, option_object_t* object, bool with_prefix);

// At the end of the line: the id (a given id must be free: message 5
// "already been used"; without one the next free id) and the name (message 4
// "missing name"), checked in this order. Returns 1, or 0 after the message.
int option_object_finish(const char* line, const option_object_t& object, std::uint32_t* id);
