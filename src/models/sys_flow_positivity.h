#pragma once
// The positivity check of the five-equation flow systems: per own cell the
// candidate state the update is about to write,
//   in place:       c3 q + c1 relax dq,
//   Q-based RK:     c2 q_RK + c1 relax dq + c3 q,
//   time-accurate:  c2 q + c3 q_RK + c1 dq,
// tested by the gas's Check. Under the single-pass PETSc march the increment
// is the cell's block of the mapped solution (5 values, or 4 with the
// momentum of the missing direction left out), the very values the update
// then applies; no solution mapped fails the check. Halo and ghost cells are
// not tested.
//
// A Check returns the cell's first failure: the quantity, its value and the
// message code (54 or 55), or `reported` when it printed a message of its
// own (the table tests, message 68). Failures of the first kind raise the
// rank's count of the pass and are printed while it stays below 50.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "core/log.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "grid/cluster.h"
#include "numerics/lanes.h"
#include "system/sys_uns_flags.h"
#include "system/system_update.h"
#include "zone/zone_stack.h"

namespace flow_positivity {

inline constexpr std::uint32_t kReportLimit = 50;

struct failure_t {
  const char* name = nullptr;  // null: the cell passes
  double value = 0.0;
  int message = 54;
  bool reported = false;
};

enum class update_e { in_place, q_based, time_accurate };

// The increment of a cell: the dq set, or the cell's block of the mapped
// PETSc solution under the single pass, widened to five values with the
// missing momentum of a two-dimensional block exactly 0. of(c, scratch)
// gives the cell's five values, in the set itself or in `scratch`.
struct dq_increment_t {
  zone_set_view_t dq;
  const double* of(std::uint32_t c, double*) const { return dq.of(c); }
};
struct solution_increment_t {
  const double* x_loc;
  const uns_cell_t* records;
  int dropped;
  const double* of(std::uint32_t c, double d[5]) const
  {
    const double* x = x_loc + std::size_t{dropped ? 4u : 5u} * records[c].petsc_local;
    for (int e = 0, j = 0; e < 5; ++e) d[e] = dropped && e == dropped ? 0.0 : x[j++];
    return d;
  }
};

// The candidate state s of a cell from its state x, start state x0 and
// increment d.
template <update_e Form>
inline void candidate(const double* __restrict__ x, const double* __restrict__ x0, const double* __restrict__ d,
                      double c1, double c2, double c3, double* __restrict__ s)
{
  for (int e = 0; e < 5; ++e) {
    if constexpr (Form == update_e::time_accurate)
      s[e] = c2 * x[e] + c3 * x0[e] + c1 * d[e];
    else if constexpr (Form == update_e::q_based)
      s[e] = c3 * x[e] + c1 * d[e] + c2 * x0[e];
    else
      s[e] = c3 * x[e] + c1 * d[e] + 0.0;
  }
}

template <update_e Form, class Increment, class Check>
success_t positivity_of(zone_worker_t* w, zone_range_t range, const Increment& dq, const Check& check)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t rk = zone_set_view(w, ZONE_SET_RKN);
  constexpr bool kStart = Form != update_e::in_place;
  if (!q || (kStart && !rk) || !w->eos) return 0;
  const std::uint32_t own = w->zone->grid.uns.build.idx_last_own;
  const march_stage_t& stage = *w->stage;
  const double relax = Form == update_e::time_accurate ? 1.0 : w->system->relax.omega;
  const double c1 = stage.c1 * relax, c2 = stage.c2, c3 = stage.c3;
  const flag_word_t* flags = static_cast<const flag_word_t*>(w->zone->cell_flags.data);
  const zone_cell_geometry_t g = zone_cell_geometry(w->zone);
  const uns_cell_t* records = w->zone->grid.uns.cell.data;
  int ok = 1;
  const auto one = [&](std::uint32_t i) {
    if (flags[i].flags & CELL_FLAG_BOUNDARY || i >= own) return;
    double scratch[5], s[5];
    candidate<Form>(q.of(i), kStart ? rk.of(i) : nullptr, dq.of(i, scratch), c1, c2, c3, s);
    const failure_t failure = check(w, i, s);
    if (!failure.name) return;
    ok = 0;
    if (failure.reported) return;
    if (++g_solver.report.positivity_reports < kReportLimit) {
      const double* x = g.of(i) + ZONE_CELL_X;
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, failure.message, failure.name, failure.value,
                 w->cluster ? w->cluster->name : "?", static_cast<int>(records[i].orig + 1), x[0], x[1], x[2]);
    }
  };
  std::uint32_t k = 0;
  // A Check with a verdict of four consecutive cells of rows of five
  // (check.four_pass: whether the candidates of all four pass) passes such
  // groups at once; a group with a failing candidate, even of a cell the
  // check leaves out, goes cell by cell.
  if constexpr (Form == update_e::time_accurate && std::is_same_v<Increment, dq_increment_t> &&
                requires { check.four_pass(q.data, q.data, q.data, c1, c2, c3); }) {
    if (range.stride == 1 && q.n == 5 && rk.n == 5 && dq.dq.n == 5 && lanes::avx2_forms()) {
      for (; k + 4 <= range.count; k += 4) {
        const std::uint32_t i = range.first + k;
        if (check.four_pass(q.of(i), rk.of(i), dq.dq.of(i), c1, c2, c3)) continue;
        for (std::uint32_t j = 0; j < 4; ++j) one(i + j);
      }
    }
  }
  std::uint32_t i = range.first + k * static_cast<std::uint32_t>(range.stride);
  for (; k < range.count; ++k, i += static_cast<std::uint32_t>(range.stride)) one(i);
  return ok;
}

// `solution_dropped` < 0: the increment is the dq set; else it is the
// mapped solution with that momentum dropped (0: none).
template <update_e Form, class Check>
success_t positivity(zone_worker_t* w, zone_range_t range, const Check& check, int solution_dropped = -1)
{
  if (solution_dropped < 0) {
    const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
    return dq && positivity_of<Form>(w, range, dq_increment_t{dq}, check);
  }
  const double* x_loc = system_petsc_array(w, SYSTEM_PETSC_SOLUTION);
  return x_loc && positivity_of<Form>(w, range, solution_increment_t{x_loc, w->zone->grid.uns.cell.data, solution_dropped},
                                      check);
}

}  // namespace flow_positivity
