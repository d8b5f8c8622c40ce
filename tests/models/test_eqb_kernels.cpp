// The stage kernels of the equilibrium-gas system on converted grids, on 1,
// 2 and 4 ranks, against exact properties:
// - second order with the limiter "none": linear fields of r, epsilon and
//   the velocity give their exact values at every interior face centroid;
// - second order with Green-Gauss (by nodes, by cells) and venka: on the
//   system's own storage (inviscid and viscous) the pack step takes the
//   fused kernel and gives the two table kernels' numbers bit for bit;
// - a cell outside the gas's tables fails the residual pass on every rank
//   (message 68 where it lies) whichever rank holds it;
// - axisymmetric gas at rest: the source balances the radial faces'
//   pressures (inviscid and laminar);
// - a viscous ghost's gradients mirror the interior's about the two-cell
//   normal gradient: for a linear field the normal component stays, the
//   tangential one is reversed;
// - a node of an isothermal wall takes exactly the wall temperature;
// - the positivity check: a density of exactly 0 fails with "density", and
//   a rank prints at most 49 such reports per pass.
#include <gtest/gtest.h>
#include <mpi.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/solver_state.h"
#include "gas/hype_table.h"
#include "grid/cluster.h"
#include "mf_viscous_fixture.h"
#include "models/sys_eqb_conv.h"
#include "models/sys_eqb_kernels.h"
#include "models/sys_eqb_positivity.h"
#include "support/eqb_gas.h"
#include "system/cluster_pass.h"
#include "system/phys_table.h"
#include "system/sys_eqb_slots.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_limiter.h"
#include "system/sys_uns_reconstruction.h"
#include "zone/zone_sweep.h"

