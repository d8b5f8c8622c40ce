// Cell gradients on read zones, on 1, 2 and 4 ranks: exactness on linear
// fields per method and cell shape, zero for a uniform field, the inactive
// axis of a one-cell-thick grid, second order on uniform grids and at least
// first order on mapped ones, the missing-stencil fallback, and the
// face-sum divergence of an exact gradient.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "recon_env.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

using point_t = grid_fixture::point_t;

// A linear field per variable and its gradient.
constexpr double kOffset[recon::kN] = {1.0, -2.0, 0.5, 3.0, 0.0};
constexpr double kSlope[recon::kN][3] = {
    {1.0, 2.0, 3.0}, {-0.5, 0.25, 4.0}, {2.0, -1.0, 0.0}, {0.0, 0.0, 1.5}, {7.0, 3.0, -2.0}};

void linear(const double* x, double* q)
{
  for (std::uint32_t k = 0; k < recon::kN; ++k)
    q[k] = kOffset[k] + kSlope[k][0] * x[0] + kSlope[k][1] * x[1] + kSlope[k][2] * x[2];
}

// A smooth field and its gradient.
void smooth(const double* x, double* q)
{
  for (std::uint32_t k = 0; k < recon::kN; ++k)
    q[k] = std::sin(2.0 * x[0] + x[1] + 0.1 * k) + std::cos(x[0] - 1.5 * x[2]) + 0.5 * x[1] * x[1];
}
void smooth_gradient(const double* x, std::uint32_t k, double* g)
{
  const double s = std::cos(2.0 * x[0] + x[1] + 0.1 * k), c = std::sin(x[0] - 1.5 * x[2]);
  g[0] = 2.0 * s - c;
  g[1] = s + x[1];
  g[2] = 1.5 * c;
}

// A smooth map that skews the lattice and bends its lines.
point_t skewed(const point_t& p)
{
  return {p[0] + 0.25 * p[1] + 0.05 * std::sin(3.0 * p[2]), p[1] + 0.2 * p[2] + 0.07 * std::cos(2.0 * p[0]),
          p[2] + 0.1 * p[0] + 0.04 * std::sin(2.0 * p[1])};
}

const char* shape_name(shape s)
{
  switch (s) {
    case shape::hexa:
      return "hexa";
    case shape::prism:
      return "prism";
    case shape::tetra:
      return "tetra";
    default:
      return "pyramid";
  }
}

class Gradients : public recon::ReconEnv {
 protected:
  // Largest error of a gradient component of the own cells against the
  // exact one, over the ranks.
  template <typename Exact>
  double error(Exact exact, bool interior_only = false)
  {
    double worst = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
        if (interior_only && recon::touches_boundary(zone, c)) continue;
        for (std::uint32_t k = 0; k < recon::kN; ++k) {
          double e[3];
          exact(g.of(c), k, e);
          for (std::uint32_t d = 0; d < 3; ++d)
            worst = std::max(worst, std::fabs(recon::gradient(zone, k, d, c) - e[d]));
        }
      }
    }
    double all = 0.0;
    MPI_Allreduce(&worst, &all, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return all;
  }
};

void linear_gradient(const double*, std::uint32_t k, double* e)
{
  for (int d = 0; d < 3; ++d) e[d] = kSlope[k][d];
}

