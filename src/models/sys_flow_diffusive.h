#pragma once
// What the laminar diffusive face fluxes of the five-equation flow systems
// share: per batch the views of the cells' velocity and temperature (and
// their stored gradients, or the node values and diamond weights), the face
// gradients of u, v, w and T by one of three constructions (d the vector
// between the cell centres, x_1 - x_0):
//   thin layer    grad phi = n (phi_1 - phi_0) / max(|n . d|, 0.1 |d|)
//   Hasselbacher  the mean of the two cell gradients with its component
//                 along d replaced by (phi_1 - phi_0) / |d|
//   diamond       Green-Gauss over the two tetrahedra fans joining the
//                 face's edges to the two centres, with the node values
// and the flux F = (0, tau n, u_f . tau n + lambda grad T . n) of
// flux/flx_mf_diff.h per unit area along the stored normal. The gas's
// FaceValues give the face's means, viscosity and conductivity:
// face_values(view, face, cell_0, cell_1) -> flx_mf_diff_face_t.
#include <cstdint>

#include "flux/flx_mf_diff.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "numerics/geom_face_gradient.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_slots.h"
#include "zone/zone_stack.h"

namespace flow_diff {

// The variables of the face gradients, in the order the flux takes them.
enum diff_variable_e : int { DIFF_U = 0, DIFF_V, DIFF_W, DIFF_T, DIFF_VARIABLES };

inline constexpr std::uint32_t kDiffValues[DIFF_VARIABLES] = {ZONE_SLOT_U, ZONE_SLOT_V, ZONE_SLOT_W, ZONE_SLOT_T};
inline constexpr std::uint32_t kDiffNodes[DIFF_VARIABLES] = {ZONE_NODE_U, ZONE_NODE_V, ZONE_NODE_W, ZONE_NODE_T};
inline constexpr std::uint32_t kDiffGradients[DIFF_VARIABLES] = {ZONE_SLOT_GRAD_U, ZONE_SLOT_GRAD_V, ZONE_SLOT_GRAD_W,
                                                                 ZONE_SLOT_GRAD_T};

enum class face_gradient_e { thin_layer, hasselbacher, diamond };

// What every diffusive batch reads, taken once per batch.
struct diff_view_t {
  zone_set_view_t q;
  zone_field_t p, T, value[DIFF_VARIABLES];
  zone_cell_geometry_t cells;
  zone_face_geometry_t faces;
  const std::uint32_t* __restrict__ cell_0;
  const std::uint32_t* __restrict__ cell_1;
  const eos_t* eos;
  const molecular_t* molecular;
  flx_axis_mask_t mask;
  phys_hoop_f hoop;

  static diff_view_t of(const zone_worker_t* w)
  {
    diff_view_t v{};
    v.q = zone_set_view(w, ZONE_SET_Q);
    v.p = w->pack->cell[ZONE_SLOT_P];
    v.T = w->pack->cell[ZONE_SLOT_T];
    for (int k = 0; k < DIFF_VARIABLES; ++k) v.value[k] = w->pack->cell[kDiffValues[k]];
    v.cells = zone_cell_geometry(w->zone);
    v.faces = zone_face_geometry(w->zone);
    v.cell_0 = w->pack->face_cell_0;
    v.cell_1 = w->pack->face_cell_1;
    v.eos = w->eos;
    v.molecular = w->molecular;
    v.mask = flx_axis_mask();
    v.hoop = w->system->model.phys.hoop;
    return v;
  }
  bool complete() const
  {
    for (const zone_field_t& f : value)
      if (!f) return false;
    return q && p && T && eos && molecular;
  }
};

// The cell gradients of u, v, w and T (Hasselbacher).
struct cell_gradient_view_t {
  zone_field_t g[DIFF_VARIABLES][3];
  static cell_gradient_view_t of(const zone_pack_record_t* pack)
  {
    cell_gradient_view_t v{};
    for (int k = 0; k < DIFF_VARIABLES; ++k)
      for (int d = 0; d < 3; ++d) v.g[k][d] = pack->cell[kDiffGradients[k] + static_cast<std::uint32_t>(d)];
    return v;
  }
  bool complete() const
  {
    for (const auto& row : g)
      for (const zone_field_t& f : row)
        if (!f) return false;
    return true;
  }
  void load(std::uint32_t c, double out[DIFF_VARIABLES][3]) const
  {
    for (int k = 0; k < DIFF_VARIABLES; ++k)
      for (int d = 0; d < 3; ++d) out[k][d] = g[k][d][c];
  }
};

// The node values and diamond weights of a zone (diamond).
struct diamond_view_t {
  geom_values_t cell[DIFF_VARIABLES];
  geom_values_t node[DIFF_VARIABLES];
  const std::uint32_t* list;
  const std::uint32_t* offset;
  const face_edge_weight_t* weights;
  static diamond_view_t of(const zone_worker_t* w)
  {
    diamond_view_t v{};
    for (int k = 0; k < DIFF_VARIABLES; ++k) {
      const zone_field_t& c = w->pack->cell[kDiffValues[k]];
      const zone_field_t& n = w->pack->node[kDiffNodes[k]];
      v.cell[k] = {c.base, c.stride};
      v.node[k] = {n.base, n.stride};
    }
    v.list = w->zone->face_node_list;
    v.offset = w->pack->face_node_offset;
    v.weights = static_cast<const face_edge_weight_t*>(w->zone->diamond.data);
    return v;
  }
  bool complete() const
  {
    for (int k = 0; k < DIFF_VARIABLES; ++k)
      if (!cell[k].base || !node[k].base) return false;
    return list && offset && weights;
  }
  geom_diamond_face_t face(std::uint32_t f) const
  {
    const std::uint32_t first = offset[f];
    static_assert(sizeof(face_edge_weight_t) == 6 * sizeof(double));
    return {list + first, offset[f + 1] - first, reinterpret_cast<const double*>(weights + first), 6};
  }
};

// The face gradients of the variables [from, DIFF_VARIABLES) by the method.
template <face_gradient_e Method>
void face_gradients(const diff_view_t& v, const cell_gradient_view_t& cg, const diamond_view_t& dv, std::uint32_t f,
                    int from, double grad[DIFF_VARIABLES][3])
{
  const std::uint32_t a = v.cell_0[f], b = v.cell_1[f];
  const double* n = v.faces.of(f) + ZONE_FACE_NX;
  const double* xa = v.cells.of(a) + ZONE_CELL_X;
  const double* xb = v.cells.of(b) + ZONE_CELL_X;
  const double d[3] = {xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]};
  const std::uint32_t m = static_cast<std::uint32_t>(DIFF_VARIABLES - from);
  double* g[DIFF_VARIABLES] = {grad[from], nullptr, nullptr, nullptr};
  for (std::uint32_t k = 1; k < m; ++k) g[k] = grad[from + static_cast<int>(k)];
  if constexpr (Method == face_gradient_e::diamond) {
    if (m == DIFF_VARIABLES)
      geom_face_diamond_gradient_of<DIFF_VARIABLES>(dv.face(f), a, b, dv.cell, dv.node, g);
    else
      geom_face_diamond_gradient(dv.face(f), a, b, dv.cell + from, dv.node + from, m, g);
  } else {
    double s[DIFF_VARIABLES];
    for (std::uint32_t k = 0; k < m; ++k) s[k] = v.value[from + k][b] - v.value[from + k][a];
    if constexpr (Method == face_gradient_e::thin_layer) {
      geom_face_normal_scaled(n, d, m, s, g);
    } else {
      double ga[DIFF_VARIABLES][3], gb[DIFF_VARIABLES][3];
      cg.load(a, ga);
      cg.load(b, gb);
      const double* pa[DIFF_VARIABLES] = {ga[from], nullptr, nullptr, nullptr};
      const double* pb[DIFF_VARIABLES] = {gb[from], nullptr, nullptr, nullptr};
      for (std::uint32_t k = 1; k < m; ++k) {
        pa[k] = ga[from + static_cast<int>(k)];
        pb[k] = gb[from + static_cast<int>(k)];
      }
      geom_plane_project_midpoints(d, m, s, pa, pb, g);
    }
  }
}

