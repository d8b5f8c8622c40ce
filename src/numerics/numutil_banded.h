#pragma once
// Crout factorisation with its substitutions and inverse, scalar tridiagonal
// and cyclic tridiagonal solvers, block-tridiagonal solvers and copies to and
// from 12-double row strides. Row-major n x n matrices owned by the caller,
// no pivoting and no singularity test: a singular matrix or block yields
// non-finite values.
#include <cstdint>

// A = L U. L keeps its lower triangle with the reciprocal of each pivot on its
// diagonal; U keeps its strictly upper triangle (its diagonal is an implicit
// 1). A is only read.
void numutil_crout_decompose(std::uint32_t n, const double* A, double* L, double* U);

// b becomes the solution of L U x = b.
void numutil_crout_substitute(std::uint32_t n, const double* L, const double* U, double* b);

// Each of the n columns of the n x n matrix B becomes the solution for it.
void numutil_crout_substitute_columns(std::uint32_t n, const double* L, const double* U, double* B);

// b becomes the solution of A x = b; A is unchanged.
void numutil_crout_solve(std::uint32_t n, const double* A, double* b);

// X = A^-1, column by column; A is unchanged.
void numutil_crout_inverse(std::uint32_t n, const double* A, double* X);

// Row i: a[i] x[i-1] + b[i] x[i] + c[i] x[i+1] = r[i]; r becomes x. The plain
// solver ignores a[0] and c[n-1] and overwrites b; the cyclic one couples row
// 0 to x[n-1] through a[0] and row n-1 to x[0] through c[n-1], and overwrites
// a, b and c.
void numutil_solve_tridiagonal(std::uint32_t n, const double* a, double* b, const double* c, double* r);
void numutil_solve_cyclic_tridiagonal(std::uint32_t n, double* a, double* b, double* c, double* r);

// nb block rows of bs x bs blocks (consecutive, row-major) and nb right-hand
// sides of bs doubles: rhs becomes the solution. Each diagonal block is
// overwritten with its row's reduced super-diagonal block (the last with the
// factors of its reduced diagonal block); sub and super are only read. The
// first factors each diagonal block by elimination, the second with
// numutil_crout_decompose.
void numutil_solve_block_tridiagonal(std::uint32_t nb, std::uint32_t bs, const double* sub, double* diag,
                                     const double* super, double* rhs);
void numutil_solve_block_tridiagonal_crout(std::uint32_t nb, std::uint32_t bs, const double* sub, double* diag,
                                           const double* super, double* rhs);

// Copies between a compact n x n matrix and one whose rows are 12 doubles
// apart; n <= 12.
void numutil_matrix_to_stride12(double* dst, std::uint32_t n, const double* src);
void numutil_matrix_from_stride12(std::uint32_t n, double* dst, const double* src);
