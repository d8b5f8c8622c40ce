// Monitor logs: destinations, file names, the table layout, the header
// rhythm and the number formats. Runs on several ranks: rows are agreed
// collectively.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/global.h"
#include "core/log.h"
#include "core/log_monitor.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

log_counters_t g_now{0, 0, 0, 0};
void test_counters(log_counters_t* c) { *c = g_now; }

double g_residual = 0, g_reference = 0;
int residual_source(const log_variable_t*, log_value_t* v)
{
  v->real = log_residual_decades(g_residual, g_reference);
  return 1;
}
int place_source(const log_variable_t*, log_value_t* v)
{
  v->integer = 123456;
  return 1;
}

log_force_input_t g_forces{};
int forces_source(const log_variable_t*, log_force_input_t* in)
{
  *in = g_forces;
  return 1;
}

std::string slurp(const std::string& path) { return kavex_test::read_file(path); }

class LogMonitorTest : public testing::Test {
 protected:
  void SetUp() override
  {
    global_init();
    g_now = log_counters_t{0, 0, 0, 0};
    log_bind_counters(test_counters);
    // One directory per rank and test, shared by nobody.
    if (g_world_rank == 0) dir_ = kavex_test::make_temp_dir("log");
    char buffer[4096] = {};
    std::snprintf(buffer, sizeof buffer, "%s", dir_.c_str());
    MPI_Bcast(buffer, sizeof buffer, MPI_CHAR, 0, MPI_COMM_WORLD);
    dir_ = std::string(buffer) + "/";
  }
  void TearDown() override
  {
    log_bind_counters(nullptr);
    log_bind_forces(nullptr);
    for (int q = 0; q < LOG_QUANTITY_COUNT; ++q) log_bind_quantity(q, nullptr);
    global_free();
    MPI_Barrier(MPI_COMM_WORLD);
    if (g_world_rank == 0) fs::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(LogMonitorTest, FileLayoutOfHeaderAndRow)
{
  log_bind_quantity(45, residual_source);
  log_bind_quantity(46, place_source);
  log_t* log = log_add(unique_next_id(), "res", dir_.c_str(), LOG_PER_POS, 0, 0, 1);
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log_add_variable(log, 0, 0, LOG_RUN, -1, "pos", ""), 1);
  ASSERT_EQ(log_add_variable(log, 3, 53, LOG_RUN, -1, "execution time", nullptr), 1);
  ASSERT_EQ(log_add_variable(log, 1, 46, LOG_SYSTEM, 0, "orig(res)", "mf"), 1);
  ASSERT_EQ(log_add_variable(log, 2, 45, LOG_SYSTEM, 0, "log", "mf"), 1);
  g_run.iteration_time_sum = 1.5;
  g_residual = 1e-3;
  g_reference = 1.0;
  g_now.position = 7;
  g_now.iteration = 7;
  ASSERT_EQ(log_to_stream_barrier(LOG_RANK_MSTR, log), 1);

  const std::string path = dir_ + "res.log";
  if (g_world_rank != 0) {
    EXPECT_EQ(log->header_countdown, 1);  // other ranks print nothing
    return;
  }
  const std::string expected =
      "#    -----   ---------------------   ---------    --------   \n"
      "#      pos          execution time   orig(res)         log   \n"
      "#                                           mf          mf   \n"
      "#    -----   ---------------------   ---------    --------   \n"
      "         7   +1.50000000000000e+00      123456      -3.000   \n";
  EXPECT_EQ(slurp(path), expected);
  EXPECT_EQ(log->header_countdown, LOG_HEADER_ROWS);
}

TEST_F(LogMonitorTest, LogWithoutColumns)
{
  log_t* log = log_add(1, "empty", dir_.c_str(), LOG_PER_POS, 0, 0, 1);
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log_to_stream_barrier(LOG_RANK_MSTR, log), 1);
  if (g_world_rank == 0) {
    EXPECT_EQ(slurp(dir_ + "empty.log"), "#    \n#    \n#    \n#    \n     \n");
  }
}

