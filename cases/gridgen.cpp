// Writes the STAR-CD grids of the example cases (prefix.vrt, .cel, .bnd):
//
//   kavex_gridgen tube <nx> <ny> <nz> <lx> <ly> <lz> <prefix>
//       a box [0, lx] x [0, ly] x [0, lz] of hexahedra; its ends are named
//       "left" (x = 0) and "right" (x = lx), its four sides "side";
//   kavex_gridgen column <n> <length> <width> <prefix>
//       a solid column [0, length] x [0, width] x [0, width] of n hexahedra
//       along x; x = 0 is "heated", x = length "back", the four sides "side";
//   kavex_gridgen ramp <nx> <ny> <angle [deg]> <length> <height> <prefix>
//       one cell thick (z in [0, height / ny]): the bottom y = x tan(angle)
//       from the leading edge x = 0 is "ramp", x = 0 "inflow", x = length
//       "outflow", y = height "top", the two z planes "side";
//   kavex_gridgen sector <nr> <nphi> <angle [deg]> <spread [deg]> <r0> <length> <thickness> <prefix>
//       the wedge y = x tan(angle) seen from its apex: nr cells along the rays
//       from radius r0 to length (growing geometrically) by nphi cells from
//       the wedge ("wall") to the ray angle + spread ("top"), one cell thick
//       (z in [0, thickness]); the arc at r0 is "inflow", the one at length
//       "outflow", the two z planes "side". A shock from the apex runs along a
//       ray, so that every radius resolves it alike.
//   kavex_gridgen plate <nx runup> <nx plate> <ny> <runup> <length> <height>
//                       <edge dx> <wall dy> <prefix>
//       a flat plate one cell thick (z in [0, wall dy]): x in [-runup, length],
//       the bottom "runup" for x < 0 and "plate" for x > 0, "inflow",
//       "outflow", "top", "side"; cells shrink geometrically to edge dx at the
//       leading edge and to wall dy at the bottom.
//   kavex_gridgen cylinder <n theta> <n r> <radius> <nose height> <end height> <wall dy> <prefix>
//       the half of a cylinder about the z axis that faces a stream along +x,
//       one cell thick (z in [0, wall dy]): n theta columns from -90 to 90
//       degrees off the stagnation line (the point (-radius, 0)) and n r rows
//       from the wall "wall" out to the far boundary "inflow", nose height off
//       the wall on the stagnation line and end height at the two ends
//       "outflow" (the plane x = 0); the rows grow geometrically from wall dy
//       on the stagnation line, every column the same rows scaled to its
//       height; the z planes are "side".
//   kavex_gridgen cylinder.whole <n theta> <n r> <radius> <nose height> <end height>
//                                <back height> <wall dy> <prefix>
//       the whole cylinder, front and back, as one O-grid of n theta columns
//       over the full turn (one centred on the stagnation line, one on the
//       rear axis): the front as above, then the far boundary rising smoothly
//       to back height on the rear axis; it is "inflow" where the stream
//       enters it and "outflow" where it leaves.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "star_grid.h"

namespace {

int usage()
{
  std::fprintf(stderr,
               "usage: kavex_gridgen tube <nx> <ny> <nz> <lx> <ly> <lz> <prefix>\n"
               "       kavex_gridgen column <n> <length> <width> <prefix>\n"
               "       kavex_gridgen ramp <nx> <ny> <angle [deg]> <length> <height> <prefix>\n"
               "       kavex_gridgen sector <nr> <nphi> <angle [deg]> <spread [deg]> <r0> <length> <thickness> "
               "<prefix>\n"
               "       kavex_gridgen plate <nx runup> <nx plate> <ny> <runup> <length> <height> <edge dx> <wall dy> "
               "<prefix>\n"
               "       kavex_gridgen cylinder <n theta> <n r> <radius> <nose height> <end height> <wall dy> <prefix>\n"
               "       kavex_gridgen cylinder.whole <n theta> <n r> <radius> <nose height> <end height> <back height> "
               "<wall dy> <prefix>\n");
  return 2;
}

bool positive_int(const char* text, int* value)
{
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > 100000) return false;
  *value = static_cast<int>(v);
  return true;
}

bool finite_real(const char* text, double* value)
{
  char* end = nullptr;
  *value = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(*value);
}

void rename(star_test::grid_t* grid, const std::map<std::string, std::string>& names)
{
  for (auto& b : grid->boundaries) b.name = names.at(b.name);
}

