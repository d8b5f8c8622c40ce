#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "numerics/numutil_dense.h"

namespace {

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using Vector = Eigen::VectorXd;

// Random entries in [-1, 1]; with dominance the diagonal outweighs each row,
// so that elimination without pivoting is safe.
Matrix random_matrix(int n, std::mt19937& rng, bool dominant)
{
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix A(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) A(i, j) = u(rng);
  if (dominant)
    for (int i = 0; i < n; ++i) A(i, i) += (A(i, i) < 0 ? -1.0 : 1.0) * n;
  return A;
}

Vector random_vector(int n, std::mt19937& rng)
{
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vector b(n);
  for (int i = 0; i < n; ++i) b(i) = u(rng);
  return b;
}

// The reference solve and the residual of a candidate solution, both relative.
void expect_solution(const Matrix& A, const Vector& b, const double* x, double tol)
{
  const Vector ref = A.fullPivLu().solve(b);
  const Eigen::Map<const Vector> got(x, b.size());
  EXPECT_LE((got - ref).norm(), tol * (1.0 + ref.norm())) << "n = " << b.size();
  EXPECT_LE((A * got - b).norm(), tol * (1.0 + A.norm() * got.norm())) << "n = " << b.size();
}

const std::vector<int> kSizes = {1, 2, 3, 5, 8, 17, 40};  // 40 is beyond the automatic storage

enum class solver { nxn, partial, full_inplace, full };

void solve_with(solver s, Matrix A, Vector b, std::vector<double>* x)
{
  const int n = static_cast<int>(b.size());
  x->assign(b.data(), b.data() + n);
  switch (s) {
    case solver::nxn: numutil_solve_nxn(n, A.data(), x->data()); break;
    case solver::partial: numutil_solve_partial_pivot(n, A.data(), x->data()); break;
    case solver::full_inplace: numutil_solve_full_pivot_inplace(n, A.data(), x->data()); break;
    case solver::full: ASSERT_EQ(1, numutil_solve_full_pivot(n, x->data(), A.data(), b.data())); break;
  }
}

}  // namespace

TEST(DenseSolve, EveryFormMatchesTheReferenceOnRandomSystems)
{
  std::mt19937 rng(7);
  std::vector<double> x;
  for (int n : kSizes) {
    for (solver s : {solver::nxn, solver::partial, solver::full_inplace, solver::full}) {
      // The pivoting forms get general matrices, the plain form dominant ones.
      const Matrix A = random_matrix(n, rng, s == solver::nxn);
      const Vector b = random_vector(n, rng);
      solve_with(s, A, b, &x);
      expect_solution(A, b, x.data(), 1e-10);
    }
  }
}

TEST(DenseSolve, FixedSizesEqualTheGeneralForm)
{
  std::mt19937 rng(11);
  for (int trial = 0; trial < 20; ++trial) {
    for (int n : {4, 5}) {
      Matrix A = random_matrix(n, rng, true);
      Vector b = random_vector(n, rng);
      Matrix A2 = A;
      Vector b2 = b;
      double x[5];
      if (n == 5)
        numutil_solve_5x5(x, A.data(), b.data());
      else
        numutil_solve_4x4(x, A.data(), b.data());
      numutil_solve_nxn(n, A2.data(), b2.data());
      for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(x[i], b2(i));
    }
  }
}

TEST(DenseSolve, FixedSizeSolvesLeaveTheEliminatedSystemBehind)
{
  // The callers pass scratch copies: the matrix and the right-hand side are
  // consumed, and the solution goes to x only.
  std::mt19937 rng(3);
  Matrix A = random_matrix(5, rng, true);
  const Matrix A0 = A;
  Vector b = random_vector(5, rng);
  const Vector b0 = b;
  double x[5];
  numutil_solve_5x5(x, A.data(), b.data());
  expect_solution(A0, b0, x, 1e-12);
  EXPECT_EQ(A.row(0), A0.row(0));
  EXPECT_NE(A(4, 4), A0(4, 4));
  EXPECT_EQ(A(4, 0), A0(4, 0));  // below the diagonal nothing is written
}

TEST(DenseSolve, OneByOneDividesOnly)
{
  double A = 4.0, b = 2.0;
  numutil_solve_nxn(1, &A, &b);
  EXPECT_EQ(b, 0.5);
  EXPECT_EQ(A, 4.0);
  b = 3.0;
  numutil_solve_partial_pivot(1, &A, &b);
  EXPECT_EQ(b, 0.75);
}

