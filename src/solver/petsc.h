#pragma once
// The layer over PETSc: its start and end on the solver ranks, the linear
// system of one PETSc sub-system (a preallocated matrix, its two vectors and
// a Krylov solver), solves, assembly, mapped local arrays, debug dumps,
// memory queries and the value family the assembly kernels fill systems with.
//
// Every operation returns PETSc's error code (0 for success) except the
// mapped-array operations (no result) and the memory queries (a number). A
// caller that receives a nonzero code reports it with petsc_report_error
// (message 43 with PETSc's texts) and fails its step. Creation, destruction,
// assembly, solves, norms, zeroing and dumps are collective over the rank's
// designation: every object lives on PETSC_COMM_WORLD, which petsc_init sets
// to the designation's communicator.
//
// Settings given to every sub-system (PETSc options from the "--petsc" lines
// override all of them: the matrix reads the options without a prefix, the
// solver under the sub-system's prefix):
//
//                       block (petsc_alloc_block)    scalar (petsc_alloc_scalar)
//   matrix              "baij", block size bs        "aij"
//   rows (local/global) n*bs / N*bs                  n / N
//   Krylov method       fgmres                       fgmres
//   preconditioner      asm (ilu on the blocks)      asm
//   rtol / atol / dtol  0.01 / 1e-14 / 1e5           0.001 / 1e-14 / 1e5
//   iterations          30                           30
//
// The matrix is preallocated from exact per-row counts (distinct column
// blocks in the diagonal and the off-diagonal part), so assembly never
// allocates; insert a row's blocks once per column (petsc_block_row_t sums
// the contributions of one column first).
#include <petscksp.h>
#include <petscmat.h>
#include <petscvec.h>

#include <cstdint>
#include <source_location>
#include <vector>

// On ranks of the finite-volume or finite-element group: PETSc's world
// becomes the rank's group and PETSc starts with the given arguments
// (argument 0 is the program name), read as PETSc's own command line. Other
// ranks do nothing. The arguments are copied. From then on a failed PETSc
// call prints PETSc's trace once per communicator and hands its code back on
// every rank (PETSc's own handler would end the other ranks), unless the
// options choose a handler ("-on_error_abort", "-on_error_attach_debugger",
// "-on_error_emacs"). Returns 0, or PETSc's error code.
int petsc_init(int argc, char** argv);

// Ends PETSc when it was started here. Returns 0, or PETSc's error code.
int petsc_finalize();

// 1 once petsc_init has started PETSc on this rank.
int petsc_started();

// Message 43 on this rank for a nonzero PETSc code: the caller's file and
// line, PETSc's text for the code and its specific message. Returns 0 (the
// failed flag) so that a caller can `return petsc_report_error(rc);`.
int petsc_report_error(PetscErrorCode code, const std::source_location& where = std::source_location::current());

// Create and release one sub-system. in_rank / out_rank: per local (block)
// row the count of column blocks in the diagonal / off-diagonal part; the
// scalar form requires in_rank[i] >= 1 and out_rank[i] >= 0 (an internal
// error otherwise). Objects created before a failing step stay in the
// caller's handles.
PetscErrorCode petsc_alloc_block(Mat* A, KSP* ksp, Vec* b, Vec* x, PetscInt n, PetscInt N, PetscInt bs,
                                 const PetscInt* in_rank, const PetscInt* out_rank, const char* prefix);
PetscErrorCode petsc_alloc_scalar(Mat* A, KSP* ksp, Vec* b, Vec* x, PetscInt n, PetscInt N, const PetscInt* in_rank,
                                  const PetscInt* out_rank, const char* prefix);
// New tolerances of a made solver (relative, absolute, iteration limit),
// then the options under its prefix again, which still decide.
PetscErrorCode petsc_set_tolerances(KSP ksp, double rtol, double atol, int max_iterations);
// Destroys the solver, x, b and the matrix, in that order; the handles become null.
PetscErrorCode petsc_dealloc(Mat* A, KSP* ksp, Vec* b, Vec* x);

// Solves A x = b from a zero initial guess; the final residual norm, the
// iteration count and PETSc's converged reason. Stopping at the iteration
// limit is no failure; after any other divergence (a breakdown, a non-finite
// residual, a failed preconditioner, the divergence tolerance) x is set to
// not-a-number everywhere and 0 is returned: the increment is non-physical,
// not a failed call. A failed PETSc call returns its code.
PetscErrorCode petsc_solve(Mat A, KSP ksp, Vec b, Vec x, double* rnorm, int* its, KSPConvergedReason* reason);

// The one-block correction of a block system's solution in the last m
// equations of its blocks (system/sys_uns_implicit.h says why a closed
// domain needs it): x := x + (delta in every block), delta 0 in the first
// bs - m equations and in the last m the solution of
//   (sum over all block rows and columns of A, its last m x m) delta
//       = sum over block rows of (b - A x), its last m,
// so that the residuals of each of those equations sum to zero over the
// whole system, as those of the exact solution do. Collective; bs + 1
// products with A. A solution or block sum that is not a number, or a
// singular block sum, leaves x as it is.
PetscErrorCode petsc_correct_block_totals(Mat A, Vec b, Vec x, std::uint32_t m);

// |A 1| / |A|, both in the maximum norm (0 for a zero matrix): how far the
// matrix is from annihilating a constant. A matrix of a conduction or Darcy
// operator whose every condition only gives a flux annihilates constants,
// and a time term of steps so long that it is below round-off of the rest
// leaves it singular to working precision. Collective; x gives the layout.
PetscErrorCode petsc_constant_response(Mat A, Vec x, double* ratio);

