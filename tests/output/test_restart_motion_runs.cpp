// Restarts of a moving grid through whole runs on 2 ranks (a box
// translating at (10, 2, -1) m/s in dual time, its left half starting at
// twice the pressure, so that flow and motion change at every step):
// - a run killed at any rename of a save (a fault loaded into the program
//   kills the chosen rank just before its n-th rename into the save folder)
//   loads as one save or the other, flow and motion history of one step:
//   a continuation by one step from it equals, byte for byte, the
//   continuation from the first or from the second save made whole, its
//   motion history included (the motion continues exactly);
// - a restart without its motion history (removed, or a FIFO in its place)
//   is refused on every rank naming the file, unless the cluster's line
//   says "-dof.reset": then the motion starts anew at the restart's time;
//   a history cut short, emptied or of another run is refused on every rank
//   with the file and what is wrong, never as an internal error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "box_case.h"
#include "star_grid.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
using star_test::shape_e;

constexpr int kRanks = 2;
const char* const kSides[] = {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"};

// The two flows: the perfect gas, and air as a mixture (frozen) with the
// TNT k-omega model (a no-slip wall at zmin), translating at 1 m/s.
enum class flow_e { perfect, mixture_kw };

// steps physical steps of 1 ms, saved into (and logging dx into) the folder
// `to`; start: the domain of the higher pressure (a continuation leaves it
// out, or it would overwrite the loaded field).
std::string moving(int steps, const std::string& to, const std::string& solve_words, bool start = true,
                   const std::string& motion_words = "", flow_e flow = flow_e::perfect)
{
  const bool mixture = flow == flow_e::mixture_kw;
  const std::string data = KAVEX_SOURCE_DIR "/data/hype/";
  std::string text = mixture ? "--multi.component.gas -name air -composition N2=0.767, O2=0.233 composition.end "
                               "-thrm.db " + data + "thermo.inp -trns.db " + data + "transport.dat -kinetics none\n"
                               "--equation.of.state -name gas -type eos.mcg\n"
                             : std::string("--equation.of.state -name gas -type eos.ideal.gas -R 287.22 -gamma 1.4\n");
  for (const char* side : kSides)
    text += std::string("--bc -name ") + side + " -type " +
            (mixture && std::string(side) == "zmin" ? "noslip.wall" : "symmetry") + "\n";
  const std::string turbulence = mixture ? " -trb.intensity 0.01 -trb.mt 1 -reference.velocity.trb 10" : "";
  const std::string scheme = mixture ? " -convection.flux ausm -convection.jacobian steger" : "";
  text += "--init -name high -p 2e5 -T 300 -u 0 -v 0 -w 0\n";
  if (start) text += "--domain -name driver -init high -type box x.max 0.5\n";
  text += "--log -name motion -prefix " + to + " -per step\n";
  text += "--solve -eos gas -p 1e5 -T 300 -u 0 -v 0 -w 0" + turbulence + scheme +
          " -time.march implicit.pgs -iterations 2 -dual.time " + std::to_string(steps) + " 1e-3 -save.path " + to +
          " " + solve_words + "\n";
  text += mixture ? "--system -name flow -type mcg.tnt\n--system -name trb -type turbulent.kw.tnt\n"
                  : "--system -name flow -type ideal.gas.mf.inviscid\n";
  return text + "--uns -name box -prefix box " +
         (mixture ? "-dof.velocity.motion 1 0 0" : "-dof.velocity.motion 10 2 -1 -dof.origin.of.motion 0.5 0 0.125") +
         " -log motion dof.dx " + motion_words + "\n";
}

kavex_test::command_result_t run_in(const std::string& dir, const std::string& text,
                                    const std::vector<std::string>& mpi_options = {})
{
  return box_case::run(kRanks, dir, text, {}, mpi_options);
}

// One step on from the restart in `from`, saved into `to`.
kavex_test::command_result_t continuation(const std::string& dir, const std::string& from, const std::string& to,
                                          const std::string& motion_words = "", flow_e flow = flow_e::perfect)
{
  fs::create_directories(dir + "/" + to);
  return run_in(dir, moving(1, to, "-load.path " + from, false, motion_words, flow));
}

// What a continuation saved: its counter, then every file of its set.
std::string saved_of(const std::string& folder, flow_e flow)
{
  std::string all = kavex_test::read_file(folder + "/restart").substr(0, 4);
  std::vector<std::string> systems{"flow"};
  if (flow == flow_e::mixture_kw) systems.push_back("trb");
  for (const std::string& system : systems)
    for (int r = 1; r <= kRanks; ++r)
      for (const char* kind : {"@", "+dual@"})
        all += kavex_test::read_file(folder + "/box-" + system + kind + std::to_string(r));
  return all + kavex_test::read_file(folder + "/box-grid_movement");
}

std::uint32_t counter_of(const std::string& saved)
{
  std::uint32_t counter = 0;
  if (saved.size() >= 4) std::memcpy(&counter, saved.data(), 4);
  return counter;
}

class RestartMotionRuns : public testing::Test {
 protected:
  void SetUp() override
  {
    dir_ = kavex_test::make_temp_dir("restart-motion-runs");
    box_case::prepare_grid(dir_, shape_e::hexa, kRanks);
  }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(dir_, ignored);
  }
  std::string dir_;
};

