#pragma once
// Typed views of a zone's stack for the kernels, and the batch lists of the
// kernel-array sets.
//
// A kernel takes its views once per batch, at its top, and loops over plain
// restrict pointers:
//
//   const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
//   const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS);
//   const zone_face_geometry_t g = zone_face_geometry(w->zone);
//   for (std::uint32_t f = first; f < first + count; ++f) { ... q.of(c0)[k] ... g.of(f)[ZONE_FACE_NX] ... }
//
// A system's variable set is one block, n doubles per cell (n = number of
// equations), the variables of a cell adjacent: the order of PETSc's blocked
// vectors, so an implicit solve wraps the own cells' part without a copy.
#include <cstddef>

#include "core/system_list.h"
#include "zone/zone.h"

// The variable sets of a finite-volume system, by their position t0..t7 in
// the kernel-array set: the kernel order. The system record holds the same
// sets in its own order (`system_set_e`, core/system_list.h), where the
// increment and the Jacobi set change places; `zone_set_in_record` maps one
// onto the other.
enum zone_set_e : int {
  ZONE_SET_Q = 0,       // conserved state
  ZONE_SET_RHS = 1,     // right-hand side
  ZONE_SET_LINRES = 2,  // linear residual
  ZONE_SET_DQ = 3,      // increment
  ZONE_SET_JACOBI = 4,  // the neighbours' increments the sweeps read: the increment itself unless separate
  ZONE_SET_RKN = 5,     // Runge-Kutta start state
  ZONE_SET_DT0 = 6,     // state at the last physical time level
  ZONE_SET_DT1 = 7,     // state one physical time level earlier
};
inline constexpr int ZONE_FV_SETS = 8;

// The position in the system record of a set of the kernel order.
constexpr system_set_e zone_set_in_record(zone_set_e set)
{
  switch (set) {
    case ZONE_SET_Q: return SYSTEM_SET_Q;
    case ZONE_SET_RHS: return SYSTEM_SET_RHS;
    case ZONE_SET_LINRES: return SYSTEM_SET_LINRES;
    case ZONE_SET_DQ: return SYSTEM_SET_DQ;
    case ZONE_SET_JACOBI: return SYSTEM_SET_JACOBI;
    case ZONE_SET_RKN: return SYSTEM_SET_RKN;
    case ZONE_SET_DT0: return SYSTEM_SET_DT0;
    case ZONE_SET_DT1: return SYSTEM_SET_DT1;
  }
  return SYSTEM_SET_Q;
}

// Copies the system record's set numbers into a zone's kernel-array set of
// the system, each into its place of the kernel order.
void zone_copy_set_numbers(kernel_array_set_t* set, const system_t* system);

// The node sets of a finite-element system: where system_t::sets names
// their first node slot (one slot per equation)...
enum system_node_set_e : int {
  SYSTEM_NODE_SET_FIXED = 9,  // fixed-value marker (1.0: the value is imposed)
  SYSTEM_NODE_SET_Q = 10,     // solution
  SYSTEM_NODE_SET_RHS = 11,   // right-hand side of the node sweeps
  SYSTEM_NODE_SET_RESIDUAL = 12,
  SYSTEM_NODE_SET_LINRES = 13,
  SYSTEM_NODE_SET_JACOBI = 14,  // Jacobi copy of the increment (the increment itself unless separate)
  SYSTEM_NODE_SET_DQ = 15,      // increment
  SYSTEM_NODE_SET_QN = 16,      // solution at the start of the physical step
  SYSTEM_NODE_SET_AUX = 17,
};
// ... and their positions in the kernel-array set.
enum zone_node_set_e : int {
  ZONE_NODE_SET_Q = 9,
  ZONE_NODE_SET_RHS = 10,
  ZONE_NODE_SET_RESIDUAL = 11,
  ZONE_NODE_SET_LINRES = 12,
  ZONE_NODE_SET_DQ = 13,
  ZONE_NODE_SET_JACOBI = 14,
  ZONE_NODE_SET_QN = 15,
  ZONE_NODE_SET_FIXED = 16,
  ZONE_NODE_SET_AUX = 17,
};

// Equation e of a node set of the context's system in its zone: an empty
// field when the system has no such set.
zone_field_t zone_node_field(const zone_worker_t* worker, zone_node_set_e set, std::uint32_t e = 0);
zone_field_t zone_node_field_of(const zone_t* zone, const kernel_array_set_t* kernels, zone_node_set_e set,
                                std::uint32_t e = 0);

// A variable set: n doubles per cell.
struct zone_set_view_t {
  double* __restrict__ data;
  std::uint32_t n;
  double* of(std::uint32_t cell) const { return data + static_cast<std::size_t>(cell) * n; }
  explicit operator bool() const { return data != nullptr; }
};

// The set of the context's system in the context's zone; empty (data null)
// when the system has no such set or its slots are not one block.
zone_set_view_t zone_set_view(const zone_worker_t* worker, zone_set_e set);
zone_set_view_t zone_set_view_of(const zone_t* zone, const kernel_array_set_t* kernels, std::uint32_t neq,
                                 zone_set_e set);

// Cell geometry: per cell the slots ZONE_CELL_X .. ZONE_CELL_DT_FACTOR side by side.
struct zone_cell_geometry_t {
  const double* __restrict__ data;
  std::uint32_t width;
  const double* of(std::uint32_t cell) const { return data + static_cast<std::size_t>(cell) * width; }
};
// Face geometry: per face the slots ZONE_FACE_X .. ZONE_FACE_AREA_WEIGHT side
// by side, so the unit normal and the area of a face share a cache line.
struct zone_face_geometry_t {
  const double* __restrict__ data;
  std::uint32_t width;
  const double* of(std::uint32_t face) const { return data + static_cast<std::size_t>(face) * width; }
};
zone_cell_geometry_t zone_cell_geometry(const zone_t* zone);
zone_face_geometry_t zone_face_geometry(const zone_t* zone);

// The block that holds a slot's storage (null when the slot has none).
const zone_block_t* zone_block_of(const zone_t* zone, const zone_field_t& field);

// Bytes of the stack's storage per cell of the zone: blocks, face and flag
// arrays, batch lists, grid records, lists and list offsets, and node
// weights, divided by the cell count.
double zone_bytes_per_cell(const zone_t* zone);

// Batch lists. Append extends the last batch when the entity continues it
// with the same kernel and the same `windowed` (zone_batch_t); the no-op
// kernel `system_fptr_dummy_f` is never stored. Fill sets a whole range to
// one kernel. Both report message 6 and return 0 when memory runs out.
success_t zone_batch_append(zone_batch_list_t* list, zone_kernel_f kernel, std::uint32_t entity,
                            bool windowed = false);
success_t zone_batch_fill(zone_batch_list_t* list, zone_kernel_f kernel, std::uint32_t first, std::uint32_t count,
                          bool windowed = false);
void zone_batch_clear(zone_batch_list_t* list);
void zone_batch_release(zone_batch_list_t* list);
// The kernel of one entity in a role (the no-op when no batch holds it).
zone_kernel_f zone_batch_kernel_of(const zone_batch_list_t* list, std::uint32_t entity);
// Entities covered by the batches of a list.
std::uint64_t zone_batch_entities(const zone_batch_list_t* list);
