// The cell and node kernels of the Spalart-Allmaras system, its per-cell
// operations and its cell and node selectors.
#include <cmath>
#include <vector>

#include "core/domain.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "core/log.h"
#include "core/solver_state.h"
#include "flux/flx_trb_sa.h"
#include "grid/cluster.h"
#include "models/sys_cell_init.h"
#include "models/sys_mf_cell.h"
#include "solver/petsc.h"
#include "system/cluster_pass.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "system/sys_uns_time.h"
#include "turbulence/trb_sa.h"
#include "turbulence/trb_sa_kernels.h"
#include "zone/zone_stack.h"

namespace {

// ---- pack ------------------------------------------------------------------------------

constexpr std::uint32_t kValues[2] = {ZONE_SLOT_NU, ZONE_SLOT_R};
// The three two-entry lists run in parallel: entry 0 is nu~ and entry 1 is rho in each. A
// reordering in one must be made in all, and nu~ must stay first, because the limiter passes these
// lists with a count of 1 and so sees entry 0 alone.
constexpr std::uint32_t kNodes[2] = {ZONE_NODE_NU, ZONE_NODE_R};
constexpr std::uint32_t kGradients[2] = {ZONE_SLOT_GRAD_NU, ZONE_SLOT_TRB_GRAD_R};
constexpr std::uint32_t kPhi[1] = {ZONE_SLOT_TRB_LIMITER_NU};

// G: the gradients of nu~ and rho by the system's method.
success_t gradients(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const system_t* s = w->system;
  const gradient_list_t list{2, kValues, kNodes, kGradients};
  // The table is read in its second block: with N methods the index lies in N to 2N - 1, and the
  // remainder folds a larger setting back, so settings 1 and N + 1 both pick entry N + 1.
  return g_gradient_table[GRADIENT_METHODS + s->cell_gradient % GRADIENT_METHODS](w, {first, count, 1}, list);
}

// L: the limiter of nu~, its difference scale the reference kinematic
// viscosity (reference_scale[0]).
success_t limiter(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const system_t* s = w->system;
  // The limiter is handed the gradient slots of nu~, so gradients() must have filled them for
  // these cells first. The count of 1 leaves rho without a limiter here.
  const limiter_list_t list{1, kValues, kGradients, kPhi, &s->limiter, s->reference_scale, s->reference_length,
                            ZONE_SLOT_P};
  return g_limiter_table_stack[s->limiter.kind](w, {first, count, 1}, list);
}

// Z: zero gradients, limiter 1.
success_t zero_gradients(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_field_t* c = w->pack->cell;
  // All six gradient fields are tested before the first write, so a missing one fails the call
  // with nothing changed. The limiter field may be absent; then only the gradients are cleared.
  for (const std::uint32_t g : kGradients)
    for (std::uint32_t d = 0; d < 3; ++d)
      if (!c[g + d]) return 0;
  const zone_field_t& phi = c[ZONE_SLOT_TRB_LIMITER_NU];
  for (std::uint32_t k = first; k < first + count; ++k) {
    for (const std::uint32_t g : kGradients)
      for (std::uint32_t d = 0; d < 3; ++d) c[g + d][k] = 0.0;
    // With a zero gradient and a limiter of 1, a linear reconstruction from this cell gives back
    // the cell value itself, for example 3 + 1 * 0 = 3.
    if (phi) phi[k] = 1.0;
  }
  return 1;
}

// E and M: the eddy viscosity of the law, and the zone's largest over its own cells.
success_t eddy_viscosity(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_field_t* c = w->pack->cell;
  const zone_field_t rho = c[ZONE_SLOT_R], mu = c[ZONE_SLOT_MU], nu = c[ZONE_SLOT_NU], mu_t = c[ZONE_SLOT_MU_T];
  if (!rho || !mu || !nu || !mu_t) return 0;
  zone_t* zone = w->zone;
  // Cells from this index on still get their mu_t below, but they stay out of the maximum, so a
  // ghost or halo value is never reported as the zone's largest.
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  const uns_cell_t* records = zone->grid.uns.cell.data;
  zone_extreme_t& largest = zone->maximal_eddy_viscosity;
  for (std::uint32_t k = first; k < first + count; ++k) {
    const double m = trb_sa_eddy_viscosity(rho[k], nu[k], mu[k]);
    mu_t[k] = m;
    // The strict comparison keeps the earlier cell on a tie and never lets a value that is not a
    // number win. The maximum carries over from batch to batch, since nothing here resets it: with
    // 2.0 held, a batch of 1.5 and 2.5 leaves 2.5 with that cell's index and orig number.
    if (k < own && m > largest.value)
      largest = {m, static_cast<std::int32_t>(k), static_cast<std::int32_t>(records[k].orig)};
  }
  return 1;
}

}  // namespace

