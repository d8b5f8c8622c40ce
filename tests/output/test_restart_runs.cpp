// Restarts through whole runs, where files are left by runs that were
// killed, run side by side or run elsewhere:
// - a run killed at any rename of a save (a fault loaded into the program
//   kills the chosen rank just before its n-th rename into the save folder)
//   loads as one save or the other, never a mix: a continuation by one step
//   from it equals, byte for byte, the continuation from the first or from
//   the second save made whole; on 1, 2 and 4 ranks, also with
//   "-save.sequential";
// - a second run saving under a save path in use is refused with a message
//   naming the folder, a stale lock of a dead process and a lock that holds
//   no claim (empty or cut short) are taken over, and the lock goes at the
//   end;
// - a restart of a grid of another size is refused on every rank;
// - a continuation on another rank count that saves elsewhere finds the
//   saved partition's numbering beside the converted grid, and agrees with
//   the continuation on the saved rank count;
// - a restart of a mixture is refused by a run of another species list
//   (another order, other species) on every rank, with both lists, and
//   loads into the same list; a set saved without its list loads as before;
// - a FIFO in place of a restart file or of a grid file stops every rank
//   with message 16 instead of blocking them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "box_case.h"
#include "core/run_lock.h"
#include "star_grid.h"
#include "support/run_command.h"
#include "support/saved_set.h"

