// Zone geometry against independent results: exact volumes and centroids of
// regular cells of every shape, closed cells whose face vectors sum to zero,
// normals from the first cell to the second, mirrored ghost cells, and
// invariance under a rigid motion of the grid.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "zone_env.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

class Geometry : public Env {
 protected:
  std::string dir;
  void SetUp() override
  {
    Env::SetUp();
    dir = shared_dir("zone_geometry");
  }
  const zone_t* zone0() { return zone_zone(0); }
  static double cell(const zone_t* z, std::uint32_t slot, std::uint32_t c) { return z->stack.cell[slot][c]; }
  static double face(const zone_t* z, std::uint32_t slot, std::uint32_t f) { return z->stack.face[slot][f]; }
};

TEST_F(Geometry, UnitCube)
{
  write_shared(dir + "/cube", grid_fixture::make_box(1, 1, 1, shape::hexa), g_world_size == 1 ? 1 : g_world_size);
  if (g_world_size != 1) GTEST_SKIP() << "one cell";
  ASSERT_EQ(read(dir + "/cube"), 1);
  const zone_t* z = zone0();
  ASSERT_EQ(z->nfaces, 6u);
  EXPECT_DOUBLE_EQ(cell(z, ZONE_CELL_VOLUME, 0), 1.0);
  for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(cell(z, ZONE_CELL_X + a, 0), 0.5);
  for (std::uint32_t f = 0; f < 6; ++f) {
    EXPECT_DOUBLE_EQ(face(z, ZONE_FACE_AREA, f), 1.0);
    const std::uint32_t g = z->stack.face_cell_1[f];
    EXPECT_EQ(z->stack.face_cell_0[f], 0u);
    EXPECT_GE(g, 1u);
    // The ghost is the cell mirrored in its face: the normal points at it.
    double along = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double n = face(z, ZONE_FACE_NX + a, f);
      const double d = cell(z, ZONE_CELL_X + a, g) - cell(z, ZONE_CELL_X + a, 0);
      along += n * d;
      EXPECT_DOUBLE_EQ(cell(z, ZONE_CELL_X + a, g), 0.5 + n);
    }
    EXPECT_DOUBLE_EQ(along, 1.0);
    EXPECT_DOUBLE_EQ(cell(z, ZONE_CELL_VOLUME, g), 1.0);
    EXPECT_DOUBLE_EQ(face(z, ZONE_FACE_AREA_WEIGHT, f), 1.0);
  }
  EXPECT_DOUBLE_EQ(cell(z, ZONE_CELL_VOLUME_WEIGHT, 0), 1.0);
}

TEST_F(Geometry, ExactVolumesAndCentroidsOfEveryShape)
{
  struct shape_case {
    shape kind;
    int cells_per_block;
  };
  const grid_fixture::point_t length = {2.0, 3.0, 4.0};
  for (shape_case c : {shape_case{shape::hexa, 1}, shape_case{shape::prism, 2}, shape_case{shape::tetra, 6},
                       shape_case{shape::pyramid, 6}}) {
    TearDown();
    SetUp();
    const auto mesh = grid_fixture::make_box(2, 3, 2, c.kind, length);
    write_shared(dir + "/box", mesh, g_world_size);
    ASSERT_EQ(read(dir + "/box"), 1);
    const double block = (length[0] / 2) * (length[1] / 3) * (length[2] / 2);
    for (std::uint32_t zi = 0; zi < zone_count(); ++zi) {
      const zone_t* z = zone_zone(zi);
      for (std::uint32_t k = 0; k < z->grid.uns.build.idx_last_neig; ++k) {
        const auto& record = mesh.cells[z->grid.uns.cell.data[k].orig];
        EXPECT_NEAR(cell(z, ZONE_CELL_VOLUME, k), block / c.cells_per_block, 1e-13);
        // The centroid is the mean of the distinct vertices.
        std::vector<std::uint32_t> distinct;
        for (std::uint32_t n : record)
          if (std::find(distinct.begin(), distinct.end(), n) == distinct.end()) distinct.push_back(n);
        for (int a = 0; a < 3; ++a) {
          double mean = 0.0;
          for (std::uint32_t n : distinct) mean += mesh.nodes[n][a] / distinct.size();
          EXPECT_NEAR(cell(z, ZONE_CELL_X + a, k), mean, 1e-13);
        }
      }
    }
  }
}

