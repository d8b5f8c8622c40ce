// The explicit right-hand side of the mean-flow system on converted grids,
// on 1, 2 and 4 ranks: a uniform flow keeps a zero residual in every own
// cell; a two-state (Sod-like) field gives, in the cells beside the jump,
// exactly the HLLC flux of the two states minus the flux of the cell's own
// state; the local time step and the explicit increment follow their
// formulas.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "bc/bc_mf_dispatch.h"
#include "core/bc_list.h"
#include "flux/flx_mf_hllc.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/sys_mf.h"
#include "models/sys_mf_kernels.h"
#include "models/sys_mf_positivity.h"
#include "solver/solver.h"
#include "bc/bc_mf.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_gradient.h"
#include "zone/zone_fptr.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"

namespace {

using grid_fixture::shape;

zone_worker_t worker_on(zone_t* zone, system_t* sys)
{
  zone_worker_t w{};
  w.zone = zone;
  w.pack = &zone->stack;
  w.system = sys;
  w.kernels = zone_kernel_set_of(zone, sys);
  w.eos = eos_get(0);
  return w;
}

struct primitive_t {
  double r, u, v, w, p;
};

const primitive_t kUniform{1.2, 80.0, -20.0, 10.0, 1.0e5};

class MeanFlowRhs : public zone_env::Env {
 protected:
  void SetUp() override
  {
    Env::SetUp();
    sys_uns_selection_reset_reports();
    molecular_init();
    eos_init();
    ASSERT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", -1, "--equation.of.state"), 1);
    g_eos_index = 0;
    saved_order_ = g_spatial_order;
    g_spatial_order = order();
    dir_ = zone_env::shared_dir("mfrhs");
    const std::vector<std::string> args = options();
    sys_ = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                       "--system -type ideal.gas.mf.inviscid", args);
    ASSERT_NE(sys_, nullptr);
    bc_mf_install_dispatch(sys_);
    // Open boundaries: their ghosts carry the state the test gives them.
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = BC_EXTRAP;
  }
  void TearDown() override
  {
    g_spatial_order = saved_order_;
    g_eos_index = -1;
    Env::TearDown();
    eos_dealloc();
    molecular_dealloc();
  }

  virtual int order() const { return 1; }
  virtual std::vector<std::string> options() const { return {"-inviscid"}; }

  int build(shape kind, int nx, int ny, int nz)
  {
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(nx * g_world_size, ny, nz, kind, {1.0, 1.0, 1.0}),
                           g_world_size);
    if (!read(dir_ + "/box")) return 0;
    return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr);
  }

  zone_set_view_t view(zone_t* zone, zone_set_e s) { return zone_set_view_of(zone, zone_kernel_set_of(zone, sys_), 5, s); }

  static void conserved(const eos_t* eos, const primitive_t& s, double* q)
  {
    const double V2 = s.u * s.u + s.v * s.v + s.w * s.w;
    q[0] = s.r;
    q[1] = s.r * s.u;
    q[2] = s.r * s.v;
    q[3] = s.r * s.w;
    q[4] = s.p / (eos->gamma - 1.0) + 0.5 * s.r * V2;
  }

  // Own and halo cells from their centroid; a ghost cell takes the state of
  // its interior cell. Then every cell, ghosts included, is expanded.
  template <typename Field>
  void fill(const Field& field, bool ghosts_from_centroid = false)
  {
    const eos_t* eos = eos_get(0);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = view(zone, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      const std::uint32_t ghosts = zone->grid.uns.build.idx_last_neig;
      for (std::uint32_t c = 0; c < ghosts; ++c) conserved(eos, field(g.of(c) + ZONE_CELL_X), q.of(c));
      if (ghosts_from_centroid)
        for (std::uint32_t c = ghosts; c < zone->ncells; ++c) conserved(eos, field(g.of(c) + ZONE_CELL_X), q.of(c));
      for (std::uint32_t f = zone->grid.uns.faces.first_boundary; f < zone->nfaces && !ghosts_from_centroid; ++f) {
        const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
        for (int k = 0; k < 5; ++k) q.of(b)[k] = q.of(a)[k];
      }
      zone_worker_t w = worker_on(zone, sys_);
      ASSERT_EQ(sys_mf_expand_cells(&w, 0, zone->ncells), 1);
    }
  }

  // Second order: gradients and limiters of own and halo cells (no driver
  // exchanges them here), neutral ghosts; then the stage, whose residual in
  // every own cell must vanish to within tol times the pressure.
  void pack_and_expect_zero_rhs(bool least_squares, double tol)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone, sys_);
      const std::uint32_t halo_end = zone->grid.uns.build.idx_last_neig;
      if (least_squares) ASSERT_EQ(sys_uns_gradient_least_square_setup(&w), 1);
      ASSERT_EQ(sys_mf_pack_cells_inviscid(&w, 0, halo_end), 1);
      ASSERT_EQ(sys_mf_pack_cells_ghost(&w, halo_end, zone->ncells - halo_end), 1);
    }
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(rhs.of(c)[k], 0.0, tol * kUniform.p) << "cell " << c << " k " << k;
    }
  }

  system_t* sys_ = nullptr;
  std::string dir_;
  int saved_order_ = 1;
};

