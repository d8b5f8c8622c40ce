// Equilibrium-gas ghost states, on air as a perfect gas (closed forms) and
// on its tables ("-pT.all", then "eos.table"), against the relations each
// kind must satisfy:
// - every completed ghost has E = epsilon + |V|^2/2 and H = E + p/r;
// - walls: the adiabatic ghost reverses the velocity only; the isothermal
//   ghost is the gas at p_i and 2 T_w - T_i (a first cell at T_w gives back
//   its own r, epsilon, c), for hot walls over cold gas too; a cold wall
//   under a hot cell (T_i > 2 T_w) and a hot wall beyond the tables give a
//   gas state inside the tables, warned once per condition;
// - outlet, inlet, in-out: the subsonic and supersonic branches at their
//   exact thresholds;
// - stagnation inlet: the ghost's T0 and p0 are the reservoir's, its flow
//   along -n; without an inflow state the reservoir at rest;
// - symmetry and slip walls mirror the normal velocity only;
// - the batch kernels write the ghosts' packed values and orient the faces;
// - the state hook's records are consistent and round-trip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bc/bc_faces.h"
#include "models/bc_eqb.h"
#include "models/bc_eqb_system.h"
#include "bc_mf_fixture.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/unique.h"
#include "gas/hype_table.h"
#include "models/sys_eqb_freestream.h"
#include "support/eqb_gas.h"
#include "system/sys_eqb_slots.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_funcs.h"

namespace {

class EqbGhosts : public testing::Test {
 protected:
  void SetUp() override
  {
    unique_init();
    molecular_init();
    eos_init();
    hype_table_init();
    hype_link_init();
    g_system_viscous = 0;
    bc_warnings_reset();
    ASSERT_GE(eqb_gas::declare_air(), 0);
    eqb_gas::grid_t grid;
    grid.n = 201;
    ASSERT_GE(eqb_gas::declare_table_gas(grid), 0);
    air_ = eos_get_by_name("air");
    tab_ = eos_get_by_name("tab");
  }
  void TearDown() override
  {
    hype_table_dealloc();
    hype_link_dealloc();
    eos_dealloc();
    molecular_dealloc();
    unique_free();
  }

  std::vector<const eos_t*> gases() const { return {air_, tab_}; }
  static const char* name(const eos_t* e) { return e->name; }

  // The gas at p, T with velocity V (k = 0).
  static bc_eqb_state_t at(const eos_t* eos, double p, double T, double u, double v, double w)
  {
    bc_eqb_state_t s{};
    s.p = p, s.T = T, s.u = u, s.v = v, s.w = w;
    bc_eqb_complete_pT(bc_eqb_env(eos, 0.0), &s);
    return s;
  }
  static double speed2(const bc_eqb_state_t& s) { return s.u * s.u + s.v * s.v + s.w * s.w; }
  static void expect_energies(const bc_eqb_state_t& g, const std::string& what)
  {
    EXPECT_NEAR(g.E, g.epsilon + 0.5 * speed2(g), 1e-12 * std::fabs(g.E)) << what;
    EXPECT_NEAR(g.H, g.E + g.p / g.r, 1e-12 * std::fabs(g.H)) << what;
  }

