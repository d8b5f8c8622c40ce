#pragma once
// Face assembly of a converted grid: the unique faces with the cells on
// their two sides, the cell adjacency for the partitioner and the identity
// cell numbering, derived from the written cell and boundary-face files.
//
// Faces are matched through buckets keyed by their smallest node, sized by
// a counting pass (one count per face slot) before they are filled.
#include <cstdint>
#include <vector>

#include "grid/uns_bin.h"
#include "grid/uns_cell.h"

struct uns_face_index_t {
  std::vector<std::uint16_t> count;     // per node: face slots while counting, then faces registered
  std::vector<std::uint32_t> position;  // per node + 1: first list entry of the node's bucket
  std::vector<std::uint32_t> list;      // face numbers, bucket by bucket
};

// Counts one face slot at its smallest node; message 56 with path when the
// 16-bit counter of that node would wrap.
int uns_face_count_slot(uns_face_index_t* index, std::uint32_t nverts, const std::uint32_t* nodes, const char* path);

// Turns the counts into bucket positions and empties the buckets; message 56
// with path when the total does not fit 32 bits, message 6 when memory runs out.
int uns_face_index_build(uns_face_index_t* index, const char* path);

enum uns_face_add_e {
  UNS_FACE_NEW,       // appended as a face of its own
  UNS_FACE_MATCHED,   // found: the cell became the face's second cell
  UNS_FACE_TAKEN,     // found, but the face already has two cells
  UNS_FACE_OVERFLOW,  // the bucket of its smallest node is full (slots not counted)
};

// Finds the face with these nodes (3 or 4; a triangle repeats its third node)
// or appends it with the cell as its first cell.
uns_face_add_e uns_face_add(std::uint32_t nverts, const std::uint32_t* nodes, std::vector<uns_face_rec_t>* faces,
                            std::uint32_t cell, uns_face_index_t* index);

// Smallest of the four node slots of a face.
std::uint32_t uns_face_min_node(const std::uint32_t nodes[4]);

using uns_cell_faces_f = int (*)(const std::uint32_t record[UNS_CELL_SLOTS], std::uint32_t faces[UNS_CELL_MAX_FACES][4],
                                 std::uint32_t counts[UNS_CELL_MAX_FACES], std::uint32_t* nfaces,
                                 std::uint32_t nodes[UNS_CELL_SLOTS], std::uint32_t* nnodes);

// What becomes of a face with no second cell: STAR-CD grids refuse it with
// messages 27 or 28, CGNS grids with message 44 naming the file; kept, it is
// written with no second cell.
enum uns_unmatched_e { UNS_UNMATCHED_KEEP, UNS_UNMATCHED_REFUSE_STAR, UNS_UNMATCHED_REFUSE_CGNS };

struct uns_assembly_t {
  const char* prefix;        // output prefix of the binary files
  std::uint32_t ncells;
  std::uint32_t nbnd;
  uns_cell_faces_f cell_faces;
  const char* cel_input;     // input files named in messages
  const char* bnd_input;
  uns_unmatched_e unmatched;
};

// Reads ".cel+32" and ".bnd+32" of the prefix and writes ".fac+32",
// ".adj+32" and ".cnv". The index holds the counted face slots. A cell face
// met by a third cell, or a boundary face on a face that already has two
// sides, is refused with message 18 naming the input and the (1-based) line.
int uns_face_assemble(const uns_assembly_t* assembly, uns_face_index_t* index);

// Writes ".adj+32" (count, then per cell and ghost its neighbours in face
// order) from the face table.
int uns_write_adjacency(const char* prefix, const std::vector<uns_face_rec_t>& faces, std::uint32_t ncells,
                        std::uint32_t nbnd);

// Writes the identity ".cnv" of ncells cells.
int uns_write_identity_cnv(const char* prefix, std::uint32_t ncells);

// Writes ".fac+32" in table order. A face without a second cell is refused
// (naming its first cell and its nodes counted from 1) unless kept; input
// names the file in the CGNS message.
int uns_write_faces(const char* prefix, const std::vector<uns_face_rec_t>& faces, std::uint32_t ncells,
                    std::uint32_t nbnd, uns_unmatched_e unmatched, const char* input = "");
