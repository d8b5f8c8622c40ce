// The node weights of a zone on 1, 2 and 4 ranks: on irregular boxes of
// every cell shape each stored weight is, bit for bit, the per-use
// expression 1 / sqrt(dx dx + dy dy + dz dz) of its node-cell entry (ghost
// cells included), and the zone's storage counts them; a grid motion leaves
// them missing until they are computed again, for the moved geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "movement_fixture.h"
#include "zone/movement_nodes.h"
#include "zone/zone_node_weights.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"
#include "zone_env.h"

using namespace zone_env;
using grid_fixture::point_t;
using grid_fixture::shape;

namespace {

std::uint64_t bits(double x)
{
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The lattice of the unit box pushed off by up to a tenth of a block.
point_t jitter(const point_t& p, int n)
{
  const double s = std::sin(M_PI * p[0]) * std::sin(M_PI * p[1]) * std::sin(M_PI * p[2]);
  return {p[0] + 0.1 / n * s * std::sin(7.3 * p[1] + 0.3), p[1] + 0.1 / n * s * std::cos(5.1 * p[2] + 0.7 * p[0]),
          p[2] + 0.1 / n * s * std::sin(6.7 * p[0] - 0.4)};
}

// The expression as the kernels evaluated it per use: weight of entry e.
double per_use(const zone_t* zone, std::uint32_t n, std::uint32_t e)
{
  const double* xn = zone_node_xyz(zone, n);
  const double* xc = zone_cell_geometry(zone).of(zone->grid.uns.node_cell.data[e]) + ZONE_CELL_X;
  return 1.0 / std::sqrt((xn[0] - xc[0]) * (xn[0] - xc[0]) + (xn[1] - xc[1]) * (xn[1] - xc[1]) +
                         (xn[2] - xc[2]) * (xn[2] - xc[2]));
}

// Every node of the zone: stored == per use; the ghost entries met.
std::uint32_t expect_per_use(const zone_t* zone)
{
  const double* w = zone_node_weights(zone);
  EXPECT_NE(w, nullptr);
  if (!w) return 0;
  std::uint32_t ghosts = 0;
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
    const uns_node_t& rec = zone->grid.uns.node.data[n];
    for (std::uint32_t e = rec.node_cell_first; e < rec.node_cell_first + rec.node_cell_count; ++e) {
      EXPECT_EQ(bits(w[e]), bits(per_use(zone, n, e))) << "node " << n << " entry " << e;
      if (zone->grid.uns.node_cell.data[e] >= zone->grid.uns.build.idx_last_neig) ++ghosts;
    }
  }
  return ghosts;
}

class NodeWeights : public Env {
 protected:
  void TearDown() override
  {
    g_moving_grid = 0;
    Env::TearDown();
  }
  std::string dir_ = shared_dir("nodeweights");
};

TEST_F(NodeWeights, StoredWeightsAreThePerUseExpression)
{
  for (shape kind : {shape::hexa, shape::prism, shape::tetra, shape::pyramid}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TearDown();
    SetUp();
    const int n = 2 * g_world_size;
    write_shared(dir_ + "/box", grid_fixture::make_box(n, 3, 2, kind, {1, 1, 1}, [&](const point_t& p) { return jitter(p, n); }),
                 g_world_size);
    ASSERT_EQ(read(dir_ + "/box"), 1);
    zone_t* zone = zone_zone(0);
    EXPECT_EQ(zone_node_weights(zone), nullptr);
    const double before = zone_bytes_per_cell(zone);
    ASSERT_EQ(zone_node_weights_build(zone), 1);
    EXPECT_GT(expect_per_use(zone), 0u);
    EXPECT_EQ(zone->node_weights.count, zone->grid.uns.node_cell.nelements);
    EXPECT_NEAR(zone_bytes_per_cell(zone) - before, 8.0 * zone->node_weights.count / zone->ncells, 1e-9);
  }
}

TEST_F(NodeWeights, AMotionLeavesThemMissingUntilComputedAgain)
{
  movement_t motion;
  fresh_movement(&motion);
  movement_law_t* yaw = add_record(&motion.laws, MOVEMENT_LAW_YAW_RATE, 0.0, 1e9);
  yaw->start.omega[2] = yaw->end.omega[2] = 0.8;
  movement_law_t* velocity = add_record(&motion.laws, MOVEMENT_LAW_VELOCITY, 0.0, 1e9);
  velocity->start.velocity[0] = velocity->end.velocity[0] = 0.3;
  g_moving_grid = 1;
  const int n = 2 * g_world_size;
  write_shared(dir_ + "/box", grid_fixture::make_box(n, 2, 2, shape::tetra, {1, 1, 1}, [&](const point_t& p) { return jitter(p, n); }),
               g_world_size);
  ASSERT_EQ(read_moving(dir_ + "/box", &motion), 1);
  zone_t* zone = zone_zone(0);
  ASSERT_EQ(zone_node_weights_build(zone), 1);
  const std::vector<double> still(zone->node_weights.data, zone->node_weights.data + zone->node_weights.count);
  g_solver.report.dualtime = 0.5;
  movement_push_state(0.5);
  ASSERT_EQ(movement_advance(), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(g_designation, movement_update_nodes, nullptr), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_geom, geom_flags(ZONE_GEOM_MOTION)), 1);
  EXPECT_EQ(zone_node_weights(zone), nullptr);
  ASSERT_EQ(zone_node_weights_build(zone), 1);
  expect_per_use(zone);
  // The motion turned the grid: the rounding of many distances changed.
  std::uint32_t changed = 0;
  for (std::size_t e = 0; e < still.size(); ++e) changed += bits(still[e]) != bits(zone->node_weights.data[e]);
  EXPECT_GT(changed, 0u);
  movement_free(&motion);
}

}  // namespace
