#pragma once
// The box grid of a benchmark: world rank 0 makes the work folder and writes
// the grid, split for the world's ranks; every rank gets its cell count.
#include <mpi.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/parallel.h"
#include "grid_fixture.h"

namespace bench {

// The cell count of the box written under prefix (in folder dir) on every
// rank; 0, after a message from rank 0 naming the program, when it could not
// be written.
inline std::uint32_t write_box(const char* program, const std::string& dir, const std::string& prefix, int nx, int ny,
                               int nz, const std::array<double, 3>& size = {1.0, 1.0, 1.0})
{
  std::uint32_t ncells = 0;
  if (g_world_rank == 0) {
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    ncells = grid_fixture::write_grid(prefix, grid_fixture::make_box(nx, ny, nz, grid_fixture::shape::hexa, size),
                                      g_world_size)
                 .ncells;
  }
  MPI_Bcast(&ncells, 1, MPI_UINT32_T, 0, MPI_COMM_WORLD);
  if (ncells == 0 && g_world_rank == 0) std::fprintf(stderr, "%s: cannot write the grid under %s\n", program, dir.c_str());
  return ncells;
}

}  // namespace bench
