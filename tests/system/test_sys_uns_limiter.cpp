// Limiters on read zones, on 1, 2 and 4 ranks: phi in [0, 1] for any input,
// the bounds kept without smoothing, the smoothing's worked numbers, the
// invariance of phi under the units of the values and of the grid and under
// the width of a two-dimensional grid, and the order of the face
// reconstruction of a smooth field of magnitude 1e5.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/global.h"
#include "core/global_settings.h"
#include "core/march.h"
#include "recon_env.h"
#include "zone/zone_tasks.h"

using grid_fixture::shape;

namespace {

using point_t = grid_fixture::point_t;

point_t skewed(const point_t& p)
{
  return {p[0] + 0.2 * p[1] + 0.04 * std::sin(3.0 * p[2]), p[1] + 0.15 * p[2] + 0.05 * std::cos(2.0 * p[0]),
          p[2] + 0.1 * p[0]};
}

// A smooth positive field of magnitude 1e5 (pressure first) at x / stretch.
struct wave_t {
  double magnitude = 1e5;
  double stretch = 1.0;
  double along_z = 1.0;  // 0: constant along z
  void operator()(const double* p, double* q) const
  {
    const double x = p[0] / stretch, y = p[1] / stretch, z = along_z * p[2] / stretch;
    for (std::uint32_t k = 0; k < recon::kN; ++k)
      q[k] = magnitude * (1.0 + 0.1 * std::sin(2.0 * x + y - z + 0.7 * k) + 0.05 * std::cos(3.0 * y + 0.3 * k));
  }
};

constexpr limiter_kernel_f kSmooth[] = {sys_uns_limiter_mlp_2d,    sys_uns_limiter_mlp_3d, sys_uns_limiter_mlp_norm,
                                        sys_uns_limiter_mlp_pw_2d, sys_uns_limiter_mlp_pw, sys_uns_limiter_venka_2d,
                                        sys_uns_limiter_venka_3d};

class Limiters : public recon::ReconEnv {
 protected:
  void SetUp() override
  {
    ReconEnv::SetUp();
    g_zone_2d_width = 1.0;
  }

  // The limiter values of the own cells of every zone, in zone and cell order.
  std::vector<double> phis() const
  {
    std::vector<double> out;
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      for (std::uint32_t c = 0; c < zone_interior_cells(zone_zone(z)); ++c)
        for (std::uint32_t k = 0; k < recon::kN; ++k) out.push_back(recon::phi(zone_zone(z), k, c));
    return out;
  }

  // Multiplies every value and gradient by f.
  static void scale_values(double f)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (std::uint32_t c = 0; c < zone->ncells; ++c)
        for (std::uint32_t k = 0; k < recon::kN; ++k) {
          zone->stack.cell[recon::kValues[k]][c] *= f;
          for (std::uint32_t d = 0; d < 3; ++d) zone->stack.cell[recon::kGradients[k] + d][c] *= f;
        }
    }
  }

  // Random gradients of the own cells, of the size of the field's variation.
  static void random_gradients(std::mt19937& rng, double size)
  {
    std::uniform_real_distribution<double> u(-size, size);
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      for (std::uint32_t c = 0; c < zone_interior_cells(zone_zone(z)); ++c)
        for (std::uint32_t k = 0; k < recon::kN; ++k)
          for (std::uint32_t d = 0; d < 3; ++d) zone_zone(z)->stack.cell[recon::kGradients[k] + d][c] = u(rng);
  }
};

