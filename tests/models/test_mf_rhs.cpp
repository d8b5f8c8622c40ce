// The explicit right-hand side of the mean-flow system on converted grids,
// on 1, 2 and 4 ranks: a uniform flow keeps a zero residual in every own
// cell; a two-state (Sod-like) field gives, in the cells beside the jump,
// exactly the HLLC flux of the two states minus the flux of the cell's own
// state; the local time steps, the explicit increment (also in two
// dimensions), second-order symmetry faces, wall node values and the stored
// reference values follow their formulas; and the pack and reconstruction
// do not depend on the partition.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "flux/flx_mf_hllc.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/bc_mf_dispatch.h"
#include "mf_env.h"
#include "models/bc_mf.h"
#include "models/sys_mf.h"
#include "models/sys_mf_2d.h"
#include "models/sys_mf_freestream.h"
#include "models/sys_mf_conv.h"
#include "models/sys_mf_face_state.h"
#include "models/sys_mf_kernels.h"
#include "models/sys_mf_positivity.h"
#include "numerics/axis.h"
#include "solver/solver.h"
#include "solver/solver_exchange.h"
#include "system/cluster_pass.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_gradient.h"
#include "zone/zone_fptr.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"
#include "zone/zone_worker.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"

namespace {

using grid_fixture::shape;

// The worker a zone pass would give (the run's gas), bound to the system.
zone_worker_t worker_on(zone_t* zone, system_t* sys)
{
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  w.system = sys;
  w.kernels = zone_kernel_set_of(zone, sys);
  return w;
}

struct primitive_t {
  double r, u, v, w, p;
};

const primitive_t kUniform{1.2, 80.0, -20.0, 10.0, 1.0e5};

int summed_over_ranks(int n)
{
  int total = 0;
  MPI_Allreduce(&n, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  return total;
}

class MeanFlowRhs : public zone_env::Env {
 protected:
  void SetUp() override
  {
    Env::SetUp();
    ASSERT_EQ(mf_env::start_air(), 1);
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
    mf_env::stop_air();
  }

  virtual int order() const { return 1; }
  virtual std::vector<std::string> options() const { return {"-inviscid"}; }

  // The box grid, read as `clusters` clusters of the same files.
  int build(shape kind, int nx, int ny, int nz, int clusters = 1)
  {
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(nx * g_world_size, ny, nz, kind, {1.0, 1.0, 1.0}),
                           g_world_size);
    std::vector<cluster_source_t> sources{{"box", dir_ + "/box"}};
    for (int k = 2; k <= clusters; ++k) sources.push_back({"box" + std::to_string(k), dir_ + "/box"});
    if (!read_clusters(sources)) return 0;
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
  sys_->relax.omega = 0.5;  // applied by the update, not in the increment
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
  const int total = summed_over_ranks(beside);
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

// The ghost cells' pack: zero gradients and limiter values of 1 in the
// batch's cells (through the stack's rows and through fields of other
// arrays), the other cells' left alone.
TEST_F(MeanFlowSecondOrder, GhostPackZeroesGradientsAndLimitsNothing)
{
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  fill([](const double*) { return kUniform; });
  zone_t* zone = zone_zone(0);
  ASSERT_GE(zone->ncells, 6u);
  const std::uint32_t first = 2, count = 3;
  // The density's x gradient and the pressure's limiter in arrays of their own.
  std::vector<double> rx(zone->ncells, 7.0), phi_p(zone->ncells, 7.0);
  zone_pack_record_t spread = zone->stack;
  spread.cell[mf_face::kReconGradients[0]] = {rx.data(), 1};
  spread.cell[mf_face::kReconPhi[1]] = {phi_p.data(), 1};
  for (zone_pack_record_t* pack : {&zone->stack, &spread}) {
    SCOPED_TRACE(pack == &spread ? "spread" : "rows");
    for (std::uint32_t c = 0; c < zone->ncells; ++c)
      for (int k = 0; k < 5; ++k) {
        for (int d = 0; d < 3; ++d) pack->cell[mf_face::kReconGradients[k] + static_cast<std::uint32_t>(d)][c] = 7.0;
        pack->cell[mf_face::kReconPhi[k]][c] = 7.0;
      }
    zone_worker_t w = worker_on(zone, sys_);
    w.pack = pack;
    ASSERT_EQ(sys_mf_pack_cells_ghost(&w, first, count), 1);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      const bool in = c >= first && c < first + count;
      for (int k = 0; k < 5; ++k) {
        for (int d = 0; d < 3; ++d)
          EXPECT_EQ(pack->cell[mf_face::kReconGradients[k] + static_cast<std::uint32_t>(d)][c], in ? 0.0 : 7.0)
              << "cell " << c << " variable " << k << " direction " << d;
        EXPECT_EQ(pack->cell[mf_face::kReconPhi[k]][c], in ? 1.0 : 7.0) << "cell " << c << " variable " << k;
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
  for (int d = 0; d < 3; ++d) zone->stack.cell[ZONE_SLOT_GRAD_R + d][a] = -1.0e6 * zone_face_geometry(zone).of(f)[ZONE_FACE_NX + d];
  flx_mf_state_t L, R;
  sys_mf_face_states(&w, f, &L, &R);
  EXPECT_EQ(L.r, kUniform.r);
  EXPECT_EQ(L.p, zone->stack.cell[ZONE_SLOT_EXPANDED + MF_X_P][a]);
  EXPECT_EQ(L.c, zone->stack.cell[ZONE_SLOT_EXPANDED + MF_X_C][a]);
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

namespace {

// The six local time-step forms and the unit step on hexahedra of widths
// hx = 1/(2 ranks) (x) and 1/2 (y, z): every face has L = the width across
// it, so at rest the plain radius is c, the preconditioned one
// sqrt(3 U_ref^2) = sqrt(1587) for U_ref = 23 m/s, and the viscous limit is
// 0.375 rho h^2 / mu_eff.
class MeanFlowTimeStep : public MeanFlowRhs {
 protected:
  static constexpr std::uint32_t kMu = ZONE_SLOT_MU, kMuT = 443;
  void SetUp() override
  {
    MeanFlowRhs::SetUp();
    saved_uref_ = g_reference_velocity;
    g_reference_velocity = 23.0;
    // The viscosities the viscous forms read (an inviscid system keeps none).
    g_solver.solver[PARALLEL_SOLVER_FV].cell_slots[kMu] = -1;
    g_solver.solver[PARALLEL_SOLVER_FV].cell_slots[kMuT] = -1;
  }
  void TearDown() override
  {
    g_reference_velocity = saved_uref_;
    MeanFlowRhs::TearDown();
  }
  // Runs `form` over the own cells of every zone with the viscosities given.
  void run(system_op_f form, double mu, double mu_t)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        zone->stack.cell[kMu][c] = mu;
        zone->stack.cell[kMuT][c] = mu_t;
      }
      zone_worker_t w = worker_on(zone, sys_);
      ASSERT_EQ(form(&w, zone_range_t{0, zone->grid.uns.build.idx_last_own, 1}), 1);
    }
  }
  void expect_every_own_cell(double want, const char* what)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
        EXPECT_NEAR(zone->stack.cell[ZONE_CELL_DT_FACTOR][c], want, 1e-13 * want) << what << " cell " << c;
    }
  }
  double saved_uref_ = 23.0;
};

TEST_F(MeanFlowTimeStep, FormsAtRestByHand)
{
  const primitive_t rest{1.2, 0.0, 0.0, 0.0, 1.0e5};
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  fill([&](const double*) { return rest; });
  const double c = std::sqrt(1.4 * rest.p / rest.r), r = rest.r;
  const double hx = 0.5 / g_world_size, widths[3] = {hx, 0.5, 0.5};
  const double slow = std::sqrt(1587.0);
  // Per width: the smallest of the convective step h / lambda(h) and the
  // viscous step 0.375 r h^2 / mu (mu = 0: none).
  const auto step = [&](auto lambda_of, double mu) {
    double best = DBL_MAX;
    for (double h : widths) {
      best = std::fmin(best, h / lambda_of(h));
      if (mu > 0.0) best = std::fmin(best, 0.375 * r * h * h / mu);
    }
    return best;
  };
  const auto plain = [&](double) { return c; };
  // Preconditioned viscous modes at rest: Ur = min(max(sqrt(1587), mu / (r h)), c).
  const auto viscous_slow = [&](double mu) {
    return [=](double h) { return std::fmin(std::fmax(slow, mu / (r * h)), c); };
  };
  struct form_case_t {
    const char* what;
    system_op_f form;
    double mu, mu_t, want;
  };
  const form_case_t cases[] = {
      {"mode 0", sys_uns_cell_local_dt_mode0, 0.0, 0.0, hx / c},
      {"mode 0 preconditioned", sys_uns_cell_local_dt_mode0_preconditioned, 0.0, 0.0, hx / slow},
      {"mode 1, convective limit", sys_uns_cell_local_dt_mode1, 1.8e-5, 0.0, hx / c},
      {"mode 1, viscous limit", sys_uns_cell_local_dt_mode1, 1000.0, 5.0, 0.375 * r * hx * hx / 1000.0},
      {"mode 2 adds mu_t", sys_uns_cell_local_dt_mode2, 400.0, 600.0, 0.375 * r * hx * hx / 1000.0},
      {"mode 1 preconditioned", sys_uns_cell_local_dt_mode1_preconditioned, 20.0, 0.0, step(viscous_slow(20.0), 20.0)},
      {"mode 2 preconditioned", sys_uns_cell_local_dt_mode2_preconditioned, 5.0, 15.0, step(viscous_slow(20.0), 20.0)},
      {"mode 1 preconditioned, capped at c", sys_uns_cell_local_dt_mode1_preconditioned, 400.0, 0.0,
       step(plain, 400.0)},
      {"unit step", sys_uns_cell_local_dt_unit, 0.0, 0.0, 1.0},
  };
  EXPECT_NEAR(step(plain, 0.0), hx / c, 1e-18);
  for (const form_case_t& k : cases) {
    run(k.form, k.mu, k.mu_t);
    expect_every_own_cell(k.want, k.what);
  }
}

// Gas at rest with a pressure jump across x = 1/2: the cells beside it step
// by the jump's speed sqrt(|dp| / rho) across their faces to the other side
// (above sqrt(3) U_ref there), every other face by sqrt(3) U_ref; the plain
// radius is c everywhere.
TEST_F(MeanFlowTimeStep, PreconditionedStepTakesThePressureJumpOfAFace)
{
  const primitive_t low{1.1606, 0.0, 0.0, 0.0, 1.0e5}, high{1.3056, 0.0, 0.0, 0.0, 1.2e5};
  ASSERT_EQ(build(shape::hexa, 4, 2, 2), 1);
  fill([&](const double* x) { return x[0] < 0.5 ? high : low; });
  const double hx = 0.25 / g_world_size, slow = std::sqrt(1587.0), dp = high.p - low.p;
  run(sys_uns_cell_local_dt_mode0_preconditioned, 0.0, 0.0);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const double x = zone->stack.cell[ZONE_CELL_X][c];
      const double r = x < 0.5 ? high.r : low.r;
      const bool beside = std::fabs(x - 0.5) < 0.5 * hx + 1e-12;
      const double want = std::fmin(beside ? hx / std::sqrt(dp / r) : hx / slow, 0.5 / slow);
      EXPECT_NEAR(zone->stack.cell[ZONE_CELL_DT_FACTOR][c], want, 1e-13 * want) << "cell at x " << x;
    }
  }
  run(sys_uns_cell_local_dt_mode0, 0.0, 0.0);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const double x = zone->stack.cell[ZONE_CELL_X][c];
      const primitive_t& s = x < 0.5 ? high : low;
      const double want = hx / std::sqrt(1.4 * s.p / s.r);
      EXPECT_NEAR(zone->stack.cell[ZONE_CELL_DT_FACTOR][c], want, 1e-13 * want) << "plain, cell at x " << x;
    }
  }
}

