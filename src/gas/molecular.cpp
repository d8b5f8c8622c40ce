/*
 * Turns option lines into molecular models, each giving a viscosity mu and a thermal conductivity
 * ka, and keeps them in one global array. A parser fills a parameter set from a preset, lets the
 * line override it, chooses the matching functions and hands both to molecular_add, which
 * registers the name and copies the parameters into a new slot. Evaluation then goes through the
 * function pointers stored in the model, with mu computed before ka because one conductivity law
 * is built on it. molecular_init has to run before the first model is added, and molecular_dealloc
 * releases the names and the array.
 */
#include "gas/molecular.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/unique.h"
#include "gas/eos.h"

namespace {

// Slot i holds the model whose registry entry carries index i; molecular_get_by_name depends on
// that match. Each model owns its name string.
global_array_t g_molecular;

constexpr const char* kMixup = "mixup of molecular properties input";

// Air, the values behind every Sutherland preset.
constexpr double kCmu1 = 1.458e-6, kCmu2 = 110.3;
// With these pairs the direct Sutherland form gives about 1.85e-5 for mu and 0.0262 for ka at T =
// 300.
constexpr double kCka1 = 2.495e-3, kCka2 = 194.0;
constexpr double kEta0 = 1.827e-5, kT0 = 291.15, kC0 = 120.0, kPrandtl = 0.72;

constexpr double kPolyMu[6] = {1.1454, -1.6092e-3, 9.0693e-5, -2.5593e-7, 3.613e-10, -2.04e-13};
// The two conductivity sets differ in the quadratic coefficient alone; at T = 300 they give about
// 0.610 and 0.520.
constexpr double kPolyKaA[3] = {-0.67584, 6.9667e-3, -8.9322e-6};
constexpr double kPolyKaB[3] = {-0.67584, 6.9667e-3, -9.9322e-6};

// A key of a parser line: the entry it sets (-1: its value is skipped,
// -2: its value is the model's name) and the text reported when the value
// is missing.
struct key_t {
  const char* key;
  int entry;
  const char* missing;
};

// Both markers are negative so that they cannot collide with an index into the parameter array.
constexpr int kSkip = -1;
constexpr int kName = -2;

// Accepted on every model line. The id and type are consumed but not used here, since the id
// reaches the parsers as an argument.
constexpr key_t kCommonKeys[] = {
    {"-id", kSkip, "missing id"},
    {"-name", kName, "missing name"},
    {"-type", kSkip, "missing type"},
};

// Holds the keys of both Sutherland forms, so read_line accepts a line that mixes them;
// molecular_parse_sutherland rejects the mixture afterwards.
constexpr key_t kSutherlandKeys[] = {
    {"-T0", MOLECULAR_T0, "missing gas-CMu1"},
    {"-C0", MOLECULAR_C0, "missing gas-CMu1"},
    {"-Eta0", MOLECULAR_ETA0, "missing gas-CMu1"},
    {"-Prandtl", MOLECULAR_PRANDTL, "missing gas-CMu1"},
    {"-Mu1", MOLECULAR_CMU0 + 1, "missing gas-CMu1"},
    {"-Mu2", MOLECULAR_CMU0 + 2, "missing gas-CMu2"},
    {"-Ka1", MOLECULAR_CKA0 + 1, "missing gas-CKa1"},
    {"-Ka2", MOLECULAR_CKA0 + 2, "missing gas-CKa2"},
};

// Coefficient k sits at offset k from its base entry, which given_degree and molecular_add rely
// on.
constexpr key_t kPolynomialKeys[] = {
    {"-Mu0", MOLECULAR_CMU0 + 0, "missing gas-CMu1"}, {"-Mu1", MOLECULAR_CMU0 + 1, "missing gas-CMu1"},
    {"-Mu2", MOLECULAR_CMU0 + 2, "missing gas-CMu2"}, {"-Mu3", MOLECULAR_CMU0 + 3, "missing gas-CMu2"},
    {"-Mu4", MOLECULAR_CMU0 + 4, "missing gas-CMu2"}, {"-Mu5", MOLECULAR_CMU0 + 5, "missing gas-CMu2"},
    {"-Ka0", MOLECULAR_CKA0 + 0, "missing gas-CKa1"}, {"-Ka1", MOLECULAR_CKA0 + 1, "missing gas-CKa1"},
    {"-Ka2", MOLECULAR_CKA0 + 2, "missing gas-CKa2"}, {"-Ka3", MOLECULAR_CKA0 + 3, "missing gas-CKa2"},
    {"-Ka4", MOLECULAR_CKA0 + 4, "missing gas-CKa2"}, {"-Ka5", MOLECULAR_CKA0 + 5, "missing gas-CKa2"},
};

// Matches whole words with case; null tells the caller to try the next key list or reject the
// word.
template <std::size_t N>
const key_t* find_key(const key_t (&keys)[N], const char* word)
{
  for (const key_t& k : keys)
    if (std::strcmp(word, k.key) == 0) return &k;
  return nullptr;
}

// Reads the words of a model line into param and name. The parser's own
// keys come after the common ones.
template <std::size_t N>
int read_line(const char* line, const key_t (&keys)[N], molecular_param_t param[MOLECULAR_PARAM_COUNT],
              std::string* name)
{
  option_reader_t in(line);
  // An empty line is refused even though the presets could supply values.
  if (!in.check_not_empty()) return 0;
  while (const char* word = in.next()) {
    const key_t* key = find_key(kCommonKeys, word);
    if (!key) key = find_key(keys, word);
    // An unknown word ends the reading; param and name may already be changed by then, so callers
    // must drop them when the result is 0.
    if (!key) return in.garbage(word);
    if (key->entry == kName) {
      if (!in.word(name, key->missing)) return 0;
    } else if (key->entry == kSkip) {
      const char* skipped = nullptr;
      if (!in.word(&skipped, key->missing)) return 0;
    } else {
      // A repeated key simply overwrites the earlier value.
      if (!in.real(&param[key->entry].value, key->missing)) return 0;
      // The flag, not the value, records the choice: an explicit 0 still counts as given and can
      // select a formula or raise a polynomial's degree.
      param[key->entry].given = 1;
    }
  }
  return 1;
}

int any_given(const molecular_param_t param[], std::initializer_list<int> entries)
{
  for (int e : entries)
    if (param[e].given) return 1;
  return 0;
}

// The degree is resolved once, when the model is parsed, so an evaluation runs a polynomial of
// fixed length. It must be 0 to 5, which is the range given_degree returns.
molecular_mu_f mu_poly(int degree)
{
  static constexpr molecular_mu_f kMu[6] = {molecular_mu_poly0, molecular_mu_poly1, molecular_mu_poly2,
                                            molecular_mu_poly3, molecular_mu_poly4, molecular_mu_poly5};
  return kMu[degree];
}

molecular_ka_f ka_poly(int degree)
{
  static constexpr molecular_ka_f kKa[6] = {molecular_ka_poly0, molecular_ka_poly1, molecular_ka_poly2,
                                            molecular_ka_poly3, molecular_ka_poly4, molecular_ka_poly5};
  return kKa[degree];
}

// The highest degree 1..5 whose coefficient was given, else 0.
int given_degree(const molecular_param_t param[], int first)
{
  // Searches downward, so gaps are allowed: with just -Mu3 given the degree is 3 and the unset
  // lower coefficients take part as zeros. Entry 0 needs no test because degree 0 is the fallback.
  for (int d = 5; d >= 1; --d)
    if (param[first + d].given) return d;
  return 0;
}

template <int D>
double horner(const double c[6], double T)
{
  // Works from the highest coefficient down: for D = 2 this is (c2 * T + c1) * T + c0. For D = 0
  // the loop is skipped and the constant is returned.
  double v = c[D];
  for (int k = D - 1; k >= 0; --k) v = v * T + c[k];
  return v;
}

// Prints two lines with separate formats: key_format must take one string and text_format one
// double.
void help_pair(std::FILE* f, const char* key_format, const char* key, const char* text_format, double value)
{
  std::fprintf(f, key_format, key);
  std::fprintf(f, text_format, value);
}

}  // namespace

