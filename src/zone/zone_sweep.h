#pragma once
// Sweeps: the loops of a zone task over one kind of entity of the task's zone
// (a cell group, the interior cells, the interior and halo cells, all cells,
// the nodes, the faces, or no entity at all). For every system of the task's
// designation, and inside that for every slot of the list, a sweep calls
//
// - a numbered system operation once per range of the domain (the whole
//   domain, or each run of a cell group in its direction); the operation
//   loops over the range itself, or
// - the kernels the system chose for the entities, once per batch of
//   consecutive entities sharing a kernel; the kernel loops over its batch.
//
// So the indirect calls of a sweep are per system, slot and batch, never per
// entity, and a role whose kernel does nothing has no batch and costs
// nothing. Systems are looped outside the entities: a kernel or operation
// must not depend on the order in which another system visits its entities.
// Each sweep returns the product of every result it collected and makes
// every call even after a failure. The file and line are the caller's: the
// first failing call of a sweep records them in the failure trace
// (core/status.h) with the sweep and the slot it called.
#include <cstdint>
#include <initializer_list>
#include <span>

#include "zone/zone.h"

using zone_slots_t = std::initializer_list<int>;

// Domains of a zone.
std::uint32_t zone_interior_cells(const zone_t* zone);  // own cells
std::uint32_t zone_interior_halo_cells(const zone_t* zone);  // own and halo cells

// Sets the context's system and its kernel-array set in the current zone.
void zone_sweep_set_system(zone_worker_t* worker, system_t* system);

// System operation slots, for every system of the designation.
success_t zone_sweep_systems_by_system_allcells(const char* file, long line, zone_worker_t* worker,
                                                std::uint32_t group, zone_slots_t slots);
success_t zone_sweep_systems_by_system_allcells_nonvariadic(const char* file, long line, zone_worker_t* worker,
                                                            std::uint32_t group, std::uint32_t nslots, int slot);
success_t zone_sweep_interior_cells(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
// One step of a chain of system operations over cells (zone_sweep_cells_in_windows).
struct zone_cell_step_t {
  int slot;             // the operation
  int* flag;            // takes the product of the operation's results
  bool checks = false;  // a check: the steps after it in a window run while every check so far passed
};
// The steps one after the other over windows of `window` consecutive cells
// of the group's runs, for the one system of the designation: a window's
// later steps read what its earlier steps wrote while it is still in the
// cache. Each operation must compute a cell from that cell's own values
// alone and keep any sums in cell order, so that a step over the whole group
// in windows gives what one call over each run gives. The steps after a
// check run in a window only while the checks of every window so far passed:
// where a check fails, the windows before the failing one took them and the
// others did not (the caller must take the cells they write as neither the
// old nor the new values). The checks themselves run over every window, so
// they report every cell a whole pass reports. Returns the product of all
// the steps' results.
success_t zone_sweep_cells_in_windows(const char* file, long line, zone_worker_t* worker, std::uint32_t group,
                                      std::span<const zone_cell_step_t> steps, std::uint32_t window);
success_t zone_sweep_interior_halo_cells(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
success_t zone_sweep_all_cells(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
success_t zone_sweep_cells_by_system(const char* file, long line, zone_worker_t* worker, const int* mask,
                                     zone_slots_t slots);
success_t zone_sweep_nodes(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
success_t zone_sweep_faces(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
// The faces an own cell reads: every face but the interior faces between
// two halo cells, whose fluxes would only reach halo cells.
success_t zone_sweep_own_faces(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
success_t zone_sweep_systems(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);

// Kernel roles of the entity kind, for every system of the designation.
success_t zone_sweep_cell_kernels(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
// The batches of the roles clipped to the cells of a cell group's runs.
success_t zone_sweep_group_cell_kernels(const char* file, long line, zone_worker_t* worker, std::uint32_t group,
                                        zone_slots_t slots);
success_t zone_sweep_node_kernels(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
success_t zone_sweep_face_kernels(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);
// The batches of the roles clipped to the faces an own cell reads.
success_t zone_sweep_own_face_kernels(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);

// The pack's four roles of the plan's system in the plan's windows
// (zone/zone_pack_windows.h).
struct zone_pack_windows_t;
// With `timestep` the own cells also take the system's FPTR_SYSTEM_CELL_DT,
// each run of the plan's timestep_runs before its call (the runs must not be
// empty).
// With `faces` the system's FPTR_SYSTEM_FACE_RHS also takes the plan's face
// runs of the windows (the plan's face_runs), each before its call, and its
// FPTR_SYSTEM_CELL_INIT_RHS clears the right-hand sides (rhs_clear_runs),
// each run before its call and the face runs due there.
success_t zone_sweep_pack_windows(const char* file, long line, zone_worker_t* worker, const zone_pack_windows_t* plan,
                                  bool timestep, bool faces);
// The plan system's FPTR_SYSTEM_FACE_RHS on the plan's faces that wait for
// the halos' packed values (faces_after), in face order.
success_t zone_sweep_faces_after_pack(const char* file, long line, zone_worker_t* worker,
                                      const zone_pack_windows_t* plan);

// Operation slots of the context's current system only.
success_t zone_sweep_faces_of_system(const char* file, long line, zone_worker_t* worker, int slot);
success_t zone_sweep_group_of_system(const char* file, long line, zone_worker_t* worker, std::uint32_t group,
                                     zone_slots_t slots);
success_t zone_sweep_nodes_of_system(const char* file, long line, zone_worker_t* worker, zone_slots_t slots);

// One task function per entity, without a system loop: the set-up hooks
// (flag builders and the like), which read the entity from the context.
success_t zone_sweep_all_cells_fn(const char* file, long line, zone_worker_t* worker, zone_task_f fn);
success_t zone_sweep_interior_cells_fn(const char* file, long line, zone_worker_t* worker, zone_task_f fn);
success_t zone_sweep_nodes_fn(const char* file, long line, zone_worker_t* worker, zone_task_f fn);
success_t zone_sweep_faces_fn(const char* file, long line, zone_worker_t* worker, zone_task_f fn);
// One kernel over whole domains, without a system loop.
success_t zone_sweep_all_cells_kernel(const char* file, long line, zone_worker_t* worker, zone_kernel_f kernel);
success_t zone_sweep_faces_kernel(const char* file, long line, zone_worker_t* worker, zone_kernel_f kernel);
// Each function once per system, after the system is set.
success_t zone_sweep_systems_fn(const char* file, long line, zone_worker_t* worker,
                                std::initializer_list<zone_task_f> fns);

#define ZONE_SWEEP(sweep, worker, ...) sweep(__FILE__, __LINE__, (worker), __VA_ARGS__)
