// The face kernels of the Spalart-Allmaras system: the face values of nu~,
// the face eddy viscosity and conductivity, the convective and diffusive
// fluxes of rho nu~, their face Jacobians, the pinning of wall-function
// cells, and their selectors.
#include <cmath>
#include <initializer_list>

#include "core/global_settings.h"
#include "flux/flx_mf_state.h"
#include "flux/flx_trb_conv.h"
#include "flux/flx_trb_kw.h"
#include "flux/flx_trb_sa.h"
#include "gas/eos.h"
#include "numerics/geom_face_gradient.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "turbulence/trb_sa.h"
#include "turbulence/trb_sa_kernels.h"
#include "zone/zone_stack.h"

namespace {

// ---- face states -----------------------------------------------------------------------

struct side_view_t {
  // left and right come from the pack's cell table but are indexed by face, while nu and phi are
  // indexed by cell. Mixing the two indices would read unrelated entries.
  zone_field_t nu, left, right, phi;
  zone_field_t grad[3];
  zone_cell_geometry_t cells;
  zone_face_geometry_t faces;
  const std::uint32_t* cell_0;
  const std::uint32_t* cell_1;
  // Gathers the fields once per batch. The three gradient components sit in consecutive slots from
  // ZONE_SLOT_GRAD_NU, so x, y and z are reached by adding 0, 1 and 2.
  static side_view_t of(const zone_worker_t* w)
  {
    const zone_field_t* c = w->pack->cell;
    return {c[ZONE_SLOT_NU],
            c[ZONE_SLOT_FACE_NU_LEFT],
            c[ZONE_SLOT_FACE_NU_RIGHT],
            c[ZONE_SLOT_TRB_LIMITER_NU],
            {c[ZONE_SLOT_GRAD_NU], c[ZONE_SLOT_GRAD_NU + 1], c[ZONE_SLOT_GRAD_NU + 2]},
            zone_cell_geometry(w->zone),
            zone_face_geometry(w->zone),
            w->pack->face_cell_0,
            w->pack->face_cell_1};
  }
  // First order needs nu~ and the two face slots. The limiter and gradients are asked for only at
  // second order, where reconstructed() reads them without a test of its own.
  bool complete(bool second) const { return nu && left && right && (!second || (phi && grad[0] && grad[1] && grad[2])); }
  // nu~ of cell c reconstructed to the centroid of face f, floored.
  double reconstructed(std::uint32_t c, std::uint32_t f) const
  {
    const double* xc = cells.of(c) + ZONE_CELL_X;
    const double* xf = faces.of(f) + ZONE_FACE_X;
    // With nu~ = 2, a limiter of 0.5 and a gradient step of 0.4 from centroid to face, the result
    // is 2.2. A packed ghost with zero gradient and limiter 1 returns its own value, subject to
    // the floor.
    const double v = nu[c] + phi[c] * (grad[0][c] * (xf[0] - xc[0]) + grad[1][c] * (xf[1] - xc[1]) +
                                       grad[2][c] * (xf[2] - xc[2]));
    return v < TRB_SA_FACE_FLOOR ? TRB_SA_FACE_FLOOR : v;  // a value that is not a number stays
  }
};

// Writes the states on both sides of each face: left from the face's first cell and right from its
// second. The first-order form copies cell values as they are, without the floor that
// reconstruction applies.
template <bool Second>
success_t face_states(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const side_view_t v = side_view_t::of(w);
  if (!v.complete(Second)) return 0;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const std::uint32_t a = v.cell_0[f], b = v.cell_1[f];
    v.left[f] = Second ? v.reconstructed(a, f) : v.nu[a];
    v.right[f] = Second ? v.reconstructed(b, f) : v.nu[b];
  }
  return 1;
}

}  // namespace

success_t sys_uns_compressible_fluid_trb_dnu_face_states_first_order(zone_worker_t* w, std::uint32_t first,
                                                                    std::uint32_t count)
{
  return face_states<false>(w, first, count);
}
success_t sys_uns_compressible_fluid_trb_dnu_face_states(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_states<true>(w, first, count);
}

// ---- face eddy viscosity -------------------------------------------------------------------

success_t sys_uns_compressible_fluid_trb_dnu_expand_face(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  // Cell fields and face fields share this table; rho, p, T and nu~ are read by cell index, while
  // the two FACE slots are written by face index.
  const zone_field_t* c = w->pack->cell;
  const zone_field_t rho = c[ZONE_SLOT_R], p = c[ZONE_SLOT_P], T = c[ZONE_SLOT_T], nu = c[ZONE_SLOT_NU];
  const zone_field_t mu_t = c[ZONE_SLOT_FACE_MU_T], k_t = c[ZONE_SLOT_FACE_K_T];
  const eos_t* eos = w->eos;
  if (!rho || !p || !T || !nu || !mu_t || !k_t || !eos) return 0;
  const std::uint32_t* c0 = w->pack->face_cell_0;
  const std::uint32_t* c1 = w->pack->face_cell_1;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const std::uint32_t a = c0[f], b = c1[f];
    const double rho_f = 0.5 * (rho[a] + rho[b]);
    // The law is applied to face averages instead of averaging the cells' mu_t. Densities of 1.0
    // and 1.2 enter as 1.1, nu~ is averaged in the same way, and the laminar viscosity comes from
    // the flow system's own face value.
    const double m = trb_sa_eddy_viscosity(rho_f, 0.5 * (nu[a] + nu[b]), flx_mf_face_viscosity(w, a, b, f));
    mu_t[f] = m;
    // The heat capacity is evaluated at the averaged density, pressure and temperature, and the
    // conductivity then follows from it and the mu_t just found, so the two face slots stay
    // consistent with each other.
    k_t[f] = trb_sa_conductivity(eos->cp_fn(eos, rho_f, 0.5 * (p[a] + p[b]), 0.5 * (T[a] + T[b])), m);
  }
  return 1;
}

