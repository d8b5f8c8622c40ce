// Completion of the mean-flow free stream: speeds, angles and directions
// against trigonometry, the thermodynamic state against the perfect-gas
// relations, and the reference values stored after the equation of state is
// bound, with one and two clusters.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "core/global_settings.h"
#include "core/system_list.h"
#include "gas/eos_ideal_gas.h"
#include "gas/gas_fixture.h"
#include "models/sys_mf.h"
#include "models/sys_mf_freestream.h"

namespace {

// Cut after fifteen decimals, about 3e-16 below pi/180. At 10 degrees and a speed of 100 that
// moves a component by at most 3e-13, inside the 1e-12 tolerances used below.
constexpr double kDeg = 0.017453292519943;

// Gives each test one registered gas, a pending system and a block in which only pressure and
// temperature are given, so a test sets just the inputs it is about.
class MfFreestream : public GasRegistries {
 protected:
  void SetUp() override
  {
    GasRegistries::SetUp();
    ASSERT_EQ(eos_ideal_gas_parse(1, "air", -1, "--equation.of.state"), 1);
    eos_ = eos_get(0);
    system_pending_defaults(&system_);
    // Clears the given flags as well as the values; a test that calls SetUp() again must not
    // inherit what an earlier completion wrote into the block.
    block_ = bc_param_t{};
    set(block_.p, 1.0e5);
    set(block_.T, 300.0);
  }
  static void set(bc_value_t& v, double value) { v = {value, 1}; }
  // The assertion returns from this helper only, so after a failed completion the calling test
  // still runs its remaining checks.
  void complete() { ASSERT_EQ(sys_uns_compressible_fluid_mean_flow_init_freestream(&system_, eos_, &block_, state_, 0), 1); }
  double R() const { return eos_->R; }
  double gamma() const { return eos_->gamma; }

