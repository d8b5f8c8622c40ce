#include "cgns_grid.h"

#include <cgnslib.h>

#include <map>
#include <stdexcept>

namespace cgns_test {

namespace {

void check(int status)
{
  if (status != 0) throw std::runtime_error(cg_get_error());
}

struct cgns_cell_t {
  CGNS_ENUMT(ElementType_t) type;
  std::vector<cgsize_t> nodes;
};

cgns_cell_t to_cgns(const std::array<long, 8>& c)
{
  int runs = 1;
  for (int i = 0; i < 7; ++i) runs += c[i] != c[i + 1];
  switch (runs) {
    case 8: return {CGNS_ENUMV(HEXA_8), {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]}};
    case 6: return {CGNS_ENUMV(PENTA_6), {c[0], c[1], c[2], c[4], c[5], c[6]}};
    case 5: return {CGNS_ENUMV(PYRA_5), {c[0], c[1], c[2], c[3], c[4]}};
    case 4: return {CGNS_ENUMV(TETRA_4), {c[0], c[1], c[2], c[4]}};
  }
  throw std::runtime_error("unknown shape");
}

void write_zone(int fn, int base, const star_test::grid_t& g, int number, const options_t& o)
{
  std::vector<cgns_cell_t> cells;
  for (const auto& c : g.cells) cells.push_back(to_cgns(c));
  cgsize_t size[3] = {static_cast<cgsize_t>(g.vertices.size()), static_cast<cgsize_t>(g.cells.size()), 0};
  int zone = 0;
  check(cg_zone_write(fn, base, ("Zone" + std::to_string(number)).c_str(), size, CGNS_ENUMV(Unstructured), &zone));
  const char* names[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
  for (int a = 0; a < (o.two_coordinates ? 2 : 3); ++a) {
    int c = 0;
    if (o.single_precision) {
      std::vector<float> x;
      for (const auto& v : g.vertices) x.push_back(static_cast<float>(v[a]));
      check(cg_coord_write(fn, base, zone, CGNS_ENUMV(RealSingle), names[a], x.data(), &c));
    } else {
      std::vector<double> x;
      for (const auto& v : g.vertices) x.push_back(v[a]);
      check(cg_coord_write(fn, base, zone, CGNS_ENUMV(RealDouble), names[a], x.data(), &c));
    }
  }
  cgsize_t next = 1;
  int s = 0;
  if (o.mixed) {
    std::vector<cgsize_t> conn, offsets{0};
    for (const auto& c : cells) {
      conn.push_back(c.type);
      conn.insert(conn.end(), c.nodes.begin(), c.nodes.end());
      offsets.push_back(cgsize_t(conn.size()));
    }
    check(cg_poly_section_write(fn, base, zone, "Cells", CGNS_ENUMV(MIXED), 1, cgsize_t(cells.size()), 0, conn.data(),
                                offsets.data(), &s));
    next += cgsize_t(cells.size());
  } else {
    std::map<int, std::vector<cgsize_t>> by_type;
    std::vector<int> order;
    for (const auto& c : cells) {
      if (!by_type.count(c.type)) order.push_back(c.type);
      auto& v = by_type[c.type];
      v.insert(v.end(), c.nodes.begin(), c.nodes.end());
    }
    for (int t : order) {
      const auto& v = by_type[t];
      int npe = 0;
      cg_npe(static_cast<CGNS_ENUMT(ElementType_t)>(t), &npe);
      const cgsize_t n = cgsize_t(v.size()) / npe;
      check(cg_section_write(fn, base, zone, ("Cells" + std::to_string(t)).c_str(),
                             static_cast<CGNS_ENUMT(ElementType_t)>(t), next, next + n - 1, 0, v.data(), &s));
      next += n;
    }
  }
  // Boundary faces grouped by patch name and shape, in order of first use.
  std::vector<std::pair<std::string, bool>> groups;
  std::map<std::pair<std::string, bool>, std::vector<cgsize_t>> faces;
  std::size_t count = g.boundaries.size() - (o.drop_last_boundary ? 1 : 0);
  for (std::size_t k = 0; k < count; ++k) {
    const auto& b = g.boundaries[k];
    const bool tri = b.vertex[2] == b.vertex[3];
    const auto key = std::make_pair(b.name, tri);
    if (!faces.count(key)) groups.push_back(key);
    auto& v = faces[key];
    for (int i = 0; i < (tri ? 3 : 4); ++i) v.push_back(b.vertex[i]);
  }
  for (const auto& key : groups) {
    const auto& v = faces[key];
    const cgsize_t n = cgsize_t(v.size()) / (key.second ? 3 : 4);
    check(cg_section_write(fn, base, zone, (key.first + (key.second ? "-tri" : "-quad")).c_str(),
                           key.second ? CGNS_ENUMV(TRI_3) : CGNS_ENUMV(QUAD_4), next, next + n - 1, 0, v.data(), &s));
    int bc = 0;
    if (o.point_list) {
      std::vector<cgsize_t> list;
      for (cgsize_t e = next; e < next + n; ++e) list.push_back(e);
      check(cg_boco_write(fn, base, zone, key.first.c_str(), CGNS_ENUMV(BCWall), CGNS_ENUMV(PointList), n, list.data(),
                          &bc));
      check(cg_boco_gridlocation_write(fn, base, zone, bc, CGNS_ENUMV(FaceCenter)));
    } else {
      const cgsize_t range[2] = {next, next + n - 1};
      check(cg_boco_write(fn, base, zone, key.first.c_str(), CGNS_ENUMV(BCWall),
                          o.element_range ? CGNS_ENUMV(ElementRange) : CGNS_ENUMV(PointRange), 2, range, &bc));
      if (!o.element_range)
        check(cg_boco_gridlocation_write(fn, base, zone, bc,
                                         o.vertex_location ? CGNS_ENUMV(Vertex) : CGNS_ENUMV(FaceCenter)));
    }
    next += n;
  }
}

}  // namespace

void write(const std::vector<star_test::grid_t>& zones, const std::string& path, const options_t& o)
{
  int fn = 0, base = 0;
  check(cg_open(path.c_str(), CG_MODE_WRITE, &fn));
  check(cg_base_write(fn, o.base.c_str(), 3, 3, &base));
  int number = 0;
  for (const auto& g : zones) write_zone(fn, base, g, ++number, o);
  check(cg_close(fn));
}

void write_structured(const std::string& path)
{
  int fn = 0, base = 0, zone = 0, c = 0;
  check(cg_open(path.c_str(), CG_MODE_WRITE, &fn));
  check(cg_base_write(fn, "Base", 3, 3, &base));
  cgsize_t size[9] = {2, 2, 2, 1, 1, 1, 0, 0, 0};
  check(cg_zone_write(fn, base, "Block", size, CGNS_ENUMV(Structured), &zone));
  double x[8] = {0, 1, 0, 1, 0, 1, 0, 1};
  for (const char* n : {"CoordinateX", "CoordinateY", "CoordinateZ"})
    check(cg_coord_write(fn, base, zone, CGNS_ENUMV(RealDouble), n, x, &c));
  check(cg_close(fn));
}

}  // namespace cgns_test
