// The wall heat flux item "qflux" of the perfect gas, of the equilibrium
// gas on the perfect gas and on its tables after whole steady runs on 1, 2
// and 4 ranks: air at rest between two isothermal walls 1 mm apart, 300 K
// and 600 K from a gas at 450 K, and (the equilibrium gas and the mixture)
// a heated gap of 500 K and 2000 K from a gas at 500 K, whose hot wall
// starts over a gas four times as dense as its own, Sutherland's viscosity with the conductivity of Prandtl number
// 0.72 (sampled by the tables). In the steady state the conduction
// flux is the same across the gap,
//   q = K(T_hot) / gap,  K(T) = integral of k dT from the cold wall,
// so both walls must read it (into the cold wall, out of the hot one), to
// the scheme's error. The same of the multi-component gas's "qflux" on a
// mixture of one species whose conductivity is k = C T^(1/2), so that
// q = 2 C (T_hot^(3/2) - T_cold^(3/2)) / (3 gap) exactly, and its
// "qflux.species" reads 0 there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/bc_list.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "gas/hype_table.h"
#include "models/bc_eqb_system.h"
#include "models/bc_mf_dispatch.h"
#include "models/sys_eqb.h"
#include "models/sys_mf.h"
#include "output/plot.h"
#include "output/plot_value.h"
#include "solver/solver.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"
#include "zone/zone_worker.h"

#include "solver_support.h"
#include "support/eqb_gas.h"
#include "support/petsc_environment.h"
#include "mcg_whole_run.h"
#include "whole_run.h"

namespace {

const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment());

constexpr double kGap = 1e-3, kP = 1e5;
constexpr int kCells = 40;

// The two walls of a gap, the gas's temperature at the start and the
// range of the equilibrium gas's tables (the heated gap's first steps
// carry pressure waves out of 50-200 kPa).
struct walls_t {
  const char* name;
  double cold, hot, start;
  double p_min, p_max, T_min, T_max;
};
const walls_t kPlainGap = {"Gap", 300.0, 600.0, 450.0, 5e4, 2e5, 200.0, 800.0};
const walls_t kHeatedGap = {"HeatedGap", 500.0, 2000.0, 500.0, 1e3, 1e6, 200.0, 4000.0};
const walls_t kWalls[] = {kPlainGap, kHeatedGap};

// The mean, over every rank's wall nodes at x, of item `code`.
double wall_mean(int code, double x)
{
  plot_variable_t item = plot_variable_make(code, 0, "qflux", "flow");
  EXPECT_EQ(uns_plot_variable_bind(&item, 0, 2), 1);
  double sums[2] = {0.0, 0.0};
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w;
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
    for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
      if (std::fabs(zone_node_xyz(zone, n)[0] - x) > 1e-12) continue;
      // Only the nodes of the zone's own cells: the others' walls lie elsewhere.
      bool own = false;
      const uns_node_t& node = zone->grid.uns.node.data[n];
      for (std::uint32_t k = 0; k < node.node_cell_count; ++k)
        own = own || zone->grid.uns.node_cell.data[node.node_cell_first + k] < zone->grid.uns.build.idx_last_own;
      if (!own) continue;
      sums[0] += uns_node_value(&w, n, item), sums[1] += 1.0;
    }
  }
  MPI_Allreduce(MPI_IN_PLACE, sums, 2, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  EXPECT_GT(sums[1], 0.0) << x;
  return sums[1] > 0.0 ? sums[0] / sums[1] : 0.0;
}

// One gas of the gap: how its system is declared and marched.
struct gas_case_t {
  const char* name;
  bool tables;  // the equilibrium gas on tables of air, else the perfect gas
  int (*ctor)(system_t*, const char*, const std::vector<std::string>&);
  const char* line;
  void (*dispatch)(system_t*);
  time_march_e march;
  convection_flux_e flux;
  convection_jacobian_e jacobian;
  std::vector<std::string> options;
  std::uint32_t iterations;
};

const gas_case_t kGases[] = {
    {"perfect gas", false, sys_uns_compressible_fluid_mf_ctor, "--system -type ideal.gas.mf.viscous",
     bc_mf_install_dispatch, TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE,
     {"-time.step", "10", "50", "cfl.linear", "1e4", "-iteration.convergence", "-9", "-viscous"}, 5000},
    {"equilibrium gas", false, sys_uns_compressible_fluid_eqb_ctor, "--system -type eqb.viscous",
     bc_eqb_install_dispatch, TIME_MARCH_IMPLICIT_PETSC, CONVECTION_FLUX_AUSM_UP, CONVECTION_JACOBIAN_STEGER,
     {"-time.step", "10", "20", "cfl.linear", "1e5", "-iteration.convergence", "-9", "-viscous"}, 8000},
    {"equilibrium gas on tables", true, sys_uns_compressible_fluid_eqb_ctor, "--system -type eqb.viscous",
     bc_eqb_install_dispatch, TIME_MARCH_IMPLICIT_PETSC, CONVECTION_FLUX_AUSM_UP, CONVECTION_JACOBIAN_STEGER,
     {"-time.step", "10", "20", "cfl.linear", "1e5", "-iteration.convergence", "-9", "-viscous"}, 8000},
};

