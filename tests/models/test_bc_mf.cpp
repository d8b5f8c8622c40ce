// Mean-flow ghost states checked by their physics: wall conditions in the
// face mean, Riemann invariants, isentropic stagnation relations, the
// Turkel relations, symmetry and copy identities, and the consistency of
// every ghost (finite, positive, packed energy matching its pressure) over
// a table of interior states from low subsonic to hypersonic.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bc_mf_fixture.h"
#include "bc/bc.h"
#include "models/bc_mf_dispatch.h"
#include "system/sys_flow_slots.h"

namespace {

using bc_test::ideal_gas;
using bc_test::pressure_of_packed;
using bc_test::state;

// The ghost calls receive this gas by address through bc_mf_env_t, so it has to outlive them.
// Tests that need another gas copy ideal_gas() into a local instead of changing this one.
const eos_t kGas = ideal_gas();
// Reference speed of sound handed to the ghosts. It decides when a far-field inflow counts as
// supersonic, and its square, 115600, turns a pressure difference into a density difference in the
// Turkel outlet.
constexpr double kCref = 340.0;

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double normal_speed(const bc_mf_state_t& s, const double n[3])
{
  const double u[3] = {s.u, s.v, s.w};
  return dot(u, n);
}
double speed(const bc_mf_state_t& s) { return std::sqrt(s.u * s.u + s.v * s.v + s.w * s.w); }

// Gives five axis directions and six random ones, eleven in total. The seed is fixed, so a failure
// repeats from run to run. Dividing by the length matters: the checks take dot(u, n) as the normal
// speed, which holds only for unit normals.
std::vector<std::vector<double>> normals()
{
  std::vector<std::vector<double>> out = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
  std::mt19937 rng(7);
  std::normal_distribution<double> d;
  for (int k = 0; k < 6; ++k) {
    double v[3] = {d(rng), d(rng), d(rng)};
    const double l = std::sqrt(dot(v, v));
    out.push_back({v[0] / l, v[1] / l, v[2] / l});
  }
  return out;
}

// Interior states: slow, transonic, hypersonic, a strong expansion and a
// hot first cell over a cold wall.
std::vector<bc_mf_state_t> interiors()
{
  const double u0[3] = {0, 0, 0}, u1[3] = {30, -4, 2}, u2[3] = {250, 80, -40}, u3[3] = {2000, -300, 500},
               u4[3] = {-150, 60, 10};
  // The arguments are gas, density, velocity and pressure, and temperature follows as p / (R r).
  // The last state has p / r = 900000 against about 84400 for the first, so it is more than ten
  // times hotter and drives the isothermal walls onto their temperature floor.
  return {state(kGas, 1.2, u0, 101325.0), state(kGas, 1.2, u1, 101325.0), state(kGas, 0.9, u2, 80000.0),
          state(kGas, 0.02, u3, 1500.0), state(kGas, 0.05, u4, 2000.0), state(kGas, 0.1, u1, 90000.0)};
}

// Builds a state from Mach number, pressure and temperature: density from the ideal gas law, then
// the speed of sound, then the velocity as mach * c along dir. The direction must have unit
// length, otherwise the resulting Mach number is scaled by that length.
bc_mf_state_t freestream(double mach, const double dir[3], double p = 101325.0, double T = 288.0)
{
  const double r = p / (kGas.R * T);
  const double c = std::sqrt(kGas.gamma * p / r);
  const double u[3] = {mach * c * dir[0], mach * c * dir[1], mach * c * dir[2]};
  return state(kGas, r, u, p);
}

using ghost_f = unsigned (*)(const bc_mf_env_t&, const double[3], const bc_mf_state_t&, const bc_mf_state_t*,
                             bc_mf_state_t*);

// Couples a ghost function with a label, so that one loop can run over the kinds and a failure can
// name the one at fault.
struct kind_t {
  const char* name;
  ghost_f ghost;
};

// The wall ghosts take an extra flag for the isothermal case and so do not fit ghost_f. This
// adapter and the three after it fix that flag, which lets walls share a table with the other
// kinds.
unsigned noslip_adiabatic(const bc_mf_env_t& e, const double n[3], const bc_mf_state_t& i, const bc_mf_state_t* b,
                          bc_mf_state_t* g)
{
  return bc_mf_noslip_ghost(e, n, i, b, false, g);
}
unsigned noslip_isothermic(const bc_mf_env_t& e, const double n[3], const bc_mf_state_t& i, const bc_mf_state_t* b,
                           bc_mf_state_t* g)
{
  return bc_mf_noslip_ghost(e, n, i, b, true, g);
}
unsigned slip_adiabatic(const bc_mf_env_t& e, const double n[3], const bc_mf_state_t& i, const bc_mf_state_t* b,
                        bc_mf_state_t* g)
{
  return bc_mf_impermeable_ghost(e, n, i, b, false, g);
}
unsigned slip_isothermic(const bc_mf_env_t& e, const double n[3], const bc_mf_state_t& i, const bc_mf_state_t* b,
                         bc_mf_state_t* g)
{
  return bc_mf_impermeable_ghost(e, n, i, b, true, g);
}

// The labels are more than trace text: InteriorEqualToTheBcStateComesBackUnchanged picks the kinds
// to skip by searching them. Renaming an entry or adding a new wall kind can change what that test
// covers.
const kind_t kKinds[] = {
    {"noslip.adiabatic", noslip_adiabatic},
    {"noslip.isothermic", noslip_isothermic},
    {"impermeable.adiabatic", slip_adiabatic},
    {"impermeable.isothermic", slip_isothermic},
    {"riemann.inlet", bc_mf_riemann_inlet_ghost},
    {"riemann.outlet", bc_mf_riemann_outlet_ghost},
    {"riemann", bc_mf_riemann_ghost},
    {"turkel.inlet", bc_mf_turkel_inlet_ghost},
    {"turkel.outlet", bc_mf_turkel_outlet_ghost},
    {"turkel", bc_mf_turkel_ghost},
    {"outlet", bc_mf_outlet_ghost},
    {"inlet", bc_mf_inlet_ghost},
    {"inout", bc_mf_inout_ghost},
    {"fixed", bc_mf_fixed_ghost},
    {"stagnation.inlet", bc_mf_stagnation_inlet_ghost},
    {"symmetry", bc_mf_symmetry_ghost},
    {"extrap", bc_mf_extrap_ghost},
};

std::vector<bc_mf_state_t> bc_states()
{
  // Both directions have unit length (0.6 and 0.8 give 1), so the Mach numbers passed below are
  // exact. Because normals() holds both +x and -x, the same +x flow serves as outflow on one face
  // and inflow on another.
  const double in[3] = {1, 0, 0}, slanted[3] = {0.6, 0.8, 0};
  return {freestream(0.3, in), freestream(0.8, slanted, 50000.0, 250.0), freestream(3.0, in, 2000.0, 220.0),
          freestream(0.0, in, 2.0e5, 300.0)};
}

TEST(BcMfGhost, EveryGhostOfAValidInteriorIsAConsistentGasState)
{
  // A non-null velocity stands for a moving face and a null pointer for a fixed grid. Both are
  // run, which makes 17 kinds * 11 normals * 6 interiors * 4 BC states * 2 = 8976 ghosts.
  const double vg[3] = {12.0, -7.0, 3.0};
  for (const kind_t& kind : kKinds)
    for (const auto& n : normals())
      for (const bc_mf_state_t& i : interiors())
        for (const bc_mf_state_t& e : bc_states())
          for (const double* v : {static_cast<const double*>(nullptr), vg}) {
            bc_mf_state_t g;
            kind.ghost(bc_mf_env_t{&kGas, kCref, v}, n.data(), i, &e, &g);
            SCOPED_TRACE(std::string(kind.name));
            // ASSERT rather than EXPECT ends the test at the first bad ghost, so one broken kind
            // does not print thousands of failures.
            for (double x : {g.r, g.p, g.T, g.c, g.u, g.v, g.w, g.E, g.H}) ASSERT_TRUE(std::isfinite(x));
            ASSERT_GT(g.r, 0.0);
            ASSERT_GT(g.p, 0.0);
            ASSERT_GT(g.T, 0.0);
            ASSERT_GT(g.c, 0.0);
            // The tolerance also scales with r * E because pressure comes out of the total energy
            // by subtracting the kinetic part. For the interior at 1500 Pa the kinetic part is
            // about 0.5 * 0.02 * 4.34e6 = 43400, so rounding in the large terms weighs heavily on
            // the small difference.
            ASSERT_NEAR(pressure_of_packed(kGas, g), g.p, 1e-9 * g.p + 1e-9 * g.r * g.E);
            ASSERT_NEAR(g.H, g.E + g.p / g.r, 1e-12 * std::fabs(g.H));
          }
}

TEST(BcMfGhost, WallsHoldTheirConditionInTheFaceMean)
{
  const double T_w = 300.0;
  const double uw[3] = {0, 0, 0};
  // The density is chosen as p / (R T_w) so that the wall state has exactly the temperature the
  // checks below expect. The isothermal ghosts take their wall temperature from this state.
  const bc_mf_state_t wall = state(kGas, 101325.0 / (kGas.R * T_w), uw, 101325.0);
  const double vg[3] = {40.0, -10.0, 5.0};
  for (const auto& nn : normals())
    for (const bc_mf_state_t& i : interiors()) {
      const double* n = nn.data();
      const double u_i[3] = {i.u, i.v, i.w};
      for (bool iso : {false, true}) {
        // The isothermal ghost temperature is 2 T_w - T_i, which makes the face mean equal T_w.
        // With T_w = 300 K an interior above 570 K would need a ghost below 30 K, where the floor
        // replaces the formula and the mean no longer holds.
        if (iso && 2.0 * T_w - i.T < 0.1 * T_w) continue;  // the floor acts: tested below
        bc_mf_state_t g;
        bc_mf_noslip_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &wall, iso, &g);
        // Exact equality is intended: on a fixed wall the ghost velocity is the plain negation of
        // the interior's, so the sum has no rounding error.
        EXPECT_EQ(g.u + i.u, 0.0);
        EXPECT_EQ(g.v + i.v, 0.0);
        EXPECT_EQ(g.w + i.w, 0.0);
        if (iso) EXPECT_NEAR(0.5 * (g.T + i.T), T_w, 1e-9 * T_w);
        // Negating the velocity keeps its square, and the adiabatic ghost keeps the temperature,
        // so the total energy must match to the last bit. On a moving wall the ghost's speed
        // differs from the interior's, and there the pressure check below takes over.
        if (!iso) EXPECT_EQ(g.E, i.E);
        bc_mf_noslip_ghost(bc_mf_env_t{&kGas, kCref, vg}, n, i, &wall, iso, &g);
        // A moving wall asks for u_g = 2 u_wall - u_i. With a wall speed of 40 and an interior
        // speed of 30 the ghost gets 50, and the face mean is 40 again.
        EXPECT_NEAR(0.5 * (g.u + i.u), vg[0], 1e-12 * (1 + speed(i)));
        EXPECT_NEAR(0.5 * (g.v + i.v), vg[1], 1e-12 * (1 + speed(i)));
        EXPECT_NEAR(0.5 * (g.w + i.w), vg[2], 1e-12 * (1 + speed(i)));
        // The moving adiabatic ghost's energy belongs to its own speed.
        EXPECT_NEAR(pressure_of_packed(kGas, g), g.p, 1e-9 * g.p + 1e-10 * g.r * g.E);

        bc_mf_impermeable_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &wall, iso, &g);
        const double u_g[3] = {g.u, g.v, g.w};
        // Only the normal component is reversed on a slip wall, so the normal speeds cancel. The
        // reflection also leaves the length of the velocity alone, which the next check relies on.
        EXPECT_NEAR(dot(n, u_g) + dot(n, u_i), 0.0, 1e-12 * (1 + speed(i)));
        EXPECT_NEAR(speed(g), speed(i), 1e-12 * (1 + speed(i)));
        if (iso) EXPECT_NEAR(0.5 * (g.T + i.T), T_w, 1e-9 * T_w);
        bc_mf_impermeable_ghost(bc_mf_env_t{&kGas, kCref, vg}, n, i, &wall, iso, &g);
        const double u_m[3] = {g.u, g.v, g.w};
        // On a moving slip wall the normal part becomes 2 n.u_wall - n.u_i. The speed is then no
        // longer preserved, so the check splits the velocity into its normal mean and its
        // tangential part.
        EXPECT_NEAR(0.5 * (dot(n, u_m) + dot(n, u_i)), dot(n, vg), 1e-12 * (1 + speed(i)));
        // the tangential part stays the interior's
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(u_m[k] - dot(n, u_m) * n[k], u_i[k] - dot(n, u_i) * n[k], 1e-11 * (1 + speed(i)));
      }
    }
}

