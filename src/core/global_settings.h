#pragma once
// The global settings of a run: written by the option passes (mostly by
// "--solve"), read by every other subsystem. Plain globals with static
// initial values; no function initialises them.
#include <cstdint>

#include "core/bc_param.h"
#include "core/march.h"

enum convection_flux_e : std::int32_t {
  CONVECTION_FLUX_HLLC_ROE = 0,
  CONVECTION_FLUX_HLLC_DAVIS = 1,
  CONVECTION_FLUX_AUSM = 2,
  CONVECTION_FLUX_AUSM_UP = 3,
  CONVECTION_FLUX_AUSM_DV = 4,
  CONVECTION_FLUX_AUFSR = 5,
  CONVECTION_FLUX_AUFSR_PLUS = 6,
  CONVECTION_FLUX_AUFS = 7,
  CONVECTION_FLUX_STEGER = 8,
  CONVECTION_FLUX_STEGER_MOD = 9,
  CONVECTION_FLUX_SLAU = 10,
};

enum convection_jacobian_e : std::int32_t {
  CONVECTION_JACOBIAN_HLLC_ROE = 0,
  CONVECTION_JACOBIAN_HLLC_DAVIS = 1,
  CONVECTION_JACOBIAN_VANLEER = 2,
  CONVECTION_JACOBIAN_ROSSOW_LOWMACH = 3,
  CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF = 4,
  CONVECTION_JACOBIAN_MATRIXFREE = 5,
  CONVECTION_JACOBIAN_RUSANOV = 6,
  CONVECTION_JACOBIAN_STEGER = 7,
  CONVECTION_JACOBIAN_STEGER_MOD = 8,
};

enum wall_distance_e : std::int32_t {
  WALL_DISTANCE_NONE = 0,
  WALL_DISTANCE_QUICK = 1,
  WALL_DISTANCE_EXACT_HIORDER = 2,
  WALL_DISTANCE_EXACT = 3,
  WALL_DISTANCE_EXACT_COARSE = 4,
};

struct line_search_t {
  std::int32_t enabled;        // 1: the update goes through the line search
  std::int32_t recompute_rhs;  // 1: the loop evaluates the residual before the next solve
  std::uint16_t iterations;    // at most 4
  std::uint16_t poly_order;    // 2 or 3
  double min_dq;               // smallest relaxation factor
  double alpha;                // constant of the sufficient-decrease test
  double saved_relax;          // relaxation of the second system while the search holds it at 0
};

extern std::int32_t g_system_viscous;
extern time_march_e g_time_march;
extern convection_flux_e g_convection_flux;
extern convection_jacobian_e g_convection_jacobian;
extern std::int32_t g_precondition;
extern std::int32_t g_send_recv_inside_sweep;
extern std::int32_t g_global_minimal_timestep;
extern std::int32_t g_log_minimal_timestep;
extern std::int32_t g_least_squares_gradient;
extern std::int32_t g_moving_grid;
extern std::int32_t g_ablation_on_flow_ranks;
extern std::uint32_t g_time_step_reduction;
extern std::int32_t g_dry_run;
extern std::int32_t g_no_restart_save;
extern std::uint32_t g_sweeps;
extern std::int32_t g_cuda;
extern double g_steger_eps_rhs;
extern double g_steger_eps_lhs;
extern std::int32_t g_iterations;
extern std::int32_t g_steps;
extern double g_dt;
extern std::int32_t g_dual_time;
extern std::int32_t g_save_interval;
extern std::int32_t g_mimik_parts;
extern std::int32_t g_eos_index;
extern double g_tolerance_2d;
extern std::int32_t g_axisymmetric;
extern std::int32_t g_cy_cutoff;
extern std::int32_t g_fe_steps;
extern double g_fe_dt;
extern bc_value_t g_porosity;
extern std::int32_t g_recession;
extern std::int32_t g_ablation_axisymmetric;
extern line_search_t g_line_search;
extern std::int32_t g_spatial_order;
extern wall_distance_e g_wall_distance_method;
extern std::int32_t g_wall_distance_bins[6];

// The free stream and the reference values ("--solve").
extern bc_param_t g_freestream;

// The mean-flow reference velocity [m/s] of "-reference.velocity" (23.0 when
// not given). The low-Mach preconditioning reads it here: the free-stream
// completion may overwrite the copy in g_freestream.
extern double g_reference_velocity;

// Cache size of "--parallel -cache"; nothing else reads it.
extern double g_parallel_cache;

// Settings the start-up reads.
double global_2d_tolerance();
int global_axisymmetric();
