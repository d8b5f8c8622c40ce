// The cell operations of the mean flow: the axisymmetric source balances the
// pressure of gas at rest and agrees with its Jacobian row by finite
// differences; the outlet mass-flow control (a table of hand values, then
// through the zones' summed surface integrals); the expansion of a conserved
// vector; the diagonal time terms; the face weight; the free-stream and
// domain initialisations, with dual-time levels before and after a load.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/domain.h"
#include "core/global.h"
#include "core/init_registry.h"
#include "grid/cluster.h"
#include "mf_viscous_fixture.h"
#include "models/sys_mf_cell.h"
#include "system/cluster_pass.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_forces.h"
#include "zone/zone_sweep.h"

namespace {

using grid_fixture::point_t;
using grid_fixture::shape;
using mf_viscous::kMu;
using mf_viscous::primitive_t;

constexpr double kP = 1.0e5;

class MeanFlowCell : public mf_viscous::Fixture {
 public:
  void SetUp() override
  {
    saved_freestream_ = g_freestream;
    saved_dt_ = g_dt;
    Fixture::SetUp();
    ASSERT_EQ(domain_init(), 1);
    ASSERT_EQ(init_registry_init(), 1);
  }
  void TearDown() override
  {
    init_registry_free();
    domain_free();
    Fixture::TearDown();
    g_freestream = saved_freestream_;
    g_dt = saved_dt_;
    g_dual_time = 0;
    g_run.load_path = nullptr;
  }
  std::string eos_line() const override
  {
    return h_f_ == 0.0 ? "--equation.of.state"
                       : "--equation.of.state -ref.formation.enthalpy " + std::to_string(h_f_);
  }

  // The kernel of a cell role for cell c, run on that cell alone into out.
  void run_cell(zone_t* zone, int role, std::uint32_t c, double* out)
  {
    zone_worker_t w = worker_on(zone);
    const zone_kernel_f kernel = zone_batch_kernel_of(&w.kernels->cell[role], c);
    ASSERT_NE(kernel, ZONE_KERNEL_NONE);
    w.cell = c;
    w.out_cell = out;
    ASSERT_EQ(kernel(&w, c, 1), 1);
  }

  // "-axisymmetric": the flag, whose hoop strain of the divergence the
  // systems declared after it take.
  void axisymmetric() { g_axisymmetric = 1; }

  double h_f_ = 0.0;
  bc_param_t saved_freestream_{};
  double saved_dt_ = 0.0;
};

// A box of one cell across y in the x-z plane, lifted to 1 <= z <= 2.
point_t lifted(const point_t& p) { return {p[0], p[1], p[2] + 1.0}; }

TEST_F(MeanFlowCell, AxisymmetricGasAtRestBalancesOnlyWithTheSource)
{
  for (bool viscous : {false, true}) {
    SCOPED_TRACE(viscous ? "laminar" : "inviscid");
    TearDown();
    SetUp();
    axisymmetric();
    ASSERT_EQ(declare({"-face.gradient", "thin.layer", "-cell.gradient", "green.gauss.cell"}, viscous), 1);
    ASSERT_EQ(build(shape::hexa, 3, 1, 4, {1, 0.2, 1}, lifted), 1);
    fill([](const double*) { return primitive_t{1.2, 0.0, 0.0, 0.0, kP}; });
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    for (bool source : {true, false}) {
      if (!source)
        for (std::uint32_t z = 0; z < zone_count(); ++z)
          zone_batch_clear(&zone_kernel_set_of(zone_zone(z), sys_)->cell[FPTR_CELL_RHS_AXI_SORC]);
      ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
      for (std::uint32_t z = 0; z < zone_count(); ++z) {
        zone_t* zone = zone_zone(z);
        const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
        const zone_cell_geometry_t g = zone_cell_geometry(zone);
        for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
          // Without the source the radial faces' pressures, weighted by
          // their radii, leave -p V in the radial momentum.
          const double V = g.of(c)[ZONE_CELL_VOLUME];
          const double want[5] = {0.0, 0.0, 0.0, source ? 0.0 : -kP * V, 0.0};
          for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(rhs.of(c)[k], want[k], 1e-11 * kP * V) << "cell " << c << " k " << k << " source " << source;
        }
      }
    }
  }
}