// Covers the interiors that the previous test skips. At 900 K over a 300 K wall the formula gives
// 2 * 300 - 900 = -300 K, and the ghost is held at 0.1 * T_w = 30 K instead.
TEST(BcMfGhost, IsothermalWallFloorsAHotFirstCell)
{
  const double T_w = 300.0, u0[3] = {0, 0, 0}, ui[3] = {5, 0, 0};
  const bc_mf_state_t wall = state(kGas, 1.0, u0, 1.0 * kGas.R * T_w);
  const bc_mf_state_t hot = state(kGas, 0.05, ui, 0.05 * kGas.R * 900.0);  // 3 T_w: 2 T_w - T_i < 0
  const double n[3] = {0, 0, -1};
  for (auto ghost : {noslip_isothermic, slip_isothermic}) {
    bc_mf_state_t g;
    // The return value is a set of event bits, and the floor must be reported as well as applied.
    // Callers use it to learn that the wall temperature is not met in the face mean.
    EXPECT_EQ(ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, hot, &wall, &g), unsigned{BC_MF_EVENT_WALL_FLOOR});
    EXPECT_EQ(g.T, 0.1 * T_w);
    EXPECT_EQ(g.p, hot.p);
    // The pressure stays the interior's, so the low temperature has to show up as density: the
    // ghost is 900 / 30 = 30 times denser than the interior, 1.5 against 0.05.
    EXPECT_DOUBLE_EQ(g.r, hot.p / (kGas.R * 0.1 * T_w));
    EXPECT_DOUBLE_EQ(g.c, std::sqrt(kGas.gamma * kGas.R * 0.1 * T_w));
  }
  // The exact case: 2 T_w - T_i = 290 K, no floor.
  const bc_mf_state_t warm = state(kGas, 1.0, ui, 1.0 * kGas.R * 310.0);
  bc_mf_state_t g;
  EXPECT_EQ(noslip_isothermic(bc_mf_env_t{&kGas, kCref, nullptr}, n, warm, &wall, &g), 0u);
  EXPECT_DOUBLE_EQ(g.T, 290.0);
}

