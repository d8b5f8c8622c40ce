#pragma once
// Set-up checks of the mean-flow system's grid, run inside its kernel
// selection (a zone pass, so a refusal on one rank stops every rank):
//   - axisymmetric runs: an own or halo cell whose centroid lies at z <= 0, or
//     a face whose centroid lies at z < 0 (a face on the axis, z = 0, has zero
//     weight and is allowed): the sources divide by the radius and the area
//     weights would turn negative. Message 3 naming the cell and its centroid.
//   - viscous systems: a face whose two cell centres coincide (the diffusive
//     face gradients divide by their distance). Message 3 naming both cells.
// Each then runs the generic selection of its entity kind.
#include "zone/zone.h"

success_t sys_mf_cell_funcs(zone_worker_t* w, zone_range_t range);
success_t sys_mf_face_funcs(zone_worker_t* w, zone_range_t range);