TEST_F(MeanFlowRhs, UniformFlowKeepsAZeroResidual)
{
  for (shape kind : {shape::hexa, shape::tetra}) {
    SCOPED_TRACE(kind == shape::hexa ? "hexa" : "tetra");
    TearDown();
    SetUp();
    ASSERT_EQ(build(kind, 3, 2, 2), 1);
    fill([](const double*) { return kUniform; });
    sys_->ramp_value = 0.5;
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
    const double scale = kUniform.p;  // the size of a single face flux per unit area
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS), dq = view(zone, ZONE_SET_DQ);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double area = std::cbrt(g.of(c)[ZONE_CELL_VOLUME]) * std::cbrt(g.of(c)[ZONE_CELL_VOLUME]);
        for (int k = 0; k < 5; ++k) {
          EXPECT_NEAR(rhs.of(c)[k], 0.0, 1e-11 * scale * area) << "cell " << c << " k " << k;
          EXPECT_NEAR(dq.of(c)[k], 0.0, 1e-11 * scale);
        }
      }
    }
  }
}

// Hexahedra of side h = 1/3 (x), 1/2 (y, z): every face separates the
// centroids, so L = min(V/A, 2 d) = the cell width across the face and
// dt* = min over directions of width / (c + |u_dir|).
TEST_F(MeanFlowRhs, LocalTimeStepOfHexahedra)
{
  ASSERT_EQ(build(shape::hexa, 3, 2, 2), 1);
  fill([](const double*) { return kUniform; });
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
  const double c = std::sqrt(1.4 * kUniform.p / kUniform.r);
  const double hx = 1.0 / (3.0 * g_world_size), hy = 0.5, hz = 0.5;
  const double want = std::fmin(hx / (c + std::fabs(kUniform.u)),
                                std::fmin(hy / (c + std::fabs(kUniform.v)), hz / (c + std::fabs(kUniform.w))));
  ASSERT_NEAR(eos_get(0)->gamma, 1.4, 1e-15);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    for (std::uint32_t cell = 0; cell < zone->grid.uns.build.idx_last_own; ++cell)
      EXPECT_NEAR(zone->stack.cell[ZONE_CELL_DT_FACTOR][cell], want, 1e-14 * want) << cell;
  }
}

