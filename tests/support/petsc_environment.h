#pragma once
// PETSc started once for a whole test binary with the given options (those a
// run's "--petsc" lines give) and finalised at its end:
//
//   const testing::Environment* const g_petsc = testing::AddGlobalTestEnvironment(
//       new kavex_test::petsc_environment({"-ksp_rtol", "1e-13"}));
#include <gtest/gtest.h>
#include <petscsys.h>

#include <string>
#include <utility>
#include <vector>

namespace kavex_test {

class petsc_environment : public testing::Environment {
 public:
  explicit petsc_environment(std::vector<std::string> options = {}) : words_(std::move(options))
  {
    words_.insert(words_.begin(), "test");
  }
  void SetUp() override
  {
    if (words_.size() == 1) {
      ASSERT_EQ(PetscInitializeNoArguments(), 0);
      return;
    }
    for (std::string& w : words_) pointers_.push_back(w.data());
    pointers_.push_back(nullptr);
    argc_ = static_cast<int>(words_.size());
    argv_ = pointers_.data();
    ASSERT_EQ(PetscInitialize(&argc_, &argv_, nullptr, ""), 0);
  }
  void TearDown() override { ASSERT_EQ(PetscFinalize(), 0); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
  int argc_ = 0;
  char** argv_ = nullptr;
};

}  // namespace kavex_test
