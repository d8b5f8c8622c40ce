// Wall forces and surface integrals on real ranks, summed over zones and
// ranks as the driver does: a closed box under a pressure linear in x
// (the force the interior pressures give, zero moment about the centre for
// a uniform one), whichever cell of a face the ghost is; a linear shear
// gives mu U / h A (the perfect gas's and the equilibrium gas's viscosity); an axisymmetric annulus passes rho u pi (r2^2 - r1^2); a
// non-finite pressure is reported once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "chemistry/mcg.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/eos_mcg.h"
#include "gas/molecular.h"
#include "numerics/axis.h"
#include "system/phys_table.h"
#include "system/sys_uns_forces.h"
#include "system_env.h"

using namespace system_env;
using grid_fixture::shape;

namespace {

constexpr double kGamma = 1.4;
constexpr double kR = 287.0;
constexpr double kMu = 1.8e-5;

double pressure_of(const eos_t*, double* const* v, uint_t c, double)
{
  const double r = v[PHYS_VALUE_R][c];
  const double ke = 0.5 * (v[PHYS_VALUE_RU][c] * v[PHYS_VALUE_RU][c] + v[PHYS_VALUE_RV][c] * v[PHYS_VALUE_RV][c] +
                           v[PHYS_VALUE_RW][c] * v[PHYS_VALUE_RW][c]) / r;
  return (kGamma - 1.0) * (v[PHYS_VALUE_RE][c] - ke);
}
double nan_pressure(const eos_t*, double* const*, uint_t, double) { return std::nan(""); }
double temperature_of(const eos_t*, double r, double p) { return p / (r * kR); }
double constant_mu(const eos_t*, const molecular_t*, double, double, double) { return kMu; }
// The equilibrium gas reaches the viscosity through epsilon, T(r, epsilon)
// and mu(p, T): here a viscosity that is kMu only at the temperature of the
// cell's state.
double epsilon_of(const eos_t*, double E, double u, double v, double w, double k)
{
  return E - 0.5 * (u * u + v * v + w * w) - k;
}
double temperature_of_energy(const eos_t*, double, double epsilon) { return (kGamma - 1.0) * epsilon / kR; }
double mu_at_temperature(const eos_t*, const molecular_t*, double, double T) { return kMu * T / 300.0; }

// rho, velocity and pressure as conserved values.
void conserved(double rho, const double u[3], double p, double* q)
{
  q[0] = rho;
  for (int i = 0; i < 3; ++i) q[1 + i] = rho * u[i];
  q[4] = p / (kGamma - 1.0) + 0.5 * rho * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
}

class Forces : public SystemEnv {
 protected:
  eos_t eos{};
  molecular_t molecular{};

  void SetUp() override
  {
    SystemEnv::SetUp();
    add_system(5);
    ASSERT_EQ(sys_uns_install_force_summation(&sys, true), 1);
    eos.T = temperature_of;
    eos.epsilon_E = epsilon_of;
    eos.T_repsilon = temperature_of_energy;
    molecular.mu = constant_mu;
    molecular.mu_pT = mu_at_temperature;
    sys.model.phys.cell_pressure = pressure_of;
    for (int a = 0; a < 3; ++a) g_axis_active.as_double[a] = 1.0;
    g_freestream.reference_pressure.value = 101325.0;
    for (auto& x : g_freestream.reference_point) x.value = 0.0;
  }
  void TearDown() override
  {
    g_axisymmetric = 0;
    SystemEnv::TearDown();
  }

  // Fills Q of every cell from the centroid, runs both summations on every
  // zone and sums overall and per-condition totals over zones and ranks.
  template <typename State>
  void sum(State state, double overall[WALL_TOTALS], std::vector<double>* per_bc)
  {
    per_bc->assign(WALL_TOTALS * bc_count(), 0.0);
    for (int i = 0; i < WALL_TOTALS; ++i) overall[i] = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = view(zone, ZONE_SET_Q);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) state(zone_cell_geometry(zone).of(c) + ZONE_CELL_X, q.of(c));
      zone_worker_t w;
      zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
      w.eos = &eos;
      w.molecular = &molecular;
      ASSERT_EQ(zone_force_summation(&w), 1);
      ASSERT_EQ(zone_massflow_summation(&w), 1);
      for (int i = 0; i < WALL_TOTALS; ++i) overall[i] += zone->totals[i];
      for (std::size_t i = 0; i < per_bc->size(); ++i) (*per_bc)[i] += static_cast<const double*>(zone->bc_sums.data)[i];
    }
    MPI_Allreduce(MPI_IN_PLACE, overall, WALL_TOTALS, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, per_bc->data(), static_cast<int>(per_bc->size()), MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  }
};

