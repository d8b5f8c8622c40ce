// "--lib" lines: "-id" (optional), "-name" and "-prefix", the library path
// optionally followed by ':' and the text handed to its entry point.
#include "input/global_lib.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/library.h"
#include "core/list.h"
#include "core/log.h"
#include "core/unique.h"

namespace {

constexpr const char* kKeyword = "--lib";

struct lib_line_t {
  bool has_id = false;
  std::uint32_t id = 0;
  std::string id_word;
  const char* name = nullptr;
  std::string origin;
  bool has_origin = false;
};

std::vector<char*> split_words(char* copy)
{
  std::vector<char*> words;
  char* save = nullptr;
  for (char* w = strtok_r(copy, " ", &save); w; w = strtok_r(nullptr, " ", &save)) words.push_back(w);
  return words;
}

// The whole word must be a number that an id can hold.
bool parse_id(const char* word, std::uint32_t* id)
{
  if (!*word || *word == '-' || *word == '+' || *word == ' ') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(word, &end, 10);
  if (errno != 0 || *end != '\0' || v > UINT32_MAX) return false;
  *id = static_cast<std::uint32_t>(v);
  return true;
}

int missing(const char* line, const char* what)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, line, what);
  return 0;
}

int bad_word(const char* line, const char* word, const char* why)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, line, word, why);
  return 0;
}

int read_words(const char* line, const std::vector<char*>& words, lib_line_t* lib)
{
  for (std::size_t i = 1; i < words.size(); ++i) {
    const char* word = words[i];
    const bool has_value = i + 1 < words.size();
    if (std::strcmp(word, "-id") == 0) {
      if (!has_value) return missing(line, "missing id");
      lib->id_word = words[++i];
      if (!parse_id(words[i], &lib->id)) return bad_word(line, words[i], "not a number");
      lib->has_id = true;
    } else if (std::strcmp(word, "-name") == 0) {
      if (!has_value) return missing(line, "missing name");
      lib->name = words[++i];
    } else if (std::strcmp(word, "-prefix") == 0) {
      if (!has_value) return missing(line, "missing prefix");
      lib->origin = words[++i];
      for (char& c : lib->origin)
        if (c == '?') c = ' ';
      lib->has_origin = true;
    } else {
      return bad_word(line, word, "garbage after the end of the input ?");
    }
  }
  return 1;
}

int parse_lib_line(const char* line)
{
  char* copy = strdup(line);
  if (!copy) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::strlen(line) + 1);
    return 0;
  }
  const std::vector<char*> words = split_words(copy);
  lib_line_t lib;
  int ok = 1;
  if (words.empty()) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, line);
    ok = 0;
  }
  if (ok) ok = read_words(line, words, &lib);
  if (ok && lib.has_id && unique_find_id(lib.id)) ok = bad_word(line, lib.id_word.c_str(), "already been used");
  if (ok && !lib.name) ok = missing(line, "missing name");
  if (ok && !lib.has_origin) ok = missing(line, "missing origin");
  if (ok) {
    const std::uint32_t id = lib.has_id ? lib.id : unique_next_id();
    ok = library_add(id, lib.name, lib.origin.c_str()) ? 1 : 0;
  }
  std::free(copy);
  return ok;
}

}  // namespace

int global_parse_lib_lines(void*)
{
  const std::size_t keyword_length = std::strlen(kKeyword);
  for (list_t* node = g_lines; node;) {
    const char* line = static_cast<const char*>(node->data);
    if (std::strncmp(line, kKeyword, keyword_length) != 0) {
      node = node->next;
      continue;
    }
    if (!parse_lib_line(line)) return 0;
    g_lines = list_remove(g_lines, node->data);
    node = g_lines;
  }
  return 1;
}
