// Cluster passes on real ranks: a fresh context for every cluster, one
// failing rank failing the pass everywhere, the free-stream merge of a
// boundary condition, and the single-cluster rule of the wall distance.
#include <gtest/gtest.h>

#include "system/cluster_pass.h"
#include "system_env.h"

using namespace system_env;

namespace {

int g_calls = 0;

// Leaves marks in the context; the next cluster must not see them.
success_t marking(zone_worker_t* w)
{
  EXPECT_EQ(w->face, 0u);
  EXPECT_EQ(w->system, nullptr);
  EXPECT_NE(w->cluster, nullptr);
  EXPECT_EQ(*static_cast<int*>(w->user), 7);
  w->face = 99;
  w->system = reinterpret_cast<system_t*>(w);
  ++g_calls;
  return 1;
}
success_t failing_on_rank_0(zone_worker_t*) { return g_world_rank == 0 ? 0 : 1; }

class ClusterPass : public SystemEnv {};

TEST_F(ClusterPass, EveryClusterGetsAFreshContext)
{
  int user = 7;
  g_calls = 0;
  EXPECT_EQ(cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, marking, &user), 1);
  EXPECT_EQ(g_calls, 0);  // no cluster, no call
  ASSERT_NE(cluster_register(PARALLEL_SOLVER_FV), nullptr);
  ASSERT_NE(cluster_register(PARALLEL_SOLVER_FV), nullptr);
  EXPECT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, marking, &user), 1);
  EXPECT_EQ(g_calls, 2);
}

TEST_F(ClusterPass, OneFailingRankFailsThePassEverywhere)
{
  ASSERT_NE(cluster_register(PARALLEL_SOLVER_FV), nullptr);
  EXPECT_EQ(cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, failing_on_rank_0, nullptr), 0);
}

TEST_F(ClusterPass, WallDistanceNeedsASingleCluster)
{
  ASSERT_NE(cluster_register(PARALLEL_SOLVER_FV), nullptr);
  ASSERT_NE(cluster_register(PARALLEL_SOLVER_FV), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(cluster_exact_wall_distance(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Wall distance is implemented for a single cluster"),
            std::string::npos);
}

// A condition that gives only T keeps it; the other eleven values come from
// the free stream, and stay marked as not given.
TEST(FreestreamMerge, OnlyTIsKept)
{
  bc_param_t freestream{}, condition{}, merged;
  bc_value_t* fields[12] = {&freestream.velocity_magnitude, &freestream.mach, &freestream.alpha, &freestream.beta,
                            &freestream.p, &freestream.T, &freestream.u, &freestream.v, &freestream.w,
                            &freestream.trb_intensity, &freestream.trb_mt, &freestream.reference_pressure};
  for (int k = 0; k < 12; ++k) *fields[k] = {10.0 + k, 1};
  condition.T = {250.0, 1};
  merged = freestream;
  cluster_bc_merge_freestream(&merged, &condition);
  EXPECT_EQ(merged.T.value, 250.0);
  EXPECT_EQ(condition.T.value, 250.0);
  EXPECT_EQ(condition.p.value, freestream.p.value);
  EXPECT_EQ(condition.p.given, 0);
  EXPECT_EQ(condition.reference_pressure.value, freestream.reference_pressure.value);
  EXPECT_EQ(condition.mach.value, freestream.mach.value);
  EXPECT_EQ(merged.p.value, freestream.p.value);
}

}  // namespace
