/*
 * Turns the option lines of g_lines into checked values. option_consume_lines walks the list and
 * hands each matching line to a parser, which can cut it into words with option_reader_t and take
 * typed values one after another. The reader methods rest on the strict conversions: those fail
 * silently with 0, and the reader adds the message that names the line and the word. A 0 therefore
 * travels up to stop the whole pass.
 */
#include "core/option_parse.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/global.h"
#include "core/list.h"
#include "core/log.h"
#include "core/unique.h"

int option_line_is(const char* line, const char* keyword)
{
  if (!line || !keyword) return 0;
  // A prefix test, so an empty keyword matches every line.
  return std::strncmp(line, keyword, std::strlen(keyword)) == 0 ? 1 : 0;
}

std::vector<std::string> option_split_words(const char* text)
{
  std::vector<std::string> words;
  if (!text) return words;
  const char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    // Without this stop, trailing blanks would add an empty word: "a " must give one word, not
    // two.
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    words.emplace_back(start, static_cast<std::size_t>(p - start));
  }
  return words;
}

void option_unmark_blanks(std::string& path)
{
  // Must run after the line is cut into words, because a restored blank would split the path:
  // "my?file" stays one word and then becomes "my file".
  for (char& c : path)
    if (c == '?') c = ' ';
}

bool option_is_decimal(const char* text)
{
  if (!text) return false;
  // Moves p past a run of digits and tells whether there was at least one.
  const auto digits = [](const char*& p) {
    const char* start = p;
    while (*p >= '0' && *p <= '9') ++p;
    return p != start;
  };
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  const bool whole = digits(p);
  bool fraction = false;
  if (*p == '.') {
    ++p;
    fraction = digits(p);
  }
  // One side of the point may be empty, so "5." and ".5" pass while "." and "+" fail.
  if (!whole && !fraction) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    // An exponent needs digits of its own: "1e" and "1e+" end here.
    if (!digits(p)) return false;
  }
  return *p == '\0';
}

int option_parse_double(const char* word, double* value)
{
  // strtod would skip leading blanks and take "inf", "nan" and hexadecimal
  // numbers ("0x10" is 16): none of them is a number of the input, and
  // neither is an overflow. An underflow is refused too: "1e-400" is not
  // zero, and a subnormal result counts as zero once denormals are flushed.
  if (!option_is_decimal(word)) return 0;
  // strtod does not clear errno on success. A stale ERANGE would make the test below refuse a
  // plain "0", which is smaller than DBL_MIN.
  errno = 0;
  char* end = nullptr;
  const double x = std::strtod(word, &end);
  if (end == word || *end != '\0' || !std::isfinite(x)) return 0;
  if (errno == ERANGE && std::fabs(x) < DBL_MIN) return 0;
  *value = x;
  return 1;
}

int option_parse_long(const char* word, long* value)
{
  // strtol would skip leading blanks.
  if (!word || !*word || word[0] == ' ' || word[0] == '\t') return 0;
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(word, &end, 10);
  // "12x" leaves end at the 'x' and is refused; *value is written only on success.
  if (end == word || *end != '\0' || errno == ERANGE) return 0;
  *value = n;
  return 1;
}

int option_error(const char* line)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, line);
  return 0;
}

int option_error_reason(const char* line, const char* reason)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, line, reason);
  return 0;
}

int option_error_word(const char* line, const char* word, const char* text)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, line, word, text);
  return 0;
}

int option_check_range(const char* line, const char* word, double x, option_range_e range)
{
  // Each test states what must hold, so a NaN fails every range except OPTION_ANY. The bounds
  // matter: 0.0 passes OPTION_FRACTION but not OPTION_SHARE, and 1.0 the reverse.
  switch (range) {
    case OPTION_ANY: return 1;
    case OPTION_POSITIVE: return x > 0.0 ? 1 : option_error_word(line, word, "value must be positive");
    case OPTION_NOT_NEGATIVE: return x >= 0.0 ? 1 : option_error_word(line, word, "value must not be negative");
    case OPTION_FRACTION: return x >= 0.0 && x < 1.0 ? 1 : option_error_word(line, word, "value must lie in [0, 1)");
    case OPTION_SHARE: return x > 0.0 && x <= 1.0 ? 1 : option_error_word(line, word, "value must lie in (0, 1]");
    case OPTION_OPEN_UNIT: return x > 0.0 && x < 1.0 ? 1 : option_error_word(line, word, "value must lie in (0, 1)");
  }
  return 1;
}