// The lag of a steady implicit march (system/sys_uns_limiter.h), through its
// pass over the own cells: every value the limiter writes is replaced as the
// rule says, on every rank.
class LimiterLag : public Limiters {
 protected:
  void TearDown() override
  {
    g_time_march = saved_march_;
    g_steps = saved_steps_;
    g_run.iteration_count = saved_iteration_;
    g_line_search.enabled = saved_line_search_;
    Limiters::TearDown();
  }
  // The limiter's values `written` in every own cell, then the lag of the
  // pass of `iteration`; the values left.
  std::vector<double> pass(unsigned iteration, double written)
  {
    g_run.iteration_count = iteration;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c)
        for (std::uint32_t k = 0; k < recon::kN; ++k) zone->stack.cell[recon::kPhi[k]][c] = written;
      zone_worker_t w = recon::worker_of(zone, &sys);
      EXPECT_EQ(sys_uns_limiter_lag(&w, recon::own_cells(zone), recon::kN, recon::kPhi), 1);
    }
    return phis();
  }
  static bool all(const std::vector<double>& v, double x)
  {
    return !v.empty() && std::all_of(v.begin(), v.end(), [x](double p) { return std::fabs(p - x) <= 1e-15; });
  }
  time_march_e saved_march_ = g_time_march;
  std::int32_t saved_steps_ = g_steps;
  unsigned saved_iteration_ = g_run.iteration_count;
  std::int32_t saved_line_search_ = g_line_search.enabled;
};

TEST_F(LimiterLag, ValuesThatRiseSoonAfterAFallMoveHalfWayInSteadyImplicitMarches)
{
  load(grid_fixture::make_box(2 * g_world_size, 2, 2, shape::hexa));
  sys.limiter.kind = LIMITER_VENKA_3D;
  g_time_march = TIME_MARCH_IMPLICIT_PGS;
  g_steps = 0;
  ASSERT_EQ(LIMITER_LAG_MEMORY, 3);
  ASSERT_TRUE(sys_uns_limiter_lags());
  sys.ramp.end = 200.0;
  sys.ramp_value = 100.0;  // the CFL ramp climbs: the limiter's own values
  EXPECT_TRUE(all(pass(90, 0.8), 0.8));
  EXPECT_TRUE(all(pass(91, 0.3), 0.3));
  EXPECT_TRUE(all(pass(92, 0.7), 0.7));
  sys.ramp_value = 200.0;
  EXPECT_TRUE(all(pass(100, 0.4), 0.4));  // the first pass: the limiter's own
  EXPECT_TRUE(all(pass(101, 0.8), 0.8));  // a rise after no fall: the limiter's
  EXPECT_TRUE(all(pass(102, 0.3), 0.3));  // a fall: at once
  EXPECT_TRUE(all(pass(103, 0.7), 0.5));  // a rise after the fall: half way from 0.3
  EXPECT_TRUE(all(pass(103, 0.7), 0.5));  // the iteration repeated: the same values
  EXPECT_TRUE(all(pass(103, 0.1), 0.1));  // a fall in the repeated iteration: at once
  EXPECT_TRUE(all(pass(104, 0.9), 0.5));  // from the last pass of the iteration before
  EXPECT_TRUE(all(pass(105, 0.7), 0.6));  // the second iteration after the fall: still half way
  EXPECT_TRUE(all(pass(106, 0.6), 0.6));  // converged: the limiter's own
  EXPECT_TRUE(all(pass(107, 0.8), 0.8));  // three iterations after the fall: the limiter's
  EXPECT_TRUE(all(pass(110, 0.2), 0.2));  // iterations missed: a fresh start
  EXPECT_TRUE(all(pass(111, 0.9), 0.9));
  sys.limiter.kind = LIMITER_NONE;  // the constant kinds keep their values
  EXPECT_TRUE(all(pass(112, 1.0), 1.0));
}

