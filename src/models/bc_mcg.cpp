/*
 * Builds the ghost-cell states of the multi-component gas at boundary faces and writes them into
 * the zone. The physics sits in functions of an environment, a face normal, the interior state and
 * the condition's state; kinds whose rule is shared with other gases pass a small adapter,
 * ghost_gas_t, that supplies the mixture's thermodynamics. Around them, the cell, state and batch
 * forms gather the inputs, bring each kind to one common signature, call it and turn its event
 * bits into warnings or a refusal. A ghost is stored only after its events have been settled, so a
 * refused face leaves the cell form's ghost cell as it was. Macros generate the named forms per
 * kind, and the selector at the end picks the batch kernel for a condition type and a fixed or
 * moving grid.
 */
#include "models/bc_mcg.h"

#include <cmath>
#include <cstdio>

#include "bc/bc_faces.h"
#include "bc/bc_ghosts.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "grid/movement.h"
#include "models/bc_mcg_dispatch.h"
#include "models/bc_mf.h"
#include "models/sys_mcg_cell.h"
#include "models/sys_mcg_kernels.h"
#include "models/sys_mcg_view.h"
#include "system/sys_uns_funcs.h"

namespace {

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double speed2(const bc_mcg_state_t& s) { return s.u * s.u + s.v * s.v + s.w * s.w; }
double normal_velocity(const bc_mcg_state_t& s, const double n[3]) { return s.u * n[0] + s.v * n[1] + s.w * n[2]; }

// Copies the scalars and the first ns mass fractions. Entries of Y from ns on keep whatever the
// target held, so no reader may go past ns.
void copy(std::uint32_t ns, const bc_mcg_state_t& from, bc_mcg_state_t* to)
{
  to->r = from.r, to->p = from.p, to->T = from.T;
  to->u = from.u, to->v = from.v, to->w = from.w;
  to->E = from.E, to->H = from.H, to->c = from.c;
  for (std::uint32_t s = 0; s < ns; ++s) to->Y[s] = from.Y[s];
}

// E, H and c once r, p, T, velocity and Y are set.
void complete_energies(const mcg_t* gas, double k, bc_mcg_state_t* s)
{
  // Needs r, p, T, velocity and Y in place. E is per unit mass and includes k, so a caller that
  // wants an energy without turbulence passes k = 0, as the adiabatic wall does for its face
  // state.
  s->E = mcg_e(gas, s->Y, s->T) + 0.5 * speed2(*s) + k;
  // H is built from the E just computed, so the two lines can't be swapped; k therefore enters H
  // as well.
  s->H = s->p / s->r + s->E;
  s->c = std::sqrt(mcg_gamma(gas, s->Y, s->T) * s->p / s->r);
}

// T first, from r, p, velocity and Y.
void complete_rp(const mcg_t* gas, double k, bc_mcg_state_t* s)
{
  // T has to come first because both the internal energy and gamma of the mixture are evaluated at
  // it. The gas constant is that of s->Y, so the composition must already be set too.
  s->T = s->p / (s->r * mcg_gas_constant(gas, s->Y));
  complete_energies(gas, k, s);
}

// The speed of sound of the interior from its own p, r and gamma(Y, T).
double sound_speed(const mcg_t* gas, const bc_mcg_state_t& s) { return std::sqrt(mcg_gamma(gas, s.Y, s.T) * s.p / s.r); }

// The velocity mirrored at the face, relative to the grid on moving faces;
// on a moving face E takes the new speed and keeps e and k.
void mirror(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i, bc_mcg_state_t* g)
{
  // Everything is taken from the interior first, and the lines below overwrite just what the
  // reflection changes; r, p, T, c and Y stay the interior's.
  copy(env.ns, i, g);
  double d = normal_velocity(i, n);
  // Only the velocity relative to the grid is reversed. With n = (1, 0, 0), u = 30 and a grid
  // speed of 10, d is 20 and the ghost gets 30 - 40 = -10; the mean of 30 and -10 is 10, so no gas
  // crosses the moving face. A null v_grid means a fixed face.
  if (env.v_grid) d -= dot(env.v_grid, n);
  g->u = i.u - 2.0 * d * n[0];
  g->v = i.v - 2.0 * d * n[1];
  g->w = i.w - 2.0 * d * n[2];
  // On a fixed face the reflection about a unit normal keeps the speed, so the copied E and H
  // still hold. On a moving face the speed changes: in the example above its square goes from 900
  // to 100, which lowers E by 400, and H must follow.
  if (env.v_grid) {
    g->E = i.E + 0.5 * (speed2(*g) - speed2(i));
    g->H = i.p / i.r + g->E;
  }
}

}  // namespace

// Turns p, T, velocity and Y into a full state. T and the gas constant divide here, so neither may
// be zero; the isothermal wall bounds both before it calls this.
void bc_mcg_complete_pT(const mcg_t* gas, double k, bc_mcg_state_t* s)
{
  s->r = s->p / (mcg_gas_constant(gas, s->Y) * s->T);
  complete_energies(gas, k, s);
}

namespace {

// The mixture as the shared ghosts see it (bc/bc_ghosts.h).
struct ghost_gas_t {
  using state_t = bc_mcg_state_t;
  // Held by reference: the adapter is meant to live no longer than the call it is built for, and
  // the environment must outlive it.
  const bc_mcg_env_t& env;
  // The :: is required, since inside the struct the plain name finds this member and hides the
  // free function.
  void copy(const state_t& from, state_t* to) const { ::copy(env.ns, from, to); }
  // Takes over the mass fractions alone. Gas constant, internal energy and gamma all depend on
  // them, so a state has to be completed after this, not before.
  void take_composition(const state_t& from, state_t* to) const
  {
    for (std::uint32_t s = 0; s < env.ns; ++s) to->Y[s] = from.Y[s];
  }
  void complete_pT(state_t* s) const { bc_mcg_complete_pT(env.gas, env.k, s); }
  const double* grid_velocity() const { return env.v_grid; }
  // Recomputes c from p, r and gamma(Y, T) instead of reading s.c, so the result follows the
  // state's present values even where its stored c does not.
  double sound_speed(const state_t& s) const { return ::sound_speed(env.gas, s); }

