#pragma once
// STAR-CD text grids ("%s.vrt", "%s.cel", "%s.bnd") converted into the
// binary grid files of an output prefix, whole or one cell-table block.
#include <cstdint>
#include <vector>

#include "grid/uns_face.h"

// Whole grid, with ".cnt+32" when finite-element systems are declared.
// Returns 1 when every output file was written, 0 after the first failure's
// message.
int str2bin_convert(const char* input, const char* output);
// The same with ".cnt+32" whatever systems are declared: the grid of the
// converter modes, which run before any system is, serves runs with
// finite-element systems too.
int str2bin_convert_with_counts(const char* input, const char* output);

// The converter of STAR-CD clusters: block is the cell-table number as
// decimal text (at least 1), or null for the whole grid; zone is ignored.
int str2bin_convert_block(const char* input, const char* output, const char* block, const char* zone);

enum str2bin_ghost_e {
  STR2BIN_GHOST_NONE = 0,       // no face has these nodes
  STR2BIN_GHOST_TAKEN = 1,      // the ghost became the second cell of a face
  STR2BIN_GHOST_REFUSED = 2,    // faces found, none took the ghost
  STR2BIN_GHOST_INTERIOR = 3,   // the face already joins two cells of the block
  STR2BIN_GHOST_AMBIGUOUS = 4,  // more than two faces have these nodes
};

// Attaches a boundary face (4 node slots) to the face of the table it
// covers; cell numbers below first_ghost are cells of the grid.
str2bin_ghost_e str2bin_add_face_ghost(const std::uint32_t verts[4], std::vector<uns_face_rec_t>* faces,
                                       std::uint32_t ghost, std::uint32_t first_ghost,
                                       const uns_face_index_t* index);

// Writes ".cnt+32": per node the number of cell and boundary-face records
// that name it (neighbouring repeats count once).
int str2bin_write_counts(const char* prefix, std::uint32_t nnodes, std::uint32_t ncells, std::uint32_t nbnd);
