// The boundary kernels of the k-omega systems: the ghost values of k and
// omega by the kind of the boundary, and the wall functions, which set the
// wall cell itself.
#include <cmath>
#include <cstdio>

#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "core/log.h"
#include "core/solver_state.h"
#include "flux/flx_mcg_diff.h"
#include "flux/flx_trb_bc.h"
#include "flux/flx_trb_wall.h"
#include "gas/eos.h"
#include "gas/eos_mcg.h"
#include "gas/molecular.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "models/bc_mf.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "system/phys_table.h"
#include "system/sys_uns_funcs.h"
#include "turbulence/trb_kw.h"
#include "turbulence/trb_kw_boundary.h"
#include "turbulence/trb_kw_flow.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"

namespace {

// What the boundary kernels read and write, taken once per batch.
struct bc_view_t {
  zone_set_view_t q;
  zone_field_t k, w, mu_t, tau_w, q_w, rho, mu, p, T, u[3];
  zone_cell_geometry_t cells;
  zone_face_geometry_t faces;
  const std::uint32_t* cell_0;
  const std::uint32_t* cell_1;
  const std::uint64_t* face_flags;
  static bc_view_t of(const zone_worker_t* wk)
  {
    const zone_field_t* c = wk->pack->cell;
    bc_view_t v{};
    v.q = zone_set_view(wk, ZONE_SET_Q);
    v.k = c[ZONE_SLOT_K];
    v.w = c[ZONE_SLOT_OMEGA];
    v.mu_t = c[ZONE_SLOT_MU_T];
    v.tau_w = c[ZONE_SLOT_WALL_SHEAR];
    v.q_w = c[ZONE_SLOT_WALL_HEAT_FLUX];
    v.rho = c[ZONE_SLOT_R];
    v.mu = c[ZONE_SLOT_MU];
    v.p = c[ZONE_SLOT_P];
    v.T = c[ZONE_SLOT_T];
    for (int i = 0; i < 3; ++i) v.u[i] = c[ZONE_SLOT_U + i];
    v.cells = zone_cell_geometry(wk->zone);
    v.faces = zone_face_geometry(wk->zone);
    v.cell_0 = wk->pack->face_cell_0;
    v.cell_1 = wk->pack->face_cell_1;
    v.face_flags = static_cast<const std::uint64_t*>(wk->zone->face_flags.data);
    return v;
  }
  bool complete() const { return q && k && w && mu_t && rho; }
  bool wall_complete() const { return complete() && mu && tau_w && q_w && p && T && u[0] && u[1] && u[2]; }

