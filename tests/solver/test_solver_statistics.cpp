// The iteration's statistics and the loop's deferred flags are agreed in one
// collective, on 1, 2 and 4 ranks without zones: every rank ends with the
// AND of the flags, the largest eddy viscosity with the place its rank
// gave, the lowest rank's place among equal values, and a NaN on any rank
// winning with the place of the lowest rank that holds one. Every
// expectation is written from the rank table alone.
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "solver/solver.h"
#include "zone_env.h"

namespace {

int plain_system(system_t*, const char*, const std::vector<std::string>&) { return 1; }

class Statistics : public testing::Test {
 protected:
  void SetUp() override
  {
    zone_env::designate_all_fv();
    unique_init();
    solver_init();
    system_init();
    ASSERT_NE(system_ctor(1, "flow", PARALLEL_SOLVER_FV, plain_system, "", {}), nullptr);
  }
  void TearDown() override
  {
    system_free();
    unique_free();
  }
};

TEST_F(Statistics, FlagsAgreeWithTheGatherOnEveryRank)
{
  // No rank fails, then each rank alone.
  for (int failing = -1; failing < g_world_size; ++failing) {
    SCOPED_TRACE("failing rank " + std::to_string(failing));
    success_t everywhere = KAVEX_SUCCESS;
    const success_t mine = g_world_rank == failing ? KAVEX_FAILURE : KAVEX_SUCCESS;
    ASSERT_EQ(solver_statistics_gather(mine, &everywhere), KAVEX_SUCCESS);
    EXPECT_EQ(everywhere, failing < 0 ? KAVEX_SUCCESS : KAVEX_FAILURE);
  }
}

TEST_F(Statistics, LargestEddyViscosityCarriesItsPlace)
{
  struct case_t {
    const char* name;
    double (*value)(int rank, int size);
    int winner;  // -1: the last rank
    bool nan;
  };
  const case_t kCases[] = {
      {"largest on the last rank", [](int r, int) { return 1.0 + r; }, -1, false},
      {"largest on the first rank", [](int r, int) { return 10.0 - r; }, 0, false},
      {"equal everywhere", [](int, int) { return 3.5; }, 0, false},
      {"NaN from rank 1 on beats a larger number",
       [](int r, int) { return r == 0 ? 1e300 : std::nan(""); }, 1, true},
      {"NaN on the last rank only", [](int r, int s) { return r == s - 1 ? std::nan("") : 7.0; }, -1, true},
  };
  solver_report_t& r = g_solver.report;
  for (const case_t& c : kCases) {
    SCOPED_TRACE(c.name);
    r.mut_max = c.value(g_world_rank, g_world_size);
    r.mut_max_cell = 100 + g_world_rank, r.mut_max_orig = 200 + g_world_rank, r.mut_max_zone = 300 + g_world_rank;
    success_t everywhere = KAVEX_FAILURE;
    ASSERT_EQ(solver_statistics_gather(KAVEX_SUCCESS, &everywhere), KAVEX_SUCCESS);
    EXPECT_EQ(everywhere, KAVEX_SUCCESS);
    // With one rank the NaN case from rank 1 on holds rank 0's number.
    int winner = c.winner < 0 ? g_world_size - 1 : std::min(c.winner, g_world_size - 1);
    bool nan = c.nan;
    if (g_world_size == 1 && c.winner == 1) winner = 0, nan = false;
    const double expected = c.value(winner, g_world_size);
    if (nan)
      EXPECT_TRUE(std::isnan(r.mut_max));
    else
      EXPECT_EQ(r.mut_max, expected);
    EXPECT_EQ(r.mut_max_cell, 100 + winner);
    EXPECT_EQ(r.mut_max_orig, 200 + winner);
    EXPECT_EQ(r.mut_max_zone, 300 + winner);
  }
}

// Without zones the system's residual extrema stay at their start values,
// which every rank holds alike: the lowest rank's (zero) place.
TEST_F(Statistics, ResidualExtremaOfNoCellsAreTheStartValues)
{
  success_t everywhere = KAVEX_FAILURE;
  ASSERT_EQ(solver_statistics_gather(KAVEX_SUCCESS, &everywhere), KAVEX_SUCCESS);
  const system_t* s = system_get(PARALLEL_SOLVER_FV, 0);
  EXPECT_EQ(s->res_max, 0.0);
  EXPECT_EQ(s->res_min, DBL_MAX);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(s->res_max_where[k], 0);
    EXPECT_EQ(s->res_min_where[k], 0);
  }
  EXPECT_EQ(s->res, 0.0);
  EXPECT_EQ(s->res_count, 0);
}

}  // namespace