// Overwrites the whole array, so it has to run before the line is read. Values are defaults, while
// the given flags steer the later choice of formula or degree.
void molecular_preset(int preset, molecular_param_t param[MOLECULAR_PARAM_COUNT])
{
  for (int i = 0; i < MOLECULAR_PARAM_COUNT; ++i) param[i] = molecular_param_t{0.0, 0};
  switch (preset) {
    case MOLECULAR_PRESET_SUTHERLAND:
    case MOLECULAR_PRESET_REFERENCE: {
      // Both Sutherland forms get their air values, so a line that sets just one parameter of a
      // form still finds the others filled.
      param[MOLECULAR_CKA0 + 1].value = kCka1;
      param[MOLECULAR_CKA0 + 2].value = kCka2;
      param[MOLECULAR_CMU0 + 1].value = kCmu1;
      param[MOLECULAR_CMU0 + 2].value = kCmu2;
      param[MOLECULAR_ETA0].value = kEta0;
      param[MOLECULAR_T0].value = kT0;
      param[MOLECULAR_C0].value = kC0;
      param[MOLECULAR_PRANDTL].value = kPrandtl;
      // Flagging the reference entries makes that form the outcome without any key on the line.
      // The plain Sutherland preset leaves the flags at 0 and so falls back to the direct
      // coefficients.
      const int given = preset == MOLECULAR_PRESET_REFERENCE ? 1 : 0;
      for (int e : {MOLECULAR_ETA0, MOLECULAR_T0, MOLECULAR_C0, MOLECULAR_PRANDTL}) param[e].given = given;
      break;
    }
    case MOLECULAR_PRESET_POLY_A:
    case MOLECULAR_PRESET_POLY_B: {
      const double* ka = preset == MOLECULAR_PRESET_POLY_A ? kPolyKaA : kPolyKaB;
      // Marked as given so that given_degree finds degree 5 for mu and, from the three entries
      // below, degree 2 for ka. A line that adds -Ka4 raises the latter to 4 with a zero cubic
      // term.
      for (int k = 0; k < 6; ++k) param[MOLECULAR_CMU0 + k] = molecular_param_t{kPolyMu[k], 1};
      for (int k = 0; k < 3; ++k) param[MOLECULAR_CKA0 + k] = molecular_param_t{ka[k], 1};
      break;
    }
    case MOLECULAR_PRESET_TABLE:
      for (int e : {MOLECULAR_ETA0, MOLECULAR_T0, MOLECULAR_C0, MOLECULAR_PRANDTL}) param[e].given = 1;
      break;
    default:  // MOLECULAR_PRESET_POLY_ZERO
      // Everything stays zero and unflagged, so a property without keys on the line becomes the
      // constant 0.
      break;
  }
}

