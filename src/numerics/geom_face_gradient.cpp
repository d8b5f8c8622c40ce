#include "numerics/geom_face_gradient.h"

#include <cmath>
#include <cstddef>

#include "numerics/axis.h"

namespace {

constexpr double kThird = 0.3333333333333333;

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

inline const face_edge_weight_t* edge_weight(const zone_t* zone, std::size_t position)
{
  return reinterpret_cast<const face_edge_weight_t*>(static_cast<const char*>(zone->diamond.data) +
                                                     position * zone->diamond.elem_size);
}

// Both diamond kernels read the same cell storage.
void diamond_gradient(const zone_worker_t* context, const zone_field_t* cell_arrays, std::uint32_t c0,
                      std::uint32_t c1, const std::uint32_t* cell_slots, const std::uint32_t* node_slots,
                      std::uint32_t count, double* const* out)
{
  const zone_t* zone = context->zone;
  const zone_pack_record_t* pack = context->pack;
  const std::uint32_t p0 = pack->face_node_first[context->face];
  const std::uint32_t k = pack->face_node_count[context->face];
  const std::uint32_t* ring = zone->face_node_list + p0;
  const axis_mask_t mask = axis_mask();

  for (std::uint32_t i = 0; i < count; ++i) {
    const zone_field_t& cell = cell_arrays[cell_slots[i]];
    const zone_field_t& node = pack->node[node_slots[i]];
    const double v0 = cell[c0];
    const double v1 = cell[c1];
    double g[3] = {0.0, 0.0, 0.0};
    for (std::uint32_t e = 0; e < k; ++e) {
      const double edge = node[ring[e]] + node[ring[e + 1 == k ? 0 : e + 1]];
      const double q0 = (v0 + edge) * kThird;
      const double q1 = (v1 + edge) * kThird;
      const face_edge_weight_t* w = edge_weight(zone, static_cast<std::size_t>(p0) + e);
      for (int a = 0; a < 3; ++a) g[a] += q0 * w->cell_0[a] + q1 * w->cell_1[a];
    }
    store_masked(mask, g[0], g[1], g[2], out[i]);
  }
}

}  // namespace

void geom_face_normal_scaled(zone_worker_t*, const double* n, const double* d, std::uint32_t count, const double* s,
                             double* const* out)
{
  const axis_mask_t mask = axis_mask();
  const double w = 1.0 / std::fabs(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]);
  for (std::uint32_t i = 0; i < count; ++i) {
    const double q = w * s[i];
    store_masked(mask, n[0] * q, n[1] * q, n[2] * q, out[i]);
  }
}

void geom_plane_project_midpoints(zone_worker_t*, const double* d, std::uint32_t count, const double* s,
                                  const double* const* ga, const double* const* gb, double* const* out)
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

void geom_face_diamond_gradient(zone_worker_t* context, std::uint32_t c0, std::uint32_t c1,
                                const std::uint32_t* cell_slots, const std::uint32_t* node_slots,
                                std::uint32_t count, double* const* out)
{
  diamond_gradient(context, context->pack->cell, c0, c1, cell_slots, node_slots, count, out);
}

void geom_face_diamond_gradient_alt(zone_worker_t* context, std::uint32_t c0, std::uint32_t c1,
                                    const std::uint32_t* cell_slots, const std::uint32_t* node_slots,
                                    std::uint32_t count, double* const* out)
{
  diamond_gradient(context, context->pack->cell, c0, c1, cell_slots, node_slots, count, out);
}
