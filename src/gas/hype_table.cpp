/*
 * Manages the property tables, their axes and the node distributions that place and find grid
 * points. A table is registered by name and given two axis links; an axis specification then sizes
 * each axis, and hype_link_build() fills its nodes. Each distribution pairs a node builder with
 * the inverse function that turns a value into a cell index, and both read the same p0, p1 and p2
 * of the axis. Tables and links live in two global lists whose positions are also recorded in the
 * name registry, so records are added and removed at the end.
 */
#include "gas/hype_table.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/unique.h"
#include "gas/hype_table_create.h"
#include "core/option_parse.h"

namespace {

// Tables are reached by pointer from equations of state and molecular
// models: each record has its own allocation so that it never moves.
std::vector<hype_table_t*> g_hype_tables;
// Links are held by value, so adding one may move them all. A pointer into this list lasts only
// until the next hype_link_new().
std::vector<hype_link_t> g_hype_links;

// The position is the kind number, so the order must follow the enum. The first five are over p
// and T, the rest over r and epsilon.
const char* const kNames[HYPE_KIND_COUNT] = {
    "mu.pT",
    "ka.pT",
    "cp.pT",
    "r.pT",
    "epsilon.pT",
    "p.repsilon",
    "T.repsilon",
    "c.repsilon",
    "partial.dpdr.repsilon",
    "partial.dpdepsilon.repsilon",
    "partial.dTdr.repsilon",
    "partial.dTdepsilon.repsilon",
};

const char* const kRequestKeywords[] = {"-outerTables", "-pT.all", "-pT.chemistry"};

// The next three constants belong together: the first stretches tanh so that arguments of -7.5 and
// 7.5 give exactly the ends of the range, the other two undo that stretch and the factor 15 in the
// index function.
constexpr double kTanhK = 1.0000006118048284;        // 1/tanh(7.5)
constexpr double kTanh75 = 0.999999388195546;        // tanh(7.5)
constexpr double kFifteenth = 0.06666666666666667;   // 1/15
// Must stay exp(kLogLk): the log nodes start at min only because the two cancel.
constexpr double kLogE = 2.71828215250351;           // exp(kLogLk)
constexpr double kLogLk = 1.0000001192092896;        // 1 + 2^-23

// A null text becomes an empty one, so a null result means that memory ran out. The caller owns
// the copy.
char* copy_text(const char* text)
{
  const char* t = text ? text : "";
  char* c = strdup(t);
  if (!c) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::strlen(t) + 1);
  return c;
}

void free_text(char** p)
{
  std::free(*p);
  *p = nullptr;
}

// The cell index of a continuous index u, clamped to 0 .. total-2; a NaN
// becomes cell 0, and the weights of the lookup carry the NaN on.
std::int64_t clamp_cell(double u, const hype_link_t* axis)
{
  // Clamping comes before the cast, since converting a double outside the integer range is
  // undefined. With total = 5 the highest cell is 3: u = 3.7 gives 3, u = 1.9 gives 1 and u = -0.4
  // gives 0.
  const double highest = static_cast<double>(axis->total) - 2.0;
  if (u >= highest) return static_cast<std::int64_t>(highest);
  if (u > 0.0) return static_cast<std::int64_t>(u);
  return 0;
}

// Nodes must rise strictly, or no lookup can find its cell.
int nodes_rise(const hype_link_t* axis)
{
  // The rise test alone would accept an infinite last node, so finiteness is tested first.
  for (std::uint32_t i = 0; i < axis->total; ++i)
    if (!std::isfinite(axis->nodes[i])) return 0;
  for (std::uint32_t i = 1; i < axis->total; ++i)
    if (!(axis->nodes[i] > axis->nodes[i - 1])) return 0;
  return 1;
}

// Caches the end nodes; call it once the nodes are filled.
void finish_nodes(hype_link_t* axis)
{
  axis->first = axis->nodes[0];
  axis->last = axis->nodes[axis->total - 1];
}

// An axis keyword and the message given when it is the last word and has no value.
struct option_key_t {
  const char* key;
  const char* missing;
};

// hype_axis_spec_parse() picks the field to fill by position in this array, so a reordering must
// be made there too.
constexpr option_key_t kAxisKeys[] = {
    {"-name", "missing name for parameter hype table "},
    {"-n", "missing number of nodes 'n' for hype table"},
    {"-nmin", "missing number of tolerance from min value - hype table"},
    {"-min", "missing parameter's min value - hype table"},
    {"-max", "missing parameter's max value - hype table"},
    {"-nmax", "missing number of tolerance from max value - hype table"},
};