void PrintTo(const gas_case_t& gas, std::ostream* os) { *os << gas.name; }

class ConductionGap : public solver_test::WholeRun,
                      public testing::WithParamInterface<std::tuple<gas_case_t, walls_t>> {
 protected:
  ConductionGap() : WholeRun("qflux_gap") {}
  void SetUp() override
  {
    WholeRun::SetUp();
    hype_table_init();
    hype_link_init();
    plot_mean_flow_register();
  }
  void TearDown() override
  {
    g_system_viscous = 0;
    g_reference_velocity = 23.0;
    WholeRun::TearDown();
    hype_table_dealloc();
    hype_link_dealloc();
  }

  // The steady conduction across the gap, second order.
  void run(const gas_case_t& gas, const walls_t& gap)
  {
    g_system_viscous = 1;
    // The reference form of Sutherland's law, whose conductivity follows the viscosity (Pr 0.72).
    ASSERT_EQ(molecular_parse_air2(unique_next_id(), "air-sutherland", "--molecular -type molecular.sutherland.air.2"), 1);
    ASSERT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", 0,
                                  "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4"),
              1);
    g_eos_index = gas.tables ? eqb_gas::declare_table_gas({61, gap.p_min, gap.p_max, gap.T_min, gap.T_max})
                             : static_cast<std::int32_t>(eos_get_by_name("air")->index);
    ASSERT_GE(g_eos_index, 0);
    g_spatial_order = 2;
    g_steps = 0;
    g_iterations = gas.iterations;
    g_time_march = gas.march;
    g_convection_flux = gas.flux;
    g_convection_jacobian = gas.jacobian;
    g_reference_velocity = 100.0;  // AUSM+-up's low-Mach scale: the conduction-driven flow's
    g_freestream.p = {kP, 1};
    g_freestream.T = {gap.start, 1};
    g_freestream.mach = {0.0, 1};
    system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, gas.ctor, gas.line, gas.options);
    ASSERT_NE(sys, nullptr);
    gas.dispatch(sys);
    const std::map<std::string, double> walls = {{"xmin", gap.cold}, {"xmax", gap.hot}};
    for (std::uint32_t b = 0; b < bc_count(); ++b) {
      const auto wall = walls.find(bc_get(b)->name);
      bc_get(b)->type = wall == walls.end() ? BC_SYMMETRY : BC_NOSLIP_WALL;
      if (wall != walls.end()) bc_get(b)->param.T = {wall->second, 1};
    }
    const double h = kGap / kCells;
    zone_env::write_shared(dir_ + "/gap", grid_fixture::make_box(kCells, 1, 1, grid_fixture::shape::hexa, {kGap, h, h}),
                           g_world_size);
    ASSERT_EQ(read(dir_ + "/gap"), 1);
    const unsigned before = g_run.iteration_count;
    const int setup = solver_finite_volume_setup(nullptr);
    ASSERT_EQ(setup, 1);
    ASSERT_EQ(solver_finite_volume_loop(setup), 1);
    if (g_world_rank == 0)
      std::printf("%s: %u iterations, residual %.3e of %.3e\n", gas.name, g_run.iteration_count - before, sys->res,
                  sys->res_ref);
  }
};

TEST_P(ConductionGap, BothWallsReadTheExactConductionFlux)
{
  const auto& [gas, gap] = GetParam();
  run(gas, gap);
  if (HasFatalFailure()) return;
  const eos_t* air = eos_get_by_name("air");
  const molecular_t* m = molecular_get(static_cast<std::uint32_t>(air->molecular));
  const double exact = eqb_gas::conduction_integral(air, m, kP, gap.cold, gap.hot) / kGap;
  const double cold = wall_mean(22, 0.0), hot = wall_mean(22, kGap);
  if (g_world_rank == 0)
    std::printf("%s %s qflux: cold wall %.2f, hot wall %.2f, exact %.2f W/m2\n", gas.name, gap.name, cold, hot, exact);
  EXPECT_NEAR(cold, exact, 1e-3 * exact);
  EXPECT_NEAR(hot, -exact, 1e-3 * exact);
}

std::string gap_case_name(const testing::TestParamInfo<std::tuple<gas_case_t, walls_t>>& info)
{
  const gas_case_t& gas = std::get<0>(info.param);
  const std::string name = gas.tables ? "Tables" : gas.dispatch == bc_mf_install_dispatch ? "PerfectGas" : "EquilibriumGas";
  return name + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Gases, ConductionGap, testing::Combine(testing::ValuesIn(kGases), testing::Values(kPlainGap)),
                         gap_case_name);
// The heated gap of the equilibrium gas, closed forms and tables.
INSTANTIATE_TEST_SUITE_P(Heated, ConductionGap,
                         testing::Combine(testing::ValuesIn(kGases + 1, kGases + 3), testing::Values(kHeatedGap)),
                         gap_case_name);

