#pragma once
// Node values of the multi-component system for the gradients from nodes
// and the diamond face gradient: r, p, T, u, v, w and the partial densities
// r_s (system/sys_mcg_slots.h), from the cells around each node with the
// inverse-distance weights w_c = 1 / |x_n - x_c| (the zone's stored node
// weights; a batch without those of the current geometry fails with
// message 0). Ghost cells of "2d" and "axis" boundaries never take part.
//
//   interior     weighted means of p, T, u, v, w and every r_s; r = sum r_s
//   slip         (an impermeable or symmetry ghost, no no-slip one) such a
//                ghost contributes its interior cell's p, T, r_s and velocity
//                with the normal component relative to the grid removed,
//                weighted by the distance to the ghost's own centre
//   no-slip      the fluid cells (no wall or symmetry ghosts) give the
//                weighted means of p, T and r_s; the velocity is the grid's.
//                Where the no-slip ghosts around the node prescribe a wall
//                temperature, T is the plain mean of theirs; where they
//                prescribe a composition, Y is the plain mean of theirs and
//                r = p / (R(Y) T), r_s = r Y_s. A prescription that no no-slip
//                ghost of the node carries (its bit came from another kind of
//                ghost) falls back to the fluid cells' means.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

success_t sys_mcg_node_interior(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mcg_node_slip(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// Every no-slip node: adiabatic, isothermic, with or without a prescribed
// composition.
success_t sys_mcg_node_noslip(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// The node selector: by the merged boundary bits of the node's cells.
zone_kernel_f sys_uns_compressible_fluid_mcg_packed_node_(zone_worker_t* w, std::uint32_t flags);