// The interior supplies R+ = u_n + 2c/(gamma-1) and the BC state R- = u_n - 2c/(gamma-1). Their
// mean is the ghost's normal speed and their difference gives its speed of sound. Entropy and
// tangential velocity come from the BC state at an inlet and from the interior at an outlet.
TEST(BcMfGhost, RiemannGhostTakesOneInvariantFromEachSide)
{
  const double g1 = kGas.gamma - 1.0;
  for (const auto& nn : normals())
    for (const bc_mf_state_t& i : interiors())
      for (const bc_mf_state_t& e : bc_states())
        for (bool inlet : {true, false}) {
          const double* n = nn.data();
          bc_mf_state_t g;
          (inlet ? bc_mf_riemann_inlet_ghost : bc_mf_riemann_outlet_ghost)(bc_mf_env_t{&kGas, kCref, nullptr}, n,
                                                                             i, &e, &g);
          const double r_plus = normal_speed(i, n) + 2.0 * i.c / g1;
          const double r_minus = normal_speed(e, n) - 2.0 * e.c / g1;
          // The ghost's speed of sound is (gamma-1)(R+ - R-)/4, so it is positive only while R+
          // exceeds R-. The negated comparison puts the case of equality, where that speed would
          // be zero, on the limit branch too.
          if (!(r_plus > r_minus)) {  // no subsonic characteristic state: the kind's supersonic limit
            const bc_mf_state_t& limit = inlet ? e : i;
            EXPECT_EQ(g.r, limit.r);
            EXPECT_EQ(g.u, limit.u);
            EXPECT_EQ(g.E, limit.E);
            continue;
          }
          // Either invariant can be close to zero by itself, so the tolerance uses the sum of both
          // magnitudes.
          const double scale = std::fabs(r_plus) + std::fabs(r_minus);
          EXPECT_NEAR(normal_speed(g, n) + 2.0 * g.c / g1, r_plus, 1e-12 * scale);
          EXPECT_NEAR(normal_speed(g, n) - 2.0 * g.c / g1, r_minus, 1e-12 * scale);
          const bc_mf_state_t& source = inlet ? e : i;
          const double s_src = source.p / std::pow(source.r, kGas.gamma);
          // The pressure is rebuilt from the ghost's density and speed of sound, not read from
          // g.p. The check therefore ties r and c together: a wrong density for a right speed of
          // sound shows up as an entropy error.
          const double s_g = kGas.p_rc(&kGas, g.r, g.c) / std::pow(g.r, kGas.gamma);
          EXPECT_NEAR(s_g, s_src, 1e-10 * s_src);
          const double u_s[3] = {source.u, source.v, source.w}, u_g[3] = {g.u, g.v, g.w};
          for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(u_g[k] - dot(n, u_g) * n[k], u_s[k] - dot(n, u_s) * n[k], 1e-10 * (scale + speed(source)));
        }
}

TEST(BcMfGhost, RiemannWithoutSubsonicStateTakesTheSupersonicLimit)
{
  // Interior rushing in, prescribed flow rushing out: R+ < R-.
  const double n[3] = {1, 0, 0}, in[3] = {-3000, 0, 0}, out[3] = {3000, 10, 0};
  // With gamma = 1.4 the speed of sound is sqrt(1.4 * 5000 / 0.1), about 265. R+ is then about
  // -3000 + 1323 = -1677 and R- about +1677, so no positive speed of sound can satisfy both.
  const bc_mf_state_t i = state(kGas, 0.1, in, 5000.0), e = state(kGas, 0.1, out, 5000.0);
  bc_mf_state_t g;
  bc_mf_riemann_inlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &e, &g);
  EXPECT_EQ(g.r, e.r);
  EXPECT_EQ(g.v, e.v);
  EXPECT_EQ(g.c, e.c);
  bc_mf_riemann_outlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &e, &g);
  EXPECT_EQ(g.u, i.u);
  EXPECT_EQ(g.c, i.c);
}

// The far-field kinds choose between copying the interior, copying the BC state and the
// characteristic treatment by the normal speed of the prescribed state. The cases sit on each
// sonic limit and 0.01 percent beyond it, which pins the comparison as strict: exactly sonic is
// still characteristic.
TEST(BcMfGhost, FarFieldSideFollowsThePrescribedNormalSpeed)
{
  const double n[3] = {1, 0, 0};
  const double u0[3] = {0, 0, 0};
  const bc_mf_state_t i = state(kGas, 1.2, u0, 101325.0);
  // The outflow limit is the interior's speed of sound. It is taken from the gas's own function so
  // that the equality case hits the threshold without a rounding difference.
  const double c_i = kGas.cRPT(&kGas, i.r, i.p, i.T);
  struct case_t {
    double un_e;
    const char* expect;  // "interior", "bc" or "characteristic"
  };
  for (const case_t& c : {case_t{c_i, "characteristic"}, case_t{1.0001 * c_i, "interior"},
                          case_t{-kCref, "characteristic"}, case_t{-1.0001 * kCref, "bc"}, case_t{0.0, "characteristic"}}) {
    const double ue[3] = {c.un_e, 7.0, 0.0};
    bc_mf_state_t e = state(kGas, 1.0, ue, 90000.0);
    // An inflow at 1.0001 * 340 = 340.034 is supersonic against c_ref but would be subsonic
    // against 500, so the "bc" case passes only if c_ref is the yardstick.
    e.c = 500.0;  // the inflow threshold is c_ref, not the BC state's own speed of sound
    for (ghost_f kind : {static_cast<ghost_f>(bc_mf_riemann_ghost), static_cast<ghost_f>(bc_mf_turkel_ghost)}) {
      bc_mf_state_t g;
      kind(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &e, &g);
      if (std::string(c.expect) == "interior") {
        EXPECT_EQ(g.p, i.p);
        EXPECT_EQ(g.E, i.E);
      } else if (std::string(c.expect) == "bc") {
        EXPECT_EQ(g.p, e.p);
        EXPECT_EQ(g.c, e.c);
      } else {
        // The characteristic result is identified by exclusion: it must be a copy of neither side.
        // Its values are not checked here, as the invariants and the Turkel relations have their
        // own tests.
        EXPECT_FALSE(g.p == i.p && g.r == i.r && g.E == i.E) << c.un_e;
        EXPECT_FALSE(g.p == e.p && g.r == e.r && g.c == e.c) << c.un_e;
      }
    }
  }
  // A grid moving with the prescribed flow puts the face on the outflow side.
  const double ue[3] = {-200, 0, 0};
  // With the face moving at -200 as well, the normal speed relative to the grid is -200 - (-200) =
  // 0. Zero counts as outflow, so the in-out ghost must equal the outlet ghost.
  const bc_mf_state_t e = state(kGas, 1.0, ue, 90000.0);
  bc_mf_state_t fixed, moving, outlet;
  bc_mf_inout_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &e, &fixed);
  bc_mf_inout_ghost(bc_mf_env_t{&kGas, kCref, ue}, n, i, &e, &moving);
  bc_mf_outlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &e, &outlet);
  EXPECT_EQ(moving.p, outlet.p);
  EXPECT_EQ(moving.r, outlet.r);
  EXPECT_EQ(fixed.u, e.u);  // inlet treatment on the fixed grid
}

