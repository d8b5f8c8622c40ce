/*
 * Creates gas property tables on two-axis grids, reads stored ones back and checks that they
 * belong to the gas now declared. hype_table_run_request picks the path: work that needs an
 * equation of state waits in g_deferred until hype_table_run_deferred, while mixture creation and
 * file reads run at once. Creation registers each table with hype_table_init_axes, computes the
 * nodes between an axis's min and max, and repeats the edge of that block into the extra nodes.
 * Density and energy ranges are derived from corners of the pressure and temperature ranges. A
 * creation that writes its files ends the run through g_run.finished_early.
 */
#include "gas/hype_table_create.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/crc32.h"
#include "core/global.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "gas/eos_table.h"
#include "gas/hype_table_file.h"
#include "gas/hype_table_lookup.h"
#include "core/global_settings.h"
#include "core/option_parse.h"

namespace {

constexpr const char* kCreate = "create";
constexpr const char* kReadKavex = "read.kavex";
constexpr const char* kReadOuter = "read.outer";
constexpr const char* kPtAll = "-pT.all";
constexpr const char* kPtChemistry = "-pT.chemistry";
constexpr const char* kOuterTables = "-outerTables";
// Checked before a composition text is given to a table, by both creation modes.
constexpr std::size_t kCompositionLimit = 255;

// The "Always" and "Viscous" lists say which tables a mixture creation makes. The matching "Fill"
// list must hold the union of the two, since the fill and the accuracy check walk that list and
// skip names that do not exist.
constexpr int kPtAlways[] = {HYPE_R_PT, HYPE_EPSILON_PT};
constexpr int kPtViscous[] = {HYPE_CP_PT, HYPE_MU_PT, HYPE_KA_PT};
constexpr int kREpsilonAlways[] = {HYPE_T_REPSILON, HYPE_P_REPSILON, HYPE_DPDR_REPSILON, HYPE_DPDEPSILON_REPSILON,
                                   HYPE_C_REPSILON};
constexpr int kREpsilonViscous[] = {HYPE_DTDR_REPSILON, HYPE_DTDEPSILON_REPSILON};
constexpr int kPtFill[] = {HYPE_R_PT, HYPE_EPSILON_PT, HYPE_CP_PT, HYPE_MU_PT, HYPE_KA_PT};
constexpr int kREpsilonFill[] = {HYPE_T_REPSILON,    HYPE_P_REPSILON,          HYPE_DPDR_REPSILON, HYPE_DPDEPSILON_REPSILON,
                                 HYPE_DTDR_REPSILON, HYPE_DTDEPSILON_REPSILON, HYPE_C_REPSILON};
// These seven kinds and the five of kReadViscous are together the twelve named tables.
// run_read_kavex compares its count of failures with that five, so a change to kReadViscous must
// be carried over there.
constexpr int kReadAlways[] = {HYPE_R_PT,          HYPE_EPSILON_PT,          HYPE_T_REPSILON, HYPE_P_REPSILON,
                               HYPE_DPDR_REPSILON, HYPE_DPDEPSILON_REPSILON, HYPE_C_REPSILON};
constexpr int kReadViscous[] = {HYPE_CP_PT, HYPE_MU_PT, HYPE_KA_PT, HYPE_DTDR_REPSILON, HYPE_DTDEPSILON_REPSILON};

// Requests whose equation of state is looked up later: "-pT.all" creations and named reads of
// tables made by one. Emptied by hype_table_run_deferred before it works through them.
std::vector<hype_table_request_t> g_deferred;

bool viscous() { return g_system_viscous == 1; }

// The value a fill stores for a table kind from an equilibrium state.
double state_value(const hype_state_t& s, int kind)
{
  // The caller must first have mix->evaluate succeed for the same kind, as the fill and the
  // accuracy check do. Any kind not listed yields dTdepsilon, so a new kind needs its own case.
  // Species tables do not pass through here; they take their value from the Y array.
  switch (kind) {
    case HYPE_MU_PT: return s.mu;
    case HYPE_KA_PT: return s.ka;
    case HYPE_CP_PT: return s.cp;
    case HYPE_R_PT: return s.r;
    case HYPE_EPSILON_PT: return s.e;
    case HYPE_P_REPSILON: return s.p;
    case HYPE_T_REPSILON: return s.T;
    case HYPE_C_REPSILON: return s.c;
    case HYPE_DPDR_REPSILON: return s.dpdr;
    case HYPE_DPDEPSILON_REPSILON: return s.dpdepsilon;
    case HYPE_DTDR_REPSILON: return s.dTdr;
    default: return s.dTdepsilon;
  }
}

std::string format17(double v)
{
  // Seventeen significant digits identify every finite double exactly, so equal text means an
  // equal value. The text can look odd: 1.4 is written as 1.3999999999999999.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// Repeats the computed block [lo, hi] of every axis into the extra nodes.
void pad_values(hype_table_t* t, const std::uint32_t lo[2], const std::uint32_t hi[2])
{
  const std::uint32_t T0 = t->axis[0].total;
  for (std::uint32_t j = 0; j < t->axis[1].total; ++j) {
    // Clamps to the computed block. With lo 3 and hi 13 on both axes, node (0, 15) takes the value
    // of node (3, 13).
    const std::uint32_t jj = j < lo[1] ? lo[1] : (j > hi[1] ? hi[1] : j);
    for (std::uint32_t i = 0; i < T0; ++i) {
      const std::uint32_t ii = i < lo[0] ? lo[0] : (i > hi[0] ? hi[0] : i);
      // Source nodes lie inside the block and are not written here, so padding in place does not
      // depend on the loop order.
      if (ii != i || jj != j) t->values[i + j * T0] = t->values[ii + jj * T0];
    }
  }
}

int fail_request(const char* line, const char* reason) { return option_error_reason(line, reason); }

// The block of a request whose "-name" is param, parsed and checked.
int axis_block(const char* line, const std::vector<std::string>& groups, const char* param, hype_axis_spec_t* spec)
{
  // The first group that names the parameter decides; a fault in it ends the search with 0 instead
  // of trying a later group. Whole words are compared, so a block with "-name pT" does not serve
  // as the block of "p".
  for (const std::string& g : groups) {
    hype_axis_spec_t s;
    const std::vector<std::string> words = option_split_words(g.c_str());
    bool named = false;
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
      if (words[i] == "-name" && words[i + 1] == param) named = true;
    if (!named) continue;
    if (!hype_axis_spec_parse(g.c_str(), &s) || !hype_axis_spec_check(g.c_str(), s)) return 0;
    *spec = s;
    return 1;
  }
  // Reached when no group names the parameter, which includes an empty group list.
  const std::string reason = std::string("missing table input block of parameter ") + param;
  return fail_request(line, reason.c_str());
}

int export_all_and_finish()
{
  // Stops at the first table that cannot be written, leaving files already written in place.
  // Tables with an axis count outside 1 to 3 are passed over.
  int ok = 1;
  for (std::uint32_t i = 0; i < hype_table_count() && ok; ++i) {
    const hype_table_t* t = hype_table_get(i);
    if (t->naxes >= 1 && t->naxes <= 3) ok = hype_table_export_bin(t);
  }
  // A creation run ends here, as a converter mode does once its files are
  // written; a failed write ends it with failure.
  if (ok) g_run.finished_early = 1;
  // The result is 0 after success too, so that callers stop as they do on an error.
  // g_run.finished_early is what tells the two apart.
  return 0;
}

const eos_t* find_source(const char* name)
{
  const eos_t* eos = eos_get_by_name(name);
  // The lookup failure is logged here, so callers just return 0 on null.
  if (!eos) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, name, "name of eos does not exist");
  return eos;
}

// --- "-pT.all" -------------------------------------------------------------

int run_pt_all(const hype_table_request_t& r)
{
  const char* line = r.text.c_str();
  hype_distribution_t d;
  // A request without a distribution passes null, which selects "tanh".
  if (!hype_table_distribution(r.has_distribution ? r.distribution.c_str() : nullptr, &d))
    return option_error_word(line, r.distribution.c_str(), "unknown distribution");
  hype_axis_spec_t pT[2], repsilon[2];
  if (!hype_table_parse_eos_range(line, pT, repsilon, r.groups, r.name.c_str())) return 0;
  // Cannot be null here: hype_table_parse_eos_range has already looked up the same name and failed
  // if it was missing.
  const eos_t* eos = eos_get_by_name(r.name.c_str());
  const molecular_t* m = eos->molecular >= 0 ? molecular_get(static_cast<std::uint32_t>(eos->molecular)) : nullptr;
  const char* key = r.key.empty() ? nullptr : r.key.c_str();
  // All twelve kinds are made, whether or not the run is viscous. Kind 0 is mu.pT, so a source
  // without a molecular model is refused in the first round, before any table is registered.
  for (int kind = 0; kind < HYPE_KIND_COUNT; ++kind) {
    const char* name = hype_table_kind_name(kind);
    const bool molecular_table = kind == HYPE_MU_PT || kind == HYPE_KA_PT;
    if (molecular_table && !m) return fail_request(line, "the equation of state has no molecular model for mu.pT");
    // Built per kind because mu.pT and ka.pT add their molecular model to the text, which makes
    // them the longest ones.
    const std::string composition = hype_table_source_text(kind, eos, m);
    if (composition.size() > kCompositionLimit)
      return option_error_word(line, r.name.c_str(), "composition longer than 255 characters");
    // Kinds 0 to 4 lie on pressure and temperature, kinds 5 to 11 on density and internal energy.
    // The comparison relies on the order of hype_table_kind.
    const hype_axis_spec_t* axes = kind < HYPE_P_REPSILON ? pT : repsilon;
    hype_table_t* t = hype_table_init_axes(name, key, axes, r.type.c_str(), d, composition.c_str());
    if (!t) return 0;
    // Transport tables name the molecular model as their source, the others the equation of state.
    // eos is passed as owner so that the model is evaluated with this one, even if others share
    // the model.
    if (!hype_table_tabulate(t, molecular_table ? m->name : eos->name, eos)) return 0;
  }
  // With a key the master rank writes the files and ends the run. Without a key, and on the other
  // ranks, the tables stay in memory and the run goes on.
  if (key && parallel_is_mstr()) return export_all_and_finish();
  return 1;
}

// Tables read back from a "-pT.all" creation and a named source: every
// table must have been made from this source as it is declared now.
int check_read_source(const hype_table_request_t& r)
{
  const eos_t* eos = find_source(r.name.c_str());
  if (!eos) return 0;
  const molecular_t* m = eos->molecular >= 0 ? molecular_get(static_cast<std::uint32_t>(eos->molecular)) : nullptr;
  for (std::uint32_t i = 0; i < hype_table_count(); ++i) {
    const hype_table_t* t = hype_table_get(i);
    // Looks only at tables with the key and type of this request, so tables from another folder
    // are not compared. Species tables have kinds from 12 up and are skipped.
    if (r.key != t->key || r.type != t->type || t->kind >= HYPE_KIND_COUNT) continue;
    const bool molecular_table = t->kind == HYPE_MU_PT || t->kind == HYPE_KA_PT;
    if (molecular_table && !m) return option_error_word(r.text.c_str(), t->name, "was made with a molecular model");
    // Compares exact text, so a change of R, gamma or h_f in the last digit, or of one molecular
    // coefficient, refuses the table.
    if (hype_table_source_text(t->kind, eos, m) != t->composition)
      return option_error_word(r.text.c_str(), t->name, "was not made from this equation of state");
  }
  return 1;
}

// --- "-pT.chemistry" --------------------------------------------------------

int run_pt_chemistry(const hype_table_request_t& r)
{
  const char* line = r.text.c_str();
  const hype_mixture_ops_t* mix = hype_mixture_ops();
  if (!mix) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "-pT.chemistry (tables from the multi-component gas in equilibrium)");
    return 0;
  }
  if (!mix->present()) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 4, line,
               "missing mcg information, please add '--multi.component.gas' section");
    return 0;
  }
  if (r.key.empty()) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 4, line, "missing tabulation folder  (-key option)");
    return 0;
  }
  // The other ranks leave here with success and create nothing; the range, fill, accuracy check
  // and export below run on the master rank.
  if (!parallel_is_mstr()) return 1;
  const char* composition = mix->composition();
  if (std::strlen(composition) > kCompositionLimit)
    return option_error_word(line, composition, "composition longer than 255 characters");
  hype_distribution_t d;
  if (!hype_table_distribution(r.has_distribution ? r.distribution.c_str() : nullptr, &d))
    return option_error_word(line, r.distribution.c_str(), "unknown distribution");
  hype_axis_spec_t pT[2];
  if (!axis_block(line, r.groups, "p", &pT[0]) || !axis_block(line, r.groups, "T", &pT[1])) return 0;
  pT[0].name = "p";
  pT[1].name = "T";
  const char* key = r.key.c_str();
  const char* type = r.type.c_str();

  // Once one creation fails, ok short-circuits the rest. Transport and temperature derivative
  // tables are made in viscous runs only.
  int ok = 1;
  for (int kind : kPtAlways) ok = ok && hype_table_init_axes(hype_table_kind_name(kind), key, pT, type, d, composition);
  if (viscous())
    for (int kind : kPtViscous)
      ok = ok && hype_table_init_axes(hype_table_kind_name(kind), key, pT, type, d, composition);
  // The species tables must exist before hype_table_create_pT, which finds them by name and stores
  // the mass fractions of the same solves in them.
  ok = ok && hype_table_init_cy_axes(key, pT, type, d, composition);
  if (!ok) return 0;
  const hype_table_t* r_pT = hype_table_get_by_name("r.pT");
  hype_axis_spec_t repsilon[2];
  // Runs from left to right: the pT tables are filled first, then the density and energy ranges
  // are solved from the r.pT axes. The repsilon tables cannot be registered earlier because these
  // ranges are their axes.
  int created = hype_table_create_pT(mix) && hype_table_repsilon_range(mix, repsilon, &r_pT->axis[0], &r_pT->axis[1]);
  if (created) {
    for (int kind : kREpsilonAlways)
      created = created && hype_table_init_axes(hype_table_kind_name(kind), key, repsilon, type, d, composition);
    if (viscous())
      for (int kind : kREpsilonViscous)
        created = created && hype_table_init_axes(hype_table_kind_name(kind), key, repsilon, type, d, composition);
    created = created && hype_table_create_repsilon(mix);
  }
  if (!created) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 65);
    return 0;
  }
  const hype_table_t* T_re = hype_table_get_by_name("T.repsilon");
  // The accuracy check interpolates in the finished tables, so it has to follow both fills. Its
  // figures are logged and do not stop the export.
  hype_table_verify_pT(mix, &r_pT->axis[0], &r_pT->axis[1]);
  hype_table_verify_repsilon(mix, &T_re->axis[0], &T_re->axis[1]);
  return export_all_and_finish();
}

