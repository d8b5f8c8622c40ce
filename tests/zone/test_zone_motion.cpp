// The grid-motion zone tasks on real ranks: the backup storage a moving run
// asks for, the saved nodes and cell centres, and node placement step after
// step against the closed-form motion of a cosine yaw law with a constant
// velocity; the grid stays rigid, its grid velocities match the finite
// differences of the nodes, a still cluster keeps its nodes, and a state that
// does not belong to the solver's time stops every rank cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "movement_fixture.h"
#include "zone/movement_nodes.h"
#include "zone_env.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

// rate = kR0 + kA cos(kF t) about z through kOrigin, translation kV.
constexpr double kR0 = 0.7, kA = 0.4, kF = 3.0;
constexpr double kOrigin[3] = {0.5, -0.25, 0.3};
constexpr double kV[3] = {0.2, -0.1, 0.05};

void template_of_motion(movement_t* m)
{
  fresh_movement(m);
  movement_law_t* yaw = add_record(&m->laws, MOVEMENT_LAW_YAW_RATE, 0.0, 1e9);
  yaw->start.omega[2] = yaw->end.omega[2] = kR0;
  yaw->start.cosine[2] = {kF, 0.0, kA};
  movement_law_t* velocity = add_record(&m->laws, MOVEMENT_LAW_VELOCITY, 0.0, 1e9);
  for (int a = 0; a < 3; ++a) velocity->start.velocity[a] = velocity->end.velocity[a] = kV[a];
  for (movement_law_t* r : {yaw, velocity})
    for (int a = 0; a < 3; ++a) r->start.origin[a] = r->end.origin[a] = kOrigin[a];
}

// Where the body point saved at b is at time t.
void exact_place(const double b[3], double t, double x[3])
{
  const double psi = kR0 * t + kA / kF * std::sin(kF * t);
  const double c = std::cos(psi), s = std::sin(psi);
  const double r[3] = {b[0] - kOrigin[0], b[1] - kOrigin[1], b[2] - kOrigin[2]};
  x[0] = kOrigin[0] + kV[0] * t + c * r[0] - s * r[1];
  x[1] = kOrigin[1] + kV[1] * t + s * r[0] + c * r[1];
  x[2] = kOrigin[2] + kV[2] * t + r[2];
}

std::vector<double> node_copy(const zone_t* zone)
{
  std::vector<double> xyz;
  for (std::uint32_t i = 0; i < zone->nnodes; ++i)
    for (int a = 0; a < 3; ++a) xyz.push_back(zone_node_xyz(zone, i)[a]);
  return xyz;
}

class Motion : public Env {
 protected:
  std::string dir;
  movement_t motion;

  void SetUp() override
  {
    Env::SetUp();
    dir = shared_dir("zone_motion");
    g_moving_grid = 0;
    template_of_motion(&motion);
  }
  void TearDown() override
  {
    movement_free(&motion);
    g_moving_grid = 0;
    Env::TearDown();
  }

  // The start-up of the grid road with a moving cluster "spin" and a still
  // cluster "still" beside it, both over every rank.
  int start(bool with_still)
  {
    write_shared(dir + "/spin", grid_fixture::make_box(3, 2, 2, shape::hexa, {2, 1, 1}), g_world_size);
    if (with_still) write_shared(dir + "/still", grid_fixture::make_box(2, 2, 1, shape::prism), g_world_size);
    const transform_t t = identity();
    int ok = cluster_add(1, "spin", (dir + "/spin").c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, &motion,
                         nullptr, PARALLEL_SOLVER_FV) != nullptr;
    if (with_still)
      ok = ok && cluster_add(2, "still", (dir + "/still").c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr,
                             nullptr, PARALLEL_SOLVER_FV) != nullptr;
    if (!mpi_and_reduce(PARALLEL_ALL, ok)) return 0;
    if (!parallel_run_world_mstr_first(cluster_read, nullptr)) return 0;
    if (!parallel_run_world_all(cluster_split, nullptr)) return 0;
    if (!parallel_run_world_all(cluster_read_parts, nullptr)) return 0;
    movement_prepare();
    ok = ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr) &&
         ZONE_WORKER_RUN(g_designation, movement_backup_nodes, nullptr) &&
         ZONE_WORKER_RUN(g_designation, movement_backup_cells, nullptr);
    movement_prepare();
    if (!ok || !ZONE_WORKER_RUN(g_designation, zone_geom, geom_flags(ZONE_GEOM_ALL))) return 0;
    return ZONE_WORKER_RUN(g_designation, movement_backup_nodes, nullptr) &&
           ZONE_WORKER_RUN(g_designation, movement_backup_cells, nullptr);
  }

  // One physical step of the time loop's motion.
  static int step(double t)
  {
    g_solver.report.dualtime = t;
    movement_push_state(t);
    int ok = movement_advance();
    ok = ZONE_WORKER_RUN(g_designation, movement_update_nodes, nullptr) && ok;
    return ZONE_WORKER_RUN(g_designation, zone_geom, geom_flags(ZONE_GEOM_MOTION)) && ok;
  }

  static bool spins(const zone_t* zone) { return cluster_cluster(zone->cluster)->movement.ismovement == LG_TRUE; }
};