TEST(BcMfGhost, InteriorEqualToTheBcStateComesBackUnchanged)
{
  for (const auto& nn : normals())
    for (const bc_mf_state_t& e : bc_states())
      for (const kind_t& kind : kKinds) {
        const std::string name = kind.name;
        // These kinds do not return their input by design. Walls and symmetry reverse velocity
        // components, and the stagnation inlet reads the BC state as a reservoir and blows along
        // -n, whatever direction the interior has.
        if (name.find("wall") != std::string::npos || name.find("noslip") != std::string::npos ||
            name.find("impermeable") != std::string::npos || name == "symmetry" || name == "stagnation.inlet")
          continue;
        bc_mf_state_t g;
        // The same state is passed as interior and as BC state, and its own speed of sound takes
        // the place of kCref. The inflow threshold then agrees with the state, so a choice between
        // branches cannot be thrown off by a foreign reference speed.
        kind.ghost(bc_mf_env_t{&kGas, e.c, nullptr}, nn.data(), e, &e, &g);
        SCOPED_TRACE(name);
        // One BC state is at rest, so a tolerance relative to its speed would be zero. Adding the
        // speed of sound keeps it meaningful.
        const double scale = e.c + speed(e);
        EXPECT_NEAR(g.r, e.r, 1e-10 * e.r);
        EXPECT_NEAR(g.p, e.p, 1e-10 * e.p);
        EXPECT_NEAR(g.T, e.T, 1e-10 * e.T);
        EXPECT_NEAR(g.u, e.u, 1e-10 * scale);
        EXPECT_NEAR(g.v, e.v, 1e-10 * scale);
        EXPECT_NEAR(g.w, e.w, 1e-10 * scale);
        EXPECT_NEAR(g.c, e.c, 1e-10 * e.c);
      }
}

// The ghosts of the outlet, inlet and in-out kinds move with their cell as
// their own functions say: B = dQ_g/dQ_i equals the central differences of
// the ghost function over the interior's conserved values, in each branch
// (subsonic and supersonic outflow, subsonic inflow, in-out either way, a
// gas with a formation enthalpy among them); a supersonic inflow copies its
// BC state and gives none.
TEST(BcMfGhost, FarFieldGhostsMoveWithTheirCellAsTheirFunctionsSay)
{
  // A private copy, so that the formation enthalpy does not leak into the other tests through
  // kGas.
  eos_t formed = ideal_gas();
  formed.h_f = 2.0e5;
  using response_f = bool (*)(const bc_mf_env_t&, const double[3], const bc_mf_state_t&, const bc_mf_state_t*,
                              double[25]);
  struct case_t {
    const char* what;
    const eos_t* gas;
    response_f response;
    ghost_f ghost;
    double interior_mach, bc_mach;  // along n (the normal out of the domain)
    // The expected return value of the response function. When it is false there is no derivative
    // to compare, and B is not read.
    bool moves;
  };
  const case_t cases[] = {
      {"subsonic outlet", &kGas, bc_mf_outlet_response, bc_mf_outlet_ghost, 0.4, 0.4, true},
      {"subsonic outlet, reverse flow", &kGas, bc_mf_outlet_response, bc_mf_outlet_ghost, -0.2, 0.4, true},
      {"supersonic outlet", &kGas, bc_mf_outlet_response, bc_mf_outlet_ghost, 1.6, 1.6, true},
      {"outlet, formation enthalpy", &formed, bc_mf_outlet_response, bc_mf_outlet_ghost, 0.3, 0.3, true},
      {"subsonic inlet", &kGas, bc_mf_inlet_response, bc_mf_inlet_ghost, -0.5, -0.5, true},
      {"inlet, formation enthalpy", &formed, bc_mf_inlet_response, bc_mf_inlet_ghost, -0.3, -0.3, true},
      {"supersonic inlet", &kGas, bc_mf_inlet_response, bc_mf_inlet_ghost, -2.0, -2.0, false},
      {"in-out taking in", &kGas, bc_mf_inout_response, bc_mf_inout_ghost, 0.1, -0.3, true},
      {"in-out letting out", &kGas, bc_mf_inout_response, bc_mf_inout_ghost, 0.3, 0.2, true},
  };
  // Two orthogonal unit vectors: 0.6 * 0.8 - 0.8 * 0.6 = 0. The normal is oblique so that x and z
  // momentum both mix into the normal direction, and a response that is right only for
  // axis-aligned faces would fail.
  const double n[3] = {0.6, 0.0, 0.8}, t[3] = {0.8, 0.0, -0.6};
  for (const case_t& k : cases) {
    SCOPED_TRACE(k.what);
    const eos_t& gas = *k.gas;
    // Places the given Mach number along n and adds small components along t and y. Without them
    // the tangential velocities would be zero, and errors in the terms they multiply would go
    // unseen.
    const auto state_of = [&](double r, double mach, double p) {
      const double c = std::sqrt(gas.gamma * p / r);
      const double u[3] = {c * (mach * n[0] + 0.1 * t[0]), c * 0.05, c * (mach * n[2] + 0.1 * t[2])};
      return state(gas, r, u, p);
    };
    const bc_mf_state_t i = state_of(1.1, k.interior_mach, 9.5e4), e = state_of(1.2, k.bc_mach, 1.0e5);
    const bc_mf_env_t env{&gas, kCref, nullptr};
    double B[25];
    ASSERT_EQ(k.response(env, n, i, &e, B), k.moves);
    if (!k.moves) continue;
    // The ghost's conserved values for a change of the interior's.
    const auto ghost_of = [&](const double Q[5]) {
      const double u[3] = {Q[1] / Q[0], Q[2] / Q[0], Q[3] / Q[0]};
      // The formation enthalpy is part of the total energy and must come off together with the
      // kinetic energy. Left in, it would be read as pressure for the gas that has one.
      const double p = (gas.gamma - 1.0) * (Q[4] - 0.5 * Q[0] * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) -
                                            Q[0] * gas.h_f);
      bc_mf_state_t g;
      k.ghost(env, n, state(gas, Q[0], u, p), &e, &g);
      return std::array<double, 5>{g.r, g.r * g.u, g.r * g.v, g.r * g.w, g.r * g.E};
    };
    const double Q[5] = {i.r, i.r * i.u, i.r * i.v, i.r * i.w, i.r * i.E};
    // Momentum is scaled by r * c and not by its own value, because some velocity components are
    // small and would make the step or the tolerance vanish.
    const double scale[5] = {i.r, i.r * i.c, i.r * i.c, i.r * i.c, i.r * i.E};
    for (int j = 0; j < 5; ++j) {
      double Qp[5], Qm[5];
      std::copy(Q, Q + 5, Qp);
      std::copy(Q, Q + 5, Qm);
      // A relative step of 1e-6 balances the two errors of a central difference: truncation of
      // order 1e-12 and rounding of order 1e-10, both well below the 1e-6 tolerance. It is also
      // too small to push a case across a sonic or flow-reversal limit, where the derivative would
      // jump.
      const double h = 1e-6 * scale[j];
      Qp[j] += h, Qm[j] -= h;
      const std::array<double, 5> gp = ghost_of(Qp), gm = ghost_of(Qm);
      // B is stored by rows: row m is the ghost's conserved value and column j the interior's.
      // Dividing scale[m] by scale[j] gives the tolerance the units of that entry.
      for (int m = 0; m < 5; ++m)
        EXPECT_NEAR(B[5 * m + j], (gp[m] - gm[m]) / (2.0 * h), 1e-6 * scale[m] / scale[j]) << m << " " << j;
    }
  }
}

