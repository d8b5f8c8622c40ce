#pragma once
// The multi-component gas mixture: its species, their NASA thermodynamics and
// CEA transport data, mixture properties, transport and chemical equilibrium.
//
// There is one mixture per run, declared by "--multi.component.gas". Every
// consumer reaches it as mcg_get(0), which is null while none is declared:
//
//   const mcg_t* gas = mcg_get(0);
//   if (!gas) ... report that the mixture is missing;
//   double Y[..ns..];                     // mass fractions in species order
//   double R  = mcg_gas_constant(gas, Y);             // J/(kg K)
//   double cp = mcg_cp(gas, Y, T), e = mcg_e(gas, Y, T);
//   double mu = gas->mu(gas, Y, T, p);                // when gas->trns != 0
//
// Thermodynamics at (p, T) need only T: every property is per unit mass of an
// ideal-gas mixture; r = p / (R T). At (r, e) the temperature comes from
// eos_mcg_T_from_e (gas/eos_mcg.h) for a frozen composition, or from
// mcg_equilibrium_re (chemistry/mcg_equilibrium.h) for one in equilibrium;
// mcg_equilibrium_pT gives the equilibrium composition at (p, T).
//
// The records live in two growable arrays (global_array_t) and are read-only
// after set-up. The species of the mixture are the species registry itself:
// `species` points at its storage, so no species may be added afterwards.
// The library needs only core and numerics; the input layer passes in the
// switches it reads (mcg_switches_t).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

inline constexpr double MCG_RU = 8314.46;           // universal gas constant [J/(kmol K)]
inline constexpr double MCG_P_STANDARD = 1.0e5;     // pressure of the Gibbs energies [Pa]
inline constexpr std::uint32_t MCG_NONE = 0xffffffffu;  // "not found" of the lookups
inline constexpr std::uint32_t MCG_ELEMENTS_MAX = 118;
inline constexpr int MCG_RANGES = 3;
// The per-species blocks of boundary and initial states and of the zone
// tables hold this many species; a larger mixture is refused at set-up.
inline constexpr std::uint32_t MCG_SPECIES_MAX = 100;

struct mcg_t;
struct mcg_specie_t;

// One temperature range: a thermodynamic range holds a1..a7 in c[0..6],
// c[7] = 0 and b1, b2 in c[8], c[9]; a transport range A, B, C, D in c[0..3].
struct mcg_range_t {
  double T_lo;
  double T_hi;
  double c[10];
};

struct mcg_element_t {
  char name[24];
  double b0;    // kmol of the element per kg of the set-up composition
  double b0_Y;  // sum over species of atoms * Y
};

// One reaction of the reaction file. The kinetics reads and evaluates them;
// the mixture only owns and releases them.
struct mcg_reaction_t {
  double A, A_r;
  double b, b_r;
  double Ta, Ta_r;
  double* nu_r;   // [ns] reactant coefficients
  double* nu_p;   // [ns] product coefficients
  double* eff;    // [ns] third-body efficiencies
  double* order;  // [ns] forward reaction orders
  std::int32_t global_species[2];
};

// Thermo slot: out[i] = property of species i at T, for every species.
using mcg_thermo_f = void (*)(const mcg_t* gas, double T, double* out);
// Mixture viscosity [Pa s] or conductivity [W/(m K)].
using mcg_transport_f = double (*)(const mcg_t* gas, const double* Y, double T, double p);
// Species diffusion coefficients [m^2/s] into D[ns]; returns the first.
using mcg_diffusivity_f = double (*)(const mcg_t* gas, const double* Y, double T, double p, double r, double mu,
                                     double* D);
// Species diffusion fluxes J[ns] and the enthalpy flux q they carry, from the
// species gradients G[ns] (the face fluxes pass partial-density gradients).
using mcg_diffusion_fluxes_f = void (*)(const mcg_t* gas, const double* Y, const double (*G)[3],
                                        const double grad_T[3], double q[3], double (*J)[3], double T, double p,
                                        double mu, double mu_t, double r);

