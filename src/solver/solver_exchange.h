#pragma once
// Halo exchange: copies per-entity values from the zones that own them into
// the halo copies of the other zones, over the ranks of the caller's
// designation.
//
// Maps. `solver_send_sync` builds, once per run, one map per kind that the
// designation lists (`solver_t::designations`, its first `ndesignations`
// entries: the finite-volume ranks list 0 and 1, the finite-element ranks 2):
//
//   EXCHANGE_MAP_CELLS            every halo cell of every zone
//   EXCHANGE_MAP_FACE_NEIGHBOURS  the halo cells that share a face with an own cell
//   EXCHANGE_MAP_NODES            every node the zone does not own
//
// It rebuilds the zones' exchange lists (zone/uns_exchange_list.h), merges
// them over the rank's zones, tells every owner what to send, and sizes the
// send and receive buffers for the widest exchange the designation's systems
// can ask for. Call it once after the zones are read and their storage is
// allocated, before the first exchange; a later call rebuilds everything.
//
// Exchanges. One exchange sends ONE message to each neighbour rank: all
// zones and all slots of the exchange packed together, entity by entity
// (the slots of an entity side by side), with non-blocking sends and
// receives. Ranks that share nothing send nothing; a halo whose owner is
// another zone of the same rank is copied in place. Only owned values are
// read and only halo values written, so an exchange is idempotent. Nothing
// is allocated per exchange.
//
// The exchange operations are cluster-pass callbacks (system/cluster_pass.h)
// whose user argument points to the map kind, e.g.
//
//   cluster_worker_run(__FILE__, __LINE__, g_designation, solver_exchange_q, solver_exchange_kind(EXCHANGE_MAP_CELLS));
//
// The pass agrees the flag over the designation. One call exchanges the
// values of all the rank's zones, so with several clusters the calls for
// all but the first cluster do nothing. solver_exchange_run calls one of
// them directly, with the flag agreed.
//
//   operation                          slots, in order
//   solver_exchange_q                  per system of the designation: its Q set
//   solver_exchange_packed             the designation's packed-state slots (send list 0 of
//                                      g_solver.exchange: gradients and limiters of the systems)
//   solver_exchange_dq_jacobi          per system: its Jacobi set (solver_exchange_sweep_set), the
//                                      increments the next sweep reads from the halo cells
//   solver_exchange_geometry           the cell volume; with a wall-distance method also the wall distance
//   solver_exchange_petsc_idx_global   the cells' global PETSc indices (cell records)
//   solver_exchange_node_q             per system with a node set: its node Q set
//   solver_exchange_node_dq_jacobi     per system with node sets: its node Jacobi increment set
//   solver_exchange_node_packed        the packed-state slots, read as node slots
//
// A system without the set is skipped. A slot without storage reads as 0 and
// is not written. Every operation is collective over the designation: all
// ranks call the same exchanges in the same order.
#include <cstdint>

#include "core/status.h"
#include "zone/zone.h"

enum : std::uint32_t {
  EXCHANGE_MAP_CELLS = 0,
  EXCHANGE_MAP_FACE_NEIGHBOURS = 1,
  EXCHANGE_MAP_NODES = 2,
  EXCHANGE_MAP_KINDS = 3,
};

// Builds the maps of the designation's kinds and the buffers. Collective;
// the agreed flag. On a failure every rank reports message 42.
int solver_send_sync();
// Releases the maps and the buffers.
void solver_exchange_free();

// The user argument of the exchange callbacks for map `kind`.
void* solver_exchange_kind(std::uint32_t kind);

success_t solver_exchange_q(zone_worker_t* w);
success_t solver_exchange_packed(zone_worker_t* w);
success_t solver_exchange_dq_jacobi(zone_worker_t* w);
success_t solver_exchange_geometry(zone_worker_t* w);
success_t solver_exchange_petsc_idx_global(zone_worker_t* w);
success_t solver_exchange_node_q(zone_worker_t* w);
success_t solver_exchange_node_dq_jacobi(zone_worker_t* w);
success_t solver_exchange_node_packed(zone_worker_t* w);

// The first cell slot of the set solver_exchange_dq_jacobi sends for a
// system: its Jacobi set, which the kernels read as ZONE_SET_JACOBI (the
// increment set itself unless "-implicit.jacobi" gives it slots of its own).
std::int32_t solver_exchange_sweep_set(const system_t* system);

// Runs one exchange callback outside a cluster pass over map `kind`; the
// flag agreed over the designation.
success_t solver_exchange_run(success_t (*exchange)(zone_worker_t*), std::uint32_t kind);
// The same exchange without the agreement: this rank's flag, which the
// caller agrees over the designation later (zone_worker_run_local).
success_t solver_exchange_run_local(success_t (*exchange)(zone_worker_t*), std::uint32_t kind);

// Single-slot primitives over map `kind`: a cell-storage slot, a
// node-storage slot, the cells' global PETSc index. Collective; agreed flag.
int solver_send_pack(std::uint32_t kind, std::uint32_t slot);
int solver_send_node_pack(std::uint32_t kind, std::uint32_t slot);
int solver_send_petsc_idx_global(std::uint32_t kind);

// What a built map holds on this rank, for tests and benchmarks.
struct solver_exchange_stats_t {
  int built;
  std::uint64_t received;    // halo entities this rank receives (own-rank copies included)
  std::uint64_t sent;        // owned entities it sends (own-rank copies included)
  std::uint32_t neighbours;  // other ranks it exchanges messages with
};
solver_exchange_stats_t solver_exchange_stats(std::uint32_t kind);
