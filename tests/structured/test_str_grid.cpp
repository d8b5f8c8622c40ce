// Metrics of the structured storage against exact values: the unit cube's
// face vectors; affine images of a block (centres map, volumes scale by
// |det A|, face vectors by the cofactor matrix); rotations; closed cell
// surfaces; the block volume from the divergence theorem on its
// triangulated boundary; a collapsed cell; and the indexing that the
// structured system relies on (every face computed, ghost cells, the
// cell-face template).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "structured/p3d.h"
#include "structured/str_grid.h"

namespace {

using point_f = std::function<p3d_point_t(int, int, int)>;

struct grid_t {
  str_grid_t g{};
  grid_t(int ni, int nj, int nk, const point_f& at)
  {
    str_grid_init(&g);
    std::vector<p3d_point_t> p;
    for (int k = 0; k < nk; ++k)
      for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i) p.push_back(at(i, j, k));
    EXPECT_EQ(str_grid_set_block(&g, ni, nj, nk, p.data()), 1);
    EXPECT_EQ(str_grid_metrics(nullptr, &g, 0), 1);
  }
  ~grid_t() { str_grid_free(&g); }
  const str_face_t& face(int d, int i, int j, int k) const { return g.faces[d].at(i, j, k); }
  const str_cell_t& cell(int i, int j, int k) const { return g.cells.at(i, j, k); }
};

using mat_t = std::array<std::array<double, 3>, 3>;

p3d_point_t apply(const mat_t& A, const double b[3], const p3d_point_t& p)
{
  const double x[3] = {p.x, p.y, p.z};
  double y[3];
  for (int r = 0; r < 3; ++r) y[r] = A[r][0] * x[0] + A[r][1] * x[1] + A[r][2] * x[2] + b[r];
  return {y[0], y[1], y[2]};
}

double det(const mat_t& A)
{
  return A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) - A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
         A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
}

// cof(A): (A a) x (A b) = cof(A) (a x b).
mat_t cofactor(const mat_t& A)
{
  mat_t C;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      C[r][c] = A[r1][c1] * A[r2][c2] - A[r1][c2] * A[r2][c1];
    }
  return C;
}

void times(const mat_t& A, const double v[3], double out[3])
{
  for (int r = 0; r < 3; ++r) out[r] = A[r][0] * v[0] + A[r][1] * v[1] + A[r][2] * v[2];
}

// A rectilinear lattice of uneven spacing.
const double kX[] = {0.0, 0.3, 1.0, 1.2};
const double kY[] = {-1.0, 0.5, 0.75};
const double kZ[] = {2.0, 2.1, 2.6, 3.5, 3.6};

p3d_point_t lattice(int i, int j, int k) { return {kX[i], kY[j], kZ[k]}; }

// A curved block: a twisted sector of a cylindrical shell.
p3d_point_t shell(int i, int j, int k)
{
  const double r = 1.0 + 0.25 * i + 0.02 * j * j, t = 0.3 * j + 0.05 * k, z = 0.4 * k + 0.03 * i * j;
  return {r * std::cos(t), r * std::sin(t), z};
}

void expect_vec(const double* got, const double* want, double tol, const char* what)
{
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], tol) << what << " axis " << a;
}