TEST_F(Geometry, TetrahedronOfTheUnitCorner)
{
  grid_fixture::mesh_t mesh;
  mesh.nodes = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  mesh.cells = {{0, 1, 2, 2, 3, 3, 3, 3}};
  write_shared(dir + "/tet", mesh, 1);
  if (g_world_size != 1) GTEST_SKIP() << "one cell";
  ASSERT_EQ(read(dir + "/tet"), 1);
  const zone_t* z = zone0();
  EXPECT_NEAR(cell(z, ZONE_CELL_VOLUME, 0), 1.0 / 6.0, 1e-15);
  double areas = 0.0;
  for (std::uint32_t f = 0; f < z->nfaces; ++f) areas += face(z, ZONE_FACE_AREA, f);
  EXPECT_NEAR(areas, 1.5 + std::sqrt(3.0) / 2.0, 1e-14);
}

// Every face vector counted outward from each of its cells: the vectors of a
// closed cell sum to zero, also for warped quadrilaterals, and the normal
// always runs from the first cell to the second.
TEST_F(Geometry, ClosedCellsAndOrientedNormalsOnAWarpedGrid)
{
  const grid_fixture::point_t length = {1.0, 1.0, 1.0};
  auto warp = [&](const grid_fixture::point_t& p) {
    grid_fixture::point_t q = p;
    for (int a = 0; a < 3; ++a)
      if (p[a] > 1e-12 && p[a] < 1 - 1e-12) q[a] += 0.04 * std::sin(9.0 * p[(a + 1) % 3] + 4.0 * p[(a + 2) % 3]);
    return q;
  };
  for (shape kind : {shape::hexa, shape::pyramid}) {
    TearDown();
    SetUp();
    write_shared(dir + "/warp", grid_fixture::make_box(4, 4, 3, kind, length, warp), g_world_size);
    ASSERT_EQ(read(dir + "/warp"), 1);
    for (std::uint32_t zi = 0; zi < zone_count(); ++zi) {
      const zone_t* z = zone_zone(zi);
      const std::uint32_t own = z->grid.uns.build.idx_last_own;
      std::vector<double> sum(3 * static_cast<std::size_t>(own), 0.0);
      for (std::uint32_t f = 0; f < z->nfaces; ++f) {
        const std::uint32_t c0 = z->stack.face_cell_0[f], c1 = z->stack.face_cell_1[f];
        double across = 0.0;
        for (int a = 0; a < 3; ++a) {
          const double v = face(z, ZONE_FACE_NX + a, f) * face(z, ZONE_FACE_AREA, f);
          if (c0 < own) sum[3 * c0 + a] += v;
          if (c1 < own) sum[3 * c1 + a] -= v;
          across += face(z, ZONE_FACE_NX + a, f) * (cell(z, ZONE_CELL_X + a, c1) - cell(z, ZONE_CELL_X + a, c0));
        }
        EXPECT_GT(across, 0.0) << "face " << f;
      }
      for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-14);
    }
  }
}

// The same grid turned and moved by the cluster's transform: volumes and
// areas stay, centroids follow the motion.
TEST_F(Geometry, InvariantUnderRigidMotion)
{
  write_shared(dir + "/rigid", grid_fixture::make_box(3, 2, 2, shape::prism, {1.0, 2.0, 0.5}), g_world_size);
  ASSERT_EQ(read(dir + "/rigid", identity(), "plain"), 1);
  std::map<std::uint32_t, std::array<double, 4>> plain;
  for (std::uint32_t zi = 0; zi < zone_count(); ++zi) {
    const zone_t* z = zone_zone(zi);
    for (std::uint32_t k = 0; k < z->grid.uns.build.idx_last_own; ++k)
      plain[z->grid.uns.cell.data[k].orig] = {cell(z, 0, k), cell(z, 1, k), cell(z, 2, k), cell(z, ZONE_CELL_VOLUME, k)};
  }
  const std::string grid = dir + "/rigid";
  TearDown();
  SetUp();
  transform_t t = identity();
  const double c = std::cos(0.7), s = std::sin(0.7);
  const double r[9] = {c, -s, 0, s * 0.6, c * 0.6, -0.8, s * 0.8, c * 0.8, 0.6};  // orthonormal
  numutil_affine_compose(&t, r);
  const double shift[3] = {10.0, -3.0, 2.5};
  numutil_affine_translate(&t, shift);
  ASSERT_EQ(read(grid, t, "moved"), 1);
  for (std::uint32_t zi = 0; zi < zone_count(); ++zi) {
    const zone_t* z = zone_zone(zi);
    for (std::uint32_t k = 0; k < z->grid.uns.build.idx_last_own; ++k) {
      const auto& p = plain.at(z->grid.uns.cell.data[k].orig);
      double moved[3] = {p[0], p[1], p[2]};
      numutil_affine_apply(&t, moved);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(cell(z, a, k), moved[a], 1e-12);
      EXPECT_NEAR(cell(z, ZONE_CELL_VOLUME, k), p[3], 1e-14);
    }
  }
}

