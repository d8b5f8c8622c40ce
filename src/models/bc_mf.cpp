/*
 * Fills the ghost cell behind a boundary face from the interior state, the condition's prescribed
 * state, the face normal and, on a moving grid, the grid velocity. Ghost functions of one
 * signature hold the physics; a macro wraps them in single-face forms and in batch kernels that
 * load the interior, call the function and store the ghost. A null grid velocity means a fixed
 * grid throughout. Corrections come back as events and are reported by the wrappers. The response
 * functions give derivatives of the outlet, inlet and in-out ghosts, so each must change together
 * with its ghost.
 */
#include "models/bc_mf.h"

#include "bc/bc_faces.h"
#include "bc/bc_ghosts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "system/sys_uns_flags.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

namespace {

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double speed2(const bc_mf_state_t& s) { return s.u * s.u + s.v * s.v + s.w * s.w; }

// r, E, H and c of a ghost from its pressure, temperature and velocity.
void complete_from_pT(const eos_t* eos, bc_mf_state_t* g)
{
  // The order matters: E needs the new density, and H needs both density and E. Pressure,
  // temperature and velocity must be in g before the call.
  g->r = eos->r(eos, g->p, g->T);
  g->E = eos->e(eos, g->r, g->p, g->T, speed2(*g), 0.0);
  g->H = eos->h_rpe(eos, g->r, g->p, g->E);
  g->c = eos->cRPT(eos, g->r, g->p, g->T);
}

// T, E, H and c of a ghost from its density, pressure and velocity.
void complete_from_rp(const eos_t* eos, bc_mf_state_t* g)
{
  g->T = eos->T(eos, g->r, g->p);
  g->E = eos->e(eos, g->r, g->p, g->T, speed2(*g), 0.0);
  g->H = eos->h_rpe(eos, g->r, g->p, g->E);
  g->c = eos->cRPT(eos, g->r, g->p, g->T);
}

// The gas as the shared ghosts see it (bc/bc_ghosts.h).
struct ghost_gas_t {
  using state_t = bc_mf_state_t;
  const eos_t* eos;
  const double* v_grid;
  static void copy(const state_t& from, state_t* to) { *to = from; }
  static void take_composition(const state_t&, state_t*) {}
  void complete_pT(state_t* s) const { complete_from_pT(eos, s); }
  const double* grid_velocity() const { return v_grid; }
  double sound_speed(const state_t& s) const { return eos->cRPT(eos, s.r, s.p, s.T); }

