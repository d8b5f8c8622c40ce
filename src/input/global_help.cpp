/*
 * Prints two texts to a stream the caller gives: the full help of the input options, and the lists
 * of log and plot items. The help runs one printer per section in a fixed order; a printer opens
 * its section, writes syntax lines and indented descriptions through a few small helpers, and ends
 * with a blank line. Several lists are completed from the parser's own word tables and the system
 * registry, so a word without a written text still appears with a pointer to the README. The item
 * lists use the log module's layout instead and draw on separate tables. Nothing is stored between
 * calls; the line search values and the run's start time are read from globals when the text is
 * printed.
 */
#include "input/global_help.h"

#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "ablation/sys_ablation_decomposition.h"
#include "ablation/sys_ablation_energy_eq.h"
#include "ablation/sys_ablation_gas.h"
#include "ablation/sys_ablation_grid_movement.h"
#include "chemistry/mcg.h"
#include "core/bc_kinds.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/system_type.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "gas/eos_table.h"
#include "gas/hype_table.h"
#include "grid/metis.h"
#include "grid/movement.h"
#include "input/global_main_options.h"
#include "input/global_parse_bc_lines.h"
#include "input/global_parse_eos_lines.h"
#include "input/global_parse_material_lines.h"
#include "input/global_parse_solve_lines.h"
#include "input/global_parse_uns.h"
#include "models/face_flux_schemes.h"
#include "models/sys_eqb.h"
#include "models/sys_mcg.h"
#include "models/sys_mf.h"
#include "solver/solver.h"
#include "turbulence/sys_trb_kw.h"
#include "turbulence/sys_trb_sa.h"