  const eos_t* air_ = nullptr;
  const eos_t* tab_ = nullptr;
};

const double kN[3] = {0.6, 0.0, 0.8};

TEST_F(EqbGhosts, AdiabaticNoslipWallReversesTheVelocityOnly)
{
  for (const eos_t* eos : gases()) {
    const bc_eqb_env_t env = bc_eqb_env(eos, 0.0);
    const bc_eqb_state_t i = at(eos, 5e4, 700.0, 120.0, -30.0, 45.0);
    bc_eqb_state_t g;
    EXPECT_EQ(bc_eqb_noslip_adiabatic_ghost(env, kN, i, bc_eqb_state_t{}, &g), BC_WARNING_NONE);
    EXPECT_EQ(g.u, -i.u);
    EXPECT_EQ(g.v, -i.v);
    EXPECT_EQ(g.w, -i.w);
    for (double bc_eqb_state_t::*f : {&bc_eqb_state_t::r, &bc_eqb_state_t::p, &bc_eqb_state_t::T, &bc_eqb_state_t::E,
                                      &bc_eqb_state_t::H, &bc_eqb_state_t::c, &bc_eqb_state_t::epsilon})
      EXPECT_EQ(g.*f, i.*f) << name(eos);
  }
}

// Hot walls over cold gas, cold walls over hot gas and a wall at the cell's
// temperature, where 2 T_w - T_i stays inside the gas: the face mean of the
// temperature is the wall's, the pressure the cell's, the velocity reversed,
// and the ghost is air at p_i and 2 T_w - T_i (r = p / (R T), epsilon =
// R T / (gamma - 1), c^2 = gamma R T, written here from the perfect gas the
// tables were made of), with the kinetic energy of its own velocity.
TEST_F(EqbGhosts, IsothermalWallGhostIsTheGasAtTheReflectedTemperature)
{
  struct case_t {
    const char* what;
    double T_i, T_w;
  } cases[] = {
      {"hot wall over cold gas", 500.0, 900.0},  {"hot wall, r_w = r_i / 2", 500.0, 1000.0},
      {"hot wall 2000 K over 500 K", 500.0, 2000.0}, {"hot wall over cooler gas", 900.0, 1200.0},
      {"cold wall under hot gas", 700.0, 500.0}, {"cold wall under a cell 1.8 T_w", 900.0, 500.0},
      {"wall at the cell's temperature", 500.0, 500.0},
  };
  const double R = eqb_gas::kR, gamma = eqb_gas::kGamma;
  for (const eos_t* eos : gases())
    for (const case_t& c : cases) {
      const bc_eqb_env_t env = bc_eqb_env(eos, 0.0);
      const bc_eqb_state_t i = at(eos, 8e4, c.T_i, 60.0, 10.0, -20.0);
      bc_eqb_state_t e{};
      e.T = c.T_w;
      bc_eqb_state_t g;
      const std::string what = std::string(name(eos)) + ", " + c.what;
      // The tables end at 3000 K: a hotter reflection is bounded there.
      const double T_high = eos == tab_ ? 3000.0 : 1e300;
      const double T = std::fmin(2.0 * c.T_w - c.T_i, T_high);
      ASSERT_EQ(bc_eqb_noslip_isothermic_ghost(env, kN, i, e, &g),
                T < T_high ? BC_WARNING_NONE : BC_WARNING_WALL_BOUNDED)
          << what;
      // The tables interpolate r and epsilon between nodes 14.5 K apart.
      const double tol = eos == tab_ ? 2e-3 : 1e-12;
      EXPECT_EQ(g.p, i.p) << what;
      EXPECT_NEAR(g.T, T, 1e-12 * T) << what;
      EXPECT_GT(g.r, 0.0) << what;
      EXPECT_NEAR(g.r, i.p / (R * T), tol * g.r) << what;
      EXPECT_NEAR(g.epsilon, R * T / (gamma - 1.0), tol * g.epsilon) << what;
      EXPECT_NEAR(g.c, std::sqrt(gamma * R * T), tol * g.c) << what;
      EXPECT_EQ(g.u, -i.u) << what;
      EXPECT_EQ(g.v, -i.v) << what;
      EXPECT_EQ(g.w, -i.w) << what;
      expect_energies(g, what);
    }
  // A first cell at the wall temperature: its own state with the velocity
  // reversed, the interior's turbulent kinetic energy in E.
  for (const eos_t* eos : gases()) {
    const bc_eqb_env_t env = bc_eqb_env(eos, 35.0);
    bc_eqb_state_t i = at(eos, 8e4, 500.0, 60.0, 10.0, -20.0);
    i.E += 35.0, i.H += 35.0;
    bc_eqb_state_t e{};
    e.T = 500.0;
    bc_eqb_state_t g;
    bc_eqb_noslip_isothermic_ghost(env, kN, i, e, &g);
    EXPECT_NEAR(g.r, i.r, 1e-13 * i.r) << name(eos);
    EXPECT_NEAR(g.epsilon, i.epsilon, 1e-13 * i.epsilon) << name(eos);
    EXPECT_NEAR(g.c, i.c, 1e-13 * i.c) << name(eos);
    EXPECT_NEAR(g.E, i.E, 1e-13 * i.E) << name(eos);
    EXPECT_EQ(g.T, 500.0) << name(eos);
  }
}

// T_i > 2 T_w would reflect to a temperature at or below zero; 2 T_w - T_i
// above the table's range would leave it: the ghost is the gas at the
// interior pressure and the bounded temperature.
TEST_F(EqbGhosts, IsothermalGhostOutsideTheGasIsTheGasAtTheBoundedTemperature)
{
  struct case_t {
    double T_i, T_w;
    double air_T, tab_T;  // the expected ghost temperature
  } cases[] = {{900.0, 300.0, 30.0, 100.0}, {2000.0, 900.0, 90.0, 100.0}, {500.0, 2000.0, 3500.0, 3000.0}};
  for (const eos_t* eos : gases())
    for (const case_t& c : cases) {
      const bool table = eos == tab_;
      if (!table && c.T_w > 1000.0) continue;  // a gas of closed forms has no upper bound
      const bc_eqb_env_t env = bc_eqb_env(eos, 0.0);
      const bc_eqb_state_t i = at(eos, 3e4, c.T_i, 40.0, 0.0, 70.0);
      bc_eqb_state_t e{};
      e.T = c.T_w;
      bc_eqb_state_t g;
      const std::string what = std::string(name(eos)) + " T_i " + std::to_string(c.T_i);
      EXPECT_EQ(bc_eqb_noslip_isothermic_ghost(env, kN, i, e, &g), BC_WARNING_WALL_BOUNDED) << what;
      EXPECT_DOUBLE_EQ(g.T, table ? c.tab_T : c.air_T) << what;
      EXPECT_EQ(g.p, i.p) << what;
      EXPECT_EQ(g.r, eos->r(eos, i.p, g.T)) << what;
      EXPECT_EQ(g.epsilon, eos->epsilon_pT(eos, i.p, g.T)) << what;
      EXPECT_GT(g.r, 0.0);
      EXPECT_GT(g.epsilon, 0.0);
      EXPECT_EQ(g.u, -i.u);
      expect_energies(g, what);
    }
}

TEST_F(EqbGhosts, OutletImposesItsPressureUntilTheOutflowIsSupersonic)
{
  for (const eos_t* eos : gases()) {
    const bc_eqb_env_t env = bc_eqb_env(eos, 0.0);
    bc_eqb_state_t e = at(eos, 4e4, 300.0, 0.0, 0.0, 0.0);
    // The sound speed of the ghost at (p_e, T_i).
    const double T_i = 600.0, c_b = at(eos, e.p, T_i, 0.0, 0.0, 0.0).c;
    // V . n exactly q at the threshold.
    const double n[3] = {0.0, 0.0, 1.0};
    for (double q : {-50.0, 100.0, c_b, std::nextafter(c_b, 1e9)}) {
      const bc_eqb_state_t i = at(eos, 9e4, T_i, 37.0, 11.0, q);
      bc_eqb_state_t g;
      bc_eqb_outlet_ghost(env, n, i, e, &g);
      const std::string what = std::string(name(eos)) + " q " + std::to_string(q);
      if (q > c_b) {
        EXPECT_EQ(g.p, i.p) << what;
        EXPECT_EQ(g.r, i.r) << what;
      } else {
        EXPECT_EQ(g.p, e.p) << what;
        EXPECT_EQ(g.T, i.T) << what;
        EXPECT_EQ(g.u, i.u) << what;
        expect_energies(g, what);
      }
    }
  }
}

TEST_F(EqbGhosts, InletTakesTheInteriorPressureUntilTheInflowIsSupersonic)
{
  for (const eos_t* eos : gases()) {
    const bc_eqb_env_t env = bc_eqb_env(eos, 0.0);
    const bc_eqb_state_t i = at(eos, 7e4, 450.0, 10.0, 5.0, -3.0);
    const double c_e = at(eos, 2e4, 250.0, 0.0, 0.0, 0.0).c;
    const double n[3] = {0.0, 0.0, 1.0};
    for (double q : {-100.0, -c_e, std::nextafter(-c_e, -1e9)}) {
      const bc_eqb_state_t e = at(eos, 2e4, 250.0, 15.0, 0.0, q);
      bc_eqb_state_t g;
      bc_eqb_inlet_ghost(env, n, i, e, &g);
      const std::string what = std::string(name(eos)) + " q " + std::to_string(q);
      if (q < -e.c) {
        EXPECT_EQ(g.p, e.p) << what;
        EXPECT_EQ(g.r, e.r) << what;
      } else {
        EXPECT_EQ(g.p, i.p) << what;
        EXPECT_EQ(g.T, e.T) << what;
        EXPECT_EQ(g.w, e.w) << what;
        expect_energies(g, what);
      }
    }
  }
}

TEST_F(EqbGhosts, InoutChoosesByThePrescribedVelocity)
{
  const eos_t* eos = tab_;
  const bc_eqb_env_t env = bc_eqb_env(eos, 0.0);
  const bc_eqb_state_t i = at(eos, 7e4, 450.0, -80.0, 0.0, -60.0);  // entering, as seen from inside
  struct case_t {
    double V[3];
    bool outlet;
  } cases[] = {{{0.0, 0.0, 0.0}, true}, {{0.8, 3.0, -0.6}, true}, {{60.0, 0.0, 80.0}, true}, {{-60.0, 0.0, -80.0}, false}};
  for (const case_t& c : cases) {
    const bc_eqb_state_t e = at(eos, 2e4, 250.0, c.V[0], c.V[1], c.V[2]);
    bc_eqb_state_t g;
    bc_eqb_inout_ghost(env, kN, i, e, &g);
    EXPECT_EQ(g.p, c.outlet ? e.p : i.p);
    EXPECT_EQ(g.T, c.outlet ? i.T : e.T);
  }
}

// p0, T0 of the reservoir come back from the ghost: T_b + q^2 / (2 cp) = T0
// and p_b (1 + (gamma - 1)/2 M^2)^(gamma/(gamma - 1)) = p0 with the gamma
// and R of the reservoir's state; the flow along -n.
TEST_F(EqbGhosts, StagnationInletRecoversTheReservoir)
{
  for (const eos_t* eos : gases()) {
    const bc_eqb_env_t env = bc_eqb_env(eos, 0.0);
    const double p0 = 2e5, T0 = 800.0;
    const bc_eqb_state_t e = at(eos, p0, T0, 0.0, 0.0, 0.0);
    const double gamma = e.c * e.c * e.r / p0, R = p0 / (e.r * T0), cp = gamma * R / (gamma - 1.0);
    for (double speed : {0.0, 50.0, 150.0}) {
      const bc_eqb_state_t i = at(eos, 1.8e5, 760.0, -speed * kN[0], 0.0, -speed * kN[2]);
      bc_eqb_state_t g;
      const std::string what = std::string(name(eos)) + " speed " + std::to_string(speed);
      ASSERT_EQ(bc_eqb_stagnation_inlet_ghost(env, kN, i, e, &g), BC_WARNING_NONE) << what;
      const double q = -(g.u * kN[0] + g.v * kN[1] + g.w * kN[2]);
      EXPECT_NEAR(std::sqrt(speed2(g)), std::fabs(q), 1e-12 * (std::fabs(q) + 1.0)) << what;
      EXPECT_NEAR(g.T + q * q / (2.0 * cp), T0, 1e-10 * T0) << what;
      const double M = q / g.c;
      EXPECT_NEAR(g.p * std::pow(1.0 + 0.5 * (gamma - 1.0) * M * M, gamma / (gamma - 1.0)), p0, 1e-10 * p0) << what;
      EXPECT_NEAR(g.c, std::sqrt(gamma * R * g.T), 1e-12 * g.c) << what;
      EXPECT_EQ(g.epsilon, eos->epsilon_pT(eos, g.p, g.T)) << what;
      EXPECT_NEAR(g.H, g.E + g.p / g.r, 1e-12 * g.H) << what;
    }
    // A fast outflow leaves no subsonic inflow state: the reservoir at rest.
    const bc_eqb_state_t out = at(eos, 1.8e5, 760.0, 900.0 * kN[0], 0.0, 900.0 * kN[2]);
    bc_eqb_state_t g;
    EXPECT_EQ(bc_eqb_stagnation_inlet_ghost(env, kN, out, e, &g), BC_WARNING_STAGNATION_REST) << name(eos);
    EXPECT_EQ(g.p, p0);
    EXPECT_EQ(g.T, T0);
    EXPECT_EQ(speed2(g), 0.0);
    EXPECT_EQ(g.r, e.r);
    EXPECT_EQ(g.epsilon, e.epsilon);
    EXPECT_EQ(g.E, e.epsilon);
  }
}

TEST_F(EqbGhosts, SymmetryAndSlipWallsMirrorTheNormalVelocity)
{
  const bc_eqb_env_t env = bc_eqb_env(tab_, 0.0);
  const bc_eqb_state_t i = at(tab_, 5e4, 700.0, 120.0, -30.0, 45.0);
  for (auto ghost : {bc_eqb_symmetry_ghost, bc_eqb_impermeable_adiabatic_ghost}) {
    bc_eqb_state_t g;
    ghost(env, kN, i, bc_eqb_state_t{}, &g);
    const double qi = i.u * kN[0] + i.v * kN[1] + i.w * kN[2], qg = g.u * kN[0] + g.v * kN[1] + g.w * kN[2];
    EXPECT_NEAR(qg, -qi, 1e-13 * 150.0);
    EXPECT_NEAR(g.u - qg * kN[0], i.u - qi * kN[0], 1e-13 * 150.0);
    EXPECT_EQ(g.v, i.v);
    for (double bc_eqb_state_t::*f : {&bc_eqb_state_t::r, &bc_eqb_state_t::p, &bc_eqb_state_t::T, &bc_eqb_state_t::E,
                                      &bc_eqb_state_t::H, &bc_eqb_state_t::c, &bc_eqb_state_t::epsilon})
      EXPECT_EQ(g.*f, i.*f);
  }
}

TEST_F(EqbGhosts, KindsMapToTheirBatchKernels)
{
  struct case_t {
    std::int32_t type;
    bool isothermic;
    zone_kernel_f kernel;
  } cases[] = {
      {BC_NOSLIP_WALL, false, bc_eqb_noslip_adiabatic_faces},
      {BC_NICHOLS_WALL_FUNCTION, true, bc_eqb_noslip_isothermic_faces},
      {BC_AUTOMATIC_WALL_FUNCTION, false, bc_eqb_noslip_adiabatic_faces},
      {BC_SOLID_WALL, false, bc_eqb_impermeable_adiabatic_faces},
      {BC_IMPERMEABLE_WALL, true, SYS_UNS_UNSUPPORTED},
      {BC_RIEMANN_INLET, false, SYS_UNS_UNSUPPORTED},
      {BC_TURKEL, false, SYS_UNS_UNSUPPORTED},
      {BC_STAGNATION_INLET, false, bc_eqb_stagnation_inlet_faces},
      {BC_AXIS, false, bc_eqb_extrap_faces},
      {BC_2D, false, bc_eqb_extrap_faces},
      {BC_CONNECTOR, false, ZONE_KERNEL_NONE},
  };
  for (const case_t& c : cases) EXPECT_EQ(bc_eqb_faces_kernel(c.type, c.isothermic), c.kernel) << c.type;
}

// Two faces of one isothermal condition under cold-wall interiors, the
// second stored with the ghost first: both ghosts take their packed values
// from their state, and the condition warns once.
TEST_F(EqbGhosts, BatchKernelWritesPackedGhostsAndWarnsOncePerCondition)
{
  bc_test::zone_fixture_t z(tab_, 2);
  for (std::uint32_t f = 0; f < 2; ++f) z.set_normal(f, kN);
  z.store_ghost_first(1);
  bc_pending_add("cold", BC_NOSLIP_WALL);
  const bc_eqb_state_t i = at(tab_, 4e4, 1500.0, 30.0, 20.0, -10.0);
  for (std::uint32_t c : {0u, 1u}) {
    const std::uint32_t interior = c == 0 ? z.c0[0] : z.c1[1];
    const double v[10] = {i.r, i.p, i.T, i.u, i.v, i.w, i.E, i.H, i.c, i.epsilon};
    const std::uint32_t slots[10] = {ZONE_SLOT_R, ZONE_SLOT_P, ZONE_SLOT_T, ZONE_SLOT_U, ZONE_SLOT_V,
                                     ZONE_SLOT_W, ZONE_SLOT_E, ZONE_SLOT_H, ZONE_SLOT_C, ZONE_SLOT_EPSILON};
    for (int k = 0; k < 10; ++k) z.zone->stack.cell[slots[k]][interior] = v[k];
  }
  z.bc_record[ZONE_SLOT_T] = 400.0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(bc_eqb_noslip_isothermic_faces(&z.worker, 0, 2), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  for (std::uint32_t ghost : {z.c1[0], z.c0[1]}) {
    const double r = z.packed(ghost, 0);
    EXPECT_EQ(z.zone->stack.cell[ZONE_SLOT_T][ghost], 100.0);
    EXPECT_EQ(r, tab_->r(tab_, i.p, 100.0));
    EXPECT_EQ(z.packed(ghost, 1), r * -i.u);
    EXPECT_EQ(z.packed(ghost, 3), r * -i.w);
    EXPECT_EQ(z.packed(ghost, 4), r * z.zone->stack.cell[ZONE_SLOT_E][ghost]);
  }
  std::size_t reports = 0;
  for (std::size_t at = out.find("ghost built from the gas"); at != std::string::npos;
       at = out.find("ghost built from the gas", at + 1))
    ++reports;
  EXPECT_EQ(reports, 1u) << out;
  bc_list_clear();
}

TEST_F(EqbGhosts, StateHookWritesConsistentRecords)
{
  g_eos_index = static_cast<std::int32_t>(tab_->index);
  zone_worker_t w{};
  w.eos = const_cast<eos_t*>(tab_);
  bc_param_t block{};
  block.p = {3e4, 1};
  block.T = {500.0, 1};
  block.u = {100.0, 1};
  block.w = {-20.0, 1};
  std::vector<double> first(ZONE_SLOT_EPSILON + 1, 0.0), second(ZONE_SLOT_EPSILON + 1, 0.0);
  ASSERT_EQ(bc_eqb_state_record(&w, &block, first.data(), second.data(), 0), 1);
  EXPECT_EQ(first, second);
  const bc_eqb_state_t s = bc_eqb_state_of_record(first.data());
  const bc_eqb_state_t expected = at(tab_, 3e4, 500.0, 100.0, 0.0, -20.0);
  EXPECT_EQ(s.r, expected.r);
  EXPECT_EQ(s.epsilon, expected.epsilon);
  EXPECT_EQ(s.c, expected.c);
  expect_energies(s, "record");
  EXPECT_EQ(first[ZONE_SLOT_R + 1], s.r * 100.0);
  EXPECT_EQ(first[ZONE_SLOT_R + 4], s.r * s.E);
  g_eos_index = -1;
}

}  // namespace
