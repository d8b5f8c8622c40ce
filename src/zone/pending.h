#pragma once
// Zone and grid-motion services the spine calls before the
// zone modules are built. Each does nothing and succeeds until its module
// replaces it here.
struct zone_worker_t;

int movement_prepare();
int movement_backup_nodes(zone_worker_t* worker);
int movement_backup_cells(zone_worker_t* worker);