int molecular_init()
{
  // The element size set here is what lets molecular_get cast a slot to molecular_t.
  global_array_setup(&g_molecular, sizeof(molecular_t), 5);
  return 1;
}

std::uint32_t molecular_count() { return static_cast<std::uint32_t>(g_molecular.count); }

molecular_t* molecular_get(std::uint32_t i)
{
  // Also covers the empty array, where each index is out of range.
  if (i >= g_molecular.count) return nullptr;
  return static_cast<molecular_t*>(global_array_at(&g_molecular, i));
}

molecular_t* molecular_get_by_name(const char* name)
{
  const unique_t* entry = name ? unique_find_name(name) : nullptr;
  // Names are shared with other kinds of objects in one registry, so a hit of another kind must
  // not have its index used on this array.
  if (!entry || entry->kind != UNIQUE_MOLECULAR) return nullptr;
  return molecular_get(entry->index);
}

// Registers the name first, then stores the model, and undoes the registration when storing fails.
// Returns the new slot, or null when the name is not accepted or memory runs out. The parameters
// are copied, so the caller's array may be temporary.
molecular_t* molecular_add(std::uint32_t id, const char* name, const molecular_param_t param[MOLECULAR_PARAM_COUNT],
                           molecular_mu_f mu, molecular_ka_f ka, molecular_pT_f mu_pT, molecular_pT_f ka_pT,
                           molecular_print_f print)
{
  // The current count is the index of the slot about to be grown, so the registry entry and the
  // array agree as long as nothing is added in between.
  const unique_t* entry = unique_add(id, molecular_count(), UNIQUE_MOLECULAR, "%s", name);
  if (!entry) return nullptr;
  // A model that cannot be stored leaves no name behind.
  char* own_name = strdup(entry->name);
  // The array grows only once the name copy exists, so a failed copy leaves no half-filled slot.
  auto* m = own_name ? static_cast<molecular_t*>(global_array_grow(&g_molecular)) : nullptr;
  if (!m) {
    // Reads entry->name and therefore has to come before unique_remove. Only a failed name copy is
    // reported at this point.
    if (!own_name)
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::strlen(entry->name) + 1);
    // Frees the copy when the array could not grow; when the copy itself failed this is
    // free(nullptr), which does nothing.
    std::free(own_name);
    unique_remove(name);
    return nullptr;
  }
  std::memset(m, 0, sizeof *m);
  m->name = own_name;
  m->id = entry->id;
  m->index = entry->index;
  for (int i = 0; i < MOLECULAR_PARAM_COUNT; ++i) m->param[i] = param[i];
  // The plain arrays repeat the values held in param, so the formulas index coefficients directly.
  // Changing param after this point does not affect the results.
  for (int k = 0; k < 6; ++k) {
    m->cka[k] = param[MOLECULAR_CKA0 + k].value;
    m->cmu[k] = param[MOLECULAR_CMU0 + k].value;
  }
  m->eta0 = param[MOLECULAR_ETA0].value;
  m->t0 = param[MOLECULAR_T0].value;
  m->c0 = param[MOLECULAR_C0].value;
  m->prandtl = param[MOLECULAR_PRANDTL].value;
  m->mu = mu;
  m->ka = ka;
  m->mu_pT = mu_pT;
  m->ka_pT = ka_pT;
  m->print = print;
  return m;
}

