// The program registers every subsystem's lists in its fixed set-up order and
// releases them in its fixed release order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_register.h"
#include "core/global.h"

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
