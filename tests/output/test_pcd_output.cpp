// Point clouds: the threshold bisection over all ranks selects the asked
// share of sensors of a known distribution; a field without any change
// selects nothing (no division by a zero threshold); the file's header
// counts its point lines; a criterion no model provides is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "output/pcd.h"
#include "output/pcd_output.h"
#include "support/run_command.h"
#include "zone/zone_stack.h"
#include "zone_env.h"

namespace {

using grid_fixture::shape;

class Pcd : public zone_env::Env {
 protected:
  std::string dir;
  void SetUp() override
  {
    zone_env::Env::SetUp();
    pcd_init();
    dir = zone_env::shared_dir("pcd");
  }
  void TearDown() override
  {
    for (int c : {1, 2, 3, 5}) pcd_set_criterion(c, nullptr);
    pcd_free();
    g_run.save_path = nullptr;
    zone_env::Env::TearDown();
  }
};

// Sensors (i + 0.5) / M for i = 0 .. M-1, dealt to the ranks in turn: the
// share above the threshold is the fraction, to 1e-5.
TEST_F(Pcd, BisectionSelectsTheFractionOfAKnownDistribution)
{
  const int m = 100000;
  std::vector<std::vector<double>> sensors(2);
  for (int i = g_world_rank; i < m; i += g_world_size) sensors[i % 2].push_back((i + 0.5) / m);
  for (double fraction : {0.1, 0.5, 0.93}) {
    const double t = pcd_threshold(sensors, fraction);
    EXPECT_NEAR(t, 1.0 - fraction, 2e-5);
    double above = 0;
    for (const auto& z : sensors)
      for (double s : z) above += s > t;
    MPI_Allreduce(MPI_IN_PLACE, &above, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_NEAR(above / m, fraction, 1e-5);
  }
}

TEST_F(Pcd, AllSensorsZeroGiveAThresholdOfZero)
{
  std::vector<std::vector<double>> sensors{std::vector<double>(50, 0.0), {-1.0, 0.0}};
  EXPECT_EQ(pcd_threshold(sensors, 0.2), 0.0);
}

double uniform(const zone_t*, std::uint32_t) { return 3.0; }
// x cubed: its gradient changes along x, so x-faces score.
double cubic(const zone_t* zone, std::uint32_t c)
{
  const double x = zone_cell_geometry(zone).of(c)[ZONE_CELL_X];
  return 1000.0 * x * x * x;
}

std::vector<std::string> lines_of(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST_F(Pcd, FilesCountTheirPointsAndAFlatFieldSelectsNothing)
{
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(6, 3, 3, shape::hexa), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  const std::string save = dir + "/";
  g_run.save_path = const_cast<char*>(save.c_str());
  ASSERT_NE(pcd_ctor(1, "flat", "./", PCD_CRITERION_PRESSURE, 2.0, 1.0, 0.2, 0.5, 0.9), nullptr);
  ASSERT_NE(pcd_ctor(2, "steep", "./", PCD_CRITERION_DENSITY, 0.0, 1.0, 0.25, 0.5, 0.9), nullptr);
  pcd_set_criterion(PCD_CRITERION_PRESSURE, uniform);
  pcd_set_criterion(PCD_CRITERION_DENSITY, cubic);
  testing::internal::CaptureStdout();
  ASSERT_EQ(pcd_output(), 1);
  testing::internal::GetCapturedStdout();
  if (g_world_rank != 0) return;
  const auto flat = lines_of(kavex_test::read_file(dir + "/./flat.pcd"));
  ASSERT_EQ(flat.size(), 7u);
  EXPECT_EQ(flat[0], "VERSION .7");
  EXPECT_EQ(flat[1], "FIELDS x y z spacing decay");
  EXPECT_EQ(flat[5], "POINTS 0");
  EXPECT_EQ(flat[6], "DATA ascii");
  const auto steep = lines_of(kavex_test::read_file(dir + "/./steep.pcd"));
  ASSERT_GT(steep.size(), 7u);
  EXPECT_EQ(steep[5], "POINTS " + std::to_string(steep.size() - 7));
  for (std::size_t i = 7; i < steep.size(); ++i) {
    double p[5];
    ASSERT_EQ(std::sscanf(steep[i].c_str(), "%lf %lf %lf %lf %lf", &p[0], &p[1], &p[2], &p[3], &p[4]), 5) << steep[i];
    EXPECT_NEAR(p[4], 0.9, 1e-6);
    EXPECT_GT(p[3], 0.0);
  }
}

TEST_F(Pcd, CriterionWithoutAModelIsRefused)
{
  ASSERT_NE(pcd_ctor(1, "adapt", "./", PCD_CRITERION_MACH, 2.0, 1.0, PCD_NO_FRACTION, 0.5, 0.9), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(pcd_check_criteria(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("'adapt'; '-mach'; criterion of a model that is not built"), std::string::npos) << err;
}

}  // namespace