  // The stagnation inlet of the mixture, as a perfect gas of the reservoir's
  // gamma and R: the invariant |V_i| - 2 c_i/(gamma - 1) and the energy
  // T0 = T + V^2 (gamma - 1)/(2 gamma R), with V = Rm + 2 sqrt(gamma R T)/(gamma - 1),
  // as a x^2 + b x + q = 0 in x = sqrt(T).
  static bool stagnation_inflow(const state_t& i, const state_t& b, bc_stagnation_inflow_t* in)
  {
    // Here b is the reservoir: its p and T are the stagnation values. The unknown is x = sqrt(T)
    // because c is proportional to it, which makes the invariant linear and the energy equation
    // quadratic in x.
    const double p0 = b.p, T0 = b.T;
    // Both constants are recovered from the record's r, p, T and c, so they carry the reservoir's
    // mixture without reading Y. For p0 = 100000, T0 = 300, r = 1.1614 and c = 347.2 this gives
    // gamma = 1.4 and R = 287.
    const double gamma = b.r * b.c * b.c / p0, R = p0 / (T0 * b.r);
    const double g1 = gamma - 1.0, gR = gamma * R;
    const double Rm = std::sqrt(speed2(i)) - 2.0 * i.c / g1;
    // Substituting V into the energy equation gives 1 + 2/(gamma - 1) = (gamma + 1)/(gamma - 1) as
    // the factor of x^2, which is 6 for gamma = 1.4. The other two coefficients are the cross term
    // and the square of Rm, less T0.
    const double qa = (gamma + 1.0) / g1, qb = 2.0 * Rm / std::sqrt(gR), qq = g1 * Rm * Rm / (2.0 * gR) - T0;
    const double d = qb * qb - 4.0 * qa * qq;
    // Written as a negated comparison so that a NaN discriminant is turned away together with a
    // negative one. *in is then left unset, and the caller must go by the return value.
    if (!(d >= 0.0)) return false;
    const double root = std::sqrt(d);
    // The larger root is preferred. With gamma = 1.4, T0 = 300 and an interior at rest at 300, qb
    // = -173.2, qq = 1200 and root = 34.64: x = 207.8 / 12 = 17.32 gives T = 300 and V = 0, the
    // reservoir itself. The smaller root, 11.55, would give T = 133 and a supersonic speed.
    const double x = root - qb > 0.0 ? (root - qb) / (2.0 * qa) : -(root + qb) / (2.0 * qa);
    const double T = x * x, c = std::sqrt(gR * T);
    *in = {gamma, c, Rm + 2.0 * c / g1, T, R};
    return true;
  }
  // The expansion is that of the reservoir's gamma; the ghost, of the
  // reservoir's composition, is then completed as a mixture state (its own
  // gamma at T in c).
  void complete_stagnation(const bc_stagnation_inflow_t& in, state_t* g) const
  {
    // Expects p, T and velocity from the expansion and the composition already in g. The density
    // uses the reservoir's R from the record, while E, H and c are evaluated from g->Y at the
    // expanded T.
    g->r = g->p / (in.R * g->T);
    complete_energies(env.gas, env.k, g);
  }
  // The state used when no inflow solution is available. p, T, r and c are copied from the record,
  // but E is rebuilt so that it holds no kinetic energy and carries the interior's k; g->Y must
  // already hold the reservoir's composition, as mcg_e reads it.
  void reservoir_at_rest(const state_t& b, state_t* g) const
  {
    g->p = b.p, g->T = b.T, g->r = b.r;
    g->u = g->v = g->w = 0.0;
    g->E = mcg_e(env.gas, g->Y, b.T) + env.k;
    g->H = b.p / b.r + g->E;
    g->c = b.c;
  }
};

}  // namespace

namespace {

// The isothermal no-slip ghost: the interior's pressure, the velocity and
// the composition reflected through the wall's (2 V_f - V_i; 2 Y_w - Y_i or
// the interior's Y), the temperature 2 T_w - T_i floored at 0.1 T_w, and r,
// E (with the interior's k), H and c of the mixture at that state. A
// reflected composition whose gas constant is not positive takes the wall's.
unsigned isothermal_noslip_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                                 bool species_given, const double V_f[3], bc_mcg_state_t* g)
{
  const std::uint32_t ns = env.ns;
  unsigned events = BC_MCG_EVENT_NONE;
  // The floor scales with the wall temperature, so it stays positive for any positive T_w. For T_w
  // = 300 it is 30.
  const double T_w = b.T, floor = 0.1 * T_w;
  g->T = 2.0 * T_w - i.T;
  // A wall at 300 under an interior at 700 would reflect to -100, which has no density or sound
  // speed; the ghost gets 30 and the event is recorded. Once floored, the face mean is no longer
  // T_w. The negated test also catches a NaN temperature.
  if (!(g->T >= floor)) {
    g->T = floor;
    events |= BC_MCG_EVENT_WALL_FLOOR;
  }
  // The pressure is carried over unchanged, and the density follows later from it and the ghost's
  // temperature. That keeps r positive for a hot wall, where reflecting the density itself could
  // turn it negative.
  g->p = i.p;
  g->u = 2.0 * V_f[0] - i.u, g->v = 2.0 * V_f[1] - i.v, g->w = 2.0 * V_f[2] - i.w;
  // Reflected fractions still sum to one when both inputs do, but a single one may leave [0, 1]: a
  // wall value of 0 over an interior 0.1 gives -0.1.
  for (std::uint32_t s = 0; s < ns; ++s) g->Y[s] = species_given ? 2.0 * b.Y[s] - i.Y[s] : i.Y[s];
  // The density divides by this gas constant, so a zero, negative or NaN value can't be let
  // through. The whole composition is replaced rather than the offending species, since mixing the
  // two sets would break their sum.
  if (species_given && !(mcg_gas_constant(env.gas, g->Y) > 0.0)) {
    for (std::uint32_t s = 0; s < ns; ++s) g->Y[s] = b.Y[s];
    events |= BC_MCG_EVENT_WALL_COMPOSITION;
  }
  // Must stay last: it reads the final T, p, velocity and Y, including any value replaced above.
  bc_mcg_complete_pT(env.gas, env.k, g);
  return events;
}

}  // namespace

