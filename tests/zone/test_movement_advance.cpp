#include <gtest/gtest.h>

#include <cmath>

#include "grid/movement.h"
#include "movement_fixture.h"

namespace {

void run_steps(movement_t* m, int n, double dt)
{
  for (int i = 0; i < n; ++i) {
    movement_push_state(m, m->states[0].time + dt);
    movement_advance_one(m);
  }
}

double qnorm(const double q[4]) { return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]); }

// Exact attitude under a constant observer-frame rate w: exp(w t / 2) (x) q0.
void exact_attitude(const double w[3], double t, const double q0[4], double q[4])
{
  const double wn = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  const double h = wn * t / 2;
  const double e[4] = {w[0] / wn * std::sin(h), w[1] / wn * std::sin(h), w[2] / wn * std::sin(h), std::cos(h)};
  movement_quaternion_multiply(q, e, q0);
}

}  // namespace

TEST(MovementIntegrate, EachOrderIsExactForPolynomialsOfItsDegree)
{
  // y' = f(t) with f a polynomial of degree `order` (1 for the trapezoid); steps at t = 0, -h, -2h ...
  const double h = 0.3;
  for (int order = 0; order <= 4; ++order) {
    const int degree = order == 0 ? 0 : order;
    auto f = [&](double t) {
      double v = 0;
      for (int p = 0; p <= degree; ++p) v += (p + 1) * std::pow(t, p);
      return v;
    };
    auto y = [&](double t) {
      double v = 0;
      for (int p = 0; p <= degree; ++p) v += std::pow(t, p + 1);
      return v;
    };
    double inc = 0;
    const double y0 = movement_integrate(order, y(-h), h, f(0), f(-h), f(-2 * h), f(-3 * h), f(-4 * h), &inc);
    EXPECT_NEAR(y0, y(0), 1e-13) << "order " << order;
    EXPECT_NEAR(inc, y(0) - y(-h), 1e-13);
  }
  // Orders beyond 4 use the fifth-order row.
  EXPECT_DOUBLE_EQ(movement_integrate(9, 1, 1, 1, 1, 1, 1, 1, nullptr), 2.0);
}

TEST(MovementAdvance, StillClusterIsLeftAlone)
{
  movement_t m;
  fresh_movement(&m, 0);
  m.states[0].velocity[0] = 3;
  movement_push_state(&m, 0.5);
  // Only clusters that move are advanced; the caller skips the others.
  EXPECT_EQ(m.states[0].velocity[0], 3);
  movement_free(&m);
}

TEST(MovementAdvance, ConstantRollRateLaw)
{
  movement_t m;
  fresh_movement(&m);
  movement_law_t* r = add_record(&m.laws, MOVEMENT_LAW_ROLL_RATE, 0, 100);
  r->start.omega[0] = r->end.omega[0] = 0.2;
  movement_init_state0(&m);
  const double dt = 0.05;
  for (int n = 1; n <= 40; ++n) {
    run_steps(&m, 1, dt);
    EXPECT_DOUBLE_EQ(m.states[0].omega[0], 0.2);
    EXPECT_NEAR(m.states[0].angles[0], n * dt * 0.2, 1e-7);  // the first, second-order step dominates
    EXPECT_NEAR(qnorm(m.states[0].quaternion), 1.0, 1e-15);
  }
  movement_free(&m);
}

TEST(MovementAdvance, ConstantRateAboutAGeneralAxisConvergesToTheExactAttitude)
{
  // No law: the initial rates stay and the attitude follows them. Halving the
  // step must cut the error at least by the third-order factor of the start-up
  // (a rate taken at the previous attitude would give first order only).
  const double w[3] = {0.4, -0.3, 0.9};
  double err[2];
  const double dts[2] = {0.02, 0.01};
  for (int i = 0; i < 2; ++i) {
    movement_t m;
    fresh_movement(&m);
    std::memcpy(m.states[0].omega, w, sizeof(w));
    movement_init_state0(&m);
    const double q0[4] = {0, 0, 0, 1};
    run_steps(&m, static_cast<int>(std::lround(2.0 / dts[i])), dts[i]);
    double q[4];
    exact_attitude(w, m.states[0].time, q0, q);
    err[i] = 0;
    for (int k = 0; k < 4; ++k) err[i] = std::max(err[i], std::fabs(m.states[0].quaternion[k] - q[k]));
    EXPECT_NEAR(qnorm(m.states[0].quaternion), 1.0, 1e-15);
    movement_free(&m);
  }
  EXPECT_LT(err[1], 2e-8);
  EXPECT_GT(err[0] / err[1], 6.0);
}

