/*
 * Copies the globals that option parsing changes into a plain struct and writes them back on
 * request. Each member's default initializer reads its global, so constructing the struct is the
 * capture, and restore() runs the same list in the other direction. One shared snapshot is taken
 * at the first call of settings_at_start(), which therefore has to come before a test touches a
 * setting.
 */
#pragma once
// Every global setting of the option passes, saved once and put back after
// each test, so that tests which parse settings do not see each other.
#include <cstring>

#include "core/global.h"
#include "core/global_settings.h"
#include "system/phys_table.h"

namespace kavex_test {

// A further setting needs two entries, a member here and an assignment in restore(). With the
// member alone the value is captured but still leaks from one test into the next.
struct settings_snapshot_t {
  time_march_e time_march = g_time_march;
  convection_flux_e convection_flux = g_convection_flux;
  convection_jacobian_e convection_jacobian = g_convection_jacobian;
  std::int32_t precondition = g_precondition;
  std::int32_t send_recv = g_send_recv_inside_sweep;
  std::int32_t global_minimal = g_global_minimal_timestep;
  std::int32_t log_minimal = g_log_minimal_timestep;
  std::uint32_t reduction = g_time_step_reduction;
  std::int32_t dry_run = g_dry_run;
  std::int32_t no_restart_save = g_no_restart_save;
  std::uint32_t sweeps = g_sweeps;
  std::int32_t cuda = g_cuda;
  double eps_rhs = g_steger_eps_rhs;
  double eps_lhs = g_steger_eps_lhs;
  std::int32_t iterations = g_iterations;
  std::int32_t steps = g_steps;
  double dt = g_dt;
  std::int32_t dual_time = g_dual_time;
  std::int32_t save_interval = g_save_interval;
  std::int32_t mimik_parts = g_mimik_parts;
  std::int32_t eos_index = g_eos_index;
  double tolerance_2d = g_tolerance_2d;
  std::int32_t axisymmetric = g_axisymmetric;
  std::int32_t cy_cutoff = g_cy_cutoff;
  std::int32_t fe_steps = g_fe_steps;
  double fe_dt = g_fe_dt;
  // Holds a number together with its given flag, so restoring it also brings back whether the
  // value counts as set.
  bc_value_t porosity = g_porosity;
  std::int32_t recession = g_recession;
  std::int32_t ablation_axisymmetric = g_ablation_axisymmetric;
  line_search_t line_search = g_line_search;
  std::int32_t spatial_order = g_spatial_order;
  wall_distance_e wall_distance = g_wall_distance_method;
  // An array member cannot be initialized from another array, so the six elements are listed;
  // restore() copies the same 24 bytes back with memcpy.
  std::int32_t bins[6] = {g_wall_distance_bins[0], g_wall_distance_bins[1], g_wall_distance_bins[2],
                          g_wall_distance_bins[3], g_wall_distance_bins[4], g_wall_distance_bins[5]};
  bc_param_t freestream = g_freestream;
  double reference_velocity = g_reference_velocity;
  double cache = g_parallel_cache;

  void restore() const
  {
    g_time_march = time_march;
    g_convection_flux = convection_flux;
    g_convection_jacobian = convection_jacobian;
    g_precondition = precondition;
    g_send_recv_inside_sweep = send_recv;
    g_global_minimal_timestep = global_minimal;
    g_log_minimal_timestep = log_minimal;
    g_time_step_reduction = reduction;
    g_dry_run = dry_run;
    g_no_restart_save = no_restart_save;
    g_sweeps = sweeps;
    g_cuda = cuda;
    g_steger_eps_rhs = eps_rhs;
    g_steger_eps_lhs = eps_lhs;
    g_iterations = iterations;
    g_steps = steps;
    g_dt = dt;
    g_dual_time = dual_time;
    g_save_interval = save_interval;
    g_mimik_parts = mimik_parts;
    g_eos_index = eos_index;
    g_tolerance_2d = tolerance_2d;
    g_axisymmetric = axisymmetric;
    g_cy_cutoff = cy_cutoff;
    g_fe_steps = fe_steps;
    g_fe_dt = fe_dt;
    g_porosity = porosity;
    g_recession = recession;
    g_ablation_axisymmetric = ablation_axisymmetric;
    g_line_search = line_search;
    g_spatial_order = spatial_order;
    g_wall_distance_method = wall_distance;
    std::memcpy(g_wall_distance_bins, bins, sizeof bins);
    g_freestream = freestream;
    g_reference_velocity = reference_velocity;
    g_parallel_cache = cache;
  }
};

// The settings as the program starts with them.
inline const settings_snapshot_t& settings_at_start()
{
  // A function-local static is built once, on the first call. Later calls return that same object
  // even after the globals have changed, and because the function is inline all the files that
  // include it share one snapshot.
  static const settings_snapshot_t snapshot;
  return snapshot;
}

}  // namespace kavex_test
