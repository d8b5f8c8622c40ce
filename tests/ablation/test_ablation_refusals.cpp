// What the systems of a decomposing, receding solid refuse, through the
// whole program: each case stops at set-up with status 1 and its message,
// before anything is computed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "solid_runs.h"
#include "solid_tables.h"

using namespace solid_test;
using star_test::shape_e;

namespace {

// None of the three strings ends in a newline, so a case can append more options to the same
// system line (as with " -perm.v 0 -perm.c 1e-11") and must close the line with "\n" itself.
const std::string kDecomposition = "--system -name decomposition -type ablation.decomposition";
const std::string kGas = "--system -name gas -type ablation.gas";
const std::string kGrid = "--system -name grid -type ablation.grid.movement";

// The defaults together give a complete material, so a case spoils one part and keeps the rest.
// The parts are joined without separators: each argument but the last must end in a space.
// Changing only the component means repeating the two arguments before it, as the "nothing
// decomposes" case does.
std::string material(const std::string& tables = solid_tables::table_words(),
                     const std::string& more = "-perm.v 1e-12 -perm.c 1e-11 -porosity.v 0.1 -porosity.c 0.4 ",
                     const std::string& component = solid_tables::component(1200, 600, 2, 2000, 500, 1, 1))
{
  return "-Ts 1500 " + tables + more + component;
}

// One row of the table below, filled by position, so the order of the fields matters. The name
// serves both as trace text and as folder name, so it should stay distinct.
struct refusal_t {
  const char* name;
  std::string material;
  std::string solve;
  std::string extra;
  // False where the energy system must be absent, or where the row declares it itself in `extra`,
  // as the last row does to place it after the decomposition system.
  bool energy;
  // Looked up as a substring of the error output, so a row needs only the part of the message that
  // identifies the refusal.
  std::string expected;
  // Last and with a default, so that rows may leave it out; only the row about recession without
  // PETSc sets it.
  std::string march = "implicit.petsc";
};

// Adds nothing to the base; it gives these tests a suite name of their own while they keep its
// helpers for folders, input text and runs.
class Refusals : public SolidRuns {};

// Every row goes through the same steps: fill a case, write the grid and tables, run the program,
// then check the status, the message and that nothing was saved.
TEST_F(Refusals, EachStopsAtSetUpWithItsMessage)
{
  // Decomposition and grid movement both refuse a steady run, so a row aimed at another message
  // has to march in time or it could stop on that one instead.
  const std::string unsteady = "-unsteady 2 0.1 -iterations 2";
  // With gamma 0.25 the four copies used by the "fourth component" row fill exactly the whole
  // volume (4 x 0.25 = 1), which leaves their number as the only thing to refuse.
  const std::string four = solid_tables::component(1200, 600, 2, 2000, 500, 1, 0.25);
  // Each row departs from a working set-up in one respect. In "nothing decomposes" the virgin and
  // char densities are both 1200, so no mass can be lost. "two gases" gives its second system the
  // type ablation.gas.typeI, which must count as a gas system too. "zero permeability" drops the
  // values from the material and gives them on the decomposition line instead.
  const refusal_t cases[] = {
      {"steady decomposition", material(), "-iterations 2", kDecomposition + "\n" + kGas + "\n", true,
       "decomposition model can only be used with unsteady simulation"},
      {"dual time", material(), "-dual.time 2 0.1 -iterations 2", kDecomposition + "\n" + kGas + "\n", true,
       "decomposition model can only be used with unsteady simulation"},
      {"no energy", material(), unsteady, kDecomposition + "\n" + kGas + "\n", false,
       "ablation.decomposition needs an ablation.energy.eq system"},
      {"no decomposition", material(), unsteady, kGas + "\n", true, "ablation.gas needs an ablation.decomposition system"},
      {"no gas", material(), unsteady, kDecomposition + "\n", true, "needs an ablation.gas system"},
      {"two decompositions", material(), unsteady, kDecomposition + "\n--system -name d2 -type ablation.decomposition\n" + kGas + "\n", true,
       "there must be a single ablation.decomposition system"},
      {"two gases", material(), unsteady, kDecomposition + "\n" + kGas + "\n--system -name g2 -type ablation.gas.typeI\n", true,
       "there must be a single ablation.gas system"},
      {"two grids", material(), unsteady, kDecomposition + "\n" + kGas + "\n" + kGrid + "\n--system -name g2 -type ablation.grid.movement\n", true,
       "there must be a single ablation.grid.movement system"},
      {"nothing decomposes", material(solid_tables::table_words(), "-perm.v 1e-12 -perm.c 1e-11 -porosity.v 0.1 -porosity.c 0.4 ",
                                      solid_tables::component(1200, 1200, 2, 2000, 500, 1, 1)),
       unsteady, kDecomposition + "\n" + kGas + "\n", true, "missing solid material decompostion kinetics data"},
      {"no permeability", material(solid_tables::table_words(), "-porosity.v 0.1 -porosity.c 0.4 "), unsteady,
       kDecomposition + "\n" + kGas + "\n", true, "missing char and/or virgin permeability"},
      {"zero permeability", material(solid_tables::table_words(), "-porosity.v 0.1 -porosity.c 0.4 "), unsteady,
       kDecomposition + " -perm.v 0 -perm.c 1e-11\n" + kGas + "\n", true, "a permeability must be positive"},
      {"porosity of one", material(solid_tables::table_words(), "-perm.v 1e-12 -perm.c 1e-11 -porosity.v 1 -porosity.c 0.4 "),
       unsteady, kDecomposition + "\n" + kGas + "\n", true, "value must lie in [0, 1)"},
      {"no virgin table", material("-char char.tbl -gas gas.tbl -Btable bprime.tbl "), unsteady,
       kDecomposition + "\n" + kGas + "\n", true, "missing virgin properties table for ablation simulation"},
      {"no B table", material("-virgin virgin.tbl -char char.tbl -gas gas.tbl "), unsteady,
       kDecomposition + "\n" + kGas + "\n", true, "missing B table for ablation simulation"},
      {"fourth component", material(), unsteady, kDecomposition + " " + four + four + four + four + "\n" + kGas + "\n", true,
       "exceeded max number of components"},
      {"zero char density", material(), unsteady,
       kDecomposition + " -component rv 1000 rc 0 A 1 T 1 T.react 1 psi 1 gamma 1 component.end\n" + kGas + "\n", true,
       "missing char density"},
      {"word as a value", material(), unsteady,
       kDecomposition + " -component rv 1000 rc 500 A 1x T 1 T.react 1 psi 1 gamma 1 component.end\n" + kGas + "\n", true,
       "not a number"},
      {"unknown token", material(), unsteady, kDecomposition + "\n" + kGas + " -bogus\n", true, "unknown token"},
      {"table residual", material(), unsteady,
       "--table -name t -prefix ./t -ray 0 0 0 1 0 0\n" + kDecomposition + "\n" + kGas + " -table t residual\n", true,
       "unknown plot"},
      {"grid first", material(), unsteady, kGrid + "\n", false,
       "the mean-flow system must be declared first, and there must be a single mf system"},
      {"steady grid", material(), "-iterations 2", kGrid + "\n", true,
       "grid movement model can only be used with unsteady simulation"},
      {"recession without PETSc", material(), unsteady,
       kDecomposition + "\n--system -name solid -type ablation.energy.eq\n" + kGas + "\n", false,
       "no solver for the coupled equations", "implicit.pgs"},
  };
  // Three cubes of 1 mm (0.003 / 3 along x) are enough, as no row is meant to reach the solution.
  const star_test::grid_t grid = star_test::box(3, 1, 1, shape_e::hexa, {0.003, 0.001, 0.001});
  for (const refusal_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for every row, so no setting carries over from the row before.
    case_t k;
    k.material = c.material;
    k.solve = c.solve;
    k.extra = c.extra;
    k.energy = c.energy;
    k.march = c.march;
    // The wall is the same for all rows; what differs between them is held in refusal_t alone.
    k.walls = {{"xmin", "-conv 0.2 -Hr 3e6 -Pg 1e5"}};
    const std::string dir = folder(c.name, grid);
    // Written for every row, also for those whose material leaves out -virgin or -Btable: these
    // must be refused for the missing option, not for a missing file.
    solid_tables::write_isenthalpic(dir, 1e-5);
    const run_t r = run_in(0, dir, input_of(k));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    // A save line would mean that the run got past set-up and wrote results, which the status and
    // message alone would not reveal.
    EXPECT_EQ(r.out.find("# save:"), std::string::npos);
  }
}

// Inputs no solid has stop at set-up, on every rank, with status 1 and the
// message naming the value (message 5) or the file and line (message 18),
// before anything is computed; so does a steady solid whose walls only
// bring heat fluxes, which has no steady temperature.
TEST_F(Refusals, NonPhysicalInputsStopAtSetUp)
{
  // Here the faults sit in values rather than in the choice of systems, so a row varies the wall
  // and the input files, and the systems stay as case_t sets them.
  struct input_case_t {
    const char* name;
    std::string material;
    std::string wall;  // of xmin
    std::string solve;
    // File name to content, written into the case folder before the run; empty when the bad value
    // stands in the input itself.
    std::map<std::string, std::string> files;
    std::string expected;
  };
  // Constant properties, so a row needs no table unless the table is what it tests. The trailing
  // space, here and in `unsteady`, lets rows append options directly.
  const std::string simple = "-kappa 0.5 -rcp 1.6e6 ";
  const std::string unsteady = "-unsteady 2 0.1 -iterations 2 -no.recession ";
  const input_case_t cases[] = {
      {"material temperature", simple + "-Ts -300", "-qs 1e5", unsteady, {}, "'-Ts'; value must be positive"},
      {"material pressure", simple + "-Pg -1e5", "-qs 1e5", unsteady, {}, "'-Pg'; value must not be negative"},
      {"wall temperature", simple, "-Ts -100", unsteady, {}, "'-Ts'; value must be positive"},
      {"wall temperature of 0 K", simple, "-Ts 0", unsteady, {}, "'-Ts'; value must be positive"},
      {"ambient temperature", simple, "-rad.eq 0.8 -T.inf -300", unsteady, {}, "'-T.inf'; value must be positive"},
      {"Robin coefficient", simple, "-robin -5 0", unsteady, {}, "'-robin'; value must not be negative"},
      {"convection coefficient", simple, "-conv -0.1 -Hr 1e6", unsteady, {}, "'-conv'; value must not be negative"},
      {"wall gas pressure", simple, "-qs 1e5 -Pg -1e5", unsteady, {}, "'-Pg'; value must not be negative"},
      {"solve temperature", simple, "-qs 1e5", unsteady + "-Ts -300", {}, "'-Ts'; value must be positive"},
      {"solve gas pressure", simple, "-qs 1e5", unsteady + "-Pg -1", {}, "'-Pg'; value must not be negative"},
      {"component density", simple + solid_tables::component(-1200, 600, 2, 2000, 500, 1, 1), "-qs 1e5", unsteady,
       {}, "'rv'; value must be positive"},
      {"volume fraction", simple + solid_tables::component(1200, 600, 2, 2000, 500, 1, 1.5), "-qs 1e5", unsteady,
       {}, "'gamma'; value must lie in (0, 1]"},
      {"negative heat capacity in a table", simple + "-char c.tbl", "-qs 1e5", unsteady,
       {{"c.tbl", "/ T cp h kx ky kz\n300 800 0 1 1 1 0 0\n1000 -800 0 1 1 1 0 0\n"}}, "bad file format: 'c.tbl':3"},
      {"negative conductivity in a curve", "-kappa.table k.tbl -rcp 1.6e6", "-qs 1e5", unsteady,
       {{"k.tbl", "300 0.5\n1000 -0.8\n"}}, "bad file format: 'k.tbl':2"},
      {"wall file temperature", simple, "-Ts.from.file w.txt", unsteady,
       {{"w.txt", "# x y z T q\n0 0 0 300 0\n0 0.001 0 -5 0\n"}}, "bad file format: 'w.txt':3"},
      {"steady under fluxes alone", simple, "-qs 1e5", "-iterations 3 -no.recession", {},
       "under heat fluxes alone it has no steady temperature (cluster 'block')"},
  };
  // The points in w.txt, (0, 0, 0) and (0, 0.001, 0), are corners of the xmin face of this box;
  // change its width and that file together.
  const star_test::grid_t grid = star_test::box(3, 1, 1, shape_e::hexa, {0.003, 0.001, 0.001});
  int np = 0;
  for (const input_case_t& c : cases) {
    SCOPED_TRACE(c.name);
    case_t k;
    k.material = c.material;
    k.solve = c.solve;
    k.walls = {{"xmin", c.wall}};
    const std::string dir = folder(c.name, grid);
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the program starts.
    for (const auto& [file, text] : c.files) std::ofstream(dir + "/" + file) << text;
    // The switch comes before the run, so the first row uses 2 ranks, the second 0, the third 2
    // again. Each row sees one of the two counts, and inserting a row swaps the count of all rows
    // after it.
    np = np == 0 ? 2 : 0;  // one rank without mpiexec, then two, in turn
    const run_t r = run_in(np, dir, input_of(k));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("# save:"), std::string::npos) << r.out;
  }
}

