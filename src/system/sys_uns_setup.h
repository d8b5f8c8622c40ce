#pragma once
// Set-up zone tasks of the unstructured systems: the flag words, the kernel
// choice of every system, the node weights and the cell sweep groups of a
// zone.
#include <cstdint>

#include "core/march.h"
#include "zone/zone.h"

// Flag words of cells, nodes and faces (the cluster's hooks when it has
// them), then slots 4, 5 and 6 of every system of the pass's designation,
// then the node weights where they are read, then the cell sweep groups. Run it as one pass over every rank
// (PARALLEL_ALL) so every system has its batches in every zone; a refused
// kernel choice fails it on every rank.
success_t zone_initialize_flags_and_funcs(zone_worker_t* w);

// The zone's node weights (zone/zone_node_weights.h) for its current
// geometry, where a finite-volume system of the pass's designation has node
// packs that read them: after the kernel choice and after every change of
// the geometry. Message 6 when memory runs out.
success_t sys_uns_node_weights_setup(zone_worker_t* w);

// Rebuilds the zone's cell groups: max(1, sweeps) groups, even ones visiting
// the runs of own cells without CELL_FLAG_BOUNDARY upwards, odd ones the same
// runs in reverse order downwards. Group 0 always exists, because every
// ordinary cell task sweeps it. Message 6 when memory runs out.
success_t sys_uns_cell_sweep_groups(zone_worker_t* w);
