#pragma once
// Geometry of an unstructured zone: face centroids, areas and unit normals
// (pointing from the first cell to the second), cell centroids and volumes,
// the mirrored ghost cells, the radius weights of axisymmetric runs, and the
// bounding box of the own cells. The hooks of the uniform grid do nothing.
#include "zone/zone.h"

// flags: the request bits of ZONE_GEOM_* (zone/zone_tasks.h). With
// faces_only the cell, ghost and cell-weight steps are skipped. The cluster
// name only labels warning 71. Returns 1.
int uns_zone_geometry(const char* cluster_name, zone_t* zone, int faces_only, unsigned flags);
int uns_zone_bounding_box(zone_t* zone);

int uni_grid_init(void* grid);
void uni_grid_free(void* grid);
int uni_grid_geom(zone_t* zone);
int uni_grid_stub(zone_t* zone);
