// The dimension of the case from the run's bounding box: flat grids in each
// axis, the tolerance edge, and the axisymmetric case that needs a grid one
// cell wide in y.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "app/main.h"
#include "zone_env.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

struct dimension_case {
  const char* name;
  int n[3];
  grid_fixture::point_t length;
  int axisymmetric;
  int status;
  const char* expect;
};

void PrintTo(const dimension_case& c, std::ostream* os) { *os << c.name; }

class Dimension : public Env, public testing::WithParamInterface<dimension_case> {};

TEST_P(Dimension, NamedAfterTheFirstMissingAxis)
{
  const dimension_case& c = GetParam();
  const std::string dir = shared_dir("zone_dimension");
  const int parts = std::min(g_world_size, c.n[0] * c.n[1] * c.n[2]);
  if (parts != g_world_size) GTEST_SKIP() << "fewer cells than ranks";
  write_shared(dir + "/flat", grid_fixture::make_box(c.n[0], c.n[1], c.n[2], shape::hexa, c.length), parts);
  g_axisymmetric = c.axisymmetric;
  ASSERT_EQ(read(dir + "/flat"), 1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = main_dimension_test();
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(mpi_and_reduce(PARALLEL_ALL, status), c.status);
  if (g_world_rank == 0) {
    EXPECT_NE(out.find(c.expect), std::string::npos) << out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, Dimension,
    testing::Values(dimension_case{"box", {2, 2, 2}, {1, 1, 1}, 0, 1, "dimension is set to: 3D"},
                    dimension_case{"flat_x", {1, 2, 2}, {0.1, 1, 1}, 0, 1, "dimension is set to: 2D-X"},
                    dimension_case{"flat_y", {2, 1, 2}, {1, 0.1, 1}, 0, 1, "dimension is set to: 2D-Y"},
                    dimension_case{"flat_z", {2, 2, 1}, {1, 1, 0.1}, 0, 1, "dimension is set to: 2D-Z"},
                    dimension_case{"flat_xy", {1, 1, 2}, {0.1, 0.1, 1}, 0, 1, "dimension is set to: 2D-X"},
                    dimension_case{"axisymmetric", {2, 1, 2}, {1, 0.1, 1}, 1, 1,
                                   "dimension is set to: 2D-Y Axisymmetric"},
                    dimension_case{"axisymmetric_3d", {2, 2, 2}, {1, 1, 1}, 1, 0,
                                   "An axisymmetric simulation requires a 2D grid in the X-Z plane and a single cell "
                                   "width in the Y direction"}),
    [](const testing::TestParamInfo<dimension_case>& info) { return std::string(info.param.name); });

// Cell centroids half a unit apart in y: an extent equal to the tolerance
// makes the axis absent, one just above it keeps it.
TEST_F(Env, ToleranceEdge)
{
  const std::string dir = shared_dir("zone_tolerance");
  write_shared(dir + "/edge", grid_fixture::make_box(2, 2, 2, shape::hexa, {4, 1, 4}), g_world_size);
  ASSERT_EQ(read(dir + "/edge"), 1);
  for (double tolerance : {0.5, std::nextafter(0.5, 0.0)}) {
    g_tolerance_2d = tolerance;
    testing::internal::CaptureStdout();
    EXPECT_EQ(main_dimension_test(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    if (g_world_rank == 0) {
      EXPECT_NE(out.find(tolerance == 0.5 ? "to: 2D-Y" : "to: 3D"), std::string::npos) << out;
    }
    EXPECT_EQ(g_axis_active.axis[1], tolerance == 0.5 ? 0 : 1);
    // The width of the grid along its missing axis, from the first cell's nodes.
    if (tolerance == 0.5) {
      EXPECT_DOUBLE_EQ(g_zone_2d_width, 0.5);
    }
  }
}

}  // namespace

// The pressure-weighted MLP limiter takes its two-dimensional kind on a flat
// grid and keeps its kind on a box; no other kind changes.
TEST_F(Env, PressureWeightedLimiterFollowsTheDimension)
{
  const std::string dir = shared_dir("zone_dimension_limiter");
  for (int flat = 0; flat < 2; ++flat) {
    if (flat) {
      TearDown();
      SetUp();
    }
    const std::string prefix = dir + (flat ? "/flat" : "/box");
    write_shared(prefix, grid_fixture::make_box(2 * g_world_size, 2, flat ? 1 : 2, shape::hexa, {1, 1, flat ? 0.1 : 1}),
                 g_world_size);
    system_t systems[3]{};
    const std::int32_t kinds[3] = {6, 8, 7};
    for (int i = 0; i < 3; ++i) {
      system_pending_defaults(&systems[i]);
      systems[i].designation = PARALLEL_SOLVER_FV;
      systems[i].limiter.kind = kinds[i];
      system_pending_add(&systems[i]);
    }
    ASSERT_EQ(read(prefix), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(main_dimension_test(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(systems[0].limiter.kind, flat ? 5 : 6);
    EXPECT_EQ(systems[1].limiter.kind, 8);
    EXPECT_EQ(systems[2].limiter.kind, 7);
  }
}
