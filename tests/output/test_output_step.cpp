// The output step of the time loop: which plots and tables are due at a
// counter, that a plot is never written twice at one counter while a pending
// table is, that the requests are cleared, and that the binding of every
// item is agreed before the first step. The loop reaches the step through
// the hooks of core/output_hooks.h.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/global.h"
#include "core/solver_state.h"
#include "models/sys_mf.h"
#include "output/output_step.h"
#include "output/plot.h"
#include "output/plot_dispatch.h"
#include "output/plot_value.h"
#include "output/table.h"
#include "system/sys_flow_slots.h"
#include "zone_env.h"

namespace {

namespace fs = std::filesystem;
using grid_fixture::shape;

class OutputStep : public zone_env::Env {
 protected:
  std::string dir;
  plot_t* plot = nullptr;
  output_table_t* table = nullptr;
  void SetUp() override
  {
    zone_env::Env::SetUp();
    plot_init();
    system_table_init();
    plot_mean_flow_register();
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    for (int k = 0; k < 8; ++k) fv.cell_slots[ZONE_SLOT_EXPANDED + k] = -1;
    dir = zone_env::shared_dir("output_step");
    zone_env::write_shared(dir + "/box", grid_fixture::make_box(4, 1, 1, shape::hexa, {4, 1, 1}), g_world_size);
    ASSERT_EQ(read(dir + "/box"), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      for (std::uint32_t c = 0; c < zone_zone(z)->ncells; ++c) zone_zone(z)->stack.cell[ZONE_SLOT_EXPANDED + MF_X_P][c] = 7.0;
    plot = plot_ctor(1, "field", (dir + "/f").c_str(), 10, 1, 0, PLOT_FORMAT_FVUNS);
    ASSERT_EQ(plot_add_variable(plot, 1, 0, "p", "flow"), 1);
    const double point[3] = {-1, 0.5, 0.5}, vector[3] = {1, 0, 0};
    table = system_table_ctor(2, "line", (dir + "/t").c_str(), 5, 0, 1, point, vector, 65535, TABLE_RAY);
    ASSERT_EQ(system_table_add_column(table, 1, 0, "p", "flow"), 1);
    ASSERT_EQ(solver_output_bind(0, 1), 1);
  }
  void TearDown() override
  {
    system_table_free();
    plot_free();
    zone_env::Env::TearDown();
  }
  bool plotted(long counter) const
  {
    return fs::exists(plot_zone_file(plot, "box", "-sol", zone_zone(0)->part, "fvuns", counter));
  }
  // Groups of the horizontal table: one "x" line per write.
  std::size_t table_writes() const
  {
    if (!fs::exists(table_file_name(*table, 0))) return 0;
    std::istringstream in(kavex_test::read_file(table_file_name(*table, 0)));
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("#                     x ", 0) == 0;
    return n;
  }
};

TEST_F(OutputStep, IntervalsLastCountersAndRequests)
{
  const struct {
    long counter;
    int plot_pending, table_pending;
    bool plot_written;
    std::size_t table_writes;
  } steps[] = {
      {3, 0, 0, false, 0},   // nothing due
      {5, 0, 0, false, 1},   // the table's interval
      {10, 0, 0, true, 2},   // both
      {10, 1, 1, false, 3},  // pending: the table again, the plot not twice at one counter
      {12, 1, 0, true, 3},   // a pending plot off its interval
      {13, 0, 0, false, 3},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.counter);
    output_request_t request{s.counter, s.plot_pending, s.table_pending};
    const bool existed = plotted(s.counter);
    // Through the hook the loop calls, which plot_init installed.
    ASSERT_EQ(output_print_and_table(&request), 1);
    EXPECT_EQ(request.plot_pending, 0);
    EXPECT_EQ(request.table_pending, 0);
    EXPECT_EQ(plotted(s.counter) && !existed, s.plot_written);
    if (g_world_rank == 0) EXPECT_EQ(table_writes(), s.table_writes);
  }
  EXPECT_EQ(plot->last, 12);
  EXPECT_EQ(table->last, 10);
  // The master wrote the layouts of the written plots only.
  for (long counter : {10L, 12L, 5L}) {
    char* name = global_file_name("box", "-grid", plot->prefix.c_str(), "fvlayout", counter);
    EXPECT_EQ(fs::exists(name), counter != 5) << name;
    std::free(name);
  }
}

TEST_F(OutputStep, BindingRefusalsAreAgreedOnEveryRank)
{
  // Limiters exist only at second order: every rank refuses and agrees.
  ASSERT_EQ(plot_add_variable(plot, 28, 0, "lim-r", "flow"), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(solver_output_bind(0, 1), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("'lim.r'; 'unavailale in current spatial order'"),
            std::string::npos);
  EXPECT_EQ(output_bind(0, 2), 1);
  EXPECT_EQ(plot->variables[0].location, PLOT_LOCATION_STATE);
  EXPECT_EQ(plot->variables[0].state_slot, ZONE_SLOT_EXPANDED + MF_X_P);
}

}  // namespace

namespace {

// A plot into a missing folder fails the step on every rank with the file
// named (the run then stops); no folder is made and the plot is not
// recorded as written.
TEST_F(OutputStep, UnwritablePlotFailsTheStepOnEveryRank)
{
  plot->prefix = dir + "/missing/f";
  output_request_t request{10, 0, 0};
  testing::internal::CaptureStderr();
  EXPECT_EQ(output_print_and_table(&request), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unable to open file:'" + dir + "/missing/f"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir + "/missing"));
  EXPECT_EQ(plot->last, 0);  // not recorded as written
}

}  // namespace
