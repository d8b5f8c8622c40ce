// Multi-component ghost states checked by their physics, over a table of
// NASA air interiors from a gas at rest to a hypersonic dissociated flow:
// every completed ghost is a consistent mixture state; walls hold their
// temperature, velocity and composition in the face mean; reflections are
// even in n; the stagnation inlet keeps the isentropic relations and the
// reservoir; Turkel, outlet, inlet and in-out take their share of the BC
// state; supersonic faces copy their upwind side; subsonic Riemann faces
// are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chemistry/mcg_fixture.h"
#include "models/bc_mcg.h"

namespace {

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double speed2(const bc_mcg_state_t& s) { return s.u * s.u + s.v * s.v + s.w * s.w; }
double normal_speed(const bc_mcg_state_t& s, const double n[3]) { return s.u * n[0] + s.v * n[1] + s.w * n[2]; }

struct spec_t {
  const char* name;
  double Y[5];
  double p, T;
  double V[3];
};

// Interiors: at rest, slow, transonic, hot and dissociated, hypersonic cold.
const spec_t kInteriors[] = {
    {"at rest", {0.767, 0.233, 0, 0, 0}, 1.0e5, 300.0, {0, 0, 0}},
    {"slow", {0.767, 0.233, 0, 0, 0}, 9.0e4, 280.0, {30, -4, 2}},
    {"transonic", {0.75, 0.2, 0.05, 0, 0}, 5.0e4, 900.0, {500, 120, -60}},
    {"hot, dissociated", {0.65, 0.02, 0.08, 0.1, 0.15}, 9.0e5, 5000.0, {-800, 300, 100}},
    {"hypersonic", {0.767, 0.233, 0, 0, 0}, 1.0e4, 300.0, {4000, -300, 500}},
};

// BC states: a slow inflow, an oblique subsonic one, a supersonic one, a
// reservoir at rest with another composition.
const spec_t kBcStates[] = {
    {"inflow M 0.3", {0.767, 0.233, 0, 0, 0}, 1.0e5, 300.0, {-104, 0, 0}},
    {"oblique", {0.7, 0.25, 0.05, 0, 0}, 5.0e4, 600.0, {-200, 150, 0}},
    {"supersonic", {0.767, 0.233, 0, 0, 0}, 1.0e4, 300.0, {-1500, 0, 0}},
    {"reservoir", {0.6, 0.1, 0.1, 0.1, 0.1}, 3.0e5, 2500.0, {0, 0, 0}},
};

std::vector<std::vector<double>> normals()
{
  std::vector<std::vector<double>> out = {{1, 0, 0}, {0, 0, -1}, {0.48, 0.6, 0.64}, {-0.6, 0.8, 0}};
  return out;
}

class BcMcgGhost : public kavex_test::MixtureTest {
 protected:
  void SetUp() override
  {
    MixtureTest::SetUp();
    gas = make(kavex_test::kAir5);
    ASSERT_NE(gas, nullptr);
  }

  bc_mcg_state_t state(const spec_t& s, double k = 0.0) const
  {
    bc_mcg_state_t x{};
    x.p = s.p, x.T = s.T, x.u = s.V[0], x.v = s.V[1], x.w = s.V[2];
    for (int i = 0; i < 5; ++i) x.Y[i] = s.Y[i];
    bc_mcg_complete_pT(gas, k, &x);
    return x;
  }
  std::vector<bc_mcg_state_t> interiors(double k = 0.0) const
  {
    std::vector<bc_mcg_state_t> v;
    for (const spec_t& s : kInteriors) v.push_back(state(s, k));
    return v;
  }
  std::vector<bc_mcg_state_t> bc_states() const
  {
    std::vector<bc_mcg_state_t> v;
    for (const spec_t& s : kBcStates) v.push_back(state(s));
    return v;
  }
  bc_mcg_env_t env(const double* vg = nullptr, double k = 0.0) const { return {gas, 5, 347.0, vg, k}; }

