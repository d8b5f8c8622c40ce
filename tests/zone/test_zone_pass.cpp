// Zone passes, sweeps and tasks on real ranks: the collective success flag,
// the visits of every zone and entity after a failure, the systems a sweep
// calls, the slot sequences of the finite-volume tasks and the zone stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/status.h"

#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "system/sys_flow_slots.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone_env.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

// Calls recorded by the test systems: (system, slot, entity).
struct call_t {
  int system;
  int slot;
  std::uint32_t entity;
};
// Shared log of all recorder instances, appended in call order. It is global because the
// operations are plain functions with no access to the fixture; a test that makes several runs
// clears it between them.
std::vector<call_t> g_calls;
// The value -1 matches no slot, since the recorders are instantiated for slots from 0 upwards, so
// nothing fails until a test picks a slot.
int g_fail_slot = -1;

// An operation records every entity of its range, in the range's direction;
// it fails when it is the failing slot and its range holds entity 0.
template <int System, int Slot>
success_t record(zone_worker_t*, zone_range_t range)
{
  // The flag drops to 0 but the loop carries on, so entities after the failing one still reach the
  // log. Tests that count calls after a failure depend on this.
  int result = 1;
  for (std::uint32_t i = 0; i < range.count; ++i) {
    // The stride may be negative, hence the signed arithmetic before the cast back. A range with
    // first 5, count 4 and stride -1 records 5, 4, 3, 2.
    const auto entity = static_cast<std::uint32_t>(static_cast<std::int64_t>(range.first) + range.stride * i);
    g_calls.push_back({System, Slot, entity});
    if (Slot == g_fail_slot && entity == 0) result = 0;
  }
  return result;
}

// The system number and the slot are template arguments because an operation has no parameter that
// could carry them. The fold expression stores a separate instance of the recorder in the table
// for each slot of the sequence.
template <int System, int... Slots>
void fill_ops(system_t* s, std::integer_sequence<int, Slots...>)
{
  ((s->ops[Slots] = record<System, Slots>), ...);
}

class Pass : public Env {
 protected:
  system_t systems[2];
  std::string dir;

  void SetUp() override
  {
    Env::SetUp();
    // The log and the failing slot outlive the fixture object, so they are reset here; otherwise a
    // slot left failing by one test would make the next one fail.
    g_calls.clear();
    g_fail_slot = -1;
    dir = shared_dir("zone_pass");
  }

  // Gives two finite-volume systems a recorder in each slot from 0 to FPTR_SYSTEM_MAX - 1, then
  // queues them. Tests call it before reading the mesh, so that the zones are built with the
  // systems present.
  void add_systems()
  {
    for (int j = 0; j < 2; ++j) {
      systems[j] = system_t{};
      system_pending_defaults(&systems[j]);
      // Set after the defaults, so that filling them in cannot overwrite the choice.
      systems[j].designation = PARALLEL_SOLVER_FV;
    }
    fill_ops<0>(&systems[0], std::make_integer_sequence<int, FPTR_SYSTEM_MAX>{});
    fill_ops<1>(&systems[1], std::make_integer_sequence<int, FPTR_SYSTEM_MAX>{});
    for (system_t& s : systems) system_pending_add(&s);
  }

  // Group 0 of every zone: its own cells in ascending order.
  static void ascending_group(zone_t* zone)
  {
    auto* groups = static_cast<global_array_t*>(std::calloc(1, sizeof(global_array_t)));
    global_array_setup(&groups[0], sizeof(zone_cell_range_t), 4);
    auto* r = static_cast<zone_cell_range_t*>(global_array_grow(&groups[0]));
    // Despite its name the value is used as one past the last own cell: with 24 own cells the
    // range is first 0, last 23, count 24, stride 1. The zone must have at least one own cell, or
    // own - 1 would wrap around.
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    *r = {0, own - 1, own, 1};
    zone->cell_groups.data = groups;
    zone->cell_groups.count = 1;
  }

  int read_box()
  {
    write_shared(dir + "/box", grid_fixture::make_box(4, 3, 2, shape::hexa), g_world_size);
    return read(dir + "/box");
  }