TEST(StructuredMetrics, UnitCubeCell)
{
  grid_t u(2, 2, 2, [](int i, int j, int k) { return p3d_point_t{double(i), double(j), double(k)}; });
  const double centre[3] = {0.5, 0.5, 0.5};
  expect_vec(&u.cell(0, 0, 0).x, centre, 0.0, "centre");
  EXPECT_NEAR(u.cell(0, 0, 0).volume, 1.0, 1e-15);
  for (int d = 0; d < 3; ++d)
    for (int high = 0; high < 2; ++high) {
      const str_face_t& f = u.face(d, d == 0 ? high : 0, d == 1 ? high : 0, d == 2 ? high : 0);
      double S[3] = {0, 0, 0}, n[3] = {0, 0, 0}, x[3] = {0.5, 0.5, 0.5};
      S[d] = 2.0, n[d] = 1.0, x[d] = high;
      expect_vec(f.S, S, 0.0, "S");
      expect_vec(f.n, n, 0.0, "n");
      expect_vec(f.x, x, 0.0, "face centre");
      EXPECT_EQ(f.q, 2.0);
      EXPECT_EQ(f.area, 1.0);
      // The face's cells: the interior cell on its side, a ghost on the other.
      EXPECT_EQ(high ? f.cell_0 : f.cell_1, 0u);
      const std::uint32_t ghost = high ? f.cell_1 : f.cell_0;
      ASSERT_GE(ghost, 1u);
      ASSERT_LT(ghost, 7u);
      const str_cell_t& g = u.g.cells[ghost];
      double mirror[3] = {0.5, 0.5, 0.5};
      mirror[d] = high ? 1.5 : -0.5;
      expect_vec(&g.x, mirror, 0.0, "ghost centre");
      EXPECT_NEAR(g.volume, 1.0, 1e-15);
    }
  EXPECT_EQ(u.g.cells.count, 7u);
}

TEST(StructuredMetrics, AffineImagesAreExact)
{
  grid_t base(4, 3, 5, lattice);
  const double b[3] = {0.7, -3.0, 11.0};
  const std::vector<mat_t> maps = {
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {{{2.0, 0.3, -0.1}, {0.2, 0.9, 0.4}, {-0.3, 0.1, 1.5}}},
      {{{0.0, -1.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}}},     // 90 degrees about z
      {{{-1.0, 0.2, 0.0}, {0.1, 1.3, 0.0}, {0.0, 0.5, 0.8}}},     // a mirror: det < 0
      {{{1e-3, 0.0, 0.0}, {0.0, 5e2, 0.0}, {0.0, 0.0, 1.0}}},     // very different scales
  };
  for (const mat_t& A : maps) {
    const double dA = det(A);
    SCOPED_TRACE("det " + std::to_string(dA));
    const mat_t C = cofactor(A);
    double norm_C = 0.0;
    for (const auto& row : C)
      for (double c : row) norm_C += c * c;
    norm_C = std::sqrt(norm_C);
    grid_t m(4, 3, 5, [&](int i, int j, int k) { return apply(A, b, lattice(i, j, k)); });
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
          const str_cell_t& c0 = base.cell(i, j, k);
          const str_cell_t& c1 = m.cell(i, j, k);
          const p3d_point_t x = apply(A, b, {c0.x, c0.y, c0.z});
          const double want[3] = {x.x, x.y, x.z};
          expect_vec(&c1.x, want, 1e-12 * 20.0, "centre");
          EXPECT_NEAR(c1.volume, std::fabs(dA) * c0.volume, 1e-12 * std::fabs(dA) * c0.volume);
        }
    for (int d = 0; d < 3; ++d)
      for (int k = 0; k < 4 + (d == 2); ++k)
        for (int j = 0; j < 2 + (d == 1); ++j)
          for (int i = 0; i < 3 + (d == 0); ++i) {
            double want[3];
            const double* S = base.face(d, i, j, k).S;
            times(C, S, want);
            const double length = std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
            // Round-off of the differences of large coordinates: relative to |cof A| |S|.
            const double tol = 1e-13 * norm_C * std::sqrt(S[0] * S[0] + S[1] * S[1] + S[2] * S[2]);
            expect_vec(m.face(d, i, j, k).S, want, tol, "S");
            EXPECT_NEAR(m.face(d, i, j, k).area, 0.5 * length, tol);
          }
  }
}

