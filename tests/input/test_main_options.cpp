// The main-option check and the run flags, in this process.
#include <gtest/gtest.h>

#include <utility>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/global_settings.h"
#include "core/option_parse.h"
#include "input/global_main_options.h"
#include "input_fixture.h"

namespace kavex_test {
namespace {

using lines_t = std::vector<std::string>;

// The fixture's read() joins words into lines, a "--" word opening a new one and each word
// followed by a blank; hence expected lines such as "--str -x " end in a blank.
class main_options_test : public input_fixture {};

TEST_F(main_options_test, EveryKnownMainOptionPassesTheCheck)
{
  ASSERT_EQ(read({"--lib", "--parallel", "--petsc", "--var", "--def", "k", "v", "--vertex", "--equation.of.state",
                  "--tabulate", "--multi.component.gas", "--material", "--molecular", "--log", "--table", "--plot",
                  "--pcd", "--bc", "--solve", "--system", "--uns", "--str", "--uni", "--dry.run", "--no.restart.save",
                  "--post", "--domain", "--init", "--solver.extra", "--hx"}),
            1);
  // The capture starts after read(), so the empty text speaks for the check alone.
  testing::internal::CaptureStderr();
  EXPECT_EQ(global_check_main_options(nullptr), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(main_options_test, FirstUnknownLineIsNamed)
{
  ASSERT_EQ(read({"--solve", "-p", "1", "--bogus", "x", "--zzz", "--bc"}), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(global_check_main_options(nullptr), 0);
  // The whole output is compared, so the check must stop at its first unknown line: "--zzz"
  // further on may not be reported as well.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "# [000] err 0003: error in input: '--bogus x '\n");
}

// One row of the flag test: the words given, the values both flags must end with and the lines
// that must be left, in their order.
struct flag_case_t {
  const char* what;
  lines_t args;
  int dry_run;
  int no_restart_save;
  lines_t remaining;
};

TEST_F(main_options_test, RunFlagsAreSetAndTheirLinesRemoved)
{
  const flag_case_t cases[] = {
      {"dry run", {"--solve", "--dry.run", "--bc"}, 1, 0, {"--solve ", "--bc "}},
      {"no restart save is not --n", {"--no.restart.save", "--solve"}, 0, 1, {"--solve "}},
      {"post sets both", {"--post", "--solve"}, 1, 1, {"--solve "}},
      {"no flag", {"--solve", "--str", "-x"}, 0, 0, {"--solve ", "--str -x "}},
  };
  for (const auto& c : cases) {
    global_free();
    global_init();
    // The flags are globals that outlive a row. Without the reset, the 1 that the first row leaves
    // in g_dry_run could be taken for a result of the second, which expects 0.
    g_dry_run = g_no_restart_save = 0;
    ASSERT_EQ(read(c.args), 1) << c.what;
    EXPECT_EQ(global_parse_commands_lines(nullptr), 1) << c.what;
    EXPECT_EQ(g_dry_run, c.dry_run) << c.what;
    EXPECT_EQ(g_no_restart_save, c.no_restart_save) << c.what;
    EXPECT_EQ(lines(), c.remaining) << c.what;
    // Setting a flag does not count as an early finish.
    EXPECT_EQ(g_run.finished_early, 0) << c.what;
  }
}

struct converter_case_t {
  const char* what;
  lines_t args;
  std::string message;
};

// Converter modes with bad words or missing files fail, with a reason.
TEST_F(main_options_test, ConverterModesCheckTheirWordsAndFail)
{
  // The messages show how a grid name is used: "grid" becomes "grid.vrt" or "grid.cgns", while
  // cnv2cnv opens "a" as given. "4x" has to fail as a whole and may not be read as 4.
  const converter_case_t cases[] = {
      {"too few words", {"--star2metis", "grid", "4"}, "err 0004: error in input: '--star2metis grid 4 '; 'missing parameters'"},
      {"no parts", {"--star2metis", "grid", "0", "out"}, "'n must be greater than zero'"},
      {"parts not a number", {"--cgns2metis", "grid", "4x", "out"}, "err 0005: error in input: '--cgns2metis grid 4x out '; '4x'; not a number"},
      {"star2metis without a grid", {"--star2metis", "grid", "4", "out"}, "err 0014: unable to open file:'grid.vrt'"},
      {"cgns2metis without a grid", {"--cgns2metis", "grid", "4", "out"}, "err 0044: CGNS error: grid.cgns not a proper CGNS file"},
      {"star2split too few words", {"--star2split", "grid", "1", "2"}, "'missing star2split x, y, or z splits'"},
      {"star2split zero split", {"--star2split", "grid", "1", "0", "2"}, "'x, y, and z splits must be greater than zero'"},
      {"star2split without a grid", {"--star2split", "grid", "1", "1", "2"}, "err 0014: unable to open file:'grid.vrt'"},
      {"cnv2cnv without its files", {"--cnv2cnv", "a", "b", "c", "d", "mf"}, "err 0014: unable to open file:'a'"},
  };
  for (const auto& c : cases) {
    global_free();
    global_init();
    // Cleared for each row, so the check at the end shows that a failed converter does not report
    // a finished run.
    g_run.finished_early = 0;
    ASSERT_EQ(read(c.args), 1) << c.what;
    testing::internal::CaptureStderr();
    EXPECT_EQ(global_parse_commands_lines(nullptr), 0) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
    EXPECT_EQ(g_run.finished_early, 0) << c.what;
  }
}

TEST_F(main_options_test, StrictNumbers)
{
  double x = 0;
  long n = 0;
  EXPECT_EQ(option_parse_double("1.5e-3", &x), 1);
  EXPECT_DOUBLE_EQ(x, 1.5e-3);
  EXPECT_EQ(option_parse_double("-2", &x), 1);
  EXPECT_DOUBLE_EQ(x, -2.0);
  // An underflow is not the zero it would be read as, nor a subnormal that
  // reads as zero once denormals are flushed.
  for (const char* bad : {"", "1.5x", "x", " 1", "1 ", "inf", "nan", "1e999", "--", "1e-400", "-1e-400", "1e-310"})
    EXPECT_EQ(option_parse_double(bad, &x), 0) << "'" << bad << "'";
  // Numbers are decimal only: strtod alone reads "0x10" as 16 and "0x1p4"
  // as 16 too.
  for (const char* bad : {"0x10", "0X1A", "-0x10", "0x1p4", "1e", "1e+", ".", "+", "-.", "e5", "1.2.3", "1e5.0", "\t1",
                          "1d5", "+-1", "INF", "infinity", "NaN"})
    EXPECT_EQ(option_parse_double(bad, &x), 0) << "'" << bad << "'";
  // A leading zero does not mean octal: "010" is 10, not 8. A point needs digits on one side only,
  // so ".5" and "5." pass while "." alone fails above. These values have exact binary forms, so
  // EXPECT_EQ can compare them without tolerance.
  const std::pair<const char*, double> decimals[] = {{"16", 16.0},   {"+16", 16.0}, {".5", 0.5},    {"5.", 5.0},
                                                     {"-.5e1", -5.0}, {"1E2", 100.0}, {"1e+2", 100.0}, {"010", 10.0}};
  for (const auto& [word, value] : decimals) {
    EXPECT_EQ(option_parse_double(word, &x), 1) << "'" << word << "'";
    EXPECT_EQ(x, value) << word;
  }
  // A zero stays a true zero whatever its exponent: "0e-400" passes although "1e-400" is refused
  // as an underflow. "-0" passes as well, since -0.0 == 0.0.
  for (const char* zero : {"0", "-0", "0e-400", "0.000"}) {
    EXPECT_EQ(option_parse_double(zero, &x), 1) << "'" << zero << "'";
    EXPECT_EQ(x, 0.0) << zero;
  }
  EXPECT_EQ(option_parse_long("-17", &n), 1);
  EXPECT_EQ(n, -17);
  // Whole numbers only: "1.0" is a valid double but no long, and the twenty nines exceed the
  // largest 64-bit value, about 9.2e18.
  for (const char* bad : {"", "1.0", "5x", "0x10", "99999999999999999999", " 3", "\t3"})
    EXPECT_EQ(option_parse_long(bad, &n), 0) << "'" << bad << "'";
}

}  // namespace
}  // namespace kavex_test