TEST_F(MeanFlowCell, AxisymmetricCentroidsOffThePositiveRadiusAreRefused)
{
  axisymmetric();
  ASSERT_EQ(declare({}, false), 1);
  testing::internal::CaptureStderr();
  const int ok = build(shape::hexa, 2, 1, 2, {1, 0.2, 1}, [](const point_t& p) { return point_t{p[0], p[1], p[2] - 0.5}; });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ok, 0);
  EXPECT_NE(err.find("has its centroid at ("), std::string::npos) << err;
}

// Row 3 of the cell block is minus the derivative of the source by (r, ru,
// rw, re) at fixed viscosity and gradients, by central differences; the rv
// entry and the other rows stay as they were.
struct jacobian_case_t {
  const char* what;
  bool viscous;
  double h_f;
};

TEST_F(MeanFlowCell, SourceAgreesWithItsJacobianRow)
{
  const jacobian_case_t cases[] = {{"inviscid", false, 0.0}, {"laminar", true, 0.0}, {"inviscid h_f", false, 5.0e4},
                                   {"laminar h_f", true, 5.0e4}};
  for (const jacobian_case_t& jc : cases) {
    SCOPED_TRACE(jc.what);
    TearDown();
    h_f_ = jc.h_f;
    SetUp();
    axisymmetric();
    ASSERT_EQ(declare({"-face.gradient", "thin.layer", "-cell.gradient", "green.gauss.cell"}, jc.viscous), 1);
    ASSERT_EQ(build(shape::hexa, 3, 1, 3, {1, 0.2, 1}, lifted), 1);
    fill([](const double* x) { return primitive_t{1.2, 50.0 + 10.0 * x[0], 0.0, 30.0 + 20.0 * x[2], kP}; });
    if (jc.viscous) pack_gradients();
    zone_t* zone = zone_zone(0);
    const std::uint32_t c = 1;
    zone_worker_t w = worker_on(zone);
    const zone_set_view_t q = view(zone, ZONE_SET_Q);
    auto source = [&]() {
      EXPECT_EQ(sys_mf_expand_cells(&w, c, 1), 1);
      double S[5] = {0, 0, 0, 0, 0};
      run_cell(zone, FPTR_CELL_RHS_AXI_SORC, c, S);
      return S[3];
    };
    double J[25];
    for (double& x : J) x = 7.0;
    run_cell(zone, FPTR_CELL_LHS_AXI_SORC, c, J);
    for (int k = 0; k < 25; ++k) {
      if (k < 15 || k > 19 || k == 17) EXPECT_EQ(J[k], 7.0) << "entry " << k;
    }
    for (int k : {0, 1, 3, 4}) {
      double* qk = &q.of(c)[k];
      const double q0 = *qk, h = 1e-6 * std::fabs(q0);
      *qk = q0 + h;
      const double up = source();
      *qk = q0 - h;
      const double down = source();
      *qk = q0;
      const double derivative = (up - down) / (2.0 * h);
      EXPECT_NEAR(J[15 + k], -derivative, 1e-6 * std::fabs(derivative) + 1e-9) << "column " << k;
    }
  }
}

// p <- p + relax (m - target) |m| / ((B / A) A A), only where that divisor
// is positive and finite.
TEST_F(MeanFlowCell, MassFlowControlCorrectsTheBackPressure)
{
  struct row_t {
    double A, B, m, target, relax, change;
  };
  const double nan = std::nan("");
  const row_t rows[] = {
      {2.0, 2.4, 3.0, 2.0, 1.0, 0.625},       // D = 4.8
      {1.0, 1.0, -1.0, 2.0, 1.0, -3.0},       // error -3 times |m| = 1
      {2.0, 2.4, 2.0, 2.0, 1.0, 0.0},         // on target
      {2.0, 2.4, 3.0, 2.0, 0.5, 0.3125},      // relaxed
      {2.0, 2.4, 1.0, 2.0, 1.0, -1.0 / 4.8},  // below the target: lower
      {0.0, 2.4, 3.0, 2.0, 1.0, 0.0},         // no area
      {2.0, 0.0, 3.0, 2.0, 1.0, 0.0},         // no density sum
      {0.0, 0.0, 0.0, 2.0, 1.0, 0.0},         // nothing summed yet
      {nan, 2.4, 3.0, 2.0, 1.0, 0.0},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.A);
    bc_t bc{};
    bc_param_init(&bc.param);
    bc.type = BC_OUTLET;
    bc.param.p = {1000.0, 1};
    bc.param.mass_flow = {r.target, 1};
    bc.param.relax = {r.relax, 1};
    double sums[25] = {};
    sums[WALL_WET_SURFACE] = r.A;
    sums[WALL_RHO_S] = r.B;
    sums[WALL_MASS_FLOW] = r.m;
    sys_uns_mf_update_bc_massflow(&bc, sums);
    EXPECT_NEAR(bc.param.p.value, 1000.0 + r.change, 1e-12 * 1000.0);
    EXPECT_EQ(bc.param.p.given, 1);
    EXPECT_EQ(bc.param.mass_flow.value, r.target);
    EXPECT_EQ(bc.param.relax.value, r.relax);
  }
}

