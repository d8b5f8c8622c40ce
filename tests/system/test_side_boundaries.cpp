// "2d" and "axis" boundaries against the grid they close, through the whole
// program: a "2d" boundary on a grid that spans all three axes, and an
// "axis" boundary on a grid that spans y, stop at set-up naming the boundary
// (status 1 on every rank, before the first iteration); the same boundaries
// on a grid one cell thick (in the x-z plane for the axis) run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <array>
#include <map>
#include <string>

#include "star_grid.h"
#include "support/run_command.h"

namespace {

using star_test::shape_e;

struct side_case_t {
  const char* name;
  int ranks;
  std::array<int, 3> cells;
  std::map<std::string, std::string> kinds;  // side -> boundary type; the others are "extrap"
  std::string solve;
  int status;
  std::string message;
};

std::string input_of(const side_case_t& c)
{
  std::string text = "--equation.of.state -name air -type eos.ideal.gas\n";
  for (const char* side : {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"}) {
    const auto k = c.kinds.find(side);
    text += std::string("--bc -name ") + side + " -type " + (k == c.kinds.end() ? "extrap" : k->second) + "\n";
  }
  text += "--solve -eos air -p 1e5 -T 300 -Mach 2 -time.march explicit.euler -iterations 3 -save 100000 " + c.solve +
          "\n--system -name flow -type ideal.gas.mf.inviscid -time.step 0.5 1 cfl.linear 0.5\n"
          "--uns -name box -prefix.starcd grid\n";
  return text;
}

TEST(SideBoundaries, TwoDAndAxisBoundariesNeedTheirGrid)
{
  const std::string root = kavex_test::make_temp_dir("sides");
  const std::string thick = "\"2d\" needs a two-dimensional grid, one cell thick along the axis it leaves out";
  const std::string spans_y = "\"axis\" needs a grid in the x-z plane, one cell wide in y";
  const side_case_t cases[] = {
      {"2d on a grid three cells thick", 1, {4, 3, 3}, {{"zmin", "2d"}, {"zmax", "2d"}}, "", 1,
       "boundary condition 'zmin': " + thick},
      {"2d on one side of a thick grid", 4, {4, 3, 3}, {{"zmax", "2d"}}, "", 1, "boundary condition 'zmax': " + thick},
      {"axis on a grid in the x-y plane", 2, {4, 3, 1}, {{"zmin", "2d"}, {"zmax", "2d"}, {"ymin", "axis"}}, "", 1,
       "boundary condition 'ymin': " + spans_y},
      {"2d on a grid one cell thick", 2, {4, 3, 1}, {{"zmin", "2d"}, {"zmax", "2d"}}, "", 0, ""},
      {"axis in the x-z plane", 2, {4, 1, 3}, {{"ymin", "2d"}, {"ymax", "2d"}, {"zmin", "axis"}}, "-axisymmetric", 0, ""},
  };
  for (const side_case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = root + "/" + std::to_string(&c - cases);
    std::filesystem::create_directories(dir);
    const auto [nx, ny, nz] = c.cells;
    star_test::write(star_test::box(nx, ny, nz, shape_e::hexa, {1.0, 0.25 * ny, 0.25 * nz}), dir + "/grid");
    std::ofstream(dir + "/case.inp") << input_of(c);
    const auto r = kavex_test::run_kavex(c.ranks, {"--f", "case.inp"}, dir);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.status == 0) continue;
    EXPECT_EQ(kavex_test::count_occurrences(r.err, c.message), 1) << r.err;
    EXPECT_EQ(r.out.find("Load restart"), std::string::npos) << r.out;
  }
  std::error_code ignored;
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(root, ignored);
}

}  // namespace
