/*
 * Checks the affine transform routines by building a transform step by step, applying it to a
 * point and comparing the image with a separately computed result. The random test mirrors each
 * step in a homogeneous matrix, so both sides must receive the same operations in the same order.
 * The fixed cases pin that order with small numbers. Each transform starts from
 * numutil_affine_identity, and numutil_affine_apply overwrites the point it is given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "numerics/numutil_affine.h"

namespace {

// The same operations as 4x4 homogeneous matrices: each new one multiplies
// from the left.
struct homogeneous {
  double h[4][4];
  void left(const double (&o)[4][4])
  {
    double r[4][4] = {};
    // The product is gathered in r because each entry still reads a whole column of the old h;
    // writing into h directly would mix old and new rows.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) r[i][j] += o[i][k] * h[k][j];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) h[i][j] = r[i][j];
  }
};

void expect_point(const double* p, double x, double y, double z)
{
  EXPECT_NEAR(p[0], x, 1e-15);
  EXPECT_NEAR(p[1], y, 1e-15);
  EXPECT_NEAR(p[2], z, 1e-15);
}

const double kRotZ90[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

TEST(Affine, SequencesMatchTheHomogeneousMatrixProduct)
{
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  std::uniform_int_distribution<int> op(0, 2);
  for (int trial = 0; trial < 50; ++trial) {
    transform_t T;
    numutil_affine_identity(&T);
    homogeneous H = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    for (int step = 0; step < 6; ++step) {
      double o[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
      double v[3] = {u(rng), u(rng), u(rng)}, R[9];
      switch (op(rng)) {
        case 0:
          numutil_affine_translate(&T, v);
          for (int i = 0; i < 3; ++i) o[i][3] = v[i];
          break;
        case 1:
          numutil_affine_scale(&T, v);
          for (int i = 0; i < 3; ++i) o[i][i] = v[i];
          break;
        default:
          // R holds nine arbitrary numbers in row-major order, not a rotation, so general linear
          // maps are covered.
          for (int i = 0; i < 9; ++i) R[i] = u(rng);
          numutil_affine_compose(&T, R);
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) o[i][j] = R[3 * i + j];
      }
      H.left(o);
    }
    double p[3] = {u(rng), u(rng), u(rng)};
    double want[3];
    // The expected image is computed first, since the apply call replaces p.
    for (int i = 0; i < 3; ++i) want[i] = H.h[i][0] * p[0] + H.h[i][1] * p[1] + H.h[i][2] * p[2] + H.h[i][3];
    numutil_affine_apply(&T, p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], want[i], 1e-10 * (1.0 + std::fabs(want[i])));
  }
}

TEST(Affine, OrderOfOperations)
{
  transform_t T;
  double p[3] = {0, 0, 0};
  const double t123[3] = {1, 2, 3}, s2[3] = {2, 2, 2}, x1[3] = {1, 0, 0};

  numutil_affine_identity(&T);
  numutil_affine_translate(&T, t123);
  numutil_affine_scale(&T, s2);
  // The origin moves to (1, 2, 3) and then doubles to (2, 4, 6); scaling first would leave (1, 2,
  // 3).
  numutil_affine_apply(&T, p);
  expect_point(p, 2, 4, 6);

  numutil_affine_identity(&T);
  numutil_affine_compose(&T, kRotZ90);
  numutil_affine_translate(&T, x1);
  double q[3] = {1, 0, 0};
  numutil_affine_apply(&T, q);
  expect_point(q, 1, 1, 0);

  numutil_affine_identity(&T);
  numutil_affine_translate(&T, x1);
  numutil_affine_compose(&T, kRotZ90);
  double o[3] = {0, 0, 0};
  // The origin shifts to (1, 0, 0), which the rotation turns to (0, 1, 0).
  numutil_affine_apply(&T, o);
  expect_point(o, 0, 1, 0);

  numutil_affine_identity(&T);
  double r[3] = {-1.5, 2.5, 7};
  numutil_affine_apply(&T, r);
  EXPECT_EQ(r[0], -1.5);
  EXPECT_EQ(r[1], 2.5);
  EXPECT_EQ(r[2], 7.0);
}
