// The finite-volume run: set-up, then physical steps, iterations and
// Runge-Kutta stages with positivity control, CFL ramps, statistics, logs,
// outputs and the convergence test. Every piece of numerical work is a zone
// task run by a pass; the loop only orders the tasks, so every rank takes
// every branch together. The one exception is inside the stages of an
// explicit iteration, which agree their positivity only at the iteration's
// end (see speculation_t): there a rank whose check failed waits through
// the remaining stages' exchanges, and the ranks meet again at the gather.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/log_monitor.h"
#include "core/march.h"
#include "core/parallel.h"
#include "core/status.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "solver/solver.h"
#include "solver/line_search.h"
#include "solver/solver_control.h"
#include "solver/solver_dump.h"
#include "solver/solver_exchange.h"
#include "solver/solver_outputs.h"
#include "solver/solver_petsc_sync.h"
#include "solver/system_petsc.h"
#include "solver/system_march.h"
#include "system/cluster_pass.h"
#include "system/sys_uns_diamond.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_implicit.h"
#include "system/sys_uns_limiter.h"
#include "system/sys_uns_setup.h"
#include "system/system_update.h"
#include "zone/movement_nodes.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace {

#define PASS(task, user) zone_worker_run(#task, __FILE__, __LINE__, g_designation, (task), (user))
// A pass whose flag the loop agrees later (see `defer`).
#define LOCAL_PASS(task, user) zone_worker_run_local(#task, __FILE__, __LINE__, g_designation, (task), (user))
// The same under another task's name: a form of that task.
#define LOCAL_PASS_AS(name, task, user) zone_worker_run_local(name, __FILE__, __LINE__, g_designation, (task), (user))

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::uint32_t fv_system_count() { return system_count(PARALLEL_SOLVER_FV); }
system_t* fv_system(std::uint32_t i) { return system_get(PARALLEL_SOLVER_FV, i); }

// ---- copies between the cell sets of every system ------------------------------------------

success_t group0(zone_worker_t* w, int slot)
{
  return zone_sweep_systems_by_system_allcells(__FILE__, __LINE__, w, 0, {slot});
}

success_t solver_zone_copy_Q_to_RKn(zone_worker_t* w) { return group0(w, FPTR_SYSTEM_CELL_COPY_Q_TO_RKN); }
success_t solver_zone_copy_RKn_to_Q(zone_worker_t* w)
{
  zone_state_changed(w->zone);
  return group0(w, FPTR_SYSTEM_CELL_COPY_RKN_TO_Q);
}
// After a sweep the Jacobi set takes the sweep's increments (systems with
// "-implicit.jacobi"; for the others the two sets are one).
success_t solver_zone_copy_gauss_to_jacobi(zone_worker_t* w)
{
  return zone_sweep_all_cells(__FILE__, __LINE__, w, {FPTR_SYSTEM_CELL_COPY_GAUSS_TO_JACOBI});
}
success_t solver_zone_copy_DT0_to_DT1_and_Q_to_DT0(zone_worker_t* w)
{
  const success_t ok = group0(w, FPTR_SYSTEM_CELL_COPY_DT0_TO_DT1);
  return group0(w, FPTR_SYSTEM_CELL_COPY_Q_TO_DT0) && ok;
}

// The node weights, the least-squares inverses and the limiter's node
// records of every system, from the geometry: at set-up and after every
// grid motion.
success_t solver_zone_reconstruction_setup(zone_worker_t* w)
{
  success_t ok = sys_uns_node_weights_setup(w);
  for (std::uint32_t i = 0; i < system_count(w->designation); ++i) {
    zone_sweep_set_system(w, system_get(w->designation, i));
    ok = sys_uns_gradient_least_square_setup(w) && ok;
    ok = sys_uns_limiter_setup(w) && ok;
  }
  return ok;
}

// The march of an explicit time-accurate run is settled after the systems
// were declared (it depends on the rank's designation), and the dimension of
// the grid after they were built: every system's type installs the
// operations that follow the march again.
void install_march_operations()
{
  for (std::uint32_t i = 0; i < fv_system_count(); ++i) system_install_march(fv_system(i));
}

// ---- refusals at set-up ------------------------------------------------------------------

// What this loop cannot run yet is refused before anything is computed, on
// every rank alike (the settings are the same everywhere).
success_t refuse(const char* what)
{
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 12, what);
  return 0;
}

success_t refuse_unsupported()
{
  // The sweep and PETSc marches run their solves here; the systems'
  // constructors refuse what their kernels cannot serve.
  if (system_time_march_is_implicit(g_time_march) && system_time_march_sweeps(g_time_march) == 0)
    return refuse("implicit time marches without sweeps");
  if (g_time_march == TIME_MARCH_REFUSED) return refuse("this time march in an explicit time-accurate run");
  // The preconditioned fluxes and time steps need the implicit operator: an
  // explicit update takes the preconditioned steps with no preconditioning
  // matrix and goes non-physical within a few iterations.
  if (g_precondition == 1 && !system_time_march_is_implicit(g_time_march))
    return refuse("low-Mach preconditioning (\"-precondition\", also set by the rossow.low.mach jacobians) with "
                  "an explicit march; use an implicit one (implicit.pgs, implicit.petsc)");
  if (g_moving_grid && cluster_count_of(PARALLEL_SOLVER_FV) > 1) return refuse("grid motion of several clusters");
  // The program registers the restart reader before any run (src/app); no
  // input can reach a run without it.
  kavex_assert_msg(!g_run.load_path || solver_services().load_restart, "the restart reader is registered");
  // The time loop, its plots and its restarts serve unstructured grids only.
  for (std::uint32_t c = 0; c < cluster_count(); ++c) {
    const cluster_t* cluster = cluster_cluster(c);
    if (cluster->type == CLUSTER_UNSTRUCTURED) continue;
    const std::string what = std::string("runs on the structured grid of cluster ") + (cluster->name ? cluster->name : "?");
    return refuse(what.c_str());
  }
  return 1;
}

// The single pass calls the row fill (slot 37) of every system in its zone
// task: a system without one would have its residual and its rows missing
// from the solve. A frozen system solves nothing and needs none.
success_t refuse_single_pass_without_fill()
{
  if (!system_time_march_is_petsc_single_pass(g_time_march)) return 1;
  success_t ok = KAVEX_SUCCESS;
  for (std::uint32_t i = 0; i < fv_system_count(); ++i) {
    const system_t* s = fv_system(i);
    if (s->frozen || (s->ops[FPTR_SYSTEM_PETSC_STORE] && s->ops[FPTR_SYSTEM_PETSC_STORE] != SYSTEM_OP_NONE)) continue;
    char what[256];
    std::snprintf(what, sizeof what, "the implicit.sp.petsc time march for system %s (it fills no PETSc rows)",
                  s->name ? s->name : "?");
    ok = refuse(what);
  }
  return ok;
}

// ---- adaptive relaxation -------------------------------------------------------------------

// The lowest factor and the residual span of the iteration, from the
// previous iteration's statistics, for every system that relaxes
// adaptively.
void adaptive_prepare()
{
  for (std::uint32_t i = 0; i < fv_system_count(); ++i) {
    system_t* s = fv_system(i);
    if (s->relax.adaptive != 1) continue;
    const double n = static_cast<double>(s->relax.orders);
    double r = std::fabs(std::log10(s->res / s->res_ref));
    if (std::isnan(r)) r = n;
    s->relax_adaptive_floor = std::fmax(s->relax.b, s->relax.a - std::fmin(r, n) / n);
    s->relax_adaptive_span = std::log10(std::sqrt(s->res_max / s->res_min));
  }
}

