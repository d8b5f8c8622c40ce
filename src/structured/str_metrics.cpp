// Metrics of the structured storage: cell centres, face vectors and
// centres, cell volumes, and the geometry of the ghost cells.
#include <cmath>
#include <limits>

#include "numerics/geom.h"
#include "structured/str_grid.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const double* node_xyz(const str_grid_t* g, std::int64_t i, std::int64_t j, std::int64_t k)
{
  return &g->nodes.at(i, j, k).x;
}

// The corners of a face of family d at (i, j, k), in the order whose
// diagonals give S toward increasing index.
void face_corners(const str_grid_t* g, std::int64_t i, std::int64_t j, std::int64_t k, int d, const double* p[4])
{
  switch (d) {
    case 0:
      p[0] = node_xyz(g, i, j, k), p[1] = node_xyz(g, i, j + 1, k);
      p[2] = node_xyz(g, i, j + 1, k + 1), p[3] = node_xyz(g, i, j, k + 1);
      break;
    case 1:
      p[0] = node_xyz(g, i, j, k), p[1] = node_xyz(g, i + 1, j, k);
      p[2] = node_xyz(g, i + 1, j, k + 1), p[3] = node_xyz(g, i, j, k + 1);
      break;
    default:
      p[0] = node_xyz(g, i, j, k), p[1] = node_xyz(g, i + 1, j, k);
      p[2] = node_xyz(g, i + 1, j + 1, k), p[3] = node_xyz(g, i, j + 1, k);
      break;
  }
}

// The corners of cell (i, j, k): corner 4 di + 2 dj + dk.
void cell_corners(const str_grid_t* g, std::int64_t i, std::int64_t j, std::int64_t k, const double* c[8])
{
  for (int di = 0; di < 2; ++di)
    for (int dj = 0; dj < 2; ++dj)
      for (int dk = 0; dk < 2; ++dk) c[4 * di + 2 * dj + dk] = node_xyz(g, i + di, j + dj, k + dk);
}

// The six faces of a hexahedron as corner lists, and the face record of
// each: its family and whether it is the cell's high face.
constexpr std::uint32_t kHexFaces[6][4] = {{0, 1, 3, 2}, {2, 3, 7, 6}, {1, 3, 7, 5},
                                           {0, 2, 6, 4}, {4, 6, 7, 5}, {0, 1, 5, 4}};
constexpr int kHexFaceFamily[6] = {0, 1, 2, 2, 0, 1};
constexpr int kHexFaceHigh[6] = {0, 1, 1, 0, 1, 0};

template <class Visit>
void for_each_box_cell(const str_grid_t* g, Visit&& visit)
{
  for (std::uint32_t i = g->i_begin; i < g->i_end; ++i)
    for (std::uint32_t j = g->j_begin; j < g->j_end; ++j)
      for (std::uint32_t k = g->k_begin; k < g->k_end; ++k) visit(i, j, k);
}

bool empty_box(const str_grid_t* g)
{
  return g->i_begin >= g->i_end || g->j_begin >= g->j_end || g->k_begin >= g->k_end;
}

}  // namespace

int str_stub_false() { return 0; }
int str_stub_true() { return 1; }

void str_fill_real(double* values, std::size_t count, double value)
{
  for (std::size_t i = 0; i < count; ++i) values[i] = value;
}

void str_cell_centre(str_grid_t* g, std::uint32_t i, std::uint32_t j, std::uint32_t k)
{
  const double* c[8];
  cell_corners(g, i, j, k, c);
  str_cell_t& cell = g->cells.at(i, j, k);
  double centre[3] = {0.0, 0.0, 0.0};
  geom_centroid_distinct_nodes(centre, c, 8, 0);
  cell.x = centre[0], cell.y = centre[1], cell.z = centre[2];
}

void str_face_metric(str_grid_t* g, std::uint32_t i, std::uint32_t j, std::uint32_t k, int d)
{
  const double* p[4];
  face_corners(g, i, j, k, d, p);
  str_face_t& f = g->faces[d].at(i, j, k);
  double a[3], b[3];
  for (int x = 0; x < 3; ++x) {
    f.x[x] = ((p[0][x] + p[1][x]) + (p[2][x] + p[3][x])) * 0.25;
    a[x] = p[2][x] - p[0][x];
    b[x] = p[3][x] - p[1][x];
  }
  // The j corners run the other way round: S = b x a points to increasing j.
  if (d == 1)
    geom_cross(b, a, f.S);
  else
    geom_cross(a, b, f.S);
  const double s2 = geom_dot(f.S, f.S);
  const double s = std::sqrt(s2);
  f.q = 0.5 * s2;
  f.area = 0.5 * s;
  const double h = g->handedness < 0.0 ? -1.0 : 1.0;
  for (int x = 0; x < 3; ++x) f.n[x] = s > 0.0 ? h * f.S[x] / s : 0.0;
}

