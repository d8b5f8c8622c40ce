// The ghosts written once for every gas, over a gas whose states carry one
// composition value and whose completion marks what it was given: which
// side each value of an inlet's and an outlet's ghost comes from, the
// supersonic faces that take their upwind side whole, which way an in-out
// face goes, and how a stagnation inlet turns its gas's inflow into a ghost
// (the isentropic relation between p/p0 and T/T0).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bc/bc_ghosts.h"

namespace {

struct state_t {
  double r, p, T, u, v, w, E, H, c;
  double y;  // the composition
};

constexpr double kR = 287.0;
constexpr double kSound = 340.0;  // every completed state's speed of sound

constexpr double kGamma = 1.4;
constexpr double kRestMarker = -1.0;  // the stored c of a reservoir at rest

struct test_gas_t {
  using state_t = ::state_t;
  const double* v_grid = nullptr;
  // What the gas's own stagnation algebra gives: an inflow (c, q), or none.
  bool has_root = true;
  double c = 0.0, q = 0.0;

  const double* grid_velocity() const { return v_grid; }
  static void copy(const state_t& from, state_t* to) { *to = from; }
  static void take_composition(const state_t& from, state_t* to) { to->y = from.y; }
  // r = p / (R T), E = T + |V|^2 / 2 + y, H = E + p / r, c the gas's.
  static void complete_pT(state_t* s)
  {
    s->r = s->p / (kR * s->T);
    s->E = s->T + 0.5 * (s->u * s->u + s->v * s->v + s->w * s->w) + s->y;
    s->H = s->E + s->p / s->r;
    s->c = kSound;
  }
  // The inflow of a perfect gas of kGamma: T from T0 and the Mach number.
  bool stagnation_inflow(const state_t&, const state_t& b, bc_stagnation_inflow_t* in) const
  {
    const double M = q / c;
    *in = {kGamma, c, q, b.T / (1.0 + 0.5 * (kGamma - 1.0) * M * M), kR};
    return has_root;
  }
  static void complete_stagnation(const bc_stagnation_inflow_t& in, state_t* g)
  {
    g->y = 0.5;
    complete_pT(g);
    g->c = in.c;
  }
  static void reservoir_at_rest(const state_t& b, state_t* g)
  {
    *g = b;
    g->u = g->v = g->w = 0.0;
    g->c = kRestMarker;
  }
};

state_t completed(double p, double T, double u, double v, double w, double y)
{
  state_t s{0, p, T, u, v, w, 0, 0, 0, y};
  test_gas_t::complete_pT(&s);
  return s;
}

void expect_same(const state_t& a, const state_t& b, const std::string& what)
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
  EXPECT_EQ(a.y, b.y) << what;
}

const double kN[3] = {0.6, 0.0, 0.8};  // out of the domain

// The interior and the condition's state.
const state_t kInterior = completed(9.0e4, 300.0, 60.0, 10.0, 30.0, 0.25);
const state_t kCondition = completed(1.0e5, 280.0, -50.0, 5.0, -40.0, 0.75);

TEST(BcGhosts, TheSubsonicOutletTakesTheConditionsPressureAndTheInteriorsRest)
{
  state_t g{};
  bc_outlet_ghost(test_gas_t{}, kN, kInterior, kCondition, &g);
  expect_same(g, completed(kCondition.p, kInterior.T, kInterior.u, kInterior.v, kInterior.w, kInterior.y),
              "outlet");
}

TEST(BcGhosts, TheSubsonicInletTakesTheInteriorsPressureAndTheConditionsRest)
{
  state_t g{};
  bc_inlet_ghost(test_gas_t{}, kN, kInterior, kCondition, &g);
  expect_same(g, completed(kInterior.p, kCondition.T, kCondition.u, kCondition.v, kCondition.w, kCondition.y),
              "inlet");
}

// The outlet measures the interior's normal speed against the completed
// ghost's speed of sound, the inlet the condition's against the condition's
// own: each side's stored c is set apart from the gas's to tell them apart.
TEST(BcGhosts, SupersonicFacesTakeTheirUpwindSideWhole)
{
  struct case_t {
    const char* what;
    double un;       // the upwind side's normal speed, in the gas's sound speeds
    double c_side;   // the upwind side's stored speed of sound, the same way
  };
  const case_t cases[] = {
      {"faster than sound", 1.2, 1.0},
      {"slower than sound", 0.9, 1.0},
      {"outlet: slower than its own c, faster than the ghost's", 1.2, 2.0},
      {"inlet: faster than its own c, slower than the gas's", 0.9, 0.8},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    state_t out = kInterior;
    out.u = c.un * kSound * kN[0], out.v = 0.0, out.w = c.un * kSound * kN[2];
    out.c = c.c_side * kSound;
    const bool outlet_copies = c.un > 1.0;
    state_t g{};
    bc_outlet_ghost(test_gas_t{}, kN, out, kCondition, &g);
    if (outlet_copies)
      expect_same(g, out, "supersonic outflow");
    else
      EXPECT_EQ(g.p, kCondition.p);

    state_t in = kCondition;
    in.u = -c.un * kSound * kN[0], in.v = 0.0, in.w = -c.un * kSound * kN[2];
    in.c = c.c_side * kSound;
    const bool inlet_copies = c.un > c.c_side;
    bc_inlet_ghost(test_gas_t{}, kN, kInterior, in, &g);
    if (inlet_copies)
      expect_same(g, in, "supersonic inflow");
    else
      EXPECT_EQ(g.p, kInterior.p);
  }
}

