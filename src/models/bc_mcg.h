#pragma once
// Ghost states of the multi-component boundary conditions.
//
// Every kind is one pure function of the interior state I, the unit normal
// n (out of the domain, from the interior cell into the ghost), the
// condition's BC state B (its parameters completed by the system's
// free-stream operation) and the environment: the mixture, the free-stream
// speed of sound c_ref, the grid velocity v_g (null on fixed grids) and the
// interior cell's turbulent kinetic energy k (0 without a k-omega system).
// A state holds r, p, T, u, v, w, E, H, c and the ns mass fractions; mass
// fractions are never clipped or renormalised.
//
// Completion of a state from p, T, velocity and Y: R = R(Y), r = p / (R T),
// E = e(Y, T) + |V|^2/2 + k, H = p / r + E, c = sqrt(gamma(Y, T) p / r). From
// r, p, velocity and Y: T = p / (r R) first, then the same.
//
//   no-slip wall   adiabatic: face state F: p = I.p, T = I.T, V = v_g or 0,
//                  Y = the wall composition (given) or I.Y, completed with
//                  k = 0; the ghost is the reflection X_g = 2 F.X - I.X of every
//                  field (r, E, H and c too), so the face means are the wall's.
//                  Isothermal (T_w given): p = I.p, V = 2 V_f - I.V (V_f = v_g
//                  or 0), T = 2 T_w - I.T, Y = 2 Y_w - I.Y (given) or I.Y, so
//                  that the face means of those are the wall's, and the ghost
//                  completed from p and T with the interior's k: a state of the
//                  mixture whatever T_w and I.T (a hot wall over a cold gas
//                  gives r = p / (R T) > 0). T below 0.1 T_w (a first cell
//                  more than 1.9 times as hot as the wall) is floored there
//                  (BC_MCG_EVENT_WALL_FLOOR); a reflected composition whose gas
//                  constant is not positive takes Y_w (BC_MCG_EVENT_WALL_COMPOSITION).
//                  Mass fractions are never clipped otherwise.
//   impermeable    the velocity mirrored (relative to v_g on a moving wall,
//                  where E = I.E + (|V_g|^2 - |I.V|^2)/2 keeps e and k); a given
//                  temperature is not supported (BC_MCG_EVENT_UNSUPPORTED).
//   riemann        supersonic faces only: s = (B.V - v_g) . n; s > c(I) copies I,
//                  s < -c_ref copies B; a subsonic face, and every face of
//                  riemann.outlet and riemann.inlet, is unsupported.
//   turkel         outlet rule: I.V, B.p, r = I.r + (B.p - I.p)/B.c^2 (the isentrope
//                  I.r (B.p/I.p)^(1/gamma) where that is not positive), I.Y;
//                  inlet rule: B.r, B.V, B.Y, p = (I.p / I.r) B.r; the choice as
//                  riemann's with the two rules on the subsonic faces.
//   outlet         B.p with I.T, I.V, I.Y; I.V . n > c of that state copies I.
//   inlet          B.T, B.V, B.Y with I.p; B.V . n < -B.c copies B.
//   inout          outlet when (B.V - v_g) . n >= 0, else inlet.
//   fixed          B.
//   stagnation     p0 = B.p, T0 = B.T, gamma = B.r B.c^2 / p0, R = p0 / (T0 B.r);
//                  the outgoing invariant |I.V| - 2 I.c/(gamma - 1) and the
//                  energy T0 = T + V^2 (gamma - 1)/(2 gamma R) give T, c and V;
//                  p isentropic from p0, flow -V n, Y = B.Y. No real root, or a
//                  sonic or supersonic result: the reservoir at rest (p0, T0,
//                  V = 0, B.Y), reported once per condition (message 173).
//   symmetry       the velocity mirrored as on an impermeable wall.
//   extrap         I (2d and axis faces too).
#include <cstdint>

#include "bc/bc_faces.h"
#include "chemistry/mcg.h"
#include "core/kernel_forms.h"

struct cluster_t;

// An expanded state: the nine values and room for the species limit.
struct bc_mcg_state_t {
  double r, p, T, u, v, w, E, H, c;
  double Y[MCG_SPECIES_MAX];
};