// A value that keeps swinging (falls again soon after a lagged rise) rises
// half as far at each further swing; once it has not fallen for three
// iterations the depth comes back one halving per iteration, and the
// limiter's own value returns.
TEST_F(LimiterLag, ValuesThatKeepSwingingRiseLessAtEverySwing)
{
  load(grid_fixture::make_box(2 * g_world_size, 2, 2, shape::hexa));
  sys.limiter.kind = LIMITER_VENKA_3D;
  g_time_march = TIME_MARCH_IMPLICIT_PGS;
  g_steps = 0;
  sys.ramp.end = sys.ramp_value = 200.0;
  ASSERT_TRUE(sys_uns_limiter_lags());
  struct step_t {
    unsigned iteration;
    double written, kept;
  };
  const step_t steps[] = {
      {100, 0.4, 0.4},                                  // the first pass
      {101, 0.1, 0.1},                                  // a fall
      {102, 0.7, 0.4},                                  // half way from 0.1
      {103, 0.1, 0.1},                                  // falls again: a swing
      {104, 0.7, 0.1 + 0.25 * 0.6},                     // a quarter of the way
      {105, 0.1, 0.1},                                  // the second swing
      {106, 0.7, 0.1 + 0.125 * 0.6},                    // an eighth
      {107, 0.7, 0.175 + 0.125 * 0.525},                // no fall: still an eighth
      {108, 0.7, 0.240625 + 0.125 * 0.459375},          // the second iteration after the fall
      {109, 0.7, 0.298046875 + 0.25 * 0.401953125},     // three quiet iterations: a quarter
      {110, 0.7, 0.7},                                  // and then the limiter's own
      {111, 0.3, 0.3},                                  // a fall: at once
      {112, 0.5, 0.4},                                  // a rise after it: half way, as before
  };
  for (const step_t& s : steps) EXPECT_TRUE(all(pass(s.iteration, s.written), s.kept)) << "iteration " << s.iteration;
}

TEST_F(LimiterLag, ExplicitTimeAccurateAndLineSearchMarchesTakeTheLimitersValues)
{
  load(grid_fixture::make_box(2 * g_world_size, 2, 2, shape::hexa));
  sys.limiter.kind = LIMITER_VENKA_3D;
  sys.ramp.end = sys.ramp_value = 50.0;
  for (const auto& [march, steps] : {std::pair{TIME_MARCH_EXPLICIT_RK3, 0}, std::pair{TIME_MARCH_IMPLICIT_PGS, 10}}) {
    g_time_march = march;
    g_steps = steps;
    EXPECT_FALSE(sys_uns_limiter_lags());
    EXPECT_TRUE(all(pass(200, 0.8), 0.8));
    EXPECT_TRUE(all(pass(201, 0.3), 0.3));
    EXPECT_TRUE(all(pass(202, 0.7), 0.7));
  }
  // Nor do the PETSc marches, nor the line search, whose merit compares the
  // residuals of states.
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  g_steps = 0;
  EXPECT_FALSE(sys_uns_limiter_lags());
  EXPECT_TRUE(all(pass(300, 0.8), 0.8));
  EXPECT_TRUE(all(pass(301, 0.3), 0.3));
  EXPECT_TRUE(all(pass(302, 0.7), 0.7));
  g_time_march = TIME_MARCH_IMPLICIT_PGS;
  g_steps = 0;
  g_line_search.enabled = 1;
  EXPECT_FALSE(sys_uns_limiter_lags());
  g_line_search.enabled = 0;
}

// Every kind of both rows writes phi in [0, 1] for random values and
// gradients, with infinities and NaNs among them and a zero scale.
TEST_F(Limiters, PhiStaysInTheUnitIntervalForAnyInput)
{
  load(grid_fixture::make_box(2 * g_world_size, 3, 3, shape::tetra, {1, 1, 1}, skewed));
  std::mt19937 rng(17 + g_world_rank);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double odd[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::nan(""),
                        0.0, 1e300};
  fill([&](const double*, double* q) {
    for (std::uint32_t k = 0; k < recon::kN; ++k) q[k] = u(rng) > 0.9 ? odd[rng() % 5] : u(rng);
  });
  random_gradients(rng, 3.0);
  for (std::uint32_t z = 0; z < zone_count(); ++z)
    for (std::uint32_t c = 0; c < zone_interior_cells(zone_zone(z)); c += 7)
      zone_zone(z)->stack.cell[recon::kGradients[c % recon::kN] + c % 3][c] = odd[c % 5];
  sys.limiter = {0, 0.5, 5.0, 5.0};
  sys.reference_scale[3] = 0.0;
  for (int row = 0; row < 2; ++row)
    for (int kind = 0; kind < LIMITER_KINDS; ++kind) {
      SCOPED_TRACE(testing::Message() << "row " << row << " kind " << kind);
      limit(row == 0 ? g_limiter_table[kind] : g_limiter_table_stack[kind]);
      for (double p : phis()) ASSERT_TRUE(p >= 0.0 && p <= 1.0) << p;
    }
  for (int kind = LIMITER_KINDS; kind < 12; ++kind) EXPECT_EQ(g_limiter_table[kind], nullptr);
}