// Whether the method's inputs are there.
template <face_gradient_e Method>
bool method_complete(const cell_gradient_view_t& cg, const diamond_view_t& dv)
{
  if constexpr (Method == face_gradient_e::hasselbacher) return cg.complete();
  if constexpr (Method == face_gradient_e::diamond) return dv.complete();
  return true;
}

// The diffusive fluxes of a batch of faces; the caller has checked what its
// FaceValues read besides the views.
template <face_gradient_e Method, class FaceValues>
success_t face_diff(zone_worker_t* w, std::uint32_t first, std::uint32_t count, const FaceValues& face_values)
{
  const diff_view_t v = diff_view_t::of(w);
  const cell_gradient_view_t cg = cell_gradient_view_t::of(w->pack);
  const diamond_view_t dv = diamond_view_t::of(w);
  if (!v.complete() || !w->out_cell || !method_complete<Method>(cg, dv)) return 0;
  double* __restrict__ out = w->out_cell;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const std::uint32_t a = v.cell_0[f], b = v.cell_1[f];
    double grad[DIFF_VARIABLES][3];
    face_gradients<Method>(v, cg, dv, f, DIFF_U, grad);
    const flx_mf_diff_face_t face = face_values(v, f, a, b);
    flx_mf_diff(face, grad[DIFF_U], grad[DIFF_V], grad[DIFF_W], grad[DIFF_T], v.faces.of(f) + ZONE_FACE_NX, v.mask,
                out + 5 * static_cast<std::size_t>(f - first));
  }
  return 1;
}

// The method a face takes: the selector's, or the thin layer on faces whose
// centres are misplaced (the skewed bit) and, for the Hasselbacher method,
// on boundary faces.
inline face_gradient_e method_of(std::uint64_t flags, face_gradient_e method)
{
  const bool skewed = (flags & FACE_FLAG_SKEWED) != 0;
  const bool boundary = (flags & FACE_FLAG_BOUNDARY) != 0;
  if (skewed || (method == face_gradient_e::hasselbacher && boundary)) return face_gradient_e::thin_layer;
  return method;
}

// The kernels of one viscous model by face-gradient method.
struct method_kernels_t {
  zone_kernel_f thin_layer, hasselbacher, diamond;
};

// The selection rules of a face: no kernel on a 2d or axis face, else the
// kernel of the method the face takes.
inline zone_kernel_f select_by_method(std::uint64_t flags, face_gradient_e method, const method_kernels_t& k)
{
  if (flags & BCF_2D_AXIS) return ZONE_KERNEL_NONE;
  switch (method_of(flags, method)) {
    case face_gradient_e::hasselbacher: return k.hasselbacher;
    case face_gradient_e::diamond: return k.diamond;
    case face_gradient_e::thin_layer: break;
  }
  return k.thin_layer;
}

}  // namespace flow_diff
