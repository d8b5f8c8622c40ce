// The chemistry kernels of the multi-component system on zones of a test
// system declaring the same quantities (conserved set, DT0 set, expanded
// slots and stored rates): conservation of mass and elements, the Jacobian
// against central differences in the conserved variables, the three
// kernels bit for bit, a constant-volume cell driven to the equilibrium of
// the Gibbs solver, the residence time of a uniform flow, the time-split
// operations and a failed integration that stops the step on every rank.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_equilibrium.h"
#include "chemistry/mcg_kinetics.h"
#include "chemistry/mcg_reactor.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "gas/eos_mcg.h"
#include "numerics/numutil_dense.h"
#include "system/mcg_kinetics_kernels.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mcg_slots.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

constexpr std::uint32_t kNs = 5, kNeq = 4 + kNs;
constexpr std::int32_t kQ = 1100;
constexpr std::int32_t kDt0 = 1262;
constexpr double kSentinel = 7.25;

class ChemistryKernels : public Env {
 protected:
  system_t flow{};
  std::string dir;
  mcg_t* gas = nullptr;

  void SetUp() override
  {
    Env::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
    mcg_init();
    mcg_specie_init();
    mcg_set_switches(mcg_switches_t{0, 0, nullptr});
    mcg_setup_t o;
    o.id = unique_next_id();
    o.name = "air";
    o.composition = "N2=0.767, O2=0.233, NO=0, N=0, O=0, ";
    o.ns = kNs;
    o.kinetics = MCG_KINETICS_LAMINAR;
    o.eqconst = MCG_EQCONST_GIBBS;
    o.react_db = "air5.dat";
    ASSERT_EQ(mcg_setup(o), 1);
    gas = mcg_get(0);
    ASSERT_EQ(gas->nr, 17u);
    dir = shared_dir("mcg_kinetics");
    declare_system();
  }
  void TearDown() override
  {
    mcg_dealloc();
    mcg_specie_dealloc();
    Env::TearDown();
  }

  void declare_system()
  {
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    const auto own = [&](std::int32_t first, std::uint32_t count) {
      for (std::uint32_t k = 0; k < count; ++k) fv.cell_slots[first + k] = -2;
    };
    own(ZONE_SLOT_R, 1);
    own(ZONE_SLOT_P, 5);
    own(ZONE_SLOT_Y, kNs);
    own(ZONE_SLOT_TIME_SPLIT_RATE, kNs);
    own(kQ, kNeq);
    own(kDt0, kNeq);
    system_pending_defaults(&flow);
    flow.designation = PARALLEL_SOLVER_FV;
    flow.neq = kNeq;
    flow.sets[SYSTEM_SET_Q] = kQ;
    flow.sets[SYSTEM_SET_DT0] = kDt0;
    system_pending_add(&flow);
  }

  // Reads a box of nx^3 hexahedra of side length; the context of zone z.
  zone_worker_t read_box(int nx, double length = 1.0)
  {
    write_shared(dir + "/box", grid_fixture::make_box(nx * g_world_size, nx, nx, shape::hexa,
                                                      {length * g_world_size, length, length}),
                 g_world_size);
    EXPECT_EQ(read(dir + "/box"), 1);
    return worker_of(0);
  }

  zone_worker_t worker_of(std::uint32_t z)
  {
    zone_worker_t w{};
    w.zone = zone_zone(z);
    w.system = &flow;
    w.kernels = zone_kernel_set_of(w.zone, &flow);
    w.designation = PARALLEL_SOLVER_FV;
    return w;
  }

  // Writes the conserved set U of cell c and its expanded values (T from
  // the energy).
  void set_cell(const zone_worker_t& w, std::uint32_t c, const double* U)
  {
    zone_field_t* f = w.zone->stack.cell;
    double* q = zone_set_view(&w, ZONE_SET_Q).of(c);
    double r = 0.0, Y[kNs];
    for (std::uint32_t k = 0; k < kNeq; ++k) q[k] = U[k];
    for (std::uint32_t i = 0; i < kNs; ++i) r += U[4 + i];
    for (std::uint32_t i = 0; i < kNs; ++i) f[ZONE_SLOT_Y + i][c] = Y[i] = U[4 + i] / r;
    f[ZONE_SLOT_R][c] = r;
    for (int a = 0; a < 3; ++a) f[ZONE_SLOT_U + a][c] = U[a] / r;
    const double e = U[3] / r - 0.5 * (U[0] * U[0] + U[1] * U[1] + U[2] * U[2]) / (r * r);
    const double T = eos_mcg_T_from_e(nullptr, Y, e);
    f[ZONE_SLOT_T][c] = T;
    f[ZONE_SLOT_P][c] = r * mcg_gas_constant(gas, Y) * T;
  }

