/*
 * Splits an option line into sub-options and the text of their values, remembers the first and the
 * latest text of each, and reports those whose text changed along the line. The rule table decides
 * which main options are examined at all and which of their sub-options are exempt. The warning
 * pass only reads g_lines, so it has to run while the lines are still in the list.
 */
#include "input/global_repeated_words.h"

#include <cstring>
#include <initializer_list>

#include "core/global.h"
#include "core/list.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "input/global_main_options.h"

namespace {

// The main options whose lines are compared, with the sub-options that they
// may give several times.
struct repeat_rule_t {
  const char* main;
  std::initializer_list<const char*> lists;
};

const repeat_rule_t kRules[] = {
    {g_kw_solve, {"-plot", "-log"}},
    {g_kw_bc, {"-log"}},
    {g_kw_init, {}},
    {g_kw_system, {"-plot", "-log", "-table", "-component"}},
    {g_kw_material, {"-component"}},
    {g_kw_uns, {"-log"}},
    {g_kw_multi_component_gas, {}},
    {g_kw_equation_of_state, {}},
    {g_kw_molecular, {}},
    {g_kw_log, {}},
    {g_kw_plot, {}},
    {g_kw_table, {}},
    {g_kw_pcd, {}},
};

// "-line.search iters 2 -line.search min.dq 0.2" sets two options: the word
// is compared together with its option word.
constexpr char kQualified[] = "-line.search";

// The cluster motion laws ("-dof.velocity.motion" ...) add up.
constexpr char kMotionLaws[] = "-dof.";

// Null for a main option outside the table; the line then yields no repeats.
const repeat_rule_t* rule_of(const char* line)
{
  for (const repeat_rule_t& rule : kRules)
    if (option_line_is(line, rule.main)) return &rule;
  return nullptr;
}

bool repeatable(const repeat_rule_t& rule, const std::string& word)
{
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  if (word.rfind(kMotionLaws, 0) == 0) return true;
  for (const char* list : rule.lists)
    if (word == list) return true;
  return false;
}

// A sub-option begins with '-'; a negative number is a value.
bool is_sub_option(const std::string& word)
{
  double number = 0.0;
  return word.size() > 1 && word[0] == '-' && !option_parse_double(word.c_str(), &number);
}

struct given_t {
  std::string word;
  std::string first;
  std::string last;
  bool differs = false;
};

}  // namespace

std::vector<repeated_word_t> global_repeated_words(const char* line)
{
  std::vector<repeated_word_t> repeated;
  const repeat_rule_t* rule = line ? rule_of(line) : nullptr;
  if (!rule) return repeated;
  const std::vector<std::string> words = option_split_words(line);
  std::vector<given_t> given;
  // Word 0 is the main option itself. The index advances inside the body, since one sub-option
  // takes a varying number of words.
  for (std::size_t i = 1; i < words.size();) {
    if (!is_sub_option(words[i])) {
      ++i;
      continue;
    }
    std::string word = words[i++];
    const bool list = repeatable(*rule, word);
    // "-line.search iters 2" is kept as the word "-line.search iters" with the value "2", so a
    // later "min.dq" gets an entry of its own.
    if (word == kQualified && i < words.size() && !is_sub_option(words[i])) word += " " + words[i++];
    std::string values;
    // Values are compared as text, so "300" and "300.0" count as different.
    for (; i < words.size() && !is_sub_option(words[i]); ++i) values += (values.empty() ? "" : " ") + words[i];
    // Skipped only now, after its values have been consumed, so that the index already stands on
    // the next sub-option.
    if (list) continue;
    given_t* earlier = nullptr;
    for (given_t& g : given)
      if (g.word == word) earlier = &g;
    if (!earlier) {
      given.push_back(given_t{word, values, values});
      continue;
    }
    // Once set, the mark stays: 300, 400, 300 is still reported, although first and last agree.
    earlier->differs = earlier->differs || values != earlier->last;
    earlier->last = values;
  }
  for (const given_t& g : given)
    if (g.differs) repeated.push_back(repeated_word_t{g.word, g.first, g.last});
  return repeated;
}

void global_warn_repeated_words()
{
  for (list_t* node = g_lines; node; node = node->next) {
    const char* line = static_cast<const char*>(node->data);
    for (const repeated_word_t& r : global_repeated_words(line)) {
      const std::string text = "'" + r.word + "' is given twice on the line '" + line + "' ('" + r.word + " " +
                               r.first + "', then '" + r.word + " " + r.last + "'): the last is taken";
      log_stderr(LOG_RANK_MSTR, LOG_LEVEL_WRN, 173, text.c_str());
    }
  }
}
