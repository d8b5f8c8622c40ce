#pragma once
// Ghost states of the mean-flow (perfect-gas) boundary conditions.
//
// Every kind is one pure function of the interior state, the unit normal n
// (pointing out of the domain, from the interior cell to the ghost cell), the
// condition's prescribed state (its BC state: the condition's parameters
// merged with the free stream and completed by the free-stream set-up), the
// free-stream speed of sound c_ref and, where the kind depends on it, the
// grid velocity v_g. Around each function sit
//   - the four single-face forms: cell (reads the interior cell's expanded
//     values, writes the ghost cell's expanded and packed values), moving
//     cell (v_g at the midpoint of the two centroids), state (records in,
//     record out) and moving state (v_g at the midpoint of two points);
//   - the batch kernel `bc_mf_<kind>_faces(worker, first, count)` over a run
//     of boundary faces of one kind, which takes its views once and binds
//     each condition of the run, with its BC state, once; it orients every
//     face by its flag word (the ghost first or second).
//
// Subscripts below: i interior, e prescribed (BC state), b ghost.
//
//   walls        no-slip u_b = -u_i (moving: 2 v_g - u_i); slip: the normal
//                velocity mirrored (moving: about v_g . n). Isothermal:
//                T_b = 2 T_w - T_i, floored at 0.1 T_w so that a hot first
//                cell over a cold wall cannot give a negative density.
//   riemann.*    R+ = n.u_i + 2 c_i/(g-1) from inside, R- = n.u_e - 2 c_e/(g-1)
//                from outside; c_b = (g-1)(R+ - R-)/4, u_n = (R+ + R-)/2;
//                entropy and tangential velocity from the inflow/outflow
//                source. A non-positive c_b means the flow is supersonic for
//                the kind: inlet gives the BC state, outlet the interior.
//   turkel.*     inlet: r_e, u_e, p = r_e p_i / r_i; outlet: u_i, p_e,
//                r = r_i + (p_e - p_i)/c_ref^2, or the isentrope
//                r_i (p_e/p_i)^(1/g) where that linearisation is not positive.
//   outlet       p_e with u_i, T_i; supersonic outflow copies the interior.
//   inlet        u_e, T_e with p_i; supersonic inflow copies the BC state.
//   stagnation   c_b from the outgoing invariant |u_i| - 2 c_i/(g-1) and
//                cp T0 = c^2/(g-1) + V^2/2; p, T isentropic from p0, T0;
//                flow along -n. Without a subsonic inflow root: the
//                reservoir at rest (p0, T0, u = 0).
//   symmetry     the normal velocity mirrored; extrap (2d, axis): a copy.
#include <cstdint>

#include "bc/bc_faces.h"
#include "core/kernel_forms.h"
#include "flux/flx_mf_state.h"
#include "gas/eos.h"

struct cluster_t;
struct zone_t;

// The nine values of a state: r, p, T, u, v, w, E, H, c.
using bc_mf_state_t = flx_mf_state_t;

// A BC state record holds the expanded values at their slots (element k of
// a record is slot k): r and the packed r u, r v, r w, r E from ZONE_SLOT_R,
// p, T, u, v, w, E, H, c from ZONE_SLOT_EXPANDED.
enum : std::uint32_t {
  BC_MF_RECORD_DOUBLES = ZONE_SLOT_C + 1,  // doubles of a state record that hold the nine values
};

// What a ghost computation had to correct; the kernels warn once per
// condition (message 173).
enum bc_mf_event_e : unsigned {
  BC_MF_EVENT_NONE = BC_WARNING_NONE,
  BC_MF_EVENT_WALL_FLOOR = BC_WARNING_WALL_FLOOR,            // isothermal ghost temperature floored at 0.1 T_w
  BC_MF_EVENT_STAGNATION_REST = BC_WARNING_STAGNATION_REST,  // stagnation inlet fell back to the reservoir at rest
};

// What a ghost function needs besides the states: the gas, the free-stream
// speed of sound and the grid velocity (null on fixed grids).
struct bc_mf_env_t {
  const eos_t* eos;
  double c_ref;
  const double* v_grid;
};

// ---- the pure ghost functions ---------------------------------------------
// Each writes *g and returns the events it met (bc_mf_event_e bits).