// At or above the speed of sound the preconditioned radius is the plain
// one: |u_n| + c.
TEST_F(MeanFlowTimeStep, SupersonicPreconditionedEqualsPlain)
{
  const primitive_t fast{1.2, 500.0, 0.0, 0.0, 1.0e5};
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  fill([&](const double*) { return fast; });
  const double c = std::sqrt(1.4 * fast.p / fast.r), hx = 0.5 / g_world_size;
  const double want = std::fmin(hx / (c + fast.u), 0.5 / c);
  run(sys_uns_cell_local_dt_mode0_preconditioned, 0.0, 0.0);
  expect_every_own_cell(want, "preconditioned");
  run(sys_uns_cell_local_dt_mode0, 0.0, 0.0);
  expect_every_own_cell(want, "plain");
}

// On a grid translating at U along x, a cell at rest sees |u - u_g| = U
// across its x faces: the plain radius there is c + U; the preconditioned
// one a U + sqrt(Ur^2) with Ur^2 = 3 U_ref^2 (from the absolute speed, 0)
// and a = (1 + Ur^2 / c^2) / 2.
TEST_F(MeanFlowTimeStep, MovingGridUsesTheRelativeVelocity)
{
  const primitive_t rest{1.2, 0.0, 0.0, 0.0, 1.0e5};
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  fill([&](const double*) { return rest; });
  const double c = std::sqrt(1.4 * rest.p / rest.r), hx = 0.5 / g_world_size, U = 150.0;
  const int saved_moving = g_moving_grid;
  g_moving_grid = 1;
  cluster_t* cluster = cluster_of(PARALLEL_SOLVER_FV, 0);
  ASSERT_NE(cluster, nullptr);
  cluster->movement.states[0].velocity[0] = U;
  const double ur2 = 1587.0, a = 0.5 * (1.0 + ur2 / (c * c));
  struct moving_case_t {
    system_op_f form;
    double want;
  };
  const moving_case_t cases[] = {
      {sys_uns_cell_local_dt_mode0, std::fmin(hx / (c + U), 0.5 / c)},
      {sys_uns_cell_local_dt_mode0_preconditioned, std::fmin(hx / (a * U + std::sqrt(ur2)), 0.5 / std::sqrt(ur2))},
  };
  for (const moving_case_t& k : cases) {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone, sys_);
      w.cluster = cluster;
      ASSERT_EQ(k.form(&w, zone_range_t{0, zone->grid.uns.build.idx_last_own, 1}), 1);
    }
    expect_every_own_cell(k.want, "moving");
  }
  cluster->movement.states[0].velocity[0] = 0.0;
  g_moving_grid = saved_moving;
}