// On a no-slip face both turbulent coefficients are zero, whatever the cells beside it hold. The
// equation of state and the cell fields are not needed here.
success_t sys_uns_compressible_fluid_trb_dnu_expand_face_noslip(zone_worker_t* w, std::uint32_t first,
                                                               std::uint32_t count)
{
  const zone_field_t mu_t = w->pack->cell[ZONE_SLOT_FACE_MU_T], k_t = w->pack->cell[ZONE_SLOT_FACE_K_T];
  if (!mu_t || !k_t) return 0;
  for (std::uint32_t f = first; f < first + count; ++f) mu_t[f] = k_t[f] = 0.0;
  return 1;
}

// ---- convective fluxes ----------------------------------------------------------------------

namespace {

using conv_flux_f = void (*)(zone_worker_t*, std::uint32_t, const double*, double*);

// The common loop of the convective kernels. The flux routine is a template argument, so each
// wrapper below differs only in the scheme it names.
template <conv_flux_f Flux>
success_t conv(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  double* out = w->out_cell;
  if (!out) return 0;
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  // The normal is passed in the stored orientation of the face, and the flux goes to the face's
  // position in the batch: with first = 40, face 42 writes out + 2.
  for (std::uint32_t f = first; f < first + count; ++f) Flux(w, f, g.of(f) + ZONE_FACE_NX, out + (f - first));
  return 1;
}

}  // namespace

// Walls still run a kernel with a zero flux routine, in contrast to faces for which the selector
// returns no kernel.
success_t sys_uns_flx_trb_dnu_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv<flx_trb_dnu_conv_zero>(w, first, count);
}
success_t sys_uns_flx_trb_dnu_conv_hllc_roe(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv<flx_trb_dnu_conv_hllc_roe>(w, first, count);
}
success_t sys_uns_flx_trb_dnu_conv_hllc_roe_preconditioned(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv<flx_trb_dnu_conv_hllc_roe_preconditioned>(w, first, count);
}
success_t sys_uns_flx_trb_dnu_conv_hllc_davis(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv<flx_trb_dnu_conv_hllc_davis>(w, first, count);
}
success_t sys_uns_flx_trb_dnu_conv_hllc_davis_preconditioned(zone_worker_t* w, std::uint32_t first,
                                                             std::uint32_t count)
{
  return conv<flx_trb_dnu_conv_hllc_davis_preconditioned>(w, first, count);
}
success_t sys_uns_flx_trb_dnu_conv_ausm(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv<flx_trb_dnu_conv_ausm>(w, first, count);
}
// The dof forms are the ones the selector returns for moving faces. They share the loop and the
// output layout of the fixed forms.
success_t sys_uns_dof_flx_trb_dnu_conv_hllc_roe(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv<flx_trb_dnu_conv_hllc_roe_dof>(w, first, count);
}
success_t sys_uns_dof_flx_trb_dnu_conv_hllc_davis(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv<flx_trb_dnu_conv_hllc_davis_dof>(w, first, count);
}
success_t sys_uns_dof_flx_trb_dnu_conv_ausm(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv<flx_trb_dnu_conv_ausm_dof>(w, first, count);
}

// ---- diffusive fluxes ------------------------------------------------------------------------

namespace {

// The order is part of the kernel table in diff_jacobian_of(), which uses the numeric value as its
// column. Inserting or moving an entry requires the same change in that table.
enum class method_e { thin_layer, hasselbacher, diamond };

// The inputs of the diffusive fluxes and of their Jacobians, gathered once per batch. Which
// members may be null depends on the method, and complete() decides that before any face is
// visited.
struct diff_view_t {
  zone_field_t rho, nu, node_nu, wall_distance;
  zone_field_t grad[3];
  zone_cell_geometry_t cells;
  zone_face_geometry_t faces;
  const std::uint32_t* cell_0;
  const std::uint32_t* cell_1;
  const std::uint32_t* node_list;
  const std::uint32_t* node_offset;
  // The weights run parallel to node_list: the same offset finds a face's nodes and their weights.
  const face_edge_weight_t* weights;