  // The stagnation inlet of the perfect gas: the outgoing invariant
  // R = |u_i| - k c_i (k = 2/(gamma - 1), c_i of the gas at the interior's
  // state) and h0 = cp T0 give c as the root of
  // (1 + k) c^2 + 2 R c + (R^2 - 2 h0)/k = 0; T = T0 / (1 + (gamma - 1)/2 M^2).
  bool stagnation_inflow(const state_t& i, const state_t& b, bc_stagnation_inflow_t* in) const
  {
    const double p0 = b.p, T0 = b.T;
    const double c_i = eos->cRPT(eos, i.r, i.p, i.T);
    const double gamma = eos->gamma_fn(eos);
    const double k = 2.0 / (gamma - 1.0);
    // Example with gamma = 1.4, thus k = 5: an interior at rest with c_i = 1 has R = -5, and h0 =
    // 2.5 gives D = 100 - 96 = 4, s = 2, c_b = (2 + 10) / 12 = 1 and V_b = 0, so the gas stands
    // still at the stagnation temperature.
    const double R = std::sqrt(speed2(i)) - k * c_i;
    const double h0 = eos->cp_fn(eos, i.r, p0, T0) * T0;
    const double D = 4.0 * R * R - 4.0 * ((k + 1.0) / k) * (R * R - 2.0 * h0);
    // The negated test also rejects a NaN discriminant. On false, *in stays unwritten and may not
    // be read.
    if (!(D >= 0.0)) return false;
    const double s = std::sqrt(D);
    const double c_b = s - 2.0 * R > 0.0 ? (s - 2.0 * R) / (2.0 * (1.0 + k)) : -(2.0 * R + s) / (2.0 * (1.0 + k));
    const double V_b = R + k * c_b;
    const double M = V_b / c_b;
    *in = {gamma, c_b, V_b, T0 / (1.0 + 0.5 * (gamma - 1.0) * M * M), 0.0};
    return true;
  }
  // Expects p and T already in g. The energy takes its speed from in.q, not from g's velocity
  // components, and c is not recomputed.
  void complete_stagnation(const bc_stagnation_inflow_t& in, state_t* g) const
  {
    g->r = eos->r(eos, g->p, g->T);
    g->E = eos->e(eos, g->r, g->p, g->T, in.q * in.q, 0.0);
    g->H = eos->h_rpe(eos, g->r, g->p, g->E);
    g->c = in.c;
  }
  void reservoir_at_rest(const state_t& b, state_t* g) const
  {
    g->p = b.p, g->T = b.T;
    // The velocity has to be zeroed before the completion, which adds the kinetic energy of g's
    // velocity to E.
    g->u = g->v = g->w = 0.0;
    complete_from_pT(eos, g);
  }
};

// The isothermal wall: the face temperature, the mean of the two cells, is
// T_w. A first cell more than 1.9 times as hot as the wall would push the
// ghost towards or below 0 K; the floor keeps the ghost a gas state.
unsigned isothermal_ghost(const eos_t* eos, const bc_mf_state_t& i, double T_w, bc_mf_state_t* g)
{
  // With T_w = 300 the floor is 30: an interior at 400 gives 200, while one at 580 would give 20
  // and is raised to 30 with the event set.
  const double floor = 0.1 * T_w;
  double T = 2.0 * T_w - i.T;
  unsigned events = BC_MF_EVENT_NONE;
  // Written as a negation so that a NaN temperature also lands on the floor.
  if (!(T >= floor)) {
    T = floor;
    events = BC_MF_EVENT_WALL_FLOOR;
  }
  g->p = i.p;
  g->T = T;
  complete_from_pT(eos, g);
  return events;
}

// The wall's thermal part once the ghost velocity is set: an adiabatic wall
// keeps the interior's thermodynamic state with the energy of the ghost
// speed; an isothermal one imposes T_w in the mean.
unsigned wall_thermal(const eos_t* eos, const bc_mf_state_t& i, const bc_mf_state_t* e, bool isothermic,
                      bc_mf_state_t* g)
{
  // The BC state is read on this branch only, which is why an adiabatic caller may pass null.
  if (isothermic) return isothermal_ghost(eos, i, e->T, g);
  g->r = i.r;
  g->p = i.p;
  g->T = i.T;
  g->c = i.c;
  // E and H depend on the ghost's speed, which a moving wall makes different from the interior's;
  // the velocity in g must therefore be final by now.
  g->E = eos->e(eos, i.r, i.p, i.T, speed2(*g), 0.0);
  g->H = eos->h_rpe(eos, i.r, i.p, g->E);
  return BC_MF_EVENT_NONE;
}

// The Riemann ghost of an inlet (entropy and tangential velocity of the BC
// state) or an outlet (those of the interior). 0 when c_b is not positive.
bool riemann_characteristic(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                            const bc_mf_state_t& e, bool inlet, bc_mf_state_t* g)
{
  const eos_t* eos = env.eos;
  const double gamma = eos->gamma_fn(eos);
  const double g1 = gamma - 1.0;
  const double c_i = inlet ? eos->cRPT(eos, i.r, i.p, i.T) : i.c;
  const double u_i[3] = {i.u, i.v, i.w};
  const double u_e[3] = {e.u, e.v, e.w};
  // The normal points out of the domain, so r_plus is carried by the interior and r_minus by the
  // BC state. With gamma = 1.4, both c = 1 and both normal speeds 0.5, they are 5.5 and -4.5,
  // which gives c_b = 0.1 * 10 = 1 and un_b = 0.5: equal states reproduce themselves.
  const double r_plus = dot(n, u_i) + 2.0 * c_i / g1;
  const double r_minus = dot(n, u_e) - 2.0 * e.c / g1;
  const double c_b = 0.25 * g1 * (r_plus - r_minus);
  // c_b vanishes when the states separate too fast, un_e - un_i >= 2 (c_i + c_e) / (gamma - 1),
  // and the powers below need it positive. g is untouched on this path, so the caller must fill
  // it.
  if (!(c_b > 0.0)) return false;
  const double un_b = 0.5 * (r_plus + r_minus);
  double r_b;
  if (inlet) {
    // Keeps p / r^gamma of the BC state, since c^2 grows as r^(gamma - 1) along an isentrope: for
    // gamma = 1.4, c_b = 1.1 c_e raises the density by 1.1^5, about 1.61.
    const double s_e = e.r / std::pow(e.c * e.c, 1.0 / g1);
    r_b = s_e * std::pow(c_b * c_b, 1.0 / g1);
  } else {
    // The same relation based on the interior; with c_b^2 = gamma p_i / r_i it returns r_i.
    r_b = std::pow(std::pow(i.r, gamma) * c_b * c_b / (gamma * i.p), 1.0 / g1);
  }
  const double p_b = eos->p_rc(eos, r_b, c_b);
  double t1[3], t2[3];
  bc_mf_tangents(n, t1, t2);
  const double* u_s = inlet ? u_e : u_i;
  const double tau1 = dot(t1, u_s), tau2 = dot(t2, u_s);
  double u_b[3];
  // The tangents and n form an orthonormal basis, so the normal part becomes un_b while the
  // tangential part of the chosen state survives intact.
  for (int k = 0; k < 3; ++k) u_b[k] = un_b * n[k] + tau1 * t1[k] + tau2 * t2[k];
  const double q2 = u_b[0] * u_b[0] + u_b[1] * u_b[1] + u_b[2] * u_b[2];
  const double T_b = eos->T(eos, r_b, p_b);
  const double E_b = eos->e(eos, r_b, p_b, T_b, q2, 0.0);
  // The pressure of the packed values, so that the ghost's conserved and
  // primitive forms agree to the last bit the gas allows.
  const double p = eos->p_cons(eos, r_b, r_b * u_b[0], r_b * u_b[1], r_b * u_b[2], r_b * E_b, 0.0);
  g->r = r_b;
  g->p = p;
  // T, E and H are formed again from p, because T_b and E_b still belong to p_b.
  g->T = eos->T(eos, r_b, p);
  g->u = u_b[0];
  g->v = u_b[1];
  g->w = u_b[2];
  g->E = eos->e(eos, r_b, p, g->T, q2, 0.0);
  g->H = eos->h_rpe(eos, r_b, p, g->E);
  g->c = c_b;
  return true;
}

// Density and velocity come from the BC state and the pressure from the caller; T follows from
// these two, so the ghost's temperature is in general not the prescribed one.
void turkel_inlet(const eos_t* eos, const bc_mf_state_t& e, double p_b, bc_mf_state_t* g)
{
  g->r = e.r;
  g->u = e.u;
  g->v = e.v;
  g->w = e.w;
  g->p = p_b;
  complete_from_rp(eos, g);
}

}  // namespace