int option_error_garbage(const char* line, const char* word)
{
  return option_error_word(line, word, "garbage after the end of the input ?");
}

int option_error_not_number(const char* line, const char* word)
{
  return option_error_word(line, word, "not a number");
}

// A null line acts as an empty one. The text is copied, so messages can still quote it after the
// list has freed the original.
option_reader_t::option_reader_t(const char* line) : line_(line ? line : ""), words_(option_split_words(line)) {}

int option_reader_t::check_not_empty() const
{
  if (words_.empty()) return option_error(line());
  return 1;
}

const char* option_reader_t::next()
{
  if (at_end()) return nullptr;
  // The pointer refers to the reader's own word and must not outlive the reader. At the end of the
  // line pos_ stays put, so current() keeps naming the last word.
  return words_[pos_++].c_str();
}

const char* option_reader_t::peek() const { return at_end() ? nullptr : words_[pos_].c_str(); }

const char* option_reader_t::current() const
{
  // Before the first next() this gives the main option itself, since pos_ starts at 1; an empty
  // line gives null.
  if (pos_ == 0 || pos_ > words_.size()) return nullptr;
  return words_[pos_ - 1].c_str();
}

int option_reader_t::word(const char** value, const char* missing)
{
  const char* w = next();
  if (!w) return option_error_reason(line(), missing);
  *value = w;
  return 1;
}

int option_reader_t::word(std::string* value, const char* missing)
{
  const char* w = nullptr;
  if (!word(&w, missing)) return 0;
  *value = w;
  return 1;
}

int option_reader_t::real(double* value, const char* missing)
{
  const char* w = nullptr;
  if (!word(&w, missing)) return 0;
  if (!option_parse_double(w, value)) return option_error_not_number(line(), w);
  return 1;
}

int option_reader_t::integer(long* value, const char* missing)
{
  const char* w = nullptr;
  if (!word(&w, missing)) return 0;
  if (!option_parse_long(w, value)) return option_error_not_number(line(), w);
  return 1;
}

int option_reader_t::int32(std::int32_t* value, const char* missing)
{
  long n = 0;
  if (!integer(&n, missing)) return 0;
  // Matters where long is wider than 32 bits: "3000000000" then passes integer() and is refused
  // here. current() still names it, because integer() took exactly one word.
  if (n < INT32_MIN || n > INT32_MAX) return option_error_word(line(), current(), "number out of range");
  *value = static_cast<std::int32_t>(n);
  return 1;
}

int option_consume_lines(const char* keyword, option_line_parser_f parse, void* data)
{
  // Parsers only read the line they are given; the list changes only here.
  list_t* node = g_lines;
  while (node) {
    // Fetched before the removal below, which may take this node out of the list.
    list_t* following = node->next;
    if (option_line_is(static_cast<const char*>(node->data), keyword)) {
      // Lines parsed before the failing one are already gone from the list.
      if (!parse(static_cast<const char*>(node->data), data)) return 0;
      g_lines = list_remove(g_lines, node->data);
    }
    node = following;
  }
  return 1;
}

std::vector<const char*> option_lines_of(const char* keyword)
{
  std::vector<const char*> found;
  for (list_t* node = g_lines; node; node = node->next) {
    const char* text = static_cast<const char*>(node->data);
    // These are the list's own pointers, not copies; they end with the line when
    // option_consume_lines removes it.
    if (option_line_is(text, keyword)) found.push_back(text);
  }
  return found;
}

const unique_t* option_find_named(const char* line, const char* name, const char* unknown, std::uint32_t kind)
{
  const unique_t* entry = unique_find_name(name);
  // A name registered under another kind is reported just like an unknown name.
  if (!entry || entry->kind != kind) {
    option_error_word(line, unknown, name);
    return nullptr;
  }
  return entry;
}