// Leaves *out untouched when the word is not a number.
int read_count(const char* text, const char* word, std::int64_t* out)
{
  long v = 0;
  if (!option_parse_long(word, &v)) return option_error_not_number(text, word);
  *out = v;
  return 1;
}

int read_real(const char* text, const char* word, double* out)
{
  if (!option_parse_double(word, out)) return option_error_not_number(text, word);
  return 1;
}

hype_table_t* append_table(const char* name)
{
  const std::uint32_t id = unique_next_id();
  // The count before the push is the index the new record will get, so the registry entry and the
  // list position agree. Later failures take the name out of the registry again.
  const unique_t* entry = unique_add(id, hype_table_count(), UNIQUE_HYPE_TABLE, "%s", name);
  if (!entry) return nullptr;
  auto* t = static_cast<hype_table_t*>(std::calloc(1, sizeof(hype_table_t)));
  if (!t) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), sizeof(hype_table_t));
    unique_remove(name);
    return nullptr;
  }
  t->name = copy_text(entry->name);
  if (!t->name) {
    std::free(t);
    unique_remove(name);
    return nullptr;
  }
  t->id = entry->id;
  t->index = entry->index;
  t->property.eos = -1;
  t->property.molecular = -1;
  g_hype_tables.push_back(t);
  return t;
}

// Creates the two axis links of a new table and the table's owned texts.
int finish_table(hype_table_t* t, const char* name, const char* params[2], const char* key, const char* type,
                 const char* link_failure)
{
  t->naxes = 2;
  for (int a = 0; a < 2; ++a) {
    const std::string axis_name = std::string(params[a]) + "_" + name;
    hype_link_t* link = hype_link_new(axis_name.c_str());
    if (!link) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, name, link_failure);
      // Only the links made so far are counted, so that hype_table_remove_last() undoes exactly
      // those. If the second one fails, naxes is 1.
      t->naxes = static_cast<std::uint32_t>(a);
      return 0;
    }
    // The table gets its own copy of the link at once, before the next hype_link_new() can move
    // the list. Both copies share the name, which the list owns; nodes are later allocated in the
    // table's copy only.
    t->axis[a] = *link;
  }
  // The four copies are tested together at the end; on a failure the caller removes the table and
  // with it the copies that succeeded.
  t->key = copy_text(key);
  t->type = copy_text(type);
  t->source = copy_text("");
  t->composition = copy_text("");
  return t->key && t->type && t->source && t->composition ? 1 : 0;
}

}  // namespace

hype_table_names_t* hype_table_names_new()
{
  // Zeroed memory lets hype_table_names_free() release a set that was only partly filled.
  auto* names = static_cast<hype_table_names_t*>(std::calloc(1, sizeof(hype_table_names_t)));
  if (!names) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), sizeof(hype_table_names_t));
    return nullptr;
  }
  for (int k = 0; k < HYPE_KIND_COUNT; ++k) {
    names->name[k] = copy_text(kNames[k]);
    if (!names->name[k]) {
      hype_table_names_free(names);
      return nullptr;
    }
  }
  return names;
}

void hype_table_names_free(hype_table_names_t* names)
{
  if (!names) return;
  for (char*& n : names->name) free_text(&n);
  std::free(names);
}

const char* hype_table_kind_name(int kind) { return kind >= 0 && kind < HYPE_KIND_COUNT ? kNames[kind] : nullptr; }

int hype_table_kind_of(const char* name)
{
  if (!name) return -1;
  for (int k = 0; k < HYPE_KIND_COUNT; ++k)
    if (std::strcmp(name, kNames[k]) == 0) return k;
  return -1;
}

int hype_table_distribution(const char* keyword, hype_distribution_t* out)
{
  static constexpr hype_distribution_t kDistributions[] = {
      {"linear", hype_nodes_linear, hype_index_linear},
      {"tanh", hype_nodes_tanh, hype_index_tanh},
      {"log", hype_nodes_log, hype_index_log},
  };
  // No keyword selects tanh, found by its position in the array. An unknown keyword returns 0 and
  // leaves *out as it was.
  if (!keyword) {
    *out = kDistributions[1];
    return 1;
  }
  for (const hype_distribution_t& d : kDistributions)
    if (std::strcmp(keyword, d.name) == 0) {
      *out = d;
      return 1;
    }
  return 0;
}

