// The air5-box case in the test process: five-species air at 6000 K and
// 1 atm at rest in a closed box of symmetry planes, with the shipped
// reactions ("-eqconst gibbs"), on 1, 2 and 4 ranks. Checked:
//   - the initial chemical source against the production rates written out
//     here from the reaction file's Arrhenius data (only the dissociations
//     of N2 and O2 by N2 and O2 run in undissociated air);
//   - the converged state against the equilibrium of the mixture at the
//     box's density and internal energy (mcg_equilibrium_re), within 1e-4 in
//     every mass fraction;
//   - the element mass fractions and r E kept to 1e-12;
//   - the same of the implicit marches (the sweeps and PETSc) at CFL 10.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "chemistry/mcg_equilibrium.h"
#include "mcg_whole_run.h"
#include "models/sys_mcg_expand.h"
#include "support/petsc_environment.h"
#include "system/mcg_kinetics_kernels.h"
#include "zone/zone_worker.h"

namespace {

using solver_test::given;

// PETSc with its default tolerances: the solve stops short, as a run's does.
const testing::Environment* const g_petsc = testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment());

constexpr double kP = 101325.0, kT = 6000.0;
enum : std::uint32_t { N2 = 0, O2, NO, N, O };

struct box_t {
  std::vector<std::vector<double>> Y;  // per own cell (every rank)
  std::vector<double> r;
  double energy = 0, elements[2] = {0, 0}, mass = 0;
  int status = 0;
};

class McgBox : public solver_test::McgWholeRun, public testing::WithParamInterface<time_march_e> {
 protected:
  McgBox() : McgWholeRun("mcgbox") {}
  void SetUp() override
  {
    McgWholeRun::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  }

  const mcg_t* air(int coupling)
  {
    return mixture(air5_reactions(MCG_KINETICS_LAMINAR, coupling), false);
  }

  // The box, set up (its cells at the free stream, expanded), with `flux`;
  // null after a failure.
  system_t* set_up(int coupling, time_march_e march, const char* cfl,
                   convection_flux_e flux = CONVECTION_FLUX_AUSM)
  {
    if (!air(coupling)) return nullptr;
    g_spatial_order = 1;
    g_convection_flux = flux;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    g_time_march = march;
    g_steps = 0;
    g_dual_time = 0;
    g_iterations = 20000;
    g_freestream.p = given(kP);
    g_freestream.T = given(kT);
    g_freestream.u = given(0.0), g_freestream.v = given(0.0), g_freestream.w = given(0.0);
    system_t* sys = declare("--system -type mcg.inviscid",
                            {"-time.step", cfl, "1", "cfl.linear", cfl, "-iteration.convergence", "-10", "-inviscid"});
    if (!sys) return nullptr;
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = BC_SYMMETRY;
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(2 * g_world_size, 1, 1, grid_fixture::shape::hexa,
                                                                {0.01 * g_world_size, 0.005, 0.005}),
                           g_world_size);
    if (!read(dir_ + "/box")) return nullptr;
    if (solver_finite_volume_setup(nullptr) != 1) return nullptr;
    return sys;
  }

  box_t collect(system_t* sys)
  {
    box_t out;
    const mcg_t* gas = mcg_get(0);
    double totals[4] = {0, 0, 0, 0};
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), sys->neq, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double* Q = q.of(c);
        double r = 0.0;
        for (int s = 0; s < 5; ++s) r += Q[4 + s];
        std::vector<double> Y(5);
        for (int s = 0; s < 5; ++s) Y[s] = Q[4 + s] / r;
        const double V = g.of(c)[ZONE_CELL_VOLUME];
        totals[0] += Q[3] * V;
        totals[1] += r * V * element_amount(gas, Y.data(), "N") * 0.5 * gas->species[N2].M;
        totals[2] += r * V * element_amount(gas, Y.data(), "O") * 0.5 * gas->species[O2].M;
        totals[3] += r * V;
        out.Y.push_back(Y);
        out.r.push_back(r);
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, totals, 4, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    out.energy = totals[0], out.elements[0] = totals[1], out.elements[1] = totals[2], out.mass = totals[3];
    return out;
  }

  // The source of the first own cell of the first zone, its cells expanded.
  std::vector<double> initial_source(system_t* sys)
  {
    zone_t* zone = zone_zone(0);
    zone_worker_t w;
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
    w.system = sys;
    w.kernels = zone_kernel_set_of(zone, sys);
    EXPECT_EQ(sys_mcg_expand_cells_inviscid(&w, 0, zone->grid.uns.build.idx_last_own), 1);
    std::vector<double> S(sys->neq, 0.0);
    w.out_cell = S.data();
    EXPECT_EQ(mcg_kinetics_cell_rhs_sorc(&w, 0, 1), 1);
    return S;
  }
};