// Outward vectors of the six faces of an interior cell.
std::array<std::array<double, 3>, 6> outward(const grid_t& m, int i, int j, int k)
{
  std::array<std::array<double, 3>, 6> out;
  for (int d = 0; d < 3; ++d)
    for (int high = 0; high < 2; ++high) {
      const str_face_t& f = m.face(d, i + (d == 0) * high, j + (d == 1) * high, k + (d == 2) * high);
      for (int a = 0; a < 3; ++a) out[2 * d + high][a] = high ? f.S[a] : -f.S[a];
    }
  return out;
}

TEST(StructuredMetrics, RotatedCurvedBlocksKeepClosedCellsAndTheirVectors)
{
  grid_t base(5, 4, 4, shell);
  const double zero[3] = {0, 0, 0};
  const mat_t rotations[] = {
      {{{0.0, -1.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}}},  // 90 degrees about z
      {{{0.36, 0.48, -0.8}, {-0.8, 0.6, 0.0}, {0.48, 0.64, 0.6}}},
  };
  for (const mat_t& R : rotations) {
    grid_t m(5, 4, 4, [&](int i, int j, int k) { return apply(R, zero, shell(i, j, k)); });
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
          // A closed surface: the outward vectors of a cell sum to zero.
          const auto s = outward(m, i, j, k);
          for (int a = 0; a < 3; ++a) {
            double sum = 0.0;
            for (const auto& v : s) sum += v[a];
            EXPECT_NEAR(sum, 0.0, 1e-14) << i << " " << j << " " << k;
          }
          EXPECT_NEAR(m.cell(i, j, k).volume, base.cell(i, j, k).volume, 1e-14);
        }
    for (int d = 0; d < 3; ++d)
      for (int k = 0; k < 3 + (d == 2); ++k)
        for (int j = 0; j < 3 + (d == 1); ++j)
          for (int i = 0; i < 4 + (d == 0); ++i) {
            double want[3];
            times(R, base.face(d, i, j, k).S, want);
            expect_vec(m.face(d, i, j, k).S, want, 1e-14, "rotated S");
          }
    // Every face vector points toward increasing index, whatever the
    // block's orientation: along the cell centres it crosses.
    for (int d = 0; d < 3; ++d)
      for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 4; ++i) {
            const int ijk[3] = {i, j, k};
            if (ijk[d] == 0) continue;
            const str_cell_t& hi = m.cell(i, j, k);
            const str_cell_t& lo = m.cell(i - (d == 0), j - (d == 1), k - (d == 2));
            const double step[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
            const double* S = m.face(d, i, j, k).S;
            EXPECT_GT(S[0] * step[0] + S[1] * step[1] + S[2] * step[2], 0.0);
          }
  }
}

TEST(StructuredMetrics, CellVolumesSumToTheBlockVolume)
{
  const int ni = 5, nj = 4, nk = 4;
  grid_t m(ni, nj, nk, shell);
  double sum = 0.0;
  for (int k = 0; k < nk - 1; ++k)
    for (int j = 0; j < nj - 1; ++j)
      for (int i = 0; i < ni - 1; ++i) sum += m.cell(i, j, k).volume;
  // The block's boundary, each face split into four triangles at its
  // centre, oriented outward; V = (1/6) sum of p0 . (p1 x p2).
  double volume = 0.0;
  auto node = [&](int i, int j, int k) { return &m.g.nodes.at(i, j, k).x; };
  auto triangle = [&](const double* a, const double* b, const double* c, double sign) {
    const double cross[3] = {b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0]};
    volume += sign * (a[0] * cross[0] + a[1] * cross[1] + a[2] * cross[2]) / 6.0;
  };
  const int n[3] = {ni, nj, nk};
  for (int d = 0; d < 3; ++d)
    for (int high = 0; high < 2; ++high) {
      const int a = (d + 1) % 3, b = (d + 2) % 3;
      for (int u = 0; u + 1 < n[a]; ++u)
        for (int v = 0; v + 1 < n[b]; ++v) {
          int ijk[3];
          ijk[d] = high ? n[d] - 1 : 0;
          auto corner = [&](int du, int dv) {
            int c[3] = {ijk[0], ijk[1], ijk[2]};
            c[a] = u + du, c[b] = v + dv;
            return node(c[0], c[1], c[2]);
          };
          ijk[a] = u, ijk[b] = v;
          int f[3] = {ijk[0], ijk[1], ijk[2]};
          const double* x = m.face(d, f[0], f[1], f[2]).x;
          // (a, b, d) is a right-handed cycle: corners in the order
          // (0,0), (1,0), (1,1), (0,1) of (a, b) circle +d.
          const double* ring[4] = {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)};
          for (int e = 0; e < 4; ++e) triangle(x, ring[e], ring[(e + 1) % 4], high ? 1.0 : -1.0);
        }
    }
  EXPECT_NEAR(sum, volume, 1e-13 * volume);
}

