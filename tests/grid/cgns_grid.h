#pragma once
// The test grids of star_grid.h written as CGNS files through the CGNS
// library: one unstructured zone per grid, a section per cell type and per
// boundary patch and shape, and one boundary condition per patch section.
#include <string>
#include <vector>

#include "star_grid.h"

namespace cgns_test {

struct options_t {
  std::string base = "Base";
  bool element_range = true;     // ElementRange, else PointRange at face centres
  bool single_precision = false;
  bool two_coordinates = false;
  bool point_list = false;       // PointList boundary conditions
  bool vertex_location = false;  // PointRange at vertices
  bool mixed = false;            // one MIXED section for all cells
  bool drop_last_boundary = false;
  bool faces_first = false;      // boundary elements numbered before the cells
  bool parent_data = false;      // boundary sections carry their parent cells
  bool split_bcs = false;        // each patch section in two ranges: name, then name + "_b"
  bool bars = false;             // edges and corners of the first boundary face as BAR_2 and NODE sections
  bool deprecated_element_range = false;  // "ElementRange" nodes without a grid location
};

// Writes one base with one zone per grid (named "Zone1", "Zone2", ...).
void write(const std::vector<star_test::grid_t>& zones, const std::string& path, const options_t& options = {});

// Several bases, each with its zones "Zone1", "Zone2", ...
void write_bases(const std::vector<std::pair<std::string, std::vector<star_test::grid_t>>>& bases,
                 const std::string& path, const options_t& options = {});

// A structured zone only.
void write_structured(const std::string& path);

}  // namespace cgns_test