// A centroid moved towards a face shortens L to 2 |d| there; with the skew
// bit on the cell's faces only V / A counts.
TEST_F(MeanFlowTimeStep, SkewBitUsesVolumeOverArea)
{
  const primitive_t rest{1.2, 0.0, 0.0, 0.0, 1.0e5};
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  fill([&](const double*) { return rest; });
  const double c = std::sqrt(1.4 * rest.p / rest.r), hx = 0.5 / g_world_size;
  zone_t* zone = zone_zone(0);
  zone->stack.cell[ZONE_CELL_X][0] += 0.4 * hx;
  zone_worker_t w = worker_on(zone, sys_);
  const zone_range_t first_cell{0, 1, 1};
  const zone_field_t dt = zone->stack.cell[ZONE_CELL_DT_FACTOR];
  ASSERT_EQ(sys_uns_cell_local_dt_mode0(&w, first_cell), 1);
  EXPECT_NEAR(dt[0], 0.2 * hx / c, 1e-13 * hx / c);
  const uns_cell_t& rec = zone->grid.uns.cell.data[0];
  auto* words = static_cast<std::uint64_t*>(zone->face_flags.data);
  for (std::uint32_t k = 0; k < rec.cell_face_count; ++k)
    words[zone->grid.uns.cell_face.data[rec.cell_face_first + k]] |= FACE_FLAG_SKEWED;
  ASSERT_EQ(sys_uns_cell_local_dt_mode0(&w, first_cell), 1);
  EXPECT_NEAR(dt[0], hx / c, 1e-13 * hx / c);
}

