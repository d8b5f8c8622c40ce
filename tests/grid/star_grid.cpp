/*
 * Builds every grid from a lattice of boxes: it numbers the vertices, cuts each box into cells and
 * takes the faces that only one cell owns as the boundary. Sides are named while the box is still
 * straight; only then does the map bend it. For the plate and the cylinders the map turns lattice
 * positions back into indices and looks up graded spacings, after which the sides get their flow
 * names. Vertex numbers are 1-based, so indexing the vertex list subtracts one.
 */
#include "star_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <stdexcept>

namespace star_test {

namespace {

struct builder_t {
  grid_t grid;
  int nx, ny, nz;
  std::array<double, 3> h;

  // x runs fastest, then y, then z, which must stay the order in which box() adds the vertices.
  // With nx = 3 and ny = 2, node(1, 1, 1) is 1 + 1 + 4 * (1 + 3) = 18.
  long node(int i, int j, int k) const { return 1 + i + (nx + 1) * (j + (ny + 1) * k); }

  long add_vertex(std::array<double, 3> p)
  {
    grid.vertices.push_back(p);
    return static_cast<long>(grid.vertices.size());
  }

  void add(std::array<long, 8> cell) { grid.cells.push_back(cell), grid.tables.push_back(1); }

  void hex(const long c[8]) { add({c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]}); }

  // Two prisms along the bottom diagonal c0-c2.
  void prisms(const long c[8])
  {
    // Slots 2 and 3, and 6 and 7, repeat a vertex; cell_faces() tells the shape by such repeats.
    add({c[0], c[1], c[2], c[2], c[4], c[5], c[6], c[6]});
    add({c[0], c[2], c[3], c[3], c[4], c[6], c[7], c[7]});
  }

  // Six tetrahedra around the diagonal from corner 0 to corner 6 (Kuhn):
  // neighbouring boxes cut their shared faces along the same diagonals.
  void tetras(const long c[8])
  {
    // Corner of the box by its (x, y, z) bits.
    auto at = [&](int bits) {
      // Bits 1, 2 and 4 are x, y and z, while the slots go round each square, so the last two of
      // each four swap: bits 3, the corner at x and y, is slot 2.
      static const int slot[8] = {0, 1, 3, 2, 4, 5, 7, 6};  // bits xyz -> slot of the hexahedron
      return c[slot[bits]];
    };
    const int axes[6][3] = {{1, 2, 4}, {1, 4, 2}, {2, 1, 4}, {2, 4, 1}, {4, 1, 2}, {4, 2, 1}};
    // Each order of the axes is one walk along box edges, and its four stops form a tetrahedron:
    // {1, 2, 4} visits bits 0, 1, 3, 7, which are slots 0, 1, 2, 6.
    for (const auto& a : axes) {
      const long p0 = at(0), p1 = at(a[0]), p2 = at(a[0] | a[1]), p3 = at(7);
      add({p0, p1, p2, p2, p3, p3, p3, p3});
    }
  }

  // Six pyramids on the faces of the box with their apex at its centre.
  void pyramids(const long c[8], std::array<double, 3> centre)
  {
    // The six cells share this vertex. It is numbered after the whole lattice, so node() stays
    // valid.
    const long apex = add_vertex(centre);
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& q : quads) add({c[q[0]], c[q[1]], c[q[2]], c[q[3]], apex, apex, apex, apex});
  }
};

std::string side_of(const grid_t& g, const std::vector<long>& face, const std::array<double, 3>& lo,
                    const std::array<double, 3>& hi)
{
  static const char* names[3][2] = {{"xmin", "xmax"}, {"ymin", "ymax"}, {"zmin", "zmax"}};
  for (int a = 0; a < 3; ++a)
    for (int s = 0; s < 2; ++s) {
      const double plane = s ? hi[a] : lo[a];
      bool all = true;
      // The tolerance absorbs rounding in i * h, which need not land exactly on the far plane.
      for (long v : face) all = all && std::fabs(g.vertices[v - 1][a] - plane) < 1e-12;
      if (all) return names[a][s];
    }
  return "inner";
}

