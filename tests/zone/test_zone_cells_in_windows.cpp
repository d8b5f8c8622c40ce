// A chain of cell operations in windows of cells (zone_sweep_cells_in_windows)
// on irregular tetrahedral boxes over 1, 2 and 4 ranks: the residual
// statistics, the positivity check and the update, against the same
// operations as whole passes over the group. Where every cell passes, the
// state and the statistics bit for bit; where a cell fails, the check's flag
// and messages as the whole check's, the statistics still whole, and the
// update made on the windows before the failing one only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/solver_state.h"
#include "models/mf_box_env.h"
#include "models/sys_mf_positivity.h"
#include "system/sys_uns_explicit.h"
#include "system/system_update.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"

namespace {

using mf_box::bits;
using mf_box::shape;

class CellsInWindows : public mf_box::Fixture {
 protected:
  void SetUp() override
  {
    Fixture::SetUp();
    ASSERT_EQ(declare(1), 1);
    ASSERT_EQ(build(shape::tetra, 3, 2, 2), 1);
    fill();
    sys_->ops[FPTR_SYSTEM_CELL_CALC_RESIDUAL] = sys_uns_cell_residual_norm;
    sys_->ops[FPTR_SYSTEM_CELL_POSITIVITY] = sys_uns_compressible_fluid_mf_cell_positivity_rkq;
    sys_->ops[FPTR_SYSTEM_CELL_FORWARD_DQ] = system_forward_rk;
    sys_->relax.omega = 1.0;
    zone_ = zone_zone(0);
    set_ = zone_kernel_set_of(zone_, sys_);
    q_ = view(zone_, ZONE_SET_Q);
    const zone_set_view_t dq = view(zone_, ZONE_SET_DQ), rk = view(zone_, ZONE_SET_RKN), rhs = view(zone_, ZONE_SET_RHS);
    for (std::uint32_t c = 0; c < zone_->ncells; ++c)
      for (std::uint32_t k = 0; k < 5; ++k) {
        rk.of(c)[k] = q_.of(c)[k] * (1.0 - 0.002 * k);
        dq.of(c)[k] = q_.of(c)[k] * 0.01 * (k % 2 ? 1.0 : -1.0);
        rhs.of(c)[k] = 0.3 * q_.of(c)[k] * (1.0 + 0.1 * std::sin(1.7 * c + k));
      }
    start_ = states();
  }

  std::vector<double> states() const { return {q_.of(0), q_.of(0) + std::size_t{5} * zone_->ncells}; }
  void restore_states() { std::memcpy(q_.of(0), start_.data(), start_.size() * sizeof(double)); }

  zone_worker_t worker()
  {
    zone_worker_t w = worker_on(zone_);
    w.stage = &stage_;
    return w;
  }

  // The own cells of group 0 window by window, as the sweep visits them.
  std::vector<std::vector<std::uint32_t>> windows_of(std::uint32_t window) const
  {
    std::vector<std::vector<std::uint32_t>> out;
    const auto* group = static_cast<const global_array_t*>(zone_->cell_groups.data);
    for (std::uint64_t r = 0; r < group->count; ++r) {
      const auto* run = static_cast<const zone_cell_range_t*>(global_array_at(group, r));
      for (std::uint32_t done = 0; done < run->count; done += window) {
        out.emplace_back();
        for (std::uint32_t i = done; i < run->count && i < done + window; ++i)
          out.back().push_back(run->first + static_cast<std::uint32_t>(static_cast<std::int64_t>(i) * run->stride));
      }
    }
    return out;
  }

  // What a chain leaves: the flags, the check's messages, the state and the
  // residual statistics.
  struct outcome_t {
    int statistics = 1, checked = 1, updated = 1;
    std::string messages;
    std::vector<double> state;
    double sum = 0.0, largest = 0.0, smallest = 0.0;
    std::uint64_t count = 0;
    std::int32_t largest_cell = -1, smallest_cell = -1;
  };

