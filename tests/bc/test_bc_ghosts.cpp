// The ghosts written once for every gas, over a gas whose states carry one
// composition value and whose completion marks what it was given: which
// side each value of an inlet's and an outlet's ghost comes from, and the
// supersonic faces that take their upwind side whole.
#include <gtest/gtest.h>

#include <string>

#include "bc/bc_ghosts.h"

namespace {

struct state_t {
  double r, p, T, u, v, w, E, H, c;
  double y;  // the composition
};

constexpr double kR = 287.0;
constexpr double kSound = 340.0;  // every completed state's speed of sound

struct test_gas_t {
  using state_t = ::state_t;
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

}  // namespace