// --- "read.kavex" -----------------------------------------------------------

// The words of a composition text, separated by any of " =,{}[]".
std::vector<std::string> composition_words(const std::string& text)
{
  std::vector<std::string> tokens;
  std::string current;
  for (char c : text) {
    // Runs of separators give no empty words: "{N2=0.8, O2=0.2}" yields N2, 0.8, O2, 0.2.
    if (std::strchr(" =,{}[]", c)) {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) tokens.push_back(current);
  return tokens;
}

// Name and value pairs of a stored composition; species names become parts
// of file names.
int composition_pairs(const char* path_hint, const std::string& text, std::uint32_t* pairs)
{
  const std::vector<std::string> tokens = composition_words(text);
  // Words must come in pairs, so an empty text or an odd count is refused. Four words make two
  // pairs; pairs is written only once every pair has passed.
  if (tokens.empty() || tokens.size() % 2 != 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path_hint, 268L);
    return 0;
  }
  for (std::size_t i = 0; i < tokens.size(); i += 2) {
    double value = 0.0;
    const std::string& name = tokens[i];
    // A slash or ".." in a species name would move the path of its table out of the key folder.
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        !option_parse_double(tokens[i + 1].c_str(), &value)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path_hint, 268L);
      return 0;
    }
  }
  *pairs = static_cast<std::uint32_t>(tokens.size() / 2);
  return 1;
}