// The inlet accelerates gas from the reservoir without loss. Two conditions fix the ghost: its
// stagnation values are those of the reservoir, and it shares the outgoing invariant with the
// interior. The inflow speed V follows from both.
TEST(BcMfGhost, StagnationInletRecoversTheReservoir)
{
  const double p0 = 2.0e5, T0 = 320.0, u0[3] = {0, 0, 0};
  const bc_mf_state_t res = state(kGas, p0 / (kGas.R * T0), u0, p0);
  // The factor 2/(gamma-1) that multiplies the speed of sound in the Riemann invariant.
  const double k = 2.0 / (kGas.gamma - 1.0);
  // At rest with the reservoir's speed of sound: the reservoir itself.
  {
    const double n[3] = {0, 1, 0};
    bc_mf_state_t g;
    EXPECT_EQ(bc_mf_stagnation_inlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, res, &res, &g), 0u);
    EXPECT_NEAR(g.p, p0, 1e-10 * p0);
    EXPECT_NEAR(g.T, T0, 1e-10 * T0);
    EXPECT_NEAR(speed(g), 0.0, 1e-6);
  }
  for (const auto& nn : normals())
    for (double speed_i : {0.0, 20.0, 120.0, 300.0}) {
      const double* n = nn.data();
      // The components of n are shifted round by one place, which keeps the length at speed_i but
      // turns the velocity away from the face normal.
      const double ui[3] = {speed_i * n[1], speed_i * n[2], speed_i * n[0]};  // any direction
      const bc_mf_state_t i = state(kGas, 1.8, ui, 1.6e5);
      bc_mf_state_t g;
      ASSERT_EQ(bc_mf_stagnation_inlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &res, &g), 0u);
      // f is the ratio T0/T of an isentropic flow at Mach M, and p0/p is f to the power
      // gamma/(gamma-1). At M = 0.5 and gamma = 1.4, f is 1.05 and p0/p about 1.186.
      const double V = speed(g), M = V / g.c, f = 1.0 + 0.5 * (kGas.gamma - 1.0) * M * M;
      EXPECT_NEAR(g.p * std::pow(f, kGas.gamma / (kGas.gamma - 1.0)), p0, 1e-9 * p0);
      EXPECT_NEAR(g.T * f, T0, 1e-9 * T0);
      EXPECT_NEAR(normal_speed(g, n), -V, 1e-9 * (1 + V));  // along -n
      // The inflow runs along -n, so its normal speed is -V and the outgoing invariant -V + k c;
      // this is the same quantity with the sign turned. The interior enters with its whole speed,
      // not with its normal component.
      EXPECT_NEAR(V - k * g.c, speed(i) - k * i.c, 1e-9 * (1 + i.c));  // outgoing invariant
      // only the interior's speed matters, not its direction
      const double flipped[3] = {-ui[0], -ui[1], -ui[2]};
      bc_mf_state_t h;
      bc_mf_stagnation_inlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, state(kGas, 1.8, flipped, 1.6e5), &res,
                                   &h);
      EXPECT_EQ(h.p, g.p);
    }
  // No subsonic inflow root: the reservoir at rest, never the free-stream block.
  const double n[3] = {1, 0, 0}, fast[3] = {4000, 0, 0};
  // The extra velocity is a trap: p and T describe the reservoir while u belongs to some outer
  // flow. The fallback must start from p and T and set the velocity to zero, so the energy has to
  // equal that of res, not of a moving gas.
  bc_mf_state_t merged = res;  // a BC state with the free-stream speed
  merged.u = 250.0;
  bc_mf_state_t g;
  EXPECT_EQ(bc_mf_stagnation_inlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, state(kGas, 1.0, fast, 1e5),
                                         &merged, &g),
            unsigned{BC_MF_EVENT_STAGNATION_REST});
  EXPECT_EQ(g.p, p0);
  EXPECT_EQ(g.T, T0);
  EXPECT_EQ(speed(g), 0.0);
  EXPECT_DOUBLE_EQ(g.r, res.r);
  EXPECT_DOUBLE_EQ(g.E, res.E);
}

// The Turkel inlet takes density and velocity from the BC state and temperature from the interior.
// The outlet takes pressure from the BC state, velocity from the interior, and a density corrected
// linearly for the pressure difference.
TEST(BcMfGhost, TurkelRelations)
{
  const double n[3] = {0, 0, 1}, ui[3] = {30, 10, 50}, ue[3] = {-20, 5, -60};
  const bc_mf_state_t i = state(kGas, 1.1, ui, 95000.0), e = state(kGas, 1.3, ue, 100000.0);
  bc_mf_state_t g;
  bc_mf_turkel_inlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &e, &g);
  EXPECT_EQ(g.r, e.r);
  EXPECT_EQ(g.u, e.u);
  EXPECT_EQ(g.w, e.w);
  EXPECT_NEAR(g.T, i.T, 1e-12 * i.T);
  bc_mf_turkel_outlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &e, &g);
  EXPECT_EQ(g.p, e.p);
  EXPECT_EQ(g.u, i.u);
  // Worked through: 1.1 + (100000 - 95000) / 115600 is about 1.143.
  EXPECT_DOUBLE_EQ(g.r, i.r + (e.p - i.p) / (kCref * kCref));
  // interior at the outlet pressure: its own density
  bc_mf_state_t same = e;
  same.u = 1.0;
  // With equal pressures the correction is exactly zero, so the interior density must come back
  // bit for bit.
  bc_mf_turkel_outlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, state(kGas, 0.7, ui, e.p), &same, &g);
  EXPECT_EQ(g.r, 0.7);
  // A drop larger than r_i c_ref^2 takes the isentrope.
  const bc_mf_state_t high = state(kGas, 0.5, ui, 3.0e5);
  bc_mf_state_t low = e;
  low.p = 1000.0;
  bc_mf_turkel_outlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, high, &low, &g);
  EXPECT_DOUBLE_EQ(g.r, 0.5 * std::pow(1000.0 / 3.0e5, 1.0 / kGas.gamma));
  EXPECT_GT(g.T, 0.0);
}

// The outlet imposes only the pressure and keeps the interior's temperature; the inlet imposes
// temperature and velocity and keeps the interior's pressure. Density follows from the gas law in
// both, so it belongs to neither side.
TEST(BcMfGhost, OpenKindsImposeTheirShareOfTheBcState)
{
  const double n[3] = {1, 0, 0}, ui[3] = {50, 3, 0}, ue[3] = {-80, 0, 4};
  const bc_mf_state_t i = state(kGas, 1.2, ui, 1.0e5), e = state(kGas, 1.0, ue, 0.9e5);
  bc_mf_state_t g;
  bc_mf_outlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &e, &g);
  EXPECT_EQ(g.p, e.p);
  EXPECT_EQ(g.T, i.T);
  EXPECT_DOUBLE_EQ(g.r, e.p / (kGas.R * i.T));
  bc_mf_inlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &e, &g);
  EXPECT_EQ(g.p, i.p);
  EXPECT_EQ(g.T, e.T);
  EXPECT_EQ(g.u, e.u);
  // supersonic outflow copies the interior, supersonic inflow the BC state
  const double fast_out[3] = {900, 0, 0}, fast_in[3] = {-900, 0, 0};
  // The speed of 900 is well above the speed of sound, about 342 for gamma = 1.4. The partner
  // state in each call below is subsonic, which shows that the outlet judges by the interior and
  // the inlet by the BC state.
  const bc_mf_state_t io = state(kGas, 1.2, fast_out, 1e5), ei = state(kGas, 1.2, fast_in, 1e5);
  bc_mf_outlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, io, &e, &g);
  EXPECT_EQ(g.E, io.E);
  bc_mf_inlet_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, &ei, &g);
  EXPECT_EQ(g.E, ei.E);
}

