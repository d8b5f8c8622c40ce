// The cell orderings as functions on centres and neighbour tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

#include "grid/bin_reorder_levels.h"
#include "grid/bin_reorder_locality.h"
#include "grid/bin_reorder_snake.h"
#include "grid/bin_reorder_split.h"
#include "numerics/numutil_select.h"

namespace {

using centres_t = std::vector<double>;

std::vector<std::uint32_t> identity(std::uint32_t n)
{
  std::vector<std::uint32_t> v(n);
  std::iota(v.begin(), v.end(), 0u);
  return v;
}

// Random centres; with step > 0 the coordinates are multiples of it, so
// that equal keys are common.
centres_t random_centres(std::uint32_t n, unsigned seed, double step = 0.0)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  centres_t c(3 * std::size_t(n));
  for (double& v : c) v = step > 0 ? step * std::floor(u(gen) / step) : u(gen);
  return c;
}

bool is_permutation_of_cells(const std::vector<std::uint32_t>& order)
{
  std::vector<std::uint32_t> sorted(order);
  std::sort(sorted.begin(), sorted.end());
  return sorted == identity(static_cast<std::uint32_t>(order.size()));
}

// The centres moved with the order: position p holds the centre of the old
// cell order[p].
void expect_centres_follow(const centres_t& original, const centres_t& moved, const std::vector<std::uint32_t>& order)
{
  for (std::size_t p = 0; p < order.size(); ++p)
    for (int d = 0; d < 3; ++d) ASSERT_EQ(moved[3 * p + d], original[3 * std::size_t(order[p]) + d]) << p;
}

double key(const centres_t& c, std::uint32_t p, int axis) { return c[3 * std::size_t(p) + axis]; }

// Every key of the range a..b is at most every key of c..d.
void expect_ranges_ordered(const centres_t& c, int axis, std::uint32_t a, std::uint32_t b, std::uint32_t cc,
                           std::uint32_t d)
{
  double high = -1e300, low = 1e300;
  for (std::uint32_t p = a; p <= b; ++p) high = std::max(high, key(c, p, axis));
  for (std::uint32_t p = cc; p <= d; ++p) low = std::min(low, key(c, p, axis));
  EXPECT_LE(high, low) << "axis " << axis << " [" << a << "," << b << "] vs [" << cc << "," << d << "]";
}

struct split_case_t {
  std::uint32_t n, x, y, z;
};

// Face neighbours of the cells of an nx * ny * nz box of hexahedra, cell
// (i, j, k) numbered i + nx (j + ny k), faces entered in a shuffled order.
bin_neighbours_t box_neighbours(int nx, int ny, int nz, unsigned seed)
{
  std::vector<std::array<std::uint32_t, 2>> faces;
  auto id = [&](int i, int j, int k) { return static_cast<std::uint32_t>(i + nx * (j + ny * k)); };
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        if (i + 1 < nx) faces.push_back({id(i, j, k), id(i + 1, j, k)});
        if (j + 1 < ny) faces.push_back({id(i, j, k), id(i, j + 1, k)});
        if (k + 1 < nz) faces.push_back({id(i, j, k), id(i, j, k + 1)});
      }
  std::mt19937 gen(seed);
  std::shuffle(faces.begin(), faces.end(), gen);
  bin_neighbours_t t;
  bin_neighbours_init(&t, static_cast<std::uint32_t>(nx * ny * nz));
  for (const auto& f : faces) EXPECT_TRUE(bin_neighbours_add(&t, f[0], f[1]));
  return t;
}

bool are_neighbours(const bin_neighbours_t& t, std::uint32_t a, std::uint32_t b)
{
  for (int k = 0; k < 6; ++k)
    if (t.at(a, k) == b) return true;
  return false;
}

}  // namespace