void add_boundaries(grid_t* g, const std::array<double, 3>& lo, const std::array<double, 3>& hi)
{
  // Faces are matched by sorted vertex numbers, since two neighbours list a shared face in
  // different orders. A count of 2 means an inner face, 1 a boundary face.
  std::map<std::vector<long>, std::pair<int, std::vector<long>>> seen;
  for (const auto& cell : g->cells)
    for (const auto& f : cell_faces(cell)) {
      std::vector<long> key = f;
      std::sort(key.begin(), key.end());
      auto& e = seen[key];
      ++e.first;
      e.second = f;
    }
  // Boundary faces in the order of the cells that own them.
  for (const auto& cell : g->cells)
    for (const auto& f : cell_faces(cell)) {
      std::vector<long> key = f;
      std::sort(key.begin(), key.end());
      if (seen[key].first != 1) continue;
      boundary_t b;
      b.vertex = {f[0], f[1], f[2], f.size() == 3 ? f[2] : f[3]};
      b.name = side_of(*g, f, lo, hi);
      g->boundaries.push_back(b);
    }
}

}  // namespace

std::vector<std::vector<long>> cell_faces(const std::array<long, 8>& c)
{
  std::vector<long> distinct;
  int runs = 1;
  // Counts runs of equal neighbours, so repeats must lie in adjacent slots: a b c c d e f f has
  // five changes and thus six runs, a prism.
  for (int i = 0; i < 7; ++i) runs += c[i] != c[i + 1];
  switch (runs) {
    case 8:
      return {{c[0], c[3], c[2], c[1]}, {c[4], c[5], c[6], c[7]}, {c[0], c[1], c[5], c[4]},
              {c[1], c[2], c[6], c[5]}, {c[2], c[3], c[7], c[6]}, {c[3], c[0], c[4], c[7]}};
    case 6:  // a b c c d e f f
      return {{c[0], c[2], c[1]}, {c[4], c[5], c[6]}, {c[0], c[1], c[5], c[4]}, {c[1], c[2], c[6], c[5]},
              {c[2], c[0], c[4], c[6]}};
    case 5:  // a b c d e e e e
      return {{c[0], c[3], c[2], c[1]}, {c[0], c[1], c[4]}, {c[1], c[2], c[4]}, {c[2], c[3], c[4]}, {c[3], c[0], c[4]}};
    case 4:  // a b c c d d d d
      return {{c[0], c[2], c[1]}, {c[0], c[1], c[4]}, {c[1], c[2], c[4]}, {c[2], c[0], c[4]}};
    default:
      throw std::runtime_error("unknown shape");
  }
}

grid_t box(int nx, int ny, int nz, shape_e shape, std::array<double, 3> length,
           const std::function<std::array<double, 3>(std::array<double, 3>)>& map)
{
  builder_t b;
  b.nx = nx, b.ny = ny, b.nz = nz;
  b.h = {length[0] / nx, length[1] / ny, length[2] / nz};
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) b.add_vertex({i * b.h[0], j * b.h[1], k * b.h[2]});
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const long c[8] = {b.node(i, j, k),         b.node(i + 1, j, k),     b.node(i + 1, j + 1, k),
                           b.node(i, j + 1, k),     b.node(i, j, k + 1),     b.node(i + 1, j, k + 1),
                           b.node(i + 1, j + 1, k + 1), b.node(i, j + 1, k + 1)};
        switch (shape) {
          case shape_e::hexa: b.hex(c); break;
          case shape_e::prism: b.prisms(c); break;
          case shape_e::tetra: b.tetras(c); break;
          case shape_e::pyramid:
            b.pyramids(c, {(i + 0.5) * b.h[0], (j + 0.5) * b.h[1], (k + 0.5) * b.h[2]});
            break;
        }
      }
  // This must come before the map: side_of() compares with the planes of the straight box, which a
  // bent grid no longer has.
  add_boundaries(&b.grid, {0, 0, 0}, length);
  if (map)
    for (auto& v : b.grid.vertices) v = map(v);
  return b.grid;
}