  // Collapses runs of equal slots, so a sweep over many cells and both systems counts as one step.
  // A slot that comes back later is listed again: calls A, A, B, A give A, B, A.
  std::vector<int> slots_called() const
  {
    std::vector<int> slots;
    for (const call_t& c : g_calls)
      if (slots.empty() || slots.back() != c.slot) slots.push_back(c.slot);
    return slots;
  }
};

int g_visits = 0;
success_t fails_on_first_zone_of_rank_0(zone_worker_t* w)
{
  // Counted before the result is decided, so the failing visit is included in the total.
  ++g_visits;
  return !(g_world_rank == 0 && w->zone->index == 0);
}
success_t succeeds(zone_worker_t*)
{
  ++g_visits;
  return 1;
}
std::vector<std::uint32_t> g_order;
success_t note_zone(zone_worker_t* w)
{
  g_order.push_back(w->zone->index);
  EXPECT_EQ(w->system, nullptr);
  EXPECT_EQ(w->cell, 0u);
  EXPECT_EQ(w->pack, &w->zone->stack);
  w->cell = 99;  // the next zone starts from a fresh context
  return 1;
}

TEST_F(Pass, AFailureOnOneRankFailsThePassEverywhereAfterEveryZone)
{
  parallel_set_rank_parts(0, 3);
  ASSERT_EQ(read_box(), 1);
  g_visits = 0;
  // Starts from an empty trace, so that the depth of 1 expected below can only come from this
  // pass.
  status_clear();
  // Only rank 0 has a failing zone, yet 0 is expected on all ranks: the result is reduced over
  // them.
  EXPECT_EQ(ZONE_WORKER_RUN(g_designation, fails_on_first_zone_of_rank_0, nullptr), 0);
  // Stopping at the first failure would leave the count short on a rank with more than one zone.
  EXPECT_EQ(g_visits, static_cast<int>(zone_count()));
  // The failing rank's trace names the task and where the pass was run.
  if (g_world_rank == 0) {
    ASSERT_EQ(status_depth(), 1u);
    EXPECT_TRUE(status_frame(0)->is_task);
    EXPECT_STREQ(status_frame(0)->what, "fails_on_first_zone_of_rank_0");
    EXPECT_NE(std::string(status_frame(0)->file).find("test_zone_pass.cpp"), std::string::npos);
  } else {
    EXPECT_EQ(status_depth(), 0u);
  }
  status_clear();
  g_visits = 0;
  EXPECT_EQ(ZONE_WORKER_RUN(g_designation, succeeds, nullptr), 1);
  g_order.clear();
  EXPECT_EQ(zone_worker_run_reverse("note_zone", __FILE__, __LINE__, g_designation, note_zone, nullptr), 1);
  // With three zones the order is 2, 1, 0: entry 0 must equal 3 - 1 - 0 = 2.
  for (std::size_t i = 0; i < g_order.size(); ++i) EXPECT_EQ(g_order[i], zone_count() - 1 - i);
}

const eos_t* g_seen_eos = nullptr;
const molecular_t* g_seen_molecular = nullptr;
success_t note_gas(zone_worker_t* w)
{
  g_seen_eos = w->eos;
  g_seen_molecular = w->molecular;
  return 1;
}

// Every context names the run's equation of state and its transport model.
TEST_F(Pass, TheContextCarriesTheRunsGas)
{
  ASSERT_EQ(read_box(), 1);
  molecular_init();
  eos_init();
  const char* model_line = "--molecular -name air.mu -type molecular.sutherland";
  ASSERT_EQ(molecular_parse(unique_next_id(), "air.mu", model_line), 1);
  // The transport model has to be registered first, because the gas parsed next refers to it by
  // index.
  const auto model = static_cast<std::int32_t>(molecular_get_by_name("air.mu")->index);
  ASSERT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", model, "--equation.of.state -name air -type eos.ideal.gas"), 1);
  const std::int32_t saved = g_eos_index;
  // The gas just parsed is the last in the table, so its index is the count minus one.
  g_eos_index = static_cast<std::int32_t>(eos_count() - 1);
  g_seen_eos = nullptr;
  g_seen_molecular = nullptr;
  EXPECT_EQ(ZONE_WORKER_RUN(g_designation, note_gas, nullptr), 1);
  EXPECT_EQ(g_seen_eos, eos_get(static_cast<std::uint32_t>(g_eos_index)));
  EXPECT_EQ(g_seen_molecular, molecular_get(static_cast<std::uint32_t>(model)));
  // Restored before the tables are released, so that the global index does not go on naming the
  // gas of this test.
  g_eos_index = saved;
  eos_dealloc();
  molecular_dealloc();
}

