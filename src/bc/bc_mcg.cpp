#include "bc/bc_mcg.h"

#include <cmath>

namespace {

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double speed2(const bc_mcg_state_t& s) { return s.u * s.u + s.v * s.v + s.w * s.w; }
double normal_velocity(const bc_mcg_state_t& s, const double n[3]) { return s.u * n[0] + s.v * n[1] + s.w * n[2]; }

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
  s->E = mcg_e(gas, s->Y, s->T) + 0.5 * speed2(*s) + k;
  s->H = s->p / s->r + s->E;
  s->c = std::sqrt(mcg_gamma(gas, s->Y, s->T) * s->p / s->r);
}

// T first, from r, p, velocity and Y.
void complete_rp(const mcg_t* gas, double k, bc_mcg_state_t* s)
{
  s->T = s->p / (s->r * mcg_gas_constant(gas, s->Y));
  complete_energies(gas, k, s);
}

// The speed of sound of the interior from its own p, r and gamma(Y, T).
double sound_speed(const mcg_t* gas, const bc_mcg_state_t& s) { return std::sqrt(mcg_gamma(gas, s.Y, s.T) * s.p / s.r); }

// The normal speed of the prescribed flow relative to the grid.
double prescribed_normal_speed(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& b)
{
  double s = normal_velocity(b, n);
  if (env.v_grid) s -= dot(env.v_grid, n);
  return s;
}

// The velocity mirrored at the face, relative to the grid on moving faces;
// on a moving face E takes the new speed and keeps e and k.
void mirror(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i, bc_mcg_state_t* g)
{
  copy(env.ns, i, g);
  double d = normal_velocity(i, n);
  if (env.v_grid) d -= dot(env.v_grid, n);
  g->u = i.u - 2.0 * d * n[0];
  g->v = i.v - 2.0 * d * n[1];
  g->w = i.w - 2.0 * d * n[2];
  if (env.v_grid) {
    g->E = i.E + 0.5 * (speed2(*g) - speed2(i));
    g->H = i.p / i.r + g->E;
  }
}

// Which side a face of the riemann and turkel kinds is on.
enum class far_side_e { copy_interior, outlet, inlet, copy_bc };

far_side_e far_field_side(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                          const bc_mcg_state_t& b)
{
  const double s = prescribed_normal_speed(env, n, b);
  if (s >= 0.0) return s > sound_speed(env.gas, i) ? far_side_e::copy_interior : far_side_e::outlet;
  return s < -env.c_ref ? far_side_e::copy_bc : far_side_e::inlet;  // a NaN speed counts as inflow
}

}  // namespace

void bc_mcg_complete_pT(const mcg_t* gas, double k, bc_mcg_state_t* s)
{
  s->r = s->p / (mcg_gas_constant(gas, s->Y) * s->T);
  complete_energies(gas, k, s);
}

// ---- walls ------------------------------------------------------------------------

unsigned bc_mcg_noslip_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                             bool temperature_given, bool species_given, bc_mcg_state_t* g)
{
  const std::uint32_t ns = env.ns;
  bc_mcg_state_t F;
  F.p = i.p;
  F.T = temperature_given ? b.T : i.T;
  const double* vg = env.v_grid;
  F.u = vg ? vg[0] : 0.0, F.v = vg ? vg[1] : 0.0, F.w = vg ? vg[2] : 0.0;
  for (std::uint32_t s = 0; s < ns; ++s) F.Y[s] = species_given ? b.Y[s] : i.Y[s];
  bc_mcg_complete_pT(env.gas, 0.0, &F);
  const auto reflect = [](double face, double interior) { return 2.0 * face - interior; };
  g->r = reflect(F.r, i.r), g->p = reflect(F.p, i.p), g->T = reflect(F.T, i.T);
  g->u = reflect(F.u, i.u), g->v = reflect(F.v, i.v), g->w = reflect(F.w, i.w);
  g->E = reflect(F.E, i.E), g->H = reflect(F.H, i.H), g->c = reflect(F.c, i.c);
  for (std::uint32_t s = 0; s < ns; ++s) g->Y[s] = reflect(F.Y[s], i.Y[s]);
  return BC_MCG_EVENT_NONE;
}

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
  switch (far_field_side(env, n, i, b)) {
    case far_side_e::copy_interior: copy(env.ns, i, g); return BC_MCG_EVENT_NONE;
    case far_side_e::copy_bc: copy(env.ns, b, g); return BC_MCG_EVENT_NONE;
    default: return BC_MCG_EVENT_UNSUPPORTED;  // subsonic faces have no ghost for this gas
  }
}

unsigned bc_mcg_turkel_outlet_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                                    bc_mcg_state_t* g)
{
  g->u = i.u, g->v = i.v, g->w = i.w;
  g->p = b.p;
  g->r = i.r + (b.p - i.p) / (b.c * b.c);
  if (!(g->r > 0.0)) {
    // A pressure drop larger than what the linear relation spans (r_i B.c^2):
    // the isentrope it approximates.
    g->r = i.r * std::pow(b.p / i.p, 1.0 / mcg_gamma(env.gas, i.Y, i.T));
  }
  for (std::uint32_t s = 0; s < env.ns; ++s) g->Y[s] = i.Y[s];
  complete_rp(env.gas, env.k, g);
  return BC_MCG_EVENT_NONE;
}