// Recognises the prefix that hype_table_source_text writes, including its trailing space. The two
// must change together, or tables made from an equation of state would be taken for mixture
// tables.
bool is_eos_composition(const char* text) { return std::strncmp(text, "-pT.all ", 8) == 0; }

// Two compositions are one mixture when they list the same species in the
// same order with the same fractions of their sums.
bool same_mixture(const std::string& a, const std::string& b)
{
  const std::vector<std::string> x = composition_words(a), y = composition_words(b);
  // An odd word count cannot be split into pairs, and the loop below would read past the end at i
  // + 1.
  if (x.size() != y.size() || x.size() % 2 != 0) return false;
  std::vector<double> fx, fy;
  double sx = 0.0, sy = 0.0;
  for (std::size_t i = 0; i < x.size(); i += 2) {
    double u = 0.0, v = 0.0;
    if (x[i] != y[i] || !option_parse_double(x[i + 1].c_str(), &u) || !option_parse_double(y[i + 1].c_str(), &v))
      return false;
    fx.push_back(u), fy.push_back(v), sx += u, sy += v;
  }
  // Without positive sums there is nothing to divide by, so the texts match only if the sums are
  // equal.
  if (!(sx > 0.0) || !(sy > 0.0)) return sx == sy;
  // Dividing by the sums makes the scale irrelevant: "N2=0.8,O2=0.2" and "N2=4,O2=1" both give 0.8
  // and 0.2. The tolerance absorbs rounding in the sums and quotients.
  for (std::size_t k = 0; k < fx.size(); ++k)
    if (std::fabs(fx[k] / sx - fy[k] / sy) > 1e-9) return false;
  return true;
}

