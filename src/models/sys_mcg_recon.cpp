#include "models/sys_mcg_recon.h"

#include <algorithm>
#include <cmath>

#include "core/global_settings.h"
#include "core/solver_state.h"
#include "flux/flx_gas.h"
#include "models/sys_mcg_expand.h"
#include "models/sys_mcg_freestream.h"
#include "models/sys_mf_kernels.h"
#include "numerics/axis.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "system/sys_uns_reconstruction.h"
#include "zone/zone_tasks.h"

namespace {

// ---- variable lists ---------------------------------------------------------------

// The variables of one gradient or limiter call: cell slot, node slot,
// gradient slot (x; y and z follow), limiter slot and reference scale.
struct variables_t {
  std::uint32_t n = 0;
  std::uint32_t slot[MCG_EQUATIONS_LIMIT + 1];
  std::uint32_t node[MCG_EQUATIONS_LIMIT + 1];
  std::uint32_t gradient[MCG_EQUATIONS_LIMIT + 1];
  std::uint32_t phi[MCG_EQUATIONS_LIMIT + 1];
  double scale[MCG_EQUATIONS_LIMIT + 1];

  void add(std::uint32_t cell_slot, std::uint32_t node_slot, std::uint32_t gradient_slot, std::uint32_t phi_slot,
           double s)
  {
    slot[n] = cell_slot, node[n] = node_slot, gradient[n] = gradient_slot, phi[n] = phi_slot, scale[n] = s;
    ++n;
  }
};

constexpr std::uint32_t kNoLimiter = 0;
// A mass fraction whose change from a cell's centre to a face is below
// kDominant of the largest species' change there sets no bound on the
// shared limiter value (it keeps its own from turning negative): it is then
// near an extremum of its own, whose discrete wiggles (a hundredth of the
// mixture's changes or less) would switch the whole mixture between first
// and second order and hold a steady march, or it is carried along
// unchanged; its face value passes its neighbours' by at most that share.
constexpr double kDominant = 1e-2;
// Nor does a change below kTrace: in a direction in which the flow does not
// change (across a one-dimensional flow) the changes are rounding alone.
constexpr double kTrace = 1e-12;

void add_velocity(variables_t* v, double c_ref)
{
  for (std::uint32_t a = 0; a < 3; ++a)
    v->add(MCG_CELL_U + a, MCG_NODE_U + a, MCG_GRAD_U + 3 * a, MCG_LIMITER_U + a, c_ref);
}
void add_pressure(variables_t* v, double p_ref) { v->add(MCG_CELL_P, MCG_NODE_P, MCG_GRAD_P, MCG_LIMITER_P, p_ref); }
void add_density(variables_t* v, double r_ref) { v->add(MCG_CELL_RHO, MCG_NODE_R, MCG_GRAD_R, MCG_LIMITER_R, r_ref); }
void add_temperature(variables_t* v) { v->add(MCG_CELL_T, MCG_NODE_T, MCG_GRAD_T, kNoLimiter, 1.0); }
void add_species(variables_t* v, std::uint32_t ns, double r_ref)
{
  for (std::uint32_t s = 0; s < ns; ++s)
    v->add(MCG_SLOT_Q + MCG_Q_SPECIES + s, MCG_NODE_SPECIES + s, MCG_GRAD_SPECIES + 3 * s, kNoLimiter, r_ref);
}

// The sets of the kernels, in the order they are passed: the gradients of
// the three sets and the variables with limiter values of their own.
enum class set_e { inviscid, viscous_gradient, viscous_2nd, limited };

variables_t variables_of(set_e set, std::uint32_t ns, const double* scale)
{
  variables_t v;
  const double r_ref = scale[MCG_SCALE_R], p_ref = scale[MCG_SCALE_P], c_ref = scale[MCG_SCALE_C];
  switch (set) {
    case set_e::inviscid:
      add_pressure(&v, p_ref);
      add_velocity(&v, c_ref);
      add_species(&v, ns, r_ref);
      break;
    case set_e::viscous_gradient:
      add_velocity(&v, c_ref);
      add_temperature(&v);
      add_species(&v, ns, r_ref);
      break;
    case set_e::viscous_2nd:
      add_species(&v, ns, r_ref);
      add_pressure(&v, p_ref);
      add_velocity(&v, c_ref);
      add_temperature(&v);
      break;
    case set_e::limited:
      add_density(&v, r_ref);
      add_pressure(&v, p_ref);
      add_velocity(&v, c_ref);
      break;
  }
  return v;
}

std::uint32_t species_of(const zone_worker_t* w) { return w->system->neq - MCG_Q_SPECIES; }

// The density's gradient of every cell of the range: the sum of the
// partial densities'.
void density_gradient(zone_worker_t* w, zone_range_t cells)
{
  const mcg_recon_view_t rv = mcg_recon_view_t::of(w);
  const std::uint32_t ns = species_of(w);
  for (std::uint32_t d = 0; d < 3; ++d) {
    const zone_field_t g = rv.grad_r[d];
    for (std::uint32_t c = cells.first; c < cells.first + cells.count; ++c) g[c] = 0.0;
    for (std::uint32_t s = 0; s < ns; ++s) {
      const zone_field_t gs = rv.grad_species[3 * s + d];
      for (std::uint32_t c = cells.first; c < cells.first + cells.count; ++c) g[c] += gs[c];
    }
  }
}

// The smoothing eps^2 of the mass fractions' bound in a cell of volume V:
// in a steady run under venka.3d or venka.2d the kind's own, (K h / L)^3 in
// the mass fractions' scale 1, which keeps the shared value from switching
// on the small changes of composition ahead of a shock and near the
// extremes of a species, where a steady march would not settle; none in a
// run with physical time steps (and under the other kinds), whose face
// mass fractions stay strictly within their neighbours' (a contact between
// two compositions keeps every cell a mixture of the two).
double mass_fraction_smoothing(const system_t* s, double volume)
{
  if (g_steps > 0) return 0.0;
  const double b = s->limiter.venka_k / s->reference_length;
  switch (s->limiter.kind) {
    case LIMITER_VENKA_3D: return limiter_venka_smoothing<false>(volume, b, g_zone_2d_width);
    case LIMITER_VENKA_2D: return limiter_venka_smoothing<true>(volume, b, g_zone_2d_width);
    default: return 0.0;
  }
}

// The lesser and the greater of two values, a kept where b is not a number
// (as fmin and fmax keep it), without their calls in the cells' loop.
inline double lesser(double a, double b) { return b < a ? b : a; }
inline double greater(double a, double b) { return b > a ? b : a; }

// The one limiter value of the mass fractions of every cell of the range.
// The face mass fractions are those of the partial densities reconstructed
// with it, Y_s,f = (r_s + phi grad r_s . d) / (r + phi grad r . d), grad r =
// sum grad r_s: they sum to one, and since all species share the value a
// uniform composition (or uniform elements) stays so on every face, which
// limiter values of their own would not keep. With Y_s,f - Y_s = phi dY /
// (1 + phi b), dY = (grad r_s . d - Y_s grad r . d) / r and b = grad r . d /
// r, a bound delta on Y_s,f - Y_s holds for phi up to delta / D, D = dY -
// delta b, where D has the sign of dY; phi takes Venkatakrishnan's function
// of (delta, D), which without smoothing never exceeds that. The bounds:
//   - the denominator keeps half the cell's density, r + phi grad r . d >= r / 2
//     (the composition of a vanishing sum of extrapolated partial densities
//     is rounding);
//   - every species stays non-negative, r_s + phi grad r_s . d >= 0;
//   - unless the limiter is "none", every species whose change is not
//     negligible (kDominant, kTrace) stays within the least and the largest
//     Y_s of the cell and its face neighbours (smoothed as
//     mass_fraction_smoothing says).
// "1st" takes none of the gradients. The compositions are those of the
// conserved sets, which every cell has before the pack. NS > 0 fixes the
// species count (the common mixtures' loops unrolled).
template <std::uint32_t NS>
void mass_fraction_limiter_of(zone_worker_t* w, zone_range_t cells)
{
  const mcg_view_t v = mcg_view_t::of(w);
  const mcg_recon_view_t rv = mcg_recon_view_t::of(w);
  const std::int32_t kind = w->system->limiter.kind;
  const bool within_range = kind != LIMITER_NONE;
  const std::uint32_t ns = NS ? NS : v.ns;
  const zone_t* zone = w->zone;
  const std::uint32_t* cell_face = zone->grid.uns.cell_face.data;
  const std::uint32_t* offset = zone->grid.uns.cell_face.offset;
  const zone_face_geometry_t faces = zone_face_geometry(zone);
  const zone_cell_geometry_t centres = zone_cell_geometry(zone);
  mcg_scratch_t Y(ns), lo(ns), hi(ns), dr_s(ns), dY(ns), grad(3 * ns);
  for (std::uint32_t c = cells.first; c < cells.first + cells.count; ++c) {
    if (kind == LIMITER_1ST) {
      rv.phi_Y[c] = 0.0;
      continue;
    }
    double phi = 1.0;
    const double* qc = v.q.of(c) + MCG_Q_SPECIES;
    double r = 0.0;
    for (std::uint32_t s = 0; s < ns; ++s) r += qc[s];
    const double inv_r = 1.0 / r;
    for (std::uint32_t s = 0; s < ns; ++s) lo[s] = hi[s] = Y[s] = qc[s] * inv_r;
    const uns_run_t run = uns_run_of(offset, c);
    if (within_range)
      for (std::uint32_t i = 0; i < run.count; ++i) {
        const std::uint32_t f = cell_face[run.first + i];
        const std::uint32_t m = w->pack->face_cell_0[f] != c ? w->pack->face_cell_0[f] : w->pack->face_cell_1[f];
        const double* q = v.q.of(m) + MCG_Q_SPECIES;
        double rm = 0.0;
        for (std::uint32_t s = 0; s < ns; ++s) rm += q[s];
        const double inv_m = 1.0 / rm;
        for (std::uint32_t s = 0; s < ns; ++s) {
          const double Ym = q[s] * inv_m;
          lo[s] = lesser(lo[s], Ym);
          hi[s] = greater(hi[s], Ym);
        }
      }
    for (std::uint32_t k = 0; k < 3 * ns; ++k) grad[k] = rv.grad_species[k][c];
    const double* xc = centres.of(c) + ZONE_CELL_X;
    const double eps2 = mass_fraction_smoothing(w->system, centres.of(c)[ZONE_CELL_VOLUME]);
    for (std::uint32_t i = 0; i < run.count && phi > 0.0; ++i) {
      const double* xf = faces.of(cell_face[run.first + i]) + ZONE_FACE_X;
      const double d[3] = {xf[0] - xc[0], xf[1] - xc[1], xf[2] - xc[2]};
      double dr = 0.0;
      for (std::uint32_t s = 0; s < ns; ++s) {
        const double* g = grad.data() + 3 * s;
        dr_s[s] = g[0] * d[0] + g[1] * d[1] + g[2] * d[2];
        dr += dr_s[s];
      }
      if (dr < 0.0) phi = lesser(phi, -0.5 * r / dr);
      double largest = 0.0;
      for (std::uint32_t s = 0; s < ns; ++s) {
        dY[s] = (dr_s[s] - Y[s] * dr) * inv_r;
        largest = greater(largest, std::fabs(dY[s]));
      }
      const double b = dr * inv_r, bound = kDominant * largest;
      for (std::uint32_t s = 0; s < ns; ++s) {
        if (dr_s[s] < 0.0) phi = lesser(phi, -qc[s] / dr_s[s]);
        const double change = std::fabs(dY[s]);
        if (!within_range || !(change > kTrace) || !(change >= bound)) continue;
        const double delta = dY[s] > 0.0 ? hi[s] - Y[s] : lo[s] - Y[s];
        const double D = dY[s] - delta * b;
        // Venkatakrishnan's function is 1 or more where |delta| >= 2 |D|.
        if ((dY[s] > 0.0) == (D > 0.0) && D != 0.0 && std::fabs(delta) < 2.0 * std::fabs(D))
          phi = lesser(phi, limiter_venkatakrishnan(delta, D, eps2));
      }
    }
    rv.phi_Y[c] = phi > 0.0 ? phi : 0.0;
  }
}

void mass_fraction_limiter(zone_worker_t* w, zone_range_t cells)
{
  switch (species_of(w)) {
    case 5: return mass_fraction_limiter_of<5>(w, cells);
    case 11: return mass_fraction_limiter_of<11>(w, cells);
    default: return mass_fraction_limiter_of<0>(w, cells);
  }
}

// Gradients of the variables of the list, in calls of at most the
// operations' width; then, when `limits`, the density's gradient, the
// limiter values of the density, pressure and velocity and the mass
// fractions' one value, the rise of the first lagged where the march lags it.
success_t reconstruct(zone_worker_t* w, std::uint32_t first, std::uint32_t count, const variables_t& v,
                      bool limits)
{
  const system_t* s = w->system;
  const gradient_kernel_f gradient = g_gradient_table[GRADIENT_METHODS + s->cell_gradient % GRADIENT_METHODS];
  const limiter_kernel_f limiter = g_limiter_table_stack[s->limiter.kind];
  const variables_t l = variables_of(set_e::limited, species_of(w), s->reference_scale);
  return sys_uns_reconstruct_by_chunks({first, count, 1}, s->limiter.kind, [&](zone_range_t cells) {
    int ok = 1;
    for (std::uint32_t k = 0; k < v.n; k += RECONSTRUCTION_VARIABLES_MAX) {
      const std::uint32_t m = std::min(RECONSTRUCTION_VARIABLES_MAX, v.n - k);
      ok = gradient(w, cells, {m, v.slot + k, v.node + k, v.gradient + k}) && ok;
    }
    if (!limits) return ok;
    density_gradient(w, cells);
    ok = limiter(w, cells, {l.n, l.slot, l.gradient, l.phi, &s->limiter, l.scale, s->reference_length, ZONE_SLOT_P}) &&
         ok;
    mass_fraction_limiter(w, cells);
    // The steady sweeps lag the rise of the density's, pressure's and
    // velocity's values and of the mass fractions' one value: unlagged, the
    // last switched between 0 and 1 from one iteration to the next in the
    // free-stream cells ahead of a plainly started reacting normal shock of
    // five-species air at 4 km/s with AUSM+-up, and held it 3 decades down.
    std::uint32_t lagged[MCG_EQUATIONS_LIMIT + 1];
    std::copy(l.phi, l.phi + l.n, lagged);
    lagged[l.n] = MCG_LIMITER_Y;
    // The start of a steady PETSc march takes first-order states at shocks
    // (solver_fv.cpp): its march does not lag.
    if (g_solver.report.shocks_first_order) {
      sys_uns_limiter_first_order_at_shocks(w, cells, l.n + 1, lagged);
      return ok;
    }
    ok = sys_uns_limiter_lag(w, cells, l.n + 1, lagged) && ok;
    return ok;
  });
}

// Zero gradients and limiter values of 1 for the variables of a list that
// have arrays.
void clear(zone_worker_t* w, std::uint32_t first, std::uint32_t count, const variables_t& v, std::uint32_t from)
{
  const zone_field_t* cell = w->pack->cell;
  for (std::uint32_t k = from; k < v.n; ++k) {
    for (std::uint32_t d = 0; d < 3; ++d)
      if (const zone_field_t g = cell[v.gradient[k] + d])
        for (std::uint32_t c = first; c < first + count; ++c) g[c] = 0.0;
    if (v.phi[k] == kNoLimiter) continue;
    if (const zone_field_t phi = cell[v.phi[k]])
      for (std::uint32_t c = first; c < first + count; ++c) phi[c] = 1.0;
  }
}

// The same for every reconstructed variable: the gradient set's and the
// limited set's, and the mass fractions' limiter value.
void clear_reconstruction(zone_worker_t* w, std::uint32_t first, std::uint32_t count, const variables_t& v)
{
  clear(w, first, count, v, 0);
  clear(w, first, count, variables_of(set_e::limited, species_of(w), w->system->reference_scale), 0);
  if (const zone_field_t phi = w->pack->cell[MCG_LIMITER_Y])
    for (std::uint32_t c = first; c < first + count; ++c) phi[c] = 1.0;
}

}  // namespace

