#pragma once
// The box grid of a benchmark: world rank 0 makes the work folder and writes
// the grid, split for the world's ranks; every rank gets its cell count.
#include <mpi.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "grid/bin_reorder.h"
#include "grid/uns_bin.h"
#include "grid/uns_face.h"
#include "grid_fixture.h"

namespace bench {

// The cell count of the box written under prefix (in folder dir) on every
// rank; 0, after a message from rank 0 naming the program, when it could not
// be written.
//
// Split: the written file order cut into equal ranges (the default), or
// the partition the grid converter gives a user's grid: METIS parts, each a
// contiguous range of cells in locality order. The file order runs x
// fastest, so its ranges are slabs across z, a fraction of a cell layer
// thick on many ranks; METIS parts are compact.
enum class split_e { file_order, metis };

inline std::uint32_t write_box(const char* program, const std::string& dir, const std::string& prefix, int nx, int ny,
                               int nz, const std::array<double, 3>& size = {1.0, 1.0, 1.0},
                               split_e split = split_e::file_order,
                               grid_fixture::shape cells = grid_fixture::shape::hexa)
{
  std::uint32_t ncells = 0;
  if (g_world_rank == 0) {
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    const grid_fixture::written_t w = grid_fixture::write_grid(
        prefix, grid_fixture::make_box(nx, ny, nz, cells, size), g_world_size);
    ncells = w.ncells;
    if (ncells != 0 && split == split_e::metis) {
      // What the converter writes beside the grid: the cell adjacency METIS
      // reads and the identity numbering the partition then reorders.
      std::vector<uns_face_rec_t> faces(w.faces.size());
      for (std::size_t f = 0; f < faces.size(); ++f) {
        for (int k = 0; k < 4; ++k) faces[f].node[k] = w.faces[f].node[k];
        faces[f].cell[0] = w.faces[f].cell[0], faces[f].cell[1] = w.faces[f].cell[1];
      }
      if (!uns_write_adjacency(prefix.c_str(), faces, w.ncells, w.nbnd) ||
          !uns_write_identity_cnv(prefix.c_str(), w.ncells) || !bin_reorder_metis(prefix.c_str(), g_world_size, ""))
        ncells = 0;
    }
  }
  MPI_Bcast(&ncells, 1, MPI_UINT32_T, 0, MPI_COMM_WORLD);
  if (ncells == 0 && g_world_rank == 0) std::fprintf(stderr, "%s: cannot write the grid under %s\n", program, dir.c_str());
  return ncells;
}

}  // namespace bench
