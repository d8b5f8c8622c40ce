#include "numerics/geom_face_gradient.h"

#include <cmath>
#include <cstddef>

#include "numerics/axis.h"

namespace {

constexpr double kThird = 0.3333333333333333;
constexpr double kThinLayerFloor = 0.1;
constexpr std::uint32_t kFusedVariables = 8;

// The component along a switched-off axis is selected away rather than
// multiplied by 0.0, so that it is exactly zero even when the inputs are not
// finite.
struct axis_mask_t {
  bool on[3];
};

inline axis_mask_t axis_mask()
{
  return {{g_axis_active.axis[0] != 0, g_axis_active.axis[1] != 0, g_axis_active.axis[2] != 0}};
}

inline void store_masked(const axis_mask_t& m, double x, double y, double z, double* out)
{
  out[0] = m.on[0] ? x : 0.0;
  out[1] = m.on[1] ? y : 0.0;
  out[2] = m.on[2] ? z : 0.0;
}

}  // namespace

void geom_face_normal_scaled(const double* n, const double* d, std::uint32_t count, const double* s, double* const* out)
{
  const axis_mask_t mask = axis_mask();
  // The divisor is kept at a tenth of the centre distance at least: where the
  // centre line nearly lies in the face plane (misplaced centres, whose faces
  // fall back to this gradient) the plain |n . d| would give an infinite
  // gradient, then NaN fluxes.
  const double along = std::fabs(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]);
  const double least = kThinLayerFloor * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double w = 1.0 / (along > least ? along : least);
  for (std::uint32_t i = 0; i < count; ++i) {
    const double q = w * s[i];
    store_masked(mask, n[0] * q, n[1] * q, n[2] * q, out[i]);
  }
}

void geom_plane_project_midpoints(const double* d, std::uint32_t count, const double* s, const double* const* ga,
                                  const double* const* gb, double* const* out)
{
  const axis_mask_t mask = axis_mask();
  const double inv_length2 = 1.0 / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (std::uint32_t i = 0; i < count; ++i) {
    const double* a = ga[i];
    const double* b = gb[i];
    const double m[3] = {(a[0] + b[0]) * 0.5, (a[1] + b[1]) * 0.5, (a[2] + b[2]) * 0.5};
    const double c = (s[i] - (m[0] * d[0] + m[1] * d[1] + m[2] * d[2])) * inv_length2;
    store_masked(mask, m[0] + c * d[0], m[1] + c * d[1], m[2] + c * d[2], out[i]);
  }
}

void geom_face_diamond_gradient(const geom_diamond_face_t& face, std::uint32_t c0, std::uint32_t c1,
                                const geom_values_t* cell_values, const geom_values_t* node_values,
                                std::uint32_t count, double* const* out)
{
  const std::uint32_t k = face.node_count;
  const std::uint32_t* ring = face.ring;
  const axis_mask_t mask = axis_mask();

  // A few variables (the flow's u, v, w, T): the edges outside, so each edge's
  // nodes and weights are read once for all of them. Every variable sums its
  // terms in the same order as below, so the results are the same.
  if (count <= kFusedVariables) {
    double v0[kFusedVariables], v1[kFusedVariables], g[kFusedVariables][3];
    for (std::uint32_t i = 0; i < count; ++i) {
      v0[i] = cell_values[i][c0];
      v1[i] = cell_values[i][c1];
      g[i][0] = g[i][1] = g[i][2] = 0.0;
    }
    for (std::uint32_t e = 0; e < k; ++e) {
      const std::uint32_t a = ring[e], b = ring[e + 1 == k ? 0 : e + 1];
      const double* w = face.weights + e * face.weight_stride;
      for (std::uint32_t i = 0; i < count; ++i) {
        const double edge = node_values[i][a] + node_values[i][b];
        const double q0 = (v0[i] + edge) * kThird;
        const double q1 = (v1[i] + edge) * kThird;
        for (int d = 0; d < 3; ++d) g[i][d] += q0 * w[d] + q1 * w[3 + d];
      }
    }
    for (std::uint32_t i = 0; i < count; ++i) store_masked(mask, g[i][0], g[i][1], g[i][2], out[i]);
    return;
  }

  for (std::uint32_t i = 0; i < count; ++i) {
    const geom_values_t& cell = cell_values[i];
    const geom_values_t& node = node_values[i];
    const double v0 = cell[c0];
    const double v1 = cell[c1];
    double g[3] = {0.0, 0.0, 0.0};
    for (std::uint32_t e = 0; e < k; ++e) {
      const double edge = node[ring[e]] + node[ring[e + 1 == k ? 0 : e + 1]];
      const double q0 = (v0 + edge) * kThird;
      const double q1 = (v1 + edge) * kThird;
      const double* w = face.weights + e * face.weight_stride;
      for (int a = 0; a < 3; ++a) g[a] += q0 * w[a] + q1 * w[3 + a];
    }
    store_masked(mask, g[0], g[1], g[2], out[i]);
  }
}
