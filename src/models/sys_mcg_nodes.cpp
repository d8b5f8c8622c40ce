/*
 * Averages cell states onto grid nodes, one batch of nodes at a time. The selector picks one of
 * three kernels from the node's merged boundary bits, and all three are the same template,
 * differing in how they treat ghosts. For each node the template clears its sums, walks the
 * surrounding cells, divides by the summed weights, lets no-slip walls override the result and
 * then writes the node arrays. A view collected once per batch holds the arrays it reads and
 * writes, and it must be complete before the first node is touched.
 */
#include "models/sys_mcg_nodes.h"

#include <cmath>

#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "models/sys_mcg_view.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_node_weights.h"

namespace {

enum class node_kind { interior, slip, noslip };

// What one batch reads and writes.
struct node_view_t {
  mcg_view_t v;
  // Filled from consecutive node slots starting at MCG_NODE_R, so the order here has to follow the
  // slot order; the final writes index it by the same slot constants.
  zone_field_t out[6];             // r, p, T, u, v, w
  const zone_field_t* out_species;  // r_s
  const flag_word_t* flags;
  const uns_cell_t* cells;
  const std::uint32_t* node_cell;
  const std::uint32_t* node_cell_offset;
  const double* weights;  // per node_cell entry (zone/zone_node_weights.h); null without the current geometry's
  const std::uint32_t* cell_face;
  const std::uint32_t* cell_face_offset;
  zone_face_geometry_t faces;
  const std::uint32_t* cell_0;
  const std::uint32_t* cell_1;

  static node_view_t of(const zone_worker_t* wk)
  {
    const zone_t* zone = wk->zone;
    node_view_t nv{};
    nv.v = mcg_view_t::of(wk);
    for (std::uint32_t k = 0; k < 6; ++k) nv.out[k] = wk->pack->node[MCG_NODE_R + k];
    nv.out_species = wk->pack->node + MCG_NODE_SPECIES;
    nv.flags = static_cast<const flag_word_t*>(zone->cell_flags.data);
    nv.cells = zone->grid.uns.cell.data;
    nv.node_cell = zone->grid.uns.node_cell.data;
    nv.node_cell_offset = zone->grid.uns.node_cell.offset;
    nv.weights = zone_node_weights(zone);
    nv.cell_face = zone->grid.uns.cell_face.data;
    nv.cell_face_offset = zone->grid.uns.cell_face.offset;
    nv.faces = zone_face_geometry(zone);
    nv.cell_0 = wk->pack->face_cell_0;
    nv.cell_1 = wk->pack->face_cell_1;
    return nv;
  }
  // The cell view is tested first because the species loop depends on its ns. The weights are left
  // out here, since their absence is reported with a log message of its own.
  bool complete() const
  {
    if (!v) return false;
    for (const zone_field_t& f : out)
      if (!f) return false;
    for (std::uint32_t s = 0; s < v.ns; ++s)
      if (!out_species[s]) return false;
    return true;
  }
};

// Weighted sums of one node, and the plain sums of the prescribed walls.
struct sums_t {
  double w = 0.0, p = 0.0, T = 0.0, u[3] = {0.0, 0.0, 0.0};
  // This and wall_Y point into scratch shared by the whole batch, so the caller must zero them for
  // each node; the other sums reset when the struct is constructed.
  double* rs;         // ns weighted partial densities
  double wall_T = 0.0;
  int walls_T = 0;
  double* wall_Y;     // ns prescribed mass fractions
  int walls_Y = 0;

