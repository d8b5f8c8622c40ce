// Whole runs of the program where a restart or a dual-time run took wrong
// data, failed or stopped without saying why:
// - a frozen system in dual time keeps its state: the run steps, saves its
//   time levels (each equal to the state) and continues from them, for the
//   perfect gas (alone and beside a k-omega pair that runs), the mixture and
//   the equilibrium gas, on 1, 2 and 4 ranks;
// - a restart loads only into a flow of the gas that saved it: a perfect or
//   equilibrium gas's into a mixture (of one species: as many values), a
//   turbulent perfect gas's into a turbulent mixture, a perfect gas's into
//   the equilibrium gas and a mixture's into a perfect gas stop every rank
//   with message 22 naming both gases; a set of an earlier version (no gas
//   recorded) still loads into the perfect gas and is refused by a mixture
//   of one species;
// - a case copied elsewhere with its save folder continues on another rank
//   count as it does in place: the numbering of the saved partition is found
//   by the checksum the set records, under the key the saving run gave it;
// - a saved state with a negative density or partial density, or a value
//   that is not finite, is refused as it is read (message 18 naming the data
//   file and the cell, and a line naming the value), never clipped;
// - a domain kept in the input of a continuation is named in a warning (it
//   overwrites the loaded field), and dual time's steps are those of the
//   continued run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "box_case.h"
#include "support/run_command.h"
#include "support/saved_set.h"