// Values are taken unchecked; name must not be null, because it is stored as a string object.
hype_axis_spec_t hype_axis_spec_make(const char* name, std::int64_t n, double min, double max, std::int64_t nmin,
                                     std::int64_t nmax)
{
  hype_axis_spec_t s;
  s.name = name;
  s.n = n;
  s.nmin = nmin;
  s.nmax = nmax;
  s.min = min;
  s.max = max;
  return s;
}

// Reads pairs such as "-name p -n 50 -min 1e3 -max 1e6" in any order. An unknown word is reported
// and parsing goes on, so several can be reported in one pass, but the result is then 0. A missing
// value or a bad number ends the parse at once.
int hype_axis_spec_parse(const char* text, hype_axis_spec_t* spec)
{
  *spec = hype_axis_spec_t{};
  const std::vector<std::string> words = option_split_words(text);
  if (words.empty()) return option_error(text);
  int ok = 1;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const char* word = words[i].c_str();
    const option_key_t* key = nullptr;
    for (const option_key_t& k : kAxisKeys)
      if (std::strcmp(word, k.key) == 0) key = &k;
    if (!key) {
      option_error_garbage(text, word);
      ok = 0;
      continue;
    }
    if (i + 1 >= words.size()) return option_error_reason(text, key->missing);
    // The word after a keyword is consumed whatever it looks like, which is what lets "-min -5"
    // read as a negative value.
    const char* value = words[++i].c_str();
    int read = 1;
    if (key == &kAxisKeys[0])
      spec->name = value;
    else if (key == &kAxisKeys[1])
      read = read_count(text, value, &spec->n);
    else if (key == &kAxisKeys[2])
      read = read_count(text, value, &spec->nmin);
    else if (key == &kAxisKeys[3])
      read = read_real(text, value, &spec->min);
    else if (key == &kAxisKeys[4])
      read = read_real(text, value, &spec->max);
    else
      read = read_count(text, value, &spec->nmax);
    if (!read) return 0;
  }
  return ok;
}

int hype_axis_spec_check(const char* text, const hype_axis_spec_t& s)
{
  // hype_link_apply() divides by n - 1, so a single node cannot be accepted.
  if (s.n < 2) return option_error_word(text, "-n", "at least two nodes are needed");
  if (s.nmin < 0 || s.nmax < 0) return option_error_word(text, "-nmin/-nmax", "number of extra nodes is negative");
  // Written as a negation so that a NaN limit is refused as well.
  if (!(s.min < s.max)) return option_error_word(text, "-min/-max", "min value of param is not below max value");
  // Keeps the total within the 32-bit counters of the link.
  if (s.n + s.nmin + s.nmax > INT32_MAX) return option_error_word(text, "-n", "too many nodes");
  return 1;
}

int hype_table_init()
{
  // Drops the pointers only; hype_table_dealloc() is what frees the records.
  g_hype_tables.clear();
  return 1;
}

int hype_link_init()
{
  g_hype_links.clear();
  return 1;
}

std::uint32_t hype_table_count() { return static_cast<std::uint32_t>(g_hype_tables.size()); }
std::uint32_t hype_link_count() { return static_cast<std::uint32_t>(g_hype_links.size()); }

hype_table_t* hype_table_get(std::uint32_t i)
{
  kavex_assert(i < g_hype_tables.size());
  return g_hype_tables[i];
}

hype_link_t* hype_link_get(std::uint32_t i)
{
  kavex_assert(i < g_hype_links.size());
  return &g_hype_links[i];
}

hype_table_t* hype_table_get_by_name(const char* name)
{
  const unique_t* entry = name ? unique_find_name(name) : nullptr;
  // The registry also holds names of other kinds of record, so the kind is tested before the index
  // is used on this list.
  if (!entry || entry->kind != UNIQUE_HYPE_TABLE || entry->index >= hype_table_count()) return nullptr;
  return hype_table_get(entry->index);
}

