// Owners of PETSc objects, created on the real library on every rank of the
// world and used for one solve.
#include <gtest/gtest.h>
#include <petscksp.h>

#include <utility>

#include "core/parallel.h"
#include "solver/petsc_owner.h"
#include "support/petsc_environment.h"

namespace {

// Checks the move-only style owners of PETSc vectors, matrices, index sets and solvers against
// PETSc's own reference counts, then uses them together in one linear solve. The first test takes
// an extra reference to an owned object, makes the owner let go, and reads the count that remains.
// The second builds a diagonal system whose solution is known and measures the error. Objects live
// on PETSC_COMM_WORLD, so every rank must make the same calls in the same order.
const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment());

PetscInt references(PetscObject object)
{
  PetscInt count = 0;
  EXPECT_EQ(PetscObjectGetReference(object, &count), 0);
  return count;
}

// The owner's object outlives it only through the extra reference the test
// takes: after the owner is done, that reference is the only one left.
void expect_owner_let_go(PetscObject held)
{
  // Dropping the last reference destroys the object, so the caller's pointer dangles from here on.
  EXPECT_EQ(references(held), 1);
  EXPECT_EQ(PetscObjectDereference(held), 0);
}

constexpr PetscInt kLocalRows = 4;

}  // namespace

TEST(PetscOwner, EachKindIsDestroyedByScopeByDestroyAndByReplace)
{
  PetscObject held = nullptr;
  {
    petsc_vec_t x;
    ASSERT_EQ(VecCreateMPI(PETSC_COMM_WORLD, kLocalRows, PETSC_DETERMINE, x.replace()), 0);
    held = reinterpret_cast<PetscObject>(x.get());
    // The count goes from 1 to 2; without this the object would be freed with its owner and the
    // count could not be read afterwards.
    ASSERT_EQ(PetscObjectReference(held), 0);
    EXPECT_EQ(references(held), 2);
  }
  expect_owner_let_go(held);

  petsc_mat_t a;
  ASSERT_EQ(MatCreateAIJ(PETSC_COMM_WORLD, kLocalRows, kLocalRows, PETSC_DETERMINE, PETSC_DETERMINE, 1, nullptr, 0,
                         nullptr, a.replace()),
            0);
  held = reinterpret_cast<PetscObject>(a.get());
  ASSERT_EQ(PetscObjectReference(held), 0);
  EXPECT_EQ(a.destroy(), 1);
  EXPECT_FALSE(a);
  EXPECT_EQ(a.destroy(), 1);  // nothing left
  expect_owner_let_go(held);

  petsc_is_t is;
  ASSERT_EQ(ISCreateStride(PETSC_COMM_WORLD, kLocalRows, 0, 1, is.replace()), 0);
  held = reinterpret_cast<PetscObject>(is.get());
  ASSERT_EQ(PetscObjectReference(held), 0);
  ASSERT_EQ(ISCreateStride(PETSC_COMM_WORLD, 2, 0, 2, is.replace()), 0);  // the first goes
  expect_owner_let_go(held);
  // The new set has 2 local entries against 4 in the old one, so the size tells which of them the
  // owner holds.
  PetscInt size = 0;
  ASSERT_EQ(ISGetLocalSize(is.get(), &size), 0);
  EXPECT_EQ(size, 2);

  petsc_ksp_t ksp;
  ASSERT_EQ(KSPCreate(PETSC_COMM_WORLD, ksp.replace()), 0);
  held = reinterpret_cast<PetscObject>(ksp.get());
  ASSERT_EQ(PetscObjectReference(held), 0);
  petsc_ksp_t moved = std::move(ksp);
  EXPECT_FALSE(ksp);
  EXPECT_EQ(moved.get(), reinterpret_cast<KSP>(held));
  moved = petsc_ksp_t{};  // assigning over the owner destroys what it held
  expect_owner_let_go(held);

  // release hands the object over: the caller destroys it.
  petsc_vec_t v;
  ASSERT_EQ(VecCreateMPI(PETSC_COMM_WORLD, kLocalRows, PETSC_DETERMINE, v.replace()), 0);
  Vec mine = v.release();
  EXPECT_FALSE(v);
  EXPECT_EQ(VecDestroy(&mine), 0);
}

TEST(PetscOwner, OwnedObjectsSolveADiagonalSystem)
{
  PetscMPIInt size = 0;
  ASSERT_EQ(MPI_Comm_size(PETSC_COMM_WORLD, &size), MPI_SUCCESS);
  petsc_mat_t a;
  ASSERT_EQ(MatCreateAIJ(PETSC_COMM_WORLD, kLocalRows, kLocalRows, PETSC_DETERMINE, PETSC_DETERMINE, 1, nullptr, 0,
                         nullptr, a.replace()),
            0);
  PetscInt first = 0, last = 0;
  ASSERT_EQ(MatGetOwnershipRange(a.get(), &first, &last), 0);
  // Rows are global: with two ranks the second owns rows 4 to 7 and sets 6 to 9. Only the diagonal
  // is set, which fits the preallocation of one entry per row and none in the off-diagonal block.
  for (PetscInt i = first; i < last; ++i) ASSERT_EQ(MatSetValue(a.get(), i, i, 2.0 + i, INSERT_VALUES), 0);
  ASSERT_EQ(MatAssemblyBegin(a.get(), MAT_FINAL_ASSEMBLY), 0);
  ASSERT_EQ(MatAssemblyEnd(a.get(), MAT_FINAL_ASSEMBLY), 0);

  petsc_vec_t b, x;
  // PETSc returns the vector that fits the columns first, then the one for the rows.
  ASSERT_EQ(MatCreateVecs(a.get(), x.replace(), b.replace()), 0);
  for (PetscInt i = first; i < last; ++i) ASSERT_EQ(VecSetValue(b.get(), i, 2.0 + i, INSERT_VALUES), 0);
  ASSERT_EQ(VecAssemblyBegin(b.get()), 0);
  ASSERT_EQ(VecAssemblyEnd(b.get()), 0);

  petsc_ksp_t ksp;
  ASSERT_EQ(KSPCreate(PETSC_COMM_WORLD, ksp.replace()), 0);
  ASSERT_EQ(KSPSetOperators(ksp.get(), a.get(), a.get()), 0);
  ASSERT_EQ(KSPSetTolerances(ksp.get(), 1e-12, 1e-14, PETSC_DEFAULT, 50), 0);
  ASSERT_EQ(KSPSetFromOptions(ksp.get()), 0);
  // A zero return does not prove convergence; the error norm below does.
  ASSERT_EQ(KSPSolve(ksp.get(), b.get(), x.get()), 0);

  // The exact solution is all ones.
  petsc_vec_t ones;
  ASSERT_EQ(VecDuplicate(x.get(), ones.replace()), 0);
  ASSERT_EQ(VecSet(ones.get(), 1.0), 0);
  // Leaves ones - x, the error itself.
  ASSERT_EQ(VecAXPY(ones.get(), -1.0, x.get()), 0);
  PetscReal error = 1.0;
  ASSERT_EQ(VecNorm(ones.get(), NORM_INFINITY, &error), 0);
  EXPECT_LT(error, 1e-10);
  PetscInt rows = 0;
  ASSERT_EQ(VecGetSize(x.get(), &rows), 0);
  EXPECT_EQ(rows, kLocalRows * size);
}
