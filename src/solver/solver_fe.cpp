// The finite-element run: the set-up of the finite-element systems of a
// solid, then physical steps (none in a steady run) of iterations that
// assemble, solve and update the node values, with logs, the control file,
// outputs, restarts and the convergence test. Like the finite-volume loop it
// only orders zone tasks and passes; every collective decision is taken on
// agreed flags, so every rank of the designation takes every branch.
#include <algorithm>
#include <climits>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/global.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/log_monitor.h"
#include "core/parallel.h"
#include "grid/cluster.h"
#include "solver/solver.h"
#include "solver/solver_control.h"
#include "solver/solver_exchange.h"
#include "solver/solver_outputs.h"
#include "solver/solver_petsc_sync.h"
#include "solver/system_petsc.h"
#include "system/cluster_pass.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace {

#define PASS(task, user) zone_worker_run(#task, __FILE__, __LINE__, g_designation, (task), (user))

void* const kAllGeometry = reinterpret_cast<void*>(std::uintptr_t{ZONE_GEOM_ALL});

// The nodes take the step's displacement; the geometry and the element
// values follow them.
int move_grid()
{
  int ok = PASS(zone_node_update_grid, nullptr);
  ok = PASS(zone_geom, kAllGeometry) && ok;
  return PASS(zone_calc_shape_functions, nullptr) && ok;
}

solver_fe_hooks_t g_hooks{};

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::uint32_t fe_count() { return system_count(PARALLEL_SOLVER_FE); }
system_t* fe_system(std::uint32_t i) { return system_get(PARALLEL_SOLVER_FE, i); }

bool steady() { return g_fe_steps == 0; }
bool petsc_march() { return system_time_march_is_petsc(g_time_march) != 0; }
bool sweep_march()
{
  const int m = g_time_march;
  return (m >= TIME_MARCH_IMPLICIT_PGS && m <= TIME_MARCH_IMPLICIT_B2_PGS) ||
         (m >= TIME_MARCH_IMPLICIT_RK3_Q_PGS && m <= TIME_MARCH_IMPLICIT_HEUN_PGS);
}

struct fe_loop_t {
  int success = 1;
  bool stop_iterations = false;
  bool stop_run = false;
  bool converged = false;
};

void and_into(fe_loop_t& L, int ok)
{
  if (!ok) L.success = 0;
}

// The marches the finite-element systems run: a PETSc march other than the
// single pass, or a point-implicit sweep march.
int refuse_march()
{
  if (system_time_march_is_petsc_single_pass(g_time_march) || !(petsc_march() || sweep_march())) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3,
               "the finite-element systems need a PETSc time march (implicit.petsc) or a point-implicit one");
    return 0;
  }
  return 1;
}

int exchange_nodes(success_t (*op)(zone_worker_t*)) { return solver_exchange_run(op, EXCHANGE_MAP_NODES); }

// ---- residuals and convergence -----------------------------------------------------------

// Every system's residual root, from the zones' node sums for the systems
// the PETSc solve does not measure; a residual that is not a number ends the
// run as a divergence.
int gather_residuals()
{
  const std::uint32_t n = fe_count();
  std::vector<double> sums(n, 0.0);
  for (std::uint32_t i = 0; i < n; ++i) {
    const system_t* s = fe_system(i);
    if (s->model.fe.petsc == 1) continue;
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      if (const kernel_array_set_t* k = zone_kernel_set_of(zone_zone(z), s)) sums[i] += k->residual_sum;
  }
  if (n > 0 && !mpi_allreduce_double_own(sums.data(), static_cast<int>(n), MPI_REDUCE_SUM)) return 0;
  int finite = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    system_t* s = fe_system(i);
    if (s->model.fe.petsc != 1) s->res = sums[i];
    s->res = std::sqrt(s->res);
    if (!std::isfinite(s->res)) {
      char text[256];
      std::snprintf(text, sizeof text, "the residual of system '%s' is not a number: the solution diverged",
                    s->name ? s->name : "");
      log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 173, text);
      finite = 0;
      continue;
    }
    if (s->res_ref <= 0.0) s->res_ref = s->res;
    if (s->res > s->res_ref) s->res_ref = s->res;
  }
  return finite;
}

double residual_decades(const system_t* s)
{
  if (std::fabs(s->res) <= 0.0) return 0.0;
  if (std::fabs(s->res_ref) <= 0.0) return 20.0;
  return std::log10(std::fabs(s->res) / std::fabs(s->res_ref));
}