// Relies on a unit normal: t1 is scaled to length one, but t2 comes out with the length of n.
void bc_mf_tangents(const double n[3], double t1[3], double t2[3])
{
  // A^2 + W^2 = 1 + n[0]^2 is at least 1, so the larger of the two is at least 0.707 and the
  // division never meets a zero. For n = (0, 1, 0), A is 0, and the second branch gives t1 = (-1,
  // 0, 0) and t2 = (0, 0, 1).
  const double A = std::sqrt(n[0] * n[0] + n[2] * n[2]);
  const double W = std::sqrt(n[0] * n[0] + n[1] * n[1]);
  if (A > W) {
    t1[0] = -n[2] / A, t1[1] = 0.0, t1[2] = n[0] / A;
    t2[0] = -n[0] * n[1] / A, t2[1] = A, t2[2] = -n[1] * n[2] / A;
  } else {
    t1[0] = -n[1] / W, t1[1] = n[0] / W, t1[2] = 0.0;
    t2[0] = -n[0] * n[2] / W, t2[1] = -n[1] * n[2] / W, t2[2] = W;
  }
}

// ---- walls -----------------------------------------------------------------

unsigned bc_mf_noslip_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                            const bc_mf_state_t* e, bool isothermic, bc_mf_state_t* g)
{
  (void)n;
  // Reflects the velocity about the wall's: an interior at 10 with the grid at 2 gives -6, and the
  // mean of 10 and -6 is 2 again.
  const double* vg = env.v_grid;
  g->u = vg ? 2.0 * vg[0] - i.u : -i.u;
  g->v = vg ? 2.0 * vg[1] - i.v : -i.v;
  g->w = vg ? 2.0 * vg[2] - i.w : -i.w;
  if (!isothermic && !vg) {
    // The speed is the interior's: its energies hold as they are.
    g->r = i.r, g->p = i.p, g->T = i.T, g->E = i.E, g->H = i.H, g->c = i.c;
    return BC_MF_EVENT_NONE;
  }
  return wall_thermal(env.eos, i, e, isothermic, g);
}

unsigned bc_mf_impermeable_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                                 const bc_mf_state_t* e, bool isothermic, bc_mf_state_t* g)
{
  const double u_i[3] = {i.u, i.v, i.w};
  // Twice the normal speed relative to the wall is removed, which flips the normal part and leaves
  // the tangential one. For n = (1, 0, 0) and u_i = (3, 4, 0), d = 6 and the ghost gets (-3, 4,
  // 0); with the grid moving at 1 along n, d = 4 and the ghost's -1 averages with 3 to 1.
  double d = 2.0 * dot(n, u_i);
  if (env.v_grid) d -= 2.0 * dot(n, env.v_grid);
  g->u = i.u - d * n[0];
  g->v = i.v - d * n[1];
  g->w = i.w - d * n[2];
  return wall_thermal(env.eos, i, e, isothermic, g);
}

// ---- Riemann ---------------------------------------------------------------

unsigned bc_mf_riemann_inlet_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                                   const bc_mf_state_t* e, bc_mf_state_t* g)
{
  // When no positive speed of sound joins the two states, the inlet falls back to the prescribed
  // state, whereas the outlet falls back to the interior.
  if (!riemann_characteristic(env, n, i, *e, true, g)) *g = *e;
  return BC_MF_EVENT_NONE;
}

unsigned bc_mf_riemann_outlet_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                                    const bc_mf_state_t* e, bc_mf_state_t* g)
{
  if (!riemann_characteristic(env, n, i, *e, false, g)) *g = i;
  return BC_MF_EVENT_NONE;
}

unsigned bc_mf_riemann_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                             const bc_mf_state_t* e, bc_mf_state_t* g)
{
  switch (bc_far_field_side(ghost_gas_t{env.eos, env.v_grid}, n, i, *e, env.c_ref)) {
    case bc_far_side_e::copy_interior: *g = i; break;
    case bc_far_side_e::outlet: return bc_mf_riemann_outlet_ghost(env, n, i, e, g);
    case bc_far_side_e::inlet: return bc_mf_riemann_inlet_ghost(env, n, i, e, g);
    case bc_far_side_e::copy_bc: *g = *e; break;
  }
  return BC_MF_EVENT_NONE;
}

// ---- Turkel ----------------------------------------------------------------

