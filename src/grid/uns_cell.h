#pragma once
// Faces of an 8-slot cell record. Tetrahedra, pyramids and prisms repeat
// node indices in neighbouring slots; the number of runs of equal slots
// gives the shape. The STAR-CD converters write one slot layout, the CGNS
// converter another, and each has its own face table.
#include <cstdint>

inline constexpr int UNS_CELL_SLOTS = 8;
inline constexpr int UNS_CELL_MAX_FACES = 6;

// Number of runs of equal neighbouring slots: 8 hexahedron, 6 prism,
// 5 pyramid, 4 tetrahedron; anything else is an unknown shape.
int uns_cell_runs(const std::uint32_t record[UNS_CELL_SLOTS]);

// STAR-CD slot layout (a b c c d e f f prisms, a b c c d d d d tetrahedra).
// Returns 1 and fills the outputs, or 0 (nothing written) for an unknown shape.
int uns_star_cell_faces(const std::uint32_t record[UNS_CELL_SLOTS], std::uint32_t faces[UNS_CELL_MAX_FACES][4],
                        std::uint32_t counts[UNS_CELL_MAX_FACES], std::uint32_t* nfaces,
                        std::uint32_t nodes[UNS_CELL_SLOTS], std::uint32_t* nnodes);

// Distinct-nodes-first layout of the CGNS converter (a b c d e f f f
// prisms, a b c d d d d d tetrahedra); faces are wound out of the cell.
int uns_cell_faces(const std::uint32_t record[UNS_CELL_SLOTS], std::uint32_t faces[UNS_CELL_MAX_FACES][4],
                   std::uint32_t counts[UNS_CELL_MAX_FACES], std::uint32_t* nfaces,
                   std::uint32_t nodes[UNS_CELL_SLOTS], std::uint32_t* nnodes);
