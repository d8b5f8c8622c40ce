// The "--molecular" and "--equation.of.state" passes: tables of option lines
// against the records they make or the exact message they report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "ablation/eos_ablation.h"
#include "core/global.h"
#include "core/list.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "input/global_parse_eos_lines.h"
#include "input/global_parse_molecular_lines.h"
#include "support/run_command.h"

namespace {

// Drives the two option passes in process on a hand-built g_lines list, then checks the records,
// the registered names and the lines left over. The registry, the models, the gases and the list
// are global state, so set-up creates them afresh and teardown releases the three modules in
// reverse order. A test fills the list, calls a pass through run with the return value it expects,
// and reads the results. Where a gas refers to a model by name, the molecular pass has to run
// first. A second fixture starts the real program in a temporary directory and checks its exit
// status and output.
class GasOptions : public testing::Test {
 protected:
  void SetUp() override
  {
    unique_init();
    molecular_init();
    eos_init();
    g_lines = nullptr;
  }
  void TearDown() override
  {
    while (g_lines) g_lines = list_remove(g_lines, g_lines->data);
    eos_dealloc();
    molecular_dealloc();
    unique_free();
  }
  // Replaces whatever the list still holds. The lines are pushed from last to first because
  // list_push adds at the head: for a, b, c it pushes c, b, a, and the passes then meet a first.
  // Each text is duplicated because the vector is usually a temporary that ends with the call.
  static void set_lines(const std::vector<std::string>& lines)
  {
    while (g_lines) g_lines = list_remove(g_lines, g_lines->data);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) g_lines = list_push(g_lines, strdup(it->c_str()));
  }
  // Copies the texts from head to tail and leaves the list as it is, so a test can compare the
  // remaining lines and their order in one step.
  static std::vector<std::string> lines_left()
  {
    std::vector<std::string> left;
    for (list_t* l = g_lines; l; l = l->next) left.emplace_back(static_cast<const char*>(l->data));
    return left;
  }
  // Runs a pass and returns what it wrote to the error stream.
  static std::string run(int (*pass)(void*), int expected)
  {
    testing::internal::CaptureStderr();
    // EXPECT rather than ASSERT, so that the capture is always ended by the next line even when
    // the pass returns something else. Callers that need the pass to have succeeded have to look
    // at their own results.
    EXPECT_EQ(pass(nullptr), expected);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(GasOptions, MolecularLinesBecomeModels)
{
  // The options of a line may come in any order: the first line has its id before the name, the
  // third has a coefficient before the type. The "--solve" line belongs to another pass and has to
  // stay in the list.
  set_lines({"--solve -eos air", "--molecular -id 17 -name m1 -type molecular.sutherland.air.2",
             "--molecular -name m2 -type molecular.sutherland.air.1 -Mu2 120",
             "--molecular -name m3 -Eta0 1.8e-5 -type molecular.sutherland.air.1"});
  EXPECT_EQ(run(global_parse_molecular_lines, 1), "");
  EXPECT_EQ(lines_left(), std::vector<std::string>{"--solve -eos air"});
  ASSERT_EQ(molecular_count(), 3u);
  const molecular_t* m1 = molecular_get(0);
  EXPECT_STREQ(m1->name, "m1");
  EXPECT_EQ(m1->id, 17u);
  EXPECT_EQ(m1->mu, molecular_mu_reference);
  // Models 1 and 2 share the type molecular.sutherland.air.1 but differ in what they set. The one
  // with "-Mu2 120" gets the Sutherland function and keeps 120 at index 2 of cmu; the one with
  // only "-Eta0" keeps the reference function and stores its own eta0.
  EXPECT_EQ(molecular_get(1)->mu, molecular_mu_sutherland);
  EXPECT_DOUBLE_EQ(molecular_get(1)->cmu[2], 120.0);
  EXPECT_EQ(molecular_get(2)->mu, molecular_mu_reference);
  EXPECT_DOUBLE_EQ(molecular_get(2)->eta0, 1.8e-5);
  // Besides its record, a model gets an entry in the registry, marked with its kind. Names and ids
  // are shared by all kinds there, which is why the tables below can provoke clashes with an entry
  // that is no model.
  EXPECT_EQ(unique_find_name("m3")->kind, static_cast<std::uint32_t>(UNIQUE_MOLECULAR));
}

struct bad_line_t {
  const char* line;
  const char* message;  // what follows the message number
};

// The rows count on the name "taken" and the id 5, which the test registers as UNIQUE_BC before
// each row. An option at the end of the line without its value is reported like one that was left
// out: "-name" alone still gives 'missing name'. The id 4294967296 is 2 to the power 32, one more
// than 32 unsigned bits can hold, so it is out of range just like -3.
const bad_line_t kBadMolecularLines[] = {
    {"--molecular -type molecular.sutherland.air.1", "error in input: '--molecular -type molecular.sutherland.air.1'; "
                                                     "'missing name'\n"},
    {"--molecular -name m", "error in input: '--molecular -name m'; 'missing type'\n"},
    {"--molecular -name m -type", "error in input: '--molecular -name m -type'; 'missing type'\n"},
    {"--molecular -name", "error in input: '--molecular -name'; 'missing name'\n"},
    {"--molecular -name m -id", "error in input: '--molecular -name m -id'; 'missing id'\n"},
    {"--molecular -name m -type molecular.table",
     "error in input: '--molecular -name m -type molecular.table'; 'unknown type'\n"},
    {"--molecular -name m -type molecular.sutherland",
     "error in input: '--molecular -name m -type molecular.sutherland'; 'unknown type'\n"},
    {"--molecular -id 5 -name m -type molecular.sutherland.air.1",
     "error in input: '--molecular -id 5 -name m -type molecular.sutherland.air.1'; '5'; already been used\n"},
    {"--molecular -id five -name m -type molecular.sutherland.air.1",
     "error in input: '--molecular -id five -name m -type molecular.sutherland.air.1'; 'five'; not a number\n"},
    {"--molecular -id -3 -name m -type molecular.sutherland.air.1",
     "error in input: '--molecular -id -3 -name m -type molecular.sutherland.air.1'; '-3'; number out of range\n"},
    {"--molecular -id 4294967296 -name m -type molecular.sutherland.air.1",
     "error in input: '--molecular -id 4294967296 -name m -type molecular.sutherland.air.1'; '4294967296'; "
     "number out of range\n"},
    {"--molecular -name taken -type molecular.sutherland.air.1", "duplicate name: 'taken'\n"},
    {"--molecular -name m -type molecular.sutherland.air.2 -Ka2 100",
     "error in input: '--molecular -name m -type molecular.sutherland.air.2 -Ka2 100'; "
     "'mixup of molecular properties input'\n"},
    {"--molecular -name m -type molecular.sutherland.air.1 -Mu1",
     "error in input: '--molecular -name m -type molecular.sutherland.air.1 -Mu1'; 'missing gas-CMu1'\n"},
};

TEST_F(GasOptions, BadMolecularLinesStopThePass)
{
  for (const bad_line_t& bad : kBadMolecularLines) {
    // The fixture is set up once per test, but each row needs an empty registry and no models.
    // Teardown comes first because a set-up already happened, and the last set-up in the loop is
    // matched by the teardown that the framework runs itself.
    TearDown();
    SetUp();
    ASSERT_NE(unique_add(5, 0, UNIQUE_BC, "%s", "taken"), nullptr);
    set_lines({"--molecular -name before -type molecular.sutherland.air.1", bad.line,
               "--molecular -name after -type molecular.sutherland.air.1"});
    const std::string err = run(global_parse_molecular_lines, 0);
    ASSERT_NE(err.find(": "), std::string::npos) << bad.line;
    // Cuts the text at the first ": " only, so "# [000] err 0003: error in input: ..." becomes
    // "error in input: ...". All that follows is compared, so a further message the row doesn't
    // list makes it fail.
    EXPECT_EQ(err.substr(err.find(": ") + 2), bad.message) << bad.line;
    // A line leaves the list once it is done, while the refused one and those behind it stay.
    // Nothing is rolled back: "before" remains as the single model, and the bad line must not have
    // added another.
    EXPECT_EQ(lines_left(), (std::vector<std::string>{bad.line, "--molecular -name after -type "
                                                                  "molecular.sutherland.air.1"}));
    EXPECT_EQ(molecular_count(), 1u) << bad.line;
  }
}

TEST_F(GasOptions, PerfectGasGetsItsOwnSutherlandModel)
{
  set_lines({"--equation.of.state -id 3 -name air -type eos.ideal.gas -gamma 1.4"});
  EXPECT_EQ(run(global_parse_eos_lines, 1), "");
  EXPECT_EQ(g_lines, nullptr);
  ASSERT_EQ(eos_count(), 1);
  ASSERT_EQ(molecular_count(), 1u);
  const molecular_t* m = molecular_get(0);
  // The default model is named after its gas: "~", the gas name, then ".air@sutherland". The tests
  // below look it up by this exact text.
  EXPECT_STREQ(m->name, "~air.air@sutherland");
  EXPECT_EQ(m->mu, molecular_mu_sutherland);
  const eos_t* air = eos_get(0);
  EXPECT_EQ(air->id, 3u);
  // This is the position for molecular_get, not an id: the gas has id 3, yet its model is number 0
  // because it is the first one made.
  EXPECT_EQ(air->molecular, 0);
  EXPECT_EQ(air->print, eos_ideal_gas_print);
  // The model gives the gas its reference viscosity.
  EXPECT_NEAR((1.0 / air->norm_r(air)) / air->norm_Re(air), 1.789e-5, 2e-8);
}

TEST_F(GasOptions, NamedModelIsBoundAndNoneIsMade)
{
  // The passes run on separate lists here, so the gas line finds "visc" through the registry and
  // not through a line still waiting.
  set_lines({"--molecular -name visc -type molecular.sutherland.air.2"});
  ASSERT_EQ(run(global_parse_molecular_lines, 1), "");
  set_lines({"--equation.of.state -name air -molecular visc -type eos.ideal.gas"});
  EXPECT_EQ(run(global_parse_eos_lines, 1), "");
  EXPECT_EQ(molecular_count(), 1u);
  EXPECT_EQ(eos_get(0)->molecular, 0);
  EXPECT_EQ(unique_find_name("~air.air@sutherland"), nullptr);
}

TEST_F(GasOptions, AblationGasAlwaysMakesItsGasModel)
{
  set_lines({"--molecular -name visc -type molecular.sutherland.air.2",
             "--equation.of.state -name abl -type eos.ablation -molecular visc -R 300"});
  ASSERT_EQ(run(global_parse_molecular_lines, 1), "");
  ASSERT_EQ(run(global_parse_eos_lines, 1), "");
  // "visc" is model 0 and the ablation line adds "~abl.gas" as model 1. The gas is bound to 1
  // although its line names "visc", so "-molecular" doesn't replace the generated model for this
  // type.
  ASSERT_EQ(molecular_count(), 2u);
  EXPECT_STREQ(molecular_get(1)->name, "~abl.gas");
  const eos_t* e = eos_get(0);
  EXPECT_EQ(e->molecular, 1);
  EXPECT_EQ(e->print, eos_ablation_print);
  EXPECT_DOUBLE_EQ(e->R, 300.0);
}

TEST_F(GasOptions, ModelOfTheDefaultNameIsReused)
{
  // The user's model already has the name that the gas would give its default one. The gas must
  // bind to it; registering the name a second time would clash, so the count stays at one.
  set_lines({"--molecular -name ~air.air@sutherland -type molecular.sutherland.air.2",
             "--equation.of.state -name air -type eos.ideal.gas"});
  ASSERT_EQ(run(global_parse_molecular_lines, 1), "");
  EXPECT_EQ(run(global_parse_eos_lines, 1), "");
  EXPECT_EQ(molecular_count(), 1u);
  EXPECT_EQ(eos_get(0)->molecular, 0);
}

// "taken" exists in the registry but under another kind, so as a "-molecular" value it is as
// unknown as "nothing". The value 1e-400 is smaller than any double above zero and is refused as a
// number, before the check for positive values. The eos.table row expects two messages, so the
// prefix of the second one is part of its text.
const bad_line_t kBadEosLines[] = {
    {"--equation.of.state -type eos.ideal.gas", "error in input: '--equation.of.state -type eos.ideal.gas'; "
                                                "'missing name'\n"},
    {"--equation.of.state -name g", "error in input: '--equation.of.state -name g'; 'missing type'\n"},
    {"--equation.of.state -name g -type", "error in input: '--equation.of.state -name g -type'; 'missing type'\n"},
    {"--equation.of.state -name g -type eos.ideal.gas -molecular",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -molecular'; 'missing molecular'\n"},
    {"--equation.of.state -name g -type eos.ideal.gas -molecular nothing",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -molecular nothing'; 'nothing'; "
     "unknown molecular\n"},
    {"--equation.of.state -name g -type eos.ideal.gas -molecular taken",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -molecular taken'; 'taken'; "
     "unknown molecular\n"},
    {"--equation.of.state -name g -type eos.perfect",
     "error in input: '--equation.of.state -name g -type eos.perfect'; 'unknown type'\n"},
    {"--equation.of.state -id 5 -name g -type eos.ideal.gas",
     "error in input: '--equation.of.state -id 5 -name g -type eos.ideal.gas'; '5'; already been used\n"},
    {"--equation.of.state -name g -type eos.ideal.gas -R",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -R'; 'missing gas-constant'\n"},
    {"--equation.of.state -name g -type eos.ideal.gas -ref.p 1e5Pa",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -ref.p 1e5Pa'; '1e5Pa'; not a number\n"},
    // Values no gas can have: c_v = R / (gamma - 1) and the reference
    // factors divide by them. An underflow is not zero.
    {"--equation.of.state -name g -type eos.ideal.gas -gamma 1",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -gamma 1'; '1'; "
     "the ratio of specific heats must be greater than 1\n"},
    {"--equation.of.state -name g -type eos.ideal.gas -gamma -0",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -gamma -0'; '-0'; "
     "the ratio of specific heats must be greater than 1\n"},
    {"--equation.of.state -name g -type eos.ideal.gas -R 0",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -R 0'; '0'; the gas constant must be positive\n"},
    {"--equation.of.state -name g -type eos.ideal.gas -R -287",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -R -287'; '-287'; "
     "the gas constant must be positive\n"},
    {"--equation.of.state -name g -type eos.ideal.gas -ref.p 0",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -ref.p 0'; '0'; "
     "a reference value must be positive\n"},
    {"--equation.of.state -name g -type eos.ideal.gas -ref.T -1",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -ref.T -1'; '-1'; "
     "a reference value must be positive\n"},
    {"--equation.of.state -name g -type eos.ideal.gas -ref.length 0",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -ref.length 0'; '0'; "
     "a reference value must be positive\n"},
    {"--equation.of.state -name g -type eos.ideal.gas -ref.p 1e-400",
     "error in input: '--equation.of.state -name g -type eos.ideal.gas -ref.p 1e-400'; '1e-400'; not a number\n"},
    {"--equation.of.state -name g -type eos.table",
     "error in input: '--equation.of.state -name g -type eos.table'; 'r.pT'\n"
     "# [000] err 0003: error in input: 'problem with eos_table'\n"},
    {"--equation.of.state -name g -type eos.mcg",
     "error in input: '--equation.of.state -name g -type eos.mcg'; 'missing mcg information, please add "
     "'--multi.component.gas' section'\n"},
    {"--equation.of.state -name taken -type eos.ideal.gas -molecular visc", "duplicate name: 'taken'\n"},
};

TEST_F(GasOptions, BadEosLinesStopThePass)
{
  for (const bad_line_t& bad : kBadEosLines) {
    TearDown();
    SetUp();
    ASSERT_NE(unique_add(5, 0, UNIQUE_BC, "%s", "taken"), nullptr);
    // Makes the model directly, without the molecular pass, and with an id the registry hands out.
    // The "before" line and the last row of the table name it, and with it bound they need no
    // default model.
    ASSERT_EQ(molecular_parse(unique_next_id(), "visc", "--molecular"), 1);
    set_lines({"--equation.of.state -name before -type eos.ideal.gas -molecular visc", bad.line,
               "--equation.of.state -name after -type eos.ideal.gas"});
    // Keeps anything the pass prints to standard output out of the test log. Only the error stream
    // is compared.
    testing::internal::CaptureStdout();
    const std::string err = run(global_parse_eos_lines, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(err.find(": "), std::string::npos) << bad.line;
    EXPECT_EQ(err.substr(err.find(": ") + 2), bad.message) << bad.line;
    EXPECT_EQ(lines_left(), (std::vector<std::string>{bad.line, "--equation.of.state -name after -type eos.ideal.gas"}));
    EXPECT_EQ(eos_count(), 1) << bad.line;
  }
}

// An explicit id of the equation of state is not yet registered when its
// default model draws one: the two must still differ.
TEST_F(GasOptions, DefaultModelNeverTakesTheIdOfItsGas)
{
  set_lines({"--equation.of.state -id 0 -name air -type eos.ideal.gas",
             "--equation.of.state -id 2 -name argon -type eos.ideal.gas -R 208.13"});
  EXPECT_EQ(run(global_parse_eos_lines, 1), "");
  ASSERT_EQ(eos_count(), 2);
  EXPECT_EQ(eos_get(0)->id, 0u);
  EXPECT_EQ(eos_get(1)->id, 2u);
  ASSERT_EQ(molecular_count(), 2u);
  // Each model is compared with the ids of both gases, since one registry serves them all. If the
  // model of "air" took 2, the id would be gone when the line of "argon" asks for it.
  for (std::uint32_t i = 0; i < 2; ++i) {
    const molecular_t* m = molecular_get(i);
    EXPECT_NE(m->id, 0u);
    EXPECT_NE(m->id, 2u);
    // Looking up by id and by name must lead to the same entry, so the id in the record is the one
    // registered for that model.
    EXPECT_EQ(unique_find_id(m->id), unique_find_name(m->name));
  }
  EXPECT_NE(molecular_get(0)->id, molecular_get(1)->id);
}

TEST_F(GasOptions, GasesAndModelsKeepTheirInputOrder)
{
  set_lines({"--equation.of.state -name a -type eos.ideal.gas", "--molecular -name m -type molecular.sutherland.air.1",
             "--equation.of.state -name b -type eos.ideal.gas -molecular m"});
  ASSERT_EQ(run(global_parse_molecular_lines, 1), "");
  ASSERT_EQ(run(global_parse_eos_lines, 1), "");
  ASSERT_EQ(eos_count(), 2);
  EXPECT_STREQ(eos_get(0)->name, "a");
  EXPECT_STREQ(eos_get(1)->name, "b");
  // Positions differ between the two kinds. The molecular pass runs first and makes "m" number 0;
  // the gas "a" then adds its default model as number 1. So gas 0 points to model 1 and gas 1 to
  // model 0, and the names show that the two weren't swapped.
  EXPECT_STREQ(molecular_get(static_cast<std::uint32_t>(eos_get(0)->molecular))->name, "~a.air@sutherland");
  EXPECT_STREQ(molecular_get(static_cast<std::uint32_t>(eos_get(1)->molecular))->name, "m");
}

// The passes in the real program on two ranks: a bad line is reported once
// and every rank stops with status 1; the help shows the models' texts once.
class GasOptionRuns : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("gas-options"); }
  void TearDown() override
  {
    std::error_code ec;
    // The overload with an error code doesn't throw on a file system error, so a directory that
    // can't be removed doesn't fail a test that has passed.
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
};

TEST_F(GasOptionRuns, BadLinesStopEveryRank)
{
  // The program joins its arguments into a line with a space after each word, so the quoted lines
  // end in a space that the tables above don't have. The value "1,4" shows that the whole word
  // must be a number: the leading 1 isn't taken on its own.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--equation.of.state", "-name", "air", "-type", "eos.ideal.gas", "-gamma", "1,4"},
       "# [000] err 0005: error in input: '--equation.of.state -name air -type eos.ideal.gas -gamma 1,4 '; '1,4'; "
       "not a number\n"},
      {{"--molecular", "-name", "m", "-type", "molecular.table"},
       "# [000] err 0004: error in input: '--molecular -name m -type molecular.table '; 'unknown type'\n"},
      {{"--equation.of.state", "-name", "air", "-type", "eos.ideal.gas", "-gamma", "1"},
       "# [000] err 0005: error in input: '--equation.of.state -name air -type eos.ideal.gas -gamma 1 '; '1'; "
       "the ratio of specific heats must be greater than 1\n"},
      {{"--equation.of.state", "-name", "t", "-type", "eos.table"},
       "# [000] err 0004: error in input: '--equation.of.state -name t -type eos.table '; 'r.pT'\n"},
  };
  for (const auto& c : cases) {
    const kavex_test::command_result_t r = kavex_test::run_kavex(2, c.args, dir_);
    EXPECT_EQ(r.status, 1) << c.message;
    // The text is searched in the error output of the whole run, where a report from both ranks
    // would be counted twice. Further messages are allowed here, such as the second one for
    // eos.table.
    EXPECT_EQ(kavex_test::count_occurrences(r.err, c.message), 1) << r.err;
  }
}

// Tabulated gas serves only the equilibrium-gas systems: with a mean-flow
// system the run stops at the refusal, on every rank, with status 1 and
// before any state is computed from the tables.
TEST_F(GasOptionRuns, TabulatedGasWithoutAnEquilibriumGasSystemStopsAtTheRefusal)
{
  // The directory has to exist before the first run, which writes its tables there. Both runs get
  // the same working directory, so "./tables" means the same place to each.
  std::filesystem::create_directories(dir_ + "/tables");
  const std::vector<std::string> air = {"--equation.of.state", "-name", "air", "-type", "eos.ideal.gas"};
  std::vector<std::string> create = air;
  for (const char* w : {"--tabulate", "-name", "air", "-type", "create", "-key", "./tables", "-distribution", "linear",
                        "-pT.all", "<", "-name", "p", "-n", "5", "-min", "1e3", "-max", "1e6", ">", "<", "-name", "T",
                        "-n", "5", "-min", "100", "-max", "3000", ">"})
    create.push_back(w);
  const kavex_test::command_result_t made = kavex_test::run_kavex(1, create, dir_);
  // Without the tables the second run would stop for another reason, so the test ends here if they
  // couldn't be made.
  ASSERT_EQ(made.status, 0) << made.err;
  // The second run defines two gases: "air", whose tables are read back, and "tab", which has the
  // type eos.table. "--solve" picks "tab", and the only system is a mean-flow one, which leads to
  // the refusal.
  std::vector<std::string> run = air;
  for (const char* w : {"--tabulate", "-name", "air", "-type", "read.kavex", "-key", "./tables", "--equation.of.state",
                        "-name", "tab", "-type", "eos.table", "--solve", "-eos", "tab", "-iterations", "2", "--system",
                        "-name", "flow", "-type", "ideal.gas.mf.inviscid", "--uns", "-name", "tube", "-prefix", "none"})
    run.push_back(w);
  const kavex_test::command_result_t r = kavex_test::run_kavex(2, run, dir_);
  EXPECT_EQ(r.status, 1) << r.err;
  // The message number is part of the expected text, so the test also fails when an earlier
  // message is added or dropped.
  EXPECT_EQ(kavex_test::count_occurrences(r.err, "err 0012: unimplemented: eos.table without an equilibrium-gas system\n"),
            1)
      << r.err;
  // Exit status 1 alone wouldn't tell a refusal from a failed assertion, so the output is searched
  // for the latter as well.
  EXPECT_EQ(r.err.find("assertion"), std::string::npos) << r.err;
}

TEST_F(GasOptionRuns, HelpShowsTheModelsOnce)
{
  const kavex_test::command_result_t r = kavex_test::run_kavex(2, {"--h"}, dir_);
  EXPECT_EQ(r.status, 0);
  // The searched text spans several lines, so it fixes the order of the types and of the first
  // option as well as the wording. With two ranks, a count of one means the help wasn't printed by
  // both.
  EXPECT_EQ(kavex_test::count_occurrences(r.out, "types: molecular.sutherland.air.1, molecular.sutherland.air.2\n"
                                                 "-name $name\n\tSets the name of the molecular.\n"),
            1)
      << r.out;
  EXPECT_EQ(kavex_test::count_occurrences(r.out, "type: eos.ideal.gas\n-name $name\n"
                                                 "\tSets the name of the equation of state (EOS).\n"),
            1);
}

}  // namespace