// The box [0, 2] x [0, 1] x [0, 1] closed by walls, p = a + b x at the
// centroids: each wall face sees its interior cell's pressure, so
// Fx = b (L - dx) A_yz; Fy = Fz = 0; a uniform pressure gives no moment
// about the centre and puts the pressure centre there. Turning a boundary
// face round (the ghost becomes its first cell) changes nothing.
TEST_F(Forces, ClosedBoxUnderLinearPressure)
{
  const int nx = 4 * g_world_size;
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(nx, 2, 3, shape::hexa, {2.0, 1.0, 1.0}), g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  const double a = 1.0e5, b = 250.0, still[3] = {0, 0, 0};
  double t[WALL_TOTALS];
  std::vector<double> per_bc;
  for (const double slope : {0.0, b}) {
    for (auto& x : g_freestream.reference_point) x.value = slope == 0.0 ? 0.5 : 0.0;
    g_freestream.reference_point[0].value = slope == 0.0 ? 1.0 : 0.0;
    sum([&](const double* x, double* q) { conserved(1.2, still, a + slope * x[0], q); }, t, &per_bc);
    EXPECT_NEAR(t[WALL_FX_PRESSURE], slope * (2.0 - 2.0 / nx) * 1.0, 1e-7);
    EXPECT_NEAR(t[WALL_FY_PRESSURE], 0.0, 1e-7);
    EXPECT_NEAR(t[WALL_FZ_PRESSURE], 0.0, 1e-7);
    EXPECT_NEAR(t[WALL_WET_SURFACE], 10.0, 1e-12);
    for (int i = WALL_FX_FRICTION; i <= WALL_FZ_FRICTION; ++i) EXPECT_EQ(t[i], 0.0);
    if (slope == 0.0) {
      for (int i = WALL_MX_PRESSURE; i <= WALL_MZ_PRESSURE; ++i) EXPECT_NEAR(t[i], 0.0, 1e-7);
      EXPECT_NEAR(t[WALL_X_PS] / t[WALL_PS], 1.0, 1e-14);
      EXPECT_NEAR(t[WALL_Y_PS] / t[WALL_PS], 0.5, 1e-14);
    }
  }
  const double fx = t[WALL_FX_PRESSURE];
  // Turn every boundary face of the first zone round.
  zone_t* zone = zone_zone(0);
  for (std::uint32_t f = zone->grid.uns.faces.first_boundary; f < zone->nfaces; ++f) {
    std::swap(zone->stack.face_cell_0[f], zone->stack.face_cell_1[f]);
    for (int i = 0; i < 3; ++i) zone->stack.face[ZONE_FACE_NX + i][f] *= -1.0;
  }
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_ALL, zone_initialize_flags_and_funcs, nullptr), 1);
  EXPECT_TRUE(static_cast<const std::uint64_t*>(zone->face_flags.data)[zone->nfaces - 1] & FACE_FLAG_BOUNDARY);
  sum([&](const double* x, double* q) { conserved(1.2, still, a + b * x[0], q); }, t, &per_bc);
  EXPECT_NEAR(t[WALL_FX_PRESSURE], fx, 1e-7);
}

