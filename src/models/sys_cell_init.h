#pragma once
// The cell initialisations of the flow systems, from the cluster's free
// stream or from the initialisation domains ("--domain"), for any conserved
// set. A system describes where its conserved values stand in a state record
// (the records its state hook writes, element k at cell slot k) and how a
// cell's current values complete a domain state built for a loaded solution.
//
//   free stream   every cell of the range takes the free-stream record's
//                 conserved values;
//   domains       every domain whose box holds the cell centre and that names
//                 an initial state, in registry order (a later one wins):
//                 every system of the designation turns the state into its
//                 part of a record, and the cell takes the record's conserved
//                 values; a failing state hook fails the cell (0);
//   levels        the unsteady forms copy the conserved values into both
//                 earlier time levels: every cell of the range from the free
//                 stream; from the domains every cell of a fresh start, but
//                 after a restart load only the cells a domain rewrote (the
//                 loaded levels of the others are kept).
#include <cstdint>

#include "zone/zone.h"

struct sys_cell_init_layout_t {
  // The slot of the first conserved value in a state record.
  std::uint32_t record_slot;
  // The cell's values in the order of the physics hooks (gas/eos.h:
  // PHYS_VALUE_R .. PHYS_VALUE_RE, then the partial densities from
  // PHYS_VALUE_SPECIES), into values[k] (room for PHYS_VALUE_SPECIES + 100).
  void (*cell_values)(const zone_worker_t* w, std::uint32_t c, double* values);
};

// The record a domain's state gives to cell c: the state completed, where
// built for a loaded solution, from the cell's current values; then every
// system's state operation of the designation, in order, into first and
// second (one double per cell slot). 0 when one of them fails.
struct init_registry_t;
success_t sys_cell_domain_state(zone_worker_t* w, const init_registry_t* init, std::uint32_t c,
                                const sys_cell_init_layout_t& layout, double* first, double* second);

// Whether the domains reach cell c: every cell on a fresh start; with a
// loaded solution only the cells that hold a loaded state, not the boundary
// ghosts (their state comes from their boundary condition).
bool sys_cell_domain_reaches(const zone_worker_t* w, std::uint32_t c);

success_t sys_cell_init_freestream(zone_worker_t* w, zone_range_t range, bool levels,
                                   const sys_cell_init_layout_t& layout);
success_t sys_cell_init_domain(zone_worker_t* w, zone_range_t range, bool levels,
                               const sys_cell_init_layout_t& layout);