// The production rates of air at (r, T, Y), written out from the reaction
// file: k_f = A 1e-3 T_eff^b exp(-T_a / T_eff) [m^3/(kmol s)] (the file's cgs
// A of a two-body rate), T_eff the smooth maximum of T and 800 K; the
// dissociation of a molecule X2 by a partner P runs at k_f c_X2 c_P. The
// set-up composition holds the absent species at 1e-12: the exchanges and
// recombinations they feed are below 1e-6 of these rates.
std::vector<double> hand_rates(const mcg_t* gas, double r, double T, const double* Y)
{
  const double T_eff = 0.5 * (T + 800.0 + std::sqrt((T - 800.0) * (T - 800.0) + 6400.0));
  const auto k = [T_eff](double A, double b, double Ta) { return A * 1e-3 * std::pow(T_eff, b) * std::exp(-Ta / T_eff); };
  double M[5], c[5];
  for (int s = 0; s < 5; ++s) M[s] = gas->species[s].M, c[s] = r * Y[s] / M[s];
  // N2 + M <=> 2N + M: 7.0e21 -1.6 113200 by molecules, 3.0e22 by atoms;
  // O2 + M <=> 2O + M: 2.0e21 -1.5 59500 and 1.0e22.
  const double molecules = c[N2] + c[O2] + c[NO], atoms = c[N] + c[O];
  const double rN2 = c[N2] * (k(7.0e21, -1.6, 113200.0) * molecules + k(3.0e22, -1.6, 113200.0) * atoms);
  const double rO2 = c[O2] * (k(2.0e21, -1.5, 59500.0) * molecules + k(1.0e22, -1.5, 59500.0) * atoms);
  return {-M[N2] * rN2, -M[O2] * rO2, 0.0, 2.0 * M[N] * rN2, 2.0 * M[O] * rO2};
}

// The mass fractions of chemical equilibrium at the box's density and
// internal energy (the gas is at rest), from mcg_equilibrium_re; T into *T.
std::vector<double> box_equilibrium(const mcg_t* gas, const box_t& start, double* T)
{
  const double e0 = mcg_e(gas, start.Y[0].data(), kT);
  std::vector<double> Y_eq(5);
  mcg_state_t st{};
  st.Y = Y_eq.data();
  st.T = 3000.0;
  EXPECT_EQ(mcg_equilibrium_re(gas, &st, start.r[0], e0), 1);
  *T = st.T;
  return Y_eq;
}

