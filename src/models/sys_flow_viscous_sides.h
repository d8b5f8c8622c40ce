#pragma once
// What the diffusive Jacobian kernels of the five-equation flow systems
// share: the face gradients of u, v, w and T of one face side (own cell A,
// other cell B, n out of A, d = x_B - x_A, differences D_k = phi_B - phi_A)
//   thin layer:   G_k = n D_k / d_n, the component of an absent axis 0;
//   Hasselbacher: G_k = m_k + ((D_k - m_k . d) / |d|^2) d, m_k the mean of
//                 the two cells' stored gradients;
//   diamond:      the Green-Gauss gradient over the face's diamond (from the
//                 face's own first and second cell, whatever the side);
// the guarded distance d_n = max(|n . d|, 0.1 |d|) (the divisor of the
// residual's thin layer) and the weight W = n / max(|n . (x_f - x_A)| +
// |n . (x_f - x_B)|, 0.1 |d|).
#include <cmath>
#include <cstdint>

#include "flux/jac_mf_blocks.h"
#include "numerics/axis.h"
#include "numerics/geom_face_gradient.h"
#include "system/sys_flow_slots.h"
#include "zone/zone_slots.h"
#include "zone/zone_stack.h"

namespace flow_viscous {

enum class method_e { thin_layer, hasselbacher, diamond };

// The face values a side needs: gradients of u, v, w, T, the weight and the distance.
struct face_side_t {
  double G[4][3];
  double W[3];
  double d_n;
};

inline constexpr std::uint32_t kValues[4] = {ZONE_SLOT_U, ZONE_SLOT_V, ZONE_SLOT_W, ZONE_SLOT_T};
inline constexpr std::uint32_t kNodeValues[4] = {ZONE_NODE_U, ZONE_NODE_V, ZONE_NODE_W, ZONE_NODE_T};
inline constexpr std::uint32_t kStoredGradients[4] = {ZONE_SLOT_GRAD_U, ZONE_SLOT_GRAD_V, ZONE_SLOT_GRAD_W,
                                                      ZONE_SLOT_GRAD_T};

inline void zero_absent_axes(double G[4][3])
{
  for (int q = 0; q < 4; ++q)
    for (int a = 0; a < 3; ++a)
      if (!g_axis_active.axis[a]) G[q][a] = 0.0;
}

template <method_e Method>
face_side_t face_side(const zone_worker_t* w, std::uint32_t f, std::uint32_t A, std::uint32_t B, const double n[3])
{
  const zone_field_t* c = w->pack->cell;
  const double xa[3] = {c[ZONE_CELL_X][A], c[ZONE_CELL_Y][A], c[ZONE_CELL_Z][A]};
  const double xb[3] = {c[ZONE_CELL_X][B], c[ZONE_CELL_Y][B], c[ZONE_CELL_Z][B]};
  const double d[3] = {xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]};
  const double* xf = zone_face_geometry(w->zone).of(f) + ZONE_FACE_X;
  face_side_t s;
  s.d_n = jac_mf_normal_distance(d, n);
  const double da = std::fabs(n[0] * (xf[0] - xa[0]) + n[1] * (xf[1] - xa[1]) + n[2] * (xf[2] - xa[2]));
  const double db = std::fabs(n[0] * (xf[0] - xb[0]) + n[1] * (xf[1] - xb[1]) + n[2] * (xf[2] - xb[2]));
  const double weight = 1.0 / std::fmax(da + db, 0.1 * std::sqrt(flx_dot(d, d)));
  for (int k = 0; k < 3; ++k) s.W[k] = weight * n[k];
  double D[4];
  for (int q = 0; q < 4; ++q) D[q] = c[kValues[q]][B] - c[kValues[q]][A];
  double* out[4] = {s.G[0], s.G[1], s.G[2], s.G[3]};
  if constexpr (Method == method_e::thin_layer) {
    for (int q = 0; q < 4; ++q)
      for (int k = 0; k < 3; ++k) s.G[q][k] = n[k] * D[q] / s.d_n;
    zero_absent_axes(s.G);
  } else if constexpr (Method == method_e::hasselbacher) {
    double ga[4][3], gb[4][3];
    const double* pa[4] = {ga[0], ga[1], ga[2], ga[3]};
    const double* pb[4] = {gb[0], gb[1], gb[2], gb[3]};
    for (int q = 0; q < 4; ++q)
      for (int k = 0; k < 3; ++k) {
        ga[q][k] = c[kStoredGradients[q] + k][A];
        gb[q][k] = c[kStoredGradients[q] + k][B];
      }
    geom_plane_project_midpoints(d, 4, D, pa, pb, out);
  } else {
    const zone_t* zone = w->zone;
    const std::uint32_t first = zone_face_node_first(*w->pack, f);
    const geom_diamond_face_t face{zone->face_node_list + first, zone_face_node_count(*w->pack, f),
                                   static_cast<const double*>(zone->diamond.data) + 6 * std::size_t{first}, 6};
    geom_values_t cells[4], nodes[4];
    for (int q = 0; q < 4; ++q) {
      cells[q] = {c[kValues[q]].base, c[kValues[q]].stride};
      nodes[q] = {w->pack->node[kNodeValues[q]].base, w->pack->node[kNodeValues[q]].stride};
    }
    geom_face_diamond_gradient(face, w->pack->face_cell_0[f], w->pack->face_cell_1[f], cells, nodes, 4, out);
  }
  return s;
}

}  // namespace flow_viscous