success_t sys_mcg_pack_cells_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return reconstruct(w, first, count, variables_of(set_e::inviscid, species_of(w), w->system->reference_scale), true);
}

success_t sys_mcg_pack_cells_viscous_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return reconstruct(w, first, count, variables_of(set_e::viscous_2nd, species_of(w), w->system->reference_scale),
                     true);
}

success_t sys_mcg_pack_cells_gradient(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return reconstruct(w, first, count, variables_of(set_e::viscous_gradient, species_of(w), w->system->reference_scale),
                     false);
}

success_t sys_mcg_pack_cells_zero(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  clear_reconstruction(w, first, count, variables_of(set_e::inviscid, species_of(w), w->system->reference_scale));
  return 1;
}

success_t sys_mcg_pack_cells_wall_gradient(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  clear_reconstruction(w, first, count, variables_of(set_e::viscous_2nd, species_of(w), w->system->reference_scale));
  const mcg_view_t v = mcg_view_t::of(w);
  const mcg_recon_view_t rv = mcg_recon_view_t::of(w);
  for (int a = 0; a < 3; ++a)
    for (int d = 0; d < 3; ++d)
      if (!rv.grad_u[a][d]) return 0;
  if (!v) return 0;
  const zone_t* zone = w->zone;
  const zone_face_geometry_t faces = zone_face_geometry(zone);
  const zone_cell_geometry_t cells = zone_cell_geometry(zone);
  const std::uint32_t* cell_face = zone->grid.uns.cell_face.data;
  const std::uint32_t* first_face = zone->grid.uns.cell_face.offset;
  const double* mask = g_axis_active.as_double;
  for (std::uint32_t g = first; g < first + count; ++g) {
    const std::uint32_t f = cell_face[first_face[g]];
    const std::uint32_t c0 = w->pack->face_cell_0[f], c1 = w->pack->face_cell_1[f];
    const std::uint32_t i = c0 + c1 - g;
    const double* n = faces.of(f) + ZONE_FACE_NX;
    const double* x0 = cells.of(c0) + ZONE_CELL_X;
    const double* x1 = cells.of(c1) + ZONE_CELL_X;
    const double nd = std::fabs(n[0] * (x1[0] - x0[0]) + n[1] * (x1[1] - x0[1]) + n[2] * (x1[2] - x0[2]));
    for (int a = 0; a < 3; ++a) {
      const double dq = v.x[MCG_X_U + a][c1] - v.x[MCG_X_U + a][c0];
      for (int d = 0; d < 3; ++d) {
        const double e = mask[d] * n[d] * dq / nd;
        rv.grad_u[a][d][g] = 2.0 * e - rv.grad_u[a][d][i];
      }
    }
  }
  return 1;
}

