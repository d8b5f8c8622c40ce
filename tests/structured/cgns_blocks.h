#pragma once
// Structured CGNS files for the Plot3D round trips, written and read through
// the CGNS library: blocks of coordinates as zones of one base, optionally
// joined by one-to-one interfaces (which make cgns_to_plot3d write iblank
// values).
#include <string>
#include <vector>

#include "structured/p3d.h"

namespace cgns_blocks {

struct block_t {
  int ni, nj, nk;
  std::vector<p3d_point_t> points;  // i fastest
};

// A block whose coordinates are a smooth, non-affine map of (i, j, k) with
// values of every magnitude (so single precision, text and byte order all
// matter), shifted by `shift`.
block_t make_block(int ni, int nj, int nk, double shift);

// Writes the blocks as zones "Zone1", "Zone2", ... of one 3-D base. With
// `joined`, the high-i face of zone 1 is a one-to-one interface with the
// low-i face of zone 2 (both zones must have the same nj and nk).
void write(const std::string& path, const std::vector<block_t>& blocks, bool joined);

// The coordinates of zone z (from 1) as double, i fastest; empty on failure.
block_t read(const std::string& path, int zone);

}  // namespace cgns_blocks
