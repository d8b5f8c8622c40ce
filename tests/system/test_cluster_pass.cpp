// Cluster passes on real ranks: a fresh context for every cluster, one
// failing rank failing the pass everywhere, the free-stream merge of a
// boundary condition, the callbacks that call the systems' hooks, and the
// single-cluster rule of the wall distance.
#include <gtest/gtest.h>

#include <cstring>

#include "core/bc_list.h"
#include "core/global_settings.h"
#include "system/cluster_pass.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_matrix_free.h"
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

// The ratio of the Spalart-Allmaras variable a condition gives reaches the
// systems; one it does not give is the free stream's.
TEST(FreestreamMerge, TheConditionsNuTildeRatio)
{
  bc_param_t freestream{}, condition{}, merged;
  freestream.trb_dnu = {3.0, 0};
  condition.trb_dnu = {6.0, 1};
  merged = freestream;
  cluster_bc_merge_freestream(&merged, &condition);
  EXPECT_EQ(merged.trb_dnu.value, 6.0);
  bc_param_t silent{};
  merged = freestream;
  cluster_bc_merge_freestream(&merged, &silent);
  EXPECT_EQ(merged.trb_dnu.value, 3.0);
  EXPECT_EQ(silent.trb_dnu.value, 3.0);
  EXPECT_EQ(silent.trb_dnu.given, 0);
}

// ---- the callbacks that call the systems' hooks ----------------------------

constexpr std::size_t kT = ZONE_SLOT_P + 1;
int g_failing_rank = -1;
int g_setups = 0;

// A free-stream operation of closed form: the first state gets p and T of
// the block and, at the system's own slot, its Mach number; the second the
// flag `own`. It derives c = 300 + T and a lift direction into the block.
success_t closed_form_state(zone_worker_t* w, bc_param_t* param, double* first, double* second, int own)
{
  first[ZONE_SLOT_P] = param->p.value;
  first[kT] = param->T.value;
  first[10 + w->system->global_index] = param->mach.value;
  second[0] = own;
  param->c = 300.0 + param->T.value;
  param->lift_direction[2] = 1.0;
  return g_world_rank != g_failing_rank;
}

success_t counting_setup(zone_worker_t* w)
{
  EXPECT_NE(w->cluster, nullptr);
  EXPECT_EQ(w->system->cluster_setup, counting_setup);
  ++g_setups;
  return 1;
}

class ClusterHooks : public SystemEnv {
 protected:
  system_t first_system{}, second_system{}, bare_system{};
  bc_param_t saved_freestream = g_freestream;
  cluster_t* cluster = nullptr;

  void SetUp() override
  {
    SystemEnv::SetUp();
    g_failing_rank = -1;
    g_setups = 0;
    for (system_t* s : {&first_system, &second_system, &bare_system}) {
      system_pending_defaults(s);
      s->designation = PARALLEL_SOLVER_FV;
      s->name = "hooked";
      system_pending_add(s);
    }
    for (system_t* s : {&first_system, &second_system}) {
      s->init_state = closed_form_state;
      s->cluster_setup = counting_setup;
    }
    bc_value_t* pairs[12] = {&g_freestream.velocity_magnitude, &g_freestream.mach, &g_freestream.alpha,
                             &g_freestream.beta, &g_freestream.p, &g_freestream.T, &g_freestream.u,
                             &g_freestream.v, &g_freestream.w, &g_freestream.trb_intensity, &g_freestream.trb_mt,
                             &g_freestream.reference_pressure};
    for (int k = 0; k < 12; ++k) *pairs[k] = {100.0 + k, 1};
    cluster = cluster_register(PARALLEL_SOLVER_FV);
    ASSERT_NE(cluster, nullptr);
    ASSERT_GE(bc_count(), 2u);
  }
  void TearDown() override
  {
    g_freestream = saved_freestream;
    SystemEnv::TearDown();
  }
  const double* record(std::uint32_t i) const
  {
    return reinterpret_cast<const double*>(static_cast<const char*>(cluster->bc_states.data) +
                                           i * cluster->bc_states.elem_size);
  }
};