// none writes 1 and 1st writes 0 exactly; n = 0 writes nothing.
TEST_F(Limiters, TrivialKindsAndEmptyLists)
{
  load(grid_fixture::make_box(g_world_size, 2, 2, shape::hexa));
  limit(sys_uns_limiter_none);
  for (double p : phis()) ASSERT_EQ(p, 1.0);
  limit(sys_uns_limiter_1st_zone);
  for (double p : phis()) ASSERT_EQ(p, 0.0);
  for (int kind = 0; kind < LIMITER_KINDS; ++kind) {
    zone_worker_t w = recon::worker_of(zone_zone(0), &sys);
    ASSERT_EQ(g_limiter_table[kind](&w, recon::own_cells(zone_zone(0)), recon::limiter_list(sys, 0)), 1);
  }
  for (double p : phis()) ASSERT_EQ(p, 0.0);
}

// Without smoothing, venka keeps every face value within the values of the
// cell and its face neighbours, and the vertex MLP kinds keep every vertex
// value within the values of the cells around the vertex.
TEST_F(Limiters, ZeroSmoothingKeepsTheBounds)
{
  load(grid_fixture::make_box(2 * g_world_size, 3, 3, shape::prism, {1, 1, 1}, skewed));
  fill(wave_t{});
  std::mt19937 rng(5 + g_world_rank);
  random_gradients(rng, 4e5);
  sys.limiter = {0, 0.0, 5.0, 0.0};
  for (std::uint32_t k = 0; k < recon::kN; ++k) sys.reference_scale[k] = 1e5;
  const double slack = 1e-9 * 1e5;
  for (limiter_kernel_f kernel : {sys_uns_limiter_venka_3d, sys_uns_limiter_venka_2d}) {
    limit(kernel);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const zone_cell_geometry_t cg = zone_cell_geometry(zone);
      const zone_face_geometry_t fg = zone_face_geometry(zone);
      for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
        const uns_cell_t& cell = zone->grid.uns.cell.data[c];
        for (std::uint32_t k = 0; k < recon::kN; ++k) {
          double lo = recon::value(zone, k, c), hi = lo;
          for (std::uint32_t i = 0; i < cell.cell_face_count; ++i) {
            const std::uint32_t f = zone->grid.uns.cell_face.data[cell.cell_face_first + i];
            const std::uint32_t m =
                zone->stack.face_cell_0[f] == c ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
            lo = std::min(lo, recon::value(zone, k, m));
            hi = std::max(hi, recon::value(zone, k, m));
          }
          for (std::uint32_t i = 0; i < cell.cell_face_count; ++i) {
            const double* xf = fg.of(zone->grid.uns.cell_face.data[cell.cell_face_first + i]);
            double dq = 0.0;
            for (std::uint32_t d = 0; d < 3; ++d) dq += recon::gradient(zone, k, d, c) * (xf[d] - cg.of(c)[d]);
            const double qf = recon::value(zone, k, c) + recon::phi(zone, k, c) * dq;
            ASSERT_TRUE(qf >= lo - slack && qf <= hi + slack) << qf << " not in [" << lo << ", " << hi << "]";
          }
        }
      }
    }
  }
  for (limiter_kernel_f kernel : {sys_uns_limiter_mlp_2d, sys_uns_limiter_mlp_3d, sys_uns_limiter_mlp_norm}) {
    limit(kernel);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const uns_grid_t& g = zone->grid.uns;
      for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
        const uns_cell_t& cell = g.cell.data[c];
        for (std::uint32_t v = 0; v < cell.cell_node_count; ++v) {
          const std::uint32_t node = g.cell_node.data[cell.cell_node_first + v];
          const uns_node_t& nrec = g.node.data[node];
          const double* xn = zone_node_xyz(zone, node);
          for (std::uint32_t k = 0; k < recon::kN; ++k) {
            double lo = 1e300, hi = -1e300;
            for (std::uint32_t j = 0; j < nrec.node_cell_count; ++j) {
              const double qm = recon::value(zone, k, g.node_cell.data[nrec.node_cell_first + j]);
              lo = std::min(lo, qm), hi = std::max(hi, qm);
            }
            double dq = 0.0;
            for (std::uint32_t d = 0; d < 3; ++d)
              dq += recon::gradient(zone, k, d, c) * (xn[d] - zone_cell_geometry(zone).of(c)[d]);
            const double qv = recon::value(zone, k, c) + recon::phi(zone, k, c) * dq;
            ASSERT_TRUE(qv >= lo - slack && qv <= hi + slack) << qv << " not in [" << lo << ", " << hi << "]";
          }
        }
      }
    }
  }
}