TEST_F(LogMonitorTest, RowsFollowTheIntervalOfThePosition)
{
  log_t* log = log_add(1, "every10", dir_.c_str(), LOG_PER_ITER, 0, 0, 10);
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log_add_variable(log, 0, 0, LOG_RUN, -1, "pos", ""), 1);
  for (long pos = 1; pos <= 35; ++pos) {
    g_now.position = pos;
    g_now.iteration = pos;
    ASSERT_EQ(log_to_stream_barrier(LOG_RANK_MSTR, log), 1);
  }
  if (g_world_rank != 0) return;
  const std::string text = slurp(dir_ + "every10.log");
  EXPECT_EQ(kavex_test::count_occurrences(text, "\n        10   \n"), 1);
  EXPECT_EQ(kavex_test::count_occurrences(text, "\n        20   \n"), 1);
  EXPECT_EQ(kavex_test::count_occurrences(text, "\n        30   \n"), 1);
  EXPECT_EQ(kavex_test::count_occurrences(text, "\n   "), 3);  // three rows, the other lines are headers
}

// The header comes with the first row, again after 25 further rows (100
// with dual time stepping), and at the first iteration of every step.
TEST_F(LogMonitorTest, HeaderRhythm)
{
  struct {
    int dual_time;
    long rows;
    long first_iteration_at;  // 0: none
    int headers;
  } cases[] = {
      {0, 25, 0, 1}, {0, 26, 0, 2}, {0, 51, 0, 3}, {1, 100, 0, 1}, {1, 101, 0, 2}, {1, 60, 40, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, dual time " + std::to_string(c.dual_time));
    global_free();
    global_init();
    log_t* log = log_add(1, "rhythm", dir_.c_str(), LOG_PER_POS, 0, 0, 1);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log_add_variable(log, 0, 2, LOG_RUN, -1, "iter", ""), 1);
    const std::string path = dir_ + "rhythm.log";
    if (g_world_rank == 0) std::remove(path.c_str());
    MPI_Barrier(MPI_COMM_WORLD);
    for (long row = 1; row <= c.rows; ++row) {
      g_now = log_counters_t{row, 1, row == c.first_iteration_at ? 1 : row + 1000, c.dual_time};
      ASSERT_EQ(log_to_stream_barrier(LOG_RANK_MSTR, log), 1);
    }
    if (g_world_rank == 0) {
      EXPECT_EQ(kavex_test::count_occurrences(slurp(path), " iter "), c.headers);
    }
  }
}

TEST_F(LogMonitorTest, TerminalLogsWriteNoFile)
{
  log_t* log = log_add(1, "stderr", dir_.c_str(), LOG_PER_POS, 1, 0, 1);
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log_add_variable(log, 0, 0, LOG_RUN, -1, "pos", ""), 1);
  g_now.position = 3;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(log_to_stream_barrier(LOG_RANK_MSTR, log), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  if (g_world_rank == 0) {
    EXPECT_NE(err.find("#      pos   \n"), std::string::npos) << err;
    EXPECT_NE(err.find("         3   \n"), std::string::npos) << err;
    // The countdown belongs to the log: the second destination gets the row only.
    EXPECT_EQ(out, "         3   \n");
  } else {
    EXPECT_EQ(out + err, "");
  }
  EXPECT_TRUE(kavex_test::list_dir(dir_).empty());
}