  // r = p/(R T), E = e + V^2/2 + k, H = p/r + E, c^2 = gamma p / r, all finite.
  void expect_consistent(const bc_mcg_state_t& g, double k, const std::string& what) const
  {
    ASSERT_TRUE(std::isfinite(g.r) && std::isfinite(g.p) && std::isfinite(g.T) && std::isfinite(g.E)) << what;
    EXPECT_GT(g.r, 0.0) << what;
    EXPECT_GT(g.T, 0.0) << what;
    EXPECT_NEAR(g.r, g.p / (mcg_gas_constant(gas, g.Y) * g.T), 1e-12 * g.r) << what;
    const double E = mcg_e(gas, g.Y, g.T) + 0.5 * speed2(g) + k;
    EXPECT_NEAR(g.E, E, 1e-9 * (std::fabs(E) + speed2(g) + 1e3)) << what;
    EXPECT_NEAR(g.H, g.p / g.r + g.E, 1e-9 * (std::fabs(g.H) + 1e3)) << what;
    EXPECT_NEAR(g.c * g.c, mcg_gamma(gas, g.Y, g.T) * g.p / g.r, 1e-12 * g.c * g.c) << what;
  }
  void expect_equal(const bc_mcg_state_t& a, const bc_mcg_state_t& b, const std::string& what) const
  {
    EXPECT_EQ(a.r, b.r) << what;
    EXPECT_EQ(a.p, b.p) << what;
    EXPECT_EQ(a.T, b.T) << what;
    EXPECT_EQ(a.u, b.u) << what;
    EXPECT_EQ(a.v, b.v) << what;
    EXPECT_EQ(a.w, b.w) << what;
    EXPECT_EQ(a.E, b.E) << what;
    EXPECT_EQ(a.H, b.H) << what;
    EXPECT_EQ(a.c, b.c) << what;
    for (int s = 0; s < 5; ++s) EXPECT_EQ(a.Y[s], b.Y[s]) << what << " Y" << s;
  }

