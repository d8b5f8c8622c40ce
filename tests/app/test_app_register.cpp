// The program registers every subsystem's lists in its fixed set-up order and
// releases them in its fixed release order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_register.h"
#include "core/global.h"
#include "core/unique.h"
#include "output/plot.h"
#include "output/table.h"
#include "solver/solver_outputs.h"

namespace {

std::vector<std::string> registered_names()
{
  std::vector<std::string> names;
  for (std::size_t i = 0; i < global_registered_count(); ++i) names.push_back(global_registered_name(i));
  return names;
}

std::vector<std::string> release_names()
{
  std::vector<std::string> names;
  for (std::size_t i = 0; i < global_registered_count(); ++i) names.push_back(global_release_name(i));
  return names;
}

}  // namespace

TEST(AppRegister, SetUpAndReleaseFollowTheProgramsOrder)
{
  global_register_reset();
  app_register_subsystems();
  const std::vector<std::string> set_up = {
      "unique", "cluster", "layout", "log", "system_table", "plot", "pcd", "bc", "var", "domain", "vertex",
      "action", "library", "system", "eos", "hype_table", "hype_link", "mcg", "mcg_specie",
      "ablation_material", "init_registry", "molecular", "zone", "solver", "reconstruction", "numutil", "turbulence"};
  const std::vector<std::string> release = {
      "solver", "turbulence", "reconstruction", "zone", "eos", "hype_table", "hype_link", "mcg", "mcg_specie", "ablation_material",
      "molecular", "cluster", "system", "layout", "bc", "log", "system_table", "plot", "pcd", "var", "domain",
      "vertex", "action", "init_registry", "library", "unique", "numutil"};
  EXPECT_EQ(registered_names(), set_up);
  EXPECT_EQ(release_names(), release);

  // A second registration changes nothing.
  app_register_subsystems();
  EXPECT_EQ(registered_names(), set_up);
  EXPECT_EQ(release_names(), release);
}

TEST(AppRegister, TheWholeSetUpAndReleaseRunTwice)
{
  app_register_subsystems();
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(global_init(), 1) << "round " << round;
    global_free();
  }
}

// Every run that loads a restart finds its reader: the registration wires
// the readers and writers of both solvers (the flow loop asserts it).
TEST(AppRegister, TheRestartReadersAndWritersAreWired)
{
  app_register_subsystems();
  const solver_services_t& s = solver_services();
  EXPECT_NE(s.load_restart, nullptr);
  EXPECT_NE(s.save_restart, nullptr);
  EXPECT_NE(s.load_restart_fe, nullptr);
  EXPECT_NE(s.save_restart_fe, nullptr);
}

// The loop asks whether an output reads a right-hand side (a residual item
// of a plot or a table column): only then does it keep the last stage's
// right-hand side until the outputs after an iteration.
TEST(AppRegister, TheLoopLearnsWhetherAnOutputReadsTheResidual)
{
  app_register_subsystems();
  ASSERT_EQ(global_init(), 1);
  const auto reads = [] { return solver_services().outputs_read_residual(); };
  EXPECT_EQ(reads(), 0) << "no plot, no table";
  plot_t* plot = plot_ctor(unique_next_id(), "p", "p", 10, 0, 0, 0);
  ASSERT_NE(plot, nullptr);
  ASSERT_EQ(plot_add_variable(plot, 12, -1, "pressure", ""), 1);
  EXPECT_EQ(reads(), 0) << "a flow value";
  ASSERT_EQ(plot_add_variable(plot, 13, 0, "residual", "flow"), 1);
  EXPECT_EQ(reads(), 1) << "a plot's residual";
  global_free();

  ASSERT_EQ(global_init(), 1);
  const double point[3] = {0, 0, 0}, vector[3] = {1, 0, 0};
  output_table_t* table = system_table_ctor(unique_next_id(), "t", "t", 10, 0, 0, point, vector, 65535, TABLE_RAY);
  ASSERT_NE(table, nullptr);
  table->columns.push_back(plot_variable_make(12, -1, "pressure", ""));
  EXPECT_EQ(reads(), 0);
  table->columns.push_back(plot_variable_make(13, 0, "residual", "flow"));
  EXPECT_EQ(reads(), 1) << "a table's residual";
  global_free();
}
