#pragma once
// The structured storage of a zone of grid kind 1: one logically rectangular
// block of nodes addressed by (i, j, k), the hexahedral cells between them
// with a layer of ghost cells around them, and three families of faces
// (constant i, constant j, constant k).
//
// Indexing. The nodes run over ni x nj x nk; the interior cells over
// NI x NJ x NK = (ni - 1) x (nj - 1) x (nk - 1), cell (i, j, k) at
// i + NI (j + NJ k); the ghost cells follow the interior cells, one per
// boundary face. Every face array has the node extents: face (i, j, k) of
// any family is record i + ni (j + nj k) of its array, so one base face
// index per cell serves all three families. The faces of family i are
// (i, j, k) with i in [i_begin, i_end], j in [j_begin, j_end), k in
// [k_begin, k_end) (likewise for j and k): every face of every cell of the
// box, the high ends included; records outside these ranges belong to no
// cell and keep NaN metrics.
//
// A face's cell 0 lies on its low-index side, cell 1 on its high side. Its
// vector S is the cross product of its diagonals (|S| twice its area), which
// points toward increasing index when the index directions i, j, k form a
// right-handed frame and toward decreasing index in a mirror-image block;
// q = |S|^2 / 2. Its unit normal n = h S / |S| points from cell 0 to cell 1
// in either kind of block (h = +1 or -1, the block's handedness), and
// A = |S| / 2 is its area (n = 0 and A = 0 for a face without area). A
// boundary face's outer cell is a ghost cell.
//
// Cell corners: corner c = 4 di + 2 dj + dk of cell (i, j, k) is node
// (i + di, j + dj, k + dk).
#include <cstdint>
#include <vector>

#include "core/kernel_forms.h"
#include "flux/flx_mf_state.h"
#include "zone/zone.h"

struct p3d_point_t;

inline constexpr std::uint32_t STR_NONE = 0xFFFFFFFFu;

// One indexed array of records: its record count, index extents and strides
// (1, ni, ni nj as the block reader sets them).
template <class Record>
struct str_array_t {
  std::uint32_t count = 0;
  std::int32_t ni = 0, nj = 0, nk = 0;
  std::int32_t stride_i = 0, stride_j = 0, stride_k = 0;
  std::vector<Record> data;
  static constexpr std::size_t element_size = sizeof(Record);

  std::size_t index(std::int64_t i, std::int64_t j, std::int64_t k) const
  {
    return static_cast<std::size_t>(i + static_cast<std::int64_t>(ni) * (j + static_cast<std::int64_t>(nj) * k));
  }
  Record& at(std::int64_t i, std::int64_t j, std::int64_t k) { return data[index(i, j, k)]; }
  const Record& at(std::int64_t i, std::int64_t j, std::int64_t k) const { return data[index(i, j, k)]; }
  Record& operator[](std::size_t r) { return data[r]; }
  const Record& operator[](std::size_t r) const { return data[r]; }
};

// Kernel entries of a node record (the structured system's node roles).
enum : int { STR_NODE_PACK = 0, STR_NODE_XPND, STR_NODE_KERNELS };

struct str_node_t {
  double x, y, z;
  std::uint32_t word;
  zone_kernel_f kernels[STR_NODE_KERNELS];
};

// Kernel entries of a cell record, in the order the kernel choice fills them.
enum : int {
  STR_CELL_PACK = 0,
  STR_CELL_XPND,
  STR_CELL_RHS_SORC,
  STR_CELL_RHS_DUAL,
  STR_CELL_LHS_SORC,
  STR_CELL_LHS_DT,
  STR_CELL_LHS_DUAL,
  STR_CELL_KERNELS
};

struct str_cell_t {
  double x, y, z;  // centre
  double volume;
  flag_word_t word;
  std::int32_t bc;          // a ghost cell's boundary condition (registry index), -1 for an interior cell
  std::uint32_t base_face;  // the cell's face index in every family (STR_NONE for a ghost cell)
  zone_kernel_f kernels[STR_CELL_KERNELS];
};

// Kernel entries of a face record filled by the face kernel choice (batch
// kernels over faces of one family), in the order of the face roles.
enum : int {
  STR_FACE_XPND = 0,
  STR_FACE_COPY_RHS,
  STR_FACE_COPY_LHS,
  STR_FACE_RHS_CONV,
  STR_FACE_RHS_DIFF,
  STR_FACE_RHS_ZERO,
  STR_FACE_DELTA_ZERO,
  STR_FACE_KERNELS
};

