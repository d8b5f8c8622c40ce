#include "system/sys_uns_explicit.h"

#include <cfloat>
#include <cmath>

#include "core/global_settings.h"
#include "core/system_list.h"
#include "grid/movement.h"
#include "grid/cluster.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_stack.h"

sys_uns_minimal_timestep_t g_sys_uns_minimal_timestep{DBL_MAX, -1, -1};

namespace {

// Expanded values the time step reads: velocity (three slots) and sound speed.
constexpr std::uint32_t kVelocity = 518;
constexpr std::uint32_t kSoundSpeed = 523;

template <typename Each>
void for_cells(zone_range_t range, Each each)
{
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) each(c);
}

// The dt* field of the zone's stack.
zone_field_t dt_field(const zone_worker_t* w) { return w->pack->cell[ZONE_CELL_DT_FACTOR]; }

}  // namespace

namespace {

success_t zero_set(zone_worker_t* w, zone_range_t range, zone_set_e which)
{
  const zone_set_view_t set = zone_set_view(w, which);
  if (!set) return 0;
  for_cells(range, [&](std::uint32_t i) {
    double* x = set.of(i);
    for (std::uint32_t k = 0; k < set.n; ++k) x[k] = 0.0;
  });
  return 1;
}

}  // namespace

success_t system_zero_rhs(zone_worker_t* w, zone_range_t range) { return zero_set(w, range, ZONE_SET_RHS); }
success_t system_zero_dq(zone_worker_t* w, zone_range_t range) { return zero_set(w, range, ZONE_SET_DQ); }

success_t sys_uns_cell_local_dt_mode0(zone_worker_t* w, zone_range_t range)
{
  const zone_t* zone = w->zone;
  const zone_cell_geometry_t cells = zone_cell_geometry(zone);
  const zone_face_geometry_t faces = zone_face_geometry(zone);
  const zone_field_t dt = dt_field(w);
  const zone_field_t c_of = w->pack->cell[kSoundSpeed], u = w->pack->cell[kVelocity],
                     v = w->pack->cell[kVelocity + 1], wv = w->pack->cell[kVelocity + 2];
  if (!dt || !c_of || !u) return 0;
  const uns_cell_t* records = zone->grid.uns.cell.data;
  const std::uint32_t* cell_face = zone->grid.uns.cell_face.data;
  const std::uint64_t* face_words = static_cast<const std::uint64_t*>(zone->face_flags.data);
  const std::uint32_t* cell_0 = w->pack->face_cell_0;
  const bool moving = w->cluster && g_moving_grid;
  for_cells(range, [&](std::uint32_t i) {
    const double* x = cells.of(i) + ZONE_CELL_X;
    const double V = cells.of(i)[ZONE_CELL_VOLUME];
    double ug[3] = {0.0, 0.0, 0.0};
    if (moving) movement_grid_velocity(x, &w->cluster->movement, ug);
    const double rel[3] = {u[i] - ug[0], v[i] - ug[1], wv[i] - ug[2]};
    double best = DBL_MAX;
    const uns_cell_t& rec = records[i];
    for (std::uint32_t k = 0; k < rec.cell_face_count; ++k) {
      const std::uint32_t f = cell_face[rec.cell_face_first + k];
      const double* g = faces.of(f);
      const double s = cell_0[f] == i ? 1.0 : -1.0;
      const double n[3] = {s * g[ZONE_FACE_NX], s * g[ZONE_FACE_NY], s * g[ZONE_FACE_NZ]};
      const double A = g[ZONE_FACE_AREA];
      double L = V / A;
      if (!(face_words[f] & FACE_FLAG_SKEWED)) {
        const double d = (g[ZONE_FACE_X] - x[0]) * n[0] + (g[ZONE_FACE_Y] - x[1]) * n[1] + (g[ZONE_FACE_Z] - x[2]) * n[2];
        L = std::fmin(L, 2.0 * std::fabs(d));
      }
      const double lambda = c_of[i] + std::fabs(rel[0] * n[0] + rel[1] * n[1] + rel[2] * n[2]);
      best = std::fmin(best, L / lambda);
    }
    dt[i] = best;
  });
  return 1;
}

success_t sys_uns_cell_scale_rhs_to_dq(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  if (!rhs || !dq) return 0;
  const zone_field_t volume = w->pack->cell[ZONE_CELL_VOLUME];
  const zone_field_t weight = w->pack->cell[ZONE_CELL_VOLUME_WEIGHT];
  const zone_field_t dt = dt_field(w);
  const double ramp = w->system->ramp_value;
  const std::uint32_t n = rhs.n;
  for_cells(range, [&](std::uint32_t i) {
    const double f = ramp * dt[i] / (volume[i] * weight[i]);
    const double* r = rhs.of(i);
    double* d = dq.of(i);
    for (std::uint32_t k = 0; k < n; ++k) d[k] = r[k] * f;
  });
  return 1;
}

void sys_uns_residual_statistics_reset(kernel_array_set_t* set)
{
  set->residual_sum = 0.0;
  set->residual_count = 0;
  set->residual_max = 0.0;
  set->residual_max_cell = set->residual_max_orig = -1;
  set->residual_min = DBL_MAX;
  set->residual_min_cell = set->residual_min_orig = -1;
}

success_t sys_uns_cell_residual_norm(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS);
  if (!rhs) return 0;
  kernel_array_set_t* set = w->kernels;
  const uns_cell_t* records = w->zone->grid.uns.cell.data;
  for_cells(range, [&](std::uint32_t i) {
    const double* r = rhs.of(i);
    double r2 = 0.0;
    for (std::uint32_t k = 0; k < rhs.n; ++k) r2 += r[k] * r[k];
    set->residual_sum += r2;
    set->residual_count += 1;
    // A NaN is the largest residual there is: the report must name its cell.
    const bool largest_is_nan = std::isnan(set->residual_max);
    if (!largest_is_nan && (r2 > set->residual_max || std::isnan(r2))) {
      set->residual_max = r2;
      set->residual_max_cell = static_cast<std::int32_t>(i);
      set->residual_max_orig = static_cast<std::int32_t>(records[i].orig);
    }
    if (set->residual_min > r2) {
      set->residual_min = r2;
      set->residual_min_cell = static_cast<std::int32_t>(i);
      set->residual_min_orig = static_cast<std::int32_t>(records[i].orig);
    }
  });
  return 1;
}

success_t sys_uns_cell_minimal_timestep(zone_worker_t* w, zone_range_t range)
{
  const zone_field_t dt = dt_field(w);
  const uns_cell_t* records = w->zone->grid.uns.cell.data;
  sys_uns_minimal_timestep_t& m = g_sys_uns_minimal_timestep;
  for_cells(range, [&](std::uint32_t i) {
    if (m.value > dt[i]) m = {dt[i], static_cast<std::int32_t>(i), static_cast<std::int32_t>(records[i].orig)};
  });
  return 1;
}

success_t sys_uns_cell_set_global_timestep(zone_worker_t* w, zone_range_t range)
{
  const zone_field_t dt = dt_field(w);
  const double value = g_sys_uns_minimal_timestep.value;
  for_cells(range, [&](std::uint32_t i) { dt[i] = value; });
  return 1;
}
