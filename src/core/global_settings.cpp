/*
 * Defines the run's settings with the values that hold until an option pass overwrites them. They
 * are plain mutable globals without locking, so writes belong before any concurrent reading.
 */
#include "core/global_settings.h"

std::int32_t g_system_viscous = 0;
time_march_e g_time_march = TIME_MARCH_EXPLICIT_EULER;
// Flux and Jacobian are separate choices with separate numbering: 2 is AUSM here but van Leer for
// the Jacobian, so a value must not be carried across.
convection_flux_e g_convection_flux = CONVECTION_FLUX_HLLC_ROE;
convection_jacobian_e g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
std::int32_t g_precondition = 0;
std::int32_t g_send_recv_inside_sweep = 1;
std::int32_t g_global_minimal_timestep = 0;
std::int32_t g_log_minimal_timestep = 0;
std::int32_t g_least_squares_gradient = 0;
std::int32_t g_moving_grid = 0;
std::int32_t g_ablation_on_flow_ranks = 0;
std::uint32_t g_time_step_reduction = 0;
std::int32_t g_dry_run = 0;
std::int32_t g_no_restart_save = 0;
std::uint32_t g_sweeps = 6;
std::int32_t g_cuda = 0;
double g_steger_eps_rhs = 0.05;
double g_steger_eps_lhs = 0.3;
std::int32_t g_iterations = 500;
std::int32_t g_steps = 0;
double g_dt = 0.0;
std::int32_t g_dual_time = 0;
std::int32_t g_save_interval = 500;
std::int32_t g_mimik_parts = 0;
std::int32_t g_eos_index = -1;
double g_tolerance_2d = 1e-9;
std::int32_t g_axisymmetric = 0;
std::int32_t g_cy_cutoff = 1;
std::int32_t g_fe_steps = 0;
double g_fe_dt = 0.0;
bc_value_t g_porosity = {0.0, 0};
std::int32_t g_recession = 1;
std::int32_t g_ablation_axisymmetric = 0;
// Filled in member order: search off, residual recomputed, 1 iteration, cubic polynomial, then the
// three factors.
line_search_t g_line_search = {0, 1, 1, 3, 0.1, 1e-4, 1.0};
std::int32_t g_spatial_order = 1;
wall_distance_e g_wall_distance_method = WALL_DISTANCE_NONE;
std::int32_t g_wall_distance_bins[6] = {7, 7, 7, 10, 10, 10};
// Initialised through a call, so static initialisers in other source files should not depend on
// it.
bc_param_t g_freestream = bc_param_freestream_defaults();
double g_reference_velocity = 23.0;
double g_parallel_cache = 4096.0;

double global_2d_tolerance() { return g_tolerance_2d; }
int global_axisymmetric() { return g_axisymmetric; }