unsigned bc_mf_turkel_inlet_ghost(const bc_mf_env_t& env, const double[3], const bc_mf_state_t& i,
                                  const bc_mf_state_t* e, bc_mf_state_t* g)
{
  // The pressure makes p / r equal to the interior's: i.p = 100000, i.r = 1 and e->r = 1.2 give
  // 120000, which for a perfect gas means the interior's temperature at the prescribed density.
  turkel_inlet(env.eos, *e, e->r * i.p / i.r, g);
  return BC_MF_EVENT_NONE;
}

unsigned bc_mf_turkel_outlet_ghost(const bc_mf_env_t& env, const double[3], const bc_mf_state_t& i,
                                   const bc_mf_state_t* e, bc_mf_state_t* g)
{
  g->u = i.u, g->v = i.v, g->w = i.w;
  g->p = e->p;
  // Linear acoustic relation dr = dp / c_ref^2: r_i = 1.2, a pressure drop of 10000 and c_ref =
  // 340 give 1.2 - 0.0865 = 1.1135. i and g must be separate objects, because g->p is written
  // before i.p is read here.
  g->r = i.r + (e->p - i.p) / (env.c_ref * env.c_ref);
  if (!(g->r > 0.0)) {
    // A pressure drop larger than r_i c_ref^2: the isentrope that the linear
    // relation approximates instead.
    const double gamma = env.eos->gamma_fn(env.eos);
    // Positive whenever both pressures and i.r are: halving the pressure at gamma = 1.4 leaves
    // about 0.61 of the interior's density.
    g->r = i.r * std::pow(e->p / i.p, 1.0 / gamma);
  }
  complete_from_rp(env.eos, g);
  return BC_MF_EVENT_NONE;
}

unsigned bc_mf_turkel_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                            const bc_mf_state_t* e, bc_mf_state_t* g)
{
  switch (bc_far_field_side(ghost_gas_t{env.eos, env.v_grid}, n, i, *e, env.c_ref)) {
    case bc_far_side_e::copy_interior: *g = i; break;
    case bc_far_side_e::outlet: return bc_mf_turkel_outlet_ghost(env, n, i, e, g);
    // Same pressure as in bc_mf_turkel_inlet_ghost, but the factors are grouped differently, so
    // sharing one expression can change the last bits.
    case bc_far_side_e::inlet: turkel_inlet(env.eos, *e, (i.p / i.r) * e->r, g); break;
    case bc_far_side_e::copy_bc: *g = *e; break;
  }
  return BC_MF_EVENT_NONE;
}

// ---- inlet, outlet, in-out -------------------------------------------------

unsigned bc_mf_outlet_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                            const bc_mf_state_t* e, bc_mf_state_t* g)
{
  bc_outlet_ghost(ghost_gas_t{env.eos, env.v_grid}, n, i, *e, g);
  return BC_MF_EVENT_NONE;
}

unsigned bc_mf_inlet_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                           const bc_mf_state_t* e, bc_mf_state_t* g)
{
  bc_inlet_ghost(ghost_gas_t{env.eos, env.v_grid}, n, i, *e, g);
  return BC_MF_EVENT_NONE;
}

unsigned bc_mf_inout_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                           const bc_mf_state_t* e, bc_mf_state_t* g)
{
  bc_inout_ghost(ghost_gas_t{env.eos, env.v_grid}, n, i, *e, g);
  return BC_MF_EVENT_NONE;
}

// ---- how an outlet's or an inlet's ghost moves with its cell ----------------

namespace {

// dp/dQ of the perfect gas at the state s: (gamma - 1)(|u|^2 / 2 - h_f, -u, 1).
void pressure_row(const eos_t* eos, const bc_mf_state_t& s, double dp[5])
{
  // The columns follow the order that conserved writes: r, r u, r v, r w, r E. With gamma = 1.4, u
  // = (100, 0, 0) and h_f = 0 the row is 2000, -40, 0, 0, 0.4.
  const double g = eos->gamma_fn(eos) - 1.0;
  dp[0] = g * (0.5 * (s.u * s.u + s.v * s.v + s.w * s.w) - eos->h_f);
  dp[1] = -g * s.u, dp[2] = -g * s.v, dp[3] = -g * s.w;
  dp[4] = g;
}

void conserved(const bc_mf_state_t& s, double Q[5])
{
  Q[0] = s.r, Q[1] = s.r * s.u, Q[2] = s.r * s.v, Q[3] = s.r * s.w, Q[4] = s.r * s.E;
}

}  // namespace

// Writes B = dQ_ghost / dQ_interior row by row and always returns true. The closed form rests on
// the subsonic outlet ghost having the interior's velocity and temperature at the prescribed
// pressure; a change to that ghost has to be repeated here.
bool bc_mf_outlet_response(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                           const bc_mf_state_t* e, double B[25])
{
  bc_mf_state_t g;
  bc_mf_outlet_ghost(env, n, i, e, &g);
  const double u_i[3] = {i.u, i.v, i.w};
  // Above the speed of sound the ghost is a copy of the interior, hence the identity: in a
  // row-major 5 by 5 array the diagonal sits at 0, 6, 12, 18 and 24. The ghost was evaluated for
  // its c alone.
  if (dot(n, u_i) > g.c) {
    for (int k = 0; k < 25; ++k) B[k] = k % 6 == 0 ? 1.0 : 0.0;
    return true;
  }
  // At the interior's velocity and temperature the ghost is the interior
  // scaled by s = p_e / p_i: B = s I - (s / p_i) Q_i dp_i/dQ_i.
  double Q[5], dp[5];
  conserved(i, Q);
  pressure_row(env.eos, i, dp);
  // With p_e = 90000 and p_i = 100000, s = 0.9: nine tenths of a change in Q_i reach the ghost,
  // less the part that raises p_i, since the ghost's pressure is held.
  const double s = e->p / i.p;
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b) B[5 * a + b] = (a == b ? s : 0.0) - s / i.p * Q[a] * dp[b];
  return true;
}