TEST(DenseSolve, ZeroFirstPivotWithoutPivotingGivesNonFiniteValues)
{
  double A[25] = {};
  for (int i = 0; i < 5; ++i) A[i * 5 + (i + 1) % 5] = 1.0;  // a permutation: regular, zero diagonal
  double b[5] = {1, 2, 3, 4, 5}, x[5];
  double A2[25], b2[5];
  std::copy(A, A + 25, A2);
  std::copy(b, b + 5, b2);
  numutil_solve_5x5(x, A, b);
  bool finite = true;
  for (double v : x) finite = finite && std::isfinite(v);
  EXPECT_FALSE(finite);

  // Partial pivoting solves the same system: x[(i + 1) % 5] = b[i].
  numutil_solve_partial_pivot(5, A2, b2);
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(b2[(i + 1) % 5], i + 1.0);
}

TEST(DenseSolve, PartialPivotKeepsTheEarlierRowOnATie)
{
  double A[4] = {1.0, 1.0, -1.0, 2.0};
  double b[2] = {2.0, 1.0};  // x = (1, 1)
  numutil_solve_partial_pivot(2, A, b);
  EXPECT_EQ(A[0], 1.0);  // no exchange: row 0 stays on top
  EXPECT_EQ(A[1], 1.0);
  EXPECT_DOUBLE_EQ(b[0], 1.0);
  EXPECT_DOUBLE_EQ(b[1], 1.0);
}

TEST(DenseSolve, FullPivotKeepsTheDiagonalOnATie)
{
  double A[4] = {2.0, 0.0, 0.0, -2.0};
  double b[2] = {2.0, 4.0};
  numutil_solve_full_pivot_inplace(2, A, b);
  EXPECT_EQ(A[0], 2.0);
  EXPECT_EQ(A[3], -2.0);
  EXPECT_DOUBLE_EQ(b[0], 1.0);
  EXPECT_DOUBLE_EQ(b[1], -2.0);
}

TEST(DenseSolve, FullPivotReturnsTheVariablesInTheirGivenOrder)
{
  // The largest entry is off the diagonal, so columns are exchanged.
  double A[9] = {1, 2, 30, 4, 50, 6, 70, 8, 9};
  const double x_true[3] = {1.0, -2.0, 3.0};
  double b[3];
  for (int i = 0; i < 3; ++i) b[i] = A[3 * i] * x_true[0] + A[3 * i + 1] * x_true[1] + A[3 * i + 2] * x_true[2];
  double A2[9], b2[3], x[3];
  std::copy(A, A + 9, A2);
  std::copy(b, b + 3, b2);
  ASSERT_EQ(1, numutil_solve_full_pivot(3, x, A, b));
  numutil_solve_full_pivot_inplace(3, A2, b2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(x[i], x_true[i], 1e-13);
    EXPECT_NEAR(b2[i], x_true[i], 1e-13);
  }
}

