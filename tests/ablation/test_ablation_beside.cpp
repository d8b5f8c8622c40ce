// A flow and a solid in one run, on ranks of their own ("--parallel"), each
// with its restart: both saved sets equal those of each one run alone, bit
// for bit, and the run ends with success on every rank. Each log and plot is
// written once, by the group whose systems it shows; one that shows both is
// refused at set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "solid_runs.h"

using namespace solid_test;
using star_test::shape_e;

namespace {

// Adds nothing of its own: folder(), kavex() and root_ come from SolidRuns.
class Beside : public SolidRuns {};

// Each fragment ends in a newline, so the tests can join them in different combinations. The six
// iterations set here are the row count the log test expects.
const char* const kCommon =
    "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n"
    "--bc -name xmin -type extrap -qs 1e5\n"
    "--bc -name xmax -type extrap -Ts 300\n"
    "--bc -name ymin -type symmetry\n--bc -name ymax -type symmetry\n"
    "--bc -name zmin -type symmetry\n--bc -name zmax -type symmetry\n"
    "--solve -eos air -p 1e4 -T 278.5 -u 0 -v 0 -w 0 -time.march implicit.petsc -iterations 6 -save.path out/ -save 100000\n";
// The second test searches for the text "cfl.linear 5" with its newline to append words to this
// system. If the line ends differently, find() returns npos and replace() throws.
const char* const kFlow =
    "--init -name high -p 1e5 -T 348.2 -u 0 -v 0 -w 0\n--domain -name driver -init high -type box x.max 0.5\n"
    "--system -name flow -type ideal.gas.mf.inviscid -time.step 5 1 cfl.linear 5\n"
    "--uns -name tube -prefix.starcd tube\n";
// Holds no "--uns" line, because the slab's differs: "-finite.elements" is added only when the
// flow shares the run. The line end after "ablation.energy.eq" is also a search mark of the second
// test.
const char* const kSolid =
    "--material -name cork -kappa 0.5 -rcp 1.6e6\n"
    "--system -name solid -type ablation.energy.eq\n";

TEST_F(Beside, AFlowBesideASolidEqualsEachAlone)
{
  const star_test::grid_t tube = star_test::box(24, 2, 2, shape_e::hexa, {1, 0.1, 0.1});
  const star_test::grid_t slab = star_test::box(6, 2, 1, shape_e::tetra, {0.02, 0.004, 0.002});
  struct run_case {
    const char* name;
    std::string text;
    int np;
  };
  // The rank counts must add up: 2 for the flow and 1 for the solid make the 3 of "both", split by
  // "-rank.head 2" and "-rank.tail 1". Each group then has as many ranks as its run alone, which
  // the comparison file by file relies on.
  const run_case runs[] = {
      {"flow", std::string(kCommon) + kFlow, 2},
      {"solid", std::string(kCommon) + kSolid + "--uns -name slab -prefix.starcd slab -material cork\n", 1},
      {"both", std::string(kCommon) + kFlow + kSolid +
                   "--uns -name slab -prefix.starcd slab -material cork -finite.elements\n"
                   "--parallel -rank.head 2 -finite.volume\n--parallel -rank.tail 1 -finite.elements\n",
       3},
  };
  for (const run_case& r : runs) {
    SCOPED_TRACE(r.name);
    const std::string dir = folder(r.name, tube);
    star_test::write(slab, dir + "/slab");
    // The grid from folder() is named "grid", while the input asks for the prefix "tube"; the slab
    // already has its own prefix, so the two do not collide.
    std::filesystem::rename(dir + "/grid.vrt", dir + "/tube.vrt");
    std::filesystem::rename(dir + "/grid.cel", dir + "/tube.cel");
    std::filesystem::rename(dir + "/grid.bnd", dir + "/tube.bnd");
    std::ofstream(dir + "/case.inp") << r.text;
    const auto done = kavex(r.np, dir, {"--f", "case.inp"});
    // Stops the whole test, since the comparisons below need the files of all three runs.
    ASSERT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_EQ(done.err.find(" err "), std::string::npos) << done.err;
  }
  for (const char* file : {"tube-flow@1", "tube-flow@2"}) {
    const std::string alone = kavex_test::read_file(root_ + "/flow/out/" + file);
    // Without this, two empty results would compare equal and pass.
    EXPECT_FALSE(alone.empty());
    EXPECT_EQ(alone, kavex_test::read_file(root_ + "/both/out/" + file)) << file;
  }
  // The suffix counts ranks within the group: the solid sits on the last of three ranks in "both",
  // yet its file still ends in @1.
  const std::string alone = kavex_test::read_file(root_ + "/solid/out/slab-solid@1");
  EXPECT_FALSE(alone.empty());
  EXPECT_EQ(alone, kavex_test::read_file(root_ + "/both/out/slab-solid@1"));
  // Each run keeps its own header.
  EXPECT_TRUE(std::filesystem::exists(root_ + "/both/out/restart"));
  EXPECT_TRUE(std::filesystem::exists(root_ + "/both/out/restart.fe"));
}

// The data rows of a log file.
int rows_of(const std::string& path)
{
  // A file that cannot be opened gives 0 rows, so a missing log fails the comparison with 6.
  std::ifstream in(path);
  std::string line;
  int rows = 0;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') ++rows;
  return rows;
}

TEST_F(Beside, EachOutputIsWrittenByTheGroupWhoseSystemsItShows)
{
  const star_test::grid_t tube = star_test::box(24, 2, 2, shape_e::hexa, {1, 0.1, 0.1});
  const star_test::grid_t slab = star_test::box(6, 2, 1, shape_e::tetra, {0.02, 0.004, 0.002});
  const std::string both =
      std::string(kCommon) + "--log -name flowlog -per iter\n--log -name solidlog -per iter\n" +
      "--plot -name field -prefix ./field- -cgns -interval 100000\n" + kFlow + kSolid +
      "--uns -name slab -prefix.starcd slab -material cork -finite.elements\n"
      "--parallel -rank.head 2 -finite.volume\n--parallel -rank.tail 1 -finite.elements\n";
  struct sharing_case {
    const char* name;
    std::string flow_words, solid_words;
    const char* refusal;  // null: the run succeeds
  };
  // The refused cases differ from a valid input only in that both systems name the same log or the
  // same plot.
  const sharing_case cases[] = {
      {"apart", " -log flowlog residual", " -log solidlog residual", nullptr},
      {"shared log", " -log flowlog residual", " -log flowlog residual",
       "log 'flowlog' holds values of a flow and of a solid"},
      {"shared plot", " -plot field p", " -plot field Ts", "plot 'field' holds values of a flow and of a solid"},
  };
  for (const sharing_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = both;
    // 13 is the length of the search text with its newline, and 19 that of the next one. The
    // newline is put back after the added words, so they stay on their system's line.
    text.replace(text.find("cfl.linear 5\n"), 13, "cfl.linear 5" + c.flow_words + "\n");
    text.replace(text.find("ablation.energy.eq\n"), 19, "ablation.energy.eq" + c.solid_words + "\n");
    std::string name = c.name;
    // Turns "shared log" into the folder name "shared-log".
    std::replace(name.begin(), name.end(), ' ', '-');
    const std::string dir = folder(name, tube);
    star_test::write(slab, dir + "/slab");
    std::filesystem::rename(dir + "/grid.vrt", dir + "/tube.vrt");
    std::filesystem::rename(dir + "/grid.cel", dir + "/tube.cel");
    std::filesystem::rename(dir + "/grid.bnd", dir + "/tube.bnd");
    std::ofstream(dir + "/case.inp") << text;
    const auto done = kavex(3, dir, {"--f", "case.inp"});
    // A refused run must end with status 1 and name the shared output; it has no logs to count, so
    // the loop moves on.
    if (c.refusal) {
      EXPECT_EQ(done.status, 1) << done.out << done.err;
      EXPECT_NE(done.err.find(c.refusal), std::string::npos) << done.err;
      continue;
    }
    ASSERT_EQ(done.status, 0) << done.out << done.err;
    // Six iterations each: one row per iteration, not two.
    EXPECT_EQ(rows_of(dir + "/flowlog.log"), 6);
    EXPECT_EQ(rows_of(dir + "/solidlog.log"), 6);
  }
}

}  // namespace
