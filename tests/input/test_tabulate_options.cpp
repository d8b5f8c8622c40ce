// The "--tabulate" pass and the tabulated gas in the equation-of-state
// pass: lines against the tables and records they make or the exact
// message they report.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/list.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/hype_table.h"
#include "gas/hype_table_create.h"
#include "gas/molecular.h"
#include "input/global_parse_eos_lines.h"
#include "input/global_parse_molecular_lines.h"
#include "input/global_parse_tabulate_lines.h"
#include "core/global_settings.h"
#include "support/run_command.h"

namespace {

// Feeds option lines through a global list to the parsing passes and checks the tables, gas
// records, leftover lines and standard error that result. The in-process tests load g_lines, call
// one pass or the chain of tabulate, molecular and equation-of-state passes, then read the global
// records. The tests at the end start the program itself and judge it by exit status, output and
// files written. This line has no "-key", so the tests that use it need no table folder and the
// chain can run through to the gases.
const std::string kCreateAir =
    "--tabulate -name air -type create -distribution linear -pT.all < -name p -n 9 -min 1e4 -max 1e6 > "
    "< -name T -n 7 -min 200 -max 3000 >";

// Every pass works on process-wide state (g_lines, the registries behind global_init,
// g_system_viscous, g_run), so the fixture puts all of it back around each test. Tests that loop
// over cases call TearDown and SetUp themselves; those that must read back files they have just
// written use reset() instead, because TearDown deletes dir_.
class TabulateOptions : public testing::Test {
 protected:
  void SetUp() override
  {
    global_init();
    g_lines = nullptr;
    g_system_viscous = 0;
    g_run.finished_early = 0;
    // The process id and the test name keep test processes running side by side out of each
    // other's folder: process 4711 running ViscousTablesMissing gets
    // "4711_tabulate_ViscousTablesMissing" below the temporary folder.
    dir_ = testing::TempDir() + std::to_string(getpid()) + "_tabulate_" + testing::UnitTest::GetInstance()->current_test_info()->name();
    // A process id can come round again, so a folder left by an earlier, interrupted run is
    // emptied first; old table files would otherwise be found by the reading tests.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override
  {
    while (g_lines) g_lines = list_remove(g_lines, g_lines->data);
    global_free();
    g_system_viscous = 0;
    g_run.finished_early = 0;
    std::filesystem::remove_all(dir_);
  }
  // Fresh lists, the table folder kept.
  static void reset()
  {
    while (g_lines) g_lines = list_remove(g_lines, g_lines->data);
    // The registries are freed before they are initialised again, so no table or gas of the
    // previous pass survives and the counts start from zero. g_system_viscous is not written here:
    // a test that needs a viscous run sets it after this call.
    global_free();
    global_init();
    g_lines = nullptr;
    g_run.finished_early = 0;
  }
  static void set_lines(const std::vector<std::string>& lines)
  {
    while (g_lines) g_lines = list_remove(g_lines, g_lines->data);
    // list_push puts the new line at the head, hence the backward walk: for {"a", "b"} it pushes
    // "b", then "a", and the passes meet "a" first. Each line is a heap copy made by strdup, so
    // the list does not depend on the vector's lifetime.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) g_lines = list_push(g_lines, strdup(it->c_str()));
  }
  static std::vector<std::string> lines_left()
  {
    std::vector<std::string> left;
    for (list_t* l = g_lines; l; l = l->next) left.emplace_back(static_cast<const char*>(l->data));
    return left;
  }
  static std::string run(int (*pass)(void*), int expected)
  {
    // Google Test allows one capture of a stream at a time, so a caller must not already be
    // capturing standard error. It may capture standard output around this call, as
    // BadLinesStopThePass does.
    testing::internal::CaptureStderr();
    EXPECT_EQ(pass(nullptr), expected);
    return testing::internal::GetCapturedStderr();
  }
  // All passes from the tables to the equations of state.
  static std::string run_gas_passes(int expected)
  {
    testing::internal::CaptureStderr();
    // The && chain stops at the first pass that returns 0, so the gas pass never sees the lines of
    // a failed table pass. An expected 0 does not tell which pass stopped; callers check the
    // message or g_run.finished_early for that.
    const int ok = global_parse_tabulate_lines(nullptr) && global_parse_molecular_lines(nullptr) &&
                   global_parse_eos_lines(nullptr);
    EXPECT_EQ(ok, expected);
    return testing::internal::GetCapturedStderr();
  }
  std::string dir_;
};

struct bad_line_t {
  std::string line;
  std::string message;  // what follows the first ": "
};

TEST_F(TabulateOptions, BadLinesStopThePass)
{
  // One character more than the 1699 that the message names as the limit, so this is the boundary
  // case from above.
  const std::string long_block(1700, 'x');
  const bad_line_t cases[] = {
      {"--tabulate -type create -name a -pT.all < -name p -n 5", "error in input: '-name p -n 5 '; 'missing closer table input '>' '\n"},
      {"--tabulate -type create -name a -pT.all < -name p < -name T >",
       "error in input: '-name p '; 'missing closer table input '>' '\n"},
      {"--tabulate -type create -name a -pT.all -name p", "error in input: '-name'; 'missing open table input '<' '\n"},
      {"--tabulate -type create -bogus", "error in input: '--tabulate -type create -bogus'; '-bogus'; garbage after the end of the input ?\n"},
      {"--tabulate -key k -pT.all < a >", "error in input: '--tabulate -key k -pT.all < a >'; 'missing type'\n"},
      {"--tabulate -type", "error in input: '--tabulate -type'; 'missing type'\n"},
      {"--tabulate -type create -key", "error in input: '--tabulate -type create -key'; 'missing key'\n"},
      {"--tabulate -type -key k -pT.all < a >", "error in input: '--tabulate -type -key k -pT.all < a >'; '-key'; unknown type\n"},
      {"--tabulate -type make -pT.all < a >", "error in input: '--tabulate -type make -pT.all < a >'; 'make'; unknown type\n"},
      {"--tabulate -type create -key k", "error in input: '--tabulate -type create -key k'; 'missing table keyword'\n"},
      {"--tabulate -type read.outer -outerTables < >", "error in input: ''\n"},
      {"--tabulate -type create -name a -pT.all < a > < b > < c > < d >",
       "error in input: '--tabulate -type create -name a -pT.all < a > < b > < c > < d >'; 'more than three table input blocks'\n"},
      {"--tabulate -type create -name a -pT.all < " + long_block + " >",
       "error in input: '--tabulate -type create -name a -pT.all < " + long_block +
           " >'; 'table input block longer than 1699 characters'\n"},
      {"--tabulate -type create -name a -distribution cubic -pT.all < a >",
       "error in input: '--tabulate -type create -name a -distribution cubic -pT.all < a >'; 'cubic'; unknown distribution\n"},
      {"--tabulate -type read.kavex -key k -pT.all < a >",
       "error in input: '--tabulate -type read.kavex -key k -pT.all < a >'; '-pT.all'; is not read by read.kavex\n"},
      {"--tabulate -type read.kavex", "error in input: '--tabulate -type read.kavex'; 'missing tabulation folder  (-key option)'\n"},
      {"--tabulate -type create -key k -pT.all < a >", "error in input: '--tabulate -type create -key k -pT.all < a >'; 'missing name'\n"},
      {"--tabulate -type create -key k r.pT < a >",
       "error in input: '--tabulate -type create -key k r.pT < a >'; 'r.pT'; no tables are made by this request\n"},
      {"--tabulate -type read.outer -key k -pT.all < a >",
       "error in input: '--tabulate -type read.outer -key k -pT.all < a >'; '-pT.all'; no tables are made by this request\n"},
      {"--tabulate -type create -key k -pT.chemistry < -name p -n 3 -min 1 -max 2 > < -name T -n 3 -min 1 -max 2 >",
       "error in input: '--tabulate -type create -key k -pT.chemistry < -name p -n 3 -min 1 -max 2 > < -name T -n 3 "
       "-min 1 -max 2 >'; 'missing mcg information, please add '--multi.component.gas' section'\n"},
      {"--tabulate -type read.outer -outerTables < /nonexistent/table >", "error in input: 'problem with reading table bin file'\n"},
  };
  for (const bad_line_t& c : cases) {
    // Google Test has already called SetUp once and will call TearDown once at the end, so this
    // order keeps the calls paired while giving each case empty registries and an empty list.
    TearDown();
    SetUp();
    set_lines({c.line, "--solve"});
    // Standard output is captured only to keep it out of the test log; the text is dropped after
    // the pass.
    testing::internal::CaptureStdout();
    const std::string err = run(global_parse_tabulate_lines, 0);
    testing::internal::GetCapturedStdout();
    // This has to stop the test: with no ": " in the text, find gives npos, npos + 2 wraps round
    // to 1, and the comparison below would run on a meaningless tail.
    ASSERT_NE(err.find(": "), std::string::npos) << c.line;
    EXPECT_EQ(err.substr(err.find(": ") + 2), c.message) << c.line;
    // A refused line stays in the list, in its place before "--solve", and no table is registered.
    EXPECT_EQ(lines_left(), (std::vector<std::string>{c.line, "--solve"}));
    EXPECT_EQ(hype_table_count(), 0u);
  }
}

// The creation line comes first but needs the gas "air", which is declared after it. The request
// therefore waits until the first eos.table gas, by which time "air" exists.
TEST_F(TabulateOptions, AllTablesComeBeforeTheFirstTabulatedGas)
{
  set_lines({kCreateAir, "--equation.of.state -name air -type eos.ideal.gas",
             "--equation.of.state -name tab -type eos.table"});
  EXPECT_EQ(run_gas_passes(1), "");
  EXPECT_EQ(hype_table_count(), 12u);
  const eos_t* tab = eos_get(1);
  EXPECT_STREQ(tab->name, "tab");
  // Pointer equality: the gas links to the registered table itself, not to a copy. Index 1 above
  // is the second gas declared.
  EXPECT_EQ(tab->table_link[HYPE_R_PT], hype_table_get_by_name("r.pT"));
  // -1 stands for no transport model; the run is not viscous here and the line names none.
  EXPECT_EQ(tab->molecular, -1);
  EXPECT_TRUE(lines_left().empty());
}

// The same lines as the test above with the two gases swapped: the waiting request is carried out
// at "tab", when "air" is not yet registered, so the pass fails and makes no table.
TEST_F(TabulateOptions, ASourceDeclaredAfterTheTabulatedGasIsUnknown)
{
  set_lines({kCreateAir, "--equation.of.state -name tab -type eos.table",
             "--equation.of.state -name air -type eos.ideal.gas"});
  const std::string err = run_gas_passes(0);
  EXPECT_NE(err.find("error in input: 'air'; 'name of eos does not exist'"), std::string::npos) << err;
  EXPECT_EQ(hype_table_count(), 0u);
}

TEST_F(TabulateOptions, WithoutATabulatedGasTheTablesAreMadeAtTheEnd)
{
  set_lines({kCreateAir, "--equation.of.state -name air -type eos.ideal.gas"});
  EXPECT_EQ(run_gas_passes(1), "");
  EXPECT_EQ(hype_table_count(), 12u);
  // With no eos.table gas to trigger it, the request is still carried out within the passes, and
  // nothing is left waiting.
  EXPECT_EQ(hype_table_deferred_count(), 0u);
}

// "-molecular" counts wherever it stands; without it a viscous run gets the
// table transport named after the gas.
TEST_F(TabulateOptions, MolecularOfATabulatedGas)
{
  const struct {
    const char* line;
    const char* model;
  } cases[] = {
      {"--equation.of.state -name tab -type eos.table -molecular m", "m"},
      {"--equation.of.state -molecular m -name tab -type eos.table", "m"},
      {"--equation.of.state -name tab -type eos.table", "~tab.air@table"},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    // Set after SetUp, which writes 0 to it.
    g_system_viscous = 1;
    set_lines({kCreateAir, "--molecular -name m -type molecular.sutherland.air.1",
               "--equation.of.state -name air -type eos.ideal.gas", c.line});
    EXPECT_EQ(run_gas_passes(1), "") << c.line;
    const eos_t* tab = eos_get(1);
    // Stops the test before the cast below, which would turn -1 into the index 4294967295.
    ASSERT_GE(tab->molecular, 0) << c.line;
    EXPECT_STREQ(molecular_get(static_cast<std::uint32_t>(tab->molecular))->name, c.model) << c.line;
    // The generated transport must exist exactly when no model was named; with "m" given, it must
    // not be registered as well.
    EXPECT_EQ(molecular_get_by_name("~tab.air@table") != nullptr, std::strcmp(c.model, "m") != 0) << c.line;
    EXPECT_GT(tab->norm_Re(tab), 0.0) << c.line;
  }
}

TEST_F(TabulateOptions, ReadBackChecksTheDeclaredSource)
{
  set_lines({"--tabulate -name air -type create -key " + dir_ +
                 " -distribution tanh -pT.all < -name p -n 9 -min 1e4 -max 1e6 > < -name T -n 7 -min 200 -max 3000 >",
             "--equation.of.state -name air -type eos.ideal.gas"});
  // Creation into a "-key" folder ends the run, so the chain returns 0 although the tables were
  // written. finished_early is what separates this from an error.
  run_gas_passes(0);
  ASSERT_EQ(g_run.finished_early, 1);
  const struct {
    const char* gas;
    int ok;
  } cases[] = {{"--equation.of.state -name air -type eos.ideal.gas", 1},
               {"--equation.of.state -name air -type eos.ideal.gas -R 296.8", 0}};
  for (const auto& c : cases) {
    reset();
    set_lines({"--tabulate -name air -type read.kavex -key " + dir_, c.gas});
    const std::string err = run_gas_passes(c.ok);
    // Seven is the full twelve less the five viscous tables, as this run is not viscous. The count
    // holds for the refused gas too, so the tables are already loaded when the source is compared.
    ASSERT_EQ(hype_table_count(), 7u) << err;
    // The reading line gives no distribution, so "tanh" can only have come from the files.
    EXPECT_STREQ(hype_table_get_by_name("p.repsilon")->distribution, "tanh");
    if (!c.ok) EXPECT_NE(err.find("was not made from this equation of state"), std::string::npos) << err;
  }
  // A viscous run needs the viscous tables, which this folder holds.
  reset();
  g_system_viscous = 1;
  set_lines({"--tabulate -type read.kavex -key " + dir_});
  EXPECT_EQ(run(global_parse_tabulate_lines, 1), "");
  EXPECT_EQ(hype_table_count(), 12u);
}

TEST_F(TabulateOptions, ViscousTablesMissing)
{
  set_lines({"--tabulate -name air -type create -key " + dir_ +
                 " -distribution linear -pT.all < -name p -n 3 -min 1e4 -max 1e6 > < -name T -n 3 -min 200 -max 3000 >",
             "--equation.of.state -name air -type eos.ideal.gas"});
  run_gas_passes(0);
  // Exactly the five files that a viscous run needs beyond the other seven; the rest of the folder
  // stays readable, so the failure comes from these alone.
  for (const char* t : {"cp.pT", "mu.pT", "ka.pT", "partial.dTdr.repsilon", "partial.dTdepsilon.repsilon"})
    std::filesystem::remove(dir_ + "/hype_tbl_bin_" + t);
  reset();
  g_system_viscous = 1;
  set_lines({"--tabulate -type read.kavex -key " + dir_});
  const std::string err = run(global_parse_tabulate_lines, 0);
  EXPECT_NE(err.find("The viscous tables are missing - repeat the creation of tabulate in viscous condition"),
            std::string::npos)
      << err;
}

class TabulateRuns : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("tabulate-runs"); }
  void TearDown() override
  {
    // The overload with an error code does not throw on a file system error, so a failed clean-up
    // cannot turn a passed test into a failed one.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
};

// A creation run ends with success once its files are written; a run whose
// tables cannot be written ends with failure on every rank.
TEST_F(TabulateRuns, CreationRunEndsLikeAConverter)
{
  std::filesystem::create_directories(dir_ + "/tables");
  const std::vector<std::string> args = {"--tabulate", "-name", "air", "-type", "create", "-key", "tables", "-pT.all",
                                         "<", "-name", "p", "-n", "5", "-min", "1e4", "-max", "1e6", ">", "<", "-name",
                                         "T", "-n", "4", "-min", "300", "-max", "3000", ">", "--equation.of.state",
                                         "-name", "air", "-type", "eos.ideal.gas"};
  kavex_test::command_result_t r = kavex_test::run_kavex(2, args, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  std::size_t files = 0;
  for (const std::string& f : kavex_test::list_dir(dir_ + "/tables")) {
    // rfind with start position 0 can match only at the beginning, which makes it a prefix test.
    EXPECT_EQ(f.rfind("hype_tbl_bin_", 0), 0u) << f;
    ++files;
  }
  EXPECT_EQ(files, 12u);
  std::vector<std::string> bad = args;
  // Element 6 is the value after "-key". The folder is never created, so the export has nowhere to
  // write.
  bad[6] = "no_such_folder";
  r = kavex_test::run_kavex(2, bad, dir_);
  EXPECT_EQ(r.status, 1);
  // The message must appear once although two ranks run and the whole run ends with status 1.
  EXPECT_EQ(kavex_test::count_occurrences(r.err, "problem with export hype table. check directory exist no_such_folder"),
            1)
      << r.err;
}

// Tables from the gas mixture in equilibrium: the master makes them, every
// rank ends with success once they are written.
TEST_F(TabulateRuns, ChemistryCreationRunEndsWithSuccess)
{
  // Set in this process before the run, so that the program started below can inherit it.
  setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  std::filesystem::create_directories(dir_ + "/tables");
  // The T block stands before the p block here, the reverse of the other tests, so the blocks are
  // told apart by "-name" and not by position.
  const std::vector<std::string> args = {
      "--multi.component.gas", "-name", "air", "-kinetics", "none", "-composition", "N2=0.767", "O2=0.233", "NO=0",
      "N=0", "O=0", "composition.end", "--tabulate", "-type", "create", "-key", "tables", "-pT.chemistry", "<",
      "-name", "T", "-n", "6", "-min", "300", "-max", "6000", ">", "<", "-name", "p", "-n", "3", "-min", "1e3",
      "-max", "1e6", ">"};
  const kavex_test::command_result_t r = kavex_test::run_kavex(2, args, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> files = kavex_test::list_dir(dir_ + "/tables");
  EXPECT_EQ(files.size(), 12u);  // 2 pT, 5 r-epsilon, 5 species
  // One occurrence from two ranks shows that the generation is not repeated on each of them.
  EXPECT_EQ(kavex_test::count_occurrences(r.out, "mcg: generating p,T tables"), 1) << r.out;
}

}  // namespace