// ---- walls ------------------------------------------------------------------------

unsigned bc_mcg_noslip_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                             bool temperature_given, bool species_given, bc_mcg_state_t* g)
{
  // Two different constructions meet here. With a wall temperature the ghost is completed as a gas
  // state from p and T; without one, a face state F is built and every value, r, E, H and c
  // included, is reflected linearly through it.
  const std::uint32_t ns = env.ns;
  const auto reflect = [](double face, double interior) { return 2.0 * face - interior; };
  const double* vg = env.v_grid;
  const double V_f[3] = {vg ? vg[0] : 0.0, vg ? vg[1] : 0.0, vg ? vg[2] : 0.0};
  // Leaves before the linear reflection. At a wall three times as hot as the gas, the face density
  // would be r/3 and its reflection 2r/3 - r = -r/3, so this case needs the other route.
  if (temperature_given) return isothermal_noslip_ghost(env, i, b, species_given, V_f, g);
  // F is the state at the wall itself: interior p and T, the wall's velocity, and the wall's or
  // the interior's composition. It is not initialised, so every member used in the reflection has
  // to be set here or by the completion.
  bc_mcg_state_t F;
  F.p = i.p;
  F.T = i.T;
  F.u = V_f[0], F.v = V_f[1], F.w = V_f[2];
  for (std::uint32_t s = 0; s < ns; ++s) F.Y[s] = species_given ? b.Y[s] : i.Y[s];
  // k is passed as zero, so the face energy holds no turbulent part and the reflection drives the
  // face mean of E to that value. On a fixed wall with e = 200000 and an interior speed of 100 and
  // no k, the interior E is 205000, the face's 200000 and the ghost's 195000.
  bc_mcg_complete_pT(env.gas, 0.0, &F);
  g->r = reflect(F.r, i.r), g->p = reflect(F.p, i.p), g->T = reflect(F.T, i.T);
  g->u = reflect(F.u, i.u), g->v = reflect(F.v, i.v), g->w = reflect(F.w, i.w);
  g->E = reflect(F.E, i.E), g->H = reflect(F.H, i.H), g->c = reflect(F.c, i.c);
  for (std::uint32_t s = 0; s < ns; ++s) g->Y[s] = reflect(F.Y[s], i.Y[s]);
  return BC_MCG_EVENT_NONE;
}

// Takes no BC state: an impermeable face is fully determined by the interior, the normal and the
// grid velocity. It shares the mirror with the symmetry ghost, so a change there affects both.
unsigned bc_mcg_impermeable_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                                  bc_mcg_state_t* g)
{
  mirror(env, n, i, g);
  return BC_MCG_EVENT_NONE;
}

// ---- Riemann and Turkel -----------------------------------------------------------

unsigned bc_mcg_riemann_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                              const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  // The shared classification compares the interior and BC states at the face and names a side.
  // Just the two sides that amount to a plain copy are served; in the refused case g is not
  // written, so the caller must check the event before using it.
  switch (bc_far_field_side(ghost_gas_t{env}, n, i, b, env.c_ref)) {
    case bc_far_side_e::copy_interior: copy(env.ns, i, g); return BC_MCG_EVENT_NONE;
    case bc_far_side_e::copy_bc: copy(env.ns, b, g); return BC_MCG_EVENT_NONE;
    default: return BC_MCG_EVENT_UNSUPPORTED;  // subsonic faces have no ghost for this gas
  }
}

unsigned bc_mcg_turkel_outlet_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                                    bc_mcg_state_t* g)
{
  g->u = i.u, g->v = i.v, g->w = i.w;
  g->p = b.p;
  // A linearised isentropic step, dr = dp / c^2, with the record's c. For r = 1.2, c = 340 and a
  // pressure drop of 10000 it gives 1.2 - 0.0865 = 1.1135; the result stays positive up to a drop
  // of about 138700.
  g->r = i.r + (b.p - i.p) / (b.c * b.c);
  if (!(g->r > 0.0)) {
    // A pressure drop larger than what the linear relation spans (r_i B.c^2):
    // the isentrope it approximates.
    g->r = i.r * std::pow(b.p / i.p, 1.0 / mcg_gamma(env.gas, i.Y, i.T));
  }
  for (std::uint32_t s = 0; s < env.ns; ++s) g->Y[s] = i.Y[s];
  // Follows the composition loop because the temperature is derived from p, r and the gas constant
  // of g->Y. The interior's T is not carried over.
  complete_rp(env.gas, env.k, g);
  return BC_MCG_EVENT_NONE;
}

unsigned bc_mcg_turkel_inlet_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                                   bc_mcg_state_t* g)
{
  g->r = b.r;
  g->u = b.u, g->v = b.v, g->w = b.w;
  // Scales the interior's p/r, which is R T, to the prescribed density. With equal compositions
  // the ghost's temperature is therefore the interior's; with different ones it is the interior's
  // R T divided by the gas constant of b.Y.
  g->p = (i.p / i.r) * b.r;
  for (std::uint32_t s = 0; s < env.ns; ++s) g->Y[s] = b.Y[s];
  complete_rp(env.gas, env.k, g);
  return BC_MCG_EVENT_NONE;
}