// The name strings are reachable only through the models, so they are freed before the array goes.
void molecular_dealloc()
{
  for (std::uint32_t i = 0; i < molecular_count(); ++i) {
    molecular_t* m = molecular_get(i);
    std::free(m->name);
    m->name = nullptr;
  }
  global_array_release(&g_molecular);
}

int molecular_parse(std::uint32_t id, const char* name, const char* line)
{
  return molecular_parse_sutherland(id, name, line, MOLECULAR_PRESET_SUTHERLAND);
}

// Starts with the reference form already flagged, so a line with any of -Mu1, -Mu2, -Ka1 or -Ka2
// is refused as a mixture, while a line with just a name gives the air reference model.
int molecular_parse_air2(std::uint32_t id, const char* name, const char* line)
{
  return molecular_parse_sutherland(id, name, line, MOLECULAR_PRESET_REFERENCE);
}

int molecular_parse_sutherland(std::uint32_t id, const char* name, const char* line, int preset)
{
  molecular_param_t param[MOLECULAR_PARAM_COUNT];
  molecular_preset(preset, param);
  // A -name on the line replaces the argument; a null argument becomes an empty name unless the
  // line supplies one.
  std::string model_name = name ? name : "";
  if (!read_line(line, kSutherlandKeys, param, &model_name)) return 0;

  // The four entries are those the direct form reads; together with the next line this decides the
  // formula. For example, -T0 alone under the plain preset selects the reference form with air
  // values for the other three parameters.
  const int coefficients =
      any_given(param, {MOLECULAR_CMU0 + 1, MOLECULAR_CMU0 + 2, MOLECULAR_CKA0 + 1, MOLECULAR_CKA0 + 2});
  const int reference = any_given(param, {MOLECULAR_T0, MOLECULAR_ETA0, MOLECULAR_C0, MOLECULAR_PRANDTL});
  // One form would silently ignore the other's keys, so a line using both is refused before
  // anything is registered.
  if (coefficients && reference) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, line, kMixup);
    return 0;
  }
  // The reference form is paired with the Prandtl conductivity and the direct form with its own ka
  // law. Both use the same p-T wrappers, which call back into whichever pair is stored.
  const molecular_t* m =
      reference ? molecular_add(id, model_name.c_str(), param, molecular_mu_reference, molecular_ka_prandtl,
                                molecular_mu_pT, molecular_ka_pT, molecular_print_reference)
                : molecular_add(id, model_name.c_str(), param, molecular_mu_sutherland, molecular_ka_sutherland,
                                molecular_mu_pT, molecular_ka_pT, molecular_print_sutherland);
  return m ? 1 : 0;
}