struct mcg_specie_t {
  char* name;
  std::uint32_t id;
  std::uint32_t index;
  double Y;    // composition value; after set-up the normalised mass fraction
  double Y_M;  // Y / M [kmol/kg]
  std::int32_t* atoms;  // one count per mixture element; -1 per missing electron
  double M;       // [kg/kmol]
  double R;       // 8314.46 / M [J/(kg K)]
  double hf298;   // enthalpy at 298.15 K [J/kg]
  double dh298;   // H(298.15) - H(0) [J/kg]
  double cp0;     // dh298 / 298.15, cp below the lowest range [J/(kg K)]
  double Sc_trb;  // turbulent Schmidt number
  double* wilke_sqrt;  // [ns] sqrt(M_j / M_i)
  double* wilke_qrt;   // [ns] (M_j / M_i)^(1/4)
  double* wilke_den;   // [ns] 1 / sqrt(8 (1 + M_i / M_j))
  mcg_range_t thrm_range[MCG_RANGES];
  mcg_range_t mu_range[MCG_RANGES];
  mcg_range_t ka_range[MCG_RANGES];
};

enum mcg_thrm_e : int { MCG_THRM_NASA = 1, MCG_THRM_CANTERA = 2 };
enum mcg_trns_e : int { MCG_TRNS_NONE = 0, MCG_TRNS_WILKE = 1, MCG_TRNS_CANTERA = 2, MCG_TRNS_CANTERA_MULTI = 3 };
enum mcg_kinetics_e : int { MCG_KINETICS_NONE = 0, MCG_KINETICS_LAMINAR = 1, MCG_KINETICS_CANTERA = 2 };
enum mcg_coupling_e : int { MCG_COUPLING_FULL = 0, MCG_COUPLING_TIME_SPLIT = 1 };
enum mcg_eqconst_e : int { MCG_EQCONST_UNSET = -1, MCG_EQCONST_NONE = 0, MCG_EQCONST_ARRHENIUS = 1, MCG_EQCONST_GIBBS = 4 };

struct mcg_t {
  char* name;
  std::uint32_t id;
  std::uint32_t index;
  char* key;  // null when not given
  int (*print)(std::FILE* stream);
  // Database paths (owned; null while unset). After a read they hold the
  // path actually opened.
  char* thrm_db;
  char* trns_db;
  char* react_db;
  char* cantera_db;
  std::uint32_t ns;
  mcg_specie_t* species;  // the species registry's storage, not owned
  char* composition;      // "name=value, " pairs
  int molar;
  std::uint32_t ne;
  mcg_element_t* elements;
  double element_tol;
  double Sc;
  int thrm;
  int trns;
  int cantera;
  std::uint32_t nr;
  mcg_reaction_t* reactions;
  int eqconst;
  int kinetics;
  int coupling;
  mcg_thermo_f s;
  mcg_thermo_f h;
  mcg_thermo_f cp;
  mcg_thermo_f g_RT;
  mcg_thermo_f dg_RT_dT;
  mcg_thermo_f e;
  mcg_thermo_f cv;
  mcg_transport_f mu;
  mcg_transport_f ka;
  mcg_diffusivity_f D;
  mcg_diffusion_fluxes_f diffusion_fluxes;
};

// ---- registries ---------------------------------------------------------------

int mcg_init();
std::uint32_t mcg_count();
mcg_t* mcg_get(std::uint32_t index);  // null outside the registry
// Appends one uninitialised record; null after message 6.
mcg_t* mcg_grow();
void mcg_remove(std::uint32_t index);
void mcg_dealloc();
void mcg_free_mixture(mcg_t* gas);

int mcg_specie_init();
std::uint32_t mcg_specie_count();
mcg_specie_t* mcg_specie_get(std::uint32_t index);  // null outside the registry
void mcg_specie_remove(std::uint32_t index);
// Appends one uninitialised record (the constructor fills it); null after message 6.
mcg_specie_t* mcg_specie_grow();
void mcg_specie_dealloc();
void mcg_free_specie(mcg_specie_t* s);

// Exact (case-sensitive) name lookup; MCG_NONE when absent.
std::uint32_t mcg_find_specie(const mcg_t* gas, const char* name);
// The first element agreeing in its first 4 characters; MCG_NONE when absent.
std::uint32_t mcg_find_element(const char* name, const mcg_t* gas);

void mcg_species_apply(double* out, std::uint32_t count, double (*f)(const mcg_specie_t* s, double x), double x);
char mcg_toupper(char c);
int mcg_strncasecmp(const char* a, const char* b, std::size_t n);
int mcg_strcasecmp(const char* a, const char* b);

