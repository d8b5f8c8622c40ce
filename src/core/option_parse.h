#pragma once
// The pieces every option pass shares, and the modules that read their own
// sub-options (the gas models) with them: finding and consuming the lines of a
// main option in g_lines, cutting a line into words, reading values strictly
// and reporting parse errors in the one form the option language uses
// (messages 3, 4 and 5 on every rank, at error level).
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// 1 when the line begins with the keyword, compared over the keyword's length
// only: "--solver" belongs to "--solve".
int option_line_is(const char* line, const char* keyword);

// The words of a text separated by blanks; runs of blanks count as one.
std::vector<std::string> option_split_words(const char* text);

// Paths cannot hold blanks in the option language: a '?' stands for one.
void option_unmark_blanks(std::string& path);

// 1 when the text is a decimal number as the input and its files write
// them: a sign, digits with at most one point, and an exponent ("e" or "E",
// a sign, digits). Nothing else: no blanks, no hexadecimal ("0x10"), no
// "inf" or "nan". The readers of files with numbers check their words with it.
bool option_is_decimal(const char* text);

// Strict conversions: the whole word must be the number. A real must be
// decimal and finite; an integer must be decimal and fit a long.
int option_parse_double(const char* word, double* value);
int option_parse_long(const char* word, long* value);

// Parse-error reports; each returns 0 so that a parser can "return option_...".
int option_error(const char* line);                                      // message 3
int option_error_reason(const char* line, const char* reason);           // message 4
int option_error_word(const char* line, const char* word, const char* text);  // message 5
int option_error_garbage(const char* line, const char* word);            // message 5, "garbage after ..."
int option_error_not_number(const char* line, const char* word);         // message 5, "not a number"

// What a number of an option must be to mean something physical: anything;
// above zero (an absolute temperature, a density, a conductivity); not
// below zero (a pressure, a coefficient); in [0, 1) (a porosity); in (0, 1]
// (a volume fraction); in (0, 1) (a factor of a step, the constant of a
// decrease test).
enum option_range_e : int {
  OPTION_ANY,
  OPTION_POSITIVE,
  OPTION_NOT_NEGATIVE,
  OPTION_FRACTION,
  OPTION_SHARE,
  OPTION_OPEN_UNIT
};
// 1 when x lies in the range; else message 5 naming `word` with what the
// value must be ("value must be positive", "value must not be negative",
// "value must lie in [0, 1)", "value must lie in (0, 1]", "value must lie
// in (0, 1)") and 0.
int option_check_range(const char* line, const char* word, double x, option_range_e range);

// The registered object called `name` of the given kind (UNIQUE_KIND);
// null after message 5 with `unknown` and the name when there is none.
struct unique_t;
const unique_t* option_find_named(const char* line, const char* name, const char* unknown, std::uint32_t kind);

// A working copy of one option line, read word by word after its keyword.
// Every reader of a value reports its own error and returns 0 on failure.
class option_reader_t {
 public:
  explicit option_reader_t(const char* line);

  // 0 after message 3 when the line holds no word at all.
  int check_not_empty() const;

  const char* line() const { return line_.c_str(); }
  bool at_end() const { return pos_ >= words_.size(); }
  // The next word, or null at the end of the line.
  const char* next();
  const char* peek() const;
  // The word most recently returned by next().
  const char* current() const;

  // The value of a sub-option: the next word; message 4 with `missing` when
  // the line has ended.
  int word(const char** value, const char* missing);
  int word(std::string* value, const char* missing);
  // Numeric values: message 4 with `missing` when the line has ended,
  // message 5 naming the word when it is not entirely a number.
  int real(double* value, const char* missing);
  int integer(long* value, const char* missing);
  int int32(std::int32_t* value, const char* missing);

  int garbage(const char* word) const { return option_error_garbage(line(), word); }

 private:
  std::string line_;
  std::vector<std::string> words_;
  std::size_t pos_ = 1;  // the main option itself is skipped
};

// Runs parse on every line of g_lines that begins with keyword, in list
// order. A line parsed successfully is removed; at the first failure the pass
// stops with 0 and leaves that line in place. The line text handed to parse
// is freed right after parse returns.
using option_line_parser_f = int (*)(const char* line, void* data);
int option_consume_lines(const char* keyword, option_line_parser_f parse, void* data);

template <typename F>
int option_consume_lines(const char* keyword, F&& parse)
{
  using fn_t = std::remove_reference_t<F>;
  return option_consume_lines(
      keyword, [](const char* line, void* f) { return (*static_cast<fn_t*>(f))(line) ? 1 : 0; },
      const_cast<void*>(static_cast<const void*>(&parse)));
}

// The lines of g_lines that begin with keyword, in list order (not removed).
std::vector<const char*> option_lines_of(const char* keyword);
