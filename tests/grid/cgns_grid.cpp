/*
 * Turns in-memory test grids into CGNS files, with options that vary how the same grid is stored.
 * Each grid becomes one unstructured zone: its cells are reduced to CGNS shapes, its boundary
 * faces are grouped by patch and shape, and both are written as element sections with boundary
 * conditions that refer to element numbers. Those numbers are fixed before anything is written, so
 * sections must be written in the order in which they were numbered. The deprecated range form is
 * made by reopening the finished file and editing its nodes. Library errors surface as exceptions.
 */
#include "cgns_grid.h"

#include <cgns_io.h>
#include <cgnslib.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace cgns_test {

namespace {

// CGNS calls return 0 on success. The text comes from the library's record of its last error, so
// it must be read before another call is made.
void check(int status)
{
  if (status != 0) throw std::runtime_error(cg_get_error());
}

// A cell in CGNS form. Vertex numbers pass to the file unchanged, so the grid must already count
// them from 1.
struct cgns_cell_t {
  CGNS_ENUMT(ElementType_t) type;
  std::vector<cgsize_t> nodes;
};

// Cells come as eight slots, with vertices repeated in neighbouring slots for the simpler shapes.
// The number of runs of equal neighbours tells the shape.
cgns_cell_t to_cgns(const std::array<long, 8>& c)
{
  int runs = 1;
  // A prism a b c c d e f f has 6 runs, a pyramid a b c d e e e e has 5, and a tetrahedron a b c c
  // d d d d has 4.
  for (int i = 0; i < 7; ++i) runs += c[i] != c[i + 1];
  auto pick = [&c](std::initializer_list<int> slots) {
    std::vector<cgsize_t> nodes;
    for (int s : slots) nodes.push_back(static_cast<cgsize_t>(c[s]));
    return nodes;
  };
  switch (runs) {
    case 8: return {CGNS_ENUMV(HEXA_8), pick({0, 1, 2, 3, 4, 5, 6, 7})};
    case 6: return {CGNS_ENUMV(PENTA_6), pick({0, 1, 2, 4, 5, 6})};
    case 5: return {CGNS_ENUMV(PYRA_5), pick({0, 1, 2, 3, 4})};
    case 4: return {CGNS_ENUMV(TETRA_4), pick({0, 1, 2, 4})};
  }
  // Reached for 7 runs or fewer than 4, which match none of the four shapes.
  throw std::runtime_error("unknown shape");
}

// Faces of the CGNS element types, in the standard's order (positions in
// the parent data count from 1).
const std::vector<std::vector<int>>& cgns_faces(CGNS_ENUMT(ElementType_t) t)
{
  // Entries are zero-based places in the cell's node list. The order of the faces matters, since
  // parent_of writes a face's place in this list to the file; the order within a face does not, as
  // it compares sets.
  static const std::vector<std::vector<int>> hexa = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5},
                                                     {2, 3, 7, 6}, {0, 4, 7, 3}, {4, 5, 6, 7}};
  static const std::vector<std::vector<int>> penta = {{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}, {0, 2, 1}, {3, 4, 5}};
  static const std::vector<std::vector<int>> pyra = {{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
  static const std::vector<std::vector<int>> tetra = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
  switch (t) {
    case CGNS_ENUMV(HEXA_8): return hexa;
    case CGNS_ENUMV(PENTA_6): return penta;
    case CGNS_ENUMV(PYRA_5): return pyra;
    // Stands for TETRA_4, the one type left that to_cgns can return.
    default: return tetra;
  }
}

// Faces that share one section. A patch with both triangles and quads gets two groups, because
// TRI_3 and QUAD_4 sections each hold a single element type.
struct group_t {
  std::string name;
  bool tri;
  std::vector<cgsize_t> nodes;  // 3 or 4 per face
};

// Attaches a boundary condition to the elements first to last, both included. The numbers are
// those of the zone's elements, so they must match the section already written.
void write_bc(int fn, int base, int zone, const std::string& name, cgsize_t first, cgsize_t last, const options_t& o)
{
  int bc = 0;
  if (o.point_list) {
    std::vector<cgsize_t> list;
    for (cgsize_t e = first; e <= last; ++e) list.push_back(e);
    check(cg_boco_write(fn, base, zone, name.c_str(), CGNS_ENUMV(BCWall), CGNS_ENUMV(PointList),
                        cgsize_t(list.size()), list.data(), &bc));
    // A point list is marked as face-centred whatever vertex_location says; that option affects
    // the range form below.
    check(cg_boco_gridlocation_write(fn, base, zone, bc, CGNS_ENUMV(FaceCenter)));
    return;
  }
  const cgsize_t range[2] = {first, last};
  // Either range form stores two numbers, the first and last element. An element range gets no
  // grid location, since its name already says what the numbers refer to.
  check(cg_boco_write(fn, base, zone, name.c_str(), CGNS_ENUMV(BCWall),
                      o.element_range ? CGNS_ENUMV(ElementRange) : CGNS_ENUMV(PointRange), 2, range, &bc));
  if (!o.element_range)
    check(cg_boco_gridlocation_write(fn, base, zone, bc, o.vertex_location ? CGNS_ENUMV(Vertex) : CGNS_ENUMV(FaceCenter)));
}

void write_zone(int fn, int base, const star_test::grid_t& g, const std::string& zone_name, const options_t& o)
{
  std::vector<cgns_cell_t> cells;
  for (const auto& c : g.cells) cells.push_back(to_cgns(c));
  // For an unstructured zone: vertices, cells, and boundary vertices, where 0 means that the
  // vertices are not sorted.
  cgsize_t size[3] = {static_cast<cgsize_t>(g.vertices.size()), static_cast<cgsize_t>(g.cells.size()), 0};
  int zone = 0;
  check(cg_zone_write(fn, base, zone_name.c_str(), size, CGNS_ENUMV(Unstructured), &zone));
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
  // Boundary faces grouped by patch name and shape, in order of first use.
  std::vector<group_t> groups;
  // The count is unsigned, so drop_last_boundary requires a grid with at least one boundary face.
  const std::size_t count = g.boundaries.size() - (o.drop_last_boundary ? 1 : 0);
  for (std::size_t k = 0; k < count; ++k) {
    const auto& b = g.boundaries[k];
    // A triangle is stored as a quad whose last vertex is repeated, so its first three vertices
    // are enough.
    const bool tri = b.vertex[2] == b.vertex[3];
    auto it = std::find_if(groups.begin(), groups.end(), [&](const group_t& x) { return x.name == b.name && x.tri == tri; });
    if (it == groups.end()) it = groups.insert(groups.end(), group_t{b.name, tri, {}});
    for (int i = 0; i < (tri ? 3 : 4); ++i) it->nodes.push_back(b.vertex[i]);
  }
  // The face total is needed before the first section is written, because with faces_first the
  // cell numbers begin after it.
  std::size_t nfaces = 0;
  for (const auto& gr : groups) nfaces += gr.nodes.size() / (gr.tri ? 3 : 4);
  // Element numbers: cells, then faces, or the other way round.
  cgsize_t next_cell = o.faces_first ? cgsize_t(nfaces) + 1 : 1;
  // With 10 cells and 4 faces, cells get 1 to 10 and faces 11 to 14; with faces_first, faces get 1
  // to 4 and cells 5 to 14.
  cgsize_t next_face = o.faces_first ? 1 : cgsize_t(cells.size()) + 1;
  int s = 0;
  // Cells grouped by type, in order of first use, and numbered.
  std::map<int, std::vector<cgsize_t>> by_type;
  // Keeps the order of first use, which the map would lose by sorting on the type number.
  std::vector<int> types;
  for (const auto& c : cells) {
    if (!by_type.count(c.type)) types.push_back(c.type);
    auto& v = by_type[c.type];
    v.insert(v.end(), c.nodes.begin(), c.nodes.end());
  }
  std::vector<std::pair<cgns_cell_t, cgsize_t>> numbered;  // every cell and its element number
  // Counts on a copy, so next_cell still holds the first cell number when write_cells runs. The
  // order by type matches the per-type sections written there.
  for (cgsize_t next = next_cell; int t : types) {
    const auto type = static_cast<CGNS_ENUMT(ElementType_t)>(t);
    int npe = 0;
    cg_npe(type, &npe);
    const auto& v = by_type[t];
    for (std::size_t e = 0; e < v.size() / npe; ++e)
      numbered.push_back({{type, std::vector<cgsize_t>(v.begin() + e * npe, v.begin() + (e + 1) * npe)}, next++});
  }
  auto write_cells = [&] {
    if (o.mixed) {
      // A mixed section puts the type before the nodes of each cell, and offsets has one entry
      // more than there are cells. A hexahedron followed by a tetrahedron gives 0, 9, 14.
      std::vector<cgsize_t> conn, offsets{0};
      for (const auto& c : cells) {
        conn.push_back(c.type);
        conn.insert(conn.end(), c.nodes.begin(), c.nodes.end());
        offsets.push_back(cgsize_t(conn.size()));
      }
      check(cg_poly_section_write(fn, base, zone, "Cells", CGNS_ENUMV(MIXED), next_cell,
                                  next_cell + cgsize_t(cells.size()) - 1, 0, conn.data(), offsets.data(), &s));
      next_cell += cgsize_t(cells.size());
      return;
    }
    for (int t : types) {
      const auto& v = by_type[t];
      int npe = 0;
      cg_npe(static_cast<CGNS_ENUMT(ElementType_t)>(t), &npe);
      const cgsize_t n = cgsize_t(v.size()) / npe;
      check(cg_section_write(fn, base, zone, ("Cells" + std::to_string(t)).c_str(),
                             static_cast<CGNS_ENUMT(ElementType_t)>(t), next_cell, next_cell + n - 1, 0, v.data(), &s));
      next_cell += n;
    }
  };
  // The cell of a face and the face's position among the cell's faces.
  auto parent_of = [&](const std::vector<cgsize_t>& face, cgsize_t* cell, cgsize_t* position) {
    // Sets make the match independent of the starting vertex and the direction of the face, which
    // may differ between the grid and the CGNS tables.
    const std::set<cgsize_t> want(face.begin(), face.end());
    for (const auto& [c, number] : numbered) {
      const auto& fs = cgns_faces(c.type);
      for (std::size_t f = 0; f < fs.size(); ++f) {
        std::set<cgsize_t> have;
        for (int k : fs[f]) have.insert(c.nodes[k]);
        if (have == want) {
          *cell = number;
          *position = cgsize_t(f) + 1;
          return;
        }
      }
    }
    throw std::runtime_error("boundary face of no cell");
  };
  auto write_faces = [&] {
    for (const auto& gr : groups) {
      const int npe = gr.tri ? 3 : 4;
      const cgsize_t n = cgsize_t(gr.nodes.size()) / npe;
      check(cg_section_write(fn, base, zone, (gr.name + (gr.tri ? "-tri" : "-quad")).c_str(),
                             gr.tri ? CGNS_ENUMV(TRI_3) : CGNS_ENUMV(QUAD_4), next_face, next_face + n - 1, 0,
                             gr.nodes.data(), &s));
      if (o.parent_data) {
        // Four columns of n entries: first parent, second parent, face position in the first, face
        // position in the second. A boundary face has one cell, so columns two and four stay 0.
        // For n = 3, face e = 1 fills entries 1 and 7.
        std::vector<cgsize_t> parent(4 * std::size_t(n), 0);
        for (cgsize_t e = 0; e < n; ++e)
          parent_of(std::vector<cgsize_t>(gr.nodes.begin() + e * npe, gr.nodes.begin() + (e + 1) * npe), &parent[e],
                    &parent[2 * n + e]);
        // Uses s as set by the section write just above, so no other section may be written in
        // between.
        check(cg_parent_data_write(fn, base, zone, s, parent.data()));
      }
      if (o.split_bcs && n > 1) {
        // Rounds up, so five faces split into three and two. A group of one face stays whole, as
        // its second half would be empty.
        const cgsize_t half = (n + 1) / 2;
        write_bc(fn, base, zone, gr.name, next_face, next_face + half - 1, o);
        write_bc(fn, base, zone, gr.name + "_b", next_face + half, next_face + n - 1, o);
      } else {
        write_bc(fn, base, zone, gr.name, next_face, next_face + n - 1, o);
      }
      next_face += n;
    }
  };
  // The write order must follow the numbering chosen above, so that element numbers rise from
  // section to section.
  if (o.faces_first) {
    write_faces();
    write_cells();
  } else {
    write_cells();
    write_faces();
  }
  if (o.bars && !groups.empty()) {
    // The edges and corners of the first boundary face, with boundary
    // conditions of their own, as mesh generators write curves and points.
    const auto& f = g.boundaries.front();
    const int nv = f.vertex[2] == f.vertex[3] ? 3 : 4;
    std::vector<cgsize_t> bars, points;
    for (int i = 0; i < nv; ++i) {
      bars.push_back(f.vertex[i]);
      // The modulo closes the loop: the last edge runs back to the first corner.
      bars.push_back(f.vertex[(i + 1) % nv]);
      points.push_back(f.vertex[i]);
    }
    // Both counters now stand past their own block, so the larger is the first free number. With
    // 10 cells and 4 faces that is 15; a quad then gives edges 15 to 18 and corners 19 to 22.
    const cgsize_t first = std::max(next_cell, next_face);
    check(cg_section_write(fn, base, zone, "Edges", CGNS_ENUMV(BAR_2), first, first + nv - 1, 0, bars.data(), &s));
    check(cg_section_write(fn, base, zone, "Corners", CGNS_ENUMV(NODE), first + nv, first + 2 * nv - 1, 0,
                           points.data(), &s));
    write_bc(fn, base, zone, "edges", first, first + nv - 1, o);
    write_bc(fn, base, zone, "corners", first + nv, first + 2 * nv - 1, o);
  }
}

// The deprecated form of a range boundary condition: an "ElementRange"
// node in place of "PointRange" and no grid location.
void deprecate_ranges(const std::string& path)
{
  int fn = 0, cgio = 0;
  double root = 0;
  check(cg_open(path.c_str(), CG_MODE_MODIFY, &fn));
  // The node edits below go through the lower-level cgio interface, which needs its own handle and
  // the root node of the same open file.
  check(cg_get_cgio(fn, &cgio));
  check(cg_root_id(fn, &root));
  int nbases = 0;
  check(cg_nbases(fn, &nbases));
  for (int b = 1; b <= nbases; ++b) {
    // CGNS names have at most 32 characters, plus the terminating null.
    char bname[33];
    int cdim, pdim, nzones = 0;
    check(cg_base_read(fn, b, bname, &cdim, &pdim));
    check(cg_nzones(fn, b, &nzones));
    for (int z = 1; z <= nzones; ++z) {
      char zname[33];
      cgsize_t size[9];
      int nbocos = 0;
      check(cg_zone_read(fn, b, z, zname, size));
      check(cg_nbocos(fn, b, z, &nbocos));
      // The names are collected before any node is changed, so the library's listing is finished
      // when the edits begin.
      std::vector<std::string> bcs;
      for (int bc = 1; bc <= nbocos; ++bc) {
        char name[33];
        CGNS_ENUMT(BCType_t) type;
        CGNS_ENUMT(PointSetType_t) ps;
        cgsize_t np, nl;
        int ni[3], nd;
        CGNS_ENUMT(DataType_t) dt;
        check(cg_boco_info(fn, b, z, bc, name, &type, &ps, &np, ni, &nl, &dt, &nd));
        bcs.push_back(name);
      }
      for (const auto& name : bcs) {
        double node = 0, range = 0, location = 0;
        const std::string at = "/" + std::string(bname) + "/" + zname + "/ZoneBC/" + name;
        if (cgio_get_node_id(cgio, root, at.c_str(), &node) != 0) throw std::runtime_error("no node " + at);
        // A nonzero status here means that there is no such child, which is no error: a point list
        // has no PointRange and keeps its list, but loses its grid location below.
        if (cgio_get_node_id(cgio, node, "PointRange", &range) == 0) cgio_set_name(cgio, node, range, "ElementRange");
        if (cgio_get_node_id(cgio, node, "GridLocation", &location) == 0) cgio_delete_node(cgio, node, location);
      }
    }
  }
  check(cg_close(fn));
}

}  // namespace

