/*
 * Reads a "--multi.component.gas" line into an mcg_line_t and hands the result to mcg_setup.
 * read_word tries the common object words first, then the choice and path tables, then the options
 * with code of their own. The texts are collected in strings owned by the mcg_line_t, and the
 * set-up gets pointers to them only after the last word is read. The switches of the declared
 * systems must be set before mcg_setup runs, so the system pass has to come earlier.
 */
#include "input/global_parse_mcg_lines.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/bc_param.h"
#include "chemistry/mcg.h"
#include "core/log.h"
#include "core/unique.h"
#include "input/global_parse_composition.h"
#include "core/global_settings.h"
#include "input/global_parse_system_lines.h"
#include "input/option_object.h"
#include "core/option_parse.h"

namespace {

constexpr const char* kKeyword = "--multi.component.gas";
constexpr const char* kEnd = "composition.end";
constexpr const char* kNoInfo = "mcg - No composition info";
constexpr std::size_t kPathMax = 4095;

// What one line gives: the set-up's settings and the texts they point into.
struct mcg_line_t {
  // The strings must outlive the mcg_setup call, because setup holds bare pointers into them. The
  // has_ flags tell an option that was not given from one with an empty text.
  option_object_t object;
  bool has_key = false;
  std::string key;
  bool has_composition = false;
  std::string composition;
  std::string thrm_db, trns_db, react_db, cantera_db;
  mcg_setup_t setup;
};

struct choice_t {
  const char* word;
  int code;
  // Marks the choices that also raise the set-up's cantera flag.
  bool cantera;
};

constexpr choice_t kThrm[] = {{"nasa", MCG_THRM_NASA, false}, {"cantera", MCG_THRM_CANTERA, true}};
constexpr choice_t kTrns[] = {{"none", MCG_TRNS_NONE, false},
                              {"wilke", MCG_TRNS_WILKE, false},
                              {"cantera", MCG_TRNS_CANTERA, true},
                              {"cantera.multi", MCG_TRNS_CANTERA_MULTI, true}};
constexpr choice_t kKinetics[] = {{"none", MCG_KINETICS_NONE, false},
                                  {"laminar", MCG_KINETICS_LAMINAR, false},
                                  {"cantera", MCG_KINETICS_CANTERA, true}};
constexpr choice_t kCoupling[] = {{"full", MCG_COUPLING_FULL, false}, {"time.split", MCG_COUPLING_TIME_SPLIT, false}};
constexpr choice_t kEqconst[] = {{"none", MCG_EQCONST_NONE, false},
                                 {"arrhenius", MCG_EQCONST_ARRHENIUS, false},
                                 {"gibbs", MCG_EQCONST_GIBBS, false}};

// A sub-option whose value is one word of a fixed set.
struct choice_option_t {
  // One row drives read_choice: the words allowed, the field that takes the code, and the messages
  // for an absent and an unknown value. A new choice needs only a row in its choice table, as
  // count comes from std::size.
  const char* option;
  const choice_t* choices;
  std::size_t count;
  int mcg_setup_t::*code;
  const char* missing;
  const char* unknown;
};

constexpr choice_option_t kChoiceOptions[] = {
    {"-thrm", kThrm, std::size(kThrm), &mcg_setup_t::thrm, "mcg - missing thrm option", "mcg - unknown thrm type"},
    {"-trns", kTrns, std::size(kTrns), &mcg_setup_t::trns, "mcg - missing trns option", "mcg - unknown trns type"},
    {"-kinetics", kKinetics, std::size(kKinetics), &mcg_setup_t::kinetics, "mcg - missing kinetics type",
     "mcg - unknown kinetics type"},
    {"-coupling", kCoupling, std::size(kCoupling), &mcg_setup_t::coupling, "mcg - missing coupling type",
     "mcg - unknown kinetics type"},
    {"-eqconst", kEqconst, std::size(kEqconst), &mcg_setup_t::eqconst, "mcg - missing eqconst type",
     "mcg - unknown eqconst type"},
};

struct path_option_t {
  const char* option;
  std::string mcg_line_t::*path;
  const char* missing;
};

constexpr path_option_t kPathOptions[] = {
    {"-thrm.db", &mcg_line_t::thrm_db, "mcg - missing therm.db file path"},
    {"-trns.db", &mcg_line_t::trns_db, "mcg - missing trans.db file path"},
    {"-react.db", &mcg_line_t::react_db, "mcg - missing react.db file path"},
    {"-cantera.db", &mcg_line_t::cantera_db, "mcg - missing cantera.db file path"},
};

int read_choice(option_reader_t& in, const choice_option_t& option, mcg_line_t* m)
{
  const char* value = nullptr;
  if (!in.word(&value, option.missing)) return 0;
  for (std::size_t i = 0; i < option.count; ++i) {
    if (std::strcmp(value, option.choices[i].word) != 0) continue;
    m->setup.*option.code = option.choices[i].code;
    // The flag is raised by a Cantera choice and not lowered by others, so "-thrm cantera -trns
    // wilke" still counts as a Cantera set-up.
    if (option.choices[i].cantera) m->setup.cantera = 1;
    return 1;
  }
  // The message is given the refused word itself rather than the whole line.
  return option_error_reason(value, option.unknown);
}

int read_path(option_reader_t& in, const path_option_t& option, mcg_line_t* m)
{
  std::string& path = m->*option.path;
  if (!in.word(&path, option.missing)) return 0;
  option_unmark_blanks(path);
  // Measured after option_unmark_blanks has worked on the text, so the limit applies to the path
  // as it will be used.
  if (path.size() > kPathMax) return option_error_reason(in.line(), "mcg - path longer than 4095 characters");
  return 1;
}

// The pairs of one "-composition" block, rebuilt as "name=value, " text. A
// word that is no number after a name leaves the name at 0 and is the next
// name; a word that starts like a number must be one.
int read_composition(option_reader_t& in, mcg_line_t* m)
{
  const char* line = in.line();
  // Refused before a token is read, since a second block would append to the text, ns and the sum
  // of the first.
  if (m->has_composition) return option_error_reason(line, "mcg - only one composition block can be given");
  option_composition_reader_t tokens(in);
  const char* token = tokens.next();
  if (!token) return option_error(line);
  // "molar" is recognised only as the first token of the block; further on it would be taken as a
  // species name.
  if (std::strcmp(token, "molar") == 0) {
    m->setup.molar = 1;
    if (!(token = tokens.next())) return option_error(line);
  }
  m->has_composition = true;
  double sum = 0.0;
  // On entry to each pass token holds a name or the end word. "N2 0.7 O2 0.3 composition.end"
  // gives "N2=0.7, O2=0.3, " with ns 2 and sum 1. In "N2 1 O2 composition.end" the word after O2
  // is no number, so O2 gets "0" and the end word becomes the next token.
  while (std::strcmp(token, kEnd) != 0) {
    const std::string name = token;
    const char* value_word = tokens.next();
    if (!value_word) return option_error_reason(line, kNoInfo);
    double value = 0.0;
    std::string value_text = "0";
    char* end = nullptr;
    // Only end matters here: it shows whether the word starts like a number. The value itself
    // comes from the stricter option_parse_double.
    std::strtod(value_word, &end);
    if (end != value_word) {
      if (!option_parse_double(value_word, &value)) return option_error_not_number(line, value_word);
      // The text is passed on as typed, which avoids a loss of digits from printing the double
      // again.
      value_text = value_word;
      if (!(token = tokens.next())) return option_error_reason(line, kNoInfo);
    } else {
      token = value_word;
    }
    if (value < 0.0 || value > 1.0)
      return option_error_word(line, name.c_str(), "mcg - invalid mass fraction - should be between 0 and 1");
    m->composition += name + "=" + value_text + ", ";
    ++m->setup.ns;
    sum += value;
  }
  if (!tokens.word_done()) return option_error_garbage(line, tokens.next());
  // The tolerance allows for rounded input: three fractions of 0.333333 sum to 0.999999 and are
  // near the limit, while 0.333 three times is refused. An empty block sums to 0 and fails here
  // too.
  if (std::fabs(sum - 1.0) > 1e-6) return option_error_reason(line, "mcg - mass fraction does not sum to 1");
  return 1;
}

// A Schmidt number given on the line: 0 keeps the default, which a warning
// names, and a negative one has no meaning.
int read_schmidt(option_reader_t& in, const char* option, double fallback, double* value, const char* missing)
{
  if (!in.real(value, missing)) return 0;
  if (*value < 0.0) return option_error_word(in.line(), in.current(), "mcg - a Schmidt number is not negative");
  if (*value == 0.0) {
    char text[128];
    // fallback serves only this text; the stored value stays 0.
    std::snprintf(text, sizeof text, "mcg - %s 0 keeps the default Schmidt number %g", option, fallback);
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_WRN, 173, text);
  }
  return 1;
}

