// Iteration statistics: what the zone tasks of an iteration left in the
// zones, gathered and reduced over the designation.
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

// The extremum over the ranks and its place, broadcast by the rank that
// holds it. A NaN wins a maximum: the place of a diverging cell is kept.
int reduce_extreme(double* value, std::int32_t where[3], bool maximum)
{
  double v = *value;
  int nan_here = std::isnan(v) ? 1 : 0, nan_any = nan_here;
  if (!mpi_allreduce_int_own(&nan_any, 1, MPI_REDUCE_MAX)) return 0;
  int owner = 0;
  if (maximum && nan_any) {
    std::int32_t candidate = nan_here ? g_designated_rank : g_designated_comm_size;
    if (!mpi_allreduce_int_own(&candidate, 1, MPI_REDUCE_MIN)) return 0;
    owner = candidate;
    v = NAN;
  } else if (!(maximum ? mpi_maxloc_double_own(&v, &owner) : mpi_minloc_double_own(&v, &owner))) {
    return 0;
  }
  *value = v;
  for (int k = 0; k < 3; ++k) {
    std::uint32_t u = static_cast<std::uint32_t>(where[k]);
    if (!mpi_bcast_uint_own(&u, 1, owner)) return 0;
    where[k] = static_cast<std::int32_t>(u);
  }
  return 1;
}

}  // namespace

int solver_statistics_gather()
{
  solver_report_t& r = g_solver.report;
  const std::uint32_t nsys = system_count(PARALLEL_SOLVER_FV);
  reset(nsys);
  for (std::uint32_t z = 0; z < zone_count(); ++z) accumulate_zone(zone_zone(z), nsys);
  int ok = mpi_allreduce_double_own(r.sums, 25, MPI_REDUCE_SUM);
  if (!r.bc_sums.empty())
    ok = mpi_allreduce_double_own(r.bc_sums.data(), static_cast<int>(r.bc_sums.size()), MPI_REDUCE_SUM) && ok;
  if (!residual_from_solve() && nsys > 0) {
    std::vector<double> res(nsys);
    std::vector<double> count(nsys);
    for (std::uint32_t i = 0; i < nsys; ++i) {
      res[i] = system_get(PARALLEL_SOLVER_FV, i)->res;
      count[i] = static_cast<double>(system_get(PARALLEL_SOLVER_FV, i)->res_count);
    }
    ok = mpi_allreduce_double_own(res.data(), static_cast<int>(nsys), MPI_REDUCE_SUM) && ok;
    ok = mpi_allreduce_double_own(count.data(), static_cast<int>(nsys), MPI_REDUCE_SUM) && ok;
    for (std::uint32_t i = 0; i < nsys; ++i) {
      system_get(PARALLEL_SOLVER_FV, i)->res = res[i];
      system_get(PARALLEL_SOLVER_FV, i)->res_count = static_cast<std::int64_t>(count[i]);
    }
  }
  std::int32_t mut_where[3] = {r.mut_max_cell, r.mut_max_orig, r.mut_max_zone};
  ok = reduce_extreme(&r.mut_max, mut_where, true) && ok;
  r.mut_max_cell = mut_where[0], r.mut_max_orig = mut_where[1], r.mut_max_zone = mut_where[2];
  for (std::uint32_t i = 0; i < nsys; ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    ok = reduce_extreme(&s->res_max, s->res_max_where, true) && ok;
  }
  for (std::uint32_t i = 0; i < nsys; ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    ok = reduce_extreme(&s->res_min, s->res_min_where, false) && ok;
  }
  r.petsc_mem_usage = r.petsc_mem_malloc = 0.0;
  return ok;
}

void solver_statistics_finish(int steady_and_positive)
{
  const solver_report_t& r = g_solver.report;
  for (std::uint32_t i = 0; i < system_count(PARALLEL_SOLVER_FV); ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    s->res = std::sqrt(s->res) / static_cast<double>(s->res_count);
    // The linear residual is summed over the ranks before its root, so the
    // line shows the whole problem's residual. A PETSc march keeps its
    // residual in PETSc and sums none here: it prints no line.
    if (linres_gathered(s)) {
      double sums[2] = {s->linres, static_cast<double>(s->linres_count)};
      (void)mpi_allreduce_double_own(sums, 2, MPI_REDUCE_SUM);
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
}