// Two states meeting at x = 1/2 on hexahedra aligned with x: a cell beside
// the jump receives A (F(own) - F_hllc(L, R)) along x; the increment is
// ramp dt* R / V.
TEST_F(MeanFlowRhs, TwoStatesGiveTheHllcFluxAtTheJump)
{
  const primitive_t left{1.0, 0.0, 0.0, 0.0, 1.0e5}, right{0.125, 0.0, 0.0, 0.0, 1.0e4};
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  fill([&](const double* x) { return x[0] < 0.5 ? left : right; });
  sys_->ramp_value = 0.8;
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
  const eos_t* eos = eos_get(0);
  const flx_ideal_gas_t gas = flx_ideal_gas_t::of(eos);
  auto state = [&](const primitive_t& s) {
    const double T = s.p / (s.r * eos->R);
    const double E = s.p / ((eos->gamma - 1.0) * s.r) + 0.5 * (s.u * s.u + s.v * s.v + s.w * s.w);
    return flx_mf_state_t{s.r, s.p, T, s.u, s.v, s.w, E, E + s.p / s.r, std::sqrt(eos->gamma * s.p / s.r)};
  };
  const flx_mf_state_t L = state(left), R = state(right);
  const double n[3] = {1.0, 0.0, 0.0};
  double F[5], FL[5], FR[5];
  flx_mf_hllc<hllc_speeds_e::roe_einfeldt, false>(gas, L, R, n, 0.0, 0.0, F);
  flx_mf_state_flux(L, n, 0.0, FL);
  flx_mf_state_flux(R, n, 0.0, FR);
  const double hx = 1.0 / (2.0 * g_world_size);
  int beside = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t rhs = view(zone, ZONE_SET_RHS), dq = view(zone, ZONE_SET_DQ);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const double x = g.of(c)[ZONE_CELL_X], V = g.of(c)[ZONE_CELL_VOLUME];
      const double A = 0.25;  // a face normal to x of a 1 x 1/2 x 1/2 column
      double want[5] = {0, 0, 0, 0, 0};
      if (std::fabs(x - (0.5 - 0.5 * hx)) < 1e-9) {
        for (int k = 0; k < 5; ++k) want[k] = A * (FL[k] - F[k]);
        ++beside;
      } else if (std::fabs(x - (0.5 + 0.5 * hx)) < 1e-9) {
        for (int k = 0; k < 5; ++k) want[k] = A * (F[k] - FR[k]);
        ++beside;
      }
      for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(rhs.of(c)[k], want[k], 1e-9 * (1.0 + std::fabs(want[k]))) << "cell " << c << " k " << k;
        const double dt = zone->stack.cell[ZONE_CELL_DT_FACTOR][c];
        EXPECT_NEAR(dq.of(c)[k], 0.8 * dt * rhs.of(c)[k] / V, 1e-12 * (1.0 + std::fabs(rhs.of(c)[k])));
      }
    }
  }
  int total = beside;
  MPI_Allreduce(&beside, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  EXPECT_EQ(total, 8);  // two columns of 2 x 2 cells
}

}  // namespace

namespace {

// Residual statistics by hand; a NaN cell is named as the largest.
TEST_F(MeanFlowRhs, ResidualNormsAndMinimalTimeStep)
{
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  fill([](const double* x) { return primitive_t{1.0 + x[0], 10.0 * x[1], 0.0, 0.0, 1.0e5}; });
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone, sys_);
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  const zone_range_t cells{0, own, 1};
  const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
  double sum = 0.0, largest = 0.0, smallest = DBL_MAX;
  for (std::uint32_t c = 0; c < own; ++c) {
    double r2 = 0.0;
    for (int k = 0; k < 5; ++k) r2 += rhs.of(c)[k] * rhs.of(c)[k];
    sum += r2;
    largest = std::fmax(largest, r2);
    smallest = std::fmin(smallest, r2);
  }
  sys_uns_residual_statistics_reset(w.kernels);
  ASSERT_EQ(sys_->ops[FPTR_SYSTEM_CELL_CALC_RESIDUAL](&w, cells), 1);
  EXPECT_NEAR(w.kernels->residual_sum, sum, 1e-12 * sum);
  EXPECT_EQ(w.kernels->residual_count, own);
  EXPECT_EQ(w.kernels->residual_max, largest);
  EXPECT_EQ(w.kernels->residual_min, smallest);

  rhs.of(own - 1)[2] = std::nan("");
  sys_uns_residual_statistics_reset(w.kernels);
  ASSERT_EQ(sys_uns_cell_residual_norm(&w, cells), 1);
  EXPECT_TRUE(std::isnan(w.kernels->residual_max));
  EXPECT_EQ(w.kernels->residual_max_cell, static_cast<std::int32_t>(own - 1));