// The linear-residual norm sums |LINRES|^2 of the visited cells.
TEST_F(MeanFlowTimeStep, LinearResidualNormByHand)
{
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  zone_t* zone = zone_zone(0);
  kernel_array_set_t* set = zone_kernel_set_of(zone, sys_);
  // The residual set stands in for the linear residual here.
  set->t[ZONE_SET_LINRES] = set->t[ZONE_SET_RHS];
  const zone_set_view_t linres = view(zone, ZONE_SET_LINRES);
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  for (std::uint32_t c = 0; c < own; ++c)
    for (int k = 0; k < 5; ++k) linres.of(c)[k] = (k == 2 ? 3.0 : 0.0) + (k == 4 ? 4.0 * c : 0.0);
  set->linres_sum = 0.0;
  set->linres_count = 0;
  zone_worker_t w = worker_on(zone, sys_);
  ASSERT_EQ(sys_uns_cell_linear_residual_norm(&w, zone_range_t{0, own, 1}), 1);
  double want = 0.0;
  for (std::uint32_t c = 0; c < own; ++c) want += 9.0 + 16.0 * c * c;
  EXPECT_EQ(set->linres_sum, want);
  EXPECT_EQ(set->linres_count, own);
}

}  // namespace

namespace {

// The two-dimensional hook: with an axis switched off the explicit increment
// of that direction's momentum is exactly 0, the others are R ramp dt* / V;
// in three dimensions nothing changes.
class MeanFlowTwoDimensional : public MeanFlowRhs {
 protected:
  void TearDown() override
  {
    for (int a = 0; a < 3; ++a) g_axis_active.axis[a] = 1;
    MeanFlowRhs::TearDown();
  }
};

TEST_F(MeanFlowTwoDimensional, MissingMomentumIncrementIsExactlyZero)
{
  struct plane_case_t {
    int active[3];
    system_op_f form;
    int dropped;  // component of the missing momentum; -1: none
  };
  const plane_case_t cases[] = {
      {{1, 1, 1}, sys_uns_cell_scale_rhs_to_dq, -1},
      {{0, 1, 1}, sys_uns_cell_scale_rhs_to_dq_2d_yz, 1},
      {{1, 0, 1}, sys_uns_cell_scale_rhs_to_dq_2d_xz, 2},
      {{1, 1, 0}, sys_uns_cell_scale_rhs_to_dq_2d_xy, 3},
      {{0, 0, 1}, sys_uns_cell_scale_rhs_to_dq_2d_yz, 1},  // the first switched-off axis
  };
  ASSERT_EQ(sys_->dimension_hook, &sys_uns_compressible_fluid_mf_2d);
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  // A pressure varying along every axis gives every momentum a residual.
  fill([](const double* x) { return primitive_t{1.2, 30.0, 0.0, 0.0, 1.0e5 * (1.0 + 0.1 * x[0] + 0.2 * x[1] + 0.3 * x[2])}; });
  sys_->ramp_value = 0.7;
  for (const plane_case_t& c : cases) {
    SCOPED_TRACE(c.dropped);
    for (int a = 0; a < 3; ++a) g_axis_active.axis[a] = static_cast<std::int8_t>(c.active[a]);
    // The dual-time forms have their plane forms too.
    sys_->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ] = sys_uns_cell_scale_rhs_to_dq_dual;
    sys_->dimension_hook(sys_);
    EXPECT_EQ(sys_->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ], sys_uns_explicit_increment_in_dual_time(c.form));
    EXPECT_NE(sys_->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ], c.form);
    sys_->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ] = sys_uns_cell_scale_rhs_to_dq;
    sys_->dimension_hook(sys_);
    ASSERT_EQ(sys_->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ], c.form);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS), dq = view(zone, ZONE_SET_DQ);
      for (std::uint32_t cell = 0; cell < zone->grid.uns.build.idx_last_own; ++cell) {
        const double f = 0.7 * zone->stack.cell[ZONE_CELL_DT_FACTOR][cell] / zone->stack.cell[ZONE_CELL_VOLUME][cell];
        for (int k = 0; k < 5; ++k) {
          if (k == c.dropped) {
            EXPECT_NE(rhs.of(cell)[k], 0.0) << cell;
            EXPECT_EQ(dq.of(cell)[k], 0.0) << cell;
          } else {
            EXPECT_NEAR(dq.of(cell)[k], f * rhs.of(cell)[k], 1e-14 * std::fabs(f * rhs.of(cell)[k])) << cell << " k " << k;
          }
        }
      }
    }
  }
  // A system without an increment (frozen) keeps the no-op.
  g_axis_active.axis[2] = 0;
  sys_->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ] = SYSTEM_OP_NONE;
  sys_->dimension_hook(sys_);
  EXPECT_EQ(sys_->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ], SYSTEM_OP_NONE);
}

}  // namespace

