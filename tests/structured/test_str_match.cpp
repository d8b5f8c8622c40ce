// Block splitting counts and block-face matching: the tree search and the
// unmatched ranges against a brute-force search over every pair of
// quadrilaterals, on random faces with every corner order, offsets around
// the tolerance and partial overlaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "structured/str_match.h"

namespace {

TEST(StructuredSplit, CountsOfCoarsenedBlocks)
{
  struct case_t {
    int n, s, g;
    std::int64_t per_direction;
  };
  const case_t cases[] = {
      {11, 3, 0, 5},  // 10 cells in steps of 3: 4 coarse cells, 5 points
      {10, 3, 0, 4},  // 9 cells: 3 coarse cells
      {11, 3, 2, 9},  {11, 1, 0, 11}, {1, 4, 0, 1}, {2, 4, 1, 4}, {12, 12, 0, 2}, {13, 12, 0, 2}, {14, 12, 0, 3},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + " s " + std::to_string(c.s) + " g " + std::to_string(c.g));
    EXPECT_EQ(str_split_count_2d(c.s, c.s, c.n, c.n, c.g), c.per_direction * c.per_direction);
    EXPECT_EQ(str_split_count_3d(c.s, c.s, c.s, c.n, c.n, c.n, c.g), c.per_direction * c.per_direction * c.per_direction);
    EXPECT_EQ(str_split_count_3d(c.s, 1, 1, c.n, 3, 2, c.g), c.per_direction * (3 + 2 * c.g) * (2 + 2 * c.g));
  }
}

struct pts_t {
  int ni, nj;
  std::vector<double> xyz;  // 4 doubles per point: x, y, z and a value the matching must not read
  double* at(int i, int j) { return &xyz[4 * static_cast<std::size_t>(i + ni * j)]; }
};

// The faces share one owner of their point arrays.
struct face_list_t {
  std::vector<pts_t> points;
  std::vector<str_block_face_t> faces;
  void build()
  {
    faces.clear();
    for (pts_t& p : points) {
      str_block_face_t f{};
      f.ni = p.ni, f.nj = p.nj, f.point_size = 4 * sizeof(double), f.points = p.xyz.data();
      f.partner = 0;
      f.i_lo = f.i_hi = f.j_lo = f.j_hi = -7;
      faces.push_back(std::move(f));
    }
    str_box_trees_build(faces);
  }
};

// A wavy sheet, jittered.
pts_t sheet(int ni, int nj, std::mt19937& rng)
{
  std::uniform_real_distribution<double> jitter(-0.05, 0.05);
  pts_t p{ni, nj, std::vector<double>(4 * static_cast<std::size_t>(ni * nj))};
  for (int j = 0; j < nj; ++j)
    for (int i = 0; i < ni; ++i) {
      double* x = p.at(i, j);
      x[0] = i + jitter(rng), x[1] = j + jitter(rng), x[2] = 0.2 * std::sin(0.9 * i + 0.4 * j) + jitter(rng);
      x[3] = 1e300;
    }
  return p;
}

// The points [i0, i0 + mi] x [j0, j0 + mj] of a sheet in another index
// order (transposed and/or reversed in either direction), every point moved
// by `shift`.
pts_t patch(pts_t& src, int i0, int j0, int mi, int mj, bool transpose, bool flip_i, bool flip_j, const double shift[3])
{
  const int ni = (transpose ? mj : mi) + 1, nj = (transpose ? mi : mj) + 1;
  pts_t p{ni, nj, std::vector<double>(4 * static_cast<std::size_t>(ni * nj))};
  for (int b = 0; b < nj; ++b)
    for (int a = 0; a < ni; ++a) {
      int u = transpose ? b : a, v = transpose ? a : b;
      if (flip_i) u = mi - u;
      if (flip_j) v = mj - v;
      const double* s = src.at(i0 + u, j0 + v);
      double* x = p.at(a, b);
      for (int k = 0; k < 3; ++k) x[k] = s[k] + shift[k];
      x[3] = -1e300;
    }
  return p;
}

