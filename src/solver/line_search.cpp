#include "solver/line_search.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "solver/system_petsc.h"
#include "system/cluster_pass.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace {

// The norm of the first finite-volume system's right-hand side.
success_t first_system_rhs_norm(double* norm)
{
  if (system_count(PARALLEL_SOLVER_FV) == 0) return 0;
  return system_petsc_rhs_norm(system_get(PARALLEL_SOLVER_FV, 0), norm);
}

line_search_petsc_t g_petsc{zone_petsc_store_rhs, first_system_rhs_norm};

// The factors of every finite-volume system as they were when the search
// started; the first one comes back in line_search_finish.
std::vector<double> g_saved_relax;
bool g_holding = false;

constexpr double kUpperClamp = 0.5;
constexpr double kLowerClamp = 0.1;

struct merit_t {
  double f0 = 0.0;        // at the start state
  double f = 0.0;         // at the last evaluated trial
  double f_p = 0.0;       // at the trial before
  double lambda = 1.0;    // current step factor
  double lambda_p = 1.0;  // the one before
};

// f = |b|^2 / 2; false when the norm failed.
bool merit_of(const line_search_ops_t& ops, double* f)
{
  double n = 0.0;
  if (!ops.norm(ops.user, &n)) return false;
  *f = 0.5 * n * n;
  return true;
}

bool trial_and_evaluate(const line_search_ops_t& ops, merit_t* m)
{
  if (ops.trial(ops.user)) (void)ops.evaluate(ops.user);
  g_line_search.recompute_rhs = 0;
  m->f_p = m->f;
  return merit_of(ops, &m->f);
}

// The next step factor after a failed test: the minimum of the quadratic
// through f0, the slope g and f at lambda (first backtrack or order 2), else
// of the cubic through f0, g and the last two trials; clamped to
// [0.1, 0.5] lambda, and 0.1 lambda where the model has no minimum.
double backtrack(const merit_t& m, bool quadratic)
{
  const double g = -2.0 * m.f0;
  double next = 0.0;
  if (quadratic) {
    next = m.f0 / (m.f0 + m.f);
  } else {
    const double r1 = m.f - m.f0 - g * m.lambda, r2 = m.f_p - m.f0 - g * m.lambda_p;
    const double l2 = m.lambda * m.lambda, lp2 = m.lambda_p * m.lambda_p;
    const double a = (r1 / l2 - r2 / lp2) / (m.lambda - m.lambda_p);
    const double b = (-m.lambda_p * r1 / l2 + m.lambda * r2 / lp2) / (m.lambda - m.lambda_p);
    if (std::fabs(a) < DBL_EPSILON)
      next = -g / (2.0 * b);
    else
      next = (std::sqrt(b * b - 3.0 * a * g) - b) / (3.0 * a);
  }
  if (std::isnan(next)) return kLowerClamp * m.lambda;
  return std::fmin(kUpperClamp * m.lambda, std::fmax(kLowerClamp * m.lambda, next));
}

// The loop's two halo exchanges (cluster-pass callbacks) and their argument.
struct exchanges_t {
  zone_task_f state;
  zone_task_f packed;
  void* user;
};

int pass_trial(void* user)
{
  const auto* exchange = static_cast<const exchanges_t*>(user);
  return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_forward, nullptr) &&
         cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, exchange->state, exchange->user);
}

int pass_evaluate(void* user)
{
  const auto* exchange = static_cast<const exchanges_t*>(user);
  return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr) &&
         cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, exchange->packed, exchange->user) &&
         ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr) &&
         zone_worker_run_petsc("zone_petsc_store_rhs", __FILE__, __LINE__, PARALLEL_SOLVER_FV, g_petsc.store_rhs,
                               nullptr);
}

int pass_norm(void*, double* value) { return g_petsc.rhs_norm(value); }

}  // namespace

void line_search_bind_petsc(const line_search_petsc_t& petsc) { g_petsc = petsc; }
const line_search_petsc_t& line_search_bound_petsc() { return g_petsc; }