// A rank without a part still takes part in the reduction of every pass.
TEST_F(Pass, ARankWithoutZonesAgreesWithTheOthers)
{
  // With a single rank the box below would have zero cells.
  if (g_world_size < 2) GTEST_SKIP() << "needs a rank without a part";
  const auto mesh = grid_fixture::make_box(g_world_size - 1, 1, 1, shape::hexa);
  write_shared(dir + "/few", mesh, 1);
  if (g_world_rank == 0) {
    // The last slot starts at the cell count: an empty part.
    std::vector<std::uint32_t> starts;
    // With four ranks the mesh has cells 0 to 2 and the starts are 0, 1, 2, 3. The last part
    // begins at the cell count and so holds nothing.
    for (int r = 0; r < g_world_size; ++r) starts.push_back(static_cast<std::uint32_t>(r));
    grid_fixture::write_rnk(dir + "/few", starts);
  }
  // Only rank 0 writes the partition file; the other ranks must not start reading before it is
  // there.
  MPI_Barrier(MPI_COMM_WORLD);
  ASSERT_EQ(read(dir + "/few"), 1);
  EXPECT_EQ(zone_count(), g_world_rank == g_world_size - 1 ? 0u : 1u);
  g_visits = 0;
  EXPECT_EQ(ZONE_WORKER_RUN(g_designation, fails_on_first_zone_of_rank_0, nullptr), 0);
  EXPECT_EQ(ZONE_WORKER_RUN(g_designation, succeeds, nullptr), 1);
  // The shared variant is also called on the rank without a zone, which must return the same
  // result as the rest.
  EXPECT_EQ(zone_worker_run_shared("succeeds", __FILE__, __LINE__, g_designation, cluster_cluster(0), succeeds, nullptr),
            1);
}

// Systems are looped outside the entities: each system visits every cell in
// order, the first system all of them before the second.
TEST_F(Pass, SweepsVisitEveryEntityAndSystemAfterAFailure)
{
  add_systems();
  ASSERT_EQ(read_box(), 1);
  zone_worker_t w;
  zone_worker_prepare(&w, zone_zone(0), PARALLEL_SOLVER_FV, nullptr);
  EXPECT_EQ(w.nsystems, 2u);
  g_fail_slot = FPTR_SYSTEM_CELL_INIT_FREESTREAM;
  EXPECT_EQ(zone_initialize_freestream(&w), 0);
  const std::size_t n = w.zone->ncells;
  ASSERT_EQ(g_calls.size(), 2u * n);
  for (std::size_t i = 0; i < g_calls.size(); ++i) {
    // With n = 24, call 30 belongs to system 30 / 24 = 1 and to entity 30 % 24 = 6. A loop with
    // the systems inside would alternate the system number instead.
    EXPECT_EQ(g_calls[i].system, static_cast<int>(i / n));
    EXPECT_EQ(g_calls[i].entity, i % n);
  }
  // A designation without systems calls nothing.
  g_calls.clear();
  zone_worker_prepare(&w, zone_zone(0), PARALLEL_SOLVER_FE, nullptr);
  EXPECT_EQ(zone_initialize_freestream(&w), 1);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Pass, OddGroupsRunBackwards)
{
  add_systems();
  ASSERT_EQ(read_box(), 1);
  zone_t* zone = zone_zone(0);
  auto* groups = static_cast<global_array_t*>(std::calloc(2, sizeof(global_array_t)));
  // Both groups hold cells 2 to 5, the first ascending and the second descending, so only the
  // direction tells which of them was swept.
  for (int g = 0; g < 2; ++g) {
    global_array_setup(&groups[g], sizeof(zone_cell_range_t), 4);
    *static_cast<zone_cell_range_t*>(global_array_grow(&groups[g])) =
        g == 0 ? zone_cell_range_t{2, 5, 4, 1} : zone_cell_range_t{5, 2, 4, -1};
  }
  zone->cell_groups = {2, sizeof(global_array_t), groups};
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  EXPECT_EQ(zone_sweep_systems_by_system_allcells(__FILE__, __LINE__, &w, 1, {FPTR_SYSTEM_CELL_FORWARD_DQ}), 1);
  std::vector<std::uint32_t> cells;
  // Both systems visit the same cells, so the calls of one are enough to show the order.
  for (const call_t& c : g_calls)
    if (c.system == 0) cells.push_back(c.entity);
  EXPECT_EQ(cells, (std::vector<std::uint32_t>{5, 4, 3, 2}));
}