// The declared mixture, when there is one, must be the one the tables were
// made from: they hold its properties only.
int check_declared_mixture(const hype_mixture_ops_t* mix, const char* line, const char* key, const std::string& stored)
{
  // A run that declares no mixture passes; it takes the mixture from the stored text through
  // mix->rebuild.
  if (!mix || !mix->present()) return 1;
  const std::string declared = mix->composition();
  if (same_mixture(declared, stored)) return 1;
  const std::string word = "mixture " + declared;
  const std::string text = std::string("differs from the mixture of the tables in '") + key + "': " + stored;
  return option_error_word(line, word.c_str(), text.c_str());
}

int run_read_kavex(const hype_table_request_t& r)
{
  const char* line = r.text.c_str();
  if (r.key.empty()) return fail_request(line, "missing tabulation folder  (-key option)");
  const char* key = r.key.c_str();
  const char* type = r.type.c_str();
  // Marks where this request's tables begin, so that the composition check leaves earlier tables
  // out.
  const std::uint32_t first = hype_table_count();
  for (int kind : kReadAlways)
    if (!hype_table_read_bin(hype_table_kind_name(kind), key, type)) return 0;
  if (viscous()) {
    // All five reads are tried even after a failure. The hint to repeat the creation appears when
    // none succeeds, but a single missing table is enough to fail the request.
    int missing = 0;
    for (int kind : kReadViscous)
      if (!hype_table_read_bin(hype_table_kind_name(kind), key, type)) ++missing;
    if (missing == 5)
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3,
                 "The viscous tables are missing - repeat the creation of tabulate in viscous condition");
    if (missing) return 0;
  }
  // Every table of one creation carries the same composition; transport
  // tables made from an equation of state add their molecular model to it.
  const std::string composition = hype_table_get_by_name("r.pT")->composition;
  // Example: if r.pT carries "-pT.all air R=287 ...", then mu.pT may carry that text followed by "
  // molecular=" and more. Only the prefix is compared here; check_read_source compares the rest
  // when the request has a name.
  const std::string with_model = composition + " molecular=";
  for (std::uint32_t i = first; i < hype_table_count(); ++i) {
    const hype_table_t* t = hype_table_get(i);
    const bool same = composition == t->composition ||
                      (is_eos_composition(composition.c_str()) && std::strncmp(t->composition, with_model.c_str(), with_model.size()) == 0);
    if (!same) return option_error_word(line, t->name, "was made for another composition");
  }
  if (is_eos_composition(composition.c_str())) {
    // Without a name there is no source to compare with, and the stored tables are accepted as
    // read.
    if (r.has_name) g_deferred.push_back(r);
    return 1;
  }
  char* path = hype_table_bin_path(key, "r.pT");
  std::uint32_t pairs = 0;
  const int parsed = path && composition_pairs(path, composition, &pairs);
  // Released before the result is tested, so both outcomes free the path.
  hype_table_bin_path_free(path);
  if (!parsed) return 0;
  const hype_mixture_ops_t* mix = hype_mixture_ops();
  if (!mix) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "read.kavex of tables made from a gas mixture (multi-component gas)");
    return 0;
  }
  if (!check_declared_mixture(mix, line, key, composition)) return 0;
  // Must come before the loop: the species count and names are asked of mix, and they decide which
  // species files are read.
  if (!mix->rebuild(key, composition.c_str(), pairs)) return 0;
  for (std::uint32_t i = 0; i < mix->species_count(); ++i) {
    const std::string name = hype_table_cy_name(i);
    if (!hype_table_read_bin_optional(name.c_str(), key, type)) return 0;
    // A species without a stored table is not an error; t is then null and is skipped.
    hype_table_t* t = hype_table_cy_find(i);
    if (t && composition != t->composition) return option_error_word(line, t->name, "was made for another composition");
    // The kind carries the species index: species 2 gets kind 14.
    if (t) t->kind = HYPE_SPECIES_FIRST + static_cast<std::int32_t>(i);
  }
  return 1;
}

int run_read_outer(const hype_table_request_t& r)
{
  // Only the first group is used, as a list of file paths separated by blanks. No group and an
  // empty group end in the same error.
  const std::string group = r.groups.empty() ? std::string() : r.groups[0];
  const std::vector<std::string> paths = option_split_words(group.c_str());
  if (paths.empty()) return option_error(group.c_str());
  const char* key = r.key.empty() ? nullptr : r.key.c_str();
  for (const std::string& p : paths)
    if (!read_outer_table_bin(p.c_str(), key, r.type.c_str())) return 0;
  return 1;
}

// Accuracy figures of one table over the cell midpoints.
struct accuracy_t {
  double sum_err2 = 0.0;
  double max_err = 0.0;
  double max_rel = 0.0;
  double sum_ref = 0.0;  // sum |x| (pT) or sum x^2 (r epsilon)
};

