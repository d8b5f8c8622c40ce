#include "solver/solver.h"

#include <cmath>
#include <new>

#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/log_monitor.h"
#include "core/march.h"
#include "solver/solver_exchange.h"

namespace {

void report_defaults(solver_report_t* r)
{
  *r = solver_report_t{};
  r->save_sequence = -1;
  r->timestep_min_orig = r->timestep_min_zone = -1;
  r->mut_max_cell = r->mut_max_orig = r->mut_max_zone = -1;
}

// ---- log sources: the loop's counters and the systems' values ----------------------------

const system_t* system_of(const log_variable_t* column)
{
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

int value_time(const log_variable_t* c, log_value_t* v)
{
  if (c->subject == LOG_SYSTEM) {
    const system_t* s = system_of(c);
    return s && real_value(v, s->time);
  }
  return real_value(v, g_solver.report.dualtime);
}

int value_cfl(const log_variable_t* c, log_value_t* v)
{
  const system_t* s = system_of(c);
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

int value_timestep_min(const log_variable_t*, log_value_t* v) { return real_value(v, g_solver.report.timestep_min); }
int value_timestep_orig(const log_variable_t*, log_value_t* v) { return int_value(v, g_solver.report.timestep_min_orig); }
int value_timestep_cell(const log_variable_t*, log_value_t* v) { return int_value(v, g_solver.report.timestep_min_cell); }
int value_timestep_zone(const log_variable_t*, log_value_t* v) { return int_value(v, g_solver.report.timestep_min_zone); }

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
}

}  // namespace

int solver_init()
{
  g_solver = solver_state_t{};
  report_defaults(&g_solver.report);
  march_stage_reset();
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
  g_solver.report.bc_sums.shrink_to_fit();
}

int solver_alloc_work(int, solver_t*)
{
  const std::size_t n = static_cast<std::size_t>(bc_count()) * 25;
  try {
    g_solver.report.bc_sums.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), n * sizeof(double));
    return 0;
  }
  return 1;
}
