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

// What the zones of this rank hold for one system: the residual sums, the
// extrema with their places and the linear residual, gathered as the
// system's own values would be, without touching them.
struct system_sums_t {
  double res = 0.0;
  std::int64_t res_count = 0;
  double res_max = 0.0, res_min = DBL_MAX;
  std::int32_t res_max_where[3] = {0, 0, 0}, res_min_where[3] = {0, 0, 0};
  double linres = 0.0;
  std::int64_t linres_count = 0;
};

struct rank_sums_t {
  double sums[25] = {};
  std::vector<double> bc_sums;
  std::vector<system_sums_t> systems;
};

void accumulate_zone(zone_t* zone, rank_sums_t* rank)
{
  for (int k = 0; k < 25; ++k) rank->sums[k] += zone->totals[k];
  const double* bc = static_cast<const double*>(zone->bc_sums.data);
  const std::size_t n = std::min<std::size_t>(rank->bc_sums.size(), zone->bc_sums.count * 25);
  for (std::size_t k = 0; k < n; ++k) rank->bc_sums[k] += bc[k];
  for (std::uint32_t i = 0; i < rank->systems.size(); ++i) {
    const system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    const kernel_array_set_t* z = zone_kernel_set_of(zone, s);
    if (!z) continue;
    system_sums_t& t = rank->systems[i];
    if (!residual_from_solve()) {
      t.res_count += static_cast<std::int64_t>(z->residual_count);
      t.res += z->residual_sum;
    }
    // A NaN is the largest residual there is: its place is reported.
    if (z->residual_max > t.res_max || (std::isnan(z->residual_max) && !std::isnan(t.res_max))) {
      t.res_max = z->residual_max;
      t.res_max_where[0] = z->residual_max_cell;
      t.res_max_where[1] = z->residual_max_orig;
      t.res_max_where[2] = static_cast<std::int32_t>(zone->cluster);
    }
    if (z->residual_min < t.res_min) {
      t.res_min = z->residual_min;
      t.res_min_where[0] = z->residual_min_cell;
      t.res_min_where[1] = z->residual_min_orig;
      t.res_min_where[2] = static_cast<std::int32_t>(zone->cluster);
    }
    if (linres_gathered(s)) {
      t.linres_count += static_cast<std::int64_t>(z->linres_count);
      t.linres += z->linres_sum;
    }
  }
}

// Every zone's residual sums become the zone's own root mean squares, once
// the rank has summed them.
void finish_zone(zone_t* zone)
{
  for (std::uint32_t i = 0; i < system_count(PARALLEL_SOLVER_FV); ++i) {
    const system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    kernel_array_set_t* z = zone_kernel_set_of(zone, s);
    if (!z) continue;
    if (z->residual_count > 0) z->residual_sum = std::sqrt(z->residual_sum) / static_cast<double>(z->residual_count);
    if (linres_gathered(s) && z->linres_count > 0)
      z->linres_sum = std::sqrt(z->linres_sum) / static_cast<double>(z->linres_count);
  }
}

// The record the ranks combine once per iteration, in doubles: the counts
// of sums and of minima, the sums, the minima; then per extremum: whether a
// NaN wins it, its value (a minimum as the maximum of its negative), the
// rank that holds it and its three-part place, which travels with the value.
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
    const auto nsums = static_cast<std::size_t>(a[0]), nminima = static_cast<std::size_t>(a[1]);
    const std::size_t minima = 2 + nsums, extremes = minima + nminima;
    for (std::size_t k = 2; k < minima; ++k) b[k] = a[k] + b[k];
    for (std::size_t k = minima; k < extremes; ++k) b[k] = std::min(a[k], b[k]);
    for (std::size_t k = extremes; k + kExtremeDoubles <= n; k += kExtremeDoubles)
      if (better(a + k, b + k)) std::copy(a + k, a + k + kExtremeDoubles, b + k);
  }
}

}  // namespace

