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
  // A rank left waiting for the others is a failure of its own: never wait
  // for the test's time limit.
  return run_command(argv, dir, 120);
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
                    spine_case_t{"refvalues-fail-on-one-rank", 4, 1, "#  Execution finish: "},
                    spine_case_t{"unique-print-fails-on-one-rank", 4, 1, "#  Execution finish: "},
                    spine_case_t{"fpu", 1, 0, "#  Execution finish: "},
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

TEST(SpineRunFiles, LateRanksUseTheStartOfWorldRankZero)
{
  const std::string dir = make_temp_dir("late");
  command_result_t r = run_probe({"late-start", 2, 0, ""}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // Every rank creates the echo file: a rank with a start of its own would
  // leave a second one.
  std::vector<std::string> names = list_dir(dir);
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u) << names.back();
  EXPECT_EQ(names[0].substr(0, names[0].rfind('.')), names[1].substr(0, names[1].rfind('.')));
}

// The run sequence calls its steps in this order; the banners and the
// dimension line fall between them.
TEST(SpineOrder, StepsRunInTheirFixedOrder)
{
  const std::string dir = make_temp_dir("trace");
  command_result_t r = run_probe({"trace", 2, 0, ""}, dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const char* const order[] = {
      "trace: parallel_init\n",
      "##                                  Version                                 #\n",
      "# Kavex version 2.60\n",
      "# executable: ",
      "#  Execution H-Hour: ",
      "trace: global_parse_lib_lines\n",
      "trace: global_scan_dof_motion\n",
      "trace: global_scan_system_types\n",
      "trace: global_parse_mcg_lines\n",
      "trace: global_parse_tabulate_lines\n",
      "trace: global_parse_material_lines\n",
      "trace: global_parse_var_lines\n",
      "trace: global_parse_vertex_lines\n",
      "trace: global_parse_molecular_lines\n",
      "trace: global_parse_eos_lines\n",
      "trace: global_parse_log_lines\n",
      "trace: global_parse_bc_lines\n",
      "trace: global_parse_table_lines\n",
      "trace: global_parse_plot_lines\n",
      "trace: global_parse_pcd_lines\n",
      "trace: global_parse_solve_lines\n",
      "trace: global_parse_system_lines\n",
      "trace: parallel_set_default_designation\n",
      "Cluster Read  ",
      "trace: cluster_read\n",
      "MPI Rank/Size: 1/2\n",
      "Cluster Read Distributed",
      "trace: cluster_split\n",
      "trace: cluster_read_parts\n",
      "trace: solver_alloc_work\n",
      "Zone Geometric Properties",
      "# dimension is set to: 3D\n",
      "trace: global_print_reference_values\n",
      "trace: unique_print\n",
      "ID's",
      "trace: solver_main_finite_volume\n",
      "#  Execution finish: ",
      "trace: petsc_finalize\n",
  };
  std::size_t at = 0;
  for (const char* marker : order) {
    const std::size_t found = r.out.find(marker, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << marker << "\n" << r.out;
    at = found + 1;
  }
  // Each step once: the option passes run on every rank, but are traced on world rank 0.
  EXPECT_EQ(count_occurrences(r.out, "trace: global_parse_lib_lines\n"), 1);
  EXPECT_EQ(count_occurrences(r.out, "trace: solver_alloc_work\n"), 1);
}

// Iterations were timed but no physical step: only the iteration average.
TEST(SpineRunFiles, AverageLinesOnlyForCountsAboveZero)
{
  const std::string dir = make_temp_dir("avg");
  command_result_t r = run_probe({"timed", 2, 0, ""}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count_occurrences(r.out, "# Average iteration time: 5.000000e-01 [s]\n"), 1) << r.out;
  EXPECT_EQ(r.out.find("Average step"), std::string::npos) << r.out;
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