  void start_outcome()
  {
    restore_states();
    g_solver.report.positivity_reports = 0;
    sys_uns_residual_statistics_reset(set_);
    testing::internal::CaptureStderr();
  }
  void finish_outcome(outcome_t* o)
  {
    o->messages = testing::internal::GetCapturedStderr();
    o->state = states();
    o->sum = set_->residual_sum, o->count = set_->residual_count;
    o->largest = set_->residual_max, o->largest_cell = set_->residual_max_cell;
    o->smallest = set_->residual_min, o->smallest_cell = set_->residual_min_cell;
  }

  // The three operations as whole passes; the update only where the check passed.
  outcome_t whole()
  {
    outcome_t o;
    start_outcome();
    zone_worker_t w = worker();
    o.statistics = zone_residual(&w);
    o.checked = zone_positivity(&w);
    if (o.checked) o.updated = zone_forward(&w);
    finish_outcome(&o);
    return o;
  }

  outcome_t windows(std::uint32_t window)
  {
    outcome_t o;
    start_outcome();
    zone_worker_t w = worker();
    const zone_cell_step_t steps[] = {{FPTR_SYSTEM_CELL_CALC_RESIDUAL, &o.statistics},
                                      {FPTR_SYSTEM_CELL_POSITIVITY, &o.checked, true},
                                      {FPTR_SYSTEM_CELL_FORWARD_DQ, &o.updated}};
    const success_t all = zone_sweep_cells_in_windows(__FILE__, __LINE__, &w, 0, steps, window);
    finish_outcome(&o);
    EXPECT_EQ(all, o.statistics && o.checked && o.updated);
    return o;
  }

  static void expect_same_statistics(const outcome_t& got, const outcome_t& want)
  {
    EXPECT_EQ(bits(got.sum), bits(want.sum));
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(bits(got.largest), bits(want.largest));
    EXPECT_EQ(got.largest_cell, want.largest_cell);
    EXPECT_EQ(bits(got.smallest), bits(want.smallest));
    EXPECT_EQ(got.smallest_cell, want.smallest_cell);
  }