  // The interior and the ghost cell of a boundary face, and its normal out
  // of the domain.
  void orient(std::uint32_t f, std::uint32_t* i, std::uint32_t* g, double n[3]) const
  {
    const bool ghost_second = !face_flags || (face_flags[f] & FACE_FLAG_GHOST_IS_CELL_1);
    *i = ghost_second ? cell_0[f] : cell_1[f];
    *g = ghost_second ? cell_1[f] : cell_0[f];
    const double* stored = faces.of(f) + ZONE_FACE_NX;
    const double s = ghost_second ? 1.0 : -1.0;
    for (int d = 0; d < 3; ++d) n[d] = s * stored[d];
  }
  trb_kw_values_t values(std::uint32_t c) const { return {k[c], w[c], mu_t[c]}; }
  void store(std::uint32_t g, const trb_kw_ghost_t& x) const
  {
    k[g] = x.k;
    w[g] = x.w;
    mu_t[g] = x.mu_t;
    q.of(g)[0] = x.rho_k;
    q.of(g)[1] = x.rho_w;
  }
};

// The reference values and velocity of a condition's state record.
struct reference_t {
  trb_kw_values_t values;
  double u[3];
};

reference_t reference_of(const double* record)
{
  if (!record) return {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  return {{record[ZONE_SLOT_K], record[ZONE_SLOT_OMEGA], record[ZONE_SLOT_MU_T]},
          {record[ZONE_SLOT_U], record[ZONE_SLOT_U + 1], record[ZONE_SLOT_U + 2]}};
}

// The faces of a batch condition by condition (each bound once with its
// record): body(face, interior, ghost, normal, reference).
template <class Body>
success_t for_conditions(zone_worker_t* wk, const bc_view_t& v, std::uint32_t first, std::uint32_t count, Body body)
{
  const uns_face_classes_t& classes = wk->zone->grid.uns.faces;
  const std::uint32_t end = first + count;
  for (std::uint32_t a = first; a < end;) {
    const std::uint32_t condition = bc_mf_condition_of_face(wk->zone, a);
    const std::uint32_t b =
        condition < classes.nbc ? std::min(end, classes.bc[condition].first + classes.bc[condition].count) : end;
    const reference_t r = reference_of(bc_mf_cluster_record(wk->cluster, condition));
    for (std::uint32_t f = a; f < b; ++f) {
      std::uint32_t i, g;
      double n[3];
      v.orient(f, &i, &g, n);
      body(f, i, g, n, r);
    }
    a = b;
  }
  return 1;
}

template <trb_bc_rule_e Rule>
success_t rule_faces(zone_worker_t* wk, std::uint32_t first, std::uint32_t count)
{
  const bc_view_t v = bc_view_t::of(wk);
  if (!v.complete() || (Rule == trb_bc_rule_e::noslip && !v.mu)) return 0;
  return for_conditions(wk, v, first, count,
                        [&](std::uint32_t, std::uint32_t i, std::uint32_t g, const double* n, const reference_t& r) {
                          const double rho_g = v.rho[g];
                          if constexpr (Rule == trb_bc_rule_e::copy) {
                            v.store(g, trb_kw_ghost_of(v.values(i), rho_g));
                          } else if constexpr (Rule == trb_bc_rule_e::impose) {
                            v.store(g, trb_kw_ghost_of(r.values, rho_g));
                          } else if constexpr (Rule == trb_bc_rule_e::direction) {
                            v.store(g, trb_kw_bc_direction(n, r.u, v.values(i), r.values, rho_g));
                          } else {
                            const double* xi = v.cells.of(i) + ZONE_CELL_X;
                            const double* xg = v.cells.of(g) + ZONE_CELL_X;
                            const double d[3] = {xg[0] - xi[0], xg[1] - xi[1], xg[2] - xi[2]};
                            v.store(g, trb_kw_bc_noslip(v.values(i), v.mu[i], v.rho[i],
                                                        d[0] * d[0] + d[1] * d[1] + d[2] * d[2], rho_g));
                          }
                        });
}

// ---- wall functions ---------------------------------------------------------------

bool wall_function(std::uint64_t flags) { return (flags & (BCF_AUTOMATIC_WF | BCF_NICHOLS_WF)) != 0; }

// The wall-function face of the interior cell i that its values come from:
// the nearest (half the distance to the face's ghost), the lower face number
// between equals. Whatever the order in which the faces are met, every face
// of the cell gives it the same values.
std::uint32_t nearest_wall_face(const zone_worker_t* wk, const bc_view_t& v, std::uint32_t i, std::uint32_t f)
{
  const uns_grid_t& grid = wk->zone->grid.uns;
  const uns_cell_t& cell = grid.cell.data[i];
  const std::uint32_t* faces = grid.cell_face.data + cell.cell_face_first;
  const double* xi = v.cells.of(i) + ZONE_CELL_X;
  std::uint32_t best = f;
  double best_d2 = INFINITY;
  for (std::uint32_t k = 0; k < cell.cell_face_count; ++k) {
    const std::uint32_t e = faces[k];
    if (!wall_function(v.face_flags[e])) continue;
    const std::uint32_t g = v.cell_0[e] == i ? v.cell_1[e] : v.cell_0[e];
    const double* xg = v.cells.of(g) + ZONE_CELL_X;
    const double d2 = (xg[0] - xi[0]) * (xg[0] - xi[0]) + (xg[1] - xi[1]) * (xg[1] - xi[1]) +
                      (xg[2] - xi[2]) * (xg[2] - xi[2]);
    if (d2 < best_d2 || (d2 == best_d2 && e < best)) {
      best = e;
      best_d2 = d2;
    }
  }
  return best;
}

void grid_velocity_between(const zone_worker_t* wk, const double* a, const double* b, double v[3])
{
  v[0] = v[1] = v[2] = 0.0;
  if (!wk->cluster || wk->cluster->movement.ismovement != 1) return;
  const double m[3] = {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])};
  movement_grid_velocity(m, &wk->cluster->movement, v);
}

// The one diagnostic of the Nichols-Gao search per rank and iteration.
void report_unconverged()
{
  static std::uint32_t reported_iteration = 0xFFFFFFFFu;
  const std::uint32_t it = g_solver.report.iteration;
  if (it == reported_iteration) return;
  reported_iteration = it;
  std::fputs("did not reach wall func convergence\n", stderr);
}