  const mcg_t* gas = nullptr;
};

using open_ghost_f = unsigned (*)(const bc_mcg_env_t&, const double[3], const bc_mcg_state_t&, const bc_mcg_state_t&,
                                  bc_mcg_state_t*);

unsigned turkel_outlet(const bc_mcg_env_t& e, const double[3], const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                       bc_mcg_state_t* g)
{
  return bc_mcg_turkel_outlet_ghost(e, i, b, g);
}
unsigned turkel_inlet(const bc_mcg_env_t& e, const double[3], const bc_mcg_state_t& i, const bc_mcg_state_t& b,
                      bc_mcg_state_t* g)
{
  return bc_mcg_turkel_inlet_ghost(e, i, b, g);
}
unsigned impermeable(const bc_mcg_env_t& e, const double n[3], const bc_mcg_state_t& i, const bc_mcg_state_t&,
                     bc_mcg_state_t* g)
{
  return bc_mcg_impermeable_ghost(e, n, i, g);
}
unsigned symmetry(const bc_mcg_env_t& e, const double n[3], const bc_mcg_state_t& i, const bc_mcg_state_t&,
                  bc_mcg_state_t* g)
{
  return bc_mcg_symmetry_ghost(e, n, i, g);
}
unsigned fixed(const bc_mcg_env_t& e, const double[3], const bc_mcg_state_t&, const bc_mcg_state_t& b,
               bc_mcg_state_t* g)
{
  return bc_mcg_fixed_ghost(e, b, g);
}
unsigned extrap(const bc_mcg_env_t& e, const double[3], const bc_mcg_state_t& i, const bc_mcg_state_t&,
                bc_mcg_state_t* g)
{
  return bc_mcg_extrap_ghost(e, i, g);
}

struct kind_t {
  const char* name;
  open_ghost_f ghost;
};

// The kinds whose ghosts are completed (or copied) gas states.
const kind_t kConsistentKinds[] = {
    {"turkel", bc_mcg_turkel_ghost},
    {"turkel.outlet", turkel_outlet},
    {"turkel.inlet", turkel_inlet},
    {"outlet", bc_mcg_outlet_ghost},
    {"inlet", bc_mcg_inlet_ghost},
    {"inout", bc_mcg_inout_ghost},
    {"fixed", fixed},
    {"stagnation.inlet", bc_mcg_stagnation_inlet_ghost},
    {"impermeable", impermeable},
    {"symmetry", symmetry},
    {"extrap", extrap},
};

// With the interior's k in every completed energy (the fixed BC state and a
// copied one keep their own E).
TEST_F(BcMcgGhost, EveryCompletedGhostIsAConsistentMixtureState)
{
  const double vg[3] = {12.0, -7.0, 3.0};
  for (double k : {0.0, 150.0})
    for (const kind_t& kind : kConsistentKinds)
      for (const auto& n : normals())
        for (const bc_mcg_state_t& i : interiors(k))
          for (const bc_mcg_state_t& b : bc_states())
            for (const double* v : {static_cast<const double*>(nullptr), vg}) {
              bc_mcg_state_t g;
              const unsigned events = kind.ghost(env(v, k), n.data(), i, b, &g);
              const std::string what = std::string(kind.name) + " k " + std::to_string(k);
              EXPECT_NE(events, static_cast<unsigned>(BC_MCG_EVENT_UNSUPPORTED)) << what;
              // A copy of B (fixed, supersonic inflow, the reservoir) carries B's E.
              const bool from_b = g.E == b.E && g.T == b.T && g.p == b.p;
              expect_consistent(g, from_b ? 0.0 : k, what);
            }
}

// The face mean of a no-slip wall is the wall: pressure of the interior,
// the wall's (or the interior's) temperature and composition, the wall's
// velocity. An adiabatic wall reflects the density and energy of that face
// state too; an isothermal one is the mixture at the interior's pressure and
// the reflected temperature and composition (floored at 0.1 T_w under a
// first cell more than 1.9 times as hot as the wall).
TEST_F(BcMcgGhost, NoSlipWallsHoldTheirConditionInTheFaceMean)
{
  bc_mcg_state_t wall = state(kBcStates[3]);
  wall.T = 350.0;
  const double vg[3] = {40.0, 0.0, -10.0};
  for (const bc_mcg_state_t& i : interiors())
    for (bool T_given : {false, true})
      for (bool Y_given : {false, true})
        for (const double* v : {static_cast<const double*>(nullptr), vg}) {
          bc_mcg_state_t g;
          const unsigned events = bc_mcg_noslip_ghost(env(v), i, wall, T_given, Y_given, &g);
          const std::string what = "T " + std::to_string(T_given) + " Y " + std::to_string(Y_given) +
                                   (v ? " moving" : " fixed") + " T_i " + std::to_string(i.T);
          const auto mean = [](double a, double b) { return 0.5 * (a + b); };
          const bool floored = T_given && i.T > 1.9 * wall.T;
          EXPECT_EQ(events, floored ? unsigned{BC_MCG_EVENT_WALL_FLOOR} : unsigned{BC_MCG_EVENT_NONE}) << what;
          EXPECT_NEAR(mean(i.p, g.p), i.p, 1e-12 * i.p) << what;
          const double T = T_given ? wall.T : i.T;
          if (floored)
            EXPECT_DOUBLE_EQ(g.T, 0.1 * wall.T) << what;
          else
            EXPECT_NEAR(mean(i.T, g.T), T, 1e-12 * T) << what;
          EXPECT_NEAR(mean(i.u, g.u), v ? v[0] : 0.0, 1e-12 * (1.0 + std::sqrt(speed2(i)))) << what;
          EXPECT_NEAR(mean(i.v, g.v), v ? v[1] : 0.0, 1e-12 * (1.0 + std::sqrt(speed2(i)))) << what;
          EXPECT_NEAR(mean(i.w, g.w), v ? v[2] : 0.0, 1e-12 * (1.0 + std::sqrt(speed2(i)))) << what;
          double Yf[5];
          for (int s = 0; s < 5; ++s) {
            Yf[s] = Y_given ? wall.Y[s] : i.Y[s];
            EXPECT_NEAR(mean(i.Y[s], g.Y[s]), Yf[s], 1e-15) << what << " Y" << s;
          }
          if (T_given) {
            expect_consistent(g, 0.0, what);
            continue;
          }
          const double r = i.p / (mcg_gas_constant(gas, Yf) * T);
          EXPECT_NEAR(mean(i.r, g.r), r, 1e-12 * r) << what;
          const double V2 = v ? dot(v, v) : 0.0;
          EXPECT_NEAR(mean(i.E, g.E), mcg_e(gas, Yf, T) + 0.5 * V2, 1e-9 * std::fabs(i.E) + 1e-6) << what;
          // A fixed adiabatic wall over a consistent interior keeps r, p, T, Y
          // and negates the velocity.
          if (!v && !Y_given) {
            EXPECT_NEAR(g.r, i.r, 1e-12 * i.r) << what;
            EXPECT_EQ(g.u, -i.u) << what;
            EXPECT_NEAR(g.E, mcg_e(gas, i.Y, i.T) - 0.5 * speed2(i), 1e-9 * std::fabs(i.E) + 1e-6) << what;
          }
        }
  // A species absent inside and present at the wall: 2 Y_w; present inside
  // and absent at the wall: -Y_i (stored as it is).
  const bc_mcg_state_t i = interiors()[0];
  bc_mcg_state_t g;
  bc_mcg_noslip_ghost(env(), i, wall, false, true, &g);
  EXPECT_DOUBLE_EQ(g.Y[4], 2.0 * wall.Y[4]);
  bc_mcg_state_t air_wall = wall;
  air_wall.Y[1] = 0.0;
  bc_mcg_noslip_ghost(env(), i, air_wall, false, true, &g);
  EXPECT_DOUBLE_EQ(g.Y[1], -i.Y[1]);
}

// Hot walls over cold gas, cold walls under hot gas, a wall at the cell's
// temperature, fixed and moving, with the interior's composition: the ghost
// is a mixture state at the cell's pressure whose face mean temperature is
// the wall's, of the cell's composition, so that its density is the cell's
// scaled by T_i / T_g (the mixture's gas constant the same on both sides);
// a first cell more than 1.9 times as hot as the wall floors the ghost at
// 0.1 T_w, warned. The interior's k is in the ghost's energy.
TEST_F(BcMcgGhost, IsothermalWallGhostIsTheMixtureAtTheReflectedTemperature)
{
  struct case_t {
    const char* what;
    double T_i, T_w;
  } cases[] = {
      {"hot wall 2000 K over 500 K", 500.0, 2000.0}, {"hot wall, r_w = r_i / 2", 400.0, 800.0},
      {"hot wall over cooler gas", 900.0, 1200.0},   {"cold wall under hot gas", 900.0, 500.0},
      {"cold wall under a cell 1.8 T_w", 540.0, 300.0}, {"wall at the cell's temperature", 700.0, 700.0},
      {"cold wall under a cell 3 T_w", 3000.0, 1000.0},
  };
  const double vg[3] = {40.0, 0.0, -10.0};
  const double k = 120.0;
  for (const case_t& c : cases)
    for (const spec_t& spec : {kInteriors[2], kInteriors[3]})
      for (const double* v : {static_cast<const double*>(nullptr), vg}) {
        spec_t at = spec;
        at.T = c.T_i;
        const bc_mcg_state_t i = state(at, k);
        bc_mcg_state_t wall = state(kBcStates[3]);
        wall.T = c.T_w;
        bc_mcg_state_t g;
        const unsigned events = bc_mcg_noslip_ghost(env(v, k), i, wall, true, false, &g);
        const std::string what = std::string(c.what) + ", " + spec.name + (v ? ", moving" : ", fixed");
        const bool floored = c.T_i > 1.9 * c.T_w;
        const double T = floored ? 0.1 * c.T_w : 2.0 * c.T_w - c.T_i;
        EXPECT_EQ(events, floored ? unsigned{BC_MCG_EVENT_WALL_FLOOR} : unsigned{BC_MCG_EVENT_NONE}) << what;
        EXPECT_EQ(g.p, i.p) << what;
        EXPECT_NEAR(g.T, T, 1e-12 * T) << what;
        EXPECT_GT(g.r, 0.0) << what;
        EXPECT_NEAR(g.r, i.r * c.T_i / T, 1e-12 * g.r) << what;
        for (int s = 0; s < 5; ++s) EXPECT_EQ(g.Y[s], i.Y[s]) << what;
        EXPECT_NEAR(g.u, (v ? 2.0 * v[0] : 0.0) - i.u, 1e-12 * (1.0 + std::fabs(i.u))) << what;
        EXPECT_NEAR(g.w, (v ? 2.0 * v[2] : 0.0) - i.w, 1e-12 * (1.0 + std::fabs(i.w))) << what;
        expect_consistent(g, k, what);
        if (c.T_i == c.T_w && !v) {
          EXPECT_NEAR(g.r, i.r, 1e-12 * i.r) << what;
          EXPECT_NEAR(g.E, i.E, 1e-12 * std::fabs(i.E)) << what;
        }
      }
  // A wall composition whose reflection through a cell of atomic nitrogen
  // has no positive gas constant (2 R(Y_w) < R(N)): the ghost takes the
  // wall's composition, warned, and stays a mixture state.
  spec_t atoms = kInteriors[2];
  atoms.Y[0] = atoms.Y[1] = atoms.Y[2] = atoms.Y[4] = 0.0, atoms.Y[3] = 1.0;
  const bc_mcg_state_t i = state(atoms);
  bc_mcg_state_t wall = state(kBcStates[0]);
  wall.T = 1200.0;
  bc_mcg_state_t g;
  EXPECT_EQ(bc_mcg_noslip_ghost(env(), i, wall, true, true, &g), unsigned{BC_MCG_EVENT_WALL_COMPOSITION});
  for (int s = 0; s < 5; ++s) EXPECT_EQ(g.Y[s], wall.Y[s]) << s;
  expect_consistent(g, 0.0, "wall composition");
  // Where the reflected composition has a positive gas constant it is kept,
  // negative entries included.
  spec_t some = kInteriors[0];
  some.T = 600.0;
  bc_mcg_state_t air_wall = state(kBcStates[3]);
  air_wall.T = 900.0;
  air_wall.Y[1] = 0.0;
  EXPECT_EQ(bc_mcg_noslip_ghost(env(), state(some), air_wall, true, true, &g), unsigned{BC_MCG_EVENT_NONE});
  EXPECT_DOUBLE_EQ(g.Y[1], -some.Y[1]);
  expect_consistent(g, 0.0, "reflected composition");
}

TEST_F(BcMcgGhost, ReflectionsAreEvenInTheNormal)
{
  const double vg[3] = {12.0, -7.0, 3.0};
  const bc_mcg_state_t b = bc_states()[0];
  for (const kind_t& kind : {kind_t{"impermeable", impermeable}, kind_t{"symmetry", symmetry}})
    for (const auto& n : normals())
      for (const bc_mcg_state_t& i : interiors(80.0))
        for (const double* v : {static_cast<const double*>(nullptr), vg}) {
          const double m[3] = {-n[0], -n[1], -n[2]};
          bc_mcg_state_t a, c;
          kind.ghost(env(v, 80.0), n.data(), i, b, &a);
          kind.ghost(env(v, 80.0), m, i, b, &c);
          EXPECT_NEAR(a.u, c.u, 1e-12 * (1.0 + std::sqrt(speed2(i)))) << kind.name;
          EXPECT_NEAR(a.v, c.v, 1e-12 * (1.0 + std::sqrt(speed2(i)))) << kind.name;
          EXPECT_NEAR(a.w, c.w, 1e-12 * (1.0 + std::sqrt(speed2(i)))) << kind.name;
          EXPECT_NEAR(a.E, c.E, 1e-12 * std::fabs(a.E)) << kind.name;
          // The normal velocity relative to the grid changes sign, the
          // tangential one stays; the speed's energy and the interior's k and
          // e are kept.
          const double wn = v ? dot(v, n.data()) : 0.0;
          EXPECT_NEAR(normal_speed(a, n.data()) - wn, -(normal_speed(i, n.data()) - wn), 1e-9) << kind.name;
          EXPECT_NEAR(a.E - 0.5 * speed2(a), i.E - 0.5 * speed2(i), 1e-9 * std::fabs(i.E)) << kind.name;
          EXPECT_EQ(a.p, i.p);
          EXPECT_EQ(a.T, i.T);
        }
}

// The stagnation inlet: T + V^2 (gamma - 1)/(2 gamma R) = T0 and
// p = p0 (T / T0)^(gamma/(gamma - 1)), the flow along -n with the reservoir's
// composition; with a supersonic interior leaving through the face there is
// no subsonic inflow state and the ghost is the reservoir at rest (p0, T0),
// reported as such.
TEST_F(BcMcgGhost, StagnationInletKeepsTheIsentropicRelations)
{
  const bc_mcg_state_t b = bc_states()[3];
  const double gamma = b.r * b.c * b.c / b.p, R = b.p / (b.T * b.r);
  for (const auto& n : normals())
    for (const bc_mcg_state_t& i : interiors()) {
      bc_mcg_state_t g;
      const unsigned events = bc_mcg_stagnation_inlet_ghost(env(nullptr, 20.0), n.data(), i, b, &g);
      for (int s = 0; s < 5; ++s) EXPECT_EQ(g.Y[s], b.Y[s]);
      if (events == BC_MCG_EVENT_STAGNATION_REST) {
        EXPECT_EQ(g.p, b.p);
        EXPECT_EQ(g.T, b.T);
        EXPECT_EQ(speed2(g), 0.0);
        expect_consistent(g, 20.0, "reservoir");
        continue;
      }
      ASSERT_EQ(events, 0u);
      const double V2 = speed2(g);
      EXPECT_NEAR(g.T + V2 * (gamma - 1.0) / (2.0 * gamma * R), b.T, 1e-9 * b.T);
      EXPECT_NEAR(g.p, b.p * std::pow(g.T / b.T, gamma / (gamma - 1.0)), 1e-9 * b.p);
      EXPECT_LT(V2, g.c * g.c);
      // Inflow along -n: the velocity is parallel to n.
      EXPECT_NEAR(normal_speed(g, n.data()) * normal_speed(g, n.data()), V2, 1e-9 * (V2 + 1.0));
    }
  // An interior at rest draws gas in; a hypersonic one leaving the domain
  // finds no subsonic inflow state.
  const double n[3] = {1.0, 0.0, 0.0};
  spec_t cool = kBcStates[3];
  cool.p = 1.2e5, cool.T = 320.0;
  bc_mcg_state_t g;
  EXPECT_EQ(bc_mcg_stagnation_inlet_ghost(env(), n, interiors()[0], state(cool), &g), 0u);
  EXPECT_LT(normal_speed(g, n), 0.0);
  EXPECT_LT(g.p, cool.p);
  EXPECT_EQ(bc_mcg_stagnation_inlet_ghost(env(), n, interiors()[4], b, &g),
            static_cast<unsigned>(BC_MCG_EVENT_STAGNATION_REST));
}

TEST_F(BcMcgGhost, TurkelRules)
{
  const bc_mcg_state_t i = interiors()[2], b = bc_states()[1];
  bc_mcg_state_t g;
  bc_mcg_turkel_outlet_ghost(env(nullptr, 30.0), i, b, &g);
  EXPECT_EQ(g.p, b.p);
  EXPECT_DOUBLE_EQ(g.r, i.r + (b.p - i.p) / (b.c * b.c));
  EXPECT_EQ(g.u, i.u);
  for (int s = 0; s < 5; ++s) EXPECT_EQ(g.Y[s], i.Y[s]);
  bc_mcg_turkel_inlet_ghost(env(nullptr, 30.0), i, b, &g);
  EXPECT_EQ(g.r, b.r);
  EXPECT_DOUBLE_EQ(g.p, i.p / i.r * b.r);
  EXPECT_EQ(g.v, b.v);
  for (int s = 0; s < 5; ++s) EXPECT_EQ(g.Y[s], b.Y[s]);
  // B at rest: the outflow side, subsonic: the outlet rule (B.p) with I.V.
  const double n[3] = {1.0, 0.0, 0.0};
  bc_mcg_turkel_ghost(env(), n, interiors()[1], bc_states()[3], &g);
  EXPECT_EQ(g.p, bc_states()[3].p);
  EXPECT_EQ(g.u, interiors()[1].u);
}

// Outlet: the back pressure with the interior's T, V and Y, or a copy of a
// supersonic interior. Inlet: the BC state's T, V and Y with the interior
// pressure, or a copy of a supersonic BC state. In-out: by the BC state's
// normal speed relative to the grid.
TEST_F(BcMcgGhost, OpenKindsTakeTheirShareOfTheBcState)
{
  const double n[3] = {1.0, 0.0, 0.0};
  const bc_mcg_state_t b = bc_states()[0];
  for (const bc_mcg_state_t& i : interiors()) {
    bc_mcg_state_t g;
    bc_mcg_outlet_ghost(env(), n, i, b, &g);
    if (i.u > std::sqrt(mcg_gamma(gas, i.Y, i.T) * b.p / g.r)) {
      expect_equal(g, i, "supersonic outlet");
    } else {
      EXPECT_EQ(g.p, b.p);
      EXPECT_EQ(g.T, i.T);
      EXPECT_EQ(g.u, i.u);
      for (int s = 0; s < 5; ++s) EXPECT_EQ(g.Y[s], i.Y[s]);
    }
    bc_mcg_inlet_ghost(env(), n, i, b, &g);
    EXPECT_EQ(g.p, i.p);
    EXPECT_EQ(g.T, b.T);
    EXPECT_EQ(g.u, b.u);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(g.Y[s], b.Y[s]);
    bc_mcg_inlet_ghost(env(), n, i, bc_states()[2], &g);
    expect_equal(g, bc_states()[2], "supersonic inlet");
  }
  // In-out: B flows in (outlet rule when the grid outruns it).
  const bc_mcg_state_t i = interiors()[1];
  bc_mcg_state_t g;
  bc_mcg_inout_ghost(env(), n, i, b, &g);
  EXPECT_EQ(g.T, b.T);
  const double vg[3] = {-150.0, 0.0, 0.0};
  bc_mcg_inout_ghost(env(vg), n, i, b, &g);
  EXPECT_EQ(g.p, b.p);
  EXPECT_EQ(g.T, i.T);
}

// Riemann kinds serve supersonic faces only: s > c(I) copies I, s < -c_ref
// copies B; the subsonic faces in between are refused, including s = 0 and
// s = -c_ref exactly.
TEST_F(BcMcgGhost, RiemannServesSupersonicFacesOnly)
{
  const double n[3] = {1.0, 0.0, 0.0};
  const bc_mcg_state_t i = interiors()[1];
  const double c_i = std::sqrt(mcg_gamma(gas, i.Y, i.T) * i.p / i.r);
  struct case_t {
    double s;
    unsigned events;
    int copies;  // 0 interior, 1 B
  } cases[] = {{1.01 * c_i, 0, 0},
               {c_i, BC_MCG_EVENT_UNSUPPORTED, -1},
               {0.0, BC_MCG_EVENT_UNSUPPORTED, -1},
               {-347.0, BC_MCG_EVENT_UNSUPPORTED, -1},
               {-347.5, 0, 1}};
  for (const case_t& c : cases) {
    bc_mcg_state_t b = bc_states()[0];
    b.u = c.s, b.v = b.w = 0.0;
    bc_mcg_state_t g{};
    EXPECT_EQ(bc_mcg_riemann_ghost(env(), n, i, b, &g), c.events) << c.s;
    if (c.copies == 0) expect_equal(g, i, "supersonic outflow");
    if (c.copies == 1) expect_equal(g, b, "supersonic inflow");
  }
}

TEST_F(BcMcgGhost, MirrorStateIsTheFixedSymmetryGhost)
{
  const double n[3] = {0.48, 0.6, 0.64};
  for (const bc_mcg_state_t& i : interiors()) {
    bc_mcg_state_t a, b;
    bc_mcg_idealgas_mirror_state(5, n, i, &a);
    bc_mcg_symmetry_ghost(env(), n, i, &b);
    expect_equal(a, b, "mirror");
  }
}

}  // namespace
