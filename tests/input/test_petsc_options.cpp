// "--petsc" on two ranks: the words reach PETSc's options database on the
// solver rank; a rank of the overset group does not start PETSc.
#include <gtest/gtest.h>
#include <petscsys.h>

#include <string>
#include <vector>

#include "core/global.h"
#include "core/list.h"
#include "core/parallel.h"
#include "input/global_parse_petsc_lines.h"
#include "input/global_read_input.h"
#include "solver/solver.h"
#include "solver/petsc.h"

namespace {

// The words are taken by value, so argv points at writable copies that live until the call
// returns.
int read(std::vector<std::string> args)
{
  std::vector<char*> argv{const_cast<char*>("kavex")};
  for (auto& a : args) argv.push_back(a.data());
  return global_read_input_args(static_cast<int>(argv.size()), argv.data());
}

int count_lines()
{
  int n = 0;
  for (list_t* node = g_lines; node; node = node->next) ++n;
  return n;
}

TEST(petsc_options, WordsAreCollectedInInputOrder)
{
  global_init();
  std::vector<std::string> args = {"--petsc", "-ksp_max_it", "50", "--bc", "--petsc", "-pc_asm_overlap", "2"};
  // With the program name and the two pairs, these 120 words make 1 + 2 + 2 + 120 = 125. The long
  // list shows that the number of words is not cut short.
  for (int i = 0; i < 120; ++i) args.push_back("-w" + std::to_string(i));
  ASSERT_EQ(read(args), 1);
  std::vector<std::string> words;
  ASSERT_EQ(global_petsc_arguments(&words), 1);
  ASSERT_EQ(words.size(), 125u);
  // The list has the form of an argv, with the program name first. The "--bc" line between the two
  // "--petsc" lines adds nothing to it.
  EXPECT_EQ((std::vector<std::string>(words.begin(), words.begin() + 5)),
            (std::vector<std::string>{"kavex", "-ksp_max_it", "50", "-pc_asm_overlap", "2"}));
  EXPECT_EQ(words.back(), "-w119");
  // The pass takes a flag: 0 only collects the words and leaves the three lines in place, 1 starts
  // PETSc and consumes its lines.
  int collect = 0;
  EXPECT_EQ(global_parse_petsc_lines(&collect), 1);
  EXPECT_EQ(count_lines(), 3) << "collecting leaves the lines for the start";
  global_free();
}

TEST(petsc_options, PetscStartsOnTheSolverRanksWithTheOptions)
{
  ASSERT_EQ(g_world_size, 2);
  global_init();
  g_solver.solver[PARALLEL_SOLVER_FV].in_use = 1;
  g_designation = PARALLEL_MAX;
  ASSERT_EQ(parallel_set_default_designation(), 1);
  // Rank 1 leaves for the overset group, so rank 0 is the only solver rank. The split has to come
  // before the start, because PETSc is to run on the group it creates.
  parallel_set_rank_designation(1, PARALLEL_OVERSET);
  ASSERT_EQ(parallel_split(), 1);
  ASSERT_EQ(read({"--petsc", "-ksp_type", "gmres", "--petsc", "-ksp_max_it", "50", "--bc"}), 1);

  int start = 1;
  ASSERT_EQ(global_parse_petsc_lines(&start), 1);
  // The line that is left is "--bc", which belongs to another pass.
  EXPECT_EQ(count_lines(), 1) << "starting consumes the lines";
  if (g_world_rank == 0) {
    ASSERT_EQ(petsc_started(), 1);
    char type[64] = "";
    PetscBool set = PETSC_FALSE;
    ASSERT_EQ(PetscOptionsGetString(nullptr, nullptr, "-ksp_type", type, sizeof type, &set), 0);
    EXPECT_TRUE(set);
    EXPECT_STREQ(type, "gmres");
    PetscInt iterations = 0;
    ASSERT_EQ(PetscOptionsGetInt(nullptr, nullptr, "-ksp_max_it", &iterations, &set), 0);
    EXPECT_EQ(iterations, 50);
    int same = 0;
    MPI_Comm_compare(PETSC_COMM_WORLD, g_designated_comm, &same);
    // MPI_IDENT asks for the very same communicator; a duplicate with the same ranks would compare
    // as MPI_CONGRUENT.
    EXPECT_EQ(same, MPI_IDENT) << "PETSc works on the rank's own group";
    PetscOptionsClear(nullptr);  // no warning about options left unused
  } else {
    EXPECT_EQ(petsc_started(), 0);
  }
  // Both ranks make this call, so it also has to return 0 on rank 1, where PETSc was not started.
  EXPECT_EQ(petsc_finalize(), 0);
  EXPECT_EQ(petsc_started(), 0);
  EXPECT_EQ(petsc_finalize(), 0) << "a second end does nothing";
  global_free();
}

}  // namespace