TEST(grid_split_order, BlocksFollowTheNestedSlabs)
{
  const split_case_t cases[] = {{10, 3, 1, 1}, {9, 1, 4, 1}, {100, 2, 3, 4}, {1000, 4, 4, 4}, {37, 2, 2, 3},
                                {7, 3, 3, 3},  {64, 1, 1, 8}, {5, 1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " cells " << c.x << "x" << c.y << "x" << c.z);
    const centres_t original = random_centres(c.n, c.n + c.x);
    centres_t centres = original;
    std::vector<std::uint32_t> order = identity(c.n);
    bin_reorder_split_order(centres.data(), order.data(), c.n, c.x, c.y, c.z);
    ASSERT_TRUE(is_permutation_of_cells(order));
    expect_centres_follow(original, centres, order);
    const std::uint32_t blocks = c.x * c.y * c.z;
    const std::uint32_t per = c.n / blocks + (c.n % blocks ? 1 : 0);
    const std::uint32_t sy = c.z * per, sx = c.y * sy, last = c.n - 1;
    for (std::uint32_t ix = 0; ix < c.x && ix * sx <= last; ++ix) {
      const std::uint32_t s = ix * sx, e = std::min(s + sx - 1, last);
      if (e < last) expect_ranges_ordered(centres, 0, s, e, e + 1, last);
      for (std::uint32_t iy = 0; iy < c.y && s + iy * sy <= e; ++iy) {
        const std::uint32_t s2 = s + iy * sy, e2 = std::min(s2 + sy - 1, last);
        if (e2 < e) expect_ranges_ordered(centres, 1, s2, e2, e2 + 1, e);
        for (std::uint32_t iz = 0; iz < c.z && s2 + iz * per <= e2; ++iz) {
          const std::uint32_t s3 = s2 + iz * per, e3 = std::min(s3 + per - 1, last);
          if (e3 < e2) expect_ranges_ordered(centres, 2, s3, e3, e3 + 1, e2);
        }
      }
    }
  }
}

TEST(grid_split_order, SingleBlockPutsTheHighestCellLastAndIsAPermutation)
{
  const centres_t original = random_centres(50, 3);
  centres_t centres = original;
  std::vector<std::uint32_t> order = identity(50);
  bin_reorder_split_order(centres.data(), order.data(), 50, 1, 1, 1);
  ASSERT_TRUE(is_permutation_of_cells(order));
  double top = 0;
  for (std::uint32_t c = 0; c < 50; ++c) top = std::max(top, original[3 * c + 2]);
  EXPECT_EQ(centres[3 * 49 + 2], top);
}

TEST(grid_split_order, FollowsTheExactSelectionSequence)
{
  // The arrangement inside a block is the one the selections leave; the
  // split is exactly three selections here.
  const centres_t original = random_centres(23, 11, 0.25);
  centres_t a = original, b = original;
  std::vector<std::uint32_t> oa = identity(23), ob = identity(23);
  bin_reorder_split_order(a.data(), oa.data(), 23, 1, 1, 1);
  numutil_select_point_index(b.data(), ob.data(), 0, 0, 22, 22);
  numutil_select_point_index(b.data(), ob.data(), 1, 0, 22, 22);
  numutil_select_point_index(b.data(), ob.data(), 2, 0, 22, 22);
  EXPECT_EQ(oa, ob);
}

TEST(grid_split_order, HugeSplitCountsMakeEmptyBlocksQuickly)
{
  const centres_t original = random_centres(6, 5);
  centres_t centres = original;
  std::vector<std::uint32_t> order = identity(6);
  bin_reorder_split_order(centres.data(), order.data(), 6, 4000000000u, 4000000000u, 4000000000u);
  EXPECT_TRUE(is_permutation_of_cells(order));
  expect_centres_follow(original, centres, order);
  bin_reorder_split_order(centres.data(), order.data(), 0, 2, 2, 2);  // no cells: nothing to do
}

TEST(grid_split_order, InverseTableUndoesTheOrder)
{
  std::vector<std::uint32_t> order = {3, 0, 4, 1, 2};
  const std::vector<std::uint32_t> table = bin_reorder_inverse(order);
  for (std::uint32_t p = 0; p < order.size(); ++p) EXPECT_EQ(table[order[p]], p);
}