// No limiter is computed at first order, so its slot keeps what it held. The selector returns this
// kernel for ghost and inner wall-function cells alike when the spatial order is below 2.
success_t sys_uns_compressible_fluid_trb_dnu_pack_wf_ghost_first_order(zone_worker_t* w, std::uint32_t first,
                                                                      std::uint32_t count)
{
  return gradients(w, first, count);
}
success_t sys_uns_compressible_fluid_trb_dnu_pack_wf_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return zero_gradients(w, first, count);
}
// The wall-function forms stop before eddy_viscosity(): mu_t of these cells is left as it stands,
// and they do not enter the zone's maximum.
success_t sys_uns_compressible_fluid_trb_dnu_pack_wf(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return gradients(w, first, count) && limiter(w, first, count);
}
success_t sys_uns_compressible_fluid_trb_dnu_pack_first_order(zone_worker_t* w, std::uint32_t first,
                                                              std::uint32_t count)
{
  return gradients(w, first, count) && eddy_viscosity(w, first, count);
}
// The gradients are set rather than computed, but mu_t comes from the ghost's own rho, nu~ and mu
// by the same law as inside the zone.
success_t sys_uns_compressible_fluid_trb_dnu_pack_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return zero_gradients(w, first, count) && eddy_viscosity(w, first, count);
}
// The limiter reads the gradients just written, so those two steps cannot change places. The chain
// stops at the first failure: after a failed gradient neither the limiter nor mu_t is touched.
success_t sys_uns_compressible_fluid_trb_dnu_pack(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return gradients(w, first, count) && limiter(w, first, count) && eddy_viscosity(w, first, count);
}

// Recovers nu~ from the stored unknown rho nu~, so rho of these cells must already hold the
// matching state. An unknown of 0.6 with rho 1.2 gives 0.5. The gradient, limiter and
// eddy-viscosity steps read the slot filled here, so this has to run before them.
success_t sys_uns_compressible_fluid_trb_dnu_expand_cell(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_field_t rho = w->pack->cell[ZONE_SLOT_R], nu = w->pack->cell[ZONE_SLOT_NU];
  if (!q || !rho || !nu) return 0;
  for (std::uint32_t c = first; c < first + count; ++c) nu[c] = q.of(c)[0] / rho[c];
  return 1;
}

// ---- sources and time terms -----------------------------------------------------------------

namespace {

using cell_function_f = void (*)(zone_worker_t*, std::uint32_t, double*, double);

// A function of (cell, out, wall distance) over the batch, one value per cell.
success_t per_cell(zone_worker_t* w, std::uint32_t first, std::uint32_t count, cell_function_f f)
{
  const zone_field_t d = w->pack->cell[ZONE_CELL_WALL_DISTANCE];
  double* out = w->out_cell;
  if (!d || !out) return 0;
  // Fields go by cell index, the output by position in the batch: with first = 100, cell 103
  // writes out[3].
  for (std::uint32_t c = first; c < first + count; ++c) f(w, c, out + (c - first), d[c]);
  return 1;
}

}  // namespace

