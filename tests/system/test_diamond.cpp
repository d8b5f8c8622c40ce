// Diamond face-gradient weights on real grids: the surface of each diamond
// is closed (its weights sum to zero), a linear field's gradient comes out
// exactly on every face, a degenerate surface triangle gives finite weights,
// and a flat diamond is reported with the face it belongs to.
#include <gtest/gtest.h>

#include <cmath>

#include "system/sys_uns_diamond.h"
#include "system_env.h"

using namespace system_env;
using grid_fixture::shape;

namespace {

const double kGrad[3] = {0.75, -2.0, 1.25};
double field(const double* x) { return 3.0 + kGrad[0] * x[0] + kGrad[1] * x[1] + kGrad[2] * x[2]; }

// The gradient of the field on face f from the weights: each surface
// triangle carries the field's mean over its corners (exact for a linear
// field).
void face_gradient(const zone_t* zone, std::uint32_t f, double out[3], double closure[3])
{
  const zone_pack_record_t& s = zone->stack;
  const auto* weights = static_cast<const face_edge_weight_t*>(zone->diamond.data);
  const zone_cell_geometry_t cg = zone_cell_geometry(zone);
  const double* p[2] = {cg.of(s.face_cell_0[f]) + ZONE_CELL_X, cg.of(s.face_cell_1[f]) + ZONE_CELL_X};
  const std::uint32_t first = zone_face_node_first(s, f), t = zone_face_node_count(s, f);
  for (int i = 0; i < 3; ++i) out[i] = closure[i] = 0.0;
  for (std::uint32_t k = 0; k < t; ++k) {
    const double* a = zone_node_xyz(zone, zone->face_node_list[first + k]);
    const double* b = zone_node_xyz(zone, zone->face_node_list[first + (k + 1) % t]);
    const face_edge_weight_t& w = weights[first + k];
    for (int side = 0; side < 2; ++side) {
      const double value = (field(p[side]) + field(a) + field(b)) / 3.0;
      const double* v = side == 0 ? w.cell_0 : w.cell_1;
      for (int i = 0; i < 3; ++i) {
        out[i] += value * v[i];
        closure[i] += v[i];
      }
    }
  }
}

class Diamond : public SystemEnv, public testing::WithParamInterface<shape> {};

TEST_P(Diamond, WeightsAreExactOnLinearFields)
{
  zone_env::write_shared(dir + "/box",
                         grid_fixture::make_box(3 * g_world_size, 2, 2, GetParam(), {1.5, 1.0, 0.75},
                                                [](const grid_fixture::point_t& p) {
                                                  return grid_fixture::point_t{p[0] + 0.1 * p[1] * p[2], p[1], p[2]};
                                                }),
                         g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_ALL, zone_diamond, nullptr), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    ASSERT_EQ(zone->diamond.count, zone->stack.face_node_offset[zone->nfaces]);
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
      double g[3], closure[3];
      face_gradient(zone, f, g, closure);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(g[i], kGrad[i], 1e-11) << "face " << f << " component " << i;
        EXPECT_NEAR(closure[i], 0.0, 1e-11) << "face " << f;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Diamond, testing::Values(shape::hexa, shape::prism, shape::tetra));

class DiamondFaults : public SystemEnv {};

// A cell centroid on a face edge: its surface triangle has no area; the
// weights stay finite. Both centroids on the face: a flat diamond, named.
TEST_F(DiamondFaults, DegenerateTriangleAndFlatDiamond)
{
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(2 * g_world_size, 1, 1, shape::hexa), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  zone_t* zone = zone_zone(0);
  const std::uint32_t f = 0, c0 = zone->stack.face_cell_0[f], c1 = zone->stack.face_cell_1[f];
  const double* a = zone_node_xyz(zone, zone->face_node_list[zone_face_node_first(zone->stack, f)]);
  const double saved[3] = {zone->stack.cell[ZONE_CELL_X][c0], zone->stack.cell[ZONE_CELL_Y][c0],
                           zone->stack.cell[ZONE_CELL_Z][c0]};
  for (int i = 0; i < 3; ++i) zone->stack.cell[ZONE_CELL_X + i][c0] = a[i];
  ASSERT_EQ(sys_uns_diamond_weights(zone), 1);
  const auto* w = static_cast<const face_edge_weight_t*>(zone->diamond.data);
  for (std::uint32_t k = 0; k < zone_face_node_count(zone->stack, f); ++k)
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(std::isfinite(w[k].cell_0[i]));
      EXPECT_TRUE(std::isfinite(w[k].cell_1[i]));
    }
  for (int i = 0; i < 3; ++i) {
    zone->stack.cell[ZONE_CELL_X + i][c0] = zone->stack.face[ZONE_FACE_X + i][f];
    zone->stack.cell[ZONE_CELL_X + i][c1] = zone->stack.face[ZONE_FACE_X + i][f];
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(sys_uns_diamond_weights(zone), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("diamond of zero volume at face 0 (face record"), std::string::npos) << err;
  for (int i = 0; i < 3; ++i) zone->stack.cell[ZONE_CELL_X + i][c0] = saved[i];
}

}  // namespace