// Applies the same side test as the Riemann ghost, but here the subsonic sides have a ghost: the
// outlet keeps the interior's velocity and composition, the inlet takes those of the record.
unsigned bc_mcg_turkel_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                             const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  switch (bc_far_field_side(ghost_gas_t{env}, n, i, b, env.c_ref)) {
    case bc_far_side_e::copy_interior: copy(env.ns, i, g); return BC_MCG_EVENT_NONE;
    case bc_far_side_e::outlet: return bc_mcg_turkel_outlet_ghost(env, i, b, g);
    case bc_far_side_e::inlet: return bc_mcg_turkel_inlet_ghost(env, i, b, g);
    case bc_far_side_e::copy_bc: copy(env.ns, b, g); return BC_MCG_EVENT_NONE;
  }
  return BC_MCG_EVENT_NONE;
}

// ---- inlet, outlet, in-out --------------------------------------------------------

unsigned bc_mcg_outlet_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                             const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  // The outlet, inlet and in-out rules live in the shared functions and reach this gas through the
  // adapter alone; a change to its sound speed or completion therefore alters all three.
  bc_outlet_ghost(ghost_gas_t{env}, n, i, b, g);
  return BC_MCG_EVENT_NONE;
}

unsigned bc_mcg_inlet_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                            const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  bc_inlet_ghost(ghost_gas_t{env}, n, i, b, g);
  return BC_MCG_EVENT_NONE;
}

unsigned bc_mcg_inout_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                            const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  bc_inout_ghost(ghost_gas_t{env}, n, i, b, g);
  return BC_MCG_EVENT_NONE;
}

// ---- fixed, stagnation inlet, symmetry, extrapolation -----------------------------

unsigned bc_mcg_fixed_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  // The record is taken whole, energy included, so the interior's k plays no part in this ghost.
  copy(env.ns, b, g);
  return BC_MCG_EVENT_NONE;
}

unsigned bc_mcg_stagnation_inlet_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                                       const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  // The ghost takes the reservoir's composition, inflow or rest.
  for (std::uint32_t s = 0; s < env.ns; ++s) g->Y[s] = b.Y[s];
  // The composition has to be in g before this call, since both completions in the adapter
  // evaluate the energy from g->Y. The returned bits are passed on unchanged as events of this
  // gas, which relies on the two enumerations agreeing on the rest bit.
  return bc_stagnation_inlet_ghost(ghost_gas_t{env}, n, i, b, g);
}

unsigned bc_mcg_symmetry_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                               bc_mcg_state_t* g)
{
  mirror(env, n, i, g);
  return BC_MCG_EVENT_NONE;
}

unsigned bc_mcg_extrap_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& i, bc_mcg_state_t* g)
{
  copy(env.ns, i, g);
  return BC_MCG_EVENT_NONE;
}

void bc_mcg_idealgas_mirror_state(std::uint32_t ns, const double n[3], const bc_mcg_state_t& i, bc_mcg_state_t* g)
{
  // A null gas is enough because mirror reads just ns and the grid velocity from the environment,
  // and with no grid velocity it also leaves E and H as copied.
  mirror(bc_mcg_env_t{nullptr, ns, 0.0, nullptr, 0.0}, n, i, g);
}

// ---- the zone forms ---------------------------------------------------------------------

namespace {

// The stagnation ghost returns the shared function's warning bits as its own events without
// translating them; if the two values drifted apart, the wrong correction would be reported.
static_assert(static_cast<unsigned>(BC_MCG_EVENT_STAGNATION_REST) == static_cast<unsigned>(BC_WARNING_STAGNATION_REST));

// What decides a wall's ghost besides the states: the condition's flags.
struct wall_flags_t {
  bool temperature_given;
  bool species_given;
};

wall_flags_t flags_of(std::uint32_t condition)
{
  // An index outside the condition list counts as having neither flag, so a form that goes by the
  // flags treats such a wall as adiabatic with the interior's composition.
  if (condition >= bc_count()) return {false, false};
  const bc_param_t& p = bc_get(condition)->param;
  return {p.T.given != 0, p.species_given != 0};
}

// The zone's arrays of the multi-component state, read once per call or batch.
struct cells_t {
  mcg_view_t v;
  zone_field_t k;  // turbulent kinetic energy per unit mass (null without k-omega)
  zone_cell_geometry_t geometry;

  static cells_t of(const zone_worker_t* w)
  {
    return {mcg_view_t::of(w), w->pack->cell[MCG_CELL_K], zone_cell_geometry(w->zone)};
  }
  // Tests the state view alone. A missing k field does not make the zone unusable, as tke then
  // gives zero.
  explicit operator bool() const { return static_cast<bool>(v); }
  double tke(std::uint32_t c) const { return k ? k[c] : 0.0; }

