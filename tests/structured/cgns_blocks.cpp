/*
 * Generates blocks of grid points, stores them as structured CGNS zones and loads a zone back for
 * comparison. Points keep one order throughout, i fastest, which is also how CGNS lays out a
 * structured array, so nothing is reordered on the way out or in. A file that can't be opened
 * makes the writer return quietly and the reader hand back a block without points.
 */
#include "cgns_blocks.h"

#include <cgnslib.h>

#include <cmath>
#include <cstdio>

namespace cgns_blocks {

block_t make_block(int ni, int nj, int nk, double shift)
{
  block_t b{ni, nj, nk, {}};
  for (int k = 0; k < nk; ++k)
    for (int j = 0; j < nj; ++j)
      for (int i = 0; i < ni; ++i) {
        const double x = shift + 1.25 * i + 0.1 * std::sin(0.7 * j + 0.3 * k);
        const double y = 0.37 * j * (1.0 + 0.05 * i) + 1.0e3 * shift;
        // The 1/3 has no exact binary or decimal form, so a pass through single precision or short
        // text shows up even at i = j = k = 0.
        const double z = -2.5e-2 * k + 0.013 * i * j + 1.0 / 3.0;
        b.points.push_back({x, y, z});
      }
  return b;
}

void write(const std::string& path, const std::vector<block_t>& blocks, bool joined)
{
  int fn = 0, base = 0;
  if (cg_open(path.c_str(), CG_MODE_WRITE, &fn) != CG_OK) return;
  cg_base_write(fn, "Base", 3, 3, &base);
  for (std::size_t z = 0; z < blocks.size(); ++z) {
    const block_t& b = blocks[z];
    // Vertices, then cells, then boundary vertices, which are zero for a structured zone: 5 x 4 x
    // 3 points give 5 4 3, 4 3 2, 0 0 0.
    cgsize_t size[9] = {b.ni, b.nj, b.nk, b.ni - 1, b.nj - 1, b.nk - 1, 0, 0, 0};
    const std::string name = "Zone" + std::to_string(z + 1);
    int zone = 0, coord = 0;
    cg_zone_write(fn, base, name.c_str(), size, CGNS_ENUMV(Structured), &zone);
    std::vector<double> c[3];
    for (const p3d_point_t& p : b.points) {
      c[0].push_back(p.x);
      c[1].push_back(p.y);
      c[2].push_back(p.z);
    }
    const char* names[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
    for (int a = 0; a < 3; ++a) cg_coord_write(fn, base, zone, CGNS_ENUMV(RealDouble), names[a], c[a].data(), &coord);
  }
  if (joined && blocks.size() >= 2) {
    const block_t& a = blocks[0];
    // Ranges are 1-based, inclusive vertex corners: for 5 x 4 x 3 points, (5,1,1) to (5,4,3) meets
    // (1,1,1) to (1,4,3).
    cgsize_t range_a[6] = {a.ni, 1, 1, a.ni, a.nj, a.nk};
    cgsize_t range_b[6] = {1, 1, 1, 1, a.nj, a.nk};
    int transform[3] = {1, 2, 3}, index = 0;
    cg_1to1_write(fn, base, 1, "zone1_zone2", "Zone2", range_a, range_b, transform, &index);
    // The zone's own range comes first, hence the swap.
    cg_1to1_write(fn, base, 2, "zone2_zone1", "Zone1", range_b, range_a, transform, &index);
  }
  cg_close(fn);
}

block_t read(const std::string& path, int zone)
{
  block_t b{0, 0, 0, {}};
  int fn = 0;
  if (cg_open(path.c_str(), CG_MODE_READ, &fn) != CG_OK) return b;
  char name[33];
  cgsize_t size[9];
  if (cg_zone_read(fn, 1, zone, name, size) == CG_OK) {
    b.ni = static_cast<int>(size[0]), b.nj = static_cast<int>(size[1]), b.nk = static_cast<int>(size[2]);
    const cgsize_t n = size[0] * size[1] * size[2];
    cgsize_t lo[3] = {1, 1, 1}, hi[3] = {size[0], size[1], size[2]};
    std::vector<double> c[3];
    const char* names[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
    bool ok = true;
    for (int a = 0; a < 3; ++a) {
      c[a].resize(static_cast<std::size_t>(n));
      // Asking for RealDouble has the library convert coordinates stored in single precision.
      ok = ok && cg_coord_read(fn, 1, zone, names[a], CGNS_ENUMV(RealDouble), lo, hi, c[a].data()) == CG_OK;
    }
    if (ok)
      for (cgsize_t p = 0; p < n; ++p) b.points.push_back({c[0][p], c[1][p], c[2][p]});
  }
  cg_close(fn);
  return b;
}

}  // namespace cgns_blocks