hype_link_t* hype_link_new(const char* name)
{
  const unique_t* entry = unique_add(unique_next_id(), hype_link_count(), UNIQUE_HYPE_LINK, "%s", name);
  if (!entry) return nullptr;
  hype_link_t link{};
  link.name = copy_text(entry->name);
  if (!link.name) {
    unique_remove(name);
    return nullptr;
  }
  link.id = entry->id;
  link.index = entry->index;
  g_hype_links.push_back(link);
  // Points into the list: copy the link or finish with it before another is created.
  return &g_hype_links.back();
}

hype_table_t* hype_table_new(const char* name, const char* key, const char* type)
{
  const int kind = hype_table_kind_of(name);
  if (kind < 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, name, name, "This type of table does not exist");
    return nullptr;
  }
  hype_table_t* t = append_table(name);
  if (!t) return nullptr;
  const char* params[2] = {"p", "T"};
  // Relies on the p and T kinds, 0 to 4, coming before this one in the enum.
  if (kind >= HYPE_P_REPSILON) {
    params[0] = "r";
    params[1] = "epsilon";
  }
  t->kind = kind;
  if (!finish_table(t, name, params, key, type, "problem with hype table input")) {
    // The record is already listed and registered, so it has to be removed, not just freed.
    hype_table_remove_last();
    return nullptr;
  }
  return t;
}

// Accepts a name outside the fixed kinds and always uses p and T axes; kind keeps the zero from
// calloc.
hype_table_t* hype_table_new_cy(const char* name, const char* key, const char* type)
{
  hype_table_t* t = append_table(name);
  if (!t) return nullptr;
  const char* params[2] = {"p", "T"};
  if (!finish_table(t, name, params, key, type, "problem with cY hype table")) {
    hype_table_remove_last();
    return nullptr;
  }
  return t;
}

// Frees what the record owns but not the record itself. Axis names are left alone because the link
// list owns them.
void hype_table_free(hype_table_t* t)
{
  if (!t) return;
  free_text(&t->name);
  free_text(&t->source);
  free_text(&t->key);
  free_text(&t->distribution);
  free_text(&t->type);
  free_text(&t->composition);
  std::free(t->values);
  t->values = nullptr;
  for (std::uint32_t a = 0; a < t->naxes && a < 3; ++a) {
    std::free(t->axis[a].nodes);
    t->axis[a].nodes = nullptr;
  }
}

void hype_link_free(hype_link_t* link)
{
  if (link) free_text(&link->name);
}

void hype_table_remove_last()
{
  if (g_hype_tables.empty()) return;
  hype_table_t* t = g_hype_tables.back();
  // Links were appended in axis order, so they are taken off in reverse. Comparing name pointers,
  // not texts, proves that the last link is the one this table copied.
  for (int a = static_cast<int>(t->naxes) - 1; a >= 0; --a) {
    if (g_hype_links.empty() || g_hype_links.back().name != t->axis[a].name) continue;
    unique_remove(g_hype_links.back().name);
    hype_link_free(&g_hype_links.back());
    g_hype_links.pop_back();
  }
  // The entry is removed only if it points at this very record, and before the name is freed,
  // since the name is the key of the removal.
  const unique_t* entry = t->name ? unique_find_name(t->name) : nullptr;
  if (entry && entry->kind == UNIQUE_HYPE_TABLE && entry->index == hype_table_count() - 1) unique_remove(t->name);
  hype_table_free(t);
  std::free(t);
  g_hype_tables.pop_back();
}

void hype_table_dealloc()
{
  // Registry entries are not removed here, unlike in hype_table_remove_last().
  for (hype_table_t* t : g_hype_tables) {
    hype_table_free(t);
    std::free(t);
  }
  g_hype_tables.clear();
  g_hype_tables.shrink_to_fit();
  hype_table_deferred_clear();
}

void hype_link_dealloc()
{
  for (hype_link_t& link : g_hype_links) hype_link_free(&link);
  g_hype_links.clear();
  g_hype_links.shrink_to_fit();
}

int hype_table_param_index(const hype_table_t* t, const char* param)
{
  if (!t || !param || t->naxes == 0) return -1;
  // The full link name is tried first, then the bare parameter joined with the table name: for
  // table "cp.pT" both "T_cp.pT" and "T" give axis 1.
  for (std::uint32_t a = 0; a < t->naxes && a < 3; ++a)
    if (t->axis[a].name && std::strcmp(t->axis[a].name, param) == 0) return static_cast<int>(a);
  const std::string joined = std::string(param) + "_" + (t->name ? t->name : "");
  for (std::uint32_t a = 0; a < t->naxes && a < 3; ++a)
    if (t->axis[a].name && joined == t->axis[a].name) return static_cast<int>(a);
  return -1;
}

