#pragma once
// The structured storage as the storage of a zone of grid kind 1: the zone
// operations the structured layer installs (storage, metrics, extent), and
// what puts a block into a zone.
#include <cstdint>

struct zone_t;
struct str_grid_t;

// Installs the zone operations of grid kind 1 (zone/zone_structured.h).
void str_zone_install();

// The zone's counts from its structured storage: cells (interior, then
// ghost), nodes; structured faces live in the storage, not in the zone's
// face arrays (0 of those).
void str_zone_adopt_block(zone_t* zone);

// Boundary conditions of the six sides of the block, in the order low i,
// high i, low j, high j, low k, high k (registry indices, -1 for none): each
// ghost cell takes the condition of the side it closes.
void str_zone_set_sides(zone_t* zone, const std::int32_t bc[6]);
