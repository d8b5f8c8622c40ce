#include "models/bc_eqb.h"

#include <cmath>
#include <limits>

#include "bc/bc_ghosts.h"
#include "core/bc_list.h"
#include "gas/hype_table.h"
#include "models/sys_eqb.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_slots.h"
#include "zone/zone_stack.h"

namespace {

double speed2(const bc_eqb_state_t& s) { return s.u * s.u + s.v * s.v + s.w * s.w; }
double normal_velocity(const bc_eqb_state_t& s, const double n[3]) { return s.u * n[0] + s.v * n[1] + s.w * n[2]; }

// The velocity mirrored at the face; every other value kept.
void mirror(const double n[3], const bc_eqb_state_t& i, bc_eqb_state_t* g)
{
  *g = i;
  const double s = 2.0 * normal_velocity(i, n);
  g->u = i.u - s * n[0];
  g->v = i.v - s * n[1];
  g->w = i.w - s * n[2];
}

}  // namespace

bc_eqb_env_t bc_eqb_env(const eos_t* eos, double k)
{
  bc_eqb_env_t env{eos, k, 0.0, std::numeric_limits<double>::infinity()};
  const hype_table_t* pT = eos ? eos->table_link[HYPE_R_PT] : nullptr;
  if (pT) {
    env.T_low = pT->axis[1].first;
    env.T_high = pT->axis[1].last;
  }
  return env;
}

void bc_eqb_complete_pT(const bc_eqb_env_t& env, bc_eqb_state_t* s)
{
  const eos_t* eos = env.eos;
  s->r = eos->r(eos, s->p, s->T);
  s->epsilon = eos->epsilon_pT(eos, s->p, s->T);
  s->E = eos->E_epsilon(eos, s->epsilon, speed2(*s), env.k);
  s->H = eos->h_rpe(eos, s->r, s->p, s->E);
  s->c = eos->c_repsilon(eos, s->r, s->epsilon);
}

namespace {

// The gas as the shared ghosts see it (bc/bc_ghosts.h).
struct ghost_gas_t {
  using state_t = bc_eqb_state_t;
  const bc_eqb_env_t& env;
  static void copy(const state_t& from, state_t* to) { *to = from; }
  static void take_composition(const state_t&, state_t*) {}
  void complete_pT(state_t* s) const { bc_eqb_complete_pT(env, s); }
  static const double* grid_velocity() { return nullptr; }  // no moving grids

  // The stagnation inlet of the tabulated gas, as a perfect gas of the
  // reservoir's gamma and R: the invariant J = |V_i| - l c_i (l = 2/(gamma - 1))
  // and T0 = T + (gamma - 1)/(2 gamma R) q^2 give x = sqrt(T) as the root of
  // (1 + l) x^2 + beta x + kappa = 0, c = sqrt(gamma R T), q = J + l c.
  static bool stagnation_inflow(const state_t& i, const state_t& e, bc_stagnation_inflow_t* in)
  {
    const double p0 = e.p, T0 = e.T;
    const double gamma = e.c * e.c * e.r / p0, R = p0 / (e.r * T0);
    const double g1 = gamma - 1.0, l = 2.0 / g1, gR = gamma * R;
    const double J = std::sqrt(speed2(i)) - l * i.c;
    const double beta = 2.0 * J / std::sqrt(gR);
    const double kappa = g1 / (2.0 * gR) * J * J - T0;
    const double D = beta * beta - 4.0 * (1.0 + l) * kappa;
    if (!(D >= 0.0)) return false;
    const double s = std::sqrt(D);
    const double x = s - beta > 0.0 ? (s - beta) / (2.0 * (1.0 + l)) : -(beta + s) / (2.0 * (1.0 + l));
    const double T = x * x, c = std::sqrt(gR * T);
    *in = {gamma, c, J + l * c, T, R};
    return true;
  }
  void complete_stagnation(const bc_stagnation_inflow_t& in, state_t* g) const
  {
    const eos_t* eos = env.eos;
    g->r = eos->r(eos, g->p, g->T);
    g->E = eos->e(eos, g->r, g->p, g->T, in.q * in.q, env.k);
    g->H = eos->h_rpe(eos, g->r, g->p, g->E);
    g->c = in.c;
    g->epsilon = eos->epsilon_pT(eos, g->p, g->T);
  }
  // The reservoir itself at rest: its r, c and epsilon.
  void reservoir_at_rest(const state_t& e, state_t* g) const
  {
    const eos_t* eos = env.eos;
    g->p = e.p, g->T = e.T, g->r = e.r, g->c = e.c, g->epsilon = e.epsilon;
    g->u = g->v = g->w = 0.0;
    g->E = eos->E_epsilon(eos, e.epsilon, 0.0, env.k);
    g->H = eos->h_rpe(eos, e.r, e.p, g->E);
  }
};

}  // namespace

