/*
 * Compares the Crout, tridiagonal and block tridiagonal solvers with dense Eigen solutions of the
 * same systems, and checks the copy to and from a row stride of 12. The fixture supplies random
 * data, and the tests strengthen the diagonals before solving. The solvers overwrite the
 * right-hand side with the solution, so each reference is computed before the call. Where
 * couplings or a matrix must survive a solve, a copy taken beforehand is compared exactly.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <random>
#include <vector>

#include "numerics/numutil_banded.h"

namespace {

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using Vector = Eigen::VectorXd;

// GoogleTest builds a new fixture for each test, so the generator restarts from the same seed and
// a test's data does not depend on which tests ran before it.
struct BandedSolve : testing::Test {
  std::mt19937 rng{2024};
  std::uniform_real_distribution<double> u{-1.0, 1.0};

  std::vector<double> random(std::size_t n)
  {
    std::vector<double> v(n);
    for (double& x : v) x = u(rng);
    return v;
  }

  // Diagonally dominant, so that no pivoting is needed.
  Matrix dominant(int n)
  {
    Matrix A(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) A(i, j) = u(rng);
    // The other entries of a row sum to at most n - 1 in magnitude, while the diagonal is at least
    // n. For n = 4 that is 3 against 4.
    for (int i = 0; i < n; ++i) A(i, i) += n + 1.0;
    return A;
  }
};

void expect_near(const Vector& want, const double* got, double tol)
{
  // The tolerance is absolute for small expected values and relative for large ones.
  for (int i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want(i), tol * (1.0 + std::abs(want(i)))) << "at " << i;
}

}  // namespace

TEST_F(BandedSolve, CroutFactorsReproduceTheMatrix)
{
  for (int n : {1, 2, 4, 9}) {
    const Matrix A = dominant(n);
    Matrix L = Matrix::Zero(n, n), U = Matrix::Zero(n, n);
    numutil_crout_decompose(n, A.data(), L.data(), U.data());
    // Rebuild the factors as plain triangles: L's diagonal holds reciprocals,
    // U's diagonal is an implicit 1.
    Matrix Lf = Matrix::Zero(n, n), Uf = Matrix::Identity(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (j < i) Lf(i, j) = L(i, j);
        if (j == i) Lf(i, j) = 1.0 / L(i, j);
        if (j > i) Uf(i, j) = U(i, j);
      }
    EXPECT_LE((Lf * Uf - A).norm(), 1e-12 * A.norm()) << "n = " << n;
  }
}

TEST_F(BandedSolve, CroutSolveAndSubstitutionsMatchTheReference)
{
  for (int n : {1, 3, 6, 40}) {
    const Matrix A = dominant(n);
    const Matrix A0 = A;
    std::vector<double> b = random(n);
    const Vector ref = A.partialPivLu().solve(Eigen::Map<Vector>(b.data(), n));
    numutil_crout_solve(n, A.data(), b.data());
    expect_near(ref, b.data(), 1e-12);
    EXPECT_EQ(A, A0);

    // Columns of a matrix of right-hand sides, solved at once.
    Matrix L(n, n), U(n, n);
    numutil_crout_decompose(n, A.data(), L.data(), U.data());
    Matrix B = Matrix::Random(n, n);
    const Matrix Bref = A.partialPivLu().solve(B);
    numutil_crout_substitute_columns(n, L.data(), U.data(), B.data());
    EXPECT_LE((B - Bref).norm(), 1e-12 * (1.0 + Bref.norm())) << "n = " << n;
  }
}

TEST_F(BandedSolve, CroutInverseTimesTheMatrixIsTheIdentity)
{
  for (int n : {1, 2, 5, 12}) {
    const Matrix A = dominant(n);
    Matrix X(n, n);
    numutil_crout_inverse(n, A.data(), X.data());
    EXPECT_LE((X * A - Matrix::Identity(n, n)).norm(), 1e-13 * n) << "n = " << n;
  }
  // Powers of two have exact reciprocals, which allows the comparison without a tolerance: -4 must
  // give exactly -0.25.
  const double D[9] = {2, 0, 0, 0, -4, 0, 0, 0, 8};
  double X[9];
  numutil_crout_inverse(3, D, X);
  const double want[9] = {0.5, 0, 0, 0, -0.25, 0, 0, 0, 0.125};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(X[i], want[i]);
}

TEST_F(BandedSolve, CroutOfTheIdentityLeavesTheRightHandSide)
{
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double L[9] = {}, U[9] = {};
  numutil_crout_decompose(3, I, L, U);
  double b[3] = {3, -1, 2};
  numutil_crout_substitute(3, L, U, b);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], -1);
  EXPECT_EQ(b[2], 2);
}

namespace {

// The dense form of the (cyclic) tridiagonal system of the solvers' convention.
Matrix tridiagonal_matrix(int n, const std::vector<double>& a, const std::vector<double>& b,
                          const std::vector<double>& c, bool cyclic)
{
  Matrix A = Matrix::Zero(n, n);
  for (int i = 0; i < n; ++i) {
    A(i, i) += b[i];
    if (i > 0) A(i, i - 1) += a[i];
    if (i + 1 < n) A(i, i + 1) += c[i];
  }
  if (cyclic) {
    // The corners are added, not assigned, because they coincide with other entries in small
    // systems. For n = 2, A(0, 1) becomes c[0] + a[0]; for n = 1 the single entry becomes b[0] +
    // a[0] + c[0].
    A(0, n - 1) += a[0];
    A(n - 1, 0) += c[n - 1];
  }
  return A;
}

}  // namespace

TEST_F(BandedSolve, TridiagonalSolversMatchADenseSolve)
{
  for (bool cyclic : {false, true}) {
    for (int n : {1, 2, 3, 4, 7, 50}) {
      std::vector<double> a = random(n), b = random(n), c = random(n), r = random(n);
      // Moving b away from zero with its sign kept gives |b| >= 3, above the largest possible |a|
      // + |c| of 2, so elimination needs no pivoting.
      for (double& x : b) x += (x < 0 ? -3.0 : 3.0);
      const Matrix A = tridiagonal_matrix(n, a, b, c, cyclic);
      const Vector ref = A.fullPivLu().solve(Eigen::Map<Vector>(r.data(), n));
      const std::vector<double> a0 = a, c0 = c;
      if (cyclic) {
        numutil_solve_cyclic_tridiagonal(n, a.data(), b.data(), c.data(), r.data());
      } else {
        numutil_solve_tridiagonal(n, a.data(), b.data(), c.data(), r.data());
        EXPECT_EQ(a, a0);
        EXPECT_EQ(c, c0);
      }
      expect_near(ref, r.data(), 1e-12);
    }
  }
}

TEST_F(BandedSolve, TridiagonalEdgeCases)
{
  // A single equation has no neighbours, so a and c must not contribute: the result is 2 / 4 =
  // 0.5.
  double a = 5, b = 4, c = 7, r = 2;
  numutil_solve_tridiagonal(1, &a, &b, &c, &r);
  EXPECT_EQ(r, 0.5);

  // Without couplings the cyclic solver divides by the diagonal.
  std::vector<double> za(6, 0.0), zc(6, 0.0), d = {1, 2, 4, 8, 16, 32}, rr = {1, 1, 1, 1, 1, 1};
  numutil_solve_cyclic_tridiagonal(6, za.data(), d.data(), zc.data(), rr.data());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rr[i], 1.0 / (1 << i));
}

TEST_F(BandedSolve, BlockTridiagonalSolversMatchADenseSolve)
{
  using solver_f = void (*)(std::uint32_t, std::uint32_t, const double*, double*, const double*, double*);
  for (solver_f solve : {numutil_solve_block_tridiagonal, numutil_solve_block_tridiagonal_crout}) {
    for (int nb : {1, 2, 5}) {
      for (int bs : {1, 3, 5}) {
        const int n = nb * bs, nn = bs * bs;
        std::vector<double> sub = random(nb * nn), diag = random(nb * nn), super = random(nb * nn),
                            rhs = random(n);
        // A row has at most 3 * bs - 1 other entries, each at most 1 in magnitude, and the shifted
        // diagonal is at least 3 * bs - 1. With bs = 3 both bounds are 8.
        for (int k = 0; k < nb; ++k)
          for (int i = 0; i < bs; ++i) diag[k * nn + i * bs + i] += 3.0 * bs;
        Matrix A = Matrix::Zero(n, n);
        for (int k = 0; k < nb; ++k)
          for (int i = 0; i < bs; ++i)
            for (int j = 0; j < bs; ++j) {
              // Blocks are stored one after another, each row-major. With bs = 3, diag[15] is
              // block 1, row 2, column 0, and lands in A(5, 3).
              A(k * bs + i, k * bs + j) = diag[k * nn + i * bs + j];
              // The first sub block and the last super block hold random numbers that never enter
              // A, so a solver that used them would miss the reference.
              if (k > 0) A(k * bs + i, (k - 1) * bs + j) = sub[k * nn + i * bs + j];
              if (k + 1 < nb) A(k * bs + i, (k + 1) * bs + j) = super[k * nn + i * bs + j];
            }
        const Vector ref = A.fullPivLu().solve(Eigen::Map<Vector>(rhs.data(), n));
        const std::vector<double> sub0 = sub, super0 = super;
        solve(nb, bs, sub.data(), diag.data(), super.data(), rhs.data());
        expect_near(ref, rhs.data(), 1e-12);
        EXPECT_EQ(sub, sub0);
        EXPECT_EQ(super, super0);
      }
    }
  }
}

TEST(Stride12, RoundTripKeepsEveryMatrixUpToTwelve)
{
  for (std::uint32_t n = 1; n <= 12; ++n) {
    std::vector<double> compact(n * n), back(n * n, -1.0), wide(12 * 12, -9.0);
    // The values are distinct, exact in binary and never equal to the fill values -1 and -9, so a
    // misplaced or unwritten entry shows up.
    for (std::uint32_t i = 0; i < n * n; ++i) compact[i] = i + 0.5;
    numutil_matrix_to_stride12(wide.data(), n, compact.data());
    for (std::uint32_t i = 0; i < n; ++i)
      for (std::uint32_t j = 0; j < 12; ++j)
        EXPECT_EQ(wide[i * 12 + j], j < n ? compact[i * n + j] : -9.0) << n << " " << i << " " << j;
    numutil_matrix_from_stride12(n, back.data(), wide.data());
    EXPECT_EQ(back, compact);
  }
}