// Jacobian entries of a face record, called by the point-implicit solve with
// the owner cell, the neighbour cell, the owner's outward normal and the
// output block in the context.
enum : int {
  STR_FACE_JAC_CONV_DIG = 0,  // owner block of the convective flux
  STR_FACE_JAC_CONV_ODG,      // neighbour block of the convective flux
  STR_FACE_JAC_DIFF_DIG,      // owner block of the diffusive flux
  STR_FACE_JAC_DIFF_ODG,      // neighbour block of the diffusive flux
  STR_FACE_JACOBIANS
};

struct str_face_t {
  double S[3];  // face vector, |S| = 2 A
  double q;     // |S|^2 / 2
  double x[3];  // centre
  double n[3];  // unit normal S / |S|
  double area;  // |S| / 2
  std::uint32_t cell_0, cell_1;
  flag_word_t word;
  zone_kernel_f kernels[STR_FACE_KERNELS];
  zone_kernel_f boundary;  // the ghost-state entry of a boundary face
  zone_task_f jacobian[STR_FACE_JACOBIANS];
};

// The cell-face template: the faces of a cell, each with the offset of its
// neighbour (its sign says on which side the cell lies), the offset of its
// index from the cell's base face index and its family.
struct str_cell_faces_t {
  std::uint32_t faces_per_cell;
  std::int32_t face_neighbour_offset[6];
  std::int32_t face_index_offset[6];
  std::uint32_t face_direction[6];
};

struct str_grid_t {
  std::uint32_t i_begin, j_begin, k_begin;
  std::uint32_t i_end, j_end, k_end;
  str_array_t<str_node_t> nodes;
  str_array_t<str_cell_t> cells;
  str_array_t<str_face_t> faces[3];  // i-, j- and k-faces, by direction
  str_cell_faces_t cell_faces;
  double handedness;  // +1 right-handed index directions, -1 a mirror image (set by the face metrics)
  // Face states of the structured system, per family and face: the side of
  // cell 0 (left) and of cell 1 (right).
  std::vector<flx_mf_state_t> face_left[3];
  std::vector<flx_mf_state_t> face_right[3];
};

// Empty arrays (count, extents and strides 0). Returns 1.
int str_grid_init(str_grid_t* grid);
// Releases every array and empties it; the records' sizes stay.
void str_grid_free(str_grid_t* grid);

// Takes a block of ni x nj x nk nodes (i fastest): sizes the nodes, the
// cells (interior and ghost), the three face arrays and the face states,
// sets extents, strides and the cell box [0, ni - 1) x [0, nj - 1) x
// [0, nk - 1), numbers the ghost cells, fills the faces' cells and the
// cell-face template and the base face indices, and sets every metric to
// NaN. 1, or 0 after message 6 (memory) or 3 (a block too large to index).
int str_grid_set_block(str_grid_t* grid, int ni, int nj, int nk, const p3d_point_t* points);

// Counts of a block in the storage.
std::uint32_t str_grid_interior_cells(const str_grid_t* grid);
std::uint32_t str_grid_ghost_cells(const str_grid_t* grid);

// ---- metrics ----------------------------------------------------------------------------------
// Each pass resets what it computes to NaN in every record first, so values
// outside the box stay NaN, then computes it for the box:
//   centres   every interior cell: the mean of its distinct corners (a
//             collapsed cell is not biased toward its repeated corners);
//   faces     the block's handedness (the sign of the summed determinants
//             of the cells' mean edge vectors), then every face of the box,
//             high ends included: centre (the mean of its four corners), S,
//             q, n and A;
//   volumes   every interior cell: the tetrahedra from the cell centre to
//             each edge of each face and the face's centre; then each ghost
//             cell takes its interior cell's volume and the mirror image of
//             its centre through the boundary face's centre.
// str_grid_metrics runs the three in this order (only the faces when
// faces_only is not 0); `name` is not read. All return 1.
int str_grid_metrics(const char* name, str_grid_t* grid, int faces_only);
int str_grid_cell_centres(str_grid_t* grid);
int str_grid_face_metrics(str_grid_t* grid);
int str_grid_cell_volumes(str_grid_t* grid);
// One cell's centre, one face's metrics (direction 0 i, 1 j, 2 k).
void str_cell_centre(str_grid_t* grid, std::uint32_t i, std::uint32_t j, std::uint32_t k);
void str_face_metric(str_grid_t* grid, std::uint32_t i, std::uint32_t j, std::uint32_t k, int direction);

// Operations with no effect, where an operation that does nothing is bound.
int str_stub_false();
int str_stub_true();
// values[0 .. count) = value.
void str_fill_real(double* values, std::size_t count, double value);