TEST(BcMfGhost, SymmetryAndExtrapolationIdentities)
{
  for (const auto& nn : normals())
    for (const bc_mf_state_t& i : interiors()) {
      const double* n = nn.data();
      bc_mf_state_t g, h;
      // Symmetry and extrapolation need no prescribed state, so a null BC pointer must be accepted
      // here.
      bc_mf_symmetry_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, nullptr, &g);
      bc_mf_symmetry_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, g, nullptr, &h);  // an involution
      const double s = 1e-12 * (1 + speed(i));
      EXPECT_NEAR(h.u, i.u, s);
      EXPECT_NEAR(h.v, i.v, s);
      EXPECT_NEAR(h.w, i.w, s);
      EXPECT_NEAR(normal_speed(g, n), -normal_speed(i, n), s);
      EXPECT_EQ(g.r, i.r);
      EXPECT_EQ(g.p, i.p);
      EXPECT_EQ(g.c, i.c);
      bc_mf_extrap_ghost(bc_mf_env_t{&kGas, kCref, nullptr}, n, i, nullptr, &g);
      EXPECT_EQ(0, std::memcmp(&g, &i, sizeof g));
    }
  // A symmetry plane moving at 7 against gas at rest reflects it to 2 * 7 - 0 = 14, so the face
  // mean moves with the plane.
  const double n[3] = {0, 1, 0}, vg[3] = {0, 7, 0}, u0[3] = {0, 0, 0};
  bc_mf_state_t g;
  bc_mf_symmetry_ghost(bc_mf_env_t{&kGas, kCref, vg}, n, state(kGas, 1.0, u0, 1e5), nullptr, &g);
  EXPECT_EQ(g.v, 14.0);
}

TEST(BcMfGhost, TangentBasisIsOrthonormal)
{
  for (const auto& nn : normals()) {
    double t1[3], t2[3];
    bc_mf_tangents(nn.data(), t1, t2);
    EXPECT_NEAR(dot(t1, t1), 1.0, 1e-14);
    EXPECT_NEAR(dot(t2, t2), 1.0, 1e-14);
    EXPECT_NEAR(dot(t1, t2), 0.0, 1e-14);
    EXPECT_NEAR(dot(t1, nn.data()), 0.0, 1e-14);
    EXPECT_NEAR(dot(t2, nn.data()), 0.0, 1e-14);
  }
  const double x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
  double t1[3], t2[3];
  // Orthonormality alone leaves the tangents free to rotate or flip. These two cases pin the
  // actual vectors, signs included, on either side of the switch between the two ways of building
  // the basis.
  bc_mf_tangents(x, t1, t2);  // A == W: the second basis
  EXPECT_EQ(t1[1], 1.0);
  EXPECT_EQ(t2[2], 1.0);
  bc_mf_tangents(z, t1, t2);
  EXPECT_EQ(t1[0], -1.0);
  EXPECT_EQ(t2[1], 1.0);
}

// ---- the forms over a zone ---------------------------------------------------

struct form_set_t {
  const char* name;
  // The cell form reads the interior and writes the ghost by cell index in the zone. The dof
  // member is the counterpart for a moving grid, here and in the fields below.
  bc_mf_cell_f cell, cell_dof;
  // The state forms work on expanded states passed by the caller and do not store the ghost in the
  // zone.
  bc_mf_state_f state;
  bc_mf_state_dof_f state_dof;
  // The batch forms run over a range of faces and fetch normals, states and conditions from the
  // zone themselves.
  zone_kernel_f faces, faces_dof;
  // True when the moving form must reproduce the fixed form bit for bit, which the agreement test
  // checks on a moving zone.
  bool grid_independent;
};

// Pastes the kind into the names of its six functions, so FORMS(outlet, true) picks bc_mf_outlet_,
// bc_mf_outlet_dof_, bc_mf_outlet_state_ and so on. The order must follow the fields of
// form_set_t: swapping a fixed and a moving form of the same type would still compile.
#define FORMS(kind, independent)                                                                                 \
  form_set_t                                                                                                     \
  {                                                                                                              \
    #kind, bc_mf_##kind##_, bc_mf_##kind##_dof_, bc_mf_##kind##_state_, bc_mf_##kind##_state_dof_,               \
        bc_mf_##kind##_faces, bc_mf_##kind##_dof_faces, independent                                              \
  }

const form_set_t kForms[] = {
    FORMS(noslip_adiabatic, false), FORMS(noslip_isothermic, false), FORMS(impermeable_adiabatic, false),
    FORMS(impermeable_isothermic, false), FORMS(riemann_inlet, true), FORMS(riemann_outlet, true),
    FORMS(riemann, false), FORMS(turkel_inlet, true), FORMS(turkel_outlet, true), FORMS(turkel, false),
    FORMS(outlet, true), FORMS(inlet, true), FORMS(inout, false), FORMS(fixed, true),
    FORMS(stagnation_inlet, true), FORMS(symmetry, false), FORMS(extrap, true),
};

TEST(BcMfForms, CellStateAndBatchFormsAgreeBitwise)
{
  const std::vector<bc_mf_state_t> in = interiors();
  const auto ns = normals();
  const std::uint32_t nf = static_cast<std::uint32_t>(in.size());
  // Face f joins interior cell f with ghost cell nf + f. With six interiors the cells 0 to 5 are
  // interior and 6 to 11 are ghosts.
  bc_test::zone_fixture_t z(&kGas, nf);
  const double in_dir[3] = {-0.6, 0.0, -0.8};
  const bc_mf_state_t e = freestream(0.5, in_dir, 90000.0, 280.0);
  z.set_bc(e);
  // Translation plus rotation makes the grid velocity depend on position, so a form that used the
  // wrong centroid, or that of another face, would give a different ghost.
  z.cluster->movement.states[0].velocity[0] = 30.0;
  z.cluster->movement.states[0].omega[2] = 2.0;
  for (std::uint32_t f = 0; f < nf; ++f) {
    z.set_cell(f, in[f]);
    z.set_normal(f, ns[f].data());
    const double xa[3] = {1.0 + f, 2.0, 0.5}, xb[3] = {1.5 + f, 2.2, 0.4};
    z.set_centroid(f, xa);
    z.set_centroid(nf + f, xb);
  }
  for (const form_set_t& k : kForms) {
    SCOPED_TRACE(k.name);
    for (bool moving : {false, true}) {
      ASSERT_EQ(int((moving ? k.faces_dof : k.faces)(&z.worker, 0, nf)), 1);
      for (std::uint32_t f = 0; f < nf; ++f) {
        // Copied out before the single-cell form below overwrites the same ghost cell.
        const bc_mf_state_t batch = z.cell(nf + f);
        const double xa[3] = {1.0 + f, 2.0, 0.5}, xb[3] = {1.5 + f, 2.2, 0.4};
        bc_mf_state_t s;
        // The state forms have no face argument and take the face from the worker, so it must be
        // set before the call.
        z.worker.face = f;
        if (moving)
          k.state_dof(&z.worker, ns[f].data(), &in[f], &s, &e, xa, xb);
        else
          k.state(&z.worker, ns[f].data(), &in[f], &s, &e);
        EXPECT_EQ(0, std::memcmp(&s, &batch, sizeof s)) << f;
        // packed values formed from the ghost's expanded ones
        EXPECT_EQ(z.packed(nf + f, 1), batch.r * batch.u);
        EXPECT_EQ(z.packed(nf + f, 4), batch.r * batch.E);
        // Clears the ghost first. Otherwise a cell form that wrote nothing would leave the batch
        // result in place and pass.
        z.set_cell(nf + f, bc_mf_state_t{});
        (moving ? k.cell_dof : k.cell)(&z.worker, ns[f].data(), f, nf + f, &e);
        const bc_mf_state_t single = z.cell(nf + f);
        EXPECT_EQ(0, std::memcmp(&single, &batch, sizeof s)) << f;
        if (moving && k.grid_independent) {
          bc_mf_state_t fixed;
          k.state(&z.worker, ns[f].data(), &in[f], &fixed, &e);
          EXPECT_EQ(0, std::memcmp(&s, &fixed, sizeof s)) << f;
        }
      }
    }
  }
}