  static diff_view_t of(const zone_worker_t* w)
  {
    const zone_field_t* c = w->pack->cell;
    return {c[ZONE_SLOT_R],
            c[ZONE_SLOT_NU],
            w->pack->node[ZONE_NODE_NU],
            c[ZONE_CELL_WALL_DISTANCE],
            {c[ZONE_SLOT_GRAD_NU], c[ZONE_SLOT_GRAD_NU + 1], c[ZONE_SLOT_GRAD_NU + 2]},
            zone_cell_geometry(w->zone),
            zone_face_geometry(w->zone),
            w->pack->face_cell_0,
            w->pack->face_cell_1,
            w->zone->face_node_list,
            w->pack->face_node_offset,
            static_cast<const face_edge_weight_t*>(w->zone->diamond.data)};
  }
  bool complete(method_e m) const
  {
    if (!rho || !nu) return false;
    // The diamond takes its gradient from cell and node values, so it needs the node means and
    // weights but not the cell gradients. The wall distance is left out of this test because
    // diff() has a substitute for it.
    if (m == method_e::diamond) return node_nu && node_list && node_offset && weights;
    return grad[0] && grad[1] && grad[2];  // the Jacobians' cell means read them too
  }
  // The plain average of the two cell gradients. It is the same whichever cell comes first, so the
  // Jacobians may call it with row and other from either side.
  void mean_gradient(std::uint32_t a, std::uint32_t b, double g[3]) const
  {
    for (int i = 0; i < 3; ++i) g[i] = 0.5 * (grad[i][a] + grad[i][b]);
  }
  // The face gradient of nu~ of face f (cells a, b of the stored orientation).
  template <method_e Method>
  void gradient(std::uint32_t f, std::uint32_t a, std::uint32_t b, double g[3]) const
  {
    double* out[1] = {g};
    if constexpr (Method == method_e::diamond) {
      // The nodes of a face lie between two successive offsets, so the offset array needs an entry
      // after the last face. Offsets 8 and 12 give four nodes starting at 8.
      const std::uint32_t k = node_offset[f];
      // The weight records are handed over as a flat run of doubles, so the layout of
      // face_edge_weight_t is part of this call and cannot be changed on its own.
      const geom_diamond_face_t df{node_list + k, node_offset[f + 1] - k, reinterpret_cast<const double*>(weights + k),
                                   6};
      // Cell and node values go in as a base and a stride, so the fields are read in place and
      // need not be contiguous.
      const geom_values_t cv{nu.base, nu.stride}, nv{node_nu.base, node_nu.stride};
      geom_face_diamond_gradient(df, a, b, &cv, &nv, 1, out);
      return;
    }
    const double* xa = cells.of(a) + ZONE_CELL_X;
    const double* xb = cells.of(b) + ZONE_CELL_X;
    const double d[3] = {xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]};
    // The difference runs from a to b, in the same sense as d. Swapping the cells in one but not
    // in the other would turn the gradient around.
    const double s = nu[b] - nu[a];
    if constexpr (Method == method_e::thin_layer) {
      // Thin layer: the gradient is built from the face normal and the difference between the two
      // cells alone. The cell gradients are not read, which is why this method serves as the
      // fallback for skewed faces.
      geom_face_normal_scaled(faces.of(f) + ZONE_FACE_NX, d, 1, &s, out);
    } else {
      const double ga[3] = {grad[0][a], grad[1][a], grad[2][a]};
      const double gb[3] = {grad[0][b], grad[1][b], grad[2][b]};
      const double* pa[1] = {ga};
      const double* pb[1] = {gb};
      // Hasselbacher: the gradients of both cells are combined with the difference between the
      // cell values along the line that joins them.
      geom_plane_project_midpoints(d, 1, &s, pa, pb, out);
    }
  }
};

// Builds the face gradient by the chosen method, then leaves the coefficient and the flux to one
// common routine. A change of method therefore alters the gradient only, not the rest of the flux.
template <method_e Method>
success_t diff(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const diff_view_t v = diff_view_t::of(w);
  double* out = w->out_cell;
  if (!out || !v.complete(Method)) return 0;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const std::uint32_t a = v.cell_0[f], b = v.cell_1[f];
    double g[3];
    v.gradient<Method>(f, a, b, g);
    const double* xa = v.cells.of(a) + ZONE_CELL_X;
    const double* xb = v.cells.of(b) + ZONE_CELL_X;
    const double d[3] = {xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]};
    // The face distance is the mean of the two cells, for example 0.02 and 0.04 give 0.03. Without
    // a wall distance field the routine receives 0, and the call does not fail.
    const double d_f = v.wall_distance ? 0.5 * (v.wall_distance[a] + v.wall_distance[b]) : 0.0;
    flx_trb_dnu_diff_coef(w, a, b, f, g, v.faces.of(f) + ZONE_FACE_NX, d_f, d, out + (f - first));
  }
  return 1;
}

}  // namespace

success_t sys_uns_flx_trb_dnu_diff_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return diff<method_e::thin_layer>(w, first, count);
}
success_t sys_uns_flx_trb_dnu_diff_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return diff<method_e::hasselbacher>(w, first, count);
}
success_t sys_uns_flx_trb_dnu_diff_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return diff<method_e::diamond>(w, first, count);
}

// ---- wall-function cells -----------------------------------------------------------------------

namespace {

// Own cells come first in the numbering, so one comparison separates them from the ghost and halo
// cells behind them.
bool own(const zone_worker_t* w, std::uint32_t c) { return c < w->zone->grid.uns.build.idx_last_own; }

// Clears the entry of both cells of every face, without an own-cell test, so the set must have
// room for the second cell of a boundary face too. It has a lasting effect only after the
// contributions to that set have been summed.
success_t zero_set(zone_worker_t* w, std::uint32_t first, std::uint32_t count, zone_set_e which)
{
  const zone_set_view_t s = zone_set_view(w, which);
  if (!s) return 0;
  for (std::uint32_t f = first; f < first + count; ++f) s.of(w->pack->face_cell_0[f])[0] = s.of(w->pack->face_cell_1[f])[0] = 0.0;
  return 1;
}

// The entries of the face's own cells in a mapped array of sub-system 0.
success_t zero_petsc(zone_worker_t* w, std::uint32_t first, std::uint32_t count, bool solution)
{
  const petsc_system_t& p = w->system->petsc_system[0];
  // The flag picks the solution array or the right-hand side. The array must be mapped when the
  // kernel runs; a null one fails the call.
  double* a = solution ? p.x_loc : p.b_loc;
  if (!a) return 0;
  const uns_cell_t* records = w->zone->grid.uns.cell.data;
  // Cells that are not own are passed over, as only own cells are written through their
  // petsc_local index. A cell touched by several wall-function faces is simply set to zero again.
  for (std::uint32_t f = first; f < first + count; ++f)
    for (const std::uint32_t c : {w->pack->face_cell_0[f], w->pack->face_cell_1[f]})
      if (own(w, c)) a[records[c].petsc_local] = 0.0;
  return 1;
}

}  // namespace