// Independent reference: two quadrilaterals coincide when their corner sets
// pair up within the tolerance (tried over every assignment).
bool coincide_brute(const pts_t& a, int ai, int aj, const pts_t& b, int bi, int bj, double tol)
{
  auto corners = [](const pts_t& p, int i, int j) {
    std::array<const double*, 4> c = {&p.xyz[4 * static_cast<std::size_t>(i + p.ni * j)],
                                      &p.xyz[4 * static_cast<std::size_t>(i + p.ni * (j + 1))],
                                      &p.xyz[4 * static_cast<std::size_t>(i + 1 + p.ni * (j + 1))],
                                      &p.xyz[4 * static_cast<std::size_t>(i + 1 + p.ni * j)]};
    return c;
  };
  const auto ca = corners(a, ai, aj), cb = corners(b, bi, bj);
  std::array<int, 4> order = {0, 1, 2, 3};
  do {
    bool all = true;
    for (int k = 0; k < 4 && all; ++k)
      for (int x = 0; x < 3 && all; ++x) all = std::fabs(ca[k][x] - cb[order[k]][x]) <= tol;
    if (all) return true;
  } while (std::next_permutation(order.begin(), order.end()));
  return false;
}

bool matched_brute(const face_list_t& l, int face, int i, int j, double tol)
{
  for (std::size_t b = 0; b < l.points.size(); ++b)
    for (int v = 0; v + 1 < l.points[b].nj; ++v)
      for (int u = 0; u + 1 < l.points[b].ni; ++u) {
        if (static_cast<int>(b) == face && u == i && v == j) continue;
        if (coincide_brute(l.points[face], i, j, l.points[b], u, v, tol)) return true;
      }
  return false;
}

TEST(StructuredMatch, AgreesWithBruteForceOnRandomFaces)
{
  const double tol = 1e-6;
  std::mt19937 rng(20240611);
  int faces_with_holes = 0, fully_matched = 0;
  for (int trial = 0; trial < 24; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    face_list_t l;
    l.points.reserve(4);  // `a` below must stay where it is
    l.points.push_back(sheet(7 + trial % 3, 5 + trial % 4, rng));
    pts_t& a = l.points[0];
    std::uniform_int_distribution<int> coin(0, 1);
    // Offsets around the tolerance, in one coordinate or all three.
    const double factors[] = {0.0, 0.5, 0.99, 1.01, 3.0};
    const double f = factors[trial % 5] * tol;
    const double shift_one[3] = {0.0, f, 0.0}, shift_all[3] = {f, -f, f};
    l.points.push_back(patch(a, 1, 1, 3, 2, coin(rng), coin(rng), coin(rng), trial % 2 ? shift_one : shift_all));
    // A patch that sticks out of the sheet: partly overlapping.
    const double none[3] = {0.0, 0.0, 0.0};
    pts_t out = patch(a, a.ni - 3, 0, 2, a.nj - 1, coin(rng), coin(rng), coin(rng), none);
    pts_t wide{out.ni + 2, out.nj, std::vector<double>(4 * static_cast<std::size_t>((out.ni + 2) * out.nj))};
    for (int j = 0; j < out.nj; ++j)
      for (int i = 0; i < wide.ni; ++i) {
        double* x = wide.at(i, j);
        if (i < out.ni) {
          std::copy(out.at(i, j), out.at(i, j) + 4, x);
        } else {
          const double* edge = out.at(out.ni - 1, j);
          x[0] = edge[0] + 0.7 * (i - out.ni + 1), x[1] = edge[1] + 0.1, x[2] = edge[2] + 3.0, x[3] = 0.0;
        }
      }
    l.points.push_back(wide);
    l.points.push_back(sheet(3, 3, rng));  // elsewhere: moved far away
    for (std::size_t k = 0; k < l.points.back().xyz.size(); k += 4) l.points.back().xyz[k] += 100.0;
    l.build();
    for (std::size_t face = 0; face < l.faces.size(); ++face) {
      SCOPED_TRACE("face " + std::to_string(face));
      const pts_t& p = l.points[face];
      int i_lo = p.ni, i_hi = -1, j_lo = p.nj, j_hi = -1;
      for (int j = 0; j + 1 < p.nj; ++j)
        for (int i = 0; i + 1 < p.ni; ++i) {
          if (matched_brute(l, static_cast<int>(face), i, j, tol)) continue;
          i_lo = std::min(i_lo, i), i_hi = std::max(i_hi, i + 1);
          j_lo = std::min(j_lo, j), j_hi = std::max(j_hi, j + 1);
        }
      str_face_match(static_cast<std::int64_t>(l.faces.size()), l.faces.data(), static_cast<std::int32_t>(face), tol);
      const str_block_face_t& r = l.faces[face];
      EXPECT_EQ(r.partner, -1);
      if (i_hi < 0) {
        ++fully_matched;
        EXPECT_EQ(r.i_lo, -7);  // all matched: the range is left as it was
        EXPECT_EQ(r.j_hi, -7);
      } else {
        ++faces_with_holes;
        EXPECT_EQ(r.i_lo, i_lo);
        EXPECT_EQ(r.i_hi, i_hi);
        EXPECT_EQ(r.j_lo, j_lo);
        EXPECT_EQ(r.j_hi, j_hi);
      }
    }
    // The tree search flags exactly the candidates that coincide with a
    // quadrilateral of the searched face, each once.
    std::vector<str_quad_t> quads;
    for (int j = 0; j + 1 < a.nj; ++j)
      for (int i = 0; i + 1 < a.ni; ++i) {
        str_quad_t q{i, j, 0, {1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}, 0};
        for (int c = 0; c < 4; ++c) {
          const double* x = l.faces[0].point(i + (c >= 2), j + (c == 1 || c == 2));
          for (int k = 0; k < 3; ++k) q.min[k] = std::min(q.min[k], x[k]), q.max[k] = std::max(q.max[k], x[k]);
        }
        quads.push_back(q);
      }
    const std::int64_t n = static_cast<std::int64_t>(quads.size());
    const std::int64_t found = str_box_tree_search(l.faces[1].tree.get(), 4, l.faces.data(), n, quads.data(), 1, tol,
                                                   0, 0, l.faces[1].ni - 1, l.faces[1].nj - 1);
    std::int64_t expected = 0;
    for (std::int64_t k = 0; k < n; ++k) {
      bool hit = false;
      for (int v = 0; v + 1 < l.points[1].nj && !hit; ++v)
        for (int u = 0; u + 1 < l.points[1].ni && !hit; ++u)
          hit = coincide_brute(a, quads[k].i, quads[k].j, l.points[1], u, v, tol);
      EXPECT_EQ(quads[k].matched != 0, hit) << quads[k].i << " " << quads[k].j;
      expected += hit;
      // Matched candidates sit behind the others.
      if (k < n - found) EXPECT_EQ(quads[k].matched, 0);
    }
    EXPECT_EQ(found, expected);
  }
  // The cases cover both outcomes.
  EXPECT_GT(faces_with_holes, 10);
  EXPECT_GT(fully_matched, 10);
}

