#pragma once
// PETSc numbering of the finite-volume unknowns: one block row per own cell
// of the rank's zones, numbered zone by zone and rank by rank, and the exact
// preallocation counts of every row.
//
// solver_finite_volume_petsc_sync fills g_solver.solver[PARALLEL_SOLVER_FV]
// .petsc (N global rows, n local rows, and per local row the number of
// distinct column blocks on this rank, the row's own block included, and on
// other ranks: a neighbour reached through several faces is one block; a
// boundary ghost is none) and every cell's petsc_local / petsc_global
// (own cells: local index and rank offset + local index; halo and ghost
// cells: UNS_PETSC_NONE). The halo copies of the global numbers come from
// the owners afterwards with the PETSc-index exchange
// (solver_exchange_petsc_idx_global over EXCHANGE_MAP_CELLS).
//
// Call it once at set-up of a PETSc time march, on the finite-volume ranks,
// before the systems create their PETSc objects. Collective; the agreed flag
// (message 42 on every rank when a collective failed, 6 when memory ran out).
#include <cstdint>

#include "core/status.h"

inline constexpr std::uint32_t UNS_PETSC_NONE = 0xFFFFFFFFu;

success_t solver_finite_volume_petsc_sync();

// Node ownership of the finite-element zones. Every node of a cluster (key:
// the cluster's node offset plus the node's number in the cluster) gets
// exactly one owner: among the copies that may be owned (UNS_NODE_COMPLETE)
// and touch an own cell, the one of the lowest rank, and on that rank of the
// first zone in zone order. That copy gets UNS_NODE_OWNED; every copy gets
// the owner's rank, zone and node index, and the owner's fe_global_row.
// Nothing to do without finite-element systems. Collective over the rank's
// designation; the agreed flag. Nodes left without an owner: message 2 for
// the first 24 of them (designated master) and 0.
int solver_finite_elements_node_owners();

// PETSc numbering of the finite-element unknowns (PETSc marches only): the
// owners above, then one row per owned node (fe_owned_row, fe_global_row =
// rank offset + local row), every node its running number on the rank
// (fe_index), the copies the owner's global row, and every cluster part its
// smallest and largest owned node number. Fills N (nodes of all clusters)
// and n (owned nodes) of g_solver.solver[PARALLEL_SOLVER_FE].petsc.
// Collective; the agreed flag.
int solver_finite_elements_petsc_sync();
// The same numbering whatever the march (the grid movement always solves with PETSc).
int solver_finite_elements_number_rows();