// A zero right-hand side takes away what drives a change of rho nu~ in the cells beside a
// wall-function face.
success_t sys_uns_trb_dnu_face_wf_zero_rhs(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return zero_set(w, first, count, ZONE_SET_RHS);
}
success_t sys_uns_trb_dnu_face_wf_zero_rhs_petsc(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return zero_petsc(w, first, count, false);
}
// Clears the increment itself, so that whatever the solve has left there is not added to these
// cells. It must run after the solve and before the update.
success_t sys_uns_trb_dnu_face_wf_zero_dq(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return zero_set(w, first, count, ZONE_SET_DQ);
}
success_t sys_uns_trb_dnu_face_wf_zero_dq_petsc(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return zero_petsc(w, first, count, true);
}

double sys_uns_trb_dnu_face_inverse_distance(const double p[3], const double n[3], const double a[3],
                                             const double b[3])
{
  return trb_sa_face_inverse_distance(p, n, a, b);
}

// ---- face Jacobians ----------------------------------------------------------------------------

namespace {

// The faces of a batch seen from the pass's side (w->face_scalar: +1 the
// face's first cell, -1 its second): body(face, row cell, other cell,
// oriented normal, row entry, other entry, transport speed); the outputs are
// zeroed by the pass.
template <class Body>
success_t for_sides(zone_worker_t* w, std::uint32_t first, std::uint32_t count, Body body)
{
  // A face_scalar of exactly 0 counts as the first side, since only a negative value turns the
  // face around.
  const double sigma = w->face_scalar < 0.0 ? -1.0 : 1.0;
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const std::uint32_t* cell_0 = w->pack->face_cell_0;
  const std::uint32_t* cell_1 = w->pack->face_cell_1;
  // All three outputs are required, even by kernels whose body writes just one of them, because
  // their addresses are formed for every face.
  if (!w->out_cell_0 || !w->out_cell_1 || !w->out_cell) return 0;
  int ok = 1;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const double* nf = g.of(f) + ZONE_FACE_NX;
    // The normal is turned to point out of the row cell. For a face with cells 7 and 9 and normal
    // (1, 0, 0), the second side gives row 9, other 7 and normal (-1, 0, 0).
    const double n[3] = {sigma * nf[0], sigma * nf[1], sigma * nf[2]};
    const std::uint32_t row = sigma > 0.0 ? cell_0[f] : cell_1[f];
    const std::uint32_t other = sigma > 0.0 ? cell_1[f] : cell_0[f];
    const std::size_t at = std::size_t{f - first};
    // Set before the body runs, so that a Jacobian routine which gets the worker but no face index
    // can find the face there.
    w->face = f;
    // The body stands first in the expression so that it runs for each face even after a failure.
    // One failing face fails the batch, but the others are still filled.
    ok = body(f, row, other, n, w->out_cell_0 + at, w->out_cell_1 + at, w->out_cell + at) && ok;
  }
  return ok;
}

using one_block_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*);

// Writes the row cell's own block only. The other entry stays at the zero the pass has put there.
template <one_block_f Jacobian>
success_t conv_dig(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_sides(w, first, count,
                   [&](std::uint32_t, std::uint32_t row, std::uint32_t other, const double* n, double* dig, double*,
                       double*) { return Jacobian(w, row, other, n, dig); });
}

// The counterpart for the neighbour's block: same cells, same outward normal, but the result goes
// to the second output.
template <one_block_f Jacobian>
success_t conv_odg(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_sides(w, first, count,
                   [&](std::uint32_t, std::uint32_t row, std::uint32_t other, const double* n, double*, double* odg,
                       double*) { return Jacobian(w, row, other, n, odg); });
}

// Computes both blocks in one call and also hands the transport speed of the face to the pass. The
// speed has no argument of its own; it comes back through the worker.
template <jac_trb_dnu_pair_f Jacobian>
success_t conv_pair(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_sides(w, first, count,
                   [&](std::uint32_t, std::uint32_t row, std::uint32_t other, const double* n, double* dig,
                       double* odg, double* speed) {
                     // Cleared for each face, so that a routine which sets no speed yields 0 and
                     // not the speed of the face before.
                     w->face_speed = 0.0;
                     const success_t ok = Jacobian(w, row, other, n, dig, odg);
                     *speed = w->face_speed;
                     return ok;
                   });
}

// The diffusive Jacobians: the face gradient G of nu~ (the cells' mean, or
// the diamond's) and the distance factor (thin layer, or Hasselbacher's
// (D . n) / |D|^2).
enum class blocks_e { dig, odg, both, wall, wall_both };