  // The search finds the smallest step; setting it gives it to every cell.
  const zone_field_t dt = zone->stack.cell[ZONE_CELL_DT_FACTOR];
  double least = DBL_MAX;
  for (std::uint32_t c = 0; c < own; ++c) least = std::fmin(least, dt[c]);
  g_sys_uns_minimal_timestep = {DBL_MAX, -1, -1};
  ASSERT_EQ(sys_uns_cell_minimal_timestep(&w, cells), 1);
  EXPECT_EQ(g_sys_uns_minimal_timestep.value, least);
  ASSERT_EQ(sys_uns_cell_set_global_timestep(&w, cells), 1);
  for (std::uint32_t c = 0; c < own; ++c) EXPECT_EQ(dt[c], least);
}

// The boundary dispatch: a ghost cell's condition index picks the batch
// kernel of that condition's kind, for any index the registry holds.
TEST_F(MeanFlowRhs, BoundaryDispatchByConditionIndex)
{
  while (bc_count() < 41) ASSERT_EQ(bc_pending_add(("extra" + std::to_string(bc_count())).c_str(), 0), 1);
  const std::int32_t kinds[] = {BC_IMPERMEABLE_WALL, BC_NOSLIP_WALL, BC_RIEMANN, BC_RIEMANN_OUTLET, BC_RIEMANN_INLET,
                                BC_TURKEL, BC_TURKEL_OUTLET, BC_TURKEL_INLET, BC_INOUT, BC_OUTLET, BC_INLET,
                                BC_EXTRAP, BC_FIXED, BC_SYMMETRY, BC_2D, BC_STAGNATION_INLET, BC_AXIS, BC_SOLID_WALL};
  for (int index : {0, 31, 32, 40}) {
    for (std::int32_t kind : kinds) {
      bc_get(static_cast<std::uint32_t>(index))->type = kind;
      for (int moving : {0, 1}) {
        for (std::uint64_t t : {std::uint64_t{0}, std::uint64_t{BCF_T_GIVEN}}) {
          const zone_kernel_f want = bc_mf_faces_kernel(kind, t != 0, moving != 0);
          EXPECT_EQ(sys_->select.boundary(nullptr, t, CELL_TYPE_GHOST, index, moving), want)
              << "index " << index << " kind " << kind;
          EXPECT_NE(want, SYS_UNS_UNSUPPORTED);
        }
      }
    }
  }
  EXPECT_EQ(sys_->select.boundary(nullptr, 0, CELL_TYPE_GHOST, 41, 0), SYS_UNS_UNSUPPORTED);
  EXPECT_EQ(sys_->select.boundary(nullptr, 0, CELL_TYPE_GHOST, 65535, 0), SYS_UNS_UNSUPPORTED);
  EXPECT_EQ(sys_->select.boundary(nullptr, 0, CELL_TYPE_GHOST, -2, 0), SYS_UNS_UNSUPPORTED);
  EXPECT_EQ(sys_->select.boundary(nullptr, 0, CELL_TYPE_HEXA, -2, 0), ZONE_KERNEL_NONE);
}

}  // namespace