int molecular_parse_polynomial(std::uint32_t id, const char* name, const char* line, int preset)
{
  molecular_param_t param[MOLECULAR_PARAM_COUNT];
  molecular_preset(preset, param);
  std::string model_name = name ? name : "";
  if (!read_line(line, kPolynomialKeys, param, &model_name)) return 0;
  // The degrees of mu and ka are found independently, so a model may combine a quintic viscosity
  // with a quadratic conductivity.
  const molecular_t* m = molecular_add(id, model_name.c_str(), param, mu_poly(given_degree(param, MOLECULAR_CMU0)),
                                       ka_poly(given_degree(param, MOLECULAR_CKA0)), molecular_mu_pT,
                                       molecular_ka_pT, molecular_print_polynomial);
  return m ? 1 : 0;
}

int molecular_parse_polynomial_zero(std::uint32_t id, const char* name, const char* line)
{
  return molecular_parse_polynomial(id, name, line, MOLECULAR_PRESET_POLY_ZERO);
}

int molecular_parse_poly_preset_a(std::uint32_t id, const char* name, const char* line)
{
  return molecular_parse_polynomial(id, name, line, MOLECULAR_PRESET_POLY_A);
}

int molecular_parse_poly_preset_b(std::uint32_t id, const char* name, const char* line)
{
  return molecular_parse_polynomial(id, name, line, MOLECULAR_PRESET_POLY_B);
}

double molecular_mu_sutherland(const eos_t*, const molecular_t* m, double, double, double T)
{
  // T * sqrt(T) is T^(3/2) without a call to pow. At a negative T the square root makes the result
  // NaN.
  return m->cmu[1] * T * std::sqrt(T) / (T + m->cmu[2]);
}

double molecular_ka_sutherland(const eos_t*, const molecular_t* m, double, double, double T, double)
{
  return m->cka[1] * T * std::sqrt(T) / (T + m->cka[2]);
}

// At T = T0 both factors become 1 and the result is Eta0; C0 sets how the viscosity departs from
// it elsewhere.
double molecular_mu_reference(const eos_t*, const molecular_t* m, double, double, double T)
{
  const double ratio = T / m->t0;
  return m->eta0 * (m->t0 + m->c0) / (T + m->c0) * ratio * std::sqrt(ratio);
}

// Takes the viscosity as its last argument instead of computing it, so a caller must pass mu of
// the same state. With cp = 1005, mu = 1.8e-5 and Prandtl 0.72 the result is about 0.0251.
double molecular_ka_prandtl(const eos_t* eos, const molecular_t* m, double, double, double, double mu)
{
  return eos->cp / m->prandtl * mu;
}

double molecular_mu_poly0(const eos_t*, const molecular_t* m, double, double, double T) { return horner<0>(m->cmu, T); }
double molecular_mu_poly1(const eos_t*, const molecular_t* m, double, double, double T) { return horner<1>(m->cmu, T); }
double molecular_mu_poly2(const eos_t*, const molecular_t* m, double, double, double T) { return horner<2>(m->cmu, T); }
double molecular_mu_poly3(const eos_t*, const molecular_t* m, double, double, double T) { return horner<3>(m->cmu, T); }
double molecular_mu_poly4(const eos_t*, const molecular_t* m, double, double, double T) { return horner<4>(m->cmu, T); }
double molecular_mu_poly5(const eos_t*, const molecular_t* m, double, double, double T) { return horner<5>(m->cmu, T); }