namespace {

// Symmetry faces at second order (least squares, no limiter, linear field):
// the flux is the wall flux of the interior side reconstructed to the face,
// (0, p_f n, 0) with p_f the field's pressure at the face centroid, whichever
// cell of the face is the ghost; the selector keeps one kernel per side.
TEST_F(MeanFlowSecondOrder, SymmetryFaceCarriesTheReconstructedInteriorPressure)
{
  bc_get(2)->type = BC_SYMMETRY;  // ymin
  ASSERT_EQ(build(shape::tetra, 3, 3, 2), 1);
  fill(linear, true);
  int faces = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone, sys_);
    ASSERT_EQ(sys_uns_gradient_least_square_setup(&w), 1);
    ASSERT_EQ(sys_mf_pack_cells_inviscid(&w, 0, zone->grid.uns.build.idx_last_neig), 1);
    const zone_face_geometry_t g = zone_face_geometry(zone);
    auto* words = static_cast<std::uint64_t*>(zone->face_flags.data);
    for (std::uint32_t f = zone->grid.uns.faces.first_boundary; f < zone->nfaces; ++f) {
      if (!(words[f] & BCF_SYMMETRY)) continue;
      ++faces;
      const primitive_t e = linear(g.of(f) + ZONE_FACE_X);
      double* n = const_cast<double*>(g.of(f) + ZONE_FACE_NX);
      // The stored orientation, then the ghost made the face's first cell.
      for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        if (turn == 1) {
          std::swap(zone->stack.face_cell_0[f], zone->stack.face_cell_1[f]);
          words[f] ^= FACE_FLAG_GHOST_IS_CELL_1;
          for (int d = 0; d < 3; ++d) n[d] = -n[d];
        }
        const bool ghost_second = (words[f] & FACE_FLAG_GHOST_IS_CELL_1) != 0;
        const zone_kernel_f kernel = sys_->select.face[FPTR_FACE_RHS_CONV](&w, words[f]);
        ASSERT_EQ(kernel, ghost_second ? &sys_uns_flx_mf_conv_symmetry_ghost1_2nd
                                       : &sys_uns_flx_mf_conv_symmetry_ghost0_2nd);
        double F[5] = {1.0, 1.0, 1.0, 1.0, 1.0};
        double* const out = w.out_cell;
        w.out_cell = F;
        ASSERT_EQ(kernel(&w, f, 1), 1);
        w.out_cell = out;
        EXPECT_EQ(F[0], 0.0);
        EXPECT_EQ(F[4], 0.0);
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(F[1 + d], e.p * n[d], 1e-7) << d;
      }
    }
  }
  const int total = summed_over_ranks(faces);
  EXPECT_GT(total, 0);
}

}  // namespace

namespace {

// Isothermal no-slip nodes: the wall temperature where an isothermal no-slip
// ghost touches the node; where the node's bits come from an adiabatic
// no-slip wall meeting an isothermal slip wall (no cell carries both), the
// weighted mean of its other cells' temperatures, never 0/0.
TEST_F(MeanFlowNodeValues, IsothermalNodesWithAndWithoutAnIsothermalWallCell)
{
  struct wall_case_t {
    const char* what;
    std::int32_t ymin, zmin;
    bool ymin_T, zmin_T;
    double want_edge_T;  // 0: the flow's temperature
  };
  const wall_case_t cases[] = {
      {"isothermal no-slip", BC_EXTRAP, BC_NOSLIP_WALL, false, true, 500.0},
      {"adiabatic no-slip beside isothermal slip", BC_IMPERMEABLE_WALL, BC_NOSLIP_WALL, true, false, 0.0},
  };
  const double T_flow = kUniform.p / (kUniform.r * eos_get(0)->R);
  for (const wall_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    bc_get(2)->type = c.ymin;
    bc_get(4)->type = c.zmin;
    bc_get(2)->param.T = {500.0, c.ymin_T ? 1 : 0};
    bc_get(4)->param.T = {500.0, c.zmin_T ? 1 : 0};
    ASSERT_EQ(build(shape::tetra, 3, 2, 2), 1);
    fill([](const double*) { return kUniform; });
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, node_pass, nullptr), 1);
    const double want_T = c.want_edge_T > 0.0 ? c.want_edge_T : T_flow;
    int isothermal = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const std::uint32_t* flags = static_cast<const std::uint32_t*>(zone->node_flags.data);
      for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
        if ((flags[n] & (BCF_NOSLIP | BCF_T_GIVEN)) != (BCF_NOSLIP | BCF_T_GIVEN)) continue;
        ++isothermal;
        const double T = zone->stack.node[2][n], r = zone->stack.node[0][n];
        EXPECT_NEAR(T, want_T, 1e-11 * want_T) << n;
        EXPECT_NEAR(zone->stack.node[1][n], kUniform.p, 1e-9 * kUniform.p) << n;
        EXPECT_NEAR(r, kUniform.p / (eos_get(0)->R * want_T), 1e-12) << n;
        for (int k = 3; k < 6; ++k) EXPECT_EQ(zone->stack.node[k][n], 0.0) << n;
      }
    }
    const int total = summed_over_ranks(isothermal);
    EXPECT_GT(total, 0);
  }
}

}  // namespace