TEST(StructuredMetrics, CollapsedCellGetsTheCentreOfItsDistinctCorners)
{
  // The unit cube with its edge (i = 0, j = 1) moved onto (i = 0, j = 0): a
  // prism over the triangle (0,0), (1,0), (1,1).
  grid_t m(2, 2, 2, [](int i, int j, int k) {
    if (i == 0 && j == 1) return p3d_point_t{0.0, 0.0, double(k)};
    return p3d_point_t{double(i), double(j), double(k)};
  });
  const str_cell_t& c = m.cell(0, 0, 0);
  const double centre[3] = {2.0 / 3.0, 1.0 / 3.0, 0.5};
  expect_vec(&c.x, centre, 1e-15, "centre");
  EXPECT_NEAR(c.volume, 0.5, 1e-15);
  const str_face_t& gone = m.face(0, 0, 0, 0);
  const double none[3] = {0, 0, 0};
  expect_vec(gone.S, none, 0.0, "collapsed S");
  expect_vec(gone.n, none, 0.0, "collapsed n");
  EXPECT_EQ(gone.area, 0.0);
  const str_face_t& slanted = m.face(1, 0, 1, 0);
  const double s[3] = {-2.0, 2.0, 0.0};
  expect_vec(slanted.S, s, 1e-15, "slanted S");
  EXPECT_NEAR(slanted.area, std::sqrt(2.0), 1e-15);
  const auto out = outward(m, 0, 0, 0);
  for (int a = 0; a < 3; ++a) {
    double sum = 0.0;
    for (const auto& v : out) sum += v[a];
    EXPECT_NEAR(sum, 0.0, 1e-15);
  }
}

bool all_nan(const str_face_t& f) { return std::isnan(f.S[0]) && std::isnan(f.q) && std::isnan(f.n[2]) && std::isnan(f.area); }

TEST(StructuredMetrics, EveryFaceOfTheBoxIsComputedAndNothingElse)
{
  grid_t m(4, 3, 5, lattice);
  for (int d = 0; d < 3; ++d)
    for (int k = 0; k < 5; ++k)
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
          const bool in_box = i < 3 + (d == 0) && j < 2 + (d == 1) && k < 4 + (d == 2);
          const str_face_t& f = m.face(d, i, j, k);
          EXPECT_EQ(std::isfinite(f.S[0]) && std::isfinite(f.area), in_box) << d << " " << i << j << k;
          EXPECT_EQ(all_nan(f), !in_box);
          EXPECT_EQ(f.cell_0 != STR_NONE && f.cell_1 != STR_NONE, in_box);
        }
  // A block one node thick has no cells: nothing is computed.
  grid_t flat(3, 3, 1, [](int i, int j, int) { return p3d_point_t{double(i), double(j), 0.0}; });
  EXPECT_EQ(flat.g.cells.count, 0u);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(flat.g.faces[d].count, 0u);
  // Faces only: the cells keep what they had.
  str_cell_t& c = m.g.cells.at(1, 1, 1);
  c.volume = -7.0, c.x = -8.0;
  ASSERT_EQ(str_grid_metrics(nullptr, &m.g, 1), 1);
  EXPECT_EQ(c.volume, -7.0);
  EXPECT_EQ(c.x, -8.0);
  EXPECT_FALSE(all_nan(m.face(1, 2, 2, 3)));
}

