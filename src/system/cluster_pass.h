#pragma once
// Cluster passes: a callback run once per cluster of the rank's designation
// with a filled context, its results ANDed and agreed over the designation,
// and the callbacks that live with the cluster registry.
#include "core/bc_param.h"
#include "zone/zone.h"

struct bc_t;

// Every cluster of the rank's own designation, in order, each with a fresh
// context (zeroed, then the designation, user value, cluster, system count
// of `designation`, and the run's equation of state and transport model).
// The flag is agreed over the designation whatever the callbacks return, so
// one failing rank fails the pass everywhere. The two names behave alike.
success_t cluster_worker_run(const char* file, long line, int designation, zone_task_f callback, void* user);
success_t cluster_worker_run_setup(const char* file, long line, int designation, zone_task_f callback, void* user);

// The twelve free-stream pairs of a boundary condition's parameters: a value
// the condition gives is taken into `merged` (a copy of the free stream);
// every other value of the condition is set from the free stream (its given
// flag stays clear).
void cluster_bc_merge_freestream(bc_param_t* merged, bc_param_t* condition);

// The wall distance of the designation's single cluster: message 46 and 0
// when the rank's designation holds more than one cluster.
int cluster_exact_wall_distance();
