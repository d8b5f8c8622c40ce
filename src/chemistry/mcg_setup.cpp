/*
 * Builds the one gas mixture of a run from its options, and prints its settings and help text.
 * Setup checks the options, registers the mixture and its species from the composition text,
 * normalises the fractions, reads the thermodynamic, transport and reaction data, and last binds
 * the property functions and derives constants. The order matters, since later steps use the
 * fractions and molar masses left by earlier ones. The switches are file-wide state that decides
 * whether transport and kinetics are read at all, so they have to be set before setup runs.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_database.h"
#include "chemistry/mcg_nasa.h"
#include "chemistry/mcg_transport.h"
#include "chemistry/mcg_kinetics.h"
#include "core/log.h"
#include "core/unique.h"

namespace {

constexpr const char* kKeyword = "--multi.component.gas";
constexpr const char* kDelimiters = " =,{}[]";
constexpr double kFloor = 1e-12;

// The cutoff switch is held by pointer; this constant gives it a valid target while the caller
// supplies none, because mcg_print reads through the pointer without a null check.
const std::int32_t kCutoffOn = 1;
mcg_switches_t g_switches{0, 0, &kCutoffOn};

// Splits the text at any run of delimiters, so "O2=0.23, NO=0" gives O2, 0.23, NO, 0. Names and
// values are told apart by position alone: even places are names, odd places values. Null text
// gives no tokens.
std::vector<std::string> composition_tokens(const char* text)
{
  std::vector<std::string> tokens;
  const char* p = text ? text : "";
  while (*p) {
    p += std::strspn(p, kDelimiters);
    const std::size_t n = std::strcspn(p, kDelimiters);
    // n is 0 only when trailing delimiters ended the text; without the test an empty token would
    // be added and counted as a species.
    if (n > 0) tokens.emplace_back(p, n);
    p += n;
  }
  return tokens;
}

// The copy comes from strdup, so it has to be released with free. A null result means either null
// input, which is silent, or a failed allocation, which is logged.
char* copy_text(const char* text)
{
  if (!text) return nullptr;
  char* copy = strdup(text);
  if (!copy) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, "mcg", static_cast<long>(__LINE__), std::strlen(text) + 1);
  return copy;
}

// Drops what a failed construction registered: its species and the mixture.
void undo_construction(std::uint32_t first_species)
{
  while (mcg_specie_count() > first_species) {
    const std::uint32_t last = mcg_specie_count() - 1;
    // The name belongs to the species, so it is used for the unique entry before the species is
    // removed.
    unique_remove(mcg_specie_get(last)->name);
    mcg_specie_remove(last);
  }
  if (mcg_count() > 0) {
    unique_remove(mcg_get(0)->name);
    mcg_remove(0);
  }
}

// Returns 0, the failure value of the setup functions, so that a caller can log and leave in one
// statement.
int fail(const char* reason)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, kKeyword, reason);
  return 0;
}

// Replaces an owned path. The field must hold null or a string from malloc, since the old value is
// freed. A null or empty path clears the field and still counts as success; 0 means only that the
// copy failed.
int set_path(char** field, const char* path)
{
  std::free(*field);
  *field = nullptr;
  if (!path || !*path) return 1;
  *field = copy_text(path);
  return *field ? 1 : 0;
}

void normalise(mcg_t* gas)
{
  double sum = 0.0;
  for (std::uint32_t i = 0; i < gas->ns; ++i) {
    gas->species[i].Y += kFloor;
    sum += gas->species[i].Y;
  }
  for (std::uint32_t i = 0; i < gas->ns; ++i) gas->species[i].Y /= sum;
}

// Converts in place by Y_i = X_i M_i / M. The fractions must already sum to one, because M is the
// plain sum of X_i M_i. For X = 0.21 and 0.79 with molar masses 32 and 28, M is 28.84 and the
// first mass fraction 6.72 / 28.84 = 0.233.
void molar_to_mass(mcg_t* gas)
{
  mcg_scratch_t X(gas->ns);
  // The molar values are copied first because the loop below overwrites the field they came from.
  for (std::uint32_t i = 0; i < gas->ns; ++i) X[i] = gas->species[i].Y;
  const double M = mcg_molar_mass_from_X(gas, X.data());
  for (std::uint32_t i = 0; i < gas->ns; ++i) gas->species[i].Y = X[i] * gas->species[i].M / M;
}

int read_transport(mcg_t* gas, const mcg_setup_t& o)
{
  // An inviscid run drops the requested model and reads no transport file, which also leaves the
  // transport functions unbound later.
  gas->trns = g_switches.viscous ? o.trns : MCG_TRNS_NONE;
  if (!g_switches.viscous) return 1;
  if (gas->trns == MCG_TRNS_NONE)
    return fail("mcg - '-trns none' leaves the viscous system without transport properties");
  if (!set_path(&gas->trns_db, o.trns_db)) return 0;
  return mcg_read_transport(gas);
}

int read_kinetics(mcg_t* gas, const mcg_setup_t& o)
{
  gas->coupling = o.coupling;
  // A gas_kind of 1 turns the chemistry off whatever the options ask for.
  gas->kinetics = g_switches.gas_kind == 1 ? MCG_KINETICS_NONE : o.kinetics;
  // Without laminar kinetics no reaction file is opened, and eqconst keeps the unset value from
  // mcg_ctor.
  if (gas->kinetics != MCG_KINETICS_LAMINAR) return 1;
  gas->eqconst = o.eqconst;
  if (!set_path(&gas->react_db, o.react_db)) return 0;
  std::size_t lines = 0;
  if (!mcg_read_reactions(gas, &lines)) return 0;
  if (gas->nr > 0) return 1;
  // A file without reactions (empty, or units alone) would run the laminar
  // kinetics without chemistry: refused where a reaction was looked for.
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 4, "-react.db", "no reaction in chemical reactions file");
  return mcg_reactions_bad_line(gas, lines);
}

void print_text(std::FILE* f, const char* label, const char* text)
{
  log_fprintf(LOG_RANK_MSTR, f, LOG_LEVEL_INF, 92, label, text);
}

void print_count(std::FILE* f, const char* label, std::uint32_t n)
{
  log_fprintf(LOG_RANK_MSTR, f, LOG_LEVEL_INF, 91, label, n);
}

const char* text_or_empty(const char* s) { return s ? s : ""; }

}  // namespace

// Copies the structure but not the integer behind cy_cutoff, so that integer must outlive its use
// here. A null pointer is replaced by the constant that means on.
void mcg_set_switches(const mcg_switches_t& switches)
{
  g_switches = switches;
  if (!g_switches.cy_cutoff) g_switches.cy_cutoff = &kCutoffOn;
}

const mcg_switches_t& mcg_switches() { return g_switches; }

// Counts name and value pairs, rounding up so that a last name without a value still counts: five
// tokens give three species. mcg_ctor pairs the tokens in the same way, so the result is the ns it
// expects. Empty text is logged and gives 0.
std::uint32_t mcg_count_composition(const char* text)
{
  const std::vector<std::string> tokens = composition_tokens(text);
  if (tokens.empty()) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, text_or_empty(text));
    return 0;
  }
  return static_cast<std::uint32_t>((tokens.size() + 1) / 2);
}

// Registers the name first and then grows the species registry, taking the name back if the growth
// fails, so that neither is left without the other. The index is the species count before the
// growth. The name copy is not checked here; mcg_ctor tests it once the species are in place.
mcg_specie_t* mcg_specie_add(std::uint32_t id, const char* name, double value)
{
  const unique_t* entry = unique_add(id, mcg_specie_count(), UNIQUE_SPECIES, name);
  if (!entry) return nullptr;
  mcg_specie_t* s = mcg_specie_grow();
  if (!s) {
    unique_remove(name);
    return nullptr;
  }
  *s = mcg_specie_t{};
  s->name = copy_text(entry->name);
  s->id = entry->id;
  s->index = entry->index;
  s->Y = value;
  // Default that mcg_setup replaces only with a positive value; mcg_help prints the same number
  // from its own literal.
  s->Sc_trb = 1.0;
  return s;
}

// Registers mixture 0 and its species, giving null after a logged error or a failed registration.
// From the first species on, a failure goes through undo_construction, so that the registries are
// empty again and another attempt is not refused by the check below. The fractions are stored as
// written; scaling and conversion are left to mcg_setup.
mcg_t* mcg_ctor(std::uint32_t id, const char* name, const char* key, std::uint32_t ns, int (*print)(std::FILE*),
                const char* composition)
{
  // The species of mixture 0 are the species registry: a second mixture
  // would move them under the first one's feet.
  if (mcg_count() > 0 || mcg_specie_count() > 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, text_or_empty(name), "mcg - only one gas mixture can be declared");
    return nullptr;
  }
  const std::vector<std::string> tokens = composition_tokens(composition);
  if (tokens.empty()) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, text_or_empty(composition));
    return nullptr;
  }
  const unique_t* entry = unique_add(id, mcg_count(), UNIQUE_MCG, name);
  if (!entry) return nullptr;
  mcg_t* gas = mcg_grow();
  if (!gas) {
    unique_remove(name);
    return nullptr;
  }
  *gas = mcg_t{};
  gas->name = copy_text(entry->name);
  gas->id = entry->id;
  gas->index = entry->index;
  gas->key = copy_text(key);
  gas->print = print;
  gas->ns = ns;
  gas->composition = copy_text(composition);
  gas->thrm = MCG_THRM_NASA;
  gas->eqconst = MCG_EQCONST_UNSET;
  gas->Sc = 0.7;

  std::uint32_t pairs = 0;
  for (std::size_t t = 0; t < tokens.size(); t += 2, ++pairs) {
    // A name at the very end without a value gets 0, and atof also gives 0 for text that is no
    // number.
    const double value = t + 1 < tokens.size() ? std::atof(tokens[t + 1].c_str()) : 0.0;
    if (!mcg_specie_add(unique_next_id(), tokens[t].c_str(), value)) {
      undo_construction(0);
      return nullptr;
    }
  }
  // The loops and Wilke arrays below are sized by the caller's ns, so it must equal the number of
  // species actually registered.
  if (pairs != ns) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, text_or_empty(composition), "mcg - species count does not match");
    undo_construction(0);
    return nullptr;
  }
  // The pointers are taken after the last species was added, because growing a registry can move
  // its entries.
  gas = mcg_get(0);
  gas->species = mcg_specie_get(0);
  for (std::uint32_t i = 0; i < ns; ++i) {
    mcg_specie_t& s = gas->species[i];
    // Each species holds one factor per partner species, ns values in each array, which
    // mcg_init_wilke_factors fills once the molar masses are known.
    s.wilke_sqrt = static_cast<double*>(std::calloc(ns, sizeof(double)));
    s.wilke_qrt = static_cast<double*>(std::calloc(ns, sizeof(double)));
    s.wilke_den = static_cast<double*>(std::calloc(ns, sizeof(double)));
    // Also catches a failed name copy from mcg_specie_add; mcg_print relies on the names being
    // there.
    if (!s.wilke_sqrt || !s.wilke_qrt || !s.wilke_den || !s.name) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, "mcg", static_cast<long>(__LINE__), 3 * ns * sizeof(double));
      undo_construction(0);
      return nullptr;
    }
  }
  return gas;
}

// Thermodynamic functions are bound to the NASA set in every case. The transport functions stay
// null unless the Wilke model was chosen, so gas->trns must be final before this call, and code
// using those slots has to know that transport is on.
void mcg_bind_slots(mcg_t* gas)
{
  gas->s = mcg_nasa_species_s;
  gas->h = mcg_nasa_species_h;
  gas->cp = mcg_nasa_species_cp;
  gas->g_RT = mcg_nasa_species_g_RT;
  gas->dg_RT_dT = mcg_nasa_species_dg_RT_dT;
  gas->e = mcg_nasa_species_e;
  gas->cv = mcg_nasa_species_cv;
  gas->mu = nullptr;
  gas->ka = nullptr;
  gas->D = nullptr;
  gas->diffusion_fluxes = nullptr;
  if (gas->trns == MCG_TRNS_WILKE) {
    gas->mu = mcg_wilke_mu;
    gas->ka = mcg_wilke_ka;
    gas->D = mcg_schmidt_diffusivities;
    gas->diffusion_fluxes = mcg_wilke_diffusion_fluxes;
  }
}

// Returns 1 when the mixture is ready and 0 when a step fails. The option checks come before
// mcg_ctor, so a refusal there leaves the registries untouched.
int mcg_setup(const mcg_setup_t& o)
{
  if (!o.name) return fail("missing name");
  if (!o.composition) return fail("missing composition info");
  if (o.ns > MCG_SPECIES_MAX) {
    const std::string count = std::to_string(o.ns);
    const std::string limit = std::to_string(MCG_SPECIES_MAX);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 67, count.c_str(), limit.c_str());
    return 0;
  }
  if (o.cantera) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "this build has no Cantera");
    return 0;
  }
  mcg_t* gas = mcg_ctor(o.id, o.name, o.key, o.ns, mcg_print, o.composition);
  if (!gas) return 0;
  normalise(gas);
  // Zero or a negative number leaves the default from mcg_ctor in place.
  if (o.Sc > 0.0) gas->Sc = o.Sc;
  if (o.Sc_trb > 0.0)
    for (std::uint32_t i = 0; i < gas->ns; ++i) gas->species[i].Sc_trb = o.Sc_trb;
  gas->cantera = 0;
  gas->thrm = o.thrm;
  if (!set_path(&gas->thrm_db, o.thrm_db) || !mcg_read_NASA_therm(gas)) return 0;
  if (!read_transport(gas, o)) return 0;
  if (!read_kinetics(gas, o)) return 0;
  gas->molar = o.molar;
  // Has to follow the reading of the databases, since mcg_ctor sets no molar masses, and to
  // precede mcg_update_constants, which derives Y_M and the element amounts from the mass
  // fractions.
  if (gas->molar) molar_to_mass(gas);
  mcg_bind_slots(gas);
  mcg_init_wilke_factors(gas);
  return mcg_update_constants(gas);
}

// Passed by mcg_setup to mcg_ctor as the print callback; it receives no object and therefore looks
// up mixture 0. When the gas kind is not 2 or no mixture exists it prints nothing and still
// returns 1.
int mcg_print(std::FILE* f)
{
  const mcg_t* gas = mcg_get(0);
  if (g_switches.gas_kind != 2 || !gas) return 1;
  log_section(LOG_RANK_MSTR, f, LOG_LEVEL_INF, "Multi-Component Gas");
  std::string names;
  for (std::uint32_t i = 0; i < gas->ns; ++i) names += std::string(gas->species[i].name) + " ";
  print_text(f, "species", names.c_str());
  print_count(f, "\t\tnumber of species", gas->ns);
  print_text(f, "thrm", "nasa");
  print_text(f, "\t\tthrm file", text_or_empty(gas->thrm_db));
  if (g_switches.viscous) {
    if (gas->trns == MCG_TRNS_WILKE) {
      print_text(f, "trns", "wilke");
      print_text(f, "\t\ttrns file", text_or_empty(gas->trns_db));
    } else {
      print_text(f, "trns", "none");
    }
  }
  if (gas->kinetics == MCG_KINETICS_LAMINAR) {
    print_text(f, "kinetics", "laminar");
    print_text(f, "\t\treaction file", text_or_empty(gas->react_db));
    print_count(f, "\t\tnumber of reactions", gas->nr);
    if (gas->eqconst == MCG_EQCONST_NONE) print_text(f, "\t\teqconst", "none");
    if (gas->eqconst == MCG_EQCONST_ARRHENIUS) print_text(f, "\t\teqconst", "arrhenius");
    if (gas->eqconst == MCG_EQCONST_GIBBS) print_text(f, "\t\teqconst", "gibbs");
  } else {
    print_text(f, "kinetics", "none");
  }
  // Coupling is tested against none instead of laminar, so it is printed for any active kinetics.
  if (gas->kinetics != MCG_KINETICS_NONE)
    print_text(f, "\t\tcoupling", gas->coupling == MCG_COUPLING_TIME_SPLIT ? "time.split" : "full");
  // Read through the pointer at print time, so it shows the value the switch has now, not the one
  // at setup.
  print_text(f, "cy.cutoff", *g_switches.cy_cutoff == 1 ? "yes" : "no");
  return 1;
}

// The text is written out by hand, so a change of an option or default elsewhere has to be
// repeated here.
int mcg_help(std::FILE* f)
{
  std::fprintf(f, "%s %s\n", "-name", "$name");
  std::fprintf(f, "\t%s\n", "Sets the name of the mcg object.");
  std::fprintf(f, "%s %s %s\n", "-composition", "$composition", "composition.end");
  std::fprintf(f, "\t%s\n", "Sets the composition mass fractions.");
  std::fprintf(f, "\tExample:\n");
  std::fprintf(f, "\t%s %s %s\n", "-composition", "O2=0.23, NO=0, N=0, O=0, N2=0.77", "composition.end");
  std::fprintf(f, "%s %s %s %s\n", "-composition", "molar", "$composition", "composition.end");
  std::fprintf(f, "\t%s\n", "Sets the composition molar fractions.");
  std::fprintf(f, "\tExample:\n");
  std::fprintf(f, "\t%s %s %s %s\n", "-composition", "molar", "O2=0.21, NO=0, N=0, O=0, N2=0.79", "composition.end");
  std::fprintf(f, "%s\n", "-cy.eq");
  std::fprintf(f, "\t%s\n", "equilibrate mcg composition based on initial conditions (for applicable systems)");
  std::fprintf(f, "%s %s\n", "-thrm.db", "$thrm.db");
  std::fprintf(f, "\t%s\n", "Sets the path to thermo database: /path/thermo.inp");
  std::fprintf(f, "%s %s\n", "-trns.db", "$trns.db");
  std::fprintf(f, "\t%s\n", "Sets the path to transport database: /path/transport.dat");
  std::fprintf(f, "%s %s\n", "-react.db", "$react.db");
  std::fprintf(f, "\t%s\n", "Sets the path to reactions database: /path/reactions.dat");
  std::fprintf(f, "%s %s\n", "-cantera.db", "$cantera.db");
  std::fprintf(f, "\t%s\n", "Sets the path to cantera file: /path/cantera_file.yaml");
  std::fprintf(f, "%s %s\n", "-thrm", "$thrm");
  std::fprintf(f, "\t%s\n", "Selects the method of calculating the thermodynamic properties, option are:");
  std::fprintf(f, "\t\t %s - %s\n", "nasa", "Use the NASA database to calculate thermodynamic properties (Default).");
  std::fprintf(f, "\t\t %s - %s\n", "cantera", "Use the cantera file to calculate thermodynamic properties.");
  std::fprintf(f, "%s %s\n", "-trns", "$trns");
  std::fprintf(f, "\t%s\n", "Selects the method of calculating the transport properties, option are:");
  std::fprintf(f, "\t\t %s - %s\n", "wilke",
               "Use Wilke's mixture rule to calculate the transport properties, and a constant Schmidt number for "
               "mass diffusivity (Default).");
  std::fprintf(f, "\t\t %s - %s\n", "cantera",
               "Use the Cantera mixture-averaged model to calculate the transport properties.");
  std::fprintf(f, "\t\t %s - %s\n", "cantera.multi",
               "Use the Cantera multi-component model to calculate the transport properties.");
  std::fprintf(f, "%s %s\n", "-kinetics", "$kin");
  std::fprintf(f, "\t%s\n", "Selects the method of calculating the reaction rates, option are:");
  std::fprintf(f, "\t\t %s - %s\n", "none", "Disable chemical reactions");
  std::fprintf(f, "\t\t %s - %s\n", "laminar", "Use laminar model for chmeical reactions (Default).");
  std::fprintf(f, "\t\t %s - %s\n", "cantera",
               "Use Cantera to calculate the chemical reactions based on the reaction set in the Cantera file.");
  std::fprintf(f, "%s %s\n", "-coupling", "$coupling");
  std::fprintf(f, "\t%s\n", "Selects how the reactions meet the flow, option are:");
  std::fprintf(f, "\t\t %s - %s\n", "full", "The production rates in the residual of every iteration (Default).");
  // This text is an argument of %s, so its percent sign prints as it stands; in a format string it
  // would have to be doubled.
  std::fprintf(f, "\t\t %s - %s\n", "time.split",
               "Each cell's reactions integrated on their own, over each physical step in dual time and over the "
               "cell's residence time in a steady run, their mean rate fed to the flow. A steady answer then "
               "depends on the CFL number (the splitting error: 1.2 % low in temperature behind a reacting shock "
               "at CFL 50, right at CFL 5): check it at a smaller CFL number, or converge with full. Not with "
               "the explicit time-accurate marches.");
  std::fprintf(f, "%s %s\n", "-eqconst", "$eqconst");
  std::fprintf(f, "\t%s\n", "Selects the method of calculating the reverse reaction rates, option are:");
  std::fprintf(f, "\t\t%s - ", "arrhenius");
  // Here the text itself is the format, with the option name filled in for %s.
  std::fprintf(f,
               "directly evaluate reverse reaction rates based on coefficients supplied with the %s option. If the "
               "reaction file contains the reverse rates, the code will automatically use them and override any "
               "other option.\n",
               "-react.db");
  std::fprintf(f, "\t\t%s - %s\n", "gibbs",
               "calculate equilibrium constants for each reaction with Gibbs' free energy (default when no reverse "
               "rates are available).");
  std::fprintf(f, "%s %s\n", "-Sc", "#Sc");
  // Must agree with the value mcg_ctor stores in gas->Sc.
  std::fprintf(f, "\tSets Schmidt number (Default is %g).\n", 0.7);
  std::fprintf(f, "\t0 keeps the default (with a warning); a negative number is refused.\n");
  std::fprintf(f, "%s %s\n", "-Sc.trb", "#Sc");
  std::fprintf(f, "\tSets turbulent Schmidt number (Default is %g).\n", 1.0);
  std::fprintf(f, "\t0 keeps the default (with a warning); a negative number is refused.\n");
  std::fprintf(f, "%s\n", "-cy.cutoff");
  std::fprintf(f, "\t%s\n", "Employ a cutoff to the mass fractions so that they are between 0 and 1");
  return 1;
}
