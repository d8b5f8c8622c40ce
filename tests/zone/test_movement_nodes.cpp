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
  movement_backup_points(n, rec.data() + 6, stride, bx.data(), by.data(), bz.data());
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
  movement_place_points(&m, n, bx.data(), by.data(), bz.data(), rec.data() + 6, stride);
  std::vector<double> first(rec);
  movement_place_points(&m, n, bx.data(), by.data(), bz.data(), rec.data() + 6, stride);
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
  const double bx = 4, by = 5, bz = 6;
  movement_place_points(&m, 1, &bx, &by, &bz, xyz, 3);
  EXPECT_EQ(xyz[0], 4);
  EXPECT_EQ(xyz[2], 6);
  movement_free(&m);
}

TEST(FeGridSteps, ZeroLoadUpdateAndMasks)
{
  double xyz[6] = {1, 2, 3, 4, 5, 6};
  double ix[2] = {0.5, 1}, iy[2] = {2, 3}, iz[2] = {-1, 0};
  double ax[2] = {0, 0}, ay[2] = {0, 1}, az[2] = {0, 0};
  double* inc[3] = {ix, iy, iz};
  double* acc[3] = {ax, ay, az};
  fe_grid_zero(2, inc);
  fe_grid_load(2, xyz, 3, inc, acc);
  EXPECT_EQ(xyz[0], 1);
  EXPECT_EQ(xyz[4], 5);
  ix[0] = 0.5;
  iy[1] = 2;
  fe_grid_update(2, xyz, 3, inc, acc);
  EXPECT_EQ(xyz[0], 1.5);
  EXPECT_EQ(xyz[4], 7);
  EXPECT_EQ(ax[0], 0.5);
  EXPECT_EQ(ay[1], 3);
  EXPECT_EQ(iy[1], 3);  // the increment becomes the accumulated displacement
  const double mx[2] = {1.0, 0.0}, my[2] = {0.0, 1.0}, mz[2] = {0.0, 0.0};
  const double* mask[3] = {mx, my, mz};
  iz[0] = 2;
  fe_grid_apply_masks(2, mask, inc);
  EXPECT_EQ(ix[0], 0.0);
  EXPECT_EQ(iy[1], 0.0);
  EXPECT_EQ(iz[0], 2.0);
}