namespace {

namespace fs = std::filesystem;
using star_test::shape_e;

const char* const kSides[] = {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"};

// A box of hexahedra whose left half starts at twice the pressure, every
// side a symmetry plane: the field changes at every step. The domain that
// sets the start applies to a loaded field too: continuations leave it out.
std::string evolving(int steps, const std::string& solve_words, bool start = true,
                     const std::string& grid = "--uns -name box -prefix box\n")
{
  std::string text = "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n";
  for (const char* side : kSides) text += std::string("--bc -name ") + side + " -type symmetry\n";
  text += "--init -name high -p 2e5 -T 300 -u 0 -v 0 -w 0\n";
  if (start) text += "--domain -name driver -init high -type box x.max 0.5\n";
  text += "--solve -eos air -p 1e5 -T 300 -u 0 -v 0 -w 0 -time.march explicit.euler -time.accurate.explicit " +
          std::to_string(steps) + " 1e-6 " + solve_words + "\n";
  return text + "--system -name flow -type ideal.gas.mf.inviscid\n" + grid;
}

// One step on from the restart in `from`, saved into `to`.
kavex_test::command_result_t continuation(int ranks, const std::string& dir, const std::string& from,
                                          const std::string& to, const std::string& grid = "--uns -name box -prefix box\n")
{
  fs::create_directories(dir + "/" + to);
  return box_case::run(ranks, dir, evolving(1, "-load.path " + from + " -save.path " + to, false, grid));
}

// The data files of a saved set, one after the other.
std::string data_of(const std::string& folder, int ranks)
{
  std::string all;
  for (int r = 1; r <= ranks; ++r) all += kavex_test::read_file(folder + "/box-flow@" + std::to_string(r));
  return all;
}

std::uint32_t counter_of(const std::string& folder)
{
  const std::string header = kavex_test::read_file(folder + "/restart");
  std::uint32_t counter = 0;
  if (header.size() >= 4) std::memcpy(&counter, header.data(), 4);
  return counter;
}

class RestartRuns : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("restart-runs"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(dir_, ignored);
  }

  struct kill_point_t {
    int rank;         // the rank that is killed
    int rename;       // before its n-th rename into the save folder
  };

  // The two saves of a run (at steps 3 and 6) made whole, each continued
  // by a step; then for every kill point a run killed there and continued:
  // the continuation must be one of the two.
  void killed_saves_load_whole(int ranks, const std::string& save_words, const std::vector<kill_point_t>& points)
  {
    box_case::prepare_grid(dir_, shape_e::hexa, ranks);
    for (const char* folder : {"first", "second"}) fs::create_directories(dir_ + "/" + folder);
    const auto first = box_case::run(ranks, dir_, evolving(3, save_words + " -save.path first/"));
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const auto second = box_case::run(ranks, dir_, evolving(6, save_words + " -save 3 -save.path second/"));
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    struct reference_t {
      std::uint32_t counter;
      std::string data;
    } references[2];
    const char* sources[2] = {"first/", "second/"};
    for (int i = 0; i < 2; ++i) {
      const std::string to = std::string("next-of-") + (i ? "second" : "first");
      const auto r = continuation(ranks, dir_, sources[i], to + "/");
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      references[i] = {counter_of(dir_ + "/" + to), data_of(dir_ + "/" + to, ranks)};
    }
    ASSERT_EQ(references[0].counter, 4u);
    ASSERT_EQ(references[1].counter, 7u);
    ASSERT_NE(references[0].data, references[1].data);

    for (const kill_point_t& p : points) {
      const std::string killed = "killed-" + std::to_string(p.rank) + "-" + std::to_string(p.rename);
      SCOPED_TRACE(killed);
      fs::create_directories(dir_ + "/" + killed);
      const auto k = box_case::run(ranks, dir_, evolving(6, save_words + " -save 3 -save.path " + killed + "/"), {},
                                   {"-x", std::string("LD_PRELOAD=") + KILL_AT_RENAME, "-x",
                                    "KILL_AT_RENAME_MATCH=" + killed + "/", "-x",
                                    "KILL_AT_RENAME_NTH=" + std::to_string(p.rename), "-x",
                                    "KILL_AT_RENAME_RANK=" + std::to_string(p.rank)});
      ASSERT_NE(k.status, 0) << "the run was not killed\n" << k.out << k.err;
      const auto c = continuation(ranks, dir_, killed + "/", killed + "-next/");
      if (c.status != 0) {
        // Refusing the set is the other sound outcome; it must say why.
        EXPECT_EQ(c.status, 1) << c.out << c.err;
        EXPECT_NE(c.err.find("err 00"), std::string::npos) << c.err;
        continue;
      }
      const std::uint32_t counter = counter_of(dir_ + "/" + killed + "-next");
      const std::string data = data_of(dir_ + "/" + killed + "-next", ranks);
      const bool as_first = counter == references[0].counter && data == references[0].data;
      const bool as_second = counter == references[1].counter && data == references[1].data;
      EXPECT_TRUE(as_first || as_second) << "the continuation (counter " << counter
                                         << ") started from a state that no save had";
    }
  }

  std::string dir_;
};

// Renames of a save into the folder, per rank: the master renames the
// record of the save, its data file, the ranges file and the header; every
// other rank its data file. The second save's renames follow the first's.
TEST_F(RestartRuns, KilledSaveOnOneRankLoadsWhole)
{
  killed_saves_load_whole(1, "", {{0, 5}, {0, 6}, {0, 7}, {0, 8}});
}

TEST_F(RestartRuns, KilledSaveOnOneRankLoadsWholeWithSequentialSaves)
{
  // Five renames per save: the record, data, ranges and the two headers.
  killed_saves_load_whole(1, "-save.sequential", {{0, 7}, {0, 9}, {0, 10}});
}

TEST_F(RestartRuns, KilledSaveOnTwoRanksLoadsWhole)
{
  killed_saves_load_whole(2, "", {{1, 2}, {0, 6}, {0, 8}});
}

TEST_F(RestartRuns, KilledSaveOnFourRanksLoadsWhole)
{
  killed_saves_load_whole(4, "", {{2, 2}, {0, 7}, {0, 8}});
}

// ---- the lock of a save path ----

std::string claim_of(long pid, const std::string& host) { return std::to_string(pid) + " " + host + "\n"; }

// A process of this host that has ended.
long ended_process()
{
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(RestartRuns, LockRefusesASecondRunAndTakesOverAStaleOne)
{
  const int ranks = 2;
  box_case::prepare_grid(dir_, shape_e::hexa, ranks);
  fs::create_directories(dir_ + "/saves");
  const std::string lock = dir_ + "/saves/kavex.lock";
  const struct {
    const char* name;
    std::string claim;
    bool refused;
  } claims[] = {
      {"a running process of this host", claim_of(::getpid(), run_host_name()), true},
      {"a process of another host", claim_of(::getpid(), "elsewhere.invalid"), true},
      {"a host longer than any host name", claim_of(::getpid(), std::string(300, 'h')), true},
      {"an ended process of this host", claim_of(ended_process(), run_host_name()), false},
      // What a lock write cut short leaves holds no claim of any run.
      {"an empty lock", "", false},
      {"a claim cut short", std::to_string(::getpid()).substr(0, 3), false},
      {"a claim cut short after the pid", std::to_string(::getpid()) + " " + run_host_name().substr(0, 1), false},
      {"bytes that are no claim", std::string("\x7f\x00\x13garbage", 10), false},
  };
  for (const auto& c : claims) {
    SCOPED_TRACE(c.name);
    std::ofstream(lock) << c.claim;
    const auto r = box_case::run(ranks, dir_, evolving(2, "-save.path saves/"));
    if (c.refused) {
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_NE(r.err.find("err 0004: error in input: '-save.path'; 'the save folder saves is used by another run"),
                std::string::npos)
          << r.err;
      EXPECT_FALSE(fs::exists(dir_ + "/saves/restart"));
      EXPECT_EQ(kavex_test::read_file(lock), c.claim) << "the other run's lock was touched";
    } else {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_TRUE(fs::exists(dir_ + "/saves/restart"));
      EXPECT_FALSE(fs::exists(lock)) << "the lock was not released";
      fs::remove(dir_ + "/saves/restart");
    }
  }
}

// Two real runs: the second starts while the first runs (the first is
// stopped through its control file afterwards).
TEST_F(RestartRuns, LockKeepsASecondRunOutWhileTheFirstRuns)
{
  box_case::prepare_grid(dir_, shape_e::hexa, 1);
  fs::create_directories(dir_ + "/saves");
  const std::string lock = dir_ + "/saves/kavex.lock";
  kavex_test::command_result_t first;
  std::thread running([&] { first = box_case::run(1, dir_, evolving(100000000, "-save.path saves/")); });
  bool locked = false;
  for (int i = 0; i < 600 && !locked; ++i) {
    locked = fs::exists(lock);
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(locked);
  const auto second = box_case::run(1, dir_, evolving(2, "-save.path saves/"));
  // Written whole before it appears: the running loop reads the file as soon as it is there.
  std::ofstream(dir_ + "/stop.scratch") << "stop\n";
  fs::rename(dir_ + "/stop.scratch", dir_ + "/kavex.ins");
  running.join();
  EXPECT_EQ(second.status, 1) << second.out << second.err;
  EXPECT_NE(second.err.find("the save folder saves is used by another run (process "), std::string::npos) << second.err;
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_TRUE(fs::exists(dir_ + "/saves/restart"));
  EXPECT_FALSE(fs::exists(lock));
}

// ---- restarts of another grid and of another rank count ----

TEST_F(RestartRuns, AnotherGridIsRefusedOnEveryRank)
{
  for (int ranks : {1, 2}) {
    SCOPED_TRACE(ranks);
    const std::string large = dir_ + "/large" + std::to_string(ranks), small = dir_ + "/small" + std::to_string(ranks);
    box_case::prepare_grid(large, shape_e::hexa, ranks, 8, 2, 2);
    box_case::prepare_grid(small, shape_e::hexa, ranks, 4, 2, 2);
    fs::create_directories(large + "/saves");
    const auto saved = box_case::run(ranks, large, evolving(2, "-save.path saves/"));
    ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
    // Cluster and system carry the same names; only the grid differs.
    const auto r = continuation(ranks, small, large + "/saves/", "next/");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(kavex_test::count_occurrences(r.err, "err 0022: unable to load previous solution"), ranks) << r.err;
    EXPECT_FALSE(fs::exists(small + "/next/restart"));
  }
}

using state_t = std::array<double, 5>;

// The saved cell states of a set, sorted (every conversion numbers its cells itself).
std::vector<state_t> states_of(const std::string& folder, int ranks)
{
  const std::string data = data_of(folder, ranks);
  constexpr std::size_t kRecord = sizeof(std::uint32_t) + sizeof(state_t);
  std::vector<state_t> states;
  for (std::size_t at = 0; at + kRecord <= data.size(); at += kRecord) {
    state_t s;
    std::memcpy(s.data(), data.data() + at + sizeof(std::uint32_t), sizeof s);
    states.push_back(s);
  }
  std::sort(states.begin(), states.end());
  return states;
}

// The first run converts the grid beside it (it has no save path); the
// continuation on another rank count saves elsewhere.
TEST_F(RestartRuns, AnotherRankCountFindsTheSavedNumberingBesideTheGrid)
{
  fs::create_directories(dir_ + "/grid");
  star_test::write(star_test::box(4, 2, 2, shape_e::hexa), dir_ + "/grid/box");
  const std::string grid = "--uns -name box -prefix.starcd grid/box\n";
  const auto first = box_case::run(2, dir_, evolving(3, "", true, grid));
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  std::vector<state_t> reference;
  for (int ranks : {2, 4, 1}) {
    SCOPED_TRACE(ranks);
    const std::string to = "on" + std::to_string(ranks) + "/";
    const auto r = continuation(ranks, dir_, "./", to, grid);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(counter_of(dir_ + "/" + to), 4u);
    const std::vector<state_t> states = states_of(dir_ + "/" + to, ranks);
    ASSERT_EQ(states.size(), 16u);
    if (reference.empty()) reference = states;
    for (std::size_t i = 0; i < states.size(); ++i)
      for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(states[i][k], reference[i][k], 1e-10 * std::max(1.0, std::fabs(reference[i][k])));
  }
}

// ---- restarts of a mixture into another species list ----

// Five species of air at rest in the box, frozen; `composition` lists them.
std::string mixture(const std::string& composition, const std::string& solve_words)
{
  std::string text = "--multi.component.gas -name air -composition " + composition +
                     " composition.end -kinetics none -thrm.db " KAVEX_SOURCE_DIR "/data/hype/thermo.inp -trns.db " KAVEX_SOURCE_DIR
                     "/data/hype/transport.dat\n--equation.of.state -name gas -type eos.mcg\n";
  for (const char* side : kSides) text += std::string("--bc -name ") + side + " -type symmetry\n";
  text += "--solve -eos gas -p 101325 -T 3000 -Mach 0 -convection.flux ausm -convection.jacobian steger "
          "-time.march explicit.euler -spatial.order 1 -iterations 1 " +
          solve_words + "\n";
  return text + "--system -name flow -type mcg.inviscid -time.step 0.02 1 cfl.linear 0.02\n--uns -name box -prefix box\n";
}

const char* const kAir = "N2=0.767, O2=0.233, NO=0, N=0, O=0";

// The saved cell values of a set by cell number (9 per cell: momentum,
// energy, five partial densities).
std::map<std::uint32_t, std::vector<double>> cells_of(const std::string& folder, int ranks)
{
  return kavex_test::saved_set_values(folder, "box-flow", ranks, 9);
}

void expect_same_cells(const std::map<std::uint32_t, std::vector<double>>& a,
                       const std::map<std::uint32_t, std::vector<double>>& b)
{
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [number, values] : a) {
    ASSERT_EQ(b.count(number), 1u) << number;
    for (std::size_t k = 0; k < values.size(); ++k)
      EXPECT_NEAR(b.at(number)[k], values[k], 1e-9 * std::max(1.0, std::fabs(values[k]))) << number << " " << k;
  }
}

TEST_F(RestartRuns, SpeciesListOfAMixtureRestartMustBeTheRunsOnEveryRank)
{
  for (int ranks : {1, 2, 4}) {
    SCOPED_TRACE(ranks);
    const std::string dir = dir_ + "/on" + std::to_string(ranks);
    box_case::prepare_grid(dir, shape_e::hexa, ranks);
    fs::create_directories(dir + "/saved");
    const auto saved = box_case::run(ranks, dir, mixture(kAir, "-save.path saved/"));
    ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
    EXPECT_NE(kavex_test::read_file(dir + "/saved/box-flow").find("N2 O2 NO N O"), std::string::npos);
    struct load_t {
      const char* name;
      const char* composition;
      const char* listed;  // the run's species as the refusal names them; null: loads
    };
    std::vector<load_t> loads = {{"another-order", "O2=0.233, N2=0.767, NO=0, N=0, O=0", "O2 N2 NO N O"}};
    if (ranks == 2) {
      loads.push_back({"other-species", "N2=0.767, O2=0.233, NO=0, N2+=0, O2+=0", "N2 O2 NO N2+ O2+"});
      loads.push_back({"same-list", kAir, nullptr});
    }
    for (const load_t& l : loads) {
      SCOPED_TRACE(l.name);
      fs::create_directories(dir + "/" + l.name);
      const auto r = box_case::run(ranks, dir, mixture(l.composition, std::string("-load.path saved/ -save.path ") + l.name + "/"));
      if (!l.listed) {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        expect_same_cells(cells_of(dir + "/saved", ranks), cells_of(dir + "/" + l.name, ranks));
        continue;
      }
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(kavex_test::count_occurrences(r.err, "err 0022: unable to load previous solution"), ranks) << r.err;
      EXPECT_NE(r.err.find("'saved/box-flow' holds the species N2 O2 NO N O; this run's flow has " + std::string(l.listed)),
                std::string::npos)
          << r.err;
      EXPECT_FALSE(fs::exists(dir + "/" + l.name + "/restart"));
    }
  }
}

// A set saved before restarts recorded their species (a ranges file without
// names) loads by position as it did.
TEST_F(RestartRuns, SpeciesListOfARestartWithoutNamesLoadsByPosition)
{
  const int ranks = 2;
  box_case::prepare_grid(dir_, shape_e::hexa, ranks);
  fs::create_directories(dir_ + "/saved");
  const auto saved = box_case::run(ranks, dir_, mixture(kAir, "-save.path saved/"));
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  const std::string ranges = kavex_test::read_file(dir_ + "/saved/box-flow");
  ASSERT_GT(ranges.size(), 12u + 8u * ranks);
  std::ofstream(dir_ + "/saved/box-flow", std::ios::binary | std::ios::trunc) << ranges.substr(0, 12 + 8 * ranks);
  fs::create_directories(dir_ + "/next");
  const auto r = box_case::run(ranks, dir_, mixture(kAir, "-load.path saved/ -save.path next/"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  expect_same_cells(cells_of(dir_ + "/saved", ranks), cells_of(dir_ + "/next", ranks));
}

// ---- FIFOs in place of input files ----

TEST_F(RestartRuns, FifoInPlaceOfAnInputFileStopsEveryRank)
{
  const int ranks = 2;
  box_case::prepare_grid(dir_, shape_e::hexa, ranks);
  fs::create_directories(dir_ + "/saves");
  const auto saved = box_case::run(ranks, dir_, evolving(2, "-save.path saves/"));
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  for (const char* file : {"restart", "box-flow", "box-flow@2"}) {
    SCOPED_TRACE(file);
    const std::string set = std::string("fifo-") + file;
    fs::create_directories(dir_ + "/" + set);
    for (const auto& e : fs::directory_iterator(dir_ + "/saves"))
      if (e.path().filename() != file && e.path().filename() != "kavex.lock")
        fs::copy_file(e.path(), dir_ + "/" + set + "/" + e.path().filename().string());
    ASSERT_EQ(::mkfifo((dir_ + "/" + set + "/" + file).c_str(), 0644), 0);
    fs::create_directories(dir_ + "/" + set + "-next");
    const auto r = box_case::run(ranks, dir_,
                                 evolving(1, "-load.path " + set + "/ -save.path " + set + "-next/", false), {}, {}, 30);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("err 0016: unable to read file:'" + set + "/" + file + "'"), std::string::npos) << r.err;
  }
  // A grid file.
  fs::create_directories(dir_ + "/grid");
  star_test::write(star_test::box(4, 2, 2, shape_e::hexa), dir_ + "/grid/box");
  fs::remove(dir_ + "/grid/box.vrt");
  ASSERT_EQ(::mkfifo((dir_ + "/grid/box.vrt").c_str(), 0644), 0);
  const auto r = box_case::run(ranks, dir_, evolving(1, "", true, "--uns -name box -prefix.starcd grid/box\n"), {}, {}, 30);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("err 0016: unable to read file:'grid/box.vrt'"), std::string::npos) << r.err;
}

}  // namespace
