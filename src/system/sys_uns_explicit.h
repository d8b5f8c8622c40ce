#pragma once
// Per-cell operations of the explicit marches, over a range of own cells:
//
//   local time step (convective, fixed or moving grid; no CFL factor):
//     dt*(i) = min over the faces f of i of L_f / (c_i + |(u_i - u_g) . n_f|),
//     L_f = V/A on skewed faces, else min(V/A, 2 |(x_f - x_i) . n_f|),
//     n_f pointing out of i; a cell without faces keeps DBL_MAX;
//   explicit increment: dq(i) = R(i) x ramp x dt*(i) / (V(i) w(i)); the
//     relaxation factor is applied once, by the update;
//   residual norm: r2 = |R(i)|^2 into the zone's statistics of the system;
//     a NaN r2 counts as largest, so the report names its cell;
//   minimal time step: the smallest dt* of the zone (ties keep the first);
//     setting it gives every cell that minimum.
#include "zone/zone.h"

// Zeroing of the right-hand side and of the increment of the range's cells.
success_t system_zero_rhs(zone_worker_t* w, zone_range_t range);
success_t system_zero_dq(zone_worker_t* w, zone_range_t range);

success_t sys_uns_cell_local_dt_mode0(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_scale_rhs_to_dq(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_residual_norm(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_minimal_timestep(zone_worker_t* w, zone_range_t range);
success_t sys_uns_cell_set_global_timestep(zone_worker_t* w, zone_range_t range);

// Resets the residual statistics of a zone's system record.
void sys_uns_residual_statistics_reset(kernel_array_set_t* set);

// The zone's smallest local time step and its cell (set by the search).
struct sys_uns_minimal_timestep_t {
  double value;
  std::int32_t cell;
  std::int32_t orig;
};
extern sys_uns_minimal_timestep_t g_sys_uns_minimal_timestep;