void accumulate(accuracy_t* a, double v, double x, bool squares)
{
  const double err = std::fabs(v - x);
  a->sum_err2 += err * err;
  a->max_err = std::fmax(a->max_err, err);
  // The small addend keeps the quotient defined at x = 0: an exact match there gives 0 instead of
  // NaN.
  a->max_rel = std::fmax(a->max_rel, err / (std::fabs(x) + 2.220446049250313e-16));
  a->sum_ref += squares ? x * x : std::fabs(x);
}

}  // namespace

void hype_axis_interior(const hype_link_t* a, std::uint32_t* lo, std::uint32_t* hi)
{
  // Nodes are compared by value, not by nmin, so the search works for every distribution. The
  // tolerance keeps an end node that rounding has put just outside the range. With min 0, max 10,
  // n 11, nmin 3 and nmax 2, linear nodes run from -3 to 12 and the result is lo 3, hi 13. The l <
  // h tests leave at least one node, so lo never exceeds hi.
  const double tolerance = 1e-9 * (a->max - a->min);
  std::uint32_t l = 0, h = a->total - 1;
  while (l < h && a->nodes[l] < a->min - tolerance) ++l;
  while (h > l && a->nodes[h] > a->max + tolerance) --h;
  *lo = l;
  *hi = h;
}

hype_table_t* hype_table_init_axes(const char* name, const char* key, const hype_axis_spec_t axes[2], const char* type,
                                   const hype_distribution_t& d, const char* composition)
{
  // The twelve known names go to hype_table_new; any other name is registered as a species table.
  hype_table_t* t = hype_table_kind_of(name) >= 0 ? hype_table_new(name, key, type) : hype_table_new_cy(name, key, type);
  if (!t) return nullptr;
  hype_table_set_distribution(t, d);
  std::free(t->composition);
  t->composition = strdup(composition ? composition : "");
  // Catches a failed copy of either text. The axis loop is then skipped and the table removed
  // below.
  int ok = t->distribution && t->composition;
  std::uint64_t nvalues = 1;
  for (int a = 0; a < 2 && ok; ++a) {
    const std::string text = "-name " + axes[a].name;
    // The order matters: the counts are checked before hype_link_apply sizes the node array from
    // them, and the array must exist before hype_link_build fills it.
    ok = hype_axis_spec_check(text.c_str(), axes[a]) && hype_link_apply(&t->axis[a], axes[a]) &&
         hype_link_build(&t->axis[a], d);
    if (!ok) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, name, t->axis[a].name);
      break;
    }
    nvalues *= t->axis[a].total;
  }
  // Each axis total fits int32, so the product of two cannot overflow 64 bits. A grid of 60000 by
  // 60000 has 3.6e9 nodes and is refused. This limit also keeps the 32-bit index i + j * T0 in the
  // fills from wrapping.
  if (ok && nvalues > INT32_MAX) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, name, "nvalues", "too many nodes");
    ok = 0;
  }
  if (ok) {
    t->nvalues = static_cast<std::uint32_t>(nvalues);
    t->values = static_cast<double*>(std::calloc(nvalues, sizeof(double)));
    if (!t->values) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
                 static_cast<std::size_t>(nvalues * sizeof(double)));
      ok = 0;
    }
  }
  if (!ok) {
    // Removes the newest table, which is the one registered above; no other table may be created
    // between the two calls.
    hype_table_remove_last();
    return nullptr;
  }
  return t;
}

std::string hype_table_cy_name(std::uint32_t i)
{
  const hype_mixture_ops_t* mix = hype_mixture_ops();
  // An empty name stands for "no such species". Species N2 gives the table name "N2_pT".
  if (!mix || i >= mix->species_count()) return std::string();
  return std::string(mix->species_name(i)) + "_pT";
}

hype_table_t* hype_table_cy_find(std::uint32_t i)
{
  const std::string name = hype_table_cy_name(i);
  return name.empty() ? nullptr : hype_table_get_by_name(name.c_str());
}

int hype_table_init_cy_axes(const char* key, const hype_axis_spec_t axes[2], const char* type,
                            const hype_distribution_t& d, const char* composition)
{
  const hype_mixture_ops_t* mix = hype_mixture_ops();
  // A mixture without species counts as a failure. If a later species fails, the tables already
  // made for earlier ones stay registered.
  if (!mix || mix->species_count() == 0) return 0;
  for (std::uint32_t i = 0; i < mix->species_count(); ++i) {
    hype_table_t* t = hype_table_init_axes(hype_table_cy_name(i).c_str(), key, axes, type, d, composition);
    if (!t) return 0;
    t->kind = HYPE_SPECIES_FIRST + static_cast<std::int32_t>(i);
  }
  return 1;
}

int hype_table_repsilon_range(const hype_mixture_ops_t* mix, hype_axis_spec_t out[2], const hype_link_t* P,
                              const hype_link_t* T)
{
  // The state borrows this buffer for the mass fractions, so Y must outlive s. The extra entry
  // gives it a valid address even with no species.
  std::vector<double> Y(mix->species_count() + 1, 0.0);
  hype_state_t s{};
  s.Y = Y.data();
  if (!mix->equilibrium_pT(&s, P->min, T->max) || !mix->evaluate(&s, HYPE_R_PT) || !mix->evaluate(&s, HYPE_EPSILON_PT))
    return 0;
  // Saved before the second solve overwrites s. Lowest pressure with highest temperature gives the
  // lowest density and highest energy; the opposite corner gives the other two bounds.
  const double r_lo = s.r, e_hi = s.e;
  if (!mix->equilibrium_pT(&s, P->max, T->min) || !mix->evaluate(&s, HYPE_R_PT) || !mix->evaluate(&s, HYPE_EPSILON_PT))
    return 0;
  // Both axes take their node counts from the pressure axis; the temperature axis contributes only
  // its range.
  out[0] = hype_axis_spec_make("r", P->n, r_lo, s.r, P->nmin, P->nmax);
  out[1] = hype_axis_spec_make("epsilon", P->n, s.e, e_hi, P->nmin, P->nmax);
  return hype_axis_spec_check("-name r", out[0]) && hype_axis_spec_check("-name epsilon", out[1]);
}

