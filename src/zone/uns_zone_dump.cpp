/*
 * Writes a zone's grid as plain text for reading or diffing, changing nothing in the zone.
 * uns_zone_dump prints the cell counts and then sections for cells, nodes and faces, and hands the
 * cells one by one to uns_zone_dump_cell, which can also be called alone. Entities appear under
 * their local index with the orig value beside it, so that output from different parts can be
 * matched. The connectivity lists and the face_cell arrays must be built before a dump, while
 * field slots may still be unset.
 */
#include "zone/uns_zone_dump.h"

#include <initializer_list>

namespace {

const char* const kRule = "/****************/\n";

// An unset slot reads as 0.0, so a dump taken before the geometry is computed still works; a
// printed zero can therefore mean either a missing field or a real zero.
double slot_value(const zone_t* zone, std::uint32_t slot, std::uint32_t i)
{
  const zone_field_t& a = zone->stack.cell[slot];
  return a ? a[i] : 0.0;
}

double face_value(const zone_t* zone, std::uint32_t slot, std::uint32_t f)
{
  const zone_field_t& a = zone->stack.face[slot];
  return a ? a[f] : 0.0;
}

}  // namespace

void uns_zone_dump_cell(std::FILE* file, const zone_t* zone, std::uint32_t c)
{
  const uns_grid_t& g = zone->grid.uns;
  const uns_cell_t& cell = g.cell.data[c];
  // Cells are stored as own, then halo, then ghost, and the two build indices are the exclusive
  // ends of the first two ranges. With idx_last_own 10 and idx_last_neig 14, cell 9 gets a blank,
  // cell 12 gets 'm' and cell 14 gets 'g'.
  const char kind = c < g.build.idx_last_own ? ' ' : (c < g.build.idx_last_neig ? 'm' : 'g');
  std::fprintf(file,
               "cell [%6ld/%2d]~%c  [orig %3ld] [rank=%ld] [bidx %ld] [Volume: %+.14e] [CM: %+.14e %+.14e %+.14e] "
               "[%ld:%ld]\n",
               static_cast<long>(c), static_cast<int>(zone->index), kind, static_cast<long>(cell.orig),
               static_cast<long>(cell.owner_rank), static_cast<long>(static_cast<std::uint16_t>(cell.bc_index)),
               slot_value(zone, ZONE_CELL_VOLUME, c), slot_value(zone, ZONE_CELL_X, c), slot_value(zone, ZONE_CELL_Y, c),
               slot_value(zone, ZONE_CELL_Z, c), static_cast<long>(g.build.idx_last_own),
               static_cast<long>(g.build.idx_last_neig));
  std::fprintf(file, "     cells:\n");
  // A format passed here must take three longs and then three doubles, in that order, because the
  // argument list is fixed; the two callers differ only in a field width.
  auto neighbour = [&](std::uint32_t n, const char* format) {
    const uns_cell_t& other = g.cell.data[n];
    std::fprintf(file, format, static_cast<long>(n), static_cast<long>(other.orig),
                 static_cast<long>(other.bc_index), slot_value(zone, ZONE_CELL_X, n),
                 slot_value(zone, ZONE_CELL_Y, n), slot_value(zone, ZONE_CELL_Z, n));
  };
  // The cell-to-cell list is optional. The test looks at the whole grid's list, not at this cell's
  // count, so a cell with no entries in an existing list prints no neighbours.
  if (g.cell_cell.nelements > 0) {
    for (std::uint32_t k = 0; k < cell.cell_cell_count; ++k)
      neighbour(g.cell_cell.data[cell.cell_cell_first + k], "\t%6ld [%6ld~%3ld] [%+12e, %+12e, %+12e]\n");
  } else {
    for (std::uint32_t k = 0; k < cell.cell_face_count; ++k) {
      const std::uint32_t f = g.cell_face.data[cell.cell_face_first + k];
      // Without that list the neighbour is whichever side of the face is not c: for a face joining
      // cells 3 and 12, dumping cell 3 gives 12. Neighbours then follow the cell's face order, and
      // one that shares two faces is printed twice.
      const std::uint32_t other = zone->stack.face_cell_0[f] == c ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
      neighbour(other, "\t%6ld [%6ld~%6ld] [%+12e, %+12e, %+12e]\n");
    }
  }
  std::fprintf(file, "\n     faces:\n");
  for (std::uint32_t k = 0; k < cell.cell_face_count; ++k) {
    const std::uint32_t f = g.cell_face.data[cell.cell_face_first + k];
    std::fprintf(file, "\t%6ld [%6ld:%6ld:%6ld] [%+12e,%+12e,%+12e] %+12e\n", static_cast<long>(f),
                 static_cast<long>(zone->stack.face_orig[f]),
                 static_cast<long>(g.cell.data[zone->stack.face_cell_0[f]].orig),
                 static_cast<long>(g.cell.data[zone->stack.face_cell_1[f]].orig), face_value(zone, ZONE_FACE_NX, f),
                 face_value(zone, ZONE_FACE_NY, f), face_value(zone, ZONE_FACE_NZ, f),
                 face_value(zone, ZONE_FACE_AREA, f));
  }
  std::fprintf(file, "\n     nodes:\n");
  for (std::uint32_t k = 0; k < cell.cell_node_count; ++k) {
    const std::uint32_t n = g.cell_node.data[cell.cell_node_first + k];
    std::fprintf(file, "\t%6ld [%6ld]\n", static_cast<long>(n), static_cast<long>(g.node.data[n].orig));
  }
  std::fprintf(file, "\n");
}

