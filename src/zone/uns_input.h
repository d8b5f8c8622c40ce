#pragma once
// The per-rank subgrid reader: one part of a converted grid, with its halo
// layers and the ghost cells of the nearby boundary faces, read from the
// binary grid files into a zone. The files are walked sequentially (or
// seeked); beyond the zone's own arrays a rank keeps one word per cell,
// boundary face and node of the whole grid, never the grid itself.
#include <cstdint>

#include "numerics/numutil_affine.h"

struct zone_t;

// Reads cells first .. last (records of ".cel+32", first <= last) of the grid
// at prefix into the zone, with `levels` halo layers around them; node
// coordinates go through the transform. 1 on success; on failure a message
// naming the file, and what was stored stays with the zone.
int uns_input_subgrid(const char* prefix, zone_t* zone, std::uint32_t part, std::uint32_t first, std::uint32_t last,
                      std::uint32_t levels, const transform_t* transform);

// The face tests of the selection on a node-mark array: nn of 3 or 4 lists a
// face, 8 a cell record (true when one of its faces is covered).
bool uns_input_check_common_face(const std::uint32_t* marks, std::uint32_t nn, const std::uint32_t* nodes);
bool uns_input_check_common_face_ghost(const std::uint32_t* marks, std::uint32_t nn, const std::uint32_t* nodes);

// The faces of a cell record in either converter's slot layout: a prism
// whose last three slots repeat is in the distinct-nodes-first layout.
int uns_input_cell_faces(const std::uint32_t record[8], std::uint32_t faces[6][4], std::uint32_t counts[6],
                         std::uint32_t* nfaces);
