// The reaction-file reader of "-kinetics laminar" (grammar and units in
// chemistry/mcg_kinetics.h).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chemistry/mcg_kinetics.h"
#include "core/file.h"
#include "core/log.h"
#include "core/option_parse.h"

namespace {

// Parentheses, commas and '|' are not in this set, so "M(0*,1N2)" stays one word and the bar can
// be found as the start of a word.
constexpr const char* kDelimiters = "{}:\n\r\t ;'\\";
constexpr const char* kEntryDelimiters = " \t()\r\n,";
constexpr const char* kParseError = "parsing error in chemical reactions file";
constexpr const char* kNotFound = "specie from reaction file was not found in mcg composition";
constexpr const char* kForwardNotPositive = "pre-exponential factor not positive in chemical reactions file";
constexpr const char* kReverseNegative = "reverse pre-exponential factor negative in chemical reactions file";
constexpr const char* kNulByte = "NUL byte in chemical reactions file";
constexpr const char* kListedTwice = "reaction listed twice in chemical reactions file";

using words_t = std::vector<std::string>;

// Runs of delimiters yield no empty words, so callers may read the first character of a word
// unchecked; text made of delimiters alone gives an empty list.
words_t split(const std::string& text, const char* delimiters)
{
  words_t words;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t start = text.find_first_not_of(delimiters, p);
    if (start == std::string::npos) break;
    const std::size_t end = text.find_first_of(delimiters, start);
    words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    p = end == std::string::npos ? text.size() : end;
  }
  return words;
}

bool same_word(const std::string& a, const char* b) { return mcg_strcasecmp(a.c_str(), b) == 0; }

enum class line_kind { units, third_body, order, reaction };

// Whatever is not a keyword is a reaction line. The counting pass and the reader both decide
// through this function, which keeps the number of records equal to the number of reaction lines
// read.
line_kind kind_of(const std::string& first)
{
  if (same_word(first, "UNITS")) return line_kind::units;
  if (same_word(first, "TB")) return line_kind::third_body;
  if (same_word(first, "Order")) return line_kind::order;
  return line_kind::reaction;
}

// Returns 0, the failure value of the reader methods, so a caller can report and fail in one
// statement.
int report(const std::string& word, const char* text)
{
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 4, word.c_str(), text);
  return 0;
}

int report3(const char* text)
{
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, text);
  return 0;
}

// The lines of the file, or false when it cannot be opened (errno tells
// why: EINVAL for one that is not a regular file).
bool read_lines(const std::string& path, std::vector<std::string>* lines)
{
  return file_read_lines(path.c_str(), lines) != 0;
}

// The reader state of one file.
class reader_t {
 public:
  // Keeps the pointer without owning it; the reaction records must already be allocated, since the
  // reader fills them in place.
  explicit reader_t(mcg_t* gas) : gas_(gas) {}

  // Returns 1, or 0 after a report. Lines have to come in file order: units stay in force for the
  // lines after them, and TB and Order lines change the latest reaction.
  int line(const std::string& text)
  {
    const words_t words = split(text, kDelimiters);
    if (words.empty()) return report("", kParseError);
    switch (kind_of(words[0])) {
      case line_kind::units:
        return units(words);
      case line_kind::third_body:
        // The check comes first, because before the first reaction line r() would index the array
        // with -1.
        return current(text) && third_body_line(text);
      case line_kind::order:
        return current(text) && order_line(text);
      case line_kind::reaction:
        return reaction_line(text, words);
    }
    return 0;
  }

 private:
  mcg_t* gas_;
  double F_ = 1.0;           // concentration factor
  // Divisor that turns the energy numbers of the file into kelvin.
  double R_E_ = 8.31446;     // energy unit constant
  // Signed, with -1 until the first reaction line; each reaction line moves it on by one.
  std::int64_t index_ = -1;  // current reaction
  // Sums of the coefficients of each side, plus 1 for a third body. They set the power of F_ in A
  // and A_r, and outlive the reaction line because an Order line needs n_f_ to undo that power.
  double n_f_ = 0.0, n_r_ = 0.0;
  // 1 when the current reaction has a third body, also used as a number in the unit exponent.
  int t_ = 0;
  // Set when the line gave its own reverse numbers; otherwise A_r is a copy of A and must follow
  // its changes.
  bool reverse_given_ = false;

  mcg_reaction_t& r() { return gas_->reactions[index_]; }
  std::uint32_t ns() const { return gas_->ns; }

