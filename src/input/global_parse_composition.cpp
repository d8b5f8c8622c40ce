/*
 * Reads the species list behind "-composition" and stores it as normalised mass fractions. The
 * reader class cuts blank-separated words into smaller tokens, and global_parse_composition
 * consumes them in pairs until the end word. Fractions are collected in a local array, so param
 * changes only when the whole list is good.
 */
#include "input/global_parse_composition.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bc/bc_param.h"
#include "chemistry/mcg.h"
#include "core/log.h"

static_assert(BC_SPECIES_MAX == static_cast<int>(MCG_SPECIES_MAX), "species blocks of the parameter block");

namespace {

constexpr const char* kDelimiters = " =,{}[]";
constexpr const char* kEnd = "composition.end";
constexpr const char* kNoInfo = "mcg - No composition info";
constexpr double kSumTolerance = 1e-6;
constexpr double kFloor = 1e-12;

}  // namespace

const char* option_composition_reader_t::next()
{
  // A word made of delimiters alone leaves pending_ empty, so the loop fetches another one.
  // "N2=0.79,O2=0.21" fills it with four tokens.
  while (pos_ >= pending_.size()) {
    const char* word = words_.next();
    if (!word) return nullptr;
    pending_.clear();
    pos_ = 0;
    const char* p = word;
    while (*p) {
      p += std::strspn(p, kDelimiters);
      const std::size_t n = std::strcspn(p, kDelimiters);
      if (n > 0) pending_.emplace_back(p, n);
      p += n;
    }
  }
  // The returned pointer refers to this copy and holds until the next call.
  current_ = pending_[pos_++];
  return current_.c_str();
}

int global_parse_composition(const char* line, option_reader_t& words, bc_param_t* param)
{
  const mcg_t* gas = mcg_get(0);
  if (!gas) return option_error_reason(line, "missing mcg information, please add '--multi.component.gas' section");
  // Y and param->Y have room for this many species, so the loops over ns below depend on this
  // test.
  if (gas->ns > MCG_SPECIES_MAX) {
    const std::string count = std::to_string(gas->ns), limit = std::to_string(MCG_SPECIES_MAX);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 67, count.c_str(), limit.c_str());
    return 0;
  }
  option_composition_reader_t tokens(words);
  const char* token = tokens.next();
  if (!token) return option_error_reason(line, kNoInfo);
  const bool molar = std::strcmp(token, "molar") == 0;
  if (molar && !(token = tokens.next())) return option_error_reason(line, kNoInfo);

  double Y[BC_SPECIES_MAX] = {};
  std::vector<char> named(gas->ns, 0);
  double sum = 0.0;
  while (std::strcmp(token, kEnd) != 0) {
    const std::uint32_t s = mcg_find_specie(gas, token);
    if (s == MCG_NONE)
      return option_error_word(line, "mcg - specie was not was not found in composition list", token);
    if (named[s]) return option_error_word(line, token, "mcg - specie is given twice in composition list");
    named[s] = 1;
    const char* value_word = tokens.next();
    if (!value_word) return option_error_reason(line, kNoInfo);
    double value = 0.0;
    if (!option_parse_double(value_word, &value)) return option_error_not_number(line, value_word);
    if (value < 0.0 || value > 1.0)
      return option_error_word(line, gas->species[s].name, "mcg - invalid mass fraction - should be between 0 and 1");
    Y[s] = value;
    sum += value;
    if (!(token = tokens.next())) return option_error_reason(line, kNoInfo);
  }
  // "composition.end}" passes, since a trailing delimiter makes no token; "composition.end,N2" is
  // refused with N2 as the garbage.
  if (!tokens.word_done()) return option_error_garbage(line, tokens.next());
  if (std::fabs(sum - 1.0) > kSumTolerance) return option_error_reason(line, "mcg - mass fraction does not sum to 1");

  double total = 0.0;
  // For 0.79 and 0.21 the total becomes 1 + 2e-12, and scaling brings the sum back to 1 with no
  // fraction left at zero.
  for (std::uint32_t i = 0; i < gas->ns; ++i) total += Y[i] += kFloor;
  const double scale = 1.0 / total;
  for (std::uint32_t i = 0; i < gas->ns; ++i) Y[i] *= scale;
  if (molar) {
    const double M = mcg_molar_mass_from_X(gas, Y);
    // Mole to mass fractions: 0.79 at molar mass 28 and 0.21 at 32 give M = 28.84, hence 0.767 and
    // 0.233.
    for (std::uint32_t i = 0; i < gas->ns; ++i) Y[i] = Y[i] * gas->species[i].M / M;
  }
  for (std::uint32_t i = 0; i < gas->ns; ++i) param->Y[i] = Y[i];
  param->species_given = 1;
  return 1;
}