// Through the zones: uniform flow u along x leaves through "xmax" (an outlet
// aiming at 90 kg/s) with m = r u A; "xmin" is an outlet without a target and
// "ymin" an inlet with one. Only xmax is corrected; every outlet's state
// record takes its condition's pressure.
TEST_F(MeanFlowCell, MassFlowControlThroughTheSurfaceIntegrals)
{
  bc_t* xmin = bc_get(0);
  bc_t* xmax = bc_get(1);
  bc_t* ymin = bc_get(2);
  xmin->type = BC_OUTLET;
  xmax->type = BC_OUTLET;
  xmax->param.mass_flow = {90.0, 1};
  xmax->param.p = {kP, 1};
  ymin->type = BC_INLET;
  ymin->param.mass_flow = {90.0, 1};
  ymin->param.p = {kP, 1};
  ASSERT_EQ(declare({}, false), 1);
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  ASSERT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_init_states, nullptr), 1);
  ASSERT_EQ(sys_mf_check_massflow_outlets(), 1);
  const double r = 1.2, u = 80.0;
  fill([&](const double*) { return primitive_t{r, u, 0.0, 0.0, kP}; });
  // The solver's order: the force summation clears the records, the mass
  // flow summation adds to them.
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_force_summation, nullptr), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_massflow_summation, nullptr), 1);
  xmin->param.p.value = 12345.0;  // not targeted: only copied into the states
  ASSERT_EQ(sys_->update_iteration(), 1);
  const double m = r * u * 1.0, D = r * 1.0 * 1.0;
  EXPECT_NEAR(xmax->param.p.value, kP + (m - 90.0) * m / D, 1e-9 * kP);
  EXPECT_EQ(ymin->param.p.value, kP);
  EXPECT_EQ(xmin->param.p.value, 12345.0);
  const cluster_t* cluster = cluster_of(parallel_designation(), 0);
  auto record_p = [&](std::uint32_t b) {
    return static_cast<const double*>(cluster->bc_states.data)[b * cluster->bc_states.elem_size / sizeof(double) +
                                                               ZONE_SLOT_P];
  };
  EXPECT_EQ(record_p(1), xmax->param.p.value);
  EXPECT_EQ(record_p(0), 12345.0);
}

TEST_F(MeanFlowCell, OutletWithATargetButNoFacesIsRefused)
{
  ASSERT_EQ(bc_pending_add("orphan", 0), 1);
  bc_t* orphan = bc_get(bc_count() - 1);
  orphan->type = BC_OUTLET;
  orphan->param.mass_flow = {1.0, 1};
  ASSERT_EQ(declare({}, false), 1);
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  testing::internal::CaptureStderr();
  const int ok = sys_mf_check_massflow_outlets();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ok, 0);
  if (g_world_rank == 0) {
    EXPECT_NE(err.find("outlet 'orphan' with -mass.flow has no face area"), std::string::npos) << err;
  }
}