  int current(const std::string& text)
  {
    if (index_ >= 0) return 1;
    return report(text, "no reaction before this line in chemical reactions file");
  }

  int units(const words_t& words)
  {
    // The words act from left to right and the energy words use F_ as it stands, so the
    // concentration unit goes first: "cgs cal" gives 1.9872 per mole, and an activation energy of
    // 1987.2 then becomes 1000 K.
    for (std::size_t k = 1; k < words.size(); ++k) {
      const std::string& w = words[k];
      if (same_word(w, "cgs"))
        F_ = 0.001;
      else if (same_word(w, "mks"))
        F_ = 1.0;
      else if (same_word(w, "joule"))
        R_E_ = 8314.46 * F_;
      else if (same_word(w, "kjoule"))
        R_E_ = 8.31446 * F_;
      else if (same_word(w, "cal"))
        R_E_ = 1987.2036328871889 * F_;
      else if (same_word(w, "kcal"))
        R_E_ = 1.987203632887189 * F_;
      else if (same_word(w, "kelvin"))
        R_E_ = 1.0;
      else
        return report(w, "unknown unit in chemical reactions file");
    }
    return 1;
  }

  // On failure *index is left at MCG_NONE, so it must not be used as a subscript unless the result
  // is 1.
  int species_of(const std::string& name, std::uint32_t* index)
  {
    *index = mcg_find_specie(gas_, name.c_str());
    return *index == MCG_NONE ? report(name, kNotFound) : 1;
  }

  // "2N", "O2", "0.5O2": a leading number (1 when absent) and a species.
  int term(const std::string& text, double* coefficient, std::uint32_t* index)
  {
    // Splits at the first character that is neither digit nor point: "0.5O2" gives 0.5 and "O2". A
    // leading digit is therefore always read as part of the coefficient, never of the name.
    const std::size_t digits = text.find_first_not_of("0123456789.");
    *coefficient = 1.0;
    if (digits != 0) {
      const std::string number = text.substr(0, digits);
      if (!option_parse_double(number.c_str(), coefficient)) return report(text, kParseError);
    }
    return species_of(digits == std::string::npos ? std::string() : text.substr(digits), index);
  }

  void make_third_body()
  {
    // Runs once per reaction, so a second M neither raises the unit orders again nor resets
    // efficiencies already read.
    if (t_) return;
    t_ = 1;
    n_f_ += 1.0;
    n_r_ += 1.0;
    r().third_body = mcg_kinetics_third_body;
    for (std::uint32_t i = 0; i < ns(); ++i) r().eff[i] = 1.0;
  }

  // "M(1*,2.5N2)": efficiencies in order, "*" for every species.
  int third_body_term(const std::string& text)
  {
    // Has to come before the entries are applied, since the first call sets all efficiencies to 1.
    make_third_body();
    // A bare "M" leaves the efficiencies as they are, which is 1 for all species at its first
    // appearance.
    if (text.size() == 1) return 1;
    if (text[1] != '(') return report(text, kParseError);
    if (text.back() != ')') return report(text, "missing ')' of a third body in chemical reactions file");
    // Entries apply in order and later ones win: "M(0*,1N2)" clears all species and then sets N2
    // to 1, while "M(1N2,0*)" ends with N2 at 0 too.
    const words_t entries = split(text.substr(1), "()\r\n,");
    if (entries.empty()) return report(text, kParseError);
    for (const std::string& e : entries) {
      const std::size_t digits = e.find_first_not_of("0123456789.");
      double value = 1.0;
      if (digits != 0) {
        const std::string number = e.substr(0, digits);
        if (!option_parse_double(number.c_str(), &value)) return report(e, kParseError);
      }
      const std::string name = digits == std::string::npos ? std::string() : e.substr(digits);
      const std::uint32_t i = mcg_find_specie(gas_, name.c_str());
      // A species name is tried before the star, so the wildcard matters only when no species
      // matches.
      if (i != MCG_NONE) {
        r().eff[i] = value;
      } else if (!name.empty() && name[0] == '*') {
        for (std::uint32_t j = 0; j < ns(); ++j) r().eff[j] = value;
      } else {
        return report(name, kNotFound);
      }
    }
    return 1;
  }

