#pragma once
// What a plot writes of a zone's grid: the selected cells (the own cells, or
// own and halo cells with include_neig), sorted by kind; the boundary faces
// of the ghost cells whose first or second cell is selected, grouped by
// boundary condition in ghost-cell order; and all nodes. Node numbers in
// the files are zone node indices plus 1.
#include <array>
#include <cstdint>
#include <vector>

struct zone_t;

enum plot_cell_kind_e : int { PLOT_TETRA = 0, PLOT_PYRAMID = 1, PLOT_PRISM = 2, PLOT_HEXA = 3, PLOT_CELL_KINDS = 4 };
inline constexpr std::uint32_t kPlotKindNodes[PLOT_CELL_KINDS] = {4, 5, 6, 8};

struct plot_mesh_t {
  std::uint32_t ncells;  // C: the selected cells
  std::uint32_t nnodes;  // N: every node of the zone
  std::array<std::vector<std::uint32_t>, PLOT_CELL_KINDS> cells;  // by kind, in cell order
  std::vector<std::vector<std::uint32_t>> bc_faces;                // faces per boundary condition
};

// Fills mesh; 0 after message 32 when a selected cell has no plot kind.
int plot_mesh_build(const zone_t* zone, int include_neig, plot_mesh_t* mesh);

// The nodes of a face and of a cell, as zone node indices.
std::vector<std::uint32_t> plot_face_nodes(const zone_t* zone, std::uint32_t face);
const std::uint32_t* plot_cell_nodes(const zone_t* zone, std::uint32_t cell);
