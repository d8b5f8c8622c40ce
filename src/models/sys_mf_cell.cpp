/*
 * Supplies the cell-level work of the mean-flow system: expansion of conserved values, diagonal
 * time terms, axisymmetric sources with their Jacobian row, initial states, and the outlet
 * pressure correction that steers a prescribed mass flow. sys_mf_install_cell_operations puts the
 * operations and selectors into the system. A selector then looks at a cell's flags and type and
 * the run's settings and returns the kernel for a batch, and the kernel writes to the worker's
 * out_cell, counted from the batch's first cell. The mass-flow control runs beside this: the
 * zones' sums are reduced over the ranks before a boundary pressure changes.
 */
#include "models/sys_mf_cell.h"

#include "system/sys_uns_time.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/parallel.h"
#include "flux/flx_mf_diff.h"
#include "gas/eos.h"
#include "grid/cluster.h"
#include "models/sys_cell_init.h"
#include "models/sys_mf.h"
#include "models/sys_mf_freestream.h"
#include "system/cluster_pass.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_forces.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"

namespace {

// Length of one condition's record in the flat sum arrays: condition i starts at entry 25 * i. The
// assertion ties it to the literal 25 in the signature of sys_uns_mf_update_bc_massflow.
constexpr int kSumRecord = WALL_TOTALS;
static_assert(WALL_TOTALS == 25);

template <typename Each>
void for_cells(zone_range_t range, Each each)
{
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) each(c);
}

// Cells that carry the system's unknowns: own cells (halo cells are
// exchanged, ghost cells set by their boundary).
bool own_cell(std::uint64_t flags, std::uint32_t type)
{
  return type != CELL_TYPE_GHOST && !(flags & (BCF_NEIG | BCF_CONNECTOR));
}

}  // namespace

// ---- outlet mass-flow control ------------------------------------------------------

void sys_uns_mf_update_bc_massflow(bc_t* bc, const double sums[25])
{
  const double A = sums[WALL_WET_SURFACE];
  const double B = sums[WALL_RHO_S];
  const double m = sums[WALL_MASS_FLOW];
  // B / A is the mean density, so D is the mean density times the area squared, which turns a
  // product of two mass flows into a pressure. With A = 2 and B = 2.4 the density is 1.2 and D =
  // 4.8. With A = 0 the division yields a NaN or an infinity that the test below rejects.
  const double D = ((B / A) * A) * A;
  // Without faces or density (A or B zero, or not yet summed) there is no
  // correction to make: the pressure stays.
  if (!(D > 0.0) || !std::isfinite(D)) return;
  bc_param_t& p = bc->param;
  // Too much outflow raises the outlet pressure, too little lowers it. With relax 0.5, m = 10, a
  // target of 8 and D = 4.8 the step is 0.5 * 2 * 10 / 4.8 = 2.08. The absolute value leaves the
  // sign to the difference alone, so reversed flow (m < 0) under a positive target still lowers
  // the pressure.
  p.p.value += p.relax.value * (m - p.mass_flow.value) * std::fabs(m) / D;
}

// `sums` must hold `records` blocks of 25 values in the order of bc_get. Conditions beyond
// `records` keep their pressure.
success_t sys_uns_mf_update_bc_from(const double* sums, std::uint32_t records)
{
  const std::uint32_t n = bc_count();
  for (std::uint32_t i = 0; i < n && i < records; ++i) {
    bc_t* bc = bc_get(i);
    if (bc->type == BC_OUTLET && bc->param.mass_flow.given)
      sys_uns_mf_update_bc_massflow(bc, sums + static_cast<std::size_t>(kSumRecord) * i);
  }
  // Reached whether or not the loop moved a pressure, and its result is the result of the whole
  // update.
  return cluster_worker_run_setup(__FILE__, __LINE__, parallel_designation(), cluster_bc_copy_type11_value, nullptr);
}

