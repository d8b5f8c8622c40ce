/*
 * These tests hold the attitude functions to formulas worked out separately, mostly over one
 * shared table of angles. Angles become quaternions, quaternions become 3 x 3 matrices, and both
 * are turned back, so each conversion is checked against another route. Quaternions keep the
 * scalar part last, at index 3, and matrices are stored row by row. Results are compared within
 * tolerances near rounding, since two routes to one attitude round differently. The last tests
 * apply attitudes to points through a movement record, and provoke the abort on a zero quaternion.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "grid/movement.h"
#include "movement_fixture.h"

namespace {

struct angles_case {
  double roll, pitch, yaw;
};

// Each pitch lies inside (-pi/2, pi/2) and each roll and yaw inside (-pi, pi), because the round
// trip test compares the angles themselves. A yaw of 3.5 would be the same attitude as 3.5 - 2 pi
// = -2.78 and could not be told from it.
const angles_case kAngles[] = {
    {0, 0, 0},        {0.3, 0, 0},        {0, -0.7, 0},     {0, 0, 1.2},    {0.4, -0.9, 2.5},
    {-2.8, 1.3, -3.0}, {3.0, 0.2, 0.1},   {0.1, 1.5, -0.2}, {1.0, 1.0, 1.0}, {-1.7, -0.4, 2.9},
};

// Computes c = a b. The output must not overlap an input: each entry of c is cleared and summed
// while a and b are still being read.
void matmul(const double a[9], const double b[9], double c[9])
{
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      c[3 * i + j] = 0;
      for (int k = 0; k < 3; ++k) c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    }
}

// Expands along the first row.
double det3(const double m[9])
{
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

}  // namespace

TEST(MovementAttitude, QuaternionMatrixEqualsAngleMatrixAndIsARotation)
{
  for (const auto& c : kAngles) {
    double q[4], mq[9], ma[9];
    const double a[3] = {c.roll, c.pitch, c.yaw};
    movement_quaternion_from_angles(q, c.roll, c.pitch, c.yaw);
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-15);
    movement_quaternion_to_matrix(q, mq);
    movement_angles_to_matrix(a, ma);
    // The quaternion route and the direct route from the angles must give the same nine entries.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(mq[k], ma[k], 1e-14);
    // Orthonormal with determinant 1: R R^T = I.
    double t[9], p[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t[3 * i + j] = mq[3 * j + i];
    matmul(mq, t, p);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(p[3 * i + j], i == j ? 1.0 : 0.0, 1e-14);
    // A reflection also passes the product test above, but has determinant -1, so the sign is
    // checked on its own.
    EXPECT_NEAR(det3(mq), 1.0, 1e-14);
  }
}

TEST(MovementAttitude, AngleMatrixIsYawPitchRollProduct)
{
  for (const auto& c : kAngles) {
    const double cf = std::cos(c.roll), sf = std::sin(c.roll), ct = std::cos(c.pitch), st = std::sin(c.pitch);
    const double cs = std::cos(c.yaw), ss = std::sin(c.yaw);
    const double rx[9] = {1, 0, 0, 0, cf, -sf, 0, sf, cf};
    const double ry[9] = {ct, 0, st, 0, 1, 0, -st, 0, ct};
    const double rz[9] = {cs, -ss, 0, ss, cs, 0, 0, 0, 1};
    double t[9], r[9], m[9];
    // The products are built from the right, R = Rz (Ry Rx), so a column vector is rolled first,
    // then pitched, then yawed. Another order gives another matrix as soon as two angles are
    // nonzero.
    matmul(ry, rx, t);
    matmul(rz, t, r);
    const double a[3] = {c.roll, c.pitch, c.yaw};
    movement_angles_to_matrix(a, m);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(m[k], r[k], 1e-14);
  }
}

TEST(MovementAttitude, AnglesRoundTripAndMatrixGivesBackTheQuaternion)
{
  for (const auto& c : kAngles) {
    double q[4], back[3], m[9], q2[4];
    movement_quaternion_from_angles(q, c.roll, c.pitch, c.yaw);
    movement_quaternion_to_angle_vector(q, back);
    double q3[4];
    movement_quaternion_from_angle_vector(back, q3);
    // Same attitude (q or -q), and the angles themselves when pitch is inside (-pi/2, pi/2).
    const double s = q[0] * q3[0] + q[1] * q3[1] + q[2] * q3[2] + q[3] * q3[3];
    // For unit quaternions the dot product is 1 for equal ones and -1 for opposite ones, and both
    // mean the same rotation.
    EXPECT_NEAR(std::fabs(s), 1.0, 1e-13);
    // The bound is looser here because the arcsine magnifies rounding near a pitch of pi/2: at the
    // table's 1.5 its slope is 1 / cos(1.5), about 14.
    EXPECT_NEAR(back[0], c.roll, 1e-10);
    EXPECT_NEAR(back[1], c.pitch, 1e-10);
    EXPECT_NEAR(back[2], c.yaw, 1e-10);
    movement_quaternion_to_matrix(q, m);
    movement_matrix_to_quaternion(m, q2);
    // The matrix cannot tell q from -q, so the expected quaternion is first given the sign of the
    // one that came back.
    const double sign = (q[0] * q2[0] + q[1] * q2[1] + q[2] * q2[2] + q[3] * q2[3]) > 0 ? 1 : -1;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(q2[k], sign * q[k], 1e-14);
  }
}

TEST(MovementAttitude, EveryBranchOfMatrixToQuaternion)
{
  // Dominant w, x, y and z components.
  const double qs[][4] = {{0.1, 0.2, 0.1, 0.97}, {0.95, 0.2, -0.1, 0.2}, {0.1, -0.96, 0.2, 0.15},
                          {0.2, 0.1, 0.95, -0.2}, {0, 0, 1, 0}};
  for (const auto& q0 : qs) {
    double q[4] = {q0[0], q0[1], q0[2], q0[3]}, m[9], back[4];
    // The rows are only roughly of length 1 (the first has squared length 1.0009), and the
    // comparison below needs unit quaternions. The last row is a half turn about z with w = 0,
    // where a formula dividing by w would fail.
    movement_normalize_quaternion(q);
    movement_quaternion_to_matrix(q, m);
    movement_matrix_to_quaternion(m, back);
    const double sign = (q[0] * back[0] + q[1] * back[1] + q[2] * back[2] + q[3] * back[3]) > 0 ? 1 : -1;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(back[k], sign * q[k], 1e-14);
  }
}

TEST(MovementAttitude, SpecialAttitudes)
{
  double q[4], m[9];
  movement_quaternion_from_angles(q, 0, 0, 0);
  EXPECT_EQ(q[0], 0.0);
  EXPECT_EQ(q[3], 1.0);
  movement_quaternion_from_angles(q, 0, 0, M_PI / 2);
  // A quaternion holds half the angle: a yaw of pi/2 gives z = sin(pi/4) and w = cos(pi/4), both
  // about 0.7071.
  EXPECT_NEAR(q[2], std::sin(M_PI / 4), 1e-15);
  EXPECT_NEAR(q[3], std::cos(M_PI / 4), 1e-15);
  movement_quaternion_to_matrix(q, m);
  EXPECT_NEAR(m[0], 0.0, 1e-15);  // (1, 0, 0) goes to (0, 1, 0)
  EXPECT_NEAR(m[3], 1.0, 1e-15);
  // Pitch of exactly 90 degrees: the asin argument may round past 1.
  movement_quaternion_from_angles(q, 0.2, M_PI / 2, 0.3);
  double a[3];
  movement_quaternion_to_angle_vector(q, a);
  EXPECT_FALSE(std::isnan(a[1]));
  // Near 1 the arcsine turns an argument error e into an angle error of about sqrt(2 e), so one
  // rounding step of 2.2e-16 already costs about 2e-8.
  EXPECT_NEAR(a[1], M_PI / 2, 1e-7);
}

TEST(MovementAttitude, ProductComposesRotationsAndInverseUndoes)
{
  double a[4], b[4], c[4], ma[9], mb[9], mc[9], mab[9];
  movement_quaternion_from_angles(a, 0.3, -0.2, 1.1);
  movement_quaternion_from_angles(b, -1.0, 0.5, 0.25);
  // The output comes first, and c = a b means that b acts first, just as in the matrix product ma
  // mb.
  movement_quaternion_multiply(c, a, b);
  movement_quaternion_to_matrix(a, ma);
  movement_quaternion_to_matrix(b, mb);
  movement_quaternion_to_matrix(c, mc);
  matmul(ma, mb, mab);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(mc[k], mab[k], 1e-14);
  double inv[4], id[4];
  movement_quaternion_inverse(a, inv);
  movement_quaternion_multiply(id, a, inv);
  // With unit factors, a scalar part of 1 leaves no room for a vector part, so this one entry
  // proves the identity.
  EXPECT_NEAR(id[3], 1.0, 1e-15);
  // The output may alias an input.
  double d[4] = {a[0], a[1], a[2], a[3]};
  // Here d is both the left factor and the output, which works only if no component of d is
  // overwritten before its last use.
  movement_quaternion_multiply(d, d, b);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(d[k], c[k], 1e-15);
}

TEST(MovementAttitude, RateIsHalfOmegaTimesQuaternionAndMatchesFiniteDifference)
{
  movement_state_t s{};
  s.omega[2] = 0.8;
  s.quaternion[3] = 1;
  movement_quaternion_rate(&s);
  // From the identity attitude the rate is omega / 2 in the vector part: 0.8 / 2 = 0.4 about z.
  EXPECT_DOUBLE_EQ(s.quaternion_dot[2], 0.4);
  EXPECT_EQ(s.quaternion_dot[0], 0.0);
  EXPECT_EQ(s.quaternion_dot[3], 0.0);
  // For an observer-frame rate w, q(t) = exp(w t / 2) (x) q0.
  const double w[3] = {0.3, -0.5, 0.7};
  const double wn = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  double q0[4];
  movement_quaternion_from_angles(q0, 0.4, 0.2, -0.6);
  // Gives the exact attitude after turning for time t about the fixed axis w / wn. The turn stands
  // to the left of q0 because w is given in the observer frame; on the right it would be a
  // body-frame rate.
  auto at = [&](double t, double q[4]) {
    const double h = wn * t / 2;
    const double e[4] = {w[0] / wn * std::sin(h), w[1] / wn * std::sin(h), w[2] / wn * std::sin(h), std::cos(h)};
    movement_quaternion_multiply(q, e, q0);
  };
  const double dt = 1e-5;
  double qp[4], qm[4];
  at(dt, qp);
  at(-dt, qm);
  movement_state_t t{};
  std::memcpy(t.omega, w, sizeof(w));
  std::memcpy(t.quaternion, q0, sizeof(q0));
  movement_quaternion_rate(&t);
  // The central difference errs by about 1e-12 from the step and by some 1e-11 from rounding, both
  // well below the bound.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(t.quaternion_dot[k], (qp[k] - qm[k]) / (2 * dt), 1e-9);
}

TEST(MovementAttitude, PointsToAndFromBodyAboutTheOrigin)
{
  movement_t m;
  fresh_movement(&m);
  movement_state_t* s = movement_state(&m, 1);
  s->origin[0] = 1;
  movement_quaternion_from_angles(s->quaternion, 0, 0, M_PI / 2);
  double p[3] = {2, 0, 0};
  // Rotation is about the origin (1, 0, 0): the offset (1, 0, 0) turns to (0, 1, 0), and adding
  // the origin back gives (1, 1, 0).
  movement_point_from_body(&m, p, 1);
  EXPECT_NEAR(p[0], 1.0, 1e-15);
  EXPECT_NEAR(p[1], 1.0, 1e-15);
  movement_point_to_body(&m, p, 1);
  EXPECT_NEAR(p[0], 2.0, 1e-15);
  EXPECT_NEAR(p[1], 0.0, 1e-15);
  // From state 1 to state 0 (identity, origin 0) and back.
  double r[3] = {0.3, -2, 5};
  movement_transform_point(&m, r, 1, 0);
  movement_transform_point(&m, r, 0, 1);
  EXPECT_NEAR(r[0], 0.3, 1e-14);
  EXPECT_NEAR(r[1], -2, 1e-14);
  EXPECT_NEAR(r[2], 5, 1e-14);
  // A cluster that does not move leaves points alone.
  m.ismovement = 0;
  double u[3] = {2, 0, 0};
  movement_point_from_body(&m, u, 1);
  EXPECT_EQ(u[0], 2.0);
  movement_free(&m);
}

TEST(MovementAttitudeDeathTest, ZeroQuaternionIsAnInternalError)
{
  double q[4] = {0, 0, 0, 0};
  // The statement runs in a child process that must die, with the given text matched against its
  // error output.
  EXPECT_DEATH(movement_normalize_quaternion(q), "0 < len");
}
