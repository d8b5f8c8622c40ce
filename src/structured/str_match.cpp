/*
 * Counts the points of coarsened blocks and matches the quadrilaterals of block faces through
 * bounding-box trees. str_box_trees_build gives each face a tree by halving its index range;
 * str_face_match then lists the quadrilaterals of one face and sends that list through its own
 * tree and through those of the faces whose boxes come near. Each search reorders the shared list
 * so that matched entries gather at its end, and the caller shortens its count by the number
 * returned. Build and search must halve ranges alike, because nodes do not store their index
 * ranges.
 */
#include "structured/str_match.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <utility>

namespace {

std::int64_t split_points(int n, int s, int g)
{
  const std::int64_t cells = n - 1;
  return 2 * static_cast<std::int64_t>(g) + cells / s + 1 + (cells % s != 0 ? 1 : 0);
}

void make_empty(str_box_node_t* node)
{
  // The bounds start reversed so that the first point widened into the box sets both of them, with
  // no test for an empty box.
  for (int a = 0; a < 3; ++a) {
    node->min[a] = DBL_MAX;
    node->max[a] = -DBL_MAX;
  }
}

void widen(double min[3], double max[3], const double* p)
{
  for (int a = 0; a < 3; ++a) {
    min[a] = std::min(min[a], p[a]);
    max[a] = std::max(max[a], p[a]);
  }
}

// The split of a range: along i when it is longer in i, at the midpoint
// rounded down; the two halves share the middle line.
bool split_in_i(std::int32_t i0, std::int32_t j0, std::int32_t i1, std::int32_t j1) { return j1 - j0 < i1 - i0; }

// True when box b lies apart from box a widened by the tolerance.
bool apart(const double a_min[3], const double a_max[3], const double b_min[3], const double b_max[3], double tol)
{
  // The comparisons are strict, so boxes whose gap equals the tolerance still count as near; one
  // separated axis is enough to part them.
  for (int k = 0; k < 3; ++k)
    if (a_min[k] - tol > b_max[k] || a_max[k] + tol < b_min[k]) return true;
  return false;
}

const double* corner(const str_block_face_t& f, std::int32_t i, std::int32_t j, int c)
{
  static constexpr int di[4] = {0, 0, 1, 1}, dj[4] = {0, 1, 1, 0};
  return f.point(i + di[c], j + dj[c]);
}

bool within(const double* a, const double* b, double tol)
{
  // The negated test makes a NaN coordinate fail, so a point with undefined coordinates matches
  // nothing.
  for (int k = 0; k < 3; ++k)
    if (!(a[k] - b[k] <= tol && b[k] - a[k] <= tol)) return false;
  return true;
}

}  // namespace

std::int64_t str_split_count_2d(int si, int sj, int ni, int nj, int g)
{
  return split_points(ni, si, g) * split_points(nj, sj, g);
}

std::int64_t str_split_count_3d(int si, int sj, int sk, int ni, int nj, int nk, int g)
{
  return split_points(ni, si, g) * split_points(nj, sj, g) * split_points(nk, sk, g);
}

str_box_node_t* str_box_node_split(str_box_node_t* node)
{
  for (auto* child : {&node->left, &node->right}) {
    *child = std::make_unique<str_box_node_t>();
    make_empty(child->get());
    (*child)->parent = node;
  }
  return node->left.get();
}

void str_box_expand_point(const str_block_face_t* faces, str_point_ref_t p, str_box_node_t* node)
{
  widen(node->min, node->max, faces[p.face].point(p.i, p.j));
}