// Exactness on linear fields: each case a method, a cell shape and a grid
// (skewed, or uniform where the method needs it), over every own cell,
// interior and boundary (ghosts at the mirrored centroids).
TEST_F(Gradients, LinearFieldsAreExact)
{
  struct case_t {
    std::int32_t method;
    shape kind;
    bool skew;
  };
  const case_t cases[] = {
      {GRADIENT_LEAST_SQUARE_1, shape::hexa, true},
      {GRADIENT_LEAST_SQUARE_1_5, shape::hexa, true},
      {GRADIENT_LEAST_SQUARE_2, shape::hexa, true},
      {GRADIENT_LEAST_SQUARE_1, shape::prism, true},
      {GRADIENT_LEAST_SQUARE_1_5, shape::prism, true},
      {GRADIENT_LEAST_SQUARE_2, shape::prism, true},
      {GRADIENT_LEAST_SQUARE_1, shape::tetra, true},
      {GRADIENT_LEAST_SQUARE_1_5, shape::tetra, true},
      {GRADIENT_LEAST_SQUARE_2, shape::tetra, true},
      {GRADIENT_LEAST_SQUARE_1, shape::pyramid, true},
      {GRADIENT_LEAST_SQUARE_1_5, shape::pyramid, true},
      {GRADIENT_LEAST_SQUARE_2, shape::pyramid, true},
      {GRADIENT_GREEN_GAUSS_NODE, shape::tetra, true},
      {GRADIENT_GREEN_GAUSS_NODE, shape::hexa, false},
      {GRADIENT_GREEN_GAUSS_CELL, shape::hexa, false},
      {GRADIENT_GREEN_GAUSS_CELL + GRADIENT_METHODS, shape::hexa, false},
      {GRADIENT_LEAST_SQUARE_2 + GRADIENT_METHODS, shape::prism, true},
  };
  for (const case_t& t : cases) {
    SCOPED_TRACE(testing::Message() << "method " << t.method << ", " << shape_name(t.kind)
                                    << (t.skew ? ", skewed" : ", uniform"));
    load(grid_fixture::make_box(2 * g_world_size, 3, 3, t.kind, {1.0, 0.8, 1.2}, t.skew ? skewed : nullptr));
    fill(linear);
    run(t.method);
    EXPECT_LT(error(linear_gradient), 1e-10);
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      EXPECT_EQ(sys_uns_gradient_least_square_fallbacks(zone_zone(z), t.method % GRADIENT_METHODS), 0u);
  }
}

// A uniform field: exactly zero by least squares, zero to the closure of the
// face areas by Green-Gauss.
TEST_F(Gradients, UniformFieldGivesZero)
{
  load(grid_fixture::make_box(2 * g_world_size, 3, 3, shape::prism, {1, 1, 1}, skewed));
  fill([](const double*, double* q) {
    for (std::uint32_t k = 0; k < recon::kN; ++k) q[k] = 101325.0 * (k + 1);
  });
  const auto zero = [](const double*, std::uint32_t, double* e) { e[0] = e[1] = e[2] = 0.0; };
  for (std::int32_t m = 0; m < GRADIENT_METHODS; ++m) {
    SCOPED_TRACE(m);
    run(m);
    if (m >= GRADIENT_LEAST_SQUARE_1 && m <= GRADIENT_LEAST_SQUARE_2)
      EXPECT_EQ(error(zero), 0.0);
    else
      EXPECT_LT(error(zero), 1e-7);
  }
}

// A one-cell-thick grid with z switched off: the least-squares matrix is
// invertible (the front and back ghosts span z), the in-plane components are
// exact, and the z component is exactly 0, also where the values along z are
// not finite.
TEST_F(Gradients, OneCellThickGridMasksTheInactiveAxis)
{
  load(grid_fixture::make_box(3 * g_world_size, 4, 1, shape::prism, {1.0, 1.0, 0.05}, nullptr));
  g_axis_active.axis[2] = 0;
  fill(linear);
  const auto in_plane = [](const double*, std::uint32_t k, double* e) {
    e[0] = kSlope[k][0], e[1] = kSlope[k][1], e[2] = 0.0;
  };
  for (std::int32_t m = 0; m < GRADIENT_METHODS; ++m) {
    SCOPED_TRACE(m);
    run(m);
    if (m != GRADIENT_GREEN_GAUSS_CELL) {
      EXPECT_LT(error(in_plane), 1e-10);
    }
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      EXPECT_EQ(sys_uns_gradient_least_square_fallbacks(zone_zone(z), m), 0u);
  }
  // Infinite values in every ghost cell: whatever the other components
  // become, the inactive one stays exactly 0.
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    for (std::uint32_t c = zone->grid.uns.build.idx_last_neig; c < zone->ncells; ++c)
      zone->stack.cell[recon::kValues[0]][c] = std::numeric_limits<double>::infinity();
  }
  for (std::int32_t m = GRADIENT_GREEN_GAUSS_CELL; m <= GRADIENT_LEAST_SQUARE_2; ++m) {
    run(m);
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      for (std::uint32_t c = 0; c < zone_interior_cells(zone_zone(z)); ++c)
        ASSERT_EQ(recon::gradient(zone_zone(z), 0, 2, c), 0.0) << "method " << m << " cell " << c;
  }
  g_axis_active.axis[2] = 1;
}