TEST_F(Motion, StillRunsAskForNoBackups)
{
  ASSERT_EQ(start(false), 1);
  const solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
  for (std::uint32_t a = 0; a < 3; ++a) EXPECT_EQ(fv.node_slots[ZONE_NODE_BACKUP + a], SLOT_UNSET);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    EXPECT_FALSE(zone->stack.node[ZONE_NODE_BACKUP]);
    for (int a = 0; a < 3; ++a) EXPECT_TRUE(zone->centroid_backup[a] == zone->stack.cell[ZONE_CELL_X + a]);
  }
  // Without backups a moving zone cannot be placed: an internal error on every rank, not a crash.
  g_solver.report.dualtime = 0.0;
  EXPECT_EQ(ZONE_WORKER_RUN(g_designation, movement_update_nodes, nullptr), 0);
}

TEST_F(Motion, NodesFollowTheClosedFormMotionAndStayRigid)
{
  g_moving_grid = 1;
  ASSERT_EQ(start(true), 1);
  for (std::uint32_t a = 0; a < 3; ++a)
    EXPECT_EQ(g_solver.solver[PARALLEL_SOLVER_FV].node_slots[ZONE_NODE_BACKUP + a], -2);

  // The backups hold the nodes as read; only the moving cluster's are written.
  std::vector<std::vector<double>> saved, volumes;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    saved.push_back(node_copy(zone));
    std::vector<double> v(zone->ncells);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) v[c] = zone->stack.cell[ZONE_CELL_VOLUME][c];
    volumes.push_back(v);
    for (std::uint32_t i = 0; i < zone->nnodes; ++i)
      for (std::uint32_t a = 0; a < 3; ++a)
        EXPECT_EQ(zone->stack.node[ZONE_NODE_BACKUP + a][i], spins(zone) ? zone_node_xyz(zone, i)[a] : 0.0);
  }

  const double dt = 1e-3;
  std::vector<std::vector<double>> before(zone_count()), now(zone_count());
  for (int n = 1; n <= 40; ++n) {
    const double t = n * dt;
    for (std::uint32_t z = 0; z < zone_count(); ++z) before[z] = now[z], now[z] = node_copy(zone_zone(z));
    ASSERT_EQ(step(t), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const std::vector<double>& b = saved[z];
      for (std::uint32_t i = 0; i < zone->nnodes; ++i) {
        double x[3] = {b[3 * i], b[3 * i + 1], b[3 * i + 2]};
        if (spins(zone)) exact_place(&b[3 * i], t, x);
        for (int a = 0; a < 3; ++a) ASSERT_NEAR(zone_node_xyz(zone, i)[a], x[a], 1e-12) << "node " << i << " step " << n;
      }
      // A rigid motion keeps every cell's volume.
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
        ASSERT_NEAR(zone->stack.cell[ZONE_CELL_VOLUME][c], volumes[z][c], 1e-13);
      if (n < 3 || !spins(zone)) continue;
      // The grid velocity of the previous step's nodes is the central
      // difference of their positions around it.
      const cluster_t* cluster = cluster_cluster(zone->cluster);
      movement_t previous = cluster->movement;
      previous.states[0] = cluster->movement.states[1];
      for (std::uint32_t i = 0; i < zone->nnodes; ++i) {
        double v[3];
        movement_grid_velocity(&now[z][3 * i], &previous, v);
        for (int a = 0; a < 3; ++a)
          EXPECT_NEAR((zone_node_xyz(zone, i)[a] - before[z][3 * i + a]) / (2 * dt), v[a], 2e-6) << "node " << i;
      }
    }
  }
  // Every cluster's history was shifted, moving or not; the still one never moved.
  for (std::uint32_t i = 0; i < cluster_count(); ++i) EXPECT_EQ(cluster_cluster(i)->movement.nstates, 5);

  // Placing twice in the same state gives the same grid.
  std::vector<double> first = node_copy(zone_zone(0));
  ASSERT_EQ(ZONE_WORKER_RUN(g_designation, movement_update_nodes, nullptr), 1);
  EXPECT_EQ(node_copy(zone_zone(0)), first);
}

TEST_F(Motion, AStateOfAnotherTimeStopsEveryRank)
{
  g_moving_grid = 1;
  ASSERT_EQ(start(false), 1);
  ASSERT_EQ(step(0.01), 1);
  const std::vector<double> placed = node_copy(zone_zone(0));
  // The solver's clock moved on without the motion.
  g_solver.report.dualtime = 0.02;
  EXPECT_EQ(ZONE_WORKER_RUN(g_designation, movement_update_nodes, nullptr), 0);
  EXPECT_EQ(node_copy(zone_zone(0)), placed);
}

}  // namespace