namespace {

// The zones' per-condition records summed over the zones of the rank and the
// ranks of the designation.
int summed_bc_records(std::vector<double>* sums)
{
  const std::uint32_t n = bc_count();
  // Sized by the conditions and not by what the zones hold, so the reduction has the same length
  // on every rank, and a rank whose zones have no records contributes zeros.
  sums->assign(static_cast<std::size_t>(kSumRecord) * n, 0.0);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    const auto* record = static_cast<const double*>(zone->bc_sums.data);
    // A zone may hold fewer records than there are conditions: with 3 conditions and 2 records, 50
    // entries are added and the last 25 get nothing from this zone. The clamp also stops a larger
    // count from writing past the end of the sums.
    const std::uint64_t count = zone->bc_sums.count < n ? zone->bc_sums.count : n;
    for (std::size_t k = 0; record && k < count * kSumRecord; ++k) (*sums)[k] += record[k];
  }
  // An empty list leaves before the reduction. The ranks share the same conditions, so they all
  // skip it together.
  if (n == 0) return 1;
  return mpi_allreduce_double_own(sums->data(), static_cast<int>(sums->size()), 0);
}

}  // namespace

namespace {

// Whether an outlet controls its mass flow: only such a condition changes
// from one iteration to the next. Every rank reads the same conditions.
bool controls_massflow()
{
  for (std::uint32_t i = 0; i < bc_count(); ++i) {
    const bc_t* bc = bc_get(i);
    if (bc->type == BC_OUTLET && bc->param.mass_flow.given) return true;
  }
  return false;
}

}  // namespace

success_t sys_uns_mf_update_bc()
{
  // Without such an outlet there is nothing to sum nor to copy: every rank
  // leaves out the collectives alike.
  if (!controls_massflow()) return 1;
  std::vector<double> sums;
  const int ok = summed_bc_records(&sums);
  // One rank's failure becomes everybody's, so that all ranks leave here together and none goes on
  // alone into the update.
  if (!mpi_and_reduce_own(ok)) return 0;
  return sys_uns_mf_update_bc_from(sums.data(), bc_count());
}

// Sums the weighted face area of each condition over zones and ranks and fails if a mass-flow
// outlet has none. Such an outlet would otherwise run on unnoticed, because the pressure update
// returns without a correction when the area is zero.
success_t sys_mf_check_massflow_outlets()
{
  const std::uint32_t n = bc_count();
  std::vector<double> area(n, 0.0);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    if (zone->grid_kind != 2) continue;
    const uns_face_classes_t& classes = zone->grid.uns.faces;
    const zone_face_geometry_t g = zone_face_geometry(zone);
    const std::uint32_t ghosts = zone->grid.uns.build.idx_last_neig;
    for (std::uint32_t b = 0; b < classes.nbc && b < n; ++b)
      for (std::uint32_t f = classes.bc[b].first; f < classes.bc[b].first + classes.bc[b].count; ++f) {
        // The mass flows are summed along the stored normals: outward only
        // because the grid reader puts the ghost cell second.
        kavex_assert(zone->stack.face_cell_1[f] >= ghosts);
        // The weight counts as well: an outlet whose faces all have weight zero ends with area 0
        // and is rejected like one without faces.
        area[b] += g.of(f)[ZONE_FACE_AREA] * g.of(f)[ZONE_FACE_AREA_WEIGHT];
      }
  }
  // From here on every rank holds the same global areas and so reaches the same verdict. An outlet
  // with faces on one rank only passes on all of them.
  int ok = n == 0 || mpi_allreduce_double_own(area.data(), static_cast<int>(n), 0);
  // `ok` in the loop condition ends the search at the first outlet without area, so one message is
  // written even if several are affected.
  for (std::uint32_t b = 0; ok && b < n; ++b) {
    const bc_t* bc = bc_get(b);
    if (bc->type != BC_OUTLET || !bc->param.mass_flow.given || area[b] > 0.0) continue;
    char text[256];
    std::snprintf(text, sizeof text, "outlet '%s' with -mass.flow has no face area", bc->name);
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, text);
    ok = 0;
  }
  return mpi_and_reduce_own(ok);
}

// ---- expansion ---------------------------------------------------------------------