  // The velocity comes separately from the cell index so that a slip ghost can add its interior
  // cell's p, T and partial densities with a modified velocity.
  void add(const node_view_t& nv, std::uint32_t c, double wt, const double* vel)
  {
    w += wt;
    p += wt * nv.v.x[MCG_X_P][c];
    T += wt * nv.v.x[MCG_X_T][c];
    for (int d = 0; d < 3; ++d) u[d] += wt * vel[d];
    const double* q = nv.v.q.of(c) + MCG_Q_SPECIES;
    for (std::uint32_t s = 0; s < nv.v.ns; ++s) rs[s] += wt * q[s];
  }
};

// The result is zero on a fixed grid, so callers can subtract it or impose it without testing for
// motion.
void grid_velocity(const zone_worker_t* wk, const double* x, double* vg)
{
  vg[0] = vg[1] = vg[2] = 0.0;
  if (g_moving_grid && wk->cluster) movement_grid_velocity(x, &wk->cluster->movement, vg);
}

// A no-slip ghost's prescriptions, into the plain sums.
void add_wall(const node_view_t& nv, std::uint32_t c, std::uint64_t f, sums_t* s)
{
  const bc_t* bc = bc_get(static_cast<std::uint32_t>(nv.cells[c].bc_index));
  if (!bc) return;
  // Temperature and composition are counted separately because a ghost may prescribe one without
  // the other; each mean is then divided by its own count.
  if (f & BCF_T_GIVEN) {
    s->wall_T += bc->param.T.value;
    ++s->walls_T;
  }
  if (f & BCF_SPECIES_GIVEN) {
    for (std::uint32_t k = 0; k < nv.v.ns; ++k) s->wall_Y[k] += bc->param.Y[k];
    ++s->walls_Y;
  }
}

// The contribution of an impermeable or symmetry ghost c: its interior
// cell's state with the normal velocity relative to the grid removed.
void add_slip(const node_view_t& nv, std::uint32_t c, double wt, const double* vg, sums_t* s)
{
  const std::uint32_t face = nv.cell_face[nv.cell_face_offset[c]];
  // The interior cell is whichever side of the ghost's first listed face is not the ghost itself.
  const std::uint32_t i = nv.cell_0[face] == c ? nv.cell_1[face] : nv.cell_0[face];
  const double* n = nv.faces.of(face) + ZONE_FACE_NX;
  const double d[3] = {nv.v.x[MCG_X_U][i] - vg[0], nv.v.x[MCG_X_V][i] - vg[1], nv.v.x[MCG_X_W][i] - vg[2]};
  // The normal's sign does not matter, as it enters twice in dn * n. With n = (0, 1, 0), u = (10,
  // 3, 0) and a grid velocity of (0, 1, 0), dn is 2 and the result (10, 1, 0): the normal part
  // becomes the grid's and the tangential part is kept.
  const double dn = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
  const double tangential[3] = {nv.v.x[MCG_X_U][i] - dn * n[0], nv.v.x[MCG_X_V][i] - dn * n[1],
                                nv.v.x[MCG_X_W][i] - dn * n[2]};
  s->add(nv, i, wt, tangential);
}

template <node_kind Kind>
success_t node_batch(zone_worker_t* wk, std::uint32_t first, std::uint32_t count)
{
  const node_view_t nv = node_view_t::of(wk);
  if (!nv.complete()) return 0;
  if (!nv.weights) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  const std::uint32_t ns = nv.v.ns;
  mcg_scratch_t rs(ns), wall_Y(ns);
  for (std::uint32_t n = first; n < first + count; ++n) {
    const double* xn = zone_node_xyz(wk->zone, n);
    const uns_run_t run = uns_run_of(nv.node_cell_offset, n);
    double vg[3];
    grid_velocity(wk, xn, vg);
    for (std::uint32_t s = 0; s < ns; ++s) rs[s] = wall_Y[s] = 0.0;
    sums_t sum;
    sum.rs = rs.data();
    sum.wall_Y = wall_Y.data();
    for (std::uint32_t k = 0; k < run.count; ++k) {
      const std::uint32_t c = nv.node_cell[run.first + k];
      const std::uint64_t f = nv.flags[c].flags;
      if (f & BCF_2D_AXIS) continue;
      const double wt = nv.weights[run.first + k];
      const double vel[3] = {nv.v.x[MCG_X_U][c], nv.v.x[MCG_X_V][c], nv.v.x[MCG_X_W][c]};
      if constexpr (Kind == node_kind::noslip) {
        // Tested before the impermeable and symmetry bits, so a ghost carrying several of them
        // still delivers its prescriptions. It adds nothing to the weighted sums.
        if (f & BCF_NOSLIP) {
          add_wall(nv, c, f, &sum);
          continue;
        }
        if (f & (BCF_IMPERMEABLE | BCF_SYMMETRY)) continue;
      } else if constexpr (Kind == node_kind::slip) {
        if (f & (BCF_IMPERMEABLE | BCF_SYMMETRY)) {
          add_slip(nv, c, wt, vg, &sum);
          continue;
        }
      }
      // Reached by fluid cells and by ghosts that no test above has taken; these count with their
      // own stored state.
      sum.add(nv, c, wt, vel);
    }
    // The weights are not normalised beforehand: weights 2 and 1 on pressures 100 and 130 sum to
    // 330, and dividing by 3 gives 110.
    const double inv = 1.0 / sum.w;
    const double p = sum.p * inv;
    double T = sum.T * inv;
    double r = 0.0;
    // Scales the partial densities in place while summing them, so r is the sum of exactly the
    // values written out.
    for (std::uint32_t s = 0; s < ns; ++s) r += (rs[s] *= inv);
    const double* u = sum.u;
    double velocity[3] = {u[0] * inv, u[1] * inv, u[2] * inv};
    if constexpr (Kind == node_kind::noslip) {
      for (int d = 0; d < 3; ++d) velocity[d] = vg[d];
      // T has to be settled before the density below uses it. Ghosts prescribing 300 and 320 give
      // 310, whatever their distances.
      if (sum.walls_T > 0) T = sum.wall_T / sum.walls_T;
      if (sum.walls_Y > 0) {
        for (std::uint32_t s = 0; s < ns; ++s) wall_Y[s] /= sum.walls_Y;
        // Needs the averaged wall_Y and the final T, while p remains the fluid cells' mean.
        // Density and partial densities are rebuilt together so that they still add up.
        r = p / (mcg_gas_constant(nv.v.gas, wall_Y.data()) * T);
        for (std::uint32_t s = 0; s < ns; ++s) rs[s] = r * wall_Y[s];
      }
    }
    nv.out[MCG_NODE_R][n] = r;
    nv.out[MCG_NODE_P][n] = p;
    nv.out[MCG_NODE_T][n] = T;
    for (int d = 0; d < 3; ++d) nv.out[MCG_NODE_U + d][n] = velocity[d];
    for (std::uint32_t s = 0; s < ns; ++s) nv.out_species[s][n] = rs[s];
  }
  return 1;
}

}  // namespace

success_t sys_mcg_node_interior(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<node_kind::interior>(w, first, count);
}
success_t sys_mcg_node_slip(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<node_kind::slip>(w, first, count);
}
// One kernel serves the four no-slip rules: the prescriptions come from the
// no-slip ghosts that carry them, whatever bits the node merged.
success_t sys_mcg_node_noslip(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<node_kind::noslip>(w, first, count);
}

// Every node kernel reads the expanded values of the cells around the node.
zone_kernel_f sys_uns_compressible_fluid_mcg_packed_node_(zone_worker_t* w, std::uint32_t flags)
{
  // No-slip takes precedence: a node where a no-slip wall meets a symmetry plane gets the no-slip
  // kernel.
  if (!(flags & BCF_NOSLIP))
    return zone_choose_windowed(w, (flags & (BCF_IMPERMEABLE | BCF_SYMMETRY)) ? sys_mcg_node_slip
                                                                              : sys_mcg_node_interior);
  return zone_choose_windowed(w, sys_mcg_node_noslip);
}