bool bc_mf_inlet_response(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                          const bc_mf_state_t* e, double B[25])
{
  const double u_e[3] = {e->u, e->v, e->w};
  // Supersonic prescribed inflow leaves the ghost independent of the interior; false tells the
  // caller so, and B is left unwritten.
  if (dot(n, u_e) < -e->c) return false;
  // At the prescribed velocity and temperature the ghost is proportional to
  // the interior's pressure: B = (Q_g / p_i) dp_i/dQ_i.
  bc_mf_state_t g;
  bc_mf_inlet_ghost(env, n, i, e, &g);
  double Q[5], dp[5];
  conserved(g, Q);
  pressure_row(env.eos, i, dp);
  // The matrix has rank one, because the interior acts on the ghost through its pressure alone.
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b) B[5 * a + b] = Q[a] / i.p * dp[b];
  return true;
}

bool bc_mf_inout_response(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                          const bc_mf_state_t* e, double B[25])
{
  // A normal speed of exactly zero counts as outflow. This choice must agree with the one
  // bc_inout_ghost makes, or the matrix would belong to another ghost.
  if (bc_prescribed_normal_speed(*e, n, env.v_grid) >= 0.0) return bc_mf_outlet_response(env, n, i, e, B);
  return bc_mf_inlet_response(env, n, i, e, B);
}

// ---- fixed, stagnation inlet, symmetry, extrapolation ----------------------

unsigned bc_mf_fixed_ghost(const bc_mf_env_t&, const double[3], const bc_mf_state_t&, const bc_mf_state_t* e,
                           bc_mf_state_t* g)
{
  *g = *e;
  return BC_MF_EVENT_NONE;
}

unsigned bc_mf_stagnation_inlet_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                                      const bc_mf_state_t* e, bc_mf_state_t* g)
{
  // Unlike the inlet, outlet and in-out kinds, this one passes the events of the shared ghost on
  // to be reported.
  return bc_stagnation_inlet_ghost(ghost_gas_t{env.eos, env.v_grid}, n, i, *e, g);
}

unsigned bc_mf_symmetry_ghost(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i,
                              const bc_mf_state_t*, bc_mf_state_t* g)
{
  // A symmetry plane is treated as an adiabatic slip wall; null is allowed because that path does
  // not read the BC state.
  return bc_mf_impermeable_ghost(env, n, i, nullptr, false, g);
}

unsigned bc_mf_extrap_ghost(const bc_mf_env_t&, const double[3], const bc_mf_state_t& i, const bc_mf_state_t*,
                            bc_mf_state_t* g)
{
  *g = i;
  return BC_MF_EVENT_NONE;
}

// ---- warnings, records, face ranges -------------------------------------------

namespace {

// Reports each kind of correction once per condition and rank.
void warn_once(std::uint32_t condition, unsigned events) { bc_warn_once(condition, events); }

}  // namespace

bc_mf_state_t bc_mf_state_of_record(const double* record)
{
  // Positional initialisation: the list must follow the declaration order of the fields of
  // bc_mf_state_t, as must the one in load. The record may not be null.
  return {record[ZONE_SLOT_R], record[ZONE_SLOT_P], record[ZONE_SLOT_T],
          record[ZONE_SLOT_U], record[ZONE_SLOT_V], record[ZONE_SLOT_W],
          record[ZONE_SLOT_E], record[ZONE_SLOT_H], record[ZONE_SLOT_C]};
}

const double* bc_mf_cluster_record(const cluster_t* cluster, std::uint32_t b) { return bc_cluster_record(cluster, b); }

std::uint32_t bc_mf_condition_of_face(const zone_t* zone, std::uint32_t face) { return bc_condition_of_face(zone, face); }

// ---- the forms -------------------------------------------------------------

namespace {

using ghost_f = unsigned (*)(const bc_mf_env_t&, const double[3], const bc_mf_state_t&, const bc_mf_state_t*,
                             bc_mf_state_t*);

// The expanded values of a zone, read once per batch.
struct expanded_view_t {
  zone_field_t r, p, T, u, v, w, E, H, c;
  zone_field_t packed[5];  // r, r u, r v, r w, r E