success_t sys_uns_mf_expand_r_ru_rv_rw_re(const zone_worker_t* w, const double q[5], flx_mf_state_t* out)
{
  // The order matters: p comes from the conserved values, T and H need p, and c needs both p and
  // T. The density must not be zero, since each specific value is the conserved one times 1 / r; q
  // = {2, 20, ...} gives u = 10.
  const eos_t* eos = w->eos;
  const double r = q[0], f = 1.0 / q[0];
  out->r = r;
  out->u = q[1] * f;
  out->v = q[2] * f;
  out->w = q[3] * f;
  out->E = q[4] * f;
  out->p = eos->p_cons(eos, q[0], q[1], q[2], q[3], q[4], 0.0);
  out->T = eos->T(eos, r, out->p);
  out->H = eos->h_rpe(eos, r, out->p, out->E);
  // The boundary state forms and the wall Jacobians read c: never stale.
  out->c = eos->cRPT(eos, r, out->p, out->T);
  return 1;
}

// ---- diagonal time terms ------------------------------------------------------------

namespace {

// Sets the same value on the diagonal of every cell in the batch. In block form a cell takes n * n
// entries and the diagonal lies n + 1 apart: for n = 5 at 0, 6, 12, 18 and 24. Otherwise a cell
// takes just n entries. The values are assigned, not added, and off-diagonal entries are left as
// they were, so the buffer's earlier content stays there.
template <bool Block>
success_t diagonal(zone_worker_t* w, std::uint32_t first, std::uint32_t count, auto value_of)
{
  const std::uint32_t n = w->system->neq;
  double* out = w->out_cell;
  if (!out) return 0;
  const std::size_t per_cell = Block ? static_cast<std::size_t>(n) * n : n;
  for (std::uint32_t c = first; c < first + count; ++c) {
    const double x = value_of(c);
    double* o = out + per_cell * (c - first);
    for (std::uint32_t k = 0; k < n; ++k) o[Block ? k * (n + 1) : k] = x;
  }
  return 1;
}

// The stored factor is scaled by the system's current ramp value to give the local step: a factor
// of 0.002 and a ramp value of 5 give a step of 0.01 and a diagonal of 100. Raising the ramp value
// thus weakens the diagonal. Both numbers must be non-zero; a missing field returns 0 before
// anything is written.
template <bool Block>
success_t pseudo_time(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_field_t dt = w->pack->cell[ZONE_CELL_DT_FACTOR];
  const double cfl = w->system->ramp_value;
  if (!dt) return 0;
  return diagonal<Block>(w, first, count, [&](std::uint32_t c) { return 1.0 / (dt[c] * cfl); });
}

// The physical step is the same everywhere, so one value serves all cells: g_dt = 0.01 gives 150.
// No cell field is needed, unlike in the pseudo-time term.
template <bool Block>
success_t dual_time(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  // The weight of the current level in the second-order backward difference.
  const double x = 1.5 / g_dt;
  return diagonal<Block>(w, first, count, [x](std::uint32_t) { return x; });
}

}  // namespace

success_t sys_uns_mf_cell_lhs_dt(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return pseudo_time<true>(w, first, count);
}
// Writes n values per cell where the block kernel above writes n * n. The two outputs are not
// interchangeable, so the selectors choose between them by the convection Jacobian setting.
success_t sys_uns_mf_cell_lhs_dt_matrixfree(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return pseudo_time<false>(w, first, count);
}
success_t sys_uns_mf_cell_lhs_dual(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return dual_time<true>(w, first, count);
}
success_t sys_uns_mf_cell_lhs_dual_matrixfree(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return dual_time<false>(w, first, count);
}

// ---- axisymmetric source and its Jacobian row ------------------------------------------

