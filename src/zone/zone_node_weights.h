#pragma once
// The inverse-distance weights of the node means,
//
//   w = 1 / |x_n - x_c|,
//
// one per entry of an unstructured zone's node-cell list (entry k of node n
// at node_cell_first + k, ghost cells included), computed once per geometry
// instead of a square root and a division per entry and use. Each weight is
// the double that expression gives, component by component:
//   1 / sqrt((xn - xc)^2 + (yn - yc)^2 + (zn - zc)^2).
//
// Every geometry computation of the zone raises its geometry stamp; the
// weights carry the stamp of the geometry they were computed from and read
// as missing once the geometry has moved on (after a grid motion, until they
// are computed again).
#include "zone/zone.h"

// The weights of the zone's current geometry (message 6 when the array
// cannot be allocated). A zone of another grid kind has none and succeeds.
success_t zone_node_weights_build(zone_t* zone);

// The weights of the current geometry, or null.
const double* zone_node_weights(const zone_t* zone);

// Bytes the weights take (0 without them).
double zone_node_weights_bytes(const zone_t* zone);

void zone_node_weights_release(zone_t* zone);