TEST(grid_split_order, CellCentreCountsRunsOfSlots)
{
  const double nodes[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 3, 3, 3};
  const std::uint32_t tet[8] = {0, 1, 2, 2, 3, 3, 3, 3};
  const std::uint32_t point[8] = {4, 4, 4, 4, 4, 4, 4, 4};
  const std::uint32_t cgns_tet[8] = {0, 1, 2, 3, 3, 3, 3, 3};
  double c[3];
  bin_reorder_cell_centre(tet, nodes, c);
  EXPECT_DOUBLE_EQ(c[0], 0.25);
  EXPECT_DOUBLE_EQ(c[1], 0.25);
  EXPECT_DOUBLE_EQ(c[2], 0.25);
  bin_reorder_cell_centre(cgns_tet, nodes, c);
  EXPECT_DOUBLE_EQ(c[2], 0.25);
  bin_reorder_cell_centre(point, nodes, c);
  EXPECT_EQ(c[0], 3.0);
}

namespace {

// The bisection as the design states it, recursing once per level.
void reference_bisect(double* c, std::uint32_t* order, int axis, std::uint32_t lo, std::uint32_t hi,
                      std::uint32_t level, std::uint32_t levels)
{
  const std::uint32_t mid = (lo + hi) / 2;
  const double m = numutil_select_point_index(c, order, axis, lo, hi, mid);
  std::uint32_t w = lo;
  for (std::uint32_t i = lo; i <= hi; ++i)
    if (c[3 * i + axis] < m && w < i) {
      for (int d = 0; d < 3; ++d) std::swap(c[3 * i + d], c[3 * w + d]);
      std::swap(order[i], order[w]);
      ++w;
    }
  if (level >= levels) return;
  if (lo < mid) reference_bisect(c, order, 2 - axis, lo, mid, level + 1, levels);
  if (mid < hi) reference_bisect(c, order, 2 - axis, mid, hi, level + 1, levels);
}

std::vector<std::uint32_t> bisect(centres_t c, std::uint32_t levels, bool reference)
{
  const std::uint32_t n = static_cast<std::uint32_t>(c.size() / 3);
  std::vector<std::uint32_t> order = identity(n);
  if (reference)
    reference_bisect(c.data(), order.data(), 0, 0, n - 1, 0, levels);
  else
    bin_reorder_levels_bisect(c.data(), order.data(), 0, 0, n - 1, 0, levels);
  return order;
}

}  // namespace

TEST(grid_levels_order, MatchesTheLevelByLevelRecursion)
{
  for (std::uint32_t n : {1u, 2u, 3u, 4u, 5u, 17u, 64u, 101u})
    for (double step : {0.0, 0.25})
      for (std::uint32_t levels = 0; levels <= 12; ++levels) {
        const centres_t c = random_centres(n, n * 7 + levels, step);
        const auto got = bisect(c, levels, false);
        ASSERT_EQ(got, bisect(c, levels, true)) << n << " cells, " << levels << " levels, step " << step;
        ASSERT_TRUE(is_permutation_of_cells(got));
      }
}

TEST(grid_levels_order, DeepLevelsCostNoMoreThanTheGridNeeds)
{
  // Ranges of two cells repeat down to the depth; only the parity of the
  // depth still matters once every range is that small.
  const centres_t c = random_centres(60, 9, 0.125);
  EXPECT_EQ(bisect(c, 4000000000u, false), bisect(c, 30, true));
  EXPECT_EQ(bisect(c, 4000000001u, false), bisect(c, 31, true));
}

TEST(grid_levels_order, FirstLevelSplitsOnXAtTheMedian)
{
  centres_t c = random_centres(31, 4);
  std::vector<std::uint32_t> order = identity(31);
  bin_reorder_levels_bisect(c.data(), order.data(), 0, 0, 30, 0, 0);
  expect_ranges_ordered(c, 0, 0, 15, 15, 30);
  // One level more: z inside each half, lower half first; the halves share
  // the median position 15, which the upper half, worked last, settles.
  centres_t a = random_centres(31, 4), b = a;
  std::vector<std::uint32_t> oa = identity(31), ob = identity(31);
  bin_reorder_levels_bisect(a.data(), oa.data(), 0, 0, 30, 0, 1);
  bin_reorder_levels_bisect(b.data(), ob.data(), 0, 0, 30, 0, 0);
  bin_reorder_levels_bisect(b.data(), ob.data(), 2, 0, 15, 1, 1);
  bin_reorder_levels_bisect(b.data(), ob.data(), 2, 15, 30, 1, 1);
  EXPECT_EQ(oa, ob);
  expect_ranges_ordered(a, 2, 15, 22, 23, 30);
}