// Couette flow over the ymin wall: u = U y / h at every centroid; the
// others are symmetry planes, which add no force.
TEST_F(Forces, LinearShearGivesMuUOverH)
{
  bc_get(2)->type = BC_NOSLIP_WALL;
  for (std::uint32_t p : {0u, 1u, 3u, 4u, 5u}) bc_get(p)->type = BC_SYMMETRY;
  const double L = 3.0, h = 0.5, depth = 2.0, U = 40.0;
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(3 * g_world_size, 4, 2, shape::hexa, {L, h, depth}),
                         g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  double t[WALL_TOTALS];
  std::vector<double> per_bc;
  // The equilibrium gas (kind 1) at 300 K in every cell takes the same
  // viscosity through its temperature.
  const double rho = 1.0e5 / (kR * 300.0);
  for (const int kind : {0, 1}) {
    sys.model.gas = static_cast<system_gas_e>(kind);
    sum([&](const double* x, double* q) {
          const double u[3] = {U * x[1] / h, 0.0, 0.0};
          conserved(rho, u, 1.0e5, q);
        },
        t, &per_bc);
    EXPECT_NEAR(t[WALL_FX_FRICTION], kMu * U / h * L * depth, 1e-12) << "gas kind " << kind;
  }
  sys.model.gas = SYSTEM_GAS_PERFECT;
  EXPECT_NEAR(per_bc[2 * WALL_TOTALS + WALL_FX_FRICTION], t[WALL_FX_FRICTION], 1e-15);
  EXPECT_NEAR(t[WALL_FY_FRICTION], 0.0, 1e-15);
  EXPECT_NEAR(t[WALL_WET_SURFACE], L * depth, 1e-12);
  // The boundary condition's record uses its own reference pressure.
  bc_get(2)->param.reference_pressure.value = 1.0e5;
  sum([&](const double* x, double* q) { conserved(1.2, (const double[3]){0, 0, 0}, 1.0e5, q); }, t, &per_bc);
  EXPECT_NEAR(per_bc[2 * WALL_TOTALS + WALL_FY_PRESSURE], 0.0, 1e-9);
  EXPECT_NEAR(t[WALL_FY_PRESSURE], -(1.0e5 - 101325.0) * L * depth, 1e-6);
}

// The same shear in five-species air: the multi-component conserved set
// (r u, r v, r w, r E, r_s), the density the sum of the partial densities,
// the mixture's viscosity at the interior cell's T = p / (r R(Y)); the mass
// flow through the open ends is rho u A.
double constant_pressure(const eos_t*, double* const*, uint_t, double) { return 1.0e5; }

TEST_F(Forces, LinearShearOfTheMixtureGivesItsViscosity)
{
  setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  mcg_init();
  mcg_specie_init();
  mcg_set_switches(mcg_switches_t{2, 1, nullptr});
  mcg_setup_t o;
  o.id = unique_next_id();
  o.name = "air";
  o.composition = "N2=0.75, O2=0.2, NO=0.01, N=0.02, O=0.02, ";
  o.ns = 5;
  o.kinetics = MCG_KINETICS_NONE;
  ASSERT_EQ(mcg_setup(o), 1);
  const mcg_t* gas = mcg_get(0);
  system_free();
  system_init();
  add_system(9);
  sys.model.gas = SYSTEM_GAS_MIXTURE;
  ASSERT_EQ(sys_uns_install_force_summation(&sys, true), 1);
  eos.T_rpR = eos_mcg_T_rpR;
  sys.model.phys.cell_pressure = constant_pressure;
  bc_get(2)->type = BC_NOSLIP_WALL;
  bc_get(3)->type = BC_SYMMETRY;
  for (std::uint32_t p : {0u, 1u}) bc_get(p)->type = BC_INLET;
  for (std::uint32_t p : {4u, 5u}) bc_get(p)->type = BC_SYMMETRY;
  const double L = 3.0, h = 0.5, depth = 2.0, U = 40.0, rho = 0.9;
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(3 * g_world_size, 4, 2, shape::hexa, {L, h, depth}),
                         g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  double t[WALL_TOTALS];
  std::vector<double> per_bc;
  sum([&](const double* x, double* q) {
        q[0] = rho * U * x[1] / h;
        q[1] = q[2] = 0.0;
        q[3] = 2.0e5;
        for (std::uint32_t s = 0; s < 5; ++s) q[4 + s] = rho * gas->species[s].Y;
      },
      t, &per_bc);
  double Y[5];
  for (std::uint32_t s = 0; s < 5; ++s) Y[s] = gas->species[s].Y;
  const double T = 1.0e5 / (rho * mcg_gas_constant(gas, Y));
  const double mu = gas->mu(gas, Y, T, 1.0e5);
  EXPECT_NEAR(t[WALL_FX_FRICTION] / (mu * U / h * L * depth), 1.0, 1e-12);
  EXPECT_NEAR(t[WALL_FY_FRICTION], 0.0, 1e-15);
  // Through the outflow end, the mean of the linear profile over its cells.
  EXPECT_NEAR(per_bc[1 * WALL_TOTALS + WALL_MASS_FLOW], rho * 0.5 * U * h * depth, 1e-10);
  EXPECT_NEAR(per_bc[1 * WALL_TOTALS + WALL_RHO_S], rho * h * depth, 1e-12);
  mcg_dealloc();
  mcg_specie_dealloc();
  mcg_set_switches(mcg_switches_t{});
}

