// A flow and its k-omega system take the pack's windows together: in every
// window the flow's kernels of a role run before the turbulence's, which
// read the flow's density, viscosity and velocity gradients of the same
// cells. A stream sheared over a no-slip wall, with k and omega varied along
// every axis, run time-accurately (explicit.rk3, second order, Green-Gauss
// gradients with the Venkatakrishnan limiter) ends bit for bit as the run
// whose zones keep the whole-zone pack and whole passes, for TNT and SST,
// on hexahedra and tetrahedra. Its packed gradients and limiter values of k
// and omega (the fused Green-Gauss and venka kernel of the pair, in the
// pack's windows) are those the two table kernels give, and its node values
// the inverse-distance means of the cells, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/system_list.h"
#include "kw_whole_run.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "system/sys_uns_reconstruction.h"
#include "turbulence/trb_kw_kernels.h"
#include "zone/zone_pack_windows.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace {

using namespace kw_run;

constexpr std::uint32_t kWall = 4;  // the box's zmin patch

struct field_t {
  double rho, u, v, w, k, omega;
};
field_t varied(const double* x)
{
  const double rho = kP / (kR * kT) * (1.0 + 0.05 * std::sin(3.0 * x[0]) * std::cos(2.0 * x[1]));
  const double k = 37.5 * (1.0 + 0.5 * std::sin(2.0 * x[0] + 1.0) * std::cos(3.0 * x[1]) + x[2]);
  // omega low enough that the SST limit of the eddy viscosity (the strain
  // rate of the flow's velocity gradients) holds in some cells.
  const double omega = 300.0 * (1.0 + 0.3 * std::cos(4.0 * x[0] * x[2]) + 0.5 * x[1]);
  return {rho, 60.0 * (0.3 + x[2] / 0.4), 10.0 * std::sin(2.0 * x[0]), 0.0, k, omega};
}

struct pair_result_t {
  int status = 0;
  bool windowed = false;      // some zone's pack ran in windows
  std::vector<double> state;  // every own cell's flow and turbulence state, zone by zone
};

class KOmegaWindows : public KOmegaRun {
 protected:
  KOmegaWindows() : KOmegaRun("kw-windows") {}

  pair_result_t run(const model_t& m, grid_fixture::shape cells, bool whole_zone)
  {
    pair_result_t r;
    setting_t at;
    at.u = {60.0, 0.0, 0.0};
    at.boundary = BC_EXTRAP;
    at.patches = {{kWall, BC_NOSLIP_WALL}};
    at.mesh = grid_fixture::make_box(8, 5, 4, cells, {1.0, 0.7, 0.4});
    at.flow_words = "-limiter venka.3d";
    at.turbulence_words = "-limiter venka.3d";
    const int setup = set_up(m, 5, 5e-6, at);
    system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
    system_t* trb = system_get(PARALLEL_SOLVER_FV, 1);
    if (!flow || !trb) return r;
    // The plans were made at the set-up: the whole-zone run drops them.
    if (whole_zone) {
      for (system_t* s : {flow, trb}) {
        s->select.whole_zone_pack = true;
        s->select.stage_cells_windowed = nullptr;
      }
      for (std::uint32_t z = 0; z < zone_count(); ++z) zone_pack_windows_release(zone_zone(z));
    }
    for (std::uint32_t z = 0; z < zone_count(); ++z) r.windowed = r.windowed || zone_zone(z)->pack_windows;
    fill_cells(flow, trb, varied, true);
    r.status = solver_finite_volume_loop(setup);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, flow), 5, ZONE_SET_Q);
      const zone_set_view_t t = zone_set_view_of(zone, zone_kernel_set_of(zone, trb), 2, ZONE_SET_Q);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        r.state.insert(r.state.end(), q.of(c), q.of(c) + 5);
        r.state.insert(r.state.end(), t.of(c), t.of(c) + 2);
      }
    }
    return r;
  }
};

// The own cells' gradients and limiter values of k and omega, zone by zone.
std::vector<double> reconstruction_of_own_cells()
{
  std::vector<double> out;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      for (std::uint32_t slot = ZONE_SLOT_GRAD_K; slot < ZONE_SLOT_GRAD_K + 6; ++slot)
        out.push_back(zone->stack.cell[slot][c]);
      for (std::uint32_t e = 0; e < 2; ++e) out.push_back(zone->stack.cell[ZONE_SLOT_TRB_LIMITER + e][c]);
    }
  }
  return out;
}

