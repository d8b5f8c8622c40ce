// The real kavex executable on small inputs, on one and on three ranks:
// messages, echo file, run files and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace kavex_test {
namespace {

// Starts the built program in a fresh temporary folder and judges it from outside: by exit status,
// the two output streams and the run files it leaves. Each test runs once per rank setting, and
// many count a message instead of merely finding it, since with three ranks a text printed by
// every rank would show up three times. Input files are written into the same folder first and
// named by relative path. The expected texts are copies of the program's wording, so a change of
// wording there has to be made here too.
class kavex_run_test : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { dir_ = make_temp_dir("run"); }
  void TearDown() override
  {
    // With an error code remove_all does not throw, so a failed clean-up cannot turn a passed test
    // into a failure.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The test parameter is the rank setting. The program works in dir_, which is why "case.inp" and
  // "self.inp" can be given without a path.
  command_result_t run(const std::vector<std::string>& args) { return run_kavex(GetParam(), args, dir_); }

  void write(const std::string& name, const std::string& content)
  {
    // The stream closes when the function returns, so the file is complete before the program
    // starts.
    std::ofstream out(dir_ + "/" + name);
    out << content;
  }

  // The content of the one run file with this suffix in a folder.
  std::string run_file(const std::string& folder, const std::string& suffix)
  {
    // Stays empty when no file has the suffix, so a caller that looks for a text in the result
    // fails as it should.
    std::string found;
    for (const auto& name : list_dir(folder))
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        // One file per suffix is expected whatever the number of ranks, so a test that starts the
        // program several times in dir_ should not use this helper.
        EXPECT_TRUE(found.empty()) << "two run files " << suffix;
        found = read_file(folder + "/" + name);
      }
    return found;
  }

  std::string dir_;
};

const char* const kLegend =
    "-- : main option\n"
    " - : sub option\n"
    "{} : required\n"
    "[] : optional\n"
    "...: many\n"
    " | : or\n"
    " $ : string\n"
    " # : numeral\n";

const char* const kRunTime =
    "use the file kavex.ins in the working directory to control the simulation:\n"
    "kill; halts the simulation at the next available iteration without saving restart\n"
    "stop; stops simulation at the next available position, saving restart\n"
    "plot; dump all plot requested by the user\n"
    "save; saves restarts at the next available position\n"
    "time.step #cfl; change the cfl/virtual time step in all the systems\n"
    "time.step $system #cfl; change the cfl/virtual time step in a systems\n"
    "dt #dt; change physical time step (for dual time simulations)\n";

std::string banner(const std::string& title)
{
  std::string line(76, ' ');
  line[0] = line[75] = '#';
  // "Legend" has 6 characters and starts at (77 - 6) / 2 = 35, rounded down. The subtraction is
  // done in signed numbers.
  line.replace(static_cast<std::size_t>((77 - static_cast<long>(title.size())) / 2), title.size(), title);
  const std::string rule(77, '#');
  return rule + "\n#" + line + "\n" + rule + "\n";
}