TEST(DenseSolve, FullPivotReportsSingularSystemsAndLeavesXAlone)
{
  struct singular_case {
    const char* what;
    std::vector<double> A;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<singular_case> cases = {
      {"zero row", {1, 2, 3, 0, 0, 0, 4, 5, 6}},
      {"zero column", {1, 0, 3, 2, 0, 5, 4, 0, 6}},
      {"repeated row", {1, 2, 3, 2, 4, 6, 1, 1, 1}},
      {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"not a number", {1, 2, 3, 4, nan, 6, 7, 8, 10}},
  };
  for (const auto& c : cases) {
    std::vector<double> A = c.A;
    double b[3] = {1, 2, 3};
    double x[3] = {-7, -7, -7};
    EXPECT_EQ(0, numutil_solve_full_pivot(3, x, A.data(), b)) << c.what;
    for (double v : x) EXPECT_EQ(v, -7) << c.what;
  }
}

TEST(DenseSolve, FullPivotRefusesAnInputThatGivesNoFiniteSolution)
{
  double A[4] = {1, 0, 0, 1};
  double b[2] = {1, std::numeric_limits<double>::quiet_NaN()};
  double x[2] = {-7, -7};
  EXPECT_EQ(0, numutil_solve_full_pivot(2, x, A, b));
  EXPECT_EQ(x[0], -7);
}

TEST(DenseSolve, FullPivotOfNothingSucceedsUntouched)
{
  double A = 3.0, b = 4.0, x = 5.0;
  EXPECT_EQ(1, numutil_solve_full_pivot(0, &x, &A, &b));
  EXPECT_EQ(1, numutil_solve_full_pivot(-3, &x, &A, &b));
  EXPECT_EQ(x, 5.0);
  EXPECT_EQ(b, 4.0);
  numutil_solve_nxn(0, &A, &b);
  EXPECT_EQ(b, 4.0);
}

TEST(DenseSolve, FullPivotRefusesAPivotBelowTheSmallestNormalNumber)
{
  // The quotients stay finite, so only the pivot test tells this from a
  // regular system.
  struct tiny_case {
    const char* what;
    std::int64_t n;
    std::vector<double> A, b;
  };
  const double tiny = DBL_MIN / 4;
  const std::vector<tiny_case> cases = {
      {"one by one", 1, {tiny}, {1e-300}},
      {"last pivot", 2, {1, 0, 0, tiny}, {1, 1e-300}},
  };
  for (const auto& c : cases) {
    std::vector<double> A = c.A, b = c.b, x(c.b.size(), -7.0);
    EXPECT_EQ(0, numutil_solve_full_pivot(c.n, x.data(), A.data(), b.data())) << c.what;
    for (double v : x) EXPECT_EQ(v, -7.0) << c.what;
  }
}

TEST(DenseSolve, PivotingExchangesRowsOnlyFromThePivotColumnOn)
{
  // The entries left of the pivot column are not exchanged: they are what
  // elimination left behind, not part of the remaining system. Column 0
  // pivots on the diagonal, column 1 on row 2; x = (1, 1, 1).
  const double A0[9] = {10, 0, 0, 1, 1, 0, 2, 9, 1};
  const double b0[3] = {10, 2, 12};
  for (int full = 0; full < 2; ++full) {
    double A[9], b[3];
    std::copy(A0, A0 + 9, A);
    std::copy(b0, b0 + 3, b);
    if (full)
      numutil_solve_full_pivot_inplace(3, A, b);
    else
      numutil_solve_partial_pivot(3, A, b);
    EXPECT_EQ(A[3], 1.0) << "full " << full;
    EXPECT_EQ(A[6], 2.0) << "full " << full;
    EXPECT_EQ(A[4], 9.0) << "full " << full;  // the rows were exchanged from column 1 on
    for (double v : b) EXPECT_NEAR(v, 1.0, 1e-14) << "full " << full;
  }
}

// A factor solved for several right-hand sides gives the reference solution
// of each. The table holds random general matrices and a diagonal block of
// the Mach 5 ramp's implicit operator (density, x- and y-momentum, energy):
// its energy row leads the density column, and the elimination then
// exchanges rows again at steps 1 and 2, where a solve that interleaves the
// exchanges with the forward elimination pairs multipliers with the wrong
// entries of b (an increment of -1.5 in density for a right-hand side whose
// solution is -4e-4).
TEST(DenseSolve, KeptFactorSolvesEveryRightHandSide)
{
  std::mt19937 rng(11);
  std::vector<Matrix> matrices;
  for (int n : {1, 2, 4, 5, 8}) matrices.push_back(random_matrix(n, rng, false));
  Matrix block(4, 4);
  block << 2.6029, -0.000218296, -0.000233077, 4.07383e-07,  //
      -108.323, 2.11954, -0.409877, 0.00089929,              //
      -136.866, 0.169661, 2.96477, -0.000103864,             //
      77040.4, -971.858, -438.023, 3.90671;
  matrices.push_back(block);
  for (const Matrix& A : matrices) {
    const int n = static_cast<int>(A.rows());
    Matrix F = A;
    std::vector<int> piv(n, -1);
    numutil_lu_factor(n, F.data(), piv.data());
    std::vector<Vector> rhs = {random_vector(n, rng), random_vector(n, rng)};
    if (n == 4) {
      rhs.emplace_back(4);
      rhs.back() << -0.00103744, -2.64228, 0.0389973, -2816.03;
    }
    for (const Vector& b : rhs) {
      std::vector<double> x(b.data(), b.data() + n);
      numutil_lu_solve(n, F.data(), piv.data(), x.data());
      expect_solution(A, b, x.data(), 1e-10);
    }
  }
  // The block does exchange rows after the first column.
  Matrix F = block;
  int piv[4];
  numutil_lu_factor(4, F.data(), piv);
  EXPECT_EQ(piv[0], 3);
  EXPECT_EQ(piv[1], 2);
  EXPECT_EQ(piv[2], 3);
}