success_t sys_uns_trb_dnu_cell_rhs_sorc_sa_2012(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return per_cell(w, first, count, flx_trb_dnu_sorc_sa_2012);
}
success_t sys_uns_trb_dnu_cell_rhs_sorc_sa_2012_comp(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return per_cell(w, first, count, flx_trb_dnu_sorc_sa_2012_comp);
}
// Uses the same driver as the source itself, so the source Jacobian also lands as one value per
// cell in out_cell, and the call fails in the same way without a wall distance.
success_t sys_uns_jac_trb_dnu_sorc_sa_2012(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return per_cell(w, first, count, jac_trb_dnu_sorc_sa_2012);
}
success_t sys_uns_jac_trb_dnu_sorc_sa_2012_comp(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return per_cell(w, first, count, jac_trb_dnu_sorc_sa_2012_comp);
}

// Gives the pseudo-time diagonal as the inverse of the cell's step factor times the system's ramp
// value. A factor of 0.01 and a ramp value of 5 give 1 / 0.05 = 20, so raising the ramp value
// weakens the diagonal. Neither factor is tested for zero.
success_t sys_uns_trb_dnu_cell_lhs_dt(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_field_t dt = w->pack->cell[ZONE_CELL_DT_FACTOR];
  const double cfl = w->system->ramp_value;
  double* out = w->out_cell;
  if (!dt || !out) return 0;
  for (std::uint32_t c = first; c < first + count; ++c) out[c - first] = 1.0 / (dt[c] * cfl);
  return 1;
}

success_t sys_uns_trb_dnu_cell_lhs_dualtime_bdf2(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t dt0 = zone_set_view(w, ZONE_SET_DT0), dt1 = zone_set_view(w, ZONE_SET_DT1);
  double* out = w->out_cell;
  if (!q || !dt0 || !dt1 || !out) return 0;
  const double half = 0.5 / g_dt;
  for (std::uint32_t c = first; c < first + count; ++c) {
    // The base of 3 gives the 1.5 / g_dt of a second-order backward difference. The extra term
    // acts only where the DT0 level lies below the DT1 level, as (|d| - d) / 2 is 0 for d >= 0 and
    // |d| otherwise. With levels 1 and 3 and q = 2, d is -2 and the entry is 0.5 * (3 + 2 / 2) /
    // g_dt = 2 / g_dt.
    const double d = dt0.of(c)[0] - dt1.of(c)[0];
    // The division by the unknown is made for every cell, even where the extra term is 0, so q
    // must not be zero. A positive q also keeps the entry at or above 1.5 / g_dt.
    out[c - first] = half * (3.0 + (std::fabs(d) - d) * 0.5 / q.of(c)[0]);
  }
  return 1;
}

// ---- nodes ------------------------------------------------------------------------------------

namespace {

// The inverse-distance mean of the cells' nu~ (every cell of the node's
// list); 0 for a node without cells.
success_t node_means(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_t* zone = w->zone;
  const zone_field_t nu = w->pack->cell[ZONE_SLOT_NU], node_nu = w->pack->node[ZONE_NODE_NU];
  if (!nu || !node_nu) return 0;
  const zone_cell_geometry_t g = zone_cell_geometry(zone);
  const uns_node_t* nodes = zone->grid.uns.node.data;
  const std::uint32_t* node_cell = zone->grid.uns.node_cell.data;
  for (std::uint32_t n = first; n < first + count; ++n) {
    const double* xn = zone_node_xyz(zone, n);
    double W = 0.0, S = 0.0;
    for (std::uint32_t k = 0; k < nodes[n].node_cell_count; ++k) {
      // The cells of a node are a slice of one shared list, beginning at node_cell_first. The nu~
      // slot of each cell in the slice must be filled before the node pass.
      const std::uint32_t c = node_cell[nodes[n].node_cell_first + k];
      const double* xc = g.of(c) + ZONE_CELL_X;
      const double d[3] = {xn[0] - xc[0], xn[1] - xc[1], xn[2] - xc[2]};
      // Cells at distances 1 and 2 with nu~ 4 and 1 get the weights 1 and 0.5, so S = 4.5, W = 1.5
      // and the node receives 3, nearer to the closer cell.
      const double wt = 1.0 / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      W += wt;
      S += wt * nu[c];
    }
    node_nu[n] = W > 0.0 ? S / W : 0.0;
  }
  return 1;
}

}  // namespace