// The systems that move the grid, and whether the grid moves in this run.
bool moves(const system_t* s) { return s->model.fe.grid_movement == 1; }
bool grid_moves()
{
  if (g_recession != 1) return false;
  for (std::uint32_t i = 0; i < fe_count(); ++i)
    if (moves(fe_system(i))) return true;
  return false;
}

void set_movement_switches(std::int32_t on)
{
  for (std::uint32_t i = 0; i < fe_count(); ++i)
    if (moves(fe_system(i))) fe_system(i)->model.fe.solve_subsystem[0] = on;
}

// Strictly below every threshold; a residual that is not a number never
// converges. The grid movement decides last: once the other systems have
// converged, its solve is switched on, and a step converges only when the
// movement has converged with its solve running. So a converged step ends
// with a movement solve of its final state.
bool converged()
{
  for (std::uint32_t i = 0; i < fe_count(); ++i) {
    const system_t* s = fe_system(i);
    if (!moves(s) && !(residual_decades(s) < s->convergence)) return false;
  }
  bool all = true;
  for (std::uint32_t i = 0; i < fe_count(); ++i) {
    system_t* s = fe_system(i);
    if (!moves(s)) continue;
    const double value = std::fabs(s->res) > 0.0 && std::fabs(s->res_ref) > 0.0
                             ? std::log10(std::fabs(s->res) / std::fabs(s->res_ref))
                             : -20.0;
    if (value <= s->convergence && s->model.fe.solve_subsystem[0] == 1) {
      s->model.fe.solve_subsystem[0] = 0;
      continue;
    }
    s->model.fe.solve_subsystem[0] = 1;
    all = false;
  }
  return all;
}

void write_logs(fe_loop_t& L, bool step_end)
{
  for (std::uint32_t i = 0; i < log_count(); ++i) {
    log_t* log = log_get(i);
    const bool due = step_end ? (log->per != LOG_PER_ITER) : (log->per == LOG_PER_ITER || (log->per == LOG_PER_POS && steady()));
    if (due && solver_log_owned(log) && !log_to_stream_barrier(LOG_RANK_SOL, log)) L.success = 0;
  }
}

// ---- the physical range of the state ----------------------------------------------------------

// A node value that left its system's range, found on this rank.
struct unphysical_t {
  const system_t* system = nullptr;
  double value = 0.0;
  double xyz[3] = {0.0, 0.0, 0.0};
};

bool physical(const system_node_range_t& range, double v)
{
  if (!std::isfinite(v)) return false;
  if (!range.quantity) return true;
  return range.floor_reached == 1 ? v >= range.floor : v > range.floor;
}

// The zones whose nodes the solid's systems solve: those of clusters with a material.
bool solid_zone(const zone_t* zone)
{
  const cluster_t* c = cluster_of(g_designation, zone->cluster);
  return zone->grid_kind == CLUSTER_UNSTRUCTURED && c && c->material;
}

// Calls visit(system, zone, kernels, equation) for every equation of every
// system on every solid zone, until a visit returns true.
template <class F>
void each_solid_equation(F&& visit)
{
  for (std::uint32_t i = 0; i < fe_count(); ++i) {
    const system_t* s = fe_system(i);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const kernel_array_set_t* k = zone_kernel_set_of(zone, s);
      if (!k || !solid_zone(zone)) continue;
      for (std::uint32_t e = 0; e < s->neq; ++e)
        if (visit(s, zone, k, e)) return;
    }
  }
}

// The first own node of the rank whose value leaves its system's range.
unphysical_t find_unphysical()
{
  unphysical_t u;
  each_solid_equation([&u](const system_t* s, zone_t* zone, const kernel_array_set_t* k, std::uint32_t e) {
    const zone_field_t q = zone_node_field_of(zone, k, ZONE_NODE_SET_Q, e);
    for (std::uint32_t n = 0; q && n < zone->nnodes; ++n) {
      if (!(zone->grid.uns.node.data[n].flags & UNS_NODE_OWNED) || physical(s->model.fe.range, q[n])) continue;
      u.system = s;
      u.value = q[n];
      for (int a = 0; a < 3; ++a) u.xyz[a] = zone_node_xyz(zone, n)[a];
      return true;
    }
    return false;
  });
  return u;
}

