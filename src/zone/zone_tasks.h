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

int zone_alloc_stack(zone_worker_t* worker);
int zone_geom(zone_worker_t* worker);
int zone_geom_span(zone_worker_t* worker);
int zone_geom_2d_width(zone_worker_t* worker);

int zone_initialize_freestream(zone_worker_t* worker);
int zone_initialize_domain(zone_worker_t* worker);
int zone_timestep(zone_worker_t* worker);
int zone_timestep_minimal_timestep_find(zone_worker_t* worker);
int zone_timestep_minimal_timestep_set(zone_worker_t* worker);
int zone_PACK(zone_worker_t* worker);
int zone_RHS(zone_worker_t* worker);
int zone_petsc_single_pass(zone_worker_t* worker);
int zone_petsc_single_pass_post_solve(zone_worker_t* worker);
int zone_petsc_store(zone_worker_t* worker);
int zone_petsc_store_rhs(zone_worker_t* worker);
int zone_petsc_restore(zone_worker_t* worker);
int zone_petsc_LHS(zone_worker_t* worker);
int zone_LHS_sweep(zone_worker_t* worker);  // user: pointer to the sweep's cell-group number (uint32)
int zone_linres(zone_worker_t* worker);
int zone_residual(zone_worker_t* worker);
int zone_forward(zone_worker_t* worker);
int zone_adaptive_dq(zone_worker_t* worker);
int zone_positivity(zone_worker_t* worker);
int zone_realizability(zone_worker_t* worker);
int zone_lhs_transform(zone_worker_t* worker);
int zone_time_split(zone_worker_t* worker);
int zone_force_summation(zone_worker_t* worker);
int zone_massflow_summation(zone_worker_t* worker);
