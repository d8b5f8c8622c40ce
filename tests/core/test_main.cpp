// How a run ends, seen from outside: exit status, messages and run files of
// the real run sequence on real ranks.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "support/run_command.h"

using namespace kavex_test;

namespace {

struct spine_case_t {
  const char* scenario;
  int np;
  int status;
  const char* expect;  // text that must appear in stdout or stderr
};

command_result_t run_probe(const spine_case_t& c, const std::string& dir)
{
  std::vector<std::string> argv = {KAVEX_MPIEXEC, "--oversubscribe", "-n", std::to_string(c.np), SPINE_PROBE,
                                   c.scenario};
  return run_command(argv, dir);
}

class SpineExit : public testing::TestWithParam<spine_case_t> {};

TEST_P(SpineExit, StatusAndMessage)
{
  const spine_case_t& c = GetParam();
  const std::string dir = make_temp_dir(c.scenario);
  command_result_t r = run_probe(c, dir);
  EXPECT_EQ(r.status, c.status) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find(c.expect), std::string::npos) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    AllPaths, SpineExit,
    testing::Values(spine_case_t{"normal", 2, 0, "dimension is set to: 3D"},
                    spine_case_t{"normal", 1, 0, "#  Execution finish: "},
                    spine_case_t{"help-mode", 2, 0, "help text"},
                    spine_case_t{"no-system", 2, 1, "no system of equations is declared"},
                    spine_case_t{"pass-fails", 2, 1, "#  Execution finish: "},
                    spine_case_t{"init-fails", 2, 1, ""},
                    spine_case_t{"alloc-fails", 2, 1, "#  Execution finish: "},
                    spine_case_t{"refvalues-fail", 2, 1, "#  Execution finish: "},
                    spine_case_t{"unique-print-fails", 2, 1, "#  Execution finish: "},
                    spine_case_t{"finalize-fails", 2, 1, "err 0043: Petsc error"},
                    spine_case_t{"solver-fails", 4, 1, "#  Execution finish: "},
                    spine_case_t{"timed", 2, 0, "# Average iteration time: 5.000000e-01 [s]"}),
    [](const testing::TestParamInfo<spine_case_t>& info) {
      std::string name = info.param.scenario;
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name + "_np" + std::to_string(info.param.np);
    });

TEST(SpineRunFiles, ThreeFilesNamedAfterTheStartAndSharedByAllRanks)
{
  const std::string dir = make_temp_dir("runfiles");
  command_result_t r = run_probe({"normal", 4, 0, ""}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names = list_dir(dir);
  std::sort(names.begin(), names.end());
  // A run that printed no error has no .stderr file: it is created by the first error line.
  ASSERT_EQ(names.size(), 2u) << "one set of run files for all ranks";
  const std::regex stamp(R"(\d{4}-\d{2}-\d{2}~\d{2}:\d{2}:\d{2}\.(echo|stdout))");
  for (const auto& n : names) EXPECT_TRUE(std::regex_match(n, stamp)) << n;
  const std::string base = names[0].substr(0, names[0].rfind('.'));
  EXPECT_EQ(names[1], base + ".stdout");
  const std::string out = read_file(dir + "/" + base + ".stdout");
  EXPECT_EQ(count_occurrences(out, "# Kavex version 2.60\n"), 1);
  EXPECT_NE(out.find("#  Execution H-Hour: "), std::string::npos);
  EXPECT_NE(out.find("#  Execution finish: "), std::string::npos);
  EXPECT_NE(out.find("dimension is set to: 3D\n"), std::string::npos);
  // The banner went to the terminal once, on one rank.
  EXPECT_EQ(count_occurrences(r.out, "# Kavex version 2.60\n"), 1);
  EXPECT_EQ(count_occurrences(r.out, "# executable: "), 1);
}

TEST(SpineRunFiles, NoAverageLinesWithoutIterations)
{
  const std::string dir = make_temp_dir("noavg");
  command_result_t r = run_probe({"normal", 2, 0, ""}, dir);
  EXPECT_EQ(r.out.find("Average"), std::string::npos);
}

TEST(Kavex, RealExecutableEndsCleanlyOnFourRanks)
{
  const std::string dir = make_temp_dir("kavex4");
  command_result_t r = run_kavex(4, {}, dir);
  // An empty input declares neither an equation of state nor a system: the
  // run is refused, once, before the ranks are split.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(count_occurrences(r.err, " err 0004: "), 1) << r.err;
}

}  // namespace