// What a ghost computation met; the kernels report each kind once per
// condition.
enum bc_mcg_event_e : unsigned {
  BC_MCG_EVENT_NONE = 0,
  BC_MCG_EVENT_WALL_FLOOR = BC_WARNING_WALL_FLOOR,      // isothermal ghost temperature floored at 0.1 T_w
  BC_MCG_EVENT_WALL_COMPOSITION = BC_WARNING_WALL_COMPOSITION,  // isothermal ghost took the wall's composition
  BC_MCG_EVENT_STAGNATION_REST = 2,  // the stagnation inlet fell back to the reservoir at rest
  BC_MCG_EVENT_UNSUPPORTED = BC_WARNING_UNSUPPORTED,  // no ghost: a combination this gas does not support
};

struct bc_mcg_env_t {
  const mcg_t* gas;
  std::uint32_t ns;
  double c_ref;          // free-stream speed of sound
  const double* v_grid;  // grid velocity of the face, null on fixed grids
  double k;              // turbulent kinetic energy of the interior cell
};

// ---- the pure ghost functions ---------------------------------------------------
// Each writes *g (nothing when it reports BC_MCG_EVENT_UNSUPPORTED) and
// returns the events it met.

unsigned bc_mcg_noslip_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                             bool temperature_given, bool species_given, bc_mcg_state_t* g);
unsigned bc_mcg_impermeable_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                                  bc_mcg_state_t* g);
unsigned bc_mcg_riemann_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                              const bc_mcg_state_t& b, bc_mcg_state_t* g);
unsigned bc_mcg_turkel_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                             const bc_mcg_state_t& b, bc_mcg_state_t* g);
unsigned bc_mcg_turkel_outlet_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                                    bc_mcg_state_t* g);
unsigned bc_mcg_turkel_inlet_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                                   bc_mcg_state_t* g);
unsigned bc_mcg_outlet_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                             const bc_mcg_state_t& b, bc_mcg_state_t* g);
unsigned bc_mcg_inlet_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                            const bc_mcg_state_t& b, bc_mcg_state_t* g);
unsigned bc_mcg_inout_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                            const bc_mcg_state_t& b, bc_mcg_state_t* g);
unsigned bc_mcg_fixed_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& b, bc_mcg_state_t* g);
unsigned bc_mcg_stagnation_inlet_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                                       const bc_mcg_state_t& b, bc_mcg_state_t* g);
unsigned bc_mcg_symmetry_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                               bc_mcg_state_t* g);
unsigned bc_mcg_extrap_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& i, bc_mcg_state_t* g);

// The symmetry reflection of a reconstructed face state (fixed grid): the
// outer face state of a symmetry face.
void bc_mcg_idealgas_mirror_state(std::uint32_t ns, const double n[3], const bc_mcg_state_t& i, bc_mcg_state_t* g);

// Completion of a state whose p, T, velocity and Y are set (k added to E).
void bc_mcg_complete_pT(const mcg_t* gas, double k, bc_mcg_state_t* s);

// ---- the zone forms ------------------------------------------------------------------
// The cell form of a kernel loads the interior cell's expanded state, stores
// interior and ghost into the context's cell_0 and cell_1, builds the ghost
// and writes its expanded values (r, p, T, u, v, w, E, H, c, Y) and its
// conserved set (r u, r v, r w, r E, r Y_s) at the ghost cell. The state form
// builds the same ghost from records and touches neither the zone nor the
// context; the moving state forms take the two cell centres a and b, and
// the grid velocity at their midpoint. The batch kernels
// bc_mcg_<kind>_faces(worker, first, count) serve a run of boundary faces
// of one kind, each condition bound once with its BC state, every face
// oriented by its flag word (the ghost first or second). A ghost the gas
// does not support reports message 12 naming its kernel and fails (0); the
// system refuses those conditions at set-up, so no run reaches one.
using bc_mcg_cell_f = int (*)(zone_worker_t* w, const double n[3], std::uint32_t interior, std::uint32_t ghost,
                              const bc_mcg_state_t* bc);
using bc_mcg_state_f = int (*)(zone_worker_t* w, const double n[3], const bc_mcg_state_t* interior,
                               bc_mcg_state_t* ghost, const bc_mcg_state_t* bc);
using bc_mcg_state_dof_f = int (*)(zone_worker_t* w, const double n[3], const bc_mcg_state_t* interior,
                                   bc_mcg_state_t* ghost, const bc_mcg_state_t* bc, const double a[3],
                                   const double b[3]);