  static constexpr std::uint32_t kWindows[] = {1, 7, 64, 1u << 30};
  const march_stage_t stage_{0.6, 0.3, 0.45, 1.0};
  zone_t* zone_ = nullptr;
  kernel_array_set_t* set_ = nullptr;
  zone_set_view_t q_{};
  std::vector<double> start_;
};

TEST_F(CellsInWindows, WhereEveryCellPassesTheyAreTheWholePasses)
{
  g_solver.report.stage = 0;
  const outcome_t want = whole();
  ASSERT_EQ(want.checked, 1);
  ASSERT_EQ(want.updated, 1);
  ASSERT_NE(want.state, start_);
  ASSERT_GT(want.count, 0u);
  for (std::uint32_t window : kWindows) {
    SCOPED_TRACE("window " + std::to_string(window));
    const outcome_t got = windows(window);
    EXPECT_EQ(got.statistics, 1);
    EXPECT_EQ(got.checked, 1);
    EXPECT_EQ(got.updated, 1);
    EXPECT_EQ(got.messages, "");
    expect_same_statistics(got, want);
    for (std::size_t i = 0; i < want.state.size(); ++i) ASSERT_EQ(bits(got.state[i]), bits(want.state[i])) << "value " << i;
  }
}

// Own cells of world rank 0 fail: one from the first of the group's cells
// to its last, and the last too. The windows from the first failing one on
// keep their state; the statistics before the check and the check itself go
// on to the group's last cell, which the check reports.
TEST_F(CellsInWindows, AFailingCellStopsTheUpdateAtItsWindow)
{
  g_solver.report.stage = 0;
  const outcome_t passing = whole();
  const std::vector<std::vector<std::uint32_t>> cells = windows_of(1);
  const zone_set_view_t dq = view(zone_, ZONE_SET_DQ);
  const std::uint32_t last = cells.back()[0];
  for (std::size_t pick : {std::size_t{0}, cells.size() / 2, cells.size() - 1}) {
    const std::uint32_t bad = cells[pick][0];
    const double kept[2] = {dq.of(bad)[0], dq.of(last)[0]};
    if (g_world_rank == 0) dq.of(bad)[0] = -10.0 * q_.of(bad)[0], dq.of(last)[0] = -10.0 * q_.of(last)[0];
    const outcome_t want = whole();
    EXPECT_EQ(want.checked, g_world_rank == 0 ? 0 : 1);
    if (g_world_rank == 0) {
      EXPECT_NE(want.messages, "");
    }
    for (std::uint32_t window : kWindows) {
      SCOPED_TRACE("failing cell " + std::to_string(bad) + ", window " + std::to_string(window));
      const outcome_t got = windows(window);
      EXPECT_EQ(got.messages, want.messages);
      EXPECT_EQ(got.checked, want.checked);
      EXPECT_EQ(got.statistics, 1);
      EXPECT_EQ(got.updated, 1);
      expect_same_statistics(got, want);
      bool failed = false;
      for (const std::vector<std::uint32_t>& part : windows_of(window)) {
        for (std::uint32_t c : part) failed = failed || (g_world_rank == 0 && c == bad);
        for (std::uint32_t c : part)
          for (std::uint32_t k = 0; k < 5; ++k) {
            const double expect = failed ? start_[5 * c + k] : passing.state[5 * c + k];
            ASSERT_EQ(bits(got.state[5 * c + k]), bits(expect)) << "cell " << c << " k " << k;
          }
      }
    }
    dq.of(bad)[0] = kept[0];
    dq.of(last)[0] = kept[1];
  }
}

// What the operations of two systems were called on, in call order.
struct call_t {
  int step;
  std::uint32_t system, first, count;
  bool operator==(const call_t&) const = default;
};
std::vector<call_t> g_calls;

template <int Step>
success_t record(zone_worker_t* w, zone_range_t r)
{
  g_calls.push_back({Step, w->system->global_index, r.first, r.count});
  return 1;
}

// Two systems in the zone: in every window each step runs for the first
// system, then for the second, over the window's cells; an empty designation
// names a fault and calls nothing.
TEST_F(CellsInWindows, TwoSystemsTakeEachStepInTurnInEveryWindow)
{
  TearDown();
  Fixture::SetUp();
  ASSERT_EQ(declare(1), 1);
  system_t* first = sys_;
  sys_ = system_ctor(unique_next_id(), "second", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                     "--system -type ideal.gas.mf.inviscid", {"-inviscid"});
  ASSERT_NE(sys_, nullptr);
  bc_mf_install_dispatch(sys_);
  ASSERT_EQ(build(shape::tetra, 3, 2, 2), 1);
  zone_ = zone_zone(0);
  for (system_t* s : {first, sys_}) {
    s->ops[FPTR_SYSTEM_CELL_POSITIVITY] = record<0>;
    s->ops[FPTR_SYSTEM_CELL_FORWARD_DQ] = record<1>;
  }
  zone_worker_t w = worker();
  ASSERT_EQ(w.nsystems, 2u);
  int checked = 1, updated = 1;
  const zone_cell_step_t steps[] = {{FPTR_SYSTEM_CELL_POSITIVITY, &checked, true},
                                    {FPTR_SYSTEM_CELL_FORWARD_DQ, &updated}};
  g_calls.clear();
  EXPECT_EQ(zone_sweep_cells_in_windows(__FILE__, __LINE__, &w, 0, steps, 64), 1);
  std::vector<call_t> expected;
  for (const std::vector<std::uint32_t>& cells : windows_of(64))
    for (int step : {0, 1})
      for (const system_t* s : {first, sys_})
        expected.push_back({step, s->global_index, cells.front(), static_cast<std::uint32_t>(cells.size())});
  EXPECT_EQ(g_calls, expected);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(updated, 1);

  w.nsystems = 0;
  g_calls.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(zone_sweep_cells_in_windows(__FILE__, __LINE__, &w, 0, steps, 64), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