// ---- construction and set-up (mcg_setup.cpp) ------------------------------------

// Switches of the declared systems that the set-up and the summary read.
struct mcg_switches_t {
  std::int32_t gas_kind = 0;  // 0 perfect gas or none, 1 equilibrium gas, 2 multi-component
  std::int32_t viscous = 0;   // 1 when the declared system is viscous
  const std::int32_t* cy_cutoff = nullptr;  // the mass-fraction cut-off switch
};
void mcg_set_switches(const mcg_switches_t& switches);
const mcg_switches_t& mcg_switches();

// What the option parser hands the set-up.
struct mcg_setup_t {
  std::uint32_t id = 0;
  const char* name = nullptr;
  const char* key = nullptr;
  const char* composition = nullptr;  // rebuilt "name=value, " text
  std::uint32_t ns = 0;
  int molar = 0;
  int thrm = MCG_THRM_NASA;
  int trns = MCG_TRNS_WILKE;
  int kinetics = MCG_KINETICS_LAMINAR;
  int eqconst = MCG_EQCONST_UNSET;
  int coupling = MCG_COUPLING_FULL;
  int cantera = 0;
  double Sc = 0.0;      // used when above 0
  double Sc_trb = 0.0;  // used when above 0
  const char* thrm_db = "";
  const char* trns_db = "";
  const char* react_db = "";
  const char* cantera_db = "";
};

// Constructs the one mixture and its species from a composition text; null
// after a message (a mixture already declared, a name clash, a malformed
// text). A species name that cannot be registered fails the construction.
mcg_t* mcg_ctor(std::uint32_t id, const char* name, const char* key, std::uint32_t ns, int (*print)(std::FILE*),
                const char* composition);
mcg_specie_t* mcg_specie_add(std::uint32_t id, const char* name, double value);
std::uint32_t mcg_count_composition(const char* text);

// The whole set-up sequence (construction, normalisation, databases, molar
// conversion, slots, Wilke factors, constants). 1, or 0 after the message.
int mcg_setup(const mcg_setup_t& options);
// Binds the thermo slots by gas->thrm and the transport slots by gas->trns.
void mcg_bind_slots(mcg_t* gas);

int mcg_print(std::FILE* stream);
int mcg_help(std::FILE* stream);

// ---- mixture thermodynamics (mcg_thermo.cpp) --------------------------------------

double mcg_molar_mass(const mcg_t* gas, const double* Y);
double mcg_molar_mass_from_X(const mcg_t* gas, const double* X);
double mcg_gas_constant(const mcg_t* gas, const double* Y);
double mcg_cp(const mcg_t* gas, const double* Y, double T);
double mcg_cv(const mcg_t* gas, const double* Y, double T);
double mcg_e(const mcg_t* gas, const double* Y, double T);
double mcg_gamma(const mcg_t* gas, const double* Y, double T);
// mcg_e and mcg_cv of one temperature in one pass over the species; the same
// values, bit for bit, as the two calls.
void mcg_e_cv(const mcg_t* gas, const double* Y, double T, double* e, double* cv);

// Context of the temperature callbacks of the Newton root finder.
struct mcg_newton_T_context_t {
  double e_target;
  const double* Y;
  const mcg_t* gas;
};
double mcg_newton_T_residual(void* context, double T);    // e(Y, T) - e_target
double mcg_newton_T_derivative(void* context, double T);  // cv(Y, T)

int mcg_update_constants(mcg_t* gas);
int mcg_init_wilke_factors(mcg_t* gas);

// Scratch of ns doubles: on the stack for ordinary mixtures.
class mcg_scratch_t {
 public:
  explicit mcg_scratch_t(std::size_t n) : p_(stack_)
  {
    if (n > kStack) {
      heap_.resize(n);
      p_ = heap_.data();
    }
  }
  mcg_scratch_t(const mcg_scratch_t&) = delete;
  mcg_scratch_t& operator=(const mcg_scratch_t&) = delete;
  double* data() { return p_; }
  const double* data() const { return p_; }
  double& operator[](std::size_t i) { return p_[i]; }
  double operator[](std::size_t i) const { return p_[i]; }

 private:
  static constexpr std::size_t kStack = 128;
  double stack_[kStack];
  std::vector<double> heap_;
  double* p_;
};