TEST(grid_levels_order, NeverLooksAtY)
{
  centres_t a = random_centres(40, 8), b = a;
  for (std::size_t p = 0; p < 40; ++p) b[3 * p + 1] = -a[3 * p + 1] * 7.0;
  EXPECT_EQ(bisect(a, 5, false), bisect(b, 5, false));
}

TEST(grid_snake_order, ChainInOrderKeepsItsNumbering)
{
  bin_neighbours_t t;
  bin_neighbours_init(&t, 4);
  for (std::uint32_t c = 0; c + 1 < 4; ++c) ASSERT_TRUE(bin_neighbours_add(&t, c, c + 1));
  std::vector<std::uint32_t> numbers, order;
  bin_reorder_snake_order(t, &numbers, &order);
  EXPECT_EQ(numbers, identity(4));
  EXPECT_EQ(order, identity(4));
}

TEST(grid_snake_order, PiecesAreNumberedOneAfterTheOther)
{
  // Piece {0, 3, 5} and piece {1, 2, 4}, and the lonely cell 6.
  bin_neighbours_t t;
  bin_neighbours_init(&t, 7);
  ASSERT_TRUE(bin_neighbours_add(&t, 5, 3));
  ASSERT_TRUE(bin_neighbours_add(&t, 3, 0));
  ASSERT_TRUE(bin_neighbours_add(&t, 4, 2));
  ASSERT_TRUE(bin_neighbours_add(&t, 2, 1));
  std::vector<std::uint32_t> numbers, order;
  bin_reorder_snake_order(t, &numbers, &order);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 3, 5, 1, 2, 4, 6}));
  for (std::uint32_t p = 0; p < 7; ++p) EXPECT_EQ(numbers[order[p]], p);
}

TEST(grid_snake_order, WaitingNeighbourMovesOnePlaceForward)
{
  // 0 reaches 1, 2, 3 in that order; 1 then meets 3 again while it waits
  // behind 2, so 3 is taken before 2.
  bin_neighbours_t t;
  bin_neighbours_init(&t, 4);
  ASSERT_TRUE(bin_neighbours_add(&t, 0, 1));
  ASSERT_TRUE(bin_neighbours_add(&t, 0, 2));
  ASSERT_TRUE(bin_neighbours_add(&t, 0, 3));
  ASSERT_TRUE(bin_neighbours_add(&t, 1, 3));
  std::vector<std::uint32_t> numbers, order;
  bin_reorder_snake_order(t, &numbers, &order);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 1, 3, 2}));
}

TEST(grid_snake_order, BoxGridsGiveInversePermutations)
{
  for (unsigned seed = 0; seed < 6; ++seed) {
    const bin_neighbours_t t = box_neighbours(5 + seed, 4, 3, seed);
    std::vector<std::uint32_t> numbers, order;
    bin_reorder_snake_order(t, &numbers, &order);
    ASSERT_TRUE(is_permutation_of_cells(order));
    for (std::uint32_t p = 0; p < order.size(); ++p) ASSERT_EQ(numbers[order[p]], p);
    // Breadth first: every cell but the first has a neighbour numbered before it.
    for (std::uint32_t p = 1; p < order.size(); ++p) {
      bool reached = false;
      for (int k = 0; k < 6; ++k) {
        const std::uint32_t m = t.at(order[p], k);
        if (m != BIN_SNAKE_EMPTY && numbers[m] < p) reached = true;
      }
      EXPECT_TRUE(reached) << p;
    }
  }
}

