// "--plot" and "--pcd": the objects they make, the exact messages they fail
// with, and the refusal of two objects that would write the same files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/unique.h"
#include "input/global_parse_output_lines.h"
#include "input_fixture.h"
#include "output/pcd.h"
#include "output/plot.h"

namespace kavex_test {
namespace {

// Runs a single output pass over the given lines and keeps its error text in err_. parse() does
// not reset anything: the lists are renewed by SetUp() and TearDown() of the base fixture. A
// second parse() in the same test therefore meets the objects of the first, which the tests for
// shared file names need, while the loops over bad lines renew the lists by hand.
class output_options_test : public input_fixture {
 protected:
  // Reads the lines and runs one pass; the error text is kept.
  int parse(int (*pass)(void*), const std::vector<std::string>& args)
  {
    // -1 differs from the 0 of a refused line, so the tests of bad lines notice when the words
    // were not read at all.
    if (!read(args)) return -1;
    testing::internal::CaptureStderr();
    const int ok = pass(nullptr);
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  std::string err_;
};

TEST_F(output_options_test, PlotLineFillsTheObject)
{
  ASSERT_EQ(parse(global_parse_plot_lines, {"--plot", "-name", "flow", "-cgns", "-vessa", "-interval", "7",
                                            "-sequential", "-include.neig", "-prefix", "out/a?b_"}),
            1);
  ASSERT_EQ(plot_count(), 1u);
  const plot_t* p = plot_get(0);
  EXPECT_EQ(p->name, "flow");
  EXPECT_EQ(p->format, PLOT_FORMAT_VESSA);  // the last format keyword wins
  EXPECT_EQ(p->interval, 7);
  EXPECT_EQ(p->sequential, 1);
  EXPECT_EQ(p->include_neig, 1);
  // A '?' in the prefix is read as a blank.
  EXPECT_EQ(p->prefix, "out/a b_");
  EXPECT_EQ(p->idx, 0u);
  EXPECT_EQ(p->last, 0);
  // The name is registered for the kind plot, so other options can find the object by it.
  EXPECT_EQ(unique_find_name("flow")->kind, static_cast<std::uint32_t>(UNIQUE_PLOT));
}

TEST_F(output_options_test, PlotDefaultsAreAnOverwritingFieldViewPlotUnderTheWorkingFolder)
{
  ASSERT_EQ(parse(global_parse_plot_lines, {"--plot", "-name", "flow"}), 1);
  const plot_t* p = plot_get(0);
  EXPECT_EQ(p->format, PLOT_FORMAT_FVUNS);
  EXPECT_EQ(p->interval, 1);
  EXPECT_EQ(p->sequential, 0);
  EXPECT_EQ(p->include_neig, 0);
  EXPECT_EQ(p->prefix, "./");
}

TEST_F(output_options_test, BadPlotLinesFailWithTheirMessage)
{
  // The text is searched for inside the error. A keyword at the end of the line without its value
  // is reported by what it lacks, as in "missing interval", and a line without "-name" is refused
  // even though its other words are in order.
  const struct {
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {{"--plot", "-name", "f", "-interval", "0"}, "interval must be greater than zero"},
      {{"--plot", "-name", "f", "-fvuns.iblank"}, "garbage after the end of the input ?"},
      {{"--plot", "-interval", "3"}, "missing name"},
      {{"--plot", "-name", "f", "-interval"}, "missing interval"},
      {{"--plot", "-name", "f", "-prefix"}, "missing prefix"},
  };
  for (const auto& c : cases) {
    // gtest has already called SetUp() once, so each case first frees that state and then builds a
    // new one. The loop ends after a SetUp(), which leaves the state gtest's own TearDown()
    // expects. Without the renewal the refused line would still be in the list for the next case.
    TearDown();
    SetUp();
    EXPECT_EQ(parse(global_parse_plot_lines, c.args), 0) << c.text;
    EXPECT_NE(err_.find(c.text), std::string::npos) << err_;
    // The refusal must come before the object is added, or must remove it: no plot is left behind.
    EXPECT_EQ(plot_count(), 0u);
  }
}

// Two plots of one format and prefix write the same files: the second is
// refused with both names; another format or prefix is accepted.
TEST_F(output_options_test, PlotsWritingTheSameFilesAreRefused)
{
  // The three are accepted because each pair differs: "a" has the default format under "./", "b"
  // has another format under the same prefix, and "c" has the default format under "out/".
  ASSERT_EQ(parse(global_parse_plot_lines, {"--plot", "-name", "a", "--plot", "-name", "b", "-cgns", "--plot",
                                            "-name", "c", "-prefix", "out/"}),
            1);
  // "-fvuns" spells out the default format, so "d" equals "a" in format and prefix although the
  // two lines look different.
  EXPECT_EQ(parse(global_parse_plot_lines, {"--plot", "-name", "d", "-fvuns"}), 0);
  EXPECT_NE(err_.find("'d'; writes the same files as the plot 'a'"), std::string::npos) << err_;
  EXPECT_EQ(plot_count(), 3u);
}

TEST_F(output_options_test, VariableTextsKeepTwentyOneCharacters)
{
  ASSERT_EQ(parse(global_parse_plot_lines, {"--plot", "-name", "flow"}), 1);
  plot_t* p = plot_get(0);
  // Eleven entries take the places 0 to 10, so "density" lands at 11 and the long names at 12.
  for (int i = 0; i < 11; ++i) ASSERT_EQ(plot_add_variable(p, 45, -1, "rank", ""), 1);
  ASSERT_EQ(plot_add_variable(p, 0, 0, "density", "flow"), 1);
  ASSERT_EQ(plot_add_variable(p, 1, 0, "abcdefghijklmnopqrstu", "abcdefghijklmnopqrstuv"), 1);
  ASSERT_EQ(p->variables.size(), 13u);
  EXPECT_STREQ(p->variables[0].text, "rank");
  // The text joins variable and system with '@'. An empty system name leaves out the '@' as well,
  // as "rank" shows.
  EXPECT_STREQ(p->variables[11].text, "density@flow");
  EXPECT_STREQ(p->variables[11].system_name, "flow");
  EXPECT_STREQ(p->variables[12].variable, "abcdefghijklmnopqrstu");   // 21: whole
  EXPECT_STREQ(p->variables[12].system_name, "abcdefghijklmnopqrst*");  // 22: cut
  // The joined text of 21 + 1 + 22 = 44 characters is cut by the same rule as a single name: the
  // first 20 characters stay and a '*' marks the cut, which makes 21.
  EXPECT_STREQ(p->variables[12].text, "abcdefghijklmnopqrst*");
  // A variable just added has no slot yet, which -1 stands for, and its location is the derived
  // one.
  EXPECT_EQ(p->variables[12].state_slot, -1);
  EXPECT_EQ(p->variables[12].cell_slot, -1);
  EXPECT_EQ(p->variables[12].location, PLOT_LOCATION_DERIVED);
}

TEST_F(output_options_test, PcdLineFillsTheObject)
{
  ASSERT_EQ(parse(global_parse_pcd_lines, {"--pcd", "-name", "adapt", "-mach", "-density", "-percentage", "20",
                                           "-power", "1.5", "-k", "3", "-spacing", "0.25", "-decay", "0.5"}),
            1);
  ASSERT_EQ(pcd_count(), 1u);
  const pcd_t* p = pcd_get(0);
  // As with the plot formats, the last criterion wins: "-density" replaces "-mach".
  EXPECT_EQ(p->criterion, PCD_CRITERION_DENSITY);
  // The percentage is stored as a fraction, 20 becoming 0.2. That value has no exact binary form,
  // so the comparison allows for rounding; 1.5, 0.25 and 0.5 are exact and are compared directly.
  EXPECT_DOUBLE_EQ(p->fraction, 0.2);
  EXPECT_EQ(p->power, 1.5);
  EXPECT_EQ(p->k, 3.0);
  EXPECT_EQ(p->spacing, 0.25);
  EXPECT_EQ(p->decay, 0.5);
  EXPECT_EQ(unique_find_name("adapt")->kind, static_cast<std::uint32_t>(UNIQUE_PCD));
}

TEST_F(output_options_test, PcdDefaults)
{
  // A criterion has no default, so "-mach" is needed next to the name for the line to be accepted.
  ASSERT_EQ(parse(global_parse_pcd_lines, {"--pcd", "-name", "adapt", "-mach"}), 1);
  const pcd_t* p = pcd_get(0);
  EXPECT_EQ(p->power, 2.0);
  EXPECT_EQ(p->k, 1.0);
  // A marker tells "no percentage given" apart from a fraction the user chose.
  EXPECT_EQ(p->fraction, PCD_NO_FRACTION);
  EXPECT_EQ(p->spacing, 0.5);
  EXPECT_EQ(p->decay, 0.9);
}

TEST_F(output_options_test, BadPcdLinesFailWithTheirMessage)
{
  const struct {
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {{"--pcd", "-name", "a", "-percentage", "20"}, "missing pcd criteria"},
      {{"--pcd", "-name", "a", "-mach", "-power"}, "missing p"},
      {{"--pcd", "-name", "a", "-mach", "-k"}, "missing k"},
      {{"--pcd", "-mach"}, "missing name"},
      {{"--pcd", "-name", "a", "-mach", "-bogus"}, "garbage after the end of the input ?"},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    EXPECT_EQ(parse(global_parse_pcd_lines, c.args), 0) << c.text;
    EXPECT_NE(err_.find(c.text), std::string::npos) << err_;
  }
}

// A folder prefix takes the object's name, so the default never writes the
// hidden "./.pcd"; two objects with one file name are refused.
TEST_F(output_options_test, PcdFileNamesAreNeverOnlyAnExtensionAndNeverShared)
{
  // "a" and "b" keep the default "./", which ends in a slash and gets the object's name behind it.
  // "c" gives a full file stem, so its own name does not appear in the file name.
  ASSERT_EQ(parse(global_parse_pcd_lines, {"--pcd", "-name", "a", "-mach", "--pcd", "-name", "b", "-mach", "--pcd",
                                           "-name", "c", "-mach", "-prefix", "out/c1"}),
            1);
  EXPECT_EQ(pcd_file_name(*pcd_get(0), ""), "./a.pcd");
  // The second argument is put in front of the prefix as it stands: "run/" and "./b" give
  // "run/./b.pcd", without tidying the path.
  EXPECT_EQ(pcd_file_name(*pcd_get(1), "run/"), "run/./b.pcd");
  EXPECT_EQ(pcd_file_name(*pcd_get(2), ""), "out/c1.pcd");
  // The comparison is between the resulting file names: the prefix "./a" of "d" gives "./a.pcd",
  // the same file that "a" gets from the folder "./" and its name.
  EXPECT_EQ(parse(global_parse_pcd_lines, {"--pcd", "-name", "d", "-mach", "-prefix", "./a"}), 0);
  EXPECT_NE(err_.find("'d'; writes the same files as the pcd 'a'"), std::string::npos) << err_;
}

}  // namespace
}  // namespace kavex_test