// Every system's solution goes back to the start of the step.
void restore_step_start()
{
  each_solid_equation([](const system_t*, zone_t* zone, const kernel_array_set_t* k, std::uint32_t e) {
    const zone_field_t q = zone_node_field_of(zone, k, ZONE_NODE_SET_Q, e);
    const zone_field_t qn = zone_node_field_of(zone, k, ZONE_NODE_SET_QN, e);
    for (std::uint32_t n = 0; q && qn && n < zone->nnodes; ++n) q[n] = qn[n];
    return false;
  });
}

// A state outside the physical range (a temperature at or below 0 K, a
// negative density or pressure, a value that is not a number) ends the run
// as the flow's does: the first rank that holds such a node names it, the
// solution goes back to the start of the step and message 134 follows;
// nothing of that state is saved. Collective; 1 when the state is physical.
int check_physical_state()
{
  const unphysical_t u = find_unphysical();
  std::int32_t first = u.system ? g_world_rank : INT32_MAX;
  if (!mpi_allreduce_int_own(&first, 1, MPI_REDUCE_MIN)) return 0;
  if (first == INT32_MAX) return 1;
  if (first == g_world_rank) {
    const system_node_range_t& r = u.system->model.fe.range;
    char text[400];
    std::snprintf(text, sizeof text, "the %s of system '%s' is %.6g %s at the node (%.6g, %.6g, %.6g): not physical",
                  r.quantity ? r.quantity : "solution", u.system->name ? u.system->name : "", u.value,
                  r.unit ? r.unit : "", u.xyz[0], u.xyz[1], u.xyz[2]);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 173, text);
  }
  restore_step_start();
  log_stdout(LOG_RANK_SOL, LOG_LEVEL_ERR, 134);
  return 0;
}

// ---- one iteration ---------------------------------------------------------------------------

int solve_petsc()
{
  int ok = PASS(zone_petsc_finite_elements_assemble, nullptr);
  ok = system_pass(__FILE__, __LINE__, g_designation, system_petsc_solve_finite_elements, nullptr) && ok;
  return PASS(zone_petsc_finite_elements_get_solution, nullptr) && ok;
}

int run_sweeps()
{
  int ok = 1;
  for (std::uint32_t s = 0; s < g_sweeps; ++s) {
    ok = PASS(zone_LHS_finite_elements_sweep, &s) && ok;
    ok = PASS(zone_node_linres, nullptr) && ok;
    ok = PASS(zone_node_copy_gauss_to_jacobi, nullptr) && ok;
    ok = exchange_nodes(solver_exchange_node_dq_jacobi) && ok;
  }
  return ok;
}

int iteration_hooks()
{
  int ok = 1;
  for (std::uint32_t i = 0; i < fe_count(); ++i)
    if (fe_system(i)->update_iteration) ok = fe_system(i)->update_iteration() && ok;
  return mpi_and_reduce_own(ok);
}

// One iteration m of step j under the iteration limit; false when the
// step's iterations end here.
bool run_iteration(fe_loop_t& L, std::uint32_t m, std::uint32_t j, std::uint32_t limit)
{
  const double start = now();
  solver_iteration_start(m, j);
  and_into(L, solver_finite_elements_iterate());
  write_logs(L, false);

  switch (solver_runtime_control(stdout)) {
    case 127: L.success = 0; break;
    case 128:
      if (steady())
        L.stop_iterations = true;
      else
        L.stop_run = true;
      break;
    default: break;
  }
  if (steady() && L.success) {
    and_into(L, solver_print_and_table());
    and_into(L, solver_outputs_finite_elements());
  }
  if (!g_dry_run && L.success && g_solver.report.iteration >= 2) {
    if (converged()) {
      log_stdout(LOG_RANK_SOL, LOG_LEVEL_INF, 135);
      L.converged = true;
    } else if (limit >= 3 && m == limit - 3) {
      // The last two iterations of a step that does not converge move the grid.
      set_movement_switches(1);
    }
  }
  const double elapsed = now() - start;
  g_run.iteration_time_last = elapsed;
  g_run.iteration_time_sum += elapsed;
  g_run.iteration_count += 1;
  return L.success && !L.converged && !L.stop_iterations;
}