namespace {

// ---- line forms ----------------------------------------------------------

void section(std::FILE* s, const char* title)
{
  // log_section() gets LOG_RANK_MSTR, but the newline after it is written by whichever rank calls.
  // global_print_help() therefore returns on the other ranks before the first section.
  log_section(LOG_RANK_MSTR, s, LOG_LEVEL_INF, title);
  std::fputc('\n', s);
}

// text(), describe() and option() end their own lines, so this newline leaves one blank line
// between a section and the next title.
void end_section(std::FILE* s) { std::fputc('\n', s); }

// Works as printf with a newline added. The format and its arguments must agree in number and
// type, since nothing in the declaration asks the compiler to check them. Strings from tables go
// in through "%s", so a percent sign in them would be printed as it stands.
void text(std::FILE* s, const char* fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(s, fmt, ap);
  // va_end must run in the function that called va_start, and before it returns.
  va_end(ap);
  std::fputc('\n', s);
}

// The description is an argument and not the format, so percent signs and braces in it need no
// escaping. A longer text goes out as one line; nothing here wraps it.
void describe(std::FILE* s, const char* description) { std::fprintf(s, "\t%s\n", description); }

// The keywords of the boundary kinds on one help line, after its label.
void describe_bc_kinds(std::FILE* s, bc_help_line_e line, const char* label)
{
  // Starts from the label and appends the keywords in the order of kBcKinds. With the label
  // "walls: " and two matching kinds a and b the line reads "walls: a, b"; with no matching kind
  // just the label is printed.
  std::string text = label;
  // Empty for the first keyword, which so follows the label directly; later ones get the comma.
  const char* separator = "";
  for (const bc_kind_row_t& kind : kBcKinds) {
    // A kind without a keyword has a null pointer, which must not be appended to a std::string, so
    // it is passed over here. Such a kind does not show in the help.
    if (kind.help != line || !kind.keyword) continue;
    text += separator;
    text += kind.keyword;
    separator = ", ";
  }
  describe(s, text.c_str());
}

// A syntax line "word args" and its description line.
void option(std::FILE* s, const char* word, const char* args, const char* description)
{
  // Null and empty arguments are treated alike and print the word alone. Testing for null alone
  // would leave a trailing blank after the words for which further_options() passes "".
  if (args && *args)
    std::fprintf(s, "%s %s\n", word, args);
  else
    std::fprintf(s, "%s\n", word);
  // With a null description the syntax line stands alone.
  if (description) describe(s, description);
}

// The registered convective fluxes that a system serves, each with the
// gases it reaches.
void help_convection_fluxes(std::FILE* s)
{
  // Prints the heading of the list; the loop below adds one line per flux straight to the stream,
  // since the padded columns do not fit the form of option().
  option(s, "-convection.flux", "$flx", "convection flux:");
  // Pairs a gas bit with its label. The order here decides the order of the labels in the output:
  // a scheme with the perfect and mixture bits prints "(perfect gas, mcg)". A new gas bit needs a
  // pair here before the help can name it.
  constexpr std::pair<flx_gas_e, const char*> kGases[] = {
      {FLX_GAS_PERFECT, "perfect gas"}, {FLX_GAS_EQUILIBRIUM, "eqb"}, {FLX_GAS_MIXTURE, "mcg"}};
  for (const flx_scheme_t& scheme : face_flux_schemes()) {
    // A registered scheme that reaches no gas is left out, so the brackets at the end of a line
    // are not empty for want of a gas.
    if (scheme.gases == FLX_GAS_NONE) continue;
    // Built afresh for this scheme; the test for an empty string further down puts a comma before
    // the second and later labels only.
    std::string gases;
    for (const auto& [gas, name] : kGases)
      if (scheme.gases & gas) gases += (gases.empty() ? "" : ", ") + std::string(name);
    // The keyword is padded to 12 characters to line up the help texts. A longer keyword is not
    // cut; it pushes its own text to the right.
    std::fprintf(s, "	  %-12s %s (%s)\n", scheme.keyword, scheme.help, gases.c_str());
  }
}

// An item of a "-log" or "-plot" list: the word alone, then its description.
struct help_item_t {
  // The word as the user types it. Both pointers refer to string literals in the tables here, so
  // an item owns nothing and is copied freely.
  const char* word;
  // Passed to option() by items(), and to the log module's printer by list_items(), so it should
  // read well after a tab as well as in a list.
  const char* description;
};

// Takes the table by reference to an array, so its length comes from the type and a table can grow
// without a count to update. A plain pointer to items would not bind here.
template <std::size_t N>
void items(std::FILE* s, const help_item_t (&list)[N])
{
  // The null arguments make option() print the word on its own line, with the description indented
  // below it.
  for (const auto& item : list) option(s, item.word, nullptr, item.description);
}

// A sub-option the fixed part of a section leaves out: its arguments and
// what it sets.
struct help_option_t {
  // The key of the lookup, compared with the parser's word letter by letter. A spelling that
  // differs is not reported: the parser's word then falls back to the README text and this row is
  // not printed.
  const char* word;
  // Null for a word that takes no argument; option() handles that the same as an empty string.
  const char* args;
  // Should not be null in a row for the "--uns" motion words, because help_uns() hands it to a
  // "%s" directly and not through option().
  const char* description;
};

// Compares the characters, not the pointers, since equal literals in different sources need not
// share an address. An empty list gives false, which help_material() uses to print all of its
// words. `word` must not be null.
bool listed(std::initializer_list<const char*> words, const char* word)
{
  for (const char* w : words)
    if (std::strcmp(w, word) == 0) return true;
  return false;
}

// Every word of a parser's list that the fixed part of its section did not
// print (`printed`), with its arguments and description from `texts`.
template <std::size_t N>
void further_options(std::FILE* s, const std::vector<const char*>& words, std::initializer_list<const char*> printed,
                     const help_option_t (&texts)[N])
{
  // The parser's list drives the output: its order is the order of the lines, and a word it holds
  // twice is printed twice. Rows of `texts` for words that are not in the list are not printed.
  for (const char* word : words) {
    // `printed` is kept by hand next to the fixed part of a section. A word named there but not
    // printed above would be missing from the help.
    if (listed(printed, word)) continue;
    // Stays null when no row matches. The search does not stop at a match, so the last of several
    // rows for one word would win.
    const help_option_t* found = nullptr;
    for (const help_option_t& t : texts)
      if (std::strcmp(t.word, word) == 0) found = &t;
    // An option newly added to the parser's list shows up here at once, without arguments and with
    // the README text, until a row is written for it.
    option(s, word, found ? found->args : "", found ? found->description : "see the README");
  }
}

// ---- texts shared by several sections --------------------------------------

const help_item_t kSurfaceLogItems[] = {
    {"wet.surface", "wet surface of the boundary [m^2]"},
    {"p.center.sum", "pressure center: sum(p * S)"},
    {"p.center.x", "pressure center sum(x * p * S) / sum(p * S) coordinate"},
    {"p.center.y", "pressure center sum(y * p * S) / sum(p * S) coordinate"},
    {"p.center.z", "pressure center sum(z * p * S) / sum(p * S) coordinate"},
    {"p.center.xFy", "pressure center sum(x * dFy) / Fy coordinate"},
    {"p.center.xFz", "pressure center sum(x * dFz) / Fz coordinate"},
    {"p.center.yFx", "pressure center sum(y * dFx) / Fx coordinate"},
    {"p.center.yFz", "pressure center sum(y * dFz) / Fz coordinate"},
    {"p.center.zFx", "pressure center sum(z * dFx) / Fx coordinate"},
    {"p.center.zFy", "pressure center sum(z * dFy) / Fy coordinate"},
    {"cl", "lift force coefficient"},
    {"cd", "drag force coefficient"},
    {"lift", "lift force [N]"},
    {"drag", "drag force [N]"},
    {"cfx", "force coefficient in x direction"},
    {"cfy", "force coefficient in y direction"},
    {"cfz", "force coefficient in z direction"},
    {"fx", "force in x direction [N]"},
    {"fy", "force in y direction [N]"},
    {"fz", "force in z direction [N]"},
    {"fx.pressure", "pressure force in x direction [N]"},
    {"fy.pressure", "pressure force in y direction [N]"},
    {"fz.pressure", "pressure force in z direction [N]"},
    {"fx.friction", "friction force in x direction [N]"},
    {"fy.friction", "friction force in y direction [N]"},
    {"fz.friction", "friction force in z direction [N]"},
    {"cmx", "moment coefficient around x axis"},
    {"cmy", "moment coefficient around y axis"},
    {"cmz", "moment coefficient around z axis"},
    {"mx", "moment around x axis [N m]"},
    {"my", "moment around y axis [N m]"},
    {"mz", "moment around z axis [N m]"},
    {"mass.flow", "mass flow through the boundary [kg/s]"},
};

// Prints the heading of a list of log items. The caller prints the items themselves right after
// it, with items().
void log_option(std::FILE* s, const char* what)
{
  option(s, "-log", "$log [log-option]...", what);
}

void composition_options(std::FILE* s)
{
  // The two forms share one word and differ by "molar" before the pairs: mass fractions without
  // it, mole fractions with it. Boundaries and initial states both print their text from here, so
  // the two sections cannot drift apart.
  option(s, "-composition", "$composition composition.end",
         "composition of the gas: pairs of species name and mass fraction, up to the word composition.end");
  option(s, "-composition", "molar $composition composition.end",
         "composition of the gas: pairs of species name and mole fraction, up to the word composition.end");
}

// ---- sections ------------------------------------------------------------

void help_parallel(std::FILE* s)
{
  section(s, g_kw_parallel);
  // The first five words select ranks and the next four set a quantity for them. The nine
  // arguments fill the "%s" fields in order, so a word added to the pattern needs its argument at
  // the same place.
  text(s, "[{{%s #rank} | %s | {%s #rank_min #rank_max} | {%s #head} | {%s #tail}} {%s | %s | %s | %s} # ]...", "-rank",
       "-all.ranks", "-rank.span", "-rank.head", "-rank.tail", "-threads", "-parts", "-load", "-read.threads");
  describe(s, "-all.ranks: selects all the ranks (ranks are counted from 1; -rank #rank selects one)");
  describe(s, "-rank.span: selects the ranks from #rank_min to #rank_max");
  describe(s, "-rank.head: selects the first #head ranks");
  describe(s, "-rank.tail: selects the last #tail ranks");
  describe(s, "-threads: number of threads of the selected ranks");
  describe(s, "-read.threads: number of threads that read the grid on the selected ranks");
  describe(s, "-load: relative load of the selected ranks when the grid is divided");
  end_section(s);
}

void help_equation_of_state(std::FILE* s)
{
  section(s, g_kw_equation_of_state);
  option(s, "-name", "$name", "name of the equation of state");
  option(s, "-type", "$type", "type of the equation of state");
  option(s, "-molecular", "$molecular", "name of the molecular transport model (--molecular) of the gas");
  // The two types named by hand print their options through the help of their own modules. The
  // loop further down has to leave out the same two.
  text(s, "type: %s", "eos.ideal.gas");
  eos_ideal_gas_help(s);
  text(s, "type: %s", "eos.table");
  eos_table_help(s);
  // Goes through the types the parser accepts, so a type added there is listed without a change
  // here.
  for (const char* type : global_eos_type_keywords()) {
    // These names repeat the two types printed above; without the test they would appear a second
    // time, with the README text.
    if (listed({"eos.ideal.gas", "eos.table"}, type)) continue;
    text(s, "type: %s", type);
    // Compares the text, as the keyword is a plain character pointer. A type that matches neither
    // branch gets the README line.
    if (std::strcmp(type, "eos.mcg") == 0)
      describe(s, "the gas of the --multi.component.gas mixture, for the mcg systems; -ref.p, -ref.T and "
                  "-ref.length as for eos.ideal.gas");
    else if (std::strcmp(type, "eos.ablation") == 0)
      describe(s, "the pyrolysis gas of an ablating solid (--material), for the ablation systems: a perfect gas "
                  "with the options of eos.ideal.gas");
    else
      describe(s, "see the README");
  }
  end_section(s);
}

void help_molecular(std::FILE* s)
{
  section(s, g_kw_molecular);
  option(s, "-name", "$name", "Sets the name of the molecular thermodynamic relations.");
  option(s, "-type", "$type", "Sets the type of the molecular thermodynamic relations");
  // The two type names are written out here and do not come from a parser table, unlike those of
  // the equation of state, so a further type has to be added by hand.
  text(s, "types: %s, %s", "molecular.sutherland.air.1", "molecular.sutherland.air.2");
  molecular_help(s);
  end_section(s);
}

void help_tabulate(std::FILE* s)
{
  section(s, g_kw_tabulate);
  // The option's own keyword stands as the type, so the section has no separate list of types.
  text(s, "type: %s", g_kw_tabulate);
  hype_table_help(s);
  end_section(s);
}

void help_multi_component_gas(std::FILE* s)
{
  section(s, g_kw_multi_component_gas);
  text(s, "type: %s", g_kw_multi_component_gas);
  mcg_help(s);
  end_section(s);
}

void help_log(std::FILE* s)
{
  section(s, g_kw_log);
  // The names that select a standard stream are values of this option; the separate words -stdout,
  // -screen, -display and -stderr further down print the rows there in addition.
  option(s, "-name", "$name",
         "name of the log; the names 'stdout', 'screen' and 'display' print the log on the standard output, "
         "'stderr' on the standard error, instead of a file");
  option(s, "-prefix", "$prefix", "prefix of the log file, whose name ends with '.log'");
  option(s, "-per", "$type", "when a row is written:");
  describe(s, "iter: every iteration");
  describe(s, "step: every physical time step");
  describe(s, "pos: every position (the iteration of a steady run, the physical step of a dual time run)");
  // option() takes a single word, so alternatives that share one description are written with
  // text() and described on the next line.
  text(s, "%s | %s | %s", "-stdout", "-screen", "-display");
  describe(s, "the rows are also printed on the standard output");
  option(s, "-stderr", nullptr, "the rows are also printed on the standard error");
  end_section(s);
}

void help_plot(std::FILE* s)
{
  section(s, g_kw_plot);
  option(s, "-name", "$name", "name of the plot");
  option(s, "-prefix", "$prefix", "prefix of the plot file, whose name ends with '.fvuns'");
  option(s, "-interval", "#interval", "iterations between two plots");
  option(s, "-sequential", nullptr, "every plot is written to a new file stamped with its position");
  option(s, "-overwrite", nullptr, "every plot overwrites the previous file");
  // Three exclusive words for the file format, on one line because one description covers them and
  // names the default.
  text(s, "%s | %s | %s", "-fvuns", "-vessa", "-cgns");
  describe(s, "format of the plot file: FieldView, grid adaptation or CGNS (default -fvuns)");
  end_section(s);
}

void help_table(std::FILE* s)
{
  section(s, g_kw_table);
  option(s, "-name", "$name", "name of the table");
  option(s, "-prefix", "$prefix", "prefix of the table file, whose name ends with '.tbl'");
  option(s, "-interval", "#interval", "iterations between two tables");
  option(s, "-sequential", nullptr, "every table is written to a new file stamped with its position");
  option(s, "-overwrite", nullptr, "every table overwrites the previous file");
  text(s, "%s | %s", "-horizontal", "-vertical");
  describe(s, "layout of the table (default -vertical)");
  option(s, "-ray", "#x #y #z #vx #vy #vz",
         "values along the ray from the point (x, y, z) [m] in the direction (vx, vy, vz)");
  option(s, "-plane.bc", "#x #y #z #nx #ny #nz $bc",
         "values where the plane through (x, y, z) [m] with the normal (nx, ny, nz) cuts the boundary $bc");
  option(s, "-bc", "$bc", "values on the boundary $bc");
  end_section(s);
}

void help_def(std::FILE* s)
{
  section(s, g_kw_def);
  // The dollar signs are printed as they stand: printf gives them a meaning only inside a
  // conversion that begins with '%'.
  text(s, "%s $key $value", g_kw_def);
  describe(s, "defines a macro: any '$key' or '${key}' in the options is replaced by $value");
  end_section(s);
}

void help_pcd(std::FILE* s)
{
  section(s, g_kw_pcd);
  option(s, "-name", "$name", "name of the point cloud");
  option(s, "-prefix", "$prefix", "prefix of the point-cloud file");
  option(s, "-mach", nullptr, "the sensor follows the Mach number");
  option(s, "-pressure", nullptr, "the sensor follows the pressure");
  option(s, "-density", nullptr, "the sensor follows the density");
  option(s, "-velocity.magnitude", nullptr, "the sensor follows the velocity magnitude");
  option(s, "-power", "#p", "exponent of the sensor (default 2)");
  // The brackets mark the choice as optional, and the two describe() lines below take the place of
  // the separate entries that option() would print.
  text(s, "[%s | %s]", "-k", "-percentage");
  describe(s, "-k #k: factor of the sensor (default 1)");
  describe(s, "-percentage #percent: share of the cells that are selected (default all)");
  option(s, "-spacing", "#spacing", "spacing of the points, relative to the cell size (default 0.5)");
  option(s, "-decay", "#decay", "decay of the points (default 0.9)");
  end_section(s);
}

void help_bc(std::FILE* s)
{
  section(s, g_kw_bc);
  option(s, "-name", "$name", "name of the boundary condition; it matches the boundary name of the star-cd grid");
  option(s, "-type", "$type", "kind of the boundary condition:");
  // The five calls split the boundary kinds by the help line their table row names. A new kind
  // lands on its line through that row alone, while a new help line also needs a call here.
  describe_bc_kinds(s, bc_help_line_e::walls, "walls: ");
  describe_bc_kinds(s, bc_help_line_e::far_field, "far field: ");
  // The flow kinds have an empty label, so their line begins with the first keyword. If there were
  // none, a line with just a tab would be printed.
  describe_bc_kinds(s, bc_help_line_e::flow, "");
  describe_bc_kinds(s, bc_help_line_e::other, "other: ");
  describe_bc_kinds(s, bc_help_line_e::solid, "the walls of an ablating solid (--material): ");
  option(s, "-wall.distance", nullptr, "the faces of the boundary count as walls for the wall distance");
  option(s, "-no.wall.distance", nullptr, "the faces of the boundary do not count as walls for the wall distance");
  option(s, "-T", "#T", "temperature [K]");
  option(s, "-p", "#p", "pressure [pa]");
  option(s, "-Mach", "#M", "Mach number");
  option(s, "-velocity.magnitude", "#V", "velocity magnitude [m/s]");
  option(s, "-u", "#u", "velocity in x direction [m/s]");
  option(s, "-v", "#v", "velocity in y direction [m/s]");
  option(s, "-w", "#w", "velocity in z direction [m/s]");
  option(s, "-alpha", "#aoa", "angle of attack [deg]");
  option(s, "-beta", "#beta", "side-slip angle [deg]");
  option(s, "-trb.intensity", "#ti", "turbulence intensity");
  option(s, "-trb.dnu", "#ti", "turbulence viscosity ratio of the Spalart-Allmaras model");
  option(s, "-mass.flow", "#mdot", "mass flow [kg/s]");
  option(s, "-relax", "#val", "relaxation factor of the boundary state");
  option(s, "-reference.pressure", "#ref", "reference pressure of the boundary force integration [pa]");
  composition_options(s);
  option(s, "-cy.eq", nullptr, "the composition is brought to chemical equilibrium");
  log_option(s, "adds the following values of this boundary to the log $log:");
  // The same table serves the "--uns" section, so a surface item added to it appears in both. The
  // lists of global_print_quantity_lists() come from kBcSurfaceItems instead.
  items(s, kSurfaceLogItems);
  // The values the list above leaves out, and the thermal conditions of
  // the walls of an ablating solid (solid.wall) and of a flow's walls beside it.
  static const help_option_t kFurther[] = {
      {"-trb.mt", "#mt", "turbulence viscosity ratio of the k-omega models"},
      {"-Hr", "#Hr", "recovery enthalpy of a -conv wall [J/kg]"},
      {"-lambda", "#lambda", "blowing correction of a -conv wall"},
      {"-T.inf", "#T", "ambient temperature of a -rad.eq wall [K] (default 0)"},
      {"-Pg", "#p", "gas pressure of the wall [pa]: the pyrolysis gas leaves through it, and a B' table of several "
                    "pressures is read at it"},
      {"-node_x", "#factor", "displacement of the boundary's nodes along x by an ablation.grid.movement system: the "
                             "factor times y [m]"},
      {"-node_y", "#factor", "the same along y"},
      {"-node_z", "#factor", "the same along z"},
      {"-Ts", "#T", "fixed wall temperature [K]"},
      {"-Ts.from.file", "$file", "wall temperatures from a file of lines 'x y z T q', each node the nearest point's"},
      {"-qs", "#q", "heat flux into the solid [W/m^2]"},
      {"-qs.from.file", "$file", "heat fluxes from a file of lines 'x y z T q'"},
      {"-robin", "#A #g", "A T + k dT/dn = g"},
      {"-robin.from.file", "#A $file", "the same with g from a file of lines 'x y z T q'"},
      {"-rad.eq", "#emissivity", "radiative cooling towards -T.inf, emissivity from 0 to 1"},
      {"-conv", "#C_H", "convective heating on the wall enthalpy of the material's B' table (-Btable), with -Hr; "
                        "with recession the surface balance of char consumption"},
      {"-R.Ts", "#R", "thermal resistance of the wall temperature"},
      {"-R.Pg", "#R", "resistance of the wall's gas pressure"},
  };
  // A local vector, so the thermal words can be appended without changing the parser's own list.
  // The value words come first and the thermal ones after them in the output.
  std::vector<const char*> words = global_bc_value_words();
  for (const char* word : global_bc_thermal_words()) words.push_back(word);
  // The braces repeat the value words already printed above. When an option() line for one of the
  // parser's words is added to or removed from the fixed part, this list has to follow, or the
  // word is printed twice or not at all.
  further_options(s, words,
                  {"-p", "-mass.flow", "-relax", "-reference.pressure", "-T", "-Mach", "-velocity.magnitude", "-u",
                   "-v", "-w", "-alpha", "-beta", "-trb.intensity", "-trb.dnu", "-cy.eq"},
                  kFurther);
  end_section(s);
}

// The types a line declared later may have to follow a type that requires
// `type`: itself and its variants ("turbulent.kw.sst.sas" for
// "turbulent.kw.sst"), as the "--system" parser accepts them.
std::string later_types(const char* type)
{
  // A string, so that the dot can be appended for the prefix test below.
  const std::string required = type;
  std::string text;
  // Walks the registry in its order. If "turbulent.kw.sst" and then "turbulent.kw.sst.sas" are
  // registered, the result for the first is "turbulent.kw.sst or turbulent.kw.sst.sas".
  for (std::uint32_t k = 0; k < system_type_count(); ++k) {
    const std::string keyword = system_type_at(k)->keyword;
    // rfind() with position 0 looks at the start of the keyword only, so this is a prefix test.
    // The added dot keeps out a longer name that merely begins with the same letters:
    // "turbulent.kw.sst" is not a variant of "turbulent.kw.ss".
    if (keyword == required || keyword.rfind(required + ".", 0) == 0) text += (text.empty() ? "" : " or ") + keyword;
  }
  // With no registered match the required keyword itself is given, so the note in help_system()
  // names a type in that case too.
  return text.empty() ? required : text;
}

void help_system(std::FILE* s)
{
  section(s, g_kw_system);
  option(s, "-name", "$name", "name of the system");
  option(s, "-type", "$type", "type of the system:");
  // Serves twice: these types are printed first, in this order, and the registry loop skips them.
  // The array behind the braces lives as long as this local variable, so it can be handed to
  // listed().
  const std::initializer_list<const char*> kFirstTypes = {"ideal.gas.mf.inviscid", "ideal.gas.mf.viscous",
                                                              "ideal.gas.mf.tnt",      "ideal.gas.mf.sst",
                                                              "turbulent.kw.tnt",      "ideal.gas.mf.sa"};
  // The choice is between two formats, both with one "%s". A type that this build cannot run stays
  // in the list and is marked.
  for (const char* type : kFirstTypes)
    text(s, system_type_available(type) ? "\t%s" : "\t%s (not available in this build)", type);
  // Every other registered type: the gases' families, the other k-omega
  // models and the finite-element systems of an ablating solid.
  text(s, "\tand:");
  // Prints the rest of the registry in its own order, so a newly registered type needs no change
  // here.
  for (std::uint32_t k = 0; k < system_type_count(); ++k) {
    const system_type_t* t = system_type_at(k);
    if (listed(kFirstTypes, t->keyword)) continue;
    // Stays empty for a type with nothing special to say; the line then ends with the keyword.
    std::string note;
    // One note at most is given, and the order of the tests sets which: a type not in this build
    // is marked as such even if it is a finite-element type or requires a later system. A type
    // that requires "turbulent.kw.sst" has both that type and its registered variants named in its
    // note.
    if (!system_type_available(t->keyword))
      note = " (not available in this build)";
    else if (t->row == PARALLEL_SOLVER_FE)
      note = " (a finite-element system of the solid of --material)";
    else if (t->requires_later)
      note = " (with a later " + later_types(t->requires_later) + " system)";
    text(s, "\t%s%s", t->keyword, note.c_str());
  }
  // The fill constructor makes a rule of 48 '#' characters. The temporary string lives to the end
  // of the full expression, so the pointer stays valid during the call.
  text(s, "%s", std::string(48, '#').c_str());
  text(s, "the following options holds for all the systems:");
  text(s, "%s #initial #iterations {cfl.linear|cfl.exponential|cfl.tangential|dt.linear|dt.exponential|dt.tangential} #final",
       "-time.step");
  describe(s, "ramp of the cfl number (or of the time step) from #initial to #final over #iterations");
  option(s, "-implicit.jacobi", nullptr, "Jacobi updates in place of Gauss-Seidel in the implicit sweeps");
  option(s, "-freeze", nullptr, "keeps the state of the system as it is (no update, residual 0); the systems beside it run");
  // The first argument is the option and the five after it fill the braces, one method per field.
  // The names are literals here, not taken from the parser.
  text(s, "%s {%s|%s|%s|%s|%s}", "-cell.gradient", "green.gauss.cell", "green.gauss.node", "least.square.1",
       "least.square.1.5", "least.square.2");
  describe(s, "Different ways to estimate the cell gradients.");
  describe(s, "Green-Gauss is faster, though, Least-Square is more accurate");
  option(s, "-face.gradient", "{thin.layer | hasselbacher | diamond}", "face gradient method");
  text(s, "%s {%s|%s|%s|%s|%s|%s}", "-limiter", "venka.2d", "venka.3d", "mlp.2d", "mlp.3d", "1st", "none");
  describe(s, "Different limters for spatial 2nd order");
  option(s, "-venka.k", "#k", "Change venka limiter coefficient, default is: 5");
  option(s, "-damp", "#damp-factor", "damping factor (default 1)");
  option(s, "-relax", "#relax-factor", "relaxation factor of the update (default 1)");
  option(s, "-iteration.convergence", "#criteria", "convergence criteria of the residual (orders of magnitude)");
  option(s, "-plot", "[plot-option]...", "adds the following values of this system to the plots:");
  option(s, "residual", nullptr, "residual");
  option(s, "relax", nullptr, "local relaxation");
  log_option(s, "adds the following values of this system to the log $log:");
  // Separate from kSystemLogItems, which global_print_quantity_lists() prints. The two hold
  // different wording and different items, so an addition to one does not reach the other.
  const help_item_t log_items[] = {
      {"cfl", "system cfl"},
      {"dt", "system dt"},
      {"time", "system time [s]: the pseudo time of a steady run (under a dt ramp of -time.step or "
               "-global.minimal.timestep, else 0), the physical time of a dual-time or time-accurate run"},
      {"residual", "residual"},
      {"log.residual", "convergence (orders)"},
      {"minimal.timestep", "minimal timestep"},
      {"orig(minimal.timestep)", "minimal timestep (original cell index)"},
      {"cell(minimal.timestep)", "minimal timestep (zonal cell index)"},
      {"zone(minimal.timestep)", "minimal timestep (zone index)"},
      {"petsc.iters", "petsc iteration number"},
      {"petsc.residual", "petsc residual"},
  };
  items(s, log_items);
  option(s, "-relax.adaptive", "#a #b #orders",
         "relaxation of the update by the residual's fall: from #a to #b over #orders decades (not with "
         "implicit.sp.petsc)");
  // The models print their own options inside this section, in this order. That is why
  // end_section() comes after the last of them and not after the common options.
  sys_uns_compressible_fluid_mean_flow_help(s);
  sys_uns_compressible_fluid_eqb_help(s);
  sys_uns_compressible_fluid_mcg_help(s);
  sys_uns_compressible_fluid_trb_kw_help(s);
  sys_uns_compressible_fluid_trb_dnu_help(s);
  sys_uns_ablation_decomposition_help(s);
  sys_uns_ablation_gas_typeI_help(s);
  sys_uns_ablation_energy_eq_help(s);
  sys_uns_ablation_grid_movement_help(s);
  end_section(s);
}

void help_time_march(std::FILE* s)
{
  option(s, "-time.march", "$timemarch", "time march:");
  // A title and its marches, used in this function only. The arrays behind the braces live as long
  // as `groups`; a copy of a row taken out of the function would point at storage that is gone.
  struct group_t {
    const char* title;
    std::initializer_list<const char*> marches;
  };
  // The order of the rows is the order of the help. Being listed here is also what keeps a march
  // out of the refused list at the end.
  const group_t groups[] = {
      {"Explicit", {"explicit.euler", "explicit.rk3", "explicit.rk4", "explicit.rk5"}},
      {"Implicit", {"implicit.pgs"}},
      {"Implicit (Runge-Kutta Q)", {"implicit.rk3.Q.pgs", "implicit.rk4.Q.pgs"}},
      {"Implicit (Runge-Kutta R)", {"implicit.rk3.R.pgs", "implicit.rk4.R.pgs", "implicit.rk5.R.pgs", "implicit.heun.pgs"}},
      {"Implicit (B2)", {"implicit.b2.pgs"}},
      {"Krylov-based Implicit (Runge-Kutta R)", {"implicit.rk3.R.petsc", "implicit.rk4.R.petsc", "implicit.rk5.R.pgs"}},
      {"Krylov-based Implicit (B2)", {"implicit.b2.petsc"}},
  };
  for (const auto& group : groups) {
    text(s, "\t%s:", group.title);
    for (const char* march : group.marches) text(s, "\t\t%s", march);
  }
  // The parser's marches the groups above leave out.
  std::vector<const char*> krylov, refused;
  // Sorts the parser's marches that the groups do not show into the two closing lists. A new march
  // whose name does not end in ".petsc" must be added to a group above, or the help will list it
  // among those refused at set-up.
  for (const char* march : global_time_march_keywords()) {
    bool shown = false;
    // True once any group names the march; a march may stand in more than one group.
    for (const auto& group : groups) shown = shown || listed(group.marches, march);
    if (shown && std::strcmp(march, "implicit.rk5.R.pgs") != 0) continue;
    const std::string word = march;
    // The length test comes first because size() is unsigned, and subtracting 6 from a shorter
    // word would wrap round. For "implicit.sp.petsc", of 17 characters, the comparison covers the
    // last 6, from position 11.
    if (word.size() > 6 && word.compare(word.size() - 6, 6, ".petsc") == 0)
      krylov.push_back(march);
    else if (!shown)
      refused.push_back(march);
  }
  // This heading and the one of the refused marches are printed whether or not their lists hold
  // anything.
  text(s, "\tKrylov-based Implicit (PETSc, FGMRES; implicit.sp.petsc in a single pass):");
  for (const char* march : krylov) text(s, "\t\t%s", march);
  text(s, "\t(implicit.rk5.R.pgs, listed above with the Krylov-based marches, sweeps point-implicitly)");
  text(s, "\tNot yet run (refused at set-up):");
  for (const char* march : refused) text(s, "\t\t%s", march);
}

void help_line_search(std::FILE* s)
{
  text(s, "%s %s #iterations", "-line.search", "iters");
  describe(s, "tests of the line search, 1 to 4 (default 1; more are taken as 4); without a -line.search word "
              "there is no line search");
  text(s, "%s %s #iterations", "-line.search", "min.dq");
  // Shows the value that g_line_search holds at the time of printing, not a number written here.
  // Should the input have changed it by then, the help would show the changed value.
  text(s, "\tsmallest relaxation factor of the line search (%g)", g_line_search.min_dq);
  text(s, "%s %s #iterations", "-line.search", "poly.order");
  // The cast makes the argument an unsigned int, as "%u" needs, whatever integer type the field
  // has.
  text(s, "\torder of the backtracking polynomial, 2 or 3 (%u)", static_cast<unsigned>(g_line_search.poly_order));
  text(s, "%s %s #iterations", "-line.search", "beta");
  // The words beta and alpha name one setting, held in the field alpha, so that field is printed
  // under beta and the entry for alpha refers back to it.
  text(s, "\tconstant of the sufficient decrease test (%e)", g_line_search.alpha);
  text(s, "%s %s #alpha", "-line.search", "alpha");
  // Gives the range for both constants here, as neither entry above states it.
  describe(s, "the same constant as beta; it and min.dq lie between 0 and 1");
  describe(s, "each -line.search word takes one of these options and its value (-line.search iters 2 -line.search "
              "min.dq 0.2); a -line.search without an option is refused");
}

void help_solve(std::FILE* s)
{
  section(s, g_kw_solve);
  option(s, "-eos", "$eos", "name of the equation of state of the flow");
  option(s, "-T", "#T", "free-stream temperature [K]");
  option(s, "-p", "#p", "free-stream pressure [pa]");
  option(s, "-Mach", "#M", "free-stream Mach number");
  option(s, "-velocity.magnitude", "#V", "free-stream velocity magnitude [m/s]");
  option(s, "-u", "#u", "free-stream velocity in x direction [m/s]");
  option(s, "-v", "#v", "free-stream velocity in y direction [m/s]");
  option(s, "-w", "#w", "free-stream velocity in z direction [m/s]");
  option(s, "-alpha", "#aoa", "free-stream angle of attack [deg]");
  option(s, "-beta", "#beta", "free-stream side-slip angle [deg]");
  option(s, "-trb.intensity", "#ti", "free-stream turbulence intensity");
  option(s, "-trb.dnu", "#dnu", "free-stream turbulence viscosity ratio of the Spalart-Allmaras model");
  option(s, "-trb.mt", "#mt", "free-stream turbulence viscosity ratio");
  option(s, "-reference.velocity", "#ref", "reference velocity of the mean flow [m/s]");
  option(s, "-reference.mach", "#ref", "reference Mach number of the mean flow");
  option(s, "-reference.pressure", "#ref", "reference pressure [pa]");
  option(s, "-reference.velocity.trb", "#ref", "reference velocity of the turbulence [m/s]");
  option(s, "-reference.mach.trb", "#ref", "reference Mach number of the turbulence");
  option(s, "-reference.longitudinal", "#ref", "longitudinal reference length of the moments [m]");
  option(s, "-reference.area", "#ref", "reference area of the force coefficients [m^2]");
  option(s, "-reference.len", "#refx #refy #refz", "reference lengths of the moment coefficients [m]");
  option(s, "-reference.point", "#x #y #z", "reference point of the moments [m]");
  option(s, "-precondition", nullptr, "low Mach number preconditioning (implicit time marches only)");
  // The march list, the flux list and the line search texts open no section of their own: they
  // continue this one at the point where they are called.
  help_time_march(s);
  option(s, "-global.minimal.timestep", nullptr, "every cell uses the global minimal time step");
  help_convection_fluxes(s);
  option(s, "-convection.jacobian", "$flx",
         "convection jacobian: hllc.roe, hllc.davis, van.leer, rossow.low.mach, rossow.low.mach.diff, matrix.free");
  {
    // Collects the Jacobians the parser accepts beyond the six named in the line above, joined by
    // commas. The braces limit the string to this step.
    std::string further;
    // The six names in the condition repeat those of the description above. A name added to that
    // text has to be added here too, or it is printed in both lines.
    for (const char* jacobian : global_convection_jacobian_keywords())
      if (!listed({"hllc.roe", "hllc.davis", "van.leer", "rossow.low.mach", "rossow.low.mach.diff", "matrix.free"},
                  jacobian))
        further += (further.empty() ? "" : ", ") + std::string(jacobian);
    // The joined string is a temporary that lasts until the call returns, so passing its
    // characters is sound. The line is printed even if nothing was collected.
    describe(s, ("and: " + further).c_str());
    describe(s, "the perfect gas takes the first six (default hllc.roe); the equilibrium gas and the mixture take "
                "steger, the Steger-Warming blocks; rusanov and steger.mod are refused at set-up");
  }
  option(s, "-spatial.order", "#order", "spatial order, 1 or 2 (default 1st order)");
  option(s, "-iterations", "#iteration", "number of iterations (per physical time step in dual time)");
  option(s, "-2d.tolerance", "#tolerance", "extent below which an axis of the grid is taken as absent [m]");
  option(s, "-time.step.reduction", "#attempts", "cfl reductions allowed after a positivity failure");
  option(s, "-dual.time", "#steps #time-step", "dual time stepping: number of physical time steps and their size [s]");
  option(s, "-time.accurate.explicit", "#steps #time-step",
         "explicit time accurate simulation: number of time steps and their size [s]");
  option(s, "-sweeps", "#sweeps", "point implicit sweeps per iteration (even number)");
  option(s, "-save", "#iterations", "iterations between two restart saves");
  option(s, "-save.path", "$path", "prefix of every output file ('?' stands for a blank)");
  option(s, "-save.sequential", nullptr, "every restart is saved to a new file stamped with its position");
  option(s, "-load.path", "$path", "prefix of the restart files to load ('?' stands for a blank)");
  option(s, "-load.sequence", "#iteration", "position of the restart to load");
  // The last two methods share one set of braces because both take the same optional numbers, bins
  // for the wall faces and for the cells, while "quick" takes the first three only.
  text(s, "%s {%s [#fx #fy #fz] | {{%s | %s} [#fx #fy #fz #cx #cy #cz]}", "-wall.distance", "quick", "exact",
       "exact.hiorder");
  describe(s, "wall distance method, with the numbers of search bins of the wall faces and of the cells");
  option(s, "-source.mom", "#fx #fy #fz", "momentum source (body force) [N/m^3]");
  help_line_search(s);
  option(s, "-axisymmetric", nullptr, "axisymmetric simulation of a 2D grid in the X-Z plane");
  // Opens the list of plot items; the four entries after it are values of this option, which is
  // why they have no leading dash.
  option(s, "-plot", "[plot-option]...", "adds the following values to the plots:");
  option(s, "rank", nullptr, "rank of each cell");
  option(s, "part", nullptr, "part of each cell");
  option(s, "owner", nullptr, "ownership of each cell");
  option(s, "orig", nullptr, "original index of each cell");
  log_option(s, "adds the following values to the log $log:");
  // These items belong to the whole run, while those in help_system() belong to one system. Words
  // such as "time" occur in both tables with their own descriptions.
  const help_item_t log_items[] = {
      {"iter", "iteration number"},
      {"step", "physical time step number"},
      {"pos", "position (iteration for steady state, step for dual time simulation)"},
      {"time", "physical time [s]"},
      {"exec.time", "cumulative execution time [s]"},
      {"iter.avg.time", "average time of an iteration [s]"},
      {"iteration.time", "time of the last iteration [s]"},
      {"step.time", "time of the last physical time step [s]"},
      {"petsc.mem.usage", "petsc memory usage [MB]"},
      {"petsc.mem.malloc", "petsc memory malloc [MB]"},
  };
  items(s, log_items);
  option(s, "-unsteady", "#steps #time-step",
         "physical time steps of an ablating solid (and of the flow beside it) and their size [s]");
  option(s, "-no.recession", nullptr, "the surface of an ablating solid does not recede (default: it does)");
  option(s, "-porosity", "#porosity", "porosity of the ablating material, from 0 to 1");
  option(s, "-Ts", "#T", "temperature of the ablating solid [K]");
  option(s, "-Pg", "#p", "gas pressure of the ablating solid [pa]");
  option(s, "-steger.eps.rhs", "#eps", "smoothing of the Steger-Warming eigenvalues in the flux (default 0.05)");
  option(s, "-steger.eps.lhs", "#eps", "the same in the Steger-Warming Jacobian (default 0.3)");
  option(s, "-send.recv.inside.sweep", nullptr, "halo exchange between the point-implicit sweeps (default)");
  option(s, "-do.not.send.recv.inside.sweep", nullptr, "no halo exchange between the point-implicit sweeps");
  option(s, "-cy.cutoff", nullptr, "mass fractions of the mixture cut off to [0, 1]");
  option(s, "-cuda", "{on | off}", "accepted; no effect in this build");
  end_section(s);
}

void help_domain(std::FILE* s)
{
  section(s, g_kw_domain);
  text(s, "Define a volumetric domain");
  option(s, "-name", "$name", "name of the domain");
  text(s, "%s $init name", "-init");
  describe(s, "name of the initial state (see --init) set in the domain");
  option(s, "-type", "$type", "type of the domain: box");
  // The option's name is followed by six bounds, each in its own brackets: any of them may be left
  // out, as the legend explains for "[]".
  text(s, "Define the domain by: %s {[%s #val] [%s #val] [%s #val] [%s #val] [%s #val] [%s #val]}", "box", "x.min",
       "x.max", "y.min", "y.max", "z.min", "z.max");
  end_section(s);
}

void help_init(std::FILE* s)
{
  section(s, g_kw_init);
  text(s, "Sets condition to be set in a domain");
  option(s, "-name", "$name", "name of the initial state");
  option(s, "-T", "#T", "temperature [K]");
  option(s, "-p", "#p", "pressure [pa]");
  option(s, "-u", "#u", "velocity in x direction [m/s]");
  option(s, "-v", "#v", "velocity in y direction [m/s]");
  option(s, "-w", "#w", "velocity in z direction [m/s]");
  // Prints both composition forms, as for a boundary condition.
  composition_options(s);
  end_section(s);
}

// "--material": one ablating material, its properties and tables (the
// walls of its solid are "solid.wall" boundaries, its systems the
// finite-element ones of "--system").
void help_material(std::FILE* s)
{
  section(s, g_kw_material);
  option(s, "-name", "$name", "name of the material; an --uns line of its solid names it with -material");
  // Static, so the table is set up once. Its order does not matter for the output, which follows
  // the parser's list; rows serve only to look up a text.
  static const help_option_t kTexts[] = {
      {"-Ts", "#T", "initial temperature of the solid [K]"},
      {"-Pg", "#p", "initial gas pressure in the solid [pa]"},
      {"-kappa", "#k", "constant conductivity [W/(m K)]"},
      {"-rs", "#rho", "density of the solid [kg/m^3], with -cp.table"},
      {"-rcp", "#rho_cp", "volumetric heat capacity [J/(m^3 K)]"},
      {"-vol.source", "#q", "volumetric heat source [W/m^3]"},
      {"-perm.c", "#K", "permeability of the char [m^2]"},
      {"-perm.v", "#K", "permeability of the virgin material [m^2]"},
      {"-porosity.c", "#porosity", "porosity of the char, in [0, 1)"},
      {"-porosity.v", "#porosity", "porosity of the virgin material, in [0, 1)"},
      {"-virgin", "$file", "table of the virgin material: T cp h kx ky kz and two stored columns per row"},
      {"-char", "$file", "table of the char, as -virgin"},
      {"-Btable", "$file", "B' table of the surface: T_w B'g p B'c h_w per row"},
      {"-gas", "$file", "table of the pyrolysis gas: p T (stored) h and the two properties whose ratio divides the "
                        "permeability, per row"},
      {"-kappa.table", "$file", "conductivity curve: lines 'T k'"},
      {"-cp.table", "$file", "heat-capacity curve: lines 'T cp', with -rs"},
      {"-component", "rv # rc # A # T # T.react # psi # gamma # component.end",
       "a decomposing component (at most three): virgin and char densities, Arrhenius factor, activation and "
       "reaction temperatures, exponent and volume fraction"},
      {"-no.pyrolysis", nullptr, "the material gives off no pyrolysis gas"},
  };
  // The list of words already printed is empty, so all the words the parser gives are printed
  // here, with their texts from kTexts or the README line. A material option is thus documented by
  // adding a row, not another option() call.
  further_options(s, global_material_option_words(), {}, kTexts);
  describe(s, "table files: numbers separated by blanks or tabs, lines beginning with '/' are comments");
  end_section(s);
}

void help_petsc(std::FILE* s)
{
  section(s, g_kw_petsc);
  // The options come from the PETSc part of the solver; this function adds only the frame of the
  // section.
  system_petsc_help(s);
  end_section(s);
}

void help_uns(std::FILE* s)
{
  section(s, g_kw_uns);
  option(s, "-name", "$name", "name of the grid cluster");
  // Two spellings of one option, so they share the syntax line and the example that follows, which
  // is spread over several describe() calls to get one indented line each.
  text(s, "{%s |%s} $prefix", "-prefix", "-prefix.starcd");
  describe(s, "common path prefix of the three star-cd files, e.g. the files");
  describe(s, "\t/home/user/wing/grid.vrt, /home/user/wing/grid.cel and");
  describe(s, "\t/home/user/wing/grid.bnd");
  describe(s, "are given as: -prefix /home/user/wing/grid");
  option(s, "-block", "#block", "block of the star-cd grid");
  option(s, "-crc.sections", "#sections", "sections of the grid checksum (default 10)");
  option(s, "-crc.version", "#version", "version of the grid checksum");
  option(s, "-prefix.cgns", "$prefix", "path of the CGNS file, without the '.cgns' suffix");
  option(s, "-base", "#base", "base of the CGNS file");
  option(s, "-zone", "#zone", "zone of the CGNS file");
  option(s, "-key", "$path", "key of the converted grid");
  option(s, "-offset", "#dx #dy #dz", "translation of the grid [m]");
  option(s, "-scale", "#x #y #z", "scale factors of the grid");
  option(s, "rotate.x.rad", "#angle", "rotation about the x axis [rad]");
  option(s, "rotate.x.deg", "#angle", "rotation about the x axis [deg]");
  option(s, "rotate.y.rad", "#angle", "rotation about the y axis [rad]");
  option(s, "rotate.y.deg", "#angle", "rotation about the y axis [deg]");
  option(s, "rotate.z.rad", "#angle", "rotation about the z axis [rad]");
  option(s, "rotate.z.deg", "#angle", "rotation about the z axis [deg]");
  log_option(s, "adds the following values of this cluster to the log $log:");
  // The items are the same as for a boundary, here under the heading for the grid cluster.
  items(s, kSurfaceLogItems);
  // The motion help is printed before the loop below, which adds the log words that it is taken to
  // have covered no more than once.
  movement_help(s);
  // The motion items the list above leaves out, from the parser's table.
  static const help_option_t kTexts[] = {
      {"dof.p.dot", nullptr, "\tAdds the derivative of the p-angular velocity"},
      {"dof.q.dot", nullptr, "\tAdds the derivative of the q-angular velocity"},
      {"dof.r.dot", nullptr, "\tAdds the derivative of the r-angular velocity"},
      {"dof.phi", nullptr, "\tAdds the roll angle"},
      {"dof.theta", nullptr, "\tAdds the pitch angle"},
      {"dof.psi", nullptr, "\tAdds the yaw angle"},
      {"dof.u.dot", nullptr, "\tAdds the u-translational acceleration"},
      {"dof.v.dot", nullptr, "\tAdds the v-translational acceleration"},
      {"dof.w.dot", nullptr, "\tAdds the w-translational acceleration"},
      {"dof.dx", nullptr, "\tAdds the x-displacement"},
      {"dof.dy", nullptr, "\tAdds the y-displacement"},
      {"dof.dz", nullptr, "\tAdds the z-displacement"},
      {"dof.center.of.gravity.x", nullptr, "\tAdds the centre of gravity x - coordinate"},
      {"dof.center.of.gravity.y", nullptr, "\tAdds the centre of gravity y - coordinate"},
      {"dof.center.of.gravity.z", nullptr, "\tAdds the centre of gravity z - coordinate"},
      {"dof.mass", nullptr, "\tAdds the mass (0 unless a restart's motion history gives it)"},
      {"dof.ixx", nullptr, "\tAdds the inertia Ixx (0 unless a restart's motion history gives it)"},
      {"dof.ixy", nullptr, "\tAdds the inertia Ixy"},
      {"dof.ixz", nullptr, "\tAdds the inertia Ixz"},
      {"dof.iyy", nullptr, "\tAdds the inertia Iyy"},
      {"dof.iyz", nullptr, "\tAdds the inertia Iyz"},
      {"dof.izz", nullptr, "\tAdds the inertia Izz"},
      {"dof.all.force", nullptr, "\tAdds the origin of motion, the centre of gravity, the mass and the inertia"},
      {"dof.center.of.gravity", nullptr, "\tAdds the centre of gravity vector"},
      {"dof.inertia", nullptr, "\tAdds the six inertia items"},
  };
  text(s, "further dof-related log options are:");
  // Does the work of further_options() in another layout: the word on its own line and the
  // description below it. The descriptions in kTexts begin with their own tab, so going through
  // option() would indent them twice.
  for (const char* word : global_dof_log_words()) {
    // Words left out of this continuation list. A word added to it disappears from here even if a
    // row for it exists in kTexts.
    if (listed({"dof.p", "dof.q", "dof.r", "dof.all.angular", "dof.u", "dof.v", "dof.w", "dof.all.translational",
                "dof.origin.of.motion", "dof.origin.of.motion.x", "dof.origin.of.motion.y", "dof.origin.of.motion.z"},
               word))
      continue;
    // Null when the table has no row for the word; the README text then stands in, with its own
    // tab to match the other rows.
    const help_option_t* found = nullptr;
    for (const help_option_t& t : kTexts)
      if (std::strcmp(t.word, word) == 0) found = &t;
    text(s, "%s", word);
    text(s, "%s", found ? found->description : "\tsee the README");
  }
  // The empty argument string prints the word alone, as a null pointer would.
  option(s, "-dof.reset", "",
         "at a restart, start the motion anew from its laws at the restart's time (the saved motion history is not "
         "read)");
  end_section(s);
}

void help_legend(std::FILE* s)
{
  section(s, "Legend");
  // The loop runs over a braced list of literals, and the lines go through "%s", so a sign added
  // to the legend needs no thought about printf.
  for (const char* line : {"-- : main option", " - : sub option", "{} : required", "[] : optional", "...: many",
                           " | : or", " $ : string", " # : numeral"})
    text(s, "%s", line);
  end_section(s);
}

void help_quick(std::FILE* s)
{
  section(s, "Quick");
  // The keywords come from the shared g_kw constants, so a renamed option changes here by itself.
  // The argument patterns and descriptions are literals and have to be changed by hand.
  text(s, "%s", g_kw_h);
  text(s, "\tprints the help");
  text(s, "%s", g_kw_new);
  text(s, "\tprints what's new");
  text(s, "%s $cnv1 $cnv2 $load-prefix $save-prefix {$system1-name}... ", g_kw_cnv2cnv);
  text(s, "\tconverts kavex solution between different orderings, and creates new restart files");
  text(s, "%s $prefix #ranks $output [metis-options]...", g_kw_star2metis);
  text(s, "\tconverts start-cd file to kavex binary format");
  text(s, "\tand uses Metis to divide the computational domain");
  text(s, "%s $prefix #ranks $output [metis-options]...", g_kw_cgns2metis);
  text(s, "\tconverts cgns file to kavex binary format");
  text(s, "\tand uses Metis to divide the computational domain");
  text(s, "%s $file", g_kw_f);
  text(s, "\tincludes the file: its lines stand where this option stood");
  text(s, "%s", g_kw_vessa_help);
  text(s, "\tprints the lists of the log and plot items of every option and system type");
  text(s, "%s", g_kw_n);
  text(s, "\tprints the input lines as they are read, one sub-option a line");
  text(s, "%s $prefix #x #y #z [$output]", g_kw_star2split);
  text(s, "\tconverts a star-cd grid and cuts it by cell position into x times y times z parts");
  text(s, "%s", g_kw_dry_run);
  text(s, "\tsets up the run and loops without solving (no time steps, no implicit solves)");
  text(s, "%s", g_kw_no_restart_save);
  text(s, "\tno restarts, plots or motion files are written during the run");
  text(s, "%s", g_kw_post);
  text(s, "\tboth of the above: post-processing of a loaded solution");
  end_section(s);
}

void help_metis(std::FILE* s)
{
  // Calls log_section_echo() where the other printers go through section(), so the newline that
  // section() would add is written separately here.
  log_section_echo(LOG_RANK_MSTR, s, LOG_LEVEL_INF, "Metis Options");
  std::fputc('\n', s);
  metis_help(s);
  end_section(s);
}

void help_run_time(std::FILE* s)
{
  section(s, "Run-Time");
  // Each command stands before the semicolon and its effect after it. The lines are literals and
  // do not come from the code that reads the file, so a new command has to be entered here as
  // well.
  for (const char* line : {
           "use the file kavex.ins in the working directory to control the simulation:",
           "kill; halts the simulation at the next available iteration without saving restart",
           "stop; stops simulation at the next available position, saving restart",
           "plot; dump all plot requested by the user",
           "save; saves restarts at the next available position",
           "time.step #cfl; change the cfl/virtual time step in all the systems",
           "time.step $system #cfl; change the cfl/virtual time step in a systems",
           "dt #dt; change physical time step (for dual time simulations)",
       })
    text(s, "%s", line);
  end_section(s);
}

// ---- quantity lists --------------------------------------------------------

const help_item_t kBcSurfaceItems[] = {
    {"wet.surface", "force wet surface (of this surface)"},
    {"cl", "lift force coefficient (of this surface)"},
    {"cd", "drag force coefficient (of this surface)"},
    {"lift", "lift force (of this surface)"},
    {"drag", "drag force (of this surface)"},
    {"cfx", "force coefficient in x direction (of this surface)"},
    {"cfy", "force coefficient in y direction (of this surface)"},
    {"cfz", "force coefficient in z direction (of this surface)"},
    {"fx", "force in x direction (of this surface)"},
    {"fy", "force in y direction (of this surface)"},
    {"fz", "force in z direction (of this surface)"},
    {"cmx", "moment coefficient around x axis (of this surface)"},
    {"cmy", "moment coefficient around y axis (of this surface)"},
    {"cmz", "moment coefficient around z axis (of this surface)"},
    {"mx", "moment around x axis (of this surface)"},
    {"my", "moment around y axis (of this surface)"},
    {"mz", "moment around z axis (of this surface)"},
    {"p.center.sum", "pressure center: sum(p * S)"},
    {"p.center.x", "pressure center sum(x * p * S) / sum(p * S) coordinate"},
    {"p.center.y", "pressure center sum(y * p * S) / sum(p * S) coordinate"},
    {"p.center.z", "pressure center sum(z * p * S) / sum(p * S) coordinate"},
    {"p.center.xFy", "pressure center sum(x * dFy) / Fy coordinate"},
    {"p.center.xFz", "pressure center sum(x * dFz) / Fz coordinate"},
    {"p.center.yFx", "pressure center sum(y * dFx) / Fx coordinate"},
    {"p.center.yFz", "pressure center sum(y * dFz) / Fz coordinate"},
    {"p.center.zFx", "pressure center sum(z * dFx) / Fx coordinate"},
    {"p.center.zFy", "pressure center sum(z * dFy) / Fy coordinate"},
    {"mass.flow", "massflow [kg/s] (of this surface)"},
};

// The log items common to the system types in the quantity lists. A type with items of its own
// adds them through extra_log in its row of kSystemLists.
const help_item_t kSystemLogItems[] = {
    {"cfl", "system cfl"},
    {"dt", "system dt"},
    {"time", "system time"},
    {"residual", "residual"},
    {"log.residual", "convergence (orders)"},
    {"orig(res)", "maximal residual position (original cell index)"},
    {"cell(res)", "maximal residual position (zonal cell index)"},
    {"zone(res)", "maximal residual position (zone index)"},
    {"minimal.timestep", "minimal timestep, for non sp.petsc "},
    {"orig(minimal.timestep)", "minimal timestep, for non sp.petsc (original cell index)"},
    {"cell(minimal.timestep)", "minimal timestep, for non sp.petsc (zonal cell index)"},
    {"zone(minimal.timestep)", "minimal timestep, for non sp.petsc (zone index)"},
    {"petsc.iters", "petsc iteration number"},
    {"petsc.residual", "petsc residual"},
};

// Counterpart of items() for the quantity lists: the same tables, but printed through the log
// module.
template <std::size_t N>
void list_items(std::FILE* s, const help_item_t (&list)[N])
{
  // log_help_item() takes the description before the word, the reverse of the order in
  // help_item_t. Both are character pointers, so the compiler would not notice a swap.
  for (const auto& item : list) log_help_item(s, item.description, item.word);
}

// The plot and log lists of one system type: the model's own plot names and,
// for two types, a further log list. A type that is refused by design (the
// Spalart-Allmaras model) shows its model's lists all the same.
struct system_lists_t {
  // The keyword of the system type, printed as the heading and used to ask whether this build has
  // the type.
  const char* type;
  // Null when the model has no plot names of its own; then only the residual and the relaxation
  // are listed. The returned int is not used.
  int (*plot_names)(std::FILE*);
  // Printed after the common log items; null for the types that add none.
  int (*extra_log)(std::FILE*);
  // Defaults to false, so a row names it only when the lists are to be shown for a type that is
  // not available.
  bool shown_when_refused = false;
};

// Fixes which types get quantity lists and in what order. It is not derived from the registry: a
// newly registered type appears in help_system() by itself, but here only once it has a row.
const system_lists_t kSystemLists[] = {
    {"ideal.gas.mf.inviscid", sys_uns_compressible_fluid_mean_flow_plot_names, nullptr},
    {"ideal.gas.mf.viscous", sys_uns_compressible_fluid_mean_flow_plot_names, nullptr},
    {"ideal.gas.mf.tnt", sys_uns_compressible_fluid_mean_flow_plot_names, nullptr},
    {"turbulent.kw.tnt", nullptr, nullptr},
    {"ideal.gas.mf.sst", sys_uns_compressible_fluid_mean_flow_plot_names, nullptr},
    {"turbulent.sa", sys_uns_compressible_fluid_trb_kw_help_plot, sys_uns_compressible_fluid_trb_kw_help_log},
    {"ideal.gas.mf.sa", sys_uns_compressible_fluid_trb_dnu_help_plot, sys_uns_compressible_fluid_trb_dnu_help_log,
     true},
    {"eqb.inviscid", sys_uns_compressible_fluid_eqb_plot_names, nullptr},
    {"eqb.viscous", sys_uns_compressible_fluid_eqb_plot_names, nullptr},
    {"eqb.tnt", sys_uns_compressible_fluid_eqb_plot_names, nullptr},
    {"eqb.sst", sys_uns_compressible_fluid_eqb_plot_names, nullptr},
    {"mcg.inviscid", sys_uns_compressible_fluid_mcg_plot_names, nullptr},
    {"mcg.viscous", sys_uns_compressible_fluid_mcg_plot_names, nullptr},
    {"mcg.tnt", sys_uns_compressible_fluid_mcg_plot_names, nullptr},
    {"mcg.sst", sys_uns_compressible_fluid_mcg_plot_names, nullptr},
};

// "--uns" shows the surface items of "--bc" as run-wide columns: "Adds "
// and the surface description without its " (of this surface)".
void list_uns_surface_items(std::FILE* s)
{
  // Must match the ending used in kBcSurfaceItems exactly, leading blank included. With another
  // spelling there the text would keep its ending.
  const std::string tail = " (of this surface)";
  for (const auto& item : kBcSurfaceItems) {
    std::string description = item.description;
    const std::string word = item.word;
    // Handled by itself because it gets neither the "Adds " nor the ending: its text is replaced
    // whole, so a change of its description in the table does not reach this list.
    if (word == "mass.flow") {
      description = "massflow [kg/s]";
    } else if (word.rfind("p.center.", 0) != 0) {
      // The length is tested first, since the unsigned difference would wrap round for a
      // description shorter than the ending. "lift force (of this surface)" loses 18 characters
      // and becomes "Adds lift force". The pressure centre words do not come this way and keep
      // their text unchanged.
      if (description.size() >= tail.size() && description.compare(description.size() - tail.size(), tail.size(), tail) == 0)
        description.resize(description.size() - tail.size());
      description = "Adds " + description;
    }
    // The description is the edited copy, while the word comes from the table as it is.
    log_help_item(s, description.c_str(), item.word);
  }
}

}  // namespace