void uns_zone_dump(std::FILE* file, const char* title, const zone_t* zone)
{
  const uns_grid_t& g = zone->grid.uns;
  std::fprintf(file, "%s%s", kRule, kRule);
  std::fprintf(file, "%s\n", title);
  std::fprintf(file, "%s%s", kRule, kRule);
  std::fprintf(file, "Real Cells    : %ld\n", static_cast<long>(g.build.idx_last_own));
  // The ranges are contiguous, so the counts are differences: ends at 10 and 14 with 20 cells in
  // total print 10, 4 and 6.
  std::fprintf(file, "Neigbhores    : %ld\n", static_cast<long>(g.build.idx_last_neig - g.build.idx_last_own));
  std::fprintf(file, "Ghosts        : %ld\n", static_cast<long>(g.cell.nelements - g.build.idx_last_neig));
  std::fprintf(file, "%scells\n", kRule);
  for (std::uint32_t c = 0; c < g.cell.nelements; ++c) uns_zone_dump_cell(file, zone, c);
  std::fprintf(file, "%snodes\n", kRule);
  for (std::uint32_t n = 0; n < g.node.nelements; ++n) {
    const uns_node_t& node = g.node.data[n];
    std::fprintf(file, "node %3ld [orig %3ld]\n", static_cast<long>(n), static_cast<long>(node.orig));
    std::fprintf(file, "     faces:");
    for (std::uint32_t k = 0; k < node.node_face_count; ++k) {
      const std::uint32_t f = g.node_face.data[node.node_face_first + k];
      std::fprintf(file, "%3ld [%3ld], ", static_cast<long>(f), static_cast<long>(zone->stack.face_orig[f]));
    }
    std::fprintf(file, "\n     cells:");
    for (std::uint32_t k = 0; k < node.node_cell_count; ++k) {
      const std::uint32_t c = g.node_cell.data[node.node_cell_first + k];
      std::fprintf(file, "%3ld [%3ld], ", static_cast<long>(c), static_cast<long>(g.cell.data[c].orig));
    }
    std::fprintf(file, "\n");
  }
  std::fprintf(file, "%sfaces\n", kRule);
  for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
    std::fprintf(file, "face %3ld [orig %3ld] [surface %+.14e]\n", static_cast<long>(f),
                 static_cast<long>(zone->stack.face_orig[f]), face_value(zone, ZONE_FACE_AREA, f));
    std::fprintf(file, "     nodes:");
    for (std::uint32_t k = 0; k < zone_face_node_count(zone->stack, f); ++k) {
      const std::uint32_t n = g.face_node.data[zone_face_node_first(zone->stack, f) + k];
      std::fprintf(file, "%3ld [%3ld], ", static_cast<long>(n), static_cast<long>(g.node.data[n].orig));
    }
    std::fprintf(file, "\n     cells:");
    // The first cell is printed before the second, which is the direction the face normal is meant
    // to run.
    for (std::uint32_t c : {zone->stack.face_cell_0[f], zone->stack.face_cell_1[f]})
      std::fprintf(file, "%3ld [%3ld], ", static_cast<long>(c), static_cast<long>(g.cell.data[c].orig));
    std::fprintf(file, "\n");
  }
}
