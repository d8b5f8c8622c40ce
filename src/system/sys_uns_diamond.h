#pragma once
// Weights of the diamond face gradient: per face-node entry, the outward
// area vectors of the two surface triangles (P0, A, B) and (P1, A, B) that
// join the edge A-B (node k to node k + 1 of the face) to the centroids of
// the face's two cells, divided by the volume of the face's diamond
//
//   V = sum over edges of vol(P0, A, B, F) + vol(P1, A, B, F),  F the face centre,
//
// so that a gradient is the sum over the surface triangles of their value
// times their weight. A triangle of zero area gets the zero vector (its
// weight is S a / 2 with a its cross product, never a unit normal of it).
#include "zone/zone.h"

// Fills the zone's diamond array, one record per face-node entry. A diamond
// of zero or non-finite volume is bad grid input: message 3 naming the face
// (its zone index and its record in the face file) and 0. Message 6 when
// the array cannot be allocated.
success_t sys_uns_diamond_weights(zone_t* zone);

// The zone task: the weights of an unstructured zone; other zones succeed.
success_t zone_diamond(zone_worker_t* w);