namespace {

// The cluster pass of the free stream binds the equation of state and only
// then lets the system store its reference values: with one cluster or two,
// they are the free stream's, never the equation of state's defaults.
class MeanFlowRhsClusters : public MeanFlowRhs, public testing::WithParamInterface<int> {};

TEST_P(MeanFlowRhsClusters, ReferenceValuesFollowTheBoundFreeStream)
{
  const bc_param_t saved = g_freestream;
  g_freestream.p = {5.0e4, 1};
  g_freestream.T = {250.0, 1};
  g_freestream.velocity_magnitude = {100.0, 1};
  ASSERT_EQ(build(shape::hexa, 1, 1, 1, GetParam()), 1);
  ASSERT_EQ(cluster_count(), static_cast<std::uint32_t>(GetParam()));
  const eos_t* eos = eos_get(0);
  const double r = 5.0e4 / (eos->R * 250.0), c = std::sqrt(eos->gamma * 5.0e4 / r);
  ASSERT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_initialize_freestream, nullptr), 1);
  EXPECT_NEAR(g_mf_reference.p, 5.0e4, 1e-8);
  EXPECT_NEAR(g_mf_reference.T, 250.0, 1e-10);
  EXPECT_NEAR(g_mf_reference.rho, r, 1e-12 * r);
  EXPECT_NEAR(g_mf_reference.c, c, 1e-10);
  EXPECT_NEAR(sys_->reference_scale[0], r, 1e-12 * r);
  EXPECT_NEAR(sys_->reference_scale[2], 5.0e4, 1e-8);
  EXPECT_NEAR(sys_->reference_scale[4], c, 1e-10);
  EXPECT_NEAR(g_mf_freestream_state[MF_STATE_R], r, 1e-12 * r);
  EXPECT_NEAR(g_mf_freestream_state[MF_STATE_U], 100.0, 1e-12);
  g_freestream = saved;
}

INSTANTIATE_TEST_SUITE_P(OneOrTwo, MeanFlowRhsClusters, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "_clusters"; });

}  // namespace

namespace {

// The second-order pack and reconstruction of the mean flow do not depend
// on the partition: one grid is read twice, its cells numbered so that the
// even split over the ranks cuts it once across z and once across x; both
// hold the same smooth field, and after the pack (with the halo exchanges of
// the march) every own cell of the first holds the gradients, limiter values
// and expanded state of the same cell of the second, every face with an own
// cell reconstructs the same two states, and a face that two ranks both
// reconstruct gets the same states on both. Explicit marches exchange the
// packed state; the single pass exchanges only the conserved state and lets
// the halo cells beside own cells compute their own.

// Per cell: gradients of r, u, v, w, p, T (slots 13 to 30), the five
// limiter values and the eight expanded values.
std::vector<std::uint32_t> cell_slots()
{
  std::vector<std::uint32_t> s;
  for (std::uint32_t k = ZONE_SLOT_GRAD_R; k < ZONE_SLOT_GRAD_P + 3; ++k) s.push_back(k);
  for (std::uint32_t k = 0; k < 5; ++k) s.push_back(ZONE_SLOT_LIMITER + k);
  for (std::uint32_t k = 0; k < 8; ++k) s.push_back(ZONE_SLOT_EXPANDED + k);
  return s;
}
constexpr int kStateValues = 9;

void smooth_field(const double* x, double* q)
{
  const double r = 1.2 + 0.1 * std::sin(3.0 * x[0]) * std::cos(2.0 * x[1]) + 0.05 * x[2] * x[2];
  const double u = 50.0 + 20.0 * std::sin(2.0 * x[1] + x[2]), v = -10.0 * std::cos(3.0 * x[0]), w = 5.0 * x[0] * x[1];
  const double p = 1.0e5 * (1.0 + 0.05 * std::sin(x[0] + 2.0 * x[1] + 3.0 * x[2]));
  q[0] = r, q[1] = r * u, q[2] = r * v, q[3] = r * w;
  q[4] = p / 0.4 + 0.5 * r * (u * u + v * v + w * w);
}

struct march_case_t {
  const char* what;
  int march;
};

class RankAgreement : public MeanFlowRhs, public testing::WithParamInterface<march_case_t> {
 protected:
  int order() const override { return 2; }
  // The system is declared under an explicit march (the constructor refuses
  // the implicit ones until their kernels exist); the march under test then
  // decides the halo layers and the kernels.
  void SetUp() override
  {
    MeanFlowRhs::SetUp();
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    fv.ndesignations = 2;
    fv.designations[0] = EXCHANGE_MAP_CELLS;
    fv.designations[1] = EXCHANGE_MAP_FACE_NEIGHBOURS;
    fv.designations[2] = EXCHANGE_MAP_KINDS;
    sys_->reference_scale[0] = 1.2;
    sys_->reference_scale[2] = 1.0e5;
    sys_->reference_scale[4] = 340.0;
    sys_->reference_length = 1.0;
    g_time_march = static_cast<time_march_e>(GetParam().march);
  }
  void TearDown() override
  {
    solver_exchange_free();
    solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FV];
    std::free(x.index[0]);
    x.index[0] = nullptr;
    x.count[0] = 0;
    MeanFlowRhs::TearDown();
  }