// One body for all diffusive Jacobians. The method decides the gradient and the distance factor,
// and the blocks value decides which entries are written. The wall forms need no face gradient and
// write the row cell's block alone.
template <method_e Method, blocks_e Blocks>
success_t diff_jacobian(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const diff_view_t v = diff_view_t::of(w);
  // Thin layer is checked like Hasselbacher because the cells' mean gradient is used by both here.
  if (!v.complete(Method == method_e::diamond ? method_e::diamond : method_e::hasselbacher)) return 0;
  return for_sides(w, first, count,
                   [&](std::uint32_t f, std::uint32_t row, std::uint32_t other, const double* n, double* dig,
                       double* odg, double*) {
                     const double* xr = v.cells.of(row) + ZONE_CELL_X;
                     const double* xo = v.cells.of(other) + ZONE_CELL_X;
                     // The diamond shares the thin-layer factor, so its Jacobian differs from that
                     // of the thin layer only in the gradient. Both weights take the outward
                     // normal with the row cell first, so they follow the side being assembled.
                     const double factor = Method == method_e::hasselbacher
                                               ? jac_trb_hasselbacher_weight(n, xr, xo)
                                               : jac_trb_thin_layer_weight(n, v.faces.of(f) + ZONE_FACE_X, xr, xo);
                     // Both wall values take this path, so the neighbour's entry remains zero also
                     // for the combined form.
                     if constexpr (Blocks == blocks_e::wall || Blocks == blocks_e::wall_both) {
                       return jac_trb_dnu_diff_dig_wall(w, row, f, factor, dig);
                     } else {
                       // The gradient is a vector in space and is the same from either side, so
                       // the diamond may use the stored cell order. The orientation enters through
                       // n alone.
                       double G[3];
                       if constexpr (Method == method_e::diamond)
                         v.gradient<method_e::diamond>(f, v.cell_0[f], v.cell_1[f], G);
                       else
                         v.mean_gradient(row, other, G);
                       int ok = 1;
                       if constexpr (Blocks != blocks_e::odg) ok = jac_trb_dnu_diff_dig(w, row, other, f, n, G, factor, dig);
                       // The second block is computed even if the first has failed; the &&
                       // afterwards keeps the failure. For the odg form ok is still 1 at this
                       // point.
                       if constexpr (Blocks != blocks_e::dig)
                         ok = jac_trb_dnu_diff_odg(w, row, other, f, n, G, factor, odg) && ok;
                       return ok;
                     }
                   });
}

}  // namespace

// Turns a template instance into a plain function with the kernel signature, which the selectors
// can return. An instance with two template arguments has to be wrapped in parentheses, or the
// preprocessor would split it at the comma.
#define TRB_SA_KERNEL(name, body) \
  success_t name(zone_worker_t* w, std::uint32_t first, std::uint32_t count) { return body(w, first, count); }

// The two wall kernels further down both use the zero routine for the row block. The combined one
// does not write the neighbour's entry, which the pass has already zeroed.
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_dig_hllc_roe, conv_dig<jac_trb_dnu_conv_dig_hllc_roe>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_dig_hllc_roe_preconditioned, conv_dig<jac_trb_dnu_conv_dig_hllc_roe_preconditioned>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_dig_hllc_davis, conv_dig<jac_trb_dnu_conv_dig_hllc_davis>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_dig_hllc_davis_preconditioned,
              conv_dig<jac_trb_dnu_conv_dig_hllc_davis_preconditioned>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_odg_hllc_roe, conv_odg<jac_trb_dnu_conv_odg_hllc_roe>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_odg_hllc_roe_preconditioned, conv_odg<jac_trb_dnu_conv_odg_hllc_roe_preconditioned>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_odg_hllc_davis, conv_odg<jac_trb_dnu_conv_odg_hllc_davis>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_odg_hllc_davis_preconditioned,
              conv_odg<jac_trb_dnu_conv_odg_hllc_davis_preconditioned>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_dig_odg_hllc_roe, conv_pair<jac_trb_dnu_conv_dig_odg_hllc_roe>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_dig_odg_hllc_roe_preconditioned,
              conv_pair<jac_trb_dnu_conv_dig_odg_hllc_roe_preconditioned>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_dig_odg_hllc_davis, conv_pair<jac_trb_dnu_conv_dig_odg_hllc_davis>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_dig_odg_hllc_davis_preconditioned,
              conv_pair<jac_trb_dnu_conv_dig_odg_hllc_davis_preconditioned>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_dig_odg_ausm, conv_pair<jac_trb_dnu_conv_dig_odg_ausm>)
TRB_SA_KERNEL(sys_uns_dof_jac_trb_dnu_conv_dig_odg_hllc_roe, conv_pair<jac_trb_dnu_conv_dig_odg_hllc_roe_dof>)
TRB_SA_KERNEL(sys_uns_dof_jac_trb_dnu_conv_dig_odg_hllc_davis, conv_pair<jac_trb_dnu_conv_dig_odg_hllc_davis_dof>)
TRB_SA_KERNEL(sys_uns_dof_jac_trb_dnu_conv_dig_odg_ausm, conv_pair<jac_trb_dnu_conv_dig_odg_ausm_dof>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_dig_wall, conv_dig<jac_trb_dnu_conv_dig_zero>)
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_conv_dig_odg_wall, conv_dig<jac_trb_dnu_conv_dig_zero>)

TRB_SA_KERNEL(sys_uns_jac_trb_dnu_diff_dig_thinlayer, (diff_jacobian<method_e::thin_layer, blocks_e::dig>))
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_diff_odg_thinlayer, (diff_jacobian<method_e::thin_layer, blocks_e::odg>))
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_diff_dig_odg_thinlayer, (diff_jacobian<method_e::thin_layer, blocks_e::both>))
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_diff_dig_hasselbacher, (diff_jacobian<method_e::hasselbacher, blocks_e::dig>))
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_diff_odg_hasselbacher, (diff_jacobian<method_e::hasselbacher, blocks_e::odg>))
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_diff_dig_odg_hasselbacher, (diff_jacobian<method_e::hasselbacher, blocks_e::both>))
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_diff_dig_diamond, (diff_jacobian<method_e::diamond, blocks_e::dig>))
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_diff_odg_diamond, (diff_jacobian<method_e::diamond, blocks_e::odg>))
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_diff_dig_odg_diamond, (diff_jacobian<method_e::diamond, blocks_e::both>))
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_diff_dig_wall, (diff_jacobian<method_e::thin_layer, blocks_e::wall>))
TRB_SA_KERNEL(sys_uns_jac_trb_dnu_diff_dig_odg_wall, (diff_jacobian<method_e::thin_layer, blocks_e::wall_both>))
#undef TRB_SA_KERNEL