// The slab x in [0, 1], z in [r1, r2], one cell wide in y: axial flow
// passes rho u pi (r2^2 - r1^2) through each end, out of the domain.
TEST_F(Forces, AxisymmetricAnnulusPassesItsMassFlow)
{
  for (std::uint32_t p = 0; p < 6; ++p) bc_get(p)->type = p < 2 ? BC_INLET : BC_SYMMETRY;
  const double r1 = 0.5, r2 = 2.0, width = 0.1, rho = 1.1, u = 30.0;
  g_axisymmetric = 1;
  sys.model.phys.area_scale = sys_uns_axisymmetric_scale;
  zone_env::write_shared(dir + "/box",
                         grid_fixture::make_box(2 * g_world_size, 1, 6, shape::hexa, {1.0, width, r2 - r1},
                                                [&](const grid_fixture::point_t& p) {
                                                  return grid_fixture::point_t{p[0], p[1], p[2] + r1};
                                                }),
                         g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  g_zone_2d_width = width;
  double t[WALL_TOTALS];
  std::vector<double> per_bc;
  sum([&](const double*, double* q) { conserved(rho, (const double[3]){u, 0, 0}, 1.0e5, q); }, t, &per_bc);
  const double flow = rho * u * M_PI * (r2 * r2 - r1 * r1);
  EXPECT_NEAR(per_bc[1 * WALL_TOTALS + WALL_MASS_FLOW], flow, 1e-10);
  EXPECT_NEAR(per_bc[0 * WALL_TOTALS + WALL_MASS_FLOW], -flow, 1e-10);
  EXPECT_NEAR(per_bc[1 * WALL_TOTALS + WALL_WET_SURFACE], M_PI * (r2 * r2 - r1 * r1), 1e-12);
  EXPECT_NEAR(per_bc[1 * WALL_TOTALS + WALL_RHO_S], rho * M_PI * (r2 * r2 - r1 * r1), 1e-12);
  EXPECT_EQ(t[WALL_MASS_FLOW], 0.0);
}

// A NaN pressure: one message 52 per zone, not one per face; the sweep
// still succeeds.
TEST_F(Forces, ANonFinitePressureIsReportedOnce)
{
  sys.model.phys.cell_pressure = nan_pressure;
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(2 * g_world_size, 2, 2, shape::hexa), g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  testing::internal::CaptureStderr();
  double t[WALL_TOTALS];
  std::vector<double> per_bc;
  sum([&](const double*, double* q) { conserved(1.0, (const double[3]){0, 0, 0}, 1.0, q); }, t, &per_bc);
  const std::string err = testing::internal::GetCapturedStderr();
  std::size_t count = 0;
  for (std::size_t at = err.find("gives bad integration (pressure)"); at != std::string::npos;
       at = err.find("gives bad integration (pressure)", at + 1))
    ++count;
  EXPECT_EQ(count, zone_count()) << err;
}

}  // namespace

namespace {

// A first system without force summation does not stop the sweep from
// reaching the system that has it.
TEST_F(Forces, TheSummationSkipsSystemsWithoutIt)
{
  system_list_clear();
  system_t idle{};
  system_pending_defaults(&idle);
  idle.designation = PARALLEL_SOLVER_FV;
  idle.neq = 5;
  system_pending_add(&idle);
  system_pending_add(&sys);
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(2 * g_world_size, 2, 2, shape::hexa), g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  double t[WALL_TOTALS];
  std::vector<double> per_bc;
  sum([&](const double*, double* q) { conserved(1.0, (const double[3]){0, 0, 0}, 1.0e5, q); }, t, &per_bc);
  EXPECT_NEAR(t[WALL_WET_SURFACE], 6.0, 1e-12);
}

}  // namespace