// ---- walls ------------------------------------------------------------------------

unsigned bc_eqb_noslip_adiabatic_ghost(const bc_eqb_env_t&, const double[3], const bc_eqb_state_t& i,
                                       const bc_eqb_state_t&, bc_eqb_state_t* g)
{
  *g = i;
  g->u = -i.u, g->v = -i.v, g->w = -i.w;
  return BC_WARNING_NONE;
}

unsigned bc_eqb_noslip_isothermic_ghost(const bc_eqb_env_t& env, const double[3], const bc_eqb_state_t& i,
                                        const bc_eqb_state_t& e, bc_eqb_state_t* g)
{
  // The face mean of the temperature is the wall's; the ghost itself is the
  // gas at the interior pressure and that temperature, bounded to where the
  // gas is known (a cold wall under a first cell more than twice as hot, or a
  // hot wall reflecting beyond the tables).
  const double T_w = e.T;
  const double T_b = 2.0 * T_w - i.T;
  const double low = std::fmax(0.1 * T_w, env.T_low);
  const bool inside = T_b >= low && T_b <= env.T_high;
  g->p = i.p;
  g->T = inside ? T_b : std::fmin(std::fmax(T_b, low), env.T_high);
  g->u = -i.u, g->v = -i.v, g->w = -i.w;
  bc_eqb_complete_pT(env, g);
  return inside ? BC_WARNING_NONE : BC_WARNING_WALL_BOUNDED;
}

unsigned bc_eqb_impermeable_adiabatic_ghost(const bc_eqb_env_t&, const double n[3], const bc_eqb_state_t& i,
                                            const bc_eqb_state_t&, bc_eqb_state_t* g)
{
  mirror(n, i, g);
  return BC_WARNING_NONE;
}

unsigned bc_eqb_symmetry_ghost(const bc_eqb_env_t&, const double n[3], const bc_eqb_state_t& i,
                               const bc_eqb_state_t&, bc_eqb_state_t* g)
{
  mirror(n, i, g);
  return BC_WARNING_NONE;
}

// ---- inlet, outlet, in-out, fixed, extrapolation ---------------------------------

unsigned bc_eqb_outlet_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                             const bc_eqb_state_t& e, bc_eqb_state_t* g)
{
  bc_outlet_ghost(ghost_gas_t{env}, n, i, e, g);
  return BC_WARNING_NONE;
}

unsigned bc_eqb_inlet_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                            const bc_eqb_state_t& e, bc_eqb_state_t* g)
{
  bc_inlet_ghost(ghost_gas_t{env}, n, i, e, g);
  return BC_WARNING_NONE;
}

unsigned bc_eqb_inout_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                            const bc_eqb_state_t& e, bc_eqb_state_t* g)
{
  bc_inout_ghost(ghost_gas_t{env}, n, i, e, g);
  return BC_WARNING_NONE;
}

unsigned bc_eqb_fixed_ghost(const bc_eqb_env_t&, const double[3], const bc_eqb_state_t&, const bc_eqb_state_t& e,
                            bc_eqb_state_t* g)
{
  *g = e;
  return BC_WARNING_NONE;
}