// The limiting function: 0.75 where the allowed increment equals the
// unlimited one, 1 at twice, towards 1 with smoothing.
TEST(LimiterFunction, WorkedValues)
{
  EXPECT_EQ(limiter_venkatakrishnan(1.0, 1.0, 0.0), 0.75);
  EXPECT_EQ(limiter_venkatakrishnan(-3.0, -3.0, 0.0), 0.75);
  EXPECT_EQ(limiter_venkatakrishnan(2.0, 1.0, 0.0), 1.0);
  EXPECT_EQ(limiter_venkatakrishnan(0.0, 1.0, 0.0), 0.0);
  EXPECT_GT(limiter_venkatakrishnan(1.0, 1.0, 1.0), 0.75);
  // mlp.pw's cell length of a cell of volume 8 and its smoothing with k1 = 5.
  const double h = std::pow(8.0, 0.33333333333);
  EXPECT_EQ(h, 1.999999999986137);
  EXPECT_DOUBLE_EQ(limiter_mlp_pw_eps2(5.0, h, 1.0, 1.0), 999.9999999792055);
  EXPECT_DOUBLE_EQ(limiter_mlp_pw_eps2(5.0, h, 3.0, 2.0), 999.9999999792055 / 8.0 * 9.0);
}

// A cell whose neighbours all hold its own value, with a gradient along x:
// every face that the gradient reaches is a local extremum, so phi =
// eps2 / (2 dm^2 + eps2), which shows the smoothing of each kind. Unit
// cubes (V = 1) with venka, cubes of side 2 (V = 8) with mlp.pw.
TEST_F(Limiters, SmoothingOfAFlatNeighbourhood)
{
  struct case_t {
    limiter_kernel_f kernel;
    double side, scale, length;
    double eps2;  // expected, in units of the variable
    double dm;    // the increment to the faces along x
  };
  const case_t cases[] = {
      {sys_uns_limiter_venka_3d, 1.0, 1.0, 1.0, 125.0, 0.5},
      {sys_uns_limiter_venka_2d, 1.0, 1.0, 1.0, 125.0, 0.5},
      {sys_uns_limiter_venka_3d, 1.0, 2.0, 1.0, 500.0, 0.5},
      {sys_uns_limiter_venka_3d, 1.0, 1.0, 2.0, 125.0 / 8.0, 0.5},
      {sys_uns_limiter_mlp_pw, 2.0, 1.0, 1.0, 999.9999999792055, 1.0},
      {sys_uns_limiter_mlp_pw, 2.0, 0.5, 1.0, 999.9999999792055 / 4.0, 1.0},
      {sys_uns_limiter_mlp_pw_stack, 2.0, 1.0, 1.0, 1000.0, 1.0},
      {sys_uns_limiter_mlp_3d, 1.0, 1.0, 1.0, 0.0, 0.5},
  };
  double side = 0.0;
  for (const case_t& t : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&t - cases));
    if (t.side != side) {
      side = t.side;
      load(grid_fixture::make_box(2 * g_world_size, 2, 2, shape::hexa,
                                  {2.0 * g_world_size * side, 2.0 * side, 2.0 * side}));
    }
    fill([](const double*, double* q) {
      q[0] = 1e5;  // the pressure
      for (std::uint32_t k = 1; k < recon::kN; ++k) q[k] = 0.0;
    });
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      for (std::uint32_t c = 0; c < zone_interior_cells(zone_zone(z)); ++c)
        for (std::uint32_t k = 0; k < recon::kN; ++k)
          for (std::uint32_t d = 0; d < 3; ++d) zone_zone(z)->stack.cell[recon::kGradients[k] + d][c] = d == 0 && k > 0;
    sys.limiter = {0, 5.0, 5.0, 5.0};
    for (std::uint32_t k = 0; k < recon::kN; ++k) sys.reference_scale[k] = t.scale;
    sys.reference_length = t.length;
    limit(t.kernel);
    const double expected = t.eps2 / (2.0 * t.dm * t.dm + t.eps2);
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      for (std::uint32_t c = 0; c < zone_interior_cells(zone_zone(z)); ++c) {
        EXPECT_EQ(recon::phi(zone_zone(z), 0, c), 1.0);
        for (std::uint32_t k = 1; k < recon::kN; ++k) ASSERT_NEAR(recon::phi(zone_zone(z), k, c), expected, 1e-13);
      }
  }
}