void step_end(fe_loop_t& L)
{
  if (steady()) return;
  solver_report_t& r = g_solver.report;
  r.dualtime += r.dt;
  and_into(L, PASS(zone_node_copy_Q_to_RKn, nullptr));
  // A failed step never moves the grid.
  if (grid_moves() && L.success) and_into(L, move_grid());
  set_movement_switches(0);
  for (std::uint32_t i = 0; i < fe_count(); ++i) fe_system(i)->time = r.dualtime;
  write_logs(L, true);
  for (std::uint32_t i = 0; i < fe_count(); ++i) fe_system(i)->res_ref = 0.0;
  if (L.success) {
    and_into(L, solver_print_and_table());
    and_into(L, solver_outputs_finite_elements());
  }
}

// ---- set-up ----------------------------------------------------------------------------------

// The step's start levels of the systems whose restart does not keep them.
success_t copy_start_levels(zone_worker_t* w)
{
  int ok = 1;
  for (std::uint32_t i = 0; i < fe_count(); ++i) {
    system_t* s = fe_system(i);
    if (s->model.fe.restart_step_level) continue;
    zone_sweep_set_system(w, s);
    ok = ZONE_SWEEP(zone_sweep_nodes_of_system, w, {FPTR_SYSTEM_NODE_COPY_SOLUTION_RKN}) && ok;
  }
  return ok;
}

int load_tables() { return mpi_and_reduce_own(!g_hooks.load_tables || g_hooks.load_tables()); }

// The node numbering (and with PETSc the rows) of the finite-element zones.
int number_nodes() { return petsc_march() ? solver_finite_elements_number_rows() : solver_finite_elements_node_owners(); }

void free_counts()
{
  solver_petsc_t& p = g_solver.solver[PARALLEL_SOLVER_FE].petsc;
  p.rank_diag.clear();
  p.rank_diag.shrink_to_fit();
  p.rank_off_diag.clear();
  p.rank_off_diag.shrink_to_fit();
}

}  // namespace

int solver_finite_elements_setup(main_args_t* args, int* success)
{
  *success = 0;
  solver_bind_log_sources();
  solver_t& fe = g_solver.solver[PARALLEL_SOLVER_FE];
  if (fe.ndesignations == 0) {
    fe.ndesignations = 1;
    fe.designations[0] = EXCHANGE_MAP_NODES;
  }
  if (!mpi_and_reduce_own(refuse_march() && (!g_hooks.check || g_hooks.check())) || !solver_check_log_owners()) return 0;
  for (std::uint32_t i = 0; i < fe_count(); ++i) system_install_march(fe_system(i));
  if (!cluster_worker_run(__FILE__, __LINE__, g_designation, cluster_initialize_systems, nullptr)) return 0;
  int ok = PASS(zone_initialize_flags_and_funcs, nullptr);
  ok = PASS(zone_calc_shape_functions, nullptr) && ok;
  ok = number_nodes() && ok;
  ok = cluster_worker_run(__FILE__, __LINE__, g_designation, cluster_initialize_freestream, nullptr) && ok;
  ok = PASS(zone_initialize_ablation, nullptr) && ok;
  ok = load_tables() && ok;
  ok = PASS(zone_finite_elements_bc_init, nullptr) && ok;
  // The fixed markers and imposed values of every copy of a node agree with
  // its owner's before the rows are counted.
  ok = solver_send_sync() && ok;
  ok = exchange_nodes(solver_exchange_node_packed) && ok;
  ok = exchange_nodes(solver_exchange_node_q) && ok;
  ok = system_pass(__FILE__, __LINE__, g_designation, system_petsc_alloc, nullptr) && ok;
  free_counts();
  if (!mpi_and_reduce_own(system_print_summary(stdout))) return 0;
  log_section(LOG_RANK_SOL, stdout, LOG_LEVEL_INF, "Load restart");
  ok = solver_load_restart_finite_elements() && ok;
  ok = PASS(zone_PACK_finite_elements, nullptr) && ok;
  ok = PASS(copy_start_levels, nullptr) && ok;
  log_section(LOG_RANK_SOL, stdout, LOG_LEVEL_INF, "Initializing tables");
  ok = solver_bind_outputs() && ok;
  ok = exchange_nodes(solver_exchange_node_q) && ok;
  // A restart puts the grid back where its save left it.
  if (grid_moves() && g_run.load_path) {
    ok = PASS(zone_node_load_grid, nullptr) && ok;
    ok = PASS(zone_geom, kAllGeometry) && ok;
    ok = PASS(zone_calc_shape_functions, nullptr) && ok;
  }
  if (!solver_global_log(args)) return 0;
  *success = mpi_and_reduce_own(ok);
  return 1;
}

