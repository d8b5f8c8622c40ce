// Iteration statistics: what the zone tasks of an iteration left in the
// zones, gathered and reduced over the designation.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "solver/solver.h"
#include "zone/zone.h"
#include "zone/zone_tasks.h"

namespace {

bool residual_from_solve() { return g_time_march == TIME_MARCH_IMPLICIT_SP_PETSC; }
bool linres_gathered(const system_t* s) { return s->test_linear_solver == 1 && !system_time_march_is_petsc(g_time_march); }

void reset(std::uint32_t nsys)
{
  solver_report_t& r = g_solver.report;
  for (double& x : r.sums) x = 0.0;
  for (double& x : r.bc_sums) x = 0.0;
  for (std::uint32_t i = 0; i < nsys; ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    s->res_max = 0.0;
    s->res_min = DBL_MAX;
    for (int k = 0; k < 3; ++k) s->res_max_where[k] = s->res_min_where[k] = 0;
    if (!residual_from_solve()) s->res = 0.0, s->res_count = 0;
    if (linres_gathered(s)) s->linres = 0.0, s->linres_count = 0;
  }
}

void accumulate_zone(zone_t* zone, std::uint32_t nsys)
{
  solver_report_t& r = g_solver.report;
  for (int k = 0; k < 25; ++k) r.sums[k] += zone->totals[k];
  const double* bc = static_cast<const double*>(zone->bc_sums.data);
  const std::size_t n = std::min<std::size_t>(r.bc_sums.size(), zone->bc_sums.count * 25);
  for (std::size_t k = 0; k < n; ++k) r.bc_sums[k] += bc[k];
  for (std::uint32_t i = 0; i < nsys; ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    kernel_array_set_t* z = zone_kernel_set_of(zone, s);
    if (!z) continue;
    if (!residual_from_solve()) {
      s->res_count += static_cast<std::int64_t>(z->residual_count);
      s->res += z->residual_sum;
    }
    if (z->residual_count > 0) z->residual_sum = std::sqrt(z->residual_sum) / static_cast<double>(z->residual_count);
    // A NaN is the largest residual there is: its place is reported.
    if (z->residual_max > s->res_max || (std::isnan(z->residual_max) && !std::isnan(s->res_max))) {
      s->res_max = z->residual_max;
      s->res_max_where[0] = z->residual_max_cell;
      s->res_max_where[1] = z->residual_max_orig;
      s->res_max_where[2] = static_cast<std::int32_t>(zone->cluster);
    }
    if (z->residual_min < s->res_min) {
      s->res_min = z->residual_min;
      s->res_min_where[0] = z->residual_min_cell;
      s->res_min_where[1] = z->residual_min_orig;
      s->res_min_where[2] = static_cast<std::int32_t>(zone->cluster);
    }
    if (linres_gathered(s)) {
      s->linres_count += static_cast<std::int64_t>(z->linres_count);
      s->linres += z->linres_sum;
      if (z->linres_count > 0) z->linres_sum = std::sqrt(z->linres_sum) / static_cast<double>(z->linres_count);
    }
  }
}

// One extremum of the iteration and where it lies (cell, original cell,
// zone or cluster).
struct extreme_t {
  double* value;
  std::int32_t* where;
  bool maximum;
};

// The record the ranks combine once per iteration, in doubles: the count
// of sums, the ranks whose deferred flags failed, the sums; then per
// extremum: whether a NaN wins it, its value (a minimum as the maximum of
// its negative), the rank that holds it and its three-part place, which
// travels with the value.
constexpr int kExtremeDoubles = 6;
enum extreme_slot_e { NAN_WINS, VALUE, RANK, PLACE };

// Whether extremum a is the better of the two: the larger value, the lower
// rank among equal ones; a NaN beats every number where it wins (the place
// of a diverging cell is kept) and loses to every number elsewhere. A total
// order, so any order of combining gives the same record.
bool better(const double* a, const double* b)
{
  const bool a_nan = std::isnan(a[VALUE]), b_nan = std::isnan(b[VALUE]);
  if (a_nan != b_nan) return a[NAN_WINS] != 0.0 ? a_nan : b_nan;
  if (!a_nan && a[VALUE] != b[VALUE]) return a[VALUE] > b[VALUE];
  return a[RANK] < b[RANK];
}

void combine_records(void* in, void* inout, int* count, MPI_Datatype* type)
{
  int bytes = 0;
  MPI_Type_size(*type, &bytes);
  const auto n = static_cast<std::size_t>(bytes) / sizeof(double);
  for (int r = 0; r < *count; ++r) {
    const double* a = static_cast<const double*>(in) + r * n;
    double* b = static_cast<double*>(inout) + r * n;
    const auto nsums = static_cast<std::size_t>(a[0]);
    for (std::size_t k = 1; k <= nsums; ++k) b[k] = a[k] + b[k];
    for (std::size_t k = 1 + nsums; k + kExtremeDoubles <= n; k += kExtremeDoubles)
      if (better(a + k, b + k)) std::copy(a + k, a + k + kExtremeDoubles, b + k);
  }
}

}  // namespace