TEST(StructuredMetrics, TheCellFaceTemplateReachesEveryFaceOfEveryCell)
{
  grid_t m(4, 3, 5, lattice);
  const str_grid_t& g = m.g;
  const std::uint32_t interior = str_grid_interior_cells(&g);
  EXPECT_EQ(interior, 3u * 2u * 4u);
  EXPECT_EQ(str_grid_ghost_cells(&g), 2u * (2 * 4 + 3 * 4 + 3 * 2));
  ASSERT_EQ(g.cell_faces.faces_per_cell, 6u);
  std::multiset<std::uint32_t> ghosts_seen;
  for (std::uint32_t c = 0; c < interior; ++c) {
    const str_cell_t& cell = g.cells[c];
    for (std::uint32_t t = 0; t < 6; ++t) {
      const std::int32_t offset = g.cell_faces.face_neighbour_offset[t];
      const str_face_t& f = g.faces[g.cell_faces.face_direction[t]][cell.base_face + g.cell_faces.face_index_offset[t]];
      // The cell is on the side the offset's sign says.
      EXPECT_EQ(offset < 0 ? f.cell_1 : f.cell_0, c);
      const std::uint32_t other = offset < 0 ? f.cell_0 : f.cell_1;
      if (other < interior)
        EXPECT_EQ(static_cast<std::int64_t>(other), static_cast<std::int64_t>(c) + offset);
      else
        ghosts_seen.insert(other);
      // The face is a face of this cell: its centre is the mean of four of
      // the cell's corners, at distance of half a cell from the centre.
      const double d[3] = {f.x[0] - cell.x, f.x[1] - cell.y, f.x[2] - cell.z};
      EXPECT_GT((offset < 0 ? -1.0 : 1.0) * (d[0] * f.n[0] + d[1] * f.n[1] + d[2] * f.n[2]), 0.0);
    }
  }
  // Each ghost closes exactly one face.
  EXPECT_EQ(ghosts_seen.size(), str_grid_ghost_cells(&g));
  EXPECT_EQ(std::set<std::uint32_t>(ghosts_seen.begin(), ghosts_seen.end()).size(), ghosts_seen.size());
  EXPECT_EQ(*ghosts_seen.begin(), interior);
  EXPECT_EQ(*ghosts_seen.rbegin(), g.cells.count - 1);
}

}  // namespace

namespace {

// A mirror image of a block: its index directions form a left-handed frame,
// its face vectors point toward decreasing index, and its unit normals still
// point from cell 0 to cell 1.
TEST(StructuredMetrics, MirrorImagesKeepNormalsFromCellZeroToCellOne)
{
  for (double mirror : {1.0, -1.0}) {
    grid_t m(5, 4, 4, [&](int i, int j, int k) {
      p3d_point_t p = shell(i, j, k);
      p.x *= mirror;
      return p;
    });
    EXPECT_EQ(m.g.handedness, mirror);
    for (int d = 0; d < 3; ++d)
      for (const str_face_t& f : m.g.faces[d].data) {
        if (f.cell_0 == STR_NONE) continue;
        const str_cell_t& a = m.g.cells[f.cell_0];
        const str_cell_t& b = m.g.cells[f.cell_1];
        const double step[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        EXPECT_GT(f.n[0] * step[0] + f.n[1] * step[1] + f.n[2] * step[2], 0.0);
        for (int x = 0; x < 3; ++x) EXPECT_NEAR(f.S[x], mirror * 2.0 * f.area * f.n[x], 1e-14);
      }
  }
}

}  // namespace
