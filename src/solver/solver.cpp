/*
 * Sets up and releases the solver state and supplies the monitor logs with values from it. A log
 * source receives a column, reads the report, a system or a cluster's motion state at the moment
 * of the call, and returns 1 with the value stored or 0 when the column's subject has none.
 * Binding ties these functions to quantity codes and copies no values, so the logs follow whatever
 * the state holds later. solver_init must come before solver_alloc_work, because it replaces the
 * whole state, including the per-boundary sums which the latter sizes.
 */
#include "solver/solver.h"

#include <cmath>
#include <new>

#include "core/bc_list.h"
#include "core/exchange_records.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/log_monitor.h"
#include "core/march.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "solver/solver_exchange.h"
#include "system/sys_uns_forces.h"

namespace {

void report_defaults(solver_report_t* r)
{
  *r = solver_report_t{};
  // These -1 entries must follow the assignment above, which resets the whole report and would
  // wipe them. They mark a place not yet found.
  r->save_sequence = -1;
  r->timestep_min_orig = r->timestep_min_zone = -1;
  r->mut_max_cell = r->mut_max_orig = r->mut_max_zone = -1;
}

// ---- log sources: the loop's counters and the systems' values ----------------------------

const system_t* system_of(const log_variable_t* column)
{
  // An index of -1 or one equal to the system count gives null, which the sources below turn into
  // a return of 0, so the column gets no value.
  const std::uint32_t n = system_count(PARALLEL_ALL);
  if (column->subject_index < 0 || static_cast<std::uint32_t>(column->subject_index) >= n) return nullptr;
  return system_get(PARALLEL_ALL, static_cast<std::uint32_t>(column->subject_index));
}

int real_value(log_value_t* value, double x)
{
  value->real = x;
  value->integer = static_cast<long>(x);
  return 1;
}

int int_value(log_value_t* value, long x)
{
  value->integer = x;
  value->real = static_cast<double>(x);
  return 1;
}

int counter_position(const log_variable_t*, log_value_t* v) { return int_value(v, g_solver.report.counter); }
int counter_step(const log_variable_t*, log_value_t* v) { return int_value(v, g_solver.report.step); }
int counter_iteration(const log_variable_t*, log_value_t* v) { return int_value(v, g_solver.report.iteration); }

// A system's "time" is its pseudo time in a steady run (it advances under a
// time-step ramp or the global minimal time step) and the physical time of
// a dual-time or time-accurate run, which all systems share.
int value_time(const log_variable_t* c, log_value_t* v)
{
  if (c->subject == LOG_SYSTEM && g_steps == 0) {
    const system_t* s = system_of(c);
    return s && real_value(v, s->time);
  }
  // Steady system columns have returned above. In an unsteady run the system's own time is not
  // read, but the column must still name an existing system.
  if (c->subject == LOG_SYSTEM && !system_of(c)) return 0;
  return real_value(v, g_solver.report.dualtime);
}

int value_cfl(const log_variable_t* c, log_value_t* v)
{
  const system_t* s = system_of(c);
  // The ramp value follows the system's ramp law, so under a dt law this column carries a time
  // step instead of a CFL number.
  return s && real_value(v, s->ramp_value);
}

int value_residual(const log_variable_t* c, log_value_t* v)
{
  const system_t* s = system_of(c);
  return s && real_value(v, s->res);
}

int value_log_residual(const log_variable_t* c, log_value_t* v)
{
  const system_t* s = system_of(c);
  return s && real_value(v, log_residual_decades(s->res, s->res_ref));
}

int value_residual_orig(const log_variable_t* c, log_value_t* v)
{
  const system_t* s = system_of(c);
  // res_max_where is ordered cell, orig, zone; this function and the next two read entries 1, 0
  // and 2.
  return s && int_value(v, s->res_max_where[1]);
}
int value_residual_cell(const log_variable_t* c, log_value_t* v)
{
  const system_t* s = system_of(c);
  return s && int_value(v, s->res_max_where[0]);
}
int value_residual_zone(const log_variable_t* c, log_value_t* v)
{
  const system_t* s = system_of(c);
  return s && int_value(v, s->res_max_where[2]);
}

int value_petsc_residual(const log_variable_t* c, log_value_t* v)
{
  const system_t* s = system_of(c);
  return s && real_value(v, s->petsc_residual);
}
int value_petsc_iters(const log_variable_t* c, log_value_t* v)
{
  const system_t* s = system_of(c);
  return s && int_value(v, s->petsc_iters);
}

// The report holds one minimal time step for the run, so these four sources ignore the column's
// subject.
int value_timestep_min(const log_variable_t*, log_value_t* v) { return real_value(v, g_solver.report.timestep_min); }
int value_timestep_orig(const log_variable_t*, log_value_t* v) { return int_value(v, g_solver.report.timestep_min_orig); }
int value_timestep_cell(const log_variable_t*, log_value_t* v) { return int_value(v, g_solver.report.timestep_min_cell); }
int value_timestep_zone(const log_variable_t*, log_value_t* v) { return int_value(v, g_solver.report.timestep_min_zone); }

// The largest eddy viscosity of the iteration over the designation's own
// cells, and where it is.
int value_mut_max(const log_variable_t*, log_value_t* v) { return real_value(v, g_solver.report.mut_max); }
int value_mut_cell(const log_variable_t*, log_value_t* v) { return int_value(v, g_solver.report.mut_max_cell); }
int value_mut_orig(const log_variable_t*, log_value_t* v) { return int_value(v, g_solver.report.mut_max_orig); }
int value_mut_zone(const log_variable_t*, log_value_t* v) { return int_value(v, g_solver.report.mut_max_zone); }

// ---- log sources: the force and mass-flow sums of the iteration ---------------------------

// The 25 sums of a force column: its boundary condition's (subject LOG_BC),
// else the run's overall wall totals; null, after the report of an internal
// error, when the condition has no sums.
const double* force_sums_of(const log_variable_t* column)
{
  const solver_report_t& r = g_solver.report;
  if (column->subject != LOG_BC) return r.sums;
  // A negative index wraps to a huge offset here, but the sign test below comes first and keeps it
  // from being used. Index 2 starts at 50 and needs at least 75 stored sums.
  const std::size_t first = static_cast<std::size_t>(column->subject_index) * WALL_TOTALS;
  if (column->subject_index >= 0 && first + WALL_TOTALS <= r.bc_sums.size()) return r.bc_sums.data() + first;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
  return nullptr;
}

int forces_source(const log_variable_t* column, log_force_input_t* in)
{
  const double* t = force_sums_of(column);
  if (!t) return 0;
  // Relies on the x, y and z sums of each force and moment lying next to each other, starting at
  // the named x entry.
  for (int a = 0; a < 3; ++a) {
    in->pressure[a] = t[WALL_FX_PRESSURE + a];
    in->friction[a] = t[WALL_FX_FRICTION + a];
    in->pressure_moment[a] = t[WALL_MX_PRESSURE + a];
    in->friction_moment[a] = t[WALL_MX_FRICTION + a];
    in->length[a] = g_freestream.reference_length[a].value;
    in->lift[a] = g_freestream.lift_direction[a];
    in->drag[a] = g_freestream.drag_direction[a];
  }
  in->wetted_surface = t[WALL_WET_SURFACE];
  // Nine consecutive centre sums, handed over undivided together with their denominator.
  for (int k = 0; k < 9; ++k) in->center[k] = t[WALL_X_PS + k];
  in->center_denominator = t[WALL_PS];
  in->dynamic_pressure = g_freestream.q;
  in->area = g_freestream.reference_area.value;
  return 1;
}

// The mass flow out of the domain: through the column's boundary condition,
// or for a run-wide column the net flow through every boundary condition
// (the overall wall totals hold none).
int value_mass_flow(const log_variable_t* c, log_value_t* v)
{
  const solver_report_t& r = g_solver.report;
  if (c->subject == LOG_BC) {
    const double* t = force_sums_of(c);
    return t && real_value(v, t[WALL_MASS_FLOW]);
  }
  // With three conditions the 75 sums are visited at 0, 25 and 50; before the sums are sized the
  // list is empty and the net flow is 0.
  double net = 0.0;
  for (std::size_t first = 0; first + WALL_TOTALS <= r.bc_sums.size(); first += WALL_TOTALS)
    net += r.bc_sums[first + WALL_MASS_FLOW];
  return real_value(v, net);
}

// A value of a cluster's current motion state (codes 57 to 87).
int value_motion(const log_variable_t* c, log_value_t* v)
{
  if (c->subject_index < 0 || static_cast<std::uint32_t>(c->subject_index) >= cluster_count()) return 0;
  double x = 0.0;
  const cluster_t* cluster = cluster_cluster(static_cast<std::uint32_t>(c->subject_index));
  // A value is stored only when movement_log_value accepts the quantity code; otherwise the column
  // gets none.
  return movement_log_value(&cluster->movement.states[0], c->quantity, &x) && real_value(v, x);
}

void counters(log_counters_t* c)
{
  c->position = g_solver.report.counter;
  c->step = g_solver.report.step;
  c->iteration = g_solver.report.iteration;
  c->dual_time = g_dual_time;
}

void bind_log_sources()
{
  log_bind_counters(counters);
  (void)log_bind_quantity(0, counter_position);
  (void)log_bind_quantity(1, counter_step);
  (void)log_bind_quantity(2, counter_iteration);
  (void)log_bind_quantity(3, value_time);
  (void)log_bind_quantity(5, value_cfl);
  (void)log_bind_quantity(40, value_mut_max);
  (void)log_bind_quantity(41, value_mut_cell);
  (void)log_bind_quantity(42, value_mut_orig);
  (void)log_bind_quantity(43, value_mut_zone);
  (void)log_bind_quantity(44, value_residual);
  (void)log_bind_quantity(45, value_log_residual);
  (void)log_bind_quantity(46, value_residual_orig);
  (void)log_bind_quantity(47, value_residual_cell);
  (void)log_bind_quantity(48, value_residual_zone);
  (void)log_bind_quantity(49, value_timestep_min);
  (void)log_bind_quantity(50, value_timestep_orig);
  (void)log_bind_quantity(51, value_timestep_cell);
  (void)log_bind_quantity(52, value_timestep_zone);
  (void)log_bind_quantity(90, value_petsc_residual);
  (void)log_bind_quantity(91, value_petsc_iters);
  (void)log_bind_quantity(LOG_MASS_FLOW, value_mass_flow);
  // One function serves the whole range, both ends included, because it passes the column's
  // quantity code on to the motion state.
  for (int q = LOG_MOTION_FIRST; q <= LOG_MOTION_LAST; ++q) (void)log_bind_quantity(q, value_motion);
  log_bind_forces(forces_source);
}

}  // namespace