  int reaction_line(const std::string& text, const words_t& words)
  {
    // The record comes zeroed from allocate_reactions, which the additions to nu_r and nu_p below
    // rely on.
    ++index_;
    mcg_reaction_t& rec = r();
    rec.third_body = mcg_kinetics_third_body_none;
    n_f_ = n_r_ = 0.0;
    t_ = 0;
    reverse_given_ = false;
    std::size_t k = 0;
    for (; k < words.size() && words[k].compare(0, 3, "<=>") != 0; ++k) {
      // An M among the reactants is skipped and does not count; the one among the products makes
      // the reaction third-body.
      if (words[k] == "+" || words[k] == "M") continue;
      double nu = 0.0;
      std::uint32_t i = 0;
      if (!term(words[k], &nu, &i)) return 0;
      // Added, not assigned, so "N + N" gives the same coefficient 2 as "2N".
      rec.nu_r[i] += nu;
      n_f_ += nu;
    }
    if (k == words.size()) return report("", "missing products in chemical reactions file");
    // Mass-action orders are the default; a later Order line replaces those of the species it
    // names.
    for (std::uint32_t i = 0; i < ns(); ++i) rec.order[i] = rec.nu_r[i];
    // Starts one past the arrow and ends at the first word that begins with '|', so the bar needs
    // a delimiter before it.
    for (++k; k < words.size() && words[k][0] != '|'; ++k) {
      const std::string& w = words[k];
      if (w == "+") continue;
      if (w == "M" || w.compare(0, 2, "M(") == 0) {
        if (!third_body_term(w)) return 0;
        continue;
      }
      double nu = 0.0;
      std::uint32_t i = 0;
      if (!term(w, &nu, &i)) return 0;
      rec.nu_p[i] += nu;
      n_r_ += nu;
    }
    if (k == words.size()) return report("", kParseError);
    if (!balanced(text)) return 0;
    // Passes on the raw text after the bar, because the numbers are split by other delimiters than
    // the equation.
    return rate_numbers(text.substr(text.find('|') + 1));
  }

  // Every element, and the charge (the electron counts as the element "E"),
  // must balance between the reactants and the products. Species without an
  // element table (read through another database) are not checked.
  int balanced(const std::string& text)
  {
    // One species of the mixture without a table skips the check for the whole reaction, even when
    // that species takes no part in it.
    for (std::uint32_t i = 0; i < ns(); ++i)
      if (!gas_->species[i].atoms) return 1;
    const mcg_reaction_t& rec = r();
    for (std::uint32_t e = 0; e < gas_->ne; ++e) {
      double change = 0.0, size = 0.0;
      for (std::uint32_t i = 0; i < ns(); ++i) {
        const double atoms = gas_->species[i].atoms[e];
        change += (rec.nu_p[i] - rec.nu_r[i]) * atoms;
        // Absolute values keep negative entries from shrinking the scale that the tolerance is
        // taken from.
        size += (rec.nu_p[i] + rec.nu_r[i]) * std::fabs(atoms);
      }
      // The tolerance is relative, to allow for rounding of fractional coefficients. N2 <=> 2N has
      // change 2 - 2 = 0 and size 4. An element that does not occur gives 0 > 0, which is false,
      // and passes.
      if (std::fabs(change) > 1e-12 * size)
        return report(text, "elements or charge do not balance in chemical reactions file");
    }
    return 1;
  }