// One batch over 40 conditions of one kind: every ghost takes the state of
// its own condition, not that of the batch's first face.
TEST(BcMfForms, EveryConditionOfABatchSetsItsOwnGhosts)
{
  // Three faces per condition give 120 faces, and face f belongs to condition f / 3: faces 0 to 2
  // to condition 0, face 119 to condition 39.
  constexpr std::uint32_t kConditions = 40, kPer = 3;
  bc_test::zone_fixture_t z(&kGas, kConditions * kPer);
  z.split_conditions(kConditions);
  const auto ns = normals();
  const std::vector<bc_mf_state_t> in = interiors();
  std::vector<bc_mf_state_t> prescribed;
  for (std::uint32_t b = 0; b < kConditions; ++b) {
    // Direction, Mach number, pressure and temperature all change with b, from Mach 0.2, 90000 Pa
    // and 250 K up to Mach 0.59, 93900 Pa and 289 K. A ghost built from a neighbouring condition
    // therefore has different bits.
    const double dir[3] = {-std::cos(0.1 * b), std::sin(0.1 * b), 0.0};
    prescribed.push_back(freestream(0.2 + 0.01 * b, dir, 9.0e4 + 100.0 * b, 250.0 + b));
    z.set_bc_of(b, prescribed.back());
  }
  for (std::uint32_t f = 0; f < z.n; ++f) {
    z.set_cell(f, in[f % in.size()]);
    z.set_normal(f, ns[f % ns.size()].data());
  }
  for (const form_set_t& k : kForms) {
    SCOPED_TRACE(k.name);
    // Resets the ghosts between kinds, so that a face left out of the batch cannot pass with a
    // state from an earlier kind.
    for (std::uint32_t f = z.n; f < 2 * z.n; ++f) z.set_cell(f, bc_mf_state_t{});
    ASSERT_EQ(int(k.faces(&z.worker, 0, z.n)), 1);
    for (std::uint32_t f = 0; f < z.n; ++f) {
      bc_mf_state_t want;
      const bc_mf_state_t interior = in[f % in.size()];
      k.state(&z.worker, ns[f % ns.size()].data(), &interior, &want, &prescribed[f / kPer]);
      const bc_mf_state_t ghost = z.cell(z.n + f);
      EXPECT_EQ(0, std::memcmp(&want, &ghost, sizeof want)) << "face " << f;
    }
  }
}

// A face stored with its ghost as the first cell (the flag word says so)
// gets the ghost state of the same face stored the usual way round.
TEST(BcMfForms, GhostStoredFirstGetsTheSameState)
{
  const std::vector<bc_mf_state_t> in = interiors();
  const auto ns = normals();
  const std::uint32_t nf = static_cast<std::uint32_t>(in.size());
  bc_test::zone_fixture_t usual(&kGas, nf), turned(&kGas, nf);
  const double in_dir[3] = {-0.6, 0.0, -0.8};
  const bc_mf_state_t e = freestream(0.5, in_dir, 90000.0, 280.0);
  for (bc_test::zone_fixture_t* z : {&usual, &turned}) {
    z->set_bc(e);
    z->cluster->movement.states[0].velocity[0] = 30.0;
    z->cluster->movement.states[0].omega[2] = 2.0;
    for (std::uint32_t f = 0; f < nf; ++f) {
      z->set_cell(f, in[f]);
      z->set_normal(f, ns[f].data());
      const double xa[3] = {1.0 + f, 2.0, 0.5}, xb[3] = {1.5 + f, 2.2, 0.4};
      z->set_centroid(f, xa);
      z->set_centroid(nf + f, xb);
    }
  }
  // Turns only the even faces, so one batch holds both orders and the choice has to be made face
  // by face. The cell numbers stay as they are, which is why the ghosts are still compared at nf +
  // f.
  for (std::uint32_t f = 0; f < nf; f += 2) turned.store_ghost_first(f);
  for (const form_set_t& k : kForms) {
    SCOPED_TRACE(k.name);
    for (bool moving : {false, true}) {
      ASSERT_EQ(int((moving ? k.faces_dof : k.faces)(&usual.worker, 0, nf)), 1);
      ASSERT_EQ(int((moving ? k.faces_dof : k.faces)(&turned.worker, 0, nf)), 1);
      for (std::uint32_t f = 0; f < nf; ++f) {
        const bc_mf_state_t a = usual.cell(nf + f), b = turned.cell(nf + f);
        EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << "face " << f << (moving ? " moving" : "");
        EXPECT_EQ(turned.cell(f).r, in[f].r);  // the interior is left alone
      }
    }
  }
}