TEST(grid_snake_order, SeventhNeighbourIsRefused)
{
  bin_neighbours_t t;
  bin_neighbours_init(&t, 8);
  for (std::uint32_t c = 1; c <= 6; ++c) ASSERT_TRUE(bin_neighbours_add(&t, 0, c));
  EXPECT_FALSE(bin_neighbours_add(&t, 0, 7));
  EXPECT_TRUE(bin_neighbours_add(&t, 0, 8));  // a ghost cell is no neighbour
}

TEST(grid_snake_block, PullsANeighbourToTheNextPosition)
{
  // Chain 0-1-2-3-4 stored as 0 2 4 1 3: the walk gives 0 1 2 3 4.
  bin_neighbours_t t;
  bin_neighbours_init(&t, 5);
  for (std::uint32_t c = 0; c + 1 < 5; ++c) ASSERT_TRUE(bin_neighbours_add(&t, c, c + 1));
  std::vector<std::uint32_t> order = {0, 2, 4, 1, 3}, positions(5, BIN_SNAKE_EMPTY);
  bin_reorder_snake_block(order.data(), positions.data(), t, 0, 4);
  EXPECT_EQ(order, identity(5));
  for (std::uint32_t p = 0; p < 5; ++p) EXPECT_EQ(positions[order[p]], p);
  // Neighbours outside the block stay where they are.
  order = {0, 2, 4, 1, 3};
  std::fill(positions.begin(), positions.end(), BIN_SNAKE_EMPTY);
  bin_reorder_snake_block(order.data(), positions.data(), t, 2, 4);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 2, 4, 3, 1}));
}

TEST(grid_split_snake_order, BlocksHoldTheSplitCellsWalkedByNeighbours)
{
  const int nx = 8, ny = 6, nz = 4;
  const std::uint32_t n = nx * ny * nz;
  const bin_neighbours_t t = box_neighbours(nx, ny, nz, 3);
  centres_t original(3 * std::size_t(n));
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const std::size_t c = i + nx * (j + ny * k);
        original[3 * c] = i + 0.5, original[3 * c + 1] = j + 0.5, original[3 * c + 2] = k + 0.5;
      }
  centres_t centres = original;
  std::vector<std::uint32_t> order = identity(n);
  bin_reorder_split_snake_order(centres.data(), order.data(), t, 2, 2, 2);
  ASSERT_TRUE(is_permutation_of_cells(order));
  // Eight blocks of 4 x 3 x 2 cells; each block is one octant of the box,
  // and inside it the walk keeps consecutive cells face neighbours.
  for (std::uint32_t b = 0; b < 8; ++b) {
    const std::uint32_t s = b * 24, e = s + 23;
    const int ox = b / 4, oy = (b / 2) % 2, oz = b % 2;
    for (std::uint32_t p = s; p <= e; ++p) {
      const double* x = &original[3 * std::size_t(order[p])];
      EXPECT_EQ(int(x[0] / 4), ox);
      EXPECT_EQ(int(x[1] / 3), oy);
      EXPECT_EQ(int(x[2] / 2), oz);
    }
    int steps = 0;
    for (std::uint32_t p = s; p < e; ++p) steps += are_neighbours(t, order[p], order[p + 1]);
    EXPECT_GE(steps, 18) << "block " << b;
  }
}

// ---- locality inside a part --------------------------------------------------

