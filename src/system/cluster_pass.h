#pragma once
// Cluster passes: a callback run once per cluster of the rank's designation
// with a filled context, its results ANDed and agreed over the designation,
// and the callbacks that live with the cluster registry.
#include <cstddef>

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

// The free-stream pairs of a boundary condition's parameters (speed, Mach
// number, the angles, p, T, u, v, w, "-trb.intensity", "-trb.mt", the
// reference pressure and "-trb.dnu"): a value the condition gives is taken
// into `merged` (a copy of the free stream);
// every other value of the condition is set from the free stream (its given
// flag stays clear).
void cluster_bc_merge_freestream(bc_param_t* merged, bc_param_t* condition);

// A free-stream state of a cluster or a boundary condition, as the systems'
// free-stream operations write it: one double per stack slot (element k is
// slot k). A record of a cluster's `bc_states` holds two of them, first and
// second; the cluster's `freestream` is one such pair.
inline constexpr std::size_t CLUSTER_STATE_DOUBLES = ZONE_CELL_PACK_SLOTS;

// Callbacks of a cluster pass. Each one calls a hook of every system of the
// context's designation, in order, with the system as the context's current
// one (a system without the hook is skipped), and ANDs the results.
//
// The states of every boundary condition: `bc_states` becomes one zeroed
// record per condition (message 6 and 0 when memory runs out); for
// condition i its parameters are merged with a copy P of the free stream
// (cluster_bc_merge_freestream; with the multi-component gas also the
// composition, the condition's own when it gives one, else the mixture's),
// every system's free-stream operation turns P into the two states of record
// i (own 0), and the twelve derived doubles of P (c, q, mu and the three
// directions) go back into the condition.
success_t cluster_bc_init_states(zone_worker_t* w);
// The cluster's own free-stream pair from the free stream (own 1), then the
// run's equation of state takes its reference values from the free stream,
// and then every system's completion hook (complete_state, reference 1)
// stores what it derives from the bound equation of state.
success_t cluster_initialize_freestream(zone_worker_t* w);
// Every system's cluster set-up hook.
success_t cluster_initialize_systems(zone_worker_t* w);
// The pressure of every outlet condition (type 11) into the pressure slot of
// the first state of its record; 1.
success_t cluster_bc_copy_type11_value(zone_worker_t* w);

// The wall distance of the designation's single cluster: message 46 and 0
// when the rank's designation holds more than one cluster.
int cluster_exact_wall_distance();