// ---- the run -------------------------------------------------------------------------------

// A wall-function condition sets the state of its wall's first cells in the
// pack (the turbulence from the law of the wall): their expansion must then
// be made again from that state.
bool wall_functions_set_state()
{
  for (std::uint32_t b = 0; b < bc_count(); ++b) {
    const std::int32_t type = bc_get(b)->type;
    if (type == BC_AUTOMATIC_WALL_FUNCTION || type == BC_NICHOLS_WALL_FUNCTION) return true;
  }
  return false;
}

// The explicit marches agree the positivity of their stages once per
// iteration, in the collective of the iteration's statistics, instead of
// once per stage: every rank keeps its own result. A rank whose check fails
// keeps its state as it is for the rest of the iteration (it only takes
// part in the stages' halo exchanges, so that no neighbour waits, and its
// pack never sees the failed update); the others go on on the chance that
// every rank passed. When the collective tells that some rank failed, every
// rank goes back to what the check of the first failed stage had found:
// the lines printed and the failure trace up to that check, the deferred
// flags agreed there, the largest eddy viscosity of the stages before it,
// that stage's coefficients and ramp values, and the statistics as they
// were; then it handles the failure as that check does.
struct speculation_t {
  bool on = false;
  // The agreement point of the flags deferred now: the stage whose check
  // would agree them (the number of the stages checked so far).
  std::int32_t point = 0;
  std::int32_t failed_stage = SOLVER_AGREED_NONE;     // this rank's first failed check
  std::int32_t deferred_failed = SOLVER_AGREED_NONE;  // the point of its first failed deferred flag
  // When the check of stage k ended: the lines held and the trace's depth.
  std::size_t lines_at[MARCH_STAGES_MAX] = {};
  std::uint32_t trace_at[MARCH_STAGES_MAX] = {};
  std::size_t lines_before_gather = 0;
};

// The largest eddy viscosity of the iteration so far and its place.
struct eddy_viscosity_t {
  double value = 0.0;
  std::int32_t cell = 0, orig = 0, zone = 0;
};

// The control file's instruction of an iteration: the iteration's first
// gather takes it on the master and carries its words to every rank.
struct iteration_control_t {
  solver_control_taken_t taken;
  double words[3] = {0.0, 0.0, 0.0};
  bool carried = false;
  bool agreed = false;
};

struct loop_t {
  success_t success = KAVEX_SUCCESS;
  success_t positivity_ok = KAVEX_SUCCESS;
  bool exchange_pending = true;
  // The run's conditions, fixed for the whole run.
  const bool pack_sets_state = wall_functions_set_state();
  // The packs of an explicit march may take the own faces of the next
  // stage's right-hand side, and those after an iteration's last stage
  // where no output reads the right-hand side that stage leaves.
  const bool faces_ahead = !march_properties(g_time_march).implicit;
  const bool faces_across_iterations = faces_ahead && !solver_outputs_read_residual();
  int stop_run = 0;
  bool stop_iterations = false;
  std::uint32_t step = 0;
  std::uint32_t steps = 0;
  std::uint32_t iterations = 0;
  bool copy_q_to_rkn = false;
  bool restorable = false;  // a start state exists to go back to
  double step_dt = 0.0;     // the physical step size the current step runs with
  success_t unagreed = KAVEX_SUCCESS;  // the AND of this rank's flags not yet agreed over the ranks
  bool speculates = false;  // the stages agree their positivity once per iteration
  speculation_t spec;
  eddy_viscosity_t eddy_before[MARCH_STAGES_MAX];  // at the start of each speculative stage
  iteration_control_t control;
  // The length of every system's ramp as the run started it.
  std::vector<std::int32_t> ramp_steps_given;
  // Per system, the decades of its residual over its reference in the
  // step's iterations (divergence_t).
  std::vector<std::vector<double>> decades;
};

bool g_agree_every_stage = false;

bool steady() { return g_steps == 0; }

void and_into(loop_t& L, success_t ok)
{
  if (!ok) L.success = 0;
}

// Work whose flag is agreed with the loop's next collective check. Between
// two branches the loop runs every pass whatever each one returned, so the
// passes there need no agreement of their own: one collective per branch
// serves them all, and a failure on any rank still fails every rank before
// anything depends on it. Inside speculative stages the flag's agreement
// point is kept, so that after a failed stage the gather agrees the flags
// the checks up to it would have agreed, and no other.
void defer(loop_t& L, success_t ok)
{
  if (ok) return;
  L.unagreed = 0;
  if (L.spec.on && L.spec.deferred_failed == SOLVER_AGREED_NONE) L.spec.deferred_failed = L.spec.point;
}

// Whether the agreed deferred flags hold, as the checks up to the first
// failed stage (or the gather after the last one) had agreed them.
success_t deferred_hold(const solver_agreement_t& a)
{
  if (a.deferred_failed == SOLVER_AGREED_NONE) return KAVEX_SUCCESS;
  return a.positivity_failed != SOLVER_AGREED_NONE && a.deferred_failed > a.positivity_failed ? KAVEX_SUCCESS
                                                                                              : KAVEX_FAILURE;
}

// The positivity flag and the deferred ones in one collective: the first
// decides the branch, the second joins the run's success.
success_t agree_with_positivity(loop_t& L, success_t positive)
{
  std::int32_t flags[2] = {positive == 1 ? 1 : 0, L.unagreed == 1 ? 1 : 0};
  if (!mpi_allreduce_int_own(flags, 2, MPI_REDUCE_MIN)) flags[0] = flags[1] = 0;
  L.unagreed = 1;
  and_into(L, flags[1]);
  return flags[0];
}

// The zone's smallest local time step and its cell.
success_t solver_zone_minimal_timestep(zone_worker_t* w)
{
  g_sys_uns_minimal_timestep = {DBL_MAX, -1, -1};
  const success_t ok = zone_timestep_minimal_timestep_find(w);
  w->zone->minimal_timestep = {g_sys_uns_minimal_timestep.value, g_sys_uns_minimal_timestep.cell,
                               g_sys_uns_minimal_timestep.orig};
  return ok;
}

// The smallest local time step over the zones and the ranks, and its place;
// with the global minimal time step every cell then takes it.
success_t minimal_timestep()
{
  solver_report_t& r = g_solver.report;
  r.timestep_min = DBL_MAX;
  for (std::uint32_t z = 0; z < zone_count(); ++z) zone_zone(z)->minimal_timestep = {DBL_MAX, -1, -1};
  success_t ok = PASS(solver_zone_minimal_timestep, nullptr);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    if (zone->minimal_timestep.value < r.timestep_min) {
      r.timestep_min = zone->minimal_timestep.value;
      r.timestep_min_cell = zone->minimal_timestep.cell;
      r.timestep_min_orig = zone->minimal_timestep.orig;
      r.timestep_min_zone = static_cast<std::int32_t>(z);
    }
  }
  double v = r.timestep_min;
  int owner = 0;
  ok = mpi_minloc_double_own(&v, &owner) && ok;
  r.timestep_min = v;
  std::uint32_t where[3] = {static_cast<std::uint32_t>(r.timestep_min_cell),
                            static_cast<std::uint32_t>(r.timestep_min_orig),
                            static_cast<std::uint32_t>(r.timestep_min_zone)};
  ok = mpi_bcast_uint_own(where, 3, owner) && ok;
  r.timestep_min_cell = static_cast<std::int32_t>(where[0]);
  r.timestep_min_orig = static_cast<std::int32_t>(where[1]);
  r.timestep_min_zone = static_cast<std::int32_t>(where[2]);
  g_sys_uns_minimal_timestep.value = r.timestep_min;
  if (g_global_minimal_timestep) ok = PASS(zone_timestep_minimal_timestep_set, nullptr) && ok;
  return ok;
}