// Errors of a smooth field on two grids, one twice as fine.
struct order_case_t {
  std::int32_t method;
  bool mapped;
  double min_ratio;
};

TEST_F(Gradients, SecondOrderOnUniformGridsFirstOnMappedOnes)
{
  const order_case_t cases[] = {
      {GRADIENT_GREEN_GAUSS_CELL, false, 2.8}, {GRADIENT_GREEN_GAUSS_NODE, false, 2.8},
      {GRADIENT_LEAST_SQUARE_1, false, 2.8},   {GRADIENT_LEAST_SQUARE_1_5, false, 2.8},
      {GRADIENT_LEAST_SQUARE_2, false, 2.8},   {GRADIENT_LEAST_SQUARE_1, true, 1.7},
      {GRADIENT_LEAST_SQUARE_1_5, true, 1.7},  {GRADIENT_LEAST_SQUARE_2, true, 1.7},
  };
  const auto exact = [](const double* x, std::uint32_t k, double* e) { smooth_gradient(x, k, e); };
  for (const order_case_t& t : cases) {
    SCOPED_TRACE(testing::Message() << "method " << t.method << (t.mapped ? ", mapped" : ", uniform"));
    double err[2];
    for (int level = 0; level < 2; ++level) {
      const int n = 6 << level;
      load(grid_fixture::make_box(n * g_world_size, n, n, shape::hexa, {1.0 * g_world_size, 1.0, 1.0},
                                  t.mapped ? skewed : nullptr));
      fill(smooth);
      run(t.method);
      err[level] = error(exact, true);
    }
    EXPECT_GT(err[0] / err[1], t.min_ratio) << err[0] << " " << err[1];
  }
}

// Without stencils (no least-squares method when the grid was read) every
// cell falls back to Green-Gauss by cells, with the same result.
TEST_F(Gradients, MissingStencilFallsBackToGreenGaussByCells)
{
  load(grid_fixture::make_box(2 * g_world_size, 3, 3, shape::tetra, {1, 1, 1}, skewed), false);
  fill(smooth);
  run(GRADIENT_GREEN_GAUSS_CELL);
  std::vector<double> reference;
  for (std::uint32_t z = 0; z < zone_count(); ++z)
    for (std::uint32_t c = 0; c < zone_interior_cells(zone_zone(z)); ++c)
      for (std::uint32_t k = 0; k < recon::kN; ++k)
        for (std::uint32_t d = 0; d < 3; ++d) reference.push_back(recon::gradient(zone_zone(z), k, d, c));
  run(GRADIENT_LEAST_SQUARE_1_5);
  std::size_t i = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    EXPECT_EQ(sys_uns_gradient_least_square_fallbacks(zone_zone(z), GRADIENT_LEAST_SQUARE_1_5), zone_zone(z)->ncells);
    for (std::uint32_t c = 0; c < zone_interior_cells(zone_zone(z)); ++c)
      for (std::uint32_t k = 0; k < recon::kN; ++k)
        for (std::uint32_t d = 0; d < 3; ++d) ASSERT_EQ(recon::gradient(zone_zone(z), k, d, c), reference[i++]);
  }
}