unsigned bc_mf_noslip_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                            const bc_mf_state_t* e, bool isothermic, bc_mf_state_t* g);
unsigned bc_mf_impermeable_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                                 const bc_mf_state_t* e, bool isothermic, bc_mf_state_t* g);
unsigned bc_mf_riemann_inlet_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                                   const bc_mf_state_t* e, bc_mf_state_t* g);
unsigned bc_mf_riemann_outlet_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                                    const bc_mf_state_t* e, bc_mf_state_t* g);
unsigned bc_mf_riemann_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                             const bc_mf_state_t* e, bc_mf_state_t* g);
unsigned bc_mf_turkel_inlet_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                                  const bc_mf_state_t* e, bc_mf_state_t* g);
unsigned bc_mf_turkel_outlet_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                                   const bc_mf_state_t* e, bc_mf_state_t* g);
unsigned bc_mf_turkel_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                            const bc_mf_state_t* e, bc_mf_state_t* g);
unsigned bc_mf_outlet_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                            const bc_mf_state_t* e, bc_mf_state_t* g);
unsigned bc_mf_inlet_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                           const bc_mf_state_t* e, bc_mf_state_t* g);
unsigned bc_mf_inout_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                           const bc_mf_state_t* e, bc_mf_state_t* g);
// How the ghost of an outlet, an inlet or an in-out boundary moves with its
// interior cell, for the implicit operator: B = dQ_g / dQ_i of the perfect
// gas (5 x 5, row-major, Q = (r, r u, r v, r w, r E)) at the interior state
// i. An outlet's ghost keeps the interior's velocity and temperature at the
// imposed pressure, Q_g = (p_e / p_i) Q_i, so that
//   B = s I - (s / p_i) Q_i dp_i/dQ_i,  s = p_e / p_i,  dp/dQ = (gamma - 1)(|u|^2/2 - h_f, -u, 1),
// and B = I where the outflow is supersonic; an inlet's keeps the prescribed
// velocity and temperature at the interior's pressure, B = (Q_g / p_i) dp_i/dQ_i.
// False where the ghost does not move (a supersonic inflow copies e).
bool bc_mf_outlet_response(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                           const bc_mf_state_t* e, double B[25]);
bool bc_mf_inlet_response(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                          const bc_mf_state_t* e, double B[25]);
bool bc_mf_inout_response(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                          const bc_mf_state_t* e, double B[25]);
unsigned bc_mf_fixed_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                           const bc_mf_state_t* e, bc_mf_state_t* g);
unsigned bc_mf_stagnation_inlet_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                                      const bc_mf_state_t* e, bc_mf_state_t* g);
unsigned bc_mf_symmetry_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                              const bc_mf_state_t* e, bc_mf_state_t* g);
unsigned bc_mf_extrap_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                            const bc_mf_state_t* e, bc_mf_state_t* g);

// The two unit tangents that complete n to an orthonormal basis, chosen by
// the larger of sqrt(nx^2 + nz^2) and sqrt(nx^2 + ny^2).
void bc_mf_tangents(const double n[3], double t1[3], double t2[3]);

// ---- the single-face forms ------------------------------------------------
// uint32 cells are zone cell indices. All return 1.
using bc_mf_cell_f = int (*)(zone_worker_t* worker, const double n[3], std::uint32_t interior, std::uint32_t ghost,
                             const bc_mf_state_t* bc);
using bc_mf_state_f = int (*)(zone_worker_t* worker, const double n[3], const bc_mf_state_t* interior,
                              bc_mf_state_t* ghost, const bc_mf_state_t* bc);
using bc_mf_state_dof_f = int (*)(zone_worker_t* worker, const double n[3], const bc_mf_state_t* interior,
                                  bc_mf_state_t* ghost, const bc_mf_state_t* bc, const double a[3], const double b[3]);