success_t solver_statistics_agree(solver_agreement_t* agreement)
{
  solver_report_t& r = g_solver.report;
  const std::uint32_t nsys = system_count(PARALLEL_SOLVER_FV);
  rank_sums_t rank;
  rank.bc_sums.assign(r.bc_sums.size(), 0.0);
  rank.systems.resize(nsys);
  for (std::uint32_t z = 0; z < zone_count(); ++z) accumulate_zone(zone_zone(z), &rank);
  // The sums: the control file's words, the totals, the boundary sums, then
  // every system's residual sum and count.
  const bool residuals = !residual_from_solve() && nsys > 0;
  std::vector<double> record = {0.0, 0.0};
  record.insert(record.end(), std::begin(agreement->control), std::end(agreement->control));
  record.insert(record.end(), std::begin(rank.sums), std::end(rank.sums));
  record.insert(record.end(), rank.bc_sums.begin(), rank.bc_sums.end());
  if (residuals) {
    for (const system_sums_t& t : rank.systems) record.push_back(t.res);
    for (const system_sums_t& t : rank.systems) record.push_back(static_cast<double>(t.res_count));
  }
  record[0] = static_cast<double>(record.size() - 2);
  // The minima: the first failed stage and the first failed agreement.
  record.push_back(static_cast<double>(agreement->positivity_failed));
  record.push_back(static_cast<double>(agreement->deferred_failed));
  record[1] = 2.0;
  // The extrema: the largest eddy viscosity, every system's largest and
  // smallest residual.
  const double me = static_cast<double>(mpi_own_rank());
  auto add_extreme = [&](bool maximum, double value, const std::int32_t where[3]) {
    record.insert(record.end(), {maximum ? 1.0 : 0.0, maximum ? value : -value, me, static_cast<double>(where[0]),
                                 static_cast<double>(where[1]), static_cast<double>(where[2])});
  };
  const std::int32_t mut_where[3] = {r.mut_max_cell, r.mut_max_orig, r.mut_max_zone};
  add_extreme(true, r.mut_max, mut_where);
  for (const system_sums_t& t : rank.systems) add_extreme(true, t.res_max, t.res_max_where);
  for (const system_sums_t& t : rank.systems) add_extreme(false, t.res_min, t.res_min_where);
  const success_t ok = mpi_allreduce_record_own(record.data(), static_cast<int>(record.size()), combine_records);

  const double* at = record.data() + 2;
  std::copy(at, at + 3, agreement->control);
  at += 3;
  const double* minima = record.data() + 2 + static_cast<std::size_t>(record[0]);
  if (ok) {
    agreement->positivity_failed = static_cast<std::int32_t>(minima[0]);
    agreement->deferred_failed = static_cast<std::int32_t>(minima[1]);
  } else {
    agreement->deferred_failed = 0;
  }
  // Stages that must be run again leave the statistics to the gather after them.
  if (agreement->positivity_failed != SOLVER_AGREED_NONE) return ok;

  for (double& x : r.sums) x = *at++;
  for (double& x : r.bc_sums) x = *at++;
  for (std::uint32_t i = 0; i < nsys; ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    if (residuals) s->res = at[i], s->res_count = static_cast<std::int64_t>(at[nsys + i]);
    if (linres_gathered(s)) s->linres = rank.systems[i].linres, s->linres_count = rank.systems[i].linres_count;
  }
  at = minima + 2;
  auto take_extreme = [&](double* value, std::int32_t where[3], bool maximum) {
    *value = maximum ? at[VALUE] : -at[VALUE];
    for (int k = 0; k < 3; ++k) where[k] = static_cast<std::int32_t>(at[PLACE + k]);
    at += kExtremeDoubles;
  };
  std::int32_t mut_place[3];
  take_extreme(&r.mut_max, mut_place, true);
  r.mut_max_cell = mut_place[0], r.mut_max_orig = mut_place[1], r.mut_max_zone = mut_place[2];
  for (std::uint32_t i = 0; i < nsys; ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    take_extreme(&s->res_max, s->res_max_where, true);
  }
  for (std::uint32_t i = 0; i < nsys; ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    take_extreme(&s->res_min, s->res_min_where, false);
  }
  for (std::uint32_t z = 0; z < zone_count(); ++z) finish_zone(zone_zone(z));
  r.petsc_mem_usage = r.petsc_mem_malloc = 0.0;
  return ok;
}

success_t solver_statistics_gather(success_t mine, success_t* everywhere)
{
  solver_agreement_t agreement;
  agreement.deferred_failed = mine == 1 ? SOLVER_AGREED_NONE : 0;
  const success_t ok = solver_statistics_agree(&agreement);
  *everywhere = ok && agreement.deferred_failed == SOLVER_AGREED_NONE ? KAVEX_SUCCESS : KAVEX_FAILURE;
  return ok;
}

success_t solver_statistics_finish(int steady_and_positive)
{
  const solver_report_t& r = g_solver.report;
  success_t ok = KAVEX_SUCCESS;
  for (std::uint32_t i = 0; i < system_count(PARALLEL_SOLVER_FV); ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    // A system that sums no cell (a frozen one) has no residual: 0, not 0 / 0.
    s->res = s->res_count > 0 ? std::sqrt(s->res) / static_cast<double>(s->res_count) : 0.0;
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