// ---- selectors ---------------------------------------------------------------------------------

namespace {

// Any one of these bits is enough to treat a face as a wall for convection. The diffusive
// selectors test BCF_NOSLIP alone, so a symmetry plane does not get the wall form there.
constexpr std::uint64_t kWall = BCF_NOSLIP | BCF_IMPERMEABLE | BCF_SYMMETRY;

bool moving(std::uint64_t face) { return (face & FACE_FLAG_MOVING) != 0; }
bool preconditioned() { return g_precondition == 1; }
// Accepts the codes 0 and 2 to 5. Code 1 and anything outside 0 to 5 is refused, so callers have
// to deal with the Davis code separately.
bool roe_type(std::int32_t jacobian) { return jacobian == 0 || (jacobian >= 2 && jacobian <= 5); }

// The HLLC kernel of a face: fixed or moving, plain or preconditioned (no
// wave speeds for a preconditioned moving face).
zone_kernel_f hllc(std::uint64_t face, zone_kernel_f fixed, zone_kernel_f fixed_preconditioned, zone_kernel_f dof)
{
  // Preconditioning is looked at first: a preconditioned fixed face gets its own kernel, a
  // preconditioned moving one is refused, and only without preconditioning does movement choose
  // between dof and fixed.
  if (preconditioned()) return moving(face) ? SYS_UNS_UNSUPPORTED : fixed_preconditioned;
  return moving(face) ? dof : fixed;
}

// There is no row to fill when the row cell is a boundary ghost. The axis and 2d marks are read
// from the second cell's flags, not from the first's.
bool row_not_assembled(std::uint64_t a, std::uint64_t b)
{
  return (a & CELL_FLAG_BOUNDARY) || (b & BCF_2D_AXIS);
}

// The numeric values are the rows of the kernel table below: both 0, owner 1, neighbour 2.
enum class side_e { both, owner, neighbour };

template <side_e Side>
zone_kernel_f diff_jacobian_of(method_e method, std::uint64_t face, std::uint64_t a, std::uint64_t b)
{
  // The row and wall tests apply only to forms that fill the row cell's own block. The neighbour
  // form goes straight on to the choice of method.
  if constexpr (Side != side_e::neighbour) {
    if (row_not_assembled(a, b)) return ZONE_KERNEL_NONE;
    if (b & BCF_NOSLIP)
      return Side == side_e::both ? sys_uns_jac_trb_dnu_diff_dig_odg_wall : sys_uns_jac_trb_dnu_diff_dig_wall;
  }
  const bool skewed = (face & FACE_FLAG_SKEWED) != 0;
  // Hasselbacher gives way to the thin layer at a boundary ghost or on a skewed face. These tests
  // follow the no-slip test, so a wall keeps its own kernel whatever method was asked for.
  if (method == method_e::hasselbacher && ((b & CELL_FLAG_BOUNDARY) || skewed)) method = method_e::thin_layer;
  // The diamond falls back on skewed faces only and stays in use at boundaries.
  if (method == method_e::diamond && skewed) method = method_e::thin_layer;
  static constexpr zone_kernel_f kKernels[3][3] = {
      {sys_uns_jac_trb_dnu_diff_dig_odg_thinlayer, sys_uns_jac_trb_dnu_diff_dig_odg_hasselbacher,
       sys_uns_jac_trb_dnu_diff_dig_odg_diamond},
      {sys_uns_jac_trb_dnu_diff_dig_thinlayer, sys_uns_jac_trb_dnu_diff_dig_hasselbacher,
       sys_uns_jac_trb_dnu_diff_dig_diamond},
      {sys_uns_jac_trb_dnu_diff_odg_thinlayer, sys_uns_jac_trb_dnu_diff_odg_hasselbacher,
       sys_uns_jac_trb_dnu_diff_odg_diamond},
  };
  // Rows follow side_e and columns follow method_e after the fallbacks. The owner form with the
  // diamond reads row 1, column 2; on a skewed face the method has become the thin layer, so it
  // reads column 0.
  return kKernels[static_cast<int>(Side)][static_cast<int>(method)];
}

// Applies the same fallbacks as the Jacobian choice, so that flux and operator use the same method
// on a face. The boundary is recognised here by the face's flag and there by the second cell's.
zone_kernel_f diff_flux_of(method_e method, std::uint64_t f)
{
  if (f & BCF_2D_AXIS) return ZONE_KERNEL_NONE;
  const bool skewed = (f & FACE_FLAG_SKEWED) != 0;
  if (method == method_e::hasselbacher && !(f & FACE_FLAG_BOUNDARY) && !skewed)
    return sys_uns_flx_trb_dnu_diff_hasselbacher;
  if (method == method_e::diamond && !skewed) return sys_uns_flx_trb_dnu_diff_diamond;
  return sys_uns_flx_trb_dnu_diff_thinlayer;
}

// Either of the two wall-function kinds is enough; the zeroing selectors below make no difference
// between them.
bool wall_function(std::uint64_t f) { return (f & (BCF_AUTOMATIC_WF | BCF_NICHOLS_WF)) != 0; }

}  // namespace

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_expand_facec_rhs_(zone_worker_t*, std::uint64_t flags)
{
  if (g_spatial_order < 2) return sys_uns_compressible_fluid_trb_dnu_face_states_first_order;
  // Tested before the boundary flag, so that a connector face carrying both flags is reconstructed
  // like an inner face instead of dropping to first order.
  if (flags & BCF_CONNECTOR) return sys_uns_compressible_fluid_trb_dnu_face_states;
  if (flags & FACE_FLAG_BOUNDARY) return sys_uns_compressible_fluid_trb_dnu_face_states_first_order;
  return sys_uns_compressible_fluid_trb_dnu_face_states;
}

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_expand_facec_lhs_(zone_worker_t*, std::uint64_t)
{
  // The operator always takes unreconstructed face states, whatever spatial order the right-hand
  // side uses. It writes the same left and right slots, so the two passes overwrite each other's
  // values.
  return sys_uns_compressible_fluid_trb_dnu_face_states_first_order;
}

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_expand_facef_(zone_worker_t*, std::uint64_t flags)
{
  // No-slip faces get zero turbulent coefficients; all others, boundary faces included, get the
  // averaged ones.
  return (flags & BCF_NOSLIP) ? sys_uns_compressible_fluid_trb_dnu_expand_face_noslip
                              : sys_uns_compressible_fluid_trb_dnu_expand_face;
}