TEST(MovementAdvance, CosineLawIsExactAtEveryStep)
{
  const double r0 = 0.1, A = 0.5, f = 3.0, s = 0.4;
  for (double dt : {0.01, 0.13}) {
    movement_t m;
    fresh_movement(&m);
    movement_law_t* r = add_record(&m.laws, MOVEMENT_LAW_YAW_RATE, 0, 100);
    r->start.omega[2] = r->end.omega[2] = r0;
    r->start.cosine[2] = {f, s, A};
    movement_init_state0(&m);
    for (int n = 1; n <= 20; ++n) {
      run_steps(&m, 1, dt);
      const double t = m.states[0].time;
      EXPECT_DOUBLE_EQ(m.states[0].omega[2], r0 + A * std::cos(f * t + s));
      EXPECT_DOUBLE_EQ(m.states[0].omega_dot[2], -A * f * std::sin(f * t + s));
      const double yaw = r0 * t + A / f * std::sin(f * t + s);
      double q[4];
      movement_quaternion_from_angles(q, 0, 0, yaw);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(m.states[0].quaternion[k], q[k], 1e-15);
    }
    movement_free(&m);
  }
}

TEST(MovementAdvance, VelocityLawTranslatesOriginAndDisplacement)
{
  movement_t m;
  fresh_movement(&m);
  movement_law_t* r = add_record(&m.laws, MOVEMENT_LAW_VELOCITY, 0, 100);
  const double v[3] = {1, -2, 0.5};
  for (int k = 0; k < 3; ++k) r->start.velocity[k] = r->end.velocity[k] = v[k];
  r->start.origin[0] = r->end.origin[0] = 10;
  movement_init_state0(&m);
  const double dt = 0.1;
  run_steps(&m, 7, dt);
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(m.states[0].velocity[k], v[k]);
    EXPECT_EQ(m.states[0].acceleration[k], 0);
    EXPECT_NEAR(m.states[0].displacement[k], 0.7 * v[k], 1e-14);
    EXPECT_NEAR(m.states[0].origin[k], (k == 0 ? 10 : 0) + 0.7 * v[k], 1e-14);
  }
  movement_free(&m);
}

TEST(MovementAdvance, ConstantAccelerationFromRestIsExact)
{
  movement_t m;
  fresh_movement(&m);
  movement_law_t* r = add_record(&m.laws, MOVEMENT_LAW_ACCELERATION, 0, 100);
  const double a[3] = {2, 0, -1};
  for (int k = 0; k < 3; ++k) r->start.acceleration[k] = r->end.acceleration[k] = a[k];
  movement_init_state0(&m);
  EXPECT_EQ(m.states[0].acceleration[0], 2);
  const double dt = 0.25;
  for (int n = 1; n <= 8; ++n) {
    run_steps(&m, 1, dt);
    const double t = n * dt;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(m.states[0].velocity[k], a[k] * t, 1e-13);
      EXPECT_NEAR(m.states[0].displacement[k], a[k] * t * t / 2, 1e-13);
    }
  }
  movement_free(&m);
}

TEST(MovementAdvance, LinearAccelerationGivesExactVelocity)
{
  // a(t) = 3 t: the trapezoid of the first step is exact, and so is every later order.
  movement_t m;
  fresh_movement(&m);
  movement_law_t* r = add_record(&m.laws, MOVEMENT_LAW_ACCELERATION, 0, 10);
  r->end.acceleration[1] = 30;
  movement_init_state0(&m);
  const double dt = 0.2;
  for (int n = 1; n <= 10; ++n) {
    run_steps(&m, 1, dt);
    const double t = n * dt;
    EXPECT_NEAR(m.states[0].velocity[1], 1.5 * t * t, 1e-12);
  }
  movement_free(&m);
}