// The four single-face forms of a kernel.
#define BC_MCG_DECLARE_FORMS(kind)                                                                                \
  int bc_mcg_idealgas_##kind##_(zone_worker_t* w, const double n[3], std::uint32_t interior, std::uint32_t ghost, \
                                const bc_mcg_state_t* bc);                                                        \
  int bc_mcg_idealgas_##kind##_dof_(zone_worker_t* w, const double n[3], std::uint32_t interior,                 \
                                    std::uint32_t ghost, const bc_mcg_state_t* bc);                               \
  int bc_mcg_idealgas_##kind##_state(zone_worker_t* w, const double n[3], const bc_mcg_state_t* interior,         \
                                     bc_mcg_state_t* ghost, const bc_mcg_state_t* bc);                            \
  int bc_mcg_idealgas_##kind##_dof_state(zone_worker_t* w, const double n[3], const bc_mcg_state_t* interior,     \
                                         bc_mcg_state_t* ghost, const bc_mcg_state_t* bc, const double a[3],      \
                                         const double b[3]);
// The batch kernels of a family, fixed and moving.
#define BC_MCG_DECLARE_FACES(family)                                                             \
  success_t bc_mcg_##family##_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count); \
  success_t bc_mcg_##family##_dof_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

BC_MCG_DECLARE_FORMS(noslip_adiabatic)
BC_MCG_DECLARE_FORMS(noslip_isothermic)
BC_MCG_DECLARE_FORMS(noslip_adiabatic_species)
BC_MCG_DECLARE_FORMS(noslip_isothermic_species)
BC_MCG_DECLARE_FORMS(impermeable_adiabatic)
BC_MCG_DECLARE_FORMS(impermeable_isothermic)
// The kinds below and their families share a name.
#define BC_MCG_DECLARE_KIND(kind) BC_MCG_DECLARE_FORMS(kind) BC_MCG_DECLARE_FACES(kind)
BC_MCG_DECLARE_KIND(riemann)
BC_MCG_DECLARE_KIND(riemann_outlet)
BC_MCG_DECLARE_KIND(riemann_inlet)
BC_MCG_DECLARE_KIND(turkel)
BC_MCG_DECLARE_KIND(turkel_outlet)
BC_MCG_DECLARE_KIND(turkel_inlet)
BC_MCG_DECLARE_KIND(outlet)
BC_MCG_DECLARE_KIND(inlet)
BC_MCG_DECLARE_KIND(inout)
BC_MCG_DECLARE_KIND(fixed)
BC_MCG_DECLARE_KIND(stagnation_inlet)
BC_MCG_DECLARE_KIND(symmetry)
BC_MCG_DECLARE_KIND(extrap)
// No-slip walls (and both wall functions) and impermeable walls read the
// condition's temperature and composition flags per run of faces.
BC_MCG_DECLARE_FACES(noslip)
BC_MCG_DECLARE_FACES(impermeable)
#undef BC_MCG_DECLARE_KIND
#undef BC_MCG_DECLARE_FACES
#undef BC_MCG_DECLARE_FORMS

// The wall table: entry = group base + T_given + 2 species_given (no-slip
// groups of four) or base + T_given (impermeable groups of two); bases 0 and
// 8 no-slip cell forms (fixed, moving), 4 and 12 their state forms, 16 and
// 20 impermeable cell forms, 18 and 22 their state forms. Exactly one member
// of an entry is set, that of its form.
struct bc_mcg_wall_entry_t {
  bc_mcg_cell_f cell;
  bc_mcg_state_f state;
  bc_mcg_state_dof_f state_dof;
};
enum : int {
  BC_MCG_NOSLIP = 0,
  BC_MCG_NOSLIP_STATE = 4,
  BC_MCG_NOSLIP_MOVING = 8,
  BC_MCG_NOSLIP_MOVING_STATE = 12,
  BC_MCG_IMPERMEABLE = 16,
  BC_MCG_IMPERMEABLE_STATE = 18,
  BC_MCG_IMPERMEABLE_MOVING = 20,
  BC_MCG_IMPERMEABLE_MOVING_STATE = 22,
};
extern const bc_mcg_wall_entry_t g_bc_mcg_table[24];

// The BC state of a condition's record (element k at cell slot k).
void bc_mcg_state_of_record(const double* record, std::uint32_t ns, bc_mcg_state_t* s);

// The batch kernel of a condition's faces by kind, fixed or moving
// (SYS_UNS_UNSUPPORTED for overset and connector faces). A moving
// wall-function wall takes the moving no-slip ghost, a moving outlet the
// outlet rule and a moving inlet the inlet rule.
zone_kernel_f bc_mcg_faces_kernel(std::int32_t type, bool moving);