// The vertex-based kinds give the same values bit for bit whether a node's
// record is kept for the call (after the set-up) or computed per use, also
// when the call covers the cells in several ranges, backwards.
TEST_F(Limiters, NodeRecordsKeptPerCallChangeNothing)
{
  load(grid_fixture::make_box(2 * g_world_size, 3, 3, shape::pyramid, {1, 1, 1}, skewed));
  fill(wave_t{});
  run(GRADIENT_LEAST_SQUARE_1_5);
  sys.neq = recon::kN;
  for (std::uint32_t k = 0; k < recon::kN; ++k) sys.reference_scale[k] = 1e2;
  const limiter_kernel_f kernels[] = {sys_uns_limiter_mlp_2d, sys_uns_limiter_mlp_3d, sys_uns_limiter_mlp_pw_2d,
                                      sys_uns_limiter_mlp_pw};
  for (limiter_kernel_f kernel : kernels) {
    limit(kernel);
    const std::vector<double> plain = phis();
    sys.limiter.kind = LIMITER_MLP_PW;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w = recon::worker_of(zone_zone(z), &sys);
      ASSERT_EQ(sys_uns_limiter_setup(&w), 1);
      const std::uint32_t own = zone_interior_cells(zone_zone(z)), half = own / 2;
      ASSERT_EQ(kernel(&w, {0, half, 1}, recon::limiter_list(sys)), 1);
      ASSERT_EQ(kernel(&w, {own - 1, own - half, -1}, recon::limiter_list(sys)), 1);
    }
    EXPECT_EQ(phis(), plain);
    limit(kernel);
    EXPECT_EQ(phis(), plain);
    sys_uns_limiter_release();
  }
}

// phi does not change when the values, their gradients and the scales are
// multiplied by one factor; mlp.norm is mlp.3d.
TEST_F(Limiters, InvariantUnderTheUnitsOfTheValues)
{
  load(grid_fixture::make_box(2 * g_world_size, 3, 3, shape::tetra, {1, 1, 1}, skewed));
  fill(wave_t{});
  run(GRADIENT_LEAST_SQUARE_1);
  sys.limiter = {0, 5.0, 0.5, 5.0};
  for (std::uint32_t k = 0; k < recon::kN; ++k) sys.reference_scale[k] = 1e2 * (k + 1);
  for (limiter_kernel_f kernel : kSmooth) {
    limit(kernel);
    const std::vector<double> before = phis();
    scale_values(1e-5);
    for (std::uint32_t k = 0; k < recon::kN; ++k) sys.reference_scale[k] *= 1e-5;
    limit(kernel);
    const std::vector<double> after = phis();
    scale_values(1e5);
    for (std::uint32_t k = 0; k < recon::kN; ++k) sys.reference_scale[k] *= 1e5;
    double worst = 0.0, below_one = 0.0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      worst = std::max(worst, std::fabs(before[i] - after[i]));
      below_one = std::max(below_one, 1.0 - before[i]);
    }
    EXPECT_LT(worst, 1e-9);
    EXPECT_GT(below_one, 1e-3) << "the case limits somewhere";
  }
  limit(sys_uns_limiter_mlp_3d);
  const std::vector<double> three_d = phis();
  limit(sys_uns_limiter_mlp_norm);
  EXPECT_EQ(phis(), three_d);
}