int hype_link_apply(hype_link_t* axis, const hype_axis_spec_t& s)
{
  const std::uint64_t total = static_cast<std::uint64_t>(s.n + s.nmin + s.nmax);
  // The new array is obtained before the old one is freed, so a failed allocation leaves the axis
  // as it was.
  auto* nodes = static_cast<double*>(std::calloc(total, sizeof(double)));
  if (!nodes) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               static_cast<std::size_t>(total * sizeof(double)));
    return 0;
  }
  std::free(axis->nodes);
  axis->nodes = nodes;
  axis->n = static_cast<std::uint32_t>(s.n);
  axis->nmin = static_cast<std::uint32_t>(s.nmin);
  axis->nmax = static_cast<std::uint32_t>(s.nmax);
  axis->min = s.min;
  axis->max = s.max;
  axis->total = static_cast<std::uint32_t>(total);
  // The extra nodes do not count in the spacing: n = 11 from 0 to 10 gives delta = 1 whatever nmin
  // and nmax are.
  axis->delta = (s.max - s.min) / static_cast<double>(s.n - 1);
  axis->first = axis->last = 0.0;
  return 1;
}

// Needs the sizes and limits set by hype_link_apply(). The coefficients must be in place before
// the builder runs, and the index function reads them again at each lookup. Returns 0 if the nodes
// do not rise strictly.
int hype_link_build(hype_link_t* axis, const hype_distribution_t& d)
{
  if (!axis->nodes || axis->total < 2) return 0;
  axis->p0 = axis->p1 = axis->p2 = 0.0;
  if (d.build_nodes == hype_nodes_tanh) {
    axis->p0 = axis->min;
    axis->p1 = static_cast<double>(axis->n);
    axis->p2 = axis->max - axis->min;
  } else if (d.build_nodes == hype_nodes_log) {
    // The shift moves min to kLogE whatever its sign, so the logarithm is defined over the whole
    // range. For min = 100, p0 is about -97.28. p1 and p2 are then chosen so that index 0 falls on
    // min and index n on max.
    axis->p0 = kLogE - axis->min;
    axis->p1 = static_cast<double>(axis->n) / (std::log(axis->max + axis->p0) - kLogLk);
    axis->p2 = -axis->p1 * kLogLk;
  }
  return d.build_nodes(axis) && nodes_rise(axis) ? 1 : 0;
}

int hype_nodes_linear(hype_link_t* a)
{
  // With n = 11, limits 0 and 10, nmin = 2 and nmax = 1, the 14 nodes run from -2 to 11. The tests
  // below compare the nodes meant for min and max, here 2 and 12, with their limits, allowing a
  // tenth of a step of excess from the repeated additions.
  a->nodes[0] = a->min - a->nmin * a->delta;
  for (std::uint32_t j = 1; j < a->total; ++j) a->nodes[j] = a->nodes[j - 1] + a->delta;
  finish_nodes(a);
  if (a->nodes[a->nmin] > a->min + 0.1 * a->delta) return 0;
  if (a->nodes[a->total - 1 - a->nmax] > a->max + 0.1 * a->delta) return 0;
  return 1;
}

int hype_nodes_tanh(hype_link_t* a)
{
  // Nodes crowd near both limits and are widest apart in the middle. For limits 0 and 10 with n =
  // 100, i = 0 gives 0, i = 50 gives 5 and i = 100 would give 10, so without extra nodes the last
  // one lies just below max. Node 0 is min even if nmin is set.
  for (std::uint32_t i = 0; i < a->total; ++i)
    a->nodes[i] = a->p0 + 0.5 * a->p2 * (1.0 + kTanhK * std::tanh(15.0 * (i / a->p1 - 0.5)));
  finish_nodes(a);
  return 1;
}

int hype_nodes_log(hype_link_t* a)
{
  // Limits so close that their logarithms coincide make p1 infinite, and no node could be computed
  // from it.
  if (!(a->p1 > 0.0) || !std::isfinite(a->p1)) return 0;
  // Set directly so that the first node is min without rounding error.
  a->nodes[0] = a->min;
  for (std::uint32_t i = 1; i < a->total; ++i) a->nodes[i] = std::exp((i - a->p2) / a->p1) - a->p0;
  finish_nodes(a);
  return 1;
}

