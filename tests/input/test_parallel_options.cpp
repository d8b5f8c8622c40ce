// "--parallel" on four real ranks: the rank table it writes, the split that
// follows, and its errors.
#include <gtest/gtest.h>
#include <mpi.h>

#include <string>
#include <vector>

#include "core/global.h"
#include "core/global_settings.h"
#include "core/parallel.h"
#include "input/global_parse_parallel_lines.h"
#include "input/global_read_input.h"
#include "solver/solver.h"

namespace {

// A fresh start for each case: lists, table and designation as after the
// option passes, with the systems of the given groups declared.
class parallel_options_test : public ::testing::Test {
 protected:
  // The expected tables are written out for ranks 0 to 3. A failed assertion in SetUp() makes
  // gtest skip the body, so a run on another number of ranks fails with this hint and not with
  // wrong indices.
  void SetUp() override { ASSERT_EQ(g_world_size, 4) << "run on four ranks"; }
  void TearDown() override { global_free(); }

  // Returns the verdict of the pass, or -1 if a step before it failed. Each of the four processes
  // runs the same call with the same words, so they build the same rank table.
  int parse(const std::vector<std::string>& args, bool fv, bool fe)
  {
    global_free();
    global_init();
    // The flags must be set before the default designation is made, since that depends on which
    // solvers are declared: with both, the ranks go to the finite elements, and with the flow
    // solver alone they go there.
    g_solver.solver[PARALLEL_SOLVER_FV].in_use = fv ? 1 : 0;
    g_solver.solver[PARALLEL_SOLVER_FE].in_use = fe ? 1 : 0;
    // The tests share one process, so the group that an earlier parallel_split() gave this rank is
    // undone here and the rank is back in the world of four.
    g_designation = PARALLEL_MAX;
    g_designated_mstr_rank = 0;
    g_designated_rank = g_world_rank;
    g_designated_comm_size = g_world_size;
    if (!parallel_set_default_designation()) return -1;
    // argv needs pointers to writable characters, which the const arguments can't give. The copies
    // are complete before their addresses are taken, so no later growth moves them. The program
    // name is a literal and must not be written to.
    std::vector<std::string> copies = args;
    std::vector<char*> argv{const_cast<char*>("kavex")};
    for (auto& a : copies) argv.push_back(a.data());
    if (!global_read_input_args(static_cast<int>(argv.size()), argv.data())) return -1;
    return global_parse_parallel_lines(nullptr);
  }
};

TEST_F(parallel_options_test, TwoGroupsAfterTheSplit)
{
  // Both solvers declared: the default puts every rank in the finite-element
  // group; the first two ranks move to the flow solver.
  ASSERT_EQ(parse({"--parallel", "-rank.head", "2", "-finite.volume", "-threads", "2", "--parallel", "-rank.tail", "1",
                   "-load", "2.5", "-parts", "3", "-read.threads", "4"},
                  true, true),
            1);
  EXPECT_EQ(g_lines, nullptr) << "the lines are consumed";
  // "-rank.head 2" selects ranks 0 and 1 and "-rank.tail 1" selects rank 3. Rank 2 is named by
  // neither line, so it keeps the default group with one thread.
  const int expected_designation[4] = {PARALLEL_SOLVER_FV, PARALLEL_SOLVER_FV, PARALLEL_SOLVER_FE, PARALLEL_SOLVER_FE};
  const int expected_threads[4] = {2, 2, 1, 1};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(parallel_rank_designation(r), expected_designation[r]) << r;
    EXPECT_EQ(parallel_rank_threads(r), expected_threads[r]) << r;
  }
  EXPECT_EQ(parallel_rank_parts(3), 3);
  // -1 means that no number of parts was given for the rank.
  EXPECT_EQ(parallel_rank_parts(2), -1);
  EXPECT_EQ(parallel_rank_read_threads(3), 4);
  EXPECT_DOUBLE_EQ(parallel_rank_load(3), 2.5);
  EXPECT_DOUBLE_EQ(parallel_rank_load(0), 1.0);

  // The split involves the whole world, so the four processes must all reach it. From here on each
  // one checks the values of its own group.
  ASSERT_EQ(parallel_split(), 1);
  EXPECT_EQ(g_designation, expected_designation[g_world_rank]);
  EXPECT_EQ(g_designated_comm_size, 2);
  // The master is given by its world rank, so the second group has 2 and not 0.
  EXPECT_EQ(g_designated_mstr_rank, g_world_rank < 2 ? 0 : 2);
  EXPECT_EQ(g_comm_size[PARALLEL_SOLVER_FV], 2);
  EXPECT_EQ(g_comm_size[PARALLEL_SOLVER_FE], 2);
  int sum = 0, mine = g_world_rank;
  // The sizes alone would not show which ranks were grouped. The sum does: of the pairs from 0 to
  // 3, only 0 and 1 add up to 1 and only 2 and 3 add up to 5.
  ASSERT_EQ(MPI_Allreduce(&mine, &sum, 1, MPI_INT, MPI_SUM, g_designated_comm), MPI_SUCCESS);
  EXPECT_EQ(sum, g_world_rank < 2 ? 0 + 1 : 2 + 3) << "the group holds the ranks it was given";
  // Freeing sets the handle to MPI_COMM_NULL, so it is pointed back at the world for the tests
  // that follow. The order matters, as MPI_COMM_WORLD itself must not be freed.
  MPI_Comm_free(&g_designated_comm);
  g_designated_comm = MPI_COMM_WORLD;
}