namespace {

// The tables of a fill list that exist, in list order.
template <std::size_t N>
std::vector<hype_table_t*> existing(const int (&kinds)[N])
{
  // Names without a table are left out silently, which lets one fill list serve viscous and other
  // runs.
  std::vector<hype_table_t*> found;
  for (int kind : kinds)
    if (hype_table_t* t = hype_table_get_by_name(hype_table_kind_name(kind))) found.push_back(t);
  return found;
}

// One equilibrium per computed node pair of the first table's axes; every
// listed table (and, for pT, every species table) takes its value there,
// and the extra nodes are padded afterwards.
template <typename Solve>
int fill_from_mixture(const hype_mixture_ops_t* mix, const std::vector<hype_table_t*>& tables, bool species,
                      const char* n0, const char* n1, Solve solve)
{
  if (tables.empty()) return 0;
  // The grid of the first table stands for all: every listed table and species table must have the
  // same axes, since one offset is used to store into each.
  const hype_link_t& A = tables[0]->axis[0];
  const hype_link_t& B = tables[0]->axis[1];
  std::vector<hype_table_t*> cy;
  // Entries may be null where a species has no table. They are kept so that position k remains the
  // species index into Y.
  if (species)
    for (std::uint32_t i = 0; i < mix->species_count(); ++i) cy.push_back(hype_table_cy_find(i));
  log_fprintf(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, 87, n0, n1);
  std::uint32_t lo[2], hi[2];
  hype_axis_interior(&A, &lo[0], &hi[0]);
  hype_axis_interior(&B, &lo[1], &hi[1]);
  std::vector<double> Y(mix->species_count() + 1, 0.0);
  hype_state_t s{};
  s.Y = Y.data();
  // Each solve starts from the temperature of its neighbour: along the inner
  // axis the previous node, at the start of a row the previous row's start.
  double row_start_T = 3000.0;
  for (std::uint32_t i = lo[0]; i <= hi[0]; ++i)
    for (std::uint32_t j = lo[1]; j <= hi[1]; ++j) {
      if (j == lo[1]) s.T = row_start_T;
      // A failed solve abandons the whole fill, leaving the nodes so far written and no padding;
      // the caller must not use the tables.
      if (!solve(&s, A.nodes[i], B.nodes[j])) return 0;
      if (j == lo[1]) row_start_T = s.T;
      // Axis 0 is stored fastest although the loop runs along axis 1. With A.total 405, node (3,
      // 4) lands at 3 + 4 * 405 = 1623.
      const std::size_t at = i + static_cast<std::size_t>(j) * A.total;
      for (hype_table_t* t : tables) {
        if (!mix->evaluate(&s, t->kind)) return 0;
        t->values[at] = state_value(s, t->kind);
      }
      for (std::size_t k = 0; k < cy.size(); ++k)
        if (cy[k]) cy[k]->values[at] = Y[k];
    }
  // Padding waits until the whole block is computed, since it copies from the block's edges.
  for (hype_table_t* t : tables) pad_values(t, lo, hi);
  for (hype_table_t* t : cy)
    if (t) pad_values(t, lo, hi);
  log_fprintf(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, 88, n0, n1);
  return 1;
}

}  // namespace

int hype_table_create_pT(const hype_mixture_ops_t* mix)
{
  return fill_from_mixture(mix, existing(kPtFill), true, "p", "T",
                           [mix](hype_state_t* s, double p, double T) { return mix->equilibrium_pT(s, p, T); });
}

int hype_table_create_repsilon(const hype_mixture_ops_t* mix)
{
  return fill_from_mixture(mix, existing(kREpsilonFill), false, "r", "epsilon",
                           [mix](hype_state_t* s, double r, double e) { return mix->equilibrium_re(s, r, e); });
}

namespace {

template <typename Solve>
void verify(const hype_mixture_ops_t* mix, const std::vector<hype_table_t*>& tables, const hype_link_t* A,
            const hype_link_t* B, bool squares, unsigned long report, unsigned long range, Solve solve)
{
  std::vector<accuracy_t> acc(tables.size());
  std::vector<double> Y(mix->species_count() + 1, 0.0);
  hype_state_t s{};
  s.Y = Y.data();
  std::uint32_t lo[2], hi[2];
  hype_axis_interior(A, &lo[0], &hi[0]);
  hype_axis_interior(B, &lo[1], &hi[1]);
  // Works on cells, each named by its upper node: lo 3 and hi 13 give ten cells per axis.
  // Midpoints are used because the table holds the solved values at the nodes themselves.
  for (std::uint32_t i = lo[0] + 1; i <= hi[0]; ++i)
    for (std::uint32_t j = lo[1] + 1; j <= hi[1]; ++j) {
      const double a = 0.5 * (A->nodes[i - 1] + A->nodes[i]);
      const double b = 0.5 * (B->nodes[j - 1] + B->nodes[j]);
      // Unlike the fill, a failed solve or evaluation just drops the sample, so the figures cover
      // the points that could be solved.
      if (!solve(&s, a, b)) continue;
      for (std::size_t k = 0; k < tables.size(); ++k) {
        if (!mix->evaluate(&s, tables[k]->kind)) continue;
        accumulate(&acc[k], hype_table_interpolate_2d(tables[k], a, b), state_value(s, tables[k]->kind), squares);
      }
    }
  for (std::size_t k = 0; k < tables.size(); ++k) {
    const accuracy_t& x = acc[k];
    const double denominator = squares ? std::sqrt(x.sum_ref) : x.sum_ref;
    // A table without samples, or with reference values that are all zero, reports 0 instead of
    // dividing by zero.
    const double norm = denominator > 0.0 ? std::sqrt(x.sum_err2) / denominator : 0.0;
    log_fprintf(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, report, tables[k]->name, x.max_err, 100.0 * x.max_rel,
                100.0 * norm);
    log_fprintf(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, range, A->min, A->max, B->min, B->max);
    log_fprintf(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, 85);
  }
}

}  // namespace

