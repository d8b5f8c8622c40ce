#pragma once
// Converted grids for the tests: boxes of hexahedra, prisms, tetrahedra or
// pyramids written directly as binary grid files (".vrt+32", ".cel+32",
// ".bnd+32", ".fac+32", ".nam+32", ".rnk+32"), with the faces assembled the
// way the converters do: a face is created by the first cell that walks it,
// matched by the second, and the faces left alone become boundary faces,
// patched by the side of the box they lie on.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "grid/uns_cell.h"

namespace grid_fixture {

using point_t = std::array<double, 3>;
using record_t = std::array<std::uint32_t, 8>;

enum class shape { hexa, prism, tetra, pyramid };

struct mesh_t {
  std::vector<point_t> nodes;
  std::vector<record_t> cells;
  bool cgns_prisms = false;  // prisms in the distinct-nodes-first layout
};

inline const char* const kPatches[6] = {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"};

// A box [0, lx] x [0, ly] x [0, lz] of nx x ny x nz blocks, block (i, j, k)
// one hexahedron or split into prisms, tetrahedra or pyramids as kind_of
// says; map moves the lattice points (identity by default). Blocks of
// different kinds conform where the faces between them do.
inline mesh_t make_box(int nx, int ny, int nz, const std::function<shape(int, int, int)>& kind_of,
                       point_t length = {1, 1, 1}, std::function<point_t(const point_t&)> map = nullptr)
{
  mesh_t m;
  auto id = [&](int i, int j, int k) { return static_cast<std::uint32_t>(i + (nx + 1) * (j + (ny + 1) * k)); };
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) {
        point_t p = {length[0] * i / nx, length[1] * j / ny, length[2] * k / nz};
        m.nodes.push_back(map ? map(p) : p);
      }
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const std::uint32_t v[8] = {id(i, j, k),         id(i + 1, j, k),         id(i + 1, j + 1, k),
                                    id(i, j + 1, k),     id(i, j, k + 1),         id(i + 1, j, k + 1),
                                    id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
        switch (kind_of(i, j, k)) {
          case shape::hexa:
            m.cells.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
            break;
          case shape::prism:
            m.cells.push_back({v[0], v[1], v[2], v[2], v[4], v[5], v[6], v[6]});
            m.cells.push_back({v[0], v[2], v[3], v[3], v[4], v[6], v[7], v[7]});
            break;
          case shape::tetra: {
            // Six tetrahedra around the diagonal 0-6: conforming between blocks.
            const int t[6][2] = {{1, 2}, {2, 3}, {3, 7}, {7, 4}, {4, 5}, {5, 1}};
            for (const auto& e : t) m.cells.push_back({v[0], v[e[0]], v[e[1]], v[e[1]], v[6], v[6], v[6], v[6]});
            break;
          }
          case shape::pyramid: {
            point_t c = {0, 0, 0};
            for (std::uint32_t n : v)
              for (int a = 0; a < 3; ++a) c[a] += m.nodes[n][a] / 8.0;
            const auto apex = static_cast<std::uint32_t>(m.nodes.size());
            m.nodes.push_back(c);
            const int q[6][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
            for (const auto& f : q)
              m.cells.push_back({v[f[0]], v[f[1]], v[f[2]], v[f[3]], apex, apex, apex, apex});
            break;
          }
        }
      }
  return m;
}

// A box of blocks of one kind.
inline mesh_t make_box(int nx, int ny, int nz, shape kind, point_t length = {1, 1, 1},
                       std::function<point_t(const point_t&)> map = nullptr)
{
  return make_box(nx, ny, nz, [kind](int, int, int) { return kind; }, length, std::move(map));
}

// The prisms of a mesh rewritten in the distinct-nodes-first layout.
inline void to_cgns_prisms(mesh_t* m)
{
  for (record_t& r : m->cells)
    if (uns_cell_runs(r.data()) == 6) r = {r[0], r[1], r[2], r[4], r[5], r[6], r[6], r[6]};
  m->cgns_prisms = true;
}

inline bool is_cgns_prism(const record_t& r) { return uns_cell_runs(r.data()) == 6 && r[5] == r[6] && r[6] == r[7]; }

struct face_t {
  std::array<std::uint32_t, 4> node;
  std::uint32_t cell[2];
};

struct written_t {
  std::uint32_t ncells = 0, nbnd = 0, nnodes = 0, nfaces = 0;
  std::vector<face_t> faces;
  std::vector<std::array<std::uint32_t, 5>> bnd;
};

template <typename T>
bool write_all(const std::string& path, const std::vector<T>& data, const void* head = nullptr, std::size_t head_size = 0)
{
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  if (head_size) ok = std::fwrite(head, head_size, 1, f) == 1;
  if (!data.empty()) ok = ok && std::fwrite(data.data(), sizeof(T), data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

inline std::vector<std::uint32_t> even_starts(std::uint32_t ncells, int nparts)
{
  std::vector<std::uint32_t> starts;
  for (int p = 0; p < nparts; ++p)
    starts.push_back(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ncells) * p / nparts));
  return starts;
}

inline bool write_rnk(const std::string& prefix, const std::vector<std::uint32_t>& starts, std::int32_t nparts = -1)
{
  const std::int32_t n = nparts < 0 ? static_cast<std::int32_t>(starts.size()) : nparts;
  return write_all(prefix + ".rnk+32", starts, &n, 4);
}

inline written_t write_grid(const std::string& prefix, const mesh_t& m, int nparts)
{
  written_t w;
  w.ncells = static_cast<std::uint32_t>(m.cells.size());
  w.nnodes = static_cast<std::uint32_t>(m.nodes.size());
  std::map<std::vector<std::uint32_t>, std::uint32_t> index;
  for (std::uint32_t c = 0; c < w.ncells; ++c) {
    std::uint32_t faces[6][4], counts[6], nfaces = 0, nodes[8], nnodes = 0;
    const bool cgns = is_cgns_prism(m.cells[c]);
    (cgns ? uns_cell_faces : uns_star_cell_faces)(m.cells[c].data(), faces, counts, &nfaces, nodes, &nnodes);
    for (std::uint32_t f = 0; f < nfaces; ++f) {
      std::vector<std::uint32_t> key(faces[f], faces[f] + counts[f]);
      std::sort(key.begin(), key.end());
      auto it = index.find(key);
      if (it == index.end()) {
        face_t face{{faces[f][0], faces[f][1], faces[f][2], faces[f][3]}, {c, 0xFFFFFFFFu}};
        if (counts[f] == 3) face.node[3] = face.node[2];
        index[key] = static_cast<std::uint32_t>(w.faces.size());
        w.faces.push_back(face);
      } else {
        w.faces[it->second].cell[1] = c;
      }
    }
  }
  // Faces walked by one cell only lie on the boundary.
  point_t lo = m.nodes[0], hi = m.nodes[0];
  for (const point_t& p : m.nodes)
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
  for (face_t& face : w.faces) {
    if (face.cell[1] != 0xFFFFFFFFu) continue;
    point_t c = {0, 0, 0};
    for (int k = 0; k < 4; ++k)
      for (int a = 0; a < 3; ++a) c[a] += m.nodes[face.node[k]][a] / 4.0;
    std::uint32_t patch = 0;
    double best = 1e300;
    for (int a = 0; a < 3; ++a) {
      if (std::fabs(c[a] - lo[a]) < best) best = std::fabs(c[a] - lo[a]), patch = 2 * a;
      if (std::fabs(c[a] - hi[a]) < best) best = std::fabs(c[a] - hi[a]), patch = 2 * a + 1;
    }
    face.cell[1] = w.ncells + static_cast<std::uint32_t>(w.bnd.size());
    w.bnd.push_back({face.node[0], face.node[1], face.node[2], face.node[3], patch});
  }
  w.nbnd = static_cast<std::uint32_t>(w.bnd.size());
  w.nfaces = static_cast<std::uint32_t>(w.faces.size());

  write_all(prefix + ".vrt+32", m.nodes);
  write_all(prefix + ".cel+32", m.cells);
  write_all(prefix + ".bnd+32", w.bnd);
  write_all(prefix + ".fac+32", w.faces);
  std::FILE* nam = std::fopen((prefix + ".nam+32").c_str(), "w");
  for (const char* p : kPatches) std::fprintf(nam, "%s\n", p);
  std::fclose(nam);
  write_rnk(prefix, even_starts(w.ncells, nparts));
  return w;
}

}  // namespace grid_fixture
