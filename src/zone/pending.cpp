#include "zone/pending.h"

#include "core/parallel.h"

int zone_init() { return 1; }
void zone_free() {}

// With no zones yet, a pass only agrees the (successful) flag over the ranks.
int zone_worker_run(const char*, const char*, long, int designation, zone_task_f, void*)
{
  return mpi_and_reduce(designation, 1);
}

int zone_alloc_stack(zone_worker_t*, void*) { return 1; }
int zone_geom(zone_worker_t*, void*) { return 1; }
int zone_geom_span(zone_worker_t*, void*) { return 1; }
int zone_geom_2d_width(zone_worker_t*, void*) { return 1; }

int movement_prepare() { return 1; }
int movement_backup_nodes(zone_worker_t*, void*) { return 1; }
int movement_backup_cells(zone_worker_t*, void*) { return 1; }

int var_init() { return 1; }
void var_free() {}
int vertex_init() { return 1; }
void vertex_free() {}
