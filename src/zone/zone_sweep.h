#pragma once
// Sweeps: the loops over one kind of entity of the task's zone that call,
// for every entity and every system of the task's designation, numbered
// system operations or the entity's chosen kernels. Each returns the product
// of every result it collected and visits every entity even after a failure.
// The file and line only identify the caller.
#include <cstdint>
#include <initializer_list>

#include "zone/zone.h"

using zone_slots_t = std::initializer_list<int>;

// Domains of a zone.
std::uint32_t zone_interior_cells(const zone_t* zone);  // own cells
std::uint32_t zone_interior_halo_cells(const zone_t* zone);  // own and halo cells

// Sets the context's system and its kernel-array set in the current zone.
void zone_sweep_set_system(zone_worker_t* worker, system_t* system);

// System operation slots, for every system of the designation.
int zone_sweep_systems_by_system_allcells(const char* file, long line, zone_worker_t* worker, std::uint32_t group,
                                          zone_slots_t slots);
int zone_sweep_systems_by_system_allcells_nonvariadic(const char* file, long line, zone_worker_t* worker,
                                                      std::uint32_t group, std::uint32_t nslots, int slot);
int zone_sweep_interior_cells(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
int zone_sweep_interior_halo_cells(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
int zone_sweep_all_cells(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
int zone_sweep_cells_by_system(const char* file, long line, zone_worker_t* worker, const int* mask,
                               zone_slots_t slots);
int zone_sweep_nodes(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
int zone_sweep_faces(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
int zone_sweep_systems(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);

// Kernel slots of the entity, for every system of the designation.
int zone_sweep_cell_kernels(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
int zone_sweep_group_cell_kernels(const char* file, long line, zone_worker_t* worker, std::uint32_t group,
                                  zone_slots_t slots);
int zone_sweep_node_kernels(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
int zone_sweep_face_kernels(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);

// Operation slots of the context's current system only.
int zone_sweep_faces_of_system(const char* file, long line, zone_worker_t* worker, int slot);
int zone_sweep_group_of_system(const char* file, long line, zone_worker_t* worker, std::uint32_t group,
                               zone_slots_t slots);
int zone_sweep_nodes_of_system(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);

// One function per entity, without a system loop.
int zone_sweep_all_cells_fn(const char* file, long line, zone_worker_t* worker, zone_kernel_f fn);
int zone_sweep_interior_cells_fn(const char* file, long line, zone_worker_t* worker, zone_kernel_f fn);
int zone_sweep_nodes_fn(const char* file, long line, zone_worker_t* worker, zone_kernel_f fn);
int zone_sweep_faces_fn(const char* file, long line, zone_worker_t* worker, zone_kernel_f fn);
// Each function once per system, after the system is set.
int zone_sweep_systems_fn(const char* file, long line, zone_worker_t* worker,
                          std::initializer_list<zone_kernel_f> fns);

#define ZONE_SWEEP(sweep, worker, ...) sweep(__FILE__, __LINE__, (worker), __VA_ARGS__)
