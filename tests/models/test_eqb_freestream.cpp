// Completion of the equilibrium-gas free stream, on air as a perfect gas
// (closed forms) and on its tables made in the same run: speeds, angles and
// directions against trigonometry, the state against the perfect-gas
// relations (to the tables' interpolation error), a flow without a speed at
// rest with finite energies, and the system's reference scales stored from
// the bound gas.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/global_settings.h"
#include "core/system_list.h"
#include "gas/hype_table.h"
#include "models/sys_eqb_freestream.h"
#include "support/eqb_gas.h"
#include "support/flow_gas.h"

namespace {

constexpr double kDeg = 0.017453292519943295;

class EqbFreestream : public testing::Test {
 protected:
  void SetUp() override
  {
    unique_init();
    molecular_init();
    eos_init();
    hype_table_init();
    hype_link_init();
    g_system_viscous = 0;
    ASSERT_GE(eqb_gas::declare_air(), 0);
    ASSERT_GE(eqb_gas::declare_table_gas(eqb_gas::grid_t{}), 0);
    air_ = eos_get_by_name("air");
    tab_ = eos_get_by_name("tab");
    system_pending_defaults(&system_);
  }
  void TearDown() override
  {
    hype_table_dealloc();
    hype_link_dealloc();
    eos_dealloc();
    molecular_dealloc();
    unique_free();
  }

  // The block of p, T and the given extras, completed on `eos`.
  template <typename Give>
  void complete(const eos_t* eos, double p, double T, Give give)
  {
    block_ = bc_param_t{};
    block_.p = {p, 1};
    block_.T = {T, 1};
    give(block_);
    for (double& s : state_) s = 0.0;
    ASSERT_EQ(sys_uns_compressible_fluid_eqb_init_freestream(eos, nullptr, &block_, state_, false), 1);
  }
  // Relative tolerance of a gas: round-off on the closed forms, the tables'
  // bilinear interpolation (101 x 101 nodes) on the tables.
  double tol(const eos_t* eos) const { return eos == air_ ? 1e-12 : 5e-3; }

