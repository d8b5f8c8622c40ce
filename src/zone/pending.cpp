#include "zone/pending.h"

int movement_prepare() { return 1; }
int movement_backup_nodes(zone_worker_t*) { return 1; }
int movement_backup_cells(zone_worker_t*) { return 1; }