  // Fills r, the expanded values and ns mass fractions, which is all the ghosts read, so the
  // target may be uninitialised.
  void load(std::uint32_t c, bc_mcg_state_t* s) const
  {
    s->r = v.rho[c];
    s->p = v.x[MCG_X_P][c], s->T = v.x[MCG_X_T][c];
    s->u = v.x[MCG_X_U][c], s->v = v.x[MCG_X_V][c], s->w = v.x[MCG_X_W][c];
    s->E = v.x[MCG_X_E][c], s->H = v.x[MCG_X_H][c], s->c = v.x[MCG_X_C][c];
    for (std::uint32_t k_ = 0; k_ < v.ns; ++k_) s->Y[k_] = v.Y[k_][c];
  }
  // The ghost's expanded values and its conserved set with its own values.
  void store(std::uint32_t g, const bc_mcg_state_t& s) const
  {
    v.rho[g] = s.r;
    v.x[MCG_X_P][g] = s.p, v.x[MCG_X_T][g] = s.T;
    v.x[MCG_X_U][g] = s.u, v.x[MCG_X_V][g] = s.v, v.x[MCG_X_W][g] = s.w;
    v.x[MCG_X_E][g] = s.E, v.x[MCG_X_H][g] = s.H, v.x[MCG_X_C][g] = s.c;
    double* q = v.q.of(g);
    // The conserved set starts with momentum and energy; the total density has no entry of its own
    // here and goes to v.rho above. The species entries are partial densities, so r = 1.2 and Y =
    // 0.25 store 0.3, and together they add up to r when the fractions sum to one.
    q[0] = s.r * s.u, q[1] = s.r * s.v, q[2] = s.r * s.w, q[3] = s.r * s.E;
    for (std::uint32_t k_ = 0; k_ < v.ns; ++k_) {
      v.Y[k_][g] = s.Y[k_];
      q[MCG_Q_SPECIES + k_] = s.r * s.Y[k_];
    }
  }
  // Uses the point halfway between the two cell centres as the place where the face's grid
  // velocity is taken.
  void midpoint_grid_velocity(const zone_worker_t* w, std::uint32_t a, std::uint32_t b, double out[3]) const
  {
    grid_velocity_between(w, geometry.of(a) + ZONE_CELL_X, geometry.of(b) + ZONE_CELL_X, out);
  }
  static void grid_velocity_between(const zone_worker_t* w, const double a[3], const double b[3], double out[3])
  {
    // Cleared first because callers may pass uninitialised storage and the next line can return
    // early: without a cluster the grid counts as being at rest.
    out[0] = out[1] = out[2] = 0.0;
    if (!w->cluster) return;
    const double m[3] = {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])};
    movement_grid_velocity(m, &w->cluster->movement, out);
  }
};

// What the ghosts of a condition read of it: its BC state and its flags.
struct bound_condition_t {
  bc_mcg_state_t B;
  wall_flags_t flags;
};

// The reference speed of sound is read from the global free stream at every call, so it is not
// frozen at set-up. A null v_grid selects the fixed-grid branches of the ghosts, whereas a zero
// vector would still take the moving ones.
bc_mcg_env_t env_of(const mcg_t* gas, const double* v_grid, double k)
{
  return {gas, gas->ns, g_freestream.c, v_grid, k};
}

// The ghost of a kind in one form: the states, the environment and the
// wall flags of the condition.
using ghost_f = unsigned (*)(const bc_mcg_env_t&, const double n[3], const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                             wall_flags_t flags, bc_mcg_state_t* g);

// Reports a ghost the gas does not support: message 12 naming the kernel.
int unsupported(const char* kernel)
{
  char text[160];
  std::snprintf(text, sizeof text, "%s (bc_mcg): no ghost state of this kind for the multi-component gas", kernel);
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, text);
  return 0;
}

// The events of a ghost: 0 when it is unsupported, the corrections reported.
int settle(const char* kernel, std::uint32_t condition, unsigned events)
{
  // A refusal takes precedence over corrections: the return is 0 and no warning is issued for a
  // ghost that will not be used. Corrections are reported against the condition and still count as
  // success.
  if (events & BC_MCG_EVENT_UNSUPPORTED) return unsupported(kernel);
  if (events != BC_MCG_EVENT_NONE) bc_warn_once(condition, events);
  return 1;
}

std::uint32_t condition_of_context(const zone_worker_t* w)
{
  // Without a zone there is no face to look up, and the limit value stands for no condition;
  // flags_of is then relied on to turn it into cleared flags.
  return w->zone ? bc_mf_condition_of_face(w->zone, w->face) : BC_INDEX_LIMIT;
}

// The single-face form on zone cells: load the interior, evaluate, settle the events, then store.
// Returns 0 when the zone lacks the mixture's state or the ghost is refused.
template <ghost_f Ghost, bool Moving>
int cell_form(const char* kernel, zone_worker_t* w, const double n[3], std::uint32_t interior, std::uint32_t ghost,
              const bc_mcg_state_t* bc)
{
  const cells_t z = cells_t::of(w);
  if (!z) return 0;
  bc_mcg_state_t I{}, G{};
  z.load(interior, &I);
  // Records the pair in the worker's context; the state forms take their turbulent kinetic energy
  // from kernel_cell_0.
  w->kernel_cell_0 = interior;
  w->kernel_cell_1 = ghost;
  double v_g[3] = {0.0, 0.0, 0.0};
  if constexpr (Moving) z.midpoint_grid_velocity(w, interior, ghost, v_g);
  const std::uint32_t condition = condition_of_context(w);
  // Stands in when the caller has no BC state. It is all zeros, so it suits the kinds that do not
  // read b, such as symmetry or the adiabatic wall without species; a kind that divides by b's
  // values needs a real one.
  static const bc_mcg_state_t kNone{};
  const unsigned events =
      Ghost(env_of(z.v.gas, Moving ? v_g : nullptr, z.tke(interior)), n, I, bc ? *bc : kNone, flags_of(condition), &G);
  // Returning before the store keeps an unwritten G from overwriting the ghost cell.
  if (!settle(kernel, condition, events)) return 0;
  z.store(ghost, G);
  return 1;
}

// The state forms read k of the context's cell_0 where the zone has it.
double context_tke(const zone_worker_t* w)
{
  // Both the zone and its pack are needed to reach k; a bare context yields zero, as does a zone
  // without the k field.
  if (!w->zone || !w->pack) return 0.0;
  const zone_field_t k = w->pack->cell[MCG_CELL_K];
  return k ? k[w->kernel_cell_0] : 0.0;
}