grid_t channel(int n, shape_e shape) { return box(4 * n, n, n, shape, {8, 1, 1}); }

grid_t wedge(int n, shape_e shape)
{
  return box(n, n, n, shape, {1, 1, 1}, [](std::array<double, 3> p) {
    return std::array<double, 3>{p[0], p[1] * (1 + p[0]), p[2]};
  });
}

void write(const grid_t& g, const std::string& prefix, bool skip2)
{
  std::FILE* f = std::fopen((prefix + ".vrt").c_str(), "w");
  // A negative coordinate fills all 16 columns, so fields can touch and have to be read by width,
  // not split at spaces.
  for (std::size_t k = 0; k < g.vertices.size(); ++k)
    std::fprintf(f, "%15ld%16.9e%16.9e%16.9e\n", static_cast<long>(k + 1), g.vertices[k][0], g.vertices[k][1],
                 g.vertices[k][2]);
  std::fclose(f);
  f = std::fopen((prefix + ".cel").c_str(), "w");
  for (std::size_t k = 0; k < g.cells.size(); ++k) {
    std::fprintf(f, "%9ld      ", static_cast<long>(k + 1));
    for (long v : g.cells[k]) std::fprintf(f, "%9ld", v);
    std::fprintf(f, "%9ld\n", g.tables[k]);
  }
  std::fclose(f);
  f = std::fopen((prefix + ".bnd").c_str(), "w");
  for (std::size_t k = 0; k < g.boundaries.size(); ++k) {
    const auto& b = g.boundaries[k];
    if (skip2)
      std::fprintf(f, "%9ld %9ld %9ld %9ld %9ld %4d %4d %s\n", static_cast<long>(k + 1), b.vertex[0], b.vertex[1],
                   b.vertex[2], b.vertex[3], 1, 0, b.name.c_str());
    else
      std::fprintf(f, "%9ld %9ld %9ld %9ld %9ld %4d %s\n", static_cast<long>(k + 1), b.vertex[0], b.vertex[1],
                   b.vertex[2], b.vertex[3], 1, b.name.c_str());
  }
  std::fclose(f);
}

grid_t shuffle_cells(const grid_t& grid, unsigned seed)
{
  std::vector<std::size_t> order(grid.cells.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::mt19937 random(seed);
  std::shuffle(order.begin(), order.end(), random);
  // Vertices and boundaries stay as copied, since neither refers to a cell number.
  grid_t out = grid;
  for (std::size_t i = 0; i < order.size(); ++i) {
    out.cells[i] = grid.cells[order[i]];
    out.tables[i] = grid.tables[order[i]];
  }
  return out;
}

std::vector<double> geometric_points(int n, double length, double first)
{
  // The length covered by n cells. The closed formula is 0 / 0 at ratio 1, hence the separate even
  // case.
  const auto span = [n, first](double ratio) {
    return std::fabs(ratio - 1.0) < 1e-14 ? n * first : first * (std::pow(ratio, n) - 1.0) / (ratio - 1.0);
  };
  // The span grows with the ratio, so bisection can find it: in [1, 2] when even cells of size
  // first fall short, in [0.5, 1] when they overshoot. The layout must need a ratio within 0.5 to
  // 2. For n = 2, first = 1 and length = 2.5 it is 1.5, and the points are 0, 1, 2.5.
  double lo = 1.0, hi = 2.0;
  if (span(1.0) > length) lo = 0.5, hi = 1.0;
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    (span(mid) < length ? lo : hi) = mid;
  }
  std::vector<double> x(static_cast<std::size_t>(n) + 1, 0.0);
  double dx = first;
  for (int i = 1; i <= n; ++i, dx *= lo) x[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i) - 1] + dx;
  x.back() = length;
  return x;
}