unsigned bc_eqb_extrap_ghost(const bc_eqb_env_t&, const double[3], const bc_eqb_state_t& i, const bc_eqb_state_t&,
                             bc_eqb_state_t* g)
{
  *g = i;
  return BC_WARNING_NONE;
}

// ---- stagnation inlet ----------------------------------------------------------------

unsigned bc_eqb_stagnation_inlet_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                                       const bc_eqb_state_t& e, bc_eqb_state_t* g)
{
  return bc_stagnation_inlet_ghost(ghost_gas_t{env}, n, i, e, g);
}

// ---- records -------------------------------------------------------------------------

bc_eqb_state_t bc_eqb_state_of_record(const double* record)
{
  return {record[ZONE_SLOT_R], record[ZONE_SLOT_P], record[ZONE_SLOT_T], record[ZONE_SLOT_U],
          record[ZONE_SLOT_V], record[ZONE_SLOT_W], record[ZONE_SLOT_E], record[ZONE_SLOT_H],
          record[ZONE_SLOT_C], record[ZONE_SLOT_EPSILON]};
}

void bc_eqb_store_record(const bc_eqb_state_t& s, double* record)
{
  const double packed[5] = {s.r, s.r * s.u, s.r * s.v, s.r * s.w, s.r * s.E};
  for (int k = 0; k < 5; ++k) record[ZONE_SLOT_R + k] = packed[k];
  record[ZONE_SLOT_P] = s.p, record[ZONE_SLOT_T] = s.T;
  record[ZONE_SLOT_U] = s.u, record[ZONE_SLOT_V] = s.v, record[ZONE_SLOT_W] = s.w;
  record[ZONE_SLOT_E] = s.E, record[ZONE_SLOT_H] = s.H, record[ZONE_SLOT_C] = s.c;
  record[ZONE_SLOT_EPSILON] = s.epsilon;
}

// ---- batch kernels ---------------------------------------------------------------------

namespace {

using ghost_f = unsigned (*)(const bc_eqb_env_t&, const double[3], const bc_eqb_state_t&, const bc_eqb_state_t&,
                             bc_eqb_state_t*);

// The expanded and packed values of a zone, read once per batch.
struct expanded_view_t {
  zone_field_t r, p, T, u, v, w, E, H, c, epsilon;
  zone_field_t packed[5];  // r, r u, r v, r w, r E

  static expanded_view_t of(const zone_pack_record_t* pack)
  {
    const zone_field_t* f = pack->cell;
    return {f[ZONE_SLOT_R], f[ZONE_SLOT_P], f[ZONE_SLOT_T], f[ZONE_SLOT_U],       f[ZONE_SLOT_V],
            f[ZONE_SLOT_W], f[ZONE_SLOT_E], f[ZONE_SLOT_H], f[ZONE_SLOT_C],       f[ZONE_SLOT_EPSILON],
            {f[ZONE_SLOT_R], f[ZONE_SLOT_R + 1], f[ZONE_SLOT_R + 2], f[ZONE_SLOT_R + 3], f[ZONE_SLOT_R + 4]}};
  }
  bool complete() const
  {
    for (const zone_field_t* f : {&p, &T, &u, &v, &w, &E, &H, &c, &epsilon})
      if (!*f) return false;
    for (const zone_field_t& f : packed)
      if (!f) return false;
    return true;
  }
  bc_eqb_state_t load(std::uint32_t i) const
  {
    return {r[i], p[i], T[i], u[i], v[i], w[i], E[i], H[i], c[i], epsilon[i]};
  }
  void store(std::uint32_t g, const bc_eqb_state_t& s) const
  {
    r[g] = s.r, p[g] = s.p, T[g] = s.T, u[g] = s.u, v[g] = s.v, w[g] = s.w, E[g] = s.E, H[g] = s.H, c[g] = s.c;
    epsilon[g] = s.epsilon;
    const double q[5] = {s.r, s.r * s.u, s.r * s.v, s.r * s.w, s.r * s.E};
    for (int k = 0; k < 5; ++k) packed[k][g] = q[k];
  }
};

// The zone as the batch kernels see it (bc_ghost_faces in bc/bc_faces.h):
// the expanded values, the gas's environment and the cells' turbulent
// kinetic energy, which the ghost carries (0 unless the flow carries k).
struct ghost_cells_t {
  using state_t = bc_eqb_state_t;
  expanded_view_t x;
  bc_eqb_env_t env;
  sys_eqb_tke_t tke;