// A stencil whose neighbours all lie in one plane through the cell is
// singular: the set-up reports it, naming the cell, and the cell takes
// Green-Gauss by cells (which reads no centroid), the others least squares.
TEST_F(Gradients, SingularStencilFallsBackToGreenGaussByCells)
{
  load(grid_fixture::make_box(2 * g_world_size, 3, 3, shape::tetra, {1, 1, 1}, skewed));
  fill(smooth);
  zone_t* zone = zone_zone(0);
  const std::uint32_t c = 0;
  const uns_cell_t& cell = zone->grid.uns.cell.data[c];
  const double zc = zone->stack.cell[ZONE_CELL_Z][c];
  for (std::uint32_t i = 0; i < cell.cell_cell_count; ++i)
    zone->stack.cell[ZONE_CELL_Z][zone->grid.uns.cell_cell.data[cell.cell_cell_first + i]] = zc;
  run(GRADIENT_GREEN_GAUSS_CELL);
  double reference[recon::kN][3];
  for (std::uint32_t k = 0; k < recon::kN; ++k)
    for (std::uint32_t d = 0; d < 3; ++d) reference[k][d] = recon::gradient(zone, k, d, c);
  testing::internal::CaptureStderr();
  run(GRADIENT_LEAST_SQUARE_1);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_GE(sys_uns_gradient_least_square_fallbacks(zone, GRADIENT_LEAST_SQUARE_1), 1u);
  EXPECT_LT(sys_uns_gradient_least_square_fallbacks(zone, GRADIENT_LEAST_SQUARE_1), zone_interior_cells(zone) / 2);
  EXPECT_NE(report.find("a singular stencil"), std::string::npos) << report;
  EXPECT_NE(report.find("the first cell 0 "), std::string::npos) << report;
  for (std::uint32_t k = 0; k < recon::kN; ++k)
    for (std::uint32_t d = 0; d < 3; ++d) EXPECT_EQ(recon::gradient(zone, k, d, c), reference[k][d]);
}

// The least-squares kernels refuse to run before their set-up.
TEST_F(Gradients, LeastSquaresBeforeSetUpFails)
{
  load(grid_fixture::make_box(g_world_size, 2, 2, shape::hexa));
  zone_worker_t w = recon::worker_of(zone_zone(0), &sys);
  EXPECT_EQ(sys_uns_gradient_least_square_2(&w, recon::own_cells(zone_zone(0)), recon::gradient_list()), 0);
  EXPECT_EQ(sys_uns_gradient_least_square_2(&w, recon::own_cells(zone_zone(0)), recon::gradient_list(0)), 1);
}

// The divergence of the stored exact gradient of u = x^2 (and of a field
// whose z components are not finite on a grid without z) is 2.
TEST_F(Gradients, DivergenceOfTheGradientOfXSquaredIsTwo)
{
  for (int two_d = 0; two_d < 2; ++two_d) {
    SCOPED_TRACE(two_d);
    load(grid_fixture::make_box(3 * g_world_size, 3, two_d ? 1 : 3, shape::hexa, {1.0, 0.7, two_d ? 0.1 : 1.3}));
    g_axis_active.axis[2] = two_d ? 0 : 1;
    const std::uint32_t fields[2][3] = {{recon::kGradients[0], recon::kGradients[0] + 1, recon::kGradients[0] + 2},
                                        {recon::kGradients[1], recon::kGradients[1] + 1, recon::kGradients[1] + 2}};
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        const double* x = g.of(c);
        zone->stack.cell[fields[0][0]][c] = 2.0 * x[0];
        zone->stack.cell[fields[0][1]][c] = 0.0;
        zone->stack.cell[fields[0][2]][c] = two_d ? std::nan("") : 0.0;
        zone->stack.cell[fields[1][0]][c] = x[1];  // divergence 0 + 1 + 0
        zone->stack.cell[fields[1][1]][c] = x[1];
        zone->stack.cell[fields[1][2]][c] = two_d ? std::numeric_limits<double>::infinity() : x[0];
      }
      zone_worker_t w = recon::worker_of(zone, &sys);
      EXPECT_EQ(sys_uns_divergence_green_gauss(&w, 0, 0, fields, nullptr), 1);
      for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
        double div[2] = {-1.0, -1.0};
        ASSERT_EQ(sys_uns_divergence_green_gauss(&w, c, 2, fields, div), 1);
        EXPECT_NEAR(div[0], 2.0, 1e-10) << c;
        EXPECT_NEAR(div[1], 1.0, 1e-10) << c;
      }
    }
    g_axis_active.axis[2] = 1;
  }
}

}  // namespace
