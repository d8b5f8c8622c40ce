// Where the points of a moving body are, and how fast they move: the only
// way the kernels of moving grids reach the motion.
#include "grid/movement.h"

void movement_place_point(const movement_t* movement, int i, const double b[3], double x[3])
{
  const movement_state_t* s = &movement->states[i];
  if (!movement->ismovement) {
    for (int k = 0; k < 3; ++k) x[k] = b[k];
    return;
  }
  // The origin and the displacement are integrated with the same increments,
  // so their difference is the origin the body had when b was saved.
  double m[9];
  movement_quaternion_to_matrix(s->quaternion, m);
  const double r[3] = {b[0] - (s->origin[0] - s->displacement[0]), b[1] - (s->origin[1] - s->displacement[1]),
                       b[2] - (s->origin[2] - s->displacement[2])};
  for (int k = 0; k < 3; ++k) x[k] = s->origin[k] + m[3 * k] * r[0] + m[3 * k + 1] * r[1] + m[3 * k + 2] * r[2];
}

void movement_point_kinematics(const double x0[3], const movement_t* movement, unsigned, double v[3], double a[3],
                               double d[3])
{
  const int n = movement->nstates;
  double X[3][3];
  for (int k = 0; k < 3; ++k) movement_place_point(movement, k, x0, X[k]);
  const double dt = movement->states[0].time - movement->states[1].time;
  for (int k = 0; k < 3; ++k) {
    d[k] = n >= 1 ? X[0][k] - x0[k] : 0.0;
    v[k] = n >= 2 ? (X[0][k] - X[1][k]) / dt : 0.0;
    if (n >= 3)
      a[k] = (X[0][k] - 2 * X[1][k] + X[2][k]) / (dt * dt);
    else
      a[k] = n == 2 ? v[k] / dt : 0.0;
  }
}

void movement_grid_velocities(const double x[3], const movement_t* movement, unsigned, double v[3], double a[3],
                              double d[3])
{
  const movement_state_t& s = movement->states[0];
  const double r[3] = {x[0] - s.origin[0], x[1] - s.origin[1], x[2] - s.origin[2]};
  const double* w = s.omega;
  const double* wd = s.omega_dot;
  v[0] = w[1] * r[2] - w[2] * r[1] + s.velocity[0];
  v[1] = w[2] * r[0] - w[0] * r[2] + s.velocity[1];
  v[2] = w[0] * r[1] - w[1] * r[0] + s.velocity[2];
  a[0] = wd[1] * r[2] - wd[2] * r[1] + s.acceleration[0];
  a[1] = wd[2] * r[0] - wd[0] * r[2] + s.acceleration[1];
  a[2] = wd[0] * r[1] - wd[1] * r[0] + s.acceleration[2];
  d[0] = s.displacement[0];
  d[1] = s.displacement[1];
  d[2] = s.displacement[2];
}

void movement_grid_velocity(const double x[3], const movement_t* movement, double v[3])
{
  const movement_state_t& s = movement->states[0];
  const double r[3] = {x[0] - s.origin[0], x[1] - s.origin[1], x[2] - s.origin[2]};
  const double* w = s.omega;
  v[0] = w[1] * r[2] - w[2] * r[1] + s.velocity[0];
  v[1] = w[2] * r[0] - w[0] * r[2] + s.velocity[1];
  v[2] = w[0] * r[1] - w[1] * r[0] + s.velocity[2];
}
