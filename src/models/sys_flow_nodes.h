#pragma once
// The node values of the five-equation flow systems (r, p, T, u, v, w in node
// slots ZONE_NODE_R to ZONE_NODE_W; the equilibrium gas also epsilon) for the
// gradients from nodes and the diamond face gradient: inverse-distance means
// (w = 1 / |x_n - x_c|, the zone's stored weights of zone/zone_node_weights.h)
// over the cells around the node, two-dimensional side and axis ghosts left
// out, with the wall conditions imposed:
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
//
// A batch without the weights of the zone's current geometry fails with
// message 0: the set-up computes them (system/sys_uns_setup.h).
#include <cmath>
#include <cstdint>

#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "numerics/lanes.h"
#include "system/sys_eqb_slots.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_node_weights.h"
#include "zone/zone_slots.h"
#include "zone/zone_stack.h"

namespace flow_nodes {

enum class node_kind { interior, noslip_adiabatic, noslip_isothermal, slip };

// Views of one batch: the node values, the cells' expanded state and flags,
// the node weights.
struct node_view_t {
  zone_field_t out[ZONE_NODE_EQB_VALUES];  // epsilon's stays empty where the system keeps none
  zone_field_t r, p, T, u, v, w;
  const flag_word_t* flags;
  const uns_cell_t* cells;
  const std::uint32_t* node_cell;
  const std::uint32_t* node_cell_offset;
  const double* weights;  // per node_cell entry; null without the current geometry's
  const std::uint32_t* cell_face;
  const std::uint32_t* cell_face_offset;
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
    v.cells = zone->grid.uns.cell.data;
    v.node_cell = zone->grid.uns.node_cell.data;
    v.node_cell_offset = zone->grid.uns.node_cell.offset;
    v.weights = zone_node_weights(zone);
    v.cell_face = zone->grid.uns.cell_face.data;
    v.cell_face_offset = zone->grid.uns.cell_face.offset;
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
};

// The values r, p, T, u, v, w of a cell as the means read them. The rows
// serve the stack's usual layout, p to w side by side in one block: one
// index product per block and cell. The fields serve any layout.
struct cell_rows_t {
  const double* r;
  std::size_t r_stride;
  const double* x;  // p, T, u, v, w at x[c * x_stride + 0 .. 4]
  std::size_t x_stride;
  static bool serves(const node_view_t& nv)
  {
    const zone_field_t* f[5] = {&nv.p, &nv.T, &nv.u, &nv.v, &nv.w};
    return zone_fields_side_by_side(f, 5);
  }
  static cell_rows_t of(const node_view_t& nv) { return {nv.r.base, nv.r.stride, nv.p.base, nv.p.stride}; }
  void load(std::uint32_t c, double v[6]) const
  {
    v[0] = r[c * r_stride];
    const double* e = x + c * x_stride;
    for (int k = 0; k < 5; ++k) v[1 + k] = e[k];
  }
};
struct cell_fields_t {
  const node_view_t& nv;
  void load(std::uint32_t c, double v[6]) const
  {
    v[0] = nv.r[c], v[1] = nv.p[c], v[2] = nv.T[c];
    v[3] = nv.u[c], v[4] = nv.v[c], v[5] = nv.w[c];
  }
};

// The weighted sums of a node, and the wall temperatures of its isothermal
// no-slip ghosts.
struct sums_t {
  double w = 0, r = 0, p = 0, T = 0, v[3] = {0, 0, 0};
  double wall_T = 0;
  int wall_count = 0;
  // x: r, p, T, u, v, w.
  void add(double wt, const double x[6])
  {
    w += wt, r += wt * x[0], p += wt * x[1], T += wt * x[2];
    for (int d = 0; d < 3; ++d) v[d] += wt * x[3 + d];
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

// The nodes of a batch. `Sides`: the nodes' cells may include side or axis
// ghosts, which every kind leaves out; without them an interior node reads
// no flag word at all. An interior node needs no grid velocity.
template <node_kind Kind, bool Sides, class Cells, class Closure>
void node_loop(zone_worker_t* wk, const node_view_t& nv, const Cells& cells, std::uint32_t first,
               std::uint32_t count, const Closure& closure)
{
  constexpr bool kNoslip = Kind == node_kind::noslip_adiabatic || Kind == node_kind::noslip_isothermal;
  constexpr bool kFlags = Sides || Kind != node_kind::interior;
  for (std::uint32_t n = first; n < first + count; ++n) {
    const uns_run_t run = uns_run_of(nv.node_cell_offset, n);
    const std::uint32_t* around = nv.node_cell + run.first;
    const double* weight = nv.weights + run.first;
    double vg[3] = {0.0, 0.0, 0.0};
    if constexpr (Kind != node_kind::interior) grid_velocity(wk, zone_node_xyz(wk->zone, n), vg);
    sums_t s;
    for (std::uint32_t k = 0; k < run.count; ++k) {
      const std::uint32_t c = around[k];
      std::uint64_t f = 0;
      if constexpr (kFlags) {
        f = nv.flags[c].flags;
        if (f & BCF_2D_AXIS) continue;
      }
      double x[6];
      if constexpr (kNoslip) {
        if constexpr (Kind == node_kind::noslip_isothermal) {
          if ((f & BCF_NOSLIP) && (f & BCF_T_GIVEN)) {
            s.wall_T += bc_get(static_cast<std::uint32_t>(nv.cells[c].bc_index))->param.T.value;
            ++s.wall_count;
            continue;
          }
        }
        if (f & (BCF_NOSLIP | BCF_IMPERMEABLE | BCF_SYMMETRY)) continue;
        cells.load(c, x);
      } else if constexpr (Kind == node_kind::slip) {
        if (f & (BCF_IMPERMEABLE | BCF_SYMMETRY)) {
          const std::uint32_t face = nv.cell_face[nv.cell_face_offset[c]];
          const std::uint32_t i = nv.cell_0[face] == c ? nv.cell_1[face] : nv.cell_0[face];
          const double* n3 = nv.faces.of(face) + ZONE_FACE_NX;
          cells.load(i, x);
          const double d[3] = {x[3] - vg[0], x[4] - vg[1], x[5] - vg[2]};
          const double dn = d[0] * n3[0] + d[1] * n3[1] + d[2] * n3[2];
          for (int a = 0; a < 3; ++a) x[3 + a] = d[a] - dn * n3[a] + vg[a];
        } else {
          cells.load(c, x);
        }
      } else {
        cells.load(c, x);
      }
      s.add(weight[k], x);
    }
    const double inv = 1.0 / s.w;
    node_means_t m{s.r * inv, s.p * inv, s.T * inv};
    if constexpr (Kind == node_kind::noslip_isothermal) {
      if (s.wall_count > 0) m.T = s.wall_T / s.wall_count;
    }
    closure.close(nv, m, n, kNoslip);
    for (int d = 0; d < 3; ++d) nv.out[ZONE_NODE_U + d][n] = kNoslip ? vg[d] : s.v[d] * inv;
  }
}

// The interior nodes of a batch over the stack's usual rows, their sums in
// lanes: p, T, u, v (a cell row's first four values) side by side, the
// weight, r and w apart. Every lane adds the products of sums_t::add in the
// same order, so the means are node_loop's bit for bit; its AVX2 form below
// takes the four in one register. (A translation unit that instantiates it
// is compiled with -Wno-psabi: the four is inlined into a template also
// compiled for the baseline, where GCC notes its ABI; it never crosses a
// call there.)
template <bool Sides, class Closure>
[[gnu::always_inline]] inline void interior_nodes_in_lanes(const node_view_t& nv, const cell_rows_t& cells,
                                                           std::uint32_t first, std::uint32_t count,
                                                           const Closure& closure)
{
  using four_t = lanes::four_t;
  for (std::uint32_t n = first; n < first + count; ++n) {
    const uns_run_t run = uns_run_of(nv.node_cell_offset, n);
    const std::uint32_t* around = nv.node_cell + run.first;
    const double* weight = nv.weights + run.first;
    double sw = 0.0, sr = 0.0, sz = 0.0;
    four_t sx = {0.0, 0.0, 0.0, 0.0};
    for (std::uint32_t k = 0; k < run.count; ++k) {
      const std::uint32_t c = around[k];
      if constexpr (Sides) {
        if (nv.flags[c].flags & BCF_2D_AXIS) continue;
      }
      const double wt = weight[k];
      const double* e = cells.x + c * cells.x_stride;
      sw += wt;
      sr += wt * cells.r[c * cells.r_stride];
      sx += four_t{wt, wt, wt, wt} * lanes::load<four_t>(e);
      sz += wt * e[4];
    }
    const double inv = 1.0 / sw;
    closure.close(nv, node_means_t{sr * inv, sx[0] * inv, sx[1] * inv}, n, false);
    nv.out[ZONE_NODE_U][n] = sx[2] * inv;
    nv.out[ZONE_NODE_V][n] = sx[3] * inv;
    nv.out[ZONE_NODE_W][n] = sz * inv;
  }
}
#if defined(__x86_64__) && defined(__GNUC__)
template <bool Sides, class Closure>
__attribute__((target("avx2"))) void interior_nodes_avx2(const node_view_t& nv, const cell_rows_t& cells,
                                                         std::uint32_t first, std::uint32_t count,
                                                         const Closure& closure)
{
  interior_nodes_in_lanes<Sides>(nv, cells, first, count, closure);
}
#endif

// The node batch of one kind: the Closure writes the thermodynamic values
// from the node's means (wall = true at a no-slip node), the batch the
// velocity (the grid's at a no-slip node). `Sides` false: the batch's
// nodes have no side or axis ghost among their cells (interior kind only).
template <node_kind Kind, bool Sides = true, class Closure>
success_t node_batch(zone_worker_t* wk, std::uint32_t first, std::uint32_t count, const Closure& closure)
{
  static_assert(Sides || Kind == node_kind::interior, "only interior nodes skip the flag words");
  const node_view_t nv = node_view_t::of(wk);
  if (!nv.complete() || !closure.ready(nv)) return 0;
  if (!nv.weights) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
#if defined(__x86_64__) && defined(__GNUC__)
  if (Kind == node_kind::interior && lanes::avx2_forms() && cell_rows_t::serves(nv)) {
    interior_nodes_avx2<Sides>(nv, cell_rows_t::of(nv), first, count, closure);
    return 1;
  }
#endif
  if (cell_rows_t::serves(nv))
    node_loop<Kind, Sides>(wk, nv, cell_rows_t::of(nv), first, count, closure);
  else
    node_loop<Kind, Sides>(wk, nv, cell_fields_t{nv}, first, count, closure);
  return 1;
}

}  // namespace flow_nodes