TEST_P(kavex_run_test, HelpIsPrintedOnceAndEndsWithSuccess)
{
  const auto r = run({"--h"});
  EXPECT_EQ(r.status, 0) << r.err;
  // More than one would mean that several ranks print the help.
  EXPECT_EQ(count_occurrences(r.out, banner("Legend")), 1);
  EXPECT_NE(r.out.find(banner("Legend") + "\n" + kLegend + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(banner("Run-Time") + "\n" + kRunTime), std::string::npos);
  EXPECT_NE(r.out.find("--h\n\tprints the help\n--new\n\tprints what's new\n"), std::string::npos);
  EXPECT_NE(r.out.find("--cnv2cnv $cnv1 $cnv2 $load-prefix $save-prefix {$system1-name}... \n"), std::string::npos);
  EXPECT_NE(r.out.find("--star2metis $prefix #ranks $output [metis-options]...\n"
                       "\tconverts start-cd file to kavex binary format\n"
                       "\tand uses Metis to divide the computational domain\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("\n--def $key $value\n"), std::string::npos);
  // The help shows the line-search settings in force.
  EXPECT_NE(r.out.find("-line.search min.dq #iterations\n\tsmallest relaxation factor of the line search (0.1)\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("#  Execution finish: "), std::string::npos);
  // The reconstruction options of the systems; mlp.norm, mlp.pw and the mlp
  // coefficients are accepted but not listed.
  EXPECT_NE(r.out.find("-cell.gradient {green.gauss.cell|green.gauss.node|least.square.1|least.square.1.5|"
                       "least.square.2}\n\tDifferent ways to estimate the cell gradients.\n"
                       "\tGreen-Gauss is faster, though, Least-Square is more accurate\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("-limiter {venka.2d|venka.3d|mlp.2d|mlp.3d|1st|none}\n"
                       "\tDifferent limters for spatial 2nd order\n"
                       "-venka.k #k\n\tChange venka limiter coefficient, default is: 5\n"),
            std::string::npos);
  // Searched in the whole output, so the name may not turn up in any section of the help.
  EXPECT_EQ(r.out.find("mlp.pw"), std::string::npos);
  // "-molecular" belongs to the equation of state; "--solve" refuses it.
  const auto section = [&r](const std::string& title) {
    // Cuts out the text between the banner of a title and the next rule of 77 '#'. A missing title
    // gives an empty string. When no rule follows, the length comes out larger than the text and
    // substr stops at the end of the output.
    const std::size_t start = r.out.find(banner(title));
    const std::size_t body = start == std::string::npos ? start : start + banner(title).size();
    return start == std::string::npos ? std::string() : r.out.substr(body, r.out.find("\n" + std::string(77, '#'), body) - body);
  };
  EXPECT_NE(section("--equation.of.state").find("\n-molecular $molecular\n\tname of the molecular transport model"),
            std::string::npos);
  const std::string solve = section("--solve");
  // Proves first that the section was found and has its options; on an empty string the check for
  // the absent "-molecular" would pass without showing anything.
  ASSERT_NE(solve.find("-eos $eos"), std::string::npos);
  EXPECT_EQ(solve.find("-molecular"), std::string::npos) << solve;
  EXPECT_EQ(r.err, "");
}

TEST_P(kavex_run_test, QuantityListsUseTheItemForm)
{
  const auto r = run({"--vessa.help"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Name and brackets are padded to 40 columns before the four tabs: "<wet.surface>" takes 13 and
  // gets 27 blanks, "<mass.flow>" takes 11 and gets 29. The other expected rows count their blanks
  // the same way.
  EXPECT_NE(r.out.find("[--bc]\n{-log}\n<wet.surface>" + std::string(27, ' ') +
                       "\t\t\t\tforce wet surface (of this surface)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("<minimal.timestep>" + std::string(22, ' ') + "\t\t\t\tminimal timestep, for non sp.petsc \n"),
            std::string::npos);
  EXPECT_NE(r.out.find("<mass.flow>" + std::string(29, ' ') + "\t\t\t\tmassflow [kg/s]\n{DOF}\n"), std::string::npos);
  EXPECT_EQ(count_occurrences(r.out, "[ideal.gas.mf.inviscid]\n{-plot}\n"), 1);
  // The k-omega equilibrium-gas types list their items like the other types.
  for (const char* type : {"eqb.tnt", "eqb.sst"}) {
    // Both counts are needed: the refusal must be gone and the list must be there exactly once.
    EXPECT_EQ(count_occurrences(r.out, std::string("[") + type + "]\n\tthe type is not available in this build\n"), 0)
        << type;
    EXPECT_EQ(count_occurrences(r.out, std::string("[") + type + "]\n{-plot}\n"), 1) << type;
  }
  // The Spalart-Allmaras mean flow, refused by design, shows its model's lists.
  EXPECT_EQ(count_occurrences(r.out, "[ideal.gas.mf.sa]\n\tthe type is not available in this build\n"), 0);
  // The search text runs on into the next item, which fixes the order as well: "<wall.distance>"
  // has to follow directly.
  EXPECT_NE(r.out.find("<trb.dnu>" + std::string(31, ' ') + "\t\t\t\tturbulence spalart variable (dnu)\n<wall.distance>"),
            std::string::npos);
  // The equilibrium gas lists the species mass fractions of its tables.
  EXPECT_NE(r.out.find("[eqb.viscous]\n{-plot}\n"), std::string::npos);
  // Pins "cy" between the Mach number and the first limiter item.
  EXPECT_NE(r.out.find("<mach>" + std::string(34, ' ') + "\t\t\t\tmach number\n<cy>" + std::string(36, ' ') +
                       "\t\t\t\tspecies mass fraction\n<lim.r>"),
            std::string::npos);
}

// The help lists the system types; those whose model is not built say so,
// and so do the help sections of the models not built.
TEST_P(kavex_run_test, HelpSaysWhichSystemTypesAreNotBuilt)
{
  const auto r = run({"--h"});
  EXPECT_EQ(r.status, 0) << r.err;
  // One search over neighbouring lines checks their order too, and that only the last of these six
  // types carries the note.
  EXPECT_NE(r.out.find("\tideal.gas.mf.inviscid\n\tideal.gas.mf.viscous\n"
                       "\tideal.gas.mf.tnt\n\tideal.gas.mf.sst\n\tturbulent.kw.tnt\n"
                       "\tideal.gas.mf.sa (not available in this build)\n"),
            std::string::npos)
      << r.out;
  // The multi-component types run; their turbulent forms wait for a
  // following turbulence model system.
  EXPECT_NE(r.out.find("\tmcg.inviscid\n\tmcg.viscous\n"
                       "\tmcg.tnt (requires subsequent mean-flow tnt model system)\n"
                       "\tmcg.sst (requires subsequent mean-flow sst model system)\n"
                       "\tmcg.sa (requires subsequent mean-flow sa  model system)\n"),
            std::string::npos)
      << r.out;
  // The Spalart-Allmaras types stay refused, and their section is the model's own help.
  for (const char* type : {"mcg.sa", "ideal.gas.mf.sa", "turbulent.sa", "turbulent.sa.comp"})
    EXPECT_EQ(count_occurrences(r.out, std::string("\t") + type + ": not available in this build\n"), 0) << type;
  // Matched letter by letter, spelling included, as the program prints it.
  EXPECT_EQ(count_occurrences(r.out, "The following options are explicitly for turbulent.sa:\n"
                                     "\tit requires a previous defined system repectively of ideal.gas.mf.sa\n"),
            1);
  // The equilibrium gas has its own block, its plot items with "cy".
  EXPECT_NE(r.out.find("The following options are explicitly for:\n\teqb.inviscid\n\teqb.viscous\n"
                       "\teqb.tnt (requires subsequent mean-flow tnt model system)\n"
                       "\teqb.sst (requires subsequent mean-flow sst model system)\n"
                       "\teqb.sa (requires subsequent mean-flow sa  model system)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("mach\n\tAdds the the mach number to the fvuns plot file\n"
                       "cy\n\tAdds the species mass fraction to the fvuns plot file\n"),
            std::string::npos);
}

// A sub-option given twice with two values is named once, whatever the
// rank count, before the modes run; the line still takes the last value.
TEST_P(kavex_run_test, ASubOptionGivenTwiceIsNamedOnce)
{
  // "--h" gives the run a mode that ends with success without a solver set-up, so the status shows
  // that the repeated "-T" is a warning and not an error.
  const auto r = run({"--bc", "-name", "plate", "-type", "noslip.wall", "-T", "2000", "-T", "300", "--h"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count_occurrences(r.err, "wrn 0173: '-T' is given twice on the line '--bc -name plate -type noslip.wall "
                                     "-T 2000 -T 300 ' ('-T 2000', then '-T 300'): the last is taken"),
            1)
      << r.err;
}

TEST_P(kavex_run_test, ListingShowsOptionsAndSubOptions)
{
  const auto r = run({"--solve", "-p", "1e-5", "-iterations", "10", "--bc", "-name", "w", "--n"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The listing begins a new row at a dash even inside a word, so the value 1e-5 appears as "-p
  // 1e" and "-5". The mode word "--n" is listed like any other option.
  EXPECT_NE(r.out.find(banner("Input") + "\n"
                       "\n--solve \n\t-p 1e\n\t-5 \n\t-iterations 10 \n"
                       "\n--bc \n\t-name w \n"
                       "\n--n \n"),
            std::string::npos)
      << r.out;
}

TEST_P(kavex_run_test, ChangeHistoryIsNotTheListing)
{
  // Two modes are asked for, and the first on the line wins. The missing "Legend" banner shows
  // that "--h" did not run as well.
  const auto r = run({"--new", "--h"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2.30: changed CRC calculation"), std::string::npos);
  EXPECT_NE(r.out.find("\n2.60: "), std::string::npos) << "the history reaches the version of the banner";
  EXPECT_EQ(r.out.find(banner("Legend")), std::string::npos) << "only the first mode runs";
}

TEST_P(kavex_run_test, UnknownMainOptionStopsAfterTheEcho)
{
  // The unknown option stands between two known ones, so it is met in the middle of the input and
  // not at its end.
  write("case.inp", "--solve -p 1\n--bogus x\n--bc -name w\n");
  const auto r = run({"--f", "case.inp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(count_occurrences(r.err, "err 0003: error in input: '--bogus x'"), 1) << r.err;
  // The echo must already hold the refused option when the run stops, or the user could not see
  // from it what was read.
  const std::string echo = run_file(dir_, ".echo");
  EXPECT_NE(echo.find("\n--bogus\n"), std::string::npos) << echo;
  // The error goes to the run file for messages as well as to the error stream.
  EXPECT_NE(run_file(dir_, ".stderr").find("error in input: '--bogus x'"), std::string::npos);
}

// A perfect gas, a mean-flow system with extra "--solve" words and a grid
// cluster with extra words.
std::vector<std::string> with_flow(const std::string& solve, const std::string& cluster = "")
{
  // The "--solve" line comes last here and stays open, so the words appended next still belong to
  // it.
  std::vector<std::string> args = {"--equation.of.state", "-name", "air", "-type", "eos.ideal.gas", "-R", "287.22",
                                   "-gamma", "1.4", "--solve", "-eos", "air", "-p", "1e4", "-T", "300", "-u", "100",
                                   "-v", "0", "-w", "0"};
  const auto append = [&args](const std::string& words) {
    std::size_t at = 0;
    while (at < words.size()) {
      // The last word has no blank after it: find gives npos and min turns that into the length.
      // For "-precondition -reference.velocity 0", 35 characters long, the words end at 13, 33 and
      // 35; then at becomes 36 and the loop stops.
      const std::size_t end = std::min(words.find(' ', at), words.size());
      // Skips the empty pieces that a leading or doubled blank would give.
      if (end > at) args.push_back(words.substr(at, end - at));
      at = end + 1;
    }
  };
  // The order is what assigns the words: those of solve must come before "--system" opens a new
  // option line, and those of cluster must follow "--uns" directly. An empty string adds no words.
  append(solve);
  append("--system -name flow -type ideal.gas.mf.inviscid --uns -name box -prefix grid");
  append(cluster);
  return args;
}

TEST_P(kavex_run_test, InputErrorsAreReportedOnceAndStopEveryRank)
{
  struct case_t {
    std::vector<std::string> args;
    std::string message;
  };
  // The relative name works at each level because the program runs in the folder that holds the
  // file.
  write("self.inp", "--f self.inp\n");
  // Each row goes wrong at a different stage: opening files, expanding macros, reading values, or
  // checking options against each other. The row with "-kappa 0" shows that positive excludes
  // zero, and the one with "-p -5" that a negative number is read as the value and not as a
  // sub-option.
  const case_t cases[] = {
      {{"--f", "missing.inp"}, "err 0014: unable to open file:'missing.inp'"},
      {{"--f", "self.inp"}, "levels deep (does a file include itself?)"},
      {{"--def", "a", "x$a", "--bc", "$a"}, "(does a macro refer to itself?)"},
      {{"--def", "a", "--bc"}, "err 0003: error in input: '--def a '"},
      {{"--def", "name", "res", "--log", "-name", "$nmae"}, "err 0005: error in input: '--log -name $nmae '; '$nmae'; undefined macro"},
      {{"--star2metis", "grid", "0", "out"}, "'n must be greater than zero'"},
      {{"--var", "-name", "a", "-type", "sin.t", "1", "2"}, "'missing #'"},
      {{"--solve", "-eos", "air", "-p", "1e5"}, "'air'; unknown eos"},
      {{"--solve", "-iterations", "100"}, "'eos must be declared in the solver'"},
      {{"--star2metis", "grid", "2", "out"}, "unable to open file:'grid.vrt'"},
      {{"--bc", "-name", "w", "-type", "Symmetry"}, "'bad bc type'"},
      {{"--bc", "-name", "w", "-type", "inlet", "-p", "-5"}, "'-p'; value must be positive"},
      {{"--material", "-name", "carbon", "-kappa", "0"}, "'-kappa'; value must be positive"},
      // Preconditioning needs a positive reference velocity, also when a
      // Rossow Jacobian switches it on, and a fixed grid.
      {with_flow("-precondition -reference.velocity 0"),
       "err 0004: error in input: '--solve'; 'reference velocity must be positive with preconditioning'"},
      {with_flow("-time.march implicit.pgs -convection.jacobian rossow.low.mach -reference.velocity -2"),
       "err 0004: error in input: '--solve'; 'reference velocity must be positive with preconditioning'"},
      {with_flow("-dual.time 10 1e-3 -precondition -convection.flux ausm", "-dof.velocity.motion 10 0 0"),
       "'grid movement not supported with preconditioning'"},
  };
  for (const auto& c : cases) {
    // All rows run in the same folder, so their messages are taken from the captured stream and
    // not from the run files, which could belong to another row.
    const auto r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    // Exactly one, also on three ranks: each rank has to stop, but the message may be printed only
    // once.
    EXPECT_EQ(count_occurrences(r.err, c.message), 1) << r.err;
  }
}

TEST_P(kavex_run_test, SavePathPlacesTheRunFiles)
{
  fs::create_directory(dir_ + "/my dir");
  // "elsewhere/" does not exist, so the run can succeed only if the later path is the one taken.
  // The '?' in that path stands for the blank in the folder's name.
  const auto r = run({"--solve", "-save.path", "elsewhere/", "-save.path", "my?dir/", "--n"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The working folder must stay free of echo files, to show that they were moved and not merely
  // copied.
  for (const auto& name : list_dir(dir_)) EXPECT_EQ(name.find(".echo"), std::string::npos) << name;
  const std::string echo = run_file(dir_ + "/my dir", ".echo");
  // The echo keeps the option as typed, with its '?', though the folder used has a blank.
  EXPECT_NE(echo.find("-save.path my?dir/"), std::string::npos) << echo;
  EXPECT_NE(run_file(dir_ + "/my dir", ".stdout").find(banner("Version")), std::string::npos);
}

TEST_P(kavex_run_test, SavePathIntoAMissingFolderIsOneClearError)
{
  // Like the test before, but the folder is not created.
  const auto r = run({"--solve", "-save.path", "my?out/", "--n"});
  EXPECT_EQ(r.status, 1);
  // Counts errors of any number, so a second complaint about the same path, such as one for a file
  // that cannot be opened, would fail here.
  EXPECT_EQ(count_occurrences(r.err, " err "), 1) << r.err;
  // The message quotes the line as typed, "my?out/", and then the path really looked for, "my
  // out/".
  EXPECT_EQ(count_occurrences(r.err, "err 0005: error in input: '--solve -save.path my?out/ '; 'my out/'; "
                                     "no folder for the save path"),
            1)
      << r.err;
  EXPECT_EQ(r.err.find("wrn"), std::string::npos) << r.err;
  // The run files stay in the working folder, where the report can be found.
  EXPECT_NE(run_file(dir_, ".stderr").find("no folder for the save path"), std::string::npos);
  // The closing lines are still written after the error, so the run ended in an orderly way and
  // was not cut off.
  EXPECT_NE(run_file(dir_, ".stdout").find("Execution finish"), std::string::npos);
}

TEST_P(kavex_run_test, MissingSavePathIsReported)
{
  // "-save.path" is the last word on the line, so there is nothing to take as its value.
  const auto r = run({"--solve", "-save.path"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(count_occurrences(r.err, "err 0004: error in input: '--solve -save.path '; 'missing save path'"), 1)
      << r.err;
}

// A turbulent mixture needs the k-omega system of its model on a later
// line, and that system a k-omega flow before it: each pair that misses is
// refused at set-up with message 4 naming the line, status 1 on every rank.
TEST_P(kavex_run_test, TurbulentMixtureAndItsKOmegaSystemComeInPairs)
{
  // The two strings are joined at compile time, so KAVEX_SOURCE_DIR has to be defined as a string
  // literal.
  const std::string data = KAVEX_SOURCE_DIR "/data/hype/";
  // A complete set-up apart from the systems, so that the missing partner is what stops the run.
  // Lines that begin with blanks continue the option above them, since only "--" opens a new one.
  const std::string head =
      "--multi.component.gas -name air -composition N2=0.767, O2=0.233 composition.end -kinetics none\n"
      "  -thrm.db " + data + "thermo.inp -trns.db " + data + "transport.dat\n"
      "--equation.of.state -name gas -type eos.mcg\n"
      "--bc -name wall -type noslip.wall\n"
      "--solve -eos gas -p 1e5 -T 300 -Mach 0.2 -trb.intensity 0.01 -trb.mt 10 -convection.flux ausm\n"
      "  -convection.jacobian steger -iterations 1\n";
  struct case_t {
    const char* systems;
    const char* refused;  // the line named, and what it lacks
  };
  // The first row has no turbulence system at all. The second has one of the wrong model, sst
  // after tnt, and the mixture is blamed. In the third the flow is not turbulent and asks for
  // nothing, so the blame falls on the turbulence system, which finds no k-omega flow before it.
  const case_t cases[] = {
      {"--system -name flow -type mcg.sst\n", "mcg.sst'; 'requires subsequent mean-flow sst model system'"},
      {"--system -name flow -type mcg.tnt\n--system -name trb -type turbulent.kw.sst\n",
       "mcg.tnt'; 'requires subsequent mean-flow tnt model system'"},
      {"--system -name flow -type mcg.viscous\n--system -name trb -type turbulent.kw.sst\n",
       "turbulent.kw.sst'; 'requires a previous defined system of ideal.gas.mf.tnt or ideal.gas.mf.sst'"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.systems);
    // Opening the file for output empties it, so each row replaces the input of the one before.
    write("case.inp", head + c.systems);
    const auto r = run({"--f", "case.inp"});
    EXPECT_EQ(r.status, 1);
    // The count covers any system line, so a row in which both systems were refused would fail;
    // the next check then tells which one was named.
    EXPECT_EQ(count_occurrences(r.err, " err 0004: error in input: '--system -name "), 1) << r.err;
    EXPECT_NE(r.err.find(c.refused), std::string::npos) << r.err;
  }
}

// One rank started directly (a singleton MPI job), and three under mpiexec.
INSTANTIATE_TEST_SUITE_P(ranks, kavex_run_test, ::testing::Values(0, 3));

}  // namespace
}  // namespace kavex_test