// Works on states handed in by the caller, so it touches no cell values of the zone and writes the
// result straight to *ghost. On failure the content of *ghost must not be used.
template <ghost_f Ghost>
int state_form(const char* kernel, zone_worker_t* w, const double n[3], const bc_mcg_state_t* interior,
               bc_mcg_state_t* ghost, const bc_mcg_state_t* bc, const double* v_g)
{
  // Takes the gas from the global list instead of a zone's view, which lets this form run in a
  // context that has no zone.
  const mcg_t* gas = mcg_get(0);
  if (!gas) return 0;
  const std::uint32_t condition = condition_of_context(w);
  static const bc_mcg_state_t kNone{};
  return settle(kernel, condition,
                Ghost(env_of(gas, v_g, context_tke(w)), n, *interior, bc ? *bc : kNone, flags_of(condition), ghost));
}

// The zone as the batch kernels see it (bc_ghost_faces in bc/bc_faces.h).
struct ghost_cells_t {
  using state_t = bc_mcg_state_t;
  cells_t z;
  const zone_worker_t* w;

  static ghost_cells_t of(const zone_worker_t* w) { return {cells_t::of(w), w}; }
  explicit operator bool() const { return static_cast<bool>(z); }
  // Gathers what depends on the condition and not on the face, so one bound value can serve many
  // faces. Without a record the BC state stays zero while the flags are still read.
  bound_condition_t bind(std::uint32_t condition, const double* record) const
  {
    bound_condition_t c{bc_mcg_state_t{}, flags_of(condition)};
    if (record) bc_mcg_state_of_record(record, z.v.ns, &c.B);
    return c;
  }
  template <ghost_f Ghost, bool Moving>
  unsigned ghost(const bound_condition_t& c, const bc_face_side_t& s, bc_mcg_state_t* g) const
  {
    // Left uninitialised because load sets every member the ghosts read. The batch path differs
    // from cell_form in that the condition is already bound and the events go back to the caller
    // instead of being settled here.
    bc_mcg_state_t I;
    z.load(s.interior, &I);
    double v_g[3] = {0.0, 0.0, 0.0};
    if constexpr (Moving) z.midpoint_grid_velocity(w, s.interior, s.ghost, v_g);
    return Ghost(env_of(z.v.gas, Moving ? v_g : nullptr, z.tke(s.interior)), s.n, I, c.B, c.flags, g);
  }
  void store(std::uint32_t ghost, const bc_mcg_state_t& g) const { z.store(ghost, g); }
  // Qualified for the same reason as the adapter's copy: the plain name would find this member and
  // call itself.
  static int unsupported(const char* kernel) { return ::unsupported(kernel); }
};

// ---- the kinds in the common form --------------------------------------------------------

template <int TemperatureGiven, int SpeciesGiven>
unsigned noslip(const bc_mcg_env_t& e, const double[3], const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                wall_flags_t flags, bc_mcg_state_t* g)
{
  // -1: the condition's flag.
  const bool t = TemperatureGiven < 0 ? flags.temperature_given : TemperatureGiven != 0;
  // A value of 0 or 1 fixes the answer when the form is instantiated: noslip<1, 0> is isothermal
  // with the interior's composition whatever the condition says, while noslip<-1, -1> follows the
  // flags at run time.
  const bool y = SpeciesGiven < 0 ? flags.species_given : SpeciesGiven != 0;
  return bc_mcg_noslip_ghost(e, i, b, t, y, g);
}
template <int TemperatureGiven>
unsigned impermeable(const bc_mcg_env_t& e, const double n[3], const bc_mcg_state_t& i, const bc_mcg_state_t&,
                     wall_flags_t flags, bc_mcg_state_t* g)
{
  const bool t = TemperatureGiven < 0 ? flags.temperature_given : TemperatureGiven != 0;
  // With parameter 1 this refuses every face, with 0 none, and with -1 exactly those whose
  // condition gives a temperature.
  if (t) return BC_MCG_EVENT_UNSUPPORTED;  // a slip wall has no temperature of its own here
  return bc_mcg_impermeable_ghost(e, n, i, g);
}
unsigned riemann(const bc_mcg_env_t& e, const double n[3], const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                 wall_flags_t, bc_mcg_state_t* g)
{
  return bc_mcg_riemann_ghost(e, n, i, b, g);
}
unsigned never(const bc_mcg_env_t&, const double[3], const bc_mcg_state_t&, const bc_mcg_state_t&, wall_flags_t,
               bc_mcg_state_t*)
{
  return BC_MCG_EVENT_UNSUPPORTED;  // riemann.outlet and riemann.inlet: subsonic faces only
}
unsigned turkel(const bc_mcg_env_t& e, const double n[3], const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                wall_flags_t, bc_mcg_state_t* g)
{
  return bc_mcg_turkel_ghost(e, n, i, b, g);
}
unsigned turkel_outlet(const bc_mcg_env_t& e, const double[3], const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                       wall_flags_t, bc_mcg_state_t* g)
{
  return bc_mcg_turkel_outlet_ghost(e, i, b, g);
}
unsigned turkel_inlet(const bc_mcg_env_t& e, const double[3], const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                      wall_flags_t, bc_mcg_state_t* g)
{
  return bc_mcg_turkel_inlet_ghost(e, i, b, g);
}
unsigned outlet(const bc_mcg_env_t& e, const double n[3], const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                wall_flags_t, bc_mcg_state_t* g)
{
  return bc_mcg_outlet_ghost(e, n, i, b, g);
}
unsigned inlet(const bc_mcg_env_t& e, const double n[3], const bc_mcg_state_t& i, const bc_mcg_state_t& b,
               wall_flags_t, bc_mcg_state_t* g)
{
  return bc_mcg_inlet_ghost(e, n, i, b, g);
}
unsigned inout(const bc_mcg_env_t& e, const double n[3], const bc_mcg_state_t& i, const bc_mcg_state_t& b,
               wall_flags_t, bc_mcg_state_t* g)
{
  return bc_mcg_inout_ghost(e, n, i, b, g);
}
unsigned fixed(const bc_mcg_env_t& e, const double[3], const bc_mcg_state_t&, const bc_mcg_state_t& b, wall_flags_t,
               bc_mcg_state_t* g)
{
  return bc_mcg_fixed_ghost(e, b, g);
}
unsigned stagnation_inlet(const bc_mcg_env_t& e, const double n[3], const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                          wall_flags_t, bc_mcg_state_t* g)
{
  return bc_mcg_stagnation_inlet_ghost(e, n, i, b, g);
}
unsigned symmetry(const bc_mcg_env_t& e, const double n[3], const bc_mcg_state_t& i, const bc_mcg_state_t&,
                  wall_flags_t, bc_mcg_state_t* g)
{
  return bc_mcg_symmetry_ghost(e, n, i, g);
}
unsigned extrap(const bc_mcg_env_t& e, const double[3], const bc_mcg_state_t& i, const bc_mcg_state_t&, wall_flags_t,
                bc_mcg_state_t* g)
{
  return bc_mcg_extrap_ghost(e, i, g);
}

}  // namespace