// Walls and symmetry planes carry no flux of rho nu~, "2d" and "axis" faces
// none either; a flux scheme without a form for rho nu~ is refused.
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_rhs_conv_(zone_worker_t*, std::uint64_t flags)
{
  // Comes first, so a face with both a wall flag and an axis flag runs the zero-flux kernel and is
  // not skipped.
  if (flags & kWall) return sys_uns_flx_trb_dnu_conv_wall;
  if (flags & BCF_2D_AXIS) return ZONE_KERNEL_NONE;
  switch (g_convection_flux) {
    case CONVECTION_FLUX_HLLC_ROE:
      return hllc(flags, sys_uns_flx_trb_dnu_conv_hllc_roe, sys_uns_flx_trb_dnu_conv_hllc_roe_preconditioned,
                  sys_uns_dof_flx_trb_dnu_conv_hllc_roe);
    case CONVECTION_FLUX_HLLC_DAVIS:
      return hllc(flags, sys_uns_flx_trb_dnu_conv_hllc_davis, sys_uns_flx_trb_dnu_conv_hllc_davis_preconditioned,
                  sys_uns_dof_flx_trb_dnu_conv_hllc_davis);
    case CONVECTION_FLUX_AUSM:
    case CONVECTION_FLUX_AUFSR:
    case CONVECTION_FLUX_AUFSR_PLUS:
      // The three schemes share one pair of kernels. Only the movement of the face matters here;
      // the preconditioning setting is not consulted.
      return moving(flags) ? sys_uns_dof_flx_trb_dnu_conv_ausm : sys_uns_flx_trb_dnu_conv_ausm;
    default:
      return SYS_UNS_UNSUPPORTED;  // nu~ would not be convected
  }
}

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_rhs_zero_(zone_worker_t*, std::uint64_t flags)
{
  return wall_function(flags) ? sys_uns_trb_dnu_face_wf_zero_rhs : ZONE_KERNEL_NONE;
}
// The single-pass forms clear the mapped PETSc arrays, while the other two clear the zone's own
// sets. The condition on the face is the same in all four.
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_rhs_zero_single_pass_(zone_worker_t*, std::uint64_t flags)
{
  return wall_function(flags) ? sys_uns_trb_dnu_face_wf_zero_rhs_petsc : ZONE_KERNEL_NONE;
}
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_delta_zero_(zone_worker_t*, std::uint64_t flags)
{
  return wall_function(flags) ? sys_uns_trb_dnu_face_wf_zero_dq : ZONE_KERNEL_NONE;
}
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_delta_zero_single_pass_(zone_worker_t*, std::uint64_t flags)
{
  return wall_function(flags) ? sys_uns_trb_dnu_face_wf_zero_dq_petsc : ZONE_KERNEL_NONE;
}

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_rhs_diff_thinlayer_(zone_worker_t*, std::uint64_t flags)
{
  return diff_flux_of(method_e::thin_layer, flags);
}
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_rhs_diff_hasselbacher_(zone_worker_t*, std::uint64_t flags)
{
  return diff_flux_of(method_e::hasselbacher, flags);
}
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_rhs_diff_diamond_(zone_worker_t*, std::uint64_t flags)
{
  return diff_flux_of(method_e::diamond, flags);
}

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_lhs_conv_dig_odg_(zone_worker_t*, std::uint64_t face,
                                                                        std::uint64_t a, std::uint32_t,
                                                                        std::uint64_t b, std::uint32_t)
{
  if (row_not_assembled(a, b)) return ZONE_KERNEL_NONE;
  const std::int32_t jacobian = g_convection_jacobian;
  const bool known = jacobian >= 0 && jacobian <= 5;
  // A wall gets the zero block only with a known Jacobian code; with any other code the choice
  // goes on below like that of an ordinary face.
  if ((b & kWall) && known) return sys_uns_jac_trb_dnu_conv_dig_odg_wall;
  switch (g_convection_flux) {
    case CONVECTION_FLUX_HLLC_ROE:
    case CONVECTION_FLUX_HLLC_DAVIS:
      // Within the HLLC family the Jacobian code decides, not the flux, so a Roe flux may be
      // paired with a Davis Jacobian and the other way round.
      if (jacobian == CONVECTION_JACOBIAN_HLLC_DAVIS)
        return hllc(face, sys_uns_jac_trb_dnu_conv_dig_odg_hllc_davis,
                    sys_uns_jac_trb_dnu_conv_dig_odg_hllc_davis_preconditioned,
                    sys_uns_dof_jac_trb_dnu_conv_dig_odg_hllc_davis);
      if (roe_type(jacobian))
        return hllc(face, sys_uns_jac_trb_dnu_conv_dig_odg_hllc_roe,
                    sys_uns_jac_trb_dnu_conv_dig_odg_hllc_roe_preconditioned,
                    sys_uns_dof_jac_trb_dnu_conv_dig_odg_hllc_roe);
      return ZONE_KERNEL_NONE;
    case CONVECTION_FLUX_AUSM:
    case CONVECTION_FLUX_AUFSR:
    case CONVECTION_FLUX_AUFSR_PLUS:
      // For this family the Jacobian code has no influence away from walls.
      return moving(face) ? sys_uns_dof_jac_trb_dnu_conv_dig_odg_ausm : sys_uns_jac_trb_dnu_conv_dig_odg_ausm;
    default:
      // A flux without a Jacobian contributes nothing to the operator. The right-hand side
      // selector is the one that refuses such a setting.
      return ZONE_KERNEL_NONE;
  }
}