struct kill_point_t {
  int rank;      // the rank that is killed
  int rename;    // before its n-th rename into the save folder
  bool pending;  // the save's record is in place then
};

// The two saves of a run (at steps 3 and 6) made whole, each continued by a
// step; then for every kill point a run killed there and continued: the
// continuation must be one of the two, the second where the record was in
// place.
void killed_saves_load_whole(const std::string& dir, flow_e flow, const std::vector<kill_point_t>& points)
{
  for (const char* folder : {"first", "second"}) fs::create_directories(dir + "/" + folder);
  const auto first = run_in(dir, moving(3, "first/", "", true, "", flow));
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const auto second = run_in(dir, moving(6, "second/", "-save 3", true, "", flow));
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  std::string references[2];
  for (int i = 0; i < 2; ++i) {
    const std::string from = i ? "second" : "first";
    const auto r = continuation(dir, from + "/", "next-of-" + from + "/", "", flow);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    references[i] = saved_of(dir + "/next-of-" + from, flow);
  }
  ASSERT_EQ(counter_of(references[0]), 4u);
  ASSERT_EQ(counter_of(references[1]), 7u);
  ASSERT_NE(references[0], references[1]);

  for (const kill_point_t& p : points) {
    const std::string killed = "killed-" + std::to_string(p.rank) + "-" + std::to_string(p.rename);
    SCOPED_TRACE(killed);
    fs::create_directories(dir + "/" + killed);
    const auto k = run_in(dir, moving(6, killed + "/", "-save 3", true, "", flow),
                          {"-x", std::string("LD_PRELOAD=") + KILL_AT_RENAME, "-x", "KILL_AT_RENAME_MATCH=" + killed + "/",
                           "-x", "KILL_AT_RENAME_NTH=" + std::to_string(p.rename), "-x",
                           "KILL_AT_RENAME_RANK=" + std::to_string(p.rank)});
    ASSERT_NE(k.status, 0) << "the run was not killed\n" << k.out << k.err;
    EXPECT_EQ(fs::exists(dir + "/" + killed + "/restart.pending"), p.pending);
    const auto c = continuation(dir, killed + "/", killed + "-next/", "", flow);
    ASSERT_EQ(c.status, 0) << c.out << c.err;
    const std::string saved = saved_of(dir + "/" + killed + "-next", flow);
    EXPECT_TRUE(saved == references[0] || saved == references[1])
        << "the continuation (counter " << counter_of(saved) << ") started from a state that no save had";
    // The record took the load to the killed save's own files.
    if (p.pending) EXPECT_EQ(saved, references[1]);
  }
}

// The master renames 8 files per save: the record, its data files (flow,
// time levels), the ranges files, the motion history (binary, text) and the
// header; the other rank its two data files. The second save's renames
// follow the first's. Kills before the record; before the first data file;
// before the motion history; between its two files; before the header; the
// other rank before its second data file.
TEST_F(RestartMotionRuns, KilledSaveOfAMovingGridLoadsWhole)
{
  killed_saves_load_whole(dir_, flow_e::perfect,
                          {{0, 9, false}, {0, 10, true}, {0, 14, true}, {0, 15, true}, {0, 16, true}, {1, 4, true}});
}

// Two systems: the master renames 12 files per save (4 data, 4 ranges, 2
// motion, the record and the header), the other rank 4.
TEST_F(RestartMotionRuns, KilledSaveOfAMovingGridLoadsWholeWithTheMixtureAndKOmega)
{
  killed_saves_load_whole(dir_, flow_e::mixture_kw, {{0, 13, false}, {0, 14, true}, {0, 23, true}, {1, 6, true}});
}