  eos_t* air_ = nullptr;
  eos_t* tab_ = nullptr;
  system_t system_{};
  // The run's flow systems solve the equilibrium gas.
  kavex_test::declared_flow_gas equilibrium_{SYSTEM_GAS_EQUILIBRIUM};
  bc_param_t block_{};
  double state_[EQB_STATE_SIZE] = {};
};

void expect_vec(const double* v, double x, double y, double z, const std::string& what)
{
  EXPECT_NEAR(v[0], x, 1e-12) << what;
  EXPECT_NEAR(v[1], y, 1e-12) << what;
  EXPECT_NEAR(v[2], z, 1e-12) << what;
}

// Sea level at Mach 0.8 and 2 degrees: the thermodynamic state of the
// perfect gas, the velocity in the x-z plane, the directions, E and H.
TEST_F(EqbFreestream, MachAndAngleOfAttack)
{
  for (const eos_t* eos : {air_, tab_}) {
    const std::string what = eos->name;
    complete(eos, 101325.0, 288.0, [](bc_param_t& b) {
      b.mach = {0.8, 1};
      b.alpha = {2.0, 1};
    });
    const double R = eqb_gas::kR, g = eqb_gas::kGamma;
    const double r = 101325.0 / (R * 288.0), c = std::sqrt(g * R * 288.0), epsilon = R * 288.0 / (g - 1.0);
    EXPECT_NEAR(state_[MF_STATE_R], r, tol(eos) * r) << what;
    EXPECT_NEAR(state_[EQB_STATE_EPSILON], epsilon, tol(eos) * epsilon) << what;
    EXPECT_NEAR(state_[MF_STATE_C], c, tol(eos) * c) << what;
    const double cs = state_[MF_STATE_C], V = 0.8 * cs;
    EXPECT_NEAR(state_[MF_STATE_U], V * std::cos(2 * kDeg), 1e-12 * V) << what;
    EXPECT_EQ(state_[MF_STATE_V], 0.0) << what;
    EXPECT_NEAR(state_[MF_STATE_W], V * std::sin(2 * kDeg), 1e-12 * V) << what;
    EXPECT_NEAR(block_.velocity_magnitude.value, V, 1e-12 * V) << what;
    expect_vec(block_.drag_direction, std::cos(2 * kDeg), 0.0, std::sin(2 * kDeg), what);
    expect_vec(block_.lift_direction, -std::sin(2 * kDeg), 0.0, std::cos(2 * kDeg), what);
    const double E = state_[EQB_STATE_EPSILON] + 0.5 * V * V;
    EXPECT_NEAR(state_[MF_STATE_E], E, 1e-12 * E) << what;
    EXPECT_NEAR(state_[MF_STATE_H], E + 101325.0 / state_[MF_STATE_R], 1e-12 * E) << what;
    // Without reference values: the flight's speed, dynamic pressure and pressure.
    EXPECT_NEAR(block_.reference_velocity.value, V, 1e-12 * V) << what;
    EXPECT_NEAR(block_.q, 0.5 * state_[MF_STATE_R] * V * V, 1e-9 * block_.q) << what;
    EXPECT_EQ(block_.reference_pressure.value, 101325.0) << what;
  }
}

// Given components set the speed and the drag direction; a speed given with
// a Mach number wins and the Mach number follows it.
TEST_F(EqbFreestream, ComponentsAndSpeedOverMach)
{
  for (const eos_t* eos : {air_, tab_}) {
    const std::string what = eos->name;
    complete(eos, 5.0e4, 250.0, [](bc_param_t& b) {
      b.u = {100.0, 1};
      b.v = {10.0, 1};
    });
    const double V = std::sqrt(10100.0);
    EXPECT_NEAR(block_.velocity_magnitude.value, V, 1e-12) << what;
    expect_vec(block_.drag_direction, 100.0 / V, 10.0 / V, 0.0, what);
    expect_vec(block_.lift_direction, 0.0, 0.0, 1.0, what);
    complete(eos, 5.0e4, 250.0, [](bc_param_t& b) {
      b.velocity_magnitude = {50.0, 1};
      b.mach = {2.0, 1};
    });
    EXPECT_DOUBLE_EQ(state_[MF_STATE_U], 50.0) << what;
    EXPECT_DOUBLE_EQ(block_.mach.value, 50.0 / state_[MF_STATE_C]) << what;
  }
}

// No speed at all: the gas at rest, its energies finite (E = epsilon); zero
// components keep the given angles.
TEST_F(EqbFreestream, WithoutASpeedTheGasIsAtRest)
{
  for (const eos_t* eos : {air_, tab_}) {
    const std::string what = eos->name;
    complete(eos, 1.0e5, 300.0, [](bc_param_t&) {});
    for (int k : {MF_STATE_U, MF_STATE_V, MF_STATE_W}) EXPECT_EQ(state_[k], 0.0) << what;
    EXPECT_TRUE(std::isfinite(state_[MF_STATE_E]) && std::isfinite(state_[MF_STATE_H])) << what;
    EXPECT_NEAR(state_[MF_STATE_E], state_[EQB_STATE_EPSILON], 1e-12 * state_[MF_STATE_E]) << what;
    EXPECT_EQ(block_.velocity_magnitude.value, 0.0) << what;
    complete(eos, 1.0e5, 300.0, [](bc_param_t& b) {
      b.u = {0.0, 1}, b.v = {0.0, 1}, b.w = {0.0, 1};
      b.alpha = {5.0, 1};
    });
    EXPECT_EQ(block_.mach.value, 0.0) << what;
    expect_vec(block_.drag_direction, std::cos(5 * kDeg), 0.0, std::sin(5 * kDeg), what);
    expect_vec(block_.lift_direction, -std::sin(5 * kDeg), 0.0, std::cos(5 * kDeg), what);
  }
}

// The reference scales come from the gas bound to the free stream: density,
// pressure, temperature, speed of sound and the internal-energy scale c^2 of
// the free stream; a boundary condition's completion (reference 0) leaves
// them alone.
TEST_F(EqbFreestream, ReferenceScalesFollowTheBoundGas)
{
  for (eos_t* eos : {air_, tab_}) {
    const std::string what = eos->name;
    system_pending_defaults(&system_);
    complete(eos, 2.0e4, 400.0, [](bc_param_t& b) { b.mach = {3.0, 1}; });
    ASSERT_EQ(eos_bind_system(eos, &block_), 1) << what;
    ASSERT_EQ(sys_eqb_complete_reference(&system_, eos, &block_, nullptr, 1), 1) << what;
    const double r = state_[MF_STATE_R], c = state_[MF_STATE_C];
    const double* scale = system_.reference_scale;
    EXPECT_NEAR(scale[0], r, tol(eos) * r) << what;
    EXPECT_NEAR(scale[2], 2.0e4, 1e-9) << what;
    EXPECT_NEAR(scale[3], 400.0, 1e-10) << what;
    EXPECT_NEAR(scale[4], c, tol(eos) * c) << what;
    EXPECT_NEAR(scale[1], c * c, 2.0 * tol(eos) * c * c) << what;
    EXPECT_NEAR(g_eqb_freestream_state[MF_STATE_U], 3.0 * c, 1e-9 * c) << what;
    const double saved[4] = {scale[0], scale[1], scale[2], scale[4]};
    complete(eos, 1.0e5, 300.0, [](bc_param_t&) {});
    ASSERT_EQ(sys_eqb_complete_reference(&system_, eos, &block_, nullptr, 0), 1) << what;
    EXPECT_EQ(scale[0], saved[0]) << what;
    EXPECT_EQ(scale[1], saved[1]) << what;
    EXPECT_EQ(scale[2], saved[2]) << what;
    EXPECT_EQ(scale[4], saved[3]) << what;
  }
}

}  // namespace