// 1 when every file of the grid can be created (the writer does not check).
bool writable(const std::string& prefix)
{
  for (const char* suffix : {".vrt", ".cel", ".bnd"}) {
    std::FILE* f = std::fopen((prefix + suffix).c_str(), "w");
    if (!f) return false;
    if (std::fclose(f) != 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) return usage();
  const std::string kind = argv[1];
  star_test::grid_t grid;
  std::string prefix;
  if (kind == "tube" && argc == 9) {
    int n[3];
    double l[3];
    for (int a = 0; a < 3; ++a)
      if (!positive_int(argv[2 + a], &n[a]) || !finite_real(argv[5 + a], &l[a]) || l[a] <= 0) return usage();
    grid = star_test::box(n[0], n[1], n[2], star_test::shape_e::hexa, {l[0], l[1], l[2]});
    rename(&grid, {{"xmin", "left"}, {"xmax", "right"}, {"ymin", "side"}, {"ymax", "side"}, {"zmin", "side"},
                   {"zmax", "side"}});
    prefix = argv[8];
  } else if (kind == "column" && argc == 6) {
    int n = 0;
    double length = 0, width = 0;
    if (!positive_int(argv[2], &n) || !finite_real(argv[3], &length) || !finite_real(argv[4], &width) || length <= 0 ||
        width <= 0)
      return usage();
    grid = star_test::box(n, 1, 1, star_test::shape_e::hexa, {length, width, width});
    rename(&grid, {{"xmin", "heated"}, {"xmax", "back"}, {"ymin", "side"}, {"ymax", "side"}, {"zmin", "side"},
                   {"zmax", "side"}});
    prefix = argv[5];
  } else if (kind == "ramp" && argc == 8) {
    int nx = 0, ny = 0;
    double angle = 0, length = 0, height = 0;
    if (!positive_int(argv[2], &nx) || !positive_int(argv[3], &ny) || !finite_real(argv[4], &angle) ||
        !finite_real(argv[5], &length) || !finite_real(argv[6], &height) || length <= 0 || height <= 0 ||
        angle < 0 || angle >= 45)
      return usage();
    const double slope = std::tan(angle * M_PI / 180.0);
    if (length * slope >= height) return usage();
    const double thickness = height / ny;
    grid = star_test::box(nx, ny, 1, star_test::shape_e::hexa, {length, height, thickness},
                          [&](std::array<double, 3> p) {
                            const double floor = p[0] * slope;
                            return std::array<double, 3>{p[0], floor + p[1] * (height - floor) / height, p[2]};
                          });
    rename(&grid, {{"xmin", "inflow"}, {"xmax", "outflow"}, {"ymin", "ramp"}, {"ymax", "top"}, {"zmin", "side"},
                   {"zmax", "side"}});
    prefix = argv[7];
  } else if (kind == "sector" && argc == 10) {
    int nr = 0, nphi = 0;
    double angle = 0, spread = 0, r0 = 0, length = 0, thickness = 0;
    if (!positive_int(argv[2], &nr) || !positive_int(argv[3], &nphi) || !finite_real(argv[4], &angle) ||
        !finite_real(argv[5], &spread) || !finite_real(argv[6], &r0) || !finite_real(argv[7], &length) ||
        !finite_real(argv[8], &thickness) || angle < 0 || spread <= 0 || angle + spread >= 90 || r0 <= 0 ||
        length <= r0 || thickness <= 0)
      return usage();
    const double deg = M_PI / 180.0;
    grid = star_test::box(nr, nphi, 1, star_test::shape_e::hexa, {1.0, 1.0, thickness},
                          [&](std::array<double, 3> p) {
                            const double r = r0 * std::pow(length / r0, p[0]);
                            const double phi = (angle + spread * p[1]) * deg;
                            return std::array<double, 3>{r * std::cos(phi), r * std::sin(phi), p[2]};
                          });
    rename(&grid, {{"xmin", "inflow"}, {"xmax", "outflow"}, {"ymin", "wall"}, {"ymax", "top"}, {"zmin", "side"},
                   {"zmax", "side"}});
    prefix = argv[9];
  } else if (kind == "plate" && argc == 11) {
    star_test::plate_layout_t g{};
    double* reals[5] = {&g.runup, &g.length, &g.height, &g.leading_edge_dx, &g.wall_dy};
    if (!positive_int(argv[2], &g.runup_cells) || !positive_int(argv[3], &g.plate_cells) ||
        !positive_int(argv[4], &g.wall_normal_cells))
      return usage();
    for (int k = 0; k < 5; ++k)
      if (!finite_real(argv[5 + k], reals[k]) || *reals[k] <= 0) return usage();
    g.thickness = g.wall_dy;
    grid = star_test::plate(g);
    prefix = argv[10];
  } else if (kind == "cylinder" && argc == 9) {
    star_test::cylinder_layout_t g{};
    double* reals[4] = {&g.radius, &g.nose_height, &g.end_height, &g.wall_dy};
    if (!positive_int(argv[2], &g.theta_cells) || !positive_int(argv[3], &g.radial_cells)) return usage();
    for (int k = 0; k < 4; ++k)
      if (!finite_real(argv[4 + k], reals[k]) || *reals[k] <= 0) return usage();
    if (g.wall_dy * g.radial_cells >= g.nose_height) return usage();
    g.thickness = g.wall_dy;
    grid = star_test::cylinder(g);
    prefix = argv[8];
  } else if (kind == "cylinder.whole" && argc == 10) {
    star_test::whole_cylinder_layout_t w{};
    star_test::cylinder_layout_t& g = w.front;
    double* reals[5] = {&g.radius, &g.nose_height, &g.end_height, &w.back_height, &g.wall_dy};
    if (!positive_int(argv[2], &g.theta_cells) || !positive_int(argv[3], &g.radial_cells) || g.theta_cells < 4)
      return usage();
    for (int k = 0; k < 5; ++k)
      if (!finite_real(argv[4 + k], reals[k]) || *reals[k] <= 0) return usage();
    if (g.wall_dy * g.radial_cells >= g.nose_height || w.back_height < g.end_height) return usage();
    g.thickness = g.wall_dy;
    grid = star_test::whole_cylinder(w);
    prefix = argv[9];
  } else {
    return usage();
  }
  if (!writable(prefix)) {
    std::fprintf(stderr, "kavex_gridgen: cannot write %s.vrt, .cel, .bnd\n", prefix.c_str());
    return 1;
  }
  star_test::write(grid, prefix);
  return 0;
}