TEST_F(Pass, RightHandSideEndsByTheKindOfMarch)
{
  add_systems();
  ASSERT_EQ(read_box(), 1);
  zone_t* zone = zone_zone(0);
  ascending_group(zone);
  zone_worker_t w;
  struct march_case {
    time_march_e march;
    int last_slot;
  };
  for (march_case c : {march_case{TIME_MARCH_EXPLICIT_EULER, FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ},
                       march_case{TIME_MARCH_IMPLICIT_PGS, FPTR_SYSTEM_CELL_INIT_DQ},
                       march_case{TIME_MARCH_IMPLICIT_PETSC, FPTR_SYSTEM_CELL_RHS_TRANSFORM},
                       march_case{TIME_MARCH_IMPLICIT_RK3_R_PGS, FPTR_SYSTEM_CELL_INIT_DQ}}) {
    // Cleared for each case, so the first and last slots belong to this march alone. After the
    // loop the log still holds the last case, which the count below uses.
    g_calls.clear();
    g_time_march = c.march;
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
    EXPECT_EQ(zone_RHS(&w), 1);
    const std::vector<int> slots = slots_called();
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(slots.front(), FPTR_SYSTEM_CELL_INIT_RHS);
    EXPECT_EQ(slots.back(), c.last_slot);
    const bool rk = std::find(slots.begin(), slots.end(), FPTR_SYSTEM_CELL_RHS_RUNGE_KUTA) != slots.end();
    EXPECT_EQ(rk, c.march == TIME_MARCH_IMPLICIT_RK3_R_PGS);
  }
  // The increments of an implicit march are cleared on every cell, ghosts included.
  std::size_t cleared = 0;
  for (const call_t& call : g_calls) cleared += call.slot == FPTR_SYSTEM_CELL_INIT_DQ;
  // Two systems times all cells of the zone. The group set up above covers own cells only, so this
  // count cannot be reached by sweeping the group.
  EXPECT_EQ(cleared, 2u * zone->ncells);
}

TEST_F(Pass, TasksThatSkipTheirWork)
{
  add_systems();
  ASSERT_EQ(read_box(), 1);
  zone_t* zone = zone_zone(0);
  ascending_group(zone);
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);

  // In a dry run the tasks report success without calling a single operation.
  g_dry_run = 1;
  EXPECT_EQ(zone_RHS(&w), 1);
  EXPECT_EQ(zone_timestep(&w), 1);
  EXPECT_EQ(zone_timestep_minimal_timestep_find(&w), 1);
  EXPECT_TRUE(g_calls.empty());
  g_dry_run = 0;

  // The residual is computed at stage 0 only; at stage 1 the task succeeds without work.
  g_solver.report.stage = 1;
  EXPECT_EQ(zone_residual(&w), 1);
  EXPECT_TRUE(g_calls.empty());
  g_solver.report.stage = 0;
  EXPECT_EQ(zone_residual(&w), 1);
  EXPECT_EQ(slots_called(), std::vector<int>{FPTR_SYSTEM_CELL_CALC_RESIDUAL});

  // The linear residual stops at its first failing step.
  g_calls.clear();
  g_fail_slot = FPTR_SYSTEM_CELL_INIT_LINRES;
  EXPECT_EQ(zone_linres(&w), 0);
  // A single entry shows that no later step began. This differs from a sweep, which finishes its
  // entities after a failure.
  EXPECT_EQ(slots_called(), std::vector<int>{FPTR_SYSTEM_CELL_INIT_LINRES});
}

