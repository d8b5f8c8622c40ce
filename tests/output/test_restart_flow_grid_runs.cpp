// Restarts of a flow whose grid the grid movement beside it moves
// ("ablation.grid.movement": the top wall of a box of 6 x 4 hexahedra takes
// the displacement 0.02 y at the end of every physical step, the interior
// follows the pseudo-elastic solve), through whole runs of the program. A
// perfect gas at rest, a quarter of it at twice the pressure, so that the
// flow changes in x and in y at every step and feels where the nodes are:
// - a dual-time restart after 2 of 4 steps saves, byte for byte, what the
//   run that never stopped saved (header, flow, time levels, grid set) on
//   1, 2 and 4 ranks; saved on 2 ranks and continued on 1 it ends at the
//   1-rank run to the sweeps' partition differences; a steady restart keeps
//   the grid where its save left it (it has moved once already);
// - a run killed at any rename of the grid set (a fault loaded into the
//   program kills the chosen rank just before its n-th rename into the save
//   folder) loads as one save or the other: a continuation by one step from
//   it equals, byte for byte, the continuation from one of the two saves
//   made whole, the second where the save's record was in place;
// - a restart whose grid set is missing or damaged is refused on every rank
//   with a numbered message naming the file, unless the movement's line says
//   "-reset": then the grid starts where its files place it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "box_case.h"
#include "star_grid.h"
#include "support/run_command.h"
#include "support/saved_set.h"

