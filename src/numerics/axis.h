#pragma once
// Axis activity of the case: 1 when the grid extends along the axis, 0 when
// the run is two-dimensional without it. Written once by the dimension test
// of the start-up, read by every kernel that masks a missing direction.
#include <cstdint>

struct axis_active_t {
  std::int8_t axis[3];       // x, y, z
  double as_double[3];       // the flags as 1.0 or 0.0 (axisymmetric runs zero y and z here)
  std::int8_t axis_copy[3];  // second byte copy of the flags
  std::int8_t xy, xz, yz;    // plane flags: products of the axis flags
};

extern axis_active_t g_axis_active;