#define BC_MF_DECLARE_FORMS(kind)                                                                               \
  int bc_mf_##kind##_(zone_worker_t* worker, const double n[3], std::uint32_t interior, std::uint32_t ghost,    \
                      const bc_mf_state_t* bc);                                                                 \
  int bc_mf_##kind##_dof_(zone_worker_t* worker, const double n[3], std::uint32_t interior, std::uint32_t ghost, \
                          const bc_mf_state_t* bc);                                                             \
  int bc_mf_##kind##_state_(zone_worker_t* worker, const double n[3], const bc_mf_state_t* interior,             \
                            bc_mf_state_t* ghost, const bc_mf_state_t* bc);                                     \
  int bc_mf_##kind##_state_dof_(zone_worker_t* worker, const double n[3], const bc_mf_state_t* interior,        \
                                bc_mf_state_t* ghost, const bc_mf_state_t* bc, const double a[3],               \
                                const double b[3]);                                                             \
  success_t bc_mf_##kind##_faces(zone_worker_t* worker, std::uint32_t first, std::uint32_t count);              \
  success_t bc_mf_##kind##_dof_faces(zone_worker_t* worker, std::uint32_t first, std::uint32_t count);

BC_MF_DECLARE_FORMS(noslip_adiabatic)
BC_MF_DECLARE_FORMS(noslip_isothermic)
BC_MF_DECLARE_FORMS(impermeable_adiabatic)
BC_MF_DECLARE_FORMS(impermeable_isothermic)
BC_MF_DECLARE_FORMS(riemann_inlet)
BC_MF_DECLARE_FORMS(riemann_outlet)
BC_MF_DECLARE_FORMS(riemann)
BC_MF_DECLARE_FORMS(turkel_inlet)
BC_MF_DECLARE_FORMS(turkel_outlet)
BC_MF_DECLARE_FORMS(turkel)
BC_MF_DECLARE_FORMS(outlet)
BC_MF_DECLARE_FORMS(inlet)
BC_MF_DECLARE_FORMS(inout)
BC_MF_DECLARE_FORMS(fixed)
BC_MF_DECLARE_FORMS(stagnation_inlet)
BC_MF_DECLARE_FORMS(symmetry)
BC_MF_DECLARE_FORMS(extrap)
#undef BC_MF_DECLARE_FORMS

// The no-op of every form: reads and writes nothing.
int bc_mf_none_(zone_worker_t* worker, const double n[3], std::uint32_t interior, std::uint32_t ghost,
                const bc_mf_state_t* bc);
int bc_mf_none_(zone_worker_t* worker, const double n[3], const bc_mf_state_t* interior, bc_mf_state_t* ghost,
                const bc_mf_state_t* bc);
int bc_mf_none_(zone_worker_t* worker, const double n[3], const bc_mf_state_t* interior, bc_mf_state_t* ghost,
                const bc_mf_state_t* bc, const double a[3], const double b[3]);

// The 16 wall forms, indexed by group (no-slip 0, impermeable 8) + form
// (cell 0, state 2, moving cell 4, moving state 6) + 1 for an isothermal
// wall. Exactly one member of an entry is set, that of its form.
struct bc_mf_wall_entry_t {
  bc_mf_cell_f cell;
  bc_mf_state_f state;
  bc_mf_state_dof_f state_dof;
};
enum : int {
  BC_MF_WALL_NOSLIP = 0,
  BC_MF_WALL_IMPERMEABLE = 8,
  BC_MF_FORM_CELL = 0,
  BC_MF_FORM_STATE = 2,
  BC_MF_FORM_CELL_DOF = 4,
  BC_MF_FORM_STATE_DOF = 6,
};
extern const bc_mf_wall_entry_t g_bc_mf_table[16];

// The batch kernel of a condition's faces: by kind, isothermal wall and
// moving grid (2d and axis faces extrapolate, the wall functions act as
// no-slip walls, a solid wall as a slip wall). The no-op for the kinds
// without a mean-flow ghost (overset, connector).
zone_kernel_f bc_mf_faces_kernel(std::int32_t type, bool isothermic, bool moving);
// True for the fixed-grid batch kernels bc_mf_faces_kernel gives: they read
// the interior cell's expanded values and the condition's state and write
// the ghost's state and expanded values, whatever the order of the faces.
bool bc_mf_faces_kernel_fixed(zone_kernel_f kernel);

// The BC state of condition b in a cluster's per-condition records (each
// record begins with a state record whose element k is slot k).
bc_mf_state_t bc_mf_state_of_record(const double* record);
const double* bc_mf_cluster_record(const cluster_t* cluster, std::uint32_t b);

// The condition whose face range holds face f of the zone (the count of
// ranges when none does).
std::uint32_t bc_mf_condition_of_face(const zone_t* zone, std::uint32_t face);