namespace {

namespace fs = std::filesystem;
using star_test::shape_e;

// The saved sets of a run, relative to its save folder.
const char* const kSets[] = {"box-flow", "box-flow+dual", "box-grid+grid"};

struct words_t {
  std::string solve;         // more words of the "--solve" line
  bool start = true;         // the domain of the higher pressure (a continuation leaves it out)
  std::string movement;      // more words of the movement's line
  bool steady = false;       // a steady supersonic flow instead of the dual-time one
};

// steps physical steps of 1e-4 s (iterations of a steady run), saved into
// the folder `to`.
std::string input(int steps, const std::string& to, const words_t& w, const std::string& grid)
{
  std::string text = "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n";
  if (w.steady) {
    text += "--bc -name xmin -type fixed -node_x 0\n--bc -name xmax -type extrap -node_x 0\n";
  } else {
    text += "--bc -name xmin -type impermeable.wall -node_x 0\n--bc -name xmax -type impermeable.wall -node_x 0\n";
  }
  text += "--bc -name ymin -type impermeable.wall -node_y 0\n--bc -name ymax -type impermeable.wall -node_y 0.02\n"
          "--bc -name zmin -type symmetry -node_z 0\n--bc -name zmax -type symmetry -node_z 0\n";
  if (w.steady) {
    text += "--solve -eos air -p 1e4 -T 300 -Mach 2 -time.march implicit.pgs -iterations " + std::to_string(steps) +
            " -save.path " + to + " " + w.solve + "\n";
    text += "--system -name flow -type ideal.gas.mf.inviscid -time.step 1 50 cfl.linear 50\n";
  } else {
    text += "--init -name high -p 2e5 -T 300 -u 0 -v 0 -w 0\n";
    if (w.start) text += "--domain -name driver -init high -type box x.max 0.5 y.max 0.5\n";
    text += "--solve -eos air -p 1e5 -T 300 -u 0 -v 0 -w 0 -time.march implicit.pgs -iterations 3 -dual.time " +
            std::to_string(steps) + " 1e-4 -save.path " + to + " " + w.solve + "\n";
    text += "--system -name flow -type ideal.gas.mf.inviscid\n";
  }
  return text + "--uns -name box " + grid + "\n--system -name grid -type ablation.grid.movement " + w.movement + "\n";
}

// Every file of the set saved in folder, the header first; or only the
// header and the flow's sets.
std::string saved_of(const std::string& folder, int ranks, bool with_grid = true)
{
  std::string all = kavex_test::read_file(folder + "/restart");
  for (const char* set : kSets) {
    if (!with_grid && std::string(set) == "box-grid+grid") continue;
    all += kavex_test::read_file(folder + "/" + set);
    for (int r = 1; r <= ranks; ++r) all += kavex_test::read_file(folder + "/" + set + "@" + std::to_string(r));
  }
  return all;
}

// The node records of the grid set: per node its displacement, then x, y, z.
std::map<std::uint32_t, std::vector<double>> grid_of(const std::string& folder, int ranks)
{
  return kavex_test::saved_set_values(folder, "box-grid+grid", ranks, 6);
}

std::uint32_t counter_of(const std::string& saved)
{
  std::uint32_t counter = 0;
  if (saved.size() >= 4) std::memcpy(&counter, saved.data(), 4);
  return counter;
}

class RestartFlowGridRuns : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("restart-flow-grid-runs"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(dir_, ignored);
  }
  // The box for a rank count in a folder of its own, converted there once
  // (with the node counts a grid movement reads) and its files copied to
  // "box.*", so that no run converts it into its save folder.
  std::string prepared(int ranks)
  {
    const std::string dir = dir_ + "/np" + std::to_string(ranks);
    if (fs::exists(dir)) return dir;
    fs::create_directories(dir + "/grids");
    star_test::write(star_test::box(6, 4, 1, shape_e::hexa), dir + "/box");
    const auto r = box_case::run(ranks, dir, input(1, "grids/", {}, "-prefix.starcd box"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string converted = "~" + std::to_string(ranks) + "~box.";
    int copied = 0;
    for (const auto& entry : fs::directory_iterator(dir + "/grids")) {
      const std::string name = entry.path().filename().string();
      const std::size_t at = name.find(converted);
      if (at == std::string::npos) continue;
      fs::copy_file(entry.path(), dir + "/box." + name.substr(at + converted.size()), fs::copy_options::overwrite_existing);
      ++copied;
    }
    EXPECT_GT(copied, 0) << "no converted grid in " << dir << "/grids";
    return dir;
  }
  kavex_test::command_result_t run(int ranks, const std::string& dir, int steps, const std::string& to,
                                   const words_t& w, const std::vector<std::string>& mpi_options = {},
                                   const std::string& grid = "-prefix box")
  {
    fs::create_directories(dir + "/" + to);
    return box_case::run(ranks, dir, input(steps, to + "/", w, grid), {}, mpi_options);
  }
  std::string dir_;
};

// ---- the continuation ----

TEST_F(RestartFlowGridRuns, DualTimeRestartContinuesAsTheRunThatNeverStopped)
{
  for (int ranks : {1, 2, 4}) {
    SCOPED_TRACE(ranks);
    const std::string dir = prepared(ranks);
    const auto whole = run(ranks, dir, 4, "whole", {"-save 2"});
    ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
    const auto half = run(ranks, dir, 2, "half", {});
    ASSERT_EQ(half.status, 0) << half.out << half.err;
    const auto continued = run(ranks, dir, 2, "continued", {"-load.path half/", false});
    ASSERT_EQ(continued.status, 0) << continued.out << continued.err;
    EXPECT_EQ(counter_of(saved_of(dir + "/continued", ranks)), 4u);
    EXPECT_TRUE(saved_of(dir + "/continued", ranks, false) == saved_of(dir + "/whole", ranks, false))
        << "the continuation's flow is not that of the run that never stopped";
    EXPECT_EQ(grid_of(dir + "/whole", ranks).size(), 70u) << "no grid set of the 70 nodes";
    EXPECT_TRUE(saved_of(dir + "/continued", ranks) == saved_of(dir + "/whole", ranks))
        << "the continuation saved other bytes than the run that never stopped";
  }
}

// The node numbers of the grid set are the grid's: a set saved on 2 ranks
// puts the nodes of a 1-rank continuation where the 1-rank run has them (to
// the partition differences of the movement's solve and of the sweeps). The
// runs convert the grid into their save folders, where the continuation
// finds the saved partition's cell numbering.
TEST_F(RestartFlowGridRuns, DualTimeRestartOnAnotherRankCount)
{
  const std::string one = prepared(1);
  const std::string converting = "-prefix.starcd box";
  const auto whole = run(1, one, 4, "whole", {}, {}, converting);
  ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
  const auto half = run(2, one, 2, "half", {}, {}, converting);
  ASSERT_EQ(half.status, 0) << half.out << half.err;
  const auto continued = run(1, one, 2, "continued", {"-load.path half/", false}, {}, converting);
  ASSERT_EQ(continued.status, 0) << continued.out << continued.err;
  // 3.6e-9 from the sweeps' partition differences; 3e-3 on a grid placed anew.
  const auto flow = kavex_test::saved_set_values(one + "/whole", "box-flow", 1, 5);
  const auto flow_continued = kavex_test::saved_set_values(one + "/continued", "box-flow", 1, 5);
  ASSERT_EQ(flow.size(), 24u);
  ASSERT_EQ(flow_continued.size(), 24u);
  double density = 0.0;
  for (const auto& [cell, values] : flow) density = std::max(density, std::fabs(values[0] - flow_continued.at(cell)[0]));
  EXPECT_LT(density, 1e-7);
  const auto expected = grid_of(one + "/whole", 1), got = grid_of(one + "/continued", 1);
  ASSERT_EQ(expected.size(), 70u);
  ASSERT_EQ(got.size(), 70u);
  double grid = 0.0;
  for (const auto& [node, values] : expected)
    for (std::size_t k = 0; k < 6; ++k) grid = std::max(grid, std::fabs(values[k] - got.at(node)[k]));
  EXPECT_LT(grid, 1e-10);
}

// A steady run moves its grid once, after its first iteration; its restart
// starts where the save left the grid and does not move it again.
TEST_F(RestartFlowGridRuns, SteadyRestartKeepsTheMovedGrid)
{
  const std::string dir = prepared(1);
  words_t steady{};
  steady.steady = true;
  const auto whole = run(1, dir, 40, "whole", steady);
  ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
  const auto half = run(1, dir, 20, "half", steady);
  ASSERT_EQ(half.status, 0) << half.out << half.err;
  steady.solve = "-load.path half/";
  const auto continued = run(1, dir, 20, "continued", steady);
  ASSERT_EQ(continued.status, 0) << continued.out << continued.err;
  ASSERT_EQ(grid_of(dir + "/whole", 1).size(), 70u);
  EXPECT_EQ(kavex_test::read_file(dir + "/continued/box-grid+grid@1"), kavex_test::read_file(dir + "/whole/box-grid+grid@1"));
  EXPECT_EQ(kavex_test::read_file(dir + "/half/box-grid+grid@1"), kavex_test::read_file(dir + "/whole/box-grid+grid@1"));
}

// ---- a save killed at its renames ----

struct kill_point_t {
  int rank;      // the rank that is killed
  int rename;    // before its n-th rename into the save folder
  bool pending;  // the save's record is in place then
};

// The master renames 8 files per save: the record, its data files (flow,
// time levels, grid set), the ranges files and the header; the other rank
// its three data files. The second save's renames follow the first's.
// Kills before the second save's record; before the master's data file of
// the grid set; before the ranges file of the grid set; the other rank
// before its data file of the grid set.
TEST_F(RestartFlowGridRuns, KilledSaveAtTheGridSetLoadsWhole)
{
  constexpr int kRanks = 2;
  const std::string dir = prepared(kRanks);
  const auto first = run(kRanks, dir, 2, "first", {});
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const auto second = run(kRanks, dir, 4, "second", {"-save 2"});
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  std::string references[2];
  for (int i = 0; i < 2; ++i) {
    const std::string from = i ? "second" : "first";
    const auto r = run(kRanks, dir, 1, "next-of-" + from, {"-load.path " + from + "/", false});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    references[i] = saved_of(dir + "/next-of-" + from, kRanks);
  }
  ASSERT_EQ(grid_of(dir + "/next-of-first", kRanks).size(), 70u) << "no grid set of the 70 nodes";
  ASSERT_EQ(counter_of(references[0]), 3u);
  ASSERT_EQ(counter_of(references[1]), 5u);
  ASSERT_NE(references[0], references[1]);

  for (const kill_point_t& p : {kill_point_t{0, 9, false}, {0, 12, true}, {0, 15, true}, {1, 6, true}}) {
    const std::string killed = "killed-" + std::to_string(p.rank) + "-" + std::to_string(p.rename);
    SCOPED_TRACE(killed);
    const auto k = run(kRanks, dir, 4, killed, {"-save 2"},
                       {"-x", std::string("LD_PRELOAD=") + KILL_AT_RENAME, "-x", "KILL_AT_RENAME_MATCH=" + killed + "/",
                        "-x", "KILL_AT_RENAME_NTH=" + std::to_string(p.rename), "-x",
                        "KILL_AT_RENAME_RANK=" + std::to_string(p.rank)});
    ASSERT_NE(k.status, 0) << "the run was not killed\n" << k.out << k.err;
    EXPECT_EQ(fs::exists(dir + "/" + killed + "/restart.pending"), p.pending);
    const auto c = run(kRanks, dir, 1, killed + "-next", {"-load.path " + killed + "/", false});
    ASSERT_EQ(c.status, 0) << c.out << c.err;
    const std::string saved = saved_of(dir + "/" + killed + "-next", kRanks);
    EXPECT_TRUE(saved == references[0] || saved == references[1])
        << "the continuation (counter " << counter_of(saved) << ") started from a state that no save had";
    // The record took the load to the killed save's own files.
    if (p.pending) EXPECT_EQ(saved, references[1]);
  }
}

// ---- a grid set missing or damaged ----

// Whether every rank printed an error line with this code.
bool every_rank_reports(const std::string& err, const std::string& code, int ranks)
{
  for (int r = 0; r < ranks; ++r) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "[%03d] %s: ", r, code.c_str());
    if (err.find(tag) == std::string::npos) return false;
  }
  return true;
}