// The in-out face goes by the prescribed flow relative to the grid alone:
// out of the domain or along the face an outlet, into it an inlet.
TEST(BcGhosts, TheInOutFaceGoesByThePrescribedFlowRelativeToTheGrid)
{
  enum class grid_e { fixed, at_rest, with_the_flow, slower };
  struct case_t {
    const char* what;
    double un;  // the condition's normal speed
    grid_e grid;
    bool outlet;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const case_t cases[] = {
      {"leaving", 25.0, grid_e::fixed, true},
      {"entering", -25.0, grid_e::fixed, false},
      {"along the face", 0.0, grid_e::fixed, true},
      {"a grid at rest", -25.0, grid_e::at_rest, false},
      {"entering as fast as the grid moves", -30.0, grid_e::with_the_flow, true},
      {"entering faster than the grid", -30.0, grid_e::slower, false},
      {"a NaN speed", nan, grid_e::fixed, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    state_t b = kCondition;
    // The condition's velocity: c.un along n plus a tangential part.
    b.u = c.un * kN[0] + 8.0 * kN[2], b.v = -3.0, b.w = c.un * kN[2] - 8.0 * kN[0];
    const double v_grid[3] = {c.grid == grid_e::at_rest ? 0.0 : b.u, c.grid == grid_e::at_rest ? 0.0 : b.v,
                              c.grid == grid_e::slower ? 0.5 * b.w : c.grid == grid_e::at_rest ? 0.0 : b.w};
    test_gas_t gas;
    gas.v_grid = c.grid == grid_e::fixed ? nullptr : v_grid;
    state_t g{}, want{};
    bc_inout_ghost(gas, kN, kInterior, b, &g);
    if (std::isnan(c.un)) {  // the inlet's values: the interior's pressure, the condition's temperature
      EXPECT_EQ(g.p, kInterior.p);
      EXPECT_EQ(g.T, b.T);
      continue;
    }
    if (c.outlet)
      bc_outlet_ghost(gas, kN, kInterior, b, &want);
    else
      bc_inlet_ghost(gas, kN, kInterior, b, &want);
    expect_same(g, want, c.what);
  }
}

// A subsonic inflow is isentropic from the reservoir, p/p0 = (T/T0)^(gamma/(gamma-1)),
// along -n at the gas's speed q, and completed by the gas; without a root,
// or with a sonic or supersonic result, the ghost is the reservoir at rest.
TEST(BcGhosts, TheStagnationInletIsIsentropicFromTheReservoirOrTheReservoirAtRest)
{
  const state_t reservoir = completed(1.2e5, 310.0, 0.0, 0.0, 0.0, 0.75);
  struct case_t {
    const char* what;
    bool has_root;
    double c, q;
    bool inflow;
  };
  const case_t cases[] = {
      {"subsonic inflow", true, 340.0, 120.0, true},
      {"subsonic, out of the domain", true, 340.0, -60.0, true},
      {"at rest", true, 340.0, 0.0, true},
      {"sonic", true, 340.0, 340.0, false},
      {"supersonic", true, 340.0, 400.0, false},
      {"supersonic, out of the domain", true, 340.0, -400.0, false},
      {"no root", false, 340.0, 120.0, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    test_gas_t gas;
    gas.has_root = c.has_root, gas.c = c.c, gas.q = c.q;
    state_t g{};
    const unsigned events = bc_stagnation_inlet_ghost(gas, kN, kInterior, reservoir, &g);
    if (!c.inflow) {
      EXPECT_EQ(events, static_cast<unsigned>(BC_WARNING_STAGNATION_REST));
      state_t rest = reservoir;
      rest.u = rest.v = rest.w = 0.0;
      rest.c = kRestMarker;
      expect_same(g, rest, "the reservoir at rest");
      continue;
    }
    EXPECT_EQ(events, static_cast<unsigned>(BC_WARNING_NONE));
    const double M = c.q / c.c;
    EXPECT_NEAR(g.T, reservoir.T / (1.0 + 0.2 * M * M), 1e-12 * reservoir.T);
    EXPECT_NEAR(g.p / reservoir.p, std::pow(g.T / reservoir.T, kGamma / (kGamma - 1.0)), 1e-13);
    EXPECT_EQ(g.u, -c.q * kN[0]);
    EXPECT_EQ(g.v, 0.0);
    EXPECT_EQ(g.w, -c.q * kN[2]);
    EXPECT_EQ(g.c, c.c);  // the gas's completion has the last word
    EXPECT_EQ(g.y, 0.5);
    EXPECT_EQ(g.r, g.p / (kR * g.T));
  }
}

}  // namespace