TEST_F(LogMonitorTest, EachLogHasItsOwnFile)
{
  log_t* a = log_add(1, "forces", dir_.c_str(), LOG_PER_POS, 0, 0, 1);
  log_t* b = log_add(2, "residuals", dir_.c_str(), LOG_PER_POS, 0, 0, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  char* path = log_file_path(log_get(0));
  EXPECT_EQ(std::string(path), dir_ + "forces.log");
  std::free(path);
  // A prefix and name that spell an existing log's file are refused.
  const std::string clash = dir_ + "for";
  testing::internal::CaptureStderr();
  EXPECT_EQ(log_add(3, "ces", clash.c_str(), LOG_PER_POS, 0, 0, 1), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("duplicate name: '" + dir_ + "forces.log'"), std::string::npos) << err;
  EXPECT_EQ(unique_find_name("ces"), nullptr);
  EXPECT_EQ(log_count(), 2u);
  // Terminal logs have no file.
  log_t* screen = log_add(4, "screen", dir_.c_str(), LOG_PER_POS, 0, 0, 1);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(log_file_path(screen), nullptr);
}

TEST_F(LogMonitorTest, UnwritableLogFileFailsEveryRank)
{
  const std::string missing = dir_ + "no/such/dir/";
  log_t* log = log_add(1, "lost", missing.c_str(), LOG_PER_POS, 0, 0, 1);
  ASSERT_NE(log, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(log_to_stream_barrier(LOG_RANK_MSTR, log), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  if (g_world_rank == 0) {
    EXPECT_NE(err.find("err 0014: unable to open file:'" + missing + "lost.log'"), std::string::npos) << err;
  }
}

TEST_F(LogMonitorTest, UnboundQuantityFailsTheRow)
{
  log_t* log = log_add(1, "sys", dir_.c_str(), LOG_PER_POS, 0, 0, 1);
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log_add_variable(log, 3, 44, LOG_SYSTEM, 0, "res", "mf"), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(log_to_stream_barrier(LOG_RANK_MSTR, log), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  if (g_world_rank == 0) {
    EXPECT_NE(err.find("unimplemented: log quantity 44 (res)"), std::string::npos) << err;
  }
}

TEST(LogMonitorFormat, RealFormatNarrowsToTwentyOneCharacters)
{
  struct {
    double value;
    const char* text;
  } cases[] = {
      {1.5, "+1.50000000000000e+00"},
      {-2.0, "-2.00000000000000e+00"},
      {1e-300, "+1.0000000000000e-300"},
      {-1.25e300, "-1.2500000000000e+300"},
      {0.0, "+0.00000000000000e+00"},
      {INFINITY, "+inf"},
  };
  for (const auto& c : cases) {
    char buffer[LOG_REAL_BUFFER];
    log_format_real(buffer, c.value);
    EXPECT_STREQ(buffer, c.text);
  }
}

TEST(LogMonitorFormat, ResidualDecades)
{
  EXPECT_EQ(log_residual_decades(0.0, 1.0), 0.0);
  EXPECT_EQ(log_residual_decades(0.0, 0.0), 0.0);
  EXPECT_EQ(log_residual_decades(1e-5, 0.0), 20.0);
  EXPECT_DOUBLE_EQ(log_residual_decades(1e-5, 10.0), -6.0);
}

TEST_F(LogMonitorTest, TitlesAreCutToTheColumn)
{
  log_t* log = log_add(1, "cut", dir_.c_str(), LOG_PER_POS, 0, 0, 1);
  ASSERT_NE(log, nullptr);
  log_add_variable(log, 0, 52, LOG_RUN, -1, "zone(minimal.timestep)", "");
  log_add_variable(log, 1, 50, LOG_RUN, -1, "orig(minimal.timestep)", "");
  log_add_variable(log, 3, 19, LOG_BC, 0, "L", "a-boundary-condition-name");
  log_add_variable(log, 0, 0, LOG_RUN, -1, "12345", "");
  auto column = [log](std::uint64_t i) { return static_cast<const log_variable_t*>(global_array_at(&log->columns, i)); };
  EXPECT_STREQ(column(0)->title, "zone*");
  EXPECT_STREQ(column(1)->title, "orig(min*");
  EXPECT_STREQ(column(2)->owner, "a-boundary-condition*");
  EXPECT_STREQ(column(3)->title, "12345");
  EXPECT_STREQ(column(0)->owner, "");
}

TEST_F(LogMonitorTest, RunTimersAndForces)
{
  g_run.iteration_time_sum = 6.0;
  g_run.iteration_count = 4;
  g_run.iteration_time_last = 2.0;
  g_run.step_time_last = 8.0;
  g_forces = log_force_input_t{};
  g_forces.pressure[0] = 3;
  g_forces.friction[0] = 1;
  g_forces.pressure[1] = 2;
  g_forces.dynamic_pressure = 2;
  g_forces.area = 0.5;
  g_forces.lift[1] = 1;
  g_forces.drag[0] = 1;
  log_bind_forces(forces_source);
  log_t* log = log_add(1, "timers", dir_.c_str(), LOG_PER_POS, 0, 0, 1);
  ASSERT_NE(log, nullptr);
  for (int q : {53, 54, 55, 56, 18, 24, 17}) log_add_variable(log, 3, q, LOG_RUN, -1, log_quantity_title(q), "");
  g_now.position = 1;
  ASSERT_EQ(log_to_stream_barrier(LOG_RANK_MSTR, log), 1);
  if (g_world_rank != 0) return;
  const std::string text = slurp(dir_ + "timers.log");
  const std::string row = text.substr(text.rfind("\n", text.size() - 2) + 1);
  EXPECT_EQ(row,
            "     +6.00000000000000e+00   +1.50000000000000e+00   +2.00000000000000e+00   "
            "+8.00000000000000e+00   +4.00000000000000e+00   +4.00000000000000e+00   "
            "+2.00000000000000e+00   \n");
  EXPECT_NE(text.find("      execution time "), std::string::npos);
}

TEST(LogMonitorForces, DerivedValues)
{
  log_force_input_t in{};
  in.pressure[0] = 10;
  in.pressure[1] = 20;
  in.pressure[2] = 40;
  in.friction[0] = 1;
  in.friction[1] = 2;
  in.friction[2] = 3;
  in.pressure_moment[2] = 5;
  in.friction_moment[2] = 1;
  in.wetted_surface = 7;
  for (int i = 0; i < 9; ++i) in.center[i] = i + 1;
  in.center_denominator = 2;
  in.dynamic_pressure = 4;
  in.area = 0.5;
  in.length[2] = 3;
  const double s = std::sqrt(0.5);
  in.lift[0] = -s;
  in.lift[2] = s;
  in.drag[0] = s;
  in.drag[2] = s;
  double r[LOG_QUANTITY_COUNT] = {};
  log_derive_forces(&in, r);
  EXPECT_EQ(r[6], 7);
  EXPECT_EQ(r[7], 2);
  EXPECT_EQ(r[8], 0.5);   // 1 / 2
  EXPECT_EQ(r[9], 2.5);   // 5 / 2
  EXPECT_EQ(r[10], 4.5);  // 9 / 2
  EXPECT_EQ(r[11], 2.0 / 20);
  EXPECT_EQ(r[12], 3.0 / 40);
  EXPECT_EQ(r[13], 4.0 / 10);
  EXPECT_EQ(r[14], 6.0 / 40);
  EXPECT_EQ(r[15], 7.0 / 10);
  EXPECT_EQ(r[16], 8.0 / 20);
  // F = (11, 22, 43): lift along (-1, 0, 1)/sqrt2, drag along (1, 0, 1)/sqrt2.
  EXPECT_DOUBLE_EQ(r[19], 32 * s);
  EXPECT_DOUBLE_EQ(r[20], 54 * s);
  EXPECT_DOUBLE_EQ(r[17], 32 * s / 2);
  EXPECT_DOUBLE_EQ(r[18], 54 * s / 2);
  EXPECT_EQ(r[21], 5.5);
  EXPECT_EQ(r[23], 21.5);
  EXPECT_EQ(r[26], 43);
  EXPECT_EQ(r[29], 6);
  EXPECT_EQ(r[32], 1);  // 6 / (2 * 3)
  EXPECT_EQ(r[35], 40);
  EXPECT_EQ(r[38], 3);
}

TEST(LogMonitorQuantities, Titles)
{
  EXPECT_STREQ(log_quantity_title(88), "petsc usage [MB]");
  EXPECT_STREQ(log_quantity_title(19), "L");
  EXPECT_STREQ(log_quantity_title(87), "Izz");
  EXPECT_STREQ(log_quantity_title(92), "");
  EXPECT_EQ(log_bind_quantity(92, nullptr), 0);
  EXPECT_EQ(log_bind_quantity(-1, nullptr), 0);
}

TEST_F(LogMonitorTest, PetscMemoryIsInMegabytes)
{
  log_t* log = log_add(1, "petsc", dir_.c_str(), LOG_PER_POS, 0, 0, 1);
  ASSERT_NE(log, nullptr);
  log_add_variable(log, 3, 88, LOG_RUN, -1, log_quantity_title(88), "");
  ASSERT_EQ(log_to_stream_barrier(LOG_RANK_MSTR, log), 1);
  if (g_world_rank != 0) return;
  const std::string text = slurp(dir_ + "petsc.log");
  const double megabytes = std::strtod(text.c_str() + text.rfind("\n", text.size() - 2) + 1, nullptr);
  // A running test holds more than a megabyte and far less than a terabyte.
  EXPECT_GT(megabytes, 1.0);
  EXPECT_LT(megabytes, 1024.0 * 1024.0);
}

}  // namespace