PetscErrorCode petsc_assemble_Mat(Mat A);
PetscErrorCode petsc_assemble_Vec(Vec v);
PetscErrorCode petsc_getarray(Vec v, double** array);
// On success *array becomes null; after a failure it is left as it was.
PetscErrorCode petsc_restorearray(Vec v, double** array);
PetscErrorCode petsc_vec_norm(Vec v, double* norm);
PetscErrorCode petsc_mat_zero(Mat A);
PetscErrorCode petsc_vec_zero(Vec v);
// Adds `count` blocks of the matrix's block size (row-major, one after the
// other) at block rows[k], columns cols[k] (MatSetValuesBlocked, ADD_VALUES).
PetscErrorCode petsc_add_blocks(Mat A, std::uint32_t count, const std::int32_t* rows, const std::int32_t* cols,
                                const double* blocks);
// Nonzeros the matrix had to allocate beyond its preallocation (0 when
// preallocated exactly).
PetscErrorCode petsc_mat_mallocs(Mat A, double* mallocs);

// Bytes PETSc uses in this process / allocated through PETSc's allocator; 0
// when PETSc reports an error.
double petsc_memory_usage();
double petsc_malloc_usage();

// Writes the object to the file, collectively: ASCII when DUMPPETSC_ASCII is
// set (also empty), else PETSc binary with its "<file>.info" (an existing
// file is replaced). The dump is written into a new folder "<file>.tmp" and
// renamed into place when complete, so a link planted under any of these
// names is never followed. Every step is checked; a failure is reported
// once, on the first rank: message 14 naming the folder when something
// other than a leftover of an earlier dump is in its place, else message 17
// naming the file. PETSc's code, the same on every rank.
PetscErrorCode petsc_dump_Mat(Mat A, const char* file);
PetscErrorCode petsc_dump_Vec(Vec v, const char* file);

// ---- value family --------------------------------------------------------------------------
// Rows, columns and vector indices are PETSc global indices (block indices
// for the block forms). Local; entries of other ranks' rows move at the next
// assembly.
PetscErrorCode petsc_mat_set_block(Mat A, PetscInt row, PetscInt col, const double* values);
PetscErrorCode petsc_mat_add_block(Mat A, PetscInt row, PetscInt col, const double* values);
PetscErrorCode petsc_mat_set_value(Mat A, PetscInt row, PetscInt col, double value);
PetscErrorCode petsc_mat_add_value(Mat A, PetscInt row, PetscInt col, double value);
PetscErrorCode petsc_vec_set_block(Vec v, PetscInt i, const double* values);
PetscErrorCode petsc_vec_add_block(Vec v, PetscInt i, const double* values);
PetscErrorCode petsc_vec_set_value(Vec v, PetscInt i, double value);
PetscErrorCode petsc_vec_add_value(Vec v, PetscInt i, double value);
// The n entries i*n .. i*n + n - 1 (this rank's entries only).
PetscErrorCode petsc_vec_get_block(Vec v, PetscInt i, PetscInt n, double* values);
PetscErrorCode petsc_vec_get_value(Vec v, PetscInt i, double* value);

// Mapped local arrays: block i (a PETSc local index) of width n.
inline void petsc_array_add_block(double* a, int i, int n, const double* values)
{
  for (int k = 0; k < n; ++k) a[static_cast<long>(i) * n + k] += values[k];
}
inline void petsc_array_set_block(double* a, int i, int n, const double* values)
{
  for (int k = 0; k < n; ++k) a[static_cast<long>(i) * n + k] = values[k];
}
inline void petsc_array_get_block(const double* a, int i, int n, double* values)
{
  for (int k = 0; k < n; ++k) values[k] = a[static_cast<long>(i) * n + k];
}
inline void petsc_array_add_block_5(double* a, int i, const double* values) { petsc_array_add_block(a, i, 5, values); }
inline void petsc_array_add_block_4(double* a, int i, const double* values) { petsc_array_add_block(a, i, 4, values); }
inline void petsc_array_set_block_5(double* a, int i, const double* values) { petsc_array_set_block(a, i, 5, values); }
inline void petsc_array_set_block_4(double* a, int i, const double* values) { petsc_array_set_block(a, i, 4, values); }
inline void petsc_array_get_block_5(const double* a, int i, double* values) { petsc_array_get_block(a, i, 5, values); }
inline void petsc_array_get_block_4(const double* a, int i, double* values) { petsc_array_get_block(a, i, 4, values); }
inline void petsc_array_add_value(double* a, int i, double value) { a[i] += value; }
inline void petsc_array_set_value(double* a, int i, double value) { a[i] = value; }
inline void petsc_array_get_value(const double* a, int i, double* value) { *value = a[i]; }

// One block row of a matrix, gathered before it is inserted: the blocks
// added for one column are summed (a neighbour reached through two faces
// gives one column), and insert() writes the whole row with one call. The
// row keeps its memory from row to row.
class petsc_block_row_t {
 public:
  explicit petsc_block_row_t(PetscInt bs) : bs_(bs) {}
  void begin(PetscInt row)
  {
    row_ = row;
    cols_.clear();
  }
  // Adds a bs x bs block (row-major) to column `col`.
  void add(PetscInt col, const double* block);
  std::size_t columns() const { return cols_.size(); }
  // MatSetValuesBlocked of the row with INSERT_VALUES.
  PetscErrorCode insert(Mat A);

 private:
  PetscInt bs_;
  PetscInt row_ = -1;
  std::vector<PetscInt> cols_;
  std::vector<double> blocks_;  // block of column k at k * bs * bs
  std::vector<double> values_;  // the row as MatSetValuesBlocked reads it
};