success_t solver_statistics_gather(success_t mine, success_t* everywhere)
{
  solver_report_t& r = g_solver.report;
  const std::uint32_t nsys = system_count(PARALLEL_SOLVER_FV);
  reset(nsys);
  for (std::uint32_t z = 0; z < zone_count(); ++z) accumulate_zone(zone_zone(z), nsys);
  // The sums: the failed ranks, the totals, the boundary sums, then every
  // system's residual sum and count.
  const bool residuals = !residual_from_solve() && nsys > 0;
  std::vector<double> record = {0.0, mine == 1 ? 0.0 : 1.0};
  record.insert(record.end(), std::begin(r.sums), std::end(r.sums));
  record.insert(record.end(), r.bc_sums.begin(), r.bc_sums.end());
  if (residuals) {
    for (std::uint32_t i = 0; i < nsys; ++i) record.push_back(system_get(PARALLEL_SOLVER_FV, i)->res);
    for (std::uint32_t i = 0; i < nsys; ++i)
      record.push_back(static_cast<double>(system_get(PARALLEL_SOLVER_FV, i)->res_count));
  }
  record[0] = static_cast<double>(record.size() - 1);
  // The extrema: the largest eddy viscosity, every system's largest and
  // smallest residual.
  std::int32_t mut_where[3] = {r.mut_max_cell, r.mut_max_orig, r.mut_max_zone};
  std::vector<extreme_t> extremes = {{&r.mut_max, mut_where, true}};
  for (std::uint32_t i = 0; i < nsys; ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    extremes.push_back({&s->res_max, s->res_max_where, true});
  }
  for (std::uint32_t i = 0; i < nsys; ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    extremes.push_back({&s->res_min, s->res_min_where, false});
  }
  const double me = static_cast<double>(mpi_own_rank());
  for (const extreme_t& e : extremes)
    record.insert(record.end(), {e.maximum ? 1.0 : 0.0, e.maximum ? *e.value : -*e.value, me,
                                 static_cast<double>(e.where[0]), static_cast<double>(e.where[1]),
                                 static_cast<double>(e.where[2])});
  const success_t ok = mpi_allreduce_record_own(record.data(), static_cast<int>(record.size()), combine_records);
  *everywhere = ok && record[1] == 0.0 ? KAVEX_SUCCESS : KAVEX_FAILURE;
  const double* at = record.data() + 2;
  for (double& x : r.sums) x = *at++;
  for (double& x : r.bc_sums) x = *at++;
  if (residuals) {
    for (std::uint32_t i = 0; i < nsys; ++i) system_get(PARALLEL_SOLVER_FV, i)->res = *at++;
    for (std::uint32_t i = 0; i < nsys; ++i)
      system_get(PARALLEL_SOLVER_FV, i)->res_count = static_cast<std::int64_t>(*at++);
  }
  for (const extreme_t& e : extremes) {
    *e.value = e.maximum ? at[VALUE] : -at[VALUE];
    for (int k = 0; k < 3; ++k) e.where[k] = static_cast<std::int32_t>(at[PLACE + k]);
    at += kExtremeDoubles;
  }
  r.mut_max_cell = mut_where[0], r.mut_max_orig = mut_where[1], r.mut_max_zone = mut_where[2];
  r.petsc_mem_usage = r.petsc_mem_malloc = 0.0;
  return ok;
}

success_t solver_statistics_finish(int steady_and_positive)
{
  const solver_report_t& r = g_solver.report;
  success_t ok = KAVEX_SUCCESS;
  for (std::uint32_t i = 0; i < system_count(PARALLEL_SOLVER_FV); ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    s->res = std::sqrt(s->res) / static_cast<double>(s->res_count);
    // The linear residual is summed over the ranks before its root, so the
    // line shows the whole problem's residual. A PETSc march keeps its
    // residual in PETSc and sums none here: it prints no line.
    if (linres_gathered(s)) {
      double sums[2] = {s->linres, static_cast<double>(s->linres_count)};
      ok = mpi_allreduce_double_own(sums, 2, MPI_REDUCE_SUM) && ok;
      s->linres = std::sqrt(sums[0]) / sums[1];
      s->linres_count = static_cast<std::int64_t>(sums[1]);
      if (parallel_is_mstr())
        std::printf("\t\tSystem %10s - Linearized problem residual: (%+.6e), log: (%+.3f)\n", s->name, s->linres,
                    std::log10(s->linres / s->res));
    }
    if (!steady_and_positive) continue;
    const bool dt_law = s->ramp.law >= 3 && s->ramp.law <= 5;
    if (g_time_march == TIME_MARCH_IMPLICIT_SP_PETSC) {
      if (dt_law) s->time += s->ramp_value;
    } else if (g_global_minimal_timestep) {
      s->dt = r.timestep_min * s->ramp_value;
      s->time += s->dt;
    } else if (dt_law) {
      s->time += s->ramp_value;
    }
  }
  return ok;
}