TEST_F(MeanFlowCell, ExpansionOfAConservedVectorWritesEveryValue)
{
  ASSERT_EQ(declare({}, false), 1);
  ASSERT_EQ(build(shape::hexa, 1, 1, 1), 1);
  zone_worker_t w = worker_on(zone_zone(0));
  const double q[5] = {1.0, 2.0, 0.0, 0.0, 10.0};
  flx_mf_state_t s{};
  s.c = -1.0;
  ASSERT_EQ(sys_uns_mf_expand_r_ru_rv_rw_re(&w, q, &s), 1);
  const double gamma = eos_get(0)->gamma, R = eos_get(0)->R;
  const double p = (gamma - 1.0) * (10.0 - 0.5 * 4.0);
  EXPECT_EQ(s.r, 1.0);
  EXPECT_EQ(s.u, 2.0);
  EXPECT_EQ(s.v, 0.0);
  EXPECT_EQ(s.w, 0.0);
  EXPECT_EQ(s.E, 10.0);
  EXPECT_NEAR(s.p, p, 1e-14 * p);
  EXPECT_NEAR(s.T, p / R, 1e-14 * p / R);
  EXPECT_NEAR(s.H, 10.0 + p, 1e-14 * 10.0);
  EXPECT_NEAR(s.c, std::sqrt(gamma * p), 1e-14);
}

TEST_F(MeanFlowCell, TimeTermsSetTheDiagonalOnly)
{
  g_dual_time = 1;
  g_dt = 0.5;
  ASSERT_EQ(declare({}, false), 1);
  ASSERT_EQ(build(shape::hexa, 2, 1, 1), 1);
  zone_t* zone = zone_zone(0);
  zone->stack.cell[ZONE_CELL_DT_FACTOR][0] = 0.01;
  sys_->ramp_value = 10.0;
  struct row_t {
    int role;
    double diagonal;
  };
  for (const row_t& r : {row_t{FPTR_CELL_LHS_DT, 10.0}, row_t{FPTR_CELL_LHS_DUAL, 3.0}}) {
    double block[25];
    for (double& x : block) x = 7.0;
    run_cell(zone, r.role, 0, block);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) EXPECT_DOUBLE_EQ(block[5 * i + j], i == j ? r.diagonal : 7.0);
  }
  zone_worker_t w = worker_on(zone);
  double vector[5] = {7, 7, 7, 7, 7};
  w.out_cell = vector;
  ASSERT_EQ(sys_uns_mf_cell_lhs_dt_matrixfree(&w, 0, 1), 1);
  for (double x : vector) EXPECT_DOUBLE_EQ(x, 10.0);
  ASSERT_EQ(sys_uns_mf_cell_lhs_dual_matrixfree(&w, 0, 1), 1);
  for (double x : vector) EXPECT_DOUBLE_EQ(x, 3.0);
}

TEST(MeanFlowFaceWeight, InverseOfTheNormalDistancesAlongTheNormal)
{
  struct row_t {
    double xf[3], n[3], xa[3], xb[3], s;
  };
  const row_t rows[] = {
      {{0, 0, 0}, {0, 0, 1}, {0, 0, -0.25}, {1, 0, 0.75}, 1.0},
      {{0, 0, 0}, {0.6, 0.8, 0}, {-1, 0, 0}, {0, 1, 0}, 1.0 / 1.4},
      {{1, 2, 3}, {1, 0, 0}, {0.5, 9, 9}, {1.5, -9, -9}, 1.0},
  };
  for (const row_t& r : rows) {
    double w[3];
    sys_uns_mf_face_weight(r.xf, r.n, r.xa, r.xb, &w[0], &w[1], &w[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[k], r.s * r.n[k], 1e-15);
  }
}

// ---- initialisations --------------------------------------------------------------------

struct expected_state_t {
  double r, u, v, w, p;
};

void expect_q(const double* q, const expected_state_t& s, double gamma, const char* what)
{
  const double E = s.p / ((gamma - 1.0) * s.r) + 0.5 * (s.u * s.u + s.v * s.v + s.w * s.w);
  const double want[5] = {s.r, s.r * s.u, s.r * s.v, s.r * s.w, s.r * E};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(q[k], want[k], 1e-12 * (std::fabs(want[k]) + 1.0)) << what << " k " << k;
}

TEST_F(MeanFlowCell, FreeStreamFillsEveryCellAndBothLevels)
{
  g_dual_time = 1;
  ASSERT_EQ(declare({}, false), 1);
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  ASSERT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_initialize_freestream, nullptr), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_freestream, nullptr), 1);
  const eos_t* eos = eos_get(0);
  // The default free stream: 101325 Pa, 288 K, Mach 0.6 along x.
  const double r = 101325.0 / (eos->R * 288.0), c = std::sqrt(eos->gamma * eos->R * 288.0);
  const expected_state_t want{r, 0.6 * c, 0.0, 0.0, 101325.0};
  // The cluster's free-stream record: the expanded state by stack slot, the
  // energies total.
  const double* f = cluster_of(parallel_designation(), 0)->freestream[0].values;
  const double E = 101325.0 / ((eos->gamma - 1.0) * r) + 0.5 * want.u * want.u;
  const double record[][2] = {{7, r},        {516, 101325.0}, {517, 288.0},           {518, want.u}, {519, 0.0},
                              {520, 0.0},    {521, E},        {522, E + 101325.0 / r}, {523, c}};
  for (const auto& e : record)
    EXPECT_NEAR(f[static_cast<int>(e[0])], e[1], 1e-12 * (std::fabs(e[1]) + 1.0)) << "slot " << e[0];
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = view(zone, ZONE_SET_Q), dt0 = view(zone, ZONE_SET_DT0), dt1 = view(zone, ZONE_SET_DT1);
    for (std::uint32_t cell = 0; cell < zone->ncells; ++cell) {
      expect_q(q.of(cell), want, eos->gamma, "free stream");
      for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(dt0.of(cell)[k], q.of(cell)[k]);
        EXPECT_EQ(dt1.of(cell)[k], q.of(cell)[k]);
      }
    }
  }
}

