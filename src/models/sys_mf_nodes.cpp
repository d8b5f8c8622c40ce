#include "models/sys_mf_nodes.h"

#include <cmath>

#include "core/bc_list.h"
#include "core/global_settings.h"
#include "gas/eos.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "models/sys_mf.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_stack.h"

namespace {

enum node_value_e : int { NODE_R = 0, NODE_P, NODE_T, NODE_U, NODE_V, NODE_W, NODE_VALUES };

enum class node_kind { interior, noslip_adiabatic, noslip_isothermal, slip };

// Views of one batch: the node values, the cells' expanded state and flags.
struct node_view_t {
  zone_field_t out[NODE_VALUES];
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
    const zone_field_t* x = pack->cell + ZONE_SLOT_EXPANDED;
    node_view_t v{};
    for (int k = 0; k < NODE_VALUES; ++k) v.out[k] = pack->node[k];
    v.r = pack->cell[ZONE_SLOT_Q];
    v.p = x[MF_X_P], v.T = x[MF_X_T], v.u = x[MF_X_U], v.v = x[MF_X_V], v.w = x[MF_X_W];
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
    for (const zone_field_t& f : out)
      if (!f) return false;
    return r && p && T && u && v && w;
  }
  double weight(std::uint32_t c, const double* xn) const
  {
    const double* xc = centroid.of(c) + ZONE_CELL_X;
    return 1.0 / std::sqrt((xn[0] - xc[0]) * (xn[0] - xc[0]) + (xn[1] - xc[1]) * (xn[1] - xc[1]) +
                           (xn[2] - xc[2]) * (xn[2] - xc[2]));
  }
};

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

void grid_velocity(const zone_worker_t* wk, const double* x, double* vg)
{
  vg[0] = vg[1] = vg[2] = 0.0;
  if (g_moving_grid && wk->cluster) movement_grid_velocity(x, &wk->cluster->movement, vg);
}

template <node_kind Kind>
success_t node_batch(zone_worker_t* wk, std::uint32_t first, std::uint32_t count)
{
  const node_view_t nv = node_view_t::of(wk);
  const eos_t* eos = wk->eos;
  if (!nv.complete() || !eos) return 0;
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
      if constexpr (Kind == node_kind::noslip_adiabatic || Kind == node_kind::noslip_isothermal) {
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
          const double tangential[3] = {d[0] - dn * n3[0] + vg[0], d[1] - dn * n3[1] + vg[1], d[2] - dn * n3[2] + vg[2]};
          s.add(wt, nv.r[i], nv.p[i], nv.T[i], tangential);
        } else {
          s.add(wt, nv.r[c], nv.p[c], nv.T[c], vel);
        }
      } else {
        s.add(wt, nv.r[c], nv.p[c], nv.T[c], vel);
      }
    }
    const double inv = 1.0 / s.w;
    if constexpr (Kind == node_kind::noslip_adiabatic || Kind == node_kind::noslip_isothermal) {
      const double p = s.p * inv;
      double T = s.T * inv;
      if constexpr (Kind == node_kind::noslip_isothermal) {
        if (s.wall_count > 0) T = s.wall_T / s.wall_count;
      }
      nv.out[NODE_P][n] = p;
      nv.out[NODE_T][n] = T;
      nv.out[NODE_R][n] = eos->r(eos, p, T);
      nv.out[NODE_U][n] = vg[0], nv.out[NODE_V][n] = vg[1], nv.out[NODE_W][n] = vg[2];
    } else {
      const double r = s.r * inv, p = s.p * inv;
      nv.out[NODE_R][n] = r;
      nv.out[NODE_P][n] = p;
      nv.out[NODE_T][n] = eos->T(eos, r, p);
      nv.out[NODE_U][n] = s.v[0] * inv, nv.out[NODE_V][n] = s.v[1] * inv, nv.out[NODE_W][n] = s.v[2] * inv;
    }
  }
  return 1;
}

}  // namespace

success_t sys_mf_node_interior(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<node_kind::interior>(w, first, count);
}
success_t sys_mf_node_noslip_adiabatic(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<node_kind::noslip_adiabatic>(w, first, count);
}
success_t sys_mf_node_noslip_isothermal(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<node_kind::noslip_isothermal>(w, first, count);
}
success_t sys_mf_node_slip(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<node_kind::slip>(w, first, count);
}

zone_kernel_f sys_uns_compressible_fluid_mean_flow_node_pack_(zone_worker_t*, std::uint32_t flags)
{
  if ((flags & BCF_NOSLIP) && (flags & BCF_T_GIVEN)) return sys_mf_node_noslip_isothermal;
  if (flags & BCF_NOSLIP) return sys_mf_node_noslip_adiabatic;
  if (flags & (BCF_IMPERMEABLE | BCF_SYMMETRY)) return sys_mf_node_slip;
  return sys_mf_node_interior;
}
