// A solid on a grid converted ahead of the run by the converter modes
// ("--star2metis", "--star2split", which run before any system is declared)
// and given ready-converted ("-prefix"): the run ends with success and saves
// the temperatures of the run that converts the same STAR-CD grid itself
// ("-prefix.starcd") on 1, 2 and 4 ranks, bit for bit after "--star2metis"
// (the same partition), to round-off after the split (one part). The
// node counts the finite elements read are those of the cells and boundary
// faces of the written grid, counted here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "grid_files.h"
#include "solid_runs.h"

using namespace solid_test;
using star_test::shape_e;

namespace {

class ConvertedGrid : public SolidRuns, public testing::WithParamInterface<int> {};

// Per vertex the cell and boundary records that name it, a vertex repeated
// in neighbouring slots of a record counted once.
std::vector<std::uint32_t> node_counts(const star_test::grid_t& g)
{
  std::vector<std::uint32_t> counts(g.vertices.size(), 0);
  const auto add = [&](const long* slots, int n) {
    for (int k = 0; k < n; ++k)
      if (k == 0 || slots[k] != slots[k - 1]) ++counts[static_cast<std::size_t>(slots[k] - 1)];
  };
  for (const auto& cell : g.cells) add(cell.data(), 8);
  for (const auto& b : g.boundaries) add(b.vertex.data(), 4);
  return counts;
}

TEST_P(ConvertedGrid, RunsAsTheGridTheRunConverts)
{
  const int np = GetParam();
  const star_test::grid_t grid = star_test::box(6, 2, 1, shape_e::tetra, {0.02, 0.004, 0.002});
  case_t c;
  c.walls = {{"xmin", "-qs 1e5"}, {"xmax", "-Ts 300"}};
  const run_t own = run(np, "own", grid, c);
  ASSERT_EQ(own.status, 0) << own.out << own.err;
  ASSERT_FALSE(own.T.empty());
  const std::string n = std::to_string(np);
  const struct {
    const char* name;
    std::vector<std::string> convert;
    int ranks;  // of the run on the converted grid
    double tolerance;
  } modes[] = {
      {"star2metis", {"--star2metis", "grid", n, "converted"}, np, 0.0},
      // The split orders the cells by position into one part.
      {"star2split", {"--star2split", "grid", n, "1", "1", "converted"}, 1, 1e-9},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    const std::string dir = folder(m.name, grid);
    const auto converted = kavex(np, dir, m.convert);
    ASSERT_EQ(converted.status, 0) << converted.out << converted.err;
    EXPECT_EQ(grid_test::words(dir + "/converted.cnt+32"), node_counts(grid));
    c.grid = "-prefix converted";
    const run_t ahead = run_in(m.ranks, dir, input_of(c));
    ASSERT_EQ(ahead.status, 0) << ahead.out << ahead.err;
    EXPECT_LE(max_difference(own.T, ahead.T), m.tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranks, ConvertedGrid, testing::Values(1, 2, 4));

}  // namespace
