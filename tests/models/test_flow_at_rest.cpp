// Gas at rest stays at rest: a closed axisymmetric pipe (x the axis, z the
// radius up to 0.5 m, walls at both ends and at the outer radius) filled
// with air at rest at 1e5 Pa and 300 K under a free stream at rest, the
// default reference velocity (23 m/s), second order, run for 300 iterations
// on 1, 2 and 4 ranks by the point-implicit sweeps and the PETSc march (CFL
// 10) and the steady explicit rk3 march (CFL 0.2, within AUSM+-up's limit
// at rest, README), for the three gas models and each of their fluxes:
//   the perfect gas: hllc.roe, hllc.davis, ausm (AUSM+-up), aufsr;
//   the equilibrium gas on the perfect gas and five-species air:
//   ausm, ausm.dv, steger.
// The exact solution is the state of the start: every own cell keeps its
// density and total energy to 1e-12 and its velocity below 1e-8 m/s.
// AUSM+-up under the low-speed cut-off diffuses pressure four times faster
// than sound travels: an implicit operator that dissipates at the sound
// speed let round-off grow into a drift of 0.05 to 0.2 m/s and a density
// spread of 1e-3 to 3e-2 (models/sys_flow_ausm_signal.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/list.h"
#include "input/global_parse_system_lines.h"
#include "mcg_whole_run.h"
#include "support/eqb_gas.h"
#include "support/petsc_environment.h"
#include "system/phys_table.h"
#include "zone/zone_stack.h"

namespace {

using solver_test::given;
using solver_test::own_states;

const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment());

enum class gas_e { perfect, equilibrium, mixture };

struct gas_case_t {
  const char* name;
  gas_e gas;
  const char* type;
  convection_jacobian_e jacobian;
  std::vector<std::pair<const char*, convection_flux_e>> fluxes;
};

const gas_case_t kGases[] = {
    {"perfect gas",
     gas_e::perfect,
     "ideal.gas.mf.inviscid",
     CONVECTION_JACOBIAN_HLLC_ROE,
     {{"hllc.roe", CONVECTION_FLUX_HLLC_ROE},
      {"hllc.davis", CONVECTION_FLUX_HLLC_DAVIS},
      {"ausm", CONVECTION_FLUX_AUSM},
      {"aufsr", CONVECTION_FLUX_AUFSR}}},
    {"equilibrium gas",
     gas_e::equilibrium,
     "eqb.inviscid",
     CONVECTION_JACOBIAN_STEGER,
     {{"ausm", CONVECTION_FLUX_AUSM}, {"ausm.dv", CONVECTION_FLUX_AUSM_DV}, {"steger", CONVECTION_FLUX_STEGER}}},
    {"five-species air",
     gas_e::mixture,
     "mcg.inviscid",
     CONVECTION_JACOBIAN_STEGER,
     {{"ausm", CONVECTION_FLUX_AUSM}, {"ausm.dv", CONVECTION_FLUX_AUSM_DV}, {"steger", CONVECTION_FLUX_STEGER}}},
};

struct march_case_t {
  const char* name;
  time_march_e march;
  const char* cfl;
};