// A condition that gives only T keeps it and takes every other value from
// the free stream; the systems' states are built from the merged block and
// its derived values reach the condition, the free stream itself untouched.
TEST_F(ClusterHooks, ABoundaryConditionThatGivesOnlyTTakesTheRestFromTheFreeStream)
{
  bc_param_t& only_t = bc_get(0)->param;
  only_t.T = {250.0, 1};
  only_t.Y[0] = 0.3;
  bc_get(1)->type = BC_OUTLET;
  bc_get(1)->param.p = {50000.0, 1};
  ASSERT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_init_states, nullptr), 1);
  ASSERT_EQ(cluster->bc_states.count, bc_count());
  EXPECT_EQ(cluster->bc_states.elem_size, 2 * CLUSTER_STATE_DOUBLES * sizeof(double));
  const double* state = record(0);
  EXPECT_EQ(state[ZONE_SLOT_P], g_freestream.p.value);
  EXPECT_EQ(state[kT], 250.0);
  EXPECT_EQ(state[10 + first_system.global_index], g_freestream.mach.value);
  EXPECT_EQ(state[10 + second_system.global_index], g_freestream.mach.value);
  EXPECT_EQ(state[CLUSTER_STATE_DOUBLES], 0.0);  // second state: a condition's
  EXPECT_EQ(only_t.p.value, g_freestream.p.value);
  EXPECT_EQ(only_t.p.given, 0);
  EXPECT_EQ(only_t.T.value, 250.0);
  EXPECT_EQ(only_t.c, 550.0);
  EXPECT_EQ(only_t.lift_direction[2], 1.0);
  EXPECT_EQ(only_t.Y[0], 0.3);  // no mixture: the composition is not touched
  EXPECT_EQ(g_freestream.T.value, 105.0);
  EXPECT_EQ(g_freestream.c, saved_freestream.c);
  EXPECT_EQ(record(1)[ZONE_SLOT_P], 50000.0);
  EXPECT_EQ(record(1)[kT], g_freestream.T.value);

  // A refreshed outlet pressure reaches its first state; other kinds keep theirs.
  bc_get(1)->param.p.value = 42000.0;
  bc_get(0)->param.p.value = 1.0;
  ASSERT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_copy_type11_value, nullptr), 1);
  EXPECT_EQ(record(1)[ZONE_SLOT_P], 42000.0);
  EXPECT_EQ(record(0)[ZONE_SLOT_P], g_freestream.p.value);
}

TEST_F(ClusterHooks, TheClustersFreeStreamAndSetUp)
{
  ASSERT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_initialize_freestream, nullptr), 1);
  ASSERT_NE(cluster->freestream[0].values, nullptr);
  EXPECT_EQ(cluster->freestream[0].values[ZONE_SLOT_P], g_freestream.p.value);
  EXPECT_EQ(cluster->freestream[1].values[0], 1.0);  // the cluster's own
  EXPECT_EQ(g_freestream.c, 300.0 + g_freestream.T.value);

  ASSERT_EQ(cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_initialize_systems, nullptr), 1);
  EXPECT_EQ(g_setups, 2);  // the system without the hook is skipped
}

TEST_F(ClusterHooks, ASystemFailingOnOneRankFailsTheCallbackEverywhere)
{
  g_failing_rank = g_world_size - 1;
  EXPECT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_init_states, nullptr), 0);
  EXPECT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_initialize_freestream, nullptr), 0);
  // Every condition still got its record.
  EXPECT_EQ(cluster->bc_states.count, bc_count());
}

TEST(NoopHooks, DoNothing)
{
  system_t before{}, after{};
  system_pending_defaults(&before);
  std::memcpy(&after, &before, sizeof(system_t));
  after.update_iteration = sys_uns_iteration_noop;
  after.dimension_hook = sys_uns_setup_noop;
  EXPECT_EQ(after.update_iteration(), 1);
  after.dimension_hook(&after);
  after.update_iteration = before.update_iteration;
  after.dimension_hook = before.dimension_hook;
  EXPECT_EQ(std::memcmp(&after, &before, sizeof(system_t)), 0);
}

}  // namespace
