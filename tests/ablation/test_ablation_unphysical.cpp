// A solid whose solution leaves the physical range stops, through the whole
// program: a temperature at or below 0 K (a cooling flux beyond what the
// solid holds, an explicit lumped step beyond its limit, a decomposition
// step too long for its kinetics) ends the run with message 134 naming the
// system, the value and the node, status 1 on every rank, and nothing of
// that state saved: the last save before it equals the save of a run that
// stopped there, on 1, 2 and 4 ranks.
#include <gtest/gtest.h>

#include <filesystem>

#include "solid_runs.h"
#include "solid_tables.h"

using namespace solid_test;
using star_test::shape_e;

namespace {

constexpr const char* kNonPhysical = "non physical values encountered";

class Unphysical : public SolidRuns {
 protected:
  // A slab [0, 6 mm] of cork cooled at x = 0 by 1e5 W/m2 for `steps` steps of
  // 1 s, saved after every step: its face falls below 0 K in the 7th step.
  run_t cooled(int np, const std::string& name, int steps)
  {
    case_t c;
    c.material = "-kappa 0.5 -rcp 1.6e6 -Ts 300";
    c.walls = {{"xmin", "-qs -1e5"}};
    c.solve = "-unsteady " + std::to_string(steps) + " 1 -iterations 3 -no.recession -save 1";
    return run(np, name, grid_, c);
  }
  const star_test::grid_t grid_ = star_test::box(6, 1, 1, shape_e::hexa, {0.006, 0.001, 0.001});
};

TEST_F(Unphysical, ASolidCooledBelowZeroStopsAndKeepsItsLastSave)
{
  const run_t six = cooled(1, "six-steps", 6);
  ASSERT_EQ(six.status, 0) << six.err;
  ASSERT_EQ(six.T.size(), grid_.vertices.size());
  for (const auto& [n, T] : six.T) EXPECT_GT(T, 0.0) << n;
  for (int np : {1, 2, 4}) {
    SCOPED_TRACE(np);
    const run_t r = cooled(np, "np" + std::to_string(np), 20);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(kNonPhysical), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("the temperature of system 'solid' is -"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" K at the node (0, "), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("# save: 7"), std::string::npos) << r.out;
    // The save of the 6th step stays, whole.
    const auto saved = saved_nodes(root_ + "/np" + std::to_string(np) + "/out", "block-solid", np);
    EXPECT_LT(max_difference(six.T, saved), 1e-9 * 300) << np;
  }
}

TEST_F(Unphysical, AnExplicitLumpedStepBeyondItsLimitStops)
{
  case_t c;
  c.material = "-kappa 0.5 -rcp 1.6e6 -Ts 300";
  c.walls = {{"xmin", "-qs 1e5"}};
  c.solve = "-unsteady 10 1000 -iterations 3 -no.recession";
  c.system = "-lumped.mass";
  const run_t r = run(2, "lumped", grid_, c);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find(kNonPhysical), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("the temperature of system 'solid' is -"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("# save:"), std::string::npos) << r.out;
}

// The bundled pyrolysing column with steps of 8 s: the decomposition's heat
// sink drives the charring face far below 0 K within the first step.
TEST_F(Unphysical, ADecompositionStepTooLongStops)
{
  const std::string source = KAVEX_SOURCE_DIR "/cases/ablation-recession";
  const std::string dir = folder("column", star_test::box(50, 1, 1, shape_e::hexa, {0.01, 0.001, 0.001}));
  for (const char* table : {"virgin.tbl", "char.tbl", "gas.tbl", "bprime.tbl"})
    std::filesystem::copy_file(source + "/" + table, dir + "/" + table);
  case_t c;
  c.material = "-Ts 300 " + solid_tables::table_words() +
               "-perm.v 1e-11 -perm.c 1e-10 -porosity.v 0.1 -porosity.c 0.3 " +
               solid_tables::component(1600, 1600, 1, 1, 1, 1, 0.5) +
               solid_tables::component(1200, 600, 1.4e4, 8556, 350, 2, 0.5);
  c.walls = {{"xmin", "-conv 0.1 -Hr 1.5e7 -rad.eq 0.85 -Pg 1e5"}};
  c.kinds = {{"ymin", "symmetry"}, {"ymax", "symmetry"}, {"zmin", "symmetry"}, {"zmax", "symmetry"}};
  c.solve = "-unsteady 10 8 -iterations 20 -Pg 1e5 -Ts 300";
  c.extra = "--system -name decomposition -type ablation.decomposition\n--system -name gas -type ablation.gas\n"
            "--system -name grid -type ablation.grid.movement\n";
  const run_t r = run_in(2, dir, input_of(c));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find(kNonPhysical), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("): not physical"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("# save:"), std::string::npos) << r.out;
}

}  // namespace