// A FIFO in place of a table or a wall file: message 16 naming it and
// status 1, at once (an open that waited for a writer would hang every rank).
TEST_F(Refusals, AFifoInPlaceOfAnInputFileIsMessage16)
{
  // `fifo` must repeat the file name given in `material` or `wall`, otherwise the program would
  // never open the FIFO.
  struct fifo_case_t {
    const char* name;
    int ranks;
    std::string material;
    std::string wall;
    const char* fifo;
  };
  // The rows pair three kinds of input file with three ways to run: four ranks, no mpiexec, and
  // two ranks.
  const fifo_case_t cases[] = {
      {"wall file", 4, "-kappa 0.5 -rcp 1.6e6", "-qs.from.file q.txt", "q.txt"},
      {"conductivity curve", 0, "-kappa.table k.tbl -rcp 1.6e6", "-qs 1e5", "k.tbl"},
      {"virgin table", 2, "-kappa 0.5 -rcp 1.6e6 -virgin virgin.tbl", "-qs 1e5", "virgin.tbl"},
  };
  const star_test::grid_t grid = star_test::box(3, 1, 1, shape_e::hexa, {0.003, 0.001, 0.001});
  for (const fifo_case_t& c : cases) {
    SCOPED_TRACE(c.name);
    case_t k;
    k.material = c.material;
    k.solve = "-unsteady 2 0.1 -iterations 2 -no.recession";
    k.walls = {{"xmin", c.wall}};
    const std::string dir = folder(c.name, grid);
    // mkfifo fails if the name already exists. The test must stop then, since a run without the
    // FIFO would say nothing about how one is handled.
    ASSERT_EQ(::mkfifo((dir + "/" + c.fifo).c_str(), 0600), 0);
    const run_t r = run_in(c.ranks, dir, input_of(k));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(std::string("unable to read file:'") + c.fifo + "'"), std::string::npos) << r.err;
  }
}

}  // namespace

