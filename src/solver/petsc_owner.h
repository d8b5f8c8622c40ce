#pragma once
// Owners of PETSc objects: matrices, vectors, Krylov solvers and index sets.
// Move-only. The creating call writes into replace(), which destroys what
// the owner held first:
//
//   petsc_vec_t x;
//   if (VecCreateMPI(comm, n, PETSC_DETERMINE, x.replace()) != 0) ...
//
// destroy() destroys at once and returns 1 when the PETSc destroy call
// succeeded, reporting a failure (message 43) with the place of the call;
// the destructor destroys an object still held the same way. Nothing is
// destroyed once PETSc has been finalised (PETSc has released every object
// then). release() hands the object over undestroyed.
#include <petscis.h>
#include <petscksp.h>
#include <petscmat.h>
#include <petscvec.h>

#include <source_location>
#include <utility>

// Reports a failed destroy call: message 43 with the caller's file and line.
void petsc_report_destroy_failure(const char* call, const std::source_location& where);

template <typename Object, PetscErrorCode (*Destroy)(Object*), const char* Name>
class petsc_owner_t {
 public:
  petsc_owner_t() = default;
  explicit petsc_owner_t(Object object) : object_(object) {}
  petsc_owner_t(const petsc_owner_t&) = delete;
  petsc_owner_t& operator=(const petsc_owner_t&) = delete;
  petsc_owner_t(petsc_owner_t&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  petsc_owner_t& operator=(petsc_owner_t&& other) noexcept
  {
    if (this != &other) {
      (void)destroy();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~petsc_owner_t() { (void)destroy(); }

  Object get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  Object* replace(const std::source_location& where = std::source_location::current())
  {
    (void)destroy(where);
    return &object_;
  }
  [[nodiscard]] Object release() { return std::exchange(object_, nullptr); }
  [[nodiscard]] int destroy(const std::source_location& where = std::source_location::current())
  {
    if (!object_) return 1;
    if (PetscFinalizeCalled) {
      object_ = nullptr;
      return 1;
    }
    if (Destroy(&object_) != 0) {
      object_ = nullptr;
      petsc_report_destroy_failure(Name, where);
      return 0;
    }
    return 1;
  }

 private:
  Object object_ = nullptr;
};

inline constexpr char kPetscMatDestroy[] = "MatDestroy";
inline constexpr char kPetscVecDestroy[] = "VecDestroy";
inline constexpr char kPetscKSPDestroy[] = "KSPDestroy";
inline constexpr char kPetscISDestroy[] = "ISDestroy";

using petsc_mat_t = petsc_owner_t<Mat, MatDestroy, kPetscMatDestroy>;
using petsc_vec_t = petsc_owner_t<Vec, VecDestroy, kPetscVecDestroy>;
using petsc_ksp_t = petsc_owner_t<KSP, KSPDestroy, kPetscKSPDestroy>;
using petsc_is_t = petsc_owner_t<IS, ISDestroy, kPetscISDestroy>;