  // Own cells from the field; then the exchanges and the pack of the march.
  int stage()
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys_), 5, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) smooth_field(g.of(c) + ZONE_CELL_X, q.of(c));
    }
    if (!solver_send_sync()) return 0;
    if (!solver_exchange_run(solver_exchange_q, EXCHANGE_MAP_CELLS)) return 0;
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr)) return 0;
    if (system_time_march_is_petsc_single_pass(g_time_march)) return 1;
    return solver_exchange_run(solver_exchange_packed, EXCHANGE_MAP_CELLS);
  }

  // Both clusters declared, then read and given their geometry once.
  int read_both() { return read_clusters({{"across_z", dir_ + "/across_z"}, {"across_x", dir_ + "/across_x"}}); }

};

// The grid with its cells sorted by centroid x first (then y, z), so that
// an even split cuts it across x.
grid_fixture::mesh_t sorted_along_x(const grid_fixture::mesh_t& m)
{
  std::vector<std::array<double, 4>> keys;
  for (std::size_t c = 0; c < m.cells.size(); ++c) {
    std::array<double, 4> k{0.0, 0.0, 0.0, static_cast<double>(c)};
    for (std::uint32_t n : m.cells[c])
      for (int a = 0; a < 3; ++a) k[a] += std::round(m.nodes[n][a] * 1e6) / 8.0;
    keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end());
  grid_fixture::mesh_t out;
  out.nodes = m.nodes;
  for (const auto& k : keys) out.cells.push_back(m.cells[static_cast<std::size_t>(k[3])]);
  return out;
}

// A position as an exact key (the two grids share their node coordinates,
// so centroids agree to rounding).
using key_t = std::array<long long, 3>;
key_t key_of(const double* x)
{
  return {std::llround(x[0] * 1e9), std::llround(x[1] * 1e9), std::llround(x[2] * 1e9)};
}

std::vector<double> face_values(zone_worker_t* w, std::uint32_t f)
{
  flx_mf_state_t L, R;
  sys_mf_face_states(w, f, &L, &R);
  const double* l = &L.r;
  const double* r = &R.r;
  std::vector<double> v(l, l + kStateValues);
  v.insert(v.end(), r, r + kStateValues);
  return v;
}

// Every rank's records, on every rank.
std::vector<double> all_gathered(const std::vector<double>& mine)
{
  int n = static_cast<int>(mine.size());
  std::vector<int> counts(static_cast<std::size_t>(g_world_size)), starts(counts.size());
  MPI_Allgather(&n, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD);
  int total = 0;
  for (std::size_t r = 0; r < counts.size(); ++r) starts[r] = total, total += counts[r];
  std::vector<double> all(static_cast<std::size_t>(total));
  MPI_Allgatherv(mine.data(), n, MPI_DOUBLE, all.data(), counts.data(), starts.data(), MPI_DOUBLE, MPI_COMM_WORLD);
  return all;
}


bool close(double a, double b, double scale = 0.0) { return std::fabs(a - b) <= 1e-11 * (1.0 + std::fmax(scale, std::fabs(b))); }

// The size of a stored slot's rounding: a gradient carries the rounding of
// its variable over a cell width (r ~ 1, u ~ 100, p ~ 1e5, T ~ 300, widths
// ~ 0.2); limiter values and expanded values their own size.
double scale_of(std::uint32_t slot)
{
  if (slot >= ZONE_SLOT_GRAD_R && slot < ZONE_SLOT_GRAD_U) return 10.0;
  if (slot >= ZONE_SLOT_GRAD_U && slot < ZONE_SLOT_GRAD_P) return 1.0e3;
  if (slot >= ZONE_SLOT_GRAD_P && slot < ZONE_SLOT_GRAD_T) return 1.0e6;
  if (slot >= ZONE_SLOT_GRAD_T && slot < ZONE_SLOT_GRAD_T + 3) return 1.0e4;
  return 0.0;
}

// A cluster's records on this rank: per own cell its centroid and the
// values of `slots`; per interior face with an own cell its centroid, the
// centroid of its first cell and its two reconstructed states.
struct records_t {
  std::vector<double> cells, faces;
};

records_t records_of(system_t* sys, std::uint32_t cluster, const std::vector<std::uint32_t>& slots)
{
  records_t out;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (zone->cluster != cluster) continue;
    zone_worker_t w = worker_on(zone, sys);
    const zone_cell_geometry_t cg = zone_cell_geometry(zone);
    const zone_face_geometry_t fg = zone_face_geometry(zone);
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    for (std::uint32_t c = 0; c < own; ++c) {
      out.cells.insert(out.cells.end(), cg.of(c) + ZONE_CELL_X, cg.of(c) + ZONE_CELL_X + 3);
      for (std::uint32_t slot : slots) out.cells.push_back(zone->stack.cell[slot][c]);
    }
    for (std::uint32_t f = 0; f < zone->grid.uns.faces.first_boundary; ++f) {
      const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
      if (a >= own && b >= own) continue;
      out.faces.insert(out.faces.end(), fg.of(f) + ZONE_FACE_X, fg.of(f) + ZONE_FACE_X + 3);
      out.faces.insert(out.faces.end(), cg.of(a) + ZONE_CELL_X, cg.of(a) + ZONE_CELL_X + 3);
      const std::vector<double> v = face_values(&w, f);
      out.faces.insert(out.faces.end(), v.begin(), v.end());
    }
  }
  return out;
}

