#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "movement_fixture.h"
#include "zone/movement_nodes.h"

TEST(MovementNodes, PlacedGridStaysRigidAndRepeatable)
{
  // Nodes as records of nine doubles with the coordinates last.
  const std::size_t n = 6, stride = 9;
  std::vector<double> rec(n * stride, -7.0);
  for (std::size_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) rec[stride * i + 6 + a] = std::sin(1.0 + i * 3 + a) * 2;
  std::vector<double> bx(n), by(n), bz(n);
  const zone_field_t fx{bx.data(), 1}, fy{by.data(), 1}, fz{bz.data(), 1};
  movement_backup_points(n, rec.data() + 6, stride, fx, fy, fz);
  movement_t m;
  fresh_movement(&m);
  for (int k = 0; k < 3; ++k) {
    m.states[0].omega[k] = 0.3 * (k + 1);
    m.states[0].velocity[k] = 1.0 - k;
    m.states[0].origin[k] = 0.5 * k;
  }
  movement_init_state0(&m);
  for (int step = 0; step < 20; ++step) {
    movement_push_state(&m, 0.05 * (step + 1));
    movement_advance_one(&m);
  }
  movement_place_points(&m, n, fx, fy, fz, rec.data() + 6, stride);
  std::vector<double> first(rec);
  movement_place_points(&m, n, fx, fy, fz, rec.data() + 6, stride);
  EXPECT_EQ(first, rec);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(rec[stride * i], -7.0);  // only the coordinates are written
    for (std::size_t j = i + 1; j < n; ++j) {
      double d0 = 0, d1 = 0;
      const double b[2][3] = {{bx[i], by[i], bz[i]}, {bx[j], by[j], bz[j]}};
      for (int a = 0; a < 3; ++a) {
        d0 += (b[0][a] - b[1][a]) * (b[0][a] - b[1][a]);
        d1 += std::pow(rec[stride * i + 6 + a] - rec[stride * j + 6 + a], 2);
      }
      EXPECT_NEAR(d1, d0, 1e-12);
    }
  }
  // The body's saved origin travels with the displacement.
  const double o[3] = {0, 0.5, 1.0};
  double x[3];
  movement_place_point(&m, 0, o, x);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(x[a], o[a] + m.states[0].displacement[a], 1e-13);
  movement_free(&m);
}

TEST(MovementNodes, StillClusterKeepsItsNodes)
{
  movement_t m;
  fresh_movement(&m, 0);
  m.states[0].origin[0] = 3;
  m.states[0].displacement[0] = 1;
  double xyz[3] = {1, 2, 3};
  // The backups of a node side by side, as a stack block keeps them.
  double backup[3] = {4, 5, 6};
  movement_place_points(&m, 1, {backup, 3}, {backup + 1, 3}, {backup + 2, 3}, xyz, 3);
  EXPECT_EQ(xyz[0], 4);
  EXPECT_EQ(xyz[2], 6);
  movement_free(&m);
}

// The increments and displacements of a node side by side (x, y, z), as the
// stack keeps a run of node slots in one block.
TEST(FeGridSteps, ZeroLoadUpdateAndMasks)
{
  double xyz[6] = {1, 2, 3, 4, 5, 6};
  double i[6] = {0.5, 2, -1, 1, 3, 0};
  double d[6] = {0, 0, 0, 0, 1, 0};
  const zone_field_t inc[3] = {{i, 3}, {i + 1, 3}, {i + 2, 3}};
  const zone_field_t acc[3] = {{d, 3}, {d + 1, 3}, {d + 2, 3}};
  fe_grid_zero(2, inc);
  for (double v : i) EXPECT_EQ(v, 0.0);
  fe_grid_load(2, xyz, 3, inc, acc);
  EXPECT_EQ(xyz[0], 1);
  EXPECT_EQ(xyz[4], 5);
  i[0] = 0.5;  // node 0, x
  i[4] = 2;    // node 1, y
  fe_grid_update(2, xyz, 3, inc, acc);
  EXPECT_EQ(xyz[0], 1.5);
  EXPECT_EQ(xyz[4], 7);
  EXPECT_EQ(d[0], 0.5);
  EXPECT_EQ(d[4], 3);
  EXPECT_EQ(i[4], 3);  // the increment becomes the accumulated displacement
  double m[6] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  const zone_field_t mask[3] = {{m, 3}, {m + 1, 3}, {m + 2, 3}};
  i[2] = 2;  // node 0, z
  fe_grid_apply_masks(2, mask, inc);
  EXPECT_EQ(i[0], 0.0);
  EXPECT_EQ(i[4], 0.0);
  EXPECT_EQ(i[2], 2.0);
}