  int rate_numbers(const std::string& rest)
  {
    // Text after a semicolon is ignored, so it may hold a remark.
    const std::string numbers = rest.substr(0, rest.find_first_of(";\n"));
    const words_t w = split(numbers, " \t\r");
    double v[6] = {};
    for (int j = 0; j < 3; ++j)
      if (j >= static_cast<int>(w.size()) || !option_parse_double(w[j].c_str(), &v[j]))
        return report(numbers, "missing forward reaction rates in chemical reactions file");
    // A reaction that runs backwards (or not at all) by its forward law
    // would drive partial densities negative, which no floor can undo
    // without creating mass.
    if (!(v[0] > 0.0)) return report(numbers, kForwardNotPositive);
    mcg_reaction_t& rec = r();
    // In cgs "N2 + M <=> 2N + M" has n_f_ = 1 + 1 = 2, so A is multiplied by 0.001 once: 7e21
    // becomes 7e18. A total order of 1 needs no scaling.
    rec.A = std::pow(F_, n_f_ - 1.0) * v[0];
    rec.b = v[1];
    rec.Ta = v[2] / R_E_;
    rec.fwd = mcg_kinetics_Arrhenius_fwd;
    // Exactly three numbers leave the reverse law to the mixture's setting; four or five are
    // refused below as an incomplete reverse set.
    if (w.size() == 3) return reverse_by_eqconst();
    if (w.size() < 6) return report(numbers, kParseError);
    for (int j = 3; j < 6; ++j)
      if (!option_parse_double(w[j].c_str(), &v[j])) return report(numbers, kParseError);
    if (v[3] < 0.0) return report(numbers, kReverseNegative);
    reverse_given_ = true;
    // The reverse rate is proportional to the product side, hence n_r_ and not n_f_ in the
    // exponent.
    rec.A_r = std::pow(F_, n_r_ - 1.0) * v[3];
    rec.b_r = v[4];
    rec.Ta_r = v[5] / R_E_;
    // A nonzero A_r selects the Arrhenius reverse law and allows nothing after the six numbers;
    // the species pair further down is read only for A_r = 0.
    if (rec.A_r != 0.0) {
      rec.rev = mcg_kinetics_Arrhenius_rev;
      return w.size() == 6 ? 1 : report(numbers, kParseError);
    }
    rec.rev = mcg_kinetics_rev_none;
    if (w.size() == 6) return 1;
    // Nine words are the six numbers, a keyword and two species names.
    if (w.size() != 9) return report(numbers, kParseError);
    std::uint32_t a = 0, b = 0;
    // The names are resolved before the keyword is looked at, so an unknown species is reported
    // ahead of an unknown keyword.
    if (!species_of(w[7], &a) || !species_of(w[8], &b)) return 0;
    rec.global_species[0] = static_cast<std::int32_t>(a);
    rec.global_species[1] = static_cast<std::int32_t>(b);
    // The keyword is recognised only to give its own message; the line still fails and ends the
    // read.
    if (same_word(w[6], "EDC")) {
      rec.fwd = nullptr;
      return report3("EDC reactions not supported for now");
    }
    return same_word(w[6], "Global") ? 1 : report(w[6], kParseError);
  }

  int reverse_by_eqconst()
  {
    mcg_reaction_t& rec = r();
    // Picks the law for a line without reverse numbers. Only the none and Gibbs settings succeed;
    // the others report and fail, so such lines need explicit reverse numbers there.
    switch (gas_->eqconst) {
      case MCG_EQCONST_NONE:
        rec.rev = mcg_kinetics_rev_none;
        break;
      case MCG_EQCONST_GIBBS:
        rec.rev = mcg_kinetics_Arrhenius_rev_gibbs;
        break;
      case MCG_EQCONST_ARRHENIUS:
        return report3("missing revese reaction rates in chemical reactions file");
      case 2:
        return report3("park90 eqconst not implemented");
      case 3:
        return report3("Gupta eqconst not implemented");
      default:
        return report3("missing eqconst");
    }
    // Neither law chosen above reads these copies; the Gibbs law works from k_f, b and Ta. TB and
    // Order lines keep A_r equal to A under the Gibbs law.
    rec.A_r = rec.A;
    rec.b_r = rec.b;
    rec.Ta_r = rec.Ta;
    return 1;
  }

  // Entries "name/value" after the keyword; 0 after the report.
  template <typename Apply>
  int entries(const std::string& text, Apply apply)
  {
    // Word 0 is the keyword, so at least one entry must follow it. "N2/2.5" splits at the first
    // slash into the name N2 and the value 2.5.
    const words_t words = split(text, kEntryDelimiters);
    if (words.size() < 2) return report("", kParseError);
    for (std::size_t k = 1; k < words.size(); ++k) {
      const std::string& e = words[k];
      const std::size_t slash = e.find('/');
      double value = 0.0;
      if (slash == std::string::npos || !option_parse_double(e.substr(slash + 1).c_str(), &value))
        return report(e, kParseError);
      std::uint32_t i = 0;
      if (!species_of(e.substr(0, slash), &i)) return 0;
      // Applied entry by entry: a bad later entry leaves earlier ones in the record, which matters
      // little because the whole read then fails.
      apply(i, value);
    }
    return 1;
  }