void write(const std::vector<star_test::grid_t>& zones, const std::string& path, const options_t& o)
{
  write_bases({{o.base, zones}}, path, o);
}

void write_bases(const std::vector<std::pair<std::string, std::vector<star_test::grid_t>>>& bases,
                 const std::string& path, const options_t& o)
{
  int fn = 0;
  check(cg_open(path.c_str(), CG_MODE_WRITE, &fn));
  for (const auto& [name, zones] : bases) {
    int base = 0;
    check(cg_base_write(fn, name.c_str(), 3, 3, &base));
    // Zone numbers restart at 1 in each base, so names are unique within a base but repeat across
    // bases.
    int number = 0;
    for (const auto& g : zones) write_zone(fn, base, g, "Zone" + std::to_string(++number), o);
  }
  // The file must be closed before deprecate_ranges opens it again by path to modify it.
  check(cg_close(fn));
  if (o.deprecated_element_range) deprecate_ranges(path);
}

void write_structured(const std::string& path)
{
  int fn = 0, base = 0, zone = 0, c = 0;
  check(cg_open(path.c_str(), CG_MODE_WRITE, &fn));
  check(cg_base_write(fn, "Base", 3, 3, &base));
  // A structured zone gives three sizes per direction: 2 vertices, 1 cell and 0 boundary vertices
  // in each of i, j and k.
  cgsize_t size[9] = {2, 2, 2, 1, 1, 1, 0, 0, 0};
  check(cg_zone_write(fn, base, "Block", size, CGNS_ENUMV(Structured), &zone));
  // One value for each of the 2 * 2 * 2 vertices. All three coordinates reuse the array, so every
  // vertex lies at (0, 0, 0) or (1, 1, 1) and the block has no volume.
  double x[8] = {0, 1, 0, 1, 0, 1, 0, 1};
  for (const char* n : {"CoordinateX", "CoordinateY", "CoordinateZ"})
    check(cg_coord_write(fn, base, zone, CGNS_ENUMV(RealDouble), n, x, &c));
  check(cg_close(fn));
}

}  // namespace cgns_test