namespace {

using grid_fixture::point_t;
using grid_fixture::shape;
using mf_viscous::primitive_t;

constexpr double kP = 1.0e5;

class EqbKernels : public mf_viscous::Fixture {
 public:
  void SetUp() override
  {
    model_ = mf_viscous::model_e::equilibrium;
    Fixture::SetUp();
  }
};

// ---- reconstruction -------------------------------------------------------------------

TEST_F(EqbKernels, LimiterNoneReconstructsLinearFieldsExactly)
{
  g_spatial_order = 2;
  ASSERT_EQ(declare({"-limiter", "none", "-cell.gradient", "least.square.1"}, false), 1);
  ASSERT_EQ(build(shape::hexa, 4, 3, 3, {1, 1, 1}, [](const point_t& p) {
              return point_t{p[0] + 0.2 * p[1], p[1] + 0.1 * p[2], p[2] + 0.15 * p[0]};
            }),
            1);
  const eos_t* eos = eos_get(0);
  // r, u and T linear; epsilon = cv T linear for the perfect gas.
  const auto r_of = [](const double* x) { return 1.0 + 0.2 * x[0] - 0.1 * x[1] + 0.05 * x[2]; };
  const auto u_of = [](const double* x) { return 50.0 + 20.0 * x[1] - 10.0 * x[2]; };
  const auto T_of = [](const double* x) { return 300.0 + 40.0 * x[0] + 15.0 * x[2]; };
  fill([&](const double* x) { return primitive_t{r_of(x), u_of(x), 5.0, -3.0, r_of(x) * eos->R * T_of(x)}; });
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_worker_t w = worker_on(zone_zone(z));
    ASSERT_EQ(sys_uns_gradient_least_square_setup(&w), 1);
    ASSERT_EQ(sys_eqb_pack_inviscid(&w, 0, zone_zone(z)->grid.uns.build.idx_last_neig), 1);
  }
  int checked = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    const zone_face_geometry_t g = zone_face_geometry(zone);
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    for (std::uint32_t f = 0; f < zone->grid.uns.faces.first_boundary; ++f) {
      if (zone->stack.face_cell_0[f] >= own || zone->stack.face_cell_1[f] >= own) continue;
      flx_mf_state_t L, R;
      ASSERT_EQ(sys_eqb_face_states(&w, f, &L, &R), 1);
      const double* x = g.of(f) + ZONE_FACE_X;
      const double epsilon = eos->R * T_of(x) / (eos->gamma - 1.0);
      for (const flx_mf_state_t* s : {&L, &R}) {
        EXPECT_NEAR(s->r, r_of(x), 1e-12) << "face " << f;
        EXPECT_NEAR(s->u, u_of(x), 1e-10) << "face " << f;
        EXPECT_NEAR(s->E - 0.5 * (s->u * s->u + s->v * s->v + s->w * s->w), epsilon, 1e-9 * epsilon) << "face " << f;
        EXPECT_NEAR(s->T, T_of(x), 1e-9 * T_of(x)) << "face " << f;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

// The reconstructed variables r, epsilon, u, v, w (then T) of
// sys_eqb_kernels.h, by the slot map.
constexpr std::uint32_t kValues[6] = {ZONE_SLOT_R, ZONE_SLOT_EPSILON, ZONE_SLOT_U,
                                      ZONE_SLOT_V, ZONE_SLOT_W,       ZONE_SLOT_T};
constexpr std::uint32_t kNodes[6] = {ZONE_NODE_R, ZONE_NODE_EPSILON, ZONE_NODE_U,
                                     ZONE_NODE_V, ZONE_NODE_W,       ZONE_NODE_T};
constexpr std::uint32_t kGradients[6] = {ZONE_SLOT_GRAD_R, ZONE_SLOT_GRAD_EPSILON, ZONE_SLOT_GRAD_U,
                                         ZONE_SLOT_GRAD_V, ZONE_SLOT_GRAD_W,       ZONE_SLOT_GRAD_T};
constexpr std::uint32_t kPhi[5] = {ZONE_SLOT_LIMITER, ZONE_SLOT_LIMITER + 4, ZONE_SLOT_LIMITER + 1,
                                   ZONE_SLOT_LIMITER + 2, ZONE_SLOT_LIMITER + 3};

// Stale gradients and limiter values that a missed store would leave.
void poison_reconstruction(zone_t* zone, std::uint32_t n)
{
  for (std::uint32_t c = 0; c < zone->ncells; ++c)
    for (std::uint32_t k = 0; k < n; ++k) {
      if (k < 5) zone->stack.cell[kPhi[k]][c] = -7.0;
      for (std::uint32_t d = 0; d < 3; ++d) zone->stack.cell[kGradients[k] + d][c] = -7.0;
    }
}

// The gradients (of n variables) and limiter values of the cells [0, count).
std::vector<std::uint64_t> reconstruction_bits(const zone_t* zone, std::uint32_t count, std::uint32_t n)
{
  std::vector<std::uint64_t> out;
  for (std::uint32_t c = 0; c < count; ++c)
    for (std::uint32_t k = 0; k < n; ++k) {
      if (k < 5) out.push_back(std::bit_cast<std::uint64_t>(zone->stack.cell[kPhi[k]][c]));
      for (std::uint32_t d = 0; d < 3; ++d)
        out.push_back(std::bit_cast<std::uint64_t>(zone->stack.cell[kGradients[k] + d][c]));
    }
  return out;
}

// The pack steps on the system's own storage against the gradient kernel
// (of all the variables) and then the limiter kernel.
TEST_F(EqbKernels, GreenGaussVenkaPackTakesTheFusedKernelWithTheTableKernelsNumbers)
{
  g_spatial_order = 2;
  for (const bool viscous : {false, true})
    for (const char* gradient : {"green.gauss.node", "green.gauss.cell"})
      for (const char* limiter : {"venka.3d", "venka.2d"}) {
        SCOPED_TRACE(std::string(viscous ? "viscous, " : "inviscid, ") + gradient + ", " + limiter);
        TearDown();
        SetUp();
        g_spatial_order = 2;
        const eos_t* eos = eos_get(0);  // the set-up's own (the last one's is released)
        ASSERT_EQ(declare({"-limiter", limiter, "-cell.gradient", gradient, "-face.gradient", "thin.layer"}, viscous),
                  1);
        ASSERT_EQ(build(shape::tetra, 3, 2, 2, {1, 1, 1}, [](const point_t& p) {
                    return point_t{p[0] + 0.2 * p[1], p[1] + 0.1 * p[2] * p[2], p[2] + 0.15 * p[0]};
                  }),
                  1);
        // A smooth field with a step: limited and unlimited cells.
        fill([&](const double* x) {
          const double r = (x[0] < 0.5 ? 1.2 : 0.4) * (1.0 + 0.1 * std::sin(3.0 * x[1] + x[2]));
          const double T = 300.0 + 40.0 * std::cos(2.0 * x[0] - x[2]);
          return primitive_t{r, 50.0 + 20.0 * x[1] * x[1], 5.0 - 3.0 * x[2], -3.0 + x[0], r * eos->R * T};
        });
        const std::uint32_t n = viscous ? 6 : 5;
        const double* ref = sys_->reference_scale;
        const double scale[5] = {ref[0], ref[1], ref[4], ref[4], ref[4]};
        const gradient_list_t gradients{n, kValues, kNodes, kGradients};
        const gradient_list_t fused_gradients{5, kValues, kNodes, kGradients};
        const limiter_list_t list{5, kValues, kGradients, kPhi, &sys_->limiter, scale, sys_->reference_length,
                                  ZONE_SLOT_P};
        const gradient_kernel_f gradient_kernel = g_gradient_table[GRADIENT_METHODS + sys_->cell_gradient];
        const limiter_kernel_f limiter_kernel = g_limiter_table_stack[sys_->limiter.kind];
        const reconstruction_pair_t pair =
            sys_uns_reconstruction_pair(gradient_kernel, limiter_kernel, reconstruction_layout_e::equilibrium_gas);
        int limited = 0;
        for (std::uint32_t z = 0; z < zone_count(); ++z) {
          zone_t* zone = zone_zone(z);
          zone_worker_t w = worker_on(zone);
          const std::uint32_t cells = zone->grid.uns.build.idx_last_neig;
          EXPECT_TRUE(sys_uns_reconstruction_fuses(&w, pair, fused_gradients, list));
          poison_reconstruction(zone, n);
          ASSERT_EQ(viscous ? sys_eqb_pack_viscous(&w, 0, cells) : sys_eqb_pack_inviscid(&w, 0, cells), 1);
          const std::vector<std::uint64_t> packed = reconstruction_bits(zone, cells, n);
          for (std::uint32_t c = 0; c < cells; ++c)
            for (std::uint32_t k = 0; k < 5; ++k) limited += zone->stack.cell[kPhi[k]][c] < 1.0;
          poison_reconstruction(zone, n);
          ASSERT_EQ(gradient_kernel(&w, {0, cells, 1}, gradients) && limiter_kernel(&w, {0, cells, 1}, list), 1);
          const std::vector<std::uint64_t> two = reconstruction_bits(zone, cells, n);
          ASSERT_EQ(packed.size(), two.size());
          int differ = 0;
          for (std::size_t i = 0; i < packed.size(); ++i) differ += packed[i] != two[i];
          EXPECT_EQ(differ, 0) << "rank " << g_world_rank << " zone " << z;
        }
        MPI_Allreduce(MPI_IN_PLACE, &limited, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
        EXPECT_GT(limited, 0);
      }
}

// One cell far outside the tables, on the last rank: its faces' states leave
// the (density, internal energy) table and the residual pass fails on every
// rank.
TEST_F(EqbKernels, ACellOutsideTheTablesFailsTheResidualPassOnEveryRank)
{
  hype_table_init();
  hype_link_init();
  eqb_gas::grid_t grid;
  grid.n = 41;
  ASSERT_GE(eqb_gas::declare_table_gas(grid), 0);
  g_spatial_order = 2;
  ASSERT_EQ(declare({"-limiter", "none", "-cell.gradient", "green.gauss.cell"}, false), 1);
  ASSERT_EQ(build(shape::hexa, 3, 2, 2), 1);
  const double r = kP / (eos_get(0)->R * 300.0);
  fill([&](const double*) { return primitive_t{r, 10.0, 0.0, 0.0, kP}; });
  if (g_world_rank == g_world_size - 1) {
    zone_t* zone = zone_zone(0);
    view(zone, ZONE_SET_Q).of(0)[0] *= 1e4;  // a density no table holds
  }
  g_eos_index = static_cast<std::int32_t>(eos_get_by_name("tab")->index);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  if (g_world_rank == g_world_size - 1)
    EXPECT_NE(err.find("value of density exceeded mcg table bounds"), std::string::npos) << err;
  else
    EXPECT_EQ(err.find("exceeded mcg table bounds"), std::string::npos) << err;
  g_eos_index = 0;
  hype_table_dealloc();
  hype_link_dealloc();
}

// ---- cells ---------------------------------------------------------------------------

point_t lifted(const point_t& p) { return {p[0], p[1], p[2] + 1.0}; }

TEST_F(EqbKernels, AxisymmetricGasAtRestBalancesOnlyWithTheSource)
{
  for (bool viscous : {false, true}) {
    SCOPED_TRACE(viscous ? "laminar" : "inviscid");
    TearDown();
    SetUp();
    g_axisymmetric = 1;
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
          const double V = g.of(c)[ZONE_CELL_VOLUME];
          const double want[5] = {0.0, 0.0, 0.0, source ? 0.0 : -kP * V, 0.0};
          for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(rhs.of(c)[k], want[k], 1e-11 * kP * V) << "cell " << c << " k " << k << " source " << source;
        }
      }
    }
  }
}

// A linear field q = a . x: the ghost of a wall face whose centres lie along
// its normal takes grad q_g = 2 (a . n) n - a.
TEST_F(EqbKernels, ViscousGhostGradientsMirrorTheInteriorOnes)
{
  ASSERT_EQ(declare({"-face.gradient", "thin.layer", "-cell.gradient", "green.gauss.cell"}, true), 1);
  ASSERT_EQ(build(shape::hexa, 3, 3, 3), 1);
  const double a[3] = {30.0, -20.0, 10.0};
  const eos_t* eos = eos_get(0);
  fill([&](const double* x) {
    const double T = 300.0 + a[0] * x[0] + a[1] * x[1] + a[2] * x[2];
    return primitive_t{kP / (eos->R * T), 0.0, 0.0, 0.0, kP};
  });
  pack_gradients();
  int checked = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    const std::uint32_t ghosts = zone->grid.uns.build.idx_last_neig;
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    ASSERT_EQ(sys_eqb_pack_ghost_viscous(&w, ghosts, zone->ncells - ghosts), 1);
    const zone_face_geometry_t fg = zone_face_geometry(zone);
    for (std::uint32_t f = zone->grid.uns.faces.first_boundary; f < zone->nfaces; ++f) {
      const std::uint32_t g = zone->stack.face_cell_1[f];
      // A halo cell's own gradient lacks its far neighbours: its ghosts are
      // checked on the rank that owns it.
      if (g < ghosts || zone->stack.face_cell_0[f] >= own) continue;
      const double* n = fg.of(f) + ZONE_FACE_NX;
      const double an = a[0] * n[0] + a[1] * n[1] + a[2] * n[2];
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(zone->stack.cell[ZONE_SLOT_GRAD_T + k][g], 2.0 * an * n[k] - a[k], 1e-9) << "ghost " << g;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

// A node of an isothermal no-slip wall: exactly the mean of the wall
// temperatures of its ghosts, whatever their distances; the velocity 0.
TEST_F(EqbKernels, IsothermalWallNodesTakeTheWallTemperature)
{
  const double T_w = 321.0;
  bc_t* wall = bc_get(4);  // "zmin"
  wall->type = BC_NOSLIP_WALL;
  wall->param.T = {T_w, 1};
  ASSERT_EQ(declare({"-face.gradient", "diamond"}, true), 1);
  ASSERT_EQ(build(shape::hexa, 2, 2, 3), 1);
  ASSERT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_init_states, nullptr), 1);
  fill([](const double* x) { return primitive_t{1.1, 30.0 * x[2], 0.0, 0.0, kP}; });
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr), 1);
  int checked = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
      if (std::fabs(zone_node_xyz(zone, n)[2]) > 1e-12) continue;
      EXPECT_EQ(zone->stack.node[ZONE_NODE_T][n], T_w) << "node " << n;
      EXPECT_EQ(zone->stack.node[ZONE_NODE_U][n], 0.0) << "node " << n;
      const eos_t* eos = eos_get(0);
      EXPECT_EQ(zone->stack.node[ZONE_NODE_EPSILON][n], eos->epsilon_pT(eos, zone->stack.node[ZONE_NODE_P][n], T_w));
      ++checked;
    }
  }
  int everywhere = 0;
  MPI_Allreduce(&checked, &everywhere, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  EXPECT_GT(everywhere, 0);
}

