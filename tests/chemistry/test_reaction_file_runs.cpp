// Whole runs of a closed box of reacting five-species air whose reaction file
// the run must refuse, on 1, 2 and 4 ranks: the shipped air5 reactions with
// one line spoilt (a negative or a zero pre-exponential factor, a negative
// reverse factor, a NUL byte, a reaction listed twice). The run stops with status 1 and message 18
// naming the file and the line, and writes no restart; the unspoilt file
// runs. A negative factor, once accepted, drove partial densities negative
// and the floor that raised them created mass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "box_case.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string shipped_reactions()
{
  std::ifstream in(KAVEX_SOURCE_DIR "/data/hype/air5.dat", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shipped text with its line `line` (1 = the units line) replaced.
std::string with_line(const std::string& text, int line, const std::string& replacement)
{
  std::size_t start = 0;
  for (int l = 1; l < line; ++l) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start);
  return text.substr(0, start) + replacement + text.substr(end);
}

std::string box_input(const std::string& reactions, const std::string& save_path)
{
  std::string text = "--multi.component.gas -name air -composition N2=0.767, O2=0.233, NO=0, N=0, O=0 composition.end "
                     "-thrm.db " KAVEX_SOURCE_DIR "/data/hype/thermo.inp -trns.db " KAVEX_SOURCE_DIR
                     "/data/hype/transport.dat -kinetics laminar -eqconst gibbs -react.db " +
                     reactions + "\n--equation.of.state -name gas -type eos.mcg\n";
  for (const char* side : {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"})
    text += std::string("--bc -name ") + side + " -type symmetry\n";
  text += "--solve -eos gas -p 101325 -T 6000 -Mach 0 -convection.flux ausm -convection.jacobian steger "
          "-time.march explicit.euler -spatial.order 1 -iterations 2 -save.path " +
          save_path + "\n";
  return text + "--system -name flow -type mcg.inviscid -time.step 0.02 1 cfl.linear 0.02\n--uns -name box -prefix box\n";
}

class ReactionFileRuns : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("reaction-file-runs"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(dir_, ignored);
  }
  std::string dir_;
};

TEST_P(ReactionFileRuns, SpoiltFactorStopsEveryRankAtSetUp)
{
  const int ranks = GetParam();
  box_case::prepare_grid(dir_, star_test::shape_e::hexa, ranks, 4, 1, 1);
  const std::string shipped = shipped_reactions();
  const struct {
    const char* name;
    int line;
    std::string text;     // the spoilt line
    const char* message;  // beside "err 0018: ... '<file>':<line>"; null: runs
  } cases[] = {
      {"shipped", 0, "", nullptr},
      {"negative", 2, "N2 + M <=> 2N + M(0*,1N2) | -7.0e25 -1.6 113200.0",
       "pre-exponential factor not positive in chemical reactions file"},
      {"zero", 17, "N2 + O <=> NO + N | 0 -1.0 38400.0", "pre-exponential factor not positive in chemical reactions file"},
      {"reverse", 18, "NO + O <=> N + O2 | 8.4e12 0.0 19450.0 -1.0 0.0 0.0",
       "reverse pre-exponential factor negative in chemical reactions file"},
      {"nul", 12, "NO + M <=> N + O + M(0*,1N2) |\0 5.0e15 0.0 75500.0"s,
       "NUL byte in chemical reactions file"},
      // The last line repeats the first reaction: its rate would count twice.
      {"twice", 18, "N2 + M <=> 2N + M(0*,1N2) | 7.0e21 -1.6 113200.0", "reaction listed twice in chemical reactions file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir_ + "/" + c.name;
    fs::create_directories(folder);
    const std::string reactions = folder + "/reactions.dat";
    const std::string text = c.line ? with_line(shipped, c.line, c.text) : shipped;
    std::ofstream(reactions, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    const auto r = box_case::run(ranks, dir_, box_input(reactions, std::string(c.name) + "/"));
    if (!c.message) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("err 0018"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'" + reactions + "':" + std::to_string(c.line)), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder + "/restart")) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Ranks, ReactionFileRuns, testing::Values(1, 2, 4));

}  // namespace