success_t sys_uns_compressible_fluid_trb_dnu_pack_node(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_means(w, first, count);
}
// A no-slip node takes the same mean: no wall value of nu~ is imposed at nodes.
success_t sys_uns_compressible_fluid_trb_dnu_pack_node_noslip(zone_worker_t* w, std::uint32_t first,
                                                             std::uint32_t count)
{
  return node_means(w, first, count);
}
// Reads no cell values, so it needs only the node field and does not depend on nu~ having been
// expanded.
success_t sys_uns_compressible_fluid_trb_dnu_pack_node_zero(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_field_t node_nu = w->pack->node[ZONE_NODE_NU];
  if (!node_nu) return 0;
  for (std::uint32_t n = first; n < first + count; ++n) node_nu[n] = 0.0;
  return 1;
}

// ---- positivity and floor ----------------------------------------------------------------------

namespace {

constexpr std::uint32_t kReportLimit = 50;

// Visits count cells from first in steps of stride; count is a number of cells, not an end index.
// With first = 10, count = 3 and stride = 2 the cells are 10, 12 and 14. A stride of -1 gives 10,
// 9 and 8, since the unsigned addition wraps.
template <typename Each>
void for_cells(zone_range_t range, Each each)
{
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) each(c);
}

// Where the increment of the coming update comes from.
enum class increment_e { dq, solution_vector, local_solution };

// Predicts the unknown after the coming update without storing it, and fails if any prediction is
// not finite. Despite the name a negative prediction passes; raising low values is left to the
// realizability kernel.
template <bool Stage, increment_e Increment>
success_t positivity(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  const zone_set_view_t rk = zone_set_view(w, ZONE_SET_RKN);
  const petsc_system_t& petsc = w->system->petsc_system[0];
  if (!q || (Stage && !rk) || !w->stage) return 0;
  // Only the source chosen by Increment has to exist, so a run without PETSc arrays can still use
  // the dq form.
  if ((Increment == increment_e::dq && !dq) || (Increment == increment_e::solution_vector && !petsc.x) ||
      (Increment == increment_e::local_solution && !petsc.x_loc))
    return 0;
  const char* name = Stage ? "turbulent-dnu" : "turbulent-rdnu";
  const std::uint32_t own = w->zone->grid.uns.build.idx_last_own;
  const march_stage_t& stage = *w->stage;
  // Relaxation scales the weight of the increment alone. With c1 = 1, omega = 0.5, c3 = 1, q = 2
  // and an increment of -6, the unstaged prediction is -3 + 2 = -1, which is finite and accepted.
  const double c1 = stage.c1 * w->system->relax.omega, c2 = stage.c2, c3 = stage.c3;
  const flag_word_t* flags = static_cast<const flag_word_t*>(w->zone->cell_flags.data);
  const zone_cell_geometry_t g = zone_cell_geometry(w->zone);
  const uns_cell_t* records = w->zone->grid.uns.cell.data;
  int ok = 1;
  for_cells(range, [&](std::uint32_t i) {
    if ((flags[i].flags & CELL_FLAG_BOUNDARY) || i >= own) return;
    double x = 0.0;
    if constexpr (Increment == increment_e::dq) {
      x = dq.of(i)[0];
    } else if constexpr (Increment == increment_e::solution_vector) {
      // A failed read becomes NAN, so the cell fails the test below. Leaving x at 0 would let it
      // pass as a cell without change.
      if (petsc_vec_get_value(petsc.x, static_cast<PetscInt>(records[i].petsc_global), &x) != 0) x = NAN;
    } else {
      petsc_array_get_value(petsc.x_loc, static_cast<int>(records[i].petsc_local), &x);
    }
    const double p = (Stage ? c2 * rk.of(i)[0] : 0.0) + c1 * x + c3 * q.of(i)[0];
    if (std::isfinite(p)) return;
    ok = 0;
    // The counter is raised before the test, so messages appear for counts 1 to 49. Later failures
    // are silent but have still set ok to 0. The cell is logged as orig + 1, which counts from
    // one.
    if (++g_solver.report.positivity_reports < kReportLimit) {
      const double* xc = g.of(i) + ZONE_CELL_X;
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 55, name, p, w->cluster ? w->cluster->name : "?",
                 static_cast<int>(records[i].orig + 1), xc[0], xc[1], xc[2]);
    }
  });
  return ok;
}

}  // namespace

