#pragma once
// Flag words of the cells, nodes and faces of an unstructured zone, built
// once at set-up before any system chooses its kernels; the kernel selectors
// read nothing else.
//
// Bits 0 to 21 (the boundary bits, core/bc_kinds.h) say which kind of
// boundary a ghost cell closes, with two modifiers (temperature or species
// given) and two partition bits (halo cell, connector). Ghost and halo cells
// carry them, boundary faces copy them from their boundary cell, nodes OR
// them over their cells. Bits 32 to 37 summarise cells and faces; they mean different
// things on each.
//
// Wall edges (CELL_FLAG_WALL_EDGE). An edge node is a node on a no-slip face
// of a cell without one that has a face on a boundary other than "2d" and
// "axis": where a no-slip wall begins or ends beside another boundary, as
// the first node of a plate behind a symmetry run-up (its sharp leading
// edge). The cells whose centroids lie nearer an edge node than twice that
// cell's centroid (the columns of cells on both sides of the edge, up to
// about their length from the wall) carry the bit. Their node-based and
// least-squares gradients would take the wall's velocity at the edge node
// and, at the nodes above it, means of the layer's slow cells and the outer
// stream's fast ones: a shear of order U / y1 in cells of the outer stream,
// decaying only over the layer's height, where k and omega ran away. They
// take the Green-Gauss gradient of their faces instead
// (system/sys_uns_gradient.h).
#include <cstdint>

#include "core/bc_kinds.h"
#include "core/status.h"

struct zone_worker_t;

enum : std::uint64_t {
  CELL_FLAG_BOUNDARY = 1ull << 32,
  CELL_FLAG_ACTIVE = 1ull << 33,  // the cell carries computed unknowns
  CELL_FLAG_WALL_FUNCTION = 1ull << 34,
  CELL_FLAG_MOVING = 1ull << 35,
  CELL_FLAG_WALL_EDGE = 1ull << 36,

  FACE_FLAG_BOUNDARY = 1ull << 32,
  FACE_FLAG_GHOST_IS_CELL_1 = 1ull << 33,
  FACE_FLAG_SKEWED = 1ull << 34,  // the normal does not separate the cell centres
  FACE_FLAG_T_GIVEN = 1ull << 35,
  FACE_FLAG_MOVING = 1ull << 36,
  FACE_FLAG_QUAD = 1ull << 37,
};

enum : std::uint32_t {
  CELL_TYPE_TETRA = 0,
  CELL_TYPE_PYRAMID = 2,
  CELL_TYPE_PRISM = 3,
  CELL_TYPE_HEXA = 4,
  CELL_TYPE_GHOST = 5,
};

// Clears the boundary bits of a word, and ORs those of `from` into `into`.
inline void bc_flags_clear(std::uint64_t* word) { *word &= ~std::uint64_t{BCF_ALL}; }
inline void bc_flags_merge(std::uint64_t* into, std::uint64_t from) { *into |= from & BCF_ALL; }

// The boundary bits of a ghost cell of boundary condition `bc` (its
// registry index): the kind, and for walls and wall functions the given
// temperature and species; an overset boundary sets none.
std::uint64_t sys_uns_bc_bits(std::uint32_t bc);

// Per-entity set-up hooks (the entity in the context). The cell hook fails
// with message 0 for an own or halo cell that is no tetrahedron, pyramid,
// prism or hexahedron; the face hook reads the finished cell words.
success_t sys_uns_cell_flags(zone_worker_t* w);
success_t sys_uns_node_flags(zone_worker_t* w);
success_t sys_uns_face_flags(zone_worker_t* w);
// The wall-edge bits of the own and halo cells of every unstructured zone of
// the rank, from the finished face and node words: collective over the
// designated group (the edge nodes of every rank are gathered). The agreed
// flag.
int sys_uns_wall_edges();

// The words of a zone (null before the zone's storage exists).
struct flag_word_t;
const flag_word_t* sys_uns_cell_words(const zone_worker_t* w);

// The "2d" and "axis" boundaries of the grid against the dimension of the
// case (set by the start-up's dimension test): a "2d" boundary needs a grid
// one cell thick along an axis, an "axis" boundary a grid in the x-z plane
// one cell wide in y. Collective over the designation (the boundaries in use
// are gathered); each misplaced one is named by the designated master,
// message 3. The agreed flag.
int sys_uns_check_side_boundaries();
