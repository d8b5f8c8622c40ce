#pragma once
// Small dense solves A x = b by Gaussian elimination, for the point-implicit
// cell updates (5x5, 4x4 and n x n blocks) and the chemical-equilibrium
// iterations (full pivoting with a singularity test).
//
// Matrices are row-major (element (i, j) at i*n + j) and owned by the caller;
// every routine overwrites its matrix and right-hand side, so callers pass
// scratch copies. Only numutil_solve_full_pivot detects a singular matrix; the
// others answer a zero pivot with non-finite values. Nothing here allocates
// on the heap for the block sizes of the cell kernels.
#include <cstdint>

// x = A^-1 b without pivoting; A and b keep their eliminated values.
void numutil_solve_5x5(double* x, double* A, double* b);
void numutil_solve_4x4(double* x, double* A, double* b);

// b becomes the solution; no pivoting. n = 0 does nothing.
void numutil_solve_nxn(std::uint32_t n, double* A, double* b);

// b becomes the solution; the pivot of each column is its largest entry on
// or below the diagonal (the earlier row on a tie).
void numutil_solve_partial_pivot(std::uint32_t n, double* A, double* b);

// b becomes the solution, in the given order of the variables; the pivot is
// the largest entry of the remaining block.
void numutil_solve_full_pivot_inplace(std::uint32_t n, double* A, double* b);

// Full pivoting with a singularity test: returns 1 with the solution in x, or
// 0, with x untouched, when a pivot is below DBL_MIN in magnitude or not a
// number, or when the solution is not finite (NaN or overflow in the input).
// n < 1 returns 1 and touches nothing.
int numutil_solve_full_pivot(std::int64_t n, double* x, double* A, double* b);

// A factor kept for many right-hand sides (the diagonal blocks of a stage's
// implicit operator, factored once and solved at every sweep).
// numutil_lu_factor overwrites A with L (unit diagonal, below) and U (on and
// above) of P A = L U, pivoting on the largest entry on or below the
// diagonal of each column (the earlier row on a tie); piv[k] is the row
// exchanged with row k at step k, and a whole row moves, its multipliers
// included. numutil_lu_solve then turns b into the solution: all exchanges
// first, then the two triangular solves.
void numutil_lu_factor(std::uint32_t n, double* A, int* piv);
void numutil_lu_solve(std::uint32_t n, const double* A, const int* piv, double* b);