namespace {

// Second order, least squares, no limiter: a linear field is reconstructed
// exactly, both sides of every interior face equal the field at the face
// centroid; the whole right-hand side of a uniform flow stays zero.
class MeanFlowSecondOrder : public MeanFlowRhs {
 protected:
  int order() const override { return 2; }
  std::vector<std::string> options() const override
  {
    return {"-cell.gradient", "least.square.1", "-limiter", "none", "-inviscid"};
  }
};

primitive_t linear(const double* x)
{
  return {1.0 + 0.1 * x[0] - 0.05 * x[1], 50.0 + 5.0 * x[2], -3.0 * x[0], 2.0 + x[1], 1.0e5 * (1.0 + 0.02 * x[0] + 0.01 * x[2])};
}

TEST_F(MeanFlowSecondOrder, LinearFieldIsReconstructedExactly)
{
  for (shape kind : {shape::hexa, shape::tetra}) {
    SCOPED_TRACE(kind == shape::hexa ? "hexa" : "tetra");
    TearDown();
    SetUp();
    ASSERT_EQ(build(kind, 3, 3, 2), 1);
    fill(linear, true);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone, sys_);
      ASSERT_EQ(sys_uns_gradient_least_square_setup(&w), 1);
      // Every own and halo cell, so that every interior face has both sides.
      ASSERT_EQ(sys_mf_pack_cells_inviscid(&w, 0, zone->grid.uns.build.idx_last_neig), 1);
      const zone_face_geometry_t g = zone_face_geometry(zone);
      for (std::uint32_t f = 0; f < zone->grid.uns.faces.first_boundary; ++f) {
        flx_mf_state_t L, R;
        sys_mf_face_states(&w, f, &L, &R);
        const primitive_t e = linear(g.of(f) + ZONE_FACE_X);
        for (const flx_mf_state_t* s : {&L, &R}) {
          EXPECT_NEAR(s->r, e.r, 1e-12) << "face " << f;
          EXPECT_NEAR(s->p, e.p, 1e-7) << "face " << f;
          EXPECT_NEAR(s->u, e.u, 1e-11) << "face " << f;
          EXPECT_NEAR(s->v, e.v, 1e-11) << "face " << f;
          EXPECT_NEAR(s->w, e.w, 1e-11) << "face " << f;
        }
      }
    }
  }
}

// A reconstruction that would make the density negative keeps the cell's
// own state on that side instead of a floored density.
TEST_F(MeanFlowSecondOrder, NonPositiveSideKeepsItsCellState)
{
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  fill([](const double*) { return kUniform; });
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone, sys_);
  ASSERT_EQ(sys_mf_pack_cells_ghost(&w, 0, zone->ncells), 1);  // zero gradients, limiter 1
  const std::uint32_t f = 0, a = zone->stack.face_cell_0[f];
  for (int d = 0; d < 3; ++d) zone->stack.cell[MF_SLOT_GRAD_R + d][a] = -1.0e6 * zone_face_geometry(zone).of(f)[ZONE_FACE_NX + d];
  flx_mf_state_t L, R;
  sys_mf_face_states(&w, f, &L, &R);
  EXPECT_EQ(L.r, kUniform.r);
  EXPECT_EQ(L.p, zone->stack.cell[MF_WORK_EXPANDED + MF_X_P][a]);
  EXPECT_EQ(L.c, zone->stack.cell[MF_WORK_EXPANDED + MF_X_C][a]);
  EXPECT_NEAR(R.r, kUniform.r, 1e-14);
}

TEST_F(MeanFlowSecondOrder, UniformFlowKeepsAZeroResidual)
{
  ASSERT_EQ(build(shape::tetra, 3, 2, 2), 1);
  fill([](const double*) { return kUniform; });
  pack_and_expect_zero_rhs(true, 1e-11);
}

}  // namespace