// The gas of a wall cell for the Nichols-Gao law: on "eos.mcg" the mixture
// at the cell's composition, else the equation of state and the molecular
// model of the run.
struct wall_gas_t {
  const eos_t* eos = nullptr;
  const molecular_t* molecular = nullptr;
  const mcg_t* mixture = nullptr;
  double Y[MCG_SPECIES_MAX];

  static wall_gas_t of(const zone_worker_t* wk, std::uint32_t cell)
  {
    wall_gas_t g;
    g.eos = wk->eos;
    g.molecular = wk->molecular;
    if (!g.eos || !eos_is_mcg(g.eos)) return g;
    g.mixture = mcg_get(0);
    const zone_field_t* Y = wk->pack->cell + ZONE_SLOT_Y;
    for (std::uint32_t s = 0; g.mixture && s < g.mixture->ns; ++s) {
      if (!Y[s]) {
        g.mixture = nullptr;
        break;
      }
      g.Y[s] = Y[s][cell];
    }
    g.eos = g.mixture ? g.eos : nullptr;
    return g;
  }
  explicit operator bool() const { return eos && (mixture || molecular); }
  // cp of the cell's state (rho, p, T).
  double cp(double rho, double p, double T) const
  {
    return mixture ? mcg_cp(mixture, Y, T) : eos->cp_fn(eos, rho, p, T);
  }
  // The gas at the wall temperature Tw under the cell's pressure p.
  trb_wall_properties_t wall_properties(double p, double Tw) const
  {
    if (mixture) return bc_trb_kw_wall_properties_mcg(mixture, Y, p, Tw);
    trb_wall_properties_t w;
    w.rho_w = eos->r(eos, p, Tw);
    w.cp_w = eos->cp_fn(eos, w.rho_w, p, Tw);
    w.mu_w = molecular->mu(eos, molecular, w.rho_w, p, Tw);
    w.ka_w = molecular->ka(eos, molecular, w.rho_w, p, Tw, w.mu_w);
    return w;
  }
};

// The law of the wall of face e for the wall cell i.
trb_wall_status_e wall_values(zone_worker_t* wk, const bc_view_t& v, std::uint32_t e, std::uint32_t i,
                              trb_wall_values_t* out)
{
  std::uint32_t a, g;
  double n[3];
  v.orient(e, &a, &g, n);
  const double* xi = v.cells.of(i) + ZONE_CELL_X;
  const double* xg = v.cells.of(g) + ZONE_CELL_X;
  double vg[3];
  grid_velocity_between(wk, xi, xg, vg);
  const double rel[3] = {v.u[0][i] - vg[0], v.u[1][i] - vg[1], v.u[2][i] - vg[2]};
  const trb_wall_geometry_t geo = trb_wall_geometry(xi, xg, n, rel);
  const trb_wall_cell_t cell{v.rho[i], v.mu[i], geo.y, geo.d2, geo.U};
  const std::uint64_t flags = v.face_flags[e];
  if (flags & BCF_AUTOMATIC_WF) return trb_wall_automatic(cell, out);
  const wall_gas_t gas = wall_gas_t::of(wk, i);
  if (!gas) return trb_wall_status_e::bad_input;
  const double p = v.p[i], T = v.T[i];
  const bool isothermal = (flags & FACE_FLAG_T_GIVEN) != 0;
  double Tw;
  if (isothermal) {
    const double* record = bc_mf_cluster_record(wk->cluster, bc_mf_condition_of_face(wk->zone, e));
    Tw = record ? record[ZONE_SLOT_T] : NAN;
  } else {
    Tw = trb_wall_recovery_temperature(T, geo.U, gas.cp(v.rho[i], p, T));
  }
  const trb_wall_properties_t props = gas.wall_properties(p, Tw);
  const trb_wall_nichols_cell_t nc{cell, p, T};
  return isothermal ? trb_wall_nichols_isothermal(nc, Tw, props, out) : trb_wall_nichols_adiabatic(nc, Tw, props, out);
}

}  // namespace

success_t trb_kw_bc_copy(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return rule_faces<trb_bc_rule_e::copy>(w, first, count);
}
success_t trb_kw_bc_impose(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return rule_faces<trb_bc_rule_e::impose>(w, first, count);
}
success_t trb_kw_bc_direction(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return rule_faces<trb_bc_rule_e::direction>(w, first, count);
}
success_t trb_kw_bc_noslip(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return rule_faces<trb_bc_rule_e::noslip>(w, first, count);
}