namespace {

namespace fs = std::filesystem;
using star_test::shape_e;
using values_t = std::map<std::uint32_t, std::vector<double>>;

const char* const kSides[] = {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"};

std::string symmetry_sides()
{
  std::string text;
  for (const char* side : kSides) text += std::string("--bc -name ") + side + " -type symmetry\n";
  return text;
}

// The gases of the runs: their lines before the boundaries, the "-eos" they
// name, their flow system's type and the solve's words of their flux.
struct gas_t {
  const char* name;
  std::string lines;
  const char* flow_type;
  const char* flux_words;
  std::uint32_t equations;
};

const gas_t kPerfectGas{"perfect gas", "--equation.of.state -name gas -type eos.ideal.gas -R 287.22 -gamma 1.4\n",
                        "ideal.gas.mf.inviscid", "", 5};

gas_t air5()
{
  return {"mixture",
          "--multi.component.gas -name air -composition N2=0.767, O2=0.233, NO=0, N=0, O=0 composition.end "
          "-kinetics none -thrm.db " KAVEX_SOURCE_DIR "/data/hype/thermo.inp -trns.db " KAVEX_SOURCE_DIR
          "/data/hype/transport.dat\n--equation.of.state -name gas -type eos.mcg\n",
          "mcg.inviscid", "-convection.flux ausm -convection.jacobian steger", 9};
}

// The equilibrium gas on tables of the perfect gas.
const gas_t kEquilibriumGas{
    "equilibrium gas",
    "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n"
    "--tabulate -name air -type create -distribution linear -pT.all < -name p -n 21 -min 5e4 -max 3e5 > "
    "< -name T -n 21 -min 200 -max 500 >\n--equation.of.state -name gas -type eos.table\n",
    "eqb.inviscid", "-convection.flux ausm.up -convection.jacobian steger", 5};

// Gas at rest at 1 bar and 300 K in the box, with the domain the left half
// at twice the pressure; solve_words follow the march.
std::string at_rest(const gas_t& gas, const std::string& solve_words, const std::string& systems, bool domain = true,
                    const std::string& grid = "--uns -name box -prefix box\n")
{
  return gas.lines + symmetry_sides() +
         (domain ? "--init -name high -p 2e5 -T 300 -u 0 -v 0 -w 0\n--domain -name driver -init high -type box x.max 0.5\n"
                 : "") +
         "--solve -eos gas -p 1e5 -T 300 -u 0 -v 0 -w 0 " + gas.flux_words + " " + solve_words + "\n" + systems + grid;
}

values_t set_of(const std::string& folder, const std::string& set, int ranks, std::size_t width)
{
  return kavex_test::saved_set_values(folder, set, ranks, width);
}

class RestartChecks : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("restart-checks"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(dir_, ignored);
  }
  // A case folder with the box converted for the rank count (once).
  std::string case_dir(const std::string& name, int ranks)
  {
    const std::string dir = dir_ + "/" + name + "-on" + std::to_string(ranks);
    if (!fs::exists(dir)) box_case::prepare_grid(dir, shape_e::hexa, ranks);
    return dir;
  }
  // The case folder with empty folders saved/ and next/, and the input run
  // there (saving into saved/).
  void saved_case(const std::string& name, int ranks, const std::string& input, std::string* dir)
  {
    *dir = case_dir(name, ranks);
    for (const char* folder : {"saved", "next"}) {
      fs::remove_all(*dir + "/" + folder);
      fs::create_directories(*dir + "/" + folder);
    }
    const auto saved = box_case::run(ranks, *dir, input);
    ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  }
  std::string dir_;
};

// ---- a frozen system in dual time ----

struct frozen_case_t {
  gas_t gas;
  bool k_omega;  // a k-omega pair (TNT) beside the frozen flow
  std::vector<int> ranks;
};

std::string frozen_systems(const frozen_case_t& c)
{
  const std::string ramp = " -time.step 1 1 cfl.linear 1\n";
  if (!c.k_omega) return std::string("--system -name flow -type ") + c.gas.flow_type + " -freeze" + ramp;
  return "--system -name flow -type ideal.gas.mf.tnt -freeze" + ramp + "--system -name trb -type turbulent.kw.tnt" + ramp;
}

// Beside the k-omega pair the gas is uniform (a domain gives no turbulence);
// a continuation leaves the domain out.
std::string frozen_input(const frozen_case_t& c, const std::string& words, bool continued = false)
{
  std::string solve = "-time.march implicit.pgs -iterations 4 " + words;
  if (c.k_omega) solve += " -trb.intensity 0.05 -trb.mt 10 -reference.velocity.trb 10";
  return at_rest(c.gas, solve, frozen_systems(c), !c.k_omega && !continued);
}

TEST_F(RestartChecks, FrozenDualTimeKeepsTheStateAndItsTimeLevels)
{
  const frozen_case_t cases[] = {{kPerfectGas, false, {1, 2, 4}},
                                 {kPerfectGas, true, {2}},
                                 {air5(), false, {1, 2, 4}},
                                 {kEquilibriumGas, false, {2}}};
  for (const frozen_case_t& c : cases) {
    for (int ranks : c.ranks) {
      SCOPED_TRACE(std::string(c.gas.name) + (c.k_omega ? " beside k-omega" : "") + " on " + std::to_string(ranks));
      const std::string dir = case_dir(std::string(c.gas.name).substr(0, 3) + (c.k_omega ? "-kw" : ""), ranks);
      for (const char* folder : {"steady", "dual", "next"}) fs::create_directories(dir + "/" + folder);
      // The start as a steady frozen run of one iteration saves it.
      const auto steady = box_case::run(ranks, dir, frozen_input(c, "-save.path steady/"));
      ASSERT_EQ(steady.status, 0) << steady.out << steady.err;
      const values_t start = set_of(dir + "/steady", "box-flow", ranks, c.gas.equations);
      ASSERT_EQ(start.size(), 16u);
      const auto dual =
          box_case::run(ranks, dir, frozen_input(c, "-dual.time 2 1e-5 -save 1 -save.path dual/"));
      ASSERT_EQ(dual.status, 0) << dual.out << dual.err;
      EXPECT_EQ(dual.err.find("err "), std::string::npos) << dual.err;
      EXPECT_EQ(set_of(dir + "/dual", "box-flow", ranks, c.gas.equations), start) << "the frozen state moved";
      // Both saved time levels are the state.
      const values_t levels = set_of(dir + "/dual", "box-flow+dual", ranks, 2 * c.gas.equations);
      ASSERT_EQ(levels.size(), start.size());
      for (const auto& [cell, two] : levels) {
        const std::vector<double>& q = start.at(cell);
        EXPECT_EQ(std::vector<double>(two.begin(), two.begin() + q.size()), q) << cell;
        EXPECT_EQ(std::vector<double>(two.begin() + q.size(), two.end()), q) << cell;
      }
      if (c.k_omega) {
        // The pair beside the frozen flow steps: its last time level is not its state.
        const values_t k_omega = set_of(dir + "/dual", "box-trb", ranks, 2);
        const values_t trb_levels = set_of(dir + "/dual", "box-trb+dual", ranks, 4);
        ASSERT_EQ(trb_levels.size(), k_omega.size());
        for (const auto& [cell, two] : trb_levels)
          EXPECT_NE(std::vector<double>(two.begin(), two.begin() + 2), k_omega.at(cell)) << cell;
      }
      // A continuation loads the time levels and keeps the state.
      const auto next = box_case::run(ranks, dir, frozen_input(c, "-dual.time 1 1e-5 -load.path dual/ -save.path next/", true));
      ASSERT_EQ(next.status, 0) << next.out << next.err;
      EXPECT_EQ(set_of(dir + "/next", "box-flow", ranks, c.gas.equations), start);
    }
  }
}

// ---- restarts of another gas ----

const gas_t kNitrogenAsPerfectGas{"perfect gas",
                                  "--equation.of.state -name gas -type eos.ideal.gas -R 296.8 -gamma 1.4\n",
                                  "ideal.gas.mf.inviscid", "", 5};

gas_t nitrogen_mixture()
{
  gas_t gas = air5();
  gas.name = "one-species mixture";
  gas.lines.replace(gas.lines.find("N2=0.767, O2=0.233, NO=0, N=0, O=0"), 34, "N2=1");
  gas.equations = 5;
  return gas;
}

// A run of one iteration at rest from a restart in `from` (none: the start)
// that saves into `to`; turbulent: the flow of the gas's k-omega type
// beside a k-omega pair.
std::string gas_run(const gas_t& gas, const std::string& from, const std::string& to, bool turbulent = false)
{
  std::string type = gas.flow_type;
  if (turbulent) type.replace(type.find("inviscid"), 8, "tnt");
  const std::string ramp = " -time.step 0.5 1 cfl.linear 0.5\n";
  std::string systems = "--system -name flow -type " + type + ramp;
  std::string solve = "-time.march explicit.euler -iterations 1 -save.path " + to + (from.empty() ? "" : " -load.path " + from);
  if (turbulent) {
    systems += "--system -name trb -type turbulent.kw.tnt" + ramp;
    solve += " -trb.intensity 0.05 -trb.mt 10 -reference.velocity.trb 10";
  }
  return at_rest(gas, solve, systems, false);
}

// Cuts the ranges file of a set back to its pairs, as earlier versions
// wrote it.
void as_earlier_version(const std::string& ranges, int ranks)
{
  const std::string bytes = kavex_test::read_file(ranges);
  ASSERT_GT(bytes.size(), 12u + 8u * ranks);
  std::ofstream(ranges, std::ios::binary | std::ios::trunc) << bytes.substr(0, 12 + 8 * ranks);
}

TEST_F(RestartChecks, GasModelOfARestartMustBeTheRunsOnEveryRank)
{
  struct load_t {
    const char* name;
    gas_t saved, loaded;
    bool turbulent, earlier_version;
    std::vector<int> ranks;
    const char* refusal;  // the line after message 22; null: loads
  };
  const load_t loads[] = {
      {"perfect gas into a mixture", kNitrogenAsPerfectGas, nitrogen_mixture(), false, false, {1, 2, 4},
       "'saved/box-flow' was saved by the perfect gas; this run's flow solves the multi-component gas"},
      {"equilibrium gas into a mixture", kEquilibriumGas, nitrogen_mixture(), false, false, {2},
       "'saved/box-flow' was saved by the equilibrium gas; this run's flow solves the multi-component gas"},
      {"turbulent perfect gas into a turbulent mixture", kNitrogenAsPerfectGas, nitrogen_mixture(), true, false, {2},
       "'saved/box-flow' was saved by the perfect gas; this run's flow solves the multi-component gas"},
      {"perfect gas into the equilibrium gas", kPerfectGas, kEquilibriumGas, false, false, {2},
       "'saved/box-flow' was saved by the perfect gas; this run's flow solves the equilibrium gas"},
      {"mixture into a perfect gas", air5(), kPerfectGas, false, false, {2},
       "'saved/box-flow' was saved by the multi-component gas; this run's flow solves the perfect gas"},
      {"earlier perfect gas into a mixture of one species", kNitrogenAsPerfectGas, nitrogen_mixture(), false, true, {2},
       "'saved/box-flow' records neither its gas nor its species"},
      {"perfect gas into the perfect gas", kPerfectGas, kPerfectGas, false, false, {2}, nullptr},
      {"earlier perfect gas into the perfect gas", kPerfectGas, kPerfectGas, false, true, {2}, nullptr},
  };
  for (const load_t& l : loads)
    for (int ranks : l.ranks) {
      SCOPED_TRACE(std::string(l.name) + " on " + std::to_string(ranks));
      std::string dir;
      ASSERT_NO_FATAL_FAILURE(saved_case("gas", ranks, gas_run(l.saved, "", "saved/", l.turbulent), &dir));
      if (l.earlier_version) as_earlier_version(dir + "/saved/box-flow", ranks);
      const auto r = box_case::run(ranks, dir, gas_run(l.loaded, "saved/", "next/", l.turbulent));
      if (!l.refusal) {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(set_of(dir + "/next", "box-flow", ranks, 5).size(), 16u);
        continue;
      }
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(kavex_test::count_occurrences(r.err, "err 0022: unable to load previous solution"), ranks) << r.err;
      EXPECT_NE(r.err.find(l.refusal), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find("Average iteration time"), std::string::npos) << "iterations ran";
      EXPECT_FALSE(fs::exists(dir + "/next/restart"));
    }
}

// ---- a case copied elsewhere, continued on another rank count ----

// The box whose left half starts at twice the pressure steps
// time-accurately; the run converts the grid from its STAR-CD files (into
// the save folder). A continuation leaves the domain out.
std::string evolving(int steps, const std::string& solve_words, bool start)
{
  return at_rest(kPerfectGas,
                 "-time.march explicit.euler -time.accurate.explicit " + std::to_string(steps) + " 1e-6 " + solve_words,
                 "--system -name flow -type ideal.gas.mf.inviscid\n", start, "--uns -name box -prefix.starcd box\n");
}

// The saved cell states of a set, sorted (every conversion numbers its cells itself).
std::vector<std::vector<double>> sorted_states(const std::string& folder, int ranks)
{
  std::vector<std::vector<double>> states;
  for (const auto& [cell, q] : set_of(folder, "box-flow", ranks, 5)) states.push_back(q);
  std::sort(states.begin(), states.end());
  return states;
}

// Saved on 2 ranks into s/ (where the run converted the grid), the grid's
// files and s/ copied to another folder: the copy converts the grid again
// under a key of its own, and finds the saved partition's numbering in s/
// (under the first run's key) by the checksum the set records.
TEST_F(RestartChecks, MovedCaseLoadsOnAnotherRankCount)
{
  const std::string a = dir_ + "/a", b = dir_ + "/b";
  fs::create_directories(a + "/s");
  star_test::write(star_test::box(4, 2, 2, shape_e::hexa), a + "/box");
  const auto saved = box_case::run(2, a, evolving(3, "-save.path s/", true));
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  fs::create_directories(a + "/here");
  const auto here = box_case::run(2, a, evolving(1, "-load.path s/ -save.path here/", false));
  ASSERT_EQ(here.status, 0) << here.out << here.err;
  const std::vector<std::vector<double>> reference = sorted_states(a + "/here", 2);
  ASSERT_EQ(reference.size(), 16u);
  fs::create_directories(b);
  for (const auto& e : fs::directory_iterator(a))
    if (e.path().filename().string().rfind("box.", 0) == 0) fs::copy(e.path(), b / e.path().filename());
  fs::copy(a + "/s", b + "/s", fs::copy_options::recursive);
  for (int ranks : {1, 4}) {
    SCOPED_TRACE(ranks);
    const std::string to = "on" + std::to_string(ranks);
    fs::create_directories(b + "/" + to);
    const auto r = box_case::run(ranks, b, evolving(1, "-load.path s/ -save.path " + to + "/", false));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::vector<double>> states = sorted_states(b + "/" + to, ranks);
    ASSERT_EQ(states.size(), reference.size());
    for (std::size_t i = 0; i < states.size(); ++i)
      for (std::size_t k = 0; k < states[i].size(); ++k)
        EXPECT_NEAR(states[i][k], reference[i][k], 1e-10 * std::max(1.0, std::fabs(reference[i][k])));
  }
  // A set of an earlier version records no numbering: the copy says which
  // file to bring, and where.
  const std::string ranges = kavex_test::read_file(b + "/s/box-flow");
  std::ofstream(b + "/s/box-flow", std::ios::binary | std::ios::trunc) << ranges.substr(0, 12 + 8 * 2);
  fs::create_directories(b + "/earlier");
  const auto r = box_case::run(1, b, evolving(1, "-load.path s/ -save.path earlier/", false));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("err 0073"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the restart does not record its numbering (found: 's/box#"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; copy the .cnv the saving run converted (beside its grid or in its save folder) to 's/box#"),
            std::string::npos)
      << r.err;
}

// ---- saved states that no run takes ----

// Sets value k of the saved cell `cell` (in whichever rank's data file holds
// it) of a set of `width` values per cell; the name of that file.
std::string spoil(const std::string& folder, const std::string& set, int ranks, std::size_t width, std::uint32_t cell,
                  std::size_t k, double value)
{
  const std::size_t record = sizeof(std::uint32_t) + width * sizeof(double);
  for (int r = 1; r <= ranks; ++r) {
    const std::string name = set + "@" + std::to_string(r), path = folder + "/" + name;
    std::string bytes = kavex_test::read_file(path);
    for (std::size_t at = 0; at + record <= bytes.size(); at += record) {
      std::uint32_t n = 0;
      std::memcpy(&n, bytes.data() + at, sizeof n);
      if (n != cell) continue;
      std::memcpy(bytes.data() + at + sizeof n + k * sizeof(double), &value, sizeof value);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
      return name;
    }
  }
  ADD_FAILURE() << "cell " << cell << " is in no data file of " << set;
  return "";
}

TEST_F(RestartChecks, NegativeDensityOrNonFiniteValueOfARestartIsRefused)
{
  struct spoilt_t {
    const char* name;
    gas_t gas;
    std::size_t value;  // the spoilt one of the cell's values
    double to;
    std::vector<int> ranks;
    const char* named;  // how the refusal names it
  };
  const double nan = std::nan("");
  const spoilt_t spoilt[] = {
      {"a negative partial density", air5(), 8, -1e-3, {1, 2, 4}, "holds the partial density of O -1.00000000000000e-03"},
      {"a negative density", kPerfectGas, 0, -0.1, {2}, "holds the density -1.00000000000000e-01"},
      {"an energy that is not a number", kPerfectGas, 4, nan, {2}, "holds +nan as value 4 of 5"},
      {"an infinite partial density", air5(), 4, HUGE_VAL, {2}, "holds +inf as value 4 of 9"},
  };
  constexpr std::uint32_t kCell = 5;
  for (const spoilt_t& c : spoilt)
    for (int ranks : c.ranks) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(ranks));
      std::string dir;
      ASSERT_NO_FATAL_FAILURE(saved_case("spoilt", ranks, gas_run(c.gas, "", "saved/"), &dir));
      const std::string file = spoil(dir + "/saved", "box-flow", ranks, c.gas.equations, kCell, c.value, c.to);
      const auto r = box_case::run(ranks, dir, gas_run(c.gas, "saved/", "next/"));
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_NE(r.err.find("err 0018: bad file format: 'saved/" + file + "':" + std::to_string(kCell)), std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find("'saved/" + file + "': cell " + std::to_string(kCell) + " of flow " + c.named), std::string::npos)
          << r.err;
      EXPECT_EQ(r.out.find("Average iteration time"), std::string::npos) << "iterations ran";
      EXPECT_FALSE(fs::exists(dir + "/next/restart"));
    }
}