bool single_pass() { return system_time_march_is_petsc_single_pass(g_time_march) != 0; }

// What the pack after an exchange may keep and take for the readers of the
// state it leaves (zone_pack_wants_e). Its expansion serves them unless the
// pack itself sets the state (wall functions). With `timestep_next`, the
// next thing to read the state is the next iteration's time step: the pack
// may take it where no grid moves in between. With `rhs_next` the next
// right-hand side is that of the next stage, the first thing after the time
// step to read the state, and nothing reads the right-hand side before it:
// the pack may take the own faces' part of it on the same condition. The
// zone's caches check that the state is still the one the pack read.
unsigned pack_wants(const loop_t& L, bool timestep_next, bool rhs_next)
{
  if (L.pack_sets_state) return 0;
  unsigned wants = ZONE_PACK_KEEP_EXPANSION;
  if (g_dry_run || solver_flow_grid_moves()) return wants;
  if (timestep_next) wants |= ZONE_PACK_TAKE_TIMESTEP;
  if (rhs_next && L.faces_ahead && !g_line_search.enabled) wants |= ZONE_PACK_TAKE_FACES;
  return wants;
}

// The halos' states, the packed states (gradients and limiters) of the own
// cells, then the halos' packed states. Deferred flags. The single pass
// exchanges the state alone: it packs the halo cells it reads itself.
void exchange_state(loop_t& L, bool timestep_next = false, bool rhs_next = false)
{
  L.exchange_pending = false;
  defer(L, solver_exchange_run_local(solver_exchange_q, EXCHANGE_MAP_CELLS));
  if (single_pass()) return;
  unsigned wants = pack_wants(L, timestep_next, rhs_next);
  defer(L, LOCAL_PASS(zone_PACK, &wants));
  defer(L, solver_exchange_run_local(solver_exchange_packed, EXCHANGE_MAP_CELLS));
}

// A rank whose state stays as it is until the iteration's end still takes
// part in the stages' halo exchanges, so that no neighbour waits: it sends
// its state and the packing of its last exchange again.
void exchange_kept_state(loop_t& L)
{
  defer(L, solver_exchange_run_local(solver_exchange_q, EXCHANGE_MAP_CELLS));
  defer(L, solver_exchange_run_local(solver_exchange_packed, EXCHANGE_MAP_CELLS));
}

// The state or the geometry changed: the halos need the owners' values
// (the zones' caches went with the change, zone_cache_e).
void state_changed(loop_t& L) { L.exchange_pending = true; }

// The zones' caches are the loop's own: none outlives it.
void drop_zone_caches()
{
  for (std::uint32_t z = 0; z < zone_count(); ++z) zone_state_changed(zone_zone(z));
}

// The time-split chemistry of every own cell.
void time_split(loop_t& L) { and_into(L, PASS(zone_time_split, nullptr)); }

eddy_viscosity_t eddy_viscosity_so_far()
{
  const solver_report_t& r = g_solver.report;
  return {r.mut_max, r.mut_max_cell, r.mut_max_orig, r.mut_max_zone};
}

void set_eddy_viscosity(const eddy_viscosity_t& e)
{
  solver_report_t& r = g_solver.report;
  r.mut_max = e.value, r.mut_max_cell = e.cell, r.mut_max_orig = e.orig, r.mut_max_zone = e.zone;
}

void largest_eddy_viscosity()
{
  solver_report_t& r = g_solver.report;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    if (zone->maximal_eddy_viscosity.value > r.mut_max) {
      r.mut_max = zone->maximal_eddy_viscosity.value;
      r.mut_max_cell = zone->maximal_eddy_viscosity.cell;
      r.mut_max_orig = zone->maximal_eddy_viscosity.orig;
      r.mut_max_zone = static_cast<std::int32_t>(z);
    }
  }
}

// After a positivity failure: every system's ramp restarts at half the
// failed value at this iteration and climbs back to its end value by a
// tenth of the iterations so far after it, and at the latest a tenth after
// the end of the ramp the run started with (linear law of its family). The
// climb is measured from the run's own ramp, not from one an earlier
// reduction stretched: failures in quick succession would otherwise push
// the end out by a tenth each, so that the ramp all but stops climbing.
void reduce_cfl(const loop_t& L, std::uint32_t m)
{
  const std::uint32_t it = m + 1;
  for (std::uint32_t i = 0; i < fv_system_count(); ++i) {
    system_t* s = fv_system(i);
    const std::int32_t given = i < L.ramp_steps_given.size() ? L.ramp_steps_given[i] : s->ramp.steps;
    const std::uint32_t M = std::max(static_cast<std::uint32_t>(std::max(given, 0)), it);
    const std::uint32_t n = M + M / 10 + 1;  // n - 1 - m >= 1
    const double a = (s->ramp.end - 0.5 * s->ramp_value) / static_cast<double>(n - 1 - m);
    s->ramp.steps = static_cast<std::int32_t>(n);
    if (s->ramp.law >= 0 && s->ramp.law <= 2) s->ramp.law = 0;
    else if (s->ramp.law >= 3 && s->ramp.law <= 5) s->ramp.law = 3;
    s->ramp.start = s->ramp.end - a * static_cast<double>(n - 1);
    s->ramp_value = solver_ramp_value(static_cast<std::uint32_t>(s->ramp.law), static_cast<double>(n), s->ramp.start,
                                      s->ramp.end, static_cast<double>(it));
    log_stdout(LOG_RANK_SOL, LOG_LEVEL_INF, 136, s->name, s->ramp_value);
  }
}

// The own cells go back to the iteration's start state; the halos then
// hold a later stage's values, so they are exchanged before the next use.
void restore_start_state(loop_t& L)
{
  if (!L.restorable) return;
  and_into(L, PASS(solver_zone_copy_RKn_to_Q, nullptr));
  state_changed(L);
}

// Divergence: the state goes back to the iteration's start and the run ends.
void fail_non_physical(loop_t& L)
{
  restore_start_state(L);
  log_stdout(LOG_RANK_SOL, LOG_LEVEL_ERR, 134);
  L.stop_run = 1;
  L.success = 0;
  L.positivity_ok = 0;
}

// `repeat` asks to run the iteration again from its start after a CFL
// reduction; `gathered`: done, and the iteration's statistics are gathered.
enum class stages_e { done, repeat, gathered };

bool splits_time()
{
  for (std::uint32_t i = 0; i < fv_system_count(); ++i) {
    const system_op_f split = fv_system(i)->ops[FPTR_SYSTEM_CELL_TIME_SPLIT];
    if (split && split != SYSTEM_OP_NONE) return true;
  }
  return false;
}