namespace {

// What the axisymmetric kernels read, taken once per batch.
struct axi_view_t {
  // A field may be null when the case does not carry it, so a kernel asks the matching *_complete
  // test before it indexes one. Here z is the radial coordinate and w the radial velocity, while
  // `radius` is the cell's volume weight by which the finished source is divided.
  zone_field_t r, p, u, v, w, radius, z, mu, dudx, dvdy, dwdz, mu_t, k;
  phys_hoop_f hoop;
  static axi_view_t of(const zone_worker_t* wk)
  {
    const zone_field_t* cell = wk->pack->cell;
    const zone_field_t* x = cell + ZONE_SLOT_EXPANDED;
    // The initialisers follow the declaration order of the members. Nearly all have the same type,
    // so a swapped pair would still compile and feed the kernels wrong values. The offsets +1 and
    // +2 pick the y derivative of v and the z derivative of w from their gradients.
    return {cell[ZONE_SLOT_Q],
            x[MF_X_P],
            x[MF_X_U],
            x[MF_X_V],
            x[MF_X_W],
            cell[ZONE_CELL_VOLUME_WEIGHT],
            cell[ZONE_CELL_Z],
            cell[ZONE_SLOT_MU],
            cell[ZONE_SLOT_GRAD_U],
            cell[ZONE_SLOT_GRAD_V + 1],
            cell[ZONE_SLOT_GRAD_W + 2],
            cell[ZONE_SLOT_MU_T],
            cell[ZONE_SLOT_K],
            wk->system->model.phys.hoop};
  }
  bool inviscid_complete() const { return r && p && u && v && w && radius && z; }
  bool viscous_complete() const { return inviscid_complete() && mu && dudx && dvdy && dwdz; }
  // Each test includes the one before it. k is demanded only when the kernel reads it, so a model
  // without k is not turned away.
  bool turbulent_complete(bool kinetic) const { return viscous_complete() && mu_t && (k || !kinetic); }
  // The effective viscosity and rho k of a laminar or turbulent cell (k of
  // the k-omega models; the eddy-viscosity model carries none).
  template <bool Turbulent>
  double mu_e(std::uint32_t c) const { return Turbulent ? mu[c] + mu_t[c] : mu[c]; }
  // With Kinetic false k is never touched, which matters because it may then be null.
  template <bool Kinetic>
  double rho_k(std::uint32_t c) const { return Kinetic ? r[c] * k[c] : 0.0; }
};

constexpr int kRadialRow = 3 * 5;  // the first entry of row 3 of a 5 x 5 block

// Writes the source of the radial momentum, entry 3 of each cell's five, and leaves the other four
// alone. The third cell of a batch therefore writes entry 13. Inviscid flow has only the pressure
// term: p = 100000 at a radius of 0.5 gives 200000. Kinetic follows Turbulent unless it is given,
// so only the eddy-viscosity model has to switch it off.
template <bool Viscous, bool Turbulent = false, bool Kinetic = Turbulent>
success_t axi_source(zone_worker_t* wk, std::uint32_t first, std::uint32_t count)
{
  const axi_view_t v = axi_view_t::of(wk);
  double* out = wk->out_cell;
  if (!out || !(Turbulent ? v.turbulent_complete(Kinetic) : Viscous ? v.viscous_complete() : v.inviscid_complete()))
    return 0;
  for (std::uint32_t c = first; c < first + count; ++c) {
    double s = v.p[c];
    // The viscous form also needs the velocity derivatives and the system's hoop function,
    // evaluated at the radial velocity and coordinate.
    if constexpr (Viscous)
      s = flx_mf_axi_radial_source(v.p[c], v.w[c], v.z[c], v.mu_e<Turbulent>(c), v.rho_k<Kinetic>(c), v.dudx[c],
                                   v.dvdy[c], v.dwdz[c], v.hoop(v.w[c], v.z[c]));
    out[5 * static_cast<std::size_t>(c - first) + 3] = s / v.radius[c];
  }
  return 1;
}

// Fills the radial-momentum row with the derivative of the source by the conserved values, negated
// because it stands on the left-hand side. Viscosity, velocity gradients and rho k are held fixed:
// they enter the source but add no derivative here.
template <bool Viscous, bool Turbulent = false, bool Kinetic = Turbulent>
success_t axi_jacobian(zone_worker_t* wk, std::uint32_t first, std::uint32_t count)
{
  const axi_view_t v = axi_view_t::of(wk);
  double* out = wk->out_cell;
  const eos_t* eos = wk->eos;
  if (!out || !eos ||
      !(Turbulent ? v.turbulent_complete(Kinetic) : Viscous ? v.viscous_complete() : v.inviscid_complete()))
    return 0;
  const double g1 = eos->gamma - 1.0, h_f = eos->h_f;
  for (std::uint32_t c = first; c < first + count; ++c) {
    // With gamma = 1.4, h_f = 0 and u = 100 as the only velocity, the density entry is 0.4 * 5000
    // = 2000, the r u entry -40 and the energy entry 0.4. At a radius of 0.5 the factor x is -2,
    // so they are stored as -4000, 80 and -0.8.
    const double r = v.r[c], u = v.u[c], vv = v.v[c], w = v.w[c];
    // dp/dQ of p = (g - 1)(re - |r u|^2 / (2 r) - r h_f).
    double row[5] = {g1 * (0.5 * (u * u + vv * vv + w * w) - h_f), -g1 * u, 0.0, -g1 * w, g1};
    if constexpr (Viscous) {
      // Derivative of the viscous term -4/3 mu w / z, where w is (r w) / r: by r w it is -m, by r
      // it is +m w. With mu = 0.003, r = 1, z = 0.5 and w = 10, m is 0.008, so the density entry
      // gains 0.08 and the r w entry loses 0.008. z must not be zero.
      const double m = 4.0 / 3.0 * v.mu_e<Turbulent>(c) / (r * v.z[c]);
      row[0] += m * w;
      row[3] -= m;
    }
    const double x = -1.0 / v.radius[c];
    double* J = out + 25 * static_cast<std::size_t>(c - first) + kRadialRow;
    J[0] = x * row[0];
    J[1] = x * row[1];
    J[3] = x * row[3];
    J[4] = x * row[4];
  }
  return 1;
}

}  // namespace