TEST_F(parallel_options_test, RangesSelectTheRightRanks)
{
  struct case_t {
    std::vector<std::string> args;
    int threads[4];
  };
  // A range acts on the words after it, and before the first range the first rank is meant:
  // "-threads 4 -rank 3" changes rank 0 only. Ranks count from 1 in the input and from 0 in the
  // table, so "-rank 3" is index 2. A span may be given backwards: 4 and 2 select the indices 1 to
  // 3. Later words overwrite earlier ones, as in {5, 2, 2, 2}.
  const case_t cases[] = {
      {{"--parallel", "-threads", "4"}, {4, 1, 1, 1}},
      {{"--parallel", "-rank", "3", "-threads", "4"}, {1, 1, 4, 1}},
      {{"--parallel", "-threads", "4", "-rank", "3"}, {4, 1, 1, 1}},
      {{"--parallel", "-rank.span", "4", "2", "-threads", "4"}, {1, 4, 4, 4}},
      {{"--parallel", "-rank.tail", "2", "-threads", "3"}, {1, 1, 3, 3}},
      {{"--parallel", "-all.ranks", "-threads", "2", "-rank", "1", "-threads", "5"}, {5, 2, 2, 2}},
  };
  for (const auto& c : cases) {
    // The second word labels the case in the output, so each case needs at least two words.
    ASSERT_EQ(parse(c.args, true, false), 1) << c.args[1];
    for (int r = 0; r < 4; ++r) EXPECT_EQ(parallel_rank_threads(r), c.threads[r]) << c.args[1] << " rank " << r;
  }
}

TEST_F(parallel_options_test, ErrorsNameTheLine)
{
  struct case_t {
    std::vector<std::string> args;
    std::string message;
  };
  // These cases declare the flow solver alone, so by default it has all the ranks and the refusal
  // comes from the words themselves, not from a solver without ranks.
  const case_t cases[] = {
      {{"--parallel", "-rank", "0"}, "err 0004: error in input: '--parallel -rank 0 '; 'rank is lower than 1'"},
      {{"--parallel", "-rank", "5"}, "'rank is higher than MPI:COMM_SIZE'"},
      {{"--parallel", "-rank", "-1"}, "'rank is higher than MPI:COMM_SIZE'"},
      {{"--parallel", "-rank"}, "'missing rank'"},
      {{"--parallel", "-rank", "two"}, "err 0005: error in input: '--parallel -rank two '; 'two'; not a number"},
      {{"--parallel", "-rank.span", "4", "0"}, "'rank max is lower than 1'"},
      {{"--parallel", "-rank.span", "4"}, "'missing rank maximum'"},
      {{"--parallel", "-rank.span"}, "'missing rank'"},
      {{"--parallel", "-rank.head", "9"}, "'head is higher than MPI:COMM_SIZE'"},
      {{"--parallel", "-rank.tail", "0"}, "'tail is lower than 1'"},
      {{"--parallel", "-threads", "0"}, "'number of threads is too low'"},
      {{"--parallel", "-parts"}, "'missing parts'"},
      {{"--parallel", "-load", "0"}, "'number of load is too low'"},
      {{"--parallel", "-load", "heavy"}, "'heavy'; not a number"},
      {{"--parallel", "-load", "1.5x"}, "'1.5x'; not a number"},
      {{"--parallel", "-cache", "0.5"}, "'cache must be greater than 1'"},
      {{"--parallel", "-gpu"}, "err 0005: error in input: '--parallel -gpu '; '-gpu'; garbage after the end of the input ?"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const int ok = parse(c.args, true, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, 0) << c.message;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(g_lines, nullptr) << "the failing line stays";
  }
  EXPECT_DOUBLE_EQ(g_parallel_cache, 0.5) << "the cache is stored before its check";
  // The 0.5 outlived the fresh start of the "-gpu" case after it, so parse() does not reset the
  // cache. It has to be put back by hand for later tests.
  g_parallel_cache = 4096.0;
}

TEST_F(parallel_options_test, DeclaredSolverWithoutRanksFails)
{
  testing::internal::CaptureStderr();
  // The line is valid in itself. It fails only once the lines are applied and the table is checked
  // against the declared solvers, which is why the error names '--parallel' without the rest of
  // the line.
  EXPECT_EQ(parse({"--parallel", "-all.ranks", "-finite.elements"}, true, true), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("err 0004: error in input: '--parallel'; 'no rank is left for the finite-volume systems"),
            std::string::npos)
      << err;
  // Every rank of the flow solver moved away: also refused.
  testing::internal::CaptureStderr();
  EXPECT_EQ(parse({"--parallel", "-all.ranks", "-overset"}, true, false), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no rank is left for the finite-volume systems"), std::string::npos) << err;
  // Without any "--parallel" line every rank goes to the finite-element
  // solver by default: a flow solver next to it must be given ranks.
  testing::internal::CaptureStderr();
  EXPECT_EQ(parse({}, true, true), 0);
  // Only the verdict is checked for this case. The text is read to end the capture and then
  // dropped.
  testing::internal::GetCapturedStderr();
  // With a single solver declared the default gives it all the ranks, so no "--parallel" line is
  // needed.
  EXPECT_EQ(parse({}, true, false), 1);
  EXPECT_EQ(parse({}, false, true), 1);
}

}  // namespace