// Whether the stages of this run agree their positivity once per iteration
// (see speculation_t): those of the explicit marches, which keep their start
// state to go back to, without the line search; not
// - when the pack sets the state (wall functions): the Nichols-Gao search of
//   the law of the wall prints outside the log, once per iteration, so a
//   stage that does not count could print in place of one that does;
// - when a steady run splits its chemistry: the split keeps its rates in the
//   cells, where a stage that does not count would leave its own.
bool speculates(const loop_t& L)
{
  const march_properties_t& march = march_properties(g_time_march);
  if (g_agree_every_stage || march.implicit || g_line_search.enabled || g_dry_run || !L.restorable) return false;
  return !L.pack_sets_state && !(steady() && splits_time());
}

// The coefficients of stage j of iteration m and the systems' ramp values.
void enter_stage(int j, std::uint32_t m)
{
  system_time_march_stage_coefficients(j);
  const double factor = march_stage_current()->cfl_factor;
  for (std::uint32_t i = 0; i < fv_system_count(); ++i) {
    system_t* s = fv_system(i);
    s->ramp_value = factor * solver_ramp_value(static_cast<std::uint32_t>(s->ramp.law),
                                               static_cast<double>(s->ramp.steps), s->ramp.start, s->ramp.end,
                                               static_cast<double>(m) + 1.0);
  }
}

// A stage's positivity check failed on some rank: a steady run with
// reductions left halves its CFL and repeats the iteration from its start
// state; otherwise the state goes back to the start and the run ends.
stages_e positivity_failed(loop_t& L, std::uint32_t m, std::uint32_t& reductions)
{
  ++reductions;
  L.positivity_ok = 0;
  // A repeated iteration computes its time steps again.
  for (std::uint32_t z = 0; z < zone_count(); ++z) zone_cache_drop(zone_zone(z), ZONE_CACHE_TIMESTEP);
  // A time-accurate step cannot change its size: no CFL cut helps.
  if (!system_is_time_accurate_explicit() && reductions < g_time_step_reduction) {
    // The failure is handled here: its trace goes, unless something else
    // has failed the run.
    if (L.success) status_clear();
    reduce_cfl(L, m);
    restore_start_state(L);
    return stages_e::repeat;
  }
  fail_non_physical(L);
  if (L.exchange_pending) exchange_state(L);
  return stages_e::done;
}

// ---- the totals of the implicit increments ------------------------------------------------

// Only a closed domain keeps its totals from its start to its end: where gas
// flows through a boundary the steady state does not depend on them, and a
// uniform shift of every increment there only disturbs the march (a
// reacting wedge's sweeps went non-physical at their first steps).
void keep_totals_only_in_closed_domains()
{
  if (bc_domain_is_closed()) return;
  for (std::uint32_t i = 0; i < fv_system_count(); ++i) fv_system(i)->closed_totals = 0;
}

// The system whose totals a pass sums or corrects, the sums, the shift.
struct totals_pass_t {
  system_t* system;
  double* sums;
  const double* delta;
};

success_t solver_zone_add_totals(zone_worker_t* w)
{
  const auto* t = static_cast<const totals_pass_t*>(w->user);
  zone_sweep_set_system(w, t->system);
  return w->kernels && sys_uns_implicit_add_totals(w, sys_uns_implicit_shape_of(w), t->sums);
}

success_t solver_zone_shift_increments(zone_worker_t* w)
{
  const auto* t = static_cast<const totals_pass_t*>(w->user);
  zone_sweep_set_system(w, t->system);
  return w->kernels && sys_uns_implicit_shift_increments(w, sys_uns_implicit_shape_of(w), t->delta);
}

bool any_system_keeps_totals()
{
  for (std::uint32_t i = 0; i < fv_system_count(); ++i)
    if (fv_system(i)->closed_totals > 0) return true;
  return false;
}

// After a stage's sweeps: the increments of every system that keeps the
// totals of the exact solution get their one uniform delta
// (system/sys_uns_implicit.h), its halo cells too; the halos hold their
// owners' increments (the sweeps exchange them, or this does). A block sum
// that cannot be solved leaves the increments as they are. (Between the
// sweeps it would not do: a sweep solves every cell afresh from its
// neighbours, and deltas between sweeps grow.)
void correct_totals(loop_t& L)
{
  if (!any_system_keeps_totals()) return;
  if (!g_send_recv_inside_sweep) and_into(L, solver_exchange_run(solver_exchange_dq_jacobi, EXCHANGE_MAP_CELLS));
  for (std::uint32_t i = 0; i < fv_system_count(); ++i) {
    system_t* s = fv_system(i);
    if (s->closed_totals <= 0 || s->frozen) continue;
    const std::uint32_t n = s->neq;
    std::vector<double> sums(std::size_t{n} * (n + 1), 0.0), delta(n, 0.0);
    totals_pass_t t{s, sums.data(), nullptr};
    and_into(L, PASS(solver_zone_add_totals, &t));
    and_into(L, mpi_allreduce_double_own(sums.data(), static_cast<int>(sums.size()), MPI_REDUCE_SUM));
    if (!sys_uns_implicit_totals_delta(n, static_cast<std::uint32_t>(s->closed_totals), sums.data(), delta.data()))
      continue;
    t.delta = delta.data();
    and_into(L, PASS(solver_zone_shift_increments, &t));
  }
}

// The sweeps of an implicit stage: sweep s visits the cells of cell group s;
// after each one the Jacobi sets take the increments and, unless turned
// off, the halos receive them, so the next sweep reads the neighbours'
// latest increments. The linear residual follows the last sweep.
void run_sweeps(loop_t& L, std::uint32_t sweeps)
{
  for (std::uint32_t s = 0; s < sweeps; ++s) {
    std::uint32_t group = s;
    and_into(L, PASS(zone_LHS_sweep, &group));
    and_into(L, PASS(solver_zone_copy_gauss_to_jacobi, nullptr));
    if (g_send_recv_inside_sweep)
      and_into(L, solver_exchange_run(solver_exchange_dq_jacobi, EXCHANGE_MAP_CELLS));
  }
  correct_totals(L);
  and_into(L, PASS(zone_linres, nullptr));
}

// The solve of a PETSc march: when every rank holds one zone, one zone task
// fills, solves and reads back; otherwise every zone writes its rows and
// right-hand side, each system assembles and solves once on every rank, and
// every zone reads its increments back.
void run_petsc_solve(loop_t& L)
{
  if (system_petsc_every_rank_one_zone(static_cast<int>(zone_count()))) {
    and_into(L, PASS(zone_petsc_LHS, nullptr));
    return;
  }
  and_into(L, PASS(zone_petsc_store, nullptr));
  and_into(L, system_pass(__FILE__, __LINE__, g_designation, system_petsc_solve_finite_volume, nullptr));
  and_into(L, PASS(zone_petsc_restore, nullptr));
}

#define PETSC_PASS(task, user) zone_worker_run_petsc(#task, __FILE__, __LINE__, g_designation, (task), (user))

// The stage of the single-pass march: b and A cleared and b mapped, one
// zone task that packs, takes the time step, adds the residual into b and
// inserts the rows, the solve (x mapped), the increment's transform and the
// face kernels after a solve. 0 when a step failed: the solution is then
// not to be read.
success_t run_single_pass(loop_t& L)
{
  const success_t before = L.success;
  L.success = 1;
  // Without a mapped b there is nothing to assemble into nor to give back.
  if (!system_pass(__FILE__, __LINE__, g_designation, system_petsc_single_pass_init, nullptr)) {
    L.success = 0;
    return 0;
  }
  and_into(L, PETSC_PASS(zone_petsc_single_pass, nullptr));
  // The solve gives b back even after a failed assembly.
  and_into(L, system_pass(__FILE__, __LINE__, g_designation, system_petsc_solve_finite_volume, nullptr));
  if (L.success) and_into(L, PETSC_PASS(zone_lhs_transform, nullptr));
  and_into(L, PETSC_PASS(zone_petsc_single_pass_post_solve, nullptr));
  const success_t solved = L.success;
  L.success = before && solved;
  return solved;
}