void str_box_tree_build(str_box_node_t* node, const str_block_face_t* faces, std::int32_t face, std::int32_t i0,
                        std::int32_t j0, std::int32_t i1, std::int32_t j1)
{
  // A range one point wide holds no quadrilateral but still gets a box over its points. A range
  // that is not a leaf spans at least two cells in its longer direction, so the midpoint lies
  // strictly inside and the recursion ends.
  const bool leaf = i0 >= i1 || j0 >= j1 || (i0 + 1 == i1 && j0 + 1 == j1);
  if (leaf) {
    const double* first = faces[face].point(i0, j0);
    for (int a = 0; a < 3; ++a) node->min[a] = node->max[a] = first[a];
    for (std::int32_t j = j0; j <= j1; ++j)
      for (std::int32_t i = i0; i <= i1; ++i) str_box_expand_point(faces, {i, j, face}, node);
    return;
  }
  str_box_node_split(node);
  if (split_in_i(i0, j0, i1, j1)) {
    const std::int32_t m = (i0 + i1) / 2;
    str_box_tree_build(node->left.get(), faces, face, i0, j0, m, j1);
    str_box_tree_build(node->right.get(), faces, face, m, j0, i1, j1);
  } else {
    const std::int32_t m = (j0 + j1) / 2;
    str_box_tree_build(node->left.get(), faces, face, i0, j0, i1, m);
    str_box_tree_build(node->right.get(), faces, face, i0, m, i1, j1);
  }
  for (int a = 0; a < 3; ++a) {
    node->min[a] = std::min(node->left->min[a], node->right->min[a]);
    node->max[a] = std::max(node->left->max[a], node->right->max[a]);
  }
}

void str_box_trees_build(std::vector<str_block_face_t>& faces)
{
  for (std::size_t f = 0; f < faces.size(); ++f) {
    faces[f].tree = std::make_unique<str_box_node_t>();
    make_empty(faces[f].tree.get());
    faces[f].tree->parent = nullptr;
    str_box_tree_build(faces[f].tree.get(), faces.data(), static_cast<std::int32_t>(f), 0, 0, faces[f].ni - 1,
                       faces[f].nj - 1);
  }
}

void str_face_for_each_point(void* user, std::int32_t face, std::int32_t i0, std::int32_t j0, std::int32_t i1,
                             std::int32_t j1, void* data, str_point_callback_f callback)
{
  for (std::int32_t j = j0; j <= j1; ++j)
    for (std::int32_t i = i0; i <= i1; ++i) callback(user, {i, j, face}, data);
}

void str_point_print(const str_block_face_t* faces, str_point_ref_t p)
{
  const double* x = faces[p.face].point(p.i, p.j);
  std::printf("[%ld,%ld,%ld] = [%+.12e, %+.12e, %+.12e]\n", static_cast<long>(p.i), static_cast<long>(p.j),
              static_cast<long>(p.face), x[0], x[1], x[2]);
}

bool str_quad_coincide(const str_block_face_t* faces, const str_quad_t& candidate, str_point_ref_t target,
                       double tolerance)
{
  // Other quadrilaterals of the same face stay eligible, so a face folded onto itself can match
  // one half with the other.
  if (candidate.face == target.face && candidate.i == target.i && candidate.j == target.j) return false;
  const str_block_face_t& cf = faces[candidate.face];
  const str_block_face_t& tf = faces[target.face];
  // Each candidate corner serves once: with A to D further apart than the tolerance, target
  // corners A, A, B, C against A, B, C, D fail at the second A, whose partner is already used.
  bool used[4] = {false, false, false, false};
  for (int t = 0; t < 4; ++t) {
    const double* p = corner(tf, target.i, target.j, t);
    int found = -1;
    for (int c = 0; c < 4 && found < 0; ++c)
      if (!used[c] && within(p, corner(cf, candidate.i, candidate.j, c), tolerance)) found = c;
    if (found < 0) return false;
    used[found] = true;
  }
  return true;
}

