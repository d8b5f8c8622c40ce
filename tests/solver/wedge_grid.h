#pragma once
// The wedge grid of the whole-run tests of supersonic flow over a ramp.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <string>

#include "grid_fixture.h"

namespace solver_test {

// A box of nx x ny x 1 hexahedra over [0, 1]^2, one cell (1 / ny) thick,
// whose bottom (ymin) is bent into the wedge y = x tan(angle) while the top
// stays at 1; written by rank 0 in as many parts as there are ranks, with
// the faces named by the box's sides.
inline void write_wedge_grid(const std::string& prefix, int nx, int ny, double angle_degrees)
{
  int rank = 0, size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  const double slope = std::tan(angle_degrees * M_PI / 180.0), dz = 1.0 / ny;
  grid_fixture::mesh_t m = grid_fixture::make_box(nx, ny, 1, grid_fixture::shape::hexa, {1.0, 1.0, dz});
  if (rank == 0) {
    (void)grid_fixture::write_grid(prefix, m, size);
    for (auto& p : m.nodes) p[1] = p[0] * slope + p[1] * (1.0 - p[0] * slope);
    ASSERT_TRUE(grid_fixture::write_all(prefix + ".vrt+32", m.nodes));
  }
  MPI_Barrier(MPI_COMM_WORLD);
}

}  // namespace solver_test
