#pragma once
// Making property tables: from an equation of state and its molecular model
// ("-pT.all", closed forms evaluated at the nodes) or from the gas mixture in
// chemical equilibrium ("-pT.chemistry", one equilibrium per node), and the
// "--tabulate" requests that create, read back or read foreign tables.
//
// Nodes of an axis that lie within its range [min, max] are computed; the
// extra nodes beyond either end repeat the value of the nearest computed
// node, independently per axis.
#include <cstdint>
#include <string>
#include <vector>

#include "gas/hype_mixture.h"
#include "gas/hype_table.h"

// One "--tabulate" line as the option pass hands it over.
struct hype_table_request_t {
  std::string text;  // the line, for messages
  std::string type;  // "create", "read.kavex" or "read.outer"
  std::string key;   // folder of the table files; empty when not given
  std::string distribution;
  bool has_distribution = false;
  std::string keyword;              // "-pT.chemistry", "-pT.all" or "-outerTables"
  std::vector<std::string> groups;  // the "<" ... ">" blocks, at most three
  std::string name;                 // "-name": the source of "-pT.all" tables
  bool has_name = false;
};

// Creates table `name` with the two axes and a zeroed value array; the
// distribution's nodes are built. 0 after a message naming the table and the
// axis that cannot be built (nothing of the table stays behind).
hype_table_t* hype_table_init_axes(const char* name, const char* key, const hype_axis_spec_t axes[2],
                                   const char* type, const hype_distribution_t& distribution, const char* composition);
// One table per species of the mixture, kind 12 + i; 0 without species.
int hype_table_init_cy_axes(const char* key, const hype_axis_spec_t axes[2], const char* type,
                            const hype_distribution_t& distribution, const char* composition);
// Species i's name and "pT" joined by "_"; empty without a mixture.
std::string hype_table_cy_name(std::uint32_t i);
hype_table_t* hype_table_cy_find(std::uint32_t i);

// Computed nodes of an axis: those within [min, max].
void hype_axis_interior(const hype_link_t* axis, std::uint32_t* lo, std::uint32_t* hi);

// Equilibrium creation. The r and epsilon ranges come from the equilibrium
// states at (p min, T max) and (p max, T min); their axes take the counts of
// the pressure axis.
int hype_table_repsilon_range(const hype_mixture_ops_t* mix, hype_axis_spec_t out[2], const hype_link_t* P,
                              const hype_link_t* T);
int hype_table_create_pT(const hype_mixture_ops_t* mix);
int hype_table_create_repsilon(const hype_mixture_ops_t* mix);
int hype_table_verify_pT(const hype_mixture_ops_t* mix, const hype_link_t* P, const hype_link_t* T);
int hype_table_verify_repsilon(const hype_mixture_ops_t* mix, const hype_link_t* R, const hype_link_t* E);

// "-pT.all": the pressure and temperature axes from the blocks named "p" and
// "T", and the density and energy axes over the corners of that range
// through the source's r(p, T) and epsilon(p, T).
int hype_table_parse_eos_range(const char* line, hype_axis_spec_t pT[2], hype_axis_spec_t repsilon[2],
                               const std::vector<std::string>& groups, const char* eos_name);
// Binds the table's property to its source and computes (or reuses) it. A
// molecular model is evaluated with the equation of state it belongs to
// (owner), or else the first one that names it.
int hype_table_tabulate(hype_table_t* table, const char* source, const eos_t* owner = nullptr);
// The text stored as composition of a "-pT.all" table: the source and the
// parameters its values depend on.
std::string hype_table_source_text(int kind, const eos_t* eos, const molecular_t* molecular);
int hype_table_fill_1d(hype_table_t* table);
int hype_table_fill_2d(hype_table_t* table);
int hype_table_fill_3d(hype_table_t* table);

// Carries out one request. A creation with a folder writes every table and
// then ends the run like a converter mode (result 0 with the run marked as
// finished), "-pT.all" requests wait for their source (below).
int hype_table_run_request(const hype_table_request_t& request);
// "-pT.all" creations and the source checks of tables read back from such a
// creation, kept until the equation-of-state pass has declared the sources;
// run in request order and forgotten. 1 when all succeeded.
int hype_table_run_deferred();
std::size_t hype_table_deferred_count();
void hype_table_deferred_clear();
