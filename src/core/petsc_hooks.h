#pragma once
// The PETSc linear system of a system as the model layers reach it. PETSc
// lives in the solver layer, above the models; the solver layer installs
// these operations before any system creates its linear systems (the
// allocation pass), so a model fills, solves and reads its rows without
// depending on it. Before they are installed every call fails with
// message 12.
//
// All act on PETSc sub-system 0 of the system. Rows and columns are global
// block indices (the cells' petsc_global); a vector position is the cell's
// petsc_local times the block size.
#include <cstdint>
#include <span>

#include "core/kernel_forms.h"

struct system_t;

enum petsc_vector_e : int { PETSC_VECTOR_B = 0, PETSC_VECTOR_X = 1 };

struct petsc_hooks_t {
  // Operation slot 35 with block size bs (the context's system).
  success_t (*alloc_block)(zone_worker_t* w, std::uint32_t bs);
  // Operation slot 36.
  success_t (*dealloc)(zone_worker_t* w, zone_range_t range);
  // One block row: blocks[k] (bs x bs, row-major, bs the matrix's block
  // size) belongs to column cols[k]; blocks of a repeated column are summed
  // and the row is inserted once (insert mode). Message 43 on failure.
  success_t (*insert_row)(system_t* system, std::int32_t row, std::span<const std::int32_t> cols,
                          const double* blocks);
  // Clears every entry of the matrix, keeping its pattern (message 43 on failure).
  success_t (*zero_matrix)(system_t* system);
  // Adds count blocks (add mode): blocks + k bs^2 (bs x bs, row-major) to
  // block row rows[k], column cols[k]. Message 43 on failure.
  success_t (*add_blocks)(system_t* system, std::uint32_t count, const std::int32_t* rows, const std::int32_t* cols,
                          const double* blocks);
  // Maps / gives back the local array of b or x (message 43 on failure).
  success_t (*map_vector)(system_t* system, petsc_vector_e which, double** array);
  success_t (*unmap_vector)(system_t* system, petsc_vector_e which, double** array);
  // Assembly, optional dumps, Krylov solve and statistics of the system, collective.
  success_t (*solve)(zone_worker_t* w, system_t* system);
};

void petsc_hooks_install(const petsc_hooks_t& hooks);
const petsc_hooks_t& petsc_hooks();
// 1 once the solver layer installed the operations.
int petsc_hooks_installed();

// The scalar node rows of the finite-element systems: one PETSc sub-system
// per equation, one row per owned node. Rows and columns are global node
// rows (fe_global_row); a negative column is skipped. Values are added
// (PETSc's ADD mode). A vector position is the node's fe_owned_row. Each
// returns 1, or 0 after message 43. Before the solver layer installs them
// every call fails with message 12.
struct petsc_fe_hooks_t {
  success_t (*add_values)(system_t* system, int sub, int nrows, const std::int32_t* rows, int ncols,
                          const std::int32_t* cols, const double* values);
  success_t (*add_rhs)(system_t* system, int sub, int nrows, const std::int32_t* rows, const double* values);
  success_t (*map_solution)(system_t* system, int sub, double** array);
  success_t (*unmap_solution)(system_t* system, int sub, double** array);
};

void petsc_fe_hooks_install(const petsc_fe_hooks_t& hooks);
const petsc_fe_hooks_t& petsc_fe_hooks();