success_t sys_uns_mf_cell_rhs_axi_sorc_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_source<false>(w, first, count);
}
success_t sys_uns_mf_cell_rhs_axi_sorc_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_source<true>(w, first, count);
}
success_t sys_uns_mf_cell_lhs_axi_sorc_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_jacobian<false>(w, first, count);
}
success_t sys_uns_mf_cell_lhs_axi_sorc_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_jacobian<true>(w, first, count);
}
// The third template argument is left to its default, so rho k takes part and a missing k field
// makes the kernel return 0.
success_t sys_uns_mf_cell_rhs_axi_sorc_trb_kw(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_source<true, true>(w, first, count);
}
success_t sys_uns_mf_cell_lhs_axi_sorc_trb_kw(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_jacobian<true, true>(w, first, count);
}
// The explicit false drops rho k: this model needs mu_t but no k field.
success_t sys_uns_mf_cell_rhs_axi_sorc_trb_dnu(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_source<true, true, false>(w, first, count);
}
success_t sys_uns_mf_cell_lhs_axi_sorc_trb_dnu(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_jacobian<true, true, false>(w, first, count);
}

// ---- initialisations ----------------------------------------------------------------------

namespace {

// The mean flow's cell in the hooks' value order: r, p, T, r u, r v, r w,
// r E, by their slots, whichever system asks (a turbulence system's domain
// initialisation reads the flow's values too).
void mf_cell_values(const zone_worker_t* w, std::uint32_t c, double* values)
{
  // Pressure and temperature are read from the expanded slots, not computed from the conserved
  // ones, so the cell must have been expanded before its values are asked for. The loop relies on
  // r u, r v, r w and r E being consecutive both in the slots and in the PHYS_VALUE order.
  const zone_field_t* f = w->pack->cell;
  const zone_field_t* x = f + ZONE_SLOT_EXPANDED;
  values[PHYS_VALUE_R] = f[ZONE_SLOT_Q][c];
  values[PHYS_VALUE_P] = x[MF_X_P][c];
  values[PHYS_VALUE_T] = x[MF_X_T][c];
  for (int k = 0; k < 4; ++k) values[PHYS_VALUE_RU + k] = f[ZONE_SLOT_Q + 1 + k][c];
}

// Shared by the free-stream and domain initialisations and by sys_mf_domain_state, so they all
// agree on the first slot and on how a cell's values are read.
const sys_cell_init_layout_t kLayout{ZONE_SLOT_Q, mf_cell_values};

// `levels` is true only in the _unsteady variants, which are installed when g_dual_time is set.
success_t init_freestream(zone_worker_t* w, zone_range_t range, bool levels)
{
  return sys_cell_init_freestream(w, range, levels, kLayout);
}
success_t init_domain(zone_worker_t* w, zone_range_t range, bool levels)
{
  return sys_cell_init_domain(w, range, levels, kLayout);
}

}  // namespace