// Nodes off the wall whose packed k or omega is not the inverse-distance
// mean of the cells around them, 1 / |x_n - x_c| each, in any bit.
int node_means_missed()
{
  int missed = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    const zone_cell_geometry_t centroids = zone_cell_geometry(zone);
    for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
      const double* xn = zone_node_xyz(zone, n);
      if (!(xn[2] > 1e-9)) continue;  // the wall's nodes take the wall's values
      const uns_node_t& rec = zone->grid.uns.node.data[n];
      double W = 0.0, K = 0.0, O = 0.0;
      for (std::uint32_t i = 0; i < rec.node_cell_count; ++i) {
        const std::uint32_t c = zone->grid.uns.node_cell.data[rec.node_cell_first + i];
        const double* xc = centroids.of(c) + ZONE_CELL_X;
        const double w =
            1.0 / std::sqrt((xn[0] - xc[0]) * (xn[0] - xc[0]) + (xn[1] - xc[1]) * (xn[1] - xc[1]) +
                            (xn[2] - xc[2]) * (xn[2] - xc[2]));
        W += w;
        K += w * zone->stack.cell[ZONE_SLOT_K][c];
        O += w * zone->stack.cell[ZONE_SLOT_OMEGA][c];
      }
      if (zone->stack.node[ZONE_NODE_K][n] != K / W || zone->stack.node[ZONE_NODE_OMEGA][n] != O / W) ++missed;
    }
  }
  return missed;
}

TEST_F(KOmegaWindows, ThePackGivesTheNumbersOfTheTwoKernels)
{
  constexpr std::uint32_t kValues[2] = {ZONE_SLOT_K, ZONE_SLOT_OMEGA};
  constexpr std::uint32_t kNodes[2] = {ZONE_NODE_K, ZONE_NODE_OMEGA};
  constexpr std::uint32_t kGradients[2] = {ZONE_SLOT_GRAD_K, ZONE_SLOT_GRAD_OMEGA};
  constexpr std::uint32_t kPhi[2] = {ZONE_SLOT_TRB_LIMITER, ZONE_SLOT_TRB_LIMITER + 1};
  for (const grid_fixture::shape cells : {grid_fixture::shape::hexa, grid_fixture::shape::tetra}) {
    SCOPED_TRACE(cells == grid_fixture::shape::hexa ? "hexahedra" : "tetrahedra");
    const pair_result_t windows = run(kModels[1], cells, false);
    ASSERT_EQ(windows.status, 1);
    EXPECT_TRUE(windows.windowed);
    // The pack of the last state, then the two kernels over the own cells
    // and the bound of the face values.
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr), 1);
    const std::vector<double> packed = reconstruction_of_own_cells();
    EXPECT_EQ(node_means_missed(), 0);
    system_t* trb = system_get(PARALLEL_SOLVER_FV, 1);
    ASSERT_NE(trb, nullptr);
    const gradient_list_t gradients{2, kValues, kNodes, kGradients};
    const limiter_list_t limited{2,   kValues, kGradients, kPhi, &trb->limiter, trb->reference_scale,
                                 trb->reference_length, ZONE_SLOT_P};
    const gradient_kernel_f gradient = g_gradient_table[GRADIENT_METHODS + trb->cell_gradient % GRADIENT_METHODS];
    const limiter_kernel_f limiter = g_limiter_table_stack[trb->limiter.kind];
    ASSERT_EQ(gradient, sys_uns_gradient_green_gauss_node_zone);
    ASSERT_EQ(limiter, sys_uns_limiter_venka_3d_stack);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w;
      zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
      w.system = trb;
      EXPECT_TRUE(sys_uns_reconstruction_fuses(
          &w, sys_uns_reconstruction_pair(gradient, limiter, reconstruction_layout_e::two_scalars), gradients, limited));
      const zone_range_t own{0, zone->grid.uns.build.idx_last_own, 1};
      ASSERT_EQ(gradient(&w, own, gradients), 1);
      ASSERT_EQ(limiter(&w, own, limited), 1);
      trb_kw_positive_faces(&w, own.first, own.count);
    }
    const std::vector<double> separate = reconstruction_of_own_cells();
    ASSERT_EQ(packed.size(), separate.size());
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(std::memcmp(packed.data(), separate.data(), packed.size() * sizeof(double)), 0);
    TearDown();
    SetUp();
  }
}

TEST_F(KOmegaWindows, TheWindowsChangeNoBitOfThePair)
{
  for (const model_t& m : {kModels[0], kModels[1]})
    for (const grid_fixture::shape cells : {grid_fixture::shape::hexa, grid_fixture::shape::tetra}) {
      SCOPED_TRACE(std::string(m.name) + (cells == grid_fixture::shape::hexa ? " hexahedra" : " tetrahedra"));
      const pair_result_t windows = run(m, cells, false);
      ASSERT_EQ(windows.status, 1);
      EXPECT_TRUE(windows.windowed);
      TearDown();
      SetUp();
      const pair_result_t whole = run(m, cells, true);
      ASSERT_EQ(whole.status, 1);
      EXPECT_FALSE(whole.windowed);
      ASSERT_EQ(windows.state.size(), whole.state.size());
      ASSERT_FALSE(windows.state.empty());
      EXPECT_EQ(std::memcmp(windows.state.data(), whole.state.data(), windows.state.size() * sizeof(double)), 0);
      TearDown();
      SetUp();
    }
}

}  // namespace
