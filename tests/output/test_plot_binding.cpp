// The mean-flow items: where the binder places each code, and their values
// at the nodes of a box of 4 x 2 x 1 unit cells against closed forms: the
// pressure coefficient of a pressure linear in x, the wall shear stress and
// heat flux of a shear flow over a no-slip wall (mu gamma, mu beta, k theta,
// the normal velocity removed), velocities zero at no-slip wall nodes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/bc_param.h"
#include "core/global_settings.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "models/sys_mf.h"
#include "output/plot.h"
#include "output/plot_value.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_stack.h"
#include "zone_env.h"

namespace {

using grid_fixture::shape;

constexpr std::uint16_t kYmin = 2;  // the ymin patch
constexpr double kMu = 2e-5, kKa = 0.025;
constexpr double kGamma = 3.0, kBeta = -4.0, kAlpha = 7.0, kTheta = 50.0;  // du/dy, dw/dy, dv/dy, dT/dy

plot_variable_t item(int code, int system = -1)
{
  plot_variable_t v = plot_variable_make(code, system, "q", "flow");
  return v;
}

// A conductivity that follows the viscosity it is given (a constant Prandtl
// number), so that the heat flux shows which viscosity the face takes.
double constant_mu(const eos_t*, const molecular_t*, double, double, double) { return kMu; }
double prandtl_ka(const eos_t*, const molecular_t*, double, double, double, double mu) { return kKa * mu / kMu; }

class PlotBinding : public zone_env::Env {
 protected:
  void SetUp() override
  {
    zone_env::Env::SetUp();
    plot_init();
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    for (int k = 0; k < MF_EQUATIONS; ++k) fv.cell_slots[ZONE_SLOT_Q + k] = -1;
    fv.cell_slots[ZONE_SLOT_MU] = -1;
    for (int k = 0; k < 8; ++k) fv.cell_slots[ZONE_SLOT_EXPANDED + k] = -1;
    const std::string dir = zone_env::shared_dir("plot_binding");
    zone_env::write_shared(dir + "/box", grid_fixture::make_box(4, 2, 1, shape::hexa, {4, 2, 1}), 1);
    ASSERT_EQ(read(dir + "/box"), 1);
    zone = zone_zone(0);
    fill();
    molecular.mu = constant_mu;
    molecular.ka = prandtl_ka;
    worker.zone = zone;
    worker.eos = &eos;
    worker.molecular = &molecular;
  }
  void TearDown() override
  {
    plot_free();
    zone_env::Env::TearDown();
  }

  // A shear flow over the ymin wall, every cell (ghosts included) at its
  // centroid: u = gamma y, v = alpha y, w = beta y, T = 300 + theta y, the
  // viscosity mu in the own and halo cells; p
  // linear in x for the pressure coefficient. The ymin faces and ghosts
  // carry the no-slip mark.
  void fill()
  {
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    zone_field_t* s = zone->stack.cell;
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      const double x = g.of(c)[ZONE_CELL_X], y = g.of(c)[ZONE_CELL_Y];
      s[ZONE_SLOT_Q][c] = 1.0;
      s[ZONE_SLOT_Q + 1][c] = kGamma * y;
      s[ZONE_SLOT_Q + 2][c] = kAlpha * y;
      s[ZONE_SLOT_Q + 3][c] = kBeta * y;
      s[ZONE_SLOT_MU][c] = c < zone->grid.uns.build.idx_last_neig ? kMu : 0.0;  // ghosts: none, as in a run
      s[ZONE_SLOT_EXPANDED + MF_X_P][c] = g_freestream.p.value + g_freestream.q * x;
      s[ZONE_SLOT_EXPANDED + MF_X_T][c] = 300.0 + kTheta * y;
      s[ZONE_SLOT_EXPANDED + MF_X_U][c] = kGamma * y;
    }
    auto* cells = static_cast<flag_word_t*>(zone->cell_flags.data);
    auto* faces = static_cast<std::uint64_t*>(zone->face_flags.data);
    for (std::uint32_t c = zone->grid.uns.build.idx_last_neig; c < zone->ncells; ++c)
      if (zone->grid.uns.cell.data[c].bc_index == kYmin) cells[c].flags |= BCF_NOSLIP;
    for (std::uint32_t f = 0; f < zone->nfaces; ++f)
      if (cells[zone->stack.face_cell_1[f]].flags & BCF_NOSLIP) faces[f] |= BCF_NOSLIP;
  }

  double at(std::uint32_t n, const plot_variable_t& v) const { return uns_node_value(&worker, n, v); }
  const double* xyz(std::uint32_t n) const { return zone_node_xyz(zone, n); }