success_t sys_uns_mf_cell_init_freestream(zone_worker_t* w, zone_range_t range) { return init_freestream(w, range, false); }
success_t sys_uns_mf_cell_init_freestream_unsteady(zone_worker_t* w, zone_range_t range)
{
  return init_freestream(w, range, true);
}
success_t sys_uns_mf_cell_init_domain(zone_worker_t* w, zone_range_t range) { return init_domain(w, range, false); }
success_t sys_uns_mf_cell_init_domain_unsteady(zone_worker_t* w, zone_range_t range)
{
  return init_domain(w, range, true);
}

success_t sys_mf_domain_state(zone_worker_t* w, const init_registry_t* init, std::uint32_t c, double* first,
                              double* second)
{
  return sys_cell_domain_state(w, init, c, kLayout, first, second);
}

// ---- face weight ---------------------------------------------------------------------------

void sys_uns_mf_face_weight(const double x_f[3], const double n[3], const double x_a[3], const double x_b[3],
                            double* wx, double* wy, double* wz)
{
  // Signed distances of the face from the two cell centres, along the normal. For centres on
  // opposite sides they have opposite signs.
  const double da = n[0] * (x_f[0] - x_a[0]) + n[1] * (x_f[1] - x_a[1]) + n[2] * (x_f[2] - x_a[2]);
  const double db = n[0] * (x_f[0] - x_b[0]) + n[1] * (x_f[1] - x_b[1]) + n[2] * (x_f[2] - x_b[2]);
  // Absolute values make the sum the normal distance between the centres, whichever cell comes
  // first. With n = (1, 0, 0), the face at x = 1 and centres at 0.6 and 1.5, the distances are 0.4
  // and -0.5 and s = 1 / 0.9 = 1.11. The length of n cancels out of the result. At least one
  // centre must lie off the face plane, or the division is by zero.
  const double s = 1.0 / (std::fabs(da) + std::fabs(db));
  *wx = s * n[0];
  *wy = s * n[1];
  *wz = s * n[2];
}

// ---- selectors and installation ----------------------------------------------------------------

zone_kernel_f sys_uns_compressible_fluid_mean_flow_cell_lhs_dt_(zone_worker_t*, std::uint64_t flags, std::uint32_t type)
{
  // ZONE_KERNEL_NONE means there is nothing to do for these cells, unlike SYS_UNS_UNSUPPORTED,
  // which the axisymmetric selectors return for a model they do not know.
  if (!own_cell(flags, type)) return ZONE_KERNEL_NONE;
  return g_convection_jacobian == CONVECTION_JACOBIAN_MATRIXFREE ? sys_uns_mf_cell_lhs_dt_matrixfree
                                                                 : sys_uns_mf_cell_lhs_dt;
}

zone_kernel_f sys_uns_compressible_fluid_mean_flow_cell_lhs_dual_(zone_worker_t*, std::uint64_t flags,
                                                                  std::uint32_t type)
{
  if (!own_cell(flags, type)) return ZONE_KERNEL_NONE;
  return g_convection_jacobian == CONVECTION_JACOBIAN_MATRIXFREE ? sys_uns_mf_cell_lhs_dual_matrixfree
                                                                 : sys_uns_mf_cell_lhs_dual;
}

