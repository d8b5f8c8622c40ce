/*
 * Tests in-place selection and partitioning of plain doubles, points, wall points and index
 * arrays. The selection tests draw keys from fixed seeds, so a failure can be repeated, and take
 * the expected key from the standard library before the tested call. Keys of the other layouts are
 * then unpacked into a plain array, so one contract check serves them all. The fixed partition and
 * swap cases are small enough to work out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "numerics/numutil_select.h"

namespace {

// Checks the selection contract on keys[lo..hi] after the call: position k
// holds want, nothing before it is larger, nothing after it is smaller.
void expect_selected(const std::vector<double>& keys, std::uint32_t lo, std::uint32_t hi, std::uint32_t k,
                     double want, double got)
{
  EXPECT_EQ(got, want);
  EXPECT_EQ(keys[k], want);
  // Equal keys may end up on either side of k, so both loops admit equality.
  for (std::uint32_t m = lo; m < k; ++m) EXPECT_LE(keys[m], want) << "position " << m;
  for (std::uint32_t m = k + 1; m <= hi; ++m) EXPECT_GE(keys[m], want) << "position " << m;
}

// The k-th smallest of [lo, hi] by the standard library.
double reference_select(std::vector<double> keys, std::uint32_t lo, std::uint32_t hi, std::uint32_t k)
{
  // The range given to nth_element is half-open, hence hi + 1, while k stays a position in the
  // whole array, not an offset from lo. The vector is taken by value, so the caller's order is
  // untouched.
  std::nth_element(keys.begin() + lo, keys.begin() + k, keys.begin() + hi + 1);
  return keys[k];
}

// hi is inclusive, and a row must keep lo <= k <= hi < n.
struct select_case {
  std::uint32_t n, lo, hi, k;
};

std::vector<select_case> cases()
{
  // Rows cover a single key, both ends of a range and ranges inside the array: {7, 2, 5, 2} asks
  // for the smallest of positions 2 to 5, {100, 10, 80, 79} for the second largest of positions 10
  // to 80.
  std::vector<select_case> c = {{1, 0, 0, 0}, {2, 0, 1, 0}, {2, 0, 1, 1}, {7, 0, 6, 3}, {7, 2, 5, 2},
                                {100, 0, 99, 50}, {100, 10, 80, 79}, {1001, 0, 1000, 500}, {1001, 0, 1000, 0}};
  return c;
}

std::vector<double> random_keys(std::uint32_t n, std::mt19937& rng, bool with_ties)
{
  std::uniform_int_distribution<int> small(0, 5);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  std::vector<double> v(n);
  // Ties come from just six possible values, so among 100 keys at least 17 are equal.
  for (double& x : v) x = with_ties ? small(rng) : u(rng);
  return v;
}

}  // namespace

TEST(Select, ValuesAgreeWithNthElement)
{
  std::mt19937 rng(5);
  for (bool ties : {false, true})
    for (const auto& c : cases()) {
      std::vector<double> v = random_keys(c.n, rng, ties);
      const std::vector<double> before = v;
      const double want = reference_select(v, c.lo, c.hi, c.k);
      const double got = numutil_select_double(v.data(), c.lo, c.hi, c.k);
      expect_selected(v, c.lo, c.hi, c.k, want, got);
      // Only [lo, hi] is permuted, and nothing is lost.
      for (std::uint32_t m = 0; m < c.n; ++m) {
        if (m >= c.lo && m <= c.hi) continue;
        EXPECT_EQ(v[m], before[m]);
      }
      // Sorting both copies compares them regardless of order. A key overwritten by a duplicate of
      // another could still pass the order checks, but not this one.
      std::vector<double> a = v, b = before;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b);
    }
}

TEST(Select, PointsWallPointsAndIndicesMoveWholeElements)
{
  std::mt19937 rng(9);
  for (int axis = 0; axis < 3; ++axis)
    for (const auto& c : cases()) {
      const std::vector<double> keys = random_keys(c.n, rng, c.n > 50);
      // Element m carries its identity m in every other double, so a torn
      // element shows.
      std::vector<double> points(3 * c.n), walls(11 * c.n), points2(3 * c.n), values(c.n);
      std::vector<std::uint32_t> idx(c.n), order(c.n);
      for (std::uint32_t m = 0; m < c.n; ++m) {
        // With axis 1, point 4 is (4, key, 4.5).
        for (int a = 0; a < 3; ++a) points[3 * m + a] = points2[3 * m + a] = a == axis ? keys[m] : m + 0.25 * a;
        // A wall point keeps its key at double 2 + axis, which leaves double 0 free to hold m
        // exactly.
        for (int d = 0; d < 11; ++d) walls[11 * m + d] = d == 2 + axis ? keys[m] : m + 0.01 * d;
        idx[m] = m;
        // order and values are both reversed, so values[order[m]] equals keys[m]: for n = 7 and m
        // = 2, order[2] is 4 and values[4] is keys[2]. The single reference below therefore fits
        // all four calls.
        order[m] = c.n - 1 - m;
        values[c.n - 1 - m] = keys[m];
      }
      const double want = reference_select(keys, c.lo, c.hi, c.k);

      std::vector<double> got_keys(c.n);
      const double p = numutil_select_point(points.data(), axis, c.lo, c.hi, c.k);
      for (std::uint32_t m = 0; m < c.n; ++m) got_keys[m] = points[3 * m + axis];
      expect_selected(got_keys, c.lo, c.hi, c.k, want, p);

      const double w = numutil_select_wall_point(walls.data(), axis, c.lo, c.hi, c.k);
      for (std::uint32_t m = 0; m < c.n; ++m) got_keys[m] = walls[11 * m + 2 + axis];
      expect_selected(got_keys, c.lo, c.hi, c.k, want, w);
      for (std::uint32_t m = 0; m < c.n; ++m) {
        const double id = walls[11 * m];  // double 0 is never a coordinate
        for (int d = 0; d < 11; ++d) {
          if (d == 2 + axis) continue;
          ASSERT_DOUBLE_EQ(walls[11 * m + d], id + 0.01 * d);
        }
      }

      // idx starts as the identity, so afterwards idx[m] is the starting position of the point now
      // at m. A point moved without its index, or the reverse, fails the comparisons below.
      const double q = numutil_select_point_index(points2.data(), idx.data(), axis, c.lo, c.hi, c.k);
      for (std::uint32_t m = 0; m < c.n; ++m) {
        got_keys[m] = points2[3 * m + axis];
        EXPECT_EQ(points2[3 * m + axis], keys[idx[m]]);  // the index still names its point
        for (int a = 0; a < 3; ++a) {
          if (a == axis) continue;
          EXPECT_EQ(points2[3 * m + a], idx[m] + 0.25 * a);
        }
      }
      expect_selected(got_keys, c.lo, c.hi, c.k, want, q);

      const double v = numutil_select_index_by_value(values.data(), order.data(), c.lo, c.hi, c.k);
      // The selected order is that of the index array, so keys are read through it.
      for (std::uint32_t m = 0; m < c.n; ++m) got_keys[m] = values[order[m]];
      expect_selected(got_keys, c.lo, c.hi, c.k, want, v);
    }
}

TEST(Partition, SplitsAroundThePivotWithEqualKeysAfterIt)
{
  std::mt19937 rng(1);
  for (std::uint32_t pivot : {0u, 3u, 9u, 19u}) {
    std::vector<double> v = random_keys(20, rng, true);
    // The pivot is passed as a position and its key may move, so the key is read before the call.
    const double key = v[pivot];
    const std::uint32_t i = numutil_partition_double(v.data(), 0, 19, pivot);
    EXPECT_EQ(v[i], key);
    // Strictly smaller keys go before the pivot, so the returned position equals the number of
    // keys below it.
    for (std::uint32_t m = 0; m < i; ++m) EXPECT_LT(v[m], key);
    for (std::uint32_t m = i + 1; m < 20; ++m) EXPECT_GE(v[m], key);
  }
  std::vector<double> equal(6, 2.0);
  // No key is smaller than the pivot here, so it must land on lo: from 4 to 0, and from 3 to 2 in
  // the next call.
  EXPECT_EQ(numutil_partition_double(equal.data(), 0, 5, 4), 0u);
  EXPECT_EQ(numutil_partition_double(equal.data(), 2, 5, 3), 2u);
}

TEST(Partition, EveryLayoutReturnsThePivotsFinalPosition)
{
  double points[12] = {5, 0, 0, 1, 0, 0, 3, 0, 0, 2, 0, 0};
  // The x keys are 5, 1, 3, 2; the pivot 3 has two smaller keys and belongs at position 2, whose x
  // is points[6].
  EXPECT_EQ(numutil_partition_point(points, 0, 0, 3, 2), 2u);
  EXPECT_EQ(points[6], 3.0);
  double walls[44] = {};
  const double xs[4] = {4, 8, 6, 1};
  for (int m = 0; m < 4; ++m) walls[11 * m + 3] = xs[m];
  // Keys 4, 8, 6, 1 sit at double 2 + 1 of each element; two are below 6.
  EXPECT_EQ(numutil_partition_wall_point(walls, 1, 0, 3, 2), 2u);
  EXPECT_EQ(walls[22 + 3], 6.0);
  std::uint32_t idx[4] = {0, 1, 2, 3};
  double pts[12] = {0, 5, 0, 0, 1, 0, 0, 3, 0, 0, 2, 0};
  EXPECT_EQ(numutil_partition_point_index(pts, idx, 1, 0, 3, 2), 2u);
  EXPECT_EQ(idx[2], 2u);
  const double values[4] = {9, 7, 8, 1};
  std::uint32_t order[4] = {0, 1, 2, 3};
  // The pivot 9 is the largest key, so its index 0 moves to the last place.
  EXPECT_EQ(numutil_partition_index_by_value(values, order, 0, 3, 0), 3u);
  EXPECT_EQ(order[3], 0u);
}

TEST(Select, SinglePositionMovesNothing)
{
  double v[3] = {3, 1, 2};
  // Selecting over all three keys would give 2 at position 1; the range of one must give 1.
  EXPECT_EQ(numutil_select_double(v, 1, 1, 1), 1.0);
  EXPECT_EQ(v[0], 3.0);
  EXPECT_EQ(v[2], 2.0);
}

TEST(Swap, ExchangesWholeElements)
{
  double a = 1, b = 2;
  numutil_swap_double(&a, &b);
  EXPECT_EQ(a, 2);
  std::uint32_t i = 1, j = 2;
  numutil_swap_uint(&i, &j);
  EXPECT_EQ(i, 2u);
  double p[3] = {1, 2, 3}, q[3] = {4, 5, 6};
  numutil_swap_point(p, q);
  EXPECT_EQ(p[2], 6);
  EXPECT_EQ(q[0], 1);
  double w[11], x[11];
  for (int d = 0; d < 11; ++d) {
    w[d] = d;
    x[d] = -d;
  }
  numutil_swap_wall_point(w, x);
  // The last double is checked because a swap that stopped short would miss it.
  EXPECT_EQ(w[10], -10);
  EXPECT_EQ(x[10], 10);
}