  zone_t* zone = nullptr;
  eos_t eos{};
  molecular_t molecular{};
  zone_worker_t worker{};
};

TEST_F(PlotBinding, BinderPlacesEveryMeanFlowCode)
{
  const struct {
    int code;
    int location, moving_location, state_slot;
  } cases[] = {
      {0, PLOT_LOCATION_STATE, PLOT_LOCATION_STATE, 7},
      {1, PLOT_LOCATION_STATE, PLOT_LOCATION_STATE, 516},
      {2, PLOT_LOCATION_STATE, PLOT_LOCATION_STATE, 517},
      {3, PLOT_LOCATION_VELOCITY, PLOT_LOCATION_GRID_VELOCITY, 518},
      {4, PLOT_LOCATION_VELOCITY, PLOT_LOCATION_GRID_VELOCITY, 519},
      {5, PLOT_LOCATION_VELOCITY, PLOT_LOCATION_GRID_VELOCITY, 520},
      {16, PLOT_LOCATION_DERIVED, PLOT_LOCATION_DERIVED, 516},
      {17, PLOT_LOCATION_DERIVED, PLOT_LOCATION_DERIVED, -1},
      {21, PLOT_LOCATION_DERIVED, PLOT_LOCATION_DERIVED, -1},
      {22, PLOT_LOCATION_DERIVED, PLOT_LOCATION_DERIVED, -1},
      {23, PLOT_LOCATION_DERIVED, PLOT_LOCATION_DERIVED, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    for (int moving : {0, 1}) {
      plot_variable_t v = item(c.code);
      ASSERT_EQ(uns_plot_variable_bind(&v, moving, 1), 1);
      EXPECT_EQ(v.location, moving ? c.moving_location : c.location);
      EXPECT_EQ(v.state_slot, c.state_slot);
      EXPECT_EQ(v.cell_slot, -1);
    }
  }
}

TEST_F(PlotBinding, RelaxationFactorOfAFixedRelaxationOnly)
{
  system_t system{};
  system_pending_defaults(&system);
  system.relax.omega = 0.7;
  system_pending_add(&system);
  plot_variable_t v = item(14, static_cast<int>(system.global_index));
  ASSERT_EQ(uns_plot_variable_bind(&v, 0, 1), 1);
  EXPECT_EQ(at(0, v), 0.7);
  system.relax.adaptive = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(uns_plot_variable_bind(&v, 0, 1), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("plot code 14"), std::string::npos);
  system_list_clear();
}

TEST_F(PlotBinding, PressureCoefficientOfALinearPressure)
{
  g_freestream.p.value = 1e5;
  g_freestream.q = 250.0;
  fill();
  plot_variable_t cp = item(16);
  ASSERT_EQ(uns_plot_variable_bind(&cp, 0, 1), 1);
  // The own cells around a node lie symmetric about it in x: Cp = x.
  for (std::uint32_t n = 0; n < zone->nnodes; ++n)
    if (xyz(n)[0] > 0.5 && xyz(n)[0] < 3.5) EXPECT_NEAR(at(n, cp), xyz(n)[0], 1e-9) << n;
}

TEST_F(PlotBinding, WallStressHeatFluxAndVelocityOfAShearFlow)
{
  plot_variable_t tau = item(17), tw = item(18), tx = item(19), ty = item(20), tz = item(21), q = item(22), u = item(3);
  for (plot_variable_t* v : {&tau, &tw, &tx, &ty, &tz, &q, &u}) ASSERT_EQ(uns_plot_variable_bind(v, 0, 1), 1);
  int walls = 0;
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
    SCOPED_TRACE(n);
    // The wall pairs of a node are the wall faces of its own cells: the
    // nodes of the wall and of the first cells' tops.
    if (xyz(n)[1] < 1.5) {
      walls += xyz(n)[1] == 0.0;
      // The wall-normal velocity jump is no shear.
      EXPECT_NEAR(at(n, tau), kMu * std::hypot(kGamma, kBeta), 1e-15);
      EXPECT_EQ(at(n, tw), at(n, tau));
      EXPECT_NEAR(at(n, tx), kMu * kGamma, 1e-15);
      EXPECT_NEAR(at(n, ty), 0.0, 1e-15);
      EXPECT_NEAR(at(n, tz), kMu * kBeta, 1e-15);
      EXPECT_NEAR(at(n, q), kKa * kTheta, 1e-12);
      if (xyz(n)[1] == 0.0) EXPECT_EQ(at(n, u), 0.0);  // no slip
      else EXPECT_NEAR(at(n, u), kGamma * 1.0, 1e-12);  // cells at y = 0.5 and 1.5
    } else {
      EXPECT_EQ(at(n, tau), 0.0);  // no wall pair
      EXPECT_EQ(at(n, q), 0.0);
    }
  }
  EXPECT_EQ(walls, 5 * 2);
  // An inviscid system carries no viscosity: no stress and no heat flux.
  const zone_field_t mu = zone->stack.cell[ZONE_SLOT_MU];
  zone->stack.cell[ZONE_SLOT_MU] = {};
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) EXPECT_EQ(at(n, tau) + at(n, q), 0.0);
  zone->stack.cell[ZONE_SLOT_MU] = mu;
}

