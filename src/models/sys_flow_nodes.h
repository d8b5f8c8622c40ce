#pragma once
// The node values of the five-equation flow systems (r, p, T, u, v, w in node
// slots ZONE_NODE_R to ZONE_NODE_W; the equilibrium gas also epsilon) for the
// gradients from nodes and the diamond face gradient: inverse-distance means
// (w = 1 / |x_n - x_c|) over the cells around the node, two-dimensional side
// and axis ghosts left out, with the wall conditions imposed:
//   interior: every cell;
//   no-slip adiabatic: the cells that are no wall or symmetry ghosts, the
//     velocity of the grid;
//   no-slip isothermal: the same with T the mean wall temperature of the
//     isothermal no-slip ghosts around the node (a node without one takes
//     the weighted mean T of its other cells);
//   slip (impermeable or symmetry): a wall ghost contributes its interior
//     cell's state with the velocity's normal component (relative to the
//     grid) removed.
// The gas closes the means: the Closure of a system turns the weighted
// means into the node's thermodynamic values (closure.close(view, means,
// node, wall)); closure.ready(view) says whether its slots exist.
#include <cmath>
#include <cstdint>

#include "core/bc_list.h"
#include "core/global_settings.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_slots.h"
#include "zone/zone_stack.h"

namespace flow_nodes {

enum class node_kind { interior, noslip_adiabatic, noslip_isothermal, slip };

// Views of one batch: the node values, the cells' expanded state and flags.
struct node_view_t {
  zone_field_t out[ZONE_NODE_EQB_VALUES];  // epsilon's stays empty where the system keeps none
  zone_field_t r, p, T, u, v, w;
  const flag_word_t* flags;
  const uns_node_t* nodes;
  const uns_cell_t* cells;
  const std::uint32_t* node_cell;
  const std::uint32_t* cell_face;
  zone_cell_geometry_t centroid;
  zone_face_geometry_t faces;
  const std::uint32_t* cell_0;
  const std::uint32_t* cell_1;