TEST(BcMfForms, WallTableAndFaceKernelChoice)
{
  // The table index is a sum: the wall kind, the form, and 1 for the isothermal variant. The entry
  // is read through the member that matches the form, cell for the cell forms and state or
  // state_dof for the others.
  EXPECT_EQ(g_bc_mf_table[BC_MF_WALL_NOSLIP + BC_MF_FORM_CELL + 1].cell, &bc_mf_noslip_isothermic_);
  EXPECT_EQ(g_bc_mf_table[BC_MF_WALL_IMPERMEABLE + BC_MF_FORM_STATE].state, &bc_mf_impermeable_adiabatic_state_);
  EXPECT_EQ(g_bc_mf_table[BC_MF_WALL_IMPERMEABLE + BC_MF_FORM_STATE_DOF + 1].state_dof,
            &bc_mf_impermeable_isothermic_state_dof_);
  EXPECT_EQ(g_bc_mf_table[BC_MF_WALL_NOSLIP + BC_MF_FORM_CELL_DOF].cell, &bc_mf_noslip_adiabatic_dof_);
  // The two flags after the BC type select the isothermal variant and the moving grid, in that
  // order. Wall-function types resolve to the no-slip kernels, as the flow at the wall is the same
  // for them.
  EXPECT_EQ(bc_mf_faces_kernel(BC_NICHOLS_WALL_FUNCTION, true, false), &bc_mf_noslip_isothermic_faces);
  EXPECT_EQ(bc_mf_faces_kernel(BC_SOLID_WALL, false, true), &bc_mf_impermeable_adiabatic_dof_faces);
  EXPECT_EQ(bc_mf_faces_kernel(BC_AXIS, false, true), &bc_mf_extrap_faces);
  EXPECT_EQ(bc_mf_faces_kernel(BC_RIEMANN_INLET, false, true), &bc_mf_riemann_inlet_dof_faces);
  // On a moving cluster every kind keeps its own moving form; those whose
  // ghost cannot depend on the grid keep the fixed one.
  const struct {
    std::int32_t type;
    zone_kernel_f moving;
  } kMoving[] = {
      {BC_RIEMANN_OUTLET, bc_mf_riemann_outlet_faces}, {BC_TURKEL_OUTLET, bc_mf_turkel_outlet_dof_faces},
      {BC_TURKEL_INLET, bc_mf_turkel_inlet_dof_faces}, {BC_OUTLET, bc_mf_outlet_faces},
      {BC_INLET, bc_mf_inlet_dof_faces},               {BC_INOUT, bc_mf_inout_dof_faces},
      {BC_FIXED, bc_mf_fixed_faces},                   {BC_STAGNATION_INLET, bc_mf_stagnation_inlet_dof_faces},
      {BC_AUTOMATIC_WALL_FUNCTION, bc_mf_noslip_adiabatic_dof_faces},
  };
  for (const auto& m : kMoving) EXPECT_EQ(bc_mf_faces_kernel(m.type, false, true), m.moving) << m.type;
  EXPECT_EQ(bc_mf_faces_kernel(BC_NICHOLS_WALL_FUNCTION, true, true), &bc_mf_noslip_isothermic_dof_faces);
  // A connector has no mean-flow ghost of its own, and the caller has to handle this value instead
  // of running a kernel.
  EXPECT_EQ(bc_mf_faces_kernel(BC_CONNECTOR, false, false), ZONE_KERNEL_NONE);
  // the no-op touches nothing
  bc_mf_state_t g{1, 2, 3, 4, 5, 6, 7, 8, 9};
  const bc_mf_state_t before = g;
  // The null worker, normal and BC state show that the no-op reads none of them, while its return
  // value of 1 still reports success to the caller.
  EXPECT_EQ(bc_mf_none_(nullptr, nullptr, &before, &g, nullptr), 1);
  EXPECT_EQ(0, std::memcmp(&g, &before, sizeof g));
}

}  // namespace

namespace {

// Counts matches with the search resumed one character after each hit, so overlapping ones count
// too: "aa" occurs twice in "aaa".
int occurrences(const std::string& text, const std::string& what)
{
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(BcMfForms, CorrectionsAreReportedOncePerCondition)
{
  bc_init();
  // Registers the name that the report is expected to quote.
  ASSERT_TRUE(bc_pending_add("cold.wall", BC_NOSLIP_WALL));
  const double u0[3] = {0, 0, 0}, n[3] = {0, 0, 1};
  bc_test::zone_fixture_t z(&kGas, 3);
  z.set_bc(state(kGas, 1.0, u0, kGas.R * 300.0));  // T_w = 300 K
  for (std::uint32_t f = 0; f < 3; ++f) {
    // At 1200 K the formula gives 2 * 300 - 1200 = -600 K, so each of the three faces falls on the
    // floor and would have something to report.
    z.set_cell(f, state(kGas, 0.05, u0, 0.05 * kGas.R * 1200.0));  // 4 T_w
    z.set_normal(f, n);
  }
  testing::internal::CaptureStdout();
  // Two batches over three faces and one call of the state form correct the temperature seven
  // times. The captured output must still hold a single report, shared by the batch and state
  // forms.
  ASSERT_EQ(int(bc_mf_noslip_isothermic_faces(&z.worker, 0, 3)), 1);
  ASSERT_EQ(int(bc_mf_noslip_isothermic_faces(&z.worker, 0, 3)), 1);
  z.worker.face = 1;
  bc_mf_state_t g;
  const bc_mf_state_t hot = z.cell(0), wall = bc_mf_state_of_record(z.bc_record.data());
  bc_mf_noslip_isothermic_state_(&z.worker, n, &hot, &g, &wall);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(occurrences(out, "bc 'cold.wall': isothermal wall"), 1) << out;
  // Cell 4 is the ghost of face 1, since ghosts start at cell 3. Its temperature is the floor, 0.1
  // * 300 K, so silencing the repeated reports has not silenced the correction.
  EXPECT_EQ(z.cell(4).T, 30.0);
  bc_free();
}

}  // namespace

namespace {

// The state hook turns a condition's block into the record the ghosts read:
// the completed state at the slots of a cell, its packed values consistent.
TEST(BcMfRecord, StateHookWritesTheCompletedState)
{
  eos_t gas = ideal_gas();
  gas.molecular = -1;
  bc_param_t block{};
  block.p = {8.0e4, 1};
  block.T = {260.0, 1};
  block.velocity_magnitude = {150.0, 1};
  block.alpha = {30.0, 1};
  zone_worker_t w{};
  w.eos = &gas;
  // The hook fills two records in one call. They start as zeros and are compared byte for byte at
  // the end.
  std::vector<double> first(BC_MF_RECORD_DOUBLES, 0.0), second(BC_MF_RECORD_DOUBLES, 0.0);
  ASSERT_EQ(int(bc_mf_state_record(&w, &block, first.data(), second.data(), 0)), 1);
  // The angle alpha is in degrees and turns the velocity from x towards z: 150 at 30 degrees gives
  // about 129.9 in x and 75 in z, with nothing in y.
  const double r = 8.0e4 / (gas.R * 260.0), u = 150.0 * std::cos(M_PI / 6.0), wz = 150.0 * std::sin(M_PI / 6.0);
  // Internal energy p / ((gamma-1) r) plus the kinetic part 0.5 * 150 * 150 = 11250, per unit
  // mass.
  const double E = 8.0e4 / ((gas.gamma - 1.0) * r) + 0.5 * 150.0 * 150.0;
  const bc_mf_state_t s = bc_mf_state_of_record(first.data());
  EXPECT_NEAR(s.r, r, 1e-14 * r);
  EXPECT_EQ(s.p, 8.0e4);
  EXPECT_EQ(s.T, 260.0);
  // (the input's degree factor has 14 digits)
  EXPECT_NEAR(s.u, u, 1e-10);
  EXPECT_EQ(s.v, 0.0);
  EXPECT_NEAR(s.w, wz, 1e-10);
  EXPECT_NEAR(s.E, E, 1e-12 * E);
  EXPECT_NEAR(s.H, s.E + s.p / s.r, 1e-12 * E);
  EXPECT_NEAR(s.c, std::sqrt(gas.gamma * 8.0e4 / r), 1e-12);
  // From ZONE_SLOT_R on, the record holds the conserved values: offset 1 is the x momentum and
  // offset 4 the total energy per volume. They must agree with the expanded values checked above.
  EXPECT_NEAR(first[ZONE_SLOT_R + 1], r * u, 1e-10);
  EXPECT_NEAR(first[ZONE_SLOT_R + 4], r * E, 1e-9);
  EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(double)));
  // Without records to write to, the hook has to return 0 instead of 1.
  EXPECT_EQ(int(bc_mf_state_record(&w, &block, nullptr, nullptr, 0)), 0);
}

}  // namespace