success_t line_search_check_setup()
{
  if (!g_line_search.enabled) return 1;
  if (!system_time_march_is_petsc(g_time_march)) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 9, "-line.search", "a time march without PETSc");
    return 0;
  }
  // Its trial residuals go through the stored right-hand side, which the
  // single pass does not keep.
  if (system_time_march_is_petsc_single_pass(g_time_march)) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 12, "-line.search with the implicit.sp.petsc time march");
    return 0;
  }
  // It searches along the first system's increment, which a frozen system
  // never has.
  if (system_count(PARALLEL_SOLVER_FV) > 0 && system_get(PARALLEL_SOLVER_FV, 0)->frozen) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 9, "-line.search", "-freeze of the first system");
    return 0;
  }
  if (!g_petsc.store_rhs || !g_petsc.rhs_norm) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 12, "-line.search (the PETSc right-hand side)");
    return 0;
  }
  return 1;
}

success_t line_search_run(const line_search_ops_t& ops, std::uint32_t step, std::uint32_t iteration)
{
  const std::uint32_t nsystems = system_count(PARALLEL_SOLVER_FV);
  if (nsystems == 0) return 1;
  system_t* first = system_get(PARALLEL_SOLVER_FV, 0);
  if (iteration == 0) {
    if (step == 0) g_line_search.saved_relax = system_get(PARALLEL_SOLVER_FV, nsystems > 1 ? 1 : 0)->relax.omega;
    return 1;
  }
  // An iteration count of 0 would test nothing and let the final update add
  // the full increment a second time: it counts as 1.
  const std::uint32_t tests = g_line_search.iterations > 0 ? g_line_search.iterations : 1;

  g_saved_relax.assign(nsystems, 0.0);
  for (std::uint32_t s = 0; s < nsystems; ++s) {
    system_t* system = system_get(PARALLEL_SOLVER_FV, s);
    g_saved_relax[s] = system->relax.omega;
    system->relax.omega = s == 0 ? 1.0 : 0.0;
  }
  g_holding = true;

  merit_t m;
  bool measured = merit_of(ops, &m.f0) && trial_and_evaluate(ops, &m);
  for (std::uint32_t t = 1; measured && t <= tests; ++t) {
    if (m.f <= m.f0 + g_line_search.alpha * m.lambda * (-2.0 * m.f0)) {
      g_line_search.recompute_rhs = 0;
      first->relax.omega = 0.0;  // the state stays where it is
      break;
    }
    const double next = backtrack(m, t == 1 || g_line_search.poly_order == 2);
    g_line_search.recompute_rhs = 1;
    first->relax.omega = next - m.lambda;
    m.lambda_p = m.lambda;
    m.lambda = next;
    if (next < g_line_search.min_dq || t == tests) break;
    measured = trial_and_evaluate(ops, &m);
  }
  // Without a merit the state stays where the last trial left it.
  if (!measured) first->relax.omega = 0.0;

  // Every other system gets its own factor back for the final update.
  for (std::uint32_t s = 1; s < nsystems; ++s) system_get(PARALLEL_SOLVER_FV, s)->relax.omega = g_saved_relax[s];
  return measured ? 1 : 0;
}

success_t line_search(std::uint32_t step, std::uint32_t iteration, zone_task_f state_exchange, zone_task_f packed_exchange,
                void* user)
{
  exchanges_t exchange{state_exchange, packed_exchange, user};
  const line_search_ops_t ops{pass_trial, pass_evaluate, pass_norm, &exchange};
  return line_search_run(ops, step, iteration);
}

void line_search_finish()
{
  if (!g_holding) return;
  g_holding = false;
  if (system_count(PARALLEL_SOLVER_FV) > 0 && !g_saved_relax.empty())
    system_get(PARALLEL_SOLVER_FV, 0)->relax.omega = g_saved_relax[0];
}