std::vector<double> plate_columns(const plate_layout_t& g)
{
  const std::vector<double> up = geometric_points(g.runup_cells, g.runup, g.leading_edge_dx);
  const std::vector<double> on = geometric_points(g.plate_cells, g.length, g.leading_edge_dx);
  std::vector<double> x;
  // Stops before index 0, since the plate's points already start with the leading edge at 0: up =
  // {0, 1, 2.5} gives -2.5, -1.
  for (int i = g.runup_cells; i > 0; --i) x.push_back(-up[static_cast<std::size_t>(i)]);
  x.insert(x.end(), on.begin(), on.end());
  return x;
}

grid_t plate(const plate_layout_t& g)
{
  const std::vector<double> x = plate_columns(g);
  const std::vector<double> y = geometric_points(g.wall_normal_cells, g.height, g.wall_dy);
  const int nx = g.runup_cells + g.plate_cells, ny = g.wall_normal_cells;
  grid_t grid = box(nx, ny, 1, shape_e::hexa, {1.0, 1.0, g.thickness}, [&](std::array<double, 3> p) {
    // The lattice spans a unit square, so p[0] is about i / nx, and rounding p[0] * nx recovers i
    // despite floating-point error.
    const auto i = static_cast<std::size_t>(std::lround(p[0] * nx)), j = static_cast<std::size_t>(std::lround(p[1] * ny));
    return std::array<double, 3>{x[i], y[j], p[2]};
  });
  for (boundary_t& b : grid.boundaries) {
    if (b.name == "ymin") {
      // The vertices are mapped by now. One column line lies at x = 0, so no face straddles the
      // leading edge and the mean has a clear sign.
      double centre = 0.0;
      for (long v : b.vertex) centre += 0.25 * grid.vertices[static_cast<std::size_t>(v - 1)][0];
      b.name = centre < 0.0 ? "runup" : "plate";
    } else if (b.name == "xmin") {
      b.name = "inflow";
    } else if (b.name == "xmax") {
      b.name = "outflow";
    } else if (b.name == "ymax") {
      b.name = "top";
    } else {
      b.name = "side";
    }
  }
  return grid;
}

grid_t cylinder(const cylinder_layout_t& g)
{
  // Rows are graded on a height of 1 and scaled in each column, so the first size is divided by
  // nose_height: a wall_dy of 0.01 under a nose height of 2 is 0.005 here.
  const std::vector<double> rows = geometric_points(g.radial_cells, 1.0, g.wall_dy / g.nose_height);
  const int nr = g.radial_cells;
  grid_t grid = box(g.theta_cells, nr, 1, shape_e::hexa, {1.0, 1.0, g.thickness}, [&](std::array<double, 3> p) {
    const double theta = 0.5 * M_PI * (2.0 * p[0] - 1.0);
    const double t = 2.0 * theta / M_PI;
    const double height = g.nose_height + (g.end_height - g.nose_height) * t * t;
    const auto j = static_cast<std::size_t>(std::lround(p[1] * nr));
    const double r = g.radius + height * rows[j];
    // The minus sign puts theta = 0 upstream and keeps the cells right-handed, as the box's y
    // becomes the radius.
    return std::array<double, 3>{-r * std::cos(theta), r * std::sin(theta), p[2]};
  });
  for (boundary_t& b : grid.boundaries) {
    if (b.name == "ymin") b.name = "wall";
    else if (b.name == "ymax") b.name = "inflow";
    else if (b.name == "xmin" || b.name == "xmax") b.name = "outflow";
    else b.name = "side";
  }
  return grid;
}