// This rank's check of the stage's increment once its last adjustments are
// made: whether the update keeps every cell physical.
success_t check_update(loop_t& L)
{
  adaptive_prepare();
  defer(L, LOCAL_PASS(zone_adaptive_dq, nullptr));
  // The line search tries the full increment first: the check is of that
  // step, and the search's factor replaces the first system's own.
  if (g_line_search.enabled && fv_system_count() > 0) fv_system(0)->relax.omega = 1.0;
  g_solver.report.positivity_reports = 0;
  g_solver.report.positivity_scaled = 0;
  L.positivity_ok = 1;
  return LOCAL_PASS(zone_positivity, nullptr);
}

// Whether iteration m is the run's last one: no time step follows it.
bool last_iteration(const loop_t& L, std::uint32_t m) { return L.step + 1 == L.steps && m + 1 == L.iterations; }

// What the pack after stage j of iteration m may take for what reads the
// state next: the next iteration's time step after its last stage, and the
// next stage's right-hand side (after that time step: where no output reads
// the last stage's right-hand side at the iteration's end).
struct next_reads_t {
  bool timestep, rhs;
};
next_reads_t next_reads(const loop_t& L, std::uint32_t m, int j, int stages)
{
  const bool timestep = j + 1 == stages && !last_iteration(L, m);
  return {timestep, j + 1 < stages || (timestep && L.faces_across_iterations)};
}

// The checked increment goes into the state (through the line search when
// it is on), then the halos and the largest eddy viscosity follow it; the
// pack may take what reads the state next (next_reads). `updated`: the
// check's pass made the update already (zone_stage_cells), with this flag.
void apply_update(loop_t& L, std::uint32_t m, next_reads_t next, const int* updated = nullptr)
{
  if (updated) {
    defer(L, *updated);
  } else {
    if (g_line_search.enabled)
      and_into(L, line_search(L.step, m, solver_exchange_q, solver_exchange_packed,
                              solver_exchange_kind(EXCHANGE_MAP_CELLS)));
    defer(L, LOCAL_PASS(zone_forward, nullptr));
    if (g_line_search.enabled) line_search_finish();
    defer(L, LOCAL_PASS(zone_realizability, nullptr));
  }
  exchange_state(L, next.timestep, next.rhs);
  largest_eddy_viscosity();
}

// Whether a speculative stage runs its cell steps in one pass
// (zone_stage_cells): every system of the designation declares them.
bool stage_cells_in_one_pass()
{
  if (fv_system_count() == 0) return false;
  for (std::uint32_t i = 0; i < fv_system_count(); ++i)
    if (!zone_stage_cells_declared(fv_system(i))) return false;
  return true;
}

// A speculative stage's right-hand side, residual statistics, adjustments,
// positivity check and, where it passed, update in one pass over windows of
// cells; the flags of the first three are deferred here, the update's is
// the caller's to defer once the check's point is passed. The check's flag.
success_t check_and_update(loop_t& L, zone_stage_cells_t* cells)
{
  unsigned faces_part = ZONE_RHS_FACES_PART;
  defer(L, LOCAL_PASS(zone_RHS, &faces_part));
  g_solver.report.positivity_reports = 0;
  g_solver.report.positivity_scaled = 0;
  L.positivity_ok = 1;
  // A failed check's trace names the check, as the check's own pass does.
  const success_t swept = LOCAL_PASS_AS("zone_positivity", zone_stage_cells, cells);
  // A pass that failed outside its steps fails the right-hand side.
  if (!swept && cells->rhs && cells->residual && cells->adjust && cells->positive && cells->update) cells->rhs = 0;
  defer(L, cells->rhs);
  defer(L, cells->residual);
  defer(L, cells->adjust);
  return cells->positive;
}

// The stages of iteration m, each agreeing its positivity check.
stages_e run_stages(loop_t& L, std::uint32_t m, std::uint32_t& reductions)
{
  const march_properties_t& march = march_properties(g_time_march);
  const std::uint32_t sweeps = march.implicit ? system_time_march_sweeps(g_time_march) : 0;
  for (int j = 0; j < march.stages; ++j) {
    enter_stage(j, m);
    if (steady()) time_split(L);
    if (solver_dump_test_pending()) {
      solver_dump_test_done();
      and_into(L, solver_dump_cell_pack_test());
    }
    if (g_dry_run) {
      if (L.exchange_pending) exchange_state(L);
      continue;
    }
    if (single_pass()) {
      // A failed assembly or solve leaves no increment: the iteration ends
      // here and the run with it.
      if (!run_single_pass(L)) return stages_e::done;
      and_into(L, PASS(zone_residual, nullptr));
    } else {
      defer(L, LOCAL_PASS(zone_RHS, nullptr));
      // The residual statistics read the right-hand side before the sweeps:
      // the matrix-free companion terms are added to it after them.
      defer(L, LOCAL_PASS(zone_residual, nullptr));
      if (march.petsc) {
        run_petsc_solve(L);
      } else if (sweeps > 0) {
        and_into(L, PASS(zone_lhs_to_rhs, nullptr));
        run_sweeps(L, sweeps);
      }
      defer(L, LOCAL_PASS(zone_lhs_transform, nullptr));
    }
    if (!agree_with_positivity(L, check_update(L))) return positivity_failed(L, m, reductions);
    apply_update(L, m, next_reads(L, m, j, march.stages));
  }
  return stages_e::done;
}

// The iteration's sums and its one collective, which carries the
// statistics, the deferred flags, the control file's words (the
// iteration's first gather takes the file) and, after speculative stages,
// their positivity. The agreement is returned; its deferred flags are the
// caller's to take.
solver_agreement_t gather_iteration(loop_t& L)
{
  defer(L, LOCAL_PASS(zone_force_summation, nullptr));
  defer(L, LOCAL_PASS(zone_massflow_summation, nullptr));
  solver_agreement_t a;
  if (L.spec.on) {
    a.positivity_failed = L.spec.failed_stage;
    a.deferred_failed = L.spec.deferred_failed;
    L.spec.lines_before_gather = log_hold_count();
  } else if (L.unagreed != 1) {
    a.deferred_failed = 0;
  }
  iteration_control_t& c = L.control;
  const bool takes_control = !c.carried;
  if (takes_control) {
    solver_control_take_words(&c.taken);
    std::copy(std::begin(c.taken.words), std::end(c.taken.words), a.control);
  }
  const success_t ok = solver_statistics_agree(&a);
  and_into(L, ok);
  L.unagreed = 1;
  if (takes_control) {
    c.carried = true;
    c.agreed = ok == 1;
    std::copy(std::begin(a.control), std::end(a.control), c.words);
  }
  return a;
}