// phi does not change when the grid and the reference length are stretched
// by one factor, nor, for the two-dimensional kinds, with the width of a
// one-cell-thick grid.
TEST_F(Limiters, InvariantUnderTheUnitsOfTheGridAndTheWidth)
{
  sys.limiter = {0, 5.0, 0.5, 5.0};
  for (std::uint32_t k = 0; k < recon::kN; ++k) sys.reference_scale[k] = 1e5;
  for (const limiter_kernel_f& kernel : kSmooth) {
    SCOPED_TRACE(testing::Message() << "kernel " << (&kernel - kSmooth));
    std::vector<double> phi[2];
    for (int i = 0; i < 2; ++i) {
      const double stretch = i == 0 ? 1.0 : 1e-3;
      load(grid_fixture::make_box(2 * g_world_size, 3, 3, shape::prism, {stretch, stretch, stretch},
                                  [&](const point_t& p) {
                                    const point_t q = skewed({p[0] / stretch, p[1] / stretch, p[2] / stretch});
                                    return point_t{q[0] * stretch, q[1] * stretch, q[2] * stretch};
                                  }));
      fill(wave_t{1e5, stretch});
      run(GRADIENT_LEAST_SQUARE_2);
      sys.reference_length = 0.5 * stretch;
      g_zone_2d_width = stretch;  // a length like the others
      limit(kernel);
      phi[i] = phis();
    }
    ASSERT_EQ(phi[0].size(), phi[1].size());
    for (std::size_t j = 0; j < phi[0].size(); ++j) ASSERT_NEAR(phi[0][j], phi[1][j], 1e-8);
  }
  sys.reference_length = 1.0;
  for (limiter_kernel_f kernel : {sys_uns_limiter_venka_2d, sys_uns_limiter_mlp_2d}) {
    SCOPED_TRACE(kernel == sys_uns_limiter_mlp_2d ? "mlp.2d" : "venka.2d");
    std::vector<double> phi[2];
    for (int i = 0; i < 2; ++i) {
      const double width = i == 0 ? 0.02 : 0.5;
      load(grid_fixture::make_box(3 * g_world_size, 4, 1, shape::prism, {1.0, 1.0, width}));
      g_axis_active.axis[2] = 0;
      g_zone_2d_width = width;
      fill(wave_t{1e5, 1.0, 0.0});
      run(GRADIENT_GREEN_GAUSS_CELL);  // the in-plane faces scale with the width as the volume does
      limit(kernel);
      phi[i] = phis();
      g_axis_active.axis[2] = 1;
    }
    for (std::size_t j = 0; j < phi[0].size(); ++j) ASSERT_NEAR(phi[0][j], phi[1][j], 1e-8);
  }
}

