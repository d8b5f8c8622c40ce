#pragma once
// Wall distance of the cells of an unstructured cluster: the distance from
// each cell centroid to the nearest face of a boundary condition with the
// wall-distance flag. Every rank reads the whole boundary of the block from
// the converted grid files and measures the cells of its own zones; no wall
// data crosses ranks.
//
// Methods (g_wall_distance_method): quick, the distance to the nearest wall
// face centroid; exact.hiorder, a quadrilateral as the bilinear surface
// through its corners; exact, a quadrilateral as four triangles fanned
// around its centroid; exact.coarse, as the four triangles of three of its
// corners. The exact methods start from the quick distance, which bounds
// them from above.
//
// Search: wall faces and cells are binned in three levels (z, then x, then
// y), balanced by count with median selection; a bin is skipped when the
// square of its gap exceeds the squared radius still of interest. Squared
// distances throughout; one square root per cell at the end. Boundary ghost
// cells take the distance of the cell across their face; a grid without a
// wall gives sqrt(DBL_MAX) everywhere.
#include <cstdint>

#include "core/global_settings.h"

struct cluster_t;

// A wall face: corner indices into the wall points (a triangle repeats its
// third corner), centroid and bounding box. The layout is the one of the
// wall-point selection of numerics/numutil_select.h.
struct wall_face_t {
  std::uint32_t vertex[4];
  double centroid[3];
  double box_min[3];
  double box_max[3];
};

// Lowers d2 to the squared distance from p to the face with corners a, b,
// c (and d for a quadrilateral) by an exact method; a degenerate face
// leaves it unchanged.
double sys_uns_wall_face_distance2(const double* p, const double* a, const double* b, const double* c,
                                   const double* d, bool triangle, wall_distance_e method, double d2);

// The wall distance of the rank's zones of the cluster (which must not
// move): loaded from the cluster's key files when it has a key prefix and
// they hold every own cell, else computed (and then saved under the key).
// Collective over the rank's designation. Failures: grid files (messages 14,
// 16, 18, 20, 26, 37, 40), a moving cluster or no wall-distance storage
// (message 0), a failed save.
int sys_uns_exact_wall_distance(cluster_t* cluster);
