#pragma once
// Node values of the mean flow (r, p, T, u, v, w in node slots ZONE_NODE_R
// to ZONE_NODE_W) for the gradients from nodes: inverse-distance means
// (w = 1 / |x_n - x_c|, the zone's stored node weights) of the cells around
// the node, two-dimensional side and axis ghosts left out, with the wall
// conditions imposed:
//   interior: the weighted means of r, p, u, v, w; T = T(r, p);
//   no-slip adiabatic: p and T from the cells that are no wall or symmetry
//     ghosts, the velocity of the grid, r = r(p, T);
//   no-slip isothermal: the same with T the mean wall temperature of the
//     isothermal no-slip ghosts around the node; a node without one takes
//     the weighted mean T of its other cells;
//   slip (impermeable or symmetry): a wall ghost contributes its interior
//     cell's state with the velocity's normal component (relative to the
//     grid) removed.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

success_t sys_mf_node_interior(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// The interior kind for nodes without side or axis ghosts among their cells.
success_t sys_mf_node_interior_all_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_node_noslip_adiabatic(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_node_noslip_isothermal(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mf_node_slip(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// The node selector: by the merged boundary bits of the node's cells (an
// interior node without side or axis ghosts reads no flag words).
zone_kernel_f sys_uns_compressible_fluid_mean_flow_node_pack_(zone_worker_t* w, std::uint32_t flags);
