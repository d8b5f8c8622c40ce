// Attitude quaternions (x, y, z, w with the scalar last), Euler angles in the
// aerospace z-y-x sequence and rotation matrices (row-major, body to observer).
#include <algorithm>
#include <cmath>

#include "core/kavex.h"
#include "grid/movement.h"

// Divides by the length, so a quaternion of all zeros is not accepted. The conversions to angles
// and to a matrix below rely on unit length and do not check it.
void movement_normalize_quaternion(double q[4])
{
  const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  kavex_assert_msg(0 < len, "0 < len");
  for (int k = 0; k < 4; ++k) q[k] /= len;
}

// Multiplies out the yaw, pitch and roll half-angle quaternions, roll acting first on the body. A
// yaw of pi/2 alone gives (0, 0, 0.7071, 0.7071). The product has unit length but for rounding,
// which the final normalisation removes.
void movement_quaternion_from_angles(double q[4], double roll, double pitch, double yaw)
{
  const double cr = std::cos(roll / 2), sr = std::sin(roll / 2);
  const double cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
  const double cy = std::cos(yaw / 2), sy = std::sin(yaw / 2);
  q[3] = cr * cp * cy + sr * sp * sy;
  q[0] = sr * cp * cy - cr * sp * sy;
  q[1] = cr * sp * cy + sr * cp * sy;
  q[2] = cr * cp * sy - sr * sp * cy;
  movement_normalize_quaternion(q);
}

void movement_quaternion_from_angle_vector(const double angles[3], double q[4])
{
  movement_quaternion_from_angles(q, angles[0], angles[1], angles[2]);
}

// Takes the angles as the source and rewrites the quaternion alone; quaternion_dot keeps its value
// until movement_quaternion_rate runs.
void movement_state_attitude(movement_t* movement, int i)
{
  movement_state_t* s = &movement->states[i];
  movement_quaternion_from_angle_vector(s->angles, s->quaternion);
}

// Needs a unit quaternion. Pitch comes back within +-pi/2, so a pitch of 120 degrees returns as
// another triple for the same attitude. At a pitch of +-90 degrees both arguments of the two atan2
// calls vanish, and roll and yaw are not determined separately.
void movement_quaternion_to_angles(const double q[4], double* roll, double* pitch, double* yaw)
{
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  *roll = std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y));
  // Rounding can push the sine just past +-1 at a pitch of +-90 degrees.
  *pitch = std::asin(std::clamp(2 * (w * y - z * x), -1.0, 1.0));
  *yaw = std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z));
}

void movement_quaternion_to_angle_vector(const double q[4], double angles[3])
{
  movement_quaternion_to_angles(q, &angles[0], &angles[1], &angles[2]);
}

// Half the product omega * quaternion, with omega on the left because the rates are in the
// observer frame; the reversed order would read them as body rates. The quaternion must be up to
// date first.
void movement_quaternion_rate(movement_state_t* s)
{
  const double p = s->omega[0], q = s->omega[1], r = s->omega[2];
  const double x = s->quaternion[0], y = s->quaternion[1], z = s->quaternion[2], w = s->quaternion[3];
  s->quaternion_dot[0] = 0.5 * (p * w + q * z - r * y);
  s->quaternion_dot[1] = 0.5 * (q * w - p * z + r * x);
  s->quaternion_dot[2] = 0.5 * (r * w + p * y - q * x);
  s->quaternion_dot[3] = -0.5 * (p * x + q * y + r * z);
}