success_t sys_uns_compressible_fluid_trb_dnu_positivity_rk(zone_worker_t* w, zone_range_t range)
{
  return positivity<true, increment_e::dq>(w, range);
}
success_t sys_uns_compressible_fluid_trb_dnu_positivity_rk_petsc(zone_worker_t* w, zone_range_t range)
{
  return positivity<true, increment_e::solution_vector>(w, range);
}
success_t sys_uns_compressible_fluid_trb_dnu_positivity(zone_worker_t* w, zone_range_t range)
{
  return positivity<false, increment_e::dq>(w, range);
}
// The unstaged PETSc form reads the mapped local array by petsc_local, while the staged one reads
// the vector by petsc_global. Without a mapped array this call returns 0.
success_t sys_uns_compressible_fluid_trb_dnu_positivity_petsc(zone_worker_t* w, zone_range_t range)
{
  return positivity<false, increment_e::local_solution>(w, range);
}

// Raises the unknown rho nu~, not nu~ itself, to the floor. The nu~ slot is not touched, so it
// shows the raised value only after the expand kernel has run again.
success_t sys_uns_compressible_fluid_trb_dnu_realizability(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  if (!q) return 0;
  const double floor = g_trb_sa.floor;
  // A value that is not a number fails the comparison and stays for the
  // positivity check of the next update.
  for_cells(range, [&](std::uint32_t c) {
    double& s = q.of(c)[0];
    if (s < floor) s = floor;
  });
  return 1;
}

// ---- initialisations -------------------------------------------------------------------------

namespace {

void copy_to_levels(const zone_set_view_t& q, const zone_set_view_t& dt0, const zone_set_view_t& dt1, std::uint32_t c)
{
  // Equal levels make the difference between DT0 and DT1 zero, so the first dual-time step starts
  // with no trend in time.
  dt0.of(c)[0] = dt1.of(c)[0] = q.of(c)[0];
}

// rho nu~ of a state record (element k is slot k).
double unknown_of(const double* state) { return state[ZONE_SLOT_R] * state[ZONE_SLOT_NU]; }

success_t init_freestream(zone_worker_t* w, zone_range_t range, bool levels)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t dt0 = zone_set_view(w, ZONE_SET_DT0), dt1 = zone_set_view(w, ZONE_SET_DT1);
  const cluster_t* cluster = w->cluster;
  if (!q || !cluster || !cluster->freestream[0].values || (levels && (!dt0 || !dt1))) return 0;
  // One value, from the cluster's first free-stream state, serves the whole range. The time levels
  // are required only when they are to be filled.
  const double value = unknown_of(cluster->freestream[0].values);
  for_cells(range, [&](std::uint32_t c) {
    q.of(c)[0] = value;
    if (levels) copy_to_levels(q, dt0, dt1, c);
  });
  return 1;
}

// Whether a domain's state sets nu~: always on a fresh start; on a loaded
// solution only when it gives "-trb.dnu" of its own.
bool sets_nu(const init_registry_t* init) { return !init->from_defaults || init->param.trb_dnu.given; }