// After a grid motion step only the moving clusters' faces and centroids are
// computed again; areas and volumes keep their values.
TEST_F(Geometry, MotionStepRecomputesCentroidsOfMovingClustersOnly)
{
  write_shared(dir + "/step", grid_fixture::make_box(3, 3, 2, shape::hexa), g_world_size);
  ASSERT_EQ(read(dir + "/step"), 1);
  for (int moving = 0; moving < 2; ++moving) {
    cluster_cluster(0)->movement.ismovement = moving ? LG_TRUE : LG_FALSE;
    std::vector<double> before;
    for (std::uint32_t zi = 0; zi < zone_count(); ++zi) {
      zone_t* z = zone_zone(zi);
      before.push_back(cell(z, ZONE_CELL_X, 0));
      for (std::uint64_t n = 0; n < z->grid.uns.node.nelements; ++n) z->grid.uns.node_xyz[3 * n] += 1.0;
      z->stack.cell[ZONE_CELL_VOLUME][0] = 42.0;  // must stay
    }
    ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_geom, geom_flags(ZONE_GEOM_MOTION)), 1);
    for (std::uint32_t zi = 0; zi < zone_count(); ++zi) {
      const zone_t* z = zone_zone(zi);
      // The fixed pass left the first shift out; the moving one sees both.
      EXPECT_DOUBLE_EQ(cell(z, ZONE_CELL_X, 0), before[zi] + (moving ? 2.0 : 0.0));
      EXPECT_EQ(cell(z, ZONE_CELL_VOLUME, 0), 42.0);
      const std::uint32_t g = z->grid.uns.build.idx_last_neig;
      if (g < z->ncells) {
        EXPECT_GT(std::fabs(cell(z, ZONE_CELL_X, g)), 0.0);
      }
    }
  }
}

TEST_F(Geometry, AxisymmetricWeightsAreTheRadius)
{
  write_shared(dir + "/axi", grid_fixture::make_box(2, 1, 3, shape::hexa, {1.0, 0.1, 3.0}), g_world_size);
  g_axisymmetric = 1;
  ASSERT_EQ(read(dir + "/axi"), 1);
  for (std::uint32_t zi = 0; zi < zone_count(); ++zi) {
    const zone_t* z = zone_zone(zi);
    for (std::uint32_t k = 0; k < z->grid.uns.build.idx_last_neig; ++k)
      EXPECT_EQ(cell(z, ZONE_CELL_VOLUME_WEIGHT, k), cell(z, ZONE_CELL_Z, k));
    for (std::uint32_t f = 0; f < z->nfaces; ++f) EXPECT_EQ(face(z, ZONE_FACE_AREA_WEIGHT, f), face(z, ZONE_FACE_Z, f));
  }
}

// A cell pushed through its neighbour's face is reported with warning 71 and
// keeps its values; a cell without volume stops the run with the cell named.
TEST_F(Geometry, InvertedAndDegenerateCells)
{
  if (g_world_size != 1) GTEST_SKIP() << "messages of one rank";
  auto mesh = grid_fixture::make_box(2, 1, 1, shape::hexa);
  // The shared face x = 0.5 bends past the first cell's centroid.
  for (auto& p : mesh.nodes)
    if (std::fabs(p[0] - 0.5) < 1e-12 && p[1] > 0.5) p[0] = -0.8;
  write_shared(dir + "/bent", mesh, 1);
  testing::internal::CaptureStderr();
  ASSERT_EQ(read(dir + "/bent"), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Face normal is not in the direction of cell centers"),
            std::string::npos);

  TearDown();
  SetUp();
  write_shared(dir + "/flat", grid_fixture::make_box(2, 1, 1, shape::hexa, {1.0, 1.0, 0.0}), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(read(dir + "/flat"), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("bad file format: '" + dir + "/flat.cel+32':1"), std::string::npos) << err;
}

}  // namespace
