#pragma once
// The zone tasks of the finite-volume side: the allocation of a zone's
// storage, its geometry and span, and the fixed sequences of sweeps that the
// solver runs through zone passes. Each takes the context and returns 1 or 0.
#include "zone/zone.h"

// The run's bounding box, reset by the start-up before the span pass and
// widened by every zone; and the width of a two-dimensional grid along its
// missing axis.
struct zone_span_t {
  double min[3];
  double max[3];
};
extern zone_span_t g_zone_span;
extern double g_zone_2d_width;
void zone_span_reset();

// Request flags of the geometry ("zone_geom" takes them as its user value).
enum : unsigned {
  ZONE_GEOM_FACE_CENTROIDS = 0x01,
  ZONE_GEOM_FACE_AREAS = 0x02,
  ZONE_GEOM_FACE_NORMALS = 0x04,
  ZONE_GEOM_CELL_CENTROIDS = 0x08,
  ZONE_GEOM_CELL_VOLUMES = 0x10,
  ZONE_GEOM_GHOST_CENTROIDS = 0x20,
  ZONE_GEOM_GHOST_VOLUMES = 0x80,
  ZONE_GEOM_MOVING_ONLY = 0x100,
  ZONE_GEOM_ALL = 0xff,      // start-up
  ZONE_GEOM_MOTION = 0x12d,  // after a grid motion step
};

// The zone's kernel-array set of a system (null when the zone has none), and
// the resets of the residual statistics and linear-residual sums of every
// system of a designation (only those testing their linear solver when asked).
kernel_array_set_t* zone_kernel_set_of(zone_t* zone, const system_t* system);
void zone_reset_residual_statistics(zone_t* zone, int designation);
void zone_reset_linear_residuals(zone_t* zone, int designation, bool tested_only);

success_t zone_alloc_stack(zone_worker_t* worker);
success_t zone_geom(zone_worker_t* worker);
success_t zone_geom_span(zone_worker_t* worker);
success_t zone_geom_2d_width(zone_worker_t* worker);

success_t zone_initialize_freestream(zone_worker_t* worker);
success_t zone_initialize_domain(zone_worker_t* worker);
// The local time steps of the own cells, after the expansion unless the
// zone's expansion is current (zone_cache_e); none where the zone's last
// pack took them in its windows and the state is still the one it read
// (the time steps are then taken from there: once).
success_t zone_timestep(zone_worker_t* worker);
success_t zone_timestep_minimal_timestep_find(zone_worker_t* worker);
success_t zone_timestep_minimal_timestep_set(zone_worker_t* worker);

// What the loop asks of a pack for the tasks that read its state next: the
// user of zone_PACK, a pointer to a word of these bits (null asks for
// nothing). The pack makes the zone's caches (zone_cache_e) of what it
// took; each then serves while the state stays the one the pack read.
enum zone_pack_wants_e : unsigned {
  // Nothing but the loop's own tasks writes the state before its readers:
  // the pack's expansion serves them.
  ZONE_PACK_KEEP_EXPANSION = 1u << 0,
  // The next local time steps read this state: the windows take those of
  // the own cells where the plan serves, the grid stands still and the
  // system's time-step form reads nothing of the pack but the cell's
  // expansion (system_selectors_t::timestep_windowed).
  ZONE_PACK_TAKE_TIMESTEP = 1u << 1,
  // The next right-hand side reads this state, and nothing reads the
  // right-hand side before it: the windows take the own faces' part of it
  // where the plan serves it (zone_pack_windows_serving_faces; the
  // right-hand side is cleared first).
  ZONE_PACK_TAKE_FACES = 1u << 2,
  // The whole-zone sweeps, one role after the other, even where the
  // windows serve (they give the same values bit for bit).
  ZONE_PACK_WHOLE_ZONE = 1u << 3,
};

// The expansion, the ghosts from the boundary faces, the node values and
// the cells' gradients and limiters: in the zone's windows where its plan
// serves the pack (zone/zone_pack_windows.h), else in whole-zone sweeps, one
// role after the other. Both forms give the same values bit for bit. The
// pack drops the zone's caches and makes those it is asked for and took.
success_t zone_PACK(zone_worker_t* worker);

// The part of zone_RHS a pass asks for (its user: a pointer to one of
// these; null asks for the whole).
enum zone_rhs_part_e : unsigned {
  ZONE_RHS_WHOLE = 0,
  // The faces' part, the sources by face and the grid's motion:
  // zone_stage_cells takes the rest.
  ZONE_RHS_FACES_PART = 1,
};
// The right-hand side, and the increment an explicit march takes from it.
// The expansion is left out where the zone's is current; the own faces the
// zone's last pack took are left out where its face cache is current (the
// cache is then gone).
success_t zone_RHS(zone_worker_t* worker);