// Every own cell's increment would bring its density to exactly 0: every
// cell fails with "density", and a rank prints 49 reports at most.
TEST_F(EqbKernels, PositivityFailsAZeroDensityAndLimitsItsReports)
{
  ASSERT_EQ(declare({}, false), 1);
  ASSERT_EQ(build(shape::hexa, 6, 5, 4), 1);
  fill([](const double*) { return primitive_t{1.1, 30.0, 0.0, 0.0, kP}; });
  march_stage_t stage{};
  stage.c1 = 1.0;
  stage.c3 = 1.0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = view(zone, ZONE_SET_Q), dq = view(zone, ZONE_SET_DQ);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      for (int k = 0; k < 5; ++k) dq.of(c)[k] = 0.0;
      dq.of(c)[0] = -q.of(c)[0];
    }
  }
  g_solver.report.positivity_reports = 0;
  testing::internal::CaptureStderr();
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    w.stage = &stage;
    EXPECT_EQ(sys_uns_compressible_fluid_eqb_positivity(&w, {0, zone->grid.uns.build.idx_last_own, 1}), 0);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  std::size_t reports = 0;
  for (std::size_t at = err.find("non physical         density (positivity check): +0.00000000000000e+00");
       at != std::string::npos; at = err.find("non physical         density (positivity check)", at + 1))
    ++reports;
  EXPECT_EQ(reports, 49u) << err.substr(0, 400);
}

}  // namespace