int solver_finite_elements_iterate()
{
  int ok = PASS(zone_PACK_finite_elements, nullptr);
  ok = exchange_nodes(solver_exchange_node_packed) && ok;
  ok = PASS(zone_RHS_finite_elements, nullptr) && ok;
  if (!g_dry_run) {
    ok = PASS(zone_LHS_finite_elements_explicit, nullptr) && ok;
    ok = (petsc_march() ? solve_petsc() : run_sweeps()) && ok;
    ok = PASS(zone_finite_elements_calc_residual, nullptr) && ok;
  }
  ok = PASS(zone_node_forward, nullptr) && ok;
  ok = exchange_nodes(solver_exchange_node_q) && ok;
  if (!check_physical_state()) return 0;
  ok = iteration_hooks() && ok;
  return gather_residuals() && ok;
}

int solver_finite_elements_finish(int success)
{
  if (g_hooks.free_tables) g_hooks.free_tables();
  const int released = system_pass(__FILE__, __LINE__, g_designation, system_petsc_dealloc, nullptr);
  return success && released;
}

void solver_bind_finite_element_hooks(const solver_fe_hooks_t& hooks) { g_hooks = hooks; }

// ---- the grid movement of a flow ---------------------------------------------------------

namespace {

#define FE_PASS(task, user) zone_worker_run(#task, __FILE__, __LINE__, PARALLEL_SOLVER_FE, (task), (user))

// The finite-element systems that move a flow's grid (on the flow's ranks
// only those act: the solid's systems have no kernel and no PETSc system
// on a flow's zones).
bool flow_moves()
{
  if (g_designation != PARALLEL_SOLVER_FV) return false;
  for (std::uint32_t i = 0; i < fe_count(); ++i)
    if (moves(fe_system(i))) return true;
  return false;
}

int exchange_node_slots(std::uint32_t first, std::uint32_t count)
{
  int ok = 1;
  for (std::uint32_t k = first; k < first + count; ++k) ok = solver_send_node_pack(EXCHANGE_MAP_NODES, k) && ok;
  return ok;
}

// Every displacement component must be held somewhere, or the movement's
// stiffness is singular: a flow's grid holds the components its walls give
// ("-node_x", "-node_y", "-node_z") and the axes the case does not span.
int check_held_components()
{
  int held[3] = {0, 0, 0};
  for (std::uint32_t i = 0; i < fe_count(); ++i) {
    const system_t* s = fe_system(i);
    if (!moves(s)) continue;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      for (std::uint32_t k = 0; k < 3; ++k) {
        const zone_field_t f = zone_node_field_of(zone, zone_kernel_set_of(zone_zone(z), s), ZONE_NODE_SET_FIXED, k);
        for (std::uint32_t n = 0; f && n < zone->nnodes && !held[k]; ++n) held[k] = f[n] == 1.0;
      }
    }
  }
  if (!mpi_allreduce_int_own(held, 3, MPI_REDUCE_MAX)) return 0;
  int ok = 1;
  const char* const names[3] = {"x", "y", "z"};
  for (int k = 0; k < 3; ++k) {
    if (held[k]) continue;
    char text[200];
    std::snprintf(text, sizeof text,
                  "the grid movement of the flow holds no %s component anywhere: give a boundary -node_%s", names[k],
                  names[k]);
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, text);
    ok = 0;
  }
  return ok;
}

}  // namespace

int solver_flow_grid_moves() { return flow_moves() ? 1 : 0; }

int solver_finite_elements_flow_setup()
{
  if (!flow_moves()) return 1;
  // The node maps of the flow's zones carry the movement between ranks.
  solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
  if (fv.ndesignations == 0) {
    fv.designations[0] = EXCHANGE_MAP_CELLS;
    fv.designations[1] = EXCHANGE_MAP_FACE_NEIGHBOURS;
  }
  fv.ndesignations = 3;
  fv.designations[2] = EXCHANGE_MAP_NODES;
  int ok = FE_PASS(zone_calc_shape_functions, nullptr);
  ok = solver_finite_elements_number_rows() && ok;
  ok = FE_PASS(zone_initialize_ablation, nullptr) && ok;
  ok = FE_PASS(zone_finite_elements_bc_init, nullptr) && ok;
  ok = solver_send_sync() && ok;
  for (std::uint32_t i = 0; i < fe_count(); ++i)
    if (moves(fe_system(i))) ok = exchange_node_slots(fe_system(i)->sets[SYSTEM_NODE_SET_FIXED], 3) && ok;
  if (!mpi_and_reduce_own(ok) || !check_held_components()) return 0;
  for (std::uint32_t i = 0; i < fe_count(); ++i) {
    system_t* s = fe_system(i);
    if (!moves(s)) continue;
    zone_worker_t w{};
    w.designation = PARALLEL_SOLVER_FE;
    w.system = s;
    ok = mpi_and_reduce_own(s->ops[FPTR_SYSTEM_PETSC_ALLOC](&w, ZONE_RANGE_NONE)) && ok;
    s->model.fe.solve_subsystem[0] = 1;
  }
  free_counts();
  return ok;
}

