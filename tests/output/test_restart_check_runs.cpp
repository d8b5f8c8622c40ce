// Whole runs of the program where a restart or a dual-time run took wrong
// data, failed or stopped without saying why:
// - a frozen system in dual time keeps its state: the run steps, saves its
//   time levels (each equal to the state) and continues from them, for the
//   perfect gas (alone and beside a k-omega pair that runs), the mixture and
//   the equilibrium gas, on 1, 2 and 4 ranks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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
std::string at_rest(const gas_t& gas, const std::string& solve_words, const std::string& systems, bool domain = true)
{
  return gas.lines + symmetry_sides() +
         (domain ? "--init -name high -p 2e5 -T 300 -u 0 -v 0 -w 0\n--domain -name driver -init high -type box x.max 0.5\n"
                 : "") +
         "--solve -eos gas -p 1e5 -T 300 -u 0 -v 0 -w 0 " + gas.flux_words + " " + solve_words + "\n" + systems +
         "--uns -name box -prefix box\n";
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
  // A case folder with the box converted for the rank count.
  std::string case_dir(const std::string& name, int ranks)
  {
    const std::string dir = dir_ + "/" + name + "-on" + std::to_string(ranks);
    box_case::prepare_grid(dir, shape_e::hexa, ranks);
    return dir;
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

}  // namespace