  static expanded_view_t of(const zone_pack_record_t* pack)
  {
    const zone_field_t* f = pack->cell;
    return {f[ZONE_SLOT_R], f[ZONE_SLOT_P], f[ZONE_SLOT_T], f[ZONE_SLOT_U], f[ZONE_SLOT_V],
            f[ZONE_SLOT_W], f[ZONE_SLOT_E], f[ZONE_SLOT_H], f[ZONE_SLOT_C],
            {f[ZONE_SLOT_R], f[ZONE_SLOT_R + 1], f[ZONE_SLOT_R + 2], f[ZONE_SLOT_R + 3], f[ZONE_SLOT_R + 4]}};
  }
  bc_mf_state_t load(std::uint32_t c_) const { return {r[c_], p[c_], T[c_], u[c_], v[c_], w[c_], E[c_], H[c_], c[c_]}; }
  void store(std::uint32_t g, const bc_mf_state_t& s) const
  {
    r[g] = s.r, p[g] = s.p, T[g] = s.T, u[g] = s.u, v[g] = s.v, w[g] = s.w, E[g] = s.E, H[g] = s.H, c[g] = s.c;
    // The packed conserved values must be rewritten together with the expanded ones, or the two
    // forms of the ghost would disagree. packed[0] is the field r itself, so the density is
    // written twice with the same value; a null packed field is skipped.
    const double q[5] = {s.r, s.r * s.u, s.r * s.v, s.r * s.w, s.r * s.E};
    for (int k = 0; k < 5; ++k)
      if (packed[k]) packed[k][g] = q[k];
  }
};

bc_mf_env_t env_of(const zone_worker_t* worker, const double* v_grid)
{
  // The environment keeps v_grid as a pointer, so the caller's array has to outlive the ghost
  // call. The free stream's speed of sound is read anew each time and must be set before any face
  // is filled.
  return bc_mf_env_t{worker->eos, g_freestream.c, v_grid};
}

// Evaluates the cluster's movement at the midpoint of a and b, which stands for the face.
void grid_velocity_between(const zone_worker_t* worker, const double a[3], const double b[3], double v[3])
{
  const double x[3] = {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])};
  movement_grid_velocity(x, &worker->cluster->movement, v);
}

void grid_velocity_of_cells(const zone_worker_t* worker, const zone_cell_geometry_t& geometry, std::uint32_t a,
                            std::uint32_t b, double v[3])
{
  grid_velocity_between(worker, geometry.of(a) + ZONE_CELL_X, geometry.of(b) + ZONE_CELL_X, v);
}

// The single-face forms know their condition only through the context's
// face; it is looked up only when there is something to report.
void report(const zone_worker_t* worker, unsigned events)
{
  if (events == BC_MF_EVENT_NONE) return;
  // Without a zone there is no face to look up, so BC_INDEX_LIMIT is passed as the condition.
  warn_once(worker->zone ? bc_mf_condition_of_face(worker->zone, worker->face) : BC_INDEX_LIMIT, events);
}

// The ghost is built in a local and stored last, so the interior is read in full before any field
// changes. The result is 1 even when a correction was made; that shows only in the report.
template <ghost_f Ghost>
int cell_form(zone_worker_t* worker, const double n[3], std::uint32_t interior, std::uint32_t ghost,
              const bc_mf_state_t* bc)
{
  const expanded_view_t x = expanded_view_t::of(worker->pack);
  bc_mf_state_t g;
  report(worker, Ghost(env_of(worker, nullptr), n, x.load(interior), bc, &g));
  x.store(ghost, g);
  return 1;
}

template <ghost_f Ghost>
int cell_dof_form(zone_worker_t* worker, const double n[3], std::uint32_t interior, std::uint32_t ghost,
                  const bc_mf_state_t* bc)
{
  const expanded_view_t x = expanded_view_t::of(worker->pack);
  double v[3];
  grid_velocity_of_cells(worker, zone_cell_geometry(worker->zone), interior, ghost, v);
  bc_mf_state_t g;
  report(worker, Ghost(env_of(worker, v), n, x.load(interior), bc, &g));
  x.store(ghost, g);
  return 1;
}

// Works on states in the caller's memory and writes no zone field. The ghost is filled in place,
// so it must not be the same object as the interior.
template <ghost_f Ghost>
int state_form(zone_worker_t* worker, const double n[3], const bc_mf_state_t* interior, bc_mf_state_t* ghost,
               const bc_mf_state_t* bc)
{
  report(worker, Ghost(env_of(worker, nullptr), n, *interior, bc, ghost));
  return 1;
}

template <ghost_f Ghost>
int state_dof_form(zone_worker_t* worker, const double n[3], const bc_mf_state_t* interior, bc_mf_state_t* ghost,
                   const bc_mf_state_t* bc, const double a[3], const double b[3])
{
  double v[3];
  grid_velocity_between(worker, a, b, v);
  report(worker, Ghost(env_of(worker, v), n, *interior, bc, ghost));
  return 1;
}

// The zone as the batch kernels see it (bc_ghost_faces in bc/bc_faces.h):
// the expanded values, the cells' centres for the grid velocity of a moving
// face, the gas and the free-stream speed of sound.
struct ghost_cells_t {
  using state_t = bc_mf_state_t;
  expanded_view_t x;
  zone_worker_t* worker;
  zone_cell_geometry_t cells;
  double c_ref;