namespace {

// Second order with the default gradient from node values.
class MeanFlowNodeValues : public MeanFlowRhs {
 protected:
  int order() const override { return 2; }
};

success_t node_pass(zone_worker_t* w) { return zone_sweep_node_kernels(__FILE__, __LINE__, w, {FPTR_NODE_PACK}); }

// Uniform flow past a no-slip wall (zmin) and a slip wall (ymin): interior
// nodes hold the flow, no-slip nodes rest at the flow's pressure and
// temperature, slip nodes keep the tangential velocity and a reduced normal
// one (the wall ghosts count with the normal part removed).
TEST_F(MeanFlowNodeValues, UniformFlowNoSlipAndSlipNodes)
{
  bc_get(2)->type = BC_IMPERMEABLE_WALL;  // ymin
  bc_get(4)->type = BC_NOSLIP_WALL;       // zmin
  ASSERT_EQ(build(shape::tetra, 3, 2, 2), 1);
  fill([](const double*) { return kUniform; });
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, node_pass, nullptr), 1);
  const double T = kUniform.p / (kUniform.r * eos_get(0)->R);
  int noslip = 0, slip = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const std::uint32_t* flags = static_cast<const std::uint32_t*>(zone->node_flags.data);
    for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
      const double* x = zone_node_xyz(zone, n);
      double value[6];
      for (int k = 0; k < 6; ++k) value[k] = zone->stack.node[k][n];
      EXPECT_NEAR(value[1], kUniform.p, 1e-9 * kUniform.p) << n;
      EXPECT_NEAR(value[2], T, 1e-11 * T) << n;
      EXPECT_NEAR(value[0], kUniform.r, 1e-12) << n;
      if (flags[n] & BCF_NOSLIP) {
        ++noslip;
        EXPECT_NEAR(std::fabs(x[2]), 0.0, 1e-12);
        for (int k = 3; k < 6; ++k) EXPECT_EQ(value[k], 0.0) << n;
      } else if (flags[n] & BCF_IMPERMEABLE) {
        ++slip;
        // The wall ghosts bring the tangential part only: the normal
        // component is reduced, never reversed; the tangential ones stay.
        EXPECT_NEAR(value[3], kUniform.u, 1e-9) << n;
        EXPECT_LT(value[4], 0.0) << n;
        EXPECT_GT(value[4], kUniform.v) << n;
        EXPECT_NEAR(value[5], kUniform.w, 1e-9) << n;
      } else {
        EXPECT_NEAR(value[3], kUniform.u, 1e-9) << n;
        EXPECT_NEAR(value[4], kUniform.v, 1e-9) << n;
        EXPECT_NEAR(value[5], kUniform.w, 1e-9) << n;
      }
    }
  }
  int counts[2] = {noslip, slip}, total[2] = {0, 0};
  MPI_Allreduce(counts, total, 2, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  EXPECT_GT(total[0], 0);
  EXPECT_GT(total[1], 0);
}

TEST_F(MeanFlowNodeValues, UniformFlowKeepsAZeroResidualWithNodeGradients)
{
  ASSERT_EQ(build(shape::tetra, 3, 2, 2), 1);
  fill([](const double*) { return kUniform; });
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, node_pass, nullptr), 1);
  pack_and_expect_zero_rhs(false, 1e-10);
}

}  // namespace

namespace {

// The state an update would write: a cell driven to negative density or
// energy fails the check and is named; a sound state passes.
TEST_F(MeanFlowRhs, PositivityOfTheUpdatedState)
{
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  fill([](const double*) { return kUniform; });
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone, sys_);
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  const zone_set_view_t q = view(zone, ZONE_SET_Q), dq = view(zone, ZONE_SET_DQ), rk = view(zone, ZONE_SET_RKN);
  for (std::uint32_t c = 0; c < zone->ncells; ++c)
    for (int k = 0; k < 5; ++k) dq.of(c)[k] = 0.01 * q.of(c)[k], rk.of(c)[k] = q.of(c)[k];
  const zone_range_t cells{0, own, 1};
  // A steady explicit stage starts from the iteration's start state: the
  // candidate is c2 RKn + c3 Q + c1 relax dq.
  const system_op_f check = sys_->ops[FPTR_SYSTEM_CELL_POSITIVITY];
  ASSERT_EQ(check, &sys_uns_compressible_fluid_mf_cell_positivity_rkq);
  EXPECT_EQ(check(&w, cells), 1);
  struct bad_t {
    int component;
    double factor;
    const char* name;
  };
  for (const bad_t& b : {bad_t{0, -2.0, "density"}, bad_t{4, -2.0, "energy"}, bad_t{1, 1e308, "momentum-x"}}) {
    for (std::uint32_t c = 0; c < own; ++c)
      for (int k = 0; k < 5; ++k) dq.of(c)[k] = 0.0;
    dq.of(own - 1)[b.component] = b.factor * q.of(own - 1)[b.component] * (b.component == 1 ? 1e10 : 1.0);
    g_solver.report.positivity_reports = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(check(&w, cells), 0) << b.name;
    const std::string err = testing::internal::GetCapturedStderr();
    char head[64];
    std::snprintf(head, sizeof head, "non physical %15s: ", b.name);
    EXPECT_NE(err.find(head), std::string::npos) << err;
    EXPECT_EQ(g_solver.report.positivity_reports, 1u);
  }
}

}  // namespace