// Two records of one face (first-cell centroid, then both states): the same
// states, sides swapped when the faces point opposite ways.
void expect_same_face(const std::vector<double>& mine, const std::vector<double>& want, const char* what)
{
  const bool turned = key_of(&mine[0]) != key_of(&want[0]);
  for (int k = 0; k < 2 * kStateValues; ++k) {
    const double w = want[3 + (turned ? (k + kStateValues) % (2 * kStateValues) : k)];
    EXPECT_TRUE(close(mine[3 + k], w)) << what << " at " << mine[0] << ", " << mine[1] << ", " << mine[2] << " value "
                                       << k << ": " << mine[3 + k] << " vs " << w;
  }
}

TEST_P(RankAgreement, PackAndReconstructionIndependentOfThePartition)
{
  const std::vector<std::uint32_t> slots = cell_slots();
  const std::size_t width = slots.size();
  const std::size_t cell_record = 3 + width, face_record = 6 + 2 * kStateValues;
  for (shape kind : {shape::hexa, shape::tetra}) {
    SCOPED_TRACE(kind == shape::hexa ? "hexa" : "tetra");
    TearDown();
    SetUp();
    const grid_fixture::mesh_t mesh = grid_fixture::make_box(4, 4, 4, kind, {1.0, 0.8, 0.6});
    const grid_fixture::written_t written = zone_env::write_shared(dir_ + "/across_z", mesh, g_world_size);
    zone_env::write_shared(dir_ + "/across_x", sorted_along_x(mesh), g_world_size);
    ASSERT_EQ(read_both(), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr), 1);
    ASSERT_EQ(stage(), 1);

    // The second grid's records from every rank, by position.
    const records_t x = records_of(sys_, 1, slots);
    std::map<key_t, std::vector<double>> cells, faces;
    const std::vector<double> all_cells = all_gathered(x.cells), all_faces = all_gathered(x.faces);
    for (std::size_t at = 0; at + cell_record <= all_cells.size(); at += cell_record)
      cells[key_of(&all_cells[at])] = std::vector<double>(all_cells.begin() + static_cast<long>(at + 3),
                                                          all_cells.begin() + static_cast<long>(at + cell_record));
    int twice = 0;
    for (std::size_t at = 0; at + face_record <= all_faces.size(); at += face_record) {
      std::vector<double> v(all_faces.begin() + static_cast<long>(at + 3), all_faces.begin() + static_cast<long>(at + face_record));
      const auto [it, fresh] = faces.emplace(key_of(&all_faces[at]), v);
      if (fresh) continue;
      // A partition face, reconstructed by both its ranks: the same states.
      ++twice;
      expect_same_face(v, it->second, "partition face");
    }
    ASSERT_EQ(cells.size(), written.ncells);
    if (g_world_size > 1) EXPECT_GT(twice, 0);

    // The first grid's against them.
    const records_t z = records_of(sys_, 0, slots);
    for (std::size_t at = 0; at + cell_record <= z.cells.size(); at += cell_record) {
      const auto it = cells.find(key_of(&z.cells[at]));
      ASSERT_NE(it, cells.end());
      for (std::size_t k = 0; k < width; ++k)
        EXPECT_TRUE(close(z.cells[at + 3 + k], it->second[k], scale_of(slots[k])))
            << "cell at " << z.cells[at] << ", " << z.cells[at + 1] << ", " << z.cells[at + 2] << " slot " << slots[k]
            << ": " << z.cells[at + 3 + k] << " vs " << it->second[k];
    }
    for (std::size_t at = 0; at + face_record <= z.faces.size(); at += face_record) {
      const auto it = faces.find(key_of(&z.faces[at]));
      ASSERT_NE(it, faces.end());
      expect_same_face(std::vector<double>(z.faces.begin() + static_cast<long>(at + 3),
                                           z.faces.begin() + static_cast<long>(at + face_record)),
                       it->second, "face");
    }
    const int cells_checked = static_cast<int>(z.cells.size() / cell_record);
    const int faces_checked = static_cast<int>(z.faces.size() / face_record);
    int counts[2] = {cells_checked, faces_checked};
    MPI_Allreduce(MPI_IN_PLACE, counts, 2, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_EQ(counts[0], static_cast<int>(written.ncells));
    EXPECT_GT(counts[1], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Marches, RankAgreement,
                         testing::Values(march_case_t{"explicit", TIME_MARCH_EXPLICIT_EULER},
                                         march_case_t{"single pass", TIME_MARCH_IMPLICIT_SP_PETSC}),
                         [](const testing::TestParamInfo<march_case_t>& i) {
                           return i.param.march == TIME_MARCH_EXPLICIT_EULER ? "explicit" : "single_pass";
                         });

}  // namespace
