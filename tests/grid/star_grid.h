#pragma once
// Small STAR-CD text grids for the tests: boxes (also stretched into
// channels and wedges) of hexahedra, prisms, tetrahedra or pyramids, with
// every boundary face named after the side of the box it lies on.
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace star_test {

enum class shape_e { hexa, prism, tetra, pyramid };

struct boundary_t {
  std::array<long, 4> vertex;  // 1-based; a triangle repeats its third vertex
  std::string name;
};

struct grid_t {
  std::vector<std::array<double, 3>> vertices;  // vertex k is number k + 1
  std::vector<std::array<long, 8>> cells;       // 1-based, STAR-CD slot layout
  std::vector<long> tables;                     // cell-table number of every cell
  std::vector<boundary_t> boundaries;
};

// nx * ny * nz boxes of the unit cube scaled to (lx, ly, lz), each box
// cut into cells of the shape. map, when given, moves every vertex.
grid_t box(int nx, int ny, int nz, shape_e shape, std::array<double, 3> length = {1, 1, 1},
           const std::function<std::array<double, 3>(std::array<double, 3>)>& map = {});

// A channel: a long box; a wedge: a box whose y extent grows with x.
grid_t channel(int n, shape_e shape);
grid_t wedge(int n, shape_e shape);

// The grid with its cells (and their table numbers) in a random order of
// the seed, as a generator that numbers cells carelessly writes them.
grid_t shuffle_cells(const grid_t& grid, unsigned seed);

// Distinct faces of a cell (node lists of its distinct vertices, 1-based).
std::vector<std::vector<long>> cell_faces(const std::array<long, 8>& cell);

// The n + 1 points of [0, length] whose cell sizes grow by a constant ratio
// from `first` (the ratio found by bisection; 1 when the cells are even).
std::vector<double> geometric_points(int n, double length, double first);

// A flat plate one cell thick (z in [0, thickness]): x in [-runup, length],
// y in [0, height], the bottom an inviscid run-up "runup" for x < 0 and the
// plate "plate" for x > 0, "inflow" at x = -runup, "outflow" at x = length,
// "top" at y = height, "side" the two z planes. Columns shrink geometrically
// towards the leading edge from both sides (to `edge_dx`), rows towards the
// bottom (to `wall_dy`).
struct plate_layout_t {
  int runup_cells, plate_cells, wall_normal_cells;
  double runup, length, height;
  double leading_edge_dx, wall_dy;
  double thickness;
};
std::vector<double> plate_columns(const plate_layout_t& g);
grid_t plate(const plate_layout_t& g);

// The half of a circular cylinder of radius `radius` (about the z axis) that
// faces a stream along +x, one cell thick (z in [0, thickness]): the angle
// from the stagnation line, theta in [-90, 90] degrees (the stagnation point
// at (-radius, 0)), by theta_cells columns, and radial_cells rows out to
// the far boundary, `nose_height` off the wall on the stagnation line and
// `end_height` at the two ends, between them by the square of theta. The
// rows of the stagnation line grow geometrically from wall_dy; every column
// takes them scaled to its height. "wall" the cylinder, "inflow" the far
// boundary, "outflow" the two ends (the plane x = 0), "side" the z planes.
struct cylinder_layout_t {
  int theta_cells, radial_cells;
  double radius, nose_height, end_height;
  double wall_dy, thickness;
};
grid_t cylinder(const cylinder_layout_t& g);

// The whole cylinder, front and back, as one O-grid: theta_cells columns
// over the full turn, centred on the stagnation line (a column there and one
// on the rear axis), heights as the half cylinder's up to +-90 degrees, then
// rising smoothly (continuous slope) to `back_height` on the rear axis, where
// they level off. The far boundary is "inflow" where the stream along +x
// enters it and "outflow" where it leaves; "wall" and "side" as above.
struct whole_cylinder_layout_t {
  cylinder_layout_t front;
  double back_height;
};
grid_t whole_cylinder(const whole_cylinder_layout_t& g);

// Writes prefix.vrt, prefix.cel, prefix.bnd. With skip2 the boundary
// records carry two integers before the name, else one.
void write(const grid_t& grid, const std::string& prefix, bool skip2 = true);

}  // namespace star_test
