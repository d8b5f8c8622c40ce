#pragma once
// A five-variable Rusanov flux of the Euler equations (gamma 1.4) for the
// tests and benchmarks of the zone storage: the same face body as a batch
// kernel run by the sweeps and as a hand-written loop over the same blocks.
// Each face adds its flux times the area to the right-hand side of its second
// cell and subtracts it from its first.
#include <cmath>
#include <cstdint>

#include "zone/zone_stack.h"

namespace rusanov {

inline constexpr double kGamma = 1.4;
inline constexpr std::uint32_t kNeq = 5;

// Physical flux of state q through the unit normal n, its normal velocity
// and sound speed.
inline void physical_flux(const double* q, const double* n, double* f, double* un, double* c)
{
  const double r = q[0], inv = 1.0 / r;
  const double u = q[1] * inv, v = q[2] * inv, w = q[3] * inv;
  const double p = (kGamma - 1.0) * (q[4] - 0.5 * r * (u * u + v * v + w * w));
  const double vn = u * n[0] + v * n[1] + w * n[2];
  f[0] = r * vn;
  f[1] = q[1] * vn + p * n[0];
  f[2] = q[2] * vn + p * n[1];
  f[3] = q[3] * vn + p * n[2];
  f[4] = (q[4] + p) * vn;
  *un = vn;
  *c = std::sqrt(kGamma * p * inv);
}

// The face body: flux times area into rhs of c0 (minus) and c1 (plus).
inline void face(const double* __restrict__ q0, const double* __restrict__ q1, const double* g, double* __restrict__ r0,
                 double* __restrict__ r1)
{
  const double* n = g + ZONE_FACE_NX;
  const double area = g[ZONE_FACE_AREA];
  double f0[kNeq], f1[kNeq], un0, un1, c0, c1;
  physical_flux(q0, n, f0, &un0, &c0);
  physical_flux(q1, n, f1, &un1, &c1);
  const double s = std::fmax(std::fabs(un0) + c0, std::fabs(un1) + c1);
  for (std::uint32_t k = 0; k < kNeq; ++k) {
    const double flux = area * (0.5 * (f0[k] + f1[k]) - 0.5 * s * (q1[k] - q0[k]));
    r0[k] -= flux;
    r1[k] += flux;
  }
}

// The batch kernel: views taken once, the loop inside.
inline success_t kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS);
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const std::uint32_t* __restrict__ cell_0 = w->zone->stack.face_cell_0;
  const std::uint32_t* __restrict__ cell_1 = w->zone->stack.face_cell_1;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const std::uint32_t a = cell_0[f], b = cell_1[f];
    face(q.of(a), q.of(b), g.of(f), rhs.of(a), rhs.of(b));
  }
  return KAVEX_SUCCESS;
}

// The same faces by hand, over the same blocks.
inline void hand_loop(const zone_t* zone, const zone_set_view_t& q, const zone_set_view_t& rhs, std::uint32_t first,
                      std::uint32_t count)
{
  const zone_face_geometry_t g = zone_face_geometry(zone);
  const std::uint32_t* __restrict__ cell_0 = zone->stack.face_cell_0;
  const std::uint32_t* __restrict__ cell_1 = zone->stack.face_cell_1;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const std::uint32_t a = cell_0[f], b = cell_1[f];
    face(q.of(a), q.of(b), g.of(f), rhs.of(a), rhs.of(b));
  }
}

// A smooth state of positive density and pressure at a point.
inline void state_at(const double* x, double* q)
{
  const double r = 1.0 + 0.2 * std::sin(2.0 * x[0] + x[1]);
  const double u = 0.3 + 0.1 * std::cos(x[2]), v = -0.2 + 0.05 * x[0], w = 0.1 * std::sin(x[1]);
  const double p = 1.0 + 0.1 * std::cos(x[0] - 2.0 * x[2]);
  q[0] = r;
  q[1] = r * u;
  q[2] = r * v;
  q[3] = r * w;
  q[4] = p / (kGamma - 1.0) + 0.5 * r * (u * u + v * v + w * w);
}

}  // namespace rusanov