class MeanFlowDomains : public MeanFlowCell {
 public:
  // A state registered for "--init": the free stream (or, for a loaded
  // solution, nothing) with p, T and u given as far as set.
  init_registry_t* add_init(const char* name, double p, double T, double u, bool loaded)
  {
    init_registry_t rec{};
    rec.from_defaults = loaded ? 1 : 0;
    if (loaded)
      bc_param_init(&rec.param);
    else
      rec.param = g_freestream;
    if (p > 0) rec.param.p = {p, 1};
    if (T > 0) rec.param.T = {T, 1};
    if (!std::isnan(u)) rec.param.u = {u, 1};
    return init_registry_add(unique_next_id(), name, &rec);
  }
  void add_domain(const char* name, init_registry_t* init, double x_min, double x_max)
  {
    domain_t d{};
    domain_defaults(&d);
    d.init = init;
    d.min[0] = x_min;
    d.max[0] = x_max;
    ASSERT_NE(domain_add(unique_next_id(), name, &d), nullptr);
  }
  // The centroid x of the second column of cells, as the geometry computed it.
  double second_column_x()
  {
    zone_t* zone = zone_zone(0);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    const double h = 1.0 / (3.0 * g_world_size);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
      if (std::fabs(g.of(c)[ZONE_CELL_X] - 1.5 * h) < 1e-9) return g.of(c)[ZONE_CELL_X];
    ADD_FAILURE() << "no cell in the second column";
    return 0.0;
  }
  void start(bool dual)
  {
    g_dual_time = dual ? 1 : 0;
    ASSERT_EQ(declare({}, false), 1);
    ASSERT_EQ(build(shape::hexa, 3, 2, 2), 1);
    ASSERT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_initialize_freestream, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_freestream, nullptr), 1);
  }
};

// Two domains with closed bounds meeting at the second column's centroid:
// the first column takes A, the second B (given later, it wins the overlap),
// the others keep the free stream.
TEST_F(MeanFlowDomains, LaterDomainsWinAndBoundsAreClosed)
{
  ASSERT_NO_FATAL_FAILURE(start(false));
  const double x1 = second_column_x();
  add_domain("a", add_init("A", 2.0e5, 300.0, 10.0, false), -DBL_MAX, x1);
  add_domain("b", add_init("B", 0.0, 500.0, -5.0, false), x1, x1);
  add_domain("none", nullptr, -DBL_MAX, DBL_MAX);  // names no state: skipped
  std::vector<double> freestream(5);
  {
    const zone_set_view_t q = view(zone_zone(0), ZONE_SET_Q);
    for (int k = 0; k < 5; ++k) freestream[k] = q.of(0)[k];
  }
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_domain, nullptr), 1);
  const eos_t* eos = eos_get(0);
  const double p_f = 101325.0;
  const expected_state_t a{2.0e5 / (eos->R * 300.0), 10.0, 0.0, 0.0, 2.0e5};
  const expected_state_t b{p_f / (eos->R * 500.0), -5.0, 0.0, 0.0, p_f};
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = view(zone, ZONE_SET_Q);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const double x = g.of(c)[ZONE_CELL_X];
      if (x < x1) {
        expect_q(q.of(c), a, eos->gamma, "domain a");
      } else if (x == x1) {
        expect_q(q.of(c), b, eos->gamma, "domain b");
      } else {
        for (int k = 0; k < 5; ++k) EXPECT_EQ(q.of(c)[k], freestream[k]) << "cell " << c;
      }
    }
  }
}

