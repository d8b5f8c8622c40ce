#include "models/sys_mf_positivity.h"

#include <cmath>

#include "core/log.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "gas/eos.h"
#include "grid/cluster.h"
#include "system/sys_uns_flags.h"
#include "system/system_update.h"
#include "zone/zone_stack.h"

namespace {

constexpr std::uint32_t kReportLimit = 50;

bool positive(double x) { return x > 0.0 && std::isfinite(x); }

// The candidate state of the update that follows the check.
enum class update_e { in_place, q_based, time_accurate };

// The increment of a cell: the dq set, or the cell's block of the mapped
// PETSc solution under the single pass (the one the update then applies),
// widened to five values with the missing momentum of a two-dimensional
// block exactly 0.
struct increment_t {
  zone_set_view_t dq{nullptr, 0};
  const double* x_loc = nullptr;
  const uns_cell_t* records = nullptr;
  int dropped = 0;
  bool ready() const { return dq || x_loc; }
  void of(std::uint32_t c, double d[5]) const
  {
    if (!x_loc) {
      for (int e = 0; e < 5; ++e) d[e] = dq.of(c)[e];
      return;
    }
    const double* x = x_loc + std::size_t{dropped ? 4u : 5u} * records[c].petsc_local;
    for (int e = 0, j = 0; e < 5; ++e) d[e] = dropped && e == dropped ? 0.0 : x[j++];
  }
};

increment_t increment_of(const zone_worker_t* w, int solution_dropped)
{
  increment_t inc;
  if (solution_dropped < 0) {
    inc.dq = zone_set_view(w, ZONE_SET_DQ);
  } else {
    inc.x_loc = system_petsc_array(w, SYSTEM_PETSC_SOLUTION);
    inc.records = w->zone->grid.uns.cell.data;
    inc.dropped = solution_dropped;
  }
  return inc;
}

// `solution_dropped` < 0: the increment is the dq set; else it is the
// mapped solution with that momentum dropped (0: none).
template <update_e Form>
success_t positivity(zone_worker_t* w, zone_range_t range, int solution_dropped = -1)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const increment_t dq = increment_of(w, solution_dropped);
  const zone_set_view_t rk = zone_set_view(w, ZONE_SET_RKN);
  const eos_t* eos = w->eos;
  constexpr bool kStart = Form != update_e::in_place;
  if (!q || !dq.ready() || (kStart && !rk) || !eos) return 0;
  const std::uint32_t own = w->zone->grid.uns.build.idx_last_own;
  const march_stage_t& stage = *w->stage;
  const double relax = Form == update_e::time_accurate ? 1.0 : w->system->relax.omega;
  const double c1 = stage.c1 * relax, c2 = stage.c2, c3 = stage.c3;
  const flag_word_t* flags = static_cast<const flag_word_t*>(w->zone->cell_flags.data);
  const zone_cell_geometry_t g = zone_cell_geometry(w->zone);
  const uns_cell_t* records = w->zone->grid.uns.cell.data;
  int ok = 1;
  std::uint32_t i = range.first;
  for (std::uint32_t k = 0; k < range.count; ++k, i += static_cast<std::uint32_t>(range.stride)) {
    if (flags[i].flags & CELL_FLAG_BOUNDARY || i >= own) continue;
    double d[5];
    dq.of(i, d);
    double s[5];
    for (int e = 0; e < 5; ++e) {
      if constexpr (Form == update_e::time_accurate)
        s[e] = c2 * q.of(i)[e] + c3 * rk.of(i)[e] + c1 * d[e];
      else
        s[e] = c3 * q.of(i)[e] + c1 * d[e] + (kStart ? c2 * rk.of(i)[e] : 0.0);
    }
    const double p = eos->p_cons(eos, s[0], s[1], s[2], s[3], s[4], 0.0);
    const double T = eos->T(eos, s[0], p);
    const char* name = nullptr;
    double value = 0.0;
    if (!positive(s[0])) name = "density", value = s[0];
    else if (!std::isfinite(s[1])) name = "momentum-x", value = s[1];
    else if (!std::isfinite(s[2])) name = "momentum-y", value = s[2];
    else if (!std::isfinite(s[3])) name = "momentum-z", value = s[3];
    else if (!positive(s[4])) name = "energy", value = s[4];
    else if (!positive(p)) name = "pressure", value = p;
    else if (!positive(T)) name = "temperature", value = T;
    if (!name) continue;
    ok = 0;
    if (++g_solver.report.positivity_reports < kReportLimit) {
      const double* x = g.of(i) + ZONE_CELL_X;
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 54, name, value, w->cluster ? w->cluster->name : "?",
                 static_cast<int>(records[i].orig + 1), x[0], x[1], x[2]);
    }
  }
  return ok;
}

}  // namespace

success_t sys_uns_compressible_fluid_mf_cell_positivity(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_rkq(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::q_based>(w, range);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_explicit(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::time_accurate>(w, range);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 0);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_yz(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 1);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xz(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 2);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xy(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 3);
}