// Every domain holding the centroid, in input order, rewrites rho nu~ with rho
// and nu~ of its state as every system's free-stream operation completes it.
// A failing operation fails the call. The unsteady form fills both time
// levels of the cells it rewrote, and of every cell on a fresh start.
success_t init_domain(zone_worker_t* w, zone_range_t range, bool levels)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t dt0 = zone_set_view(w, ZONE_SET_DT0), dt1 = zone_set_view(w, ZONE_SET_DT1);
  if (!q || (levels && (!dt0 || !dt1))) return 0;
  const zone_cell_geometry_t g = zone_cell_geometry(w->zone);
  const std::uint32_t domains = domain_count();
  // On a loaded solution this is false, and cells that no domain rewrites keep the time levels
  // they already have.
  const bool every_cell_levels = levels && g_run.load_path == nullptr;
  // Both buffers are allocated once per call and reused from cell to cell. The state call fills a
  // second record as well, but only the first is read here.
  std::vector<double> first(CLUSTER_STATE_DOUBLES), second(CLUSTER_STATE_DOUBLES);
  int ok = 1;
  for_cells(range, [&](std::uint32_t c) {
    // for_cells has no early exit, so after a failure the remaining cells fall through here
    // unchanged.
    if (!ok) return;
    const double* x = g.of(c) + ZONE_CELL_X;
    bool rewritten = false;
    // A bound of 0 skips the domains but not the rest of the body, so a cell out of their reach
    // still gets its time levels on a fresh start.
    const std::uint32_t reached = sys_cell_domain_reaches(w, c) ? domains : 0;
    for (std::uint32_t i = 0; i < reached; ++i) {
      const domain_t* d = domain_get(i);
      if (!d->init || !domain_is_point_in_domain(d, x) || !sets_nu(d->init)) continue;
      if (!sys_mf_domain_state(w, d->init, c, first.data(), second.data())) {
        ok = 0;
        return;
      }
      // There is no break, so where two domains overlap the later one in the input wins.
      q.of(c)[0] = unknown_of(first.data());
      rewritten = true;
    }
    // Copied after the last domain, so that both levels match the final value and not an
    // intermediate one.
    if (every_cell_levels || (levels && rewritten)) copy_to_levels(q, dt0, dt1, c);
  });
  return ok;
}

}  // namespace

success_t sys_uns_trb_dnu_cell_init_domain(zone_worker_t* w, zone_range_t range) { return init_domain(w, range, false); }
success_t sys_uns_trb_dnu_cell_init_domain_unsteady(zone_worker_t* w, zone_range_t range)
{
  return init_domain(w, range, true);
}

success_t sys_uns_trb_dnu_cell_init_freestream(zone_worker_t* w, zone_range_t range)
{
  return init_freestream(w, range, false);
}
success_t sys_uns_trb_dnu_cell_init_freestream_unsteady(zone_worker_t* w, zone_range_t range)
{
  return init_freestream(w, range, true);
}

// ---- selectors ---------------------------------------------------------------------------------

namespace {

bool halo(std::uint64_t flags) { return (flags & (BCF_NEIG | BCF_CONNECTOR)) != 0; }
bool own_cell(std::uint64_t flags, std::uint32_t type) { return type != CELL_TYPE_GHOST && !halo(flags); }

// Rules 2 to 4 of the packed-cell choice.
zone_kernel_f pack_of(const zone_worker_t* w, std::uint64_t flags)
{
  const bool ghost = (flags & CELL_FLAG_BOUNDARY) != 0;
  // Tested before the viscous model, so a wall-function cell gets its kernel whatever model is
  // set; those kernels do not compute mu_t.
  if (flags & CELL_FLAG_WALL_FUNCTION) {
    if (g_spatial_order < 2) return sys_uns_compressible_fluid_trb_dnu_pack_wf_ghost_first_order;
    return ghost ? sys_uns_compressible_fluid_trb_dnu_pack_wf_ghost : sys_uns_compressible_fluid_trb_dnu_pack_wf;
  }
  if (w->system->viscous_model != TRB_SA_VISCOUS_MODEL) return SYS_UNS_UNSUPPORTED;
  // Tested before the ghost flag: at first order ghosts also take the computed gradients, and the
  // zero-gradient kernel is used from second order on.
  if (g_spatial_order < 2) return sys_uns_compressible_fluid_trb_dnu_pack_first_order;
  return ghost ? sys_uns_compressible_fluid_trb_dnu_pack_ghost : sys_uns_compressible_fluid_trb_dnu_pack;
}

// Picks one of two kernels by the system's variant. Any other value gives the unsupported mark,
// which is distinct from having no work to do.
template <zone_kernel_f Plain, zone_kernel_f Compressible>
zone_kernel_f by_variant(const zone_worker_t* w)
{
  switch (w->system->turbulence_variant) {
    case TRB_SA_PLAIN: return Plain;
    case TRB_SA_COMP: return Compressible;
    default: return SYS_UNS_UNSUPPORTED;
  }
}

}  // namespace

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_packed_cell_(zone_worker_t* w, std::uint64_t flags, std::uint32_t)
{
  if (halo(flags)) return ZONE_KERNEL_NONE;
  return pack_of(w, flags);
}