  eos_t* eos_ = nullptr;
  system_t system_{};
  bc_param_t block_{};
  double state_[MF_STATE_SIZE] = {};
};

void expect_vec(const double* v, double x, double y, double z)
{
  EXPECT_NEAR(v[0], x, 1e-12);
  EXPECT_NEAR(v[1], y, 1e-12);
  EXPECT_NEAR(v[2], z, 1e-12);
}

TEST_F(MfFreestream, SpeedAndAngleOfAttack)
{
  set(block_.velocity_magnitude, 100.0);
  set(block_.alpha, 10.0);
  complete();
  const double r = 1.0e5 / (R() * 300.0), c = std::sqrt(gamma() * 1.0e5 / r);
  EXPECT_DOUBLE_EQ(state_[MF_STATE_R], r);
  EXPECT_DOUBLE_EQ(state_[MF_STATE_C], c);
  EXPECT_NEAR(state_[MF_STATE_U], 100.0 * std::cos(10 * kDeg), 1e-12);
  EXPECT_EQ(state_[MF_STATE_V], 0.0);
  EXPECT_NEAR(state_[MF_STATE_W], 100.0 * std::sin(10 * kDeg), 1e-12);
  // Completion writes the derived component back into the block as well as into the state.
  EXPECT_NEAR(block_.w.value, state_[MF_STATE_W], 1e-12);
  expect_vec(block_.drag_direction, std::cos(10 * kDeg), 0.0, std::sin(10 * kDeg));
  expect_vec(block_.lift_direction, -std::sin(10 * kDeg), 0.0, std::cos(10 * kDeg));
  // side = drag x lift: (0, -1, 0) for a flow in the x-z plane.
  expect_vec(block_.side_direction, 0.0, -1.0, 0.0);
  EXPECT_DOUBLE_EQ(block_.mach.value, 100.0 / c);
  // Expansion: e = R T / (gamma - 1), h = p / r + e.
  EXPECT_NEAR(state_[MF_STATE_E], R() * 300.0 / (gamma() - 1.0), 1e-9);
  // The enthalpy is static: the kinetic part, 0.5 * 100^2 = 5000, would be far outside the
  // tolerance.
  EXPECT_NEAR(state_[MF_STATE_H], 1.0e5 / r + state_[MF_STATE_E], 1e-9);
  // Without reference speed the dynamic pressure is that of the flight.
  EXPECT_NEAR(block_.q, 0.5 * r * 100.0 * 100.0, 1e-9);
  EXPECT_DOUBLE_EQ(block_.reference_velocity.value, 100.0);
  EXPECT_DOUBLE_EQ(block_.reference_pressure.value, 1.0e5);
}

TEST_F(MfFreestream, MachGivesSpeedAndSpeedWinsOverMach)
{
  set(block_.mach, 2.0);
  complete();
  // The sound speed depends on p and T alone, so this value also serves the second completion at
  // another speed.
  const double c = state_[MF_STATE_C];
  EXPECT_DOUBLE_EQ(block_.velocity_magnitude.value, 2.0 * c);
  EXPECT_DOUBLE_EQ(state_[MF_STATE_U], 2.0 * c);
  set(block_.velocity_magnitude, 50.0);
  set(block_.mach, 2.0);
  // The first completion derived components for 2c. Their flags are cleared so that the second
  // call starts from the speed and not from those components.
  block_.u.given = block_.v.given = block_.w.given = 0;
  complete();
  EXPECT_DOUBLE_EQ(state_[MF_STATE_U], 50.0);
  EXPECT_DOUBLE_EQ(block_.mach.value, 50.0 / c);
}

struct component_case_t {
  double u, v, w;
  double drag[3];
  double lift[3];
};

TEST_F(MfFreestream, GivenComponentsSetTheDirection)
{
  // The second row traces as alpha = 180: drag (cos, 0, sin) = (-1, 0, 0) and lift (-sin, 0, cos)
  // = (0, 0, -1).
  const component_case_t cases[] = {
      {0.0, 10.0, 0.0, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},     // beta = -90 degrees
      {-30.0, 0.0, 0.0, {-1.0, 0.0, 0.0}, {0.0, 0.0, -1.0}},  // alpha = 180 degrees
  };
  for (const component_case_t& c : cases) {
    // The framework calls the pair once around the whole body, so each case renews the fixture by
    // hand; the framework's own TearDown() then closes the last SetUp().
    TearDown();
    SetUp();
    set(block_.u, c.u);
    // Left ungiven when zero, so the second case also shows that a missing component counts as
    // zero.
    if (c.v != 0.0) set(block_.v, c.v);
    complete();
    EXPECT_DOUBLE_EQ(block_.velocity_magnitude.value, std::hypot(c.u, c.v, c.w));
    expect_vec(block_.drag_direction, c.drag[0], c.drag[1], c.drag[2]);
    expect_vec(block_.lift_direction, c.lift[0], c.lift[1], c.lift[2]);
  }
}

// A zero velocity has no direction to derive angles from, so alpha must survive from the input
// even though all three components are given.
TEST_F(MfFreestream, FlowAtRestKeepsTheGivenAngles)
{
  set(block_.u, 0.0);
  set(block_.v, 0.0);
  set(block_.w, 0.0);
  set(block_.alpha, 5.0);
  complete();
  EXPECT_EQ(block_.velocity_magnitude.value, 0.0);
  EXPECT_EQ(block_.mach.value, 0.0);
  expect_vec(block_.drag_direction, std::cos(5 * kDeg), 0.0, std::sin(5 * kDeg));
  expect_vec(block_.lift_direction, -std::sin(5 * kDeg), 0.0, std::cos(5 * kDeg));
}

TEST_F(MfFreestream, NoSpeedAndReferenceSpeed)
{
  complete();
  EXPECT_EQ(state_[MF_STATE_U], 0.0);
  // DBL_MAX stands for a speed nobody gave, unlike the 0 of a flow at rest. Its square overflows,
  // which makes q infinite, while the state still gets a zero velocity.
  EXPECT_EQ(block_.velocity_magnitude.value, DBL_MAX);
  EXPECT_TRUE(std::isinf(block_.q));
  set(block_.reference_velocity, 23.0);
  set(block_.reference_pressure, 7.0);
  complete();
  // The given reference speed now replaces the missing flight speed: q = 0.5 * r * 529.
  EXPECT_NEAR(block_.q, 0.5 * state_[MF_STATE_R] * 23.0 * 23.0, 1e-9);
  EXPECT_DOUBLE_EQ(block_.reference_mach.value, 23.0 / state_[MF_STATE_C]);
  EXPECT_EQ(block_.reference_pressure.value, 7.0);
}

// The reference values follow the free stream the equation of state is bound
// to, whether one cluster completes it or two do.
TEST_F(MfFreestream, ReferenceStoredAfterBindingWithOneAndTwoClusters)
{
  // The block is a global shared with other tests, so it is copied here and written back after the
  // loop.
  const bc_param_t saved = g_freestream;
  g_freestream = bc_param_t{};
  g_freestream.p = {5.0e4, 1};
  g_freestream.T = {250.0, 1};
  g_freestream.velocity_magnitude = {100.0, 1};
  g_freestream.reference_longitudinal = {2.0, 1};
  const double r = 5.0e4 / (R() * 250.0), c = std::sqrt(gamma() * 5.0e4 / r);
  for (int clusters = 1; clusters <= 2; ++clusters) {
    SCOPED_TRACE(clusters);
    // The second cluster is a second call on the same system and global block; it must reproduce
    // the first result and not scale it again.
    ASSERT_EQ(sys_mf_complete_freestream(&system_, eos_, state_), 1);
    EXPECT_NEAR(g_mf_reference.rho, r, 1e-12 * r);
    EXPECT_NEAR(g_mf_reference.p, 5.0e4, 1e-8);
    EXPECT_NEAR(g_mf_reference.T, 250.0, 1e-10);
    EXPECT_NEAR(g_mf_reference.c, c, 1e-10);
    // The tolerance follows from that of c: with c near 317, an error of 1e-10 grows to about 2 *
    // 317 * 1e-10 = 6e-8 in the square.
    EXPECT_NEAR(g_mf_reference.c2, c * c, 1e-7);
    EXPECT_NEAR(g_mf_reference.length, 2.0, 1e-14);
    EXPECT_EQ(g_mf_reference.mu, 0.0);  // no transport model
    EXPECT_NEAR(system_.reference_scale[0], r, 1e-12 * r);
    EXPECT_NEAR(system_.reference_scale[2], 5.0e4, 1e-8);
    EXPECT_EQ(system_.reference_scale[1], 1.0);
    EXPECT_EQ(system_.reference_scale[7], 1.0);
    EXPECT_NEAR(system_.reference_length, 2.0, 1e-14);
  }
  g_freestream = saved;
}

// A free stream whose speed, reference speed, dynamic pressure or state
// overflows is refused with the option that gave it; a finite one, however
// large, is kept.
TEST_F(MfFreestream, AFreeStreamThatIsNotFiniteIsRefusedWithItsOption)
{
  struct case_t {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*give)(bc_param_t*);
    const char* option;  // null: accepted
  };
  // Overflow comes at different steps. Mach 1e308 already overflows the speed; Mach 1e200 gives a
  // finite speed whose square does not fit. T = 1e306 overflows in R T, about 2.9e308 for air. For
  // the components, the option expected is that of the largest one, 3e200.
  const case_t cases[] = {
      {"Mach 1e308", [](bc_param_t* b) { b->mach = {1e308, 1}; }, "-Mach"},
      {"a speed of 1e300", [](bc_param_t* b) { b->velocity_magnitude = {1e300, 1}; }, "-velocity.magnitude"},
      {"components of 1e200",
       [](bc_param_t* b) { b->u = {1e200, 1}, b->v = {-1e200, 1}, b->w = {3e200, 1}; }, "-w"},
      {"T 1e306", [](bc_param_t* b) { b->T = {1e306, 1}; }, "-T"},
      {"a reference speed of 1e200", [](bc_param_t* b) { b->reference_velocity = {1e200, 1}; },
       "-reference.velocity"},
      {"a reference Mach number of 1e306", [](bc_param_t* b) { b->reference_mach = {1e306, 1}; }, "-reference.mach"},
      {"Mach 1e200: the dynamic pressure overflows", [](bc_param_t* b) { b->mach = {1e200, 1}; }, "-Mach"},
      {"Mach 25", [](bc_param_t* b) { b->mach = {25.0, 1}; }, nullptr},
      {"p 1e300 at rest", [](bc_param_t* b) { b->p = {1e300, 1}, b->u = {0.0, 1}; }, nullptr},
      {"no speed at all (its stand-ins)", [](bc_param_t* b) { b->mach.given = 0; }, nullptr},
  };
  for (const case_t& c : cases) {
    // Starts from fresh defaults, not from the fixture's block, so no case sees values completed
    // by the one before.
    bc_param_t block = bc_param_freestream_defaults();
    c.give(&block);
    testing::internal::CaptureStderr();
    const int ok = sys_mf_complete_reference(&system_, eos_, &block, nullptr, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // Accepted cases include the infinite q of an ungiven speed; the captured text is only printed
    // on failure, not checked.
    if (!c.option) {
      EXPECT_EQ(ok, 1) << c.what << err;
      continue;
    }
    EXPECT_EQ(ok, 0) << c.what;
    // Searches for a substring, so other output around the message is tolerated, but the option
    // must stand between its quotes exactly.
    EXPECT_NE(err.find(std::string("err 0005: error in input: '--solve'; '") + c.option +
                       "'; the free stream it gives is not finite\n"),
              std::string::npos)
        << c.what << ": " << err;
  }
}

}  // namespace