  // A "TB" line makes the reaction third-body as an "M" would: the unit
  // orders grow by one, so A (and a given A_r) take one more factor F.
  int third_body_line(const std::string& text)
  {
    mcg_reaction_t& rec = r();
    // Only when the equation had no M; otherwise A already carries the factor for the third body.
    // In cgs a TB line then turns A = 1e6 into 1e3. make_third_body also raises n_f_, the exponent
    // an Order line divides out.
    if (!t_) {
      make_third_body();
      rec.A *= F_;
      if (reverse_given_) rec.A_r *= F_;
      if (!reverse_given_ && rec.rev == mcg_kinetics_Arrhenius_rev_gibbs) rec.A_r = rec.A;
    }
    // Starts again from 1, so a TB line replaces the efficiencies of an "M(...)" in the equation
    // rather than adding to them.
    for (std::uint32_t i = 0; i < ns(); ++i) rec.eff[i] = 1.0;
    return entries(text, [&](std::uint32_t i, double v) { rec.eff[i] = v; });
  }

  int order_line(const std::string& text)
  {
    mcg_reaction_t& rec = r();
    // Takes out the scaling by the stoichiometric order so that the one by the new orders can go
    // in. For N2 + M in cgs with "Order N2/1.5", n_f_ = 2 divides by 0.001, then S - 1 + t_ = 1.5
    // multiplies by 0.001^1.5.
    rec.A /= std::pow(F_, n_f_ - 1.0);
    if (!entries(text, [&](std::uint32_t i, double v) { rec.order[i] = v; })) return 0;
    double S = 0.0;
    // Sums over all species, since those not named on the line keep their order and still count in
    // the units of A.
    for (std::uint32_t i = 0; i < ns(); ++i) S += rec.order[i];
    rec.A *= std::pow(F_, S - 1.0 + t_);
    if (!reverse_given_ && rec.rev == mcg_kinetics_Arrhenius_rev_gibbs) rec.A_r = rec.A;
    return 1;
  }
};