// Unlike the selector above it does not skip halo cells, so these are packed here too.
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_packed_cell_petsc_single_pass_(zone_worker_t* w, std::uint64_t flags,
                                                                                std::uint32_t)
{
  return pack_of(w, flags);
}

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_expand_cell_(zone_worker_t*, std::uint64_t, std::uint32_t)
{
  return sys_uns_compressible_fluid_trb_dnu_expand_cell;
}

// The cell kernels of the right-hand side and the operator act on own cells.
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_cell_rhs_sorc_sa_2012_(zone_worker_t* w, std::uint64_t flags,
                                                                        std::uint32_t type)
{
  const zone_kernel_f k =
      by_variant<sys_uns_trb_dnu_cell_rhs_sorc_sa_2012, sys_uns_trb_dnu_cell_rhs_sorc_sa_2012_comp>(w);
  // An unsupported variant is passed on even for a ghost or halo cell, so a wrong setting is not
  // hidden behind an empty choice.
  return k == SYS_UNS_UNSUPPORTED || own_cell(flags, type) ? k : ZONE_KERNEL_NONE;
}

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_lhs_sorc_sa_2012_(zone_worker_t* w, std::uint64_t flags,
                                                                        std::uint32_t type)
{
  const zone_kernel_f k = by_variant<sys_uns_jac_trb_dnu_sorc_sa_2012, sys_uns_jac_trb_dnu_sorc_sa_2012_comp>(w);
  return k == SYS_UNS_UNSUPPORTED || own_cell(flags, type) ? k : ZONE_KERNEL_NONE;
}

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_cell_rhs_dual_(zone_worker_t*, std::uint64_t flags, std::uint32_t type)
{
  return own_cell(flags, type) ? sys_uns_cell_rhs_dualtime_bdf2 : ZONE_KERNEL_NONE;
}

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_cell_lhs_dt_(zone_worker_t*, std::uint64_t flags, std::uint32_t type)
{
  return own_cell(flags, type) ? sys_uns_trb_dnu_cell_lhs_dt : ZONE_KERNEL_NONE;
}

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_cell_lhs_dual_(zone_worker_t*, std::uint64_t flags, std::uint32_t type)
{
  return own_cell(flags, type) ? sys_uns_trb_dnu_cell_lhs_dualtime_bdf2 : ZONE_KERNEL_NONE;
}

// Both kernels compute the same mean; the no-slip flag changes only which name is returned.
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_packed_node_(zone_worker_t*, std::uint32_t flags)
{
  return (flags & BCF_NOSLIP) ? sys_uns_compressible_fluid_trb_dnu_pack_node_noslip
                              : sys_uns_compressible_fluid_trb_dnu_pack_node;
}

zone_kernel_f sys_uns_compressible_fluid_trb_dnu_no_kernel_(zone_worker_t*, std::uint32_t) { return ZONE_KERNEL_NONE; }
