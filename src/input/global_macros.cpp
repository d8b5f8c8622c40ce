#include "input/global_macros.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/global.h"
#include "core/list.h"
#include "core/log.h"
#include "core/option_parse.h"

namespace {

const char* kDefKeyword = "--def";

char* macro_name(std::uint64_t i) { return *static_cast<char**>(global_array_at(&g_macro_names, i)); }
char*& macro_value(std::uint64_t i) { return *static_cast<char**>(global_array_at(&g_macro_values, i)); }

std::string_view trim(std::string_view s)
{
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

long find_macro(std::string_view key)
{
  for (std::uint64_t i = 0; i < g_macro_names.count; ++i)
    if (key == macro_name(i)) return static_cast<long>(i);
  return -1;
}

int report_no_memory(std::size_t bytes)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), bytes);
  return 0;
}

int store_macro(std::string_view key, std::string_view value)
{
  char* value_copy = strndup(value.data(), value.size());
  if (!value_copy) return report_no_memory(value.size() + 1);
  const long found = find_macro(key);
  if (found >= 0) {
    // The later definition is taken everywhere, also on the lines before
    // it: a key defined on the command line and again in an included file
    // takes the file's value, which a user rarely means.
    const char* earlier = macro_value(static_cast<std::uint64_t>(found));
    if (std::string_view(earlier) != value) {
      const std::string text = "macro '" + std::string(key) + "' is defined twice ('" + earlier + "', then '" +
                               std::string(value) + "'): the later definition is taken everywhere";
      log_stderr(LOG_RANK_MSTR, LOG_LEVEL_WRN, 173, text.c_str());
    }
    std::free(macro_value(static_cast<std::uint64_t>(found)));
    macro_value(static_cast<std::uint64_t>(found)) = value_copy;
    return 1;
  }
  char* key_copy = strndup(key.data(), key.size());
  if (!key_copy) {
    std::free(value_copy);
    return report_no_memory(key.size() + 1);
  }
  auto** name_slot = static_cast<char**>(global_array_grow(&g_macro_names));
  if (!name_slot) {
    std::free(key_copy);
    std::free(value_copy);
    return 0;
  }
  *name_slot = key_copy;
  auto** value_slot = static_cast<char**>(global_array_grow(&g_macro_values));
  if (!value_slot) {
    --g_macro_names.count;
    std::free(key_copy);
    std::free(value_copy);
    return 0;
  }
  *value_slot = value_copy;
  return 1;
}

// "--def key value...": the key is the second word, the value the rest of the
// line after the blank that ends the key.
int parse_def_line(const char* line)
{
  std::string_view rest(line);
  auto skip_word = [&rest] {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::size_t end = rest.find(' ');
    std::string_view w = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return w;
  };
  skip_word();
  const std::string_view key = trim(skip_word());
  if (!rest.empty()) rest.remove_prefix(1);
  const std::string_view value = trim(rest);
  if (key.empty() || value.empty()) return option_error(line);
  return store_macro(key, value);
}

// The macro referred to at text[at] ('$'): the braced form names its key
// exactly; the unbraced form takes the longest key that follows the '$', so
// that "$pp" is never read as "$p" followed by "p". Returns the macro index
// and the length of the reference, or -1.
long match_reference(const std::string& text, std::size_t at, std::size_t* length)
{
  const std::string_view after = std::string_view(text).substr(at + 1);
  if (!after.empty() && after.front() == '{') {
    const std::size_t close = after.find('}');
    if (close == std::string_view::npos) return -1;
    const long i = find_macro(after.substr(1, close - 1));
    if (i >= 0) *length = close + 2;
    return i;
  }
  long best = -1;
  std::size_t best_length = 0;
  for (std::uint64_t i = 0; i < g_macro_names.count; ++i) {
    const std::string_view key = macro_name(i);
    if (key.size() > best_length && after.substr(0, key.size()) == key) {
      best = static_cast<long>(i);
      best_length = key.size();
    }
  }
  if (best >= 0) *length = best_length + 1;
  return best;
}

enum class round_t { unchanged, replaced, too_long };

// One round: every reference present in the text is replaced once; the
// values inserted are not scanned again in this round. The length is checked
// as the line grows, so that a long value used many times on one line stops
// at the limit instead of exhausting memory.
round_t expand_round(std::string& text)
{
  std::string out;
  bool replaced = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t dollar = text.find('$', i);
    if (dollar == std::string::npos) break;
    out.append(text, i, dollar - i);
    std::size_t length = 0;
    const long macro = match_reference(text, dollar, &length);
    if (macro < 0) {
      out += '$';
      i = dollar + 1;
      continue;
    }
    const char* value = macro_value(static_cast<std::uint64_t>(macro));
    if (out.size() + std::strlen(value) + (text.size() - dollar - length) > static_cast<std::size_t>(MACRO_LINE_LENGTH))
      return round_t::too_long;
    out += value;
    i = dollar + length;
    replaced = true;
  }
  if (!replaced) return round_t::unchanged;
  if (i < text.size()) out.append(text, i, std::string::npos);
  text = std::move(out);
  return round_t::replaced;
}

// The first reference left in a text once every macro is expanded: a '$'
// followed by anything but a blank. Such a reference names no macro. Returns
// the reference as written (to the closing brace or the next blank), or an
// empty text.
std::string undefined_reference(const std::string& text)
{
  for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1)) {
    if (at + 1 >= text.size() || text[at + 1] == ' ') continue;
    std::size_t end = text.find(' ', at);
    if (text[at + 1] == '{') {
      const std::size_t close = text.find('}', at);
      if (close != std::string::npos && close < end) end = close + 1;
    }
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  return std::string();
}

int check_references(const char* line)
{
  const std::string reference = undefined_reference(line);
  if (reference.empty()) return 1;
  return option_error_word(line, reference.c_str(), "undefined macro");
}

int expand_line(list_t* node)
{
  const char* original = static_cast<const char*>(node->data);
  if (!std::strchr(original, '$')) return 1;
  if (g_macro_names.count == 0) return check_references(original);
  std::string text = original;
  bool changed = false;
  for (int round = 0;; ++round) {
    const round_t r = expand_round(text);
    if (r == round_t::unchanged) break;
    changed = true;
    if (r == round_t::too_long || round + 1 >= MACRO_DEPTH || static_cast<long>(text.size()) > MACRO_LINE_LENGTH) {
      const std::string report = std::string(original) + ": macros nested more than " + std::to_string(MACRO_DEPTH) +
                                 " levels deep or longer than " + std::to_string(MACRO_LINE_LENGTH) +
                                 " characters (does a macro refer to itself?)";
      return option_error(report.c_str());
    }
  }
  if (!changed) return check_references(original);
  char* copy = strdup(text.c_str());
  if (!copy) return report_no_memory(text.size() + 1);
  std::free(node->data);
  node->data = copy;
  return check_references(copy);
}

}  // namespace

int global_parse_def_lines(void*)
{
  for (const char* line : option_lines_of(kDefKeyword))
    if (!parse_def_line(line)) return 0;
  return 1;
}

int global_expand_macros(void*)
{
  for (list_t* node = g_lines; node; node = node->next)
    if (!expand_line(node)) return 0;
  return 1;
}

const char* global_macro_value(const char* key)
{
  const long i = find_macro(key ? key : "");
  return i >= 0 ? macro_value(static_cast<std::uint64_t>(i)) : nullptr;
}
