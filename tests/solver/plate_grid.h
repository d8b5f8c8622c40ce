#pragma once
// The grid of the whole-run tests of laminar flow along a flat plate: a
// rectangle one cell thick, x in [-runup, length], y in [0, height], whose
// bottom is an inviscid run-up for x < 0 and the plate for x > 0. Cells
// shrink geometrically towards the leading edge (from both sides) and
// towards the bottom, so that the boundary layer is resolved from its
// first millimetres on.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "star_grid.h"

namespace solver_test {

// The bottom patch of the run-up, written after the six sides of the box.
inline constexpr const char* kPlateRunupPatch = "runup";

using plate_layout_t = star_test::plate_layout_t;
using star_test::geometric_points;
using star_test::plate_columns;

// Written by rank 0 in as many parts as there are ranks: "xmin" the inflow,
// "xmax" the outflow, "ymax" the top, "ymin" the plate (x > 0), "runup" the
// bottom ahead of it, "zmin" and "zmax" the two sides.
inline void write_plate_grid(const std::string& prefix, const plate_layout_t& g)
{
  int rank = 0, size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  const std::vector<double> x = plate_columns(g);
  const std::vector<double> y = geometric_points(g.wall_normal_cells, g.height, g.wall_dy);
  const int nx = g.runup_cells + g.plate_cells, ny = g.wall_normal_cells;
  const auto place = [&](const grid_fixture::point_t& p) {
    const auto i = static_cast<std::size_t>(std::lround(p[0] * nx)), j = static_cast<std::size_t>(std::lround(p[1] * ny));
    return grid_fixture::point_t{x[i], y[j], p[2]};
  };
  if (rank == 0) {
    const grid_fixture::mesh_t m =
        grid_fixture::make_box(nx, ny, 1, grid_fixture::shape::hexa, {1.0, 1.0, g.thickness}, place);
    grid_fixture::written_t w = grid_fixture::write_grid(prefix, m, size);
    constexpr std::uint32_t kBottom = 2, kRunup = 6;
    for (auto& b : w.bnd) {
      if (b[4] != kBottom) continue;
      double centre = 0.0;
      for (int k = 0; k < 4; ++k) centre += 0.25 * m.nodes[b[k]][0];
      if (centre < 0.0) b[4] = kRunup;
    }
    EXPECT_TRUE(grid_fixture::write_all(prefix + ".bnd+32", w.bnd));
    std::FILE* names = std::fopen((prefix + ".nam+32").c_str(), "w");
    EXPECT_NE(names, nullptr);
    if (names) {
      for (const char* p : grid_fixture::kPatches) std::fprintf(names, "%s\n", p);
      std::fprintf(names, "%s\n", kPlateRunupPatch);
      EXPECT_EQ(std::fclose(names), 0);
    }
  }
  MPI_Barrier(MPI_COMM_WORLD);
}

}  // namespace solver_test
