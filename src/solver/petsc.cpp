#include "solver/petsc.h"

#include <petscsys.h>

#include <string>
#include <vector>

#include "core/parallel.h"

namespace {

// PETSc keeps the argument vector it was started with for the whole run.
struct petsc_arguments_t {
  std::vector<std::string> words;
  std::vector<char*> pointers;
  int argc = 0;
  char** argv = nullptr;
};

petsc_arguments_t g_petsc_arguments;
bool g_petsc_started = false;

void keep_arguments(int argc, char** argv)
{
  auto& a = g_petsc_arguments;
  a.words.assign(argv, argv + argc);
  a.pointers.clear();
  for (auto& w : a.words) a.pointers.push_back(w.data());
  a.pointers.push_back(nullptr);
  a.argc = argc;
  a.argv = a.pointers.data();
}

}  // namespace

int petsc_init(int argc, char** argv)
{
  if (g_designation != PARALLEL_SOLVER_FV && g_designation != PARALLEL_SOLVER_FE) return 0;
  if (g_petsc_started) return 0;
  keep_arguments(argc, argv);
  PETSC_COMM_WORLD = g_designated_comm;
  const PetscErrorCode rc = PetscInitialize(&g_petsc_arguments.argc, &g_petsc_arguments.argv, nullptr, "");
  if (rc == 0) g_petsc_started = true;
  return static_cast<int>(rc);
}

int petsc_finalize()
{
  if (!g_petsc_started) return 0;
  g_petsc_started = false;
  const PetscErrorCode rc = PetscFinalize();
  g_petsc_arguments = petsc_arguments_t{};
  return static_cast<int>(rc);
}

int petsc_started() { return g_petsc_started ? 1 : 0; }