namespace {

bool halo(std::uint64_t flags) { return flags & (BCF_NEIG | BCF_CONNECTOR); }

}  // namespace

namespace {

// A reconstructing pack may run in the pack's windows where the
// reconstruction is cellwise, the gradients alone always.
zone_kernel_f choose_reconstruction(zone_worker_t* w, zone_kernel_f kernel)
{
  return g_spatial_order < 2 || (w && sys_uns_reconstruction_cellwise(w->system)) ? zone_choose_windowed(w, kernel)
                                                                                  : kernel;
}

}  // namespace

// A ghost's pack runs after every cell's, whose gradients a wall ghost
// mirrors.
zone_kernel_f sys_uns_compressible_fluid_mcg_packed_cell_inviscid_(zone_worker_t* w, std::uint64_t flags,
                                                                   std::uint32_t type)
{
  if (g_spatial_order < 2) return ZONE_KERNEL_NONE;
  if (halo(flags))
    return sys_mf_halo_packs_locally(w, flags) ? choose_reconstruction(w, sys_mcg_pack_cells_2nd) : ZONE_KERNEL_NONE;
  if (type == CELL_TYPE_GHOST) return zone_choose_windowed(w, sys_mcg_pack_cells_zero);
  return choose_reconstruction(w, sys_mcg_pack_cells_2nd);
}

