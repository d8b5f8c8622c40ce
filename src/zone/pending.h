#pragma once
// Zone, grid-motion and named-function services the spine calls before the
// zone modules are built. Each does nothing and succeeds until its module
// replaces it here.
#include "zone/zone.h"

using zone_task_f = int (*)(zone_worker_t* worker, void* arg);

int zone_init();
void zone_free();
int zone_worker_run(const char* task, const char* file, long line, int designation, zone_task_f fn, void* arg);
#define ZONE_WORKER_RUN(designation, fn, arg) zone_worker_run(#fn, __FILE__, __LINE__, (designation), (fn), (arg))

int zone_alloc_stack(zone_worker_t* worker, void* arg);
int zone_geom(zone_worker_t* worker, void* arg);
int zone_geom_span(zone_worker_t* worker, void* arg);
int zone_geom_2d_width(zone_worker_t* worker, void* arg);

int movement_prepare();
int movement_backup_nodes(zone_worker_t* worker, void* arg);
int movement_backup_cells(zone_worker_t* worker, void* arg);

int var_init();
void var_free();
int vertex_init();
void vertex_free();