// One species of constant cp = 3.5 R and the molar mass of air, with
// ln mu [uP] = 0.5 ln T + 2.3663 and ln k [uW/(cm K)] = 0.5 ln T + 2.7183.
constexpr double kLnKappa = 2.7183;

std::string one_species_thermo()
{
  return "S000              constant cp/R = 3.5\n"
         " 1 test   N   2.00    0.00    0.00    0.00    0.00 0   28.9480538          0.000\n"
         "    200.000   6000.0007 -2.0 -1.0  0.0  1.0  2.0  3.0  4.0  0.0         8678.000\n"
         " 0.000000000D+00 0.000000000D+00 3.500000000D+00 0.000000000D+00 0.000000000D+00\n"
         " 0.000000000D+00 0.000000000D+00                 0.000000000D+00 0.000000000D+00\n";
}

std::string one_species_transport()
{
  return "S000              V1C1  mu, kappa ~ T^0.5\n"
         " V  200.0     6000.0     0.50000000E+00 0.00000000E+00 0.00000000E+00 0.23663000E+01\n"
         " C  200.0     6000.0     0.50000000E+00 0.00000000E+00 0.00000000E+00 0.27183000E+01\n";
}

class MixtureConductionGap : public solver_test::McgWholeRun, public testing::WithParamInterface<walls_t> {
 protected:
  MixtureConductionGap() : McgWholeRun("qflux_mcg_gap") {}
  void TearDown() override
  {
    g_reference_velocity = 23.0;
    McgWholeRun::TearDown();
  }
};

TEST_P(MixtureConductionGap, BothWallsReadTheExactConductionFlux)
{
  const walls_t& gap = GetParam();
  const std::string thermo = write_file("one.inp", one_species_thermo());
  const std::string transport = write_file("one.dat", one_species_transport());
  mcg_setup_t o;
  o.name = "one";
  o.composition = "S000=1, ";
  o.ns = 1;
  o.kinetics = MCG_KINETICS_NONE;
  o.thrm_db = thermo.c_str();
  o.trns_db = transport.c_str();
  ASSERT_NE(mixture(o, true), nullptr);
  g_spatial_order = 2;
  g_convection_flux = CONVECTION_FLUX_AUSM;
  g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  g_steps = 0, g_dual_time = 0, g_iterations = 8000;
  g_reference_velocity = 100.0;
  g_freestream.p = solver_test::given(kP), g_freestream.T = solver_test::given(gap.start);
  g_freestream.u = solver_test::given(0.0), g_freestream.v = solver_test::given(0.0);
  g_freestream.w = solver_test::given(0.0);
  system_t* sys = declare("--system -type mcg.viscous", {"-time.step", "10", "20", "cfl.linear", "1e5",
                                                          "-iteration.convergence", "-9", "-viscous"});
  ASSERT_NE(sys, nullptr);
  const std::map<std::string, double> walls = {{"xmin", gap.cold}, {"xmax", gap.hot}};
  for (std::uint32_t b = 0; b < bc_count(); ++b) {
    const auto wall = walls.find(bc_get(b)->name);
    bc_get(b)->type = wall == walls.end() ? BC_SYMMETRY : BC_NOSLIP_WALL;
    if (wall != walls.end()) bc_get(b)->param.T = solver_test::given(wall->second);
  }
  const double h = kGap / kCells;
  zone_env::write_shared(dir_ + "/gap", grid_fixture::make_box(kCells, 1, 1, grid_fixture::shape::hexa, {kGap, h, h}),
                         g_world_size);
  ASSERT_EQ(run_grid(dir_ + "/gap"), 1);
  const double C = std::exp(kLnKappa) * 1e-4;  // W/(m K^(3/2))
  const double exact = 2.0 * C * (std::pow(gap.hot, 1.5) - std::pow(gap.cold, 1.5)) / (3.0 * kGap);
  const double cold = wall_mean(25, 0.0), hot = wall_mean(25, kGap);
  const double species_cold = wall_mean(26, 0.0), species_hot = wall_mean(26, kGap);
  if (g_world_rank == 0)
    std::printf("mixture %s qflux: cold wall %.2f, hot wall %.2f, exact %.2f W/m2 (species %.2e, %.2e)\n", gap.name, cold, hot,
                exact, species_cold, species_hot);
  EXPECT_NEAR(cold, exact, 1e-3 * exact);
  EXPECT_NEAR(hot, -exact, 1e-3 * exact);
  EXPECT_NEAR(species_cold, 0.0, 1e-9 * exact);
  EXPECT_NEAR(species_hot, 0.0, 1e-9 * exact);
}

INSTANTIATE_TEST_SUITE_P(Walls, MixtureConductionGap, testing::ValuesIn(kWalls),
                         [](const testing::TestParamInfo<walls_t>& info) { return std::string(info.param.name); });

}  // namespace