// The total energy of the flow the system accompanies, where it carries k
// and is not frozen: the wall function's k enters it at the cell's own
// internal energy.
struct carried_energy_t {
  zone_set_view_t q{};
  std::uint32_t component = 0;
  static carried_energy_t of(zone_worker_t* wk)
  {
    const system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
    carried_energy_t e;
    if (!flow || flow == wk->system || flow->frozen || !sys_uns_carries_tke(flow) ||
        flow->model.flow.energy_component < 0)
      return e;
    e.component = static_cast<std::uint32_t>(flow->model.flow.energy_component);
    e.q = zone_set_view_of(wk->zone, zone_kernel_set_of(wk->zone, flow), flow->neq, ZONE_SET_Q);
    return e;
  }
  // Cell c's rho k goes from rho_k to rho_k_new.
  void move(std::uint32_t c, double rho_k, double rho_k_new) const
  {
    if (q) q.of(c)[component] += rho_k_new - rho_k;
  }
};

success_t trb_kw_bc_wall_function(zone_worker_t* wk, std::uint32_t first, std::uint32_t count)
{
  const bc_view_t v = bc_view_t::of(wk);
  if (!v.wall_complete() || !v.face_flags) return 0;
  // A wall function sets the wall cell's k, outside the k equation. Where the
  // flow's total energy carries k (the equilibrium gas, the mixture), the
  // cell's total energy takes the change along, so that its internal energy
  // and temperature stay: the first iterations of a fine wall cell under a
  // fast stream set a k above the internal energy (Mach 6, 5 um: the cell's
  // temperature went below 0 K). Converged, k holds and nothing is added.
  const carried_energy_t energy = carried_energy_t::of(wk);
  int ok = 1;
  for (std::uint32_t f = first; f < first + count; ++f) {
    std::uint32_t i, g;
    double n[3];
    v.orient(f, &i, &g, n);
    trb_wall_values_t x{};
    const trb_wall_status_e status = wall_values(wk, v, nearest_wall_face(wk, v, i, f), i, &x);
    if (status == trb_wall_status_e::bad_input) {
      const double* xc = v.cells.of(i) + ZONE_CELL_X;
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 54, "wall-function", v.rho[i], wk->cluster ? wk->cluster->name : "?",
                 static_cast<int>(wk->zone->grid.uns.cell.data[i].orig + 1), xc[0], xc[1], xc[2]);
      ok = 0;
      continue;
    }
    if (status == trb_wall_status_e::not_converged) report_unconverged();
    const double rho = v.rho[i];
    energy.move(i, v.q.of(i)[0], rho * x.k);
    for (const std::uint32_t c : {i, g}) {
      v.k[c] = x.k;
      v.w[c] = x.omega;
      v.q.of(c)[0] = rho * x.k;
      v.q.of(c)[1] = rho * x.omega;
      v.mu_t[c] = x.mu_t;
      v.tau_w[c] = x.tau_w;
      v.q_w[c] = x.q_w;
    }
  }
  return ok;
}

// The rule kernels read the interior cell's values and its flow's
// viscosity and density, the ghost's density (the flow's boundary kernel,
// which runs before them, wrote it) and the condition's values, and write
// the ghost's values: they may run in the pack's windows. The wall
// functions search the cell's wall faces and stay out of them.
zone_kernel_f trb_kw_select_boundary(zone_worker_t* w, std::uint64_t flags, std::uint32_t type, int bc, int)
{
  if (type != CELL_TYPE_GHOST) return ZONE_KERNEL_NONE;
  if (flags & BCF_CONNECTOR) return SYS_UNS_UNSUPPORTED;
  if (flags & (BCF_AUTOMATIC_WF | BCF_NICHOLS_WF)) return trb_kw_bc_wall_function;
  if (bc < 0 || static_cast<std::uint32_t>(bc) >= bc_count()) return SYS_UNS_UNSUPPORTED;
  switch (trb_kw_bc_rule(static_cast<bc_type_e>(bc_get(static_cast<std::uint32_t>(bc))->type))) {
    case trb_bc_rule_e::copy: return zone_choose_windowed(w, trb_kw_bc_copy);
    case trb_bc_rule_e::impose: return zone_choose_windowed(w, trb_kw_bc_impose);
    case trb_bc_rule_e::direction: return zone_choose_windowed(w, trb_kw_bc_direction);
    case trb_bc_rule_e::noslip: return zone_choose_windowed(w, trb_kw_bc_noslip);
    case trb_bc_rule_e::automatic_wf:
    case trb_bc_rule_e::nichols_wf: return trb_kw_bc_wall_function;
    case trb_bc_rule_e::nothing: break;
  }
  return ZONE_KERNEL_NONE;
}