// The stages of an explicit iteration m with one agreement (see
// speculation_t), ending with the iteration's gather when every check held.
stages_e run_stages_speculatively(loop_t& L, std::uint32_t m, std::uint32_t& reductions)
{
  speculation_t& S = L.spec;
  const int stages = march_properties(g_time_march).stages;
  // No system of a speculating run splits its time (see `speculates`): the
  // stages have no time split to run.
  bool kept = false;  // this rank's state stays as it is
  for (int j = 0; j < stages; ++j) {
    enter_stage(j, m);
    L.eddy_before[j] = eddy_viscosity_so_far();
    if (solver_dump_test_pending()) {
      solver_dump_test_done();
      and_into(L, solver_dump_cell_pack_test());
    }
    if (kept) {
      exchange_kept_state(L);
      continue;
    }
    zone_stage_cells_t cells;
    const bool one_pass = stage_cells_in_one_pass();
    success_t positive;
    if (one_pass) {
      positive = check_and_update(L, &cells);
    } else {
      defer(L, LOCAL_PASS(zone_RHS, nullptr));
      defer(L, LOCAL_PASS(zone_residual, nullptr));
      defer(L, LOCAL_PASS(zone_lhs_transform, nullptr));
      positive = check_update(L);
    }
    S.point = j + 1;  // what is deferred from here on, the next check agrees
    // What the first stage's check found counts in any case; the lines of
    // what follows wait for the agreement.
    if (j == 0) log_hold_open();
    S.lines_at[j] = log_hold_count();
    S.trace_at[j] = status_depth();
    if (!positive) {
      // Cells the pass updated before its check failed are not read: the
      // gather finds the failure, and the state goes back to the
      // iteration's start.
      S.failed_stage = j;
      kept = true;
      if (one_pass) defer(L, cells.update);
      exchange_kept_state(L);
      continue;
    }
    apply_update(L, m, next_reads(L, m, j, stages), one_pass ? &cells.update : nullptr);
  }
  const solver_agreement_t a = gather_iteration(L);
  const std::int32_t failed = a.positivity_failed;
  if (failed != SOLVER_AGREED_NONE) {
    log_hold_drop(S.lines_at[failed], S.lines_before_gather);
    status_truncate(S.trace_at[failed]);
  }
  log_hold_close();
  and_into(L, deferred_hold(a));
  S.on = false;
  if (failed == SOLVER_AGREED_NONE) return stages_e::gathered;
  set_eddy_viscosity(L.eddy_before[failed]);
  enter_stage(failed, m);
  return positivity_failed(L, m, reductions);
}

// Every finite-volume system's residual relative to its reference, as the
// convergence test reads it.
double residual_decades(const system_t* s)
{
  if (std::fabs(s->res) <= 0.0) return 0.0;
  if (std::fabs(s->res_ref) <= 0.0) return 20.0;
  return std::log10(s->res / s->res_ref);
}

// A frozen system keeps its state: it has nothing to converge and never
// holds back the systems beside it.
bool converged()
{
  for (std::uint32_t i = 0; i < fv_system_count(); ++i) {
    const system_t* s = fv_system(i);
    if (!s->frozen && !(residual_decades(s) <= s->convergence)) return false;
  }
  return true;
}

// A march diverges when a system's residual has stayed more than
// kDivergenceDecades above its reference (the step's first iteration's) for
// the last kDivergenceIterations iterations and has not fallen by a decade
// over them. A start that raises the residual by decades (chemistry that
// sets in, a turbulence system starting from nothing) brings it down again
// within that span; a march that cannot, such as one whose Jacobian
// misses a stiff term, ends with message 134 instead of running out its
// iterations with status 0.
constexpr double kDivergenceDecades = 3.0;
constexpr std::size_t kDivergenceIterations = 200;

bool diverges(loop_t& L)
{
  const std::uint32_t n = fv_system_count();
  L.decades.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const system_t* s = fv_system(i);
    std::vector<double>& d = L.decades[i];
    d.push_back(s->res_ref > 0.0 ? residual_decades(s) : 0.0);
    const std::size_t k = d.size();
    if (k <= kDivergenceIterations) continue;
    bool above = true;
    for (std::size_t j = k - 1 - kDivergenceIterations; j < k && above; ++j) above = d[j] > kDivergenceDecades;
    if (!above || d[k - 1] < d[k - 1 - kDivergenceIterations] - 1.0) continue;
    char text[320];
    std::snprintf(text, sizeof text,
                  "the residual of system '%s' has stayed more than %g decades above that of the first iteration "
                  "for %zu iterations without falling: the march diverges",
                  s->name ? s->name : "", kDivergenceDecades, kDivergenceIterations);
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 173, text);
    return true;
  }
  return false;
}

// A march stalls when a system's residual, above its criterion and not yet
// kStallDecades below that of the first iteration, has kept its value to a
// relative 1e-9 for the last kStallIterations iterations: the state no
// longer moves though it is no solution. The increments of a linear solve
// that does not converge can vanish so, as those of point-implicit sweeps
// whose forward-backward pair grows an error (the van Leer blocks on a
// subsonic inlet/outlet tube at CFL 100: 20 and 40 sweeps ended with
// increments of 1e-6 of the state, and the tube stood 0.34 decades below its
// first residual for the rest of its 2000 iterations, then ended with status
// 0). It stops with a message that names the system instead. A residual of
// exactly 0, a frozen system and a residual that has fallen by
// kStallDecades (the floor of round-off, where a state may stand still) are
// left alone.
constexpr double kStallDecades = 3.0;
constexpr std::size_t kStallIterations = 100;
constexpr double kStallSpread = 4.3e-10;  // decades: a relative change of 1e-9

bool stalls(const loop_t& L)
{
  for (std::uint32_t i = 0; i < fv_system_count() && i < L.decades.size(); ++i) {
    const system_t* s = fv_system(i);
    if (s->frozen || !(s->res > 0.0) || residual_decades(s) <= s->convergence) continue;
    const std::vector<double>& d = L.decades[i];
    const std::size_t k = d.size();
    if (k <= kStallIterations) continue;
    const auto window = std::minmax_element(d.end() - kStallIterations, d.end());
    if (!(*window.second - *window.first <= kStallSpread) || *window.second < -kStallDecades) continue;
    char text[400];
    std::snprintf(text, sizeof text,
                  "the residual of system '%s' has stood at %.6e (%.3f decades) for %zu iterations above its "
                  "criterion: the march no longer moves the flow (a linear solve that does not converge, such "
                  "as point-implicit sweeps at too large a CFL number, gives no increment); lower the CFL number "
                  "or use implicit.petsc",
                  s->name ? s->name : "", s->res, d.back(), kStallIterations);
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 173, text);
    return true;
  }
  return false;
}

// A stalled march ends the run with failure; its state is a valid one.
void fail_stalled(loop_t& L)
{
  L.stop_run = 1;
  L.success = 0;
}

// The start of a steady PETSc march of a mixture at second order takes
// first-order face states at its shocks (the cells with a face across which
// the pressure changes by more than a factor 2, system/sys_uns_limiter.h)
// until every system's residual has fallen kSettledDecades below its
// reference, or half the iterations have run. Where a normal shock stands
// in a tube of constant section the steady equations hardly fix: the
// outlet's pressure holds it only through the last trace of relaxation of a
// reacting gas at the tube's end, so the march's history picks the place.
// The exact solves of the PETSc march (the additive Schwarz blocks are the
// whole tube on one rank) with local time steps carried a plainly started
// 4 km/s air5 shock on at two thirds of a cell per iteration with
// second-order states at its cells, whose limiter the operator does not
// see, until it left the tube (Steger-Warming) or the cell ahead of it had
// no temperature (AUSM+-up); the point-implicit sweeps damp that motion
// within a millimetre. With first-order states at the shock it settles 1.5
// to 1.6 mm (Steger-Warming; AUSM+-up 2.3) downstream of its start and the
// march then converges at second order to the steady state it reaches from
// there (an end of the phase at 2 or 3 decades moved the shock on or halved
// the CFL number). The converged state is the second-order one: the
// iteration that ends the phase never counts as converged. A restart
// continues a march and starts no phase; the point-implicit sweeps, the
// other gases and runs without a shock keep their states.
constexpr double kSettledDecades = 4.0;