double molecular_ka_poly0(const eos_t*, const molecular_t* m, double, double, double T, double)
{
  return horner<0>(m->cka, T);
}
double molecular_ka_poly1(const eos_t*, const molecular_t* m, double, double, double T, double)
{
  return horner<1>(m->cka, T);
}
double molecular_ka_poly2(const eos_t*, const molecular_t* m, double, double, double T, double)
{
  return horner<2>(m->cka, T);
}
double molecular_ka_poly3(const eos_t*, const molecular_t* m, double, double, double T, double)
{
  return horner<3>(m->cka, T);
}
double molecular_ka_poly4(const eos_t*, const molecular_t* m, double, double, double T, double)
{
  return horner<4>(m->cka, T);
}
double molecular_ka_poly5(const eos_t*, const molecular_t* m, double, double, double T, double)
{
  return horner<5>(m->cka, T);
}

// For callers that know just p and T: r comes from the equation of state first, because the stored
// function takes all three.
double molecular_mu_pT(const eos_t* eos, const molecular_t* m, double p, double T)
{
  const double r = eos->r(eos, p, T);
  return m->mu(eos, m, r, p, T);
}

double molecular_ka_pT(const eos_t* eos, const molecular_t* m, double p, double T)
{
  const double r = eos->r(eos, p, T);
  // Computed for every model, although the Sutherland and polynomial conductivities ignore it, so
  // that the Prandtl form can be called through the same pointer.
  const double mu = m->mu(eos, m, r, p, T);
  return m->ka(eos, m, r, p, T, mu);
}

double molecular_cell_mu(const eos_t* eos, const molecular_t* m, double* const* values, uint_t index)
{
  // The arrays must be ordered r, p, T, matching the arguments of the stored function; index
  // selects the same cell in each.
  return m->mu(eos, m, values[0][index], values[1][index], values[2][index]);
}

int molecular_print_sutherland(const molecular_t* m, std::FILE* stream)
{
  // Ranks other than the master print nothing and still report success; the remaining print and
  // help functions start with the same test.
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  log_fprintf_local(stream, LOG_LEVEL_INF, 94, "mu", m->cmu[1], m->cmu[2]);
  log_fprintf_local(stream, LOG_LEVEL_INF, 94, "ka", m->cka[1], m->cka[2]);
  return 1;
}

int molecular_print_reference(const molecular_t* m, std::FILE* stream)
{
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  // The arguments follow the order in which the formula uses them, Eta0 * (T0 + C0) / (T + C0) *
  // (T / T0)^(3/2), which is why C0 and T0 appear twice.
  log_fprintf_local(stream, LOG_LEVEL_INF, 95, "mu", m->eta0, m->t0, m->c0, m->c0, m->t0);
  log_fprintf_local(stream, LOG_LEVEL_INF, 96, "ka", m->prandtl);
  return 1;
}

int molecular_print_polynomial(const molecular_t* m, std::FILE* stream)
{
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  // All six coefficients are passed whatever the degree; those above it are zero because
  // given_degree picks the highest one set.
  log_fprintf_local(stream, LOG_LEVEL_INF, 97, "mu", m->cmu[0], m->cmu[1], m->cmu[2], m->cmu[3], m->cmu[4],
                    m->cmu[5]);
  log_fprintf_local(stream, LOG_LEVEL_INF, 97, "ka", m->cka[0], m->cka[1], m->cka[2], m->cka[3], m->cka[4],
                    m->cka[5]);
  return 1;
}

int molecular_print(std::FILE* stream)
{
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  log_section(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, "Molecular");
  for (std::uint32_t i = 0; i < molecular_count(); ++i) {
    const molecular_t* m = molecular_get(i);
    // Models are numbered from 1 in the output, while their index starts at 0.
    log_fprintf_local(stream, LOG_LEVEL_INF, 93, static_cast<long>(i + 1), m->name, static_cast<long>(m->id));
    // Each model prints itself through the function chosen by its parser, so the text shows the
    // formula in use.
    m->print(m, stream);
  }
  return 1;
}