int solver_finite_elements_subsolve()
{
  if (!flow_moves()) return 1;
  // A chain: the first failure ends it, so a failed solve never moves the grid.
  if (!FE_PASS(zone_PACK_finite_elements, nullptr) || !FE_PASS(zone_RHS_finite_elements, nullptr) ||
      !FE_PASS(zone_petsc_finite_elements_assemble, nullptr) ||
      !system_pass(__FILE__, __LINE__, PARALLEL_SOLVER_FE, system_petsc_solve_finite_elements, nullptr) ||
      !FE_PASS(zone_petsc_finite_elements_get_solution, nullptr) || !FE_PASS(zone_node_forward, nullptr))
    return 0;
  for (std::uint32_t i = 0; i < fe_count(); ++i)
    if (moves(fe_system(i)) && !exchange_node_slots(fe_system(i)->sets[SYSTEM_NODE_SET_Q], 3)) return 0;
  return FE_PASS(zone_node_update_grid, nullptr) && PASS(zone_geom, kAllGeometry) &&
         FE_PASS(zone_calc_shape_functions, nullptr);
}

int solver_flow_grid_restarted()
{
  if (!flow_moves() || g_moving_grid || !g_run.load_path) return 0;
  for (std::uint32_t i = 0; i < fe_count(); ++i)
    if (moves(fe_system(i)) && fe_system(i)->model.fe.restart_anew) return 0;
  return 1;
}

int solver_finite_elements_flow_restart()
{
  if (!solver_flow_grid_restarted()) return 1;
  const int ok = PASS(zone_geom, kAllGeometry);
  return FE_PASS(zone_calc_shape_functions, nullptr) && ok;
}

int solver_finite_elements_flow_finish()
{
  if (!flow_moves()) return 1;
  int ok = 1;
  for (std::uint32_t i = 0; i < fe_count(); ++i)
    if (moves(fe_system(i))) ok = system_petsc_dealloc(nullptr, fe_system(i)) && ok;
  return mpi_and_reduce_own(ok);
}

int solver_main_finite_elements(main_args_t* args)
{
  fe_loop_t L;
  solver_report_t& r = g_solver.report;
  if (!solver_finite_elements_setup(args, &L.success)) return solver_finite_elements_finish(0);
  if (L.success) {
    const std::uint32_t steps = steady() ? 1u : static_cast<std::uint32_t>(g_fe_steps);
    std::uint32_t limit = static_cast<std::uint32_t>(g_iterations > 0 ? g_iterations : 0);
    // The grid moves in the last iterations of a step: there must be room for them.
    if (grid_moves()) limit = std::max(limit, 3u);
    for (std::uint32_t j = 0; j < steps && !L.stop_run && L.success; ++j) {
      const double step_start = now();
      r.step = j;
      r.dt = g_fe_dt;
      if (grid_moves()) and_into(L, PASS(zone_node_zero_grid, nullptr));
      for (std::uint32_t i = 0; i < fe_count(); ++i) fe_system(i)->ramp_value = r.dt;
      L.stop_iterations = false;
      L.converged = false;
      for (std::uint32_t m = 0; m < limit; ++m)
        if (!run_iteration(L, m, j, limit)) break;
      step_end(L);
      const double elapsed = now() - step_start;
      g_run.step_time_last = elapsed;
      g_run.step_time_sum += elapsed;
      g_run.step_count += 1;
    }
  }
  r.plot_pending = r.table_pending = r.save_pending = 1;
  if (L.success) {
    and_into(L, solver_print_and_table());
    and_into(L, solver_outputs_finite_elements());
  }
  return solver_finite_elements_finish(L.success);
}