  static node_view_t of(const zone_worker_t* wk)
  {
    const zone_t* zone = wk->zone;
    const zone_pack_record_t* pack = wk->pack;
    node_view_t v{};
    for (std::uint32_t k = 0; k < ZONE_NODE_EQB_VALUES; ++k) v.out[k] = pack->node[ZONE_NODE_R + k];
    v.r = pack->cell[ZONE_SLOT_R];
    v.p = pack->cell[ZONE_SLOT_P], v.T = pack->cell[ZONE_SLOT_T];
    v.u = pack->cell[ZONE_SLOT_U], v.v = pack->cell[ZONE_SLOT_V], v.w = pack->cell[ZONE_SLOT_W];
    v.flags = static_cast<const flag_word_t*>(zone->cell_flags.data);
    v.nodes = zone->grid.uns.node.data;
    v.cells = zone->grid.uns.cell.data;
    v.node_cell = zone->grid.uns.node_cell.data;
    v.cell_face = zone->grid.uns.cell_face.data;
    v.centroid = zone_cell_geometry(zone);
    v.faces = zone_face_geometry(zone);
    v.cell_0 = pack->face_cell_0;
    v.cell_1 = pack->face_cell_1;
    return v;
  }
  bool complete() const
  {
    for (std::uint32_t k = 0; k < ZONE_NODE_VALUES; ++k)
      if (!out[k]) return false;
    return r && p && T && u && v && w;
  }
  double weight(std::uint32_t c, const double* xn) const
  {
    const double* xc = centroid.of(c) + ZONE_CELL_X;
    return 1.0 / std::sqrt((xn[0] - xc[0]) * (xn[0] - xc[0]) + (xn[1] - xc[1]) * (xn[1] - xc[1]) +
                           (xn[2] - xc[2]) * (xn[2] - xc[2]));
  }
};

// The weighted sums of a node, and the wall temperatures of its isothermal
// no-slip ghosts.
struct sums_t {
  double w = 0, r = 0, p = 0, T = 0, v[3] = {0, 0, 0};
  double wall_T = 0;
  int wall_count = 0;
  void add(double wt, double r_, double p_, double T_, const double* vel)
  {
    w += wt, r += wt * r_, p += wt * p_, T += wt * T_;
    for (int d = 0; d < 3; ++d) v[d] += wt * vel[d];
  }
};

// The weighted means of a node (T the wall's at an isothermal no-slip node).
struct node_means_t {
  double r, p, T;
};

inline void grid_velocity(const zone_worker_t* wk, const double* x, double* vg)
{
  vg[0] = vg[1] = vg[2] = 0.0;
  if (g_moving_grid && wk->cluster) movement_grid_velocity(x, &wk->cluster->movement, vg);
}

// The node batch of one kind: the Closure writes the thermodynamic values
// from the node's means (wall = true at a no-slip node), the batch the
// velocity (the grid's at a no-slip node).
template <node_kind Kind, class Closure>
success_t node_batch(zone_worker_t* wk, std::uint32_t first, std::uint32_t count, const Closure& closure)
{
  const node_view_t nv = node_view_t::of(wk);
  if (!nv.complete() || !closure.ready(nv)) return 0;
  constexpr bool kNoslip = Kind == node_kind::noslip_adiabatic || Kind == node_kind::noslip_isothermal;
  for (std::uint32_t n = first; n < first + count; ++n) {
    const double* xn = zone_node_xyz(wk->zone, n);
    const uns_node_t& rec = nv.nodes[n];
    double vg[3];
    grid_velocity(wk, xn, vg);
    sums_t s;
    for (std::uint32_t k = 0; k < rec.node_cell_count; ++k) {
      const std::uint32_t c = nv.node_cell[rec.node_cell_first + k];
      const std::uint64_t f = nv.flags[c].flags;
      if (f & BCF_2D_AXIS) continue;
      const double wt = nv.weight(c, xn);
      const double vel[3] = {nv.u[c], nv.v[c], nv.w[c]};
      if constexpr (kNoslip) {
        if constexpr (Kind == node_kind::noslip_isothermal) {
          if ((f & BCF_NOSLIP) && (f & BCF_T_GIVEN)) {
            s.wall_T += bc_get(static_cast<std::uint32_t>(nv.cells[c].bc_index))->param.T.value;
            ++s.wall_count;
            continue;
          }
        }
        if (f & (BCF_NOSLIP | BCF_IMPERMEABLE | BCF_SYMMETRY)) continue;
        s.add(wt, nv.r[c], nv.p[c], nv.T[c], vel);
      } else if constexpr (Kind == node_kind::slip) {
        if (f & (BCF_IMPERMEABLE | BCF_SYMMETRY)) {
          const std::uint32_t face = nv.cell_face[nv.cells[c].cell_face_first];
          const std::uint32_t i = nv.cell_0[face] == c ? nv.cell_1[face] : nv.cell_0[face];
          const double* n3 = nv.faces.of(face) + ZONE_FACE_NX;
          const double d[3] = {nv.u[i] - vg[0], nv.v[i] - vg[1], nv.w[i] - vg[2]};
          const double dn = d[0] * n3[0] + d[1] * n3[1] + d[2] * n3[2];
          const double tangential[3] = {d[0] - dn * n3[0] + vg[0], d[1] - dn * n3[1] + vg[1],
                                        d[2] - dn * n3[2] + vg[2]};
          s.add(wt, nv.r[i], nv.p[i], nv.T[i], tangential);
        } else {
          s.add(wt, nv.r[c], nv.p[c], nv.T[c], vel);
        }
      } else {
        s.add(wt, nv.r[c], nv.p[c], nv.T[c], vel);
      }
    }
    const double inv = 1.0 / s.w;
    node_means_t m{s.r * inv, s.p * inv, s.T * inv};
    if constexpr (Kind == node_kind::noslip_isothermal) {
      if (s.wall_count > 0) m.T = s.wall_T / s.wall_count;
    }
    closure.close(nv, m, n, kNoslip);
    for (int d = 0; d < 3; ++d) nv.out[ZONE_NODE_U + d][n] = kNoslip ? vg[d] : s.v[d] * inv;
  }
  return 1;
}

}  // namespace flow_nodes