int molecular_help(std::FILE* f)
{
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  std::fprintf(f, "%s $name\n", "-name");
  std::fprintf(f, "\tSets the name of the molecular.\n");
  std::fprintf(f, "\tThe Sutherland formulae can be set in two ways:\n");
  std::fprintf(f, "\tThe fist way is direct coefficients for Mu, Ka, where:\n");
  std::fprintf(f, "\tMu = Cmu1 * T^(3/2) / (Cmu2 + T)\n");
  std::fprintf(f, "\tKa = Cka1 * T^(3/2) / (Cka2 + T)\n");
  // The defaults shown come from the same constants that molecular_preset loads, so the help
  // follows a change to them.
  help_pair(f, "\t%s #Cmu1\n", "-Mu1", "\t\tSets the sutherland 1st viscosity coeeficint; default is air: %e\n", kCmu1);
  help_pair(f, "\t%s #Cmu2\n", "-Mu2", "\t\tSets the sutherland 2nd mu viscosity; default is air: %e\n", kCmu2);
  help_pair(f, "\t%s #Cka1\n", "-Ka1",
            "\t\tSets the sutherland 1st thermal conductivity coeeficint; default is air: %e\n", kCka1);
  help_pair(f, "\t%s #Cka2\n", "-Ka2",
            "\t\tSets the sutherland 2nd thermal conductivity coeeficint; default is air: %e\n", kCka2);
  std::fprintf(f, "\tThe second way:\n");
  std::fprintf(f, "\tMu = Eta0 * (T0 + C0) / (T + C0) * (T / T0)^(3/2)\n");
  std::fprintf(f, "\tKa = Cp * Mu / Prandtl\n");
  help_pair(f, "\t%s #Eta0\n", "-Eta0", "\t\tSets Eta_0; default is air: %e\n", kEta0);
  help_pair(f, "\t%s #C0\n", "-C0", "\t\tSets C0; default is air: %e\n", kC0);
  help_pair(f, "\t%s #T0\n", "-T0", "\t\tSets T0; default is air: %e\n", kT0);
  help_pair(f, "\t%s #Prandtl\n", "-Prandtl", "\t\tSets the Prandtl number; default is air: %e\n", kPrandtl);
  return 1;
}

int molecular_help_polynomial(std::FILE* f)
{
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  std::fprintf(f, "%s $name\n", "-name");
  std::fprintf(f, "\tSets the name of the molecular.\n");
  std::fprintf(f, "\tThe molecular viscosity and thermal conductivity is given by:\n");
  std::fprintf(f, "\tMu = Cmu0 + Cmu1 * T + Cmu2 * T^2 + Cmu3 * T^3 + Cmu4 * T^4 + Cmu5 * T^5\\n");
  std::fprintf(f, "\tKa = Cka0 + Cka1 * T + Cka2 * T^2 + Cka3 * T^3 + Cka4 * T^4 + Cka5 * T^5\\n");
  static const char* const kMu[] = {"-Mu0", "-Mu1", "-Mu2", "-Mu3", "-Mu4", "-Mu5"};
  static const char* const kKa[] = {"-Ka0", "-Ka1", "-Ka2", "-Ka3", "-Ka4", "-Ka5"};
  for (int k = 0; k < 6; ++k) std::fprintf(f, "\t%s #Cmu%d\n", kMu[k], k);
  for (int k = 0; k < 6; ++k) std::fprintf(f, "\t%s #Cka%d\n", kKa[k], k);
  return 1;
}

namespace {

// Shared by both presets, which have the same viscosity polynomial; the caller supplies the
// conductivity set. The %+e formats print each sign, so the terms read as a sum without separate
// plus signs.
int help_poly_preset(std::FILE* f, const double ka[3])
{
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  std::fprintf(f, "%s $name\n", "-name");
  std::fprintf(f, "\tSets the name of the molecular.\n");
  std::fprintf(f, "\tUses the polynomials:.\n");
  std::fprintf(f, "\tMu = %e %+eT %+eT^2 %+eT^3 %+eT^4 %+eT^5\\n", kPolyMu[0], kPolyMu[1], kPolyMu[2], kPolyMu[3],
               kPolyMu[4], kPolyMu[5]);
  std::fprintf(f, "\tKa = %e %+eT %+eT^2\\n", ka[0], ka[1], ka[2]);
  return 1;
}

}  // namespace

int molecular_help_poly_preset_a(std::FILE* f) { return help_poly_preset(f, kPolyKaA); }
int molecular_help_poly_preset_b(std::FILE* f) { return help_poly_preset(f, kPolyKaB); }
