// Decay of turbulence in gas at rest: a closed box (symmetry on every side)
// of uniform gas at rest and uniform k, omega, run time-accurately with the
// flow and its k-omega system declared through the "--system" parser. With
// no gradient anywhere only the sink terms act,
//   d(rho omega)/dt = -beta rho omega^2,  d(rho k)/dt = -beta* rho k omega,
// whose solution is
//   omega = omega0 / (1 + beta omega0 t),  k = k0 (1 + beta omega0 t)^(-beta*/beta),
// beta = 0.075 for TNT and beta_2 = 0.0828 for SST away from walls (the
// blend F1 vanishes without walls), beta* = 0.09. The free stream at rest
// takes its turbulence speed from "-reference.velocity.trb"; k0 = 1.5 (I U)^2
// and omega0 = rho k0 / (mt mu). Every own cell of every rank must follow the
// exact curves to 1e-5 after the decay has taken omega down by about 2/3.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global.h"
#include "core/list.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "core/status.h"
#include "core/system_list.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "input/global_parse_system_lines.h"
#include "solver/solver.h"
#include "turbulence/trb_kw.h"
#include "zone/zone_stack.h"
#include "whole_run.h"

namespace {

constexpr double kP = 1e5, kT = 300.0, kR = 287.22;
constexpr double kIntensity = 0.05, kSpeed = 100.0, kRatio = 50.0;
constexpr double kBetaStar = 0.09;

struct model_t {
  const char* name;
  const char* flow_type;
  const char* turbulence_type;
  double beta;
};

struct decay_result_t {
  int status = 0;
  double k_error = 0.0, omega_error = 0.0;  // largest relative errors over own cells
  double omega_ratio = 0.0;                  // omega / omega0 at the end
  std::uint64_t cells = 0;
};

class Decay : public solver_test::WholeRun {
 protected:
  Decay() : WholeRun("kw-decay") {}
  void SetUp() override
  {
    WholeRun::SetUp();
    init_registry_init();
    domain_init();
    status_clear();
  }
  void TearDown() override
  {
    WholeRun::TearDown();
    domain_free();
    init_registry_free();
    status_clear();
  }

  // The "--system" lines as the reader leaves them, declared in order (a
  // turbulent flow looks for its turbulence system on a later line).
  // The list owns its lines (malloc'd) and frees each one it consumes.
  int declare(const std::vector<std::string>& lines)
  {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) g_lines = list_push(g_lines, strdup(it->c_str()));
    return global_parse_system_lines(nullptr);
  }

  decay_result_t run(const model_t& m, int steps, double end_time)
  {
    EXPECT_EQ(molecular_parse(unique_next_id(), "air-sutherland", "--molecular -type molecular.sutherland"), 1);
    EXPECT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", 0, "--equation.of.state"), 1);
    g_eos_index = 0;
    g_spatial_order = 2;
    g_steps = steps;
    g_dt = end_time / steps;
    g_iterations = 1;
    g_dual_time = 0;
    g_time_march = static_cast<time_march_e>(system_time_march_to_time_accurate(TIME_MARCH_EXPLICIT_RK3));
    g_freestream.p = {kP, 1};
    g_freestream.T = {kT, 1};
    g_freestream.u = {0.0, 1}, g_freestream.v = {0.0, 1}, g_freestream.w = {0.0, 1};
    g_freestream.trb_intensity = {kIntensity, 1};
    g_freestream.trb_mt = {kRatio, 1};
    g_freestream.reference_velocity_trb = {kSpeed, 1};
    EXPECT_EQ(declare({std::string("--system -name flow -type ") + m.flow_type,
                       std::string("--system -name trb -type ") + m.turbulence_type}),
              1);
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = BC_SYMMETRY;
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(6, 4, 2, grid_fixture::shape::hexa, {1.0, 0.7, 0.4}),
                           g_world_size);
    EXPECT_EQ(read(dir_ + "/box"), 1);
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    decay_result_t r;
    r.status = solver_finite_volume_loop(setup);
    collect(m, end_time, &r);
    return r;
  }

  void collect(const model_t& m, double t, decay_result_t* r)
  {
    const system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
    const system_t* trb = system_get(PARALLEL_SOLVER_FV, 1);
    const double rho = kP / (kR * kT);
    const molecular_t* mol = molecular_get(0);
    const eos_t* eos = eos_get(0);
    ASSERT_NE(mol, nullptr);
    const double mu = mol->mu(eos, mol, rho, kP, kT);
    const double k0 = 1.5 * (kIntensity * kSpeed) * (kIntensity * kSpeed);
    const double omega0 = rho * k0 / (kRatio * mu);
    const double s = 1.0 + m.beta * omega0 * t;
    const double omega = omega0 / s, k = k0 * std::pow(s, -kBetaStar / m.beta);
    r->omega_ratio = 1.0 / s;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, flow), 5, ZONE_SET_Q);
      const zone_set_view_t t2 = zone_set_view_of(zone, zone_kernel_set_of(zone, trb), 2, ZONE_SET_Q);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double r0 = q.of(c)[0];
        r->k_error = std::fmax(r->k_error, std::fabs(t2.of(c)[0] / r0 - k) / k);
        r->omega_error = std::fmax(r->omega_error, std::fabs(t2.of(c)[1] / r0 - omega) / omega);
        ++r->cells;
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, &r->k_error, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &r->omega_error, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &r->cells, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
  }
};

TEST_F(Decay, KAndOmegaFollowTheExactSinkSolution)
{
  const model_t models[] = {
      {"TNT", "ideal.gas.mf.tnt", "turbulent.kw.tnt", 0.075},
      {"SST", "ideal.gas.mf.sst", "turbulent.kw.sst", 0.0828},
      {"SST-SAS", "ideal.gas.mf.sst", "turbulent.kw.sst.sas", 0.0828},
  };
  for (const model_t& m : models) {
    SCOPED_TRACE(m.name);
    // About the time that takes omega to a third (Sutherland's air viscosity
    // at 300 K); the exact curves take the run's own viscosity.
    const double rho = kP / (kR * kT), mu = 1.458e-6 * std::pow(kT, 1.5) / (kT + 110.4);
    const double omega0 = rho * 1.5 * std::pow(kIntensity * kSpeed, 2) / (kRatio * mu);
    const decay_result_t r = run(m, 200, 2.0 / (m.beta * omega0));
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.cells, 6u * 4u * 2u);
    EXPECT_NEAR(r.omega_ratio, 1.0 / 3.0, 0.05);
    EXPECT_LE(r.k_error, 1e-5);
    EXPECT_LE(r.omega_error, 1e-5);
    TearDown();
    SetUp();
  }
}

}  // namespace