int str_grid_cell_centres(str_grid_t* g)
{
  for (str_cell_t& c : g->cells.data) c.x = c.y = c.z = kNaN;
  if (empty_box(g)) return 1;
  for_each_box_cell(g, [&](std::uint32_t i, std::uint32_t j, std::uint32_t k) { str_cell_centre(g, i, j, k); });
  return 1;
}

namespace {

// +1 when i, j, k form a right-handed frame: the sign of the sum over the
// cells of det(e_i, e_j, e_k), e_d the mean of a cell's four edges along d.
double handedness(const str_grid_t* g)
{
  double sum = 0.0;
  for_each_box_cell(g, [&](std::uint32_t i, std::uint32_t j, std::uint32_t k) {
    const double* c[8];
    cell_corners(g, i, j, k, c);
    double e[3][3] = {};
    for (int a = 0; a < 4; ++a)
      for (int x = 0; x < 3; ++x) {
        // Edges along i join corner a (di = 0) to a + 4; along j, corner
        // (di, 0, dk) to (di, 1, dk); along k, (di, dj, 0) to (di, dj, 1).
        const int ej = (a & 1) + 4 * (a >> 1), ek = 2 * (a & 1) + 4 * (a >> 1);
        e[0][x] += 0.25 * (c[a + 4][x] - c[a][x]);
        e[1][x] += 0.25 * (c[ej + 2][x] - c[ej][x]);
        e[2][x] += 0.25 * (c[ek + 1][x] - c[ek][x]);
      }
    double cross[3];
    geom_cross(e[1], e[2], cross);
    sum += geom_dot(e[0], cross);
  });
  return sum < 0.0 ? -1.0 : 1.0;
}

}  // namespace

int str_grid_face_metrics(str_grid_t* g)
{
  for (auto& family : g->faces)
    for (str_face_t& f : family.data) {
      for (int x = 0; x < 3; ++x) f.S[x] = f.n[x] = kNaN;
      f.q = f.area = kNaN;
    }
  if (empty_box(g)) return 1;
  g->handedness = handedness(g);
  for (int d = 0; d < 3; ++d) {
    const std::uint32_t ie = g->i_end + (d == 0), je = g->j_end + (d == 1), ke = g->k_end + (d == 2);
    for (std::uint32_t i = g->i_begin; i < ie; ++i)
      for (std::uint32_t j = g->j_begin; j < je; ++j)
        for (std::uint32_t k = g->k_begin; k < ke; ++k) str_face_metric(g, i, j, k, d);
  }
  return 1;
}

int str_grid_cell_volumes(str_grid_t* g)
{
  for (str_cell_t& c : g->cells.data) c.volume = kNaN;
  if (empty_box(g)) return 1;
  const std::uint32_t* lists[6] = {kHexFaces[0], kHexFaces[1], kHexFaces[2], kHexFaces[3], kHexFaces[4], kHexFaces[5]};
  const std::uint32_t counts[6] = {4, 4, 4, 4, 4, 4};
  for_each_box_cell(g, [&](std::uint32_t i, std::uint32_t j, std::uint32_t k) {
    const double* c[8];
    cell_corners(g, i, j, k, c);
    double corners[24], points[18];
    for (int n = 0; n < 8; ++n)
      for (int x = 0; x < 3; ++x) corners[3 * n + x] = c[n][x];
    for (int f = 0; f < 6; ++f) {
      const int d = kHexFaceFamily[f], h = kHexFaceHigh[f];
      const str_face_t& face = g->faces[d].at(i + (d == 0 ? h : 0), j + (d == 1 ? h : 0), k + (d == 2 ? h : 0));
      for (int x = 0; x < 3; ++x) points[3 * f + x] = face.x[x];
    }
    str_cell_t& cell = g->cells.at(i, j, k);
    const double centre[3] = {cell.x, cell.y, cell.z};
    cell.volume = geom_polyhedron_volume(centre, corners, lists, points, 6, counts);
  });
  // Ghost cells: the mirror of their interior cell through the boundary face.
  for (int d = 0; d < 3; ++d)
    for (const str_face_t& f : g->faces[d].data) {
      if (f.cell_0 == STR_NONE || f.cell_1 == STR_NONE) continue;
      const std::uint32_t interior_cells = str_grid_interior_cells(g);
      const bool ghost_0 = f.cell_0 >= interior_cells, ghost_1 = f.cell_1 >= interior_cells;
      if (ghost_0 == ghost_1) continue;
      const str_cell_t& inside = g->cells[ghost_0 ? f.cell_1 : f.cell_0];
      str_cell_t& ghost = g->cells[ghost_0 ? f.cell_0 : f.cell_1];
      ghost.x = 2.0 * f.x[0] - inside.x;
      ghost.y = 2.0 * f.x[1] - inside.y;
      ghost.z = 2.0 * f.x[2] - inside.z;
      ghost.volume = inside.volume;
    }
  return 1;
}

int str_grid_metrics(const char*, str_grid_t* g, int faces_only)
{
  if (faces_only) return str_grid_face_metrics(g);
  return str_grid_cell_centres(g) && str_grid_face_metrics(g) && str_grid_cell_volumes(g);
}