int read_word(option_reader_t& in, const char* word, mcg_line_t* m)
{
  // A negative result means the word is not a common object word; 0 is a failure already reported
  // and 1 a word that was read.
  const int head = option_object_word(in, word, &m->object, false);
  if (head >= 0) return head;
  for (const choice_option_t& option : kChoiceOptions)
    if (std::strcmp(word, option.option) == 0) return read_choice(in, option, m);
  for (const path_option_t& option : kPathOptions)
    if (std::strcmp(word, option.option) == 0) return read_path(in, option, m);
  if (std::strcmp(word, "-key") == 0) {
    m->has_key = true;
    return in.word(&m->key, "missing name");
  }
  if (std::strcmp(word, "-composition") == 0) return read_composition(in, m);
  if (std::strcmp(word, "-Sc") == 0) return read_schmidt(in, word, 0.7, &m->setup.Sc, "mcg - missing Schmidt");
  if (std::strcmp(word, "-Sc.trb") == 0)
    return read_schmidt(in, word, 1.0, &m->setup.Sc_trb, "mcg - missing turbulent Schmidt");
  // The assignment yields 1, which doubles as the success result. These two switches are run-wide
  // globals, set while the line is still being read.
  if (std::strcmp(word, "-cy.eq") == 0) return g_freestream.cy_eq = 1;
  if (std::strcmp(word, "-cy.cutoff") == 0) return g_cy_cutoff = 1;
  return option_error_word(in.line(), word, "mcg - unknown input");
}

}  // namespace

