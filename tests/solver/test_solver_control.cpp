// The run-time control file on real ranks: every line form as a table of
// (line, code, effect), the file names and their order, a FIFO under the
// name, and the same code on every rank.
#include <gtest/gtest.h>
#include <mpi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/global_settings.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "solver/solver.h"
#include "solver/solver_control.h"
#include "support/run_command.h"
#include "zone_env.h"

namespace {

namespace fs = std::filesystem;

int plain_system(system_t*, const char*, const std::vector<std::string>&) { return 1; }

// Every test works in a folder of its own: two rank counts of this test run
// at the same time and must not read each other's control files.
class Control : public testing::Test {
 protected:
  fs::path home;
  system_t* flow = nullptr;
  system_t* turb = nullptr;
  void SetUp() override
  {
    zone_env::designate_all_fv();
    unique_init();
    solver_init();
    system_init();
    flow = system_ctor(1, "flow", PARALLEL_SOLVER_FV, plain_system, "", {});
    turb = system_ctor(2, "turb", PARALLEL_SOLVER_FV, plain_system, "", {});
    ASSERT_TRUE(flow && turb);
    for (system_t* s : {flow, turb}) s->ramp = {100, 0.1, 10.0, 0};
    char dir[512] = {0};
    if (g_world_rank == 0) std::snprintf(dir, sizeof dir, "%s", kavex_test::make_temp_dir("control").c_str());
    MPI_Bcast(dir, sizeof dir, MPI_CHAR, 0, MPI_COMM_WORLD);
    home = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override
  {
    fs::current_path(home);
    system_free();
    unique_free();
  }
  // Every rank has looked at the folder before rank 0 changes it.
  static void put(const char* name, const std::string& text)
  {
    MPI_Barrier(MPI_COMM_WORLD);
    if (g_world_rank == 0) std::ofstream(name) << text;
    MPI_Barrier(MPI_COMM_WORLD);
  }
  // The code every rank returned; -1 when the ranks disagree.
  static long run(std::string* out = nullptr, std::string* err = nullptr)
  {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto code = static_cast<std::uint32_t>(solver_runtime_control(stdout));
    std::fflush(stdout);
    const std::string o = testing::internal::GetCapturedStdout(), e = testing::internal::GetCapturedStderr();
    if (out) *out = o;
    if (err) *err = e;
    std::uint32_t lo = code, hi = code;
    MPI_Allreduce(MPI_IN_PLACE, &lo, 1, MPI_UINT32_T, MPI_MIN, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &hi, 1, MPI_UINT32_T, MPI_MAX, MPI_COMM_WORLD);
    return lo == hi ? static_cast<long>(code) : -1;
  }
};

TEST_F(Control, EveryLineForm)
{
  const struct {
    const char* line;
    long code;
    int table, plot, save;      // pending flags after the line (all start at 0, save at 1 for kill)
    double flow_ramp, turb_ramp;  // ramp start = end of each system afterwards (0.1 / 10 untouched)
    double dt;                  // g_dt afterwards (starts at 1e-3)
    const char* printed;        // on the master's stdout, or on stderr for refused lines
  } cases[] = {
      {"kill", 127, 0, 0, 0, -1, -1, 1e-3, "received kill instruction"},
      {"kill now, please", 127, 0, 0, 0, -1, -1, 1e-3, "received kill instruction"},
      {"stop\n", 128, 0, 0, 1, -1, -1, 1e-3, "received stop instruction"},
      {"table", 129, 1, 0, 0, -1, -1, 1e-3, "received table instruction; will be done in the next avialable time"},
      {"  plot  ", 130, 0, 1, 0, -1, -1, 1e-3, "received plot instruction; will be done"},
      {"save 12", 131, 0, 0, 1, -1, -1, 1e-3, "received save instruction; will be done"},
      {"time.step 0.5", 132, 0, 0, 0, 0.5, 0.5, 1e-3, "received time.step instruction for: turb; 0.500000"},
      {"time.step turb 2.5", 132, 0, 0, 0, -1, 2.5, 1e-3, "received time.step instruction for: turb; 2.500000"},
      {"dt 2e-4", 133, 0, 0, 0, -1, -1, 2e-4, "received dt instruction: 0.000200"},
      {"dt\t5", 133, 0, 0, 0, -1, -1, 5, "received dt instruction: 5.000000"},
      // Not an instruction.
      {"", 126, 0, 0, 0, -1, -1, 1e-3, ""},
      {"   \n", 126, 0, 0, 0, -1, -1, 1e-3, ""},
      {"\nsave", 126, 0, 0, 0, -1, -1, 1e-3, ""},  // only the first line counts
      {"Stop", 126, 0, 0, 0, -1, -1, 1e-3, "unknown instruction"},
      {"pause", 126, 0, 0, 0, -1, -1, 1e-3, "unknown instruction"},
      {"time.step", 126, 0, 0, 0, -1, -1, 1e-3, "missing value"},
      {"dt", 126, 0, 0, 0, -1, -1, 1e-3, "missing value"},
      {"dt fast", 126, 0, 0, 0, -1, -1, 1e-3, "not a finite number above 0"},
      {"dt 1e-3s", 126, 0, 0, 0, -1, -1, 1e-3, "not a finite number above 0"},
      {"dt 0", 126, 0, 0, 0, -1, -1, 1e-3, "not a finite number above 0"},
      {"dt -1e-3", 126, 0, 0, 0, -1, -1, 1e-3, "not a finite number above 0"},
      {"dt nan", 126, 0, 0, 0, -1, -1, 1e-3, "not a finite number above 0"},
      {"dt inf", 126, 0, 0, 0, -1, -1, 1e-3, "not a finite number above 0"},
      {"time.step 1e999", 126, 0, 0, 0, -1, -1, 1e-3, "not a finite number above 0"},
      {"time.step turb -2", 126, 0, 0, 0, -1, -1, 1e-3, "not a finite number above 0"},
      {"time.step wing 0.5", 126, 0, 0, 0, -1, -1, 1e-3, "recieved unknown system in run-time."},
      {"time.step turb", 126, 0, 0, 0, -1, -1, 1e-3, "not a finite number above 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    g_solver.report.table_pending = g_solver.report.plot_pending = 0;
    g_solver.report.save_pending = c.code == 127;  // a kill clears an earlier save
    g_dt = 1e-3;
    for (system_t* s : {flow, turb}) s->ramp = {100, 0.1, 10.0, 0};
    put("kavex.ins", c.line);
    std::string out, err;
    EXPECT_EQ(run(&out, &err), c.code);
    const bool empty = std::string(c.line).empty();
    EXPECT_EQ(fs::exists("kavex.ins"), empty);  // an empty file waits for its instruction
    MPI_Barrier(MPI_COMM_WORLD);
    if (empty && g_world_rank == 0) fs::remove("kavex.ins");
    EXPECT_EQ(g_solver.report.table_pending, c.table);
    EXPECT_EQ(g_solver.report.plot_pending, c.plot);
    EXPECT_EQ(g_solver.report.save_pending, c.save);
    EXPECT_EQ(g_dt, c.dt);
    const double flow_ramp = c.flow_ramp < 0 ? 0.1 : c.flow_ramp, turb_ramp = c.turb_ramp < 0 ? 0.1 : c.turb_ramp;
    EXPECT_EQ(flow->ramp.start, flow_ramp);
    EXPECT_EQ(flow->ramp.end, c.flow_ramp < 0 ? 10.0 : c.flow_ramp);
    EXPECT_EQ(flow->ramp.steps, c.flow_ramp < 0 ? 100 : 1);
    EXPECT_EQ(turb->ramp.start, turb_ramp);
    EXPECT_EQ(turb->ramp.steps, c.turb_ramp < 0 ? 100 : 1);
    EXPECT_EQ(flow->ramp.law, 0);  // the law stays
    if (g_world_rank == 0) {
      const std::string& seen = c.code == 126 ? err : out;
      if (*c.printed) {
        EXPECT_NE(seen.find(c.printed), std::string::npos) << out << err;
        // A refused line is a warning: the run goes on and succeeds.
        if (c.code == 126) {
          EXPECT_NE(err.find(" wrn 00"), std::string::npos) << err;
          EXPECT_EQ(err.find(" err "), std::string::npos) << err;
        }
      } else {
        EXPECT_EQ(out + err, "");
      }
    } else {
      EXPECT_EQ(out, "");  // acknowledgements come from the master alone
    }
  }
}

TEST_F(Control, FileNamesAndTheirOrder)
{
  EXPECT_EQ(run(), 126);  // no file
  put("vimbe.ins", "plot");
  EXPECT_EQ(run(), 130);
  EXPECT_FALSE(fs::exists("vimbe.ins"));
  put("vimbe.ins", "plot");
  put("kavex.ins", "table");
  g_solver.report.plot_pending = 0;
  EXPECT_EQ(run(), 129);
  EXPECT_TRUE(fs::exists("vimbe.ins"));  // read by the next poll
  EXPECT_EQ(g_solver.report.plot_pending, 0);
  EXPECT_EQ(run(), 130);
  EXPECT_EQ(run(), 126);  // one instruction per file
}

// A FIFO under the name must not block the run (nobody writes to it); the
// second name is still read, and the FIFO is left alone. A folder likewise.
TEST_F(Control, OnlyRegularFilesAreRead)
{
  if (g_world_rank == 0) {
    ASSERT_EQ(::mkfifo("kavex.ins", 0600), 0);
  }
  put("vimbe.ins", "save");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run(), 131);
  EXPECT_EQ(run(), 126);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  MPI_Barrier(MPI_COMM_WORLD);
  if (g_world_rank == 0) {
    EXPECT_TRUE(fs::is_fifo("kavex.ins"));
    fs::remove("kavex.ins");
    fs::create_directory("kavex.ins");
  }
  MPI_Barrier(MPI_COMM_WORLD);
  EXPECT_EQ(run(), 126);
  if (g_world_rank == 0) {
    EXPECT_TRUE(fs::is_directory("kavex.ins"));
  }
}

// A file caught between its creation and its first write is empty: it is
// left in place, and the instruction written into it later is carried out.
TEST_F(Control, AnEmptyFileWaitsForItsInstruction)
{
  put("kavex.ins", "");
  EXPECT_EQ(run(), 126);
  MPI_Barrier(MPI_COMM_WORLD);
  if (g_world_rank == 0) {
    EXPECT_TRUE(fs::exists("kavex.ins"));
  }
  put("kavex.ins", "save");
  EXPECT_EQ(run(), 131);
  EXPECT_FALSE(fs::exists("kavex.ins"));
}

// A first line longer than the limit is cut there: its words are still
// whole words up to the cut, and what follows the cut is never read.
TEST_F(Control, LongLinesAreCut)
{
  put("kavex.ins", "save " + std::string(5000, 'x') + " then more");
  EXPECT_EQ(run(), 131);
  put("kavex.ins", std::string(SOLVER_CONTROL_LINE, ' ') + "stop");
  EXPECT_EQ(run(), 126);
}

}  // namespace