// The k-omega items: k at the nodes like a velocity (0 on the wall), omega
// like a state, the eddy viscosity and the limiters from the cells (the
// limiters with second order only); y+ of the shear flow's first cells,
// centres at y = 1/2: sqrt(rho (1/2) |u_t| / mu), |u_t| = hypot(gamma, beta) / 2.
TEST_F(PlotBinding, TurbulenceItemsAndYPlus)
{
  const struct {
    int code;
    int location, state_slot, cell_slot;
  } cases[] = {
      {6, PLOT_LOCATION_VELOCITY, 527, -1}, {7, PLOT_LOCATION_STATE, 528, -1}, {11, PLOT_LOCATION_CELL, -1, 443},
      {12, PLOT_LOCATION_DERIVED, -1, -1},  {33, PLOT_LOCATION_CELL, -1, 455}, {34, PLOT_LOCATION_CELL, -1, 456},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    plot_variable_t v = item(c.code);
    ASSERT_EQ(uns_plot_variable_bind(&v, 1, 2), 1);
    EXPECT_EQ(v.location, c.location);
    EXPECT_EQ(v.state_slot, c.state_slot);
    EXPECT_EQ(v.cell_slot, c.cell_slot);
  }
  plot_variable_t lim = item(33);
  testing::internal::CaptureStderr();
  EXPECT_EQ(uns_plot_variable_bind(&lim, 0, 1), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("'trb.lim.k'; 'unavailale in current spatial order'"),
            std::string::npos);

  // The limiter of nu~ (code 35) belongs to the Spalart-Allmaras model, which
  // is not built: refused as that model's item, not as a k-omega one.
  plot_variable_t sa_limiter = item(35);
  testing::internal::CaptureStderr();
  EXPECT_EQ(uns_plot_variable_bind(&sa_limiter, 0, 2), 0);
  const std::string refused = testing::internal::GetCapturedStderr();
  EXPECT_NE(refused.find("plot code 35"), std::string::npos) << refused;
  EXPECT_NE(refused.find("Spalart-Allmaras"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("k-omega"), std::string::npos) << refused;

  plot_variable_t yplus = item(12);
  ASSERT_EQ(uns_plot_variable_bind(&yplus, 0, 1), 1);
  const double expected = std::sqrt(0.5 * 0.5 * std::hypot(kGamma, kBeta) / kMu);
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(at(n, yplus), xyz(n)[1] < 1.5 ? expected : 0.0, 1e-9 * expected);
  }
}

}  // namespace

namespace {

// On a moving grid a no-slip wall node moves with the body: omega x (x - cg)
// + V; elsewhere the mean of every cell around the node, ghosts included.
TEST_F(PlotBinding, GridVelocityAtMovingWallNodes)
{
  movement_state_t& s = cluster_cluster(zone->cluster)->movement.states[0];
  const double omega[3] = {0.0, 0.0, 2.0}, cg[3] = {1.0, 0.0, 0.0}, velocity[3] = {5.0, -1.0, 0.5};
  for (int a = 0; a < 3; ++a) s.omega[a] = omega[a], s.cg[a] = cg[a], s.velocity[a] = velocity[a];
  plot_variable_t u = item(3), v = item(4), w = item(5);
  for (plot_variable_t* c : {&u, &v, &w}) ASSERT_EQ(uns_plot_variable_bind(c, 1, 1), 1);
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
    if (xyz(n)[1] != 0.0) continue;
    const double rx = xyz(n)[0] - cg[0];
    EXPECT_NEAR(at(n, u), velocity[0], 1e-14);           // omega_z r_y = 0 on the wall y = 0
    EXPECT_NEAR(at(n, v), 2.0 * rx + velocity[1], 1e-14);  // omega_z r_x
    EXPECT_NEAR(at(n, w), velocity[2], 1e-14);
  }
}

}  // namespace