int hype_table_verify_pT(const hype_mixture_ops_t* mix, const hype_link_t* P, const hype_link_t* T)
{
  verify(mix, existing(kPtFill), P, T, false, 89, 84,
         [mix](hype_state_t* s, double p, double t) { return mix->equilibrium_pT(s, p, t); });
  return 1;
}

int hype_table_verify_repsilon(const hype_mixture_ops_t* mix, const hype_link_t* R, const hype_link_t* E)
{
  const hype_table_t* T_re = hype_table_get_by_name("T.repsilon");
  verify(mix, existing(kREpsilonFill), R, E, true, 90, 86, [mix, T_re](hype_state_t* s, double r, double e) {
    // The temperature is the unknown of this solve, so the table's own value serves as its
    // starting point. Without the table the solve starts from the previous state.
    if (T_re) s->T = hype_table_interpolate_2d(T_re, r, e);
    return mix->equilibrium_re(s, r, e);
  });
  return 1;
}

int hype_table_parse_eos_range(const char* line, hype_axis_spec_t pT[2], hype_axis_spec_t repsilon[2],
                               const std::vector<std::string>& groups, const char* eos_name)
{
  if (!axis_block(line, groups, "p", &pT[0]) || !axis_block(line, groups, "T", &pT[1])) return 0;
  pT[0].name = "p";
  pT[1].name = "T";
  const eos_t* eos = find_source(eos_name);
  if (!eos) return 0;
  const double p_min = pT[0].min, p_max = pT[0].max, T_min = pT[1].min, T_max = pT[1].max;
  // Density and energy both use the finer of the two counts: 400 pressure and 300 temperature
  // nodes give 400, plus 3 nodes below and 2 above, 405 in total.
  const std::int64_t n = pT[0].n > pT[1].n ? pT[0].n : pT[1].n;
  // Takes density to be lowest at p_min and T_max, and energy lowest at p_max and T_min. A source
  // that behaves otherwise can give a reversed range, which the check below refuses.
  repsilon[0] = hype_axis_spec_make("r", n, eos->r(eos, p_min, T_max), eos->r(eos, p_max, T_min), 3, 2);
  repsilon[1] =
      hype_axis_spec_make("epsilon", n, eos->epsilon_pT(eos, p_max, T_min), eos->epsilon_pT(eos, p_min, T_max), 3, 2);
  for (int a = 0; a < 2; ++a) {
    const hype_axis_spec_t& s = repsilon[a];
    // Written as !(min < max) so that equal bounds are refused as well as reversed ones.
    if (!std::isfinite(s.min) || !std::isfinite(s.max) || !(s.min < s.max))
      return option_error_word(line, eos_name, "gives no density or energy range over these pressures and temperatures");
  }
  return 1;
}

std::string hype_table_source_text(int kind, const eos_t* eos, const molecular_t* m)
{
  // This text is stored with the table and later compared character by character, so any change of
  // wording or number format makes existing tables fail check_read_source.
  std::string text = std::string("-pT.all ") + eos->name + " R=" + format17(eos->R) + " gamma=" + format17(eos->gamma) +
                     " h_f=" + format17(eos->h_f);
  if ((kind == HYPE_MU_PT || kind == HYPE_KA_PT) && m) {
    // The model's sixteen coefficients, as one checksum of their exact text.
    std::string coefficients;
    // The comma after each number keeps the boundaries in the checksum: 1 and 23 give "1,23,",
    // while 12 and 3 give "12,3,".
    for (const molecular_param_t& p : m->param) coefficients += format17(p.value) + ",";
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", crc32_buffer(coefficients.data(), coefficients.size()));
    text += std::string(" molecular=") + m->name + " crc=" + crc;
  }
  return text;
}