int global_print_help(std::FILE* s)
{
  // The other ranks print nothing and return the same 1, so a caller cannot tell from the result
  // whether the text was written. The test has to come first because most helpers write to the
  // stream without asking for the rank.
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  log_print_version(s, nullptr);
  // Holds the address of g_run.start, not a copy, so the time printed is the one the global has
  // during the next call.
  log_execution_time_t h_hour{"H-Hour", &g_run.start};
  log_print_execution_time(s, &h_hour);
  std::fputc('\n', s);
  // The calls set the order of the sections. The printers share no state with one another, so a
  // section can be moved or added without touching the rest.
  help_parallel(s);
  help_equation_of_state(s);
  help_molecular(s);
  help_tabulate(s);
  help_multi_component_gas(s);
  help_log(s);
  help_plot(s);
  help_table(s);
  help_def(s);
  help_pcd(s);
  help_bc(s);
  help_system(s);
  help_solve(s);
  help_domain(s);
  help_init(s);
  help_material(s);
  help_petsc(s);
  help_uns(s);
  help_legend(s);
  help_quick(s);
  help_metis(s);
  help_run_time(s);
  // Pushes the buffered text out before returning, so it is not held back or mixed up with later
  // output written through another stream.
  std::fflush(s);
  return 1;
}

int global_print_quantity_lists(std::FILE* s)
{
  // This function makes no rank test of its own, unlike global_print_help(), and goes straight to
  // the lists, starting with those of a boundary condition.
  log_help_optional(s, g_kw_bc);
  log_help_required(s, "-log");
  list_items(s, kBcSurfaceItems);

  // One block per row of kSystemLists: heading, plot items, log items. The items common to the
  // types are written here, those of a model by the functions in its row.
  for (const auto& system : kSystemLists) {
    log_help_optional(s, system.type);
    // A type this build does not have gets a notice in place of its lists, and the loop goes on
    // with the next row. The row of "ideal.gas.mf.sa" sets shown_when_refused, so its lists appear
    // in either case.
    if (!system_type_available(system.type) && !system.shown_when_refused) {
      system_type_help_lists_unavailable(s);
      continue;
    }
    log_help_required(s, "-plot");
    log_help_item(s, "residual", "residual");
    // Description first, then the word the user types, here "relax".
    log_help_item(s, "local relaxation", "relax");
    // The pointer is null in the row of "turbulent.kw.tnt", so it has to be tested before the
    // call; the same holds for extra_log in most rows.
    if (system.plot_names) system.plot_names(s);
    log_help_required(s, "-log");
    list_items(s, kSystemLogItems);
    if (system.extra_log) system.extra_log(s);
  }

  log_help_optional(s, g_kw_solve);
  log_help_required(s, "-plot");
  // The run-wide items are written out here and not shared with help_solve(), which has its own
  // wording and a longer log list. A new item has to be entered in both places.
  log_help_item(s, "Adds the rank to the fvuns plot file", "rank");
  log_help_item(s, "Adds the part to the fvuns plot file", "part");
  log_help_item(s, "Adds ownership to the fvuns plot file", "owner");
  log_help_item(s, "Adds original node index to the fvuns plot file", "orig");
  log_help_required(s, "-log");
  log_help_item(s, "Adds iteration #", "iter");
  log_help_item(s, "Adds step #", "step");
  log_help_item(s, "Adds position # (iteration for steady state, step for dual time simulation)", "pos");
  log_help_item(s, "Adds physical time for dual time simualtion", "time");
  log_help_item(s, "Adds cumulative execution time #", "exec.time");
  log_help_item(s, "Adds petsc memory usage", "petsc.mem.usage");
  log_help_item(s, "Adds petsc memory malloc", "petsc.mem.malloc");

  log_help_optional(s, g_kw_uns);
  log_help_required(s, "-log");
  // Prints the boundary's surface table again, reworded for a grid cluster, so the two lists hold
  // the same words in the same order.
  list_uns_surface_items(s);
  // "DOF" is a group title and not an option word; the motion options listed below it carry their
  // own leading dash.
  log_help_required(s, "DOF");
  log_help_item(s, "specifies dof translational constant velocity motion [m/s]", "-dof.velocity.motion");
  log_help_item(s, "specifies dof translational constant acceleration motion [m/s^2]", "-dof.acceleration.motion");
  log_help_item(s, "specifies dof rotational pitch rate motion [[rad or deg]/s]", "-dof.angular.pitch.rate.motion");
  log_help_item(s, "specifies dof rotational roll rate motion [[rad or deg]/s]", "-dof.angular.roll.rate.motion");
  log_help_item(s, "specifies dof rotational yaw rate motion [[rad or deg]/s]", "-dof.angular.yaw.rate.motion");
  log_help_item(s, "specifies dof origin of motion point", "-dof.origin.of.motion");
  // As in the full help, the text is flushed before the function returns.
  std::fflush(s);
  return 1;
}