// Every explicit march with the chemistry coupled in full (a split
// chemistry sees no residence time in a box at rest, and the dual-time
// march that integrates it is implicit).
TEST_P(McgBox, ReachesEquilibriumKeepingElementsAndEnergy)
{
  system_t* sys = set_up(MCG_COUPLING_FULL, GetParam(), "0.02");
  ASSERT_NE(sys, nullptr);
  const mcg_t* gas = mcg_get(0);
  const box_t start = collect(sys);
  ASSERT_FALSE(start.Y.empty());

  // The initial source of a cell: the species rows are the production
  // rates (their sum is zero to rounding), the momentum and energy rows 0.
  const std::vector<double> S = initial_source(sys);
  const zone_t* zone = zone_zone(0);
  const std::vector<double> want = hand_rates(gas, start.r[0], zone->stack.cell[MCG_CELL_T][0], start.Y[0].data());
  for (int s = 0; s < 5; ++s) EXPECT_NEAR(S[4 + s], want[s], 1e-6 * std::fabs(want[O2])) << "species " << s;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(S[k], 0.0);
  EXPECT_LT(want[O2], 0.0);

  const int status = solver_finite_volume_loop(1);
  ASSERT_EQ(status, 1);
  const box_t end = collect(sys);
  EXPECT_NEAR(end.energy, start.energy, 1e-12 * std::fabs(start.energy));
  for (int e = 0; e < 2; ++e) EXPECT_NEAR(end.elements[e], start.elements[e], 1e-12 * start.mass);

  double T_eq = 0.0;
  const std::vector<double> Y_eq = box_equilibrium(gas, start, &T_eq);
  for (const std::vector<double>& Y : end.Y)
    for (int s = 0; s < 5; ++s) EXPECT_NEAR(Y[s], Y_eq[s], 1e-4) << "species " << s;
  EXPECT_GT(Y_eq[O], 0.1);  // O2 largely dissociated at about 3760 K and 0.7 bar
  if (g_world_rank == 0) std::printf("air5 box: equilibrium at T = %.2f K\n", T_eq);
}

// The implicit marches at CFL 10: the point-implicit sweeps (four a stage)
// and the PETSc solve (fgmres to 1e-2), the Steger-Warming fluxes of their
// blocks. Both stop short of the exact increment, and the chemistry ties
// every species to the pressure of the flux blocks, so the increments moved
// mass between the box and nowhere (the sweeps 4 to 7 %, the PETSc solve
// 0.1 to 0.2 % on 2 and 4 ranks). With their totals corrected the box keeps
// its mass, energy and elements to 1e-12 and reaches the equilibrium of its
// density and energy, alike on every rank count. One time step for all
// cells: cells of local steps weigh their increments by their steps, and
// once the state is not uniform no increment keeps the totals then (the
// exact one neither).
TEST_F(McgBox, ImplicitMarchesKeepTheTotals)
{
  struct global_step_t {
    std::int32_t kept = g_global_minimal_timestep;
    global_step_t() { g_global_minimal_timestep = 1; }
    ~global_step_t() { g_global_minimal_timestep = kept; }
  } global_step;
  struct march_t {
    const char* name;
    time_march_e march;
    std::uint32_t iterations;
  };
  const march_t marches[] = {{"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, 2000}, {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, 500}};
  for (const march_t& m : marches) {
    SCOPED_TRACE(m.name);
    restart();
    g_sweeps = 4;
    system_t* sys = set_up(MCG_COUPLING_FULL, m.march, "10", CONVECTION_FLUX_STEGER);
    ASSERT_NE(sys, nullptr);
    g_iterations = m.iterations;
    const mcg_t* gas = mcg_get(0);
    const box_t start = collect(sys);
    ASSERT_EQ(solver_finite_volume_loop(1), 1);
    const box_t end = collect(sys);
    EXPECT_NEAR(end.mass, start.mass, 1e-12 * start.mass);
    EXPECT_NEAR(end.energy, start.energy, 1e-12 * std::fabs(start.energy));
    for (int e = 0; e < 2; ++e) EXPECT_NEAR(end.elements[e], start.elements[e], 1e-12 * start.mass);
    double T_eq = 0.0;
    const std::vector<double> Y_eq = box_equilibrium(gas, start, &T_eq);
    for (std::size_t c = 0; c < end.Y.size(); ++c) {
      EXPECT_NEAR(end.r[c], start.r[c], 1e-12 * start.r[c]);
      for (int s = 0; s < 5; ++s) EXPECT_NEAR(end.Y[c][s], Y_eq[s], 1e-4) << "species " << s;
    }
    if (g_world_rank == 0)
      std::printf("air5 box, %s: mass kept to %.1e\n", m.name, std::fabs(end.mass / start.mass - 1.0));
  }
}

INSTANTIATE_TEST_SUITE_P(ExplicitMarches, McgBox,
                         testing::Values(TIME_MARCH_EXPLICIT_EULER, TIME_MARCH_EXPLICIT_RK3, TIME_MARCH_EXPLICIT_RK4,
                                         TIME_MARCH_EXPLICIT_RK5));

}  // namespace