  // A conserved set of reacting air at (x, y, z): every species present,
  // T between about 3000 and 6000 K.
  std::vector<double> air_at(const double* x) const
  {
    const double rho[kNs] = {0.04 + 0.01 * std::sin(3 * x[0]), 0.01 + 0.004 * x[1], 0.003 + 0.001 * x[2],
                             0.004 + 0.002 * std::cos(x[0] + x[1]), 0.008 + 0.003 * x[2]};
    const double u[3] = {300.0 + 50 * x[1], -120.0, 40.0 * x[0]};
    const double T = 3000.0 + 3000.0 * (0.5 + 0.5 * std::sin(2 * x[0] + x[2]));
    double r = 0.0, Y[kNs];
    for (double v : rho) r += v;
    for (std::uint32_t i = 0; i < kNs; ++i) Y[i] = rho[i] / r;
    const double E = mcg_e(gas, Y, T) + 0.5 * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    return {r * u[0], r * u[1], r * u[2], r * E, rho[0], rho[1], rho[2], rho[3], rho[4]};
  }

  void fill_air(const zone_worker_t& w)
  {
    const zone_cell_geometry_t g = zone_cell_geometry(w.zone);
    for (std::uint32_t c = 0; c < w.zone->ncells; ++c) set_cell(w, c, air_at(g.of(c) + ZONE_CELL_X).data());
  }