int global_parse_mcg(const char* line)
{
  mcg_line_t m;
  option_reader_t in(line);
  while (const char* word = in.next())
    if (!read_word(in, word, &m)) return 0;

  // An "-id" on the line replaces this number, after a check that no other object holds it.
  std::uint32_t id = unique_next_id();
  if (m.object.has_id) {
    id = static_cast<std::uint32_t>(m.object.id);
    if (unique_find_id(id)) return option_error_word(line, m.object.id_word.c_str(), "already been used");
  }
  // Placed after the word loop, so that a "-cy.cutoff" on this line is already in g_cy_cutoff.
  mcg_set_switches(mcg_switches_t{g_scanned_gas, g_system_viscous, &g_cy_cutoff});

  mcg_setup_t& setup = m.setup;
  setup.id = id;
  // Name, key and composition are null when not given, whereas the database paths are then empty
  // strings.
  setup.name = m.object.has_name ? m.object.name.c_str() : nullptr;
  setup.key = m.has_key ? m.key.c_str() : nullptr;
  setup.composition = m.has_composition ? m.composition.c_str() : nullptr;
  setup.thrm_db = m.thrm_db.c_str();
  setup.trns_db = m.trns_db.c_str();
  setup.react_db = m.react_db.c_str();
  setup.cantera_db = m.cantera_db.c_str();
  return mcg_setup(setup);
}

int global_parse_mcg_lines(void*)
{
  return option_consume_lines(kKeyword, [](const char* line) { return global_parse_mcg(line); });
}