  static ghost_cells_t of(const zone_worker_t* w)
  {
    return {expanded_view_t::of(w->pack), bc_eqb_env(w->eos, 0.0), sys_eqb_tke_t::of(w)};
  }
  explicit operator bool() const { return x.complete() && env.eos; }
  static bc_eqb_state_t bind(std::uint32_t, const double* record)
  {
    return record ? bc_eqb_state_of_record(record) : bc_eqb_state_t{};
  }
  template <ghost_f Ghost, bool Moving>
  unsigned ghost(const bc_eqb_state_t& e, const bc_face_side_t& s, bc_eqb_state_t* g) const
  {
    static_assert(!Moving, "the equilibrium gas has no moving-grid ghosts");
    bc_eqb_env_t face_env = env;
    face_env.k = tke.k(s.interior, x.r[s.interior]);
    return Ghost(face_env, s.n, x.load(s.interior), e, g);
  }
  void store(std::uint32_t ghost, const bc_eqb_state_t& g) const { x.store(ghost, g); }
  static int unsupported(const char*) { return 0; }  // the set-up refuses the kinds without a ghost
};

}  // namespace

#define BC_EQB_DEFINE_FACES(kind)                                                             \
  success_t bc_eqb_##kind##_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count) \
  {                                                                                           \
    return bc_ghost_faces<ghost_cells_t, bc_eqb_##kind##_ghost, false>(w, first, count,       \
                                                                       "bc_eqb_" #kind "_faces"); \
  }
BC_EQB_DEFINE_FACES(noslip_adiabatic)
BC_EQB_DEFINE_FACES(noslip_isothermic)
BC_EQB_DEFINE_FACES(impermeable_adiabatic)
BC_EQB_DEFINE_FACES(outlet)
BC_EQB_DEFINE_FACES(inlet)
BC_EQB_DEFINE_FACES(inout)
BC_EQB_DEFINE_FACES(fixed)
BC_EQB_DEFINE_FACES(stagnation_inlet)
BC_EQB_DEFINE_FACES(symmetry)
BC_EQB_DEFINE_FACES(extrap)
#undef BC_EQB_DEFINE_FACES

namespace {

// No moving-grid forms (the system refuses moving clusters), no Riemann or
// Turkel ghosts and no slip wall of a given temperature: the constructor
// refuses those.
constexpr bc_ghost_kernels_t kGhosts{{
    {bc_eqb_noslip_adiabatic_faces, nullptr, bc_eqb_noslip_isothermic_faces, nullptr},
    {bc_eqb_impermeable_adiabatic_faces, nullptr, nullptr, nullptr},
    {}, {}, {}, {}, {}, {},
    bc_ghost_choice(bc_eqb_inout_faces, nullptr),
    bc_ghost_choice(bc_eqb_outlet_faces, nullptr),
    bc_ghost_choice(bc_eqb_inlet_faces, nullptr),
    bc_ghost_choice(bc_eqb_fixed_faces, nullptr),
    bc_ghost_choice(bc_eqb_stagnation_inlet_faces, nullptr),
    bc_ghost_choice(bc_eqb_symmetry_faces, nullptr),
    bc_ghost_choice(bc_eqb_extrap_faces, nullptr),
}};

}  // namespace

zone_kernel_f bc_eqb_faces_kernel(std::int32_t type, bool isothermic)
{
  return bc_ghost_faces_kernel(kGhosts, type, isothermic, false);
}