zone_kernel_f sys_uns_compressible_fluid_mcg_packed_cell_viscous_(zone_worker_t* w, std::uint64_t flags,
                                                                  std::uint32_t type)
{
  const zone_kernel_f own = g_spatial_order < 2 ? sys_mcg_pack_cells_gradient : sys_mcg_pack_cells_viscous_2nd;
  if (halo(flags)) return sys_mf_halo_packs_locally(w, flags) ? choose_reconstruction(w, own) : ZONE_KERNEL_NONE;
  if (type == CELL_TYPE_GHOST) return zone_choose_windowed(w, sys_mcg_pack_cells_wall_gradient);
  return choose_reconstruction(w, own);
}

// ---- face states ----------------------------------------------------------------------

mcg_face_kind_e sys_mcg_face_kind(std::uint64_t flags, int spatial_order)
{
  if (spatial_order < 2) return MCG_FACE_FIRST_ORDER;
  if (flags & BCF_CONNECTOR) return MCG_FACE_SECOND_ORDER;
  if (flags & BCF_SYMMETRY) return MCG_FACE_SYMMETRY;
  if (flags & FACE_FLAG_BOUNDARY) return MCG_FACE_FIRST_ORDER;
  return MCG_FACE_SECOND_ORDER;
}

mcg_face_view_t mcg_face_view_t::of(const zone_worker_t* w)
{
  mcg_face_view_t fv{};
  fv.w = w;
  fv.v = mcg_view_t::of(w);
  fv.rv = mcg_recon_view_t::of(w);
  fv.cells = zone_cell_geometry(w->zone);
  fv.faces = zone_face_geometry(w->zone);
  fv.k = w->pack->cell[MCG_CELL_K];
  fv.cell_0 = w->pack->face_cell_0;
  fv.cell_1 = w->pack->face_cell_1;
  fv.flags = static_cast<const std::uint64_t*>(w->zone->face_flags.data);
  return fv;
}