// The path that opens: as given, else under $VONTAR_DATA/hype/.
bool open_file(mcg_t* gas, std::vector<std::string>* lines)
{
  if (read_lines(gas->react_db, lines)) return true;
  // Stops here so that the message concerns the path the user gave, not the fallback.
  if (file_open_read_message() == 16) return false;  // there, but not a file to read
  const char* data = std::getenv("VONTAR_DATA");
  if (!data) return false;
  const std::string path = std::string(data) + "/hype/" + gas->react_db;
  if (!read_lines(path, lines)) return false;
  // Allocated with malloc because react_db is released with free. The old path is dropped only
  // once the copy exists, and from then on messages name the file that was really opened.
  char* copy = static_cast<char*>(std::malloc(path.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, path.c_str(), path.size() + 1);
  std::free(gas->react_db);
  gas->react_db = copy;
  return true;
}

void release_reactions(mcg_t* gas)
{
  // Also handles a half-built set: records start zeroed, so arrays not reached yet are null and
  // free ignores them.
  for (std::uint32_t k = 0; k < gas->nr && gas->reactions; ++k)
  {
    for (double* a : {gas->reactions[k].nu_r, gas->reactions[k].nu_p, gas->reactions[k].eff, gas->reactions[k].order})
      std::free(a);
    std::free(gas->reactions[k].active);
  }
  std::free(gas->reactions);
  // Cleared together with nr so that a second call finds nothing to free.
  gas->reactions = nullptr;
  gas->nr = 0;
}

bool same_coefficients(const double* a, const double* b, std::uint32_t n)
{
  // Exact comparison is wanted: equal numbers in the file parse to equal doubles, and any
  // difference makes another reaction.
  for (std::uint32_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Two reactions between the same species (written either way round) with
// the same third body and orders: the kinetics would count their rates
// twice, which a file means only by mistake. Reactions of one equation with
// different third-body efficiencies (N2 + M with N2, O2, ... as the partner)
// are different reactions.
bool same_reaction(const mcg_reaction_t& a, const mcg_reaction_t& b, std::uint32_t ns)
{
  const bool forward = same_coefficients(a.nu_r, b.nu_r, ns) && same_coefficients(a.nu_p, b.nu_p, ns);
  const bool reversed = same_coefficients(a.nu_r, b.nu_p, ns) && same_coefficients(a.nu_p, b.nu_r, ns);
  if (!forward && !reversed) return false;
  // The function pointer serves as the mark of a third-body reaction, as the record is given no
  // separate flag.
  if (a.third_body != b.third_body) return false;
  if (a.third_body != mcg_kinetics_third_body_none && !same_coefficients(a.eff, b.eff, ns)) return false;
  // Orders are compared only for equations written the same way round. For a reversed pair they
  // belong to opposite sides, so such a pair counts as repeated whatever its orders are.
  return !forward || same_coefficients(a.order, b.order, ns);
}

// The index of the first reaction that repeats an earlier one, or nr.
std::uint32_t first_repeated(const mcg_t* gas, std::uint32_t* earlier)
{
  // Compares each reaction with all earlier ones, so the result is the first repeat in file order
  // and *earlier its first match; *earlier is left alone when nothing repeats.
  for (std::uint32_t k = 1; k < gas->nr; ++k)
    for (std::uint32_t j = 0; j < k; ++j)
      if (same_reaction(gas->reactions[j], gas->reactions[k], gas->ns)) {
        *earlier = j;
        return k;
      }
  return gas->nr;
}

bool allocate_reactions(mcg_t* gas, std::uint32_t nr)
{
  release_reactions(gas);
  // Asks for at least one record, because calloc of zero bytes may return null, which would look
  // like a failure for a file without reactions.
  gas->reactions = static_cast<mcg_reaction_t*>(std::calloc(nr ? nr : 1, sizeof(mcg_reaction_t)));
  if (!gas->reactions) return false;
  // Set before the arrays are allocated, so after a failure part way release_reactions can still
  // reach what exists.
  gas->nr = nr;
  for (std::uint32_t k = 0; k < nr; ++k) {
    mcg_reaction_t& r = gas->reactions[k];
    // The zeros matter: coefficients are summed onto them, and an efficiency left at 0 removes the
    // third-body term from the derivative rows.
    for (double** a : {&r.nu_r, &r.nu_p, &r.eff, &r.order}) {
      *a = static_cast<double*>(std::calloc(gas->ns, sizeof(double)));
      if (!*a) return false;
    }
    // Room for three lists of up to ns entries each, laid out as active_of expects.
    r.active = static_cast<std::uint32_t*>(std::calloc(3 * std::size_t{gas->ns}, sizeof(std::uint32_t)));
    if (!r.active) return false;
  }
  return true;
}

}  // namespace

int mcg_reactions_bad_line(const mcg_t* gas, std::size_t line_index)
{
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 18, gas->react_db, static_cast<long>(line_index + 1));
  return 0;
}

int mcg_read_reactions(mcg_t* gas, std::size_t* lines_read)
{
  if (!gas->react_db || !*gas->react_db) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, "missing reactions database file");
    return 0;
  }
  std::vector<std::string> lines;
  if (!open_file(gas, &lines)) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, file_open_read_message(), gas->react_db);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, "-react.db", "unable to open reactions database file");
    return 0;
  }
  // The first pass only counts and refuses unusable lines, because the records form one array
  // whose size must be known before the second pass fills it.
  std::uint32_t nr = 0;
  std::vector<std::size_t> reaction_lines;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // A NUL would end the text the number and name parsers see.
    if (lines[k].find('\0') != std::string::npos) {
      report("", kNulByte);
      return mcg_reactions_bad_line(gas, k);
    }
    const words_t words = split(lines[k], kDelimiters);
    // A line of separators alone is an error, not skipped, and is caught here before anything is
    // allocated.
    if (words.empty()) {
      report("", kParseError);
      return mcg_reactions_bad_line(gas, k);
    }
    if (kind_of(words[0]) == line_kind::reaction) {
      ++nr;
      reaction_lines.push_back(k);
    }
  }
  if (!allocate_reactions(gas, nr)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, "mcg_read_reactions", static_cast<long>(__LINE__),
               sizeof(mcg_reaction_t) * nr);
    return 0;
  }
  // One reader serves the whole file, since units and the current reaction carry over from line to
  // line.
  reader_t reader(gas);
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (!reader.line(lines[k])) return mcg_reactions_bad_line(gas, k);
  std::uint32_t earlier = 0;
  // Waits until all lines are read: TB and Order lines may still give two equal equations
  // different efficiencies or orders.
  const std::uint32_t repeated = first_repeated(gas, &earlier);
  if (repeated < nr) {
    const std::string first = "the same reaction as on line " + std::to_string(reaction_lines[earlier] + 1);
    report(first, kListedTwice);
    return mcg_reactions_bad_line(gas, reaction_lines[repeated]);
  }
  if (lines_read) *lines_read = lines.size();
  // Last, because the active lists are built from the final orders and efficiencies; a failed read
  // returns earlier and leaves them unbuilt.
  mcg_kinetics_prepare(gas);
  return 1;
}