std::int64_t str_box_tree_search(const str_box_node_t* node, std::int64_t nfaces, const str_block_face_t* faces,
                                 std::int64_t ncandidates, str_quad_t* candidates, std::int32_t target,
                                 double tolerance, std::int32_t i0, std::int32_t j0, std::int32_t i1, std::int32_t j1)
{
  if (i0 >= i1 || j0 >= j1 || ncandidates <= 0 || !node) return 0;
  if (i0 + 1 == i1 && j0 + 1 == j1) {
    std::int64_t n = ncandidates, matched = 0;
    // The swap brings an untested candidate to position k, so k does not advance. With A, B, C and
    // A matching, the list becomes C, B, A and C is tested next.
    for (std::int64_t k = 0; k < n;) {
      if (!str_quad_coincide(faces, candidates[k], {i0, j0, target}, tolerance)) {
        ++k;
        continue;
      }
      candidates[k].matched = 1;
      std::swap(candidates[k], candidates[n - 1]);
      --n;
      ++matched;
    }
    return matched;
  }
  // The candidates apart from this node's box leave the search at the front.
  str_quad_t* rest = std::partition(candidates, candidates + ncandidates, [&](const str_quad_t& q) {
    return apart(node->min, node->max, q.min, q.max, tolerance);
  });
  const std::int64_t remaining = ncandidates - (rest - candidates);
  if (!node->left || !node->right) return 0;
  std::int64_t left = 0, right = 0;
  if (split_in_i(i0, j0, i1, j1)) {
    // This midpoint and the choice of direction have to agree with str_box_tree_build; otherwise a
    // child's box would not belong to the range searched under it.
    const std::int32_t m = (i0 + i1) / 2;
    left = str_box_tree_search(node->left.get(), nfaces, faces, remaining, rest, target, tolerance, i0, j0, m, j1);
    right = str_box_tree_search(node->right.get(), nfaces, faces, remaining - left, rest, target, tolerance, m, j0, i1,
                                j1);
  } else {
    const std::int32_t m = (j0 + j1) / 2;
    left = str_box_tree_search(node->left.get(), nfaces, faces, remaining, rest, target, tolerance, i0, j0, i1, m);
    right = str_box_tree_search(node->right.get(), nfaces, faces, remaining - left, rest, target, tolerance, i0, m, i1,
                                j1);
  }
  // The right child's matches sit just before the left child's, at the end
  // of the remaining candidates: every match is behind every non-match.
  return left + right;
}

void str_face_match(std::int64_t nfaces, str_block_face_t* faces, std::int32_t face, double tolerance)
{
  str_block_face_t& a = faces[face];
  std::vector<str_quad_t> quads;
  for (std::int32_t j = 0; j + 1 < a.nj; ++j)
    for (std::int32_t i = 0; i + 1 < a.ni; ++i) {
      str_quad_t q{i, j, face, {DBL_MAX, DBL_MAX, DBL_MAX}, {-DBL_MAX, -DBL_MAX, -DBL_MAX}, 0};
      for (int c = 0; c < 4; ++c) widen(q.min, q.max, corner(a, i, j, c));
      quads.push_back(q);
    }
  std::int64_t left = static_cast<std::int64_t>(quads.size());
  // The first `left` entries are the ones still unmatched, both here and after each search below,
  // so a matched quadrilateral is not offered to a later face.
  left -= str_box_tree_search(a.tree.get(), nfaces, faces, left, quads.data(), face, tolerance, 0, 0, a.ni - 1,
                              a.nj - 1);
  for (std::int64_t b = 0; b < nfaces && left > 0; ++b) {
    const str_block_face_t& other = faces[b];
    if (!other.tree || apart(a.tree->min, a.tree->max, other.tree->min, other.tree->max, tolerance)) continue;
    left -= str_box_tree_search(other.tree.get(), nfaces, faces, left, quads.data(), static_cast<std::int32_t>(b),
                                tolerance, 0, 0, other.ni - 1, other.nj - 1);
  }
  a.partner = -1;
  // When no quadrilateral remains, the index range is left as it was.
  if (left <= 0) return;
  std::int32_t i_lo = a.ni, i_hi = -1, j_lo = a.nj, j_hi = -1;
  for (std::int64_t k = 0; k < left; ++k) {
    i_lo = std::min(i_lo, quads[k].i);
    // Quadrilateral i reaches point i + 1: leftovers at i = 2 and 3 give i_lo = 2 and i_hi = 4.
    // The result is a bounding rectangle and can enclose matched quadrilaterals too.
    i_hi = std::max(i_hi, quads[k].i + 1);
    j_lo = std::min(j_lo, quads[k].j);
    j_hi = std::max(j_hi, quads[k].j + 1);
  }
  a.i_lo = i_lo, a.i_hi = i_hi, a.j_lo = j_lo, a.j_hi = j_hi;
}