grid_t whole_cylinder(const whole_cylinder_layout_t& w)
{
  const cylinder_layout_t& g = w.front;
  const int n = g.theta_cells, nr = g.radial_cells;
  const std::vector<double> rows = geometric_points(nr, 1.0, g.wall_dy / g.nose_height);
  // Behind +-90 degrees: end + a1 s + a2 s^2 + a3 s^3 in s = |t| - 1, with the
  // front's slope at s = 0 and none at s = 1 (the rear axis).
  const double a1 = 2.0 * (g.end_height - g.nose_height), rise = w.back_height - g.end_height;
  // These make the cubic end at back_height with zero slope. For heights 1, 2 and 5 at nose, end
  // and back: a1 = 2, rise = 3, a2 = 5, a3 = -4, so the height at s = 1 is 2 + 2 + 5 - 4 = 5 and
  // the slope 2 + 10 - 12 = 0.
  const double a2 = 3.0 * rise - 2.0 * a1, a3 = a1 - 2.0 * rise;
  const auto height = [&](double theta) {
    const double t = std::fabs(2.0 * theta / M_PI);
    if (t <= 1.0) return g.nose_height + (g.end_height - g.nose_height) * t * t;
    const double s = t - 1.0;
    return g.end_height + s * (a1 + s * (a2 + s * a3));
  };
  const double dtheta = 2.0 * M_PI / n;
  grid_t grid = box(n, nr, 1, shape_e::hexa, {1.0, 1.0, g.thickness}, [&](std::array<double, 3> p) {
    // Column n wraps to the angle of column 0. The half step puts vertices on both sides of the
    // axis: n = 4 gives -135, -45, 45 and 135 degrees. A column centred on the stagnation line
    // needs an even n.
    const auto i = std::lround(p[0] * n) % n;
    const double theta = -M_PI + dtheta * (static_cast<double>(i) + 0.5);
    const auto j = static_cast<std::size_t>(std::lround(p[1] * nr));
    const double r = g.radius + height(theta) * rows[j];
    return std::array<double, 3>{-r * std::cos(theta), r * std::sin(theta), p[2]};
  });
  // Close the turn: the last column of vertices is the first one; the
  // vertices left over are dropped and the rest renumbered.
  std::vector<long> number(grid.vertices.size() + 1, 0);
  std::vector<std::array<double, 3>> kept;
  for (std::size_t k = 0; k < grid.vertices.size(); ++k)
    if (static_cast<long>(k) % (n + 1) != n) {
      kept.push_back(grid.vertices[k]);
      number[k + 1] = static_cast<long>(kept.size());
    }
  // In the last column, v - n is the vertex of column 0 in the same row. With n = 4, vertex 10
  // closes onto 6, whose new number is 5 because vertex 5 was dropped.
  const auto closed = [&](long v) { return (v - 1) % (n + 1) == n ? number[static_cast<std::size_t>(v - n)] : number[static_cast<std::size_t>(v)]; };
  for (auto& cell : grid.cells)
    for (long& v : cell) v = closed(v);
  // From here on the list follows the new numbers, so boundary vertices must pass through closed()
  // before they are looked up.
  grid.vertices = kept;
  std::vector<boundary_t> outer;
  for (boundary_t b : grid.boundaries) {
    // The two ends of the box now meet inside the grid, so their faces are no boundary.
    if (b.name == "xmin" || b.name == "xmax") continue;
    for (long& v : b.vertex) v = closed(v);
    if (b.name == "ymin") {
      b.name = "wall";
    } else if (b.name == "ymax") {
      // The stream enters where the face's normal away from the axis has a
      // negative x component.
      std::array<double, 3> centre{};
      for (long v : b.vertex)
        for (int a = 0; a < 3; ++a) centre[a] += 0.25 * grid.vertices[static_cast<std::size_t>(v - 1)][a];
      // Its chord in the plane z = 0 and the normal to that chord.
      std::vector<std::array<double, 3>> low;
      for (long v : b.vertex)
        if (grid.vertices[static_cast<std::size_t>(v - 1)][2] < 0.5 * g.thickness)
          low.push_back(grid.vertices[static_cast<std::size_t>(v - 1)]);
      double nx = -(low[1][1] - low[0][1]), ny = low[1][0] - low[0][0];
      // Turns the normal outward whichever way the chord runs; only the sign of nx is read
      // afterwards. A chord from (-2, -1) to (-2, 1) gives nx = -2, already outward at centre (-2,
      // 0), so inflow; the reversed chord gives 2, which flips to -2.
      if (nx * centre[0] + ny * centre[1] < 0) nx = -nx;
      b.name = nx < 0 ? "inflow" : "outflow";
    } else {
      b.name = "side";
    }
    outer.push_back(b);
  }
  grid.boundaries = outer;
  return grid;
}

}  // namespace star_test