// ---- a history missing or damaged ----

// The error lines of a run's stderr with this code, and whether every rank
// printed one.
bool every_rank_reports(const std::string& err, const std::string& code)
{
  for (int r = 0; r < kRanks; ++r) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "[%03d] %s: ", r, code.c_str());
    if (err.find(tag) == std::string::npos) return false;
  }
  return true;
}

// The first dx of a motion log (one column).
double first_dx(const std::string& log)
{
  const std::string text = kavex_test::read_file(log);
  std::size_t at = 0;
  while (at < text.size() && text[at] == '#') at = text.find('\n', at) + 1;
  double dx = -1.0;
  return at < text.size() && std::sscanf(text.c_str() + at, "%lf", &dx) == 1 ? dx : -1.0;
}

struct load_case_t {
  const char* what;
  std::function<void(const std::string& history)> damage;
  const char* code;    // "" for a load that holds
  const char* reason;  // in the line after the message
  const char* motion_words = "";
};

TEST_F(RestartMotionRuns, MissingOrDamagedHistoryIsRefusedOnEveryRank)
{
  for (const char* folder : {"saved", "other"}) fs::create_directories(dir_ + "/" + folder);
  const auto saved = run_in(dir_, moving(5, "saved/", "-save 100"));
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  const auto other = run_in(dir_, moving(3, "other/", "-save 100"));
  ASSERT_EQ(other.status, 0) << other.out << other.err;
  const std::string other_history = dir_ + "/other/box-grid_movement";

  const load_case_t cases[] = {
      {"whole", [](const std::string&) {}, "", ""},
      {"removed", [](const std::string& h) { fs::remove(h); }, "err 0014",
       "the restart of the moving cluster 'box' has no motion history; \"-dof.reset\" on its \"--uns\" line starts "
       "its motion anew at the restart's time"},
      {"a FIFO in its place", [](const std::string& h) {
         fs::remove(h);
         mkfifo(h.c_str(), 0600);
       }, "err 0016", "is not a regular file"},
      {"cut to 100 bytes", [](const std::string& h) { fs::resize_file(h, 100); }, "err 0016",
       "is cut short: 100 of the 1491 bytes of the motion history of cluster 'box'"},
      {"emptied", [](const std::string& h) { fs::resize_file(h, 0); }, "err 0016", "is cut short: 0 of the 1491 bytes"},
      {"of another run", [&](const std::string& h) { fs::copy_file(other_history, h, fs::copy_options::overwrite_existing); },
       "err 0022", "holds the motion of cluster 'box' at t = 0.003 s; the restart is at t = 0.005 s"},
      {"removed, the motion started anew", [](const std::string& h) { fs::remove(h); }, "", "", "-dof.reset"},
  };
  int n = 0;
  for (const load_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string from = "from-" + std::to_string(n), to = "to-" + std::to_string(n++);
    fs::copy(dir_ + "/saved", dir_ + "/" + from);
    const std::string history = from + "/box-grid_movement";
    c.damage(dir_ + "/" + history);
    fs::create_directories(dir_ + "/" + to);
    const auto r = run_in(dir_, moving(1, to + "/", "-load.path " + from + "/", false, c.motion_words));
    EXPECT_EQ(r.err.find("bug"), std::string::npos) << r.err;
    if (!*c.code) {
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      // 5 steps of 1 ms at 10 m/s and one more: 6 cm; anew, 1 cm from where the grid was read.
      const double dx = first_dx(dir_ + "/" + to + "/motion.log");
      EXPECT_NEAR(dx, *c.motion_words ? 0.01 : 0.06, 1e-12);
      if (*c.motion_words) EXPECT_NE(r.err.find("wrn 0074: Resetting box DOF state"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(every_rank_reports(r.err, c.code)) << r.err;
    if (std::string(c.code) != "err 0022")
      EXPECT_NE(r.err.find(std::string(c.code) + ": unable to " + (std::string(c.code) == "err 0014" ? "open" : "read") +
                           " file:'" + history + "'"),
                std::string::npos)
          << r.err;
    const std::string line = std::string(c.code) == "err 0014" ? std::string(c.reason)
                                                                : "'" + history + "' " + c.reason;
    EXPECT_EQ(kavex_test::count_occurrences(r.err, line), kRanks) << r.err;
  }
}

}  // namespace