int solver_init()
{
  // A set-up over an earlier one (each test's) releases its exchange lists
  // before the state is cleared.
  global_free_exchange_records();
  g_solver = solver_state_t{};
  // Must follow the fresh state above, which would otherwise leave the places at their plain
  // initial values instead of -1.
  report_defaults(&g_solver.report);
  march_stage_reset();
  // Every slot table starts as SLOT_UNSET, so a slot not yet assigned can be told from one in use.
  for (solver_t& solver : g_solver.solver) {
    for (auto& k : solver.cell_slots) k = SLOT_UNSET;
    for (auto& k : solver.node_slots) k = SLOT_UNSET;
    for (auto& k : solver.face_slots) k = SLOT_UNSET;
    for (auto& k : solver.work_slots) k = SLOT_UNSET;
  }
  return 1;
}

void solver_bind_log_sources() { bind_log_sources(); }

void solver_free()
{
  solver_exchange_free();
  g_solver.report.bc_sums.clear();
  // clear() only sets the size to zero; this asks for the memory back as well. A boundary force
  // column read afterwards finds no sums and reports an internal error.
  g_solver.report.bc_sums.shrink_to_fit();
}

// Both arguments are ignored: the size comes from the boundary condition list, which must
// therefore be complete. Calling it again sets all sums back to zero.
int solver_alloc_work(int, solver_t*)
{
  // 25 sums per condition, the stride with which the log sources step through the array: four
  // conditions give 100 doubles. With no conditions the array is empty and the call still
  // succeeds.
  const std::size_t n = static_cast<std::size_t>(bc_count()) * 25;
  try {
    g_solver.report.bc_sums.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    // The message carries the size asked for in bytes, and the 0 returned leaves it to the caller
    // to stop.
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), n * sizeof(double));
    return 0;
  }
  return 1;
}