// The largest face error of the reconstruction of a smooth field of
// magnitude 1e5 in SI units falls at second order with venka.3d and without
// limiter, at first order with 1st; and venka.3d, whose smoothing is measured
// in the field's own scale, leaves the smooth field's extrema nearly alone:
// its error stays that of no limiter (smoothing measured against 1 instead
// of the field's scale clips every extremum and doubles the error).
TEST_F(Limiters, ReconstructionOrderOfALargeSmoothField)
{
  sys.limiter = {0, 5.0, 5.0, 5.0};
  for (std::uint32_t k = 0; k < recon::kN; ++k) sys.reference_scale[k] = 1e5;
  sys.reference_length = 1.0;
  const limiter_kernel_f kernels[3] = {sys_uns_limiter_venka_3d, sys_uns_limiter_none, sys_uns_limiter_1st};
  double err[3][2];
  for (int level = 0; level < 2; ++level) {
    const int n = 6 << level;
    load(grid_fixture::make_box(n * g_world_size, n, n, shape::hexa, {1.0 * g_world_size, 1.0, 1.0}));
    const wave_t wave{};
    fill(wave);
    run(GRADIENT_GREEN_GAUSS_CELL);
    for (int i = 0; i < 3; ++i) {
      limit(kernels[i]);
      double worst = 0.0;
      for (std::uint32_t z = 0; z < zone_count(); ++z) {
        const zone_t* zone = zone_zone(z);
        const zone_cell_geometry_t cg = zone_cell_geometry(zone);
        const zone_face_geometry_t fg = zone_face_geometry(zone);
        for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
          if (recon::touches_boundary(zone, c)) continue;
          const uns_cell_t& cell = zone->grid.uns.cell.data[c];
          for (std::uint32_t j = 0; j < cell.cell_face_count; ++j) {
            const double* xf = fg.of(zone->grid.uns.cell_face.data[cell.cell_face_first + j]);
            double exact[recon::kN];
            wave(xf, exact);
            for (std::uint32_t k = 0; k < recon::kN; ++k) {
              double dq = 0.0;
              for (std::uint32_t d = 0; d < 3; ++d) dq += recon::gradient(zone, k, d, c) * (xf[d] - cg.of(c)[d]);
              worst = std::max(worst, std::fabs(recon::value(zone, k, c) + recon::phi(zone, k, c) * dq - exact[k]));
            }
          }
        }
      }
      MPI_Allreduce(&worst, &err[i][level], 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    }
  }
  const double low[3] = {3.0, 3.0, 1.5}, high[3] = {5.0, 5.0, 2.5};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(err[i][0] / err[i][1], low[i]) << err[i][0] << " " << err[i][1];
    EXPECT_LT(err[i][0] / err[i][1], high[i]) << err[i][0] << " " << err[i][1];
  }
  for (int level = 0; level < 2; ++level) EXPECT_LT(err[0][level], 1.1 * err[1][level]) << level;
}

}  // namespace

namespace {

// Sums over the own cells of the whole grid, weighted by the cells' input
// numbers so that a value landing on the wrong cell shows.
struct sums_t {
  double gradient = 0.0, phi = 0.0;
};

sums_t own_sums()
{
  sums_t mine;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
      const double weight = 1.0 + 1e-3 * zone->grid.uns.cell.data[c].orig;
      for (std::uint32_t k = 0; k < recon::kN; ++k) {
        for (std::uint32_t d = 0; d < 3; ++d) mine.gradient += weight * std::fabs(recon::gradient(zone, k, d, c));
        mine.phi += weight * recon::phi(zone, k, c);
      }
    }
  }
  sums_t all;
  MPI_Allreduce(&mine.gradient, &all.gradient, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  MPI_Allreduce(&mine.phi, &all.phi, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  return all;
}

// One grid whatever the rank count: the gradients and limiter values of the
// own cells add up to the same totals on 1, 2 and 4 ranks (the halo and
// ghost values being current, every cell sees the same neighbourhood). The
// totals were recorded on one rank.
TEST_F(Limiters, SameResultsOnEveryRankCount)
{
  load(grid_fixture::make_box(8, 4, 4, shape::tetra, {2, 1, 1}, skewed));
  fill(wave_t{});
  sys.neq = recon::kN;
  sys.limiter = {LIMITER_MLP_PW, 5.0, 5.0, 5.0};
  for (std::uint32_t k = 0; k < recon::kN; ++k) sys.reference_scale[k] = 1e3;
  struct case_t {
    std::int32_t gradient;
    limiter_kernel_f limiter;
    sums_t expected;
  };
  const case_t cases[] = {
      {GRADIENT_LEAST_SQUARE_1, sys_uns_limiter_venka_3d, {161184229.78870857, 4801.9643789020756}},
      {GRADIENT_GREEN_GAUSS_NODE, sys_uns_limiter_mlp_pw, {166462748.89839536, 5159.6464900654373}},
      {GRADIENT_GREEN_GAUSS_CELL, sys_uns_limiter_mlp_3d, {179329719.06800082, 4742.2236090796287}},
  };
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_worker_t w = recon::worker_of(zone_zone(z), &sys);
    ASSERT_EQ(sys_uns_limiter_setup(&w), 1);
  }
  for (const case_t& t : cases) {
    run(t.gradient);
    limit(t.limiter);
    const sums_t s = own_sums();
    EXPECT_NEAR(s.gradient, t.expected.gradient, 1e-11 * t.expected.gradient);
    EXPECT_NEAR(s.phi, t.expected.phi, 1e-11 * t.expected.phi);
  }
}

}  // namespace
