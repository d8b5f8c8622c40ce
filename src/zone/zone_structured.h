#pragma once
// Zones of grid kind 1 (structured). Their storage and metrics live in the
// structured layer above the zones, which installs the operations here when
// the program registers its layers; until then, and for whatever a run
// cannot do with a structured zone, the calls below report message 12 and
// fail instead of passing the zone over.
#include "core/status.h"

struct zone_t;

struct zone_structured_ops_t {
  // Makes the zone's empty structured storage (zone->str); 1, or 0 after a message.
  int (*create)(zone_t* zone);
  // Releases it and clears zone->str.
  void (*release)(zone_t* zone);
  // The metrics of the storage from its node coordinates; 1, or 0 after a message.
  int (*geometry)(zone_t* zone);
  // The extent of the zone's nodes; 1, or 0 after a message.
  int (*bounds)(const zone_t* zone, double lo[3], double hi[3]);
};

void zone_structured_install(const zone_structured_ops_t& ops);

int zone_structured_create(zone_t* zone);
void zone_structured_release(zone_t* zone);
success_t zone_structured_geometry(zone_t* zone);
success_t zone_structured_bounds(const zone_t* zone, double lo[3], double hi[3]);

// Message 12 "unimplemented: <what> of structured zones" on this rank; 0.
int zone_structured_refuse(const char* what);