// The one-block convective selectors choose by the Jacobian code alone and
// use the fixed-grid routines.
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_lhs_conv_dig_(zone_worker_t*, std::uint64_t face, std::uint64_t a,
                                                                    std::uint32_t, std::uint64_t b, std::uint32_t)
{
  if (a & CELL_FLAG_BOUNDARY) return ZONE_KERNEL_NONE;
  const std::int32_t jacobian = g_convection_jacobian;
  const bool known = jacobian >= 0 && jacobian <= 5;
  // The wall test precedes the axis test here, so a second cell with both marks gets the zero
  // kernel, where the combined selector above returns none.
  if ((b & kWall) && known) return sys_uns_jac_trb_dnu_conv_dig_wall;
  if (b & BCF_2D_AXIS) return ZONE_KERNEL_NONE;
  if (jacobian == CONVECTION_JACOBIAN_HLLC_DAVIS)
    return preconditioned() ? sys_uns_jac_trb_dnu_conv_dig_hllc_davis_preconditioned
                            : sys_uns_jac_trb_dnu_conv_dig_hllc_davis;
  if (roe_type(jacobian))
    return preconditioned() ? sys_uns_jac_trb_dnu_conv_dig_hllc_roe_preconditioned : sys_uns_jac_trb_dnu_conv_dig_hllc_roe;
  // With an unrecognised code a moving face is refused, while a fixed one is left without a block.
  return moving(face) ? SYS_UNS_UNSUPPORTED : ZONE_KERNEL_NONE;
}

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_lhs_conv_odg_(zone_worker_t*, std::uint64_t face, std::uint64_t,
                                                                    std::uint32_t, std::uint64_t b, std::uint32_t)
{
  if (!(b & CELL_FLAG_ACTIVE)) return ZONE_KERNEL_NONE;  // a boundary ghost
  const std::int32_t jacobian = g_convection_jacobian;
  // Walls need no test of their own here: the block exists only for an active second cell, and the
  // choice then follows the Jacobian code as in the dig form.
  if (jacobian == CONVECTION_JACOBIAN_HLLC_DAVIS)
    return preconditioned() ? sys_uns_jac_trb_dnu_conv_odg_hllc_davis_preconditioned
                            : sys_uns_jac_trb_dnu_conv_odg_hllc_davis;
  if (roe_type(jacobian))
    return preconditioned() ? sys_uns_jac_trb_dnu_conv_odg_hllc_roe_preconditioned : sys_uns_jac_trb_dnu_conv_odg_hllc_roe;
  return moving(face) ? SYS_UNS_UNSUPPORTED : ZONE_KERNEL_NONE;
}

// The nine selectors have the same signature and differ only in side and method. The side is a
// template argument, so tests not wanted for it drop out at compile time, while the method stays a
// run-time value because the fallbacks may replace it.
#define TRB_SA_DIFF_SELECTOR(name, side, method)                                                                \
  zone_kernel_f name(zone_worker_t*, std::uint64_t face, std::uint64_t a, std::uint32_t, std::uint64_t b,         \
                     std::uint32_t)                                                                             \
  {                                                                                                             \
    return diff_jacobian_of<side>(method, face, a, b);                                                          \
  }
TRB_SA_DIFF_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_odg_thinlayer_, side_e::both, method_e::thin_layer)
TRB_SA_DIFF_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_odg_hasselbacher_, side_e::both,
                     method_e::hasselbacher)
TRB_SA_DIFF_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_odg_diamond_, side_e::both, method_e::diamond)
TRB_SA_DIFF_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_thinlayer_, side_e::owner, method_e::thin_layer)
TRB_SA_DIFF_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_hasselbacher_, side_e::owner,
                     method_e::hasselbacher)
TRB_SA_DIFF_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_diamond_, side_e::owner, method_e::diamond)
TRB_SA_DIFF_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_odg_thinlayer_, side_e::neighbour,
                     method_e::thin_layer)
TRB_SA_DIFF_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_odg_hasselbacher_, side_e::neighbour,
                     method_e::hasselbacher)
TRB_SA_DIFF_SELECTOR(sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_odg_diamond_, side_e::neighbour,
                     method_e::diamond)
#undef TRB_SA_DIFF_SELECTOR
