#pragma once
// The slots of the zone storage that every zone has, whatever systems run
// on it: the cell and face geometry and the nodes' grid motion. The
// persistent per-cell arrays (the stack, the solver's cell-slot table) and
// the kernels' per-entity scratch (the work-slot table) share one
// numbering; the node and face slots have their own. Each system names its
// own slots in a header of its own (system/sys_flow_slots.h for what every
// flow system shares, system/sys_mf_slots.h, sys_eqb_slots.h,
// sys_mcg_slots.h, sys_trb_slots.h, ablation/ablation_slots.h);
// tests/system/test_slot_map.cpp pins every block of them and checks that
// no two blocks of systems that can share a zone overlap.
#include <cstdint>

// ---- cell slots -----------------------------------------------------------------------------

enum : std::uint32_t {
  ZONE_CELL_X = 0,  // cell centroid x, y, z
  ZONE_CELL_Y = 1,
  ZONE_CELL_Z = 2,
  ZONE_CELL_VOLUME = 3,
  ZONE_CELL_WALL_DISTANCE = 4,
  ZONE_CELL_VOLUME_WEIGHT = 5,  // radius of the centroid in axisymmetric runs, else 1
  ZONE_CELL_DT_FACTOR = 6,      // local time step
};

// ---- face geometry slots --------------------------------------------------------------------

enum : std::uint32_t {
  ZONE_FACE_X = 0,  // face centroid
  ZONE_FACE_Y = 1,
  ZONE_FACE_Z = 2,
  ZONE_FACE_NX = 3,  // unit normal from the first cell to the second
  ZONE_FACE_NY = 4,
  ZONE_FACE_NZ = 5,
  ZONE_FACE_AREA = 6,
  ZONE_FACE_AREA_WEIGHT = 7,
};

// ---- node slots -----------------------------------------------------------------------------

enum : std::uint32_t {
  // The grid movement, x, y, z from each: the displacement increment, the
  // recession mask (1.0: the node does not move along that axis), the
  // displacement accumulated since the start, and the saved coordinates of
  // the node motion of moving clusters.
  ZONE_NODE_DISPLACEMENT_INCREMENT = 157,
  ZONE_NODE_RECESSION_MASK = 172,
  ZONE_NODE_DISPLACEMENT = 178,
  ZONE_NODE_BACKUP = 182,
};

static_assert(ZONE_CELL_DT_FACTOR == 6 && ZONE_FACE_AREA_WEIGHT == 7);
static_assert(ZONE_NODE_DISPLACEMENT_INCREMENT + 3 <= ZONE_NODE_RECESSION_MASK);
static_assert(ZONE_NODE_RECESSION_MASK + 3 <= ZONE_NODE_DISPLACEMENT && ZONE_NODE_DISPLACEMENT + 3 <= ZONE_NODE_BACKUP);
static_assert(ZONE_NODE_BACKUP + 3 == 185);
