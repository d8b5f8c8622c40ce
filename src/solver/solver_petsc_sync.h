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

inline constexpr std::uint32_t UNS_PETSC_NONE = 0xFFFFFFFFu;

int solver_finite_volume_petsc_sync();