bool starts_shocks_first_order()
{
  return steady() && g_spatial_order >= 2 && !g_dry_run && system_time_march_is_petsc(g_time_march) &&
         !single_pass() && !global_load_path() && system_flow_gas() == SYSTEM_GAS_MIXTURE;
}

bool shocks_settled(const loop_t& L, std::uint32_t m)
{
  if (2u * (m + 1) >= L.iterations) return true;
  for (std::uint32_t i = 0; i < fv_system_count(); ++i) {
    const system_t* s = fv_system(i);
    if (!s->frozen && !(residual_decades(s) <= -kSettledDecades)) return false;
  }
  return true;
}

// After the iteration's residuals (the same on every rank): whether this
// iteration ended the first-order phase.
bool end_shocks_first_order(const loop_t& L, std::uint32_t m)
{
  solver_report_t& r = g_solver.report;
  if (!r.shocks_first_order || !L.success || !(shocks_settled(L, m) || converged())) return false;
  r.shocks_first_order = 0;
  char text[200];
  std::snprintf(text, sizeof text, "shocks take second-order face states from iteration %u on", r.iteration + 1);
  log_stdout(LOG_RANK_SOL, LOG_LEVEL_INF, 173, text);
  return true;
}

bool residuals_finite()
{
  for (std::uint32_t i = 0; i < fv_system_count(); ++i)
    if (!std::isfinite(fv_system(i)->res)) return false;
  return true;
}

void write_logs(loop_t& L, bool step_end)
{
  for (std::uint32_t i = 0; i < log_count(); ++i) {
    log_t* log = log_get(i);
    const bool due = step_end ? (log->per == LOG_PER_STEP || log->per == LOG_PER_POS)
                              : (log->per == LOG_PER_ITER || (log->per == LOG_PER_POS && steady()));
    if (due && solver_log_owned(log) && !log_to_stream_barrier(LOG_RANK_SOL, log)) L.success = 0;
  }
}

// One iteration; returns false when the step's iterations end here.
// The grid movement beside the flow moves its boundaries: the geometry,
// the reconstruction weights and the wall distance follow, and the next
// stage exchanges the state again.
void move_flow_grid(loop_t& L)
{
  and_into(L, solver_finite_elements_subsolve());
  if (!L.success) return;
  and_into(L, solver_wall_distance());
  // The halo cells take their volumes (and wall distances) from their owners.
  and_into(L, solver_exchange(SOLVER_EXCHANGE_GEOMETRY));
  if (g_solver.solver[PARALLEL_SOLVER_FV].diamond) and_into(L, PASS(zone_diamond, nullptr));
  and_into(L, PASS(solver_zone_reconstruction_setup, nullptr));
  state_changed(L);
}

bool run_iteration(loop_t& L, std::uint32_t m)
{
  const double start = now();
  std::uint32_t reductions = 0;
  L.control = {};
  stages_e stages = stages_e::done;
  for (;;) {
    L.spec = {};
    L.spec.on = L.speculates;
    solver_iteration_start(m, L.step);
    // The outputs after the last iteration are done: the pack may take the
    // first stage's faces.
    if (L.exchange_pending) exchange_state(L, true, true);
    // The single pass takes the time step inside its own zone task.
    if (!g_dry_run && !single_pass()) {
      defer(L, LOCAL_PASS(zone_timestep, nullptr));
      if (g_global_minimal_timestep || g_log_minimal_timestep) and_into(L, minimal_timestep());
    }
    if (L.copy_q_to_rkn && !g_dry_run) defer(L, LOCAL_PASS(solver_zone_copy_Q_to_RKn, nullptr));
    stages = L.speculates ? run_stages_speculatively(L, m, reductions) : run_stages(L, m, reductions);
    if (stages != stages_e::repeat) break;
  }

  // The deferred flags travel with the iteration's statistics: one
  // collective for both.
  if (stages != stages_e::gathered) and_into(L, deferred_hold(gather_iteration(L)));
  // The systems' iteration hooks (the outlet mass-flow control) agree their
  // flags themselves.
  for (std::uint32_t i = 0; i < fv_system_count(); ++i)
    if (fv_system(i)->update_iteration) and_into(L, fv_system(i)->update_iteration());
  and_into(L, solver_statistics_finish(steady() && L.positivity_ok == 1));
  if (!g_dry_run && L.success && !residuals_finite()) fail_non_physical(L);
  if (!g_dry_run && L.success && diverges(L)) fail_non_physical(L);
  if (!g_dry_run && L.success && stalls(L)) fail_stalled(L);
  for (std::uint32_t i = 0; i < fv_system_count(); ++i)
    if (fv_system(i)->res_ref <= 0.0) fv_system(i)->res_ref = fv_system(i)->res;
  write_logs(L, false);

  switch (solver_control_carry_out(L.control.taken, L.control.agreed ? L.control.words : nullptr, stdout)) {
    case 127: L.success = 0; break;
    case 128:
      if (steady()) L.stop_iterations = true;
      else L.stop_run = 1;
      break;
    default: break;
  }
  // A steady flow moves its grid once, after its first iteration; the grid
  // of its restart has moved already.
  if (steady() && m == 0 && L.success && solver_flow_grid_moves() && !solver_flow_grid_restarted()) move_flow_grid(L);
  if (steady() && L.positivity_ok == 1 && L.success) {
    and_into(L, solver_print_and_table());
    and_into(L, solver_outputs());
  }

  bool go_on = true;
  const bool phase_ended = end_shocks_first_order(L, m);
  if (!g_dry_run && !phase_ended && !g_solver.report.shocks_first_order && g_solver.report.iteration >= 2 &&
      L.success && converged()) {
    log_stdout(LOG_RANK_SOL, LOG_LEVEL_INF, 135);
    go_on = false;
  }
  const double elapsed = now() - start;
  g_run.iteration_time_last = elapsed;
  g_run.iteration_time_sum += elapsed;
  g_run.iteration_count += 1;
  return go_on && L.success;
}

void step_end(loop_t& L)
{
  if (!steady()) {
    if (L.positivity_ok == 1) {
      // The step ran with the size copied at its start; a "dt" instruction
      // of the control file applies from the next step on.
      g_solver.report.dualtime += L.step_dt;
      if (g_moving_grid) {
        movement_push_state(g_solver.report.dualtime);
        and_into(L, movement_advance());
        and_into(L, PASS(movement_update_nodes, nullptr));
        state_changed(L);
        and_into(L, PASS(zone_geom, reinterpret_cast<void*>(std::uintptr_t{ZONE_GEOM_MOTION})));
        if (g_solver.solver[PARALLEL_SOLVER_FV].diamond) and_into(L, PASS(zone_diamond, nullptr));
        and_into(L, PASS(solver_zone_reconstruction_setup, nullptr));
      } else if (L.success && solver_flow_grid_moves()) {
        move_flow_grid(L);
      }
    }
    write_logs(L, true);
    for (std::uint32_t i = 0; i < fv_system_count(); ++i) fv_system(i)->res_ref = 0.0;
    if (L.positivity_ok == 1 && L.success) {
      and_into(L, solver_print_and_table());
      and_into(L, solver_outputs());
    }
  }
  if (!L.success) L.stop_run = 1;
  ++L.step;
}

