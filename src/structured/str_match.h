#pragma once
// Grid tools of multi-block structured grids: the point count of a block
// coarsened by whole-cell steps with ghost layers, and the matching of block
// faces: which quadrilaterals of a face coincide, corner by corner within a
// tolerance, with quadrilaterals of any listed face, found through one
// bounding-box tree per face. The quadrilaterals left without a partner are
// the part of the face that is a physical boundary; their index range is
// kept with the face.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Points of a block of n points per direction coarsened by steps of s cells,
// with g ghost layers on each side: per direction 2 g + floor((n - 1) / s) +
// 1 + [(n - 1) mod s != 0], the product over the directions. The 3-D count
// is the same per direction as the 2-D one.
std::int64_t str_split_count_2d(int si, int sj, int ni, int nj, int g);
std::int64_t str_split_count_3d(int si, int sj, int sk, int ni, int nj, int nk, int g);

// A node of a face's bounding-box tree. An empty box has minimum +DBL_MAX
// and maximum -DBL_MAX in every coordinate. Children are owned by their
// parent.
struct str_box_node_t {
  double min[3];
  double max[3];
  str_box_node_t* parent;
  std::unique_ptr<str_box_node_t> left;
  std::unique_ptr<str_box_node_t> right;
};

// One block face: ni x nj points, point (i, j) at position i + ni j of a
// record array whose records are `point_size` bytes apart and begin with
// x, y, z. Quadrilateral (i, j) has the corners (i, j), (i, j+1),
// (i+1, j+1), (i+1, j).
struct str_block_face_t {
  std::int32_t ni, nj;
  std::size_t point_size;
  const void* points;
  std::int32_t partner;  // -1 once the face is matched
  std::int32_t i_lo, i_hi, j_lo, j_hi;  // points spanned by the quadrilaterals without a partner
  std::unique_ptr<str_box_node_t> tree;

  const double* point(std::int64_t i, std::int64_t j) const
  {
    return reinterpret_cast<const double*>(static_cast<const char*>(points) +
                                           static_cast<std::size_t>(i + ni * j) * point_size);
  }
};

// A point of a face of the list.
struct str_point_ref_t {
  std::int32_t i, j, face;
};

// One quadrilateral to be matched: its lowest corner, its face, its box.
struct str_quad_t {
  std::int32_t i, j, face;
  double min[3];
  double max[3];
  std::uint8_t matched;
};

// Gives a node two children with empty boxes; returns the left one.
str_box_node_t* str_box_node_split(str_box_node_t* node);
// Builds the subtree of `node` over the points [i0, i1] x [j0, j1] of face
// `face` of the list.
void str_box_tree_build(str_box_node_t* node, const str_block_face_t* faces, std::int32_t face, std::int32_t i0,
                        std::int32_t j0, std::int32_t i1, std::int32_t j1);
// Builds the tree of every face over all its points.
void str_box_trees_build(std::vector<str_block_face_t>& faces);
// Widens the node's box to hold the point.
void str_box_expand_point(const str_block_face_t* faces, str_point_ref_t point, str_box_node_t* node);

using str_point_callback_f = void (*)(void* user, str_point_ref_t point, void* data);
// callback(user, {i, j, face}, data) for j from j0 to j1 (outer), i from i0
// to i1 (inner), both inclusive.
void str_face_for_each_point(void* user, std::int32_t face, std::int32_t i0, std::int32_t j0, std::int32_t i1,
                             std::int32_t j1, void* data, str_point_callback_f callback);
// Prints "[i,j,face] = [x, y, z]" on standard output.
void str_point_print(const str_block_face_t* faces, str_point_ref_t point);

// True when every corner of the target quadrilateral (c, d) of its face has
// its own corner of the candidate quadrilateral within `tolerance` in x, y
// and z (in any order and orientation); a quadrilateral never matches
// itself.
bool str_quad_coincide(const str_block_face_t* faces, const str_quad_t& candidate, str_point_ref_t target,
                       double tolerance);

// Searches the tree under `node`, built over the quadrilaterals
// [i0, i1) x [j0, j1) of the target face, for the first `ncandidates`
// candidates: each candidate that coincides with a quadrilateral of the range
// is flagged and moved behind the unmatched ones. Returns how many matched.
std::int64_t str_box_tree_search(const str_box_node_t* node, std::int64_t nfaces, const str_block_face_t* faces,
                                 std::int64_t ncandidates, str_quad_t* candidates, std::int32_t target,
                                 double tolerance, std::int32_t i0, std::int32_t j0, std::int32_t i1, std::int32_t j1);

// Matches every quadrilateral of face `face` against the faces of the list
// (its own included; the trees must exist): marks the face matched (partner
// -1) and, when quadrilaterals remain without a partner, sets i_lo, i_hi,
// j_lo, j_hi to the points they span. Faces whose boxes, widened by the
// tolerance, do not overlap are not searched.
void str_face_match(std::int64_t nfaces, str_block_face_t* faces, std::int32_t face, double tolerance);