namespace {

// A solver option PETSc refuses stops every rank of the solid with message
// 43 and status 1 (PETSc's own handler ended all but one rank with status 0
// and left that one waiting), and the lock of the save folder goes.
TEST_F(Refusals, PetscOptionPetscRefusesStopsEveryRank)
{
  case_t k;
  k.solve = "-unsteady 2 0.1 -iterations 2";
  k.walls = {{"xmin", "-qs 1e5"}};
  // The prefix directs the option at the linear solver of the energy system; "nonsense" names no
  // KSP type, so PETSc reports an error when it is asked for it.
  k.extra = "--petsc -sys_ablation_energy_eq_ksp_type nonsense\n";
  // Six cells in a row, so that there is something to divide between the two ranks.
  const std::string dir = folder("petsc", star_test::box(6, 1, 1, shape_e::hexa, {0.006, 0.001, 0.001}));
  const run_t r = run_in(2, dir, input_of(k));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // One message from each of the two ranks; a count of 1 would mean that a rank ended without
  // reporting the error.
  EXPECT_EQ(kavex_test::count_occurrences(r.err, "err 0043: Petsc error"), 2) << r.err;
  EXPECT_NE(r.err.find("nonsense"), std::string::npos) << r.err;
  // The closing line shows that the program reached its own ending rather than being cut off
  // inside PETSc.
  EXPECT_NE(r.out.find("Execution finish"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir + "/out/kavex.lock")) << "the lock was not released";
}

}  // namespace
