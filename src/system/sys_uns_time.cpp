/*
 * Supplies the time-dependent terms of the right-hand side: a backward difference over three
 * stored time levels, and a per-cell sum of the volume rates swept by moving faces. The sum is
 * accumulated, so the clearing kernel has to run over the cells before the face kernel adds to
 * them.
 */
#include "system/sys_uns_time.h"

#include "core/global_settings.h"
#include "core/log.h"
#include "core/system_list.h"
#include "grid/cluster.h"
#include "system/sys_flow_slots.h"
#include "zone/zone_stack.h"

success_t sys_uns_cell_rhs_dualtime_bdf2(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t q0 = zone_set_view(w, ZONE_SET_DT0);
  const zone_set_view_t q1 = zone_set_view(w, ZONE_SET_DT1);
  if (!q || !q0 || !q1) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  const std::uint32_t n = q.n;
  // With dt 0.5 and levels 3, 2 and 1 from newest to oldest, the factor is -1 and the bracket 9 -
  // 8 + 1 = 2, giving -2, minus the slope of 2.
  const double factor = -0.5 / g_dt;
  double* __restrict__ out = w->out_cell;
  for (std::uint32_t c = first; c < first + count; ++c, out += n) {
    const double *a = q.of(c), *b = q0.of(c), *d = q1.of(c);
    for (std::uint32_t k = 0; k < n; ++k) out[k] = (3.0 * a[k] - 4.0 * b[k] + d[k]) * factor;
  }
  return 1;
}

success_t sys_uns_cell_zero_face_sum(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_field_t sum = w->zone->stack.cell[ZONE_SLOT_FACE_SUM];
  // Without the sum field there is nothing to clear, and that counts as success.
  if (!sum) return 1;
  for (std::uint32_t c = first; c < first + count; ++c) sum[c] = 0.0;
  return 1;
}

success_t sys_uns_face_sum_normal_flux(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_t* zone = w->zone;
  const zone_field_t sum = zone->stack.cell[ZONE_SLOT_FACE_SUM];
  const zone_field_t* u = zone->stack.cell + ZONE_SLOT_FACE_GRID_U;
  if (!sum || !u[0] || !u[1] || !u[2]) return 1;
  const zone_face_geometry_t geometry = zone_face_geometry(zone);
  for (std::uint32_t f = first; f < first + count; ++f) {
    const double* g = geometry.of(f);
    const double un = g[ZONE_FACE_NX] * u[0][f] + g[ZONE_FACE_NY] * u[1][f] + g[ZONE_FACE_NZ] * u[2][f];
    // For area 3, weight 1 and a normal grid speed of 2, b is 6: the first cell loses 6 and the
    // second gains 6, so the pair cancels.
    const double b = g[ZONE_FACE_AREA] * g[ZONE_FACE_AREA_WEIGHT] * un;
    sum[zone->stack.face_cell_0[f]] -= b;
    sum[zone->stack.face_cell_1[f]] += b;
  }
  return 1;
}

void sys_uns_install_motion_hooks(cluster_t* cluster)
{
  // Both hooks are written in either case, so a repeated call also removes them once the movement
  // flag is no longer 1.
  const bool moving = cluster->movement.ismovement == 1;
  cluster->face_sum_clear_task = moving ? sys_uns_cell_zero_face_sum : ZONE_KERNEL_NONE;
  cluster->face_sum_task = moving ? sys_uns_face_sum_normal_flux : ZONE_KERNEL_NONE;
}