TEST(MovementAdvance, RotationAndTranslationKeepTheBodyRigidAndOnItsPath)
{
  // Constant rate about a tilted axis through origin c0, constant velocity V:
  // a body point b is at c0 + V t + R(t) (b - c0).
  const double w[3] = {0.2, 0.5, -0.3}, V[3] = {1.5, -0.5, 0.25}, c0[3] = {1, 2, -1};
  movement_t m;
  fresh_movement(&m);
  movement_law_t* r = add_record(&m.laws, MOVEMENT_LAW_VELOCITY, 0, 100);
  for (int k = 0; k < 3; ++k) {
    r->start.velocity[k] = r->end.velocity[k] = V[k];
    r->start.origin[k] = r->end.origin[k] = c0[k];
  }
  std::memcpy(m.states[0].omega, w, sizeof(w));
  movement_init_state0(&m);
  const double body[4][3] = {{0, 0, 0}, {2, 1, 0}, {-1, 3, 4}, {0.5, -2, 1}};
  const double dt = 0.01;
  for (int n = 1; n <= 100; ++n) {
    run_steps(&m, 1, dt);
    double x[4][3];
    for (int p = 0; p < 4; ++p) movement_place_point(&m, 0, body[p], x[p]);
    for (int p = 0; p < 4; ++p)
      for (int q = p + 1; q < 4; ++q) {
        double d0 = 0, d1 = 0;
        for (int k = 0; k < 3; ++k) {
          d0 += (body[p][k] - body[q][k]) * (body[p][k] - body[q][k]);
          d1 += (x[p][k] - x[q][k]) * (x[p][k] - x[q][k]);
        }
        EXPECT_NEAR(d1, d0, 1e-12);
      }
    const double t = m.states[0].time;
    double qe[4], R[9];
    const double q0[4] = {0, 0, 0, 1};
    exact_attitude(w, t, q0, qe);
    movement_quaternion_to_matrix(qe, R);
    for (int p = 0; p < 4; ++p)
      for (int k = 0; k < 3; ++k) {
        double e = c0[k] + V[k] * t;
        for (int j = 0; j < 3; ++j) e += R[3 * k + j] * (body[p][j] - c0[j]);
        EXPECT_NEAR(x[p][k], e, 1e-7);  // the attitude's start-up error times the lever arm
      }
  }
  movement_free(&m);
}

TEST(MovementAdvance, GridVelocityIsTheRateOfChangeOfNodePositions)
{
  const double w[3] = {0.0, 0.6, 0.8}, V[3] = {-1, 0.5, 2};
  movement_t m;
  fresh_movement(&m);
  for (int k = 0; k < 3; ++k) {
    m.states[0].omega[k] = w[k];
    m.states[0].velocity[k] = V[k];
    m.states[0].origin[k] = 0.5 * k;
  }
  movement_init_state0(&m);
  const double b[3] = {3, -1, 2};
  const double dt = 1e-3;
  run_steps(&m, 10, dt);
  double x_prev[3], x_next[3], x_mid[3], v[3], a[3], d[3];
  movement_place_point(&m, 0, b, x_prev);
  run_steps(&m, 1, dt);
  movement_place_point(&m, 0, b, x_mid);
  movement_grid_velocities(x_mid, &m, 0, v, a, d);
  run_steps(&m, 1, dt);
  movement_place_point(&m, 0, b, x_next);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR((x_next[k] - x_prev[k]) / (2 * dt), v[k], 1e-6);
    EXPECT_EQ(a[k], 0.0);  // constant rates and velocity
  }
  movement_free(&m);
}