namespace {

// A graph from its edges (both directions entered).
bin_cell_graph_t graph_of(std::uint32_t n, const std::vector<std::array<std::uint32_t, 2>>& edges)
{
  std::vector<std::vector<std::uint32_t>> rows(n);
  for (const auto& e : edges) rows[e[0]].push_back(e[1]), rows[e[1]].push_back(e[0]);
  bin_cell_graph_t g;
  g.xadj.push_back(0);
  for (const auto& r : rows) {
    g.adjncy.insert(g.adjncy.end(), r.begin(), r.end());
    g.xadj.push_back(g.adjncy.size());
  }
  return g;
}

// The nx by ny lattice with its cells numbered by a random permutation.
bin_cell_graph_t scrambled_lattice(std::uint32_t nx, std::uint32_t ny, unsigned seed)
{
  std::vector<std::uint32_t> name = identity(nx * ny);
  std::mt19937 gen(seed);
  std::shuffle(name.begin(), name.end(), gen);
  std::vector<std::array<std::uint32_t, 2>> edges;
  for (std::uint32_t j = 0; j < ny; ++j)
    for (std::uint32_t i = 0; i < nx; ++i) {
      if (i + 1 < nx) edges.push_back({name[j * nx + i], name[j * nx + i + 1]});
      if (j + 1 < ny) edges.push_back({name[j * nx + i], name[(j + 1) * nx + i]});
    }
  return graph_of(nx * ny, edges);
}

bool adjacent(const bin_cell_graph_t& g, std::uint32_t a, std::uint32_t b)
{
  return std::find(g.adjncy.begin() + g.xadj[a], g.adjncy.begin() + g.xadj[a + 1], b) != g.adjncy.begin() + g.xadj[a + 1];
}

// Largest distance in the order between neighbours inside the listed cells.
std::uint32_t bandwidth_in(const bin_cell_graph_t& g, const std::vector<std::uint32_t>& cells)
{
  std::vector<std::int64_t> at(g.ncells(), -1);
  for (std::size_t i = 0; i < cells.size(); ++i) at[cells[i]] = static_cast<std::int64_t>(i);
  std::uint32_t band = 0;
  for (std::uint32_t c : cells)
    for (std::uint64_t e = g.xadj[c]; e < g.xadj[c + 1]; ++e)
      if (at[g.adjncy[e]] >= 0) band = std::max(band, static_cast<std::uint32_t>(std::llabs(at[c] - at[g.adjncy[e]])));
  return band;
}

}  // namespace

// A chain numbered at random comes out as a chain: the search for a
// peripheral cell finds an end from the middle, and neighbours in the order
// are neighbours in the graph.
TEST(grid_locality_order, ScrambledChainBecomesAChain)
{
  const std::vector<std::uint32_t> chain = {3, 7, 0, 9, 1, 5, 8, 2, 6, 4};
  std::vector<std::array<std::uint32_t, 2>> edges;
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) edges.push_back({chain[i], chain[i + 1]});
  const bin_cell_graph_t g = graph_of(10, edges);
  std::vector<std::uint32_t> part = identity(10);
  bin_reorder_locality_part(g, BIN_LOCALITY_RCM, part.data(), 10);
  ASSERT_TRUE(is_permutation_of_cells(part));
  for (std::size_t i = 0; i + 1 < part.size(); ++i) EXPECT_TRUE(adjacent(g, part[i], part[i + 1])) << i;
  EXPECT_TRUE(part.front() == 4 || part.front() == 3);
}

// Cells of other parts are not followed: the part's cells are permuted among
// themselves, and the lattice strip gets the bandwidth of its width.
TEST(grid_locality_order, OnlyThePartsOwnFacesAreFollowed)
{
  const bin_cell_graph_t g = scrambled_lattice(12, 5, 11);
  std::vector<std::uint32_t> part;  // every third cell: a scattered part
  for (std::uint32_t c = 0; c < g.ncells(); c += 3) part.push_back(c);
  std::vector<std::uint32_t> ordered = part;
  bin_reorder_locality_part(g, BIN_LOCALITY_RCM, ordered.data(), static_cast<std::uint32_t>(ordered.size()));
  EXPECT_TRUE(std::is_permutation(ordered.begin(), ordered.end(), part.begin()));

  std::vector<std::uint32_t> all = identity(g.ncells());
  const std::uint32_t scrambled = bandwidth_in(g, all);
  bin_reorder_locality_part(g, BIN_LOCALITY_RCM, all.data(), g.ncells());
  EXPECT_TRUE(is_permutation_of_cells(all));
  EXPECT_LE(bandwidth_in(g, all), 6u);  // level sets of a 5-wide strip
  EXPECT_GT(scrambled, 20u);
}