TEST_F(Pass, StackSlotsOwnedSharedOrAbsent)
{
  solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
  // Slot requests must be in place before the mesh is read. Here -2 and -1 both lead to an array,
  // while a non-negative value names another slot whose array is shared: 474 reuses that of 469.
  fv.cell_slots[459] = -2;
  fv.cell_slots[469] = -1;
  fv.cell_slots[474] = 469;  // the Jacobi set is the Gauss-Seidel set
  fv.node_slots[182] = -2;
  add_systems();
  // Changed after the system was queued but before the mesh is read; the kernel set checked below
  // must still show 454.
  systems[0].sets[0] = 454;
  ASSERT_EQ(read_box(), 1);
  const zone_t* zone = zone_zone(0);
  ASSERT_TRUE(zone->stack.cell[459]);
  EXPECT_TRUE(zone->stack.cell[474] == zone->stack.cell[469]);
  // Two slots point at one array, but only 469 is marked as its owner.
  EXPECT_TRUE(zone->own_cell[469] && !zone->own_cell[474]);
  EXPECT_FALSE(zone->stack.cell[460]);
  EXPECT_TRUE(zone->stack.node[182]);
  for (std::uint32_t k : {0u, 1u, 2u, 3u, 5u}) EXPECT_TRUE(zone->stack.cell[k]) << k;
  for (std::uint32_t k = 0; k < ZONE_FACE_GEOMETRY_SLOTS; ++k) EXPECT_TRUE(zone->stack.face[k]) << k;
  EXPECT_FALSE(zone->stack.face[ZONE_FACE_MASS_FLUX]);  // no turbulence system asked for it
  ASSERT_EQ(zone->kernels.count, 2u);
  const auto* sets = static_cast<const kernel_array_set_t*>(zone->kernels.data);
  EXPECT_EQ(sets[0].t[0], 454);
  // Until the kernel choice runs every role is the no-op: no batch at all.
  EXPECT_EQ(sets[0].cell[FPTR_CELL_XPND].count, 0u);
  EXPECT_EQ(sets[1].face[FPTR_FACE_RHS_CONV].count, 0u);
  // Asking an empty batch for its kernel is allowed and gives the no-op.
  EXPECT_EQ(zone_batch_kernel_of(&sets[1].face[FPTR_FACE_RHS_CONV], 0), ZONE_KERNEL_NONE);
  EXPECT_EQ(zone->cell_flags.count, zone->ncells);
  for (const auto& point : zone->fe_gauss)
    for (const auto& family : point) EXPECT_EQ(family.data, nullptr);
}

// The tables also name their closing MAX entry, and the first index past it gives "Unknown": 55
// against 56 for systems, 6 against 7 for nodes. Adding or reordering slots shifts these numbers.
TEST(SlotNames, BoundsAndBeyond)
{
  EXPECT_STREQ(zone_fptr_system_name(30), "FPTR_SYSTEM_LHS_PGS");
  EXPECT_STREQ(zone_fptr_system_name(55), "FPTR_SYSTEM_MAX");
  EXPECT_STREQ(zone_fptr_system_name(56), "Unknown");
  EXPECT_STREQ(zone_fptr_cell_name(0), "FPTR_CELL_PACK");
  EXPECT_STREQ(zone_fptr_cell_name(20), "FPTR_CELL_MAX");
  EXPECT_STREQ(zone_fptr_face_name(12), "FPTR_FACE_MAX");
  EXPECT_STREQ(zone_fptr_face_name(11), "FPTR_FACE_DIG_ODG_DIFF_R");
  EXPECT_STREQ(zone_fptr_node_name(6), "FPTR_NODE_MAX");
  EXPECT_STREQ(zone_fptr_node_name(7), "Unknown");
}

}  // namespace
