#pragma once
// Runs of the program on a solid: a STAR-CD grid and an input written into
// a fresh folder, kavex under mpiexec on some ranks, and the node
// temperatures of the saved restart set (every rank's data file, keyed by
// the grid's node number, which is the vertex order of the written grid).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "star_grid.h"
#include "support/run_command.h"
#include "support/saved_set.h"

namespace solid_test {

struct run_t {
  int status = -1;
  std::string out, err;
  std::map<std::uint32_t, double> T;  // node number -> temperature of the last save
};

// The material, boundary, solve and system lines of a case around the
// grid's six sides ("xmin" ... "zmax"); sides without words are adiabatic.
struct case_t {
  std::string material = "-kappa 2 -rcp 1e6";
  std::map<std::string, std::string> walls;  // side -> its thermal words
  std::map<std::string, std::string> kinds;  // side -> its boundary type ("solid.wall" when not named)
  std::string solve = "-iterations 8";
  std::string system;
  std::string grid = "-prefix.starcd grid";  // the grid of the "--uns" line
  std::string cluster;                       // further words of the "--uns" line
  std::string extra;                         // further lines
  std::string march = "implicit.petsc";
  bool energy = true;  // the "ablation.energy.eq" line
};

inline std::string input_of(const case_t& c)
{
  std::string text = "--equation.of.state -name pyro -type eos.ablation\n";
  text += "--material -name cork " + c.material + "\n";
  for (const char* side : {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"}) {
    const auto w = c.walls.find(side);
    const auto k = c.kinds.find(side);
    text += std::string("--bc -name ") + side + " -type " + (k == c.kinds.end() ? "solid.wall" : k->second) + " " +
            (w == c.walls.end() ? "" : w->second) + "\n";
  }
  text += "--solve -eos pyro -time.march " + c.march + " -save.path out/ -save 100000 " + c.solve + "\n";
  if (c.energy) text += "--system -name solid -type ablation.energy.eq " + c.system + "\n";
  text += "--uns -name block " + c.grid + " -material cork " + c.cluster + "\n";
  text += c.extra;
  return text;
}

// The node values of a saved set of `width` values per node.
inline std::map<std::uint32_t, std::vector<double>> saved_values(const std::string& out, const std::string& set, int ranks,
                                                                 std::size_t width)
{
  return kavex_test::saved_set_values(out, set, ranks, width);
}

inline std::map<std::uint32_t, double> saved_nodes(const std::string& out, const std::string& set, int ranks)
{
  std::map<std::uint32_t, double> T;
  for (int r = 1; r <= ranks; ++r) {
    const std::string data = kavex_test::read_file(out + "/" + set + "@" + std::to_string(r));
    constexpr std::size_t kRecord = sizeof(std::uint32_t) + sizeof(double);
    for (std::size_t at = 0; at + kRecord <= data.size(); at += kRecord) {
      std::uint32_t n = 0;
      double v = 0.0;
      std::memcpy(&n, data.data() + at, sizeof n);
      std::memcpy(&v, data.data() + at + sizeof n, sizeof v);
      T[n] = v;
    }
  }
  return T;
}

class SolidRuns : public testing::Test {
 protected:
  void SetUp() override { root_ = kavex_test::make_temp_dir("solid"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) std::filesystem::remove_all(root_, ignored);
  }

  // A folder of its own under the test's, with the grid and "out/".
  std::string folder(const std::string& name, const star_test::grid_t& grid)
  {
    const std::string dir = root_ + "/" + name;
    std::filesystem::create_directories(dir + "/out");
    star_test::write(grid, dir + "/grid");
    return dir;
  }

  // np 0: one rank without mpiexec.
  static kavex_test::command_result_t kavex(int np, const std::string& dir, const std::vector<std::string>& args)
  {
    std::vector<std::string> argv = {KAVEX_MPIEXEC, "--oversubscribe", "-n", std::to_string(np), KAVEX_EXECUTABLE};
    if (np == 0) argv = {KAVEX_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    return kavex_test::run_command(argv, dir, 240);
  }

  // Writes the input into dir and runs it; the node temperatures saved at the end.
  run_t run_in(int np, const std::string& dir, const std::string& text)
  {
    std::ofstream(dir + "/case.inp") << text;
    const auto r = kavex(np, dir, {"--f", "case.inp"});
    run_t out{r.status, r.out, r.err, {}};
    if (r.status == 0) out.T = saved_nodes(dir + "/out", "block-solid", np > 0 ? np : 1);
    return out;
  }

  run_t run(int np, const std::string& name, const star_test::grid_t& grid, const case_t& c)
  {
    return run_in(np, folder(name, grid), input_of(c));
  }

  std::string root_;
};

// The largest difference of two node fields over the first's nodes.
inline double max_difference(const std::map<std::uint32_t, double>& a, const std::map<std::uint32_t, double>& b)
{
  double d = a.size() == b.size() ? 0.0 : INFINITY;
  for (const auto& [n, v] : a) {
    const auto it = b.find(n);
    d = std::max(d, it == b.end() ? INFINITY : std::fabs(v - it->second));
  }
  return d;
}

}  // namespace solid_test