constexpr march_case_t kMarches[] = {
    {"explicit.rk3", TIME_MARCH_EXPLICIT_RK3, "0.2"},
    {"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, "10"},
    {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, "10"},
};

// The patches of the box: x ends and the outer radius walls, the axis at
// z = 0, the two y faces "2d".
constexpr bc_type_e kPatchTypes[6] = {BC_IMPERMEABLE_WALL, BC_IMPERMEABLE_WALL, BC_2D, BC_2D, BC_AXIS,
                                      BC_IMPERMEABLE_WALL};

struct drift_t {
  int status = 0;
  double density = 0.0, energy = 0.0;  // largest relative change over own cells
  double speed = 0.0;                  // largest |u| [m/s]
};

class FlowAtRest : public solver_test::McgWholeRun {
 protected:
  FlowAtRest() : McgWholeRun("flow-at-rest") {}
  void SetUp() override
  {
    McgWholeRun::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  }
  void TearDown() override
  {
    g_axisymmetric = 0;
    McgWholeRun::TearDown();
  }

  bool declare_gas(gas_e gas)
  {
    if (gas == gas_e::mixture) return mixture(air5(), false) != nullptr;
    const int air = eqb_gas::declare_air();
    g_eos_index = air;
    return air >= 0;
  }

  // The "--system" line as the reader leaves it.
  static int declare_line(const std::string& line)
  {
    g_lines = list_push(g_lines, strdup(line.c_str()));
    return global_parse_system_lines(nullptr);
  }

  drift_t run(const gas_case_t& gc, convection_flux_e flux, const march_case_t& mc)
  {
    drift_t d;
    if (!declare_gas(gc.gas)) return d;
    g_axisymmetric = 1;
    g_spatial_order = 2;
    g_convection_flux = flux;
    g_convection_jacobian = gc.jacobian;
    g_reference_velocity = 23.0;
    g_time_march = mc.march;
    g_sweeps = 4;
    g_steps = 0;
    g_dual_time = 0;
    g_iterations = 300;
    g_freestream.p = given(1e5);
    g_freestream.T = given(300.0);
    g_freestream.u = given(0.0), g_freestream.v = given(0.0), g_freestream.w = given(0.0);
    g_freestream.mach = given(0.0);
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = kPatchTypes[b];
    const std::string cfl = mc.cfl;
    if (declare_line(std::string("--system -name flow -type ") + gc.type + " -time.step " + cfl + " 1 cfl.linear " +
                     cfl) != 1)
      return d;
    zone_env::write_shared(dir_ + "/pipe",
                           grid_fixture::make_box(20, 1, 8, grid_fixture::shape::hexa, {1.0, 0.05, 0.5}), g_world_size);
    if (!read(dir_ + "/pipe")) return d;
    const int setup = solver_finite_volume_setup(nullptr);
    if (setup != 1) return d;
    const system_t* sys = system_get(PARALLEL_SOLVER_FV, 0);
    const std::vector<double> start = own_states(sys);
    d.status = solver_finite_volume_loop(setup);
    measure(sys, start, &d);
    return d;
  }

  // The density, momentum and total energy of a cell: the first five values
  // of the perfect and equilibrium gas; the momentum, energy and the sum of
  // the partial densities of the mixture.
  static void cell_values(const system_t* s, const double* Q, double* rho, double m[3], double* rho_E)
  {
    const bool mixture = s->neq > 5;
    const int first_momentum = mixture ? 0 : 1;
    *rho = 0.0;
    if (mixture)
      for (std::uint32_t k = 4; k < s->neq; ++k) *rho += Q[k];
    else
      *rho = Q[0];
    for (int k = 0; k < 3; ++k) m[k] = Q[first_momentum + k];
    *rho_E = Q[mixture ? 3 : 4];
  }

  static void measure(const system_t* s, const std::vector<double>& start, drift_t* d)
  {
    const std::vector<double> end = own_states(s);
    for (std::size_t at = 0; at + s->neq <= end.size() && at + s->neq <= start.size(); at += s->neq) {
      double r0, m0[3], e0, r1, m1[3], e1;
      cell_values(s, start.data() + at, &r0, m0, &e0);
      cell_values(s, end.data() + at, &r1, m1, &e1);
      d->density = std::fmax(d->density, std::fabs(r1 - r0) / r0);
      d->energy = std::fmax(d->energy, std::fabs(e1 - e0) / e0);
      d->speed = std::fmax(d->speed, std::sqrt(m1[0] * m1[0] + m1[1] * m1[1] + m1[2] * m1[2]) / r1);
    }
    double worst[3] = {d->density, d->energy, d->speed};
    MPI_Allreduce(MPI_IN_PLACE, worst, 3, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    d->density = worst[0], d->energy = worst[1], d->speed = worst[2];
  }
};

TEST_F(FlowAtRest, AClosedAxisymmetricPipeStaysAtRestWithEveryFlux)
{
  for (const gas_case_t& gc : kGases)
    for (const auto& [flux_name, flux] : gc.fluxes)
      for (const march_case_t& mc : kMarches) {
        SCOPED_TRACE(std::string(gc.name) + ", " + flux_name + ", " + mc.name);
        const drift_t d = run(gc, flux, mc);
        restart();
        if (g_world_rank == 0)
          std::printf("[ measured ] %s %s %s: density %.1e, energy %.1e, speed %.1e m/s\n", gc.name, flux_name,
                      mc.name, d.density, d.energy, d.speed);
        EXPECT_EQ(d.status, 1);
        EXPECT_LE(d.density, 1e-12);
        EXPECT_LE(d.energy, 1e-12);
        EXPECT_LE(d.speed, 1e-8);
      }
}

}  // namespace