  static ghost_cells_t of(zone_worker_t* w)
  {
    return {expanded_view_t::of(w->pack), w, zone_cell_geometry(w->zone), g_freestream.c};
  }
  explicit operator bool() const { return true; }
  // A null record gives a state of zeros; kinds that ignore the BC state, such as symmetry and
  // extrapolation, are unaffected by it.
  static bc_mf_state_t bind(std::uint32_t, const double* record)
  {
    return record ? bc_mf_state_of_record(record) : bc_mf_state_t{};
  }
  template <ghost_f Ghost, bool Moving>
  unsigned ghost(const bc_mf_state_t& bc, const bc_face_side_t& s, bc_mf_state_t* g) const
  {
    double v[3];
    // In the fixed instance v stays unset and is never read, because the environment gets null
    // instead.
    if constexpr (Moving) grid_velocity_of_cells(worker, cells, s.interior, s.ghost, v);
    return Ghost(bc_mf_env_t{worker->eos, c_ref, Moving ? v : nullptr}, s.n, x.load(s.interior), &bc, g);
  }
  void store(std::uint32_t ghost, const bc_mf_state_t& g) const { x.store(ghost, g); }
  static int unsupported(const char*) { return 0; }  // every kind has its ghost
};

// Binds the thermal choice at compile time, so that the wall fits the ghost_f signature the forms
// take as a template argument.
template <bool Isothermic>
unsigned noslip(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i, const bc_mf_state_t* e,
                bc_mf_state_t* g)
{
  return bc_mf_noslip_ghost(env, n, i, e, Isothermic, g);
}
template <bool Isothermic>
unsigned impermeable(const bc_mf_env_t& env, const double n[3], const bc_mf_state_t& i, const bc_mf_state_t* e,
                     bc_mf_state_t* g)
{
  return bc_mf_impermeable_ghost(env, n, i, e, Isothermic, g);
}

}  // namespace