// ---- a domain over a loaded field ----

std::uint32_t saved_counter(const std::string& folder)
{
  const std::string header = kavex_test::read_file(folder + "/restart");
  std::uint32_t counter = 0;
  if (header.size() >= sizeof counter) std::memcpy(&counter, header.data(), sizeof counter);
  return counter;
}

// The start's domain, kept in the input of a continuation, overwrites the
// loaded field: the continuation warns, naming it; one without the domain
// and a start with it do not. Dual time's steps are those of the run: a
// continuation of two steps from step 3 ends at step 5.
TEST_F(RestartChecks, DomainOverALoadedFieldIsNamed)
{
  const int ranks = 2;
  const auto dual_run = [](int steps, const std::string& words, bool domain) {
    return at_rest(kPerfectGas,
                   "-time.march implicit.pgs -iterations 5 -dual.time " + std::to_string(steps) + " 1e-5 " + words,
                   "--system -name flow -type ideal.gas.mf.inviscid -time.step 1.5 1 cfl.linear 1.5\n", domain);
  };
  std::string dir;
  ASSERT_NO_FATAL_FAILURE(saved_case("domain", ranks, dual_run(3, "-save.path saved/", true), &dir));
  EXPECT_EQ(saved_counter(dir + "/saved"), 3u);
  const std::string warning =
      "wrn 0173: the domain 'driver' (--domain) overwrites the field loaded from 'saved/' where it reaches";
  for (bool domain : {true, false}) {
    SCOPED_TRACE(domain ? "kept" : "left out");
    fs::remove_all(dir + "/next");
    fs::create_directories(dir + "/next");
    const auto r = box_case::run(ranks, dir, dual_run(2, "-load.path saved/ -save.path next/", domain));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(kavex_test::count_occurrences(r.out, warning), domain ? 1 : 0) << r.out;
    EXPECT_EQ(saved_counter(dir + "/next"), 5u);
  }
  const auto start = box_case::run(ranks, dir, dual_run(1, "-save.path next/", true));
  ASSERT_EQ(start.status, 0) << start.out << start.err;
  EXPECT_EQ(start.out.find("wrn 0173"), std::string::npos) << start.out;
}

}  // namespace