struct load_case_t {
  const char* what;
  const char* file;  // of the grid set, damaged
  std::function<void(const std::string& path)> damage;
  const char* code;    // "" for a load that holds
  const char* line;    // the message after the code ("%s" the file), then a line that says what is wrong
  const char* reason;
  const char* movement = "";
};

void not_finite(const std::string& path)
{
  std::string data = kavex_test::read_file(path);
  const double nan = std::nan("");
  std::memcpy(data.data() + 4 + 8 * 4, &nan, sizeof nan);  // the first node's y
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
  ASSERT_EQ(std::fclose(f), 0);
}

TEST_F(RestartFlowGridRuns, MissingOrDamagedGridSetIsRefusedOnEveryRank)
{
  constexpr int kRanks = 2;
  const std::string dir = prepared(kRanks);
  const auto saved = run(kRanks, dir, 2, "saved", {});
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  const char* const kReset =
      "the restart of cluster 'box' has no grid set of its grid movement 'grid'; \"-reset\" on the line of system "
      "'grid' starts the movement anew from the grid as its files place it";
  const load_case_t cases[] = {
      {"whole", "box-grid+grid", [](const std::string&) {}, "", "", ""},
      {"removed", "box-grid+grid", [](const std::string& p) { fs::remove(p); }, "err 0014", "unable to open file:'%s'",
       kReset},
      {"a FIFO in its place", "box-grid+grid", [](const std::string& p) {
         fs::remove(p);
         mkfifo(p.c_str(), 0600);
       }, "err 0016", "unable to read file:'%s'", ""},
      {"its ranges cut short", "box-grid+grid", [](const std::string& p) { fs::resize_file(p, 10); }, "err 0016",
       "unable to read file:'%s'", ""},
      {"a data file removed", "box-grid+grid@1", [](const std::string& p) { fs::remove(p); }, "err 0022",
       "unable to load previous solution", "'%s' is missing"},
      {"a data file emptied", "box-grid+grid@2", [](const std::string& p) { fs::resize_file(p, 0); }, "err 0022",
       "unable to load previous solution", "lacks records"},
      {"a data file cut inside a record", "box-grid+grid@2", [](const std::string& p) { fs::resize_file(p, 100); },
       "err 0018", "bad file format: '%s'", ""},
      {"a coordinate not finite", "box-grid+grid@1", not_finite, "err 0018", "bad file format: '%s'",
       "'%s': node "},
      {"removed, the movement started anew", "box-grid+grid", [](const std::string& p) { fs::remove(p); }, "", "", "",
       "-reset"},
  };
  auto with_file = [](const char* format, const std::string& file) {
    std::string text = format;
    const std::size_t at = text.find("%s");
    return at == std::string::npos ? text : text.replace(at, 2, file);
  };
  int n = 0;
  for (const load_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string from = "from-" + std::to_string(n), to = "to-" + std::to_string(n++);
    fs::copy(dir + "/saved", dir + "/" + from);
    const std::string file = from + "/" + c.file;
    c.damage(dir + "/" + file);
    words_t words{"-load.path " + from + "/", false, c.movement};
    const auto r = run(kRanks, dir, 1, to, words);
    EXPECT_EQ(r.err.find("bug"), std::string::npos) << r.err;
    if (!*c.code) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      if (*c.movement) EXPECT_NE(r.err.find("wrn 0173: the grid movement 'grid' of cluster 'box' starts anew"),
                                 std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(every_rank_reports(r.err, c.code, kRanks)) << r.err;
    EXPECT_EQ(kavex_test::count_occurrences(r.err, std::string(c.code) + ": " + with_file(c.line, file)), kRanks)
        << r.err;
    if (*c.reason) EXPECT_NE(r.err.find(with_file(c.reason, file)), std::string::npos) << r.err;
  }
}

}  // namespace