// Each use defines six functions around one ghost: cell and state forms for a single face, each
// also with the grid velocity, and two batch kernels for a range of faces. The ghost must be
// usable as a template argument, and its text may hold no comma outside parentheses, since the
// preprocessor would split it there.
#define BC_MF_DEFINE_FORMS(kind, ghost)                                                                          \
  int bc_mf_##kind##_(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g,                    \
                      const bc_mf_state_t* bc)                                                                  \
  {                                                                                                             \
    return cell_form<ghost>(w, n, i, g, bc);                                                                    \
  }                                                                                                             \
  int bc_mf_##kind##_dof_(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g,                \
                          const bc_mf_state_t* bc)                                                              \
  {                                                                                                             \
    return cell_dof_form<ghost>(w, n, i, g, bc);                                                                \
  }                                                                                                             \
  int bc_mf_##kind##_state_(zone_worker_t* w, const double n[3], const bc_mf_state_t* i, bc_mf_state_t* g,      \
                            const bc_mf_state_t* bc)                                                            \
  {                                                                                                             \
    return state_form<ghost>(w, n, i, g, bc);                                                                   \
  }                                                                                                             \
  int bc_mf_##kind##_state_dof_(zone_worker_t* w, const double n[3], const bc_mf_state_t* i, bc_mf_state_t* g,  \
                                const bc_mf_state_t* bc, const double a[3], const double b[3])                  \
  {                                                                                                             \
    return state_dof_form<ghost>(w, n, i, g, bc, a, b);                                                         \
  }                                                                                                             \
  success_t bc_mf_##kind##_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)                    \
  {                                                                                                             \
    return bc_ghost_faces<ghost_cells_t, ghost, false>(w, first, count, "bc_mf_" #kind "_faces");               \
  }                                                                                                             \
  success_t bc_mf_##kind##_dof_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)                \
  {                                                                                                             \
    return bc_ghost_faces<ghost_cells_t, ghost, true>(w, first, count, "bc_mf_" #kind "_dof_faces");            \
  }

// A kind added here is reachable through bc_mf_faces_kernel only once kGhosts names its batch
// kernels too.
BC_MF_DEFINE_FORMS(noslip_adiabatic, noslip<false>)
BC_MF_DEFINE_FORMS(noslip_isothermic, noslip<true>)
BC_MF_DEFINE_FORMS(impermeable_adiabatic, impermeable<false>)
BC_MF_DEFINE_FORMS(impermeable_isothermic, impermeable<true>)
BC_MF_DEFINE_FORMS(riemann_inlet, bc_mf_riemann_inlet_ghost)
BC_MF_DEFINE_FORMS(riemann_outlet, bc_mf_riemann_outlet_ghost)
BC_MF_DEFINE_FORMS(riemann, bc_mf_riemann_ghost)
BC_MF_DEFINE_FORMS(turkel_inlet, bc_mf_turkel_inlet_ghost)
BC_MF_DEFINE_FORMS(turkel_outlet, bc_mf_turkel_outlet_ghost)
BC_MF_DEFINE_FORMS(turkel, bc_mf_turkel_ghost)
BC_MF_DEFINE_FORMS(outlet, bc_mf_outlet_ghost)
BC_MF_DEFINE_FORMS(inlet, bc_mf_inlet_ghost)
BC_MF_DEFINE_FORMS(inout, bc_mf_inout_ghost)
BC_MF_DEFINE_FORMS(fixed, bc_mf_fixed_ghost)
BC_MF_DEFINE_FORMS(stagnation_inlet, bc_mf_stagnation_inlet_ghost)
BC_MF_DEFINE_FORMS(symmetry, bc_mf_symmetry_ghost)
BC_MF_DEFINE_FORMS(extrap, bc_mf_extrap_ghost)
#undef BC_MF_DEFINE_FORMS

int bc_mf_none_(zone_worker_t*, const double[3], std::uint32_t, std::uint32_t, const bc_mf_state_t*) { return 1; }
// Leaves the ghost state as it is and still returns 1, like the forms that write one.
int bc_mf_none_(zone_worker_t*, const double[3], const bc_mf_state_t*, bc_mf_state_t*, const bc_mf_state_t*)
{
  return 1;
}
int bc_mf_none_(zone_worker_t*, const double[3], const bc_mf_state_t*, bc_mf_state_t*, const bc_mf_state_t*,
                const double[3], const double[3])
{
  return 1;
}

// The index is a sum of bits: 1 for isothermic, 2 for the state form, 4 for a moving grid, 8 for
// impermeable. Entry 13 = 8 + 4 + 1 is thus the impermeable isothermic cell form with grid
// velocity. Each entry fills one of its three members, because the signatures differ, and the
// caller must call the member that matches the bits.
const bc_mf_wall_entry_t g_bc_mf_table[16] = {
    {bc_mf_noslip_adiabatic_, nullptr, nullptr},
    {bc_mf_noslip_isothermic_, nullptr, nullptr},
    {nullptr, bc_mf_noslip_adiabatic_state_, nullptr},
    {nullptr, bc_mf_noslip_isothermic_state_, nullptr},
    {bc_mf_noslip_adiabatic_dof_, nullptr, nullptr},
    {bc_mf_noslip_isothermic_dof_, nullptr, nullptr},
    {nullptr, nullptr, bc_mf_noslip_adiabatic_state_dof_},
    {nullptr, nullptr, bc_mf_noslip_isothermic_state_dof_},
    {bc_mf_impermeable_adiabatic_, nullptr, nullptr},
    {bc_mf_impermeable_isothermic_, nullptr, nullptr},
    {nullptr, bc_mf_impermeable_adiabatic_state_, nullptr},
    {nullptr, bc_mf_impermeable_isothermic_state_, nullptr},
    {bc_mf_impermeable_adiabatic_dof_, nullptr, nullptr},
    {bc_mf_impermeable_isothermic_dof_, nullptr, nullptr},
    {nullptr, nullptr, bc_mf_impermeable_adiabatic_state_dof_},
    {nullptr, nullptr, bc_mf_impermeable_isothermic_state_dof_},
};

namespace {

// On a moving cluster every kind takes its own moving form where the grid
// velocity enters: where a kind decides by the prescribed flow relative to
// the grid, or mirrors about it.
constexpr bc_ghost_kernels_t kGhosts{{
    {bc_mf_noslip_adiabatic_faces, bc_mf_noslip_adiabatic_dof_faces, bc_mf_noslip_isothermic_faces,
     bc_mf_noslip_isothermic_dof_faces},
    {bc_mf_impermeable_adiabatic_faces, bc_mf_impermeable_adiabatic_dof_faces, bc_mf_impermeable_isothermic_faces,
     bc_mf_impermeable_isothermic_dof_faces},
    bc_ghost_choice(bc_mf_riemann_faces, bc_mf_riemann_dof_faces),
    bc_ghost_choice(bc_mf_riemann_outlet_faces, bc_mf_riemann_outlet_faces),
    bc_ghost_choice(bc_mf_riemann_inlet_faces, bc_mf_riemann_inlet_dof_faces),
    bc_ghost_choice(bc_mf_turkel_faces, bc_mf_turkel_dof_faces),
    bc_ghost_choice(bc_mf_turkel_outlet_faces, bc_mf_turkel_outlet_dof_faces),
    bc_ghost_choice(bc_mf_turkel_inlet_faces, bc_mf_turkel_inlet_dof_faces),
    bc_ghost_choice(bc_mf_inout_faces, bc_mf_inout_dof_faces),
    bc_ghost_choice(bc_mf_outlet_faces, bc_mf_outlet_faces),
    bc_ghost_choice(bc_mf_inlet_faces, bc_mf_inlet_dof_faces),
    bc_ghost_choice(bc_mf_fixed_faces, bc_mf_fixed_faces),
    bc_ghost_choice(bc_mf_stagnation_inlet_faces, bc_mf_stagnation_inlet_dof_faces),
    bc_ghost_choice(bc_mf_symmetry_faces, bc_mf_symmetry_dof_faces),
    bc_ghost_choice(bc_mf_extrap_faces, bc_mf_extrap_faces),
}};

}  // namespace

zone_kernel_f bc_mf_faces_kernel(std::int32_t type, bool isothermic, bool moving)
{
  return bc_ghost_faces_kernel(kGhosts, type, isothermic, moving);
}

// Compares addresses with the fixed-grid members of the table. Outlet, Riemann outlet, fixed and
// extrapolation use one kernel for both cases, so a true result does not prove that the grid is at
// rest.
bool bc_mf_faces_kernel_fixed(zone_kernel_f kernel)
{
  for (const bc_ghost_choice_t& c : kGhosts.kind)
    if (kernel == c.fixed || kernel == c.fixed_isothermic) return true;
  return false;
}