zone_kernel_f sys_uns_compressible_fluid_mean_flow_cell_rhs_axi_sorc_(zone_worker_t* w, std::uint64_t flags,
                                                                      std::uint32_t type)
{
  if (!own_cell(flags, type)) return ZONE_KERNEL_NONE;
  // The two k-omega models share a kernel because both supply mu_t and k in the same slots. A new
  // viscous model needs a case here and in the Jacobian selector below, so that source and
  // derivative stay a pair.
  switch (w->system->viscous_model) {
    case MF_INVISCID:
      return sys_uns_mf_cell_rhs_axi_sorc_inviscid;
    case MF_LAMINAR:
      return sys_uns_mf_cell_rhs_axi_sorc_laminar;
    case MF_KW_TNT:
    case MF_KW_SST:
      return sys_uns_mf_cell_rhs_axi_sorc_trb_kw;
    case MF_SA:
      return sys_uns_mf_cell_rhs_axi_sorc_trb_dnu;
    default:
      return SYS_UNS_UNSUPPORTED;
  }
}

zone_kernel_f sys_uns_compressible_fluid_mean_flow_cell_lhs_axi_sorc_(zone_worker_t* w, std::uint64_t flags,
                                                                      std::uint32_t type)
{
  if (!own_cell(flags, type)) return ZONE_KERNEL_NONE;
  switch (w->system->viscous_model) {
    case MF_INVISCID:
      return sys_uns_mf_cell_lhs_axi_sorc_inviscid;
    case MF_LAMINAR:
      return sys_uns_mf_cell_lhs_axi_sorc_laminar;
    case MF_KW_TNT:
    case MF_KW_SST:
      return sys_uns_mf_cell_lhs_axi_sorc_trb_kw;
    case MF_SA:
      return sys_uns_mf_cell_lhs_axi_sorc_trb_dnu;
    default:
      return SYS_UNS_UNSUPPORTED;
  }
}

// The check contains reductions over the ranks, so each rank must enter it equally often. Letting
// only the cluster at position 0 through, or a worker without a cluster, keeps it to one entry
// however many clusters a rank has.
success_t sys_uns_cluster_setup_massflow(zone_worker_t* w)
{
  // Once per run: the check is over every zone of the rank.
  if (w->cluster && w->cluster->position != 0) return 1;
  return sys_mf_check_massflow_outlets();
}

zone_kernel_f sys_uns_compressible_fluid_mean_flow_cell_rhs_dual_(zone_worker_t*, std::uint64_t flags,
                                                                  std::uint32_t type)
{
  return own_cell(flags, type) ? sys_uns_cell_rhs_dualtime_bdf2 : ZONE_KERNEL_NONE;
}

// g_dual_time, g_axisymmetric and system->frozen are read here once and must be settled before the
// call. The convection Jacobian setting and the viscous model are read later, each time a selector
// runs.
void sys_mf_install_cell_operations(system_t* system)
{
  system_selectors_t& s = system->select;
  system_op_f* ops = system->ops;
  system->update_iteration = sys_uns_mf_update_bc;
  system->cluster_setup = sys_uns_cluster_setup_massflow;
  ops[FPTR_SYSTEM_CELL_INIT_FREESTREAM] = g_dual_time ? sys_uns_mf_cell_init_freestream_unsteady
                                                      : sys_uns_mf_cell_init_freestream;
  ops[FPTR_SYSTEM_CELL_INIT_DOMAIN] = g_dual_time ? sys_uns_mf_cell_init_domain_unsteady : sys_uns_mf_cell_init_domain;
  // A frozen system gets no diagonal time terms. Its initialisations, mass-flow update, dual-time
  // right-hand side and axisymmetric terms are installed regardless.
  if (!system->frozen) {
    s.cell[FPTR_CELL_LHS_DT] = sys_uns_compressible_fluid_mean_flow_cell_lhs_dt_;
    if (g_dual_time) s.cell[FPTR_CELL_LHS_DUAL] = sys_uns_compressible_fluid_mean_flow_cell_lhs_dual_;
  }
  if (g_dual_time) s.cell[FPTR_CELL_RHS_DUAL] = sys_uns_compressible_fluid_mean_flow_cell_rhs_dual_;
  if (g_axisymmetric) {
    s.cell[FPTR_CELL_RHS_AXI_SORC] = sys_uns_compressible_fluid_mean_flow_cell_rhs_axi_sorc_;
    s.cell[FPTR_CELL_LHS_AXI_SORC] = sys_uns_compressible_fluid_mean_flow_cell_lhs_axi_sorc_;
  }
}