// Two faces one rounding error apart: their boxes do not touch, but they are
// compared within the tolerance and match.
TEST(StructuredMatch, FacesApartByRoundOffAreCompared)
{
  face_list_t l;
  for (double x : {1.0, std::nextafter(1.0, 2.0)}) {
    pts_t p{2, 2, std::vector<double>(16, 0.0)};
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        p.at(i, j)[0] = x;
        p.at(i, j)[1] = i;
        p.at(i, j)[2] = j;
      }
    l.points.push_back(p);
  }
  l.build();
  ASSERT_LT(l.faces[0].tree->max[0], l.faces[1].tree->min[0]);
  str_face_match(2, l.faces.data(), 0, 1e-9);
  EXPECT_EQ(l.faces[0].i_lo, -7);  // matched: no range
  str_face_match(2, l.faces.data(), 0, 1e-17);
  EXPECT_EQ(l.faces[0].i_lo, 0);  // below the distance: unmatched
  EXPECT_EQ(l.faces[0].i_hi, 1);
}

TEST(StructuredMatch, FacesWithoutQuadrilateralsAndThePointHelpers)
{
  face_list_t l;
  l.points.push_back(pts_t{1, 3, std::vector<double>(12, 0.0)});
  for (int j = 0; j < 3; ++j) l.points[0].at(0, j)[1] = j;
  l.build();
  str_face_match(1, l.faces.data(), 0, 1e-6);
  EXPECT_EQ(l.faces[0].partner, -1);
  EXPECT_EQ(l.faces[0].i_lo, -7);
  std::vector<str_point_ref_t> seen;
  str_face_for_each_point(&seen, 0, 0, 1, 0, 2, nullptr, [](void* user, str_point_ref_t p, void*) {
    static_cast<std::vector<str_point_ref_t>*>(user)->push_back(p);
  });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].j, 2);
  testing::internal::CaptureStdout();
  str_point_print(l.faces.data(), {0, 2, 0});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[0,2,0] = [+0.000000000000e+00, +2.000000000000e+00, +0.000000000000e+00]\n");
}

}  // namespace