// On an axis starting at -2 with delta = 1, x = 3.4 gives 5.4 and so cell 5, between the nodes 3
// and 4.
std::int64_t hype_index_linear(const hype_link_t* a, double x) { return clamp_cell((x - a->nodes[0]) / a->delta, a); }

std::int64_t hype_index_tanh(const hype_link_t* a, double x)
{
  // Beyond the last node the argument of atanh leaves (-1, 1): the end
  // cells are taken before atanh could give a NaN.
  const double arg = (2.0 * (x - a->p0) / a->p2 - 1.0) * kTanh75;
  if (arg >= 1.0) return static_cast<std::int64_t>(a->total) - 2;
  if (arg <= -1.0) return 0;
  // Inverts hype_nodes_tanh(): for limits 0 and 10 with n = 100, x = 5 makes arg 0 and the index
  // 50.
  return clamp_cell((std::atanh(arg) * kFifteenth + 0.5) * a->p1, a);
}

std::int64_t hype_index_log(const hype_link_t* a, double x)
{
  const double shifted = x + a->p0;
  // Values this far below min have no logarithm and belong to the first cell.
  if (shifted <= 0.0) return 0;
  return clamp_cell(std::floor(a->p1 * std::log(shifted) + a->p2), a);
}

// Sizes the axis only: its nodes stay zero until hype_link_build() runs.
int hype_param_from_text(hype_link_t* axis, const char* text)
{
  hype_axis_spec_t spec;
  if (!hype_axis_spec_parse(text, &spec) || !hype_axis_spec_check(text, spec)) return 0;
  return hype_link_apply(axis, spec);
}

int hype_table_parse_param(hype_link_t* axis, const char* text, const char* distribution)
{
  hype_distribution_t d;
  // The keyword is resolved first, so an unknown one leaves the axis unchanged.
  if (!hype_table_distribution(distribution, &d)) return option_error_word(text, distribution, "unknown distribution");
  if (!hype_param_from_text(axis, text)) return 0;
  if (!hype_link_build(axis, d)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, "Cannot create param struct from string");
    return 0;
  }
  return 1;
}

int hype_table_set_axis(hype_table_t* t, const hype_axis_spec_t& spec, const char* text)
{
  const int a = hype_table_param_index(t, spec.name.c_str());
  if (a < 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, spec.name.c_str(), "the paramater does not exits for this table");
    // An axis the table does not have is reported but counts as handled, so the caller goes on; a
    // bad specification returns 0.
    return 1;
  }
  if (!hype_axis_spec_check(text, spec)) return 0;
  return hype_link_apply(&t->axis[a], spec);
}

int hype_table_set_param(hype_table_t* t, const char* text)
{
  hype_axis_spec_t spec;
  if (!hype_axis_spec_parse(text, &spec)) return 0;
  return hype_table_set_axis(t, spec, text);
}

// Replaces the name and both functions together, since index_of can only find cells in nodes
// placed by its own builder. Nodes already built are not rebuilt here.
void hype_table_set_distribution(hype_table_t* t, const hype_distribution_t& d)
{
  free_text(&t->distribution);
  t->distribution = copy_text(d.name);
  t->build_nodes = d.build_nodes;
  t->index_of = d.index_of;
}

int hype_table_is_keyword(const char* token)
{
  if (!token) return 0;
  if (hype_table_kind_of(token) >= 0) return 1;
  for (const char* k : kRequestKeywords)
    if (std::strcmp(token, k) == 0) return 1;
  return 0;
}

// The buffer must hold the longest kind name, 27 characters and the terminator. An unknown or null
// token gives an empty text.
void hype_table_known_name(const char* token, char* out)
{
  const int kind = hype_table_kind_of(token);
  std::strcpy(out, kind >= 0 ? kNames[kind] : "");
}

void hype_text_drop_first(char* out, const char* text)
{
  if (!text || !*text) {
    *out = '\0';
    return;
  }
  // The length of the whole text equals the remaining characters plus the terminator: for "-n" two
  // bytes are moved, "n" and the zero. memmove allows out and text to be the same buffer.
  std::memmove(out, text + 1, std::strlen(text));
}