int hype_table_tabulate(hype_table_t* t, const char* source, const eos_t* owner)
{
  hype_property_t& p = t->property;
  // Clears any earlier binding, so that the test for a missing operation further down sees just
  // what this call has bound.
  p = hype_property_t{nullptr, nullptr, -1, -1};
  // Equations of state are searched first. A molecular model with the same name as one would not
  // be reached, and mu.pT or ka.pT would then end without an operation.
  if (const eos_t* eos = eos_get_by_name(source)) {
    p.eos = static_cast<std::int32_t>(eos->index);
    switch (t->kind) {
      case HYPE_R_PT: p.eos_fn = eos->r; break;
      case HYPE_CP_PT: p.eos_fn = eos->cp_pT; break;
      case HYPE_EPSILON_PT: p.eos_fn = eos->epsilon_pT; break;
      case HYPE_P_REPSILON: p.eos_fn = eos->p_repsilon; break;
      case HYPE_T_REPSILON: p.eos_fn = eos->T_repsilon; break;
      case HYPE_C_REPSILON: p.eos_fn = eos->c_repsilon; break;
      case HYPE_DPDR_REPSILON: p.eos_fn = eos->partial_dpdr_repsilon; break;
      case HYPE_DPDEPSILON_REPSILON: p.eos_fn = eos->partial_dpdepsilon_repsilon; break;
      case HYPE_DTDR_REPSILON: p.eos_fn = eos->partial_dTdr_repsilon; break;
      case HYPE_DTDEPSILON_REPSILON: p.eos_fn = eos->partial_dTdepsilon_repsilon; break;
      default: break;
    }
  } else if (const molecular_t* m = molecular_get_by_name(source)) {
    p.molecular = static_cast<std::int32_t>(m->index);
    // The model's operations take the equation of state whose molecular
    // model it is: the one the table's composition names.
    for (int i = eos_count() - 1; i >= 0; --i)
      if (eos_get(static_cast<std::uint32_t>(i))->molecular == p.molecular) p.eos = i;
    // The search above runs downwards and so settles on the lowest index that uses this model. A
    // given owner replaces that choice.
    if (owner) p.eos = static_cast<std::int32_t>(owner->index);
    if (t->kind == HYPE_MU_PT) p.molecular_fn = m->mu_pT;
    if (t->kind == HYPE_KA_PT) p.molecular_fn = m->ka_pT;
  } else {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, source, "name of hype link does not exist");
    return 0;
  }
  // Catches a source that cannot supply this kind, such as an equation of state for mu.pT or a
  // molecular model for r.pT.
  if (!p.eos_fn && !p.molecular_fn) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, t->name, "Cannot create ot load table");
    return 0;
  }
  std::free(t->source);
  t->source = strdup(source);
  // A matching file replaces the computation. If its values then fail to load, the request fails;
  // the table is not computed instead.
  if (hype_table_bin_matches(t)) {
    std::printf("Hype table %s already exist\n", t->name);
    if (!hype_table_load_values(t)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, "problem with loading hype table bin file");
      return 0;
    }
    return 1;
  }
  switch (t->naxes) {
    case 1: return hype_table_fill_1d(t);
    case 2: return hype_table_fill_2d(t);
    default: return hype_table_fill_3d(t);
  }
}

namespace {

double property_at(const hype_table_t* t, double x, double y)
{
  const hype_property_t& p = t->property;
  const eos_t* eos = p.eos >= 0 ? eos_get(static_cast<std::uint32_t>(p.eos)) : nullptr;
  // Relies on hype_table_tabulate having bound one of the two operations. x and y follow the axis
  // order: pressure and temperature, or density and energy.
  if (p.eos_fn) return p.eos_fn(eos, x, y);
  return p.molecular_fn(eos, molecular_get(static_cast<std::uint32_t>(p.molecular)), x, y);
}

}  // namespace

int hype_table_fill_2d(hype_table_t* t)
{
  std::uint32_t lo[2], hi[2];
  hype_axis_interior(&t->axis[0], &lo[0], &hi[0]);
  hype_axis_interior(&t->axis[1], &lo[1], &hi[1]);
  const std::uint32_t T0 = t->axis[0].total;
  // Only the block between min and max is evaluated, so the source is not asked for states outside
  // the requested range.
  for (std::uint32_t j = lo[1]; j <= hi[1]; ++j)
    for (std::uint32_t i = lo[0]; i <= hi[0]; ++i)
      t->values[i + j * T0] = property_at(t, t->axis[0].nodes[i], t->axis[1].nodes[j]);
  pad_values(t, lo, hi);
  return 1;
}

int hype_table_fill_1d(hype_table_t* t)
{
  std::uint32_t lo, hi;
  hype_axis_interior(&t->axis[0], &lo, &hi);
  for (std::uint32_t i = 0; i < t->axis[0].total; ++i) {
    // Extra nodes are evaluated at the nearest node of the block, which gives the same result as
    // padding. The second coordinate is passed as 0.
    const std::uint32_t ii = i < lo ? lo : (i > hi ? hi : i);
    t->values[i] = property_at(t, t->axis[0].nodes[ii], 0.0);
  }
  return 1;
}

int hype_table_fill_3d(hype_table_t* t)
{
  // The operations of an equation of state take two coordinates: a third
  // axis repeats the plane of its first node.
  const std::size_t plane = static_cast<std::size_t>(t->axis[0].total) * t->axis[1].total;
  // Fills the plane k = 0, which the loop then copies. With 10 by 20 nodes a plane has 200 values,
  // so plane 3 starts at value 600.
  if (!hype_table_fill_2d(t)) return 0;
  for (std::uint32_t k = 1; k < t->axis[2].total; ++k) std::memcpy(t->values + k * plane, t->values, plane * 8);
  return 1;
}

int hype_table_run_request(const hype_table_request_t& r)
{
  if (r.type == kCreate && r.keyword == kPtAll) {
    // Accepted without any check; faults in the request show up when hype_table_run_deferred
    // reaches it.
    g_deferred.push_back(r);
    return 1;
  }
  if (r.type == kCreate && r.keyword == kPtChemistry) return run_pt_chemistry(r);
  // Decided by the type alone; a keyword on such a request is not looked at.
  if (r.type == kReadKavex) return run_read_kavex(r);
  if (r.type == kReadOuter && r.keyword == kOuterTables) return run_read_outer(r);
  return option_error_word(r.text.c_str(), r.keyword.empty() ? r.type.c_str() : r.keyword.c_str(),
                           "no tables are made by this request");
}

int hype_table_run_deferred()
{
  std::vector<hype_table_request_t> requests;
  // The queue is empty before the first request runs, so a second call does not repeat work. When
  // one request fails, the ones behind it are dropped.
  requests.swap(g_deferred);
  for (const hype_table_request_t& r : requests) {
    // The queue holds two sorts: creations, and reads whose tables are already loaded and still
    // need comparing with their source.
    const int ok = r.type == kCreate ? run_pt_all(r) : check_read_source(r);
    if (!ok) return 0;
  }
  return 1;
}

std::size_t hype_table_deferred_count() { return g_deferred.size(); }

void hype_table_deferred_clear()
{
  g_deferred.clear();
  g_deferred.shrink_to_fit();
}