// The initial domains apply to a field loaded from a restart too and
// overwrite it where they reach: a continuation that kept its "--domain"
// lines would start from them. Each one that sets a state is named.
void warn_domains_over_loaded_field()
{
  const char* loaded = global_load_path();
  if (!loaded) return;
  for (std::uint32_t i = 0; i < domain_count(); ++i) {
    const domain_t* d = domain_get(i);
    if (!d->init) continue;
    const std::string text = std::string("the domain '") + (d->name ? d->name : "") +
                             "' (--domain) overwrites the field loaded from '" + loaded +
                             "' where it reaches; leave it out to continue the loaded field";
    log_stdout(LOG_RANK_MSTR, LOG_LEVEL_WRN, 173, text.c_str());
  }
}

}  // namespace

void solver_finite_volume_agree_every_stage(bool every_stage) { g_agree_every_stage = every_stage; }

success_t solver_finite_volume_loop(success_t success)
{
  loop_t L;
  L.success = success;
  solver_report_t& r = g_solver.report;
  if (L.success) {
    L.iterations = system_is_time_accurate_explicit() ? 1u : static_cast<std::uint32_t>(std::max(g_iterations, 0));
    L.copy_q_to_rkn = system_time_march_keeps_start_state(g_time_march) != 0;
    L.restorable = L.copy_q_to_rkn;
    L.speculates = speculates(L);
    L.steps = steady() ? 1u : static_cast<std::uint32_t>(g_steps);
    for (std::uint32_t i = 0; i < fv_system_count(); ++i) L.ramp_steps_given.push_back(fv_system(i)->ramp.steps);
    r.shocks_first_order = starts_shocks_first_order() ? 1 : 0;
    while (L.step < L.steps && !L.stop_run) {
      const double step_start = now();
      g_line_search.recompute_rhs = 1;
      r.dt = L.step_dt = g_dt;
      L.stop_iterations = false;
      L.decades.clear();
      // A dual-time step starts from the two latest physical levels.
      if (g_dual_time && L.success) {
        and_into(L, PASS(solver_zone_copy_DT0_to_DT1_and_Q_to_DT0, nullptr));
        time_split(L);
      }
      if (L.success) {
        for (std::uint32_t m = 0; m < L.iterations && !L.stop_iterations; ++m)
          if (!run_iteration(L, m)) break;
      }
      step_end(L);
      const double elapsed = now() - step_start;
      g_run.step_time_last = elapsed;
      g_run.step_time_sum += elapsed;
      g_run.step_count += 1;
    }
  }
  r.plot_pending = r.table_pending = r.save_pending = 1;
  r.shocks_first_order = 0;
  if (L.positivity_ok == 1 && L.success) {
    and_into(L, solver_print_and_table());
    and_into(L, solver_outputs());
    and_into(L, solver_point_clouds());
    and_into(L, solver_dump_cell_pack_save());
  }
  drop_zone_caches();
  const int released = solver_finite_elements_flow_finish();
  return system_pass(__FILE__, __LINE__, g_designation, system_petsc_dealloc, nullptr) && released && L.success;
}

success_t solver_finite_volume_setup(main_args_t* args)
{
  if (!mpi_and_reduce_own(refuse_unsupported() && line_search_check_setup()) || !solver_check_log_owners()) return 0;
  solver_bind_log_sources();
  install_march_operations();
  keep_totals_only_in_closed_domains();
  if (!mpi_and_reduce_own(refuse_single_pass_without_fill())) return 0;
  success_t ok = ZONE_WORKER_RUN(PARALLEL_ALL, zone_initialize_flags_and_funcs, nullptr);
  ok = mpi_and_reduce_own(sys_uns_wall_edges()) && ok;
  // The PETSc systems of every system (none for a march without PETSc); a
  // sub-system that cannot be made fails the pass on every rank.
  if (system_time_march_is_petsc(g_time_march)) ok = solver_finite_volume_petsc_sync() && ok;
  ok = system_pass(__FILE__, __LINE__, PARALLEL_SOLVER_FV, system_petsc_alloc, nullptr) && ok;
  // A grid movement beside the flow: its element values, rows and PETSc system.
  if (!solver_finite_elements_flow_setup()) return 0;
  ok = cluster_worker_run(__FILE__, __LINE__, PARALLEL_ALL, cluster_initialize_freestream, nullptr) && ok;
  ok = PASS(zone_initialize_freestream, nullptr) && ok;
  ok = cluster_worker_run_setup(__FILE__, __LINE__, g_designation, cluster_bc_init_states, nullptr) && ok;
  ok = cluster_worker_run_setup(__FILE__, __LINE__, g_designation, cluster_initialize_systems, nullptr) && ok;
  if (!mpi_and_reduce_own(system_print_summary(stdout))) return 0;
  log_section(LOG_RANK_SOL, stdout, LOG_LEVEL_INF, "Load restart");
  // A failed load leaves no state to go on from, nor a motion to place the grid by.
  if (!solver_load_restart()) return 0;
  warn_domains_over_loaded_field();
  ok = PASS(zone_initialize_domain, nullptr) && ok;
  ok = solver_dump_cell_pack_load() && ok;
  // The grid movement beside the flow: the grid where its save left it.
  ok = solver_finite_elements_flow_restart() && ok;
  if (g_moving_grid) {
    ok = PASS(movement_update_nodes, nullptr) && ok;
    log_section(LOG_RANK_SOL, stdout, LOG_LEVEL_INF, "Zone Movement Geometric Properties");
    ok = PASS(zone_geom, reinterpret_cast<void*>(std::uintptr_t{ZONE_GEOM_MOTION})) && ok;
  }
  if (!solver_wall_distance()) return 0;
  if (g_solver.solver[PARALLEL_SOLVER_FV].diamond && !PASS(zone_diamond, nullptr)) return 0;
  ok = PASS(solver_zone_reconstruction_setup, nullptr) && ok;
  log_section(LOG_RANK_SOL, stdout, LOG_LEVEL_INF, "Syncing memory transfer");
  ok = solver_exchange(SOLVER_EXCHANGE_SYNC) && ok;
  log_section(LOG_RANK_SOL, stdout, LOG_LEVEL_INF, "Syncing petsc indexes");
  ok = solver_exchange(SOLVER_EXCHANGE_PETSC_INDEX) && ok;
  log_section(LOG_RANK_SOL, stdout, LOG_LEVEL_INF, "Syncing geometry");
  ok = solver_exchange(SOLVER_EXCHANGE_GEOMETRY) && ok;
  log_section(LOG_RANK_SOL, stdout, LOG_LEVEL_INF, "Initializing tables");
  ok = solver_bind_outputs() && ok;
  log_section(LOG_RANK_SOL, stdout, LOG_LEVEL_INF, "Syncing initial flow field");
  ok = solver_exchange(SOLVER_EXCHANGE_Q) && ok;
  if (!solver_global_log(args)) return 0;
  return mpi_and_reduce_own(ok);
}

int solver_main_finite_volume(main_args_t* args)
{
  const int setup = solver_finite_volume_setup(args);
  return solver_finite_volume_loop(setup);
}