unsigned bc_mcg_turkel_inlet_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                                   bc_mcg_state_t* g)
{
  g->r = b.r;
  g->u = b.u, g->v = b.v, g->w = b.w;
  g->p = (i.p / i.r) * b.r;
  for (std::uint32_t s = 0; s < env.ns; ++s) g->Y[s] = b.Y[s];
  complete_rp(env.gas, env.k, g);
  return BC_MCG_EVENT_NONE;
}

unsigned bc_mcg_turkel_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                             const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  switch (far_field_side(env, n, i, b)) {
    case far_side_e::copy_interior: copy(env.ns, i, g); return BC_MCG_EVENT_NONE;
    case far_side_e::outlet: return bc_mcg_turkel_outlet_ghost(env, i, b, g);
    case far_side_e::inlet: return bc_mcg_turkel_inlet_ghost(env, i, b, g);
    case far_side_e::copy_bc: copy(env.ns, b, g); return BC_MCG_EVENT_NONE;
  }
  return BC_MCG_EVENT_NONE;
}

// ---- inlet, outlet, in-out --------------------------------------------------------

unsigned bc_mcg_outlet_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                             const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  g->p = b.p;
  g->T = i.T;
  g->u = i.u, g->v = i.v, g->w = i.w;
  for (std::uint32_t s = 0; s < env.ns; ++s) g->Y[s] = i.Y[s];
  bc_mcg_complete_pT(env.gas, env.k, g);
  if (normal_velocity(i, n) > g->c) copy(env.ns, i, g);  // supersonic outflow
  return BC_MCG_EVENT_NONE;
}

unsigned bc_mcg_inlet_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                            const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  if (normal_velocity(b, n) < -b.c) {  // supersonic inflow
    copy(env.ns, b, g);
    return BC_MCG_EVENT_NONE;
  }
  g->p = i.p;
  g->T = b.T;
  g->u = b.u, g->v = b.v, g->w = b.w;
  for (std::uint32_t s = 0; s < env.ns; ++s) g->Y[s] = b.Y[s];
  bc_mcg_complete_pT(env.gas, env.k, g);
  return BC_MCG_EVENT_NONE;
}

unsigned bc_mcg_inout_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                            const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  if (prescribed_normal_speed(env, n, b) >= 0.0) return bc_mcg_outlet_ghost(env, n, i, b, g);
  return bc_mcg_inlet_ghost(env, n, i, b, g);  // a NaN speed counts as inflow
}

// ---- fixed, stagnation inlet, symmetry, extrapolation -----------------------------

unsigned bc_mcg_fixed_ghost(const bc_mcg_env_t& env, const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  copy(env.ns, b, g);
  return BC_MCG_EVENT_NONE;
}

unsigned bc_mcg_stagnation_inlet_ghost(const bc_mcg_env_t& env, const double n[3], const bc_mcg_state_t& i,
                                       const bc_mcg_state_t& b, bc_mcg_state_t* g)
{
  const double p0 = b.p, T0 = b.T;
  const double gamma = b.r * b.c * b.c / p0, R = p0 / (T0 * b.r);
  const double g1 = gamma - 1.0, gR = gamma * R;
  const double Rm = std::sqrt(speed2(i)) - 2.0 * i.c / g1;
  // T0 = T + V^2 (gamma - 1)/(2 gamma R), V = Rm + 2 sqrt(gamma R T)/(gamma - 1),
  // as a x^2 + b x + q = 0 in x = sqrt(T).
  const double qa = (gamma + 1.0) / g1, qb = 2.0 * Rm / std::sqrt(gR), qq = g1 * Rm * Rm / (2.0 * gR) - T0;
  const double d = qb * qb - 4.0 * qa * qq;
  for (std::uint32_t s = 0; s < env.ns; ++s) g->Y[s] = b.Y[s];
  if (d >= 0.0) {
    const double root = std::sqrt(d);
    const double x = root - qb > 0.0 ? (root - qb) / (2.0 * qa) : -(root + qb) / (2.0 * qa);
    const double T = x * x, c = std::sqrt(gR * T);
    const double V = Rm + 2.0 * c / g1;
    if (c > std::fabs(V)) {
      const double M = V / c;
      g->p = p0 * std::pow(1.0 + 0.5 * g1 * M * M, -gamma / g1);
      g->T = T;
      g->r = g->p / (R * T);
      g->u = -V * n[0], g->v = -V * n[1], g->w = -V * n[2];
      // The expansion is that of the reservoir's gamma; the ghost is then
      // completed as a mixture state (its own gamma at T in c).
      complete_energies(env.gas, env.k, g);
      return BC_MCG_EVENT_NONE;
    }
  }
  // No subsonic inflow state: the reservoir at rest, never more than p0.
  g->p = p0, g->T = T0, g->r = b.r;
  g->u = g->v = g->w = 0.0;
  g->E = mcg_e(env.gas, g->Y, T0) + env.k;
  g->H = p0 / b.r + g->E;
  g->c = b.c;
  return BC_MCG_EVENT_STAGNATION_REST;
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
  mirror(bc_mcg_env_t{nullptr, ns, 0.0, nullptr, 0.0}, n, i, g);
}