// The product a * b turns by b first, then by a. The local copies let c be the same array as a or
// b.
void movement_quaternion_multiply(double c[4], const double a_in[4], const double b_in[4])
{
  const double a[4] = {a_in[0], a_in[1], a_in[2], a_in[3]};
  const double b[4] = {b_in[0], b_in[1], b_in[2], b_in[3]};
  c[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
  c[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
  c[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
  c[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
}

// The conjugate over the squared length, so it also inverts a quaternion that is not of unit
// length; zero length divides by zero.
void movement_quaternion_inverse(const double q[4], double inverse[4])
{
  const double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  const double w = q[3];
  inverse[0] = -q[0] / n;
  inverse[1] = -q[1] / n;
  inverse[2] = -q[2] / n;
  inverse[3] = w / n;
}

void movement_quaternion_to_matrix(const double q[4], double m[9])
{
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  m[0] = 1 - 2 * (y * y + z * z);
  m[1] = 2 * (x * y - z * w);
  m[2] = 2 * (x * z + y * w);
  m[3] = 2 * (x * y + z * w);
  m[4] = 1 - 2 * (x * x + z * z);
  m[5] = 2 * (y * z - x * w);
  m[6] = 2 * (x * z - y * w);
  m[7] = 2 * (y * z + x * w);
  m[8] = 1 - 2 * (x * x + y * y);
}

// Gives the same matrix as going through movement_quaternion_from_angles and
// movement_quaternion_to_matrix, but for rounding.
void movement_angles_to_matrix(const double angles[3], double m[9])
{
  const double cf = std::cos(angles[0]), sf = std::sin(angles[0]);
  const double ct = std::cos(angles[1]), st = std::sin(angles[1]);
  const double cs = std::cos(angles[2]), ss = std::sin(angles[2]);
  m[0] = ct * cs;
  m[1] = sf * st * cs - cf * ss;
  m[2] = cf * st * cs + sf * ss;
  m[3] = ct * ss;
  m[4] = cf * cs + sf * st * ss;
  m[5] = cf * st * ss - sf * cs;
  m[6] = -st;
  m[7] = sf * ct;
  m[8] = cf * ct;
}

void movement_matrix_to_quaternion(const double m[9], double q[4])
{
  // Each entry is four times the square of one component, in the order x, y, z, w. For a rotation
  // matrix they sum to 4, so the largest is at least 1 and the divisor s at least 2. A half turn
  // about z gives 0, 0, 4, 0 and selects z, where dividing by w would fail.
  const double t[4] = {1 + m[0] - m[4] - m[8], 1 - m[0] + m[4] - m[8], 1 - m[0] - m[4] + m[8],
                       1 + m[0] + m[4] + m[8]};
  int c = t[3] >= t[0] ? 3 : 0;
  if (t[1] > t[c]) c = 1;
  if (t[2] > t[c]) c = 2;
  const double v = 0.5 * std::sqrt(t[c]);
  const double s = 4 * v;
  // The chosen component is positive, so the result may be the negative of the quaternion that
  // made the matrix; both stand for the same attitude.
  switch (c) {
    case 3:
      q[3] = v, q[0] = (m[7] - m[5]) / s, q[1] = (m[2] - m[6]) / s, q[2] = (m[3] - m[1]) / s;
      break;
    case 0:
      q[0] = v, q[3] = (m[7] - m[5]) / s, q[1] = (m[1] + m[3]) / s, q[2] = (m[2] + m[6]) / s;
      break;
    case 1:
      q[1] = v, q[3] = (m[2] - m[6]) / s, q[0] = (m[1] + m[3]) / s, q[2] = (m[5] + m[7]) / s;
      break;
    default:
      q[2] = v, q[3] = (m[3] - m[1]) / s, q[0] = (m[2] + m[6]) / s, q[1] = (m[5] + m[7]) / s;
      break;
  }
}

namespace {

void rotate_about(const double m[9], const double c[3], double p[3])
{
  // The offset is taken before p is overwritten, since every row needs all three old coordinates.
  const double r[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  for (int i = 0; i < 3; ++i) p[i] = c[i] + m[3 * i] * r[0] + m[3 * i + 1] * r[1] + m[3 * i + 2] * r[2];
}

}  // namespace

// Turns p in place about the origin of state i, which stays fixed; the displacement is not added.
// The index is not checked.
int movement_point_from_body(const movement_t* movement, double p[3], int i)
{
  if (!movement->ismovement) return 1;
  const movement_state_t* s = &movement->states[i];
  double m[9];
  movement_quaternion_to_matrix(s->quaternion, m);
  rotate_about(m, s->origin, p);
  return 1;
}

int movement_point_to_body(const movement_t* movement, double p[3], int i)
{
  if (!movement->ismovement) return 1;
  const movement_state_t* s = &movement->states[i];
  double inverse[4], m[9];
  movement_quaternion_inverse(s->quaternion, inverse);
  movement_quaternion_to_matrix(inverse, m);
  rotate_about(m, s->origin, p);
  return 1;
}

// With i equal to j the two turns cancel and p comes back, but for rounding.
int movement_transform_point(const movement_t* movement, double p[3], int i, int j)
{
  movement_point_to_body(movement, p, i);
  return movement_point_from_body(movement, p, j);
}

void movement_set_attitude(movement_state_t* state, double roll, double pitch, double yaw)
{
  movement_quaternion_from_angles(state->quaternion, roll, pitch, yaw);
}

// Reads omega and the quaternion, so both must be set beforehand.
void movement_set_attitude_rate(movement_state_t* state) { movement_quaternion_rate(state); }