bool mcg_face_view_t::serves(mcg_face_kind_e kind) const
{
  if (!v) return false;
  return kind == MCG_FACE_FIRST_ORDER || rv.reconstructs(v.ns);
}

void sys_mcg_cell_state(const mcg_view_t& v, std::uint32_t c, mcg_face_state_t* out)
{
  out->r = v.rho[c];
  out->p = v.x[MCG_X_P][c];
  out->T = v.x[MCG_X_T][c];
  out->u = v.x[MCG_X_U][c];
  out->v = v.x[MCG_X_V][c];
  out->w = v.x[MCG_X_W][c];
  out->E = v.x[MCG_X_E][c];
  out->H = v.x[MCG_X_H][c];
  out->c = v.x[MCG_X_C][c];
  for (std::uint32_t s = 0; s < v.ns; ++s) out->Y[s] = v.Y[s][c];
}

namespace {

constexpr double kFloor = 1e-20;

double increment(const zone_field_t* g, std::uint32_t c, const double* d)
{
  return g[0][c] * d[0] + g[1][c] * d[1] + g[2][c] * d[2];
}

}  // namespace

void sys_mcg_reconstruct_side(const mcg_face_view_t& fv, std::uint32_t f, std::uint32_t c, mcg_face_state_t* out)
{
  const mcg_view_t& v = fv.v;
  const mcg_recon_view_t& rv = fv.rv;
  const double* xc = fv.cells.of(c) + ZONE_CELL_X;
  const double* xf = fv.faces.of(f) + ZONE_FACE_X;
  const double d[3] = {xf[0] - xc[0], xf[1] - xc[1], xf[2] - xc[2]};
  double u[3];
  for (int a = 0; a < 3; ++a) u[a] = v.x[MCG_X_U + a][c] + rv.phi_u[a][c] * increment(rv.grad_u[a], c, d);
  const double p = v.x[MCG_X_P][c] + rv.phi_p[c] * increment(rv.grad_p, c, d);
  // The density with its own limiter value, the mass fractions with theirs:
  // r_s,f = r_f (r_s + phi_Y dr_s) / (r + phi_Y dr).
  const double* q = v.q.of(c) + MCG_Q_SPECIES;
  const double phi_Y = rv.phi_Y[c];
  double dr = 0.0;
  for (std::uint32_t s = 0; s < v.ns; ++s) {
    out->Y[s] = increment(rv.grad_species + 3 * s, c, d);
    dr += out->Y[s];
  }
  const double r_c = v.rho[c];
  const double r_f = r_c + rv.phi_r[c] * dr;
  const double mixed = r_c + phi_Y * dr;
  const bool finite = std::isfinite(p) && std::isfinite(u[0]) && std::isfinite(u[1]) && std::isfinite(u[2]) &&
                std::isfinite(r_f) && std::isfinite(mixed);
  // A floored density beside an ordinary pressure (or the reverse) would
  // give absurd temperatures and speeds of sound: such a side keeps its
  // cell's state.
  if (!finite || !(p > 0.0) || !(r_f > 0.0) || !(mixed > 0.0)) {
    sys_mcg_cell_state(v, c, out);
    return;
  }
  const double scale = r_f / mixed;
  // Their sum before the floor is not finite where one of them is not.
  double r = 0.0, raw = 0.0;
  for (std::uint32_t s = 0; s < v.ns; ++s) {
    const double rs = scale * (q[s] + phi_Y * out->Y[s]);
    raw += rs;
    out->Y[s] = rs > kFloor ? rs : kFloor;
    r += out->Y[s];
  }
  if (!std::isfinite(raw)) {
    sys_mcg_cell_state(v, c, out);
    return;
  }
  const double inv = 1.0 / r;
  for (std::uint32_t s = 0; s < v.ns; ++s) out->Y[s] *= inv;
  const double k = fv.k ? fv.k[c] : 0.0;
  const flx_formed_t<double> x = flx_mixture_gas_t{v.gas, v.ns}.formed(r, p, u[0], u[1], u[2], out->Y, k);
  out->r = r;
  out->p = p;
  out->T = x.T;
  out->u = u[0];
  out->v = u[1];
  out->w = u[2];
  out->E = x.E;
  out->H = x.H;
  out->c = x.c;
}