  // The dual-time operation in the system over steps of dt; every zone in
  // reacting air with DT0 = Q and every rate at the sentinel.
  void prepare_dual_time(double dt)
  {
    flow.ops[FPTR_SYSTEM_CELL_TIME_SPLIT] = mcg_kinetics_time_split_dualtime;
    g_dt = dt;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w = worker_of(z);
      fill_air(w);
      const zone_set_view_t q = zone_set_view(&w, ZONE_SET_Q), dt0 = zone_set_view(&w, ZONE_SET_DT0);
      for (std::uint32_t c = 0; c < w.zone->ncells; ++c) {
        for (std::uint32_t k = 0; k < kNeq; ++k) dt0.of(c)[k] = q.of(c)[k];
        for (std::uint32_t i = 0; i < kNs; ++i) w.zone->stack.cell[ZONE_SLOT_TIME_SPLIT_RATE + i][c] = kSentinel;
      }
    }
  }

  std::uint32_t own_cells(const zone_worker_t& w) const { return w.zone->grid.uns.build.idx_last_own; }

  // The source of `count` cells from first, entries 0..3 preset to the sentinel.
  std::vector<double> sources(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
  {
    std::vector<double> S(std::size_t{count} * kNeq, 0.0);
    for (std::uint32_t k = 0; k < count; ++k)
      for (int j = 0; j < 4; ++j) S[k * kNeq + j] = kSentinel;
    w->out_cell = S.data();
    EXPECT_EQ(mcg_kinetics_cell_rhs_sorc(w, first, count), 1);
    return S;
  }

  std::vector<double> jacobians(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
  {
    std::vector<double> J(std::size_t{count} * kNeq * kNeq, 0.0);
    for (std::uint32_t k = 0; k < count; ++k)
      for (std::uint32_t j = 0; j < 4 * kNeq; ++j) J[k * kNeq * kNeq + j] = kSentinel;
    w->out_cell = J.data();
    EXPECT_EQ(mcg_kinetics_cell_lhs_sorc(w, first, count), 1);
    return J;
  }
};

// The species sources sum to zero and keep every element; the momentum and
// energy entries are never written.
TEST_F(ChemistryKernels, SourcesKeepMassAndElements)
{
  zone_worker_t w = read_box(3);
  fill_air(w);
  const std::uint32_t n = own_cells(w);
  const std::vector<double> S = sources(&w, 0, n);
  for (std::uint32_t c = 0; c < n; ++c) {
    const double* s = &S[c * kNeq];
    double scale = 0.0, sum = 0.0;
    for (std::uint32_t i = 0; i < kNs; ++i) {
      scale = std::fmax(scale, std::fabs(s[4 + i]));
      sum += s[4 + i];
    }
    ASSERT_GT(scale, 0.0);
    EXPECT_NEAR(sum, 0.0, 1e-13 * scale) << c;
    for (std::uint32_t e = 0; e < gas->ne; ++e) {
      double atoms = 0.0;
      for (std::uint32_t i = 0; i < kNs; ++i) atoms += gas->species[i].atoms[e] * s[4 + i] / gas->species[i].M;
      EXPECT_NEAR(atoms, 0.0, 1e-13 * scale) << c;
    }
    for (int j = 0; j < 4; ++j) EXPECT_EQ(s[j], kSentinel);
  }
}

// J = -dS/dU by central differences of the source kernel, T through the
// energy; rows 0..3 are left as the caller prepared them.
TEST_F(ChemistryKernels, JacobianAgainstCentralDifferences)
{
  zone_worker_t w = read_box(2);
  fill_air(w);
  const std::uint32_t cells[] = {0, own_cells(w) - 1};
  for (std::uint32_t c : cells) {
    const std::vector<double> J = jacobians(&w, c, 1);
    for (std::uint32_t j = 0; j < 4 * kNeq; ++j) ASSERT_EQ(J[j], kSentinel);
    std::vector<double> U(zone_set_view(&w, ZONE_SET_Q).of(c), zone_set_view(&w, ZONE_SET_Q).of(c) + kNeq);
    double scale = 0.0;
    std::vector<double> fd(kNeq * kNeq, 0.0);
    for (std::uint32_t j = 0; j < kNeq; ++j) {
      std::vector<double> up = U, dn = U;
      const double h = 1e-6 * std::fabs(U[j]);
      up[j] += h;
      dn[j] -= h;
      set_cell(w, c, up.data());
      const std::vector<double> Sp = sources(&w, c, 1);
      set_cell(w, c, dn.data());
      const std::vector<double> Sm = sources(&w, c, 1);
      for (std::uint32_t i = 4; i < kNeq; ++i) {
        fd[i * kNeq + j] = -(Sp[i] - Sm[i]) / (2.0 * h);
        scale = std::fmax(scale, std::fabs(fd[i * kNeq + j] * U[j]));
      }
    }
    set_cell(w, c, U.data());
    for (std::uint32_t i = 4; i < kNeq; ++i)
      for (std::uint32_t j = 0; j < kNeq; ++j)
        EXPECT_NEAR(J[i * kNeq + j] * U[j], fd[i * kNeq + j] * U[j], 1e-6 * scale) << "cell " << c << " " << i << "," << j;
  }
}

// The kernel of the PETSc marches gives the source and the block of the two
// others, bit for bit.
TEST_F(ChemistryKernels, PetscKernelEqualsTheOtherTwoBitwise)
{
  zone_worker_t w = read_box(2);
  fill_air(w);
  const std::uint32_t n = own_cells(w);
  const std::vector<double> S = sources(&w, 0, n), J = jacobians(&w, 0, n);
  std::vector<double> S2(S.size(), 0.0), J2(J.size(), 0.0);
  for (std::uint32_t c = 0; c < n; ++c) {
    for (int j = 0; j < 4; ++j) S2[c * kNeq + j] = kSentinel;
    for (std::uint32_t j = 0; j < 4 * kNeq; ++j) J2[c * kNeq * kNeq + j] = kSentinel;
  }
  w.out_cell = S2.data();
  w.out_cell_1 = J2.data();
  ASSERT_EQ(mcg_kinetics_cell_sorc_petsc(&w, 0, n), 1);
  EXPECT_EQ(std::memcmp(S.data(), S2.data(), S.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(J.data(), J2.data(), J.size() * sizeof(double)), 0);
}

// Without reactions the source is zero and the block stays as cleared.
TEST_F(ChemistryKernels, NoReactionsGiveNothing)
{
  const std::string file = dir + "/none.dat";
  if (g_world_rank == 0) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("UNITS cgs kelvin\n", f);
    std::fclose(f);
  }
  MPI_Barrier(MPI_COMM_WORLD);
  std::free(gas->react_db);
  gas->react_db = strdup(file.c_str());
  ASSERT_EQ(mcg_read_reactions(gas), 1);
  ASSERT_EQ(gas->nr, 0u);
  zone_worker_t w = read_box(2);
  fill_air(w);
  const std::uint32_t n = own_cells(w);
  const std::vector<double> S = sources(&w, 0, n), J = jacobians(&w, 0, n);
  for (std::uint32_t c = 0; c < n; ++c) {
    for (std::uint32_t i = 4; i < kNeq; ++i) EXPECT_EQ(S[c * kNeq + i], 0.0);
    for (std::uint32_t j = 4 * kNeq; j < kNeq * kNeq; ++j) EXPECT_EQ(J[c * kNeq * kNeq + j], 0.0);
  }
  // The dual-time split gives zero rates whatever the state of the earlier
  // time levels, and so does a steady one with flow: Y* = Y.
  g_dt = 1e-3;
  const zone_set_view_t dt0 = zone_set_view(&w, ZONE_SET_DT0);
  for (std::uint32_t c = 0; c < w.zone->ncells; ++c) {
    for (std::uint32_t k = 0; k < kNeq; ++k) dt0.of(c)[k] = 1.1 * zone_set_view(&w, ZONE_SET_Q).of(c)[k];
    for (std::uint32_t i = 0; i < kNs; ++i) w.zone->stack.cell[ZONE_SLOT_TIME_SPLIT_RATE + i][c] = kSentinel;
  }
  ASSERT_EQ(mcg_kinetics_time_split_dualtime(&w, zone_range_t{n - 1, n, -1}), 1);
  for (std::uint32_t c = 0; c < n; ++c)
    for (std::uint32_t i = 0; i < kNs; ++i) EXPECT_EQ(w.zone->stack.cell[ZONE_SLOT_TIME_SPLIT_RATE + i][c], 0.0);
  for (std::uint32_t c = 0; c < w.zone->ncells; ++c)
    for (std::uint32_t i = 0; i < kNs; ++i) w.zone->stack.cell[ZONE_SLOT_TIME_SPLIT_RATE + i][c] = kSentinel;
  ASSERT_EQ(mcg_kinetics_time_split_steady(&w, zone_range_t{0, n, 1}), 1);
  for (std::uint32_t c = 0; c < n; ++c)
    for (std::uint32_t i = 0; i < kNs; ++i) EXPECT_EQ(w.zone->stack.cell[ZONE_SLOT_TIME_SPLIT_RATE + i][c], 0.0);
}

// One closed cell of constant volume and energy, marched implicitly with the
// source and its Jacobian until the source vanishes, ends at the equilibrium
// of the Gibbs solver at (p T_eff / T, T_eff), its elements and energy kept.
TEST_F(ChemistryKernels, ConstantVolumeCellReachesEquilibrium)
{
  zone_worker_t w = read_box(1);
  // The elements of the set-up composition, which the equilibrium solver keeps.
  const double r = 0.08, Y0[kNs] = {0.767, 0.233, 0.0, 0.0, 0.0};
  std::vector<double> U(kNeq, 0.0);
  U[3] = r * mcg_e(gas, Y0, 5500.0);  // at rest
  for (std::uint32_t i = 0; i < kNs; ++i) U[4 + i] = r * Y0[i];
  const double rE = U[3];
  std::vector<double> b0(gas->ne, 0.0);
  for (std::uint32_t e = 0; e < gas->ne; ++e)
    for (std::uint32_t i = 0; i < kNs; ++i) b0[e] += gas->species[i].atoms[e] * U[4 + i] / gas->species[i].M;
  double dt = 1e-9;
  double size = 1.0;
  for (int step = 0; step < 80; ++step, dt = std::fmin(1.5 * dt, 1.0)) {
    set_cell(w, 0, U.data());
    const std::vector<double> S = sources(&w, 0, 1), J = jacobians(&w, 0, 1);
    double A[kNs * kNs], b[kNs], d[kNs];
    for (std::uint32_t i = 0; i < kNs; ++i) {
      b[i] = S[4 + i];
      for (std::uint32_t j = 0; j < kNs; ++j) A[i * kNs + j] = J[(4 + i) * kNeq + 4 + j] + (i == j ? 1.0 / dt : 0.0);
    }
    ASSERT_EQ(numutil_solve_full_pivot(kNs, d, A, b), 1);
    size = 0.0;
    for (std::uint32_t i = 0; i < kNs; ++i) {
      U[4 + i] = std::fmax(U[4 + i] + d[i], 1e-30);
      size = std::fmax(size, std::fabs(S[4 + i]) / U[4 + i]);
    }
  }
  ASSERT_LT(size, 1e-6);
  set_cell(w, 0, U.data());
  EXPECT_EQ(U[3], rE);
  const zone_field_t* f = w.zone->stack.cell;
  const double T = f[ZONE_SLOT_T][0], p = f[ZONE_SLOT_P][0], T_eff = mcg_kinetics_T_eff(T, nullptr);
  std::vector<double> Y_eq(kNs);
  mcg_state_t st{};
  st.Y = Y_eq.data();
  ASSERT_EQ(mcg_equilibrium_pT(gas, &st, p * T_eff / T, T_eff), 1);
  for (std::uint32_t i = 0; i < kNs; ++i) EXPECT_NEAR(f[ZONE_SLOT_Y + i][0], Y_eq[i], 1e-6) << gas->species[i].name;
  for (std::uint32_t e = 0; e < gas->ne; ++e) {
    double b = 0.0;
    for (std::uint32_t i = 0; i < kNs; ++i) b += gas->species[i].atoms[e] * U[4 + i] / gas->species[i].M;
    EXPECT_NEAR(b, b0[e], 1e-10 * b0[e]);
  }
}

// A uniform flow through a cube of one cell: tau = L / (|u| + |v| + |w|)
// (the inflow crosses one face per velocity component); without flow tau
// is unbounded and the steady operation stores zero rates.
TEST_F(ChemistryKernels, ResidenceTimeOfAUniformFlow)
{
  zone_worker_t w = read_box(1, 2.0);
  const struct {
    double u[3];
  } cases[] = {{{10.0, 0.0, 0.0}}, {{0.0, -4.0, 0.0}}, {{3.0, 4.0, -2.0}}};
  for (const auto& c : cases) {
    for (std::uint32_t cell = 0; cell < w.zone->ncells; ++cell) {
      w.zone->stack.cell[ZONE_SLOT_R][cell] = 1.2;
      for (int a = 0; a < 3; ++a) w.zone->stack.cell[ZONE_SLOT_U + a][cell] = c.u[a];
    }
    const double speed = std::fabs(c.u[0]) + std::fabs(c.u[1]) + std::fabs(c.u[2]);
    EXPECT_NEAR(mcg_kinetics_residence_time(&w, 0), 2.0 / speed, 1e-14);
  }
  fill_air(w);
  for (std::uint32_t cell = 0; cell < w.zone->ncells; ++cell) {
    for (int a = 0; a < 3; ++a) w.zone->stack.cell[ZONE_SLOT_U + a][cell] = 0.0;
    for (std::uint32_t i = 0; i < kNs; ++i) w.zone->stack.cell[ZONE_SLOT_TIME_SPLIT_RATE + i][cell] = kSentinel;
  }
  EXPECT_TRUE(std::isinf(mcg_kinetics_residence_time(&w, 0)));
  ASSERT_EQ(mcg_kinetics_time_split_steady(&w, zone_range_t{0, 1, 1}), 1);
  for (std::uint32_t i = 0; i < kNs; ++i) EXPECT_EQ(w.zone->stack.cell[ZONE_SLOT_TIME_SPLIT_RATE + i][0], 0.0);
}

// The stored rates as sources: r S_i, and -S_i in every species column.
// Before any time split the rates are zero.
TEST_F(ChemistryKernels, StoredRateSources)
{
  zone_worker_t w = read_box(2);
  fill_air(w);
  const std::uint32_t n = own_cells(w);
  std::vector<double> S(std::size_t{n} * kNeq, kSentinel), J(std::size_t{n} * kNeq * kNeq, kSentinel);
  w.out_cell = S.data();
  ASSERT_EQ(mcg_kinetics_time_split_cell_rhs_sorc(&w, 0, n), 1);
  for (std::uint32_t c = 0; c < n; ++c)
    for (std::uint32_t i = 4; i < kNeq; ++i) EXPECT_EQ(S[c * kNeq + i], 0.0);
  zone_field_t* f = w.zone->stack.cell;
  for (std::uint32_t c = 0; c < n; ++c)
    for (std::uint32_t i = 0; i < kNs; ++i) f[ZONE_SLOT_TIME_SPLIT_RATE + i][c] = 0.1 * (i + 1) - 0.01 * c;
  ASSERT_EQ(mcg_kinetics_time_split_cell_rhs_sorc(&w, 0, n), 1);
  w.out_cell = J.data();
  ASSERT_EQ(mcg_kinetics_time_split_cell_lhs_sorc(&w, 0, n), 1);
  for (std::uint32_t c = 0; c < n; ++c) {
    for (std::uint32_t j = 0; j < 4; ++j) EXPECT_EQ(S[c * kNeq + j], kSentinel);
    for (std::uint32_t i = 0; i < kNs; ++i) {
      const double rate = f[ZONE_SLOT_TIME_SPLIT_RATE + i][c];
      EXPECT_EQ(S[c * kNeq + 4 + i], f[ZONE_SLOT_R][c] * rate);
      for (std::uint32_t j = 0; j < kNeq; ++j)
        EXPECT_EQ(J[c * kNeq * kNeq + (4 + i) * kNeq + j], j < 4 ? kSentinel : -rate);
    }
    for (std::uint32_t j = 0; j < 4 * kNeq; ++j) EXPECT_EQ(J[c * kNeq * kNeq + j], kSentinel);
  }
}

// The dual-time operation through the task: every own cell gets
// (Y* - Y^n) / dt from its DT0 state, halo and ghost cells keep their rates.
TEST_F(ChemistryKernels, DualTimeSplitThroughTheTask)
{
  read_box(2);
  prepare_dual_time(1e-11);
  ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_time_split, nullptr), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_worker_t w = worker_of(z);
    const zone_field_t* f = w.zone->stack.cell;
    const std::uint32_t own = own_cells(w);
    ASSERT_LT(own, w.zone->ncells);
    for (std::uint32_t c = 0; c < w.zone->ncells; ++c) {
      if (c >= own) {
        for (std::uint32_t i = 0; i < kNs; ++i) EXPECT_EQ(f[ZONE_SLOT_TIME_SPLIT_RATE + i][c], kSentinel) << c;
        continue;
      }
      // The rate is (Y* - Y^n) / dt of the integrator, and over a short step
      // close to the production rate per unit mass.
      const double* Un = zone_set_view(&w, ZONE_SET_DT0).of(c);
      double Yn[kNs], Y_star[kNs], r = 0.0;
      for (std::uint32_t i = 0; i < kNs; ++i) r += Un[4 + i];
      for (std::uint32_t i = 0; i < kNs; ++i) Yn[i] = Un[4 + i] / r;
      int flag = 0;
      ASSERT_EQ(cantera_mcg_integrate_ode(gas, Yn, Y_star, f[ZONE_SLOT_T][c], f[ZONE_SLOT_P][c], g_dt, &flag), 1);
      zone_worker_t one = w;
      std::vector<double> S = sources(&one, c, 1);
      for (std::uint32_t i = 0; i < kNs; ++i) {
        const double rate = f[ZONE_SLOT_TIME_SPLIT_RATE + i][c], expected = S[4 + i] / f[ZONE_SLOT_R][c];
        EXPECT_EQ(rate, (Y_star[i] - Yn[i]) / g_dt);
        EXPECT_NEAR(rate, expected, 1e-2 * std::fabs(expected) + 10.0) << c << " " << i;
      }
    }
  }
}

// A cell whose temperature is not a number fails its integration: message
// 173 on its rank, the task fails on every rank, and the cell keeps the
// rates it had.
TEST_F(ChemistryKernels, FailedIntegrationFailsTheStepEverywhere)
{
  read_box(1);
  prepare_dual_time(1e-7);
  const int bad_rank = g_world_size - 1;
  if (g_world_rank == bad_rank) zone_zone(0)->stack.cell[ZONE_SLOT_T][0] = std::nan("");
  testing::internal::CaptureStderr();
  const int ok = ZONE_WORKER_RUN(g_designation, zone_time_split, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ok, 0);
  if (g_world_rank == bad_rank) {
    EXPECT_NE(err.find("time-split chemistry: integration failed in cell 0 at T = nan K"), std::string::npos) << err;
    for (std::uint32_t i = 0; i < kNs; ++i) EXPECT_EQ(zone_zone(0)->stack.cell[ZONE_SLOT_TIME_SPLIT_RATE + i][0], kSentinel);
  }
}

}  // namespace