// Forms named kernel_ (cell), kernel_dof_ (moving cell), kernel_state and
// kernel_dof_state; the unsupported ones report under the cell form's name.
#define BC_MCG_DEFINE_FORMS(kind, ghost)                                                                           \
  int bc_mcg_idealgas_##kind##_(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g,            \
                                const bc_mcg_state_t* bc)                                                          \
  {                                                                                                                \
    return cell_form<ghost, false>("bc_mcg_idealgas_" #kind "_", w, n, i, g, bc);                                  \
  }                                                                                                                \
  int bc_mcg_idealgas_##kind##_dof_(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g,        \
                                    const bc_mcg_state_t* bc)                                                      \
  {                                                                                                                \
    return cell_form<ghost, true>("bc_mcg_idealgas_" #kind "_dof_", w, n, i, g, bc);                               \
  }                                                                                                                \
  int bc_mcg_idealgas_##kind##_state(zone_worker_t* w, const double n[3], const bc_mcg_state_t* i,                \
                                     bc_mcg_state_t* g, const bc_mcg_state_t* bc)                                  \
  {                                                                                                                \
    return state_form<ghost>("bc_mcg_idealgas_" #kind "_", w, n, i, g, bc, nullptr);                               \
  }                                                                                                                \
  int bc_mcg_idealgas_##kind##_dof_state(zone_worker_t* w, const double n[3], const bc_mcg_state_t* i,            \
                                         bc_mcg_state_t* g, const bc_mcg_state_t* bc, const double a[3],           \
                                         const double b[3])                                                        \
  {                                                                                                                \
    double v_g[3];                                                                                                 \
    cells_t::grid_velocity_between(w, a, b, v_g);                                                                  \
    return state_form<ghost>("bc_mcg_idealgas_" #kind "_dof_", w, n, i, g, bc, v_g);                               \
  }
// Generates the batch pair of a kind. The string passed along is the name of the matching cell
// form, so a refusal reads the same from either path; the flag in the middle selects whether the
// grid velocity is evaluated per face.
#define BC_MCG_DEFINE_FACES(family, ghost)                                                            \
  success_t bc_mcg_##family##_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)       \
  {                                                                                                   \
    return bc_ghost_faces<ghost_cells_t, ghost, false>(w, first, count, "bc_mcg_idealgas_" #family "_"); \
  }                                                                                                   \
  success_t bc_mcg_##family##_dof_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)   \
  {                                                                                                   \
    return bc_ghost_faces<ghost_cells_t, ghost, true>(w, first, count, "bc_mcg_idealgas_" #family "_dof_"); \
  }
#define BC_MCG_DEFINE_KIND(kind, ghost) BC_MCG_DEFINE_FORMS(kind, ghost) BC_MCG_DEFINE_FACES(kind, ghost)

// The parentheses keep the comma inside noslip<0, 0> from splitting the macro argument. The walls
// have one set of named forms per flag combination but a single batch family each, hence the
// separate FORMS and FACES lines instead of KIND.
BC_MCG_DEFINE_FORMS(noslip_adiabatic, (noslip<0, 0>))
BC_MCG_DEFINE_FORMS(noslip_isothermic, (noslip<1, 0>))
BC_MCG_DEFINE_FORMS(noslip_adiabatic_species, (noslip<0, 1>))
BC_MCG_DEFINE_FORMS(noslip_isothermic_species, (noslip<1, 1>))
BC_MCG_DEFINE_FORMS(impermeable_adiabatic, impermeable<0>)
BC_MCG_DEFINE_FORMS(impermeable_isothermic, impermeable<1>)
BC_MCG_DEFINE_FACES(noslip, (noslip<-1, -1>))
BC_MCG_DEFINE_FACES(impermeable, impermeable<-1>)
BC_MCG_DEFINE_KIND(riemann, riemann)
BC_MCG_DEFINE_KIND(riemann_outlet, never)
BC_MCG_DEFINE_KIND(riemann_inlet, never)
BC_MCG_DEFINE_KIND(turkel, turkel)
BC_MCG_DEFINE_KIND(turkel_outlet, turkel_outlet)
BC_MCG_DEFINE_KIND(turkel_inlet, turkel_inlet)
BC_MCG_DEFINE_KIND(outlet, outlet)
BC_MCG_DEFINE_KIND(inlet, inlet)
BC_MCG_DEFINE_KIND(inout, inout)
BC_MCG_DEFINE_KIND(fixed, fixed)
BC_MCG_DEFINE_KIND(stagnation_inlet, stagnation_inlet)
BC_MCG_DEFINE_KIND(symmetry, symmetry)
BC_MCG_DEFINE_KIND(extrap, extrap)
#undef BC_MCG_DEFINE_KIND
#undef BC_MCG_DEFINE_FACES
#undef BC_MCG_DEFINE_FORMS

const bc_mcg_wall_entry_t g_bc_mcg_table[24] = {
    {bc_mcg_idealgas_noslip_adiabatic_, nullptr, nullptr},
    {bc_mcg_idealgas_noslip_isothermic_, nullptr, nullptr},
    {bc_mcg_idealgas_noslip_adiabatic_species_, nullptr, nullptr},
    {bc_mcg_idealgas_noslip_isothermic_species_, nullptr, nullptr},
    {nullptr, bc_mcg_idealgas_noslip_adiabatic_state, nullptr},
    {nullptr, bc_mcg_idealgas_noslip_isothermic_state, nullptr},
    {nullptr, bc_mcg_idealgas_noslip_adiabatic_species_state, nullptr},
    {nullptr, bc_mcg_idealgas_noslip_isothermic_species_state, nullptr},
    {bc_mcg_idealgas_noslip_adiabatic_dof_, nullptr, nullptr},
    {bc_mcg_idealgas_noslip_isothermic_dof_, nullptr, nullptr},
    {bc_mcg_idealgas_noslip_adiabatic_species_dof_, nullptr, nullptr},
    {bc_mcg_idealgas_noslip_isothermic_species_dof_, nullptr, nullptr},
    {nullptr, nullptr, bc_mcg_idealgas_noslip_adiabatic_dof_state},
    {nullptr, nullptr, bc_mcg_idealgas_noslip_isothermic_dof_state},
    {nullptr, nullptr, bc_mcg_idealgas_noslip_adiabatic_species_dof_state},
    {nullptr, nullptr, bc_mcg_idealgas_noslip_isothermic_species_dof_state},
    {bc_mcg_idealgas_impermeable_adiabatic_, nullptr, nullptr},
    {bc_mcg_idealgas_impermeable_isothermic_, nullptr, nullptr},
    {nullptr, bc_mcg_idealgas_impermeable_adiabatic_state, nullptr},
    {nullptr, bc_mcg_idealgas_impermeable_isothermic_state, nullptr},
    {bc_mcg_idealgas_impermeable_adiabatic_dof_, nullptr, nullptr},
    {bc_mcg_idealgas_impermeable_isothermic_dof_, nullptr, nullptr},
    {nullptr, nullptr, bc_mcg_idealgas_impermeable_adiabatic_dof_state},
    {nullptr, nullptr, bc_mcg_idealgas_impermeable_isothermic_dof_state},
};

// Reads a record laid out with the same slots as a zone cell. Just the expanded values are used,
// and Y from ns on is not touched, so the caller should start from a cleared state if it may look
// further.
void bc_mcg_state_of_record(const double* record, std::uint32_t ns, bc_mcg_state_t* s)
{
  s->r = record[MCG_CELL_RHO];
  s->p = record[MCG_CELL_P + MCG_X_P], s->T = record[MCG_CELL_P + MCG_X_T];
  s->u = record[MCG_CELL_P + MCG_X_U], s->v = record[MCG_CELL_P + MCG_X_V], s->w = record[MCG_CELL_P + MCG_X_W];
  s->E = record[MCG_CELL_P + MCG_X_E], s->H = record[MCG_CELL_P + MCG_X_H], s->c = record[MCG_CELL_P + MCG_X_C];
  for (std::uint32_t k = 0; k < ns; ++k) s->Y[k] = record[MCG_CELL_Y + k];
}

namespace {

// A moving wall-function wall takes the moving no-slip ghost, a moving
// outlet the outlet rule, the moving Riemann and Turkel outlets and inlets
// the full Riemann and Turkel ghosts (relative to the grid).
constexpr bc_ghost_kernels_t kGhosts{{
    bc_ghost_choice(bc_mcg_noslip_faces, bc_mcg_noslip_dof_faces),
    bc_ghost_choice(bc_mcg_impermeable_faces, bc_mcg_impermeable_dof_faces),
    bc_ghost_choice(bc_mcg_riemann_faces, bc_mcg_riemann_dof_faces),
    bc_ghost_choice(bc_mcg_riemann_outlet_faces, bc_mcg_riemann_dof_faces),
    bc_ghost_choice(bc_mcg_riemann_inlet_faces, bc_mcg_riemann_dof_faces),
    bc_ghost_choice(bc_mcg_turkel_faces, bc_mcg_turkel_dof_faces),
    bc_ghost_choice(bc_mcg_turkel_outlet_faces, bc_mcg_turkel_dof_faces),
    bc_ghost_choice(bc_mcg_turkel_inlet_faces, bc_mcg_turkel_dof_faces),
    bc_ghost_choice(bc_mcg_inout_faces, bc_mcg_inout_dof_faces),
    bc_ghost_choice(bc_mcg_outlet_faces, bc_mcg_outlet_faces),
    bc_ghost_choice(bc_mcg_inlet_faces, bc_mcg_inlet_dof_faces),
    bc_ghost_choice(bc_mcg_fixed_faces, bc_mcg_fixed_dof_faces),
    bc_ghost_choice(bc_mcg_stagnation_inlet_faces, bc_mcg_stagnation_inlet_dof_faces),
    bc_ghost_choice(bc_mcg_symmetry_faces, bc_mcg_symmetry_dof_faces),
    bc_ghost_choice(bc_mcg_extrap_faces, bc_mcg_extrap_dof_faces),
}};

}  // namespace

// Refuses before the table is consulted, as BC_GHOST_KINDS marks a type with no ghost kind. A
// kernel being returned does not mean that every face is served: the Riemann kernels and the
// impermeable wall with a temperature still refuse at run time.
zone_kernel_f bc_mcg_faces_kernel(std::int32_t type, bool moving)
{
  // Overset and connector faces have no ghost of this gas.
  if (bc_ghost_kind_of(type) == BC_GHOST_KINDS) return SYS_UNS_UNSUPPORTED;
  // The walls read the condition's temperature and composition flags per
  // run of faces: one kernel for both.
  return bc_ghost_faces_kernel(kGhosts, type, false, moving);
}