namespace {

void mirror(const mcg_face_state_t& in, const double n[3], std::uint32_t ns, mcg_face_state_t* out)
{
  const double un = in.u * n[0] + in.v * n[1] + in.w * n[2];
  out->r = in.r, out->p = in.p, out->T = in.T;
  out->u = in.u - 2.0 * un * n[0];
  out->v = in.v - 2.0 * un * n[1];
  out->w = in.w - 2.0 * un * n[2];
  out->E = in.E, out->H = in.H, out->c = in.c;
  for (std::uint32_t s = 0; s < ns; ++s) out->Y[s] = in.Y[s];
}

}  // namespace

void sys_mcg_face_states(const mcg_face_view_t& fv, mcg_face_kind_e kind, std::uint32_t f, mcg_face_state_t* side0,
                         mcg_face_state_t* side1)
{
  const std::uint32_t c0 = fv.cell_0[f], c1 = fv.cell_1[f];
  switch (kind) {
    case MCG_FACE_FIRST_ORDER:
      sys_mcg_cell_state(fv.v, c0, side0);
      sys_mcg_cell_state(fv.v, c1, side1);
      return;
    case MCG_FACE_SECOND_ORDER:
      sys_mcg_reconstruct_side(fv, f, c0, side0);
      sys_mcg_reconstruct_side(fv, f, c1, side1);
      return;
    case MCG_FACE_SYMMETRY: {
      const bool ghost_second = !fv.flags || (fv.flags[f] & FACE_FLAG_GHOST_IS_CELL_1);
      const double* nf = fv.faces.of(f) + ZONE_FACE_NX;
      const double s = ghost_second ? 1.0 : -1.0;
      const double n_out[3] = {s * nf[0], s * nf[1], s * nf[2]};
      mcg_face_state_t* interior = ghost_second ? side0 : side1;
      mcg_face_state_t* ghost = ghost_second ? side1 : side0;
      sys_mcg_reconstruct_side(fv, f, ghost_second ? c0 : c1, interior);
      mirror(*interior, n_out, fv.v.ns, ghost);
      return;
    }
  }
}
