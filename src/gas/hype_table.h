#pragma once
// Property tables: one gas property sampled on a grid of one to three axes,
// in practice two, pressure and temperature ("pT" tables) or density and
// specific internal energy ("repsilon" tables). Two registries hold them:
// the tables themselves and the axis records ("links") whose names every
// table's axes carry.
//
// An axis spans [min, max] with n nodes and may carry nmin extra nodes below
// and nmax above; its distribution ("linear", "tanh" or "log") places the
// nodes and gives the index function that every lookup goes through:
//   linear  node i = min + (i - nmin) delta,  delta = (max - min)/(n - 1)
//   tanh    node i = min + (max - min)/2 (1 + K tanh(15 (i/n - 1/2))),  K = 1/tanh(7.5)
//   log     node i = min + E (exp(i/p1) - 1),  E = exp(1 + 2^-23),  node n = max
// Values are stored with axis 0 fastest: value (i, j, k) sits at
// i + T0 (j + T1 k), T0 and T1 the node counts of axes 0 and 1.
#include <cstdint>
#include <cstdio>
#include <string>

#include "gas/eos.h"
#include "gas/molecular.h"

struct hype_link_t;
using hype_node_builder_f = int (*)(hype_link_t* axis);
// The cell of an axis that holds x: 0 .. total-2, clamped in floating point
// so that points beyond either end use the end cell.
using hype_index_f = std::int64_t (*)(const hype_link_t* axis, double x);

struct hype_link_t {
  char* name;  // owned by the link registry; "%s_%s" of parameter and table name
  std::uint32_t id;
  std::uint32_t index;
  double* nodes;  // total entries, owned by the table whose axis slot holds the copy
  std::uint32_t n;
  std::uint32_t nmin;
  double min;
  double max;
  std::uint32_t nmax;
  std::uint32_t total;  // n + nmin + nmax
  double delta;         // (max - min)/(n - 1)
  double first;         // lowest node
  double last;          // highest node
  double p0, p1, p2;    // parameters of the tanh and log distributions
};

enum hype_table_kind : std::int32_t {
  HYPE_MU_PT = 0,
  HYPE_KA_PT = 1,
  HYPE_CP_PT = 2,
  HYPE_R_PT = 3,
  HYPE_EPSILON_PT = 4,
  HYPE_P_REPSILON = 5,
  HYPE_T_REPSILON = 6,
  HYPE_C_REPSILON = 7,
  HYPE_DPDR_REPSILON = 8,
  HYPE_DPDEPSILON_REPSILON = 9,
  HYPE_DTDR_REPSILON = 10,
  HYPE_DTDEPSILON_REPSILON = 11,
  HYPE_KIND_COUNT = 12,
  HYPE_SPECIES_FIRST = 12,  // kind 12 + i: mass fraction of species i
};

// The operation of an equation of state or molecular model that a table is
// computed from (the "-pT.all" tables); unbound for every other table.
struct hype_property_t {
  eos_f2 eos_fn;
  molecular_pT_f molecular_fn;
  std::int32_t eos;        // registry index of the source
  std::int32_t molecular;  // registry index of the molecular model, -1 for none
};

struct hype_table_t {
  char* name;
  std::uint32_t id;
  std::uint32_t index;
  double* values;
  std::uint32_t nvalues;
  std::uint32_t naxes;
  hype_link_t axis[3];
  char* source;
  hype_property_t property;
  char* distribution;
  hype_node_builder_f build_nodes;
  hype_index_f index_of;
  std::int32_t kind;
  char* key;
  char* type;
  char* composition;
};

// The twelve table names in kind order.
struct hype_table_names_t {
  char* name[HYPE_KIND_COUNT];
};
hype_table_names_t* hype_table_names_new();
void hype_table_names_free(hype_table_names_t* names);
// The name of a kind (static text), or null outside 0 .. 11.
const char* hype_table_kind_name(int kind);
// The kind of one of the twelve names, or -1.
int hype_table_kind_of(const char* name);