TEST(MovementVelocity, RotationTranslationAndStillClusters)
{
  movement_t m;
  fresh_movement(&m);
  m.states[0].omega[2] = 1;
  const double x[3] = {1, 0, 0};
  double v[3], a[3], d[3];
  movement_grid_velocities(x, &m, 0, v, a, d);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 0);
  double v2[3];
  movement_grid_velocity(x, &m, v2);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v2[k], v[k]);
  // Pure translation: the same velocity everywhere, whatever the origin; the reserved argument does nothing.
  m.states[0].omega[2] = 0;
  m.states[0].velocity[1] = 4;
  m.states[0].origin[0] = 7;
  m.states[0].omega_dot[0] = 2;
  m.states[0].acceleration[2] = 1;
  m.states[0].displacement[0] = 0.5;
  const double y[3] = {-3, 8, 1};
  movement_grid_velocities(y, &m, 12345, v, a, d);
  EXPECT_EQ(v[1], 4);
  EXPECT_EQ(v[0], 0);
  // w_dot x (y - origin) + A with w_dot = (2, 0, 0), y - origin = (-10, 8, 1), A = (0, 0, 1).
  EXPECT_EQ(a[0], 0.0);
  EXPECT_EQ(a[1], -2.0);
  EXPECT_EQ(a[2], 17.0);
  EXPECT_EQ(d[0], 0.5);
  movement_t still;
  fresh_movement(&still, 0);
  movement_grid_velocities(y, &still, 0, v, a, d);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k] + a[k] + d[k], 0.0);
  movement_free(&m);
  movement_free(&still);
}

TEST(MovementPlacement, YawAboutAnOriginAndPointKinematics)
{
  movement_t m;
  fresh_movement(&m);
  m.states[0].origin[0] = 1;
  movement_quaternion_from_angles(m.states[0].quaternion, 0, 0, M_PI / 2);
  const double b[3] = {2, 0, 0};
  double x[3], x2[3];
  movement_place_point(&m, 0, b, x);
  EXPECT_NEAR(x[0], 1, 1e-15);
  EXPECT_NEAR(x[1], 1, 1e-15);
  movement_place_point(&m, 0, b, x2);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(x[k], x2[k]);
  movement_free(&m);

  // Constant rate r about z through the origin: |v| -> r, |a| -> r^2 at radius 1.
  movement_t s;
  fresh_movement(&s);
  const double r = 0.7;
  s.states[0].omega[2] = r;
  movement_init_state0(&s);
  double v[3], a[3], d[3];
  const double x0[3] = {1, 0, 0};
  movement_point_kinematics(x0, &s, 0, v, a, d);
  EXPECT_EQ(v[0] + v[1] + a[0] + a[1] + d[0] + d[1], 0.0);
  run_steps(&s, 3, 1e-3);
  movement_point_kinematics(x0, &s, 0, v, a, d);
  EXPECT_NEAR(std::hypot(v[0], v[1]), r, 1e-3);
  EXPECT_NEAR(std::hypot(a[0], a[1]), r * r, 1e-3);
  movement_free(&s);
}

// A cosine law of zero (or vanishing) frequency is a constant rate: its
// closed-form angle does not exist, so the attitude is integrated like that of
// any constant rate instead of the run stopping on a not-a-number attitude.
TEST(MovementAdvance, CosineLawOfZeroFrequencyIsAConstantRate)
{
  const double r0 = 0.1, A = 0.5, s = 0.4;
  for (double f : {0.0, 1e-310}) {
    SCOPED_TRACE(f);
    movement_t m;
    fresh_movement(&m);
    movement_law_t* r = add_record(&m.laws, MOVEMENT_LAW_YAW_RATE, 0, 100);
    r->start.omega[2] = r->end.omega[2] = r0;
    r->start.cosine[2] = {f, s, A};
    movement_init_state0(&m);
    const double dt = 0.05, rate = r0 + A * std::cos(s);
    for (int n = 1; n <= 20; ++n) {
      run_steps(&m, 1, dt);
      EXPECT_DOUBLE_EQ(m.states[0].omega[2], rate);
      EXPECT_NEAR(m.states[0].angles[2], n * dt * rate, 1e-6);  // the trapezoid start-up step dominates
      EXPECT_NEAR(qnorm(m.states[0].quaternion), 1.0, 1e-15);
    }
    movement_free(&m);
  }
}