// Pieces are numbered one after the other, each in one run; a lone cell too.
TEST(grid_locality_order, PiecesStayTogether)
{
  const bin_cell_graph_t g = graph_of(9, {{0, 4}, {4, 8}, {8, 2}, {1, 5}, {5, 7}, {7, 3}});  // 6 alone
  for (bin_locality_e method : {BIN_LOCALITY_RCM, BIN_LOCALITY_SNAKE}) {
    std::vector<std::uint32_t> part = identity(9);
    bin_reorder_locality_part(g, method, part.data(), 9);
    ASSERT_TRUE(is_permutation_of_cells(part));
    std::vector<int> piece(9);
    for (std::uint32_t c : {0u, 4u, 8u, 2u}) piece[c] = 1;
    for (std::uint32_t c : {1u, 5u, 7u, 3u}) piece[c] = 2;
    int changes = 0;
    for (std::size_t i = 0; i + 1 < part.size(); ++i) changes += piece[part[i]] != piece[part[i + 1]];
    EXPECT_EQ(changes, 2) << method;
  }
}

// Parts are ordered each on its own: positions never leave their part, and
// keeping the order changes nothing.
TEST(grid_locality_order, PartsOfAnOrderStayInTheirRanges)
{
  const bin_cell_graph_t g = scrambled_lattice(8, 6, 3);
  std::vector<std::uint32_t> order = identity(g.ncells());
  std::mt19937 gen(5);
  std::shuffle(order.begin(), order.end(), gen);
  const std::vector<std::uint32_t> starts = {0, 10, 10, 31};  // the second part is empty
  std::vector<std::uint32_t> kept = order;
  bin_reorder_locality_parts(g, BIN_LOCALITY_KEEP, starts, &kept);
  EXPECT_EQ(kept, order);
  std::vector<std::uint32_t> ordered = order;
  bin_reorder_locality_parts(g, BIN_LOCALITY_RCM, starts, &ordered);
  for (std::size_t p = 0; p < starts.size(); ++p) {
    const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : order.size();
    EXPECT_TRUE(std::is_permutation(ordered.begin() + starts[p], ordered.begin() + end, order.begin() + starts[p]));
  }
  std::vector<std::uint32_t> inverse(order.size());
  for (std::uint32_t k = 0; k < ordered.size(); ++k) inverse[ordered[k]] = k;
  EXPECT_EQ(bin_reorder_is_inverse(inverse, ordered), 1);
  inverse[ordered[0]] = 1;
  EXPECT_EQ(bin_reorder_is_inverse(inverse, ordered), 0);
}

// The figures of a numbering: a chain 0-1-2-3 has mean distance 1, band 1 and
// profile 3; the chain 0-3-1-2 has distances 3, 2, 1.
TEST(grid_locality_order, StatisticsOfAChain)
{
  const bin_locality_stats_t a = bin_reorder_locality_stats(graph_of(4, {{0, 1}, {1, 2}, {2, 3}}));
  EXPECT_EQ(a.faces, 3u);
  EXPECT_DOUBLE_EQ(a.mean_distance, 1.0);
  EXPECT_EQ(a.bandwidth, 1u);
  EXPECT_EQ(a.profile, 3u);
  const bin_locality_stats_t b = bin_reorder_locality_stats(graph_of(4, {{0, 3}, {3, 1}, {1, 2}}));
  EXPECT_DOUBLE_EQ(b.mean_distance, 2.0);
  EXPECT_EQ(b.bandwidth, 3u);
  EXPECT_EQ(b.profile, 0u + 0u + 1u + 3u);
}

// Faces between parts do not count: the chain 0-1-2-3 cut after cell 1.
TEST(grid_locality_order, StatisticsStayInsideTheParts)
{
  const bin_locality_stats_t s = bin_reorder_locality_stats(graph_of(4, {{0, 3}, {3, 1}, {1, 2}, {0, 1}}), {0, 2});
  EXPECT_EQ(s.faces, 1u);  // 0-1; 2-3 are not neighbours
  EXPECT_DOUBLE_EQ(s.mean_distance, 1.0);
  EXPECT_EQ(s.profile, 1u);
}