// What the cell steps ending a speculative explicit stage found
// (zone_stage_cells; the worker's user). Each flag is the product of its
// steps' results over the zones of the pass; set them to 1 before it.
struct zone_stage_cells_t {
  int rhs = 1;       // the cells' part of the right-hand side and the increment from it
  int residual = 1;  // the residual statistics (the iteration's first stage)
  int adjust = 1;    // the increment's last adjustments
  int positive = 1;  // the positivity check
  int update = 1;    // the update of the state and its realizability
};
// After the faces' part of zone_RHS: the rest of the right-hand side, the
// residual statistics at the iteration's first stage (zone_residual), the
// increment's adjustments (zone_lhs_transform, zone_adaptive_dq), the
// positivity check and, where the check passed, the update
// (zone_forward, zone_realizability), in that order per cell. Where the
// zone's system declares it (zone_stage_cells_declared), one window of
// cells at a time, so that each step finds the window's values in the
// cache; else one whole pass after another. Where the check fails, some
// cells are updated and the others not: for stages that go back to the
// iteration's start state when a check fails.
success_t zone_stage_cells(zone_worker_t* worker);
// Whether the system's cell steps of an explicit stage may run in windows
// (system_selectors_t::stage_cells_windowed) in the run's march: neither
// implicit nor stage-scaled, and without the adaptive relaxation, whose
// factor reads the residual statistics of the whole zone.
bool zone_stage_cells_declared(const system_t* system);
success_t zone_petsc_single_pass(zone_worker_t* worker);
success_t zone_petsc_single_pass_post_solve(zone_worker_t* worker);
success_t zone_petsc_store(zone_worker_t* worker);
success_t zone_petsc_store_rhs(zone_worker_t* worker);
success_t zone_petsc_restore(zone_worker_t* worker);
success_t zone_petsc_LHS(zone_worker_t* worker);
success_t zone_LHS_sweep(zone_worker_t* worker);  // user: pointer to the sweep's cell-group number (uint32)
// After "zone_residual", before the sweeps: the cell kernels that add the
// matrix-free companion terms to the right-hand side.
success_t zone_lhs_to_rhs(zone_worker_t* worker);
success_t zone_linres(zone_worker_t* worker);
success_t zone_residual(zone_worker_t* worker);
success_t zone_forward(zone_worker_t* worker);
success_t zone_adaptive_dq(zone_worker_t* worker);
success_t zone_positivity(zone_worker_t* worker);
success_t zone_realizability(zone_worker_t* worker);
success_t zone_lhs_transform(zone_worker_t* worker);
success_t zone_time_split(zone_worker_t* worker);
success_t zone_force_summation(zone_worker_t* worker);
success_t zone_massflow_summation(zone_worker_t* worker);

// The zone tasks of the finite-element solver and of its grid movement.
success_t zone_initialize_ablation(zone_worker_t* worker);
success_t zone_finite_elements_bc_init(zone_worker_t* worker);
success_t zone_calc_shape_functions(zone_worker_t* worker);
success_t zone_PACK_finite_elements(zone_worker_t* worker);
success_t zone_RHS_finite_elements(zone_worker_t* worker);
success_t zone_petsc_finite_elements_assemble(zone_worker_t* worker);
success_t zone_petsc_finite_elements_get_solution(zone_worker_t* worker);
success_t zone_LHS_finite_elements_explicit(zone_worker_t* worker);
success_t zone_LHS_finite_elements_sweep(zone_worker_t* worker);
success_t zone_node_linres(zone_worker_t* worker);
success_t zone_node_copy_gauss_to_jacobi(zone_worker_t* worker);
success_t zone_finite_elements_calc_residual(zone_worker_t* worker);
success_t zone_node_forward(zone_worker_t* worker);
success_t zone_node_copy_Q_to_RKn(zone_worker_t* worker);
// Displacement steps of the grid movement on the node storage: clear the
// increments; add them to the coordinates and the accumulated displacements;
// the same, then the increments become the accumulated displacements. A zone
// whose storage lacks the arrays is an internal error (message 0, 0).
success_t zone_node_zero_grid(zone_worker_t* worker);
success_t zone_node_load_grid(zone_worker_t* worker);
success_t zone_node_update_grid(zone_worker_t* worker);