struct hype_distribution_t {
  const char* name;  // "linear", "tanh" or "log"
  hype_node_builder_f build_nodes;
  hype_index_f index_of;
};
// Fills out for "linear", "tanh" or "log" (null: "tanh"); 0 for any other word.
int hype_table_distribution(const char* keyword, hype_distribution_t* out);

// One axis as a parameter text describes it.
struct hype_axis_spec_t {
  std::string name;  // "p", "T", "r", "epsilon" or a full axis name
  std::int64_t n = 0;
  std::int64_t nmin = 0;
  std::int64_t nmax = 0;
  double min = 0.0;
  double max = 0.0;
};

hype_axis_spec_t hype_axis_spec_make(const char* name, std::int64_t n, double min, double max, std::int64_t nmin = 0,
                                     std::int64_t nmax = 0);

// Reads a parameter text ("-name p -n 400 -nmin 0 -min 1e3 -max 1e6 -nmax 0",
// options in any order, each with one value). Numbers are strict. Every
// token that is no option is reported as garbage; then, and for an option
// without its value, the result is 0.
int hype_axis_spec_parse(const char* text, hype_axis_spec_t* spec);
// An axis that can be built: n of at least 2, nmin and nmax not negative,
// min below max and the node count within int32 (message 5 with the text).
int hype_axis_spec_check(const char* text, const hype_axis_spec_t& spec);

// Registries.
int hype_table_init();
int hype_link_init();
std::uint32_t hype_table_count();
std::uint32_t hype_link_count();
hype_table_t* hype_table_get(std::uint32_t i);
hype_link_t* hype_link_get(std::uint32_t i);
hype_table_t* hype_table_get_by_name(const char* name);  // null when no table carries it
hype_link_t* hype_link_new(const char* name);
hype_table_t* hype_table_new(const char* name, const char* key, const char* type);
hype_table_t* hype_table_new_cy(const char* name, const char* key, const char* type);
// Removes the newest table with the axis links it created, names included:
// what a failed read or creation leaves behind.
void hype_table_remove_last();
void hype_table_free(hype_table_t* table);
void hype_link_free(hype_link_t* link);
void hype_table_dealloc();
void hype_link_dealloc();

int hype_table_param_index(const hype_table_t* table, const char* param);
// Stores a parsed axis into an axis record (no nodes built): counts, range,
// delta and a node array of total entries.
int hype_link_apply(hype_link_t* axis, const hype_axis_spec_t& spec);
// Sets the distribution parameters of an axis and builds its nodes; 0 when
// the nodes do not rise strictly from first to last.
int hype_link_build(hype_link_t* axis, const hype_distribution_t& distribution);
int hype_table_parse_param(hype_link_t* axis, const char* text, const char* distribution);
int hype_param_from_text(hype_link_t* axis, const char* text);
int hype_table_set_param(hype_table_t* table, const char* text);
// The same from a parsed axis: values reach the axis bit for bit.
int hype_table_set_axis(hype_table_t* table, const hype_axis_spec_t& spec, const char* text);
void hype_table_set_distribution(hype_table_t* table, const hype_distribution_t& distribution);

int hype_nodes_linear(hype_link_t* axis);
int hype_nodes_tanh(hype_link_t* axis);
int hype_nodes_log(hype_link_t* axis);
std::int64_t hype_index_linear(const hype_link_t* axis, double x);
std::int64_t hype_index_tanh(const hype_link_t* axis, double x);
std::int64_t hype_index_log(const hype_link_t* axis, double x);

int hype_table_is_keyword(const char* token);
void hype_table_known_name(const char* token, char* out /* at least 64 characters */);
void hype_text_drop_first(char* out, const char* text);

// Start-up summary, help and text dumps.
int hype_table_print(std::FILE* stream);
int hype_table_help(std::FILE* stream);
int export_hype1_table(const hype_table_t* table);
int export_hype2_table(const hype_table_t* table);
int export_hype3_table(const hype_table_t* table);