// A state built for a loaded solution gives only T: each cell keeps its
// loaded pressure and velocity; under dual time only the rewritten cells'
// stored levels take the new state, the others keep their loaded levels.
TEST_F(MeanFlowDomains, LoadedSolutionsCompleteTheStateAndKeepTheirLevels)
{
  static char path[] = "restart";
  ASSERT_NO_FATAL_FAILURE(start(true));
  g_run.load_path = path;
  const double x1 = second_column_x();
  add_domain("hot", add_init("H", 0.0, 500.0, std::nan(""), true), -DBL_MAX, x1);
  const primitive_t loaded{1.0, 30.0, -4.0, 2.0, 9.0e4};
  fill([&](const double*) { return loaded; });
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = view(zone, ZONE_SET_Q), dt0 = view(zone, ZONE_SET_DT0), dt1 = view(zone, ZONE_SET_DT1);
    for (std::uint32_t c = 0; c < zone->ncells; ++c)
      for (int k = 0; k < 5; ++k) {
        dt0.of(c)[k] = q.of(c)[k] + 1.0;
        dt1.of(c)[k] = q.of(c)[k] + 2.0;
      }
  }
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_domain, nullptr), 1);
  const eos_t* eos = eos_get(0);
  const expected_state_t hot{loaded.p / (eos->R * 500.0), loaded.u, loaded.v, loaded.w, loaded.p};
  double before[5];
  mf_viscous::conserved(eos, loaded, before);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = view(zone, ZONE_SET_Q), dt0 = view(zone, ZONE_SET_DT0), dt1 = view(zone, ZONE_SET_DT1);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const bool inside = g.of(c)[ZONE_CELL_X] <= x1;
      if (inside) expect_q(q.of(c), hot, eos->gamma, "completed");
      for (int k = 0; k < 5; ++k) {
        if (inside) {
          EXPECT_EQ(dt0.of(c)[k], q.of(c)[k]);
          EXPECT_EQ(dt1.of(c)[k], q.of(c)[k]);
        } else {
          EXPECT_NEAR(q.of(c)[k], before[k], 1e-12 * std::fabs(before[k]));
          EXPECT_EQ(dt0.of(c)[k], q.of(c)[k] + 1.0);
          EXPECT_EQ(dt1.of(c)[k], q.of(c)[k] + 2.0);
        }
      }
    }
  }
}

// Without a load every cell's levels take its state after the domains.
TEST_F(MeanFlowDomains, WithoutALoadEveryCellsLevelsFollowItsState)
{
  ASSERT_NO_FATAL_FAILURE(start(true));
  add_domain("a", add_init("A", 2.0e5, 300.0, 10.0, false), -DBL_MAX, second_column_x());
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t dt0 = view(zone, ZONE_SET_DT0);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) dt0.of(c)[0] = -1.0;
  }
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_domain, nullptr), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = view(zone, ZONE_SET_Q), dt0 = view(zone, ZONE_SET_DT0), dt1 = view(zone, ZONE_SET_DT1);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
      for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(dt0.of(c)[k], q.of(c)[k]);
        EXPECT_EQ(dt1.of(c)[k], q.of(c)[k]);
      }
  }
}

// A failing free-stream operation fails the pass (steady and dual time).
TEST_F(MeanFlowDomains, AFailingInitialiserFailsThePass)
{
  for (bool dual : {false, true}) {
    SCOPED_TRACE(dual ? "dual time" : "steady");
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(start(dual));
    add_domain("all", add_init("A", 2.0e5, 300.0, 10.0, false), -DBL_MAX, DBL_MAX);
    sys_->init_state = [](zone_worker_t*, bc_param_t*, double*, double*, int) -> success_t { return 0; };
    EXPECT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_domain, nullptr), 0);
  }
}

}  // namespace
